// The receivables browser on 200,000 instalments (embedded database, 2,000
// customers): keystroke to refreshed grid with a name prefix search and a tab
// switch, select-all of 1,000 rows, batch settlement of 100 marked rows and
// an entry with 999 monthly copies. Prints medians in milliseconds.
//
//   PDV_BENCH_PARCELAS=1000,10000,100000 bench_receber
// first opens the browser on databases of those many instalments (200
// customers, a database each): show to the first filled grid with its
// totals; the first one on its own.
// PDV_BENCH_RAPIDO=1: 5,000 instalments instead of 200,000.
#include "core/Udados.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Modal.h"
#include "receivables/Receber.h"
#include "receivables/uConsReceber.h"
#include "support/BancoBench.h"
#include "support/BenchSaida.h"
#include "support/BenchStats.h"
#include "support/SemTela.h"
#include "support/SemDialogos.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <vector>

using pdv::bench::Mediana;
using namespace pdv::receivables;

namespace {

const char* const kNomes[] = {"ANA", "BRUNO", "CARLA", "DANIEL", "EDUARDO", "FERNANDA", "GABRIEL", "HELENA", "IGOR",
                              "JULIANA", "KARINA", "LUCAS", "MARIA", "NATALIA", "OTAVIO", "PAULA", "RAFAEL", "SOFIA",
                              "TIAGO", "VITORIA"};
const char* const kSobrenomes[] = {"ALMEIDA", "BARBOSA", "CARDOSO", "DIAS", "FERREIRA", "GOMES", "LIMA", "MARTINS",
                                   "NUNES", "OLIVEIRA", "PEREIRA", "RIBEIRO", "SANTOS", "SOUZA", "TEIXEIRA", "VIEIRA",
                                   "ARAUJO", "CASTRO", "MOURA", "ROCHA"};

// A statement of the run's own set-up, inside the connection's transaction
// when one is open; a failure ends the run with its message.
void exec(pdv::db::Connection& c, const QString& sql) { c.execute(sql); }

double ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

// The browser opened on `parcelas` instalments of 200 customers, a seventh
// of them settled: show to the filled grid, median of 5.
void MedeAbertura(int parcelas)
{
    QTemporaryDir pasta;
    pdv::core::TDados dados;
    pdv::bench::AbreBancoDeBench(dados, pasta.path());
    dados.idEmpresa = 1;
    dados.idUsuario = 1;
    auto& db = dados.Conexao;
    {
        pdv::db::Transaction tx(db);
        exec(db, "insert into EMPRESA (CODIGO, RAZAO, FANTASIA, ID_CAIXA_GERAL) values (1, 'LOJA', 'LOJA', 1)");
        exec(db, "execute block as declare i integer = 1; begin while (i <= 200) do begin "
                 "insert into PESSOA (CODIGO, RAZAO, CNPJ, CLI) values (:i, 'CLIENTE ' || :i, :i, 'S'); i = i + 1; end end");
        exec(db, QString("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                         "insert into CRECEBER (CODIGO, FKEMPRESA, DATA, FKCLIENTE, DOC, HISTORICO, VALOR, DTVENCIMENTO, "
                         "DESCONTO, JUROS, VRECEBIDO, VL_RESTANTE, SITUACAO, TIPO, FLAG) values (:i, 1, current_date - "
                         "mod(:i, 400), mod(:i, 200) + 1, 'D' || :i, 'PARCELA', 10 + mod(:i, 500), current_date - 200 + "
                         "mod(:i, 400), 0, 0, 0, 10 + mod(:i, 500), iif(mod(:i, 7) = 0, 'T', 'A'), 'T', 'N'); i = i + 1; "
                         "end end")
                     .arg(parcelas));
        tx.commit();
    }
    std::vector<double> aberturas;
    std::size_t linhas = 0;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        TfrmConsReceber f(dados);
        f.show();
        f.AguardaLista(60000);
        aberturas.push_back(ms(t));
        linhas = f.Linhas().size();
    }
    std::printf("abertura com %d parcelas -> grade preenchida (%zu linhas): mediana %.1f ms (meta < 200 ms); primeira "
                "%.1f ms\n",
                parcelas, linhas, Mediana(aberturas), aberturas.front());
    db.close();
}

}  // namespace

