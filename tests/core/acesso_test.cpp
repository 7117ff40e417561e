/*
 * Drives the login form, the supervisor release form and the per-screen permission functions
 * against a real test database. The fixture seeds companies, users, screens, permissions and this
 * computer's terminal, and swaps the end-of-program hook for a counter. The modal tests queue
 * their answers in a ScriptedModal first and then call the form's entry point, so the lambda runs
 * while the form is open. What the lambda sees is copied to locals or checked on the spot, and the
 * return value, the messages and the working state in dados are checked afterwards. The permission
 * tests call the functions directly and read the tables back.
 */
#include "support/TestDb.h"

#include "core/SWHDBLookupComboBox.h"
#include "core/Udados.Acesso.h"
#include "core/SenhaUsuario.h"
#include "core/Udados.h"
#include "core/uAcesso.h"
#include "core/uSupervisor.h"
#include "platform/host/Host.h"
#include "platform/ui/ModalTesting.h"
#include "platform/ui/Style.h"

#include <QFontMetrics>
#include <QImage>
#include <QLabel>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace pdv::core;
using pdv::ui::ScriptedModal;

namespace {

// Gtest builds a new fixture for each test, so terminos starts at 0 and the seeded rows are
// written again. Within one test the cases of a table share the same database, which is why the
// loops below put back rows they change.
class Acesso : public pdv::test::DadosFixture {
protected:
    void SetUp() override
    {
        // The base SetUp must come first: dados and its connection are used from the next line on.
        DadosFixture::SetUp();
        // The hook only counts, so a request to end the program leaves the test process running
        // and the tests can tell both how many requests came and when.
        dados->pedirTermino = [this] { ++terminos; };
        // The codes run against the alphabet on purpose: ALFA MERCADO has code 2 and ZETA LOJA
        // code 1, so a company picked by name can be told from one picked by code.
        sql("insert into EMPRESA (CODIGO, FANTASIA) values (1, 'ZETA LOJA')");
        sql("insert into EMPRESA (CODIGO, FANTASIA) values (2, 'ALFA MERCADO')");
        // The users cover the combinations the forms must tell apart: ADMIN and GERENTE are active
        // supervisors, CAIXA1 has no password, ANTIGO is a supervisor but inactive, and ESTOQUE is
        // active with no supervisor right. GERENTE's password has 14 characters, for the cases
        // about passwords longer than ten.
        struct U {
            int codigo;
            const char* login;
            const char* senha;
            const char* supervisor;
            const char* ativo;
        } usuarios[] = {
            {1, "ADMIN", "ADMIN", "S", "S"},          {2, "CAIXA1", "", "N", "S"},
            {3, "GERENTE", "GERENTE1234567", "S", "S"}, {4, "ANTIGO", "ANTIGO", "S", "N"},
            {5, "ESTOQUE", "ESTOQUE", "N", "S"},
        };
        for (const auto& u : usuarios)
            sql("insert into USUARIOS (CODIGO, LOGIN, SENHA, ECAIXA, SUPERVISOR, ATIVO) "
                "values (:c, :l, :s, 'C', :sup, :a)",
                {{"c", u.codigo}, {"l", u.login}, {"s", dados->Crypt("C", u.senha)}, {"sup", u.supervisor},
                 {"a", u.ativo}});
        // Their records, as the back office's start writes them.
        pdv::core::migrarSenhasCifradas(*dados);
        sql("insert into TELAS (CODIGO, TELA, NOME) values (1, 'MnPDV', 'PDV')");
        sql("insert into TELAS (CODIGO, TELA, NOME) values (2, 'MnGrupo', 'Grupos')");
        sql("insert into TELAS (CODIGO, TELA, NOME) values (3, 'MnMarca', 'Marcas')");
        // User 4 gets no row and user 5 gets an explicit refusal, so a missing permission and a
        // denied one can be told apart. These four rows are also the starting count for the
        // AjustaPermissoes test.
        for (auto [u, v] : {std::pair{1, "S"}, {2, "S"}, {3, "S"}, {5, "N"}})
            sql("insert into PEMISSOES (FKUSUARIO, FKTELA, VISUALIZAR, EDITAR, INCLUIR, EXCLUIR, VISIVEL) "
                "values (:u, 1, :v, 'N', 'N', 'N', 'S')",
                {{"u", u}, {"v", v}});
        // The login finds its terminal by name, so the row must carry exactly what Getcomputer()
        // returns; without it the login ends as in the "terminal não cadastrado" case.
        sql("insert into VENDAS_TERMINAIS (NOME, EH_CAIXA) values (:n, 'S')", {{"n", dados->Getcomputer()}});
    }

