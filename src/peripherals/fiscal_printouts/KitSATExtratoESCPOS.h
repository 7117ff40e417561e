#pragma once
// The CF-e extract on a receipt printer: the full sale extract, the summary
// (no item lines) and the cancellation extract, written as receipt tag lines
// into the printer's buffer and then printed, so the same layout comes out
// on every printer dialect. Every text taken from the CF-e is escaped, so
// only the layout carries tags; an extract that fails while being built
// leaves the buffer as it found it.

#include <string>

#include "peripherals/fiscal_printouts/KitSATExtratoClass.h"
#include "peripherals/posprinter/KitPosPrinter.h"

namespace pdv::peripherals {

enum class TAutoSimNao { rAuto, rSim, rNao };

class TKitSATExtratoESCPOS : public TKitSATExtratoClass {
public:
    TKitPosPrinter* PosPrinter = nullptr;
    TAutoSimNao ImprimeChaveEmUmaLinha = TAutoSimNao::rAuto;
    bool AjusteDeAlturaLogoLateral = false;

    void ImprimirExtrato(pdv::sat::cfe::TCFe* ACFe) override;
    void ImprimirExtratoResumido(pdv::sat::cfe::TCFe* ACFe) override;
    void ImprimirExtratoCancelamento(pdv::sat::cfe::TCFe* ACFe, pdv::sat::cfecanc::TCFeCanc* ACFeCanc) override;
    // The full extract as plain text (tags removed), for an MF-e integrator.
    std::string GerarImpressaoFiscalMFe(pdv::sat::cfe::TCFe* ACFe);

    // The extract's lines without printing them (golden tests, the MF-e text).
    void MontarExtrato(TKitSATExtratoLayOut layout);

protected:
    void AtivarPosPrinter();
    void EnviarImpressao();
    bool QRCodeLateral() const;
    bool LogoLateral() const;
    static std::string MontarTagsQRCode(const std::string& Q);

private:
    TKitPosPrinter& Impressora() const;
    void Add(const std::string& linha);
    int N() const;
    int C() const;
    int X() const;
    std::string EnderecoEmitente() const;
    void MontarCabecalho(bool cancelamento);
    void MontarItens();
    void MontarTotais(bool cancelamento);
    void MontarPagamentos();
    void MontarObsFisco();
    void MontarEntrega();
    void MontarObsContribuinte(bool resumido);
    void MontarRodape(bool cancelamento);
    void MontarCancelamento();
    void MontarFechamento();
    void LinhasChave(const std::string& id, bool cancelamento);
    void ImprimirMontado(TKitSATExtratoLayOut layout);
};

}  // namespace pdv::peripherals
