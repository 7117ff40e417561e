#pragma once
// What the engine itself counts for this database: transactions started and
// pages read and written (monitoring tables). Two readings around a piece of
// work tell how many transactions it took and how many pages it wrote; each
// reading starts one transaction of its own, which diferenca() leaves out.

#include "platform/db/Database.h"

#include <QtGlobal>

namespace pdv::db {

struct ContadoresBanco {
    qint64 proximaTransacao = 0;  // MON$NEXT_TRANSACTION
    qint64 paginasGravadas = 0;   // MON$PAGE_WRITES of this connection
    qint64 paginasLidas = 0;      // MON$PAGE_READS
};

// One reading (a read of the monitoring tables outside any open transaction
// of this connection: inside one the engine keeps the first snapshot).
ContadoresBanco lerContadores(Connection& db);

// b - a, without the transaction that took the reading b.
ContadoresBanco diferenca(const ContadoresBanco& a, const ContadoresBanco& b);

}  // namespace pdv::db
