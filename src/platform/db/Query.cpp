#include "platform/db/Query.h"

#include "platform/db/Transaction.h"

#include <QSqlError>
#include <QSqlField>
#include <cmath>

namespace pdv::db {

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
    if (!where.trimmed().isEmpty()) s.replace(QLatin1String("/*where*/"), u' ' + where.trimmed());
    if (!ordem.trimmed().isEmpty()) s.replace(QLatin1String("/*ordem*/"), u' ' + ordem.trimmed());
    return s;
}

Query::Query(Connection& db, const QString& sql) : db_(db), q_(db.database()), sql_(sql) {}

void Query::close()
{
    q_.clear();
    rec_.clear();
    index_.clear();
    open_ = false;
    eof_ = true;
}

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
    params_.insert(name.startsWith(u':') ? name.mid(1) : name, value);
}

void Query::setParams(const QVariantMap& params)
{
    for (auto it = params.begin(); it != params.end(); ++it) setParam(it.key(), it.value());
}

void Query::prepare()
{
    close();
    q_ = QSqlQuery(db_.database());
    q_.setForwardOnly(true);
    const QString text = finalSql();
    if (!q_.prepare(text)) throw DbError(q_.lastError().text(), q_.lastError().nativeErrorCode(), text);
    for (auto it = params_.begin(); it != params_.end(); ++it) q_.bindValue(u':' + it.key(), it.value());
}

void Query::open()
{
    db_.withReconnect([&] {
        prepare();
        if (!q_.exec()) throw DbError(q_.lastError().text(), q_.lastError().nativeErrorCode(), finalSql());
    });
    open_ = true;
    rec_ = q_.record();
    index_.clear();
    eof_ = !q_.next();
}

int Query::execute()
{
    return db_.withReconnect([&] {
        Transaction tx(db_);
        prepare();
        if (!q_.exec()) throw DbError(q_.lastError().text(), q_.lastError().nativeErrorCode(), finalSql());
        const int n = q_.numRowsAffected();
        q_.finish();
        tx.commit();
        return n;
    });
}

void Query::next()
{
    if (!open_ || eof_) return;
    eof_ = !q_.next();
}

int Query::fieldIndex(const QString& field) const
{
    auto it = index_.constFind(field);
    if (it != index_.constEnd()) return *it;
    const int i = rec_.indexOf(field);
    if (i < 0) throw DbError(QStringLiteral("Campo inexistente na consulta: ") + field);
    index_.insert(field, i);
    return i;
}

QVariant Query::value(const QString& field) const
{
    if (!open_ || eof_) return {};
    return q_.value(fieldIndex(field));
}

Currency Query::currency(const QString& field) const
{
    if (!open_ || eof_) return {};
    const int i = fieldIndex(field);
    const int precision = rec_.field(i).precision();
    return toCurrency(q_.value(i), precision >= 0 ? precision : 4);
}

}  // namespace pdv::db
