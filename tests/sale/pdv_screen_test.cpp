// The sale screen driven by key presses on its named components.
#include "SaleFixture.h"

#include "platform/db/Query.h"
#include "sale/Fechamento.h"
#include "sale/Venda.h"
#include "sale/uPDV.h"
#include "sale/uDialogosPDV.h"
#include "receivables/uConsReceber.h"

#include "core/SWHDBLookupComboBox.h"
#include "core/SenhaUsuario.h"
#include "core/uSupervisor.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

#include <QTimer>

#include <QClipboard>
#include <QGuiApplication>

#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

using pdv::Currency;

namespace {

class TelaTest : public pdv::test::SaleFixture {
protected:
    void SetUp() override
    {
        SaleFixture::SetUp();
        produto(1, "AGUA MINERAL 500ML", "7891234567895", "2.50");
        produto(2, "PAO FRANCES", "", "16.90", "50", "PREFIXO_BALANCA='2000123'");
        db.execute("update PRODUTO set UNIDADE = 'KG' where CODIGO = 2");
        produto(3, "CAFE TORRADO 500G", "7891234500038", "18.75");
        produto(4, "CAFE SOLUVEL 200G", "7891234500045", "22.40");
    }
    std::unique_ptr<pdv::sale::TFrmPDV> tela()
    {
        auto t = std::make_unique<pdv::sale::TFrmPDV>(*dados, *dm);
        t->resize(1280, 800);
        t->show();
        t->activateWindow();
        return t;
    }
    void digita(pdv::sale::TFrmPDV& t, const QString& texto)
    {
        t.EdtProdutoP->setFocus();
        QTest::keyClicks(t.EdtProdutoP, texto);
        QTest::keyClick(t.EdtProdutoP, Qt::Key_Return);
    }
    QString celula(QTableWidget* g, int r, int c) { return g->item(r, c) ? g->item(r, c)->text() : QString(); }
};

}  // namespace

// F10 pressed three times in the closing: the closing finishes the sale
// once, and the presses queued meanwhile or coming right after reach nothing
// of the next sale (F10 is "Doce KG" there, whose weight dialog would open).
// F10 pressed later is "Doce KG" again.
TEST_F(TelaTest, TeclasDoFechamentoNaoChegamAProximaVenda)
{
    abreCaixaDireto();
    auto t = tela();
    digita(*t, "7891234567895");
    ASSERT_EQ(t->DBGridP->rowCount(), 1);
    int fechamentos = 0;
    t->abreFechamento = [&](pdv::core::TDados&, int, QWidget*) {
        ++fechamentos;
        QCoreApplication::postEvent(t->EdtProdutoP, new QKeyEvent(QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier));
        QCoreApplication::postEvent(t->EdtProdutoP, new QKeyEvent(QEvent::KeyRelease, Qt::Key_F10, Qt::NoModifier));
        return true;
    };
    const int anterior = t->venda().codigo();
    QTest::keyClick(t->EdtProdutoP, Qt::Key_F7);
    QTest::keyClick(t->EdtProdutoP, Qt::Key_F10);
    EXPECT_EQ(fechamentos, 1);
    EXPECT_GT(t->venda().codigo(), anterior);
    EXPECT_TRUE(modal->asked().empty()) << modal->asked().front().title.toStdString();
    EXPECT_EQ(t->DBGridP->rowCount(), 0);

    QTest::qWait(400);
    modal->expectInput(std::nullopt, "Digite o peso manualmente");
    QTest::keyClick(t->EdtProdutoP, Qt::Key_F10);
    EXPECT_EQ(modal->pending(), 0u);
}

