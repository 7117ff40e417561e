// libFuzzer entry for the money parser: whatever the text, the amounts read
// with the different roundings must bracket one value (floor and ceiling at
// most one ten-thousandth apart, the half rules between them), keep the sign
// of the text and print back to themselves. A wrapped 128-bit intermediate
// breaks one of these.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/money/currency.h"

using pdv::Currency;
using pdv::Rounding;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view s(reinterpret_cast<const char*>(data), size);
    const auto piso = Currency::parse(s, Rounding::Floor);
    const auto teto = Currency::parse(s, Rounding::Ceiling);
    if (piso && teto) {
        const std::int64_t d = teto->raw() - piso->raw();
        if (d != 0 && d != 1) std::abort();
        for (Rounding r : {Rounding::HalfAwayFromZero, Rounding::HalfEven, Rounding::Truncate}) {
            const auto v = Currency::parse(s, r);
            if (!v || (*v != *piso && *v != *teto)) std::abort();
        }
        const auto eco = Currency::parse(piso->toString(4));
        if (!eco || *eco != *piso) std::abort();
        std::string_view t = s;
        while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
        if (!t.empty() && t.front() == '-' && teto->raw() > 0) std::abort();
        if (!t.empty() && t.front() != '-' && piso->raw() < 0) std::abort();
    } else if (piso || teto) {
        // Only at the very edge may one rounding fit and the other not.
        const Currency v = piso ? *piso : *teto;
        if (v.raw() != INT64_MAX && v.raw() != -INT64_MAX) std::abort();
    }
    (void)Currency::parseBr(s);
    return 0;
}
