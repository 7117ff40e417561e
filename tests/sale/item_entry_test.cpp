// Entry texts, scale labels and prices: no database.
#include "sale/ItemEntry.h"
#include "support/Valores.h"

#include <QDate>
#include <gtest/gtest.h>

using pdv::Currency;
using namespace pdv::sale;

// The text goes in by reference, so a row pins down two results: the quantity returned and what is
// left in the entry. Minus one means that no quantity was taken, and in those rows the text must
// come back exactly as typed. The caller can therefore go on to look up the whole entry as a code.
TEST(ExtraiQuantidade, PrefixesAndCodes)
{
    // The typed text may use a comma or a point for the decimals, while the expected quantity is
    // written with a point for C() to read: "3,5*123" must give 3.5 and leave "123".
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
        // A fresh string per row, since the call cuts the prefix off it; the second expectation
        // then reads what the call left behind.
        QString e = QString::fromUtf8(c.entrada);
        EXPECT_EQ(ExtraiQuantidade(e), C(c.quantidade)) << c.entrada;
        EXPECT_EQ(e, QString::fromUtf8(c.resto)) << c.entrada;
    }
}

// Valida only says that the text before the star reads as a number, not that it can be sold.
// "0*123", "-1*123" and "3*" are Valida here, yet ExtraiQuantidade returns -1 for all three. Code
// that needs a usable quantity must check the extracted value as well.
TEST(PrefixoQuantidade, WhatStandsBeforeTheStar)
{
    using P = PrefixoQuantidade;
    // The limit is on decimals as typed, trailing zeros included: "0,1234" has four and passes,
    // while "2.50000" has five and is refused although its value is just 2.5. A second star with
    // digits between the two is Invalida; with nothing or only a space between them it is
    // SemCodigo.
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

// The second argument is the prefix that marks a scale label. The rows fix the order of the
// decision: 13 digits starting with the prefix are a label, other digits are a code or barcode,
// and a letter after the quantity makes it a description search. "12A" is therefore a description
// although it starts like a code.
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
    // The same digits were a label in the first row above, so it is the prefix argument, and not
    // the length alone, that makes a label.
    EXPECT_EQ(tipoDeBusca("2000123012345", ""), Busca::CodigoOuBarras);
}

// In "2000123012345" the first seven digits match the product's prefixoBalanca, the next five
// (01234) carry the amount and the last one takes no part in the expected values. For a product in
// KG, 01234 is 1.234, and 1.234 x 10.00 = 12.34. For one in UN the same digits are 1234 pieces, so
// the total is 12340.00.
TEST(CalculaValores, ScaleLabelsByLayoutAndUnit)
{
    Produto kg;
    kg.codigo = 9;
    kg.unidade = "KG";
    kg.prVenda = C("10.00");
    kg.prefixoBalanca = "2000123";
    // Copied after the price and the label prefix are set, so only the unit differs and the change
    // in the result can come from nothing else.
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
    // The "1" passed to each call is the quantity field's text. It must lose to the label's
    // amount, and both must lose to a typed prefix: "3*2000123012345" gives 3 x 10.00 = 30.00, not
    // 12.34.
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
    // At 2.50 each, 100000000000000 pieces total 250000000000000 and are accepted, while
    // 900000000000000 would total 2250000000000000 and are refused, with either sign. A prefix
    // that is no number, such as "abc", does not throw here.
    const struct {
        const char* entrada;
        bool aceita;
    } casos[] = {{"900000000000000*7891234567895", false}, {"-900000000000000*7891234567895", false},
                 {"100000000000000*7891234567895", true}, {"abc*7891234567895", true}};
    for (const auto& c : casos) {
        try {
            (void)calculaValores(c.entrada, "1", p, "2", 1, QDate::currentDate());
            // Reached only when the call returned, so a row that should be refused but is computed
            // fails here instead of passing unnoticed.
            EXPECT_TRUE(c.aceita) << c.entrada;
        } catch (const std::exception& e) {
            EXPECT_FALSE(c.aceita) << c.entrada;
            EXPECT_STREQ(e.what(), "Não foi possível Selecionar Produto!") << c.entrada;
        }
    }
}

