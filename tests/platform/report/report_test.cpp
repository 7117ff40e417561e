// The report layer: pagination of bands, page numbers, Code 128 and QR codes
// read back by zbarimg, PDF text read back by pdftotext, the spooler guard
// and the preview through the modal layer.
#include "platform/report/Relatorio.h"
#include "platform/ui/ModalTesting.h"
#include "support/PdfFerramentas.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPdfWriter>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>

using namespace pdv::report;
using pdv::test::CodigosNaImagem;
using pdv::test::PaginasDoPdf;
using pdv::test::TextoDoPdf;

namespace {

// Every file the tests write goes under the build tree. mkpath creates missing parents and accepts
// a folder that already exists, so each test can call this on its own, in any order. Files stay
// there between runs, which is why some tests remove theirs first.
QString Pasta()
{
    const QString p = QString(PDV_TEST_BINARY_DIR) + "/report";
    QDir().mkpath(p);
    return p;
}

// The text box is as tall as the band, so the bottom of the text is also the bottom of the band.
// The margin check on composed pages relies on that.
Banda Faixa(double altura, const QString& texto)
{
    Banda b;
    b.altura = altura;
    b.texto({0, 0, 100, altura}, texto, Sans(8));
    return b;
}

// 100 rows of 10 mm in groups of 30, a numbered page header and a summary.
Relatorio Listagem(int linhas = 100)
{
    Relatorio r;
    r.titulo = "Listagem";
    r.pagina = Pagina::A4({10, 10, 10, 10});
    r.cabecalhoPagina = [](int) {
        Banda b;
        b.altura = 10;
        Texto t;
        t.r = {0, 0, 190, 8};
        t.texto = "LISTAGEM FOLHA [PAGINA] DE [PAGINAS]";
        t.fonte = Sans(10, true);
        // With this flag the placeholders become numbers: on the third of five pages the text
        // reads "LISTAGEM FOLHA 3 DE 5". The total is known only once all bands have been placed.
        t.numeracao = true;
        b.add(t);
        return b;
    };
    r.cabecalhoColunas = [](int) { return Faixa(6, "COLUNAS"); };
    Detalhe d;
    d.linhas = linhas;
    d.banda = [](int i) { return Faixa(10, QString("LINHA %1").arg(i + 1)); };
    // A change of key between neighbouring rows starts a new group. Integer division gives rows 0
    // to 29 the key "0" and rows 90 to 99 the key "3", so 100 rows make four groups, the last with
    // only ten rows.
    d.chaveGrupo = [](int i) { return QString::number(i / 30); };
    d.cabecalhoGrupo = [](int i) { return Faixa(6, QString("GRUPO %1").arg(i / 30 + 1)); };
    d.rodapeGrupo = [](int i) { return Faixa(6, QString("FIM DO GRUPO %1").arg(i / 30 + 1)); };
    r.detalhes.push_back(d);
    r.sumario.push_back(Faixa(8, "TOTAL GERAL"));
    r.rodapePagina = [](int) { return Faixa(5, "RODAPE"); };
    return r;
}

// Keeps the order of the page's item list, so first() and last() in the tests speak of placement
// order. Items that are not text, such as bar codes, give a null get_if and are skipped.
QStringList Textos(const PaginaComposta& p)
{
    QStringList l;
    for (const Item& i : p.itens)
        if (auto* t = std::get_if<Texto>(&i)) l << t->texto;
    return l;
}

}  // namespace

