// Bringing stored documents into the counter sale, on a real database: the
// stock rules of each kind, the header values, the statuses, the refusals
// that change nothing, one transaction per import, and a finished sale
// re-opened with its postings reversed.
#include "sale/SaleFixture.h"

#include "pedidos/Importacao.h"
#include "pedidos/uImportar.h"
#include "platform/db/Query.h"
#include "platform/ui/ModalTesting.h"
#include "sale/Venda.h"
#include "support/Valores.h"

#include <QLineEdit>
#include <QTableView>
#include <QTest>

using pdv::Currency;
using namespace pdv::pedidos;

namespace {

// Gives every test an open till, four products, a seller, a customer and a current sale to import
// into. The helpers write documents straight into the tables and read the result back from them,
// so the checks do not depend on what the import reports about itself.
class ImportacaoTest : public pdv::test::SaleFixture {
protected:
    // The order matters: the base fixture comes first because the rest uses its database, the
    // company setting is stored before the configuration and the sale are created, and the
    // importer comes last because it works on the sale.
    void SetUp() override
    {
        SaleFixture::SetUp();
        abreCaixaDireto();
        empresa("BLOQUEAR_ESTOQUE_NEGATIVO = 'S'");
        // The stocks are chosen for the rules: 3 is less than some documents ask for, 0 cannot
        // serve any, the service has 0 but is exempt, and 10 is enough for most cases. The
        // catalogue prices differ from the price of 10 used by the document helpers.
        produto(10, "ARROZ 5KG", "7890000000010", "20.00", "3");
        produto(11, "FEIJAO 1KG", "7890000000011", "8.00", "0");
        produto(12, "INSTALACAO", "", "50.00", "0", "SERVICO='S'");
        produto(13, "ACUCAR 1KG", "7890000000013", "5.00", "10");
        // Seller 7 and customer 5 are the ones the document helpers and the header checks refer
        // to.
        db.execute("insert into VENDEDORES (CODIGO, NOME, ATIVO) values (7, 'JOANA', 'S')");
        db.execute("insert into PESSOA (CODIGO, EMPRESA, RAZAO, CLI, ATIVO) values (5, 1, 'MARIA', 'S', 'S')");
        cfg = config();
        venda = std::make_unique<pdv::sale::TVenda>(*dados, cfg);
        // Leaves a current sale in place, which is why several tests import without calling
        // inserevenda first.
        venda->VendaExiste();
        imp = std::make_unique<TImportacao>(*dados, *dm, *venda);
    }
    // Stores a closed pre-sale ('F') with seller 7. Every line costs 10 whatever the product, so a
    // total shows whether the price came from the document or from the catalogue. A customer of 0
    // stands for none.
    void preVenda(int codigo, int cliente, std::initializer_list<std::pair<int, const char*>> itens, const char* desconto = "0")
    {
        db.execute("insert into PRE_VENDA_MASTER (CODIGO, DATA_EMISSAO, ID_CLIENTE, FK_VENDEDOR, DESCONTO, SITUACAO) "
                   "values (:c, current_date, :cli, 7, :d, 'F')",
                   {{"c", codigo}, {"cli", cliente}, {"d", pdv::db::fromCurrency(C(desconto))}});
        int i = 0;
        for (const auto& [p, q] : itens) {
            ++i;
            // The line key is the document number times 100 plus the position, so pre-sale 42 has
            // 4201, 4202 and so on. Keys stay distinct as long as a document has fewer than 100
            // lines.
            db.execute("insert into PRE_VENDA_DETALHE (CODIGO, FK_PREVENDA, ITEM, ID_PRODUTO, QTD, PRECO, VDESCONTO, SITUACAO) "
                       "values (:k, :c, :i, :p, :q, 10, 0, 'F')",
                       {{"k", codigo * 100 + i}, {"c", codigo}, {"i", i}, {"p", p}, {"q", pdv::db::fromCurrency(C(q))}});
        }
    }
    // Stores a closed budget for customer 5. Its TOTAL is fixed at 100 and does not follow the
    // lines, so a sale header that matches the copied lines cannot have been taken from it.
    void orcamento(int codigo, std::initializer_list<std::pair<int, const char*>> itens, const char* desconto = "0")
    {
        db.execute("insert into ORCAMENTO (CODIGO, DATA, FK_CLIENTE, CLIENTE, FKVENDEDOR, OBS, DESCONTO, TOTAL, SITUACAO) "
                   "values (:c, current_date, 5, 'MARIA', 7, 'ENTREGAR SEXTA', :d, 100, 'F')",
                   {{"c", codigo}, {"d", pdv::db::fromCurrency(C(desconto))}});
        int i = 0;
        for (const auto& [p, q] : itens) {
            ++i;
            db.execute("insert into ORCAMENTO_ITEM (CODIGO, FK_ORCAMENTO, ITEM, FK_PRODUTO, QTD, PRECO) values "
                       "(:k, :c, :i, :p, :q, 10)",
                       {{"k", codigo * 100 + i}, {"c", codigo}, {"i", i}, {"p", p}, {"q", pdv::db::fromCurrency(C(q))}});
        }
    }
    struct Linha {
        int produto;
        Currency qtd, total;
    };
    // Reads the lines of whichever sale is current at the time of the call. After inserevenda or a
    // re-opening it therefore looks at another sale. Sorting by ITEM lets the tests address lines
    // by index.
    std::vector<Linha> linhas()
    {
        std::vector<Linha> r;
        pdv::db::Query q(dados->Conexao, "select ID_PRODUTO, QTD, TOTAL, ITEM from VENDAS_DETALHE where FKVENDA = :v order by ITEM");
        q.setParam("v", venda->codigo());
        for (q.open(); !q.eof(); q.next()) r.push_back({q.asInt("ID_PRODUTO"), q.currency("QTD"), q.currency("TOTAL")});
        return r;
    }
    QString situacao(const char* tabela, int codigo)
    {
        // A table name cannot be a bound parameter, so it is put into the text, while the code is
        // bound.
        return db.scalar(QString("select SITUACAO from %1 where CODIGO = :c").arg(tabela), {{"c", codigo}}).toString();
    }
    // Reads one amount column from the current sale's header, as a value with two decimals.
    Currency cabecalho(const char* coluna)
    {
        return pdv::db::toCurrency(db.scalar(QString("select %1 from VENDAS_MASTER where CODIGO = :c").arg(coluna),
                                             {{"c", venda->codigo()}}), 2);
    }
    // Declared before venda and imp. Members are destroyed in reverse order, so the importer goes
    // first, then the sale it works on, then the configuration.
    pdv::sale::ConfigVenda cfg;
    std::unique_ptr<pdv::sale::TVenda> venda;
    std::unique_ptr<TImportacao> imp;
};

// The caller's regra decides the stock of the copied lines: the counter's
// moves them out, a regra without stock copies the lines and moves nothing.
TEST_F(ImportacaoTest, EstoqueDosItensCopiadosSegueARegra)
{
    pdv::sale::RegraItem semEstoque;
    semEstoque.moveEstoque = false;
    // The cases share the stock of product 13 and depend on their order: the first leaves it at
    // 10, the second takes 1 and leaves 9. The empty rule in the second case is the default one,
    // which moves stock.
    const struct {
        const char* caso;
        int preVenda;
        pdv::sale::RegraItem regra;
        const char* estoque;
    } casos[] = {{"no stock", 41, semEstoque, "10"}, {"counter", 42, {}, "9"}};
    for (const auto& k : casos) {
        // Each case needs an empty sale, because an import into a sale that already has items is
        // refused.
        venda->inserevenda();
        preVenda(k.preVenda, 0, {{13, "1"}});
        ASSERT_TRUE(imp->ImportaItens(Documento::PreVenda, k.preVenda, k.regra).importado) << k.caso;
        ASSERT_EQ(linhas().size(), 1u) << k.caso;
        EXPECT_EQ(linhas()[0].qtd, C("1")) << k.caso;
        EXPECT_EQ(estoque(13), C(k.estoque)) << k.caso;
    }
}

// Pre-sale and web order under "block negative stock": 5 on a stock of 3
// copies 3, a stock of 0 is skipped, a service keeps its full quantity.
TEST_F(ImportacaoTest, PreVendaEPedidoWebSeguemOEstoque)
{
    // Four lines go in and three come out: product 11 has no stock and gets no line at all, not a
    // line with quantity zero.
    preVenda(40, 0, {{10, "5"}, {11, "2"}, {12, "2"}, {13, "1"}});
    const ResultadoImportacao r = imp->ImportaItens(Documento::PreVenda, 40);
    EXPECT_TRUE(r.importado);
    EXPECT_EQ(r.mensagem, QString::fromUtf8("Importação realizada com sucesso!"));
    const auto l = linhas();
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0].produto, 10);
    EXPECT_EQ(l[0].qtd, C("3"));
    EXPECT_EQ(l[1].produto, 12);
    EXPECT_EQ(l[1].qtd, C("2"));
    EXPECT_EQ(l[2].produto, 13);
    EXPECT_EQ(situacao("PRE_VENDA_MASTER", 40), "I");
    // The stock falls by what was copied and not by what was asked: 3 - 3 = 0 here, and 10 - 1 = 9
    // for product 13.
    EXPECT_EQ(estoque(10), C("0"));
    EXPECT_EQ(estoque(13), C("9"));
    // The default customer, the pre-sale's seller and its number.
    EXPECT_EQ(db.scalar("select ID_CLIENTE from VENDAS_MASTER where CODIGO = :c", {{"c", venda->codigo()}}).toInt(), 1);
    EXPECT_EQ(db.scalar("select FK_VENDEDOR from VENDAS_MASTER where CODIGO = :c", {{"c", venda->codigo()}}).toInt(), 7);
    EXPECT_EQ(db.scalar("select OBSERVACOES from VENDAS_MASTER where CODIGO = :c", {{"c", venda->codigo()}}).toString(),
              QString::fromUtf8("Pré-venda: 40"));
    // 3 x 10 + 2 x 10 + 1 x 10 = 60, with the reduced quantity of 3 and the prices of the
    // pre-sale.
    EXPECT_EQ(cabecalho("SUBTOTAL"), C("60.00"));
    EXPECT_EQ(cabecalho("TOTAL"), C("60.00"));

    // The same document again: no longer listed, nothing written.
    venda->inserevenda();
    // An imported pre-sale has status 'I' and is no longer found, so the answer is the same as for
    // a number that does not exist.
    EXPECT_EQ(imp->ImportaItens(Documento::PreVenda, 40).mensagem, QString::fromUtf8("Pré-venda não encontrada!"));
    EXPECT_TRUE(linhas().empty());

    // A web order: open ('A') becomes 'F'; the same rule.
    db.execute("insert into PEDIDO_WEB (CODIGO, CODIGOWEB, DATA, FK_CLIENTE, FK_VENDEDOR, TOTAL, SITUACAO) "
               "values (3, 'WEB-77', current_date, 5, 7, 30, 'A')");
    // Asks for 12 of product 13, whose stock is 9 after the pre-sale above, so the copied quantity
    // is 9.
    db.execute("insert into PEDIDO_WEB_ITEM (CODIGO, FK_PEDIDO, FK_PRODUTO, QTD, PRECO) values (1, 3, 13, 12, 5)");
    // The refused import left the new sale empty, so it can still take this order.
    ASSERT_TRUE(imp->ImportaItens(Documento::PedidoWeb, 3).importado);
    ASSERT_EQ(linhas().size(), 1u);
    EXPECT_EQ(linhas()[0].qtd, C("9"));
    EXPECT_EQ(situacao("PEDIDO_WEB", 3), "F");
    // The note carries the order's web code and not its key, which is 3.
    EXPECT_EQ(db.scalar("select OBSERVACOES from VENDAS_MASTER where CODIGO = :c", {{"c", venda->codigo()}}).toString(),
              "Pedido Web: WEB-77");
}

