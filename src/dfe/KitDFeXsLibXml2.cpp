#include "dfe/KitDFeXsLibXml2.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxml/xmlschemas.h>

#include "dfe/KitDFeUtil.h"
#include "platform/kit/KitStr.h"

namespace pdv::dfe {

namespace {

const char* const kNsDSig = "http://www.w3.org/2000/09/xmldsig#";

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

std::string SemPrefixo(const std::string& nome) {
    auto p = nome.find(':');
    return p == std::string::npos ? nome : nome.substr(p + 1);
}

bool NomeIgual(const xmlNode* n, const std::string& nome) {
    return n->type == XML_ELEMENT_NODE && n->name &&
           std::strcmp(reinterpret_cast<const char*>(n->name), nome.c_str()) == 0;
}

bool Corresponde(const xmlNode* n, const std::string& nome, const std::string& ns) {
    if (!NomeIgual(n, nome)) return false;
    if (ns.empty()) return true;
    return n->ns && n->ns->href && ns == reinterpret_cast<const char*>(n->ns->href);
}

// The start node itself, else depth-first in document order.
xmlNode* LocalizarNo(xmlNode* inicio, const std::string& nome, const std::string& ns = "") {
    if (!inicio) return nullptr;
    if (Corresponde(inicio, nome, ns)) return inicio;
    for (xmlNode* c = inicio->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        if (xmlNode* r = LocalizarNo(c, nome, ns)) return r;
    }
    return nullptr;
}

xmlNode* LocalizarNoAssinatura(xmlDoc* doc, const std::string& infElement) {
    xmlNode* raiz = xmlDocGetRootElement(doc);
    if (!raiz) return nullptr;
    const std::string nome = "Signature", ns = kNsDSig;
    xmlNode* achado = nullptr;
    if (!infElement.empty()) {
        xmlNode* inf = LocalizarNo(raiz, SemPrefixo(infElement));
        if (inf && inf->parent && inf->parent->type == XML_ELEMENT_NODE) {
            for (xmlNode* c = inf->parent->last; c && c != inf; c = c->prev)
                if (Corresponde(c, nome, ns)) {
                    achado = c;
                    break;
                }
            if (!achado)
                for (xmlNode* c = inf->next; c; c = c->next)
                    if (Corresponde(c, nome, ns)) {
                        achado = c;
                        break;
                    }
        }
    }
    if (!achado) {
        if (raiz->last && Corresponde(raiz->last, nome, ns)) return raiz->last;
        for (xmlNode* c = raiz->next; c; c = c->next)
            if (Corresponde(c, nome, ns)) return c;
    }
    return achado;
}

std::string TextoErroLibXml2(const std::string& msg, const xmlError* e) {
    if (!e || e->code == 0) return msg;
    std::string r = msg + " --> " + std::to_string(e->code);
    if (e->message) {
        std::string m = e->message;
        while (!m.empty() && (m.back() == '\n' || m.back() == '\r' || m.back() == ' ')) m.pop_back();
        if (!m.empty()) r += " - " + m;
    }
    return r;
}

const char* const kMsgParse = "Erro: Falha ao interpretar o XML \"xmlParseDoc\"";

// No DTD, no entity substitution, no network; errors kept in the context.
// The parser pulls the caller's text in chunks instead of copying it whole:
// a document of tens of kilobytes copied per call costs a large allocation
// and fresh pages.
struct Leitura {
    const char* p;
    std::size_t resta;
};

int LerPedaco(void* contexto, char* destino, int tamanho) {
    auto* l = static_cast<Leitura*>(contexto);
    const std::size_t n = std::min(l->resta, static_cast<std::size_t>(tamanho));
    std::memcpy(destino, l->p, n);
    l->p += n;
    l->resta -= n;
    return static_cast<int>(n);
}

DocPtr Interpretar(const std::string& xml, std::string& erro) {
    xmlParserCtxt* ctx = xmlNewParserCtxt();
    if (!ctx) {
        erro = kMsgParse;
        return nullptr;
    }
    Leitura leitura{xml.data(), xml.size()};
    xmlDoc* d = xmlCtxtReadIO(ctx, LerPedaco, nullptr, &leitura, nullptr, nullptr,
                              XML_PARSE_NONET | XML_PARSE_COMPACT | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!d || !ctx->wellFormed) {
        erro = TextoErroLibXml2(kMsgParse, xmlCtxtGetLastError(ctx));
        if (d) xmlFreeDoc(d);
        d = nullptr;
    }
    xmlFreeParserCtxt(ctx);
    return DocPtr(d);
}

// Visible: the element and everything under it, with the namespace and
// attribute nodes of those elements (so the namespaces the element inherits
// from its ancestors are emitted on it, as C14N of a node-set asks). A
// namespace or attribute node is judged by the element that holds it.
int Visivel(void* alvo, xmlNode* no, xmlNode* pai) {
    const xmlNode* n = no && (no->type == XML_NAMESPACE_DECL || no->type == XML_ATTRIBUTE_NODE) ? pai : no;
    for (; n && n->type != XML_DOCUMENT_NODE; n = n->parent)
        if (n == alvo) return 1;
    return 0;
}

bool HerdaAtributoXml(const xmlNode* no) {
    for (const xmlNode* a = no->parent; a && a->type == XML_ELEMENT_NODE; a = a->parent)
        for (const xmlAttr* at = a->properties; at; at = at->next)
            if (at->ns && at->ns->prefix && std::strcmp(reinterpret_cast<const char*>(at->ns->prefix), "xml") == 0)
                return true;
    return false;
}

// A small element (SignedInfo) is copied into a document of its own with every
// namespace in scope declared on it, which canonicalises to the same bytes as
// the element's node-set in place without walking the whole document.
std::string CanonizarCopia(xmlNode* no, TSSLC14NMode modo) {
    DocPtr novo(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
    xmlNode* copia = novo ? xmlDocCopyNode(no, novo.get(), 1) : nullptr;
    if (!copia) throw EKitDFeException("Erro ao selecionar os elementos do XML.");
    xmlDocSetRootElement(novo.get(), copia);
    if (xmlNs** lista = xmlGetNsList(no->doc, no)) {
        for (xmlNs** n = lista; *n; ++n) {
            bool declarado = false;
            for (xmlNs* d = copia->nsDef; d; d = d->next)
                if (xmlStrEqual(d->prefix, (*n)->prefix)) declarado = true;
            if (!declarado) xmlNewNs(copia, (*n)->href, (*n)->prefix);
        }
        xmlFree(lista);
    }
    xmlChar* out = nullptr;
    int n = xmlC14NDocDumpMemory(novo.get(), nullptr, modo == cmC14N_EXCLUSIVE ? XML_C14N_EXCLUSIVE_1_0 : XML_C14N_1_0,
                                 nullptr, 0, &out);
    std::string r = n > 0 && out ? std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(n)) : "";
    xmlFree(out);
    if (r.empty()) throw EKitDFeException("Erro ao aplicar transformação C14N");
    return r;
}

int EscreverEmString(void* destino, const char* bytes, int n) {
    static_cast<std::string*>(destino)->append(bytes, static_cast<std::size_t>(n));
    return n;
}

// The canonical form goes straight into a string reserved for about the
// document's size (libxml2's memory buffer would double as it grows and be
// copied out once more).
std::string CanonizarNo(xmlDoc* doc, xmlNode* no, TSSLC14NMode modo, bool pequeno = false,
                        std::size_t tamanhoPrevisto = 0) {
    xmlNode* raiz = xmlDocGetRootElement(doc);
    if (pequeno && no && no != raiz && !HerdaAtributoXml(no)) return CanonizarCopia(no, modo);
    std::string r;
    r.reserve(tamanhoPrevisto);
    xmlOutputBuffer* buf = xmlOutputBufferCreateIO(EscreverEmString, nullptr, &r, nullptr);
    if (!buf) throw EKitDFeException("Erro ao selecionar os elementos do XML.");
    int ok = 0;
    if (!no || no == raiz) {
        ok = xmlC14NDocSaveTo(doc, nullptr, XML_C14N_1_0, nullptr, 0, buf);
    } else {
        ok = xmlC14NExecute(doc, Visivel, no, modo == cmC14N_EXCLUSIVE ? XML_C14N_EXCLUSIVE_1_0 : XML_C14N_1_0,
                            nullptr, 0, buf);
    }
    if (xmlOutputBufferClose(buf) < 0) ok = -1;
    if (ok < 0 || r.empty()) throw EKitDFeException("Erro ao aplicar transformação C14N");
    return r;
}

std::string CanonizarElemento(xmlDoc* doc, const std::string& nome, TSSLC14NMode modo, xmlNode** achado,
                              std::size_t tamanhoPrevisto = 0) {
    if (nome.empty()) return CanonizarNo(doc, nullptr, modo, false, tamanhoPrevisto);
    xmlNode* raiz = xmlDocGetRootElement(doc);
    if (!raiz) throw EKitDFeException("Erro: Falha ao localizar o nó Raiz");
    xmlNode* no = LocalizarNo(raiz, SemPrefixo(nome));
    if (!no) throw EKitDFeException("Erro: Falha ao localizar o nó de Assinatura");
    if (achado) *achado = no;
    return CanonizarNo(doc, no, modo, false, tamanhoPrevisto);
}

std::string ConteudoDe(xmlNode* n) {
    if (!n) return "";
    xmlChar* c = xmlNodeGetContent(n);
    std::string r = c ? reinterpret_cast<char*>(c) : "";
    xmlFree(c);
    return r;
}

std::string Atributo(xmlNode* n, const std::string& nome) {
    xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(nome.c_str()));
    std::string r = v ? reinterpret_cast<char*>(v) : "";
    xmlFree(v);
    return r;
}


// A declaration stands at the start, after blanks or a byte order mark at
// most; a "<?xml" further on is part of the document.
std::string RemoverDeclaracao(const std::string& xml) {
    const auto i = xml.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    if (i == std::string::npos || xml.compare(i, 5, "<?xml") != 0) return xml;
    auto f = xml.find("?>", i);
    if (f == std::string::npos) return xml;
    std::string r = xml.substr(0, i) + xml.substr(f + 2);
    // Only blanks may have stood before the declaration.
    auto p = r.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    return p == std::string::npos ? r : r.substr(p);
}

std::string Despejar(xmlDoc* doc) {
    const int antes = xmlSaveNoEmptyTags;
    xmlSaveNoEmptyTags = 1;
    xmlChar* buf = nullptr;
    int n = 0;
    xmlDocDumpMemoryEnc(doc, &buf, &n, "UTF-8");
    xmlSaveNoEmptyTags = antes;
    std::string r = buf ? std::string(reinterpret_cast<char*>(buf), static_cast<std::size_t>(n)) : "";
    xmlFree(buf);
    return r;
}

// A single node saved as the whole document would save it (no empty tags,
// UTF-8 text, no formatting).
std::string DespejarNo(xmlDoc* doc, xmlNode* no) {
    const int antes = xmlSaveNoEmptyTags;
    xmlSaveNoEmptyTags = 1;
    xmlOutputBuffer* out = xmlAllocOutputBuffer(nullptr);
    if (!out) {
        xmlSaveNoEmptyTags = antes;
        throw EKitDFeException("Erro ao serializar a assinatura");
    }
    xmlNodeDumpOutput(out, doc, no, 0, 0, "UTF-8");
    xmlOutputBufferFlush(out);
    const xmlChar* c = xmlOutputBufferGetContent(out);
    std::string r = c ? std::string(reinterpret_cast<const char*>(c), xmlOutputBufferGetSize(out)) : "";
    xmlOutputBufferClose(out);
    xmlSaveNoEmptyTags = antes;
    if (r.empty()) throw EKitDFeException("Erro ao serializar a assinatura");
    return r;
}

const std::string_view kDeclaracaoUTF8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

bool Comeca(std::string_view s, std::size_t p, std::string_view t) { return s.compare(p, t.size(), t) == 0; }

}  // namespace

