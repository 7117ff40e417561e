/*
 * Exercises the shared dialogs and widgets and checks what a user would see: texts, sizes,
 * colours, masks, visibility and answers. A modal dialog blocks its caller, so those tests first
 * queue a handler with expectForm and only then make the call that opens the dialog; the handler
 * runs while it is open. Animated text is advanced by calling the timer's slot directly. The
 * loading window is shared state reached through loadingAtual(), so its test has to begin and end
 * with none open.
 */
#include "core/SWHDBLookupComboBox.h"
#include "core/uArredondar.h"
#include "core/uAvisaCx.h"
#include "core/uEsmaecerFundo.h"
#include "core/uLoading.h"
#include "core/uMensagem.h"
#include "core/uMsgConfirmacao.h"
#include "core/uStatus.h"
#include "platform/ui/ModalTesting.h"

#include <QApplication>
#include <QLabel>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace pdv::core;
using pdv::ui::ScriptedModal;

TEST(Status, AnimatedTextCyclesDotsOncePerSecond)
{
    struct Case {
        QString message;
        // Surrounding blanks and trailing dots are dropped first, and blank text falls back to
        // "Aguarde". So "Gravando..." starts bare, three ticks bring it to three dots, and the
        // fourth returns it to none.
        QStringList shown;  // initial text, then after each tick
    } cases[] = {
        {"Gravando...", {"Gravando", "Gravando.", "Gravando..", "Gravando...", "Gravando", "Gravando."}},
        {"   ", {"Aguarde", "Aguarde.", "Aguarde..", "Aguarde...", "Aguarde"}},
        {"  Aguarde, Iniciando o TEF... ", {"Aguarde, Iniciando o TEF", "Aguarde, Iniciando o TEF."}},
    };
    for (const auto& c : cases) {
        TfrmStatus st;
        // A maximum of 0 selects the animated text without a bar; false for the last argument
        // keeps the call from blocking.
        st.ShowStatus(c.message, 0, false);
        EXPECT_TRUE(st.isVisible());
        EXPECT_TRUE(st.ProgressBarStatus->isHidden());
        EXPECT_TRUE(st.tmrLoading->isActive());
        EXPECT_EQ(st.tmrLoading->interval(), 1000);
        QStringList seen{st.lblStatus->text()};
        // Starts at 1 because the initial text is already in seen; six expected texts mean five
        // ticks.
        for (int i = 1; i < c.shown.size(); ++i) {
            st.tmrLoadingTimer();
            seen << st.lblStatus->text();
        }
        EXPECT_EQ(seen, c.shown) << c.message.toStdString();
        st.CloseStatus();
        EXPECT_FALSE(st.isVisible());
        EXPECT_FALSE(st.tmrLoading->isActive());
    }
}

TEST(Status, ProgressBarShowsFixedTextAndPosition)
{
    TfrmStatus st;
    EXPECT_EQ(st.objectName(), "frmStatus");
    EXPECT_EQ(st.windowTitle(), "Status");
    // A maximum above zero shows the bar and leaves the timer off, with the message's own dots
    // still stripped.
    st.ShowStatus("Importando...", 10, false);
    EXPECT_FALSE(st.ProgressBarStatus->isHidden());
    EXPECT_EQ(st.ProgressBarStatus->maximum(), 10);
    EXPECT_EQ(st.ProgressBarStatus->value(), 0);
    EXPECT_FALSE(st.tmrLoading->isActive());
    EXPECT_EQ(st.lblStatus->text(), "Importando");
    // A tick that arrives in fixed-text mode must not add a dot.
    st.tmrLoadingTimer();
    EXPECT_EQ(st.lblStatus->text(), "Importando");
    st.UpdateProgress(5);
    EXPECT_EQ(st.ProgressBarStatus->value(), 5);
    // Switching to animation and back resets the dots.
    st.UpdateMessage("Enviando", true);
    st.tmrLoadingTimer();
    EXPECT_EQ(st.lblStatus->text(), "Enviando.");
    st.UpdateMessage("Enviando", false);
    st.UpdateMessage("Enviando", true);
    // The earlier tick had reached one dot; if that count survived the switch, this would read
    // "Enviando.".
    EXPECT_EQ(st.lblStatus->text(), "Enviando");
    st.CloseStatus();
}

TEST(Status, ModalStatusEndsItsLoopOnClose)
{
    ScriptedModal m;
    TfrmStatus st;
    m.expectForm(
        [&](QDialog&) {
            EXPECT_EQ(st.lblStatus->text(), "Aguarde");
            // Ends the modal loop from inside it, which lets the ShowStatus call below return.
            st.CloseStatus();
        },
        "frmStatus");
    st.ShowStatus("", 0, true);
    EXPECT_EQ(st.result(), QDialog::Accepted);
    EXPECT_FALSE(st.isVisible());
}

