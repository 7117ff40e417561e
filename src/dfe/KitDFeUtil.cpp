/*
 * Builds, checks and takes apart the 44-digit access key of fiscal documents, validates registry
 * codes, and prepares small pieces of XML, hash and time data. GerarChaveAcesso joins fixed-width
 * fields, draws a code through GerarCodigoDFe when none is given, and closes the key with
 * CalcularDigitoChaveAcesso. ValidarChaveAcesso goes the other way, recomputing that digit and
 * then reading the fields back by position. The functions share constant tables but keep no
 * changing state, so they need no order of calls. Bad input mostly comes back as false, zero or
 * empty text, while failed OpenSSL calls and unclosed attribute quotes throw EKitDFeException.
 */
#include "dfe/KitDFeUtil.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cmath>
#include <ctime>

#include "dfe/KitDFe.Excecoes.h"
#include "platform/kit/KitStr.h"
#include "platform/validators/KitValidador.h"

namespace pdv::dfe {

namespace {

// Digits of s at 1-based positions [from, from+len) as a number; 0 when not numeric.
int numero(std::string_view s, std::size_t from, std::size_t len) {
    // Positions are 1-based to match printed key layouts. A field cut short by the end of the text
    // is still read from the digits that remain.
    if (from == 0 || from > s.size()) return 0;
    const std::string part(s.substr(from - 1, len));
    // Nine digits is the longest run that surely fits an int, so std::stoi cannot overflow here.
    if (!StrIsNumber(part) || part.size() > 9) return 0;
    return std::stoi(part);
}

// Gives exactly width characters, which keeps later key fields at their fixed positions. A
// negative value becomes zeros, and 1234 in a width of 3 becomes "123".
std::string campo(long long v, std::size_t width) {
    std::string s = std::to_string(v < 0 ? 0 : v);
    s = PadLeft(s, width, '0');
    if (s.size() > width) s.resize(width);  // the leftmost characters stay
    return s;
}

// Weights run from 2 up to pesoMax starting at the rightmost digit, then start again at 2. For
// "12345678" with pesoMax 9 the sum is 156, the remainder 2 and the digit 9. The input must hold
// digits only, as characters are not checked.
int mod11Pesos(std::string_view digits, int pesoMax) {
    int soma = 0, peso = 2;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        soma += (*it - '0') * peso;
        peso = peso == pesoMax ? 2 : peso + 1;
    }
    const int r = soma % 11;
    return r <= 1 ? 0 : 11 - r;
}

// Last two digits of the current year in the machine's local time.
int anoAtual2() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return (tm.tm_year + 1900) % 100;
}

// Adding 100 before the modulo lets the window cross a century: in a year ending in 99 with margem
// 1, both 98 and 00 are accepted.
bool anoProximo(int aa, int margem) {
    const int atual = anoAtual2();
    for (int d = -margem; d <= margem; ++d)
        if ((atual + d + 100) % 100 == aa) return true;
    return false;
}

// The bar on both sides of each code lets a plain text search match whole entries only. A new code
// needs four digits and its closing bar.
constexpr const char* kPaises =
    "|9946|0132|7560|0175|0230|0370|0400|0418|0434|0477|0531|0590|0639|0647|0655|0698|0728|0736|0779|0809|9950|"
    "0817|0833|0850|0876|0884|2291|0906|0973|0990|0981|1015|1058|1082|1112|0310|1155|1198|1279|1457|1414|1490|"
    "1511|1546|1376|1538|7889|1589|1600|1635|5118|7412|1651|1694|1732|1775|8885|1830|1872|1902|1937|1961|1988|"
    "1953|1996|2003|2321|7838|2356|2402|6874|2445|2399|2437|2470|2461|2453|2496|2518|7544|2534|2550|2593|8702|"
    "2674|2712|1619|2755|2810|2852|2895|2917|2933|2976|3018|3050|3093|3131|3174|1504|3379|3255|3298|3344|3310|"
    "3417|3450|3514|3557|3573|3611|3654|3727|3697|3751|3794|3832|3867|3913|3999|1508|3964|4030|4111|4200|4235|"
    "4260|4278|4316|4340|4383|4405|4421|4456|4472|4499|4502|4525|4553|4588|4618|4642|4677|3595|4723|4740|4766|"
    "4774|4855|4880|4885|4936|0930|4995|4901|5053|4944|4952|4979|4985|5010|5070|5088|5177|5215|5258|5282|5312|"
    "5355|5380|5428|5487|5568|9970|5665|5738|5754|5780|5800|5452|5762|5860|5894|5932|5991|6033|6114|6076|9903|"
    "6238|6254|6289|6408|6475|6602|6700|6750|6769|6858|6781|6777|6904|6912|6971|7102|7153|6955|6980|6998|0699|"
    "7005|7200|7056|7285|7358|7370|7315|7447|7480|7501|7595|7600|7641|7676|7706|7722|7765|7803|7919|7820|7951|"
    "8001|8109|8052|8150|8206|8230|8249|8273|8281|8311|8338|8451|8478|5517|8486|8508|8583|8630|8664|8737|8907|"
    "6653|8958|";

