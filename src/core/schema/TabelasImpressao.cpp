#include "core/schema/TabelasImpressao.h"

#include "platform/db/Database.h"

namespace pdv::core::schema {

std::vector<Column> colunasImpressora()
{
    return {
        {.name = "MODELO", .type = Varchar(30)},      // printer family: EPSON, ELGIN, BEMATECH, ...
        {.name = "PORTA", .type = Varchar(255)},      // COM2, TCP:host:9100, /dev/usb/lp0, RAW:queue
        {.name = "VELOCIDADE", .type = Integer},      // serial baud rate
        {.name = "L1", .type = Integer},              // logo key code 1
        {.name = "L2", .type = Integer},              // logo key code 2
        {.name = "L3", .type = Integer},              // logo horizontal factor
        {.name = "L4", .type = Integer},              // logo vertical factor
    };
}

namespace {

// The extension carries the program's version, so applying it never
// stamps the database with another one.
std::vector<Table> extensao()
{
    return {{.name = "VENDAS_TERMINAIS", .columns = colunasImpressora(), .primaryKey = {}, .indexes = {},
             .since = programVersion()}};
}

}  // namespace

void ensureColunasImpressora(pdv::db::Connection& db)
{
    schema::apply(db);
    const std::vector<Table> ext = extensao();
    schema::apply(db, std::span<const Table>(ext));
}

bool estruturaCompletaEmDia(pdv::db::Connection& db)
{
    const std::vector<Table> ext = extensao();
    return estruturaEmDia(db) && estruturaEmDia(db, std::span<const Table>(ext));
}

}  // namespace pdv::core::schema
