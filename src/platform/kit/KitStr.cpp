/*
 * Trims, folds case, pads, splits and searches std::string texts, converts them between UTF-8,
 * ISO-8859-1 and Windows-1252, and handles Base64, XML references and text files. The functions
 * keep no state between calls; they share constant tables and a few small helpers. nextCodePoint
 * and appendUtf8 are the two ends of the character path: one reads a code point and moves the
 * index on, the other writes one as UTF-8. DecodeToUtf8 asks IsValidUtf8 whether to keep a text or
 * pass it to Latin1ToUtf8, and TiraAcentos and CarregarArquivoTexto rely on it.
 */
#include "platform/kit/KitStr.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace pdv {

namespace {

// The byte must be unsigned: as a signed char, 0xC3 would be negative, count as a blank and be
// trimmed off an accented text.
bool isBlankOrCtl(unsigned char c) { return c <= ' '; }

// std::isspace of the C locale, whatever locale the program runs under.
bool isWhitespace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kBase64. '=' also gives -1, so DecodeBase64 handles padding before it calls this.
int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Decodes one code point at s[i]; advances i. Invalid bytes come back as
// themselves (so Latin-1 bytes inside a bad text still compare sensibly).
std::uint32_t nextCodePoint(std::string_view s, std::size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) { ++i; return c; }
    int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    // A sequence cut short by the end of the text is invalid; testing it here keeps s[i + k] below
    // within s.
    if (len == 0 || i + len > s.size()) { ++i; return c; }
    // The mask keeps the payload bits of the lead byte. For C3 A7: 0xC3 & 0x1F = 3, then (3 << 6)
    // | 0x27 = 0xE7, which is ç.
    std::uint32_t cp = c & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        const auto d = static_cast<unsigned char>(s[i + k]);
        // Only the lead byte is consumed, so the byte that broke the sequence is read again as the
        // start of the next character.
        if ((d & 0xC0) != 0x80) { ++i; return c; }
        cp = (cp << 6) | (d & 0x3F);
    }
    i += len;
    return cp;
}

void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// In Latin-1 a small letter stands 0x20 above its capital. 0xD7 is left out because it is the sign
// ×, and adding 0x20 would make it equal to ÷ (0xF7).
std::uint32_t foldCase(std::uint32_t cp) {
    if (cp >= 'A' && cp <= 'Z') return cp + 0x20;
    if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 0x20;
    return cp;
}

// The reverse of foldCase, with ÷ (0xF7) left out. ß (0xDF) and ÿ (0xFF) stay as they are, since
// Latin-1 has no capital for them.
std::uint32_t upperCp(std::uint32_t cp) {
    if (cp >= 'a' && cp <= 'z') return cp - 0x20;
    if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return cp - 0x20;
    return cp;
}

}  // namespace

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

