/*
 * Sets up a private root folder for the in-process Firebird engine and creates database files.
 * prepareEmbeddedEngine() does its work once per process: it finds the installed engine, links or
 * copies its files under a base folder, writes firebird.conf, points the FIREBIRD variables there
 * and makes a security database. That last step uses createDatabase(), which callers can also use
 * for their own files. Several processes may prepare the same root at once, so files are made
 * under a name carrying the process id and then moved or linked into place.
 */
#include "platform/db/FirebirdEngine.h"

#include "platform/db/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <ibase.h>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace pdv::db {

namespace {

QString systemEngineRoot()
{
    const QStringList candidates = {
        QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0"),
        QStringLiteral("/usr/lib/aarch64-linux-gnu/firebird/3.0"),
        QStringLiteral("/usr/lib/i386-linux-gnu/firebird/3.0"),
        QStringLiteral("/usr/lib/firebird/3.0"),
        QStringLiteral("/opt/firebird"),
    };
    // The first folder that holds the engine plugin wins; an empty result means no engine was
    // found.
    for (const QString& c : candidates)
        if (QFileInfo::exists(c + QStringLiteral("/plugins/libEngine12.so"))) return c;
    return {};
}

void ensureDir(const QString& path, QFile::Permissions perms)
{
    // mkpath() also succeeds on a folder that already exists, so the owner is checked separately
    // below.
    if (!QDir().mkpath(path)) throw std::runtime_error("Não foi possível criar a pasta " + path.toStdString());
    QFile::setPermissions(path, perms);
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || st.st_uid != getuid())
        throw std::runtime_error("A pasta " + path.toStdString() + " pertence a outro usuário");
}

void linkEntry(const QString& target, const QString& link)
{
    QFileInfo li(link);
    if (li.isSymLink() && li.symLinkTarget() == target) return;
    const QString tmp = link + QStringLiteral(".%1.tmp").arg(getpid());
    QFile::remove(tmp);
    // rename() replaces an old link in one step, so another process finds either the old target or
    // the new one, never a gap.
    if (QFile::link(target, tmp)) ::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(link).constData());
}

void copyIfChanged(const QString& from, const QString& to)
{
    QFileInfo a(from), b(to);
    // Kept only if it is a real file of the same size and no older than the source. An upgraded
    // library with a newer date is copied again, and a symbolic link is replaced by a copy.
    if (b.exists() && !b.isSymLink() && b.size() == a.size() && b.lastModified() >= a.lastModified()) return;
    // Copy then rename: another process may be preparing the same root.
    const QString tmp = to + QStringLiteral(".%1.tmp").arg(getpid());
    QFile::remove(tmp);
    if (!QFile::copy(QFileInfo(from).canonicalFilePath(), tmp))
        throw std::runtime_error("Não foi possível copiar " + from.toStdString());
    if (::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(to).constData()) != 0) QFile::remove(tmp);
}

// An empty database serves: the engine adds the users' tables the first
// time it keeps a user there. Made under a name of this process and linked
// into place, so that processes starting together neither see a half-made
// file nor replace one another's.
void criarBaseSeguranca(const QString& caminho)
{
    if (QFileInfo::exists(caminho)) return;
    const QString tmp = caminho + QStringLiteral(".%1.tmp").arg(getpid());
    QFile::remove(tmp);
    try {
        createDatabase(tmp, QStringLiteral("SYSDBA"), QString());
    } catch (const std::exception& e) {
        QFile::remove(tmp);
        throw std::runtime_error("Não foi possível criar a base de segurança do Firebird " + caminho.toStdString() + ": "
                                 + e.what());
    }
    // Set on the temporary name before linking: both names refer to the same file, so it never
    // appears under its final name with wider permissions.
    QFile::setPermissions(tmp, QFile::ReadOwner | QFile::WriteOwner);
    // link() fails if the name exists, where rename() would replace it. A process that comes
    // second therefore keeps the first one's database, and its own failure counts only if no file
    // is there.
    const bool ligado = ::link(QFile::encodeName(tmp).constData(), QFile::encodeName(caminho).constData()) == 0;
    QFile::remove(tmp);
    if (!ligado && !QFileInfo::exists(caminho))
        throw std::runtime_error("Não foi possível criar a base de segurança do Firebird " + caminho.toStdString());
}

