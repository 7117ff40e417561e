// Order entry, import and a history report on the embedded database with
// 50,000 products: an order line typed on the order screen (code, Enter,
// price field left: lookup, pricing, the line, the totals, the stock, the
// grid), the description search from a keystroke to the filled list, the
// import of a 300-line budget into the counter sale, and the summary sales
// report over 10,000 sales to a PDF.
//
//   bench_pedidos
//   PDV_BENCH_PRODUTOS=5000 PDV_BENCH_RAPIDO=1 bench_pedidos   (fewer products, one round of
//                                                              the import and of the report)
//
// Exit status 1 when a budget line is not imported.
#include "backoffice/uDMEstoque.h"
#include "backoffice/uParametros.h"
#include "core/Instalacao.h"
#include "core/Udados.h"
#include "pedidos/Importacao.h"
#include "pedidos/uCadvenda.h"
#include "platform/db/Transaction.h"
#include "platform/report/Relatorio.h"
#include "platform/ui/Modal.h"
#include "sale/ConfigVenda.h"
#include "sale/Venda.h"
#include "support/BancoBench.h"
#include "support/BenchSaida.h"
#include "support/BenchStats.h"
#include "support/SemTela.h"
#include "support/SemDialogos.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {

// Prints one row for a series; the last percentile, 1.0, is shown as the maximum. The meta text is
// only printed beside the figures: pass or miss is decided by the separate Meta calls in
// principal.
void relata(const char* nome, const std::vector<double>& ms, const char* meta)
{
    std::printf("%-46s n=%zu  mediana %.2f ms  p99 %.2f ms  max %.2f ms  (%s)\n", nome, ms.size(), pdv::bench::Mediana(ms),
                pdv::bench::Percentil(ms, 0.99), pdv::bench::Percentil(ms, 1.0), meta);
}

// Taken from nanoseconds to keep the fraction: 2,500,000 ns gives 2.5, where whole milliseconds
// would flatten the short steps to 0.
double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

}  // namespace