TEST_F(TelaTest, ClosedTillOpensWithF2ThenItemsByKeyboard)
{
    auto t = tela();
    EXPECT_EQ(t->lbl_StatusCaixa->text(), "CAIXA FECHADO");
    EXPECT_FALSE(t->PanelPDV->isEnabled());
    EXPECT_TRUE(t->btnFinaliza->isHidden());
    modal->expectForm([](QDialog& d) {
        auto* cb = d.findChild<QComboBox*>("cbCaixa");
        ASSERT_TRUE(cb);
        EXPECT_EQ(cb->currentData().toInt(), 2);  // the account with key 2 is preselected
        auto* v = d.findChild<QLineEdit*>("edtValor");
        v->selectAll();
        QTest::keyClicks(v, "100,00");
        QTest::keyClick(&d, Qt::Key_F10);
    }, "frmAbreCaixa");
    QTest::keyClick(t->EdtProdutoP, Qt::Key_F2);
    EXPECT_EQ(t->lbl_StatusCaixa->text(), "CAIXA ABERTO");
    ASSERT_TRUE(t->PanelPDV->isEnabled());
    ASSERT_GT(t->venda().codigo(), 0);

    digita(*t, "3*7891234567895");  // quantity prefix and barcode
    digita(*t, "7891234500038");
    digita(*t, "2000123012345");    // scale label, 1,234 kg
    ASSERT_EQ(t->DBGridP->rowCount(), 3);
    EXPECT_EQ(celula(t->DBGridP, 0, 3), "3,000");
    EXPECT_EQ(celula(t->DBGridP, 0, 6), "7,50");
    EXPECT_EQ(celula(t->DBGridP, 2, 3), "1,234");
    EXPECT_EQ(celula(t->DBGridP, 2, 6), "20,85");  // 16,90 x 1,234 = 20,8546
    EXPECT_EQ(t->lblTotalGeralP->text(), "47,10");
    EXPECT_TRUE(t->EdtProdutoP->text().isEmpty());
    EXPECT_EQ(estoque(1), *Currency::parse("97"));

    // Description search: typing shows the grid, Down picks the second row.
    t->EdtProdutoP->setFocus();
    QTest::keyClicks(t->EdtProdutoP, "CAFE");
    ASSERT_FALSE(t->DBGridBuscaP->isHidden());
    ASSERT_EQ(t->DBGridBuscaP->rowCount(), 2);
    EXPECT_EQ(celula(t->DBGridBuscaP, 0, 1), "CAFE SOLUVEL 200G");
    QTest::keyClick(t->EdtProdutoP, Qt::Key_Down);
    QTest::keyClick(t->EdtProdutoP, Qt::Key_Return);
    ASSERT_EQ(t->DBGridP->rowCount(), 4);
    EXPECT_EQ(celula(t->DBGridP, 3, 2), "CAFE TORRADO 500G");
    EXPECT_TRUE(t->DBGridBuscaP->isHidden());

    // Not found: the notice, the entry emptied.
    modal->expectForm({}, "FormMensagem");
    digita(*t, "999999");
    EXPECT_EQ(t->DBGridP->rowCount(), 4);

    // Del on the empty product field deletes the selected (last) item.
    modal->expectConfirm(true, "Deseja Excluir Item?");
    QTest::keyClick(t->EdtProdutoP, Qt::Key_Delete);
    EXPECT_EQ(t->DBGridP->rowCount(), 3);
    EXPECT_EQ(estoque(3), *Currency::parse("99"));  // sold twice, one deleted

    // F7 (Shift too) stops with a clear message until the closing form exists.
    t->abreFechamento = {};
    modal->expectMessage("fechamento da venda ainda não está disponível");
    QTest::keyClick(t->EdtProdutoP, Qt::Key_F7, Qt::ShiftModifier);
    // With the closing handed in, a concluded closing starts the next sale.
    int recebida = 0;
    t->abreFechamento = [&](pdv::core::TDados&, int venda, QWidget*) { recebida = venda; return true; };
    const int anterior = t->venda().codigo();
    QTest::keyClick(t->EdtProdutoP, Qt::Key_F7);
    EXPECT_EQ(recebida, anterior);
    EXPECT_GT(t->venda().codigo(), anterior);
    EXPECT_EQ(t->DBGridP->rowCount(), 0);

    // Esc answered No keeps the screen (pressed a moment after the closing:
    // keys right after one are taken as meant for it).
    QTest::qWait(400);
    modal->expectConfirm(false, "Tem certeza de que deseja sair?");
    QTest::keyClick(t->EdtProdutoP, Qt::Key_Escape);
    EXPECT_TRUE(t->isVisible());
}

