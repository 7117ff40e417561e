/*
 * Checks tax numbers, state registrations and trade item numbers by recomputing their check digits
 * and comparing them with the ones typed. A caller enters through ValidarDocumento or a specific
 * validator, which normalises the text, tests its length and returns an empty string or a message.
 * State registrations go on through ieValida, which picks the routine for the state; those
 * routines share the weighted sums and remainder rules at the top. The helpers index digits
 * without checking them, so the length and digit tests must come first. Nothing is stored between
 * calls.
 */
#include "platform/validators/KitValidador.h"

#include <array>
#include <vector>

#include "platform/kit/KitStr.h"

namespace pdv {

namespace {

// Meaningful only for '0' to '9'; callers make sure of that before doing arithmetic with it.
int dig(char c) { return c - '0'; }

// Weighted sum of the digits of s with the given weights (left to right).
int somaPesos(std::string_view s, std::initializer_list<int> pesos) {
    // The sum ends with the shorter of the two lists. Callers can therefore pass a whole number,
    // check digits included, and the count of weights decides how many digits take part.
    int soma = 0;
    std::size_t i = 0;
    for (int p : pesos) {
        if (i >= s.size()) break;
        soma += dig(s[i++]) * p;
    }
    return soma;
}

// Weights n, n-1, ..., 2 over the first n-1 digits.
int somaDecrescente(std::string_view s, int n) {
    // Reads s without a bounds test, so s needs at least n-1 characters. With n = 9, "12345678"
    // gives 9+16+21+24+25+24+21+16 = 156.
    int soma = 0;
    for (int i = 0; i < n - 1; ++i) soma += dig(s[static_cast<std::size_t>(i)]) * (n - i);
    return soma;
}

// The usual modulus-11 digit: 11 - r, and 0 for a remainder of 0 or 1.
int mod11(int soma) {
    // For a sum of 156 the remainder is 2 and the digit 9. Remainders 0 and 1 would give 11 and
    // 10, which do not fit in one digit.
    const int r = soma % 11;
    return r <= 1 ? 0 : 11 - r;
}

// 11 - r with 10 and 11 giving 0.
int mod11Zero(int soma) {
    const int d = 11 - soma % 11;
    return d >= 10 ? 0 : d;
}

// The first check digit covers eleven digits; the second covers those eleven plus the first. The
// computed d1 is used there, which is equivalent because the last line also requires the typed
// digit to equal it.
bool ieAC(const std::string& s) {
    if (s.size() != 13 || s.compare(0, 2, "01") != 0) return false;
    const int d1 = mod11Zero(somaPesos(s, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
    const int d2 = mod11Zero(somaPesos(s.substr(0, 11) + char('0' + d1), {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
    return dig(s[11]) == d1 && dig(s[12]) == d2;
}

bool ieAL(const std::string& s) {
    if (s.size() != 9 || s.compare(0, 2, "24") != 0) return false;
    if (std::string_view("03578").find(s[2]) == std::string_view::npos) return false;
    // Multiplying by 10 before the remainder gives the same digit as 11 - r: a sum with remainder
    // 2 yields 20 % 11 = 9. Only 10 needs folding to 0.
    int d = (somaDecrescente(s, 9) * 10) % 11;
    if (d == 10) d = 0;
    return dig(s[8]) == d;
}

bool ieAP(const std::string& s) {
    if (s.size() != 9 || s.compare(0, 2, "03") != 0) return false;
    const long n = std::stol(s.substr(0, 8));
    int p = 0, dd = 0;
    // The range of the first eight digits selects a constant p added to the sum and the digit dd
    // used when the result is 11. For 03017001 the sum is 67, plus 9 is 76, remainder 10, so the
    // digit is 1.
    if (n >= 3000001 && n <= 3017000) { p = 5; dd = 0; }
    else if (n >= 3017001 && n <= 3019022) { p = 9; dd = 1; }
    int d = 11 - (p + somaDecrescente(s, 9)) % 11;
    if (d == 10) d = 0;
    else if (d == 11) d = dd;
    return dig(s[8]) == d;
}

bool ieAM(const std::string& s) {
    if (s.size() != 9) return false;
    const int soma = somaDecrescente(s, 9);
    // This departs from mod11 only for a sum of 0: it gives 11, which no digit equals, so nine
    // zeros are refused.
    const int d = soma < 11 ? 11 - soma : mod11(soma);
    return dig(s[8]) == d;
}

bool ieBA(const std::string& s) {
    if (s.size() != 8 && s.size() != 9) return false;
    const bool nove = s.size() == 9;
    const char chave = nove ? s[1] : s[0];
    // The key digit, second of nine or first of eight, chooses the modulus for both check digits:
    // 6, 7 and 9 use 11, the others use 10.
    const bool m10 = std::string_view("0123458").find(chave) != std::string_view::npos;
    auto calc = [&](int soma) {
        if (m10) { const int d = 10 - soma % 10; return d == 10 ? 0 : d; }
        return mod11(soma);
    };
    const std::size_t base = nove ? 7 : 6;  // digits before the two check digits
    // The second check digit comes first, over the base digits only.
    int soma = 0;
    // Weights run from base + 1 down to 2. For 123456 the sum is 77, so d2 is 3.
    for (std::size_t i = 0; i < base; ++i) soma += dig(s[i]) * static_cast<int>(base + 1 - i);
    const int d2 = calc(soma);
    soma = 0;
    // Weights are one higher here because d2 takes the final weight 2. For 123456 that is 98 + 3 *
    // 2 = 104, so d1 is 6 and the full number is 12345663.
    for (std::size_t i = 0; i < base; ++i) soma += dig(s[i]) * static_cast<int>(base + 2 - i);
    soma += d2 * 2;
    const int d1 = calc(soma);
    return dig(s[base]) == d1 && dig(s[base + 1]) == d2;
}

// Weights 9 to 2 over eight digits, with the remainder rule passed in as f. The size test comes
// first and keeps the indexing within the string.
bool ieSimples9(const std::string& s, int (*f)(int)) { return s.size() == 9 && dig(s[8]) == f(somaDecrescente(s, 9)); }

bool ieDF(const std::string& s) {
    if (s.size() != 13 || s.compare(0, 2, "07") != 0) return false;
    const int d1 = mod11Zero(somaPesos(s, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
    const int d2 = mod11Zero(somaPesos(s.substr(0, 11) + char('0' + d1), {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
    return dig(s[11]) == d1 && dig(s[12]) == d2;
}

bool ieGO(const std::string& s) {
    if (s.size() != 9) return false;
    const std::string p = s.substr(0, 2);
    // Comparing as text is sound because both sides have exactly two digits.
    if (!(p == "10" || p == "11" || p == "15" || (p >= "20" && p <= "29"))) return false;
    const long n = std::stol(s.substr(0, 8));
    // This one number is accepted with either final digit, whatever its sum gives.
    if (n == 11094402) return s[8] == '0' || s[8] == '1';
    const int r = somaDecrescente(s, 9) % 11;
    int d;
    if (r == 0) d = 0;
    else if (r == 1) d = (n >= 10103105 && n <= 10119997) ? 1 : 0;
    else d = 11 - r;
    return dig(s[8]) == d;
}

bool ieMA(const std::string& s) { return s.size() == 9 && s.compare(0, 2, "12") == 0 && ieSimples9(s, mod11); }

bool ieMT(std::string s) {
    if (s.size() > 11) return false;
    // Shorter numbers are filled with zeros on the left so the weights line up: 130000019 becomes
    // 00130000019, whose sum 35 leaves remainder 2 and digit 9.
    s = PadLeft(s, 11, '0');
    return dig(s[10]) == mod11(somaPesos(s, {3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
}

bool ieMS(const std::string& s) {
    if (s.size() != 9 || (s.compare(0, 2, "28") != 0 && s.compare(0, 2, "50") != 0)) return false;
    const int r = somaDecrescente(s, 9) % 11;
    int d = r == 0 ? 0 : 11 - r;
    if (d > 9) d = 0;
    return dig(s[8]) == d;
}

bool ieMG(const std::string& s) {
    if (s.size() != 13) return false;
    // A zero goes in after the third digit for the first check digit only; the second uses the
    // digits as typed.
    const std::string t = s.substr(0, 3) + "0" + s.substr(3, 8);
    int soma = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const int prod = dig(t[i]) * (i % 2 == 0 ? 1 : 2);
        // Adds the digits of each product, not the product: 9 * 2 = 18 counts as 9. For
        // 06230790400 the total is 32 and d1 is 8.
        soma += prod / 10 + prod % 10;
    }
    const int d1 = (10 - soma % 10) % 10;
    const int d2 = mod11(somaPesos(s.substr(0, 11) + char('0' + d1), {3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
    return dig(s[11]) == d1 && dig(s[12]) == d2;
}

bool iePA(const std::string& s) { return s.size() == 9 && s.compare(0, 2, "15") == 0 && ieSimples9(s, mod11); }

bool iePR(const std::string& s) {
    if (s.size() != 10) return false;
    // Eight digits give d1, then the same eight with d1 appended give d2.
    const int d1 = mod11(somaPesos(s, {3, 2, 7, 6, 5, 4, 3, 2}));
    const int d2 = mod11(somaPesos(s.substr(0, 8) + char('0' + d1), {4, 3, 2, 7, 6, 5, 4, 3, 2}));
    return dig(s[8]) == d1 && dig(s[9]) == d2;
}

bool iePE(const std::string& s) {
    if (s.size() == 9) {
        const int d1 = mod11(somaPesos(s, {8, 7, 6, 5, 4, 3, 2}));
        const int d2 = mod11(somaPesos(s.substr(0, 7) + char('0' + d1), {9, 8, 7, 6, 5, 4, 3, 2}));
        return dig(s[7]) == d1 && dig(s[8]) == d2;
    }
    if (s.size() == 14) {  // former CACEPE number
        int d = 11 - somaPesos(s, {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2}) % 11;
        // Here 10 becomes 0 but 11 becomes 1, unlike mod11, which gives 0 for both.
        if (d > 9) d -= 10;
        return dig(s[13]) == d;
    }
    return false;
}

bool ieRJ(const std::string& s) { return s.size() == 8 && dig(s[7]) == mod11(somaPesos(s, {2, 7, 6, 5, 4, 3, 2})); }

bool ieRN(const std::string& s) {
    if ((s.size() != 9 && s.size() != 10) || s.compare(0, 2, "20") != 0) return false;
    const int n = static_cast<int>(s.size());
    // The length sets the first weight: 9 for a nine-digit number, 10 for a ten-digit one.
    int d = (somaDecrescente(s, n) * 10) % 11;
    if (d == 10) d = 0;
    return dig(s.back()) == d;
}

bool ieRS(const std::string& s) {
    if (s.size() != 10) return false;
    return dig(s[9]) == mod11Zero(somaPesos(s, {2, 9, 8, 7, 6, 5, 4, 3, 2}));
}

bool ieRO(const std::string& s) {
    if (s.size() == 14) {
        int d = 11 - somaPesos(s, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}) % 11;
        if (d >= 10) d -= 10;
        return dig(s[13]) == d;
    }
    if (s.size() == 9) {  // former format: municipality + 5 digits + check digit
        // The first three digits stay out of the sum, and the five weights stop just before the
        // check digit.
        int d = 11 - somaPesos(s.substr(3), {6, 5, 4, 3, 2}) % 11;
        if (d >= 10) d -= 10;
        return dig(s[8]) == d;
    }
    return false;
}

bool ieRR(const std::string& s) {
    if (s.size() != 9 || s.compare(0, 2, "24") != 0) return false;
    // Weights rise from 1 to 8 and the remainder of 9 is itself the digit, so a number ending in 9
    // never passes.
    return dig(s[8]) == somaPesos(s, {1, 2, 3, 4, 5, 6, 7, 8}) % 9;
}

bool ieSP(const std::string& s) {
    if (!s.empty() && s[0] == 'P') {  // rural producer: P + 8 digits + check digit + 3 digits
        if (s.size() != 13 || !StrIsNumber(s.substr(1))) return false;
        // Skipping the P lines the weights up with the digits; a remainder of 10 becomes 0. The
        // last three digits need only be digits.
        const int d = (somaPesos(s.substr(1), {1, 3, 4, 5, 6, 7, 8, 10}) % 11) % 10;
        return dig(s[9]) == d;
    }
    if (s.size() != 12 || !StrIsNumber(s)) return false;
    const int d1 = (somaPesos(s, {1, 3, 4, 5, 6, 7, 8, 10}) % 11) % 10;
    // This sum runs over eleven digits, including the first check digit in the ninth place. For
    // 110042490114 the sums are 164 and 125, giving 0 and 4.
    const int d2 = (somaPesos(s, {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2}) % 11) % 10;
    return dig(s[8]) == d1 && dig(s[11]) == d2;
}

bool ieTO(const std::string& s) {
    std::string base;
    if (s.size() == 11) {
        const std::string cat = s.substr(2, 2);
        if (cat != "01" && cat != "02" && cat != "03" && cat != "99") return false;
        // The two category digits are checked against the list and then dropped, so both lengths
        // end as nine digits under one calculation.
        base = s.substr(0, 2) + s.substr(4);
    } else if (s.size() == 9) {
        base = s;
    } else {
        return false;
    }
    return dig(base[8]) == mod11(somaDecrescente(base, 9));
}

bool ieValida(const std::string& s, const std::string& uf) {
    // SP goes before the digit test because its numbers may start with P; for the other states a P
    // fails that test.
    if (uf == "SP") return ieSP(s);
    if (!StrIsNumber(s)) return false;
    if (uf == "AC") return ieAC(s);
    if (uf == "AL") return ieAL(s);
    if (uf == "AP") return ieAP(s);
    if (uf == "AM") return ieAM(s);
    if (uf == "BA") return ieBA(s);
    if (uf == "CE" || uf == "PB" || uf == "PI" || uf == "SE") return ieSimples9(s, mod11Zero);
    if (uf == "DF") return ieDF(s);
    if (uf == "ES" || uf == "SC") return ieSimples9(s, mod11);
    if (uf == "GO") return ieGO(s);
    if (uf == "MA") return ieMA(s);
    if (uf == "MT") return ieMT(s);
    if (uf == "MS") return ieMS(s);
    if (uf == "MG") return ieMG(s);
    if (uf == "PA") return iePA(s);
    if (uf == "PR") return iePR(s);
    if (uf == "PE") return iePE(s);
    if (uf == "RJ") return ieRJ(s);
    if (uf == "RN") return ieRN(s);
    if (uf == "RS") return ieRS(s);
    if (uf == "RO") return ieRO(s);
    if (uf == "RR") return ieRR(s);
    if (uf == "TO") return ieTO(s);
    return false;
}

// Each abbreviation here needs a branch in ieValida, or its registrations are all refused.
constexpr std::array<const char*, 27> kUFs{"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO",
                                           "MA", "MT", "MS", "MG", "PA", "PB", "PR", "PE", "PI",
                                           "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};

// GS1 prefixes (first three digits of the GTIN-13 form) assigned to member
// organisations, ISSN and ISBN; restricted circulation (020-029, 040-049,
// 200-299) and coupons (050-059, 980-999) are not trade item numbers.
struct Faixa { int de, ate; };
// Both ends of a range belong to it. Prefixes are compared as integers, so {0, 19} covers 000 to
// 019.
constexpr Faixa kPrefixosGS1[] = {
    {0, 19}, {30, 39}, {60, 139}, {300, 380}, {383, 383}, {385, 385}, {387, 387}, {389, 390},
    {400, 440}, {450, 471}, {474, 489}, {490, 509}, {520, 521}, {528, 531}, {535, 535}, {539, 549},
    {560, 560}, {569, 579}, {590, 590}, {594, 594}, {599, 601}, {603, 609}, {611, 611}, {613, 613},
    {615, 632}, {640, 649}, {680, 681}, {690, 709}, {729, 746}, {750, 750}, {754, 755}, {759, 771},
    {773, 773}, {775, 775}, {777, 780}, {784, 784}, {786, 786}, {789, 790}, {800, 850}, {858, 860},
    {865, 865}, {867, 881}, {883, 885}, {888, 888}, {890, 890}, {893, 894}, {896, 896}, {899, 919},
    {930, 951}, {955, 955}, {958, 958}, {960, 969}, {977, 979}};

}  // namespace

std::string ValidarCPFDoc(std::string_view cpf) {
    const std::string s = OnlyNumber(cpf);
    if (s.size() != 11) return "CPF deve ter 11 dígitos";
    // Repeated digits satisfy the arithmetic: eleven ones give 540 % 11 = 1 and 650 % 11 = 1. They
    // have to be refused separately.
    if (s.find_first_not_of(s[0]) == std::string::npos) return "CPF inválido";
    int soma = 0;
    for (int i = 0; i < 9; ++i) soma += dig(s[static_cast<std::size_t>(i)]) * (10 - i);
    int d1 = (soma * 10) % 11;
    if (d1 == 10) d1 = 0;
    soma = 0;
    // The typed first check digit takes part with weight 2; the comparison below also requires it
    // to be right. For 111444777 the digits come out as 3 and 5.
    for (int i = 0; i < 10; ++i) soma += dig(s[static_cast<std::size_t>(i)]) * (11 - i);
    int d2 = (soma * 10) % 11;
    if (d2 == 10) d2 = 0;
    if (dig(s[9]) != d1 || dig(s[10]) != d2) return "CPF inválido: dígito verificador";
    return {};
}

std::string ValidarCNPJDoc(std::string_view cnpj) {
    std::string s;
    for (char c : cnpj) {
        // Letters are kept and raised to upper case; punctuation and spaces drop out before the
        // length is tested.
        if (c >= '0' && c <= '9') s += c;
        else if (c >= 'A' && c <= 'Z') s += c;
        else if (c >= 'a' && c <= 'z') s += static_cast<char>(c - 32);
    }
    if (s.size() != 14) return "CNPJ deve ter 14 caracteres";
    if (!StrIsNumber(s.substr(12))) return "CNPJ inválido: dígito verificador";
    // Fourteen zeros would otherwise pass, since a sum of 0 gives check digits of 0.
    if (StrIsNumber(s) && s.find_first_not_of(s[0]) == std::string::npos) return "CNPJ inválido";
    static constexpr int p1[12] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static constexpr int p2[13] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    int soma = 0;
    // A letter counts by its distance from '0', so an 'A' adds 17 times its weight.
    for (int i = 0; i < 12; ++i) soma += (s[static_cast<std::size_t>(i)] - '0') * p1[i];
    const int d1 = mod11(soma);
    soma = 0;
    for (int i = 0; i < 12; ++i) soma += (s[static_cast<std::size_t>(i)] - '0') * p2[i];
    soma += d1 * p2[12];
    const int d2 = mod11(soma);
    if (dig(s[12]) != d1 || dig(s[13]) != d2) return "CNPJ inválido: dígito verificador";
    return {};
}

std::string ValidarUFDoc(std::string_view uf) {
    // Compared as given, without trimming or changing case; ValidarIEDoc normalises its own copy
    // instead.
    for (const char* u : kUFs)
        if (uf == u) return "";
    return "UF inválida: " + std::string(uf.substr(0, 10));
}

std::string ValidarIEDoc(std::string_view ie, std::string_view uf0) {
    const std::string uf = UpperCase(Trim(uf0));
    bool ufOk = false;
    for (const char* u : kUFs) ufOk = ufOk || uf == u;
    if (!ufOk) return "UF inválida: " + uf;
    const std::string t = UpperCase(Trim(ie));
    // Comes after the state test, so "ISENTO" with an unknown state is still an error.
    if (t == "ISENTO") return {};
    std::string s;
    // P survives the filter for the rural form of SP; dots, dashes and other letters are dropped.
    for (char c : t)
        if ((c >= '0' && c <= '9') || c == 'P') s += c;
    if (s.empty()) return "Inscrição Estadual não informada";
    if (!ieValida(s, uf)) return "Inscrição Estadual inválida para " + uf;
    return {};
}

int DigitoGTIN(std::string_view d) {
    int soma = 0;
    int peso = 3;
    // Starting from the right gives the digit beside the check digit weight 3 at any length. For
    // 1234567 the sum is 60, and the outer % 10 turns 10 into 0.
    for (auto it = d.rbegin(); it != d.rend(); ++it) {
        soma += dig(*it) * peso;
        peso = peso == 3 ? 1 : 3;
    }
    return (10 - soma % 10) % 10;
}

std::string ValidarGTINDoc(std::string_view gtin) {
    const std::string s = Trim(gtin);
    if (!StrIsNumber(s)) return "GTIN deve ter apenas dígitos";
    if (s.size() != 8 && s.size() != 12 && s.size() != 13 && s.size() != 14) return "GTIN com tamanho inválido";
    if (DigitoGTIN(std::string_view(s).substr(0, s.size() - 1)) != dig(s.back())) return "GTIN inválido: dígito verificador";
    return {};
}

// Looks at the prefix only; a wrong check digit is left to ValidarGTINDoc.
std::string ValidarPrefixoGTINDoc(std::string_view gtin) {
    const std::string s = Trim(gtin);
    if (!StrIsNumber(s) || (s.size() != 8 && s.size() != 12 && s.size() != 13 && s.size() != 14))
        return "GTIN com tamanho inválido";
    // Fourteen digits lose the leading one and twelve gain a zero, so the prefix is read from the
    // same place: 012345678905 has prefix 001.
    std::string g13 = s.size() == 14 ? s.substr(1) : PadLeft(s, 13, '0');
    if (s.size() == 8) g13 = s;  // GTIN-8 prefixes are its own first three digits
    const int prefixo = std::stoi(g13.substr(0, 3));
    for (const auto& f : kPrefixosGS1)
        if (prefixo >= f.de && prefixo <= f.ate) return {};
    return "Prefixo do GTIN inválido";
}

std::string ValidarDocumento(TKitValTipoDocto tipo, std::string_view documento, std::string_view complemento) {
    switch (tipo) {
        case TKitValTipoDocto::CPF: return ValidarCPFDoc(documento);
        case TKitValTipoDocto::CNPJ: return ValidarCNPJDoc(documento);
        case TKitValTipoDocto::InscEstadual: return ValidarIEDoc(documento, complemento);
        case TKitValTipoDocto::GTIN: return ValidarGTINDoc(documento);
        case TKitValTipoDocto::PrefixoGTIN: return ValidarPrefixoGTINDoc(documento);
    }
    // Reached only by a value outside the enumeration, such as a cast integer.
    return "Tipo de documento desconhecido";
}

}  // namespace pdv
