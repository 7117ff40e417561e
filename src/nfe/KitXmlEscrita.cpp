/*
 * Builds an XML tree in arena blocks and writes it out by a recursive walk. Names and contents are
 * copied into the arena before a node keeps a view of them, so a caller's buffer may go after each
 * call. Elements start detached and are linked by AppendChild or SetRoot; Xml, XmlDosFilhos and
 * OuterXml write what is linked at that moment. Text is escaped when added, attribute values only
 * when written, since their form depends on which call writes them. After Clear, pointers and
 * views obtained earlier must not be used.
 */
#include "nfe/KitXmlEscrita.h"

#include <cstring>
#include <new>

#include "nfe/KitXmlDocument.h"
#include "platform/kit/KitStr.h"

namespace pdv::nfe {

namespace {

constexpr std::size_t kBloco = 64 * 1024;

// Lets callers copy a plain string whole. For attributes it also reports bytes from 0x80 up, which
// Escapar may still pass through unchanged, so true means "may need work".
bool PrecisaEscapar(std::string_view s, bool atributo) {
    for (const unsigned char c : s) {
        if (c == '&' || c == '<' || c == '>' || c == '\r') return true;
        if (atributo && (c == '"' || c == '\n' || c == '\t' || c >= 0x80)) return true;
    }
    return false;
}

// Digits come out lowest first and are written back in reverse: 0xE3 fills buf with '3', 'E' and
// gives "&#xE3;". The do-while makes zero yield one digit, and eight places hold any 32-bit value.
void Hex(std::string& out, std::uint32_t v) {
    static constexpr char kDig[] = "0123456789ABCDEF";
    char buf[8];
    int n = 0;
    do {
        buf[n++] = kDig[v & 0xF];
        v >>= 4;
    } while (v);
    out += "&#x";
    while (n) out += buf[--n];
    out += ';';
}

// What libxml2 writes for a text node (atributo false) or an attribute value.
void Escapar(std::string_view s, bool atributo, std::string& out, bool referencias = true) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        switch (c) {
        case '&': out += "&amp;"; continue;
        case '<': out += "&lt;"; continue;
        case '>': out += "&gt;"; continue;
        case '\r': out += "&#13;"; continue;
        default: break;
        }
        // With referencias false, bytes from 0x80 up pass through here one at a time, which keeps
        // UTF-8 sequences intact.
        if (!atributo || (c != '"' && c != '\n' && c != '\t' && (c < 0x80 || !referencias))) {
            out += static_cast<char>(c);
            continue;
        }
        if (c == '"') { out += "&quot;"; continue; }
        if (c == '\n') { out += "&#10;"; continue; }
        if (c == '\t') { out += "&#9;"; continue; }
        // A character beyond ASCII, as a reference to its code point.
        std::uint32_t v = 0;
        int extra = 0;
        // The lead byte gives its low bits and the number of continuation bytes. C3 A3 starts as v
        // = 3, extra = 1, then (3 << 6) | 0x23 = 0xE3.
        if (c >= 0xF0) { v = c & 0x07; extra = 3; }
        else if (c >= 0xE0) { v = c & 0x0F; extra = 2; }
        else if (c >= 0xC0) { v = c & 0x1F; extra = 1; }
        else { v = c; }
        // Advances i over the continuation bytes so the outer loop doesn't see them again; the
        // size check stops at a cut sequence.
        for (int k = 0; k < extra && i + 1 < s.size(); ++k) v = (v << 6) | (static_cast<unsigned char>(s[++i]) & 0x3F);
        Hex(out, v);
    }
}

// A namespace URI between quotes as libxml2 quotes it.
void Aspas(std::string& out, std::string_view s) {
    // Double quotes are preferred, single ones serve a value holding only double quotes, and with
    // both kinds the inner double quotes become references.
    const bool dupla = s.find('"') != std::string_view::npos;
    if (!dupla) {
        out += '"';
        out += s;
        out += '"';
    } else if (s.find('\'') == std::string_view::npos) {
        out += '\'';
        out += s;
        out += '\'';
    } else {
        out += '"';
        for (const char c : s) {
            if (c == '"') out += "&quot;";
            else out += c;
        }
        out += '"';
    }
}

}  // namespace

// ---- document -------------------------------------------------------------

void* TKitXmlEscrita::Reservar(std::size_t bytes, std::size_t alinhamento) {
    // Padding up to the next aligned address: at an address with remainder 5 for alignment 8, (8 -
    // 5) % 8 = 3. The outer modulo turns a full step into 0.
    std::size_t ajuste = (alinhamento - reinterpret_cast<std::uintptr_t>(FLivre) % alinhamento) % alinhamento;
    if (!FLivre || bytes + ajuste > FRestante) {
        // The extra alinhamento bytes leave room for the padding computed again below. What
        // remained of the previous block is not used again.
        const std::size_t tam = std::max(kBloco, bytes + alinhamento);
        FBlocos.push_back(std::make_unique<std::byte[]>(tam));
        FLivre = FBlocos.back().get();
        FRestante = tam;
        ajuste = (alinhamento - reinterpret_cast<std::uintptr_t>(FLivre) % alinhamento) % alinhamento;
    }
    std::byte* p = FLivre + ajuste;
    FLivre = p + bytes;
    FRestante -= bytes + ajuste;
    return p;
}

