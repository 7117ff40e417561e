// Labels: the EPL2 stream over a pseudo-terminal, the fixed layouts and the
// label models to PDF (bar codes read back with zbarimg), the template
// form's remembered choices and the register's entry points, on a real
// database.
#include "backoffice/uCadProduto.h"
#include "backoffice/uEtiquetas.h"
#include "backoffice/uEtiquetasFast.h"
#include "backoffice/uEtiquetasFila.h"
#include "backoffice/uEtiquetasForts.h"
#include "core/Udados.h"
#include "platform/device/KitDevice.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/ui/ModalTesting.h"
#include "support/PdfFerramentas.h"
#include "support/PseudoTerminal.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTest>
#include <QPrinter>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace pdv::backoffice;
using pdv::Currency;

namespace {

Currency C(const char* s) { return *Currency::parse(s); }

// Builds a label row without a database. With the default bar code the EPL2 test expects the
// product code in its place, "1" for the first row.
EtiquetaLayout Linha(int codigo, const QString& desc, const char* preco, const QString& barras = QStringLiteral("SEM GTIN"))
{
    EtiquetaLayout e;
    e.CODIGO = codigo;
    e.DESCRICAO = desc;
    e.PR_VENDA = C(preco);
    e.CODBARRA = barras;
    e.REFERENCIA = QStringLiteral("R") + QString::number(codigo);
    e.UNIDADE = QStringLiteral("UN");
    return e;
}

bool TemZbar() { return !QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty(); }

// Symbology:data of every code zbarimg reads on the picture.
QStringList Ler(const QString& png)
{
    // -q keeps the summary out, so each line left is a code.
    const QString s = pdv::test::Executar(QStringLiteral("zbarimg"), {QStringLiteral("--nodbus"), QStringLiteral("-q"), png});
    QStringList l = s.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Sorted, so the comparison does not depend on where the codes sit on the page.
    l.sort();
    return l;
}

class Etiquetas : public pdv::test::DadosFixture {
protected:
    void SetUp() override
    {
        DadosFixture::SetUp();
        // The trade name has spaces at both ends and accented letters, so that the label test can
        // see it trimmed and encoded.
        sql(QString::fromUtf8("insert into EMPRESA (CODIGO, RAZAO, FANTASIA, CNPJ, PESQUISA_POR_PARTE, CST_ICMS, CFOP) "
                              "values (1, 'LOJA LTDA', ' SÃO JOÃO ', '11.222.333/0001-81', 'N', '000', '5102')"));
        dados->qryEmpresa.close();
        dados->qryEmpresa.open();
        dados->idEmpresa = 1;
        sql("insert into UNIDADE (CODIGO, DESCRICAO) values ('UN', 'UNIDADE')");
        sql("insert into GRUPO (CODIGO, EMPRESA, DESCRICAO, ATIVO) values (1, 1, 'BEBIDAS', 'S')");
        // A fatal failure in SetUp keeps the test body from running, so no test writes to a folder
        // that was not created.
        ASSERT_TRUE(pasta.isValid());
    }
    void sql(const QString& s, const QVariantMap& p = {}) { dados->Conexao.execute(s, p); }
    void produto(int codigo, const char* descricao, const char* venda, const char* barras, const char* qtd = "5")
    {
        // The code also serves as the reference, and the last purchase date and ANTATU are fixed
        // because the register test expects them on the label row.
        sql("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, UNIDADE, GRUPO, PR_VENDA, QTD_ATUAL, ATIVO, COMPOSICAO, GRADE, "
            "CSTICMS, CODBARRA, REFERENCIA, DT_ULT_COMP, ANTATU, COR, MEDIDAS) values (:c, 1, :d, 'UN', 1, :v, :q, 'S', 'N', "
            "'S', '000', :b, :c, '2026-03-02', 'A1', 'AZUL', 'G')",
            {{"c", codigo}, {"d", descricao}, {"v", pdv::db::fromCurrency(C(venda))}, {"b", barras},
             {"q", pdv::db::fromCurrency(C(qtd))}});
    }
    QTemporaryDir pasta;
};

}  // namespace

