/*
 * Plays a payment provider with two routes, creation and status query, over state guarded by one
 * mutex. A POST copies the current script of statuses into the new payment, and later GETs step
 * through that copy unless Aprovar has set a fixed answer. Tests therefore call Estados before
 * creating a payment, and use UltimoId to learn which id to approve. Creation faults stay on until
 * changed, while query faults run down a counter.
 */
#include "support/PixProvedorStandIn.h"

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "pix/QRCode.h"
#include "platform/kit/KitStr.h"

#include <chrono>
#include <thread>

namespace pdv::test {

PixProvedorStandIn::PixProvedorStandIn(const CertificadosTeste& certs)
    : https_(std::make_unique<LoopbackHttps>(certs, /*exigirCertificado=*/false))
{
    pdv::pix::TQrCode qr;
    qr.SetPayLoad("00020126360014br.gov.bcb.pix0114+55119999988885204000053039865406025.905802BR5910LOJA TESTE"
                  "6009SAO PAULO62070503***6304ABCD");
    // Rendered once, before the server starts, and not changed afterwards, which is why the
    // handler and PngBase64 read it without the mutex.
    png_ = pdv::EncodeBase64(pdv::pix::QrBitmapToPng(qr.QrCodeBitmap(), 200));
    auto& s = https_->Servidor();
    s.Post("/v1/payments", [this](const httplib::Request& req, httplib::Response& res) {
        std::string modo, id;
        int status = 0, atraso = 0;
        {
            std::lock_guard<std::mutex> l(mutex_);
            pedidos_.push_back({req.method, req.path, req.body, req.get_header_value("Authorization"),
                                req.get_header_value("X-Idempotency-Key")});
            // The fault settings are copied under the lock so that the wait and the answer below
            // can run without it.
            modo = falha_;
            status = statusFalha_;
            atraso = atrasoFalha_;
            // Only creations that will succeed use up an id; the first is 1325000001. A failed one
            // leaves UltimoId as it was.
            if (modo.empty() || modo == "sem_qr") {
                id = std::to_string(++proximo_);
                roteiros_[id] = estados_;
                ultimo_ = id;
                const nlohmann::json corpo = nlohmann::json::parse(req.body, nullptr, false);
                // Kept as the JSON value received, so a query returns the amount with the same
                // type, number or string.
                if (corpo.is_object() && corpo.contains("transaction_amount")) valores_[id] = corpo["transaction_amount"];
            }
        }
        // The wait holds no lock, so other requests go on. The 504 matters only to a client still
        // waiting; `status` is not used in this mode.
        if (modo == "silencio") {
            std::this_thread::sleep_for(std::chrono::milliseconds(atraso));
            res.status = 504;
            return;
        }
        // Any other non-empty mode text answers with the chosen HTTP status.
        if (!modo.empty() && modo != "sem_qr") {
            res.status = status;
            res.set_content(R"({"message":"falha","status":)" + std::to_string(status) + "}", "application/json");
            return;
        }
        nlohmann::json dados{{"ticket_url", "https://pagamento.example/ticket/" + id},
                             {"qr_code", "00020126...6304ABCD"}};
        if (modo != "sem_qr") dados["qr_code_base64"] = png_;
        res.status = 201;
        res.set_content(nlohmann::json{{"id", std::stoll(id)},
                                       {"status", "pending"},
                                       {"point_of_interaction", {{"transaction_data", dados}}}}
                            .dump(),
                        "application/json");
    });
    s.Get(R"(/v1/payments/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> l(mutex_);
        pedidos_.push_back({req.method, req.path, req.body, req.get_header_value("Authorization"), {}});
        const std::string id = req.matches[1].str();
        // Checked before the id is looked up, and a failed query does not advance the payment's
        // script.
        if (falhasConsulta_ > 0) {
            --falhasConsulta_;
            res.status = statusConsulta_;
            return;
        }
        auto it = roteiros_.find(id);
        // Past this point the id is one made by the POST handler, so std::stoll below can convert
        // it.
        if (it == roteiros_.end()) {
            res.status = 404;
            res.set_content(R"({"message":"Payment not found"})", "application/json");
            return;
        }
        std::string status;
        // An approved payment skips the script and its counter. Otherwise {"pending", "approved"}
        // answers pending, then approved from there on; an empty script answers pending.
        if (auto a = aprovados_.find(id); a != aprovados_.end())
            status = a->second;
        else {
            const int n = consultas_[id]++;
            const auto& r = it->second;
            status = r.empty() ? "pending" : r[std::min<std::size_t>(n, r.size() - 1)];
        }
        nlohmann::json r{{"id", std::stoll(id)}, {"status", status}};
        if (auto v = valores_.find(id); v != valores_.end()) r["transaction_amount"] = v->second;
        // Runs last, so it can override any field, but with the mutex held: the function must not
        // call this object's locking methods, such as Aprovar or Pedidos.
        if (AjustarConsulta) AjustarConsulta(id, r);
        res.set_content(r.dump(), "application/json");
    });
    https_->Iniciar();
}

// The server has to stop before the mutex and maps go; https_ is declared ahead of them and would
// outlive them.
PixProvedorStandIn::~PixProvedorStandIn() { https_->Parar(); }

std::string PixProvedorStandIn::Host() const { return "127.0.0.1:" + std::to_string(https_->Porta()); }

void PixProvedorStandIn::Estados(std::vector<std::string> estados)
{
    std::lock_guard<std::mutex> l(mutex_);
    estados_ = std::move(estados);
}

// Stays in force for later queries, and a second call replaces the status. It does not create the
// payment: an unknown id still gets 404.
void PixProvedorStandIn::Aprovar(const std::string& id, const std::string& status)
{
    std::lock_guard<std::mutex> l(mutex_);
    aprovados_[id] = status;
}

// Applies to every creation until called again; an empty `modo` ends it.
void PixProvedorStandIn::FalharCriacao(const std::string& modo, int status, int atrasoMs)
{
    std::lock_guard<std::mutex> l(mutex_);
    falha_ = modo;
    statusFalha_ = status;
    atrasoFalha_ = atrasoMs;
}

void PixProvedorStandIn::FalharConsulta(int status, int vezes)
{
    std::lock_guard<std::mutex> l(mutex_);
    statusConsulta_ = status;
    falhasConsulta_ = vezes;
}

std::vector<PedidoProvedor> PixProvedorStandIn::Pedidos() const
{
    std::lock_guard<std::mutex> l(mutex_);
    return pedidos_;
}

std::string PixProvedorStandIn::UltimoId() const
{
    std::lock_guard<std::mutex> l(mutex_);
    return ultimo_;
}

}  // namespace pdv::test
