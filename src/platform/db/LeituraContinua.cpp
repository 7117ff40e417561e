#include "platform/db/LeituraContinua.h"

#include "platform/db/FirebirdEngine.h"
#include "platform/db/Query.h"

#include <QDateTime>
#include <QHash>
#include <QTime>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <ibase.h>

namespace pdv::db {

Currency LinhaLida::numero(int c) const { return toCurrency(valor(c), Currency::kDecimals); }

namespace {

struct LiberaSqlda {
    void operator()(XSQLDA* d) const { std::free(d); }
};
using Sqlda = std::unique_ptr<XSQLDA, LiberaSqlda>;

Sqlda novoSqlda(int n)
{
    n = std::max(1, n);
    Sqlda da(static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n))));
    da->version = SQLDA_VERSION1;
    da->sqln = static_cast<ISC_SHORT>(n);
    return da;
}

QString textoDoErro(const ISC_STATUS* status)
{
    QString r;
    const ISC_STATUS* p = status;
    char buf[512];
    while (fb_interpret(buf, sizeof buf, &p) > 0) {
        if (!r.isEmpty()) r += QLatin1Char(' ');
        r += QString::fromUtf8(buf);
    }
    return r;
}

[[noreturn]] void falha(const ISC_STATUS* status, const QString& sql)
{
    throw DbError(textoDoErro(status), QString::number(isc_sqlcode(status)), sql);
}

// ":NOME" outside quotes becomes "?"; the names in order of appearance.
QByteArray posicional(const QString& sql, std::vector<QString>& nomes)
{
    QString r;
    r.reserve(sql.size());
    QChar aspa;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!aspa.isNull()) {
            if (c == aspa) aspa = QChar();
            r += c;
        } else if (c == u'\'' || c == u'"') {
            aspa = c;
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

struct Comando {
    isc_stmt_handle stmt = 0;
    std::vector<QString> nomes;
    Sqlda entrada, saida;
    std::vector<QByteArray> bufSaida;
    std::vector<ISC_SHORT> indSaida;
    // Input as described: text parameters keep their declared length.
    std::vector<ISC_SHORT> tipoEntrada, tamEntrada, subEntrada;
};

}  // namespace

struct LeituraContinua::Estado {
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    QHash<QString, std::shared_ptr<Comando>> comandos;

    ~Estado() { fechar(); }
    void fechar()
    {
        ISC_STATUS_ARRAY st{};
        for (auto& c : comandos)
            if (c->stmt) isc_dsql_free_statement(st, &c->stmt, DSQL_drop);
        comandos.clear();
        if (tr) {
            if (isc_commit_transaction(st, &tr)) isc_rollback_transaction(st, &tr);
            tr = 0;
        }
        if (db) isc_detach_database(st, &db);
        db = 0;
    }
};

LeituraContinua::LeituraContinua(const ConnectionParams& p) : params_(p) {}

LeituraContinua::~LeituraContinua() = default;

void LeituraContinua::fechar() { e_.reset(); }

std::vector<LinhaLida> LeituraContinua::ler(const QString& sql, const QVariantMap& params)
{
    try {
        return lerUmaVez(sql, params);
    } catch (const DbError& e) {
        if (!e.isConnectionLost()) throw;
        fechar();
        return lerUmaVez(sql, params);
    }
}

