/*
 * Builds a document as XML text and, when LayoutArquivoTXT holds a layout, fills a TXT version
 * from the same calls. wGrupo opens and closes tags and sets the current level; wCampo has
 * FormatarCampo turn a value into text, checks its length, records alerts and appends to both
 * outputs. The TXT side copies layout lines per group, replaces their placeholders field by field
 * and is tidied by gtAjustarRegistros, so a group must be opened before its fields and the tidying
 * comes last. Problems in the data go to ListaDeAlertas and do not stop the writing; SalvarArquivo
 * throws when the file cannot be written.
 */
#include "dfe/pcnGerador.h"

#include <cmath>
#include <fstream>

#include "platform/kit/KitDateTime.h"
#include "platform/kit/KitStr.h"
#include "platform/validators/KitValidador.h"

namespace pdv::dfe {

namespace {

// Entries of a "|a|b|" list: does text begin with one of them?
bool matchesList(std::string_view text, std::string_view list) {
    // This is a prefix test, so the entry "inf" also matches "infNFe". Closing tags arrive with
    // their slash and match only entries that have one too.
    if (list.empty()) return false;
    std::size_t start = 0;
    while (start < list.size()) {
        auto end = list.find('|', start);
        if (end == std::string_view::npos) end = list.size();
        const std::string_view entry = list.substr(start, end - start);
        // Empty entries come from the outer bars and must be skipped, since an empty prefix would
        // match every text.
        if (!entry.empty() && text.substr(0, entry.size()) == entry) return true;
        start = end + 1;
    }
    return false;
}

std::string two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }
std::string four(int v) { return PadLeft(std::to_string(v), 4, '0'); }

// Only the day part counts: 0.5, a time without a date, is still an empty date.
bool dataVazia(pdv::TDateTime v) { return std::floor(v) == 0; }

// Midnight cannot be told from a missing time, so 00:00:00 counts as empty; fractions of a second
// are ignored.
bool horaVazia(pdv::TDateTime v) {
    const auto p = pdv::DecodeDateTime(v);
    return p.hour == 0 && p.minute == 0 && p.second == 0;
}

// Sign and separator are passed over, so "-0.00" and the empty text both count as zero.
bool allZeroDigits(const std::string& dec) {
    for (char c : dec)
        if (c >= '1' && c <= '9') return false;
    return true;
}

// The -1 tells FormatarCampo that the kind is not a decimal one and takes the other path.
int decimaisDe(TKitTipoCampo t) {
    switch (t) {
        case tcDe1: return 1;
        case tcDe2: return 2;
        case tcDe3: return 3;
        case tcDe4: return 4;
        case tcDe5: return 5;
        case tcDe6: return 6;
        case tcDe7: return 7;
        case tcDe8: return 8;
        case tcDe10: return 10;
        default: return -1;
    }
}

std::string padded(const std::string& s, int min) {
    return min > 0 && static_cast<int>(s.size()) < min ? PadLeft(s, static_cast<std::size_t>(min), '0') : s;
}

// Half away from zero to `dec` places of a 4-decimal fixed-point amount; the
// same text FormatarDecimal gives for the amount's decimal text.
std::string moedaComDecimais(std::int64_t raw, int dec, char decimalChar) {
    // The amount counts ten-thousandths, so dropping to dec places divides by 10 to the power 4 -
    // dec. For 12350 and dec 2 the divisor is 100 and the rest 50; twice 50 reaches 100, so 123
    // becomes 124 and the text is "1.24". For 12345 the rest is 45 and it stays "1.23".
    static constexpr std::uint64_t kPot[] = {1, 10, 100, 1000, 10000};
    const bool neg = raw < 0;
    // The sign is taken off in unsigned arithmetic because the lowest int64 has no positive
    // counterpart. Rounding then works on the magnitude, which gives half away from zero for
    // negative amounts too.
    std::uint64_t a = neg ? 0 - static_cast<std::uint64_t>(raw) : static_cast<std::uint64_t>(raw);
    int casas = dec;
    if (dec < 4) {
        const std::uint64_t div = kPot[4 - dec];
        const std::uint64_t resto = a % div;
        a = a / div + (resto * 2 >= div ? 1 : 0);
    } else {
        casas = 4;  // the places past the fourth are zeros
    }
    const std::uint64_t escala = kPot[casas];
    char buf[48];
    char* fim = buf + sizeof buf;
    char* q = fim;
    // Digits are written from the end of the buffer backwards, so the last places come first. With
    // dec 6, two zeros go in before the four real decimals: 12345 gives "1.234500".
    for (int i = dec; i > casas; --i) *--q = '0';
    std::uint64_t frac = a % escala;
    for (int i = 0; i < casas; ++i) { *--q = static_cast<char>('0' + frac % 10); frac /= 10; }
    if (dec > 0) *--q = decimalChar;
    std::uint64_t inteiro = a / escala;
    // The do loop writes a digit even for zero, so 500 with dec 2 gives "0.05" and not ".05".
    do { *--q = static_cast<char>('0' + inteiro % 10); inteiro /= 10; } while (inteiro);
    // The sign is tested after rounding: -40 with dec 2 rounds to zero and is written "0.00",
    // without a minus.
    if (neg && a != 0) *--q = '-';
    return std::string(q, fim);
}

}  // namespace

