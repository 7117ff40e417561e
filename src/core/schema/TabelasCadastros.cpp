// Tables and columns of the back-office registers: the small registers a
// product points to (group, unit, active ingredient, brand), the product's
// own columns and satellites (composition, variant and batch rows, price
// tables), the person's contacts and special sizes, and the purchase header
// the stock history lists.
#include "core/schema/Schema.h"

namespace pdv::core::schema {

namespace tabelas_cadastros {
// The one .since number of this list: the helpers below stamp it on their columns, and the tables,
// indexes and written-out columns name it too. Changing it moves all of them at once, so a later
// addition needs a constant of its own, as TabelasCaixa.cpp does with 23, 26 and 27 beside its 4.
constexpr int kVersao = 8;
constexpr Column key(const char* name) { return {.name = name, .type = Integer, .notNull = true, .since = kVersao}; }
// Nullable, so a product without a brand can leave FK_MARCA null. The FK_ columns made with it are
// plain integers: nothing in these entries declares a foreign key, so the code that writes them
// has to keep the reference valid.
constexpr Column integer(const char* name) { return {.name = name, .type = Integer, .since = kVersao}; }
// A 16-bit column, from -32768 to 32767. FLAG_IMPORTADO is made with it and so holds a number,
// unlike the columns made with flag().
constexpr Column small(const char* name) { return {.name = name, .type = SmallInt, .since = kVersao}; }
// n is the longest text the column takes: the 26 characters of "00-MERCADORIA PARA REVENDA" fit
// the 30 of PRODUTO.TIPO. Tax codes such as CST_EXTERNO are text so that leading zeros survive.
// The column is nullable, which is why UNIDADE.CODIGO and TAM_ESPECIAL.TAMANHO, both in primary
// keys, are written out with .notNull instead.
constexpr Column text(const char* name, int n) { return {.name = name, .type = Varchar(n), .since = kVersao}; }
// Has neither NOT NULL nor a default, so a row that never set the flag reads as null and the
// reader must decide what that means. GRUPO.ATIVO needs both and is written out in full; its
// default carries inner quotes because .defaultSql is SQL text.
constexpr Column flag(const char* name) { return {.name = name, .type = Flag(), .since = kVersao}; }
// Two decimals, whatever the column stands for: 12.35 fits, 12.345 loses its last digit. Tax
// percentages (ALIQ_IPI, MVA), the price table's FATOR and PRODUTO.PESO use it too, so a value
// that needs finer steps belongs in rate().
constexpr Column money(const char* name) { return {.name = name, .type = Numeric(18, 2), .since = kVersao}; }
// Four decimals, for percentages and measures alike: 0.0925 is kept whole here, where money()
// would leave 0.09. The product's net values PESO_L and PESO_B use it, while PESO is a money()
// column, so copying between them can drop digits.
constexpr Column rate(const char* name) { return {.name = name, .type = Numeric(18, 4), .since = kVersao}; }
// Three decimals, enough for 1.234 of a product sold by weight, with 15 of the 18 digits left
// before the point.
constexpr Column qty3(const char* name) { return {.name = name, .type = Numeric(18, 3), .since = kVersao}; }
// Six decimals out of the same 18 digits, so 12 are left before the point. A quantity moved from
// here to a qty3() column loses its last three decimals.
constexpr Column qty6(const char* name) { return {.name = name, .type = Numeric(18, 6), .since = kVersao}; }
// Holds the day alone. Where the time matters the entry says so separately:
// PESSOA_CONTATO.DATA_HORA is a written-out Timestamp, and NFE_MASTER pairs DATA_EMISSAO with a
// Time column, HORA_EMISSAO.
constexpr Column date(const char* name) { return {.name = name, .type = Date, .since = kVersao}; }

// Two kinds of entry share the list. Those with .primaryKey and .since describe a whole table;
// those without add columns or indexes to a table that has its other columns elsewhere, so
// IX_PRODUTO_REFERENCIA relies on a REFERENCIA column this entry does not list. A table may appear
// more than once: COMPRA_ITENS comes first with two columns and later with an index, so whoever
// reads the list must join entries by name and not let the last one win.
std::vector<Table> tabelasCadastros()
{
    // Designated initializers must follow the order in which the struct declares its members, so a
    // new entry keeps name, columns, primaryKey, indexes, since, and a column keeps name, type,
    // notNull, defaultSql, since. Members may be left out but not swapped.
    return {
        // A group's code is unique per company.
        {.name = "GRUPO",
         .columns = {key("CODIGO"), key("EMPRESA"), {.name = "DESCRICAO", .type = Varchar(35), .notNull = true, .since = kVersao},
                     {.name = "ATIVO", .type = Flag(), .notNull = true, .defaultSql = "'S'", .since = kVersao},
                     money("META"), flag("BAL_CHECK")},
         .primaryKey = {"CODIGO", "EMPRESA"},
         .indexes = {{.name = "IX_GRUPO_DESCRICAO", .columns = {"DESCRICAO"}, .since = kVersao}},
         .since = kVersao},

        {.name = "UNIDADE",
         .columns = {{.name = "CODIGO", .type = Varchar(10), .notNull = true, .since = kVersao},
                     {.name = "DESCRICAO", .type = Varchar(30), .notNull = true, .since = kVersao}, integer("FK_USUARIO")},
         .primaryKey = {"CODIGO"},
         .since = kVersao},

        {.name = "PRINCIPIO_ATIVO",
         .columns = {key("CODIGO"), text("DESCRICAO", 50)},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_PRINCIPIO_ATIVO_DESCRICAO", .columns = {"DESCRICAO"}, .since = kVersao}},
         .since = kVersao},

        {.name = "MARCA",
         .columns = {key("CODIGO"), text("DESCRICAO", 35), text("ATIVO", 10)},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_MARCA_DESCRICAO", .columns = {"DESCRICAO"}, .since = kVersao}},
         .since = kVersao},

        {.name = "TABELA_PRECO_PROD_MASTER",
         .columns = {key("CODIGO"), text("DESCRICAO", 50)},
         .primaryKey = {"CODIGO"},
         .since = kVersao},

        {.name = "TABELA_PRECO_PROD_DETALHE",
         .columns = {key("CODIGO"), integer("FK_TAB_PRECO"), integer("FK_PRODUTO"), money("VALOR"), money("FATOR")},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_TAB_PRECO_PROD_DET_PROD", .columns = {"FK_PRODUTO"}, .since = kVersao}},
         .since = kVersao},

        {.name = "PESSOA_CONTATO",
         .columns = {key("CODIGO"), integer("FK_PESSOA"), {.name = "DATA_HORA", .type = Timestamp, .since = kVersao},
                     date("DATA_RETORNO"), text("TITULO", 200), {.name = "MOTIVO", .type = BlobText, .since = kVersao},
                     integer("FK_USUARIO"), integer("FK_EMPRESA")},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_PESSOA_CONTATO_PESSOA", .columns = {"FK_PESSOA"}, .since = kVersao}},
         .since = kVersao},

        {.name = "TAM_ESPECIAL",
         .columns = {key("FKCLIENTE"), {.name = "TAMANHO", .type = Varchar(10), .notNull = true, .since = kVersao},
                     text("COR_PREF", 25), text("MODELO_PREF", 30), text("OBSERVACAO", 200)},
         .primaryKey = {"FKCLIENTE", "TAMANHO"},
         .since = kVersao},

        // Purchase header as the stock history reads it (the purchase entry
        // screens keep it).
        {.name = "COMPRA",
         .columns = {key("ID"), integer("EMPRESA"), integer("FORNECEDOR"), date("DTENTRADA"), date("DTEMISSAO"),
                     text("NR_NOTA", 20), text("STATUS", 1), text("EHFISCAL", 1),
                     {.name = "XML", .type = BlobText, .since = kVersao}},
         .primaryKey = {"ID"},
         .since = kVersao},

        {.name = "COMPRA_ITENS", .columns = {money("VL_UNITARIO"), money("TOTAL")}},
        {.name = "NFE_MASTER", .columns = {date("DATA_EMISSAO"), {.name = "HORA_EMISSAO", .type = Time, .since = kVersao},
                                           integer("FKVENDA")}},
        {.name = "NFE_DETALHE", .columns = {money("PRECO"), money("TOTAL")}},

        {.name = "ACERTA_ESTOQUE",
         .indexes = {{.name = "IX_ACERTA_ESTOQUE_PRODUTO", .columns = {"FKPRODUTO"}, .since = kVersao}}},
        {.name = "VENDAS_DETALHE",
         .indexes = {{.name = "IX_VENDAS_DETALHE_PRODUTO", .columns = {"ID_PRODUTO"}, .since = kVersao}}},
        {.name = "NFCE_DETALHE",
         .indexes = {{.name = "IX_NFCE_DETALHE_PRODUTO", .columns = {"ID_PRODUTO"}, .since = kVersao}}},
        {.name = "COMPRA_ITENS",
         .indexes = {{.name = "IX_COMPRA_ITENS_PRODUTO", .columns = {"FK_PRODUTO"}, .since = kVersao}}},

        {.name = "PRODUTO_GRADE",
         .columns = {money("PRECO_ATACADO"), text("COR", 70), text("MEDIDAS", 70), text("EXCLUIR", 55),
                     text("TAMANHO", 15), text("CODBARRAS", 13)},
         .indexes = {{.name = "IX_PRODUTO_GRADE_PRODUTO", .columns = {"FK_PRODUTO"}, .since = kVersao},
                     {.name = "IX_PRODUTO_GRADE_CODBARRAS", .columns = {"CODBARRAS"}, .since = kVersao}}},

        {.name = "PRODUTO_COMPOSICAO", .columns = {money("PRECO"), money("TOTAL"), money("CUSTO")}},

        // The product type is stored with its description ("00-MERCADORIA
        // PARA REVENDA"), hence the wider TIPO.
        {.name = "PRODUTO",
         .columns = {text("TIPO", 30), money("CUSTO_MEDIO"), text("MEDIDAS", 70), text("COR", 70), integer("FK_MARCA"),
                     integer("ULTFORN"), qty3("ESTOQUE_INICIAL"), qty6("QTD_MIN"), rate("COMISSAO"), rate("PESO_L"),
                     rate("PESO_B"), text("ORDEM_TOUCH", 4), date("DT_CADASTRO"), date("DT_ULT_COMP"), text("ANTATU", 10),
                     flag("PAGA_COMISSAO"), flag("RESTAUTANTE"), flag("USA_TAB_PRECO"), flag("USA_IMEI"),
                     flag("CONTROLA_ESTOQUE_GRADE"), flag("FABRICADO"), flag("INTERNET"), flag("IMPCOZ"),
                     integer("TEMPO_ESPERA"), integer("FK_PRINCIPIO_ATIVO"), integer("CFOP_EXTERNO"),
                     text("CST_EXTERNO", 3), text("CSOSN_EXTERNO", 3), money("ALIQ_ICMS_EXTERNO"), text("CSTIPI", 5),
                     money("ALIQ_IPI"), money("FCP"), money("MVA"), text("CCLASSTRIB", 10),
                     flag("TRIBUTACAO_MONOFASICA"), text("CST_CBS", 3), text("CST_IBS", 3), text("CST_IS", 3),
                     rate("ALIQ_IBS_UF"), rate("ALIQ_IBS_MUN"), rate("ALIQ_IS"), rate("RED_IBS_PERC"),
                     rate("DIF_IBS_PERC"), rate("CRED_PRES_CBS_PERC"), rate("CRED_PRES_IBS_PERC"), date("VIGENCIA_INI"),
                     date("VIGENCIA_FIM"), small("FLAG_IMPORTADO"), text("OBS_TRIBUT_REFORMA", 255),
                     text("APLICACAO", 255), small("VALIDADE_BAL"), small("CALORIAS"), rate("PROTEINAS"),
                     rate("CARBOIDRATOS"), rate("GORDURAS"), rate("SODIO"), rate("GORDURA_SAT"), rate("GORDURA_TRANS"),
                     rate("FIBRAS"), small("PORCAO"), text("MEDIDA_CASEIRA", 30), money("PESO"),
                     money("PR_CUSTO_ANTERIOR"), money("PR_VENDA_ANTERIOR"), integer("ULT_COMPRA_ANTERIOR")},
         .indexes = {{.name = "IX_PRODUTO_REFERENCIA", .columns = {"REFERENCIA"}, .since = kVersao}}},

        {.name = "PESSOA",
         .columns = {text("TIPO", 10), text("REGIME_TRIBUTARIO", 10), text("FONE2", 14), text("CELULAR1", 14),
                     text("CELULAR2", 14), text("WHATSAPP", 14), text("TIPO_RECEBIMENTO", 20),
                     {.name = "FOTO", .type = BlobBinary, .since = kVersao}, flag("PARC"), flag("ATENDENTE"),
                     flag("TECNICO"), flag("GOVERNAMENTAL"), text("PAI", 50), text("MAE", 50), date("DT_NASC"),
                     text("ECIVIL", 20), text("SEXO", 20), date("DT_ADMISSAO"), date("DT_DEMISSAO"),
                     text("OBS", 500), text("AUTORIZ1", 30), text("AUTORIZ2", 30), text("AUTORIZ3", 30)},
         .indexes = {{.name = "IX_PESSOA_CNPJ", .columns = {"CNPJ"}, .since = kVersao},
                     {.name = "IX_PESSOA_RAZAO", .columns = {"RAZAO"}, .since = kVersao}}},

        {.name = "EMPRESA",
         .columns = {integer("CFOP_EXTERNO"), text("CST_EXTERNO", 3), text("CSOSN_EXTERNO", 3),
                     money("ALIQ_ICMS_EXTERNO"), flag("BLOQUEAR_CPF"), money("DESC_AVISTA_ETIQUETAS")}},
    };
}

}  // namespace tabelas_cadastros

// The qualifier is what reaches the inner function: both have the same name, and an unqualified
// call here would find this function itself and recurse without end.
std::vector<Table> tabelasCadastros() { return tabelas_cadastros::tabelasCadastros(); }

}  // namespace pdv::core::schema
