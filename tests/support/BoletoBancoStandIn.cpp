/*
 * Plays the bank over a loopback HTTPS server: each POST or GET is logged, offered to Interceptar
 * and, if that gives no answer, handled by atender, which checks route, token and user key in that
 * order before it looks up or registers a title. The scripted refusal, divergence and dropped
 * connection are shared with the server's threads, so they are read and set under mutex_. A
 * registration keeps its answer by our number, and a later GET returns that same text.
 */
#include "support/BoletoBancoStandIn.h"

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <openssl/evp.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace pdv::test {

namespace {

// 44 digits with the amount in cents at positions 10-19, as a bank's bar
// code carries it (the other fields are the stand-in's own).
std::string barras(const std::string& valor)
{
    // Rounded, not cut: 19.99 * 100 is 1998.9999999999998 in a double and must give 1999, so the
    // field is "0000001999". With 9 digits before it and 25 after, that makes 44.
    const long long centavos = std::llround(std::strtod(valor.c_str(), nullptr) * 100.0);
    char campo[16];
    std::snprintf(campo, sizeof campo, "%010lld", centavos);
    return "001950000" + std::string(campo) + std::string(25, '7');
}

std::string base64(const std::string& t)
{
    // One byte more than the text, for the NUL that EVP_EncodeBlock writes: 5 input bytes give 8
    // characters and need 9 bytes. The returned length leaves the NUL out, so the resize drops it.
    std::string out(4 * ((t.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(t.data()), int(t.size()));
    out.resize(std::size_t(n));
    return out;
}

// Gives the key under which a title is kept and looked up, so padding does not matter: "000123"
// and "123" meet. The last character stays, so "000" becomes "0".
std::string semZeros(std::string t)
{
    while (t.size() > 1 && t.front() == '0') t.erase(0, 1);
    return t;
}

}  // namespace

BoletoBancoStandIn::BoletoBancoStandIn(const CertificadosTeste& certs, std::string clientId, std::string clientSecret,
                                       std::string chaveUsuario)
    : https_(std::make_unique<LoopbackHttps>(certs, /*exigirCertificado=*/false)),
      clientId_(std::move(clientId)),
      clientSecret_(std::move(clientSecret)),
      chaveUsuario_(std::move(chaveUsuario))
{
    // Runs on the server's threads. The request is logged before anything answers it, so refused
    // and intercepted ones appear in Pedidos() too.
    auto tratar = [this](const httplib::Request& req, httplib::Response& res) {
        PedidoRegistro p{req.method, req.path, req.body, req.get_header_value("Authorization"),
                         req.get_header_value("X-Application-Key"), req.get_header_value("Content-Type")};
        {
            std::lock_guard<std::mutex> l(mutex_);
            pedidos_.push_back(p);
        }
        std::optional<std::pair<int, std::string>> r;
        // Called with mutex_ free, so the interceptor may itself call Pedidos() or Registrados();
        // the mutex is not recursive, and atender takes it again.
        if (Interceptar) r = Interceptar(p);
        if (!r) r = atender(p);
        res.status = r->first;
        bool cair = false;
        // Only a 201 to POST /boletos uses up the flag; token requests, queries and refusals leave
        // it set. When the 201 came from atender, the title is already stored and a later GET
        // finds it.
        if (p.metodo == "POST" && p.caminho == "/boletos" && r->first == 201) {
            std::lock_guard<std::mutex> l(mutex_);
            cair = std::exchange(cairAposRegistrar_, false);
        }
        if (cair) {
            // The status line and headers go out, the body never does: the
            // client sees the connection close in the middle of the answer.
            res.set_content_provider(r->second.size(), "application/json",
                                     [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
        } else if (!r->second.empty()) {
            res.set_content(r->second, "application/json");
        }
    };
    https_->Servidor().Post(".*", tratar);
    https_->Servidor().Get(".*", tratar);
    https_->Iniciar();
}

// The server must stop first: https_ is declared before the mutex and the lists, so it would be
// destroyed after them while its handler could still be using them.
BoletoBancoStandIn::~BoletoBancoStandIn() { https_->Parar(); }

std::pair<int, std::string> BoletoBancoStandIn::atender(const PedidoRegistro& p)
{
    using nlohmann::json;
    std::lock_guard<std::mutex> l(mutex_);
    if (p.metodo == "POST" && p.caminho == "/oauth/token") {
        const std::string esperado = "Basic " + base64(clientId_ + ":" + clientSecret_);
        if (p.autorizacao != esperado || p.corpo != "grant_type=client_credentials")
            return {401, R"({"error":"invalid_client"})"};
        tokens_.push_back("TOKEN-BOLETO-" + std::to_string(tokens_.size() + 1));
        return {200, json{{"access_token", tokens_.back()}, {"token_type", "Bearer"}, {"expires_in", 600}}.dump()};
    }
    const std::string consulta = "/boletos/";
    const bool consultar = p.metodo == "GET" && p.caminho.rfind(consulta, 0) == 0;
    if (!consultar && (p.metodo != "POST" || p.caminho != "/boletos"))
        return {404, R"({"mensagem_retorno":"Não encontrado"})"};
    bool tokenValido = false;
    // Every token issued stays valid here; the 600 seconds are told to the client but not
    // enforced.
    for (const auto& t : tokens_) tokenValido = tokenValido || p.autorizacao == "Bearer " + t;
    if (!tokenValido) return {401, R"({"mensagem_retorno":"token inválido"})"};
    if (p.chaveUsuario != chaveUsuario_) return {403, R"({"mensagem_retorno":"chave de usuário inválida"})"};
    if (consultar) {
        const auto it = respostas_.find(semZeros(p.caminho.substr(consulta.size())));
        if (it == respostas_.end())
            return {404, R"({"codigo_retorno":"404","mensagem_retorno":"TITULO NAO ENCONTRADO"})"};
        return {200, it->second};
    }
    const json pedido = json::parse(p.corpo, nullptr, false);
    if (!pedido.is_object()) return {400, R"({"mensagem_retorno":"JSON inválido"})"};
    // The refusal holds for later registrations too, and returns before anything is stored: a
    // refused title is not added to Registrados() or to what GET finds. The rejection echoes the
    // value sent in the named field, or "" when it is absent.
    if (recusa_) {
        const auto& r = *recusa_;
        return {422, json{{"codigo_retorno", "1"},
                          {"mensagem_retorno", "TITULO NAO REGISTRADO"},
                          {"origem_retorno", "SIGCB"},
                          {"rejeicoes", json::array({{{"campo", r[0]},
                                                      {"codigo", r[1]},
                                                      {"versao", "1"},
                                                      {"mensagem", r[2]},
                                                      {"ocorrencia", "REJEITADO"},
                                                      {"valor", pedido.value(r[0], "")}}})}}
                         .dump()};
    }
    std::string nosso = pedido.value("nosso_numero", ""), valor = pedido.value("valor", ""),
                venc = pedido.value("data_vencimento", "");
    // Made from the amount asked for, before the divergence: with "valor" changed from 12.34 to
    // 99.00, the bar code still carries 0000001234.
    std::string codigo = barras(valor);
    if (divergencia_) {
        const auto& [membro, v] = *divergencia_;
        if (membro == "nosso_numero") nosso = v;
        if (membro == "valor") valor = v;
        if (membro == "data_vencimento") venc = v;
        if (membro == "codigo_barras") codigo = v;
    }
    registrados_.push_back(p.corpo);
    // Skips five digits and takes the next 14, which in a bar code from barras are four zeros and
    // the ten of the amount. A diverging bar code changes this line as well.
    const std::string linha = "00190.00009 01234.567890 12345.678901 1 " + codigo.substr(5, 14);
    json r{{"codigo_retorno", "0"},
           {"mensagem_retorno", "TITULO REGISTRADO"},
           {"origem_retorno", "SIGCB"},
           {"header",
            {{"versao", "3.0"},
             {"autenticacao", "HASH-DA-OPERACAO"},
             {"usuario_servico", "SGCBS02P"},
             {"usuario", "LOJA"},
             {"operacao", "INCLUI_BOLETO"},
             {"indice", "0"},
             {"sistema_origem", "SIGCB"},
             {"agencia", pedido["beneficiario"].value("agencia", "")},
             {"id_origem", "PDV"},
             {"data_hora", "2026-12-17T08:30:15"},
             {"id_processo", "998877"}}},
           {"dados", {{"excecao", ""}}},
           {"controle_negocial", {{"origem_retorno", "SIGCB"}, {"nsu", "NSU-" + std::to_string(registrados_.size())}}},
           {"comprovante", {{"data", "2026-12-17"}, {"hora", "08:30:15"}}},
           {"id_boleto",
            {{"codigo_barras", codigo},
             {"linha_digitavel", linha},
             {"nosso_numero", "000" + nosso},
             {"url", "https://boletos.banco.example/b/" + nosso}}},
           {"consulta_boleto",
            {{"numero_documento", pedido.value("numero_documento", "")}, {"data_vencimento", venc}, {"valor", valor}}},
           {"titulo",
            {{"vencimento_titulo", venc},
             {"tipo_carteira_titulo", pedido.value("carteira", "")},
             {"nosso_numero", nosso},
             {"seu_numero", pedido.value("numero_documento", "")},
             {"especie", pedido.value("especie", "")},
             {"codigo_barras", codigo},
             {"numero_linha_digitavel", linha},
             {"local_pagamento", "PAGAVEL EM QUALQUER BANCO"},
             {"data_processamento", "2026-12-17"},
             {"data_emissao", pedido.value("data_emissao", "")},
             {"uso_banco", ""},
             {"valor_titulo", valor},
             {"valor_desconto", pedido["desconto"].value("valor", "0")},
             {"valor_outra_deducao", "0.00"},
             {"valor_juro_multa", "0.00"},
             {"valor_outro_acrescimo", "0.00"},
             {"valor_total_cobrado", valor},
             {"texto_informacao_cliente_beneficiario", "OBRIGADO"}}}};
    // Kept under the number requested, even if the answer diverges in it. Registering the same
    // number again replaces the answer, while Registrados() lists both bodies.
    respostas_[semZeros(pedido.value("nosso_numero", ""))] = r.dump();
    return {201, r.dump()};
}

void BoletoBancoStandIn::Recusar(const std::string& campo, const std::string& codigo, const std::string& mensagem)
{
    std::lock_guard<std::mutex> l(mutex_);
    recusa_ = std::vector<std::string>{campo, codigo, mensagem};
}

void BoletoBancoStandIn::Divergir(const std::string& membro, const std::string& valor)
{
    std::lock_guard<std::mutex> l(mutex_);
    // One divergence at a time: a new call replaces the last, and it stays in force for later
    // registrations.
    divergencia_ = std::make_pair(membro, valor);
}

void BoletoBancoStandIn::CairAposRegistrar()
{
    std::lock_guard<std::mutex> l(mutex_);
    cairAposRegistrar_ = true;
}

std::vector<PedidoRegistro> BoletoBancoStandIn::Pedidos() const
{
    std::lock_guard<std::mutex> l(mutex_);
    return pedidos_;
}

std::vector<std::string> BoletoBancoStandIn::Registrados() const
{
    std::lock_guard<std::mutex> l(mutex_);
    return registrados_;
}

}  // namespace pdv::test
