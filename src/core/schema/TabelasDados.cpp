// Tables of the main data module's remaining shared datasets: pizza
// flavours, label layouts and their fields, languages, the tax-ledger
// settings, the purchase-invoice import (the invoice, its items and the
// supplier's product codes), carriers with their drivers, and the tractor
// units and trailers of the freight documents; and the payments of a
// payable.
#include "core/schema/Schema.h"

namespace pdv::core::schema {

namespace tabelas_dados {

constexpr int kVersao = 26;
constexpr Column key(const char* name) { return {.name = name, .type = Integer, .notNull = true}; }
constexpr Column integer(const char* name) { return {.name = name, .type = Integer}; }
constexpr Column text(const char* name, int n) { return {.name = name, .type = Varchar(n)}; }
constexpr Column flag(const char* name) { return {.name = name, .type = Flag()}; }
constexpr Column qty3(const char* name) { return {.name = name, .type = Numeric(18, 3)}; }
constexpr Column money(const char* name) { return {.name = name, .type = Numeric(18, 2)}; }

std::vector<Table> tabelasDados()
{
    return {
        {.name = "SABORES",
         .columns = {key("CODIGO"), text("DESCRICAO", 100), flag("ATIVO")},
         .primaryKey = {"CODIGO"},
         .since = kVersao},

        // A label layout and its fields (at most five); CAMPO is the product
        // column the field prints.
        {.name = "ETIQUETAS",
         .columns = {key("CODIGO"), text("DESCRICAO", 100)},
         .primaryKey = {"CODIGO"},
         .since = kVersao},
        {.name = "ETIQUETA_CAMPOS",
         .columns = {key("CODIGO"), integer("FK_ETIQUETAS"), text("DESCRICAO", 50), text("CAMPO", 50)},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_ETIQUETA_CAMPOS_ETIQUETA", .columns = {"FK_ETIQUETAS"}, .since = kVersao}},
         .since = kVersao},

        {.name = "IDIOMAS",
         .columns = {key("CODIGO"), text("DESCRICAO", 50)},
         .primaryKey = {"CODIGO"},
         .since = kVersao},

        // One row per company: who set the tax-ledger export up.
        {.name = "SPED_CONFIG",
         .columns = {{.name = "FK_EMPRESA", .type = Integer, .notNull = true}, integer("FK_USUARIO")},
         .primaryKey = {"FK_EMPRESA"},
         .since = kVersao},

        // An imported purchase invoice, its items matched to products, and
        // the supplier's code of each product.
        {.name = "XML_MASTER",
         .columns = {key("CODIGO"), text("CHAVE", 44), integer("FK_FORNECEDOR"), integer("FK_EMPRESA")},
         .primaryKey = {"CODIGO"},
         .since = kVersao},
        {.name = "XML_DETAIL",
         .columns = {key("CODIGO"), integer("FK_XML_MASTER"), integer("FK_PRODUTO"), integer("FK_GRUPO"),
                     flag("CHECAR"), text("DESCRICAO", 120), text("DESCRICAO_LOCAL", 100),
                     text("CODBARRA", 20), qty3("QUANT_S"), qty3("EMBALAGEM"), qty3("QTD_TOTAL"),
                     {.name = "PRECO_S", .type = Numeric(18, 4)}, money("VL_ITEM")},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_XML_DETAIL_MASTER", .columns = {"FK_XML_MASTER"}, .since = kVersao}},
         .since = kVersao},
        {.name = "XMLPRODUTO",
         .columns = {key("CODIGO"), integer("FK_PRODUTO"), integer("FK_FORNECEDOR"), text("CODIGO_FORNECEDOR", 60)},
         .primaryKey = {"CODIGO"},
         .since = kVersao},

        {.name = "TRANSPORTADORA",
         .columns = {key("CODIGO"), text("RAZAO", 100), text("FANTASIA", 100), text("CNPJ", 18), text("IE", 20),
                     flag("ATIVO")},
         .primaryKey = {"CODIGO"},
         .since = kVersao},
        {.name = "TRANSPORTADORA_MOTORISTA",
         .columns = {key("CODIGO"), integer("FK_TRANSPORTADORA"), text("NOME", 100), text("CPF", 14)},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_TRANSP_MOTORISTA_TRANSP", .columns = {"FK_TRANSPORTADORA"}, .since = kVersao}},
         .since = kVersao},

        {.name = "VEICULOS_CAVALO",
         .columns = {key("CODIGO"), text("PLACA", 8), text("UF", 2), text("RENAVAM", 11)},
         .primaryKey = {"CODIGO"},
         .since = kVersao},
        {.name = "VEICULOS_REBOQUE",
         .columns = {key("CODIGO"), text("PLACA", 8), text("PLACA_CAVALO", 8), text("UF", 2), text("RENAVAM", 11)},
         .primaryKey = {"CODIGO"},
         .since = kVersao},

        {.name = "CPPAGAMENTO",
         .columns = {key("CODIGO"), integer("FKPAGAR"), {.name = "DATA", .type = Date}, money("VALOR")},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_CPPAGAMENTO_FKPAGAR", .columns = {"FKPAGAR"}, .since = kVersao}},
         .since = kVersao},
    };
}

}  // namespace tabelas_dados

std::vector<Table> tabelasDados() { return tabelas_dados::tabelasDados(); }

}  // namespace pdv::core::schema
