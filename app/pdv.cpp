// The checkout program.
#include "Inicio.h"
#include "core/uPrincipal.h"
#include "platform/host/Host.h"
#include "platform/host/SingleInstance.h"

#include <QApplication>
#include <QFileInfo>
#include <QWidget>
#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

namespace {

// Qt loads plugins (code) from folders and by names that its command line
// and these variables give: whoever starts the checkout would run his own
// library as the checkout's account, which reads the database login. Only
// the plugins installed with Qt and beside the program are loaded. The
// input method (it receives every key typed, a supervisor's PIN among them)
// and fontconfig's configuration are the machine's, not the caller's.
void semCarregadoresDeFora()
{
    for (const char* v : {"QT_PLUGIN_PATH", "QT_QPA_PLATFORM_PLUGIN_PATH", "QT_QPA_PLATFORMTHEME", "QT_QPA_GENERIC_PLUGINS",
                          "QT_IM_MODULE", "FONTCONFIG_FILE", "FONTCONFIG_PATH"})
        ::unsetenv(v);
}

// Of the platforms QT_QPA_PLATFORM asks for ("a;b:opcao"), only those a
// till draws on are kept, by name and without options: the X server, a
// Wayland compositor, and offscreen for tests and benchmarks. Others would
// serve the screen and the keyboard elsewhere (vnc:port=N listens on every
// address). Unset, Qt chooses among its own. False, with the reason, when
// nothing of what was asked is kept: the program does not start.
bool soPlataformasDoCaixa(std::string& recusa)
{
    const char* pedido = std::getenv("QT_QPA_PLATFORM");
    if (!pedido || !*pedido) return true;
    const std::string_view aceitas[] = {"xcb", "wayland", "offscreen"};
    std::string mantidas;
    std::string_view resto(pedido);
    while (!resto.empty()) {
        const size_t fim = resto.find(';');
        std::string nome(resto.substr(0, std::min(fim, resto.find(':'))));
        resto = fim == std::string_view::npos ? std::string_view() : resto.substr(fim + 1);
        for (char& c : nome) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (std::find(std::begin(aceitas), std::end(aceitas), nome) == std::end(aceitas)) continue;
        mantidas += (mantidas.empty() ? "" : ";") + nome;
    }
    if (mantidas.empty()) {
        recusa = std::string("QT_QPA_PLATFORM=") + pedido + ": o caixa usa só as plataformas xcb, wayland e offscreen.";
        return false;
    }
    ::setenv("QT_QPA_PLATFORM", mantidas.c_str(), 1);
    return true;
}

}  // namespace

int main(int, char** argv)
{
    // Before anything reads a password or a certificate into memory.
    pdv::host::disableCoreDumps();
    semCarregadoresDeFora();
    std::string recusa;
    if (!soPlataformasDoCaixa(recusa)) {
        std::fprintf(stderr, "pdv: %s\n", recusa.c_str());
        return 1;
    }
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
