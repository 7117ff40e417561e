/*
 * Answers a bank's token, charge creation and charge query requests from in-memory maps. One
 * handler takes the GET, POST and PUT requests: it logs each one, offers it to Interceptar and
 * otherwise passes it to atender, which does the routing. Server threads and the test thread share
 * the maps, counters and log, so the methods that touch them take the same mutex. A script of
 * states is copied into a charge when it is created, so EstadosDaCobranca has to be called before
 * the PUT.
 */
#include "support/PixBancoStandIn.h"

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <regex>
#include <thread>

namespace pdv::test {

PixBancoStandIn::PixBancoStandIn(const CertificadosTeste& certs)
    : https_(std::make_unique<LoopbackHttps>(certs, /*exigirCertificado=*/true))
{
    auto tratar = [this](const httplib::Request& req, httplib::Response& res) {
        PedidoBanco p{req.method, req.path, req.target, req.body, req.get_header_value("Authorization"),
                      req.get_header_value("Content-Type"), LoopbackHttps::CertificadoCliente(req)};
        {
            // Logged before Interceptar runs, so requests the test answers itself show up in
            // Pedidos too.
            std::lock_guard<std::mutex> l(mutex_);
            pedidos_.push_back(p);
        }
        std::optional<RespostaBanco> r;
        // Called without the mutex held, so the test's function may call Pagar, Pedidos and the
        // like; the mutex is not recursive.
        if (Interceptar) r = Interceptar(p);
        if (!r) r = atender(p);
        // The wait comes after atender has released the mutex, so a delayed answer does not block
        // other requests or the test.
        if (r->atrasoMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(r->atrasoMs));
        res.status = r->status;
        if (!r->corpo.empty()) res.set_content(r->corpo, "application/json");
    };
    auto& s = https_->Servidor();
    s.Get(".*", tratar);
    s.Post(".*", tratar);
    s.Put(".*", tratar);
    https_->Iniciar();
}

// Stops the server explicitly because https_ is declared before the mutex and the maps: members
// are destroyed in reverse order, so the handlers' state would otherwise go first.
PixBancoStandIn::~PixBancoStandIn() { https_->Parar(); }

RespostaBanco PixBancoStandIn::atender(const PedidoBanco& p)
{
    using nlohmann::json;
    // Accepts v1 or v2 and a txid of 26 to 35 letters and digits; a txid of 25 characters gets the
    // 404 below.
    static const std::regex cob(R"(/pix/v[12]/cob/([A-Za-z0-9]{26,35}))");
    std::smatch m;
    std::lock_guard<std::mutex> l(mutex_);
    if (p.metodo == "POST" && p.caminho == "/oauth/token") {
        ++tokens_;
        return {200, json{{"access_token", "TOKEN-" + std::to_string(tokens_)},
                          {"token_type", "Bearer"},
                          {"expires_in", 3600}}.dump()};
    }
    if (!std::regex_match(p.caminho, m, cob)) return {404, R"({"title":"Não Encontrado"})"};
    const std::string txid = m[1].str();
    if (p.metodo == "PUT") {
        // Planned failures come before the duplicate check and store nothing, so a retry with the
        // same txid can still create the charge.
        if (falhas_ > 0) {
            --falhas_;
            // Status 0 stands for silence: the client is meant to time out during the delay, and
            // the empty 500 only ends the request.
            if (statusFalha_ == 0) return {500, {}, atrasoFalha_};
            return {statusFalha_, R"({"title":"Falha","detail":"recusada pelo banco"})"};
        }
        if (cobrancas_.count(txid)) return {400, R"({"title":"TxId já utilizado"})"};
        // With exceptions off, a malformed body gives a discarded value that is not an object, and
        // the charge is created with an empty amount.
        json corpo = json::parse(p.corpo, nullptr, false);
        CobrancaBanco c;
        c.txid = txid;
        if (corpo.is_object() && corpo.contains("valor")) c.valor = corpo["valor"].value("original", "");
        cobrancas_[txid] = c;
        roteiros_[txid] = estados_;
        const std::string loc = "qr.banco.example/v2/" + txid;
        return {201, json{{"calendario", {{"criacao", "2026-12-16T08:00:00Z"}, {"expiracao", 3600}}},
                          {"txid", txid},
                          {"revisao", 0},
                          {"loc", {{"id", 7}, {"location", loc}, {"tipoCob", "cob"}}},
                          {"location", loc},
                          {"status", "ATIVA"},
                          {"valor", {{"original", c.valor}}}}.dump()};
    }
    auto it = cobrancas_.find(txid);
    if (it == cobrancas_.end()) return {400, R"({"title":"Cobrança não encontrada"})"};
    CobrancaBanco& c = it->second;
    auto& roteiro = roteiros_[txid];
    if (c.status != "CONCLUIDA") {
        // The query count picks the state and stops at the last one: with {"ATIVA", "CONCLUIDA"},
        // query 0 gives ATIVA and query 1 CONCLUIDA. CONCLUIDA is final, so later entries are not
        // reached. An empty script leaves the charge ATIVA.
        const std::size_t i = std::min<std::size_t>(c.consultas, roteiro.empty() ? 0 : roteiro.size() - 1);
        c.status = roteiro.empty() ? "ATIVA" : roteiro[i];
    }
    ++c.consultas;
    json r{{"txid", txid}, {"status", c.status}, {"valor", {{"original", c.valor}}}};
    if (c.status == "CONCLUIDA")
        r["pix"] = json::array({{{"endToEndId", "E0000000020261216080000000000001"},
                                 {"txid", txid},
                                 {"valor", c.valor}}});
    return {200, r.dump()};
}

void PixBancoStandIn::EstadosDaCobranca(std::vector<std::string> estados)
{
    std::lock_guard<std::mutex> l(mutex_);
    estados_ = std::move(estados);
}

// Works against any script, since atender stops reading the script once the status is CONCLUIDA.
// An unknown txid is ignored.
void PixBancoStandIn::Pagar(const std::string& txid)
{
    std::lock_guard<std::mutex> l(mutex_);
    auto it = cobrancas_.find(txid);
    if (it != cobrancas_.end()) it->second.status = "CONCLUIDA";
}

void PixBancoStandIn::Remover(const std::string& txid, const std::string& status)
{
    std::lock_guard<std::mutex> l(mutex_);
    auto it = cobrancas_.find(txid);
    if (it == cobrancas_.end()) return;
    it->second.status = status;
    // The script is replaced as well, or the next GET would overwrite the status from the old one.
    roteiros_[txid] = {status};
}

void PixBancoStandIn::FalharCriacao(int status, int vezes, int atrasoMs)
{
    std::lock_guard<std::mutex> l(mutex_);
    statusFalha_ = status;
    falhas_ = vezes;
    atrasoFalha_ = atrasoMs;
}

std::vector<PedidoBanco> PixBancoStandIn::Pedidos() const
{
    std::lock_guard<std::mutex> l(mutex_);
    return pedidos_;
}

// The token counter and Interceptar are kept, so token names go on counting across tests.
void PixBancoStandIn::Reiniciar()
{
    std::lock_guard<std::mutex> l(mutex_);
    cobrancas_.clear();
    roteiros_.clear();
    pedidos_.clear();
    estados_ = {"ATIVA"};
    falhas_ = 0;
}

void PixBancoStandIn::LimparPedidos()
{
    std::lock_guard<std::mutex> l(mutex_);
    pedidos_.clear();
}

std::map<std::string, CobrancaBanco> PixBancoStandIn::Cobrancas() const
{
    std::lock_guard<std::mutex> l(mutex_);
    return cobrancas_;
}

int PixBancoStandIn::Tokens() const
{
    std::lock_guard<std::mutex> l(mutex_);
    return tokens_;
}

}  // namespace pdv::test
