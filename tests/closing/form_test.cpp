// The closing form driven by its component names and keys, headless.
#include "ClosingFixture.h"

#include "closing/uFechaVenda.h"
#include "core/schema/TabelasImpressao.h"
#include "peripherals/posprinter/udmImpressao.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QProgressBar>
#include <QTest>

namespace pdv::test {

class FormFechaVendaTest : public ClosingFixture {};

TEST_F(FormFechaVendaTest, AtalhoTrocoEF10FinalizaAVenda)
{
    empresa("HABILITA_DESCONTO_PDV = 'S'");
    const int v = venda({"50.00", "37.50"});
    pdv::closing::TfrmFechaVenda f(*dados, v);
    f.show();
    QApplication::processEvents();
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Forma de Pagamento"));
    auto* grade = f.findChild<QTableWidget*>("JVDBGrid1");
    ASSERT_NE(grade, nullptr);
    EXPECT_EQ(grade->rowCount(), 9);
    EXPECT_EQ(f.findChild<QLineEdit*>("edtVlRestante")->text(), "87,50");
    EXPECT_EQ(f.findChild<QLineEdit*>("TOTAL")->text(), "87,50");

    // "D" is the cash form's shortcut: the remaining amount goes there.
    grade->setFocus();
    QTest::keyClick(grade, Qt::Key_D);
    EXPECT_EQ(grade->item(0, 2)->text(), "87,50");
    EXPECT_EQ(f.findChild<QLineEdit*>("edtVlRestante")->text(), "0,00");
    // Typed over: 100.00 in cash gives a change of 12,50.
    grade->item(0, 2)->setText("100,00");
    EXPECT_EQ(f.findChild<QLineEdit*>("edtTroco")->text(), "12,50");

    // The screenshot of the payment page.
    QFontMetrics fm(f.font());
    EXPECT_TRUE(fm.inFont(QChar(0x00E7)));  // ç
    const QString png = QString(PDV_TEST_BINARY_DIR) + "/fechamento.png";
    EXPECT_TRUE(f.grab().save(png));

    // Esc asks before leaving; No keeps the form.
    modal->expectConfirm(false, "Tem certeza de que deseja sair");
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_TRUE(f.isVisible());

    QTest::keyClick(&f, Qt::Key_F10);
    EXPECT_TRUE(f.vFinalizou);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(situacao(v), "F");
    EXPECT_EQ(money("select TROCO from VENDAS_MASTER where CODIGO = :v", {{"v", v}}), c("12.50"));
}

// A value cell that is not an amount is refused with a message: the cell
// keeps what was typed, the line its value, and F10 does not finish on it.
TEST_F(FormFechaVendaTest, ValorInvalidoNaGradeFicaComAMensagem)
{
    const int v = venda({"20.00"});
    pdv::closing::TfrmFechaVenda f(*dados, v);
    f.show();
    QApplication::processEvents();
    auto* grade = f.findChild<QTableWidget*>("JVDBGrid1");
    grade->setFocus();
    QTest::keyClick(grade, Qt::Key_D);
    ASSERT_EQ(grade->item(0, 2)->text(), "20,00");
    for (const char* texto : {"xyz", "-5,00", "1,,5"}) {
        const QString aviso = QString::fromUtf8("Valor inválido: \"%1\".\nDigite o valor do pagamento em reais, por exemplo 10,50.")
                                  .arg(texto);
        modal->expectMessage(aviso);
        grade->item(0, 2)->setText(texto);
        QApplication::processEvents();
        EXPECT_EQ(modal->pending(), 0u) << texto;
        EXPECT_EQ(grade->item(0, 2)->text(), texto);
        EXPECT_EQ(f.findChild<QLineEdit*>("edtVlRestante")->text(), "0,00") << texto;
        modal->expectMessage(aviso);
        QTest::keyClick(&f, Qt::Key_F10);
        EXPECT_FALSE(f.vFinalizou) << texto;
        EXPECT_EQ(modal->pending(), 0u) << texto;
    }
    EXPECT_NE(situacao(v), "F");
    grade->item(0, 2)->setText("20,00");
    QTest::keyClick(&f, Qt::Key_F10);
    EXPECT_TRUE(f.vFinalizou);
}

TEST_F(FormFechaVendaTest, PaginaFinalEEscVoltaEstornando)
{
    terminal("FLAG = null, EXIBE_F6 = 'S'");
    const int v = venda({"30.00"}, 2);
    pdv::closing::TfrmFechaVenda f(*dados, v);
    f.show();
    QApplication::processEvents();
    auto* grade = f.findChild<QTableWidget*>("JVDBGrid1");
    // "F" is the customer account's shortcut.
    grade->setFocus();
    QTest::keyClick(grade, Qt::Key_F);
    QTest::keyClick(&f, Qt::Key_F10);
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Tipo de Impressão"));
    // The finishing page holds the postings: they are stored with the sale
    // finished.
    EXPECT_EQ(postagens(v), 0);
    // Esc on the finishing page: back to payment, postings reversed.
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Forma de Pagamento"));
    EXPECT_EQ(postagens(v), 0);
    // F10 posts again; F6 finishes with them, once.
    QTest::keyClick(&f, Qt::Key_F10);
    EXPECT_EQ(postagens(v), 0);
    QTest::keyClick(&f, Qt::Key_F6);
    EXPECT_TRUE(f.vFinalizou);
    EXPECT_EQ(situacao(v), "F");
    EXPECT_EQ(db.scalar("select count(*) from PESSOA_CONTA where FKVENDA = :v", {{"v", v}}).toInt(), 1);
    EXPECT_EQ(db.scalar("select count(*) from CONTAS_MOVIMENTO where FKVENDA = :v", {{"v", v}}).toInt(), 1);
}

// The order key on an ESC/POS terminal: NVIAS copies of the DAV receipt, a
// second one offered when NVIAS is 1; the page and graphic printers print the
// order report instead.
class PedidoTest : public FormFechaVendaTest {
protected:
    void SetUp() override
    {
        FormFechaVendaTest::SetUp();
        pdv::core::schema::ensureColunasImpressora(db);
        ASSERT_TRUE(dir.isValid());
        arquivo = dir.path() + "/pedido.prn";
        dados->nometerminal = dados->Getcomputer();
        terminal(QString("MODELO = 'EPSON', PORTA = 'FILE:%1'").arg(arquivo));
    }
    int copias(int v)
    {
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadOnly)) return 0;
        return int(f.readAll().count(QString("DAV No. %1").arg(v).toUtf8()));
    }
    QTemporaryDir dir;
    QString arquivo;
};

