// The closing form's keys as an operator types them: the payment letters in
// either case and from whichever box has the focus, the value typed into the
// grid's cell and Enter, the discount boxes, and the instalments form of a
// line. Headless, through the form's component names.
#include "ClosingFixture.h"

#include "closing/uCRParcela.h"
#include "closing/uFechaVenda.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace pdv::test {

namespace {

// Collects the warnings Qt prints while it is alive.
class AvisosDoQt {
public:
    AvisosDoQt() { anterior_ = qInstallMessageHandler(&AvisosDoQt::guarda); }
    ~AvisosDoQt() { qInstallMessageHandler(anterior_); }
    static QStringList& lista()
    {
        static QStringList l;
        return l;
    }

private:
    static void guarda(QtMsgType, const QMessageLogContext&, const QString& m) { lista() << m; }
    QtMessageHandler anterior_;
};

}  // namespace

class TeclasFechamentoTest : public ClosingFixture {
protected:
    QLineEdit* edit(QWidget& f, const char* nome) { return f.findChild<QLineEdit*>(nome); }
};

// The letter goes to its payment form whatever the case it arrives in, and
// whether the grid or a discount box has the focus (the form opens on the
// discount when the company shows it).
TEST_F(TeclasFechamentoTest, LetraDaFormaEmQualquerCaixaEFoco)
{
    empresa("HABILITA_DESCONTO_PDV = 'S'");
    const struct {
        const char* caso;
        Qt::Key tecla;
        Qt::KeyboardModifiers mod;
        const char* texto;  // what the keyboard sends (Caps Lock: "D" without Shift)
        const char* foco;   // JVDBGrid1 or a discount box
        int linha;          // the payment line that takes the remainder, -1 none
    } casos[] = {
        {"minuscula na grade", Qt::Key_D, Qt::NoModifier, "d", "JVDBGrid1", 0},
        {"Shift na grade", Qt::Key_D, Qt::ShiftModifier, "D", "JVDBGrid1", 0},
        {"Caps Lock na grade", Qt::Key_D, Qt::NoModifier, "D", "JVDBGrid1", 0},
        {"Shift+C na grade", Qt::Key_C, Qt::ShiftModifier, "C", "JVDBGrid1", 1},
        {"Shift+X no percentual", Qt::Key_X, Qt::ShiftModifier, "X", "PERCENTUAL", 7},
        {"minuscula no valor do desconto", Qt::Key_E, Qt::NoModifier, "e", "DESCONTO", 2},
        {"Ctrl+D nao e letra", Qt::Key_D, Qt::ControlModifier, "\x04", "JVDBGrid1", -1},
        {"letra sem forma no percentual", Qt::Key_Z, Qt::ShiftModifier, "Z", "PERCENTUAL", -1},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.caso);
        const int v = venda({"50.00", "37.50"});
        pdv::closing::TfrmFechaVenda f(*dados, v);
        f.show();
        QApplication::processEvents();
        auto* grade = f.findChild<QTableWidget*>("JVDBGrid1");
        ASSERT_EQ(grade->rowCount(), 9);
        QWidget* foco = f.findChild<QWidget*>(k.foco);
        ASSERT_TRUE(foco);
        foco->setFocus();
        QTest::sendKeyEvent(QTest::Click, foco, k.tecla, QString::fromLatin1(k.texto), k.mod);
        for (int l = 0; l < grade->rowCount(); ++l)
            EXPECT_EQ(grade->item(l, 2)->text(), l == k.linha ? "87,50" : "0,00") << "line " << l;
        EXPECT_EQ(edit(f, "edtVlRestante")->text(), k.linha >= 0 ? "0,00" : "87,50");
        if (QString::fromLatin1(k.foco) != "JVDBGrid1") {
            EXPECT_EQ(edit(f, k.foco)->text(), "0,00") << "the letter stays out of the number box";
        }
        if (k.linha >= 0) {
            EXPECT_EQ(f.focusWidget(), grade);
            EXPECT_EQ(grade->currentRow(), k.linha);
        }
        modal->expectConfirm(true, "Tem certeza de que deseja sair");
        static_cast<QDialog&>(f).reject();
    }
}