// Budget: a line the stock cannot serve is left out with its four-line
// message; the others come whole; the budget's discount ends on the header.
TEST_F(ImportacaoTest, OrcamentoRecusaLinhaSemEstoqueEAplicaODesconto)
{
    // Product 10 needs 5 and has 3. A pre-sale would copy 3, but a budget line is refused as a
    // whole. The service and product 13 remain with 2 x 10 each.
    orcamento(20, {{10, "5"}, {12, "2"}, {13, "2"}}, "4.00");
    const ResultadoImportacao r = imp->ImportaItens(Documento::Orcamento, 20);
    ASSERT_EQ(r.avisos.size(), 1);
    // The text is compared exactly, including the CR LF line ends and the decimal comma of the
    // quantities.
    EXPECT_EQ(r.avisos[0], QString::fromUtf8("Produto: ARROZ 5KG\r\nEstoque Atual: 3,00\r\nQuantidade no Orçamento: 5,00\r\n"
                                            "Não tem estoque suficiente."));
    const auto l = linhas();
    ASSERT_EQ(l.size(), 2u);
    // The service passes the stock check although its stock is 0.
    EXPECT_EQ(l[0].produto, 12);
    EXPECT_EQ(l[0].qtd, C("2"));
    EXPECT_EQ(situacao("ORCAMENTO", 20), "I");
    // The subtotal is the sum of the copied lines, 20 + 20 = 40, and not the 100 stored in the
    // budget. The discount of 4 leaves 36.
    EXPECT_EQ(cabecalho("SUBTOTAL"), C("40.00"));
    EXPECT_EQ(cabecalho("DESCONTO"), C("4.00"));
    EXPECT_EQ(cabecalho("TOTAL"), C("36.00"));
    // The percentage is worked out from the amount over what was really copied: 4 / 40 = 10%.
    EXPECT_EQ(cabecalho("PERCENTUAL"), C("10.00"));
    EXPECT_EQ(db.scalar("select ID_CLIENTE from VENDAS_MASTER where CODIGO = :c", {{"c", venda->codigo()}}).toInt(), 5);

    // A budget whose every line is refused stays closed; the sale keeps no
    // discount of it.
    venda->inserevenda();
    // The refusal above moved nothing, so product 10 still has 3 and a line of 4 cannot be served.
    orcamento(21, {{10, "4"}}, "4.00");
    const ResultadoImportacao vazio = imp->ImportaItens(Documento::Orcamento, 21);
    EXPECT_EQ(vazio.mensagem, QString::fromUtf8("Sem produtos para serem importados.\r\nImportação não efetuada."));
    // Set even though nothing was imported, so a caller cannot take it as a sign of success.
    EXPECT_TRUE(vazio.fechaForm);
    // The status stays 'F', so the budget is not marked as used and can be imported later.
    EXPECT_EQ(situacao("ORCAMENTO", 21), "F");
    EXPECT_EQ(cabecalho("TOTAL"), C("0"));
}

