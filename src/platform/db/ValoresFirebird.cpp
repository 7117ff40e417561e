/*
 * Moves values between QVariant and the buffers the Firebird client library works on, and turns
 * its status vectors into DbError. posicional rewrites a statement's text to "?" markers and lists
 * the parameter names; once the statement is prepared, descrever sizes the output area and keeps a
 * copy of the input description. vincular fills the input buffers from it before an execution, and
 * lerValor reads the columns of a fetched row. The descriptors hold raw pointers into the vectors
 * of Saida and Entrada, which must outlive the calls using them.
 */
#include "platform/db/ValoresFirebird.h"

#include <QDate>
#include <QDateTime>
#include <QSqlField>
#include <QTime>
#include <QtMath>
#include <cmath>
#include <cstring>
#include <limits>

namespace pdv::db::fb {

// Zeroed, with room for at least one entry, so a statement without parameters still gets a valid
// area. sqln is the capacity offered to the engine; sqld, which the engine fills, may come back
// larger.
Sqlda novoSqlda(int n)
{
    n = std::max(1, n);
    Sqlda da(static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n))));
    if (!da) throw std::bad_alloc();
    da->version = SQLDA_VERSION1;
    da->sqln = static_cast<ISC_SHORT>(n);
    return da;
}

QString textoDoErro(const ISC_STATUS* status)
{
    QString r;
    const ISC_STATUS* p = status;
    char buf[512];
    // fb_interpret moves p on to the next message and returns 0 after the last, so the loop joins
    // the whole chain.
    while (fb_interpret(buf, sizeof buf, &p) > 0) {
        if (!r.isEmpty()) r += QLatin1String(" - ");
        r += QString::fromUtf8(buf);
    }
    return r;
}

void falha(const ISC_STATUS* status, const char* oQue, const QString& sql)
{
    QString texto = textoDoErro(status);
    if (oQue && *oQue) {
        if (!texto.isEmpty()) texto += u' ';
        texto += QLatin1String(oQue);
    }
    throw DbError(texto, QString::number(isc_sqlcode(status)), sql);
}

bool temCodigo(const ISC_STATUS* status, ISC_STATUS codigo)
{
    // Status vector: clusters of (tag, value...) ending with isc_arg_end.
    for (const ISC_STATUS* p = status; *p != isc_arg_end;) {
        const ISC_STATUS tag = *p++;
        if (tag == isc_arg_gds && *p == codigo) return true;
        // A counted string takes two values, length and pointer; the other tags take one. Stepping
        // by the wrong amount would read an argument as a tag.
        if (tag == isc_arg_cstring) p += 2;
        else ++p;
    }
    return false;
}

// Replaces markers outside quotes while copying: "A = :ID and B = ':X' and C = ?" gives "A = ? and
// B = ':X' and C = ?" with the names "ID" and an empty one. A name used twice is listed twice,
// since the engine knows positions and not names.
QByteArray posicional(const QString& sql, std::vector<QString>& nomes)
{
    // Blocks and procedure or trigger definitions use ":name" for their own
    // variables: their text goes as it stands, as Qt's driver sent it.
    const QString inicio = sql.trimmed().left(14).toLower();
    for (const char* p : {"execute block", "create ", "alter ", "recreate "})
        if (inicio.startsWith(QLatin1String(p))) return sql.toUtf8();
    QString r;
    r.reserve(sql.size());
    QChar aspa;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        // A doubled quote inside a literal closes it and reopens it at once, so the text stays
        // quoted up to its real end.
        if (!aspa.isNull()) {
            if (c == aspa) aspa = QChar();
            r += c;
        } else if (c == u'\'' || c == u'"') {
            aspa = c;
            r += c;
        } else if (c == u'?') {
            nomes.emplace_back();
            r += c;
        } else if (c == u':' && i + 1 < sql.size() && (sql[i + 1].isLetter() || sql[i + 1] == u'_')) {
            qsizetype f = i + 1;
            while (f < sql.size() && (sql[f].isLetterOrNumber() || sql[f] == u'_')) ++f;
            nomes.push_back(sql.mid(i + 1, f - i - 1));
            r += u'?';
            i = f - 1;
        } else {
            r += c;
        }
    }
    return r.toUtf8();
}

