// Request messages of the query services and the status answer reader.
#include <gtest/gtest.h>

#include <functional>

#include "nfe/KitNFe.Consultas.h"
#include "nfe/NFeTestes.h"

using namespace pdv::nfe;
using nfe_testes::ValidadorSchema;

namespace {
// A complete attribute, name included, because the message classes take it as ready text for the
// root element.
const char* kNs = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";
}

// Each request is generated, then checked twice: by text for the values that matter and by the
// official schema for its structure.
TEST(ConsultasNFe, RequestsAreTheLayoutMessagesAndValidate) {
    // The final flag decides whether cUF is written; the same request with false has no such
    // element, as checked below.
    TConsStatServ st("4.00", kNs, "", true);
    st.tpAmb = pdv::dfe::taProducao;
    st.cUF = 35;
    const std::string status = st.GerarXML();
    EXPECT_EQ(status, "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>1</tpAmb>"
                      "<cUF>35</cUF><xServ>STATUS</xServ></consStatServ>");
    EXPECT_EQ(ValidadorSchema::Pacote("PL_009_V4", "consStatServ_v4.00.xsd").Validar(status), "");
    EXPECT_EQ(TConsStatServ("4.00", kNs, "", false).GerarXML().find("<cUF>"), std::string::npos);
    // Only the length is compared, so the digits in front may vary: 14 of them plus "-ped-sta.xml"
    // make 26 characters.
    EXPECT_EQ(st.ObterNomeArquivo().size(), std::string("20260510143015-ped-sta.xml").size());

    TConsSitNFe sit;
    sit.tpAmb = pdv::dfe::taHomologacao;
    // Typed in groups of four, as printed on receipts. The 44 bare digits must appear both in the
    // XML and in the file name.
    sit.chNFe = "3526 0511 2223 3300 0181 6500 1000 0012 3411 2345 6703";
    sit.Versao = "4.00";
    const std::string s = sit.GerarXML();
    EXPECT_EQ(ValidadorSchema::Pacote("PL_009_V4", "consSitNFe_v4.00.xsd").Validar(s), "") << s;
    EXPECT_NE(s.find("<chNFe>35260511222333000181650010000012341123456703</chNFe>"), std::string::npos);
    EXPECT_EQ(sit.ObterNomeArquivo(), "35260511222333000181650010000012341123456703-ped-sit.xml");

    TConsReciDFe rec("4.00", "NFe", kNs);
    rec.tpAmb = pdv::dfe::taHomologacao;
    rec.nRec = "351000012345678";
    // Unlike the other requests, this one returns a bool and leaves its text in
    // Gerador().ArquivoFormatoXML. A 15-digit receipt number gives true.
    EXPECT_TRUE(rec.GerarXML());
    EXPECT_EQ(ValidadorSchema::Pacote("PL_009_V4", "consReciNFe_v4.00.xsd").Validar(rec.Gerador().ArquivoFormatoXML), "")
        << rec.Gerador().ArquivoFormatoXML;
    EXPECT_EQ(rec.ObterNomeArquivo(), "351000012345678-ped-rec.xml");
    rec.nRec = "35100001234567";  // 14 digits: the text is made, the answer is false
    EXPECT_FALSE(rec.GerarXML());
    EXPECT_NE(rec.Gerador().ArquivoFormatoXML.find("<nRec>35100001234567</nRec>"), std::string::npos);

    TConsCad cad;
    cad.UF = "SP";
    // Both IE and CNPJ are filled to show precedence: IE is written and CNPJ left out. With both
    // cleared, the request falls back to an empty CPF element.
    cad.IE = "111111111119";
    cad.CNPJ = "11222333000181";
    cad.Versao = "2.00";
    const std::string c = cad.GerarXML();
    EXPECT_NE(c.find("<IE>111111111119</IE></infCons>"), std::string::npos) << c;
    EXPECT_EQ(c.find("<CNPJ>"), std::string::npos);
    EXPECT_EQ(ValidadorSchema::Pacote("PL_009_V4", "consCad_v2.00.xsd").Validar(c), "") << c;
    cad.IE.clear();
    cad.CNPJ.clear();
    EXPECT_NE(cad.GerarXML().find("<CPF></CPF>"), std::string::npos);
}

