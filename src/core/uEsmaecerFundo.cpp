/*
 * Builds a frameless black window at about 82 % opacity (210 / 255) and shows it maximised,
 * without activating it, so that what lies behind looks dimmed.
 */
#include "core/uEsmaecerFundo.h"

namespace pdv::core {

Tform_esmaecer_fundo::Tform_esmaecer_fundo(QWidget* owner) : Form(owner, QStringLiteral("form_esmaecer_fundo"))
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setStyleSheet(QStringLiteral("QDialog#form_esmaecer_fundo { background-color: black; }"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    // 210 of 255 opaque: the screen behind shows through, dimmed.
    setWindowOpacity(210.0 / 255.0);
}

// Showing does not block; the caller hides or destroys the window.
void Tform_esmaecer_fundo::Exibir() { showMaximized(); }

}  // namespace pdv::core
