// The history reports on a real database: which sales, NF-e and purchases
// each statement lists, the totals and the filter line, and each template
// printed to a PDF read back with pdftotext.
#include "sale/SaleFixture.h"

#include "backoffice/uParametros.h"
#include "platform/db/Query.h"
#include "platform/report/Relatorio.h"
#include "platform/ui/ModalTesting.h"
#include "support/PdfFerramentas.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QTest>

using pdv::Currency;
using namespace pdv::backoffice;

namespace {

// Seeds one small history that the tests below compare with exact lists and totals, so a row added
// here changes what they expect. The sales kinds add up to 50 + 120 + 30 + 215 = 415,00, from
// sales 101, 104 and 105 and NF-e 900.
class RelatoriosHistoricoTest : public pdv::test::SaleFixture {
protected:
    void SetUp() override
    {
        // The base runs first because the inserts below need its database. Client 1 and payment
        // form 1 are used here but not inserted here.
        SaleFixture::SetUp();
        produto(50, "TELHA", "", "10.00");
        db.execute("insert into VENDEDORES (CODIGO, NOME) values (3, 'BETO')");
        db.execute("insert into PESSOA (CODIGO, EMPRESA, RAZAO, CLI, FORN, ATIVO) values (6, 1, 'CONSTRUTORA SOL', 'S', 'N', 'S')");
        db.execute("insert into PESSOA (CODIGO, EMPRESA, RAZAO, CLI, FORN, ATIVO) values (7, 1, 'DISTRIBUIDORA XY', 'N', 'S', 'S')");
        // Only F and G reach the report. Sales 102 (C) and 103 (A) share the client and the month
        // of 101, so nothing but the status keeps them out.
        const struct {
            int codigo;
            const char* situacao;
            int cliente;
            const char* data;
            const char* total;
        } vendas[] = {{101, "F", 6, "2026-03-02", "50"},  {102, "C", 6, "2026-03-03", "70"}, {103, "A", 6, "2026-03-04", "80"},
                      {104, "F", 1, "2026-04-10", "120"}, {105, "G", 6, "2026-05-01", "30"}};
        for (const auto& v : vendas) {
            db.execute("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, SITUACAO, ID_CLIENTE, FK_VENDEDOR, DATA_EMISSAO, SUBTOTAL, "
                       "DESCONTO, ACRESCIMO, TOTAL) values (:c, 1, :s, :cli, 3, :d, :t, 0, 0, :t)",
                       {{"c", v.codigo}, {"s", v.situacao}, {"cli", v.cliente}, {"d", QDate::fromString(v.data, Qt::ISODate)},
                        {"t", v.total}});
            // The sale's code doubles as the key of its item, which stays unique only while a sale
            // has a single item.
            db.execute("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, TOTAL) values (:c, :c, 1, 50, "
                       "1, :t, :t)", {{"c", v.codigo}, {"t", v.total}});
        }
        db.execute("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, VALOR) values (1, 101, 1, 50)");
        // NF-e 900 (number 17) stands alone; NF-e 901 belongs to sale 101.
        db.execute("insert into NFE_MASTER (CODIGO, NUMERO, SITUACAO, GERA_ES, ID_CLIENTE, FK_VENDEDOR, DATA_EMISSAO, SUBTOTAL, "
                   "DESCONTO, FRETE, TOTAL) values (900, 17, '2', 'S', 6, 3, '2026-03-05', 200, 0, 15, 215)");
        // FKVENDA ties this NF-e to sale 101, for the same 50. Listing both would count that money
        // twice and give 465,00 instead of 415,00.
        db.execute("insert into NFE_MASTER (CODIGO, NUMERO, SITUACAO, GERA_ES, ID_CLIENTE, DATA_EMISSAO, TOTAL, FKVENDA) "
                   "values (901, 18, '2', 'S', 6, '2026-03-05', 50, 101)");
        // 20 x 10 = 200 matches the NF-e's subtotal; the other 15 of its total of 215 is freight
        // and belongs to no item.
        db.execute("insert into NFE_DETALHE (CODIGO, FKNFE, ITEM, ID_PRODUTO, QTD, PRECO, TOTAL) values (1, 900, 1, 50, 20, 10, 200)");
        db.execute("insert into CRECEBER (CODIGO, FK_NFE, VALOR) values (1, 900, 215)");
        // Purchases: supplier 7 is one; person 6 is not flagged as supplier.
        db.execute("insert into COMPRA (ID, FORNECEDOR, NR_NOTA, DTEMISSAO, DTENTRADA, STATUS, TOTAL) values "
                   "(1, 7, '555', '2026-02-01', '2026-02-03', 'F', 300)");
        db.execute("insert into COMPRA (ID, FORNECEDOR, NR_NOTA, DTEMISSAO, DTENTRADA, STATUS, TOTAL) values "
                   "(2, 6, '556', '2026-02-05', '2026-02-06', 'F', 90)");
        // Same supplier as purchase 1 and a date in the same month, so only status A keeps this
        // one out of both reports.
        db.execute("insert into COMPRA (ID, FORNECEDOR, NR_NOTA, DTEMISSAO, DTENTRADA, STATUS, TOTAL) values "
                   "(3, 7, '557', '2026-02-07', '2026-02-08', 'A', 10)");
        db.execute("insert into COMPRA_ITENS (CODIGO, FK_COMPRA, ITEM, FK_PRODUTO, QTD, VL_UNITARIO, VL_ITEM) values "
                   "(1, 1, 1, 50, 30, 10, 300)");
    }
    // Reads one column as text in row order, so a comparison checks the sorting as well as the
    // contents. A field the row lacks gives an empty string, not a shorter list.
    QStringList numeros(const pdv::report::Dados& d, const QString& conjunto, const QString& campo)
    {
        QStringList r;
        for (const QVariantMap& m : d.conjunto(conjunto)) r << m.value(campo).toString();
        return r;
    }
};

TEST_F(RelatoriosHistoricoTest, VendasSemCanceladasAbertasNemNFeDeVenda)
{
    FiltroHistorico f{.vtipo = "1", .ordem = "DATA"};
    auto d = DadosHistorico(*dados, f);
    // Sales and NF-e are merged into one list by date, and the NF-e shows its number 17, not its
    // key 900.
    EXPECT_EQ(numeros(d, "frxDBRel", "NUMERO"), QStringList({"101", "17", "104", "105"}));
    EXPECT_EQ(d.variavel("TTOTAL").toString(), "415,00");
    f.ordem = "VALOR";
    // By value the largest comes first: 215, 120, 50, 30.
    EXPECT_EQ(numeros(DadosHistorico(*dados, f), "frxDBRel", "NUMERO"), QStringList({"17", "104", "101", "105"}));
    f.cliente = 6;
    f.periodo = true;
    f.inicio = QDate(2026, 3, 1);
    f.fim = QDate(2026, 3, 31);
    // Client 6 in March drops 104 (client 1, April) and 105 (May).
    EXPECT_EQ(numeros(DadosHistorico(*dados, f), "frxDBRel", "NUMERO"), QStringList({"17", "101"}));
    // The NF-e's surcharge and its payments and items, found by its key.
    f.detalhado = true;
    d = DadosHistorico(*dados, f);
    const auto rel = d.conjunto("frxDBRel");
    // Stops here on a wrong count, since the rows are indexed below. The order is still by value,
    // so row 0 is the NF-e and row 1 is sale 101.
    ASSERT_EQ(rel.size(), 2);
    EXPECT_EQ(pdv::db::toCurrency(rel[0].value("ACRESCIMO"), 2), Currency(15));
    // The suffix of a detail dataset is the row's position in frxDBRel, not a key: ".0" holds the
    // NF-e's items and ".1" below the payments of sale 101.
    EXPECT_EQ(numeros(d, "frxDBItensNFe.0", "QTD").size(), 1);
    EXPECT_EQ(numeros(d, "frxDBFPG_NFE.0", "DESCRICAO"), QStringList({"A PRAZO"}));
    EXPECT_EQ(numeros(d, "frxDBFPG.1", "DESCRICAO"), QStringList({"DINHEIRO"}));
    // The client and the period still match two rows, so the empty list comes from the seller
    // alone.
    f.vendedor = 99;
    EXPECT_TRUE(DadosHistorico(*dados, f).conjunto("frxDBRel").isEmpty());
}

// The summary purchase report lists suppliers flagged as such; the detailed
// one every supplier.
TEST_F(RelatoriosHistoricoTest, ComprasResumoSoFornecedoresDetalheTodos)
{
    FiltroHistorico f{.vtipo = "3", .ordem = QString::fromUtf8("EMISSÃO")};
    EXPECT_EQ(numeros(DadosHistorico(*dados, f), "frxDBCompra", "ID"), QStringList({"1"}));
    f.detalhado = true;
    const auto d = DadosHistorico(*dados, f);
    EXPECT_EQ(numeros(d, "frxDBCompraD", "ID"), QStringList({"1", "2"}));
    EXPECT_EQ(numeros(d, "frxDBItensCO.0", "DESCRICAO"), QStringList({"TELHA"}));
    f.ordem = "VALOR";
    f.periodo = true;
    f.inicio = QDate(2026, 2, 4);
    f.fim = QDate(2026, 2, 28);
    // Purchase 1 was issued on 1 February and entered on the 3rd, both before this period, which
    // leaves purchase 2.
    EXPECT_EQ(numeros(DadosHistorico(*dados, f), "frxDBCompraD", "ID"), QStringList({"2"}));
    f.ordem = "ENTRADA";
    f.inicio = QDate(2026, 2, 3);
    f.fim = QDate(2026, 2, 3);
    // The order also picks the date the period applies to. Purchase 1 entered on 3 February but
    // was issued on the 1st, so this one-day period finds it only by its entry date.
    EXPECT_EQ(numeros(DadosHistorico(*dados, f), "frxDBCompraD", "ID"), QStringList({"1"}));
}

// Each kind, summary and detailed, to a PDF, read back.
TEST_F(RelatoriosHistoricoTest, CadaModeloEmPdf)
{
    const struct {
        const char* tipo;
        bool detalhado;
        const char* titulo;
        const char* contem;
    } casos[] = {{"1", false, "Histórico de Vendas", "CONSTRUTORA SOL"},
                 {"1", true, "Histórico de Vendas - Detalhado", "TELHA"},
                 {"2", false, "Histórico de Vendas", "BETO"},
                 {"4", true, "Histórico de Vendas - Detalhado", "A PRAZO"},
                 {"3", false, "Histórico de Compras", "DISTRIBUIDORA XY"},
                 {"3", true, "Histórico de Compras - Detalhado", "TELHA"}};
    // Numbers the files hist1.pdf to hist6.pdf, so a case never reads back the PDF of the one
    // before.
    int n = 0;
    for (const auto& k : casos) {
        // Wrapping "3" in a QString makes this compare text; two plain char pointers would compare
        // addresses.
        FiltroHistorico f{.vtipo = k.tipo, .detalhado = k.detalhado, .ordem = k.tipo == QString("3") ? QString::fromUtf8("EMISSÃO") : "DATA",
                          .parametro = " CLIENTE:<todos os clientes>"};
        const QString pdf = pdv::test::scratchDir() + QString("/hist%1.pdf").arg(++n);
        pdv::report::GravarPDF(RelatorioHistorico(*dados, f), pdf);
        const QString texto = pdv::test::TextoDoPdf(pdf);
        EXPECT_TRUE(texto.contains(QString::fromUtf8(k.titulo))) << k.tipo << texto.toStdString();
        EXPECT_TRUE(texto.contains(QString::fromUtf8(k.contem))) << k.tipo << texto.toStdString();
        EXPECT_TRUE(texto.contains("CLIENTE:<todos os clientes>")) << k.tipo;
        // No client, seller or period is set, so the sales kinds all print the full total;
        // purchases have a total of their own.
        if (k.tipo != QString("3")) { EXPECT_TRUE(texto.contains("415,00")) << k.tipo; }
    }
}

// The form: panels and order choices of each kind; the filter line; F4 to
// the preview.
TEST_F(RelatoriosHistoricoTest, FormularioPorTipo)
{
    TFrmParametros f(*dados);
    f.vtipo = "3";
    f.FormShow();
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Histórico de Compras"));
    // The form is not shown in this test, so isVisible would be false for every panel; isVisibleTo
    // tells whether the panel would appear along with the form.
    EXPECT_FALSE(f.pnCliente->isVisibleTo(&f));
    EXPECT_TRUE(f.pnFornecedor->isVisibleTo(&f));
    EXPECT_EQ(f.cbOrdem->count(), 3);
    EXPECT_EQ(f.cbFornecedor->itemText(0), "<todos os fornecedores>");
    // The entry for all suppliers plus person 7; person 6 is not flagged as a supplier and stays
    // out.
    EXPECT_EQ(f.cbFornecedor->count(), 2);
    f.vtipo = "4";
    // The same form is shown again for another kind, so FormShow has to bring back the panels the
    // previous kind hid.
    f.FormShow();
    EXPECT_TRUE(f.pnCliente->isVisibleTo(&f));
    EXPECT_TRUE(f.pnVendedor->isVisibleTo(&f));
    EXPECT_EQ(f.edtInicio->date().day(), 1);
    f.cbVendedor->setCurrentIndex(f.cbVendedor->findText("BETO"));
    f.chkPeriodo->setChecked(true);
    f.edtInicio->setDate(QDate(2026, 3, 1));
    f.edtFim->setDate(QDate(2026, 3, 31));
    EXPECT_EQ(f.filtro().parametro, QString::fromUtf8(" CLIENTE:<todos os clientes> VENDEDOR:BETO | PERÍODO DE:01/03/2026 ATÉ "
                                                      "31/03/2026"));
    // The answer to the preview is registered before the click, because the modal dialog holds up
    // the call that opens it.
    modal->expectForm([](QDialog& d) { d.reject(); }, "frmVisualizarRelatorio");
    f.btnImprimirClick();
    f.vtipo = "9";
    f.FormShow();
    EXPECT_FALSE(f.pnTipo->isVisibleTo(&f));
}

// F4 prints whichever control has the focus: a list or a calendar that has
// it does not open instead.
TEST_F(RelatoriosHistoricoTest, F4ImprimeComOFocoEmQualquerCampo)
{
    TFrmParametros f(*dados);
    f.vtipo = "2";
    // Keyboard focus needs a window really on screen, unlike the panel checks of the previous
    // test.
    f.show();
    f.FormShow();
    for (QWidget* w : std::initializer_list<QWidget*>{f.cbTipo, f.cbVendedor, f.edtInicio, f.chkPeriodo, f.cbOrdem}) {
        SCOPED_TRACE(w->objectName().toStdString());
        // The preview took the activation: the form gets it back.
        f.activateWindow();
        // focusWidget reports the control only while its window is active, so the key is not sent
        // before that.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        w->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), w);
        modal->expectForm([](QDialog& d) { d.reject(); }, "frmVisualizarRelatorio");
        QTest::keyClick(w, Qt::Key_F4);
        // Nothing left pending means the preview did open for this control. The next check matters
        // because F4 is also the key with which a QComboBox opens its list.
        EXPECT_EQ(modal->pending(), 0u);
        for (QComboBox* cb : {f.cbTipo, f.cbVendedor, f.cbOrdem}) EXPECT_FALSE(cb->view()->isVisible());
        EXPECT_TRUE(f.isVisible());
    }
}

}  // namespace