// Both ends are inclusive and the gaps are deliberate refusals: 713 and 716 are accepted, 714 and
// 715 are not.
struct Faixa { int de, ate; };
constexpr Faixa kCListServ[] = {
    {101, 108}, {201, 201}, {302, 305}, {401, 423}, {501, 509}, {601, 605}, {701, 713}, {716, 722},
    {801, 802}, {901, 903}, {1001, 1010}, {1101, 1104}, {1201, 1217}, {1302, 1305}, {1401, 1413},
    {1501, 1518}, {1601, 1601}, {1701, 1706}, {1708, 1724}, {1801, 1801}, {1901, 1901}, {2001, 2003},
    {2101, 2101}, {2201, 2201}, {2301, 2301}, {2401, 2401}, {2501, 2504}, {2601, 2601}, {2701, 2701},
    {2801, 2801}, {2901, 2901}, {3001, 3001}, {3101, 3101}, {3201, 3201}, {3301, 3301}, {3401, 3401},
    {3501, 3501}, {3601, 3601}, {3701, 3701}, {3801, 3801}, {3901, 3901}, {4001, 4001}};

}  // namespace

// ---- access key --------------------------------------------------------------------

bool CodigoNumericoPermitido(int codigo, int numeroDocumento, int digitos) {
    // This test applies at any width. The tests for guessable patterns below run only for the 7
    // and 8 digit codes used in access keys.
    if (codigo == numeroDocumento) return false;
    if (digitos != 7 && digitos != 8) return true;
    if (codigo == 0) return false;
    // Leading zeros count as part of the pattern: 1111111 is refused at 7 digits, but at 8 it
    // becomes 01111111 and passes the repeated-digit test.
    const std::string c = PadLeft(std::to_string(codigo), static_cast<std::size_t>(digitos), '0');
    if (c.find_first_not_of(c[0]) == std::string::npos) return false;  // 1111111(1) ... 9999999(9)
    // The ten digits are written twice so that runs wrapping past 9 are found too: start 5 with 8
    // digits gives 56789012.
    static const std::string seq = "01234567890123456789";
    for (int start = 0; start <= 9; ++start)  // 1234567(8) ... 0123456(7)
        if (seq.compare(static_cast<std::size_t>(start), static_cast<std::size_t>(digitos), c) == 0) return false;
    return true;
}

// The width is held to 1..9 so that the power of ten below fits 32 bits and the result fits an
// int.
int GerarCodigoDFe(int numeroDocumento, int digitos) {
    if (digitos < 1) digitos = 1;
    if (digitos > 9) digitos = 9;
    std::uint32_t limite = 1;  // N = 99..9, draw uniformly from [0, N)
    for (int i = 0; i < digitos; ++i) limite *= 10;
    limite -= 1;
    // With 8 digits, limite is 99999999 and teto is 42 times that, 4199999958. Draws from there
    // upwards would favour the low remainders, so they are thrown away.
    const std::uint32_t teto = (0xFFFFFFFFu / limite) * limite;  // rejection bound: no modulo bias
    for (;;) {
        std::uint32_t r = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&r), sizeof r) != 1)
            throw EKitDFeException("Não foi possível gerar o código numérico da chave de acesso");
        if (r >= teto) continue;
        const int codigo = static_cast<int>(r % limite);
        // A forbidden code leads to a fresh draw rather than an adjustment, which keeps the
        // permitted codes equally likely.
        if (CodigoNumericoPermitido(codigo, numeroDocumento, digitos)) return codigo;
    }
}