namespace {
std::size_t FimNaFormaSalva(std::string_view xml, std::size_t p, std::string_view nomeLocal);
}

std::size_t FimDoElementoNaFormaSalva(std::string_view xml, std::string_view nomeLocal) {
    if (nomeLocal.empty() || !Comeca(xml, 0, kDeclaracaoUTF8)) return std::string_view::npos;
    return FimNaFormaSalva(xml, kDeclaracaoUTF8.size(), nomeLocal);
}

namespace {

// The same from offset p, where the root's start tag must begin.
std::size_t FimNaFormaSalva(std::string_view xml, std::size_t p, std::string_view nomeLocal) {
    constexpr std::size_t npos = std::string_view::npos;
    const std::size_t n = xml.size();
    if (nomeLocal.empty() || p >= n || xml[p] != '<') return npos;
    int nivel = 0, nivelAlvo = -1;
    std::size_t fim = npos;
    // The references libxml2 writes: in text &, <, > and CR; in attribute
    // values also ", LF and TAB. Any other (or a raw character it would
    // escape) is read into a different text than the one saved.
    auto referencia = [&](std::size_t q, bool atributo) -> std::size_t {
        for (std::string_view r : {"&amp;", "&lt;", "&gt;", "&#13;"})
            if (Comeca(xml, q, r)) return r.size();
        if (atributo)
            for (std::string_view r : {"&quot;", "&#10;", "&#9;"})
                if (Comeca(xml, q, r)) return r.size();
        return 0;
    };
    while (p < n) {
        if (xml[p] != '<') {
            if (nivel == 0) return npos;  // nothing but the root after the declaration
            for (; p < n && xml[p] != '<'; ++p) {
                const char c = xml[p];
                if (c == '>' || c == '\r') return npos;
                if (c == '&') {
                    const std::size_t k = referencia(p, false);
                    if (!k) return npos;
                    p += k - 1;
                }
            }
            continue;
        }
        if (p + 1 >= n) return npos;
        const char c1 = xml[p + 1];
        if (c1 == '/') {
            std::size_t q = p + 2;
            while (q < n && xml[q] != '>') {
                const char c = xml[q];
                if (c == ' ' || c == '\t' || c == '\n' || c == '\r') return npos;
                ++q;
            }
            if (q >= n || q == p + 2 || nivel == 0) return npos;
            if (nivel == nivelAlvo && fim == npos) fim = p;
            --nivel;
            p = q + 1;
            if (nivel == 0) break;
            continue;
        }
        if (c1 == '!') {
            // CDATA is saved as it stands; comments, DOCTYPE and the rest are not taken.
            if (nivel == 0 || !Comeca(xml, p, "<![CDATA[")) return npos;
            const std::size_t f = xml.find("]]>", p + 9);
            if (f == npos || f == p + 9) return npos;
            // The reader turns CR and CR LF into LF in a CDATA section too.
            if (xml.substr(p + 9, f - p - 9).find('\r') != std::string_view::npos) return npos;
            p = f + 3;
            continue;
        }
        if (c1 == '?') return npos;
        // Start tag: the name, then ` name="value"` pairs, namespace
        // declarations first (libxml2 writes them before the attributes),
        // then `>`. No empty-element tag: the document is saved without them.
        std::size_t q = p + 1;
        // Prefixed names are not taken: an undeclared prefix keeps the
        // whole name as the element's name.
        while (q < n && xml[q] != '>' && xml[q] != ' ') {
            const char c = xml[q];
            if (c == '/' || c == '\t' || c == '\n' || c == '\r' || c == '<' || c == '"' || c == '=' || c == ':')
                return npos;
            ++q;
        }
        if (q >= n || q == p + 1) return npos;
        const std::string_view nome = xml.substr(p + 1, q - p - 1);
        bool atributoComum = false;
        while (xml[q] == ' ') {
            const std::size_t a = ++q;
            while (q < n && xml[q] != '=') {
                const char c = xml[q];
                if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '>' || c == '/' || c == '"' || c == '<')
                    return npos;
                ++q;
            }
            if (q + 1 >= n || q == a || xml[q + 1] != '"') return npos;
            const std::string_view an = xml.substr(a, q - a);
            const bool padrao = an == "xmlns", prefixada = an.rfind("xmlns:", 0) == 0;
            const bool declaracaoNs = padrao || prefixada;
            // Declarations libxml2 refuses and drops (the reserved prefixes
            // and names, an empty prefixed one) and prefixed attributes.
            if (prefixada && (an.size() == 6 || an.find(':', 6) != std::string_view::npos ||
                              an.rfind("xmlns:xml", 0) == 0))
                return npos;
            if (!declaracaoNs && an.find(':') != std::string_view::npos) return npos;
            if (declaracaoNs && atributoComum) return npos;
            if (!declaracaoNs) atributoComum = true;
            q += 2;
            const std::size_t inicioValor = q;
            while (q < n && xml[q] != '"') {
                const unsigned char c = static_cast<unsigned char>(xml[q]);
                if (c == '<' || c == '>' || c == '\t' || c == '\n' || c == '\r' || c >= 0x80) return npos;
                if (c == '&') {
                    // A namespace name is written without escapes.
                    const std::size_t k = declaracaoNs ? 0 : referencia(q, true);
                    if (!k) return npos;
                    q += k - 1;
                }
                ++q;
            }
            if (q >= n) return npos;
            if (declaracaoNs) {
                const std::string_view v = xml.substr(inicioValor, q - inicioValor);
                if ((prefixada && v.empty()) || v == "http://www.w3.org/XML/1998/namespace" ||
                    v == "http://www.w3.org/2000/xmlns/")
                    return npos;
            }
            ++q;  // the closing quote
            if (q >= n) return npos;
        }
        if (xml[q] != '>') return npos;
        ++nivel;
        if (nivelAlvo < 0 && nome == nomeLocal) nivelAlvo = nivel;
        p = q + 1;
    }
    if (nivel != 0 || p != n) return npos;
    return fim;
}


