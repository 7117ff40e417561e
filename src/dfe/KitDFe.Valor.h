#pragma once
// The loosely typed value that the field writers take and the field readers
// return: null, text (UTF-8), integer, fixed-point amount, floating number,
// decimal text, Boolean or date-time (a TDateTime, i.e. a double: the date
// field kinds read a number as a date-time).

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/kit/KitDateTime.h"
#include "platform/money/currency.h"

namespace pdv::dfe {

class TKitValor {
public:
    enum class Kind : std::uint8_t { Nulo, Str, Int, Moeda, Real, Decimal, Bool };

    TKitValor() = default;
    TKitValor(const std::string& s) : kind_(Kind::Str), str_(s) {}
    TKitValor(std::string&& s) : kind_(Kind::Str), str_(std::move(s)) {}
    TKitValor(std::string_view s) : kind_(Kind::Str), str_(s) {}
    TKitValor(const char* s) : kind_(Kind::Str), str_(s ? s : "") {}
    TKitValor(bool b) : kind_(Kind::Bool), int_(b ? 1 : 0) {}
    template <class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>, int> = 0>
    TKitValor(I i) : kind_(Kind::Int), int_(static_cast<std::int64_t>(i)) {}
    TKitValor(pdv::Currency c) : kind_(Kind::Moeda), int_(c.raw()) {}
    TKitValor(double d) : kind_(Kind::Real), real_(d) {}
    // A decimal number kept as its normalised text ("-1234.5678901"), so no digit is lost.
    static TKitValor Decimal(std::string text);

    Kind kind() const { return kind_; }
    bool IsNull() const { return kind_ == Kind::Nulo; }
    bool IsNumber() const { return kind_ == Kind::Int || kind_ == Kind::Moeda || kind_ == Kind::Real || kind_ == Kind::Decimal; }

    // The value as text: numbers in C notation ("." decimal mark), Booleans "True"/"False".
    std::string AsString() const;
    // Integer value; false when the value is not an integer (text with other characters, a fraction).
    bool TryAsInt64(std::int64_t& out) const;
    std::int64_t AsInt64() const;  // 0 when not an integer
    int AsInteger() const { return static_cast<int>(AsInt64()); }
    // Fixed point, rounded half away from zero to 4 decimals; 0 when not a number.
    pdv::Currency AsCurrency() const;
    double AsDouble() const;        // 0 when not a number
    bool AsBoolean() const;
    pdv::TDateTime AsDateTime() const { return AsDouble(); }
    // The exact decimal text of a number ("" when the value is not a number).
    std::string DecimalText() const;

private:
    Kind kind_ = Kind::Nulo;
    std::int64_t int_ = 0;
    double real_ = 0;
    std::string str_;
};

// Half-away-from-zero rounding of a decimal text ("-12.345", "3e-2" not accepted)
// to exactly `decimals` places, at least one integer digit, with decimalChar as mark.
// Returns "" when the text is not a plain decimal number.
std::string FormatarDecimal(std::string_view decimalText, int decimals, char decimalChar = '.');

}  // namespace pdv::dfe

namespace pdv::dfe {
// A number text in which "." or "," marks the decimals (when several marks
// appear, all but the last are thousands marks): "1.234,56" -> "1234.56".
// Returns "" when the text is not a number.
std::string NormalizarNumero(std::string_view text);
// The digits of the text as an integer (signs and other characters dropped);
// 0 when empty or too large for `bits` (32 or 64). The generic field readers
// of documents (tcInt, tcInt64) read this way.
std::int64_t DigitosComoInteiro(std::string_view text, int bits = 64);
// An integer field of the authority's answers (cStat, cUF, cMsg, tMed...):
// the text must be digits only and the value must fit a signed integer of
// `bits` (32 or 64); an empty text is 0. Anything else ("1a0b0", "-100", a
// 20-digit number) raises EKitException: an error of the answer, never a
// value, so a damaged status can never read as another status.
std::int64_t InteiroDoTexto(std::string_view text, int bits = 64);
}  // namespace pdv::dfe