// Punctuation is dropped before the length test. On false, digito keeps the value the caller gave
// it.
bool CalcularDigitoChaveAcesso(std::string_view chave43, int& digito) {
    static constexpr std::string_view pesos = "4329876543298765432987654329876543298765432";
    const std::string d = OnlyNumber(chave43);
    if (d.size() != 43) return false;
    int soma = 0;
    // The weights are the cycle 2 to 9 counted from the right, written out from left to right for
    // the 43 digits.
    for (std::size_t i = 0; i < 43; ++i) soma += (d[i] - '0') * (pesos[i] - '0');
    const int r = soma % 11;
    // Remainders 0 and 1 would give 11 and 10, which do not fit one digit, so both become 0. A
    // remainder of 4 gives 7.
    digito = (r == 0 || r == 1) ? 0 : 11 - r;
    return true;
}

std::string GerarChaveAcesso(int cUF, pdv::TDateTime dataEmissao, std::string_view CNPJCPF, int serie, int numeroNF,
                             int tipoEmissao, int codigo, int modelo, int siteAutorizador) {
    // Both -1 and 0 ask for a random code, while -2 or less asks for a code of literal zeros. The
    // order matters: -1 must become 0 before the next test, and the else keeps a drawn code from
    // being touched.
    if (codigo == -1) codigo = 0;
    if (codigo == 0) codigo = GerarCodigoDFe(numeroNF, 8);
    else if (codigo <= -2) codigo = 0;
    const auto p = pdv::DecodeDateTime(dataEmissao);
    // An 11-digit CPF gains three leading zeros here, which is why ExtrairCNPJCPFChaveAcesso reads
    // a CPF three places later than a CNPJ.
    std::string doc = PadLeft(OnlyNumber(CNPJCPF), 14, '0');
    if (doc.size() > 14) doc.resize(14);
    // These fields take 35 digits: state 2, year 2, month 2, document 14, model 2, series 3,
    // number 9 and emission type 1. The extractors depend on this order and these widths.
    std::string chave = campo(cUF, 2) + campo(p.year % 100, 2) + campo(p.month, 2) + doc + campo(modelo, 2) +
                        campo(serie, 3) + campo(numeroNF, 9) + campo(tipoEmissao, 1);
    // The last 8 digits before the check digit are either the whole code or one site digit plus 7
    // code digits. In the second form a longer code loses its right end, so 12345678 is stored as
    // 1234567.
    if (siteAutorizador == -1) chave += campo(codigo, 8);
    else chave += campo(siteAutorizador, 1) + campo(codigo, 7);
    int dv = 0;
    // The result can be ignored because the fixed widths guarantee the 43 digits the calculation
    // requires.
    CalcularDigitoChaveAcesso(chave, dv);
    return chave + std::to_string(dv);
}

// The cheap length and check digit tests come first, so the field tests see a full-length key. An
// exception from any step counts as an invalid key.
bool ValidarChaveAcesso(std::string_view chave) {
    try {
        const std::string d = OnlyNumber(chave);
        if (d.size() != 44) return false;
        int dv = 0;
        if (!CalcularDigitoChaveAcesso(std::string_view(d).substr(0, 43), dv) || dv != d[43] - '0') return false;
        if (!ValidarCodigoUF(numero(d, 1, 2))) return false;
        if (!ValidarAAMM(d.substr(2, 4))) return false;
        // The length of the extracted document tells which kind it is: 11 digits for a CPF,
        // otherwise a CNPJ.
        const std::string doc = ExtrairCNPJCPFChaveAcesso(d);
        return doc.size() == 11 ? ValidarCPF(doc) : ValidarCNPJ(doc);
    } catch (...) {
        return false;
    }
}

std::string FormatarChaveAcesso(std::string_view chave) {
    const std::string d = OnlyNumber(chave);
    std::string r;
    // Groups of four digits, each followed by a blank; Trim removes the last one. A 44-digit key
    // gives 11 groups.
    for (std::size_t i = 0; i < d.size(); i += 4) r += d.substr(i, 4) + " ";
    return Trim(r);
}

