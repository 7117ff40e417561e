#include "platform/db/Query.h"

#include "platform/db/Transaction.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlField>
#include <QSqlResult>
#include <QTime>
#include <cmath>
#include <cstdlib>
#include <ibase.h>
#include <memory>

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

namespace {

QMetaType typeOf(const XSQLVAR& v)
{
    switch (v.sqltype & ~1) {
    case SQL_TEXT:
    case SQL_VARYING: return QMetaType(QMetaType::QString);
    case SQL_SHORT:
    case SQL_LONG: return QMetaType(v.sqlscale < 0 ? QMetaType::Double : QMetaType::Int);
    case SQL_INT64: return QMetaType(v.sqlscale < 0 ? QMetaType::Double : QMetaType::LongLong);
    case SQL_FLOAT:
    case SQL_DOUBLE: return QMetaType(QMetaType::Double);
    case SQL_TIMESTAMP: return QMetaType(QMetaType::QDateTime);
    case SQL_TYPE_DATE: return QMetaType(QMetaType::QDate);
    case SQL_TYPE_TIME: return QMetaType(QMetaType::QTime);
    case SQL_BLOB: return QMetaType(QMetaType::QByteArray);
    case SQL_BOOLEAN: return QMetaType(QMetaType::Bool);
    default: return QMetaType();
    }
}

struct FreeSqlda {
    void operator()(XSQLDA* p) const { std::free(p); }
};
using Sqlda = std::unique_ptr<XSQLDA, FreeSqlda>;

Sqlda newSqlda(int n)
{
    Sqlda da(static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n))));
    if (!da) throw std::bad_alloc();
    da->version = SQLDA_VERSION1;
    da->sqln = static_cast<ISC_SHORT>(n);
    return da;
}

// Output columns of the statement behind q, or nothing when the driver does
// not hand out a Firebird statement handle.
std::optional<QSqlRecord> describe(const QSqlQuery& q)
{
    const QSqlResult* r = q.result();
    if (!r) return std::nullopt;
    const QVariant h = r->handle();
    if (!h.isValid() || h.metaType().sizeOf() != int(sizeof(isc_stmt_handle))) return std::nullopt;
    isc_stmt_handle stmt = *static_cast<const isc_stmt_handle*>(h.constData());
    if (!stmt) return std::nullopt;
    ISC_STATUS_ARRAY status{};
    Sqlda da = newSqlda(16);
    if (isc_dsql_describe(status, &stmt, SQLDA_VERSION1, da.get())) return std::nullopt;
    if (da->sqld > da->sqln) {
        const int n = da->sqld;
        da = newSqlda(n);
        if (isc_dsql_describe(status, &stmt, SQLDA_VERSION1, da.get())) return std::nullopt;
    }
    QSqlRecord rec;
    for (int i = 0; i < da->sqld; ++i) {
        const XSQLVAR& v = da->sqlvar[i];
        QSqlField f(QString::fromLatin1(v.aliasname, v.aliasname_length).simplified(), typeOf(v),
                    QString::fromLatin1(v.relname, v.relname_length).simplified());
        f.setLength(v.sqllen);
        f.setPrecision(std::abs(int(v.sqlscale)));
        f.setRequiredStatus((v.sqltype & 1) == 0 ? QSqlField::Required : QSqlField::Optional);
        f.setSqlType(v.sqltype);
        rec.append(f);
    }
    return rec;
}

}  // namespace

QSqlRecord columnsOf(const QSqlQuery& q)
{
    if (auto rec = describe(q)) return *rec;
    QSqlRecord rec = q.record();
    rec.clearValues();
    return rec;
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
    rec_ = columnsOf(q_);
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

QSqlRecord Query::record() const
{
    QSqlRecord r = rec_;
    if (open_ && !eof_)
        for (int i = 0; i < r.count(); ++i) r.setValue(i, q_.value(i));
    return r;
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
