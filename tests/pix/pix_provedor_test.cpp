// The payment provider's answers as rows: what is read, what is refused.
#include <gtest/gtest.h>

#include "pix/ProvedorPix.h"

using namespace pdv::pix;

// Each body goes through both readers, since the payment and the status are read by separate
// calls.
TEST(ProvedorPix, LeituraDasRespostas) {
    struct Caso {
        const char* corpo;
        const char* id;  // null: refused
        bool criado;
        const char* status;
    };
    // An id may be a number or text, and null reads as empty, but a fraction or a list in place of
    // text is refused. A ticket without a QR image, or an image without a ticket, is read yet does
    // not count as created. A point_of_interaction of the wrong type is tolerated in the same way.
    const Caso casos[] = {
        {R"({"id":1325000001,"status":"pending","point_of_interaction":{"transaction_data":)"
         R"({"ticket_url":"https://t/1","qr_code_base64":"iVBO"}}})",
         "1325000001", true, "pending"},
        {R"({"id":"abc","point_of_interaction":{"transaction_data":{"ticket_url":"https://t/1"}}})", "abc", false, ""},
        {R"({"id":7,"point_of_interaction":{"transaction_data":{"qr_code_base64":"iVBO"}}})", "7", false, ""},
        {R"({"id":7,"point_of_interaction":"x","status":"approved"})", "7", false, "approved"},
        {R"({"id":null,"status":null})", "", false, ""},
        {R"({"id":1.5})", nullptr, false, nullptr},
        {R"({"status":["approved"]})", nullptr, false, nullptr},
        {R"([1,2])", nullptr, false, nullptr},
        {"não é json", nullptr, false, nullptr},
        {"", nullptr, false, nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.corpo);
        if (!c.id) {
            // One flag for both readers: it is enough that either refuses the body. If the first
            // throws, the second is not called.
            bool recusado = false;
            try {
                LerPagamentoProvedor(c.corpo);
                LerStatusProvedor(c.corpo);
            } catch (const ErroProvedorPix&) {
                recusado = true;
            }
            EXPECT_TRUE(recusado);
            continue;
        }
        const PagamentoProvedor p = LerPagamentoProvedor(c.corpo);
        EXPECT_EQ(p.id, c.id);
        EXPECT_EQ(p.criado(), c.criado);
        EXPECT_EQ(LerStatusProvedor(c.corpo), c.status);
    }
    // Nested beyond any real answer: refused, not a stack overflow.
    EXPECT_THROW(LerStatusProvedor("{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}"),
                 ErroProvedorPix);
    for (const char* s : {"approved", "APPROVED", "Approved"}) EXPECT_TRUE(StatusAprovado(s)) << s;
    // Case is ignored but the word must match whole: a missing letter or a trailing space is not
    // an approval.
    for (const char* s : {"", "approve", "approved ", "pending", "rejected"}) EXPECT_FALSE(StatusAprovado(s)) << s;
    EXPECT_EQ(CorpoPagamentoProvedor(*pdv::Currency::parse("1234.5"), "joão@loja.com.br"),
              R"({"transaction_amount":1234.5,"description":"Pagamento via PIX","payment_method_id":"pix",)"
              R"("payer":{"email":"jo\u00e3o@loja.com.br"}})");
}

// An approval stands only for the payment asked: its id and its amount.
TEST(ProvedorPix, AprovacaoConferidaComOPagamentoPedido) {
    const pdv::Currency valor = *pdv::Currency::parse("25.90");
    struct Caso {
        const char* corpo;
        const char* motivo;  // null: stands
    };
    // The amount may come as a number or as text, and 25.9 equals "25.90". 25.899 is refused: it
    // must not be rounded up to the price. The JSON rows all say approved, so what refuses them is
    // the id or the amount, never the status.
    const Caso casos[] = {
        {R"({"id":1325000001,"status":"approved","transaction_amount":25.9})", nullptr},
        {R"({"id":"1325000001","status":"approved","transaction_amount":"25.90"})", nullptr},
        {R"({"id":1325000001,"status":"approved","transaction_amount":25.899})", "difere do valor cobrado"},
        {R"({"id":1325000001,"status":"approved","transaction_amount":0.01})", "(R$ 0,01) difere do valor cobrado (R$ 25,90)"},
        {R"({"id":1325000001,"status":"approved"})", "não traz o valor"},
        {R"({"id":1325000001,"status":"approved","transaction_amount":null})", "não traz o valor"},
        {R"({"id":1325000001,"status":"approved","transaction_amount":{"v":25.9}})", "não traz o valor"},
        {R"({"id":1325000001,"status":"approved","transaction_amount":"vinte"})", "ilegível"},
        {R"({"id":1325000002,"status":"approved","transaction_amount":25.9})", "pelo pagamento 1325000002, não pelo 1325000001"},
        {R"({"status":"approved","transaction_amount":25.9})", "não traz o id"},
        {R"({"id":[1],"status":"approved","transaction_amount":25.9})", "ilegível"},
        {"não é json", "ilegível"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.corpo);
        // An empty result means that the approval stands; otherwise it holds the reason, of which
        // each row gives a fragment.
        const std::optional<std::string> m = MotivoPagamentoAprovadoInvalido(c.corpo, "1325000001", valor);
        if (!c.motivo) {
            EXPECT_FALSE(m) << *m;
            continue;
        }
        // Stops the test when there is no reason, because the next line reads *m.
        ASSERT_TRUE(m);
        EXPECT_NE(m->find(c.motivo), std::string::npos) << *m;
    }
}