// Returns the text of a value and sets vazio, which can be true although the text is not empty.
// min and max are references because decimal kinds widen them, and wCampo checks the length
// against the widened limits.
std::string FormatarCampo(TKitTipoCampo Tipo, const TKitValor& valor, int ocorrencias, char decimalChar,
                          bool suprimirDecimais, int& min, int& max, bool& vazio) {
    std::string text;
    vazio = false;
    const int dec = decimaisDe(Tipo);
    if (dec >= 0) {
        // Callers count digits only, so the decimal mark needs one more place in both limits: 3 to
        // 15 becomes 4 to 16.
        if (!suprimirDecimais) { ++min; ++max; }
        if (valor.kind() == TKitValor::Kind::Moeda) {
            // Most amounts arrive as fixed point: formatted from the integer, no texts in between.
            const std::int64_t raw = valor.AsCurrency().raw();
            // Zero counts as empty only when the field is optional; with ocorrencias 1 it is real
            // content and goes out as "0.00".
            vazio = raw == 0 && ocorrencias == 0;
            text = moedaComDecimais(raw, dec, decimalChar);
        } else {
            std::string number = valor.DecimalText();
            if (number.empty()) number = "0";
            vazio = allZeroDigits(number) && ocorrencias == 0;
            text = FormatarDecimal(number, dec, decimalChar);
        }
        if (suprimirDecimais) {
            const auto mark = text.find(decimalChar);
            // The decimals go only when all are zero: "10.00" becomes "10", but "10.50" keeps both
            // places.
            if (mark != std::string::npos && allZeroDigits(text.substr(mark + 1))) text.resize(mark);
        }
        return padded(text, min);
    }
    // Only the date and time kinds read the value as a date-time.
    pdv::TDateTime dt = 0;
    pdv::DateTimeParts p{};
    switch (Tipo) {
        case tcDat: case tcDatCFe: case tcDatHor: case tcDatHorCFe: case tcDatVcto: case tcDatUSA: case tcDatBol:
        case tcHor: case tcHorCFe:
            dt = valor.AsDateTime();
            p = pdv::DecodeDateTime(dt);
            break;
        default: break;
    }
    switch (Tipo) {
        case tcStr: case tcEsp:
            text = Trim(valor.AsString());
            vazio = text.empty();
            return text;
        // Nothing is trimmed for this kind, so a text of spaces alone is content, unlike tcStr.
        case tcStrOrig:
            text = valor.AsString();
            vazio = text.empty();
            return text;
        case tcNumStr:
            text = Trim(valor.AsString());
            // vazio is set before the padding: an empty text with min 8 returns "00000000" and
            // still counts as empty.
            vazio = text.empty();
            return padded(text, min);
        case tcInt: case tcInt64: {
            std::int64_t v = 0;
            if (!valor.TryAsInt64(v)) {
                // texts such as " 12 " still read as numbers
                TKitValor t(Trim(valor.AsString()));
                // A text that is no number even after trimming becomes 0 and raises no alert of
                // its own.
                if (!t.TryAsInt64(v)) v = 0;
            }
            // Values outside 32 bits become 0 for tcInt: 3000000000 is lost here but kept by
            // tcInt64.
            if (Tipo == tcInt && (v > 2147483647LL || v < -2147483648LL)) v = 0;
            text = std::to_string(v);
            vazio = text == "0" && ocorrencias == 0;
            return padded(text, min);
        }
        // An empty date still returns formatted text; vazio is what tells the caller to leave it
        // out. The kinds holding date and time look at the date alone, so midnight on a real day
        // is not empty.
        case tcDat:
            vazio = dataVazia(dt);
            return four(p.year) + "-" + two(p.month) + "-" + two(p.day);
        case tcDatCFe:
            vazio = dataVazia(dt);
            return four(p.year) + two(p.month) + two(p.day);
        case tcDatHor:
            vazio = dataVazia(dt);
            return four(p.year) + "-" + two(p.month) + "-" + two(p.day) + "T" + two(p.hour) + ":" + two(p.minute) + ":" +
                   two(p.second);
        case tcDatHorCFe:
            vazio = dataVazia(dt);
            return four(p.year) + two(p.month) + two(p.day) + two(p.hour) + two(p.minute) + two(p.second);
        case tcDatVcto:
            vazio = dataVazia(dt);
            return two(p.day) + "/" + two(p.month) + "/" + four(p.year);
        case tcDatUSA:
            vazio = dataVazia(dt);
            return two(p.month) + "/" + two(p.day) + "/" + four(p.year);
        case tcDatBol:
            vazio = dataVazia(dt);
            return two(p.day) + two(p.month) + four(p.year);
        case tcHor:
            vazio = horaVazia(dt);
            return two(p.hour) + ":" + two(p.minute) + ":" + two(p.second);
        case tcHorCFe:
            vazio = horaVazia(dt);
            return two(p.hour) + two(p.minute) + two(p.second);
        // vazio stays false, so even an optional false is written.
        case tcBool: case tcBoolStr:
            return valor.AsBoolean() ? "true" : "false";
        default:
            text = Trim(valor.AsString());
            vazio = text.empty();
            return text;
    }
}