// The base folder is the argument, else PDV_FIREBIRD_DIR, else pdv/firebird in the user's cache
// folder. Programs that share a database must end up with the same base, since the lock folder
// lies inside it.
EngineSetup doPrepare(const QString& baseDirIn)
{
    QString base = baseDirIn;
    if (base.isEmpty()) base = qEnvironmentVariable("PDV_FIREBIRD_DIR");
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/pdv/firebird");
    const QString sys = systemEngineRoot();
    if (sys.isEmpty())
        throw std::runtime_error("O motor do Firebird 3 (firebird3.0-server-core) não está instalado");

    EngineSetup s{base + QStringLiteral("/root"), base + QStringLiteral("/lock")};
    const auto priv = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    ensureDir(base, priv);
    ensureDir(s.root, priv);
    ensureDir(s.lockDir, priv);
    ensureDir(s.root + QStringLiteral("/intl"), priv);

    for (const char* entry : {"plugins", "lib", "UDF", "firebird.msg", "plugins.conf"}) {
        const QString target = sys + u'/' + QLatin1String(entry);
        // Entries this installation lacks are skipped. The path is resolved first, so our link
        // leads to the real file and not to another link.
        if (QFileInfo::exists(target)) linkEntry(QFileInfo(target).canonicalFilePath(), s.root + u'/' + QLatin1String(entry));
    }
    // The character-set library finds its configuration beside its real
    // path, so both are real copies inside our root.
    copyIfChanged(sys + QStringLiteral("/intl/libfbintl.so"), s.root + QStringLiteral("/intl/libfbintl.so"));
    copyIfChanged(sys + QStringLiteral("/intl/fbintl.conf"), s.root + QStringLiteral("/intl/fbintl.conf"));

    // The engine opens its security database for some statements (a REVOKE
    // of a role's rights, a user's creation) even in-process, where it
    // checks no login. The machine's own one may be held by a Firebird
    // server of another engine instance, which refuses this one
    // ("Database already opened with engine instance, incompatible with
    // current"): the program's engine has one of its own.
    const QString seguranca = s.root + QStringLiteral("/security3.fdb");
    const QByteArray conf =
        "# Written by the checkout: every program that opens the shop's database\n"
        "# in-process must use this mode and the same lock folder.\n"
        "ServerMode = SuperClassic\n"
        "RemoteBindAddress = localhost\n"
        "SecurityDatabase = "
        + QFile::encodeName(seguranca) + "\n";
    const QString confPath = s.root + QStringLiteral("/firebird.conf");
    QFile f(confPath);
    // Rewritten only when missing or different, so a normal start leaves the file alone. Any edit
    // made by hand is lost at the next start.
    if (!f.open(QIODevice::ReadOnly) || f.readAll() != conf) {
        f.close();
        const QString tmp = confPath + QStringLiteral(".%1.tmp").arg(getpid());
        QFile w(tmp);
        if (!w.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("Não foi possível gravar " + confPath.toStdString());
        w.write(conf);
        w.close();
        ::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(confPath).constData());
    }
    // Must come before criarBaseSeguranca(), whose CREATE DATABASE starts the engine: it takes its
    // root, configuration and lock folder from these variables.
    qputenv("FIREBIRD", QFile::encodeName(s.root));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(s.lockDir));
    criarBaseSeguranca(seguranca);
    return s;
}

QString statusText(const ISC_STATUS* status)
{
    QString text;
    char buf[512];
    const ISC_STATUS* p = status;
    // Each call writes one message and moves p on to the next; zero means there are no more. The
    // messages are joined with line breaks.
    while (fb_interpret(buf, sizeof buf, &p)) {
        if (!text.isEmpty()) text += u'\n';
        text += QString::fromLocal8Bit(buf);
    }
    return text;
}

}  // namespace

// Only the first call's baseDir counts; later calls get the same result whatever they pass.
// Nothing doPrepare() runs may call this function, since call_once would wait for itself.
EngineSetup prepareEmbeddedEngine(const QString& baseDir)
{
    static std::once_flag once;
    static EngineSetup result;
    static std::string failure;
    std::call_once(once, [&] {
        try {
            result = doPrepare(baseDir);
        } catch (const std::exception& e) {
            // Caught here so that call_once counts as done: a failure is remembered and thrown
            // again on each call, and only a restart of the program tries again.
            failure = e.what();
        }
    });
    if (!failure.empty()) throw std::runtime_error(failure);
    return result;
}

// Does not prepare the engine itself: for an embedded file, call prepareEmbeddedEngine() first.
// Throws DbError on failure.
void createDatabase(const QString& connection, const QString& user, const QString& password, bool forcedWrites)
{
    ISC_STATUS_ARRAY status{};
    isc_db_handle dbh = 0;
    isc_tr_handle trh = 0;
    // Doubles apostrophes, so a path such as O'Neil.fdb becomes 'O''Neil.fdb' and does not end the
    // literal early.
    auto quote = [](QString v) { return u'\'' + v.replace(u'\'', QStringLiteral("''")) + u'\''; };
    const QByteArray sql = (QStringLiteral("CREATE DATABASE ") + quote(connection) + QStringLiteral(" USER ") + quote(user)
                            + QStringLiteral(" PASSWORD ") + quote(password)
                            + QStringLiteral(" PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8"))
                               .toUtf8();
    // Both handles start at zero because there is no database yet; on success dbh is attached to
    // the new one and must be detached. Length 0 means the text ends at its null byte, and 3 is
    // the SQL dialect.
    if (isc_dsql_execute_immediate(status, &dbh, &trh, 0, sql.constData(), 3, nullptr))
        throw DbError(QStringLiteral("Não foi possível criar o banco de dados ") + connection + QStringLiteral(":\n")
                          + statusText(status),
                      QString::number(isc_sqlcode(status)));
    isc_detach_database(status, &dbh);
    // A new database has forced writes on, so there is nothing left to change.
    if (forcedWrites) return;

    // Switching forced writes off is a header change made by attaching
    // with isc_dpb_force_write = 0.
    const QByteArray u = user.toUtf8(), pw = password.toUtf8(), path = connection.toUtf8();
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    // Each entry is a tag, a length byte and the value: the user SYSDBA gives the tag, 6 and six
    // letters. The last entry has length 1 and value 0, for off.
    dpb.append(char(isc_dpb_user_name)).append(char(u.size())).append(u);
    dpb.append(char(isc_dpb_password)).append(char(pw.size())).append(pw);
    dpb.append(char(isc_dpb_force_write)).append(char(1)).append(char(0));
    dbh = 0;
    if (isc_attach_database(status, 0, path.constData(), &dbh, short(dpb.size()), dpb.constData()))
        throw DbError(QStringLiteral("Não foi possível abrir o banco de dados criado:\n") + statusText(status));
    isc_detach_database(status, &dbh);
}

}  // namespace pdv::db
