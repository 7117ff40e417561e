// Tables and columns of the receivables screens: the receivable's receipt
// date, marking user and origin, the batch settlement header, the customer's
// messaging number and the company's dunning text. The descending key
// indexes let the next key (highest plus one) be read without a table scan
// on a shop with hundreds of thousands of instalments and ledger lines.
#include "core/schema/Schema.h"

namespace pdv::core::schema {

namespace tabelas_receber {
constexpr int kVersao = 9;
constexpr int kSequencia = 25;
constexpr Column key(const char* name) { return {.name = name, .type = Integer, .notNull = true, .since = kVersao}; }
constexpr Column integer(const char* name) { return {.name = name, .type = Integer, .since = kVersao}; }
constexpr Column text(const char* name, int n) { return {.name = name, .type = Varchar(n), .since = kVersao}; }
constexpr Column flag(const char* name) { return {.name = name, .type = Varchar(1), .since = kVersao}; }
constexpr Column money(const char* name) { return {.name = name, .type = Numeric(18, 2), .since = kVersao}; }
constexpr Column date(const char* name) { return {.name = name, .type = Date, .since = kVersao}; }

std::vector<Table> tabelasReceber()
{
    return {
        {.name = "CRECEBER",
         .columns = {date("DATA_RECEBIMENTO"), integer("FK_USUARIO"), integer("FK_NFE"), integer("FK_OS"),
                     integer("FKCONTA"), flag("BLOQUEADO"), flag("PAGAMENTO_LOJA"), flag("CANCELAMENTO_LOJA")},
         .primaryKey = {},
         .indexes = {{.name = "IX_CRECEBER_CODIGO_DESC", .columns = {"CODIGO"}, .descending = true, .since = kVersao},
                     {.name = "IX_CRECEBER_FKCLIENTE", .columns = {"FKCLIENTE"}, .since = kVersao},
                     {.name = "IX_CRECEBER_DTVENCIMENTO", .columns = {"DTVENCIMENTO"}, .since = kVersao}},
         .since = 1,
         .sequences = {}},

        {.name = "CRRECEBIMENTO",
         .columns = {},
         .primaryKey = {},
         .indexes = {{.name = "IX_CRRECEBIMENTO_CODIGO_DESC", .columns = {"CODIGO"}, .descending = true,
                      .since = kVersao}},
         .since = 1,
         .sequences = {}},

        {.name = "CAIXA",
         .columns = {},
         .primaryKey = {},
         .indexes = {{.name = "IX_CAIXA_CODIGO_DESC", .columns = {"CODIGO"}, .descending = true, .since = kVersao},
                     {.name = "IX_CAIXA_FKRECEBER", .columns = {"FKRECEBER"}, .since = kVersao}},
         .since = 1,
         .sequences = {}},

        // One batch settlement: the customer's marked instalments paid at once.
        {.name = "CRRECEBIMENTO_LOTE",
         .columns = {key("CODIGO"), date("DATA"), integer("FK_PLANO"), integer("FK_CONTA"), integer("FK_FPG"),
                     money("SALDO"), {.name = "JUROS_PERC", .type = Numeric(18, 4), .since = kVersao},
                     money("JUROS_VALOR"), money("TOTAL_C_JUROS"),
                     {.name = "DESCONTO_PERC", .type = Numeric(18, 4), .since = kVersao}, money("DESCONTO_VALOR"),
                     money("TOTAL_FINAL"), money("TOTAL_RECEBIDO"), integer("FK_EMPRESA"), integer("FK_USUARIO")},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_CRRECEBIMENTO_LOTE_DESC", .columns = {"CODIGO"}, .descending = true,
                      .since = kVersao}},
         .since = kVersao,
         // Several tills settle batches at once (see TabelasNumeracao.cpp).
         .sequences = {{.name = "GEN_CRRECEBIMENTO_LOTE_ID", .since = kSequencia}}},

        // WHATSAPP: area code and number, 11 characters, for the dunning queue;
        // PARC: a partner listed among the customers of the receivables.
        {.name = "PESSOA",
         .columns = {text("WHATSAPP", 20), text("CELULAR1", 20), flag("PARC")},
         .primaryKey = {},
         .indexes = {{.name = "IX_PESSOA_RAZAO", .columns = {"RAZAO"}, .since = kVersao}},
         .since = 1,
         .sequences = {}},

        // The standard text the outside sender puts before a dunning message.
        {.name = "EMPRESA",
         .columns = {{.name = "MENSAGEM_COBRANCA", .type = BlobText, .since = kVersao}},
         .primaryKey = {},
         .indexes = {},
         .since = 1,
         .sequences = {}},
    };
}

}  // namespace tabelas_receber

std::vector<Table> tabelasReceber() { return tabelas_receber::tabelasReceber(); }

}  // namespace pdv::core::schema