// Positions are counted in the text exactly as passed, unlike in the other extractors, so the key
// must arrive without separators.
std::string ExtrairModeloChaveAcesso(std::string_view chave) {
    return chave.size() >= 21 ? std::string(chave.substr(20, 2)) : std::string();
}

int ExtrairUFChaveAcesso(std::string_view chave) { return numero(OnlyNumber(chave), 1, 2); }

int ExtrairSerieChaveAcesso(std::string_view chave) {
    const std::string d = OnlyNumber(chave);
    // Model 59 keys carry a 9-digit field where the other models have a 3-digit series.
    return numero(d, 21, 2) == 59 ? numero(d, 23, 9) : numero(d, 23, 3);
}

int ExtrairTipoEmissaoChaveAcesso(std::string_view chave) {
    const std::string d = OnlyNumber(chave);
    // Model 59 has no emission type at this position, so it reports 0, as does a key too short to
    // reach it.
    return numero(d, 21, 2) == 59 ? 0 : numero(d, 35, 1);
}

int ExtrairCodigoNumericoChaveAcesso(std::string_view chave) {
    const std::string d = OnlyNumber(chave);
    // The start of the code depends on the model. For 62, 66 and 99, position 36 holds the site
    // digit and 7 code digits follow, as GerarChaveAcesso writes when given a site; the default is
    // 8 digits from position 36.
    const int mod = numero(d, 21, 2);
    if (mod == 59) return numero(d, 38, 6);
    if (mod == 62 || mod == 66 || mod == 99) return numero(d, 37, 7);
    return numero(d, 36, 8);
}

int ExtrairDigitoChaveAcesso(std::string_view chave) {
    const std::string d = OnlyNumber(chave);
    return d.empty() ? 0 : d.back() - '0';
}

std::string ExtrairCNPJCPFChaveAcesso(std::string_view chave) {
    const std::string d = OnlyNumber(chave);
    // Twenty digits are enough to reach the end of the document field. Later fields missing from a
    // partial key read as 0, which leads to the CNPJ form when the model is absent.
    if (d.size() < 20) return {};
    const int mod = numero(d, 21, 2);
    const int tpEmis = numero(d, 35, 1);
    const int serie = numero(d, 23, 3);
    // Both candidates end at position 20; the CPF one skips the three padding zeros.
    const std::string cpf = d.substr(9, 11), cnpj = d.substr(6, 14);
    switch (mod) {
        case 55: case 65:
            // With emission type 3 the fifth digit of the document number decides: a number field
            // of 000020001 has a 2 at position 30 and means a CPF.
            if (tpEmis == 3) return d.size() >= 30 && d[29] == '2' ? cpf : cnpj;
            // Otherwise the series decides, with both ends included: 910 and 969 mean a CPF, 909
            // and 970 a CNPJ.
            return serie >= 910 && serie <= 969 ? cpf : cnpj;
        case 57: return tpEmis == 3 ? cpf : cnpj;
        case 58: return serie >= 920 && serie <= 969 ? cpf : cnpj;
        default: return cnpj;
    }
}

// ---- registry codes -------------------------------------------------------------------

bool ValidarCodigoUF(int c) {
    // Holds the 27 federative unit codes plus 90 and 91, which are accepted as well.
    static constexpr int codes[] = {12, 27, 16, 13, 29, 23, 53, 32, 52, 21, 51, 50, 31, 15, 25,
                                    41, 26, 22, 33, 24, 43, 11, 14, 42, 35, 28, 17, 90, 91};
    for (int x : codes)
        if (x == c) return true;
    return false;
}

bool ValidarUF(std::string_view uf) {
    static constexpr std::string_view ufs =
        "|AC|AL|AP|AM|BA|CE|DF|ES|GO|MA|MT|MS|MG|PA|PB|PR|PE|PI|RJ|RN|RS|RO|RR|SC|SP|SE|TO|EX|";
    // The length test is needed because a text such as "AC|AL" would otherwise be found in the
    // list. Letters must be upper case.
    return uf.size() == 2 && ufs.find("|" + std::string(uf) + "|") != std::string_view::npos;
}