std::string_view TKitXmlEscrita::Copiar(std::string_view s) {
    if (s.empty()) return {};
    char* p = static_cast<char*>(Reservar(s.size(), 1));
    std::memcpy(p, s.data(), s.size());
    return {p, s.size()};
}

std::string_view TKitXmlEscrita::CopiarEscapado(std::string_view s, bool atributo) {
    const bool valido = pdv::IsValidUtf8(s);
    if (valido && !PrecisaEscapar(s, atributo)) return Copiar(s);
    FTemp.clear();
    if (valido) {
        Escapar(s, atributo, FTemp);
    } else {
        const std::string u = pdv::DecodeToUtf8(std::string(s));
        Escapar(u, atributo, FTemp);
    }
    // FTemp is overwritten by the next call, so the result has to move into the arena.
    return Copiar(FTemp);
}

// The element keeps nome as a view, so callers pass one already in the arena. No destructor is
// ever run; the members are only views, pointers and plain values.
TKitXmlElemento* TKitXmlEscrita::Novo(TKitXmlElemento::Tipo tipo, std::string_view nome) {
    void* p = Reservar(sizeof(TKitXmlElemento), alignof(TKitXmlElemento));
    return new (p) TKitXmlElemento(this, tipo, nome);
}

TKitXmlElementoPtr TKitXmlEscrita::CreateElement(std::string_view name, std::string_view ns, std::string_view prefix) {
    if (pdv::TrimView(name).empty()) throw EKitXmlException("O nome do nó não pode ser vazio.");
    TKitXmlElemento* e = Novo(TKitXmlElemento::Tipo::Elemento, Copiar(name));
    // Start and end tag together: "ide" gives 2 * 3 + 5 = 11, the length of "<ide></ide>".
    FEstimativa += 2 * name.size() + 5;
    if (!ns.empty()) e->SetNamespace(ns, prefix);
    return TKitXmlElementoPtr(e);
}

TKitXmlElemento* TKitXmlEscrita::SetRoot(TKitXmlElementoPtr node) {
    FRaiz = node.release();
    if (FRaiz) FRaiz->FAnexado = true;
    return FRaiz;
}

void TKitXmlEscrita::Clear() {
    FRaiz = nullptr;
    // Keeps the first block for reuse. It is at least kBloco long, so FRestante can be set to that
    // even when the block was made larger.
    if (FBlocos.size() > 1) FBlocos.erase(FBlocos.begin() + 1, FBlocos.end());
    FLivre = FBlocos.empty() ? nullptr : FBlocos.front().get();
    FRestante = FBlocos.empty() ? 0 : kBloco;
    FEstimativa = 0;
}

std::string TKitXmlEscrita::Xml() const {
    if (!FRaiz) return {};
    std::string out;
    // The estimate is only a reservation: it leaves out attribute escapes and counts elements
    // never attached. The string still grows when needed.
    out.reserve(FEstimativa + 1);
    FRaiz->Escrever(out, true);
    out += '\n';
    return out;
}

std::string TKitXmlEscrita::XmlDosFilhos() const {
    std::string out;
    if (!FRaiz) return out;
    out.reserve(FEstimativa);
    // Passing true gives the same bytes as inside Xml(), but the root's own tags, its declarations
    // and the final newline are absent.
    for (const TKitXmlElemento* c = FRaiz->FPrimeiro; c; c = c->FProximo) c->Escrever(out, true);
    return out;
}

// ---- element --------------------------------------------------------------

void TKitXmlElemento::Acrescentar(TKitXmlElemento* filho) {
    filho->FAnexado = true;
    // FUltimo makes appending constant time and keeps document order. Each element has a single
    // FProximo, so it can sit in one child list only.
    if (FUltimo) FUltimo->FProximo = filho;
    else FPrimeiro = filho;
    FUltimo = filho;
}

TKitXmlElemento* TKitXmlElemento::AddChild(std::string_view name, std::string_view ns, std::string_view prefix) {
    return AppendChild(FDoc->CreateElement(name, ns, prefix));
}

TKitXmlElemento* TKitXmlElemento::AppendChild(TKitXmlElementoPtr node) {
    if (!node) return nullptr;
    // An element already linked, or made by another TKitXmlEscrita whose arena holds its memory,
    // is refused before anything changes.
    if (node->FAnexado || node->FDoc != FDoc || node.get() == this)
        throw EKitXmlException("Erro ao adicionar o nó");
    TKitXmlElemento* n = node.release();
    Acrescentar(n);
    return n;
}

