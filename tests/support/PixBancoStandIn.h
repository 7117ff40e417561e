#pragma once
// A bank's PIX API on 127.0.0.1 for the tests and the benchmark: mutual TLS
// with the test CA, an OAuth client-credentials token service, immediate
// charges created by PUT .../cob/<txid> and read by GET with scripted
// states (ATIVA until paid, or a list of states per charge), faults on
// purpose (an error status, no answer in time), and a log of every request.
// A test can answer any request itself first (Interceptar).

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/LoopbackHttps.h"

namespace pdv::test {

struct PedidoBanco {
    std::string metodo, caminho, alvo, corpo, autorizacao, tipoConteudo;
    std::string certificadoCliente;
};

struct RespostaBanco {
    int status = 200;
    std::string corpo;
    int atrasoMs = 0;
};

struct CobrancaBanco {
    std::string txid, valor, status = "ATIVA";
    int consultas = 0;
};

class PixBancoStandIn {
public:
    explicit PixBancoStandIn(const CertificadosTeste& certs);
    ~PixBancoStandIn();

    std::string Url(const std::string& caminho) const { return https_->Url(caminho); }
    // The token service's base (TPix.BaseURLToken) and the API host.
    std::string UrlToken() const { return Url("/oauth"); }
    std::string UrlApi() const { return Url(""); }

    // States answered by successive GETs of each charge created from now on
    // (the last one repeats); default {"ATIVA"}.
    void EstadosDaCobranca(std::vector<std::string> estados);
    // The charge is paid: its next GET answers CONCLUIDA.
    void Pagar(const std::string& txid);
    // The bank ends the charge unpaid: its GETs answer `status` from now on.
    void Remover(const std::string& txid, const std::string& status = "REMOVIDA_PELO_PSP");
    // The next `vezes` charge creations answer `status` (0: no answer for
    // `atrasoMs`, longer than the client waits).
    void FalharCriacao(int status, int vezes = 1, int atrasoMs = 0);
    // Answers a request before the stand-in does (nullopt: not handled).
    std::function<std::optional<RespostaBanco>(const PedidoBanco&)> Interceptar;

    // Forgets every charge and request (a new test's bank).
    void Reiniciar();
    std::vector<PedidoBanco> Pedidos() const;
    void LimparPedidos();
    std::map<std::string, CobrancaBanco> Cobrancas() const;
    int Tokens() const;

private:
    RespostaBanco atender(const PedidoBanco& p);

    std::unique_ptr<LoopbackHttps> https_;
    mutable std::mutex mutex_;
    std::vector<PedidoBanco> pedidos_;
    std::map<std::string, CobrancaBanco> cobrancas_;
    std::map<std::string, std::vector<std::string>> roteiros_;
    std::vector<std::string> estados_{"ATIVA"};
    int tokens_ = 0, falhas_ = 0, statusFalha_ = 0, atrasoFalha_ = 0;
};

}  // namespace pdv::test
