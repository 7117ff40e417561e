// Order entry on a real database: the header rules, the prices a quantity
// gets, the entry check, the stock of lines inserted, changed and deleted,
// the search, and the order saved, brought to the counter and finished with
// cash through the closing form.
#include "sale/SaleFixture.h"

#include "closing/uFechaVenda.h"
#include "pedidos/Importacao.h"
#include "pedidos/PedidoVenda.h"
#include "pedidos/uCadvenda.h"
#include "platform/db/Contadores.h"
#include "platform/db/Query.h"
#include "platform/ui/ModalTesting.h"
#include "platform/ui/Rolagem.h"
#include "sale/Venda.h"
#include "support/Valores.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyleOptionViewItem>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

using pdv::Currency;
using namespace pdv::pedidos;

namespace {

TEST(CabecalhoPedidoTest, DescontoEAcrescimoSeExcluem)
{
    const struct {
        const char* nome;
        void (*regra)(CabecalhoPedido&);
        bool vinculado;
        const char *percentual, *desconto, *percAcrescimo, *acrescimo;  // typed
        const char *eDesconto, *ePercentual, *eAcrescimo, *ePercAcrescimo, *eTotal;
    } casos[] = {
        {"10% of 200", &SaiPercentualDesconto, false, "10", "0", "5", "10", "20.00", "10", "0", "0", "180.00"},
        {"5% surcharge", &SaiPercentualAcrescimo, false, "10", "20", "5", "0", "0", "0", "10.00", "5", "210.00"},
        {"linked keeps discount", &SaiPercentualAcrescimo, true, "10", "20", "5", "0", "20", "10", "10.00", "5", "190.00"},
        {"value 30", &SaiValorDesconto, false, "0", "30", "2", "4", "30", "15.00", "0", "0", "170.00"},
        {"surcharge 8", &SaiValorAcrescimo, false, "10", "20", "0", "8", "0", "0", "8", "4.00", "208.00"},
        {"linked % discount", &SaiPercentualDesconto, true, "50", "20", "0", "0", "20", "50", "0", "0", "180.00"},
        {"half cent", &SaiPercentualDesconto, false, "3.3333", "0", "0", "0", "6.67", "3.3333", "0", "0", "193.33"},
    };
    for (const auto& k : casos) {
        CabecalhoPedido c;
        c.subtotal = C("200");
        c.vinculado = k.vinculado;
        c.percentual = C(k.percentual);
        c.desconto = C(k.desconto);
        c.percAcrescimo = C(k.percAcrescimo);
        c.acrescimo = C(k.acrescimo);
        k.regra(c);
        EXPECT_EQ(c.desconto, C(k.eDesconto)) << k.nome;
        EXPECT_EQ(c.percentual, C(k.ePercentual)) << k.nome;
        EXPECT_EQ(c.acrescimo, C(k.eAcrescimo)) << k.nome;
        EXPECT_EQ(c.percAcrescimo, C(k.ePercAcrescimo)) << k.nome;
        EXPECT_EQ(c.total, C(k.eTotal)) << k.nome;
    }
}

TEST(EntradaPedidoTest, CampoDoProdutoEQuantidade)
{
    const struct {
        const char* campo;
        const char* busca;
        const char* quantidade;  // nullptr: no prefix
    } campos[] = {{"3*7891234567895", "7891234567895", "3"}, {" ARROZ ", "ARROZ", nullptr}, {"x*ARROZ", "ARROZ", "1"},
                  {"1,5* 10", "10", "1.5"},                  {"*", "", "1"},                {"", "", nullptr}};
    for (const auto& k : campos) {
        const EntradaProduto e = LeEntradaProduto(QString::fromUtf8(k.campo));
        EXPECT_EQ(e.busca, QString::fromUtf8(k.busca)) << k.campo;
        EXPECT_EQ(e.quantidade.has_value(), k.quantidade != nullptr) << k.campo;
        if (k.quantidade && e.quantidade) { EXPECT_EQ(*e.quantidade, C(k.quantidade)) << k.campo; }
    }
    const struct {
        const char* texto;
        const char* valor;  // nullptr: not a number
    } qtds[] = {{"2", "2"}, {"0,250", "0.25"}, {"1,2345", "1.235"}, {"12", "12"}, {"", nullptr}, {"1.5", nullptr},
                {"abc", nullptr}, {"1,2,3", nullptr}, {"0", "0"}};
    for (const auto& k : qtds) {
        const auto q = LeQuantidade(QString::fromUtf8(k.texto));
        EXPECT_EQ(q.has_value(), k.valor != nullptr) << k.texto;
        if (q && k.valor) { EXPECT_EQ(*q, C(k.valor)) << k.texto; }
    }
}

// The discount limit, the promotion and the stock of the entry check.
TEST(EntradaPedidoTest, ConferenciaDaLinha)
{
    const QDate hoje(2026, 6, 10);
    pdv::sale::Produto p;
    p.prVenda = C("100");
    p.desconto = C("10");
    p.qtdAtual = C("5");
    const QString maximo = QString::fromUtf8("Desconto máximo para este produto é de10%");
    EXPECT_EQ(ValidaEntradaPedido(p, C("1"), C("90.00"), true, false, hoje), "");
    EXPECT_EQ(ValidaEntradaPedido(p, C("1"), C("89.00"), true, false, hoje), maximo);
    EXPECT_EQ(ValidaEntradaPedido(p, C("6"), C("100"), true, false, hoje), "Estoque insuficiente!");
    EXPECT_EQ(ValidaEntradaPedido(p, C("6"), C("100"), false, false, hoje), "");
    pdv::sale::Produto servico = p;
    servico.servico = true;
    servico.qtdAtual = C("-2");
    EXPECT_EQ(ValidaEntradaPedido(servico, C("9"), C("100"), true, false, hoje), "");
    pdv::sale::Produto negativo = p;
    negativo.qtdAtual = C("-1");
    EXPECT_EQ(ValidaEntradaPedido(negativo, C("1"), C("100"), true, false, hoje), "Estoque Negativo!");
    // In promotion: no price below it, unless the company allows the
    // product's discount on promotions.
    pdv::sale::Produto promo = p;
    promo.promoVarejo = C("80");
    promo.inicioPromocao = hoje.addDays(-1);
    promo.fimPromocao = hoje.addDays(1);
    EXPECT_EQ(ValidaEntradaPedido(promo, C("1"), C("79"), true, false, hoje),
              QString::fromUtf8("Não é permitido descontos para produtos em promoção!"));
    EXPECT_EQ(ValidaEntradaPedido(promo, C("1"), C("72"), true, true, hoje), "");
    EXPECT_EQ(ValidaEntradaPedido(promo, C("1"), C("71"), true, true, hoje), maximo);
    promo.fimPromocao = hoje.addDays(-1);
    EXPECT_EQ(ValidaEntradaPedido(promo, C("1"), C("89"), true, false, hoje), maximo);
}

class PedidoVendaTest : public pdv::test::SaleFixture {
protected:
    void SetUp() override
    {
        SaleFixture::SetUp();
        abreCaixaDireto();
        produto(20, "CAFE 500G", "7890000000020", "5.00", "100", "QTD_ATACADO=10, PRECO_ATACADO=4.5, REFERENCIA='CF-500'");
        produto(21, "MIXER PRO", "7890000000021", "100.00", "50", "DESCONTO=10");
        produto(22, "CAFE EM CAPSULA", "7890000000022", "30.00", "40");
        produto(23, "BANANA KG", "2000023", "7.00", "20");
        pedido = std::make_unique<TPedidoVenda>(*dados, *dm);
        pedido->VendaExiste();
    }
    pdv::sale::Produto achar(const QString& codigo)
    {
        auto r = pedido->BuscaCodigo(codigo);
        EXPECT_EQ(r.size(), 1u) << codigo.toStdString();
        return r.empty() ? pdv::sale::Produto{} : r.front();
    }
    std::unique_ptr<TPedidoVenda> pedido;
};

TEST_F(PedidoVendaTest, PedidoNovoComClientePadraoEVendedorDoUsuario)
{
    db.execute("insert into VENDEDORES (CODIGO, NOME) values (4, 'ZECA')");
    db.execute("update USUARIOS set FK_VENDEDOR = 4 where CODIGO = 1");
    const int primeiro = pedido->codigo();
    EXPECT_EQ(db.scalar("select TELA || SITUACAO || ID_CLIENTE || FK_VENDEDOR from VENDAS_MASTER where CODIGO = :c",
                        {{"c", primeiro}}).toString(), "PVENDAX11");
    // The same open order is resumed.
    TPedidoVenda outro(*dados, *dm);
    EXPECT_EQ(outro.VendaExiste(), primeiro);
    db.execute("update VENDAS_MASTER set SITUACAO = 'G' where CODIGO = :c", {{"c", primeiro}});
    EXPECT_GT(outro.VendaExiste(), primeiro);
    EXPECT_EQ(db.scalar("select FK_VENDEDOR from VENDAS_MASTER where CODIGO = :c", {{"c", outro.codigo()}}).toInt(), 4);
}

TEST_F(PedidoVendaTest, BuscaPorCodigoBarrasReferenciaEDescricao)
{
    EXPECT_EQ(achar("7890000000020").codigo, 20);
    EXPECT_EQ(achar("21").codigo, 21);
    EXPECT_EQ(achar("CF-500").codigo, 20);
    EXPECT_TRUE(pedido->BuscaCodigo("999999").empty());
    auto cafe = pedido->BuscaDescricao("cafe");
    ASSERT_EQ(cafe.size(), 2u);
    EXPECT_EQ(cafe[0].codigo, 20);
    EXPECT_TRUE(pedido->BuscaDescricao("capsula").empty());
    EXPECT_TRUE(pedido->BuscaDescricao("'; delete from PRODUTO --").empty());
    empresa("PESQUISA_POR_PARTE = 'S'");
    pedido->recarregaConfig();
    ASSERT_EQ(pedido->BuscaDescricao("capsula").size(), 1u);
    EXPECT_EQ(db.scalar("select count(*) from PRODUTO").toInt(), 4);
}

// Scans and keystrokes start no transaction, and still see what another
// terminal committed since the screen opened (a price changed at the
// register).
TEST_F(PedidoVendaTest, BuscasSemTransacaoVeemOQueOutroTerminalGravou)
{
    EXPECT_EQ(achar("7890000000020").prVenda, C("5"));
    const pdv::db::ContadoresBanco antes = pdv::db::lerContadores(db);
    for (int i = 0; i < 5; ++i) {
        achar("7890000000020");
        EXPECT_EQ(pedido->BuscaDescricao("CAFE").size(), 2u);
    }
    EXPECT_EQ(pdv::db::diferenca(antes, pdv::db::lerContadores(db)).proximaTransacao, 0);
    db.execute("update PRODUTO set PR_VENDA = 6.5, QTD_ATUAL = 7 where CODIGO = 20");
    EXPECT_EQ(achar("7890000000020").prVenda, C("6.5"));
    const auto lista = pedido->BuscaDescricao("CAFE 5");
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0].qtdAtual, C("7"));
    // The line checks the stock as it is when written, not as looked up.
    empresa("BLOQUEAR_ESTOQUE_NEGATIVO = 'S'");
    pedido->recarregaConfig();
    const auto cafe = achar("7890000000020");
    db.execute("update PRODUTO set QTD_ATUAL = 3 where CODIGO = 20");
    const auto r = pedido->InsereItem(cafe, C("5"), C("6.5"));
    EXPECT_FALSE(r.gravado);
    EXPECT_EQ(r.mensagem, "Estoque insuficiente!");
    ASSERT_TRUE(pedido->InsereItem(cafe, C("3"), C("6.5")).gravado);
    EXPECT_EQ(estoque(20), C("0"));
}

