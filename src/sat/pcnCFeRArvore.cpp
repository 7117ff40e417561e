/*
 * Reads the coupon fields that TCFeR reads, but from an index of the text in place of repeated
 * searches. TArvoreCFe parses the text with libxml2, then Andar walks the tree and the text side
 * by side and records where each element starts and ends; plana_ is set only if the whole text has
 * one plain form. TCFeRArvore::LerXml then asks Em for the elements of a name within a group and
 * cuts the values straight out of the text. A reading that needs the text reader throws Desvio,
 * possibly with part of CFe already filled.
 */
#include "sat/pcnCFeRArvore.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "dfe/KitDFe.Valor.h"
#include "dfe/pcnConversao.h"
#include "dfe/pcnLeitor.h"
#include "platform/kit/KitStr.h"

namespace pdv::sat::cfe {

namespace leitura_arvore {

// kNomes[i] is the spelling of id i, so the n_ constants used as ids must follow the order of this
// list.
constexpr std::string_view kNomes[] = {
#define PDV_CFE_TEXTO(n) #n,
    PDV_CFE_NOMES(PDV_CFE_TEXTO)
#undef PDV_CFE_TEXTO
};
// The tables indexed by id are sized with kNomesCFe, so a list of another length must not compile.
static_assert(std::size(kNomes) == kNomesCFe);

// Changes ASCII letters only, whatever the locale; the bytes of accented UTF-8 letters pass
// through as they are.
std::string Maiusculas(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
    return r;
}

// The id of a name: >= 0 a known name, -1 another name, -2 a name that only
// differs in case from a known one (the text reader's searches of fields
// ignore case, its searches of groups do not).
int ClassificarTexto(std::string_view nome) {
    // Built once, on the first call. The views in exato point at string literals, which last as
    // long as the program.
    struct Tabelas {
        std::unordered_map<std::string_view, int> exato;
        std::unordered_map<std::string, int> semCaixa;
        Tabelas() {
            for (int i = 0; i < kNomesCFe; ++i) {
                exato.emplace(kNomes[i], i);
                semCaixa.emplace(Maiusculas(kNomes[i]), i);
            }
        }
    };
    static const Tabelas t;
    // The exact spelling is tried first, which leaves -2 for true differences in case: cProd gets
    // its id, while cprod gets -2.
    if (auto i = t.exato.find(nome); i != t.exato.end()) return i->second;
    if (t.semCaixa.count(Maiusculas(nome))) return -2;
    return -1;
}

// A field's reading by the text reader is not one element's text.
struct Desvio : std::runtime_error {
    // Tells the caller only that this document needs the text reader, not which field was the
    // reason. CFe may have been cleared or partly filled by then, so its content must not be taken
    // for a finished reading.
    Desvio() : std::runtime_error("leitura pelo texto") {}
};

// The bytes at p are those of n (names are short: no call for each).
bool Iguais(const char* p, const char* n, std::size_t len) {
    // There is no bounds check here: callers first make sure that len bytes remain in the text.
    for (std::size_t i = 0; i < len; ++i)
        if (p[i] != n[i]) return false;
    return true;
}

std::size_t Achar(std::string_view s, std::string_view sub, std::size_t de = 0) {
    // A start past the end and an empty sub are settled before memmem is called. The result counts
    // from the beginning of s, not from de.
    if (de > s.size()) return std::string_view::npos;
    if (sub.empty()) return de;
    const void* q = ::memmem(s.data() + de, s.size() - de, sub.data(), sub.size());
    return q ? static_cast<std::size_t>(static_cast<const char*>(q) - s.data()) : std::string_view::npos;
}

// An attribute as the text reader finds it: the first "nome=" (else
// "nome ") anywhere in the group's text, and the quoted value after it.
std::string AtributoNoTexto(std::string_view g, std::string_view nome0) {
    const std::string_view nome = pdv::TrimView(nome0);
    if (nome.empty()) return {};
    std::size_t i;
    // A name that already ends in an equals sign is searched as it stands. "Reference URI=" uses
    // this to name the element together with its attribute.
    if (nome.back() == '=') {
        i = Achar(g, nome);
    } else {
        // The appended equals sign keeps versao from matching versaoDadosEnt. The form with a
        // blank is for a space before the equals sign and is tried only when the first form is
        // nowhere in the group.
        i = Achar(g, std::string(nome) + "=");
        if (i == std::string_view::npos) i = Achar(g, std::string(nome) + " ");
    }
    if (i == std::string_view::npos) return {};
    std::string_view resto = pdv::TrimView(g.substr(i + nome.size()));
    const auto qd = resto.find('"');
    const auto qs = resto.find('\'');
    if (qd == std::string_view::npos && qs == std::string_view::npos) return {};
    // The quote that comes first opens the value, and only the same character closes it, so an
    // apostrophe inside double quotes is kept. npos is the largest value of its type, so min also
    // works when one kind is absent.
    const std::size_t q = std::min(qd, qs);
    const char aspa = resto[q];
    resto = resto.substr(q + 1);
    while (!resto.empty() && static_cast<unsigned char>(resto.front()) <= ' ') resto.remove_prefix(1);
    const auto e = resto.find(aspa);
    if (e == std::string_view::npos) return {};
    std::string valor(resto.substr(0, e));
    if (valor.empty()) return {};
    const auto cd = valor.find("<![CDATA[");
    // A value with CDATA marks just loses the marks; entities are decoded only in the other
    // branch.
    if (cd != std::string::npos) {
        valor.erase(cd, 9);
        const auto ce = valor.find("]]>");
        if (ce != std::string::npos) valor.erase(ce, 3);
    } else {
        valor = pdv::ReplaceAll(valor, "&amp;", "&");
        valor = pdv::ReplaceAll(valor, "&lt;", "<");
        valor = pdv::ReplaceAll(valor, "&gt;", ">");
        valor = pdv::ReplaceAll(valor, "&quot;", "\"");
        valor = pdv::ReplaceAll(valor, "&#39;", "'");
        valor = pdv::dfe::DecodificaRefsHexadecimais(valor);
    }
    return pdv::Trim(valor);
}

std::optional<Currency> AtributoComoNumero(std::string_view g, const char* nome) {
    const std::string n = pdv::dfe::NormalizarNumero(pdv::Trim(AtributoNoTexto(g, nome)));
    if (n.empty()) return std::nullopt;
    return Currency::parse(n);
}

// A field's text as the text reader cuts it: between the first "<nome>"
// of the group and the first "</nome>", trimmed. The first element of the
// name with attributes is read by the text reader in a way of its own.
std::string_view Campo(const TArvoreCFe& A, int x) {
    // An absent element reads as empty text, just like one with nothing between its tags. The view
    // points into the tree's text and must not outlive it.
    if (x < 0) return {};
    if (A.M(x).atributos) throw Desvio();
    return pdv::TrimView(A.Conteudo(x));
}

// The field kinds as the text reader converts them.
std::string Str(std::string_view t) {
    // Without an ampersand there is no entity to decode, so the usual field is a plain copy.
    if (t.find('&') == std::string_view::npos) return std::string(t);
    return pdv::XmlDecode(t);
}
int Int(std::string_view t) { return static_cast<int>(pdv::dfe::DigitosComoInteiro(t, 32)); }
pdv::dfe::TKitValor PeloLeitor(pdv::dfe::TKitTipoCampo tipo, const char* nome, std::string_view t) {
    // The rare kinds go through the text reader itself, on the field alone
    // between its own tags (which its text cannot hold: no element is inside
    // one of its name, and no other element has the name in another case).
    pdv::dfe::TLeitor l;
    l.Grupo.assign("<").append(nome).append(">").append(t).append("</").append(nome).append(">");
    return l.rCampo(tipo, nome);
}

// Reads the group's fields by name (g: the group's element, -1 the whole text).
struct Grupo {
    // Held by reference: a Grupo is a short-lived view and the tree must outlive it.
    const TArvoreCFe& A;
    int g;
    // Finds the first occurrence at any depth inside g, not only among its direct children.
    int Primeiro(NomeCFe id) const { return A.Em(g, id).Primeiro(); }
    std::string_view Bruto(NomeCFe id) const { return Campo(A, Primeiro(id)); }
    std::string S(NomeCFe id) const { return Str(Bruto(id)); }
    // Unlike S, this does not decode entities. It serves the fields that TCFeR reads as tcEsp,
    // namely CFOP and the CNPJ of ide.
    std::string E(NomeCFe id) const { return std::string(Bruto(id)); }
    int I(NomeCFe id) const { return Int(Bruto(id)); }
    Currency D(NomeCFe id) const { return DecimalDoCampo(Bruto(id)); }
    // Some "<nome>" in the group's text.
    bool Tem(NomeCFe id) const {
        // Em leaves out empty-element tags and the loop skips elements with attributes, so
        // whatever is left was written as the bare opening tag.
        const auto f = A.Em(g, id);
        for (auto i = f.b; i != f.e; ++i)
            if (!A.M(static_cast<int>(*i)).atributos) return true;
        return false;
    }
    std::string CNPJCPF() const {
        std::string r = S(n_CNPJ);
        if (pdv::TrimView(r).empty()) r = S(n_CPF);
        return r;
    }
    std::string Atributo(const char* nome) const {
        // The search covers the whole text of the group, children included. The group's own
        // opening tag comes first in it, so its attributes win over those further in.
        return AtributoNoTexto(g < 0 ? std::string_view(A.Texto()) : A.Bruto(g), nome);
    }
};

}  // namespace leitura_arvore

using namespace leitura_arvore;

// The quick path takes only forms it can settle exactly. Signs, commas, a fifth decimal, a
// trailing point and long numbers go on to the general path, and both must agree on the result.
Currency DecimalDoCampo(std::string_view t) {
    // Plain digits with up to four decimals, as devices write amounts: the
    // value straight from the digits (what the general path gives them).
    if (t.empty()) return Currency();
    std::size_t i = 0;
    std::int64_t inteiro = 0;
    while (i < t.size() && i < 15 && t[i] >= '0' && t[i] <= '9') inteiro = inteiro * 10 + (t[i++] - '0');
    // With at most 14 integer digits, the value times 10000 stays below 10^18 and fits in 64 bits.
    // The loop stops at 15 digits, which is how a longer number is noticed.
    if (i > 0 && i < 15) {
        if (i == t.size()) return Currency::fromRaw(inteiro * 10000);
        if (t[i] == '.' && t.size() - i - 1 >= 1 && t.size() - i - 1 <= 4) {
            std::int64_t frac = 0;
            std::size_t k = i + 1;
            for (; k < t.size() && t[k] >= '0' && t[k] <= '9'; ++k) frac = frac * 10 + (t[k] - '0');
            if (k == t.size()) {
                // Pads the fraction to four decimals. For 12.5, inteiro is 12 and frac is 5; three
                // rounds make it 5000, and the raw value is 125000.
                for (std::size_t d = t.size() - i - 1; d < 4; ++d) frac *= 10;
                return Currency::fromRaw(inteiro * 10000 + frac);
            }
        }
    }
    const std::string n = pdv::dfe::NormalizarNumero(t);
    return pdv::dfe::TKitValor::Decimal(n.empty() ? "0" : n).AsCurrency();
}

bool NomesCFeDistintosSemCaixa() {
    // Two known names that differ only in case would each be found by exact spelling, so the -2
    // that sends such texts away would not appear for them. This lets the list be checked for
    // that.
    std::unordered_map<std::string, int> vistos;
    for (auto n : kNomes)
        if (!vistos.emplace(Maiusculas(n), 0).second) return false;
    return true;
}

// ---- the tree -------------------------------------------------------------

TArvoreCFe::TArvoreCFe(const std::string& texto) : texto_(texto) {
    // libxml2 takes the size as an int and the positions are kept in 32 bits. Each early return
    // below skips the last line, the one that marks the index as usable.
    if (texto.size() >= 0x7FFFFFFFu) return;
    xmlInitParser();
    xmlParserCtxtPtr c = xmlNewParserCtxt();
    if (!c) return;
    // XML_PARSE_NOBLANKS is deliberately not among the options: Andar moves over characters
    // between tags only where the tree has a text node, so blank text must stay in the tree.
    // XML_PARSE_NONET keeps the parser from fetching anything over the network.
    doc_ = xmlCtxtReadMemory(c, texto.data(), static_cast<int>(texto.size()), nullptr, "UTF-8",
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    const bool bem = doc_ && c->wellFormed && c->nsWellFormed;
    // The document keeps its own reference to the name dictionary, so the node names that Andar
    // and Classificar use stay valid after this.
    xmlFreeParserCtxt(c);
    if (!bem) return;
    xmlNode* raiz = xmlDocGetRootElement(doc_);
    // Only a lone root element goes on; a comment or instruction beside it, or a DTD, ends the
    // attempt. An XML declaration is not a node and passes here, but Andar then finds "?xml" where
    // the root's name should be and refuses.
    if (!raiz || doc_->children != raiz || raiz->next || doc_->intSubset || doc_->extSubset) return;
    const auto branco = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; };
    std::size_t p = 0;
    while (p < texto.size() && branco(texto[p])) ++p;
    // An estimate of one element per 24 bytes. It affects only how often the vector grows, not the
    // result.
    marcas_.reserve(texto.size() / 24 + 16);
    if (!Andar(raiz, p)) return;
    while (p < texto.size() && branco(texto[p])) ++p;
    if (p != texto.size()) return;
    // The elements of each known name, in document order.
    std::uint32_t total = 0;
    // Running totals turn the counts into ranges of porNome_: counts 2, 0 and 3 give starts 0, 2,
    // 2 and an end of 5. The range of id runs from inicio_[id] to inicio_[id + 1].
    for (int id = 0; id < kNomesCFe; ++id) {
        inicio_[id] = cursor_[id] = total;
        total += contagem_[id];
    }
    inicio_[kNomesCFe] = total;
    porNome_.resize(total);
    std::uint32_t proximo[kNomesCFe];
    std::copy(std::begin(inicio_), std::end(inicio_) - 1, proximo);
    for (std::size_t i = 0; i < marcas_.size(); ++i) {
        const Marca& m = marcas_[i];
        // This test must match the one under which Andar counts. An element placed without being
        // counted would spill into the range of the next name.
        if (m.id >= 0 && !m.vazia) porNome_[proximo[m.id]++] = static_cast<std::uint32_t>(i);
    }
    plana_ = true;
}

TArvoreCFe::~TArvoreCFe() {
    // The document is kept even when the attempt was given up halfway, so it is freed here in
    // either case.
    if (doc_) xmlFreeDoc(doc_);
}

// s and e enclose the element with its tags, cs and ce only its content. For an element named a
// that holds xy at the start of the text, s is 0, cs is 3, ce is 5 and e is 9.
std::string_view TArvoreCFe::Bruto(int i) const {
    const Marca& m = M(i);
    return std::string_view(texto_).substr(m.s, m.e - m.s);
}

std::string_view TArvoreCFe::Conteudo(int i) const {
    const Marca& m = M(i);
    return std::string_view(texto_).substr(m.cs, m.ce - m.cs);
}

// Although const, this moves cursor_, so one tree must not be read from two threads at once.
TArvoreCFe::Faixa TArvoreCFe::Em(int g, NomeCFe id) const {
    const std::uint32_t* b = porNome_.data() + inicio_[id];
    const std::uint32_t* e = porNome_.data() + inicio_[id + 1];
    if (g < 0) return {b, e};
    // Elements nest properly, so one that starts inside the group also ends inside it and
    // comparing starts is enough. The group itself is included if it has the name asked for.
    const std::uint32_t s = M(g).s, fim = M(g).e;
    // The first element of the name at or after the group's start...
    std::uint32_t c = cursor_[id];
    // The search resumes where the last one for this name stopped, and the two loops reach the
    // same place from any starting point. As items are read in document order, the next item's
    // prod is usually one step away instead of a scan past all earlier ones.
    const std::uint32_t cb = inicio_[id], ce = inicio_[id + 1];
    while (c < ce && marcas_[porNome_[c]].s < s) ++c;
    while (c > cb && marcas_[porNome_[c - 1]].s >= s) --c;
    cursor_[id] = c;
    // ... and those that start before its end.
    std::uint32_t f = c;
    while (f < ce && marcas_[porNome_[f]].s < fim) ++f;
    // The range points into porNome_, which the reading does not change, so a caller can keep
    // looping over it while other calls move the cursors.
    return {porNome_.data() + c, porNome_.data() + f};
}

// Returns the id by the rules of ClassificarTexto and the length through tamanho. Both are
// remembered per pointer, so a repeated tag needs neither a strlen nor a table lookup by text.
int TArvoreCFe::Classificar(const unsigned char* nome, std::size_t& tamanho) {
    // libxml2 keeps each name once in the document's dictionary: the
    // pointer stands for the name.
    std::size_t h = (reinterpret_cast<std::uintptr_t>(nome) >> 3) % kCache;
    // On a collision the next slot is tried, and a free slot means the name has not been stored
    // yet. After kCache / 2 slots the name is classified without being stored, so a crowded table
    // costs time but changes no result.
    for (std::size_t k = 0; k < kCache / 2; ++k, h = (h + 1) % kCache) {
        if (cacheNome_[h] == nome) {
            tamanho = cacheTamanho_[h];
            return cacheId_[h];
        }
        if (!cacheNome_[h]) {
            tamanho = std::strlen(reinterpret_cast<const char*>(nome));
            const int id = ClassificarTexto(std::string_view(reinterpret_cast<const char*>(nome), tamanho));
            cacheNome_[h] = nome;
            cacheId_[h] = static_cast<std::int16_t>(id);
            cacheTamanho_[h] = static_cast<std::uint32_t>(tamanho);
            return id;
        }
    }
    tamanho = std::strlen(reinterpret_cast<const char*>(nome));
    return ClassificarTexto(std::string_view(reinterpret_cast<const char*>(nome), tamanho));
}

// Follows the element's tags in the text: "<nome", each attribute as
// ' nome="valor"' (or with apostrophes), then "/>" or ">", the content, and
// "</nome>". Anything else in the text is not the plain form.
bool TArvoreCFe::Andar(xmlNode* n, std::size_t& p) {
    // On entry p is at the element's opening tag, and on success it is just past the closing one.
    // After false, p and the lists are half done and the constructor gives up on the index.
    const std::string_view t = texto_;
    const std::size_t N = t.size();
    if (n->ns && n->ns->prefix) return false;
    const char* nome = reinterpret_cast<const char*>(n->name);
    std::size_t ln = 0;
    const int id = Classificar(n->name, ln);
    // The text reader would find such a name as a field while this index would not, so the whole
    // text is refused.
    if (id == -2) return false;
    if (ln == 0 || p + 1 + ln > N || t[p] != '<' || !Iguais(t.data() + p + 1, nome, ln)) return false;
    const std::size_t indice = marcas_.size();
    // M takes the index as an int, so it has to stay within that range.
    if (indice + 1 >= 0x7FFFFFFFu) return false;
    Marca m;
    m.s = static_cast<std::uint32_t>(p);
    m.id = static_cast<std::int16_t>(id);
    p += 1 + ln;
    // Steps over a quoted value: p goes from the opening quote to just past the next quote of the
    // same kind.
    const auto aspas = [&]() {
        if (p >= N || (t[p] != '"' && t[p] != '\'')) return false;
        const void* q = std::memchr(t.data() + p + 1, t[p], N - p - 1);
        if (!q) return false;
        p = static_cast<std::size_t>(static_cast<const char*>(q) - t.data()) + 1;
        return true;
    };
    // libxml2 keeps namespace declarations in a list apart from the attributes, so their order
    // relative to each other is not known. A declaration is therefore accepted only when nothing
    // else is in the tag.
    if (n->nsDef) {
        // A default namespace alone (the signature's).
        if (n->properties || n->nsDef->next || n->nsDef->prefix) return false;
        if (t.compare(p, 7, " xmlns=") != 0) return false;
        p += 7;
        if (!aspas()) return false;
        m.atributos = true;
    }
    // The list follows the order of the text, so each attribute must be found right at p, after
    // exactly one space and with none around the equals sign. A line break or double space between
    // attributes makes the text not plain.
    for (xmlAttr* a = n->properties; a; a = a->next) {
        if (a->ns) return false;
        const char* an = reinterpret_cast<const char*>(a->name);
        const std::size_t la = std::strlen(an);
        if (la == 0 || p + 2 + la > N || t[p] != ' ' || !Iguais(t.data() + p + 1, an, la) || t[p + 1 + la] != '=')
            return false;
        p += 2 + la;
        if (!aspas()) return false;
        m.atributos = true;
    }
    if (p < N && t[p] == '/') {
        if (p + 1 >= N || t[p + 1] != '>' || n->children) return false;
        p += 2;
        // All inner positions are put past the tag, so the content reads as empty.
        m.cs = m.ce = m.e = static_cast<std::uint32_t>(p);
        m.vazia = true;
        // A known name as an empty-element tag is seen by none of the text
        // reader's searches, unless it has attributes.
        if (id >= 0 && m.atributos) return false;
    } else if (p < N && t[p] == '>') {
        m.cs = static_cast<std::uint32_t>(++p);
    } else {
        return false;
    }
    // Pushed before the children are visited, so marcas_ is ordered by starting position, as Em
    // requires. ce and e are filled in after the children.
    marcas_.push_back(m);
    if (id >= 0) {
        if (!m.vazia) {
            // An opening tag directly followed by its closing tag counts here, but the short empty
            // form does not. simples_ records that the name appeared at least once without
            // attributes.
            ++contagem_[id];
            if (!m.atributos) simples_[id] = true;
        }
        if (id == n_det) dets_.push_back(static_cast<std::uint32_t>(indice));
    }
    // The test is on the beginning of the name because TCFeR stops its items at the text "<total"
    // whatever follows it. Positions are added in ascending order, which the search for the first
    // one after the items relies on.
    if (ln >= 5 && std::memcmp(nome, "total", 5) == 0) totais_.push_back(m.s);
    if (m.vazia) return true;

    // The text reader cuts a group at the first end tag of its name: a
    // group inside one of its own name is not the plain form.
    if (id >= 0 && abertos_[id]++) return false;
    // Recursion goes as deep as the document nests. Without XML_PARSE_HUGE, libxml2 itself rejects
    // extremely deep documents, which bounds it.
    for (xmlNode* c = n->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE) {
            if (!Andar(c, p)) return false;
        } else if (c->type == XML_TEXT_NODE) {
            // Text has no "<" (comments, CDATA and instructions are nodes
            // of other kinds).
            const void* q = p < N ? std::memchr(t.data() + p, '<', N - p) : nullptr;
            if (!q) return false;
            p = static_cast<std::size_t>(static_cast<const char*>(q) - t.data());
        } else {
            return false;
        }
    }
    // Closing the count lets siblings share a name, as the items do; only nesting is refused.
    if (id >= 0) --abertos_[id];
    if (p + 3 + ln > N || t[p] != '<' || t[p + 1] != '/' || !Iguais(t.data() + p + 2, nome, ln) ||
        t[p + 2 + ln] != '>')
        return false;
    // The entry is looked up again by index, since the children's push_back calls may have moved
    // the vector's storage.
    Marca& f = marcas_[indice];
    f.ce = static_cast<std::uint32_t>(p);
    p += 3 + ln;
    f.e = static_cast<std::uint32_t>(p);
    return true;
}

