// A new user's first sale: the database pdv-demo makes, the program's own
// start-up (login, then the sale screen), keys and component names only.
// When a change breaks the demonstration shop, this is where it shows.
#include "Inicio.h"

#include "core/DadosDemo.h"
#include "core/Instalacao.h"
#include "core/SenhaUsuario.h"
#include "core/Udados.Acesso.h"
#include "core/schema/Schema.h"
#include "core/Udados.h"
#include "platform/db/Database.h"
#include "platform/db/FirebirdEngine.h"
#include "platform/db/Transaction.h"
#include "platform/host/Host.h"
#include "platform/ui/ModalTesting.h"
#include "sale/uPDV.h"
#include "sale/uResumoCaixa.h"
#include "sale/uSuprimento_Sangria.h"
#include "receivables/uConsReceber.h"
#include "support/TestDb.h"

#include "backoffice/uCadProduto.h"
#include "backoffice/uCadastroSimples.h"
#include "closing/uFechaVenda.h"
#include "core/SWHDBLookupComboBox.h"
#include "core/uAcesso.h"
#include "core/uSupervisor.h"
#include "pix/telas/uAguardarGeracaoPix.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QStackedWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QScreen>
#include <QTest>
#include <optional>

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
        demo = pdv::core::prepararBancoDemo(pasta, {QStringLiteral("123456"), QStringLiteral("5678")});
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
    }

    // Start-up as the program does it, answering the login as ADMIN (the
    // supervisor) or as CAIXA (the cashier), with one Enter in the password.
    void inicia(const QString& usuario = QStringLiteral("ADMIN"), const char* senha = "123456")
    {
        if (!pdv::host::isConnectedToInternet()) modal.expectMessage("Internet");
        modal.expectForm(
            [usuario, senha](QDialog& d) {
                auto& login = static_cast<pdv::core::TfrmAcesso&>(d);
                EXPECT_EQ(login.CbUsuario->currentText(), "ADMIN");
                login.CbUsuario->setCurrentIndex(login.CbUsuario->findText(usuario));
                ASSERT_EQ(login.CbUsuario->currentText(), usuario);
                login.edtsenha->setFocus();
                QTest::keyClicks(login.edtsenha, senha);
                QTest::keyClick(login.edtsenha, Qt::Key_Return);
            },
            "frmAcesso");
        QWidget* w = pdv::app::iniciar(*qApp, demo.ini);
        tela = dynamic_cast<pdv::sale::TFrmPDV*>(w);
        ASSERT_NE(tela, nullptr) << "the sale screen is not the main form";
        // Borderless, it covers the screen's work area before any window
        // manager maximises it (one that misses the state leaves it whole).
        EXPECT_TRUE(tela->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_EQ(tela->geometry(), QGuiApplication::primaryScreen()->availableGeometry());
        tela->resize(1280, 800);
        tela->show();
        tela->activateWindow();
        dados = &tela->dados();
        db = &dados->Conexao;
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
    // The terminal shows the finishing page (F4 NFC-e, F5 order, F6 finish)
    // instead of printing and finishing at F10.
    // A change of the shop's settings (the back office's, on a server).
    virtual void ajusta(const QString& sql) { db->execute(sql); }
    virtual void paginaDeFinalizacao()
    {
        db->execute("update VENDAS_TERMINAIS set FLAG = null where NOME = :n", {{"n", dados->Getcomputer()}});
    }
    // A key as the keyboard sends it to whatever has the focus in the window.
    static void tecla(QWidget& janela, Qt::Key k, const QString& texto = {}, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QWidget* w = janela.focusWidget();
        ASSERT_TRUE(w) << "nothing has the focus";
        QTest::sendKeyEvent(QTest::Click, w, k, texto, m);
    }
    // F9: a cash out of 30,00 ("RETIRADA DE CAIXA"), its receipt printed or not.
    void sangria(bool imprime)
    {
        modal.expectForm(
            [](QDialog& d) {
                auto& f = static_cast<pdv::sale::TFrmSuprimento_Sangria&>(d);
                QTest::keyClicks(f.DBEditEh2, "PAGTO");
                f.DBEditEh1->setText("30,00");
                f.DBLookupCombobox1->setCurrentIndex(f.DBLookupCombobox1->findText("RETIRADA DE CAIXA"));
                QTest::keyClick(&d, Qt::Key_F10);
            },
            "FrmSuprimento_Sangria");
        modal.expectConfirm(imprime, "Deseja imprimir comprovante?");
        QTest::keyClick(tela->EdtProdutoP, Qt::Key_F9);
    }
    // F7; a capital D (Shift) as the form's first key takes the cash form
    // with the remainder; 100,00 typed over it in the cell, Enter; F10. On
    // the demo's terminal F10 prints the receipt and finishes; with the
    // finishing page, `fim` runs on it.
    void fecha(const std::function<void(QDialog&)>& fim = {})
    {
        modal.expectForm(
            [&](QDialog& d) {
                auto* grade = d.findChild<QTableWidget*>("JVDBGrid1");
                ASSERT_TRUE(grade);
                // The form opens on the total discount, shown in the demo.
                EXPECT_EQ(d.focusWidget(), d.findChild<QLineEdit*>("PERCENTUAL"));
                tecla(d, Qt::Key_D, "D", Qt::ShiftModifier);
                ASSERT_EQ(grade->item(0, 1)->text(), "DINHEIRO");
                EXPECT_EQ(grade->item(0, 2)->text(), "82,11");
                ASSERT_EQ(d.focusWidget(), grade);
                tecla(d, Qt::Key_1, "1");  // opens the cell's editor over the amount
                for (const char* c : {"0", "0", ",", "0", "0"}) tecla(d, Qt::Key_unknown, QString::fromLatin1(c));
                tecla(d, Qt::Key_Return);
                QApplication::processEvents();
                EXPECT_EQ(grade->item(0, 2)->text(), "100,00");
                EXPECT_EQ(d.findChild<QLineEdit*>("edtTroco")->text(), "17,89");
                EXPECT_EQ(d.focusWidget(), d.findChild<QLineEdit*>("DBEdit5")) << "the CPF field is next";
                QTest::keyClick(&d, Qt::Key_F10);
                if (!fim) {
                    EXPECT_FALSE(d.isVisible()) << "F10 finishes the sale";
                    return;
                }
                ASSERT_EQ(d.windowTitle(), QString::fromUtf8("Tipo de Impressão"));
                for (const char* b : {"cxFinalizar", "cxPedido", "cxTransmitir"})
                    EXPECT_TRUE(d.findChild<QPushButton*>(b)->isVisible()) << b;
                fim(d);
            },
            "frmFechaVenda");
        QTest::keyClick(tela->EdtProdutoP, Qt::Key_F7);
    }
    QByteArray impresso()
    {
        QFile f(demo.impressora);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QVariant um(const QString& sql, const QVariantMap& p = {}) { return db->scalar(sql, p); }
    // Whole days at the till, also run on the server under the terminals'
    // role.
    void pedidoImprimeOCupom();
    void baixaParcelaComCtrlR();
    void vendaPixComQrCode();
    void sangriaResumoEFechamento();
    void excluiItemComLiberacao();

    QString pasta;
    pdv::core::BancoDemo demo;
    QObjectList antes;
    pdv::ui::ScriptedModal modal;
    pdv::sale::TFrmPDV* tela = nullptr;
    pdv::db::Connection* db = nullptr;
    pdv::core::TDados* dados = nullptr;  // the main data module of the start
};

}  // namespace

TEST_F(DemoVenda, PrimeiraVendaEmDinheiroComTroco)
{
    inicia();
    abreCaixaERegistraItens();
    const int venda = tela->venda().codigo();
    QFile::remove(demo.impressora);
    fecha();

    EXPECT_EQ(um("select SITUACAO from VENDAS_MASTER where CODIGO = :v", {{"v", venda}}).toString(), "F");
    // Every finished sale prints its receipt on the terminal's printer.
    const QByteArray cupom = impresso();
    for (const char* texto : {"ARROZ BRANCO TIPO 1 5KG", "82,11", "100,00", "17,89", "DINHEIRO"})
        EXPECT_TRUE(cupom.contains(texto)) << texto << "\n" << cupom.toStdString();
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
    paginaDeFinalizacao();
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
void DemoVenda::pedidoImprimeOCupom()
{
    inicia();
    paginaDeFinalizacao();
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
TEST_F(DemoVenda, PedidoImprimeOCupomNoArquivoDaImpressora) { pedidoImprimeOCupom(); }

// The rest of the till's day: a cash out with its receipt, the summary
// during the shift and the closing with the counted cash.
void DemoVenda::sangriaResumoEFechamento()
{
    inicia();
    abreCaixaERegistraItens();
    fecha();  // 82,11 paid with 100,00

    QFile::remove(demo.impressora);
    sangria(true);
    {
        QFile f(demo.impressora);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray recibo = f.readAll();
        for (const char* texto : {"SANGRIA", "Ref.....:PAGTO", "Valor R$:30,00", "Assinatura"})
            EXPECT_TRUE(recibo.contains(texto)) << texto;
    }

    // F8 in the blind shop shows the movements without their amounts.
    modal.expectForm(
        [](QDialog& d) {
            auto& f = static_cast<pdv::sale::TfrmResumoCaixa&>(d);
            ASSERT_EQ(f.DBGridEh1->rowCount(), 3);
            EXPECT_EQ(f.DBGridEh1->item(0, 0)->text(), "ABERTURA DE CAIXA");
            EXPECT_TRUE(f.DBGridEh1->isColumnHidden(1));
            EXPECT_TRUE(f.Panel3->isHidden());
        },
        "frmResumoCaixa");
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_F8);
    // With the amounts shown (EXIBE_RESUMO_CAIXA 'S'), the same summary.
    ajusta("update EMPRESA set EXIBE_RESUMO_CAIXA = 'S'");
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
    ajusta("update EMPRESA set EXIBE_RESUMO_CAIXA = 'N'");

    // An item left in the next sale: the closing says so first, and No
    // keeps the till open.
    digita("7891234500014");
    modal.expectConfirm(false, QString::fromUtf8("Há uma venda em aberto neste caixa"));
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_F2);
    EXPECT_EQ(tela->lbl_StatusCaixa->text(), "CAIXA ABERTO");
    const int aberta = tela->venda().codigo();

    // The blind closing: the cashier counts the drawer without seeing what
    // the till expects; the program says it ends.
    QFile::remove(demo.impressora);
    modal.expectConfirm(true, QString::fromUtf8("Há uma venda em aberto neste caixa"));
    modal.expectConfirm(true, "Tem certeza de que deseja Fechar Caixa?");
    modal.expectForm(
        [](QDialog& d) {
            auto& f = static_cast<pdv::sale::TfrmResumoCaixa&>(d);
            EXPECT_TRUE(f.Panel3->isHidden()) << "the closing is not blind";
            EXPECT_TRUE(f.DBGridEh1->isColumnHidden(1));
            EXPECT_TRUE(f.edtValor->isVisible());
            f.edtValor->setText("150,00");
            QTest::keyClick(&d, Qt::Key_F10);
        },
        "frmResumoCaixa");
    modal.expectMessage(QString::fromUtf8("O programa será encerrado"));
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_F2);
    EXPECT_FALSE(tela->isVisible()) << "the program ends with the till closed";
    EXPECT_EQ(um("select SITUACAO from VENDAS_MASTER where CODIGO = :v", {{"v", aberta}}).toString(), "X");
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
TEST_F(DemoVenda, SangriaResumoEFechamentoDoCaixa) { sangriaResumoEFechamento(); }


namespace {

// The till's receivables: Ctrl+R on the demonstration shop, an instalment of
// the sale's customer settled with F8 on the demo's own plans and accounts.
void DemoVenda::baixaParcelaComCtrlR()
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
            // The start-up's printer and collection module reach the browser.
            EXPECT_NE(f.servicos().impressora, nullptr);
            EXPECT_NE(f.servicos().cobranca, nullptr);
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
                 {{"l", dados->Lote}})
                  .toInt(),
              1);
}
TEST_F(DemoVenda, CtrlRBaixaUmaParcelaNoCaixa) { baixaParcelaComCtrlR(); }

}  // namespace

