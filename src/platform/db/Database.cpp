#include "platform/db/Database.h"

#include "platform/db/ConexaoNativa.h"
#include "platform/db/Cursor.h"
#include "platform/db/FirebirdEngine.h"
#include "platform/db/Transaction.h"

#include <QAtomicInt>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QStringDecoder>

namespace pdv::db {

QString ConnectionParams::connectionString() const
{
    if (embedded()) return database;
    QString s = server.trimmed();
    if (!port.trimmed().isEmpty()) s += u'/' + port.trimmed();
    return s + u':' + database;
}

ConnectionParams readBancoIni(const QString& path, const QString& defaultPassword)
{
    ConnectionParams p;
    p.password = defaultPassword;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return p;
    const QByteArray raw = f.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(raw);
    if (utf8.hasError()) text = QString::fromLatin1(raw);
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);

    bool inBd = false;
    const auto lines = text.split(u'\n');
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[')) {
            inBd = line.mid(1, line.indexOf(u']') - 1).trimmed().compare(QLatin1String("BD"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inBd) continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) continue;
        const QString key = line.left(eq).trimmed().toUpper();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("USER")) p.user = value;
        else if (key == QLatin1String("PASS")) p.password = value;
        else if (key == QLatin1String("PORT")) p.port = value;
        else if (key == QLatin1String("IP")) p.server = value;
        else if (key == QLatin1String("PATH")) p.database = value;
        else if (key == QLatin1String("PAPEL")) p.role = value;
    }
    return p;
}

QString mensagemDoBanco(const QString& texto)
{
    // "no permission for INSERT access to TABLE PRODUTO - Effective user is X"
    static const QRegularExpression semDireito(
        QStringLiteral("no permission for (\\w+) access to (\\w+) \"?([\\w$.]+)\"?"));
    // "exception 3 - PDV_RECUSA - <text> - At trigger 'T' line: 1, col: 9"
    static const QRegularExpression recusa(QStringLiteral("PDV_RECUSA - (.+?)(?: - At (?:trigger|procedure|block)\\b.*)?$"),
                                           QRegularExpression::DotMatchesEverythingOption);
    const QString inicio = QStringLiteral("O banco de dados recusou a operação: ");
    if (const auto m = recusa.match(texto); m.hasMatch()) return inicio + m.captured(1).trimmed();
    const auto m = semDireito.match(texto);
    if (!m.hasMatch()) return texto;
    static const QHash<QString, QString> acoes = {
        {QStringLiteral("SELECT"), QStringLiteral("ler")},       {QStringLiteral("INSERT"), QStringLiteral("incluir")},
        {QStringLiteral("UPDATE"), QStringLiteral("alterar")},   {QStringLiteral("DELETE"), QStringLiteral("excluir")},
        {QStringLiteral("EXECUTE"), QStringLiteral("executar")}, {QStringLiteral("USAGE"), QStringLiteral("usar")},
        {QStringLiteral("REFERENCES"), QStringLiteral("referir")},
    };
    static const QHash<QString, QString> objetos = {
        {QStringLiteral("TABLE"), QStringLiteral("tabela")},          {QStringLiteral("VIEW"), QStringLiteral("visão")},
        {QStringLiteral("COLUMN"), QStringLiteral("coluna")},         {QStringLiteral("PROCEDURE"), QStringLiteral("procedimento")},
        {QStringLiteral("FUNCTION"), QStringLiteral("função")},       {QStringLiteral("GENERATOR"), QStringLiteral("sequência")},
        {QStringLiteral("SEQUENCE"), QStringLiteral("sequência")},    {QStringLiteral("EXCEPTION"), QStringLiteral("exceção")},
        {QStringLiteral("PACKAGE"), QStringLiteral("pacote")},
    };
    const QString acao = m.captured(1).toUpper(), objeto = m.captured(2).toUpper();
    return inicio
           + QStringLiteral("este login do banco não tem permissão para %1 (%2 %3). Peça ao responsável pelo sistema que "
                            "libere este terminal ou faça a operação na retaguarda.")
                 .arg(acoes.value(acao, acao.toLower()), objetos.value(objeto, objeto.toLower()), m.captured(3));
}

DbError::DbError(const QString& message, const QString& nativeCode, const QString& sql)
    : std::runtime_error(mensagemDoBanco(message).toStdString()),
      engine_(message),
      message_(mensagemDoBanco(message)),
      nativeCode_(nativeCode),
      sql_(sql)
{
}

bool DbError::isUniqueViolation() const
{
    // SQLCODE -803; engine texts of unique_key_violation / no_dup.
    return nativeCode_ == QLatin1String("-803") || engine_.contains(QLatin1String("PRIMARY or UNIQUE KEY"))
           || engine_.contains(QLatin1String("attempt to store duplicate value"));
}

