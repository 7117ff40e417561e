// Restaurant tables and comandas, the couriers of delivery orders and the
// terminal's bar and kitchen printers.
#include "core/schema/Schema.h"

namespace pdv::core::schema {

namespace tabelas_restaurante {
constexpr int kVersao = 16;
constexpr Column key(const char* name) { return {.name = name, .type = Integer, .notNull = true, .since = kVersao}; }
constexpr Column integer(const char* name) { return {.name = name, .type = Integer, .since = kVersao}; }
constexpr Column text(const char* name, int n) { return {.name = name, .type = Varchar(n), .since = kVersao}; }

std::vector<Table> tabelasRestaurante()
{
    return {
        // One row per table or comanda; SITUACAO 'L' free, 'O' occupied by
        // the open sale FK_VENDA. Several terminals occupy and free them.
        {.name = "MESAS",
         .columns = {key("CODIGO"), {.name = "DESCRICAO", .type = Varchar(50), .notNull = true, .since = kVersao},
                     text("NOME", 25), {.name = "SITUACAO", .type = Varchar(1), .defaultSql = "'L'", .since = kVersao},
                     integer("FK_VENDA"), integer("FK_EMPRESA"), {.name = "TOTAL", .type = Numeric(18, 2), .since = kVersao},
                     {.name = "INICIO", .type = Time, .since = kVersao}, {.name = "TEMPO", .type = Time, .since = kVersao}},
         .primaryKey = {"CODIGO"},
         .since = kVersao},
        {.name = "ENTREGADOR",
         .columns = {key("CODIGO"), text("NOME", 50)},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_ENTREGADOR_NOME", .columns = {"NOME"}, .since = kVersao}},
         .since = kVersao},
        {.name = "VENDAS_TERMINAIS", .columns = {text("CAMINHO_BAR", 255), text("CAMINHO_COZINHA", 255)}},
        // A table's open sale and a customer's open delivery order are
        // looked up on every tile click and phone entry.
        {.name = "VENDAS_MASTER",
         .indexes = {{.name = "IX_VENDAS_MASTER_MESA", .columns = {"FK_MESA", "SITUACAO"}, .since = kVersao},
                     {.name = "IX_VENDAS_MASTER_CLIENTE_SIT", .columns = {"ID_CLIENTE", "SITUACAO"}, .since = kVersao}}},
        {.name = "PESSOA", .indexes = {{.name = "IX_PESSOA_CELULAR1", .columns = {"CELULAR1"}, .since = kVersao}}},
    };
}

}  // namespace tabelas_restaurante

std::vector<Table> tabelasRestaurante() { return tabelas_restaurante::tabelasRestaurante(); }

}  // namespace pdv::core::schema
