// Tables and columns of the closing of a sale: payment lines, the posting
// rules of the payment forms, the company's closing switches and limits, the
// terminal's post-closing action, price tables, and the ledger, receivable
// and customer-account columns the postings write.
#include "core/schema/Schema.h"

namespace pdv::core::schema {

namespace tabelas_fechamento {
constexpr Column key(const char* name) { return {.name = name, .type = Integer, .notNull = true}; }
constexpr Column flag(const char* name) { return {.name = name, .type = Flag()}; }
constexpr Column money(const char* name) { return {.name = name, .type = Numeric(18, 2)}; }
constexpr Column money4(const char* name) { return {.name = name, .type = Numeric(18, 4)}; }
constexpr Column integer(const char* name) { return {.name = name, .type = Integer}; }
constexpr Column text(const char* name, int n) { return {.name = name, .type = Varchar(n)}; }
constexpr Column date(const char* name) { return {.name = name, .type = Date}; }

std::vector<Table> tabelasFechamento()
{
    return {
        {.name = "VENDAS_FPG",
         .columns = {money4("TROCO"), integer("FK_USUARIO"), text("SITUACAO", 1), text("BIN", 20),
                     text("DATAEXPIRACAO", 5), integer("ID_FILA"), text("ULTIMOSQUATRODIGITOS", 4),
                     text("PGWEB_RECNUM", 20), text("CODIGOPAGAMENTOPIX", 250), money4("TOTAL")}},

        {.name = "FORMA_PAGAMENTO",
         .columns = {flag("USA_SUPERTEF"), integer("FKCONTADESTINO"), integer("FK_PESSOA")}},

        {.name = "EMPRESA",
         .columns = {text("TIPO", 20), integer("ID_PLANO_VENDA"), integer("ID_PLANO_TAXA_CARTAO"),
                     flag("LANCAR_CARTAO_CR"), money("ACRESCIMO_MAXIMO"), integer("PRAZO_MAXIMO"),
                     flag("CHECA_LIMITE"), flag("PAGAMENTO_DINHEIRO"), flag("HABILITA_DESCONTO_PDV"),
                     flag("HABILITA_ACRESCIMO"), flag("TRANSMITIR_CARTAO_AUTO"), integer("SUPER_TEF_ATIVO"),
                     flag("LOJA_ROUPA"), flag("MOSTRA_RATEIO"), flag("TABELA_PRECO"), flag("SEGUNDA_VIA_NFCE")}},

        {.name = "VENDAS_TERMINAIS",
         .columns = {text("FLAG", 1), flag("USA_POS"), flag("EXIBE_F3"), flag("EXIBE_F4"), flag("EXIBE_F5"),
                     flag("EXIBE_F6"), integer("NVIAS")}},

        // ATIVO: a table taken out of use is no longer offered to a person;
        // rows from before the column (null) count as in use.
        {.name = "TABELA_PRECO",
         .columns = {key("CODIGO"), text("DESCRICAO", 60), money("ACRESCIMO"), {.name = "ATIVO", .type = Flag(), .since = 23}},
         .primaryKey = {"CODIGO"}},

        // Sellers named on a sale (FK_VENDEDOR).
        {.name = "VENDEDORES", .columns = {key("CODIGO"), text("NOME", 100), flag("ATIVO")}, .primaryKey = {"CODIGO"}},

        {.name = "PESSOA_CONTA",
         .columns = {date("DATA_EMISSAO"), date("DATA_VENCIMENTO"), text("DOCUMENTO", 30), flag("BLOQUEADO")}},

        // Version 2: the mark of a conclusion whose postings are committed
        // while its card, PIX or fiscal step runs (the terminal's name; null
        // once finished or undone), and the service order a sale comes from.
        {.name = "VENDAS_MASTER",
         .columns = {{.name = "FECHAMENTO_TERMINAL", .type = Varchar(60), .since = 2}},
         .indexes = {{.name = "IX_VENDAS_MASTER_FECH_TERMINAL", .columns = {"FECHAMENTO_TERMINAL"}, .since = 2}}},
        {.name = "OS_MASTER",
         .columns = {key("CODIGO"), date("DATA_TERMINO"), money("TOTAL_GERAL"), money("TOTAL_PRODUTOS")},
         .primaryKey = {"CODIGO"},
         .since = 2},
    };
}

}  // namespace tabelas_fechamento

std::vector<Table> tabelasFechamento() { return tabelas_fechamento::tabelasFechamento(); }

}  // namespace pdv::core::schema
