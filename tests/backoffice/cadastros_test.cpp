// The back-office registers on a real database, driven headless by their
// component names: the small registers, the product register with its codes,
// satellites and labels, the variant generator and the stock history.
#include "backoffice/uCadProduto.h"
#include "backoffice/uServicosProduto.h"
#include "backoffice/uCadastroSimples.h"
#include "backoffice/uEtiquetasFila.h"
#include "backoffice/uProdutoCardex.h"
#include "backoffice/uTabelaIcms.h"
#include "backoffice/ugradeauto.h"
#include "core/Udados.h"
#include "platform/db/Query.h"
#include "platform/ui/ModalTesting.h"
#include "support/Arquivos.h"
#include "support/TestDb.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QComboBox>
#include <QAbstractItemView>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QStackedWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace pdv::backoffice;
using pdv::Currency;
using pdv::ui::ScriptedModal;

namespace {

// The parse result is dereferenced without a check, so pass a literal that is known to parse,
// written with a point as the decimal mark. Text read from a form or a row does not belong here.
Currency C(const char* s) { return *Currency::parse(s); }

// The large notice box answered by the script, checking its text.
void esperaAviso(ScriptedModal& m, const QString& texto)
{
    // The box opens later, inside the call under test, so this only queues the check. The text is
    // captured by value because the handler runs after this function has returned.
    m.expectForm(
        [texto](QDialog& d) {
            // The label is found by its object name, so renaming it in the form ends the check
            // here. ASSERT_TRUE leaves just the handler, not the test that queued it, though the
            // test is still marked as failed.
            auto* l = d.findChild<QLabel*>(QStringLiteral("lblMensagem"));
            ASSERT_TRUE(l);
            EXPECT_TRUE(l->text().contains(texto)) << l->text().toStdString();
        },
        QStringLiteral("frmavisa_cx"));
}

// Every test starts from the same small shop: one company, two users with different rights on four
// register screens, one unit and three groups. Tests use the fixture's `dados` for the database
// and `modal` to script dialogs. An expectation is queued before the action that opens its dialog,
// since the dialog runs inside that action.
class Cadastros : public pdv::test::DadosFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first because everything below works through `dados`.
        DadosFixture::SetUp();
        // Several values here are relied on further down: the angle brackets in the name test HTML
        // escaping, CFOP 5102 is what a new product must come up with, and PESQUISA_POR_PARTE 'N'
        // makes a description search match beginnings until a test switches it.
        sql("insert into EMPRESA (CODIGO, RAZAO, FANTASIA, CNPJ, PESQUISA_POR_PARTE, CST_ICMS, CFOP, BLOQUEAR_CPF) "
            "values (1, 'LOJA <TESTE> LTDA', 'LOJA', '11.222.333/0001-81', 'N', '000', '5102', 'N')");
        // The company row was inserted by plain SQL, so the dataset is closed and opened again to
        // hold it.
        dados->qryEmpresa.close();
        dados->qryEmpresa.open();
        dados->idEmpresa = 1;
        dados->idUsuario = 1;
        dados->vUsuario = "ADMIN";
        // Screen codes run 1 to 4 in step with the names below. User 1 gets edit and insert on
        // each screen, user 2 may just view, and neither may delete.
        int tela = 1;
        for (const char* m : {"MnGrupo", "MnUnidade", "MnMarca", "MnPrincipio"}) {
            sql("insert into TELAS (CODIGO, TELA, NOME) values (:c, :t, :t)", {{"c", tela}, {"t", m}});
            for (int u : {1, 2})
                sql("insert into PEMISSOES (FKUSUARIO, FKTELA, VISUALIZAR, EDITAR, INCLUIR, EXCLUIR) values (:u, :t, 'S', :e, :i, 'N')",
                    {{"u", u}, {"t", tela}, {"e", u == 1 ? "S" : "N"}, {"i", u == 1 ? "S" : "N"}});
            ++tela;
        }
        sql("insert into UNIDADE (CODIGO, DESCRICAO) values ('UN', 'UNIDADE')");
        // The three descriptions are picked so that code order and alphabetical order differ
        // (ARROZ has code 3 but sorts first), and so that ARROZ begins one description but is
        // contained in two. The sorting and searching test depends on both.
        sql("insert into GRUPO (CODIGO, EMPRESA, DESCRICAO, ATIVO, BAL_CHECK) values (1, 1, 'BEBIDAS', 'S', 'N')");
        sql("insert into GRUPO (CODIGO, EMPRESA, DESCRICAO, ATIVO, BAL_CHECK) values (2, 1, 'FEIJAO E ARROZ', 'S', 'S')");
        sql("insert into GRUPO (CODIGO, EMPRESA, DESCRICAO, ATIVO) values (3, 1, 'ARROZ', 'S')");
    }
    void sql(const QString& s, const QVariantMap& p = {}) { dados->Conexao.execute(s, p); }
    // Returns the single value of a query. Tests read results back through it instead of through
    // the form, so what they check is what was stored.
    QVariant um(const QString& s, const QVariantMap& p = {}) { return dados->Conexao.scalar(s, p); }

    // A product as the back office leaves it.
    void produto(int codigo, const char* descricao, const char* venda, const char* custo = "0", const char* qtd = "0")
    {
        // The row goes in by SQL, past the register's save checks. The reference equals the code,
        // the margin is 20 % and the barcode is the text 'SEM GTIN'; a test that needs another
        // value updates the row afterwards.
        sql("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, UNIDADE, GRUPO, PR_VENDA, PR_CUSTO, QTD_ATUAL, ATIVO, "
            "COMPOSICAO, GRADE, MARGEM, CSTICMS, CODBARRA, REFERENCIA) values (:c, 1, :d, 'UN', 1, :v, :cu, :q, 'S', 'N', "
            "'S', 20, '000', 'SEM GTIN', :c)",
            {{"c", codigo}, {"d", descricao}, {"v", pdv::db::fromCurrency(C(venda))},
             {"cu", pdv::db::fromCurrency(C(custo))}, {"q", pdv::db::fromCurrency(C(qtd))}});
    }
    // The register opened as the sale screen opens it.
    std::unique_ptr<TFrmCadProduto> abrir(int codigo, ServicosRetaguarda servicos = {})
    {
        auto f = std::make_unique<TFrmCadProduto>(*dados, nullptr, std::move(servicos));
        // The clock is fixed at 15 April 2026 before FormShow fills the page. The expected days in
        // stock, the batch size "4/2026" and the promotion dates all count from this day.
        f->hoje = [] { return QDate(2026, 4, 15); };
        f->qryProdutos.close();
        // A code of -1 matches no stored product, so the query opens empty and the row is
        // appended. Any code of 0 or more opens the stored row in edit. Either way the dataset is
        // in its final state before FormShow reads it.
        f->qryProdutos.setParam("id", codigo);
        f->qryProdutos.open();
        if (codigo < 0) f->qryProdutos.append();
        else f->qryProdutos.edit();
        f->FormShow();
        return f;
    }
    // Fills what every new product needs to pass the save checks.
    static void valido(TFrmCadProduto& f, const char* descricao = "CAFE 500G")
    {
        // Group 1 and unit UN exist from SetUp, and CST 000 avoids the CEST that 060 would demand.
        // A test can therefore spoil one field after this call and know that the refusal comes
        // from that field.
        auto& p = f.qryProdutos;
        p.setValue("DESCRICAO", QString::fromUtf8(descricao));
        p.setValue("GRUPO", 1);
        p.setValue("UNIDADE", "UN");
        p.setValue("CSTICMS", "000");
        p.setValue("PR_VENDA", C("10"));
    }
};

// ---- small registers --------------------------------------------------------

TEST_F(Cadastros, SmallRegisterSearchAndSortToggles)
{
    TfrmGrupo g(*dados);
    g.FormShow();
    EXPECT_EQ(g.linhasGrade(), 3);
    // The mark >> in a title shows the column the list is sorted by, here the code.
    EXPECT_EQ(g.tituloGrade(0), QString::fromUtf8(">>Código"));
    EXPECT_EQ(g.vOrdem, " ASC");
    // Same title again: descending; a third time: ascending; the other title: ascending.
    g.DBGrid1TitleClick(0);
    EXPECT_EQ(g.vOrdem, " DESC");
    // Descending by code puts group 3 in the first row; the next click brings back group 1.
    EXPECT_EQ(g.textoGrade(0, 0), "3");
    g.DBGrid1TitleClick(0);
    EXPECT_EQ(g.vOrdem, " ASC");
    EXPECT_EQ(g.textoGrade(0, 0), "1");
    g.DBGrid1TitleClick(1);
    EXPECT_EQ(g.vOrdem, " ASC");
    EXPECT_EQ(g.GroupBox1->title(), QString::fromUtf8("F6 | Localizar <<Descrição>>"));
    // In description order ARROZ, code 3, moves ahead of BEBIDAS and FEIJAO E ARROZ.
    EXPECT_EQ(g.textoGrade(0, 1), "ARROZ");

    // Description begins with the text, or contains it when the company asks.
    g.edtLoc->setText("ARRO");
    // With 'N' in the company row, "ARRO" finds ARROZ but not FEIJAO E ARROZ, where the text
    // stands in the middle.
    EXPECT_EQ(g.linhasGrade(), 1);
    sql("update EMPRESA set PESQUISA_POR_PARTE = 'S'");
    dados->qryEmpresa.close();
    dados->qryEmpresa.open();
    // Neither description contains "ARRO" followed by a blank, so two hits mean the trailing blank
    // was dropped before searching, and that the match may now be anywhere in the description.
    g.edtLoc->setText("ARRO ");
    EXPECT_EQ(g.linhasGrade(), 2);
    // Blanks only: the whole table; a quote is only text.
    g.edtLoc->setText("   ");
    EXPECT_EQ(g.linhasGrade(), 3);
    g.edtLoc->setText("X' OR '1'='1");
    EXPECT_EQ(g.linhasGrade(), 0);

    // Searching by code takes digits only.
    g.DBGrid1TitleClick(0);
    g.edtLoc->setFocus();
    // The text is typed key by key because setText would bypass the input filter. Of "a2b" just
    // the 2 gets through, and code 2 is FEIJAO E ARROZ.
    QTest::keyClicks(g.edtLoc, "a2b");
    EXPECT_EQ(g.edtLoc->text(), "2");
    EXPECT_EQ(g.linhasGrade(), 1);
    EXPECT_EQ(g.textoGrade(0, 1), "FEIJAO E ARROZ");
}

