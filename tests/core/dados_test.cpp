/*
 * Exercises the data module TDados, its datasets, the schema upgrade and the TEF front end against
 * real Firebird databases. A start-up test writes a Banco.ini, hands it to DataModuleCreate and
 * watches two outlets: the dialogs captured by a scripted modal and the pedirTermino callback.
 * Fixture-based tests act through `dados` and check through `db`, a second connection to the same
 * database, so what they read back has been committed. The FirebirdServer tests need a server
 * described by environment variables and use an administrator connection beside a terminal login.
 * The parameterised suite at the end runs one ordered list of dataset rules on a new and on an
 * upgraded database, where later cases meet rows left by earlier ones.
 */
#include "core/Crypt.h"
#include "core/Instalacao.h"
#include "core/LoginBanco.h"
#include "core/TefSeam.h"
#include "core/Udados.h"
#include "core/schema/Schema.h"
#include "platform/db/FirebirdEngine.h"
#include "platform/db/Transaction.h"
#include "platform/host/Host.h"
#include "platform/ui/ModalTesting.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QProcess>
#include <QSet>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <tuple>

using namespace pdv;
using pdv::core::TDados;

namespace {

// Opens the module's connection directly and bypasses DataModuleCreate, so no ini file is read and
// no dialog is scripted. The parameters must be set before open(). The caller owns the module, and
// an exception from open() destroys it on the way out, which lets the threaded numbering test call
// this inside its try block.
std::unique_ptr<TDados> connectTo(const pdv::db::ConnectionParams& p)
{
    auto d = std::make_unique<TDados>();
    d->Conexao.setParams(p);
    d->Conexao.open();
    return d;
}

}  // namespace

// Runs DataModuleCreate with connections that cannot succeed. Three things must hold together each
// time: the module stays unconnected, termination is requested exactly once, and the last dialog
// tells the user which database and server were tried without showing the password.
TEST(DadosCreate, FailedConnectionShowsMessageAndAsksToTerminate)
{
    test::useTestInstallation();
    const QString dir = test::scratchDir() + "/falha";
    // The first case has no server address, so the path is a local file and the dialog's server
    // line stays blank. The second goes over the network with its own login. The expected
    // fragments include the label and its padding, so a change in the layout of the dialog text
    // fails here too.
    struct Case {
        QString ip, path, user, pass, expectBanco, expectServidor;
    } cases[] = {
        {"", dir + "/naoexiste.fdb", "", "", "Banco    : " + dir + "/naoexiste.fdb", "Servidor : \n"},
        {"127.0.0.1", "/naoexiste/loja.fdb", "PDV_CAIXA", "Uma-Senha-Longa-2024", "Banco    : /naoexiste/loja.fdb",
         "Servidor : 127.0.0.1\n"},
    };
    for (const auto& c : cases) {
        const QString ini = test::writeBancoIni(dir, c.path, c.ip, c.ip.isEmpty() ? QString() : "3050", c.user, c.pass);
        ui::ScriptedModal modal;
        // The Internet warning depends on the machine that runs the test, so it is expected only
        // when the same host function reports no connection. It is registered before the
        // connection error because the module shows it first; this order is repeated in the other
        // start-up tests.
        if (!host::isConnectedToInternet()) modal.expectMessage("Verifique sua conexão com a Internet !");
        modal.expectMessage("Não foi possivel conectar na base de dados!");
        TDados d;
        int terminate = 0;
        // The callback replaces the real end of the program with a counter. Counting, and not just
        // setting a flag, also catches a start-up that asks twice.
        d.pedirTermino = [&] { ++terminate; };
        d.DataModuleCreate(ini);
        EXPECT_FALSE(d.conectado());
        EXPECT_EQ(terminate, 1);
        // The connection error is the last dialog shown, whether or not the Internet warning came
        // before it, so last() finds it on both kinds of machine.
        const QString text = modal.messages().last();
        EXPECT_TRUE(text.contains(c.expectBanco)) << text.toStdString();
        EXPECT_TRUE(text.contains(c.expectServidor)) << text.toStdString();
        EXPECT_TRUE(text.endsWith(" Se não encontrar esse arquivo restaure um backup. \nOu contate o suporte do sistema !"));
        // The password must not appear in the dialog. A string contains the empty string by
        // definition, so for the case without a password a control character is searched for
        // instead; otherwise the check would fail for that case whatever the text said.
        EXPECT_FALSE(text.contains(c.pass.isEmpty() ? QStringLiteral("\x01") : c.pass));
    }
    // Only IP and Path given: the installation's password, SYSDBA, 3050;
    // as SYSDBA the terminal does not even try the server.
    const QString ini = test::writeBancoIni(dir, "/naoexiste/loja.fdb", "127.0.0.1");
    // A new modal for the last case, so last() cannot pick up a dialog from the loop above. The
    // expected text is the refusal of the administrator login, not the connection error, which
    // shows that the decision is made from the parameters.
    ui::ScriptedModal modal;
    if (!host::isConnectedToInternet()) modal.expectMessage("Verifique sua conexão com a Internet !");
    modal.expectMessage("como administrador (SYSDBA)");
    TDados d;
    int terminate = 0;
    d.pedirTermino = [&] { ++terminate; };
    d.DataModuleCreate(ini);
    EXPECT_FALSE(d.conectado());
    EXPECT_EQ(terminate, 1);
    // The parameters are filled in from the defaults even though the connection was refused. This
    // lets the test tell a missing user and port, completed to SYSDBA and 3050, from values
    // written in the ini.
    EXPECT_EQ(d.Conexao.params().user, "SYSDBA");
    EXPECT_EQ(d.Conexao.params().port, "3050");
    EXPECT_EQ(d.Conexao.params().password, core::instalacao().senhaPadraoBanco);
    EXPECT_FALSE(modal.messages().last().contains(core::instalacao().senhaPadraoBanco));
}

// The ini can carry a login, so its file mode matters. The database does not exist, so each round
// ends with the connection error as well; the warning is therefore an extra dialog in front of it
// and does not replace it or stop the attempt.
TEST(DadosCreate, WarnsWhenBancoIniIsReadableByOthers)
{
    test::useTestInstallation();
    const QString dir = test::scratchDir() + "/legivel";
    const QString ini = test::writeBancoIni(dir, dir + "/naoexiste.fdb");
    // 0644 lets group and others read, 0640 only the group, 0600 nobody but the owner. The middle
    // value matters: a check that looked just at the bits for others would miss it, and the
    // expected warning would never come.
    for (const mode_t modo : {0644u, 0640u, 0600u}) {
        // The trace prints the mode as a decimal number, so a failure under 0644 is reported as
        // 420, under 0640 as 416 and under 0600 as 384.
        SCOPED_TRACE(modo);
        ::chmod(QFile::encodeName(ini).constData(), modo);
        ui::ScriptedModal modal;
        if (!host::isConnectedToInternet()) modal.expectMessage("Verifique sua conexão com a Internet !");
        if (modo != 0600u) modal.expectMessage("O arquivo " + ini + " pode ser lido por outros usuários");
        modal.expectMessage("Não foi possivel conectar na base de dados!");
        TDados d;
        // The failed connection asks for termination here too. The request is absorbed without a
        // check, since the previous test already counts it.
        d.pedirTermino = [] {};
        d.DataModuleCreate(ini);
        // Counting from the end keeps the index right with and without the Internet warning.
        // Offline the list is Internet, warning, connection error, so size 3 gives index 1; online
        // it is warning, connection error, so size 2 gives index 0.
        if (modo != 0600u) { EXPECT_EQ(modal.asked()[modal.asked().size() - 2].kind, ui::MsgKind::Warning); }
    }
}

class DadosTest : public test::DadosFixture {};

// The fixture has already created and connected the module, so this only looks at the result. The
// company and parameter datasets must be open after creation, because other code reads them
// without opening them first; the tests below that change such a row from outside close and reopen
// or refresh the dataset.
TEST_F(DadosTest, CreationConnectsAndLoadsRows)
{
    ASSERT_TRUE(dados->conectado());
    EXPECT_EQ(dados->nometerminal, host::computerName());
    EXPECT_TRUE(dados->qryEmpresa.isOpen());
    EXPECT_TRUE(dados->qryParametro.isOpen());
}

TEST_F(DadosTest, OlderProgramIsRefusedByAnUpgradedDatabase)
{
    // 999 stands above the program's own schema version, so the database looks as if a later
    // program had upgraded it. The start must then refuse to work on it, leaving the module
    // unconnected, and must not try to bring the structure to its own state.
    db.execute("insert into VERSAO_ESQUEMA (VERSAO) values (999)");
    if (!host::isConnectedToInternet()) modal->expectMessage("Internet");
    modal->expectMessage("versão mais nova do sistema");
    TDados d;
    int terminate = 0;
    d.pedirTermino = [&] { ++terminate; };
    // A second module is started on the fixture's database through the same ini. The fixture's own
    // module connected before the version row was added, so it is not affected by the refusal.
    d.DataModuleCreate(bancoIni);
    EXPECT_FALSE(d.conectado());
    EXPECT_EQ(terminate, 1);
}

TEST_F(DadosTest, StartUpAddsWhatTheDatabaseLacks)
{
    // A database made by an older version: one column and one table missing
    // (and the configuration's view, which holds its columns). The
    // fixture's own connection read the table's keys at its start: closed
    // first, so the table can go.
    dados->Conexao.close();
    // Firebird refuses to drop a column while a view still depends on it, so the view has to go
    // before the column. The same rule explains why the trigger below is dropped before the table
    // it reads.
    db.execute("drop view VW_CONFIG");
    db.execute("alter table CONFIG drop LINK_TREINAMENTO");
    db.execute("drop trigger TP_NFCE_DETALHE_FINALIZADA");  // it reads the table
    db.execute("drop table NFCE_MASTER");
    // A row that exists before the upgrade. Reading its description afterwards shows that the
    // missing parts were added to the existing database and that it was not built anew.
    db.execute("insert into PRODUTO (CODIGO, DESCRICAO) values (1, 'ARROZ')");
    TDados d;
    // Here a request to terminate is a failure in itself. Reporting it inside the callback names
    // the cause directly, where the later check on the connection would only say that there is
    // none.
    d.pedirTermino = [] { ADD_FAILURE() << "asked to terminate"; };
    if (!host::isConnectedToInternet()) modal->expectMessage("Internet");
    d.DataModuleCreate(bancoIni);
    ASSERT_TRUE(d.conectado());
    EXPECT_EQ(db.scalar("select count(*) from rdb$relation_fields where rdb$relation_name = 'CONFIG' and rdb$field_name = 'LINK_TREINAMENTO'").toInt(), 1);
    EXPECT_EQ(db.scalar("select DESCRICAO from PRODUTO").toString(), "ARROZ");
    // The answer of checanfce depends on the rows of NFCE_MASTER. Getting false, and not a
    // database error, shows that the dropped table is back and is empty.
    EXPECT_FALSE(d.checanfce(1));
}

// Datasets keep the columns of the tables they write; a structure brought up
// to date while the program runs must not leave a new column unwritten.
TEST_F(DadosTest, DatasetsWriteColumnsTheSchemaAdds)
{
    // The column is removed first so that the dataset's first open sees a table without it.
    // hasField() confirms this below; without that check the test could pass on a dataset that had
    // known the column from the start.
    db.execute("alter table PRODUTO drop COR");
    db.execute("insert into PRODUTO (CODIGO, DESCRICAO) values (1, 'ARROZ')");
    pdv::db::Dataset ds(dados->Conexao, "PRODUTO", "select * from PRODUTO");
    ds.open();
    EXPECT_FALSE(ds.hasField("COR"));
    // The dataset is closed around the upgrade and opened again afterwards. The second open has to
    // learn the table's columns afresh: if it kept the list from the first one, COR would be
    // missing from the written columns and the update would lose the value.
    ds.close();
    core::schema::aplicar(dados->Conexao);
    ds.open();
    ds.edit();
    ds.setValue("COR", "AZUL");
    ds.post();
    EXPECT_EQ(db.scalar("select COR from PRODUTO where CODIGO = 1").toString(), "AZUL");
}

