#pragma once
// Rows of a SELECT read by column position.
//
// Asked for a query's record (column names and scales), Qt's Firebird driver
// runs one catalogue query per column, and outside an explicit transaction
// each of those starts and commits a transaction of its own: with forced
// writes two synchronous page writes apiece (header and transaction
// inventory page). Item entry knows its columns, so it reads them by position
// and never asks for the record.
#include "platform/money/currency.h"

#include <QDate>
#include <QSqlQuery>
#include <QString>
#include <QVariantMap>

namespace pdv::db {
class Connection;
}

namespace pdv::sale {

class Leitura {
public:
    // Prepares, binds and runs the statement; throws pdv::db::DbError.
    Leitura(pdv::db::Connection& db, const QString& sql, const QVariantMap& params = {});

    bool next() { return q_.next(); }
    QVariant valor(int coluna) const { return q_.value(coluna); }
    QString texto(int coluna) const { return q_.value(coluna).toString(); }
    int inteiro(int coluna) const { return q_.value(coluna).toInt(); }
    QDate data(int coluna) const { return q_.value(coluna).toDate(); }
    bool nulo(int coluna) const { return q_.value(coluna).isNull(); }
    // Null reads as zero; the driver's double is rounded to four decimals,
    // exact for every NUMERIC of scale 4 or less.
    Currency numero(int coluna) const;

private:
    QSqlQuery q_;
};

}  // namespace pdv::sale
