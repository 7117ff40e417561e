// The checkout program.
#include "Inicio.h"
#include "core/uPrincipal.h"
#include "platform/host/Host.h"
#include "platform/host/SingleInstance.h"

#include <QApplication>
#include <QFileInfo>
#include <QWidget>
#include <clocale>
#include <cstdlib>

namespace {

// Qt loads plugins (code) from folders and by names that its command line
// and these variables give: whoever starts the checkout would run his own
// library as the checkout's account, which reads the database login. Only
// the plugins installed with Qt and beside the program are loaded; the
// platform's name (QT_QPA_PLATFORM) stays, it selects one of those.
void semCarregadoresDeFora()
{
    for (const char* v : {"QT_PLUGIN_PATH", "QT_QPA_PLATFORM_PLUGIN_PATH", "QT_QPA_PLATFORMTHEME", "QT_QPA_GENERIC_PLUGINS"})
        ::unsetenv(v);
}

}  // namespace

int main(int, char** argv)
{
    // Before anything reads a password or a certificate into memory.
    pdv::host::disableCoreDumps();
    semCarregadoresDeFora();
    const QString exe = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath();
    // One copy per terminal: another terminal of this machine (PDV_TERMINAL,
    // from a folder with its own Banco.ini) may run beside it.
    const QString terminal = pdv::host::computerName();
    pdv::host::SingleInstance lock(exe, {}, terminal == pdv::host::machineName() ? QString() : terminal);
    // The folder Banco.ini is read from (links resolved).
    pdv::host::SingleInstance lockPasta = pdv::host::SingleInstance::forFolder(pdv::host::executablePath());
    // The program takes no argument: Qt's own options (-platformpluginpath,
    // -platform, -plugin, -style...) never reach it.
    int argcQt = 1;
    char* argvQt[] = {argv[0], nullptr};
    QApplication app(argcQt, argvQt);
    // A pt_BR machine would switch printf/strtod to a decimal comma.
    std::setlocale(LC_NUMERIC, "C");

    // Step 1 needs the application object only to show its warning.
    if (!pdv::core::TPrincipal::instanciaUnica(lock) || !pdv::core::TPrincipal::instanciaUnica(lockPasta)) return 0;
    QWidget* principal = pdv::app::iniciar(app);
    if (principal) principal->show();
    const int rc = app.exec();
    delete principal;
    pdv::app::encerrar();
    lockPasta.release();
    lock.release();
    return rc;
}