// 9 units at 5,00, 10 at 4,50; two lines of 6 re-priced together.
TEST_F(PedidoVendaTest, PrecoDeAtacadoEReprecificacao)
{
    const auto cafe = achar("20");
    const QDate hoje = QDate::currentDate();
    EXPECT_EQ(pdv::sale::precoVirtual(cafe, C("9"), hoje), C("5.00"));
    EXPECT_EQ(pdv::sale::precoVirtual(cafe, C("10"), hoje), C("4.50"));
    ASSERT_TRUE(pedido->InsereItem(cafe, C("6"), C("5.00")).gravado);
    const auto r = pedido->InsereItem(cafe, C("6"), C("5.00"));
    ASSERT_TRUE(r.gravado);
    EXPECT_EQ(r.reprecificados.size(), 2u);
    for (const auto& i : pedido->itens()) {
        EXPECT_EQ(i.preco, C("4.50"));
        EXPECT_EQ(i.total, C("27.00"));
    }
    EXPECT_EQ(pedido->cabecalho().subtotal, C("54.00"));
}

TEST_F(PedidoVendaTest, RecusasDaLinhaNaoGravamNada)
{
    const struct {
        int produto;
        const char *qtd, *preco, *mensagem;
    } casos[] = {{21, "1", "90.00", ""},
                 {21, "1", "89.00", "Desconto máximo para este produto é de10%"},
                 {22, "0", "30", "Produto está com a quantidade inválida"},
                 {22, "10000", "30", "Produto está com a quantidade inválida"},
                 {22, "1", "0", "Produto está com o preço inválido"}};
    int gravados = 0;
    for (const auto& k : casos) {
        const auto r = pedido->InsereItem(achar(QString::number(k.produto)), C(k.qtd), C(k.preco));
        EXPECT_EQ(r.mensagem, QString::fromUtf8(k.mensagem)) << k.qtd << " " << k.preco;
        EXPECT_EQ(r.gravado, *k.mensagem == 0);
        if (r.gravado) ++gravados;
        EXPECT_EQ(pedido->numeroDeItens(), gravados);
    }
    // 90,00 is the operator's price: the line total carries no second discount.
    EXPECT_EQ(pedido->itens().front().total, C("90.00"));
    EXPECT_EQ(estoque(22), C("40"));
    empresa("BLOQUEAR_ESTOQUE_NEGATIVO = 'S'");
    pedido->recarregaConfig();
    const auto r = pedido->InsereItem(achar("22"), C("41"), C("30"));
    EXPECT_EQ(r.mensagem, "Estoque insuficiente!");
    EXPECT_TRUE(r.limpaEntrada);
    // A weighed quantity keeps its three decimals.
    ASSERT_TRUE(pedido->InsereItem(achar("23"), *LeQuantidade("1,250"), C("7.00")).gravado);
    EXPECT_EQ(estoque(23), C("18.75"));
}

