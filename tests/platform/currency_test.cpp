/*
 * Pins down the exact behaviour of a decimal money type that holds four decimal places in a 64-bit
 * integer: reading, printing, rounding, arithmetic and conversion from double. The cases share no
 * state and can run in any order; what they have in common is the small helper that turns a
 * literal into an amount. Most walk a table of rows, so a new edge case is usually one more row.
 * Amounts are compared mainly as printed text, which makes a lost or extra digit show up directly.
 */
#include "platform/money/currency.h"

#include <gtest/gtest.h>

using pdv::Currency;
using pdv::Rounding;

namespace {
// Dereferences the parse result without a check, so pass only text that parse accepts; text that
// may be refused has to go through Currency::parse itself.
Currency C(const char* s) { return *Currency::parse(s); }
}

TEST(Currency, ParsesAndPrintsExactly)
{
    struct Row { const char* in; const char* out4; };
    const Row rows[] = {
        {"0", "0.0000"}, {"1.15", "1.1500"}, {"-0.0001", "-0.0001"},
        {"123456789.1234", "123456789.1234"}, {"  7 ", "7.0000"}, {"+2,5", "2.5000"},
    };
    for (const auto& r : rows) EXPECT_EQ(C(r.in).toString(4), r.out4) << r.in;
    for (const char* bad : {"", "-", "1.2.3", "abc", "1e5", "12a"})
        EXPECT_FALSE(Currency::parse(bad)) << bad;
    // Digits past the fourth decimal round with the named rule.
    EXPECT_EQ(Currency::parse("0.00005")->raw(), 1);
    // 0.00005 is half of the smallest unit, 0.0001: the default rule above takes the tie up to raw
    // 1, half-even goes to the even neighbour, 0.
    EXPECT_EQ(Currency::parse("0.00005", Rounding::HalfEven)->raw(), 0);
}

