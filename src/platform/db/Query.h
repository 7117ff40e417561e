#pragma once
// A statement with :name parameters on a Connection. Stored SELECT texts may
// carry the markers "/*where*/" and "/*ordem*/", replaced when the query runs
// by the current search's text: the caller passes the clause as it belongs at
// the marker ("and p.ATIVO = :ativo", "where ...", "order by DESCRICAO").
// Those texts are chosen by the program; every value goes in as a parameter.

#include "platform/db/Cursor.h"
#include "platform/db/Database.h"
#include "platform/money/currency.h"

#include <QHash>
#include <QSqlRecord>
#include <QStringList>
#include <concepts>
#include <memory>
#include <optional>
#include <vector>

namespace pdv::db {

// A NUMERIC read back through the driver comes as a double (1.15 reads
// 1.1500000000000001): round it to the column's scale. Null reads as zero.
Currency toCurrency(const QVariant& v, int scale = 4);
// Bound value of an amount. Stored exactly in a NUMERIC(p,s) when it has at
// most s decimals: round it to the column's scale first (with the rule the
// operation names); the driver's own rounding of a tie is not reliable.
QVariant fromCurrency(Currency c);
// The bound value of an amount rounded to cents, half away from zero.
inline QVariant fromCurrency2(Currency c) { return fromCurrency(c.round2()); }

// Replaces every "/*where*/" by where and every "/*ordem*/" by ordem, each
// with a space before it. Empty values leave the marker (a comment).
QString applyMarkers(const QString& sql, const QString& where, const QString& ordem);

class Query;
// A SELECT with its parameters, open on its first row.
Query abre(Connection& db, const QString& sql, const QVariantMap& params = {});

class Query {
public:
    explicit Query(Connection& db, const QString& sql = {});

    void close();
    void setSQL(const QString& sql);
    const QString& sql() const { return sql_; }
    void setWhere(const QString& conditions) { where_ = conditions; }
    void setOrdem(const QString& ordering) { ordem_ = ordering; }
    void setParam(const QString& name, const QVariant& value);
    template <class T>
        requires std::same_as<T, Currency>
    void setParam(const QString& name, T value) { setParam(name, fromCurrency(value)); }
    void setParams(const QVariantMap& params);
    void clearParams() { params_.clear(); }

    // SELECT: runs and positions on the first row. Reads need no explicit
    // transaction.
    void open();
    // Writes: inside the current transaction or in one committed at once.
    // Returns the number of rows affected.
    int execute();

    bool isOpen() const { return open_; }
    bool eof() const { return eof_; }
    void next();
    QVariant value(const QString& field) const;
    QString text(const QString& field) const { return value(field).toString(); }
    int asInt(const QString& field) const { return value(field).toInt(); }
    qint64 asInt64(const QString& field) const { return value(field).toLongLong(); }
    Currency currency(const QString& field) const;
    bool isNull(const QString& field) const { return value(field).isNull(); }
    QSqlRecord record() const;  // with the current row's values

    // The text the database receives (markers applied).
    QString finalSql() const { return applyMarkers(sql_, where_, ordem_); }

private:
    int fieldIndex(const QString& field) const;
    Connection& db_;
    std::unique_ptr<Cursor> c_;
    // The columns of the open result (names and scales), described from the
    // prepared statement itself: no catalogue query per NUMERIC column.
    QSqlRecord rec_;
    // Each column's scale as currency() rounds it, taken from rec_ on the
    // first call.
    mutable std::vector<int> escalas_;
    mutable QHash<QString, int> index_;
    QString sql_, where_, ordem_;
    QVariantMap params_;
    bool open_ = false, eof_ = true;
};

}  // namespace pdv::db
