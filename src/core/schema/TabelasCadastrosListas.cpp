// Reference lists the product register chooses tax codes from: the Simples
// Nacional situations (CSOSN), the PIS/COFINS and IPI situations, the ICMS
// relief reasons of the NF-e layout (motDesICMS) and the official list of
// tax classifications of the IBS/CBS reform (cClassTrib). The shop's data
// fills them (the official tables are published by the authorities); the
// register keeps the plain code edit beside each list.
#include "core/schema/Schema.h"

namespace pdv::core::schema {

namespace tabelas_cadastros_listas {
constexpr int kVersao = 14;
constexpr Column text(const char* name, int n) { return {.name = name, .type = Varchar(n), .since = kVersao}; }
constexpr Column chave(const char* name, int n)
{
    return {.name = name, .type = Varchar(n), .notNull = true, .since = kVersao};
}

std::vector<Table> tabelasCadastrosListas()
{
    return {
        {.name = "CSOSN", .columns = {chave("CODIGO", 5), text("DESCRICAO", 250)}, .primaryKey = {"CODIGO"}, .since = kVersao},
        {.name = "CTS_PIS_COFINS",
         .columns = {chave("CODIGO", 5), text("DESCRICAO", 250)},
         .primaryKey = {"CODIGO"},
         .since = kVersao},
        {.name = "CST_IPI", .columns = {chave("CODIGO", 5), text("DESCRICAO", 250)}, .primaryKey = {"CODIGO"}, .since = kVersao},
        {.name = "MOTIVO_DESONERACAO",
         .columns = {{.name = "CODIGO", .type = Integer, .notNull = true, .since = kVersao}, text("DESCRICAO", 250)},
         .primaryKey = {"CODIGO"},
         .since = kVersao},
        {.name = "CCLASSTRIB_OFICIAL",
         .columns = {chave("CCLASSTRIB", 10), text("CST_IBSCBS", 3), text("DESCR_CST_IBSCBS", 250),
                     text("NOME_CCLASSTRIB", 250)},
         .primaryKey = {"CCLASSTRIB"},
         .since = kVersao},
    };
}

}  // namespace tabelas_cadastros_listas

std::vector<Table> tabelasCadastrosListas() { return tabelas_cadastros_listas::tabelasCadastrosListas(); }

}  // namespace pdv::core::schema
