/*
 * Shows a notice in a frameless box of fixed size and waits until the operator closes it. Avisar
 * is the usual way in: it builds the box, replaces the texts the constructor put there and runs it
 * modally. The button only accepts the dialog, and no result goes back to the caller.
 */
#include "core/uAvisaCx.h"

#include "platform/ui/Modal.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace pdv::core {

Tfrmavisa_cx::Tfrmavisa_cx(QWidget* owner) : Form(owner, QStringLiteral("frmavisa_cx"))
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Of the 227 pixels of height the title bar takes 41, leaving 186 for the body; its margins of
    // 14 above and below leave 158 for message and button.
    setFixedSize(802, 227);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* barra = new QFrame(this);
    barra->setObjectName(QStringLiteral("pnlTitulo"));
    barra->setFixedHeight(41);
    barra->setStyleSheet(QStringLiteral("QFrame#pnlTitulo { background-color: rgb(25,98,163); }"
                                        " QLabel { background: transparent; color: white; }"));
    auto* lt = new QHBoxLayout(barra);
    lt->setContentsMargins(10, 0, 10, 0);
    auto* icone = new QLabel(barra);
    icone->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(24, 24));
    lblTitulo = new QLabel(QStringLiteral("Mensagem do Sistema !"), barra);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    lblTitulo->setAlignment(Qt::AlignCenter);
    QFont ft = lblTitulo->font();
    ft.setPointSize(12);
    ft.setBold(true);
    lblTitulo->setFont(ft);
    lt->addWidget(icone);
    lt->addWidget(lblTitulo, 1);
    // Balances the 24-pixel icon on the left, so the centred title stands in the middle of the
    // whole bar.
    lt->addSpacing(24);
    root->addWidget(barra);

    auto* corpo = new QFrame(this);
    corpo->setObjectName(QStringLiteral("pnlCorpo"));
    corpo->setStyleSheet(QStringLiteral("QFrame#pnlCorpo { background-color: rgb(0,128,128); }"
                                        " QLabel { background: transparent; color: white; }"));
    auto* lc = new QVBoxLayout(corpo);
    lc->setContentsMargins(20, 14, 20, 14);
    lblMensagem = new QLabel(corpo);
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    lblMensagem->setWordWrap(true);
    lblMensagem->setAlignment(Qt::AlignCenter);
    QFont fm = lblMensagem->font();
    fm.setPointSize(13);
    fm.setBold(true);
    lblMensagem->setFont(fm);
    // Default text, seen only when the box is shown without going through Avisar.
    lblMensagem->setText(QStringLiteral("ATENÇÃO !  O Caixa Foi Aberto em Outra data\nos novos lançamentos serão\n"
                                        "adicionados ao caixa aberto."));
    btnSim = new QPushButton(QStringLiteral("Entendi"), corpo);
    btnSim->setObjectName(QStringLiteral("btnSim"));
    // As the default button it answers to Enter.
    btnSim->setDefault(true);
    lc->addWidget(lblMensagem, 1);
    lc->addWidget(btnSim, 0, Qt::AlignHCenter);
    root->addWidget(corpo, 1);

    connect(btnSim, &QPushButton::clicked, this, [this] { accept(); });
    pdv::ui::centerOnScreen(*this);
}

// The box lives on the stack: execModal returns once it is closed, and the box is destroyed with
// this call.
void Tfrmavisa_cx::Avisar(const QString& titulo, const QString& mensagem, QWidget* owner)
{
    Tfrmavisa_cx box(owner);
    box.lblTitulo->setText(titulo);
    box.lblMensagem->setText(mensagem);
    pdv::ui::execModal(box);
}

}  // namespace pdv::core