std::once_flag gLibXml2;

// A parsed schema is read-only and may be shared by validation contexts of
// several threads; parsing the NF-e XSD set costs far more than validating a
// document against it. Kept per file path, parsed again when the file's
// modification time changes.
using SchemaPtr = std::shared_ptr<xmlSchema>;

struct SchemaEmCache {
    std::filesystem::file_time_type mtime;
    std::uintmax_t tamanho = 0;  // two writes within one clock tick share an mtime
    SchemaPtr schema;
};

std::mutex gSchemasMtx;
std::map<std::string, SchemaEmCache> gSchemas;

// What parsing a schema met first: the file it could not read (the schema
// itself or one it includes or imports) and the parser's reason.
struct FalhaDoSchema {
    std::string arquivo, motivo;
};

void AnotaFalhaDoSchema(void* u, xmlError* e) {
    auto* f = static_cast<FalhaDoSchema*>(u);
    if (!f->arquivo.empty() || !e) return;
    // The resource a schema could not take in, when the parser of that file
    // said nothing with its name.
    const bool recurso = (e->code == XML_SCHEMAP_FAILED_PARSE || e->code == XML_SCHEMAP_FAILED_LOAD) && e->str1 && *e->str1;
    if (!recurso && (!e->file || !*e->file)) return;
    f->arquivo = recurso ? e->str1 : e->file;
    f->motivo = e->message ? e->message : "";
    while (!f->motivo.empty() && (f->motivo.back() == '\n' || f->motivo.back() == '\r' || f->motivo.back() == ' '))
        f->motivo.pop_back();
}