// Insert moves the quantity out once; an edit moves the difference; the
// deletion brings the quantity back.
TEST_F(PedidoVendaTest, EstoqueDasLinhas)
{
    const auto r = pedido->InsereItem(achar("22"), C("5"), C("30"));
    ASSERT_TRUE(r.gravado);
    EXPECT_EQ(estoque(22), C("35"));
    EXPECT_EQ(pedido->EditaItem(r.novo.codigo, C("8"), C("30")), "");
    EXPECT_EQ(estoque(22), C("32"));
    EXPECT_EQ(pedido->EditaItem(r.novo.codigo, C("3"), C("29")), "");
    EXPECT_EQ(estoque(22), C("37"));
    EXPECT_EQ(pedido->cabecalho().subtotal, C("87.00"));
    EXPECT_EQ(pedido->EditaItem(r.novo.codigo, C("0"), C("29")), QString::fromUtf8("Produto está com a quantidade inválida"));
    EXPECT_EQ(estoque(22), C("37"));
    EXPECT_EQ(pedido->ExcluiItem(r.novo.codigo), "");
    EXPECT_EQ(estoque(22), C("40"));
    EXPECT_EQ(pedido->numeroDeItens(), 0);
    EXPECT_EQ(pedido->cabecalho().total, C("0"));
}

