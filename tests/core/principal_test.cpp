/*
 * Exercises the program's start-up: the single-instance check, the creation of modules and forms
 * from a table, and the filling of an empty database with demo data. The first two tests need no
 * database; they script the expected message boxes through a ScriptedModal before making the call
 * that raises them. The creation test hands its table of factories to TPrincipal::criar and reads
 * the outcome from a shared list of names and from the objects left in the application. The demo
 * test runs on a database fixture and checks the rows, the login and the terminal lookup in turn,
 * each step relying on the data written by the first call.
 */
#include "core/DadosDemo.h"
#include "core/Crypt.h"
#include "core/SenhaUsuario.h"
#include "core/Udados.h"
#include "core/uPrincipal.h"
#include "platform/host/Host.h"
#include "platform/ui/ModalTesting.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QDir>
#include <QWidget>
#include <unistd.h>

using namespace pdv;
using pdv::core::ItemCriacao;
using pdv::core::TPrincipal;

TEST(Principal, SecondInstanceIsRefusedWithWarning)
{
    // The process id keeps test processes running at the same time from meeting in one directory.
    const QString dir = QDir::tempPath() + QStringLiteral("/pdv-principal-%1").arg(getpid());
    // The two program paths differ and only the directory is shared, so the refusal below must
    // come from the directory. Both objects live to the end of the test, so the first still holds
    // its claim when the second asks.
    host::SingleInstance first("/opt/pdv/pdv", dir), second("/outra/pasta/pdv", dir);
    ui::ScriptedModal modal;
    EXPECT_TRUE(TPrincipal::instanciaUnica(first));
    modal.expectMessage("O sistema já está em execução.");
    EXPECT_FALSE(TPrincipal::instanciaUnica(second));
    EXPECT_EQ(modal.asked().back().kind, ui::MsgKind::Warning);
    QDir(dir).removeRecursively();
}

TEST(Principal, CreatesInOrderFirstFormIsMainAndFailuresDoNotStop)
{
    QStringList order;
    auto modulo = [&](const char* name) {
        return ItemCriacao{name, [&order, name](QObject* owner) {
                               order << name;
                               auto* o = new QObject(owner);
                               o->setObjectName(name);
                               return o;
                           }};
    };
    // The owner is ignored: a QWidget without a parent is a top-level window, which the clean-up
    // has to find and delete by itself.
    auto form = [&](const char* name) {
        return ItemCriacao{name, [&order, name](QObject*) {
                               order << name;
                               auto* w = new QWidget;
                               w->setObjectName(name);
                               return static_cast<QObject*>(w);
                           }};
    };
    // The second entry notes its name before it throws, so it appears in the order although it
    // leaves no object. The main window is then the fourth entry, the first one that yields a
    // widget.
    const std::vector<ItemCriacao> tabela = {
        modulo("Dados"),
        {"DMRotinas", [&](QObject*) -> QObject* { order << "DMRotinas"; throw std::runtime_error("falha ao criar"); }},
        modulo("dmPDV"),
        form("FrmPDV"),
        form("FrmTef"),
    };
    ui::ScriptedModal modal;
    modal.expectMessage("falha ao criar");
    QWidget* main = TPrincipal::criar(*qApp, "/opt/loja/pdv", tabela);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->objectName(), "FrmPDV");
    // Windows carry the program's name, not the executable's path.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "PDV");
    EXPECT_FALSE(main->windowTitle().contains("/opt/loja"));
    EXPECT_EQ(order, QStringList({"Dados", "DMRotinas", "dmPDV", "FrmPDV", "FrmTef"}));
    // Being a direct child of qApp shows that criar passed the application as owner.
    EXPECT_NE(qApp->findChild<QObject*>("dmPDV", Qt::FindDirectChildrenOnly), nullptr);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "FrmPDV" || w->objectName() == "FrmTef") delete w;
    // qApp outlives this test, so modules left under it would still be found by later ones.
    for (const char* n : {"Dados", "dmPDV"}) delete qApp->findChild<QObject*>(n, Qt::FindDirectChildrenOnly);
}

class DemoTest : public test::DadosFixture {};

TEST_F(DemoTest, FillsAnEmptyDatabaseOnce)
{
    // The password is given in lower case here and accepted in upper case by the login check
    // below.
    ASSERT_TRUE(core::criarDadosDemo(*dados, {"segredo", "caixa"}, test::scratchDir() + "/impressora.txt"));
    EXPECT_EQ(db.scalar("select count(*) from EMPRESA").toInt(), 1);
    EXPECT_EQ(db.scalar("select count(*) from PRODUTO").toInt(), 5);
    EXPECT_EQ(db.scalar("select count(*) from FORMA_PAGAMENTO where ATIVO = 'S'").toInt(), 5);
    EXPECT_EQ(db.scalar("select count(*) from VENDAS_PARAMETROS where EMPRESA = 1 and TIPO_EMISSAO = 4").toInt(), 1);
    EXPECT_EQ(db.scalar("select count(*) from CONFIG").toInt(), 1);
    EXPECT_EQ(db.scalar("select NOME from VENDAS_TERMINAIS").toString(), host::computerName());
    // The demo administrator logs in through the hash; nothing readable is kept.
    EXPECT_EQ(core::conferirSenhaUsuario(*dados, 1, "SEGREDO", {.ativo = true, .supervisor = true}), core::ResultadoSenha::Confere);
    EXPECT_EQ(db.scalar("select SENHA from USUARIOS where LOGIN = 'ADMIN'").toString(), core::kSenhaSomenteHash);
    EXPECT_EQ(db.scalar("select OBS_CARNE from EMPRESA").toString(), "OBRIGADO PELA PREFERÊNCIA!");
    // The start-up finds its terminal in the demo data.
    dados->ChecaPDV();
    EXPECT_EQ(dados->FTIpoPDV, "PDV");
    EXPECT_EQ(dados->qryTerminal.text("EH_CAIXA"), "S");
    // Other passwords, same database: the call reports false and the product count stays at 5.
    EXPECT_FALSE(core::criarDadosDemo(*dados, {"outra", "outra"}, test::scratchDir() + "/impressora.txt"));
    EXPECT_EQ(db.scalar("select count(*) from PRODUTO").toInt(), 5);
}
