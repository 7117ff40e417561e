/*
 * Settles where a printout's PDF is written and turns values into Brazilian text and fixed-width
 * lines. Quantities, unit values and rates choose a mask from CasasDecimais and end in
 * FormatarMascara, which does the rounding and grouping through Currency. The padding, justifying
 * and wrapping functions count UTF-8 characters, not bytes, and cut through OffsetChar so that an
 * accented letter is not split. SetPathPDF and SetNomeDocumento can each change both the folder
 * and the file name, so the order in which they are called matters.
 */
#include "peripherals/fiscal_printouts/KitDFeReport.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/kit/KitDateTime.h"
#include "platform/kit/KitStr.h"

namespace pdv::peripherals {

namespace fs = std::filesystem;

// Out-of-range settings are pulled to the nearest limit, not refused: 12 unit-value decimals
// become 10 and -1 becomes 0.
void TCasasDecimais::SetqCom(int v) { qCom_ = std::clamp(v, 0, 4); }
void TCasasDecimais::SetvUnCom(int v) { vUnCom_ = std::clamp(v, 0, 10); }
void TCasasDecimais::SetAliquota(int v) { aliquota_ = std::clamp(v, 0, 4); }

namespace {

std::string PastaExecutavel() {
    std::error_code ec;
    // The error_code overload reports a failed read of the link through ec instead of throwing;
    // the current folder then serves as the base.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "./";
    return exe.parent_path().string() + "/";
}

std::string ComBarra(std::string p) {
    // An empty path stays empty, since a lone "/" would turn it into the root folder.
    if (!p.empty() && p.back() != '/') p += '/';
    return p;
}

// Number of characters of a UTF-8 text, and the byte offset of character i.
size_t Largura(const std::string& s) { return pdv::Utf8Length(s); }

size_t OffsetChar(const std::string& s, size_t n) {
    size_t i = 0, c = 0;
    while (i < s.size() && c < n) {
        unsigned char u = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length of the character: binary 110 opens two bytes, 1110 three,
        // 11110 four. Any other byte counts as one character, so malformed text still advances.
        // For "ção" and n = 2 the offset is 4 bytes, two for each accented letter.
        size_t len = u < 0x80 ? 1 : (u >> 5) == 6 ? 2 : (u >> 4) == 14 ? 3 : (u >> 3) == 30 ? 4 : 1;
        i += len;
        ++c;
    }
    // A sequence cut short at the end of the text can push i past it; the limit keeps the offset
    // usable in substr.
    return std::min(i, s.size());
}

std::string Cortar(const std::string& s, size_t n) { return s.substr(0, OffsetChar(s, n)); }

}  // namespace

std::string TKitDFeReport::PathPDF() {
    std::string p = pdv::Trim(pathPDF_);
    if (p.empty()) p = PastaExecutavel() + "pdf/";
    // The derived class's folder adjustment runs only with this option on, and on every call,
    // because the result is returned and not stored.
    if (UsaSeparadorPathPDF) p = ComBarra(AjustarPastaPDF(p));
    return p;
}

void TKitDFeReport::SetPathPDF(const std::string& valor) {
    if (valor == pathPDF_) return;
    std::string v = pdv::Trim(valor);
    std::string arquivo;
    fs::path fp(v);
    // A last component with an extension is taken as the file name: "/tmp/nota.pdf" gives folder
    // "/tmp/" and document "nota.pdf". A trailing slash leaves no file name, so the whole value is
    // then the folder.
    if (fp.has_extension() && fp.has_filename()) {
        arquivo = fp.filename().string();
        v = fp.parent_path().string();
    }
    // A bare file name has no parent folder, and a blank value has neither part, so in both cases
    // the folder set before stays.
    if (!v.empty()) pathPDF_ = ComBarra(v);
    if (!arquivo.empty()) SetNomeDocumento(arquivo);
}

void TKitDFeReport::SetNomeDocumento(const std::string& valor) {
    if (valor == nomeDocumento_) return;
    std::string v = pdv::Trim(valor);
    fs::path fp(v);
    // A name that carries a folder redirects the PDF folder too: "/tmp/nota" stores "/tmp/" and
    // then "nota.pdf".
    if (fp.has_parent_path()) {
        pathPDF_ = ComBarra(fp.parent_path().string());
        v = fp.filename().string();
    }
    if (v.empty()) return;
    // Only a name without an extension receives ".pdf"; one that has another extension keeps it.
    if (!fs::path(v).has_extension()) v += ".pdf";
    nomeDocumento_ = v;
}

std::string TKitDFeReport::FormatarQuantidade(pdv::Currency valor, bool forcarDecimais) {
    // The remainder of the scaled integer shows whether there is a fraction. With forcarDecimais
    // false, 3 prints as "3" even in mask mode, while 2.5 with two places prints as "2,50".
    const bool inteiro = valor.raw() % pdv::Currency::kScale == 0;
    if (inteiro && !forcarDecimais) return std::to_string(valor.raw() / pdv::Currency::kScale);
    if (CasasDecimais.Formato == TDetFormato::tdetMascara) return FormatarMascara(valor, CasasDecimais.MaskqCom);
    return FormatarMascara(valor, MascaraDecimais(CasasDecimais.qCom()));
}

std::string TKitDFeReport::FormatarValorUnitario(pdv::Currency valor) {
    if (CasasDecimais.Formato == TDetFormato::tdetMascara) return FormatarMascara(valor, CasasDecimais.MaskvUnCom);
    return FormatarMascara(valor, MascaraDecimais(CasasDecimais.vUnCom()));
}

std::string TKitDFeReport::FormatarAliquota(pdv::Currency valor) {
    if (CasasDecimais.Formato == TDetFormato::tdetMascara) return FormatarMascara(valor, CasasDecimais.MaskAliquota);
    return FormatarMascara(valor, MascaraDecimais(CasasDecimais.Aliquota()));
}

std::string TKitDFeReport::MarcarPalavra(const std::string& texto, const std::string& palavra, const std::string& tag) {
    if (palavra.empty()) return texto;
    return pdv::ReplaceAll(texto, palavra, tag + palavra + pdv::ReplaceAll(tag, "<", "</"));
}

// ---- formats -----------------------------------------------------------------

std::string MascaraDecimais(int n) {
    // Without decimals the mask also has no comma, so thousands are not grouped: 1234 gives
    // "1234", against "1.234,00" with n = 2.
    if (n <= 0) return "0";
    return ",0." + std::string(static_cast<size_t>(n), '0');
}

std::string FormatarMascara(pdv::Currency valor, const std::string& mascaraIn) {
    std::string mascara = mascaraIn.empty() ? ",0.00" : mascaraIn;
    std::string sinal;
    // The sign is a literal prefix taken from the mask, whatever the value: "+,0.00" prints 5 as
    // "+5,00". It is removed first so that the rest is read as a plain mask.
    if (mascara[0] == '+' || mascara[0] == '-') {
        sinal = mascara.substr(0, 1);
        mascara.erase(0, 1);
    }
    const size_t ponto = mascara.find('.');
    // In a mask without a point, ponto is npos, so a comma anywhere in it turns grouping on.
    const bool agrupa = mascara.find(',') != std::string::npos && mascara.find(',') < ponto;
    int decimais = 0;
    if (ponto != std::string::npos)
        for (size_t i = ponto + 1; i < mascara.size() && (mascara[i] == '0' || mascara[i] == '#'); ++i) ++decimais;
    // Currency rounds to at most the decimals it holds; further places asked for by the mask, as a
    // unit value with 10 may do, are filled with zeros below.
    const int exatos = std::min(decimais, pdv::Currency::kDecimals);
    std::string r = agrupa ? valor.toBr(exatos) : valor.toString(exatos, ',');
    if (decimais > exatos) r += std::string(static_cast<size_t>(decimais - exatos), '0');
    return sinal + r;
}

std::string FormatarCNPJ(const std::string& cnpj) {
    const std::string d = pdv::OnlyNumber(cnpj);
    // The test counts digits only, so text that is already punctuated comes out the same, and text
    // of another length is returned untouched, with its own punctuation.
    if (d.size() != 14) return cnpj;
    return d.substr(0, 2) + "." + d.substr(2, 3) + "." + d.substr(5, 3) + "/" + d.substr(8, 4) + "-" + d.substr(12, 2);
}

std::string FormatarCPF(const std::string& cpf) {
    const std::string d = pdv::OnlyNumber(cpf);
    if (d.size() != 11) return cpf;
    return d.substr(0, 3) + "." + d.substr(3, 3) + "." + d.substr(6, 3) + "-" + d.substr(9, 2);
}

std::string FormatarCNPJouCPF(const std::string& doc) {
    const std::string d = pdv::OnlyNumber(doc);
    if (d.size() == 14) return FormatarCNPJ(d);
    if (d.size() == 11) return FormatarCPF(d);
    return doc;
}

std::string FormatarCEP(int cep) {
    // A postal code held as an integer has lost its leading zeros; they must come back before the
    // split: 1234567 becomes "01234567" and then "01234-567".
    const std::string d = Zero(cep, 8);
    return d.substr(0, 5) + "-" + d.substr(5, 3);
}

std::string FormatarFone(const std::string& fone) {
    std::string d = pdv::OnlyNumber(fone);
    // Dialling prefixes before the area code are dropped by keeping the last 11 digits:
    // "01511987654321" becomes "11987654321" and prints as "(11)98765-4321".
    if (d.size() > 11 && d[0] == '0') d.erase(0, d.size() - 11);
    // Splitting before the last four digits serves both 8 and 9 digit numbers. It needs at least
    // four digits, which the length tests below ensure.
    auto numero = [](const std::string& n) { return n.substr(0, n.size() - 4) + "-" + n.substr(n.size() - 4); };
    if (d.size() == 10 || d.size() == 11) return "(" + d.substr(0, 2) + ")" + numero(d.substr(2));
    if (d.size() == 8 || d.size() == 9) return numero(d);
    return fone;
}

std::string FormatarIE(const std::string& ie, const std::string& uf) {
    const std::string t = pdv::Trim(ie);
    if (pdv::UpperCase(t) == "ISENTO" || t.empty()) return t;
    const std::string d = pdv::OnlyNumber(t);
    // Usual masks of the state registrations ("9" stands for a digit).
    struct Mascara { const char* uf; const char* mascara; };
    static const Mascara mascaras[] = {
        {"SP", "999.999.999.999"}, {"MG", "999.999.999/9999"}, {"RJ", "99.999.99-9"},
        {"PR", "99999999-99"},     {"RS", "999/9999999"},      {"SC", "999.999.999"},
        {"BA", "999999-99"},       {"BA", "9999999-99"},       {"GO", "99.999.999-9"},
        {"DF", "99.999999.999-99"}, {"ES", "999.999.99-9"},    {"PE", "9999999-99"},
        {"CE", "99999999-9"},      {"MS", "99999999-9"},       {"MT", "9999999999-9"},
    };
    for (const auto& m : mascaras) {
        if (uf != m.uf) continue;
        const std::string mk = m.mascara;
        if (static_cast<size_t>(std::count(mk.begin(), mk.end(), '9')) != d.size()) continue;
        std::string r;
        size_t k = 0;
        for (char c : mk) r += c == '9' ? d[k++] : c;
        return r;
    }
    return t;
}

std::string FormatarDataHora(double data) {
    if (pdv::IsZeroDate(data)) return "";
    const auto p = pdv::DecodeDateTime(data);
    if (p.hour == 0 && p.minute == 0 && p.second == 0) return pdv::FormatBrDate(data);
    return pdv::FormatBrDateTime(data);
}

std::string PadR(const std::string& texto, int n) {
    // A negative width counts as zero and gives an empty text.
    const size_t w = static_cast<size_t>(std::max(n, 0));
    const size_t l = Largura(texto);
    if (l >= w) return Cortar(texto, w);
    return texto + std::string(w - l, ' ');
}

std::string PadL(const std::string& texto, int n) {
    const size_t w = static_cast<size_t>(std::max(n, 0));
    const size_t l = Largura(texto);
    if (l >= w) return Cortar(texto, w);
    return std::string(w - l, ' ') + texto;
}

std::string PadC(const std::string& texto, int n, char preenche) {
    const size_t w = static_cast<size_t>(std::max(n, 0));
    const size_t l = Largura(texto);
    if (l >= w) return Cortar(texto, w);
    // The division rounds down, so the left side gets the smaller half: "abc" in 8 has 5 free
    // places, 2 on the left and 3 on the right.
    const size_t esq = (w - l) / 2;
    return std::string(esq, preenche) + texto + std::string(w - l - esq, preenche);
}

std::string Zero(long long n, int k) {
    std::string s = std::to_string(n);
    if (static_cast<int>(s.size()) >= k) return s.substr(0, static_cast<size_t>(k));
    return std::string(static_cast<size_t>(k) - s.size(), '0') + s;
}

std::string Justificar(const std::string& textoIn, int wIn) {
    const size_t w = static_cast<size_t>(std::max(wIn, 0));
    // The cut comes before the split, while each "|" still counts as one character. The blanks
    // left for the marks are therefore at least as many as the marks, and the line closes at
    // exactly w.
    std::string texto = Cortar(textoIn, w);
    if (texto.find('|') == std::string::npos) return PadR(texto, wIn);
    texto = pdv::Trim(texto);
    std::vector<std::string> partes;
    size_t ini = 0;
    for (size_t p; (p = texto.find('|', ini)) != std::string::npos; ini = p + 1) partes.push_back(texto.substr(ini, p - ini));
    partes.push_back(texto.substr(ini));
    const size_t marcas = partes.size() - 1;
    size_t usados = 0;
    for (const auto& p : partes) usados += Largura(p);
    const size_t livres = w > usados ? w - usados : 0;
    // Example: "A|B|C" in 10 uses 3 characters and leaves 7 for 2 marks, so base is 3 and resto 1:
    // three blanks before B and four before C.
    const size_t base = std::max<size_t>(livres / marcas, 1);
    const size_t resto = livres > base * marcas ? livres - base * marcas : 0;
    std::string r = partes[0];
    for (size_t i = 1; i <= marcas; ++i) {
        const bool extra = i > marcas - resto;  // the rightmost marks take the remainder
        r += std::string(base + (extra ? 1 : 0), ' ') + partes[i];
    }
    return r;
}

std::string QuebrarLinhas(const std::string& texto, int wIn) {
    // A width of at least 1 lets every pass take at least one character, without which the loop
    // below would not end.
    const size_t w = static_cast<size_t>(std::max(wIn, 1));
    // Units of the text: a tag ("<...>", prints nothing, width 0) or one
    // character (width 1), so lines are measured as they print.
    struct Unidade {
        std::string s;
        size_t largura;
        bool branco;
    };
    auto unidades = [](const std::string& t) {
        std::vector<Unidade> u;
        size_t i = 0;
        while (i < t.size()) {
            if (t[i] == '<') {
                const size_t f = t.find('>', i);
                // A "<" opens a tag only if a ">" comes before the next "<"; otherwise it is an
                // ordinary printed character.
                if (f != std::string::npos && t.find('<', i + 1) > f) {
                    u.push_back({t.substr(i, f - i + 1), 0, false});
                    i = f + 1;
                    continue;
                }
            }
            // Four bytes are enough for the longest UTF-8 character and avoid copying the rest of
            // the text each time.
            const size_t n = OffsetChar(t.substr(i, 4), 1);
            u.push_back({t.substr(i, n), 1, t[i] == ' '});
            i += n;
        }
        return u;
    };
    std::vector<std::string> linhas;
    // CR LF must be replaced before the lone CR, or each pair would become two line breaks.
    const std::string norm = pdv::ReplaceAll(pdv::ReplaceAll(texto, "\r\n", "\n"), "\r", "\n");
    size_t ini = 0;
    while (true) {
        const size_t fim = norm.find('\n', ini);
        const auto u = unidades(norm.substr(ini, fim == std::string::npos ? std::string::npos : fim - ini));
        size_t k = 0;
        bool primeira = true;
        while (true) {
            if (!primeira)
                while (k < u.size() && u[k].branco) ++k;
            // If only blanks were left, no empty line is added. The first pass skips this test, so
            // an empty line of the input is kept.
            if (!primeira && k >= u.size()) break;
            primeira = false;
            // the longest run from k that fits in w
            size_t larg = 0, j = k, ultimoBranco = std::string::npos;
            while (j < u.size() && larg + u[j].largura <= w) {
                if (u[j].branco) ultimoBranco = j;
                larg += u[j].largura;
                ++j;
            }
            while (j < u.size() && u[j].largura == 0) ++j;  // tags that close the line stay on it
            size_t corte = j;
            // The cut goes back to the last blank only when it would split a word. "casa bonita"
            // in 6 fits up to the "b", goes back to the blank and gives "casa" and "bonita". A
            // word longer than the line has no blank to return to and is cut at j.
            if (j < u.size() && !u[j].branco && ultimoBranco != std::string::npos && ultimoBranco > k) corte = ultimoBranco;
            std::string l;
            for (size_t x = k; x < corte; ++x) l += u[x].s;
            linhas.push_back(corte < u.size() ? pdv::TrimRight(l) : l);
            k = corte;
            if (k >= u.size()) break;
        }
        if (fim == std::string::npos) break;
        ini = fim + 1;
    }
    std::string r;
    for (size_t i = 0; i < linhas.size(); ++i) {
        if (i) r += "\r\n";
        r += linhas[i];
    }
    return r;
}

}  // namespace pdv::peripherals
