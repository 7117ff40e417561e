// Enveloped XML signature of an NF-e: every signed document is also checked by
// xmlsec1, and one changed character must make both checks fail.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "dfe/CertificadosTeste.h"
#include "dfe/KitDFeSSL.h"
#include "dfe/KitDFeXsLibXml2.h"
#include "dfe/SalvoPeloLibXml2.h"

using namespace pdv::dfe;
using pdvtest::Certificados;

namespace {

// The key repeats values that Nfe() also writes as elements: cUF 35 at the start, the CNPJ from
// the seventh digit on, then mod 65. The tampering test counts on its first digit being 3.
const std::string kChave = "35250312345678000195650010000000011000000019";

// One line of XML without a declaration. Tests search it for literal pieces such as
// "<mod>65</mod>" and "<vProd>2.50", so those must keep their exact spelling. infCpl goes in
// unescaped, which lets a caller pass line breaks or an entity reference.
std::string Nfe(const std::string& infCpl = "OBRIGADO PELA PREFERENCIA") {
    return "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe" + kChave +
           "\"><ide><cUF>35</cUF><natOp>VENDA AO CONSUMIDOR</natOp><mod>65</mod></ide><emit><CNPJ>"
           "12345678000195</CNPJ><xNome>LOJA TESTE LTDA</xNome><xFant>Pão &amp; Café</xFant></emit>"
           "<det nItem=\"1\"><prod><cProd>1</cProd><xProd>ÁGUA  MINERAL 500ML</xProd><vProd>2.50</vProd>"
           "</prod></det><infAdic><infCpl>" + infCpl + "</infCpl></infAdic></infNFe><infNFeSupl><qrCode>"
           "<![CDATA[https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" + kChave +
           "|2|2|1|ABC]]></qrCode></infNFeSupl></NFe>";
}

// Numbers the temporary files, so that each call to XmlsecAceita writes one of its own.
std::atomic<int> gArquivo{0};

// xmlsec1 as the independent verifier, trusting the self-signed certificate.
bool XmlsecAceita(const std::string& xml, const std::string& nomeCert = "loja") {
    const auto& c = Certificados::get();
    auto arq = c.dir / ("assinado-" + std::to_string(gArquivo++) + ".xml");
    pdvtest::gravarArquivo(arq, xml);
    // --id-attr declares Id on the NF-e infNFe element as an XML ID. Without it xmlsec1 could not
    // resolve a reference such as "#NFe3525...".
    int r = pdvtest::status("xmlsec1 --verify --trusted-pem " + c.pem(nomeCert).string() +
                            " --id-attr:Id http://www.portalfiscal.inf.br/nfe:infNFe " + arq.string());
    std::filesystem::remove(arq);
    // Every nonzero status counts as a refusal, including the shell's 127 when xmlsec1 is not
    // installed. The tests that expect a refusal therefore also expect an acceptance of the
    // untouched text.
    return r == 0;
}

// A signer set up with OpenSSL, libxml2 and one of the test certificates. SSLDgst is left at its
// default, which the SHA-256 test relies on for its second instance.
struct Assinador {
    TDFeSSL ssl;
    explicit Assinador(const std::string& nome = "loja") {
        ssl.SetSSLCryptLib(cryOpenSSL);
        ssl.SetSSLXmlSignLib(xsLibXml2);
        ssl.SetArquivoPFX(Certificados::get().p12(nome).string());
        ssl.SetSenha(Certificados::get().senha);
    }
    // Fixes the element names of an NF-e: "NFe" is the document and "infNFe" the signed part.
    // Tests that need other names call ssl directly.
    std::string Assinar(const std::string& xml) { return ssl.Assinar(xml, "NFe", "infNFe"); }
    bool Verificar(const std::string& xml, std::string& msg) {
        return ssl.VerificarAssinatura(xml, msg, "infNFe");
    }
};

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
std::size_t Contar(const std::string& s, const std::string& p) {
    std::size_t n = 0;
    for (auto i = s.find(p); i != std::string::npos; i = s.find(p, i + 1)) ++n;
    return n;
}

}  // namespace

