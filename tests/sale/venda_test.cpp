// Product lookups, item insertion rules, wholesale, stock and resuming the
// open sale, on a real database.
#include "SaleFixture.h"

#include "backoffice/uCadProduto.h"
#include "core/TefSeam.h"
#include "platform/ui/ModalTesting.h"

#include "platform/db/Query.h"
#include "sale/BuscaProduto.h"
#include "sale/ItensVenda.h"
#include "sale/Venda.h"
#include "support/Valores.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTest>

using pdv::Currency;
using namespace pdv::sale;

namespace {

// Shared state for the sale tests. venda and itens stay null until abre() runs, so inserir() must
// come after it, while the pure lookup tests work on a connection alone. itens is built on *venda
// and declared after it, so it is destroyed first.
class VendaTest : public pdv::test::SaleFixture {
protected:
    void SetUp() override
    {
        // The base fixture has to be up before the till is opened, because abreCaixaDireto()
        // belongs to it; a sale needs a till, and without one VendaExiste() yields 0.
        SaleFixture::SetUp();
        abreCaixaDireto();
    }
    // Sale record and items over the company's current settings.
    void abre()
    {
        // The settings are taken here, so a test calls empresa(...) before abre(). When a test
        // calls abre() again, both objects below are replaced, with the sale first because the
        // items are built on it.
        cfg = config();
        venda = std::make_unique<TVenda>(*dados, cfg);
        itens = std::make_unique<TItensVenda>(*dados, cfg, *venda, *dm);
        // Resumes the till's open sale or creates one. The returned code is dropped because the
        // tests read it later from venda->codigo().
        venda->VendaExiste();
    }
    // Exactly one match is expected. EXPECT is used because the fatal ASSERT macros cannot be used
    // in a function that returns a value; after a failed lookup the caller goes on with a default
    // Produto.
    Produto achar(const QString& codigo)
    {
        // The third argument turns on the fiscal-stock check, with which a description search also
        // lists products out of stock. The fourth lets the description match anywhere instead of
        // only at its start; it is off here.
        TBuscaProduto b(dados->Conexao, 1, true, false);
        auto r = b.BuscaProdutoCodigoBarras(codigo);
        EXPECT_EQ(r.size(), 1u) << codigo.toStdString();
        return r.empty() ? Produto{} : r.front();
    }
    // The price is the one asked at the till, not the registered one, so a lower price acts as a
    // discount and meets the discount limits. No rule is passed, so the default one applies:
    // checks on, and the shop's stock moves.
    ResultadoItem inserir(const QString& codigo, const char* preco, const char* qtd)
    {
        return itens->InsereItem(achar(codigo), codigo, {}, C(preco), C(qtd));
    }
    ConfigVenda cfg;
    std::unique_ptr<TVenda> venda;
    std::unique_ptr<TItensVenda> itens;
};

}  // namespace

TEST_F(VendaTest, CodeOrBarcodeNeverMixesTheTwo)
{
    produto(789123, "PRODUTO DE CODIGO 789123", "111", "5.00");
    produto(7, "AGUA MINERAL 500ML", "7891234567895", "2.00");
    produto(8, "SUCO", "15", "3.00");
    produto(15, "PRODUTO QUINZE", "999", "4.00");
    // The higher code is created first, so an answer in order of creation would give 41 and fail
    // the "555" case.
    produto(41, "REPETIDO B", "555", "4.00");
    produto(40, "REPETIDO A", "555", "4.00");
    TBuscaProduto b(dados->Conexao, 1, true, false);
    const struct {
        const char* codigo;
        int esperado;  // 0: nothing found
    } casos[] = {
        {"7891234567895", 7},  // the barcode, not product 789123 (its first six digits)
        {"7891239999999", 0},  // unknown 13-digit barcode: no product by its first digits
        {"15", 8},             // a barcode match wins over the code 15
        {"789123", 789123},    // short code without barcode match: by code
        {"7", 7},
        {"999999", 0},
        {"555", 40},  // one barcode on two products: the lowest code
    };
    for (const auto& c : casos) {
        const auto r = b.BuscaProdutoCodigoBarras(c.codigo);
        // An empty result counts as code 0, which no product here has, so found and not found
        // share one comparison.
        EXPECT_EQ(r.empty() ? 0 : r.front().codigo, c.esperado) << c.codigo;
    }
}

TEST_F(VendaTest, ScaleAndDescriptionLookups)
{
    // The scale prefix is the first seven digits of the 13-digit code read: 2000123 out of
    // 2000123012345. The remaining digits play no part in finding the product.
    produto(20, "PAO FRANCES", "", "16.90", "50", "PREFIXO_BALANCA='2000123'");
    produto(21, "PAO DE QUEIJO", "", "30.00");
    produto(22, "ARROZ", "", "20.00");
    produto(23, "PAO SEM ESTOQUE", "", "5.00", "0");
    TBuscaProduto b(dados->Conexao, 1, true, false);
    ASSERT_EQ(b.BuscaProdutoBalanca("2000123012345").size(), 1u);
    EXPECT_EQ(b.BuscaProdutoBalanca("2000123012345").front().codigo, 20);
    // One scale code on two products: the first by description.
    produto(26, "ZIMBRO", "", "9.00", "50", "PREFIXO_BALANCA='2000456'");
    produto(25, "MORTADELA", "", "9.00", "50", "PREFIXO_BALANCA='2000456'");
    ASSERT_EQ(b.BuscaProdutoBalanca("2000456012345").size(), 1u);
    EXPECT_EQ(b.BuscaProdutoBalanca("2000456012345").front().codigo, 25);
    const auto pao = b.BuscaProdutoDescricao("PAO");
    // Codes 20, 21 and 23 start with PAO, and 23 counts although its stock is 0. Results come by
    // description, so PAO DE QUEIJO leads although PAO FRANCES has the lower code.
    ASSERT_EQ(pao.size(), 3u);
    EXPECT_EQ(pao.front().descricao, "PAO DE QUEIJO");
    EXPECT_TRUE(b.BuscaProdutoDescricao("QUEIJO").empty());
    EXPECT_EQ(TBuscaProduto(dados->Conexao, 1, true, true).BuscaProdutoDescricao("QUEIJO").size(), 1u);
    // Without the fiscal-stock check only products in stock are listed.
    EXPECT_EQ(TBuscaProduto(dados->Conexao, 1, false, false).BuscaProdutoDescricao("PAO").size(), 2u);
    // "%" and "_" typed by the operator are characters of the description,
    // not LIKE wildcards ("%_%" would otherwise list, and sell, anything).
    produto(24, "PAOZINHO DOCE", "", "1.00");
    produto(27, "BOLO 50% CACAU", "", "12.00");
    produto(28, "PAO_DE_ALHO", "", "8.00");
    TBuscaProduto parte(dados->Conexao, 1, true, true);
    // Each text is searched from the start of the description and then anywhere in it. "PAO_D"
    // finds only PAO_DE_ALHO; as a wildcard the underscore would also match the space in PAO DE
    // QUEIJO and give 2. "50%" is found only inside BOLO 50% CACAU. The last text is a single
    // backslash, which must not act as an escape character either.
    const struct {
        const char* texto;
        size_t achados, achadosPorParte;
    } coringas[] = {{"PAO_D", 1, 1}, {"PAO%QUEIJO", 0, 0}, {"%QUEIJO", 0, 0}, {"_AO", 0, 0}, {"%_%", 0, 0},
                    {"PAOZ", 1, 1}, {"BOLO 50%", 1, 1}, {"50%", 0, 1}, {"_", 0, 1}, {"\\", 0, 0}};
    for (const auto& c : coringas) {
        EXPECT_EQ(b.BuscaProdutoDescricao(c.texto).size(), c.achados) << c.texto;
        EXPECT_EQ(parte.BuscaProdutoDescricao(c.texto).size(), c.achadosPorParte) << c.texto;
    }
    // A quote in the text is a value, never part of the statement.
    EXPECT_TRUE(b.BuscaProdutoDescricao("' OR 1=1 --").empty());
}

