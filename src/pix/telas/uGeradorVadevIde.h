#pragma once
// The bank charge window of the closing ("Pagamento VadevIde"): the PIX
// amount of a sale is charged through the bank's PIX API in one or several
// dynamic charges by the PIX service; the window shows each charge's QR code
// and copy-and-paste text, the waiting panel, the charge's status and the
// checks left, and hands F2 and Esc to the service.

#include "pix/ServicoPix.h"
#include "platform/ui/Form.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;

namespace pdv::pix {

class TfrmGeradorVadevIde : public pdv::ui::Form, public TelaPix {
public:
    explicit TfrmGeradorVadevIde(ServicoPix& servico, QWidget* parent = nullptr);
    ~TfrmGeradorVadevIde() override;

    ServicoPix& servico() { return servico_; }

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
    // Esc and the window's close: the service decides (a charge on screen
    // is asked once more before the window goes).
    void reject() override;

    // TelaPix
    void Executar() override;
    void Fechar() override;
    void FecharEm(int ms) override;
    void AgendarVerificacao(int ms) override;
    void PararVerificacao() override;
    void Valores(pdv::Currency total, pdv::Currency restante, const QString& proximo) override;
    void ExibirAguarde() override;
    void OcultarAguarde() override;
    void MostrarCobranca(const QString& id, const QString& copiaECola) override;
    void MostrarQRCode(const QImage& imagem) override;
    void OcultarCobranca() override;
    void Situacao(const QString& texto) override;
    void Contagem(int restantes, int total) override;
    void MostrarContagem(bool visivel) override;
    void Falha(const QString& texto) override;
    void Avisar(const QString& texto, pdv::ui::MsgKind tipo) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void CriarImagemQrCode();

    ServicoPix& servico_;
    bool mostrado_ = false;
};

}  // namespace pdv::pix