// The cash amount typed into the cell and Enter: the editor commits and
// closes without Qt's warning, the change shows and the focus goes to the
// CPF field, not to a read-only box.
TEST_F(TeclasFechamentoTest, ValorDigitadoNaCelulaEEnter)
{
    const int v = venda({"50.00", "37.50"});
    pdv::closing::TfrmFechaVenda f(*dados, v);
    f.show();
    f.activateWindow();
    QApplication::processEvents();
    auto* grade = f.findChild<QTableWidget*>("JVDBGrid1");
    grade->setFocus();
    AvisosDoQt avisos;
    AvisosDoQt::lista().clear();
    QTest::keyClick(grade, Qt::Key_D, Qt::ShiftModifier);
    QTest::keyClick(grade, Qt::Key_1);  // the first digit opens the cell's editor
    QWidget* editor = f.focusWidget();
    ASSERT_TRUE(editor && grade->isAncestorOf(editor)) << "no cell editor";
    QTest::keyClicks(editor, "00,00");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(grade->item(0, 2)->text(), "100,00");
    EXPECT_EQ(edit(f, "edtTroco")->text(), "12,50");
    EXPECT_EQ(f.focusWidget(), edit(f, "DBEdit5"));
    for (const QString& a : AvisosDoQt::lista()) EXPECT_FALSE(a.contains("does not belong to this view")) << a.toStdString();

    QTest::keyClick(&f, Qt::Key_F10);
    EXPECT_TRUE(f.vFinalizou);
    EXPECT_EQ(money("select TROCO from VENDAS_MASTER where CODIGO = :v", {{"v", v}}), c("12.50"));
}

// Leaving a discount box the form has filled keeps what the operator typed
// in the other one: 10% of 87,50 stays 10%, 8,75 typed stays 8,75.
TEST_F(TeclasFechamentoTest, DescontoDigitadoNaoMudaAoSairDaOutraCaixa)
{
    empresa("HABILITA_DESCONTO_PDV = 'S'");
    const struct {
        const char* caixa;
        const char* digitado;
        const char* percentual;
        const char* valor;
        const char* total;
    } casos[] = {
        {"PERCENTUAL", "10", "10,00", "8,75", "78,75"},
        {"PERCENTUAL", "3", "3,00", "2,63", "84,87"},
        {"DESCONTO", "8,75", "10,00", "8,75", "78,75"},
        {"DESCONTO", "5", "5,71", "5,00", "82,50"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(std::string(k.caixa) + " " + k.digitado);
        const int v = venda({"50.00", "37.50"});
        pdv::closing::TfrmFechaVenda f(*dados, v);
        f.show();
        f.activateWindow();
        QApplication::processEvents();
        QLineEdit* e = edit(f, k.caixa);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, k.digitado);
        // Through both boxes and on to the grid, as Enter takes the operator.
        for (int i = 0; i < 3; ++i) QTest::keyClick(f.focusWidget(), Qt::Key_Tab);
        f.findChild<QTableWidget*>("JVDBGrid1")->setFocus();
        EXPECT_EQ(edit(f, "PERCENTUAL")->text(), k.percentual);
        EXPECT_EQ(edit(f, "DESCONTO")->text(), k.valor);
        EXPECT_EQ(edit(f, "TOTAL")->text(), k.total);
        modal->expectConfirm(true, "Tem certeza de que deseja sair");
        static_cast<QDialog&>(f).reject();
    }
}

// The instalments form shows the line's value with the decimal comma, and
// offers bank slips and the carnê only where the customer pays them.
TEST_F(TeclasFechamentoTest, ParcelasMostramTotalEBoletoConformeAForma)
{
    const struct {
        const char* opcao;
        int forma;
        bool boleto;
    } casos[] = {{"F", Crediario, true}, {"Q", Cheque, true}, {"C", Credito, false}, {"E", Debito, false}};
    for (const auto& k : casos) {
        SCOPED_TRACE(k.opcao);
        pdv::closing::PedidoParcelas p;
        p.idVenda = venda({"8.49"}, 2);
        p.idForma = k.forma;
        p.idCliente = 2;
        p.idVendedor = 1;
        p.eOpcao = k.opcao;
        p.vValor = c("8.49");
        p.parcelas = 1;
        p.intervalo = 30;
        pdv::closing::TfrmCRParcela f(*dados, p);
        EXPECT_EQ(f.findChild<QLineEdit*>("edtTotal")->text(), "8,49");
        EXPECT_EQ(f.findChild<QPushButton*>("cxBoleto")->isHidden(), !k.boleto);
        EXPECT_EQ(f.findChild<QPushButton*>("cxCarne")->isHidden(), !k.boleto);
    }
}

}  // namespace pdv::test
