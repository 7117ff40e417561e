/*
 * Holds the print options of the two layouts as public fields with defaults, next to methods that
 * turn parts of a document into text or amounts. A caller sets the options first and then prints,
 * and a layout reads them while it builds its output. Most of the text methods are virtual and
 * const, so a derived layout can reword one part without touching the rest. State that must stay
 * consistent, such as the tax percentage choice and the one-line or two-line item form, is private
 * and changes through setters.
 */
#pragma once
// The two model-specific DANFE bases: the page DANFE of an NF-e (product
// details, referenced documents, contingency, protocol, payments and the
// complete additional-data text) and every NFC-e receipt layout (receipt
// settings and the description of a payment line).

#include <set>
#include <string>

#include "peripherals/fiscal_printouts/KitDFeDANFeReport.h"

namespace pdv::peripherals {

enum class TImprimirUnidQtdeValor { iuComercial, iuTributavel, iuComercialETributavel };
enum class TPosRecibo { prCabecalho, prRodape, prEsquerda };
enum class TPosReciboLayout { prlPadrao, prlBarra };
enum class TDetVeiculo { dv_tpOp, dv_chassi, dv_cCor, dv_xCor, dv_pot, dv_cilin, dv_pesoL, dv_pesoB, dv_nSerie,
                         dv_tpComb, dv_nMotor, dv_CMT, dv_dist, dv_anoMod, dv_anoFab, dv_tpPint, dv_tpVeic,
                         dv_espVeic, dv_VIN, dv_condVeic, dv_cMod, dv_cCorDENATRAN, dv_lota, dv_tpRest };
enum class TDetMedicamento { dm_nLote, dm_qLote, dm_dFab, dm_dVal, dm_vPMC };
enum class TDetArmamento { da_tpArma, da_nSerie, da_nCano, da_descr };
enum class TDetCombustivel { dc_cProdANP, dc_CODIF, dc_qTemp, dc_UFCons, dc_CIDE, dc_qBCProd, dc_vAliqProd, dc_vCIDE };
enum class TDetRastro { dr_nLote, dr_qLote, dr_dFab, dr_dVal, dr_cAgreg };

class TKitNFeDANFEClass : public TKitDFeDANFeReport {
public:
    std::string NomeClasse() const override { return "TKitNFeDANFEClass"; }

    TImprimirUnidQtdeValor ImprimeValor = TImprimirUnidQtdeValor::iuComercial;
    bool ImprimeDescPorPercentual = false;
    bool ImprimeDetalhamentoEspecifico = true;
    pdv::nfe::TpcnImprimeDescAcrescItem ImprimeDescAcrescItem = pdv::nfe::idaiSempre;
    TPosRecibo PosCanhoto = TPosRecibo::prCabecalho;
    TPosReciboLayout PosCanhotoLayout = TPosReciboLayout::prlPadrao;
    bool ExibeResumoCanhoto = true;
    std::string TextoResumoCanhoto;
    bool ExibeCampoFatura = true;
    bool ExibeDadosISSQN = false;
    bool ExibeDadosDocReferenciados = true;
    bool ExibeDadosInscricaoSuframa = true;
    // Starts with seven of the 24 vehicle details. The four sets below start with every value of
    // their enum, so an enumerator added there later stays off by default until it is listed here
    // too.
    std::set<TDetVeiculo> DetVeiculos{TDetVeiculo::dv_chassi, TDetVeiculo::dv_xCor,  TDetVeiculo::dv_nSerie,
                                      TDetVeiculo::dv_tpComb, TDetVeiculo::dv_nMotor, TDetVeiculo::dv_anoMod,
                                      TDetVeiculo::dv_anoFab};
    std::set<TDetMedicamento> DetMedicamentos{TDetMedicamento::dm_nLote, TDetMedicamento::dm_qLote,
                                              TDetMedicamento::dm_dFab, TDetMedicamento::dm_dVal,
                                              TDetMedicamento::dm_vPMC};
    std::set<TDetArmamento> DetArmamentos{TDetArmamento::da_tpArma, TDetArmamento::da_nSerie,
                                          TDetArmamento::da_nCano, TDetArmamento::da_descr};
    std::set<TDetCombustivel> DetCombustiveis{
        TDetCombustivel::dc_cProdANP, TDetCombustivel::dc_CODIF,  TDetCombustivel::dc_qTemp,
        TDetCombustivel::dc_UFCons,   TDetCombustivel::dc_CIDE,   TDetCombustivel::dc_qBCProd,
        TDetCombustivel::dc_vAliqProd, TDetCombustivel::dc_vCIDE};
    std::set<TDetRastro> DetRastros{TDetRastro::dr_nLote, TDetRastro::dr_qLote, TDetRastro::dr_dFab,
                                    TDetRastro::dr_dVal, TDetRastro::dr_cAgreg};
    bool ExpandirDadosAdicionaisAuto = false;
    pdv::nfe::TpcnInformacoesDePagamento ExibeCampoDePagamento = pdv::nfe::eipNunca;
    bool Etiqueta = false;
    bool FormatarNumeroDocumento = true;
    bool ExibeCampoDuplicata = true;

