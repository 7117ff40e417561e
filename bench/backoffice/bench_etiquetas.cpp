// Labels and the catalogue look-up: the EPL2 stream of 10,000 labels, a
// sheet of 65 labels to PDF, and the product register's user-interface
// thread while the catalogue and the picture host each take 2 s to answer
// (longest pause of a 10 ms timer). Prints medians of several runs.
#include "backoffice/uCadProduto.h"
#include "backoffice/uEtiquetas.h"
#include "backoffice/uServicosProduto.h"
#include "core/Udados.h"
#include "platform/ui/Modal.h"
#include "support/BancoBench.h"
#include "support/BenchSaida.h"
#include "support/BenchStats.h"
#include "support/SemTela.h"
#include "support/WebStandIn.h"
#include "support/SemDialogos.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

using pdv::bench::Mediana;
using namespace pdv::backoffice;

namespace {

// Goes through nanoseconds because elapsed() would cut the time to whole milliseconds. The timer
// keeps running, so a second call counts from the same start.
double ms(QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Builds n rows that differ from each other. Odd rows share one 13-digit barcode, even ones get
// their own 8-digit number (row 0 gives 10000000). Prices rise by a cent from 12.50, so row 9999
// costs 112.49. The quotes and accents in the description make the generator handle more than
// plain ASCII text.
std::vector<EtiquetaLayout> Linhas(int n)
{
    std::vector<EtiquetaLayout> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        EtiquetaLayout& e = v[static_cast<size_t>(i)];
        e.CODIGO = i + 1;
        e.CODBARRA = i % 2 ? QStringLiteral("7891234567895") : QString::number(10000000 + i);
        e.DESCRICAO = QStringLiteral("PRODUTO \"%1\" AÇÚCAR").arg(i);
        e.PR_VENDA = pdv::Currency::cents(1250 + i);
        e.REFERENCIA = QStringLiteral("REF%1").arg(i);
        e.UNIDADE = QStringLiteral("UN");
        e.dt_ult_com = QDate(2026, 3, 2);
    }
    return v;
}

}  // namespace

