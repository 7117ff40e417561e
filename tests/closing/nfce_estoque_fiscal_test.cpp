// Fiscal stock at the NFC-e issue: items whose product lacks fiscal stock are
// shown in the substitution dialog (driven through the modal layer); without
// substitutes the issue is refused and nothing is written; with them the
// NFC-e carries the substitute while the sale keeps its product, and the DAV
// receipt with the real items follows the fiscal receipt on the printer
// (a capture file). The DAV lines are checked as a table.
#include "closing/Fechamento.h"
#include "closing/uEmissaoNFCe.h"
#include "closing/uEstoque_FI_Insuficiente.h"
#include "closing/uFechaVenda.h"
#include "core/Udados.h"
#include "core/schema/TabelasImpressao.h"
#include "nfe_componente/KitNFe.h"
#include "nfe_componente/KitNFeNotasFiscais.h"
#include "platform/db/Query.h"
#include "platform/host/Host.h"
#include "platform/ui/ModalTesting.h"
#include "support/Arquivos.h"
#include "support/SefazStandIn.NFCe.h"
#include "support/SefazStandIn.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QApplication>
#include <QKeyEvent>

using namespace pdv::closing;
using namespace pdv::dfe;
using pdv::test::SefazStandIn;

namespace {

// Name given to expectForm together with each handler for the substitution dialog.
const char* kDialogo = "frmEstoque_FI_Insuficiente";

// A key as the operator presses it on the dialog.
void tecla(QDialog& dlg, Qt::Key k)
{
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(&dlg, &e);
}

// A file that is missing or can't be opened gives an empty array, so a content check on it fails
// as a normal test failure.
QByteArray lido(const QString& arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test gets a company that controls fiscal stock, five products, a printer that writes to a
// file and an authority that authorises. A test calls venda, queues its dialog and message
// handlers and then issues, because the dialog opens inside EmiteNFCe and the handlers must be
// waiting by then.
class EstoqueFiscalTest : public pdv::test::DadosFixture {
protected:
    static void SetUpTestSuite()
    {
        certs = pdv::test::GerarCertificados(std::string(PDV_TEST_BINARY_DIR) + "/certs-estoque", "11222333000181");
    }
    void SetUp() override
    {
        DadosFixture::SetUp();
        dados->nometerminal = "CX01";
        dados->idEmpresa = 1;
        // LinhasDAV reads this flag: on a cashier terminal the receipt has the payment block, on
        // another it is left out.
        dados->TerminalCaixa = true;
        // Has to come before the VENDAS_TERMINAIS insert below, which fills the printer columns.
        pdv::core::schema::ensureColunasImpressora(db);
        // EXIBE_ESTOQUE_FISCAL 'S' turns the stock check on. A later test sets it to 'N' to show
        // that the question is then skipped.
        db.execute("insert into EMPRESA (CODIGO, RAZAO, FANTASIA, CNPJ, IE, ENDERECO, NUMERO, BAIRRO, CIDADE, UF, CEP, "
                   "FONE, ID_UF, ID_CIDADE, CRT, EXIBE_ESTOQUE_FISCAL, INFORMAR_GTIN) values (1, 'LOJA TESTE LTDA', "
                   "'LOJA TESTE', '11.222.333/0001-81', '111.222.330.446', 'RUA A', '10', 'CENTRO', 'SAO PAULO', "
                   "'SP', '01001-000', '(11) 3333-4444', 35, 3550308, 1, 'S', 'N')");
        db.execute("insert into VENDAS_PARAMETROS (EMPRESA, AMBIENTE, TIPO_APLICATIVO, CLIENTE_PADRAO) values (1, 0, 'N', 1)");
        db.execute("insert into PESSOA (CODIGO, RAZAO, FONE1) values (1, 'CONSUMIDOR', '1133334444')");
        // The test's name is part of the path, so tests don't share a capture file.
        captura = QString::fromStdString(std::string(PDV_TEST_BINARY_DIR)) + "/estoque-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".prn";
        // A capture left by an earlier run would spoil the checks that nothing has been printed
        // yet.
        QFile::remove(captura);
        // With the "FILE:" prefix in PORTA the print job ends up in the capture file instead of on
        // a device.
        db.execute("insert into VENDAS_TERMINAIS (NOME, EMPRESA, SERIE, NUMERACAO_INICIAL, TIPOIMPRESSORA, MODELO, "
                   "PORTA, COLUNAS) values ('CX01', 1, '1', '1', '2', 'EPSON', :p, 40)",
                   {{"p", "FILE:" + captura}});
        db.execute("insert into VENDEDORES (CODIGO, NOME, ATIVO) values (1, 'JOANA', 'S')");
        db.execute("insert into IBPT (CODIGO, NACIONALFEDERAL, IMPORTADOSFEDERAL, ESTADUAL, MUNICIPAL) "
                   "values ('19059090', '4.20', '6.10', '18.00', '0.00')");
        // 10 and 20 lack fiscal stock for a sale of 2; 30 and 40 may stand in
        // for them (fiscal stock above 1); 50 has exactly 1, which is not enough.
        struct P {
            int codigo;
            const char* descricao;
            const char* fiscal;
        };
        // QTD_ATUAL is 10 for all five, so the products differ in fiscal stock and not in real
        // stock. They share one NCM, which the single IBPT row covers.
        for (const P& p : {P{10, "PAO DE FORMA", "0"}, P{20, "BOLO DE FUBA", "0.5"}, P{30, "ACUCAR CRISTAL", "5"},
                           P{40, "FARINHA", "9"}, P{50, "SAL", "1"}})
            db.execute("insert into PRODUTO (CODIGO, DESCRICAO, CODBARRA, UNIDADE, NCM, CFOP, CSTICMS, CSOSN, CSTS, "
                       "ALIQ_ICM, ALIQ_PIS, ALIQ_COF, QTD_FISCAL, QTD_ATUAL) values (:c, :d, 'SEM GTIN', 'UN', "
                       "'19059090', '5102', '000', '102', '49', 0, 0, 0, :f, 10)",
                       {{"c", p.codigo}, {"d", p.descricao}, {"f", p.fiscal}});
        db.execute("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO) values (1, 'DINHEIRO', 'D')");

        sefaz = std::make_unique<SefazStandIn>(certs);
        pasta = pdv::test::PastaDoTeste("estoque-");
        pdv::test::ConfigurarNFCe(nfe, certs, pdv::test::EscreverServicosNFCe(*sefaz, pasta), pasta);
        pdv::test::ResponderEmOperacao(*sefaz);
        pdv::test::ResponderAutorizando(*sefaz);
    }

    // A sale of two units of each product, 4.25 each, paid in cash.
    void venda(int codigo, const std::vector<int>& produtos)
    {
        // Each product adds 2 x 4.25 = 8.50, so a sale of two products totals 17.00. The cash paid
        // equals the total and the change is 0.
        const int n = int(produtos.size());
        db.execute("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, ID_CLIENTE, FK_VENDEDOR, DATA_EMISSAO, SUBTOTAL, "
                   "DESCONTO, ACRESCIMO, TOTAL, DINHEIRO, TROCO, SITUACAO) values (:c, 1, 1, 1, current_date, :t, 0, 0, "
                   ":t, :t, 0, 'X')",
                   {{"c", codigo}, {"t", 8.5 * n}});
        // The item key is the sale's code times 10 plus the index: sale 2 has items 20 and 21,
        // sale 12 has 120 and 121. Tests use these keys with similar(), where they are easily
        // mistaken for product codes.
        for (int i = 0; i < n; ++i)
            db.execute("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, VALOR_ITEM, VDESCONTO, "
                       "ACRESCIMO, TOTAL, UNIDADE) values (:k, :c, :i, :p, 2, 4.25, 8.50, 0, 0, 8.50, 'UN')",
                       {{"k", codigo * 10 + i}, {"c", codigo}, {"i", i + 1}, {"p", produtos[std::size_t(i)]}});
        db.execute("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, VALOR) values (:c, :c, 1, :t)",
                   {{"c", codigo}, {"t", 8.5 * n}});
    }
    // Takes the key of the sale item, not a product code. The result is null while the item has no
    // substitute.
    QVariant similar(int item) { return db.scalar("select ID_PRODUTO_SIMILAR from VENDAS_DETALHE where CODIGO = :c", {{"c", item}}); }
    int autorizacoes() const
    {
        int n = 0;
        for (const auto& p : sefaz->Pedidos()) n += p.caminho.find("autorizacao") != std::string::npos;
        return n;
    }

    static pdv::test::CertificadosTeste certs;
    // Held by pointer so that a test can destroy it early and leave the kit without an authority.
    std::unique_ptr<SefazStandIn> sefaz;
    TKitNFe nfe;
    std::string pasta;
    QString captura;
};
pdv::test::CertificadosTeste EstoqueFiscalTest::certs;

}  // namespace

// Sale 1 has one item without fiscal stock and one with enough. Leaving the dialog by Escape must
// stop the issue before anything is stored, sent or printed.
TEST_F(EstoqueFiscalTest, EscapeSemSubstitutoRecusaEmissaoENadaGrava)
{
    venda(1, {10, 30});
    modal->expectForm(
        [](QDialog& dlg) {
            auto& f = static_cast<TfrmEstoque_FI_Insuficiente&>(dlg);
            EXPECT_EQ(f.windowTitle(), "Lista de Produtos com Estoque Fiscal Insuficiente");
            ASSERT_EQ(f.DBGrid1->rowCount(), 1);  // 30 has stock for its 2 units
            EXPECT_EQ(f.DBGrid1->item(0, 1)->text(), "10");
            EXPECT_EQ(f.DBGrid1->item(0, 2)->text(), "PAO DE FORMA");
            // Column 4 shows the fiscal stock of the product, 0 here, and not the quantity sold.
            EXPECT_EQ(f.DBGrid1->item(0, 4)->text(), "0");
            EXPECT_EQ(f.btnCorrigir->text(), "F5  Corrigir Produtos");
            tecla(dlg, Qt::Key_Escape);
            EXPECT_FALSE(dlg.isVisible());
            EXPECT_FALSE(f.substituiu);  // the dialog answers: no substitutes
        },
        kDialogo);

    // Through the closing's fiscal seam: the refusal reaches the closing as
    // its error and the sale stays open.
    ServicosFechamento sv;
    // The lambda reports success unless EmiteNFCe throws. The exception passes through it, which
    // is how the refusal gets to cxTransmitir and from there to the test.
    sv.emissaoFiscal = [this](pdv::core::TDados& d, int v) {
        EmiteNFCe(d, nfe, v);
        return Desfecho::feito();
    };
    TFechamento f(*dados, 1, sv);
    try {
        f.cxTransmitir();
        ADD_FAILURE() << "issue not refused";
    } catch (const ErroFechamento& e) {
        EXPECT_EQ(e.mensagem(), "Existem produtos sem estoque fiscal!");
    }
    // The refusal has to leave no trace: the sale keeps the situation 'X' it was inserted with, no
    // NFC-e row exists, the item has no substitute, and no request or print went out.
    EXPECT_FALSE(f.vFinalizou);
    EXPECT_EQ(db.scalar("select SITUACAO from VENDAS_MASTER where CODIGO = 1").toString(), "X");
    EXPECT_EQ(db.scalar("select count(*) from NFCE_MASTER").toInt(), 0);
    EXPECT_TRUE(similar(10).isNull());
    EXPECT_EQ(autorizacoes(), 0);
    EXPECT_FALSE(QFile::exists(captura));
}

// Takes the path where the operator accepts the substitution, and compares what each place then
// holds: the sale items, the NFC-e rows, the XML and the two DAV outputs.
TEST_F(EstoqueFiscalTest, F5DaOPrimeiroProdutoComEstoqueFiscalAoDocumentoEImprimeODav)
{
    // Both products fall short of the 2 units sold, with 0 and 0.5, so the dialog lists two rows.
    venda(2, {10, 20});
    modal->expectForm(
        [](QDialog& dlg) {
            auto& f = static_cast<TfrmEstoque_FI_Insuficiente&>(dlg);
            EXPECT_EQ(f.DBGrid1->rowCount(), 2);
            tecla(dlg, Qt::Key_F5);
            EXPECT_FALSE(dlg.isVisible());
            // The result is checked as well as the visibility, because Escape closes the dialog
            // too.
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
        },
        kDialogo);
    modal->expectMessage("Produtos alterados com sucesso!");

    // This file sits beside the executable under a fixed name, so one left by another test has to
    // be removed before its absence can mean anything.
    const QString caixa = pdv::host::besideExecutable("caixa.txt");
    QFile::remove(caixa);
    bool fiscalAntesDoDav = false;
    OpcoesNFCe op;
    // The callback runs at the moment of the fiscal receipt. If neither DAV file exists by then,
    // the DAV can't have been printed first.
    op.imprimir = [&](TKitNFe&, ResultadoNFCe r) {
        EXPECT_EQ(r, ResultadoNFCe::Autorizada);
        fiscalAntesDoDav = !QFile::exists(captura) && !QFile::exists(caixa);
    };
    const RetornoNFCe r = EmiteNFCe(*dados, nfe, 2, op);
    ASSERT_EQ(r.resultado, ResultadoNFCe::Autorizada) << r.motivo.toStdString();
    EXPECT_TRUE(r.mudouEstoque);

    // Every item gets the first product of the list; the sale keeps its own.
    EXPECT_EQ(similar(20).toInt(), 30);
    EXPECT_EQ(similar(21).toInt(), 30);
    // The inner query sorts by ITEM so that the joined text has a fixed order to compare.
    EXPECT_EQ(db.scalar("select list(ID_PRODUTO, ',') from (select ID_PRODUTO from VENDAS_DETALHE where FKVENDA = 2 "
                        "order by ITEM)")
                  .toString(),
              "10,20");
    pdv::db::Query d(db, "select d.ID_PRODUTO from NFCE_DETALHE d join NFCE_MASTER m on m.CODIGO = d.FKVENDA where "
                         "m.FK_VENDA = 2 order by d.ITEM");
    d.open();
    // Both NFC-e rows must carry the substitute. The loop moves the cursor together with the
    // index.
    for (int i = 0; i < 2; ++i, d.next()) EXPECT_EQ(d.asInt("ID_PRODUTO"), 30) << i;
    const std::string xml = db.scalar("select XML from NFCE_MASTER where FK_VENDA = 2").toString().toStdString();
    // Code, GTIN and description must all come from the substitute. A mix of the two products
    // would make the document describe something that does not exist.
    EXPECT_NE(xml.find("<cProd>30</cProd><cEAN>SEM GTIN</cEAN><xProd>ACUCAR CRISTAL</xProd>"), std::string::npos);
    EXPECT_EQ(xml.find("PAO DE FORMA"), std::string::npos);
    EXPECT_EQ(pdv::db::toCurrency(db.scalar("select QTD_FISCAL from PRODUTO where CODIGO = 30"), 3), pdv::Currency(3));
    EXPECT_EQ(pdv::db::toCurrency(db.scalar("select QTD_FISCAL from PRODUTO where CODIGO = 10"), 3), pdv::Currency(0));

    // The DAV came after the fiscal receipt, with the products really sold.
    EXPECT_TRUE(fiscalAntesDoDav);
    const QByteArray impresso = lido(captura);
    EXPECT_TRUE(impresso.contains("PAO DE FORMA")) << impresso.left(300).toStdString();
    EXPECT_TRUE(impresso.contains("BOLO DE FUBA"));
    // The substitute belongs to the fiscal document and must not show up on the receipt of the
    // real items.
    EXPECT_FALSE(impresso.contains("ACUCAR"));
    EXPECT_TRUE(impresso.contains("DOCUMENTO NAO FISCAL"));
    const QString texto = QString::fromUtf8(lido(caixa));
    // The text file holds the lines with their layout tags, so the tags are part of what is
    // searched for.
    EXPECT_TRUE(texto.contains("<c>10     PAO DE FORMA")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("<ce>DAV No. 2</ce>"));
}

// With 30 and 40 lowered to 1, no product has fiscal stock above 1, since 50 has exactly 1
// already. The correction then finds nothing to offer, and the operator can still leave by Escape.
TEST_F(EstoqueFiscalTest, SemProdutoComEstoqueFiscalODialogoFicaAberto)
{
    db.execute("update PRODUTO set QTD_FISCAL = 1 where CODIGO in (30, 40)");
    venda(3, {10});
    modal->expectForm(
        [](QDialog& dlg) {
            auto& f = static_cast<TfrmEstoque_FI_Insuficiente&>(dlg);
            f.btnCorrigir->click();
            // The click has been handled in full when it returns, message included, so these lines
            // see the state the operator is left with.
            EXPECT_TRUE(dlg.isVisible());
            EXPECT_TRUE(f.btnCorrigir->isEnabled());
            tecla(dlg, Qt::Key_Escape);
            EXPECT_FALSE(f.substituiu);
        },
        kDialogo);
    // Queued after the form handler but still before the issue, which is what triggers both.
    modal->expectMessage("Não existem produtos com Estoque Fiscal!");
    EXPECT_THROW(EmiteNFCe(*dados, nfe, 3), ErroFechamento);
    // 30 is the first item of sale 3 here (3 x 10 + 0), not product 30.
    EXPECT_TRUE(similar(30).isNull());
    EXPECT_EQ(db.scalar("select count(*) from NFCE_MASTER").toInt(), 0);
}

TEST_F(EstoqueFiscalTest, ComEstoqueOuSemControleNaoPergunta)
{
    // Enough fiscal stock: no dialog and no DAV after the receipt.
    venda(4, {30});
    OpcoesNFCe op;
    int recibos = 0;
    // Counts the fiscal receipts, to show that an issue without substitution prints exactly one.
    op.imprimir = [&](TKitNFe&, ResultadoNFCe) { ++recibos; };
    EXPECT_EQ(EmiteNFCe(*dados, nfe, 4, op).resultado, ResultadoNFCe::Autorizada);
    EXPECT_EQ(recibos, 1);
    // The company does not control fiscal stock: a product without it goes
    // to the NFC-e as sold.
    db.execute("update EMPRESA set EXIBE_ESTOQUE_FISCAL = 'N'");
    // Product 10 has no fiscal stock at all, so this sale would open the dialog if the company's
    // setting were ignored.
    venda(5, {10});
    EXPECT_EQ(EmiteNFCe(*dados, nfe, 5).resultado, ResultadoNFCe::Autorizada);
    EXPECT_EQ(db.scalar("select d.ID_PRODUTO from NFCE_DETALHE d join NFCE_MASTER m on m.CODIGO = d.FKVENDA where "
                        "m.FK_VENDA = 5")
                  .toInt(),
              10);
    // Covers both issues above: neither replaced an item, so neither may print a DAV.
    EXPECT_FALSE(QFile::exists(captura));
}

// Checks the receipt's text line by line, without an issue or a printer. One sale is compared in
// full, then a table of cases checks the lines that change with the terminal, the discount, the
// delivery option and the decimal sign.
TEST_F(EstoqueFiscalTest, LinhasDoDav)
{
    // These address fields are printed when the delivery option is on, so the full listing below
    // doesn't show them.
    db.execute("update PESSOA set CNPJ = '529.982.247-25', ENDERECO = 'RUA B', NUMERO = '5', BAIRRO = 'VILA', "
               "MUNICIPIO = 'OSASCO', UF = 'SP', CEP = '06000-000' where CODIGO = 1");
    // The name is longer than the receipt allows: it is expected cut to 20 characters, "CREDIARIO
    // DA LOJA CO".
    db.execute("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO) values (2, 'CREDIARIO DA LOJA COM NOME', 'F')");
    // 60 characters, to show that the description is cut to 45.
    db.execute("update PRODUTO set DESCRICAO = :d where CODIGO = 10", {{"d", QString(60, u'X')}});
    // Sale 6 (the first of the day): 10.00 of items less 3.00 of item
    // discounts, 7.00 in three instalments; sale 7 has a global discount.
    db.execute("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, ID_CLIENTE, FK_VENDEDOR, DATA_EMISSAO, SUBTOTAL, "
               "DESCONTO, ACRESCIMO, TOTAL, DINHEIRO, TROCO, SITUACAO, OBSERVACOES) values (6, 1, 1, 1, '2026-12-15', "
               "10, 0, 0, 7, 0, 0, 'F', 'ENTREGAR <APOS> 18H')");
    // The item of this sale also carries a discount of 3.00, so the case table can tell which one
    // is printed: 5.00 must appear and 3.00 must not.
    db.execute("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, ID_CLIENTE, FK_VENDEDOR, DATA_EMISSAO, SUBTOTAL, "
               "DESCONTO, ACRESCIMO, TOTAL, DINHEIRO, TROCO, SITUACAO) values (7, 1, 1, 1, '2026-12-15', 10, 5, 0, 5, "
               "10, 5, 'F')");
    // Each sale gets one item of 2.5 KG x 4 = 10, less 3 of discount, which leaves 7. The keys are
    // 60 and 70.
    for (int v : {6, 7})
        db.execute("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, VALOR_ITEM, VDESCONTO, "
                   "ACRESCIMO, TOTAL, UNIDADE) values (:k, :v, 1, 10, 2.5, 4, 10, 3, 0, 7, 'KG')",
                   {{"k", v * 10}, {"v", v}});
    db.execute("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, VALOR) values (61, 6, 2, 7)");
    // A payment of zero must not get a line: the expected text lists the credit sale alone and no
    // DINHEIRO.
    db.execute("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, VALOR) values (62, 6, 1, 0)");
    db.execute("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, VALOR) values (71, 7, 1, 10)");
    // 2.33 + 2.33 + 2.34 = 7.00, the value of the payment. Three instalments also show the layout
    // of two to a line, with the last one on its own.
    for (int i = 1; i <= 3; ++i)
        db.execute("insert into CRECEBER (CODIGO, FK_VENDA, DTVENCIMENTO, VALOR) values (:c, 6, :d, :v)",
                   {{"c", i}, {"d", QDate(2027, i, 15)}, {"v", i == 3 ? 2.34 : 2.33}});

    OpcoesDAV op;
    // Date, time and decimal sign are fixed here, so the result depends neither on the clock nor
    // on the system's settings.
    op.agora = QDateTime(QDate(2026, 12, 15), QTime(14, 30, 5));
    op.decimal = u'.';
    const QStringList caixa = LinhasDAV(*dados, 6, op);
    // The order of the lines counts, since the whole list is compared. In the note, the "<" of
    // "<APOS>" is wrapped in ignorar_tags so that it prints as text instead of being read as a
    // layout tag.
    const QStringList esperado = {
        "</ce><n>LOJA TESTE</n>",
        "RUA A,10",
        "CENTRO - SAO PAULO-SP",
        "Fone: (11) 3333-4444",
        "</linha_simples>",
        "<ce><n>VENDA/DIA: 001</n></ce>",
        "</linha_simples>",
        "<ce>DAV No. 6</ce>",
        "</linha_dupla>",
        "</ae>Cliente...: 0001=>CONSUMIDOR",
        "Telefone..: 1133334444 ",
        "Emitido em:15/12/2026",
        "Hora......:14:30:05",
        "Vendedor..:JOANA",
        "</linha_simples>",
        "<c><n>|COD|  |DESCRICAO| QTD|   |UND| |VL.UN|  |DESC|     |TOTAL|</c></n>",
        "</linha_simples>",
        "<c>10     " + QString(45, u'X') + "</c>",
        "<c>" + QString(21, u' ') + "2.5   KG    4.00      3.00        7.00</c>",
        "</linha_simples>",
        "<ae><n>SubtTotal..: 07.00",
        "Desconto...: 03.00",
        "Total......: 7.00",
        "Valor Pago.: 0.00",
        "Troco......: 0.00",
        "<mp_espaco>",
        "<n>***********Forma de pagamento***********</n>",
        "CREDIARIO DA LOJA CO: 7.00",
        "<n>****************Parcelas****************</n>",
        "15/01/2027 2.33 15/02/2027 2.33",
        "15/03/2027 2.34",
        "</linha_simples>",
        "ENTREGAR <ignorar_tags><</ignorar_tags>APOS> 18H",
        "</linha_simples>",
        "</linha_simples>",
        "<ce><n>DOCUMENTO NAO FISCAL</n></ce>",
        "<ce>!!DAV DEVE SER FINALIZADO!!</ce>",
        "<ce>**Obrigado Pela Preferência**</ce>",
        "</linha_dupla>",
        "</corte>",
    };
    EXPECT_EQ(caixa, esperado) << caixa.join('\n').toStdString();

    // A case names lines that must appear and lines that must not. It doesn't compare the whole
    // receipt, so that each case states just what its option changes.
    struct Caso {
        const char* nome;
        int venda;
        // caixa is copied to dados->TerminalCaixa and entrega to the options of the call.
        bool caixa, entrega;
        QChar decimal;
        QStringList tem, naoTem;
    };
    // Sale 7 has no CRECEBER rows, so the instalment heading must be missing. The pre-sale
    // terminal keeps the total and the instalments but drops subtotal, discount, amounts paid and
    // payment methods. The delivery case adds the customer's document and address, and its comma
    // must reach the quantity as well as the amounts.
    const Caso casos[] = {
        {"global discount wins over the items'", 7, true, false, u'.',
         {"<ce><n>VENDA/DIA: 002</n></ce>", "Desconto...: 05.00", "Valor Pago.: 10.00", "Troco......: 5.00"},
         {"Desconto...: 03.00", "<n>****************Parcelas****************</n>"}},
        {"pre-sale terminal", 6, false, false, u'.',
         {"Total......: 7.00", "15/01/2027 2.33 15/02/2027 2.33", "15/03/2027 2.34"},
         {"<ae><n>SubtTotal..: 07.00", "Desconto...: 03.00", "Valor Pago.: 0.00", "Troco......: 0.00",
          "<n>***********Forma de pagamento***********</n>", "CREDIARIO DA LOJA CO: 7.00"}},
        {"delivery with the system's comma", 6, true, true, u',',
         {"CNPJ/CPF..:529.982.247-25", "Endereco..: RUA B,5", "Comp......:", "Bairro....: VILA",
          "Cidade....: OSASCO-SP", "CEP.......: 06000-000", "<ae><n>SubtTotal..: 07,00", "Desconto...: 03,00",
          "<c>" + QString(21, u' ') + "2,5   KG    4,00      3,00        7,00</c>"},
         {}},
    };
    for (const Caso& k : casos) {
        // Adds the case's name to a failure message, as the checks are the same lines of code for
        // all cases.
        SCOPED_TRACE(k.nome);
        // Set on each pass, because dados outlives the loop and would carry the previous case's
        // value over.
        dados->TerminalCaixa = k.caixa;
        // Starts from a copy of op to keep the fixed time.
        OpcoesDAV o = op;
        o.entrega = k.entrega;
        o.decimal = k.decimal;
        const QStringList l = LinhasDAV(*dados, k.venda, o);
        for (const QString& t : k.tem) EXPECT_TRUE(l.contains(t)) << t.toStdString() << "\n" << l.join('\n').toStdString();
        for (const QString& t : k.naoTem) EXPECT_FALSE(l.contains(t)) << t.toStdString();
    }
}

// Calls ImprimeDAV directly, since no NFC-e is needed for this. A printer that can't be opened
// gives a message and no exception, and the receipt is still in the text file.
TEST_F(EstoqueFiscalTest, DavSemImpressoraFicaNoArquivoEAvisa)
{
    venda(8, {10});
    // The directory does not exist, so opening the port fails.
    db.execute("update VENDAS_TERMINAIS set PORTA = '/nao/existe/cupom.prn'");
    const QString caixa = pdv::host::besideExecutable("caixa.txt");
    QFile::remove(caixa);
    modal->expectMessage("Erro ao imprimir!");
    const QStringList l = ImprimeDAV(*dados, 8);
    // The file must equal the returned lines, each ended by a line feed, the last one included.
    EXPECT_EQ(QString::fromUtf8(lido(caixa)), l.join('\n') + '\n');
    EXPECT_TRUE(pdv::testes::SoDoUsuario(caixa.toStdString()));
    EXPECT_TRUE(l.contains("<ce>DAV No. 8</ce>"));
}

TEST_F(EstoqueFiscalTest, DuplicidadeAutorizadaNaConsultaImprimeOsDoisRecibos)
{
    // The authority already holds the document: the send answers 539 and
    // the protocol query authorises it.
    std::string chave, digest;
    // The key and digest are unknown until the kit has signed the document, so this handler takes
    // them from the request. The query handler below shares both variables by reference and has to
    // run after this one.
    sefaz->Responder("/autorizacao", [&](const pdv::test::PedidoRecebido& p) {
        const auto docs = SefazStandIn::DocumentosDoPedido(p.corpo);
        if (!docs.empty()) std::tie(chave, digest) = docs.front();
        return SefazStandIn::Envelope("NFeAutorizacao4",
                                      SefazStandIn::RetEnviNFeSincrono(p.corpo, 539, "Rejeicao: Duplicidade de NF-e"));
    });
    // The protocol repeats the key and digest just received, so that it belongs to the document
    // that was sent. Its number is the one expected in PROTOCOLO further down.
    sefaz->Responder("/consulta", [&](const pdv::test::PedidoRecebido&) {
        return SefazStandIn::Envelope("NFeConsultaProtocolo4",
                                      SefazStandIn::RetConsSitNFe(chave, 100, "Autorizado o uso da NF-e",
                                                                  SefazStandIn::ProtNFe(chave, digest, 100,
                                                                                        "Autorizado o uso da NF-e",
                                                                                        "135250000000777")));
    });
    venda(9, {10});
    modal->expectForm([](QDialog& dlg) { tecla(dlg, Qt::Key_F5); }, kDialogo);
    modal->expectMessage("Produtos alterados com sucesso!");
    int recibos = 0;
    OpcoesNFCe op;
    op.imprimir = [&](TKitNFe&, ResultadoNFCe r) {
        EXPECT_EQ(r, ResultadoNFCe::Autorizada);
        // At the fiscal receipt the DAV must not be printed yet, the same order as when the first
        // send is authorised.
        EXPECT_FALSE(QFile::exists(captura));
        ++recibos;
    };
    const RetornoNFCe r = EmiteNFCe(*dados, nfe, 9, op);
    EXPECT_EQ(r.resultado, ResultadoNFCe::Autorizada) << r.motivo.toStdString();
    EXPECT_EQ(db.scalar("select SITUACAO from NFCE_MASTER where FK_VENDA = 9").toString(), "T");
    // The number comes from the query's answer, which shows that the row was completed from there
    // and not from the rejected send.
    EXPECT_EQ(db.scalar("select PROTOCOLO from NFCE_MASTER where FK_VENDA = 9").toString(), "135250000000777");
    EXPECT_EQ(recibos, 1);
    EXPECT_TRUE(lido(captura).contains("PAO DE FORMA"));
}

// When the authority can't be reached the document is issued in contingency. Substitution, fiscal
// receipt and DAV must work as they do for an authorised one.
TEST_F(EstoqueFiscalTest, ContingenciaTambemImprimeODav)
{
    // The kit keeps the addresses written in SetUp, but nothing answers there any more.
    sefaz.reset();  // the authority is gone
    venda(11, {10});
    modal->expectForm([](QDialog& dlg) { tecla(dlg, Qt::Key_F5); }, kDialogo);
    modal->expectMessage("Produtos alterados com sucesso!");
    // Starts with a value the test does not expect, so that a callback that never runs is noticed.
    ResultadoNFCe impresso = ResultadoNFCe::JaEmitida;
    OpcoesNFCe op;
    op.imprimir = [&](TKitNFe&, ResultadoNFCe r) {
        EXPECT_FALSE(QFile::exists(captura));
        impresso = r;
    };
    EXPECT_EQ(EmiteNFCe(*dados, nfe, 11, op).resultado, ResultadoNFCe::Contingencia);
    EXPECT_EQ(impresso, ResultadoNFCe::Contingencia);
    // The document issued in contingency must carry the substitute too, though the sale was of
    // product 10.
    EXPECT_EQ(db.scalar("select d.ID_PRODUTO from NFCE_DETALHE d join NFCE_MASTER m on m.CODIGO = d.FKVENDA where "
                        "m.FK_VENDA = 11")
                  .toInt(),
              30);
    const QByteArray dav = lido(captura);
    EXPECT_TRUE(dav.contains("PAO DE FORMA") && dav.contains("DAV No. 11")) << dav.left(300).toStdString();
}

// The substitution goes item by item, and what was stored before an error stays. The issue must
// still be refused, because one item has no substitute.
TEST_F(EstoqueFiscalTest, FalhaNoMeioDaTrocaMantemOsItensJaTrocados)
{
    venda(12, {10, 20});
    // The database refuses the second item's update.
    db.execute("create exception E_TESTE_ITEM 'item bloqueado'");
    // 121 is the second item of sale 12 (12 x 10 + 1). Item 120 is updated without hindrance, so
    // the failure comes halfway.
    db.execute("create trigger T_TESTE_ITEM for VENDAS_DETALHE before update as begin "
               "if (new.CODIGO = 121) then exception E_TESTE_ITEM; end");
    modal->expectForm(
        [](QDialog& dlg) {
            tecla(dlg, Qt::Key_F5);
            // After the error the dialog stays open, so the operator has to close it with Escape.
            EXPECT_TRUE(dlg.isVisible());
            tecla(dlg, Qt::Key_Escape);
            // The flag stays false although one item was changed: it stands for a completed
            // substitution, and the issue is refused because of it.
            EXPECT_FALSE(static_cast<TfrmEstoque_FI_Insuficiente&>(dlg).substituiu);
        },
        kDialogo);
    modal->expectMessage("item bloqueado");
    try {
        EmiteNFCe(*dados, nfe, 12);
        ADD_FAILURE() << "issue not refused";
    } catch (const ErroFechamento& e) {
        EXPECT_EQ(e.mensagem(), "Existem produtos sem estoque fiscal!");
    }
    // The first item keeps its substitute after the refusal; the error on the second does not undo
    // it.
    EXPECT_EQ(similar(120).toInt(), 30);
    EXPECT_TRUE(similar(121).isNull());
    EXPECT_EQ(db.scalar("select count(*) from NFCE_MASTER").toInt(), 0);
}
