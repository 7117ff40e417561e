/*
 * Puts one question to the user and lets the dialog end in a single way. A click on the button and
 * the Enter key both reach btnGerarQRCodeClick, which stores the choice in vGerar before accept(),
 * so the value is in place when the dialog reports Accepted. Other keys that reach the form are
 * swallowed, and closeEvent refuses to close while the result is not Accepted.
 */
#include "pix/telas/uGerarPixNormalQrCode.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pdv::pix {

TfrmGerarPixNormalQrCode::TfrmGerarPixNormalQrCode(QWidget* parent)
    : pdv::ui::Form(parent, QStringLiteral("frmGerarPixNormalQrCode"))
{
    setWindowTitle(QStringLiteral("Gerar Pix Normal ou QRCode"));
    // A dialog frame without border icons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* l = new QVBoxLayout(this);
    lblPergunta = new QLabel(QStringLiteral("Deseja gerar QRCode do Pix?"), this);
    lblPergunta->setObjectName(QStringLiteral("lblPergunta"));
    lblPergunta->setAlignment(Qt::AlignCenter);
    btnGerarQRCode = new QPushButton(QStringLiteral("[ ENTER ] - Gerar QRCode"), this);
    btnGerarQRCode->setObjectName(QStringLiteral("btnGerarQRCode"));
    // With auto-default off the button leaves Enter to keyPressEvent below.
    btnGerarQRCode->setAutoDefault(false);
    l->addWidget(lblPergunta);
    l->addWidget(btnGerarQRCode);
    connect(btnGerarQRCode, &QPushButton::clicked, this, [this] { btnGerarQRCodeClick(); });
    resize(360, 120);
}

void TfrmGerarPixNormalQrCode::btnGerarQRCodeClick()
{
    vGerar = TGerar::TQRCode;
    accept();
}

void TfrmGerarPixNormalQrCode::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        btnGerarQRCodeClick();
        return;
    }
    e->accept();  // no other key does anything
}

void TfrmGerarPixNormalQrCode::closeEvent(QCloseEvent* e)
{
    if (result() != QDialog::Accepted) e->ignore();
}

}  // namespace pdv::pix