// ---- the reader -----------------------------------------------------------
// Each step as TCFeR::LerXml takes it, in the same order.

// The code conversions are plain functions of the text, and the items of a
// coupon mostly repeat their codes: each one remembers its last answer.
template <class E>
struct Lembrada {
    std::string texto;
    E valor{};
    bool tem = false;
    template <class F>
    E operator()(F f, const std::string& s) {
        // tem matters for the first call: texto starts out empty, so an empty code would otherwise
        // match and return the default value without being converted. Only the text is compared,
        // so an object must be used with the same function each time.
        if (!tem || s != texto) {
            bool ok = true;
            valor = f(ok, s);
            texto = s;
            tem = true;
        }
        return valor;
    }
};

// One set lives for one LerXml call and is shared by its items. There is one field per conversion
// function, since a shared one would return answers of the wrong function for equal codes.
struct TCFeRArvore::Conversoes {
    Lembrada<TindRegra> indRegra;
    Lembrada<TOrigemMercadoria> orig;
    Lembrada<TCSTIcms> icms;
    Lembrada<TCSOSNIcms> csosn;
    Lembrada<TCSTPis> pis;
    Lembrada<TCSTCofins> cofins;
    Lembrada<TindIncentivo> incentivo;
};

void TCFeRArvore::LerItem(TDetCollectionItem& item, int det, int nItem, char quote, Conversoes& C) {
    const std::string_view bruto = A.Bruto(det);
    const std::string abre = std::string("<det nItem=") + quote + std::to_string(nItem) + quote;
    // The tag is compared with one rebuilt from the integer. nItem="01" gives 1, does not match
    // and leaves the item, already added by the caller, with its defaults.
    if (bruto.size() <= abre.size() || bruto.compare(0, abre.size(), abre) != 0) return;
    const char depois = bruto[abre.size()];
    if (depois != '>' && depois != ' ' && depois != '\t' && depois != '\r' && depois != '\n' && depois != ':') return;
    const Grupo L{A, det};
    item.nItem = nItem;
    item.infAdProd = L.S(n_infAdProd);
    auto& p = item.Prod;
    if (const int prod = A.Em(det, n_prod).Primeiro(); prod >= 0) {
        const Grupo P{A, prod};
        p.cProd = P.S(n_cProd);
        p.cEAN = P.S(n_cEAN);
        p.xProd = P.S(n_xProd);
        p.NCM = P.S(n_NCM);
        if (CFe.infCFe.versao.raw() >= 800) p.CEST = P.S(n_CEST);
        p.CFOP = P.E(n_CFOP);
        p.uCom = P.S(n_uCom);
        p.qCom = P.D(n_qCom);
        p.vUnCom = P.D(n_vUnCom);
        p.vProd = P.D(n_vProd);
        p.indRegra = C.indRegra(StrToIndRegra, P.S(n_indRegra));
        p.vDesc = P.D(n_vDesc);
        p.vOutro = P.D(n_vOutro);
        p.vItem = P.D(n_vItem);
        p.vRatDesc = P.D(n_vRatDesc);
        p.vRatAcr = P.D(n_vRatAcr);
        p.EhCombustivel = p.indRegra == irTruncamento;
        const auto obs = A.Em(prod, n_obsFiscoDet);
        for (auto x = obs.b; x != obs.e; ++x) {
            const Grupo O{A, static_cast<int>(*x)};
            auto& o = p.obsFiscoDet.New();
            o.xCampoDet = O.Atributo("xCampoDet");
            o.xTextoDet = O.S(n_xTextoDet);
        }
        // Converted with 64 bits and then narrowed to int, the same steps that tcInt64 and AsInt64
        // take in TCFeR.
        p.cANP = static_cast<int>(pdv::dfe::DigitosComoInteiro(P.Bruto(n_cANP), 64));
    }
    auto& imp = item.Imposto;
    if (const int imposto = A.Em(det, n_imposto).Primeiro(); imposto >= 0) {
        const Grupo I{A, imposto};
        imp.vItem12741 = I.D(n_vItem12741);
        if (const int g = A.Em(imposto, n_ICMS).Primeiro(); g >= 0) {
            const Grupo G{A, g};
            auto& i = imp.ICMS;
            i.orig = C.orig(StrToOrig, G.S(n_Orig));
            i.CST = C.icms(StrToICMSCST, G.S(n_CST));
            if (G.Tem(n_CSOSN)) i.CSOSN = C.csosn(StrToCSOSN, std::to_string(G.I(n_CSOSN)));
            i.pICMS = G.D(n_pICMS);
            i.vICMS = G.D(n_vICMS);
        }
        // Ids stand for whole names, so asking for PIS cannot return PISST.
        if (const int g = A.Em(imposto, n_PIS).Primeiro(); g >= 0) {
            const Grupo G{A, g};
            auto& i = imp.PIS;
            i.CST = C.pis(StrToPISCST, G.S(n_CST));
            i.vBC = G.D(n_vBC);
            i.pPIS = G.D(n_pPIS);
            i.vPIS = G.D(n_vPIS);
            i.qBCProd = G.D(n_qBCProd);
            i.vAliqProd = G.D(n_vAliqProd);
        }
        if (const int g = A.Em(imposto, n_PISST).Primeiro(); g >= 0) {
            const Grupo G{A, g};
            auto& i = imp.PISST;
            i.vBc = G.D(n_vBC);
            i.pPis = G.D(n_pPIS);
            i.qBCProd = G.D(n_qBCProd);
            i.vAliqProd = G.D(n_vAliqProd);
            i.vPIS = G.D(n_vPIS);
        }
        if (const int g = A.Em(imposto, n_COFINS).Primeiro(); g >= 0) {
            const Grupo G{A, g};
            auto& i = imp.COFINS;
            i.CST = C.cofins(StrToCOFINSCST, G.S(n_CST));
            i.vBC = G.D(n_vBC);
            i.pCOFINS = G.D(n_pCOFINS);
            i.qBCProd = G.D(n_qBCProd);
            i.vAliqProd = G.D(n_vAliqProd);
            i.vCOFINS = G.D(n_vCOFINS);
        }
        if (const int g = A.Em(imposto, n_COFINSST).Primeiro(); g >= 0) {
            const Grupo G{A, g};
            auto& i = imp.COFINSST;
            i.vBC = G.D(n_vBC);
            i.pCOFINS = G.D(n_pCOFINS);
            i.qBCProd = G.D(n_qBCProd);
            i.vAliqProd = G.D(n_vAliqProd);
            i.vCOFINS = G.D(n_vCOFINS);
        }
        if (const int g = A.Em(imposto, n_ISSQN).Primeiro(); g >= 0) {
            const Grupo G{A, g};
            auto& i = imp.ISSQN;
            i.vDeducISSQN = G.D(n_vDeducISSQN);
            i.vBC = G.D(n_vBC);
            i.vAliq = G.D(n_vAliq);
            i.vISSQN = G.D(n_vISSQN);
            i.cMunFG = G.I(n_cMunFG);
            i.cListServ = G.S(n_cListServ);
            i.cServTribMun = G.S(n_cServTribMun);
            i.cNatOp = G.I(n_cNatOp);
            i.indIncFisc = C.incentivo(StrToIndIncFisc, std::to_string(G.I(n_indIncFisc)));
        }
    }
}

