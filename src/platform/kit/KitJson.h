#pragma once
// The one reader of JSON answers that come from outside (payment services,
// the cloud POS, the CNPJ registry, the PIX providers).
//
// nlohmann's parser keeps its own stack, but copying, comparing, printing or
// walking a parsed value recurses once per level: an answer of 100 KB nested
// 50,000 levels deep overflows the stack in the middle of a payment. Real
// answers nest a handful of levels, so a document deeper than
// kProfundidadeMaximaJson is refused before it is parsed, and the helpers
// below never recurse.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace pdv {

inline constexpr int kProfundidadeMaximaJson = 64;

// True when objects and arrays in texto nest deeper than maxima (strings and
// their escapes are skipped; the text need not be valid JSON).
bool JsonAninhadoDemais(std::string_view texto, int maxima = kProfundidadeMaximaJson);

// The parsed document, or nothing when texto is not JSON or nests deeper
// than kProfundidadeMaximaJson.
std::optional<nlohmann::json> LerJson(std::string_view texto);

// The same, an empty object when texto is not a JSON object.
nlohmann::json LerObjetoJson(std::string_view texto);

// A member's text as an answer's reader wants it: a string as it is, an
// integer or a decimal number as JSON writes it, true/false as "true" and
// "false"; null, absent keys, objects and arrays give the empty text (a
// structure is never printed into a field).
std::string TextoJson(const nlohmann::json& objeto, const char* chave);
std::string TextoValorJson(const nlohmann::json& valor);

// What a masker does with one member of an object.
enum class AcaoMascara { Manter, Omitir, Substituido };

// Walks every object of j (arrays included) without recursion and asks
// decidir about each member; Omitir erases it, Substituido means decidir
// replaced the value and its contents are not visited.
void MascararJson(nlohmann::json& j, const std::function<AcaoMascara(const std::string& chave, nlohmann::json& valor)>& decidir);

}  // namespace pdv
