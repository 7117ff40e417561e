// The structure upgrade of an embedded database killed (SIGKILL) in a child
// process at each of its commits, and twenty times within the first commit
// of its definitions: every next start completes the upgrade on the same
// file and keeps every row. The child is this binary (the disabled test
// below); the commits it makes are counted and cut here, around the
// client library's commit (linked with --wrap=isc_commit_transaction).
#include "core/schema/Schema.h"
#include "platform/db/Query.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ibase.h>
#include <thread>
#include <unistd.h>

extern "C" ISC_STATUS __real_isc_commit_transaction(ISC_STATUS* st, isc_tr_handle* tr);

// In the child: PDV_ATUALIZA_COMMITS names a file that gets one line per
// commit (its duration in microseconds); PDV_ATUALIZA_MORTE "N:US" kills the
// process US microseconds after its commit number N started.
extern "C" ISC_STATUS __wrap_isc_commit_transaction(ISC_STATUS* st, isc_tr_handle* tr)
{
    static std::atomic<int> numero{0};
    static const QByteArray registro = qgetenv("PDV_ATUALIZA_COMMITS");
    static const QByteArray morte = qgetenv("PDV_ATUALIZA_MORTE");
    const int n = ++numero;
    if (!morte.isEmpty() && morte.split(':').value(0).toInt() == n) {
        const long us = morte.split(':').value(1).toLong();
        if (us <= 0) ::kill(::getpid(), SIGKILL);
        std::thread([us] {
            std::this_thread::sleep_for(std::chrono::microseconds(us));
            ::kill(::getpid(), SIGKILL);
        }).detach();
    }
    QElapsedTimer t;
    t.start();
    const ISC_STATUS r = __real_isc_commit_transaction(st, tr);
    if (!registro.isEmpty())
        if (FILE* f = std::fopen(registro.constData(), "a")) {
            std::fprintf(f, "%lld\n", static_cast<long long>(t.nsecsElapsed() / 1000));
            std::fclose(f);
        }
    return r;
}

namespace {

using pdv::db::Connection;

// This process's engine has a folder of its own as well, set before its
// first attach: no child killed here holds anything another test run maps.
[[maybe_unused]] const bool motorDesteProcesso = [] {
    if (qEnvironmentVariableIsEmpty("PDV_ATUALIZA_BANCO"))
        qputenv("PDV_FIREBIRD_DIR", QFile::encodeName(pdv::test::scratchDir() + QStringLiteral("/motor")));
    return true;
}();

// The checkout's first start after the new release: the structure step on
// the file it is given.
TEST(AtualizacaoInterrompida, DISABLED_Partida)
{
    const QString arquivo = qEnvironmentVariable("PDV_ATUALIZA_BANCO");
    ASSERT_FALSE(arquivo.isEmpty());
    Connection db;
    pdv::db::ConnectionParams p;
    p.database = arquivo;
    db.setParams(p);
    db.open();
    pdv::core::schema::aplicar(db);
    EXPECT_EQ(pdv::core::schema::databaseVersion(db), pdv::core::schema::programVersion());
}

// Each start of a child gets an engine folder of its own (its lock folder
// with it), the one it was killed in for the start after it, as on the
// shop's computer: a process killed inside the engine may leave a mutex of
// the lock folder's shared memory held, which the next process to map it
// alone sets up again, while one that maps it all along (this one, or a
// test run beside) would wait on it for ever.
QString motor(const QString& nome)
{
    return pdv::test::scratchDir() + "/motor-" + nome;
}

struct Partida {
    bool morta = false;  // killed, not ended
    QString saida;
};

Partida partida(const QString& arquivo, const QString& pastaMotor, const QString& commits, const QString& morte = {})
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("PDV_FIREBIRD_DIR", pastaMotor);
    e.insert("PDV_ATUALIZA_BANCO", arquivo);
    e.remove("PDV_ATUALIZA_COMMITS");
    e.remove("PDV_ATUALIZA_MORTE");
    if (!commits.isEmpty()) e.insert("PDV_ATUALIZA_COMMITS", commits);
    if (!morte.isEmpty()) e.insert("PDV_ATUALIZA_MORTE", morte);
    p.setProcessEnvironment(e);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(),
            {"--gtest_also_run_disabled_tests", "--gtest_filter=AtualizacaoInterrompida.DISABLED_Partida"});
    EXPECT_TRUE(p.waitForStarted());
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "the start did not end in 120 s";
    }
    return {p.exitStatus() == QProcess::CrashExit, QString::fromLocal8Bit(p.readAll())};
}

