#pragma once
// The roles' rights, granted by aplicar() (see Schema.h).

#include "core/schema/Schema.h"

#include <functional>
#include <span>

namespace pdv::core::schema {

// Both roles are in the database.
bool papeisExistem(pdv::db::Connection& db);
// Creates the roles when missing, takes back every right they hold and
// grants what they have now, with `define` running each statement (as the
// schema's other definitions, so a login without the right to do it gets
// the schema's message). The procedures' own rights on USUARIOS go with it.
void concederPapeis(pdv::db::Connection& db, std::span<const Table> tables, const char* tabelaVersao,
                    const std::function<void(const QString&)>& define);

}  // namespace pdv::core::schema
