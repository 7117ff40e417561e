#include "core/schema/Schema.h"

#include "core/LoginBanco.h"
#include "core/schema/CopiaDoBanco.h"
#include "core/schema/Privilegios.h"
#include "core/schema/TabelasImpressao.h"
#include "core/schema/TravaEstrutura.h"
#include "platform/db/ColunasTabela.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QThread>
#include <algorithm>
#include <deque>
#include <stdexcept>

namespace pdv::core::schema {

QString ident(const char* s) { return QString::fromLatin1(s).toUpper(); }

namespace {

constexpr const char* kVersionTable = "VERSAO_ESQUEMA";
// The key triggers of the tables keyed by a sequence, and the users' view.
// Version 27 keyed the rows by their inserting statement; version 30 tells
// the register's role of the checkouts to the key triggers (29 was the
// last version before it: a database there gets them again).
constexpr int kChaveNoInsert = 30;


}  // namespace

// Bank-slip collection tables (TabelasCobranca.cpp).
std::vector<Table> tabelasCobranca();
// Receivables screens (TabelasReceber.cpp).
std::vector<Table> tabelasReceber();
// Dunning queue's message width (TabelasCobrancaZap.cpp).
std::vector<Table> tabelasCobrancaZap();
// Tax-code lists of the product register (TabelasCadastrosListas.cpp).
std::vector<Table> tabelasCadastrosListas();
// Product register's catalogue token and label switch (TabelasProdutoServicos.cpp).
std::vector<Table> tabelasProdutoServicos();
// Delivery's search by any part of the mobile number (TabelasFoneDelivery.cpp).
std::vector<Table> tabelasFoneDelivery();
// The main data module's remaining shared datasets (TabelasDados.cpp).
std::vector<Table> tabelasDados();

namespace {

std::vector<Table> buildAll()
{
    std::vector<Table> all;
    // One entry per subsystem file of this folder.
    const std::vector<std::vector<Table>> parts = {
        tabelasCore(),
        tabelasAcesso(),
        tabelasVenda(),
        tabelasNFCe(),
        tabelasFechamento(),
        tabelasCobranca(),
        tabelasEstoque(),
        tabelasCaixa(),
        tabelasNumeracao(),  // extends tables defined above
        tabelasServicos(),
        tabelasBalanca(),    // extends VENDAS_TERMINAIS
        tabelasPix(),        // PIX charges; extends EMPRESA and VENDAS_TERMINAIS
        tabelasReceber(),    // extends CRECEBER, CAIXA, PESSOA, EMPRESA
        tabelasSat(),        // extends VENDAS_TERMINAIS and VENDAS_PARAMETROS
        tabelasCadastros(),  // back-office registers; extends PRODUTO, PESSOA, ...
        tabelasVendaDialogos(),
        tabelasCobrancaZap(),  // widens MENSAGEM_ZAP.MENSAGEM
        tabelasPedidos(),    // stored documents a sale imports; order entry, reports
        tabelasSuperTEF(),   // cloud POS settings; extends EMPRESA
        tabelasRestaurante(),
        tabelasCadastrosListas(),
        tabelasProdutoServicos(),  // extends EMPRESA
        tabelasFoneDelivery(),
        tabelasPesquisaProduto(),
        tabelasItemVenda(),  // drops indexes of VENDAS_DETALHE and VENDAS_COMPOSICAO
        tabelasManutencao(),  // extends COMPRA, OS_MASTER, the document details, VENDAS_TERMINAIS
        tabelasPapeis(),      // triggers of the finished sales' rows
        tabelasDados(),       // the main data module's shared datasets
    };
    // A subsystem may add columns and indexes to a table another one defines:
    // a later entry with the same name only extends the first.
    for (const auto& part : parts)
        for (const Table& t : part) {
            auto same = std::find_if(all.begin(), all.end(), [&](const Table& a) { return ident(a.name) == ident(t.name); });
            if (same == all.end()) {
                all.push_back(t);
                continue;
            }
            for (const Column& c : t.columns) {
                auto have = std::find_if(same->columns.begin(), same->columns.end(),
                                         [&](const Column& x) { return ident(x.name) == ident(c.name); });
                if (have == same->columns.end())
                    same->columns.push_back(c);
                else if (c.type.kind == Kind::Varchar && have->type.kind == Kind::Varchar &&
                         c.type.length > have->type.length)
                {
                    have->type = c.type;  // a later subsystem needs it wider; never narrowed
                    have->since = std::max(have->since, c.since);  // the widening is a change of structure
                }
            }
            // Two subsystems may ask for the same index or sequence: it is
            // made once.
            // A later entry may say an index is no longer wanted.
            for (const auto& i : t.indexes) {
                auto have = std::find_if(same->indexes.begin(), same->indexes.end(),
                                         [&](const auto& x) { return ident(x.name) == ident(i.name); });
                if (have == same->indexes.end()) same->indexes.push_back(i);
                else have->droppedIn = std::max(have->droppedIn, i.droppedIn);
            }
            for (const auto& q : t.sequences)
                if (std::none_of(same->sequences.begin(), same->sequences.end(),
                                 [&](const auto& x) { return ident(x.name) == ident(q.name); }))
                    same->sequences.push_back(q);
            for (const auto& g : t.triggers)
                if (std::none_of(same->triggers.begin(), same->triggers.end(),
                                 [&](const auto& x) { return ident(x.name) == ident(g.name); }))
                    same->triggers.push_back(g);
        }
    // The key triggers of the tables keyed by their sequence (texts kept
    // for the program's life: the schema's entries hold plain pointers).
    static std::deque<std::string> textos;
    for (Table& t : all) {
        const QString seq = sequenciaDaChave(t);
        if (seq.isEmpty()) continue;
        const QString nome = ident(t.name), k = ident(t.primaryKey[0]), gatilho = gatilhoDaChave(t);
        if (std::any_of(t.triggers.begin(), t.triggers.end(), [&](const Trigger& g) { return ident(g.name) == gatilho; }))
            continue;
        const std::string& n = textos.emplace_back(gatilho.toStdString());
        const std::string& d = textos.emplace_back(
            QStringLiteral("BEFORE INSERT POSITION 0 AS DECLARE C INTEGER; BEGIN "
                           "IF (NEW.%1 IS NULL OR NEW.%1 <= 0 OR CURRENT_ROLE IN ('%2', '%5')) THEN NEW.%1 = NEXT VALUE FOR %3; "
                           "C = RDB$SET_CONTEXT('USER_TRANSACTION', '%4', NEW.%1); END")
                .arg(k, QLatin1String(kPapelTerminal), seq, chaveNoContexto(nome), QLatin1String(kPapelCadastro))
                .toStdString());
        t.triggers.push_back({.name = n.c_str(), .definition = d.c_str(), .since = kChaveNoInsert});
    }
    return all;
}


QString shortName(const QString& prefix, const QString& table)
{
    return (prefix + table).left(31);
}

QString columnSql(const Column& c)
{
    QString s = ident(c.name) + u' ' + QString::fromStdString(c.type.sql());
    if (c.defaultSql) s += QStringLiteral(" DEFAULT ") + QString::fromUtf8(c.defaultSql);
    if (c.notNull) s += QStringLiteral(" NOT NULL");
    return s;
}

bool descendingKey(const Table& t)
{
    if (t.primaryKey.size() != 1) return false;
    for (const Column& c : t.columns)
        if (ident(c.name) == ident(t.primaryKey[0]))
            return c.type.kind == Kind::Integer || c.type.kind == Kind::BigInt || c.type.kind == Kind::SmallInt;
    return false;
}

void run(pdv::db::Connection& db, const QString& sql)
{
    try {
        pdv::db::Cursor q(db, sql, pdv::db::Cursor::SemMarcadores{});
    } catch (const pdv::db::DbError& e) {
        throw pdv::db::DbError(QStringLiteral("Falha ao atualizar a estrutura do banco: ") + e.message(), e.nativeCode(), sql);
    }
}

QSet<QString> names(pdv::db::Connection& db, const QString& sql)
{
    QSet<QString> out;
    pdv::db::Cursor q(db, sql);
    while (q.next()) out.insert(q.value(0).toString().trimmed().toUpper() + (q.columns() > 1 ? u'.' + q.value(1).toString().trimmed().toUpper() : QString()));
    return out;
}

// Writes of other connections' transactions that started before the
// triggers just made fired none of them; a count of the rows that does not
// see them (they commit after its snapshot) would miss them for good. Such
// transactions are waited for, 10 s at most; read-only ones write nothing.
// Each look at the monitoring tables is a transaction of its own: within
// one the engine keeps the first picture.
void esperaEscritasAnteriores(pdv::db::Connection& db)
{
    qint64 agora = 0;
    {
        pdv::db::Transaction tx(db);
        agora = db.scalar(QStringLiteral("select current_transaction from rdb$database")).toLongLong();
        tx.commit();
    }
    QElapsedTimer relogio;
    relogio.start();
    for (;;) {
        pdv::db::Transaction tx(db);
        const int abertas =
            db.scalar(QStringLiteral("select count(*) from mon$transactions t join mon$attachments a on "
                                     "a.mon$attachment_id = t.mon$attachment_id where t.mon$transaction_id < :agora "
                                     "and t.mon$state = 1 and t.mon$read_only = 0 and a.mon$system_flag = 0 "
                                     "and t.mon$attachment_id <> current_connection"),
                      {{QStringLiteral("agora"), agora}})
                .toInt();
        tx.commit();
        if (abertas == 0 || relogio.elapsed() >= 10000) return;
        QThread::msleep(50);
    }
}

}  // namespace

QString sequenciaDaChave(const Table& t)
{
    if (t.primaryKey.size() != 1) return {};
    const QString nome = QStringLiteral("GEN_%1_ID").arg(ident(t.name));
    for (const Sequence& q : t.sequences)
        if (q.key && ident(q.name) == nome) return nome;
    return {};
}

QString gatilhoDaChave(const Table& t)
{
    if (sequenciaDaChave(t).isEmpty()) return {};
    return shortName(QStringLiteral("TK_"), ident(t.name));
}

QString chaveNoContexto(const QString& tabela) { return QStringLiteral("PDV_CHAVE_") + tabela.trimmed().toUpper(); }

namespace {
QString papelAtual(pdv::db::Connection& db)
{
    // The role the server gave, not the one asked for: a login without it
    // works with none.
    return db.scalar(QStringLiteral("select current_role from rdb$database")).toString().trimmed().toUpper();
}
}  // namespace

bool papelTerminal(pdv::db::Connection& db)
{
    const QString p = papelAtual(db);
    return p == QLatin1String(kPapelTerminal) || p == QLatin1String(kPapelCadastro);
}

bool cadastroSomenteLeitura(pdv::db::Connection& db) { return papelAtual(db) == QLatin1String(kPapelTerminal); }

QString papelDoTerminal(pdv::db::Connection& db)
{
    const bool tem = db.scalar(QStringLiteral("select count(*) from rdb$user_privileges where rdb$user = current_user "
                                              "and rdb$user_type = 8 and rdb$relation_name = :p and rdb$privilege = 'M'"),
                               {{QStringLiteral("p"), QLatin1String(kPapelCadastro)}})
                         .toInt()
                     > 0;
    return QLatin1String(tem ? kPapelCadastro : kPapelTerminal);
}

std::string Type::sql() const
{
    switch (kind) {
    case Kind::Integer: return "INTEGER";
    case Kind::BigInt: return "BIGINT";
    case Kind::SmallInt: return "SMALLINT";
    case Kind::Varchar: return "VARCHAR(" + std::to_string(length) + ")";
    case Kind::Char: return "CHAR(" + std::to_string(length) + ")";
    case Kind::Numeric: return "NUMERIC(" + std::to_string(length) + "," + std::to_string(scale) + ")";
    case Kind::Double: return "DOUBLE PRECISION";
    case Kind::Date: return "DATE";
    case Kind::Time: return "TIME";
    case Kind::Timestamp: return "TIMESTAMP";
    case Kind::BlobText: return "BLOB SUB_TYPE TEXT";
    case Kind::BlobBinary: return "BLOB SUB_TYPE BINARY";
    }
    return "INTEGER";
}

const std::vector<Table>& tables()
{
    static const std::vector<Table> all = buildAll();
    return all;
}

int programVersion(std::span<const Table> ts)
{
    int v = 1;
    for (const Table& t : ts) {
        v = std::max(v, t.since);
        for (const Column& c : t.columns) v = std::max(v, c.since);
        for (const Index& i : t.indexes) v = std::max({v, i.since, i.droppedIn});
        for (const Sequence& q : t.sequences) v = std::max(v, q.since);
        for (const Trigger& g : t.triggers) v = std::max(v, g.since);
    }
    for (const Procedure& p : procedures()) v = std::max(v, p.since);
    return v;
}

int programVersion() { return programVersion(tables()); }

const Table* findTable(std::string_view name)
{
    for (const Table& t : tables()) {
        const std::string_view n(t.name);
        if (n.size() == name.size()
            && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) { return std::toupper(a) == std::toupper(b); }))
            return &t;
    }
    return nullptr;
}