// An Enter in the product field, from the typed text alone: what it asks for,
// the code looked up and how, and the quantity typed before the code.
TEST(LeEntrada, WhatTheEnterAsksFor)
{
    using P = Entrada::Pedido;
    // For requests other than Produto the columns after pedido are fillers and are not compared.
    const struct {
        const char* texto;
        P pedido;
        const char *codigo, *quantidade;  // quantidade "": none typed
        bool porCodigo;
        Busca busca;
    } casos[] = {
        {"*3", P::Nada, "", "", false, Busca::Descricao},  // the quantity of the last item is still being typed
        {"", P::Finaliza, "", "", false, Busca::Descricao},
        {"   ", P::Finaliza, "", "", false, Busca::Descricao},
        {"1e30*7891234567895", P::QuantidadeInvalida, "", "", false, Busca::Descricao},
        {"3*3*7891234567895", P::QuantidadeInvalida, "", "", false, Busca::Descricao},
        {"3**7891234567895", P::Limpa, "", "", false, Busca::Descricao},
        {"7891234567895", P::Produto, "7891234567895", "", true, Busca::CodigoOuBarras},
        {" 15 ", P::Produto, "15", "", true, Busca::CodigoOuBarras},
        {"3*7891234567895", P::Produto, "7891234567895", "3", true, Busca::CodigoOuBarras},
        {"2,5*15", P::Produto, "15", "2.5", true, Busca::CodigoOuBarras},
        {"2000123012345", P::Produto, "2000123012345", "", true, Busca::Balanca},
        {"3*2000123012345", P::Produto, "2000123012345", "3", true, Busca::CodigoOuBarras},
        {"ARROZ", P::Produto, "ARROZ", "", false, Busca::Descricao},
        {"2*ARROZ", P::Produto, "ARROZ", "2", false, Busca::Descricao},
        {"0*15", P::Produto, "15", "", true, Busca::CodigoOuBarras},  // no quantity: the insertion refuses the 0
        {"3*", P::Produto, "", "", false, Busca::Descricao},          // three of the product chosen in the list
    };
    for (const auto& c : casos) {
        // The lookup kind depends on the whole text, not on the code left after the prefix:
        // "3*2000123012345" yields the 13 digits as its code but CodigoOuBarras as its kind, while
        // the same digits typed alone are Balanca.
        const Entrada e = leEntrada(QString::fromUtf8(c.texto), "2");
        EXPECT_EQ(e.pedido, c.pedido) << c.texto;
        if (e.pedido != P::Produto) continue;
        EXPECT_EQ(e.codigo, QString::fromUtf8(c.codigo)) << c.texto;
        EXPECT_EQ(e.porCodigo, c.porCodigo) << c.texto;
        EXPECT_EQ(e.busca, c.busca) << c.texto;
        // An empty string in the table stands for no quantity. The value_or(-1) turns a missing
        // quantity into a failed comparison instead of a read of an empty optional.
        if (*c.quantidade) {
            EXPECT_EQ(e.quantidade.value_or(Currency(-1)), C(c.quantidade)) << c.texto;
        } else {
            EXPECT_FALSE(e.quantidade) << c.texto;
        }
    }
}

