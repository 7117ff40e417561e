#pragma once
// Postal-code look-up of the quick client registration: what the dialog
// needs of a CEP service (the addresses of a code), the reading of the
// service's JSON answer, and a client over the program's HTTP client (TLS
// verified, time-out). The service address and its access key are settings
// of the installation; the key goes only in the request, never in a log or
// a message.
#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace pdv {
class HttpClient;
}

namespace pdv::sale {

struct EnderecoCep {
    QString tipoLogradouro, logradouro, bairro, complemento, cidade, uf, ibge;
};

// The answer: one address object or a list of them, each with "resultado"
// ("0": not found), "tipo_logradouro", "logradouro", "bairro",
// "complemento", "cidade", "uf" and "ibge" (all optional texts). Throws
// std::runtime_error("Resposta inválida do serviço de CEP.") for anything
// else.
std::vector<EnderecoCep> LeRespostaCep(const std::string& corpo);

class ConsultaCep {
public:
    virtual ~ConsultaCep() = default;
    // Addresses of the code (8 digits); empty when none. Failures raise
    // std::runtime_error with the operator's message.
    virtual std::vector<EnderecoCep> BuscarPorCEP(const QString& cep) = 0;
};

struct ConfigConsultaCep {
    std::string url;     // https address of the service
    std::string chave;   // access key of the installation
    std::string caFile;  // extra trusted roots (tests)
    long timeoutMs = 10000;
};

class ConsultaCepHttp : public ConsultaCep {
public:
    explicit ConsultaCepHttp(ConfigConsultaCep config);
    ~ConsultaCepHttp() override;
    std::vector<EnderecoCep> BuscarPorCEP(const QString& cep) override;

private:
    ConfigConsultaCep config_;
    std::unique_ptr<pdv::HttpClient> http_;
};

}  // namespace pdv::sale
