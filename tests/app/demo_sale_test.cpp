// A new user's first sale: the database pdv-demo makes, the program's own
// start-up (login, then the sale screen), keys and component names only.
// When a change breaks the demonstration shop, this is where it shows.
#include "Inicio.h"

#include "core/DadosDemo.h"
#include "core/Udados.h"
#include "platform/db/Database.h"
#include "platform/host/Host.h"
#include "platform/ui/ModalTesting.h"
#include "sale/uPDV.h"
#include "sale/uResumoCaixa.h"
#include "sale/uSuprimento_Sangria.h"
#include "receivables/uConsReceber.h"
#include "support/TestDb.h"

#include "closing/uFechaVenda.h"
#include "core/SWHDBLookupComboBox.h"
#include "core/uAcesso.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using pdv::Currency;

namespace {

class DemoVenda : public ::testing::Test {
protected:
    void SetUp() override
    {
        pdv::test::useTestInstallation();
        pasta = pdv::test::scratchDir() + u'/' + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        QDir(pasta).removeRecursively();
        QDir().mkpath(pasta);
        demo = pdv::core::prepararBancoDemo(pasta, QStringLiteral("1234"));
        ASSERT_TRUE(demo.gravado);
        antes = qApp->children();
    }
    void TearDown() override
    {
        delete tela;
        // The modules the start-up hung on the application (plain holders,
        // unlike Qt's own children of the application), newest first.
        const QObjectList agora = qApp->children();
        for (auto it = agora.rbegin(); it != agora.rend(); ++it)
            if (!antes.contains(*it) && (*it)->metaObject() == &QObject::staticMetaObject) delete *it;
        pdv::core::Dados = nullptr;
    }

    // Start-up as the program does it, answering the login as ADMIN.
    void inicia()
    {
        if (!pdv::host::isConnectedToInternet()) modal.expectMessage("Internet");
        modal.expectForm(
            [](QDialog& d) {
                auto& login = static_cast<pdv::core::TfrmAcesso&>(d);
                EXPECT_EQ(login.CbUsuario->currentText(), "ADMIN");
                login.edtsenha->setFocus();
                QTest::keyClicks(login.edtsenha, "1234");
                login.cxButtonConfirma->click();
            },
            "frmAcesso");
        QWidget* w = pdv::app::iniciar(*qApp, demo.ini);
        tela = dynamic_cast<pdv::sale::TFrmPDV*>(w);
        ASSERT_NE(tela, nullptr) << "the sale screen is not the main form";
        tela->resize(1280, 800);
        tela->show();
        tela->activateWindow();
        db = &pdv::core::Dados->Conexao;
    }
    void digita(const QString& texto)
    {
        tela->EdtProdutoP->setFocus();
        QTest::keyClicks(tela->EdtProdutoP, texto);
        QTest::keyClick(tela->EdtProdutoP, Qt::Key_Return);
    }
    // F2 with 100,00, two scans, a "3*" prefix and a description search.
    void abreCaixaERegistraItens()
    {
        ASSERT_EQ(tela->lbl_StatusCaixa->text(), "CAIXA FECHADO");
        modal.expectForm(
            [](QDialog& d) {
                auto* caixa = d.findChild<QComboBox*>("cbCaixa");
                ASSERT_TRUE(caixa);
                EXPECT_EQ(caixa->currentText(), "CAIXA 01");
                auto* valor = d.findChild<QLineEdit*>("edtValor");
                valor->setFocus();
                valor->selectAll();
                QTest::keyClicks(valor, "100,00");
                QTest::keyClick(&d, Qt::Key_F10);
            },
            "frmAbreCaixa");
        QTest::keyClick(tela->EdtProdutoP, Qt::Key_F2);
        ASSERT_EQ(tela->lbl_StatusCaixa->text(), "CAIXA ABERTO");
        ASSERT_TRUE(tela->PanelPDV->isEnabled());

        digita("7891234567895");    // arroz 24,90
        digita("7891234500014");    // feijão 8,49
        digita("3*7891234500021");  // 3 x refrigerante 9,99
        tela->EdtProdutoP->setFocus();
        QTest::keyClicks(tela->EdtProdutoP, "CAFE");
        ASSERT_FALSE(tela->DBGridBuscaP->isHidden());
        ASSERT_EQ(tela->DBGridBuscaP->rowCount(), 1);
        QTest::keyClick(tela->EdtProdutoP, Qt::Key_Return);
        ASSERT_EQ(tela->DBGridP->rowCount(), 4);
        EXPECT_EQ(tela->lblTotalGeralP->text(), "82,11");
    }
    // F7, 100,00 in cash, F10: the finishing page, then `fim` on it.
    void fecha(const std::function<void(QDialog&)>& fim)
    {
        modal.expectForm(
            [&](QDialog& d) {
                auto* grade = d.findChild<QTableWidget*>("JVDBGrid1");
                ASSERT_TRUE(grade);
                grade->setFocus();
                QTest::keyClick(grade, Qt::Key_D);  // the cash form's letter
                ASSERT_EQ(grade->item(0, 1)->text(), "DINHEIRO");
                grade->item(0, 2)->setText("100,00");
                EXPECT_EQ(d.findChild<QLineEdit*>("edtTroco")->text(), "17,89");
                QTest::keyClick(&d, Qt::Key_F10);
                ASSERT_EQ(d.windowTitle(), QString::fromUtf8("Tipo de Impressão"));
                for (const char* b : {"cxFinalizar", "cxPedido", "cxTransmitir"})
                    EXPECT_TRUE(d.findChild<QPushButton*>(b)->isVisible()) << b;
                fim(d);
            },
            "frmFechaVenda");
        QTest::keyClick(tela->EdtProdutoP, Qt::Key_F7);
    }
    QVariant um(const QString& sql, const QVariantMap& p = {}) { return db->scalar(sql, p); }

