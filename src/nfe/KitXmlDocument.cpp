/*
 * Wraps a libxml2 tree in C++ objects for building, editing, loading and saving XML, and gives a
 * read-only view over the same nodes. A node's wrapper lists are filled from the tree by
 * wrapChildren, one level at a time, and edits that add to them call envolver() first. Each such
 * edit changes the libxml2 tree and then brings the lists into line. A node wrapper that still
 * holds its libxml2 node frees it when destroyed, so child wrappers are released before their
 * parent's subtree goes. TKitXmlNo bypasses the wrappers and holds a bare node pointer, valid only
 * while that node exists.
 */
#include "nfe/KitXmlDocument.h"
#include "nfe/KitXmlNo.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <mutex>
#include <stdexcept>

#include "platform/kit/KitDateText.h"
#include "platform/kit/KitStr.h"

namespace pdv::nfe {

namespace {

// Borrows the string's buffer: the result is valid only while s lives, which for a temporary means
// until the end of the full expression.
const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }
std::string S(const xmlChar* s) { return s ? std::string(reinterpret_cast<const char*>(s)) : std::string(); }

// libxml2 messages usually end in a line break, hence the trim; a missing or blank message gives
// the fallback.
std::string lastErrorMessage(const xmlError* err, const char* fallback) {
    std::string msg = err && err->message ? pdv::Trim(err->message) : std::string();
    return msg.empty() ? std::string(fallback) : msg;
}

// Text of the node and its descendants (text and CDATA). Entity references
// are not expanded: the parser never substitutes entities, and expanding
// them here would undo that protection.
void gatherText(const xmlNode* n, std::string& out) {
    // Walks n and its following siblings, so callers pass the first child: for <a>x<b>y</b>z</a>
    // that yields "xyz". Starting at the element itself would also take in the text after it.
    for (; n; n = n->next) {
        if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
            if (n->content) out += reinterpret_cast<const char*>(n->content);
        } else if (n->type == XML_ELEMENT_NODE) {
            gatherText(n->children, out);
        }
    }
}

// Drops references to a namespace that is about to be freed.
void forgetNs(xmlNode* n, xmlNs* ns) {
    for (; n; n = n->next) {
        // Nodes hold a bare pointer to the xmlNs, and serialising one left behind would read freed
        // memory.
        if (n->ns == ns) n->ns = nullptr;
        if (n->type == XML_ELEMENT_NODE) {
            for (xmlAttr* a = n->properties; a; a = a->next)
                if (a->ns == ns) a->ns = nullptr;
            forgetNs(n->children, ns);
        }
    }
}

// The serialiser writes straight into the result string: an xmlBuffer grows
// by a few bytes per write and copies the whole text again and again. A
// whole document gets room for a large NFC-e at once (untouched pages cost
// nothing); a small result gives the spare room back.
int appendToString(void* ctx, const char* data, int len) {
    static_cast<std::string*>(ctx)->append(data, static_cast<std::size_t>(len));
    // Reporting the full length tells libxml2 that everything was written; a negative value would
    // mean failure.
    return len;
}

// A null node means the whole document.
std::string saveNode(const TKitXmlDocument* doc, xmlNode* node, int options) {
    std::string out;
    out.reserve(node ? 256 : 1024 * 1024);
    xmlSaveCtxtPtr ctx = xmlSaveToIO(appendToString, nullptr, &out, "UTF-8", options);
    if (!ctx) throw EKitXmlException("Erro ao serializar o XML");
    const long r = node ? xmlSaveTree(ctx, node) : xmlSaveDoc(ctx, doc->libxmlDoc());
    // Closing flushes what is still buffered, so out is complete only after this call, and its
    // result has to be checked as well as r.
    const int c = xmlSaveClose(ctx);
    if (r == -1 || c < 0) throw EKitXmlException(lastErrorMessage(xmlGetLastError(), "Erro ao serializar o XML"));
    // With the 1 MiB reserve, results under 262144 bytes are shrunk.
    if (out.size() < out.capacity() / 4) out.shrink_to_fit();
    return out;
}

