/*
 * Converts a document between XML text and an INI or JSON text, in both directions, through an
 * intermediate tree of No nodes. One step builds the tree from the source text and another writes
 * it out in the target format. INI and JSON mark attributes with "@" and an element's own text
 * with "#text"; repeated elements become "name(n)" in INI and a list in JSON. Children and
 * attributes read from INI or JSON enter through NovoFilho and NovoAtributo, which check them
 * before they can reach the XML writer. Rule violations found here are raised as EKitNFeException
 * through Falha.
 */
#include "nfe_componente/KitNFe.IniJson.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "dfe/KitDFe.Excecoes.h"
#include "nfe/KitXmlDocument.h"
#include "platform/kit/KitStr.h"

namespace pdv::dfe {

namespace {

// NF-e documents nest about eight levels deep; the bound keeps a hostile text
// from exhausting the stack of the recursive steps below.
constexpr int kProfundidadeMaxima = 32;
// Bounds both INI indices and the length of JSON lists. NomeEIndice also limits an index to four
// digits, so a larger bound needs that check changed too.
constexpr int kIndiceMaximo = 9999;

// The noreturn mark matters: TextoJson ends in a call to this instead of a return.
[[noreturn]] void Falha(const std::string& motivo) { throw EKitNFeException(motivo); }

// An element of the document: attributes (namespace declarations included,
// as "xmlns"), its own text, and its children. indice is the 1-based place
// among siblings of the same name as the INI gave it (0: not repeated).
struct No {
    std::string nome;
    std::vector<std::pair<std::string, std::string>> atributos;
    std::string texto;
    bool simples = false;  // read as a key (INI) or a string (JSON)
    int indice = 0;
    // Owns the children. porChave holds plain pointers to the same nodes, which stay valid when
    // this vector grows because each node has its own allocation. DoXml fills only this vector, so
    // porChave and indexado are empty in a tree read from XML.
    std::vector<std::unique_ptr<No>> filhos;
    // Children by name and index, and whether a name came with an index,
    // so a text with many fields is checked without quadratic scans.
    std::map<std::pair<std::string, int>, No*> porChave;
    std::map<std::string, bool> indexado;

