// The writers' own tree must write exactly what libxml2 writes for the same
// tree: stored documents and their signatures depend on those bytes.
#include <gtest/gtest.h>

#include <string>

#include "nfe/KitXmlDocument.h"
#include "nfe/KitXmlEscrita.h"

using namespace pdv::nfe;

namespace {

// Builds one tree twice, through TKitXmlDocument and through TKitXmlEscrita, and compares the two
// results as strings. Each builder returns a Par: the text of the whole document and the OuterXml
// of its element e. Both must make the same calls in the same order, so a step added to one
// belongs in the other too. The second test uses TKitXmlEscrita alone, for its empty state,
// elements outside the tree and refused calls.
struct Par {
    std::string documento, elemento;
};

Par PelaLibxml2(const std::string& texto, const std::string& atributo) {
    TKitXmlDocument d("NFe", "http://www.portalfiscal.inf.br/nfe");
    // Without the declaration, and with empty elements kept as a start and an end tag, this text
    // has the form the other writer gives with no options set.
    d.SetSaveOptions(xmlsoNoDeclaration | xmlsoNoEmptyTags);
    TKitXmlNode* e = d.Root()->AddChild("e");
    e->SetAttribute("a", atributo);
    e->SetAttribute("b", "1");
    e->SetAttribute("a", atributo);  // the same name again keeps one attribute
    e->SetContent(texto);
    e->AddChild("vazio");
    d.Root()->AddChild("q")->SetContent("<![CDATA[" + texto + "]]>");
    d.Root()->AddChild("s", "http://www.w3.org/2000/09/xmldsig#", "ds")->SetContent(texto);
    return {d.Xml(), e->OuterXml()};
}

Par PelaEscrita(const std::string& texto, const std::string& atributo) {
    TKitXmlEscrita d;
    TKitXmlElemento* r = d.SetRoot(d.CreateElement("NFe", "http://www.portalfiscal.inf.br/nfe"));
    TKitXmlElemento* e = r->AddChild("e");
    e->SetAttribute("a", atributo);
    e->SetAttribute("b", "1");
    e->SetAttribute("a", atributo);
    e->SetContent(texto);
    e->AddChild("vazio");
    r->AddChild("q")->SetContent("<![CDATA[" + texto + "]]>");
    r->AddChild("s", "http://www.w3.org/2000/09/xmldsig#", "ds")->SetContent(texto);
    return {d.Xml(), e->OuterXml()};
}

}  // namespace

TEST(XmlEscrita, WritesWhatLibxml2Writes) {
    // One literal is split after \xBA because a hex escape takes in every hex digit that follows,
    // and the c and a of "car" are hex digits.
    const char* casos[] = {
        "", "simples 123", "a & b < c > d", "aspas \" e ' apostrofo", "linha\nnova\r\nfim\tTAB",
        "P\xC3\xA3o de a\xC3\xA7\xC3\xBA" "car", "\xE2\x82\xAC euro e \xF0\x9F\x98\x80", "latin1 \xE7\xE3o",
        "controle \x01\x1F", "]]> dentro", "&amp; ja escapado", "<![CDATA[x]]>",
    };
    for (const char* t : casos) {
        // The same text goes in as attribute and as content, since the two are escaped by
        // different rules.
        const Par esperado = PelaLibxml2(t, t);
        const Par obtido = PelaEscrita(t, t);
        EXPECT_EQ(obtido.documento, esperado.documento) << t;
        EXPECT_EQ(obtido.elemento, esperado.elemento) << t;
    }
}

TEST(XmlEscrita, DetachedElementsAndErrors) {
    TKitXmlEscrita d;
    EXPECT_EQ(d.Xml(), "");
    auto solto = d.CreateElement("solto");
    solto->SetContent("x");
    EXPECT_EQ(solto->OuterXml(), "<solto>x</solto>");
    TKitXmlElemento* r = d.SetRoot(d.CreateElement("r"));
    TKitXmlElemento* s = r->AppendChild(std::move(solto));
    EXPECT_EQ(r->AppendChild(nullptr), nullptr);
    EXPECT_THROW(r->AppendChild(TKitXmlElementoPtr(s)), EKitXmlException);  // already in the tree
    EXPECT_THROW(d.CreateElement(" "), EKitXmlException);
    // The refused calls above left the tree unchanged.
    EXPECT_EQ(d.Xml(), "<r><solto>x</solto></r>\n");
    d.Clear();
    EXPECT_EQ(d.Xml(), "");
    d.SetRoot(d.CreateElement("outro"));
    EXPECT_EQ(d.Xml(), "<outro></outro>\n");
}
