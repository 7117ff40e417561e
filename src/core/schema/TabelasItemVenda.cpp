// An item rung up at the till writes its row and one page of every index of
// VENDAS_DETALHE at commit, each a synchronous write with forced writes on.
// Indexes nothing needs are left out: the one on ID_PRODUTO alone (the
// stock history's index on ID_PRODUTO, CODIGO serves every lookup by
// product), and the descending key index of the item and kit component
// tables, whose keys come from their sequences only (nothing numbers them by
// max + 1).
#include "core/schema/Schema.h"

namespace pdv::core::schema {

namespace tabelas_item_venda {
constexpr int kVersao = 22;

std::vector<Table> tabelasItemVenda()
{
    return {
        {.name = "VENDAS_DETALHE",
         .indexes = {{.name = "IX_VENDAS_DETALHE_PRODUTO", .columns = {"ID_PRODUTO"}, .droppedIn = kVersao},
                     {.name = "DX_VENDAS_DETALHE", .columns = {"CODIGO"}, .descending = true, .droppedIn = kVersao}}},
        {.name = "VENDAS_COMPOSICAO",
         .indexes = {{.name = "DX_VENDAS_COMPOSICAO", .columns = {"CODIGO"}, .descending = true, .droppedIn = kVersao}}},
    };
}

}  // namespace tabelas_item_venda

std::vector<Table> tabelasItemVenda() { return tabelas_item_venda::tabelasItemVenda(); }

}  // namespace pdv::core::schema