namespace {

// The cashier is no supervisor: deleting an item takes the supervisor's
// password in the release form, and a wrong one deletes nothing.
void DemoVenda::excluiItemComLiberacao()
{
    inicia(QStringLiteral("CAIXA"), "5678");
    EXPECT_FALSE(dados->eSupervisor);
    abreCaixaERegistraItens();
    const int venda = tela->venda().codigo();
    const struct {
        const char* senha;
        bool libera;
    } tentativas[] = {{"9999", false}, {"123456", true}};
    for (const auto& t : tentativas) {
        SCOPED_TRACE(t.senha);
        tela->DBGridP->setFocus();
        tela->DBGridP->setCurrentCell(1, 0);  // the beans, 8,49
        modal.expectConfirm(true, "Deseja Excluir Item?");
        modal.expectForm(
            [&](QDialog& d) {
                auto& s = static_cast<pdv::core::TFrmSupervisor&>(d);
                EXPECT_LT(s.cbUsuario->findText("CAIXA"), 0) << "only supervisors are offered";
                s.cbUsuario->setCurrentIndex(s.cbUsuario->findText("ADMIN"));
                QTest::keyClicks(s.Edit2, t.senha);
                if (!t.libera) {
                    modal.expectMessage(QString::fromUtf8("Senha inválida!"));
                    s.BitBtn1->click();
                    s.reject();
                } else {
                    s.BitBtn1->click();
                }
            },
            "FrmSupervisor");
        QTest::keyClick(tela->DBGridP, Qt::Key_Delete);
        EXPECT_EQ(tela->DBGridP->rowCount(), t.libera ? 3 : 4);
        EXPECT_EQ(tela->lblTotalGeralP->text(), t.libera ? "73,62" : "82,11");
    }
    EXPECT_EQ(um("select count(*) from VENDAS_DETALHE where FKVENDA = :v", {{"v", venda}}).toInt(), 3);
}
TEST_F(DemoVenda, CaixaExcluiItemComALiberacaoDoSupervisor) { excluiItemComLiberacao(); }


// Ctrl+D on an item: 2,00 off its price shows in the item's discount column
// and its total, and in the sale's total.
TEST_F(DemoVenda, DescontoNoItemAparecenaGrade)
{
    inicia();
    abreCaixaERegistraItens();
    tela->DBGridP->setFocus();
    tela->DBGridP->setCurrentCell(0, 0);  // the rice, 24,90
    modal.expectForm(
        [](QDialog& d) {
            auto* valor = d.findChild<QLineEdit*>("edtPreco");
            valor->setFocus();
            valor->selectAll();
            QTest::keyClicks(valor, "2,00");
            QTest::keyClick(&d, Qt::Key_F10);
        },
        "frmdesconhecido");
    QTest::keyClick(tela->DBGridP, Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(tela->DBGridP->horizontalHeaderItem(7)->text(), "Desc. R$");
    EXPECT_EQ(tela->DBGridP->item(0, 7)->text(), "2,00");
    EXPECT_EQ(tela->DBGridP->item(0, 6)->text(), "22,90");
    EXPECT_EQ(tela->DBGridP->item(1, 7)->text(), "0,00");
    EXPECT_EQ(tela->lblTotalGeralP->text(), "80,11");
}

// A PIX sale on the static QR road: the window shows a QR code a phone's
// camera reads (zbarimg here) as a BR Code with the demo's key and the
// amount; "Pix Recebido" finishes the sale, which prints its receipt.
void DemoVenda::vendaPixComQrCode()
{
    const QString zbarimg = QStandardPaths::findExecutable("zbarimg");
    ASSERT_FALSE(zbarimg.isEmpty()) << "zbar-tools is part of the project's packages";
    inicia();
    abreCaixaERegistraItens();
    const int venda = tela->venda().codigo();
    QFile::remove(demo.impressora);
    QString lido, titulo;
    modal.expectForm(
        [&](QDialog& d) {
            tecla(d, Qt::Key_X, "X", Qt::ShiftModifier);
            auto* grade = d.findChild<QTableWidget*>("JVDBGrid1");
            ASSERT_EQ(grade->item(grade->currentRow(), 1)->text(), "PIX");
            EXPECT_EQ(grade->item(grade->currentRow(), 2)->text(), "82,11");
            modal.expectForm([](QDialog& q) { QTest::keyClick(&q, Qt::Key_Return); }, "frmGerarPixNormalQrCode");
            modal.expectForm(
                [&](QDialog& p) {
                    auto& pix = static_cast<pdv::pix::TfrmAguardarGeracaoPix&>(p);
                    titulo = p.findChild<QLabel*>("lblTitulo")->text();
                    const QString png = pasta + "/qr.png";
                    ASSERT_TRUE(pix.imgQRpix->grab().save(png));
                    QProcess z;
                    z.start(zbarimg, {"--nodbus", "-q", "--raw", png});
                    ASSERT_TRUE(z.waitForFinished(20000));
                    lido = QString::fromUtf8(z.readAllStandardOutput()).trimmed();
                    EXPECT_EQ(lido, pix.edtFluxoCopiaECola->text());
                    pix.btnSaprovado->click();
                },
                "frmAguardarGeracaoPix");
            QTest::keyClick(&d, Qt::Key_F10);
            EXPECT_FALSE(d.isVisible());
        },
        "frmFechaVenda");
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_F7);
    EXPECT_TRUE(lido.startsWith("000201")) << lido.toStdString();
    EXPECT_TRUE(lido.contains("pix.demonstracao@example.com")) << lido.toStdString();
    EXPECT_TRUE(lido.contains("540582.11")) << "the amount, field 54";
    EXPECT_NE(titulo, "Aguarde Gerando Pix...") << "the QR is shown";
    EXPECT_EQ(um("select SITUACAO from VENDAS_MASTER where CODIGO = :v", {{"v", venda}}).toString(), "F");
    EXPECT_TRUE(impresso().contains("PIX"));
}
TEST_F(DemoVenda, VendaPixComQrCodeLegivel) { vendaPixComQrCode(); }

// "Cad. Produto" at the till: a new product with the demo's group (chosen in
// the groups window, left with Esc) and unit, saved with F5 and sold at once.
TEST_F(DemoVenda, ProdutoNovoGravadoNoCadastroEVendido)
{
    inicia();
    abreCaixaERegistraItens();
    modal.expectForm(
        [&](QDialog& d) {
            auto& f = static_cast<pdv::backoffice::TFrmCadProduto&>(d);
            f.edtDescricao->setFocus();
            QTest::keyClicks(f.edtDescricao, "SABAO EM PO 1KG");
            modal.expectForm(
                [](QDialog& g) {
                    auto& grupos = static_cast<pdv::backoffice::TfrmGrupo&>(g);
                    ASSERT_EQ(grupos.linhasGrade(), 3);
                    grupos.selecionar(0);
                    EXPECT_EQ(grupos.textoGrade(0, 1), "MERCEARIA");
                    QTest::keyClick(&g, Qt::Key_Escape);
                    EXPECT_FALSE(g.isVisible()) << "Esc leaves the list";
                },
                "frmGrupo");
            f.btnGrupo->click();
            EXPECT_EQ(f.qryProdutos.asInt("GRUPO"), 1);
            const int pacote = f.cbUnidade->findText("PCT - PACOTE");
            ASSERT_GE(pacote, 0);
            f.cbUnidade->setCurrentIndex(pacote);
            emit f.cbUnidade->activated(pacote);  // chosen as the operator does
            f.edtPrVenda->setFocus();
            f.edtPrVenda->selectAll();
            QTest::keyClicks(f.edtPrVenda, "12,90");
            emit f.edtPrVenda->editingFinished();  // leaving the box
            f.DBEdit24->setFocus();  // the initial stock
            f.DBEdit24->selectAll();
            QTest::keyClicks(f.DBEdit24, "10");
            emit f.DBEdit24->editingFinished();
            EXPECT_EQ(f.qryProdutos.text("UNIDADE"), "PCT");
            modal.expectMessage("Gravado com Sucesso !");
            QTest::keyClick(&d, Qt::Key_F5);
            EXPECT_FALSE(d.isVisible());
        },
        "FrmCadProduto");
    QPushButton* cadProduto = nullptr;
    for (auto* b : tela->findChildren<QPushButton*>())
        if (b->text() == "Cad. Produto") cadProduto = b;
    ASSERT_TRUE(cadProduto);
    cadProduto->click();
    EXPECT_EQ(um("select GRUPO || ' ' || UNIDADE from PRODUTO where DESCRICAO = 'SABAO EM PO 1KG'").toString(), "1 PCT");
    EXPECT_EQ(pdv::db::toCurrency(um("select PR_VENDA from PRODUTO where DESCRICAO = 'SABAO EM PO 1KG'"), 2),
              *Currency::parse("12.90"));
    EXPECT_EQ(pdv::db::toCurrency(um("select QTD_ATUAL from PRODUTO where DESCRICAO = 'SABAO EM PO 1KG'"), 3),
              *Currency::parse("10"));
    tela->EdtProdutoP->setFocus();
    QTest::keyClicks(tela->EdtProdutoP, "SABAO");
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_Return);
    EXPECT_EQ(tela->DBGridP->rowCount(), 5);
    EXPECT_EQ(tela->lblTotalGeralP->text(), "95,01");
}