// A line changed or deleted moves stock as the caller's regra says: the
// counter's by default, nothing with a regra that moves no stock.
TEST_F(PedidoVendaTest, EstoqueDasLinhasSegueARegra)
{
    pdv::sale::RegraItem semEstoque;
    semEstoque.moveEstoque = false;
    const struct {
        const char* caso;
        pdv::sale::RegraItem regra;
        const char *aposEdicao, *aposExclusao;
    } casos[] = {{"counter", {}, "32", "40"}, {"no stock", semEstoque, "35", "35"}};
    for (const auto& k : casos) {
        db.execute("update PRODUTO set QTD_ATUAL = 40 where CODIGO = 22");
        const auto r = pedido->InsereItem(achar("22"), C("5"), C("30"));
        ASSERT_TRUE(r.gravado) << k.caso;
        EXPECT_EQ(estoque(22), C("35")) << k.caso;
        EXPECT_EQ(pedido->EditaItem(r.novo.codigo, C("8"), C("30"), nullptr, k.regra), "") << k.caso;
        EXPECT_EQ(estoque(22), C(k.aposEdicao)) << k.caso;
        EXPECT_EQ(pedido->ExcluiItem(r.novo.codigo, k.regra), "") << k.caso;
        EXPECT_EQ(estoque(22), C(k.aposExclusao)) << k.caso;
        EXPECT_EQ(pedido->numeroDeItens(), 0) << k.caso;
    }
}