std::string TGerador::indent() const {
    const int n = Opcoes.TamanhoIdentacao * Opcoes.FNivelIdentacao;
    // The level can fall below zero through the ignore list in wGrupo; without this test the cast
    // would ask for an enormous string.
    return n > 0 ? std::string(static_cast<std::size_t>(n), ' ') : std::string();
}

void TGerador::wGrupo(const std::string& TAG, const std::string& ID, bool Identar) {
    const bool fechando = !TAG.empty() && TAG[0] == '/';
    // The prefix goes after the slash: with the prefix "ns:", "/ide" becomes "/ns:ide".
    const std::string tag = fechando ? "/" + Prefixo + TAG.substr(1) : Prefixo + TAG;
    // Must come before the gtCampo call below, which fills only lines of the level set here.
    gtNivel(ID);

    const auto eq = tag.find('=');
    if (eq != std::string::npos && (tag.find("=\"") != std::string::npos || tag.find("= \"") != std::string::npos)) {
        const auto blank = tag.find(' ');
        const auto q1 = tag.find('"');
        const auto q2 = q1 == std::string::npos ? std::string::npos : tag.find('"', q1 + 1);
        // An attribute inside the tag is a TXT field as well: det nItem="1" passes nItem and 1.
        // Only the first attribute is taken.
        if (blank != std::string::npos && blank < eq && q2 != std::string::npos)
            gtCampo(tag.substr(blank + 1, eq - blank - 1), tag.substr(q1 + 1, q2 - q1 - 1));
    }

    if (!matchesList(tag, FIgnorarTagNivel)) {
        if (!fechando) {
            // FTagNivel is the path of open groups that wAlerta puts into its messages.
            FTagNivel += "<" + tag + ">";
        } else {
            const std::string name = tag.substr(1);
            // The opening tag may carry an attribute, as in <det nItem="1">, and would not equal
            // <det>, so the path is cut at the start of the name instead.
            if (name.compare(0, 3, "det") == 0) {
                const auto p = FTagNivel.find("<det");
                if (p != std::string::npos) FTagNivel.resize(p);
            } else {
                const std::string piece = "<" + name + ">";
                const auto p = FTagNivel.find(piece);
                if (p != std::string::npos) FTagNivel.erase(p, piece.size());
            }
        }
    }

    // A closing tag steps out before it is written and an opening one steps in afterwards, so both
    // stand at the same indent.
    if (Identar && fechando) --Opcoes.FNivelIdentacao;
    // A listed opening tag stands one level further out, and with Identar the step below brings
    // the level back, so its children gain no indent.
    if (matchesList(tag, FIgnorarTagIdentacao)) --Opcoes.FNivelIdentacao;

    if (Opcoes.IdentarXML) ArquivoFormatoXML += indent();
    ArquivoFormatoXML += '<';
    ArquivoFormatoXML += tag;
    ArquivoFormatoXML += '>';
    if (Opcoes.IdentarXML) ArquivoFormatoXML += "\r\n";

    if (Identar && !fechando) ++Opcoes.FNivelIdentacao;
}

