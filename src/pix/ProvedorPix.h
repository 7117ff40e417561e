#pragma once
// Client of the payment provider's REST API for a PIX payment: create the
// payment (POST /v1/payments) and read its status (GET /v1/payments/<id>),
// with a bearer access token, TLS verified and a time-out on every call.
// The answer readers are plain functions (outside input: they never throw
// anything but ErroProvedorPix).

#include "platform/money/currency.h"
#include "platform/net/HttpClient.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace pdv::pix {

class ErroProvedorPix : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PagamentoProvedor {
    std::string id, ticketUrl, qrCodeBase64;
    // A payment is usable when the provider gave both its link and its picture.
    bool criado() const { return !ticketUrl.empty() && !qrCodeBase64.empty(); }
};

// The creation answer: "id" (text or number),
// "point_of_interaction"."transaction_data"."ticket_url" and "qr_code_base64".
PagamentoProvedor LerPagamentoProvedor(const std::string& corpo);
// The status answer's "status" ("" when absent).
std::string LerStatusProvedor(const std::string& corpo);
// Why the provider's status answer of a payment it reports approved does
// not stand for the payment that was asked: another payment's "id", or a
// "transaction_amount" absent or other than the amount asked. In Portuguese
// for the operator; nothing when it stands (an unreadable answer is a
// reason too).
std::optional<std::string> MotivoPagamentoAprovadoInvalido(const std::string& corpo, const std::string& id,
                                                           pdv::Currency valor);
// "approved" in any case.
bool StatusAprovado(const std::string& status);
// The provider ended the payment unpaid: "rejected", "cancelled" (an expired
// PIX payment is cancelled) or "expired", in any case.
bool StatusRecusado(const std::string& status);
// The creation body, members in the provider's order; characters outside
// printable ASCII escaped.
std::string CorpoPagamentoProvedor(pdv::Currency valor, const std::string& emailPagador);

class TProvedorPix {
public:
    std::string host;  // "api.mercadopago.com" or "127.0.0.1:port"
    std::string accessToken;
    std::string emailPagador;
    pdv::HttpClient& HTTP() { return http_; }

    // Throws ErroProvedorPix / pdv::HttpError with a Portuguese message that
    // never carries the token.
    PagamentoProvedor CriarPagamento(pdv::Currency valor, const std::string& chaveIdempotencia);
    std::string ConsultarStatus(const std::string& id);
    // The body of the last status answer (what the status was read from).
    const std::string& UltimaResposta() const { return ultimaResposta_; }

private:
    pdv::HttpHeaders cabecalhos() const;
    pdv::HttpClient http_;
    std::string ultimaResposta_;
};

}  // namespace pdv::pix