    QString pasta;
    pdv::core::BancoDemo demo;
    QObjectList antes;
    pdv::ui::ScriptedModal modal;
    pdv::sale::TFrmPDV* tela = nullptr;
    pdv::db::Connection* db = nullptr;
};

}  // namespace

TEST_F(DemoVenda, PrimeiraVendaEmDinheiroComTroco)
{
    inicia();
    abreCaixaERegistraItens();
    const int venda = tela->venda().codigo();
    fecha([](QDialog& d) { QTest::keyClick(&d, Qt::Key_F6); });

    EXPECT_EQ(um("select SITUACAO from VENDAS_MASTER where CODIGO = :v", {{"v", venda}}).toString(), "F");
    EXPECT_EQ(pdv::db::toCurrency(um("select TROCO from VENDAS_MASTER where CODIGO = :v", {{"v", venda}}), 2),
              *Currency::parse("17.89"));
    EXPECT_GT(tela->venda().codigo(), venda) << "the next sale is not open";
    EXPECT_EQ(tela->DBGridP->rowCount(), 0);
    // The till of the shift: its opening and the sale.
    const int lote = um("select LOTE from CONTAS where CODIGO = 2").toInt();
    EXPECT_EQ(um("select SITUACAO from CONTAS where CODIGO = 2").toString(), "A");
    EXPECT_EQ(pdv::db::toCurrency(um("select ENTRADA from CONTAS_MOVIMENTO where ID_CONTA_CAIXA = 2 and LOTE = :l and "
                                     "trim(HISTORICO) = 'ABERTURA DE CAIXA'", {{"l", lote}}), 2),
              *Currency::parse("100"));
    EXPECT_EQ(pdv::db::toCurrency(um("select sum(ENTRADA) from CONTAS_MOVIMENTO where ID_CONTA_CAIXA = 2 and LOTE = :l "
                                     "and FKVENDA = :v", {{"l", lote}, {"v", venda}}), 2),
              *Currency::parse("82.11"));
    // The opening leaves the general till through the opening plan.
    EXPECT_EQ(pdv::db::toCurrency(um("select SAIDA from CAIXA where DOC = 'ABRE' and FKCONTA = 1 and FKPLANO = 5"), 2),
              *Currency::parse("100"));
}