void TCFeRArvore::LerXml() {
    const std::string& texto = A.Texto();
    const char quote = Achar(texto, "versao='") != std::string_view::npos ? '\'' : '"';

    // True only if some nserieSAT was written without attributes, which is the literal tag that
    // TCFeR searches for before clearing.
    if (A.TemSimples(n_nserieSAT)) CFe.Clear();

    if (const int g = A.Em(-1, n_infCFe).Primeiro(); g >= 0) {
        const Grupo L{A, g};
        const std::string_view bruto = A.Bruto(g);
        CFe.infCFe.ID = pdv::ReplaceAll(pdv::UpperCase(L.Atributo("Id")), "CFE", "");
        if (auto v = AtributoComoNumero(bruto, "versao")) CFe.infCFe.versao = *v;
        const std::string sb = pdv::Trim(L.Atributo("versaoSB"));
        if (pdv::StrIsNumber(sb) && sb.size() <= 9) CFe.infCFe.versaoSB = std::stoi(sb);
        if (auto v = AtributoComoNumero(bruto, "versaoDadosEnt")) CFe.infCFe.versaoDadosEnt = *v;
    }

    if (const int g = A.Em(-1, n_ide).Primeiro(); g >= 0) {
        const Grupo L{A, g};
        auto& ide = CFe.ide;
        ide.cUF = L.I(n_cUF);
        ide.cNF = L.I(n_cNF);
        const std::string mod(L.Bruto(n_mod));
        // The text is already trimmed by Campo. Anything but one to nine digits leaves modelo as
        // it was.
        if (!mod.empty() && pdv::StrIsNumber(mod) && mod.size() <= 9) ide.modelo = std::stoi(mod);
        ide.nserieSAT = L.I(n_nserieSAT);
        ide.nCFe = L.I(n_nCFe);
        ide.SetdEmi(PeloLeitor(tcDatCFe, "dEmi", L.Bruto(n_dEmi)).AsDateTime());
        ide.SethEmi(PeloLeitor(tcHorCFe, "hEmi", L.Bruto(n_hEmi)).AsDateTime());
        ide.cDV = L.I(n_cDV);
        bool ok = true;
        ide.tpAmb = StrToTpAmb(ok, L.S(n_tpAmb));
        ide.CNPJ = L.E(n_CNPJ);
        ide.signAC = L.S(n_signAC);
        ide.assinaturaQRCODE = L.S(n_assinaturaQRCODE);
        ide.numeroCaixa = L.I(n_numeroCaixa);
    }

    if (const int g = A.Em(-1, n_emit).Primeiro(); g >= 0) {
        const Grupo L{A, g};
        auto& e = CFe.Emit;
        // As in TCFeR, a blank field does not erase issuer data that CFe already holds.
        auto manter = [](std::string& campo, const std::string& lido) {
            if (!pdv::TrimView(lido).empty()) campo = lido;
        };
        manter(e.CNPJ, L.CNPJCPF());
        manter(e.xNome, L.S(n_xNome));
        manter(e.xFant, L.S(n_xFant));
        manter(e.IE, L.S(n_IE));
        manter(e.IM, L.S(n_IM));
        bool ok = true;
        if (L.Tem(n_cRegTrib)) e.cRegTrib = StrToCodigoRegTrib(ok, L.S(n_cRegTrib));
        if (L.Tem(n_cRegTribISSQN)) e.cRegTribISSQN = StrToCodigoRegTribISSQN(ok, L.S(n_cRegTribISSQN));
        if (L.Tem(n_indRatISSQN)) e.indRatISSQN = StrToIndRatISSQN(ok, L.S(n_indRatISSQN));
        if (const int ender = A.Em(g, n_enderEmit).Primeiro(); ender >= 0) {
            const Grupo E{A, ender};
            auto& a = e.EnderEmit;
            a.xLgr = E.S(n_xLgr);
            a.nro = E.S(n_nro);
            a.xCpl = E.S(n_xCpl);
            a.xBairro = E.S(n_xBairro);
            a.xMun = E.S(n_xMun);
            a.CEP = E.I(n_CEP);
        }
    }

    if (const int g = A.Em(-1, n_dest).Primeiro(); g >= 0) {
        const Grupo L{A, g};
        CFe.Dest.CNPJCPF = L.CNPJCPF();
        CFe.Dest.xNome = L.S(n_xNome);
    }

    if (const int g = A.Em(-1, n_entrega).Primeiro(); g >= 0) {
        const Grupo L{A, g};
        auto& e = CFe.Entrega;
        e.xLgr = L.S(n_xLgr);
        e.nro = L.S(n_nro);
        e.xCpl = L.S(n_xCpl);
        e.xBairro = L.S(n_xBairro);
        e.xMun = L.S(n_xMun);
        e.UF = L.S(n_UF);
    }

    // Items: the text reader takes each "<det nItem=" up to the next
    // "</det>", from the first one up to the first "<total"; here every det
    // begins so, and holds no other det.
    const auto& dets = A.Dets();
    if (!dets.empty()) {
        const std::string inicio = std::string("<det nItem=") + quote;
        // Every det is checked before the first is added to Det. One that does not start with
        // nItem in the chosen quote style sends the document to the text reader.
        for (const std::uint32_t d : dets) {
            const auto& m = A.M(static_cast<int>(d));
            if (m.vazia || texto.compare(m.s, inicio.size(), inicio) != 0) throw Desvio();
        }
        const std::size_t a = A.M(static_cast<int>(dets.front())).s;
        std::size_t b = texto.size();
        // The limit is the first "total" tag after the first det; an earlier one is passed over.
        // Without one, the items may run to the end of the text.
        for (const std::uint32_t s : A.InicioTotais())
            if (s >= a) {
                b = s;
                break;
            }
        CFe.Det.Reservar(CFe.Det.Count() + static_cast<int>(dets.size()));
        Conversoes conversoes;
        for (const std::uint32_t d : dets) {
            const auto& m = A.M(static_cast<int>(d));
            // 11 is the length of "<det nItem=", which must fit before the limit, and so must the
            // closing tag. A det with a tag inside it whose name begins with "total" therefore
            // ends the items, as it does when TCFeR cuts the text there.
            if (m.s + 11 > b || m.e > b) break;
            // nItem: the attribute's text between the quotes.
            const std::string_view item = A.Bruto(static_cast<int>(d));
            // inicio includes the opening quote, so the number begins right at its length. In a
            // tag with nItem="12", inicio takes 12 characters, the closing quote is at 14 and n is
            // "12".
            const auto q2 = item.find(quote, inicio.size());
            const std::string n(q2 == std::string_view::npos ? std::string_view() : item.substr(inicio.size(), q2 - inicio.size()));
            // TCFeR raises its own error for such a number, so the decision is left to it. Items
            // read before this one are already in Det.
            if (!pdv::StrIsNumber(n) || n.size() > 9) throw Desvio();
            LerItem(CFe.Det.New(), static_cast<int>(d), std::stoi(n), quote, conversoes);
        }
    }

    if (const int g = A.Em(-1, n_total).Primeiro(); g >= 0) {
        const Grupo L{A, g};
        auto& t = CFe.Total;
        t.vCFe = L.D(n_vCFe);
        t.vCFeLei12741 = L.D(n_vCFeLei12741);
        if (const int x = A.Em(g, n_ICMSTot).Primeiro(); x >= 0) {
            const Grupo G{A, x};
            auto& i = t.ICMSTot;
            i.vICMS = G.D(n_vICMS);
            i.vProd = G.D(n_vProd);
            i.vDesc = G.D(n_vDesc);
            i.vPIS = G.D(n_vPIS);
            i.vCOFINS = G.D(n_vCOFINS);
            i.vPISST = G.D(n_vPISST);
            i.vCOFINSST = G.D(n_vCOFINSST);
            i.vOutro = G.D(n_vOutro);
        }
        if (const int x = A.Em(g, n_ISSQNtot).Primeiro(); x >= 0) {
            const Grupo G{A, x};
            auto& s = t.ISSQNtot;
            s.vBC = G.D(n_vBC);
            s.vISS = G.D(n_vISS);
            s.vPIS = G.D(n_vPIS);
            s.vCOFINS = G.D(n_vCOFINS);
            s.vPISST = G.D(n_vPISST);
            s.vCOFINSST = G.D(n_vCOFINSST);
        }
        if (const int x = A.Em(g, n_DescAcrEntr).Primeiro(); x >= 0) {
            const Grupo G{A, x};
            t.DescAcrEntr.vDescSubtot = G.D(n_vDescSubtot);
            t.DescAcrEntr.vAcresSubtot = G.D(n_vAcresSubtot);
        }
    }

    if (const int g = A.Em(-1, n_pgto).Primeiro(); g >= 0) {
        const Grupo L{A, g};
        CFe.Pagto.vTroco = L.D(n_vTroco);
        // Payments are appended in document order. vTroco comes from pgto itself, and the fields
        // below from one MP each.
        const auto mps = A.Em(g, n_MP);
        for (auto x = mps.b; x != mps.e; ++x) {
            const Grupo G{A, static_cast<int>(*x)};
            auto& mp = CFe.Pagto.New();
            bool ok = true;
            mp.cMP = StrToCodigoMP(ok, G.S(n_cMP));
            mp.vMP = G.D(n_vMP);
            mp.cAdmC = G.I(n_cAdmC);
            if (CFe.infCFe.versao.raw() >= 900) mp.cAut = G.S(n_cAut);
        }
    }

    if (const int g = A.Em(-1, n_infAdic).Primeiro(); g >= 0) {
        const Grupo L{A, g};
        CFe.InfAdic.infCpl = L.S(n_infCpl);
        // 700 is layout 0.07. The observations go to both lists here, whereas the later block for
        // 0.08 and up fills only CFe.obsFisco.
        if (CFe.infCFe.versao.raw() <= 700) {
            const auto obs = A.Em(g, n_obsFisco);
            for (auto x = obs.b; x != obs.e; ++x) {
                const Grupo G{A, static_cast<int>(*x)};
                auto& o = CFe.InfAdic.obsFisco.New();
                o.xCampo = G.Atributo("xCampo");
                o.xTexto = G.S(n_xTexto);
                CFe.obsFisco.New() = o;
            }
        }
    }

    if (CFe.infCFe.versao.raw() >= 800) {
        // With -1 the whole text is searched, so an obsFisco is found at any depth, inside infAdic
        // as well.
        const auto obs = A.Em(-1, n_obsFisco);
        for (auto x = obs.b; x != obs.e; ++x) {
            const Grupo G{A, static_cast<int>(*x)};
            auto& o = CFe.obsFisco.New();
            o.xCampo = G.Atributo("xCampo");
            o.xTexto = G.S(n_xTexto);
        }
    }

    // The first match in the whole text is taken, independent of where the signature stands.
    CFe.signature.URI = AtributoNoTexto(texto, "Reference URI=");
    const Grupo T{A, -1};
    // Missing signature elements read as empty strings, so application data without a signature
    // ends here normally.
    CFe.signature.DigestValue = T.S(n_DigestValue);
    CFe.signature.SignatureValue = T.S(n_SignatureValue);
    CFe.signature.X509Certificate = T.S(n_X509Certificate);
}

}  // namespace pdv::sat::cfe