// Covers the encipherment of old plain-text passwords when a connection opens. ECAIXA holds the
// mark: a row with a password ends with 'C', and a row already marked 'C' is left alone. Without
// the mark a second start would encipher the cipher text and the user could no longer log in.
TEST_F(DadosTest, PasswordMigrationIsIdempotent)
{
    const QString already = core::Crypt("C", "JAFEITO");
    // The five users cover the starting states: plain text with no mark, plain text marked 'N',
    // already enciphered and marked 'C', a null password and an empty one. The last two have
    // nothing to encipher, so they must keep their mark as it was.
    db.execute("insert into USUARIOS (CODIGO, LOGIN, SENHA, ECAIXA) values (1, 'ADMIN', 'ADMIN', null)");
    db.execute("insert into USUARIOS (CODIGO, LOGIN, SENHA, ECAIXA) values (2, 'CAIXA', '1234', 'N')");
    db.execute("insert into USUARIOS (CODIGO, LOGIN, SENHA, ECAIXA) values (3, 'JA', :s, 'C')", {{"s", already}});
    db.execute("insert into USUARIOS (CODIGO, LOGIN, SENHA, ECAIXA) values (4, 'VAZIO', null, null)");
    db.execute("insert into USUARIOS (CODIGO, LOGIN, SENHA, ECAIXA) values (5, 'BRANCO', '', 'N')");

    // Joins each user's row into one text, for example "2|cipher|C", so that a whole table is
    // compared at once. Null and empty both read as empty text, which is why user 4 is expected as
    // "4||".
    auto read = [&] {
        QStringList rows;
        pdv::db::Query q(db, "select CODIGO, SENHA, ECAIXA from USUARIOS order by CODIGO");
        for (q.open(); !q.eof(); q.next()) rows << q.text("CODIGO") + "|" + q.text("SENHA") + "|" + q.text("ECAIXA");
        return rows;
    };
    dados->Conexao.open();  // a reconnect runs the migration again
    const QStringList after = read();
    EXPECT_EQ(after, QStringList({"1|" + core::Crypt("C", "ADMIN") + "|C", "2|" + core::Crypt("C", "1234") + "|C",
                                  "3|" + already + "|C", "4||", "5||N"}));  // no password: never marked
    // A different module opening the same database runs the migration once more. The comparison
    // with the earlier reading fails if any password or mark changes on this further pass.
    auto second = connectTo(db.params());
    EXPECT_EQ(read(), after);
}

// Numerador returns the highest key plus one, optionally among the rows that match a filter
// column. Nothing is reserved by the call: two terminals asking at the same moment could get the
// same number, which is the situation InsereNumerado is tested for below.
TEST_F(DadosTest, NumeradorMaxPlusOne)
{
    EXPECT_EQ(dados->Numerador("VENDAS_FPG", "CODIGO"), 1);
    // Keys 1 and 2 belong to master 10 and key 7 to master 20. The whole table then gives 7 + 1 =
    // 8, the rows of master 10 give 2 + 1 = 3, and master 99 has no rows and starts at 1. The gap
    // between 2 and 7 also shows that the number comes from the maximum and not from a row count.
    for (int k : {1, 2, 7}) db.execute("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER) values (:k, :m)", {{"k", k}, {"m", k == 7 ? 20 : 10}});
    EXPECT_EQ(dados->Numerador("VENDAS_FPG", "CODIGO"), 8);
    EXPECT_EQ(dados->Numerador("VENDAS_FPG", "CODIGO", "S", "VENDAS_MASTER", "10"), 3);
    EXPECT_EQ(dados->Numerador("VENDAS_FPG", "CODIGO", "S", "VENDAS_MASTER", "99"), 1);
    // Names that are not the program's own never reach the statement.
    EXPECT_THROW(dados->Numerador("VENDAS_FPG; drop table CAIXA", "CODIGO"), std::invalid_argument);
    // The table, the key column and the filter column are each tried with text added to a real
    // name. All three become part of the statement's text, where a bound parameter cannot be used,
    // so they have to be checked as names; the exception type shows that the refusal is not the
    // engine's syntax error.
    EXPECT_THROW(dados->Numerador("VENDAS_FPG", "CODIGO) from CAIXA --"), std::invalid_argument);
    EXPECT_THROW(dados->Numerador("VENDAS_FPG", "CODIGO", "S", "1=1 or VENDAS_MASTER", "1"), std::invalid_argument);
}

// Two threads, each with its own module and connection, insert into one table at the same time.
// InsereNumerado has to choose the key and run the insert so that neither terminal ends up with
// the other's number or fails on a duplicate.
TEST_F(DadosTest, NumberingUnderTwoConcurrentConnections)
{
    constexpr int kPerTerminal = 60;
    std::atomic<int> failures{0};
    std::vector<int> keys[2];
    // Each thread opens its own connection and writes only to keys[t], so the vectors need no
    // lock; the shared failure counter is atomic for the same reason. Reading the vectors is left
    // until both threads have been joined.
    auto terminal = [&](int t) {
        try {
            auto d = connectTo(db.params());
            for (int i = 0; i < kPerTerminal; ++i) {
                // The callback receives the key and must use it in its insert; InsereNumerado then
                // returns the key that was really used. Keep the callback to work that may be tied
                // to one attempt, since the key is not known outside until the call returns.
                const int key = d->InsereNumerado("CAIXA", [&](int k) {
                    d->Conexao.execute("insert into CAIXA (CODIGO, HISTORICO) values (:k, :h)",
                                       {{"k", k}, {"h", QString("T%1").arg(t)}});
                });
                keys[t].push_back(key);
            }
        } catch (const std::exception& e) {
            // An exception that leaves a thread's function ends the whole process through
            // std::terminate. It is caught here and turned into an ordinary test failure, so the
            // other thread can finish and be joined.
            ++failures;
            ADD_FAILURE() << "terminal " << t << ": " << e.what();
        }
    };
    std::thread a(terminal, 0), b(terminal, 1);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(db.scalar("select count(*) from CAIXA").toInt(), 2 * kPerTerminal);
    EXPECT_EQ(db.scalar("select count(distinct CODIGO) from CAIXA").toInt(), 2 * kPerTerminal);
    // With 60 inserts per terminal the table must hold 120 rows with 120 distinct codes. The set
    // repeats this for the returned keys: 120 different values show that no key was reported to
    // both terminals, even if the table itself looked right.
    QSet<int> all;
    for (auto& v : keys) for (int k : v) all.insert(k);
    EXPECT_EQ(all.size(), 2 * kPerTerminal);
}

// Prepares two sales so that undoing one can be checked against the other. Sale 10 has two cash
// rows, three receivables in remittances R1 and R2, and one row in each account table; sale 11 has
// one of everything and remittance R3, which has no file.
class EstornoTest : public test::DadosFixture {
protected:
    QString arquivo1, arquivo2;
    void SetUp() override
    {
        DadosFixture::SetUp();
        const QString dir = test::scratchDir() + "/remessas";
        QDir().mkpath(dir);
        arquivo1 = dir + "/remessa1.rem";
        arquivo2 = dir + "/remessa2.rem";
        // DIRENVIA is the remittance folder. The undo compares a receivable's file path with it
        // before deleting, so without this row the tests that expect the two files to disappear
        // would have no folder to allow it.
        db.execute("insert into CBR_CONFIG (CODIGO, ID_EMPRESA, DIRENVIA) values (1, 1, :d)", {{"d", dir}});
        for (const QString& f : {arquivo1, arquivo2}) {
            QFile file(f);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("01REMESSA");
        }
        // One explicit transaction makes the rows appear together at the commit. Until then the
        // module's own connection would not see them, so the commit has to come before the test
        // body calls EstornaFinanceiro.
        pdv::db::Transaction tx(db);
        for (auto [k, venda] : {std::pair{1, 10}, {2, 10}, {3, 11}})
            db.execute("insert into CAIXA (CODIGO, FKVENDA, ENTRADA) values (:k, :v, 10)", {{"k", k}, {"v", venda}});
        db.execute("insert into CBR_REMESSA (ID_CBR_REMESSA_UUID, CANCELADA) values ('R1', 'N')");
        db.execute("insert into CBR_REMESSA (ID_CBR_REMESSA_UUID, CANCELADA) values ('R2', 'N')");
        db.execute("insert into CBR_REMESSA (ID_CBR_REMESSA_UUID, CANCELADA) values ('R3', 'N')");
        db.execute("insert into CRECEBER (CODIGO, FK_VENDA, VALOR, REMESSA_ARQUIVO, ID_CBR_REMESSA_UUID) values (1, 10, 50, :a, 'R1')", {{"a", arquivo1}});
        db.execute("insert into CRECEBER (CODIGO, FK_VENDA, VALOR, REMESSA_ARQUIVO, ID_CBR_REMESSA_UUID) values (2, 10, 50, :a, 'R1')", {{"a", arquivo1}});
        db.execute("insert into CRECEBER (CODIGO, FK_VENDA, VALOR, REMESSA_ARQUIVO, ID_CBR_REMESSA_UUID) values (3, 10, 50, :a, 'R2')", {{"a", arquivo2}});
        db.execute("insert into CRECEBER (CODIGO, FK_VENDA, VALOR, ID_CBR_REMESSA_UUID) values (4, 11, 50, 'R3')");
        db.execute("insert into PESSOA_CONTA (CODIGO, FKVENDA) values (1, 10)");
        db.execute("insert into PESSOA_CONTA (CODIGO, FKVENDA) values (2, 11)");
        db.execute("insert into CONTAS_MOVIMENTO (CODIGO, FKVENDA) values (1, 10)");
        db.execute("insert into CONTAS_MOVIMENTO (CODIGO, FKVENDA) values (2, 11)");
        tx.commit();
    }
    // Condenses the situation into one line: four row counts, the cancelled flags of R1 to R3, and
    // a 1 or 0 for each file. The starting point "3 4 2 2 NNN 11" means three cash rows, four
    // receivables, two rows in each account table, nothing cancelled and both files present. The
    // rows are read through `db`, so uncommitted work of the module does not show.
    QString state()
    {
        // The flags are joined from an ordered inner select because list() follows the order in
        // which rows reach it. Without the order, "SSN" could come out as "NSS" and the text
        // comparison would fail at random.
        return QStringList{db.scalar("select count(*) from CAIXA").toString(),
                           db.scalar("select count(*) from CRECEBER").toString(),
                           db.scalar("select count(*) from PESSOA_CONTA").toString(),
                           db.scalar("select count(*) from CONTAS_MOVIMENTO").toString(),
                           db.scalar("select list(CANCELADA, '') from (select CANCELADA from CBR_REMESSA order by ID_CBR_REMESSA_UUID)").toString(),
                           QString::number(QFile::exists(arquivo1)) + QString::number(QFile::exists(arquivo2))}
            .join(' ');
    }
};

TEST_F(EstornoTest, RemovesEveryPostingAndCancelsEveryRemittance)
{
    // Checks the prepared state first, so that the numbers after the undo are known to be its
    // effect and not a fixture that was set up differently.
    EXPECT_EQ(state(), "3 4 2 2 NNN 11");
    // Sale 10 takes two of three cash rows, three of four receivables and one row from each
    // account table. R1 is cancelled once although two receivables point to it, and R2 as well,
    // which gives SSN; both files go.
    dados->EstornaFinanceiro(10);
    // Sale 11 keeps its rows and its remittance.
    EXPECT_EQ(state(), "1 1 1 1 SSN 00");
    // The count alone would also be right if the wrong cash rows had been deleted, so the
    // remaining row is checked to belong to sale 11.
    EXPECT_EQ(db.scalar("select FKVENDA from CAIXA").toInt(), 11);
    // A sale without postings: nothing to do.
    dados->EstornaFinanceiro(999);
    EXPECT_EQ(state(), "1 1 1 1 SSN 00");
}

