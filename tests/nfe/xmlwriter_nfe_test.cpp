// NF-e/NFC-e XML writer: the generated documents validate against the official
// schemas, the alert list is empty for valid input and names each wrong field,
// and the layout rules that decide which groups appear.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dfe/CertificadosTeste.h"
#include "dfe/KitDFeSSL.h"
#include "nfe/KitNFe.XmlWriter.h"
#include "nfe/NFeTestes.h"

using namespace pdv::nfe;
using namespace nfe_testes;

namespace {

// Holds copies of the text and the alerts, because the writer that produced them is local to Gerar
// and is gone when it returns.
struct Gerado {
    std::string xml;
    std::vector<std::string> alertas;
};

// Takes the model by non-const reference because generation writes into it: the key, the check
// digit and the homologation texts are read back from nfe by the tests. The signature goes in
// first, then ajustar sets options on the writer itself, and both must happen before GerarXml. An
// empty ajustar is skipped, since calling an empty std::function would throw.
Gerado Gerar(TNFe& nfe, bool assinar = true, std::function<void(TNFeXmlWriter&)> ajustar = {}) {
    if (assinar) AssinaturaFicticia(nfe);
    TNFeXmlWriter w(nfe);
    if (ajustar) ajustar(w);
    w.GerarXml();
    return {w.Document().Xml(), w.ListaDeAlertas};
}

// Puts each alert on a line of its own, so a failure message is readable and one search covers the
// whole list. An empty list gives an empty string.
std::string Juntar(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& a : v) s += a + "\n";
    return s;
}

// Plain substring search. A fragment with several adjacent elements therefore also proves their
// order, their number format and that nothing stands between them.
bool Contem(const std::string& xml, const std::string& trecho) { return xml.find(trecho) != std::string::npos; }

}  // namespace

// ---- the four documents against the official schemas -----------------------------

TEST(XmlWriterNFe, FourDocumentsValidateAgainstTheOfficialSchemas) {
    const struct {
        const char* nome;
        std::function<void(TNFe&)> montar;
        // True for the document carrying the IBS/CBS groups. It decides both whether the IBSCBSTot
        // total is expected and whether the PL_009_V4 check is run.
        bool temReforma;
    } docs[] = {
        {"NFC-e ICMS 00 em dinheiro", NFCeICMS00, false},
        {"NFC-e Simples Nacional com troco", NFCeSimples, false},
        {"NFC-e de 100 itens com IBS/CBS", [](TNFe& n) { NFCeMisto(n, 100); }, true},
        {"NF-e com transporte e cobrança", NFe55, false},
    };
    // Every document starts from a fresh TNFe, because generating changes the model and values
    // would otherwise leak into the next case.
    for (const auto& d : docs) {
        TNFe nfe;
        d.montar(nfe);
        const Gerado g = Gerar(nfe);
        EXPECT_TRUE(g.alertas.empty()) << d.nome << ":\n" << Juntar(g.alertas);
        // Validar returns an empty text for a valid document. Comparing with "" rather than
        // testing a flag makes the failure output show what the validator said.
        EXPECT_EQ(ValidadorSchema::Pacote("PL_010_V1.30").Validar(g.xml), "") << d.nome << "\n" << g.xml;
        if (!d.temReforma) {
            EXPECT_EQ(ValidadorSchema::Pacote("PL_009_V4").Validar(g.xml), "") << d.nome;
        }
        // Compares both ways: the total must be present in the document with the reform groups and
        // absent from the other three.
        EXPECT_EQ(Contem(g.xml, "<IBSCBSTot>"), d.temReforma) << d.nome;
    }
}

