// Fiscal record of a sale on a real database: numbering, rebuild, item
// taxes of the record, approximate tax burden and reform columns.
#include "closing/uRegistroFiscal.h"
#include "core/Udados.h"
#include "platform/db/Query.h"
#include "platform/ui/ModalTesting.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

using namespace pdv::closing;
using pdv::Currency;

namespace {

// Fixture for the fiscal record tests. SetUp stores one company, terminal, tax table row and four
// products, venda writes a sale straight into the sales tables, and GeraRegistroFiscal turns it
// into NFCE_MASTER and NFCE_DETALHE rows. Tests then read single columns back with mestre and det,
// so every expectation is about what was stored, not about objects in memory.
class RegistroFiscalTest : public pdv::test::DadosFixture {
protected:
    void SetUp() override
    {
        // The base SetUp has to run first, since the next lines already use dados and db.
        DadosFixture::SetUp();
        dados->nometerminal = QStringLiteral("CX01");
        // The widest setup: CRT 3 yields ICMS, and both fiscal stock and the reform are switched
        // on. Tests that need the opposite update this row and build the record again.
        db.execute("insert into EMPRESA (CODIGO, RAZAO, CRT, UF, EXIBE_ESTOQUE_FISCAL, ATIVAR_REFORMA) "
                   "values (1, 'LOJA TESTE LTDA', 3, 'SP', 'S', 'S')");
        db.execute("insert into VENDAS_PARAMETROS (EMPRESA, AMBIENTE, TIPO_APLICATIVO) values (1, 0, 'N')");
        // The start number is 500 with its switch at 'N'. The first record of an empty series
        // still gets 500.
        db.execute("insert into VENDAS_TERMINAIS (NOME, EMPRESA, SERIE, NUMERACAO_INICIAL, USAR_NUMERO_INICIAL) "
                   "values ('CX01', 1, '1', '500', 'N')");
        // Percentages applied to the item's net total. This is the only NCM with a row, so product
        // 13, with 99999999, has no burden to look up.
        db.execute("insert into IBPT (CODIGO, NACIONALFEDERAL, IMPORTADOSFEDERAL, ESTADUAL, MUNICIPAL) "
                   "values ('19059090', '4.20', '6.10', '18.00', '0.50')");
        produto(10, "PAO DE FORMA", "0", "19059090", "18.00", "0", "1.65", "7.60");
        produto(11, "BISCOITO IMPORTADO", "8", "19059090", "12.00", "20", "0", "0");
        produto(12, "SIMILAR FISCAL", "0", "19059090", "0", "0", "0", "0");
        produto(13, "SEM NCM", "0", "99999999", "0", "0", "0", "0");
    }

    // The origin digit is put in front of "00" to form CSTICMS, so origin "8" gives "800". Rates
    // are passed as text and may be "0".
    void produto(int codigo, const char* descricao, const char* origem, const char* ncm, const char* icm,
                 const char* reducao, const char* pis, const char* cof)
    {
        db.execute("insert into PRODUTO (CODIGO, DESCRICAO, CODBARRA, UNIDADE, NCM, CFOP, CSTICMS, CSOSN, CSTS, "
                   "ALIQ_ICM, REDUCAO_BASE, ALIQ_PIS, ALIQ_COF, QTD_FISCAL) values (:c, :d, '7891000315507', 'UN', "
                   ":n, '5102', :cst, '102', '01', :i, :r, :p, :f, 10)",
                   {{"c", codigo}, {"d", descricao}, {"n", ncm}, {"cst", QString(origem) + "00"}, {"i", icm},
                    {"r", reducao}, {"p", pis}, {"f", cof}});
    }

    // Sale with the given (product, total, discount, surcharge) items.
    int venda(int codigo, std::initializer_list<std::tuple<int, const char*, const char*, const char*>> itens,
              int similar = 0)
    {
        // The header's subtotal, discount, surcharge and total stay 0 on purpose: the record's
        // totals asserted later can only have come from the items.
        db.execute("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, SUBTOTAL, DESCONTO, ACRESCIMO, TOTAL, DINHEIRO, "
                   "TROCO, CPF_NOTA, SITUACAO) values (:c, 1, 0, 0, 0, 0, 50, 0, '12345678909', 'F')",
                   {{"c", codigo}});
        int n = 0;
        for (const auto& [prod, valor, desc, acr] : itens) {
            ++n;
            // Each item is sold with quantity 2, so the price is half the value: "30.00" is stored
            // as 2 x 15.00. Item keys are sale * 100 + position, which stays unique up to 99 items
            // per sale. Only the first item receives the similar product; the others get null.
            db.execute("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, ID_PRODUTO_SIMILAR, QTD, PRECO, "
                       "VALOR_ITEM, VDESCONTO, ACRESCIMO, TOTAL) values (:k, :v, :i, :p, :s, 2, :pr, :vi, :d, :a, "
                       ":t)",
                       {{"k", codigo * 100 + n}, {"v", codigo}, {"i", n}, {"p", prod},
                        {"s", n == 1 && similar ? QVariant(similar) : QVariant()},
                        {"pr", (*Currency::parse(valor)).div(Currency(2)).toString(2).c_str()}, {"vi", valor},
                        {"d", desc}, {"a", acr},
                        {"t", (*Currency::parse(valor) - *Currency::parse(desc) + *Currency::parse(acr))
                                  .toString(2)
                                  .c_str()}});
        }
        return codigo;
    }

