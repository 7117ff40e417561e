// Text XML generator (sizes, occurrences, alerts, treatment), signature block
// and the text reader (groups, fields, attributes, typed readings).
#include <gtest/gtest.h>

#include "dfe/pcnGerador.h"
#include "dfe/pcnLeitor.h"
#include "dfe/pcnSignature.h"
#include "platform/kit/KitDateTime.h"
#include "platform/money/currency.h"

using namespace pdv::dfe;
using pdv::Currency;

namespace {

// One call of wCampo and its outcome. xml is the complete output, while alerta only has to occur
// somewhere in the last alert.
struct CampoCase {
    const char* nome;
    TKitTipoCampo tipo;
    int min, max, occ;
    TKitValor valor;
    const char* xml;
    const char* alerta;  // "" when no alert
};

}  // namespace

TEST(Gerador, FieldsByKindSizeAndOccurrence) {
    // An occurrence of 1 makes the field required, 0 leaves out an empty or zero value, and -1
    // never writes it. Size alerts do not stop the writing: "abcde" with a maximum of 3 goes out
    // whole. Currency raw values count ten-thousandths, so 12350 is 1.2350 and rounds to 1.24,
    // 12349 to 1.23, and 99999 carries to 10.00. The double 1.005 lies slightly below its decimal
    // form and must still give 1.01.
    const CampoCase rows[] = {
        {"required empty", tcStr, 1, 60, 1, "", "<xNome/>", "Nenhum valor informado"},
        {"optional empty", tcStr, 1, 60, 0, "", "", ""},
        {"never written", tcStr, 1, 60, -1, "abc", "", ""},
        {"short text", tcStr, 5, 60, 1, "abc", "<xNome>abc</xNome>", "Tamanho menor que o mínimo permitido [abc]"},
        {"long text kept whole", tcStr, 1, 3, 1, "abcde", "<xNome>abcde</xNome>", "Tamanho maior que o máximo permitido [abcde]"},
        {"int padded", tcInt, 2, 9, 1, 5, "<xNome>05</xNome>", ""},
        {"int zero optional", tcInt, 1, 9, 0, 0, "", ""},
        {"int from bad text", tcInt, 1, 9, 1, "x1", "<xNome>0</xNome>", ""},
        {"dec2 zero optional", tcDe2, 1, 15, 0, Currency(), "", ""},
        {"dec2 zero required", tcDe2, 1, 15, 1, Currency(), "<xNome>0.00</xNome>", ""},
        {"dec2 half up", tcDe2, 1, 15, 1, Currency::fromRaw(12350), "<xNome>1.24</xNome>", ""},
        {"dec2 half away negative", tcDe2, 1, 15, 1, Currency::fromRaw(-12350), "<xNome>-1.24</xNome>", ""},
        {"dec2 below half", tcDe2, 1, 15, 1, Currency::fromRaw(12349), "<xNome>1.23</xNome>", ""},
        {"dec2 from double 1.005", tcDe2, 1, 15, 1, 1.005, "<xNome>1.01</xNome>", ""},
        {"dec10 keeps digits", tcDe10, 1, 21, 1, TKitValor::Decimal("0.12345678905"), "<xNome>0.1234567891</xNome>", ""},
        {"dec carry", tcDe2, 1, 15, 1, Currency::fromRaw(99999), "<xNome>10.00</xNome>", ""},
        {"esp not digits", tcEsp, 1, 14, 1, "12a", "<xNome>12a</xNome>", "Conteúdo inválido"},
        {"date", tcDat, 10, 10, 1, pdv::EncodeDateTime(2024, 5, 10), "<xNome>2024-05-10</xNome>", ""},
        {"date zero optional", tcDat, 10, 10, 0, 0.0, "", ""},
        {"date-time", tcDatHor, 19, 19, 1, pdv::EncodeDateTime(2024, 5, 10, 10, 20, 30), "<xNome>2024-05-10T10:20:30</xNome>", ""},
        {"bool text", tcBoolStr, 1, 5, 1, true, "<xNome>true</xNome>", ""},
    };
    for (const auto& r : rows) {
        // A new generator for each row, since text and alerts add up inside one.
        TGerador g;
        g.wCampo(r.tipo, "B09", "xNome", r.min, r.max, r.occ, r.valor, "Nome");
        EXPECT_EQ(g.ArquivoFormatoXML, r.xml) << r.nome;
        if (*r.alerta) {
            // Fatal on purpose: calling back() on an empty list on the next line would be
            // undefined behaviour.
            ASSERT_FALSE(g.ListaDeAlertas.empty()) << r.nome;
            EXPECT_NE(g.ListaDeAlertas.back().find(r.alerta), std::string::npos) << r.nome << ": " << g.ListaDeAlertas.back();
        } else {
            // The message is evaluated only when the check fails, that is when the list has an
            // entry, so front() is valid there.
            EXPECT_TRUE(g.ListaDeAlertas.empty()) << r.nome << ": " << g.ListaDeAlertas.front();
        }
    }
}