TEST(Relatorio, BandasFluemPelasPaginasComCabecalhosERodapes)
{
    // The content adds up to 1000 + 48 + 8 = 1056 mm, and 1056 / 256 is a little over 4, hence the
    // fifth page.
    const Documento d = Listagem().compor();
    // 277 mm usable: header 10 + columns 6 + footer 5 leave 256 mm; 100 rows
    // of 10 mm, 4 group headers and 4 footers of 6 mm and the summary make 5 pages.
    ASSERT_EQ(d.quantidadePaginas(), 5);
    int linhas = 0;
    for (int p = 0; p < d.quantidadePaginas(); ++p) {
        const QStringList t = Textos(d.paginas[p]);
        SCOPED_TRACE(p);
        EXPECT_EQ(t.first(), QString("LISTAGEM FOLHA %1 DE 5").arg(p + 1));
        EXPECT_EQ(t.count("COLUNAS"), 1);
        EXPECT_EQ(t.count("RODAPE"), 1);
        // The bool adds 0 or 1. The total over all pages must be 100, so a row lost or drawn twice
        // at a page break shows up here.
        for (const QString& x : t) linhas += x.startsWith("LINHA ");
        // Nothing is drawn below the bottom margin.
        for (const Item& i : d.paginas[p].itens)
            if (auto* x = std::get_if<Texto>(&i)) { EXPECT_LE(x->r.bottom(), 287.001) << x->texto.toStdString(); }
    }
    EXPECT_EQ(linhas, 100);
    QStringList todos;
    for (const auto& p : d.paginas) todos += Textos(p);
    // The anchor keeps "FIM DO GRUPO" out of the count. Thirty rows take 300 mm, more than the 256
    // mm of a page, so full groups cross page breaks; a count of 4 also proves the group header is
    // not repeated on the next page.
    EXPECT_EQ(todos.filter(QRegularExpression("^GRUPO ")).size(), 4);
    EXPECT_LT(todos.indexOf("LINHA 30"), todos.indexOf("FIM DO GRUPO 1"));
    EXPECT_LT(todos.indexOf("FIM DO GRUPO 1"), todos.indexOf("GRUPO 2"));
    EXPECT_EQ(todos.last(), "RODAPE");
    EXPECT_TRUE(Textos(d.paginas.back()).contains("TOTAL GERAL"));

    // A roll is one page as tall as its content.
    Relatorio rolo = Listagem(3);
    rolo.pagina = Pagina::Bobina(80, {2, 3, 2, 4});
    const Documento b = rolo.compor();
    ASSERT_EQ(b.quantidadePaginas(), 1);
    // Top margin 3, page header 10, column header 6, group header 6, three rows 30, group footer
    // 6, summary 8, page footer 5 and bottom margin 4: 78 mm in all.
    EXPECT_DOUBLE_EQ(b.paginas[0].tamanho.height(), 3 + 10 + 6 + 6 + 30 + 6 + 8 + 5 + 4);
    EXPECT_EQ(Textos(b.paginas[0]).first(), "LISTAGEM FOLHA 1 DE 1");

    Relatorio alto = Listagem(1);
    // A band of 300 mm is taller than the 256 mm free on an empty page, so no page break could
    // ever make room for it. Composing must throw.
    alto.detalhes[0].banda = [](int) { return Faixa(300, "ALTA"); };
    EXPECT_THROW(alto.compor(), ErroRelatorio);
}

