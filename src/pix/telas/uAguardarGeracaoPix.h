#pragma once
// The static QR form of the closing ("Aguardar Geração de Pix"): a static
// BR Code of the receiver's key for the whole PIX amount, shown with its
// copy-and-paste text and printable; the operator states whether the money
// arrived ("Pix Recebido", Enter) or not ("Não Pagou", Esc). Keys typed
// right before or as the form shows are discarded, so the Enter that closed
// the question or a scanner's trailing Enter cannot record an unpaid PIX.

#include "closing/Fechamento.h"
#include "pix/api/KitPIXCD.h"
#include "pix/api/KitPIXPSPItau.h"
#include "pix/telas/AmbientePix.h"
#include "platform/money/currency.h"
#include "platform/ui/Form.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace pdv::core {
class TDados;
}

namespace pdv::pix {

class TfrmAguardarGeracaoPix : public pdv::ui::Form {
public:
    TfrmAguardarGeracaoPix(pdv::core::TDados& dados, AmbientePix ambiente, QWidget* parent = nullptr);
    ~TfrmAguardarGeracaoPix() override;

    pdv::Currency rValorTotalPix;
    QString iCodVenda;  // the sale key in decimal: the BR Code's txid
    QString nVenda;     // "PV" + the sale key: its additional information
    // Feito when the operator stated the money arrived; Cancelado otherwise.
    pdv::closing::Desfecho desfecho() const;
    QString sDirQrCodePNG;

    QString vEMPRESA, vRAZAO, vCNPJ, vCOD_PIX, vCHAVECC, vVALOR;

    TKitPixCD KitPixCD1;
    TKitPSPItau KitPSPItau1;
    QLabel* imgQRpix = nullptr;
    QLineEdit* edtFluxoCopiaECola = nullptr;
    QPushButton *btnFluxoCopiaECola = nullptr, *btnNaprovado = nullptr, *btnSaprovado = nullptr,
                *btnImprimeQR = nullptr;

    void FormShow();
    void btnSaprovadoClick();
    void btnNaprovadoClick();
    void btnImprimeQRClick();
    void btnFluxoCopiaEColaClick();
    void reject() override { btnNaprovadoClick(); }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    bool ConfigurarPix();
    void CriarImagemQrCode();

    pdv::core::TDados& dados_;
    AmbientePix ambiente_;
    bool aprovado_ = false;
    std::int64_t mostradoEm_ = 0;
    bool mostrado_ = false;
    QString ie_, fone_, email_, logomarca_;
};

}  // namespace pdv::pix
