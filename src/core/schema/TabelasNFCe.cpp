// Tables and columns of the fiscal issue of a sale: the NFC-e/CF-e record
// (NFCE_MASTER, NFCE_DETALHE), the approximate tax burden table (IBPT), the
// product's tax columns, the company's reform switches, the terminal's
// series and numbering, and the fiscal component's settings of the
// parameters row.
#include "core/schema/Schema.h"

namespace pdv::core::schema {

namespace tabelas_nfce {
constexpr Column key(const char* name) { return {.name = name, .type = Integer, .notNull = true}; }
// Nullable and without a default, so a row that never had the column written holds NULL, neither
// on nor off. In SQL a <> test on such a row is not true, so readers have to allow for NULL, for
// instance with COALESCE.
constexpr Column flag(const char* name) { return {.name = name, .type = Flag()}; }
// Keeps two decimals: 7.256 is stored as 7.26. The ICMS, PIS, COFINS and ISS rates of NFCE_DETALHE
// go through here as well as the amounts, so those percentages carry two decimals too.
constexpr Column money(const char* name) { return {.name = name, .type = Numeric(18, 2)}; }
// Four decimals, for values that two would round away: a rate of 0.1234 stays whole here, while
// money() would store 0.12.
constexpr Column rate(const char* name) { return {.name = name, .type = Numeric(18, 4)}; }
// Three decimals: 0.1254 is stored as 0.125.
constexpr Column qty3(const char* name) { return {.name = name, .type = Numeric(18, 3)}; }
// A plain nullable number, also for the ID_ and FK_ columns: no foreign key is declared with them
// in this list, so a stored id is not checked against the row it points to.
constexpr Column integer(const char* name) { return {.name = name, .type = Integer}; }
// n is a hard limit in characters. Firebird refuses a longer value with an error instead of
// cutting it, so the writer has to fit the text first: CFOP, 4 wide, takes "5102" but not "5.102".
constexpr Column text(const char* name, int n) { return {.name = name, .type = Varchar(n)}; }
// For text with no sensible upper length, such as the document's XML. The row itself holds only
// the blob's id, so a long text does not widen it.
constexpr Column memo(const char* name) { return {.name = name, .type = BlobText}; }

// The helpers above set no since, unlike those of tabelas_pedidos or tabelas_pix, so these columns
// take the default that Column declares. A column introduced by a later schema version needs its
// since written out.
std::vector<Table> tabelasNFCe()
{
    // Most entries extend tables rather than describe them whole: the NFCE_MASTER indexes name
    // FKEMPRESA, NUMERO and CHAVE, which are not in its column list and must exist before the
    // indexes are made. IBPT alone gives a primary key here, hence its notNull CODIGO.
    return {
        {.name = "NFCE_MASTER",
         .columns = {text("MODELO", 10), text("SERIE", 10), {.name = "DATA_EMISSAO", .type = Date},
                     {.name = "DATA_SAIDA", .type = Date}, {.name = "HORA_EMISSAO", .type = Time},
                     {.name = "HORA_SAIDA", .type = Time}, integer("ID_EMITENTE"), integer("ID_CLIENTE"),
                     integer("FK_USUARIO"), integer("FK_CAIXA"), integer("FK_VENDEDOR"), text("CPF_NOTA", 20),
                     text("TIPO_DESCONTO", 15), memo("OBSERVACOES"), text("EMAIL", 70), memo("XML"),
                     text("PROTOCOLO", 60), text("MOTIVOCANCELAMENTO", 200), flag("FLAG"), flag("ABERTO"),
                     money("SUBTOTAL"), money("DESCONTO"), money("TROCO"), money("DINHEIRO"), money("OUTROS"),
                     money("BASEICMS"), money("TOTALICMS"), money("BASEICMSPIS"), money("TOTALICMSPIS"),
                     money("BASEICMSCOF"), money("TOTALICMSCOFINS"), money("BASEISS"), money("TOTALISS"),
                     money("TRIB_MUN"), money("TRIB_EST"), money("TRIB_FED"), money("TRIB_IMP"),
                     integer("SAT_NUMERO_CFE"), text("SAT_NUMERO_SERIE", 10), text("CNF", 10),
                     // Answer of the authority for a denied or rejected document.
                     text("MOTIVO", 255)},
         // Two terminals never issue the same number: the numbering retries
         // on this constraint.
         .indexes = {{.name = "UQ_NFCE_MASTER_NUMERO", .columns = {"FKEMPRESA", "SERIE", "MODELO", "NUMERO"},
                      .unique = true},
                     {.name = "IX_NFCE_MASTER_CHAVE", .columns = {"CHAVE"}}}},

        {.name = "NFCE_DETALHE",
         .columns = {{.name = "ITEM", .type = SmallInt}, text("COD_BARRA", 14), text("NCM", 10), text("CFOP", 4),
                     text("CST", 3), text("CSOSN", 4), text("CST_PIS", 2), text("CST_COFINS", 2), text("CEST", 8),
                     text("TIPO", 1), text("UNIDADE", 3), money("PRECO"), money("VALOR_ITEM"), money("VDESCONTO"),
                     money("OUTROS"), money("BASE_ICMS"), money("ALIQ_ICMS"), money("VALOR_ICMS"),
                     money("P_REDUCAO_ICMS"), money("BASE_PIS_ICMS"), money("ALIQ_PIS_ICMS"), money("VALOR_PIS_ICMS"),
                     money("BASE_COFINS_ICMS"), money("ALIQ_COFINS_ICMS"), money("VALOR_COFINS_ICMS"),
                     money("BASE_ISS"), money("ALIQ_ISS"), money("VALOR_ISS"), money("TRIB_MUN"), money("TRIB_EST"),
                     money("TRIB_FED"), money("TRIB_IMP"), text("CST_IBS_CBS", 3), text("CCLASS_TRIB", 10),
                     money("BASE_IBS_CBS"), rate("ALIQ_IBS_UF"), rate("ALIQ_IBS_MUN"), rate("ALIQ_CBS"),
                     money("VALOR_IBS_UF"), money("VALOR_IBS_MUN"), money("VALOR_CBS"), money("VALOR_IS"),
                     money("E_MEDIO"), money("TOTAL"), text("SITUACAO", 1), flag("FLAG"), integer("CMUNFG"),
                     text("CLISTASERV", 10), flag("BLOQUEADO"), money("VICMSDESON"), money("ALIQICMSDESON"),
                     integer("FK_GRADE"), money("REDUCAO_BASE")}},

        // Approximate tax burden per NCM; the rates are texts with a point
        // as decimal separator, as the published table has them.
        {.name = "IBPT",
         .columns = {{.name = "CODIGO", .type = Varchar(10), .notNull = true}, text("EX", 5), text("TIPO", 5),
                     text("DESCRICAO", 400), text("NACIONALFEDERAL", 20), text("IMPORTADOSFEDERAL", 20),
                     text("ESTADUAL", 20), text("MUNICIPAL", 20)},
         .primaryKey = {"CODIGO"}},

        {.name = "PRODUTO",
         .columns = {text("CSTICMS", 3), money("REDUCAO_BASE"), money("ALIQ_ICM"), text("CSTE", 3), text("CSTS", 2),
                     text("CEST", 8), money("ALIQ_PIS"), money("ALIQ_COF"), text("TIPO", 1),
                     text("COD_BENEFICIO", 10), integer("ORIGEM"), integer("MOTIVO_DESONERACAO"), flag("COMBUSTIVEL"),
                     integer("ANP"), rate("GLP"), rate("GNN"), rate("GNI"), rate("ADREMICMSRET"), qty3("PESO_LIQ")}},

        {.name = "EMPRESA",
         .columns = {flag("ATIVAR_REFORMA"), money("ALIQ_IBS"), money("ALIQ_CBS"), flag("RESPONSAVEL_TECNICO"),
                     memo("OBSNFCE")}},

        {.name = "CONFIG", .columns = {text("FONE1", 20), text("FONE2", 20), text("CONTATO", 60),
                                       text("EMAIL_SUPORTE", 100)}},

        {.name = "VENDAS_TERMINAIS",
         .columns = {text("SERIE", 10), text("NUMERACAO_INICIAL", 10), flag("USAR_NUMERO_INICIAL"),
                     text("PAGINA_CODIGO", 10), flag("QRCODE_LATERAL"), text("IMPRESSORA_FORTESREPORT", 255),
                     flag("IMPRIME_PREVIEW")}},

        // Secrets (certificate password, CSC, proxy password) are kept as the
        // fiscal component needs them and never written to a log.
        {.name = "VENDAS_PARAMETROS",
         .columns = {text("IDTOKEN", 10), text("TOKEN", 60), text("SENHACERTIFICADO", 210),
                     text("CAMINHO_CERTIFICADO", 255), text("NUMEROSERIECERTFICADO", 60), text("PROXY_HOST", 100),
                     text("PROXY_PORTA", 10), text("PROXY_USUARIO", 60), text("PROXY_SENHA", 210)}},
    };
}

}  // namespace tabelas_nfce

// The qualified name matters: unqualified, the call would find this same function and recurse
// without end. The inner namespace keeps the helpers apart from namesakes elsewhere. A constexpr
// function is implicitly inline, so two different bodies of text() in one shared namespace would
// break the one-definition rule, usually without a message from the linker.
std::vector<Table> tabelasNFCe() { return tabelas_nfce::tabelasNFCe(); }

}  // namespace pdv::core::schema
