#pragma once
// Read-only view of a node of a libxml2 document: a pointer, nothing owned,
// nothing allocated. The document readers walk a parsed document through it
// without making a wrapper per node; a TKitXmlNode converts to it, so the
// typed readers take either. Lookups and texts behave as TKitXmlNode's:
// children are every child node in document order, names compared byte for
// byte, contents in UTF-8 (falling back to ISO-8859-1 bytes).

#include <string>
#include <string_view>
#include <vector>

struct _xmlNode;

namespace pdv::nfe {

class TKitXmlNode;

class TKitXmlNo {
public:
    TKitXmlNo() = default;
    explicit TKitXmlNo(const _xmlNode* no, bool lido = false) : FNo(no), FLido(lido) {}
    // nullptr gives the empty view.
    TKitXmlNo(const TKitXmlNode* no);  // NOLINT(google-explicit-constructor): readers take either
    // A node of a document as the parser left it (nothing added or changed
    // since): the parser keeps every text in UTF-8, so its texts are taken
    // without checking them again. The views it gives carry the same promise.
    static TKitXmlNo DeDocumentoLido(const TKitXmlNode* no);

    explicit operator bool() const { return FNo != nullptr; }
    bool operator==(const TKitXmlNo& o) const { return FNo == o.FNo; }
    // So view->Name() reads as it does on a wrapper.
    const TKitXmlNo* operator->() const { return this; }

    std::string Name() const;
    // Text of the node and all its descendants (TKitXmlNode::Content).
    std::string Content() const;
    // The text of an element holding one valid UTF-8 text child, without a
    // copy; false for any other shape (then Content() has the answer).
    bool TextoUnico(std::string_view& texto) const;

    // First child whose name is nome exactly / whose local name is nome
    // (any prefix); the empty view when none.
    TKitXmlNo Filho(std::string_view nome) const;
    TKitXmlNo FilhoNs(std::string_view nome) const;
    std::vector<TKitXmlNo> Filhos(std::string_view nome) const;
    std::vector<TKitXmlNo> FilhosNs(std::string_view nome) const;

    // An attribute's whole text (TKitXmlAttribute::Content); false when the
    // element has no attribute of that name.
    bool Atributo(std::string_view nome, std::string& valor) const;

    const _xmlNode* libxmlNode() const { return FNo; }

private:
    const _xmlNode* FNo = nullptr;
    bool FLido = false;
};

}  // namespace pdv::nfe