// Parses text held in memory with the safe options; nullptr + message on failure.
xmlDocPtr parseMemory(const std::string& xml, std::string& error) {
    KitXmlInit();
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) { error = "Erro ao criar o analisador XML"; return nullptr; }
    // Stored files that are not valid UTF-8 are read as ISO-8859-1.
    const char* enc = pdv::IsValidUtf8(xml) ? "UTF-8" : "ISO-8859-1";
    xmlDocPtr d = xmlCtxtReadMemory(ctxt, xml.data(), static_cast<int>(xml.size()), nullptr, enc, KitXmlParseOptions());
    // The message belongs to the parser context and must be copied before that is freed; the
    // document itself outlives the context and passes to the caller.
    if (!d) error = lastErrorMessage(&ctxt->lastError, "XML inválido");
    xmlFreeParserCtxt(ctxt);
    return d;
}

}  // namespace

// NONET forbids network access while parsing. NOERROR and NOWARNING only stop libxml2 from
// printing: the error is still kept in the context, where the loaders read it. Without NOENT,
// entity references stay as nodes, and without RECOVER a malformed document gives no tree at all.
int KitXmlParseOptions() { return XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING; }

void KitXmlInit() {
    static std::once_flag once;
    // Threads arriving together wait here until the first one has finished the initialisation.
    std::call_once(once, [] { xmlInitParser(); });
}

// ---- lists ----------------------------------------------------------------

namespace {
// Lookups compare libxml2's own name bytes: no string is made per child, and
// a name is not measured before it is compared.
const xmlChar* nomeDe(const TKitXmlNode* n) {
    const xmlNode* x = n->libxmlNode();
    return x ? x->name : nullptr;
}
bool mesmoNome(const xmlChar* n, std::string_view name) {
    // A node without a name matches only an empty name.
    if (!n) return name.empty();
    // Byte by byte: most names differ in their first bytes, and the loop
    // stops at n's terminator (name holds no NUL).
    std::size_t i = 0;
    for (; i < name.size(); ++i)
        if (n[i] != static_cast<unsigned char>(name[i])) return false;
    // Both must end together: looking for "det" in "detPag" passes the loop, but n[3] is 'P', so
    // it fails.
    return n[i] == '\0';
}
bool mesmoNomeLocal(const xmlChar* n, std::string_view name) {
    if (!n) return name.empty();
    // A name may still carry its prefix, as when an element is created as "ds:Signature"; only
    // "Signature" is compared. The name searched for must therefore come without a prefix.
    const xmlChar* dois = xmlStrchr(n, ':');
    return mesmoNome(dois ? dois + 1 : n, name);
}
}  // namespace

// First match in list order. The pointer stays owned by the list and is invalid once the item is
// removed.
TKitXmlNode* TKitXMLNodeList::Find(std::string_view name) const {
    for (const auto& n : FItems)
        if (mesmoNome(nomeDe(n.get()), name)) return n.get();
    return nullptr;
}

TKitXmlNodeArray TKitXMLNodeList::FindAll(std::string_view name) const {
    TKitXmlNodeArray r;
    for (const auto& n : FItems)
        if (mesmoNome(nomeDe(n.get()), name)) r.push_back(n.get());
    return r;
}

TKitXmlNode* TKitXMLNodeList::FindAnyNs(std::string_view name) const {
    for (const auto& n : FItems)
        if (mesmoNomeLocal(nomeDe(n.get()), name)) return n.get();
    return nullptr;
}

TKitXmlNodeArray TKitXMLNodeList::FindAllAnyNs(std::string_view name) const {
    TKitXmlNodeArray r;
    for (const auto& n : FItems)
        if (mesmoNomeLocal(nomeDe(n.get()), name)) r.push_back(n.get());
    return r;
}

void TKitXMLNodeList::Remove(TKitXmlNode* item) {
    // Matches by identity, not by name, and looks only at direct children.
    auto it = std::find_if(FItems.begin(), FItems.end(), [&](const auto& p) { return p.get() == item; });
    if (it == FItems.end()) throw EKitXmlException("Item não se encontra na lista.");
    FItems.erase(it);  // the wrapper frees its libxml2 node
}

TKitXmlAttribute* TKitXMLAttributeList::Items(std::string_view name) const {
    for (const auto& a : FItems)
        if (a->Name() == name) return a.get();
    return nullptr;
}

void TKitXMLAttributeList::Remove(TKitXmlAttribute* item) {
    auto it = std::find_if(FItems.begin(), FItems.end(), [&](const auto& p) { return p.get() == item; });
    if (it == FItems.end()) throw EKitXmlException("Item não se encontra na lista.");
    // This frees the libxml2 attribute, so the wrapper, whose pointer is now dead, has to go right
    // after.
    if ((*it)->xmlAttInternal) xmlRemoveProp((*it)->xmlAttInternal);
    FItems.erase(it);
}