// Three rows make two pages: each "N", the form length and "R0,0" ... "P1";
// the right label of the second page stays empty. Values are quoted, the
// shop name trimmed and written in Windows-1252.
TEST_F(Etiquetas, Epl2BytesOverASerialLine)
{
    pdv::teste::PseudoTerminal linha(true);
    // The callback consumes the pending bytes and gives no answer; AguardarRecebido still has the
    // full stream to compare.
    linha.Iniciar([](std::string& p) {
        p.clear();
        return std::string();
    });
    // COM9 becomes the pseudo-terminal's slave side, so the form opens it through an ordinary port
    // name. The map outlives the form, hence the LimparMapaSerial at the end.
    pdv::TKitDevice::MapearPortaSerial("COM9", linha.Escravo());
    TfrmEtiquetasForts f(*dados);
    f.cdsProduto = {Linha(1, QStringLiteral("CAFE \"FORTE\" 500G"), "12.5"), Linha(2, QStringLiteral("C:\\PASTA"), "3"),
                    Linha(3, QStringLiteral("AÇÚCAR"), "1234.56")};
    f.cdsProduto[0].Tamanho = QStringLiteral("P");
    f.cdsProduto[0].Cor = QStringLiteral("AZUL");
    f.cdsProduto[0].dt_ult_com = QDate(2026, 3, 2);
    f.cdsProduto[0].antatu = QStringLiteral(" A1 ");
    // Lower case and a trailing colon must still find COM9.
    f.ComboBox2->setCurrentText(QStringLiteral("com9:"));
    // Answers are queued before the click, because the dialog opens and ends inside the call.
    modal->expectMessage(QStringLiteral("Etiquetas Geradas!"));
    f.btnZebraClick();
    // The left label starts at x = 125 and the right one at x = 442, with the same y for each
    // line. The size follows No., quotes get a backslash, and date and marker share one line with
    // the marker trimmed.
    const std::string lado1 = "A125,00,0,1,1,2,N,\"S\xC3O JO\xC3O       No.P\"\r\n"
                              "B125,22,0,1,2,4,45,B,\"1\"\r\n"
                              "A125,98,0,1,1,1,N,\"CAFE \\\"FORTE\\\" 500G\"\r\n"
                              "A125,116,0,1,1,1,N,\"Ref: R1\"\r\n"
                              "A125,134,0,1,1,1,N,\"Cor: AZUL\"\r\n"
                              "A125,152,0,1,1,1,N,\"DT: 02/03/2026 - A1\"\r\n"
                              "A125,170,0,2,1,2,N,\"R$ 12,50\"\r\n";
    // Fields without a value keep their line and caption, so Cor: and DT: still print. The
    // backslash of the description is doubled, as EPL2 reads a single one as an escape.
    const std::string lado2 = "A442,00,0,1,1,2,N,\"S\xC3O JO\xC3O       No.\"\r\n"
                              "B442,22,0,1,2,4,45,B,\"2\"\r\n"
                              "A442,98,0,1,1,1,N,\"C:\\\\PASTA\"\r\n"
                              "A442,116,0,1,1,1,N,\"Ref: R2\"\r\n"
                              "A442,134,0,1,1,1,N,\"Cor: \"\r\n"
                              "A442,152,0,1,1,1,N,\"DT:  - \"\r\n"
                              "A442,170,0,2,1,2,N,\"R$ 3,00\"\r\n";
    // The literal is cut after \xDA because C and A are hex digits and would join the escape. The
    // price has no thousands separator: 1234,56.
    const std::string lado3 = "A125,00,0,1,1,2,N,\"S\xC3O JO\xC3O       No.\"\r\n"
                              "B125,22,0,1,2,4,45,B,\"3\"\r\n"
                              "A125,98,0,1,1,1,N,\"A\xC7\xDA" "CAR\"\r\n"
                              "A125,116,0,1,1,1,N,\"Ref: R3\"\r\n"
                              "A125,134,0,1,1,1,N,\"Cor: \"\r\n"
                              "A125,152,0,1,1,1,N,\"DT:  - \"\r\n"
                              "A125,170,0,2,1,2,N,\"R$ 1234,56\"\r\n";
    const std::string esperado = "N\r\nQ240,24\r\nR0,0\r\n" + lado1 + lado2 + "P1\r\n" + "N\r\nQ240,24\r\nR0,0\r\n" + lado3 + "P1\r\n";
    // Waits for as many bytes as expected, then compares the stream; the direct GerarEPL2 call
    // below must give the same, so a difference in this check alone lies in the form or the port.
    EXPECT_EQ(linha.AguardarRecebido(esperado.size(), 3000), esperado);
    EXPECT_EQ(GerarEPL2(f.cdsProduto, QString::fromUtf8(" SÃO JOÃO ")).toStdString(), esperado);
    pdv::TKitDevice::LimparMapaSerial();
}

