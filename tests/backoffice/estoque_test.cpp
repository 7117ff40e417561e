/*
 * Checks the stock movements of TDMEstoque against a test database: a test inserts the item rows
 * of a document, calls the movement and reads the product or variant quantities back. The first
 * fixture covers fiscal stock alone, over plain products and one sale number; the second adds real
 * stock, variants, a service, a composition and two companies. Letter S takes quantities out and E
 * puts them back. Unless a test sets its own, amounts start from the seeds, 10 for a product and 5
 * for a variant, so a change to a SetUp changes the arithmetic of its tests.
 */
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
    // Adds a row to sale 77, the document number these tests pass to the movement. The caller
    // picks codigo, so that a test can delete one row by it.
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

    // The second call covers all three items again, so without the rollback products 1 and 2 would
    // stand at 6 and 4 when item 3 fails.
    item(3, 3, "-1");
    EXPECT_THROW(dm.AtualizaEstoqueFiscal("NFCE", 77, "S", "S"), std::runtime_error);
    EXPECT_EQ(fiscal(1), C("8"));
    EXPECT_EQ(fiscal(2), C("7"));
    EXPECT_EQ(fiscal(3), C("10"));
    EXPECT_FALSE(db.inTransaction());

    // Inside a caller's transaction the moves are the caller's: undone with it.
    db.execute("delete from NFCE_DETALHE where CODIGO = 3");
    {
        // The method joins the open transaction and neither commits nor ends it. tx goes out of
        // scope without a commit, so the 6 read inside the block is 8 again after it.
        pdv::db::Transaction tx(db);
        dm.AtualizaEstoqueFiscal("NFCE", 77, "S", "S");
        EXPECT_EQ(fiscal(1), C("6"));
        EXPECT_TRUE(db.inTransaction());
    }
    EXPECT_EQ(fiscal(1), C("8"));
}

// Each product moves once by the sum of its items, in slices of one
// statement: a composition, a service and a product that no longer exists
// stay as they are.
TEST_F(EstoqueFiscalTest, DocumentMovesEachProductBySumOfItsItems)
{
    pdv::backoffice::TDMEstoque dm(db);
    db.execute("update PRODUTO set COMPOSICAO = 'S' where CODIGO = 2");
    db.execute("update PRODUTO set SERVICO = 'S' where CODIGO = 3");
    {
        pdv::db::Transaction tx(db);
        // Fiscal stock starts as null, which the move counts as 0, and a null SERVICO counts as
        // not being a service.
        for (int p = 10; p < 260; ++p)
            db.execute("insert into PRODUTO (CODIGO, DESCRICAO, QTD_FISCAL, COMPOSICAO, SERVICO) values (:c, 'P', null, 'N', null)",
                       {{"c", p}});
        // Item keys follow the product numbers from 10 up, which leaves 1 to 6 free for the rows
        // added below.
        for (int p = 10; p < 260; ++p) item(p, p, "0.5");
        tx.commit();
    }
    item(1, 1, "2");
    item(2, 2, "3");
    item(3, 3, "1");
    item(4, 999, "1");
    item(5, 1, "1.5");
    item(6, 10, "0.25");
    dm.AtualizaEstoqueFiscal("NFCE", 77, "S", "S");
    // 10 - (2 + 1.5): the two rows of product 1 add up before the move.
    EXPECT_EQ(fiscal(1), C("6.5"));
    EXPECT_EQ(fiscal(2), C("10"));
    EXPECT_EQ(fiscal(3), C("10"));
    // From null: 0 - (0.5 + 0.25).
    EXPECT_EQ(fiscal(10), C("-0.75"));
    EXPECT_EQ(fiscal(259), C("-0.5"));
    // Entering the same document brings the stock back; a product that began as null ends at 0,
    // not null.
    dm.AtualizaEstoqueFiscal("NFCE", 77, "E", "S");
    EXPECT_EQ(fiscal(1), C("10"));
    EXPECT_EQ(fiscal(200), C("0"));
}