std::string TGerador::TratarTexto(const std::string& texto) const {
    std::string s = Opcoes.RetirarAcentos ? TiraAcentos(texto) : texto;
    if (s.find_first_of("&<>\"'") != std::string::npos) s = XmlEscape(s);
    if (Opcoes.RetirarEspacos)
        while (s.find("  ") != std::string::npos) s = ReplaceAll(s, "  ", " ");
    // Line breaks become QuebraLinha; a text without any needs no pass.
    if (!TrimView(s).empty() && s.find_first_of("\r\n") != std::string::npos) {
        // The pair goes first; otherwise "\r\n" would count as two breaks. QuebraLinha enters
        // after the escaping, so its own characters are written as they are.
        s = ReplaceAll(s, "\r\n", "\n");
        s = ReplaceAll(s, "\r", "\n");
        if (Opcoes.QuebraLinha != "\n") s = ReplaceAll(s, "\n", Opcoes.QuebraLinha);
    }
    return Trim(s);
}

void TGerador::wCampo(TKitTipoCampo Tipo, std::string_view ID0, std::string_view TAG, int min, int max,
                      int ocorrencias, const TKitValor& valor, std::string_view Descricao, bool ParseTextoXML,
                      std::string_view Atributo0) {
    // A negative ocorrencias switches the field off completely: no text, no alert, no TXT entry.
    if (ocorrencias < 0) return;
    const std::string_view ID = TrimView(ID0);
    const std::string_view Atributo = TrimView(Atributo0);
    std::string tag = Prefixo;
    tag += TrimView(TAG);

    bool vazio = false;
    const std::string text = FormatarCampo(Tipo, valor, ocorrencias, Opcoes.DecimalChar, Opcoes.SuprimirDecimais,
                                           min, max, vazio);
    // The alerts' texts are made only when there is one to record.
    const auto alertar = [&](const std::string& alerta) {
        wAlerta(std::string(ID), tag, std::string(Descricao), alerta);
    };
    if (Tipo == tcEsp && !StrIsNumber(text)) alertar("Conteúdo inválido");

    // Limits count characters, not bytes: "São" is 3 although UTF-8 stores it in 4.
    const int len = static_cast<int>(Utf8Length(text));
    std::string alerta;
    if (ocorrencias == 1 && vazio && min > 0) alerta = "Nenhum valor informado";
    if (alerta.empty() && !text.empty() && len < min) alerta = "Tamanho menor que o mínimo permitido";
    // This test overrides the others, so at most one of these three alerts is recorded per field.
    if (len > max) alerta = "Tamanho maior que o máximo permitido";
    if (!alerta.empty() && alerta.find("Nenhum valor informado") == std::string::npos && !vazio)
        alerta += " [" + valor.AsString() + "]";
    if (!alerta.empty()) alertar(alerta);

    // Validation ends here, with the alerts recorded and neither output touched by this field.
    if (Opcoes.SomenteValidar) return;
    // Called even if the XML leaves the field out, because the empty content takes the placeholder
    // away.
    if (!LayoutArquivoTXT.empty()) gtCampo(tag, vazio ? std::string() : text);

    std::string& x = ArquivoFormatoXML;
    const auto abre = [&] {
        x += '<';
        x += tag;
        if (!Atributo.empty()) {
            x += ' ';
            x += Atributo;
        }
    };
    // An empty required field still gets its tag, whereas an empty optional one matches neither
    // branch and leaves nothing.
    if (ocorrencias == 1 && vazio) {
        if (Opcoes.IdentarXML) {
            x += indent() + (Opcoes.TagVaziaNoFormatoResumido ? "<" + tag + "/>" : "<" + tag + "></" + tag + ">") + "\r\n";
        } else {
            abre();
            if (Opcoes.TagVaziaNoFormatoResumido) {
                x += "/>";
            } else {
                x += "></";
                x += tag;
                x += '>';
            }
        }
    } else if (ocorrencias == 1 || !vazio) {
        // Without ParseTextoXML the text goes in unescaped, so the caller must pass valid XML
        // content.
        const std::string conteudo = ParseTextoXML ? TratarTexto(text) : text;
        if (Opcoes.IdentarXML) x += indent();
        abre();
        x += '>';
        x += conteudo;
        x += "</";
        x += tag;
        x += '>';
        if (Opcoes.IdentarXML) x += "\r\n";
    }
}

