#include "platform/db/Cursor.h"

#include "platform/db/ConexaoNativa.h"

#include <QSqlDriver>
#include <cstring>

namespace pdv::db {

using fb::falha;

void Connection::Nativo::esquecerComandos()
{
    ISC_STATUS_ARRAY st{};
    for (auto& lista : comandos)
        for (auto& c : lista) {
            if (c->emUso) {
                c->descartar = true;
                continue;
            }
            if (c->stmt) isc_dsql_free_statement(st, &c->stmt, DSQL_drop);
        }
    comandos.clear();
    guardados = 0;
}

void Connection::Nativo::encerrar()
{
    ISC_STATUS_ARRAY st{};
    for (auto& lista : comandos)
        for (auto& c : lista) {
            if (c->stmt) isc_dsql_free_statement(st, &c->stmt, DSQL_drop);
            c->stmt = 0;
            c->descartar = true;
        }
    comandos.clear();
    guardados = 0;
    precisamEscrita.clear();
    ddlNaTransacao = false;
    if (tr && isc_rollback_transaction(st, &tr)) tr = 0;
    if (leitura && isc_commit_transaction(st, &leitura) && isc_rollback_transaction(st, &leitura)) leitura = 0;
    tr = leitura = 0;
    db = 0;
    ++geracao;
}

isc_tr_handle* Connection::Nativo::transacaoDeLeitura()
{
    if (!leitura) {
        ISC_STATUS_ARRAY st{};
        static const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                   isc_tpb_nowait};
        if (isc_start_transaction(st, &leitura, 1, &db, short(sizeof tpb), tpb))
            falha(st, "Could not start transaction", {});
    }
    return &leitura;
}

void Connection::Nativo::confirmar()
{
    ISC_STATUS_ARRAY st{};
    if (tr && isc_commit_transaction(st, &tr)) falha(st, "Unable to commit transaction", {});
    tr = 0;
    if (ddlNaTransacao) esquecerComandos();
    ddlNaTransacao = false;
}

void Connection::Nativo::desfazer()
{
    ISC_STATUS_ARRAY st{};
    if (tr && isc_rollback_transaction(st, &tr)) {
        // A lost attachment: the transaction is gone with it.
    }
    tr = 0;
    if (ddlNaTransacao) esquecerComandos();
    ddlNaTransacao = false;
}

qint64 Connection::comandosPreparados() const { return n_ ? n_->preparados : 0; }

void Connection::esquecerComandos()
{
    if (n_) n_->esquecerComandos();
}

namespace {

Connection::Nativo& nativo(Connection& db, std::unique_ptr<Connection::Nativo>& n)
{
    if (!n || !n->db) throw DbError(QStringLiteral("O banco de dados não está conectado."));
    return *n;
}

int tipoDoComando(isc_stmt_handle* stmt, const QString& sql)
{
    ISC_STATUS_ARRAY st{};
    const char pedido[] = {isc_info_sql_stmt_type};
    char resposta[16] = {};
    if (isc_dsql_sql_info(st, stmt, sizeof pedido, pedido, sizeof resposta, resposta))
        falha(st, "Could not get statement info", sql);
    if (resposta[0] != isc_info_sql_stmt_type) return 0;
    const short n = short(isc_vax_integer(resposta + 1, 2));
    return int(isc_vax_integer(resposta + 3, n));
}

int linhasAfetadas(isc_stmt_handle* stmt, int tipo)
{
    if (tipo == isc_info_sql_stmt_select || tipo == isc_info_sql_stmt_select_for_upd) return 0;
    ISC_STATUS_ARRAY st{};
    const char pedido[] = {isc_info_sql_records};
    char resposta[64] = {};
    if (isc_dsql_sql_info(st, stmt, sizeof pedido, pedido, sizeof resposta, resposta)) return -1;
    if (resposta[0] != isc_info_sql_records) return -1;
    int ins = 0, upd = 0, del = 0;
    for (const char* p = resposta + 3; *p != isc_info_end && p < resposta + sizeof resposta - 3;) {
        const char item = *p++;
        const short n = short(isc_vax_integer(p, 2));
        p += 2;
        const int v = int(isc_vax_integer(p, n));
        p += n;
        if (item == isc_info_req_insert_count) ins = v;
        else if (item == isc_info_req_update_count) upd = v;
        else if (item == isc_info_req_delete_count) del = v;
    }
    switch (tipo) {
    case isc_info_sql_stmt_insert: return ins;
    case isc_info_sql_stmt_update: return upd;
    case isc_info_sql_stmt_delete: return del;
    default: return -1;
    }
}

bool ehDdl(int tipo) { return tipo == isc_info_sql_stmt_ddl || tipo == isc_info_sql_stmt_set_generator; }

}  // namespace