// Only a label printer port: a typed file path or network address is
// refused before anything is opened; an empty queue sends nothing.
TEST_F(Etiquetas, Epl2RefusesFilesAndEmptyQueue)
{
    TfrmEtiquetasForts f(*dados);
    modal->expectMessage(QStringLiteral("Nenhuma etiqueta na lista"));
    f.btnZebraClick();
    f.cdsProduto = {Linha(1, QStringLiteral("X"), "1")};
    // A plain path, a FILE: prefix and a network address each get the same message, and the empty
    // folder at the end shows that neither path was created.
    for (const QString& porta : {pasta.filePath(QStringLiteral("saida.prn")), QStringLiteral("FILE:") + pasta.filePath(QStringLiteral("a.txt")),
                                 QStringLiteral("192.168.0.9:9100")}) {
        f.ComboBox2->setCurrentText(porta);
        modal->expectMessage(QStringLiteral("Porta inválida para a impressora de etiquetas"));
        f.btnZebraClick();
    }
    EXPECT_TRUE(QDir(pasta.path()).entryList(QDir::Files).isEmpty());
}

// The symbology follows the code's length on every layout; zbarimg reads
// the EAN-13 and the Code 39 back from the rendered page.
TEST_F(Etiquetas, LayoutsDrawReadableBarcodes)
{
    if (!TemZbar()) GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    // Thirteen digits are drawn as EAN-13, eight as Code 39 and not as EAN-8.
    const std::vector<EtiquetaLayout> l{Linha(1, QStringLiteral("CAFE"), "12.5", QStringLiteral("7891234567895")),
                                        Linha(2, QStringLiteral("PAO"), "1", QStringLiteral("12345678"))};
    // Two columns put both labels on one page and one column gives each its own, so the codes are
    // collected over the pages before comparing. A name that matches no layout still prints when
    // the columns are one.
    for (const auto& [tamanho, colunas] : std::vector<std::pair<QString, int>>{{QStringLiteral("25x45"), 2},
                                                                                {QStringLiteral("25x40"), 2},
                                                                                {QStringLiteral("25x45 Lote"), 2},
                                                                                {QStringLiteral("25x40 Gondola"), 1},
                                                                                {QStringLiteral("outro"), 1}}) {
        SCOPED_TRACE(tamanho.toStdString());
        const auto r = LayoutEtiquetas(l, tamanho, colunas, QStringLiteral("LOJA"));
        ASSERT_TRUE(r);
        const pdv::report::Documento d = r->compor();
        QStringList lidos;
        for (int p = 0; p < d.quantidadePaginas(); ++p) {
            const QString png = pasta.filePath(QStringLiteral("p%1.png").arg(p));
            ASSERT_TRUE(pdv::report::RenderizarPagina(d, p, 400).save(png));
            lidos << Ler(png);
        }
        lidos.sort();
        // Equality, not containment: a code missing, drawn twice or misread on any page fails.
        EXPECT_EQ(lidos, (QStringList{QStringLiteral("CODE-39:12345678"), QStringLiteral("EAN-13:7891234567895")}));
    }
    // Combinations that print nothing.
    EXPECT_FALSE(LayoutEtiquetas(l, QStringLiteral("25x40 Gondola"), 2, {}));
    EXPECT_FALSE(LayoutEtiquetas(l, QStringLiteral("outro"), 2, {}));
}

