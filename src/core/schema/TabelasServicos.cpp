// Tables of the main data module's small services: the queue of outgoing
// instant messages (delivered by a sender outside the checkout), the stored
// answers the back office consults, a product's previous sale prices, and
// the cost columns of PRODUTO that the purchase recalculations write.
#include "core/schema/Schema.h"

namespace pdv::core::schema {

namespace tabelas_servicos {
constexpr int kVersao = 3;
constexpr Column key(const char* name) { return {.name = name, .type = Integer, .notNull = true}; }
constexpr Column text(const char* name, int n) { return {.name = name, .type = Varchar(n)}; }

std::vector<Table> tabelasServicos()
{
    return {
        // FONE holds the messaging service's chat identifier, not the
        // phone number as typed.
        {.name = "MENSAGEM_ZAP",
         .columns = {key("CODIGO"), {.name = "DATA", .type = Date}, {.name = "HORA", .type = Time}, text("ORIGEM", 100),
                     text("MENSAGEM", 300), {.name = "MENSAGEM_PADRAO", .type = BlobText}, text("ANEXO", 300),
                     text("FONE", 60), text("STATUS", 20), text("NOME", 50), text("EMPRESA", 50),
                     text("CAMINHO_ANEXO", 200)},
         .primaryKey = {"CODIGO"},
         .since = kVersao},

        {.name = "LUMBRA_GPT",
         .columns = {text("REFERENCIA", 100), {.name = "RESPOSTA", .type = BlobText}},
         .since = kVersao},

        // The back office shares this layout: CODIGO stays SMALLINT.
        {.name = "PROD_ULTIMOS_PRECOS",
         .columns = {{.name = "CODIGO", .type = SmallInt, .notNull = true}, {.name = "FKPRODUTO", .type = Integer},
                     {.name = "ULTIMO_PRECO", .type = Numeric(15, 2)}, {.name = "DT_ULTIMO_PRECO", .type = Date},
                     text("USUARIO", 10)},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_PROD_ULTIMOS_PRECOS_PROD", .columns = {"FKPRODUTO"}, .since = kVersao}},
         .since = kVersao},

        // PR_CUSTO2 is the cost with PERC_CUSTO added; MARGEM the percentage
        // of the sale price over PR_CUSTO2; ULT_COMPRA the last purchase.
        {.name = "PRODUTO",
         .columns = {{.name = "PERC_CUSTO", .type = Numeric(18, 4), .since = kVersao},
                     {.name = "PR_CUSTO2", .type = Numeric(18, 4), .since = kVersao},
                     {.name = "MARGEM", .type = Numeric(18, 4), .since = kVersao},
                     {.name = "ULT_COMPRA", .type = Integer, .since = kVersao}}},
    };
}

}  // namespace tabelas_servicos

std::vector<Table> tabelasServicos() { return tabelas_servicos::tabelasServicos(); }

}  // namespace pdv::core::schema