// The small registers of the demo shop: F2 adds, F3 edits, F5 saves and Esc
// leaves the list, for the cashier too.
TEST_F(DemoVenda, CadastrosPequenosIncluemAlteramESaemComEsc)
{
    inicia(QStringLiteral("CAIXA"), "5678");
    using namespace pdv::backoffice;
    const struct {
        const char* tabela;
        std::function<std::unique_ptr<TCadastroSimples>()> abre;
        const char* sigla;  // typed code of the unit register
    } registros[] = {
        {"GRUPO", [this] { return std::make_unique<TfrmGrupo>(*dados); }, nullptr},
        {"UNIDADE", [this] { return std::make_unique<TfrmUnidade>(*dados); }, "FD"},
        {"MARCA", [this] { return std::make_unique<TfrmMarca>(*dados); }, nullptr},
        {"PRINCIPIO_ATIVO", [this] { return std::make_unique<TfrmPrincipio>(*dados); }, nullptr},
    };
    for (const auto& r : registros) {
        SCOPED_TRACE(r.tabela);
        const int antes = um(QString("select count(*) from %1").arg(r.tabela)).toInt();
        auto f = r.abre();
        f->show();
        QApplication::processEvents();
        ASSERT_TRUE(f->btnNovo->isVisible()) << "F2 has no button";
        QTest::keyClick(f.get(), Qt::Key_F2);
        ASSERT_EQ(f->PageControl1->currentIndex(), 1);
        if (r.sigla) QTest::keyClicks(f->edtCodigo, r.sigla);
        QTest::keyClicks(f->edtNome, "NOVO");
        QTest::keyClick(f.get(), Qt::Key_F5);
        ASSERT_EQ(f->PageControl1->currentIndex(), 0);
        EXPECT_EQ(um(QString("select count(*) from %1").arg(r.tabela)).toInt(), antes + 1);
        f->edtLoc->clear();
        for (int l = 0; l < f->linhasGrade(); ++l)
            if (f->textoGrade(l, 1) == "NOVO") f->selecionar(l);
        QTest::keyClick(f.get(), Qt::Key_F3);
        ASSERT_EQ(f->PageControl1->currentIndex(), 1);
        f->edtNome->selectAll();
        QTest::keyClicks(f->edtNome, "ALTERADO");
        QTest::keyClick(f.get(), Qt::Key_F5);
        EXPECT_EQ(um(QString("select count(*) from %1 where DESCRICAO = 'ALTERADO'").arg(r.tabela)).toInt(), 1);
        QTest::keyClick(f.get(), Qt::Key_Escape);
        EXPECT_FALSE(f->isVisible()) << "Esc leaves the list";
    }
}