TEST_F(TelaTest, ResumesTheOpenSaleAndTakesAScreenshot)
{
    abreCaixaDireto();
    {
        auto t = tela();
        digita(*t, "2*7891234567895");
        digita(*t, "7891234500045");
        ASSERT_EQ(t->DBGridP->rowCount(), 2);
    }
    // The program was gone; a new screen finds the same sale and its items.
    auto t = tela();
    ASSERT_EQ(t->DBGridP->rowCount(), 2);
    EXPECT_EQ(t->lblTotalGeralP->text(), "27,40");
    EXPECT_EQ(t->lbl_StatusCaixa->text(), "CAIXA ABERTO");
    digita(*t, "2000123012345");
    digita(*t, "3*7891234500038");
    EXPECT_TRUE(QFontMetrics(t->lb_CodVenda->font()).inFont(QChar(0x00E7))) << "no glyph for ç: install fonts-dejavu-core";
    const QString png = QStringLiteral(PDV_TEST_BINARY_DIR "/tela_pdv.png");
    ASSERT_TRUE(t->grab().save(png));
    // F6 answered Yes cancels and opens the next sale; the stock returns.
    modal->expectConfirm(true, "Deseja Cancelar Venda?");
    QTest::keyClick(t->EdtProdutoP, Qt::Key_F6);
    EXPECT_EQ(t->DBGridP->rowCount(), 0);
    EXPECT_EQ(estoque(1), *Currency::parse("100"));
}

// A pre-sale terminal: a concluded closing leaves the order as a closed
// pre-sale ('G') for a till to finish, never as a finished sale.
TEST_F(TelaTest, PreSaleConcludedStaysForTheTill)
{
    db.execute("update VENDAS_TERMINAIS set EH_CAIXA = 'N'");
    dados->idCaixa = 2;
    dados->Lote = 7;
    auto t = tela();
    ASSERT_FALSE(dados->TerminalCaixa);
    digita(*t, "2*7891234567895");
    ASSERT_EQ(t->DBGridP->rowCount(), 1);
    const int pedido = t->venda().codigo();
    db.execute("update VENDAS_MASTER set DATA_EMISSAO = current_date - 3 where CODIGO = :c", {{"c", pedido}});
    t->abreFechamento = [](pdv::core::TDados&, int, QWidget*) { return true; };
    QTest::keyClick(t->EdtProdutoP, Qt::Key_F7);
    pdv::db::Query q(db, "select SITUACAO, TIPO, FK_CAIXA, LOTE, DATA_EMISSAO, DATA_SAIDA from VENDAS_MASTER where CODIGO = :c");
    q.setParam("c", pedido);
    q.open();
    EXPECT_EQ(q.text("SITUACAO"), "G");
    EXPECT_EQ(q.text("TIPO"), "P");
    EXPECT_EQ(q.asInt("FK_CAIXA"), 2);
    EXPECT_EQ(q.asInt("LOTE"), 7);
    EXPECT_EQ(q.value("DATA_EMISSAO").toDate(), QDate::currentDate());
    EXPECT_EQ(q.value("DATA_SAIDA").toDate(), QDate::currentDate());
    q.close();
    // The next order is open; a closing left unfinished keeps the order open.
    EXPECT_GT(t->venda().codigo(), pedido);
    digita(*t, "7891234500045");
    const int outro = t->venda().codigo();
    t->abreFechamento = [](pdv::core::TDados&, int, QWidget*) { return false; };
    QTest::keyClick(t->EdtProdutoP, Qt::Key_F7);
    EXPECT_EQ(db.scalar("select SITUACAO from VENDAS_MASTER where CODIGO = :c", {{"c", outro}}).toString(), "X");
}

