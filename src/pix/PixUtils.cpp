/*
 * Stateless helpers that check, measure and transform text for the PIX code, so they can be called
 * in any order. The validators report bad input as false: they strip or check the text first, then
 * recompute the check digits. Widths in PreencherEsquerda are bytes while the Utf8 functions count
 * characters, so a caller mixing the two must convert. CalcularCRC16 and CRC16Hex work as a pair,
 * the first giving the number and the second its fixed-width text.
 */
#include "pix/PixUtils.h"

#include "platform/kit/KitStr.h"

#include <cstdio>

namespace pdv::pix {

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

bool ContemSoDigitos(std::string_view s) {
    for (char c : s)
        if (!isDigit(c)) return false;
    return true;
}

std::string ExtrairDigitos(std::string_view s) { return pdv::OnlyNumber(s); }

std::string RemoverPontuacao(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != '-' && c != '.' && c != '/') out += c;
    return out;
}

bool CaracteresEmailValidos(std::string_view s) {
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isDigit(c) || c == '-' || c == '.' ||
              c == '_'))
            return false;
    return true;
}

// Splits at the first "@"; a second one lands in the domain and fails the character check. The
// domain needs five characters or more, with at least two after its first dot, so "a.com" passes
// and "abc.d" does not. The size test must come first, since it keeps size() - 2 from wrapping
// below zero.
bool EmailValido(std::string_view s) {
    auto at = s.find('@');
    if (at == std::string_view::npos) return false;
    std::string_view local = s.substr(0, at), domain = s.substr(at + 1);
    if (local.empty() || domain.size() < 5) return false;
    auto dot = domain.find('.');
    if (dot == std::string_view::npos || dot >= domain.size() - 2) return false;
    return CaracteresEmailValidos(local) && CaracteresEmailValidos(domain);
}

bool CNPJValido(std::string_view s) {
    std::string d = RemoverPontuacao(s);
    if (d.size() != 14 || !ContemSoDigitos(d)) return false;
    // Fourteen equal digits are refused here, because a number such as all zeros would satisfy the
    // check-digit sum. The length test above makes d[0] valid.
    if (d.find_first_not_of(d[0]) == std::string::npos) return false;
    auto check = [&](std::size_t n) {  // digit n+1 from the first n
        int sum = 0, w = 2;
        // Weights run from the right as 2 to 9 and then start again at 2. For 112223330001 the sum
        // is 102, the remainder by 11 is 3 and the digit is 8.
        for (std::size_t i = n; i-- > 0;) {
            sum += (d[i] - '0') * w;
            w = w == 9 ? 2 : w + 1;
        }
        int r = sum % 11;
        return r < 2 ? 0 : 11 - r;
    };
    return check(12) == d[12] - '0' && check(13) == d[13] - '0';
}

bool CPFValido(std::string_view s) {
    std::string d = ExtrairDigitos(s);
    if (d.size() != 11) return false;
    if (d.find_first_not_of(d[0]) == std::string::npos) return false;
    auto check = [&](std::size_t n) {
        int sum = 0;
        for (std::size_t i = 0; i < n; ++i) sum += (d[i] - '0') * int(n + 1 - i);
        // Remainders 0 and 1 both give digit 0 through the two final modulos. For 123456789 the
        // weights 10 down to 2 give 210, remainder 1, hence 10 and then 0.
        return (11 - sum % 11) % 11 % 10;
    };
    return check(9) == d[9] - '0' && check(10) == d[10] - '0';
}

std::string PreencherEsquerda(std::string_view s, std::size_t width, char ch) {
    if (s.size() >= width) return std::string(s);
    return std::string(width - s.size(), ch) + std::string(s);
}

std::string TextoApos(std::string_view s, char ch) {
    auto p = s.find(ch);
    return p == std::string_view::npos ? std::string() : std::string(s.substr(p + 1));
}

// The range test must precede test(), which throws for positions past 255.
bool CaractereNoConjunto(char32_t ch, const std::bitset<256>& set) {
    return ch <= 255 && set.test(ch);
}

std::string Base64ParaStream(std::string_view text) { return pdv::DecodeBase64(text).value_or(""); }

std::string Base64(std::string_view bytes) { return pdv::EncodeBase64(bytes); }

std::string DataISO(TDateTime d) { return FormatIsoDate(d); }

std::uint16_t CalcularCRC16(std::string_view text, std::uint16_t polynomial, std::uint16_t start) {
    std::uint16_t crc = start;
    for (unsigned char c : text) {
        // Each byte enters at the top of the register; a set top bit about to be shifted out
        // triggers the XOR with the polynomial.
        crc ^= std::uint16_t(c) << 8;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? std::uint16_t((crc << 1) ^ polynomial) : std::uint16_t(crc << 1);
    }
    return crc;
}

std::string CRC16Hex(std::uint16_t crc) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", unsigned(crc));
    return buf;
}

std::size_t Utf8Bytes(std::string_view s, std::size_t pos, std::size_t n, bool* complete) {
    std::size_t p = pos, count = 0;
    while (p < s.size() && count < n) {
        unsigned char c = s[p];
        // The lead byte tells the sequence length; a byte that is no valid lead counts as one
        // character, so the loop always advances. The min below stops a sequence cut off by the
        // end of the text from running past it.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        p = std::min(s.size(), p + len);
        ++count;
    }
    if (complete) *complete = count == n;
    return p - pos;
}

std::size_t Utf8Length(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string Utf8Left(std::string_view s, std::size_t n) {
    return std::string(s.substr(0, Utf8Bytes(s, 0, n)));
}

// The qualification matters: a plain Trim here would call itself.
std::string Trim(std::string_view s) { return pdv::Trim(s); }

std::string RemoverAcentos(std::string_view s) {
    // Latin-1 supplement letters U+00C0..U+00FF, in order.
    static const char* plain =
        "AAAAAAACEEEEIIII" "DNOOOOOxOUUUUYTs"
        "aaaaaaaceeeeiiii" "dnooooo/ouuuuyty";
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned char c = s[i];
        if ((c == 0xC3) && i + 1 < s.size()) {
            unsigned char n = s[i + 1];
            if (n >= 0x80 && n <= 0xBF) {
                // The second byte indexes the table, so "ã" (C3 A3) takes entry 35, "a". Two bytes
                // become one, and characters outside this block pass unchanged.
                out += plain[n - 0x80];
                ++i;
                continue;
            }
        }
        out += char(c);
    }
    return out;
}

}  // namespace pdv::pix