QMetaType tipoDe(const XSQLVAR& v)
{
    // The low bit of sqltype says whether the column takes nulls; masking it leaves the type code.
    switch (v.sqltype & ~1) {
    case SQL_TEXT:
    case SQL_VARYING: return QMetaType(QMetaType::QString);
    case SQL_SHORT:
    case SQL_LONG: return QMetaType(v.sqlscale < 0 ? QMetaType::Double : QMetaType::Int);
    case SQL_INT64: return QMetaType(v.sqlscale < 0 ? QMetaType::Double : QMetaType::LongLong);
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return QMetaType(QMetaType::Double);
    case SQL_TIMESTAMP: return QMetaType(QMetaType::QDateTime);
    case SQL_TYPE_DATE: return QMetaType(QMetaType::QDate);
    case SQL_TYPE_TIME: return QMetaType(QMetaType::QTime);
    case SQL_BLOB: return QMetaType(QMetaType::QByteArray);
    case SQL_BOOLEAN: return QMetaType(QMetaType::Bool);
    default: return QMetaType();
    }
}

QSqlRecord registroDe(const XSQLDA* da)
{
    QSqlRecord rec;
    for (int i = 0; i < da->sqld; ++i) {
        const XSQLVAR& v = da->sqlvar[i];
        QSqlField f(QString::fromLatin1(v.aliasname, v.aliasname_length).simplified(), tipoDe(v),
                    QString::fromLatin1(v.relname, v.relname_length).simplified());
        f.setLength(v.sqllen);
        f.setPrecision(std::abs(int(v.sqlscale)));
        f.setRequiredStatus((v.sqltype & 1) == 0 ? QSqlField::Required : QSqlField::Optional);
        f.setSqlType(v.sqltype);
        rec.append(f);
    }
    return rec;
}

// Gives each column a zeroed buffer and a null indicator and points the descriptor at them. The
// vectors reach their final size before an address is taken; resizing them afterwards would leave
// the descriptor pointing at freed memory.
void Saida::alocar()
{
    const int n = da->sqld;
    buf.resize(size_t(n));
    ind.assign(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        XSQLVAR& v = da->sqlvar[i];
        int tam = v.sqllen;
        // A VARCHAR arrives as a two-byte length followed by its text, while sqllen counts the
        // text alone: 30 bytes of text need 32.
        if ((v.sqltype & ~1) == SQL_VARYING) tam += 2;
        buf[size_t(i)] = QByteArray(std::max(tam, 8), '\0');
        v.sqldata = buf[size_t(i)].data();
        v.sqlind = &ind[size_t(i)];
    }
}

namespace {

const QDate kDiaZero(1858, 11, 17);  // day 0 of the engine's dates

QDate data(ISC_DATE d) { return kDiaZero.addDays(d); }
// ISC_TIME counts tenths of a millisecond, so noon, 432000000, becomes 43200000 ms.
QTime hora(ISC_TIME t) { return QTime(0, 0).addMSecs(int(t / 10)); }

// Reads up to the end-of-BLOB code. isc_segment is no failure: the segment was longer than buf,
// and the next call brings more of it. Errors are closed with a second status vector so that falha
// still sees the first.
QByteArray lerBlob(ISC_QUAD id, isc_db_handle* db, isc_tr_handle* tr, const QString& sql)
{
    ISC_STATUS_ARRAY st{};
    isc_blob_handle b = 0;
    if (isc_open_blob2(st, db, tr, &b, &id, 0, nullptr)) falha(st, "Unable to open BLOB", sql);
    QByteArray r;
    char buf[32767];
    for (;;) {
        unsigned short n = 0;
        const ISC_STATUS s = isc_get_segment(st, &b, &n, sizeof buf, buf);
        if (s && st[1] != isc_segment) {
            if (st[1] == isc_segstr_eof) break;
            ISC_STATUS_ARRAY s2{};
            isc_close_blob(s2, &b);
            falha(st, "Unable to read BLOB", sql);
        }
        r.append(buf, n);
    }
    isc_close_blob(st, &b);
    return r;
}

// Writes a new BLOB and returns its id, which is what the parameter carries. Segment lengths are
// 16-bit, so 70000 bytes go as 32767, 32767 and 4466; empty data makes a BLOB without segments.
ISC_QUAD gravarBlob(const QByteArray& dados, isc_db_handle* db, isc_tr_handle* tr, const QString& sql)
{
    ISC_STATUS_ARRAY st{};
    isc_blob_handle b = 0;
    ISC_QUAD id{};
    if (isc_create_blob2(st, db, tr, &b, &id, 0, nullptr)) falha(st, "Unable to create BLOB", sql);
    for (qsizetype i = 0; i < dados.size(); i += 32767) {
        const auto n = static_cast<unsigned short>(std::min<qsizetype>(32767, dados.size() - i));
        if (isc_put_segment(st, &b, n, dados.constData() + i)) {
            ISC_STATUS_ARRAY s2{};
            isc_cancel_blob(s2, &b);
            falha(st, "Unable to write BLOB", sql);
        }
    }
    if (isc_close_blob(st, &b)) falha(st, "Unable to write BLOB", sql);
    return id;
}

template <class T>
T lido(const char* d)
{
    T x;
    std::memcpy(&x, d, sizeof x);
    return x;
}

template <class T>
void poe(QByteArray& b, T x)
{
    // This replaces the array, so a pointer taken from it earlier is stale; vincular sets sqldata
    // afterwards.
    b = QByteArray(reinterpret_cast<const char*>(&x), sizeof x);
}

// The driver's rounding of a scaled amount: half up (toward +infinity on a
// tie, so -0.125 goes to -0.12), computed as it computed it.
qint64 arredonda(double d)
{
    if (d >= 0.0) return qint64(d + 0.5);
    // For -12.5, piso is -13, the difference plus a half is 1, and 1 - 13 gives -12. The shift to
    // a positive number is needed because the cast truncates toward zero.
    const qint64 piso = qint64(d - 1);
    return qint64(d - double(piso) + 0.5) + piso;
}

[[noreturn]] void foraDoIntervalo(const QVariant& val, const QString& sql)
{
    throw DbError(QStringLiteral("O valor %1 não cabe no campo inteiro do banco de dados.").arg(val.toString()), {}, sql);
}

// A SMALLINT or INTEGER parameter: scaled from the double and rounded as the
// driver did, or taken as an integer; a value outside the type is refused
// (the driver wrapped it round).
template <class T>
void poeInteiro(QByteArray& b, const QVariant& val, int escala, double fator, const QString& sql)
{
    if (escala < 0) {
        const double x = val.toDouble() * fator;
        // Tested before the cast, as converting an out-of-range double to an integer is undefined;
        // the negated form also refuses NaN.
        if (!(std::abs(x) < double(std::numeric_limits<T>::max()))) foraDoIntervalo(val, sql);
        poe<T>(b, T(arredonda(x)));
        return;
    }
    bool ok = false;
    const qlonglong x = val.toLongLong(&ok);
    if (ok && (x < std::numeric_limits<T>::min() || x > std::numeric_limits<T>::max())) foraDoIntervalo(val, sql);
    poe<T>(b, T(val.toInt()));
}

}  // namespace

