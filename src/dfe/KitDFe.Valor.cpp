/*
 * Converts a loosely typed value between text, integer, fixed-point amount, floating number and
 * Boolean, and reads numbers out of loosely written text. Int, Bool and Moeda share int_, so kind_
 * must be checked before it is read: for Moeda it counts ten-thousandths. Conversions to an amount
 * go through DecimalText and FormatarDecimal, so rounding works on decimal digits and not on
 * binary fractions. Input that can't be converted gives zero, false or empty text, except in
 * InteiroDoTexto, which throws.
 */
#include "dfe/KitDFe.Valor.h"

#include <cstdint>

#include <charconv>
#include <cmath>
#include <system_error>

#include "dfe/KitDFe.Conversao.h"
#include "platform/kit/KitStr.h"

namespace pdv::dfe {

namespace {

// Writes a count of ten-thousandths with four decimals: -12345 gives "-1.2345" and 50 gives
// "0.0050".
std::string currencyText(std::int64_t raw) {
    const bool neg = raw < 0;
    // Negating as unsigned keeps the lowest 64-bit value correct, since its positive counterpart
    // doesn't fit a signed integer.
    const std::uint64_t a = neg ? 0 - static_cast<std::uint64_t>(raw) : static_cast<std::uint64_t>(raw);
    std::string frac = std::to_string(a % 10000);
    frac.insert(0, 4 - frac.size(), '0');
    return (neg ? "-" : "") + std::to_string(a / 10000) + "." + frac;
}

std::string realText(double d) {
    if (!std::isfinite(d)) return {};
    char buf[64];
    // Shortest text that reads back as the same double: 1.005 stays "1.005".
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    // Fixed notation writes out each digit, so a number such as 1e100 outgrows the buffer and
    // yields empty text, as infinity and NaN do.
    if (r.ec != std::errc()) return {};
    return std::string(buf, r.ptr);
}

// Checks "[-+]digits[.digits]" and splits it.
bool splitDecimal(std::string_view s, bool& neg, std::string& ip, std::string& fp) {
    neg = false;
    ip.clear();
    fp.clear();
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ip += s[i++];
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') fp += s[i++];
    }
    // The whole text must be consumed and hold a digit on at least one side: "5." and ".5" pass,
    // while "-", "." and "1e3" fail.
    return i == s.size() && !(ip.empty() && fp.empty());
}

}  // namespace

// Stores the text unchecked, and DecimalText returns it as it is, so the caller must pass a plain
// decimal number.
TKitValor TKitValor::Decimal(std::string text) {
    TKitValor v;
    v.kind_ = Kind::Decimal;
    v.str_ = std::move(text);
    return v;
}

std::string TKitValor::DecimalText() const {
    switch (kind_) {
        case Kind::Int: return std::to_string(int_);
        case Kind::Moeda: return currencyText(int_);
        case Kind::Real: return realText(real_);
        case Kind::Decimal: return str_;
        // Text counts as a number only in plain form, so "1,5" or "12 " gives empty text here;
        // NormalizarNumero is what accepts a comma.
        case Kind::Str: {
            bool neg;
            std::string ip, fp;
            return splitDecimal(str_, neg, ip, fp) ? str_ : std::string();
        }
        default: return {};
    }
}

std::string TKitValor::AsString() const {
    switch (kind_) {
        case Kind::Nulo: return {};
        case Kind::Str: return str_;
        case Kind::Bool: return int_ ? "True" : "False";
        default: return DecimalText();
    }
}

// Use out only after a true result: for the text "12.5" the parser has already stored 12 when
// false is returned.
bool TKitValor::TryAsInt64(std::int64_t& out) const {
    switch (kind_) {
        case Kind::Int: case Kind::Bool: out = int_; return true;
        case Kind::Moeda:
            // A raw 30000 is 3 and passes; 25000 is 2.5 and is refused, not cut.
            if (int_ % 10000 != 0) return false;
            out = int_ / 10000;
            return true;
        case Kind::Real:
            // The 9.2e18 limit lies just under the 64-bit maximum, which keeps the cast below in
            // range.
            if (!std::isfinite(real_) || std::trunc(real_) != real_ || std::fabs(real_) > 9.2e18) return false;
            out = static_cast<std::int64_t>(real_);
            return true;
        case Kind::Str: case Kind::Decimal: {
            std::string_view s = str_;
            // from_chars doesn't accept a leading "+", so it is removed first.
            if (!s.empty() && s[0] == '+') s.remove_prefix(1);
            auto r = std::from_chars(s.data(), s.data() + s.size(), out);
            return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
        }
        default: return false;
    }
}

std::int64_t TKitValor::AsInt64() const {
    std::int64_t v = 0;
    return TryAsInt64(v) ? v : 0;
}

// Rounds on the decimal text: the double 1.00005 becomes "1.00005" and then 1.0001. Null and
// Boolean values have no decimal text and give zero.
pdv::Currency TKitValor::AsCurrency() const {
    if (kind_ == Kind::Moeda) return pdv::Currency::fromRaw(int_);
    const std::string t = FormatarDecimal(DecimalText(), 4);
    if (t.empty()) return {};
    return pdv::Currency::parse(t).value_or(pdv::Currency());
}