void TGerador::wCampoCNPJCPF(const std::string& ID1, const std::string& ID2, const std::string& CNPJCPF,
                             bool obrigatorio, bool PreencheZeros) {
    std::string v = OnlyNumber(Trim(CNPJCPF));
    const int occ = obrigatorio ? 1 : 0;
    // The digit count picks the tag: 1 to 11 digits are a CPF, none or more than 11 a CNPJ. With
    // PreencheZeros, 10 digits are padded to 11 and 12 digits to 14.
    if (v.empty() || v.size() > 11) {
        if (PreencheZeros && v.size() != 14 && (obrigatorio || !v.empty())) v = PadLeft(v, 14, '0');
        if (v.size() > 14) v.resize(14);
        wCampo(tcStr, ID1, "CNPJ", 0, 14, occ, v, "");
        if (!v.empty() && !ValidarCNPJDoc(v).empty()) wAlerta(ID1, "CNPJ", "CNPJ", "Conteúdo inválido");
    } else {
        if (PreencheZeros && v.size() != 11) v = PadLeft(v, 11, '0');
        wCampo(tcStr, ID2, "CPF", 0, 11, occ, v, "");
        if (!ValidarCPFDoc(v).empty()) wAlerta(ID2, "CPF", "CPF", "Conteúdo inválido");
    }
    // Reached by partial numbers when PreencheZeros is off, such as 12 digits; these get this
    // alert whatever the checks above found.
    if (v.size() != 0 && v.size() != 11 && v.size() != 14)
        wAlerta(ID1 + "-" + ID2, "CNPJ-CPF", "CNPJ/CPF", "Conteúdo inválido");
}

void TGerador::wCampoCNPJ(const std::string& ID, const std::string& CNPJ, int cPais, bool obrigatorio) {
    if (cPais == 1058) {
        const std::string v = OnlyNumber(Trim(CNPJ));
        wCampo(tcEsp, ID, "CNPJ", 14, 14, obrigatorio ? 1 : 0, v, "CNPJ(MF)");
        if (!ValidarCNPJDoc(v).empty()) wAlerta(ID, "CNPJ", "CNPJ(MF)", "Conteúdo inválido");
    } else {
        // Any other cPais gives an empty CNPJ tag whatever obrigatorio says; the minimum of 0
        // keeps it from raising an alert.
        wCampo(tcStr, ID, "CNPJ", 0, 0, 1, "", "");
    }
}

void TGerador::wCampoCPF(const std::string& ID, const std::string& CPF, int cPais, bool obrigatorio) {
    if (cPais == 1058) {
        const std::string v = OnlyNumber(Trim(CPF));
        wCampo(tcEsp, ID, "CPF", 11, 11, obrigatorio ? 1 : 0, v, "CPF");
        if (!ValidarCPFDoc(v).empty()) wAlerta(ID, "CPF", "CPF", "Conteúdo inválido");
    } else {
        wCampo(tcStr, ID, "CPF", 0, 0, 1, "", "");
    }
}

void TGerador::wAlerta(const std::string& ID, const std::string& TAG, const std::string& Descricao,
                       const std::string& Alerta) {
    // A blank message records nothing. Otherwise the placeholders of FormatoAlerta are filled,
    // with the path as it stands at this moment.
    if (Trim(Alerta).empty()) return;
    std::string s = Opcoes.FormatoAlerta;
    s = ReplaceAll(s, "%TAGNIVEL%", FTagNivel);
    s = ReplaceAll(s, "%TAG%", TAG);
    s = ReplaceAll(s, "%ID%", ID);
    s = ReplaceAll(s, "%MSG%", Alerta);
    s = ReplaceAll(s, "%DESCRICAO%", Trim(Descricao));
    ListaDeAlertas.push_back(s);
}

// Appends as is: no escaping, no indent and nothing for the TXT side.
void TGerador::wTexto(const std::string& Texto) { ArquivoFormatoXML += Texto; }

void TGerador::gtNivel(const std::string& ID) {
    // Set even without a layout or with an empty ID, so fields that follow never land in the
    // previous group's lines.
    IDNivel = UpperCase(ID);
    if (LayoutArquivoTXT.empty() || ID.empty()) return;
    const std::string key = "<" + IDNivel + ">";
    // Each call adds fresh copies of the matching layout lines, so a repeated group gets one set
    // of records per occurrence.
    for (const auto& line : LayoutArquivoTXT)
        if (UpperCase(line).find(key) != std::string::npos) ArquivoFormatoTXT += line + "\r";
}