bool hasColumn(std::string_view table, std::string_view column)
{
    const Table* t = findTable(table);
    if (!t) return false;
    for (const Column& c : t->columns) {
        const std::string_view n(c.name);
        if (n.size() == column.size()
            && std::equal(n.begin(), n.end(), column.begin(), [](char a, char b) { return std::toupper(a) == std::toupper(b); }))
            return true;
    }
    return false;
}

int databaseVersion(pdv::db::Connection& db)
{
    const QSet<QString> rels = names(db, QStringLiteral("select rdb$relation_name from rdb$relations where coalesce(rdb$system_flag, 0) = 0"));
    if (!rels.contains(QLatin1String(kVersionTable))) return 0;
    return db.scalar(QStringLiteral("select max(VERSAO) from ") + QLatin1String(kVersionTable)).toInt();
}

void aplicar(pdv::db::Connection& db) { aplicar(db, std::span<const Table>(tables())); }

namespace {

// Thrown by the structure step that meets its first definition without
// holding the lock of the structure.
struct PrecisaTravar {};

void aplicarEtapa(pdv::db::Connection& db, std::span<const Table> ts, bool travado);

// SQLCODE -551 / "no privilege": the login may not change the structure
// (a terminal's own).
bool semPermissao(const pdv::db::DbError& e)
{
    return e.nativeCode() == QLatin1String("-551") || e.engineText().contains(QLatin1String("no permission"))
           || e.engineText().contains(QLatin1String("no privilege"));
}

// The structure step of an embedded database, on a copy of its file put in
// its place once the whole step has committed (see CopiaDoBanco.h). The
// connection is closed for it and opened again on the file after it, the
// upgraded one or, when the step failed, the one left as it was.
void aplicarNumaCopia(pdv::db::Connection& db, std::span<const Table> ts)
{
    const QString arquivo = QFileInfo(db.params().database).absoluteFilePath();
    const QString copia = arquivo + QStringLiteral(".atualizando");
    const auto intacto = [&](const QString& motivo) {
        return std::runtime_error(QStringLiteral("A atualização da estrutura do banco de dados falhou: %1\nOs dados "
                                                 "estão intactos: a atualização foi feita numa cópia, descartada, e o "
                                                 "banco %2 ficou como estava.")
                                      .arg(motivo, arquivo)
                                      .toStdString());
    };
    // Opened again on every way out, as any new attachment (afterConnect).
    struct Reabre {
        pdv::db::Connection& db;
        ~Reabre()
        {
            if (db.isOpen()) return;
            try {
                db.open();
            } catch (...) {
                // Already on the way out with the step's own error.
            }
        }
    } reabre{db};
    db.close();
    {
        // Up to 10 s for another program's start to end.
        const ArquivoSo so(arquivo, 10000);
        QString erro;
        if (!copiarArquivo(arquivo, copia, &erro))
            throw std::runtime_error(QStringLiteral("Não foi possível copiar o banco de dados %1 para atualizá-lo (%2). "
                                                    "Nada foi alterado.")
                                         .arg(arquivo, erro)
                                         .toStdString());
        try {
            pdv::db::Connection c;
            pdv::db::ConnectionParams p = db.params();
            p.database = copia;
            c.setParams(p);
            c.open();
            aplicarEtapa(c, ts, true);
            c.close();
        } catch (const std::exception& e) {
            QFile::remove(copia);
            throw intacto(QString::fromUtf8(e.what()));
        }
        if (!trocarArquivo(copia, arquivo, &erro)) {
            QFile::remove(copia);
            throw intacto(erro);
        }
    }
    db.open();
}

}  // namespace