bool DbError::isLockConflict() const
{
    // SQLCODE -913 (deadlock / update conflicts) and -901 lock conflicts.
    return nativeCode_ == QLatin1String("-913") || engine_.contains(QLatin1String("update conflicts"))
           || engine_.contains(QLatin1String("lock conflict")) || engine_.contains(QLatin1String("deadlock"));
}

bool DbError::isConnectionLost() const
{
    for (const char* t : {"connection shutdown", "Error reading data from the connection",
                          "Error writing data to the connection", "connection lost", "Unable to complete network request",
                          "connection rejected", "database is not attached", "invalid database handle"})
        if (engine_.contains(QLatin1String(t), Qt::CaseInsensitive)) return true;
    return false;
}

namespace {
QAtomicInt connectionCounter;

// The open connections of this process per database (connectionString()).
QMutex abertasMutex;
QHash<QString, int>& abertas()
{
    static QHash<QString, int> h;
    return h;
}
}

Connection::Connection()
    : name_(QStringLiteral("pdv_db_%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
{
    n_ = std::make_unique<Nativo>();
}

void Connection::contar(bool aberta)
{
    QMutexLocker lk(&abertasMutex);
    if (!contadaEm_.isEmpty() && --abertas()[contadaEm_] <= 0) abertas().remove(contadaEm_);
    contadaEm_ = aberta ? params_.connectionString() : QString();
    if (aberta) ++abertas()[contadaEm_];
}

int conexoesAbertas(const ConnectionParams& p)
{
    QMutexLocker lk(&abertasMutex);
    return abertas().value(p.connectionString());
}

Connection::~Connection()
{
    contar(false);
    n_->encerrar();
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        if (db.isValid() && db.isOpen()) db.close();
    }
    if (QSqlDatabase::contains(name_)) QSqlDatabase::removeDatabase(name_);
}

void Connection::open()
{
    if (params_.embedded()) prepareEmbeddedEngine();
    if (!QSqlDatabase::contains(name_)) QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name_);
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    n_->encerrar();
    if (db.isOpen()) db.close();
    contar(false);
    txDepth_ = 0;
    txFailed_ = false;
    db.setDatabaseName(params_.connectionString());
    db.setUserName(params_.user);
    db.setPassword(params_.password);
    QString options = QStringLiteral("ISC_DPB_LC_CTYPE=UTF8");
    if (!params_.role.isEmpty()) options += QStringLiteral(";ISC_DPB_SQL_ROLE_NAME=") + params_.role;
    db.setConnectOptions(options);
    if (!db.open()) {
        const QSqlError e = db.lastError();
        throw DbError(e.text(), e.nativeErrorCode());
    }
    // The driver's attachment; from here on the client library is used
    // directly (see the note in Database.h).
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || h.metaType().sizeOf() != int(sizeof(isc_db_handle)))
        throw DbError(QStringLiteral("O driver do Firebird não forneceu a conexão."));
    n_->db = *static_cast<const isc_db_handle*>(h.constData());
    ++n_->geracao;
    contar(true);
    if (afterConnect) afterConnect();
}

void Connection::close()
{
    contar(false);
    n_->encerrar();
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (db.isValid() && db.isOpen()) db.close();
    txDepth_ = 0;
    txFailed_ = false;
}

bool Connection::isOpen() const
{
    if (!QSqlDatabase::contains(name_)) return false;
    return QSqlDatabase::database(name_, false).isOpen();
}

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(name_, false);
}

Connection::Ocupado::Ocupado(Connection& c) : c_(c)
{
    if (c_.busyDepth_++ == 0 && c_.aoTrabalhar) c_.aoTrabalhar(true);
}

Connection::Ocupado::~Ocupado()
{
    if (--c_.busyDepth_ == 0 && c_.aoTrabalhar) c_.aoTrabalhar(false);
}

void Connection::execute(const QString& sql, const QVariantMap& params)
{
    withReconnect([&] { executeOnce(sql, params); });
}

QVariant Connection::scalar(const QString& sql, const QVariantMap& params)
{
    return withReconnect([&] { return scalarOnce(sql, params); });
}

void Connection::executeOnce(const QString& sql, const QVariantMap& params)
{
    Transaction tx(*this);
    Cursor c(*this, sql, params);
    c.close();
    tx.commit();
}

QVariant Connection::scalarOnce(const QString& sql, const QVariantMap& params)
{
    Cursor c(*this, sql, params);
    if (!c.next()) return {};
    return c.value(0);
}

}  // namespace pdv::db
