// Items of the fiscal record on a real database: one key after the other,
// a key another terminal takes in the middle of the sale, and an item whose
// product is gone.
#include "closing/uRegistroFiscal.h"
#include "core/Udados.h"
#include "core/schema/Schema.h"
#include "platform/db/Query.h"
#include "platform/ui/ModalTesting.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

using namespace pdv::closing;

namespace {

class RegistroItensTest : public pdv::test::DadosFixture {
protected:
    void SetUp() override
    {
        DadosFixture::SetUp();
        dados->nometerminal = QStringLiteral("CX01");
        db.execute("insert into EMPRESA (CODIGO, RAZAO, CRT, UF, EXIBE_ESTOQUE_FISCAL) values (1, 'LOJA', 1, 'SP', 'N')");
        db.execute("insert into VENDAS_PARAMETROS (EMPRESA, AMBIENTE, TIPO_APLICATIVO) values (1, 0, 'N')");
        db.execute("insert into VENDAS_TERMINAIS (NOME, EMPRESA, SERIE) values ('CX01', 1, '1')");
        db.execute("insert into IBPT (CODIGO, NACIONALFEDERAL, IMPORTADOSFEDERAL, ESTADUAL, MUNICIPAL) "
                   "values ('19059090', '4.20', '6.10', '18.00', '0')");
        for (int p = 1; p <= 5; ++p)
            db.execute("insert into PRODUTO (CODIGO, DESCRICAO, UNIDADE, NCM, CFOP, CSTICMS, CSOSN, CSTS) "
                       "values (:c, :d, 'UN', '19059090', '5102', '000', '102', '49')",
                       {{"c", p}, {"d", QString("PRODUTO %1").arg(p)}});
        db.execute("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, SUBTOTAL, DESCONTO, ACRESCIMO, TOTAL, SITUACAO) "
                   "values (1, 1, 15, 0, 0, 15, 'F')");
        for (int i = 1; i <= 5; ++i)
            db.execute("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, VALOR_ITEM, "
                       "VDESCONTO, ACRESCIMO, TOTAL) values (:k, 1, :i, :i, 1, :v, :v, 0, 0, :v)",
                       {{"k", 10 + i}, {"i", i}, {"v", i}});
        // Rows of earlier sales: the numbering starts above them (the
        // program's start-up moves the key sequence past them).
        db.execute("insert into NFCE_DETALHE (CODIGO, FKVENDA, ITEM) values (40, 0, 1)");
        pdv::core::schema::aplicar(db);
    }

    // (key, item, product, total) of the record's items by key.
    std::vector<std::tuple<int, int, int, QString>> itens(int mestre)
    {
        std::vector<std::tuple<int, int, int, QString>> r;
        pdv::db::Query q(db, "select CODIGO, ITEM, ID_PRODUTO, TOTAL from NFCE_DETALHE where FKVENDA = :m order by CODIGO");
        q.setParam("m", mestre);
        for (q.open(); !q.eof(); q.next())
            r.emplace_back(q.asInt("CODIGO"), q.asInt("ITEM"), q.asInt("ID_PRODUTO"),
                           QString::fromStdString(q.currency("TOTAL").toString(2)));
        return r;
    }
};

using Itens = std::vector<std::tuple<int, int, int, QString>>;

}  // namespace

TEST_F(RegistroItensTest, ItensComChavesSeguidas)
{
    const int m = GeraRegistroFiscal(*dados, 1, QDate(2026, 3, 31));
    EXPECT_EQ(itens(m), (Itens{{41, 1, 1, "1.00"}, {42, 2, 2, "2.00"}, {43, 3, 3, "3.00"}, {44, 4, 4, "4.00"},
                               {45, 5, 5, "5.00"}}));
}

TEST_F(RegistroItensTest, ChaveTomadaPorOutroTerminalNoMeioDaVenda)
{
    // While the third item is written another terminal stores the key the
    // fourth would take (a row this sale's snapshot does not show to the
    // numbering would collide the same way).
    db.execute("create trigger OUTRO_TERMINAL for NFCE_DETALHE before insert position 1 as begin "  // after the key is drawn
               "if (new.ITEM = 3 and new.FKVENDA <> 0) then "
               "insert into NFCE_DETALHE (CODIGO, FKVENDA, ITEM) values (new.CODIGO + 1, 0, 9); end");
    const int m = GeraRegistroFiscal(*dados, 1, QDate(2026, 3, 31));
    EXPECT_EQ(itens(m), (Itens{{41, 1, 1, "1.00"}, {42, 2, 2, "2.00"}, {43, 3, 3, "3.00"}, {45, 4, 4, "4.00"},
                               {46, 5, 5, "5.00"}}));
    EXPECT_EQ(db.scalar("select FKVENDA from NFCE_DETALHE where CODIGO = 44").toInt(), 0);
    EXPECT_EQ(pdv::db::toCurrency(db.scalar("select SUBTOTAL from NFCE_MASTER where CODIGO = :m", {{"m", m}}), 2),
              pdv::Currency(15));
}

TEST_F(RegistroItensTest, ProdutoApagadoParaSemGravarItens)
{
    db.execute("delete from PRODUTO where CODIGO = 4");
    try {
        GeraRegistroFiscal(*dados, 1, QDate(2026, 3, 31));
        FAIL() << "sem erro";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Produto 4 não encontrado!");
    }
    EXPECT_EQ(db.scalar("select count(*) from NFCE_DETALHE where FKVENDA <> 0").toInt(), 0);
}
