#pragma once
// Datasets keep the columns of each table they write (read once from the
// system tables per database). Whoever changes the structure (the schema
// module) makes them read the columns again.

namespace pdv::db {

void esquecerColunasDasTabelas();

}  // namespace pdv::db
