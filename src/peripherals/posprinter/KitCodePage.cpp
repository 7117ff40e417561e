#include "peripherals/posprinter/KitCodePage.h"

#include <iconv.h>

#include <array>
#include <mutex>
#include <unordered_map>

namespace pdv::peripherals {

namespace {

// Unaccented letter of a Latin-1 character (U+00A0..U+00FF), 0 when none.
char SemAcento(uint32_t cp) {
    // Holds one character for each of the 96 code points, in order, so the index is cp - 0xA0:
    // U+00C9 is entry 41, 'E'. Adding or removing a character would shift all those after it. Each
    // replacement is a single character, which keeps receipt columns aligned.
    static const char* tab =
        // A0..BF
        " !cLoY|S\"ca<--R-o+23'uP.,1o>///?"
        // C0..DF
        "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTs"
        // E0..FF
        "aaaaaaaceeeeiiiidnooooo/ouuuuyty";
    if (cp >= 0xA0 && cp <= 0xFF) return tab[cp - 0xA0];
    switch (cp) {
        case 0x2013: case 0x2014: return '-';
        case 0x2018: case 0x2019: return '\'';
        case 0x201C: case 0x201D: return '"';
        case 0x2022: return '*';
        default: return 0;
    }
}

struct Tabela {
    std::unordered_map<uint32_t, char> mapa;  // code point -> byte 0x80..0xFF
    std::array<uint32_t, 128> unicode{};       // byte 0x80..0xFF -> code point (0: none)
};

// The numeric value of pc indexes the names, flags and tables alike, so their order has to follow
// the enum. call_once makes the first use safe from several threads, and the returned reference
// stays valid because the tables are static.
const Tabela& TabelaDe(TKitPosPaginaCodigo pc) {
    static std::array<Tabela, 7> tabelas;
    static const char* nomes[] = {"", "CP437", "CP850", "CP852", "CP860", "", "CP1252"};
    const int i = static_cast<int>(pc);
    static std::once_flag flags[7];
    std::call_once(flags[i], [&] {
        Tabela& t = tabelas[i];
        // An entry without a name keeps an empty table, so its accented characters fall through to
        // SemAcento. The same happens if iconv cannot open the code page, and that attempt is not
        // repeated.
        if (!*nomes[i]) return;
        iconv_t cd = iconv_open("UTF-32LE", nomes[i]);
        if (cd == reinterpret_cast<iconv_t>(-1)) return;
        for (int b = 0x80; b <= 0xFF; ++b) {
            char in = static_cast<char>(b);
            char* pin = &in;
            size_t nin = 1;
            unsigned char out[8];
            char* pout = reinterpret_cast<char*>(out);
            size_t nout = sizeof out;
            // Puts the converter back in its initial state, so a byte that failed cannot affect
            // the next one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // Keeps only bytes that decode to exactly one 4-byte code point. The others stay 0 in
            // unicode and absent from mapa.
            if (iconv(cd, &pin, &nin, &pout, &nout) == static_cast<size_t>(-1) || sizeof out - nout != 4) continue;
            uint32_t cp = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<uint32_t>(out[3]) << 24);
            t.mapa.emplace(cp, in);
            t.unicode[static_cast<size_t>(b - 0x80)] = cp;
        }
        iconv_close(cd);
    });
    return tabelas[i];
}

// Decodes one UTF-8 sequence at s[i]; false (and one byte) when invalid.
bool ProximoCodigo(const std::string& s, size_t& i, uint32_t& cp) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    // C0 and C1 could only start overlong forms, and F5 upwards would exceed U+10FFFF, so they
    // count as invalid lead bytes.
    if (c >= 0xC2 && c < 0xE0) n = 1;
    else if (c >= 0xE0 && c < 0xF0) n = 2;
    else if (c >= 0xF0 && c < 0xF5) n = 3;
    if (n == 0 || i + n >= s.size()) {
        ++i;
        cp = c;
        return false;
    }
    // Keeps the lead byte's payload: 5, 4 or 3 bits for n = 1, 2 or 3. For C3 A9 that is 3, then
    // (3 << 6) | 0x29 = 0xE9.
    uint32_t v = c & (0x3F >> n);
    for (size_t k = 1; k <= n; ++k) {
        const unsigned char cc = static_cast<unsigned char>(s[i + k]);
        // Advances past the lead byte only, so the byte that broke the sequence is examined again
        // as a possible start of its own.
        if ((cc & 0xC0) != 0x80) {
            ++i;
            cp = c;
            return false;
        }
        v = (v << 6) | (cc & 0x3F);
    }
    i += n + 1;
    cp = v;
    return true;
}

}  // namespace

