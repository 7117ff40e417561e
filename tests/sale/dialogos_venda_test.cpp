// The sale screen's dialogs and item commands, driven by their component
// names and keys on a real Firebird database; every question answered by
// the modal layer.
#include "SaleFixture.h"

#include "core/SWHDBLookupComboBox.h"
#include "core/SenhaUsuario.h"
#include "backoffice/uCadProduto.h"
#include "core/uSupervisor.h"
#include "core/Udados.Consultas.h"
#include "core/uConsCliente.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/net/ConsultaCep.h"
#include "sale/DialogosVenda.h"
#include "sale/Venda.h"
#include "sale/uCadPessoaRapido.h"
#include "sale/uDialogosPDV.h"
#include "sale/uPDV.h"
#include "support/WebStandIn.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QDir>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using pdv::Currency;
using namespace pdv::sale;

namespace {

// Dereferences the parse result unchecked, so the text must be a readable amount. Callers pass
// both "22.50" and "45,00"; an empty text must not get here.
Currency V(const char* s) { return *Currency::parse(s); }

// Paints a square in one colour and encodes it into memory, so a test can store the bytes in FOTO
// and later compare them whole. Two colours give two byte strings, which tells one product's
// picture from another's.
QByteArray png(int lado, QColor cor)
{
    QImage img(lado, lado, QImage::Format_RGB32);
    img.fill(cor);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

// Gives each test the same small product list and two helpers: one opens a sale screen on the
// fixture's database, the other types into its product field as an operator would. Tests then read
// the tables back with SQL instead of trusting what the screen shows.
class DialogosTest : public pdv::test::SaleFixture {
protected:
    void SetUp() override
    {
        SaleFixture::SetUp();
        // Later expectations lean on these rows. Product 4 has no stock, so the stock filter must
        // drop it. Code 2 is left free, yet a new product gets 6. The barcode of 5 shares its
        // first six characters with a scale label. Products 3 and 5 name no stock and get the
        // fixture's default, which the kit test counts on being 100 for product 3.
        produto(1, "AGUA MINERAL 500ML", "7891234567895", "2.50", "100", "REFERENCIA='AG500'");
        produto(3, "CAFE TORRADO 500G", "7891234500038", "18.75");
        produto(4, "CAFE SOLUVEL 200G", "7891234500045", "22.40", "0");
        produto(5, "PAO DE QUEIJO KG", "2000555000000", "30.00");
        // Only product 3 gets a brand, so a search by brand, or a brand shown in the grid, can
        // point to no other row.
        db.execute("insert into MARCA (CODIGO, DESCRICAO) values (1, 'PILAO')");
        db.execute("update PRODUTO set FK_MARCA = 1 where CODIGO = 3");
    }
    // Builds a new screen on each call. It is shown because the tests send it focus changes and
    // keys. Settings a test wants in force are written before this call.
    std::unique_ptr<TFrmPDV> tela()
    {
        auto t = std::make_unique<TFrmPDV>(*dados, *dm);
        t->resize(1280, 800);
        t->show();
        return t;
    }
    // Types key by key and ends with Return, which is what enters the item. The text may carry a
    // quantity before the code: "3*7890000000400" sells three.
    void digita(TFrmPDV& t, const QString& texto)
    {
        t.EdtProdutoP->setFocus();
        QTest::keyClicks(t.EdtProdutoP, texto);
        QTest::keyClick(t.EdtProdutoP, Qt::Key_Return);
    }
    // Counts the items of the whole table, not of one sale. A test that opens several sales must
    // compare with an earlier count or empty the table between them.
    int itens() { return db.scalar("select count(*) from VENDAS_DETALHE").toInt(); }
};

// Gives an empty list both for a search that was refused and for one that found nobody. Callers
// therefore check has_value() as well.
std::vector<int> codigos(const std::optional<std::vector<LinhaPessoa>>& r)
{
    std::vector<int> c;
    if (r)
        for (const auto& p : *r) c.push_back(p.codigo);
    return c;
}

}  // namespace

// Each filter is driven by a table of inputs. No value means the text was refused and the list
// stays closed; an empty list means the search ran and matched nothing. The two are checked apart.
TEST_F(DialogosTest, SearchFiltersAsTables)
{
    // Each person tests one condition: 2 is an ordinary client, 3 a supplier who is not a client,
    // 4 is inactive and 5 belongs to company 2. Person 1 comes from the fixture.
    db.execute("insert into PESSOA (CODIGO, EMPRESA, RAZAO, FANTASIA, CNPJ, CLI, FORN, ATIVO) values "
               "(2, 1, 'JOSE DA SILVA', 'ZE', '111.222.333-44', 'S', 'N', 'S')");
    db.execute("insert into PESSOA (CODIGO, EMPRESA, RAZAO, FANTASIA, CNPJ, CLI, FORN, ATIVO) values "
               "(3, 1, 'DISTRIBUIDORA BOA', 'BOA', '11.222.333/0001-81', 'N', 'S', 'S')");
    db.execute("insert into PESSOA (CODIGO, EMPRESA, RAZAO, FANTASIA, CLI, ATIVO) values (4, 1, 'JOSE INATIVO', 'X', 'S', 'N')");
    db.execute("insert into PESSOA (CODIGO, EMPRESA, RAZAO, FANTASIA, CLI, ATIVO) values (5, 2, 'JOSE OUTRA LOJA', 'Y', 'S', 'S')");
    // This filter looks across companies but skips inactive people, so "JOSE" gives 2 and 5, not
    // 4. The document number matches in the middle: "222.333" is inside both 111.222.333-44 and
    // 11.222.333/0001-81. A quote in the text is matched as text, so that search opens with no
    // rows.
    const struct {
        TipoCliFor tipo;
        const char* texto;
        std::vector<int> esperado;
        bool aberta;
    } clifor[] = {
        {TipoCliFor::Fantasia, "", {}, false},
        {TipoCliFor::Codigo, "12a", {}, false},
        {TipoCliFor::Codigo, "3", {3}, true},
        {TipoCliFor::Razao, "JOSE", {2, 5}, true},
        {TipoCliFor::Fantasia, "BOA", {3}, true},
        {TipoCliFor::Cnpj, "222.333", {2, 3}, true},
        {TipoCliFor::Razao, "' or 1=1 --", {}, true},
    };
    for (const auto& c : clifor) {
        SCOPED_TRACE(c.texto);
        const auto r = FiltraCliFor(db, c.tipo, c.texto);
        EXPECT_EQ(r.has_value(), c.aberta);
        EXPECT_EQ(codigos(r), c.esperado);
    }
    // Here the company counts, so 5 is gone, and so is supplier 3. An empty text on the name
    // column lists everybody who qualifies, where the filter above stays closed on an empty name.
    const struct {
        int coluna;
        const char* texto;
        std::vector<int> esperado;
        bool aberta;
    } clientes[] = {
        {1, "", {1, 2}, true},  // company 1, clients, active, by name
        {0, "x", {}, false},
        {0, "2", {2}, true},
        {1, "SILVA", {2}, true},
        {3, "333", {2}, true},
    };
    for (const auto& c : clientes) {
        SCOPED_TRACE(c.texto);
        const auto r = FiltraClientes(db, 1, c.coluna, c.texto);
        EXPECT_EQ(r.has_value(), c.aberta);
        EXPECT_EQ(codigos(r), c.esperado);
    }

    // Two names share the start "AN", and "NTO" occurs only inside ANTONIO, so a search that
    // matched in the middle would be caught by the last of the three checks.
    db.execute("insert into VENDEDORES (CODIGO, NOME) values (1, 'ANA')");
    db.execute("insert into VENDEDORES (CODIGO, NOME) values (2, 'ANTONIO')");
    db.execute("insert into VENDEDORES (CODIGO, NOME) values (3, 'BRUNO')");
    EXPECT_EQ(FiltraVendedores(db, "AN").size(), 2u);
    EXPECT_EQ(FiltraVendedores(db, "").size(), 3u);
    EXPECT_EQ(FiltraVendedores(db, "NTO").size(), 0u);  // names starting with the text

    // With checa true products without stock are listed too; with false product 4 drops out. With
    // parte false the text must start the description, so "TORRADO" finds nothing until parte is
    // true. A code that is not a number closes the list. The expected codes are in description
    // order: AGUA, CAFE SOLUVEL, CAFE TORRADO, PAO.
    const struct {
        FiltrosPesquisa f;
        bool checa, parte;
        std::vector<int> esperado;
        bool aberta;
    } pesquisa[] = {
        {{}, true, false, {1, 4, 3, 5}, true},  // all active, by description
        {{}, false, false, {1, 3, 5}, true},    // stock filter: positive stock only
        {{.descricao = "CAFE"}, true, false, {4, 3}, true},
        {{.descricao = "TORRADO"}, true, false, {}, true},
        {{.descricao = "TORRADO"}, true, true, {3}, true},  // search by part
        {{.descricao = "CA%500"}, true, false, {3}, true},  // a typed wildcard still matches
        {{.descricao = "%500"}, true, false, {1, 3}, true},
        {{.descricao = "_AFE"}, true, false, {4, 3}, true},
        {{.marca = "PIL"}, true, false, {3}, true},
        {{.referencia = "AG"}, true, false, {1}, true},
        {{.barra = "7891234500038"}, true, false, {3}, true},
        {{.barra = "789123450003"}, true, false, {}, true},  // barcode is exact
        {{.codigo = "4"}, true, false, {4}, true},
        {{.codigo = "4x"}, true, false, {}, false},
    };
    for (const auto& c : pesquisa) {
        const auto r = FiltraPesquisa(db, c.f, c.checa, c.parte);
        EXPECT_EQ(r.has_value(), c.aberta);
        std::vector<int> cod;
        if (r)
            for (const auto& l : *r) cod.push_back(l.codigo);
        EXPECT_EQ(cod, c.esperado) << c.f.descricao.toStdString() << c.f.codigo.toStdString();
    }
    // Pages of the same list: two rows from the second one on, and past the end.
    const auto pagina = [&](int primeiro, int quantos) {
        std::vector<int> cod;
        // The first row counts from zero, and the search has no text, so the pages are cut from
        // the full active list.
        const auto r = FiltraPesquisa(db, {}, true, false, primeiro, quantos);
        // value() throws if the search came back closed, so a refused page fails the test instead
        // of passing for an empty one.
        for (const auto& l : r.value()) cod.push_back(l.codigo);
        return cod;
    };
    // The whole list is 1, 4, 3, 5. Two rows from position 1 are 4 and 3, position 3 has only 5
    // left, and position 4 is past the end: open, but empty.
    EXPECT_EQ(pagina(1, 2), (std::vector<int>{4, 3}));
    EXPECT_EQ(pagina(3, 2), (std::vector<int>{5}));
    EXPECT_EQ(pagina(4, 2), (std::vector<int>{}));
}

// The search inside the description answers from the in-memory index; it
// must list what the engine's LIKE lists, in the same order, before and
// after products change under it.
TEST_F(DialogosTest, IndexedPartSearchListsWhatTheEngineLists)
{
    // Accents, lower case and plain capitals are mixed on purpose, since the index must fold and
    // order them just as the engine does. Code 25 goes in before 24 with the same description, so
    // insertion order cannot pass for the order by code.
    produto(20, QString::fromUtf8("PÃO FRANCÊS"), "20", "0.50");
    produto(21, QString::fromUtf8("pão de queijo"), "21", "1.50");
    produto(22, "PAO DOCE", "22", "3.00", "0");
    produto(23, QString::fromUtf8("CAFÉ EXPRESSO"), "23", "5.00");
    produto(25, "SABAO EM PO", "25", "9.00");
    produto(24, "SABAO EM PO", "24", "9.10");  // equal descriptions: by code
    produto(26, "PAO VELHO", "26", "1.00", "10");
    // Taken out before the index is first read, so that a later step can bring the product back
    // and show that the index takes in a row it had not listed.
    db.execute("update PRODUTO set ATIVO = 'N' where CODIGO = 26");
    for (int i = 0; i < 230; ++i)  // pages through the index; a third without stock
        produto(100 + i, QStringLiteral("ITEM %1 PAO").arg(i, 3, 10, QLatin1Char('0')), QString::number(900000 + i), "1.00",
                i % 3 ? "5" : "0");
    // Besides plain words, the cases hold what could part the index from LIKE: blanks around the
    // text, an empty text, a typed wildcard, a second field filled in, and a code that is not a
    // number, for which both sides must show no rows.
    const struct {
        FiltrosPesquisa f;
        bool checa;
    } casos[] = {
        {{.descricao = QString::fromUtf8("PÃO")}, true}, {{.descricao = QString::fromUtf8("pão")}, true}, {{.descricao = "PAO"}, true},
        {{.descricao = "PAO"}, false},          {{.descricao = QString::fromUtf8("ÃO")}, true}, {{.descricao = "CAFE"}, true},
        {{.descricao = QString::fromUtf8("CAFÉ")}, true}, {{.descricao = "DE QUEIJO"}, true}, {{.descricao = "O D"}, true},
        {{.descricao = "  EM PO  "}, true},     {{.descricao = ""}, true},             {{.descricao = "ITEM"}, false},
        {{.descricao = "ITEM 1"}, true},        {{.descricao = "%500"}, true},         {{.descricao = "XYZ"}, true},
        {{.descricao = "AFE", .marca = "PIL"}, true}, {{.codigo = "3", .descricao = "AFE"}, true},
        {{.codigo = "3x", .descricao = "AFE"}, true},
    };
    // One index serves the models made below, so its counters run on through the test and show
    // when a search caused a read.
    IndicePesquisa indice(db);
    // Runs each case twice against the current data: once as plain SQL, once through a model that
    // uses the index, fetched to its last page. Both sides are read at the time of the check, so
    // the same cases can be repeated after each change without writing new expected lists.
    const auto confereCasos = [&](const char* quando, const auto& lista) {
        for (const auto& c : lista) {
            SCOPED_TRACE(std::string(quando) + " [" + c.f.descricao.toStdString() + "] " + c.f.codigo.toStdString());
            const auto sql = FiltraPesquisa(db, c.f, c.checa, true);
            std::vector<int> esperado, lido;
            if (sql)
                for (const auto& l : *sql) esperado.push_back(l.codigo);
            // A new model for each case keeps rows of the previous search out of the comparison;
            // only the index is carried over.
            ModeloPesquisa m(db, c.checa, true, nullptr, &indice);
            m.filtra(c.f);
            while (m.canFetchMore()) m.fetchMore();
            for (int r = 0; r < m.rowCount(); ++r) lido.push_back(m.linha(r)->codigo);
            EXPECT_EQ(lido, esperado);
            // Equal codes alone would not show an old description or stock in the rows, so the
            // first row's contents are compared too. A closed or empty list has no first row and
            // is skipped.
            if (sql && !sql->empty() && m.rowCount() > 0) {
                EXPECT_EQ(m.linha(0)->descricao, sql->front().descricao);
                EXPECT_EQ(m.linha(0)->estoque, sql->front().estoque);
            }
        }
    };
    const auto confere = [&](const char* quando) { confereCasos(quando, casos); };
    confere("antes");
    // The cases above needed one read between them: searches with nothing changed must not read
    // the list again.
    EXPECT_EQ(indice.leituras(), 1);
    // Stock and price changes leave the descriptions as they were.
    db.execute("update PRODUTO set QTD_ATUAL = 0, PR_VENDA = 7 where CODIGO = 20");
    confere("estoque");
    // Still one read. The index follows descriptions and active products, and neither changed.
    EXPECT_EQ(indice.leituras(), 1);
    // A renamed, a new, a reactivated and a deactivated product.
    db.execute(QStringLiteral("update PRODUTO set DESCRICAO = :d where CODIGO = 1"), {{"d", QString::fromUtf8("ÁGUA DE PÃO")}});
    produto(30, "PAO NOVO", "30", "2.00");
    db.execute("update PRODUTO set ATIVO = 'S' where CODIGO = 26");
    db.execute("update PRODUTO set ATIVO = 'N' where CODIGO = 22");
    confere("depois");
    // Four separate statements cost one read, because the index catches up when the next search
    // asks and not at the moment of each change.
    EXPECT_EQ(indice.leituras(), 2);
    // A product deleted a moment ago is not shown even before the index sees it.
    db.execute("delete from PRODUTO where CODIGO = 30");
    confere("apagado");

    // Changes are taken into the list in place: the whole list is never
    // read again.
    EXPECT_EQ(indice.leiturasCompletas(), 1);
    // Run after each step besides the first table. These texts aim at the rows the steps touch,
    // and "ZZ", "zz" and "Z" at the ones whose order is hardest to get right.
    const struct {
        FiltrosPesquisa f;
        bool checa;
    } mais[] = {{{.descricao = "ITEM"}, true}, {{.descricao = "PAO"}, true}, {{.descricao = "0 PAO"}, true},
                {{.descricao = "ZZ"}, true},   {{.descricao = "zz"}, true},  {{.descricao = "Z"}, false},
                {{.descricao = "NOVO"}, true}};
    // Each step is a set of statements committed together, after which both tables are compared
    // again. In the second step 'ITEM 100 PAO' already belongs to code 200, so the new rows must
    // fall as 40, 200, 400. In the last, code 102 becomes ITEM 298 PAO and 327 becomes ITEM 73
    // PAO, which turns the order of those rows round and drops the zero padding.
    const struct {
        const char* quando;
        std::vector<QString> sql;
    } passos[] = {
        // A rename that moves a row to the front, one to the end, one that
        // stays among its neighbours.
        {"renomeado", {"update PRODUTO set DESCRICAO = 'AAA ITEM 150 PAO' where CODIGO = 250",
                       "update PRODUTO set DESCRICAO = 'ZZZ ITEM 010 PAO' where CODIGO = 110",
                       "update PRODUTO set DESCRICAO = 'ITEM 120 PAO' where CODIGO = 220"}},
        // New rows between others: an equal description goes by its code.
        {"inserido", {"insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, ATIVO, QTD_ATUAL) values (40, 1, 'ITEM 100 PAO', 'S', 1)",
                      "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, ATIVO, QTD_ATUAL) values (400, 1, 'ITEM 100 PAO', 'S', 1)",
                      "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, ATIVO, QTD_ATUAL) values (41, 1, 'ITEM 100A PAO', 'S', 1)"}},
        // Texts whose order turns on padding, case, accents and characters
        // beyond the basic plane.
        {"ordem", {"insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, ATIVO, QTD_ATUAL) values (50, 1, 'ZZ', 'S', 1)",
                   "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, ATIVO, QTD_ATUAL) values (51, 1, 'ZZ ', 'S', 1)",
                   "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, ATIVO, QTD_ATUAL) values (52, 1, 'ZZ' || ascii_char(9), 'S', 1)",
                   "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, ATIVO, QTD_ATUAL) values (53, 1, 'ZZ!', 'S', 1)",
                   "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, ATIVO, QTD_ATUAL) values (54, 1, 'zz', 'S', 1)",
                   QString::fromUtf8("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, ATIVO, QTD_ATUAL) values (55, 1, 'ZZÉ', 'S', 1)"),
                   QString::fromUtf8("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, ATIVO, QTD_ATUAL) values (56, 1, 'ZZ\U0001F600', 'S', 1)"),
                   QString::fromUtf8("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, ATIVO, QTD_ATUAL) values (57, 1, 'ZZ\uFF21', 'S', 1)"),
                   "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, ATIVO, QTD_ATUAL) values (58, 1, 'ZZ  A', 'S', 1)",
                   "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, ATIVO, QTD_ATUAL) values (59, 1, null, 'S', 1)",
                   "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, ATIVO, QTD_ATUAL) values (60, 1, 'Zz', 'S', 1)"}},
        // Out and back in, and back in under a new name.
        {"ativo", {"update PRODUTO set ATIVO = 'N' where CODIGO in (20, 105, 51)",
                   "update PRODUTO set ATIVO = 'S' where CODIGO = 22",
                   "update PRODUTO set ATIVO = 'S', DESCRICAO = 'PAO DOCE NOVO' where CODIGO = 26"}},
        // Deleted, and a new product under the same code.
        {"apagado e refeito", {"delete from PRODUTO where CODIGO in (21, 130)",
                               "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, ATIVO, QTD_ATUAL) values (130, 1, 'NOVO PAO', 'S', 1)"}},
        // Many at once, in one transaction of another program.
        {"muitos", {"update PRODUTO set DESCRICAO = 'ITEM ' || (400 - CODIGO) || ' PAO' where CODIGO between 100 and 329 "
                    "and mod(CODIGO, 3) = 0",
                    "update PRODUTO set ATIVO = 'N' where CODIGO between 200 and 329 and mod(CODIGO, 7) = 0",
                    "update PRODUTO set ATIVO = 'S' where CODIGO in (20, 105)"}},
    };
    for (const auto& p : passos) {
        // Taken before the step so that its own cost can be measured: the count must rise by
        // exactly one, whether the step changed three rows or dozens.
        const int antes = indice.leituras();
        {
            // The inner block ends the transaction before the searches start, so they see the step
            // as a whole, already committed.
            pdv::db::Transaction tx(db);
            for (const QString& sql : p.sql) db.execute(sql);
            tx.commit();
        }
        confere(p.quando);
        confereCasos(p.quando, mais);
        EXPECT_EQ(indice.leituras(), antes + 1) << p.quando;
    }
    // After the renames, inserts, deletions and code reuse the only whole read is still the very
    // first one.
    EXPECT_EQ(indice.leiturasCompletas(), 1);
    // The same list read whole holds what the changes made of it (but for
    // the deleted products, which the next read drops and no page shows).
    IndicePesquisa lido(db);
    // This second index has no history: it reads the table as it is now, which makes it the
    // measure for the one that was patched step by step.
    lido.atualiza();
    for (const char* t : {"ITEM", "PAO", "ZZ", "Z", "z", "NOVO"}) {
        std::vector<int> c = indice.candidatos(t);
        // Removes codes that no longer have a row, since the patched index may still hold them. A
        // scalar that finds no row gives an invalid value. The order of what remains is left
        // alone, and the comparison checks it.
        std::erase_if(c, [&](int p) { return !db.scalar("select 1 from PRODUTO where CODIGO = :c", {{"c", p}}).isValid(); });
        EXPECT_EQ(lido.candidatos(t), c) << t;
    }
}

// The list can be read on a thread while the screen already answers searches. The test checks
// three moments: a search while the list may not be ready, the moment the list is taken over, and
// a change that was still uncommitted when the list was read.
TEST_F(DialogosTest, IndexedPartSearchReadsItsListOnAThread)
{
    for (int i = 0; i < 300; ++i) produto(100 + i, QStringLiteral("CAIXA %1 LEITE").arg(i, 3, 10, QLatin1Char('0')), QString::number(800000 + i), "1.00");
    // A rename another terminal has not committed when the list is read.
    pdv::db::Connection outra;
    // A second connection to the same database stands for another terminal. Its transaction is its
    // own, so the rename stays invisible to db until it commits.
    outra.setParams(db.params());
    outra.open();
    // Held by pointer so that the transaction can be committed and destroyed in the middle of the
    // test.
    auto tx = std::make_unique<pdv::db::Transaction>(outra);
    outra.execute("update PRODUTO set DESCRICAO = 'CAIXA NOVA LEITE' where CODIGO = 150");
    IndicePesquisa indice(db);
    indice.carregaEmSegundoPlano();
    const FiltrosPesquisa f{.descricao = "LEITE"};
    // The measure is plain SQL without the index, so it does not depend on how far the thread has
    // got.
    const auto sql = FiltraPesquisa(db, f, true, true);
    ASSERT_TRUE(sql);
    // While the thread reads, the search answers all the same (without the
    // index if it is not there yet).
    ModeloPesquisa m(db, true, true, nullptr, &indice);
    m.filtra(f);
    while (m.canFetchMore()) m.fetchMore();
    // Only the number of rows is compared, which must be right whether the model used the index or
    // the engine.
    ASSERT_EQ(size_t(m.rowCount()), sql->size());
    indice.atualiza();  // waits for the thread's list and takes it
    EXPECT_EQ(indice.leiturasCompletas(), 1);
    // Product 150 is among the 300 under its old name, 'CAIXA 050 LEITE', since the other
    // connection has not committed yet.
    EXPECT_EQ(indice.candidatos("LEITE").size(), 300u);
    tx->commit();
    tx.reset();
    indice.atualiza();
    // The rename became visible only after the list had been read. It must be found as a later
    // change; a list that noted only what was committed at its reading and then moved on would
    // miss it for good.
    EXPECT_EQ(indice.candidatos("NOVA").size(), 1u);
    EXPECT_EQ(indice.leiturasCompletas(), 1);
    // A list read by the thread of a screen that is gone is not waited for
    // by anyone else.
    {
        // The block ends right after the start, so the index is destroyed while its thread may
        // still be reading.
        IndicePesquisa curto(db);
        curto.carregaEmSegundoPlano();
    }
}

// The model holds only the rows fetched so far and asks for more as the grid scrolls, so
// rowCount() is not the size of the result until canFetchMore() turns false.
TEST_F(DialogosTest, DetailedSearchGridReadsPagesAsItScrolls)
{
    for (int i = 0; i < 250; ++i)
        produto(1000 + i, QStringLiteral("LOTE %1").arg(i, 3, 10, QLatin1Char('0')), QString::number(5000000 + i), "1.00");
    ModeloPesquisa m(db, true, false);
    m.filtra({.descricao = "LOTE"});
    // There must be more rows than one page for this test to mean anything: kPagina has to stay
    // below 250. If each fetch brings one page, it also has to be at least 84, as three pages must
    // reach row 250.
    EXPECT_EQ(m.rowCount(), ModeloPesquisa::kPagina);
    ASSERT_TRUE(m.canFetchMore());
    m.fetchMore();
    m.fetchMore();
    EXPECT_EQ(m.rowCount(), 250);
    EXPECT_FALSE(m.canFetchMore());
    // Rows from different pages prove that the pages join without a gap or a repeat: row 249 is
    // the last lot, and row 100 carries code 1000 + 100.
    EXPECT_EQ(m.data(m.index(249, 1), Qt::DisplayRole).toString(), "LOTE 249");
    EXPECT_EQ(m.data(m.index(100, 0), Qt::DisplayRole).toString(), "1100");
    m.filtra({.codigo = "x"});  // a failed search leaves the list closed
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_FALSE(m.canFetchMore());
}

// The handler given to expectForm runs when the named dialog opens, so it is registered before the
// call that opens it. ConsultaCliente then returns what the handler left chosen in its three
// output arguments.
TEST_F(DialogosTest, PreSaleClientLookupReturnsTheChosenClient)
{
    db.execute("insert into PESSOA (CODIGO, EMPRESA, RAZAO, FANTASIA, CLI, ATIVO) values (2, 1, 'JOSE DA SILVA', 'ZE', 'S', 'S')");
    db.execute("insert into PESSOA (CODIGO, EMPRESA, RAZAO, FANTASIA, CLI, ATIVO) values (7, 1, 'MARIA SOUZA', 'MARIA', 'S', 'S')");
    // A client of another company with the same first name: it must not be counted among the rows
    // below.
    db.execute("insert into PESSOA (CODIGO, EMPRESA, RAZAO, FANTASIA, CLI, ATIVO) values (8, 2, 'MARIA OUTRA', 'M', 'S', 'S')");
    modal->expectForm(
        [](QDialog& d) {
            auto& f = static_cast<pdv::core::TfrmConsCliente&>(d);
            EXPECT_EQ(f.colunaBusca(), 0);  // the first column on show
            EXPECT_EQ(f.lblLocalizar->text(), "F6 | Localizar <<Código>>");
            EXPECT_EQ(f.DBGrid1->model()->headerData(0, Qt::Horizontal).toString(), ">>Código");
            // The fixture's own client plus 2 and 7; client 8 belongs to company 2.
            EXPECT_EQ(f.linhas(), 3);  // the company's active clients
            f.edtLoc->setText("x");     // not a number: the list closes
            EXPECT_EQ(f.linhas(), 0);
            // Choosing a column clears the text and moves the ">>" mark and the bold type to the
            // new heading, so the operator sees what the next text will search.
            f.DBGrid1TitleClick(1);
            EXPECT_EQ(f.edtLoc->text(), "");
            EXPECT_EQ(f.DBGrid1->model()->headerData(0, Qt::Horizontal).toString(), "Código");
            EXPECT_EQ(f.DBGrid1->model()->headerData(1, Qt::Horizontal).toString(), ">>Razão/Nome");
            EXPECT_TRUE(f.DBGrid1->model()->headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
            EXPECT_EQ(f.lblLocalizar->text(), "F6 | Localizar <<Razão/Nome>>");
            QTest::keyClicks(f.edtLoc, "SOUZA");
            // The rest makes sense only with one row, as Return takes the current one. An ASSERT
            // here leaves the handler, not the test.
            ASSERT_EQ(f.linhas(), 1);
            QTest::keyClick(f.DBGrid1, Qt::Key_Return);
        },
        "frmConsCliente");
    // Starts at a value no client has, so that the 7 below can only come from the dialog.
    int codigo = -1;
    QString razao, fantasia;
    pdv::core::ConsultaCliente(*dados, codigo, razao, fantasia);
    EXPECT_EQ(codigo, 7);
    EXPECT_EQ(razao, "MARIA SOUZA");
    EXPECT_EQ(fantasia, "MARIA");
    // Enter with no rows does not close; leaving then gives no client.
    modal->expectForm(
        [](QDialog& d) {
            auto& f = static_cast<pdv::core::TfrmConsCliente&>(d);
            // The dialog opens again on the code column, where 999 is a valid number that matches
            // nobody. This is an empty list, not a closed one.
            f.edtLoc->setText("999");
            QTest::keyClick(f.edtLoc, Qt::Key_Return);
            EXPECT_TRUE(f.isVisible());
            QTest::keyClick(f.edtLoc, Qt::Key_Escape);
            EXPECT_FALSE(f.isVisible());
        },
        "frmConsCliente");
    pdv::core::ConsultaCliente(*dados, codigo, razao, fantasia);
    // The variables still held client 7 from the first call, so the zero and the empty name show
    // that leaving the dialog overwrites them.
    EXPECT_EQ(codigo, 0);
    EXPECT_EQ(razao, "");
    EXPECT_TRUE(modal->pending() == 0);
}

// The lookup runs as the text changes, with no key to confirm. A barcode, the start of a
// description and the start of a reference all lead to a product: "AG5" hits only the reference
// AG500.
TEST_F(DialogosTest, PriceCheckByScaleLabelPrefix)
{
    const struct {
        const char* texto;
        const char* linha;
        const char* preco;
    } casos[] = {
        {"7891234500038", "3 - CAFE TORRADO 500G", "R$ 18,75"},
        {"CAFE S", "4 - CAFE SOLUVEL 200G", "R$ 22,40"},
        {"AG5", "1 - AGUA MINERAL 500ML", "R$ 2,50"},
        {"2000559876543", "5 - PAO DE QUEIJO KG", "R$ 30,00"},  // scale label: first 6 characters
        {"NADA", "", ""},
        {"   ", "", ""},
    };
    // Barcodes starting with the "2" passed here are taken as scale labels. 2000559876543 is
    // nobody's barcode, but its first six characters, 200055, are those of product 5. The same
    // form serves all the cases, so the last two also show that a miss clears the previous product
    // and price.
    TFrmBuscaPreco f(*dados, "2");
    for (const auto& c : casos) {
        f.EdtProduto->setText(c.texto);
        EXPECT_EQ(f.lblCodigo->text(), c.linha) << c.texto;
        EXPECT_EQ(f.LblPreco->text(), c.preco) << c.texto;
    }
}

// Esc closes the seller list and applies the row it stands on, so there is no way out that
// discards a move. Both the sale's record and the status panel are checked.
TEST_F(DialogosTest, SellerKeptOrChangedByEsc)
{
    abreCaixaDireto();
    db.execute("insert into VENDEDORES (CODIGO, NOME) values (1, 'ANA')");
    db.execute("insert into VENDEDORES (CODIGO, NOME) values (2, 'BRUNO')");
    auto t = tela();
    // Asks the database for the seller of the screen's current sale, since the panel's text alone
    // would not show that the change was stored.
    const auto vendedor = [&] {
        return db.scalar("select FK_VENDEDOR from VENDAS_MASTER where CODIGO = :c", {{"c", t->venda().codigo()}}).toInt();
    };
    ASSERT_EQ(vendedor(), 1);
    // Esc without moving keeps the seller.
    modal->expectForm([](QDialog& d) { QTest::keyClick(d.findChild<QLineEdit*>("edtLoc"), Qt::Key_Escape); },
                      "FrmConsVendedor");
    QTest::keyClick(t->EdtProdutoP, Qt::Key_F3);
    EXPECT_EQ(vendedor(), 1);
    EXPECT_EQ(t->painelStatus[2]->text(), "Vendedor:ANA");
    // Down, then Esc: the row moved to becomes the seller.
    modal->expectForm(
        [](QDialog& d) {
            auto* loc = d.findChild<QLineEdit*>("edtLoc");
            // The arrow is sent to the search field, not to the grid: the field passes the
            // movement on, so the operator can type and choose without changing focus.
            QTest::keyClick(loc, Qt::Key_Down);
            QTest::keyClick(loc, Qt::Key_Escape);
        },
        "FrmConsVendedor");
    QTest::keyClick(t->EdtProdutoP, Qt::Key_F3);
    EXPECT_EQ(vendedor(), 2);
    EXPECT_EQ(t->painelStatus[2]->text(), "Vendedor:BRUNO");
}

// The chosen person must reach three places: the sale's client code, the name stored beside it and
// the label on the screen.
TEST_F(DialogosTest, ClientButtonSetsTheSaleClient)
{
    abreCaixaDireto();
    db.execute("insert into PESSOA (CODIGO, EMPRESA, RAZAO, FANTASIA, CLI, ATIVO) values (7, 1, 'MARIA SOUZA', 'MARIA', 'S', 'S')");
    auto t = tela();
    modal->expectForm(
        [](QDialog& d) {
            auto* loc = d.findChild<QLineEdit*>("edtLoc");
            // F5 confirms the current row. With nothing listed it gives the message registered
            // below and the dialog stays open, which lets the same handler go on to a search that
            // has a match.
            QTest::keyClick(&d, Qt::Key_F5);  // nothing listed yet
            QTest::keyClicks(loc, "MARI");
            QTest::keyClick(&d, Qt::Key_F5);
        },
        "frmConsCliForNFe");
    // Registered after the dialog because it appears while the dialog is open: the form comes
    // first, then the message.
    modal->expectMessage("Nenhum Cliente/Fornecedor Selecionado.");
    t->btnConsCliFor->click();
    EXPECT_EQ(db.scalar("select ID_CLIENTE from VENDAS_MASTER where CODIGO = :c", {{"c", t->venda().codigo()}}).toInt(), 7);
    EXPECT_EQ(db.scalar("select NOME from VENDAS_MASTER where CODIGO = :c", {{"c", t->venda().codigo()}}).toString(),
              "MARIA SOUZA");
    EXPECT_EQ(t->lb_cliente->text(), "Cliente: MARIA SOUZA");
    // Code search takes digits only; "Esc | Sair" leaves the client.
    modal->expectForm(
        [](QDialog& d) {
            auto& f = static_cast<TfrmConsCliForNFe&>(d);
            f.RadioGroup1->button(0)->click();
            // Typed as keys and not set as text, so that the letter passes through whatever
            // filters typing. Only the digit is left.
            QTest::keyClicks(f.edtLoc, "1a");
            EXPECT_EQ(f.edtLoc->text(), "1");
            f.bbSair->click();
        },
        "frmConsCliForNFe");
    t->btnConsCliFor->click();
    // The sale still has client 7: leaving without a choice does not clear the one already there.
    EXPECT_EQ(db.scalar("select ID_CLIENTE from VENDAS_MASTER where CODIGO = :c", {{"c", t->venda().codigo()}}).toInt(), 7);
}

// Notes in situations T and O are listed; C and D are not. The order goes by note number and not
// by record: number 12 is record 2, and number 14 is record 6.
TEST_F(DialogosTest, ReprintListOnlyAuthorisedOrContingencyNewestFirst)
{
    const QDate hoje = QDate::currentDate();
    // Record codes and note numbers differ in each row, so a mix-up of the two cannot pass. Note 9
    // is three days old and falls outside a list of today only.
    const struct {
        int codigo, numero;
        const char* situacao;
        int dias;
    } notas[] = {{1, 10, "T", 0}, {2, 12, "O", 0}, {3, 11, "C", 0}, {4, 13, "D", 0}, {5, 9, "T", -3}, {6, 14, "T", 0}};
    for (const auto& n : notas)
        db.execute("insert into NFCE_MASTER (CODIGO, FKEMPRESA, NUMERO, MODELO, SERIE, SITUACAO, DATA_EMISSAO, ID_CLIENTE, TOTAL) "
                   "values (:c, 1, :n, '65', '1', :s, :d, 1, 10)",
                   {{"c", n.codigo}, {"n", n.numero}, {"s", n.situacao}, {"d", hoje.addDays(n.dias)}});
    std::vector<int> numeros;
    for (const auto& l : ListaReimpressao(db, hoje, hoje)) numeros.push_back(l.numero);
    EXPECT_EQ(numeros, (std::vector<int>{14, 12, 10}));
    // Five days back brings in note 9 as the fourth row; the cancelled kinds, C and D, stay out
    // whatever the period.
    EXPECT_EQ(ListaReimpressao(db, hoje.addDays(-5), hoje).size(), 4u);

    // F3 prints the current row by its record key.
    std::vector<int> impressos;
    // The form does not print by itself. It hands the record's key to the function it was given,
    // and here that function just notes it.
    TfrmReimprimir f(*dados, [&](int codigo) { impressos.push_back(codigo); });
    ASSERT_EQ(f.DBGrid1->rowCount(), 3);
    EXPECT_EQ(f.DBGrid1->item(0, 2)->text(), "CONSUMIDOR FINAL");
    // The second row is note number 12, whose record key is 2. The function must receive 2.
    f.DBGrid1->selectRow(1);
    f.show();
    QTest::keyClick(f.DBGrid1, Qt::Key_F3);
    EXPECT_EQ(impressos, (std::vector<int>{2}));
}

// The till may be released by the user who opened it or by a supervisor, each with their own
// password. User 3 gives a correct password and is still refused, being neither.
TEST_F(DialogosTest, UnlockByOwnUserSupervisorOrNobodyElse)
{
    db.execute("insert into USUARIOS (CODIGO, LOGIN, ATIVO, SUPERVISOR) values (2, 'GERENTE', 'S', 'S')");
    db.execute("insert into USUARIOS (CODIGO, LOGIN, ATIVO, SUPERVISOR) values (3, 'OUTRO', 'S', 'N')");
    // The passwords are set through the program's own routine, so that they are stored in the form
    // the login check reads.
    pdv::core::definirSenhaUsuario(*dados, 2, "432100");
    pdv::core::definirSenhaUsuario(*dados, 3, "555500");
    // Users 2 and 3 both get an open account, so the difference between their results comes from
    // the supervisor flag and not from a missing account.
    db.execute("insert into CONTAS (CODIGO, EMPRESA, DESCRICAO, TIPO, SITUACAO, ATIVO, ID_USUARIO) values "
               "(3, 1, 'CAIXA 02', 'S', 'A', 'S', 2)");
    db.execute("insert into CONTAS (CODIGO, EMPRESA, DESCRICAO, TIPO, SITUACAO, ATIVO, ID_USUARIO) values "
               "(4, 1, 'CAIXA 03', 'S', 'A', 'S', 3)");
    abreCaixaDireto();
    // The last case pairs user 1 with the supervisor's password: a password counts only for the
    // user it belongs to.
    const struct {
        int usuario;
        const char* senha;
        bool libera;
    } casos[] = {{1, "1234", true}, {2, "432100", true}, {3, "555500", false}, {1, "432100", false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.usuario);
        TfrmLoginOperador f(*dados);
        f.show();
        f.cbUsuario->setKeyValue(c.usuario);
        f.Edit2->setText(c.senha);
        if (!c.libera) modal->expectMessage("Senha inválida!");
        f.BitBtn1->click();
        // A refused attempt must neither accept nor close the form, which stays up for another
        // try.
        EXPECT_EQ(f.result() == QDialog::Accepted, c.libera);
        EXPECT_EQ(f.isVisible(), !c.libera);
    }
    // "Fechar" ends the program when the company locks.
    empresa("BLOQUEIO_INATIVIDADE = 'S'");
    TfrmLoginOperador f(*dados);
    f.BitBtn2->click();
    // The form only raises this flag; ending the program is left to whoever opened it.
    EXPECT_TRUE(f.encerraPrograma);
}

// A product sold by variation asks which one. A variation with its own price uses it, and one
// priced at zero falls back to the product's price. Esc sells without a variation, unless negative
// stock is blocked, in which case the item is refused.
TEST_F(DialogosTest, GradeChoiceAndPrice)
{
    abreCaixaDireto();
    produto(20, "CAMISETA", "7890000000200", "50.00", "100", "GRADE='S'");
    db.execute("insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, DESCRICAO, QTD, PRECO) values (1, 20, 'P', 10, 45)");
    db.execute("insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, DESCRICAO, QTD, PRECO) values (2, 20, 'M', 10, 0)");
    const struct {
        const char* nome;
        int linha;  // -1: Esc
        bool bloqueio;
        bool grava;
        const char* total;
        int grade;
    } casos[] = {
        {"P a 45", 0, false, true, "45,00", 1},
        {"M, preço 0: o do produto", 1, false, true, "50,00", 2},
        {"Esc sem bloqueio", -1, false, true, "50,00", 0},
        {"Esc com bloqueio", -1, true, false, "", 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Written before the screen is made, so that the new screen starts with the setting of
        // this case.
        empresa(QString("BLOQUEAR_ESTOQUE_NEGATIVO = '%1'").arg(c.bloqueio ? "S" : "N"));
        auto t = tela();
        // Items of earlier cases stay in the table, so only the difference tells whether this case
        // wrote one.
        const int antes = itens();
        modal->expectForm(
            [&](QDialog& d) {
                auto* g = d.findChild<QTableWidget*>("DBGrid1");
                ASSERT_EQ(g->rowCount(), 2);
                EXPECT_EQ(g->item(0, 0)->text(), "M");  // by description
                if (c.linha < 0) {
                    QTest::keyClick(g, Qt::Key_Escape);
                    return;
                }
                // The case counts variations as they were inserted, P then M, while the grid sorts
                // by description, M then P. The two rows are swapped here.
                g->selectRow(c.linha == 0 ? 1 : 0);
                QTest::keyClick(g, Qt::Key_Return);
            },
            "FrmGrade");
        if (!c.grava) modal->expectMessage("Quantidade Grade Insuficiente");
        digita(*t, "7890000000200");
        ASSERT_EQ(itens(), antes + (c.grava ? 1 : 0));
        // The refused case has no total, and its empty text must not reach V.
        if (c.grava) {
            // The highest CODIGO is the item just written; the earlier cases' items are still
            // there.
            pdv::db::Query q(db, "select first 1 TOTAL, FK_GRADE from VENDAS_DETALHE order by CODIGO desc");
            q.open();
            EXPECT_EQ(q.currency("TOTAL"), V(c.total));
            EXPECT_EQ(q.asInt("FK_GRADE"), c.grade);
        }
    }
}

// A product with serial control is sold only under a number that is registered for it. The number
// is looked up before the item is written, so a miss leaves the sale and the stock untouched.
TEST_F(DialogosTest, SerialFoundOrRefused)
{
    abreCaixaDireto();
    produto(30, "CELULAR X", "7890000000300", "900.00", "10", "SERIAL='S'");
    db.execute("insert into PRODUTO_SERIAL (CODIGO, FK_PRODUTO, ID_PRODUTO, NUMERO_SERIE) values (8, 30, 30, 'SN-001')");
    auto t = tela();
    modal->expectForm([](QDialog& d) { d.findChild<QLineEdit*>("edtSerial")->setText("SN-999"); }, "frmSerial");
    modal->expectMessage("Serial não foi encontrado!");
    digita(*t, "7890000000300");
    EXPECT_EQ(itens(), 0);
    EXPECT_EQ(estoque(30), V("10"));
    modal->expectForm(
        [](QDialog& d) {
            QTest::keyClicks(d.findChild<QLineEdit*>("edtSerial"), "SN-001");
            d.findChild<QPushButton*>("btnSerial")->click();
        },
        "frmSerial");
    digita(*t, "7890000000300");
    ASSERT_EQ(itens(), 1);
    // The item keeps the key of the serial's record, 8, and not the number that was typed.
    EXPECT_EQ(db.scalar("select ID_SERIAL from VENDAS_DETALHE").toInt(), 8);
}

// A kit is one item on the sale with one row per component beneath it. Stock moves on the
// components, multiplied by the quantity sold, and deleting the item must undo exactly that.
TEST_F(DialogosTest, KitWritesOneRowPerComponentAndMovesStockOnce)
{
    abreCaixaDireto();
    produto(40, "KIT CAFE", "7890000000400", "40.00", "100", "COMPOSICAO='S'");
    db.execute("insert into PRODUTO_COMPOSICAO (CODIGO, FK_PRODUTO, ID_PRODUTO, QUANTIDADE) values (1, 40, 3, 2)");
    db.execute("insert into PRODUTO_COMPOSICAO (CODIGO, FK_PRODUTO, ID_PRODUTO, QUANTIDADE) values (2, 40, 1, 0.5)");
    auto t = tela();
    // Three kits take 3 x 2 = 6 of product 3 and 3 x 0.5 = 1.5 of product 1, which leaves 94 and
    // 98.5 from 100 each.
    digita(*t, "3*7890000000400");
    ASSERT_EQ(itens(), 1);
    // The join makes sure that each component row points to an existing item; a row with a wrong
    // key would be missing from the result.
    pdv::db::Query q(db, "select vc.ID_PRODUTO, vc.QTD, vc.FK_VENDA_DETALHE, vd.CODIGO as ITEM from VENDAS_COMPOSICAO vc "
                         "join VENDAS_DETALHE vd on vd.CODIGO = vc.FK_VENDA_DETALHE order by vc.CODIGO");
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.asInt("ID_PRODUTO"), 3);
    EXPECT_EQ(q.currency("QTD"), V("6"));
    q.next();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.asInt("ID_PRODUTO"), 1);
    EXPECT_EQ(q.currency("QTD"), V("1.5"));
    q.next();
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(estoque(3), V("94"));
    EXPECT_EQ(estoque(1), V("98.5"));
    EXPECT_EQ(estoque(40), V("100"));  // the kit's own row does not move
    // Deleting the item brings the components back and drops its rows.
    t->DBGridP->setCurrentCell(0, 0);
    modal->expectConfirm(true, "Deseja Excluir Item?");
    t->btnDelItemClick();
    EXPECT_EQ(db.scalar("select count(*) from VENDAS_COMPOSICAO").toInt(), 0);
    EXPECT_EQ(estoque(3), V("100"));
    EXPECT_EQ(estoque(1), V("100"));
    // A component with a negative quantity: the kit is refused whole.
    db.execute("update PRODUTO_COMPOSICAO set QUANTIDADE = -1 where CODIGO = 2");
    modal->expectMessage("Saldo do estoque não pode ser negativo !");
    digita(*t, "7890000000400");
    EXPECT_EQ(db.scalar("select count(*) from VENDAS_DETALHE").toInt(), 0);
    EXPECT_EQ(db.scalar("select count(*) from VENDAS_COMPOSICAO").toInt(), 0);
    EXPECT_EQ(estoque(3), V("100"));
    EXPECT_EQ(modal->pending(), 0u);
}

// The F11 window takes barcodes one after another, and each removes one unit of that product,
// starting with the lowest ITEM. The other items keep their numbers.
TEST_F(DialogosTest, F11RemovesScannedItemsOneByOne)
{
    abreCaixaDireto();
    auto t = tela();
    digita(*t, "7891234567895");
    digita(*t, "7891234500038");
    digita(*t, "7891234567895");
    ASSERT_EQ(itens(), 3);
    modal->expectForm(
        [](QDialog& d) {
            auto* e = d.findChild<QLineEdit*>("EdtProduto");
            QTest::keyClicks(e, "7891234567895");
            QTest::keyClick(e, Qt::Key_Return);
            // The field is emptied after a removal, ready for the next scan.
            EXPECT_TRUE(e->text().isEmpty());
        },
        "FrmRemoveProduto");
    QTest::keyClick(t->EdtProdutoP, Qt::Key_F11);
    EXPECT_EQ(db.scalar("select list(ITEM) from VENDAS_DETALHE").toString(), "2,3");  // the lower ITEM went
    modal->expectForm(
        [](QDialog& d) {
            auto* e = d.findChild<QLineEdit*>("EdtProduto");
            QTest::keyClicks(e, "7891234567895");
            QTest::keyClick(e, Qt::Key_Return);
            // The first scan removes ITEM 3, the last of that product, so the second finds
            // nothing. That is why one message is expected for two scans.
            QTest::keyClicks(e, "7891234567895");
            QTest::keyClick(e, Qt::Key_Return);
        },
        "FrmRemoveProduto");
    modal->expectMessage(" Produto não encontrado ");
    QTest::keyClick(t->EdtProdutoP, Qt::Key_F11);
    EXPECT_EQ(itens(), 1);
    // Both units of product 1 were removed in turn, and each gave its stock back.
    EXPECT_EQ(estoque(1), V("100"));
    EXPECT_EQ(t->DBGridP->rowCount(), 1);
}

// The same steps run twice, for a counter sale and for one that came from a budget. Deleting an
// item clears the sale's discount in the first; in the second the discount was agreed beforehand
// and is kept.
TEST_F(DialogosTest, DelResetsTheDiscountOfACounterSaleOnly)
{
    abreCaixaDireto();
    for (const bool orcamento : {false, true}) {
        SCOPED_TRACE(orcamento);
        auto t = tela();
        digita(*t, "7891234567895");
        digita(*t, "7891234500038");
        // The budget's discount sits on its items, as the import leaves it.
        db.execute("update VENDAS_DETALHE set VDESCONTO = 1.5, TOTAL = 17.25 where ITEM = 2");
        // A sale counts as coming from a budget when FKORCAMENTO is not zero; 77 is just a number
        // that is not zero.
        db.execute("update VENDAS_MASTER set DESCONTO = 1.5, FKORCAMENTO = :o where CODIGO = :c",
                   {{"o", orcamento ? 77 : 0}, {"c", t->venda().codigo()}});
        t->DBGridP->setCurrentCell(0, 0);
        modal->expectConfirm(true, "Deseja Excluir Item?");
        QTest::keyClick(t->DBGridP, Qt::Key_Delete);
        pdv::db::Query q(db, "select SUBTOTAL, DESCONTO from VENDAS_MASTER where CODIGO = :c");
        q.setParam("c", t->venda().codigo());
        q.open();
        // The water at 2.50 was deleted, and the coffee remains at its full 18.75: the subtotal is
        // taken before the discount.
        EXPECT_EQ(q.currency("SUBTOTAL"), V("18.75"));
        EXPECT_EQ(q.currency("DESCONTO"), orcamento ? V("1.5") : V("0"));
        // Leaves the next pass no items and no sale in its earlier situation, so its own sale
        // starts from nothing.
        db.execute("delete from VENDAS_DETALHE");
        db.execute("update VENDAS_MASTER set SITUACAO = 'F'");
    }
}

// When a fiscal note is already linked to the sale, the deletion asks a question that names the
// note's number. Answering No must keep the item.
TEST_F(DialogosTest, DelWarnsOfAnIssuedNFCe)
{
    abreCaixaDireto();
    auto t = tela();
    digita(*t, "7891234567895");
    db.execute("insert into NFCE_MASTER (CODIGO, FKEMPRESA, NUMERO, FK_VENDA, SITUACAO) values (1, 1, 321, :v, 'G')",
               {{"v", t->venda().codigo()}});
    t->DBGridP->setCurrentCell(0, 0);
    modal->expectConfirm(false, "Número NFCe...:321");
    t->btnDelItemClick();
    EXPECT_EQ(itens(), 1);
}

// The dialog accepts a percentage or an amount, and both lead to one discount on the item. Each
// opening works from the product's full price, not from the price left by an earlier discount.
TEST_F(DialogosTest, ItemDiscountDialog)
{
    abreCaixaDireto();
    produto(50, "QUEIJO", "7890000000500", "25.00");
    db.execute("insert into USUARIOS (CODIGO, LOGIN, ATIVO, SUPERVISOR) values (2, 'GERENTE', 'S', 'S')");
    pdv::core::definirSenhaUsuario(*dados, 2, "432100");
    // The sale holds a single item throughout, so the first row is the one under discount.
    const auto preco = [&] { return pdv::db::toCurrency(db.scalar("select first 1 TOTAL from VENDAS_DETALHE"), 2); };
    {
        auto t = tela();
        digita(*t, "7890000000500");
        t->DBGridP->setCurrentCell(0, 0);
        // 10 % of 25,00 fills 2,50; Esc after that still applies it.
        modal->expectForm(
            [](QDialog& d) {
                auto& f = static_cast<Tfrmdesconhecido&>(d);
                EXPECT_EQ(f.lblProduto->text(), "QUEIJO");
                f.edtpercen->setFocus();
                f.edtpercen->setText("10");
                QTest::keyClick(f.edtpercen, Qt::Key_Return);
                // Return in the percentage field writes the amount: 10 % of 25,00. From there the
                // amount is what counts.
                EXPECT_EQ(f.edtPreco->text(), "2,50");
                f.reject();  // any other close is refused
                EXPECT_TRUE(f.isVisible());
                // Esc in the amount field closes the form with the discount applied, unlike
                // reject() above, which must leave it open.
                QTest::keyClick(f.edtPreco, Qt::Key_Escape);
            },
            "frmdesconhecido");
        QTest::keyClick(t->EdtProdutoP, Qt::Key_D, Qt::ControlModifier);
        EXPECT_EQ(preco(), V("22.50"));
        // Above 100 %: the message; a value above the price: refused.
        modal->expectForm(
            [](QDialog& d) {
                auto& f = static_cast<Tfrmdesconhecido&>(d);
                f.edtpercen->setFocus();
                // Two refusals in one visit: 150 is over 100 %, then 30,00 is more than the 25,00
                // the product costs. The item keeps the total from the first discount.
                f.edtpercen->setText("150");
                QTest::keyClick(f.edtpercen, Qt::Key_Return);
                f.edtPreco->setText("30,00");
                QTest::keyClick(f.edtPreco, Qt::Key_F10);
            },
            "frmdesconhecido");
        modal->expectMessage("Verifique o percentual");
        modal->expectMessage("Desconto não pode ser maior que o valor do produto.");
        QTest::keyClick(t->EdtProdutoP, Qt::Key_D, Qt::ControlModifier);
        EXPECT_EQ(preco(), V("22.50"));
        // The percentage typed and F10 at once: the value typed is taken.
        modal->expectForm(
            [](QDialog& d) {
                auto& f = static_cast<Tfrmdesconhecido&>(d);
                f.edtpercen->setFocus();
                f.edtpercen->selectAll();
                QTest::keyClicks(f.edtpercen, "20");
                // F10 is pressed with the percentage not yet confirmed by Return, so the form must
                // work out the amount itself before it closes.
                QTest::keyClick(f.edtpercen, Qt::Key_F10);
                EXPECT_FALSE(f.isVisible());
            },
            "frmdesconhecido");
        QTest::keyClick(t->EdtProdutoP, Qt::Key_D, Qt::ControlModifier);
        // 20 % of 25.00 is 5.00, which leaves 20.00. Worked from the already discounted 22.50 it
        // would have been 18.00.
        EXPECT_EQ(preco(), V("20.00"));
    }
    // DESCONTO_ITEM_PDV 'S': a supervisor's release first; a refused one
    // opens nothing.
    empresa("DESCONTO_ITEM_PDV = 'S'");
    auto t = tela();
    t->DBGridP->setCurrentCell(0, 0);
    // The supervisor's form is cancelled, and no discount dialog is registered after it, as none
    // should open.
    modal->expectForm([](QDialog& d) { static_cast<pdv::core::TFrmSupervisor&>(d).BitBtn2->click(); }, "FrmSupervisor");
    QTest::keyClick(t->EdtProdutoP, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(preco(), V("20.00"));
}

// The choice made in the search goes back to the product field as its description and opens the
// screen's own short list. No item is sold yet; the operator still confirms.
TEST_F(DialogosTest, DetailedSearchFillsTheEntry)
{
    abreCaixaDireto();
    auto t = tela();
    modal->expectForm(
        [](QDialog& d) {
            auto& f = static_cast<TfrmPesquisa&>(d);
            // All four products, including the one without stock.
            EXPECT_EQ(f.modelo->rowCount(), 4);
            QTest::keyClick(&f, Qt::Key_F3);
            QTest::keyClicks(f.edtDescricao, "CAFE T");
            ASSERT_EQ(f.modelo->rowCount(), 1);
            // The third column shows the brand's name, fetched through FK_MARCA.
            EXPECT_EQ(f.modelo->index(0, 2).data().toString(), "PILAO");
            QTest::keyClick(&f, Qt::Key_F8);
            QTest::keyClick(f.DBGridEh1, Qt::Key_Return);
        },
        "frmPesquisa");
    QTest::keyClick(t->EdtProdutoP, Qt::Key_F4);
    EXPECT_EQ(t->EdtProdutoP->text(), "CAFE TORRADO 500G");
    EXPECT_FALSE(t->DBGridBuscaP->isHidden());
}

// Reading the list for searches by part starts with the screen, and only when the company uses
// that search. By the time F4 is pressed the list may or may not be ready, and the result must be
// the same.
TEST_F(DialogosTest, DetailedSearchByPartFromTheScreenReadsTheListOnOpening)
{
    {
        auto t = tela();  // the flag off: nothing to read
        EXPECT_FALSE(t->indicePesquisa().lendoEmSegundoPlano());
    }
    // Must come before the screen is made, since it is on opening that the screen decides whether
    // to read.
    empresa("PESQUISA_POR_PARTE = 'S'");
    abreCaixaDireto();
    auto t = tela();
    EXPECT_TRUE(t->indicePesquisa().lendoEmSegundoPlano());
    modal->expectForm(
        [](QDialog& d) {
            auto& f = static_cast<TfrmPesquisa&>(d);
            QTest::keyClicks(f.edtDescricao, "TORRADO");
            ASSERT_EQ(f.modelo->rowCount(), 1);
            QTest::keyClick(&f, Qt::Key_F8);
            QTest::keyClick(f.DBGridEh1, Qt::Key_Return);
        },
        "frmPesquisa");
    QTest::keyClick(t->EdtProdutoP, Qt::Key_F4);
    EXPECT_EQ(t->EdtProdutoP->text(), "CAFE TORRADO 500G");
    // Takes over the thread's list, waiting for it if need be, so that the two checks below do not
    // depend on timing.
    t->indicePesquisa().atualiza();
    EXPECT_FALSE(t->indicePesquisa().lendoEmSegundoPlano());
    EXPECT_EQ(t->indicePesquisa().leiturasCompletas(), 1);  // the thread's, and no other
}

// First the plan drawn from the text alone, then the lookup in the database, then what the screen
// ends up showing.
TEST_F(DialogosTest, PictureChoiceAsATable)
{
    // Up to three digits is a product code. Four digits may be either, so the code is tried before
    // the barcode. A quantity before "*" is dropped. Twenty characters is one too many, and gives
    // no lookup, as does an empty text.
    const struct {
        const char* texto;
        PlanoFoto::Tipo tipo;
        const char* valor;
    } planos[] = {
        {"12", PlanoFoto::Codigo, "12"},
        {"1234", PlanoFoto::CodigoDepoisBarra, "1234"},
        {"3*7891234567895", PlanoFoto::Barra, "7891234567895"},
        {"12345678901234567890", PlanoFoto::Nenhum, ""},
        {"", PlanoFoto::Nenhum, ""},
        {"ABC", PlanoFoto::Barra, "ABC"},
    };
    for (const auto& p : planos) {
        const PlanoFoto r = PlanoBuscaFoto(p.texto);
        EXPECT_EQ(r.tipo, p.tipo) << p.texto;
        EXPECT_EQ(r.valor, p.valor) << p.texto;
    }

    abreCaixaDireto();
    // Two colours, so the bytes returned say which product's picture was found.
    const QByteArray foto12 = png(40, Qt::red), foto1234 = png(40, Qt::blue);
    produto(12, "PRODUTO DOZE", "7890000000012", "1.00");
    produto(1234, "PRODUTO MIL", "7890000001234", "1.00");
    // Its barcode equals the code of the product above, which makes the text "1234" ambiguous on
    // purpose.
    produto(60, "PELO CODIGO DE BARRAS", "1234", "1.00");
    db.execute("update PRODUTO set FOTO = :f where CODIGO = 12", {{"f", foto12}});
    db.execute("update PRODUTO set FOTO = :f where CODIGO = 60", {{"f", foto1234}});
    // The flag tells "no such product" from "a product without a picture"; the returned bytes are
    // empty in both.
    bool achou = false;
    EXPECT_EQ(FotoDoProduto(db, 1, "12", achou), foto12);
    EXPECT_TRUE(achou);
    // 1234 by code first: product 1234 has no picture, found all the same.
    EXPECT_TRUE(FotoDoProduto(db, 1, "1234", achou).isEmpty());
    EXPECT_TRUE(achou);
    // With the product gone the code finds nothing, and the same text goes on to the barcode of
    // product 60.
    db.execute("delete from PRODUTO where CODIGO = 1234");
    EXPECT_EQ(FotoDoProduto(db, 1, "1234", achou), foto1234);  // then by barcode
    EXPECT_FALSE(FotoDoProduto(db, 2, "12", achou).size());    // another company
    EXPECT_FALSE(achou);

    const QString fundo = QString(PDV_TEST_BINARY_DIR) + "/fundo_pdv.png";
    QImage(30, 30, QImage::Format_RGB32).save(fundo);
    // The screen tries the product's picture, then the configured background, then the built-in
    // default, and shows nothing if none is there. Each case knocks out one or more of these.
    const struct {
        const char* nome;
        const char* exibe;
        const char* telaFundo;
        bool padrao;
        const char* texto;
        ImagemMostrada esperado;
    } casos[] = {
        {"produto", "S", "", false, "12", ImagemMostrada::Produto},
        {"sem foto: fundo", "S", "fundo", false, "7890000000012x", ImagemMostrada::Fundo},
        {"fotos desligadas", "N", "fundo", false, "12", ImagemMostrada::Fundo},
        {"fundo ausente: padrão", "S", "/nao/existe.png", true, "99", ImagemMostrada::Padrao},
        {"nada", "S", "", false, "99", ImagemMostrada::Vazia},
        {"20 dígitos", "S", "", false, "12345678901234567890", ImagemMostrada::Vazia},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        empresa(QString("EXIBIR_FOTO_PRODUTO = '%1'").arg(c.exibe));
        // The old row goes first, so each case runs with a single CONFIG row, its own.
        db.execute("delete from CONFIG");
        // The word "fundo" in the table stands for the real file written above; other values are
        // used as paths as they are.
        db.execute("insert into CONFIG (CODIGO, TELA_FUNDO) values (1, :f)",
                   {{"f", QString(c.telaFundo) == "fundo" ? fundo : QString(c.telaFundo)}});
        auto t = tela();
        // Set after the screen is made and before the typing, so it is in place when the picture
        // is chosen.
        if (c.padrao) t->FImagemPadrao = QPixmap::fromImage(QImage(20, 20, QImage::Format_RGB32));
        t->EdtProdutoP->setFocus();
        // No Return is sent: the picture follows the text while it is being typed.
        QTest::keyClicks(t->EdtProdutoP, c.texto);
        EXPECT_EQ(t->imagemMostrada(), c.esperado);
    }
}

// Saving stops at the first required field that is empty, with one message at a time. Names may
// repeat only if the operator says so, and a client being edited is not compared with itself.
TEST_F(DialogosTest, QuickClientRequiredFieldsAndDuplicateName)
{
    // The form takes a new client's city, its code and the state from the company, which is why
    // none of them is typed below.
    db.execute("update EMPRESA set UF = 'SP', CIDADE = 'SAO PAULO', ID_CIDADE = 3550308 where CODIGO = 1");
    db.execute("insert into CIDADE (CODIGO, NOME, UF) values (3550308, 'SAO PAULO', 'SP')");
    TfrmCadPessoaRapido f(*dados, nullptr);
    f.Insere();
    f.show();
    // Required fields in their order, each message once the previous is filled.
    const struct {
        QLineEdit* campo;
        const char* valor;
        const char* mensagem;
    } passos[] = {{f.DBEdit2, "JOSE DA SILVA", "Digite o NOME!"}, {f.DBEdit3, "RUA A", "Digite o ENDEREÇO!"},
                  {f.DBEdit7, "10", "Digite o NÚMERO!"},           {f.DBEdit4, "CENTRO", "Digite o BAIRRO!"},
                  {f.DBEdit5, "01001000", "Digite o CEP!"}};
    // Each pass saves with one more field filled than the last, so the message must move on to the
    // next field. The single person counted is the fixture's own, which shows that the refused
    // attempts wrote nothing.
    for (const auto& p : passos) {
        modal->expectMessage(p.mensagem);
        f.cxGravarClick();
        EXPECT_EQ(db.scalar("select count(*) from PESSOA").toInt(), 1);
        p.campo->setText(p.valor);
    }
    f.DBEdit8->setText("11987654321");
    f.cxGravarClick();
    ASSERT_GT(f.codigoGravado, 1);
    pdv::db::Query q(db, "select * from PESSOA where CODIGO = :c");
    q.setParam("c", f.codigoGravado);
    q.open();
    EXPECT_EQ(q.text("RAZAO"), "JOSE DA SILVA");
    EXPECT_EQ(q.text("FANTASIA"), "JOSE DA SILVA");  // empty trade name takes the name
    EXPECT_EQ(q.text("MUNICIPIO"), "SAO PAULO");
    EXPECT_EQ(q.asInt("CODMUN"), 3550308);
    EXPECT_EQ(q.text("UF"), "SP");
    EXPECT_EQ(q.text("CELULAR1"), "11987654321");
    EXPECT_EQ(q.text("CLI"), "S");
    EXPECT_EQ(q.text("FORN"), "N");
    // With no document typed, a zeroed one in the format of a personal number is stored.
    EXPECT_EQ(q.text("CNPJ"), "000.000.000-00");

    // The same name again: the question; No writes nothing. Editing the
    // client itself does not ask.
    TfrmCadPessoaRapido g(*dados, nullptr);
    // Opened on the existing record: only the house number changes, and no question is registered,
    // so one about the name would be unexpected.
    g.Abre(f.codigoGravado);
    g.DBEdit7->setText("20");
    g.cxGravarClick();
    EXPECT_EQ(db.scalar("select NUMERO from PESSOA where CODIGO = :c", {{"c", f.codigoGravado}}).toString(), "20");
    TfrmCadPessoaRapido h(*dados, nullptr);
    h.Insere();
    // The contents do not matter except for the name; the other fields are filled so that the
    // required checks pass and the duplicate check is reached.
    for (auto* e : {h.DBEdit2, h.DBEdit3, h.DBEdit7, h.DBEdit4}) e->setText("JOSE DA SILVA");
    h.DBEdit5->setText("01001000");
    modal->expectConfirm(false, "Já existe pessoa cadastrada com este NOME!");
    h.cxGravarClick();
    // The fixture's client and JOSE, once.
    EXPECT_EQ(db.scalar("select count(*) from PESSOA").toInt(), 2);
}

// The address lookup runs against a local web server that plays the service, so slow, broken and
// failed answers can be produced at will. On success the fields are filled in capitals; otherwise
// there is a message and the fields stay as they were.
TEST_F(DialogosTest, PostalCodeAgainstTheLoopbackService)
{
    // The city is registered under its own code, and the service's answer below carries a
    // different one, 99. Finding 3304557 in the form shows that the code comes from this table.
    db.execute("insert into CIDADE (CODIGO, NOME, UF) values (3304557, 'RIO DE JANEIRO', 'RJ')");
    pdv::test::WebStandIn web;
    pdv::net::ConfigCep config;
    config.host = QString::fromStdString(web.Host());
    config.chave = "chave-de-teste";
    config.http.caFile = pdv::test::WebStandIn::Ca();
    // Short limits keep the slow case short: its answer comes after 3000 ms, twice the 1500 ms the
    // client waits.
    config.http.connectTimeoutMs = 1500;
    config.http.timeoutMs = 1500;
    pdv::net::ConsultaCep cep(config);
    const std::string um = R"({"cep":"20040-002","uf":"RJ","localidade":"Rio de Janeiro","bairro":"Centro",)"
                           R"("logradouro":"Avenida Rio Branco","ibge":"99"})";
    // The second address differs in each field the test looks at, so taking the wrong one would
    // show.
    const std::string varios = "[" + um + R"(,{"cep":"20040-002","uf":"SP","localidade":"Santos","bairro":"Outro",)"
                               R"("logradouro":"Rua Segunda"}])";
    const struct {
        const char* nome;
        pdv::test::RespostaWeb resposta;
        const char* mensagem;  // empty: filled
    } casos[] = {
        {"um endereço", {.corpo = um}, ""},
        {"vários endereços: o primeiro", {.corpo = varios}, ""},
        {"nenhum", {.corpo = R"({"erro": true})"}, "Nenhum Endereço encontrado"},
        {"erro do serviço", {.status = 500, .corpo = "falha"}, "Erro ao consultar o CEP"},
        {"resposta inválida", {.corpo = "<html>"}, "Resposta inválida do serviço de CEP."},
        {"silêncio além do tempo", {.corpo = um, .atrasoMs = 3000}, "Erro ao consultar o CEP"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The answer is tied to a path holding the eight digits without a hyphen, so the request
        // must be made in that form.
        web.Responder("/ws/20040002/json/", c.resposta);
        TfrmCadPessoaRapido f(*dados, &cep);
        f.Insere();
        // A mark in the district field: it must survive a failed lookup and be replaced by a good
        // one.
        f.DBEdit4->setText("ANTES");
        f.DBEdit5->setText("20040002");
        if (*c.mensagem) modal->expectMessage(c.mensagem);
        f.btnCEPClick();
        if (*c.mensagem) {
            EXPECT_EQ(f.DBEdit4->text(), "ANTES");  // fields unchanged
            continue;
        }
        EXPECT_EQ(f.DBEdit3->text(), "AVENIDA RIO BRANCO");
        EXPECT_EQ(f.DBEdit4->text(), "CENTRO");
        EXPECT_EQ(f.DBComboBoxEh1->currentText(), "RJ");
        EXPECT_EQ(f.DBEdit6->text(), "3304557");  // the city's own code, by name and state
    }
}

// A product registered from the sale screen asks for little, and the rest comes from the company's
// settings, so that it can be sold straight away.
TEST_F(DialogosTest, QuickProductGetsTheCompanyDefaults)
{
    abreCaixaDireto();
    // Some settings land in columns of another name: ALIQ_ICMS goes to ALIQ_ICM, CST_ENTRADA to
    // CSTE and CST_SAIDA to CSTS.
    empresa("CFOP = '5102', ALIQ_ICMS = 18, ALIQ_PIS = 1.65, ALIQ_COF = 7.6, ALIQ_IPI = 0, CST_ICMS = '000', "
            "CST_ENTRADA = '50', CST_SAIDA = '01', CST_IPI = '53', CSOSN = '102'");
    auto t = tela();
    modal->expectForm(
        [](QDialog& d) {
            auto& f = static_cast<pdv::backoffice::TFrmCadProduto&>(d);
            EXPECT_FALSE(f.DBCheckBox_GradeLote->isEnabled());
            EXPECT_FALSE(f.DBCheckBox_Composicao->isEnabled());
            EXPECT_FALSE(f.DBEdit24->isReadOnly());
            // The values go straight into the form's record and not through its fields; the
            // subject here is what saving adds to them.
            f.qryProdutos.setValue("DESCRICAO", "BISCOITO");
            f.qryProdutos.setValue("GRUPO", 0);
            f.qryProdutos.setValue("UNIDADE", "UN");
            f.qryProdutos.setValue("PR_VENDA", V("4.90"));
            f.cxGravarClick();
        },
        "FrmCadProduto");
    modal->expectMessage("Gravado com Sucesso");
    t->SpeedButton8Click();
    pdv::db::Query q(db, "select * from PRODUTO where DESCRICAO = 'BISCOITO'");
    q.open();
    ASSERT_FALSE(q.eof());
    // One above the highest code, 5. The gap at 2 is not filled.
    EXPECT_EQ(q.asInt("CODIGO"), 6);  // the next free code
    EXPECT_EQ(q.asInt("EMPRESA"), 1);
    EXPECT_EQ(q.text("ATIVO"), "S");
    EXPECT_EQ(q.text("GRADE"), "N");
    EXPECT_EQ(q.text("COMPOSICAO"), "N");
    // With no classification given, eight zeros are stored.
    EXPECT_EQ(q.text("NCM"), "00000000");
    EXPECT_EQ(q.text("CFOP"), "5102");
    EXPECT_EQ(q.currency("ALIQ_ICM"), V("18"));
    EXPECT_EQ(q.currency("ALIQ_PIS"), V("1.65"));
    EXPECT_EQ(q.text("CSTICMS"), "000");
    EXPECT_EQ(q.text("CSTE"), "50");
    EXPECT_EQ(q.text("CSTS"), "01");
    EXPECT_EQ(q.text("CSOSN"), "102");
    // Sold at once by its code.
    digita(*t, "6");
    EXPECT_EQ(itens(), 1);
    // A double click on an empty item grid opens nothing; on an item, the
    // register on its product.
    modal->expectForm(
        [](QDialog& d) {
            EXPECT_EQ(static_cast<pdv::backoffice::TFrmCadProduto&>(d).qryProdutos.asInt("CODIGO"), 6);
        },
        "FrmCadProduto");
    t->DBGridP->setCurrentCell(0, 0);
    t->DBGridPDblClick();
}

// Each dialog and the screen with a product picture, saved as pictures to
// look at (telas/ beside the test binary).
TEST_F(DialogosTest, DialogsRenderWithTheirTexts)
{
    // The data is chosen so that each dialog has something to show, with accented names to bring
    // out problems of font or encoding.
    abreCaixaDireto();
    const QString pasta = QString(PDV_TEST_BINARY_DIR) + "/telas";
    QDir().mkpath(pasta);
    db.execute("insert into VENDEDORES (CODIGO, NOME) values (1, 'ANA PAULA')");
    db.execute("insert into VENDEDORES (CODIGO, NOME) values (2, 'BRUNO')");
    db.execute("insert into PESSOA (CODIGO, EMPRESA, RAZAO, FANTASIA, CNPJ, CLI, ATIVO) values "
               "(2, 1, 'JOSÉ DA CONCEIÇÃO', 'ZÉ', '111.222.333-44', 'S', 'S')");
    db.execute("insert into NFCE_MASTER (CODIGO, FKEMPRESA, NUMERO, SITUACAO, DATA_EMISSAO, ID_CLIENTE, TOTAL) values "
               "(1, 1, 1234, 'T', current_date, 2, 57.30)");
    produto(20, "CAMISETA", "7890000000200", "50.00", "100", "GRADE='S'");
    db.execute("insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, DESCRICAO, QTD, PRECO) values (1, 20, 'P AZUL', 10, 45)");
    db.execute("insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, DESCRICAO, QTD, PRECO) values (2, 20, 'M AZUL', 10, 0)");
    // Keeps the dialogs alive until the loop below has drawn them, each with the name its picture
    // file will take.
    std::vector<std::pair<QString, std::unique_ptr<QWidget>>> telas;
    {
        auto f = std::make_unique<TFrmConsVendedor>(*dados);
        f->FormShow();
        telas.emplace_back("vendedor", std::move(f));
    }
    {
        auto f = std::make_unique<TfrmConsCliForNFe>(*dados);
        f->edtLoc->setText("Z");
        telas.emplace_back("cliente", std::move(f));
    }
    {
        auto f = std::make_unique<TFrmBuscaPreco>(*dados, "2");
        f->EdtProduto->setText("CAFE T");
        telas.emplace_back("busca_preco", std::move(f));
    }
    telas.emplace_back("consulta_cliente", std::make_unique<pdv::core::TfrmConsCliente>(*dados));
    telas.emplace_back("reimprimir", std::make_unique<TfrmReimprimir>(*dados, [](int) {}));
    telas.emplace_back("login_operador", std::make_unique<TfrmLoginOperador>(*dados));
    telas.emplace_back("importar", std::make_unique<TfrmImportarPDV>([](int) {}));
    telas.emplace_back("grade", std::make_unique<TFrmGrade>(*dados, 20));
    telas.emplace_back("serial", std::make_unique<TfrmSerial>());
    auto t = tela();
    // The removal dialog works on the screen's own list of items, so the screen has to exist
    // first.
    telas.emplace_back("remove_produto", std::make_unique<TFrmRemoveProduto>(t->itens()));
    {
        auto f = std::make_unique<Tfrmdesconhecido>();
        f->lblProduto->setText("CAFÉ TORRADO 500G");
        f->preco_atual = V("18.75");
        telas.emplace_back("desconto", std::move(f));
    }
    {
        auto f = std::make_unique<TfrmPesquisa>(*dados, true, false);
        telas.emplace_back("pesquisa", std::move(f));
    }
    {
        auto f = std::make_unique<TfrmCadPessoaRapido>(*dados, nullptr);
        f->Insere();
        f->DBEdit2->setText("JOSÉ DA CONCEIÇÃO");
        telas.emplace_back("cliente_rapido", std::move(f));
    }
    // Each dialog is shown, drawn into a picture, saved and hidden again before the next. The
    // checks ask only that a picture came out and was written; how it looks is for a person to
    // judge.
    for (auto& [nome, w] : telas) {
        w->show();
        const QPixmap p = w->grab();
        EXPECT_FALSE(p.isNull()) << nome.toStdString();
        EXPECT_TRUE(p.save(pasta + "/" + nome + ".png")) << nome.toStdString();
        w->hide();
    }
    // The screen with the product's picture.
    db.execute("update PRODUTO set FOTO = :f where CODIGO = 3", {{"f", png(120, QColor(200, 120, 40))}});
    empresa("EXIBIR_FOTO_PRODUTO = 'S'");
    // The screen has been open since before the setting changed, so it is made to run its opening
    // step again.
    t->FormShow();
    t->EdtProdutoP->setFocus();
    QTest::keyClicks(t->EdtProdutoP, "7891234500038");
    EXPECT_EQ(t->imagemMostrada(), ImagemMostrada::Produto);
    EXPECT_TRUE(t->grab().save(pasta + "/pdv_com_foto.png"));
}

// The options menu's back-office entries call what the screen was handed,
// with the screen itself; a screen handed nothing says it is not available.
TEST_F(DialogosTest, OpcoesDeRetaguardaChamamOServicoRecebido)
{
    for (bool comServico : {true, false}) {
        SCOPED_TRACE(comServico ? "com o serviço" : "sem o serviço");
        // Declared before the screen, as the function handed to it writes here and must not
        // outlive the list.
        std::vector<std::pair<TFrmPDV*, QString>> chamadas;
        pdv::sale::ServicosTelaVenda s;
        // In the second pass the function is left empty, and that is how the screen knows the
        // service was not given.
        if (comServico) s.abreRetaguarda = [&](TFrmPDV& t, const QString& qual) { chamadas.emplace_back(&t, qual); };
        TFrmPDV t(*dados, *dm, {}, nullptr, s);
        if (!comServico) modal->expectMessage(QString::fromUtf8("Histórico de Vendas: função ainda não disponível neste terminal."));
        QAction* a = t.findChild<QAction*>("acaoHistVendas");
        // Stops the test if the menu entry is not found by its name, before the pointer is used.
        ASSERT_NE(a, nullptr);
        a->trigger();
        if (comServico) {
            ASSERT_EQ(chamadas.size(), 1u);
            // The screen passes itself, so that the service knows which one called, and the text
            // "4" says which entry was chosen.
            EXPECT_EQ(chamadas[0].first, &t);
            EXPECT_EQ(chamadas[0].second, "4");
        } else {
            EXPECT_TRUE(chamadas.empty());
        }
    }
}

// The delivery tab's quick registration handed in with the screen is what
// the screen opens, with the client shown (0 for a new one).
TEST_F(DialogosTest, CadastroRapidoChamaOServicoRecebido)
{
    // Must outlive the screen, whose service function adds to it.
    std::vector<int> chamadas;
    pdv::sale::ServicosTelaVenda s;
    s.abreCadastroRapido = [&](int cliente) { chamadas.push_back(cliente); };
    TFrmPDV t(*dados, *dm, {}, nullptr, s);
    t.edtFone->setText("987654321");
    // Zero asks for a new client and 7 for an existing one. The service receives the number as it
    // is, without the phone typed above.
    for (int cliente : {0, 7}) t.CadastroRapidoCliente(cliente);
    EXPECT_EQ(chamadas, (std::vector<int>{0, 7}));
}
