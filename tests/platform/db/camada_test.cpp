// The database layer on the Firebird client library: values as Qt's
// Firebird driver reads and binds them, statements kept per connection, the
// read-only transaction and its fallback, a lost attachment.
#include "platform/db/Contadores.h"
#include "platform/db/Cursor.h"
#include "platform/db/FirebirdEngine.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>
#include <thread>

using namespace pdv;
using namespace pdv::db;

namespace {

// Type and value, doubles to the last bit.
std::string mostra(const QVariant& v)
{
    std::string s = v.metaType().name() ? v.metaType().name() : "invalid";
    s += v.isNull() ? " null " : " ";
    if (v.typeId() == QMetaType::Double) s += QByteArray::number(v.toDouble(), 'g', 17).toStdString();
    else if (v.typeId() == QMetaType::QByteArray) s += v.toByteArray().toHex().toStdString();
    else if (v.typeId() == QMetaType::QDateTime) s += v.toDateTime().toString(Qt::ISODateWithMs).toStdString();
    else s += v.toString().toStdString();
    return s;
}

const char* kColunas[] = {"I", "BI", "SI", "V5", "C3", "N184", "N182", "N183", "N152", "N154", "N186",
                          "DP", "D", "TM", "TS", "BT", "BB", "BO"};

}  // namespace

class CamadaTest : public test::DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        db.execute("create table TIPOS (ID integer not null primary key, I integer, BI bigint, SI smallint, V5 varchar(5), "
                   "C3 char(3), N184 numeric(18,4), N182 numeric(18,2), N183 numeric(18,3), N152 numeric(15,2), "
                   "N154 numeric(15,4), N186 numeric(18,6), DP double precision, D date, TM time, TS timestamp, "
                   "BT blob sub_type text, BB blob sub_type binary, BO boolean)");
        driver = QSqlDatabase::addDatabase("QIBASE", "driver_de_referencia");
        driver.setDatabaseName(dbPath);
        driver.setUserName("SYSDBA");
        driver.setConnectOptions("ISC_DPB_LC_CTYPE=UTF8");
        ASSERT_TRUE(driver.open()) << driver.lastError().text().toStdString();
    }
    void TearDown() override
    {
        driver.close();
        driver = QSqlDatabase();
        QSqlDatabase::removeDatabase("driver_de_referencia");
        DbFixture::TearDown();
    }
    // The row as the driver reads it, column by column.
    std::vector<std::string> linhaPeloDriver(int id)
    {
        QSqlQuery q(driver);
        EXPECT_TRUE(q.exec(QString("select * from TIPOS where ID = %1").arg(id)));
        std::vector<std::string> r;
        if (!q.next()) return r;
        for (int i = 1; i < q.record().count(); ++i) r.push_back(mostra(q.value(i)));
        return r;
    }
    QSqlDatabase driver;
};

