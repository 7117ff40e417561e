#include "platform/db/Contadores.h"
#include "platform/db/Dataset.h"
#include "platform/db/LeituraContinua.h"
#include "platform/db/Query.h"
#include "platform/db/Retentativa.h"
#include "platform/db/Transaction.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QSqlField>
#include <QSqlQuery>
#include <optional>

using namespace pdv;
using namespace pdv::db;

TEST(BancoIni, VariantsAndDefaults)
{
    const QString dir = test::scratchDir() + "/ini";
    QDir().mkpath(dir);
    struct Case {
        const char* text;
        ConnectionParams expected;
        QString connection;
    } cases[] = {
        {"[BD]\nIP=192.168.0.10\nPath=C:\\Dados\\LOJA.FDB\n",
         {"SYSDBA", "padrao", "3050", "192.168.0.10", "C:\\Dados\\LOJA.FDB"}, "192.168.0.10/3050:C:\\Dados\\LOJA.FDB"},
        {"[BD]\nUSER=CAIXA\nPASS=s3nha;x\nPORT=3051\nIP=\nPath=/var/pdv/loja.fdb\n",
         {"CAIXA", "s3nha;x", "3051", "", "/var/pdv/loja.fdb"}, "/var/pdv/loja.fdb"},
        {"; comentario\n[outra]\nPath=/nao.fdb\n[bd]\n  path = /sim.fdb  \nip=srv\n",
         {"SYSDBA", "padrao", "3050", "srv", "/sim.fdb"}, "srv/3050:/sim.fdb"},
        {"", {"SYSDBA", "padrao", "3050", "", ""}, ""},
        {"[BD]\nUSER=LOJA_RET\nIP=srv\nPath=/loja.fdb\npapel = RETAGUARDA\n",
         {"LOJA_RET", "padrao", "3050", "srv", "/loja.fdb", "RETAGUARDA"}, "srv/3050:/loja.fdb"},
    };
    for (const auto& c : cases) {
        const QString file = dir + "/Banco.ini";
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.text);
        f.close();
        const ConnectionParams p = readBancoIni(file, "padrao");
        SCOPED_TRACE(c.text);
        EXPECT_EQ(p.user, c.expected.user);
        EXPECT_EQ(p.password, c.expected.password);
        EXPECT_EQ(p.port, c.expected.port);
        EXPECT_EQ(p.server, c.expected.server);
        EXPECT_EQ(p.database, c.expected.database);
        EXPECT_EQ(p.role, c.expected.role);
        EXPECT_EQ(p.connectionString(), c.connection);
    }
    // Missing file: all defaults.
    const ConnectionParams none = readBancoIni(dir + "/naoexiste.ini", "padrao");
    EXPECT_EQ(none.user, "SYSDBA");
    EXPECT_EQ(none.password, "padrao");
    EXPECT_TRUE(none.database.isEmpty());
    // A Windows-written (Latin-1) path keeps its accents.
    QFile f(dir + "/Banco.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[BD]\nPath=C:\\Balc\xe3o\\LOJA.FDB\n");
    f.close();
    EXPECT_EQ(readBancoIni(dir + "/Banco.ini", {}).database, QString::fromUtf8("C:\\Balcão\\LOJA.FDB"));
}

TEST(Markers, ReplacedVerbatim)
{
    const QString sql = "select * from pessoa where empresa = :e /*where*/ /*ordem*/";
    EXPECT_EQ(applyMarkers(sql, "and ATIVO = :a", "order by RAZAO"),
              "select * from pessoa where empresa = :e  and ATIVO = :a  order by RAZAO");
    EXPECT_EQ(applyMarkers(sql, "", ""), sql);
}

class DbTest : public test::DbFixture {};