// A deleted file cannot be brought back by a database rollback. The undo therefore has to delay
// the deletion until the outermost transaction commits, and forget it when that transaction rolls
// back. Both endings are played here on the same sale.
TEST_F(EstornoTest, FilesStayWhenTheCallersTransactionRollsBack)
{
    {
        // The outer transaction is opened on the module's own connection, so the undo runs inside
        // it and does not commit by itself. A transaction on `db` would be a separate one and
        // would test nothing.
        pdv::db::Transaction outer(dados->Conexao);
        dados->EstornaFinanceiro(10);
        // Not committed yet: the remittance files are still needed.
        EXPECT_TRUE(QFile::exists(arquivo1));
        outer.rollback();
    }
    // Rows, flags and files are all as before the call. This also gives the second half a full
    // sale to undo.
    EXPECT_EQ(state(), "3 4 2 2 NNN 11");
    {
        pdv::db::Transaction outer(dados->Conexao);
        dados->EstornaFinanceiro(10);
        // The commit of the outer transaction is the point at which the files may go. The state
        // afterwards equals that of an undo called without any surrounding transaction.
        outer.commit();
    }
    EXPECT_EQ(state(), "1 1 1 1 SSN 00");
}

TEST_F(EstornoTest, OnlyRegularFilesInsideTheRemittanceFolderAreDeleted)
{
    // Paths a row may carry that point outside the remittance folder.
    const QString fora = test::scratchDir() + "/fora";
    // The folder lies beside the remittance folder, not inside it, which is what makes the
    // climbing path below lead to a real file.
    QDir().mkpath(fora);
    const QString alheio = fora + "/importante.txt", ligacao = QFileInfo(arquivo1).absolutePath() + "/ligacao.rem",
                  pasta = QFileInfo(arquivo1).absolutePath() + "/sub";
    for (const QString& f : {alheio}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("dados");
    }
    // The link lies inside the remittance folder but leads to the file outside. A check on the
    // path's text alone would accept it, so the kind of the entry has to be looked at as well. On
    // a Unix system QFile::link makes a symbolic link.
    ASSERT_TRUE(QFile::link(alheio, ligacao));
    QDir().mkpath(pasta);
    // This path begins with the remittance folder's own name and leaves it again through "..". A
    // plain comparison of the beginning of the text would take it for a file inside, so the path
    // must be resolved before it is compared.
    const QString subida = QFileInfo(arquivo1).absolutePath() + "/../fora/importante.txt";
    int codigo = 20;
    // Each path goes through both ways to a deletion: the undo of a sale, and DeletaRemessa called
    // directly. The codes run from 21 to 24 and serve as receivable and sale number at once, so
    // every path has its own sale and the rows from SetUp are not touched.
    for (const QString& caminho : {alheio, subida, ligacao, pasta}) {
        SCOPED_TRACE(caminho.toStdString());
        ++codigo;
        db.execute("insert into CRECEBER (CODIGO, FK_VENDA, VALOR, REMESSA_ARQUIVO, ID_CBR_REMESSA_UUID) "
                   "values (:c, :c, 50, :a, 'R3')", {{"c", codigo}, {"a", caminho}});
        dados->EstornaFinanceiro(codigo);
        dados->DeletaRemessa(caminho, "R3");
        EXPECT_TRUE(QFileInfo::exists(alheio));
        // Testing for the link itself, and not just for its target, shows that the entry in the
        // folder was left too. An ordinary exists() would follow the link and say nothing about
        // it.
        EXPECT_TRUE(QFileInfo(ligacao).isSymLink());
        EXPECT_TRUE(QFileInfo(pasta).isDir());
    }
    // The rows go and the remittance is cancelled all the same.
    EXPECT_EQ(db.scalar("select count(*) from CRECEBER where CODIGO > 20").toInt(), 0);
    EXPECT_EQ(db.scalar("select CANCELADA from CBR_REMESSA where ID_CBR_REMESSA_UUID = 'R3'").toString(), "S");
    // The one inside the folder still goes, through either path.
    dados->DeletaRemessa(arquivo2, "R2");
    EXPECT_FALSE(QFile::exists(arquivo2));
}