TKitXmlNamespace* TKitXMLNamespaceList::Add(const std::string& ns, const std::string& prefix) {
    TKitXmlNamespace* r = FParent->SetNamespace(ns, prefix);
    // SetNamespace only declares the namespace on the element; this call also puts the element
    // itself in it.
    xmlSetNs(FParent->FXmlNode, r->xmlNsInternal);
    return r;
}

void TKitXMLNamespaceList::Remove(TKitXmlNamespace* item) {
    auto it = std::find_if(FItems.begin(), FItems.end(), [&](const auto& p) { return p.get() == item; });
    if (it == FItems.end()) throw EKitXmlException("Item não se encontra na lista.");
    xmlNode* node = FParent->FXmlNode;
    xmlNs* ns = (*it)->xmlNsInternal;
    if (node && ns) {
        // p walks the links rather than the nodes, so removing the first declaration needs no
        // special case.
        for (xmlNs** p = &node->nsDef; *p; p = &(*p)->next)
            if (*p == ns) { *p = ns->next; ns->next = nullptr; break; }
        // The element and its attributes are cleared here because forgetNs, started on the
        // element, would also walk its siblings. Every reference must be gone before xmlFreeNs.
        if (node->ns == ns) node->ns = nullptr;
        for (xmlAttr* a = node->properties; a; a = a->next)
            if (a->ns == ns) a->ns = nullptr;
        forgetNs(node->children, ns);
        xmlFreeNs(ns);
    }
    FItems.erase(it);
}

// ---- attribute and namespace -------------------------------------------------

std::string TKitXmlAttribute::Name() const { return xmlAttInternal ? S(xmlAttInternal->name) : std::string(); }

void TKitXmlAttribute::SetName(const std::string& name) {
    // Trim serves only the test for a blank name; the name is stored as given.
    if (Trim(name).empty()) throw EKitXmlException("O nome do atributo não pode ser vazio.");
    xmlNodeSetName(reinterpret_cast<xmlNode*>(xmlAttInternal), X(name));
}

std::string TKitXmlAttribute::Content() const {
    if (!xmlAttInternal) return {};
    // libxml2 returns a newly allocated string here, which has to be released with xmlFree after
    // copying.
    xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNode*>(xmlAttInternal));
    std::string r = pdv::DecodeToUtf8(S(v));
    xmlFree(v);
    return r;
}

void TKitXmlAttribute::SetContent(const std::string& value) {
    const std::string v = pdv::DecodeToUtf8(value);
    // The same name and namespace make libxml2 change the existing attribute instead of adding
    // another.
    xmlAttr* a = xmlSetNsProp(FParentNode->FXmlNode, xmlAttInternal->ns, xmlAttInternal->name, X(v));
    if (!a) throw EKitXmlException("Erro ao adicionar atributo");
    xmlAttInternal = a;
}

std::string TKitXmlNamespace::Prefixo() const { return xmlNsInternal ? S(xmlNsInternal->prefix) : std::string(); }
std::string TKitXmlNamespace::Content() const {
    return xmlNsInternal ? pdv::DecodeToUtf8(S(xmlNsInternal->href)) : std::string();
}

// The declaration is changed where it stands, so it keeps its place in the
// element's list and every node using it follows.
void TKitXmlNamespace::replace(const std::string& uri, const std::string& prefix) {
    if (Trim(uri).empty()) throw EKitXmlException("Erro Namespace não pode ser vazio ou nulo");
    xmlNs* ns = xmlNsInternal;
    // One element cannot declare a prefix twice. The check comes before anything is freed, so a
    // refused change leaves the declaration as it was.
    for (xmlNs* o = FParentNode->FXmlNode->nsDef; o; o = o->next)
        if (o != ns && ((o->prefix == nullptr && prefix.empty()) || (o->prefix && S(o->prefix) == prefix)))
            throw EKitXmlException("Erro ao adicionar namespace");
    if (ns->href) xmlFree(const_cast<xmlChar*>(ns->href));
    ns->href = xmlStrdup(X(pdv::DecodeToUtf8(uri)));
    if (ns->prefix) xmlFree(const_cast<xmlChar*>(ns->prefix));
    // A null prefix marks the default namespace, written as plain xmlns.
    ns->prefix = prefix.empty() ? nullptr : xmlStrdup(X(prefix));
}

