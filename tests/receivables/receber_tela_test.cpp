// The receivables browser and its dialogs driven headless by component names
// and keys; the supervisor and the questions answered through the modal
// layer.
#include "core/SWHDBLookupComboBox.h"
#include "core/SenhaUsuario.h"
#include "core/Udados.h"
#include "core/uSupervisor.h"
#include "platform/host/Host.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/ui/ModalTesting.h"
#include "receivables/Receber.h"
#include "receivables/uBaixaReceber.h"
#include "receivables/uBaixaReceberLote.h"
#include "receivables/uCadReceber.h"
#include "receivables/uConsReceber.h"
#include "support/PdfFerramentas.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <algorithm>

namespace pdv::test {

using pdv::Currency;
using namespace pdv::receivables;

// Runs the receivables window against a small test database, sending keys, clicks and field values
// to its public widgets, then checking both the rows on screen and the tables behind them. SetUp
// stores five open receivables of three customers, and the tests count on their codes, amounts and
// due dates. Every dialog or message a step will raise has to be queued on modal before the key or
// call that raises it, because that call returns only once the dialog has closed. The list loads
// apart from the action that asks for it, so the helpers wait on AguardaLista before anything
// reads Linhas.
class TelaReceberTest : public DadosFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first: db and dados, used from here on, come from it.
        DadosFixture::SetUp();
        // The daily rate of 0.33 drives the interest the settlement tests expect: 10 days late
        // gives 3.30 %.
        db.execute("insert into EMPRESA (CODIGO, RAZAO, FANTASIA, ID_CAIXA_GERAL, CARENCIA_JUROS, JUROS_DIA) values (1, "
                   "'LOJA TESTE LTDA', 'LOJA TESTE', 1, 5, 0.33)");
        db.execute("insert into CONTAS (CODIGO, EMPRESA, DESCRICAO, TIPO) values (1, 1, 'CAIXA GERAL', 'C')");
        // Settlements below pick plan 3 by this code, so changing it breaks them.
        db.execute("insert into PLANO (CODIGO, DESCRICAO, DC) values (3, 'RECEBIMENTOS', 'C')");
        db.execute("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, TAXA) values (1, 'DINHEIRO', 'D', 0)");
        // MARIA and MARCOS share the prefix "MA" and part at the fourth letter, which the name
        // search relies on; JOSE matches neither text.
        db.execute("insert into PESSOA (CODIGO, RAZAO, CNPJ, CLI, WHATSAPP) values (2, 'MARIA CLIENTE', '1', 'S', "
                   "'11987654321')");
        db.execute("insert into PESSOA (CODIGO, RAZAO, CNPJ, CLI) values (3, 'MARCOS PEREIRA', '2', 'S')");
        db.execute("insert into PESSOA (CODIGO, RAZAO, CNPJ, CLI) values (4, 'JOSE DA SILVA', '3', 'S')");
        dados->idEmpresa = 1;
        // User 5 is also the user given to GravaBaixa and the one whose rights the menu test
        // grants.
        dados->idUsuario = 5;
        dados->vUsuario = "CAIXA1";
        // Due dates are set from the current day, so 1 and 3 are overdue and the others are not,
        // whenever the tests run.
        const QDate hoje = QDate::currentDate();
        // The five amounts add up to 390.00, the base of the totals in the long list test.
        conta(1, 2, "100.00", hoje.addDays(-10));
        conta(2, 2, "50.00", hoje.addDays(20));
        conta(3, 3, "70.00", hoje.addDays(-2));
        // Receivables 4 and 5 differ in FK_VENDA because the deletion test needs both outcomes:
        // with 1 the row can be deleted, with 2 it is refused as made by a sale.
        conta(4, 4, "80.00", hoje.addDays(5), "FK_VENDA = 1");
        conta(5, 4, "90.00", hoje.addDays(5), "FK_VENDA = 2");
    }
    // Stores an open, unmarked receivable with nothing received, so the remaining amount equals
    // the value. The value is text with a decimal point, as in "100.00".
    void conta(int codigo, int cliente, const char* valor, const QDate& venc, const QString& extra = {})
    {
        db.execute("insert into CRECEBER (CODIGO, FKEMPRESA, DATA, FKCLIENTE, DOC, VALOR, DTVENCIMENTO, DESCONTO, JUROS, "
                   "VRECEBIDO, VL_RESTANTE, SITUACAO, TIPO, FLAG) values (:c, 1, :d, :cli, 'DOC', :v, :venc, 0, 0, 0, :v, "
                   "'A', 'T', 'N')",
                   {{"c", codigo}, {"d", QDate::currentDate()}, {"cli", cliente}, {"v", QString::fromLatin1(valor)},
                    {"venc", venc}});
        // The extra text is pasted into the statement as its SET list, so it must be valid SQL
        // written in the test; only the code is a parameter.
        if (!extra.isEmpty()) db.execute("update CRECEBER set " + extra + " where CODIGO = :c", {{"c", codigo}});
    }
    // Codes in display order, for the rows read so far only; on a long list that is less than the
    // whole result.
    std::vector<int> codigos(const TfrmConsReceber& f)
    {
        std::vector<int> v;
        for (const auto& l : f.Linhas()) v.push_back(l.CODIGO);
        return v;
    }
    // Opens the window and hands it over with its first rows loaded; the caller owns it, and it
    // closes when the pointer goes out of scope.
    std::unique_ptr<TfrmConsReceber> tela(const Origem& origem = {})
    {
        auto f = std::make_unique<TfrmConsReceber>(*dados, nullptr, origem);
        f->show();
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(f->AguardaLista());
        return f;
    }
    // Sends the key to the given widget and then waits for the list, so the caller can read the
    // rows at once. Dialogs raised by the key are handled inside keyClick.
    void tecla(TfrmConsReceber& f, QWidget* w, int key, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(w, Qt::Key(key), m);
        EXPECT_TRUE(f.AguardaLista());
    }
    void escolheCliente(TfrmConsReceber& f, int codigo)
    {
        f.cbCliente->setCurrentIndex(f.cbCliente->findData(codigo));
        // The change handler is called directly after the index is set from code, then the wait
        // covers the reload it starts.
        f.cbClienteChange();
        EXPECT_TRUE(f.AguardaLista());
    }
};

