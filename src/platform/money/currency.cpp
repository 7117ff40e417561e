#include "platform/money/currency.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace pdv {

namespace {
constexpr std::int64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000,
                                   10000000, 100000000, 1000000000, 10000000000LL};

__int128 divRound128(__int128 num, __int128 den, Rounding r)
{
    if (den == 0) throw std::domain_error("Divisão por zero");
    if (den < 0) { num = -num; den = -den; }
    __int128 q = num / den;       // truncated towards zero
    __int128 rem = num % den;     // same sign as num
    if (rem == 0) return q;
    const bool neg = num < 0;
    const __int128 twice = (rem < 0 ? -rem : rem) * 2;
    switch (r) {
    case Rounding::Truncate:
        break;
    case Rounding::Ceiling:
        if (!neg) ++q;
        break;
    case Rounding::Floor:
        if (neg) --q;
        break;
    case Rounding::HalfAwayFromZero:
        if (twice >= den) q += neg ? -1 : 1;
        break;
    case Rounding::HalfEven:
    case Rounding::Abnt5891:
        // ABNT NBR 5891: above half rounds up, below half down; exactly half
        // (a 5 followed only by zeros) keeps the last digit even.
        if (twice > den || (twice == den && (q % 2 != 0))) q += neg ? -1 : 1;
        break;
    }
    return q;
}

}  // namespace

std::int64_t divRound(__int128 num, __int128 den, Rounding r) { return std::int64_t(divRound128(num, den, r)); }

Currency Currency::fromDouble(double v)
{
    return fromDouble(v, kDecimals);
}

Currency Currency::fromDouble(double v, int scale)
{
    if (!std::isfinite(v)) throw std::domain_error("Valor numérico inválido");
    if (scale < 0) scale = 0;
    if (scale > kDecimals) scale = kDecimals;
    // Round at the column's scale first: a NUMERIC(15,2) of 1.15 read as
    // 1.1500000000000001 must come back as exactly 1.15.
    const double p = double(kPow10[scale]);
    const double r = std::round(v * p);  // half away from zero
    return fromRaw(std::int64_t(r) * kPow10[kDecimals - scale]);
}

std::optional<Currency> Currency::parse(std::string_view s, Rounding extra)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    if (s.empty()) return std::nullopt;
    bool neg = false;
    if (s.front() == '-' || s.front() == '+') {
        neg = s.front() == '-';
        s.remove_prefix(1);
    }
    // The kept part is read exactly; of the digits past the fourth decimal
    // only the first one and whether any other is non-zero matter for every
    // rounding rule, so a fraction of any length cannot overflow.
    __int128 raw = 0;
    int fracDigits = 0;
    int firstDropped = 0;
    bool sticky = false, seenPoint = false, anyDigit = false, anyDropped = false;
    for (char c : s) {
        if (c == '.' || c == ',') {
            if (seenPoint) return std::nullopt;
            seenPoint = true;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        anyDigit = true;
        if (!seenPoint || fracDigits < kDecimals) {
            raw = raw * 10 + (c - '0');
            if (seenPoint) ++fracDigits;
            // Whole units beyond what four decimals in 64 bits hold.
            if (!seenPoint && raw > (__int128)INT64_MAX / kScale) return std::nullopt;
        } else if (!anyDropped) {
            firstDropped = c - '0';
            anyDropped = true;
        } else if (c != '0') {
            sticky = true;
        }
    }
    if (!anyDigit) return std::nullopt;
    while (fracDigits < kDecimals) { raw *= 10; ++fracDigits; }
    if (anyDropped) {
        // raw + (firstDropped + sticky/2) / 10, in twentieths so that an exact
        // half (a 5 followed by zeros) is told apart from more than half.
        const __int128 num = (raw * 20 + firstDropped * 2 + (sticky ? 1 : 0)) * (neg ? -1 : 1);
        const __int128 r = divRound128(num, 20, extra);
        if (r > INT64_MAX || r < -INT64_MAX) return std::nullopt;
        return fromRaw(std::int64_t(r));
    }
    if (raw > INT64_MAX) return std::nullopt;
    return fromRaw(std::int64_t(neg ? -raw : raw));
}

std::optional<Currency> Currency::parseBr(std::string_view s)
{
    std::string t(s);
    const auto comma = t.find(',');
    if (comma != std::string::npos) {
        std::string out;
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (t[i] == '.' && i < comma) continue;  // thousands
            out += t[i];
        }
        t = out;
    } else {
        // "1.234" and "1.234.567" carry thousands; "12.5" and "12.50" a decimal point.
        const auto dots = std::count(t.begin(), t.end(), '.');
        const auto dot = t.rfind('.');
        if (dots > 1 || (dots == 1 && t.size() - dot - 1 == 3))
            t.erase(std::remove(t.begin(), t.end(), '.'), t.end());
    }
    return parse(t);
}

std::int64_t Currency::toCents(Rounding r) const
{
    return divRound(raw_, 100, r);
}

std::int64_t Currency::toUnits(Rounding r) const
{
    return divRound(raw_, kScale, r);
}

Currency Currency::rounded(int decimals, Rounding r) const
{
    if (decimals >= kDecimals) return *this;
    if (decimals < 0) decimals = 0;
    const std::int64_t step = kPow10[kDecimals - decimals];
    return fromRaw(divRound(raw_, step, r) * step);
}

std::string Currency::toString(int decimals, char decimalChar) const
{
    if (decimals < 0) decimals = 0;
    if (decimals > kDecimals) {
        std::string s = toString(kDecimals, decimalChar);
        s.append(std::size_t(decimals - kDecimals), '0');
        return s;
    }
    const std::int64_t step = kPow10[kDecimals - decimals];
    std::int64_t v = divRound(raw_, step, Rounding::HalfAwayFromZero);
    const bool neg = v < 0;
    unsigned long long u = neg ? 0ULL - (unsigned long long)v : (unsigned long long)v;
    const unsigned long long p = (unsigned long long)kPow10[decimals];
    std::string s = std::to_string(u / p);
    if (decimals > 0) {
        std::string f = std::to_string(u % p);
        s += decimalChar;
        s.append(std::size_t(decimals) - f.size(), '0');
        s += f;
    }
    return neg ? "-" + s : s;
}

std::string Currency::toBr(int decimals) const
{
    std::string s = toString(decimals, ',');
    const bool neg = !s.empty() && s[0] == '-';
    if (neg) s.erase(0, 1);
    auto end = s.find(',');
    if (end == std::string::npos) end = s.size();
    for (std::ptrdiff_t i = std::ptrdiff_t(end) - 3; i > 0; i -= 3) s.insert(std::size_t(i), 1, '.');
    return neg ? "-" + s : s;
}

Currency Currency::mul(Currency o, Rounding r) const
{
    return fromRaw(divRound((__int128)raw_ * o.raw_, kScale, r));
}

Currency Currency::div(Currency o, Rounding r) const
{
    if (o.raw_ == 0) throw std::domain_error("Divisão por zero");
    return fromRaw(divRound((__int128)raw_ * kScale, o.raw_, r));
}

Currency Currency::percent(Currency rate, Rounding r) const
{
    return fromRaw(divRound((__int128)raw_ * rate.raw_, (__int128)kScale * 100, r));
}

}  // namespace pdv