bool ValidarCodigoMunicipio(int cMun) {
    if (cMun == 9999999) return true;
    // Codes accepted as they stand, without the check digit calculation below. They must be tested
    // before it.
    static constexpr int excecoes[] = {2201919, 2202251, 2201988, 2611533, 3117836, 3152131, 4305871, 5203939, 5203962};
    for (int e : excecoes) {
        // For the first entry, 2201919 is accepted, and any other last digit after 220191 is
        // refused at once.
        if (cMun == e) return true;
        if (cMun / 10 == e / 10) return false;  // same first six digits: must be the listed code itself
    }
    const std::string s = std::to_string(cMun);
    // A negative number cannot pass: its sign either spoils the length or makes the state prefix
    // invalid.
    if (s.size() != 7 || !ValidarCodigoUF(std::stoi(s.substr(0, 2))) || s.substr(2, 4) == "0000") return false;
    // Weights alternate 1 and 2, and a two-digit product counts as the sum of its digits. For
    // 3550308 the terms are 3, 1, 5, 0, 3 and 0, summing to 12, so the check digit is 8. The last
    // weight is 0 to leave the check digit itself out.
    static constexpr int pesos[] = {1, 2, 1, 2, 1, 2, 0};
    int soma = 0;
    for (int i = 0; i < 7; ++i) {
        const int prod = (s[static_cast<std::size_t>(i)] - '0') * pesos[i];
        soma += prod >= 10 ? prod / 10 + prod % 10 : prod;
    }
    const int r = soma % 10;
    const int dv = r == 0 ? 0 : 10 - r;
    return s[6] - '0' == dv;
}

// Returns 1 for a listed code, 0 for an unlisted one whose check digit fits, and -1 otherwise. For
// example 1058 is listed, 1007 gives 0 (sum 4, digit 7) and 1008 gives -1. Callers must not treat
// the result as a boolean, since -1 is also nonzero.
int ValidarCodigoPais(int cPais) {
    std::string c = PadLeft(std::to_string(cPais < 0 ? -cPais : cPais), 4, '0');
    // The sign is ignored, and of a longer number only the last four digits are compared.
    if (c.size() > 4) c = c.substr(c.size() - 4);
    if (std::string_view(kPaises).find("|" + c + "|") != std::string_view::npos) return 1;
    const int soma = (c[0] - '0') * 4 + (c[1] - '0') * 3 + (c[2] - '0') * 2;
    const int r = soma % 11;
    const int dv = r <= 1 ? 0 : 11 - r;
    return c[3] - '0' == dv ? 0 : -1;
}

// The month alone is restricted; any two-digit year passes.
bool ValidarAAMM(std::string_view aamm) {
    if (aamm.size() != 4 || !StrIsNumber(aamm)) return false;
    const int mm = (aamm[2] - '0') * 10 + (aamm[3] - '0');
    return mm >= 1 && mm <= 12;
}

bool ValidarNRE(std::string_view nre) {
    // An empty text and twelve zeros both count as valid, so callers that require a number must
    // test for these themselves.
    if (nre.empty() || nre == "000000000000") return true;
    if (nre.size() != 12 || !StrIsNumber(nre)) return false;
    // The first two digits are the year, accepted within one year of today, and the last three are
    // a sequence that may not be 000. The result therefore depends on the machine's clock.
    const int aa = (nre[0] - '0') * 10 + (nre[1] - '0');
    const int seq = std::stoi(std::string(nre.substr(9, 3)));
    return anoProximo(aa, 1) && seq >= 1 && seq <= 999;
}

bool ValidarNDraw(std::string_view nDraw) {
    std::string d = OnlyNumber(nDraw);
    // The 11-digit form carries two extra digits in front; dropping them leaves the same year,
    // sequence and check digit layout as the 9-digit form.
    if (d.size() == 11) d.erase(0, 2);
    if (d.size() != 9) return false;
    const int aa = (d[0] - '0') * 10 + (d[1] - '0');
    if (!anoProximo(aa, 2)) return false;
    // Eight digits use the weights 2 to 9 exactly once, so the cycle does not restart.
    return mod11Pesos(std::string_view(d).substr(0, 8), 9) == d[8] - '0';
}

bool ValidarRECOPI(std::string_view recopi) {
    const std::string d = OnlyNumber(recopi);
    if (d.size() != 20) return false;
    auto dv = [&](std::size_t n) {  // weights 1..n from the right over the first n digits
        int soma = 0;
        for (std::size_t i = 0; i < n; ++i) soma += (d[n - 1 - i] - '0') * static_cast<int>(i + 1);
        const int r = soma % 11;
        return r <= 1 ? 0 : 11 - r;
    };
    // The second check digit also covers the first, so position 19 counts towards position 20.
    // Changing one of the leading 18 digits can affect both.
    return dv(18) == d[18] - '0' && dv(19) == d[19] - '0';
}

