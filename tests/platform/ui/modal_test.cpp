/*
 * Tests the calls that ask the user something (confirm, inputText, showMessage, execModal), first
 * with scripted answers and then with real boxes on screen. While a ScriptedModal exists, each
 * call takes the next expectation from its queue instead of blocking, and whatever is left when it
 * is destroyed becomes a test failure. The real boxes block their caller, so a timer has to be
 * started before the call; it ticks inside the box's own event loop, reads what is needed and
 * presses a button. The title width test also changes the application's display name, which is
 * shared by the whole process and is put back at the end.
 */
#include "platform/ui/Modal.h"
#include "platform/ui/ModalTesting.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace pdv::ui;

TEST(ScriptedModal, AnswersQuestionsInOrderAndRecordsThem)
{
    ScriptedModal m;
    // The texts are fragments: "Excluir" matches "Excluir o item?" and "gravado" matches "Registro
    // gravado." An expected std::nullopt plays the user cancelling the input.
    m.expectConfirm(true, "Excluir")
        .expectConfirm(false)
        .expectInput(QString("12,50"), "Valor")
        .expectInput(std::nullopt)
        .expectMessage("gravado");

    EXPECT_TRUE(confirm("Excluir o item?"));
    EXPECT_FALSE(confirm("Sair?"));
    EXPECT_EQ(inputText("Sangria", "Valor da sangria"), std::optional<QString>("12,50"));
    EXPECT_EQ(inputText("Senha", "Senha", {}, true), std::nullopt);
    showMessage("Registro gravado.");

    ASSERT_EQ(m.asked().size(), 5u);
    EXPECT_EQ(m.asked()[0].title, "Confirmação");
    EXPECT_EQ(m.asked()[0].kind, MsgKind::Confirmation);
    EXPECT_EQ(m.asked()[0].buttons, Buttons::YesNo);
    // Index 3 is the second inputText, whose last argument asks for hidden typing.
    EXPECT_TRUE(m.asked()[3].password);
    // Only confirmations and messages are listed here; the two inputs appear in asked() alone,
    // hence three texts out of five questions.
    EXPECT_EQ(m.messages(), QStringList({"Excluir o item?", "Sair?", "Registro gravado."}));
    EXPECT_EQ(m.pending(), 0u);
}

TEST(ScriptedModal, RunsFormScriptInsteadOfExecWithNestedQuestions)
{
    QDialog dlg;
    dlg.setObjectName("frmTeste");
    auto* edit = new QLineEdit(&dlg);
    auto* ok = new QPushButton("OK", &dlg);
    // On an empty field the handler returns without accept(), so the form stays open and the
    // script can fill it and click again.
    QObject::connect(ok, &QPushButton::clicked, &dlg, [&] {
        if (edit->text().isEmpty()) {
            showMessage("Informe o valor");
            return;
        }
        dlg.accept();
    });

    ScriptedModal m;
    bool wasVisible = false;
    // The message expectation comes after the form because it is asked from inside the form's
    // script: the form leaves the queue first, then the refused click takes the message.
    m.expectForm(
         [&](QDialog& d) {
             wasVisible = d.isVisible();
             ok->click();  // refused: empty field asks its message
             edit->setText("5");
             ok->click();
         },
         "frmTeste")
        .expectMessage("Informe o valor");
    EXPECT_EQ(execModal(dlg), QDialog::Accepted);
    EXPECT_TRUE(wasVisible);
    EXPECT_FALSE(dlg.isVisible());

    // A script that leaves the form open ends it as rejected.
    m.expectForm([](QDialog&) {});
    EXPECT_EQ(execModal(dlg), QDialog::Rejected);
    EXPECT_FALSE(dlg.isVisible());
}

