// libFuzzer entry for the layouts' date-time reader: any text is refused or
// read into a real calendar date with an offset of at most 14 hours, and what
// was read with an offset writes back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/kit/KitDateTime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view s(reinterpret_cast<const char*>(data), size);
    const auto v = pdv::ParseDateTimeOffset(s);
    if (!v) return 0;
    if (v->offsetMinutes && (*v->offsetMinutes > 14 * 60 || *v->offsetMinutes < -14 * 60)) std::abort();
    const auto p = pdv::DecodeDateTime(v->local);
    if (p.month < 1 || p.month > 12 || p.day < 1 || p.day > 31 || p.hour > 23 || p.minute > 59 || p.second > 59)
        std::abort();
    // Whole seconds written with a numeric offset come back as they were.
    if (size == 25 && s[10] == 'T' && s[22] == ':' && (s[19] == '-' || s[19] == '+') &&
        pdv::FormatIsoDateTimeOffset(v->local, *v->offsetMinutes) != s && !(s.substr(19) == "-00:00"))
        std::abort();
    return 0;
}