void TKitXmlNamespace::SetPrefixo(const std::string& prefix) { replace(Content(), Trim(prefix)); }
void TKitXmlNamespace::SetContent(const std::string& uri) { replace(uri, Prefixo()); }

// ---- node -------------------------------------------------------------------

TKitXmlNode::TKitXmlNode(TKitXmlDocument* doc, _xmlNode* node)
    : FXmlNode(node), FXmlDoc(doc), FNamespaceList(this), FNodeList(this), FAttributeList(this) {
    if (!doc) throw EKitXmlException("XmlDocument não pode ser nulo.");
    if (!node) throw EKitXmlException("XmlNode não pode ser nulo.");
    // Entity references point into the DTD: not ours. A new element has nothing to wrap.
    FEnvolvido = node->type != XML_ELEMENT_NODE || (!node->children && !node->properties && !node->nsDef);
}

void TKitXmlNode::wrapChildren() {
    // Set before the early return, so that nodes with nothing to wrap are marked as done too.
    FEnvolvido = true;
    if (!FXmlNode || FXmlNode->type != XML_ELEMENT_NODE) return;
    std::size_t filhos = 0;
    for (xmlNode* c = FXmlNode->children; c; c = c->next) ++filhos;
    FNodeList.FItems.reserve(filhos);
    for (xmlNs* ns = FXmlNode->nsDef; ns; ns = ns->next)
        FNamespaceList.FItems.push_back(std::make_unique<TKitXmlNamespace>(this, ns));
    for (xmlAttr* a = FXmlNode->properties; a; a = a->next)
        if (a->type == XML_ATTRIBUTE_NODE) FAttributeList.FItems.push_back(std::make_unique<TKitXmlAttribute>(this, a));
    // Only direct children get wrappers here; each child fills its own lists when they are needed.
    for (xmlNode* c = FXmlNode->children; c; c = c->next)
        FNodeList.FItems.push_back(std::make_unique<TKitXmlNode>(FXmlDoc, c));
}

// For nodes that libxml2 frees, or has already freed, by itself: with FXmlNode null, the wrapper's
// destructor does nothing.
void TKitXmlNode::release() {
    for (auto& c : FNodeList.FItems) c->release();
    FXmlNode = nullptr;
}

void TKitXmlNode::setDocument(TKitXmlDocument* doc) {
    // A subtree's wrappers all share its root's document: nothing to walk when
    // the node already belongs to doc (the usual case, a node built by it).
    // Wrappers made later take their parent's document.
    if (FXmlDoc == doc) return;
    FXmlDoc = doc;
    for (auto& c : FNodeList.FItems) c->setDocument(doc);
}

TKitXmlNode::~TKitXmlNode() {
    if (!FXmlNode) return;
    // libxml2 frees the whole subtree at once; the child wrappers only forget their nodes.
    for (auto& c : FNodeList.FItems) c->release();
    FNodeList.FItems.clear();
    FAttributeList.FItems.clear();
    FNamespaceList.FItems.clear();
    // xmlFreeNode does not detach the node, so without unlinking, its parent and siblings would
    // keep pointers to freed memory.
    xmlUnlinkNode(FXmlNode);
    xmlFreeNode(FXmlNode);
}

std::string TKitXmlNode::Name() const { return S(FXmlNode->name); }

void TKitXmlNode::SetName(const std::string& name) {
    if (Trim(name).empty()) throw EKitXmlException("O nome do nó não pode ser vazio.");
    xmlNodeSetName(FXmlNode, X(name));
}

std::string TKitXmlNode::LocalName() const {
    const std::string n = Name();
    const auto p = n.find(':');
    return p == std::string::npos ? n : n.substr(p + 1);
}

std::string TKitXmlNode::Content() const { return TKitXmlNo(FXmlNode).Content(); }

