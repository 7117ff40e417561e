#pragma once
// The tree the XML writers build: elements, attributes and texts kept in one
// memory arena and serialised by hand. A writer only appends, so nothing here
// is ever looked up, moved or freed on its own: the whole arena goes at once.
// The bytes are the ones libxml2's serialiser writes for the same tree with
// no declaration and no empty tags (text escapes &, <, > and CR; attribute
// values also " and the blanks TAB, LF, CR, and carry characters beyond ASCII
// as hexadecimal references; a newline after the root), so documents written
// before keep their exact text and their signatures.
//
// Texts in are UTF-8; bytes that are not valid UTF-8 are taken as ISO-8859-1.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pdv::nfe {

class TKitXmlEscrita;
class TKitXmlElemento;

// The arena owns every element: dropping a detached one only forgets it.
struct TKitXmlSoltar {
    void operator()(TKitXmlElemento*) const noexcept {}
};
using TKitXmlElementoPtr = std::unique_ptr<TKitXmlElemento, TKitXmlSoltar>;

class TKitXmlElemento {
public:
    TKitXmlElemento(const TKitXmlElemento&) = delete;
    TKitXmlElemento& operator=(const TKitXmlElemento&) = delete;

    TKitXmlEscrita* Document() const { return FDoc; }
    std::string_view Name() const { return FNome; }

    // A new last child element; with ns, the namespace is declared on it.
    TKitXmlElemento* AddChild(std::string_view name, std::string_view ns = {}, std::string_view prefix = {});
    // Takes a detached element as the last child; returns it (nullptr for a null argument).
    TKitXmlElemento* AppendChild(TKitXmlElementoPtr node);
    // Sets the value; the same name again keeps one attribute with the new value.
    void SetAttribute(std::string_view name, std::string_view value);
    // Appends text; a value holding "<![CDATA[...]]>" becomes a CDATA section instead.
    void SetContent(std::string_view value);
    // Declares a namespace (a blank prefix: the default one); the name is kept.
    void SetNamespace(std::string_view href, std::string_view prefix = {});

    // The element with its descendants, no newline after it.
    std::string OuterXml() const;

private:
    friend class TKitXmlEscrita;
    enum class Tipo : std::uint8_t { Elemento, Texto, CData };
    struct Atributo {
        std::string_view nome, valor;  // valor in UTF-8, escaped when written
        Atributo* prox;
    };
    TKitXmlElemento(TKitXmlEscrita* doc, Tipo tipo, std::string_view nome) : FDoc(doc), FTipo(tipo), FNome(nome) {}
    void Acrescentar(TKitXmlElemento* filho);
    // documento: the whole document is being written (libxml2 then keeps
    // characters beyond ASCII in attribute values as they are).
    void Escrever(std::string& out, bool documento) const;

    TKitXmlEscrita* FDoc;
    Tipo FTipo;
    bool FAnexado = false;
    std::string_view FNome;  // a text's or CDATA's content (a text's escaped)
    Atributo* FNamespaces = nullptr;
    Atributo* FUltimoNamespace = nullptr;
    Atributo* FAtributos = nullptr;
    Atributo* FUltimoAtributo = nullptr;
    TKitXmlElemento* FPrimeiro = nullptr;
    TKitXmlElemento* FUltimo = nullptr;
    TKitXmlElemento* FProximo = nullptr;
};

class TKitXmlEscrita {
public:
    TKitXmlEscrita() = default;
    TKitXmlEscrita(const TKitXmlEscrita&) = delete;
    TKitXmlEscrita& operator=(const TKitXmlEscrita&) = delete;

    TKitXmlElementoPtr CreateElement(std::string_view name, std::string_view ns = {}, std::string_view prefix = {});
    // Makes the detached element the root (nullptr clears it).
    TKitXmlElemento* SetRoot(TKitXmlElementoPtr node);
    TKitXmlElemento* Root() const { return FRaiz; }
    // Forgets every element made so far, the root included.
    void Clear();
    // The document's text, "" without a root.
    std::string Xml() const;
    // The root's children as the document's text writes them.
    std::string XmlDosFilhos() const;

private:
    friend class TKitXmlElemento;
    void* Reservar(std::size_t bytes, std::size_t alinhamento);
    std::string_view Copiar(std::string_view s);
    // Copies s escaped for element text (atributo false) or an attribute value.
    std::string_view CopiarEscapado(std::string_view s, bool atributo);
    TKitXmlElemento* Novo(TKitXmlElemento::Tipo tipo, std::string_view nome);

    std::vector<std::unique_ptr<std::byte[]>> FBlocos;
    std::byte* FLivre = nullptr;
    std::size_t FRestante = 0;
    std::size_t FEstimativa = 0;  // bytes the text will take, for one allocation
    TKitXmlElemento* FRaiz = nullptr;
    std::string FTemp;
};

}  // namespace pdv::nfe