    void sql(const QString& s, const QVariantMap& p = {}) { dados->Conexao.execute(s, p); }
    int terminos = 0;

    // Types into the password box as an operator would (the box upper-cases).
    static void digitar(QLineEdit* e, const QString& text)
    {
        // The text goes in as key events rather than through setText, so the box's own handling of
        // typing takes part in the test.
        e->setFocus();
        QTest::keyClicks(e, text);
    }
};

TEST_F(Acesso, LoginOutcomes)
{
    // The message names the terminal looked for and the way to add it.
    const QString terminal = QString("Terminal não cadastrado!\nNenhum terminal se chama \"%1\" (o nome deste computador, "
                                     "ou o de PDV_TERMINAL). Inicie o programa com PDV_TERMINAL=<nome de um terminal "
                                     "cadastrado>, ou cadastre mais um terminal: no servidor, rode pdv-banco de novo com "
                                     "o número de terminais maior (veja o README).")
                                 .arg(pdv::host::computerName());
    // fecha tells whether the confirm button closes the form, which is not the same as a
    // successful login: the last two cases close it and still end the program. terminos is the
    // number of end requests for a form that closed by itself. In "senha errada" the typed text
    // has a small L in place of the I, so upper-casing gives ADMLN, not ADMIN.
    struct Case {
        const char* nome;
        int usuario;  // 0: none chosen
        const char* senha;
        bool semTerminal;
        QStringList mensagens;
        bool fecha;
        int terminos;
        int idUsuario;
    } cases[] = {
        {"senha em minúsculas", 1, "admin", false, {}, true, 0, 1},
        {"senha vazia guardada e digitada", 2, "", false, {"Usuário sem senha cadastrada."}, false, 0, 0},
        {"senha vazia guardada", 2, "X", false, {"Usuário sem senha cadastrada."}, false, 0, 0},
        {"senha vazia digitada", 1, "", false, {"Usuário sem senha cadastrada."}, false, 0, 0},
        {"desativado depois da lista", 3, "GERENTE1234567", false, {"Informe o usuário"}, false, 0, 0},
        {"senha errada", 1, "ADMlN", false, {"Senha incorreta!"}, false, 0, 0},
        {"sem usuário", 0, "ADMIN", false, {"Informe o usuário"}, false, 0, 0},
        {"não é caixa", 5, "estoque", false, {"Usuário não é caixa!"}, true, 1, 5},
        {"terminal não cadastrado", 1, "ADMIN", true, {terminal}, true, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nome);
        if (c.semTerminal) sql("delete from VENDAS_TERMINAIS");
        // Both are reset because the cases share one dados; otherwise the user of an earlier case
        // would pass for the result of this one.
        dados->idUsuario = 0;
        terminos = 0;
        ScriptedModal m;
        bool aberto = true, senhaLimpa = false, terminaDepois = true;
        m.expectForm(
            [&](QDialog& d) {
                auto& frm = static_cast<TfrmAcesso&>(d);
                EXPECT_EQ(frm.CbUsuario->keyValue().toInt(), 1);  // user 1 chosen on show
                // The form opens with a user already chosen, so "sem usuário" has to clear the
                // choice with index -1.
                if (c.usuario) frm.CbUsuario->setKeyValue(c.usuario); else frm.CbUsuario->setCurrentIndex(-1);
                // The user is switched off while the open list still offers him, so the refusal
                // can only come from reading USUARIOS again on confirm.
                if (QString(c.nome) == "desativado depois da lista") sql("update USUARIOS set ATIVO = 'N' where CODIGO = 3");
                digitar(frm.edtsenha, c.senha);
                frm.cxButtonConfirma->click();
                // The form belongs to ChamaLogin and cannot be asked after it returns, so its
                // state is copied here, right after the click and before the cancel below can
                // change it.
                aberto = frm.isVisible();
                senhaLimpa = frm.edtsenha->text().isEmpty();
                terminaDepois = terminos == 0;
                // A refused login leaves the form open; cancelling it lets ChamaLogin return.
                if (aberto) frm.cxButtonCancelar->click();
            },
            "frmAcesso");
        for (const auto& msg : c.mensagens) m.expectMessage(msg);
        const bool pode = TfrmAcesso::ChamaLogin(*dados);
        EXPECT_TRUE(terminaDepois) << "termination asked while the form was open";
        // Login is granted only when the form closed and nothing asked the program to end. "não é
        // caixa" closes with one request, so the result is false.
        EXPECT_EQ(pode, c.fecha && c.terminos == 0);
        EXPECT_EQ(m.messages(), c.mensagens);
        EXPECT_EQ(!aberto, c.fecha);
        EXPECT_EQ(terminos, c.fecha ? c.terminos : 1);  // left open: cancelled, which ends the program
        // The user is recorded before the cashier and terminal checks: "não é caixa" leaves 5 here
        // although the login is refused, while a password refusal leaves 0.
        EXPECT_EQ(dados->idUsuario, c.idUsuario);
        if (QString(c.nome) == "senha errada") { EXPECT_TRUE(senhaLimpa); }
        // Only NOME is put back, so EH_CAIXA is not restored to the value from SetUp. The case
        // stands last in the table, so no other case runs on this row.
        if (c.semTerminal) sql("insert into VENDAS_TERMINAIS (NOME) values (:n)", {{"n", dados->Getcomputer()}});
        sql("update USUARIOS set ATIVO = 'S' where CODIGO = 3");
    }
}

// Builds the form itself instead of going through ChamaLogin, so its lists can be checked before
// it is shown and its state is still there after the login.
TEST_F(Acesso, LoginFillsWorkingStateAndRefusesToCloseUntilDone)
{
    ScriptedModal m;
    TfrmAcesso frm(*dados);
    EXPECT_EQ(frm.windowTitle(), "Bem Vindo De Volta");
    EXPECT_EQ(frm.CbEmpresa->count(), 2);
    EXPECT_EQ(frm.CbUsuario->count(), 4);  // active users only
    m.expectForm([&](QDialog&) {
        // Escape and close() would both dismiss an ordinary QDialog; here neither may work until
        // the login is done.
        QTest::keyClick(&frm, Qt::Key_Escape);
        frm.close();
        EXPECT_TRUE(frm.isVisible()) << "closed before the login";
        EXPECT_EQ(frm.pnl_principal->geometry().center().x(), frm.rect().center().x());
        frm.CbUsuario->setKeyValue(3);
        digitar(frm.edtsenha, "gerente1234567");
        EXPECT_EQ(frm.edtsenha->text(), "GERENTE1234567");
        QTest::keyClick(frm.edtsenha, Qt::Key_Return);  // one Enter in the password confirms
    });
    EXPECT_EQ(pdv::ui::execModal(frm), QDialog::Accepted);
    EXPECT_EQ(dados->idUsuario, 3);
    EXPECT_EQ(dados->vUsuario, "GERENTE");
    EXPECT_TRUE(dados->eSupervisor);
    // ALFA MERCADO sorts before ZETA LOJA, so company 2 is taken although code 1 is lower.
    EXPECT_EQ(dados->idEmpresa, 2);  // first trade name in alphabetical order
    EXPECT_EQ(dados->qryEmpresa.asInt("CODIGO"), 2);
    EXPECT_EQ(dados->qryTerminal.text("NOME"), dados->Getcomputer());
    EXPECT_TRUE(dados->Sispath.endsWith('/'));
    EXPECT_EQ(terminos, 0);
}

// The login as the operator sees it, in the program's style; the picture is
// left in the test folder for a look.
TEST_F(Acesso, LoginScreenRendersWithPortugueseGlyphs)
{
    ASSERT_TRUE(pdv::ui::applyVisualStyle("Slate Classico"));
    {
        TfrmAcesso frm(*dados);
        frm.resize(1024, 768);
        frm.show();
        // Pending layout and paint events are handled before the grab, so the picture shows the
        // form at its new size.
        QApplication::processEvents();
        const QImage img = frm.grab().toImage();
        EXPECT_TRUE(img.save(PDV_TEST_BINARY_DIR "/login.png"));
        QLabel* titulo = nullptr;
        for (auto* l : frm.findChildren<QLabel*>())
            if (l->text() == "Digite seu Usuário e sua Senha:") titulo = l;
        ASSERT_NE(titulo, nullptr);
        QFontMetrics fm(titulo->font());
        // Asks the title's own font, after the style is applied, for each accented letter; a
        // missing glyph would otherwise only show as a box in the picture.
        for (QChar c : QString("áçãéíóúõâêô")) EXPECT_TRUE(fm.inFont(c)) << "no glyph for " << QString(c).toStdString();
        // The centred panel is drawn: its white body differs from the background.
        EXPECT_NE(img.pixelColor(frm.pnl_principal->geometry().center()), img.pixelColor(5, 5));
        // Without a login the form refuses to close, so the flag is set by hand first.
        frm.fechar = true;
        frm.close();
    }
    // The style sheet belongs to the application, so it is cleared for the tests that run later in
    // this process. The inner block has already destroyed the form.
    qApp->setStyleSheet({});
}

TEST_F(Acesso, CancelEndsTheProgram)
{
    ScriptedModal m;
    m.expectForm([&](QDialog& d) {
        static_cast<TfrmAcesso&>(d).cxButtonCancelar->click();
        // Still 0 right after the click: the request to end comes once the form's handler is
        // through, and the count is 1 when ChamaLogin has returned.
        EXPECT_EQ(terminos, 0);
    });
    EXPECT_FALSE(TfrmAcesso::ChamaLogin(*dados));
    EXPECT_EQ(terminos, 1);
    EXPECT_EQ(dados->idUsuario, 0);
}

TEST_F(Acesso, SupervisorRelease)
{
    // botao is the object name of the button to click, and an empty one means Enter in the
    // password box. Order matters: the "supervisor sem senha" cases wipe user 3's password for
    // good, so the case that logs in with it must stand before them.
    struct Case {
        const char* nome;
        int supervisor;  // 0: none chosen
        const char* senha;
        const char* botao;
        QStringList mensagens;
        bool autoriza;
    } cases[] = {
        {"senha certa", 1, "admin", "BitBtn1", {}, true},
        {"senha certa e um Enter", 1, "admin", "", {}, true},
        {"senha com mais de 10", 3, "GERENTE1234567", "BitBtn1", {}, true},
        {"senha de outro supervisor", 1, "GERENTE1234567", "BitBtn1", {"Senha inválida!"}, false},
        {"nenhum escolhido", 0, "ADMIN", "BitBtn1", {"Selecione Usuário"}, false},
        {"fechar", 1, "ADMIN", "BitBtn2", {}, false},
        {"senha vazia digitada", 1, "", "BitBtn1", {"Usuário sem senha cadastrada."}, false},
        {"supervisor sem senha", 3, "", "BitBtn1", {"Usuário sem senha cadastrada."}, false},
        {"supervisor sem senha, algo digitado", 3, "X", "BitBtn1", {"Usuário sem senha cadastrada."}, false},
        {"supervisor desativado depois da lista", 1, "ADMIN", "BitBtn1", {"Senha inválida!"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nome);
        ScriptedModal m;
        QStringList lista;
        m.expectForm(
            [&](QDialog& d) {
                auto& s = static_cast<TFrmSupervisor&>(d);
                s.activate();
                // The list is read before the updates below, so it is the same in all cases, even
                // where a supervisor is then switched off.
                for (int i = 0; i < s.cbUsuario->count(); ++i) lista << s.cbUsuario->itemText(i);
                // With 0 nothing is touched, so "nenhum escolhido" relies on this form opening
                // with no user selected, unlike the login form.
                if (c.supervisor) s.cbUsuario->setKeyValue(c.supervisor);
                const QString nome = c.nome;
                // Both columns are cleared, since a record left in SENHA_HASH would still count as
                // a password.
                if (nome.startsWith("supervisor sem senha")) sql("update USUARIOS set SENHA = '', SENHA_HASH = null where CODIGO = 3");
                if (nome.startsWith("supervisor desativado")) sql("update USUARIOS set ATIVO = 'N' where CODIGO = 1");
                digitar(s.Edit2, c.senha);
                if (*c.botao)
                    s.findChild<QPushButton*>(c.botao)->click();
                else
                    QTest::keyClick(s.Edit2, Qt::Key_Return);  // one Enter in the password releases
                // A refusal keeps the form open for another try, so the script closes it with
                // BitBtn2. The "fechar" case has already done so with its own click.
                if (!c.autoriza && QString(c.botao) == "BitBtn1") {
                    EXPECT_TRUE(s.isVisible());
                    s.BitBtn2->click();
                }
            },
            "FrmSupervisor");
        for (const auto& msg : c.mensagens) m.expectMessage(msg);
        EXPECT_EQ(TFrmSupervisor::Autorizar(*dados), c.autoriza);
        EXPECT_EQ(m.messages(), c.mensagens);
        // ANTIGO is missing because he is inactive, CAIXA1 and ESTOQUE because they are not
        // supervisors.
        EXPECT_EQ(lista, QStringList({"ADMIN", "GERENTE"}));
        // Undoes the "supervisor desativado" case, so the order of the cases does not depend on
        // user 1.
        sql("update USUARIOS set ATIVO = 'S' where CODIGO = 1");
    }
}

TEST_F(Acesso, PermissionsPerUserAndForm)
{
    dados->idUsuario = 1;
    // Users 1 and 2 get different rights on the same screen, so an answer for the wrong user shows
    // up in incluir.
    sql("insert into PEMISSOES (FKUSUARIO, FKTELA, VISUALIZAR, EDITAR, INCLUIR, EXCLUIR) "
        "values (1, 2, 'S', 'S', 'N', 'N')");
    sql("insert into PEMISSOES (FKUSUARIO, FKTELA, VISUALIZAR, EDITAR, INCLUIR, EXCLUIR) "
        "values (2, 2, 'S', 'S', 'S', 'S')");

    // Two steps in one call: the form's name is written to GRUPO of the MnGrupo row, and the
    // current user's rights on that screen are returned.
    DireitosTela g = Habilitacoes(*dados, "MnGrupo", "frmCadGrupo");
    EXPECT_TRUE(g.visualizar);
    EXPECT_TRUE(g.editar);
    EXPECT_FALSE(g.incluir);
    EXPECT_FALSE(g.excluir);
    EXPECT_EQ(dados->Conexao.scalar("select GRUPO from TELAS where CODIGO = 2").toString(), "frmCadGrupo");

    // A form whose menu entry never recorded it: nothing granted.
    DireitosTela mk = Habilitacoes(*dados, "MnMarca", "frmCadMarca");
    // User 1 has no PEMISSOES row for screen 3, and a missing row reads as four refusals.
    EXPECT_FALSE(mk.visualizar || mk.editar || mk.incluir || mk.excluir);

    // Empty menu entry: no TELAS row changes, rights found by the form name.
    DireitosTela g2 = Habilitacoes(*dados, "", "frmCadGrupo");
    EXPECT_TRUE(g2.editar);
    // The two are MnGrupo and MnMarca, recorded by the first two calls; the call with an empty
    // menu entry added none.
    EXPECT_EQ(dados->Conexao.scalar("select count(*) from TELAS where GRUPO is not null").toInt(), 2);

    dados->idUsuario = 2;
    // Same form, other user: incluir was refused to user 1 and is granted to user 2, so the answer
    // follows dados->idUsuario.
    EXPECT_TRUE(Habilitacoes(*dados, "", "frmCadGrupo").incluir);
    // DireitosDoMenu takes the user as an argument, so users 1 and 5 are answered here while user
    // 2 is the current one.
    EXPECT_TRUE(DireitosDoMenu(*dados, 1, "MnPDV").visualizar);
    EXPECT_FALSE(DireitosDoMenu(*dados, 5, "MnPDV").visualizar);
}

TEST_F(Acesso, AjustaPermissoesCompletesOnceAndKeepsExistingRows)
{
    AjustaPermissoes(*dados);
    // Five users times three screens is 15 rows. Four were there, so 11 are added, and the
    // inactive user 4 gets his as well.
    EXPECT_EQ(dados->Conexao.scalar("select count(*) from PEMISSOES").toInt(), 5 * 3);
    // The row that denied the checkout stays as it was.
    EXPECT_EQ(dados->Conexao.scalar("select VISUALIZAR from PEMISSOES where FKUSUARIO = 5 and FKTELA = 1").toString().trimmed(), "N");
    // User 5 had no row for screen 3, so this one was added, and added rows grant the right.
    EXPECT_EQ(dados->Conexao.scalar("select EDITAR from PEMISSOES where FKUSUARIO = 5 and FKTELA = 3").toString().trimmed(), "S");
    AjustaPermissoes(*dados);
    EXPECT_EQ(dados->Conexao.scalar("select count(*) from PEMISSOES").toInt(), 5 * 3);
}

TEST_F(Acesso, CheckoutMenuEntryAddedOnceThenGrantedByAjusta)
{
    // With both tables empty, the screen and the permission checked below can only come from the
    // calls under test.
    sql("delete from PEMISSOES");
    sql("delete from TELAS");
    garantirTelaPDV(*dados);
    garantirTelaPDV(*dados);
    EXPECT_EQ(dados->Conexao.scalar("select count(*) from TELAS where TELA = 'MnPDV'").toInt(), 1);
    AjustaPermissoes(*dados);
    EXPECT_TRUE(DireitosDoMenu(*dados, 1, "MnPDV").visualizar);
}

}  // namespace
