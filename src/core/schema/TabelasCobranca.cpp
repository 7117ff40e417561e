// Tables of the bank-slip ("boleto") collection: the company's collection
// settings, remittances and returns with their titles, the slip layout
// settings and the register of the slips issued.
#include "core/schema/Schema.h"

namespace pdv::core::schema {

namespace tabelas_cobranca {
// Sets no .since, unlike the helpers of the same name in the other lists, and nothing else in this
// list sets one either, so the default of Column applies throughout. A column added here that
// needs a number of its own must state it.
constexpr Column key(const char* name) { return {.name = name, .type = Integer, .notNull = true}; }
// Nullable and without a default, so IMP_VERSO_FATURA and WEBSERVICE_INDICADOR_PIX are null, not
// "no", until someone writes them.
constexpr Column flag(const char* name) { return {.name = name, .type = Flag()}; }
// Nullable on purpose-built and joined tables alike. For ID_EMPRESA in CBR_CONFIG and CBR_REMESSA
// this matters: those tables already exist, and rows written before the column came have no
// company to put in it.
constexpr Column integer(const char* name) { return {.name = name, .type = Integer}; }
// Nullable 64-bit number, used for the remittance number in CBR_REMESSA. CBR_REMESSA_TITULOS
// writes the same number out by hand because there it is part of the key and must be NOT NULL;
// keep both at BigInt, or numbers above 2147483647 would fit only one side.
constexpr Column bigint(const char* name) { return {.name = name, .type = BigInt}; }
// Declared with 15 digits, so 13 stand before the decimals, against 16 for the Numeric(18, 2)
// amounts of the till and the registers. An amount from here fits there, but the reverse is not
// given.
constexpr Column money(const char* name) { return {.name = name, .type = Numeric(15, 2)}; }
// For the interest and fine percentages, which can be very small: 0.0333 stays whole, where two
// decimals would leave 0.03.
constexpr Column rate(const char* name) { return {.name = name, .type = Numeric(18, 4)}; }
// Bank codes and account numbers go through here so that leading zeros survive: an agency "0001"
// stays four characters. The payer's fields have equal lengths in CBR_REMESSA_TITULOS and
// BOLETO_GERENCIADOR, and 18 is exactly a CNPJ with its punctuation, so widen them in both tables
// together.
constexpr Column text(const char* name, int n) { return {.name = name, .type = Varchar(n)}; }
// Day only, as due, payment and credit dates need; two values of the same day compare equal.
constexpr Column date(const char* name) { return {.name = name, .type = Date}; }
// Day and time, for moments such as DATA_GERACAO and DATA_PROCESSAMENTO; to find a whole day,
// compare with a range and not with one date.
constexpr Column stamp(const char* name) { return {.name = name, .type = Timestamp}; }
// Text without a declared length, for whole files (ARQUIVO) and the web service's answer. An
// ordinary index cannot cover such a column, so rows are found through their other columns.
constexpr Column memo(const char* name) { return {.name = name, .type = BlobText}; }

// An empty .primaryKey marks an entry that only adds to a table with its own key: CBR_CONFIG,
// CBR_REMESSA and PESSOA. The other entries carry their key. That of CBR_REMESSA_TITULOS joins
// company, remittance and title, so title 7 can go out in remittances 3 and 4 of company 1, but
// only once in each.
std::vector<Table> tabelasCobranca()
{
    // Column order inside an index counts: IX_CBR_REMESSA_EMPRESA starts with ID_EMPRESA, so it
    // serves a search by company, or by company and remittance number, but not by the number
    // alone.
    return {
        // Collection settings, one row per company (ID_EMPRESA). The table
        // already exists keyed by CODIGO with the first slip number; these
        // columns join it.
        {.name = "CBR_CONFIG",
         .columns = {integer("ID_EMPRESA"), text("CNAB", 10), text("TIPOCOBRANCA", 30), integer("CODBANCO"),
                     text("AGENCIA", 15), text("AGENCIAD", 3), text("CONTA", 15), text("CONTADIG", 1),
                     text("CODCEDENTE", 20), text("CODCEDENTEDIG", 3), text("CONVENIO", 15), text("CARTEIRA", 15),
                     text("MODALIDADE", 15), text("ESPECIEDOC", 3), text("COBMOEDA", 10), text("COBACEITE", 10),
                     text("LOCALPAGTO", 100), text("INSTRUCAO1", 300), text("INSTRUCAO2", 300),
                     text("DIRRECEBE", 300), text("DIRENVIA", 300), text("DIRRECEBEBKP", 300),
                     money("VLRTARIFABOLETA")},
         .primaryKey = {},
         .indexes = {{.name = "IX_CBR_CONFIG_EMPRESA", .columns = {"ID_EMPRESA"}}}},

        // Remittances: the table exists keyed by its text identifier.
        {.name = "CBR_REMESSA",
         .columns = {integer("ID_EMPRESA"), bigint("ID_CBR_REMESSA"), integer("IDBANCO"), text("AGENCIA", 15),
                     text("AGENCIA_DIGITO", 3), text("CONTA", 15), text("CONTA_DIGITO", 3),
                     text("CODIGO_CEDENTE", 10), text("CONVENIO", 10), text("MODALIDADE", 2),
                     text("LOCAL_DE_PAGAMENTO", 200), text("MENSAGEM", 200), text("INSTRUCAO1", 300),
                     text("INSTRUCAO2", 300), rate("PERCENTUAL_JUROS"), rate("PERCENTUAL_MULTA"), text("CARTEIRA", 10),
                     stamp("DATA_GERACAO"), memo("ARQUIVO"), text("LOCAL_ARQUIVO", 200), stamp("DATA_PROC_BANCO")},
         .primaryKey = {},
         .indexes = {{.name = "IX_CBR_REMESSA_EMPRESA", .columns = {"ID_EMPRESA", "ID_CBR_REMESSA"}}}},

        {.name = "CBR_REMESSA_TITULOS",
         .columns = {{.name = "ID_EMPRESA", .type = Integer, .notNull = true},
                     {.name = "ID_CBR_REMESSA", .type = BigInt, .notNull = true}, key("ID_CBR_TITULOS"),
                     text("ID_CBR_REMESSA_UUID", 40), date("DT_EMISSAO"), date("DT_VENCIMENTO"), money("VALOR"),
                     text("SACADO_NOME", 100), text("SACADO_CNPJCPF", 18), text("SACADO_ENDERECO", 100),
                     text("SACADO_NUMERO", 10), text("SACADO_BAIRRO", 60), text("SACADO_CIDADE", 60),
                     text("SACADO_UF", 2), text("SACADO_CEP", 10), date("DT_PAGAMENTO")},
         .primaryKey = {"ID_EMPRESA", "ID_CBR_REMESSA", "ID_CBR_TITULOS"},
         .indexes = {{.name = "IX_CBR_REMESSA_TITULOS_UUID", .columns = {"ID_CBR_REMESSA_UUID"}}}},

        {.name = "CBR_TITULOS",
         .columns = {key("ID_CBR_TITULOS"), integer("ID_EMPRESA"), integer("FK_CRECEBER"), text("NOSSO_NUMERO", 30),
                     text("NUMERO_DOCUMENTO", 30), date("DT_EMISSAO"), date("DT_VENCIMENTO"), money("VALOR")},
         .primaryKey = {"ID_CBR_TITULOS"},
         .indexes = {}},

        {.name = "CBR_RETORNO",
         .columns = {key("ID_CBR_RETORNO"), integer("ID_EMPRESA"), stamp("DATA"), integer("IDBANCO"),
                     memo("ARQUIVO"), text("LOCAL_ARQUIVO", 200)},
         .primaryKey = {"ID_CBR_RETORNO"},
         .indexes = {}},

        {.name = "CBR_RETORNO_TITULOS",
         .columns = {key("ID_CBR_RETORNO"), key("ID_CBR_RETORNO_TITULOS"), text("NOSSO_NUMERO", 30),
                     text("NUMERO_DOCUMENTO", 30), text("OCORRENCIA", 100), date("DT_OCORRENCIA"),
                     date("DT_CREDITO"), money("VALOR_PAGO"), money("VALOR_TARIFA")},
         .primaryKey = {"ID_CBR_RETORNO", "ID_CBR_RETORNO_TITULOS"},
         .indexes = {}},

        // Slip layout and bank web-service settings of a company.
        {.name = "BOLETO_PARAMETROS",
         .columns = {key("CODIGO"), integer("FK_EMPRESA"), text("LAYOUT", 30), text("ESPECIE_DOCTO", 10),
                     text("ACEITE", 3), text("CARTEIRA", 15), text("MS_LOCAL_PAGAMENTO", 200),
                     flag("IMP_VERSO_FATURA"), text("WEBSERVICE_CLIENT_ID", 200),
                     text("WEBSERVICE_CLIENT_SECRET", 200), text("WEBSERVICE_KEY_USER", 200),
                     flag("WEBSERVICE_INDICADOR_PIX")},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_BOLETO_PARAMETROS_EMPRESA", .columns = {"FK_EMPRESA"}}}},

        // Register of the slips issued (one row per generated PDF).
        {.name = "BOLETO_GERENCIADOR",
         .columns = {key("CODIGO"), date("VENCIMENTO"), date("DATA_DOCUMENTO"), text("NUMERO_DOCUMENTO", 30),
                     stamp("DATA_PROCESSAMENTO"), money("VALOR_DOCUMENTO"), text("SACADO_NOME_SACADO", 100),
                     text("SACADO_CNPJCPF", 18), text("SACADO_LOGRADOURO", 100), text("SACADO_NUMERO", 10),
                     text("SACADO_BAIRRO", 60), text("SACADO_CIDADE", 60), text("SACADO_UF", 2),
                     text("SACADO_CEP", 10), money("VALOR_ABATIMENTO"), money("VALOR_MORA_JUROS"),
                     money("VALOR_DESCONTO"), date("DATA_MORA_JUROS"), date("DATA_DESCONTO"),
                     date("DATA_ABATIMENTO"), date("DATA_PROTESTO"), rate("PERCENTUAL_MULTA"),
                     text("INSTRUCAO1", 300), text("INSTRUCAO2", 300), text("PATH_PDF_BOLETO", 500),
                     integer("FK_CRECEBER"), integer("FK_NFE_FATURA"), text("STATUS", 20),
                     memo("RETORNO_WEB_SERVICE"), text("NOSSO_NUMERO", 30), text("LINHA_DIGITAVEL", 60)},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_BOLETO_GERENCIADOR_CRECEBER", .columns = {"FK_CRECEBER"}}}},

        // The payer's address complement printed on the slip.
        {.name = "PESSOA", .columns = {text("COMPLEMENTO", 60)}, .primaryKey = {}, .indexes = {}},
    };
}

}  // namespace tabelas_cobranca

// Hands over the inner list unchanged, built anew on each call; the namespace qualifier keeps the
// call from resolving to this function.
std::vector<Table> tabelasCobranca() { return tabelas_cobranca::tabelasCobranca(); }

}  // namespace pdv::core::schema