TEST_F(DbTest, NumericReadsBackExactly)
{
    const char* values[] = {"1.15", "0.01", "-2.35", "123456789.99", "0.1", "2.67", "1.005"};
    Transaction tx(db);
    int k = 0;
    for (const char* v : values)
        db.execute("insert into PRODUTO (CODIGO, PR_VENDA, DESCONTO) values (:c, :p, :d)",
                   {{"c", ++k}, {"p", fromCurrency(*Currency::parse(v))}, {"d", fromCurrency(Currency::parse(v)->round2())}});
    tx.commit();
    Query q(db, "select PR_VENDA, DESCONTO from PRODUTO order by CODIGO");
    q.open();
    for (const char* v : values) {
        ASSERT_FALSE(q.eof());
        EXPECT_EQ(q.currency("PR_VENDA"), *Currency::parse(v)) << v;
        // NUMERIC(15,2): stored with two decimals.
        EXPECT_EQ(q.currency("DESCONTO"), Currency::parse(v)->round2()) << v;
        q.next();
    }
}

TEST_F(DbTest, TransactionRollsBackUnlessCommitted)
{
    {
        Transaction tx(db);
        db.execute("insert into PLANO (CODIGO, DESCRICAO) values (1, 'A')");
    }
    EXPECT_EQ(db.scalar("select count(*) from PLANO").toInt(), 0);
    {
        Transaction outer(db);
        db.execute("insert into PLANO (CODIGO, DESCRICAO) values (1, 'A')");
        {
            Transaction inner(db);  // joins the outer one
            db.execute("insert into PLANO (CODIGO, DESCRICAO) values (2, 'B')");
            // left without commit: dooms the outer transaction
        }
        EXPECT_THROW(outer.commit(), DbError);
    }
    EXPECT_EQ(db.scalar("select count(*) from PLANO").toInt(), 0);
    {
        Transaction outer(db);
        db.execute("insert into PLANO (CODIGO, DESCRICAO) values (1, 'A')");
        Transaction inner(db);
        db.execute("insert into PLANO (CODIGO, DESCRICAO) values (2, 'B')");
        inner.commit();
        outer.commit();
    }
    EXPECT_EQ(db.scalar("select count(*) from PLANO").toInt(), 2);
}

TEST_F(DbTest, EngineCountersTellTransactionsAndPagesWritten)
{
    // Outside a transaction a read starts none (the connection's read-only
    // transaction, already open) and a write is a transaction of its own; the
    // same statements inside one are one.
    struct Caso {
        bool juntas;
        qint64 transacoes;
    };
    db.scalar("select count(*) from PLANO");
    for (const Caso c : {Caso{false, 1}, Caso{true, 1}}) {
        const pdv::db::ContadoresBanco antes = pdv::db::lerContadores(db);
        {
            std::optional<Transaction> tx;
            if (c.juntas) tx.emplace(db);
            db.scalar("select count(*) from PLANO");
            db.execute("insert into PLANO (CODIGO, DESCRICAO) values (:c, 'A')", {{"c", c.juntas ? 2 : 1}});
            db.scalar("select count(*) from PLANO");
            if (tx) tx->commit();
        }
        const pdv::db::ContadoresBanco d = pdv::db::diferenca(antes, pdv::db::lerContadores(db));
        EXPECT_EQ(d.proximaTransacao, c.transacoes) << c.juntas;
        // At least the header page, the inventory page and the new row's page.
        EXPECT_GE(d.paginasGravadas, 3) << c.juntas;
    }
    EXPECT_EQ(db.scalar("select count(*) from PLANO").toInt(), 2);
}

TEST_F(DbTest, UniqueViolationIsRecognised)
{
    db.execute("insert into PLANO (CODIGO) values (1)");
    try {
        db.execute("insert into PLANO (CODIGO) values (1)");
        FAIL() << "duplicate accepted";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isUniqueViolation()) << e.message().toStdString() << " / " << e.nativeCode().toStdString();
    }
}

