#pragma once
// The DANFE NFC-e on a thermal POS printer, and the event, voiding, free-text
// and short QR printouts on the same printer. Everything is written as POS
// tag text into the printer's buffer and then printed; every value taken from
// the document is escaped, so only the layout carries tags.

#include <optional>
#include <string>
#include <vector>

#include "peripherals/fiscal_printouts/KitNFeDANFEClass.h"
#include "peripherals/posprinter/KitPosPrinter.h"

namespace pdv::peripherals {

class TKitNFeDANFeESCPOS : public TKitNFeDANFCEClass {
public:
    TKitNFeDANFeESCPOS() = default;
    std::string NomeClasse() const override { return "TKitNFeDANFeESCPOS"; }

    TKitPosPrinter* PosPrinter() const { return posPrinter_; }
    void SetPosPrinter(TKitPosPrinter* p) { posPrinter_ = p; }
    // The printer is going away.
    void Notification(TKitPosPrinter* removido) {
        if (removido && posPrinter_) posPrinter_ = nullptr;
    }
    using TKitDFeDANFeReport::Notification;

    bool SuportaCondensado = true;

    void ImprimirDANFE(const TNFe* nfe) override;
    void ImprimirDANFEResumido(const TNFe* nfe) override;
    void ImprimirDANFECancelado(const TNFe* nfe) override;
    void ImprimirEVENTO(const TNFe* nfe) override;
    void ImprimirINUTILIZACAO(const TNFe* nfe) override;
    void ImprimirCupomVerde(const std::string& qrCode, const std::string& msgRodape, const TNFe* nfe) override;
    void ImprimirRelatorio(const std::vector<std::string>& texto, int vias = 1, bool cortaPapel = true,
                           bool logo = true);

protected:
    // The receipt of the current document, added to the printer's buffer.
    void MontarDANFE();
    // Builds the receipt of a document and prints it.
    void ImprimirMontado(const TNFe* nfe);
    void MontarEvento();
    void MontarInutilizacao();
    const TNFe* FpNFe = nullptr;
    const TEventoNFe* FpEvento = nullptr;

private:
    int C() const;
    std::string Tc() const { return SuportaCondensado ? "<c>" : ""; }
    bool ModoPaginaUsavel() const;
    TKitPosPrinter& Impressora() const;
    void AtivarImpressora();
    void Add(const std::string& linha);

    void MontarCabecalhoEmitente();
    void MontarTitulo();
    void MontarItens();
    void MontarTotais();
    void MontarPagamentos();
    void MontarConsultaChave();
    void MontarConsumidorIdentificacaoQR(const std::string& qr);
    void MontarObservacoes();
    void MontarTributos();
    void MontarRodape();
    void MontarDadosEvento();
    void MontarDetalheEvento();

    std::string ConteudoQRCodeNFCe() const;
    std::string TextoMensagemFiscal(std::optional<char> preenche) const;
    std::string TextoConsumidor(bool lateral) const;
    std::string TextoIdentificacao(bool lateral) const;
    std::string TextoInteresseContribuinte() const;
    std::string TextoQRCode(const std::string& conteudo) const;
    std::string NumeroDocumento() const;

    TKitPosPrinter* posPrinter_ = nullptr;
};

}  // namespace pdv::peripherals
