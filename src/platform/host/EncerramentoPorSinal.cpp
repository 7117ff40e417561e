#include "platform/host/EncerramentoPorSinal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

namespace pdv::host {

namespace {

int canal[2] = {-1, -1};

// Only async-signal-safe work here: the signal number goes down the pipe and
// the user-interface thread does the rest.
void aoSinal(int sinal)
{
    const unsigned char n = static_cast<unsigned char>(sinal);
    [[maybe_unused]] const ssize_t r = ::write(canal[1], &n, 1);
}

}  // namespace

void EncerrarAoReceberSinal(QCoreApplication& app, int prazoMs)
{
    if (canal[0] < 0) {
        if (::pipe(canal) != 0) return;
        for (int fd : canal) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(canal[1], F_SETFL, O_NONBLOCK);
        auto* notificador = new QSocketNotifier(canal[0], QSocketNotifier::Read, &app);
        QObject::connect(notificador, &QSocketNotifier::activated, &app, [&app, prazoMs] {
            unsigned char n = 0;
            if (::read(canal[0], &n, 1) != 1) return;
            const int codigo = 128 + n;
            // A loop stuck in a slow call (or one started after this point)
            // would never end: a watchdog outside the event loop ends the
            // process when the orderly way takes too long.
            std::thread([codigo, prazoMs] {
                std::this_thread::sleep_for(std::chrono::milliseconds(prazoMs));
                std::_Exit(codigo);
            }).detach();
            QCoreApplication::exit(codigo);
        });
    }
    struct sigaction sa = {};
    sa.sa_handler = aoSinal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(s, &sa, nullptr);
}

}  // namespace pdv::host