// Starts with cNF at zero so that the code has to be produced during generation, then follows it
// into the key, the Id, the signature reference and a second run.
TEST(XmlWriterNFe, KeyCodeAndCheckDigitAreWrittenBackToTheModel) {
    TNFe nfe;
    NFCeICMS00(nfe);
    nfe.Ide.cNF = 0;  // drawn by the key
    const Gerado g = Gerar(nfe);
    // The Id is the prefix NFe plus a 44-digit key, so 3 + 44 = 47. This is an ASSERT because the
    // substr calls below depend on that length.
    ASSERT_EQ(nfe.infNFe.ID.size(), 47u);
    const std::string chave = nfe.infNFe.ID.substr(3);
    // Positions in the key: state code at 0, year and month at 2 (2605 is May 2026), then the
    // 14-digit CNPJ from 6 to 19, which puts the model at 20.
    EXPECT_EQ(chave.substr(0, 2), "35");
    EXPECT_EQ(chave.substr(2, 4), "2605");
    EXPECT_EQ(chave.substr(20, 2), "65");
    EXPECT_NE(nfe.Ide.cNF, 0);
    // The check digit is the last character of the key. Subtracting '0' turns that character into
    // the number kept in cDV.
    EXPECT_EQ(nfe.Ide.cDV, chave.back() - '0');
    EXPECT_TRUE(Contem(g.xml, "<infNFe Id=\"" + nfe.infNFe.ID + "\" versao=\"4.00\">"));
    EXPECT_TRUE(Contem(g.xml, "<Reference URI=\"#" + nfe.infNFe.ID + "\">"));
    // The signature reference has to follow the Id, otherwise it would point to an element that
    // does not exist in the document.
    EXPECT_EQ(nfe.signature.URI, "#" + nfe.infNFe.ID);

    // Generating again without changes gives the same text.
    TNFeXmlWriter w(nfe);
    // The model now holds a nonzero cNF, so this run has to keep it. A second draw would change
    // the key and with it the Id, the reference and the text.
    w.GerarXml();
    EXPECT_EQ(w.Document().Xml(), g.xml);
}

