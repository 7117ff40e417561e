/*
 * Builds a fixed notice about an unregistered product and blocks until the user closes it. The
 * dialog and its three labels are created anew on each call and placed by absolute coordinates.
 */
#include "core/uMensagem.h"

#include "platform/ui/Form.h"
#include "platform/ui/Modal.h"

#include <QDialog>
#include <QLabel>

namespace pdv::core {

// The argument is unnamed and has no effect: headline and body are the literals below.
void TFormMensagem::MostrarMensagem(const QString&)
{
    // The dialog lives on the stack and owns the labels as their parent, so they are released on
    // return.
    QDialog dlg;
    dlg.setObjectName(QStringLiteral("FormMensagem"));
    dlg.setWindowTitle(QStringLiteral("Aviso Importante"));
    dlg.setFixedSize(450, 220);
    dlg.setStyleSheet(QStringLiteral("QDialog { background-color: white; } QLabel { background: transparent; }"));
    // 450 - 20 = 430, which leaves 10 pixels on either side of each label.
    const int w = dlg.width() - 20;

    auto* titulo = new QLabel(QStringLiteral("PRODUTO NÃO ENCONTRADO"), &dlg);
    titulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont ft = titulo->font();
    ft.setPointSize(14);
    ft.setBold(true);
    titulo->setFont(ft);
    titulo->setAlignment(Qt::AlignCenter);
    titulo->setGeometry(10, 20, w, 30);

    auto* texto = new QLabel(QStringLiteral("O código do produto informado não está cadastrado no sistema."), &dlg);
    texto->setObjectName(QStringLiteral("lblTexto"));
    QFont fx = texto->font();
    fx.setPointSize(10);
    texto->setFont(fx);
    texto->setWordWrap(true);
    texto->setAlignment(Qt::AlignCenter);
    texto->setGeometry(10, 60, w, 60);

    auto* rodape = new QLabel(QStringLiteral("Pressione ESC para fechar esta mensagem."), &dlg);
    rodape->setObjectName(QStringLiteral("lblRodape"));
    QFont fr = rodape->font();
    fr.setItalic(true);
    rodape->setFont(fr);
    rodape->setStyleSheet(QStringLiteral("color: rgb(128,128,128);"));
    rodape->setAlignment(Qt::AlignCenter);
    rodape->setGeometry(10, 140, w, 30);

    // QDialog closes on Escape by itself.
    pdv::ui::centerOnScreen(dlg);
    // Returns only after the dialog closes; its result is not used.
    pdv::ui::execModal(dlg);
}

}  // namespace pdv::core
