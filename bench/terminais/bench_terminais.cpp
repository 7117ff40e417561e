// Several checkout terminals on one Firebird server: N processes, each with
// its own user and till and the sale screen offscreen, scan 20 items per
// sale (a quarter of them from a few products every terminal sells), write
// the sale's NFC-e fiscal record, and start the next sale (a numbered key).
// Printed for each N: item entry from the scan to the grid (median, p99),
// items refused, fiscal records failed, and the duplicate keys and document
// numbers found in the database afterwards.
//
//   bench_terminais [N ...]            (default: 1 16)
//
// Server from the environment, as the server test takes it:
// PDV_TEST_FB_SERVER (host/port), PDV_TEST_FB_PASSWORD (SYSDBA) and
// PDV_TEST_FB_SERVER_DIR (a folder the server's user can write).
// PDV_BENCH_VENDAS: sales per terminal (default 10); PDV_BENCH_PAUSA_MS:
// pause between two scans (default 100, ten times a fast cashier's pace);
// PDV_BENCH_SEM_FORCED_WRITES=1: the database without forced writes (shows
// how much of the time is the disk).
#include "backoffice/uDMEstoque.h"
#include "closing/uRegistroFiscal.h"
#include "core/Instalacao.h"
#include "core/Udados.h"
#include "core/schema/Schema.h"
#include "platform/db/FirebirdEngine.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Modal.h"
#include "sale/Venda.h"
#include "sale/uPDV.h"
#include "support/BenchSaida.h"
#include "support/BenchStats.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTableWidget>
#include <QThread>
#include <QLineEdit>
#include <clocale>
#include <cstdio>
#include <random>
#include <unistd.h>
#include <vector>

using pdv::bench::Mediana;
using pdv::bench::Percentil;