// Three registers share the same page logic but differ in their key: the group gets a number from
// the program, the unit takes an abbreviation typed by the operator, and the third block checks
// leaving the edit page with Esc.
TEST_F(Cadastros, SmallRegisterSaveChecksAndNumbering)
{
    {
        TfrmGrupo g(*dados);
        g.FormShow();
        QTest::keyClick(&g, Qt::Key_F2);
        ASSERT_EQ(g.PageControl1->currentIndex(), 1);
        // The highest code is 3, so the page proposes 4. That number is a proposal and not a
        // reservation, as the save further down shows.
        EXPECT_EQ(g.edtCodigo->text(), "4");
        modal->expectMessage(QString::fromUtf8("Digite o Descrição!"));
        QTest::keyClick(&g, Qt::Key_F5);
        EXPECT_EQ(g.PageControl1->currentIndex(), 1);
        // The refused save must leave the new row open, so that the operator can fill in the
        // description and press F5 again.
        EXPECT_TRUE(g.qry.inserting());
        // Another terminal saves a group meanwhile: this one still gets a free code.
        sql("insert into GRUPO (CODIGO, EMPRESA, DESCRICAO, ATIVO) values (4, 1, 'OUTRO', 'S')");
        g.edtNome->setText("LIMPEZA");
        QTest::keyClick(&g, Qt::Key_F5);
        EXPECT_EQ(g.PageControl1->currentIndex(), 0);
        // Code 4 was shown but has been taken since, so the save has to move on to 5 instead of
        // failing or overwriting OUTRO.
        EXPECT_EQ(um("select CODIGO from GRUPO where DESCRICAO = 'LIMPEZA'").toInt(), 5);
        // The two columns are joined so one query checks both: active 'S' and company 1 were
        // filled in by the register, as the test typed just the description.
        EXPECT_EQ(um("select ATIVO || EMPRESA from GRUPO where CODIGO = 5").toString(), "S1");
    }
    {
        TfrmUnidade u(*dados);
        u.FormShow();
        u.btnNovoClick();
        u.edtNome->setText("QUILO");
        // The name is filled and the abbreviation is not, so this message can come only from the
        // check on the key.
        modal->expectMessage("Digite a Sigla !");
        u.btnGravarClick();
        EXPECT_TRUE(u.qry.inserting());
        u.edtCodigo->setText("KG");
        u.btnGravarClick();
        EXPECT_EQ(um("select DESCRICAO from UNIDADE where CODIGO = 'KG'").toString(), "QUILO");
        // The same abbreviation again is told in Portuguese; the row stays in
        // edit and the stored unit keeps its name.
        u.btnNovoClick();
        u.edtCodigo->setText("KG");
        u.edtNome->setText("OUTRO QUILO");
        modal->expectMessage(QString::fromUtf8("Já existe um cadastro com sigla \"KG\"!"));
        u.btnGravarClick();
        EXPECT_TRUE(u.qry.inserting());
        EXPECT_EQ(u.PageControl1->currentIndex(), 1);
        EXPECT_EQ(um("select DESCRICAO from UNIDADE where CODIGO = 'KG'").toString(), "QUILO");
        u.btnCancelarClick();
        // Searching a unit by its abbreviation: starts with.
        u.edtLoc->setText("K");
        EXPECT_EQ(u.linhasGrade(), 1);
    }
    {
        TfrmPrincipio pr(*dados);
        pr.FormShow();
        pr.btnNovoClick();
        pr.edtNome->setText("DIPIRONA");
        // Esc on the edit page asks first; No keeps the row.
        modal->expectConfirm(false, QString::fromUtf8("Princípio"));
        QTest::keyClick(&pr, Qt::Key_Escape);
        EXPECT_TRUE(pr.qry.inserting());
        // After the No the row is still being inserted with its name intact, so it can be saved
        // directly and is the one stored row.
        pr.btnGravarClick();
        EXPECT_EQ(um("select count(*) from PRINCIPIO_ATIVO").toInt(), 1);
    }
}

// User 2 may view the brand list but not add or change, by button or by key. User 1 gets the
// buttons back and prints a list that has rows.
TEST_F(Cadastros, SmallRegisterRightsOfTwoUsersAndListing)
{
    // The user is switched before the form is built. The unit register further down shows its
    // button without a FormShow call, so the rights are already applied by the constructor, and
    // changing idUsuario afterwards would come too late.
    dados->idUsuario = 2;
    {
        TfrmMarca m(*dados);
        m.FormShow();
        // isVisibleTo is used because the form itself is not on screen: isVisible would be false
        // for every button and prove nothing about rights.
        EXPECT_FALSE(m.btnNovo->isVisibleTo(&m));
        EXPECT_FALSE(m.btnAlterar->isVisibleTo(&m));
        QTest::keyClick(&m, Qt::Key_F2);
        // F2 must also be refused, since hiding the button alone would leave the shortcut open.
        // Page 0 is the list.
        EXPECT_EQ(m.PageControl1->currentIndex(), 0);
        // An empty list prints nothing and says so.
        modal->expectMessage(QString::fromUtf8("Informações não encontradas!"));
        QTest::keyClick(&m, Qt::Key_F4);
        // The button must be usable again after the early exit for an empty list, just as after a
        // finished print below.
        EXPECT_TRUE(m.btnImprimir->isEnabled());
    }
    dados->idUsuario = 1;
    TfrmUnidade u(*dados);
    EXPECT_TRUE(u.btnNovo->isVisibleTo(&u));
    // The register records itself under its own menu entry.
    EXPECT_EQ(dados->Conexao.scalar("select GRUPO from TELAS where TELA = 'MnUnidade'").toString(), "frmUnidade");
    TfrmGrupo g(*dados);
    g.FormShow();
    // The preview needs nothing from the script, so the handler is empty; it is enough that the
    // form with this name opens for the three groups.
    modal->expectForm([](QDialog&) {}, "frmVisualizarRelatorio");
    g.btnImprimirClick();
    EXPECT_TRUE(g.btnImprimir->isEnabled());
}

// ---- product register ---------------------------------------------------------