// Two unaccented letters in either case, followed by four characters that must be digits.
bool ValidarNVE(std::string_view nve) {
    if (nve.size() != 6) return false;
    for (int i = 0; i < 2; ++i) {
        const char c = nve[static_cast<std::size_t>(i)];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    }
    return StrIsNumber(nve.substr(2));
}

bool ValidarISUF(std::string_view isuf) {
    const std::string d = OnlyNumber(isuf);
    // Digits after the ninth are tolerated and ignored.
    if (d.size() < 9) return false;
    // SUFRAMA registration: the ninth digit checks the first eight (weights 9 down to 2).
    int soma = 0;
    for (int p = 1; p <= 8; ++p) soma += (d[static_cast<std::size_t>(p - 1)] - '0') * (10 - p);
    // For 200000004 the sum is 18, the remainder 7 and the digit 4. Results of 10 and 11 become 0.
    int dv = 11 - soma % 11;
    if (dv > 9) dv = 0;
    return d[8] - '0' == dv;
}

bool ValidarCListServ(int c) {
    for (const auto& f : kCListServ)
        if (c >= f.de && c <= f.ate) return true;
    return false;
}

// Value 2 is accepted only from layout version 4.0 onwards.
bool ValidarMod(int modelo, double versao) {
    if (versao < 4.0) return modelo == 1;
    return modelo == 1 || modelo == 2;
}

bool ValidarNumeros(std::string_view s) { return StrIsNumber(s); }
// The pdv validators return a message, and an empty one means the document is valid. The wrappers
// below follow the same convention.
bool ValidarCNPJ(std::string_view cnpj) { return pdv::ValidarCNPJDoc(cnpj).empty(); }
bool ValidarCPF(std::string_view cpf) { return pdv::ValidarCPFDoc(cpf).empty(); }
// The count of digits picks the rule: up to 11 is checked as a CPF, anything longer as a CNPJ.
bool ValidarCNPJouCPF(std::string_view doc) {
    return OnlyNumber(doc).size() <= 11 ? ValidarCPF(doc) : ValidarCNPJ(doc);
}
bool ValidarIE(std::string_view ie, std::string_view uf) { return pdv::ValidarIEDoc(ie, uf).empty(); }
bool ValidarGTIN(std::string_view gtin) { return pdv::ValidarGTINDoc(gtin).empty(); }
bool ValidarPrefixoGTIN(std::string_view gtin) { return pdv::ValidarPrefixoGTINDoc(gtin).empty(); }

// ---- formatting --------------------------------------------------------------------------

std::string FormatarNumeroEndereco(bool preencher, std::string_view numero) {
    const std::string n = Trim(numero);
    // Only purely numeric text is padded: "7" becomes "007", while "S/N" stays as it is.
    if (preencher && StrIsNumber(n) && n.size() < 3) return PadLeft(n, 3, '0');
    return n;
}

std::string FormatarNumeroDocumentoFiscal(std::string_view numero) {
    // "123456" gives "000.123.456". Text longer than nine characters loses its right end, so the
    // three groups always exist.
    std::string n = PadLeft(Trim(numero), 9, '0');
    if (n.size() > 9) n.resize(9);
    return n.substr(0, 3) + "." + n.substr(3, 3) + "." + n.substr(6, 3);
}

// ---- XML text helpers ------------------------------------------------------------------------

bool XmlContemAssinatura(std::string_view xml) { return LowerCase(xml).find("<signature") != std::string::npos; }