// Every column type the schema uses, bound from the value types the program
// binds and read back: stored row and value (type and bits) the same as
// through Qt's driver.
TEST_F(CamadaTest, ValoresComoOsDoDriver)
{
    const QString ce = QString::fromUtf8("ç");
    struct Caso {
        const char* coluna;
        QVariant valor;
    } casos[] = {
        {"I", 7}, {"I", -2147483647}, {"I", 2.5}, {"I", -2.5}, {"I", QString("12")}, {"I", qlonglong(5)},
        {"BI", qlonglong(9007199254740993LL)}, {"BI", 1e15}, {"BI", -3},
        {"SI", 32767}, {"SI", -1},
        {"V5", QString("abc")}, {"V5", QString("")}, {"V5", QString("  ")}, {"V5", ce.repeated(5)},
        {"V5", QString("abcdef")}, {"V5", ce.repeated(6)}, {"V5", QString("a") + ce.repeated(10)}, {"V5", 12}, {"V5", 1.5},
        {"V5", QString::fromUtf8("😀😀")},
        {"C3", QString("S")}, {"C3", QString("abc")}, {"C3", QString("abcd")}, {"C3", ce.repeated(3)}, {"C3", QString("")},
        {"N184", 1.15}, {"N184", 0.00005}, {"N184", -0.00005}, {"N184", 0.00015}, {"N184", -0.00015}, {"N184", 12.3456},
        {"N184", -2.67495}, {"N184", 922337203685.4775}, {"N184", -922337203685.4775}, {"N184", QString("1.5")},
        {"N184", QString("1,5")}, {"N184", QString("")}, {"N184", 3}, {"N184", qlonglong(-4)},
        {"N182", 1.005}, {"N182", 2.675}, {"N182", -1.235}, {"N182", -0.125}, {"N182", 0.125}, {"N182", 1.999},
        {"N182", 123456789012.99}, {"N182", -0.005}, {"N182", 0.005},
        {"N183", 0.0005}, {"N183", -0.0005}, {"N183", 1.2345},
        {"N152", 0.01}, {"N152", 1.15}, {"N152", -99999999999.99}, {"N152", 0.045},
        {"N154", 0.12345}, {"N154", -0.12345}, {"N186", 1.0000005}, {"N186", -1.0000005}, {"N186", 0.1},
        {"DP", 0.1}, {"DP", QString("1.25")}, {"DP", -1e300},
        {"D", QDate(2026, 2, 28)}, {"D", QDate(1, 1, 1)}, {"D", QDate(9999, 12, 31)}, {"D", QDateTime(QDate(2026, 3, 4), QTime(23, 59))},
        {"D", QString("2026-05-06")},
        {"TM", QTime(23, 59, 59, 999)}, {"TM", QTime(0, 0)}, {"TM", QString("12:00")},
        {"TS", QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678))}, {"TS", QDate(2026, 3, 4)},
        {"TS", QString("2026-05-06 07:08:09")}, {"TS", QDateTime(QDate(1900, 1, 1), QTime(0, 0))},
        {"BT", QString::fromUtf8("texto ç\r\nlinha")}, {"BT", QByteArray("raw")}, {"BT", QString("")},
        {"BT", QString(70000, u'x')},
        {"BB", QByteArray("\x00\x01\xff", 3)}, {"BB", QByteArray(40000, '\x7f')}, {"BB", QString::fromUtf8("é")},
        {"BO", true}, {"BO", 0}, {"BO", QString("x")},
        {"I", QVariant()}, {"V5", QVariant(QMetaType(QMetaType::QString))}, {"N184", QVariant()}, {"BT", QVariant()},
        {"TS", QVariant()}, {"BO", QVariant()},
    };
    int id = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.coluna) + " <- " + mostra(c.valor));
        const int idDriver = ++id, idNosso = ++id;
        const QString sql = QString("insert into TIPOS (ID, %1) values (:id, :v)").arg(c.coluna);
        QSqlQuery w(driver);
        ASSERT_TRUE(w.prepare(sql));
        w.bindValue(":id", idDriver);
        w.bindValue(":v", c.valor);
        const bool driverGravou = w.exec();
        bool nosGravamos = true;
        QString erro;
        try {
            db.execute(sql, {{"id", idNosso}, {"v", c.valor}});
        } catch (const DbError& e) {
            nosGravamos = false;
            erro = e.message();
        }
        EXPECT_EQ(nosGravamos, driverGravou) << erro.toStdString() << " / " << w.lastError().text().toStdString();
        if (!driverGravou || !nosGravamos) continue;
        const auto guardadoDriver = linhaPeloDriver(idDriver);
        EXPECT_EQ(linhaPeloDriver(idNosso), guardadoDriver);
        // Read back through the layer: the driver's QVariants.
        Query q(db, "select * from TIPOS where ID = :id");
        q.setParam("id", idDriver);
        q.open();
        ASSERT_FALSE(q.eof());
        std::vector<std::string> nossos;
        for (const char* col : kColunas) nossos.push_back(mostra(q.value(col)));
        EXPECT_EQ(nossos, guardadoDriver);
    }
    // Values only the engine makes: CHAR padding of multi-byte text, the
    // largest and smallest amounts, a text blob larger than a segment.
    db.execute("insert into TIPOS (ID, C3, N184, N182, SI, BI, BT) values (-1, 'çã', 922337203685477.5807, "
               "-92233720368547758.08, -32768, -9223372036854775808, cast(lpad('', 8000, 'é') as blob sub_type text))");
    const auto driverLe = linhaPeloDriver(-1);
    Cursor c(db, "select * from TIPOS where ID = ?", QVariantList{-1});
    ASSERT_TRUE(c.next());
    std::vector<std::string> nossos;
    for (int i = 1; i < c.columns(); ++i) nossos.push_back(mostra(c.value(i)));
    EXPECT_EQ(nossos, driverLe);
    // Errors keep the driver's text and SQLCODE.
    QSqlQuery e(driver);
    EXPECT_FALSE(e.exec("select NADA from TIPOS"));
    try {
        db.scalar("select NADA from TIPOS");
        ADD_FAILURE() << "no error";
    } catch (const DbError& err) {
        EXPECT_EQ(err.message(), e.lastError().text());
        EXPECT_EQ(err.nativeCode(), e.lastError().nativeErrorCode());
    }
}