TEST_F(DemoVenda, NFCeSemCertificadoDizOQueFalta)
{
    inicia();
    abreCaixaERegistraItens();
    const int venda = tela->venda().codigo();
    fecha([&](QDialog& d) {
        modal.expectMessage("falta o certificado digital A1 (arquivo e senha) e o CSC");
        modal.expectConfirm(true, "Tem certeza de que deseja sair");
        QTest::keyClick(&d, Qt::Key_F4);
        // The issue stopped before anything was sent: the finishing page
        // stays for another choice.
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Tipo de Impressão"));
        QTest::keyClick(&d, Qt::Key_Escape);  // back to the payment page
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_EQ(um("select SITUACAO from VENDAS_MASTER where CODIGO = :v", {{"v", venda}}).toString(), "X");
    EXPECT_EQ(um("select count(*) from NFCE_MASTER").toInt(), 0);
    // Leaving the form took the attempt's postings back.
    EXPECT_EQ(um("select count(*) from CONTAS_MOVIMENTO where FKVENDA = :v", {{"v", venda}}).toInt(), 0);
}

// The order key prints the sale's receipt on the terminal's printer, which in
// the demonstration shop is a file that can be read.
TEST_F(DemoVenda, PedidoImprimeOCupomNoArquivoDaImpressora)
{
    inicia();
    abreCaixaERegistraItens();
    const int venda = tela->venda().codigo();
    QFile::remove(demo.impressora);
    fecha([](QDialog& d) { QTest::keyClick(&d, Qt::Key_F5); });
    EXPECT_EQ(um("select SITUACAO from VENDAS_MASTER where CODIGO = :v", {{"v", venda}}).toString(), "F");
    QFile f(demo.impressora);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "nothing printed to " << demo.impressora.toStdString();
    const QByteArray cupom = f.readAll();
    for (const char* texto : {"ARROZ BRANCO TIPO 1 5KG", "CAFE TORRADO 500G", "82,11", "17,89", "DINHEIRO"})
        EXPECT_TRUE(cupom.contains(texto)) << texto << "\n" << cupom.toStdString();
}

// The rest of the till's day: a cash out with its receipt, the summary
// during the shift and the closing with the counted cash.
TEST_F(DemoVenda, SangriaResumoEFechamentoDoCaixa)
{
    inicia();
    abreCaixaERegistraItens();
    fecha([](QDialog& d) { QTest::keyClick(&d, Qt::Key_F6); });  // 82,11 paid with 100,00

    QFile::remove(demo.impressora);
    modal.expectForm(
        [](QDialog& d) {
            auto& f = static_cast<pdv::sale::TFrmSuprimento_Sangria&>(d);
            QTest::keyClicks(f.DBEditEh2, "PAGTO");
            f.DBEditEh1->setText("30,00");
            f.DBLookupCombobox1->setCurrentIndex(f.DBLookupCombobox1->findText("RETIRADA DE CAIXA"));
            QTest::keyClick(&d, Qt::Key_F10);
        },
        "FrmSuprimento_Sangria");
    modal.expectConfirm(true, "Deseja imprimir comprovante?");
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_F9);
    {
        QFile f(demo.impressora);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray recibo = f.readAll();
        for (const char* texto : {"SANGRIA", "Ref.....:PAGTO", "Valor R$:30,00", "Assinatura"})
            EXPECT_TRUE(recibo.contains(texto)) << texto;
    }

    modal.expectForm(
        [](QDialog& d) {
            auto& f = static_cast<pdv::sale::TfrmResumoCaixa&>(d);
            ASSERT_EQ(f.DBGridEh1->rowCount(), 3);
            EXPECT_EQ(f.DBGridEh1->item(0, 0)->text(), "ABERTURA DE CAIXA");
            EXPECT_EQ(f.DBGridEh1->item(0, 1)->text(), "100,00");
            EXPECT_EQ(f.DBGridEh1->item(1, 0)->text(), "DINHEIRO");
            EXPECT_EQ(f.DBGridEh1->item(1, 1)->text(), "82,11");
            EXPECT_EQ(f.DBGridEh1->item(2, 2)->text(), "30,00");
            EXPECT_EQ(f.Label3->text(), "152,11");
            EXPECT_TRUE(f.edtValor->isHidden());
        },
        "frmResumoCaixa");
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_F8);

    QFile::remove(demo.impressora);
    modal.expectConfirm(true, "Tem certeza de que deseja Fechar Caixa?");
    modal.expectForm(
        [](QDialog& d) {
            auto& f = static_cast<pdv::sale::TfrmResumoCaixa&>(d);
            f.edtValor->setText("150,00");
            QTest::keyClick(&d, Qt::Key_F10);
        },
        "frmResumoCaixa");
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_F2);
    EXPECT_FALSE(tela->isVisible()) << "the program ends with the till closed";
    EXPECT_EQ(um("select SITUACAO from CONTAS where CODIGO = 2").toString(), "F");
    // The cash takings go to the general till with the sales plan.
    EXPECT_EQ(pdv::db::toCurrency(um("select ENTRADA from CAIXA where RESUMO_CAIXA = 'S' and FKCONTA = 1 and FPG = 1 and "
                                     "FKPLANO = 2"), 2),
              *Currency::parse("82.11"));
    QFile f(demo.impressora);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray relatorio = f.readAll();
    for (const char* texto : {"RESUMO DO CAIXA", "152,11", "150,00", "-2,11", "CAIXA 01"})
        EXPECT_TRUE(relatorio.contains(texto)) << texto << "\n" << relatorio.toStdString();
}

