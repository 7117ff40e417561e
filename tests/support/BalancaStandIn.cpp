#include "support/BalancaStandIn.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace pdv::teste {

using Clock = std::chrono::steady_clock;

BalancaStandIn::BalancaStandIn()
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        throw std::runtime_error("pseudo-terminal indisponível");
    escravo_ = ::ptsname(master_);
    // Kept open so the line stays up between the program's openings, and in
    // raw mode from the start (no echo of the frames back to this side).
    escravoFd_ = ::open(escravo_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    ::tcgetattr(escravoFd_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(escravoFd_, TCSANOW, &t);
    t_ = std::thread([this] { Laco(); });
}

BalancaStandIn::~BalancaStandIn()
{
    parar_ = true;
    t_.join();
    ::close(escravoFd_);
    ::close(master_);
}

void BalancaStandIn::Responder(const std::string& pedido, std::vector<std::vector<std::string>> respostas, int pausaMs)
{
    std::lock_guard<std::mutex> g(m_);
    Script& s = scripts_[pedido];
    s.respostas.assign(respostas.begin(), respostas.end());
    s.pausaMs = pausaMs;
}

void BalancaStandIn::Emitir(const std::string& quadro, int intervaloMs)
{
    std::lock_guard<std::mutex> g(m_);
    emissao_ = quadro;
    intervaloEmissao_ = intervaloMs;
    proximaEmissao_ = Clock::now();  // the first frame goes out at once
}

void BalancaStandIn::Limpar()
{
    std::lock_guard<std::mutex> g(m_);
    scripts_.clear();
    recebido_.clear();
    pendente_.clear();
    emissao_.clear();
    intervaloEmissao_ = 0;
}

std::string BalancaStandIn::Recebido()
{
    std::lock_guard<std::mutex> g(m_);
    return recebido_;
}

void BalancaStandIn::Escrever(const std::string& bytes)
{
    const int baud = baud_;
    if (baud <= 0) {
        (void)!::write(master_, bytes.data(), bytes.size());
        return;
    }
    // Ten bits a character on the wire (start, 8 data, stop).
    const auto porByte = std::chrono::microseconds(10'000'000 / baud);
    auto proximo = Clock::now();
    for (char c : bytes) {
        std::this_thread::sleep_until(proximo);
        (void)!::write(master_, &c, 1);
        proximo += porByte;
    }
}

void BalancaStandIn::Laco()
{
    while (!parar_) {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, 2) > 0 && (p.revents & POLLIN)) {
            char buf[256];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n > 0) {
                std::lock_guard<std::mutex> g(m_);
                recebido_.append(buf, size_t(n));
                pendente_.append(buf, size_t(n));
            }
        }
        std::vector<std::string> pecas;
        int pausa = 0;
        std::string emitir;
        {
            std::lock_guard<std::mutex> g(m_);
            for (auto& [pedido, script] : scripts_) {
                const size_t pos = pendente_.find(pedido);
                if (pos == std::string::npos) continue;
                pendente_.erase(0, pos + pedido.size());
                if (!script.respostas.empty()) {
                    pecas = script.respostas.front();
                    if (script.respostas.size() > 1) script.respostas.pop_front();
                    pausa = script.pausaMs;
                }
                break;
            }
            if (intervaloEmissao_ > 0 && Clock::now() >= proximaEmissao_) {
                emitir = emissao_;
                proximaEmissao_ = Clock::now() + std::chrono::milliseconds(intervaloEmissao_);
            }
        }
        for (size_t i = 0; i < pecas.size(); ++i) {
            if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pausa));
            Escrever(pecas[i]);
        }
        if (!emitir.empty()) Escrever(emitir);
    }
}

}  // namespace pdv::teste