QVariant lerValor(const XSQLVAR& v, isc_db_handle* db, isc_tr_handle* tr, const QString& sql)
{
    // The indicator comes first because the data buffer of a null column holds no value; the
    // result keeps the column's type.
    if ((v.sqltype & 1) && *v.sqlind < 0) return QVariant(tipoDe(v));
    const char* d = v.sqldata;
    const auto escala = [&](qint64 x, bool curto) -> QVariant {
        if (v.sqlscale < 0) return double(x) * std::pow(10.0, double(v.sqlscale));
        return curto ? QVariant(int(x)) : QVariant(qlonglong(x));
    };
    switch (v.sqltype & ~1) {
    case SQL_TEXT: return QString::fromUtf8(d, v.sqllen);
    case SQL_VARYING: return QString::fromUtf8(d + 2, lido<ISC_SHORT>(d));
    case SQL_SHORT: return escala(lido<ISC_SHORT>(d), true);
    case SQL_LONG: return escala(lido<ISC_LONG>(d), true);
    case SQL_INT64: return escala(lido<ISC_INT64>(d), false);
    case SQL_FLOAT: return double(lido<float>(d));
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return lido<double>(d);
    case SQL_TYPE_DATE: return data(lido<ISC_DATE>(d));
    case SQL_TYPE_TIME: return hora(lido<ISC_TIME>(d));
    case SQL_TIMESTAMP: {
        const auto x = lido<ISC_TIMESTAMP>(d);
        return QDateTime(data(x.timestamp_date), hora(x.timestamp_time));
    }
    case SQL_BOOLEAN: return bool(*d != 0);
    case SQL_BLOB: return lerBlob(lido<ISC_QUAD>(d), db, tr, sql);
    default: throw DbError(QStringLiteral("Tipo de coluna não suportado na consulta."), {}, sql);
    }
}

