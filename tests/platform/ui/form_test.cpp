#include "platform/ui/Form.h"
#include "platform/ui/ModalTesting.h"
#include "platform/ui/Style.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace pdv::ui;

namespace {
class Probe : public Form {
public:
    Probe() : Form(nullptr, "frmProbe") {}
    int activations = 0;

protected:
    void FormActivate() override { ++activations; }
};
}  // namespace

TEST(Form, EnterMovesToNextControlAndPressesButtons)
{
    Probe f;
    auto* lay = new QVBoxLayout(&f);
    auto* a = new QLineEdit(&f);
    auto* b = new QLineEdit(&f);
    auto* btn = new QPushButton("Liberar", &f);
    lay->addWidget(a);
    lay->addWidget(b);
    lay->addWidget(btn);
    int clicks = 0;
    QObject::connect(btn, &QPushButton::clicked, [&] { ++clicks; });
    f.setEnterAsTab(true);
    f.show();
    QApplication::setActiveWindow(&f);
    a->setFocus();
    QTest::keyClick(a, Qt::Key_Return);
    EXPECT_TRUE(b->hasFocus());
    QTest::keyClick(b, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(btn->hasFocus());
    QTest::keyClick(btn, Qt::Key_Return);
    EXPECT_EQ(clicks, 1);

    // A pop-up child (as a combo box's list) keeps its Enter.
    auto* popup = new QLineEdit(&f);
    popup->setWindowFlags(Qt::Popup);
    f.hide();
    f.show();  // filters are installed on show
    int returns = 0;
    QObject::connect(popup, &QLineEdit::returnPressed, [&] { ++returns; });
    popup->show();
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_EQ(returns, 1);
    popup->hide();
    EXPECT_EQ(f.objectName(), "frmProbe");
}

TEST(Form, ActivationRunsTheFormsHandler)
{
    Probe f;
    f.activate();
    EXPECT_EQ(f.activations, 1);
}

TEST(Style, SlateClassicoAppliesAndUnknownStyleIsReported)
{
    EXPECT_EQ(availableStyles(), QStringList{"Slate Classico"});
    EXPECT_TRUE(applyVisualStyle("Slate Classico"));
    EXPECT_TRUE(qApp->styleSheet().contains("QPushButton"));
    {
        ScriptedModal m;
        m.expectMessage("Estilo visual \"Neon\" não encontrado.");
        EXPECT_FALSE(applyVisualStyle("Neon"));
    }
    EXPECT_TRUE(qApp->styleSheet().contains("QPushButton"));
    qApp->setStyleSheet({});
}

// A form of two short fields under a window manager: the bar above it holds
// its title whole ("Lançamento de Contas à Receber — PDV", not "Lançamento...
// eber — PDV") beside the bar's icon and its three buttons (openbox takes
// about 110 px for them); a form wider than its title keeps its width.
TEST(Form, ANarrowFormIsWideEnoughForItsTitle)
{
    const QString nome = QApplication::applicationDisplayName();
    QApplication::setApplicationDisplayName(QStringLiteral("PDV"));
    for (const char* titulo : {"Lançamento de Contas à Receber", "Escolha o que deseja importar:"}) {
        SCOPED_TRACE(titulo);
        Probe f;
        f.setWindowTitle(QString::fromUtf8(titulo));
        auto* lay = new QVBoxLayout(&f);
        lay->addWidget(new QLineEdit(&f));
        lay->addWidget(new QPushButton("F5 | Salvar", &f));
        f.show();
        QApplication::processEvents();
        QFont negrito = f.font();
        negrito.setBold(true);
        const int precisa = QFontMetrics(negrito).horizontalAdvance(f.windowTitle() + QStringLiteral(" — PDV")) + 110;
        EXPECT_GE(f.width(), precisa);
        f.hide();
    }
    Probe largo;
    largo.setWindowTitle(QStringLiteral("Sair"));
    largo.resize(700, 200);
    largo.show();
    QApplication::processEvents();
    EXPECT_EQ(largo.width(), 700);
    QApplication::setApplicationDisplayName(nome);
}