TEST_F(PedidoTest, ViasDoPedidoPorTipoDeImpressora)
{
    struct Caso {
        const char *tipo, *segundaVia;
        int vias;
        std::function<void(pdv::ui::ScriptedModal&)> espera;
        int copias;
    };
    const std::vector<Caso> casos = {
        {"2", "N", 2, {}, 2},
        {"2", "S", 2, {}, 2},
        {"2", "S", 1, [](pdv::ui::ScriptedModal& m) { m.expectConfirm(true, "Deseja Imprimir Segunda Via NFC-e?"); }, 2},
        {"2", "S", 1, [](pdv::ui::ScriptedModal& m) { m.expectConfirm(false, "Deseja Imprimir Segunda Via NFC-e?"); }, 1},
        // The page printer: the order report's preview (closed without
        // printing); the graphic roll without a printer named says so.
        {"1", "S", 1, [](pdv::ui::ScriptedModal& m) { m.expectForm([](QDialog& d) { d.reject(); }, "frmVisualizarRelatorio"); }, 0},
        {"3", "S", 1, [](pdv::ui::ScriptedModal& m) { m.expectMessage("Nenhuma impressora configurada"); }, 0},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::string(k.tipo) + k.segundaVia + std::to_string(k.vias));
        QFile::remove(arquivo);
        terminal(QString("TIPOIMPRESSORA = '%1', NVIAS = %2").arg(k.tipo).arg(k.vias));
        empresa(QString("SEGUNDA_VIA_NFCE = '%1'").arg(k.segundaVia));
        const int v = venda({"10.00"});
        {
            pdv::ui::ScriptedModal m;
            if (k.espera) k.espera(m);
            EXPECT_EQ(pdv::closing::ImprimePedido(*dados, v), k.copias);
        }
        EXPECT_EQ(copias(v), k.copias);
    }
}