    // Looks the record up by the sale's code. The column name is spliced into the text because SQL
    // parameters can't stand for identifiers.
    QVariant mestre(int venda, const char* coluna)
    {
        return db.scalar(QString("select %1 from NFCE_MASTER where FK_VENDA = :v").arg(coluna), {{"v", venda}});
    }
    // FKVENDA in NFCE_DETALHE holds the record's code, not the sale's, so pass what
    // GeraRegistroFiscal returned.
    Currency det(int mestreCodigo, int item, const char* coluna)
    {
        return pdv::db::toCurrency(db.scalar(QString("select %1 from NFCE_DETALHE where FKVENDA = :m and ITEM = :i")
                                                 .arg(coluna),
                                             {{"m", mestreCodigo}, {"i", item}}),
                                   2);
    }
    // Dereferences the parse result unchecked, so only valid amounts may be passed.
    static Currency c(const char* s) { return *Currency::parse(s); }
    // The last day before the reform columns start in environment 0.
    const QDate antes{2026, 3, 31};
};

TEST_F(RegistroFiscalTest, NumeracaoERecriacaoMantemNumeroCodigoEChave)
{
    const int m1 = GeraRegistroFiscal(*dados, venda(1, {{10, "10.00", "0", "0"}}), antes);
    EXPECT_EQ(mestre(1, "NUMERO").toInt(), 500);
    EXPECT_EQ(mestre(1, "MODELO").toString(), "65");
    EXPECT_EQ(mestre(1, "SITUACAO").toString(), "O");
    EXPECT_EQ(mestre(1, "CNF").toString().size(), 8);
    EXPECT_NE(mestre(1, "CNF").toString().toInt(), 500);

    GeraRegistroFiscal(*dados, venda(2, {{10, "10.00", "0", "0"}}), antes);
    EXPECT_EQ(mestre(2, "NUMERO").toInt(), 501);

    // A 44-digit key is written by hand so that a rebuild which cleared it would be noticed.
    db.execute("update NFCE_MASTER set CHAVE = '35261212345678000195650010000005001123456780' where CODIGO = :c",
               {{"c", m1}});
    const QString cnf = mestre(1, "CNF").toString();
    const int detAntes = db.scalar("select min(CODIGO) from NFCE_DETALHE where FKVENDA = :m", {{"m", m1}}).toInt();
    // Building again for the same sale must return the same record code instead of adding a second
    // record.
    EXPECT_EQ(GeraRegistroFiscal(*dados, 1, antes), m1);
    EXPECT_EQ(mestre(1, "NUMERO").toInt(), 500);
    EXPECT_EQ(mestre(1, "CNF").toString(), cnf);
    EXPECT_EQ(mestre(1, "CHAVE").toString().size(), 44);
    EXPECT_EQ(db.scalar("select count(*) from NFCE_DETALHE where FKVENDA = :m", {{"m", m1}}).toInt(), 1);
    // The count stays 1 while the lowest item code rises: the old item rows are replaced by new
    // ones, not updated. Nothing should hold on to an item code across a rebuild.
    EXPECT_GT(db.scalar("select min(CODIGO) from NFCE_DETALHE where FKVENDA = :m", {{"m", m1}}).toInt(), detAntes);
}

TEST_F(RegistroFiscalTest, NumeroInicialDoTerminal)
{
    struct Caso {
        const char* inicial;
        int esperado;
    };
    // An empty or non-numeric start number falls back to 1.
    const Caso casos[] = {{"", 1}, {"77", 77}, {"abc", 1}};
    int v = 10;
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.inicial);
        // Each case gets its own series, "10" to "12", so numbers issued by the case before can't
        // influence the next.
        db.execute("update VENDAS_TERMINAIS set USAR_NUMERO_INICIAL = 'S', NUMERACAO_INICIAL = :n, SERIE = :s",
                   {{"n", k.inicial}, {"s", QString::number(v)}});
        GeraRegistroFiscal(*dados, venda(v, {{10, "10.00", "0", "0"}}), antes);
        EXPECT_EQ(mestre(v, "NUMERO").toInt(), k.esperado);
        // The switch is used up by one record; otherwise each later sale would ask for the start
        // number again.
        EXPECT_EQ(db.scalar("select USAR_NUMERO_INICIAL from VENDAS_TERMINAIS").toString(), "N");
        ++v;
    }
}