// The move is the same statement for any number of items: a document of
// one item, of 200 and of 201 (past the size of a list the engine reads at
// once), each with a kit, a product on two items and another document's
// items beside it, moves exactly its own products.
TEST_F(EstoqueFiscalTest, DocumentOfAnySizeMovesItsOwnProductsOnly)
{
    pdv::backoffice::TDMEstoque dm(db);
    db.execute("update PRODUTO set COMPOSICAO = 'S' where CODIGO = 2");  // the kit
    {
        pdv::db::Transaction tx(db);
        for (int p = 1000; p < 1202; ++p)
            db.execute("insert into PRODUTO (CODIGO, DESCRICAO, QTD_FISCAL, COMPOSICAO, SERVICO) values (:c, 'P', 10, 'N', 'N')",
                       {{"c", p}});
        tx.commit();
    }
    // Runs on across the three rounds, because the rows of earlier documents stay in the table and
    // their keys stay taken.
    int codigo = 1;
    for (const int n : {1, 200, 201}) {
        SCOPED_TRACE(n);
        // Documents 101, 300 and 301, with 1101, 1300 and 1301 for the other document, so no round
        // reads rows of another.
        const int doc = 100 + n;
        db.execute("update PRODUTO set QTD_FISCAL = 10");
        pdv::db::Transaction tx(db);
        auto linha = [&](int documento, int produto, const char* qtd) {
            db.execute("insert into NFCE_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, QTD) values (:c, :d, :p, :q)",
                       {{"c", codigo++}, {"d", documento}, {"p", produto}, {"q", pdv::db::fromCurrency(C(qtd))}});
        };
        linha(doc, 2, "1");      // the kit: no fiscal move of its own
        linha(doc, 1000, "1");   // twice: moves by the sum
        // n is the number of products that move, not of rows: with the kit and the second row of
        // product 1000 the document has n + 2 rows. For n = 1 this loop adds nothing.
        for (int i = 1; i < n; ++i) linha(doc, 1000 + i, "0.5");
        linha(doc, 1000, "2.25");
        linha(doc + 1000, 1201, "3");  // another document
        // Committed before the call, so the movement runs in a transaction of its own.
        tx.commit();
        dm.AtualizaEstoqueFiscal("NFCE", doc, "S", "S");
        EXPECT_EQ(fiscal(2), C("10"));
        EXPECT_EQ(fiscal(1000), C("6.75"));
        // Products 1001 to 1000 + n - 1 lost 0.5; the rest of the range must not move. With n =
        // 200, product 1199 is at 9.5 and 1200 still at 10.
        for (int i = 1; i < 201; ++i) EXPECT_EQ(fiscal(1000 + i), i < n ? C("9.5") : C("10")) << i;
        EXPECT_EQ(fiscal(1201), C("10"));
        EXPECT_EQ(fiscal(1), C("10"));
        dm.AtualizaEstoqueFiscal("NFCE", doc, "E", "S");
        EXPECT_EQ(fiscal(1000), C("10"));
        EXPECT_EQ(fiscal(1000 + n - 1), C("10"));
    }
}

}  // namespace