    // A field: text only, written as a key or a plain string.
    bool ehCampo() const { return filhos.empty() && atributos.empty(); }
};

// Accepts ASCII names of 1 to 64 characters that start with a letter or underscore. Names go into
// the XML unescaped, and "/", "(" and "=" are INI syntax, so letting more characters through here
// would affect both formats. A colon is refused as well, which is why NovoAtributo handles
// "xmlns:" itself.
bool NomeValido(const std::string& n) {
    if (n.empty() || n.size() > 64) return false;
    auto letra = [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (!letra(static_cast<unsigned char>(n[0]))) return false;
    return std::all_of(n.begin() + 1, n.end(), [&](char ch) {
        const unsigned char c = static_cast<unsigned char>(ch);
        return letra(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
}

void ExigeNome(const std::string& n, const std::string& onde) {
    if (!NomeValido(n)) Falha("Nome de campo inválido" + onde + ": \"" + n + "\"");
}

// Text an XML 1.0 document can carry: valid UTF-8, no control characters
// other than tab and line breaks.
void ExigeTexto(const std::string& s, const std::string& onde) {
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int extra = 0;
        unsigned cp = 0;
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') Falha("Caractere de controle no texto" + onde);
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0) extra = 1, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0) extra = 2, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0) extra = 3, cp = c & 0x07;
        else Falha("Texto não está em UTF-8" + onde);
        // Checked before the continuation bytes are read, so a sequence cut off at the end of the
        // text never indexes past it.
        if (i + static_cast<size_t>(extra) >= s.size()) Falha("Texto não está em UTF-8" + onde);
        for (int k = 1; k <= extra; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((d & 0xC0) != 0x80) Falha("Texto não está em UTF-8" + onde);
            // Each continuation byte adds six bits: C3 A9 starts with cp = 3, then (3 << 6) | 0x29
            // gives 0xE9, "é".
            cp = (cp << 6) | (d & 0x3F);
        }
        // Smallest code point allowed for each count of extra bytes, which refuses overlong forms:
        // C0 AF decodes to 0x2F, below the 0x80 required with one extra byte. The test below also
        // refuses surrogates, values past 0x10FFFF and two code points XML excludes.
        static constexpr unsigned kMinimo[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMinimo[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF)
            Falha("Texto não está em UTF-8" + onde);
        i += static_cast<size_t>(extra) + 1;
    }
}

// ---- XML text to the tree ----

std::unique_ptr<No> DoXml(pdv::nfe::TKitXmlNode& x, int profundidade) {
    if (profundidade > kProfundidadeMaxima) Falha("XML com grupos aninhados demais");
    auto n = std::make_unique<No>();
    n->nome = x.Name();
    // Namespace declarations are kept apart from attributes by the XML node, but the tree holds
    // both in one list, declarations first, so the writers need no special case for them.
    for (pdv::nfe::TKitXmlNamespace* ns : x.Namespaces())
        n->atributos.emplace_back(ns->Prefixo().empty() ? "xmlns" : "xmlns:" + ns->Prefixo(), ns->Content());
    for (pdv::nfe::TKitXmlAttribute* a : x.Attributes()) n->atributos.emplace_back(a->Name(), a->Content());
    bool temElementos = false;
    for (pdv::nfe::TKitXmlNode* c : x.Childrens())
        if (c->NodeType() == pdv::nfe::ntElement) {
            temElementos = true;
            n->filhos.push_back(DoXml(*c, profundidade + 1));
        }
    // Blanks between the groups of an indented text are not content.
    if (!temElementos) n->texto = x.Content();
    return n;
}

std::unique_ptr<No> ArvoreDoXml(const std::string& xml) {
    pdv::nfe::TKitXmlDocument doc;
    doc.LoadFromXml(xml);
    if (!doc.Root()) Falha("XML sem elemento raiz");
    // The root counts as level 1, as it does in DoJson and in the segments of an INI section path.
    return DoXml(*doc.Root(), 1);
}

// ---- the tree to XML text ----

void EscapaXml(const std::string& s, bool atributo, std::string& out) {
    // An XML parser turns a raw carriage return into a line feed, and raw tabs or line breaks
    // inside an attribute into spaces. Writing them as character references lets them survive the
    // next read. Quotes need escaping only within attributes, which ParaXml delimits with double
    // quotes.
    for (char c : s) switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += atributo ? "&quot;" : "\""; break;
            case '\r': out += "&#13;"; break;
            case '\n': out += atributo ? "&#10;" : "\n"; break;
            case '\t': out += atributo ? "&#9;" : "\t"; break;
            default: out += c;
        }
}

// Children of one name keep the order of their indices, at the place where
// that name first appears.
std::vector<const No*> EmOrdem(const No& n) {
    std::vector<std::string> nomes;
    std::map<std::string, std::vector<const No*>> grupos;
    for (const auto& f : n.filhos) {
        auto& g = grupos[f->nome];
        if (g.empty()) nomes.push_back(f->nome);
        g.push_back(f.get());
    }
    std::vector<const No*> r;
    r.reserve(n.filhos.size());
    for (const std::string& nome : nomes) {
        auto& g = grupos[nome];
        // The comparison is numeric, so det(10) follows det(2). Children read as det(2), total,
        // det(1) come out as det(1), det(2), total.
        std::stable_sort(g.begin(), g.end(), [](const No* a, const No* b) { return a->indice < b->indice; });
        r.insert(r.end(), g.begin(), g.end());
    }
    return r;
}

// Writes attributes, own text and then children, recursively. An empty element gets an opening and
// a closing tag, not the short form. Names are copied as they are, so they must have passed
// ExigeNome before.
void ParaXml(const No& n, std::string& out) {
    out += '<';
    out += n.nome;
    for (const auto& [nome, valor] : n.atributos) {
        out += ' ';
        out += nome;
        out += "=\"";
        EscapaXml(valor, true, out);
        out += '"';
    }
    out += '>';
    EscapaXml(n.texto, false, out);
    for (const No* f : EmOrdem(n)) ParaXml(*f, out);
    out += "</";
    out += n.nome;
    out += '>';
}

std::string XmlDaArvore(const No& raiz) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    ParaXml(raiz, out);
    return out;
}

// Adds a child read from INI or JSON, refusing what the XML could not hold
// or the reader could not tell apart.
No& NovoFilho(No& pai, const std::string& nome, int indice, bool simples, const std::string& onde) {
    ExigeNome(nome, onde);
    // The first use of a name under this parent settles whether it carries an index; emplace
    // leaves an existing entry alone, so later uses are compared with that first one. "det"
    // followed by "det(1)" is refused, while gaps such as det(1), det(5) are accepted.
    const auto [visto, novo] = pai.indexado.emplace(nome, indice != 0);
    if (!novo && visto->second != (indice != 0))
        Falha("\"" + nome + "\" aparece com e sem índice em \"" + pai.nome + "\"" + onde);
    // Fields and groups share this map, so a key with the name and index of an existing group is
    // refused too.
    if (pai.porChave.count({nome, indice})) Falha("\"" + nome + "\" repetido em \"" + pai.nome + "\"" + onde);
    if (pai.filhos.size() >= 100000) Falha("Grupo \"" + pai.nome + "\" com campos demais" + onde);
    pai.filhos.push_back(std::make_unique<No>());
    No& f = *pai.filhos.back();
    pai.porChave[{nome, indice}] = &f;
    f.nome = nome;
    f.indice = indice;
    f.simples = simples;
    return f;
}

void NovoAtributo(No& n, const std::string& nome, const std::string& valor, const std::string& onde) {
    const bool ns = nome == "xmlns" || nome.rfind("xmlns:", 0) == 0;
    // For "xmlns:ds" only "ds" is checked, since NomeValido takes no colon; a bare "xmlns" is
    // checked whole.
    ExigeNome(ns && nome != "xmlns" ? nome.substr(6) : nome, onde);
    if (n.atributos.size() >= 64) Falha("Atributos demais em \"" + n.nome + "\"" + onde);
    // A linear scan is enough here, as the limit above keeps the list at 64 entries or fewer.
    for (const auto& a : n.atributos)
        if (a.first == nome) Falha("Atributo \"" + nome + "\" repetido em \"" + n.nome + "\"" + onde);
    ExigeTexto(valor, onde);
    n.atributos.emplace_back(nome, valor);
}

// ---- INI ----

std::string EscapaIni(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // Blanks at either end would be lost by editors and by trimming.
        const bool borda = c == ' ' && (i == 0 || i + 1 == s.size());
        // Escaping line breaks keeps a value on its single INI line, and escaping the backslash
        // keeps DesescapaIni unambiguous. " a" becomes "\x20a" and a tab becomes "\x09". Bytes
        // from 0x80 up pass unchanged, so UTF-8 text remains readable.
        if (c < 0x20 || c == '\\' || borda) {
            r += "\\x";
            r += hex[c >> 4];
            r += hex[c & 15];
        } else {
            r += static_cast<char>(c);
        }
    }
    return r;
}