// What the operator pastes or a scanner delivers at once that is not a
// quantity the till can sell, or an entry the till empties: each row is
// what it writes (items, stock). The product on the screen stays the one
// scanned first, so a quantity dropped to 1 would sell it.
TEST_F(TelaTest, TillInputsThatAreNoQuantityWriteNothing)
{
    abreCaixaDireto();
    auto t = tela();
    digita(*t, "7891234567895");
    ASSERT_EQ(t->DBGridP->rowCount(), 1);
    const char* invalida = "Produto está com a quantidade inválida";
    const struct {
        const char* entrada;
        const char* mensagem;  // nullptr: no message at all
        bool naoEncontrado;
        int itens;
        const char* estoque;
    } casos[] = {
        {"1e30*", invalida, false, 1, "99"},
        {"nan*", invalida, false, 1, "99"},
        {"999999999999999999999*", invalida, false, 1, "99"},
        {"2,00000000000000000001*", invalida, false, 1, "99"},
        {"1,00001*7891234567895", invalida, false, 1, "99"},
        {"3*", nullptr, false, 2, "96"},  // three more of the product on the screen
        {"3**7891234567895", nullptr, false, 2, "96"},
        {"3*3*7891234567895", invalida, false, 2, "96"},
        {"%_%", nullptr, true, 2, "96"},  // typed wildcards are no pattern that finds every product
    };
    for (const auto& c : casos) {
        if (c.mensagem) modal->expectMessage(QString::fromUtf8(c.mensagem));
        if (c.naoEncontrado) modal->expectForm({}, "FormMensagem");
        t->EdtProdutoP->setFocus();
        QGuiApplication::clipboard()->setText(QString::fromUtf8(c.entrada));
        QTest::keyClick(t->EdtProdutoP, Qt::Key_V, Qt::ControlModifier);  // one edit with the whole text
        ASSERT_EQ(t->EdtProdutoP->text(), QString::fromUtf8(c.entrada));
        QTest::keyClick(t->EdtProdutoP, Qt::Key_Return);
        EXPECT_EQ(t->DBGridP->rowCount(), c.itens) << c.entrada;
        EXPECT_EQ(estoque(1), *Currency::parse(c.estoque)) << c.entrada;
        EXPECT_EQ(db.scalar("select count(*) from VENDAS_DETALHE").toInt(), c.itens) << c.entrada;
        EXPECT_TRUE(t->EdtProdutoP->text().isEmpty()) << c.entrada;
    }
}

TEST_F(TelaTest, TerminalFlagsChooseTheTabs)
{
    abreCaixaDireto();
    const struct {
        const char *pdv, *restaurante, *delivery;
        bool tabPdv, tabMesas, tabDelivery, barra;
    } casos[] = {
        {"S", "N", "N", true, false, false, false},
        {"S", "S", "S", true, true, true, true},
        {"N", "S", "N", false, true, false, true},
    };
    for (const auto& c : casos) {
        db.execute("update VENDAS_TERMINAIS set PDV = :p, RESTAURANTE = :r, DELIVERY = :d",
                   {{"p", c.pdv}, {"r", c.restaurante}, {"d", c.delivery}});
        auto t = tela();
        EXPECT_EQ(t->PageControl2->isTabVisible(0), c.tabPdv) << c.pdv << c.restaurante << c.delivery;
        EXPECT_EQ(t->PageControl2->isTabVisible(1), c.tabMesas) << c.pdv << c.restaurante << c.delivery;
        EXPECT_EQ(t->PageControl2->isTabVisible(2), c.tabDelivery) << c.pdv << c.restaurante << c.delivery;
    }
}

TEST_F(TelaTest, InactivityLockAsksThePassword)
{
    abreCaixaDireto();
    empresa("BLOQUEIO_INATIVIDADE = 'S', MINUTOS_INATIVIDADE_PDV = 0");
    auto t = tela();
    EXPECT_TRUE(t->lblTempoOcioso->isVisibleTo(t.get()));
    modal->expectMessage("PDV bloqueado por inatividade. Informe login e senha do operador para liberar");
    modal->expectForm(
        [&](QDialog& d) {
            auto& f = static_cast<pdv::sale::TfrmLoginOperador&>(d);
            EXPECT_EQ(f.cbUsuario->keyValue().toInt(), 1);  // the logged-in user is preselected
            f.Edit2->setText("9999");
            f.BitBtn1->click();
            EXPECT_TRUE(f.isVisible());
            f.Edit2->setText("1234");
            f.BitBtn1->click();
        },
        "frmLoginOperador");
    modal->expectMessage("Senha inválida!");
    t->TimerInatividadeTimer();
    EXPECT_TRUE(t->TimerInatividade->isActive());
    EXPECT_TRUE(t->isVisible());
}

