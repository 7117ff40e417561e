// XML document tree over libxml2: building, finding, removing, serialising,
// parsing (accents, failures, hostile input) and the typed writer/reader bases.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "nfe/KitXmlBase.h"
#include "nfe/KitXmlDocument.h"
#include "nfe/KitXmlReader.h"
#include "nfe/KitXmlWriter.h"
#include "platform/kit/KitDateTime.h"
#include "platform/money/currency.h"

using namespace pdv::nfe;
using namespace pdv::dfe;

// Follows XML through the whole toolkit: trees are built or parsed, changed and serialised, then
// the writer base turns typed values into elements and the reader functions turn elements back
// into values. Nodes are handled as plain pointers into a tree that its TKitXmlDocument keeps
// alive, so a document must outlive the nodes taken from it. The tree reports misuse and malformed
// text with EKitXmlException, while the writer records problems with a field in ListaDeAlertas and
// carries on. Most writer and reader cases are tables whose rows give the input and the exact text
// or value expected.
TEST(XmlDocument, BuildFindAndSerialise) {
    TKitXmlDocument doc("NFe", "http://www.portalfiscal.inf.br/nfe");
    TKitXmlNode* inf = doc.Root()->AddChild("infNFe");
    inf->SetAttribute("Id", "NFe123");
    inf->SetAttribute("versao", "4.00");
    inf->SetAttribute("versao", "4.01");  // same name again: still one attribute
    EXPECT_EQ(inf->Attributes().Count(), 2);
    TKitXmlNode* emitente = inf->AddChild("emit");
    emitente->AddChild("CPF")->SetContent("1");
    emitente->AddChild("CNPJ")->SetContent("Ação & <Cia>");
    emitente->AddChild("x")->SetContent("a");
    // SetContent adds to the text already there instead of replacing it, so "a" followed by "b"
    // reads "ab".
    emitente->Childrens().Find("x")->SetContent("b");
    EXPECT_EQ(emitente->Childrens().Find("CNPJ"), emitente->Childrens()[1]);
    // A name that is not among the children gives a null pointer, not an exception.
    EXPECT_EQ(emitente->Childrens().Find("IE"), nullptr);
    EXPECT_EQ(emitente->Childrens().Find("x")->Content(), "ab");

    doc.SetSaveOptions(xmlsoNoDeclaration | xmlsoNoEmptyTags);
    const std::string xml = doc.Xml();
    // The whole document ends with a line break, which the OuterXml and InnerXml of a node below
    // do not have.
    EXPECT_EQ(xml,
              "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe123\" versao=\"4.01\"><emit>"
              "<CPF>1</CPF><CNPJ>Ação &amp; &lt;Cia&gt;</CNPJ><x>ab</x></emit></infNFe></NFe>\n");
    EXPECT_EQ(emitente->OuterXml(), "<emit><CPF>1</CPF><CNPJ>Ação &amp; &lt;Cia&gt;</CNPJ><x>ab</x></emit>");
    EXPECT_EQ(emitente->InnerXml(), "<CPF>1</CPF><CNPJ>Ação &amp; &lt;Cia&gt;</CNPJ><x>ab</x>");

    // round trip with accents
    TKitXmlDocument lido;
    lido.LoadFromXml(xml);
    TKitXmlNode* cnpj = lido.Root()->Childrens().Find("infNFe")->Childrens().Find("emit")->Childrens().Find("CNPJ");
    ASSERT_NE(cnpj, nullptr);
    EXPECT_EQ(cnpj->Content(), "Ação & <Cia>");
    EXPECT_EQ(ConteudoDoAtributo(lido.Root()->Childrens().Find("infNFe")->Attributes()["Id"]), "NFe123");
}

