#pragma once
// The Destaxa TEF client service on a loopback TCP port: each request (the
// client's text up to a short silence) goes to a script that answers with
// messages ended by the service's terminator, sent whole or in pieces,
// late, or not at all, or drops the connection. Requests are recorded.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/kit/KitStr.h"
#include "tef/adapters/destaxa/KitTEFDestaxaComum.h"

namespace pdv::tef::teste {

struct AcaoDestaxa {
    std::string bytes;  // sent as they are
    int atrasoMs = 0;   // before sending
    bool fechar = false;
};

// key="value" lines of a request, by key.
using CamposDestaxa = std::map<std::string, std::string>;

inline CamposDestaxa LerCampos(const std::string& texto)
{
    CamposDestaxa c;
    size_t i = 0;
    while (i < texto.size()) {
        size_t f = texto.find("\r\n", i);
        if (f == std::string::npos) f = texto.size();
        const std::string l = texto.substr(i, f - i);
        i = f + 2;
        const size_t eq = l.find('=');
        if (eq == std::string::npos) continue;
        std::string v = l.substr(eq + 1);
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        c[l.substr(0, eq)] = v;
    }
    return c;
}

// An answer: the lines in the given order, then the terminator.
inline std::string RespostaDestaxa(const std::vector<std::pair<std::string, std::string>>& campos)
{
    std::string r;
    for (const auto& [k, v] : campos) r += k + "=\"" + v + "\"\r\n";
    return r + pdv::tef::kTerminadorDestaxa;
}

class DestaxaStandIn {
public:
    using Roteiro = std::function<std::vector<AcaoDestaxa>(const CamposDestaxa& pedido, const std::string& texto)>;

    explicit DestaxaStandIn(Roteiro r) : roteiro_(std::move(r))
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int um = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 8);
        socklen_t n = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        porta_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Atender(); });
    }
    ~DestaxaStandIn()
    {
        parar_ = true;
        thread_.join();
        ::close(fd_);
    }
    int Porta() const { return porta_; }
    std::string Endereco() const { return "127.0.0.1:" + std::to_string(porta_); }
    std::vector<std::string> Pedidos() const
    {
        std::lock_guard<std::mutex> l(m_);
        return pedidos_;
    }
    int Conexoes() const { return conexoes_; }

private:
    void Atender()
    {
        while (!parar_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            ++conexoes_;
            Conversar(c);
            ::close(c);
        }
    }
    void Conversar(int c)
    {
        std::string buf;
        while (!parar_) {
            pollfd p{c, POLLIN, 0};
            // The client sends a request in one write: a short silence ends it.
            const int pr = ::poll(&p, 1, 2);
            if (pr > 0) {
                char b[4096];
                const ssize_t n = ::recv(c, b, sizeof b, 0);
                if (n <= 0) return;  // the client closed
                buf.append(b, size_t(n));
                continue;
            }
            if (buf.empty()) continue;
            // A short silence ends the request.
            const std::string pedido = pdv::Windows1252ToUtf8(buf);
            buf.clear();
            {
                std::lock_guard<std::mutex> l(m_);
                pedidos_.push_back(pedido);
            }
            for (const AcaoDestaxa& a : roteiro_(LerCampos(pedido), pedido)) {
                if (a.atrasoMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(a.atrasoMs));
                if (!a.bytes.empty()) {
                    const std::string b = pdv::Utf8ToWindows1252(a.bytes);
                    ::send(c, b.data(), b.size(), MSG_NOSIGNAL);
                }
                if (a.fechar) return;
            }
        }
    }

    Roteiro roteiro_;
    int fd_ = -1, porta_ = 0;
    std::atomic<bool> parar_{false};
    std::atomic<int> conexoes_{0};
    std::thread thread_;
    mutable std::mutex m_;
    std::vector<std::string> pedidos_;
};

}  // namespace pdv::tef::teste
