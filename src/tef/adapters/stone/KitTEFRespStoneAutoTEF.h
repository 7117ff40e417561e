#pragma once
// The response of Stone's AutoTEF service: its JSON answer, kept as line
// 899-200, read into the TEF response.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "tef/api/KitTEFComum.h"

namespace pdv::tef {

class TKitTEFRespStoneAutoTEF : public TKitTEFResp {
public:
    void ConteudoToProperty() override;
};

// The answer as it may be kept or logged: card numbers as first six and
// last four digits, expiry dates, security codes and tokens left out.
std::string JsonSemDadosCartao(const std::string& json);
// "\r\n" written as text in the service's receipts becomes a line break;
// the partner's marks are filled in.
std::string AjustarTextoComprovante(const std::string& texto, const std::string& nsuParceiro,
                                    const std::string& pdvParceiro);

namespace stone {
// Readers of the service's JSON: absent keys and null give empty values.
nlohmann::json Objeto(const std::string& texto);
std::string Texto(const nlohmann::json& o, const char* chave);
bool Flag(const nlohmann::json& o, const char* chave);
int64_t Inteiro(const nlohmann::json& o, const char* chave, int64_t padrao = 0);
}  // namespace stone

}  // namespace pdv::tef