TEST(XmlDocument, PrefixesCdataAndEnumeration) {
    TKitXmlDocument doc;
    EXPECT_EQ(doc.Root(), nullptr);
    // CreateElement gives an owning pointer and SetRoot takes it over; until then the element
    // belongs to no tree.
    doc.SetRoot(doc.CreateElement("root"));
    TKitXmlNode* sig = doc.Root()->AddChild("ds:Signature");
    EXPECT_EQ(sig->LocalName(), "Signature");
    // Find compares the full name, prefix included, so "Signature" does not match "ds:Signature";
    // FindAnyNs compares the local name alone.
    EXPECT_EQ(doc.Root()->Childrens().Find("Signature"), nullptr);
    EXPECT_EQ(doc.Root()->Childrens().FindAnyNs("Signature"), sig);

    TKitXmlNode* c = doc.Root()->AddChild("c");
    // Once the text holds a CDATA section only that section is kept: "antes" and "depois" are
    // dropped and the node has a single CDATA child.
    c->SetContent("antes<![CDATA[a<b]]>depois");
    ASSERT_EQ(c->Childrens().Count(), 1);
    EXPECT_EQ(c->Childrens()[0]->NodeType(), ntCData);
    EXPECT_EQ(c->Content(), "a<b");

    // The pointer passed in is the cursor. Null starts at the first child, the call after the last
    // child returns false, and the next call starts over, so one variable can serve for repeated
    // passes.
    TKitXmlNode* n = nullptr;
    TKitXmlNode* r = doc.Root();
    EXPECT_TRUE(r->GetNextChild(n));
    EXPECT_EQ(n, sig);
    EXPECT_TRUE(r->GetNextChild(n));
    EXPECT_FALSE(r->GetNextChild(n));
    EXPECT_TRUE(r->GetNextChild(n));
    EXPECT_EQ(n, sig);

    // removing the first of three keeps the order of the rest
    TKitXmlNode* t = doc.Root()->AddChild("t");
    doc.Root()->Childrens().Remove(sig);
    ASSERT_EQ(doc.Root()->Childrens().Count(), 2);
    EXPECT_EQ(doc.Root()->Childrens()[0], c);
    EXPECT_EQ(doc.Root()->Childrens()[1], t);
    doc.SetSaveOptions(xmlsoNoDeclaration);
    // xmlsoNoEmptyTags is not set here, so the empty element comes out as <t/>.
    EXPECT_EQ(doc.Xml(), "<root><c><![CDATA[a<b]]></c><t/></root>\n");
    auto solto = doc.CreateElement("z");
    // An element that was created but never attached is not a child of the root, so Remove refuses
    // it; solto still owns it.
    EXPECT_THROW(doc.Root()->Childrens().Remove(solto.get()), EKitXmlException);
    EXPECT_THROW(t->SetName(""), EKitXmlException);
    EXPECT_THROW(t->SetNamespace(" "), EKitXmlException);
    TKitXmlNamespace* ns = t->SetNamespace("urn:a", "p");
    // The prefix "p" is already bound on this element, and binding it to a second address is
    // refused.
    EXPECT_THROW(t->SetNamespace("urn:b", "p"), EKitXmlException);
    ns->SetPrefixo("q");
    ns->SetContent("urn:c");
    TKitXmlAttribute* at = t->SetAttribute("velho", "v");
    at->SetName("novo");
    // Renaming through the returned pointers changes the tree itself. The element stays "t"
    // without a prefix, because the namespace is only declared on it.
    EXPECT_EQ(t->OuterXml(), "<t xmlns:q=\"urn:c\" novo=\"v\"/>");
    // Neither ns nor at is used after its removal; the lookup below goes by name.
    t->Namespaces().Remove(ns);
    t->Attributes().Remove(at);
    EXPECT_EQ(t->OuterXml(), "<t/>");
    EXPECT_EQ(t->Attributes().Items("novo"), nullptr);
}

