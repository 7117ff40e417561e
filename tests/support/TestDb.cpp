/*
 * Gives each database test a Firebird database of its own and removes it afterwards. By default
 * that is a copy of a template file, built once per process in a scratch folder; with
 * PDV_TEST_NO_SERVIDOR set it is a new database on the server named by the environment, plus a
 * restricted login. DbFixture chooses between the two and opens the administrative connection.
 * DadosFixture builds on it, writing a Banco.ini for that database and starting the data module
 * from it with scripted dialogs.
 */
#include "support/TestDb.h"

#include "core/Instalacao.h"
#include "core/Udados.h"
#include "core/schema/Schema.h"
#include "platform/db/FirebirdEngine.h"
#include "platform/host/Host.h"
#include "platform/ui/ModalTesting.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <mutex>
#include <unistd.h>

namespace pdv::test {

std::optional<ServidorTeste> servidorTeste()
{
    const QString server = qEnvironmentVariable("PDV_TEST_FB_SERVER");
    if (server.isEmpty()) return std::nullopt;
    // The variable reads "host/port": "localhost/3050" gives host "localhost" and port "3050".
    // Without a slash the port is empty.
    return ServidorTeste{server.section(u'/', 0, 0), server.section(u'/', 1, 1), qEnvironmentVariable("PDV_TEST_FB_PASSWORD"),
                         qEnvironmentVariable("PDV_TEST_FB_SERVER_DIR")};
}

// Any non-empty value counts, even "0".
bool servidorExigido() { return !qEnvironmentVariable("CI").isEmpty() || !qEnvironmentVariable("PDV_TEST_EXIGE_SERVIDOR").isEmpty(); }

pdv::db::ConnectionParams ServidorTeste::admin(const QString& arquivo) const
{
    pdv::db::ConnectionParams p;
    p.user = QStringLiteral("SYSDBA");
    p.password = password;
    p.server = host;
    p.port = port;
    p.database = arquivo;
    return p;
}

pdv::db::ConnectionParams ServidorTeste::novoBanco(const QString& nome, bool estrutura) const
{
    // The process id keeps test programs running at the same time off each other's files: nome "x"
    // in process 41 gives "x-41.fdb".
    const QString arquivo = dir + QStringLiteral("/%1-%2.fdb").arg(nome).arg(QCoreApplication::applicationPid());
    QFile::remove(arquivo);
    // Without forced writes, as the other server tests.
    pdv::db::createDatabase(host + u'/' + port + u':' + arquivo, QStringLiteral("SYSDBA"), password, false);
    const pdv::db::ConnectionParams p = admin(arquivo);
    // Without estrutura the database stays as createDatabase left it, for callers that apply the
    // schema themselves or need none.
    if (estrutura) {
        pdv::db::Connection c;
        c.setParams(p);
        c.open();
        pdv::core::schema::aplicar(c);
    }
    return p;
}

// Logins belong to the server rather than to one database, so the name carries the process id: "T"
// in process 41 becomes "T_41". The password contains an apostrophe, which SQL text must escape.
// The connection is kept by reference and has to outlive this object, whose destructor uses it.
LoginServidor::LoginServidor(pdv::db::Connection& a, const QString& n, bool r)
    : admin(a),
      nome(QStringLiteral("%1_%2").arg(n.toUpper()).arg(QCoreApplication::applicationPid())),
      senha(QStringLiteral("Senha-De-%1-%2'x").arg(n).arg(QCoreApplication::applicationPid())),
      retaguarda(r)
{
    if (retaguarda) pdv::core::schema::prepararUsuarioRetaguarda(admin, nome, senha);
    else pdv::core::schema::prepararUsuarioTerminal(admin, nome, senha);
}

LoginServidor::~LoginServidor()
{
    // A destructor must not let an exception out, so a failed DROP is swallowed and the login then
    // remains on the server.
    try {
        admin.execute(QStringLiteral("DROP USER %1 USING PLUGIN Srp").arg(nome));
    } catch (const std::exception&) {
    }
}

pdv::db::ConnectionParams LoginServidor::params() const
{
    // Starts from the administrator's parameters so that server, port and database stay the same;
    // only the identity and the role change.
    pdv::db::ConnectionParams p = admin.params();
    p.user = nome;
    p.password = senha;
    p.role = QString::fromLatin1(retaguarda ? pdv::core::schema::kPapelRetaguarda : pdv::core::schema::kPapelTerminal);
    return p;
}

QString scratchDir()
{
    // Removed with what it holds when the program ends normally; a child
    // forked from this process (a death test) leaves it to the parent.
    static const struct Pasta {
        // Declared before d, whose initializer uses it; members are initialized in declaration
        // order.
        const pid_t dono = getpid();
        const QString d = QDir::tempPath() + QStringLiteral("/pdv-test-%1-%2")
                                                 .arg(QFileInfo(pdv::host::executablePath()).fileName())
                                                 .arg(dono);
        Pasta()
        {
            // A process id can come round again, so a folder left by an earlier run is emptied
            // first.
            QDir(d).removeRecursively();
            QDir().mkpath(d);
        }
        ~Pasta()
        {
            if (getpid() == dono) QDir(d).removeRecursively();
        }
    } pasta;
    return pasta.d;
}

void useTestInstallation()
{
    pdv::core::Instalacao s = pdv::core::lerInstalacao(QStringLiteral(PDV_SOURCE_DIR "/app/Pdv.ini"));
    // The shipped file carries no cipher key (each installation makes its
    // own): the tests use one of their own.
    if (!pdv::core::chaveCifraValida(s)) {
        // Key and initial byte are replaced together, and only when the pair read from the file is
        // not valid.
        s.chaveCifra = QStringLiteral("TESTE0CHAVE1CIFRA2PDV3ABCDEFGHIJKLMNOPQRSTU45678");
        s.byteInicialCifra = 133;
    }
    // Nor a database password (each installation sets its own); tests that
    // check it is used and never shown need one.
    if (s.senhaPadraoBanco.isEmpty()) s.senhaPadraoBanco = QStringLiteral("senha-padrao-dos-testes");
    // The changes above were made on a local copy; this call puts them into effect.
    pdv::core::definirInstalacao(s);
}

QString templateDatabase()
{
    static std::once_flag once;
    static QString path;
    // Runs once per process even with several threads. If the lambda throws, the flag stays unset
    // and the next call tries again.
    std::call_once(once, [] {
        pdv::db::prepareEmbeddedEngine();
        path = scratchDir() + QStringLiteral("/modelo.fdb");
        pdv::db::createDatabase(path, QStringLiteral("SYSDBA"), QString(), /*forcedWrites=*/false);
        pdv::db::Connection c;
        pdv::db::ConnectionParams p;
        p.database = path;
        c.setParams(p);
        c.open();
        pdv::core::schema::aplicar(c);
        // Closed before the path is handed out, because freshDatabase copies the file as it lies
        // on disk.
        c.close();
    });
    return path;
}

QString freshDatabase(const QString& name)
{
    const QString tpl = templateDatabase();
    const QString path = scratchDir() + u'/' + name + QStringLiteral(".fdb");
    // QFile::copy does not overwrite, so a file left under the same name would make it fail.
    QFile::remove(path);
    if (!QFile::copy(tpl, path)) throw std::runtime_error("cannot copy the template database");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

QString writeBancoIni(const QString& dir, const QString& path, const QString& ip, const QString& port,
                      const QString& user, const QString& pass)
{
    QDir().mkpath(dir);
    const QString file = dir + QStringLiteral("/Banco.ini");
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write Banco.ini");
    // As the installation leaves it: the program warns about a file others can read.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QString text = QStringLiteral("[BD]\n");
    auto put = [&](const char* k, const QString& v) {
        // An empty value leaves its key out altogether: with only path given, the file holds
        // "[BD]" and the Path line.
        if (!v.isEmpty()) text += QLatin1String(k) + u'=' + v + u'\n';
    };
    put("USER", user);
    put("PASS", pass);
    put("PORT", port);
    put("IP", ip);
    put("Path", path);
    // Written only after the permissions are narrowed, so the password is not put into a file
    // others may read.
    f.write(text.toUtf8());
    return file;
}

bool fixturesNoServidor() { return !qEnvironmentVariable("PDV_TEST_NO_SERVIDOR").isEmpty(); }

void DbFixture::SetUp()
{
    useTestInstallation();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QString name = QString::fromLatin1(info->test_suite_name()) + u'_' + QString::fromLatin1(info->name());
    // Parameterized tests have slashes in their names, which would act as folders in a file name:
    // "P/Suite" and "Case/0" give "P_Suite_Case_0".
    name.replace(u'/', u'_');
    if (fixturesNoServidor()) {
        const auto srv = servidorTeste();
        // The macro has to leave SetUp, since srv is dereferenced right after it.
        if (!srv) PDV_SEM_SERVIDOR();
        const pdv::db::ConnectionParams p = srv->novoBanco(name.left(60));
        dbPath = p.database;
        db.setParams(p);
        db.open();
        // Needs db already open, because the login is created through that connection.
        loginTerminal = std::make_unique<LoginServidor>(db, QStringLiteral("T"));
        return;
    }
    dbPath = freshDatabase(name);
    pdv::db::ConnectionParams p;
    p.database = dbPath;
    db.setParams(p);
    db.open();
}

void DbFixture::TearDown()
{
    // The order matters: the login's own connection closes first, then the login is dropped
    // through db, then db closes and its file can go.
    caixa_.reset();
    loginTerminal.reset();
    db.close();
    QFile::remove(dbPath);
}

pdv::db::Connection& DbFixture::conexaoDoCaixa()
{
    // Without a server login the caller gets db itself, and so shares its connection state with
    // the test.
    if (!loginTerminal) return db;
    if (!caixa_) {
        caixa_ = std::make_unique<pdv::db::Connection>();
        caixa_->setParams(loginTerminal->params());
        caixa_->open();
    }
    return *caixa_;
}

std::unique_ptr<pdv::db::Connection> DbFixture::openAnother()
{
    // A separate connection with the same parameters as db, so on a server it is the
    // administrator's and not the terminal's.
    auto c = std::make_unique<pdv::db::Connection>();
    c->setParams(db.params());
    c->open();
    return c;
}

void DadosFixture::SetUp()
{
    DbFixture::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so without this
    // test the code would go on with no open database.
    if (IsSkipped() || HasFatalFailure()) return;
    if (loginTerminal) {
        const pdv::db::ConnectionParams p = loginTerminal->params();
        // On the server route dbPath lies in the server's folder, so the ini goes to the scratch
        // folder instead of beside the database.
        bancoIni = writeBancoIni(scratchDir() + u'/' + QFileInfo(dbPath).baseName(), dbPath, p.server, p.port, p.user, p.password);
    } else {
        bancoIni = writeBancoIni(QFileInfo(dbPath).absolutePath() + u'/' + QFileInfo(dbPath).baseName(), dbPath);
    }
    modal = std::make_unique<pdv::ui::ScriptedModal>();
    // Offline, a message about the Internet is expected; it has to be scripted before the data
    // module starts.
    if (!pdv::host::isConnectedToInternet()) modal->expectMessage(QStringLiteral("Internet"));
    dados = std::make_unique<pdv::core::TDados>();
    // A request to terminate is recorded as a test failure instead of ending the test program. Set
    // before DataModuleCreate so that requests during start-up are caught too.
    dados->pedirTermino = [] { ADD_FAILURE() << "the data module asked to terminate"; };
    dados->DataModuleCreate(bancoIni);
}

void DadosFixture::TearDown()
{
    // Reverse of SetUp: the data module goes while its dialogs and database still exist, and the
    // base removes the database last.
    dados.reset();
    modal.reset();
    DbFixture::TearDown();
}

}  // namespace pdv::test
