#pragma once
// The roll printer stand-in of a port that takes one open at a time.
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QString>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace pdv::test {

// A roll printer on the network that takes one open at a time, as a USB
// printer does: a connection made while another is open is closed at once
// and counted; what the open one sends is kept.
class ImpressoraDeUmaAbertura {
public:
    ImpressoraDeUmaAbertura()
    {
        escuta_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int sim = 1;
        ::setsockopt(escuta_, SOL_SOCKET, SO_REUSEADDR, &sim, sizeof sim);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(escuta_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        ::getsockname(escuta_, reinterpret_cast<sockaddr*>(&a), &n);
        porta_ = ntohs(a.sin_port);
        ::listen(escuta_, 8);
        laco_ = std::thread([this] { Laco(); });
    }
    ~ImpressoraDeUmaAbertura()
    {
        parar_ = true;
        laco_.join();
        if (aberta_ >= 0) ::close(aberta_);
        ::close(escuta_);
    }
    QString Porta() const { return QString("TCP:127.0.0.1:%1").arg(porta_); }
    std::string Recebido()
    {
        std::lock_guard<std::mutex> g(m_);
        return recebido_;
    }
    int Recusadas() const { return recusadas_; }
    // How many times `texto` stands in what was received, from `desde` on.
    static int Vezes(const std::string& recebido, const std::string& texto, std::size_t desde = 0)
    {
        int n = 0;
        for (std::size_t p = recebido.find(texto, desde); p != std::string::npos; p = recebido.find(texto, p + texto.size()))
            ++n;
        return n;
    }

private:
    void Laco()
    {
        while (!parar_) {
            pollfd p[2] = {{escuta_, POLLIN, 0}, {aberta_, POLLIN, 0}};
            if (::poll(p, aberta_ >= 0 ? 2 : 1, 20) <= 0) continue;
            // What the open one sent, and its close, come before a new
            // connection: a printer closed and opened again is no second open.
            if (aberta_ >= 0 && (p[1].revents & (POLLIN | POLLHUP))) Drenar();
            if (p[0].revents & POLLIN) {
                const int c = ::accept(escuta_, nullptr, nullptr);
                if (aberta_ >= 0) Drenar();
                if (aberta_ >= 0) {
                    ++recusadas_;
                    ::close(c);
                } else {
                    aberta_ = c;
                }
            }
        }
    }
    // Reads what the open connection has; closes it when its peer did.
    void Drenar()
    {
        for (;;) {
            char b[4096];
            const ssize_t n = ::recv(aberta_, b, sizeof b, MSG_DONTWAIT);
            if (n > 0) {
                std::lock_guard<std::mutex> g(m_);
                recebido_.append(b, size_t(n));
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                ::close(aberta_);
                aberta_ = -1;
            }
            return;
        }
    }
    int escuta_ = -1, aberta_ = -1, porta_ = 0;
    std::atomic<bool> parar_{false};
    std::atomic<int> recusadas_{0};
    std::mutex m_;
    std::string recebido_;
    std::thread laco_;
};

}  // namespace pdv::test
