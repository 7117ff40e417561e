/*
 * Turns the text of XML elements into typed values: trimmed strings, integers, decimals, dates,
 * times and booleans. ConteudoDoNo picks the conversion by field type, while InteiroDoNo and
 * DecimalDoNo read numbers by a shorter route that borrows the tree's own text when an element
 * holds a single text child. An empty date, or one the date parser rejects, becomes 0, but a
 * rejected time or tcDatBol date raises EKitException. The CNPJ/CPF and signature readers look up
 * children by name and take their trimmed text. TratarTextoCampo serves the opposite direction,
 * preparing text that will be written.
 */
#include "nfe/KitXmlBase.h"

#include <stdexcept>

#include "platform/kit/KitDateText.h"
#include "platform/kit/KitStr.h"

namespace pdv::nfe {

using namespace pdv::dfe;

namespace {

// Returns 0 both for an empty text and for one the parser rejects, so callers cannot tell the two
// apart. A text of 14 digits is split: "20240131154500" gives the date "20240131" plus the time
// "154500", and the sum works because a TDateTime keeps days in its whole part and the time in its
// fraction.
pdv::TDateTime lerData(const std::string& t, const char* pattern) {
    if (t.empty()) return 0;
    try {
        if (t.size() == 14 && pdv::StrIsNumber(t))  // yyyymmddhhnnss (CF-e)
            return pdv::StrToDateTimeFormato(t.substr(0, 8), pattern) +
                   pdv::StrToHora(std::string_view(t).substr(8), true);
        return pdv::StrToDateTimeFormato(t, pattern);
    } catch (const std::invalid_argument&) {
        return 0;
    }
}

// A start past the end gives an empty view here; substr would throw out_of_range, which the catch
// below does not convert.
int parteEstrita(const std::string& t, std::size_t from, std::size_t len) {
    try {
        return pdv::StrToIntStrict(from < t.size() ? std::string_view(t).substr(from, len) : std::string_view());
    } catch (const std::invalid_argument& e) {
        throw EKitException(e.what());
    }
}

}  // namespace

// Day 0 of TDateTime, which is also what lerData returns for a missing date.
bool DataVazia(int ano, int mes, int dia) { return ano == 1899 && mes == 12 && dia == 30; }

std::string NormalizarTextoLogico(const std::string& texto) {
    return pdv::LowerCase(texto) == "true" ? "True" : "False";
}

namespace {
// The element's text trimmed, copied once.
std::string textoAparado(TKitXmlNo ANode) {
    std::string_view v;
    if (ANode.TextoUnico(v)) return std::string(pdv::TrimView(v));
    return ANode ? pdv::Trim(ANode.Content()) : std::string();
}
}  // namespace

std::string TextoDoNo(TKitXmlNo ANode) { return textoAparado(ANode); }

std::int64_t InteiroDoNo(TKitXmlNo ANode, int bits) {
    std::string_view v;
    if (ANode.TextoUnico(v)) return DigitosComoInteiro(pdv::TrimView(v), bits);
    return DigitosComoInteiro(textoAparado(ANode), bits);
}

TKitValor ConteudoDoNo(TKitXmlNo ANode, TKitTipoCampo Tipo) {
    switch (Tipo) {
        case tcStr: case tcEsp: case tcStrOrig: case tcNumStr: return textoAparado(ANode);
        case tcInt: return InteiroDoNo(ANode, 32);
        case tcInt64: return InteiroDoNo(ANode, 64);
        default: break;
    }
    const std::string t = textoAparado(ANode);
    switch (Tipo) {
        // Already returned by the first switch, before the text was copied into t.
        case tcStr: case tcEsp: case tcStrOrig: case tcNumStr: case tcInt: case tcInt64: break;
        case tcDe1: case tcDe2: case tcDe3: case tcDe4: case tcDe5: case tcDe6: case tcDe7: case tcDe8:
        case tcDe10: {
            const std::string n = NormalizarNumero(t);
            return TKitValor::Decimal(n.empty() ? "0" : n);
        }
        case tcHor: case tcHorCFe:
            try {
                return pdv::StrToHora(t, Tipo == tcHorCFe);
            } catch (const std::invalid_argument& e) {
                throw EKitException(e.what());
            }
        case tcDat: case tcDatHor: case tcDatCFe: case tcDatHorCFe: return lerData(t, "YYYY/MM/DD");
        case tcDatVcto: return lerData(t, "DD/MM/YYYY");
        case tcDatUSA: return lerData(t, "MM/DD/YYYY");
        // Day, month and year sit at fixed places: "31012024" gives 31, 1 and 2024, and padding
        // restores the lost zero to build "2024-01-31". Characters after the eighth are ignored.
        case tcDatBol: {
            if (t.empty()) return 0.0;
            const int d = parteEstrita(t, 0, 2), m = parteEstrita(t, 2, 2), y = parteEstrita(t, 4, 4);
            try {
                return pdv::StrToDateTimeFormato(PadLeft(std::to_string(y), 4, '0') + "-" + PadLeft(std::to_string(m), 2, '0') +
                                                     "-" + PadLeft(std::to_string(d), 2, '0'),
                                                 "YYYY/MM/DD");
            } catch (const std::invalid_argument& e) {
                throw EKitException(e.what());
            }
        }
        case tcBool: case tcBoolStr: return !t.empty() && NormalizarTextoLogico(t) == "True";
    }
    return t;
}

pdv::Currency DecimalDoNo(TKitXmlNo ANode, TKitTipoCampo Tipo) {
    if (!ANode) return {};
    // Owns the text that t points into on the slow path, so it must live as long as t.
    std::string texto;
    std::string_view t;
    if (!ANode.TextoUnico(t)) {
        texto = ANode.Content();
        t = texto;
    }
    t = pdv::TrimView(t);
    std::size_t i = 0;
    const bool negativo = !t.empty() && t[0] == '-';
    if (negativo) i = 1;
    std::int64_t inteiro = 0, fracao = 0;
    std::size_t digitos = 0, casas = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++digitos) inteiro = inteiro * 10 + (t[i] - '0');
    // With 14 digits at most, inteiro * 10000 + fracao stays below 10^18 and fits in 64 bits.
    bool simples = digitos >= 1 && digitos <= 14;
    if (simples && i < t.size()) {
        simples = t[i] == '.';
        for (++i; simples && i < t.size(); ++i, ++casas) {
            if (t[i] < '0' || t[i] > '9' || casas == 4) simples = false;
            else fracao = fracao * 10 + (t[i] - '0');
        }
        simples = simples && casas >= 1;
    }
    // Empty text, ".5", "12.", a comma or a fifth decimal place all end up here.
    if (!simples) return ConteudoDoNo(ANode, Tipo).AsCurrency();
    // Scales to four places: "-123.45" has fracao 45 and casas 2, so fracao becomes 4500 and raw
    // 1234500, negated at the end.
    for (; casas < 4; ++casas) fracao *= 10;
    const std::int64_t raw = inteiro * 10000 + fracao;
    return pdv::Currency::fromRaw(negativo ? -raw : raw);
}

