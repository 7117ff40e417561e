#include "backoffice/uDMEstoque.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "support/TestDb.h"

#include <stdexcept>

using pdv::Currency;

namespace {

Currency C(const char* s) { return *Currency::parse(s); }

class EstoqueFiscalTest : public pdv::test::DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        for (int p : {1, 2, 3})
            db.execute("insert into PRODUTO (CODIGO, DESCRICAO, QTD_FISCAL, COMPOSICAO, SERVICO) values (:c, 'P', 10, 'N', 'N')",
                       {{"c", p}});
    }
    void item(int codigo, int produto, const char* qtd)
    {
        db.execute("insert into NFCE_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, QTD) values (:c, 77, :p, :q)",
                   {{"c", codigo}, {"p", produto}, {"q", pdv::db::fromCurrency(C(qtd))}});
    }
    Currency fiscal(int produto)
    {
        return pdv::db::toCurrency(db.scalar("select QTD_FISCAL from PRODUTO where CODIGO = :c", {{"c", produto}}), 3);
    }
};

// A document's moves land together: an item that fails (here a negative
// quantity, refused by the stock rules) leaves the items before it unmoved.
TEST_F(EstoqueFiscalTest, DocumentMovesAllOrNothing)
{
    pdv::backoffice::TDMEstoque dm(db);
    item(1, 1, "2");
    item(2, 2, "3");
    dm.AtualizaEstoqueFiscal("NFCE", 77, "S", "S");
    EXPECT_EQ(fiscal(1), C("8"));
    EXPECT_EQ(fiscal(2), C("7"));

    item(3, 3, "-1");
    EXPECT_THROW(dm.AtualizaEstoqueFiscal("NFCE", 77, "S", "S"), std::runtime_error);
    EXPECT_EQ(fiscal(1), C("8"));
    EXPECT_EQ(fiscal(2), C("7"));
    EXPECT_EQ(fiscal(3), C("10"));
    EXPECT_FALSE(db.inTransaction());

    // Inside a caller's transaction the moves are the caller's: undone with it.
    db.execute("delete from NFCE_DETALHE where CODIGO = 3");
    {
        pdv::db::Transaction tx(db);
        dm.AtualizaEstoqueFiscal("NFCE", 77, "S", "S");
        EXPECT_EQ(fiscal(1), C("6"));
        EXPECT_TRUE(db.inTransaction());
    }
    EXPECT_EQ(fiscal(1), C("8"));
}

}  // namespace
