// Keys that every terminal draws at once: the sale items and the items of
// the fiscal record (many per sale), and the rows each sale, cash movement,
// till opening and receipt writes: the sale or order header and its payment
// lines, the till's movements, the ledger lines, the customer account, the
// receivables and their receipts. A sequence hands each terminal its own key
// without reading the table; max+1 inside the writer's transaction reads a
// snapshot that goes stale while the other terminals insert, and sixteen
// terminals meet on the same numbers over and over.
#include "core/schema/Schema.h"

namespace pdv::core::schema {

namespace tabelas_numeracao {
constexpr int kVersao = 25;
constexpr int kTerminal = 30;

std::vector<Table> tabelasNumeracao()
{
    return {
        {.name = "VENDAS_DETALHE", .sequences = {{.name = "GEN_VENDAS_DETALHE_ID", .since = 2}}},
        {.name = "NFCE_DETALHE", .sequences = {{.name = "GEN_NFCE_DETALHE_ID", .since = 2}}},
        {.name = "VENDAS_MASTER", .sequences = {{.name = "GEN_VENDAS_MASTER_ID", .since = kVersao}}},
        {.name = "VENDAS_FPG", .sequences = {{.name = "GEN_VENDAS_FPG_ID", .since = kVersao}}},
        {.name = "CONTAS_MOVIMENTO", .sequences = {{.name = "GEN_CONTAS_MOVIMENTO_ID", .since = kVersao}}},
        {.name = "CAIXA", .sequences = {{.name = "GEN_CAIXA_ID", .since = kVersao}}},
        {.name = "PESSOA_CONTA", .sequences = {{.name = "GEN_PESSOA_CONTA_ID", .since = kVersao}}},
        {.name = "CRECEBER", .sequences = {{.name = "GEN_CRECEBER_ID", .since = kVersao}}},
        {.name = "CRRECEBIMENTO", .sequences = {{.name = "GEN_CRRECEBIMENTO_ID", .since = kVersao}}},
        // The fiscal record's header and the PIX rows a till writes: a key
        // given by the highest stored plus one stops every till once a row
        // holds the highest integer.
        {.name = "NFCE_MASTER", .sequences = {{.name = "GEN_NFCE_MASTER_ID", .since = kTerminal}}},
        {.name = "PIX", .sequences = {{.name = "GEN_PIX_ID", .since = kTerminal}}},
    };
}

}  // namespace tabelas_numeracao

std::vector<Table> tabelasNumeracao() { return tabelas_numeracao::tabelasNumeracao(); }

}  // namespace pdv::core::schema