// A remittance folder a terminal's row sets to a parent of the program's
// folder or of the home folder would let the undo delete their files: such
// a folder is no remittance folder.
TEST_F(EstornoTest, AParentOfTheProgramOrHomeFolderIsNoRemittanceFolder)
{
    // The canonical path has symbolic links resolved, so the parent computed from it is the real
    // parent directory. With a link in the way, the folder compared by the program and the one
    // used here could be different texts for the same place.
    const QString programa = QDir(host::executableDir()).canonicalPath();
    const QString alvo = programa + "/remessa_de_teste.rem";
    {
        QFile file(alvo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("01REMESSA");
    }
    // Three folders that must not be accepted: the parent of the program's folder, the program's
    // folder itself, and the home folder. The file lies directly in the second, so with the first
    // two it counts as inside the configured folder by its path, and only the refusal of the
    // folder keeps it.
    const QString pais[] = {QFileInfo(programa).absolutePath(), programa, QDir::homePath()};
    int codigo = 40;
    for (const QString& pai : pais) {
        SCOPED_TRACE(pai.toStdString());
        ++codigo;
        // The update needs no condition because SetUp inserts a single configuration row. The undo
        // has to read the folder again on each call; otherwise the later rounds would still be
        // judged by an earlier value.
        db.execute("update CBR_CONFIG set DIRENVIA = :d", {{"d", pai}});
        db.execute("insert into CRECEBER (CODIGO, FK_VENDA, VALOR, REMESSA_ARQUIVO, ID_CBR_REMESSA_UUID) "
                   "values (:c, :c, 50, :a, 'R3')", {{"c", codigo}, {"a", alvo}});
        dados->EstornaFinanceiro(codigo);
        EXPECT_TRUE(QFile::exists(alvo));
    }
    // The file was written beside the test program and not in the scratch folder, so the test
    // removes it itself.
    QFile::remove(alvo);
}

TEST_F(EstornoTest, AllOrNothing)
{
    db.execute("create exception E_TESTE 'falha no estorno'");
    // The trigger makes the undo fail in one of its four tables, whatever has been deleted by
    // then. The unchanged state afterwards, including the files and the remittance flags, shows
    // that the steps share one transaction and that files are not removed ahead of it.
    db.execute("create trigger T_FALHA for CONTAS_MOVIMENTO before delete as begin exception E_TESTE; end");
    EXPECT_THROW(dados->EstornaFinanceiro(10), pdv::db::DbError);
    EXPECT_EQ(state(), "3 4 2 2 NNN 11");
}

// Two lookups that decide how a sale may proceed: the terminal's type from its two flags, and
// whether a fiscal note stops the sale from being changed. Both also have to give an answer when
// there is no row to read.
TEST_F(DadosTest, ChecaPDVAndChecanfce)
{
    db.execute("insert into VENDAS_TERMINAIS (NOME) values (:n)", {{"n", host::computerName()}});
    struct {
        // The rows form a small truth table. DELIVERY set to 'S' wins even if RESTAURANTE is set
        // too, RESTAURANTE counts only without it, and anything else, nulls included, gives PDV.
        const char *delivery, *restaurante, *tipo;
    } tipos[] = {{"S", "S", "DELIVERY"}, {"S", "N", "DELIVERY"}, {"N", "S", "RESTAURANTE"}, {"N", "N", "PDV"}, {nullptr, nullptr, "PDV"}};
    for (const auto& c : tipos) {
        // A null pointer in the table is bound as an invalid QVariant, which arrives as SQL null.
        // Turning it into an empty text would test a different case. There is one terminal row, so
        // the update needs no condition.
        db.execute("update VENDAS_TERMINAIS set DELIVERY = :d, RESTAURANTE = :r",
                   {{"d", c.delivery ? QVariant(c.delivery) : QVariant()}, {"r", c.restaurante ? QVariant(c.restaurante) : QVariant()}});
        dados->ChecaPDV();
        EXPECT_EQ(dados->FTIpoPDV, c.tipo) << (c.delivery ? c.delivery : "-") << (c.restaurante ? c.restaurante : "-");
    }
    // Without a row for this computer the type falls back to PDV. The last case of the loop gave
    // PDV as well, so this mainly shows that a missing row causes no error.
    db.execute("delete from VENDAS_TERMINAIS");
    dados->ChecaPDV();
    EXPECT_EQ(dados->FTIpoPDV, "PDV");

    // A note blocks the sale when its situation is T or C and it has a number. With number 15, G
    // and O do not block while T and C do; T with number 0 does not block, so the situation alone
    // is not enough.
    struct {
        const char* situacao;
        int numero;
        bool bloqueia;
    } notas[] = {{"G", 15, false}, {"O", 15, false}, {"T", 15, true}, {"C", 15, true}, {"T", 0, false}};
    int venda = 100;
    for (const auto& n : notas) {
        // Each note gets a new sale number, 101 to 105. With a shared number the lookup would find
        // notes from earlier rounds and the result would no longer belong to one case. Sale 999
        // below has no note at all and must not block.
        ++venda;
        db.execute("insert into NFCE_MASTER (CODIGO, FKEMPRESA, FK_VENDA, SITUACAO, NUMERO) values (:c, :c, :v, :s, :n)",
                   {{"c", venda}, {"v", venda}, {"s", n.situacao}, {"n", n.numero}});
        EXPECT_EQ(dados->checanfce(venda), n.bloqueia) << n.situacao << n.numero;
    }
    EXPECT_FALSE(dados->checanfce(999));
}

// Covers the values that datasets fill in on a new row and those they derive on saving. The
// sections build on each other: the company saved first supplies the state that the parameters row
// takes over, and idEmpresa supplies the company code.
TEST_F(DadosTest, ConfigurationRowDefaults)
{
    db.execute("insert into CIDADE (CODIGO, NOME, UF, CODUF) values (3550308, 'SAO PAULO', 'SP', 35)");
    // Company: defaults on a new row; the state follows the joined city.
    auto& emp = dados->qryEmpresa;
    // Creation left this dataset open, so it is closed and opened again before a row is appended.
    emp.close();
    emp.open();
    emp.append();
    EXPECT_EQ(emp.asInt("ID_UF"), 15);
    EXPECT_EQ(emp.asInt("ID_CIDADE"), 1505502);
    EXPECT_EQ(emp.text("CST_ICMS"), "041");
    EXPECT_EQ(emp.text("OBS_CARNE"), "OBRIGADO PELA PREFERÊNCIA!");
    EXPECT_EQ(emp.currency("LIMITE_DIARIO"), Currency(1));
    emp.setValue("CODIGO", 1);
    emp.setValue("RAZAO", "LOJA TESTE");
    // UF is set to SP while the city stays at its default. The saved ID_UF must remain 15, which
    // shows that the state's number is not derived from the UF text.
    emp.setValue("UF", "SP");
    emp.post();
    EXPECT_EQ(db.scalar("select ID_UF from EMPRESA").toInt(), 15);
    EXPECT_TRUE(db.scalar("select OBSFISCO from EMPRESA").toString().startsWith("I - \"DOCUMENTO EMITIDO POR ME OU EPP"));
    // The city is changed from the other connection, so the open dataset knows nothing of it. The
    // refresh brings in the joined city row with CODUF 35, and the next post, made for an
    // unrelated column, writes this 35 to ID_UF.
    db.execute("update EMPRESA set ID_CIDADE = 3550308");
    emp.refresh();
    emp.edit();
    emp.setValue("FANTASIA", "TESTE");
    emp.post();
    EXPECT_EQ(db.scalar("select ID_UF from EMPRESA").toInt(), 35);

    // Company parameters: paths beside the executable; the e-mail
    // password is enciphered once, not again when other columns change.
    dados->idEmpresa = 1;
    auto& cfg = dados->qryConfig;
    // The parameter has to be set before open(), since it selects the company's row. There is none
    // yet, so append() starts one and fills in the company, the state of the saved company and the
    // other defaults.
    cfg.setParam("ID", 1);
    cfg.open();
    cfg.append();
    EXPECT_EQ(cfg.asInt("EMPRESA"), 1);
    EXPECT_EQ(cfg.text("UF"), "SP");
    EXPECT_EQ(cfg.asInt("TIPO_EMISSAO"), 4);
    EXPECT_EQ(cfg.text("PESQUISA"), "DESCRIÇÃO");
    // The folder name is appended without a separator, so executableDir() has to end with one. A
    // change to that function would show here as a path like "binNFE/PDF".
    EXPECT_EQ(cfg.text("PATHPDF_NFE"), host::executableDir() + "NFE/PDF");
    cfg.setValue("EMAILSENHA", "segredo");
    cfg.post();
    // The stored value is read directly from the table, past the dataset, because a dataset could
    // show something other than what was written. It must equal the cipher text exactly, which
    // works because Crypt gives the same result for the same input.
    const QString stored = db.scalar("select EMAILSENHA from VENDAS_PARAMETROS").toString();
    EXPECT_EQ(stored, core::Crypt("C", "segredo"));
    // Posting again with a different column changed must leave the password column alone. If the
    // post enciphered whatever it found, the second save would encipher the cipher text and one
    // decipherment would no longer return the password.
    cfg.edit();
    cfg.setValue("EMAILHOST", "smtp.loja");
    cfg.post();
    EXPECT_EQ(db.scalar("select EMAILSENHA from VENDAS_PARAMETROS").toString(), stored);

    // Terminal row defaults.
    auto& term = dados->qryTerminal;
    term.setParam("nome", host::computerName());
    term.open();
    term.append();
    // The name is set by hand even though it was already given as the query's parameter: the
    // parameter only selects rows, it does not fill the new one. The rest of the row comes from
    // the defaults, checked below through a separate query.
    term.setValue("NOME", host::computerName());
    term.post();
    pdv::db::Query t(db, "select * from VENDAS_TERMINAIS");
    t.open();
    EXPECT_EQ(t.currency("MARGEM_ESQUERDA"), *Currency::parse("0.7"));
    EXPECT_EQ(t.asInt("LARGURA_BOBINA"), 302);
    EXPECT_EQ(t.asInt("EMPRESA"), 1);
    EXPECT_EQ(t.text("LINHAS_ENTRE_CUPOM"), "5");

    // Payment form: empty interval and instalments.
    auto& fpg = dados->qryFPG;
    fpg.open();
    fpg.append();
    fpg.setValue("CODIGO", 1);
    fpg.setValue("DESCRICAO", "DINHEIRO");
    fpg.post();
    // In SQL a null joined to a text gives null, so one missing default turns the whole result
    // empty and the comparison fails. The message then prints each column through coalesce with
    // -1, which shows which one was null.
    EXPECT_EQ(db.scalar("select INTERVALO || '/' || PARCELAS || '/' || DIAS from FORMA_PAGAMENTO").toString(), "0/1/0")
        << db.scalar("select count(*) from FORMA_PAGAMENTO").toInt() << db.scalar("select coalesce(INTERVALO,-1) || '/' || coalesce(PARCELAS,-1) || '/' || coalesce(DIAS,-1) from FORMA_PAGAMENTO").toString().toStdString();

    // The web-database settings stay enciphered in the row: editing it
    // deciphers nothing, even a value that is no cipher.
    db.execute("insert into CONFIG (CODIGO, SERVIDOR_APP, USUARIO_APP, SENHA_APP, DATABASE_APP) values (1, 'web.loja', :u, 'XYZ', :d)",
               {{"u", core::Crypt("C", "WEBUSER")}, {"d", core::Crypt("C", "LOJA")}});
    dados->qryParametro.refresh();
    dados->qryParametro.edit();
    // 'XYZ' is no hexadecimal pair sequence, and Crypt throws on such input when asked to
    // decipher. Reaching the edit state therefore shows that no decipherment was tried. The cancel
    // at the end leaves the row as it was.
    EXPECT_TRUE(dados->qryParametro.editingOrInserting());
    EXPECT_EQ(dados->qryParametro.text("SENHA_APP"), "XYZ");
    dados->qryParametro.cancel();
}

TEST_F(DadosTest, PersonRowsAreNumbered)
{
    // The company's state and city are the source of the defaults for a new person, so the row has
    // to exist and idEmpresa has to point to it before append().
    db.execute("insert into EMPRESA (CODIGO, UF, ID_CIDADE, CIDADE) values (1, 'PA', 1505502, 'PARAUAPEBAS')");
    // With person 4 present the next number is 5. An empty table would give 1, which could also
    // come from a fixed start value.
    db.execute("insert into PESSOA (CODIGO, RAZAO) values (4, 'OUTRO')");
    dados->idEmpresa = 1;
    auto& p = dados->qryPessoas;
    p.open();
    p.append();
    EXPECT_EQ(p.asInt("CODIGO"), 5);  // before the post
    EXPECT_EQ(p.text("ATIVO"), "S");
    EXPECT_EQ(p.text("FORN"), "N");
    EXPECT_EQ(p.text("UF"), "PA");
    EXPECT_EQ(p.asInt("CODMUN"), 1505502);
    p.setValue("RAZAO", "CLIENTE NOVO");
    p.post();
    // REFERENCIA was never set by the test, so the post must have filled it with the person's own
    // code. The edit that follows keeps code 5 and changes the name in place; numbering belongs to
    // new rows only.
    EXPECT_EQ(db.scalar("select REFERENCIA from PESSOA where CODIGO = 5").toString(), "5");
    p.edit();
    p.setValue("RAZAO", "CLIENTE EDITADO");
    p.post();
    EXPECT_EQ(db.scalar("select count(*) from PESSOA where CODIGO = 5 and RAZAO = 'CLIENTE EDITADO'").toInt(), 1);
}

// A transfer between two accounts is entered as one row and has to appear in both. Posting it
// writes a second, mirrored row for the receiving account, and a later edit must not write
// another.
TEST_F(DadosTest, LedgerTransferWritesTheMirrorRow)
{
    db.execute("insert into EMPRESA (CODIGO, ID_PLANO_TRANSFERENCIA_C, ID_PLANO_TRANSFERENCIA_D) values (1, 3, 4)");
    dados->idEmpresa = 1;
    auto& cx = dados->qryCaixa;
    // The three parameters restrict the ledger to one company and a date range. The range is wide
    // enough to hold today, so the new row is still found by locate() after the refresh.
    cx.setParam("EMPRESA", 1);
    cx.setParam("DATA1", QDate(2000, 1, 1));
    cx.setParam("DATA2", QDate(2100, 1, 1));
    cx.open();
    cx.append();
    EXPECT_EQ(cx.value("DT_CADASTRO").toDate(), QDate::currentDate());
    cx.setValue("EMPRESA", 1);
    cx.setValue("EMISSAO", QDate::currentDate());
    // 100 leaves account 3 for account 5. The mirror row therefore belongs to account 5, has 100
    // as ENTRADA where the first row had it as SAIDA, and 0 on the other side, so that the two
    // rows balance.
    cx.setValue("FKCONTA", 3);
    cx.setValue("FK_CONTA1", 5);
    cx.setValue("SAIDA", Currency(100));
    cx.setValue("ENTRADA", Currency(0));
    cx.setValue("TRANSFERENCIA", 1);
    cx.post();
    EXPECT_EQ(cx.asInt("CODIGO"), 1);
    // The mirror row is looked up by key 2, which is the next number after the first row's 1.
    // Finding it there also shows that the two rows were numbered one after the other and did not
    // compete for the same key.
    pdv::db::Query m(db, "select * from CAIXA where CODIGO = 2");
    m.open();
    ASSERT_FALSE(m.eof());
    EXPECT_EQ(m.asInt("FKCONTA"), 5);
    EXPECT_EQ(m.asInt("FK_PAI"), 3);
    EXPECT_EQ(m.currency("ENTRADA"), Currency(100));
    EXPECT_EQ(m.currency("SAIDA"), Currency(0));
    EXPECT_EQ(m.text("DOC"), "TRF.1");
    EXPECT_EQ(m.text("HISTORICO"), "TRANSFERENCIA P/ CAIXA Nº3");
    EXPECT_EQ(m.asInt("FKPLANO"), 3);
    EXPECT_EQ(m.text("BLOQUEADO"), "S");
    m.close();
    // Editing keeps the key and writes no second mirror row.
    cx.refresh();
    // The refresh can leave the dataset on a different row, since there are now two. Without this
    // step the edit might change the mirror row instead.
    ASSERT_TRUE(cx.locate("CODIGO", 1));
    cx.edit();
    cx.setValue("HISTORICO", "AJUSTE");
    cx.setValue("TRANSFERENCIA", 0);
    cx.post();
    // Two rows remain: the one entered and its mirror. A post that treated the edit as a new
    // transfer would make it three.
    EXPECT_EQ(db.scalar("select count(*) from CAIXA").toInt(), 2);
    EXPECT_EQ(db.scalar("select HISTORICO from CAIXA where CODIGO = 1").toString(), "AJUSTE");
}

namespace {
// A front end without a device. It counts calls and keeps the last configuration, so the tests can
// tell a skipped start from a repeated one; `fail` makes the activation throw.
struct FakeTef : core::TefFrontEnd {
    int configured = 0, activated = 0;
    bool started = false;
    core::TefConfiguracao cfg;
    int tipo = -1;
    bool fail = false;
    bool GetIniciado() override { return started; }
    void ConfigurarTEF(const core::TefConfiguracao& c) override { ++configured; cfg = c; }
    void AtivarTEF(int t) override
    {
        // The call is counted before the possible exception, while `started` is set only after it.
        // A failed activation thus leaves GetIniciado() false, as for a device that did not come
        // up.
        ++activated;
        tipo = t;
        if (fail) throw std::runtime_error("pinpad ausente");
        started = true;
    }
};
}  // namespace

// Follows one start from the database row to the front end's configuration, then a second call, an
// activation that fails and a setting that cannot be read. InicializaTef turns errors into a
// dialog and a false result and lets no exception out.
TEST_F(DadosTest, InicializaTefOnce)
{
    db.execute("insert into EMPRESA (CODIGO, RAZAO, CNPJ) values (7, 'LOJA', '12345678000195')");
    db.execute("insert into VENDAS_TERMINAIS (NOME, TEF_GERENCIADOR, TEF_LOG, TEF_VIA_REDUZIDA, TEF_QRCODE, TEF_SERVIDOR_PROD) "
               "values (:n, 3, '/tmp/outra/tef.log', 'S', '2', 'srv:4096')", {{"n", host::computerName()}});
    dados->idEmpresa = 7;
    // Loads the terminal's row, from which InicializaTef takes its settings. The same call is
    // needed again after the row is changed further down, or the start would still work with the
    // old values.
    dados->ChecaPDV();
    // The terminal's front end lives apart from the data module, which it
    // is started from.
    core::PortaTef porta;
    auto tef = std::make_unique<FakeTef>();
    // The raw pointer is taken before ownership moves to the port. It stays usable until
    // setFrmTef() installs another front end, so the checks on `f` all come before that point.
    FakeTef* f = tef.get();
    porta.setFrmTef(std::move(tef));
    EXPECT_TRUE(porta.InicializaTef(*dados));
    EXPECT_EQ(f->configured, 1);
    EXPECT_EQ(f->tipo, 3);
    // The row names the file; its folder is the machine's ("logs" beside
    // the executable when Pdv.ini has no [TEF] PastaLog).
    EXPECT_EQ(f->cfg.FLog, QDir::cleanPath(host::executableDir()) + "/logs/tef.log");
    EXPECT_TRUE(f->cfg.FImprimirViaReduzida);
    // The row leaves this column unset, so the result shows the default for a missing flag, next
    // to the reduced receipt that is switched on by 'S'. The pin pad port below is likewise
    // missing from the row and comes out as AUTO.
    EXPECT_FALSE(f->cfg.FSuportaSaque);
    EXPECT_EQ(f->cfg.FQRCodeItemIndex, 2);
    EXPECT_EQ(f->cfg.FEstCNPJ, "12345678000195");
    // Company and branch codes are both taken from the company key 7, passed on as text. The
    // server address, in contrast, comes from the terminal's row.
    EXPECT_EQ(f->cfg.FTermCodEmpresa, "7");
    EXPECT_EQ(f->cfg.FTermCodFilial, "7");
    EXPECT_EQ(f->cfg.FTermPortaPinPad, "AUTO");
    EXPECT_EQ(f->cfg.FTermServidor, "srv:4096");
    EXPECT_TRUE(porta.InicializaTef(*dados));
    EXPECT_EQ(f->configured, 1);  // the second call does nothing

    // A fresh front end is needed because one that has started makes InicializaTef return at once.
    // The exception text from the activation has to reach the user after the fixed introduction.
    auto failing = std::make_unique<FakeTef>();
    failing->fail = true;
    porta.setFrmTef(std::move(failing));
    modal->expectMessage("Falha ao inicializar o TEF Digital: pinpad ausente");
    EXPECT_FALSE(porta.InicializaTef(*dados));

    // A numeric setting that is not a number stops the start before the
    // front end is configured.
    db.execute("update VENDAS_TERMINAIS set TEF_TRANSACAO_PENDENTE = 'x1' where NOME = :n", {{"n", host::computerName()}});
    dados->ChecaPDV();
    auto outra = std::make_unique<FakeTef>();
    FakeTef* o = outra.get();
    porta.setFrmTef(std::move(outra));
    // The message names both the value and the column, so the user can find the wrong setting. The
    // count of 0 below shows that the values are converted before the front end is touched and
    // that no half-filled configuration is passed on.
    modal->expectMessage("Falha ao inicializar o TEF Digital: 'x1' não é um valor inteiro válido (TEF_TRANSACAO_PENDENTE)");
    EXPECT_FALSE(porta.InicializaTef(*dados));
    EXPECT_EQ(o->configured, 0);
    porta.setFrmTef(nullptr);
}

// The front end is made by the start-up's factory the first time it is
// started, on the data module it is started from, and made again only
// after it was dropped; without a factory the stand-in never starts.
TEST_F(DadosTest, PortaTefMakesItsFrontEndFromTheFactoryOnce)
{
    db.execute("insert into EMPRESA (CODIGO, RAZAO, CNPJ) values (7, 'LOJA', '12345678000195')");
    db.execute("insert into VENDAS_TERMINAIS (NOME, TEF_GERENCIADOR) values (:n, 2)", {{"n", host::computerName()}});
    dados->idEmpresa = 7;
    dados->ChecaPDV();
    // The counter and the pointer are captured by reference in the factory, which the port keeps.
    // They are declared before the port so that they outlive it.
    int feitos = 0;
    core::TDados* recebido = nullptr;
    core::PortaTef porta([&](core::TDados& d) -> std::unique_ptr<core::TefFrontEnd> {
        ++feitos;
        recebido = &d;
        return std::make_unique<FakeTef>();
    });
    // Constructing the port does not call the factory. The front end is made on the first start,
    // when there is a data module to pass to it.
    EXPECT_EQ(porta.FrmTef(), nullptr);
    EXPECT_TRUE(porta.InicializaTef(*dados));
    EXPECT_EQ(recebido, dados.get());
    auto* f = dynamic_cast<FakeTef*>(porta.FrmTef());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->tipo, 2);
    EXPECT_TRUE(porta.InicializaTef(*dados));
    // The second start finds a front end that is already running, so neither the factory nor the
    // activation is called again. Only after setFrmTef(nullptr) does the next start make a new
    // one, which brings the counter to 2.
    EXPECT_EQ(feitos, 1);
    EXPECT_EQ(f->activated, 1);
    porta.setFrmTef(nullptr);
    EXPECT_EQ(porta.FrmTef(), nullptr);
    EXPECT_TRUE(porta.InicializaTef(*dados));
    EXPECT_EQ(feitos, 2);

    // Without a factory the call still returns true, so a terminal with no TEF is not treated as a
    // failed start. Callers must ask GetIniciado() to learn whether card payments are possible,
    // and must expect Cartao() to be null.
    core::PortaTef semFabrica;
    EXPECT_TRUE(semFabrica.InicializaTef(*dados));
    ASSERT_NE(semFabrica.FrmTef(), nullptr);
    EXPECT_FALSE(semFabrica.FrmTef()->GetIniciado());
    EXPECT_EQ(semFabrica.FrmTef()->Cartao(), nullptr);
}

