/*
 * Looks up the addresses of a postal code over HTTP and turns the JSON answer into address
 * records. BuscarPorCEP checks the code and the settings, builds the request and hands the body to
 * LeRespostaCep, which needs no connection and can be called alone. Failures of either step reach
 * the caller as std::runtime_error.
 */
#include "sale/ConsultaCepRapido.h"

#include "core/Udados.Valores.h"
#include "platform/net/HttpClient.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace pdv::sale {

namespace {

const char* kRespostaInvalida = "Resposta inválida do serviço de CEP.";

// A missing or null field gives an empty text, and a whole number is taken as its digits. A
// fraction, boolean, list or object makes the whole answer invalid.
QString campo(const nlohmann::json& o, const char* nome)
{
    const auto it = o.find(nome);
    if (it == o.end() || it->is_null()) return {};
    if (it->is_string()) return QString::fromStdString(it->get<std::string>()).trimmed();
    if (it->is_number_integer()) return QString::number(it->get<long long>());
    throw std::runtime_error(kRespostaInvalida);
}

}  // namespace

std::vector<EnderecoCep> LeRespostaCep(const std::string& corpo)
{
    // With exceptions off, broken JSON comes back as a discarded value, so it ends in the same
    // message as a bare number or text.
    const nlohmann::json j = nlohmann::json::parse(corpo, nullptr, false);
    if (j.is_discarded() || !(j.is_object() || j.is_array())) throw std::runtime_error(kRespostaInvalida);
    std::vector<EnderecoCep> r;
    const auto um = [&](const nlohmann::json& o) {
        if (!o.is_object()) throw std::runtime_error(kRespostaInvalida);
        // Matches both "0" and the number 0, since campo turns either into text.
        if (campo(o, "resultado") == QLatin1String("0")) return;
        EnderecoCep e{campo(o, "tipo_logradouro"), campo(o, "logradouro"), campo(o, "bairro"), campo(o, "complemento"),
                      campo(o, "cidade"), campo(o, "uf"), campo(o, "ibge")};
        // An entry with a city but no street is kept.
        if (e.logradouro.isEmpty() && e.cidade.isEmpty()) return;
        r.push_back(std::move(e));
    };
    if (j.is_array()) {
        // A longer list is refused whole, not cut.
        if (j.size() > 1000) throw std::runtime_error(kRespostaInvalida);
        for (const auto& o : j) um(o);
    } else {
        um(j);
    }
    return r;
}

ConsultaCepHttp::ConsultaCepHttp(ConfigConsultaCep config) : config_(std::move(config))
{
    pdv::HttpSettings s;
    s.caFile = config_.caFile;
    s.connectTimeoutMs = config_.timeoutMs;
    s.timeoutMs = config_.timeoutMs;
    s.maxBodyBytes = 256u << 10;
    http_ = std::make_unique<pdv::HttpClient>(s);
}

// Defined here because unique_ptr needs the complete HttpClient, which the header only declares.
ConsultaCepHttp::~ConsultaCepHttp() = default;

std::vector<EnderecoCep> ConsultaCepHttp::BuscarPorCEP(const QString& cep)
{
    const QString digitos = pdv::core::SoNumero(cep);
    if (digitos.size() != 8) throw std::runtime_error("CEP inválido! Informe os 8 dígitos.");
    if (config_.url.empty()) throw std::runtime_error("Serviço de CEP não configurado.");
    // The configured address may already carry parameters; then ours follow with "&".
    const std::string url = config_.url + (config_.url.find('?') == std::string::npos ? "?" : "&") +
                            "cep=" + digitos.toStdString() + "&formato=json&chave=" + pdv::urlEncode(config_.chave);
    pdv::HttpResponse resp;
    try {
        resp = http_->get(url);
        resp.requireSuccess();
    } catch (const pdv::HttpError& e) {
        throw std::runtime_error(std::string("Erro ao consultar o CEP: ") + e.what());
    }
    return LeRespostaCep(resp.body);
}

}  // namespace pdv::sale
