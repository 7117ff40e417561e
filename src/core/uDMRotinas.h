#pragma once
// TDMRotinas: a company's registration data fetched by its CNPJ from a
// public company-registry REST service (GET https://<host>/api/cnpj/v1/<CNPJ>,
// the host being the [Servicos] setting HostConsultaCNPJ). The answer fills
// the record Pessoa, which the person register copies into a new person.

#include "platform/net/HttpClient.h"

#include <QString>
#include <memory>
#include <string>

namespace pdv::core {

struct TPessoa {
    QString razao, fantasia, logradouro, numero, bairro, municipio, uf, cep, email, complemento, situacao, tipo,
        porte, cnae, ibge, telefone, socioAdministrador;
    // Empties every member.
    void Clear();
};

// What the registry's answer held.
enum class RespostaCNPJ { Lida, Vazia, NaoEObjeto };

// Reads the registry's JSON answer into `p`. A key the answer lacks throws
// std::runtime_error naming it (the members read before it keep their new
// values); a JSON null reads as empty text, a number as its digits.
// Vazia / NaoEObjeto leave `p` as it was.
RespostaCNPJ LerRespostaCNPJ(const std::string& corpo, TPessoa& p);

class TDMRotinas {
public:
    TDMRotinas();
    ~TDMRotinas();
    TDMRotinas(const TDMRotinas&) = delete;
    TDMRotinas& operator=(const TDMRotinas&) = delete;

    // Base address of the service: "https://" + host + "/api/cnpj/v1".
    QString RESTClientCNPJ;
    TPessoa Pessoa;

    // Looks up the 14-character CNPJ and fills Pessoa. An invalid CNPJ
    // shows why and sends nothing; an empty answer shows "A resposta da
    // API está vazia."; one that is no JSON object "Não foi possível
    // parsear o JSON de resposta ou o objeto raiz é nulo.". Transport
    // failures (pdv::HttpError) and missing keys reach the caller.
    void BuscaCNPJ(const QString& CNPJ);

    // Transport settings (time-outs, extra trusted roots); kept between
    // lookups so the connection to the service is reused.
    HttpSettings& http() { return cliente_->settings(); }

private:
    std::unique_ptr<HttpClient> cliente_;
};

}  // namespace pdv::core
