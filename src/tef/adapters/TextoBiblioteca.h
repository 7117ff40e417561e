#pragma once
// What every adapter of an acquirer library needs around its calls: texts
// between the program (UTF-8) and the library's single-byte code page, the
// decimal numbers of the TEF log, the address of a function pointer that the
// dynamic loader fills, and the check of a date the library asks for.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/kit/KitStr.h"

namespace pdv::tef {

inline std::string Ansi(std::string_view utf8) { return pdv::Utf8ToWindows1252(utf8); }
inline std::string DeAnsi(std::string_view ansi) { return pdv::Windows1252ToUtf8(ansi); }
inline std::string DeAnsi(const char* ansi) { return ansi ? pdv::Windows1252ToUtf8(ansi) : std::string(); }
inline std::string DeAnsi(char* ansi) { return DeAnsi(static_cast<const char*>(ansi)); }
inline std::string Dec(std::int64_t v) { return std::to_string(v); }

// The slot of a function pointer as the loader's table of symbols takes it.
template <class F>
void** End(F& f) { return reinterpret_cast<void**>(&f); }

// Day `d` of month `m` of year `a` exists in the Gregorian calendar.
inline bool DataValida(int a, int m, int d)
{
    static const int dias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (a < 1 || m < 1 || m > 12 || d < 1) return false;
    const bool bissexto = (a % 4 == 0 && a % 100 != 0) || a % 400 == 0;
    return d <= dias[m - 1] + (m == 2 && bissexto ? 1 : 0);
}

}  // namespace pdv::tef