TEST_F(RegistroFiscalTest, NumeroJaUsadoPorOutroTerminalTentaOProximo)
{
    // Another terminal of the same series already took the start number.
    db.execute("insert into NFCE_MASTER (CODIGO, FKEMPRESA, SERIE, MODELO, NUMERO, SITUACAO) "
               "values (900, 1, '1', '65', 500, 'T')");
    // Makes the terminal ask for 500, the number just taken, so the record has to move on to 501.
    db.execute("update VENDAS_TERMINAIS set USAR_NUMERO_INICIAL = 'S'");
    GeraRegistroFiscal(*dados, venda(3, {{10, "10.00", "0", "0"}}), antes);
    EXPECT_EQ(mestre(3, "NUMERO").toInt(), 501);
    // Number 501 now belongs to sale 3. The database itself refuses the duplicate, even under a
    // different CODIGO.
    EXPECT_THROW(db.execute("insert into NFCE_MASTER (CODIGO, FKEMPRESA, SERIE, MODELO, NUMERO, SITUACAO) "
                            "values (901, 1, '1', '65', 501, 'O')"),
                 pdv::db::DbError);
}

TEST_F(RegistroFiscalTest, ImpostosDosItensETotais)
{
    // Item 1: national, 18 % ICMS, no reduction, PIS 1.65 / COFINS 7.60.
    // Item 2: origin 8 (imported burden), 12 % ICMS with 20 % base reduction.
    const int m = GeraRegistroFiscal(*dados, venda(4, {{10, "100.00", "10.00", "0"}, {11, "50.00", "0", "5.00"}}),
                                     antes);
    struct Caso {
        int item;
        const char* coluna;
        const char* esperado;
    };
    // Item 1: 100 - 10 = 90.00, 18 % is 16.20, and the PIS base is 90 - 16.20 = 73.80, giving
    // 1.2177, stored as 1.22. Item 2: 50 + 5 = 55.00, cut by 20 % to 44.00, and 12 % of that is
    // 5.28. Its imported burden uses the unreduced total: 6.10 % of 55 is 3.355, stored as 3.36.
    const Caso casos[] = {
        {1, "BASE_ICMS", "90.00"},       {1, "VALOR_ICMS", "16.20"},    {1, "ALIQ_ICMS", "18.00"},
        {1, "BASE_PIS_ICMS", "73.80"},   {1, "VALOR_PIS_ICMS", "1.22"}, {1, "VALOR_COFINS_ICMS", "5.61"},
        {1, "TRIB_FED", "3.78"},         {1, "TRIB_IMP", "0.00"},       {1, "TRIB_EST", "16.20"},
        {1, "TRIB_MUN", "0.45"},         {1, "TOTAL", "90.00"},         {1, "OUTROS", "0.00"},
        {2, "BASE_ICMS", "44.00"},       {2, "VALOR_ICMS", "5.28"},     {2, "P_REDUCAO_ICMS", "20.00"},
        {2, "BASE_PIS_ICMS", "0.00"},    {2, "TRIB_FED", "0.00"},       {2, "TRIB_IMP", "3.36"},
        {2, "OUTROS", "5.00"},           {2, "TOTAL", "55.00"},         {2, "QTD", "2.00"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::to_string(k.item) + k.coluna);
        EXPECT_EQ(det(m, k.item, k.coluna), c(k.esperado));
    }
    // Header amounts are sums over the items: 90 + 44 = 134 for the base, 16.20 + 5.28 = 21.48 for
    // ICMS, and 150 - 10 + 5 = 145 for the total.
    EXPECT_EQ(pdv::db::toCurrency(mestre(4, "BASEICMS"), 2), c("134.00"));
    EXPECT_EQ(pdv::db::toCurrency(mestre(4, "TOTALICMS"), 2), c("21.48"));
    EXPECT_EQ(pdv::db::toCurrency(mestre(4, "SUBTOTAL"), 2), c("150.00"));
    EXPECT_EQ(pdv::db::toCurrency(mestre(4, "DESCONTO"), 2), c("10.00"));
    EXPECT_EQ(pdv::db::toCurrency(mestre(4, "TOTAL"), 2), c("145.00"));
    EXPECT_EQ(pdv::db::toCurrency(mestre(4, "TRIB_IMP"), 2), c("3.36"));
    // Production before April 2026: no reform columns.
    EXPECT_TRUE(db.scalar("select CCLASS_TRIB from NFCE_DETALHE where FKVENDA = :m and ITEM = 1", {{"m", m}}).isNull());

    // Simples Nacional: no ICMS, but the product's rate still leaves the PIS base.
    db.execute("update EMPRESA set CRT = 1");
    // The rebuild keeps the record's code, so m still finds the new items.
    GeraRegistroFiscal(*dados, 4, antes);
    EXPECT_EQ(det(m, 1, "VALOR_ICMS"), Currency());
    EXPECT_EQ(det(m, 1, "BASE_PIS_ICMS"), c("73.80"));
    // The reduction is stored as null here, not as 0.
    EXPECT_TRUE(db.scalar("select P_REDUCAO_ICMS from NFCE_DETALHE where FKVENDA = :m and ITEM = 2", {{"m", m}})
                    .isNull());
    EXPECT_EQ(pdv::db::toCurrency(mestre(4, "TOTALICMS"), 2), Currency());
}