TEST(Currency, RoundingRulesAtTheHalfCent)
{
    struct Row { const char* v; Rounding r; const char* out; };
    // 0.125 lies midway between 12 and 13 cents, so half-even keeps 12, while 0.135 goes to 14.
    // The 0.1251 row is past the midpoint and must go up despite the even 12. Truncating 0.29
    // catches binary arithmetic, where 0.29 * 100 falls just under 29 and would give 0.28.
    const Row rows[] = {
        {"0.125", Rounding::HalfAwayFromZero, "0.13"}, {"-0.125", Rounding::HalfAwayFromZero, "-0.13"},
        {"0.125", Rounding::HalfEven, "0.12"}, {"0.135", Rounding::HalfEven, "0.14"},
        {"0.125", Rounding::Abnt5891, "0.12"}, {"0.1251", Rounding::Abnt5891, "0.13"},
        {"0.135", Rounding::Abnt5891, "0.14"}, {"-0.125", Rounding::Abnt5891, "-0.12"},
        {"0.1249", Rounding::Abnt5891, "0.12"}, {"0.129", Rounding::Truncate, "0.12"},
        {"-0.129", Rounding::Truncate, "-0.12"}, {"0.121", Rounding::Ceiling, "0.13"},
        {"-0.121", Rounding::Floor, "-0.13"}, {"0.29", Rounding::Truncate, "0.29"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(C(r.v).rounded(2, r.r).toString(2), r.out) << r.v << " rule " << int(r.r);
}

// In the last product the raw values are 9e12 and 1e7; their product, 9e19, passes the 64-bit
// limit of about 9.22e18 although the scaled result, 9e15, fits.
TEST(Currency, ArithmeticStaysExact)
{
    EXPECT_EQ((C("0.1") + C("0.2")).toString(4), "0.3000");
    EXPECT_EQ(C("3").mul(C("1.15")).toString(4), "3.4500");
    EXPECT_EQ(C("100").div(C("3")).toString(4), "33.3333");
    EXPECT_EQ(C("100").div(C("3")).round2().toString(), "33.33");
    EXPECT_EQ(C("100").percent(C("10")).toString(), "10.00");
    // The exact value is 2.49875, so cutting the fifth decimal instead of rounding it would give
    // 2.4987.
    EXPECT_EQ(C("19.99").percent(C("12.5")).toString(4), "2.4988");
    EXPECT_THROW(C("1").div(Currency()), std::domain_error);
    // Large amounts multiply without overflow through 128-bit intermediates.
    EXPECT_EQ(C("900000000").mul(C("1000")).toString(0), "900000000000");
}

TEST(Currency, CheckedSumRefusesWhatPassesTheRange)
{
    struct Row { const char* a; const char* b; const char* soma; };  // soma nullptr: refused
    const Row rows[] = {
        {"50.00", "-24.10", "25.90"},
        {"922337203685477.5806", "0.0001", "922337203685477.5807"},
        {"922337203685477.5807", "0.0001", nullptr},
        {"900000000000000.00", "900000000000000.00", nullptr},
        {"-922337203685477.5806", "-0.0001", "-922337203685477.5807"},
        {"-922337203685477.5807", "-922337203685477.5807", nullptr},
    };
    for (const auto& r : rows) {
        const auto s = C(r.a).plusChecked(C(r.b));
        if (!r.soma) {
            // The message is evaluated only when the expectation fails, that is, when s holds a
            // value, so the dereference is valid.
            EXPECT_FALSE(s) << r.a << " + " << r.b << " gave " << s->toString(4);
            continue;
        }
        ASSERT_TRUE(s) << r.a << " + " << r.b;
        // The expected text also goes through C, so "25.90" and "25.9000" compare equal.
        EXPECT_EQ(s->toString(4), C(r.soma).toString(4)) << r.a << " + " << r.b;
    }
}

TEST(Currency, DoubleFromDatabaseRoundsAtColumnScale)
{
    // The second argument is the number of decimals kept, which drops binary noise such as the
    // tail of 0.1 + 0.2.
    EXPECT_EQ(Currency::fromDouble(1.1500000000000001, 2).toString(4), "1.1500");
    EXPECT_EQ(Currency::fromDouble(0.1 + 0.2, 2).toString(4), "0.3000");
    EXPECT_EQ(Currency::fromDouble(-2.675, 4).toString(4), "-2.6750");
}

TEST(Currency, BrazilianText)
{
    EXPECT_EQ(C("1234567.5").toBr(), "1.234.567,50");
    EXPECT_EQ(C("-1234.5").toBr(), "-1.234,50");
    EXPECT_EQ(C("12.5").toBr(3), "12,500");
    EXPECT_EQ(Currency::parseBr("1.234,56")->toString(), "1234.56");
    EXPECT_EQ(Currency::parseBr("12,5")->toString(), "12.50");
    EXPECT_EQ(Currency::parseBr("12.5")->toString(), "12.50");
    // A dot before three digits reads as a thousands mark here, whereas the one in "12.5" above is
    // a decimal point.
    EXPECT_EQ(Currency::parseBr("1.234")->toString(), "1234.00");
    EXPECT_FALSE(Currency::parseBr("1,2,3"));
}

// Texts at and past the range of four decimals in 64 bits: what does not fit
// is refused, never wrapped; a long fraction rounds, never overflows.
TEST(Currency, ParseAtAndPastTheLimits)
{
    struct Row { const char* in; Rounding r; const char* out4; };  // out4 nullptr: refused
    // In the long fractions a single digit far past the fourth decimal must still count: it lifts
    // 20000 to 20000.0001 under Ceiling and breaks the half-even tie at 0.00005 upwards.
    const Row rows[] = {
        {"922337203685477.5807", Rounding::HalfAwayFromZero, "922337203685477.5807"},
        {"-922337203685477.5807", Rounding::HalfAwayFromZero, "-922337203685477.5807"},
        {"922337203685477.5808", Rounding::HalfAwayFromZero, nullptr},
        {"922337203685477.9999", Rounding::HalfAwayFromZero, nullptr},
        {"922337203685478", Rounding::HalfAwayFromZero, nullptr},
        {"922337203685477.58069", Rounding::Truncate, "922337203685477.5806"},
        {"922337203685477.58075", Rounding::HalfAwayFromZero, nullptr},  // rounds past the top
        {"999999999999999999999", Rounding::HalfAwayFromZero, nullptr},
        {"99999,9999999999999999999999999999999999999", Rounding::HalfAwayFromZero, "100000.0000"},
        {"99999,9999999999999999999999999999999999999", Rounding::Truncate, "99999.9999"},
        {"20000,00000000000000000000000000000000001", Rounding::HalfAwayFromZero, "20000.0000"},
        {"20000,00000000000000000000000000000000001", Rounding::Ceiling, "20000.0001"},
        {"-20000,00000000000000000000000000000000001", Rounding::Floor, "-20000.0001"},
        {"0,000050000000000000000000000000000000000", Rounding::HalfEven, "0.0000"},
        {"0,000050000000000000000000000000000000001", Rounding::HalfEven, "0.0001"},
        {"0,000150000000000000000000000000000000000", Rounding::HalfEven, "0.0002"},
        {"0,000049999999999999999999999999999999999", Rounding::HalfAwayFromZero, "0.0000"},
        {"-0,00005", Rounding::HalfAwayFromZero, "-0.0001"},
        {"000000000000000000000000000000000000001,5", Rounding::HalfAwayFromZero, "1.5000"},
    };
    for (const auto& r : rows) {
        const auto v = Currency::parse(r.in, r.r);
        if (!r.out4) {
            EXPECT_FALSE(v) << r.in << " read as " << v->toString(4);
            continue;
        }
        // Leaves the test on an empty result, before the next line would dereference it.
        ASSERT_TRUE(v) << r.in;
        EXPECT_EQ(v->toString(4), r.out4) << r.in << " rule " << int(r.r);
    }
    // This is 1e15, or 1e19 in raw units, above the 64-bit maximum.
    EXPECT_FALSE(Currency::parseBr("1.000.000.000.000.000,00"));
}
