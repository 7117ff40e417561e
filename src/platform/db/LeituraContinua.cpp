/*
 * Serves lookups through the Firebird C API, reusing one attachment, one open transaction and a
 * cache of prepared statements keyed by SQL text. ler passes each read to lerUmaVez, which
 * attaches if needed, finds or prepares the statement, binds the values, executes it and copies
 * the rows out before closing the cursor. Estado owns the handles, so resetting it discards
 * everything tied to a lost connection. No lock guards the handles or the cache, so calls on one
 * object must not overlap.
 */
#include "platform/db/LeituraContinua.h"

#include "platform/db/FirebirdEngine.h"
#include "platform/db/Query.h"
#include "platform/db/ValoresFirebird.h"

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

using fb::falha;

// A prepared statement with its input and output descriptors. It has no destructor that frees
// stmt, so whoever discards one must drop the handle first.
struct ComandoLeitura {
    isc_stmt_handle stmt = 0;
    std::vector<QString> nomes;
    fb::Entrada entrada;
    fb::Saida saida;
};

}  // namespace

struct LeituraContinua::Estado {
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    QHash<QString, std::shared_ptr<ComandoLeitura>> comandos;

    ~Estado() { fechar(); }
    // Order matters: statements are dropped while the attachment still exists, then the
    // transaction ends, then the database is detached. Errors land in a local status and are not
    // raised, because the destructor runs this too, possibly on a broken connection.
    void fechar()
    {
        ISC_STATUS_ARRAY st{};
        for (auto& c : comandos)
            if (c->stmt) isc_dsql_free_statement(st, &c->stmt, DSQL_drop);
        comandos.clear();
        if (tr) {
            // A failed commit leaves the handle set, so a rollback is tried before detaching.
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
        // Repeating is harmless because nothing was returned yet. Other errors, and a second
        // failure, go to the caller.
        if (!e.isConnectionLost()) throw;
        fechar();
        return lerUmaVez(sql, params);
    }
}

std::vector<LinhaLida> LeituraContinua::lerUmaVez(const QString& sql, const QVariantMap& params)
{
    ISC_STATUS_ARRAY st{};
    if (!e_) {
        // Built in a local and moved to e_ once the transaction has started. If attaching or
        // starting throws, the local's destructor cleans up and e_ stays empty, so the next read
        // starts over.
        auto e = std::make_unique<Estado>();
        if (params_.embedded()) prepareEmbeddedEngine();
        QByteArray dpb;
        dpb.append(char(isc_dpb_version1));
        // Each entry is a tag, one length byte and the value. One byte holds at most 255, hence
        // the cut: a 300-byte value would go in as its first 255 bytes.
        const auto poe = [&](char tag, const QByteArray& v) {
            dpb.append(tag).append(char(std::min<qsizetype>(v.size(), 255))).append(v.left(255));
        };
        poe(char(isc_dpb_user_name), params_.user.toUtf8());
        if (!params_.password.isEmpty()) poe(char(isc_dpb_password), params_.password.toUtf8());
        poe(char(isc_dpb_lc_ctype), QByteArrayLiteral("UTF8"));
        if (!params_.role.isEmpty()) poe(char(isc_dpb_sql_role_name), params_.role.toUtf8());
        const QByteArray caminho = params_.connectionString().toUtf8();
        if (isc_attach_database(st, 0, caminho.constData(), &e->db, short(dpb.size()), dpb.constData())) falha(st, "Error opening database", sql);
        static const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                   isc_tpb_nowait};
        if (isc_start_transaction(st, &e->tr, 1, &e->db, short(sizeof tpb), tpb)) falha(st, "Could not start transaction", sql);
        e_ = std::move(e);
    }
    auto& cache = e_->comandos;
    std::shared_ptr<ComandoLeitura> c = cache.value(sql);
    if (!c) {
        // A screen prepares a handful of texts; a bound keeps odd callers
        // from piling statements up on the server.
        if (cache.size() >= 32) {
            // At 32 texts the whole cache is emptied and the handles dropped; the 33rd distinct
            // text then starts a new one.
            for (auto& v : cache)
                if (v->stmt) isc_dsql_free_statement(st, &v->stmt, DSQL_drop);
            cache.clear();
        }
        c = std::make_shared<ComandoLeitura>();
        const QByteArray texto = fb::posicional(sql, c->nomes);
        if (isc_dsql_allocate_statement(st, &e_->db, &c->stmt)) falha(st, "Could not allocate statement", sql);
        c->saida.da = fb::novoSqlda(24);
        if (isc_dsql_prepare(st, &e_->tr, &c->stmt, 0, texto.constData(), SQL_DIALECT_V6, c->saida.da.get())) {
            // A second status array keeps the prepare error in st for falha. The statement is
            // dropped here because it is not cached yet and nothing else would free it.
            ISC_STATUS_ARRAY s2{};
            isc_dsql_free_statement(s2, &c->stmt, DSQL_drop);
            falha(st, "Could not prepare statement", sql);
        }
        fb::descrever(&c->stmt, c->saida, c->entrada, c->nomes.size(), sql);
        cache.insert(sql, c);
    }

    std::vector<QVariant> valores(c->nomes.size());
    // Values follow the order of nomes, not of the map. A name absent from params yields an
    // invalid QVariant.
    for (size_t i = 0; i < c->nomes.size(); ++i) valores[i] = params.value(c->nomes[i]);
    fb::vincular(c->entrada, valores, &e_->db, &e_->tr, sql);
    if (isc_dsql_execute(st, &e_->tr, &c->stmt, SQLDA_VERSION1, c->nomes.empty() ? nullptr : c->entrada.da.get()))
        falha(st, "Unable to execute query", sql);
    std::vector<LinhaLida> linhas;
    XSQLDA* da = c->saida.da.get();
    try {
        for (;;) {
            const ISC_STATUS r = isc_dsql_fetch(st, &c->stmt, SQLDA_VERSION1, da);
            // 100 is the fetch code for no more rows, not an error.
            if (r == 100) break;
            if (r) falha(st, "Could not fetch next item", sql);
            std::vector<QVariant> linha;
            linha.reserve(size_t(da->sqld));
            for (int i = 0; i < da->sqld; ++i) linha.push_back(fb::lerValor(da->sqlvar[i], &e_->db, &e_->tr, sql));
            linhas.emplace_back(std::move(linha));
        }
    } catch (...) {
        // An open cursor would make the next execute of this cached statement fail. DSQL_close
        // ends the cursor but keeps the statement prepared.
        ISC_STATUS_ARRAY s2{};
        isc_dsql_free_statement(s2, &c->stmt, DSQL_close);
        throw;
    }
    isc_dsql_free_statement(st, &c->stmt, DSQL_close);
    return linhas;
}

}  // namespace pdv::db
