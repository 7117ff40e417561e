#pragma once
// The bank charge form of the closing ("Pagamento VadevIde"): the PIX amount
// of a sale is charged through the bank's PIX API in one or several dynamic
// charges. Each charge shows its QR code and copy-and-paste text and is
// checked once a second until paid (then recorded in PIX, its receipt
// printed and its amount taken from what is owed) or until 3600 checks
// passed. The requests run off the user-interface thread behind the waiting
// panel; one charge at a time.

#include "closing/Fechamento.h"
#include "pix/Pix.h"
#include "pix/telas/AmbientePix.h"
#include "pix/telas/PixComum.h"
#include "platform/money/currency.h"
#include "platform/ui/Form.h"

#include <QString>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;

namespace pdv::core {
class TDados;
}
namespace pdv::peripherals {
class TKitPosPrinter;
class TKitNFeDANFeESCPOS;
}

namespace pdv::pix {

// The receipt printer as the PIX receipt needs it, from the terminal row:
// the port (PORTA; a path keeps its case), the model (MODELO: DARUMA,
// BEMATECH, ELGIN, DIEBOLD, EPSON, else plain text), the receipt's copies
// (NVIAS) and the serial speed (VELOCIDADE, when set); the printer is then
// activated again.
struct TerminalPix {
    QString porta, modelo;
    int vias = 0, velocidade = 0;
};
void ConfigurarImpressoraPix(pdv::peripherals::TKitPosPrinter& impressora,
                             pdv::peripherals::TKitNFeDANFeESCPOS& recibo, const TerminalPix& terminal);

enum class TpBanco { TBancoBrasil, TGerenciaNet, TSantander, TSicoob, TBradesco, TOutros };

class TfrmGeradorVadevIde : public pdv::ui::Form {
public:
    TfrmGeradorVadevIde(pdv::core::TDados& dados, AmbientePix ambiente, QWidget* parent = nullptr);
    ~TfrmGeradorVadevIde() override;

    // Set by the caller.
    pdv::Currency rValorTotalPix;
    int iCodVenda = 0;
    int iCodVendaFpg = 0;  // the payment line the PIX rows link to
    QString sDescricao, sNome, sSobreNome, sDoc, sEmail;
    TpBanco TipoBanco = TpBanco::TBancoBrasil;
    // A charge of this sale still waiting (PIX_COBRANCA 'P'): shown again
    // and checked instead of a new one. codigo 0: none.
    CobrancaPix cobrancaRetomada;
    // The closing's receipt printer and the NFC-e receipt on it, which the
    // PIX receipt prints through; none given: a pair of the form's own.
    pdv::peripherals::TKitPosPrinter* KitPosPrinter1 = nullptr;
    pdv::peripherals::TKitNFeDANFeESCPOS* KitNFeDANFeESCPOS1 = nullptr;
    // How the window ended: Feito received (the whole amount); Recusado with
    // the bank's reason (expired, refused, not matching the charge);
    // Cancelado (no text) when it closed without a payment.
    pdv::closing::Desfecho desfecho() const;

    // Working state.
    pdv::Currency rValorRestante;
    QString sIDPix;          // txid of the charge on screen; empty: none
    int iCobranca = 0;       // its PIX_COBRANCA row
    pdv::Currency vCobranca;  // amount of the charge on screen
    QString sDirQrCodePNG;

    TPix Pix1;
    QTimer* tmrStatus = nullptr;
    QProgressBar* cxProgressBar = nullptr;
    QLineEdit* edtValorPix = nullptr;
    QLabel *lblTotPix = nullptr, *lblRestantePix = nullptr, *lblCodPIX = nullptr;
    QPlainTextEdit* memChaveCopiaeCola = nullptr;
    QLabel* imgQrDefault = nullptr;
    QLabel* imgQrCode = nullptr;  // made for each charge
    QWidget* Panel2 = nullptr;    // the waiting panel
    QLabel* KitGIF1 = nullptr;
    QWidget* pnlCentral = nullptr;
    QPushButton *btnGerarPix = nullptr, *btnImpQrCode = nullptr, *btnCopiarChave = nullptr;

    void FormShow();
    void btnGerarPixClick();
    void btnImpQrCodeClick();
    void btnCopiarChaveClick();
    void memChaveCopiaeColaEnter();
    void tmrStatusTimer();

    // A request runs (tests wait for it to end).
    bool ocupado() const { return trabalho_.ocupado() || aguardando_; }
    // Esc: a charge on screen is asked once more before the form goes.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void ExibirAguarde();
    void OcultarAguarde();
    void SolicitarCobranca();
    bool GerarCobranca();  // false when nothing was asked of the bank
    void CriarImagemQrCode();
    void ConfigurarPix();
    void ProcessarStatus(const QString& status);
    void CobrancaConcluida();
    void GravarPix();
    void ImprimirComprovantePix(pdv::Currency valor);
    void ConfigurarImpressoraPix();
    void LimparCobranca();
    void Retomar();
    void Encerrar(const QString& motivo);
    void Falha(const QString& texto);
    void setProgresso(const QString& texto);
    void fechaSeAprovado();

    pdv::core::TDados& dados_;
    AmbientePix ambiente_;
    EmpresaPix empresa_;
    bool aprovado_ = false;
    // Why the last charge ended unpaid; empty when it did not.
    QString motivoRecusa_;
    TrabalhoPix trabalho_{this};
    bool aguardando_ = false;  // the waiting animation before a request
    bool sair_ = false;  // Esc came while a request ran
    bool mostrado_ = false;
    bool verificacaoFinal_ = false;
    QString endToEnd_;
    // Why the last check's CONCLUIDA does not stand for the charge on
    // screen (empty: it does).
    std::string naoConfere_;
    std::unique_ptr<pdv::peripherals::TKitPosPrinter> impressoraPropria_;
    std::unique_ptr<pdv::peripherals::TKitNFeDANFeESCPOS> reciboProprio_;
};

}  // namespace pdv::pix