TEST(Gerador, AlertLineFollowsTheTemplate) {
    TGerador g;
    // The open group supplies the TAG part of the alert line, so a group has to be opened before
    // the field for it to appear.
    g.wGrupo("emit", "C01");
    g.wCampo(tcStr, "C03", "xNome", 2, 60, 1, "", "Razão Social");
    ASSERT_EQ(g.ListaDeAlertas.size(), 1u);
    EXPECT_EQ(g.ListaDeAlertas[0], "TAG:<emit> ID:C03/xNome(Razão Social) - Nenhum valor informado.");
}

TEST(Gerador, TreatedAndRawTexts) {
    TGerador g;
    // Treatment drops accents, reduces the double space to one, escapes the five XML characters
    // and removes the line break without leaving a space, so 'y' and fim end up joined.
    g.wCampo(tcStr, "X", "a", 1, 60, 1, "Pão & <Cia>  \"x\" 'y'\r\nfim");
    // The final false switches the treatment off. The bare & goes out as it is, so a caller that
    // does this must pass text that is already escaped.
    g.wCampo(tcStr, "X", "b", 1, 60, 1, "A & B", "", false);
    EXPECT_EQ(g.ArquivoFormatoXML, "<a>Pao &amp; &lt;Cia&gt; &quot;x&quot; &#39;y&#39;fim</a><b>A & B</b>");
    TGerador q;
    // The line break is replaced by this text instead of vanishing, and with accent removal off
    // the letters and the º stay.
    q.Opcoes.QuebraLinha = ";";
    q.Opcoes.RetirarAcentos = false;
    q.wCampo(tcStr, "X", "c", 1, 60, 1, "ação\nnº 1");
    EXPECT_EQ(q.ArquivoFormatoXML, "<c>ação;nº 1</c>");
}

TEST(Gerador, GroupsIndentationAndAttributes) {
    TGerador g;
    g.Opcoes.IdentarXML = true;
    // The argument is the inside of the tag, attributes included; a leading slash closes the group
    // and needs only the name. Each level indents by three spaces and lines end in CR LF.
    g.wGrupo("infNFe Id=\"NFe123\" versao=\"4.00\"", "A01");
    g.wCampo(tcInt, "A02", "cUF", 2, 2, 1, 35);
    g.wGrupo("/infNFe");
    EXPECT_EQ(g.ArquivoFormatoXML, "<infNFe Id=\"NFe123\" versao=\"4.00\">\r\n   <cUF>35</cUF>\r\n</infNFe>\r\n");
    EXPECT_EQ(g.Opcoes.FNivelIdentacao, 0);
    // Closing infNFe leaves its opening tag in FTagNivel, whereas closing det, below, empties the
    // path even with prod still open.
    EXPECT_EQ(g.FTagNivel, "<infNFe Id=\"NFe123\" versao=\"4.00\">");

    TGerador d;
    d.wGrupo("det nItem=\"1\"");
    d.wGrupo("prod");
    d.wGrupo("/det");
    EXPECT_EQ(d.FTagNivel, "");
}

