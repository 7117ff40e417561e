#pragma once
// A form taller than a small screen: its fields on a page that scrolls, its
// command bar fixed below the page, so that saving and leaving stay in view
// on a 768-line monitor.
//
//   auto* raiz = pdv::ui::paginaRolavel(*this);  // instead of new QVBoxLayout(this)
//   ... raiz->addLayout(campos); raiz->addWidget(abas); ...
//   pdv::ui::rodape(*this)->addLayout(botoes);    // below the page, never scrolled
//
// The window opens as tall as its page when the screen has room for it, and
// the page follows the focus (Tab, Enter, a click), so the control being
// typed into is in view.

#include <QSize>

class QVBoxLayout;
class QWidget;

namespace pdv::ui {

QVBoxLayout* paginaRolavel(QWidget& form);
// The layout below the page (the form's own); null before paginaRolavel.
QVBoxLayout* rodape(QWidget& form);

// A window size bounded by the screen the window is on, with room for a
// window manager's title bar.
QSize cabeNaTela(const QWidget& janela, QSize tamanho);

}  // namespace pdv::ui