// Parses the schema; on failure fills MsgErro (and `falha`, when given) and
// returns null.
SchemaPtr InterpretarSchema(const std::string& ArqSchema, std::string& MsgErro, FalhaDoSchema* falha = nullptr) {
    xmlSchemaParserCtxt* pctx = xmlSchemaNewParserCtxt(ArqSchema.c_str());
    if (!pctx) {
        MsgErro = TextoErroLibXml2("Error: não foi possivel criar um contexto de validação para o Schema",
                                   xmlGetLastError());
        return nullptr;
    }
    // The files a schema includes are read by parsers of their own, which
    // report to this thread's handler: kept here while the schema parses.
    FalhaDoSchema primeira;
    xmlSchemaSetParserStructuredErrors(pctx, AnotaFalhaDoSchema, &primeira);
    const xmlStructuredErrorFunc handlerAnterior = xmlStructuredError;
    void* const contextoAnterior = xmlStructuredErrorContext;
    xmlSetStructuredErrorFunc(&primeira, AnotaFalhaDoSchema);
    xmlSchema* schema = xmlSchemaParse(pctx);
    xmlSetStructuredErrorFunc(contextoAnterior, handlerAnterior);
    if (!schema) MsgErro = TextoErroLibXml2("Erro: Schema inválido", xmlGetLastError());
    xmlSchemaFreeParserCtxt(pctx);
    if (!schema && falha) {
        *falha = primeira;
        if (falha->arquivo.empty()) falha->arquivo = ArqSchema;
        if (falha->motivo.empty()) falha->motivo = MsgErro;
    }
    return schema ? SchemaPtr(schema, xmlSchemaFree) : nullptr;
}

