/*
 * Checks nesting, parses and reads JSON, and masks members in place. LerJson runs the depth check
 * before the parser, and LerObjetoJson builds on it, so both turn bad input into an empty result
 * instead of an exception.
 */
#include "platform/kit/KitJson.h"

#include <vector>

#include <nlohmann/json.hpp>

namespace pdv {

using nlohmann::json;

bool JsonAninhadoDemais(std::string_view texto, int maxima)
{
    int nivel = 0;
    bool emTexto = false, escape = false;
    for (char c : texto) {
        // Brackets inside a string do not count, and an escaped quote does not end it. With maxima
        // 2, "[[[" is refused at the third bracket.
        if (emTexto) {
            if (escape) escape = false;
            else if (c == '\\') escape = true;
            else if (c == '"') emTexto = false;
        } else if (c == '"') {
            emTexto = true;
        } else if (c == '{' || c == '[') {
            if (++nivel > maxima) return true;
        } else if (c == '}' || c == ']') {
            --nivel;
        }
    }
    return false;
}

std::optional<json> LerJson(std::string_view texto)
{
    if (JsonAninhadoDemais(texto)) return std::nullopt;
    json j = json::parse(texto.begin(), texto.end(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

json LerObjetoJson(std::string_view texto)
{
    std::optional<json> j = LerJson(texto);
    // Arrays and scalars also become an empty object, so callers can look up members directly.
    if (!j || !j->is_object()) return json::object();
    return std::move(*j);
}

std::string TextoValorJson(const json& v)
{
    switch (v.type()) {
    case json::value_t::string: return v.get_ref<const std::string&>();
    case json::value_t::boolean: return v.get<bool>() ? "true" : "false";
    case json::value_t::number_integer: return std::to_string(v.get<std::int64_t>());
    case json::value_t::number_unsigned: return std::to_string(v.get<std::uint64_t>());
    case json::value_t::number_float: return v.dump();  // a scalar: JSON's own shortest form
    default: return {};
    }
}

std::string TextoJson(const json& objeto, const char* chave)
{
    if (!objeto.is_object()) return {};
    const auto it = objeto.find(chave);
    return it == objeto.end() ? std::string() : TextoValorJson(*it);
}

void MascararJson(json& j, const std::function<AcaoMascara(const std::string&, json&)>& decidir)
{
    // An explicit stack replaces recursion, so depth costs heap, not call stack.
    std::vector<json*> pendentes{&j};
    while (!pendentes.empty()) {
        json* atual = pendentes.back();
        pendentes.pop_back();
        if (atual->is_array()) {
            // Scalars directly in an array are never shown to decidir, which sees only object
            // members.
            for (json& e : *atual)
                if (e.is_structured()) pendentes.push_back(&e);
            continue;
        }
        if (!atual->is_object()) continue;
        for (auto it = atual->begin(); it != atual->end();) {
            const AcaoMascara acao = decidir(it.key(), *it);
            if (acao == AcaoMascara::Omitir) {
                // Objects are std::map by default, so erasing one member leaves queued pointers to
                // its siblings valid.
                it = atual->erase(it);
                continue;
            }
            if (acao == AcaoMascara::Manter && it->is_structured()) pendentes.push_back(&*it);
            ++it;
        }
    }
}

}  // namespace pdv
