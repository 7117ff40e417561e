#pragma once
// Object tree over a libxml2 document. Every wrapper owns its libxml2 node and
// every change goes to the libxml2 tree at once, so serialising gives the text.
// Texts in and out are UTF-8 (contents read back fall back to ISO-8859-1 when
// the bytes are not valid UTF-8). Parsing takes outside input: it never loads
// DTDs, substitutes entities or touches the network, and sets its options per
// call without changing libxml2's global defaults.
//
// Ownership: CreateElement/CreateCDATA return a detached node (unique_ptr) that
// the caller appends, makes the root, or drops; a detached node must not
// outlive its document. Lists own their items; freeing a wrapper deletes that
// part of the document.

#include <cstdint>
#include <istream>
#include <ostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dfe/KitDFe.Conversao.h"
#include "platform/kit/KitDateTime.h"

struct _xmlDoc;
struct _xmlNode;
struct _xmlAttr;
struct _xmlNs;

namespace pdv::nfe {

class EKitXmlException : public pdv::dfe::EKitException {
public:
    using pdv::dfe::EKitException::EKitException;
};

// Ordinals 1..21 are libxml2's node type numbers.
enum TKitXmlNodeType : std::uint8_t {
    ntUnknown, ntElement, ntAttribute, ntText, ntCData, ntEntityRef, ntEntity, ntProcessingInstr,
    ntComment, ntDocument, ntDocType, ntDocFragment, ntNotation, ntHtmlDocument, ntDtd,
    ntElementDeclaration, ntAttributeDeclaration, ntEntityDeclaration, ntNamespaceDeclaration,
    ntXIncludeStart, ntXIncludeEnd, ntDocbDocument };

// libxml2 save options (xmlSaveOption values); the document sums them.
enum TKitXmlSaveOption : int {
    xmlsoFormat = 1, xmlsoNoDeclaration = 2, xmlsoNoEmptyTags = 4, xmlsoNoXHTML = 8,
    xmlsoXHTML = 16, xmlsoAsXML = 32, xmlsoAsHTML = 64, xmlsoWSNonSig = 128 };

class TKitXmlDocument;
class TKitXmlNode;
class TKitXmlAttribute;
class TKitXmlNamespace;
using TKitXmlNodeArray = std::vector<TKitXmlNode*>;

// Iteration over an owning list yields raw pointers.
template <class T>
class TKitXmlListIterator {
public:
    using Inner = typename std::vector<std::unique_ptr<T>>::const_iterator;
    explicit TKitXmlListIterator(Inner it) : it_(it) {}
    T* operator*() const { return it_->get(); }
    TKitXmlListIterator& operator++() { ++it_; return *this; }
    bool operator!=(const TKitXmlListIterator& o) const { return it_ != o.it_; }
private:
    Inner it_;
};

class TKitXMLNodeList {
public:
    explicit TKitXMLNodeList(TKitXmlNode* parent) : FParent(parent) {}
    TKitXmlNode* Parent() const { return FParent; }
    int Count() const { return static_cast<int>(FItems.size()); }
    TKitXmlNode* Items(int i) const { return FItems.at(static_cast<std::size_t>(i)).get(); }
    TKitXmlNode* operator[](int i) const { return Items(i); }
    // First child whose Name equals name exactly; nullptr when none.
    TKitXmlNode* Find(std::string_view name) const;
    TKitXmlNodeArray FindAll(std::string_view name) const;
    // Same, comparing LocalName (any prefix ignored).
    TKitXmlNode* FindAnyNs(std::string_view name) const;
    TKitXmlNodeArray FindAllAnyNs(std::string_view name) const;
    // Destroys the item (and its part of the document). Raises when not in the list.
    void Remove(TKitXmlNode* item);
    TKitXmlListIterator<TKitXmlNode> begin() const { return TKitXmlListIterator<TKitXmlNode>(FItems.begin()); }
    TKitXmlListIterator<TKitXmlNode> end() const { return TKitXmlListIterator<TKitXmlNode>(FItems.end()); }

private:
    friend class TKitXmlNode;
    TKitXmlNode* FParent;
    std::vector<std::unique_ptr<TKitXmlNode>> FItems;
};

class TKitXMLAttributeList {
public:
    explicit TKitXMLAttributeList(TKitXmlNode* parent) : FParent(parent) {}
    TKitXmlNode* Parent() const { return FParent; }
    int Count() const { return static_cast<int>(FItems.size()); }
    TKitXmlAttribute* Items(int i) const { return FItems.at(static_cast<std::size_t>(i)).get(); }
    // First attribute of that name; nullptr when none.
    TKitXmlAttribute* Items(std::string_view name) const;
    TKitXmlAttribute* operator[](std::string_view name) const { return Items(name); }
    void Remove(TKitXmlAttribute* item);
    TKitXmlListIterator<TKitXmlAttribute> begin() const { return TKitXmlListIterator<TKitXmlAttribute>(FItems.begin()); }
    TKitXmlListIterator<TKitXmlAttribute> end() const { return TKitXmlListIterator<TKitXmlAttribute>(FItems.end()); }

private:
    friend class TKitXmlNode;
    TKitXmlNode* FParent;
    std::vector<std::unique_ptr<TKitXmlAttribute>> FItems;
};

class TKitXMLNamespaceList {
public:
    explicit TKitXMLNamespaceList(TKitXmlNode* parent) : FParent(parent) {}
    TKitXmlNode* Parent() const { return FParent; }
    int Count() const { return static_cast<int>(FItems.size()); }
    TKitXmlNamespace* Items(int i) const { return FItems.at(static_cast<std::size_t>(i)).get(); }
    TKitXmlNamespace* operator[](int i) const { return Items(i); }
    // Declares the namespace on the element and puts the element in it.
    TKitXmlNamespace* Add(const std::string& ns, const std::string& prefix = "");
    void Remove(TKitXmlNamespace* item);
    TKitXmlListIterator<TKitXmlNamespace> begin() const { return TKitXmlListIterator<TKitXmlNamespace>(FItems.begin()); }
    TKitXmlListIterator<TKitXmlNamespace> end() const { return TKitXmlListIterator<TKitXmlNamespace>(FItems.end()); }

private:
    friend class TKitXmlNode;
    TKitXmlNode* FParent;
    std::vector<std::unique_ptr<TKitXmlNamespace>> FItems;
};

class TKitXmlAttribute {
public:
    TKitXmlAttribute(TKitXmlNode* parent, _xmlAttr* attr) : FParentNode(parent), xmlAttInternal(attr) {}
    TKitXmlNode* Node() const { return FParentNode; }
    std::string Name() const;
    void SetName(const std::string& name);  // keeps the value
    std::string Content() const;
    void SetContent(const std::string& value);
    _xmlAttr* libxmlAttr() const { return xmlAttInternal; }

private:
    friend class TKitXMLAttributeList;
    friend class TKitXmlNode;
    TKitXmlNode* FParentNode;
    _xmlAttr* xmlAttInternal;
};

class TKitXmlNamespace {
public:
    TKitXmlNamespace(TKitXmlNode* parent, _xmlNs* ns) : FParentNode(parent), xmlNsInternal(ns) {}
    TKitXmlNode* Node() const { return FParentNode; }
    std::string Prefixo() const;
    void SetPrefixo(const std::string& prefix);
    std::string Content() const;  // the URI
    void SetContent(const std::string& uri);
    _xmlNs* libxmlNs() const { return xmlNsInternal; }

private:
    friend class TKitXMLNamespaceList;
    friend class TKitXmlNode;
    void replace(const std::string& uri, const std::string& prefix);
    TKitXmlNode* FParentNode;
    _xmlNs* xmlNsInternal;
};

class TKitXmlNode {
public:
    // Wraps node. Its children, attributes and declarations get their
    // wrappers on first use, so a parsed document costs only what is read.
    TKitXmlNode(TKitXmlDocument* doc, _xmlNode* node);
    ~TKitXmlNode();
    TKitXmlNode(const TKitXmlNode&) = delete;
    TKitXmlNode& operator=(const TKitXmlNode&) = delete;