// Loads one database and runs every stage on it in turn: commit floor, order screen, budget
// import, sales report. Later stages rely on the rows and session values set up here. Returns 1
// when the screen does not open or a budget is not fully copied, 2 when only a target is missed, 0
// otherwise.
int principal(int argc, char** argv)
{
    double carga1[3] = {0, 0, 0};
    if (getloadavg(carga1, 3) == 3) std::printf("carga da maquina: %.2f %.2f %.2f\n", carga1[0], carga1[1], carga1[2]);
    pdv::bench::PlataformaSemTela();
    // Qt picks its platform plugin in this constructor, so whatever influences that choice has to
    // run before it, and every widget has to be created after it.
    QApplication app(argc, argv);
    pdv::test::SemDialogos semDialogos(pdv::ui::Answer::Yes, pdv::test::SemDialogos::Eco::Erro);
    // The handler is a local declared ahead of the data module and the screen, so it is destroyed
    // after both.
    pdv::ui::setModalHandler(&semDialogos);
    pdv::core::definirInstalacao(pdv::core::lerInstalacao(QStringLiteral(PDV_SOURCE_DIR "/app/Pdv.ini")));
    pdv::db::prepareEmbeddedEngine();
    // The process id keeps two runs on the same machine out of each other's directory.
    const QString dir = QDir::tempPath() + QStringLiteral("/pdv-bench-pedidos-%1").arg(getpid());
    QDir().mkpath(dir);
    pdv::core::TDados dados;
    pdv::bench::AbreBancoDeBench(dados, dir);
    auto& db = dados.Conexao;
    const auto sql = [&](const QString& t) { db.execute(t); };
    sql(QStringLiteral("insert into EMPRESA (CODIGO, RAZAO, FANTASIA, CHECA_ESTOQUE_FISCAL) values (1, 'LOJA', 'LOJA', 'S')"));
    sql(QStringLiteral("insert into VENDAS_PARAMETROS (EMPRESA, CLIENTE_PADRAO, VENDEDOR_PADRAO, MODELO_BALANCA, PREFIXO_BALANCA) "
                       "values (1, 1, 1, 1, '2')"));
    // The terminal row carries the name Getcomputer returns, the same one later handed to
    // ConfigVenda::ler, so both must keep using that call. It is bound as a parameter, so a quote
    // in a machine name cannot break the statement.
    db.execute(QStringLiteral("insert into VENDAS_TERMINAIS (NOME, EMPRESA, EH_CAIXA, PDV) values (:n, 1, 'S', 'S')"),
               {{QStringLiteral("n"), dados.Getcomputer()}});
    sql(QStringLiteral("insert into USUARIOS (CODIGO, LOGIN, ATIVO) values (1, 'CAIXA', 'S')"));
    sql(QStringLiteral("insert into PESSOA (CODIGO, EMPRESA, RAZAO, CLI, ATIVO) values (1, 1, 'CONSUMIDOR FINAL', 'S', 'S')"));
    sql(QStringLiteral("insert into VENDEDORES (CODIGO, NOME) values (1, 'BALCAO')"));
    sql(QStringLiteral("insert into CONTAS (CODIGO, EMPRESA, DESCRICAO, TIPO, SITUACAO, ATIVO, ID_USUARIO, LOTE) "
                       "values (2, 1, 'CAIXA 01', 'S', 'A', 'S', 1, 1)"));
    // These session values have to agree with the rows inserted above: company 1, user 1 with
    // login CAIXA, and account 2 with LOTE 1.
    dados.idEmpresa = 1;
    dados.idUsuario = 1;
    dados.vUsuario = QStringLiteral("CAIXA");
    dados.FTIpoPDV = QStringLiteral("PDV");
    dados.TerminalCaixa = true;
    dados.idCaixa = 2;
    dados.Lote = 1;
    const int kProdutos = qEnvironmentVariableIsSet("PDV_BENCH_PRODUTOS") ? qEnvironmentVariableIntValue("PDV_BENCH_PRODUTOS") : 50000;
    QElapsedTimer carga;
    carga.start();
    // Each pass inserts up to 5000 rows; %2 is the first code and %1 the last. With 12,000
    // products the blocks are 1-5000, 5001-10000 and 10001-12000. Product 123 becomes 'ITEM123
    // PRODUTO 123', barcode 7890000000123, price 1 + 26 + 0.99 = 27.99.
    for (int de = 1; de <= kProdutos; de += 5000)
        sql(QStringLiteral("execute block as declare i integer = %2; begin while (i <= %1) do begin "
                           "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA, REFERENCIA, UNIDADE, PR_VENDA, PR_CUSTO, "
                           "QTD_ATUAL, QTD_FISCAL, ATIVO, QTD_ATACADO, PRECO_ATACADO) values (:i, 1, 'ITEM' || mod(:i, 500) || "
                           "' PRODUTO ' || :i, '789' || lpad(:i, 10, '0'), 'R' || :i, 'UN', 1 + mod(:i, 97) + 0.99, 1, 1000000, "
                           "1000000, 'S', 12, 0.5 + mod(:i, 97)); i = i + 1; end end")
                .arg(std::min(kProdutos, de + 4999))
                .arg(de));
    std::printf("%d produtos carregados em %.0f ms\n", kProdutos, ms(carga));
    pdv::backoffice::TDMEstoque estoque(db, [] { return 1; });
    {
        // The floor under any line: one durable commit of a row update.
        std::vector<double> vazio;
        // The clock starts before the transaction opens, so a sample holds begin, update and
        // commit. Setting FANTASIA to itself leaves the data as it was while still giving the
        // commit a row to write.
        for (int i = 0; i < 50; ++i) {
            QElapsedTimer t;
            t.start();
            pdv::db::Transaction tx(db);
            db.execute(QStringLiteral("update EMPRESA set FANTASIA = FANTASIA where CODIGO = 1"));
            tx.commit();
            vazio.push_back(ms(t));
        }
        relata("commit duravel de uma linha (piso)", vazio, "referencia");
        pdv::bench::MedeTransacaoVazia(db);
    }

    // Order lines through the screen.
    std::vector<double> linha, busca, parteEnter, parteGrava, partePinta;
    {
        pdv::pedidos::TfrmCadvenda f(dados, estoque);
        if (!f.FormShow()) {
            std::fprintf(stderr, "a tela de pedidos não abriu\n");
            return 1;
        }
        f.show();
        // Lets the first show and paint finish here, so they are not charged to the first order
        // line.
        app.processEvents();
        for (int i = 0; i < 300; ++i) {
            if (i % 100 == 0) {
                // A new order every 100 lines.
                f.pedido().Grava();
                f.pedido().VendaExiste();
            }
            // The stride of 163 scatters the codes over the table: 1, 164, 327 and so on. With
            // 50,000 products the last is 1 + 299 * 163 = 48738, so there is no wrap and no
            // repeated product.
            const int codigo = 1 + (i * 163) % kProdutos;
            QElapsedTimer t;
            t.start();
            f.EdtProdutoP->setText(QStringLiteral("789%1").arg(codigo, 10, 10, QLatin1Char('0')));
            f.EdtProdutoPKeyPress();
            // Both readings count from the same start, so the parts are differences: readings of
            // 4, 9 and 12 ms give 4 for Enter, 5 for leaving the price and 3 for painting, which
            // add up to the line's 12.
            const double enter = ms(t);
            f.edtPrecoPExit();
            const double gravada = ms(t);
            // Qt defers repaints to the event loop; without this turn the line's sample would
            // leave out the drawing.
            app.processEvents();
            linha.push_back(ms(t));
            parteEnter.push_back(enter);
            parteGrava.push_back(gravada - enter);
            partePinta.push_back(linha.back() - gravada);
        }
        // Optional diagnostics, outside every target. They type real lines and insert blank grid
        // rows, so they run only after the order line samples have been collected.
        if (qEnvironmentVariableIsSet("PDV_BENCH_PINTURA")) {
            std::vector<double> cheia, nada, grade;
            // Compares a repaint of the whole window, a turn with nothing newly requested as the
            // baseline, and a repaint of the grid alone. The grid is asked through its viewport
            // because that is the widget on which a table view draws its cells.
            for (int i = 0; i < 30; ++i) {
                QElapsedTimer t;
                t.start();
                f.update();
                app.processEvents();
                cheia.push_back(ms(t));
                t.restart();
                app.processEvents();
                nada.push_back(ms(t));
                t.restart();
                f.DBGridP->viewport()->update();
                app.processEvents();
                grade.push_back(ms(t));
            }
            // The action runs before the clock starts, so a sample shows only the event and paint
            // work it leaves pending, not its own cost.
            const auto passo = [&](const char* nome, const std::function<void()>& acao) {
                std::vector<double> v;
                for (int i = 0; i < 20; ++i) {
                    acao();
                    QElapsedTimer t;
                    t.start();
                    app.processEvents();
                    v.push_back(ms(t));
                }
                relata(nome, v, "diagnostico");
            };
            // Shared by the steps below so that each call sets a different text; setting the same
            // text again would leave nothing to repaint. It reaches 20 after the product step and
            // 40 after the total, and the selection then cycles through rows 0 to 2.
            int n = 0;
            passo("  p: texto do produto", [&] { f.EdtProdutoP->setText(QStringLiteral("789%1").arg(++n)); });
            passo("  p: limpa entrada", [&] { f.LimpaEntrada(); });
            passo("  p: foco qtd", [&] { f.edtQtdP->setFocus(); });
            passo("  p: foco produto", [&] { f.EdtProdutoP->setFocus(); });
            passo("  p: total", [&] { f.lblTotal->setText(QString::number(++n * 1000)); });
            passo("  p: linha nova", [&] { f.DBGridP->insertRow(0); });
            passo("  p: selecao", [&] { f.DBGridP->selectRow(n++ % 3); });
            {
                // Measures the pending events after each stage of a line. The restart after each
                // call discards the call's own time, leaving only what it queued.
                std::vector<double> a, b, c;
                for (int i = 0; i < 30; ++i) {
                    f.EdtProdutoP->setText(QStringLiteral("789%1").arg(1 + i * 7, 10, 10, QLatin1Char('0')));
                    QElapsedTimer t;
                    t.start();
                    app.processEvents();
                    a.push_back(ms(t));
                    f.EdtProdutoPKeyPress();
                    t.restart();
                    app.processEvents();
                    b.push_back(ms(t));
                    f.edtPrecoPExit();
                    t.restart();
                    app.processEvents();
                    c.push_back(ms(t));
                }
                relata("  p: apos texto", a, "diagnostico");
                relata("  p: apos Enter", b, "diagnostico");
                relata("  p: apos preco", c, "diagnostico");
            }
            relata("  pintura da janela inteira", cheia, "diagnostico");
            relata("  eventos sem mudanca", nada, "diagnostico");
            relata("  pintura da grade", grade, "diagnostico");
        }
        // The parts of a line: the code lookup, and the line written.
        std::vector<double> codigo, grava;
        // The counters are read on both sides of the loop and the difference is divided by 100,
        // its number of passes; the two have to change together.
        const pdv::db::ContadoresBanco antes = pdv::db::lerContadores(db);
        for (int i = 0; i < 100; ++i) {
            const QString barra = QStringLiteral("789%1").arg(1 + (i * 331) % kProdutos, 10, 10, QLatin1Char('0'));
            QElapsedTimer t;
            t.start();
            const auto ps = f.pedido().BuscaCodigo(barra);
            codigo.push_back(ms(t));
            t.restart();
            // Uses the price that came with the product and a quantity of 1. If the lookup
            // returned nothing the insert is skipped, though a sample is still recorded.
            if (!ps.empty()) f.pedido().InsereItem(ps.front(), pdv::Currency(1), ps.front().prVenda);
            grava.push_back(ms(t));
        }
        const pdv::db::ContadoresBanco porLinha = pdv::db::diferenca(antes, pdv::db::lerContadores(db));
        std::printf("  por linha (busca + gravacao): %.2f transacoes, %.2f paginas gravadas\n",
                    double(porLinha.proximaTransacao) / 100, double(porLinha.paginasGravadas) / 100);
        relata("  tela: codigo e Enter (busca, preco)", parteEnter, "parte da linha");
        relata("  tela: saida do preco (linha, grade)", parteGrava, "parte da linha");
        relata("  tela: eventos e pintura", partePinta, "parte da linha");
        relata("  busca pelo codigo de barras", codigo, "parte da linha");
        relata("  linha gravada (estoque, totais, commit)", grava, "parte da linha");
        // The words differ in how many descriptions begin with them. Of 50,000 products, ITEM350
        // begins 100, ITEM27 and ITEM49 begin 1,100 each, and ITEM1 and ITEM4 begin 11,100 each,
        // since ITEM4 also covers 40-49 and 400-499.
        const char* palavras[] = {"ITEM1", "ITEM27", "ITEM350", "ITEM49", "ITEM4"};
        for (int i = 0; i < 100; ++i) {
            // Done before the clock starts, so resetting the entry is not part of the search time.
            f.LimpaEntrada();
            QElapsedTimer t;
            t.start();
            f.EdtProdutoP->setText(QString::fromLatin1(palavras[i % 5]));  // the keystroke's live search
            app.processEvents();
            busca.push_back(ms(t));
        }
    }
    relata("linha do pedido (codigo, Enter, preco)", linha, "meta: mediana < 10 ms, p99 < 30 ms");
    relata("busca por descricao ate a lista", busca, "meta < 50 ms");
    // A bound given alone is the median's.
    bool metas = pdv::bench::Meta("linha do pedido, mediana (ms)", pdv::bench::Mediana(linha), 10);
    // With &= the call on the right always runs, so a target missed earlier does not keep the
    // later ones from being checked; && would skip them.
    metas &= pdv::bench::Meta("linha do pedido, p99 (ms)", pdv::bench::Percentil(linha, 0.99), 30);
    metas &= pdv::bench::Meta("busca por descricao, mediana (ms)", pdv::bench::Mediana(busca), 50);

    // A quick run: one round of the import and of the report.
    const bool rapido = pdv::bench::Rapido();
    int falhas = 0;
    // A 300-line budget into the counter sale.
    std::vector<double> importa;
    for (int r = 0; r < (rapido ? 1 : 5); ++r) {
        // Each round has its own budget, 1000 to 1004. Item keys are budget * 1000 + line, such as
        // 1000001 to 1000300, so rounds do not collide while a budget has fewer than 1000 lines.
        const int orc = 1000 + r;
        {
            pdv::db::Transaction tx(db);
            db.execute(QStringLiteral("insert into ORCAMENTO (CODIGO, DATA, FK_CLIENTE, SITUACAO) values (:c, current_date, 1, 'F')"),
                       {{QStringLiteral("c"), orc}});
            db.execute(QStringLiteral("execute block as declare i integer = 1; begin while (i <= 300) do begin "
                                      "insert into ORCAMENTO_ITEM (CODIGO, FK_ORCAMENTO, ITEM, FK_PRODUTO, QTD, PRECO) values "
                                      "(%1 * 1000 + :i, %1, :i, :i * 7, 2, 3.5); i = i + 1; end end")
                           .arg(orc));
            // The budget is committed before the timer starts, so building it is not counted as
            // import time.
            tx.commit();
        }
        const auto cfg = pdv::sale::ConfigVenda::ler(db, 1, dados.Getcomputer());
        pdv::sale::TVenda venda(dados, cfg);
        // Every round imports into a new sale, created outside the clock.
        venda.inserevenda();
        pdv::pedidos::TImportacao imp(dados, estoque, venda);
        QElapsedTimer t;
        t.start();
        const auto res = imp.ImportaItens(pdv::pedidos::Documento::Orcamento, orc);
        importa.push_back(ms(t));
        // A short copy does not stop the run: the remaining rounds and the report still execute,
        // and the count turns the exit status into 1.
        if (res.itensCopiados != 300) {
            std::fprintf(stderr, "importados %d\n", res.itensCopiados);
            ++falhas;
        }
    }
    relata("importacao de orcamento de 300 linhas", importa, "meta < 1000 ms");
    metas &= pdv::bench::Meta("importacao de orcamento, mediana (ms)", pdv::bench::Mediana(importa), 1000);

    // 10,000 sales for the summary report.
    sql(QStringLiteral("execute block as declare i integer = 1; begin while (i <= 10000) do begin "
                       "insert into VENDAS_MASTER (CODIGO, FKEMPRESA, SITUACAO, ID_CLIENTE, FK_VENDEDOR, DATA_EMISSAO, SUBTOTAL, "
                       "DESCONTO, ACRESCIMO, TOTAL, TELA) values (100000 + :i, 1, 'F', 1, 1, dateadd(-mod(:i, 365) day to "
                       "current_date), 10 + mod(:i, 50), 0, 0, 10 + mod(:i, 50), 'PDV'); i = i + 1; end end"));
    // The sales just inserted spread over 365 dates, 27 or 28 on each, with totals from 10 to 59.
    std::vector<double> relatorio;
    for (int r = 0; r < (rapido ? 1 : 5); ++r) {
        pdv::backoffice::FiltroHistorico f{.vtipo = QStringLiteral("1"), .ordem = QStringLiteral("DATA")};
        QElapsedTimer t;
        t.start();
        // A sample covers the whole path, from reading the sales to writing the file; the block
        // further down times the same path in three parts.
        pdv::report::GravarPDF(pdv::backoffice::RelatorioHistorico(dados, f), dir + QStringLiteral("/hist.pdf"));
        relatorio.push_back(ms(t));
    }
    relata("relatorio resumido de 10.000 vendas em PDF", relatorio, "meta < 1000 ms");
    metas &= pdv::bench::Meta("relatorio resumido, mediana (ms)", pdv::bench::Mediana(relatorio), 1000);
    {
        // Its parts: the rows read, the pages composed, the PDF drawn.
        std::vector<double> le, compoe, desenha;
        // Called once ahead of the loop, so that its cost does not land in the first sample.
        pdv::backoffice::RegistrarModelosHistorico();
        for (int r = 0; r < (rapido ? 1 : 3); ++r) {
            pdv::backoffice::FiltroHistorico f{.vtipo = QStringLiteral("1"), .ordem = QStringLiteral("DATA")};
            QElapsedTimer t;
            t.start();
            const auto d = pdv::backoffice::DadosHistorico(dados, f);
            le.push_back(ms(t));
            t.restart();
            const auto doc = pdv::report::CarregarModelo(pdv::backoffice::ModeloHistorico(f), d).compor();
            compoe.push_back(ms(t));
            t.restart();
            pdv::report::GravarPDF(doc, dir + QStringLiteral("/hist.pdf"));
            desenha.push_back(ms(t));
            // From here on the samples of this round are already stored, so printing and the
            // optional extra copy do not affect them.
            if (r == 0) std::printf("  %d paginas\n", doc.quantidadePaginas());
            // A copy of the PDF to compare the pages drawn by two builds.
            if (r == 0 && qEnvironmentVariableIsSet("PDV_BENCH_PDF"))
                pdv::report::GravarPDF(doc, qEnvironmentVariable("PDV_BENCH_PDF"));
        }
        relata("  leitura das vendas", le, "parte do relatorio");
        relata("  composicao das paginas", compoe, "parte do relatorio");
        relata("  desenho do PDF", desenha, "parte do relatorio");
    }
    QDir(dir).removeRecursively();
    // A failed import outranks a missed target: with both, the status is 1.
    return falhas ? 1 : metas ? 0 : 2;
}

int main(int argc, char** argv)
{
    return pdv::bench::Executa([&] { return principal(argc, argv); });
}