std::vector<LinhaLida> LeituraContinua::lerUmaVez(const QString& sql, const QVariantMap& params)
{
    ISC_STATUS_ARRAY st{};
    if (!e_) {
        auto e = std::make_unique<Estado>();
        if (params_.embedded()) prepareEmbeddedEngine();
        QByteArray dpb;
        dpb.append(char(isc_dpb_version1));
        const auto poe = [&](char tag, const QByteArray& v) {
            dpb.append(tag).append(char(std::min<qsizetype>(v.size(), 255))).append(v.left(255));
        };
        poe(char(isc_dpb_user_name), params_.user.toUtf8());
        if (!params_.password.isEmpty()) poe(char(isc_dpb_password), params_.password.toUtf8());
        poe(char(isc_dpb_lc_ctype), QByteArrayLiteral("UTF8"));
        if (!params_.role.isEmpty()) poe(char(isc_dpb_sql_role_name), params_.role.toUtf8());
        const QByteArray caminho = params_.connectionString().toUtf8();
        if (isc_attach_database(st, 0, caminho.constData(), &e->db, short(dpb.size()), dpb.constData())) falha(st, sql);
        static const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                   isc_tpb_nowait};
        if (isc_start_transaction(st, &e->tr, 1, &e->db, short(sizeof tpb), tpb)) falha(st, sql);
        e_ = std::move(e);
    }
    auto& cache = e_->comandos;
    std::shared_ptr<Comando> c = cache.value(sql);
    if (!c) {
        // A screen prepares a handful of texts; a bound keeps odd callers
        // from piling statements up on the server.
        if (cache.size() >= 32) {
            for (auto& v : cache)
                if (v->stmt) isc_dsql_free_statement(st, &v->stmt, DSQL_drop);
            cache.clear();
        }
        c = std::make_shared<Comando>();
        const QByteArray texto = posicional(sql, c->nomes);
        if (isc_dsql_allocate_statement(st, &e_->db, &c->stmt)) falha(st, sql);
        c->saida = novoSqlda(24);
        if (isc_dsql_prepare(st, &e_->tr, &c->stmt, 0, texto.constData(), SQL_DIALECT_V6, c->saida.get())) {
            ISC_STATUS_ARRAY s2{};
            isc_dsql_free_statement(s2, &c->stmt, DSQL_drop);
            falha(st, sql);
        }
        if (c->saida->sqld > c->saida->sqln) {
            c->saida = novoSqlda(c->saida->sqld);
            if (isc_dsql_describe(st, &c->stmt, SQLDA_VERSION1, c->saida.get())) falha(st, sql);
        }
        c->entrada = novoSqlda(int(c->nomes.size()));
        if (isc_dsql_describe_bind(st, &c->stmt, SQLDA_VERSION1, c->entrada.get())) falha(st, sql);
        if (c->entrada->sqld != ISC_SHORT(c->nomes.size())) throw DbError(QStringLiteral("Parâmetros da consulta não conferem."), {}, sql);
        for (int i = 0; i < c->entrada->sqld; ++i) {
            const XSQLVAR& v = c->entrada->sqlvar[i];
            c->tipoEntrada.push_back(ISC_SHORT(v.sqltype & ~1));
            c->tamEntrada.push_back(v.sqllen);
            c->subEntrada.push_back(v.sqlsubtype);
        }
        const int n = c->saida->sqld;
        c->bufSaida.resize(size_t(n));
        c->indSaida.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            XSQLVAR& v = c->saida->sqlvar[i];
            int tam = v.sqllen;
            if ((v.sqltype & ~1) == SQL_VARYING) tam += 2;
            c->bufSaida[size_t(i)] = QByteArray(std::max(tam, 8), '\0');
            v.sqldata = c->bufSaida[size_t(i)].data();
            v.sqlind = &c->indSaida[size_t(i)];
        }
        cache.insert(sql, c);
    }

    // Input values, converted by the engine to each parameter's type.
    std::vector<QByteArray> bufEntrada(c->nomes.size());
    std::vector<ISC_SHORT> indEntrada(c->nomes.size(), 0);
    for (size_t i = 0; i < c->nomes.size(); ++i) {
        XSQLVAR& v = c->entrada->sqlvar[i];
        const QVariant val = params.value(c->nomes[i]);
        v.sqlind = &indEntrada[i];
        v.sqlscale = 0;
        v.sqlsubtype = 0;
        QByteArray& b = bufEntrada[i];
        if (!val.isValid() || val.isNull()) {
            indEntrada[i] = -1;
            v.sqltype = SQL_TEXT | 1;
            v.sqllen = 0;
            b = QByteArray(1, '\0');
        } else if (val.typeId() == QMetaType::Int || val.typeId() == QMetaType::LongLong || val.typeId() == QMetaType::UInt
                   || val.typeId() == QMetaType::Short) {
            const ISC_INT64 x = val.toLongLong();
            b = QByteArray(reinterpret_cast<const char*>(&x), sizeof x);
            v.sqltype = SQL_INT64 | 1;
            v.sqllen = sizeof x;
        } else if (val.typeId() == QMetaType::Double) {
            const double x = val.toDouble();
            b = QByteArray(reinterpret_cast<const char*>(&x), sizeof x);
            v.sqltype = SQL_DOUBLE | 1;
            v.sqllen = sizeof x;
        } else if (val.typeId() == QMetaType::QDate) {
            const QDate d = val.toDate();
            std::tm t{};
            t.tm_year = d.year() - 1900;
            t.tm_mon = d.month() - 1;
            t.tm_mday = d.day();
            ISC_DATE x = 0;
            isc_encode_sql_date(&t, &x);
            b = QByteArray(reinterpret_cast<const char*>(&x), sizeof x);
            v.sqltype = SQL_TYPE_DATE | 1;
            v.sqllen = sizeof x;
        } else {
            b = val.toString().toUtf8();
            const ISC_SHORT tipo = c->tipoEntrada[i];
            if (tipo == SQL_TEXT || tipo == SQL_VARYING) {
                // As the driver binds text: cut to the parameter's declared
                // length, on a character boundary.
                const int max = c->tamEntrada[i];
                if (b.size() > max) {
                    int n = max;
                    while (n > 0 && (uchar(b[n]) & 0xC0) == 0x80) --n;
                    b.truncate(n);
                }
                v.sqlsubtype = c->subEntrada[i];
            }
            v.sqltype = SQL_TEXT | 1;
            v.sqllen = ISC_SHORT(b.size());
            if (b.isEmpty()) b = QByteArray(1, '\0'), v.sqllen = 0;
        }
        v.sqldata = b.data();
    }

    if (isc_dsql_execute(st, &e_->tr, &c->stmt, SQLDA_VERSION1, c->nomes.empty() ? nullptr : c->entrada.get())) falha(st, sql);
    std::vector<LinhaLida> linhas;
    XSQLDA* da = c->saida.get();
    for (;;) {
        const ISC_STATUS r = isc_dsql_fetch(st, &c->stmt, SQLDA_VERSION1, da);
        if (r == 100) break;
        if (r) {
            ISC_STATUS_ARRAY s2{};
            isc_dsql_free_statement(s2, &c->stmt, DSQL_close);
            falha(st, sql);
        }
        std::vector<QVariant> linha;
        linha.reserve(size_t(da->sqld));
        for (int i = 0; i < da->sqld; ++i) {
            const XSQLVAR& v = da->sqlvar[i];
            if ((v.sqltype & 1) && *v.sqlind < 0) {
                linha.emplace_back();
                continue;
            }
            const char* d = v.sqldata;
            const auto escala = [&](qint64 x) -> QVariant {
                if (v.sqlscale >= 0) return v.sqllen <= 4 ? QVariant(int(x)) : QVariant(qlonglong(x));
                return double(x) / std::pow(10.0, -v.sqlscale);
            };
            switch (v.sqltype & ~1) {
            case SQL_TEXT: {
                // CHAR's padding is no part of the value.
                int n = v.sqllen;
                while (n > 0 && d[n - 1] == ' ') --n;
                linha.emplace_back(QString::fromUtf8(d, n));
                break;
            }
            case SQL_VARYING: {
                ISC_SHORT n;
                std::memcpy(&n, d, sizeof n);
                linha.emplace_back(QString::fromUtf8(d + 2, n));
                break;
            }
            case SQL_SHORT: {
                ISC_SHORT x;
                std::memcpy(&x, d, sizeof x);
                linha.push_back(escala(x));
                break;
            }
            case SQL_LONG: {
                ISC_LONG x;
                std::memcpy(&x, d, sizeof x);
                linha.push_back(escala(x));
                break;
            }
            case SQL_INT64: {
                ISC_INT64 x;
                std::memcpy(&x, d, sizeof x);
                linha.push_back(escala(x));
                break;
            }
            case SQL_FLOAT: {
                float x;
                std::memcpy(&x, d, sizeof x);
                linha.emplace_back(double(x));
                break;
            }
            case SQL_DOUBLE:
            case SQL_D_FLOAT: {
                double x;
                std::memcpy(&x, d, sizeof x);
                linha.emplace_back(x);
                break;
            }
            case SQL_TYPE_DATE: {
                std::tm t{};
                isc_decode_sql_date(reinterpret_cast<const ISC_DATE*>(d), &t);
                linha.emplace_back(QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday));
                break;
            }
            case SQL_TYPE_TIME: {
                ISC_TIME x;
                std::memcpy(&x, d, sizeof x);
                linha.emplace_back(QTime::fromMSecsSinceStartOfDay(int(x / 10)));
                break;
            }
            case SQL_TIMESTAMP: {
                ISC_TIMESTAMP x;
                std::memcpy(&x, d, sizeof x);
                std::tm t{};
                isc_decode_sql_date(&x.timestamp_date, &t);
                linha.emplace_back(QDateTime(QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday),
                                             QTime::fromMSecsSinceStartOfDay(int(x.timestamp_time / 10))));
                break;
            }
            case SQL_BOOLEAN:
                linha.emplace_back(*d != 0);
                break;
            default: {
                ISC_STATUS_ARRAY s2{};
                isc_dsql_free_statement(s2, &c->stmt, DSQL_close);
                throw DbError(QStringLiteral("Tipo de coluna não suportado na consulta."), {}, sql);
            }
            }
        }
        linhas.emplace_back(std::move(linha));
    }
    isc_dsql_free_statement(st, &c->stmt, DSQL_close);
    return linhas;
}

}  // namespace pdv::db