    TKitXmlDocument* Document() const { return FXmlDoc; }
    std::string Name() const;
    void SetName(const std::string& name);
    std::string LocalName() const;  // Name without its prefix
    TKitXMLNamespaceList& Namespaces() { envolver(); return FNamespaceList; }
    TKitXMLNodeList& Childrens() { envolver(); return FNodeList; }
    TKitXMLAttributeList& Attributes() { envolver(); return FAttributeList; }
    const TKitXMLNodeList& Childrens() const { envolver(); return FNodeList; }
    const TKitXMLAttributeList& Attributes() const { envolver(); return FAttributeList; }
    // Text of the node and all its descendants.
    std::string Content() const;
    // Appends text; a value holding "<![CDATA[...]]>" becomes a CDATA child instead.
    void SetContent(const std::string& value);
    std::string OuterXml() const;
    std::string InnerXml() const;
    TKitXmlNodeType NodeType() const;

    TKitXmlNode* AddChild(const std::string& name, const std::string& ns = "", const std::string& prefix = "");
    // Takes ownership; returns the node now held by the parent (nullptr for a null argument).
    TKitXmlNode* AppendChild(std::unique_ptr<TKitXmlNode> node);
    TKitXmlAttribute* SetAttribute(const std::string& name, const std::string& content);
    // Declares a namespace (a blank prefix: the default one); the element's name is kept.
    TKitXmlNamespace* SetNamespace(const std::string& href, const std::string& prefix = "");
    // Walk a list with the node's own cursor; false after the last, then restarts.
    bool GetNextChild(TKitXmlNode*& node);
    bool GetNextAttribute(TKitXmlAttribute*& attr);
    bool GetNextNamespace(TKitXmlNamespace*& ns);
    // Parses "<a>" + xml + "</a>" and appends copies of its element children.
    void ImportXml(const std::string& xml);