// Can be repeated on one statement: the type fields are first restored from descrito, because
// binding a text or a double overwrites sqltype and sqllen in the descriptor. A position without a
// value in valores is bound as null. BLOB parameters are written here, so the transaction must
// already be active.
void vincular(Entrada& e, const std::vector<QVariant>& valores, isc_db_handle* db, isc_tr_handle* tr,
              const QString& sql)
{
    const size_t n = e.descrito.size();
    e.buf.resize(n);
    e.ind.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        XSQLVAR& v = e.da->sqlvar[i];
        const XSQLVAR& desc = e.descrito[i];
        // The nullable bit makes the engine heed the indicator even where the parameter was
        // described as not null.
        v.sqltype = ISC_SHORT(desc.sqltype | 1);
        v.sqlscale = desc.sqlscale;
        v.sqlsubtype = desc.sqlsubtype;
        v.sqllen = desc.sqllen;
        v.sqlind = &e.ind[i];
        QByteArray& b = e.buf[i];
        const QVariant val = i < valores.size() ? valores[i] : QVariant();
        if (!val.isValid() || val.isNull()) {
            e.ind[i] = -1;
            b = QByteArray(std::max<int>(8, desc.sqllen + 2), '\0');
            v.sqldata = b.data();
            continue;
        }
        // Only a scaled parameter (NUMERIC, DECIMAL) uses the factor.
        const double fator = desc.sqlscale < 0 ? std::pow(10.0, double(-desc.sqlscale)) : 1.0;
        switch (desc.sqltype & ~1) {
        case SQL_INT64:
            // For 1.15 with scale -2 the double product is 114.99999999999999; rounding stores 115
            // where a bare cast would store 114.
            if (desc.sqlscale < 0) poe<ISC_INT64>(b, arredonda(val.toDouble() * fator));
            else poe<ISC_INT64>(b, val.toLongLong());
            break;
        case SQL_LONG: poeInteiro<ISC_LONG>(b, val, desc.sqlscale, fator, sql); break;
        case SQL_SHORT: poeInteiro<ISC_SHORT>(b, val, desc.sqlscale, fator, sql); break;
        case SQL_FLOAT: poe<float>(b, val.toFloat()); break;
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            v.sqltype = SQL_DOUBLE | 1;
            v.sqllen = sizeof(double);
            poe<double>(b, val.toDouble());
            break;
        case SQL_TIMESTAMP: {
            const QDateTime t = val.toDateTime();
            ISC_TIMESTAMP x{};
            x.timestamp_date = ISC_DATE(kDiaZero.daysTo(t.date()));
            x.timestamp_time = ISC_TIME(t.time().msecsSinceStartOfDay()) * 10;
            poe(b, x);
            break;
        }
        case SQL_TYPE_DATE: poe<ISC_DATE>(b, ISC_DATE(kDiaZero.daysTo(val.toDate()))); break;
        case SQL_TYPE_TIME: poe<ISC_TIME>(b, ISC_TIME(val.toTime().msecsSinceStartOfDay()) * 10); break;
        case SQL_BOOLEAN: {
            const FB_BOOLEAN x = val.toBool() ? FB_TRUE : FB_FALSE;
            poe(b, x);
            break;
        }
        case SQL_BLOB: {
            const QByteArray bytes = val.typeId() == QMetaType::QString ? val.toString().toUtf8() : val.toByteArray();
            poe(b, gravarBlob(bytes, db, tr, sql));
            break;
        }
        case SQL_TEXT:
        case SQL_VARYING: {
            // The whole text, in the parameter's character set: the engine
            // checks its length in characters and refuses a longer one.
            const QByteArray s = val.toString().toUtf8();
            if (s.size() > 32765) throw DbError(QStringLiteral("Texto longo demais para o banco de dados."), {}, sql);
            // Sent as fixed-length text of exactly s.size() bytes, without a length prefix; the
            // limit above keeps that size within ISC_SHORT.
            v.sqltype = SQL_TEXT | 1;
            v.sqllen = ISC_SHORT(s.size());
            b = s.isEmpty() ? QByteArray(1, '\0') : s;
            break;
        }
        default:
            // Parameters without a type of their own (`? is null`): only the
            // null indicator counts.
            b = QByteArray(std::max<int>(8, desc.sqllen + 2), '\0');
            break;
        }
        // Taken after the switch because its cases replace the contents of b.
        v.sqldata = b.data();
    }
}

// Meant for a statement just prepared, with entrada.descrito still empty: the descriptions are
// appended, and vincular takes their count as the number of parameters.
void descrever(isc_stmt_handle* stmt, Saida& saida, Entrada& entrada, std::size_t parametros, const QString& sql)
{
    ISC_STATUS_ARRAY st{};
    // sqld above sqln means the statement has more columns than the area had slots, so a larger
    // area is allocated and described again.
    if (saida.da->sqld > saida.da->sqln) {
        saida.da = novoSqlda(saida.da->sqld);
        if (isc_dsql_describe(st, stmt, SQLDA_VERSION1, saida.da.get())) falha(st, "Could not describe statement", sql);
    }
    saida.alocar();
    entrada.da = novoSqlda(int(parametros));
    if (isc_dsql_describe_bind(st, stmt, SQLDA_VERSION1, entrada.da.get()))
        falha(st, "Could not describe input statement", sql);
    if (entrada.da->sqld != ISC_SHORT(parametros))
        throw DbError(QStringLiteral("Parâmetros da consulta não conferem."), {}, sql);
    for (int i = 0; i < entrada.da->sqld; ++i) entrada.descrito.push_back(entrada.da->sqlvar[i]);
}

}  // namespace pdv::db::fb
