#pragma once
// Rows of a SELECT read by column position, on the connection's kept
// statements (platform/db/Cursor.h). Item entry knows its columns, so it
// reads them by position and never asks for names.
#include "platform/db/Cursor.h"
#include "platform/money/currency.h"

#include <QDate>
#include <QString>
#include <QVariantMap>

namespace pdv::sale {

class Leitura {
public:
    // Prepares, binds and runs the statement; throws pdv::db::DbError.
    Leitura(pdv::db::Connection& db, const QString& sql, const QVariantMap& params = {});

    bool next() { return c_.next(); }
    QVariant valor(int coluna) const { return c_.value(coluna); }
    QString texto(int coluna) const { return c_.value(coluna).toString(); }
    int inteiro(int coluna) const { return c_.value(coluna).toInt(); }
    QDate data(int coluna) const { return c_.value(coluna).toDate(); }
    bool nulo(int coluna) const { return c_.value(coluna).isNull(); }
    // Null reads as zero; the driver's double is rounded to four decimals,
    // exact for every NUMERIC of scale 4 or less.
    Currency numero(int coluna) const;

private:
    pdv::db::Cursor c_;
};

}  // namespace pdv::sale
