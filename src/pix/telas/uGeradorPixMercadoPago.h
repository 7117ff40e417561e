#pragma once
// The payment provider's PIX form of the closing ("Pagamento com PIX"): one
// PIX payment for the whole amount through the provider's REST API, its QR
// picture shown, its status asked every 3 seconds until approved; then the
// PIX row, the confirmation picture, and the form closes 3 seconds later.
// Requests run off the user-interface thread; one payment at a time.

#include "closing/Fechamento.h"
#include "pix/telas/AmbientePix.h"
#include "pix/telas/PixComum.h"
#include "pix/telas/ProvedorPix.h"
#include "platform/money/currency.h"
#include "platform/ui/Form.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace pdv::core {
class TDados;
}

namespace pdv::pix {

class TfrmGeradorPixMercadoPago : public pdv::ui::Form {
public:
    TfrmGeradorPixMercadoPago(pdv::core::TDados& dados, AmbientePix ambiente, QWidget* parent = nullptr);
    ~TfrmGeradorPixMercadoPago() override;

    pdv::Currency rValorTotalPix;
    int iCodVenda = 0;
    int iCodVendaFpg = 0;
    QString sDescricao, sEmail, sNome, sSobreNome, sDoc;
    // How the window ended: Feito received (the whole amount); Recusado with
    // the provider's status; Cancelado (no text) when it closed without a payment.
    pdv::closing::Desfecho desfecho() const;
    int iCobranca = 0;  // PIX_COBRANCA row of the payment on screen

    pdv::Currency rValorRestante;
    QString FIdPagamento, FLinkPagamento, sDirQrCodePNG;

    QLineEdit* edtValorPix = nullptr;
    QLabel *lblTotPix = nullptr, *lblStatus = nullptr, *imgQrDefault = nullptr, *img_ok = nullptr;
    QPushButton *btnGerarPix = nullptr, *Button1 = nullptr;
    QTimer *TimerCheckStatus = nullptr, *TimerFechar = nullptr;

    void FormShow();
    void btnGerarPixClick();
    void TimerCheckStatusTimer();
    void TimerFecharTimer();
    void Button1Click();

    bool ocupado() const { return trabalho_.ocupado(); }
    // Esc: a payment still pending is asked once more before the form goes.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    enum class Consulta { Polling, Manual, Final };
    void consultar(Consulta tipo);
    void aprovado(Consulta tipo);
    void configurar(TProvedorPix& p) const;
    void encerrar(const QString& motivo);

    pdv::core::TDados& dados_;
    AmbientePix ambiente_;
    bool aprovado_ = false;
    // Why the payment ended unpaid (the provider's status); empty when it did not.
    QString motivoRecusa_;
    QString token_;
    TProvedorPix provedor_;
    TrabalhoPix trabalho_{this};
    bool sair_ = false;
    bool mostrado_ = false;
};

}  // namespace pdv::pix