int principal(int argc, char** argv)
{
    // Has to come before QApplication, which settles its platform while it is constructed.
    pdv::bench::PlataformaSemTela();
    QApplication app(argc, argv);
    // Set after QApplication, whose constructor takes the locale from the environment; the medians
    // below then print with a decimal point.
    setlocale(LC_NUMERIC, "C");
    pdv::test::SemDialogos semDialogos(pdv::ui::Answer::Ok, pdv::test::SemDialogos::Eco::Saida);
    pdv::ui::setModalHandler(&semDialogos);

    // 1. EPL2 of 10,000 labels.
    {
        const auto linhas = Linhas(10000);
        std::vector<double> v;
        size_t bytes = 0;
        for (int r = 0; r < 7; ++r) {
            QElapsedTimer c;
            c.start();
            // Only the generation is timed, as the rows were built before the loop. The size is
            // kept for the printed line.
            bytes = GerarEPL2(linhas, QStringLiteral("LOJA SÃO JOÃO")).size();
            v.push_back(ms(c));
        }
        std::printf("EPL2, 10.000 etiquetas (%zu bytes): mediana %.1f ms (limite 200 ms)\n", bytes, Mediana(v));
    }
    // 2. A sheet of 65 labels to PDF.
    {
        RegistrarModelosEtiqueta();
        const pdv::report::Dados d = DadosEtiquetas(Linhas(65), QStringLiteral("LOJA"));
        std::vector<double> v;
        int paginas = 0;
        for (int r = 0; r < 7; ++r) {
            QElapsedTimer c;
            c.start();
            // Each round loads the template again, so the time covers loading, composing and
            // writing the PDF, but not the preparation of the rows.
            const pdv::report::Documento doc = pdv::report::CarregarModelo(QStringLiteral("Etiqueta65.fr3"), d).compor();
            paginas = doc.quantidadePaginas();
            const QByteArray pdf = pdv::report::PDF(doc);
            v.push_back(ms(c));
        }
        std::printf("Folha de 65 etiquetas em PDF (%d página): mediana %.1f ms (limite 200 ms)\n", paginas, Mediana(v));
    }
    // 3. The register while the catalogue and the picture host are slow.
    {
        pdv::test::WebStandIn web;
        QImage img(80, 60, QImage::Format_RGB32);
        img.fill(Qt::green);
        QByteArray jpg;
        QBuffer b(&jpg);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "JPG");
        // The picture's address stands inside the catalogue's answer, so it can be asked for only
        // once that answer is in. The two delays of 2000 ms therefore follow one another, about 4
        // s in total.
        web.Responder("/gtins/7891234567895.json",
                      {200, "application/json",
                       R"({"description":"REFRIGERANTE","avg_price":4.99,"gtin_picture":"https://)" + web.Host() + R"(/p.jpg"})",
                       2000});
        web.Responder("/p.jpg", {200, "image/jpeg", jpg.toStdString(), 2000});
        ServicosProduto s;
        s.hostCosmosApi = s.hostCosmosSite = QString::fromStdString(web.Host());
        s.caFile = QString::fromStdString(pdv::test::WebStandIn::Ca());
        definirServicosProduto(s);

        // Declared before the database and the form, so it is destroyed after them and the folder
        // outlives the open database.
        QTemporaryDir pasta;
        pdv::core::TDados dados;
        pdv::bench::AbreBancoDeBench(dados, pasta.path());
        dados.idEmpresa = 1;
        dados.Conexao.execute(QStringLiteral(
            "insert into EMPRESA (CODIGO, RAZAO, PESQUISA_POR_PARTE, TOKEN_COSMOS) values (1, 'LOJA', 'N', 'tk')"));
        dados.qryEmpresa.open();
        dados.Conexao.execute(QStringLiteral("insert into UNIDADE (CODIGO, DESCRICAO) values ('UN', 'UNIDADE')"));
        dados.Conexao.execute(QStringLiteral("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, UNIDADE, PR_VENDA, CSTICMS, "
                                             "ATIVO, GRADE, CODBARRA) values (1, 1, 'X', 'UN', 1, '000', 'S', 'N', '7891234567895')"));
        TFrmCadProduto f(dados);
        f.pastaImagens = pasta.filePath(QStringLiteral("img"));
        // The parameter is set before the query opens, and the row is put in edit mode so that the
        // look-up can write to its fields.
        f.qryProdutos.setParam("id", 1);
        f.qryProdutos.open();
        f.qryProdutos.edit();
        f.edtCodBarra->setText(QStringLiteral("7891234567895"));
        QElapsedTimer ultimo, total;
        double maior = 0;
        QTimer t;
        t.setInterval(10);
        // The timer fires on the interface thread, so a blocked thread delays it and the gap
        // between two ticks measures the pause. An idle screen gives about 10 ms; a block of 130
        // ms shows up as a gap of at least 130 ms.
        QObject::connect(&t, &QTimer::timeout, [&] {
            maior = std::max(maior, ms(ultimo));
            ultimo.restart();
        });
        total.start();
        ultimo.start();
        t.start();
        f.btnGTINClick();
        maior = std::max(maior, ms(ultimo));  // the click itself
        while (f.trabalhosEmCurso() > 0 && total.elapsed() < 15000) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        t.stop();
        // The total and the picture tell whether the pause is worth reading: a finished look-up
        // takes about 4000 ms and says "gravada", while one cut off by the 15 s limit of the wait
        // can say "ausente".
        std::printf("Consulta GTIN e foto com 2 s de atraso cada (%.0f ms no total, foto %s): maior pausa da tela %.1f ms "
                    "(limite 100 ms)\n",
                    ms(total), f.qryProdutos.value(QStringLiteral("FOTO")).toByteArray().isEmpty() ? "ausente" : "gravada",
                    maior);
    }
    return 0;
}

int main(int argc, char** argv)
{
    return pdv::bench::Executa([&] { return principal(argc, argv); });
}