SchemaPtr ObterSchema(const std::string& ArqSchema, std::string& MsgErro, FalhaDoSchema* falha = nullptr) {
    std::error_code ec;
    const auto mtime = std::filesystem::last_write_time(ArqSchema, ec);
    const std::uintmax_t tamanho = ec ? 0 : std::filesystem::file_size(ArqSchema, ec);
    if (ec) return InterpretarSchema(ArqSchema, MsgErro, falha);  // reports the missing file as before
    {
        std::lock_guard<std::mutex> lock(gSchemasMtx);
        auto it = gSchemas.find(ArqSchema);
        if (it != gSchemas.end() && it->second.mtime == mtime && it->second.tamanho == tamanho)
            return it->second.schema;
    }
    SchemaPtr schema = InterpretarSchema(ArqSchema, MsgErro, falha);
    if (schema) {
        std::lock_guard<std::mutex> lock(gSchemasMtx);
        gSchemas[ArqSchema] = SchemaEmCache{mtime, tamanho, schema};
    }
    return schema;
}

}  // namespace

bool SchemaLegivel(const std::string& ArqSchema, std::string& Arquivo, std::string& Motivo) {
    std::call_once(gLibXml2, [] { xmlInitParser(); });
    std::string msg;
    FalhaDoSchema falha;
    if (ObterSchema(ArqSchema, msg, &falha)) return true;
    Arquivo = falha.arquivo;
    Motivo = falha.motivo;
    return false;
}

void TDFeSSLXmlSignLibXml2::InicializarLibXml2() {
    if (FLibXml2Inicializada) return;
    std::call_once(gLibXml2, [] { xmlInitParser(); });
    FLibXml2Inicializada = true;
}

void TDFeSSLXmlSignLibXml2::AjustarNomeENamespaceAssinatura(std::string& Nome, std::string& Namespace) {
    Nome = "Signature";
    Namespace = kNsDSig;
}