std::string DesescapaIni(const std::string& s, const std::string& onde) {
    auto valor = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            r += s[i];
            continue;
        }
        // The only escape is a backslash, "x" and two hex digits of either case; anything else
        // after a backslash is an error. "\x5C" gives 5 * 16 + 12 = 92, the backslash itself. The
        // result may hold any byte, so the caller runs ExigeTexto on it afterwards.
        if (i + 3 >= s.size() || s[i + 1] != 'x' || valor(s[i + 2]) < 0 || valor(s[i + 3]) < 0)
            Falha("Sequência de escape inválida (use \\xHH)" + onde);
        r += static_cast<char>(valor(s[i + 2]) * 16 + valor(s[i + 3]));
        i += 3;
    }
    return r;
}

// Section or key name of a child, with the index added only when siblings share the name. contagem
// must come from the same parent, because at() throws for a name not counted.
std::string Segmento(const No& n, const std::map<std::string, int>& contagem) {
    if (contagem.at(n.nome) <= 1) return n.nome;
    return n.nome + "(" + std::to_string(n.indice) + ")";
}

void ParaIni(No& n, const std::string& caminho, std::string& out) {
    std::map<std::string, int> contagem, vistos;
    for (const auto& f : n.filhos) ++contagem[f->nome];
    // Numbers the children per name in document order, which is why the node isn't const. Children
    // det, det, total get 1, 2 and 1, and are written as det(1), det(2) and total.
    for (auto& f : n.filhos) f->indice = ++vistos[f->nome];

    out += "[" + caminho + "]\n";
    for (const auto& [nome, valor] : n.atributos) out += "@" + nome + "=" + EscapaIni(valor) + "\n";
    if (!n.texto.empty() && !n.ehCampo()) out += "#text=" + EscapaIni(n.texto) + "\n";
    // Fields must all be written before the first subgroup: a key belongs to the latest section
    // header, so one written after the recursion would be read back into the child's section.
    for (const auto& f : n.filhos)
        if (f->ehCampo()) out += Segmento(*f, contagem) + "=" + EscapaIni(f->texto) + "\n";
    for (const auto& f : n.filhos)
        if (!f->ehCampo()) ParaIni(*f, caminho + "/" + Segmento(*f, contagem), out);
}

