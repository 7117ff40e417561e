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

namespace pdv::app {

// `bancoIni`: the database's Banco.ini (empty: the one beside the executable).
QWidget* iniciar(QApplication& app, const QString& bancoIni = {});

// Destroys the hidden forms the creation table made; call after the main
// form is gone and before the application object.
void encerrar();

}  // namespace pdv::app
