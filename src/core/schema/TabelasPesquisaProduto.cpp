// The detailed product search keeps the descriptions in memory; each row
// carries the number of its last change of description or activity, drawn
// from a counter of its own, so a terminal reads only what changed since
// its last look (an index range) instead of every product.
#include "core/schema/Schema.h"

namespace pdv::core::schema {

namespace tabelas_pesquisa_produto {
constexpr int kVersao = 19;

std::vector<Table> tabelasPesquisaProduto()
{
    return {
        {.name = "PRODUTO",
         .columns = {{.name = "ALTERACAO_PESQUISA", .type = BigInt, .since = kVersao}},
         // The search lists by description then code: this index walks it
         // in that order (and serves a description prefix).
         .indexes = {{.name = "IX_PRODUTO_ALTERACAO_PESQUISA", .columns = {"ALTERACAO_PESQUISA"}, .since = kVersao},
                     {.name = "IX_PRODUTO_DESCRICAO_CODIGO", .columns = {"DESCRICAO", "CODIGO"}, .since = kVersao}},
         .sequences = {{.name = "GEN_PRODUTO_PESQUISA", .since = kVersao, .key = false}},
         // Every writer of a product (register, imports, generators, other
         // programs) goes through here; a change of stock or price does not
         // touch the stamp.
         .triggers = {{.name = "TG_PRODUTO_PESQUISA",
                       .definition = "BEFORE INSERT OR UPDATE POSITION 0 AS BEGIN "
                                     "IF (INSERTING OR NEW.DESCRICAO IS DISTINCT FROM OLD.DESCRICAO "
                                     "OR NEW.ATIVO IS DISTINCT FROM OLD.ATIVO) THEN "
                                     "NEW.ALTERACAO_PESQUISA = GEN_ID(GEN_PRODUTO_PESQUISA, 1); END",
                       .since = kVersao}}},
        // The stock history pages a product's sales in key order and sums
        // them in the engine.
        {.name = "VENDAS_DETALHE",
         .indexes = {{.name = "IX_VENDAS_DETALHE_PROD_COD", .columns = {"ID_PRODUTO", "CODIGO"}, .since = kVersao}}},
    };
}

}  // namespace tabelas_pesquisa_produto

std::vector<Table> tabelasPesquisaProduto() { return tabelas_pesquisa_produto::tabelasPesquisaProduto(); }

}  // namespace pdv::core::schema