TEST(XmlDocument, LoadFailuresAndHostileInput) {
    TKitXmlDocument doc;
    doc.LoadFromXml("<a><b>1</b></a>");
    doc.LoadFromXml("<c/>");  // a second load replaces the first
    EXPECT_EQ(doc.Root()->Name(), "c");
    // The closing tag does not match, so parsing fails. The failed load must not cost the caller
    // the tree already held, which the next check confirms.
    EXPECT_THROW(doc.LoadFromXml("<a><b></a>"), EKitXmlException);
    EXPECT_EQ(doc.Root()->Name(), "c");  // the previous document stays

    // entities are neither substituted nor expanded on reading
    doc.LoadFromXml("<!DOCTYPE a [<!ENTITY e \"EXPANDIDO\">]><a>x&e;y</a>");
    // The reference to e yields no text at all, so only the "x" and the "y" around it remain.
    EXPECT_EQ(doc.Root()->Content(), "xy");
    // no external entity or DTD is fetched
    const std::string segredo = std::filesystem::temp_directory_path() / "pdv_xml_segredo.txt";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // document pointing to it is parsed.
    std::ofstream(segredo) << "SEGREDO";
    // Two outcomes pass: the load is refused with EKitXmlException, or it succeeds and the file's
    // text appears neither in the content nor in the serialised document.
    try {
        doc.LoadFromXml("<!DOCTYPE a [<!ENTITY e SYSTEM \"file://" + segredo + "\">]><a>&e;</a>");
        EXPECT_EQ(doc.Root()->Content().find("SEGREDO"), std::string::npos);
        EXPECT_EQ(doc.Xml().find("SEGREDO"), std::string::npos);
    } catch (const EKitXmlException&) {
    }
    std::filesystem::remove(segredo);

    // stored files in ISO-8859-1 still read
    doc.LoadFromXml(std::string("<a>A\xE7\xE3o</a>"));
    EXPECT_EQ(doc.Root()->Content(), "Ação");
}

TEST(XmlDocument, ImportXml) {
    TKitXmlDocument doc("r");
    // The fragment needs no single root: both elements become children of "r", and the loose text
    // between them does not count as a child.
    doc.Root()->ImportXml("<a>1</a> texto <b x=\"2\"/>");
    ASSERT_EQ(doc.Root()->Childrens().Count(), 2);
    EXPECT_EQ(doc.Root()->Childrens()[1]->Attributes()["x"]->Content(), "2");
    EXPECT_THROW(doc.Root()->ImportXml("<a>"), EKitXmlException);

    std::stringstream ss;
    // Both documents drop the declaration, so the comparison at the end sees only the tree.
    doc.SetSaveOptions(xmlsoNoDeclaration);
    doc.SaveToStream(ss);
    TKitXmlDocument outro;
    outro.LoadFromStream(ss);
    outro.SetSaveOptions(xmlsoNoDeclaration);
    EXPECT_EQ(outro.Xml(), doc.Xml());
}

namespace {
// Smallest concrete writer: it supplies the two overrides the tests need in order to create the
// base class and call its field methods directly.
class Writer : public TKitXmlWriter {
public:
    bool GerarXml() override { return true; }

protected:
    // Gives each writer its own options object, so an option switched on in one test case does not
    // reach another.
    std::unique_ptr<TKitXmlWriterOptions> CriarOpcoesEscrita() override {
        return std::make_unique<TKitXmlWriterOptions>();
    }
};

// Makes a null node visible as "(nada)", which separates a field that was left out from one
// written as an empty element.
std::string texto(const TKitXmlElementoPtr& n) { return n ? n->OuterXml() : "(nada)"; }
}  // namespace