// An integer parameter given a value outside its range is refused with a
// message (the driver stored it wrapped round: 40000 became -25536), and so
// is a text longer than its column in characters even when its bytes fill
// the driver's buffer exactly (the driver stored the first five of six
// four-byte characters).
TEST_F(CamadaTest, InteiroForaDoIntervaloETextoLongoRecusados)
{
    const QString seis = QString::fromUtf8("😀😀😀😀😀😀");
    QSqlQuery w(driver);
    ASSERT_TRUE(w.prepare("insert into TIPOS (ID, V5) values (1, ?)"));
    w.addBindValue(seis);
    ASSERT_TRUE(w.exec());
    EXPECT_EQ(db.scalar("select V5 from TIPOS where ID = 1").toString(), seis.left(10));
    EXPECT_THROW(db.execute("insert into TIPOS (ID, V5) values (2, :v)", {{"v", seis}}), DbError);
    EXPECT_EQ(db.scalar("select count(*) from TIPOS").toInt(), 1);
    db.execute("delete from TIPOS");
    for (const QVariant& v : {QVariant(40000), QVariant(-40000), QVariant(qlonglong(1) << 40)}) {
        SCOPED_TRACE(v.toString().toStdString());
        try {
            db.execute(QString("insert into TIPOS (ID, %1) values (1, :v)").arg(v.toLongLong() > 1e9 ? "I" : "SI"), {{"v", v}});
            ADD_FAILURE() << "accepted";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8("não cabe"))) << e.message().toStdString();
        }
    }
    EXPECT_EQ(db.scalar("select count(*) from TIPOS").toInt(), 0);
}

// One statement text is prepared once for the connection, whatever the
// transactions it runs in; the kept statements are bounded and dropped
// around DDL.
TEST_F(CamadaTest, ComandosPreparadosUmaVezPorConexao)
{
    const qint64 antes = db.comandosPreparados();
    for (int i = 1; i <= 100; ++i) {
        Transaction tx(db);
        db.execute("insert into PLANO (CODIGO, DESCRICAO) values (:c, :d)", {{"c", i}, {"d", QString("P%1").arg(i)}});
        EXPECT_EQ(db.scalar("select DESCRICAO from PLANO where CODIGO = :c", {{"c", i}}).toString(), QString("P%1").arg(i));
        tx.commit();
        EXPECT_EQ(db.scalar("select count(*) from PLANO where CODIGO <= :c", {{"c", i}}).toInt(), i);
    }
    // Transaction starts add none.
    EXPECT_EQ(db.comandosPreparados() - antes, 3);

    // 300 different texts: the oldest make room; a recent one is still kept.
    for (int i = 0; i < 300; ++i) db.scalar(QString("select %1 from RDB$DATABASE").arg(i));
    qint64 n = db.comandosPreparados();
    db.scalar("select 299 from RDB$DATABASE");
    EXPECT_EQ(db.comandosPreparados(), n);
    db.scalar("select 0 from RDB$DATABASE");
    EXPECT_EQ(db.comandosPreparados(), n + 1);

    // DDL through the connection drops the kept statements: the next
    // "select *" sees the new column.
    Query q(db, "select * from PLANO where CODIGO = 1");
    q.open();
    const int colunas = q.record().count();
    q.close();
    db.execute("alter table PLANO add EXTRA_TESTE numeric(15,3)");
    n = db.comandosPreparados();
    q.open();
    EXPECT_EQ(q.record().count(), colunas + 1);
    EXPECT_EQ(db.comandosPreparados(), n + 1);
}

// A statement still reading rows gets a second handle for the same text.
TEST_F(CamadaTest, DoisCursoresNoMesmoTexto)
{
    for (int i = 1; i <= 3; ++i) db.execute("insert into PLANO (CODIGO, DESCRICAO) values (:c, 'X')", {{"c", i}});
    const QString sql = "select CODIGO from PLANO where CODIGO >= :de order by CODIGO";
    QStringList pares;
    Query fora(db, sql);
    fora.setParam("de", 1);
    for (fora.open(); !fora.eof(); fora.next()) {
        Query dentro(db, sql);
        dentro.setParam("de", fora.asInt("CODIGO"));
        for (dentro.open(); !dentro.eof(); dentro.next()) pares << QString("%1%2").arg(fora.asInt("CODIGO")).arg(dentro.asInt("CODIGO"));
    }
    EXPECT_EQ(pares, QStringList({"11", "12", "13", "22", "23", "33"}));
}