int principal(int argc, char** argv)
{
    pdv::bench::PlataformaSemTela();
    QApplication app(argc, argv);
    pdv::test::SemDialogos semDialogos(pdv::ui::Answer::No);
    pdv::ui::setModalHandler(&semDialogos);
    for (const QString& n : qEnvironmentVariable("PDV_BENCH_PARCELAS").split(QLatin1Char(','), Qt::SkipEmptyParts))
        MedeAbertura(n.trimmed().toInt());
    QTemporaryDir pasta;
    pdv::core::TDados dados;
    pdv::bench::AbreBancoDeBench(dados, pasta.path());
    dados.idEmpresa = 1;
    dados.idUsuario = 1;
    auto& db = dados.Conexao;

    const int kComuns = pdv::bench::Rapido() ? 4000 : 199000;
    QElapsedTimer t;
    t.start();
    {
        pdv::db::Transaction tx(db);
        exec(db, "insert into EMPRESA (CODIGO, RAZAO, FANTASIA, ID_CAIXA_GERAL, CARENCIA_JUROS, JUROS_DIA) values (1, "
                 "'LOJA', 'LOJA', 1, 5, 0.33)");
        exec(db, "insert into CONTAS (CODIGO, EMPRESA, DESCRICAO, TIPO) values (1, 1, 'CAIXA GERAL', 'C')");
        exec(db, "insert into PLANO (CODIGO, DESCRICAO, DC) values (3, 'RECEBIMENTOS', 'C')");
        exec(db, "insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, TAXA) values (1, 'DINHEIRO', 'D', 0)");
        int codigo = 1;
        for (const char* n : kNomes)
            for (const char* s : kSobrenomes)
                for (int k = 0; k < 5; ++k)
                    exec(db, QString("insert into PESSOA (CODIGO, RAZAO, CNPJ, CLI) values (%1, '%2 %3 %4', '%1', 'S')")
                                 .arg(codigo++)
                                 .arg(n, s)
                                 .arg(k));
        // 100 instalments per customer (2 in a quick run), due over the
        // last and next months; customer 2001 has 1,000 of its own.
        exec(db, QString("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                         "insert into CRECEBER (CODIGO, FKEMPRESA, DATA, FKCLIENTE, DOC, HISTORICO, VALOR, DTVENCIMENTO, DESCONTO, "
                         "JUROS, VRECEBIDO, VL_RESTANTE, SITUACAO, TIPO, FLAG) values (:i, 1, current_date - mod(:i, 400), "
                         "mod(:i, 2000) + 1, 'D' || :i, 'PARCELA', 10 + mod(:i, 500), current_date - 200 + mod(:i, 400), 0, 0, "
                         "0, 10 + mod(:i, 500), iif(mod(:i, 7) = 0, 'T', 'A'), 'T', 'N'); i = i + 1; end end").arg(kComuns));
        exec(db, QString("execute block as declare i integer = %1; begin while (i <= %2) do begin "
                         "insert into CRECEBER (CODIGO, FKEMPRESA, DATA, FKCLIENTE, DOC, HISTORICO, VALOR, DTVENCIMENTO, DESCONTO, "
                         "JUROS, VRECEBIDO, VL_RESTANTE, SITUACAO, TIPO, FLAG) values (:i, 1, current_date, 2001, 'D' || :i, "
                         "'PARCELA', 50, current_date + mod(:i, 90), 0, 0, 0, 50, 'A', 'T', 'N'); i = i + 1; end end")
                     .arg(kComuns + 1)
                     .arg(kComuns + 1000));
        exec(db, "insert into PESSOA (CODIGO, RAZAO, CNPJ, CLI) values (2001, 'CLIENTE GRANDE', '0', 'S')");
        tx.commit();
    }
    pdv::bench::AposCarga(db);
    exec(db, "set statistics index IX_CRECEBER_FKCLIENTE");
    exec(db, "set statistics index IX_PESSOA_RAZAO");
    std::printf("base: %d contas a receber, 2001 clientes (%.0f ms)\n", kComuns + 1000, ms(t));

    // 1. Keystroke to refreshed grid: the last letter of a customer's name
    // typed into the search box on the "Cliente" column, then a tab switch.
    {
        TfrmConsReceber f(dados);
        f.show();
        f.AguardaLista(60000);
        f.DBGrid1->horizontalHeader()->sectionClicked(5);
        f.AguardaLista(60000);
        std::vector<double> teclas, abas;
        for (int i = 0; i < 21; ++i) {
            const QString nome = QString("%1 %2 %3").arg(kNomes[i % 20], kSobrenomes[(i * 7) % 20]).arg(i % 5);
            f.edtLocalizar->clear();
            QTest::keyClicks(f.edtLocalizar, nome.left(nome.size() - 1));
            f.AguardaLista(60000);
            t.restart();
            QTest::keyClicks(f.edtLocalizar, nome.right(1));
            f.AguardaLista(60000);
            teclas.push_back(ms(t));
            t.restart();
            f.tabSituacao->setCurrentIndex(1 + i % 3);
            f.AguardaLista(60000);
            abas.push_back(ms(t));
            f.tabSituacao->setCurrentIndex(0);
            f.AguardaLista(60000);
        }
        std::printf("tecla -> grade atualizada (busca por nome): mediana %.1f ms (%zu linhas na ultima)\n",
                    Mediana(teclas), f.Linhas().size());
        std::printf("troca de aba -> grade atualizada: mediana %.1f ms\n", Mediana(abas));

        // 2. Select-all of the 1,000 rows of one customer.
        f.edtLocalizar->clear();
        f.DBGrid1->horizontalHeader()->sectionClicked(1);
        f.AguardaLista(60000);
        f.cbCliente->setCurrentIndex(f.cbCliente->findData(2001));
        f.cbClienteChange();
        f.AguardaLista(60000);
        std::vector<double> todos;
        for (int i = 0; i < 5; ++i) {
            t.restart();
            f.chkTodos->click();
            f.AguardaLista(60000);
            todos.push_back(ms(t));
        }
        // The list is read by pages: the rows marked are counted where the
        // marks are kept.
        QSqlQuery n(db.database());
        n.exec("select count(*) from CRECEBER where FKCLIENTE = 2001 and FLAG = 'S'");
        std::printf("marcar todos (%d linhas marcadas): mediana %.1f ms\n", n.next() ? n.value(0).toInt() : -1,
                    Mediana(todos));
    }

    // 3. Batch settlement of 100 marked rows of a customer.
    {
        std::vector<double> lotes;
        for (int r = 0; r < 5; ++r) {
            exec(db, "update CRECEBER set FLAG = 'N' where FKCLIENTE = 2001");
            exec(db, QString("update CRECEBER set FLAG = 'S' where FKCLIENTE = 2001 and CODIGO between %1 and %2")
                         .arg(kComuns + 1 + r * 100)
                         .arg(kComuns + 100 + r * 100));
            t.restart();
            const auto linhas = LerMarcadas(dados, 2001);
            Lote l = NovoLote(linhas);
            l.FK_PLANO = 3;
            l.FK_CONTA = 1;
            l.FK_FPG = 1;
            l.TOTAL_RECEBIDO = l.TOTAL_FINAL;
            GravaLote(dados, l, linhas, SessaoDe(dados, {}));
            lotes.push_back(ms(t));
        }
        std::printf("baixa em lote de 100 parcelas: mediana %.1f ms\n", Mediana(lotes));
    }

    // 4. An entry repeated for 1,000 months: the entry and 999 copies.
    {
        std::vector<double> copias;
        for (int r = 0; r < 3; ++r) {
            LancamentoReceber l;
            l.DOC = "CONTRATO";
            l.HISTORICO = "MENSALIDADE";
            l.TIPO = "T";
            l.VALOR = pdv::Currency(99);
            l.FKCLIENTE = 1;
            l.DTVENCIMENTO = QDate(2025, 1, 31);
            l.repetir = 1000;
            t.restart();
            GravaLancamento(dados, l);
            copias.push_back(ms(t));
        }
        std::printf("lancamento com 999 copias mensais: mediana %.1f ms\n", Mediana(copias));
    }
    pdv::ui::setModalHandler(nullptr);
    return 0;
}

int main(int argc, char** argv)
{
    return pdv::bench::Executa([&] { return principal(argc, argv); });
}