// Service orders are copied in full even though the company setting blocks negative stock. Product
// 11 has no stock and is asked for on purpose.
TEST_F(ImportacaoTest, OrdemDeServicoCopiaTudoSemRegraDeEstoque)
{
    db.execute("insert into OS_MASTER (CODIGO, FK_CLIENTE, DATA_INICIO, DATA_EMISSAO, TOTAL_GERAL, SITUACAO) "
               "values (9, 0, current_date, current_date, 90, 'F')");
    db.execute("insert into OS_DETALHE (CODIGO, FK_OS_MASTER, FK_PRODUTO, QTD, PRECO) values (1, 9, 11, 3, 10)");
    db.execute("insert into OS_DETALHE (CODIGO, FK_OS_MASTER, FK_PRODUTO, QTD, PRECO) values (2, 9, 12, 1, 60)");
    ASSERT_TRUE(imp->ImportaItens(Documento::OrdemServico, 9).importado);
    ASSERT_EQ(linhas().size(), 2u);
    EXPECT_EQ(linhas()[0].qtd, C("3"));
    // 0 - 3 = -3: the stock is still moved, only the check against it is skipped.
    EXPECT_EQ(estoque(11), C("-3"));
    EXPECT_EQ(situacao("OS_MASTER", 9), "I");
    // The service order's customer, even 0, and its key on the sale.
    EXPECT_EQ(db.scalar("select ID_CLIENTE from VENDAS_MASTER where CODIGO = :c", {{"c", venda->codigo()}}).toInt(), 0);
    EXPECT_EQ(db.scalar("select FK_OS from VENDAS_MASTER where CODIGO = :c", {{"c", venda->codigo()}}).toInt(), 9);
    // 3 x 10 + 1 x 60 = 90.
    EXPECT_EQ(cabecalho("TOTAL"), C("90.00"));
}