// Produces an empty signature frame: DigestValue, SignatureValue and the certificate are left
// blank for the signer to fill. The two attribute texts are inserted unescaped right after the tag
// name, so a non-empty one must bring its own leading blank.
std::string MontarModeloSignature(std::string_view URI, bool comCertificado, std::string_view signatureAttributes,
                                  bool exclusiveC14N, std::string_view signatureValueAttributes, TSSLDgst digest) {
    const std::string dsig = "http://www.w3.org/2000/09/xmldsig#";
    const std::string c14n = exclusiveC14N ? "http://www.w3.org/2001/10/xml-exc-c14n#"
                                           : "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
    std::string sm, dm;
    // Signature and digest methods are chosen as a pair. Any digest other than SHA-256 and SHA-512
    // falls back to SHA-1.
    if (digest == dgstSHA256) {
        sm = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
        dm = "http://www.w3.org/2001/04/xmlenc#sha256";
    } else if (digest == dgstSHA512) {
        sm = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512";
        dm = "http://www.w3.org/2001/04/xmlenc#sha512";
    } else {
        sm = dsig + "rsa-sha1";
        dm = dsig + "sha1";
    }
    // An empty URI makes the reference cover the whole document; otherwise "#" points to the
    // element with that identifier.
    const std::string uri = URI.empty() ? std::string() : "#" + std::string(URI);
    std::string r = "<Signature xmlns=\"" + dsig + "\"" + std::string(signatureAttributes) + ">";
    r += "<SignedInfo>";
    r += "<CanonicalizationMethod Algorithm=\"" + c14n + "\" />";
    r += "<SignatureMethod Algorithm=\"" + sm + "\" />";
    r += "<Reference URI=\"" + uri + "\">";
    r += "<Transforms>";
    // The enveloped transform takes the signature itself out of the digested content. Without it,
    // filling in the values would change the very data they were computed from.
    r += "<Transform Algorithm=\"" + dsig + "enveloped-signature\" />";
    r += "<Transform Algorithm=\"" + c14n + "\" />";
    r += "</Transforms>";
    r += "<DigestMethod Algorithm=\"" + dm + "\" />";
    r += "<DigestValue></DigestValue>";
    r += "</Reference>";
    r += "</SignedInfo>";
    r += "<SignatureValue" + std::string(signatureValueAttributes) + "></SignatureValue>";
    r += "<KeyInfo>";
    if (comCertificado) r += "<X509Data><X509Certificate></X509Certificate></X509Data>";
    r += "</KeyInfo>";
    r += "</Signature>";
    return r;
}

std::string ExtrairURIAssinatura(std::string_view xml, std::string_view elemento, std::string_view atributo) {
    // This is a plain text search, not a parse: it takes the first such attribute at or after the
    // element and expects its value in double quotes. A missing element or attribute gives empty
    // text, whereas a missing quote throws.
    if (atributo.empty()) atributo = "Id";
    std::size_t inicio = 0;
    if (!elemento.empty()) {
        inicio = xml.find("<" + std::string(elemento));
        if (inicio == std::string_view::npos) return {};
    }
    const auto a = xml.find(std::string(atributo) + "=", inicio);
    if (a == std::string_view::npos) return {};
    const auto q1 = xml.find('"', a);
    if (q1 == std::string_view::npos) throw EKitDFeException("Não encontrei inicio do URI: aspas inicial");
    const auto q2 = xml.find('"', q1 + 1);
    if (q2 == std::string_view::npos) throw EKitDFeException("Não encontrei inicio do URI: aspas final");
    return std::string(xml.substr(q1 + 1, q2 - q1 - 1));
}