TEST_F(Etiquetas, PricesAndPageSizes)
{
    // Two decimals, rounded, with a comma and no thousands separator: 1234.567 gives 1234,57.
    EXPECT_EQ(pdv::MoedaSimples(C("12.5")), QStringLiteral("12,50"));
    EXPECT_EQ(pdv::MoedaSimples(C("1234.567")), QStringLiteral("1234,57"));
    const std::vector<EtiquetaLayout> tres{Linha(1, QStringLiteral("A"), "12.5"), Linha(2, QStringLiteral("B"), "1"),
                                           Linha(3, QStringLiteral("C"), "2")};
    struct Caso {
        const char* tamanho;
        int colunas;
        QSizeF pagina;
        int paginas;
    };
    // Three rows make 2 pages at two columns (2 + 1) and 3 pages at one.
    for (const Caso& c : {Caso{"25x45", 2, {103, 30}, 2}, Caso{"25x40", 2, {90, 30}, 2}, Caso{"25x45 Lote", 2, {103, 30}, 2},
                          Caso{"25x40 Gondola", 1, {45, 30}, 3}, Caso{"x", 1, {103, 30}, 3}}) {
        const pdv::report::Documento d = LayoutEtiquetas(tres, QString::fromLatin1(c.tamanho), c.colunas, {})->compor();
        EXPECT_EQ(d.quantidadePaginas(), c.paginas) << c.tamanho;
        EXPECT_EQ(d.paginas.front().tamanho, c.pagina) << c.tamanho;
        bool preco = false;
        // Page items are variants; get_if gives null for those that are not text, so they are
        // passed over.
        for (const auto& i : d.paginas.front().itens)
            if (auto* t = std::get_if<pdv::report::Texto>(&i); t && t->texto == QStringLiteral("R$ 12,50")) preco = true;
        EXPECT_TRUE(preco) << c.tamanho;
    }
    // The batch layout prints the validity typed for the batch.
    TfrmEtiquetasForts f(*dados);
    f.cdsProduto = tres;
    f.ComboBox1->setCurrentText(QStringLiteral("25x45 Lote"));
    const QString pdf = pasta.filePath(QStringLiteral("lote.pdf"));
    // Sends the print job to a PDF file, so the test needs no printer and can read the text back.
    f.configurarImpressora = [pdf](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
    };
    // Asked once for the whole batch; the count of 3 below is one per label, over two pages.
    modal->expectInput(QStringLiteral("31/12/2026"), QStringLiteral("Informe a Data Validade do Lote:"));
    f.Imprimir();
    EXPECT_EQ(pdv::test::PaginasDoPdf(pdf), 2);
    EXPECT_EQ(pdv::test::TextoDoPdf(pdf).count(QStringLiteral("Val: 31/12/2026")), 3);
}