TEST_F(TelaReceberTest, AbertoNoCaixaComLoteEDepoisFechado)
{
    // Set before opening: MostraDoCaixa receives only dados, and the window must come up with this
    // same number in its origin.
    dados->Lote = 31;
    modal->expectForm(
        [&](QDialog& d) {
            // The cast is valid only because the expectation names this form; the name and the
            // type must change together.
            auto& f = static_cast<TfrmConsReceber&>(d);
            EXPECT_TRUE(f.origem().caixa);
            EXPECT_EQ(f.origem().lote, 31);
            EXPECT_TRUE(f.btnNovo->isHidden());
            EXPECT_TRUE(f.btnAlterar->isHidden());
            EXPECT_TRUE(f.btnImprimir->isHidden());
            EXPECT_TRUE(f.AguardaLista());
            // F2 does nothing at the till (its button is hidden).
            QTest::keyClick(f.edtLocalizar, Qt::Key_F2);
            // Closes the modal window; without it MostraDoCaixa would not return.
            d.reject();
        },
        "frmConsReceber");
    TfrmConsReceber::MostraDoCaixa(*dados);
}

TEST_F(TelaReceberTest, BuscaPorClienteAbaEOrdemDoTitulo)
{
    auto f = tela();
    // With no search text or click, the list is in ascending number order.
    EXPECT_EQ(codigos(*f), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(f->lblLocalizar->text(), pdv::FromUtf8("Localizar <<Número>>"));
    // One click on "Número" orders descending, a second ascending again.
    f->DBGrid1->horizontalHeader()->sectionClicked(1);
    EXPECT_TRUE(f->AguardaLista());
    EXPECT_EQ(codigos(*f), (std::vector<int>{5, 4, 3, 2, 1}));
    f->DBGrid1->horizontalHeader()->sectionClicked(1);
    EXPECT_TRUE(f->AguardaLista());
    EXPECT_EQ(codigos(*f).front(), 1);
    // "Cliente": a name prefix, typed key by key; every keystroke refreshes
    // and the list shows the newest text.
    f->DBGrid1->horizontalHeader()->sectionClicked(5);
    EXPECT_TRUE(f->AguardaLista());
    EXPECT_EQ(f->DBGrid1->model()->headerData(5, Qt::Horizontal).toString(), ">>Cliente");
    EXPECT_EQ(f->DBGrid1->model()->headerData(1, Qt::Horizontal).toString(), pdv::FromUtf8("Número"));
    QTest::keyClicks(f->edtLocalizar, "MARI");
    EXPECT_TRUE(f->AguardaLista());
    // Both rows belong to MARIA, so ordering by name leaves their relative order open; sorting the
    // codes keeps the check independent of it.
    auto achados = codigos(*f);
    std::sort(achados.begin(), achados.end());
    EXPECT_EQ(achados, (std::vector<int>{1, 2}));
    QTest::keyClick(f->edtLocalizar, Qt::Key_Backspace);
    QTest::keyClick(f->edtLocalizar, Qt::Key_Backspace);
    EXPECT_TRUE(f->AguardaLista());
    ASSERT_EQ(codigos(*f).size(), 3u);  // "MA": MARCOS, then MARIA by name
    // Only the first row is checked: MARCOS has a single receivable, while the two of MARIA behind
    // it tie on the name.
    EXPECT_EQ(codigos(*f).front(), 3);
    // Tab "Atrasadas": the overdue ones; its dunning button shows.
    f->tabSituacao->setCurrentIndex(2);
    EXPECT_TRUE(f->AguardaLista());
    // The name order survives the change of tab: 3 is MARCOS and 1 is MARIA. By number or by due
    // date, 1 would come first.
    EXPECT_EQ(codigos(*f), (std::vector<int>{3, 1}));
    EXPECT_FALSE(f->btnCobranca->isHidden());
    EXPECT_TRUE(f->btnBoleto->isHidden());
    // A click marks a row; F10 queues the dunning message.
    f->DBGrid1CellClick(1);
    // The argument is a row index, not a code: row 1 holds receivable 1. The mark is read from the
    // table because it is stored there at once.
    EXPECT_EQ(db.scalar("select FLAG from CRECEBER where CODIGO = 1").toString(), "S");
    modal->expectMessage(pdv::FromUtf8("Contas enviadas para lista de cobrança!"));
    tecla(*f, f->edtLocalizar, Qt::Key_F10);
    // The tab shows two overdue rows and one message is queued, so F10 takes the marked row and
    // not the whole list.
    EXPECT_EQ(db.scalar("select count(*) from MENSAGEM_ZAP").toInt(), 1);
}

// A long list opens with its first rows and reads the rest as the grid
// scrolls; the totals are those of the whole list from the start, and
// marking all marks every row, read or not yet.
TEST_F(TelaReceberTest, ListaLongaLidaAosPoucosComTotaisDeTodas)
{
    // Adds codes 100 to 1099, clear of the fixture's 1 to 5, and every even one has 4.00 received.
    // VL_RESTANTE stays at 10 on purpose of the totals: summing it would give 10,390, not the
    // 9,390 expected from value, interest, discount and receipts.
    db.execute("execute block as declare i integer = 100; begin while (i < 1100) do begin "
               "insert into CRECEBER (CODIGO, FKEMPRESA, DATA, FKCLIENTE, DOC, VALOR, DTVENCIMENTO, DESCONTO, JUROS, "
               "VRECEBIDO, VL_RESTANTE, SITUACAO, TIPO, FLAG) values (:i, 1, current_date, 3, 'DOC', 10, "
               "current_date + 30, 1, 2, iif(mod(:i, 2) = 0, 4, 0), 10, 'A', 'T', 'N'); i = i + 1; end end");
    // 5 rows of the fixture (390,00) and 1,000 of 10,00 + 2,00 - 1,00, half
    // of them with 4,00 received: 390 + 11,000 - 2,000.
    const QString aReceber = pdv::FromUtf8("TOTAL À RECEBER: ") + pdv::MoedaBr(*Currency::parse("9390"));
    const QString recebido = pdv::FromUtf8("TOTAL RECEBIDO: ") + pdv::MoedaBr(*Currency::parse("2000"));
    auto f = tela();
    // The page size is not fixed here, only that it is neither empty nor the whole list; the
    // number is kept to recognise a first page after the refresh.
    const std::size_t primeiras = f->Linhas().size();
    EXPECT_GT(primeiras, 0u);
    EXPECT_LT(primeiras, 1005u);
    EXPECT_EQ(f->lblTotalReceber->text(), aReceber);
    EXPECT_EQ(f->lblTotalRecebido->text(), recebido);
    // Scrolling to the end reads the next pages, in the list's order.
    for (int i = 0; i < 20 && f->Linhas().size() < 1005u; ++i) {
        // Each turn scrolls to the current end and lets the events run that read the next page.
        // The limit of 20 turns ends the loop if reading stalls, and the size check below then
        // fails.
        f->DBGrid1->scrollToBottom();
        QApplication::processEvents();
    }
    const auto todos = codigos(*f);
    ASSERT_EQ(todos.size(), 1005u);
    // Ascending codes over the whole list show that the pages join without breaking the order.
    EXPECT_TRUE(std::is_sorted(todos.begin(), todos.end()));
    EXPECT_EQ(f->lblTotalReceber->text(), aReceber);
    // A refresh starts again from the first page; a row further down is
    // found by reading on.
    f->Filtrar();
    EXPECT_TRUE(f->AguardaLista());
    EXPECT_EQ(f->Linhas().size(), primeiras);
    // Receivable 1090 is the 996th row in number order, after the five of the fixture and 990
    // others, so it lies beyond the first page.
    f->posiciona(1090);
    // Fatal, because the next line dereferences the pointer.
    ASSERT_NE(f->Atual(), nullptr);
    EXPECT_EQ(f->Atual()->CODIGO, 1090);
    // Marking all reaches the rows not read yet.
    f->Filtrar();
    EXPECT_TRUE(f->AguardaLista());
    f->chkTodos->setChecked(true);
    // setChecked does not emit clicked, so the click handler is called by hand.
    f->chkTodosClick();
    EXPECT_TRUE(f->AguardaLista());
    EXPECT_EQ(db.scalar("select count(*) from CRECEBER where FLAG = 'S'").toInt(), 1005);
}

TEST_F(TelaReceberTest, BaixaPelaF8ComJurosPropostos)
{
    auto f = tela();
    f->posiciona(1);
    modal->expectForm(
        [&](QDialog& d) {
            auto& b = static_cast<TfrmBaixaReceber&>(d);
            // 10 days at 0.33 % make 3.30 %, so 100.00 becomes 103.30. All ten days count once the
            // delay exceeds the 5 of CARENCIA_JUROS.
            EXPECT_EQ(b.edtPercJuros->text(), "3,30");
            EXPECT_EQ(b.lblAtraso->text(), "10 dias de atraso");
            EXPECT_EQ(b.edtTSaldo->text(), "103,30");
            // No plan chosen: refused, nothing written.
            b.edtValorRecebido->setText("103,30");
            QTest::keyClick(b.edtValorRecebido, Qt::Key_F5);
            b.cbPlano->setCurrentIndex(b.cbPlano->findData(3));
            // One cent above the balance of 103.30, the smallest amount that must be refused; the
            // dialog stays open for the next try.
            b.edtValorRecebido->setText("103,31");
            QTest::keyClick(b.edtValorRecebido, Qt::Key_F5);
            b.edtValorRecebido->setText("103,30");
            QTest::keyClick(b.edtValorRecebido, Qt::Key_F5);
        },
        "frmBaixaReceber");
    // The next three answers belong to the three F5 presses inside the dialog, in that order: no
    // plan, too much, accepted.
    modal->expectMessage("Digite PLANO DE CONTAS!");
    modal->expectMessage(pdv::FromUtf8("VALOR RECEBIDO não pode ser maior que valor da conta!"));
    modal->expectConfirm(false, pdv::FromUtf8("Baixa de título efetuada com sucesso!"));
    tecla(*f, f->edtLocalizar, Qt::Key_F8);
    EXPECT_EQ(db.scalar("select SITUACAO from CRECEBER where CODIGO = 1").toString(), "T");
    EXPECT_EQ(db.scalar("select count(*) from CAIXA where TIPO_MOVIMENTO = 'RE' and ENTRADA = 103.30").toInt(), 1);
    // Settled: F8 again is refused.
    f->posiciona(1);
    modal->expectMessage(pdv::FromUtf8("Conta já baixada!"));
    tecla(*f, f->edtLocalizar, Qt::Key_F8);

    // F11 on its receipt: confirmed, the receivable is open again.
    f->posiciona(1);
    // Fatal, since F11 acts on a receipt: the grid must hold the one just written before the
    // reversal is tried.
    ASSERT_EQ(f->gridRecebimentos->rowCount(), 1);
    modal->expectConfirm(true, "ESTORNAR");
    modal->expectMessage(pdv::FromUtf8("Estorno de título efetuado com sucesso!"));
    tecla(*f, f->edtLocalizar, Qt::Key_F11);
    EXPECT_EQ(db.scalar("select SITUACAO from CRECEBER where CODIGO = 1").toString(), "A");
    // The reversal removes the cash entry itself; no opposite entry is left in CAIXA.
    EXPECT_EQ(db.scalar("select count(*) from CAIXA").toInt(), 0);
}

// The customer list drops down when it gets the focus (by key or by F12),
// and not again when its own list closes; the "Desdobramentos de Parcelas"
// page shows the current receivable's fields above its receipts.
TEST_F(TelaReceberTest, ClientesAbremNoFocoEDesdobramentoMostraAConta)
{
    auto f = tela();
    // Focus events arrive only in an active window, and the drop-down depends on them.
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    auto* lista = f->cbCliente->view();
    // The focus starts outside the customer box, so that F12 really moves it there.
    f->edtLocalizar->setFocus();
    tecla(*f, f->edtLocalizar, Qt::Key_F12);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lista->isVisible(); }, 2000));
    f->cbCliente->hidePopup();
    // Gives pending events time to run; a list that opened itself again would be visible by then.
    QTest::qWait(50);
    EXPECT_FALSE(lista->isVisible()) << "closing the list does not open it again";
    f->edtLocalizar->setFocus();
    QApplication::processEvents();
    f->cbCliente->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(QTest::qWaitFor([&] { return lista->isVisible(); }, 2000));
    f->cbCliente->hidePopup();

    f->posiciona(1);
    f->PageControl1->setCurrentIndex(1);
    const auto campo = [&](const char* c) { return f->camposDesdobramento.value(c)->text(); };
    EXPECT_EQ(campo("CODIGO"), "1");
    EXPECT_EQ(campo("RAZAO"), "MARIA CLIENTE");
    EXPECT_EQ(campo("DTVENCIMENTO"), QDate::currentDate().addDays(-10).toString("dd/MM/yyyy"));
    EXPECT_EQ(campo("VALOR"), "100,00");
    EXPECT_EQ(campo("VL_RESTANTE"), "100,00");
    // Nothing has been received on receivable 1, so the receipt date is blank and not some default
    // date.
    EXPECT_TRUE(campo("DATA_RECEBIMENTO").isEmpty());
    EXPECT_TRUE(f->camposDesdobramento.value("VALOR")->isReadOnly());
    // The same widget can be reached by object name, "edt" followed by the column name.
    EXPECT_EQ(f->findChild<QLineEdit*>("edtVL_RESTANTE"), f->camposDesdobramento.value("VL_RESTANTE"));
    // Moving to another row while the page is open must refill the fields.
    f->posiciona(3);
    EXPECT_EQ(campo("CODIGO"), "3");
    EXPECT_EQ(campo("VALOR"), "70,00");
}

