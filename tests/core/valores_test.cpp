/*
 * Checks the money, lateness, text and barcode helpers by comparing their results with fixed
 * literals, mostly from tables. No state passes between the tests, so each can run alone. Where a
 * row has a label after the comparison, that label names the failing input.
 */
#include "core/Udados.Valores.h"

#include <gtest/gtest.h>

using namespace pdv;
using namespace pdv::core;

namespace {
// Pass only literals that parse, since the result is dereferenced without a test.
Currency C(const char* s) { return *Currency::parse(s); }
}  // namespace

TEST(Valores, TruncarAndTBRoundOnFixedPoint)
{
    // Cutting goes toward zero, so -1.555 at 1 gives -1.5. A count of 7 falls back to two places.
    // 0.29 must stay whole, though in binary floating point 0.29 * 100 lands just under 29.
    struct Case {
        const char* value;
        int casas;
        const char* truncated;
    } trunc[] = {
        {"2.999", 2, "2.99"},   {"-1.555", 1, "-1.5"}, {"1.23456", 7, "1.23"}, {"0.29", 2, "0.29"},
        {"1.0109", 3, "1.010"}, {"9.8765", 4, "9.8765"}, {"-0.0099", 0, "0"},
    };
    for (const auto& c : trunc)
        EXPECT_EQ(Truncar(C(c.value), c.casas), C(c.truncated)) << c.value << " casas " << c.casas;

    // Halves go away from zero: -2.5 gives -3, and 2.665 gives 2.67 where rounding to even would
    // give 2.66. A negative count rounds left of the point, so 125 at -1 becomes 130.
    struct Round {
        const char* value;
        int decimals;
        const char* rounded;
    } rounds[] = {
        {"2.675", 2, "2.68"}, {"-2.5", 0, "-3"}, {"2.665", 2, "2.67"}, {"1.005", 2, "1.01"},
        {"-1.005", 2, "-1.01"}, {"2.4999", 0, "2"}, {"1.2345", 6, "1.2345"}, {"125", -1, "130"},
    };
    for (const auto& c : rounds)
        EXPECT_EQ(TBRound(C(c.value), c.decimals), C(c.rounded)) << c.value << " to " << c.decimals;
}

TEST(Valores, DiasAtrasoCountsOnlyPastTheGrace)
{
    const QDate venc(2024, 3, 10);
    EXPECT_EQ(DiasAtraso(venc, QDate(2024, 3, 13), 3), 0);
    // Once the grace of 3 is passed the whole delay counts: 4 days, not 1.
    EXPECT_EQ(DiasAtraso(venc, QDate(2024, 3, 14), 3), 4);
    EXPECT_EQ(DiasAtraso(venc, QDate(2024, 3, 11), 0), 1);
    EXPECT_EQ(DiasAtraso(venc, QDate(2024, 3, 10), 0), 0);
    EXPECT_EQ(DiasAtraso(venc, QDate(2024, 3, 1), 0), 0);
}

TEST(Valores, TextHelpers)
{
    EXPECT_EQ(FormataCPFCNPJ("12345678000195"), "12.345.678/0001-95");
    EXPECT_EQ(FormataCPFCNPJ("12345678909"), "123.456.789-09");
    EXPECT_EQ(FormataCPFCNPJ("12345678909").size(), 14);
    // Eleven blanks have the length of a CPF but still give empty text.
    for (const char* bad : {"1234", "", "           ", "123456789012"}) EXPECT_EQ(FormataCPFCNPJ(bad), "") << bad;

    // Empty text passes as a number but not as letters, and accented letters are refused.
    struct Case {
        const char* text;
        bool numero, letra;
    } cases[] = {
        {"", true, false},    {"0123456789", true, false}, {"12a", false, false}, {"a", false, true},
        {"Z", false, true},   {"AbC", false, true},        {"Ç", false, false},   {"A1", false, false},
        {" 1", false, false}, {"-1", false, false},        {"é", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EhNumero(c.text), c.numero) << c.text;
        EXPECT_EQ(EhSoNumero(c.text), c.numero) << c.text;
        EXPECT_EQ(EhLetra(QString::fromUtf8(c.text)), c.letra) << c.text;
    }
    EXPECT_EQ(SoNumero("(11) 98765-4321 ramal 2"), "119876543212");
    EXPECT_EQ(LimpaString("1.234-5/6,7"), "1234567");
    EXPECT_EQ(Spaces(3), "   ");
    EXPECT_EQ(Spaces(0), "");
    EXPECT_EQ(Spaces(-2), "");
    EXPECT_EQ(Alinha("12", 5, true), "   12");
    EXPECT_EQ(Alinha("12", 5, false), "12   ");
    // Text longer than the width comes back uncut.
    EXPECT_EQ(Alinha("123456", 5, true), "123456");
}

TEST(Valores, ValidaGTIN)
{
    // For 96385074 the weights 3 and 1 alternate over the first seven digits: 27+6+9+8+15+0+21 =
    // 86, so the check digit is 4. All zeros pass because their sum is 0, while eleven digits fail
    // on length.
    struct Case {
        const char* code;
        bool valid;
    } cases[] = {
        {"7891234567895", true}, {"7891234567890", false}, {"96385074", true},     {"96385075", false},
        {"12345678901231", true}, {"12345678901232", false}, {"036000291452", true}, {"036000291453", false},
        {"789123456789A", false}, {"78912345678", false},  {"", false},             {"0000000000000", true},
    };
    for (const auto& c : cases) EXPECT_EQ(ValidaGTIN(c.code), c.valid) << c.code;
}