// "det(12)" -> ("det", 12); "prod" -> ("prod", 0).
std::pair<std::string, int> NomeEIndice(const std::string& seg, const std::string& onde) {
    const size_t p = seg.find('(');
    if (p == std::string::npos) return {seg, 0};
    if (seg.back() != ')' || p + 2 >= seg.size()) Falha("Índice inválido em \"" + seg + "\"" + onde);
    const std::string num = seg.substr(p + 1, seg.size() - p - 2);
    // At most four digits reach stoi, so it can't overflow. Index 0 is refused below because 0
    // marks a name without index in the tree.
    if (num.size() > 4 || !std::all_of(num.begin(), num.end(), [](char c) { return c >= '0' && c <= '9'; }))
        Falha("Índice inválido em \"" + seg + "\"" + onde);
    const int i = std::stoi(num);
    if (i < 1 || i > kIndiceMaximo) Falha("Índice inválido em \"" + seg + "\"" + onde);
    return {seg.substr(0, p), i};
}

std::unique_ptr<No> ArvoreDoIni(const std::string& ini) {
    std::unique_ptr<No> raiz;
    std::set<std::string> secoes;
    No* atual = nullptr;
    size_t pos = 0;
    int linha = 0;
    while (pos < ini.size()) {
        size_t fim = ini.find('\n', pos);
        if (fim == std::string::npos) fim = ini.size();
        std::string l = ini.substr(pos, fim - pos);
        pos = fim + 1;
        ++linha;
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (linha == 1 && l.rfind("\xEF\xBB\xBF", 0) == 0) l.erase(0, 3);
        const std::string onde = " (linha " + std::to_string(linha) + ")";
        // The trimmed copy serves to recognise blank lines, comments and headers; fields are cut
        // from the untrimmed line, so blanks around a value are kept as part of it.
        const std::string t = TrimWhitespace(l);
        if (t.empty() || t[0] == ';') continue;
        if (t[0] == '[') {
            if (t.back() != ']') Falha("Seção sem \"]\"" + onde);
            const std::string caminho = t.substr(1, t.size() - 2);
            if (!secoes.insert(caminho).second) Falha("Seção [" + caminho + "] repetida" + onde);
            std::vector<std::string> segs;
            for (size_t i = 0;;) {
                const size_t b = caminho.find('/', i);
                segs.push_back(caminho.substr(i, b == std::string::npos ? std::string::npos : b - i));
                if (b == std::string::npos) break;
                i = b + 1;
            }
            if (static_cast<int>(segs.size()) > kProfundidadeMaxima) Falha("Seção com grupos aninhados demais" + onde);
            // The first section names the root, and each later path must begin with that name.
            // This segment doesn't go through NomeEIndice, so an index on the root fails as an
            // invalid name.
            if (!raiz) {
                ExigeNome(segs[0], onde);
                raiz = std::make_unique<No>();
                raiz->nome = segs[0];
            } else if (segs[0] != raiz->nome) {
                Falha("Seção [" + caminho + "] fora do documento [" + raiz->nome + "]" + onde);
            }
            No* n = raiz.get();
            // Walks down from the root and creates the groups that don't exist yet, so
            // [NFe/infNFe/det(1)] may come before [NFe/infNFe]. A group created this way takes its
            // place among its siblings at that first mention.
            for (size_t s = 1; s < segs.size(); ++s) {
                const auto [nome, indice] = NomeEIndice(segs[s], onde);
                const auto it = n->porChave.find({nome, indice});
                No* achado = it == n->porChave.end() ? nullptr : it->second;
                // A key holds text only; the opposite clash, a key named like an existing section,
                // is caught by NovoFilho.
                if (achado && achado->simples)
                    Falha("\"" + nome + "\" é um campo e não pode ser uma seção" + onde);
                n = achado ? achado : &NovoFilho(*n, nome, indice, false, onde);
            }
            atual = n;
            continue;
        }
        const size_t igual = l.find('=');
        if (igual == std::string::npos) Falha("Linha do INI inválida" + onde + ": " + t.substr(0, 60));
        if (!atual) Falha("Campo fora de uma seção" + onde);
        const std::string chave = TrimWhitespace(l.substr(0, igual));
        const std::string valor = DesescapaIni(l.substr(igual + 1), onde);
        ExigeTexto(valor, onde);
        if (chave.size() > 1 && chave[0] == '@') {
            NovoAtributo(*atual, chave.substr(1), valor, onde);
        } else if (chave == "#text") {
            if (!atual->texto.empty()) Falha("\"#text\" repetido" + onde);
            atual->texto = valor;
        } else {
            const auto [nome, indice] = NomeEIndice(chave, onde);
            NovoFilho(*atual, nome, indice, true, onde).texto = valor;
        }
    }
    if (!raiz) Falha("INI sem nenhuma seção de documento");
    return raiz;
}