// The shortcut panel's "Cad. Clientes" is Ctrl+C; the options menu lists
// the receivables and the tables' shortcuts under their own heading.
TEST_F(TelaTest, ShortcutsAndOptionsMenuReachTheirCommands)
{
    abreCaixaDireto();
    auto t = tela();
    QPushButton* cadClientes = nullptr;
    for (auto* b : t->findChildren<QPushButton*>())
        if (b->text() == "Cad. Clientes") cadClientes = b;
    ASSERT_TRUE(cadClientes);
    modal->expectForm([](QDialog& d) { d.reject(); }, "frmCadPessoa");
    cadClientes->click();
    modal->expectForm([](QDialog& d) { d.reject(); }, "frmCadPessoa");
    QTest::keyClick(t->EdtProdutoP, Qt::Key_C, Qt::ControlModifier);

    QStringList entradas;
    QAction* receber = nullptr;
    for (auto* a : t->PopupMenu_opcoes->actions()) {
        if (a->isSeparator()) continue;
        entradas << a->text();
        if (a->text() == "Ctrl + R | Receber") receber = a;
    }
    ASSERT_TRUE(receber) << entradas.join('|').toStdString();
    const QStringList mesas = {"Atalhos p/ Módulo Mesas",  "Ctrl+S - Imprimir Pedido", "Ctrl+N - Abrir Mesa",
                               "Ctrl+E - Imprimir Item",   "Ctrl+B - Transferir Mesa", "Ctrl+M - Atualiza Mesas"};
    const auto i = entradas.indexOf(mesas.front());
    ASSERT_GE(i, 0);
    EXPECT_EQ(entradas.mid(i, mesas.size()), mesas);
    modal->expectForm(
        [&](QDialog& d) {
            EXPECT_TRUE(static_cast<pdv::receivables::TfrmConsReceber&>(d).origem().caixa);
            d.reject();
        },
        "frmConsReceber");
    receber->trigger();
    // The back office's entry shows hand entry, edit and the list print to
    // a user with the right to the receivables screen.
    db.execute("insert into TELAS (CODIGO, TELA, NOME, GRUPO) values (90, 'MnReceber', 'Contas a Receber', 'frmConsReceber')");
    db.execute("insert into PEMISSOES (FKUSUARIO, FKTELA, VISUALIZAR, EDITAR, INCLUIR, EXCLUIR, VISIVEL) "
               "values (:u, 90, 'S', 'S', 'S', 'S', 'S')",
               {{"u", dados->idUsuario}});
    auto* retaguarda = t->PopupMenu_opcoes->findChild<QAction*>("acaoContasReceber");
    if (!retaguarda)
        for (auto* a : t->PopupMenu_opcoes->actions())
            if (a->objectName() == "acaoContasReceber") retaguarda = a;
    ASSERT_TRUE(retaguarda);
    modal->expectForm(
        [](QDialog& d) {
            for (const char* b : {"btnNovo", "btnAlterar", "btnImprimir"}) {
                auto* w = d.findChild<QPushButton*>(b);
                ASSERT_TRUE(w) << b;
                EXPECT_FALSE(w->isHidden()) << b;
            }
            d.reject();
        },
        "frmConsReceber");
    retaguarda->trigger();
}

// A leftover open sale that cannot be swept after a closing: the error
// says what failed and the screen stays on the sale it had.
TEST_F(TelaTest, ANewSaleThatCannotStartSaysSo)
{
    abreCaixaDireto();
    auto t = tela();
    digita(*t, "7891234567895");
    const int v = t->venda().codigo();
    db.execute("create exception E_TESTE_VENDA 'venda travada'");
    db.execute("create trigger T_TESTE_VENDA for VENDAS_MASTER before insert as begin exception E_TESTE_VENDA; end");
    t->abreFechamento = [](pdv::core::TDados&, int, QWidget*) { return true; };
    modal->expectMessage("Erro ao iniciar nova venda: ");
    QTest::keyClick(t->EdtProdutoP, Qt::Key_F7);
    EXPECT_EQ(t->venda().codigo(), v);
}

