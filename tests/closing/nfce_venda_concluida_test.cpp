// The concluded sale read once, against the rows it came from: header with
// its nulls, items in order with the document's product (the substitute when
// the company shows fiscal stock) and IBPT row, paid lines only, customer.
#include "closing/VendaConcluida.h"
#include "core/Udados.h"
#include "platform/ui/ModalTesting.h"
#include "support/TestDb.h"
#include "support/Valores.h"

#include <gtest/gtest.h>

using namespace pdv::closing;
using pdv::Currency;

namespace {


// One sale, number 7, with an awkward case for each rule of the reading: items out of order, a
// substitute, a missing product, a product without tax rates and a payment of zero. The tests
// change single columns to reach the other branches.
class VendaConcluidaTest : public pdv::test::DadosFixture {
protected:
    void SetUp() override
    {
        DadosFixture::SetUp();
        db.execute("insert into EMPRESA (CODIGO, RAZAO, EXIBE_ESTOQUE_FISCAL) values (1, 'LOJA', 'N')");
        // The only row of rates, matched by NCM: products 10 and 12 have this code and product 11
        // does not.
        db.execute("insert into IBPT (CODIGO, NACIONALFEDERAL, IMPORTADOSFEDERAL, ESTADUAL, MUNICIPAL) "
                   "values ('19059090', '4.20', '6.10', '18.00', '0.50')");
        db.execute("insert into PRODUTO (CODIGO, DESCRICAO, CODBARRA, UNIDADE, NCM, CFOP, CSTICMS, CSOSN, CSTS, CEST, "
                   "TIPO, ALIQ_ICM, REDUCAO_BASE, ALIQ_PIS, ALIQ_COF) values (10, 'PÃO DE FORMA', '7891000315507', "
                   "'UN', '19059090', '5102', '000', '102', '01', '1700100', 'P', 18, 20, 1.65, 7.6)");
        db.execute("insert into PRODUTO (CODIGO, DESCRICAO, NCM, CSTICMS) values (11, 'SEM IBPT', '99999999', '800')");
        db.execute("insert into PRODUTO (CODIGO, DESCRICAO, NCM, CSTICMS) values (12, 'SIMILAR', '19059090', '000')");
        db.execute("insert into PESSOA (CODIGO, EMPRESA, RAZAO, FONE1, CEP, ENDERECO, NUMERO, BAIRRO, CODMUN, "
                   "MUNICIPIO, UF) values (2, 1, 'JOSÉ CLIENTE', '(11) 5555-0000', '01001-000', 'RUA A', '10', "
                   "'CENTRO', 3550308, 'SAO PAULO', 'SP')");
        db.execute("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO) values (1, 'DINHEIRO', 'D')");
        db.execute("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO) values (2, 'PIX', 'I')");
        // The header agrees with its items: 25 + 6.15 + 0 = 31.15, less 1.15 and plus 0.5 is 30.5,
        // and 40 paid in cash leaves 9.5 of change. FKCAIXA and similar columns are left out so
        // that they stay null.
        db.execute("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, SUBTOTAL, DESCONTO, ACRESCIMO, TOTAL, DINHEIRO, "
                   "TROCO, ID_CLIENTE, FK_USUARIO, CPF_NOTA, OBSERVACOES, SITUACAO) values (7, 1, 31.15, 1.15, 0.5, "
                   "30.5, 40, 9.5, 2, 3, '52998224725', 'ENTREGAR', 'F')");
        // Stored out of item order; item 2 has a substitute and a product
        // that no longer exists is kept as a row without product.
        db.execute("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, ID_PRODUTO_SIMILAR, QTD, PRECO, "
                   "VALOR_ITEM, VDESCONTO, ACRESCIMO, TOTAL) values (72, 7, 2, 11, 12, 1.5, 4.1, 6.15, 1.15, 0, 5)");
        db.execute("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, VALOR_ITEM, VDESCONTO, "
                   "ACRESCIMO, TOTAL) values (71, 7, 1, 10, 2, 12.5, 25, 0, 0.5, 25.5)");
        // No product 99 is ever inserted, which makes this the item without a product.
        db.execute("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, VALOR_ITEM, VDESCONTO, "
                   "ACRESCIMO, TOTAL) values (73, 7, 3, 99, 1, 0, 0, 0, 0, 0)");
        // Key 5 goes in before key 4, so the order of reading cannot come from the order of
        // storing. The two lines with value add up to the total, 10.5 + 20 = 30.5.
        db.execute("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR) values (5, 7, 2, 'I', 10.5)");
        db.execute("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR) values (4, 7, 1, 'D', 20)");
        db.execute("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR) values (6, 7, 1, 'D', 0)");
    }
};

}  // namespace