TEST(ConsultasNFe, OperatorTextCannotChangeTheStructureOfARequest) {
    // Each lambda builds its own request with one bad field and the others acceptable, so the
    // exception can be put down to that field.
    const struct { const char* nome; std::function<void()> f; } casos[] = {
        {"UF com marcação", [] { TConsCad c; c.UF = "SP</UF><x>"; c.Versao = "2.00"; c.IE = "1"; c.GerarXML(); }},
        {"UF minúscula", [] { TConsCad c; c.UF = "sp"; c.Versao = "2.00"; c.IE = "1"; c.GerarXML(); }},
        {"IE com letras", [] { TConsCad c; c.UF = "SP"; c.Versao = "2.00"; c.IE = "12</IE>"; c.GerarXML(); }},
        {"CNPJ com letras", [] { TConsCad c; c.UF = "SP"; c.Versao = "2.00"; c.CNPJ = "1122A"; c.GerarXML(); }},
        {"versão fora da lista", [] { TConsCad c; c.UF = "SP"; c.Versao = "2.00\"><x"; c.IE = "1"; c.GerarXML(); }},
        {"chave com marcação", [] { TConsSitNFe s; s.Versao = "4.00"; s.chNFe = std::string(44, '1') + "<x/>"; s.GerarXML(); }},
        {"chave curta", [] { TConsSitNFe s; s.Versao = "4.00"; s.chNFe = "123"; s.GerarXML(); }},
        {"recibo com letras", [] { TConsReciDFe r("4.00", "NFe", kNs); r.nRec = "35100001234567X"; r.GerarXML(); }},
        {"versão do status", [] { TConsStatServ("9.99", kNs, "", true).GerarXML(); }},
    };
    // Refusal has to be an EKitException raised before any text is returned. The receipt case has
    // 15 characters with one letter, which throws, whereas the 14-digit number in the test above
    // merely returns false. The case name is printed on failure.
    for (const auto& c : casos) EXPECT_THROW(c.f(), pdv::dfe::EKitException) << c.nome;
}

// LerXml parses XmlRetorno into the fields and reports by its return value: empty, unacceptable
// and truncated answers give false, not an exception.
TEST(ConsultasNFe, StatusAnswerIsRead) {
    TRetConsStatServ r;
    EXPECT_FALSE(r.LerXml());  // empty answer
    r.XmlRetorno =
        "<retConsStatServ versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb>"
        "<verAplic>SP_NFE_PL009_V4</verAplic><cStat>107</cStat><xMotivo>Serviço em Operação</xMotivo>"
        "<cUF>35</cUF><dhRecbto>2026-05-10T10:20:30-03:00</dhRecbto><tMed>1</tMed></retConsStatServ>";
    // ASSERT stops the test here, since the field checks below mean nothing if reading failed.
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.versao, "4.00");
    EXPECT_EQ(r.tpAmb, pdv::dfe::taHomologacao);
    EXPECT_EQ(r.cStat, 107);
    EXPECT_EQ(r.xMotivo, "Serviço em Operação");
    EXPECT_EQ(r.cUF, 35);
    EXPECT_EQ(r.tMed, 1);
    // The time is kept as written, 10:20:30; the -03:00 offset is not applied to it.
    EXPECT_DOUBLE_EQ(r.dhRecbto, pdv::EncodeDateTime(2026, 5, 10, 10, 20, 30));
    // The answer carries no dhRetorno element, so the field stays at zero.
    EXPECT_EQ(r.dhRetorno, 0);

    TRetConsStatServ ruim;
    // Well-formed XML, but tpAmb is 3 where the layout knows only 1 and 2.
    ruim.XmlRetorno = "<retConsStatServ versao=\"4.00\"><tpAmb>3</tpAmb><cStat>107</cStat></retConsStatServ>";
    EXPECT_FALSE(ruim.LerXml());
    // A start tag cut off before its end: the parse failure must also surface as false.
    ruim.XmlRetorno = "<retConsStatServ";
    EXPECT_FALSE(ruim.LerXml());
}
