/*
 * Plays a serial device on the master side of a pseudo-terminal, while the program under test
 * opens the slave by its path. A thread started by Iniciar polls the master and appends what it
 * reads to two strings: the full log for the test and the bytes still to be answered. The reply
 * callback works on the latter, and its answers are written back. One mutex guards both strings.
 */
#include "support/PseudoTerminal.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace pdv::teste {

PseudoTerminal::PseudoTerminal(bool escravoAberto)
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        // The destructor does not run when a constructor throws, so the descriptor is closed here.
        if (master_ >= 0) ::close(master_);
        throw std::runtime_error("pseudo-terminal indisponível");
    }
    escravo_ = ::ptsname(master_);
    if (escravoAberto) {
        // Holding the slave open keeps the line from hanging up when the program closes its end;
        // raw mode stops echo and line buffering.
        escravoFd_ = ::open(escravo_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios t{};
        ::tcgetattr(escravoFd_, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(escravoFd_, TCSANOW, &t);
    }
}

PseudoTerminal::~PseudoTerminal()
{
    // The thread uses master_, so it has to end before the descriptor is closed.
    Parar();
    if (escravoFd_ >= 0) ::close(escravoFd_);
    ::close(master_);
}

void PseudoTerminal::Iniciar(Resposta resposta, std::function<void()> aCadaVolta, int pollMs)
{
    // Assigning to a running std::thread would terminate the process, and the old thread may still
    // be using the callbacks.
    Parar();
    resposta_ = std::move(resposta);
    aCadaVolta_ = std::move(aCadaVolta);
    parar_ = false;
    t_ = std::thread([this, pollMs] { Laco(pollMs); });
}

// May wait for the current poll and callbacks to finish. Do not call it from a callback: the
// thread would join itself.
void PseudoTerminal::Parar()
{
    parar_ = true;
    if (t_.joinable()) t_.join();
}

void PseudoTerminal::Escrever(const std::string& bytes)
{
    (void)!::write(master_, bytes.data(), bytes.size());
}

std::string PseudoTerminal::Recebido()
{
    std::lock_guard<std::mutex> g(m_);
    return recebido_;
}

// Also returns at the deadline, with whatever has arrived, so the caller must check the size.
// Bytes count from the last Limpar.
std::string PseudoTerminal::AguardarRecebido(std::size_t minimo, int ms)
{
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        {
            std::lock_guard<std::mutex> g(m_);
            if (recebido_.size() >= minimo || std::chrono::steady_clock::now() >= limite) return recebido_;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void PseudoTerminal::Limpar()
{
    std::lock_guard<std::mutex> g(m_);
    recebido_.clear();
    pendente_.clear();
}

void PseudoTerminal::Laco(int pollMs)
{
    while (!parar_) {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, pollMs) > 0 && (p.revents & POLLIN)) {
            char buf[512];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n > 0) {
                std::lock_guard<std::mutex> g(m_);
                recebido_.append(buf, size_t(n));
                pendente_.append(buf, size_t(n));
            }
        }
        if (resposta_) {
            // The device answers without the lock held: a slow answer (line
            // speed, pauses between pieces) must not hold up the test
            // reading what was received. Only this thread adds to pendente_.
            std::string pendente;
            {
                std::lock_guard<std::mutex> g(m_);
                pendente.swap(pendente_);
            }
            // Repeats so that two commands read together both get replies; an empty reply means
            // the rest is incomplete and waits for more bytes.
            while (!pendente.empty()) {
                const std::string r = resposta_(pendente);
                if (r.empty()) break;
                Escrever(r);
            }
            std::lock_guard<std::mutex> g(m_);
            pendente_.insert(0, pendente);
        }
        // Runs each round, even when poll times out, and without the mutex.
        if (aCadaVolta_) aCadaVolta_();
    }
}

}  // namespace pdv::teste