std::string ConverterPaginaCodigo(const std::string& texto, TKitPosPaginaCodigo pc) {
    if (pc == TKitPosPaginaCodigo::pcUTF8) return texto;
    // Plain ASCII needs no work (the usual receipt line).
    size_t i = 0;
    while (i < texto.size() && static_cast<unsigned char>(texto[i]) < 0x80) ++i;
    if (i == texto.size()) return texto;
    // pcNone has no table, so its characters go directly to SemAcento.
    const Tabela* t = pc == TKitPosPaginaCodigo::pcNone ? nullptr : &TabelaDe(pc);
    std::string r = texto.substr(0, i);
    r.reserve(texto.size());
    while (i < texto.size()) {
        const unsigned char c = static_cast<unsigned char>(texto[i]);
        if (c < 0x80) {
            r += static_cast<char>(c);
            ++i;
            continue;
        }
        uint32_t cp = 0;
        if (!ProximoCodigo(texto, i, cp)) {
            r += static_cast<char>(cp);  // not UTF-8: the byte goes as it is
            continue;
        }
        // With CP850, U+00E9 is found and becomes byte 0x82. CP437 has no U+00E3, so that one
        // falls through and prints as 'a'.
        if (t) {
            auto it = t->mapa.find(cp);
            if (it != t->mapa.end()) {
                r += it->second;
                continue;
            }
        }
        char a = SemAcento(cp);
        r += a ? a : '?';
    }
    return r;
}

// Applies the same decoding rules as the conversion, so true means that ConverterPaginaCodigo
// would copy no byte through as undecodable. Empty text is valid.
bool EhUtf8Valido(const std::string& texto) {
    size_t i = 0;
    uint32_t cp = 0;
    while (i < texto.size()) {
        if (static_cast<unsigned char>(texto[i]) < 0x80) {
            ++i;
            continue;
        }
        if (!ProximoCodigo(texto, i, cp)) return false;
    }
    return true;
}

std::string ConverterDePaginaCodigo(const std::string& bytes, TKitPosPaginaCodigo pc) {
    if (pc == TKitPosPaginaCodigo::pcUTF8 || pc == TKitPosPaginaCodigo::pcNone) return bytes;
    const Tabela& t = TabelaDe(pc);
    std::string r;
    for (char ch : bytes) {
        const unsigned char c = static_cast<unsigned char>(ch);
        const uint32_t cp = c < 0x80 ? c : t.unicode[c - 0x80];
        // A zero in the table means the byte has no character. The test on c lets a real zero byte
        // through instead of turning it into '?'.
        if (cp == 0 && c != 0) {
            r += '?';
        } else if (cp < 0x80) {
            r += static_cast<char>(cp);
        } else if (cp < 0x800) {
            r += static_cast<char>(0xC0 | (cp >> 6));
            r += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            // Three bytes are enough because the characters of these code pages lie below U+10000.
            r += static_cast<char>(0xE0 | (cp >> 12));
            r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            r += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return r;
}

// Bytes that are not valid UTF-8 still pass through, so the result is pure ASCII only for valid
// input.
std::string RemoverAcentos(const std::string& texto) {
    return ConverterPaginaCodigo(texto, TKitPosPaginaCodigo::pcNone);
}

}  // namespace pdv::peripherals
