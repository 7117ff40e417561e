// pdv-banco on the test run's Firebird server (scripts/test.sh starts it):
// the database it makes is one a shop starts on, each terminal's folder
// holds what its checkout needs, a second run with more terminals adds
// theirs and keeps the rest, and a checkout's data module started from a
// terminal's folder logs in under that terminal's login and finds its row.
#include "core/Instalacao.h"
#include "core/SenhaUsuario.h"
#include "core/Udados.h"
#include "core/schema/Schema.h"
#include "core/uAcesso.h"
#include "platform/db/Database.h"
#include "platform/host/Host.h"
#include "platform/ui/ModalTesting.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Servidor {
    QString host, port, password, dir;
};

std::optional<Servidor> servidor()
{
    const QString s = qEnvironmentVariable("PDV_TEST_FB_SERVER");
    if (s.isEmpty()) return std::nullopt;
    return Servidor{s.section('/', 0, 0), s.section('/', 1, 1), qEnvironmentVariable("PDV_TEST_FB_PASSWORD"),
                    qEnvironmentVariable("PDV_TEST_FB_SERVER_DIR")};
}

// Runs the real program; its output goes to `saida`.
int pdvBanco(const QStringList& args, const Servidor& s, QString& saida)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PDV_BANCO_SENHA_ADMIN", s.password);
    env.insert("PDV_BANCO_SENHA_SUPERVISOR", "SUPERVISOR2026");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(PDV_BANCO), args);
    p.waitForFinished(240000);
    saida = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QByteArray ler(const QString& f)
{
    QFile a(f);
    return a.open(QIODevice::ReadOnly) ? a.readAll() : QByteArray();
}

}  // namespace

