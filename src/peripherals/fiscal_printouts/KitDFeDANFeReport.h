#pragma once
// Base of every DANFE printout of an NF-e or NFC-e: the link to the NF-e
// component, the print operations each layout implements, and the text
// builders that turn groups of the document into printable texts, so that
// every printout of a document says the same thing.

#include <set>
#include <string>

#include "nfe_componente/KitNFe.h"
#include "nfe/KitNFe.Classes.h"
#include "peripherals/fiscal_printouts/KitDFeReport.h"

namespace pdv::peripherals {

using pdv::nfe::TNFe;

enum class TpcnTributos { trbNenhum, trbNormal, trbSeparadamente };
enum class TinfAdcProd { infNenhum, infDescricao, infSeparadamente };
enum class TValorLiquido { TVLFrete, TVLDesconto, TVLOutros, TVLSeguros };
using TValorLiquidoFlag = std::set<TValorLiquido>;

// `item` is the index of one of the document's items.
inline bool ItemValido(const TNFe& nfe, int item) { return item >= 0 && item < nfe.Det.Count(); }

// What the event and voiding printouts read: the NF-e component's own event
// list (with the authority's answer to each event) and voiding request.
using pdv::nfe::evento::TEventoNFe;
using pdv::nfe::evento::TInfEventoCollectionItem;
using pdv::nfe::TinutNFe;
using pdv::nfe::TRetInutNFe;
// The description printed for an event: the one it was sent with, else the
// short description of its type.
std::string DescricaoDoEvento(const pdv::nfe::evento::TInfEvento& inf);

class TKitDFeDANFeReport : public TKitDFeReport, public pdv::dfe::TKitDFeDANFeReport {
public:
    TKitDFeDANFeReport() = default;
    ~TKitDFeDANFeReport() override;

    // Link to the NF-e component (both ways).
    void SetKitNFe(pdv::dfe::TKitNFe* nfe) override;
    pdv::dfe::TKitNFe* KitNFe() const override { return kitNFe_; }
    // The NF-e component is going away.
    void Notification(pdv::dfe::TKitNFe* removido);

    pdv::dfe::TKitTipoImpressao TipoDANFE() const override { return tipoDANFE_; }
    virtual void SetTipoDANFE(pdv::dfe::TKitTipoImpressao t) { tipoDANFE_ = t; }
    int IndexImpressaoIndividual() const override { return TKitDFeReport::IndexImpressaoIndividual; }
    void SetIndexImpressaoIndividual(int i) override { TKitDFeReport::IndexImpressaoIndividual = i; }
    std::string NomeClasse() const override { return "TKitDFeDANFeReport"; }

    bool QuebraLinhaEmDetalhamentos = true;
    bool ImprimeTotalLiquido = false;
    TpcnTributos ImprimeTributos = TpcnTributos::trbNormal;
    bool ExibeICMSDesoneradoComoDesconto = false;
    bool ExibeTotalTributosItem = false;
    TinfAdcProd ExibeInforAdicProduto = TinfAdcProd::infDescricao;
    bool ImprimeCodigoEan = false;
    bool ImprimeInfContr = true;
    bool ImprimeNomeFantasia = false;
    bool ImprimeXPedNItemPed = false;

    std::string Protocolo;
    bool Cancelada = false;
    pdv::Currency vTribFed, vTribEst, vTribMun;
    std::string FonteTributos, ChaveTributos;

    // The event and voiding the event printouts read: the linked NF-e
    // component's own (SetKitNFe points them there) or any other given.
    const TEventoNFe* EventoNFe = nullptr;
    const TinutNFe* InutNFe = nullptr;

    // Print operations: a layout overrides the ones it supports.
    void ImprimirDANFE(const TNFe* nfe) override;
    void ImprimirDANFECancelado(const TNFe* nfe) override;
    void ImprimirDANFEResumido(const TNFe* nfe) override;
    void ImprimirDANFEPDF(const TNFe* nfe) override;
    void ImprimirDANFEPDF(std::ostream& saida, const TNFe* nfe) override;
    void ImprimirDANFEResumidoPDF(const TNFe* nfe) override;
    void ImprimirDANFEResumidoPDF(std::ostream& saida, const TNFe* nfe) override;
    void ImprimirEVENTO(const TNFe* nfe) override;
    virtual void ImprimirEVENTOPDF(const TNFe* nfe);
    void ImprimirINUTILIZACAO(const TNFe* nfe) override;
    virtual void ImprimirINUTILIZACAOPDF(const TNFe* nfe);
    virtual void ImprimirCupomVerde(const std::string& qrCode, const std::string& msgRodape, const TNFe* nfe);

    // Text builders.
    virtual std::string SeparadorDetalhamentos() const;
    virtual std::string ManterCodigo(const std::string& scEAN, const std::string& scProd) const;
    virtual std::string ManterNomeImpresso(const std::string& sXNome, const std::string& sXFant) const;
    virtual std::string ManterUnidades(const std::string& sUCom, const std::string& sUTrib) const;
    virtual std::string ManterQuantidades(pdv::Currency qCom, pdv::Currency qTrib);
    virtual std::string ManterValoresUnitarios(pdv::Currency vCom, pdv::Currency vTrib);
    virtual std::string ManterInfAdFisco(const TNFe& nfe) const;
    virtual std::string TrataDocumento(const std::string& cnpjcpf) const;
    virtual std::string ManterinfAdProd(const TNFe& nfe, int item);
    virtual std::string ManterXPedNItemPed(const TNFe& nfe, int item) const;
    virtual std::string ManterInfCompl(const TNFe& nfe) const;
    virtual std::string ManterInfContr(const TNFe& nfe) const;
    virtual std::string ManterObsFisco(const TNFe& nfe) const;
    virtual std::string ManterProcreferenciado(const TNFe& nfe) const;
    virtual std::string ManterVprod(pdv::Currency vProd, pdv::Currency vDesc) const;
    virtual std::string ManterCst(pdv::nfe::TpcnCRT crt, pdv::dfe::TCSOSNIcms csosn, pdv::dfe::TCSTIcms cst) const;
    virtual std::string ManterdvTotTrib(pdv::Currency vTotTrib) const;

    std::string ManterXProd(const TNFe& nfe, int item);
    pdv::Currency CalcularValorLiquidoItem(const TNFe& nfe, int item, const TValorLiquidoFlag& termos) const;
    pdv::Currency CalcularValorLiquidoItem(const TNFe& nfe, int item) const;
    pdv::Currency CalcularValorDescontoItem(const TNFe& nfe, int item) const;
    pdv::Currency CalcularValorDescontoTotal(const TNFe& nfe) const;
    std::string CaractereQuebraDeLinha() const;

protected:
    std::string AjustarPastaPDF(const std::string& path) override;
    [[noreturn]] void NaoImplementado(const std::string& operacao) const;
    // The document to print: the one given, else the NF-e component's first.
    const TNFe& DocumentoOuPrimeiro(const TNFe* nfe) const;

private:
    pdv::dfe::TKitNFe* kitNFe_ = nullptr;
    pdv::dfe::TKitTipoImpressao tipoDANFE_ = pdv::dfe::tiRetrato;
};

}  // namespace pdv::peripherals