namespace {

// Bulk movements of purchases, returns and service orders on a small shop:
// products 1 and 2 are goods, 3 a service, 4 a composition of 2 x product 1.
class EstoqueDocumentosTest : public pdv::test::DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        produto(1, "N", "N");
        produto(2, "N", "N");
        produto(3, "N", "S");
        produto(4, "S", "N");
        // One unit of product 4 takes 2 of product 1, which is the factor behind the amounts
        // expected of product 1 below.
        db.execute("insert into PRODUTO_COMPOSICAO (CODIGO, FK_PRODUTO, ID_PRODUTO, QUANTIDADE) values (1, 4, 1, 2)");
        for (int g : {11, 12})
            db.execute("insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, QTD, PRECO) values (:g, 1, 5, 9.90)", {{"g", g}});
        db.execute("insert into EMPRESA (CODIGO, RAZAO, EXIBE_ESTOQUE_FISCAL) values (1, 'LOJA', 'S')");
        db.execute("insert into EMPRESA (CODIGO, RAZAO, EXIBE_ESTOQUE_FISCAL) values (2, 'OUTRA', 'N')");
    }
    void produto(int c, const char* composicao, const char* servico)
    {
        db.execute("insert into PRODUTO (CODIGO, DESCRICAO, QTD_ATUAL, QTD_FISCAL, COMPOSICAO, SERVICO) "
                   "values (:c, 'P', 10, 10, :comp, :s)",
                   {{"c", c}, {"comp", composicao}, {"s", servico}});
    }
    // Inserts one row into the given table, with CODIGO from chave and one placeholder per value:
    // {7, 1, 3} gives values (:c, :v0,:v1,:v2). The values must match colunas in number and order.
    // Table and column names go into the text because a bind parameter can only stand for a value.
    void linha(const char* tabela, const char* colunas, const QVariantList& v)
    {
        QStringList marcas;
        QVariantMap p;
        p["c"] = ++chave;
        for (int i = 0; i < v.size(); ++i) {
            marcas << ":v" + QString::number(i);
            p["v" + QString::number(i)] = v[i];
        }
        db.execute(QString("insert into %1 (CODIGO, %2) values (:c, %3)").arg(tabela, colunas, marcas.join(',')), p);
    }
    Currency col(const char* coluna, const char* tabela, int codigo)
    {
        return pdv::db::toCurrency(
            db.scalar(QString("select %1 from %2 where CODIGO = :c").arg(coluna, tabela), {{"c", codigo}}), 3);
    }
    Currency real(int p) { return col("QTD_ATUAL", "PRODUTO", p); }
    Currency fiscal(int p) { return col("QTD_FISCAL", "PRODUTO", p); }
    Currency grade(int g) { return col("QTD", "PRODUTO_GRADE", g); }
    // Counts rows over all tables of one test; gtest builds a new fixture for each test, so it
    // starts from 0 each time.
    int chave = 0;
};

TEST_F(EstoqueDocumentosTest, PurchaseEntersFiscalOnlyWhenCompanyKeepsItAndComesOutAgain)
{
    linha("COMPRA_ITENS", "FK_COMPRA, FK_PRODUTO, QTD", {7, 1, 3});
    linha("COMPRA_ITENS", "FK_COMPRA, FK_PRODUTO, QTD", {7, 2, 0});  // no quantity: skipped
    linha("COMPRA_ITENS", "FK_COMPRA, FK_PRODUTO, QTD", {7, 3, 4});  // a service: stays
    linha("COMPRA_ITENS", "FK_COMPRA, FK_PRODUTO, QTD", {8, 2, 6});  // another purchase

    // Fiscal stock moves only when both the company's flag and the argument are S; real stock goes
    // from 10 to 13 in the three cases.
    struct Caso {
        int empresa;
        const char* aFiscal;
        const char* real1;
        const char* fiscal1;
    } casos[] = {{1, "S", "13", "13"}, {1, "N", "13", "10"}, {2, "S", "13", "10"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.empresa) + c.aFiscal);
        pdv::backoffice::TDMEstoque dm(db, [&] { return c.empresa; });
        dm.AddEstoqueCompra(7, c.aFiscal);
        EXPECT_EQ(real(1), C(c.real1));
        EXPECT_EQ(fiscal(1), C(c.fiscal1));
        EXPECT_EQ(real(2), C("10"));
        EXPECT_EQ(real(3), C("10"));
        // Taken out with the same letter it went in with, which also returns the stock to 10 for
        // the next case.
        dm.RemoveEstoqueCompra(7, c.aFiscal);
        EXPECT_EQ(real(1), C("10"));
        EXPECT_EQ(fiscal(1), C("10"));
    }
}

TEST_F(EstoqueDocumentosTest, PurchaseVariantsMoveAndTakeThePurchasePrice)
{
    linha("COMPRA_GRADE", "FK_COMPRA, FK_PRODUTO, FK_GRADE, QTD, PRECO", {7, 1, 11, 2, 12.5});
    linha("COMPRA_GRADE", "FK_COMPRA, FK_PRODUTO, FK_GRADE, QTD, PRECO", {7, 1, 12, 1, 0});
    linha("COMPRA_GRADE", "FK_COMPRA, FK_PRODUTO, FK_GRADE, QTD, PRECO", {7, 1, 12, 0, 20});
    pdv::backoffice::TDMEstoque dm(db);
    dm.AddEstoqueGRadeCompra(7);
    EXPECT_EQ(grade(11), C("7"));
    EXPECT_EQ(grade(12), C("6"));
    EXPECT_EQ(col("PRECO", "PRODUTO_GRADE", 11), C("12.5"));
    EXPECT_EQ(col("PRECO", "PRODUTO_GRADE", 12), C("9.9"));  // price 0 and the empty row change no price
    // Removal takes the quantities back but not the price: variant 11 keeps 12.5.
    dm.RemoveEstoqueGRadeCompra(7);
    EXPECT_EQ(grade(11), C("5"));
    EXPECT_EQ(grade(12), C("5"));
    EXPECT_EQ(col("PRECO", "PRODUTO_GRADE", 11), C("12.5"));

    dm.ApagaCompra_GRade(7);
    EXPECT_EQ(db.scalar("select count(*) from COMPRA_GRADE where FK_COMPRA = 7").toInt(), 2);
}