    std::string AsString() const { return Content(); }
    int AsInteger() const;  // raises when the content is not an integer
    double AsDouble() const;
    // Content read with a date pattern such as "YYYY/MM/DD" or "DD/MM/YYYY".
    pdv::TDateTime AsDateTime(std::string_view format) const;
    pdv::TDateTime AsDate(std::string_view format) const;
    pdv::TDateTime AsTime(std::string_view format) const;

    _xmlNode* libxmlNode() const { return FXmlNode; }

private:
    friend class TKitXMLNodeList;
    friend class TKitXMLAttributeList;
    friend class TKitXMLNamespaceList;
    friend class TKitXmlNamespace;
    friend class TKitXmlAttribute;
    friend class TKitXmlDocument;
    // Makes the wrappers of the children, attributes and declarations once.
    void envolver() const {
        if (!FEnvolvido) const_cast<TKitXmlNode*>(this)->wrapChildren();
    }
    void wrapChildren();
    void release();  // forget the libxml2 node (it was freed with an ancestor)
    void setDocument(TKitXmlDocument* doc);

    _xmlNode* FXmlNode;
    TKitXmlDocument* FXmlDoc;
    TKitXMLNamespaceList FNamespaceList;
    TKitXMLNodeList FNodeList;
    TKitXMLAttributeList FAttributeList;
    int FChildIndex = -1, FAttributeIndex = -1, FNamespaceIndex = -1;
    bool FEnvolvido = false;
};

class TKitXmlDocument {
public:
    // With a name: a root element of that name, declaring the namespace when given.
    explicit TKitXmlDocument(const std::string& name = "", const std::string& ns = "",
                             const std::string& prefix = "");
    ~TKitXmlDocument();
    TKitXmlDocument(const TKitXmlDocument&) = delete;
    TKitXmlDocument& operator=(const TKitXmlDocument&) = delete;

    std::string Name() const;
    TKitXmlNode* Root() const { return xmlRootElement.get(); }
    // Frees the present root and makes node the root element (nullptr clears).
    TKitXmlNode* SetRoot(std::unique_ptr<TKitXmlNode> node);
    void Clear() { SetRoot(nullptr); }
    int SaveOptions() const { return FSaveOptions; }
    void SetSaveOptions(int options) { FSaveOptions = options; }

    std::unique_ptr<TKitXmlNode> CreateElement(const std::string& name, const std::string& ns = "",
                                               const std::string& prefix = "");
    std::unique_ptr<TKitXmlNode> CreateCDATA(const std::string& content);

    // Serialised document (UTF-8 bytes) with the save options.
    std::string Xml() const;
    void SaveToFile(const std::string& fileName) const;
    // Writes Xml() as it is (UTF-8 bytes, no byte-order mark).
    void SaveToStream(std::ostream& stream) const;
    // Parse and replace the document; on failure the present document stays.
    void LoadFromXml(const std::string& xml);
    void LoadFromFile(const std::string& fileName);
    // Reads the whole stream's bytes and parses them as LoadFromXml does.
    void LoadFromStream(std::istream& stream);

    _xmlDoc* libxmlDoc() const { return xmlDocInternal; }

private:
    void replaceDocument(_xmlDoc* parsed);
    _xmlDoc* xmlDocInternal = nullptr;
    std::unique_ptr<TKitXmlNode> xmlRootElement;
    int FSaveOptions = xmlsoFormat | xmlsoAsXML;
};

// Parse options used for every outside text: no network, no entity
// substitution, no DTD loading, no huge mode, no messages on stderr.
int KitXmlParseOptions();
// libxml2 initialised once per process (thread-safe).
void KitXmlInit();

}  // namespace pdv::nfe