TEST_F(RegistroFiscalTest, ProdutoSimilarSoComEstoqueFiscalLigado)
{
    // Product 12 replaces 10 and the line is folded into a single unit: 2 x 15.00 becomes 1 x
    // 30.00, leaving the total unchanged.
    const int m = GeraRegistroFiscal(*dados, venda(5, {{10, "30.00", "0", "0"}}, 12), antes);
    EXPECT_EQ(db.scalar("select ID_PRODUTO from NFCE_DETALHE where FKVENDA = :m", {{"m", m}}).toInt(), 12);
    EXPECT_EQ(det(m, 1, "QTD"), Currency(1));
    EXPECT_EQ(det(m, 1, "PRECO"), c("30.00"));

    db.execute("update EMPRESA set EXIBE_ESTOQUE_FISCAL = 'N'");
    // The same sale, rebuilt with fiscal stock off, goes back to the product and quantity really
    // sold.
    GeraRegistroFiscal(*dados, 5, antes);
    EXPECT_EQ(db.scalar("select ID_PRODUTO from NFCE_DETALHE where FKVENDA = :m", {{"m", m}}).toInt(), 10);
    EXPECT_EQ(det(m, 1, "QTD"), Currency(2));
}

TEST_F(RegistroFiscalTest, NcmSemIbptParaComMensagem)
{
    try {
        GeraRegistroFiscal(*dados, venda(6, {{13, "10.00", "0", "0"}}), antes);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "NCM do produto \"13\" - \"SEM NCM\" Não foi encontrado!");
    }
    // The header row is already there with 'O' when the item fails, so an exception doesn't mean
    // that no record exists.
    EXPECT_EQ(mestre(6, "SITUACAO").toString(), "O");
}

TEST_F(RegistroFiscalTest, ColunasDaReforma)
{
    struct Caso {
        int ambiente;
        QDate hoje;
        bool preenchida;
    };
    // Either condition is enough: environment 1 fills the columns even before April 2026, and
    // environment 0 does so from 1 April on.
    const Caso casos[] = {{0, {2026, 3, 31}, false}, {1, {2026, 3, 31}, true}, {0, {2026, 4, 1}, true}};
    int v = 20;
    for (const Caso& k : casos) {
        SCOPED_TRACE(v);
        db.execute("update VENDAS_PARAMETROS set AMBIENTE = :a", {{"a", k.ambiente}});
        // The first item's discount exceeds its value, 10 - 20 = -10, to reach the negative base.
        const int m = GeraRegistroFiscal(*dados, venda(v, {{10, "10.00", "20.00", "0"}, {10, "100.00", "0", "0"}}),
                                         k.hoje);
        EXPECT_EQ(!db.scalar("select CCLASS_TRIB from NFCE_DETALHE where FKVENDA = :m and ITEM = 2", {{"m", m}})
                       .isNull(),
                  k.preenchida);
        if (k.preenchida) {
            EXPECT_EQ(det(m, 1, "BASE_IBS_CBS"), Currency());  // negative base recorded as 0
            EXPECT_EQ(det(m, 2, "BASE_IBS_CBS"), Currency(100));
            // On a base of 100.00, 0.10 and 0.90 correspond to 0.1 % and 0.9 %.
            EXPECT_EQ(det(m, 2, "VALOR_IBS_UF"), c("0.10"));
            EXPECT_EQ(det(m, 2, "VALOR_CBS"), c("0.90"));
            EXPECT_EQ(db.scalar("select CCLASS_TRIB from NFCE_DETALHE where FKVENDA = :m and ITEM = 2", {{"m", m}})
                          .toString(),
                      "000001");
        }
        ++v;
    }
    // With the first argument false the answer is no, although environment 1 and a 2027 date would
    // each be enough otherwise.
    EXPECT_FALSE(ReformaAtiva(false, 1, {2027, 1, 1}));
}

}  // namespace