// ---- JSON ----

using Json = nlohmann::ordered_json;

// Returns the node as an object: "@" attributes, "#text", then children. XML names can't begin
// with "@" or "#", so these keys never collide with a child. The ordered Json type keeps keys as
// inserted; the default one would sort them and change the order of the elements.
Json ParaJson(const No& n) {
    Json o = Json::object();
    for (const auto& [nome, valor] : n.atributos) o["@" + nome] = valor;
    if (!n.texto.empty()) o["#text"] = n.texto;
    std::map<std::string, int> contagem;
    for (const auto& f : n.filhos) ++contagem[f->nome];
    for (const auto& f : n.filhos) {
        Json v = f->ehCampo() ? Json(f->texto) : ParaJson(*f);
        // Indexing creates a null entry that push_back turns into a list, so repeated elements
        // gather where the name first appeared. A name that occurs once is written without a list.
        if (contagem[f->nome] > 1) o[f->nome].push_back(std::move(v));
        else o[f->nome] = std::move(v);
    }
    return o;
}

std::string TextoJson(const Json& v, const std::string& onde) {
    if (v.is_string()) return v.get<std::string>();
    // Numbers become the text the library prints for them: 12 gives "12", but 10.50 gives "10.5",
    // so digits that must be kept exactly have to arrive as a string. Booleans and null are
    // refused.
    if (v.is_number_integer() || v.is_number_unsigned()) return v.dump();
    if (v.is_number_float()) return v.dump();
    Falha("Valor de " + onde + " deve ser texto ou número");
}

