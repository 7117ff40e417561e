#pragma once
// A loopback HTTPS stand-in for a PSP's PIX API (and its OAuth token and
// certificate services): it records every request and answers canned JSON,
// redirects or raw (compressed) bytes per "METHOD /path", or misbehaves on
// purpose. By default it demands a client certificate of the test CA.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "support/LoopbackHttps.h"

namespace pdv::test {

struct PedidoPsp {
    std::string metodo, caminho, consulta;  // consulta: the raw query text
    std::vector<std::pair<std::string, std::string>> cabecalhos;
    std::string corpo;
    std::string certificadoCliente;  // subject, "" when none came
    std::string Cabecalho(const std::string& nome) const;  // first one, case-insensitive
};

struct RespostaPsp {
    RespostaPsp(int s = 200, std::string c = {}, std::string tipo = "application/json",
                std::vector<std::pair<std::string, std::string>> cab = {}, int atraso = 0)
        : status(s), corpo(std::move(c)), contentType(std::move(tipo)), cabecalhos(std::move(cab)),
          atrasoMs(atraso) {}
    int status = 200;
    std::string corpo;
    // Raw bytes are sent as application/octet-stream, so the server never
    // compresses them itself; JSON goes as application/json.
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> cabecalhos;
    int atrasoMs = 0;
};

class PspStandIn {
public:
    using Funcao = std::function<RespostaPsp(const PedidoPsp&)>;
    explicit PspStandIn(const CertificadosTeste& certs, bool exigirCertificado = true);
    ~PspStandIn();

    std::string Host() const;  // "127.0.0.1:port"
    std::string Url(const std::string& caminho) const { return https_->Url(caminho); }

    // Answer of "METHOD /path" (the path without its query).
    void Responder(const std::string& metodoCaminho, RespostaPsp r);
    void Responder(const std::string& metodoCaminho, Funcao f);
    // A token service answering the client-credentials grant.
    void ResponderToken(const std::string& caminho, const std::string& token, int expiraEm = 3600);

    std::vector<PedidoPsp> Pedidos() const;
    void LimparPedidos();

private:
    std::unique_ptr<LoopbackHttps> https_;
    mutable std::mutex mutex_;
    std::map<std::string, Funcao> respostas_;
    std::vector<PedidoPsp> pedidos_;
};

}  // namespace pdv::test
