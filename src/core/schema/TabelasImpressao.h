#pragma once
// The receipt-printer columns of the terminal row (VENDAS_TERMINAIS): the
// printer family, its port, serial speed and the stored-logo key codes and
// scale factors. They extend the core table; ensureColunasImpressora()
// adds those a database lacks, after the core schema has been applied.

#include <vector>

#include "core/schema/Schema.h"

namespace pdv::core::schema {

std::vector<Column> colunasImpressora();
// Applies the core schema, then adds the printer columns missing from
// VENDAS_TERMINAIS. Never drops or changes a column.
void ensureColunasImpressora(pdv::db::Connection& db);
// ensureColunasImpressora() would change nothing of the structure (see
// estruturaEmDia()).
bool estruturaCompletaEmDia(pdv::db::Connection& db);

}  // namespace pdv::core::schema