// The program and the back office may open one embedded database side by
// side: a second process writes while this one holds the file open.
TEST_F(DadosTest, TwoProcessesShareTheEmbeddedDatabase)
{
    // Written before the child starts, because the child checks that it can read this row. The
    // fixture's connections stay open during the whole run, which is what makes the file shared.
    db.execute("insert into PLANO (CODIGO, DESCRICAO) values (1, 'DESTE PROCESSO')");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The path travels in the environment because the command line is used by the test framework.
    // The child is this same executable, limited by the filter to one test, so that test's name
    // and the filter text must stay equal.
    env.insert("PDV_TEST_CHILD_DB", dbPath);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=ChildProcess.DISABLED_WritesToSharedDatabase"});
    // Waits up to 60 seconds for the child; a run that hangs on a lock fails here.
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
    // A filter that matched no test could also end with exit code 0. The row written by the child
    // is the proof that the test really ran and committed.
    EXPECT_EQ(db.scalar("select DESCRICAO from PLANO where CODIGO = 2").toString(), "DO OUTRO PROCESSO");
}

// The DISABLED_ prefix keeps this out of a normal run, where the variable is not set and the first
// check would fail. It is run by the previous test through the flag for disabled tests.
TEST(ChildProcess, DISABLED_WritesToSharedDatabase)
{
    const QString path = qEnvironmentVariable("PDV_TEST_CHILD_DB");
    ASSERT_FALSE(path.isEmpty());
    pdv::db::Connection c;
    // Only the file path is set. Without a server the connection is embedded, so the engine opens
    // the file inside this process beside the parent's.
    pdv::db::ConnectionParams p;
    p.database = path;
    c.setParams(p);
    c.open();
    EXPECT_EQ(c.scalar("select DESCRICAO from PLANO where CODIGO = 1").toString(), "DESTE PROCESSO");
    c.execute("insert into PLANO (CODIGO, DESCRICAO) values (2, 'DO OUTRO PROCESSO')");
}

// The terminals' own login on the test server, dropped at the end (users
// live in the server's security database, shared by every test run).
struct UsuarioTerminal {
    // The reference is used in the destructor, so the connection has to be open and alive for
    // longer than this object.
    pdv::db::Connection& admin;
    // The process number keeps two test runs on one server apart. The name is in upper case
    // because Firebird folds unquoted names to upper case, and a test compares it with
    // current_user.
    QString nome = QStringLiteral("PDV_TESTE_%1").arg(QCoreApplication::applicationPid());
    // The password contains a single quote on purpose. It ends up inside a quoted SQL text when
    // the user is created, so the quote has to be doubled there or the statement breaks.
    QString senha = QStringLiteral("Senha-Do-Terminal-%1'x").arg(QCoreApplication::applicationPid());
    // A destructor must not let an exception out, since that would end the process. The drop can
    // fail, for example when the user was never created, and this must not hide the result of the
    // test.
    ~UsuarioTerminal()
    {
        try {
            admin.execute("DROP USER " + nome + " USING PLUGIN Srp");
        } catch (const std::exception&) {
        }
    }
};

// Describes the test server and makes one new database on it for the calling test. The file name
// joins the test's name and the process number, so tests and parallel runs do not meet in the same
// file.
struct Servidor {
    QString host, port, password, file;
    static std::optional<Servidor> doAmbiente(const char* nome)
    {
        const QString server = qEnvironmentVariable("PDV_TEST_FB_SERVER");
        // An empty result means that no server was offered. The callers check it first and end the
        // test there, before any connection is tried.
        if (server.isEmpty()) return std::nullopt;
        // The variable has the form host/port: "localhost/3050" is split into localhost and 3050.
        // The values are given in the order of the members, so moving a member means changing this
        // list.
        Servidor s{server.section('/', 0, 0), server.section('/', 1, 1), qEnvironmentVariable("PDV_TEST_FB_PASSWORD"),
                   qEnvironmentVariable("PDV_TEST_FB_SERVER_DIR")
                       + QStringLiteral("/%1-%2.fdb").arg(QLatin1String(nome)).arg(QCoreApplication::applicationPid())};
        // A file left behind under the same name would make the creation fail, so it is removed
        // first. This works on the file system of the test, which therefore has to be the server's
        // too.
        QFile::remove(s.file);
        pdv::db::createDatabase(s.host + "/" + s.port + ":" + s.file, "SYSDBA", s.password);
        return s;
    }
    // The list follows the member order of ConnectionParams: user, password, port, host, file. The
    // port stands before the host; as these members take plain text, swapping them would compile
    // and fail only when connecting.
    pdv::db::ConnectionParams admin() const { return {"SYSDBA", password, port, host, file}; }
};

// The server's administrator connection and the terminals' own login made
// on it; the login is dropped before the connection closes.
struct AdminComTerminal {
    // Members are built before this body runs, so the login's name and password already exist when
    // they are used. Connection first, then the login: the login is created by a statement on the
    // administrator's connection.
    explicit AdminComTerminal(const Servidor& s)
    {
        test::useTestInstallation();
        admin.setParams(s.admin());
        admin.open();
        core::schema::prepararUsuarioTerminal(admin, terminal.nome, terminal.senha);
    }
    // The declaration order carries the lifetime. The connection is built first and destroyed
    // last, so the login below can be bound to it and can still be dropped when the object goes
    // away.
    pdv::db::Connection admin;
    UsuarioTerminal terminal{admin};
};

// One test against a real Firebird server (started by scripts/test.sh).
TEST(FirebirdServer, ConnectsNumbersAndMigrates)
{
    const auto srv = Servidor::doAmbiente("servidor");
    if (!srv) PDV_SEM_SERVIDOR();
    AdminComTerminal servidor{*srv};
    pdv::db::Connection& admin = servidor.admin;
    const UsuarioTerminal& terminal = servidor.terminal;
    // The password is stored as plain text, as an old database has it. It must still be plain
    // after the terminal has connected, because the terminal's login may not read or write that
    // column.
    admin.execute("insert into USUARIOS (CODIGO, LOGIN, SENHA) values (1, 'ADMIN', 'ADMIN')");

    const QString ini = test::writeBancoIni(test::scratchDir() + "/servidor", srv->file, srv->host, srv->port,
                                            terminal.nome, terminal.senha);
    {
        ui::ScriptedModal modal;
        if (!host::isConnectedToInternet()) modal.expectMessage("Internet");
        TDados d;
        d.pedirTermino = [] { ADD_FAILURE() << "asked to terminate"; };
        d.DataModuleCreate(ini);
        ASSERT_TRUE(d.conectado());
        EXPECT_FALSE(d.Conexao.params().embedded());
        // The system's user name can arrive padded with blanks, so it is trimmed before the
        // comparison. It shows that the login from the ini was used and not the administrator's.
        EXPECT_EQ(d.Conexao.scalar("select current_user from rdb$database").toString().trimmed(), terminal.nome);
        // The users' rows without their passwords; the old one is left to
        // the back office's start.
        EXPECT_THROW(d.Conexao.scalar("select SENHA from USUARIOS"), pdv::db::DbError);
        EXPECT_EQ(d.Conexao.scalar("select LOGIN from VW_USUARIOS").toString(), "ADMIN");
        EXPECT_EQ(admin.scalar("select SENHA from USUARIOS").toString(), "ADMIN");
        // Numbering must work although the login may not step the sequences itself, as checked
        // further down. The total 12.34 is read back through the same connection to show that the
        // amount survives the trip as a decimal value.
        const int key = d.InsereNumerado("VENDAS_MASTER", [&](int k) {
            d.Conexao.execute("insert into VENDAS_MASTER (CODIGO, TOTAL) values (:k, :t)", {{"k", k}, {"t", pdv::db::fromCurrency(*Currency::parse("12.34"))}});
        });
        EXPECT_EQ(key, 1);
        pdv::db::Query q(d.Conexao, "select TOTAL from VENDAS_MASTER");
        q.open();
        EXPECT_EQ(q.currency("TOTAL"), *Currency::parse("12.34"));
        q.close();
        // The keys come from the inserting statement: the login may not
        // step their sequences.
        EXPECT_THROW(d.Conexao.scalar("select next value for GEN_VENDAS_DETALHE_ID from rdb$database"), pdv::db::DbError);
        EXPECT_THROW(d.Conexao.scalar("select gen_id(GEN_VENDAS_MASTER_ID, 2000000000) from rdb$database"), pdv::db::DbError);
        // A product changed by the back office: the search stamp's trigger
        // draws from its counter, which the terminal's login may read; the
        // terminal changes the stock only.
        admin.execute("insert into PRODUTO (CODIGO, DESCRICAO, ATIVO) values (1, 'A', 'S')");
        // The counter is drawn once by the insert and once by this change of the description,
        // which makes 2. The stock change by the terminal draws nothing, so the product's stamp
        // and the counter are both still 2 at the end. gen_id with a step of 0 reads the counter
        // without moving it.
        admin.execute("update PRODUTO set DESCRICAO = 'B' where CODIGO = 1");
        // Refused because the right to update is given for the stock columns and not for the whole
        // row. The statement after it, which names just those columns, succeeds on the same
        // product.
        EXPECT_THROW(d.Conexao.execute("update PRODUTO set DESCRICAO = 'C' where CODIGO = 1"), pdv::db::DbError);
        EXPECT_NO_THROW(d.Conexao.execute("update PRODUTO set QTD_ATUAL = 5, QTD_FISCAL = 5 where CODIGO = 1"));
        EXPECT_EQ(d.Conexao.scalar("select ALTERACAO_PESQUISA from PRODUTO where CODIGO = 1").toLongLong(),
                  d.Conexao.scalar("select gen_id(GEN_PRODUTO_PESQUISA, 0) from rdb$database").toLongLong());
        EXPECT_EQ(d.Conexao.scalar("select gen_id(GEN_PRODUTO_PESQUISA, 0) from rdb$database").toLongLong(), 2);

        // The rows and nothing more: no structure, no users.
        for (const char* sql : {"create table INVASOR (X integer)", "alter table USUARIOS add INVASOR integer",
                                "drop table VENDAS_MASTER", "create or alter user INVASOR password 'Xyz-12345678'",
                                "grant select on USUARIOS to PUBLIC"})
            EXPECT_THROW(d.Conexao.execute(sql), pdv::db::DbError) << sql;
        // A newer program on an older database: the terminal's login says
        // who must bring it up to date.
        std::vector<core::schema::Table> mais(core::schema::tables());
        // Adds a table that belongs to the version after the program's own, so the database counts
        // as out of date for this list. The terminal may not create it, and the attempt has to end
        // in an explanation and not in the engine's bare error.
        mais.push_back({.name = "TABELA_NOVA", .columns = {{.name = "X", .type = core::schema::Integer}},
                        .since = core::schema::programVersion() + 1});
        try {
            core::schema::aplicar(d.Conexao, mais);
            ADD_FAILURE() << "a terminal changed the structure";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("não tem permissão"), std::string::npos) << e.what();
        }

        // The server drops our attachment: the next read connects again (the
        // terminal's login writes no password there either).
        admin.execute("insert into USUARIOS (CODIGO, LOGIN, SENHA) values (2, 'NOVO', 'XYZ')");
        // Removing rows from this monitoring table makes Firebird end those connections. The
        // condition spares the administrator's own, which the test still needs, and cuts the
        // terminal's. The count that follows runs on the cut connection and succeeds only if it is
        // opened again by itself.
        admin.execute("delete from mon$attachments where mon$attachment_id <> current_connection");
        EXPECT_EQ(d.Conexao.scalar("select count(*) from VENDAS_MASTER").toInt(), 1);
        EXPECT_EQ(admin.scalar("select SENHA from USUARIOS where CODIGO = 2").toString(), "XYZ");
        d.Conexao.close();
    }
}

