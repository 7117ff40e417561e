// Till opening outcomes on a real database.
#include "SaleFixture.h"

#include "platform/db/Query.h"
#include "sale/AberturaCaixa.h"
#include "sale/uAbreCaixa.h"

#include <QComboBox>
#include <QLineEdit>

using pdv::Currency;

namespace {
class CaixaTest : public pdv::test::SaleFixture {};
}  // namespace

TEST_F(CaixaTest, OpeningOutcomes)
{
    // Three results are possible: 150,50 writes a till movement and a CAIXA row; an empty or zero
    // amount still opens the till with a movement of 0 but adds no CAIXA row; malformed text is
    // refused.
    const struct {
        const char* valor;
        const char* entrada;  // opening movement; nullptr: refused, nothing written
        bool ledger;
    } casos[] = {
        {"150,50", "150.50", true}, {"", "0", false}, {"0,00", "0", false}, {"1,,5", nullptr, false}, {",", nullptr, false},
    };
    // Counts successful openings only, so the expected values run 1, 2, 3 and the refused amounts
    // must not use one up.
    int lote = 0;
    for (const auto& c : casos) {
        // Closes the till left open by the previous round; otherwise the refusal check for 'F'
        // would see the earlier 'A'. Movements are kept between rounds, which is why the counts
        // are taken afresh each time.
        db.execute("update CONTAS set SITUACAO = 'F', ID_USUARIO = null where CODIGO = 2");
        const int movimentos = db.scalar("select count(*) from CONTAS_MOVIMENTO").toInt();
        const int linhas = db.scalar("select count(*) from CAIXA").toInt();
        if (!c.entrada) {
            EXPECT_THROW(pdv::sale::AbreCaixa(*dados, 2, c.valor), std::runtime_error) << c.valor;
            EXPECT_EQ(db.scalar("select SITUACAO from CONTAS where CODIGO = 2").toString(), "F") << c.valor;
            EXPECT_EQ(db.scalar("select count(*) from CONTAS_MOVIMENTO").toInt(), movimentos);
            continue;
        }
        pdv::sale::AbreCaixa(*dados, 2, c.valor);
        ++lote;
        EXPECT_EQ(dados->Lote, lote) << "the period is global: max + 1";
        EXPECT_EQ(dados->idCaixa, 2);
        EXPECT_EQ(db.scalar("select SITUACAO from CONTAS where CODIGO = 2").toString(), "A");
        // Rows pile up over the rounds, so the highest CODIGO comes first and the row read is the
        // one just written.
        pdv::db::Query m(db, "select HISTORICO, ENTRADA, LOTE, FKVENDA from CONTAS_MOVIMENTO order by CODIGO desc");
        m.open();
        EXPECT_EQ(m.text("HISTORICO"), "ABERTURA DE CAIXA ");
        EXPECT_EQ(m.currency("ENTRADA").rounded(2, pdv::Rounding::HalfAwayFromZero), *Currency::parse(c.entrada)) << c.valor;
        EXPECT_EQ(m.asInt("LOTE"), lote);
        EXPECT_EQ(db.scalar("select count(*) from CAIXA").toInt(), linhas + (c.ledger ? 1 : 0)) << c.valor;
    }
    // No filter or order is needed as long as the fixture starts with CAIXA empty, since only the
    // 150,50 case adds a row.
    pdv::db::Query l(db, "select DOC, HISTORICO, ENTRADA, SAIDA, FKCONTA, FKPLANO, TIPO_MOVIMENTO from CAIXA");
    l.open();
    EXPECT_EQ(l.text("DOC"), "ABRE");
    EXPECT_EQ(l.text("HISTORICO"), "ABERTURA DE CAIXA -CAIXA 01");
    // The same 150.50 that is ENTRADA in the till's movement is SAIDA here, booked against account
    // 1 rather than till 2.
    EXPECT_EQ(l.currency("SAIDA").rounded(2, pdv::Rounding::HalfAwayFromZero), *Currency::parse("150.50"));
    EXPECT_EQ(l.asInt("FKCONTA"), 1);
    EXPECT_EQ(l.asInt("FKPLANO"), 7);
    EXPECT_EQ(l.text("TIPO_MOVIMENTO"), "VA");
}

TEST_F(CaixaTest, RefusedBeforeAnyWrite)
{
    EXPECT_THROW(pdv::sale::AbreCaixa(*dados, 0, "10"), std::runtime_error);
    // An opening with an amount needs this plan for its ledger row, so 10,00 must now fail.
    empresa("ID_PLANO_ABERTURA = null");
    try {
        pdv::sale::AbreCaixa(*dados, 2, "10,00");
        ADD_FAILURE() << "opened without an opening plan";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("Plano de contas não foi encontrado!"));
    }
    // Covers both refused attempts above: neither may leave a movement behind.
    EXPECT_EQ(db.scalar("select count(*) from CONTAS_MOVIMENTO").toInt(), 0);
    EXPECT_NE(db.scalar("select SITUACAO from CONTAS where CODIGO = 2").toString(), "A");
    // Without an amount no plan is needed.
    pdv::sale::AbreCaixa(*dados, 2, "");
    // Still the first period, so the refusals did not consume a number.
    EXPECT_EQ(dados->Lote, 1);
}

TEST_F(CaixaTest, OnlyClosedTillsAreOffered)
{
    // Account 3 is already open, 4 is closed and active, 5 is closed but inactive; with the
    // fixture's till 2, only 2 and 4 qualify.
    db.execute("insert into CONTAS (CODIGO, EMPRESA, DESCRICAO, TIPO, SITUACAO, ATIVO) values (3, 1, 'CAIXA 02', 'S', 'A', 'S')");
    db.execute("insert into CONTAS (CODIGO, EMPRESA, DESCRICAO, TIPO, SITUACAO, ATIVO) values (4, 1, 'CAIXA 03', 'S', 'F', 'S')");
    db.execute("insert into CONTAS (CODIGO, EMPRESA, DESCRICAO, TIPO, SITUACAO, ATIVO) values (5, 1, 'CAIXA 04', 'S', 'F', 'N')");
    const auto contas = pdv::sale::contasParaAbrir(*dados);
    // Asserted, not just expected, because the lines below index both elements.
    ASSERT_EQ(contas.size(), 2u);
    EXPECT_EQ(contas[0].codigo, 2);
    EXPECT_EQ(contas[1].codigo, 4);
}

// The opening form's F10 does what its opener asked: opens the chosen till,
// or nothing at all.
TEST_F(CaixaTest, OpeningFormDoesWhatItsOpenerAsks)
{
    const struct {
        const char* caso;
        pdv::sale::ModoAbertura modo;
        const char* situacao;
    } casos[] = {{"opens", pdv::sale::ModoAbertura::Abre, "A"}, {"no opening", pdv::sale::ModoAbertura::SemAbertura, "F"}};
    for (const auto& c : casos) {
        // The first case leaves the till open, which would spoil the 'F' expected of the second.
        db.execute("update CONTAS set SITUACAO = 'F', ID_USUARIO = null where CODIGO = 2");
        pdv::sale::TfrmAbreCaixa f(*dados, c.modo);
        // Selects by account code, so the test does not depend on the till's position in the list.
        f.cbCaixa->setCurrentIndex(f.cbCaixa->findData(2));
        f.edtValor->setText("10,00");
        f.btnAbrirClick();
        EXPECT_EQ(f.aberto, c.modo == pdv::sale::ModoAbertura::Abre) << c.caso;
        EXPECT_EQ(db.scalar("select SITUACAO from CONTAS where CODIGO = 2").toString(), c.situacao) << c.caso;
    }
}