std::string TDFeSSLXmlSignLibXml2::Assinar(const std::string& ConteudoXML, const std::string& docElement,
                                           const std::string& infElement, const std::string& SignatureNode,
                                           const std::string& SelectionNamespaces,
                                           const std::string& IdSignature, const std::string& IdAttr,
                                           const std::string& IdSignatureValue) {
    InicializarLibXml2();
    std::string nomeAss = SignatureNode, nsAss = SelectionNamespaces;
    AjustarNomeENamespaceAssinatura(nomeAss, nsAss);

    const bool tinhaUTF8 = DeclaraUTF8(ConteudoXML);
    // A text that begins with its root is read as UTF-8 just as it would be
    // with the UTF-8 declaration before it, so it is read as it stands;
    // another declaration is replaced by that one. No copy of a text that
    // needs no change.
    const bool semDeclaracao =
        !tinhaUTF8 && ConteudoXML.size() > 1 && ConteudoXML[0] == '<' && ConteudoXML[1] != '?' && ConteudoXML[1] != '!';
    std::string comDeclaracao;
    if (!tinhaUTF8 && !semDeclaracao)
        comDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + RemoverDeclaracao(ConteudoXML);
    const std::string& xml = tinhaUTF8 || semDeclaracao ? ConteudoXML : comDeclaracao;
    const std::string uri = ExtrairURIAssinatura(xml, docElement, IdAttr.empty() ? "Id" : IdAttr);

    std::string erro;
    DocPtr doc = Interpretar(xml, erro);
    if (!doc) throw EKitDFeException(erro);
    // As the declaration would have set it (it decides how attribute values
    // beyond ASCII are saved).
    if (semDeclaracao && !doc->encoding) doc->encoding = xmlStrdup(reinterpret_cast<const xmlChar*>("UTF-8"));

    // Signing a signed document replaces its signature.
    xmlNode* velha = LocalizarNoAssinatura(doc.get(), infElement);
    if (velha) {
        xmlUnlinkNode(velha);
        xmlFreeNode(velha);
    }

    // Digest before the new signature goes in: the enveloped-signature transform.
    const TSSLC14NMode modo = FpDFeSSL->SSLC14NMode;
    const TSSLDgst dgst = FpDFeSSL->SSLDgst;
    xmlNode* assinado = nullptr;
    const std::string canonico = uri.empty() ? CanonizarNo(doc.get(), nullptr, modo, false, xml.size())
                                             : CanonizarElemento(doc.get(), infElement, modo, &assinado, xml.size());

    const std::string modelo =
        "<a>" + MontarModeloSignature(uri, true, IdSignature, modo == cmC14N_EXCLUSIVE, IdSignatureValue, dgst) + "</a>";
    DocPtr docModelo(xmlReadMemory(modelo.data(), static_cast<int>(modelo.size()), nullptr, nullptr,
                                   XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    xmlNode* modeloSig = docModelo ? LocalizarNo(xmlDocGetRootElement(docModelo.get()), "Signature") : nullptr;
    if (!modeloSig) throw EKitDFeException("Erro ao montar o modelo da assinatura");
    xmlNode* raiz = xmlDocGetRootElement(doc.get());
    xmlNode* destino = docElement.empty() ? raiz : LocalizarNo(raiz, SemPrefixo(docElement));
    if (!destino) throw EKitDFeException("Nenhum elemento encontrado");
    xmlNode* sig = xmlDocCopyNode(modeloSig, doc.get(), 1);
    if (!sig || !xmlAddChild(destino, sig)) {
        xmlFreeNode(sig);
        throw EKitDFeException("Erro ao inserir o modelo da assinatura");
    }

    FpDFeSSL->CarregarCertificadoSeNecessario();

    xmlNode* digestValue = LocalizarNo(sig, "DigestValue");
    if (!digestValue) throw EKitDFeException("Node DigestValue não encontrado");
    const std::string digest = FpDFeSSL->CalcHash(canonico, dgst, outBase64, false);
    xmlNodeSetContent(digestValue, reinterpret_cast<const xmlChar*>(digest.c_str()));

    xmlNode* signedInfo = LocalizarNo(sig, "SignedInfo");
    if (!signedInfo) throw EKitDFeException("Node SignedInfo não encontrado");
    const std::string si = CanonizarNo(doc.get(), signedInfo, modo, true);
    xmlNode* signatureValue = LocalizarNo(sig, "SignatureValue");
    if (!signatureValue) throw EKitDFeException("Node SignatureValue não encontrado");
    const std::string valor = FpDFeSSL->CalcHash(si, dgst, outBase64, true);
    xmlNodeSetContent(signatureValue, reinterpret_cast<const xmlChar*>(valor.c_str()));

    xmlNode* x509 = LocalizarNo(sig, "X509Certificate");
    if (!x509) throw EKitDFeException("Node X509Certificate não encontrado");
    xmlNodeSetContent(x509, reinterpret_cast<const xmlChar*>(FpDFeSSL->DadosCertificado().DER64base.c_str()));

    // The new signature is checked against the loaded certificate: the
    // Reference against the signed element's Id, and the SignatureValue with
    // the certificate's public key over the SignedInfo bytes just signed (a
    // key that is not the certificate's is caught here). The digest is the
    // one just computed over the element's canonical form, which nothing has
    // changed since.
    if (!uri.empty() && assinado && !infElement.empty()) {
        const std::string id = Atributo(assinado, IdAttr.empty() ? "Id" : IdAttr);
        if (uri != id)
            throw EKitDFeException("A assinatura gerada não confere: Reference URI \"#" + uri +
                                   "\" não confere com o Id de \"" + infElement + "\"");
    }
    if (!FpDFeSSL->ValidarHash(si, dgst, DecodificarBase64(valor), true))
        throw EKitDFeException("A assinatura gerada não confere: SignatureValue não confere");

    // A text already in libxml2's saved form (as the NF-e writer makes it)
    // saves to itself: the signed document is that text with the Signature
    // element before the signed parent's end tag. Any other text is saved
    // from the tree as always.
    // The line feed the NF-e writer puts after the root (as libxml2 does)
    // lies outside the document, and the saved tree drops it.
    std::string_view texto = xml;
    if (texto.size() > 1 && texto.back() == '\n' && texto[texto.size() - 2] == '>') texto.remove_suffix(1);
    const std::string nomePai = docElement.empty() ? reinterpret_cast<const char*>(raiz->name) : SemPrefixo(docElement);
    const std::size_t fim = velha          ? std::string::npos
                            : semDeclaracao ? FimNaFormaSalva(texto, 0, nomePai)
                                            : FimDoElementoNaFormaSalva(texto, nomePai);
    std::string saida;
    if (fim != std::string::npos) {
        const std::string assinatura = DespejarNo(doc.get(), sig);
        const std::size_t inicio = tinhaUTF8 || semDeclaracao ? 0 : kDeclaracaoUTF8.size();
        saida.reserve(texto.size() - inicio + assinatura.size());
        saida.append(texto.substr(inicio, fim - inicio)).append(assinatura).append(texto.substr(fim));
        return saida;
    }
    saida = Despejar(doc.get());
    doc.reset();
    // libxml2 writes a line feed after the declaration and after the root;
    // those two go. Nothing inside the root changes: its blanks are signed.
    if (saida.rfind("<?xml", 0) == 0) {
        auto f = saida.find("?>");
        if (f != std::string::npos && saida.compare(f + 2, 1, "\n") == 0) saida.erase(f + 2, 1);
    }
    if (!saida.empty() && saida.back() == '\n') saida.pop_back();
    if (!tinhaUTF8) saida = RemoverDeclaracao(saida);
    return saida;
}

bool TDFeSSLXmlSignLibXml2::VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                                                const std::string& infElement, const std::string& SignatureNode,
                                                const std::string& SelectionNamespaces,
                                                const std::string& IdSignature, const std::string& IdAttr) {
    std::string nomeAss = SignatureNode, nsAss = SelectionNamespaces;
    AjustarNomeENamespaceAssinatura(nomeAss, nsAss);
    try {
        bool r = Verificar(ConteudoXML, MsgErro, infElement, IdAttr, true);
        FpDFeSSL->DescarregarCertificado();
        return r;
    } catch (...) {
        FpDFeSSL->DescarregarCertificado();
        throw;
    }
}

bool TDFeSSLXmlSignLibXml2::Verificar(const std::string& ConteudoXML, std::string& MsgErro,
                                      const std::string& infElement, const std::string& IdAttr,
                                      bool usarCertificadoDoXml) {
    InicializarLibXml2();
    MsgErro.clear();
    DocPtr doc = Interpretar(ConteudoXML, MsgErro);
    if (!doc) return false;
    return VerificarArvore(doc.get(), MsgErro, infElement, IdAttr, usarCertificadoDoXml);
}

bool TDFeSSLXmlSignLibXml2::VerificarArvore(xmlDoc* doc, std::string& MsgErro,
                                            const std::string& infElement, const std::string& IdAttr,
                                            bool usarCertificadoDoXml) {
    xmlNode* raiz = xmlDocGetRootElement(doc);
    if (!raiz) {
        MsgErro = "Erro: Falha ao localizar o nó Raiz";
        return false;
    }
    xmlNode* sig = LocalizarNoAssinatura(doc, infElement);
    if (!sig) {
        MsgErro = "Erro: Falha ao localizar o nó de Assinatura";
        return false;
    }

    std::string s;
    {
        xmlBuffer* b = xmlBufferCreate();
        xmlNodeDump(b, doc, sig, 0, 0);
        s.assign(reinterpret_cast<const char*>(xmlBufferContent(b)), static_cast<std::size_t>(xmlBufferLength(b)));
        xmlBufferFree(b);
    }
    xmlNode* reference = LocalizarNo(sig, "Reference");
    const std::string referencia = reference ? Atributo(reference, "URI") : "";
    const std::string digestInformado = DecodificarBase64(ConteudoDe(LocalizarNo(sig, "DigestValue")));
    const TSSLDgst dgst = ObterDigestAssinatura(s);
    const TSSLC14NMode modo = FpDFeSSL->SSLC14NMode;

    std::string canonico;
    try {
        if (!referencia.empty()) {
            xmlNode* assinado = nullptr;
            canonico = CanonizarElemento(doc, infElement, modo, &assinado);
            const std::string id = assinado ? Atributo(assinado, IdAttr.empty() ? "Id" : IdAttr) : "";
            if (!infElement.empty() && referencia != "#" + id) {
                MsgErro = "Reference URI \"" + referencia + "\" não confere com o Id de \"" + infElement + "\"";
                return false;
            }
        } else {
            xmlUnlinkNode(sig);
            canonico = CanonizarNo(doc, nullptr, modo);
            xmlAddChild(raiz, sig);
        }
    } catch (const EKitDFeException& e) {
        MsgErro = e.what();
        return false;
    }

    if (digestInformado.empty() || !FpDFeSSL->ValidarHash(canonico, dgst, digestInformado, false)) {
        MsgErro = "DigestValue não confere. Conteúdo de \"" + infElement + "\" foi alterado";
        return false;
    }

    if (usarCertificadoDoXml &&
        !FpDFeSSL->CarregarCertificadoPublico(ConteudoDe(LocalizarNo(sig, "X509Certificate")))) {
        MsgErro = "Certificado X509Certificate inválido na assinatura";
        return false;
    }
    xmlNode* signedInfo = LocalizarNo(sig, "SignedInfo");
    const std::string valor = DecodificarBase64(ConteudoDe(LocalizarNo(sig, "SignatureValue")));
    if (!signedInfo || valor.empty() ||
        !FpDFeSSL->ValidarHash(CanonizarNo(doc, signedInfo, modo, true), dgst, valor, true)) {
        MsgErro = "SignatureValue não confere";
        return false;
    }
    return true;
}

bool TDFeSSLXmlSignLibXml2::Validar(const std::string& ConteudoXML, const std::string& ArqSchema,
                                    std::string& MsgErro) {
    InicializarLibXml2();
    MsgErro.clear();
    DocPtr doc = Interpretar(ConteudoXML, MsgErro);
    if (!doc) return false;
    if (!xmlDocGetRootElement(doc.get())) {
        MsgErro = kMsgParse;
        return false;
    }
    SchemaPtr schema = ObterSchema(ArqSchema, MsgErro);
    if (!schema) return false;
    xmlSchemaValidCtxt* vctx = xmlSchemaNewValidCtxt(schema.get());
    bool ok = false;
    if (!vctx) {
        MsgErro = TextoErroLibXml2("Erro: Não foi possivel criar um contexto para o Schema", xmlGetLastError());
    } else {
        // The first problem found is the one reported.
        struct Primeiro {
            bool tem = false;
            int codigo = 0;
            std::string msg;
        } primeiro;
        xmlSchemaSetValidStructuredErrors(
            vctx,
            [](void* u, xmlError* e) {
                auto* p = static_cast<Primeiro*>(u);
                if (p->tem || !e) return;
                p->tem = true;
                p->codigo = e->code;
                p->msg = e->message ? e->message : "";
            },
            &primeiro);
        if (xmlSchemaValidateDoc(vctx, doc.get()) == 0) {
            ok = true;
        } else {
            xmlError e{};
            e.code = primeiro.codigo;
            e.message = primeiro.msg.empty() ? nullptr : primeiro.msg.data();
            MsgErro = TextoErroLibXml2("", &e);
            if (MsgErro.empty()) MsgErro = "Erro indefinido, ao validar o Documento com o Schema";
        }
        xmlSchemaFreeValidCtxt(vctx);
    }
    return ok;
}

}  // namespace pdv::dfe