TEST_F(DbTest, DatasetEventsAndWrites)
{
    Dataset ds(db, "FORMA_PAGAMENTO", "select f.*, 'x' VIRTUAL_X from FORMA_PAGAMENTO f /*where*/ order by CODIGO");
    QStringList log;
    ds.beforeInsert = [&](Dataset&) { log << "beforeInsert"; };
    ds.onNewRecord = [&](Dataset& d) { log << "new"; d.setValue("ATIVO", "S"); };
    ds.beforePost = [&](Dataset& d) { log << (d.inserting() ? "beforePost:ins" : "beforePost:edit"); };
    ds.afterPost = [&](Dataset&) { log << "afterPost"; };
    ds.beforeDelete = [&](Dataset&) { log << "beforeDelete"; };
    ds.afterDelete = [&](Dataset&) { log << "afterDelete"; };
    ds.onFieldChange("DESCRICAO", [&](Dataset& d) { d.setValue("TIPO", d.text("DESCRICAO").left(1)); });
    ds.open();
    EXPECT_TRUE(ds.isEmpty());
    ds.append();
    ds.setValue("CODIGO", 1);
    ds.setValue("DESCRICAO", "DINHEIRO");
    ds.setValue("VIRTUAL_X", "never written");
    ds.post();
    ds.append();
    ds.setValue("CODIGO", 2);
    ds.setValue("DESCRICAO", "CARTAO");
    ds.setValue("INTERVALO", 30);
    ds.post();
    EXPECT_EQ(db.scalar("select TIPO from FORMA_PAGAMENTO where CODIGO = 1").toString(), "D");
    EXPECT_EQ(db.scalar("select ATIVO from FORMA_PAGAMENTO where CODIGO = 2").toString(), "S");
    // Edit writes only what changed, by key.
    ASSERT_TRUE(ds.locate("CODIGO", 1));
    ds.edit();
    ds.setValue("INTERVALO", 15);
    ds.post();
    EXPECT_EQ(db.scalar("select INTERVALO from FORMA_PAGAMENTO where CODIGO = 1").toInt(), 15);
    EXPECT_EQ(db.scalar("select INTERVALO from FORMA_PAGAMENTO where CODIGO = 2").toInt(), 30);
    ds.remove();
    EXPECT_EQ(db.scalar("select count(*) from FORMA_PAGAMENTO").toInt(), 1);
    EXPECT_EQ(log, QStringList({"beforeInsert", "new", "beforePost:ins", "afterPost", "beforeInsert", "new",
                                "beforePost:ins", "afterPost", "beforePost:edit", "afterPost", "beforeDelete",
                                "afterDelete"}));
    // Abort in beforeInsert cancels silently.
    ds.beforeInsert = [](Dataset&) { throw Abort{}; };
    ds.append();
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    // Markers and parameters.
    ds.close();
    ds.setWhere("where DESCRICAO = :d");
    ds.setParam("d", "CARTAO");
    ds.open();
    EXPECT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds.asInt("CODIGO"), 2);
}

TEST_F(DbTest, DatasetInsertRenumbersOnConflict)
{
    auto other = openAnother();
    other->execute("insert into PLANO (CODIGO, DESCRICAO) values (5, 'OUTRO TERMINAL')");
    Dataset ds(db, "PLANO", "select * from PLANO where CODIGO < 0");
    ds.setRenumberOnConflict("CODIGO");
    ds.open();
    ds.append();
    ds.setValue("CODIGO", 5);
    ds.setValue("DESCRICAO", "ESTE");
    ds.post();
    EXPECT_EQ(ds.asInt("CODIGO"), 6);
    EXPECT_EQ(db.scalar("select DESCRICAO from PLANO where CODIGO = 6").toString(), "ESTE");
}

TEST_F(DbTest, AccentsRoundTrip)
{
    db.execute("insert into PLANO (CODIGO, DESCRICAO) values (1, :d)", {{"d", QString::fromUtf8("AÇÃO É ÓTIMA")}});
    EXPECT_EQ(db.scalar("select DESCRICAO from PLANO").toString(), QString::fromUtf8("AÇÃO É ÓTIMA"));
}