// The demonstration shop on a Firebird server with its two logins: the
// back office's (role of the back office) writes the shop's rows, the
// terminal's (role of the terminals) sells, takes cash out and closes the
// till, and may not change a setting.
class PapeisNoServidor : public DemoVenda {
protected:
    void SetUp() override
    {
        antes = qApp->children();
        const QString server = qEnvironmentVariable("PDV_TEST_FB_SERVER");
        if (server.isEmpty()) PDV_SEM_SERVIDOR();
        pdv::test::useTestInstallation();
        const qint64 pid = QCoreApplication::applicationPid();
        pasta = pdv::test::scratchDir() + QStringLiteral("/papeis-%1").arg(pid);
        QDir(pasta).removeRecursively();
        QDir().mkpath(pasta);
        const QString host = server.section('/', 0, 0), port = server.section('/', 1, 1);
        const QString arquivo = qEnvironmentVariable("PDV_TEST_FB_SERVER_DIR")
                                + QStringLiteral("/papeis-%1-%2.fdb")
                                      .arg(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()))
                                      .arg(pid);
        QFile::remove(arquivo);
        const QString senhaAdmin = qEnvironmentVariable("PDV_TEST_FB_PASSWORD");
        pdv::db::createDatabase(host + "/" + port + ":" + arquivo, "SYSDBA", senhaAdmin);
        admin.setParams({"SYSDBA", senhaAdmin, port, host, arquivo});
        admin.open();
        caixa.emplace(admin, QStringLiteral("PDV_CX"));
        escritorio.emplace(admin, QStringLiteral("PDV_RT"), true);
        terminal = caixa->nome;
        demo.ini = pdv::test::writeBancoIni(pasta + "/caixa", arquivo, host, port, caixa->nome, caixa->senha);
        iniRetaguarda =
            pdv::test::writeBancoIni(pasta + "/retaguarda", arquivo, host, port, escritorio->nome, escritorio->senha);
        {
            QFile f(iniRetaguarda);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write("PAPEL=RETAGUARDA\n");
        }
        demo.impressora = pasta + "/impressora.txt";
        // The shop set up from the back office: company, terminals, users
        // and their passwords, products, payment forms.
        {
            pdv::ui::ScriptedModal m;
            if (!pdv::host::isConnectedToInternet()) m.expectMessage("Internet");
            pdv::core::TDados d;
            d.pedirTermino = [] { ADD_FAILURE() << "the back office's login was refused"; };
            d.DataModuleCreate(iniRetaguarda);
            ASSERT_TRUE(d.conectado());
            EXPECT_EQ(d.Conexao.scalar("select current_role from rdb$database").toString().trimmed(), "PDV_RETAGUARDA");
            ASSERT_TRUE(pdv::core::criarDadosDemo(d, {QStringLiteral("123456"), QStringLiteral("5678")}, demo.impressora));
            pdv::core::garantirTelaPDV(d);
            pdv::core::AjustaPermissoes(d);
        }
        antes = qApp->children();
    }
    // The back office's own connection, as its data module makes it.
    std::unique_ptr<pdv::core::TDados> abreRetaguarda()
    {
        pdv::ui::ScriptedModal m;
        if (!pdv::host::isConnectedToInternet()) m.expectMessage("Internet");
        auto d = std::make_unique<pdv::core::TDados>();
        d->DataModuleCreate(iniRetaguarda);
        return d;
    }

    void ajusta(const QString& sql) override { abreRetaguarda()->Conexao.execute(sql); }
    // A terminal's settings are the back office's to change.
    void paginaDeFinalizacao() override
    {
        auto ret = abreRetaguarda();
        ret->Conexao.execute("update VENDAS_TERMINAIS set FLAG = null where NOME = :n",
                             {{"n", dados->Getcomputer()}});
    }

    pdv::db::Connection admin;
    std::optional<pdv::test::LoginServidor> caixa, escritorio;
    QString terminal, iniRetaguarda;
};