std::string TrimLeft(std::string_view s) {
    std::size_t b = 0;
    while (b < s.size() && isBlankOrCtl(static_cast<unsigned char>(s[b]))) ++b;
    return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
    std::size_t e = s.size();
    while (e > 0 && isBlankOrCtl(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(0, e));
}

// The second loop stops at b, so a text of blanks only gives an empty view. The result points into
// the caller's buffer and must not outlive it.
std::string_view TrimView(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && isBlankOrCtl(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && isBlankOrCtl(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::string TrimWhitespace(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && isWhitespace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && isWhitespace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

std::string UpperCase(std::string_view s) {
    std::string r(s);
    for (auto& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
    return r;
}

std::string LowerCase(std::string_view s) {
    std::string r(s);
    for (auto& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
    return r;
}

std::size_t FindIgnoringCase(std::string_view s, std::string_view sub, std::size_t from) {
    const auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c; };
    // from is compared first because the sizes are unsigned: s.size() - from would wrap round for
    // an offset past the end.
    if (from > s.size() || sub.size() > s.size() - from) return std::string_view::npos;
    if (sub.empty()) return from;
    const char c0 = up(sub[0]);
    const bool letra = c0 >= 'A' && c0 <= 'Z';
    const std::size_t ultimo = s.size() - sub.size();
    for (std::size_t i = from; i <= ultimo; ++i) {
        if (!letra) {
            // Not a letter: one byte value only, found at memchr's speed.
            const void* q = std::memchr(s.data() + i, c0, ultimo - i + 1);
            if (!q) return std::string_view::npos;
            // Jumps to the byte memchr found; the loop below then compares the rest of sub from
            // there.
            i = static_cast<std::size_t>(static_cast<const char*>(q) - s.data());
        } else if (up(s[i]) != c0) {
            continue;
        }
        // The first byte has already matched. i <= ultimo keeps s[i + k] inside s for every k
        // below sub.size().
        std::size_t k = 1;
        while (k < sub.size() && up(s[i + k]) == up(sub[k])) ++k;
        if (k == sub.size()) return i;
    }
    return std::string_view::npos;
}

bool SameText(std::string_view a, std::string_view b) {
    // While both sides are ASCII a byte is a character: compare bytes, and
    // decode only from the first non-ASCII byte on.
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t k = 0;
    for (; k < n; ++k) {
        const auto x = static_cast<unsigned char>(a[k]), y = static_cast<unsigned char>(b[k]);
        if ((x | y) >= 0x80) break;
        if (x != y && foldCase(x) != foldCase(y)) return false;
    }
    // The shorter text ran out with only ASCII seen and no difference, so the two are equal just
    // when their sizes are.
    if (k == n) return a.size() == b.size();
    // Everything before k is ASCII, so k starts a character on both sides. The indices then
    // advance separately, since equal characters may differ in length: a stray byte E7 and the
    // pair C3 A7 both decode to 0xE7.
    std::size_t i = k, j = k;
    while (i < a.size() && j < b.size())
        if (foldCase(nextCodePoint(a, i)) != foldCase(nextCodePoint(b, j))) return false;
    return i == a.size() && j == b.size();
}

std::string UpperCaseUtf8(std::string_view s) {
    std::string r;
    r.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t start = i;
        const auto cp = nextCodePoint(s, i);
        // More than one byte consumed means a real multi-byte character. A stray byte comes back
        // from nextCodePoint with its own value after one byte, and encoding that value would turn
        // the single byte into two.
        if (cp < 0x80 || (i - start) > 1) appendUtf8(r, upperCp(cp));
        else r += s[start];  // stray byte kept as is
    }
    return r;
}

std::string OnlyNumber(std::string_view s) {
    std::string r;
    for (char c : s)
        if (c >= '0' && c <= '9') r += c;
    return r;
}

bool StrIsNumber(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

std::vector<std::string> Dividir(std::string_view texto, char separador) {
    std::vector<std::string> r;
    std::size_t inicio = 0;
    // The last piece is added after the loop, which gives n + 1 pieces. "a;b;" cut at ';' gives
    // "a" and "b" here, then substr(4), the empty text, below.
    for (std::size_t p; (p = texto.find(separador, inicio)) != std::string_view::npos; inicio = p + 1)
        r.emplace_back(texto.substr(inicio, p - inicio));
    r.emplace_back(texto.substr(inicio));
    return r;
}

std::vector<std::string> LinhasDoTexto(std::string_view texto, const CorteDeLinhas& corte) {
    using C = CorteDeLinhas;
    if (corte.vazio == C::Vazio::SemLinhasSeEmBranco && TrimView(texto).empty()) return {};
    std::string t(texto);
    // CR LF must go first: replacing the lone CRs before it would turn each CR LF into two line
    // ends.
    if (corte.fim == C::Fim::CRouLF) t = ReplaceAll(ReplaceAll(t, "\r\n", "\n"), "\r", "\n");
    else if (corte.cr == C::CR::Todos) t = ReplaceAll(t, "\r", "");
    if (t.empty()) return corte.vazio == C::Vazio::UmaLinha ? std::vector<std::string>{std::string()}
                                                            : std::vector<std::string>{};
    std::vector<std::string> r = Dividir(t, '\n');
    // Covers the last piece as well, so a CR at the very end goes even with no LF after it.
    if (corte.fim == C::Fim::LF && corte.cr == C::CR::AntesDoLF)
        for (auto& l : r)
            if (!l.empty() && l.back() == '\r') l.pop_back();
    // Dividir gives an empty piece after a final LF. Only that one is removed: "a\n" gives "a",
    // while "a\n\n" gives "a" and one empty line.
    if (!corte.linhaAposFimFinal && t.back() == '\n') r.pop_back();
    return r;
}

std::string PadLeft(std::string_view s, std::size_t len, char ch, bool cut) {
    if (s.size() >= len) return std::string(cut ? s.substr(s.size() - len) : s);
    return std::string(len - s.size(), ch) + std::string(s);
}

std::string PadRight(std::string_view s, std::size_t len, char ch, bool cut) {
    if (s.size() >= len) return std::string(cut ? s.substr(0, len) : s);
    return std::string(s) + std::string(len - s.size(), ch);
}

// The cut keeps the last digits: with len 5, "123" gives "00123" and "123456" gives "23456".
std::string PoemZeros(std::string_view s, std::size_t len) { return PadLeft(s, len, '0', true); }

std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
    // An empty from would be found at pos again and again without moving on, and the loop below
    // would not end.
    if (from.empty()) return std::string(s);
    std::string r;
    std::size_t pos = 0;
    for (;;) {
        const auto f = s.find(from, pos);
        if (f == std::string_view::npos) break;
        r.append(s.substr(pos, f - pos));
        r.append(to);
        // The search goes on behind the match in s, so the inserted text is not searched again:
        // replacing "a" by "aa" ends normally, and "aaa" with "aa" to "b" gives "ba".
        pos = f + from.size();
    }
    r.append(s.substr(pos));
    return r;
}

bool IsValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        // Eight ASCII bytes at a time: most texts are ASCII throughout.
        if (i + 8 <= s.size()) {
            std::uint64_t w;
            // memcpy reads the eight bytes at any alignment. The mask tests the top bit of each
            // byte, so the byte order of the machine makes no difference.
            std::memcpy(&w, s.data() + i, 8);
            if ((w & 0x8080808080808080ULL) == 0) { i += 8; continue; }
        }
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) { ++i; continue; }
        int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        // C0 and C1 could only begin an overlong form of an ASCII character, and lead bytes above
        // F4 only code points past U+10FFFF.
        if (len == 0 || c == 0xC0 || c == 0xC1 || c > 0xF4 || i + len > s.size()) return false;
        std::uint32_t cp = c & (0x7F >> len);
        for (int k = 1; k < len; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Refuses overlong forms, values past U+10FFFF and UTF-16 surrogates. E0 80 80, for
        // example, yields cp = 0, below the 0x800 where three-byte forms start.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

std::string Latin1ToUtf8(std::string_view s) {
    std::string r;
    r.reserve(s.size() + s.size() / 8);
    // A Latin-1 byte is its own code point. The cast prevents sign extension, which would make
    // 0xE7 a huge value instead of ç.
    for (char c : s) appendUtf8(r, static_cast<unsigned char>(c));
    return r;
}

std::string Utf8ToLatin1(std::string_view s) {
    std::string r;
    r.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto cp = nextCodePoint(s, i);
        // A stray byte decodes to its own value, so it passes through unchanged.
        r += cp <= 0xFF ? static_cast<char>(cp) : '?';
    }
    return r;
}

namespace {
// Code points of the bytes 0x80..0x9F in Windows-1252 (0 where unassigned).
constexpr char32_t kCp1252Alto[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
}  // namespace

std::string Windows1252ToUtf8(std::string_view s) {
    std::string r;
    r.reserve(s.size() + s.size() / 8);
    for (char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            r += c;
        } else if (b <= 0x9F) {
            const char32_t cp = kCp1252Alto[b - 0x80];
            appendUtf8(r, cp != 0 ? cp : 0xFFFD);
        } else {
            appendUtf8(r, b);
        }
    }
    return r;
}

std::string Utf8ToWindows1252(std::string_view s) {
    std::string r;
    r.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto cp = nextCodePoint(s, i);
        // 0x80 to 0x9F are kept out of this direct copy because Windows-1252 assigns those bytes
        // to other characters; they are looked up in the table below, where € (0x20AC), at k = 0,
        // gives the byte 0x80.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            r += static_cast<char>(cp);
            continue;
        }
        char out = '?';
        for (int k = 0; k < 32; ++k)
            if (kCp1252Alto[k] != 0 && kCp1252Alto[k] == cp) out = static_cast<char>(0x80 + k);
        r += out;
    }
    return r;
}

std::string DecodeToUtf8(std::string_view s) {
    // The choice is made for the whole text: a single invalid byte has every byte read as Latin-1.
    return IsValidUtf8(s) ? std::string(s) : Latin1ToUtf8(s);
}

std::size_t Utf8Length(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        nextCodePoint(s, i);
        ++n;
    }
    return n;
}

std::string TiraAcentos(std::string_view in) {
    // Indexed by cp - 0xC0, so each of the 64 positions must hold exactly one character; the extra
    // one is the terminator.
    static constexpr char kMap[64 + 1] =
        // C0..DF:  ÀÁÂÃÄÅÆ Ç ÈÉÊË ÌÍÎÏ Ð Ñ ÒÓÔÕÖ × Ø ÙÚÛÜ Ý Þ ß
        "AAAAAAACEEEEIIIIDNOOOOOx0UUUUYbB"
        // E0..FF:  àáâãäåæ ç èéêë ìíîï ð ñ òóôõö ÷ ø ùúûü ý þ ÿ
        "aaaaaaaceeeeiiiionooooo/0uuuuyby";
    // Plain printable ASCII (with backspace, LF and CR) stays as it is.
    bool simples = true;
    for (const char ch : in) {
        const auto c = static_cast<unsigned char>(ch);
        if (!((c >= 32 && c <= 126) || c == 8 || c == 10 || c == 13)) {
            simples = false;
            break;
        }
    }
    if (simples) return std::string(in);
    const std::string s = DecodeToUtf8(in);
    std::string r;
    r.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        // Each character gives one output byte, so ç shrinks from two bytes to one, and a tab or €
        // becomes one blank.
        const auto cp = nextCodePoint(s, i);
        if (cp >= 0xC0 && cp <= 0xFF) r += kMap[cp - 0xC0];
        else if (cp == 8 || cp == 10 || cp == 13 || (cp >= 32 && cp <= 126)) r += static_cast<char>(cp);
        else r += ' ';
    }
    return r;
}