// EXCLUI_PDV = 'S': a cashier who is not a supervisor deletes an item only
// with a supervisor's release, by the Del key and by the F1 menu alike.
TEST_F(TelaTest, DeletingAnItemAsksTheSupervisorOnBothPaths)
{
    db.execute("insert into USUARIOS (CODIGO, LOGIN, ATIVO, SUPERVISOR) values (2, 'GERENTE', 'S', 'S')");
    pdv::core::definirSenhaUsuario(*dados, 2, "432100");
    abreCaixaDireto();
    {
        auto t = tela();
        for (int i = 0; i < 5; ++i) digita(*t, "7891234567895");
        ASSERT_EQ(t->DBGridP->rowCount(), 5);
    }
    enum Liberacao { NaoPede, Fecha, ErraEFecha, Libera };
    const struct {
        const char* nome;
        const char* excluiPdv;
        bool supervisor;
        bool tecla;  // Del key, else the F1 menu entry
        Liberacao liberacao;
        bool exclui;
    } casos[] = {
        {"tecla, liberação fechada", "S", false, true, Fecha, false},
        {"menu, senha errada", "S", false, false, ErraEFecha, false},
        {"tecla, liberado", "S", false, true, Libera, true},
        {"menu, liberado", "S", false, false, Libera, true},
        {"menu, o caixa é supervisor", "S", true, false, NaoPede, true},
        {"tecla, empresa não exige", "N", false, true, NaoPede, true},
    };
    const auto itens = [&] { return db.scalar("select count(*) from VENDAS_DETALHE").toInt(); };
    const auto pedeDel = [](pdv::sale::TFrmPDV& t, bool tecla) {
        if (tecla) {
            t.EdtProdutoP->setFocus();
            QTest::keyClick(t.EdtProdutoP, Qt::Key_Delete);
            return;
        }
        for (QAction* a : t.PopupMenu_opcoes->actions())
            if (a->text() == "DEL - Deleta Item") a->trigger();
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        empresa(QString("EXCLUI_PDV = '%1'").arg(c.excluiPdv));
        dados->eSupervisor = c.supervisor;
        auto t = tela();
        const int antes = itens();
        ASSERT_EQ(t->DBGridP->rowCount(), antes);
        t->DBGridP->setCurrentCell(0, 0);
        modal->expectConfirm(true, "Deseja Excluir Item?");
        if (c.liberacao != NaoPede) {
            modal->expectForm(
                [&](QDialog& d) {
                    auto& sup = static_cast<pdv::core::TFrmSupervisor&>(d);
                    sup.cbUsuario->setKeyValue(2);
                    sup.Edit2->setText(c.liberacao == ErraEFecha ? "1234" : "432100");
                    if (c.liberacao != Fecha) sup.BitBtn1->click();
                    if (c.liberacao != Libera) sup.BitBtn2->click();
                },
                "FrmSupervisor");
            if (c.liberacao == ErraEFecha) modal->expectMessage("Senha inválida!");
        }
        pedeDel(*t, c.tecla);
        EXPECT_EQ(itens(), antes - (c.exclui ? 1 : 0));
        EXPECT_EQ(t->DBGridP->rowCount(), itens());
    }
    // A command that is not enabled is not run from the menu nor by the key.
    dados->eSupervisor = false;
    auto t = tela();
    t->DBGridP->setCurrentCell(0, 0);
    t->btnDelItem->setEnabled(false);
    const int antes = itens();
    pedeDel(*t, false);
    pedeDel(*t, true);
    EXPECT_EQ(itens(), antes);
}