TEST_F(Cadastros, ProductSaveStepsRefuseAndWriteNothing)
{
    // Each case starts from a valid new product and breaks one thing through `ajuste`. `mensagem`
    // is a part of the expected text, and `aviso` tells which of the two dialogs carries it,
    // because they are scripted differently.
    struct Caso {
        const char* nome;
        std::function<void(TFrmCadProduto&)> ajuste;
        const char* mensagem;
        bool aviso;  // the notice box rather than a message
    };
    const Caso casos[] = {
        {"CST origem 9", [](TFrmCadProduto& f) { f.qryProdutos.setValue("CSTICMS", "900"); }, "CST ICMS inválido", false},
        {"CST de dois", [](TFrmCadProduto& f) { f.qryProdutos.setValue("CSTICMS", "60"); }, "CST ICMS inválido", false},
        {"CST letra", [](TFrmCadProduto& f) { f.qryProdutos.setValue("CSTICMS", "A60"); }, "CST ICMS inválido", false},
        {"sem descrição", [](TFrmCadProduto& f) { f.qryProdutos.setValue("DESCRICAO", " "); }, "Digite uma Descrição", true},
        {"sem grupo", [](TFrmCadProduto& f) { f.qryProdutos.setValue("GRUPO", QVariant()); }, "Informe um Grupo !", true},
        {"marca negativa", [](TFrmCadProduto& f) { f.qryProdutos.setValue("FK_MARCA", -1); }, "Informe uma Marca !", true},
        {"sem unidade", [](TFrmCadProduto& f) { f.qryProdutos.setValue("UNIDADE", ""); }, "Informe uma Unidade de Medida !", true},
        {"ST sem CEST", [](TFrmCadProduto& f) { f.qryProdutos.setValue("CSTICMS", "060"); }, "Convênio 92", true},
        {"combustível 40/50/0",
         [](TFrmCadProduto& f) {
             // Two shares are set to 40 and 50 and the third is left untouched, so together they
             // make 90. Marking the product as fuel is what brings the shares into the check.
             f.qryProdutos.setValue("COMBUSTIVEL", "S");
             f.qryProdutos.setValue("GLP", C("40"));
             f.qryProdutos.setValue("GNN", C("50"));
         },
         "GLP, GNi e GNn", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A fresh form per case keeps a field spoiled by one case out of the next.
        auto f = abrir(-1);
        valido(*f);
        c.ajuste(*f);
        if (c.aviso) esperaAviso(*modal, QString::fromUtf8(c.mensagem));
        else modal->expectMessage(QString::fromUtf8(c.mensagem));
        // Refusal has three parts: the save returns false, the row stays in insert so the operator
        // can correct it, and neither a product nor a stock movement has been written.
        EXPECT_FALSE(f->cxGravarClick());
        EXPECT_TRUE(f->qryProdutos.inserting());
        EXPECT_EQ(um("select count(*) from PRODUTO").toInt(), 0);
        EXPECT_EQ(um("select count(*) from ACERTA_ESTOQUE").toInt(), 0);
    }
    // A taken barcode on a new product is refused by name.
    produto(1, "CAFE ANTIGO", "5");
    sql("update PRODUTO set CODBARRA = '7891000100103' where CODIGO = 1");
    auto f = abrir(-1);
    valido(*f, "CAFE NOVO");
    f->qryProdutos.setValue("CODBARRA", "7891000100103");
    // The message must name the product that holds the barcode, as code and description, so the
    // operator can find it.
    modal->expectMessage(QString::fromUtf8("Já existe produto cadastrado com este CÓDIGO DE BARRAS!\r\n1-CAFE ANTIGO"));
    EXPECT_FALSE(f->cxGravarClick());
    EXPECT_EQ(um("select count(*) from PRODUTO").toInt(), 1);
}

// One product goes through the whole save: prices from margin and back, initial stock, generated
// barcodes and a code that another terminal takes before the save. The second half saves the
// stored product again to show what must not be repeated.
TEST_F(Cadastros, NewProductWithInitialStockAndFreshCode)
{
    auto f = abrir(-1);
    EXPECT_EQ(f->codigo(), 1);
    valido(*f);
    EXPECT_EQ(f->qryProdutos.text("TIPO"), "00-MERCADORIA PARA REVENDA");
    EXPECT_EQ(f->qryProdutos.text("COR"), "DIVERSAS");
    EXPECT_EQ(f->qryProdutos.text("CFOP"), "5102");
    // Price by margin: cost 8.33 at 20 % gives 9.996 -> 10.00.
    f->qryProdutos.setValue("MARGEM", C("20"));
    // setText clears the field's modified flag, so it is set again by hand, and editingFinished is
    // emitted because no real focus change happens. Together they imitate an operator typing the
    // cost and leaving the field.
    f->edtPrCusto->setText("8,33");
    f->edtPrCusto->setModified(true);
    emit f->edtPrCusto->editingFinished();
    EXPECT_EQ(f->qryProdutos.currency("PR_VENDA"), C("10.00"));
    f->qryProdutos.setValue("PR_VENDA", C("12.50"));
    f->PrecoVendaExit();
    // The margin also follows the price: 12.50 / 8.33 = 1.5006, which gives 50.06 %.
    EXPECT_EQ(f->qryProdutos.currency("MARGEM"), C("50.0600"));
    f->qryProdutos.setValue("ESTOQUE_INICIAL", C("5"));
    f->EstoqueInicialExit();
    // Box barcode generated from the code shown (1); another terminal then takes 1.
    f->CodBarraAtacadoExit();
    // The barcode is 777, the code in nine digits and the EAN-13 check digit. For code 1 the
    // weighted sum is 7 + 21 + 7 + 3 = 38, so the check digit is 2.
    EXPECT_EQ(f->qryProdutos.text("COD_BARRA_ATACADO"), "7770000000012");
    produto(1, "OUTRO TERMINAL", "1");
    modal->expectMessage("Gravado com Sucesso !");
    ASSERT_TRUE(f->cxGravarClick());
    // The code shown was 1, but the save must settle on 2 because 1 now belongs to the other
    // terminal.
    EXPECT_EQ(f->codigoGravado(), 2);
    // Both barcodes have to be rebuilt from the final code, the box one too, although it was
    // generated on the page for code 1. With code 2 the sum is 35 + 6 = 41 and the check digit
    // becomes 9.
    EXPECT_EQ(um("select CODBARRA from PRODUTO where CODIGO = 2").toString(), "7770000000029");
    EXPECT_EQ(um("select COD_BARRA_ATACADO from PRODUTO where CODIGO = 2").toString(), "7770000000029");
    EXPECT_EQ(pdv::db::toCurrency(um("select QTD_ATUAL from PRODUTO where CODIGO = 2"), 3), C("5"));
    // The initial stock of 5 is recorded as an entry ('E') with quantity 5 and a previous quantity
    // of 0, besides being set in the product row.
    EXPECT_EQ(um("select count(*) from ACERTA_ESTOQUE where FKPRODUTO = 2 and E_S = 'E' and QTD_A = 5 and QTD_F = 0").toInt(), 1);
    EXPECT_EQ(um("select REFERENCIA from PRODUTO where CODIGO = 2").toString(), "2");
    // A new product with a price records the previous price 0.
    EXPECT_EQ(um("select count(*) from PROD_ULTIMOS_PRECOS where FKPRODUTO = 2 and ULTIMO_PRECO = 0").toInt(), 1);

    // Saving it again writes no second stock row; an unchanged price no history.
    auto g = abrir(2);
    modal->expectMessage("Gravado com Sucesso !");
    ASSERT_TRUE(g->cxGravarClick());
    EXPECT_EQ(um("select count(*) from ACERTA_ESTOQUE").toInt(), 1);
    EXPECT_EQ(um("select count(*) from PROD_ULTIMOS_PRECOS").toInt(), 1);
}

// A dot is dropped from a reference only when it is the last character: 'AB.' becomes 'AB', while
// 'AB.12' stays as it is.
TEST_F(Cadastros, ReferenceLosesOnlyAFinalDot)
{
    produto(1, "A", "1");
    produto(2, "B", "1");
    sql("update PRODUTO set REFERENCIA = 'AB.12' where CODIGO = 1");
    sql("update PRODUTO set REFERENCIA = 'AB.' where CODIGO = 2");
    // The second pass opens what the first one saved, so a reference that lost a piece at each
    // save would show up here.
    for (int vez = 0; vez < 2; ++vez) {
        auto f = abrir(1);
        EXPECT_EQ(f->qryProdutos.text("REFERENCIA"), "AB.12");
        modal->expectMessage("Gravado com Sucesso !");
        f->cxGravarClick();
    }
    auto g = abrir(2);
    EXPECT_EQ(g->qryProdutos.text("REFERENCIA"), "AB");
}

// Adding or removing a component writes the kit's cost and price to the database at once, without
// saving the product page. The kit's cost is built from the components' sale prices.
TEST_F(Cadastros, CompositionCostAndPrice)
{
    produto(1, "COMPONENTE A", "3.00", "2.00");
    produto(2, "COMPONENTE B", "4.50", "1.50");
    produto(3, "KIT", "0");
    sql("update PRODUTO set COMPOSICAO = 'S', MARGEM = 20 where CODIGO = 3");
    auto f = abrir(3);
    f->IncluiComposicao(1, C("2"));
    f->IncluiComposicao(2, C("1"));
    // 2 x 3.00 + 1 x 4.50 = 10.50, from the components' sale prices and quantities. With the kit's
    // margin of 20 % the price becomes 12.60.
    EXPECT_EQ(pdv::db::toCurrency(um("select PR_CUSTO from PRODUTO where CODIGO = 3"), 2), C("10.50"));
    EXPECT_EQ(pdv::db::toCurrency(um("select PR_VENDA from PRODUTO where CODIGO = 3"), 2), C("12.60"));
    EXPECT_EQ(pdv::db::toCurrency(um("select sum(TOTAL) from PRODUTO_COMPOSICAO where FK_PRODUTO = 3"), 2), C("10.50"));
    // The cost label sums the components' unit costs.
    EXPECT_EQ(f->totalCusto(), C("3.50"));
    // Although the kit's row was updated underneath, the page must still be in edit, or the
    // operator's next change would have no open row.
    EXPECT_TRUE(f->qryProdutos.editingOrInserting());
    // Removing every component leaves a cost of 0.
    f->ExcluiComposicao(0);
    // Index 0 again, because the second component moved up when the first was removed.
    f->ExcluiComposicao(0);
    EXPECT_EQ(pdv::db::toCurrency(um("select PR_CUSTO from PRODUTO where CODIGO = 3"), 2), C("0"));
    // A component that does not exist changes nothing.
    modal->expectMessage("99");
    f->IncluiComposicao(99, C("1"));
    EXPECT_EQ(um("select count(*) from PRODUTO_COMPOSICAO").toInt(), 0);
}

// Covers the rows of the grade page: a typed variant, a batch row made by the program, a
// price-table value, and the limit of the internal barcode.
TEST_F(Cadastros, GradeRowsBatchAndPriceTable)
{
    produto(1, "CAMISA POLO COM UMA DESCRICAO BEM MAIS LONGA QUE QUARENTA", "59.90");
    auto f = abrir(1);
    // This row gets key 1 and the batch row below gets key 2, as the queries by CODIGO assume.
    f->IncluiGrade("CAMISA P", "AZUL", "P", C("2"), C("59.90"));
    f->GerarLoteProduto();
    // The internal barcode is 7898888, the row key in five digits and the EAN-13 check digit. For
    // key 1 the weighted sum is 104 + 3 = 107, which gives 3.
    EXPECT_EQ(um("select CODBARRAS from PRODUTO_GRADE where CODIGO = 1").toString(), "7898888000013");
    // A batch row takes the month and year of the fixed clock as its size, has no quantity yet,
    // and carries the product's description cut to 40 characters.
    EXPECT_EQ(um("select TAMANHO from PRODUTO_GRADE where CODIGO = 2").toString(), "4/2026");
    EXPECT_EQ(um("select char_length(DESCRICAO) from PRODUTO_GRADE where CODIGO = 2").toInt(), 40);
    EXPECT_EQ(um("select QTD from PRODUTO_GRADE where CODIGO = 2").toInt(), 0);
    EXPECT_EQ(f->qryGrade.recordCount(), 2);

    sql("insert into TABELA_PRECO_PROD_MASTER (CODIGO, DESCRICAO) values (1, 'ATACADO')");
    modal->expectMessage(QString::fromUtf8("Selecione uma tabela de preço."));
    // Table 0 means that none was chosen: the call returns false after the message and the same
    // call with table 1 succeeds.
    EXPECT_FALSE(f->GravaTabPreco(0, C("50"), C("0")));
    EXPECT_TRUE(f->GravaTabPreco(1, C("49.90"), C("1")));
    EXPECT_EQ(f->qryTabPreco.text("DESC_TABELA"), "ATACADO");

    // A variant key that does not fit its barcode is refused, nothing written.
    sql("insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO) values (99999, 7)");
    modal->expectMessage("100000");
    f->IncluiGrade("X", "", "", C("1"), C("1"));
    EXPECT_EQ(um("select count(*) from PRODUTO_GRADE where FK_PRODUTO = 1").toInt(), 2);
}

// Follows one label request through its questions: number of instalments, whether to raise the
// stock, and how many labels. Prices are worked out per label and the labels land in the shared
// queue.
TEST_F(Cadastros, LabelQueueMaths)
{
    produto(1, "TENIS", "100.00", "0", "0");
    // A discount of -10 in the company row turns the price of 100.00 into a cash price of 90.00 on
    // the label.
    sql("update EMPRESA set DESC_AVISTA_ETIQUETAS = -10");
    dados->qryEmpresa.close();
    dados->qryEmpresa.open();
    sql("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, PARCELAS) values (6, 'CREDIARIO', 3)");
    ServicosRetaguarda servicos;
    // The services are handed over as a copy, but the queue is reached through a pointer that both
    // copies share. That is why `fila` below sees the labels the form adds.
    auto f = abrir(1, servicos);
    const FilaEtiquetas& fila = *servicos.filaEtiquetas;
    // Stock 0: asked to raise it; two labels of 3 instalments.
    modal->expectInput(QStringLiteral("3"), "Parcelas Max:")
        .expectConfirm(true, "Atualizar o Saldo do Produto ?")
        .expectInput(QStringLiteral("2"), "Quantidade:");
    f->incluir_etiquetas();
    ASSERT_EQ(fila.size(), 2u);
    EXPECT_EQ(fila[0].preco_vista, C("90.00"));
    // 100.00 in 3 instalments is kept with three decimals, 33.333, and not rounded to cents.
    EXPECT_EQ(fila[0].valor_parcela, C("33.333"));
    EXPECT_EQ(fila[0].DESC_GRUPO, "BEBIDAS");
    // The Yes raises the stock from 0 to 1, whatever the number of labels, and leaves a stock
    // movement of 1.
    EXPECT_EQ(pdv::db::toCurrency(um("select QTD_ATUAL from PRODUTO where CODIGO = 1"), 3), C("1"));
    EXPECT_EQ(um("select count(*) from ACERTA_ESTOQUE where FKPRODUTO = 1 and QTD_A = 1").toInt(), 1);
    // Instalments of 0 or less, or 99 and above, are refused before any copy.
    for (const char* p : {"0", "-2", "100"}) {
        // No stock or quantity question is scripted, because a refused number of instalments must
        // end the request at the first answer.
        modal->expectInput(QString::fromLatin1(p), "Parcelas Max:").expectMessage("Parcela Invalida!");
        f->incluir_etiquetas();
    }
    EXPECT_EQ(fila.size(), 2u);
}

// ---- variant generator ----------------------------------------------------------

TEST_F(Cadastros, VariantGenerator)
{
    // The product starts with a stock of 7 so that the question about the parent's balance has
    // something to clear.
    produto(1, "BOTA", "199.90", "0", "7");
    auto f = abrir(1);
    {
        Tfrmgradeauto g(*dados, *f);
        modal->expectConfirm(true, "Saldo do Produto Pai");
        ASSERT_TRUE(g.btnGerarClick());
        // The two twelves are different things: sizes 28 to 39 make twelve rows, and each row
        // holds a quantity of 12. The Yes to the question also sets the parent's stock from 7 to
        // 0.
        EXPECT_EQ(um("select count(*) from PRODUTO_GRADE where FK_PRODUTO = 1 and QTD = 12").toInt(), 12);
        EXPECT_EQ(um("select min(TAMANHO) || '-' || max(TAMANHO) from PRODUTO_GRADE").toString(), "28-39");
        EXPECT_EQ(um("select count(*) from ACERTA_ESTOQUE where FKPRODUTO = 1 and QTD_A = 12").toInt(), 12);
        EXPECT_EQ(um("select QTD_ATUAL from PRODUTO where CODIGO = 1").toInt(), 0);
    }
    {
        Tfrmgradeauto g(*dados, *f);
        // With SIM each row spans two sizes. Starting at 38 with the end left at 39 gives two
        // rows, 38/39 and 39/40. Keys above 12 pick out this run's rows from those of the first.
        g.RadioGroup1->setCurrentText("SIM");
        g.JvSpinEdit1->setValue(38);
        modal->expectConfirm(false);
        ASSERT_TRUE(g.btnGerarClick());
        EXPECT_EQ(um("select list(TAMANHO) from (select TAMANHO from PRODUTO_GRADE where CODIGO > 12 order by CODIGO)").toString(),
                  "38/39,39/40");
    }
    {
        Tfrmgradeauto g(*dados, *f);
        // The first size is above the last one, so the run is refused. The balance question still
        // comes first and has to be answered.
        g.JvSpinEdit1->setValue(40);
        g.JvSpinEdit2->setValue(39);
        modal->expectConfirm(false).expectMessage("maior");
        EXPECT_FALSE(g.btnGerarClick());
    }
    // "Individual": new products; a barcode already used stops everything.
    // The next new product (2) would get the barcode a variant row holds.
    sql("delete from PRODUTO_GRADE where CODIGO > 1");
    // Product 2 would be given 7898888000020, the same prefix and check digit rule as the variants
    // use. Putting that code on a variant row forces the clash across the two tables.
    sql("update PRODUTO_GRADE set CODBARRAS = '7898888000020' where CODIGO = 1");
    const int antes = um("select count(*) from PRODUTO").toInt();
    {
        Tfrmgradeauto g(*dados, *f);
        g.RadioGroup2->setCurrentText("Individual");
        g.JvSpinEdit1->setValue(30);
        g.JvSpinEdit2->setValue(31);
        modal->expectConfirm(false).expectMessage("7898888000020");
        EXPECT_FALSE(g.btnGerarClick());
        // The count is compared with the one taken before the run, so products created before the
        // clash was noticed would be seen, as would their stock movements.
        EXPECT_EQ(um("select count(*) from PRODUTO").toInt(), antes);
        EXPECT_EQ(um("select count(*) from ACERTA_ESTOQUE where TRANSACAO starting with 'IMPLANTA' and FKPRODUTO > 1").toInt(), 0);
    }
    // With the clash removed the same request must go through.
    sql("update PRODUTO_GRADE set CODBARRAS = null where CODIGO = 1");
    {
        Tfrmgradeauto g(*dados, *f);
        g.RadioGroup2->setCurrentText("Individual");
        g.JvSpinEdit1->setValue(30);
        g.JvSpinEdit2->setValue(31);
        modal->expectConfirm(false);
        ASSERT_TRUE(g.btnGerarClick());
        // In this mode each size becomes a product of its own: same description, no grade, the
        // size in MEDIDAS, a stock of 12 and an internal barcode.
        EXPECT_EQ(um("select count(*) from PRODUTO where DESCRICAO = 'BOTA' and GRADE = 'N' and MEDIDAS in ('30', '31') "
                     "and QTD_ATUAL = 12 and CODBARRA starting with '7898888'").toInt(),
                  2);
        EXPECT_EQ(um("select CODBARRA from PRODUTO where CODIGO = 2").toString(), "7898888000020");
    }
}

// "Parametros": last purchase, stock then and days in stock, each with its
// help icon; a product never bought counts from its registration.
TEST_F(Cadastros, LastPurchaseStockThenAndDaysInStockWithTheirHelp)
{
    produto(1, "COMPRADO", "10");
    produto(2, "NUNCA COMPRADO", "10", "0", "7");
    // Product 1 was bought on 5 April, 10 days before the fixed date, and its registration in
    // January must not count. Product 2 has no purchase, so its 14 days run from 1 April and its
    // stock text falls back to 0/7.
    sql("update PRODUTO set DT_ULT_COMP = '2026-04-05', ANTATU = '3/15', DT_CADASTRO = '2026-01-01' where CODIGO = 1");
    sql("update PRODUTO set DT_CADASTRO = '2026-04-01' where CODIGO = 2");
    const struct {
        int produto;
        const char *ultima, *estoque, *tempo;
    } casos[] = {{1, "05/04/2026", "3/15", "10 dia(s)"}, {2, "", "0/7", "14 dia(s)"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.produto);
        auto f = abrir(c.produto);
        EXPECT_EQ(f->lblUltCompra->text(), c.ultima);
        EXPECT_EQ(f->lblEstoqueUltCompra->text(), c.estoque);
        EXPECT_EQ(f->lblTempoEstocagem->text(), c.tempo);
    }
    auto f = abrir(1);
    const struct {
        const char *icone, *texto;
    } icones[] = {{"ultimacompra", "Data da ultima aquisição da mercadoria"},
                  {"estoqueultimacompra", "Estoque anterior e o Estoque atual do Produto"},
                  {"estocagem", "Tempo que a mercadoria esta no estoque da empresa."}};
    for (const auto& i : icones) {
        // The help icons are found by object name, so the suffixes in the table above have to
        // match the names given in the form.
        auto* b = f->findChild<QAbstractButton*>(QStringLiteral("imgAjuda_") + i.icone);
        ASSERT_TRUE(b) << i.icone;
        modal->expectMessage(QString::fromUtf8(i.texto));
        b->click();
        EXPECT_EQ(modal->asked().back().title, QString::fromUtf8("Informação"));
    }
}

// ---- stock history --------------------------------------------------------------

TEST_F(Cadastros, StockHistoryQueriesAndPage)
{
    produto(1, "ARROZ", "20");
    produto(2, "VAZIO", "1");
    sql("insert into PESSOA (CODIGO, RAZAO) values (7, 'DISTRIBUIDORA <A&B>')");
    // One purchase, one closed and one open sale, one NFe and one NFCe follow, with quantities 10,
    // 2, 5, 3 and 1. All differ, so a row counted in the wrong section changes a total.
    sql("insert into COMPRA (ID, EMPRESA, FORNECEDOR, DTENTRADA, STATUS) values (1, 1, 7, '2026-04-01', 'F')");
    sql("insert into COMPRA_ITENS (CODIGO, FK_COMPRA, FK_PRODUTO, QTD, VL_UNITARIO, TOTAL) values (1, 1, 1, 10, 15, 150)");
    sql("insert into VENDAS_MASTER (CODIGO, SITUACAO, DATA_EMISSAO) values (1, 'F', '2026-04-02')");
    sql("insert into VENDAS_MASTER (CODIGO, SITUACAO, DATA_EMISSAO) values (2, 'A', '2026-04-02')");
    sql("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, QTD, VALOR_ITEM, TOTAL) values (1, 1, 1, 2, 20, 40)");
    sql("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, QTD, VALOR_ITEM, TOTAL) values (2, 2, 1, 5, 20, 100)");
    sql("insert into NFE_MASTER (CODIGO, SITUACAO) values (1, '7')");
    sql("insert into NFE_DETALHE (CODIGO, FKNFE, ID_PRODUTO, QTD, PRECO, TOTAL) values (1, 1, 1, 3, 20, 60)");
    sql("insert into NFCE_MASTER (CODIGO, SITUACAO) values (1, 'O')");
    sql("insert into NFCE_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, QTD, PRECO, TOTAL) values (1, 1, 1, 1, 20, 20)");
    // The quantities are powers of two, so any sum tells which rows it holds. The losses total 6 =
    // 2 + 4, the rows whose text begins with PERDAS in capitals; 8 and 16 stay among the exits.
    // The entry of 2 is listed both as an entry and as a loss.
    const char* acertos[][3] = {{"E", "1", "ENTRADA"}, {"E", "2", "PERDAS NA ENTRADA"}, {"S", "4", "PERDAS DE VALIDADE"},
                                {"S", "8", "AJUSTE COM PERDAS"}, {"S", "16", "perdas minusculas"}};
    int k = 1;
    for (const auto& a : acertos)
        sql("insert into ACERTA_ESTOQUE (CODIGO, FKPRODUTO, E_S, QTD_A, TRANSACAO) values (:k, 1, :e, :q, :t)",
            {{"k", k++}, {"e", a[0]}, {"q", a[1]}, {"t", a[2]}});

    QString aberto;
    ServicosRetaguarda servicos;
    // The path is recorded instead of opening a viewer. Setting this service is also what makes
    // the history write an HTML page; the form built without it further down uses the preview.
    servicos.abrirArquivo = [&](const QString& a) { aberto = a; };
    TFrmCardex c(*dados, nullptr, servicos);
    c.pastaRelatorio = pdv::test::scratchDir();
    c.AbrirQuerys(1);
    EXPECT_EQ(c.qry[TFrmCardex::Vendas].size(), 1);  // the open sale is not listed
    EXPECT_EQ(c.qry[TFrmCardex::EntradaManual].size(), 2);
    EXPECT_EQ(c.qry[TFrmCardex::SaidaManual].size(), 2);  // no exit vanishes
    EXPECT_EQ(c.qry[TFrmCardex::Perdas].size(), 2);
    // The note in situation '7' counts as transmitted and the NFCe in situation 'O' does not,
    // although both are in their sections' quantities.
    EXPECT_EQ(c.lblTitulo[TFrmCardex::NFe]->text(), "NFe [Qtd: 3] [Transmitida: 3]");
    EXPECT_EQ(c.lblTitulo[TFrmCardex::NFCe]->text(), "NFCe [Qtd: 1] [Transmitida: 0]");
    // Closed sale 40 + NFe 60 + NFCe 20 = 120. The open sale's 100 is left out, and purchases have
    // their own total.
    EXPECT_EQ(c.lblTotalGeral->text(), "120,00");
    EXPECT_EQ(c.lblTotalCompras->text(), "150,00");
    EXPECT_EQ(c.lblPerdas->text(), "6");
    EXPECT_EQ(c.qry[TFrmCardex::Compras].valor(0, "STATUS").toString(), "Fechada");
    const QString h = c.GerarRelatorioHTML();
    EXPECT_EQ(aberto, QDir(pdv::test::scratchDir()).filePath("relatorio.html"));
    EXPECT_TRUE(h.contains("DISTRIBUIDORA &lt;A&amp;B&gt;"));
    EXPECT_FALSE(h.contains("<A&B>"));
    EXPECT_TRUE(h.contains("<h1>LOJA &lt;TESTE&gt; LTDA</h1>"));
    EXPECT_TRUE(h.contains("Total seção: 10,000"));
    EXPECT_TRUE(h.contains("<td>01/04/2026</td>"));
    EXPECT_TRUE(pdv::testes::SoDoUsuario(aberto.toStdString()));
    QFile f(aberto);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("<!DOCTYPE html>\r\n"));

    c.AbrirQuerys(2);
    EXPECT_EQ(c.lblTotalCompras->text(), "0,00");
    const QString v = c.GerarRelatorioHTML();
    // Every one of the seven sections must still print its total when the product has no movement
    // at all.
    EXPECT_EQ(v.count(QStringLiteral("Total seção: 0,000")), 7);
    EXPECT_TRUE(v.contains("<h2>Total geral de quantidades: 0,000</h2>"));

    // A purchase without XML.
    c.AbrirQuerys(1);
    EXPECT_THROW(c.btnDanfeClick(), std::runtime_error);

    // At a till (no desktop viewer) "Imprimir" shows the same history in the
    // program's preview and writes no page for a browser.
    TFrmCardex caixa(*dados);
    // A folder of its own, because the scratch folder already holds relatorio.html from the first
    // form and the check for a missing file would fail there.
    caixa.pastaRelatorio = pdv::test::scratchDir() + "/caixa";
    ASSERT_TRUE(QDir().mkpath(caixa.pastaRelatorio));
    caixa.lblProduto->setText("789 - ARROZ");
    caixa.AbrirQuerys(1);
    modal->expectForm([](QDialog& d) { d.reject(); }, "frmVisualizarRelatorio");
    caixa.btnImprimirClick();
    EXPECT_FALSE(QFile::exists(caixa.pastaRelatorio + "/relatorio.html"));
    QStringList textos;
    // The report's items are a variant of several kinds, so get_if picks out the texts and passes
    // over the rest.
    for (const auto& pg : caixa.RelatorioMovimentacao().paginas)
        for (const auto& it : pg.itens)
            if (const auto* t = std::get_if<pdv::report::Texto>(&it)) textos << t->texto;
    // The same names appear here unescaped, since this report is drawn and is not HTML. The last
    // figure adds the sections: 10 + 2 + 3 + 1 + 3 + 24 + 6 = 49, with the entry of 2 counted in
    // two sections.
    for (const char* t : {"LOJA <TESTE> LTDA", "Histórico de Movimentação - 789 - ARROZ", "Entrada por XML",
                          "DISTRIBUIDORA <A&B>", "01/04/2026", "Total seção: 10,000", "Perdas e Danos", "Total seção: 6,000",
                          "Total geral de quantidades: 49,000"})
        EXPECT_TRUE(textos.contains(QString::fromUtf8(t))) << t;
}

}  // namespace