// A terminal whose post-closing action is the order ('P') prints it as the
// order key does and finishes.
TEST_F(PedidoTest, AcaoDoTerminalPImprimeOPedido)
{
    terminal("FLAG = 'P', IMPRIME = 'S', TIPOIMPRESSORA = '2', NVIAS = 2");
    const int v = venda({"10.00"});
    auto f = fecha(v);
    paga(*f, Dinheiro, "10.00");
    modal->expectConfirm(true, "Deseja Imprimir Pedido?");
    EXPECT_EQ(f->Concluir(), pdv::closing::TFechamento::Resultado::Finalizado);
    EXPECT_EQ(situacao(v), "F");
    EXPECT_EQ(copias(v), 2);
}

// A closing given the start-up's roll printer prints the order of the
// post-closing action there, not on a printer of its own opened on the
// terminal's port (a port the start-up's printer may hold).
TEST_F(PedidoTest, PedidoNaImpressoraDaPartida)
{
    terminal("FLAG = 'P', IMPRIME = 'N', TIPOIMPRESSORA = '2', NVIAS = 2");
    const QString daPartida = dir.path() + "/partida.prn";
    pdv::peripherals::TDMImpressao impressora;
    impressora.LerTerminal = [&] {
        pdv::peripherals::TTerminalImpressora t;
        t.TipoImpressora = "2";
        t.Modelo = "EPSON";
        t.Porta = ("FILE:" + daPartida).toStdString();
        return t;
    };
    impressora.KitPosPrinter1.PausaAposComandoMs = 0;
    const int v = venda({"10.00"});
    pdv::closing::ServicosFechamento s;
    s.receber.impressora = &impressora;
    pdv::closing::TFechamento f(*dados, v, s);
    f.AbreVenda();
    paga(f, Dinheiro, "10.00");
    EXPECT_EQ(f.Concluir(), pdv::closing::TFechamento::Resultado::Finalizado);
    EXPECT_EQ(situacao(v), "F");
    impressora.KitPosPrinter1.Desativar();
    QFile p(daPartida);
    ASSERT_TRUE(p.open(QIODevice::ReadOnly)) << "nothing printed on the start-up's printer";
    EXPECT_EQ(p.readAll().count(QString("DAV No. %1").arg(v).toUtf8()), 2);
    EXPECT_EQ(copias(v), 0);
}