std::string ObterElementoComNamespace(std::string_view xml, std::string_view elemento0, std::string_view ns) {
    const std::string elemento(elemento0);
    std::string decl;
    {
        // The declaration is kept aside so that the extracted element can stand as a document of
        // its own, with the same encoding statement.
        const auto b = xml.find("<?");
        const auto e = b == std::string_view::npos ? b : xml.find("?>", b);
        if (e != std::string_view::npos) decl = std::string(xml.substr(b, e + 2 - b));
    }
    std::string result;
    // When xmlns directly follows the name, the element is copied unchanged and ns is not used. If
    // its end tag is missing, the copy runs to the end of the text.
    const auto p = xml.find("<" + elemento + " xmlns");
    if (p != std::string_view::npos) {
        const std::string fecha = "</" + elemento + ">";
        const auto f = xml.find(fecha, p);
        result = std::string(xml.substr(p, f == std::string_view::npos ? std::string_view::npos : f + fecha.size() - p));
    } else {
        // first element of that name, with or without a prefix
        std::size_t i = 0;
        std::string tagName;
        std::size_t contentStart = std::string_view::npos;
        while ((i = xml.find('<', i)) != std::string_view::npos) {
            // For an end tag the slash is found at once and the name is empty, so end tags never
            // match.
            const auto end = xml.find_first_of(" >/", i + 1);
            if (end == std::string_view::npos) break;
            const std::string name(xml.substr(i + 1, end - i - 1));
            // A prefixed name must end in a colon plus the wanted name: for "Signature",
            // "ds:Signature" matches but "MySignature" does not.
            if (name == elemento || (name.size() > elemento.size() && name.compare(name.size() - elemento.size() - 1,
                                                                              std::string::npos, ":" + elemento) == 0)) {
                const auto gt = xml.find('>', i);
                // A self-closing element has no content to copy, so contentStart stays unset and
                // the result is empty. The search stops at the first match either way.
                if (gt != std::string_view::npos && xml[gt - 1] != '/') {
                    tagName = name;
                    contentStart = gt + 1;
                }
                break;
            }
            i = end;
        }
        if (contentStart != std::string_view::npos) {
            // The end tag is sought with the prefix found in the source. If it is missing, the
            // content counts as empty.
            const auto f = xml.find("</" + tagName + ">", contentStart);
            const std::string conteudo(xml.substr(contentStart, f == std::string_view::npos ? 0 : f - contentStart));
            // The element is rebuilt with ns as its default namespace and without its prefix or
            // original attributes; the inner text is copied as it is.
            if (!conteudo.empty())
                result = "<" + elemento + " xmlns=\"" + std::string(ns) + "\">" + conteudo + "</" + elemento + ">";
        }
    }
    // The declaration is never returned alone, so empty text reliably means that nothing was
    // found.
    return result.empty() ? std::string() : decl + result;
}

std::string CalcularHashCSRT(std::string_view CSRT, std::string_view chave) {
    // The order is part of the result: CSRT first, then the key, with no separator.
    const std::string data = std::string(CSRT) + std::string(chave);
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(data.data(), data.size(), md, &len, EVP_sha1(), nullptr) != 1)
        throw EKitDFeException("Erro ao calcular o hash do CSRT");
    // The 20 bytes of SHA-1 become 28 Base64 characters. One more place is reserved for the null
    // that EVP_EncodeBlock writes, and the resize below removes it.
    std::string out(4 * ((len + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), md, static_cast<int>(len));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

pdv::TDateTime AgoraNoFusoConfigurado(std::string_view fuso) {
    const pdv::TDateTime agora = pdv::Now();
    const std::string f = Trim(fuso);
    // A zone must look like "-03:00"; any other length or punctuation leaves the machine's time
    // unshifted.
    if (f.size() != 6 || (f[0] != '-' && f[0] != '+') || f[3] != ':') return agora;
    // Signed minutes from UTC: "-03:00" gives -180.
    const int destino = (f[0] == '-' ? -1 : 1) *
                        ((f[1] - '0') * 600 + (f[2] - '0') * 60 + (f[4] - '0') * 10 + (f[5] - '0'));
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // tm_gmtoff is in seconds east of UTC and includes daylight saving in force now, so it is read
    // on each call.
    const int maquina = static_cast<int>(local.tm_gmtoff / 60);
    // A TDateTime counts days, hence the 1440 minutes. On a machine at UTC, -180 moves the time
    // back by 0.125 day. This relies on Now() giving the machine's local time.
    return agora + (destino - maquina) / 1440.0;
}

bool DeclaraUTF8(const std::string& xml)
{
    // Looks only at the first 50 bytes, where a declaration belongs, and ignores case. The name
    // must come after the word encoding, so a "utf-8" elsewhere in the text does not count.
    const std::string ini = LowerCase(xml.substr(0, 50));
    auto p = ini.find("encoding");
    return p != std::string::npos && ini.find("utf-8", p) != std::string::npos;
}

std::string SemDeclaracao(const std::string& xml)
{
    // The declaration must begin at the very first byte; with anything before it the text is
    // returned unchanged.
    if (xml.rfind("<?xml", 0) != 0) return xml;
    const size_t f = xml.find("?>");
    // An unclosed declaration also leaves the text as it was. Line breaks after a removed one are
    // kept.
    return f == std::string::npos ? xml : xml.substr(f + 2);
}

}  // namespace pdv::dfe