// Refusals change nothing: a sale with items, a document not found.
TEST_F(ImportacaoTest, RecusasNaoAlteramNada)
{
    // One document of each kind. The service order and the web order have no lines, yet the
    // message expected below is the one about the sale's own items, so that check has to come
    // before any look at the document's lines.
    preVenda(41, 5, {{13, "1"}});
    orcamento(22, {{13, "1"}});
    db.execute("insert into OS_MASTER (CODIGO, DATA_INICIO, SITUACAO) values (8, current_date, 'F')");
    db.execute("insert into PEDIDO_WEB (CODIGO, DATA, SITUACAO) values (4, current_date, 'A')");
    // The line is inserted directly and not through the sale, so the current sale has an item
    // without any stock being moved.
    db.execute("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, TOTAL) values (900, :v, 1, 13, 1, 5, 5)",
               {{"v", venda->codigo()}});
    // The messages are compared letter by letter. The pre-sale text differs from the other three
    // in wording and accents, and they all use a single CR as the line break.
    const struct {
        Documento tipo;
        int codigo;
        const char* tabela;
        const char* mensagem;
    } casos[] = {
        {Documento::Orcamento, 22, "ORCAMENTO", "Atenção! Não é possivel importar ORÇAMENTO.\r+ Venda atual possui ITENS cadastrados!"},
        {Documento::OrdemServico, 8, "OS_MASTER", "Atenção! Não é possivel importar OS.\r+ Venda atual possui ITENS cadastrados!"},
        {Documento::PedidoWeb, 4, "PEDIDO_WEB", "Atenção! Não é possivel importar PEDIDO WEB.\r+ Venda atual possui ITENS cadastrados!"},
        {Documento::PreVenda, 41, "PRE_VENDA_MASTER", "Atenção! Não é possível importar PRÉ-VENDA.\rA venda atual possui ITENS cadastrados!"},
    };
    for (const auto& k : casos) {
        // The status is read first because it is not the same for all: the web order is open with
        // 'A', the others are closed with 'F'.
        const QString antes = situacao(k.tabela, k.codigo);
        const ResultadoImportacao r = imp->ImportaItens(k.tipo, k.codigo);
        EXPECT_FALSE(r.importado) << k.tabela;
        EXPECT_EQ(r.mensagem, QString::fromUtf8(k.mensagem));
        EXPECT_EQ(situacao(k.tabela, k.codigo), antes);
        // The one line is the one inserted above, so nothing was added to it and it was not
        // removed.
        EXPECT_EQ(linhas().size(), 1u);
    }
    // The sale has to be empty again. Otherwise the refusal for existing items would answer first
    // and the "not found" messages would never be reached.
    db.execute("delete from VENDAS_DETALHE where CODIGO = 900");
    const struct {
        Documento tipo;
        const char* mensagem;
    } ausentes[] = {{Documento::Orcamento, "Orçamento não encontrado!"}, {Documento::OrdemServico, "OS não encontrada!"},
                    {Documento::PedidoWeb, "Pedido Web não encontrado!"}, {Documento::PreVenda, "Pré-venda não encontrada!"}};
    for (const auto& k : ausentes) EXPECT_EQ(imp->ImportaItens(k.tipo, 777).mensagem, QString::fromUtf8(k.mensagem));
    EXPECT_TRUE(linhas().empty());
}