TEST_F(VendaTest, InsertionRefusalsLeaveTheSaleUnchanged)
{
    produto(1, "REFRIGERANTE", "100", "10.00", "5");
    produto(2, "SERVICO DE ENTREGA", "200", "10.00", "-3", "SERVICO='S'");
    produto(3, "CHOCOLATE", "300", "10.00", "100", "DESCONTO=10");
    // The promotion starts and ends today, so it is running on whatever day the test is run, and
    // both end dates count as part of it.
    produto(4, "PROMO", "400", "10.00", "100", "PRECO_PROMO_VAREJO=8, INICIO_PROMOCAO=CURRENT_DATE, FIM_PROMOCAO=CURRENT_DATE");
    produto(5, "NEGATIVO", "500", "10.00", "-1");
    produto(6, "BOMBOM", "600", "10.00", "100", "DESCONTO=12.5");
    // Needed for the two stock refusals below, and set before abre() so that the sale reads it.
    empresa("BLOQUEAR_ESTOQUE_NEGATIVO='S'");
    abre();
    // The limits behind the rows: product 3 allows 10%, so 9.00 is its lowest price and 8.99
    // fails; product 6 allows 12.5%, so 8.75 is the floor and 8.70 fails. A quantity of 9999.001
    // also exceeds the stock of 5 but gets the quantity message, so that check runs before the
    // stock check. Messages are compared whole, including the missing space in "de10%".
    const struct {
        const char *codigo, *preco, *qtd, *mensagem;
    } casos[] = {
        {"100", "0", "1", "Produto está com o preço inválido"},
        {"100", "10", "0", "Produto está com a quantidade inválida"},
        {"100", "10", "-1", "Produto está com a quantidade inválida"},
        {"100", "10", "9999.001", "Produto está com a quantidade inválida"},
        {"100", "10", "6", "Estoque insuficiente!"},
        {"500", "10", "1", "Estoque Negativo!"},
        {"300", "8.99", "1", "Desconto máximo para este produto é de10%"},
        {"600", "8.70", "1", "Desconto máximo para este produto é de12,5%"},
        {"400", "7.99", "1", "Não é permitido descontos para produtos em promoção!"},
    };
    for (const auto& c : casos) {
        const ResultadoItem r = inserir(c.codigo, c.preco, c.qtd);
        EXPECT_FALSE(r.gravado) << c.codigo << " " << c.qtd;
        EXPECT_EQ(r.mensagem, QString::fromUtf8(c.mensagem)) << c.codigo << " " << c.qtd;
    }
    // Checked once after all refusals: one that had left a row, moved stock or changed the total
    // would show up here.
    EXPECT_EQ(itens->itens().size(), 0u);
    EXPECT_EQ(estoque(1), C("5"));
    EXPECT_EQ(venda->totais().total, C("0"));
    // Accepted: the stock limit itself, a service without stock, the maximum discount.
    EXPECT_TRUE(inserir("100", "10", "5").gravado);
    EXPECT_TRUE(inserir("200", "10", "1").gravado);
    EXPECT_TRUE(inserir("300", "9.00", "1").gravado);
    EXPECT_TRUE(inserir("400", "8.00", "1").gravado);
    EXPECT_EQ(estoque(2), C("-3"));  // a service never moves
    // 5 x 10.00 + 10.00 + 9.00 + 8.00 = 77.00.
    EXPECT_EQ(venda->totais().total, C("77.00"));
}

TEST_F(VendaTest, QuantityLimitAndAbntItemValue)
{
    produto(1, "PARAFUSO", "100", "0.35", "100000");
    abre();
    // 9999 is the largest quantity accepted, and the limit is per item: the next line adds more of
    // the same product and still goes in.
    EXPECT_TRUE(inserir("100", "0.35", "9999").gravado);
    EXPECT_TRUE(inserir("100", "0.35", "0.015").gravado);  // 0.00525 -> 0.01
    const auto l = itens->itens();
    ASSERT_EQ(l.size(), 2u);
    // 9999 x 0.35 = 3499.65 exactly. The second item is 0.00525: the digit 5 is followed by
    // something other than zero, so ABNT rounding goes up to 0.01, where cutting the digits would
    // give 0.00.
    EXPECT_EQ(l[0].valorItem, C("3499.65"));
    EXPECT_EQ(l[1].valorItem, C("0.01"));
    EXPECT_EQ(l[1].item, 2);
    EXPECT_EQ(venda->totais().subtotal, C("3499.66"));
}

// The header's totals as the items and the header's surcharge make them; the
// discount percentage with two decimals (and 0 again once the discount is
// gone); a sale that is not there gets the items' sums and nothing written.
TEST_F(VendaTest, HeaderTotalsAndDiscountPercentage)
{
    produto(1, "CADERNO", "100", "10.00", "100");
    abre();
    ASSERT_TRUE(inserir("100", "10.00", "3").gravado);
    const int v = venda->codigo();
    // Total is subtotal minus discount plus surcharge: 30.00 - 1.00 + 2.50 = 31.50. The percentage
    // is the discount over the subtotal and leaves the surcharge out: 1.00 / 30.00 gives 3.33. The
    // last row puts both back to zero, which must also clear the 66.67 and 0.03 stored by earlier
    // rows.
    const struct {
        const char *desconto, *acrescimo, *total, *percentual;
    } casos[] = {
        {"1.00", "2.50", "31.50", "3.33"},   // 3,3333
        {"20.00", "0", "10.00", "66.67"},    // 66,6667
        {"0.01", "0", "29.99", "0.03"},      // 0,0333
        {"0", "0", "30.00", "0"},
    };
    for (const auto& c : casos) {
        // The rows are written directly, so the header is stale until RecalculaTotais runs. TOTAL
        // is set along with VDESCONTO to keep the rule that an item's total is its value minus its
        // discount.
        db.execute("update VENDAS_DETALHE set VDESCONTO = :d, TOTAL = VALOR_ITEM - :d where FKVENDA = :v",
                   {{"d", c.desconto}, {"v", v}});
        db.execute("update VENDAS_MASTER set ACRESCIMO = :a where CODIGO = :v", {{"a", c.acrescimo}, {"v", v}});
        const TotaisVenda t = venda->RecalculaTotais(v);
        EXPECT_EQ(t.subtotal, C("30.00")) << c.desconto;
        EXPECT_EQ(t.total, C(c.total)) << c.desconto;
        EXPECT_EQ(t.itens, 1);
        // The header is read back from the table because the returned totals alone would not show
        // that they had been stored.
        pdv::db::Query q(db, "select SUBTOTAL, DESCONTO, TOTAL, PERCENTUAL from VENDAS_MASTER where CODIGO = :v");
        q.setParam("v", v);
        q.open();
        EXPECT_EQ(q.currency("SUBTOTAL"), C("30.00"));
        EXPECT_EQ(q.currency("DESCONTO"), C(c.desconto));
        EXPECT_EQ(q.currency("TOTAL"), C(c.total)) << c.desconto;
        EXPECT_EQ(q.currency("PERCENTUAL"), C(c.percentual)) << c.desconto;
    }
    // A sale code with no header row. Moving the item to it gives the recalculation something to
    // sum while there is no header to update.
    const int semVenda = v + 1000;
    db.execute("update VENDAS_DETALHE set FKVENDA = :o where FKVENDA = :v", {{"o", semVenda}, {"v", v}});
    const TotaisVenda t = venda->RecalculaTotais(semVenda);
    EXPECT_EQ(t.subtotal, C("30.00"));
    EXPECT_EQ(t.itens, 1);
    EXPECT_EQ(db.scalar("select count(*) from VENDAS_MASTER where CODIGO = :o", {{"o", semVenda}}).toInt(), 0);
}