std::string XmlEscape(std::string_view s) {
    std::string r;
    r.reserve(s.size() + 16);
    // Each character of s is visited once, so the '&' of an entity just written is not escaped
    // again. A text that is already escaped does gain a level: "&amp;" becomes "&amp;amp;".
    for (char c : s) {
        switch (c) {
            case '&': r += "&amp;"; break;
            case '<': r += "&lt;"; break;
            case '>': r += "&gt;"; break;
            case '"': r += "&quot;"; break;
            case '\'': r += "&#39;"; break;
            default: r += c;
        }
    }
    return r;
}

namespace {
struct NamedRef { const char* name; std::uint32_t cp; };
// Names match by exact case, which tells Agrave from agrave. nbsp gives a plain blank, not U+00A0.
constexpr NamedRef kRefs[] = {
    {"nbsp", ' '}, {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'},
    {"cent", 0xA2}, {"pound", 0xA3}, {"yen", 0xA5}, {"euro", 0x20AC}, {"copy", 0xA9}, {"reg", 0xAE},
    {"Agrave", 0xC0}, {"Aacute", 0xC1}, {"Acirc", 0xC2}, {"Atilde", 0xC3}, {"Auml", 0xC4},
    {"agrave", 0xE0}, {"aacute", 0xE1}, {"acirc", 0xE2}, {"atilde", 0xE3}, {"auml", 0xE4},
    {"Egrave", 0xC8}, {"Eacute", 0xC9}, {"Ecirc", 0xCA}, {"Euml", 0xCB},
    {"egrave", 0xE8}, {"eacute", 0xE9}, {"ecirc", 0xEA}, {"euml", 0xEB},
    {"Igrave", 0xCC}, {"Iacute", 0xCD}, {"Icirc", 0xCE}, {"Iuml", 0xCF},
    {"igrave", 0xEC}, {"iacute", 0xED}, {"icirc", 0xEE}, {"iuml", 0xEF},
    {"Ograve", 0xD2}, {"Oacute", 0xD3}, {"Ocirc", 0xD4}, {"Otilde", 0xD5}, {"Ouml", 0xD6},
    {"ograve", 0xF2}, {"oacute", 0xF3}, {"ocirc", 0xF4}, {"otilde", 0xF5}, {"ouml", 0xF6},
    {"Ugrave", 0xD9}, {"Uacute", 0xDA}, {"Ucirc", 0xDB}, {"Uuml", 0xDC},
    {"ugrave", 0xF9}, {"uacute", 0xFA}, {"ucirc", 0xFB}, {"uuml", 0xFC},
    {"Ccedil", 0xC7}, {"ccedil", 0xE7},
};
}  // namespace

std::string XmlDecode(std::string_view s) {
    std::string r;
    r.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] != '&') { r += s[i++]; continue; }
        const auto semi = s.find(';', i + 1);
        // A name is at most 11 characters long. With no ';' that close, the '&' is ordinary text
        // and is copied alone.
        if (semi == std::string_view::npos || semi - i > 12) { r += s[i++]; continue; }
        const std::string_view name = s.substr(i + 1, semi - i - 1);
        bool done = false;
        if (name.size() >= 2 && name[0] == '#') {
            std::uint32_t cp = 0;
            bool hex = name[1] == 'x' || name[1] == 'X';
            std::string_view digits = name.substr(hex ? 2 : 1);
            bool okDigits = !digits.empty();
            for (char c : digits) {
                int d = (c >= '0' && c <= '9') ? c - '0'
                        : hex && (c >= 'a' && c <= 'f') ? c - 'a' + 10
                        : hex && (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
                if (d < 0) { okDigits = false; break; }
                cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
                // Testing after each digit keeps cp small enough that the next multiplication by
                // 16 still fits in 32 bits. In "&#xE7;" the digits give 14, then 14 * 16 + 7 =
                // 231, which is ç.
                if (cp > 0x10FFFF) { okDigits = false; break; }
            }
            if (okDigits && cp > 0) { appendUtf8(r, cp); done = true; }
        } else {
            for (const auto& ref : kRefs)
                if (name == ref.name) { appendUtf8(r, ref.cp); done = true; break; }
        }
        // Decoding goes on behind the reference, so its result is not decoded again: "&amp;lt;"
        // gives "&lt;", not "<".
        if (done) i = semi + 1;
        else r += s[i++];
    }
    return r;
}

}  // namespace pdv

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pdv {

std::string LerArquivoBytes(const std::string& path) {
    // Binary mode keeps CR LF pairs as stored; text mode on Windows would turn them into LF.
    std::ifstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("Arquivo não encontrado: " + path);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::string CarregarArquivoTexto(const std::string& path) {
    std::string bytes = LerArquivoBytes(path);
    // The mark goes before decoding, since it would otherwise stay as a character at the start of
    // the first line.
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    const std::string text = DecodeToUtf8(bytes);
    std::string out;
    out.reserve(text.size() + 2);
    std::size_t i = 0;
    while (i < text.size()) {
        auto e = text.find_first_of("\r\n", i);
        if (e == std::string::npos) e = text.size();
        out.append(text, i, e - i);
        out += "\r\n";
        // Steps over the LF of a CR LF so that the pair ends one line, not two. A CR or an LF
        // alone also ends one: "a\nb" gives "a\r\nb\r\n".
        if (e < text.size() && text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n') ++e;
        i = e + 1;
    }
    return out;
}

std::string EncodeBase64(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Three bytes form 24 bits, read as four six-bit indices: "Man" is 0x4D616E, giving 19, 22, 5
    // and 46, or "TWFu".
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kBase64[v >> 18];
        out += kBase64[(v >> 12) & 63];
        out += kBase64[(v >> 6) & 63];
        out += kBase64[v & 63];
    }
    // One or two bytes are left, and the missing ones count as zero bits: "M" gives "TQ==" and
    // "Ma" gives "TWE=".
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kBase64[v >> 18];
        out += kBase64[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kBase64[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> DecodeBase64(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3);
    unsigned acc = 0;
    int bits = 0;
    std::size_t n = 0, pad = 0;
    for (char c : text) {
        if (isWhitespace(static_cast<unsigned char>(c))) continue;
        // Counts padding but not white space, for the test of whole groups at the end.
        ++n;
        if (c == '=') {
            ++pad;
            continue;
        }
        const int v = base64Value(c);
        // Once a '=' has been seen, only more '=' or white space may follow.
        if (v < 0 || pad) return std::nullopt;
        // Old bits shift out of the top of acc harmlessly, since only the lowest bits are read. In
        // "TQ==", T and Q give 19 * 64 + 16 = 1232; shifted right by 4 that is 77, "M", and the
        // four bits left over are dropped.
        acc = (acc << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    if (n % 4 != 0 || pad > 2) return std::nullopt;
    return out;
}

bool IsBase64(std::string_view text) {
    for (char c : text)
        if (isWhitespace(static_cast<unsigned char>(c))) return false;
    return !text.empty() && DecodeBase64(text).has_value();
}

}  // namespace pdv