// A failure in the middle (the second line's product is gone) leaves no
// header value, no line, no stock movement and no status behind.
TEST_F(ImportacaoTest, FalhaNoMeioNaoDeixaNada)
{
    // Product 99 does not exist. The good line comes first, so there is already work to undo when
    // the second one fails.
    orcamento(23, {{13, "2"}, {99, "1"}});
    // The error is passed on to the caller instead of being turned into a message in the result.
    EXPECT_THROW(imp->ImportaItens(Documento::Orcamento, 23), std::exception);
    EXPECT_TRUE(linhas().empty());
    // A movement left behind would show as 8.
    EXPECT_EQ(estoque(13), C("10"));
    EXPECT_EQ(situacao("ORCAMENTO", 23), "F");
    // A successful import writes a note here, so NULL shows that the header was rolled back
    // together with the lines.
    EXPECT_TRUE(db.scalar("select OBSERVACOES from VENDAS_MASTER where CODIGO = :c", {{"c", venda->codigo()}}).isNull());
}

// A finished sale is re-opened when its fiscal record allows it ('O', 'G'
// or none): postings reversed, 'X' again, the counter's current sale.
TEST_F(ImportacaoTest, VendaFinalizadaReabertaConformeORegistroFiscal)
{
    // The first three cases may be re-opened. The fourth is stopped by its fiscal record and the
    // fifth, which has none, by the cancelled status of the sale itself.
    const struct {
        const char* fiscal;  // nullptr: no fiscal record
        const char* situacao;
        bool reabre;
        const char* mensagem;
    } casos[] = {{nullptr, "F", true, "Importação realizada com sucesso!"},
                 {"O", "F", true, "Importação realizada com sucesso!"},
                 {"G", "F", true, "Importação realizada com sucesso!"},
                 {"T", "F", false, "Já existe NFC-e gerada para esta venda!"},
                 {nullptr, "C", false, "Não é possivel importar Pedido Cancelado"}};
    // Raised before use, so the cases run from 501 to 505. The same number serves as key of the
    // sale, its till posting and its fiscal record.
    int codigo = 500;
    for (const auto& k : casos) {
        ++codigo;
        // TELA starts as PVENDA and FK_CAIXA is left out, so the PDV and the 2 expected after
        // re-opening can only come from the import.
        db.execute("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, SITUACAO, TOTAL, TELA, DATA_EMISSAO) values "
                   "(:c, 1, :s, 10, 'PVENDA', current_date)",
                   {{"c", codigo}, {"s", k.situacao}});
        // The posting that has to disappear on re-opening and must survive a refusal.
        db.execute("insert into CAIXA (CODIGO, FKVENDA, ENTRADA) values (:c, :c, 10)", {{"c", codigo}});
        if (k.fiscal)
            db.execute("insert into NFCE_MASTER (CODIGO, FK_VENDA, NUMERO, SITUACAO) values (:c, :c, :c, :s)",
                       {{"c", codigo}, {"s", k.fiscal}});
        const ResultadoImportacao r = imp->ImportaPedido(codigo);
        EXPECT_EQ(r.mensagem, QString::fromUtf8(k.mensagem)) << codigo;
        EXPECT_EQ(r.erro, !k.reabre);
        EXPECT_EQ(situacao("VENDAS_MASTER", codigo), k.reabre ? "X" : k.situacao);
        EXPECT_EQ(db.scalar("select count(*) from CAIXA where FKVENDA = :c", {{"c", codigo}}).toInt(), k.reabre ? 0 : 1);
        if (k.reabre) {
            // The re-opened sale replaces the one that was current, so later calls on venda act on
            // it.
            EXPECT_EQ(venda->codigo(), codigo);
            EXPECT_EQ(db.scalar("select TELA from VENDAS_MASTER where CODIGO = :c", {{"c", codigo}}).toString(), "PDV");
            EXPECT_EQ(db.scalar("select FK_CAIXA from VENDAS_MASTER where CODIGO = :c", {{"c", codigo}}).toInt(), 2);
        }
    }
}

