// The closing form driven by its component names and keys, headless.
#include "ClosingFixture.h"

#include "closing/uFechaVenda.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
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
    EXPECT_EQ(db.scalar("select count(*) from PESSOA_CONTA where FKVENDA = :v", {{"v", v}}).toInt(), 1);
    // Esc on the finishing page: back to payment, postings reversed.
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Forma de Pagamento"));
    EXPECT_EQ(postagens(v), 0);
    // F10 posts again once; F6 finishes.
    QTest::keyClick(&f, Qt::Key_F10);
    EXPECT_EQ(db.scalar("select count(*) from PESSOA_CONTA where FKVENDA = :v", {{"v", v}}).toInt(), 1);
    QTest::keyClick(&f, Qt::Key_F6);
    EXPECT_TRUE(f.vFinalizou);
    EXPECT_EQ(situacao(v), "F");
}

}  // namespace pdv::test
