#pragma once
// Start-up of the checkout after the single-instance check: the embedded
// engine, the creation table of the program's modules and forms in their
// order (main data module, bank slips, stock, NF-e data module, the sale
// screen behind the login, strong-box module), with the services they plug
// in (TEF front end, fiscal issue, the closing form) gathered in one value
// and handed to the modules and the sale screen. Returns the main form (nullptr when none was made); the
// modules are owned by `app`.

#include <QString>

class QApplication;
class QWidget;

namespace pdv::backoffice {
struct ServicosRetaguarda;
}

namespace pdv::app {

// `bancoIni`: the database's Banco.ini (empty: the one beside the executable).
QWidget* iniciar(QApplication& app, const QString& bancoIni = {});

// The desktop's browser opens the stock card's page and the image search
// only under the back office's login (papelDoLogin its role); at a till both
// stay empty: no browser is started as the checkout's account, the page
// shows in the program's own preview and the search is not offered.
void abrirNoDesktop(pdv::backoffice::ServicosRetaguarda& s, const QString& papelDoLogin);

// Destroys the hidden forms the creation table made; call after the main
// form is gone and before the application object.
void encerrar();

}  // namespace pdv::app
