// The TEF operator dialogs driven by keys and clicks, headless, through the
// modal layer.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "platform/ui/ModalTesting.h"
#include "tef/frDialogosTEF.h"

using namespace pdv::tef;
using pdv::ui::ScriptedModal;

namespace {

// Waits (with a watchdog) until the dialog has closed by itself.
bool EsperarFechar(QDialog& d, int ms)
{
    // qWait runs the event loop between checks, without which the dialog's own timer could not
    // fire. At the deadline the function returns false instead of hanging the test.
    QElapsedTimer t;
    t.start();
    while (d.isVisible() && t.elapsed() < ms) QTest::qWait(20);
    return !d.isVisible();
}

// The lambda runs while execModal holds the dialog open. What it measures goes into captured
// variables, which are checked after the dialog has returned.
TEST(TefDialogos, MensagemFechaSozinhaDepoisDoTempo)
{
    ScriptedModal modal;
    TFormExibeMensagem f;
    f.SetMensagem("Aguarde");
    f.TempoEspera = 2500;
    qint64 decorrido = 0;
    QString contagem;
    modal.expectForm([&](QDialog& d) {
        QElapsedTimer t;
        t.start();
        // After 1100 of the 2500 ms about 1.4 s remain, so the button may show 1 or 2 depending on
        // when the last tick fell. Both are accepted below.
        QTest::qWait(1100);
        contagem = f.btOk->text();
        EXPECT_TRUE(EsperarFechar(d, 4000));
        decorrido = t.elapsed();
    }, "FormExibeMensagem");
    // Running out of time gives the same result as pressing OK, so the caller cannot tell the two
    // apart.
    EXPECT_EQ(pdv::ui::execModal(f), mrOk);
    EXPECT_TRUE(contagem == "OK (1)" || contagem == "OK (2)") << contagem.toStdString();
    // The stopwatch starts inside the lambda, when the dialog may already have been counting for a
    // while. The bounds around 2500 ms are therefore wide.
    EXPECT_GE(decorrido, 1500);
    EXPECT_LE(decorrido, 3600);
}

TEST(TefDialogos, MensagemClicadaEsperaOOperador)
{
    ScriptedModal modal;
    TFormExibeMensagem f;
    f.SetMensagem("Retire o cartão");
    f.TempoEspera = 2000;
    modal.expectForm([&](QDialog& d) {
        // A click on the text stops the countdown for good: the timer is off, the number leaves
        // the button, and the dialog stays until a key or click closes it.
        QTest::mouseClick(f.lMensagem, Qt::LeftButton);
        EXPECT_FALSE(f.tEspera->isActive());
        EXPECT_EQ(f.btOk->text(), "OK");
        EXPECT_TRUE(d.isVisible());
        QTest::keyClick(f.btOk, Qt::Key_Space);
    }, "FormExibeMensagem");
    EXPECT_EQ(pdv::ui::execModal(f), mrOk);
    // Three lines separated by carriage returns: two letter heights taller.
    TFormExibeMensagem g;
    const int base = g.height();
    g.SetMensagem("um\rdois\rtres");
    // A lone carriage return counts as a line break. The expected growth is computed from the
    // label's own font, so the test does not depend on the fonts installed.
    EXPECT_EQ(g.height(), base + 2 * QFontMetrics(g.lMensagem->font()).boundingRect(QChar('H')).height());
}

TEST(TefDialogos, CampoComMascara)
{
    ScriptedModal modal;
    TFormObtemCampo f;
    EXPECT_EQ(f.windowTitle(), "Entre com a Informação");
    f.SetTitulo("Data de vencimento");
    f.SetMascara("@@/@@/@@");
    // SetMascara turns each '@' into '*', the sign for one typed character; other signs are
    // literals.
    EXPECT_EQ(f.Mascara(), "**/**/**");
    modal.expectForm([&](QDialog&) {
        // Both lengths come from the mask: six '*' make the field accept exactly six characters,
        // with the slashes not counted.
        EXPECT_EQ(f.TamanhoMinimo, 6);
        EXPECT_EQ(f.TamanhoMaximo, 6);
        QTest::keyClicks(f.edtResposta, "2503");
        // The second slash is not shown yet: a literal appears only when a character follows it.
        EXPECT_EQ(f.edtResposta->text(), "25/03");
        QTest::keyClicks(f.edtResposta, "249");  // the seventh digit is dropped
        EXPECT_EQ(f.edtResposta->text(), "25/03/24");
        QTest::keyClick(f.edtResposta, Qt::Key_Return);
    }, "FormObtemCampo");
    EXPECT_EQ(pdv::ui::execModal(f), mrOk);
    // The answer is what was typed, without the slashes.
    EXPECT_EQ(f.Resposta(), "250324");
}

TEST(TefDialogos, CampoDeDinheiro)
{
    ScriptedModal modal;
    TFormObtemCampo f;
    f.TipoCampo = TTipoCampo::tcoCurrency;
    // The limit reads 7 once the form is open, yet the field takes six digits: the seventh, typed
    // last, leaves the text as it was.
    f.TamanhoMaximo = 6;
    QStringList vistos;
    modal.expectForm([&](QDialog&) {
        EXPECT_EQ(f.edtResposta->text(), "R$ 0,00");
        EXPECT_EQ(f.TamanhoMaximo, 7);
        // Digits enter from the right as cents, so 1, 2, 3 show 0,01, then 0,12, then 1,23. The
        // text is recorded after every key, so the refused "a" and the surplus 7 each show up as a
        // repeated entry.
        for (const char* d : {"1", "2", "3", "4", "a", "5", "6", "7"}) {
            QTest::keyClicks(f.edtResposta, d);
            vistos << f.edtResposta->text();
        }
        f.btOk->click();
    }, "FormObtemCampo");
    EXPECT_EQ(pdv::ui::execModal(f), mrOk);
    EXPECT_EQ(vistos.join("|").toStdString(),
              "R$ 0,01|R$ 0,12|R$ 1,23|R$ 12,34|R$ 12,34|R$ 123,45|R$ 1.234,56|R$ 1.234,56");
    // The answer drops the currency sign and the thousands separator and uses a decimal point,
    // whatever the screen shows.
    EXPECT_EQ(f.Resposta(), "1234.56");
    // A decimal field without digits answers 0.00.
    TFormObtemCampo d;
    d.TipoCampo = TTipoCampo::tcoDecimal;
    modal.expectForm([&](QDialog&) {
        EXPECT_EQ(d.edtResposta->text(), "0,00");
        QTest::keyClicks(d.edtResposta, "123456");
        // Unlike the money field, the decimal one shows neither currency sign nor thousands
        // separator.
        EXPECT_EQ(d.edtResposta->text(), "1234,56");
        // Six backspaces for the six digits typed: each removes the last digit and shifts the rest
        // right, down to zero.
        QTest::keyClick(d.edtResposta, Qt::Key_Backspace);
        QTest::keyClick(d.edtResposta, Qt::Key_Backspace);
        QTest::keyClick(d.edtResposta, Qt::Key_Backspace);
        QTest::keyClick(d.edtResposta, Qt::Key_Backspace);
        QTest::keyClick(d.edtResposta, Qt::Key_Backspace);
        QTest::keyClick(d.edtResposta, Qt::Key_Backspace);
        d.btOk->click();
    }, "FormObtemCampo");
    EXPECT_EQ(pdv::ui::execModal(d), mrOk);
    EXPECT_EQ(d.Resposta(), "0.00");
}

TEST(TefDialogos, CampoComTamanhoMinimo)
{
    ScriptedModal modal;
    TFormObtemCampo f;
    f.TamanhoMinimo = 3;
    modal.expectForm([&](QDialog& d) {
        QTest::keyClicks(f.edtResposta, "ab");
        QTest::keyClick(f.edtResposta, Qt::Key_Return);  // ignored
        EXPECT_TRUE(d.isVisible());
        // The warning opens while the form is still up, so it gets a script of its own, nested
        // inside the one driving the form.
        pdv::ui::ScriptedModal aviso;
        aviso.expectMessage("O Tamanho Mínimo para este campo e: 3");
        f.btOk->click();  // refused with the message
        EXPECT_TRUE(d.isVisible());
        QTest::keyClicks(f.edtResposta, "c");
        QTest::keyClick(f.edtResposta, Qt::Key_Return);
    }, "FormObtemCampo");
    EXPECT_EQ(pdv::ui::execModal(f), mrOk);
    EXPECT_EQ(f.Resposta(), "abc");
}

TEST(TefDialogos, FiltrosEBotoes)
{
    // The same kind of typing goes through each field type. The two letter types also turn letters
    // into capitals, while tcoString lets everything typed here through unchanged.
    struct Caso { TTipoCampo tipo; const char* teclas; const char* texto; };
    for (const Caso& c : {Caso{TTipoCampo::tcoAlfa, "a1b-", "AB"}, Caso{TTipoCampo::tcoAlfaNum, "a1b-", "A1B"},
                          Caso{TTipoCampo::tcoNumeric, "a1b2", "12"}, Caso{TTipoCampo::tcoString, "a1-", "a1-"}}) {
        ScriptedModal modal;
        TFormObtemCampo f;
        f.TipoCampo = c.tipo;
        modal.expectForm([&](QDialog&) {
            QTest::keyClicks(f.edtResposta, c.teclas);
            f.btVoltar->click();
        }, "FormObtemCampo");
        // Going back returns mrRetry, distinct from the mrCancel of the cancel button below, and
        // the text typed can still be read afterwards.
        EXPECT_EQ(pdv::ui::execModal(f), mrRetry);
        EXPECT_EQ(f.edtResposta->text(), c.texto) << c.teclas;
    }
    ScriptedModal modal;
    TFormObtemCampo senha;
    senha.SetOcultar(true);
    EXPECT_EQ(senha.edtResposta->echoMode(), QLineEdit::Password);
    modal.expectForm([&](QDialog&) { senha.btCancel->click(); }, "FormObtemCampo");
    EXPECT_EQ(pdv::ui::execModal(senha), mrCancel);
    // The mask rules without a window.
    EXPECT_EQ(AplicarMascara(" 123456 ", "**.***-*"), "12.345-6");
    EXPECT_EQ(RemoverMascara("12.345-6", "**.***-*"), "123456");
    // When the text runs out the mask stops, so no slash is left hanging after "12".
    EXPECT_EQ(AplicarMascara("12", "**/**"), "12");
}

TEST(TefDialogos, MenuComTeclasDeAtalho)
{
    const QStringList opcoes = {"1 - Crédito", "2 - Débito", "3 - Voucher"};
    ScriptedModal modal;
    TFormMenuTEF m;
    EXPECT_EQ(m.windowTitle(), "Selecione uma opção");
    m.SetTitulo("Forma de pagamento");
    m.SetOpcoes(opcoes);
    m.UsaTeclasDeAtalho = true;
    modal.expectForm([&](QDialog&) {
        // The first option is already selected when the menu opens. Positions count from zero, so
        // key 2 answers 1.
        EXPECT_EQ(m.ItemSelecionado(), 0);
        QTest::keyClick(m.lbOpcoes, Qt::Key_2);
    }, "FormMenuTEF");
    EXPECT_EQ(pdv::ui::execModal(m), mrOk);
    EXPECT_EQ(m.ItemSelecionado(), 1);

    TFormMenuTEF sem;
    sem.SetOpcoes(opcoes);
    sem.mOpcao->setPlainText("detalhe");
    modal.expectForm([&](QDialog& d) {
        EXPECT_TRUE(sem.mOpcao->isVisible());
        // With a detail text the panel takes half the form less 10 pixels, the half being rounded:
        // a width of 401 gives 201 - 10 = 191.
        EXPECT_EQ(sem.mOpcao->width(), qRound(sem.width() / 2.0) - 10);
        // Without shortcut keys a digit only moves the selection to that option. The menu stays
        // open until Return confirms it.
        QTest::keyClick(sem.lbOpcoes, Qt::Key_3);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(sem.ItemSelecionado(), 2);
        QTest::keyClick(sem.lbOpcoes, Qt::Key_Return);
    }, "FormMenuTEF");
    EXPECT_EQ(pdv::ui::execModal(sem), mrOk);
    EXPECT_EQ(sem.ItemSelecionado(), 2);

    TFormMenuTEF voltar;
    voltar.SetOpcoes(opcoes);
    modal.expectForm([&](QDialog&) { voltar.btVoltar->click(); }, "FormMenuTEF");
    // As in the field form, going back is mrRetry, not a cancel.
    EXPECT_EQ(pdv::ui::execModal(voltar), mrRetry);
}

}  // namespace
