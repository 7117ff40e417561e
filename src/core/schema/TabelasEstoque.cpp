// Detail tables of the documents whose stock the stock module moves in bulk:
// purchase items (with their variant rows), the items of a return to the
// supplier (with their variant rows), service-order items and NF-e items.
// The headers of these documents belong to their own screens' blocks.
#include "core/schema/Schema.h"

namespace pdv::core::schema {

namespace tabelas_estoque {
constexpr Column key(const char* name) { return {.name = name, .type = Integer, .notNull = true}; }
constexpr Column flag(const char* name) { return {.name = name, .type = Flag()}; }
constexpr Column money(const char* name) { return {.name = name, .type = Numeric(18, 2)}; }
constexpr Column qty(const char* name) { return {.name = name, .type = Numeric(18, 4)}; }
constexpr Column integer(const char* name) { return {.name = name, .type = Integer}; }

std::vector<Table> tabelasEstoque()
{
    return {
        {.name = "COMPRA_ITENS",
         .columns = {key("CODIGO"), integer("FK_COMPRA"), integer("FK_PRODUTO"), qty("QTD")},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_COMPRA_ITENS_COMPRA", .columns = {"FK_COMPRA"}}}},

        {.name = "COMPRA_GRADE",
         .columns = {key("CODIGO"), integer("FK_COMPRA"), integer("FK_PRODUTO"), integer("FK_GRADE"), qty("QTD"),
                     money("PRECO")},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_COMPRA_GRADE_COMPRA", .columns = {"FK_COMPRA"}}}},

        {.name = "DEVOLUCAO_COMPRA_D",
         .columns = {key("CODIGO"), integer("FK_DEVOLUCAO_COMPRA_M"), integer("ID_PRODUTO"), qty("QTD_DEVOLVIDA")},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_DEVOLUCAO_COMPRA_D_M", .columns = {"FK_DEVOLUCAO_COMPRA_M"}}}},

        {.name = "DEVOLUCAO_COMPRA_GRADE",
         .columns = {key("CODIGO"), integer("FK_DEVOLUCAO"), integer("FK_PRODUTO"), integer("FK_GRADE"),
                     qty("QTD_DEVOLVIDA")},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_DEVOLUCAO_COMPRA_GRADE_D", .columns = {"FK_DEVOLUCAO"}}}},

        {.name = "OS_DETALHE",
         .columns = {key("CODIGO"), integer("FK_OS_MASTER"), integer("FK_PRODUTO"), integer("FK_GRADE"), qty("QTD")},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_OS_DETALHE_MASTER", .columns = {"FK_OS_MASTER"}}}},

        {.name = "NFE_DETALHE",
         .columns = {key("CODIGO"), integer("FKNFE"), integer("ID_PRODUTO"), qty("QTD"), flag("GERA_ES")},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_NFE_DETALHE_FKNFE", .columns = {"FKNFE"}}}},
    };
}

}  // namespace tabelas_estoque

std::vector<Table> tabelasEstoque() { return tabelas_estoque::tabelasEstoque(); }

}  // namespace pdv::core::schema
