// Tables and columns of the sale screen and the till: the sale header and
// its items as the checkout writes them, the product columns item entry
// reads (wholesale, promotion, scale code, variants, compositions), the
// till accounts with their movements and ledger lines, and the stock rows
// the stock module moves.
#include "core/schema/Schema.h"

namespace pdv::core::schema {

namespace tabelas_venda {
constexpr Column key(const char* name) { return {.name = name, .type = Integer, .notNull = true}; }
constexpr Column flag(const char* name) { return {.name = name, .type = Flag()}; }
constexpr Column money(const char* name) { return {.name = name, .type = Numeric(18, 2)}; }
constexpr Column qty3(const char* name) { return {.name = name, .type = Numeric(18, 3)}; }
constexpr Column integer(const char* name) { return {.name = name, .type = Integer}; }
constexpr Column text(const char* name, int n) { return {.name = name, .type = Varchar(n)}; }
constexpr Column date(const char* name) { return {.name = name, .type = Date}; }

std::vector<Table> tabelasVenda()
{
    return {
        {.name = "EMPRESA",
         .columns = {flag("EXIBE_ESTOQUE_FISCAL"), flag("BLOQUEIO_INATIVIDADE"), integer("MINUTOS_INATIVIDADE_PDV"),
                     flag("EXIBIR_FOTO_PRODUTO"), flag("PESQUISA_POR_PARTE"), flag("RESTAURANTE_AGRUPAR_ITENS"),
                     money("DESCONTO_MAXIMO")}},

        {.name = "VENDAS_TERMINAIS", .columns = {flag("PDV"), flag("USA_TEF")}},

        {.name = "PRODUTO",
         .columns = {money("PRECO_ATACADO"), qty3("QTD_ATACADO"), text("LOCALIZACAO", 40), flag("PRODUTO_PESADO"),
                     money("PRECO_PROMO_VAREJO"), money("PRECO_PROMO_ATACADO"), flag("PRECO_VARIAVEL"),
                     date("INICIO_PROMOCAO"), date("FIM_PROMOCAO"), flag("SERVICO"), flag("REMEDIO"), flag("GRADE"),
                     flag("SERIAL"), {.name = "FOTO", .type = BlobBinary}, text("TIPO_ALIMENTO", 20),
                     flag("IMPRIME_TICKET")},
         .indexes = {{.name = "IX_PRODUTO_DESCRICAO", .columns = {"DESCRICAO"}},
                     {.name = "IX_PRODUTO_PREFIXO_BALANCA", .columns = {"PREFIXO_BALANCA"}}}},

        {.name = "PRODUTO_GRADE",
         .columns = {key("CODIGO"), integer("FK_PRODUTO"), text("DESCRICAO", 60), qty3("QTD"), money("PRECO")},
         .primaryKey = {"CODIGO"}},

        {.name = "PRODUTO_COMPOSICAO",
         .columns = {key("CODIGO"), integer("FK_PRODUTO"), integer("ID_PRODUTO"), qty3("QUANTIDADE")},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_PRODUTO_COMPOSICAO_FK", .columns = {"FK_PRODUTO"}}}},

        {.name = "VENDAS_MASTER",
         .columns = {date("DATA_EMISSAO"), date("DATA_SAIDA"), text("NOME", 100), integer("FK_TABELA"),
                     integer("FK_MESA"), integer("FK_ENTREGADOR"), integer("FKORCAMENTO"), integer("FK_OS"),
                     text("PEDIDO", 30), text("OS", 1), integer("NECF"), text("GERA_FINANCEIRO", 1),
                     money("PERCENTUAL"), money("PERCENTUAL_ACRESCIMO"), text("TIPO_DESCONTO", 15),
                     text("CPF_NOTA", 20), text("FLAG_NFCE", 1), {.name = "OBSERVACOES", .type = BlobText},
                     text("EX", 1), text("ALTERADO", 1),
                     // The terminal an open sale is rung on: one till
                     // account open on two terminals (the same cashier
                     // logged in on both) keeps a sale on each.
                     {.name = "TERMINAL_VENDA", .type = Varchar(60), .since = 30}},
         .indexes = {{.name = "IX_VENDAS_MASTER_ABERTA", .columns = {"SITUACAO", "FKEMPRESA", "FK_CAIXA"}}}},

        {.name = "VENDAS_DETALHE",
         .columns = {text("COD_BARRA", 14), text("UNIDADE", 3), integer("FK_GRADE"), text("OS", 1),
                     text("OBSERVACAO", 150), money("E_MEDIO"), money("VALOR_ITEM"), qty3("QTD_DEVOLVIDA"),
                     money("ACRESCIMO"), integer("ID_SERIAL"), integer("FK_MESA"), money("PDESCONTO"),
                     money("PR_CUSTO"), {.name = "EMPROMO", .type = SmallInt}, qty3("QTD_RESTANTE"),
                     money("VALOR_ITEM_SD"), qty3("FATOR"), integer("FK_IMEI"), money("PR_VENDA")}},

        {.name = "VENDAS_COMPOSICAO",
         .columns = {key("CODIGO"), integer("FK_VENDA_DETALHE"), integer("ID_PRODUTO"), qty3("QTD"),
                     qty3("QTD_DEVOLVIDA")},
         .primaryKey = {"CODIGO"}},

        {.name = "CONTAS",
         .columns = {{.name = "TIPO", .type = Varchar(1)}, date("DATA_ABERTURA"), integer("ID_USUARIO"), flag("ATIVO")}},

        {.name = "CONTAS_MOVIMENTO",
         .columns = {integer("ID_CONTA_CAIXA"), integer("ID_USUARIO"), {.name = "HORA", .type = Time}, money("TROCA"),
                     money("SALDO")},
         .indexes = {{.name = "IX_CONTAS_MOVIMENTO_LOTE", .columns = {"LOTE"}}}},

        {.name = "CAIXA",
         .columns = {{.name = "HORA_EMISSAO", .type = Time}, integer("FKCOMPRA"), integer("FKPAGAR"),
                     integer("FKRECEBER"), integer("FK_CARTAO"), integer("FK_OS"), integer("FK_DEVOLUCAO"),
                     integer("FK_FICHA_CLI"), flag("ECARTAO"), flag("VISIVEL"), integer("ID_SUBCAIXA"), integer("FPG"),
                     flag("RESUMO_CAIXA"), integer("ID_USUARIO")}},

        {.name = "NFCE_DETALHE",
         .columns = {key("CODIGO"), integer("FKVENDA"), integer("ID_PRODUTO"), qty3("QTD"), flag("GERA_ES")},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_NFCE_DETALHE_FKVENDA", .columns = {"FKVENDA"}}}},

        {.name = "ACERTA_ESTOQUE",
         .columns = {key("CODIGO"), integer("FKPRODUTO"), date("DATA"), text("E_S", 1), qty3("QTD_F"), qty3("QTD_A"),
                     text("TRANSACAO", 100), integer("FK_FABRICA")},
         .primaryKey = {"CODIGO"}},
    };
}

}  // namespace tabelas_venda

std::vector<Table> tabelasVenda() { return tabelas_venda::tabelasVenda(); }

}  // namespace pdv::core::schema
