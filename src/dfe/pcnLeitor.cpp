#include "dfe/pcnLeitor.h"

#include <cstring>
#include <sstream>
#include <stdexcept>

#include "platform/kit/KitDateText.h"
#include "platform/kit/KitDateTime.h"
#include "platform/kit/KitStr.h"

namespace pdv::dfe {

namespace {

// The text at `i` is `sub` (given in upper case), letters ignoring case.
bool EmSemCaixa(std::string_view s, std::size_t i, std::string_view sub) {
    if (s.size() - i < sub.size()) return false;
    for (std::size_t k = 0; k < sub.size(); ++k) {
        char c = s[i + k];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
        if (c != sub[k]) return false;
    }
    return true;
}

// 1-based positions of the first `abre` and the first `fecha` in s (0 when
// none), letters ignoring case, found in one pass over the tags: it stops
// at the first closing tag unless no opening one came before it.
void PrimeirasTags(std::string_view s, const std::vector<std::uint32_t>& marcas, std::string_view abre,
                   std::string_view fecha, std::size_t& p, std::size_t& parada) {
    p = parada = 0;
    // Most tags differ from both names at their first letter: that letter is
    // looked at before the whole name.
    const auto maiuscula = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c; };
    const char a1 = abre.size() > 1 ? abre[1] : 0;
    const char f1 = fecha.size() > 1 ? fecha[1] : 0;
    const char f2 = fecha.size() > 2 ? fecha[2] : 0;
    const std::size_t n = s.size();
    for (const std::uint32_t i : marcas) {
        const char c1 = i + 1 < n ? maiuscula(s[i + 1]) : 0;
        if (p == 0 && (abre.size() < 2 || c1 == a1) && EmSemCaixa(s, i, abre)) {
            p = i + 1;
        } else if ((fecha.size() < 3 || (c1 == f1 && i + 2 < n && maiuscula(s[i + 2]) == f2)) && EmSemCaixa(s, i, fecha)) {
            parada = i + 1;
            break;
        }
    }
    if (parada > 0 && p == 0) {
        const auto q = pdv::FindIgnoringCase(s, abre, parada);
        p = q == std::string_view::npos ? 0 : q + 1;
    }
}

// Offset of sub in s at or after `from` (npos when none), as find gives it.
// Markup is dense in "<", the first byte of most names sought: memmem skips
// along the whole name instead of stopping at every tag.
std::size_t Achar(std::string_view s, std::string_view sub, std::size_t from = 0) {
    if (from > s.size()) return std::string_view::npos;
    if (sub.empty()) return from;
    const void* q = ::memmem(s.data() + from, s.size() - from, sub.data(), sub.size());
    return q ? static_cast<std::size_t>(static_cast<const char*>(q) - s.data()) : std::string_view::npos;
}

// 1-based position of sub in s from a 1-based start; 0 when none.
std::size_t pos(std::string_view sub, std::string_view s, std::size_t from = 1) {
    if (sub.empty() || from == 0) return 0;
    const auto p = Achar(s, sub, from - 1);
    return p == std::string_view::npos ? 0 : p + 1;
}

// The same, letters matched ignoring case: sub is given in upper case and
// the text is searched as it stands (no upper-case copy of a whole group).
std::size_t posSemCaixa(std::string_view sub, std::string_view s, std::size_t from = 1) {
    if (sub.empty() || from == 0) return 0;
    const auto p = pdv::FindIgnoringCase(s, sub, from - 1);
    return p == std::string_view::npos ? 0 : p + 1;
}

int parte(const std::string& s, std::size_t from1, std::size_t len) {
    if (from1 == 0 || from1 > s.size()) throw EKitException("'' não é um valor inteiro válido");
    try {
        return pdv::StrToIntStrict(std::string_view(s).substr(from1 - 1, len));
    } catch (const std::invalid_argument& e) {
        throw EKitException(e.what());
    }
}

int parteOuZero(const std::string& s, std::size_t from1, std::size_t len) {
    try {
        return parte(s, from1, len);
    } catch (const EKitException&) {
        return 0;
    }
}

pdv::TDateTime data(int y, int m, int d, int hh = 0, int nn = 0, int ss = 0) {
    static const int mdays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > mdays[m - 1] || (m == 2 && d == 29 && !leap) ||
        hh < 0 || hh > 23 || nn < 0 || nn > 59 || ss < 0 || ss > 59)
        throw EKitException("Data ou hora inválida");
    return pdv::EncodeDateTime(y, m, d, hh, nn, ss);
}