namespace {

// The first half checks that the ICMS reference is one shared window. The second follows an NCM
// code from a list that is read late, on focus, to the saved row.
TEST_F(Cadastros, IcmsReferenceIsKeptAndTheNcmListLoads)
{
    auto& a = TFrmTabela::Mostrar();
    auto& b = TFrmTabela::Mostrar();
    EXPECT_EQ(&a, &b);
    EXPECT_TRUE(a.Memo1->toPlainText().contains(QString::fromUtf8("8 - Nacional, mercadoria ou bem com Conteúdo de Importação superior a 70%.")));
    EXPECT_TRUE(a.Memo1->isReadOnly());
    a.close();
    // Both names refer to the same object, so neither may be used after this.
    delete &a;

    sql("insert into IBPT (CODIGO, DESCRICAO) values ('22030000', 'CERVEJAS DE MALTE')");
    // A four-digit heading must not be offered, so of the two rows just the eight-digit one may
    // reach the list.
    sql("insert into IBPT (CODIGO, DESCRICAO) values ('2203', 'CAPITULO')");
    produto(1, "CERVEJA", "5");
    sql("update PRODUTO set NCM = '10000070' where CODIGO = 1");
    auto f = abrir(1);
    EXPECT_EQ(f->cbNCM->count(), 2);  // before the operator reaches it: the empty entry and the row's code
    EXPECT_EQ(f->cbNCM->itemText(1), "10000070");
    // The event is sent directly because the form is not on screen and setFocus would not deliver
    // it.
    QFocusEvent foco(QEvent::FocusIn);
    QApplication::sendEvent(f->cbNCM, &foco);  // reached: the list is read
    EXPECT_EQ(f->cbNCM->count(), 2);  // the empty entry and the 8-digit code
    // The count is 2 before and after, so the text is what proves the reload: the row's old code
    // 10000070, absent from the table, has given way to the one from the database.
    EXPECT_EQ(f->cbNCM->itemText(1), "22030000 - CERVEJAS DE MALTE");
    f->cbNCM->setCurrentIndex(1);
    // Setting the index from code does not emit `activated`, which Qt sends for a choice by the
    // user, so it is emitted by hand.
    emit f->cbNCM->activated(1);
    EXPECT_EQ(f->qryProdutos.text("NCM"), "22030000");
    // An adult-only code marks the product; saved with the F5 key.
    modal->expectMessage("Gravado com Sucesso !");
    QTest::keyClick(f.get(), Qt::Key_F5);
    EXPECT_EQ(um("select REMEDIO || NCM from PRODUTO where CODIGO = 1").toString(), "S22030000");
    EXPECT_EQ(f->codigoGravado(), 1);
}

}  // namespace