// Each row is one call of GerarCampo with its expected element and alert. An empty alerta means
// that no alert may appear; otherwise exactly one must, containing that text.
TEST(XmlWriter, GerarCampoTable) {
    struct Row { const char* nome; TKitTipoCampo tipo; int min, max, occ; TKitValor valor; const char* xml; const char* alerta; };
    // Raw amounts are ten-thousandths: 12345000 is 1234.5 and prints 1234.50. Halves round away
    // from zero, so 50 (0.005) gives 0.01 and -50 gives -0.01, while 49 (0.0049) gives 0.00. With
    // occ 0 an empty or zero value leaves the element out; with occ 1 it is written. A text of the
    // wrong length is still written in full, with only the alert to report it.
    const Row rows[] = {
        {"required empty", tcStr, 1, 60, 1, "", "<x></x>", "Nenhum valor informado"},
        {"optional empty", tcStr, 1, 60, 0, "", "(nada)", ""},
        {"int 7 digits", tcInt, 7, 7, 1, 123, "<x>0000123</x>", ""},
        {"dec2", tcDe2, 1, 15, 1, pdv::Currency::fromRaw(12345000), "<x>1234.50</x>", ""},
        {"dec2 zero optional", tcDe2, 1, 15, 0, pdv::Currency(), "(nada)", ""},
        {"dec2 zero required", tcDe2, 1, 15, 1, pdv::Currency(), "<x>0.00</x>", ""},
        {"dec2 .005 boundary", tcDe2, 1, 15, 1, pdv::Currency::fromRaw(50), "<x>0.01</x>", ""},
        {"dec2 -.005 boundary", tcDe2, 1, 15, 1, pdv::Currency::fromRaw(-50), "<x>-0.01</x>", ""},
        {"dec2 .0049", tcDe2, 1, 15, 1, pdv::Currency::fromRaw(49), "<x>0.00</x>", ""},
        {"one char under min 2", tcStr, 2, 60, 1, "a", "<x>a</x>", ""},
        {"three under min 5", tcStr, 5, 60, 1, "abc", "<x>abc</x>", "Tamanho menor que o mínimo permitido [abc]"},
        {"too long", tcStr, 1, 2, 1, "abc", "<x>abc</x>", "Tamanho maior que o máximo permitido [abc]"},
        {"treated", tcStr, 1, 60, 1, "Ação  nº 1\nfim", "<x>Acao n 1;fim</x>", ""},
        {"attribute", tcStr, 1, 60, 1, "v", "<x a=\"1\">v</x>", ""},
    };
    for (const auto& r : rows) {
        // A new writer for each row, since alerts accumulate in the object and would spoil the
        // count of the next row.
        Writer w;
        const auto n = w.GerarCampo(r.tipo, "ID1", "x", r.min, r.max, r.occ, r.valor, "Desc", true,
                                    std::string(r.nome) == "attribute" ? "a=\"1\"" : "");
        EXPECT_EQ(texto(n), r.xml) << r.nome;
        if (*r.alerta) {
            ASSERT_EQ(w.ListaDeAlertas.size(), 1u) << r.nome;
            EXPECT_NE(w.ListaDeAlertas[0].find(r.alerta), std::string::npos) << w.ListaDeAlertas[0];
        } else {
            EXPECT_TRUE(w.ListaDeAlertas.empty()) << r.nome << ": " << w.ListaDeAlertas.front();
        }
    }
    Writer s;
    // With this option on, an amount without cents loses its decimals: 10 is written as "10", not
    // "10.00".
    s.Opcoes().SuprimirDecimais = true;
    EXPECT_EQ(texto(s.GerarCampo(tcDe2, "ID", "x", 1, 15, 1, pdv::Currency(10))), "<x>10</x>");
    Writer v;
    // In validation-only mode no element is returned, yet the missing value is still recorded as
    // an alert.
    v.Opcoes().SomenteValidar = true;
    EXPECT_EQ(v.GerarCampo(tcStr, "ID", "x", 1, 60, 1, ""), nullptr);
    EXPECT_EQ(v.ListaDeAlertas.size(), 1u);
}

TEST(XmlWriter, TratarTextoCampoTable) {
    // Texts already clean come back as they are; any blank at an end, double
    // blank, line break, control or accented character goes through the treatment.
    const std::pair<const char*, const char*> rows[] = {
        {"", ""}, {"ABC 123-/.,", "ABC 123-/.,"}, {" a", "a"}, {"a ", "a"}, {"a  b", "a b"},
        {"a\r\nb", "a;b"}, {"a\rb", "a;b"}, {"a\tb", "a b"}, {"P\xC3\xA3o", "Pao"}, {"x\x7F", "x"},
    };
    for (const auto& [entrada, esperado] : rows)
        EXPECT_EQ(TratarTextoCampo(true, entrada, true, true, ";"), esperado) << entrada;
    // With the first argument false the accent and the double blank come through untouched,
    // although the rows above change both.
    EXPECT_EQ(TratarTextoCampo(false, "P\xC3\xA3o  x", false, true, ";"), "P\xC3\xA3o  x");
}

