// The checkout program.
#include "Inicio.h"
#include "core/uPrincipal.h"
#include "platform/host/Host.h"
#include "platform/host/SingleInstance.h"

#include <QApplication>
#include <QFileInfo>
#include <QWidget>
#include <clocale>

int main(int argc, char** argv)
{
    // Before anything reads a password or a certificate into memory.
    pdv::host::disableCoreDumps();
    const QString exe = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath();
    pdv::host::SingleInstance lock(exe);
    QApplication app(argc, argv);
    // A pt_BR machine would switch printf/strtod to a decimal comma.
    std::setlocale(LC_NUMERIC, "C");

    // Step 1 needs the application object only to show its warning.
    if (!pdv::core::TPrincipal::instanciaUnica(lock)) return 0;
    QWidget* principal = pdv::app::iniciar(app);
    if (principal) principal->show();
    const int rc = app.exec();
    delete principal;
    pdv::app::encerrar();
    lock.release();
    return rc;
}