TEST(Gerador, CnpjCpfFields) {
    struct Row { const char* doc; const char* xml; std::vector<std::string> alertas; };
    // After the punctuation is removed, 11 digits make a CPF and 12 or 14 a CNPJ, filled with
    // zeros to 14. A number with a wrong check digit is still written, along with an alert.
    const Row rows[] = {
        {"111.444.777-35", "<CPF>11144477735</CPF>", {}},
        {"11222333000181", "<CNPJ>11222333000181</CNPJ>", {}},
        {"112223330001", "<CNPJ>00112223330001</CNPJ>", {"CNPJ(CNPJ) - Conteúdo inválido"}},
        {"11144477736", "<CPF>11144477736</CPF>", {"CPF(CPF) - Conteúdo inválido"}},
    };
    for (const auto& r : rows) {
        TGerador g;
        g.wCampoCNPJCPF("C02", "C02a", r.doc);
        EXPECT_EQ(g.ArquivoFormatoXML, r.xml) << r.doc;
        // Fatal so that the loop below cannot index past the end of the alert list.
        ASSERT_EQ(g.ListaDeAlertas.size(), r.alertas.size()) << r.doc;
        for (std::size_t i = 0; i < r.alertas.size(); ++i)
            EXPECT_NE(g.ListaDeAlertas[i].find(r.alertas[i]), std::string::npos) << g.ListaDeAlertas[i];
    }
    TGerador semZeros;  // 12 digits without zero filling: a CNPJ element and the CNPJ-CPF alert
    semZeros.wCampoCNPJCPF("C02", "C02a", "112223330001", true, false);
    EXPECT_EQ(semZeros.ArquivoFormatoXML, "<CNPJ>112223330001</CNPJ>");
    ASSERT_FALSE(semZeros.ListaDeAlertas.empty());
    // The two field IDs are joined in the alert, because the text could not be settled as either
    // kind of document.
    EXPECT_NE(semZeros.ListaDeAlertas.back().find("C02-C02a/CNPJ-CPF"), std::string::npos);

    TGerador exterior;
    // With 1600 as the third argument an empty CNPJ is accepted and written as an empty element;
    // the same call with 1058, below, raises alerts.
    exterior.wCampoCNPJ("E02", "", 1600, true);
    EXPECT_EQ(exterior.ArquivoFormatoXML, "<CNPJ/>");
    EXPECT_TRUE(exterior.ListaDeAlertas.empty());
    TGerador vazio;
    vazio.wCampoCNPJ("E02", "", 1058, true);
    EXPECT_EQ(vazio.ListaDeAlertas.size(), 3u);  // not digits, no value, invalid CNPJ
}

TEST(Gerador, OnlyValidateWritesNothing) {
    TGerador g;
    // Three characters against a maximum of two: the alert must still be recorded although no text
    // is produced.
    g.Opcoes.SomenteValidar = true;
    g.wCampo(tcStr, "X", "a", 1, 2, 1, "abc");
    EXPECT_EQ(g.ArquivoFormatoXML, "");
    EXPECT_EQ(g.ListaDeAlertas.size(), 1u);
}

TEST(Signature, BlockWithRealSizedCertificate) {
    TSignature s;
    // The URI is given with its "#" already in place, unlike MontarModeloSignature, which adds it.
    s.URI = "#NFe43180906929383000163550010000000261000010301";
    s.DigestValue = "abc=";
    s.SignatureValue = "sig=";
    // The certificate has to come out complete, however long; the last check on x looks for the
    // whole text.
    s.X509Certificate = std::string(2700, 'M');  // a real certificate in Base64
    EXPECT_TRUE(s.GerarXML());
    const std::string& x = s.Gerador().ArquivoFormatoXML;
    EXPECT_EQ(x.rfind("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>", 0), 0u);
    EXPECT_NE(x.find("<Reference URI=\"#NFe43180906929383000163550010000000261000010301\"><Transforms>"
                     "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
                     "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
                     "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
                     "<DigestValue>abc=</DigestValue></Reference></SignedInfo><SignatureValue>sig=</SignatureValue>"),
              std::string::npos)
        << x;
    EXPECT_NE(x.find("<X509Certificate>" + s.X509Certificate + "</X509Certificate></X509Data></KeyInfo></Signature>"),
              std::string::npos);

    TSignature copia;
    copia = s;
    // Clearing the source after the assignment proves that the copy has its own data.
    s.Clear();
    copia.DigestValue.clear();
    EXPECT_TRUE(copia.GerarXML());
    // An empty digest is written as an opening and a closing tag, not in the short form wCampo
    // uses for a required empty field, and GerarXML still returns true.
    EXPECT_NE(copia.Gerador().ArquivoFormatoXML.find("<DigestValue></DigestValue>"), std::string::npos);
    EXPECT_EQ(copia.URI.substr(0, 4), "#NFe");
}

