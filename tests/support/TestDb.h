#pragma once
// Real Firebird databases for tests, fast enough for one per test.
//
// The program's schema is built once per test binary into a template file
// (embedded engine, forced writes off); every test gets its own copy of it,
// so tests never see each other's rows. Link `pdv_test_db` and derive:
//
//   class MinhaTabelaTest : public pdv::test::DbFixture {};
//   TEST_F(MinhaTabelaTest, Grava) {
//       db.execute("insert into PRODUTO (CODIGO, DESCRICAO) values (:c, :d)", {{"c", 1}, {"d", "ARROZ"}});
//       EXPECT_EQ(db.scalar("select count(*) from PRODUTO").toInt(), 1);
//   }
//
// With the main data module instead of a bare connection:
//
//   class MeuTest : public pdv::test::DadosFixture {};
//   TEST_F(MeuTest, X) { dados->Numerador("PRODUTO", "CODIGO"); }
//
// Both fixtures install the test installation settings (the shipped
// Pdv.ini, with a cipher key and start value of the tests' own) and answer
// dialogs through a pdv::ui::ScriptedModal named `modal` (DadosFixture).
// Tables added to the schema appear in the template automatically.

#include "platform/db/Database.h"

#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace pdv::core {
class TDados;
}
namespace pdv::ui {
class ScriptedModal;
}

namespace pdv::test {

// The template database of this binary (built on the first call).
QString templateDatabase();
// A fresh copy of the template in this binary's scratch folder.
QString freshDatabase(const QString& name);
// Scratch folder of this test binary run (emptied at the first call).
QString scratchDir();
// Installs the settings of the shipped Pdv.ini.
void useTestInstallation();
// Writes a Banco.ini into `dir` with the given keys (empty values are left
// out) and returns its path.
QString writeBancoIni(const QString& dir, const QString& path, const QString& ip = {}, const QString& port = {},
                      const QString& user = {}, const QString& pass = {});

// The private Firebird server of the test run (started by scripts/test.sh:
// PDV_TEST_FB_SERVER "host/port", PDV_TEST_FB_PASSWORD, PDV_TEST_FB_SERVER_DIR),
// or nothing when the run has none.
struct ServidorTeste {
    QString host, port, password, dir;
    // The administrator's parameters for `arquivo` on the server.
    pdv::db::ConnectionParams admin(const QString& arquivo) const;
    // A new database of this process named `nome` in the server's folder
    // (one there before is replaced), with the program's structure unless
    // `estrutura` is false; the administrator's parameters for it.
    pdv::db::ConnectionParams novoBanco(const QString& nome, bool estrutura = true) const;
};
std::optional<ServidorTeste> servidorTeste();
// A server test that finds no server fails where the run requires one (CI
// set, or PDV_TEST_EXIGE_SERVIDOR as scripts/test.sh sets it), and is
// skipped elsewhere: PDV_SEM_SERVIDOR() ends the test either way.
bool servidorExigido();
#define PDV_SEM_SERVIDOR()                                                                                   \
    do {                                                                                                     \
        if (::pdv::test::servidorExigido())                                                                  \
            GTEST_FAIL() << "No Firebird test server (PDV_TEST_FB_SERVER), and this run requires it";        \
        else                                                                                                 \
            GTEST_SKIP() << "PDV_TEST_FB_SERVER not set: run through scripts/test.sh to start the server";   \
    } while (0)

// A login of the shop's made on a test server through its administrator's
// connection `admin`: the terminals' (role PDV_TERMINAL) or the back
// office's (PDV_RETAGUARDA), named `nome` plus this process's id, dropped
// when this goes (users live in the server's security database, shared by
// every test run).
struct LoginServidor {
    LoginServidor(pdv::db::Connection& admin, const QString& nome, bool retaguarda = false);
    ~LoginServidor();
    LoginServidor(const LoginServidor&) = delete;
    LoginServidor& operator=(const LoginServidor&) = delete;
    // The admin connection's database through this login and its role.
    pdv::db::ConnectionParams params() const;

    pdv::db::Connection& admin;
    QString nome, senha;
    bool retaguarda;
};

// With PDV_TEST_NO_SERVIDOR set, every DbFixture works on a new database of
// the run's server (db: its administrator) and DadosFixture's data module
// logs in as a terminal does there (its own login, role PDV_TERMINAL): the
// till's suites run again where the shop runs (tests/CMakeLists.txt).
bool fixturesNoServidor();

class DbFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The terminal's login of this test's server database (fixturesNoServidor()).
    std::unique_ptr<LoginServidor> loginTerminal;
    // Another connection to this test's database (e.g. a second terminal).
    std::unique_ptr<pdv::db::Connection> openAnother();
    // The checkout's connection: on the server the terminal's login (opened
    // on first use, closed at TearDown), the shop's rows written beside it
    // by the administrator (db); elsewhere db itself.
    pdv::db::Connection& conexaoDoCaixa();

    QString dbPath;
    pdv::db::Connection db;

private:
    std::unique_ptr<pdv::db::Connection> caixa_;
};

class DadosFixture : public DbFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    // A Banco.ini pointing at this test's database, in the test's folder.
    QString bancoIni;
    std::unique_ptr<pdv::ui::ScriptedModal> modal;
    std::unique_ptr<pdv::core::TDados> dados;  // connected through bancoIni
};

}  // namespace pdv::test