struct Cursor::Estado {
    Connection* db = nullptr;
    std::shared_ptr<Comando> c;
    quint64 geracao = 0;
    isc_tr_handle propria = 0;  // own read-write transaction (outside a guard)
    isc_tr_handle* tr = nullptr;
    bool aberto = false;        // the engine's cursor is open
    bool pendente = false;      // linha holds a row next() has not given yet
    bool atual = false;         // linha is the current row
    bool recusadaNaLeitura = false;  // the read-only transaction refused the fetch
    std::vector<QVariant> linha;
    QSqlRecord registro;

    bool mesmaConexao() const { return db->n_ && db->n_->geracao == geracao; }

    bool buscar(const QString& sql)
    {
        ISC_STATUS_ARRAY st{};
        XSQLDA* da = c->saida.da.get();
        const ISC_STATUS r = isc_dsql_fetch(st, &c->stmt, SQLDA_VERSION1, da);
        if (r == 100) return false;
        if (r) {
            recusadaNaLeitura = fb::temCodigo(st, isc_read_only_trans);
            falha(st, "Could not fetch next item", sql);
        }
        linha.resize(size_t(da->sqld));
        for (int i = 0; i < da->sqld; ++i) linha[size_t(i)] = fb::lerValor(da->sqlvar[i], &db->n_->db, tr, sql);
        return true;
    }

    // Ends the engine's cursor, commits the own transaction (rolls back
    // when `ok` is false) and gives the statement back.
    void terminar(bool ok)
    {
        if (!c) return;
        ISC_STATUS_ARRAY st{};
        if (mesmaConexao()) {
            if (aberto) isc_dsql_free_statement(st, &c->stmt, DSQL_close);
            aberto = false;
            if (propria) {
                if (!ok || isc_commit_transaction(st, &propria)) {
                    ISC_STATUS_ARRAY s2{};
                    isc_rollback_transaction(s2, &propria);
                }
                propria = 0;
            }
            c->emUso = false;
            if (c->descartar && c->stmt) isc_dsql_free_statement(st, &c->stmt, DSQL_drop);
        }
        c.reset();
        pendente = atual = false;
    }
};

Cursor::Cursor(Connection& db, const QString& sql, const QVariantMap& params)
{
    db.withReconnect([&] { run(db, sql, &params, nullptr); });
}

Cursor::Cursor(Connection& db, const QString& sql, const QVariantList& positional)
{
    db.withReconnect([&] { run(db, sql, nullptr, &positional); });
}

Cursor::Cursor(Connection& db, const QString& sql, SemMarcadores)
{
    db.withReconnect([&] { run(db, sql, nullptr, nullptr, false); });
}

Cursor::~Cursor()
{
    if (e_) e_->terminar(true);
}

void Cursor::close()
{
    if (e_) e_->terminar(true);
}

