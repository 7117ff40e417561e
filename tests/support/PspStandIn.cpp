/*
 * Answers HTTPS requests on loopback from a table keyed by method and path, and keeps a copy of
 * each one for the test to inspect. One handler serves GET, POST, PUT, PATCH and DELETE: under the
 * mutex it records the request and copies the matching answer function, then runs that function
 * unlocked. The test fills the table and reads the record through the same mutex.
 */
#include "support/PspStandIn.h"

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>
#include <strings.h>

#include <chrono>
#include <thread>

namespace pdv::test {

std::string PedidoPsp::Cabecalho(const std::string& nome) const {
    for (const auto& [n, v] : cabecalhos)
        if (strcasecmp(n.c_str(), nome.c_str()) == 0) return v;
    return "";
}

PspStandIn::PspStandIn(const CertificadosTeste& certs, bool exigirCertificado)
    : https_(std::make_unique<LoopbackHttps>(certs, exigirCertificado)) {
    auto tratar = [this](const httplib::Request& req, httplib::Response& res) {
        PedidoPsp p;
        p.metodo = req.method;
        p.caminho = req.path;
        // req.path has no query, so the query is cut undecoded from the raw target: /cob?inicio=1
        // gives inicio=1.
        const auto q = req.target.find('?');
        if (q != std::string::npos) p.consulta = req.target.substr(q + 1);
        for (const auto& [n, v] : req.headers) p.cabecalhos.emplace_back(n, v);
        p.corpo = req.body;
        p.certificadoCliente = LoopbackHttps::CertificadoCliente(req);
        Funcao f;
        {
            // Held only for the record and the lookup. The answer function and its delay run
            // unlocked, so they may call back into this object and a slow answer does not block
            // other requests.
            std::lock_guard<std::mutex> l(mutex_);
            pedidos_.push_back(p);
            auto it = respostas_.find(p.metodo + " " + p.caminho);
            if (it != respostas_.end()) f = it->second;
        }
        if (!f) {
            res.status = 404;
            res.set_content(R"({"type":"https://pix.bcb.gov.br/api/v2/error/NaoEncontrado","title":"Não Encontrado","status":404,"detail":"sem resposta para )" +
                                p.metodo + " " + p.caminho + "\"}",
                            "application/problem+json");
            return;
        }
        const RespostaPsp r = f(p);
        if (r.atrasoMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(r.atrasoMs));
        res.status = r.status;
        for (const auto& [n, v] : r.cabecalhos) res.set_header(n, v);
        res.set_content(r.corpo, r.contentType);
    };
    auto& s = https_->Servidor();
    s.Get(".*", tratar);
    s.Post(".*", tratar);
    s.Put(".*", tratar);
    s.Patch(".*", tratar);
    s.Delete(".*", tratar);
    https_->Iniciar();
}

// https_ is declared before the mutex and the table, so it is destroyed after them; stopping the
// server here keeps handlers from using destroyed members.
PspStandIn::~PspStandIn() { https_->Parar(); }

std::string PspStandIn::Host() const { return "127.0.0.1:" + std::to_string(https_->Porta()); }

void PspStandIn::Responder(const std::string& metodoCaminho, RespostaPsp r) {
    Responder(metodoCaminho, Funcao([r](const PedidoPsp&) { return r; }));
}

void PspStandIn::Responder(const std::string& metodoCaminho, Funcao f) {
    std::lock_guard<std::mutex> l(mutex_);
    respostas_[metodoCaminho] = std::move(f);
}

// The token goes into the JSON unescaped, so it must hold no quotes or backslashes. Token abc also
// yields the refresh token refresh-abc.
void PspStandIn::ResponderToken(const std::string& caminho, const std::string& token,
                                int expiraEm) {
    Responder("POST " + caminho,
              RespostaPsp{200,
                          "{\"access_token\":\"" + token + "\",\"token_type\":\"Bearer\"," +
                              "\"expires_in\":" + std::to_string(expiraEm) +
                              ",\"refresh_token\":\"refresh-" + token + "\"}"});
}

std::vector<PedidoPsp> PspStandIn::Pedidos() const {
    std::lock_guard<std::mutex> l(mutex_);
    return pedidos_;
}

void PspStandIn::LimparPedidos() {
    std::lock_guard<std::mutex> l(mutex_);
    pedidos_.clear();
}

}  // namespace pdv::test