// F11 removes items by their barcode: with EXCLUI_PDV = 'S' the release is
// asked once before the dialog opens, and a refused release opens nothing.
TEST_F(TelaTest, RemovingItemsByBarcodeAsksTheSupervisorFirst)
{
    db.execute("insert into USUARIOS (CODIGO, LOGIN, ATIVO, SUPERVISOR) values (2, 'GERENTE', 'S', 'S')");
    pdv::core::definirSenhaUsuario(*dados, 2, "432100");
    abreCaixaDireto();
    {
        auto t = tela();
        for (int i = 0; i < 6; ++i) digita(*t, "7891234567895");
        ASSERT_EQ(t->DBGridP->rowCount(), 6);
    }
    enum Liberacao { NaoPede, Fecha, ErraEFecha, Libera };
    const struct {
        const char* nome;
        const char* excluiPdv;
        bool supervisor;
        bool tecla;  // F11 key, else the F1 menu entry
        Liberacao liberacao;
        int removidos;  // two barcodes are read in the dialog when it opens
    } casos[] = {
        {"tecla, liberação fechada", "S", false, true, Fecha, 0},
        {"menu, senha errada", "S", false, false, ErraEFecha, 0},
        {"tecla, liberado", "S", false, true, Libera, 2},
        {"menu, o caixa é supervisor", "S", true, false, NaoPede, 2},
        {"tecla, empresa não exige", "N", false, true, NaoPede, 2},
    };
    const auto itens = [&] { return db.scalar("select count(*) from VENDAS_DETALHE").toInt(); };
    const auto pedeF11 = [](pdv::sale::TFrmPDV& t, bool tecla) {
        if (tecla) {
            t.EdtProdutoP->setFocus();
            QTest::keyClick(t.EdtProdutoP, Qt::Key_F11);
            return;
        }
        for (QAction* a : t.PopupMenu_opcoes->actions())
            if (a->text() == "F11 - Remover Itens") a->trigger();
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        empresa(QString("EXCLUI_PDV = '%1'").arg(c.excluiPdv));
        dados->eSupervisor = c.supervisor;
        auto t = tela();
        const int antes = itens();
        t->DBGridP->setCurrentCell(0, 0);
        if (c.liberacao != NaoPede) {
            modal->expectForm(
                [&](QDialog& d) {
                    auto& sup = static_cast<pdv::core::TFrmSupervisor&>(d);
                    sup.cbUsuario->setKeyValue(2);
                    sup.Edit2->setText(c.liberacao == ErraEFecha ? "1234" : "432100");
                    if (c.liberacao != Fecha) sup.BitBtn1->click();
                    if (c.liberacao != Libera) sup.BitBtn2->click();
                },
                "FrmSupervisor");
            if (c.liberacao == ErraEFecha) modal->expectMessage("Senha inválida!");
        }
        if (c.removidos > 0)
            modal->expectForm(
                [](QDialog& d) {
                    auto* campo = d.findChild<QLineEdit*>("EdtProduto");
                    ASSERT_TRUE(campo);
                    for (int i = 0; i < 2; ++i) {
                        QTest::keyClicks(campo, "7891234567895");
                        QTest::keyClick(campo, Qt::Key_Return);
                    }
                    QTest::keyClick(campo, Qt::Key_Escape);
                },
                "FrmRemoveProduto");
        pedeF11(*t, c.tecla);
        EXPECT_EQ(itens(), antes - c.removidos);
    }
    // A hidden or disabled command opens nothing, by the key nor the menu.
    empresa("EXCLUI_PDV = 'N'");
    dados->eSupervisor = false;
    auto t = tela();
    t->DBGridP->setCurrentCell(0, 0);
    t->btnRemoveProduto->setEnabled(false);
    pedeF11(*t, false);
    pedeF11(*t, true);
    t->btnRemoveProduto->setEnabled(true);
    t->btnRemoveProduto->setVisible(false);
    pedeF11(*t, false);
    pedeF11(*t, true);
}

