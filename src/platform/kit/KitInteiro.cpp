/*
 * Turns decimal text into a signed 64-bit integer, or gives the caller's default.
 */
#include "platform/kit/KitInteiro.h"

#include "platform/kit/KitStr.h"

namespace pdv {

std::int64_t StrToIntDef(std::string_view s, std::int64_t padrao)
{
    const std::string_view t = TrimView(s);
    std::size_t i = 0;
    bool negativo = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) negativo = t[i++] == '-';
    if (i >= t.size()) return padrao;
    unsigned __int128 v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return padrao;
        v = v * 10 + unsigned(t[i] - '0');
        // INT64_MAX + 1 passes here because it is the magnitude of INT64_MIN; without a minus sign
        // it is refused after the loop.
        if (v > (unsigned __int128)INT64_MAX + 1) return padrao;
    }
    if (!negativo && v > (unsigned __int128)INT64_MAX) return padrao;
    return negativo ? std::int64_t(-(__int128)v) : std::int64_t(v);
}

}  // namespace pdv
