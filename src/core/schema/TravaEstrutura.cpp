#include "core/schema/TravaEstrutura.h"

#include "platform/db/Transaction.h"

namespace pdv::core::schema {

namespace {

bool temTabelaTrava(pdv::db::Connection& db)
{
    return db.scalar(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'TRAVA_ESTRUTURA'")).toInt()
           > 0;
}

bool temLinhaTrava(pdv::db::Connection& db)
{
    return db.scalar(QStringLiteral("select count(*) from TRAVA_ESTRUTURA where ID = 1")).toInt() > 0;
}

// A statement in a transaction of its own; when it fails, `feito` tells
// whether another program did the same meanwhile (then all is well).
template <class Feito>
void fazerSeFalta(pdv::db::Connection& db, const QString& sql, Feito feito)
{
    try {
        pdv::db::Transaction tx(db);
        db.execute(sql);
        tx.commit();
    } catch (const pdv::db::DbError&) {
        if (!feito()) throw;
    }
}

}  // namespace

TravaEstrutura::TravaEstrutura(pdv::db::Connection& db)
{
    if (!temTabelaTrava(db))
        fazerSeFalta(db, QStringLiteral("CREATE TABLE TRAVA_ESTRUTURA (ID INTEGER NOT NULL PRIMARY KEY, VEZES INTEGER)"),
                     [&] { return temTabelaTrava(db); });
    if (!temLinhaTrava(db))
        fazerSeFalta(db, QStringLiteral("insert into TRAVA_ESTRUTURA (ID, VEZES) values (1, 0)"),
                     [&] { return temLinhaTrava(db); });
    conexao_.setParams(db.params());
    conexao_.open();
    // The transaction waits on a row another one holds; released by a
    // rollback, the row is never changed for anyone.
    tx_ = std::make_unique<pdv::db::Transaction>(conexao_);
    conexao_.execute(QStringLiteral("update TRAVA_ESTRUTURA set VEZES = VEZES + 1 where ID = 1"));
}

TravaEstrutura::~TravaEstrutura()
{
    tx_.reset();
    try {
        conexao_.close();
    } catch (...) {
    }
}

}  // namespace pdv::core::schema