    pdv::nfe::TpcnPercentualTributos TributosPercentual() const { return tribPerc_; }
    // The tax percentage basis and the custom percentage are private, so callers outside the class
    // can change them only through these two setters.
    void SetTributosPercentual(pdv::nfe::TpcnPercentualTributos v);
    pdv::Currency TributosPercentualPersonalizado() const { return tribPercPers_; }
    void SetTributosPercentualPersonalizado(pdv::Currency v);

    virtual std::string ManterVeiculos(const TNFe& nfe, int item) const;
    virtual std::string ManterMedicamentos(const TNFe& nfe, int item) const;
    virtual std::string ManterArma(const TNFe& nfe, int item) const;
    virtual std::string ManterCombustivel(const TNFe& nfe, int item) const;
    virtual std::string ManterRastro(const TNFe& nfe, int item) const;
    virtual pdv::Currency ManterVDesc(pdv::Currency vDesc, pdv::Currency vUnCom, pdv::Currency qCom) const;
    virtual std::string ManterDocreferenciados(const TNFe& nfe) const;
    virtual std::string ManterContingencia(const TNFe& nfe) const;
    virtual pdv::Currency ManterVTribPerc(pdv::Currency vTotTrib, pdv::Currency vProd, pdv::Currency vNF) const;
    virtual std::string ManterValAprox(const TNFe& nfe, int item) const;
    // Overrides a method of the report base and is not const, so the const methods of this class
    // cannot call it on themselves.
    std::string ManterinfAdProd(const TNFe& nfe, int item) override;

    // From here to ManterInformacoesDadosAdicionais the methods are not virtual: a method of the
    // same name in a derived class would only hide them, and calls through this class would still
    // land here.
    bool ManterColunaDesconto(pdv::Currency valor) const;
    std::string ManterProtocolo(const TNFe& nfe) const;
    std::string ManterSuframa(const TNFe& nfe) const;
    std::string ManterPagamentos(const TNFe& nfe) const;
    std::string ManterInformacoesDadosAdicionais(const TNFe& nfe);

private:
    pdv::nfe::TpcnPercentualTributos tribPerc_ = pdv::nfe::ptValorProdutos;
    pdv::Currency tribPercPers_;
};

enum class TDescricaoPagamento { icaTipo, icaBandeira, icaAutorizacao };

class TKitNFeDANFCEClass : public TKitDFeDANFeReport {
public:
    // Runs before the constructor of a derived layout, so a layout that needs another type can set
    // it in its own constructor.
    TKitNFeDANFCEClass() { SetTipoDANFE(pdv::dfe::tiNFCe); }
    std::string NomeClasse() const override { return "TKitNFeDANFCEClass"; }

    int LarguraBobina = 302;
    // A plain on/off switch, while the field of the same name in TKitNFeDANFEClass is an enum with
    // its own choices, so a value cannot be copied from one to the other.
    bool ImprimeDescAcrescItem = true;
    bool ImprimeItens = true;
    bool ImprimeQRCodeLateral = false;
    bool ImprimeLogoLateral = false;
    int EspacoFinal = 38;
    // The authorization part is off by default; insert icaAutorizacao to select it.
    std::set<TDescricaoPagamento> DescricaoPagamentos{TDescricaoPagamento::icaTipo, TDescricaoPagamento::icaBandeira};
    bool FormatarNumeroDocumento = true;
    // Fallback for the change amount: the receipt uses it when the vTroco of the document's
    // payments is not above zero.
    pdv::Currency vTroco;
    // Chooses between "Via Consumidor" and "Via Empresa" on the receipt, which prints that text
    // only while the document has no protocol.
    bool ViaConsumidor = false;

    bool ImprimeEmUmaLinha() const { return umaLinha_; }
    // Turning one form on clears the other, so both flags are never true together. Turning a form
    // off leaves the other alone: true here, then true on the two-line setter, then false on it
    // ends with both off. The receipt tests only the one-line flag, so both off prints like the
    // two-line form.
    void SetImprimeEmUmaLinha(bool v) { umaLinha_ = v; if (v) duasLinhas_ = false; }
    bool ImprimeEmDuasLinhas() const { return duasLinhas_; }
    void SetImprimeEmDuasLinhas(bool v) { duasLinhas_ = v; if (v) umaLinha_ = false; }

    // Called once for each payment of the document; the result becomes the left side of the
    // payment line.
    virtual std::string ManterDescricaoPagamentos(const pdv::nfe::TpagCollectionItem& pagto) const;

private:
    bool umaLinha_ = false, duasLinhas_ = false;
};

}  // namespace pdv::peripherals