TEST(Loading, OneSharedWindowAndNoOpsWithoutIt)
{
    // An assertion, not an expectation: a window left open elsewhere would make the no-op checks
    // below meaningless.
    ASSERT_EQ(loadingAtual(), nullptr);
    AtualizarLoading("nada");  // no window: nothing happens
    FecharLoading();
    EXPECT_EQ(loadingAtual(), nullptr);

    ExibirLoading("Carregando produtos");
    TFrmLoading* first = loadingAtual();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->size(), QSize(250, 80));
    EXPECT_EQ(first->label()->text(), "Carregando produtos");
    ExibirLoading("Carregando clientes");
    // A second call reuses the open window, so the pointer taken earlier must still match.
    EXPECT_EQ(loadingAtual(), first);
    AtualizarLoading("Quase lá");
    EXPECT_EQ(first->label()->text(), "Quase lá");
    FecharLoading();
    EXPECT_EQ(loadingAtual(), nullptr);
}

TEST(Mensagem, ProductNotFoundNoticeClosesOnEscape)
{
    ScriptedModal m;
    // Filled by the handler and checked after the dialog has returned. The flag starts false, so a
    // handler that never ran also fails the test.
    QStringList texts;
    bool closedByEscape = false;
    m.expectForm([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Aviso Importante");
        EXPECT_EQ(d.size(), QSize(450, 220));
        for (auto* l : d.findChildren<QLabel*>()) texts << l->text();
        QTest::keyClick(&d, Qt::Key_Escape);
        closedByEscape = !d.isVisible();
    });
    // The argument does not reach the screen: the labels hold the fixed product notice whatever is
    // passed.
    TFormMensagem::MostrarMensagem("qualquer texto");
    EXPECT_TRUE(closedByEscape);
    EXPECT_EQ(texts, QStringList({"PRODUTO NÃO ENCONTRADO",
                                  "O código do produto informado não está cadastrado no sistema.",
                                  "Pressione ESC para fechar esta mensagem."}));
}

TEST(Confirmacao, AnswerFollowsTheButtonPressed)
{
    struct Case {
        const char* button;  // nullptr: closed without a button
        bool expected;
    } cases[] = {{"btn_confirma", true}, {"btn_cancela", false}, {nullptr, false}};
    for (const auto& c : cases) {
        ScriptedModal m;
        m.expectForm(
            [&](QDialog& d) {
                auto& f = static_cast<Tform_msg_confirmacao&>(d);
                EXPECT_FALSE(f.bResposta);
                EXPECT_EQ(f.lbl_titulo->text(), "SISTEMA ERP - CONFIRMAÇÃO");
                EXPECT_EQ(f.lbl_pergunta->text(), "Deseja sair do PDV?");
                EXPECT_EQ(f.lbl_texto->text(), "O PDV será fechado, certifique de salvar suas alterações.");
                EXPECT_EQ(f.size(), QSize(572, 251));
                // The nullptr case presses nothing, so the answer stays at the false checked
                // above.
                if (c.button) f.findChild<QPushButton*>(c.button)->click();
            },
            "form_msg_confirmacao");
        EXPECT_EQ(Tform_msg_confirmacao::Perguntar(nullptr, "Deseja sair do PDV?",
                                                   "O PDV será fechado, certifique de salvar suas alterações."),
                  c.expected)
            << (c.button ? c.button : "(closed)");
    }
    // Enter presses the button drawn as the default ("Confirmar" on opening,
    // the focused one after Tab); Esc cancels.
    struct Tecla {
        // Number of Tab presses before the key. One Tab moves the default from btn_confirma to
        // btn_cancela, so Return then answers false; Escape answers false even with btn_confirma
        // still the default.
        int tabs;
        Qt::Key tecla;
        const char* padrao;  // the default button when the key is pressed
        bool expected;
    } teclas[] = {{0, Qt::Key_Return, "btn_confirma", true},
                  {0, Qt::Key_Enter, "btn_confirma", true},
                  {1, Qt::Key_Return, "btn_cancela", false},
                  {0, Qt::Key_Escape, "btn_confirma", false}};
    for (const auto& t : teclas) {
        ScriptedModal m;
        m.expectForm(
            [&](QDialog& d) {
                auto& f = static_cast<Tform_msg_confirmacao&>(d);
                for (int i = 0; i < t.tabs; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                auto* padrao = f.findChild<QPushButton*>(t.padrao);
                EXPECT_TRUE(padrao->isDefault()) << t.padrao;
                // Only one button may carry the default mark, or Enter could press a button other
                // than the one highlighted.
                for (auto* b : f.findChildren<QPushButton*>())
                    if (b != padrao) EXPECT_FALSE(b->isDefault()) << t.padrao;
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &f, t.tecla);
            },
            "form_msg_confirmacao");
        EXPECT_EQ(Tform_msg_confirmacao::Perguntar(nullptr, "Deseja abrir o caixa agora?", ""), t.expected)
            << t.padrao << " " << t.tecla;
    }
    // A dialog shown again starts unconfirmed.
    Tform_msg_confirmacao f;
    // Plants a stale answer. The handler already sees false, so the reset happens on opening, not
    // on closing.
    f.bResposta = true;
    ScriptedModal m;
    m.expectForm([](QDialog& d) { EXPECT_FALSE(static_cast<Tform_msg_confirmacao&>(d).bResposta); });
    pdv::ui::execModal(f);
    EXPECT_FALSE(f.bResposta);
}