namespace {

// The first part shows that a picture is judged by its bytes and not by its file name. The second
// checks how the search address is built and that the host comes from the installed services.
TEST_F(Cadastros, PicturesByContentAndImageSearchAddress)
{
    // The description holds blanks, & and #, which would break or cut the address if they were not
    // percent-encoded.
    produto(1, "SABAO EM PO 1KG & AMACIANTE #2", "5");
    auto f = abrir(1);
    // A PNG saved with a .jpg name still loads; it is stored as PNG.
    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(Qt::red);
    const QString arq = pdv::test::scratchDir() + "/foto.jpg";
    ASSERT_TRUE(img.save(arq, "PNG"));
    modal->expectFile(arq);
    f->ImagemClick();
    const QByteArray foto = f->qryProdutos.value("FOTO").toByteArray();
    // The stored bytes must begin with the PNG signature, and decoding them must give back the 4 x
    // 3 size.
    EXPECT_TRUE(foto.startsWith("\x89PNG"));
    EXPECT_EQ(QImage::fromData(foto).size(), QSize(4, 3));
    f->btnLimparImagemClick();
    EXPECT_TRUE(f->qryProdutos.isNull("FOTO"));

    // The search's host is the installation's; without it nothing opens.
    QString url;
    ServicosRetaguarda navegador;
    navegador.abrirEndereco = [&](const QString& u) { url = u; };
    f = abrir(1, navegador);
    pdv::backoffice::ServicosProduto servicos;
    servicos.hostBuscaImagens = "imagens.example:8443";
    // These services are set through a free function and not through the form, so they outlast it.
    // The empty set below both removes the host for the last check and keeps it from reaching
    // later tests.
    pdv::backoffice::definirServicosProduto(servicos);
    f->btnGoogleImagensClick();
    EXPECT_EQ(url, "https://imagens.example:8443/search?tbm=isch&q=SABAO%20EM%20PO%201KG%20%26%20AMACIANTE%20%232");
    // The address is cleared first, or the earlier one would hide that the second click opened
    // nothing.
    url.clear();
    pdv::backoffice::definirServicosProduto({});
    modal->expectMessage("HostBuscaImagens");
    f->btnGoogleImagensClick();
    EXPECT_TRUE(url.isEmpty());
}

// A product without a picture shows the placeholder shipped in the picture
// folder beside the program: in browse, in edit, new, and after "Limpar Imagem"
// in every state (which clears the stored picture only while editing).
TEST_F(Cadastros, WithoutAPictureThePlaceholderShows)
{
    const QString pasta = QStringLiteral(PDV_PASTA_PROGRAMA "/imgProdutos");
    produto(1, "CAFE", "5");
    produto(2, "CHA", "5");
    QImage vermelha(4, 3, QImage::Format_RGB32);
    vermelha.fill(Qt::red);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    vermelha.save(&b, "PNG");
    sql("update PRODUTO set FOTO = :f where CODIGO = 2", {{"f", png}});

    // Both pictures are brought to the same pixel format, because QImage comparison would
    // otherwise also depend on how each was stored.
    const auto mostrada = [](TFrmCadProduto& f) { return f.imgFoto->pixmap().toImage().convertToFormat(QImage::Format_RGB32); };
    // Repeats the scaling the form is expected to do, to the box size with the proportions kept,
    // and passes through a QPixmap as the label does. Without the same steps the pixels would not
    // match exactly.
    const auto comoMostrada = [](TFrmCadProduto& f, const QImage& img) {
        return QPixmap::fromImage(img.scaled(f.imgFoto->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation))
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const QImage indisponivel(pasta + "/indisponivel.png");
    // Without this check a missing file would give a null picture and the comparisons below would
    // mean nothing.
    ASSERT_FALSE(indisponivel.isNull());
    enum Estado { Navegando, Editando, Novo };
    const struct {
        const char* caso;
        int codigo;
        Estado estado;
        bool placeholderAoAbrir, fotoGuardadaAoLimpar;
    } casos[] = {
        {"browse, no picture", 1, Navegando, true, false},
        {"edit, no picture", 1, Editando, true, false},
        {"new product", -1, Novo, true, false},
        {"browse, with a picture: the stored one stays", 2, Navegando, false, true},
        {"edit, with a picture: cleared", 2, Editando, false, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // The form is built here and not by `abrir`, which puts the row in edit or insert and
        // calls FormShow before the picture folder could be set.
        auto f = std::make_unique<TFrmCadProduto>(*dados);
        f->pastaImagens = pasta;
        f->qryProdutos.close();
        f->qryProdutos.setParam("id", c.codigo);
        f->qryProdutos.open();
        if (c.estado == Novo) f->qryProdutos.append();
        if (c.estado == Editando) f->qryProdutos.edit();
        f->FormShow();
        EXPECT_EQ(mostrada(*f), comoMostrada(*f, c.placeholderAoAbrir ? indisponivel : vermelha));
        f->btnLimparImagemClick();
        EXPECT_EQ(mostrada(*f), comoMostrada(*f, indisponivel));
        // Clearing in browse changes what is shown and leaves the stored picture in the row. In
        // the other states the field must be null.
        EXPECT_EQ(f->qryProdutos.isNull("FOTO"), !c.fotoGuardadaAoLimpar);
    }
    // An installation without the file shows an empty box.
    auto f = std::make_unique<TFrmCadProduto>(*dados);
    f->pastaImagens = pdv::test::scratchDir() + "/sem-imagens";
    f->qryProdutos.close();
    f->qryProdutos.setParam("id", 1);
    f->qryProdutos.open();
    f->FormShow();
    EXPECT_TRUE(f->imgFoto->pixmap().isNull());
}

// The price history and the active products of the same reference, each on
// its page with its captions.
TEST_F(Cadastros, PriceHistoryAndSameReferencePages)
{
    produto(1, "CAMISA P", "50", "20", "3");
    produto(2, "CAMISA M", "55", "22", "4");
    produto(3, "CAMISA G INATIVA", "60");
    sql("update PRODUTO set REFERENCIA = 'CM-01' where CODIGO in (1, 2, 3)");
    sql("update PRODUTO set ATIVO = 'N' where CODIGO = 3");
    sql("insert into PROD_ULTIMOS_PRECOS (CODIGO, FKPRODUTO, ULTIMO_PRECO, DT_ULTIMO_PRECO, USUARIO) values "
        "(1, 1, 45.9, '2026-03-01', 'ANA')");
    auto f = abrir(1);
    // Finds a page by its caption. The cast on the last return gives both returns the type
    // QWidget*, which the lambda needs to deduce one result type.
    const auto pagina = [&](const QString& titulo) {
        for (int i = 0; i < f->PageControl1->count(); ++i)
            if (f->PageControl1->tabText(i) == titulo) return f->PageControl1->widget(i);
        return static_cast<QWidget*>(nullptr);
    };
    ASSERT_TRUE(pagina(QString::fromUtf8("Ultimos Preços")));
    ASSERT_TRUE(pagina("Referencias Iguais"));
    // Flattens a grid into one list, the headings first and then the cells row by row, so a single
    // comparison checks captions, order and formatting.
    const auto textos = [](QTableView* g) {
        QStringList l;
        auto* m = g->model();
        for (int c = 0; c < m->columnCount(); ++c) l << m->headerData(c, Qt::Horizontal).toString();
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c) l << m->data(m->index(r, c)).toString();
        return l;
    };
    EXPECT_EQ(textos(f->gridUltimosPrecos),
              QStringList({QString::fromUtf8("COD. ALTERAÇÃO"), "COD. PRODUTO", QString::fromUtf8("PREÇO"),
                           QString::fromUtf8("DATA DA ALTERAÇÃO"), "USUARIO", "1", "1", "45,90", "01/03/2026", "ANA"}));
    const QStringList refs = textos(f->gridReferencias);
    EXPECT_EQ(refs.mid(0, 7), QStringList({"Codigo", QString::fromUtf8("Descrição"), "Cor", "Tamanho", "Custo", "Venda", "Saldo"}));
    EXPECT_EQ(f->gridReferencias->model()->rowCount(), 2);  // the inactive one is not listed
    EXPECT_TRUE(refs.contains("CAMISA M"));
    EXPECT_FALSE(refs.contains("CAMISA G INATIVA"));
}

// Leaving a gift card's description says what a gift card is and turns off
// the five boxes that do not apply; another description turns them on.
TEST_F(Cadastros, GiftCardDescriptionTurnsOffItsBoxes)
{
    produto(1, "CAFE 500G", "5");
    auto f = abrir(1);
    // Collects the captions of the boxes that are enabled, so an empty list means that all five
    // are off.
    const auto caixas = [&] {
        QStringList ligadas;
        for (QCheckBox* b : {f->chkCombustivel, f->chkUsaTabPreco, f->chkFabricado, f->chkMaior18, f->chkAdicional})
            if (b->isEnabled()) ligadas << b->text();
        return ligadas;
    };
    ASSERT_EQ(caixas().size(), 5);
    // The order matters: the gift card goes first so that the second case proves the boxes come
    // back on. The third shows that the marker counts in capitals only.
    const struct {
        const char* descricao;
        bool vale;
    } casos[] = {{"VALE *GIFT-CARD* 50", true}, {"CAFE 500G", false}, {"*gift-card*", false}};
    for (const auto& c : casos) {
        f->edtDescricao->setText(c.descricao);
        if (c.vale) modal->expectMessage("GIFT CARD, ou, Vale presente, gera um voucher");
        f->DescricaoExit();
        EXPECT_EQ(caixas().isEmpty(), c.vale) << c.descricao;
        if (!c.vale) {
            EXPECT_EQ(caixas().size(), 5) << c.descricao;
        }
    }
    EXPECT_EQ(f->chkMaior18->text(), "Produto + 18");
    EXPECT_EQ(f->chkAdicional->text(), "Adicional ");
}

// Goes through the tax and promotion pages: lists that write codes, fields that refuse bad text,
// the open-ended promotion, its removal, the help texts, and last a set of page pictures.
TEST_F(Cadastros, TaxCodeListsWriteTheCodeAndPromotionButtons)
{
    sql("insert into CSOSN (CODIGO, DESCRICAO) values ('102', 'TRIBUTADA SEM PERMISSAO DE CREDITO')");
    sql("insert into CTS_PIS_COFINS (CODIGO, DESCRICAO) values ('01', 'OPERACAO TRIBUTAVEL')");
    sql("insert into CTS_PIS_COFINS (CODIGO, DESCRICAO) values ('49', 'OUTRAS OPERACOES DE SAIDA')");
    sql("insert into CST_IPI (CODIGO, DESCRICAO) values ('53', 'SAIDA NAO TRIBUTADA')");
    sql("insert into MOTIVO_DESONERACAO (CODIGO, DESCRICAO) values (9, 'OUTROS')");
    sql("insert into CCLASSTRIB_OFICIAL (CCLASSTRIB, CST_IBSCBS, DESCR_CST_IBSCBS, NOME_CCLASSTRIB) "
        "values ('000001', '000', 'TRIBUTACAO INTEGRAL', 'SITUACOES TRIBUTADAS INTEGRALMENTE')");
    produto(1, "CAFE", "10");
    sql("update PRODUTO set CSOSN = '102', PRECO_PROMO_VAREJO = 9, INICIO_PROMOCAO = '2026-04-01', "
        "FIM_PROMOCAO = '2026-04-30' where CODIGO = 1");
    auto f = abrir(1);
    EXPECT_EQ(f->cbCSOSN->count(), 2);  // an empty row, then the list
    EXPECT_EQ(f->cbCSOSN->currentData().toString(), "102");
    EXPECT_EQ(f->edtInicioPromocao->text(), "01/04/2026");
    // Choosing in a list writes its code into the column of the code edit.
    const auto escolhe = [](QComboBox* cb, int i) {
        cb->setCurrentIndex(i);
        emit cb->activated(i);
    };
    // Index 0 is the empty row and 1 is code 01, so index 2 is code 49.
    escolhe(f->cbCstS, 2);
    EXPECT_EQ(f->qryProdutos.text("CSTS"), "49");
    EXPECT_EQ(f->edtCstS->text(), "49");
    escolhe(f->cbMotivoDesoneracao, 1);
    EXPECT_EQ(f->qryProdutos.value("MOTIVO_DESONERACAO").toInt(), 9);
    escolhe(f->cbCClassTribNome, 1);
    EXPECT_EQ(f->qryProdutos.text("CCLASSTRIB"), "000001");
    EXPECT_EQ(f->cbCClassTribCst->currentIndex(), 1);  // the three lists show one classification
    // Bad numbers and dates are refused with their message and leave the column.
    const struct {
        QLineEdit* e;
        const char* texto;
        const char* mensagem;
        const char* campo;
    } ruins[] = {{f->edtOrigem, "x", "Valor inválido: x", "ORIGEM"},
                 {f->edtFimPromocao, "31/02/2026", "Data inválida: 31/02/2026", "FIM_PROMOCAO"}};
    for (const auto& r : ruins) {
        // The value is read before the bad text goes in, because a refusal must leave the column
        // as it was, filled (the promotion's end) or empty.
        const QVariant antes = f->qryProdutos.value(r.campo);
        r.e->setText(QString::fromUtf8(r.texto));
        modal->expectMessage(QString::fromUtf8(r.mensagem));
        emit r.e->editingFinished();
        EXPECT_EQ(f->qryProdutos.value(r.campo), antes) << r.campo;
    }
    f->edtOrigem->setText("");
    emit f->edtOrigem->editingFinished();
    EXPECT_TRUE(f->qryProdutos.isNull("ORIGEM"));  // an empty number is null, not an error
    f->btnValidadeIndefinidaClick();
    EXPECT_EQ(f->qryProdutos.value("INICIO_PROMOCAO").toDate(), QDate(2026, 4, 15));
    // An undefined validity is stored as real dates: it starts on the fixed day and ends 50 years
    // later.
    EXPECT_EQ(f->qryProdutos.value("FIM_PROMOCAO").toDate(), QDate(2076, 4, 15));
    modal->expectMessage("Gravado com Sucesso !");
    ASSERT_TRUE(f->cxGravarClick());
    // trimmed() drops any blanks the database pads the code with.
    EXPECT_EQ(um("select CSTS from PRODUTO where CODIGO = 1").toString().trimmed(), "49");
    EXPECT_EQ(um("select FIM_PROMOCAO from PRODUTO where CODIGO = 1").toDate(), QDate(2076, 4, 15));

    // "Limpa Promoção" answered No changes nothing; Yes clears the stored row at once.
    auto g = abrir(1);
    modal->expectConfirm(false, "Confirma Limpar Promoção ?");
    g->btnLimpaPromocaoClick();
    EXPECT_EQ(g->qryProdutos.value("PRECO_PROMO_VAREJO").toInt(), 9);
    modal->expectConfirm(true, "Confirma Limpar Promoção ?");
    g->btnLimpaPromocaoClick();
    // The stored row is read without a save in between, which shows that the Yes wrote to the
    // database directly. The page must nevertheless remain in edit with its field emptied.
    EXPECT_TRUE(um("select PRECO_PROMO_VAREJO from PRODUTO where CODIGO = 1").isNull());
    EXPECT_TRUE(um("select FIM_PROMOCAO from PRODUTO where CODIGO = 1").isNull());
    EXPECT_TRUE(g->qryProdutos.editingOrInserting());
    EXPECT_EQ(g->edtPromoVarejo->text(), "");

    modal->expectMessage("Convênio ICMS 199/2022");
    g->MostraAjuda("adrem");
    ASSERT_FALSE(modal->asked().empty());
    EXPECT_EQ(modal->asked().back().title, "A alíquota Ad Rem do imposto retido anteriormente");
    EXPECT_TRUE(modal->asked().back().text.contains("Convênio ICMS 199/2022"));
    modal->expectMessage("Codigo Interno do Produto");
    g->MostraAjuda("codigo");
    EXPECT_EQ(modal->asked().back().title, "Informação");

    // Pictures of the pages, to look at.
    const QString pasta = QString(PDV_TEST_BINARY_DIR) + "/telas";
    QDir().mkpath(pasta);
    g->resize(1000, 720);
    g->show();
    int salvas = 0;
    for (int i = 0; i < g->PageControl1->count(); ++i) {
        const QString aba = g->PageControl1->tabText(i);
        if (aba != "Impostos" && aba != "Reforma Tributaria" && aba != "Promocao" && aba != "Balança") continue;
        g->PageControl1->setCurrentIndex(i);
        // The copy of the caption is what replace() changes, so `aba` keeps its text. Blanks
        // become underscores in the file name.
        EXPECT_TRUE(g->grab().save(pasta + "/produto_" + QString(aba).replace(' ', '_') + ".png")) << aba.toStdString();
        ++salvas;
    }
    // Pages are picked by caption, so a renamed or missing one would be skipped silently; this
    // count catches it.
    EXPECT_EQ(salvas, 4);
    g->hide();
}

// Products 1 and 2 share a reference and 3 does not. The picture is first loaded into the open row
// and reaches the table just when the question is answered Yes.
TEST_F(Cadastros, PictureOfTheReferenceGoesToEveryProductOfIt)
{
    for (int c : {1, 2, 3}) produto(c, "CAMISA", "50");
    sql("update PRODUTO set REFERENCIA = 'CAM-01' where CODIGO in (1, 2)");
    auto f = abrir(1);
    QImage img(2, 2, QImage::Format_RGB32);
    img.fill(Qt::blue);
    const QString arq = pdv::test::scratchDir() + "/camisa.png";
    ASSERT_TRUE(img.save(arq, "PNG"));
    modal->expectFile(arq);
    f->ImagemClick();
    modal->expectConfirm(false, "Salvar esta imagem para todos produtos da Referencia ?");
    f->btnUsarFotoRefClick();
    // Even product 1 has no stored picture yet, as its new one is still just in the edited row.
    EXPECT_EQ(um("select count(*) from PRODUTO where FOTO is not null").toInt(), 0);
    modal->expectConfirm(true, "Salvar esta imagem para todos produtos da Referencia ?");
    f->btnUsarFotoRefClick();
    EXPECT_EQ(um("select count(*) from PRODUTO where FOTO is not null and CODIGO in (1, 2)").toInt(), 2);
    EXPECT_TRUE(um("select FOTO from PRODUTO where CODIGO = 3").isNull());  // another reference
    // The product that was not open must hold the same bytes as the open one, not merely some
    // picture.
    EXPECT_EQ(um("select FOTO from PRODUTO where CODIGO = 2").toByteArray(), f->qryProdutos.value("FOTO").toByteArray());
}

// Many sales of a product, some of them in sales that are not closed: the
// grid (a page at a time as it scrolls), the headings and the page list
// every closed row once, in item-key order.
TEST_F(Cadastros, StockHistoryOfManySalesListsEveryClosedRowInKeyOrder)
{
    produto(1, "ARROZ", "20");
    sql("insert into PESSOA (CODIGO, RAZAO) values (7, 'CLIENTE <7>')");
    sql("insert into VENDAS_MASTER (CODIGO, SITUACAO, DATA_EMISSAO, ID_CLIENTE) values (1, 'F', '2026-04-02', 7)");
    sql("insert into VENDAS_MASTER (CODIGO, SITUACAO, DATA_EMISSAO) values (2, 'A', '2026-04-02')");
    sql("insert into VENDAS_MASTER (CODIGO, SITUACAO, DATA_EMISSAO) values (3, 'F', '2026-04-03')");
    // 1,200 closed rows of 1,5 (one whole unit each in the heading) at 2,25
    // spread over two sales, one return of -2,5 and an open sale's item.
    sql("execute block as declare i integer = 1; begin while (i <= 1200) do begin "
        "insert into VENDAS_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, QTD, VALOR_ITEM, TOTAL) "
        "values (:i * 3, iif(mod(:i, 2) = 0, 1, 3), 1, 1.5, 1.5, 2.25); i = i + 1; end end");
    // The block above used the keys 3, 6, 9 up to 3600, so 1, 2 and 4 are free for these three
    // rows: a return, an item of the open sale and an item of another product.
    sql("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, QTD, VALOR_ITEM, TOTAL) values (1, 3, 1, -2.5, 1.5, -3.75)");
    sql("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, QTD, VALOR_ITEM, TOTAL) values (2, 2, 1, 9, 1, 9)");
    sql("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, QTD, VALOR_ITEM, TOTAL) values (4, 1, 2, 9, 1, 9)");

    TFrmCardex c(*dados);
    c.pastaRelatorio = pdv::test::scratchDir();
    c.AbrirQuerys(1);
    // 1.200 x 2,25 - 3,75; 1.200 x 1 - 2 whole units.
    EXPECT_EQ(c.lblVendas->text(), "2.696,25");
    // The heading counts whole units per row: 1.5 counts as 1 and -2.5 as -2, so 1200 - 2 = 1198.
    EXPECT_EQ(c.lblTitulo[TFrmCardex::Vendas]->text(), "Vendas [Qtd: 1198]");
    const auto& v = c.qry[TFrmCardex::Vendas];
    ASSERT_EQ(v.size(), 199);  // the first page: 200 items read, the open sale's left out
    EXPECT_EQ(v.valor(0, "QTD").toDouble(), -2.5);  // item key 1 first
    EXPECT_EQ(v.valor(1, "CODIGO").toInt(), 3);     // key 3: i = 1, sale 3
    // CODIGO is the sale's number here and not the item's key: this row is item 6, made with i =
    // 2, and even values went to sale 1.
    EXPECT_EQ(v.valor(2, "CODIGO").toInt(), 1);
    EXPECT_EQ(v.valor(2, "CLIENTE_RAZAO").toString(), "CLIENTE <7>");
    EXPECT_EQ(v.valor(2, "DATA_EMISSAO").toDate(), QDate(2026, 4, 2));
    auto* grade = c.findChild<QTableView*>("DBGrid3");
    ASSERT_TRUE(grade);
    auto* m = grade->model();
    EXPECT_EQ(m->rowCount(), 199);
    while (m->canFetchMore({})) m->fetchMore({});
    // 1200 generated rows and the return. The rows come in pages, so this also shows that no row
    // is repeated or lost where two pages meet.
    ASSERT_EQ(m->rowCount(), 1201);  // every closed row once
    EXPECT_EQ(m->data(m->index(1200, 3), Qt::DisplayRole).toString(), "1,500");
    const QString h = c.GerarRelatorioHTML();
    EXPECT_EQ(h.count(QStringLiteral("<td>2,25</td>")), 1200);
    // Sale 1 received the even half of the 1200 rows and is the one with a client.
    EXPECT_EQ(h.count(QStringLiteral("<td>CLIENTE &lt;7&gt;</td>")), 600);
    EXPECT_TRUE(h.contains(QStringLiteral("Total seção: 1797,500")));  // 1.200 x 1,5 - 2,5
}

}  // namespace

// The product register hands what it was given to the stock history it
// opens: the DANFE of a purchase prints through the start-up's fiscal
// service, and a register handed none says it is not available.
TEST_F(Cadastros, HistoricoAbertoPeloCadastroUsaOsServicosRecebidos)
{
    produto(1, "ARROZ", "20");
    sql("insert into PESSOA (CODIGO, RAZAO) values (7, 'DISTRIBUIDORA')");
    sql("insert into COMPRA (ID, EMPRESA, FORNECEDOR, DTENTRADA, STATUS, XML) values (1, 1, 7, '2026-04-01', 'F', '<nfeProc/>')");
    sql("insert into COMPRA_ITENS (CODIGO, FK_COMPRA, FK_PRODUTO, QTD, VL_UNITARIO, TOTAL) values (1, 1, 1, 10, 15, 150)");
    QStringList impressos;
    for (bool comServico : {true, false}) {
        SCOPED_TRACE(comServico ? "com o serviço" : "sem o serviço");
        pdv::backoffice::ServicosRetaguarda s;
        // The service records the XML instead of printing it. In the second pass it is left unset,
        // and the same button must then throw.
        if (comServico) s.imprimirNFe = [&](const QString& xml) { impressos << xml; };
        TFrmCadProduto f(*dados, nullptr, s);
        f.qryProdutos.close();
        f.qryProdutos.setParam("id", 1);
        f.qryProdutos.open();
        bool aberto = false;
        // The handler runs while btnMovimentacaoClick is waiting on the dialog, so capturing
        // locals by reference is fine. The cast is unchecked and relies on that button opening the
        // stock history.
        modal->expectForm([&](QDialog& d) {
            aberto = true;
            auto& c = static_cast<TFrmCardex&>(d);
            c.AbrirQuerys(1);
            if (comServico) c.btnDanfeClick();
            else EXPECT_THROW(c.btnDanfeClick(), std::runtime_error);
            d.reject();
        });
        f.btnMovimentacaoClick();
        // Without this flag the test could pass with the history not opened, because the checks
        // sit inside the handler.
        EXPECT_TRUE(aberto);
    }
    // Exactly one print, with the purchase's XML unchanged, and none from the pass without the
    // service.
    EXPECT_EQ(impressos, QStringList{"<nfeProc/>"});
}

// The grade page edits its rows in the grid (double click, Enter to the next
// column, the description in capitals), deletes them through the icon after
// asking, and makes a batch row from its menu; the price-table page writes,
// changes, cancels and removes a value through its own buttons.
TEST_F(Cadastros, GradeAndPriceTableRowsEditedAndDeletedThroughThePage)
{
    produto(1, "CAMISA", "59.90");
    auto f = abrir(1);
    f->IncluiGrade("CAMISA P", "AZUL", "P", C("2"), C("59.90"));
    f->IncluiGrade("CAMISA G", "AZUL", "G", C("1"), C("59.90"));
    f->show();
    f->activateWindow();
    // Cell editors and keyboard focus need a window that is really active, so unlike most tests
    // here this one shows the form and waits for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    for (int i = 0; i < f->PageControl1->count(); ++i)
        if (f->PageControl1->tabText(i) == "Grade | Lote") {
            f->PageControl1->setTabVisible(i, true);
            f->PageControl1->setCurrentIndex(i);
        }
    QTableView* g = f->gridGrade;
    auto* m = g->model();
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "Excluir");
    EXPECT_FALSE(m->data(m->index(0, 0), Qt::DecorationRole).isNull());  // the delete icon
    // Finds a column by its caption so the cases survive a change of order. ASSERT cannot be used
    // in a lambda that returns a value, so a missing caption is recorded as a failure and column 0
    // is returned.
    const auto coluna = [m](const char* titulo) {
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == QString::fromUtf8(titulo)) return c;
        ADD_FAILURE() << titulo;
        return 0;
    };
    // Rows are ordered by description: row 0 is "CAMISA G" (key 2).
    const int k0 = um("select CODIGO from PRODUTO_GRADE where DESCRICAO = 'CAMISA G'").toInt();
    // The generated barcode is kept now, because one case below overwrites it and the next must
    // bring the same one back.
    const QString barraInterna = um("select CODBARRAS from PRODUTO_GRADE where CODIGO = :k", {{"k", k0}}).toString();
    // A double click as the window system delivers it: press, release,
    // then the double-click event and its release.
    const auto duploClique = [](QTableView* v, const QModelIndex& i) {
        const QPoint p = v->visualRect(i).center();
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, p);
        QMouseEvent d(QEvent::MouseButtonDblClick, QPointF(p), QPointF(v->viewport()->mapToGlobal(p)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(v->viewport(), &d);
        QTest::mouseRelease(v->viewport(), Qt::LeftButton, {}, p);
    };
    // The cell's editor: the one line edit the grid has open.
    const auto editor = [g]() -> QLineEdit* {
        // Just a visible line edit counts, as a closed editor may still be among the children
        // until Qt deletes it.
        for (QLineEdit* e : g->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) return e;
        return nullptr;
    };
    // The cases run in order on the same row and build on one another: "abc" must leave the 3.5
    // written just before, and an empty `gravado` stands for the internal barcode.
    const struct {
        const char* coluna;
        const char* digitado;  // nullptr: the cell is emptied
        const char* campo;
        const char* gravado;
        const char* mensagem;
    } casos[] = {
        {"Descrição", "camisa gg", "DESCRICAO", "CAMISA GG", nullptr},
        {"Cor / Tipo", "Verde", "COR", "Verde", nullptr},
        {"Quant.", "3,5", "QTD", "3.500", nullptr},
        {"Quant.", "abc", "QTD", "3.500", "Valor inválido: abc"},
        {"Preço", "49,9", "PRECO", "49.90", nullptr},
        {"Cod.Barras", "789000", "CODBARRAS", "789000", nullptr},
        {"Cod.Barras", nullptr, "CODBARRAS", "", nullptr},  // blank: the internal barcode again
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.coluna + std::string(" ") + (c.digitado ? c.digitado : ""));
        const QModelIndex i = m->index(0, coluna(c.coluna));
        duploClique(g, i);
        QLineEdit* e = editor();
        ASSERT_TRUE(e);
        // The old text is selected so that the typing or the Delete key replaces all of it.
        e->selectAll();
        if (c.digitado) QTest::keyClicks(e, c.digitado);
        else QTest::keyClick(e, Qt::Key_Delete);
        if (c.mensagem) modal->expectMessage(QString::fromUtf8(c.mensagem));
        QTest::keyClick(e, Qt::Key_Return);
        // Enter wrote the cell and opened the next column.
        EXPECT_EQ(g->currentIndex().column(), i.column() + 1 < m->columnCount() ? i.column() + 1 : 1);
        // Enter left the next cell open; Esc closes it without writing, so that the next case
        // starts from a closed grid.
        if (QLineEdit* prox = editor()) QTest::keyClick(prox, Qt::Key_Escape);
        const QVariant v = um(QString("select %1 from PRODUTO_GRADE where CODIGO = :k").arg(c.campo), {{"k", k0}});
        const QString esperado = *c.gravado ? QString::fromUtf8(c.gravado) : barraInterna;
        // Numbers are compared as values, so that 3.5 and 3.500 count as equal; the other columns
        // are compared as text.
        if (c.campo == QString("QTD") || c.campo == QString("PRECO")) EXPECT_EQ(pdv::db::toCurrency(v, 3), C(c.gravado));
        else EXPECT_EQ(v.toString(), esperado);
    }
    // "Total:" adds the rows' quantities as they are changed (2 + 3.5).
    EXPECT_EQ(f->totalGrade(), C("5.5"));
    EXPECT_EQ(f->lblTotalGrade->text(), "Total: 5,5");
    // Enter on the grid itself moves to the next column, never to the icon.
    g->setFocus();
    g->setCurrentIndex(m->index(0, 0));
    QTest::keyClick(g, Qt::Key_Return);
    EXPECT_EQ(g->currentIndex().column(), 1);
    g->setCurrentIndex(m->index(0, m->columnCount() - 1));
    QTest::keyClick(g, Qt::Key_Return);
    // From the last cell of row 0, Enter goes to column 1 of row 1.
    EXPECT_EQ(g->currentIndex(), m->index(1, 1));

    // The delete icon asks; No keeps the row, Yes deletes it.
    const QPoint icone = g->visualRect(m->index(0, 0)).center();
    modal->expectConfirm(false, "Tem certeza que Excluir Item ?");
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, icone);
    EXPECT_EQ(um("select count(*) from PRODUTO_GRADE where FK_PRODUTO = 1").toInt(), 2);
    modal->expectConfirm(true, "Tem certeza que Excluir Item ?");
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, icone);
    EXPECT_EQ(um("select count(*) from PRODUTO_GRADE where CODIGO = :k", {{"k", k0}}).toInt(), 0);
    EXPECT_EQ(m->rowCount(), 1);
    // The right button's menu makes a batch row.
    EXPECT_EQ(g->contextMenuPolicy(), Qt::ActionsContextMenu);
    // The action is found by name and triggered directly, which avoids opening a real context
    // menu.
    QAction* lote = g->findChild<QAction*>("actGerarLote");
    ASSERT_TRUE(lote);
    EXPECT_EQ(lote->text(), "Gerar Lote Produto");
    lote->trigger();
    EXPECT_EQ(um("select count(*) from PRODUTO_GRADE where FK_PRODUTO = 1 and TAMANHO = '4/2026'").toInt(), 1);

    // Price-table values.
    sql("insert into TABELA_PRECO_PROD_MASTER (CODIGO, DESCRICAO) values (1, 'ATACADO')");
    sql("insert into TABELA_PRECO_PROD_MASTER (CODIGO, DESCRICAO) values (2, 'REVENDA')");
    // Sums up the five buttons as one letter each, with a dash for a disabled one. "NE-D-" is the
    // resting state (Novo, Editar, Delete) and "--G-C" the state while a value is being entered
    // (Gravar, Cancelar).
    const auto botoes = [&] {
        QString s;
        for (QPushButton* b : {f->btnNovoTab, f->btnEditarTab, f->btnGravarTab, f->btnDeleteTab, f->btnCancelarTab})
            s += b->isEnabled() ? b->text().left(1) : QString("-");
        return s;
    };
    const auto tabela = [&](int codigo) {
        auto* cb = f->findChild<QComboBox*>("cbTabelaPreco");
        cb->setCurrentIndex(cb->findData(codigo));
    };
    // The sum stands in for the single value and also gives away a second row: after the edit it
    // must be 45, not 94.90.
    const auto valor = [&](const char* campo) {
        return pdv::db::toCurrency(um(QString("select sum(%1) from TABELA_PRECO_PROD_DETALHE where FK_PRODUTO = 1").arg(campo)), 2);
    };
    EXPECT_EQ(botoes(), "NE-D-");
    f->btnNovoTab->click();
    EXPECT_EQ(botoes(), "--G-C");
    EXPECT_EQ(f->edtValorTabela->text(), "0,00");
    modal->expectMessage(QString::fromUtf8("Selecione uma tabela de preço."));
    f->btnGravarTab->click();
    // A refused save stays in insert mode, so the table can be chosen and the same button pressed
    // again.
    EXPECT_EQ(f->estadoTab(), TFrmCadProduto::EstadoTab::Inserindo);
    tabela(1);
    f->edtValorTabela->setText("49,90");
    f->edtFatorTabela->setText("1");
    f->btnGravarTab->click();
    EXPECT_EQ(botoes(), "NE-D-");
    EXPECT_EQ(valor("VALOR"), C("49.90"));
    EXPECT_EQ(f->qryTabPreco.text("DESC_TABELA"), "ATACADO");
    // "Editar" shows the row's table; the change is written by "Gravar".
    f->gridTabPreco->setCurrentIndex(f->gridTabPreco->model()->index(0, 0));
    f->btnEditarTab->click();
    EXPECT_EQ(f->findChild<QComboBox*>("cbTabelaPreco")->currentData().toInt(), 1);
    EXPECT_EQ(f->edtValorTabela->text(), "49,90");
    f->edtValorTabela->setText("45");
    // The price table is changed together with the value, so the edit has to move the row from
    // table 1 to table 2 and not add another.
    tabela(2);
    f->btnGravarTab->click();
    EXPECT_EQ(valor("VALOR"), C("45"));
    EXPECT_EQ(um("select FK_TAB_PRECO from TABELA_PRECO_PROD_DETALHE where FK_PRODUTO = 1").toInt(), 2);
    // "Cancelar" leaves the stored value.
    f->btnEditarTab->click();
    f->edtValorTabela->setText("1");
    f->btnCancelarTab->click();
    EXPECT_EQ(botoes(), "NE-D-");
    EXPECT_EQ(valor("VALOR"), C("45"));
    // "Delete" removes the current value without asking.
    f->btnDeleteTab->click();
    EXPECT_EQ(um("select count(*) from TABELA_PRECO_PROD_DETALHE where FK_PRODUTO = 1").toInt(), 0);

    // The situation lists of the tax page open when the operator moves into
    // them, not when the program puts the focus there.
    f->PageControl1->setCurrentIndex(1);
    for (QComboBox* cb : {f->cbCSOSN, f->cbCstE, f->cbCstS, f->cbCstIpi}) {
        SCOPED_TRACE(cb->objectName().toStdString());
        // The focus reason is what tells the two situations apart: OtherFocusReason stands for
        // focus set by the program, TabFocusReason for the operator arriving by key.
        cb->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        EXPECT_FALSE(cb->view()->isVisible());
        // The focus is taken away first, since setting it on the list that already has it would
        // cause no new focus event.
        f->edtDescricao->setFocus(Qt::OtherFocusReason);
        cb->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        EXPECT_TRUE(cb->view()->isVisible());
        // The open list is closed before the next one is tried, so that its popup does not hold
        // the input.
        cb->hidePopup();
    }
    f->hide();
}