TEST(XmlWriterNFe, FrameRootSignatureAndSupplement) {
    {   // unsigned: no Signature with the default option; QR with "?p=" is plain text
        TNFe nfe;
        NFCeICMS00(nfe);
        const Gerado g = Gerar(nfe, false);
        // rfind with position 0 can only match at the start, so this is a "starts with" test. It
        // also shows that no XML declaration comes before the root.
        EXPECT_TRUE(g.xml.rfind("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">", 0) == 0) << g.xml.substr(0, 80);
        // The bare word is searched, without angle brackets, so that SignatureValue or
        // SignatureMethod would be caught as well.
        EXPECT_FALSE(Contem(g.xml, "Signature"));
        EXPECT_TRUE(Contem(g.xml, "<qrCode>https://"));
        EXPECT_TRUE(Contem(g.xml, "<urlChave>"));
    }
    {   // another QR form is a CDATA section; no QR, no infNFeSupl
        TNFe nfe;
        NFCeICMS00(nfe);
        // The & and < characters would have to be escaped in plain text. Inside CDATA they must
        // come out exactly as given here.
        nfe.infNFeSupl.qrCode = "https://example.com/qr?chNFe=1&x=<2>";
        EXPECT_TRUE(Contem(Gerar(nfe).xml, "<qrCode><![CDATA[https://example.com/qr?chNFe=1&x=<2>]]></qrCode>"));
        // The same model is generated again with only qrCode emptied, which is enough to drop the
        // whole supplement group.
        nfe.infNFeSupl.qrCode.clear();
        EXPECT_FALSE(Contem(Gerar(nfe).xml, "infNFeSupl"));
    }
    {   // with a protocol number the root is nfeProc holding NFe and then protNFe
        TNFe nfe;
        NFCeICMS00(nfe);
        // This number is what switches the root element. The other protocol fields fill infProt.
        nfe.procNFe.nProt = "135260000012345";
        nfe.procNFe.chNFe = "35260511222333000181650010000012341123456703";
        nfe.procNFe.cStat = 100;
        nfe.procNFe.xMotivo = "Autorizado o uso da NF-e";
        nfe.procNFe.verAplic = "SP_NFCE_PL_009_V400";
        nfe.procNFe.digVal = "2jmj7l5rSw0yVb/vlWAYkK/YBwk=";
        nfe.procNFe.dhRecbto = pdv::EncodeDateTime(2026, 5, 10, 14, 30, 20);
        const Gerado g = Gerar(nfe);
        // The two literals join into one prefix. The inner NFe repeats the namespace declaration
        // although nfeProc already declares it.
        EXPECT_TRUE(g.xml.rfind("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                              "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe ", 0) == 0)
            << g.xml.substr(0, 120);
        EXPECT_TRUE(Contem(g.xml, "</NFe><protNFe versao=\"4.00\"><infProt><tpAmb>1</tpAmb>"));
        // The date is built without any time zone. The -03:00 offset is added when the text is
        // written.
        EXPECT_TRUE(Contem(g.xml, "<dhRecbto>2026-05-10T14:30:20-03:00</dhRecbto>"));
        // The root is now nfeProc, so the schema file has to be named. The other calls validate a
        // bare NFe with the default one.
        EXPECT_EQ(ValidadorSchema::Pacote("PL_009_V4", "procNFe_v4.00.xsd").Validar(g.xml), "");
    }
}

TEST(XmlWriterNFe, RecipientAndHomologationRules) {
    {   // NFC-e without identified consumer: no dest
        TNFe nfe;
        NFCeICMS00(nfe);
        EXPECT_FALSE(Contem(Gerar(nfe).xml, "<dest>"));
    }
    {   // CPF only: dest with the CPF and indIEDest, no address
        TNFe nfe;
        NFCeSimples(nfe);
        const std::string xml = Gerar(nfe).xml;
        // The fragment runs from the opening to the closing tag, so a name or an address element
        // anywhere inside dest would make it fail.
        EXPECT_TRUE(Contem(xml, "<dest><CPF>52998224725</CPF><indIEDest>9</indIEDest></dest>")) << xml;
    }
    {   // homologation: the first NFC-e item and the recipient's name say so
        TNFe nfe;
        NFCeSimples(nfe);
        nfe.Ide.tpAmb = taHomologacao;
        const Gerado g = Gerar(nfe);
        // The fixed texts are put into the model and not just into the XML. After generation the
        // original description of the first item is no longer in nfe, which matters to a caller
        // that uses the model again.
        EXPECT_EQ(nfe.Det[0].Prod.xProd, "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
        EXPECT_EQ(nfe.Det[1].Prod.xProd, "LEITE INTEGRAL 1L");
        EXPECT_EQ(nfe.Dest.xNome, "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
        EXPECT_EQ(ValidadorSchema::Pacote("PL_010_V1.30").Validar(g.xml), "");
    }
}

// One mixed document of five items covers several tax codes, so the group chosen for each code can
// be checked in a single text.
TEST(XmlWriterNFe, ProductGtinAndTaxGroupChoice) {
    TNFe nfe;
    NFCeMisto(nfe, 5, false);
    const std::string xml = Gerar(nfe).xml;
    EXPECT_TRUE(Contem(xml, "<cEAN>SEM GTIN</cEAN>"));
    EXPECT_TRUE(Contem(xml, "<cEANTrib>SEM GTIN</cEANTrib>"));
    EXPECT_TRUE(Contem(xml, "<CFOP>5102</CFOP>"));
    // Unit prices are written with ten decimals, while percentages below have four and amounts
    // two. The trailing zeros are part of the expected text.
    EXPECT_TRUE(Contem(xml, "<vUnCom>3.9900000000</vUnCom>"));
    EXPECT_TRUE(Contem(xml, "<ICMS20><orig>0</orig><CST>20</CST><modBC>3</modBC><pRedBC>33.3333</pRedBC>"));
    // The closing tag directly after the CST shows that no exemption amount or reason is written
    // when there is none.
    EXPECT_TRUE(Contem(xml, "<ICMS40><orig>0</orig><CST>40</CST></ICMS40>"));
    EXPECT_TRUE(Contem(xml, "<ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>5.00</vBCSTRet><pST>18.0000</pST>"
                            "<vICMSSubstituto>0.50</vICMSSubstituto><vICMSSTRet>0.40</vICMSSTRet></ICMS60>"));
    // An NFC-e item without PIS values and a taxed CST gets no PIS group at all.
    EXPECT_FALSE(Contem(xml, "<PISAliq><CST>01</CST><vBC>0.00</vBC>"));
    // The CST picks the group: 07 goes to PISNT, which holds nothing but the code.
    EXPECT_TRUE(Contem(xml, "<PIS><PISNT><CST>07</CST></PISNT></PIS>"));
    // CST 99 goes to the Outr group, which is written with its zero base, rate and value instead
    // of being left out.
    EXPECT_TRUE(Contem(xml, "<COFINS><COFINSOutr><CST>99</CST><vBC>0.00</vBC><pCOFINS>0.0000</pCOFINS>"
                            "<vCOFINS>0.00</vCOFINS></COFINSOutr></COFINS>"));
    EXPECT_FALSE(Contem(xml, "<IPI>"));  // never on an NFC-e
}

TEST(XmlWriterNFe, PaymentCardWithoutBrandWritesNoBrand) {
    TNFe nfe;
    NFCeICMS00(nfe);
    auto& p = nfe.pag[0];
    // Only the kind of payment changes. The amount set by NFCeICMS00 stays, so the payment still
    // matches the total.
    p.tPag = fpCartaoDebito;
    p.tpIntegra = tiPagNaoIntegrado;
    p.cAut = "999";
    const Gerado g = Gerar(nfe);
    // The card group holds just the integration type and the authorization code. A CNPJ or a brand
    // between them would break the match.
    EXPECT_TRUE(Contem(g.xml, "<card><tpIntegra>2</tpIntegra><cAut>999</cAut></card>")) << g.xml;
    EXPECT_FALSE(Contem(g.xml, "<tBand>"));
    EXPECT_EQ(ValidadorSchema::Pacote("PL_010_V1.30").Validar(g.xml), "");
    EXPECT_TRUE(g.alertas.empty()) << Juntar(g.alertas);
}

TEST(XmlWriterNFe, TechnicalResponsibleHashButNeverTheToken) {
    TNFe nfe;
    NFCeICMS00(nfe);
    const std::string token = "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO";
    // The identifier and the token are options of the writer and not fields of the model, so they
    // are set through the hook, before GerarXml runs.
    const Gerado g = Gerar(nfe, true, [&](TNFeXmlWriter& w) {
        w.IdCSRT = 1;
        w.CSRT = token;
    });
    // The identifier 1 is written with two digits, as 01, with the hash right after it.
    EXPECT_TRUE(Contem(g.xml, "<idCSRT>01</idCSRT><hashCSRT>"));
    EXPECT_FALSE(Contem(g.xml, token));
    EXPECT_EQ(ValidadorSchema::Pacote("PL_010_V1.30").Validar(g.xml), "");
}

// ---- alerts for wrong fields ---------------------------------------------------------

TEST(XmlWriterNFe, EachWrongFieldGetsItsAlert) {
    // Each case damages one thing in a valid NFC-e. The counts go one past the limit: five credits
    // for a maximum of 4, eleven authorized parties for 10. The CFOP 51A2 is reported as [512]
    // because the letter is dropped before the length is measured, leaving three digits. The natOp
    // text stops at the bracket, so the value after it is not compared.
    const struct {
        const char* nome;
        std::function<void(TNFe&)> estragar;
        const char* alerta;
    } casos[] = {
        {"razão social vazia", [](TNFe& n) { n.Emit.xNome = ""; },
         "ID:C03/xNome(Razão social ou Nome) - Nenhum valor informado."},
        {"CNPJ do emitente com dígito errado", [](TNFe& n) { n.Emit.CNPJCPF = "11222333000182"; },
         "ID:C02/CNPJ(CNPJ) - Conteúdo inválido."},
        {"UF do emitente", [](TNFe& n) { n.Emit.EnderEmit.UF = "XX"; },
         "ID:C12/UF(Sigla da UF) - Conteúdo inválido."},
        {"município do fato gerador", [](TNFe& n) { n.Ide.cMunFG = 3550309; },
         "ID:B12/cMunFG(Código do Município FG) - Conteúdo inválido."},
        {"natureza longa demais", [](TNFe& n) { n.Ide.natOp = std::string(61, 'A'); },
         "ID:B04/natOp(Descrição da Natureza da Operação) - Tamanho maior que o máximo permitido ["},
        {"CFOP curto", [](TNFe& n) { n.Det[0].Prod.CFOP = "51A2"; },
         "ID:I08/CFOP(CFOP) - Tamanho menor que o mínimo permitido [512]."},
        {"NCM vazio", [](TNFe& n) { n.Det[0].Prod.NCM = ""; },
         "ID:I05/NCM(Código NCM) - Nenhum valor informado."},
        {"chave referenciada inválida", [](TNFe& n) { n.Ide.NFref.New().refNFe = "35260511222333000181650010000012341123456701"; },
         "ID:B13/refNFe(Chave de acesso das NF-e referenciadas) - Conteúdo inválido."},
        {"cinco créditos presumidos", [](TNFe& n) { for (int i = 0; i < 5; ++i) n.Det[0].Prod.CredPresumido.New().cCredPresumido = "SP000001"; },
         "ID:I05g/gCred(Quantidade de Documento Fiscal) - Número de ocorrências maior que o máximo permitido - Máximo 4."},
        {"observação sem nome de campo", [](TNFe& n) { n.InfAdic.obsCont.New().xTexto = "abc"; },
         "ID:ZO5/xCampo(Identificação do Campo) - Nenhum valor informado."},
        {"CST ICMS ausente", [](TNFe& n) { n.Det[0].Imposto.ICMS.CST = cstVazio; },
         "ID:N12/CST(Código da situação tributária) - Nenhum valor informado."},
        {"intermediador sem CNPJ", [](TNFe& n) { n.infIntermed.idCadIntTran = "loja-123"; },
         "ID:YB02/CNPJ(CNPJ do Intermediador da Transação) - Nenhum valor informado."},
        {"onze autorizados", [](TNFe& n) { for (int i = 0; i < 11; ++i) n.autXML.New().CNPJCPF = "11222333000181"; },
         "ID:G50/autXML() - Número de ocorrências maior que o máximo permitido - Máximo 10."},
    };
    for (const auto& c : casos) {
        TNFe nfe;
        NFCeICMS00(nfe);
        c.estragar(nfe);
        const Gerado g = Gerar(nfe);
        const std::string todas = Juntar(g.alertas);
        // Looks for the expected alert anywhere in the list. Further alerts caused by the same
        // damage do not fail the case.
        EXPECT_TRUE(Contem(todas, c.alerta)) << c.nome << ":\n" << todas;
    }
}

TEST(XmlWriterNFe, MoreThan990ItemsAreAllWrittenWithOneAlert) {
    TNFe nfe;
    // 991 is the first count above the limit of 990.
    NFCeMisto(nfe, 991, false);
    const Gerado g = Gerar(nfe);
    EXPECT_TRUE(Contem(g.xml, "<det nItem=\"991\">"));
    // One alert for the whole document, not one per item. The ASSERT also protects the access to
    // the first element below.
    ASSERT_EQ(g.alertas.size(), 1u) << Juntar(g.alertas);
    EXPECT_TRUE(Contem(g.alertas[0], "ID:H02/nItem(Numero do item)"));
}

// ---- a document really signed with a throw-away certificate ------------------------------

TEST(XmlWriterNFe, DocumentSignedWithATestCertificateValidatesAndVerifies) {
    const auto& cert = pdvtest::Certificados::get();
    TNFe nfe;
    NFCeICMS00(nfe);
    // Generated without the placeholder signature, because Assinar adds the real one and the
    // document must not hold two.
    const std::string semAssinatura = Gerar(nfe, false).xml;

    pdv::dfe::TDFeSSL ssl;
    ssl.SetSSLCryptLib(pdv::dfe::cryOpenSSL);
    ssl.SetSSLXmlSignLib(pdv::dfe::xsLibXml2);
    ssl.SetArquivoPFX(cert.p12("loja").string());
    ssl.SetSenha(cert.senha);
    // The second name is the document element and the third is the element that gets signed, the
    // one whose Id the signature refers to.
    const std::string assinado = ssl.Assinar(semAssinatura, "NFe", "infNFe");

    EXPECT_EQ(ValidadorSchema::Pacote("PL_010_V1.30").Validar(assinado), "");
    EXPECT_EQ(ValidadorSchema::Pacote("PL_009_V4").Validar(assinado), "");
    const auto arquivo = cert.dir / "nfce-assinada.xml";
    pdvtest::gravarArquivo(arquivo, assinado);
    // The document has no DTD, so xmlsec1 must be told that Id on infNFe is an identifier. Without
    // that option it could not resolve the reference and verification would fail. The test
    // certificate is passed as the trusted one.
    EXPECT_EQ(pdvtest::status("xmlsec1 --verify --trusted-pem " + cert.pem("loja").string() +
                              " --id-attr:Id http://www.portalfiscal.inf.br/nfe:infNFe " + arquivo.string()),
              0);
    // xmllint gives the same verdict as the library's validation.
    EXPECT_EQ(pdvtest::status("xmllint --noout --schema " + std::string(PDV_SHARED_DIR) +
                              "/schemas/nfe/PL_010_V1.30/nfe_v4.00.xsd " + arquivo.string()),
              0);
}
