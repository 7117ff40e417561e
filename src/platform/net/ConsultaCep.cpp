/*
 * Fetches the addresses of a Brazilian postal code over HTTPS and turns the JSON answer into
 * records. Buscar checks the digits, sends the request and passes the body to LerRespostaCep,
 * which reads a single object or a list through the same per-object step. Failures leave as
 * exceptions, so an empty result means that no address was found.
 */
#include "platform/net/ConsultaCep.h"

#include "platform/kit/KitJson.h"
#include "platform/kit/KitQtTexto.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace pdv::net {

namespace {

constexpr int kMaxTexto = 200;
// ViaCEP never lists more than 50 addresses in one answer.
constexpr size_t kMaxEnderecos = 50;

// A missing key reads as empty too, so endereco needs no test per field.
QString texto(const nlohmann::json& o, const char* chave)
{
    const auto it = o.find(chave);
    if (it == o.end() || !it->is_string()) return {};
    return QString::fromStdString(it->get<std::string>()).trimmed().left(kMaxTexto);
}

EnderecoCep endereco(const nlohmann::json& o)
{
    EnderecoCep e;
    e.cep = pdv::OnlyNumber(texto(o, "cep"));
    e.tipoLogradouro = texto(o, "tipo_logradouro");
    e.logradouro = texto(o, "logradouro");
    e.complemento = texto(o, "complemento");
    e.bairro = texto(o, "bairro");
    e.municipio = texto(o, "localidade");
    e.uf = texto(o, "uf").left(2);
    e.ibge = pdv::OnlyNumber(texto(o, "ibge"));
    return e;
}

}  // namespace

std::vector<EnderecoCep> LerRespostaCep(const std::string& corpo)
{
    // A body that yields no JSON becomes null, which the next check rejects with the same error as
    // a bare number or string.
    const nlohmann::json j = pdv::LerJson(corpo).value_or(nlohmann::json());
    const auto invalida = [] { return std::runtime_error("Resposta inválida do serviço de CEP."); };
    if (!(j.is_object() || j.is_array())) throw invalida();
    if (j.is_object()) {
        if (const auto erro = j.find("erro"); erro != j.end()) {
            if ((erro->is_boolean() && erro->get<bool>()) || (erro->is_string() && erro->get<std::string>() == "true"))
                return {};
        }
    }
    // A CEP shared by several addresses (a long street split by number
    // ranges) comes as a list of the same objects, in the service's order.
    std::vector<EnderecoCep> r;
    const auto le = [&](const nlohmann::json& o) {
        if (!o.is_object()) throw invalida();
        EnderecoCep e = endereco(o);
        // An object with no code, street or city is dropped, so {} gives an empty list and not one
        // blank address.
        if (!(e.cep.isEmpty() && e.logradouro.isEmpty() && e.municipio.isEmpty())) r.push_back(std::move(e));
    };
    if (j.is_object()) {
        le(j);
        return r;
    }
    if (j.size() > kMaxEnderecos) throw invalida();
    for (const auto& o : j) le(o);
    return r;
}

ConsultaCep::ConsultaCep(ConfigCep config) : config_(std::move(config)) {}
ConsultaCep::~ConsultaCep() = default;

std::vector<EnderecoCep> ConsultaCep::Buscar(const QString& cep)
{
    const QString d = pdv::OnlyNumber(cep);
    if (d.size() != 8) throw std::invalid_argument("CEP inválido: informe os 8 dígitos.");
    if (!cliente_) cliente_ = std::make_unique<HttpClient>();
    // Assigned on each lookup, so a change made through config() reaches a client that already
    // exists.
    cliente_->settings() = config_.http;
    HttpHeaders h{{"Accept", "application/json"}};
    if (!config_.chave.isEmpty()) h.emplace_back("Authorization", "Token token=" + config_.chave.toStdString());
    const HttpResponse r = cliente_->get("https://" + config_.host.toStdString() + "/ws/" + d.toStdString() + "/json/", h);
    // Comes before the parsing, or an error page would be reported as an invalid answer.
    r.requireSuccess();
    return LerRespostaCep(r.body);
}

}  // namespace pdv::net