// Template form: three products queued by search (one of them three times),
// printed through the model to a PDF; the choices come back on the next
// opening from "Position.ini".
TEST_F(Etiquetas, TemplateFormQueuesPrintsAndRemembers)
{
    produto(1, "CAFE", "12.50", "7891234567895");
    produto(2, "PAO DE FORMA", "8.00", "12345678");
    produto(3, "LEITE", "4.99", "7896543210982");
    const QString ini = pasta.filePath(QStringLiteral("Position.ini"));
    {
        TfrmEtiquetasFast f(*dados);
        // Must be set before FormShow, which reads the choices; the file does not exist yet, so
        // the first opening has nothing to restore.
        f.arquivoPosicao = ini;
        f.FormShow();
        f.setTipoBusca(1);
        for (const char* cod : {"1", "2", "3"}) {
            // Setting the text is enough to run the search; the results are there without a key or
            // a button.
            f.edtBusca->setText(QString::fromLatin1(cod));
            ASSERT_EQ(f.resultados().size(), 1u) << cod;
            // 3 + 1 + 1 copies give the 5 rows checked below, one row per label rather than per
            // product.
            modal->expectInput(QString::fromLatin1(cod[0] == '1' ? "3" : "1"), QStringLiteral("Confirme a quantidade"));
            f.AdicionarResultado(0);
        }
        ASSERT_EQ(f.cdsProduto.size(), 5u);
        EXPECT_EQ(f.gridEtiquetas->rowCount(), 5);
        // An answer that is not a number gives the message and adds nothing, so the removal that
        // follows goes from 5 to 4.
        modal->expectInput(QStringLiteral("abc"), QStringLiteral("Confirme a quantidade"))
            .expectMessage(QStringLiteral("Quantidade invalida, digite uma quantidade valida."));
        f.AdicionarResultado(0);
        f.ExcluirEtiqueta(1);  // one of the three CAFE
        EXPECT_EQ(f.cdsProduto.size(), 4u);
        // Description search finds inactive products too; a code that is not a number looks for 0.
        f.setTipoBusca(2);
        f.edtBusca->setText(QStringLiteral("PAO"));
        EXPECT_EQ(f.resultados().size(), 1u);
        // Blank text finds nothing; it does not fall back to listing the whole register.
        f.edtBusca->setText(QStringLiteral("   "));
        EXPECT_TRUE(f.resultados().empty());

        f.cbModeloEtq->setCurrentIndex(2);  // "Etiqueta 65"
        const QString pdf = pasta.filePath(QStringLiteral("e65.pdf"));
        f.configurarImpressora = [pdf](QPrinter& p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
        };
        f.Imprimir();
        EXPECT_EQ(pdv::test::PaginasDoPdf(pdf), 1);
        // Two of the three CAFE labels are left after the removal.
        EXPECT_EQ(pdv::test::TextoDoPdf(pdf).count(QStringLiteral("R$ 12,50")), 2);
        if (TemZbar()) {
            const QStringList c = Ler(pdv::test::PaginaPng(pdf, 1, pasta.filePath(QStringLiteral("e65")), 400));
            EXPECT_TRUE(c.contains(QStringLiteral("EAN-13:7896543210982"))) << c.join(u' ').toStdString();
            EXPECT_TRUE(c.contains(QStringLiteral("CODE-39:12345678"))) << c.join(u' ').toStdString();
        }
        // Changed only after printing; the choices of this moment are what closing writes and what
        // the second form must show.
        f.chkVisualizar->setChecked(true);
        f.edtQtdeEtq->setValue(12);
        modal->expectConfirm(false, QStringLiteral("Deseja Sair?"));
        f.close();  // "No" keeps it open, the choices are written anyway
        EXPECT_TRUE(QFile::exists(ini));
    }
    // A new object, so these choices can only come from the file. The queue is not part of them
    // and starts empty.
    TfrmEtiquetasFast g(*dados);
    g.arquivoPosicao = ini;
    g.FormShow();
    EXPECT_EQ(g.cbModeloEtq->currentText(), QStringLiteral("Etiqueta 65"));
    EXPECT_EQ(g.tipoBusca(), 2);
    EXPECT_TRUE(g.chkVisualizar->isChecked());
    EXPECT_EQ(g.edtQtdeEtq->value(), 12);
    EXPECT_TRUE(g.cdsProduto.empty());
    modal->expectMessage(QStringLiteral("Nenhuma etiqueta na lista"));
    g.Imprimir();
}

