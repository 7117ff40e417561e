#pragma once
// Comparisons the rejection rules use: amounts on the four-decimal fixed
// point (0.001 tolerance unless a rule says otherwise), texts, state codes
// and day counts.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "dfe/KitDFe.Conversao.h"
#include "platform/kit/KitDateTime.h"
#include "platform/kit/KitStr.h"
#include "platform/money/currency.h"

namespace pdv::dfe::regras {

constexpr std::int64_t kMilesimo = 10;  // 0.001 in raw units

inline std::int64_t Abs(std::int64_t v) { return v < 0 ? -v : v; }
inline bool Difere(pdv::Currency a, pdv::Currency b, std::int64_t tol = kMilesimo) { return Abs(a.raw() - b.raw()) > tol; }
inline bool Acima(pdv::Currency a) { return a.raw() > kMilesimo; }
inline bool Zero(pdv::Currency a) { return Abs(a.raw()) <= kMilesimo; }
inline bool Vazio(std::string_view s) { return pdv::Trim(s).empty(); }
inline std::string Digitos(std::string_view s) { return pdv::OnlyNumber(s); }
inline bool Igual(std::string_view a, std::string_view b) { return pdv::SameText(a, b); }
// State code of an abbreviation (any case); 0 for one it does not know.
inline int CodigoDaUF(std::string_view uf) {
    const int c = UFToCUF(pdv::UpperCase(pdv::Trim(uf)));
    return c < 0 ? 0 : c;
}
// First two digits of a municipality code's decimal text.
inline std::string UFDoMunicipio(int cMun) { return std::to_string(cMun).substr(0, 2); }
// a − b in days is above `dias` (a tolerance well under a millisecond
// absorbs the floating point of the date-times).
inline bool MaisDeDias(pdv::TDateTime a, pdv::TDateTime b, double dias) { return a - b > dias + 1e-9; }
inline long long Milissegundos(pdv::TDateTime t) { return std::llround(t * 86400000.0); }

}  // namespace pdv::dfe::regras