// A closed till is opened from the order screen itself: Yes to the question,
// F10 on the opening form, and the order screen goes on with that till.
TEST_F(PedidoVendaTest, CaixaFechadoAbrePelaTelaDoPedido)
{
    db.execute("update CONTAS set SITUACAO = 'F', ID_USUARIO = null where CODIGO = 2");
    dados->idCaixa = 0;
    TfrmCadvenda f(*dados, *dm);
    modal->expectConfirm(true, "CAIXA Fechado. Deseja Abrir?");
    modal->expectForm([](QDialog& d) {
        auto* v = d.findChild<QLineEdit*>("edtValor");
        ASSERT_TRUE(v);
        v->selectAll();
        QTest::keyClicks(v, "50,00");
        QTest::keyClick(&d, Qt::Key_F10);
    }, "frmAbreCaixa");
    ASSERT_TRUE(f.FormShow());
    EXPECT_EQ(db.scalar("select SITUACAO || ID_USUARIO from CONTAS where CODIGO = 2").toString(), "A1");
    EXPECT_EQ(dados->idCaixa, 2);
    EXPECT_GT(f.pedido().codigo(), 0);
}

// After the last line is deleted the totals are 0; a linked order keeps its
// discount.
TEST_F(PedidoVendaTest, TotaisSemLinhasEPedidoVinculado)
{
    const auto r = pedido->InsereItem(achar("22"), C("2"), C("30"));
    CabecalhoPedido c = pedido->cabecalho();
    c.percentual = C("10");
    SaiPercentualDesconto(c);
    pedido->GravaCabecalho(c);
    EXPECT_EQ(pedido->cabecalho().desconto, C("6.00"));
    EXPECT_EQ(pedido->cabecalho().total, C("54.00"));
    db.execute("update VENDAS_MASTER set FKORCAMENTO = 3 where CODIGO = :c", {{"c", pedido->codigo()}});
    pedido->ExcluiItem(r.novo.codigo);
    EXPECT_EQ(pedido->cabecalho().desconto, C("6.00"));
    EXPECT_EQ(pedido->cabecalho().subtotal, C("0"));
}