TEST(Assinatura, NFeAssinadaConfereAquiENoXmlsec) {
    for (const char* nome : {"loja", "legado"}) {
        SCOPED_TRACE(nome);
        Assinador a(nome);
        const std::string assinado = a.Assinar(Nfe());
        // The URI is "#" plus the Id attribute of infNFe, which is itself "NFe" plus the key.
        EXPECT_NE(assinado.find("<Reference URI=\"#NFe" + kChave + "\">"), std::string::npos);
        // The signature goes in as the last child of NFe, after infNFeSupl, and not next to the
        // infNFe it covers.
        EXPECT_NE(assinado.find("</infNFeSupl><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"),
                  std::string::npos);
        EXPECT_EQ(assinado.find('\n'), std::string::npos);
        EXPECT_EQ(assinado.rfind("<NFe", 0), 0u) << "no declaration was given, none comes back";
        std::string msg;
        EXPECT_TRUE(a.Verificar(assinado, msg)) << msg;
        // Each certificate is self-signed with its own key, so the one trusted here must be the
        // one that signed.
        EXPECT_TRUE(XmlsecAceita(assinado, nome));
        // PKCS#1 v1.5 is deterministic; signing the signed text replaces its signature.
        EXPECT_EQ(a.Assinar(Nfe()), assinado);
        EXPECT_EQ(a.Assinar(assinado), assinado);
        EXPECT_EQ(Contar(a.Assinar(assinado), "<Signature "), 1u);
    }
}

