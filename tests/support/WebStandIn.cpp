/*
 * Serves canned GET answers over loopback HTTPS and logs what was asked. One catch-all handler
 * does the work on the server's side while tests fill the answers and read the log from their own
 * thread, so a single mutex guards both containers and the stop flag. Answers can be added or
 * replaced while the server runs.
 */
#include "support/WebStandIn.h"

#include "platform/net/LoopbackHttps.h"

#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace pdv::test {

WebStandIn::WebStandIn() : servidor_(std::make_unique<pdvtest::LoopbackHttps>(false))
{
    httplib::SSLServer& s = servidor_->server();
    s.set_keep_alive_max_count(1000);
    // Headers and body leave in separate writes: without TCP_NODELAY each
    // answer waits some 40 ms for the client's delayed ACK.
    s.set_socket_options([](socket_t sock) {
        httplib::default_socket_options(sock);
        int um = 1;
        setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
    });
    s.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
        // A copy taken under the lock, so the delay and the reply work on it even if Responder()
        // replaces the entry meanwhile.
        RespostaWeb r;
        bool achou = false;
        {
            std::lock_guard<std::mutex> l(mutex_);
            // Logged before the lookup, so requests that end in 404 appear in Pedidos() too.
            pedidos_.push_back({req.path, req.get_header_value("Accept"), req.get_header_value("Accept-Charset")});
            const auto it = respostas_.find(req.path);
            if (it != respostas_.end()) {
                r = it->second;
                achou = true;
            }
        }
        if (!achou) {
            res.status = 404;
            return;
        }
        if (r.atrasoMs > 0) {
            std::unique_lock<std::mutex> l(mutex_);
            // wait_for releases the mutex while it waits, so other requests and the test go on;
            // parando_ cuts the delay short.
            parar_.wait_for(l, std::chrono::milliseconds(r.atrasoMs), [this] { return parando_; });
        }
        res.status = r.status;
        if (!r.corpo.empty()) res.set_content(r.corpo, r.contentType);
    });
    servidor_->start();
}

WebStandIn::~WebStandIn()
{
    {
        std::lock_guard<std::mutex> l(mutex_);
        parando_ = true;
    }
    // Wakes delayed handlers before stop(), so an answer with a long atrasoMs does not hold up the
    // teardown.
    parar_.notify_all();
    servidor_->stop();
}

std::string WebStandIn::Host() const { return "127.0.0.1:" + std::to_string(servidor_->port()); }

std::string WebStandIn::Url(const std::string& caminho) const { return servidor_->url(caminho); }

std::string WebStandIn::Ca() { return pdvtest::TestPki::get().ca().string(); }

void WebStandIn::Responder(const std::string& caminho, RespostaWeb resposta)
{
    std::lock_guard<std::mutex> l(mutex_);
    respostas_[caminho] = std::move(resposta);
}

std::vector<PedidoWeb> WebStandIn::Pedidos() const
{
    std::lock_guard<std::mutex> l(mutex_);
    return pedidos_;
}

void WebStandIn::LimparPedidos()
{
    std::lock_guard<std::mutex> l(mutex_);
    pedidos_.clear();
}

}  // namespace pdv::test
