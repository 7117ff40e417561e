// Tables and columns of the till's day after the opening: the cash-out and
// cash-in plans, the till summary of a user's period with its counted-cash
// line, the receipts of receivables a till takes, and the terminal's choice
// of closing report.
#include "core/schema/Schema.h"

namespace pdv::core::schema {

namespace {
constexpr int kVersao = 4;
constexpr Column key(const char* name) { return {.name = name, .type = Integer, .notNull = true, .since = kVersao}; }
constexpr Column integer(const char* name) { return {.name = name, .type = Integer, .since = kVersao}; }
constexpr Column text(const char* name, int n) { return {.name = name, .type = Varchar(n), .since = kVersao}; }
constexpr Column money(const char* name) { return {.name = name, .type = Numeric(18, 2), .since = kVersao}; }
}  // namespace

std::vector<Table> tabelasCaixa()
{
    return {
        // 'D' debit / 'C' credit nature of a plan.
        {.name = "PLANO", .columns = {text("DC", 1)}},

        // TIPOFECHAMENTO: closing report of the terminal ('0' page, '1' page
        // with products and sales, '2' roll with products and sales, '3'
        // roll); MEIAFOLHA 'S': the page report on half sheets, two copies.
        {.name = "VENDAS_TERMINAIS",
         .columns = {{.name = "TIPOFECHAMENTO", .type = Varchar(1), .defaultSql = "'3'", .since = kVersao},
                     {.name = "MEIAFOLHA", .type = Varchar(1), .defaultSql = "'N'", .since = kVersao}}},

        // One summary line of a user's till period: FLAG 'A' computed from
        // the period's movements, 'B' the cash counted at the closing.
        {.name = "RESUMO_CAIXA",
         .columns = {key("CODIGO"), integer("LOTE"), integer("USUARIO"), integer("CAIXA"), integer("FKEMPRESA"),
                     {.name = "DATA_HORA", .type = Timestamp, .since = kVersao}, text("FLAG", 1), text("TIPO", 1),
                     text("HISTORICO", 100), integer("FPG"), money("ENTRADA"), money("SAIDA")},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_RESUMO_CAIXA_LOTE", .columns = {"LOTE", "USUARIO"}, .since = kVersao}},
         .since = kVersao,
         .sequences = {{.name = "GEN_RESUMO_CAIXA_ID", .since = kVersao}}},

        // One receipt (payment) against a receivable; ID_SUBCAIXA is the
        // period of the till that took it.
        {.name = "CRRECEBIMENTO",
         .columns = {key("CODIGO"), integer("FKRECEBER"), integer("FKCLIENTE"),
                     {.name = "DATA", .type = Date, .since = kVersao}, integer("FKPLANO"), integer("FK_FORMA_PGTO"),
                     integer("FKCONTA"), text("NUMERO_CHEQUE", 30), money("VALOR_PARCELA"),
                     {.name = "PERC_JUROS", .type = Numeric(18, 4), .since = kVersao}, money("JUROS"),
                     {.name = "PERC_DESCONTO", .type = Numeric(18, 4), .since = kVersao}, money("DESCONTO"),
                     money("VALOR_RECEBIDO"), integer("FKKEMPRESA"), integer("FKUSUARIO"), integer("ID_SUBCAIXA"),
                     integer("FKLOTE")},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_CRRECEBIMENTO_FKRECEBER", .columns = {"FKRECEBER"}, .since = kVersao},
                     {.name = "IX_CRRECEBIMENTO_SUBCAIXA", .columns = {"ID_SUBCAIXA"}, .since = kVersao}},
         .since = kVersao},
    };
}

}  // namespace pdv::core::schema