namespace {

constexpr int kItensPorVenda = 20;
// The stock check in roda multiplies this by the opening stock of one product, so the products
// inserted and this constant have to agree.
constexpr int kProdutos = 2000;
constexpr int kPopulares = 5;  // products every terminal sells all day

// The default applies when the variable is not set. One that is set but is not a number gives 0.
int envInt(const char* nome, int padrao)
{
    return qEnvironmentVariableIsSet(nome) ? qEnvironmentVariableIntValue(nome) : padrao;
}

// The server comes as host/port: "localhost/3050" is split into port 3050 and host localhost, in
// the order of the structure's fields. With no slash the port stays empty.
pdv::db::ConnectionParams servidor(const QString& arquivo)
{
    const QString s = qEnvironmentVariable("PDV_TEST_FB_SERVER");
    return {QStringLiteral("SYSDBA"), qEnvironmentVariable("PDV_TEST_FB_PASSWORD"), s.section(u'/', 1, 1),
            s.section(u'/', 0, 0), arquivo};
}

// Pads the product number to ten digits after 789, so product 42 becomes 7890000000042. The
// CODBARRA built in preparaBanco follows the same rule, and a change in one alone would make the
// scans find nothing.
QString codigoDe(int produto) { return QStringLiteral("789%1").arg(produto, 10, 10, QLatin1Char('0')); }

// Every message the screen would show is one refusal of the terminal.
class Mensagens : public pdv::ui::ModalHandler {
public:
    // Cleared before each scan, so whatever is here afterwards belongs to that item.
    QStringList vistas;
    pdv::ui::Answer message(pdv::ui::MsgKind, const QString&, const QString& t, pdv::ui::Buttons, QWidget*) override
    {
        vistas << t;
        // Questions are answered with No at once, since nobody is there to press a button and a
        // wait would stop the terminal.
        return pdv::ui::Answer::No;
    }
    std::optional<QString> input(const QString&, const QString&, const QString&, bool, QWidget*) override { return {}; }
    // A dialog is recorded but not run, and 0 is what QDialog gives for a rejected one.
    int exec(QDialog&) override
    {
        vistas << QStringLiteral("diálogo");
        return 0;
    }
};

// The parent reads one record per line, so a message with line breaks would otherwise be cut, and
// its remainder read as another record.
QString umaLinha(QString s) { return s.replace(u'\r', u' ').replace(u'\n', u' '); }

// One terminal (a child process): prints "I <ms>" per item written,
// "R <message>" per item refused, "F <ms>" per fiscal record and
// "E <message>" per fiscal record failed.
int terminal(int k, const QString& arquivo)
{
    // Installed before the screen is built, so that messages shown while it opens are kept for the
    // error line below.
    Mensagens mensagens;
    pdv::ui::setModalHandler(&mensagens);
    pdv::core::TDados dados;
    dados.Conexao.setParams(servidor(arquivo));
    dados.Conexao.open();
    dados.idEmpresa = 1;
    // The user, the login and the terminal name repeat what preparaBanco inserted for the same k:
    // for terminal 3, user 3, CAIXA3 and CX3.
    dados.idUsuario = k;
    dados.vUsuario = QStringLiteral("CAIXA%1").arg(k);
    dados.nometerminal = QStringLiteral("CX%1").arg(k);
    pdv::backoffice::TDMEstoque estoque(dados.Conexao);
    pdv::sale::TFrmPDV tela(dados, estoque);
    tela.resize(1280, 800);
    tela.show();
    QApplication::processEvents();
    // A disabled panel means that the screen did not open for selling. The messages collected so
    // far are sent as the reason, and the exit code 1 is counted by the parent as a second
    // failure.
    if (!tela.PanelPDV->isEnabled()) {
        std::printf("E a tela não abriu o caixa: %s\n", qPrintable(umaLinha(mensagens.vistas.join(u' '))));
        return 1;
    }
    const int vendas = envInt("PDV_BENCH_VENDAS", 10);
    const int pausa = envInt("PDV_BENCH_PAUSA_MS", 100);
    // The seed depends on k alone, so terminals draw different products from one another but the
    // same ones again in the next run.
    std::mt19937 aleatorio(7919u * unsigned(k));
    std::uniform_int_distribution<int> qualquer(kPopulares + 1, kProdutos), popular(1, kPopulares), dado(0, 3);
    for (int v = 0; v < vendas; ++v) {
        for (int i = 0; i < kItensPorVenda; ++i) {
            // dado gives 0 to 3, and its 0, one time in four, picks one of the products 1 to 5.
            // The other draws pick from 6 to 2000, so the two ranges do not overlap.
            const int produto = dado(aleatorio) == 0 ? popular(aleatorio) : qualquer(aleatorio);
            // The row count before the scan is what the acceptance test further down compares
            // with.
            const int antes = tela.DBGridP->rowCount();
            mensagens.vistas.clear();
            QElapsedTimer t;
            t.start();
            tela.EdtProdutoP->setText(codigoDe(produto));
            // The key handler is called directly and has returned when the time is taken, so the
            // figure covers the whole entry of the item up to the grid.
            tela.EdtProdutoPKeyPress();
            const double ms = double(t.nsecsElapsed()) / 1e6;
            // An item counts as written when the grid grew by exactly one row and no message
            // appeared. A new row together with a message is a refusal.
            if (tela.DBGridP->rowCount() == antes + 1 && mensagens.vistas.isEmpty())
                std::printf("I %.3f\n", ms);
            else
                std::printf("R %s\n", qPrintable(umaLinha(mensagens.vistas.value(0, QStringLiteral("item não entrou na grade")))));
            QApplication::processEvents();
            // The pause and the pending events come after the time was taken and are not part of
            // it.
            if (pausa > 0) QThread::msleep(pausa);
        }
        // The code is read before IniciaNovaVenda, which puts another sale on the screen.
        const int venda = tela.venda().codigo();
        QElapsedTimer t;
        t.start();
        // A failed fiscal record becomes an E line and the terminal goes on to the next sale, so
        // one error does not hide the later ones.
        try {
            pdv::closing::GeraRegistroFiscal(dados, venda);
            std::printf("F %.3f\n", double(t.nsecsElapsed()) / 1e6);
        } catch (const std::exception& e) {
            std::printf("E %s\n", qPrintable(umaLinha(QString::fromUtf8(e.what()))));
        }
        try {
            // The sale is marked as finished straight in the table, without the closing form.
            // Neither this nor the start of the next sale enters the times printed.
            dados.Conexao.execute(QStringLiteral("update VENDAS_MASTER set SITUACAO = 'F' where CODIGO = :c"),
                                  {{QStringLiteral("c"), venda}});
            tela.venda().IniciaNovaVenda();
            tela.AtualizaGradeItens();
        } catch (const std::exception& e) {
            std::printf("E próxima venda: %s\n", qPrintable(umaLinha(QString::fromUtf8(e.what()))));
        }
    }
    tela.hide();
    dados.Conexao.close();
    return 0;
}

// A new database on the server with the shop every terminal sells from.
void preparaBanco(const QString& arquivo, int n)
{
    const pdv::db::ConnectionParams p = servidor(arquivo);
    // The file is removed through the local file system under the path that the server also
    // receives, so both have to see the folder under the same name.
    QFile::remove(arquivo);
    // The address takes the form host/port:path. Forced writes are on unless
    // PDV_BENCH_SEM_FORCED_WRITES is exactly 1.
    pdv::db::createDatabase(p.server + u'/' + p.port + u':' + arquivo, p.user, p.password,
                            envInt("PDV_BENCH_SEM_FORCED_WRITES", 0) != 1);
    pdv::db::Connection c;
    c.setParams(p);
    c.open();
    pdv::core::schema::aplicar(c);
    // The rows below go in under one transaction. The terminals are started after this function
    // returns, so they find the shop complete.
    pdv::db::Transaction tx(c);
    auto ex = [&](const char* sql, const QVariantMap& m = {}) { c.execute(QString::fromUtf8(sql), m); };
    ex("insert into EMPRESA (CODIGO, RAZAO, CRT, UF, CAIXA_RAPIDO, CHECA_ESTOQUE_FISCAL) values (1, 'LOJA', 1, 'SP', "
       "'S', 'N')");
    ex("insert into VENDAS_PARAMETROS (EMPRESA, AMBIENTE, TIPO_APLICATIVO, CLIENTE_PADRAO, VENDEDOR_PADRAO, "
       "MODELO_BALANCA, PREFIXO_BALANCA) values (1, 1, 'N', 1, 1, 1, '2')");
    ex("insert into IBPT (CODIGO, NACIONALFEDERAL, IMPORTADOSFEDERAL, ESTADUAL, MUNICIPAL) values ('19059090', '4.20', "
       "'6.10', '18.00', '0.50')");
    ex("insert into PESSOA (CODIGO, EMPRESA, RAZAO, CLI, ATIVO) values (1, 1, 'CONSUMIDOR FINAL', 'S', 'S')");
    // One terminal row (the children share the host name); the series of the
    // fiscal records is shared too, so their numbers come from one range.
    ex("insert into VENDAS_TERMINAIS (NOME, EMPRESA, EH_CAIXA, PDV, SERIE, USAR_NUMERO_INICIAL) values (:n, 1, 'S', "
       "'S', '1', 'N')",
       {{"n", pdv::core::TDados().Getcomputer()}});
    // Each terminal gets a user k, a terminal CXk and an open till 100 + k tied to that user.
    // Terminal 16, for example, has the till 116.
    for (int k = 1; k <= n; ++k) {
        ex("insert into USUARIOS (CODIGO, LOGIN, ATIVO) values (:k, :l, 'S')", {{"k", k}, {"l", QStringLiteral("CAIXA%1").arg(k)}});
        ex("insert into VENDAS_TERMINAIS (NOME, EMPRESA, EH_CAIXA, PDV, SERIE, USAR_NUMERO_INICIAL) values (:n, 1, "
           "'S', 'S', '1', 'N')",
           {{"n", QStringLiteral("CX%1").arg(k)}});
        ex("insert into CONTAS (CODIGO, EMPRESA, DESCRICAO, TIPO, SITUACAO, ATIVO, ID_USUARIO, LOTE) values (:c, 1, :d, "
           "'S', 'A', 'S', :k, 1)",
           {{"c", 100 + k}, {"d", QStringLiteral("CAIXA %1").arg(k)}, {"k", k}});
    }
    // The products are created by one block run on the server instead of 2000 separate inserts.
    // Prices repeat every 97 products, from 1.99 (product 97) to 97.99 (product 96), and each
    // product starts with 1000000 in stock, the figure the stock check relies on.
    c.execute(QStringLiteral(
        "execute block as declare i integer = 1; begin while (i <= %1) do begin "
        "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA, UNIDADE, NCM, CFOP, CSTICMS, CSOSN, PR_VENDA, "
        "PR_CUSTO, QTD_ATUAL, QTD_FISCAL, ATIVO) values (:i, 1, 'PRODUTO ' || :i, '789' || lpad(:i, 10, '0'), 'UN', "
        "'19059090', '5102', '000', '102', 1 + mod(:i, 97) + 0.99, 1, 1000000, 1000000, 'S'); i = i + 1; end end")
                  .arg(kProdutos));
    tx.commit();
}

// The result of one N: times in milliseconds, the texts of refusals and failures, and the sum of
// the duplicates found by all the queries.
struct Rodada {
    std::vector<double> itens, fiscais;
    QStringList recusas, falhas;
    int duplicados = 0;
    bool estoqueConfere = false;
};

Rodada roda(int n, const QString& pasta)
{
    // The process id and N in the name keep the rounds, and two benchmarks running together, on
    // separate databases.
    const QString arquivo = pasta + QStringLiteral("/terminais-%1-%2.fdb").arg(getpid()).arg(n);
    preparaBanco(arquivo, n);
    std::vector<std::unique_ptr<QProcess>> filhos;
    // All the terminals are started before the first wait, as otherwise they would run one after
    // another and not compete for the server.
    for (int k = 1; k <= n; ++k) {
        auto p = std::make_unique<QProcess>();
        // Errors go straight to this process's own error output, while the standard output stays
        // in the pipe to be parsed.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The child is this same executable. These three arguments make argc 4, which principal
        // tests to enter the terminal mode.
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--terminal"), QString::number(k), arquivo});
        filhos.push_back(std::move(p));
    }
    // Every terminal's day ends well within this (a generous second per
    // item beyond the pauses): one that has not ended by then hangs.
    const qint64 limiteMs = 120000 + qint64(envInt("PDV_BENCH_VENDAS", 10)) * kItensPorVenda *
                                         (std::max(0, envInt("PDV_BENCH_PAUSA_MS", 100)) + 1000);
    // One clock serves all the terminals, so the limit is for the whole round and not for each of
    // them. With the defaults it is 120000 + 10 x 20 x (100 + 1000) = 340000 ms.
    QElapsedTimer decorrido;
    decorrido.start();
    Rodada r;
    for (auto& p : filhos) {
        // Even with the limit used up, each remaining terminal is given one second, so that one
        // which has already ended is still collected.
        if (!p->waitForFinished(int(std::max<qint64>(1000, limiteMs - decorrido.elapsed())))) {
            p->kill();
            p->waitForFinished(5000);
            r.falhas << QStringLiteral("terminal não terminou em %1 s").arg(limiteMs / 1000);
        }
        // The output is read also from a terminal that was killed, so the items it had reported
        // enter the figures.
        const QStringList linhas = QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        for (const QString& l : linhas) {
            // Drops the letter and the blank: "I 12.345" leaves 12.345. A line with another
            // beginning is ignored.
            const QString resto = l.mid(2);
            if (l.startsWith(QLatin1String("I "))) r.itens.push_back(resto.toDouble());
            else if (l.startsWith(QLatin1String("F "))) r.fiscais.push_back(resto.toDouble());
            else if (l.startsWith(QLatin1String("R "))) r.recusas << resto;
            else if (l.startsWith(QLatin1String("E "))) r.falhas << resto;
        }
        // A crash or a kill is told apart from an exit with an error code, which has a meaning
        // only after a normal exit.
        if (p->exitStatus() != QProcess::NormalExit) r.falhas << QStringLiteral("terminal terminou por falha");
        else if (p->exitCode() != 0) r.falhas << QStringLiteral("terminal terminou com código %1").arg(p->exitCode());
    }
    pdv::db::Connection c;
    c.setParams(servidor(arquivo));
    c.open();
    // The first four queries give the rows in excess: 10 rows with 9 distinct codes add 1. The
    // last two give the number of repeated groups, for fiscal numbers within a series and for item
    // numbers within a sale.
    for (const char* sql :
         {"select count(*) - count(distinct CODIGO) from VENDAS_DETALHE",
          "select count(*) - count(distinct CODIGO) from VENDAS_MASTER",
          "select count(*) - count(distinct CODIGO) from NFCE_DETALHE",
          "select count(*) - count(distinct CODIGO) from NFCE_MASTER",
          "select count(*) from (select FKEMPRESA, SERIE, MODELO, NUMERO from NFCE_MASTER group by 1, 2, 3, 4 "
          "having count(*) > 1)",
          "select count(*) from (select FKVENDA, ITEM from VENDAS_DETALHE group by 1, 2 having count(*) > 1)"})
        r.duplicados += c.scalar(QString::fromLatin1(sql)).toInt();
    // Every item written took its quantity off the stock, none twice.
    const qint64 vendido = c.scalar(QStringLiteral("select coalesce(sum(QTD), 0) from VENDAS_DETALHE")).toLongLong();
    const qint64 saldo = c.scalar(QStringLiteral("select sum(QTD_ATUAL) from PRODUTO")).toLongLong();
    // Sold plus remaining has to give the opening total of 2000000000. If 200 units were sold, the
    // products must add up to 1999999800, and a lost or repeated update breaks the equality.
    r.estoqueConfere = saldo + vendido == qint64(kProdutos) * 1000000;
    c.close();
    QFile::remove(arquivo);
    return r;
}

}  // namespace