// A finished sale of a closed till session is refused: that session's
// movements and its figures by payment kind stay as they were counted. A
// sale of the open session is re-opened with its postings reversed.
TEST_F(ImportacaoTest, VendaDeCaixaFechadoNaoEReaberta)
{
    const struct {
        int codigo, lote;  // lote 1 is the open session
        bool reabre;
        const char* mensagem;
    } casos[] = {{601, 7, false, "Esta venda pertence a um caixa já fechado e não pode ser reaberta."},
                 {602, 1, true, "Importação realizada com sucesso!"}};
    // Turns each movement of a session into one text, sorted by key. Comparing two such lists
    // finds a row that was added, removed or changed.
    const auto movimentos = [&](int lote) {
        QStringList r;
        pdv::db::Query q(dados->Conexao, "select CODIGO, FKVENDA, ENTRADA, HISTORICO from CONTAS_MOVIMENTO where LOTE = :l "
                                         "order by CODIGO");
        q.setParam("l", lote);
        for (q.open(); !q.eof(); q.next())
            r << QString("%1/%2/%3/%4").arg(q.text("CODIGO"), q.text("FKVENDA"), q.text("ENTRADA"), q.text("HISTORICO"));
        return r;
    };
    // The same kind of snapshot for the session's totals, one "payment kind=value" text per kind.
    const auto figuras = [&](int lote) {
        QStringList r;
        pdv::db::Query q(dados->Conexao, "select ID_FORMA, VALOR from RESUMO_PERIODO_FORMA where LOTE = :l order by ID_FORMA");
        q.setParam("l", lote);
        for (q.open(); !q.eof(); q.next()) r << q.text("ID_FORMA") + "=" + q.text("VALOR");
        return r;
    };
    for (const auto& k : casos) {
        // A finished sale with its payment and its account movement, all for 8.49 and all under
        // one number, so that both sessions start from the same kind of data.
        db.execute("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, SITUACAO, TOTAL, TELA, DATA_EMISSAO, LOTE, FK_CAIXA) values "
                   "(:c, 1, 'F', 8.49, 'PDV', current_date, :l, 2)",
                   {{"c", k.codigo}, {"l", k.lote}});
        db.execute("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, FEZ_TEF) values (:c, :c, 1, 'D', 8.49, 'N')",
                   {{"c", k.codigo}});
        db.execute("insert into CONTAS_MOVIMENTO (CODIGO, FKCONTA, LOTE, ID_USUARIO, FKVENDA, DATA, HISTORICO, ENTRADA, SAIDA) "
                   "values (:c, 2, :l, 1, :c, current_timestamp, :h, 8.49, 0)",
                   {{"c", k.codigo}, {"l", k.lote}, {"h", QString("REF.VENDA Nº%1").arg(k.codigo)}});
        // Taken after the rows above are stored, so the comparison covers this sale's own movement
        // as well.
        const QStringList antes = movimentos(k.lote), figurasAntes = figuras(k.lote);
        // With an empty snapshot the comparison after the refusal would pass without proving
        // anything.
        ASSERT_FALSE(figurasAntes.isEmpty());
        const ResultadoImportacao r = imp->ImportaPedido(k.codigo);
        EXPECT_EQ(r.mensagem, QString::fromUtf8(k.mensagem)) << k.codigo;
        EXPECT_EQ(r.erro, !k.reabre);
        EXPECT_EQ(situacao("VENDAS_MASTER", k.codigo), k.reabre ? "X" : "F");
        if (k.reabre) {
            EXPECT_EQ(venda->codigo(), k.codigo);
            // Checks only this sale's movements, since others of the open session have no reason
            // to go.
            EXPECT_EQ(db.scalar("select count(*) from CONTAS_MOVIMENTO where FKVENDA = :c", {{"c", k.codigo}}).toInt(), 0);
        } else {
            EXPECT_EQ(movimentos(k.lote), antes);
            EXPECT_EQ(figuras(k.lote), figurasAntes);
            // The sale must also keep its session number and not be moved to the open one.
            EXPECT_EQ(db.scalar("select LOTE from VENDAS_MASTER where CODIGO = :c", {{"c", k.codigo}}).toInt(), k.lote);
        }
    }
}