// The grid is kept item by item (the sale is not read again after each
// entry): after a wholesale re-price of earlier rows, a promotional row and
// a failed entry it must show exactly what a full reading of the sale shows.
TEST_F(TelaTest, GridKeptItemByItemMatchesTheStoredSale)
{
    produto(5, "CERVEJA LATA", "7890000000051", "10.00", "100", "QTD_ATACADO=10, PRECO_ATACADO=8");
    produto(6, "BISCOITO", "7890000000068", "5.00", "100",
            "PRECO_PROMO_VAREJO=4, INICIO_PROMOCAO=CURRENT_DATE, FIM_PROMOCAO=CURRENT_DATE");
    produto(9, "PRODUTO COM DEFEITO", "7890000000099", "3.00");
    // Stock movement of product 9 fails after its item row was written.
    db.execute("CREATE TRIGGER T_FALHA_ESTOQUE FOR PRODUTO BEFORE UPDATE AS BEGIN "
               "IF (NEW.CODIGO = 9) THEN NEW.QTD_ATUAL = 1 / 0; END");
    abreCaixaDireto();
    auto t = tela();
    ASSERT_TRUE(t->PanelPDV->isEnabled());
    digita(*t, "4*7890000000051");
    digita(*t, "7890000000068");
    digita(*t, "7891234567895");
    modal->expectMessage("Entre em contato com o suporte!");
    digita(*t, "7890000000099");
    EXPECT_EQ(t->DBGridP->rowCount(), 3);  // nothing of the failed item is shown
    t->EdtProdutoP->clear();
    digita(*t, "6*7890000000051");  // 4 + 6 reach the wholesale quantity: both rows at 8,00
    ASSERT_EQ(t->DBGridP->rowCount(), 4);
    EXPECT_EQ(celula(t->DBGridP, 0, 5), "8,00");
    EXPECT_EQ(celula(t->DBGridP, 0, 6), "32,00");
    EXPECT_EQ(celula(t->DBGridP, 3, 0), "004");
    EXPECT_EQ(t->lblTotalGeralP->text(), "86,50");  // 32 + 4 + 2,50 + 48
    EXPECT_EQ(db.scalar("select count(*) from VENDAS_DETALHE where ID_PRODUTO = 9").toInt(), 0);
    EXPECT_EQ(estoque(9), *Currency::parse("100"));

    const auto foto = [&] {
        QStringList l;
        for (int r = 0; r < t->DBGridP->rowCount(); ++r)
            for (int c = 0; c < t->DBGridP->columnCount(); ++c) {
                const QTableWidgetItem* i = t->DBGridP->item(r, c);
                l << (i ? i->text() + u'|' + i->foreground().color().name() + u'|' + i->data(Qt::UserRole).toString()
                        : QString());
            }
        l << t->lb_subtt->text() << t->lb_dec->text() << t->lb_adc->text() << t->lblTotalGeralP->text()
          << QString::number(t->DBGridP->currentRow());
        return l;
    };
    const QStringList kept = foto();
    EXPECT_EQ(t->DBGridP->item(1, 2)->foreground().color(), QColor(0, 128, 0));  // in promotion today
    t->AtualizaGradeItens();
    EXPECT_EQ(kept, foto());

    // Another terminal sharing the open sale added an item: the next entry
    // shows it too.
    db.execute("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, VALOR_ITEM, TOTAL, SITUACAO) "
               "values (900, :v, 5, 3, 1, 18.75, 18.75, 18.75, 'X')", {{"v", t->venda().codigo()}});
    digita(*t, "7891234567895");
    ASSERT_EQ(t->DBGridP->rowCount(), 6);
    EXPECT_EQ(celula(t->DBGridP, 4, 2), "CAFE TORRADO 500G");
    EXPECT_EQ(celula(t->DBGridP, 5, 0), "006");
    EXPECT_EQ(t->lblTotalGeralP->text(), "107,75");

    // Wider texts than any before (the screen keeps the widths itself):
    // every cell fits its column, after the new item and after a refill.
    digita(*t, "9999*7891234567895");
    ASSERT_EQ(t->DBGridP->rowCount(), 7);
    EXPECT_EQ(celula(t->DBGridP, 6, 6), "24.997,50");
    for (const bool refeita : {false, true}) {
        if (refeita) t->AtualizaGradeItens();
        for (int c = 0; c < t->DBGridP->columnCount(); ++c)
            for (int r = 0; c != 2 && r < t->DBGridP->rowCount(); ++r)
                EXPECT_GE(t->DBGridP->columnWidth(c), t->DBGridP->sizeHintForIndex(t->DBGridP->model()->index(r, c)).width())
                    << r << "," << c << " " << refeita;
    }
}

namespace {

TEST_F(TelaTest, CtrlRAbreContasAReceberComOLoteDoCaixa)
{
    abreCaixaDireto();
    auto t = tela();
    const int lote = dados->Lote;
    bool abriu = false;
    modal->expectForm(
        [&](QDialog& d) {
            abriu = true;
            EXPECT_TRUE(static_cast<pdv::receivables::TfrmConsReceber&>(d).origem().caixa);
            EXPECT_EQ(static_cast<pdv::receivables::TfrmConsReceber&>(d).origem().lote, lote);
            auto* novo = d.findChild<QPushButton*>("btnNovo");
            ASSERT_NE(novo, nullptr);
            EXPECT_TRUE(novo->isHidden());  // no hand entry at the till
            d.reject();
        },
        "frmConsReceber");
    QTest::keyClick(t->EdtProdutoP, Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(abriu);
}

}  // namespace