void DoJson(No& n, const Json& o, int profundidade) {
    if (profundidade > kProfundidadeMaxima) Falha("JSON com grupos aninhados demais");
    for (auto it = o.begin(); it != o.end(); ++it) {
        const std::string& chave = it.key();
        const Json& v = it.value();
        const std::string onde = " (em \"" + n.nome + "/" + chave + "\")";
        if (chave.size() > 1 && chave[0] == '@') {
            NovoAtributo(n, chave.substr(1), TextoJson(v, "\"" + chave + "\""), onde);
            continue;
        }
        if (chave == "#text") {
            n.texto = TextoJson(v, "\"#text\"");
            ExigeTexto(n.texto, onde);
            continue;
        }
        // Adds one value as a child: an object becomes a group and is read recursively, anything
        // else a field through TextoJson.
        auto um = [&](const Json& item, int indice) {
            if (item.is_object()) {
                DoJson(NovoFilho(n, chave, indice, false, onde), item, profundidade + 1);
            } else {
                No& f = NovoFilho(n, chave, indice, true, onde);
                f.texto = TextoJson(item, "\"" + chave + "\"");
                ExigeTexto(f.texto, onde);
            }
        };
        // List items get indices from 1, matching the INI form, and a single value gets 0. An
        // empty list adds no child.
        if (v.is_array()) {
            if (v.size() > static_cast<size_t>(kIndiceMaximo)) Falha("Lista longa demais" + onde);
            int i = 0;
            for (const Json& item : v) {
                if (item.is_array()) Falha("Lista dentro de lista" + onde);
                um(item, ++i);
            }
        } else {
            um(v, 0);
        }
    }
}

}  // namespace

std::string XmlParaIni(const std::string& xml) {
    auto raiz = ArvoreDoXml(xml);
    std::string out;
    ParaIni(*raiz, raiz->nome, out);
    return out;
}

std::string IniParaXml(const std::string& ini) { return XmlDaArvore(*ArvoreDoIni(ini)); }

std::string XmlParaJson(const std::string& xml) {
    auto raiz = ArvoreDoXml(xml);
    Json doc = Json::object();
    doc[raiz->nome] = ParaJson(*raiz);
    return doc.dump(2);
}

std::string JsonParaXml(const std::string& json) {
    Json doc;
    try {
        // The parser refuses a nesting deeper than the documents have before
        // building it.
        doc = Json::parse(json, [](int profundidade, Json::parse_event_t, Json&) {
            if (profundidade > kProfundidadeMaxima + 2) throw EKitNFeException("JSON com grupos aninhados demais");
            return true;
        });
    } catch (const Json::exception& e) {
        Falha(std::string("JSON inválido: ") + e.what());
    }
    // The order of these tests matters, since begin() is only dereferenced once doc is known to be
    // an object with exactly one entry. The key of that entry becomes the root element's name.
    if (!doc.is_object() || doc.size() != 1 || !doc.begin().value().is_object())
        Falha("JSON deve ter um único objeto raiz com o documento, como {\"NFe\": {...}}");
    No raiz;
    raiz.nome = doc.begin().key();
    ExigeNome(raiz.nome, " (raiz do JSON)");
    DoJson(raiz, doc.begin().value(), 1);
    return XmlDaArvore(raiz);
}

}  // namespace pdv::dfe