TEST(FirebirdServer, AdministratorOrWellKnownPasswordRefused)
{
    const auto srv = Servidor::doAmbiente("recusa");
    if (!srv) PDV_SEM_SERVIDOR();
    AdminComTerminal servidor{*srv};
    pdv::db::Connection& admin = servidor.admin;
    const UsuarioTerminal& terminal = servidor.terminal;
    // Logins that the server itself would accept are refused all the same.
    admin.execute("create or alter user " + terminal.nome + " password 'masterkey' using plugin Srp");
    // The cases cover the administrator in both spellings, the server's well-known password, its
    // first eight characters and a password equal to the login's name in lower case. The
    // comparison therefore may not depend on upper or lower case.
    struct Caso {
        QString usuario, senha;
        const char* mensagem;
    } casos[] = {
        {"SYSDBA", srv->password, "como administrador (SYSDBA)"},
        {"sysdba", srv->password, "como administrador (SYSDBA)"},
        {terminal.nome, "masterkey", "vazia ou conhecida por todos"},
        {terminal.nome, "masterke", "vazia ou conhecida por todos"},
        {terminal.nome, terminal.nome.toLower(), "vazia ou conhecida por todos"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE((c.usuario + " / " + c.senha).toStdString());
        const QString ini = test::writeBancoIni(test::scratchDir() + "/recusa", srv->file, srv->host, srv->port, c.usuario, c.senha);
        ui::ScriptedModal modal;
        if (!host::isConnectedToInternet()) modal.expectMessage("Internet");
        modal.expectMessage(QString::fromUtf8(c.mensagem));
        TDados d;
        int termina = 0;
        d.pedirTermino = [&] { ++termina; };
        d.DataModuleCreate(ini);
        EXPECT_FALSE(d.conectado());
        EXPECT_EQ(termina, 1);
        // The password typed into the ini must not be repeated in the dialog. An empty one is left
        // out, since any text contains it.
        if (!c.senha.isEmpty()) { EXPECT_FALSE(modal.messages().last().contains(c.senha)); }
    }
    // The installation refuses to make such a login in the first place.
    for (const QString& senha : {QStringLiteral("masterkey"), QStringLiteral("curta-1")})
        EXPECT_THROW(core::schema::prepararUsuarioTerminal(admin, terminal.nome, senha), std::invalid_argument);
    // Each name is paired with the login's acceptable password, so the refusal can only come from
    // the name. The middle one would add a second statement if it were put into the SQL text
    // unchecked.
    for (const QString& nome : {QStringLiteral("SYSDBA"), QStringLiteral("X; DROP DATABASE"), QStringLiteral("")})
        EXPECT_THROW(core::schema::prepararUsuarioTerminal(admin, nome, terminal.senha), std::invalid_argument);
}

// A database whose terminals' role still holds every table (as an older
// program left it): bringing it up to date takes back what the role no
// longer has. A terminals' login that asks for the back office's role in
// its Banco.ini gets nothing more.
TEST(FirebirdServer, AnUpgradeTakesBackWhatTheTerminalsNoLongerHave)
{
    const auto srv = Servidor::doAmbiente("papeis");
    if (!srv) PDV_SEM_SERVIDOR();
    AdminComTerminal servidor{*srv};
    pdv::db::Connection& admin = servidor.admin;
    const UsuarioTerminal& terminal = servidor.terminal;
    admin.execute("insert into USUARIOS (CODIGO, LOGIN, SENHA, SUPERVISOR) values (1, 'CAIXA', 'X', 'N')");
    // Answers whether the terminal's login can change a user's supervisor flag when it asks for
    // the given role. A refusal may come at the connection or at the update, and both count as no.
    // On success the row is really changed, so the caller has to set it back.
    const auto tenta = [&](const QString& papel) {
        pdv::db::Connection c;
        c.setParams({terminal.nome, terminal.senha, srv->port, srv->host, srv->file, papel});
        try {
            c.open();
            c.execute("update USUARIOS set SUPERVISOR = 'S' where CODIGO = 1");
            return true;
        } catch (const pdv::db::DbError&) {
            return false;
        }
    };
    // As the older program granted it, and the stamp of its version.
    admin.execute("grant select, insert, update, delete on USUARIOS to role PDV_TERMINAL");
    // The upgrade has to bring this procedure back, which is checked after it. Together with the
    // version stamp set one lower below, it makes the database look like one left by the previous
    // program.
    admin.execute("drop procedure PDV_TENTATIVA_SENHA");
    admin.execute("delete from VERSAO_ESQUEMA where VERSAO = :v", {{"v", core::schema::programVersion()}});
    admin.execute("insert into VERSAO_ESQUEMA (VERSAO) values (:v)", {{"v", core::schema::programVersion() - 1}});
    admin.close();
    admin.open();
    // A control: with the older rights the update must succeed. If it failed already here, the
    // refusals after the upgrade would prove nothing.
    ASSERT_TRUE(tenta(core::schema::kPapelTerminal)) << "the older rights were not in place";
    // Undoes the change made by the control, so that the final look at the flag can only find 'S'
    // if one of the later attempts got through.
    admin.execute("update USUARIOS set SUPERVISOR = 'N'");
    core::schema::aplicar(admin);
    EXPECT_EQ(admin.scalar("select count(*) from rdb$procedures where rdb$procedure_name = 'PDV_TENTATIVA_SENHA'").toInt(), 1);
    // Both roles are tried after the upgrade: the terminals' own, whose rights were taken back,
    // and the back office's, which this login may name but was not given.
    for (const QString& papel : {QString::fromLatin1(core::schema::kPapelTerminal),
                                 core::schema::papelPedido(QStringLiteral("RETAGUARDA"))})
        EXPECT_FALSE(tenta(papel)) << papel.toStdString();
    EXPECT_EQ(admin.scalar("select SUPERVISOR from USUARIOS where CODIGO = 1").toString(), "N");
}

TEST(DadosLogin, EmbeddedLoginsAreNotConcerned)
{
    // Without a server the login is left alone, even as SYSDBA with no password. Filling in the
    // server turns the same parameters into a refused login, so the address decides whether the
    // rule applies at all.
    pdv::db::ConnectionParams p;
    p.database = "/dados/PDV.FDB";
    EXPECT_FALSE(core::RecusaLoginServidor(p));  // SYSDBA, no password: the engine checks none
    p.server = "192.168.0.10";
    EXPECT_TRUE(core::RecusaLoginServidor(p));
    p.user = "PDV_CAIXA";
    // The list shows how the comparison works: letter case and surrounding blanks are ignored, and
    // a password equal to the user name counts as known. The empty one belongs to the same group.
    for (const char* senha : {"", "masterkey", "MASTERKEY", "masterke", " masterkey ", "pdv_caixa", "123456"})
        EXPECT_TRUE(core::senhaConhecida(p.user, senha)) << senha;
    p.password = "Uma-Senha-Longa-2024";
    EXPECT_FALSE(core::RecusaLoginServidor(p));
}

TEST(DadosHelpers, LabelsAndChecks)
{
    struct {
        const char* descricao;
        const char* campo;
    } etiquetas[] = {{"CÓDIGO", "FK_PRODUTO"}, {"PREÇO ATACADO", "PRECO_ATACADO"}, {"LOCALIZAÇÃO", "LOCALIZACAO"},
                     {"preço", ""}, {"OUTRO", ""}};
    // Only exact descriptions are translated into a column. "preço" in lower case gives an empty
    // result, just like an unknown description, so callers have to expect an empty name.
    for (const auto& e : etiquetas) EXPECT_EQ(TDados::CampoEtiqueta(QString::fromUtf8(e.descricao)), e.campo) << e.descricao;
    // Blanks do not count: " 1234567 " has nine characters but only seven without them, and is
    // refused, while eight characters pass.
    EXPECT_THROW(TDados::qryConfigCODIGO_ATIVACAOValidate(" 1234567 "), std::runtime_error);
    EXPECT_NO_THROW(TDados::qryConfigCODIGO_ATIVACAOValidate("12345678"));
}

// The busy cursor shows while a statement runs, once for nested work, and is
// gone afterwards, also when the statement fails.
TEST_F(DadosTest, WaitCursorDuringDatabaseWork)
{
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Keeps the callback installed by the module and wraps it, so the real cursor handling still
    // runs. The wrapper then notes what the application shows after each call: the shape of the
    // cursor, or -1 for none.
    auto mostrar = dados->Conexao.aoTrabalhar;
    std::vector<int> vistos;
    dados->Conexao.aoTrabalhar = [&](bool ocupado) {
        mostrar(ocupado);
        const QCursor* c = QGuiApplication::overrideCursor();
        vistos.push_back(c ? int(c->shape()) : -1);
    };
    dados->Conexao.scalar("select count(*) from PRODUTO");
    EXPECT_EQ(vistos, (std::vector<int>{Qt::WaitCursor, -1}));

    vistos.clear();
    {
        // The guard marks the whole block as one piece of work. Three statements run inside it,
        // yet only one change to the wait cursor and one back are expected; without nesting the
        // cursor would flicker between them.
        db::Connection::Ocupado passo(dados->Conexao);
        dados->qryEmpresa.close();
        dados->qryEmpresa.open();
        dados->Conexao.execute("update CONFIG set TELA_ABERTURA = 'X'");
    }
    EXPECT_EQ(vistos, (std::vector<int>{Qt::WaitCursor, -1}));

    vistos.clear();
    // The statement fails, but the end of the work must still be reported. Otherwise the -1 would
    // be missing and the program would keep its busy cursor after an error.
    EXPECT_THROW(dados->Conexao.execute("update TABELA_QUE_NAO_EXISTE set X = 1"), db::DbError);
    EXPECT_EQ(vistos, (std::vector<int>{Qt::WaitCursor, -1}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // The wrapper refers to local variables of this test. It must be taken out before they go,
    // because the fixture's connection lives longer and would call it again.
    dados->Conexao.aoTrabalhar = mostrar;
}

// The terminal row's address: an IPv4 address of one of this machine's
// adapters that other terminals can reach, never loopback.
TEST(DadosHelpers, LocalIpIsAnAdapterAddress)
{
    // A temporary module that was never connected is enough, so the address must not depend on the
    // database.
    const QString ip = TDados().IdIPWatch1.LocalIP();
    QSet<QString> daMaquina;
    // Collects the addresses that would be acceptable. A machine can have several adapters, so the
    // test accepts any of them and does not fix which one is chosen; with none at all the answer
    // has to be empty.
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces())
        if ((nic.flags() & QNetworkInterface::IsUp) && (nic.flags() & QNetworkInterface::IsRunning))
            for (const QNetworkAddressEntry& e : nic.addressEntries())
                if (e.ip().protocol() == QAbstractSocket::IPv4Protocol && !e.ip().isLoopback())
                    daMaquina.insert(e.ip().toString());
    if (daMaquina.isEmpty()) {
        EXPECT_EQ(ip, "");
    } else {
        EXPECT_TRUE(daMaquina.contains(ip)) << ip.toStdString();
        EXPECT_EQ(QHostAddress(ip).protocol(), QAbstractSocket::IPv4Protocol);
    }
}

namespace {

// The registers' shared datasets of the main data module, on a new database
// and on one upgraded from the version before their tables existed.
class DatasetsCadastros : public pdv::test::DadosFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        DadosFixture::SetUp();
        // The parameter selects the kind of database. For true, the tables are dropped and the
        // version is set back to 25, so aplicar() has to make them again; the same rules then run
        // on tables made by the upgrade. For false, the fixture's new database is used as it is.
        if (GetParam()) {
            for (const char* t : {"SABORES", "ETIQUETAS", "ETIQUETA_CAMPOS", "IDIOMAS", "SPED_CONFIG", "XML_MASTER",
                                  "XML_DETAIL", "XMLPRODUTO", "TRANSPORTADORA", "TRANSPORTADORA_MOTORISTA",
                                  "VEICULOS_CAVALO", "VEICULOS_REBOQUE", "CPPAGAMENTO"})
                db.execute(QString("drop table %1").arg(t));
            db.execute("delete from VERSAO_ESQUEMA");
            db.execute("insert into VERSAO_ESQUEMA (VERSAO) values (25)");
            pdv::core::schema::aplicar(db);
        }
        // Company 1 and user 3 are the values the datasets write into new rows. They differ, so a
        // row that mixed up the two would be noticed.
        dados->idEmpresa = 1;
        dados->idUsuario = 3;
    }
    QVariant um(const QString& s, const QVariantMap& p = {}) { return db.scalar(s, p); }
};

}  // namespace