// What the entry inserts for the product found: the values the entry row
// shows and the item gets, and what is asked before (the scale, the grade,
// the serial) or instead (the operator's confirmation).
TEST(ItemDaEntrada, WhatIsInsertedAndWhatIsAskedFirst)
{
    // The products are built by copying, each adding its own trait to the one it came from; ambos
    // starts from grade, so it asks for both a grade and a serial.
    Produto un;
    un.codigo = 1;
    un.unidade = "UN";
    un.prVenda = C("10.00");
    Produto kg = un;
    kg.unidade = "KG";
    kg.pesado = true;
    kg.prefixoBalanca = "2000123";
    Produto variavel = un;
    variavel.precoVariavel = true;
    Produto grade = un;
    grade.grade = true;
    Produto serial = un;
    serial.serial = true;
    Produto ambos = grade;
    ambos.serial = true;
    // The other two rule sets are copies of this one with a single flag changed, so a different
    // answer for the same product comes from that flag.
    const RegrasEntrada rapido{.caixaRapido = true, .bloquearPreco = true, .temBalanca = true, .prefixoBalanca = "2",
                               .modeloBalanca = 1};
    RegrasEntrada conferido = rapido;
    conferido.caixaRapido = false;
    RegrasEntrada semBalanca = rapido;
    semBalanca.temBalanca = false;
    // The scale is asked for only in the row where a weighed product has a scale, no weight read
    // and no typed quantity. A prefix outranks campo: "3*15" with "1" in the field sells 3. The
    // item gets the quantity that is shown: "1,2344" becomes 1.234, and 1.234 x 10 = 12.34.
    const struct {
        const char* caso;
        const char *texto, *campo;
        const Produto* p;
        const RegrasEntrada* r;
        const char* peso;  // "": none read
        bool gradeFeita, serialFeito;
        // A grade price above zero replaces the product's price, so 2 x 12.50 = 25; "0" means the
        // grade has none and the 10.00 stays.
        const char* precoGrade;
        // answer
        bool pesar, pedeGrade, pedeSerial, direto, precoEditavel;
        const char *qtd, *textoQtd, *preco, *total;
    } casos[] = {
        {"code", "15", "1", &un, &rapido, "", false, false, "0", false, false, false, true, false, "1", "1", "10", "10"},
        {"field quantity", "15", "2", &un, &rapido, "", false, false, "0", false, false, false, true, false, "2", "2", "10", "20"},
        {"prefix", "3*15", "1", &un, &rapido, "", false, false, "0", false, false, false, true, false, "3", "3", "10", "30"},
        {"decimal prefix", "2,5*15", "1", &un, &rapido, "", false, false, "0", false, false, false, true, false, "2.5", "2,500",
         "10", "25"},
        {"four decimals shown as three", "1,2344*15", "1", &un, &rapido, "", false, false, "0", false, false, false, true,
         false, "1.234", "1,234", "10", "12.34"},
        {"confirmed entry", "15", "1", &un, &conferido, "", false, false, "0", false, false, false, false, true, "1", "1", "10",
         "10"},
        {"variable price", "15", "1", &variavel, &rapido, "", false, false, "0", false, false, false, false, true, "1", "1",
         "10", "10"},
        {"weighed: scale first", "15", "1", &kg, &rapido, "", false, false, "0", true, false, false, false, true, "0", "", "0",
         "0"},
        {"weighed: weight read", "15", "0,7550", &kg, &rapido, "0.755", false, false, "0", false, false, false, true, false,
         "0.755", "0,7550", "10", "7.55"},
        {"weighed: typed quantity", "2*15", "1", &kg, &rapido, "", false, false, "0", false, false, false, true, false, "2",
         "2,0000", "10", "20"},
        {"weighed: no scale", "15", "1", &kg, &semBalanca, "", false, false, "0", false, false, false, true, false, "1", "1",
         "10", "10"},
        {"scale label", "2000123012345", "1", &kg, &semBalanca, "", false, false, "0", false, false, false, true, false,
         "1.234", "1,234", "10", "12.34"},
        {"grade asked", "15", "1", &grade, &rapido, "", false, false, "0", false, true, false, true, false, "1", "1", "10", "10"},
        {"grade price", "2*15", "1", &grade, &rapido, "", true, false, "12.50", false, false, false, true, false, "2", "2",
         "12.5", "25"},
        {"grade without price", "15", "1", &grade, &rapido, "", true, false, "0", false, false, false, true, false, "1", "1",
         "10", "10"},
        {"serial asked", "15", "1", &serial, &rapido, "", false, false, "0", false, false, true, true, false, "1", "1", "10",
         "10"},
        {"serial given", "15", "1", &serial, &rapido, "", false, true, "0", false, false, false, true, false, "1", "1", "10",
         "10"},
        {"fast entry asks only the grade", "15", "1", &ambos, &rapido, "", false, false, "0", false, true, false, true, false,
         "1", "1", "10", "10"},
        {"confirmed entry asks both", "15", "1", &ambos, &conferido, "", false, false, "0", false, true, true, false, true, "1",
         "1", "10", "10"},
    };
    const QDate hoje = QDate::currentDate();
    for (const auto& c : casos) {
        // No weight read is passed as an empty optional, which is what lets itemDaEntrada ask for
        // the scale; a zero would be a reading.
        const std::optional<Currency> peso = *c.peso ? std::optional(C(c.peso)) : std::nullopt;
        const ItemDaEntrada i = itemDaEntrada(leEntrada(c.texto, "2"), c.campo, *c.p, *c.r, peso, c.gradeFeita,
                                              c.serialFeito, C(c.precoGrade), hoje);
        EXPECT_EQ(i.pesar, c.pesar) << c.caso;
        // While the weight is still missing there is nothing to insert yet, so the remaining
        // columns of that row are not compared.
        if (c.pesar) continue;
        EXPECT_EQ(i.pedeGrade, c.pedeGrade) << c.caso;
        // With a product that has both, the fast entry asks only for the grade and the confirmed
        // one asks for both, which is why the two flags are checked separately.
        EXPECT_EQ(i.pedeSerial, c.pedeSerial) << c.caso;
        EXPECT_EQ(i.direto, c.direto) << c.caso;
        EXPECT_EQ(i.precoEditavel, c.precoEditavel) << c.caso;
        EXPECT_EQ(i.quantidade, C(c.qtd)) << c.caso;
        EXPECT_EQ(i.textoQuantidade, QString::fromUtf8(c.textoQtd)) << c.caso;
        EXPECT_EQ(i.preco, C(c.preco)) << c.caso;
        EXPECT_EQ(i.total, C(c.total)) << c.caso;
    }
}