int principal(int argc, char** argv)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        if (!m.startsWith(QLatin1String("This plugin does not support"))) std::fprintf(stderr, "%s\n", qPrintable(m));
    });
    // Qt reads the platform when QApplication is built, so this comes before it. A value already
    // set in the environment is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    pdv::core::definirInstalacao(pdv::core::lerInstalacao(QStringLiteral(PDV_SOURCE_DIR "/app/Pdv.ini")));
    // The terminal mode is decided before the server variables are checked and before the
    // arguments are read as numbers of terminals.
    if (argc == 4 && QByteArray(argv[1]) == "--terminal") {
        // Output to a pipe is normally held until a large buffer fills. Line by line, the results
        // of a terminal killed at the limit have already left it.
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
        try {
            return terminal(atoi(argv[2]), QString::fromLocal8Bit(argv[3]));
        } catch (const std::exception& e) {
            std::printf("E terminal: %s\n", qPrintable(umaLinha(QString::fromUtf8(e.what()))));
            return 1;
        }
    }
    const QString pasta = qEnvironmentVariable("PDV_TEST_FB_SERVER_DIR");
    if (qEnvironmentVariableIsEmpty("PDV_TEST_FB_SERVER") || pasta.isEmpty()) {
        std::fprintf(stderr, "defina PDV_TEST_FB_SERVER, PDV_TEST_FB_PASSWORD e PDV_TEST_FB_SERVER_DIR\n");
        return 1;
    }
    std::vector<int> ns;
    // An argument that is not a number, or is below 1, counts as one terminal.
    for (int i = 1; i < argc; ++i) ns.push_back(std::max(1, atoi(argv[i])));
    if (ns.empty()) ns = {1, 16};
    std::printf("%d vendas de %d itens por terminal, pausa de %d ms entre bipes, %d produtos (%d vendidos por todos)\n",
                envInt("PDV_BENCH_VENDAS", 10), kItensPorVenda, envInt("PDV_BENCH_PAUSA_MS", 100), kProdutos, kPopulares);
    int rc = 0;
    bool metas = true;  // the targets of sixteen terminals
    // Stays 0 until the round with N=1 has run, so the comparisons need 1 to come before the
    // larger numbers in the list.
    double p99Um = 0;
    for (int n : ns) {
        const Rodada r = roda(n, pasta);
        const double p99 = Percentil(r.itens, 0.99);
        if (n == 1) p99Um = p99;
        std::printf("N=%2d  itens %zu: mediana %.2f ms  p99 %.2f ms  max %.2f ms | recusados %lld | registros fiscais %zu "
                    "(mediana %.1f ms), falhas %lld | duplicados %d | estoque %s\n",
                    n, r.itens.size(), Mediana(r.itens), p99, Percentil(r.itens, 1.0), qlonglong(r.recusas.size()),
                    r.fiscais.size(), Mediana(r.fiscais), qlonglong(r.falhas.size()), r.duplicados,
                    r.estoqueConfere ? "confere" : "NÃO CONFERE");
        if (!r.recusas.isEmpty()) std::printf("   primeira recusa: %s\n", qPrintable(r.recusas.first()));
        if (!r.falhas.isEmpty()) std::printf("   primeira falha: %s\n", qPrintable(r.falhas.first()));
        if (n > 1 && p99Um > 0) std::printf("   p99 com %d terminais = %.1f x o de um terminal\n", n, p99 / p99Um);
        // Any refusal, failure, duplicate or stock difference, whatever the N, makes the exit code
        // 1, and the remaining rounds are still run.
        if (!r.recusas.isEmpty() || !r.falhas.isEmpty() || r.duplicados || !r.estoqueConfere) rc = 1;
        if (n == 16) {
            // The time targets are judged for N=16 alone. The &= keeps an earlier miss while still
            // evaluating this one.
            metas &= pdv::bench::Meta("p99 com 16 terminais (ms)", p99, 30);
            if (p99Um > 0) metas &= pdv::bench::Meta("p99 com 16 / p99 com um terminal", p99 / p99Um, 2, true);
        }
    }
    std::printf("metas com 16: 0 recusados, 0 falhas, 0 duplicados; p99 < 30 ms e no máximo 2 x o de um terminal\n");
    // Wrong data takes precedence with code 1. Code 2 means that the data was right but a time
    // target was missed, and 0 that neither happened.
    return rc ? rc : metas ? 0 : 2;
}

int main(int argc, char** argv)
{
    return pdv::bench::Executa([&] { return principal(argc, argv); });
}