// The columns come from the prepared statement: the same names and scales the
// driver's record() gives, with no catalogue query (each of which costs a
// transaction of its own outside an explicit one: one more synchronous write
// per NUMERIC column per open with forced writes on).
TEST_F(DbTest, QueryColumnsWithoutCatalogueQueries)
{
    db.execute("insert into PRODUTO (CODIGO, DESCRICAO, PR_VENDA, DESCONTO) values (1, 'ARROZ', :p, :d)",
               {{"p", fromCurrency(*Currency::parse("2.6789"))}, {"d", fromCurrency(*Currency::parse("1.15"))}});
    const QString sql = "select p.CODIGO, p.DESCRICAO NOME, p.PR_VENDA, p.DESCONTO, p.DESCONTO * 2 DOBRO, "
                        "sum(p.DESCONTO) over () TOTAL from PRODUTO p";
    {
        QSqlQuery raw(db.database());
        ASSERT_TRUE(raw.exec(sql));
        const QSqlRecord driver = raw.record();
        Query q(db, sql);
        q.open();
        const QSqlRecord ours = q.record();
        ASSERT_EQ(ours.count(), driver.count());
        for (int i = 0; i < driver.count(); ++i) {
            EXPECT_EQ(ours.fieldName(i), driver.fieldName(i));
            EXPECT_EQ(ours.field(i).precision(), driver.field(i).precision()) << driver.fieldName(i).toStdString();
        }
        EXPECT_EQ(q.currency("PR_VENDA"), *Currency::parse("2.6789"));
        EXPECT_EQ(q.currency("DOBRO"), *Currency::parse("2.30"));
        EXPECT_EQ(q.currency("TOTAL"), *Currency::parse("1.15"));
        EXPECT_EQ(ours.value("NOME").toString(), "ARROZ");  // record() carries the row
        EXPECT_EQ(ours.value(0).toInt(), 1);
        q.next();
        EXPECT_TRUE(q.record().value(0).isNull());  // past the end: no values
    }
    auto tx = [&] { return db.scalar("select CURRENT_TRANSACTION from RDB$DATABASE").toLongLong(); };
    const qint64 before = tx();
    for (int i = 0; i < 5; ++i) {
        Query q(db, sql);
        q.open();
        EXPECT_EQ(q.currency("DESCONTO"), *Currency::parse("1.15"));
    }
    // One transaction per read (five opens and the probe); the catalogue
    // queries would add four per open.
    EXPECT_LE(tx() - before, 6);

    // Nothing is remembered between opens: a column added since shows up.
    QSqlQuery ddl(db.database());
    ASSERT_TRUE(ddl.exec("alter table PLANO add EXTRA_TESTE numeric(15,3)"));
    db.execute("insert into PLANO (CODIGO, DESCRICAO, EXTRA_TESTE) values (1, 'A', 1.125)");
    Query q(db, "select * from PLANO");
    q.open();
    EXPECT_EQ(q.currency("EXTRA_TESTE"), *Currency::parse("1.125"));
    EXPECT_EQ(q.record().field("EXTRA_TESTE").precision(), 3);
}

// Another terminal changes the row while this one's transaction is open: the
// UPDATE waits for it and then fails on the stale snapshot; the transaction
// started again applies both changes.
TEST_F(DbTest, ConflictingUpdateRunsAgainAndKeepsBothChanges)
{
    db.execute("insert into PRODUTO (CODIGO, QTD_ATUAL) values (1, 100)");
    auto outro = openAnother();
    int tentativas = 0;
    comRetentativas(db, [&] {
        Transaction tx(db);
        ++tentativas;
        // Our snapshot starts before the other terminal's change commits.
        db.scalar("select QTD_ATUAL from PRODUTO where CODIGO = 1");
        if (tentativas == 1) {
            // Committed at once: our UPDATE finds a version newer than
            // our snapshot and fails without waiting.
            outro->execute("update PRODUTO set QTD_ATUAL = QTD_ATUAL - 3 where CODIGO = 1");
        }
        db.execute("update PRODUTO set QTD_ATUAL = QTD_ATUAL - 1 where CODIGO = 1");
        tx.commit();
    });
    EXPECT_EQ(tentativas, 2);
    EXPECT_EQ(db.scalar("select QTD_ATUAL from PRODUTO where CODIGO = 1").toInt(), 96);
}