TEST(PdvBanco, FazUmaLojaOndeCadaTerminalEntra)
{
    const auto srv = servidor();
    if (!srv) PDV_SEM_SERVIDOR();
    // Logins live in the server's users, shared by every run: a shop name
    // of this process, its logins dropped at the end.
    const QString loja = QStringLiteral("T%1").arg(QCoreApplication::applicationPid() % 10000000);
    const QString arquivo = srv->dir + QStringLiteral("/%1.fdb").arg(loja);
    QFile::remove(arquivo);
    const QString endereco = srv->host + '/' + srv->port + ':' + arquivo;
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString logins = pasta.path() + "/logins";
    const auto terminal = [&](int t) { return loja + QStringLiteral("_%1").arg(t, 2, 10, QChar('0')); };

    pdv::db::Connection admin;
    struct Limpa {
        pdv::db::Connection& admin;
        QString loja;
        QString arquivo;
        ~Limpa()
        {
            if (!admin.isOpen()) return;
            for (const QString& u : {loja + "_RET", loja + "_01", loja + "_02", loja + "_03"}) try {
                    admin.execute(QStringLiteral("DROP USER %1 USING PLUGIN Srp").arg(u));
                } catch (const std::exception&) {
                }
            admin.close();
            QFile::remove(arquivo);
        }
    } limpa{admin, loja, arquivo};

    QString saida;
    ASSERT_EQ(pdvBanco({endereco, loja, logins, "2"}, *srv, saida), 0) << saida.toStdString();
    EXPECT_FALSE(saida.contains("SUPERVISOR2026")) << "a senha dada numa variável não é mostrada";
    admin.setParams({"SYSDBA", srv->password, srv->port, srv->host, arquivo});
    admin.open();
    const auto conta = [&](const QString& sql, const QVariantMap& p = {}) { return admin.scalar(sql, p).toInt(); };

    // The shop: its company, an active supervisor with a password, a till and
    // a row per terminal.
    EXPECT_EQ(conta("select count(*) from EMPRESA"), 1);
    EXPECT_EQ(conta("select count(*) from USUARIOS where SUPERVISOR = 'S' and ATIVO = 'S' and SENHA_HASH > ''"), 1);
    for (int t = 1; t <= 2; ++t) {
        SCOPED_TRACE(terminal(t).toStdString());
        EXPECT_EQ(conta("select count(*) from VENDAS_TERMINAIS where NOME = :n", {{"n", terminal(t)}}), 1);
        EXPECT_EQ(conta("select count(*) from CONTAS where DESCRICAO = :d and TIPO = 'S' and ATIVO = 'S'",
                        {{"d", QString("CAIXA %1").arg(t, 2, 10, QChar('0'))}}),
                  1);
    }
    // Each folder: its login and the shop's shared settings, readable by
    // its owner only, with one cipher key for all.
    const auto chave = [&](const QString& dir) {
        const pdv::core::Instalacao s = pdv::core::lerInstalacao(dir + "/Pdv.ini");
        EXPECT_TRUE(pdv::core::chaveCifraValida(s)) << dir.toStdString();
        return s.chaveCifra + QString::number(s.byteInicialCifra);
    };
    const QString chaveLoja = chave(logins);
    for (const QString& nome : {terminal(1), terminal(2), QStringLiteral("retaguarda")}) {
        SCOPED_TRACE(nome.toStdString());
        const QString dir = logins + '/' + nome;
        for (const char* f : {"/Banco.ini", "/Pdv.ini"})
            EXPECT_EQ(QFileInfo(dir + f).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                      QFile::Permissions()) << f;
        EXPECT_EQ(chave(dir), chaveLoja);
    }

    // One terminal more: its login, row and till; the others' as they were.
    const QByteArray banco1 = ler(logins + '/' + terminal(1) + "/Banco.ini");
    const QString hash = admin.scalar("select SENHA_HASH from USUARIOS where LOGIN = 'ADMIN'").toString();
    ASSERT_EQ(pdvBanco({endereco, loja, logins, "3"}, *srv, saida), 0) << saida.toStdString();
    EXPECT_EQ(ler(logins + '/' + terminal(1) + "/Banco.ini"), banco1);
    EXPECT_EQ(chave(logins + '/' + terminal(3)), chaveLoja);
    EXPECT_TRUE(QFile::exists(logins + '/' + terminal(3) + "/Banco.ini"));
    EXPECT_EQ(conta("select count(*) from EMPRESA"), 1);
    EXPECT_EQ(conta("select count(*) from VENDAS_TERMINAIS where NOME starting with :l", {{"l", loja + "_"}}), 3);
    EXPECT_EQ(conta("select count(*) from CONTAS where TIPO = 'S'"), 3);
    EXPECT_EQ(conta("select count(distinct DESCRICAO) from CONTAS where TIPO = 'S'"), 3);
    EXPECT_EQ(admin.scalar("select SENHA_HASH from USUARIOS where LOGIN = 'ADMIN'").toString(), hash);

    // A checkout started from the second terminal's folder: its login and
    // role, its own row, and a login screen it can pass.
    const QString dir2 = logins + '/' + terminal(2);
    const QByteArray antes = qgetenv("PDV_TERMINAL");
    qputenv("PDV_TERMINAL", terminal(2).toUtf8());
    pdv::core::definirInstalacao(pdv::core::lerInstalacao(dir2 + "/Pdv.ini"));
    {
        pdv::ui::ScriptedModal modal;
        if (!pdv::host::isConnectedToInternet()) modal.expectMessage(QStringLiteral("Internet"));
        pdv::core::TDados d;
        d.pedirTermino = [] { ADD_FAILURE() << "the data module asked to terminate"; };
        d.DataModuleCreate(dir2 + "/Banco.ini");
        ASSERT_TRUE(d.Conexao.isOpen());
        EXPECT_EQ(d.Conexao.scalar("select current_user from rdb$database").toString().trimmed(), terminal(2));
        EXPECT_TRUE(pdv::core::schema::papelTerminal(d.Conexao));
        d.ChecaPDV();
        EXPECT_EQ(d.qryTerminal.text("NOME"), terminal(2));
        EXPECT_EQ(d.FTIpoPDV, "PDV");
        EXPECT_EQ(pdv::core::TfrmAcesso::FaltaParaLogin(d), QString());
        EXPECT_EQ(pdv::core::conferirSenhaUsuario(d, 1, "SUPERVISOR2026", {.ativo = true, .supervisor = true}),
                  pdv::core::ResultadoSenha::Confere);
    }
    if (antes.isNull()) qunsetenv("PDV_TERMINAL");
    else qputenv("PDV_TERMINAL", antes);
    pdv::test::useTestInstallation();
}