// Rows of every table, and the receivables' totals as the upgrade counts
// them (the transaction that wrote a row aside).
QMap<QString, QString> retrato(Connection& db)
{
    QMap<QString, QString> r;
    QStringList tabelas;
    {
        pdv::db::Query q(db, "select trim(rdb$relation_name) from rdb$relations where coalesce(rdb$system_flag, 0) = 0 "
                             "and rdb$view_blr is null and rdb$relation_name not in ('VERSAO_ESQUEMA', 'TRAVA_ESTRUTURA')");
        for (q.open(); !q.eof(); q.next()) tabelas << q.record().value(0).toString();
    }
    for (const QString& t : tabelas) r[t] = db.scalar(QString("select count(*) from %1").arg(t)).toString();
    return r;
}

QStringList totais(Connection& db)
{
    QStringList l;
    pdv::db::Query q(db, "select FKEMPRESA || ' ' || TIPO || ' ' || QUITADA || ' ' || coalesce(DTVENCIMENTO, '') || ' ' || "
                         "sum(ARECEBER) || ' ' || sum(RECEBIDO) from CRECEBER_TOTAIS group by FKEMPRESA, TIPO, QUITADA, "
                         "DTVENCIMENTO order by 1");
    for (q.open(); !q.eof(); q.next()) l << q.record().value(0).toString();
    return l;
}

class AtualizacaoInterrompidaTest : public pdv::test::DbFixture {
protected:
    // The shop's database as the release before the receivables' totals
    // left it (structure 27), with rows in the tables the upgrade reads.
    void SetUp() override
    {
        DbFixture::SetUp();
        const QDate hoje = QDate::currentDate();
        for (int i = 1; i <= 40; ++i)
            db.execute("insert into CRECEBER (CODIGO, FKEMPRESA, DATA, FKCLIENTE, DOC, HISTORICO, VALOR, DTVENCIMENTO, "
                       "DESCONTO, JUROS, VRECEBIDO, VL_RESTANTE, SITUACAO, TIPO, FLAG) values (:c, 1, current_date, :cli, "
                       "'DOC', 'PARCELA', 7.77, :venc, 0, 0, 0, 7.77, :s, 'T', 'N')",
                       {{"c", i}, {"cli", 2 + i % 3}, {"venc", hoje.addDays(i % 9 - 4)}, {"s", i % 4 ? "A" : "T"}});
        for (int i = 1; i <= 30; ++i) {
            db.execute("insert into PRODUTO (CODIGO, DESCRICAO, PR_VENDA) values (:c, :d, 2.5)",
                       {{"c", i}, {"d", QString("PRODUTO %1").arg(i)}});
            db.execute("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, SITUACAO, TOTAL) values (:c, 1, 'F', 2.5)", {{"c", i}});
        }
        db.execute("drop trigger TG_CRECEBER_TOTAIS");
        db.execute("drop procedure PDV_SOMA_TOTAIS_RECEBER");
        db.execute("drop procedure PDV_COMPACTA_TOTAIS_RECEBER");
        db.execute("drop table CRECEBER_TOTAIS");
        db.execute("delete from VERSAO_ESQUEMA");
        db.execute("insert into VERSAO_ESQUEMA (VERSAO) values (27)");
        antes = retrato(db);
        db.close();
    }

    QString copia(const QString& nome)
    {
        const QString f = pdv::test::scratchDir() + '/' + nome + ".fdb";
        QFile::remove(f);
        EXPECT_TRUE(QFile::copy(dbPath, f));
        return f;
    }

