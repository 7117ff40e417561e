// Columns the main data module's maintenance fills in: the names a purchase,
// a service order and the document details carry beside their keys, and the
// terminal's back-office program and version stamp.
#include "core/schema/Schema.h"

namespace pdv::core::schema {

namespace tabelas_manutencao {
constexpr int kVersao = 23;
constexpr Column text(const char* name, int n) { return {.name = name, .type = Varchar(n), .since = kVersao}; }

std::vector<Table> tabelasManutencao()
{
    return {
        {.name = "COMPRA", .columns = {text("NOME", 100)}},
        {.name = "OS_MASTER", .columns = {text("NOME", 100)}},
        {.name = "ORCAMENTO_ITEM", .columns = {text("DESCRICAO", 100)}},
        {.name = "OS_DETALHE", .columns = {text("DISCRIMINACAO", 100)}},
        {.name = "NFE_DETALHE", .columns = {text("DESCRICAO", 100)}},
        {.name = "VENDAS_TERMINAIS",
         .columns = {text("RETAGUARDA", 60), {.name = "DATA_VERSAO", .type = Timestamp, .since = kVersao}}},
    };
}

}  // namespace tabelas_manutencao

std::vector<Table> tabelasManutencao() { return tabelas_manutencao::tabelasManutencao(); }

}  // namespace pdv::core::schema