TEST_F(DbTest, RetriesAreBoundedAndOnlyForConflicts)
{
    struct Caso {
        const char* nome;
        DbError erro;
        int tentativas;
        bool mensagemPropria;
    };
    const Caso casos[] = {
        {"conflito", DbError("deadlock update conflicts with concurrent update", "-913"), kTentativasConflito, true},
        {"chave", DbError("violation of PRIMARY or UNIQUE KEY constraint", "-803"), 1, false},
        {"outro", DbError("Dynamic SQL Error", "-104"), 1, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        int n = 0;
        try {
            comRetentativas(db, [&] {
                ++n;
                throw c.erro;
            });
            FAIL() << "no error";
        } catch (const DbError& e) {
            EXPECT_EQ(n, c.tentativas);
            EXPECT_EQ(conflitoPersistente(e), c.mensagemPropria) << e.message().toStdString();
            EXPECT_EQ(e.message() == mensagemConflito(), c.mensagemPropria);
            // The message of the tries that ran out is not one more conflict.
            if (c.mensagemPropria) {
                EXPECT_FALSE(conflitoConcorrente(e));
            }
        }
    }
    // Inside a transaction the caller opened the conflict goes up at once.
    Transaction tx(db);
    int n = 0;
    EXPECT_THROW(comRetentativas(db, [&] {
                     ++n;
                     throw casos[0].erro;
                 }),
                 DbError);
    EXPECT_EQ(n, 1);
}

TEST_F(DbTest, ContinuousReadSeesCommittedRowsWithoutATransactionPerRead)
{
    db.execute("insert into PLANO (CODIGO, DESCRICAO, TIPO) values (1, :d, 'S')", {{"d", "O'BRIEN 50%"}});
    LeituraContinua leitura(db.params());
    const QString sql = "select CODIGO, DESCRICAO, TIPO, cast(:n as numeric(15,4)), cast(:dt as date), cast(null as integer), "
                        "cast('S' as char(3)) from PLANO where DESCRICAO = :d or CODIGO = :c order by CODIGO";
    const QVariantMap p{{"n", 12.3456}, {"dt", QDate(2026, 2, 28)}, {"d", "O'BRIEN 50%"}, {"c", -1}};
    auto linhas = leitura.ler(sql, p);
    ASSERT_EQ(linhas.size(), 1u);
    const LinhaLida& l = linhas[0];
    EXPECT_EQ(l.inteiro(0), 1);
    EXPECT_EQ(l.texto(1), QString("O'BRIEN 50%"));
    EXPECT_EQ(l.texto(2), QString("S"));
    EXPECT_EQ(l.numero(3), Currency::fromRaw(123456));
    EXPECT_EQ(l.data(4), QDate(2026, 2, 28));
    EXPECT_TRUE(l.nulo(5));
    // CHAR(3) in UTF-8 reads padded to its 12 bytes, as through the driver.
    EXPECT_EQ(l.texto(6), QString("S").leftJustified(12));

    // A null parameter matches nothing; a text longer than the column it is
    // compared with is refused by the engine, as through the driver.
    EXPECT_TRUE(leitura.ler(sql, {{"n", 1}, {"dt", QDate(2026, 1, 1)}, {"d", QVariant()}, {"c", QVariant()}}).empty());
    EXPECT_THROW(leitura.ler(sql, {{"n", 1}, {"dt", QDate(2026, 1, 1)}, {"d", QString(80, u'X')}, {"c", 1}}), DbError);

    // Another terminal's rows: seen once committed, never before.
    auto outro = openAnother();
    {
        Transaction tx(*outro);
        outro->execute("insert into PLANO (CODIGO, DESCRICAO) values (2, 'B')");
        EXPECT_EQ(leitura.ler(sql, {{"n", 1}, {"dt", QDate(2026, 1, 1)}, {"d", "-"}, {"c", 2}}).size(), 0u);
        tx.commit();
    }
    linhas = leitura.ler(sql, {{"n", 1}, {"dt", QDate(2026, 1, 1)}, {"d", "O'BRIEN 50%"}, {"c", 2}});
    ASSERT_EQ(linhas.size(), 2u);
    EXPECT_EQ(linhas[1].texto(1), QString("B"));

    // Reads start no transaction in the database.
    const ContadoresBanco antes = lerContadores(db);
    for (int i = 0; i < 20; ++i) leitura.ler(sql, {{"n", i}, {"dt", QDate(2026, 1, 1)}, {"d", "-"}, {"c", i}});
    EXPECT_EQ(diferenca(antes, lerContadores(db)).proximaTransacao, 0);

    // A statement error reaches the caller; the reader goes on afterwards.
    EXPECT_THROW(leitura.ler("select NADA from PLANO"), DbError);
    EXPECT_EQ(leitura.ler("select count(*) from PLANO").at(0).inteiro(0), 2);
}