std::string ConteudoDoAtributo(const TKitXmlAttribute* AAttribute) {
    return AAttribute ? pdv::Trim(AAttribute->Content()) : std::string();
}

std::string CNPJCPFDoNo(TKitXmlNo ANode) {
    if (!ANode) return {};
    std::string r = TextoDoNo(ANode.Filho("CNPJ"));
    if (pdv::Trim(r).empty()) r = TextoDoNo(ANode.Filho("CPF"));
    return r;
}

void LerAssinaturaDoNo(TKitXmlNo ANode, pdv::dfe::TSignature& Signature) {
    if (!ANode) return;
    // A missing child is an empty view whose own children are empty too, so the chain needs no
    // checks.
    const TKitXmlNo reference = ANode.FilhoNs("SignedInfo").FilhoNs("Reference");
    const TKitXmlNo x509Data = ANode.FilhoNs("KeyInfo").FilhoNs("X509Data");
    // Missing parts read as empty texts.
    std::string uri;
    Signature.URI = reference.Atributo("URI", uri) ? pdv::Trim(uri) : std::string();
    Signature.DigestValue = TextoDoNo(reference.FilhoNs("DigestValue"));
    Signature.SignatureValue = TextoDoNo(ANode.FilhoNs("SignatureValue"));
    Signature.X509Certificate = TextoDoNo(x509Data.FilhoNs("X509Certificate"));
}

namespace {
// Printable ASCII with single inner blanks: every step below leaves such a
// text as it is (most field values are codes and numbers).
bool JaTratado(const std::string& t) {
    if (t.empty()) return true;
    if (t.front() == ' ' || t.back() == ' ') return false;
    char anterior = 0;
    for (char c : t) {
        // Unsigned, so that bytes above 127 compare greater than '~' even where char is signed.
        const auto u = static_cast<unsigned char>(c);
        if (u < ' ' || u > '~' || (c == ' ' && anterior == ' ')) return false;
        anterior = c;
    }
    return true;
}
}  // namespace

std::string TratarTextoCampo(bool RetirarEspacos, const std::string& texto, bool RetirarAcentos,
                             bool TrocarQuebras, const std::string& QuebraLinha) {
    if (JaTratado(texto)) return texto;
    std::string s = RetirarAcentos ? pdv::TiraAcentos(texto) : texto;
    // One pass can leave a pair behind (four blanks become two), hence the loop.
    if (RetirarEspacos)
        while (s.find("  ") != std::string::npos) s = pdv::ReplaceAll(s, "  ", " ");
    // A text of nothing but breaks skips this step; otherwise QuebraLinha would turn it into
    // visible text.
    if (TrocarQuebras && !pdv::Trim(s).empty()) {
        // CR LF goes first, or the pair would count as two breaks.
        s = pdv::ReplaceAll(s, "\r\n", "\n");
        s = pdv::ReplaceAll(s, "\r", "\n");
        if (QuebraLinha != "\n") s = pdv::ReplaceAll(s, "\n", QuebraLinha);
    }
    return pdv::Trim(s);
}

}  // namespace pdv::nfe