// Adds to the existing content rather than replacing it. If the value contains a CDATA marker,
// only the text between the markers is kept: in "<![CDATA[a<b]]>" from is 9 and end is 12, which
// gives "a<b". Without a closing marker, everything after the opening one is taken.
void TKitXmlNode::SetContent(const std::string& value) {
    envolver();
    const auto start = value.find("<![CDATA[");
    if (start != std::string::npos) {
        const auto from = start + 9;
        const auto end = value.find("]]>", from);
        AppendChild(FXmlDoc->CreateCDATA(value.substr(from, end == std::string::npos ? std::string::npos : end - from)));
        return;
    }
    if (pdv::IsValidUtf8(value)) {  // the usual case: no copy
        // The text is taken raw: '<' and '&' are stored as they are and escaped when the tree is
        // saved.
        xmlNodeAddContentLen(FXmlNode, X(value), static_cast<int>(value.size()));
    } else {
        const std::string v = pdv::DecodeToUtf8(value);
        xmlNodeAddContentLen(FXmlNode, X(v), static_cast<int>(v.size()));
    }
    // libxml2 either merged the text into the last text child or added a new one.
    if (FXmlNode->type == XML_ELEMENT_NODE && FXmlNode->last &&
        (FNodeList.FItems.empty() || FNodeList.FItems.back()->FXmlNode != FXmlNode->last))
        FNodeList.FItems.push_back(std::make_unique<TKitXmlNode>(FXmlDoc, FXmlNode->last));
}

std::string TKitXmlNode::OuterXml() const {
    // Formatting is masked out so that no indentation gets into the fragment.
    return saveNode(FXmlDoc, FXmlNode, FXmlDoc->SaveOptions() & ~(xmlsoFormat | xmlsoNoDeclaration));
}

std::string TKitXmlNode::InnerXml() const {
    envolver();
    std::string r;
    for (const auto& c : FNodeList.FItems) r += c->OuterXml();
    return r;
}

TKitXmlNodeType TKitXmlNode::NodeType() const {
    const int t = static_cast<int>(FXmlNode->type);
    return (t >= 1 && t <= 21) ? static_cast<TKitXmlNodeType>(t) : ntUnknown;
}

TKitXmlNode* TKitXmlNode::AddChild(const std::string& name, const std::string& ns, const std::string& prefix) {
    return AppendChild(FXmlDoc->CreateElement(name, ns, prefix));
}

// Takes ownership of the node and returns the wrapper that ends up in the list. Callers should go
// on with that pointer, since a text node may be merged into its neighbour and the wrapper passed
// in destroyed.
TKitXmlNode* TKitXmlNode::AppendChild(std::unique_ptr<TKitXmlNode> node) {
    if (!node || !node->FXmlNode) return nullptr;
    // Must come before xmlAddChild: wrapping afterwards would pick up the new node from the tree,
    // and the push below would then give it a second owner.
    envolver();
    xmlNode* given = node->FXmlNode;
    xmlNode* kept = xmlAddChild(FXmlNode, given);
    if (!kept) throw EKitXmlException("Erro ao adicionar o nó");
    if (kept != given) {
        // text merged into the last text child: libxml2 freed the given node
        node->release();
        // The text child that absorbed the new text normally has a wrapper already, which is
        // returned so that the node keeps a single one.
        for (auto& c : FNodeList.FItems)
            if (c->FXmlNode == kept) return c.get();
        FNodeList.FItems.push_back(std::make_unique<TKitXmlNode>(FXmlDoc, kept));
        return FNodeList.FItems.back().get();
    }
    node->setDocument(FXmlDoc);
    FNodeList.FItems.push_back(std::move(node));
    return FNodeList.FItems.back().get();
}

TKitXmlAttribute* TKitXmlNode::SetAttribute(const std::string& name, const std::string& content) {
    envolver();
    xmlAttr* a = xmlSetProp(FXmlNode, X(name), X(pdv::DecodeToUtf8(content)));
    if (!a) throw EKitXmlException("Erro ao adicionar atributo");
    for (auto& w : FAttributeList.FItems)
        if (w->xmlAttInternal == a) return w.get();  // same name again: one attribute, new value
    FAttributeList.FItems.push_back(std::make_unique<TKitXmlAttribute>(this, a));
    return FAttributeList.FItems.back().get();
}

TKitXmlNamespace* TKitXmlNode::SetNamespace(const std::string& href, const std::string& prefix) {
    if (Trim(href).empty()) throw EKitXmlException("Erro Namespace não pode ser vazio ou nulo");
    const std::string p = Trim(prefix);
    // The existing declarations are wrapped first, or the new one would be listed twice.
    envolver();
    // libxml2 returns null when the element already declares this prefix, which ends in the
    // exception below.
    xmlNs* ns = xmlNewNs(FXmlNode, X(pdv::DecodeToUtf8(href)), p.empty() ? nullptr : X(p));
    if (!ns) throw EKitXmlException("Erro ao adicionar namespace");
    FNamespaceList.FItems.push_back(std::make_unique<TKitXmlNamespace>(this, ns));
    return FNamespaceList.FItems.back().get();
}

