#pragma once
// The payment provider's PIX window of the closing ("Pagamento com PIX"):
// the PIX service makes one payment for the whole amount through the
// provider's REST API and asks its status every 3 seconds; the window shows
// its QR picture and status, the confirmation picture once approved, and
// closes 3 seconds later. F2 and Esc go to the service.

#include "pix/ServicoPix.h"
#include "platform/ui/Form.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace pdv::pix {

class TfrmGeradorPixMercadoPago : public pdv::ui::Form, public TelaPix {
public:
    explicit TfrmGeradorPixMercadoPago(ServicoPix& servico, QWidget* parent = nullptr);
    ~TfrmGeradorPixMercadoPago() override;

    ServicoPix& servico() { return servico_; }

    QLineEdit* edtValorPix = nullptr;
    QLabel *lblTotPix = nullptr, *lblStatus = nullptr, *imgQrDefault = nullptr, *img_ok = nullptr;
    QPushButton *btnGerarPix = nullptr, *Button1 = nullptr;
    QTimer *TimerCheckStatus = nullptr, *TimerFechar = nullptr;

    void FormShow();
    void btnGerarPixClick();
    void TimerCheckStatusTimer();
    void TimerFecharTimer();
    void Button1Click();
    // Esc: a payment still pending is asked once more before the window goes.
    void reject() override;

    // TelaPix
    void Executar() override;
    void Fechar() override;
    void FecharEm(int ms) override;
    void AgendarVerificacao(int ms) override;
    void PararVerificacao() override;
    void Valores(pdv::Currency total, pdv::Currency restante, const QString& proximo) override;
    void MostrarQRCode(const QImage& imagem) override;
    void Situacao(const QString& texto) override;
    void MostrarConfirmacao() override;
    void Falha(const QString& texto) override;
    void Avisar(const QString& texto, pdv::ui::MsgKind tipo) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    ServicoPix& servico_;
    bool mostrado_ = false;
};

}  // namespace pdv::pix