void aplicar(pdv::db::Connection& db, std::span<const Table> ts)
{
    // Inside a transaction of the caller's the step cannot start again: it
    // runs as it is, unlocked.
    if (db.inTransaction()) return aplicarEtapa(db, ts, true);
    try {
        // A database that needs nothing costs no lock.
        return aplicarEtapa(db, ts, false);
    } catch (const PrecisaTravar&) {
    }
    // Other connections of this process on the file (a test's, a second
    // data module's) cannot be closed here: the step runs on the file
    // itself, as on a server.
    if (db.params().embedded() && QFileInfo(db.params().database).isFile() && pdv::db::conexoesAbertas(db.params()) == 1)
        return aplicarNumaCopia(db, ts);
    std::unique_ptr<TravaEstrutura> trava;
    try {
        trava = std::make_unique<TravaEstrutura>(db);
    } catch (const pdv::db::DbError& e) {
        // A login that may not take it may not change the structure either:
        // the step says so at its first definition. Anything else stops it:
        // two upgrades must wait for each other.
        if (!semPermissao(e))
            throw pdv::db::DbError(QStringLiteral("Falha ao travar a estrutura do banco para atualizá-la: ") + e.message(),
                                   e.nativeCode(), e.sql());
    }
    aplicarEtapa(db, ts, true);
}