// The order key opens the terminal's drawer (USAGAVETA 'S') through the
// roll printer, whether the post-closing action or F5 asks for the order;
// F5 shows its progress up to the end.
TEST_F(PedidoTest, PedidoAbreAGavetaDoTerminal)
{
    const struct {
        const char *flag, *gaveta;
        bool porF5, abre;
    } casos[] = {{"P", "S", false, true}, {"P", "N", false, false}, {"X", "S", true, true}, {"X", "N", true, false}};
    for (const auto& k : casos) {
        SCOPED_TRACE(std::string(k.flag) + k.gaveta);
        QFile::remove(arquivo);
        terminal(QString("FLAG = '%1', EXIBE_F5 = 'S', IMPRIME = 'N', TIPOIMPRESSORA = '2', NVIAS = 1, USAGAVETA = '%2'")
                     .arg(k.flag, k.gaveta));
        const int v = venda({"10.00"});
        if (k.porF5) {
            pdv::closing::TfrmFechaVenda f(*dados, v);
            f.pausaProgressoMs = 0;
            f.show();
            QApplication::processEvents();
            auto* grade = f.findChild<QTableWidget*>("JVDBGrid1");
            grade->setFocus();
            QTest::keyClick(grade, Qt::Key_D);
            QTest::keyClick(&f, Qt::Key_F10);
            EXPECT_TRUE(f.ProgressBar1->isHidden());
            QTest::keyClick(&f, Qt::Key_F5);
            EXPECT_TRUE(f.vFinalizou);
            EXPECT_EQ(f.ProgressBar1->value(), 100);
            EXPECT_FALSE(f.ProgressBar1->isHidden());
        } else {
            auto f = fecha(v);
            paga(*f, Dinheiro, "10.00");
            EXPECT_EQ(f->Concluir(), pdv::closing::TFechamento::Resultado::Finalizado);
        }
        EXPECT_EQ(situacao(v), "F");
        EXPECT_EQ(copias(v), 1);
        QFile r(arquivo);
        ASSERT_TRUE(r.open(QIODevice::ReadOnly));
        EXPECT_EQ(r.readAll().contains("\x1bp"), k.abre);
    }
}

// The popup's "Imprimir Pedido": the order prints (with the second copy) and
// finishes the sale, then the question to finish the order is asked.
TEST_F(PedidoTest, PopupImprimePedidoEPerguntaSeFinaliza)
{
    terminal("FLAG = null, EXIBE_F5 = 'S', IMPRIME = 'S', TIPOIMPRESSORA = '2', NVIAS = 1");
    empresa("SEGUNDA_VIA_NFCE = 'S'");
    const int v = venda({"30.00"});
    pdv::closing::TfrmFechaVenda f(*dados, v);
    f.show();
    QApplication::processEvents();
    auto* grade = f.findChild<QTableWidget*>("JVDBGrid1");
    grade->setFocus();
    QTest::keyClick(grade, Qt::Key_D);
    QTest::keyClick(&f, Qt::Key_F10);
    ASSERT_EQ(f.windowTitle(), QString::fromUtf8("Tipo de Impressão"));
    EXPECT_EQ(situacao(v), "X");
    modal->expectConfirm(true, "Deseja Imprimir Pedido?")
        .expectConfirm(true, "Deseja Imprimir Segunda Via NFC-e?")
        .expectConfirm(true, "Deseja Finalizar Pedido?");
    auto* pedido = f.findChild<QAction*>("Pedido1");
    ASSERT_NE(pedido, nullptr);
    pedido->trigger();
    EXPECT_TRUE(f.vFinalizou);
    EXPECT_EQ(situacao(v), "F");
    EXPECT_EQ(db.scalar("select FLAG_NFCE from VENDAS_MASTER where CODIGO = :v", {{"v", v}}).toString(), "N");
    EXPECT_EQ(db.scalar("select count(*) from CONTAS_MOVIMENTO where FKVENDA = :v", {{"v", v}}).toInt(), 1);
    EXPECT_EQ(copias(v), 2);
}

// The customer's price table is chosen and shown when the form opens.
TEST_F(FormFechaVendaTest, TabelaDoClienteMostradaNaAbertura)
{
    db.execute("insert into TABELA_PRECO (CODIGO, DESCRICAO, ACRESCIMO) values (3, 'PRAZO', 10)");
    db.execute("update PESSOA set TABELA_PRECO_PESSOA = 3 where CODIGO = 2");
    const int v = venda({"50.00"}, 2);
    pdv::closing::TfrmFechaVenda f(*dados, v);
    f.show();
    QApplication::processEvents();
    EXPECT_TRUE(f.pnTabPreco->isVisible());
    EXPECT_EQ(f.DBLookupComboBox4->currentData().toInt(), 3);
    EXPECT_EQ(f.findChild<QLineEdit*>("TOTAL")->text(), "55,00");
}

}  // namespace pdv::test