TEST_F(TelaReceberTest, EstornoDeOutroCaixaRecusado)
{
    // The receipt is written through the library, before the window opens, so the list already
    // finds receivable 2 with it.
    Baixa b = NovaBaixa(*dados, LerUmReceber(*dados, 2));
    b.FKPLANO = 3;
    b.VALOR_RECEBIDO = Currency(10);
    GravaBaixa(*dados, b, {true, 40, 5, 1});
    // The window works under lot 41 while the receipt was stored with 40; that difference is what
    // F11 refuses.
    auto f = tela({.caixa = true, .lote = 41});
    f->posiciona(2);
    modal->expectMessage(pdv::FromUtf8("Recebimento não foi feita por este caixa!"));
    tecla(*f, f->edtLocalizar, Qt::Key_F11);
    // The refused reversal leaves the receipt in place.
    EXPECT_EQ(db.scalar("select count(*) from CRRECEBIMENTO").toInt(), 1);
}

TEST_F(TelaReceberTest, LoteDoClienteMarcado)
{
    auto f = tela();
    f->tabSituacao->setCurrentIndex(1);
    EXPECT_TRUE(f->AguardaLista());
    // A batch needs a customer first, and that is checked before the number of marked rows:
    // nothing is marked yet either.
    modal->expectMessage("Selecione o Cliente!");
    tecla(*f, f->edtLocalizar, Qt::Key_F9);
    escolheCliente(*f, 2);
    EXPECT_EQ(codigos(*f), (std::vector<int>{1, 2}));
    f->DBGrid1CellClick(0);
    modal->expectMessage(pdv::FromUtf8("Não é possivel fazer baixa em lote para apenas um registro!"));
    tecla(*f, f->edtLocalizar, Qt::Key_F9);
    f->DBGrid1CellClick(1);
    modal->expectForm(
        [&](QDialog& d) {
            auto& l = static_cast<TfrmBaixaReceberLote&>(d);
            // The two marked rows, 100.00 and 50.00, without interest.
            EXPECT_EQ(l.edtSaldo->text(), "150,00");
            EXPECT_EQ(l.edtJurosValor->text(), "3,30");  // 10 days at 0.33 % on 100.00
            EXPECT_TRUE(l.edtJurosValor->isReadOnly());
            l.cbPlano->setCurrentIndex(l.cbPlano->findData(3));
            l.cbConta->setCurrentIndex(l.cbConta->findData(1));
            l.cbFormaPgto->setCurrentIndex(l.cbFormaPgto->findData(1));
            // 150.00 plus 3.30 of interest; receivable 2 is not yet due and adds none.
            l.edtTotalRecebido->setText("153,30");
            QTest::keyClick(l.edtTotalRecebido, Qt::Key_F5);
        },
        "frmBaixaReceberLote");
    modal->expectConfirm(false, pdv::FromUtf8("Baixa de título efetuada com sucesso!"));
    tecla(*f, f->edtLocalizar, Qt::Key_F9);
    EXPECT_EQ(db.scalar("select count(*) from CRECEBER where SITUACAO = 'T'").toInt(), 2);
    // The amounts are summed, so the check holds however the batch is split into cash entries:
    // 153.30 in total.
    EXPECT_EQ(pdv::db::toCurrency(db.scalar("select sum(ENTRADA) from CAIXA"), 2), Currency::cents(15330));
    // Settling also clears the marks, so the next batch does not pick up the same rows.
    EXPECT_EQ(db.scalar("select count(*) from CRECEBER where FLAG = 'S'").toInt(), 0);
}