// The promotional prices are set from the start but must not count until the dates cover the day
// given. The wholesale limit is inclusive: 9.999 still pays 10.00 and exactly 10 pays 8.00. During
// the promotion the same limit chooses between 9.00 and 7.00.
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
    // The start moves back too, so the period stays in order and the only reason for the normal
    // price is that it has ended.
    p.inicioPromocao = hoje.addDays(-5);
    EXPECT_EQ(precoVirtual(p, C("1"), hoje), C("10.00"));
}

// The product filter gets the text already in the field and the key pressed. After a leading star
// the entry is a quantity, so letters are refused and a zero cannot be its first digit; without
// the star, letters pass for a description search.
TEST(TeclasDaEntrada, Filters)
{
    EXPECT_TRUE(teclaProdutoAceita("*", u'5'));
    EXPECT_FALSE(teclaProdutoAceita("*", u'0'));
    EXPECT_FALSE(teclaProdutoAceita("*1", u'A'));
    // Backspace must pass even where letters do not, or a quantity typed wrong could not be
    // erased.
    EXPECT_TRUE(teclaProdutoAceita("*1", u'\b'));
    EXPECT_TRUE(teclaProdutoAceita("AR", u'R'));
    EXPECT_TRUE(teclaQuantidadeAceita(u','));
    // The two number fields differ on the point: the quantity refuses it and takes the comma, the
    // price accepts it.
    EXPECT_FALSE(teclaQuantidadeAceita(u'.'));
    EXPECT_TRUE(teclaPrecoAceita(u'.'));
    EXPECT_FALSE(teclaPrecoAceita(u'x'));
}
