// The stored documents a counter sale can bring in (budgets, service orders,
// web orders, pre-sales) with their items, the order entry screen's seller of
// a user, the columns of the history reports (NF-e amounts, purchase
// totals), the sequences keying stock adjustments and audit rows, and the
// product's before/after stock text of a manual entry,
// wide enough for stocks of any size ("1234,00/1239,00").
#include "core/schema/Schema.h"

namespace pdv::core::schema {

namespace tabelas_pedidos {
constexpr int kVersao = 15;
constexpr Column key(const char* name) { return {.name = name, .type = Integer, .notNull = true, .since = kVersao}; }
constexpr Column integer(const char* name) { return {.name = name, .type = Integer, .since = kVersao}; }
constexpr Column money(const char* name) { return {.name = name, .type = Numeric(18, 2), .since = kVersao}; }
constexpr Column qty3(const char* name) { return {.name = name, .type = Numeric(18, 3), .since = kVersao}; }
constexpr Column text(const char* name, int n) { return {.name = name, .type = Varchar(n), .since = kVersao}; }
constexpr Column date(const char* name) { return {.name = name, .type = Date, .since = kVersao}; }
constexpr Column memo(const char* name) { return {.name = name, .type = BlobText, .since = kVersao}; }

std::vector<Table> tabelasPedidos()
{
    return {
        {.name = "ORCAMENTO",
         .columns = {key("CODIGO"), integer("FK_EMPRESA"), date("DATA"), integer("FK_CLIENTE"), text("CLIENTE", 100),
                     integer("FKVENDEDOR"), memo("OBS"), money("SUBTOTAL"), money("DESCONTO"), money("TOTAL"),
                     text("SITUACAO", 1)},
         .primaryKey = {"CODIGO"},
         .since = kVersao},
        {.name = "ORCAMENTO_ITEM",
         .columns = {key("CODIGO"), integer("FK_ORCAMENTO"), integer("ITEM"), integer("FK_PRODUTO"), qty3("QTD"),
                     money("PRECO"), money("TOTAL"), integer("FK_GRADE")},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_ORCAMENTO_ITEM_ORCAMENTO", .columns = {"FK_ORCAMENTO"}, .since = kVersao}},
         .since = kVersao},

        {.name = "OS_MASTER",
         .columns = {text("SITUACAO", 1), integer("FK_CLIENTE"), date("DATA_INICIO"), date("DATA_EMISSAO")}},
        {.name = "OS_DETALHE", .columns = {money("PRECO")}},

        {.name = "PEDIDO_WEB",
         .columns = {key("CODIGO"), text("CODIGOWEB", 40), date("DATA"), integer("FK_CLIENTE"), integer("FK_VENDEDOR"),
                     money("TOTAL"), text("SITUACAO", 1)},
         .primaryKey = {"CODIGO"},
         .since = kVersao},
        {.name = "PEDIDO_WEB_ITEM",
         .columns = {key("CODIGO"), integer("FK_PEDIDO"), integer("FK_PRODUTO"), qty3("QTD"), money("PRECO"),
                     integer("FK_GRADE")},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_PEDIDO_WEB_ITEM_PEDIDO", .columns = {"FK_PEDIDO"}, .since = kVersao}},
         .since = kVersao},

        {.name = "PRE_VENDA_MASTER",
         .columns = {key("CODIGO"), date("DATA_EMISSAO"), integer("ID_CLIENTE"), integer("FK_VENDEDOR"),
                     money("SUBTOTAL"), money("DESCONTO"), money("TOTAL"), text("SITUACAO", 1)},
         .primaryKey = {"CODIGO"},
         .since = kVersao},
        {.name = "PRE_VENDA_DETALHE",
         .columns = {key("CODIGO"), integer("FK_PREVENDA"), integer("ITEM"), integer("ID_PRODUTO"), qty3("QTD"),
                     money("PRECO"), money("VDESCONTO"), money("TOTAL"), integer("FK_GRADE"), text("SITUACAO", 1)},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_PRE_VENDA_DETALHE_PREVENDA", .columns = {"FK_PREVENDA"}, .since = kVersao}},
         .since = kVersao},

        // "10,00/20,00" and longer: the entry's stock before and after.
        {.name = "PRODUTO", .columns = {text("ANTATU", 30), text("COMPLEMENTO", 100)}},
        {.name = "USUARIOS", .columns = {integer("FK_VENDEDOR")}},

        {.name = "NFE_MASTER",
         .columns = {integer("FKVENDA"), integer("FK_VENDEDOR"), text("GERA_ES", 1), money("SUBTOTAL"),
                     money("DESCONTO"), money("DESPESAS"), money("FRETE"), money("OUTROS"), money("TOTAL_IPI"),
                     money("SEGURO"), money("TOTAL")}},
        {.name = "NFE_DETALHE", .columns = {integer("ITEM")}},
        // Keys of the manual movement's rows: several terminals write them at
        // once, inside the movement's own transaction.
        {.name = "ACERTA_ESTOQUE", .sequences = {{.name = "GEN_ACERTA_ESTOQUE_ID", .since = kVersao}}},
        {.name = "LOG_MASTER", .sequences = {{.name = "GEN_LOG_MASTER_ID", .since = kVersao}}},
        {.name = "LOG_DETALHE", .sequences = {{.name = "GEN_LOG_DETALHE_ID", .since = kVersao}}},
        {.name = "CAIXA", .columns = {integer("FK_NFE")}},
        {.name = "COMPRA", .columns = {money("TOTAL")}},
        {.name = "COMPRA_ITENS",
         .columns = {integer("ITEM"), text("DESCRICAO", 120), money("VL_ITEM"), money("DESCONTO")}},
    };
}

}  // namespace tabelas_pedidos

std::vector<Table> tabelasPedidos() { return tabelas_pedidos::tabelasPedidos(); }

}  // namespace pdv::core::schema