TEST_F(VendaConcluidaTest, LidaUmaVezConfereComAsLinhas)
{
    const VendaConcluida v = LeVendaConcluida(db, 7);
    EXPECT_EQ(v.codigo, 7);
    EXPECT_EQ(v.empresa, 1);
    EXPECT_FALSE(v.exibeEstoqueFiscal);
    EXPECT_EQ(v.subtotal, C("31.15"));
    EXPECT_EQ(v.desconto, C("1.15"));
    EXPECT_EQ(v.acrescimo, C("0.5"));
    EXPECT_EQ(v.total, C("30.5"));
    EXPECT_EQ(v.dinheiro, C("40"));
    EXPECT_EQ(v.troco, C("9.5"));
    EXPECT_EQ(v.idCliente.toInt(), 2);
    EXPECT_EQ(v.fkUsuario.toInt(), 3);
    EXPECT_EQ(v.cpfNota.toString(), "52998224725");
    EXPECT_EQ(v.observacoes.toString(), "ENTREGAR");
    // Columns copied to the fiscal record keep their nulls.
    EXPECT_TRUE(v.fkCaixa.isNull());
    EXPECT_TRUE(v.fkVendedor.isNull());
    EXPECT_TRUE(v.tipoDesconto.isNull());

    // The item whose product is missing counts too. The size is asserted before the list is
    // indexed.
    ASSERT_EQ(v.itens.size(), 3u);
    // Item 1 comes first although its row was stored after that of item 2.
    const ItemVendaConcluida& a = v.itens[0];
    EXPECT_EQ(a.idProduto, 10);
    EXPECT_EQ(a.qtd, C("2"));
    EXPECT_EQ(a.preco, C("12.5"));
    EXPECT_EQ(a.valorItem, C("25"));
    EXPECT_EQ(a.acrescimo, C("0.5"));
    EXPECT_EQ(a.total, C("25.5"));
    // Asserted because the product is dereferenced next and is empty when its row does not exist.
    ASSERT_TRUE(a.produto);
    EXPECT_EQ(a.produto->descricao, "PÃO DE FORMA");
    EXPECT_EQ(a.produto->codbarra, "7891000315507");
    EXPECT_EQ(a.produto->cest, "1700100");
    EXPECT_EQ(a.produto->aliqIcm, C("18"));
    EXPECT_EQ(a.produto->reducaoBase, C("20"));
    EXPECT_EQ(a.produto->aliqPis, C("1.65"));
    EXPECT_EQ(a.produto->aliqCof, C("7.6"));
    ASSERT_TRUE(a.ibpt);
    // The rates stay text as stored, so "4.20" keeps its final zero.
    EXPECT_EQ(a.ibpt->nacionalFederal, "4.20");
    EXPECT_EQ(a.ibpt->municipal, "0.50");
    // Without fiscal stock shown, the product sold (which has no IBPT row).
    const ItemVendaConcluida& b = v.itens[1];
    // The substitute's key is kept even when it is not used to choose the product.
    EXPECT_EQ(b.idProdutoSimilar, 12);
    EXPECT_EQ(b.vdesconto, C("1.15"));
    ASSERT_TRUE(b.produto);
    EXPECT_EQ(b.produto->codigo, 11);
    // The rates follow the product chosen: 11 has NCM 99999999, for which there is no row.
    EXPECT_FALSE(b.ibpt);
    // A missing product does not stop the reading. The item keeps its key, 99, so the caller can
    // still name the product.
    EXPECT_FALSE(v.itens[2].produto);
    EXPECT_EQ(v.itens[2].idProduto, 99);

    // Lines with value, by key, with the type of their form.
    ASSERT_EQ(v.pagamentos.size(), 2u);
    // Of keys 5, 4 and 6, the last has value 0 and drops out, which leaves 4 and then 5.
    EXPECT_EQ(v.pagamentos[0].codigo, 4);
    EXPECT_EQ(v.pagamentos[0].tipo, "D");
    EXPECT_EQ(v.pagamentos[0].valor, C("20"));
    EXPECT_EQ(v.pagamentos[1].idForma, 2);
    EXPECT_EQ(v.pagamentos[1].tipo, "I");
    EXPECT_EQ(v.pagamentos[1].valor, C("10.5"));

    ASSERT_TRUE(v.cliente);
    EXPECT_EQ(v.cliente->razao, "JOSÉ CLIENTE");
    // The postal code keeps its mask, exactly as in the customer's row.
    EXPECT_EQ(v.cliente->cep, "01001-000");
    EXPECT_EQ(v.cliente->codmun, 3550308);
    EXPECT_EQ(v.cliente->uf, "SP");
}

TEST_F(VendaConcluidaTest, SubstitutoFiscalClienteAusenteEVendaInexistente)
{
    db.execute("update EMPRESA set EXIBE_ESTOQUE_FISCAL = 'S'");
    // No customer 55 exists, so the sale now points to a missing row.
    db.execute("update VENDAS_MASTER set ID_CLIENTE = 55 where CODIGO = 7");
    const VendaConcluida v = LeVendaConcluida(db, 7);
    EXPECT_TRUE(v.exibeEstoqueFiscal);
    ASSERT_TRUE(v.itens[1].produto);
    EXPECT_EQ(v.itens[1].produto->codigo, 12);
    // Product 12 has an NCM with rates, so the same item that had none in the other test has them
    // now.
    EXPECT_TRUE(v.itens[1].ibpt);
    EXPECT_EQ(v.itens[0].produto->codigo, 10);  // no substitute: the product sold
    // A missing customer only leaves the field empty, whereas a missing sale, below, is an error.
    EXPECT_FALSE(v.cliente);
    try {
        LeVendaConcluida(db, 8);
        FAIL() << "sem erro";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Venda 8 não encontrada!");
    }
}