pdv::TDateTime hora(int hh, int nn, int ss) {
    if (hh < 0 || hh > 23 || nn < 0 || nn > 59 || ss < 0 || ss > 59) throw EKitException("Hora inválida");
    return (hh * 3600.0 + nn * 60.0 + ss) / 86400.0;
}

// Offset of the first start tag named `nome` (npos when none).
std::size_t InicioDaTag(std::string_view texto, const std::string& nome) {
    // XML 1.0 (production STag) lets any white space (blank, tab, CR, LF)
    // separate the name from its attributes; ":" keeps the old reading of a
    // prefixed name. A longer name that only begins with this one does not count.
    if (nome.empty()) return std::string_view::npos;
    const std::string abre = "<" + nome;
    for (auto p = Achar(texto, abre); p != std::string_view::npos; p = Achar(texto, abre, p + 1)) {
        const std::size_t q = p + abre.size();
        if (q >= texto.size()) return std::string_view::npos;
        const char c = texto[q];
        if (c == '>' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ':') return p;
    }
    return std::string_view::npos;
}

}  // namespace

std::string DecodificaRefsHexadecimais(const std::string& s) {
    std::string r;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s.compare(i, 3, "&#x") == 0) {
            const auto semi = s.find(';', i + 3);
            if (semi != std::string::npos && semi > i + 3) {
                const std::string hex = s.substr(i + 3, semi - i - 3);
                if (hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos && hex.size() <= 6) {
                    r += pdv::XmlDecode("&#x" + hex + ";");
                    i = semi + 1;
                    continue;
                }
            }
        }
        r += s[i++];
    }
    return r;
}

bool TLeitor::CarregarArquivo(const std::string& CaminhoArquivo) {
    Arquivo = pdv::CarregarArquivoTexto(CaminhoArquivo);
    return true;
}

bool TLeitor::CarregarArquivo(std::istream& Stream) {
    std::ostringstream ss;
    ss << Stream.rdbuf();
    Arquivo = ss.str();
    return true;
}

const std::string& TLeitor::rExtrai(int nivel, const std::string& TagInicio0, const std::string& TagFim0, int item) {
    static const std::string kNada;
    if (nivel < 1 || nivel > 10) return kNada;
    const std::string TagInicio = Trim(TagInicio0);
    std::string_view TagFim = TrimView(TagFim0);
    if (TagFim.empty()) TagFim = TagInicio;
    // The parent's text is cut as a view: only the group found is copied.
    std::string_view texto = nivel == 1 ? std::string_view(Arquivo) : std::string_view(FNivel[static_cast<std::size_t>(nivel - 1)]);
    Grupo.clear();

    std::string fecha = "</";
    fecha += TagFim;
    fecha += '>';
    for (int i = 1; i < item; ++i) {
        const auto p = Achar(texto, fecha);
        if (p != std::string_view::npos) texto.remove_prefix(p + fecha.size());
        else texto.remove_prefix(std::min(texto.size(), TagFim.size() + 3));
    }
    // Cut after the first closing tag ("</fim>", else "</fim:"), both
    // looked for in one pass.
    auto pf = std::string_view::npos, pf2 = std::string_view::npos;
    const std::string_view raiz = std::string_view(fecha).substr(0, fecha.size() - 1);
    for (auto q = Achar(texto, raiz); q != std::string_view::npos; q = Achar(texto, raiz, q + 1)) {
        const std::size_t k = q + raiz.size();
        if (k >= texto.size()) break;
        if (texto[k] == '>') {
            pf = q;
            break;
        }
        if (texto[k] == ':' && pf2 == std::string_view::npos) pf2 = q;
    }
    if (pf == std::string_view::npos) pf = pf2;
    if (pf != std::string_view::npos) texto = texto.substr(0, std::min(texto.size(), pf + TagFim.size() + 3));

    const auto pi = InicioDaTag(texto, TagInicio);
    if (pi == std::string_view::npos) return Grupo;  // empty

    std::string_view grupo = texto.substr(pi);
    while (!grupo.empty() && static_cast<unsigned char>(grupo.back()) <= ' ') grupo.remove_suffix(1);
    // texto views this level's parent only; the buffers are reused.
    Grupo.assign(grupo);
    FNivel[static_cast<std::size_t>(nivel)].assign(Grupo);
    return Grupo;
}