// The order key, a receivables receipt and a PIX sale under the
// terminals' role.
TEST_F(PapeisNoServidor, PedidoImprimeOCupom) { pedidoImprimeOCupom(); }
TEST_F(PapeisNoServidor, CtrlRBaixaUmaParcela) { baixaParcelaComCtrlR(); }
TEST_F(PapeisNoServidor, VendaPix) { vendaPixComQrCode(); }
TEST_F(PapeisNoServidor, SangriaResumoEFechamentoDoCaixa) { sangriaResumoEFechamento(); }
TEST_F(PapeisNoServidor, CaixaExcluiItemComALiberacaoDoSupervisor) { excluiItemComLiberacao(); }

// The demonstration shop as pdv-banco puts it on a server (two terminals):
// a terminal's program started from that terminal's folder (its Banco.ini
// and Pdv.ini, PDV_TERMINAL naming its row, receipts printed into the
// folder it starts in) sells, takes cash out and closes its till; the shop's
// settings are changed through the back office's folder.
class LojaDoPdvBanco : public PapeisNoServidor {
protected:
    void SetUp() override
    {
        antes = qApp->children();
        const QString server = qEnvironmentVariable("PDV_TEST_FB_SERVER");
        if (server.isEmpty()) PDV_SEM_SERVIDOR();
        const qint64 pid = QCoreApplication::applicationPid();
        loja = QStringLiteral("V%1").arg(pid % 10000000);
        pasta = pdv::test::scratchDir() + QStringLiteral("/loja-%1").arg(pid);
        QDir(pasta).removeRecursively();
        QDir().mkpath(pasta);
        const QString host = server.section('/', 0, 0), port = server.section('/', 1, 1);
        arquivo = qEnvironmentVariable("PDV_TEST_FB_SERVER_DIR") + QStringLiteral("/%1.fdb").arg(loja);
        QFile::remove(arquivo);
        const QString senhaAdmin = qEnvironmentVariable("PDV_TEST_FB_PASSWORD");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PDV_BANCO_SENHA_ADMIN", senhaAdmin);
        env.insert("PDV_BANCO_SENHA_SUPERVISOR", "123456");
        env.insert("PDV_BANCO_SENHA_CAIXA", "5678");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        const QString logins = pasta + "/logins";
        p.start(QStringLiteral(PDV_BANCO), {"--demonstracao", host + '/' + port + ':' + arquivo, loja, logins, "2"});
        p.waitForFinished(240000);
        ASSERT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
        admin.setParams({"SYSDBA", senhaAdmin, port, host, arquivo});
        admin.open();

        terminal = loja + "_01";
        terminalAntes = qgetenv("PDV_TERMINAL");
        qputenv("PDV_TERMINAL", terminal.toUtf8());
        pdv::core::definirInstalacao(pdv::core::lerInstalacao(logins + '/' + terminal + "/Pdv.ini"));
        demo.ini = logins + '/' + terminal + "/Banco.ini";
        iniRetaguarda = logins + "/retaguarda/Banco.ini";
        pastaAntes = QDir::currentPath();
        QDir::setCurrent(pasta);
        demo.impressora = pasta + "/impressora.txt";
    }
    void TearDown() override
    {
        PapeisNoServidor::TearDown();
        if (pastaAntes.isEmpty()) return;
        QDir::setCurrent(pastaAntes);
        if (terminalAntes.isNull()) qunsetenv("PDV_TERMINAL");
        else qputenv("PDV_TERMINAL", terminalAntes);
        for (const char* sufixo : {"_RET", "_01", "_02"}) try {
                admin.execute(QStringLiteral("DROP USER %1%2 USING PLUGIN Srp").arg(loja, QLatin1String(sufixo)));
            } catch (const std::exception&) {
            }
        admin.close();
        QFile::remove(arquivo);
    }