TEST_F(TelaReceberTest, ExclusaoComSupervisor)
{
    auto f = tela();
    f->posiciona(4);
    // The supervisor form comes before the question, and the queue follows that order.
    modal->expectForm(
        [&](QDialog& d) {
            d.accept();
        },
        "FrmSupervisor");
    modal->expectConfirm(true, pdv::FromUtf8("Tem certeza que deseja excluir Lançamento?"));
    // Delete goes to the grid; in the search box it is an editing key.
    tecla(*f, f->DBGrid1, Qt::Key_Delete);
    EXPECT_EQ(db.scalar("select count(*) from CRECEBER where CODIGO = 4").toInt(), 0);
    f->posiciona(5);
    // Only a message is queued for the sale's receivable, with neither supervisor nor question
    // before it.
    modal->expectMessage(pdv::FromUtf8("Lançamento do Contas a Receber foi feito pela Venda!"));
    tecla(*f, f->DBGrid1, Qt::Key_Delete);
    EXPECT_EQ(db.scalar("select count(*) from CRECEBER where CODIGO = 5").toInt(), 1);
}

TEST_F(TelaReceberTest, NovoComCopiasPelaF2)
{
    auto f = tela();
    modal->expectForm(
        [&](QDialog& d) {
            auto& c = static_cast<TfrmCadReceber&>(d);
            QTest::keyClick(c.edtDocumento, Qt::Key_F5);  // nothing typed
            c.cbCliente->setCurrentIndex(c.cbCliente->findData(3));
            // Typed in small letters and looked up below as "FATURA 9": the document is stored in
            // capitals.
            QTest::keyClicks(c.edtDocumento, "fatura 9");
            c.edtValor->setText("45,90");
            c.edtVencimento->setText("31/01/2025");
            c.cbTipo->setCurrentIndex(c.cbTipo->findData("C"));
            // 4 is the number of rows in all, the first included, not the copies added to it.
            c.edtRepetir->setValue(4);
            QTest::keyClick(c.edtDocumento, Qt::Key_F5);
        },
        "frmCadReceber");
    modal->expectMessage("Digite o Cliente!");
    tecla(*f, f->edtLocalizar, Qt::Key_F2);
    EXPECT_EQ(db.scalar("select count(*) from CRECEBER where DOC = 'FATURA 9' and VALOR = 45.90").toInt(), 4);
    // Due dates advance by month from the first one and stop at the month's end: the fourth is 30
    // April. Stepping from the shortened February date would give 28 April instead.
    EXPECT_EQ(db.scalar("select max(DTVENCIMENTO) from CRECEBER where DOC = 'FATURA 9'").toDate(), QDate(2025, 4, 30));
    // Of the four rows, three carry the type chosen in the dialog.
    EXPECT_EQ(db.scalar("select count(*) from CRECEBER where DOC = 'FATURA 9' and TIPO = 'C'").toInt(), 3);

    // F3 on a receivable with a receipt is refused.
    db.execute("update CRECEBER set SITUACAO = 'P' where CODIGO = 3");
    // The row was changed directly in the database, so the list has to be read again before F3 can
    // see the new situation.
    tecla(*f, f->edtLocalizar, Qt::Key_F5);
    f->posiciona(3);
    modal->expectMessage(pdv::FromUtf8("Não é permitido alterar contas baixadas Parcialmente ou Totalmente!"));
    tecla(*f, f->edtLocalizar, Qt::Key_F3);
}