bool TKitXmlNode::GetNextChild(TKitXmlNode*& node) {
    envolver();
    // The cursor lives in the node: with two children the calls give 0, 1, then false and a reset
    // to -1, so the next loop starts afresh. Leaving a loop early keeps the position, and nested
    // loops over the same node disturb each other.
    if (++FChildIndex < FNodeList.Count()) { node = FNodeList.Items(FChildIndex); return true; }
    FChildIndex = -1;
    node = nullptr;
    return false;
}

bool TKitXmlNode::GetNextAttribute(TKitXmlAttribute*& attr) {
    envolver();
    // Uses its own index, so attributes can be walked inside a child loop.
    if (++FAttributeIndex < FAttributeList.Count()) { attr = FAttributeList.Items(FAttributeIndex); return true; }
    FAttributeIndex = -1;
    attr = nullptr;
    return false;
}

bool TKitXmlNode::GetNextNamespace(TKitXmlNamespace*& ns) {
    envolver();
    if (++FNamespaceIndex < FNamespaceList.Count()) { ns = FNamespaceList.Items(FNamespaceIndex); return true; }
    FNamespaceIndex = -1;
    ns = nullptr;
    return false;
}

void TKitXmlNode::ImportXml(const std::string& xml) {
    if (xml.empty()) return;
    std::string error;
    // The wrapping element lets the fragment hold several top-level elements. A fragment that
    // starts with an XML declaration is refused, as a declaration may stand only at the start of a
    // document.
    xmlDocPtr scratch = parseMemory("<a>" + xml + "</a>", error);
    if (!scratch) throw EKitXmlException(error);
    xmlNode* root = xmlDocGetRootElement(scratch);
    for (xmlNode* c = root ? root->children : nullptr; c; c = c->next) {
        // Text and comments between the top-level elements are not imported.
        if (c->type != XML_ELEMENT_NODE) continue;
        // A deep copy made for this document, because the scratch document and its nodes are freed
        // at the end.
        xmlNode* copy = xmlDocCopyNode(c, FXmlDoc->libxmlDoc(), 1);
        if (copy) AppendChild(std::make_unique<TKitXmlNode>(FXmlDoc, copy));
    }
    xmlFreeDoc(scratch);
}

int TKitXmlNode::AsInteger() const {
    const std::string s = Trim(Content());
    int v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be consumed: "12a" stops at 'a' and is refused, as are "+5" and values
    // beyond the range of int.
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
        throw EKitXmlException("'" + s + "' não é um valor inteiro válido");
    return v;
}

double TKitXmlNode::AsDouble() const {
    const std::string s = Trim(Content());
    double v = 0;
    // from_chars ignores the locale: the decimal separator is a dot, and "1,5" stops at the comma
    // and is refused.
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
        throw EKitXmlException("'" + s + "' não é um valor numérico válido");
    return v;
}

pdv::TDateTime TKitXmlNode::AsDateTime(std::string_view format) const {
    try {
        return pdv::StrToDateTimeFormato(Content(), format);
    } catch (const std::invalid_argument& e) {
        throw EKitXmlException(e.what());
    }
}

pdv::TDateTime TKitXmlNode::AsDate(std::string_view format) const { return pdv::DateOf(AsDateTime(format)); }
pdv::TDateTime TKitXmlNode::AsTime(std::string_view format) const { return pdv::TimeOf(AsDateTime(format)); }

// ---- document -----------------------------------------------------------------

TKitXmlDocument::TKitXmlDocument(const std::string& name, const std::string& ns, const std::string& prefix) {
    KitXmlInit();
    xmlDocInternal = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    // With an empty name the document has no root until SetRoot or a load gives it one.
    if (!name.empty()) SetRoot(CreateElement(name, ns, prefix));
}

TKitXmlDocument::~TKitXmlDocument() {
    // The root wrapper frees its nodes while the document still exists; after xmlFreeDoc it would
    // touch freed memory.
    xmlRootElement.reset();
    if (xmlDocInternal) xmlFreeDoc(xmlDocInternal);
}