bool estruturaEmDia(pdv::db::Connection& db, std::span<const Table> ts)
{
    try {
        aplicarEtapa(db, ts, false);
    } catch (const PrecisaTravar&) {
        return false;
    }
    return true;
}

bool estruturaEmDia(pdv::db::Connection& db) { return estruturaEmDia(db, std::span<const Table>(tables())); }

namespace {

void aplicarEtapa(pdv::db::Connection& db, std::span<const Table> ts, bool travado)
{
    // Datasets read the tables' columns again after any change of structure.
    struct Esquecer {
        ~Esquecer() { pdv::db::esquecerColunasDasTabelas(); }
    } esquecer;
    // Reads and definitions share one transaction: on a database that needs
    // nothing, start-up pays for a single transaction.
    pdv::db::Transaction tx(db);
    const int target = programVersion(ts);
    const int current = databaseVersion(db);
    if (current > target)
        throw std::runtime_error("O banco de dados já foi atualizado por uma versão mais nova do sistema (estrutura "
                                 + std::to_string(current) + "; este programa conhece até a " + std::to_string(target)
                                 + "). Atualize o sistema deste terminal.");

    const QSet<QString> rels = names(db, QStringLiteral("select rdb$relation_name from rdb$relations where coalesce(rdb$system_flag, 0) = 0"));
    // Every user column with its character length (0 for a column that is
    // not VARCHAR).
    QHash<QString, int> cols;
    {
        const QString sql = QStringLiteral(
            "select trim(r.rdb$relation_name) || '.' || trim(r.rdb$field_name), "
            "iif(f.rdb$field_type = 37, coalesce(f.rdb$character_length, 0), 0) from rdb$relation_fields r "
            "join rdb$fields f on f.rdb$field_name = r.rdb$field_source where coalesce(r.rdb$system_flag, 0) = 0");
        pdv::db::Cursor q(db, sql);
        while (q.next()) cols.insert(q.value(0).toString().toUpper(), q.value(1).toInt());
    }
    const QSet<QString> idx = names(db, QStringLiteral("select rdb$index_name from rdb$indices"));
    const QSet<QString> gens = names(db, QStringLiteral("select rdb$generator_name from rdb$generators where coalesce(rdb$system_flag, 0) = 0"));
    const QSet<QString> trg = names(db, QStringLiteral("select rdb$trigger_name from rdb$triggers where coalesce(rdb$system_flag, 0) = 0"));
    const bool papel = papeisExistem(db);
    const bool terminal = papelTerminal(db);
    bool mudou = false;
    QSet<QString> semVista;  // views dropped for a change of their table
    const auto define = [&](const QString& sql) {
        if (!travado) throw PrecisaTravar{};
        mudou = true;
        try {
            pdv::db::Cursor q(db, sql, pdv::db::Cursor::SemMarcadores{});
        } catch (const pdv::db::DbError& e) {
            if (!semPermissao(e))
                throw pdv::db::DbError(QStringLiteral("Falha ao atualizar a estrutura do banco: ") + e.message(),
                                       e.nativeCode(), sql);
            const pdv::db::ConnectionParams& p = db.params();
            throw std::runtime_error(QStringLiteral("A estrutura do banco de dados (versão %1) precisa ser atualizada "
                                                    "para a versão %2 deste programa, e o usuário do banco deste "
                                                    "terminal não tem permissão para isso. No servidor, atualize-o "
                                                    "como administrador com: pdv-banco %3")
                                         .arg(current)
                                         .arg(target)
                                         .arg(p.embedded() ? p.database : p.server + u'/' + p.port + u':' + p.database)
                                         .toStdString());
        }
    };

    {
        if (!rels.contains(QLatin1String(kVersionTable)))
            define(QStringLiteral("CREATE TABLE %1 (VERSAO INTEGER NOT NULL, DATA TIMESTAMP DEFAULT CURRENT_TIMESTAMP)").arg(QLatin1String(kVersionTable)));
        for (const Table& t : ts) {
            const QString tn = ident(t.name);
            if (!rels.contains(tn)) {
                QStringList defs;
                for (const Column& c : t.columns) defs << columnSql(c);
                if (!t.primaryKey.empty()) {
                    QStringList pk;
                    for (const char* k : t.primaryKey) pk << ident(k);
                    defs << QStringLiteral("CONSTRAINT %1 PRIMARY KEY (%2)").arg(shortName(QStringLiteral("PK_"), tn), pk.join(u','));
                }
                define(QStringLiteral("CREATE TABLE %1 (%2)").arg(tn, defs.join(QStringLiteral(", "))));
            } else {
                for (const Column& c : t.columns) {
                    const auto have = cols.constFind(tn + u'.' + ident(c.name));
                    if (have == cols.constEnd())
                        define(QStringLiteral("ALTER TABLE %1 ADD %2").arg(tn, columnSql(c)));
                    else if (c.type.kind == Kind::Varchar && *have > 0 && *have < c.type.length) {
                        // A view of the table holds its columns: it goes
                        // and is made again below, with its rights.
                        for (const VistaSemSegredo& v : vistasSemSegredo())
                            if (ident(v.tabela) == tn && rels.contains(ident(v.vista)) && !semVista.contains(ident(v.vista))) {
                                define(QStringLiteral("DROP VIEW %1").arg(ident(v.vista)));
                                semVista.insert(ident(v.vista));
                            }
                        define(QStringLiteral("ALTER TABLE %1 ALTER %2 TYPE %3")
                                    .arg(tn, ident(c.name), QString::fromStdString(c.type.sql())));
                    }
                }
            }
            for (const Sequence& q : t.sequences)
                if (!gens.contains(ident(q.name))) define(QStringLiteral("CREATE SEQUENCE %1").arg(ident(q.name)));
            if (descendingKey(t)) {
                const QString name = shortName(QStringLiteral("DX_"), tn);
                const bool dropped = std::any_of(t.indexes.begin(), t.indexes.end(),
                                                 [&](const Index& i) { return i.droppedIn && ident(i.name) == name; });
                if (!dropped && !idx.contains(name))
                    define(QStringLiteral("CREATE DESCENDING INDEX %1 ON %2 (%3)").arg(name, tn, ident(t.primaryKey[0])));
            }
            for (const Index& i : t.indexes) {
                const QString name = ident(i.name);
                if (i.droppedIn) {
                    if (idx.contains(name)) define(QStringLiteral("DROP INDEX %1").arg(name));
                    continue;
                }
                if (idx.contains(name)) continue;
                if (i.computedBy) {
                    define(QStringLiteral("CREATE %1INDEX %2 ON %3 COMPUTED BY (%4)")
                                .arg(i.descending ? QStringLiteral("DESCENDING ") : QString(), name, tn,
                                     QString::fromUtf8(i.computedBy)));
                    continue;
                }
                QStringList c;
                for (const char* col : i.columns) c << ident(col);
                define(QStringLiteral("CREATE %1%2INDEX %3 ON %4 (%5)")
                            .arg(i.unique ? QStringLiteral("UNIQUE ") : QString(),
                                 i.descending ? QStringLiteral("DESCENDING ") : QString(), name, tn, c.join(u',')));
            }
        }
        tx.commit();
    }
    // The views without the secrets follow their tables' columns (the
    // users' view, less the password's).
    for (const VistaSemSegredo& v : vistasSemSegredo()) {
        if (std::none_of(ts.begin(), ts.end(), [&](const Table& t) { return ident(t.name) == ident(v.tabela); })
            || !(mudou || current != target || !rels.contains(ident(v.vista)) || semVista.contains(ident(v.vista))))
            continue;
        pdv::db::Transaction txv(db);
        QStringList colunas, tem;
        {
            pdv::db::Cursor q(db, QStringLiteral("select trim(rdb$field_name) from rdb$relation_fields where "
                                                 "rdb$relation_name = '%1' order by rdb$field_position")
                                      .arg(ident(v.tabela)));
            while (q.next())
                if (const QString c = q.value(0).toString().toUpper();
                    std::none_of(v.ocultas.begin(), v.ocultas.end(), [&](const char* o) { return ident(o) == c; }))
                    colunas << c;
        }
        {
            pdv::db::Cursor q(db, QStringLiteral("select trim(rdb$field_name) from rdb$relation_fields where "
                                                 "rdb$relation_name = '%1' order by rdb$field_position")
                                      .arg(ident(v.vista)));
            while (q.next()) tem << q.value(0).toString().toUpper();
        }
        if (semVista.contains(ident(v.vista))) tem.clear();
        if (colunas != tem)
            define(QStringLiteral("CREATE OR ALTER VIEW %1 AS SELECT %2 FROM %3")
                       .arg(ident(v.vista), colunas.join(QStringLiteral(", ")), ident(v.tabela)));
        txv.commit();
    }
    // Procedures and triggers compile against the columns and sequences
    // they use: those are committed above. The procedures come first: a
    // trigger may call one.
    {
        const QSet<QString> procs =
            names(db, QStringLiteral("select rdb$procedure_name from rdb$procedures where coalesce(rdb$system_flag, 0) = 0"));
        // Each works on its table: a database made from part of the tables
        // gets only those whose table it has.
        const auto temTabela = [&](const char* nome) {
            return rels.contains(ident(nome))
                   || std::any_of(ts.begin(), ts.end(), [&](const Table& t) { return ident(t.name) == ident(nome); });
        };
        QStringList novos;
        // What the triggers raise when they refuse a change.
        if (names(db, QStringLiteral("select rdb$exception_name from rdb$exceptions where rdb$exception_name = 'PDV_RECUSA'"))
                .isEmpty())
            novos << QStringLiteral("CREATE EXCEPTION PDV_RECUSA 'Alteração recusada.'");
        for (const Procedure& p : procedures())
            if (temTabela(p.table) && !procs.contains(ident(p.name)))
                novos << QStringLiteral("CREATE PROCEDURE %1 %2").arg(ident(p.name), QString::fromUtf8(p.definition));
        if (!novos.isEmpty()) {
            pdv::db::Transaction txp(db);
            for (const QString& sql : novos) define(sql);
            txp.commit();
        }
    }
    // A trigger the database has is made again when its definition is
    // newer than the database.
    QStringList gatilhos;
    for (const Table& t : ts)
        for (const Trigger& g : t.triggers)
            if (!trg.contains(ident(g.name)) || g.since > current)
                gatilhos << QStringLiteral("CREATE OR ALTER TRIGGER %1 FOR %2 ACTIVE %3")
                                .arg(ident(g.name), ident(t.name), QString::fromUtf8(g.definition));
    if (!gatilhos.isEmpty()) {
        pdv::db::Transaction txg(db);
        for (const QString& sql : gatilhos) define(sql);
        txg.commit();
    }
    // The running totals counted from the rows they sum, once the triggers
    // that keep them are in.
    for (const Table& t : ts) {
        if (t.fill.empty() || current >= t.since) continue;
        if (!travado) throw PrecisaTravar{};
        mudou = true;
        if (!db.inTransaction()) esperaEscritasAnteriores(db);
        pdv::db::Transaction txf(db);
        for (const char* sql : t.fill) run(db, QString::fromUtf8(sql));
        txf.commit();
    }
    // A sequence never hands out a key the table already has: one created
    // just now on a table with rows, or one left behind by keys written
    // without it, is moved past the highest key. GEN_ID is outside every
    // transaction; two terminals doing this at once only leave a gap. Only
    // keys above the sequence are looked at: a range of the primary key's
    // index, empty as a rule, whether or not the table has a descending one.
    // All in one transaction.
    // The checkouts' role may not use the key sequences: their keys come
    // from the inserting statement, and the administrator's or the back
    // office's next start moves them.
    pdv::db::Transaction txs(db);
    for (const Table& t : ts) {
        if (t.sequences.empty() || t.primaryKey.size() != 1) continue;
        if (terminal) break;
        for (const Sequence& q : t.sequences) {
            if (!q.key) continue;
            const qint64 atual =
                db.scalar(QStringLiteral("select gen_id(%1, 0) from rdb$database").arg(ident(q.name))).toLongLong();
            const qint64 maior = db.scalar(QStringLiteral("select coalesce(max(%1), 0) from %2 where %1 > :atual")
                                               .arg(ident(t.primaryKey[0]), ident(t.name)),
                                           {{QStringLiteral("atual"), atual}})
                                     .toLongLong();
            // The row must be fetched: the engine evaluates GEN_ID then.
            if (atual < maior) db.scalar(QStringLiteral("select gen_id(%1, %2) from rdb$database").arg(ident(q.name)).arg(maior - atual));
        }
    }
    txs.commit();
    if (!papel || mudou || current != target) {
        // The rights cover every table of the program, whichever part of
        // it this call brought up to date (the printer's columns are
        // applied on their own): the grants start from nothing.
        // Only tables the database has (this call made those of ts).
        std::vector<Table> todas;
        for (const Table& t : tables())
            if (rels.contains(ident(t.name))) todas.push_back(t);
        for (const Table& t : ts) {
            auto it = std::find_if(todas.begin(), todas.end(), [&](const Table& a) { return ident(a.name) == ident(t.name); });
            if (it == todas.end()) {
                todas.push_back(t);
                continue;
            }
            for (const Column& c : t.columns)
                if (std::none_of(it->columns.begin(), it->columns.end(),
                                 [&](const Column& x) { return ident(x.name) == ident(c.name); }))
                    it->columns.push_back(c);
        }
        concederPapeis(db, todas, kVersionTable, define);
    }
    if (current != target)
        db.execute(QStringLiteral("insert into %1 (VERSAO) values (:v)").arg(QLatin1String(kVersionTable)), {{QStringLiteral("v"), target}});
}

}  // namespace