namespace {

// The till's receivables: Ctrl+R on the demonstration shop, an instalment of
// the sale's customer settled with F8 on the demo's own plans and accounts.
TEST_F(DemoVenda, CtrlRBaixaUmaParcelaNoCaixa)
{
    inicia();
    abreCaixaERegistraItens();
    const int cliente = um("select min(CODIGO) from PESSOA").toInt();
    db->execute("update PESSOA set CLI = 'S' where CODIGO = :c", {{"c", cliente}});
    // The instalment the closing's instalments form writes for a sale.
    db->execute("insert into CRECEBER (CODIGO, FKEMPRESA, DATA, FKCLIENTE, DOC, VALOR, DTVENCIMENTO, DESCONTO, JUROS, "
                "VRECEBIDO, VL_RESTANTE, SITUACAO, REMESSA, REMESSA_REENVIAR, TIPO, FK_VENDA) values (1, 1, :d, :c, "
                "'1/1', 82.11, :d, 0, 0, 0, 82.11, 'A', 'N', 'S', 'T', :v)",
                {{"d", QDate::currentDate()}, {"c", cliente}, {"v", tela->venda().codigo()}});
    modal.expectForm(
        [&](QDialog& d) {
            auto& f = static_cast<pdv::receivables::TfrmConsReceber&>(d);
            ASSERT_TRUE(f.AguardaLista());
            ASSERT_EQ(f.Linhas().size(), 1u);
            f.posiciona(1);
            modal.expectForm(
                [](QDialog& b) {
                    auto* plano = b.findChild<QComboBox*>("cbPlano");
                    plano->setCurrentIndex(plano->findText("RECEBIMENTO DE CONTAS"));
                    ASSERT_GT(plano->currentIndex(), 0);
                    auto* valor = b.findChild<QLineEdit*>("edtValorRecebido");
                    valor->setText("82,11");
                    QTest::keyClick(valor, Qt::Key_F5);
                },
                "frmBaixaReceber");
            modal.expectConfirm(false, QString::fromUtf8("Baixa de título efetuada com sucesso!"));
            QTest::keyClick(f.edtLocalizar, Qt::Key_F8);
            d.reject();
        },
        "frmConsReceber");
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(um("select SITUACAO from CRECEBER where CODIGO = 1").toString(), "T");
    EXPECT_EQ(um("select count(*) from CAIXA where TIPO_MOVIMENTO = 'RE' and ENTRADA = 82.11 and FKCONTA = 1 and "
                 "ID_SUBCAIXA = :l",
                 {{"l", pdv::core::Dados->Lote}})
                  .toInt(),
              1);
}

}  // namespace