TEST_F(TelaReceberTest, CarneDasMarcadasMostraSoElas)
{
    // Eight more for customer 2 make ten with the fixture's two. Each has its own due date, so a
    // stub in the PDF can be told by its date.
    for (int i = 0; i < 8; ++i) conta(20 + i, 2, "25.00", QDate::currentDate().addDays(30 + i));
    auto f = tela();
    f->tabSituacao->setCurrentIndex(1);
    ASSERT_TRUE(f->AguardaLista());
    escolheCliente(*f, 2);
    ASSERT_EQ(f->Linhas().size(), 10u);
    // Rows 3 and 5 are receivables 21 and 23 in number order, leaving the unmarked 22 between them
    // for the check on its date.
    f->DBGrid1CellClick(3);
    f->DBGrid1CellClick(5);
    const QDate va = f->Linhas()[3].DTVENCIMENTO, vb = f->Linhas()[5].DTVENCIMENTO;
    f->posiciona(f->Linhas()[3].CODIGO);
    tecla(*f, f->edtLocalizar, Qt::Key_F6);
    ASSERT_TRUE(f->pnCarne->isVisible());
    // The preview needs no action; the test reads the file produced instead.
    modal->expectForm([](QDialog&) {}, "frmPreviewCarne");
    f->btnCarneVisualizar->click();
    // Two stubs, those of the marked rows.
    const QString texto = TextoDoPdf(pdv::host::besideExecutable("Carne_Receber.pdf"));
    // The count runs over the marked rows: 2 of 2, not of the customer's 10.
    EXPECT_TRUE(texto.contains("Parcela: 2/2")) << texto.toStdString();
    EXPECT_FALSE(texto.contains("Parcela: 3/"));
    EXPECT_TRUE(texto.contains(va.toString("dd/MM/yyyy")));
    EXPECT_TRUE(texto.contains(vb.toString("dd/MM/yyyy")));
    EXPECT_FALSE(texto.contains(f->Linhas()[4].DTVENCIMENTO.toString("dd/MM/yyyy")));
    EXPECT_EQ(f->Linhas().size(), 10u);  // the list keeps every row
    f->btnCarneSair->click();
    EXPECT_FALSE(f->pnCarne->isVisible());
}


