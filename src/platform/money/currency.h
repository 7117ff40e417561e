#pragma once
// Fixed-point amount with four decimal places: the value times 10,000 held in
// a signed 64-bit integer. Used for every money amount, quantity and rate of
// the program; binary floating point never carries money.
//
// Every step that drops digits names its rounding rule.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pdv {

enum class Rounding {
    HalfAwayFromZero,  // 0.125 -> 0.13, -0.125 -> -0.13
    HalfEven,          // 0.125 -> 0.12, 0.135 -> 0.14
    Abnt5891,          // ABNT NBR 5891: on an exact decimal it is ties-to-even
    Truncate,          // towards zero
    Ceiling,           // towards +infinity
    Floor,             // towards -infinity
};

class Currency {
public:
    static constexpr int kDecimals = 4;
    static constexpr std::int64_t kScale = 10000;

    constexpr Currency() = default;
    // Whole units: Currency(12) is 12.0000.
    constexpr Currency(int units) : raw_(std::int64_t(units) * kScale) {}
    static constexpr Currency fromRaw(std::int64_t raw) { Currency c; c.raw_ = raw; return c; }
    static constexpr Currency units(std::int64_t u) { return fromRaw(u * kScale); }
    // Cents (two decimals) as integer: 1234 -> 12.34.
    static constexpr Currency cents(std::int64_t c) { return fromRaw(c * 100); }

    // Nearest value with four decimals, half away from zero. A double read
    // from a database column (1.15 comes back as 1.1500000000000001) should go
    // through fromDouble(v, scale) with the column's scale instead.
    static Currency fromDouble(double v);
    static Currency fromDouble(double v, int scale);
    // Exact parse of "-1234.5678", "1.234,56" is NOT accepted here (see
    // parseBr). Digits past the fourth decimal, however many, round with
    // `extra`. Returns nullopt on malformed text and on a value that does not
    // fit (magnitude above 922,337,203,685,477.5807).
    static std::optional<Currency> parse(std::string_view text,
                                         Rounding extra = Rounding::HalfAwayFromZero);
    // Brazilian operator text: "1.234,56", "1234,56", "12" and "12.5" (a lone
    // point with up to two digits after it is taken as a decimal point).
    static std::optional<Currency> parseBr(std::string_view text);

    constexpr std::int64_t raw() const { return raw_; }
    double toDouble() const { return double(raw_) / double(kScale); }
    // Whole cents after rounding to two decimals with the given rule.
    std::int64_t toCents(Rounding r = Rounding::HalfAwayFromZero) const;
    std::int64_t toUnits(Rounding r = Rounding::Truncate) const;

    Currency rounded(int decimals, Rounding r) const;
    Currency round2(Rounding r = Rounding::HalfAwayFromZero) const { return rounded(2, r); }
    Currency abnt() const { return rounded(2, Rounding::Abnt5891); }

    // "1234.50" with the given number of decimals (rounded half away from
    // zero when fewer than four) and decimal character; no thousands.
    std::string toString(int decimals = 2, char decimalChar = '.') const;
    // "1.234,50": Brazilian format with thousands separator.
    std::string toBr(int decimals = 2) const;

    constexpr bool isZero() const { return raw_ == 0; }
    constexpr bool isNegative() const { return raw_ < 0; }
    constexpr Currency abs() const { return fromRaw(raw_ < 0 ? -raw_ : raw_); }

    constexpr Currency operator-() const { return fromRaw(-raw_); }
    constexpr Currency operator+(Currency o) const { return fromRaw(raw_ + o.raw_); }
    constexpr Currency operator-(Currency o) const { return fromRaw(raw_ - o.raw_); }
    constexpr Currency& operator+=(Currency o) { raw_ += o.raw_; return *this; }
    constexpr Currency& operator-=(Currency o) { raw_ -= o.raw_; return *this; }
    // The sum, or nothing where it would pass the type's range: for amounts
    // read from outside, which no shop total bounds.
    constexpr std::optional<Currency> plusChecked(Currency o) const {
        std::int64_t r = 0;
        if (__builtin_add_overflow(raw_, o.raw_, &r)) return std::nullopt;
        return fromRaw(r);
    }
    // Product and quotient rounded back to four decimals with the given rule.
    Currency mul(Currency o, Rounding r = Rounding::HalfAwayFromZero) const;
    Currency div(Currency o, Rounding r = Rounding::HalfAwayFromZero) const;  // throws on zero
    Currency mul(std::int64_t n) const { return fromRaw(raw_ * n); }
    Currency operator*(Currency o) const { return mul(o); }
    Currency operator/(Currency o) const { return div(o); }
    // Percentage of this amount: 100.00.percent(10) == 10.00 (four decimals).
    Currency percent(Currency rate, Rounding r = Rounding::HalfAwayFromZero) const;

    constexpr auto operator<=>(const Currency&) const = default;

private:
    std::int64_t raw_ = 0;
};

// The percentage `parte` is of `base` (four decimals), 0 when `base` is not
// positive: PercentualDe(10, 200) == 5.
inline Currency PercentualDe(Currency parte, Currency base)
{
    return base > Currency(0) ? parte.mul(Currency(100)).div(base) : Currency(0);
}

// Rounds the integer quotient num/den (den > 0) with the rule.
std::int64_t divRound(__int128 num, __int128 den, Rounding r);

}  // namespace pdv
