/*
 * Asks a yes-or-no question in a frameless modal dialog. Perguntar creates the dialog, fills in
 * both texts, runs it and returns bResposta. Each showing starts from "no", and only the Confirmar
 * button changes that to true, so any other way of closing counts as a refusal.
 */
#include "core/uMsgConfirmacao.h"

#include "platform/ui/Modal.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace pdv::core {

// The question and text labels start out empty; Perguntar, or whoever builds the dialog directly,
// fills them before showing it.
Tform_msg_confirmacao::Tform_msg_confirmacao(QWidget* owner) : Form(owner, QStringLiteral("form_msg_confirmacao"))
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(572, 251);
    setStyleSheet(QStringLiteral(
        "QDialog#form_msg_confirmacao { background-color: rgb(234,234,234); }"
        " QLabel { background: transparent; color: rgb(40,40,40); }"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 16, 24, 20);

    auto* top = new QHBoxLayout;
    img_logo = new QLabel(this);
    img_logo->setObjectName(QStringLiteral("img_logo"));
    img_logo->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(24, 24));
    lbl_titulo = new QLabel(QStringLiteral("SISTEMA ERP - CONFIRMAÇÃO"), this);
    lbl_titulo->setObjectName(QStringLiteral("lbl_titulo"));
    QFont ft = lbl_titulo->font();
    ft.setBold(true);
    lbl_titulo->setFont(ft);
    top->addWidget(img_logo);
    top->addWidget(lbl_titulo, 1);
    root->addLayout(top);

    auto* mid = new QHBoxLayout;
    img_confirmacao = new QLabel(this);
    img_confirmacao->setObjectName(QStringLiteral("img_confirmacao"));
    img_confirmacao->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(64, 64));
    auto* textos = new QVBoxLayout;
    lbl_pergunta = new QLabel(this);
    lbl_pergunta->setObjectName(QStringLiteral("lbl_pergunta"));
    QFont fp = lbl_pergunta->font();
    fp.setPointSize(14);
    fp.setBold(true);
    lbl_pergunta->setFont(fp);
    lbl_pergunta->setWordWrap(true);
    lbl_texto = new QLabel(this);
    lbl_texto->setObjectName(QStringLiteral("lbl_texto"));
    lbl_texto->setWordWrap(true);
    textos->addWidget(lbl_pergunta);
    textos->addWidget(lbl_texto);
    // Takes up the spare height below the two texts, keeping them level with the top of the icon.
    textos->addStretch();
    mid->addWidget(img_confirmacao, 0, Qt::AlignTop);
    mid->addSpacing(12);
    mid->addLayout(textos, 1);
    // The middle row has the only stretch factor in the root layout, so extra height goes to it
    // and the buttons stay at the bottom edge.
    root->addLayout(mid, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    // The default button (the one Enter presses) is the one drawn in blue:
    // "Confirmar" when the dialog opens, or whichever button has the focus.
    const QString estilo = QStringLiteral(
        "QPushButton { background-color: rgb(250,250,250); color: rgb(40,40,40); border: 1px solid rgb(200,200,200);"
        " padding: 8px 22px; }"
        " QPushButton:default { background-color: rgb(66,133,244); color: white; border: 1px solid rgb(50,110,210); }");
    btn_cancela = new QPushButton(QStringLiteral("Cancelar"), this);
    btn_cancela->setObjectName(QStringLiteral("btn_cancela"));
    btn_cancela->setStyleSheet(estilo);
    btn_confirma = new QPushButton(QStringLiteral("Confirmar"), this);
    btn_confirma->setObjectName(QStringLiteral("btn_confirma"));
    btn_confirma->setStyleSheet(estilo);
    // Buttons in a dialog are auto-default, so this choice holds until the focus moves to another
    // button.
    btn_confirma->setDefault(true);
    bottom->addWidget(btn_cancela);
    bottom->addWidget(btn_confirma);
    root->addLayout(bottom);

    connect(btn_confirma, &QPushButton::clicked, this, [this] {
        // Set before accept(), which ends the modal run; Perguntar reads the member right after
        // that.
        bResposta = true;
        accept();
    });
    connect(btn_cancela, &QPushButton::clicked, this, [this] {
        // Escape reaches reject() without passing through here, and relies on the reset in
        // showEvent for the same answer.
        bResposta = false;
        reject();
    });
}

void Tform_msg_confirmacao::showEvent(QShowEvent* e)
{
    // Clears the answer of an earlier showing, so a reused dialog cannot return an old "yes".
    bResposta = false;
    pdv::ui::centerOnScreen(*this);
    Form::showEvent(e);
    // Cancelar is created first and so comes earlier in the tab order; placing the focus
    // explicitly keeps Confirmar as the button Enter presses.
    btn_confirma->setFocus();
}

bool Tform_msg_confirmacao::Perguntar(QWidget* owner, const QString& pergunta, const QString& texto)
{
    Tform_msg_confirmacao dlg(owner);
    dlg.lbl_pergunta->setText(pergunta);
    dlg.lbl_texto->setText(texto);
    pdv::ui::execModal(dlg);
    // Read from the member, not from the modal result; `dlg` still exists here and is destroyed on
    // return.
    return dlg.bResposta;
}

}  // namespace pdv::core