namespace {

// A free kept statement for the text, or a new one prepared.
std::shared_ptr<Comando> tomar(Connection::Nativo& n, const QString& sql, bool& novo)
{
    ++n.relogio;
    if (auto it = n.comandos.find(sql); it != n.comandos.end())
        for (auto& c : *it)
            if (!c->emUso) {
                c->emUso = true;
                c->usadoEm = n.relogio;
                novo = false;
                return c;
            }
    novo = true;
    const QString mostrado = sql.startsWith(QChar(1)) ? sql.mid(1) : sql;
    auto c = std::make_shared<Comando>();
    c->texto = sql;
    const QByteArray texto = sql.startsWith(QChar(1)) ? sql.mid(1).toUtf8() : fb::posicional(sql, c->nomes);
    ISC_STATUS_ARRAY st{};
    isc_tr_handle* tr = n.tr ? &n.tr : n.transacaoDeLeitura();
    if (isc_dsql_allocate_statement(st, &n.db, &c->stmt)) falha(st, "Could not allocate statement", mostrado);
    c->saida.da = fb::novoSqlda(16);
    if (isc_dsql_prepare(st, tr, &c->stmt, 0, texto.constData(), SQL_DIALECT_V6, c->saida.da.get())) {
        ISC_STATUS_ARRAY s2{};
        isc_dsql_free_statement(s2, &c->stmt, DSQL_drop);
        falha(st, "Could not prepare statement", mostrado);
    }
    ++n.preparados;
    const auto largar = [&] {
        ISC_STATUS_ARRAY s2{};
        isc_dsql_free_statement(s2, &c->stmt, DSQL_drop);
    };
    try {
        fb::descrever(&c->stmt, c->saida, c->entrada, c->nomes.size(), mostrado);
        c->registro = fb::registroDe(c->saida.da.get());
        c->tipo = tipoDoComando(&c->stmt, mostrado);
    } catch (...) {
        largar();
        throw;
    }
    c->emUso = true;
    c->usadoEm = n.relogio;
    if (ehDdl(c->tipo)) {
        // DDL is not kept; the statements kept so far may name the object it
        // changes, which the engine would refuse as in use.
        c->descartar = true;
        n.esquecerComandos();
        return c;
    }
    if (n.guardados >= Connection::Nativo::kMaximoGuardados) {
        // The least recently used free statement makes room.
        std::shared_ptr<Comando> velho;
        for (auto& lista : n.comandos)
            for (auto& k : lista)
                if (!k->emUso && (!velho || k->usadoEm < velho->usadoEm)) velho = k;
        if (velho) {
            auto& lista = n.comandos[velho->texto];
            std::erase(lista, velho);
            if (lista.empty()) n.comandos.remove(velho->texto);
            isc_dsql_free_statement(st, &velho->stmt, DSQL_drop);
            --n.guardados;
        }
    }
    if (n.guardados < Connection::Nativo::kMaximoGuardados) {
        n.comandos[sql].push_back(c);
        ++n.guardados;
    } else {
        c->descartar = true;
    }
    return c;
}

void esquecer(Connection::Nativo& n, const std::shared_ptr<Comando>& c)
{
    auto it = n.comandos.find(c->texto);
    if (it == n.comandos.end()) return;
    if (std::erase(*it, c) > 0) --n.guardados;
    if (it->empty()) n.comandos.erase(it);
    c->descartar = true;
}

}  // namespace

