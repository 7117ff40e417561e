// Answers of the card services nested far deeper than any real one: each
// reader refuses or empties them, and none takes the till down.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tef/adapters/aditum/KitTEFRespAditum.h"
#include "tef/adapters/directpin/KitTEFDirectPinAPI.h"
#include "tef/adapters/elgin/KitTEFElgin.h"
#include "tef/adapters/paykit/KitTEFAPIPayKit.h"
#include "tef/adapters/stone/KitTEFRespStoneAutoTEF.h"

using namespace pdv::tef;

namespace {

// About 1 MB: deep enough for any recursion to run out of stack.
std::string Profundo(const std::string& raiz)
{
    constexpr int kNiveis = 200000;
    std::string s = "{\"" + raiz + "\":";
    for (int i = 0; i < kNiveis; ++i) s += "{\"pan\":";
    s += "\"4111111111111111\"";
    s += std::string(kNiveis + 1, '}');
    return s;
}

}  // namespace

TEST(RespostasProfundas, EveryReaderRefusesADocumentNestedTooDeep)
{
    const struct {
        const char* nome;
        std::function<void()> ler;
    } leitores[] = {
        {"AutoTEF: cópia sem dados do cartão e leitura",
         [] {
             const std::string guardado = JsonSemDadosCartao(Profundo("receipt"));
             EXPECT_EQ(guardado.find("4111111111111111"), std::string::npos);
             TKitTEFRespStoneAutoTEF r;
             r.Conteudo().GravaInformacao(899, 200, guardado);
             r.ConteudoToProperty();
             EXPECT_TRUE(r.NSU.empty());
         }},
        {"Aditum",
         [] {
             TKitTEFRespAditum r;
             r.Conteudo().GravaInformacao(899, 200, JsonSemDadosCartao(Profundo("charge")));
             r.ConteudoToProperty();
             EXPECT_TRUE(r.NSU.empty());
         }},
        {"PayKit: log mascarado",
         [] { EXPECT_EQ(MascararLogPayKit(Profundo("LogTransacao")).find("4111111111111111"), std::string::npos); }},
        {"DirectPin",
         [] {
             TDPPayloadRequestTransaction q;
             EXPECT_THROW(q.SetAsJSON(Profundo("transaction")), EDPException);
             TDPPayloadResponseTransaction r;  // read as an empty answer
             r.SetAsJSON(Profundo("transaction"));
         }},
        {"Elgin", [] { EXPECT_TRUE(TKitTEFElginUtils::jsonify(Profundo("tef")).is_null()); }},
    };
    for (const auto& l : leitores) {
        SCOPED_TRACE(l.nome);
        l.ler();
    }
}

// The copy of an AutoTEF or Aditum answer that is kept and logged: a card
// field holding a whole number is masked even when a '*' sits beside it.
TEST(RespostasProfundas, CampoDeCartaoComEstrelaNaoPassaInteiro)
{
    const struct {
        const char* entrada;
        const char* saida;
    } casos[] = {
        {R"({"receipt":{"pan":"4111111111111111*"}})", R"({"receipt":{"pan":"411111******1111*"}})"},
        {R"({"receipt":{"cardNumber":"**4111111111111111"}})", R"({"receipt":{"cardNumber":"**411111******1111"}})"},
        {R"({"receipt":{"maskedPrimaryAccountNumber":"411111******1111"}})",
         R"({"receipt":{"maskedPrimaryAccountNumber":"411111******1111"}})"},
        {R"({"card":{"pan":{"n":"4111111111111111"}}})", R"({"card":{"pan":null}})"},
        {R"({"card":{"cvv":"123","brand":"VISA"}})", R"({"card":{"brand":"VISA"}})"},
    };
    for (const auto& c : casos) EXPECT_EQ(JsonSemDadosCartao(c.entrada), c.saida) << c.entrada;
}