// The address alone on databases of the previous structure: a backup
// through the server's gbak before the structure changes, named on the
// console; a step that fails says so, that the data is intact and where
// that backup is; a database already up to date is left in a second,
// without the server's delays of failed logins.
TEST(PdvBanco, AtualizaComCopiaAntes)
{
    const auto srv = pdv::test::servidorTeste();
    if (!srv) PDV_SEM_SERVIDOR();
    const Servidor s{srv->host, srv->port, srv->password, srv->dir};
    const struct Caso {
        const char* nome;
        // What makes the database older (run as its administrator).
        std::vector<const char*> anterior;
        bool atualiza;
    } casos[] = {
        {"receivables' totals missing",
         {"drop trigger TG_CRECEBER_TOTAIS", "drop procedure PDV_SOMA_TOTAIS_RECEBER",
          "drop procedure PDV_COMPACTA_TOTAIS_RECEBER", "drop table CRECEBER_TOTAIS"},
         true},
        // A view where the table is to come: its columns cannot be added.
        {"a step that fails",
         {"drop trigger TG_CRECEBER_TOTAIS", "drop procedure PDV_SOMA_TOTAIS_RECEBER",
          "drop procedure PDV_COMPACTA_TOTAIS_RECEBER", "drop table CRECEBER_TOTAIS",
          "create view CRECEBER_TOTAIS (CODIGO) as select CODIGO from CRECEBER"},
         false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const pdv::db::ConnectionParams p = srv->novoBanco("pdvbanco-atualiza");
        {
            pdv::db::Connection admin;
            admin.setParams(p);
            admin.open();
            admin.execute("insert into CRECEBER (CODIGO, FKEMPRESA, VALOR, VL_RESTANTE, SITUACAO, TIPO) "
                          "values (1, 1, 7.77, 7.77, 'A', 'T')");
            for (const char* sql : c.anterior) admin.execute(sql);
            admin.execute("delete from VERSAO_ESQUEMA");
            admin.execute("insert into VERSAO_ESQUEMA (VERSAO) values (27)");
            admin.close();
        }
        QString saida;
        const QString endereco = s.host + '/' + s.port + ':' + p.database;
        const int rc = pdvBanco({endereco}, s, saida);
        static const QRegularExpression copiaEm("no servidor em (\\S+\\.fbk)");
        const QString copia = copiaEm.match(saida).captured(1);
        ASSERT_FALSE(copia.isEmpty()) << saida.toStdString();
        EXPECT_TRUE(copia.startsWith(p.database.chopped(4) + ".versao-27.")) << copia.toStdString();
        EXPECT_GT(QFileInfo(copia).size(), 0) << copia.toStdString();
        pdv::db::Connection admin;
        admin.setParams(p);
        admin.open();
        EXPECT_EQ(admin.scalar("select cast(VALOR as varchar(20)) from CRECEBER where CODIGO = 1").toString(), "7.77");
        if (c.atualiza) {
            EXPECT_EQ(rc, 0) << saida.toStdString();
            EXPECT_EQ(pdv::core::schema::databaseVersion(admin), pdv::core::schema::programVersion());
            // Nothing left to do: no backup, and no 8 s answers of the
            // server to failed logins for every four of its checks (two
            // runs within seconds may still meet one, for more than 16
            // refusals from one address).
            QElapsedTimer t;
            t.start();
            EXPECT_EQ(pdvBanco({endereco}, s, saida), 0) << saida.toStdString();
            EXPECT_LT(t.elapsed(), 10000);
            EXPECT_FALSE(saida.contains(".fbk")) << saida.toStdString();
        } else {
            EXPECT_EQ(rc, 1);
            EXPECT_TRUE(saida.contains("A atualização da estrutura do banco falhou")) << saida.toStdString();
            EXPECT_TRUE(saida.contains("Os dados estão intactos: a cópia feita antes da atualização está no servidor em " +
                                       copia))
                << saida.toStdString();
            EXPECT_EQ(pdv::core::schema::databaseVersion(admin), 27);
        }
        admin.close();
        QFile::remove(copia);
        QFile::remove(p.database);
    }
}