    QString loja, arquivo, pastaAntes;
    QByteArray terminalAntes;
};

TEST_F(LojaDoPdvBanco, UmTerminalVendeEFechaOCaixa)
{
    sangriaResumoEFechamento();
    EXPECT_EQ(dados->Getcomputer(), terminal);
    EXPECT_EQ(um("select current_user from rdb$database").toString().trimmed(), terminal);
}

TEST_F(PapeisNoServidor, OCaixaVendeEFechaMasNaoMudaConfiguracoes)
{
    inicia(QStringLiteral("CAIXA"), "5678");
    EXPECT_EQ(db->scalar("select current_user from rdb$database").toString().trimmed(), terminal);
    EXPECT_EQ(db->scalar("select current_role from rdb$database").toString().trimmed(), "PDV_TERMINAL");

    // A whole sale.
    abreCaixaERegistraItens();
    const int venda = tela->venda().codigo();
    fecha();
    EXPECT_EQ(um("select SITUACAO from VENDAS_MASTER where CODIGO = :v", {{"v", venda}}).toString(), "F");
    EXPECT_TRUE(impresso().contains("82,11"));

    // What a checkout's login may not do to the settings, and what the back
    // office's may, each tried on both (the back office's undone).
    const QString nome = dados->Getcomputer();
    const QString outroRegistro = pdv::core::gerarRegistroSenha(QStringLiteral("OUTRA"));
    struct Caso {
        const char* sql;
        QVariantMap p;
    } recusados[] = {
        {"update USUARIOS set SUPERVISOR = 'S' where LOGIN = 'CAIXA'", {}},
        {"update USUARIOS set SENHA_HASH = :h where LOGIN = 'CAIXA'", {{"h", outroRegistro}}},
        {"update USUARIOS set FALHAS_SENHA = 0", {}},
        {"insert into USUARIOS (CODIGO, LOGIN, SUPERVISOR, ATIVO) values (99, 'INTRUSO', 'S', 'S')", {}},
        {"update CBR_CONFIG set DIRENVIA = '/'", {}},
        {"update VENDAS_TERMINAIS set CAMINHO_SAT_DLL = '/tmp/x.so' where NOME = :n", {{"n", nome}}},
        {"update VENDAS_TERMINAIS set TEF_LOG = '/tmp/tef.log' where NOME = :n", {{"n", nome}}},
        {"update VENDAS_TERMINAIS set USA_TEF = 'S'", {}},
        {"delete from VENDAS_TERMINAIS", {}},
        {"delete from VENDAS_PARAMETROS", {}},
        {"delete from CONFIG", {}},
        {"update EMPRESA set EXIBE_RESUMO_CAIXA = 'S'", {}},
        {"delete from BOLETO_PARAMETROS", {}},
        {"update PEMISSOES set EXCLUIR = 'S'", {}},
        {"delete from PEMISSOES", {}},
        {"update TELAS set TELA = 'X'", {}},
    };
    auto ret = abreRetaguarda();
    ASSERT_TRUE(ret->conectado());
    for (const Caso& c : recusados) {
        SCOPED_TRACE(c.sql);
        EXPECT_THROW(db->execute(QString::fromLatin1(c.sql), c.p), pdv::db::DbError);
        pdv::db::Transaction tx(ret->Conexao);
        EXPECT_NO_THROW(ret->Conexao.execute(QString::fromLatin1(c.sql), c.p));
    }
    // What the checkout's login may not do to the passwords, the till's
    // totals, the products, the key sequences and the finished sale, its
    // payments, its fiscal record and its PIX row (which the back office
    // has, made by it).
    int registro = 0;
    {
        pdv::db::Connection& r = ret->Conexao;
        registro = r.scalar("select CODIGO from NFCE_MASTER where FK_VENDA = :v", {{"v", venda}}).toInt();
        if (registro == 0) {
            registro = r.scalar("select coalesce(max(CODIGO), 0) + 1 from NFCE_MASTER").toInt();
            r.execute("insert into NFCE_MASTER (CODIGO, FK_VENDA, FKEMPRESA, NUMERO, SITUACAO) values (:c, :v, 1, 990, 'T')",
                      {{"c", registro}, {"v", venda}});
        }
        r.execute("update NFCE_MASTER set CHAVE = '35261200000000000000650010000009901000000000' where CODIGO = :c",
                  {{"c", registro}});
        if (r.scalar("select count(*) from NFCE_DETALHE where FKVENDA = :c", {{"c", registro}}).toInt() == 0)
            r.execute("insert into NFCE_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, ITEM, QTD, TOTAL) values (0, :c, 1, 1, 1, 1)",
                      {{"c", registro}});
        r.execute("insert into PIX (CODIGO, FK_VENDA, ID_PIX, VALOR) values ((select coalesce(max(CODIGO), 0) + 1 from PIX), "
                  ":v, 'E2EPAGO', 1)",
                  {{"v", venda}});
    }
    const QVariantMap v{{"v", venda}}, n{{"n", registro}};
    const Caso soDaRetaguarda[] = {
        {"select SENHA from USUARIOS", {}},
        {"select SENHA_HASH from USUARIOS where LOGIN = 'ADMIN'", {}},
        {"select count(*) from USUARIOS", {}},
        {"select GRAVADO from PDV_TENTATIVA_SENHA(1, 1)", {}},
        {"select GRAVADO from PDV_GRAVA_SENHA(2, 'PBKDF2', :h)", {{"h", outroRegistro}}},
        {"select GRAVADO from PDV_CIFRA_SENHA(1, 'X')", {}},
        {"update RESUMO_PERIODO_FORMA set VALOR = VALOR + 1000", {}},
        {"delete from RESUMO_PERIODO_FORMA", {}},
        {"insert into RESUMO_PERIODO_FORMA (LOTE, USUARIO, ID_FORMA, VALOR) values (999, 2, 1, 1000)", {}},
        {"execute procedure PDV_SOMA_PERIODO_FORMA(1, 2, 1, 1000)", {}},
        {"update PRODUTO set PR_VENDA = 0.01", {}},
        {"update PRODUTO set DESCRICAO = 'X', QTD_ATUAL = 1", {}},
        {"insert into PRODUTO (CODIGO, DESCRICAO) values (999, 'X')", {}},
        {"delete from PRODUTO", {}},
        {"select gen_id(GEN_VENDAS_MASTER_ID, 2000000000) from rdb$database", {}},
        {"select next value for GEN_VENDAS_FPG_ID from rdb$database", {}},
        {"select gen_id(GEN_CONTAS_MOVIMENTO_ID, 1) from rdb$database", {}},
        {"select next value for GEN_VENDAS_DETALHE_ID from rdb$database", {}},
        {"select gen_id(GEN_CAIXA_ID, 1) from rdb$database", {}},
        {"delete from VENDAS_MASTER where CODIGO = :v", v},
        {"update VENDAS_MASTER set TOTAL = 0.01 where CODIGO = :v", v},
        {"update VENDAS_MASTER set DESCONTO = 80 where CODIGO = :v", v},
        {"update VENDAS_MASTER set SITUACAO = 'X' where CODIGO = :v", v},
        {"update VENDAS_MASTER set LOTE = LOTE + 1 where CODIGO = :v", v},
        {"delete from VENDAS_FPG where VENDAS_MASTER = :v", v},
        {"update VENDAS_FPG set VALOR = 0.01 where VENDAS_MASTER = :v", v},
        {"update VENDAS_FPG set ID_FORMA = ID_FORMA + 1 where VENDAS_MASTER = :v", v},
        {"insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, VALOR) values (0, :v, 1, 5)", v},
        {"delete from NFCE_MASTER where FK_VENDA = :v", v},
        {"update NFCE_MASTER set NUMERO = NUMERO + 1 where FK_VENDA = :v", v},
        {"update NFCE_MASTER set FK_VENDA = 0 where FK_VENDA = :v", v},
        {"update NFCE_MASTER set CHAVE = 'X' where FK_VENDA = :v", v},
        {"delete from NFCE_DETALHE where FKVENDA = :n", n},
        {"insert into PIX (CODIGO, FK_VENDA, ID_PIX, VALOR) values (9999, :v, 'FALSO', 82.11)", v},
        {"delete from PIX where FK_VENDA = :v", v},
        {"update PIX set VALOR = 0 where FK_VENDA = :v", v},
    };
    for (const Caso& c : soDaRetaguarda) {
        SCOPED_TRACE(c.sql);
        EXPECT_THROW(db->execute(QString::fromLatin1(c.sql), c.p), pdv::db::DbError);
    }
    // The key a terminal's statement gives is not the one it gets: the
    // sequence's is (no key past INTEGER from here).
    {
        pdv::db::Transaction tx(*db);
        db->execute("insert into CAIXA (CODIGO, HISTORICO) values (2147483600, 'X')");
        EXPECT_LT(um("select max(CODIGO) from CAIXA").toLongLong(), 2147483600LL);
    }
    {
        pdv::db::Connection& r = ret->Conexao;
        r.execute("delete from PIX where FK_VENDA = :v", v);
        r.execute("delete from NFCE_DETALHE where FKVENDA = :n", n);
        r.execute("update NFCE_MASTER set CHAVE = null where CODIGO = :n", n);
    }
    EXPECT_EQ(um("select SITUACAO from VENDAS_MASTER where CODIGO = :v", v).toString(), "F");
    // The columns the checkout keeps up itself.
    EXPECT_NO_THROW(db->execute("update VENDAS_TERMINAIS set USAR_NUMERO_INICIAL = 'N', DATA_VERSAO = current_timestamp "
                                "where NOME = :n", {{"n", nome}}));

    // Cash out: the cashier needs the supervisor's release; a wrong
    // password is counted, the right one clears the count (both through
    // the procedure the checkout's login may run).
    const auto libera = [&](const char* senha, bool certa) {
        modal.expectForm(
            [&, senha, certa](QDialog& d) {
                auto& s = static_cast<pdv::core::TFrmSupervisor&>(d);
                s.cbUsuario->setCurrentIndex(s.cbUsuario->findText("ADMIN"));
                QTest::keyClicks(s.Edit2, senha);
                if (!certa) {
                    modal.expectMessage(QString::fromUtf8("Senha inválida!"));
                    s.BitBtn1->click();
                    s.reject();
                } else {
                    s.BitBtn1->click();
                }
            },
            "FrmSupervisor");
    };
    libera("9999", false);
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_F9);
    EXPECT_EQ(um("select FALHAS_SENHA from VW_USUARIOS where LOGIN = 'ADMIN'").toInt(), 1);
    libera("123456", true);
    sangria(false);
    EXPECT_EQ(um("select FALHAS_SENHA from VW_USUARIOS where LOGIN = 'ADMIN'").toInt(), 0);
    EXPECT_EQ(um("select count(*) from CONTAS_MOVIMENTO where ID_CONTA_CAIXA = 2 and SAIDA = 30").toInt(), 1);

    // F6 on an open sale: it is cancelled, its items go.
    digita("7891234500014");
    const int aberta = tela->venda().codigo();
    ASSERT_NE(aberta, venda);
    modal.expectConfirm(true, "Deseja Cancelar Venda?");
    libera("123456", true);
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_F6);
    EXPECT_EQ(um("select SITUACAO from VENDAS_MASTER where CODIGO = :v", {{"v", aberta}}).toString(), "C");
    EXPECT_EQ(um("select count(*) from VENDAS_DETALHE where FKVENDA = :v", {{"v", aberta}}).toInt(), 0);
    // A cash in of 20,00, released by the supervisor.
    libera("123456", true);
    modal.expectForm(
        [](QDialog& d) {
            auto& f = static_cast<pdv::sale::TFrmSuprimento_Sangria&>(d);
            QTest::keyClicks(f.DBEditEh2, "TROCO");
            f.DBEditEh1->setText("20,00");
            f.DBLookupCombobox1->setCurrentIndex(f.DBLookupCombobox1->findText("TRANSFERENCIA (ENTRADA)"));
            QTest::keyClick(&d, Qt::Key_F10);
        },
        "FrmSuprimento_Sangria");
    modal.expectConfirm(false, "Deseja imprimir comprovante?");
    tela->SuprimentoClick();
    EXPECT_EQ(um("select count(*) from CONTAS_MOVIMENTO where ID_CONTA_CAIXA = 2 and ENTRADA = 20").toInt(), 1);
    // Not one refusal on the way: the till's running totals are the
    // triggers' (the finished sale's cash, less its change).
    EXPECT_EQ(pdv::db::toCurrency(um("select sum(VALOR) from RESUMO_PERIODO_FORMA where ID_FORMA > 0")),
              *Currency::parse("82.11"));

    // The blind closing of the till.
    modal.expectConfirm(true, "Tem certeza de que deseja Fechar Caixa?");
    modal.expectForm(
        [](QDialog& d) {
            auto& f = static_cast<pdv::sale::TfrmResumoCaixa&>(d);
            f.edtValor->setText("172,11");
            QTest::keyClick(&d, Qt::Key_F10);
        },
        "frmResumoCaixa");
    modal.expectMessage(QString::fromUtf8("O programa será encerrado"));
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_F2);
    EXPECT_FALSE(tela->isVisible()) << "the program ends with the till closed";
    EXPECT_EQ(um("select SITUACAO from CONTAS where CODIGO = 2").toString(), "F");

    // A back-office edit: a new password for the cashier, which the
    // checkout then accepts.
    pdv::core::definirSenhaUsuario(*ret, 2, QStringLiteral("4321"));
    EXPECT_THROW(pdv::core::definirSenhaUsuario(*dados, 2, QStringLiteral("0000")), pdv::db::DbError);
    EXPECT_EQ(pdv::core::conferirSenhaUsuario(*dados, 2, QStringLiteral("4321"), {.ativo = true}),
              pdv::core::ResultadoSenha::Confere);
}

}  // namespace