// "F5 | Etiquetas": the product queued by the register reaches the layout
// form, which reads the last purchase and the marker from the product row.
TEST_F(Etiquetas, RegisterHandsTheQueueToTheLayoutForm)
{
    produto(7, "CAFE", "12.50", "7891234567895", "2");
    ServicosRetaguarda servicos;
    TFrmCadProduto f(*dados, nullptr, servicos);
    // A new parameter takes effect only when the query is opened again.
    f.qryProdutos.close();
    f.qryProdutos.setParam("id", 7);
    f.qryProdutos.open();
    size_t recebidas = 0;
    QDate data;
    QString marca;
    modal->expectInput(QStringLiteral("1"), QStringLiteral("Parcelas Max:"))
        .expectInput(QStringLiteral("2"), QStringLiteral("Quantidade:"))
        .expectConfirm(true, QStringLiteral("Usar Etiqueta Padrão Sistema  ?"))
        .expectForm(
            [&](QDialog& d) {
                // The rows are read while the dialog is open. The cast relies on the form name
                // given to expectForm, and the size test keeps an empty queue from being indexed.
                auto& e = static_cast<TfrmEtiquetasForts&>(d);
                recebidas = e.cdsProduto.size();
                if (recebidas) {
                    data = e.cdsProduto[0].dt_ult_com;
                    marca = e.cdsProduto[0].antatu;
                }
            },
            QStringLiteral("frmEtiquetasForts"));
    f.btnEtiquetasClick();
    EXPECT_EQ(recebidas, 2u);
    EXPECT_EQ(data, QDate(2026, 3, 2));
    EXPECT_EQ(marca, QStringLiteral("A1"));
    // The shared queue is emptied by the hand-over; rows left in it would still be there at the
    // next click.
    EXPECT_TRUE(servicos.filaEtiquetas->empty());
    // "No" opens the template form, which starts with its own empty queue.
    modal->expectInput(QStringLiteral("1"), QStringLiteral("Parcelas Max:"))
        .expectInput(QStringLiteral("1"), QStringLiteral("Quantidade:"))
        .expectConfirm(false, QStringLiteral("Usar Etiqueta Padrão Sistema  ?"))
        .expectForm([&](QDialog& d) { recebidas = static_cast<TfrmEtiquetasFast&>(d).cdsProduto.size(); },
                    QStringLiteral("frmEtiquetasFast"));
    // recebidas still holds 2 from the first form, so a 0 shows that the callback ran and found no
    // rows.
    f.btnEtiquetasClick();
    EXPECT_EQ(recebidas, 0u);
}