std::string TKitXmlDocument::Name() const { return xmlDocInternal && xmlDocInternal->name ? xmlDocInternal->name : ""; }

TKitXmlNode* TKitXmlDocument::SetRoot(std::unique_ptr<TKitXmlNode> node) {
    // The old root is destroyed before the argument is looked at, so passing null empties the
    // document.
    xmlRootElement.reset();
    if (!node || !node->FXmlNode) return nullptr;
    xmlDocSetRootElement(xmlDocInternal, node->FXmlNode);
    node->setDocument(this);
    xmlRootElement = std::move(node);
    return xmlRootElement.get();
}

std::unique_ptr<TKitXmlNode> TKitXmlDocument::CreateElement(const std::string& name, const std::string& ns,
                                                            const std::string& prefix) {
    // The node is created for this document but not yet linked into it; until AppendChild or
    // SetRoot takes it, the returned wrapper is its only owner.
    xmlNode* n = xmlNewDocNode(xmlDocInternal, nullptr, X(name), nullptr);
    auto node = std::make_unique<TKitXmlNode>(this, n);
    // Only declares the namespace: the element's own ns pointer stays null, so its name is written
    // without the prefix.
    if (!ns.empty()) node->SetNamespace(ns, prefix);
    return node;
}

std::unique_ptr<TKitXmlNode> TKitXmlDocument::CreateCDATA(const std::string& content) {
    const std::string v = pdv::DecodeToUtf8(content);
    xmlNode* n = xmlNewCDataBlock(xmlDocInternal, X(v), static_cast<int>(v.size()));
    return std::make_unique<TKitXmlNode>(this, n);
}

std::string TKitXmlDocument::Xml() const { return saveNode(this, nullptr, FSaveOptions); }

void TKitXmlDocument::SaveToFile(const std::string& fileName) const {
    xmlSaveCtxtPtr ctx = xmlSaveToFilename(fileName.c_str(), "UTF-8", FSaveOptions);
    if (!ctx) throw EKitXmlException("Não foi possível gravar o arquivo " + fileName);
    const long r = xmlSaveDoc(ctx, xmlDocInternal);
    // Buffered data reaches the file at closing, so a write error may show up only here.
    const int c = xmlSaveClose(ctx);
    if (r == -1 || c < 0)
        throw EKitXmlException(lastErrorMessage(xmlGetLastError(), "Não foi possível gravar o arquivo"));
}

void TKitXmlDocument::SaveToStream(std::ostream& stream) const {
    // The text is complete before the first byte is written, so a serialisation error leaves the
    // stream untouched.
    const std::string x = Xml();
    stream.write(x.data(), static_cast<std::streamsize>(x.size()));
}

void TKitXmlDocument::LoadFromStream(std::istream& stream) {
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    LoadFromXml(bytes);
}

void TKitXmlDocument::replaceDocument(_xmlDoc* parsed) {
    // Wrappers go first, as they point into the old tree. The new document is stored before its
    // root is checked, so when the exception is thrown it is still owned here and the old content
    // is already gone.
    xmlRootElement.reset();
    xmlFreeDoc(xmlDocInternal);
    xmlDocInternal = parsed;
    xmlNode* root = xmlDocGetRootElement(parsed);
    if (!root) throw EKitXmlException("Documento XML sem elemento raiz");
    xmlRootElement = std::make_unique<TKitXmlNode>(this, root);
}

void TKitXmlDocument::LoadFromXml(const std::string& xml) {
    std::string error;
    // Parsing comes before any change, so malformed text leaves the current document intact.
    xmlDocPtr d = parseMemory(xml, error);
    if (!d) throw EKitXmlException(error);
    replaceDocument(d);
}

void TKitXmlDocument::LoadFromFile(const std::string& fileName) {
    KitXmlInit();
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) throw EKitXmlException("Erro ao criar o analisador XML");
    // No encoding is passed, so libxml2 follows the file's own byte order mark or declaration,
    // unlike parseMemory, which sets one.
    xmlDocPtr d = xmlCtxtReadFile(ctxt, fileName.c_str(), nullptr, KitXmlParseOptions());
    if (!d) {
        // Copied before the context that holds it is freed.
        const std::string msg = lastErrorMessage(&ctxt->lastError, "Não foi possível ler o arquivo XML");
        xmlFreeParserCtxt(ctxt);
        throw EKitXmlException(msg);
    }
    xmlFreeParserCtxt(ctxt);
    replaceDocument(d);
}

