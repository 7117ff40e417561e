// Tables of the screen permissions and of the lookups and maintenance
// helpers of the main data module.
#include "core/schema/Schema.h"

namespace pdv::core::schema {

namespace tabelas_acesso {
constexpr Column key(const char* name) { return {.name = name, .type = Integer, .notNull = true}; }
constexpr Column flag(const char* name) { return {.name = name, .type = Flag()}; }
constexpr Column integer(const char* name) { return {.name = name, .type = Integer}; }
constexpr Column text(const char* name, int n) { return {.name = name, .type = Varchar(n)}; }
constexpr Column rate(const char* name) { return {.name = name, .type = Numeric(18, 4)}; }

std::vector<Table> tabelasAcesso()
{
    return {
        // Screens and menu entries; GRUPO is the component name of the form
        // the entry opens, recorded when the form loads its rights.
        {.name = "TELAS",
         .columns = {key("CODIGO"), {.name = "NIVEL", .type = SmallInt}, {.name = "PAI", .type = SmallInt},
                     {.name = "FLAG", .type = Char(1)}, text("TELA", 100), text("NOME", 100), text("GRUPO", 100)},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_TELAS_TELA", .columns = {"TELA"}}, {.name = "IX_TELAS_GRUPO", .columns = {"GRUPO"}}}},

        // Rights of one user on one screen ('S' = granted).
        {.name = "PEMISSOES",
         .columns = {{.name = "FKUSUARIO", .type = Integer, .notNull = true},
                     {.name = "FKTELA", .type = Integer, .notNull = true}, flag("VISUALIZAR"), flag("EDITAR"),
                     flag("INCLUIR"), flag("EXCLUIR"), flag("VISIVEL")},
         .primaryKey = {"FKUSUARIO", "FKTELA"}},

        // Interstate ICMS rates: one row per state of origin, one column per
        // state of destination (PI and TO as P_I and T_O).
        {.name = "TABELA_ICMS",
         .columns = {key("CODIGO"), {.name = "ORIGEM", .type = Char(2)}, rate("AC"), rate("AL"), rate("AM"),
                     rate("AP"), rate("BA"), rate("CE"), rate("DF"), rate("ES"), rate("GO"), rate("MA"), rate("MG"),
                     rate("MS"), rate("MT"), rate("PA"), rate("PB"), rate("PE"), rate("P_I"), rate("PR"), rate("RJ"),
                     rate("RN"), rate("RO"), rate("RR"), rate("RS"), rate("SC"), rate("SE"), rate("SP"), rate("T_O")},
         .primaryKey = {"CODIGO"}},

        {.name = "CFOP",
         .columns = {key("CODIGO"), text("DESCRICAO", 300)},
         .primaryKey = {"CODIGO"}},

        // Bank-slip settings; NUMERO_BOLETO is the first slip number.
        {.name = "CBR_CONFIG",
         .columns = {key("CODIGO"), integer("NUMERO_BOLETO")},
         .primaryKey = {"CODIGO"}},

        {.name = "LOG_MASTER",
         .columns = {key("CODIGO"), {.name = "DATA", .type = Date}, {.name = "HORA", .type = Time},
                     integer("FK_USUARIO"), text("TELA", 100), text("OPERACAO", 100), integer("FK_EMPRESA"),
                     text("DESCRICAO", 200), text("REGISTRO", 50)},
         .primaryKey = {"CODIGO"}},

        {.name = "LOG_DETALHE",
         .columns = {key("CODIGO"), integer("LOG_MASTER"), {.name = "HISTORICO", .type = BlobText}},
         .primaryKey = {"CODIGO"}},

        {.name = "PRODUTO_SERIAL",
         .columns = {key("CODIGO"), integer("FK_PRODUTO"), text("SERIAL", 60), text("DOC_SAIDA", 30),
                     {.name = "SITUACAO", .type = Char(1)}, {.name = "DATA_BAIXA", .type = Date}},
         .primaryKey = {"CODIGO"}},

        {.name = "CPAGAR",
         .columns = {key("CODIGO"), integer("FKEMPRESA"), integer("FKFORNECE"), {.name = "VALOR", .type = Numeric(15, 2)},
                     {.name = "DTVENCIMENTO", .type = Date}, {.name = "FLAG", .type = Char(1)}},
         .primaryKey = {"CODIGO"}},

        // Columns these helpers read in tables of the core.
        {.name = "FORMA_PAGAMENTO",
         .columns = {{.name = "ATALHO", .type = Char(1)}, {.name = "TAXA", .type = Numeric(15, 4)}}},
        {.name = "EMPRESA",
         .columns = {integer("CARENCIA_JUROS"), {.name = "JUROS_DIA", .type = Numeric(15, 4)}, flag("MULTI_IDIOMA")}},
        {.name = "CONFIG", .columns = {text("TELA_ABERTURA", 255)}},
        {.name = "PRODUTO", .columns = {{.name = "DATA_PRECO", .type = Date}}},
        {.name = "CAIXA",
         .columns = {{.name = "HORA_EMISSAO", .type = Time}, {.name = "ECARTAO", .type = Char(1)}, integer("ID_USUARIO"),
                     integer("FKRECEBER"), text("FPG", 10)}},

        {.name = "NFE_MASTER",
         .columns = {key("CODIGO"), integer("FKEMPRESA"), integer("SERIE"), integer("NUMERO"), integer("ID_CLIENTE"),
                     text("NOME", 100), text("CHAVE", 44), text("PROTOCOLO", 60),
                     {.name = "XML", .type = BlobText}, text("SITUACAO", 1), flag("FLAG")},
         .primaryKey = {"CODIGO"}},
    };
}

}  // namespace tabelas_acesso

std::vector<Table> tabelasAcesso() { return tabelas_acesso::tabelasAcesso(); }

}  // namespace pdv::core::schema