TEST_F(EstoqueDocumentosTest, ReturnToSupplierLeavesRealStockWithComponents)
{
    linha("DEVOLUCAO_COMPRA_D", "FK_DEVOLUCAO_COMPRA_M, ID_PRODUTO, QTD_DEVOLVIDA", {5, 2, 4});
    linha("DEVOLUCAO_COMPRA_D", "FK_DEVOLUCAO_COMPRA_M, ID_PRODUTO, QTD_DEVOLVIDA", {5, 4, 1});  // 2 x product 1
    linha("DEVOLUCAO_COMPRA_D", "FK_DEVOLUCAO_COMPRA_M, ID_PRODUTO, QTD_DEVOLVIDA", {5, 1, 0});
    linha("DEVOLUCAO_COMPRA_GRADE", "FK_DEVOLUCAO, FK_PRODUTO, FK_GRADE, QTD_DEVOLVIDA", {5, 1, 11, 3});
    linha("DEVOLUCAO_COMPRA_GRADE", "FK_DEVOLUCAO, FK_PRODUTO, FK_GRADE, QTD_DEVOLVIDA", {5, 1, 12, 0});
    pdv::backoffice::TDMEstoque dm(db);
    dm.EstoqueDevCompra(5);
    EXPECT_EQ(real(2), C("6"));
    // The returned kit takes its 2 units from product 1, 10 - 2 x 1 = 8, and its own stock stays
    // at 10.
    EXPECT_EQ(real(1), C("8"));
    EXPECT_EQ(real(4), C("10"));
    EXPECT_EQ(fiscal(2), C("10"));
    dm.EstoqueGRadeDevCompra(5);
    EXPECT_EQ(grade(11), C("2"));
    EXPECT_EQ(grade(12), C("5"));
    dm.ApagaDevolucao_GRade(5);
    EXPECT_EQ(db.scalar("select count(*) from DEVOLUCAO_COMPRA_GRADE").toInt(), 1);
}

TEST_F(EstoqueDocumentosTest, ServiceOrderVariantsAndCancellation)
{
    linha("OS_DETALHE", "FK_OS_MASTER, FK_PRODUTO, FK_GRADE, QTD", {9, 1, 11, 2});
    linha("OS_DETALHE", "FK_OS_MASTER, FK_PRODUTO, FK_GRADE, QTD", {9, 4, 0, 1});
    linha("OS_DETALHE", "FK_OS_MASTER, FK_PRODUTO, FK_GRADE, QTD", {9, 3, 0, 1});
    pdv::backoffice::TDMEstoque dm(db);
    dm.EstoqueGradeOS(9, "S");
    EXPECT_EQ(grade(11), C("3"));
    EXPECT_EQ(grade(12), C("5"));
    dm.EstoqueGradeOS(9, "s");  // not a movement letter: nothing
    EXPECT_EQ(grade(11), C("3"));
    // Only variants moved until here, so real stock still stands at 10 and the cancellation adds 4
    // to product 1.
    dm.CancelaOS(9);
    EXPECT_EQ(real(1), C("14"));  // its own 2 and 2 x 1 of the composition
    EXPECT_EQ(real(4), C("10"));
    EXPECT_EQ(real(3), C("10"));
}