// The grade page's "Etiquetas": QTD copies of each grade row, or one shelf
// label per row with the row's own barcode.
TEST_F(Etiquetas, GradeLabels)
{
    produto(7, "TENIS", "100", "7891234567895");
    // The quantities 2, 0 and 1 separate the two modes: copies by quantity give 3 labels from rows
    // A and C, one per row gives 3 with B among them.
    sql("insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, DESCRICAO, QTD, CODBARRAS) values (1, 7, 'A', 2, '7898888000011')");
    sql("insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, DESCRICAO, QTD, CODBARRAS) values (2, 7, 'B', 0, '7898888000028')");
    sql("insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, DESCRICAO, QTD, CODBARRAS) values (3, 7, 'C', 1, '7898888000035')");
    TFrmCadProduto f(*dados);
    f.qryProdutos.close();
    f.qryProdutos.setParam("id", 7);
    f.qryProdutos.open();
    f.qryGrade.close();
    f.qryGrade.setParam("id", 7);
    f.qryGrade.open();
    std::vector<QString> barras;
    const auto lerFila = [&](QDialog& d) {
        // Emptied first, because the same callback serves both forms.
        barras.clear();
        for (const auto& e : static_cast<TfrmEtiquetasForts&>(d).cdsProduto) barras.push_back(e.CODBARRA);
    };
    modal->expectConfirm(true, QStringLiteral("Etiqueta de Grade ?"))
        .expectConfirm(false, QStringLiteral("Etiqueta de Gondola ?"))
        .expectForm(lerFila, QStringLiteral("frmEtiquetasForts"));
    f.btnEtiquetasGradeClick();
    // Copies by quantity carry the product's bar code; the row codes appear only on the shelf
    // labels.
    EXPECT_EQ(barras, (std::vector<QString>(3, QStringLiteral("7891234567895"))));
    modal->expectConfirm(true, QStringLiteral("Etiqueta de Grade ?"))
        .expectConfirm(true, QStringLiteral("Etiqueta de Gondola ?"))
        .expectForm(lerFila, QStringLiteral("frmEtiquetasForts"));
    f.btnEtiquetasGradeClick();
    EXPECT_EQ(barras, (std::vector<QString>{QStringLiteral("7898888000011"), QStringLiteral("7898888000028"),
                                            QStringLiteral("7898888000035")}));
    // No to the first question ends the flow: the second is not asked and no form opens.
    modal->expectConfirm(false, QStringLiteral("Etiqueta de Grade ?"))
        .expectMessage(QStringLiteral("A etiqueta Individual deve ser emitida Na Lista de produtos"));
    f.btnEtiquetasGradeClick();
}