void TKitXmlElemento::SetAttribute(std::string_view name, std::string_view value) {
    const std::string_view v = pdv::IsValidUtf8(value) ? FDoc->Copiar(value) : FDoc->Copiar(pdv::DecodeToUtf8(value));
    // Four more bytes for the space, the equals sign and two quotes. Replacing a value adds to the
    // estimate again.
    FDoc->FEstimativa += name.size() + v.size() + 4;
    for (Atributo* a = FAtributos; a; a = a->prox)
        if (a->nome == name) {
            // The attribute keeps its first position; the former value's bytes stay in the arena
            // until Clear.
            a->valor = v;
            return;
        }
    auto* a = new (FDoc->Reservar(sizeof(Atributo), alignof(Atributo))) Atributo{FDoc->Copiar(name), v, nullptr};
    if (FUltimoAtributo) FUltimoAtributo->prox = a;
    else FAtributos = a;
    FUltimoAtributo = a;
}

void TKitXmlElemento::SetNamespace(std::string_view href, std::string_view prefix) {
    // Only the test trims href; the stored URI keeps its blanks, while the prefix is stored
    // trimmed.
    if (pdv::TrimView(href).empty()) throw EKitXmlException("Erro Namespace não pode ser vazio ou nulo");
    const std::string_view p = pdv::TrimView(prefix);
    const std::string u = pdv::DecodeToUtf8(std::string(href));
    FDoc->FEstimativa += u.size() + p.size() + 10;
    auto* a = new (FDoc->Reservar(sizeof(Atributo), alignof(Atributo))) Atributo{FDoc->Copiar(p), FDoc->Copiar(u), nullptr};
    if (FUltimoNamespace) FUltimoNamespace->prox = a;
    else FNamespaces = a;
    FUltimoNamespace = a;
}

void TKitXmlElemento::SetContent(std::string_view value) {
    const auto start = value.find("<![CDATA[");
    if (start != std::string_view::npos) {
        // Skips the nine characters of the marker: "<![CDATA[a<b]]>" has from = 9 and end = 12,
        // giving "a<b". Without a closing mark the rest of the value is taken. The content stays
        // unescaped.
        const auto from = start + 9;
        const auto end = value.find("]]>", from);
        const std::string_view dentro = value.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
        const std::string_view c = pdv::IsValidUtf8(dentro) ? FDoc->Copiar(dentro)
                                                            : FDoc->Copiar(pdv::DecodeToUtf8(std::string(dentro)));
        FDoc->FEstimativa += c.size() + 12;
        Acrescentar(FDoc->Novo(Tipo::CData, c));
        return;
    }
    // Empty text adds no node, whereas an empty CDATA marker above does add one.
    if (value.empty()) return;
    const std::string_view t = FDoc->CopiarEscapado(value, false);
    FDoc->FEstimativa += t.size();
    Acrescentar(FDoc->Novo(Tipo::Texto, t));
}

void TKitXmlElemento::Escrever(std::string& out, bool documento) const {
    if (FTipo == Tipo::Texto) {
        // Already escaped by SetContent; escaping again would turn "&amp;" into "&amp;amp;".
        out += FNome;
        return;
    }
    if (FTipo == Tipo::CData) {
        // A "]]>" inside is split over two sections, as libxml2 does.
        std::string_view s = FNome;
        if (s.empty()) {
            out += "<![CDATA[]]>";
            return;
        }
        std::size_t p;
        while ((p = s.find("]]>")) != std::string_view::npos) {
            out += "<![CDATA[";
            // The section ends after "]]" and the next starts at ">": "a]]>b" becomes "a]]" and
            // ">b", so neither holds the closing mark.
            out += s.substr(0, p + 2);
            out += "]]>";
            s = s.substr(p + 2);
        }
        if (!s.empty()) {
            out += "<![CDATA[";
            out += s;
            out += "]]>";
        }
        return;
    }
    out += '<';
    out += FNome;
    // Declarations precede attributes whatever the order of the calls, each list in insertion
    // order.
    for (const Atributo* n = FNamespaces; n; n = n->prox) {
        out += n->nome.empty() ? " xmlns=" : " xmlns:";
        if (!n->nome.empty()) {
            out += n->nome;
            out += '=';
        }
        Aspas(out, n->valor);
    }
    for (const Atributo* a = FAtributos; a; a = a->prox) {
        out += ' ';
        out += a->nome;
        out += "=\"";
        if (PrecisaEscapar(a->valor, true)) Escapar(a->valor, true, out, !documento);
        else out += a->valor;
        out += '"';
    }
    out += '>';
    for (const TKitXmlElemento* c = FPrimeiro; c; c = c->FProximo) c->Escrever(out, documento);
    out += "</";
    out += FNome;
    out += '>';
}

std::string TKitXmlElemento::OuterXml() const {
    std::string out;
    // False makes characters beyond ASCII in attribute values references, so this text can differ
    // from the same element's part of Xml().
    Escrever(out, false);
    return out;
}

}  // namespace pdv::nfe
