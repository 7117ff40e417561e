/*
 * Builds the payment provider's requests and turns its answers into plain values. CriarPagamento
 * posts the amount and payer and returns the id, link and picture; ConsultarStatus then asks by
 * that id and keeps the raw body. A status that StatusAprovado accepts can be checked against that
 * body with MotivoPagamentoAprovadoInvalido, which compares id and amount. The JSON helpers report
 * unusable answers as ErroProvedorPix.
 */
#include "pix/ProvedorPix.h"

#include <nlohmann/json.hpp>

#include "platform/kit/KitJson.h"

namespace pdv::pix {

namespace {

// Its own name: the PIX schemas have a namespace json of their own.
using Json = nlohmann::json;

// Accepts only a JSON object at the top level, so the callers can use find() on the result
// directly.
Json ler(const std::string& corpo)
{
    std::optional<Json> j = pdv::LerJson(corpo);
    if (!j || !j->is_object()) throw ErroProvedorPix("Resposta do provedor de pagamento não é um JSON válido.");
    return std::move(*j);
}

// Absent and null members both read as empty text, and a whole number becomes its decimal digits,
// so an id sent as 123 or "123" compares the same. Fractions, booleans, arrays and objects raise
// the error naming the field.
std::string texto(const Json& o, const char* chave)
{
    if (!o.is_object()) return {};
    const auto it = o.find(chave);
    if (it == o.end() || it->is_null()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<long long>());
    if (it->is_number_unsigned()) return std::to_string(it->get<unsigned long long>());
    throw ErroProvedorPix(std::string("Resposta do provedor de pagamento com o campo \"") + chave + "\" inválido.");
}

// Returns a reference into o, which must outlive it. The static empty object stands in for a
// missing level, so nested lookups can be chained without a check at each step.
const Json& membro(const Json& o, const char* chave)
{
    static const Json vazio = Json::object();
    if (!o.is_object()) return vazio;
    const auto it = o.find(chave);
    return it == o.end() ? vazio : *it;
}

}  // namespace

PagamentoProvedor LerPagamentoProvedor(const std::string& corpo)
{
    const Json j = ler(corpo);
    PagamentoProvedor p;
    p.id = texto(j, "id");
    const Json& dados = membro(membro(j, "point_of_interaction"), "transaction_data");
    p.ticketUrl = texto(dados, "ticket_url");
    p.qrCodeBase64 = texto(dados, "qr_code_base64");
    return p;
}

std::string LerStatusProvedor(const std::string& corpo) { return texto(ler(corpo), "status"); }

std::optional<std::string> MotivoPagamentoAprovadoInvalido(const std::string& corpo, const std::string& id,
                                                           pdv::Currency valor)
{
    // The request sends the amount rounded to cents, so the comparison has to start from the same
    // rounded value.
    const pdv::Currency pedido = valor.round2();
    try {
        const Json j = ler(corpo);
        const std::string respondido = texto(j, "id");
        if (respondido.empty()) return std::string("a resposta do provedor não traz o id do pagamento");
        if (respondido != id) return "o provedor respondeu pelo pagamento " + respondido + ", não pelo " + id;
        const auto it = j.find("transaction_amount");
        if (it == j.end() || !(it->is_number() || it->is_string()))
            return std::string("a resposta do provedor não traz o valor do pagamento");
        // dump() gives a JSON number back as decimal text, so numbers and strings share one
        // parser: 10.5 and "10.50" both match a charge of 10.50.
        const std::optional<pdv::Currency> aprovado =
            pdv::Currency::parse(it->is_string() ? it->get<std::string>() : it->dump(), pdv::Rounding::HalfEven);
        if (!aprovado) return std::string("o valor do pagamento na resposta do provedor é ilegível");
        if (*aprovado != pedido)
            return "o valor aprovado pelo provedor (R$ " + aprovado->toBr(2) + ") difere do valor cobrado (R$ " +
                   pedido.toBr(2) + ")";
    } catch (const ErroProvedorPix& e) {
        return std::string("a resposta do provedor é ilegível (") + e.what() + ")";
    }
    return std::nullopt;
}

// A status such as "pending" is false here and in StatusAprovado, so false from one does not imply
// the other. The unsigned char cast is required because tolower is undefined for negative values.
bool StatusRecusado(const std::string& status)
{
    std::string s;
    for (const char c : status) s += char(std::tolower(static_cast<unsigned char>(c)));
    return s == "rejected" || s == "cancelled" || s == "expired";
}

bool StatusAprovado(const std::string& status)
{
    // The length test keeps the loop inside both texts and rules out longer words that merely
    // begin with "approved".
    if (status.size() != 8) return false;
    static const char* kAprovado = "approved";
    for (std::size_t i = 0; i < 8; ++i)
        if (std::tolower(static_cast<unsigned char>(status[i])) != kAprovado[i]) return false;
    return true;
}

std::string CorpoPagamentoProvedor(pdv::Currency valor, const std::string& emailPagador)
{
    nlohmann::ordered_json b;
    // A JSON number with the amount's two decimals, as the provider reads it.
    b["transaction_amount"] = Json::parse(valor.round2().toString(2));
    b["description"] = "Pagamento via PIX";
    b["payment_method_id"] = "pix";
    b["payer"] = {{"email", emailPagador}};
    try {
        // Compact output with non-ASCII characters escaped. dump() throws on invalid UTF-8, which
        // the payer's e-mail could contain; the catch turns that into this module's own error
        // type.
        return b.dump(-1, ' ', true);
    } catch (const Json::exception&) {
        throw ErroProvedorPix("Texto inválido (não é UTF-8) nos dados do pagamento PIX.");
    }
}

pdv::HttpHeaders TProvedorPix::cabecalhos() const
{
    return {{"Authorization", "Bearer " + accessToken},
            {"Content-Type", "application/json"},
            {"Accept", "application/json"}};
}

// The caller supplies the idempotency key: repeating it on a retry lets the provider recognise the
// same payment, while a new payment needs a new key. Success does not guarantee a link and
// picture, so check criado() on the result.
PagamentoProvedor TProvedorPix::CriarPagamento(pdv::Currency valor, const std::string& chaveIdempotencia)
{
    pdv::HttpHeaders h = cabecalhos();
    h.emplace_back("X-Idempotency-Key", chaveIdempotencia);
    const pdv::HttpResponse r =
        http_.perform({"POST", "https://" + host + "/v1/payments", h, CorpoPagamentoProvedor(valor, emailPagador)});
    r.requireSuccess();
    return LerPagamentoProvedor(r.body);
}

std::string TProvedorPix::ConsultarStatus(const std::string& id)
{
    // Encoding the id keeps characters such as "/" or "?" from changing the request path.
    const pdv::HttpResponse r =
        http_.perform({"GET", "https://" + host + "/v1/payments/" + pdv::urlEncode(id), cabecalhos(), {}});
    r.requireSuccess();
    // Stored after the success check but before parsing, so an unreadable answer is still
    // available, while a failed request leaves the previous body in place.
    ultimaResposta_ = r.body;
    return LerStatusProvedor(r.body);
}

}  // namespace pdv::pix
