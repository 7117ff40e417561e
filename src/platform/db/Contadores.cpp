#include "platform/db/Contadores.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace pdv::db {

ContadoresBanco lerContadores(Connection& db)
{
    // The engine keeps a transaction's first view of the monitoring tables:
    // the reading needs a transaction of its own (the connection's kept
    // read transaction would show the same figures for ever).
    Transaction tx(db);
    Query q(db, QStringLiteral("select d.MON$NEXT_TRANSACTION, i.MON$PAGE_WRITES, i.MON$PAGE_READS from MON$DATABASE d "
                               "cross join MON$ATTACHMENTS a join MON$IO_STATS i on i.MON$STAT_ID = a.MON$STAT_ID "
                               "where a.MON$ATTACHMENT_ID = current_connection"));
    q.open();
    ContadoresBanco c;
    if (!q.eof()) {
        c.proximaTransacao = q.asInt64(QStringLiteral("MON$NEXT_TRANSACTION"));
        c.paginasGravadas = q.asInt64(QStringLiteral("MON$PAGE_WRITES"));
        c.paginasLidas = q.asInt64(QStringLiteral("MON$PAGE_READS"));
    }
    q.close();
    tx.commit();
    return c;
}

ContadoresBanco diferenca(const ContadoresBanco& a, const ContadoresBanco& b)
{
    return {b.proximaTransacao - a.proximaTransacao - 1, b.paginasGravadas - a.paginasGravadas,
            b.paginasLidas - a.paginasLidas};
}

}  // namespace pdv::db