TEST_F(VendaTest, WholesaleCountsAllItemsOfTheProductTogether)
{
    produto(1, "CERVEJA LATA", "100", "10.00", "100", "QTD_ATACADO=10, PRECO_ATACADO=8");
    abre();
    // Four units stay below the ten needed, so 40.00. The next six bring the product to ten across
    // two items, and both drop to 8.00: 32.00 + 48.00 = 80.00. Neither item reaches ten alone.
    ASSERT_TRUE(inserir("100", "10.00", "4").gravado);
    EXPECT_EQ(venda->totais().total, C("40.00"));
    ASSERT_TRUE(inserir("100", "10.00", "6").gravado);
    for (const ItemVenda& i : itens->itens()) {
        EXPECT_EQ(i.preco, C("8.00"));
        EXPECT_EQ(i.total, i.valorItem);
    }
    EXPECT_EQ(venda->totais().total, C("80.00"));
    // A discount on an item survives the re-price: TOTAL = VALOR_ITEM - VDESCONTO.
    db.execute("update VENDAS_DETALHE set VDESCONTO = 1.50 where ITEM = 1");
    // The update above changed only VDESCONTO, so item 1 still held a total of 32.00. After this
    // insertion it must be 32.00 - 1.50 = 30.50, and the sale 30.50 + 48.00 + 8.00 = 86.50.
    ASSERT_TRUE(inserir("100", "8.00", "1").gravado);
    const auto l = itens->itens();
    EXPECT_EQ(l[0].total, C("30.50"));
    EXPECT_EQ(venda->totais().total, C("86.50"));
}

TEST_F(VendaTest, StockLeavesOnInsertionAndComesBackOnDeletion)
{
    produto(1, "KIT CAFE", "100", "30.00", "0", "COMPOSICAO='S'");
    produto(2, "CAFE 500G", "200", "15.00", "10");
    produto(3, "XICARA", "300", "5.00", "10");
    // FK_PRODUTO is the kit, ID_PRODUTO the component and QUANTIDADE the units per kit. Two kits
    // therefore take two packs of coffee and four cups.
    db.execute("insert into PRODUTO_COMPOSICAO (CODIGO, FK_PRODUTO, ID_PRODUTO, QUANTIDADE) values (1, 1, 2, 1)");
    db.execute("insert into PRODUTO_COMPOSICAO (CODIGO, FK_PRODUTO, ID_PRODUTO, QUANTIDADE) values (2, 1, 3, 2)");
    abre();
    ASSERT_TRUE(inserir("100", "30.00", "2").gravado);
    ASSERT_TRUE(inserir("300", "5.00", "1").gravado);
    EXPECT_EQ(estoque(1), C("0"));  // a kit has no stock of its own
    EXPECT_EQ(estoque(2), C("8"));
    EXPECT_EQ(estoque(3), C("5"));  // 2 kits x 2 cups + 1 cup
    // ExcluiItem takes the row's CODIGO, not its position in the sale, and returns an empty text
    // on success. The range expression is evaluated once, before the first deletion.
    for (const ItemVenda& i : itens->itens()) EXPECT_TRUE(itens->ExcluiItem(i.codigo).isEmpty());
    EXPECT_EQ(estoque(2), C("10"));
    EXPECT_EQ(estoque(3), C("10"));
    EXPECT_EQ(venda->totais().total, C("0"));
}

// What an item's writing does besides its row is the caller's rule: the
// checks, whether stock moves and which stock (the shop's or the fiscal
// one), on insertion and on deletion alike; kit rows go with the stock.
TEST_F(VendaTest, TheCallersRuleDecidesChecksAndStock)
{
    produto(1, "REFRIGERANTE", "100", "10.00", "5");
    produto(2, "KIT CAFE", "200", "30.00", "100", "COMPOSICAO='S'");
    produto(3, "CAFE 500G", "300", "15.00", "10");
    db.execute("insert into PRODUTO_COMPOSICAO (CODIGO, FK_PRODUTO, ID_PRODUTO, QUANTIDADE) values (1, 2, 3, 1)");
    empresa("BLOQUEAR_ESTOQUE_NEGATIVO='S'");
    abre();
    // Reads the fiscal stock, which is kept apart from the one estoque() reads. Both start at the
    // quantity given to produto(), so a movement on the wrong one shows at once.
    const auto fiscal = [&](int p) {
        return pdv::db::toCurrency(db.scalar("select QTD_FISCAL from PRODUTO where CODIGO = :c", {{"c", p}}), 3);
    };
    const auto kits = [&] { return db.scalar("select count(*) from VENDAS_COMPOSICAO").toInt(); };
    // Six units are asked of a product with five. With the checks on it is refused and both stocks
    // stay at 5; without them the stock named by the rule goes to 5 - 6 = -1 and the other stays.
    // A kit of 2 takes two of product 3, 10 to 8, unless the rule moves no stock, in which case no
    // kit rows are written either.
    const struct {
        const char* caso;
        RegraItem regra;
        bool gravado;  // 6 units of a product with 5 in stock
        const char *real, *fiscal;  // product 1 after the insertion
        int linhasKit;  // kit rows after a kit of 2
        const char* componente;  // product 3's stock of the rule after the kit
    } casos[] = {
        {"counter", {}, false, "5", "5", 1, "8"},
        {"no checks", {.valida = false}, true, "-1", "5", 1, "8"},
        {"no stock", {.valida = false, .moveEstoque = false}, true, "5", "5", 0, "10"},
        {"fiscal stock", {.valida = false, .estoque = "F"}, true, "5", "-1", 1, "8"},
    };
    for (const auto& c : casos) {
        // Taken in each case, so that the end of the case can show the deletions restored exactly
        // what was there before.
        const auto antes1 = estoque(1), antesF1 = fiscal(1);
        const ResultadoItem r = itens->InsereItem(achar("100"), "100", {}, C("10.00"), C("6"), 0, 0, 0, c.regra);
        EXPECT_EQ(r.gravado, c.gravado) << c.caso;
        EXPECT_EQ(estoque(1), C(c.real)) << c.caso;
        EXPECT_EQ(fiscal(1), C(c.fiscal)) << c.caso;
        // The kit goes in under all four rules: it has 100 in stock, so even the checks of the
        // default rule let it pass.
        const ResultadoItem k = itens->InsereItem(achar("200"), "200", {}, C("30.00"), C("2"), 0, 0, 0, c.regra);
        ASSERT_TRUE(k.gravado) << c.caso;
        EXPECT_EQ(kits(), c.linhasKit) << c.caso;
        EXPECT_EQ(c.regra.estoque == "F" ? fiscal(3) : estoque(3), C(c.componente)) << c.caso;
        // Deleting with the same rule gives back what the insertion took.
        for (const ItemVenda& i : itens->itens()) EXPECT_TRUE(itens->ExcluiItem(i.codigo, c.regra).isEmpty()) << c.caso;
        EXPECT_EQ(estoque(1), antes1) << c.caso;
        EXPECT_EQ(fiscal(1), antesF1) << c.caso;
        EXPECT_EQ(estoque(3), C("10")) << c.caso;
        EXPECT_EQ(fiscal(3), C("10")) << c.caso;
        // Deletion must also remove the kit rows; any left over would add to the next case's
        // count.
        EXPECT_EQ(kits(), 0) << c.caso;
    }
}