namespace {
// cStat occurs in the answer and in both protocols with different values, so a reading shows which
// part of the text it came from.
const char* kRet =
    "<retConsReciNFe versao=\"4.00\"><tpAmb>2</tpAmb><cStat>104</cStat>"
    "<protNFe versao=\"4.00\"><infProt Id=\"ID1\"><chNFe>111</chNFe><nProt>P1</nProt><cStat>100</cStat>"
    "<xMotivo>Autorizado o uso &amp; ok</xMotivo><dhRecbto>2024-05-10T10:20:30-03:00</dhRecbto></infProt></protNFe>"
    "<protNFe versao=\"4.00\"><infProt Id=\"ID2\"><chNFe>222</chNFe><nProt>P2</nProt><cStat>110</cStat>"
    "<vNF>1.234,56</vNF><qtd>-5</qtd><obs><![CDATA[a<b]]></obs></infProt></protNFe></retConsReciNFe>";
}

TEST(Leitor, GroupsFieldsAndAttributes) {
    TLeitor l;
    l.Arquivo = kRet;
    // rExtrai selects the group that the following rCampo and rAtributo calls read, so it has to
    // come before them. An empty result means the group was not found.
    ASSERT_FALSE(l.rExtrai(1, "protNFe").empty());
    EXPECT_EQ(l.rCampo(tcStr, "chNFe").AsString(), "111");
    // Tag names match without regard to case. tcStr decodes the entities, while tcEsp on the next
    // line returns the text as it stands in the XML.
    EXPECT_EQ(l.rCampo(tcStr, "XMOTIVO").AsString(), "Autorizado o uso & ok");
    EXPECT_EQ(l.rCampo(tcEsp, "xMotivo").AsString(), "Autorizado o uso &amp; ok");
    // The offset -03:00 is dropped, not applied: the result is the local time as written.
    EXPECT_DOUBLE_EQ(l.rCampo(tcDatHor, "dhRecbto").AsDateTime(), pdv::EncodeDateTime(2024, 5, 10, 10, 20, 30));
    // A missing field reads as 0, the same as a written zero.
    EXPECT_EQ(l.rCampo(tcInt, "ausente").AsInt64(), 0);

    // The fourth argument picks the occurrence, counted from 1.
    ASSERT_FALSE(l.rExtrai(1, "protNFe", "", 2).empty());
    EXPECT_EQ(l.rCampo(tcStr, "chNFe").AsString(), "222");
    // Accepts the Brazilian form with a point for thousands and a comma for decimals: 1234.56 is
    // raw 12345600 at four decimal places.
    EXPECT_EQ(l.rCampo(tcDe2, "vNF").AsCurrency(), Currency::fromRaw(12345600));
    // The minus sign is not kept by an integer reading.
    EXPECT_EQ(l.rCampo(tcInt, "qtd").AsInt64(), 5);
    // rCampo returns a CDATA section with its markers; rAtributo, at the end of this test, removes
    // them.
    EXPECT_EQ(l.rCampo(tcStr, "obs").AsString(), "<![CDATA[a<b]]>");
    EXPECT_EQ(l.rAtributo("Id", "infProt").AsString(), "ID2");
    EXPECT_TRUE(l.rExtrai(1, "protNFe", "", 3).empty());

    // the whole answer: cStat of the answer, then the same tag stopped before protNFe
    l.rExtrai(1, "retConsReciNFe");
    EXPECT_EQ(l.rCampo(tcInt, "cStat").AsInt64(), 104);
    l.Grupo = "<a><x>1</x><protNFe><x>2</x></protNFe></a>";
    // The third argument is a tag at which the search stops, so a field of the outer level is not
    // confused with one of the same name inside protNFe. When the field exists only beyond that
    // tag, the result is empty, not "2".
    EXPECT_EQ(l.rCampo(tcStr, "x", "protNFe").AsString(), "1");
    l.Grupo = "<a><y>0</y><protNFe><x>2</x></protNFe></a>";
    EXPECT_EQ(l.rCampo(tcStr, "x", "protNFe").AsString(), "");

    l.GroupStore();
    l.Grupo = "x";
    l.GroupRestore();
    EXPECT_EQ(l.Grupo, "<a><y>0</y><protNFe><x>2</x></protNFe></a>");
    // Nothing is stored any more after the first restore, so this one goes back to the whole
    // document.
    l.GroupRestore();
    EXPECT_EQ(l.Grupo, l.Arquivo);

    l.Grupo = "<a versao=\"1.00\"><infProt versao='4.00' x=\"&lt;&#x41;\">";
    // With an element name the search is limited to that element, and single quotes are accepted
    // too. Without one, the first match in the group is taken, here that of <a>.
    EXPECT_EQ(l.rAtributo("versao", "infProt").AsString(), "4.00");
    EXPECT_EQ(l.rAtributo("versao").AsString(), "1.00");
    // Both named and numeric entities are decoded: &#x41; is the letter A.
    EXPECT_EQ(l.rAtributo("x").AsString(), "<A");
    l.Grupo = "<a v=\"<![CDATA[z]]>\">";
    EXPECT_EQ(l.rAtributo("v").AsString(), "z");
}

