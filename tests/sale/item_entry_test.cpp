// Entry texts, scale labels and prices: no database.
#include "sale/ItemEntry.h"

#include <gtest/gtest.h>

using pdv::Currency;
using namespace pdv::sale;

namespace {
Currency C(const char* t) { return *Currency::parse(t); }
}  // namespace

TEST(ExtraiQuantidade, PrefixesAndCodes)
{
    const struct {
        const char *entrada, *quantidade, *resto;
    } casos[] = {
        {"3*7891234567895", "3", "7891234567895"},
        {"3,5*123", "3.5", "123"},
        {"2.5*123", "2.5", "123"},
        {" 4 * 55 ", "4", "55"},
        {"0*123", "-1", "0*123"},      // zero is no quantity; entry unchanged
        {"-1*123", "-1", "-1*123"},
        {"*123", "-1", "*123"},        // "*" in the first position
        {"3*", "-1", "3*"},            // nothing after the "*"
        {"ABC*123", "-1", "ABC*123"},
        {"7891234567895", "-1", "7891234567895"},
    };
    for (const auto& c : casos) {
        QString e = QString::fromUtf8(c.entrada);
        EXPECT_EQ(ExtraiQuantidade(e), C(c.quantidade)) << c.entrada;
        EXPECT_EQ(e, QString::fromUtf8(c.resto)) << c.entrada;
    }
}

TEST(PrefixoQuantidade, WhatStandsBeforeTheStar)
{
    using P = PrefixoQuantidade;
    const struct {
        const char* entrada;
        P esperado;
    } casos[] = {
        {"7891234567895", P::Nenhum},
        {"*123", P::Nenhum},           // a "*" in the first place is no prefix
        {"3*7891234567895", P::Valida},
        {"3*", P::Valida},             // three more of the product on the screen
        {" 3,5 * 123", P::Valida},
        {"2.5*123", P::Valida},
        {"0,1234*123", P::Valida},
        {"1.234*123", P::Valida},      // thousands point: 1234
        {"0*123", P::Valida},          // a number: the insertion refuses it with its message
        {"-1*123", P::Valida},
        {"1e30*", P::Invalida},
        {"nan*", P::Invalida},
        {"inf*123", P::Invalida},
        {"999999999999999999999*", P::Invalida},
        {"2,00000000000000000001*", P::Invalida},
        {"1,00001*123", P::Invalida},  // more decimals than the item keeps
        {"2.50000*123", P::Invalida},
        {"99999,99999999999999999999999999999999999*7891234567895", P::Invalida},  // 35 decimals
        {"3*3*7891234567895", P::Invalida},
        {"3**7891234567895", P::SemCodigo},
        {"3* *7891234567895", P::SemCodigo},
    };
    for (const auto& c : casos) EXPECT_EQ(prefixoQuantidade(QString::fromUtf8(c.entrada)), c.esperado) << c.entrada;
}

TEST(TipoDeBusca, NumericScaleAndDescription)
{
    const struct {
        const char* entrada;
        Busca esperado;
    } casos[] = {
        {"2000123012345", Busca::Balanca},
        {"200012301234", Busca::CodigoOuBarras},   // 12 characters: code or barcode
        {"3*2000123012345", Busca::CodigoOuBarras}, // a quantity prefix is never a label
        {"7891234567895", Busca::CodigoOuBarras},
        {"15", Busca::CodigoOuBarras},
        {"ARROZ", Busca::Descricao},
        {"3*ARROZ", Busca::Descricao},
        {"12A", Busca::Descricao},
    };
    for (const auto& c : casos) EXPECT_EQ(tipoDeBusca(QString::fromUtf8(c.entrada), "2"), c.esperado) << c.entrada;
    EXPECT_EQ(tipoDeBusca("2000123012345", ""), Busca::CodigoOuBarras);
}

