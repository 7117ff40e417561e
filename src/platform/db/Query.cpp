/*
 * Runs SQL with named parameters over a Cursor and converts amounts between database values and
 * Currency. A Query holds its text, clauses and parameters apart from its result, so closing it
 * discards the rows but lets open run the same query again. open positions on the first row, next
 * advances, and the value readers depend on the open_ and eof_ flags. Writes go through execute,
 * which wraps the statement in a Transaction.
 */
#include "platform/db/Query.h"

#include "platform/db/Transaction.h"

#include <QSqlField>

namespace pdv::db {

// Integers count as whole units and ignore scale. Text is parsed as decimal first, avoiding a trip
// through double, and falls back to double if parsing fails. A scale outside 0 to kDecimals
// becomes kDecimals.
Currency toCurrency(const QVariant& v, int scale)
{
    if (v.isNull() || !v.isValid()) return {};
    if (scale < 0 || scale > Currency::kDecimals) scale = Currency::kDecimals;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return Currency::units(v.toLongLong());
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const std::string s = v.toString().trimmed().toStdString();
        if (auto c = Currency::parse(s, Rounding::HalfAwayFromZero)) return c->rounded(scale, Rounding::HalfAwayFromZero);
        return Currency::fromDouble(v.toDouble(), scale);
    }
    default:
        return Currency::fromDouble(v.toDouble(), scale);
    }
}

QVariant fromCurrency(Currency c)
{
    // The driver scales the double by the column's 10^scale and rounds, which
    // is exact for every amount with at most four decimals below 10^11.
    return QVariant(c.toDouble());
}

QString applyMarkers(const QString& sql, const QString& where, const QString& ordem)
{
    QString s = sql;
    // The where text goes in first, so an order marker inside it is also replaced when ordem is
    // given.
    if (!where.trimmed().isEmpty()) s.replace(QLatin1String("/*where*/"), u' ' + where.trimmed());
    if (!ordem.trimmed().isEmpty()) s.replace(QLatin1String("/*ordem*/"), u' ' + ordem.trimmed());
    return s;
}

Query::Query(Connection& db, const QString& sql) : db_(db), sql_(sql) {}

Query abre(Connection& db, const QString& sql, const QVariantMap& params)
{
    Query q(db, sql);
    q.setParams(params);
    q.open();
    return q;
}

void Query::close()
{
    c_.reset();
    rec_.clear();
    escalas_.clear();
    index_.clear();
    open_ = false;
    eof_ = true;
}

// Clauses and parameters belong to the old text and are cleared with it, so set them after this
// call.
void Query::setSQL(const QString& sql)
{
    close();
    sql_ = sql;
    where_.clear();
    ordem_.clear();
    params_.clear();
}

void Query::setParam(const QString& name, const QVariant& value)
{
    // One leading colon is dropped, so ":id" and "id" set the same parameter and the later value
    // wins.
    params_.insert(name.startsWith(u':') ? name.mid(1) : name, value);
}

void Query::setParams(const QVariantMap& params)
{
    for (auto it = params.begin(); it != params.end(); ++it) setParam(it.key(), it.value());
}

void Query::open()
{
    // Closing first means a statement that fails to start leaves the query closed and at eof, not
    // showing old rows.
    close();
    c_ = std::make_unique<Cursor>(db_, finalSql(), params_);
    open_ = true;
    rec_ = c_->record();
    escalas_.clear();
    index_.clear();
    eof_ = !c_->next();
}

int Query::execute()
{
    // The whole block may run again after a reconnect, so it rebuilds its transaction and cursor
    // each time. The row count is read before the cursor closes, and the cursor closes before the
    // commit.
    return db_.withReconnect([&] {
        close();
        Transaction tx(db_);
        Cursor c(db_, finalSql(), params_);
        const int n = c.rowsAffected();
        c.close();
        tx.commit();
        return n;
    });
}

QSqlRecord Query::record() const
{
    QSqlRecord r = rec_;
    if (open_ && !eof_)
        for (int i = 0; i < r.count(); ++i) r.setValue(i, c_->value(i));
    return r;
}

void Query::next()
{
    if (!open_ || eof_) return;
    eof_ = !c_->next();
}

int Query::fieldIndex(const QString& field) const
{
    auto it = index_.constFind(field);
    if (it != index_.constEnd()) return *it;
    // indexOf ignores case while the cache key does not, so "Id" and "ID" get separate entries
    // with the same position.
    const int i = rec_.indexOf(field);
    if (i < 0) throw DbError(QStringLiteral("Campo inexistente na consulta: ") + field);
    index_.insert(field, i);
    return i;
}

QVariant Query::value(const QString& field) const
{
    // With no current row the result is null before the name is checked, so a misspelt field
    // throws only when there is a row.
    if (!open_ || eof_) return {};
    return c_->value(fieldIndex(field));
}

Currency Query::currency(const QString& field) const
{
    if (!open_ || eof_) return {};
    const int i = fieldIndex(field);
    if (escalas_.empty()) {
        escalas_.resize(size_t(rec_.count()));
        for (int k = 0; k < rec_.count(); ++k) {
            const int precision = rec_.field(k).precision();
            // A negative precision means the driver gave no scale, and 4 is used: a column
            // reporting 2 rounds to 2 places, one reporting -1 to 4.
            escalas_[size_t(k)] = precision >= 0 ? precision : 4;
        }
    }
    return toCurrency(c_->value(i), escalas_[size_t(i)]);
}

}  // namespace pdv::db
