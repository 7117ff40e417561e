#pragma once
// Integers read from outside text (library buffers, settings, operator
// answers) with a fallback instead of an exception.

#include <cstdint>
#include <string_view>

namespace pdv {

// The integer written in s (blanks around it and a sign allowed), or padrao
// when s is not one or does not fit in 64 bits.
std::int64_t StrToIntDef(std::string_view s, std::int64_t padrao);

}  // namespace pdv