TEST_P(DatasetsCadastros, RulesOfEachDataset)
{
    auto& d = *dados;
    using pdv::Currency;
    const auto C = [](const char* v) { return *Currency::parse(v); };
    // Each case has a rule in words and the code that checks it. They run in this order on one
    // database, so rows stay behind for later cases; a new case should use keys of its own and set
    // back what it changes in the module.
    const struct {
        const char* regra;
        std::function<void()> caso;
    } casos[] = {
        {"a flavour and a group are numbered; an edited group keeps its key",
         [&] {
             for (const char* s : {"CALABRESA", "MUSSARELA"}) {
                 d.qrySabores.open();
                 d.qrySabores.append();
                 d.qrySabores.setValue("DESCRICAO", s);
                 d.qrySabores.post();
             }
             // Neither flavour was given a code, so the second must have received 2. For the
             // group, editing after the post has to keep code 1 and must not count as a new row.
             EXPECT_EQ(um("select max(CODIGO) from SABORES").toInt(), 2);
             d.qryGrupo.open();
             d.qryGrupo.append();
             d.qryGrupo.setValue("EMPRESA", 1);
             d.qryGrupo.setValue("DESCRICAO", "BEBIDAS");
             d.qryGrupo.post();
             d.qryGrupo.edit();
             d.qryGrupo.setValue("DESCRICAO", "BEBIDAS FRIAS");
             d.qryGrupo.post();
             EXPECT_EQ(um("select CODIGO from GRUPO where DESCRICAO = 'BEBIDAS FRIAS'").toInt(), 1);
         }},
        {"a driver stores its carrier first and belongs to it",
         [&] {
             d.qryTransp.open();
             d.qryTransp.append();
             d.qryTransp.setValue("RAZAO", "TRANSPORTES RAPIDO LTDA");
             d.qryMotorista.open();
             // The carrier has been appended but not posted. Starting a driver has to store it
             // first, because the driver's row needs the carrier's key; the count through the
             // other connection shows that it was saved and committed.
             d.qryMotorista.append();
             EXPECT_EQ(um("select CODIGO from TRANSPORTADORA").toInt(), 1);
             EXPECT_EQ(d.qryMotorista.value("FK_TRANSPORTADORA").toInt(), 1);
             d.qryMotorista.setValue("NOME", "JOAO");
             d.qryMotorista.post();
             EXPECT_EQ(um("select CODIGO from TRANSPORTADORA_MOTORISTA where FK_TRANSPORTADORA = 1").toInt(), 1);
         }},
        {"a trailer is numbered at once and takes the selected tractor's plate",
         [&] {
             d.qryVeiculos_cavalo.open();
             d.qryVeiculos_cavalo.append();
             d.qryVeiculos_cavalo.setValue("PLACA", "ABC1D23");
             d.qryVeiculos_cavalo.post();
             d.qryVeiculos_Reboque.open();
             // The trailer takes its number and the tractor's plate when the row is begun, not
             // when it is saved. The plate comes from the row on which the tractor list stands, so
             // that dataset has to be open and positioned first.
             d.qryVeiculos_Reboque.append();
             EXPECT_EQ(d.qryVeiculos_Reboque.value("CODIGO").toInt(), 1);
             EXPECT_EQ(d.qryVeiculos_Reboque.text("PLACA_CAVALO"), "ABC1D23");
             d.qryVeiculos_Reboque.post();
         }},
        {"a label takes five fields, named by their column; the sixth is refused silently",
         [&] {
             d.qryEtiqueta.open();
             d.qryEtiqueta.append();
             EXPECT_EQ(d.qryEtiqueta.value("CODIGO").toInt(), 1);
             d.qryEtiqueta.setValue("DESCRICAO", "GONDOLA");
             d.qryEtq_Campos.setParam("id", 1);
             d.qryEtq_Campos.open();
             for (const char* campo : {"PREÇO", "CÓDIGO DE BARRA", "DESCRIÇÃO", "LOCALIZAÇÃO", "Preço"}) {
                 d.qryEtq_Campos.append();
                 // An ASSERT leaves the function it stands in, here only the case's lambda. The
                 // remaining cases still run, but the rest of this one is skipped.
                 ASSERT_TRUE(d.qryEtq_Campos.inserting()) << campo;
                 d.qryEtq_Campos.setValue("DESCRICAO", QString::fromUtf8(campo));
                 d.qryEtq_Campos.post();
             }
             EXPECT_EQ(um("select count(*) from ETIQUETAS").toInt(), 1);  // stored by the first field
             d.qryEtq_Campos.append();
             // The sixth append does nothing and throws nothing, so the caller sees the refusal
             // only by asking whether a row is being inserted. Setting values without this
             // question would go to no new row.
             EXPECT_FALSE(d.qryEtq_Campos.inserting());
             EXPECT_EQ(um("select count(*) from ETIQUETA_CAMPOS where FK_ETIQUETAS = 1").toInt(), 5);
             // The post translates the description into the column name. "PREÇO" becomes PR_VENDA,
             // while "Preço" in mixed case is stored with a null column, in line with the exact
             // comparison in CampoEtiqueta.
             EXPECT_EQ(um("select CAMPO from ETIQUETA_CAMPOS where DESCRICAO = :d", {{"d", QString::fromUtf8("PREÇO")}}).toString(),
                       "PR_VENDA");
             EXPECT_EQ(um("select CAMPO from ETIQUETA_CAMPOS where DESCRICAO = :d", {{"d", QString::fromUtf8("LOCALIZAÇÃO")}}).toString(),
                       "LOCALIZACAO");
             EXPECT_TRUE(um("select CAMPO from ETIQUETA_CAMPOS where DESCRICAO = :d", {{"d", QString::fromUtf8("Preço")}}).isNull());
         }},
        {"a language is numbered at once; the ledger settings belong to the company and user",
         [&] {
             d.qryIdiomas.open();
             d.qryIdiomas.append();
             EXPECT_EQ(d.qryIdiomas.value("CODIGO").toInt(), 1);
             d.qryIdiomas.setValue("DESCRICAO", "ESPANHOL");
             d.qryIdiomas.post();
             d.qrySped_Config.setParam("empresa", 1);
             d.qrySped_Config.open();
             d.qrySped_Config.append();
             d.qrySped_Config.post();
             EXPECT_EQ(um("select FK_USUARIO from SPED_CONFIG where FK_EMPRESA = 1").toInt(), 3);
         }},
        {"an invoice item: group, quantity, unit price and the check mark",
         [&] {
             db.execute("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA, ATIVO) values (5, 1, 'ARROZ 5KG', '789', 'S')");
             // The numbers for the price rule: a line worth 72. With 12 per package and 3 packages
             // the total quantity is 36 and the unit price 72 / 36 = 2. Before that, a package
             // size of 0 must leave the old price 9, since there is nothing to divide by.
             db.execute("insert into XML_DETAIL (CODIGO, FK_PRODUTO, VL_ITEM, PRECO_S) values (1, 5, 72, 9)");
             // The module remembers the last group used. It is offered when the next item is
             // edited, and it takes over the group 6 chosen below once the item is posted.
             d.vCodGrupo = 4;
             d.QryXmlDetail.open();
             EXPECT_TRUE(d.qryPesqProd.isOpen());
             EXPECT_EQ(d.qryPesqProd.recordCount(), 1);
             d.QryXmlDetail.edit();
             EXPECT_EQ(d.QryXmlDetail.value("FK_GRUPO").toInt(), 4);
             d.QryXmlDetail.setValue("EMBALAGEM", 0);
             EXPECT_EQ(d.QryXmlDetail.currency("PRECO_S"), C("9"));  // a quantity of 0 leaves the price
             d.QryXmlDetail.setValue("EMBALAGEM", 12);
             d.QryXmlDetail.setValue("QUANT_S", 3);
             EXPECT_EQ(d.QryXmlDetail.currency("QTD_TOTAL"), C("36"));
             EXPECT_EQ(d.QryXmlDetail.currency("PRECO_S"), C("2"));
             d.QryXmlDetail.setValue("DESCRICAO_LOCAL", "ARROZ TIPO 1");
             d.QryXmlDetail.setValue("CODBARRA", "111");
             d.QryXmlDetail.setValue("FK_GRUPO", 6);
             d.QryXmlDetail.post();
             // The barcode 111 differs from the product's 789, so the item is marked for checking.
             // Setting it to 789 afterwards clears the mark.
             EXPECT_EQ(um("select CHECAR from XML_DETAIL where CODIGO = 1").toString(), "S");
             EXPECT_EQ(d.vCodGrupo, 6);
             // The same barcode as the product: nothing to check.
             d.QryXmlDetail.edit();
             d.QryXmlDetail.setValue("CODBARRA", "789");
             d.QryXmlDetail.post();
             EXPECT_EQ(um("select CHECAR from XML_DETAIL where CODIGO = 1").toString(), "N");
         }},
        {"a receivable and a payable open with their settlements",
         [&] {
             db.execute("insert into CRECEBER (CODIGO) values (10)");
             for (int k : {1, 2}) db.execute("insert into CRRECEBIMENTO (CODIGO, FKRECEBER) values (:k, 10)", {{"k", k}});
             db.execute("insert into CPAGAR (CODIGO) values (20)");
             db.execute("insert into CPPAGAMENTO (CODIGO, FKPAGAR, VALOR) values (1, 20, 15)");
             d.qryCR.setWhere("where CODIGO = 10");
             d.qryCR.open();
             EXPECT_EQ(d.qryCRRecebimento.recordCount(), 2);
             d.qryCP.setWhere("where CODIGO = 20");
             d.qryCP.open();
             EXPECT_EQ(d.qryCPPagamento.recordCount(), 1);
             // The dashboard's lists do the same.
             d.qryCR.close();
             d.qryCRRecebimento.close();
             d.qryContasReceberDash.setWhere("where CODIGO = 10");
             d.qryContasReceberDash.open();
             EXPECT_EQ(d.qryCRRecebimento.recordCount(), 2);
             d.qryContasPagarDash.setWhere("where CODIGO = 99");
             // No payable has code 99, so the settlement list has to be empty. It held one row
             // from payable 20 before, which shows that it is read again and not kept.
             d.qryContasPagarDash.open();
             EXPECT_EQ(d.qryCPPagamento.recordCount(), 0);
         }},
        {"a screen and its rights are stored at once",
         [&] {
             d.qryTelas.open();
             d.qryTelas.append();
             d.qryTelas.setValue("CODIGO", 1);
             d.qryTelas.setValue("TELA", "MnSabores");
             d.qryTelas.post();
             d.qryPermissoes.open();
             d.qryPermissoes.append();
             d.qryPermissoes.setValue("FKUSUARIO", 3);
             d.qryPermissoes.setValue("FKTELA", 1);
             d.qryPermissoes.setValue("VISUALIZAR", "S");
             d.qryPermissoes.post();
             // A further connection sees only what has been committed. The count of 1 therefore
             // shows that the post did not leave its row in an open transaction.
             auto outra = openAnother();
             EXPECT_EQ(outra->scalar("select count(*) from PEMISSOES where FKTELA = 1").toInt(), 1);
         }},
        {"a courier, an account line, an account plan and a seller are stored at once; a deleted account line too",
         [&] {
             // Opens the dataset, appends one row, fills it and posts it. The dataset stays open
             // on that row, which the deletion below relies on when it calls remove() without
             // locating anything.
             const auto novo = [](pdv::db::Dataset& ds, std::initializer_list<std::pair<const char*, QVariant>> valores) {
                 ds.open();
                 ds.append();
                 for (const auto& [campo, v] : valores) ds.setValue(QString::fromLatin1(campo), v);
                 ds.post();
             };
             novo(d.qryEntregador, {{"CODIGO", 1}, {"NOME", "MOTOBOY"}});
             novo(d.qryFichaCliente, {{"CODIGO", 1}, {"FKEMPRESA", 1}, {"FKPESSOA", 9}, {"HISTORICO", "FIADO"}, {"SAIDA", 10}});
             novo(d.qryPlano, {{"CODIGO", 50}, {"DESCRICAO", "VENDAS BALCAO"}});
             novo(d.qryVendedor, {{"CODIGO", 1}, {"NOME", "ANA"}});
             auto outra = openAnother();
             for (const char* t : {"ENTREGADOR", "PESSOA_CONTA", "PLANO", "VENDEDORES"})
                 EXPECT_EQ(outra->scalar(QString("select count(*) from %1").arg(t)).toInt(), 1) << t;
             d.qryFichaCliente.remove();
             EXPECT_EQ(outra->scalar("select count(*) from PESSOA_CONTA").toInt(), 0);
         }},
        {"a budget's items open with the company's product list, read again",
         [&] {
             // The company has to be set before the items are opened, since it limits the product
             // list that opens with them. Product 106 belongs to company 9 and must not be
             // counted.
             d.idEmpresa = 2;
             db.execute("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO) values (105, 2, 'ARROZ')");
             db.execute("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO) values (106, 9, 'FEIJAO DA OUTRA LOJA')");
             db.execute("insert into ORCAMENTO_ITEM (CODIGO, FK_ORCAMENTO, ITEM, FK_PRODUTO) values (1, 7, 1, 105)");
             d.qryItensO.setParam("id", 7);
             d.qryItensO.open();
             EXPECT_EQ(d.qryItensO.recordCount(), 1);
             EXPECT_EQ(d.qryProd.recordCount(), 1);
             db.execute("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO) values (108, 2, 'ACUCAR')");
             // The new product was written by another connection. Closing and opening the items
             // has to read the product list again; a list kept from the first time would still
             // hold one row.
             d.qryItensO.close();
             d.qryItensO.open();
             EXPECT_EQ(d.qryProd.recordCount(), 2);
             d.idEmpresa = 1;
         }},
        {"the product lists are the company's and read the group, unit and supplier lists again",
         [&] {
             d.idEmpresa = 3;
             // Compares a list with a count taken at that moment, and not with a fixed number,
             // because earlier cases have left groups in the same tables.
             const auto lista = [&](const pdv::db::Dataset& ds, const char* sql) {
                 EXPECT_TRUE(ds.isOpen()) << ds.name().toStdString();
                 EXPECT_EQ(ds.recordCount(), um(sql).toInt()) << ds.name().toStdString();
             };
             const auto listas = [&] {
                 lista(d.qryGrupo, "select count(*) from GRUPO");
                 lista(d.qryUnidade, "select count(*) from UNIDADE");
                 lista(d.qryFornecedor, "select count(*) from PESSOA where FORN = 'S'");
             };
             db.execute("insert into GRUPO (CODIGO, EMPRESA, DESCRICAO) values (7, 3, 'BEBIDAS')");
             // Group 7 exists in two companies. The product list has to match the company as well
             // as the code: by code alone the two products would each appear twice, or with the
             // name of the other shop's group.
             db.execute("insert into GRUPO (CODIGO, EMPRESA, DESCRICAO) values (7, 4, 'OUTRA LOJA')");
             db.execute("insert into UNIDADE (CODIGO, DESCRICAO) values ('UN', 'UNIDADE')");
             db.execute("insert into PESSOA (CODIGO, EMPRESA, RAZAO, FORN) values (40, 3, 'DISTRIBUIDORA', 'S')");
             db.execute("insert into PESSOA (CODIGO, EMPRESA, RAZAO, FORN) values (41, 3, 'CLIENTE', 'N')");
             // Product 205 has stock -2 and 206 has 3, both of company 3; 207 has -1 but belongs
             // to company 4. The full list therefore has two rows and the list of negative stock
             // just one.
             for (auto [c, emp, qtd] : {std::tuple{205, 3, -2}, {206, 3, 3}, {207, 4, -1}})
                 db.execute("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, GRUPO, QTD_ATUAL) values (:c, :e, 'AGUA', 7, :q)",
                            {{"c", c}, {"e", emp}, {"q", qtd}});
             d.qryProdutos.open();
             EXPECT_EQ(d.qryProdutos.recordCount(), 2);
             EXPECT_EQ(d.qryProdutos.text("GRUPO_SL"), "BEBIDAS");
             listas();
             // One row is added before each of the next openings, in turn a unit, a group and a
             // supplier. The counts would no longer agree if the product list opened without
             // reading these lists again.
             db.execute("insert into UNIDADE (CODIGO, DESCRICAO) values ('CX', 'CAIXA')");
             d.qryItensNegativo.open();
             EXPECT_EQ(d.qryItensNegativo.recordCount(), 1);
             listas();
             db.execute("insert into GRUPO (CODIGO, EMPRESA, DESCRICAO) values (8, 3, 'LIMPEZA')");
             d.qryItensCad.open();
             EXPECT_EQ(d.qryItensCad.recordCount(), 2);
             listas();
             db.execute("insert into PESSOA (CODIGO, EMPRESA, RAZAO, FORN) values (42, 3, 'ATACADO', 'S')");
             d.qryIBS.open();
             listas();
             d.idEmpresa = 1;
         }},
        {"a budget's situation in words",
         [&] {
             // X is not a known situation and has to come out as an empty text. The loop below
             // steps through the rows with next() and so relies on their being in the order of the
             // codes.
             for (auto [c, s] : {std::pair{1, "A"}, {2, "F"}, {3, "C"}, {4, "X"}})
                 db.execute("insert into ORCAMENTO (CODIGO, SITUACAO) values (:c, :s)", {{"c", c}, {"s", s}});
             d.qryOrcamento.open();
             for (const char* esperado : {"ABERTO", "FECHADO", "CANCELADO", ""}) {
                 EXPECT_EQ(d.qryOrcamento.text("VIRTUAL_SITUACAO"), esperado) << d.qryOrcamento.asInt("CODIGO");
                 d.qryOrcamento.next();
             }
         }},
        {"the tables' labels and situations: COMANDA 005, MESA 007, COMANDA wins over MESA, upper case only",
         [&] {
             // The table number is filled up to three digits but never cut: 5 becomes 005 and 1234
             // stays 1234. "balcao mesa" in lower case gets no label, and situation X gets no
             // text.
             const struct {
                 int codigo;
                 const char *descricao, *situacao, *rotulo, *textoSituacao;
             } mesas[] = {{3, "balcao mesa", "L", "", "LIVRE"},
                          {4, "BALCAO", "X", "", ""},
                          {5, "COMANDA", "O", "COMANDA 005", "OCUPADA"},
                          {7, "MESA VARANDA", "L", "MESA 007", "LIVRE"},
                          {12, "MESA E COMANDA", "L", "COMANDA 012", "LIVRE"},
                          {1234, "MESA", "O", "MESA 1234", "OCUPADA"}};
             for (const auto& m : mesas)
                 db.execute("insert into MESAS (CODIGO, DESCRICAO, SITUACAO) values (:c, :d, :s)",
                            {{"c", m.codigo}, {"d", m.descricao}, {"s", m.situacao}});
             d.qryMesas.open();
             for (const auto& m : mesas) {
                 // Stops the case when the rows are not in the expected order; the comparisons
                 // after it would otherwise check one table against another's label.
                 ASSERT_EQ(d.qryMesas.asInt("CODIGO"), m.codigo);
                 EXPECT_EQ(d.qryMesas.text("VIRTUAL_MESA"), m.rotulo) << m.codigo;
                 EXPECT_EQ(d.qryMesas.text("VIRTUAL_SITUACAO"), m.textoSituacao) << m.codigo;
                 d.qryMesas.next();
             }
             // The label follows a description changed and posted.
             d.qryMesas.first();
             d.qryMesas.edit();
             d.qryMesas.setValue("DESCRICAO", "MESA DO BALCAO");
             d.qryMesas.post();
             EXPECT_EQ(d.qryMesas.text("VIRTUAL_MESA"), "MESA 003");
         }},
        {"the company's state follows the city it was read with, only while it is edited",
         [&] {
             db.execute("insert into CIDADE (CODIGO, NOME, UF, CODUF) values (3550308, 'SAO PAULO', 'SP', 35)");
             db.execute("insert into EMPRESA (CODIGO, RAZAO, UF, ID_CIDADE) values (1, 'LOJA', 'PA', 3550308)");
             d.qryEmpresa.close();
             d.qryEmpresa.open();
             // Called while the row is only being viewed, the handler must not change anything, so
             // UF stays PA although the joined city belongs to SP. After edit() the same call sets
             // SP, and the post stores it.
             d.qryEmpresaID_CIDADEChange();
             EXPECT_EQ(d.qryEmpresa.text("UF"), "PA");
             d.qryEmpresa.edit();
             d.qryEmpresaID_CIDADEChange();
             EXPECT_EQ(d.qryEmpresa.text("UF"), "SP");
             d.qryEmpresa.post();
             EXPECT_EQ(um("select UF from EMPRESA where CODIGO = 1").toString(), "SP");
         }},
    };
    for (const auto& c : casos) {
        // Adds the rule's wording to any failure inside the case, since the lambdas share one test
        // name.
        SCOPED_TRACE(c.regra);
        c.caso();
    }
}

// Runs the suite for both kinds of database. The names replace the plain index, so a failure shows
// at once whether it happened on the new or the upgraded one.
INSTANTIATE_TEST_SUITE_P(NovoEAtualizado, DatasetsCadastros, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? std::string("Atualizado") : std::string("Novo"); });
