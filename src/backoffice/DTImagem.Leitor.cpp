// Reading search pages and naming picture files: no window and no network
// here, so the page parser can be fuzzed on its own.
#include "backoffice/DTImagem.h"

#include <libxml/HTMLparser.h>

#include <memory>

namespace pdv::backoffice {

namespace {

void Coletar(xmlNode* n, QStringList& r)
{
    for (; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE && n->name && xmlStrcasecmp(n->name, BAD_CAST "img") == 0) {
            xmlChar* src = xmlGetProp(n, BAD_CAST "src");
            if (src) {
                r << QString::fromUtf8(reinterpret_cast<const char*>(src)).trimmed();
                xmlFree(src);
            }
        }
        Coletar(n->children, r);
    }
}

}  // namespace

QStringList EnderecosImagens(const QByteArray& pagina)
{
    QStringList r;
    if (pagina.isEmpty() || pagina.size() > (16 << 20)) return r;
    // No network, no entity substitution, no DTD: the page is only read.
    const int opcoes = HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER |
                       HTML_PARSE_NOBLANKS | HTML_PARSE_NOIMPLIED;
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        htmlReadMemory(pagina.constData(), static_cast<int>(pagina.size()), nullptr, "windows-1252", opcoes), &xmlFreeDoc);
    if (!doc) return r;
    Coletar(xmlDocGetRootElement(doc.get()), r);
    return r;
}

QString NomeArquivoSeguro(const QString& nome)
{
    QString r;
    for (QChar c : nome) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-') r += c;
    }
    return r.left(120);
}

QString Base64Mime(const QByteArray& bytes)
{
    const QByteArray b = bytes.toBase64();
    QString r;
    r.reserve(b.size() + b.size() / 76 * 2);
    for (qsizetype i = 0; i < b.size(); i += 76) {
        if (i > 0) r += QStringLiteral("\r\n");
        r += QString::fromLatin1(b.mid(i, 76));
    }
    return r;
}

}  // namespace pdv::backoffice