TEST(XmlWriter, CnpjCpfAndSignature) {
    Writer w;
    // The length picks the tag: 11 digits give CPF and 14 give CNPJ. The 12 digits further down
    // fit neither and raise an alert.
    EXPECT_EQ(texto(w.GerarCampoCNPJCPF("C02", "C02a", "11144477735")), "<CPF>11144477735</CPF>");
    EXPECT_EQ(texto(w.GerarCampoCNPJCPF("C02", "C02a", "11222333000181")), "<CNPJ>11222333000181</CNPJ>");
    EXPECT_TRUE(w.ListaDeAlertas.empty());
    w.GerarCampoCNPJCPF("C02", "C02a", "112223330001", true, false);
    ASSERT_FALSE(w.ListaDeAlertas.empty());
    EXPECT_NE(w.ListaDeAlertas.back().find("CNPJ-CPF"), std::string::npos);

    Writer e;
    // An empty CNPJ is accepted for country 1600 but not for 1058, the code the document model
    // pairs with "BRASIL", where it raises alerts.
    EXPECT_EQ(texto(e.GerarCampoCNPJ("E02", "", 1600, true)), "<CNPJ></CNPJ>");
    EXPECT_TRUE(e.ListaDeAlertas.empty());
    e.GerarCampoCNPJ("E02", "", 1058, true);
    // The alerts are joined before searching, so the test depends neither on their order nor on
    // how many there are.
    std::string todos;
    for (const auto& a : e.ListaDeAlertas) todos += a;
    EXPECT_NE(todos.find("Nenhum valor informado"), std::string::npos);
    EXPECT_NE(todos.find("Conteúdo inválido"), std::string::npos);

    TSignature s;
    s.URI = "#NFe1";
    s.DigestValue = "d";
    s.SignatureValue = "v";
    s.X509Certificate = "c";
    auto sig = w.GerarAssinatura(s);
    TKitXmlDocument escrita;
    // The signature is serialised and parsed again on its own, so the reader works on parsed text
    // and not on the nodes the writer built.
    escrita.LoadFromXml(sig->OuterXml());
    TSignature lida;
    LerAssinaturaDoNo(escrita.Root(), lida);
    EXPECT_EQ(lida.URI, "#NFe1");
    EXPECT_EQ(lida.DigestValue, "d");
    EXPECT_EQ(lida.SignatureValue, "v");
    EXPECT_EQ(lida.X509Certificate, "c");

    // a parsed prefixed signature reads the same
    TKitXmlDocument d;
    d.LoadFromXml("<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><ds:SignedInfo><ds:Reference URI=\"#X\">"
                  "<ds:DigestValue>D</ds:DigestValue></ds:Reference></ds:SignedInfo><ds:SignatureValue>V"
                  "</ds:SignatureValue></ds:Signature>");
    // lida still holds the first signature. The new one has no certificate, so the empty value
    // checked below shows that reading clears old fields.
    LerAssinaturaDoNo(d.Root(), lida);
    EXPECT_EQ(lida.URI, "#X");
    EXPECT_EQ(lida.DigestValue, "D");
    EXPECT_EQ(lida.X509Certificate, "");
}