TEST(Assinatura, UmCaractereAlteradoFalhaAquiENoXmlsec) {
    Assinador a;
    const std::string assinado = a.Assinar(Nfe());
    // Fatal on purpose: if the untouched text were refused, the refusals below would prove
    // nothing.
    ASSERT_TRUE(XmlsecAceita(assinado));
    // Changes the first occurrence in a copy, so each case starts from the same signed text. A
    // missing piece is reported by the expectation, and then replace() throws because the position
    // is npos.
    auto trocar = [&](const std::string& de, const std::string& para) {
        std::string s = assinado;
        auto p = s.find(de);
        EXPECT_NE(p, std::string::npos) << de;
        return s.replace(p, de.size(), para);
    };
    // "<SignatureValue>" has 16 characters, so +20 lands on the fifth character of the base64
    // value, clear of the tag and of any padding at the end.
    auto sv = assinado.find("<SignatureValue>") + 20;
    std::string valorTrocado = assinado;
    // An 'A' becomes 'B' and anything else becomes 'A', so the character differs whatever the
    // signature was, and it stays valid base64.
    valorTrocado[sv] = valorTrocado[sv] == 'A' ? 'B' : 'A';
    // Each row damages one spot and gives a part of the message expected for it. "#NFe3" turned
    // into "#NFe4" points to an Id that no element has. The empty digest is made by joining the
    // text up to the end of "<DigestValue>", 13 characters long, to the text from its end tag on.
    struct Caso {
        const char* nome;
        std::string xml;
        std::string msg;
    } casos[] = {
        {"conteúdo do infNFe", trocar("<vProd>2.50", "<vProd>2.51"),
         "DigestValue não confere. Conteúdo de \"infNFe\" foi alterado"},
        {"atributo do infNFe", trocar("nItem=\"1\"", "nItem=\"2\""),
         "DigestValue não confere. Conteúdo de \"infNFe\" foi alterado"},
        {"SignatureValue", valorTrocado, "SignatureValue não confere"},
        {"Reference URI", trocar("URI=\"#NFe3", "URI=\"#NFe4"), "Reference URI"},
        {"DigestValue vazio",
         assinado.substr(0, assinado.find("<DigestValue>") + 13) +
             assinado.substr(assinado.find("</DigestValue>")),
         "DigestValue não confere. Conteúdo de \"infNFe\" foi alterado"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        std::string msg;
        EXPECT_FALSE(a.Verificar(c.xml, msg));
        EXPECT_NE(msg.find(c.msg), std::string::npos) << msg;
        EXPECT_FALSE(XmlsecAceita(c.xml));
    }
}

TEST(Assinatura, QuebrasDeLinhaEEspacosDoConteudoAssinadoFicam) {
    // A line feed inside signed text is signed: removing it afterwards would
    // break the signature. Only libxml2's line feed after the declaration goes.
    Assinador a;
    // The input has a bare line feed and a CR LF inside the signed text, and a line feed after the
    // declaration. An XML parser turns CR LF into a single line feed before anything is signed.
    const std::string entrada = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + Nfe("linha 1\nlinha 2\r\n  fim");
    const std::string assinado = a.Assinar(entrada);
    // The root follows the declaration directly, so the line feed between them is gone, while the
    // lower-case "utf-8" stays as the caller wrote it.
    EXPECT_EQ(assinado.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?><NFe", 0), 0u)
        << "the caller's declaration comes back";
    EXPECT_NE(assinado.find("linha 1\nlinha 2"), std::string::npos);
    std::string msg;
    EXPECT_TRUE(a.Verificar(assinado, msg)) << msg;
    EXPECT_TRUE(XmlsecAceita(assinado));
}

TEST(Assinatura, SHA256EVerificadoPeloAlgoritmoDaAssinatura) {
    Assinador a;
    a.ssl.SSLDgst = dgstSHA256;
    const std::string assinado = a.Assinar(Nfe());
    EXPECT_NE(assinado.find("xmldsig-more#rsa-sha256"), std::string::npos);
    EXPECT_TRUE(XmlsecAceita(assinado));
    // This instance was never set to SHA-256, so it can accept the text only by taking the
    // algorithm from the signature itself.
    Assinador b;  // digest setting SHA-1
    std::string msg;
    EXPECT_TRUE(b.Verificar(assinado, msg)) << msg;
}

TEST(Assinatura, ErrosDeEntrada) {
    Assinador a;
    try {
        a.ssl.Assinar(Nfe(), "NFeX", "infNFe");
        // FAIL() records the failure and returns from the test without throwing, so the catch
        // below cannot swallow it.
        FAIL();
    } catch (const EKitDFeException& e) {
        EXPECT_STREQ(e.what(), "Nenhum elemento encontrado");
    }
    try {
        a.Assinar("<NFe><infNFe Id=\"NFe1\">");
        FAIL();
    } catch (const EKitDFeException& e) {
        // Only the start is compared, since the rest is the parser's own wording. rfind with
        // position 0 tests for a prefix without searching the whole text.
        EXPECT_EQ(std::string(e.what()).rfind("Erro: Falha ao interpretar o XML \"xmlParseDoc\" --> ", 0), 0u)
            << e.what();
    }
    std::string msg;
    // A document with no signature is answered with false and a message, not with an exception as
    // in the signing cases above.
    EXPECT_FALSE(a.Verificar(Nfe(), msg));
    EXPECT_EQ(msg, "Erro: Falha ao localizar o nó de Assinatura");
}

TEST(Assinatura, EntidadeExternaNaoELida) {
    // A document from outside must not make the parser read local files.
    Assinador a;
    const auto segredo = Certificados::get().dir / "segredo.txt";
    pdvtest::gravarArquivo(segredo, "CONTEUDO-SECRETO");
    // "&x;" lands unescaped in infCpl and becomes a reference to the entity that the DOCTYPE below
    // ties to the local file.
    std::string xml = Nfe("&x;");
    xml = "<!DOCTYPE NFe [<!ENTITY x SYSTEM \"file://" + segredo.string() + "\">]>" + xml;
    std::string assinado;
    // Both outcomes are accepted: a refusal leaves assinado empty, and a signed result must lack
    // the file's content.
    try {
        assinado = a.Assinar(xml);
    } catch (const EKitDFeException&) {
    }
    EXPECT_EQ(assinado.find("CONTEUDO-SECRETO"), std::string::npos);
}

TEST(Assinatura, TrocaDeAssinadorRecusadaMantemOAnterior) {
    Assinador a;
    // The setter must throw before it changes anything: the getter still reports libxml2, and
    // signing goes on working with it.
    EXPECT_THROW(a.ssl.SetSSLXmlSignLib(xsMsXml), EKitDFeException);
    EXPECT_EQ(a.ssl.SSLXmlSignLib(), xsLibXml2);
    EXPECT_TRUE(XmlsecAceita(a.Assinar(Nfe())));
    // No library is chosen here, so the call reaches the base signer, which only reports that it
    // is not implemented.
    TDFeSSL semAssinador;
    try {
        semAssinador.Assinar(Nfe(), "NFe", "infNFe");
        FAIL();
    } catch (const EKitDFeException& e) {
        EXPECT_STREQ(e.what(), "TDFeSSLXmlSignClass.Assinar, não implementado");
    }
}

TEST(Assinatura, ValidacaoPorSchema) {
    const auto& c = Certificados::get();
    const auto xsd = c.dir / "teste.xsd";
    pdvtest::gravarArquivo(
        xsd,
        "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:t\" "
        "xmlns=\"urn:t\" elementFormDefault=\"qualified\"><xs:element name=\"a\"><xs:complexType>"
        "<xs:sequence><xs:element name=\"n\" type=\"xs:int\"/></xs:sequence></xs:complexType>"
        "</xs:element></xs:schema>");
    Assinador a;
    std::string msg;
    EXPECT_TRUE(a.ssl.Validar("<a xmlns=\"urn:t\"><n>12</n></a>", xsd.string(), msg)) << msg;
    // "doze" is not an xs:int, so the document is refused with a false return and the details in
    // msg. An empty or nonexistent schema path, checked below, throws instead.
    EXPECT_FALSE(a.ssl.Validar("<a xmlns=\"urn:t\"><n>doze</n></a>", xsd.string(), msg));
    EXPECT_EQ(msg.rfind(" --> 1824 - ", 0), 0u) << msg;
    EXPECT_THROW(a.ssl.Validar("<a/>", "", msg), EKitDFeException);
    try {
        a.ssl.Validar("<a/>", "/nao/existe.xsd", msg);
        FAIL();
    } catch (const EKitDFeException& e) {
        EXPECT_STREQ(e.what(), "Arquivo \r\n/nao/existe.xsd\r\nNão encontrado");
    }
}

TEST(Assinatura, SchemaCortadoOuIlegivelNomeiaOArquivo) {
    // A schema that includes another, each row in a folder of its own (the
    // parsed schema is kept per path): sound, then one of its two files cut
    // or unreadable.
    enum class Dano { Nenhum, PrincipalCortado, IncluidoCortado, IncluidoIlegivel };
    struct Caso {
        const char* nome;
        Dano dano;
        const char* arquivo;  // the file named; null: the schema reads
    };
    const std::vector<Caso> casos = {
        {"íntegro", Dano::Nenhum, nullptr},
        {"principal cortado", Dano::PrincipalCortado, "principal.xsd"},
        {"incluído cortado", Dano::IncluidoCortado, "tipos.xsd"},
        {"incluído ilegível", Dano::IncluidoIlegivel, "tipos.xsd"},
    };
    // TNumero is defined only in tipos.xsd, so this schema cannot be read unless the included file
    // is sound too.
    const std::string principal =
        "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:t\" xmlns=\"urn:t\" "
        "elementFormDefault=\"qualified\"><xs:include schemaLocation=\"tipos.xsd\"/><xs:element name=\"a\">"
        "<xs:complexType><xs:sequence><xs:element name=\"n\" type=\"TNumero\"/></xs:sequence></xs:complexType>"
        "</xs:element></xs:schema>";
    const std::string tipos =
        "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:t\" xmlns=\"urn:t\">"
        "<xs:simpleType name=\"TNumero\"><xs:restriction base=\"xs:int\"/></xs:simpleType></xs:schema>";
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto pasta = Certificados::get().dir / ("schema-danificado-" + std::to_string(n++));
        // The folder name repeats whenever the test runs again in the same process, so leftovers
        // are cleared first.
        std::filesystem::remove_all(pasta);
        std::filesystem::create_directories(pasta);
        // Half of the text ends long before the closing xs:schema tag, so a cut file is not
        // well-formed XML.
        pdvtest::gravarArquivo(pasta / "principal.xsd",
                               c.dano == Dano::PrincipalCortado ? principal.substr(0, principal.size() / 2) : principal);
        // A directory under the file's name exists but cannot be read as a file. Unlike removed
        // permissions, this works for the root user as well.
        if (c.dano == Dano::IncluidoIlegivel)
            std::filesystem::create_directories(pasta / "tipos.xsd");
        else
            pdvtest::gravarArquivo(pasta / "tipos.xsd",
                                   c.dano == Dano::IncluidoCortado ? tipos.substr(0, tipos.size() / 2) : tipos);
        std::string arquivo, motivo;
        // The result must be true exactly for the row that names no file.
        EXPECT_EQ(SchemaLegivel((pasta / "principal.xsd").string(), arquivo, motivo), c.arquivo == nullptr);
        if (c.arquivo) {
            // With damage in the included file, the path reported must be that of tipos.xsd and
            // not of the schema that was asked for.
            EXPECT_EQ(arquivo, (pasta / c.arquivo).string()) << motivo;
            EXPECT_FALSE(motivo.empty());
        } else {
            // The sound schema still rejects a document that breaks it.
            Assinador a;
            std::string msg;
            EXPECT_FALSE(a.ssl.Validar("<a xmlns=\"urn:t\"><n>doze</n></a>", (pasta / "principal.xsd").string(), msg));
            EXPECT_EQ(msg.rfind(" --> 1824 - ", 0), 0u) << msg;
        }
        std::filesystem::remove_all(pasta);
    }
}

TEST(Assinatura, SchemaGuardadoEReinterpretadoQuandoOArquivoMuda) {
    // The parsed schema is kept between calls and shared by threads; a schema
    // file written again is read again.
    const auto& c = Certificados::get();
    const auto xsd = c.dir / "mutavel.xsd";
    // Rewrites the same path with another type for n. The type alone decides whether "doze" is
    // valid: xs:string takes it, xs:int does not.
    auto gravar = [&](const char* tipo) {
        pdvtest::gravarArquivo(
            xsd, std::string("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:t\" "
                             "xmlns=\"urn:t\" elementFormDefault=\"qualified\"><xs:element name=\"a\"><xs:complexType>"
                             "<xs:sequence><xs:element name=\"n\" type=\"") +
                     tipo + "\"/></xs:sequence></xs:complexType></xs:element></xs:schema>");
    };
    const std::string doze = "<a xmlns=\"urn:t\"><n>doze</n></a>";
    // Written before the threads start and left alone until they are joined, so they only ever
    // read it.
    gravar("xs:int");
    std::atomic<int> erros{0};
    std::vector<std::thread> ts;
    for (int t = 0; t < 4; ++t)
        ts.emplace_back([&] {
            // Each thread has its own signer and message; what they share is the schema path and
            // the error counter. The threads count instead of using expectations: 4 threads of 25
            // rounds, each adding at most one error.
            Assinador a;
            std::string msg;
            for (int i = 0; i < 25; ++i)
                if (!a.ssl.Validar("<a xmlns=\"urn:t\"><n>12</n></a>", xsd.string(), msg) ||
                    a.ssl.Validar(doze, xsd.string(), msg))
                    ++erros;
        });
    for (auto& t : ts) t.join();
    EXPECT_EQ(erros.load(), 0);
    Assinador a;
    std::string msg;
    // "xs:string" is three characters longer than "xs:int", so each rewrite changes the file's
    // size as well as its time, even when the writes follow each other within one clock tick.
    gravar("xs:string");
    EXPECT_TRUE(a.ssl.Validar(doze, xsd.string(), msg)) << msg;
    // Going back to the first type must bring the refusal back, so the result of the xs:string
    // version may not linger.
    gravar("xs:int");
    EXPECT_FALSE(a.ssl.Validar(doze, xsd.string(), msg));
}

TEST(Assinatura, BlocoSignatureConformeSchemaDaNFe) {
    // The national layout's own XMLDSig schema fixes the block's shape.
    const std::string xsd =
        std::string(PDV_SHARED_DIR) + "/schemas/nfe/PL_009_V4/xmldsig-core-schema_v1.01.xsd";
    Assinador a;
    const std::string assinado = a.Assinar(Nfe());
    // The blank after the name keeps "<SignatureValue>" and "<SignatureMethod" from matching.
    const auto i = assinado.find("<Signature ");
    const auto f = assinado.find("</Signature>");
    ASSERT_NE(f, std::string::npos);
    std::string msg;
    // 12 is the length of "</Signature>", so the piece includes the end tag. The block declares
    // its own namespace and can therefore be validated as a document by itself.
    EXPECT_TRUE(a.ssl.Validar(assinado.substr(i, f + 12 - i), xsd, msg)) << msg;
}

TEST(Assinatura, DocumentoInteiroSemIdentificador) {
    // Without an Id the Reference URI is empty and the whole document is signed.
    Assinador a;
    const std::string xml = "<lote><item>1</item><item>dois</item></lote>";
    // Both names are empty, and no element of the text has an Id to refer to.
    const std::string assinado = a.ssl.Assinar(xml, "", "");
    EXPECT_NE(assinado.find("<Reference URI=\"\">"), std::string::npos);
    std::string msg;
    EXPECT_TRUE(a.ssl.VerificarAssinatura(assinado, msg, "")) << msg;
    // An empty URI means the document itself, so xmlsec1 needs no ID here and its --id-attr option
    // finds nothing to match.
    EXPECT_TRUE(XmlsecAceita(assinado));
    std::string alterado = assinado;
    alterado.replace(alterado.find("dois"), 4, "tres");
    EXPECT_FALSE(a.ssl.VerificarAssinatura(alterado, msg, ""));
    EXPECT_FALSE(XmlsecAceita(alterado));
}

TEST(Assinatura, GanchoAntesDeAssinar) {
    Assinador a;
    int chamadas = 0;
    // xml comes by reference, and a change to it is how the handler hands over a text signed
    // elsewhere. This one changes only model 55, so the model 65 text below still goes to the
    // signer.
    a.ssl.AntesDeAssinar = [&](std::string& xml, const std::string& doc, const std::string& inf,
                               const std::string&, const std::string&, const std::string&) {
        ++chamadas;
        EXPECT_EQ(doc, "NFe");
        EXPECT_EQ(inf, "infNFe");
        if (xml.find("<mod>55</mod>") != std::string::npos) xml = "<NFe>assinado por fora</NFe>";
    };
    // A handler that leaves the text alone lets the signer work.
    EXPECT_TRUE(XmlsecAceita(a.Assinar(Nfe())));
    // One that changes it gives its text, with the caller's declaration back.
    std::string nfe55 = Nfe();
    // 13 is the length of "<mod>65</mod>"; the replacement is just as long.
    nfe55.replace(nfe55.find("<mod>65</mod>"), 13, "<mod>55</mod>");
    EXPECT_EQ(a.Assinar("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + nfe55),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe>assinado por fora</NFe>");
    // One call for each Assinar above, whether or not the handler changed the text.
    EXPECT_EQ(chamadas, 2);
}

TEST(Assinatura, ConfereAssinaturaFeitaPeloXmlsecComPrefixo) {
    // A signature made elsewhere, with the "ds:" prefix, is checked as well.
    const auto& c = Certificados::get();
    std::string modelo = Nfe();
    // Inserted before the last "</NFe>", so the signature is a child of NFe. DigestValue,
    // SignatureValue and X509Certificate are left empty for xmlsec1 to fill in.
    modelo.insert(modelo.rfind("</NFe>"),
                  "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><ds:SignedInfo>"
                  "<ds:CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
                  "<ds:SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"/>"
                  "<ds:Reference URI=\"#NFe" + kChave + "\"><ds:Transforms><ds:Transform "
                  "Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/><ds:Transform "
                  "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></ds:Transforms>"
                  "<ds:DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><ds:DigestValue/>"
                  "</ds:Reference></ds:SignedInfo><ds:SignatureValue/><ds:KeyInfo><ds:X509Data>"
                  "<ds:X509Certificate/></ds:X509Data></ds:KeyInfo></ds:Signature>");
    const auto entrada = c.dir / "modelo-ds.xml", saida = c.dir / "assinado-ds.xml";
    pdvtest::gravarArquivo(entrada, modelo);
    // The key option takes the certificate after a comma; xmlsec1 needs it to fill
    // X509Certificate, from which a verifier can take the public key.
    ASSERT_EQ(pdvtest::status("xmlsec1 --sign --privkey-pem " + (c.dir / "loja.key").string() + "," +
                              c.pem("loja").string() +
                              " --id-attr:Id http://www.portalfiscal.inf.br/nfe:infNFe --output " +
                              saida.string() + " " + entrada.string()),
              0);
    const std::string assinado = pdvtest::lerArquivo(saida);
    Assinador a;
    std::string msg;
    EXPECT_TRUE(a.Verificar(assinado, msg)) << msg;
    std::string alterado = assinado;
    // Swapping two digits keeps the length of 11 characters and the markup, so only the digest can
    // tell the texts apart.
    alterado.replace(alterado.find("<vProd>2.50"), 11, "<vProd>2.05");
    EXPECT_FALSE(a.Verificar(alterado, msg));
    EXPECT_EQ(msg, "DigestValue não confere. Conteúdo de \"infNFe\" foi alterado");
}

namespace {

// The declaration exactly as libxml2 writes it for UTF-8, without the line feed that follows. The
// last test expects the same text with lower-case "utf-8" or without an encoding not to be taken
// as the saved form.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Cuts from the start of the signature through its end tag, 12 characters long: with a at 100 and
// b at 500 it removes 412. A text without a complete signature comes back unchanged.
std::string SemAssinatura(std::string s) {
    const auto a = s.find("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"");
    const auto b = s.find("</Signature>", a);
    return a == std::string::npos || b == std::string::npos ? s : s.erase(a, b + 12 - a);
}

}  // namespace

// The signed text is the one libxml2 writes from the signed tree, whether
// the document came in libxml2's saved form (taken as it stands) or not
// (saved from the tree): empty tags, references, attribute order, blanks in
// tags, comments, line ends, another declaration.
TEST(Assinatura, TextoAssinadoIgualAoSalvoDaArvoreEmQualquerForma) {
    Assinador a;
    const std::string nfe = Nfe();
    auto troca = [&](const std::string& de, const std::string& para) {
        std::string s = nfe;
        const auto p = s.find(de);
        EXPECT_NE(p, std::string::npos) << de;
        return s.replace(p, de.size(), para);
    };
    // Each row is signed as given. They mix the saved form with variants that parse to a tree but
    // are spelled otherwise, such as <vazio/> for <vazio></vazio>, single quotes, or CR LF in
    // text.
    const std::string casos[] = {
        nfe,
        kDecl + nfe,
        kDecl + troca("<mod>65</mod>", "<mod>65</mod><vazio></vazio><x a=\"&lt;&amp;&gt;&quot;&#10;&#13;&#9;'\">"
                                       "&lt;&amp;&gt;&#13;'\"\t\nÇ</x>"),
        kDecl + troca("<mod>65</mod>", "<mod>65</mod><vazio/>"),
        kDecl + troca("<mod>65</mod>", "<mod>65</mod><x a='1'>&#233;&#x41;&quot;&apos;></x>"),
        kDecl + troca("<mod>65</mod>", "<mod>65</mod><x  a=\"1\" >\r\n</x ><!-- nota --><?pi  x?>"),
        kDecl + troca("<mod>65</mod>", "<mod>65</mod><x a=\"Ç\tb\" xmlns:p=\"urn:p\"><p:y p:b=\"1\"></p:y></x>"),
        kDecl + troca("<mod>65</mod>", "<mod>65</mod><x xmlns=\"\" xmlns:q=\"urn:q\"></x>"),
        "<?xml version='1.0' encoding='UTF-8'?>\n" + nfe + "\n",
        kDecl + nfe + "\n",  // as the NF-e writer hands it over
        nfe + "\n",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>" + nfe,
        "<?xml version=\"1.0\"?>" + nfe,
    };
    for (const std::string& entrada : casos) {
        SCOPED_TRACE(entrada.substr(0, 160));
        const std::string assinado = a.Assinar(entrada);
        // The signer reads a text without a UTF-8 declaration with one.
        const bool utf8 = entrada.rfind("<?xml", 0) == 0 && entrada.find("UTF-8") < entrada.find("?>");
        const auto salvo = pdvtest::SalvoPeloLibXml2(utf8 ? entrada : kDecl + entrada.substr(entrada.find("<NFe")));
        ASSERT_TRUE(salvo.has_value());
        // Compares from the root on, since the declaration differs by row: the caller's comes
        // back, or none.
        const auto corpo = [](const std::string& x) { return x.substr(x.find("<NFe")); };
        EXPECT_EQ(corpo(SemAssinatura(assinado)), corpo(*salvo));
        // And the signed text is itself what libxml2 writes back.
        const std::string comDecl = assinado.rfind("<?xml", 0) == 0 ? assinado : kDecl + assinado;
        EXPECT_EQ(corpo(*pdvtest::SalvoPeloLibXml2(comDecl)), corpo(assinado));
        std::string msg;
        EXPECT_TRUE(a.Verificar(assinado, msg)) << msg;
    }
    // Index 2 is the row with references, tabs and a line feed in both attribute and text. Keep it
    // in step with the table if rows are moved.
    EXPECT_TRUE(XmlsecAceita(a.Assinar(casos[2])));
}

// The saved form is told apart from the texts libxml2 would write back
// otherwise; the end tag found is the first element of that name's.
TEST(Assinatura, FormaSalvaDoLibXml2) {
    const std::string raiz = "<NFe xmlns=\"urn:n\"><infNFe Id=\"a\"><NFe></NFe></infNFe><c>x</c></NFe>";
    // The result is the position where the end tag starts: 6 is the length of "</NFe>", so the
    // outer one is expected. The nested NFe closes earlier, and stopping at its end tag would give
    // a smaller number.
    EXPECT_EQ(FimDoElementoNaFormaSalva(kDecl + raiz, "NFe"), kDecl.size() + raiz.size() - 6);
    EXPECT_EQ(FimDoElementoNaFormaSalva(kDecl + raiz, "infNFe"), kDecl.size() + raiz.find("</infNFe>"));
    // An absent name gives npos, the same answer as a text that is not in the saved form.
    EXPECT_EQ(FimDoElementoNaFormaSalva(kDecl + raiz, "outro"), std::string::npos);
    // tomado tells whether the text may be taken as it stands. References depend on the place: a
    // line feed or tab is written as a reference in an attribute but as itself in text, while a
    // carriage return is a reference in both.
    const struct {
        std::string corpo;
        bool tomado;
    } casos[] = {
        {"<a><b c=\"&lt;&amp;&gt;&quot;&#10;&#13;&#9;'\">&lt;&amp;&gt;&#13;\"'\t\nÇ</b></a>", true},
        {"<a xmlns=\"urn:a\" xmlns:p=\"urn:p\" b=\"1\"><![CDATA[<&]]></a>", true},
        {"<a xmlns=\"\"></a>", true},
        {"<a/>", false},
        {"<a><b/></a>", false},
        {"<a b='1'></a>", false},
        {"<a  b=\"1\"></a>", false},
        {"<a b=\"1\" ></a>", false},
        {"<a b=\"1\"></a >", false},
        {"<a b=\"1\" xmlns=\"urn:a\"></a>", false},
        {"<a>></a>", false},
        {"<a>\r</a>", false},
        {"<a>&#10;</a>", false},
        {"<a>&#233;&quot;&apos;</a>", false},
        {"<a b=\"\t\"></a>", false},
        {"<a b=\"&#xA;\"></a>", false},
        {"<a b=\"Ç\"></a>", false},
        {"<a b=\">\"></a>", false},
        {"<a><!-- x --></a>", false},
        {"<a><?p x?></a>", false},
        {"<a><![CDATA[]]></a>", false},
        {"<a><![CDATA[x\ry]]></a>", false},
        {"<p:a xmlns:p=\"urn:p\"></p:a>", false},
        {"<a xmlns:p=\"urn:p\" p:b=\"1\"></a>", false},
        {"<a xmlns:xml=\"http://www.w3.org/XML/1998/namespace\"></a>", false},
        {"<a xmlns=\"http://www.w3.org/XML/1998/namespace\"></a>", false},
        {"<a xmlns=\"urn:&amp;\"></a>", false},
        {"<a></a>\n", false},
        {"\n<a></a>", false},
        {"<!DOCTYPE a><a></a>", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.corpo);
        const std::string xml = kDecl + c.corpo;
        const bool tomado = FimDoElementoNaFormaSalva(xml, "a") != std::string::npos;
        EXPECT_EQ(tomado, c.tomado);
        const auto salvo = pdvtest::SalvoPeloLibXml2(xml);
        ASSERT_TRUE(salvo.has_value());
        // The check runs one way. A text that is taken must equal libxml2's output byte for byte,
        // but one that is refused may also be written back unchanged, as <a><!-- x --></a> is;
        // refusing it only means saving from the tree.
        if (tomado) { EXPECT_EQ(*salvo, xml); }
    }
    for (const char* decl : {"<?xml version=\"1.0\" encoding=\"utf-8\"?>", "<?xml version=\"1.0\"?>", ""})
        EXPECT_EQ(FimDoElementoNaFormaSalva(std::string(decl) + "<a></a>", "a"), std::string::npos) << decl;
}
