#pragma once
// The question shown before any PIX form at the closing: "Deseja gerar
// QRCode do Pix?" with the one answer Enter. It has no close control and
// ignores every other key, so a stray Esc does not skip the PIX step.

#include "platform/ui/Form.h"

class QLabel;
class QPushButton;

namespace pdv::pix {

enum class TGerar { TQRCode, TNormal };

class TfrmGerarPixNormalQrCode : public pdv::ui::Form {
public:
    explicit TfrmGerarPixNormalQrCode(QWidget* parent = nullptr);

    TGerar vGerar = TGerar::TQRCode;

    QLabel* lblPergunta = nullptr;
    QPushButton* btnGerarQRCode = nullptr;

    void btnGerarQRCodeClick();
    void reject() override {}  // Esc and the window's close do nothing

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
};

}  // namespace pdv::pix