TEST_F(EstoqueDocumentosTest, RealMoveOfFiscalDocumentOutsideSales)
{
    // GERA_ES decides whether an item moves real stock; product 2, marked N, is left out of it and
    // still moves in the fiscal call.
    db.execute("insert into NFE_DETALHE (CODIGO, FKNFE, ID_PRODUTO, QTD, GERA_ES) values (1, 3, 1, 2, 'S')");
    db.execute("insert into NFE_DETALHE (CODIGO, FKNFE, ID_PRODUTO, QTD, GERA_ES) values (2, 3, 2, 5, 'N')");
    pdv::backoffice::TDMEstoque dm(db);
    dm.AtualizaEstoqueReal("NFE", 3, "S", 1);  // issued from a sale: moved with it
    EXPECT_EQ(real(1), C("10"));
    dm.AtualizaEstoqueReal("NFE", 3, "S", 0);
    EXPECT_EQ(real(1), C("8"));
    EXPECT_EQ(real(2), C("10"));
    dm.AtualizaEstoqueFiscal("NFE", 3, "S", "S");  // fiscal stock follows every item
    EXPECT_EQ(fiscal(1), C("8"));
    EXPECT_EQ(fiscal(2), C("5"));
    EXPECT_THROW(dm.AtualizaEstoqueReal("COMPRA", 3, "S", 0), std::runtime_error);
}

// A database failure on a later row (an amount past NUMERIC(18,4)) leaves
// none of the document's rows moved.
TEST_F(EstoqueDocumentosTest, FailureMidwayLeavesNothing)
{
    const QVariant muito = "99999999999999";
    // Each document puts a row that works before the row that overflows, so there is a move to
    // undo: it falls on product 1 or its variant 11, which the checks read at the end.
    linha("COMPRA_ITENS", "FK_COMPRA, FK_PRODUTO, QTD", {7, 1, 3});
    linha("COMPRA_ITENS", "FK_COMPRA, FK_PRODUTO, QTD", {7, 2, muito});
    linha("COMPRA_GRADE", "FK_COMPRA, FK_PRODUTO, FK_GRADE, QTD, PRECO", {7, 1, 11, 2, 30});
    linha("COMPRA_GRADE", "FK_COMPRA, FK_PRODUTO, FK_GRADE, QTD, PRECO", {7, 1, 12, muito, 0});
    linha("OS_DETALHE", "FK_OS_MASTER, FK_PRODUTO, FK_GRADE, QTD", {9, 4, 0, 1});
    linha("OS_DETALHE", "FK_OS_MASTER, FK_PRODUTO, FK_GRADE, QTD", {9, 2, 0, muito});
    linha("DEVOLUCAO_COMPRA_D", "FK_DEVOLUCAO_COMPRA_M, ID_PRODUTO, QTD_DEVOLVIDA", {5, 1, 1});
    linha("DEVOLUCAO_COMPRA_D", "FK_DEVOLUCAO_COMPRA_M, ID_PRODUTO, QTD_DEVOLVIDA", {5, 2, muito});
    db.execute("update PRODUTO_GRADE set QTD = 9200000000000000 where CODIGO = 12");
    // 900000000000000 + 99999999999999 is about 1e15, past 922337203685477.5807, the most a 64-bit
    // integer with four decimals holds.
    db.execute("update PRODUTO set QTD_ATUAL = 900000000000000, QTD_FISCAL = 900000000000000 where CODIGO = 2");
    pdv::backoffice::TDMEstoque dm(db, [] { return 1; });
    EXPECT_THROW(dm.AddEstoqueCompra(7, "S"), pdv::db::DbError);
    EXPECT_THROW(dm.AddEstoqueGRadeCompra(7), pdv::db::DbError);
    EXPECT_THROW(dm.CancelaOS(9), pdv::db::DbError);
    EXPECT_EQ(real(1), C("10"));
    EXPECT_EQ(fiscal(1), C("10"));
    EXPECT_EQ(grade(11), C("5"));
    EXPECT_EQ(col("PRECO", "PRODUTO_GRADE", 11), C("9.9"));
    EXPECT_FALSE(db.inTransaction());

    // A return subtracts, so this overflow needs a start near the negative end; the earlier calls
    // needed the positive one and had to run first.
    db.execute("update PRODUTO set QTD_ATUAL = -900000000000000 where CODIGO = 2");
    EXPECT_THROW(dm.EstoqueDevCompra(5), pdv::db::DbError);
    EXPECT_EQ(real(1), C("10"));
}

}  // namespace