TEST(CalculaValores, ScaleLabelsByLayoutAndUnit)
{
    Produto kg;
    kg.codigo = 9;
    kg.unidade = "KG";
    kg.prVenda = C("10.00");
    kg.prefixoBalanca = "2000123";
    Produto un = kg;
    un.unidade = "UN";
    const QDate hoje = QDate::currentDate();
    const struct {
        const Produto* p;
        int modelo;
        const char *entrada, *qtd, *total;
    } casos[] = {
        {&kg, 1, "2000123012345", "1.234", "12.34"},
        {&kg, 2, "2000123012345", "1.234", "12.34"},
        {&kg, 4, "2000123099999", "9.999", "99.99"},
        {&un, 1, "2000123012345", "1234", "12340.00"},
        {&kg, 3, "2000123012345", "1.234", "12.34"},
        {&kg, 3, "2000123010015", "1.001", "10.01"},
        {&kg, 1, "2000123ABCDE5", "0.001", "0.01"},  // unreadable weight counts as 1 g
        {&kg, 1, "3*2000123012345", "3", "30.00"},   // with "*" the typed quantity rules
    };
    for (const auto& c : casos) {
        const ValoresItem v = calculaValores(QString::fromUtf8(c.entrada), "1", *c.p, "2", c.modelo, hoje);
        EXPECT_EQ(v.quantidade, C(c.qtd)) << c.entrada << " layout " << c.modelo;
        EXPECT_EQ(v.total, C(c.total)) << c.entrada << " layout " << c.modelo;
        EXPECT_EQ(v.preco, C("10.00"));
    }
}

// A quantity before the "*" whose item total does not fit the money type
// is no selection; the largest that fits still is.
TEST(CalculaValores, QuantityPrefixThatCannotBeCountedIsRefused)
{
    Produto p;
    p.codigo = 1;
    p.unidade = "UN";
    p.prVenda = C("2.50");
    const struct {
        const char* entrada;
        bool aceita;
    } casos[] = {{"900000000000000*7891234567895", false}, {"-900000000000000*7891234567895", false},
                 {"100000000000000*7891234567895", true}, {"abc*7891234567895", true}};
    for (const auto& c : casos) {
        try {
            (void)calculaValores(c.entrada, "1", p, "2", 1, QDate::currentDate());
            EXPECT_TRUE(c.aceita) << c.entrada;
        } catch (const std::exception& e) {
            EXPECT_FALSE(c.aceita) << c.entrada;
            EXPECT_STREQ(e.what(), "Não foi possível Selecionar Produto!") << c.entrada;
        }
    }
}

TEST(PrecoVirtual, RetailWholesaleAndPromotion)
{
    Produto p;
    p.prVenda = C("10.00");
    p.precoAtacado = C("8.00");
    p.qtdAtacado = C("10");
    p.promoVarejo = C("9.00");
    p.promoAtacado = C("7.00");
    const QDate hoje = QDate::currentDate();
    EXPECT_EQ(precoVirtual(p, C("9.999"), hoje), C("10.00"));
    EXPECT_EQ(precoVirtual(p, C("10"), hoje), C("8.00"));
    p.inicioPromocao = p.fimPromocao = hoje;  // from today to today
    EXPECT_EQ(precoVirtual(p, C("1"), hoje), C("9.00"));
    EXPECT_EQ(precoVirtual(p, C("10"), hoje), C("7.00"));
    p.fimPromocao = hoje.addDays(-1);  // ended yesterday
    p.inicioPromocao = hoje.addDays(-5);
    EXPECT_EQ(precoVirtual(p, C("1"), hoje), C("10.00"));
}

TEST(TeclasDaEntrada, Filters)
{
    EXPECT_TRUE(teclaProdutoAceita("*", u'5'));
    EXPECT_FALSE(teclaProdutoAceita("*", u'0'));
    EXPECT_FALSE(teclaProdutoAceita("*1", u'A'));
    EXPECT_TRUE(teclaProdutoAceita("*1", u'\b'));
    EXPECT_TRUE(teclaProdutoAceita("AR", u'R'));
    EXPECT_TRUE(teclaQuantidadeAceita(u','));
    EXPECT_FALSE(teclaQuantidadeAceita(u'.'));
    EXPECT_TRUE(teclaPrecoAceita(u'.'));
    EXPECT_FALSE(teclaPrecoAceita(u'x'));
}
