#pragma once
// Connection to the shop's Firebird database, located by "Banco.ini".
//
// Qt SQL's Firebird driver (QIBASE) attaches; everything after the attach
// goes through the Firebird client library itself: the driver prepares a
// statement again for every query, and a prepared query cannot outlive the
// transaction it was prepared in, so each statement cost a parse by the
// engine (0.1-5 ms) every time. Here statements are prepared once per
// connection and kept (at most 256, the least recently used dropped),
// keyed by their final text, and reused across transactions; a statement
// still reading rows gets a second handle for the same text. The kept
// statements are dropped on close, on reconnect and around DDL run through
// the connection.
//
// Reads outside a transaction run in one read-only, read-committed
// transaction kept open per connection (the engine counts it committed from
// the start: it holds back no garbage and writes no page per read); a SELECT
// the engine refuses there (one that writes through a procedure) runs in a
// read-write transaction of its own, and its text is remembered. Writes
// outside a transaction run in one of their own committed at once.
//
// Never run a QSqlQuery on database(): it would run in a transaction of its
// own, outside the caller's, and see nothing of its uncommitted work. Use
// Query, Cursor, execute() or scalar().
//
// Embedded (no server address): the file is opened inside this process by the
// engine of the system's Firebird client; see FirebirdEngine.h for the private
// engine root that lets two programs share one file.
// Server: "<address>/<port>:<path>".

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace pdv::db {

class Cursor;

struct ConnectionParams {
    QString user = QStringLiteral("SYSDBA");
    QString password;
    QString port = QStringLiteral("3050");
    QString server;    // empty: embedded
    QString database;  // path of the .fdb (on the server's disk for a server)
    QString role;      // SQL role taken at connect (empty: none)

    bool embedded() const { return server.trimmed().isEmpty(); }
    // What the driver is given as database name.
    QString connectionString() const;
};

// Reads section "BD" of a "Banco.ini" (keys "USER", "PASS", "PORT", "IP",
// "Path", and "PAPEL" for the role, any letter case). Missing file or key: the defaults (user SYSDBA,
// port 3050, empty server and path, and defaultPassword for "PASS").
// The file is read as UTF-8, or as Latin-1 when it is not valid UTF-8 (files
// written on Windows terminals).
ConnectionParams readBancoIni(const QString& path, const QString& defaultPassword);

// A database failure, with the driver's text and the Firebird error code
// when there is one. What the database refused (a right this login does not
// hold, a trigger's PDV_RECUSA) is told in Portuguese, naming what was
// refused: message() and what() give that text, engineText() the driver's.
class DbError : public std::runtime_error {
public:
    DbError(const QString& message, const QString& nativeCode = {}, const QString& sql = {});
    const QString& message() const { return message_; }
    const QString& engineText() const { return engine_; }
    // The engine refused it: no right to it, or a trigger's PDV_RECUSA.
    bool isRefusal() const { return message_ != engine_; }
    const QString& nativeCode() const { return nativeCode_; }
    const QString& sql() const { return sql_; }
    // Violation of a PRIMARY KEY or UNIQUE constraint / index.
    bool isUniqueViolation() const;
    // Update conflict or lock conflict with another transaction.
    bool isLockConflict() const;
    // The connection to the server is gone.
    bool isConnectionLost() const;

private:
    QString engine_, message_, nativeCode_, sql_;
};

// The operator's text of an engine's message: a refusal in Portuguese, any
// other message as it is.
QString mensagemDoBanco(const QString& textoDoMotor);

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void setParams(const ConnectionParams& p) { params_ = p; }
    const ConnectionParams& params() const { return params_; }

    // Throws DbError with the driver's message. Runs afterConnect after
    // every successful open; an error there reaches the caller (and the
    // connection stays open).
    void open();
    void close();
    bool isOpen() const;

    // The driver's connection (attachment only: see the note above).
    QSqlDatabase database() const;
    const QString& name() const { return name_; }

    std::function<void()> afterConnect;

    // Told when the connection starts (true) and ends (false) database work,
    // for the busy cursor of the screens; nested statements report once.
    std::function<void(bool ocupado)> aoTrabalhar;
    // Marks database work for aoTrabalhar for as long as it lives.
    class Ocupado {
    public:
        explicit Ocupado(Connection& c);
        ~Ocupado();
        Ocupado(const Ocupado&) = delete;
        Ocupado& operator=(const Ocupado&) = delete;

    private:
        Connection& c_;
    };

    // Runs one statement with :name parameters inside the current
    // transaction, or in its own one committed at once.
    void execute(const QString& sql, const QVariantMap& params = {});
    // First column of the first row (invalid QVariant when no row).
    QVariant scalar(const QString& sql, const QVariantMap& params = {});

    bool inTransaction() const { return txDepth_ > 0; }

    // Statements prepared by the engine since the connection was made (for
    // tests and benchmarks: a kept statement is not prepared again).
    qint64 comandosPreparados() const;
    // Drops the kept statements (after a change of structure made elsewhere).
    void esquecerComandos();

    // Runs `action` once the outermost transaction commits (at once when
    // none is open); a rollback discards it. For work outside the database
    // that must follow the rows, such as deleting a file the rows pointed at.
    void afterCommit(std::function<void()> action);

    // A server connection that broke (server restarted, attachment killed,
    // network gone) is opened again, with afterConnect, and the statement
    // is run once more, as long as no transaction was open: the work of an
    // open transaction is lost with the connection, so that error reaches
    // the caller.
    template <class F>
    auto withReconnect(F&& f) -> decltype(f())
    {
        Ocupado ocupado(*this);
        try {
            return f();
        } catch (const DbError& e) {
            if (txDepth_ > 0 || !e.isConnectionLost()) throw;
            open();
            return f();
        }
    }

private:
    void contar(bool aberta);
    void executeOnce(const QString& sql, const QVariantMap& params);
    QVariant scalarOnce(const QString& sql, const QVariantMap& params);
    friend class Transaction;
    friend class Savepoint;
    friend class Cursor;

public:
    // The client library's side of the connection (platform/db only).
    struct Nativo;

private:
    std::unique_ptr<Nativo> n_;
    QString name_;
    ConnectionParams params_;
    int txDepth_ = 0;
    int busyDepth_ = 0;
    bool txFailed_ = false;
    std::vector<std::function<void()>> afterCommit_;
    QString contadaEm_;  // the database this open connection is counted on
};

// Connections of this process open on the database of `p`.
int conexoesAbertas(const ConnectionParams& p);

}  // namespace pdv::db