TEST_F(VendaTest, FiscalRecordRefusesItemsAndDeletions)
{
    produto(1, "ARROZ", "100", "20.00");
    abre();
    ASSERT_TRUE(inserir("100", "20.00", "1").gravado);
    db.execute("insert into NFCE_MASTER (CODIGO, FKEMPRESA, NUMERO, FK_VENDA, SITUACAO) values (1, 1, 55, :v, 'O')",
               {{"v", venda->codigo()}});
    EXPECT_TRUE(inserir("100", "20.00", "1").gravado);  // 'O' still accepts items
    // The same record moves from 'O' to 'T', and from then on both directions are closed: no item
    // goes in and none comes out.
    db.execute("update NFCE_MASTER set SITUACAO = 'T'");
    const ResultadoItem r = inserir("100", "20.00", "1");
    EXPECT_FALSE(r.gravado);
    EXPECT_TRUE(r.mensagem.contains("NFC-e Número: 55")) << r.mensagem.toStdString();
    // The deletion has its own wording, with no space before the number, so it is matched
    // separately from the insertion's message.
    EXPECT_TRUE(itens->ExcluiItem(itens->itens().front().codigo).contains("NFC-e número55"));
    EXPECT_EQ(itens->itens().size(), 2u);
    // The two items accepted before the change took one unit each from 100; the refused insertion
    // and the refused deletion moved nothing.
    EXPECT_EQ(estoque(1), C("98"));
}