namespace {

void prepararUsuario(pdv::db::Connection& admin, const QString& usuarioIn, const QString& senha, const char* papel,
                     const char* quem)
{
    const QString usuario = usuarioIn.trimmed().toUpper();
    const QString de = QString::fromUtf8(quem);
    // Both go into statements that take no parameters.
    static const QRegularExpression nome(QStringLiteral("^[A-Z][A-Z0-9_]{0,30}$"));
    if (!nome.match(usuario).hasMatch())
        throw std::invalid_argument(QStringLiteral("Nome inválido para o usuário do banco %1: use letras, dígitos e _, "
                                                   "começando por uma letra (até 31).").arg(de).toStdString());
    if (pdv::core::usuarioAdministrador(usuario))
        throw std::invalid_argument(
            QStringLiteral("O usuário do banco %1 não pode ser o administrador (SYSDBA).").arg(de).toStdString());
    if (pdv::core::senhaConhecida(usuario, senha) || senha.size() < 12)
        throw std::invalid_argument(QStringLiteral("A senha do usuário do banco %1 deve ter ao menos 12 caracteres e não "
                                                   "ser uma senha conhecida.").arg(de).toStdString());
    QString literal = senha;
    literal.replace(u'\'', QStringLiteral("''"));
    // The whole structure, the receipt printer's columns of the terminal
    // row included: neither login may add them later.
    ensureColunasImpressora(admin);
    {
        pdv::db::Transaction tx(admin);
        run(admin, QStringLiteral("CREATE OR ALTER USER %1 PASSWORD '%2' USING PLUGIN Srp").arg(usuario, literal));
        tx.commit();
    }
    // A login holds one of the two roles, never both.
    const char* outro = QLatin1String(papel) == QLatin1String(kPapelTerminal) ? kPapelRetaguarda : kPapelTerminal;
    if (!names(admin, QStringLiteral("select rdb$relation_name from rdb$user_privileges where rdb$user = '%1' "
                                     "and rdb$relation_name = '%2' and rdb$privilege = 'M'")
                          .arg(usuario, QLatin1String(outro)))
             .isEmpty()) {
        pdv::db::Transaction tx(admin);
        run(admin, QStringLiteral("REVOKE %1 FROM %2").arg(QLatin1String(outro), usuario));
        tx.commit();
    }
    pdv::db::Transaction tx(admin);
    run(admin, QStringLiteral("GRANT %1 TO %2").arg(QLatin1String(papel), usuario));
    tx.commit();
}

}  // namespace