namespace {

// A preparation that fails half-way (here at the cashier's password, after
// the database was made and its structure and rows written) leaves neither a
// database nor Banco.ini behind and says what to do; the next run makes the
// demonstration shop.
TEST(DemoBanco, FalhaNaoDeixaBancoEAProximaVezCria)
{
    pdv::test::useTestInstallation();
    const QString pasta = pdv::test::scratchDir() + QStringLiteral("/DemoFalha");
    QDir(pasta).removeRecursively();
    QDir().mkpath(pasta);
    const QString banco = pasta + QStringLiteral("/Dados/PDV.FDB");
    try {
        pdv::core::prepararBancoDemo(pasta, {QStringLiteral("123456"), QString()});
        ADD_FAILURE() << "the preparation did not fail";
    } catch (const std::exception& e) {
        const QString texto = QString::fromUtf8(e.what());
        EXPECT_TRUE(texto.contains(QString::fromUtf8("Nenhum banco foi criado")) && texto.contains("rode pdv-demo de novo"))
            << e.what();
    }
    EXPECT_FALSE(QFile::exists(banco));
    EXPECT_FALSE(QFile::exists(pasta + QStringLiteral("/Banco.ini")));
    EXPECT_EQ(QDir(pasta + QStringLiteral("/Dados")).entryList(QDir::Files), QStringList()) << "nothing half made";

    const pdv::core::BancoDemo demo = pdv::core::prepararBancoDemo(pasta, {QStringLiteral("123456"), QStringLiteral("567890")});
    EXPECT_TRUE(demo.gravado);
    EXPECT_EQ(demo.banco, banco);
    ASSERT_TRUE(QFile::exists(banco));
    EXPECT_TRUE(QFile::exists(demo.ini));
    pdv::db::Connection c;
    pdv::db::ConnectionParams p;
    p.database = banco;
    c.setParams(p);
    c.open();
    EXPECT_EQ(c.scalar("select count(*) from USUARIOS where ATIVO = 'S'").toInt(), 2);
}

// A database nobody can log into (no company: a preparation stopped
// half-way; no active user) gets no empty login: the start says what is
// missing.
TEST_F(DemoVenda, BancoSemEmpresaOuSemUsuarioDizOQueFalta)
{
    const struct {
        const char* sql;
        const char* mensagem;
    } casos[] = {
        {"update USUARIOS set ATIVO = 'N'", "não tem nenhum usuário ativo"},
        {"delete from EMPRESA", "não tem nenhuma empresa cadastrada"},
    };
    {
        pdv::db::Connection c;
        pdv::db::ConnectionParams p;
        p.database = demo.banco;
        c.setParams(p);
        c.open();
        for (const auto& caso : casos) {
            SCOPED_TRACE(caso.sql);
            c.execute(QString::fromUtf8(caso.sql));
            c.close();
            if (!pdv::host::isConnectedToInternet()) modal.expectMessage("Internet");
            modal.expectMessage(QString::fromUtf8(caso.mensagem));
            QWidget* w = pdv::app::iniciar(*qApp, demo.ini);
            EXPECT_EQ(dynamic_cast<pdv::sale::TFrmPDV*>(w), nullptr) << "no sale screen";
            EXPECT_EQ(modal.pending(), 0u) << "no login form either";
            delete w;
            c.open();
        }
    }
}

}  // namespace