TEST(Leitor, UnreadableKindsAndDates) {
    TLeitor l;
    l.Grupo = "<a><d>2024-13-10</d><b>true</b><h>10:2x:00</h></a>";
    // Unlike a missing field, which gives a neutral value, a present but unreadable one raises;
    // month 13 is such a case.
    EXPECT_THROW(l.rCampo(tcDat, "d"), EKitException);
    // tcBool does not read the text "true", although the generator writes exactly that for
    // tcBoolStr.
    EXPECT_THROW(l.rCampo(tcBool, "b"), EKitException);
    EXPECT_THROW(l.rCampo(tcHor, "h"), EKitException);
    l.Grupo = "<a><d>10/05/2024 10:20</d><v>05/06/2025</v></a>";
    // The day comes first in the slash form, and seconds that are not given count as 0.
    EXPECT_DOUBLE_EQ(l.rCampo(tcDatHor, "d").AsDateTime(), pdv::EncodeDateTime(2024, 5, 10, 10, 20, 0));
    EXPECT_DOUBLE_EQ(l.rCampo(tcDatVcto, "v").AsDateTime(), pdv::EncodeDateTime(2025, 6, 5));
}

// Fixed-point amounts are formatted straight from the integer: the text must be
// the one the decimal-text path gives for the same amount, rounding included.
TEST(FormatarCampoMoeda, MesmoTextoQueOTextoDecimal) {
    // Chosen around the rounding limits: 0.0049 and 0.005 fall on either side of a half cent,
    // 9.995 carries into a new digit, and the small negatives may round to zero. The two longest
    // are the largest 64-bit integer, scaled by 10000, and its negative.
    const char* valores[] = {"0", "0.0001", "0.0049", "0.005", "0.0050", "-0.005", "-0.0049", "1.2449",
                             "1.245", "9.995", "99.9999", "-99.9999", "123456.7891", "-0.0001",
                             "922337203685477.5807", "-922337203685477.5807", "10", "0.5", "-0.5"};
    // The kinds with more than four decimals ask for more places than Currency stores, so the
    // integer path has to add zeros.
    const TKitTipoCampo tipos[] = {tcDe1, tcDe2, tcDe3, tcDe4, tcDe5, tcDe6, tcDe7, tcDe8, tcDe10};
    for (const char* v : valores) {
        // Dereferenced without a test, so each text in the list must be one that Currency::parse
        // accepts.
        const Currency c = *Currency::parse(v);
        for (TKitTipoCampo t : tipos)
            for (int occ : {0, 1})
                for (char mark : {'.', ','}) {
                    // Each call has its own limits and flag, so the first cannot influence the
                    // second.
                    int min1 = 1, max1 = 15, min2 = 1, max2 = 15;
                    bool vazio1 = false, vazio2 = false;
                    const std::string a = FormatarCampo(t, TKitValor(c), occ, mark, false, min1, max1, vazio1);
                    const std::string b = FormatarCampo(t, TKitValor::Decimal(v), occ, mark, false, min2, max2, vazio2);
                    // The message gives the value and the kind but not occ or mark; after a
                    // failure those four combinations have to be tried.
                    EXPECT_EQ(a, b) << v << " tipo " << int(t);
                    // The flag for an empty value must agree as well, not just the text.
                    EXPECT_EQ(vazio1, vazio2) << v;
                }
    }
}
