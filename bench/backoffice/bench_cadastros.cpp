// The back-office registers on the embedded database, as an operator meets
// them: a small register's search on 10,000 rows (keystroke to grid), the
// product register opened on an existing product with a 10,000-row NCM list,
// and a product's stock history with 100,000 sale rows (screen and HTML
// page). Prints medians of several runs. PDV_BENCH_RAPIDO=1: 10,000 sale
// rows and one or two runs.
#include "backoffice/uCadProduto.h"
#include "backoffice/uCadastroSimples.h"
#include "backoffice/uProdutoCardex.h"
#include "core/Udados.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Modal.h"
#include "support/BancoBench.h"
#include "support/BenchSaida.h"
#include "support/BenchStats.h"
#include "support/SemTela.h"
#include "support/SemDialogos.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

using pdv::bench::Mediana;

namespace {

// Rows 1..n of one insert (`:i` the row's number) in one statement, run
// by the engine; the caller commits them.
void encher(pdv::db::Connection& db, const char* insert, int n)
{
    db.execute(QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin %2; "
                              "i = i + 1; end end")
                   .arg(n)
                   .arg(QLatin1String(insert)));
}

double ms(QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

}  // namespace

int principal(int argc, char** argv)
{
    pdv::bench::PlataformaSemTela();
    QApplication app(argc, argv);
    setlocale(LC_NUMERIC, "C");
    pdv::test::SemDialogos semDialogos;
    pdv::ui::setModalHandler(&semDialogos);
    QTemporaryDir pasta;
    pdv::core::TDados dados;
    pdv::bench::AbreBancoDeBench(dados, pasta.path());
    dados.idEmpresa = 1;
    dados.Conexao.execute(QStringLiteral("insert into EMPRESA (CODIGO, RAZAO, PESQUISA_POR_PARTE) values (1, 'LOJA', 'N')"));
    dados.qryEmpresa.open();

    // A quick run: a tenth of the sale rows, one or two rounds.
    const bool rapido = pdv::bench::Rapido();
    const int itensVendidos = rapido ? 10000 : 100000;
    std::printf("Preparando: 10.000 grupos, 10.000 NCM, %d itens vendidos...\n", itensVendidos);
    {
        pdv::db::Transaction tx(dados.Conexao);
        encher(dados.Conexao, "insert into GRUPO (CODIGO, EMPRESA, DESCRICAO, ATIVO) values (:i, 1, 'GRUPO ' || lpad(:i, 5, '0'), 'S')",
               10000);
        encher(dados.Conexao, "insert into IBPT (CODIGO, DESCRICAO) values (10000000 + :i * 7, 'MERCADORIA DE TESTE NUMERO ' || :i)",
               10000);
        dados.Conexao.execute(QStringLiteral("insert into UNIDADE (CODIGO, DESCRICAO) values ('UN', 'UNIDADE')"));
        dados.Conexao.execute(QStringLiteral("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, UNIDADE, GRUPO, PR_VENDA, CSTICMS, "
                                             "NCM, ATIVO, GRADE) values (1, 1, 'ARROZ 5KG', 'UN', 1, 25.90, '000', '10000070', 'S', 'N')"));
        encher(dados.Conexao, "insert into VENDAS_MASTER (CODIGO, SITUACAO, DATA_EMISSAO) values (:i, 'F', '2026-04-01')", 1000);
        encher(dados.Conexao, "insert into VENDAS_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, QTD, VALOR_ITEM, TOTAL) "
                              "values (:i, 1 + mod(:i, 1000), 1, 1, 25.90, 25.90)",
               itensVendidos);
        tx.commit();
    }
    pdv::bench::AposCarga(dados.Conexao);

    // 1. Small register: keystroke to grid.
    {
        pdv::backoffice::TfrmGrupo g(dados);
        g.FormShow();
        g.DBGrid1TitleClick(1);
        std::vector<double> v;
        const QStringList textos = {"G", "GR", "GRUPO 0", "GRUPO 05", "GRUPO 055", "", "GRUPO 1", "GRUPO 12"};
        for (int r = 0; r < (rapido ? 1 : 5); ++r)
            for (const QString& t : textos) {
                QElapsedTimer c;
                c.start();
                g.edtLoc->setText(t);  // runs the search and fills the grid model
                QApplication::processEvents();
                v.push_back(ms(c));
            }
        std::printf("Cadastro pequeno, pesquisa em 10.000 linhas (tecla -> grade): mediana %.1f ms (limite 50 ms)\n",
                    Mediana(v));
    }
    // 2. Product register opened on an existing product.
    {
        std::vector<double> v;
        for (int r = 0; r < (rapido ? 2 : 9); ++r) {
            QElapsedTimer c;
            c.start();
            pdv::backoffice::TFrmCadProduto f(dados);
            f.qryProdutos.close();
            f.qryProdutos.setParam(QStringLiteral("id"), 1);
            f.qryProdutos.open();
            f.qryProdutos.edit();
            f.FormShow();
            QApplication::processEvents();
            v.push_back(ms(c));
            f.qryProdutos.cancel();
        }
        std::printf("Cadastro de produto aberto num produto, lista de 10.000 NCM: mediana %.1f ms (limite 100 ms)\n", Mediana(v));
    }
    // 3. Stock history with 100,000 sale rows.
    {
        std::vector<double> tela, pagina;
        for (int r = 0; r < (rapido ? 1 : 5); ++r) {
            pdv::backoffice::TFrmCardex c(dados);
            c.pastaRelatorio = pasta.path();
            QElapsedTimer t;
            t.start();
            c.AbrirQuerys(1);
            QApplication::processEvents();
            tela.push_back(ms(t));
            t.restart();
            c.GerarRelatorioHTML();
            pagina.push_back(ms(t));
        }
        std::printf("Histórico de movimentação, %d vendas: tela mediana %.1f ms (limite 500 ms), "
                    "página HTML mediana %.1f ms (limite 1000 ms)\n",
                    itensVendidos, Mediana(tela), Mediana(pagina));
    }
    // The floor of this run: an empty transaction, committed durably.
    pdv::bench::MedeTransacaoVazia(dados.Conexao, 100);
    pdv::ui::setModalHandler(nullptr);
    return 0;
}

int main(int argc, char** argv)
{
    return pdv::bench::Executa([&] { return principal(argc, argv); });
}