const std::vector<std::uint32_t>& TLeitor::MarcasDoGrupo() {
    if (Grupo.size() == FMarcasDe.size() && Grupo == FMarcasDe) return FMarcas;
    FMarcasDe = Grupo;
    FMarcas.clear();
    const std::string_view g = FMarcasDe;
    for (auto i = g.find('<'); i != std::string_view::npos; i = g.find('<', i + 1))
        FMarcas.push_back(static_cast<std::uint32_t>(i));
    return FMarcas;
}

TKitValor TLeitor::rCampo(TKitTipoCampo Tipo, const std::string& TAG0, const std::string& TAGparada) {
    const std::string TAG = UpperCase(TrimView(TAG0));
    const std::string_view G = Grupo;  // tags searched ignoring case
    std::string abre, fecha;
    abre.reserve(TAG.size() + 2);
    abre += '<';
    abre += TAG;
    abre += '>';
    fecha.reserve(TAG.size() + 3);
    fecha += "</";
    fecha += TAG;
    fecha += '>';
    const bool semParada = TrimView(TAGparada).empty();
    // A name without "<" or ">" that does not begin with "/": its closing tag
    // can begin neither inside its opening tag nor before the content, so
    // the first closing tag is the content's end as well.
    const bool simples = TAG.find_first_of("<>") == std::string::npos && (TAG.empty() || TAG[0] != '/') &&
                         Grupo.size() < 0xFFFFFFFFu;
    std::size_t p = 0;
    std::size_t parada = 0;
    if (!semParada) {
        p = posSemCaixa(abre, G);
        parada = posSemCaixa("<" + UpperCase(Trim(TAGparada)) + ">", G);
        if (parada == 0) parada = p;
    } else if (simples) {
        PrimeirasTags(G, MarcasDoGrupo(), abre, fecha, p, parada);
    } else {
        p = posSemCaixa(abre, G);
        parada = posSemCaixa(fecha, G);
    }

    std::string texto;
    if (parada >= p) {
        std::size_t inicio;  // 1-based first character of the content
        if (p > 0) {
            inicio = p + abre.size();
        } else {
            // opening tag with attributes: after the last ">" before the stop
            const std::string_view antes = G.substr(0, parada > 0 ? parada - 1 : 0);
            const auto gt = antes.rfind('>');
            inicio = (gt == std::string_view::npos ? 0 : gt + 1) + 1;
        }
        const std::size_t fim = simples && semParada ? parada : posSemCaixa(fecha, G, inicio > 0 ? inicio : 1);
        if (fim > 0 && fim >= inicio && inicio > 1) texto = Trim(G.substr(inicio - 1, fim - inicio));
    }

    switch (Tipo) {
        case tcStr: return pdv::XmlDecode(texto);
        case tcEsp: return texto;
        case tcInt: return DigitosComoInteiro(texto, 32);
        case tcInt64: return DigitosComoInteiro(texto, 64);
        case tcDe1: case tcDe2: case tcDe3: case tcDe4: case tcDe5: case tcDe6: case tcDe7: case tcDe8:
        case tcDe10: {
            const std::string n = NormalizarNumero(texto);
            return TKitValor::Decimal(n.empty() ? "0" : n);
        }
        default: break;
    }
    if (Tipo == tcBool || Tipo == tcStrOrig || Tipo == tcNumStr || Tipo == tcDatUSA || Tipo == tcBoolStr)
        throw EKitException("Tag <" + TAG + "> com conteúdo inválido. " + texto);
    if (texto.empty()) return 0.0;
    const std::string& t = texto;
    switch (Tipo) {
        case tcDat: return data(parte(t, 1, 4), parte(t, 6, 2), parte(t, 9, 2));
        case tcDatCFe: return data(parte(t, 1, 4), parte(t, 5, 2), parte(t, 7, 2));
        case tcDatVcto: return data(parte(t, 7, 4), parte(t, 4, 2), parte(t, 1, 2));
        case tcDatBol: return data(parte(t, 5, 4), parte(t, 3, 2), parte(t, 1, 2));
        case tcDatHor:
            if (t.find('/') == std::string::npos)
                return data(parte(t, 1, 4), parte(t, 6, 2), parte(t, 9, 2), parte(t, 12, 2), parte(t, 15, 2),
                            parteOuZero(t, 18, 2));
            if (t.size() > 10 && (t[10] == 'T' || t[10] == ' '))
                return data(parte(t, 7, 4), parte(t, 4, 2), parte(t, 1, 2), parte(t, 12, 2), parte(t, 15, 2),
                            parteOuZero(t, 18, 2));
            return data(parte(t, 7, 4), parte(t, 4, 2), parte(t, 1, 2), parte(t, 11, 2), parte(t, 14, 2),
                        parteOuZero(t, 17, 2));
        case tcDatHorCFe:
            return data(parte(t, 1, 4), parte(t, 5, 2), parte(t, 7, 2), parte(t, 9, 2), parte(t, 11, 2),
                        parte(t, 13, 2));
        case tcHor: return hora(parte(t, 1, 2), parte(t, 4, 2), parte(t, 7, 2));
        case tcHorCFe: return hora(parte(t, 1, 2), parte(t, 3, 2), parte(t, 5, 2));
        default: return texto;
    }
}