TEST(XmlReader, ConteudoDoNoTable) {
    TKitXmlDocument d;
    d.LoadFromXml("<a><dh>2024-05-10T10:20:30-03:00</dh><v>1.234,56</v><i>-5</i><e></e><b>TRUE</b>"
                  "<h>10:20</h><db>10052024</db><dv>10/05/2024</dv><p><CNPJ></CNPJ><CPF>111</CPF></p></a>");
    // A reference into the tree owned by d, valid only while d lives and loads nothing else.
    const auto& c = d.Root()->Childrens();
    // The offset is dropped, not applied: 10:20:30-03:00 reads as 10:20:30.
    EXPECT_DOUBLE_EQ(ConteudoDoNo(c.Find("dh"), tcDatHor).AsDateTime(), pdv::EncodeDateTime(2024, 5, 10, 10, 20, 30));
    // The dot is taken as a thousands separator and the comma as the decimal mark: "1.234,56"
    // becomes 1234.56, raw 12345600.
    EXPECT_EQ(ConteudoDoNo(c.Find("v"), tcDe2).AsCurrency(), pdv::Currency::fromRaw(12345600));
    EXPECT_EQ(ConteudoDoNo(c.Find("e"), tcDe2).AsCurrency(), pdv::Currency());
    // A missing node reads as zero just like an empty one, so callers can pass the result of Find
    // without testing it.
    EXPECT_EQ(ConteudoDoNo(nullptr, tcDe2).AsCurrency(), pdv::Currency());
    // The integer type loses the sign, so "-5" reads as 5.
    EXPECT_EQ(ConteudoDoNo(c.Find("i"), tcInt).AsInt64(), 5);
    EXPECT_TRUE(ConteudoDoNo(c.Find("b"), tcBool).AsBoolean());
    EXPECT_FALSE(ConteudoDoNo(c.Find("e"), tcBool).AsBoolean());
    // A time is a fraction of a day: 10:20 is 620 minutes out of 1440.
    EXPECT_DOUBLE_EQ(ConteudoDoNo(c.Find("h"), tcHor).AsDateTime(), (10 * 60 + 20) / 1440.0);
    // The eight digits are day, month and year, without separators.
    EXPECT_DOUBLE_EQ(ConteudoDoNo(c.Find("db"), tcDatBol).AsDateTime(), pdv::EncodeDateTime(2024, 5, 10));
    EXPECT_DOUBLE_EQ(ConteudoDoNo(c.Find("dv"), tcDatVcto).AsDateTime(), pdv::EncodeDateTime(2024, 5, 10));
    // The CNPJ element is present but empty, so the value comes from the CPF.
    EXPECT_EQ(CNPJCPFDoNo(c.Find("p")), "111");
    // Text that does not form a date raises EKitException instead of reading as an empty date.
    EXPECT_THROW(ConteudoDoNo(c.Find("v"), tcDatBol), EKitException);
    EXPECT_EQ(NormalizarTextoLogico("tRuE"), "True");
    // 30 December 1899 is day zero of this date type, so it stands for "no date".
    EXPECT_TRUE(DataVazia(1899, 12, 30));
}

// DecimalDoNo must give the same raw amount as the longer way through ConteudoDoNo. The expected
// value is whatever that route returns, so a change to number reading has to be made in both.
TEST(XmlBase, DecimalDoNoMatchesTheTextRoundTrip) {
    // Covers signs, more digits than the four decimals kept, halves on the last one (0.00005),
    // large amounts, blanks, a decimal comma and texts that are not numbers.
    const char* casos[] = {"", "0", "12.34", "-12.34", "12.3400000000", "0.00005", "-0.00005", "1.23456",
                           "123456789012345.67", "99999999999999.9999", " 7.5 ", "1,5", "+3.2", "12.", ".5",
                           "abc", "1.2.3", "-", "-0.0000", "00012.0100"};
    for (const char* c : casos) {
        TKitXmlDocument d;
        d.LoadFromXml(std::string("<v>") + c + "</v>");
        for (auto tipo : {tcDe2, tcDe4, tcDe10})
            EXPECT_EQ(DecimalDoNo(d.Root(), tipo).raw(), ConteudoDoNo(d.Root(), tipo).AsCurrency().raw()) << c;
    }
    // Checked apart from the table because a null node has no text to compare by the other route.
    EXPECT_EQ(DecimalDoNo(nullptr, tcDe2).raw(), 0);
}