void Cursor::run(Connection& db, const QString& texto, const QVariantMap* named, const QVariantList* positional,
                 bool marcadores)
{
    // The key of a text taken as it stands differs from the same text with markers.
    const QString sql = marcadores ? texto : QChar(1) + texto;
    const QString& mostrado = texto;
    if (e_) e_->terminar(true);
    e_.reset();
    Connection::Nativo& n = nativo(db, db.n_);
    bool novo = false;
    auto e = std::make_unique<Estado>();
    e->db = &db;
    e->geracao = n.geracao;
    e->c = tomar(n, sql, novo);
    e->registro = e->c->registro;

    const std::vector<QString> nomes = e->c->nomes;
    std::vector<QVariant> valores(nomes.size());
    int pos = 0;
    for (size_t i = 0; i < nomes.size(); ++i) {
        if (positional) {
            // A list binds the markers in order, named or not.
            if (pos < positional->size()) valores[i] = positional->at(pos);
            ++pos;
        } else if (named && !nomes[i].isEmpty()) {
            valores[i] = named->value(nomes[i]);
        }
    }

    for (int tentativa = 0;; ++tentativa) {
        Comando& c = *e->c;
        // Rows come through a cursor for a SELECT (with or without FOR
        // UPDATE); other statements with output give one row at once.
        const bool select = c.tipo == isc_info_sql_stmt_select || c.tipo == isc_info_sql_stmt_select_for_upd;
        const bool dentro = db.txDepth_ > 0 && n.tr;
        const bool leitura =
            !dentro && c.tipo == isc_info_sql_stmt_select && !n.precisamEscrita.contains(sql);
        ISC_STATUS_ARRAY st{};
        if (dentro) {
            e->tr = &n.tr;
        } else if (leitura) {
            e->tr = n.transacaoDeLeitura();
        } else {
            if (isc_start_transaction(st, &e->propria, 1, &n.db, 0, nullptr)) {
                e->terminar(false);
                falha(st, "Could not start transaction", mostrado);
            }
            e->tr = &e->propria;
        }
        try {
            fb::vincular(c.entrada, valores, &n.db, e->tr, mostrado);
            XSQLDA* in = c.nomes.empty() ? nullptr : c.entrada.da.get();
            const bool saidaUnica = !select && c.saida.da->sqld > 0;
            ISC_STATUS r = 0;
            if (saidaUnica) r = isc_dsql_execute2(st, e->tr, &c.stmt, SQLDA_VERSION1, in, c.saida.da.get());
            else r = isc_dsql_execute(st, e->tr, &c.stmt, SQLDA_VERSION1, in);
            if (r) {
                if (leitura && fb::temCodigo(st, isc_read_only_trans)) {
                    // A SELECT that writes (a procedure, a sequence): its own
                    // read-write transaction from now on.
                    n.precisamEscrita.insert(sql);
                    continue;
                }
                if (!novo && tentativa == 0 && !dentro && fb::temCodigo(st, isc_bad_stmt_handle)) {
                    // The kept statement no longer stands: prepare it again once.
                    esquecer(n, e->c);
                    e->terminar(false);
                    e = std::make_unique<Estado>();
                    e->db = &db;
                    e->geracao = n.geracao;
                    e->c = tomar(n, sql, novo);
                    e->registro = e->c->registro;
                    continue;
                }
                falha(st, "Unable to execute query", mostrado);
            }
            if (ehDdl(c.tipo)) {
                if (dentro) n.ddlNaTransacao = true;
            }
            rowsAffected_ = linhasAfetadas(&c.stmt, c.tipo);
            if (saidaUnica) {
                auto& da = *c.saida.da;
                e->linha.resize(size_t(da.sqld));
                for (int i = 0; i < da.sqld; ++i) e->linha[size_t(i)] = fb::lerValor(da.sqlvar[i], &n.db, e->tr, mostrado);
                e->pendente = true;
            } else if (select) {
                e->aberto = true;
                try {
                    e->pendente = e->buscar(mostrado);
                } catch (const DbError&) {
                    if (!leitura || !e->recusadaNaLeitura) throw;
                    ISC_STATUS_ARRAY s2{};
                    isc_dsql_free_statement(s2, &c.stmt, DSQL_close);
                    e->aberto = false;
                    n.precisamEscrita.insert(sql);
                    continue;
                }
                if (!e->pendente) {
                    isc_dsql_free_statement(st, &c.stmt, DSQL_close);
                    e->aberto = false;
                }
            }
            if (e->propria && !e->aberto) {
                // A write outside a transaction: committed at once.
                if (isc_commit_transaction(st, &e->propria)) {
                    ISC_STATUS_ARRAY s2{};
                    isc_rollback_transaction(s2, &e->propria);
                    e->propria = 0;
                    falha(st, "Unable to commit transaction", mostrado);
                }
                e->propria = 0;
            }
            if (ehDdl(c.tipo) && !dentro) n.esquecerComandos();
            break;
        } catch (...) {
            if (!e->mesmaConexao()) throw;
            e->terminar(false);
            throw;
        }
    }
    e_ = std::move(e);
}

bool Cursor::next()
{
    if (!e_ || !e_->c) return false;
    Estado& e = *e_;
    if (e.pendente) {
        e.pendente = false;
        e.atual = true;
        return true;
    }
    e.atual = false;
    if (!e.aberto || !e.mesmaConexao()) {
        e.terminar(true);
        return false;
    }
    const QString sql = e.c->texto.startsWith(QChar(1)) ? e.c->texto.mid(1) : e.c->texto;
    bool ha = false;
    try {
        ha = e.buscar(sql);
    } catch (...) {
        e.terminar(false);
        throw;
    }
    if (!ha) {
        e.terminar(true);
        return false;
    }
    e.atual = true;
    return true;
}

int Cursor::columns() const { return record().count(); }

QVariant Cursor::value(int column) const
{
    if (!e_ || !e_->atual || column < 0 || size_t(column) >= e_->linha.size()) return {};
    return e_->linha[size_t(column)];
}

const QSqlRecord& Cursor::record() const
{
    static const QSqlRecord vazio;
    return e_ ? e_->registro : vazio;
}

}  // namespace pdv::db