// The screen: an order typed for a customer with "3*code", a 10 % discount
// on the header, saved ('G'); brought to the counter and finished in cash
// through the closing form.
TEST_F(PedidoVendaTest, TelaGravaPedidoQueOCaixaFinaliza)
{
    db.execute("insert into PESSOA (CODIGO, EMPRESA, RAZAO, CLI, ATIVO, CNPJ, ENDERECO, NUMERO, MUNICIPIO, UF, CEP, FONE1) "
               "values (8, 1, 'PADARIA BOM PAO', 'S', 'S', '12345678000195', 'RUA DAS FLORES', '10', 'CAMPINAS', 'SP', "
               "'13010000', '1932221111')");
    db.execute("insert into VENDEDORES (CODIGO, NOME, ATIVO) values (1, 'BALCAO', 'S')");
    // A till that finishes without a fiscal document and prints nothing.
    db.execute("update VENDAS_TERMINAIS set FLAG = 'F', IMPRIME = 'N'");
    db.execute("update EMPRESA set PAGAMENTO_DINHEIRO = 'N'");
    TfrmCadvenda f(*dados, *dm);
    ASSERT_TRUE(f.FormShow());
    f.show();
    QApplication::processEvents();
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Lançamento de Pedido de Venda"));
    QTest::keyClicks(f.dbeCliente, "PADA");
    QTest::keyClick(f.dbeCliente, Qt::Key_Return);
    EXPECT_EQ(db.scalar("select ID_CLIENTE from VENDAS_MASTER where CODIGO = :c", {{"c", f.pedido().codigo()}}).toInt(), 8);
    // The customer's display-only data follow the customer chosen.
    EXPECT_EQ(f.lblCliente->text(), "PADARIA BOM PAO");
    EXPECT_EQ(f.lblDocumento->text(), "12345678000195");
    EXPECT_EQ(f.lblEndereco->text(), "RUA DAS FLORES, 10");
    EXPECT_EQ(f.lblCidade->text() + f.lblUF->text() + f.lblCEP->text() + f.lblFone->text(), "CAMPINASSP130100001932221111");

    // "4*barcode", Enter, then the price field left: the line is written.
    QTest::keyClicks(f.EdtProdutoP, "4*7890000000022");
    QTest::keyClick(f.EdtProdutoP, Qt::Key_Return);
    EXPECT_EQ(f.edtQtdP->text(), "4");
    EXPECT_EQ(f.edtPrecoP->text(), "30,00");
    EXPECT_EQ(f.lblTotalP->text(), "120,00");
    f.edtPrecoPExit();
    // Description search, then the list's product.
    QTest::keyClicks(f.EdtProdutoP, "MIXER");
    ASSERT_EQ(f.produtos.size(), 1u);
    QTest::keyClick(f.EdtProdutoP, Qt::Key_Return);
    EXPECT_EQ(f.EdtProdutoP->text(), "MIXER PRO");
    f.edtPrecoPExit();
    ASSERT_EQ(f.DBGridP->rowCount(), 2);
    EXPECT_EQ(f.DBGridP->item(0, 2)->text(), "MIXER PRO");  // newest first
    EXPECT_EQ(f.lblSubtotal->text(), "220,00");
    // An unknown code.
    modal->expectForm([](QDialog& d) { d.accept(); }, "FormMensagem");
    QTest::keyClicks(f.EdtProdutoP, "555555");
    QTest::keyClick(f.EdtProdutoP, Qt::Key_Return);
    EXPECT_TRUE(f.EdtProdutoP->text().isEmpty());

    f.edtDescontoPercentual->setText("10");
    f.edtDescontoPercentualExit();
    EXPECT_EQ(f.edtDescontoValor->text(), "22,00");
    EXPECT_EQ(f.lblTotal->text(), "198,00");

    modal->expectConfirm(true, "Deseja Gravar a Venda?").expectMessage("Venda Gravada com Sucesso!!");
    QTest::keyClick(&f, Qt::Key_F2);
    const int pedidoG = f.pedido().codigo();
    EXPECT_EQ(db.scalar("select SITUACAO from VENDAS_MASTER where CODIGO = :c", {{"c", pedidoG}}).toString(), "G");
    EXPECT_EQ(estoque(22), C("36"));

    // At the counter: the order brought in and finished in cash.
    const auto cfg = config();
    pdv::sale::TVenda balcao(*dados, cfg);
    balcao.VendaExiste();
    TImportacao imp(*dados, *dm, balcao);
    ASSERT_TRUE(imp.ImportaPedido(pedidoG).importado);
    EXPECT_EQ(balcao.codigo(), pedidoG);
    pdv::closing::TfrmFechaVenda fecha(*dados, pedidoG);
    fecha.show();
    QApplication::processEvents();
    EXPECT_EQ(fecha.findChild<QLineEdit*>("TOTAL")->text(), "198,00");
    auto* grade = fecha.findChild<QTableWidget*>("JVDBGrid1");
    grade->setFocus();
    QTest::keyClick(grade, Qt::Key_D);
    QTest::keyClick(&fecha, Qt::Key_F10);
    EXPECT_TRUE(fecha.vFinalizou);
    EXPECT_EQ(db.scalar("select SITUACAO from VENDAS_MASTER where CODIGO = :c", {{"c", pedidoG}}).toString(), "F");
    EXPECT_EQ(estoque(22), C("36"));  // the stock moved once, when the lines were typed
}

// F3 on the screen hands the order to the closing form; once concluded the
// next order is open. Without a default customer nothing opens.
TEST_F(PedidoVendaTest, FinalizarPeloFormularioDeFechamento)
{
    TfrmCadvenda f(*dados, *dm);
    ASSERT_TRUE(f.FormShow());
    f.show();
    int vistoVenda = 0;
    QString vistoNome;
    f.abreFechamento = [&](pdv::core::TDados& d, int venda, const QString& nome, QWidget*) {
        vistoVenda = venda;
        vistoNome = nome;
        d.Conexao.execute("update VENDAS_MASTER set SITUACAO = 'F' where CODIGO = :c", {{"c", venda}});
        return true;
    };
    modal->expectMessage("OPS!, NAO TEM ITENS PRA FECHAR VENDA");
    f.cxFinalizarClick();
    EXPECT_EQ(vistoVenda, 0);
    const int codigo = f.pedido().codigo();
    ASSERT_TRUE(f.pedido().InsereItem(achar("22"), C("1"), C("30")).gravado);
    f.cxFinalizarClick();
    EXPECT_EQ(vistoVenda, codigo);
    EXPECT_EQ(vistoNome, "CONSUMIDOR FINAL");
    EXPECT_GT(f.pedido().codigo(), codigo);

    db.execute("update VENDAS_PARAMETROS set CLIENTE_PADRAO = null");
    f.pedido().recarregaConfig();
    vistoVenda = 0;
    modal->expectMessage("informe o código do cliente Consumidor Final");
    f.cxFinalizarClick();
    EXPECT_EQ(vistoVenda, 0);

    // Leaving on an order without lines deletes it.
    const int vazio = f.pedido().codigo();
    modal->expectConfirm(true, "Deseja Sair da Tela?");
    f.cxSairClick();
    EXPECT_EQ(db.scalar("select count(*) from VENDAS_MASTER where CODIGO = :c", {{"c", vazio}}).toInt(), 0);
}