// The sale screen's back-office entry for a cashier: without the right to
// the receivables screen and no supervisor's release it opens as at the
// till, where a receipt of another till cannot be reversed; with the right,
// or after a supervisor's release, the back office's browser opens.
TEST_F(TelaReceberTest, RetaguardaDoMenuSoComDireitoOuSupervisor)
{
    db.execute("insert into USUARIOS (CODIGO, LOGIN, ATIVO, SUPERVISOR) values (2, 'GERENTE', 'S', 'S')");
    pdv::core::definirSenhaUsuario(*dados, 2, "654321");
    // User 5 is the one logged in through dados, here without the supervisor flag.
    db.execute("insert into USUARIOS (CODIGO, LOGIN, ATIVO) values (5, 'CAIXA1', 'S')");
    // Screen 7 is the one the permission rows below refer to.
    db.execute("insert into TELAS (CODIGO, TELA, NOME, GRUPO) values (7, 'MnReceber', 'Contas a Receber', 'frmConsReceber')");
    // A receipt stored with 40, while the session runs under lot 41, tells the two modes apart: as
    // at the till its reversal is refused.
    Baixa b = NovaBaixa(*dados, LerUmReceber(*dados, 2));
    b.FKPLANO = 3;
    b.VALOR_RECEBIDO = Currency(10);
    GravaBaixa(*dados, b, {true, 40, 5, 1});
    dados->eSupervisor = false;
    dados->Lote = 41;
    // SoEditar has the edit right but not the view right, and must be treated like having none.
    enum class Acesso { Nenhum, SupervisorRecusa, SupervisorLibera, Direito, SoEditar };
    for (Acesso a : {Acesso::Nenhum, Acesso::SupervisorRecusa, Acesso::SupervisorLibera, Acesso::Direito, Acesso::SoEditar}) {
        SCOPED_TRACE(int(a));
        // Removes the right given in an earlier turn, which would otherwise decide the next case
        // too.
        db.execute("delete from PEMISSOES");
        if (a == Acesso::Direito || a == Acesso::SoEditar)
            db.execute(QString("insert into PEMISSOES (FKUSUARIO, FKTELA, VISUALIZAR, EDITAR, INCLUIR, EXCLUIR, VISIVEL) "
                               "values (5, 7, '%1', 'S', 'N', 'N', 'S')")
                           .arg(a == Acesso::Direito ? "S" : "N"));
        // Two of the five cases reach the back office: the supervisor's release and the view
        // right.
        const bool retaguarda = a == Acesso::SupervisorLibera || a == Acesso::Direito;
        // With the view right no supervisor is asked for, so the form is queued just for the other
        // four.
        if (a != Acesso::Direito)
            modal->expectForm(
                [&](QDialog& d) {
                    auto& sup = static_cast<pdv::core::TFrmSupervisor&>(d);
                    if (a == Acesso::Nenhum || a == Acesso::SoEditar) return d.reject();
                    // The refusing case fills in the same valid user and password and differs only
                    // in the button, so credentials without the confirmation must not release.
                    sup.cbUsuario->setKeyValue(2);
                    sup.Edit2->setText("654321");
                    (a == Acesso::SupervisorLibera ? sup.BitBtn1 : sup.BitBtn2)->click();
                },
                "FrmSupervisor");
        modal->expectForm(
            [&](QDialog& d) {
                auto& f = static_cast<TfrmConsReceber&>(d);
                EXPECT_EQ(f.origem().caixa, !retaguarda);
                EXPECT_EQ(f.btnNovo->isHidden(), !retaguarda);
                EXPECT_TRUE(f.AguardaLista());
                if (!retaguarda) {
                    f.posiciona(2);
                    // Queued while the window is already open, just before the F11 that raises it.
                    modal->expectMessage(pdv::FromUtf8("Recebimento não foi feita por este caixa!"));
                    QTest::keyClick(f.edtLocalizar, Qt::Key_F11);
                    EXPECT_TRUE(f.AguardaLista());
                }
                d.reject();
            },
            "frmConsReceber");
        TfrmConsReceber::MostraDoMenu(*dados);
        // The receipt must outlive each turn, as the next one tries to reverse the same one.
        EXPECT_EQ(db.scalar("select count(*) from CRRECEBIMENTO").toInt(), 1);
    }
}

}  // namespace pdv::test