// The layout form by its keys: Enter through search, results and the
// quantity question; Enter in the quantity and in the columns only moves to
// the print button; Ctrl+Delete on the queue removes nothing, the delete
// icon asks first. The layouts print on the printer chosen in the list.
TEST_F(Etiquetas, LayoutFormKeysAndPrinterList)
{
    produto(1, "CAFE", "12.50", "7891234567895");
    produto(2, "PAO DE FORMA", "8.00", "12345678");
    TfrmEtiquetasForts f(*dados);
    // Focus is checked below, and a widget has it only in an active window, so the pending events
    // are handled first.
    f.show();
    f.activateWindow();
    QApplication::processEvents();
    f.setTipoBusca(1);
    for (const char* cod : {"1", "2"}) {
        f.edtBusca->clear();
        f.edtBusca->setFocus();
        QTest::keyClicks(f.edtBusca, QString::fromLatin1(cod));
        // Enter in the search box moves to the results, and Enter there asks the quantity; 2 + 1
        // copies make the 3 rows.
        QTest::keyClick(f.edtBusca, Qt::Key_Return);
        ASSERT_TRUE(f.gridBusca->hasFocus()) << cod;
        modal->expectInput(QString::fromLatin1(cod[0] == '1' ? "2" : "1"), QStringLiteral("Confirme a quantidade"));
        QTest::keyClick(f.gridBusca, Qt::Key_Return);
    }
    ASSERT_EQ(f.cdsProduto.size(), 3u);
    // The element type is spelled out because the widgets have different classes and a bare list
    // could not be deduced.
    for (QWidget* campo : std::initializer_list<QWidget*>{f.edtQtdeEtq, f.qtcoluns}) {
        campo->setFocus();
        QTest::keyClick(campo, Qt::Key_Return);
        EXPECT_TRUE(f.btnImprimir->hasFocus()) << campo->objectName().toStdString();
        EXPECT_EQ(f.cdsProduto.size(), 3u) << campo->objectName().toStdString();
    }
    // Enter in the other fields clicks no button ("Limpar" would empty the queue).
    for (QWidget* campo : std::initializer_list<QWidget*>{f.ComboBox1, f.ComboBox2, f.cbImpressoras, f.chkVisualizar}) {
        campo->setFocus();
        QTest::keyClick(campo, Qt::Key_Return);
        EXPECT_EQ(f.cdsProduto.size(), 3u) << campo->objectName().toStdString();
    }
    f.gridEtiquetas->setFocus();
    f.gridEtiquetas->selectRow(1);
    QTest::keyClick(f.gridEtiquetas, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(f.cdsProduto.size(), 3u);
    EXPECT_EQ(f.gridEtiquetas->rowCount(), 3);
    const auto clicaExcluir = [&](int linha) {
        // visualItemRect is in viewport coordinates, so the click goes to the viewport and not to
        // the grid; column 0 holds the delete icon.
        const QRect r = f.gridEtiquetas->visualItemRect(f.gridEtiquetas->item(linha, 0));
        QTest::mouseClick(f.gridEtiquetas->viewport(), Qt::LeftButton, {}, r.center());
    };
    modal->expectConfirm(false, QStringLiteral("Tem certeza que Excluir Item ?"));
    clicaExcluir(0);
    EXPECT_EQ(f.cdsProduto.size(), 3u);
    modal->expectConfirm(true, QStringLiteral("Tem certeza que Excluir Item ?"));
    clicaExcluir(0);
    ASSERT_EQ(f.cdsProduto.size(), 2u);
    // One of the two CAFE rows went, so PAO DE FORMA moved from index 2 to 1.
    EXPECT_EQ(f.cdsProduto[1].DESCRICAO, QStringLiteral("PAO DE FORMA"));

    // The list holds the installed printers, the system's default chosen.
    EXPECT_EQ(f.cbImpressoras->count(), QPrinterInfo::availablePrinterNames().size());
    EXPECT_EQ(f.cbImpressoras->currentText(), QPrinterInfo::defaultPrinterName());
    const QString pdf = pasta.filePath(QStringLiteral("forts.pdf"));
    f.configurarImpressora = [pdf](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
    };
    // A name in the list that no installed printer has. The PDF hook is already set, so the
    // missing file shows that printing stopped before the job, and the queue stays for another
    // try.
    f.cbImpressoras->addItem(QStringLiteral("FILA DESLIGADA"));
    f.cbImpressoras->setCurrentText(QStringLiteral("FILA DESLIGADA"));
    modal->expectMessage(QString::fromUtf8("Impressora \"FILA DESLIGADA\" não encontrada."));
    f.Imprimir();
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(f.cdsProduto.size(), 2u);
    f.cbImpressoras->removeItem(f.cbImpressoras->count() - 1);
    // Without a default printer in the list findText gives -1, and max turns that into the first
    // entry.
    f.cbImpressoras->setCurrentIndex(std::max(0, f.cbImpressoras->findText(QPrinterInfo::defaultPrinterName())));
    f.btnImprimir->setFocus();
    QTest::keyClick(f.btnImprimir, Qt::Key_Return);
    // The two rows left fit on one page.
    EXPECT_EQ(pdv::test::PaginasDoPdf(pdf), 1);
    EXPECT_TRUE(pdv::test::TextoDoPdf(pdf).contains(QStringLiteral("CAFE")));
    // Runs only when PDV_SCREENSHOTS names a folder; it checks nothing.
    if (!qEnvironmentVariable("PDV_SCREENSHOTS").isEmpty())
        f.grab().save(qEnvironmentVariable("PDV_SCREENSHOTS") + QStringLiteral("/etiquetas_forts.png"));
    // The quantity answered is kept between 1 and 9999.
    const struct {
        const char* resposta;
        size_t linhas;
    } quantidades[] = {{"10000", 9999}, {"0", 1}, {"-3", 1}};
    for (const auto& q : quantidades) {
        // Clearing the queue first makes its size the count of this answer alone. The search
        // results stay, so row 0 can be added again without a new search.
        f.LimparClick();
        modal->expectInput(QString::fromLatin1(q.resposta), QStringLiteral("Confirme a quantidade"));
        f.AdicionarResultado(0);
        EXPECT_EQ(f.cdsProduto.size(), q.linhas) << q.resposta;
    }
}