TEST_F(PedidoVendaTest, SemTerminalOuComCaixaFechado)
{
    db.execute("update CONTAS set SITUACAO = 'F' where CODIGO = 2");
    TfrmCadvenda f(*dados, *dm);
    modal->expectConfirm(false, "CAIXA Fechado. Deseja Abrir?");
    EXPECT_FALSE(f.FormShow());
    db.execute("delete from VENDAS_TERMINAIS");
    modal->expectMessage(QString::fromUtf8("Terminal não cadastrado!"));
    EXPECT_FALSE(f.FormShow());
}

// A quantity before the "*" whose line total the money type cannot hold
// selects no product; one that fits shows its total.
TEST_F(PedidoVendaTest, QuantidadeQueNaoCabeNaoSelecionaOProduto)
{
    db.execute("update PRODUTO set PR_VENDA = 2000 where CODIGO = 22");
    TfrmCadvenda f(*dados, *dm);
    ASSERT_TRUE(f.FormShow());
    f.show();
    const struct {
        const char *entrada, *total;
    } casos[] = {{"999999999999*7890000000022", nullptr}, {"99999999,999*7890000000022", "199.999.999.998,00"},
                 {"9999*7890000000022", "19.998.000,00"}};
    for (const auto& c : casos) {
        f.LimpaEntrada();
        f.EdtProdutoP->setText(c.entrada);
        if (!c.total) modal->expectMessage(QString::fromUtf8("Não foi possível selecionar o produto!"));
        f.EdtProdutoPKeyPress();
        EXPECT_EQ(f.lblTotalP->text(), c.total ? c.total : "0,00") << c.entrada;
    }
    EXPECT_EQ(f.DBGridP->rowCount(), 0);
}

// A minus typed in the price is not dropped unseen: the field keeps "-5,00"
// and the line is refused with its message.
TEST_F(PedidoVendaTest, PrecoNegativoFicaNoCampoERecusado)
{
    TfrmCadvenda f(*dados, *dm);
    ASSERT_TRUE(f.FormShow());
    f.show();
    f.EdtProdutoP->setText("7890000000022");
    f.EdtProdutoPKeyPress();
    f.edtPrecoP->clear();
    QTest::keyClicks(f.edtPrecoP, "-5,00");
    EXPECT_EQ(f.edtPrecoP->text(), "-5,00");
    modal->expectMessage(QString::fromUtf8("Produto está com o preço inválido"));
    f.edtPrecoPExit();
    EXPECT_EQ(modal->pending(), 0u);
    EXPECT_EQ(f.edtPrecoP->text(), "-5,00");
    EXPECT_EQ(f.DBGridP->rowCount(), 0);
}

