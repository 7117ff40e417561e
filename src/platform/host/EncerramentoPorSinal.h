#pragma once
// Orderly end on SIGTERM, SIGINT and SIGHUP (system shutdown, `kill`, a
// service manager, Ctrl+C in a terminal).
//
// The embedded Firebird engine installs handlers of its own for SIGTERM and
// SIGINT when it first attaches a database, and with them the program no
// longer ended on a plain `kill`. Call this after the first attach: the
// signal then ends every event loop of the user-interface thread (open
// dialogs included) with the exit code 128 + signal, so the main function
// closes its forms and the connection as on a normal exit. When that has not
// happened within `prazoMs`, the process ends at once with the same code.
#include <QtGlobal>

class QCoreApplication;

namespace pdv::host {

void EncerrarAoReceberSinal(QCoreApplication& app, int prazoMs = 5000);

}  // namespace pdv::host