// Reads outside a transaction start none; a selectable procedure that writes
// is refused by the read-only transaction and runs in one of its own.
TEST_F(CamadaTest, LeituraSemTransacaoEProcedimentoQueGrava)
{
    Cursor(db, "create procedure P_GRAVA_PLANO (C integer) returns (N integer) as begin "
               "insert into PLANO (CODIGO, DESCRICAO) values (:C, 'P'); N = :C; suspend; end",
           Cursor::SemMarcadores{});
    const ContadoresBanco antes = lerContadores(db);
    for (int i = 0; i < 20; ++i) db.scalar("select count(*) from PLANO where CODIGO > :c", {{"c", i}});
    EXPECT_EQ(diferenca(antes, lerContadores(db)).proximaTransacao, 0);
    EXPECT_EQ(db.scalar("select N from P_GRAVA_PLANO(:c)", {{"c", 7}}).toInt(), 7);
    EXPECT_EQ(db.scalar("select N from P_GRAVA_PLANO(:c)", {{"c", 8}}).toInt(), 8);
    auto outro = openAnother();
    EXPECT_EQ(outro->scalar("select count(*) from PLANO where CODIGO in (7, 8)").toInt(), 2);
    // Inside a transaction it runs there and goes with its rollback.
    {
        Transaction tx(db);
        EXPECT_EQ(db.scalar("select N from P_GRAVA_PLANO(:c)", {{"c", 9}}).toInt(), 9);
    }
    EXPECT_EQ(db.scalar("select count(*) from PLANO where CODIGO = 9").toInt(), 0);
}

// The server drops this terminal's attachment: the next statement outside a
// transaction connects again and runs; inside one the loss reaches the caller.
TEST(CamadaServidor, ConexaoDerrubadaPeloServidor)
{
    const QString server = qEnvironmentVariable("PDV_TEST_FB_SERVER");
    if (server.isEmpty()) PDV_SEM_SERVIDOR();
    test::useTestInstallation();
    const QString file = qEnvironmentVariable("PDV_TEST_FB_SERVER_DIR")
                         + QStringLiteral("/camada-%1.fdb").arg(QCoreApplication::applicationPid());
    QFile::remove(file);
    const ConnectionParams p{"SYSDBA", qEnvironmentVariable("PDV_TEST_FB_PASSWORD"), server.section('/', 1, 1),
                             server.section('/', 0, 0), file};
    createDatabase(p.connectionString(), p.user, p.password, false);
    Connection admin;
    admin.setParams(p);
    admin.open();
    admin.execute("create table T (N integer)");
    admin.execute("insert into T values (1)");
    Connection terminal;
    terminal.setParams(p);
    terminal.open();
    const auto derrubar = [&] {
        const qint64 id = terminal.scalar("select current_connection from RDB$DATABASE").toLongLong();
        admin.execute("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = :id", {{"id", id}});
    };
    derrubar();
    EXPECT_EQ(terminal.scalar("select count(*) from T").toInt(), 1);
    {
        Transaction tx(terminal);
        terminal.execute("insert into T values (2)");
        derrubar();
        try {
            terminal.execute("insert into T values (3)");
            ADD_FAILURE() << "the lost work was not reported";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.isConnectionLost()) << e.message().toStdString();
        }
    }
    EXPECT_EQ(terminal.scalar("select count(*) from T").toInt(), 1);
    terminal.close();
    admin.execute("drop table T");
    admin.close();
}

// Another terminal changes a table this connection keeps a statement on:
// the kept statement still runs with the columns it was prepared with, and
// sees the new column once the kept statements are dropped.
TEST_F(CamadaTest, TabelaAlteradaPorOutraConexao)
{
    db.execute("insert into PLANO (CODIGO, DESCRICAO) values (1, 'A')");
    const QString sql = "select * from PLANO where CODIGO = :c";
    Query q(db, sql);
    q.setParam("c", 1);
    q.open();
    const int colunas = q.record().count();
    q.close();
    auto outro = openAnother();
    outro->execute("alter table PLANO add EXTRA_OUTRO integer");
    outro->execute("update PLANO set EXTRA_OUTRO = 5");
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.text("DESCRICAO"), "A");
    EXPECT_EQ(q.record().count(), colunas);
    q.close();
    db.esquecerComandos();
    q.open();
    EXPECT_EQ(q.record().count(), colunas + 1);
    EXPECT_EQ(q.asInt("EXTRA_OUTRO"), 5);
    q.close();
    db.execute("update PLANO set DESCRICAO = 'B' where CODIGO = :c", {{"c", 1}});
    EXPECT_EQ(db.scalar("select EXTRA_OUTRO from PLANO where CODIGO = 1").toInt(), 5);
}