    // The next start on a file left by a killed one, in the engine folder
    // it was killed in: it completes the upgrade; every row is there and
    // the totals are counted once.
    void confereProximaPartida(const QString& arquivo, const QString& pastaMotor, const QStringList& totaisEsperados)
    {
        const Partida p = partida(arquivo, pastaMotor, {});
        ASSERT_FALSE(p.morta) << p.saida.toStdString();
        ASSERT_TRUE(p.saida.contains("[  PASSED  ] 1 test")) << p.saida.toStdString();
        EXPECT_FALSE(QFile::exists(arquivo + ".atualizando"));
        Connection c;
        pdv::db::ConnectionParams cp;
        cp.database = arquivo;
        c.setParams(cp);
        ASSERT_NO_THROW(c.open());
        EXPECT_EQ(pdv::core::schema::databaseVersion(c), pdv::core::schema::programVersion());
        const QMap<QString, QString> depois = retrato(c);
        for (auto it = antes.cbegin(); it != antes.cend(); ++it)
            EXPECT_EQ(depois.value(it.key()), it.value()) << it.key().toStdString();
        EXPECT_EQ(totais(c), totaisEsperados);
        c.close();
        QFile::remove(arquivo);
        QDir(pastaMotor).removeRecursively();
    }

    QMap<QString, QString> antes;
};

TEST_F(AtualizacaoInterrompidaTest, CadaPartidaMortaNumCommitDeixaOBancoParaAProxima)
{
    // One whole start, its commits counted: what a start does when nothing
    // stops it.
    const QString registro = pdv::test::scratchDir() + "/commits.txt";
    QFile::remove(registro);
    const QString inteiro = copia("inteiro");
    const Partida p = partida(inteiro, motor("inteiro"), registro);
    ASSERT_FALSE(p.morta) << p.saida.toStdString();
    ASSERT_TRUE(p.saida.contains("[  PASSED  ] 1 test")) << p.saida.toStdString();
    std::vector<long> duracao;
    {
        QFile f(registro);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        for (const QByteArray& l : f.readAll().split('\n'))
            if (!l.trimmed().isEmpty()) duracao.push_back(l.trimmed().toLong());
    }
    ASSERT_GE(duracao.size(), 3u);
    QStringList esperados;
    {
        Connection c;
        pdv::db::ConnectionParams cp;
        cp.database = inteiro;
        c.setParams(cp);
        c.open();
        esperados = totais(c);
        c.close();
    }
    ASSERT_FALSE(esperados.isEmpty());
    // The first commit of the definitions is the longest of the first ones
    // (the engine makes the tables and indexes at commit).
    size_t definicoes = 0;
    for (size_t i = 0; i < duracao.size() && i < 8; ++i)
        if (duracao[i] > duracao[definicoes]) definicoes = i;

    // Killed halfway through each commit in turn.
    for (size_t n = 1; n <= duracao.size(); ++n) {
        SCOPED_TRACE("commit " + std::to_string(n));
        const QString arquivo = copia(QString("commit-%1").arg(n)), pasta = motor(QString("commit-%1").arg(n));
        partida(arquivo, pasta, {}, QString("%1:%2").arg(n).arg(std::max(1L, duracao[n - 1] / 2)));
        confereProximaPartida(arquivo, pasta, esperados);
    }
    // Twenty kills spread over the first commit of the definitions.
    for (int i = 0; i < 20; ++i) {
        const long us = duracao[definicoes] * i / 20;
        SCOPED_TRACE("commit " + std::to_string(definicoes + 1) + " after " + std::to_string(us) + " us");
        const QString arquivo = copia(QString("definicoes-%1").arg(i)), pasta = motor(QString("definicoes-%1").arg(i));
        const Partida p = partida(arquivo, pasta, {}, QString("%1:%2").arg(definicoes + 1).arg(us));
        EXPECT_TRUE(p.morta) << p.saida.toStdString();
        confereProximaPartida(arquivo, pasta, esperados);
    }
}

}  // namespace