std::string TLeitor::rCampoCNPJCPF(const std::string& TAGparada) {
    std::string r = rCampo(tcStr, "CNPJ", TAGparada).AsString();
    if (Trim(r).empty()) r = rCampo(tcStr, "CPF", TAGparada).AsString();
    return r;
}

TKitValor TLeitor::rAtributo(const std::string& Atributo0, const std::string& Tag0) {
    const std::string Atributo = Trim(Atributo0);
    if (Atributo.empty()) return std::string();
    const std::string Tag = Trim(Tag0);
    const std::size_t a = Tag.empty() ? 0 : pos(Tag, Grupo);

    auto find = [&](std::size_t from, std::size_t& nameLen) -> std::size_t {
        if (!Atributo.empty() && Atributo.back() == '=') {
            nameLen = Atributo.size();
            return pos(Atributo, Grupo, from);
        }
        nameLen = Atributo.size();
        std::size_t i = pos(Atributo + "=", Grupo, from);
        if (i == 0) i = pos(Atributo + " ", Grupo, from);
        return i;
    };
    std::size_t nameLen = 0;
    std::size_t i = find(1, nameLen);
    if (a > 0 && (i == 0 || i < a)) i = find(a, nameLen);
    if (i == 0) return std::string();

    std::string resto = Trim(Grupo.substr(i - 1 + nameLen));
    const auto qd = resto.find('"');
    const auto qs = resto.find('\'');
    if (qd == std::string::npos && qs == std::string::npos) return std::string();
    const std::size_t q = std::min(qd, qs);
    const char quote = resto[q];
    resto = TrimLeft(resto.substr(q + 1));
    const auto e = resto.find(quote);
    if (e == std::string::npos) return std::string();
    std::string valor = resto.substr(0, e);
    if (valor.empty()) return std::string();

    const auto cd = valor.find("<![CDATA[");
    if (cd != std::string::npos) {
        valor.erase(cd, 9);
        const auto ce = valor.find("]]>");
        if (ce != std::string::npos) valor.erase(ce, 3);
    } else {
        valor = ReplaceAll(valor, "&amp;", "&");
        valor = ReplaceAll(valor, "&lt;", "<");
        valor = ReplaceAll(valor, "&gt;", ">");
        valor = ReplaceAll(valor, "&quot;", "\"");
        valor = ReplaceAll(valor, "&#39;", "'");
        valor = DecodificaRefsHexadecimais(valor);
    }
    return Trim(valor);
}

int TLeitor::PosLast(const std::string& SubStr, const std::string& S) {
    if (SubStr.empty()) return 0;
    const auto p = S.rfind(SubStr);
    return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

void TLeitor::GroupStore() { FGroup.push_back(Grupo); }

void TLeitor::GroupRestore(bool ARemoveLast) {
    if (FGroup.empty()) {
        Grupo = Arquivo;
        return;
    }
    Grupo = FGroup.back();
    if (ARemoveLast) FGroup.pop_back();
}

}  // namespace pdv::dfe