double TKitValor::AsDouble() const {
    if (kind_ == Kind::Real) return real_;
    if (kind_ == Kind::Int || kind_ == Kind::Bool) return static_cast<double>(int_);
    if (kind_ == Kind::Moeda) return static_cast<double>(int_) / 10000.0;
    const std::string t = DecimalText();
    if (t.empty()) return 0;
    double d = 0;
    std::string_view s = t;
    if (s[0] == '+') s.remove_prefix(1);
    auto r = std::from_chars(s.data(), s.data() + s.size(), d);
    return r.ec == std::errc() ? d : 0;
}

bool TKitValor::AsBoolean() const {
    if (kind_ == Kind::Bool || kind_ == Kind::Int) return int_ != 0;
    // Only these four spellings are true; other text, even "2", is false.
    if (kind_ == Kind::Str) return str_ == "True" || str_ == "true" || str_ == "TRUE" || str_ == "1";
    return AsDouble() != 0;
}

// The sign is split off first, so rounding up the digits rounds away from zero: "-12.345" to 2
// places turns 1234 into 1235 and gives "-12.35".
std::string FormatarDecimal(std::string_view text, int decimals, char decimalChar) {
    bool neg;
    std::string ip, fp;
    if (!splitDecimal(text, neg, ip, fp)) return {};
    if (decimals < 0) decimals = 0;
    if (ip.empty()) ip = "0";
    // Must be read before the resize below, which cuts off the deciding digit or pads a short
    // fraction with zeros.
    bool roundUp = static_cast<int>(fp.size()) > decimals && fp[decimals] >= '5';
    fp.resize(decimals, '0');
    if (roundUp) {
        std::string digits = ip + fp;
        int i = static_cast<int>(digits.size()) - 1;
        for (; i >= 0; --i) {
            if (digits[i] == '9') digits[i] = '0';
            else { ++digits[i]; break; }
        }
        // The carry ran past the first digit: "9.99" to 1 place goes from "99" to "00", then
        // "100", giving "10.0".
        if (i < 0) digits.insert(digits.begin(), '1');
        ip = digits.substr(0, digits.size() - decimals);
        fp = digits.substr(digits.size() - decimals);
    }
    while (ip.size() > 1 && ip[0] == '0') ip.erase(0, 1);
    // Drops the minus from a result rounded to nothing, so "-0.004" to 2 places is "0.00".
    bool zero = ip == "0" && fp.find_first_not_of('0') == std::string::npos;
    std::string r = (neg && !zero) ? "-" : "";
    r += ip;
    if (decimals > 0) { r += decimalChar; r += fp; }
    return r;
}

}  // namespace pdv::dfe

namespace pdv::dfe {

std::string NormalizarNumero(std::string_view text) {
    std::string s;
    for (char c : text)
        if (static_cast<unsigned char>(c) > ' ') s += c;
    if (s.empty()) return {};
    // Only the last mark survives, as the decimal point, so a lone mark is decimal too: "1.234"
    // stays 1.234 and isn't read as a thousand.
    const auto last = s.find_last_of(".,");
    std::string r;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '.' || c == ',') {
            if (i == last) r += '.';
        } else {
            r += c;
        }
    }
    std::size_t i = 0;
    if (!r.empty() && (r[0] == '-' || r[0] == '+')) i = 1;
    bool any = false;
    for (std::size_t k = i; k < r.size(); ++k) {
        if (r[k] == '.') continue;
        // A sign anywhere but at the front also ends here, so "12-3" is not a number.
        if (r[k] < '0' || r[k] > '9') return {};
        any = true;
    }
    if (!any) return {};
    if (r[0] == '+') r.erase(0, 1);
    // These steps tidy the ends: "+5," becomes "5" and "-,5" becomes "-0.5".
    if (r.back() == '.') r.pop_back();
    if (r[0] == '.') r.insert(0, "0");
    if (r.size() > 1 && r[0] == '-' && r[1] == '.') r.insert(1, "0");
    return r;
}

std::int64_t DigitosComoInteiro(std::string_view text, int bits) {
    const std::string d = OnlyNumber(text);
    if (d.empty()) return 0;
    std::int64_t v = 0;
    auto r = std::from_chars(d.data(), d.data() + d.size(), v);
    // Too many digits for 64 bits gives 0, not a cut value.
    if (r.ec != std::errc()) return 0;
    if (bits == 32 && v > 2147483647LL) return 0;
    return v;
}

std::int64_t InteiroDoTexto(std::string_view text, int bits) {
    if (text.empty()) return 0;
    const std::int64_t maximo = bits == 32 ? std::int64_t(INT32_MAX) : INT64_MAX;
    std::int64_t v = 0;
    bool ok = true;
    for (char c : text) {
        // Tests for overflow before multiplying. For 32 bits, 214748364 may still take a 7, as
        // (2147483647 - 7) / 10 equals it, but an 8 lowers the limit to 214748363 and is refused.
        if (c < '0' || c > '9' || v > (maximo - (c - '0')) / 10) {
            ok = false;
            break;
        }
        v = v * 10 + (c - '0');
    }
    if (!ok) {
        // Quote only the start: the text comes from outside and may be huge.
        const std::string_view inicio = text.substr(0, 40);
        throw EKitException("Número inteiro inválido: \"" + std::string(inicio) +
                            (text.size() > inicio.size() ? "...\"" : "\""));
    }
    return v;
}

}  // namespace pdv::dfe
