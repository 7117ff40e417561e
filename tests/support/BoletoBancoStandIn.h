#pragma once
// A bank's slip registration API on 127.0.0.1 for the tests: an OAuth
// client-credentials token service that checks the client id and secret,
// and POST /boletos that checks the token and the user key and registers
// the title it is sent (its answer echoes our number, amount and due date
// with a bar code for them); GET /boletos/<our number> answers the
// registration of a title it holds, or 404 when it holds none. Refusals,
// answers that do not match the title and a connection dropped after the
// registration are played on purpose; every request is logged.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/LoopbackHttps.h"

namespace pdv::test {

struct PedidoRegistro {
    std::string metodo, caminho, corpo, autorizacao, chaveUsuario, tipoConteudo;
};

class BoletoBancoStandIn {
public:
    BoletoBancoStandIn(const CertificadosTeste& certs, std::string clientId, std::string clientSecret,
                       std::string chaveUsuario);
    ~BoletoBancoStandIn();

    std::string UrlToken() const { return https_->Url("/oauth/token"); }
    std::string UrlRegistro() const { return https_->Url("/boletos"); }

    // The next registrations are refused (HTTP 422) with one rejection.
    void Recusar(const std::string& campo, const std::string& codigo, const std::string& mensagem);
    // The next answers carry `valor` in place of what was asked for
    // `membro`: "nosso_numero", "valor", "data_vencimento" or
    // "codigo_barras" (everywhere the answer repeats it).
    void Divergir(const std::string& membro, const std::string& valor);
    // The next registration is made and then the connection is closed
    // before its answer goes out (the bank has the title, we do not).
    void CairAposRegistrar();
    // Answers a request before the stand-in does (status, body).
    std::function<std::optional<std::pair<int, std::string>>(const PedidoRegistro&)> Interceptar;

    std::vector<PedidoRegistro> Pedidos() const;
    // Titles registered (the request bodies accepted).
    std::vector<std::string> Registrados() const;

private:
    std::pair<int, std::string> atender(const PedidoRegistro& p);

    std::unique_ptr<LoopbackHttps> https_;
    std::string clientId_, clientSecret_, chaveUsuario_;
    mutable std::mutex mutex_;
    std::vector<PedidoRegistro> pedidos_;
    std::vector<std::string> registrados_;
    std::vector<std::string> tokens_;
    std::optional<std::vector<std::string>> recusa_;
    std::optional<std::pair<std::string, std::string>> divergencia_;
    std::map<std::string, std::string> respostas_;  // our number (no leading zeros) -> the registration's answer
    bool cairAposRegistrar_ = false;
};

}  // namespace pdv::test