TEST(Relatorio, PdfTemOTextoComoTextoSimplesEFonteComAcentos)
{
    Relatorio r;
    r.pagina = Pagina::A4();
    Banda b;
    b.altura = 40;
    // Tags and entities must come out literally; a rich text renderer would swallow the <b> and
    // turn &amp; into &.
    b.texto({0, 0, 190, 6}, "<b>x</b> &amp; Ação Çedilha", Sans(10));
    // The box is 40 mm wide, so the phrase wraps. Only a single word is looked for later, because
    // a line break may separate any two words in the extracted text.
    b.texto({0, 10, 40, 20}, "uma descrição longa que quebra em várias linhas", Sans(9));
    b.texto({0, 30, 20, 5}, "ENCOLHIDO ATÉ CABER NA CAIXA", Sans(12), Qt::AlignLeft, Ajuste::Encolher);
    r.sumario.push_back(b);
    const QString arq = Pasta() + "/texto.pdf";
    GravarPDF(r.compor(), arq);
    const QString t = TextoDoPdf(arq);
    EXPECT_TRUE(t.contains("<b>x</b> &amp; Ação Çedilha")) << t.toStdString();
    EXPECT_TRUE(t.contains("quebra")) << t.toStdString();
    EXPECT_TRUE(t.contains("ENCOLHIDO ATÉ CABER NA CAIXA")) << t.toStdString();
    QFile f(arq);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // FontFile2 is the PDF key under which an embedded TrueType font program is stored.
    EXPECT_TRUE(f.readAll().contains("/FontFile2")) << "fonts must be embedded";
    // Neither the group nor other users may read the written file.
    EXPECT_EQ(QFile(arq).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

TEST(Relatorio, Code128EQRCodeSaoLidosPeloZbar)
{
    struct Caso {
        QString dados;
        int simbolos;  // start + data + check + stop
    };
    const Caso casos[] = {
        {"35261212345678000195550010000001231000001230", 1 + 22 + 2},
        {"ABC-123 x", 1 + 9 + 2},
        {"123", 1 + 3 + 2},  // odd digit count: code set B
    };
    Relatorio r;
    r.pagina = Pagina::A4();
    Banda b;
    b.altura = 200;
    double y = 0;
    for (const Caso& k : casos) {
        const std::vector<int> m = ModulosCode128(k.dados);
        int soma = 0;
        for (int w : m) soma += w;
        // Each Code 128 symbol is 11 modules wide except the stop, which has 13. The 44 digits go
        // two to a symbol in 22 symbols, so with start, check and stop there are 25, and 24 * 11 +
        // 13 = 277 modules.
        EXPECT_EQ(soma, (k.simbolos - 1) * 11 + 13) << k.dados.toStdString();
        b.add(Code128{{10, y, 120, 15}, k.dados});
        // Bars are 15 mm tall, so a step of 25 leaves 10 mm of white between codes. After three
        // codes the QR code starts at 75 mm, well inside the 200 mm band.
        y += 25;
    }
    const QString url = "https://www.nfce.fazenda.sp.gov.br/qrcode?p=3526|2|1|1|ABCDEF";
    b.add(CodigoQR{{10, y, 40, 40}, url});
    r.sumario.push_back(b);
    EXPECT_THROW(ModulosCode128("çã"), ErroRelatorio);

    const Documento d = r.compor();
    const QString png = Pasta() + "/codigos.png";
    ASSERT_TRUE(RenderizarPagina(d, 0, 200).save(png));
    QStringList lidos = CodigosNaImagem(png);
    // The reader's order need not follow the page, so both lists are sorted and compared as sets
    // that still count duplicates.
    lidos.sort();
    QStringList esperados{casos[0].dados, casos[1].dados, casos[2].dados, url};
    esperados.sort();
    EXPECT_EQ(lidos, esperados);

    // The same through the PDF.
    const QString pdf = Pasta() + "/codigos.pdf";
    GravarPDF(d, pdf);
    QStringList doPdf = CodigosNaImagem(pdv::test::PaginaPng(pdf, 1, Pasta() + "/codigos-pdf"));
    doPdf.sort();
    EXPECT_EQ(doPdf, esperados);
}

TEST(Relatorio, ImpressoraDesconhecidaNaoImprimeEmOutra)
{
    const Documento d = Listagem(3).compor();
    bool chamado = false;
    Impressao i;
    i.impressora = "Impressora Que Nao Existe";
    // The hook only records that it ran. An unknown printer name must be refused before the hook
    // gets a QPrinter.
    i.configurar = [&](QPrinter&) { chamado = true; };
    try {
        Imprimir(d, i);
        ADD_FAILURE() << "no error";
    } catch (const ErroRelatorio& e) {
        EXPECT_STREQ(e.what(), "Impressora \"Impressora Que Nao Existe\" não encontrada.");
    }
    EXPECT_FALSE(chamado) << "nothing may be prepared for another printer";

    // The hook turns the default printer into a PDF file: every page of the
    // finished document reaches it.
    const QString arq = Pasta() + "/spool.pdf";
    // A file left by an earlier run would otherwise satisfy the page count without anything being
    // printed.
    QFile::remove(arq);
    // An empty name selects the default printer instead of failing the lookup.
    i.impressora.clear();
    i.configurar = [&](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(arq);
    };
    Imprimir(Listagem().compor(), i);
    EXPECT_EQ(PaginasDoPdf(arq), 5);
    EXPECT_TRUE(TextoDoPdf(arq, 5).contains("TOTAL GERAL"));
}

TEST(Relatorio, PdfComFalhaNaoDeixaArquivoEPreservaOAnterior)
{
    const QString arq = Pasta() + "/preservado.pdf";
    GravarPDF(Listagem(2).compor(), arq);
    // The lambda's scope closes the file before the next write tries to replace it, and keeps its
    // bytes for the comparison.
    const QByteArray antes = [&] {
        QFile f(arq);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // An empty document fails while drawing: the earlier file stays whole.
    EXPECT_THROW(GravarPDF(Documento{}, arq), ErroRelatorio);
    QFile f(arq);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), antes);
    // Matches names made of the target plus a suffix, the form a temporary file beside it would
    // take. None may remain after the failed write.
    EXPECT_EQ(QDir(Pasta()).entryList({"preservado.pdf.*"}, QDir::Files | QDir::Hidden).size(), 0);
    // A folder that cannot be made.
    EXPECT_THROW(GravarPDF(Listagem(1).compor(), arq + "/dentro/x.pdf"), ErroRelatorio);
}

TEST(Relatorio, VisualizacaoImprimePeloBotao)
{
    const Documento d = Listagem(3).compor();
    const QString arq = Pasta() + "/preview.pdf";
    QFile::remove(arq);
    Impressao i;
    i.configurar = [&](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(arq);
    };
    {
        // The inner scope ends the script before the file is checked; a dialog that was scripted
        // but never opened is reported at that point. The second scope starts with a fresh script.
        pdv::ui::ScriptedModal modal;
        modal.expectForm([](QDialog& dlg) { dlg.findChild<QPushButton*>("btnImprimir")->click(); },
                         "frmVisualizarRelatorio");
        EXPECT_TRUE(Visualizar(d, i));
    }
    EXPECT_EQ(PaginasDoPdf(arq), 1);
    // Removing the printed file lets the last check prove that closing the preview prints nothing.
    QFile::remove(arq);
    {
        pdv::ui::ScriptedModal modal;
        modal.expectForm([](QDialog& dlg) { dlg.findChild<QPushButton*>("btnFechar")->click(); },
                         "frmVisualizarRelatorio");
        EXPECT_FALSE(Visualizar(d, i));
    }
    EXPECT_FALSE(QFile::exists(arq));
}

TEST(Relatorio, ModelosPeloNomeDoArquivo)
{
    RegistrarModelo("RelTeste.fr3", [](const Dados& dados) {
        Relatorio r;
        r.pagina = Pagina::Bobina(80);
        Detalhe d;
        // The rows are captured by value below because the band function runs in compor(), after
        // this factory has returned and its locals are gone.
        const auto linhas = dados.conjunto("frxDBTeste");
        d.linhas = static_cast<int>(linhas.size());
        d.banda = [linhas](int i) { return Faixa(5, linhas[i].value("NOME").toString()); };
        r.detalhes.push_back(d);
        r.sumario.push_back(Faixa(5, dados.variavel("PARAMETRO").toString()));
        return r;
    });
    Dados dados;
    dados.conjuntos["frxDBTeste"] = {{{"NOME", "ANA"}}, {{"NOME", "BIA"}}};
    dados.variaveis["PARAMETRO"] = "FIM";
    // The lookup ignores the folder and the letter case: "Relatorio\reltESTE.fr3" finds the model
    // registered as "RelTeste.fr3".
    const Documento d = CarregarModelo("Relatorio\\reltESTE.fr3", dados).compor();
    EXPECT_EQ(Textos(d.paginas[0]), (QStringList{"ANA", "BIA", "FIM"}));
    try {
        CarregarModelo("Relatorio\\RelNenhum.fr3", dados);
        ADD_FAILURE() << "no error";
    } catch (const ErroRelatorio& e) {
        EXPECT_STREQ(e.what(), "Relatório não encontrado: Relatorio\\RelNenhum.fr3");
    }
}

// A cut cell stops at its box, and a cell that fits is drawn whole, in
// colour, beside cells of other fonts on the same page.
TEST(Relatorio, CelulaCortadaParaNaCaixa)
{
    Relatorio r;
    // The 10 mm margins shift everything: a box at (0, 0) in the band lies at (10, 10) on the
    // page. The regions measured below are page millimetres, so the red cell at y 10 is looked for
    // from 20 to 26.
    r.pagina = Pagina::A4({10, 10, 10, 10});
    Detalhe d;
    d.linhas = 1;
    d.banda = [](int) {
        Banda b;
        b.altura = 30;
        b.texto({0, 0, 20, 6}, "WWWWWWWWWWWWWWWWWWWWWWWW", Sans(10, true), Qt::AlignLeft | Qt::AlignTop, Ajuste::Cortar);
        b.texto({60, 0, 40, 6}, "1.234,56", Sans(10), Qt::AlignRight | Qt::AlignTop, Ajuste::Cortar);
        Texto vermelho;
        vermelho.r = {0, 10, 40, 6};
        // Two lines of 10 pt type need at least 7 mm, since 10 pt is 3.5 mm, and the box has only
        // 6.
        vermelho.texto = "LINHA\nSEGUNDA\nTERCEIRA";  // only the first fits
        vermelho.fonte = Sans(10);
        vermelho.ajuste = Ajuste::Cortar;
        vermelho.cor = Qt::red;
        b.add(vermelho);
        b.texto({0, 20, 40, 6}, "PRETO", Sans(10), Qt::AlignLeft | Qt::AlignTop, Ajuste::Cortar);
        return b;
    };
    r.detalhes.push_back(d);
    const QImage img = RenderizarPagina(r.compor(), 0, 150);
    // Pixels per millimetre at 150 dpi, about 5.9; 10 mm falls on pixel 59.
    const double k = 150 / 25.4;
    // Counts the pixels of a rectangle in millimetres that pass the test. The far edges are
    // excluded, so y from 10 to 16 covers pixel rows 59 to 93.
    const auto escuros = [&](double x0, double x1, double y0, double y1, auto&& teste) {
        int n = 0;
        for (int y = int(y0 * k); y < int(y1 * k); ++y)
            for (int x = int(x0 * k); x < int(x1 * k); ++x)
                if (teste(img.pixelColor(x, y))) ++n;
        return n;
    };
    // Pure red has a lightness of 127, so it counts as ink too. That lets the check below the red
    // cell catch a stray second line in either colour.
    const auto tinta = [](const QColor& c) { return c.lightness() < 200; };
    const auto vermelha = [](const QColor& c) { return c.red() > 150 && c.green() < 120 && c.blue() < 120; };
    EXPECT_GT(escuros(10, 30, 10, 16, tinta), 50);
    // Starting at 30.3 mm gives column 178, one past column 177 where the box edge at 30 mm falls,
    // so a smoothed edge pixel does not count. The region stops before the amount's box, which
    // begins at 70 mm.
    EXPECT_EQ(escuros(30.3, 68, 10, 16, tinta), 0);  // nothing past the cut box
    EXPECT_GT(escuros(95, 110, 10, 16, tinta), 20);   // the right-aligned amount's last digits
    EXPECT_GT(escuros(10, 50, 20, 26, vermelha), 20);
    EXPECT_EQ(escuros(10, 50, 26, 30, tinta), 0);    // the second line of the red cell left out
    EXPECT_GT(escuros(10, 50, 30, 36, tinta), 20);
    EXPECT_EQ(escuros(10, 50, 30, 36, vermelha), 0);  // the colour does not carry over
}