void prepararUsuarioTerminal(pdv::db::Connection& admin, const QString& usuario, const QString& senha)
{
    prepararUsuario(admin, usuario, senha, kPapelTerminal, "dos terminais");
}

void prepararUsuarioRetaguarda(pdv::db::Connection& admin, const QString& usuario, const QString& senha)
{
    prepararUsuario(admin, usuario, senha, kPapelRetaguarda, "da retaguarda");
}

void liberarCadastro(pdv::db::Connection& admin, const QString& usuario, bool liberar)
{
    // The name goes into a statement that takes no parameters.
    static const QRegularExpression nome(QStringLiteral("^[A-Z][A-Z0-9_]{0,30}$"));
    if (!nome.match(usuario).hasMatch())
        throw std::invalid_argument(QStringLiteral("Nome inválido para o usuário do banco do terminal: use letras, dígitos "
                                                   "e _, começando por uma letra (até 31).").toStdString());
    pdv::db::Transaction tx(admin);
    if (liberar) run(admin, QStringLiteral("GRANT %1 TO %2").arg(QLatin1String(kPapelCadastro), usuario));
    else run(admin, QStringLiteral("REVOKE %1 FROM %2").arg(QLatin1String(kPapelCadastro), usuario));
    tx.commit();
}

}  // namespace pdv::core::schema