void TGerador::gtCampo(const std::string& Tag, const std::string& ConteudoProcessado) {
    if (LayoutArquivoTXT.empty() || ArquivoFormatoTXT.empty()) return;
    const std::string nivel = "<" + IDNivel + ">";
    const std::string ph = "|" + UpperCase(Trim(Tag)) + "¨";
    std::string out;
    std::size_t start = 0;
    while (start < ArquivoFormatoTXT.size()) {
        auto end = ArquivoFormatoTXT.find('\r', start);
        const bool last = end == std::string::npos;
        std::string line = ArquivoFormatoTXT.substr(start, last ? std::string::npos : end - start);
        const std::string up = UpperCase(line);
        if (up.find(nivel) != std::string::npos) {
            const auto p = up.find(ph);
            // The position comes from the upper-case copy, so UpperCase must keep the byte length.
            // In "|cUF¨|cNF¨", the content 35 for cUF gives "|35|cNF¨"; a filled placeholder is
            // gone, so later values go to newer copies.
            if (p != std::string::npos) line.replace(p, ph.size(), "|" + ConteudoProcessado);
        }
        out += line;
        if (!last) out += '\r';
        start = last ? ArquivoFormatoTXT.size() : end + 1;
    }
    ArquivoFormatoTXT = out;
}

// Run it after the last field: it removes the level marks and placeholders that gtCampo searches
// for.
void TGerador::gtAjustarRegistros(const std::string& ID) {
    if (LayoutArquivoTXT.empty()) return;
    std::vector<std::string> placeholders;
    for (const auto& l : LayoutArquivoTXT) {
        std::size_t p = 0;
        while ((p = l.find('|', p)) != std::string::npos) {
            const auto e = l.find("¨", p);
            if (e == std::string::npos) break;
            // Another bar before the mark means this one opens no placeholder: "A|b|c¨" yields
            // only "|c¨".
            if (l.find('|', p + 1) < e) { ++p; continue; }
            placeholders.push_back(l.substr(p, e - p + std::string("¨").size()));
            p = e;
        }
    }
    std::string out;
    std::size_t start = 0;
    while (start < ArquivoFormatoTXT.size()) {
        auto end = ArquivoFormatoTXT.find('\r', start);
        const bool last = end == std::string::npos;
        std::string line = ArquivoFormatoTXT.substr(start, last ? std::string::npos : end - start);
        start = last ? ArquivoFormatoTXT.size() : end + 1;
        bool unfilled = false;
        // A record still identical to its layout line had no field filled and is dropped.
        for (const auto& l : LayoutArquivoTXT)
            if (l == line && l.find("¨") != std::string::npos) unfilled = true;
        if (unfilled || line.empty()) continue;
        const auto idp = line.find("^ID^", 1);
        if (idp != std::string::npos) line.replace(idp, 4, ID);
        // Placeholders left over become a bare bar, which keeps the empty column in its place.
        for (const auto& ph : placeholders) line = ReplaceAll(line, ph, "|");
        const auto gt = line.find('>');
        if (gt != std::string::npos) line = Trim(line.substr(gt + 1));
        const auto bar = line.find('|');
        const std::string rec = line.substr(0, bar);
        // Record names longer than two characters that end in a capital get it in lower case:
        // "B12A" becomes "B12a". Names ending in a digit stay as they are.
        if (rec.size() > 2 && rec != "NOTA FISCAL" && !(rec.back() >= '0' && rec.back() <= '9')) {
            char& c = line[rec.size() - 1];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        }
        out += line + "\r";
    }
    ArquivoFormatoTXT = out;
}

bool TGerador::SalvarArquivo(const std::string& CaminhoArquivo, TpcnFormatoGravacao FormatoGravacao) {
    // Binary mode keeps the "\r" and "\r\n" endings untranslated on Windows; an existing file is
    // replaced.
    std::ofstream f(CaminhoArquivo, std::ios::binary | std::ios::trunc);
    if (!f) throw EKitException("Não foi possível gravar o arquivo " + CaminhoArquivo);
    // The text is written as held (UTF-8), so an XML that declares UTF-8 stays readable.
    f << (FormatoGravacao == fgTXT ? ArquivoFormatoTXT : ArquivoFormatoXML) << "\r\n";
    if (!f) throw EKitException("Não foi possível gravar o arquivo " + CaminhoArquivo);
    return true;
}

}  // namespace pdv::dfe
