#pragma once
// A loopback HTTPS stand-in for the public web services the core reaches
// (the CNPJ registry, picture addresses): GET answers canned per path, with
// a status, a content type and an optional delay, and a log of what was
// asked. The server certificate comes from the tests' PKI (TestPki::get(),
// trust its ca()); no client certificate is asked for.

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pdvtest {
class LoopbackHttps;
}

namespace pdv::test {

struct RespostaWeb {
    int status = 200;
    std::string contentType = "application/json; charset=utf-8";
    std::string corpo;
    int atrasoMs = 0;  // silence before the answer
};

struct PedidoWeb {
    std::string caminho;
    std::string accept;
    std::string acceptCharset;
};

class WebStandIn {
public:
    WebStandIn();
    ~WebStandIn();
    WebStandIn(const WebStandIn&) = delete;
    WebStandIn& operator=(const WebStandIn&) = delete;

    // "127.0.0.1:<port>"
    std::string Host() const;
    std::string Url(const std::string& caminho) const;
    // PEM file of the CA that issued the server's certificate.
    static std::string Ca();

    // Paths without an answer get 404 with an empty body.
    void Responder(const std::string& caminho, RespostaWeb resposta);
    std::vector<PedidoWeb> Pedidos() const;
    void LimparPedidos();

private:
    std::unique_ptr<pdvtest::LoopbackHttps> servidor_;
    mutable std::mutex mutex_;
    std::condition_variable parar_;
    bool parando_ = false;
    std::map<std::string, RespostaWeb> respostas_;
    std::vector<PedidoWeb> pedidos_;
};

}  // namespace pdv::test