// A line's quantity typed in the grid moves only the difference of stock;
// Esc in the grid's editor cancels that edit and leaves the screen open; a
// quantity that is not a number is refused and the row shows what is stored.
TEST_F(PedidoVendaTest, GradeEditaALinhaEEscSoCancelaAEdicao)
{
    TfrmCadvenda f(*dados, *dm);
    ASSERT_TRUE(f.FormShow());
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    for (const char* codigo : {"7890000000022", "7890000000021"}) {
        f.EdtProdutoP->setText(codigo);
        f.EdtProdutoPKeyPress();
        f.edtPrecoPExit();
    }
    ASSERT_EQ(f.DBGridP->rowCount(), 2);
    const auto celula = [&](int l, int c) { return f.DBGridP->item(l, c)->text(); };
    EXPECT_EQ(celula(1, 2), "CAFE EM CAPSULA");
    EXPECT_EQ(f.lblSubtotal->text(), "130,00");
    const auto edita = [&](int linha, int coluna, const QString& texto, Qt::Key tecla) {
        f.DBGridP->setFocus();
        f.DBGridP->setCurrentCell(linha, coluna);
        f.DBGridP->editItem(f.DBGridP->item(linha, coluna));
        QApplication::processEvents();
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (!editor) return false;
        editor->selectAll();
        QTest::keyClicks(editor, texto);
        if (tecla == Qt::Key_Escape) { EXPECT_FALSE(f.FormKeyDown(Qt::Key_Escape)); }
        QTest::keyClick(editor, tecla);
        // The delegate commits on a queued call, and the line is written on
        // another one after it.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        return true;
    };
    ASSERT_TRUE(edita(1, 3, "8", Qt::Key_Return));
    EXPECT_EQ(estoque(22), C("32"));
    EXPECT_EQ(celula(1, 3), "8,000");
    EXPECT_EQ(celula(1, 6), "240,00");
    EXPECT_EQ(f.lblSubtotal->text(), "340,00");
    // Esc: no "Deseja Sair da Tela?" (the script fails on a question it did
    // not expect), the price stays.
    ASSERT_TRUE(edita(1, 5, "1", Qt::Key_Escape));
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(celula(1, 5), "30,00");
    modal->expectMessage(QString::fromUtf8("Produto está com a quantidade inválida"));
    ASSERT_TRUE(edita(0, 3, "0", Qt::Key_Return));
    EXPECT_EQ(celula(0, 3), "1,000");
    EXPECT_EQ(estoque(21), C("49"));
    EXPECT_EQ(f.pedido().cabecalho().subtotal, C("340.00"));

    // The selected row is drawn bold on light green, the others alternate.
    f.DBGridP->selectRow(0);
    QApplication::processEvents();
    const QImage img = f.DBGridP->viewport()->grab().toImage();
    const auto cor = [&](int linha) {
        const QRect r = f.DBGridP->visualRect(f.DBGridP->model()->index(linha, 6));
        return img.pixelColor(r.left() + 3, r.top() + 3);
    };
    EXPECT_EQ(cor(0), QColor(0xC8, 0xF5, 0xC8));
    EXPECT_NE(cor(1), cor(0));
    QStyleOptionViewItem o;
    o.state = QStyle::State_Selected;
    f.DBGridPDrawColumnCell(o, f.DBGridP->model()->index(0, 2));
    EXPECT_TRUE(o.font.bold());
}

// Finishing on a cash terminal opens the closing form with the payment grid
// and 778 high (less on a screen without room for it); with a numbered NFC-e
// its payment area is disabled; on a pre-sale terminal the grid is hidden.
TEST_F(PedidoVendaTest, FechamentoPreparadoPeloPedido)
{
    const int venda = pedido->codigo();
    ASSERT_TRUE(pedido->InsereItem(achar("22"), C("1"), C("30")).gravado);
    struct Visto {
        QString titulo;
        int altura = 0;
        bool grade = false, pagamento = false;
    } visto;
    const auto olha = [&](QDialog& d) {
        auto& fv = static_cast<pdv::closing::TfrmFechaVenda&>(d);
        visto = {fv.windowTitle(), fv.height(), !fv.JVDBGrid1->isHidden(), fv.pngeral->isEnabled()};
        d.done(QDialog::Rejected);
    };
    dados->TerminalCaixa = true;
    modal->expectForm(olha, "frmFechaVenda");
    EXPECT_FALSE(AbreFechamentoPedido(*dados, venda, "CLIENTE", nullptr, {}));
    EXPECT_EQ(visto.titulo, "Forma de Pagamento");
    QWidget tela;
    EXPECT_EQ(visto.altura, pdv::ui::cabeNaTela(tela, QSize(1, 778)).height());
    EXPECT_TRUE(visto.grade);
    EXPECT_TRUE(visto.pagamento);

    db.execute("insert into NFCE_MASTER (CODIGO, FKEMPRESA, NUMERO, FK_VENDA, SITUACAO) values (1, 1, 15, :v, 'T')", {{"v", venda}});
    modal->expectForm(olha, "frmFechaVenda");
    AbreFechamentoPedido(*dados, venda, "CLIENTE", nullptr, {});
    EXPECT_TRUE(visto.grade);
    EXPECT_FALSE(visto.pagamento);

    dados->TerminalCaixa = false;
    modal->expectForm(olha, "frmFechaVenda");
    AbreFechamentoPedido(*dados, venda, "CLIENTE", nullptr, {});
    EXPECT_FALSE(visto.grade);
    EXPECT_NE(visto.altura, 778);
}

}  // namespace