// ---- read-only view ----------------------------------------------------------

TKitXmlNo::TKitXmlNo(const TKitXmlNode* no) : FNo(no ? no->libxmlNode() : nullptr) {}

std::string TKitXmlNo::Name() const { return FNo ? S(FNo->name) : std::string(); }

// On success texto points into the tree and is good only until that text changes or is freed. It
// may also have been set when the result is false, so callers must check the result first.
bool TKitXmlNo::TextoUnico(std::string_view& texto) const {
    if (!FNo || FNo->type != XML_ELEMENT_NODE) return false;
    const xmlNode* c = FNo->children;
    // Empty elements, CDATA and text mixed with other nodes fail here and take the slower route
    // through Content().
    if (!c || c->next || c->type != XML_TEXT_NODE || !c->content) return false;
    texto = reinterpret_cast<const char*>(c->content);
    // The parser keeps every text in UTF-8 (input in another encoding is
    // converted, invalid bytes refused), so a parsed text needs no check.
    return FLido || pdv::IsValidUtf8(texto);
}

std::string TKitXmlNo::Content() const {
    if (!FNo) return {};
    // The usual element: one text child in valid UTF-8, taken as it is.
    std::string_view t;
    if (TextoUnico(t)) return std::string(t);
    std::string out;
    // Elements keep their text in child nodes; text, CDATA and comment nodes carry it in content.
    if (FNo->type == XML_ELEMENT_NODE) gatherText(FNo->children, out);
    else if (FNo->content) out = reinterpret_cast<const char*>(FNo->content);
    return pdv::DecodeToUtf8(out);
}

namespace {
// Children as TKitXmlNode lists them: every child node of an element.
const xmlNode* primeiroFilho(const xmlNode* n) {
    return n && n->type == XML_ELEMENT_NODE ? n->children : nullptr;
}
}  // namespace

// For trees that came from the parser. The mark passes to every child view and lets TextoUnico
// skip its UTF-8 check, so a node built from unchecked bytes should use the plain constructor.
TKitXmlNo TKitXmlNo::DeDocumentoLido(const TKitXmlNode* no) {
    TKitXmlNo r(no);
    r.FLido = r.FNo != nullptr;
    return r;
}

// Looks at direct children only and compares the full name; with no match the empty view lets
// calls be chained.
TKitXmlNo TKitXmlNo::Filho(std::string_view nome) const {
    for (const xmlNode* c = primeiroFilho(FNo); c; c = c->next)
        if (mesmoNome(c->name, nome)) return TKitXmlNo(c, FLido);
    return {};
}

TKitXmlNo TKitXmlNo::FilhoNs(std::string_view nome) const {
    for (const xmlNode* c = primeiroFilho(FNo); c; c = c->next)
        if (mesmoNomeLocal(c->name, nome)) return TKitXmlNo(c, FLido);
    return {};
}

std::vector<TKitXmlNo> TKitXmlNo::Filhos(std::string_view nome) const {
    std::vector<TKitXmlNo> r;
    // Matches keep document order; an empty view or an element without matches gives an empty
    // vector.
    for (const xmlNode* c = primeiroFilho(FNo); c; c = c->next)
        if (mesmoNome(c->name, nome)) r.emplace_back(c, FLido);
    return r;
}

std::vector<TKitXmlNo> TKitXmlNo::FilhosNs(std::string_view nome) const {
    std::vector<TKitXmlNo> r;
    for (const xmlNode* c = primeiroFilho(FNo); c; c = c->next)
        if (mesmoNomeLocal(c->name, nome)) r.emplace_back(c, FLido);
    return r;
}

// An attribute that is present but empty gives true with "", while a missing one gives false and
// leaves valor untouched.
bool TKitXmlNo::Atributo(std::string_view nome, std::string& valor) const {
    if (!FNo || FNo->type != XML_ELEMENT_NODE) return false;
    for (const xmlAttr* a = FNo->properties; a; a = a->next) {
        if (a->type != XML_ATTRIBUTE_NODE || !mesmoNome(a->name, nome)) continue;
        xmlChar* v = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(a));
        valor = pdv::DecodeToUtf8(S(v));
        xmlFree(v);
        return true;
    }
    return false;
}

}  // namespace pdv::nfe