TEST(AvisaCx, ShowsTitleAndMessage)
{
    {
        Tfrmavisa_cx box;
        EXPECT_EQ(box.lblTitulo->text(), "Mensagem do Sistema !");
        EXPECT_TRUE(box.lblMensagem->text().startsWith("ATENÇÃO !  O Caixa Foi Aberto em Outra data"));
        EXPECT_EQ(box.btnSim->text(), "Entendi");
        EXPECT_EQ(box.size(), QSize(802, 227));
    }
    ScriptedModal m;
    bool mostrada = false;
    m.expectForm(
        [&](QDialog& d) {
            auto& b = static_cast<Tfrmavisa_cx&>(d);
            // Expectations inside a handler that never runs would pass silently; this flag proves
            // the dialog opened.
            mostrada = true;
            EXPECT_EQ(b.lblTitulo->text(), "Caixa");
            EXPECT_EQ(b.lblMensagem->text(), "Caixa aberto em outra data.");
            b.btnSim->click();
        },
        "frmavisa_cx");
    Tfrmavisa_cx::Avisar("Caixa", "Caixa aberto em outra data.");
    EXPECT_TRUE(mostrada);
}

TEST(EsmaecerFundo, DimmedBorderlessMaximised)
{
    Tform_esmaecer_fundo f;
    EXPECT_EQ(f.objectName(), "form_esmaecer_fundo");
    // 210 / 255 is about 0.824; the tolerance absorbs rounding of the stored opacity.
    EXPECT_NEAR(f.windowOpacity(), 210.0 / 255.0, 0.01);
    EXPECT_TRUE(f.windowFlags() & Qt::FramelessWindowHint);
    f.Exibir();
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.windowState() & Qt::WindowMaximized);
    f.hide();
}

TEST(LookupCombo, HighlightsWhileFocusedAndRestoresWindowColour)
{
    QWidget w;
    // Both children belong to w, which deletes them when the test ends.
    auto* combo = new TSWHDBLookupComboBox(&w);
    auto* other = new QLineEdit(&w);
    combo->setLista({{3, "LOJA CENTRO"}, {1, "LOJA NORTE"}});
    other->move(0, 40);
    w.show();
    QApplication::setActiveWindow(&w);
    const QColor window = QApplication::palette().color(QPalette::Base);

    EXPECT_EQ(combo->MudarColor, QColor(254, 244, 214));
    combo->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(combo->corFundo(), QColor(254, 244, 214));
    // Leaving restores the palette's base colour, not the earlier highlight; the new colour shows
    // on the next entry.
    combo->MudarColor = Qt::cyan;  // changed while focused
    other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(combo->corFundo(), window);
    combo->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(combo->corFundo(), QColor(Qt::cyan));

    // Entered from the keyboard with abrirAoEntrar: the list drops down.
    EXPECT_FALSE(combo->view()->isVisible());
    // Focus has to leave first, since setting it on a widget that already has it sends no focus-in
    // event.
    other->setFocus(Qt::TabFocusReason);
    combo->abrirAoEntrar = true;
    combo->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_TRUE(combo->view()->isVisible());
    combo->hidePopup();
    combo->abrirAoEntrar = false;

    // The first row as given is current, key 3, so the list is not reordered by key.
    EXPECT_EQ(combo->keyValue().toInt(), 3);
    EXPECT_TRUE(combo->setKeyValue(1));
    EXPECT_EQ(combo->currentText(), "LOJA NORTE");
    // An unknown key is refused and also clears the selection, instead of keeping key 1.
    EXPECT_FALSE(combo->setKeyValue(9));
    EXPECT_FALSE(combo->keyValue().isValid());
}

TEST(Arredondar, CornersCutFromTheSizeAtTheCall)
{
    QWidget form;
    form.resize(200, 100);
    ArredondarForm(&form, 40);
    const QRegion mask = form.mask();
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    // The last pixel of a 200 by 100 form, so the opposite corner is cut too.
    EXPECT_FALSE(mask.contains(QPoint(199, 99)));
    EXPECT_TRUE(mask.contains(QPoint(100, 50)));
    EXPECT_TRUE(mask.contains(QPoint(100, 0)));
    EXPECT_TRUE(mask.contains(QPoint(0, 50)));
    EXPECT_TRUE(mask.contains(QPoint(199, 50)));
    form.resize(400, 300);
    // The mask does not follow a resize: (300, 200) lies inside the new size but outside the old
    // shape. Callers that resize must round the form again.
    EXPECT_EQ(form.mask(), mask);
    EXPECT_FALSE(form.mask().contains(QPoint(300, 200)));

    QWidget panel;
    panel.resize(60, 60);
    ArredondarPanel(&panel, 20);
    EXPECT_FALSE(panel.mask().contains(QPoint(0, 0)));
    // With a radius of 20 this pixel would be cut, being about 22 from the centre (20, 20). The
    // argument therefore acts as the full width of the corner curve, not its radius.
    EXPECT_TRUE(panel.mask().contains(QPoint(10, 0)));
}