// The sale's guards come before the item's own refusals, whichever the item
// meets: a sale finished, cancelled or with a numbered fiscal record takes
// no item and says so; a fiscal record without a number bars nothing.
TEST_F(VendaTest, SaleGuardsComeBeforeTheItemsOwnRefusals)
{
    produto(1, "ARROZ", "100", "20.00");
    abre();
    const int v = venda->codigo();
    // 'X' is the open state. An empty situacao is stored as null and counts as not open. An empty
    // nfce means no fiscal record at all, while "0" means a record whose number is zero. The rows
    // with price 0 break two rules at once, and the message shows which is checked first.
    const struct {
        const char *nome, *situacao, *nfce, *preco;
        bool gravado, fechada;
        const char* mensagem;
    } casos[] = {
        {"finalizada", "F", "", "20.00", false, true, "não está mais aberta"},
        {"finalizada, preço inválido", "F", "", "0", false, true, "não está mais aberta"},
        {"cancelada, preço inválido", "C", "", "0", false, true, "não está mais aberta"},
        {"sem situação", "", "", "20.00", false, true, "não está mais aberta"},
        {"NFC-e, preço inválido", "X", "55", "0", false, false, "NFC-e Número: 55"},
        {"NFC-e sem número", "X", "0", "20.00", true, false, ""},
        {"aberta, preço inválido", "X", "", "0", false, false, "Produto está com o preço inválido"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The rows are deleted directly, without ExcluiItem, so no stock is given back; the end of
        // the loop therefore sets it to 100 again.
        db.execute("delete from NFCE_MASTER");
        db.execute("delete from VENDAS_DETALHE");
        db.execute("update VENDAS_MASTER set SITUACAO = nullif(:s, '') where CODIGO = :v", {{"s", c.situacao}, {"v", v}});
        if (*c.nfce)
            db.execute("insert into NFCE_MASTER (CODIGO, FKEMPRESA, NUMERO, FK_VENDA, SITUACAO) values (1, 1, :n, :v, 'T')",
                       {{"n", c.nfce}, {"v", v}});
        const ResultadoItem r = inserir("100", c.preco, "1");
        EXPECT_EQ(r.gravado, c.gravado);
        // vendaFechada is set only when the sale itself is no longer open. A refusal over a fiscal
        // record or a price leaves it false, so a caller can tell the two apart.
        EXPECT_EQ(r.vendaFechada, c.fechada);
        EXPECT_TRUE(r.mensagem.contains(QString::fromUtf8(c.mensagem))) << r.mensagem.toStdString();
        EXPECT_EQ(db.scalar("select count(*) from VENDAS_DETALHE").toInt(), c.gravado ? 1 : 0);
        EXPECT_EQ(estoque(1), C(c.gravado ? "99" : "100"));
        db.execute("update PRODUTO set QTD_ATUAL = 100 where CODIGO = 1");
    }
}

// Two hundred items with wholesale re-prices, item discounts, a surcharge on
// the header and deleted items: after every step the header holds what the
// items sum to, and each insertion hands back those same totals.
TEST_F(VendaTest, HeaderTotalsStayTheItemSumsOverALongSale)
{
    produto(1, "CERVEJA LATA", "100", "10.00", "100000", "QTD_ATACADO=12, PRECO_ATACADO=7.99");
    produto(2, "AGUA", "200", "2.35", "100000");
    produto(3, "SUCO", "300", "6.49", "100000", "DESCONTO=50, QTD_ATACADO=5, PRECO_ATACADO=5.55");
    empresa("DESCONTO_MAXIMO = 30");
    abre();
    const int v = venda->codigo();
    db.execute("update VENDAS_MASTER set ACRESCIMO = 1.25 where CODIGO = :v", {{"v", v}});
    // Compares three things: the item sums computed by the database, the stored header and the
    // totals handed back. The header total is the item totals plus the fixed surcharge of 1.25.
    // With contados false the item count in t is not compared.
    const auto confere = [&](const TotaisVenda& t, int passo, bool contados = true) {
        pdv::db::Query s(db, "select coalesce(sum(VALOR_ITEM), 0) as SUB, coalesce(sum(VDESCONTO), 0) as DES, "
                             "coalesce(sum(TOTAL), 0) as TOT, count(*) as N from VENDAS_DETALHE where FKVENDA = :v");
        s.setParam("v", v);
        s.open();
        pdv::db::Query m(db, "select SUBTOTAL, DESCONTO, TOTAL, PERCENTUAL from VENDAS_MASTER where CODIGO = :v");
        m.setParam("v", v);
        m.open();
        const Currency sub = s.currency("SUB"), des = s.currency("DES");
        EXPECT_EQ(m.currency("SUBTOTAL"), sub) << passo;
        EXPECT_EQ(m.currency("DESCONTO"), des) << passo;
        EXPECT_EQ(m.currency("TOTAL"), s.currency("TOT") + C("1.25")) << passo;
        // The percentage is worked out here from the raw sums. A subtotal of zero, as in a sale
        // with no items, gives 0 instead of a division by zero.
        EXPECT_EQ(m.currency("PERCENTUAL"), sub > Currency(0) ? des.mul(Currency(100)).div(sub).rounded(2, pdv::Rounding::HalfAwayFromZero)
                                                                  : Currency(0)) << passo;
        EXPECT_EQ(t.subtotal, m.currency("SUBTOTAL")) << passo;
        EXPECT_EQ(t.total, m.currency("TOTAL")) << passo;
        if (contados) { EXPECT_EQ(t.itens, s.asInt("N")) << passo; }
    };
    const char* codigos[] = {"100", "200", "300"};
    const char* precos[] = {"10.00", "2.35", "6.49"};
    const char* qtds[] = {"1", "0.355", "2"};
    int repreco = 0;
    for (int i = 0; i < 200; ++i) {
        const int k = i % 3;
        // The product changes on each step and the quantity every third step, so each product
        // meets all three quantities. One round of nine steps adds 3.355 units per product.
        // Product 1 passes its 12 units at i = 33, and product 3 its 5 units at i = 17, so
        // re-prices happen in the middle of the sale.
        const ResultadoItem r = inserir(codigos[k], precos[k], qtds[(i / 3) % 3]);
        ASSERT_TRUE(r.gravado) << i << r.mensagem.toStdString();
        repreco += int(r.reprecificados.size());
        confere(r.totais, i);
        // Hits i = 2, 14, 26 and so on, and only product 3. From 6.49 down to 5.00 is about 23%,
        // inside both the company's 30% and the product's 50%.
        if (k == 2 && i % 4 == 2) {
            EXPECT_EQ(itens->AplicaDescontoItem(r.novo.codigo, C("5.00")), "") << i;
            confere(venda->totais(), i, false);
        }
        // Hits i = 7, 30, 53 and so on. Step 122 meets both conditions, so an item that carries a
        // discount is deleted too. The header after a deletion is checked by the next insertion's
        // confere.
        if (i % 23 == 7) { EXPECT_TRUE(itens->ExcluiItem(r.novo.codigo).isEmpty()) << i; }
    }
    confere(venda->RecalculaTotais(v), 200);
    // Every item of a product at the wholesale price once its quantity is
    // reached, and each later item writes only itself again.
    for (const ItemVenda& i : itens->itens())
        if (i.produto == 1) { EXPECT_EQ(i.preco, C("7.99")); }
    // Both bounds matter. Zero would mean the wholesale price never reached earlier items;
    // rewriting all earlier items of a product on each insertion would go far beyond 200.
    EXPECT_GT(repreco, 0);
    EXPECT_LT(repreco, 200);
}

TEST_F(VendaTest, OpenSaleIsFoundAgainAfterRestart)
{
    produto(1, "ARROZ", "100", "20.00");
    abre();
    const int codigo = venda->codigo();
    ASSERT_GT(codigo, 0);
    ASSERT_TRUE(inserir("100", "20.00", "2").gravado);
    // A second program on the same database (the first one was killed).
    auto outra = openAnother();
    pdv::core::TDados d2;
    d2.Conexao.setParams(outra->params());
    // A separate connection to the same database, so what this program finds can only come from
    // stored data, not from the objects of the first one.
    d2.Conexao.open();
    d2.idEmpresa = 1;
    d2.idUsuario = 1;
    d2.idCaixa = 2;
    d2.Lote = 1;
    d2.FTIpoPDV = "PDV";
    d2.TerminalCaixa = true;
    pdv::backoffice::TDMEstoque dm2(d2.Conexao);
    TVenda v2(d2, cfg);
    TItensVenda i2(d2, cfg, v2, dm2);
    // The same code must come back: a different one would mean a second sale was opened beside the
    // first, leaving its items behind.
    EXPECT_EQ(v2.VendaExiste(), codigo);
    ASSERT_EQ(i2.itens().size(), 1u);
    EXPECT_EQ(i2.itens().front().total, C("40.00"));
    EXPECT_EQ(v2.totais().total, C("40.00"));
    // No till: neither resumed nor created.
    d2.idCaixa = 0;
    EXPECT_EQ(v2.VendaExiste(), 0);
    // After a concluded closing the leftover is swept and a new sale starts.
    // It goes back to the final consumer (here a customer had been chosen).
    d2.idCaixa = 2;
    db.execute("insert into PESSOA (CODIGO, EMPRESA, RAZAO, CLI, ATIVO) values (7, 1, 'JOSE', 'S', 'S')");
    db.execute("update VENDAS_MASTER set ID_CLIENTE = 7 where CODIGO = :c", {{"c", codigo}});
    // A higher code shows that a sale was really created. The old one ends as 'F' without passing
    // through preparaFinalizacao here, and its customer 7 is replaced by the default one.
    EXPECT_GT(v2.IniciaNovaVenda(), codigo);
    EXPECT_EQ(db.scalar("select SITUACAO from VENDAS_MASTER where CODIGO = :c", {{"c", codigo}}).toString(), "F");
    EXPECT_EQ(db.scalar("select ID_CLIENTE from VENDAS_MASTER where CODIGO = :c", {{"c", codigo}}).toInt(), cfg.clientePadrao);
}

TEST_F(VendaTest, FinishAndCancel)
{
    produto(1, "ARROZ", "100", "20.00");
    abre();
    // preparaFinalizacao returns a text when something stops the closing and no value when it may
    // go on. An empty sale is stopped; with one item in, the same call passes and the header
    // carries the consumer's name.
    EXPECT_EQ(venda->preparaFinalizacao().value_or(""), "Digite os itens!");
    ASSERT_TRUE(inserir("100", "20.00", "3").gravado);
    EXPECT_FALSE(venda->preparaFinalizacao().has_value());
    EXPECT_EQ(db.scalar("select NOME from VENDAS_MASTER where CODIGO = :c", {{"c", venda->codigo()}}).toString(),
              "Consumidor Final");
    // cancela works through the items object, which is how the three units return: 100 - 3 + 3 =
    // 100. An empty text means cancelled.
    EXPECT_TRUE(venda->cancela(*itens).isEmpty());
    EXPECT_EQ(db.scalar("select SITUACAO from VENDAS_MASTER where CODIGO = :c", {{"c", venda->codigo()}}).toString(), "C");
    EXPECT_EQ(estoque(1), C("100"));
}

namespace {
// The run's TEF as F6 reaches it: the cancellations asked, answered as set.
struct TefCancela : pdv::core::TefFrontEnd {
    bool GetIniciado() override { return true; }
    void ConfigurarTEF(const pdv::core::TefConfiguracao&) override {}
    void AtivarTEF(int) override {}
    // Three outcomes: no value means the card was cancelled, a text is the refusal, and an
    // exception stands for an answer that never came. The request is recorded before any of them,
    // so pedidos also counts those that failed.
    std::optional<QString> CancelarCartao(const pdv::core::CartaoDaLinha& c) override
    {
        pedidos.push_back(c);
        if (falha) throw std::runtime_error("sem resposta do gerenciador");
        return recusa;
    }
    std::vector<pdv::core::CartaoDaLinha> pedidos;
    std::optional<QString> recusa;
    bool falha = false;
};
}  // namespace

// F6 with money the shop holds: a card approved through the TEF is cancelled
// there first, with the line's NSU, network, amount and approval time, and
// its line cleared; a card the TEF did not cancel, one it cannot cancel (a
// cloud POS's, no TEF on the terminal) or a received PIX stops it, and the
// sale stays open with its items and its line.
TEST_F(VendaTest, CancelaDevolveOCartaoOuRecusa)
{
    produto(1, "ARROZ", "100", "20.00");
    // An empty message marks the case that must succeed. The others are matched with contains, so
    // some rows give the whole text and others only the part that sets the case apart.
    const struct {
        const char* nome;
        const char* indice;  // the line's TEF index (nullptr: a cloud POS's line)
        bool temTef, pix, falha;
        std::optional<QString> recusa;
        const char* mensagem;  // empty: cancelled
    } casos[] = {
        {"cancelado no TEF", "03", true, false, false, std::nullopt, ""},
        {"recusado pelo TEF", "03", true, false, false, QString("o TEF recusou o cancelamento: NEGADO"),
         "O cartão de R$ 60,00 (NSU 778899) não foi estornado: o TEF recusou o cancelamento: NEGADO\nA venda não foi "
         "cancelada."},
        {"TEF sem resposta", "04", true, false, true, std::nullopt,
         "não foi estornado: sem resposta do gerenciador\nConfira o cartão pela função administrativa do TEF (Ctrl+T)."},
        {"sem TEF no terminal", "03", false, false, false, std::nullopt,
         "não foi estornado: cancele-o primeiro pela função administrativa do TEF (Ctrl+T)."},
        {"POS da nuvem", nullptr, true, false, false, std::nullopt, "pela função administrativa do TEF (Ctrl+T)"},
        {"PIX recebido", "03", true, true, false, std::nullopt,
         "Esta venda tem um PIX recebido de R$ 60,00 (identificador E0001).\nDevolva o PIX ao cliente antes de cancelar a "
         "venda."},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        abre();
        // Read again in each case because the refused cancellations keep their three units out:
        // the second case leaves 97, and the third starts from there.
        const Currency antes = estoque(1);
        ASSERT_TRUE(inserir("100", "20.00", "3").gravado);
        const int v = venda->codigo();
        // The sale's code doubles as the payment row's key, which stays unique because each case
        // has a new sale. The amount is the sale's whole value, 3 x 20.00. A null QVariant of type
        // QString stores a null INDICE for the cloud POS case.
        db.execute("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, FEZ_TEF, NSU, REDE, "
                   "CODIGOAUTORIZACAO, INDICE, DT_TEF) values (:v, :v, 2, 'C', 60, 'S', '778899', 'REDE', 'AUT1', :i, "
                   "'2026-03-02 10:20:30')",
                   {{"v", v}, {"i", k.indice ? QVariant(QString(k.indice)) : QVariant(QMetaType(QMetaType::QString))}});
        if (k.pix)
            db.execute("insert into PIX (CODIGO, FK_VENDA, FK_VENDA_FPG, ID_PIX, VALOR) values (:v, :v, :v, 'E0001', 60)",
                       {{"v", v}});
        TefCancela tef;
        tef.recusa = k.recusa;
        tef.falha = k.falha;
        // A null front end stands for a terminal without TEF; the cancellation must then refuse
        // instead of asking.
        const QString erro = venda->cancela(*itens, k.temTef ? &tef : nullptr);
        // Joins flag, NSU and status into one text to compare. The coalesce calls are needed
        // because one null would make the whole concatenation null. "N//CANCELADO" thus means flag
        // off, NSU cleared and status set.
        const QString linha = db.scalar("select FEZ_TEF || '/' || coalesce(NSU, '') || '/' || coalesce(TEF_STATUS, '') "
                                        "from VENDAS_FPG where CODIGO = :v", {{"v", v}}).toString();
        const QString situacao = db.scalar("select SITUACAO from VENDAS_MASTER where CODIGO = :v", {{"v", v}}).toString();
        if (!*k.mensagem) {
            EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
            ASSERT_EQ(tef.pedidos.size(), 1u);
            const auto& c = tef.pedidos[0];
            EXPECT_EQ(c.linha, v);
            EXPECT_EQ(c.nsu + "/" + c.rede + "/" + c.autorizacao, "778899/REDE/AUT1");
            EXPECT_EQ(c.valor, C("60"));
            EXPECT_EQ(c.data, QDateTime(QDate(2026, 3, 2), QTime(10, 20, 30)));
            EXPECT_EQ(situacao, "C");
            EXPECT_EQ(linha, "N//CANCELADO");
            EXPECT_EQ(estoque(1), antes);
            continue;
        }
        EXPECT_TRUE(erro.contains(QString::fromUtf8(k.mensagem))) << erro.toStdString();
        // The TEF is asked only when there is one, the line has an index and no PIX was received.
        // The PIX must stop the cancellation before the card is touched, or the card would be
        // refunded on a sale that stays open.
        EXPECT_EQ(tef.pedidos.size(), k.temTef && k.indice && !k.pix ? 1u : 0u);
        EXPECT_EQ(situacao, "X");
        // An answer not known leaves the line saying its cancellation was asked.
        EXPECT_EQ(linha, k.falha ? "S/778899/CANCELANDO" : "S/778899/");
        EXPECT_EQ(itens->itens().size(), 1u);
        // A refused cancellation must not return stock: the three units stay out with the item
        // still in the sale.
        EXPECT_EQ(estoque(1), antes - C("3"));
        // The next case starts on a sale of its own.
        db.execute("update VENDAS_MASTER set SITUACAO = 'F' where CODIGO = :v", {{"v", v}});
    }
}

TEST_F(VendaTest, StockModuleRules)
{
    produto(1, "ARROZ", "100", "20.00", "10");
    produto(2, "SERVICO", "200", "20.00", "10", "SERVICO='S'");
    db.execute("insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, QTD, PRECO) values (5, 1, 10, 20)");
    // The quantities are the new and the old one, and the difference moves: 10 - 4 = 6 enters, so
    // 10 becomes 16. On the next call the new quantity is below the old, which is an error and not
    // a movement the other way.
    dm->AtualizaEstoque(1, C("10"), C("4"), "E", "R");
    EXPECT_EQ(estoque(1), C("16"));
    EXPECT_THROW(dm->AtualizaEstoque(1, C("4"), C("10"), "E", "R"), std::runtime_error);
    dm->AtualizaEstoque(1, C("20"), C("0"), "S", "R");  // may go negative
    EXPECT_EQ(estoque(1), C("-4"));
    dm->AtualizaEstoque(1, C("5"), C("0"), "e", "R");   // lower-case letter: nothing
    dm->AtualizaEstoque(1, C("5"), C("0"), "E", "X");
    EXPECT_EQ(estoque(1), C("-4"));
    // A service ignores the movement even when the letters are valid.
    dm->AtualizaEstoque(2, C("5"), C("0"), "S", "R");
    EXPECT_EQ(estoque(2), C("10"));
    // Fiscal stock is still 10 after all the movements above, since those named the other stock;
    // taking 3 leaves 7.
    dm->AtualizaEstoque(1, C("3"), C("0"), "S", "F");
    EXPECT_EQ(pdv::db::toCurrency(db.scalar("select QTD_FISCAL from PRODUTO where CODIGO = 1"), 3), C("7"));
    // The grid's own quantity goes 10 - 2 + 1 = 9. The entry also carries a price, 12.5, which
    // replaces the 20 it was created with.
    dm->AtualizaGrade(1, 5, C("2"), "S", C("0"));
    dm->AtualizaGrade(1, 5, C("1"), "E", C("12.5"));
    EXPECT_EQ(pdv::db::toCurrency(db.scalar("select QTD from PRODUTO_GRADE where CODIGO = 5"), 3), C("9"));
    EXPECT_EQ(pdv::db::toCurrency(db.scalar("select PRECO from PRODUTO_GRADE where CODIGO = 5"), 2), C("12.5"));
    db.execute("insert into NFCE_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, QTD) values (1, 77, 1, 2)");
    // Moves the fiscal stock for the items of record 77 in one call. With "N" as the last argument
    // nothing changes; with "S" the two units leave, 7 to 5.
    dm->AtualizaEstoqueFiscal("NFCE", 77, "S", "N");
    EXPECT_EQ(pdv::db::toCurrency(db.scalar("select QTD_FISCAL from PRODUTO where CODIGO = 1"), 3), C("7"));
    dm->AtualizaEstoqueFiscal("NFCE", 77, "S", "S");
    EXPECT_EQ(pdv::db::toCurrency(db.scalar("select QTD_FISCAL from PRODUTO where CODIGO = 1"), 3), C("5"));
}

namespace {

// Plain TEST: these two functions need no database. Each text goes through both, and the limits
// 9999 and 999999 are themselves accepted. Zero passes here, although InsereItem refuses a zero
// price or quantity with messages of its own.
TEST(ItemFieldChecks, QuantityAndValueLimits)
{
    const struct {
        const char* v;
        const char *qtd, *valor;
    } casos[] = {
        {"-0.001", "Quantidade Inválida!", "Valor Inválido!"},
        {"0", "", ""},
        {"9999", "", ""},
        {"9999.001", "Quantidade maior que o permitido!!", ""},
        {"999999", "Quantidade maior que o permitido!!", ""},
        {"999999.01", "Quantidade maior que o permitido!!", "Valor maior que o permitido!!"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(ValidaQuantidadeItem(C(c.v)), QString::fromUtf8(c.qtd)) << c.v;
        EXPECT_EQ(ValidaValorItem(C(c.v)), QString::fromUtf8(c.valor)) << c.v;
    }
}

}  // namespace

// An item whose value would pass 999999 is refused before anything moves.
TEST_F(VendaTest, ItemValueAboveTheLimitIsRefused)
{
    produto(1, "GERADOR", "100", "200000.00", "10");
    abre();
    // 200000.00 x 5.001 = 1000200.00, over the limit, though the quantity fits both the stock of
    // 10 and the quantity limit. Only the product of the two is too large.
    const ResultadoItem r = inserir("100", "200000.00", "5.001");
    EXPECT_FALSE(r.gravado);
    EXPECT_EQ(r.mensagem, QString::fromUtf8("Valor maior que o permitido!!"));
    EXPECT_EQ(estoque(1), C("10"));
    EXPECT_TRUE(inserir("100", "199999.80", "5").gravado);  // 999999.00
}

TEST_F(VendaTest, ItemDiscountWithinTheProductAndCompanyLimits)
{
    produto(1, "CAMISA", "100", "50.00", "100", "DESCONTO=10, QTD_ATACADO=10, PRECO_ATACADO=40");
    produto(2, "MEIA", "200", "10.00", "100");
    produto(3, "CALCA", "300", "50.00", "100", "QTD_ATACADO=10, PRECO_ATACADO=40");
    empresa("DESCONTO_MAXIMO = 5");
    abre();
    ASSERT_TRUE(inserir("100", "50.00", "2").gravado);
    ASSERT_TRUE(inserir("200", "10.00", "3").gravado);
    ASSERT_TRUE(inserir("300", "50.00", "11").gravado);  // priced at wholesale
    const auto l = itens->itens();
    const int camisa = l[0].codigo, meia = l[1].codigo, calca = l[2].codigo;
    // Returns the columns in the same order as esperado below, so the two can be compared by
    // position.
    auto item = [&](int codigo) {
        pdv::db::Query q(db, "select PRECO, VDESCONTO, PDESCONTO, VALOR_ITEM, TOTAL from VENDAS_DETALHE where CODIGO = :c");
        q.setParam("c", codigo);
        q.open();
        return std::vector<Currency>{q.currency("PRECO"), q.currency("VDESCONTO"), q.currency("PDESCONTO"),
                                     q.currency("VALOR_ITEM"), q.currency("TOTAL")};
    };
    // The discount is measured against the base price, not the item's last price. For the shirt,
    // 47.50 against 50.00 is 5%, or 5.00 on two units; 47.49 is just over and fails. A supervisor
    // may pass the company's 5% but not the product's 10%. The eleven trousers have the wholesale
    // price as base: 40.00 to 38.00 is 5%, 22.00 in all. Rows act on the same items in turn, so
    // their order decides the final totals.
    const struct {
        const char* nome;
        int item;
        const char* preco;
        bool supervisor;
        const char* erro;
        std::vector<const char*> esperado;  // price, discount, percent, item value, total
    } casos[] = {
        {"5% da empresa", camisa, "47.50", false, "", {"50.00", "5.00", "5.00", "100.00", "95.00"}},
        {"acima da empresa", camisa, "47.49", false, "Desconto excede o máximo da empresa.", {}},
        {"supervisor passa a empresa", camisa, "45.00", true, "", {"50.00", "10.00", "10.00", "100.00", "90.00"}},
        {"nunca o do produto", camisa, "44.99", true, "Desconto maior que o permitido para este PRODUTO!", {}},
        {"preço acima da base sem desconto", camisa, "55.00", false, "", {"55.00", "0", "0", "110.00", "110.00"}},
        {"produto sem limite, dízima", meia, "9.70", false, "", {"10.00", "0.90", "3.00", "30.00", "29.10"}},
        {"preço negativo", meia, "-1", true, "Valor Inválido!", {}},
        {"base de atacado acima de 10", calca, "38.00", false, "", {"40.00", "22.00", "5.00", "440.00", "418.00"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Set for each row, so a supervisor's right does not carry over to the next one.
        dados->eSupervisor = c.supervisor;
        const auto antes = item(c.item);
        EXPECT_EQ(itens->AplicaDescontoItem(c.item, C(c.preco)), QString::fromUtf8(c.erro));
        const auto depois = item(c.item);
        // No expected values means a refusal, after which the stored row must be exactly as it was
        // before the call.
        if (c.esperado.empty()) {
            EXPECT_EQ(depois, antes);
            continue;
        }
        for (std::size_t k = 0; k < c.esperado.size(); ++k) EXPECT_EQ(depois[k], C(c.esperado[k])) << k;
    }
    // The header follows the items: 110.00 + 29.10 + 418.00.
    EXPECT_EQ(venda->totais().total, C("557.10"));
    // The shirt ended above its base price with no discount, so only 0.90 + 22.00 remain.
    EXPECT_EQ(venda->totais().desconto, C("22.90"));
}

// A product registered in the back office as a service, with every flag and
// field of the register filled through its controls, is stored as shown and
// sells at the till without moving the stock.
TEST_F(VendaTest, ServiceRegisteredInTheBackOfficeSellsWithoutMovingStock)
{
    db.execute("insert into UNIDADE (CODIGO, DESCRICAO) values ('UN', 'UNIDADE')");
    db.execute("insert into GRUPO (CODIGO, EMPRESA, DESCRICAO, ATIVO) values (1, 1, 'SERVICOS', 'S')");
    // Code 7 is BETA and code 8 ALFA, so a list ordered by code would differ from one ordered by
    // name. Person 9 is no supplier and must not appear.
    db.execute("insert into PESSOA (CODIGO, EMPRESA, RAZAO, FORN, ATIVO) values (7, 1, 'FORNECEDOR BETA', 'S', 'S')");
    db.execute("insert into PESSOA (CODIGO, EMPRESA, RAZAO, FORN, ATIVO) values (8, 1, 'FORNECEDOR ALFA', 'S', 'S')");
    db.execute("insert into PESSOA (CODIGO, EMPRESA, RAZAO, FORN, ATIVO) values (9, 1, 'CLIENTE', 'N', 'S')");
    db.execute("insert into PRINCIPIO_ATIVO (CODIGO, DESCRICAO) values (3, 'DIPIRONA')");
    empresa("BLOQUEAR_ESTOQUE_NEGATIVO='S'");
    // An open query keeps the row as it was read; reopening it brings in the setting just changed.
    dados->qryEmpresa.close();
    dados->qryEmpresa.open();

    pdv::backoffice::TFrmCadProduto f(*dados);
    // No product has code -1, so the query opens empty and append() starts the new record. This is
    // done before FormShow() so that the form opens on it.
    f.qryProdutos.close();
    f.qryProdutos.setParam("id", -1);
    f.qryProdutos.open();
    f.qryProdutos.append();
    f.FormShow();
    f.qryProdutos.setValue("GRUPO", 1);
    f.qryProdutos.setValue("UNIDADE", "UN");
    f.qryProdutos.setValue("CSTICMS", "000");
    // keyClicks alone sends no Enter and moves no focus, so editingFinished would not fire; it is
    // emitted by hand.
    const auto digita = [](QLineEdit* e, const char* texto) {
        e->clear();
        QTest::keyClicks(e, texto);
        emit e->editingFinished();
    };
    // Changing the index from code does not emit activated, which Qt keeps for a choice by the
    // user, so it is emitted here. The ASSERT leaves only this lambda, and the test goes on after
    // a failure.
    const auto escolhe = [](QComboBox* cb, const QVariant& chave) {
        const int i = cb->findData(chave);
        ASSERT_GE(i, 0) << cb->objectName().toStdString() << " " << chave.toString().toStdString();
        cb->setCurrentIndex(i);
        emit cb->activated(i);
    };
    digita(f.edtDescricao, "instalacao de antena");
    digita(f.edtCodBarra, "7891234500019");
    digita(f.edtPrVenda, "80,00");
    // The boxes of page "Parametros", each bound to its flag; "Permite
    // Venda" comes ticked and is turned off and on again.
    const struct {
        QCheckBox* caixa;
        const char* rotulo;
        const char* coluna;
    } flags[] = {{f.chkServico, "Serviço", "SERVICO"},
                 {f.chkPagaComissao, "Paga Comissão", "PAGA_COMISSAO"},
                 {f.chkEfiscal, "Permite Venda", "EFISCAL"},
                 {f.chkPrecoVariavel, "Preço Variavel", "PRECO_VARIAVEL"},
                 {f.chkRestaurante, "Mostrar no App", "RESTAUTANTE"},
                 {f.chkUsaImei, "Usar na IMEI", "USA_IMEI"},
                 {f.chkInternet, "Integrar e-commerce", "INTERNET"},
                 {f.chkImpCoz, "Pedir na Cozinha", "IMPCOZ"},
                 {f.chkMaior18, "Produto + 18", "REMEDIO"}};
    for (const auto& b : flags) {
        SCOPED_TRACE(b.coluna);
        EXPECT_EQ(b.caixa->text(), QString::fromUtf8(b.rotulo));
        // A box that starts ticked is first cleared, which also checks that "N" is stored. The
        // second click then leaves every flag at "S", as the reading after saving expects.
        if (b.caixa->isChecked()) {
            b.caixa->click();
            EXPECT_EQ(f.qryProdutos.text(b.coluna), "N");
        }
        b.caixa->click();
        EXPECT_EQ(f.qryProdutos.text(b.coluna), "S");
    }
    // A medicine's active ingredient is chosen in the group "Medicamento".
    EXPECT_TRUE(f.grpMedicamento->isEnabled());
    escolhe(f.cbPrincipio, 3);
    digita(f.edtComissao, "5,5");
    digita(f.edtPesoL, "1,250");
    digita(f.edtPesoB, "1,5");
    // The touch order lists A to Z without W, then 1 to 100.
    EXPECT_EQ(f.cbOrdemTouch->findText("W"), -1);
    EXPECT_EQ(f.cbOrdemTouch->itemText(f.cbOrdemTouch->count() - 1), "100");
    escolhe(f.cbOrdemTouch, "B");
    // Suppliers only, by name.
    ASSERT_EQ(f.cbUltForn->count(), 3);
    // ALFA at position 1 of three entries means another entry stands before the two suppliers.
    EXPECT_EQ(f.cbUltForn->itemText(1), "FORNECEDOR ALFA");
    escolhe(f.cbUltForn, 7);
    EXPECT_EQ(f.cbEmpresa->currentText(), "LOJA TESTE");
    escolhe(f.cbEmpresa, 1);
    digita(f.edtLocalizacao, "corredor 3");
    digita(f.edtAplicacao, "antena externa ate 10m");
    // Registered before the click, because the message appears while cxGravarClick() is still
    // running.
    modal->expectMessage("Gravado com Sucesso !");
    ASSERT_TRUE(f.cxGravarClick());
    const int codigo = f.codigoGravado();
    ASSERT_GT(codigo, 0);

    // Read again from the table with a separate query, so the checks see what was saved and not
    // the form's buffer. Descriptions typed in lower case must come back in upper case.
    pdv::db::Query q(db, "select * from PRODUTO where CODIGO = :c");
    q.setParam("c", codigo);
    q.open();
    ASSERT_FALSE(q.eof());
    for (const auto& b : flags) EXPECT_EQ(q.text(b.coluna), "S") << b.coluna;
    EXPECT_EQ(q.currency("COMISSAO"), C("5.5"));
    EXPECT_EQ(q.currency("PESO_L").rounded(3, pdv::Rounding::HalfAwayFromZero), C("1.25"));
    EXPECT_EQ(q.currency("PESO_B").rounded(3, pdv::Rounding::HalfAwayFromZero), C("1.5"));
    EXPECT_EQ(q.text("ORDEM_TOUCH"), "B");
    EXPECT_EQ(q.value("ULTFORN").toInt(), 7);
    EXPECT_EQ(q.value("EMPRESA").toInt(), 1);
    EXPECT_EQ(q.value("FK_PRINCIPIO_ATIVO").toInt(), 3);
    EXPECT_EQ(q.text("LOCALIZACAO"), "CORREDOR 3");
    EXPECT_EQ(q.text("APLICACAO"), "ANTENA EXTERNA ATE 10M");
    EXPECT_EQ(q.text("DESCRICAO"), "INSTALACAO DE ANTENA");
    q.close();

    // At the till: a service without stock sells, and the stock stays.
    abre();
    EXPECT_EQ(estoque(codigo), C("0"));
    // Negative stock is blocked and this product has 0, so ordinary goods would be refused; being
    // a service is what lets it through. Two at 80.00 make 160.00.
    const ResultadoItem r = inserir("7891234500019", "80.00", "2");
    EXPECT_TRUE(r.gravado) << r.mensagem.toStdString();
    EXPECT_EQ(estoque(codigo), C("0"));
    EXPECT_EQ(db.scalar("select count(*) from VENDAS_DETALHE where ID_PRODUTO = :c", {{"c", codigo}}).toInt(), 1);
    EXPECT_EQ(venda->totais().total, C("160.00"));
}