TEST(ScriptedModal, UnexpectedOrMismatchedQuestionFailsInsteadOfBlocking)
{
    // The macro demands exactly one non-fatal failure containing the given text. The EXPECT_FALSE
    // inside must therefore hold, which proves an unscripted question is answered with false.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedModal m;
            EXPECT_FALSE(confirm("Pergunta que ninguém esperava"));
        },
        "unexpected message");
    // Since only one failure is allowed, a mismatched expectation counts as used and is not
    // reported again as never asked.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedModal m;
            m.expectMessage("Senha incorreta!");
            showMessage("Usuário não é caixa!");
        },
        "but expected message");
    // Forms are matched by objectName, and a mismatched one ends as rejected without running the
    // script.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedModal m;
            m.expectForm([](QDialog&) {}, "frmSupervisor");
            QDialog other;
            other.setObjectName("frmAcesso");
            EXPECT_EQ(execModal(other), QDialog::Rejected);
        },
        "but expected form");
    // The failure comes from the destructor, so the script has to live inside the statement the
    // macro watches.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedModal m;
            m.expectMessage("nunca perguntado");
        },
        "expected dialog never asked");
}

// The real handler shows a real message box; answered here by polling for it
// with a watchdog so that a mistake fails instead of hanging the run.
TEST(QtModal, RealConfirmationBoxIsTitledAndAnswered)
{
    QString title, yesText;
    bool found = false;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            found = true;
            title = box->windowTitle();
            // The caption is read before the click, as the box may be gone once it has been
            // answered.
            yesText = box->button(QMessageBox::Yes)->text();
            box->button(QMessageBox::Yes)->click();
        } else if (clock.elapsed() > 5000) {
            if (auto* w = QApplication::activeModalWidget()) w->close();
        }
    });
    poll.start(20);
    EXPECT_TRUE(confirm("Deseja continuar?"));
    poll.stop();
    EXPECT_TRUE(found);
    EXPECT_EQ(title, "Confirmação");
    EXPECT_EQ(yesText, "Sim");
}

// A short question under a window manager: the bar above the box holds its
// title whole ("Confirmação — PDV", not "Confirma...o — PDV") beside the
// bar's icon and its three buttons (openbox takes about 110 px for them);
// the same for the box that asks for a short text.
TEST(QtModal, AShortQuestionsBoxIsWideEnoughForItsTitle)
{
    const QString nome = QApplication::applicationDisplayName();
    QApplication::setApplicationDisplayName(QStringLiteral("PDV"));
    int largura = 0, precisa = 0;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Both QMessageBox and the text input box are QDialogs, so one callback measures either.
        if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            QFont negrito = box->font();
            negrito.setBold(true);
            largura = box->width();
            // windowTitle() does not include the display name that the title bar adds, so the
            // suffix is appended before measuring.
            precisa = QFontMetrics(negrito).horizontalAdvance(box->windowTitle() + QStringLiteral(" — PDV")) + 110;
            if (auto* m = qobject_cast<QMessageBox*>(box)) m->button(QMessageBox::No)->click();
            else box->reject();
        } else if (clock.elapsed() > 5000) {
            if (auto* w = QApplication::activeModalWidget()) w->close();
        }
    });
    poll.start(20);
    for (const char* pergunta : {"Deseja Gerar Parcelas?", "Sair?"}) {
        SCOPED_TRACE(pergunta);
        largura = precisa = 0;
        EXPECT_FALSE(confirm(QString::fromUtf8(pergunta)));
        // The 110 is the fixed part, so a larger value proves that a box was measured; both
        // numbers are reset to 0 before each question.
        EXPECT_GT(precisa, 110);
        EXPECT_GE(largura, precisa);
    }
    // The box that asks for a short text, too ("Parcel... — PDV" before).
    largura = precisa = 0;
    // reject() yields an empty optional, which EXPECT_FALSE reads as no value.
    EXPECT_FALSE(inputText(QStringLiteral("Parcelas"), QStringLiteral("Parcelas Max:"), QStringLiteral("1")));
    EXPECT_GT(precisa, 110);
    EXPECT_GE(largura, precisa);
    poll.stop();
    QApplication::setApplicationDisplayName(nome);
}