// The form: its page chosen by the menu, the list by number prefix, the
// import by its key, the empty list's key doing nothing.
TEST_F(ImportacaoTest, FormularioListaEImportaPelaTecla)
{
    // The numbers test the filter: "42" is the start of 42, while 142 only contains it and 7 does
    // not match at all.
    preVenda(42, 5, {{13, "2"}});
    preVenda(142, 5, {{13, "1"}});
    preVenda(7, 5, {{13, "1"}});
    TfrmImportar f(*dados, *dm, *venda);
    // Page 4 is the pre-sale page. It is chosen before show, so the form opens on it.
    f.selecionaPagina(4);
    f.show();
    // Lets the events raised by show run before the list is counted.
    QApplication::processEvents();
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Menu Importação"));
    EXPECT_EQ(f.linhas(Documento::PreVenda), 3);
    QTest::keyClicks(f.edtNumero, "42");
    // Typing alone is not relied on to filter. The button's handler is called directly.
    f.btnFiltrarClick();
    EXPECT_EQ(f.linhas(Documento::PreVenda), 1);
    // F3 on the pre-sale page: the budget list was never loaded.
    QTest::keyClick(&f, Qt::Key_F3);
    // The key of another page must not import anything, neither from its own unloaded list nor
    // from the visible one.
    EXPECT_TRUE(linhas().empty());
    // Announced before the key is pressed, because the message appears while the key is being
    // handled.
    modal->expectMessage(QString::fromUtf8("Importação realizada com sucesso!"));
    QTest::keyClick(&f, Qt::Key_F6);
    EXPECT_EQ(linhas().size(), 1u);
    // A successful import closes the form with Accepted, which tells the caller that the sale has
    // changed.
    EXPECT_EQ(f.result(), QDialog::Accepted);
    // An empty budget page says so.
    TfrmImportar g(*dados, *dm, *venda);
    // Page 1 is the budget page. No budget is stored in this test, so its list is empty.
    g.selecionaPagina(1);
    // Has to be set before show, because here the message comes from opening the page and not from
    // a key.
    modal->expectMessage("Sem Registros encontrados.");
    g.show();
    QApplication::processEvents();
}

}  // namespace
