#pragma once
// The payment provider's REST API on 127.0.0.1 for the tests: POST
// /v1/payments creates a PIX payment (its QR picture as the provider sends
// it, Base64 PNG), GET /v1/payments/<id> answers its status ("pending"
// until approved, or a scripted list). Creation can fail on purpose (a
// status, an answer without the picture, no answer in time); every request
// is logged.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/LoopbackHttps.h"

namespace pdv::test {

struct PedidoProvedor {
    std::string metodo, caminho, corpo, autorizacao, idempotencia;
};

class PixProvedorStandIn {
public:
    explicit PixProvedorStandIn(const CertificadosTeste& certs);
    ~PixProvedorStandIn();

    std::string Host() const;  // "127.0.0.1:port"

    // Statuses answered by successive GETs of each payment created from now
    // on (the last repeats); default {"pending"}.
    void Estados(std::vector<std::string> estados);
    void Aprovar(const std::string& id, const std::string& status = "approved");
    // Creation faults: an HTTP status, "sem_qr" (no "qr_code_base64"),
    // "silencio" (answers after `atrasoMs`), "" none.
    void FalharCriacao(const std::string& modo, int status = 500, int atrasoMs = 0);
    // Status checks answer this HTTP status the next `vezes` times.
    void FalharConsulta(int status, int vezes);

    // Changes a status answer before it is sent (the payment's id and the
    // body: "id", "status", "transaction_amount").
    std::function<void(const std::string& id, nlohmann::json& resposta)> AjustarConsulta;

    std::vector<PedidoProvedor> Pedidos() const;
    std::string PngBase64() const { return png_; }
    std::string UltimoId() const;

private:
    std::unique_ptr<LoopbackHttps> https_;
    mutable std::mutex mutex_;
    std::vector<PedidoProvedor> pedidos_;
    std::map<std::string, std::vector<std::string>> roteiros_;
    std::map<std::string, int> consultas_;
    std::map<std::string, std::string> aprovados_;
    std::map<std::string, nlohmann::json> valores_;  // each payment's transaction_amount
    std::vector<std::string> estados_{"pending"};
    std::string falha_, png_, ultimo_;
    int statusFalha_ = 500, atrasoFalha_ = 0, falhasConsulta_ = 0, statusConsulta_ = 500;
    long long proximo_ = 1325000000;
};

}  // namespace pdv::test
