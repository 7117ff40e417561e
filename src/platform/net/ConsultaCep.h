#pragma once
// Postal-code (CEP) lookup: the address of an 8-digit CEP from a web
// service answering ViaCEP's JSON layout
//   GET https://<host>/ws/<8 digits>/json/
//   {"cep":"01001-000","logradouro":"Praça da Sé","complemento":"lado ímpar",
//    "bairro":"Sé","localidade":"São Paulo","uf":"SP","ibge":"3550308"}
// or {"erro": true} (also "erro": "true") when the CEP does not exist; a
// CEP of several addresses answers a JSON list of such objects.
//
// Used by the people register and the quick client registration of the sale
// screen. The transport is the program's HttpClient: TLS verified, time-outs
// from the settings. The access key, when the installation has one, goes in
// the Authorization header ("Token token=<key>") and is never logged or put
// in an error message.

#include "platform/net/HttpClient.h"

#include <QString>
#include <memory>
#include <string>
#include <vector>

namespace pdv::net {

struct EnderecoCep {
    QString cep;  // digits only
    QString tipoLogradouro;  // "Rua", "Avenida"... when the service gives it apart
    QString logradouro;
    QString complemento;
    QString bairro;
    QString municipio;
    QString uf;
    QString ibge;  // IBGE city code as given (digits)
};

struct ConfigCep {
    QString host = QStringLiteral("viacep.com.br");  // host[:port]
    QString chave;                                   // empty: none sent
    HttpSettings http = [] {
        HttpSettings s;
        s.connectTimeoutMs = 5000;
        s.timeoutMs = 10000;
        s.maxBodyBytes = 64u << 10;
        return s;
    }();
};

// Reads a service answer: its addresses in the service's order. An answer
// saying the CEP does not exist, or an empty list, gives none; anything that
// is not such a JSON object or a list of at most 50 of them throws
// std::runtime_error "Resposta inválida do serviço de CEP." (text fields
// longer than 200 characters are cut, a non-text value reads as empty).
std::vector<EnderecoCep> LerRespostaCep(const std::string& corpo);

class ConsultaCep {
public:
    explicit ConsultaCep(ConfigCep config = {});
    ~ConsultaCep();
    ConsultaCep(const ConsultaCep&) = delete;
    ConsultaCep& operator=(const ConsultaCep&) = delete;

    ConfigCep& config() { return config_; }

    // The addresses of the CEP (digits taken from the text; other than 8
    // digits throws std::invalid_argument "CEP inválido: informe os 8
    // dígitos."). Transport failures raise pdv::HttpError; an HTTP error
    // status raises it too.
    std::vector<EnderecoCep> Buscar(const QString& cep);

private:
    ConfigCep config_;
    std::unique_ptr<HttpClient> cliente_;
};

}  // namespace pdv::net
