// The one reader of outside JSON: depth refused before parsing, member text
// without printing structures, masking without recursion.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "platform/kit/KitJson.h"

using namespace pdv;
using nlohmann::json;

namespace {

// Joins niveis copies of abre, then meio, then as many copies of fecha: aninhado(3, "[", "1", "]")
// gives [[[1]]]. An empty fecha leaves every opening without its close.
std::string aninhado(int niveis, const std::string& abre, const std::string& meio, const std::string& fecha)
{
    std::string s;
    for (int i = 0; i < niveis; ++i) s += abre;
    s += meio;
    for (int i = 0; i < niveis; ++i) s += fecha;
    return s;
}

}  // namespace

TEST(KitJson, DepthIsRefusedBeforeParsing)
{
    // The limit sits between 64 and 65 levels, for lists and for objects alike. Brackets inside a
    // string are not levels, and an escaped quote does not end the string.
    const struct {
        const char* nome;
        std::string texto;
        bool lido;
    } casos[] = {
        {"objeto raso", R"({"a": {"b": [1, 2, {"c": "d"}]}})", true},
        {"64 listas", aninhado(64, "[", "1", "]"), true},
        {"65 listas", aninhado(65, "[", "1", "]"), false},
        {"64 objetos", aninhado(64, R"({"a":)", "1", "}"), true},
        {"65 objetos", aninhado(65, R"({"a":)", "1", "}"), false},
        {"200 mil níveis", aninhado(200000, "[", "", "]"), false},
        {"não fechado", aninhado(200000, R"({"a":)", "", ""), false},
        {"colchetes dentro de textos não contam", R"({"a": ")" + std::string(500, '[') + R"(\"[[["})", true},
        {"inválido", "{\"a\": ", false},
        {"vazio", "", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(LerJson(c.texto).has_value(), c.lido);
        // LerObjetoJson gives an object even for refused text, so a caller can look up members
        // without a check.
        EXPECT_EQ(LerObjetoJson(c.texto).is_object(), true);
    }
    // Valid JSON whose root is a list also becomes an empty object.
    EXPECT_EQ(LerObjetoJson("[1]"), json::object());
}

TEST(KitJson, MemberTextNeverPrintsAStructure)
{
    // The value of "u" is 2^64 - 1, too large for a signed 64-bit number, so it must be written
    // from the unsigned form.
    const json o = json::parse(R"({"s": "Texto", "i": -12, "u": 18446744073709551615, "f": 1.5, "t": true,
                                   "n": null, "o": {"a": 1}, "l": [1, 2]})");
    const struct {
        const char* chave;
        const char* texto;
    } casos[] = {{"s", "Texto"}, {"i", "-12"}, {"u", "18446744073709551615"}, {"f", "1.5"}, {"t", "true"},
                 {"n", ""},      {"o", ""},    {"l", ""},                     {"ausente", ""}};
    // A null, an object, a list and an absent member all give the same empty text; the caller
    // cannot tell them apart.
    for (const auto& c : casos) EXPECT_EQ(TextoJson(o, c.chave), c.texto) << c.chave;
    EXPECT_EQ(TextoJson(json::array({1}), "s"), "");
}

TEST(KitJson, MaskingWalksEveryLevelWithoutRecursion)
{
    // The deepest document the reader accepts, a card number at the bottom
    // and secrets on the way down, inside lists too.
    std::string texto;
    // Each turn opens an object and a list: 31 × 2 levels plus the innermost object make 63.
    for (int i = 0; i < 31; ++i) texto += R"({"cvv": "123", "x": [)";
    texto += R"({"pan": "4111111111111111", "nome": "ANA"})";
    for (int i = 0; i < 31; ++i) texto += "]}";
    std::optional<json> j = LerJson(texto);
    ASSERT_TRUE(j);
    int vistos = 0;
    MascararJson(*j, [&](const std::string& chave, json& valor) {
        ++vistos;
        if (chave == "cvv") return AcaoMascara::Omitir;
        if (chave == "pan") {
            // The visitor writes the new value through the reference itself; Substituido only
            // reports that it did.
            valor = "411111******1111";
            return AcaoMascara::Substituido;
        }
        return AcaoMascara::Manter;
    });
    // Only named members are visited, not list items: "cvv" and "x" in 31 objects, then "pan" and
    // "nome", 62 + 2 = 64. A member that is then omitted still counts.
    EXPECT_EQ(vistos, 31 * 2 + 2);
    const std::string saida = j->dump();
    EXPECT_EQ(saida.find("cvv"), std::string::npos);
    EXPECT_EQ(saida.find("4111111111111111"), std::string::npos);
    EXPECT_NE(saida.find(R"("pan":"411111******1111")"), std::string::npos);
    EXPECT_NE(saida.find(R"("nome":"ANA")"), std::string::npos);
}
