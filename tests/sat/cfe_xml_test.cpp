// The CF-e in XML: the application form of a Simples Nacional sale against
// its golden file, the layout's variations (each checked against the test
// schema), the reader on a hand-written device coupon, round trips, and the
// model's own rules.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "SatTestes.h"
#include "platform/kit/KitStr.h"
#include "sat/pcnCFeR.h"
#include "sat/pcnCFeW.h"

namespace {

using namespace pdv::teste::sat;
using namespace pdv::sat::cfe;
namespace fs = std::filesystem;

// Binary mode keeps each byte, line ends included, so comparisons with golden and saved files are
// exact. A file that can't be opened gives an empty string: the failure then shows at the caller
// as a mismatch.
std::string Ler(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Plain substring search, no XML parsing: a fragment must match the writer's output character for
// character, with neighbouring elements in the written order and no space between them.
bool Tem(const std::string& xml, const std::string& trecho) { return xml.find(trecho) != std::string::npos; }

TEST(CFeXml, VendaSimplesNacionalNaFormaDaAplicacao) {
    TCFe c;
    VendaSimples(c);
    const std::string xml = c.GerarXML(true);
    const fs::path golden = fs::path(PDV_SAT_TEST_DIR) / "golden" / "cfe_simples_aplicacao.xml";
    const std::string esperado = Ler(golden);
    // On a mismatch the text obtained is saved in the binary directory, ready to be diffed with
    // the golden file. ADD_FAILURE does not stop the test, so the schema checks below still run
    // and tell whether the new text is at least valid.
    if (xml != esperado) {
        std::ofstream(fs::path(PDV_TEST_BINARY_DIR) / "cfe_simples_aplicacao.obtido.xml", std::ios::binary) << xml;
        ADD_FAILURE() << "differs from " << golden << "; got:\n" << xml;
    }
    // The validator's result is empty for a valid document; otherwise the comparison prints its
    // text.
    EXPECT_EQ(ValidarContraSchema(xml, SchemaAplicacao()), "");
    // xmllint, the independent checker, agrees.
    const fs::path arq = fs::path(PDV_TEST_BINARY_DIR) / "cfe_simples_xmllint.xml";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before xmllint opens it. A named stream would still hold unwritten text.
    std::ofstream(arq, std::ios::binary) << xml;
    // The quotes keep a path with spaces as one argument. The output is thrown away, so only the
    // exit status counts, and a machine without xmllint on its PATH fails here too.
    const std::string cmd = "xmllint --noout --schema '" + SchemaAplicacao() + "' '" + arq.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    // Cached until the document changes.
    EXPECT_EQ(c.AsXMLString(), xml);
    // Generating also stores the text as the document's original XML; ClearSessao below must drop
    // it together with the sale.
    EXPECT_EQ(c.XMLOriginal(), xml);
    c.ClearSessao();
    EXPECT_EQ(c.XMLOriginal(), "");
}

// Each variation: a change to the sale, fragments that must and must not be
// in the application XML, alerts expected, and whether the schema accepts it.
TEST(CFeXml, VariacoesDoLeiaute) {
    // One row of the table. muda changes a freshly filled sale, and tem and naoTem are fragments
    // searched in the written text. alerta says whether the writer must report something, which is
    // independent of valido: a CPF of nine digits raises an alert, is padded to eleven and still
    // passes the schema.
    struct Caso {
        const char* nome;
        std::function<void(TCFe&)> muda;
        std::vector<std::string> tem, naoTem;
        bool alerta;
        bool valido;
        // Last and defaulted, so that rows for the application form can leave it out. When it is
        // true the schema is not consulted and the row's valido has no effect.
        bool completo = false;
    } casos[] = {
        {"combustivel", [](TCFe& c) { c.Det[0].Prod.EhCombustivel = true; c.Det[0].Prod.vUnCom = C("5.799"); c.Det[1].Prod.vUnCom = C("5.799"); },
         {"<vUnCom>5.799</vUnCom><indRegra>T</indRegra>", "<vUnCom>5.80</vUnCom><indRegra>A</indRegra>"}, {}, false, true},
        {"versao 0.07 sem CEST, cAut, cANP",
         [](TCFe& c) { c.Det[0].Prod.CEST = "1234567"; c.Det[0].Prod.cANP = 210203001; c.Pagto[1].cAut = "A1"; },
         {"versaoDadosEnt=\"0.07\""}, {"<CEST>", "<cANP>", "<cAut>"}, false, true},
        {"versao 0.10",
         [](TCFe& c) { c.infCFe.versaoDadosEnt = C("0.10"); c.Det[0].Prod.cEAN = ""; c.Det[0].Prod.CEST = "1234567";
                       // Counterpart of the 0.07 row above: the same CEST, cANP and cAut, dropped
                       // there, must be written under 0.10. The emptied cEAN comes out as SEM
                       // GTIN.
                       c.Det[0].Prod.cANP = 210203001; c.Pagto[1].cAut = "A1"; },
         {"<cEAN>SEM GTIN</cEAN>", "<CEST>1234567</CEST>", "<cANP>210203001</cANP>", "<cAut>A1</cAut>"}, {}, false, true},
        {"PISOutr por valor",
         [](TCFe& c) { auto& p = c.Det[0].Imposto.PIS; p.CST = pis99; p.vBC = C("25"); p.pPIS = C("0.0165"); },
         {"<PISOutr><CST>99</CST><vBC>25.00</vBC><pPIS>0.0165</pPIS></PISOutr>"}, {"<qBCProd>"}, false, true},
        {"PISOutr com os dois pares",
         [](TCFe& c) { auto& p = c.Det[0].Imposto.PIS; p.CST = pis99; p.vBC = C("25"); p.pPIS = C("0.0165");
                       // With both pairs filled the quantity pair wins: 2 and 0.5 are written as
                       // 2.0000 and 0.5000, the base of 25 is left out, and an alert reports the
                       // conflict. The row before fills one pair only and expects no alert.
                       p.qBCProd = C("2"); p.vAliqProd = C("0.5"); },
         {"<PISOutr><CST>99</CST><qBCProd>2.0000</qBCProd><vAliqProd>0.5000</vAliqProd></PISOutr>"}, {"<vBC>25.00"}, true, true},
        {"servico sem valores: nem ICMS nem ISSQN",
         [](TCFe& c) { c.Det[0].Imposto.ISSQN.cNatOp = 1; },
         {"<imposto><vItem12741>3.21</vItem12741><PIS>"}, {}, false, true},
        {"servico com ISSQN",
         [](TCFe& c) { auto& s = c.Det[0].Imposto.ISSQN; s.cNatOp = 1; s.vAliq = C("5"); s.cMunFG = 3550308;
                       // Shows the fixed widths of the service group: a rate of 5 becomes 005.00
                       // and cNatOp 1 becomes 01. The deduction and indIncFisc are written
                       // although this row does not set them. The row before sets cNatOp alone,
                       // and then neither ICMS nor ISSQN is written.
                       c.Emit.IM = "12345"; c.Emit.cRegTribISSQN = RTISSMEEPP; },
         {"<ISSQN><vDeducISSQN>0.00</vDeducISSQN><vAliq>005.00</vAliq><cMunFG>3550308</cMunFG><cNatOp>01</cNatOp><indIncFisc>2</indIncFisc></ISSQN>",
          "<IM>12345</IM><cRegTribISSQN>6</cRegTribISSQN>"}, {}, false, true},
        {"CSOSN sem subgrupo", [](TCFe& c) { c.Det[0].Imposto.ICMS.CSOSN = csosn101; }, {"<ICMS></ICMS>"}, {}, false, true},
        {"regime normal CST 00 e 40",
         [](TCFe& c) { c.Emit.cRegTrib = RTRegimeNormal; c.Det[0].Imposto.ICMS.CST = cst00; c.Det[0].Imposto.ICMS.pICMS = C("18");
                       // One sale covers two groups: CST 00 carries the rate, CST 40 just origin
                       // and code. vICMS must be absent because the application form states the
                       // rate and not the computed amount.
                       c.Det[1].Imposto.ICMS.CST = cst40; },
         {"<ICMS00><Orig>0</Orig><CST>00</CST><pICMS>18.00</pICMS></ICMS00>", "<ICMS40><Orig>0</Orig><CST>40</CST></ICMS40>"},
         {"<vICMS>"}, false, true},
        {"CPF de nove digitos", [](TCFe& c) { c.Dest.CNPJCPF = "123456789"; }, {"<dest><CPF>00123456789</CPF></dest>"}, {}, true, true},
        {"doze digitos viram CNPJ", [](TCFe& c) { c.Dest.CNPJCPF = "111111111111"; }, {"<CNPJ>00111111111111</CNPJ></dest>"}, {}, true, true},
        {"destinatario vazio", [](TCFe& c) { c.Dest.CNPJCPF = ""; }, {"<dest></dest>"}, {}, false, true},
        {"desconto no subtotal e no item",
         [](TCFe& c) { c.Total.DescAcrEntr.vDescSubtot = C("1.5"); c.Det[0].Prod.vDesc = C("0.5"); },
         {"<vDesc>0.50</vDesc>", "<total><DescAcrEntr><vDescSubtot>1.50</vDescSubtot></DescAcrEntr><vCFeLei12741>6.42</vCFeLei12741></total>"},
         {}, false, true},
        {"caixa e credenciadora com zeros", [](TCFe& c) { c.ide.numeroCaixa = 7; }, {"<numeroCaixa>007</numeroCaixa>", "<cAdmC>005</cAdmC>"}, {}, false, true},
        {"entrega com numero ajustado",
         [](TCFe& c) { c.Entrega.xLgr = "Rua A"; c.Entrega.nro = "7"; c.Entrega.xBairro = "Centro"; c.Entrega.xMun = "Santos";
                       // A numeric house number is padded to three digits, 7 to 007. The next row
                       // shows that 12A, which is not a number, is written as it stands.
                       c.Entrega.UF = "SP"; },
         {"<entrega><xLgr>Rua A</xLgr><nro>007</nro><xBairro>Centro</xBairro><xMun>Santos</xMun><UF>SP</UF></entrega>"}, {}, false, true},
        {"UF de entrega invalida",
         [](TCFe& c) { c.Entrega.xLgr = "Rua A"; c.Entrega.nro = "12A"; c.Entrega.xBairro = "B"; c.Entrega.xMun = "Santos"; c.Entrega.UF = "XX"; },
         {"<nro>12A</nro>"}, {}, true, true},
        {"texto com caracteres especiais",
         [](TCFe& c) { c.InfAdic.infCpl = "Mesa  5 <varanda> & \"bar\""; c.Det[0].Prod.obsFiscoDet.New() = {"Cod\"<1>", "x & y"}; },
         {"<infCpl>Mesa  5 &lt;varanda&gt; &amp; &quot;bar&quot;</infCpl>", "xCampoDet=\"Cod&quot;&lt;1&gt;\""}, {}, false, true},
        {"501 itens", [](TCFe& c) { VendaSimples(c, 501); }, {"<det nItem=\"501\">"}, {}, true, false},
        {"emitente sem IE", [](TCFe& c) { c.Emit.IE = ""; }, {"<IE></IE>"}, {}, false, false},
        {"forma completa com digito verificador zero",
         [](TCFe& c) { c.infCFe.ID = "35261211222333000181590000040190000010000010"; c.ide.cDV = 0; c.ide.cNF = 0; c.ide.cUF = 35; },
         {"<cNF>000000</cNF>", "<cDV>0</cDV>"}, {}, false, false, true},
        {"forma completa sem assinatura",
         [](TCFe& c) { c.ide.cUF = 35; c.ide.SetDataHora(pdv::EncodeDateTime(2026, 12, 14, 14, 30, 5)); c.Emit.xNome = "Loja";
                       // In the complete form the time 14:30:05 is written as 143005 and house
                       // number 9 as 009. Amounts that were not filled appear as 0.00, and an
                       // empty signature leaves the Signature element out.
                       c.Emit.EnderEmit.nro = "9"; },
         {"<cUF>35</cUF>", "<dEmi>20261214</dEmi><hEmi>143005</hEmi>", "<nro>009</nro>", "<vProd>0.00</vProd>", "<vTroco>0.00</vTroco>",
          "<PISSN><CST>49</CST></PISSN>"}, {"<Signature"}, false, false, true},
    };
    for (auto& c : casos) {
        TCFe doc;
        VendaSimples(doc);
        // Each row starts from its own new sale, so a change made by one row can't reach the next.
        c.muda(doc);
        TCFeW w(doc);
        // The argument asks for the application form, hence the negation of completo. The result
        // is true when the writer raised no alert; the text is produced in both cases.
        const bool semAlerta = w.GerarXml(!c.completo);
        // The writer's buffer holds no XML declaration, so one is put in front to give the schema
        // check a whole document.
        const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + w.Gerador.ArquivoFormatoXML;
        // The text shown on a failure is cut at 3000 characters, or the sale of 501 items would
        // flood the test output.
        for (const auto& t : c.tem) EXPECT_TRUE(Tem(xml, t)) << c.nome << ": " << t << "\n" << xml.substr(0, 3000);
        for (const auto& t : c.naoTem) EXPECT_FALSE(Tem(xml, t)) << c.nome << ": " << t;
        // The first alert is added to the message so that an unexpected one explains itself. The
        // empty() test keeps the index away from an empty list.
        EXPECT_EQ(!semAlerta, c.alerta) << c.nome << (w.Gerador.ListaDeAlertas.empty() ? "" : ": " + w.Gerador.ListaDeAlertas[0]);
        // The schema describes the application form only, so complete documents skip it. The check
        // works in both directions: 501 items and an issuer without IE must be refused.
        if (!c.completo) { EXPECT_EQ(ValidarContraSchema(xml, SchemaAplicacao()).empty(), c.valido) << c.nome << ": " << ValidarContraSchema(xml, SchemaAplicacao()); }
    }
}

// 501 items are one more than the limit of 500, the smallest count that raises the alert.
TEST(CFeXml, AlertasDoEscritor) {
    TCFe doc;
    VendaSimples(doc, 501);
    TCFeW w(doc);
    EXPECT_FALSE(w.GerarXml(true));
    int maximo = 0;
    for (const auto& a : w.Gerador.ListaDeAlertas)
        if (Tem(a, "Número de ocorrências maior que o máximo permitido - Máximo 500")) ++maximo;
    // Exactly one alert: the excess is reported for the group as a whole and not again for single
    // items.
    EXPECT_EQ(maximo, 1);
    // The sale has no access key yet, so the file name is reduced to its suffix.
    EXPECT_EQ(w.ObterNomeArquivo(), "-cfe.xml");
}

// A coupon as a device writes it, by hand: apostrophes in the attributes,
// two identical items, observations of layout 0.07 inside infAdic.
const char* kCFeDispositivo =
    "<?xml version='1.0' encoding='UTF-8'?>"
    "<CFe><infCFe versao='0.07' versaoDadosEnt='0.07' versaoSB='010203' Id='CFe35261211111111111111590000040190000011234565'>"
    "<ide><cUF>35</cUF><cNF>123456</cNF><mod>59</mod><nserieSAT>900004019</nserieSAT><nCFe>000001</nCFe>"
    "<dEmi>20261214</dEmi><hEmi>143000</hEmi><cDV>5</cDV><tpAmb>2</tpAmb><CNPJ>16716114000172</CNPJ><signAC>SGN</signAC>"
    "<assinaturaQRCODE>QR</assinaturaQRCODE><numeroCaixa>001</numeroCaixa></ide>"
    "<emit><CNPJ>11111111111111</CNPJ><xNome> </xNome><xFant>Loja &amp; Cia</xFant><enderEmit><xLgr>Rua</xLgr><nro>007</nro>"
    "<xBairro>Centro</xBairro><xMun>SP</xMun><CEP>01001000</CEP></enderEmit><IE>111111111111</IE><cRegTrib>3</cRegTrib>"
    "<indRatISSQN>N</indRatISSQN></emit><dest><CPF>11144477735</CPF></dest>"
    "<det nItem='1'><prod><cProd>1</cProd><xProd>Gasolina</xProd><CFOP>5656</CFOP><uCom>L</uCom><qCom>10.0000</qCom>"
    "<vUnCom>5.799</vUnCom><vProd>57.99</vProd><indRegra>T</indRegra><vItem>57.99</vItem>"
    "<obsFiscoDet xCampoDet='A'><xTextoDet>um</xTextoDet></obsFiscoDet><obsFiscoDet xCampoDet='B'><xTextoDet>dois</xTextoDet></obsFiscoDet>"
    "</prod><imposto><ICMS><ICMS00><Orig>0</Orig><CST>00</CST><pICMS>18.00</pICMS><vICMS>10.44</vICMS></ICMS00></ICMS>"
    "<PIS><PISAliq><CST>01</CST><vBC>57.99</vBC><pPIS>0.0165</pPIS><vPIS>0.96</vPIS></PISAliq></PIS>"
    "<COFINS><COFINSAliq><CST>01</CST><vBC>57.99</vBC><pCOFINS>0.0760</pCOFINS><vCOFINS>4.41</vCOFINS></COFINSAliq></COFINS>"
    "</imposto></det>"
    "<det nItem='2'><prod><cProd>1</cProd><xProd>Gasolina</xProd><CFOP>5656</CFOP><uCom>L</uCom><qCom>10.0000</qCom>"
    "<vUnCom>5.799</vUnCom><vProd>57.99</vProd><indRegra>T</indRegra><vItem>57.99</vItem></prod><imposto><ICMS><ICMSSN102>"
    "<Orig>0</Orig><CSOSN>102</CSOSN></ICMSSN102></ICMS><PIS><PISSN><CST>49</CST></PISSN></PIS><COFINS><COFINSSN><CST>49</CST>"
    "</COFINSSN></COFINS></imposto></det>"
    "<total><ICMSTot><vICMS>10.44</vICMS><vProd>115.98</vProd><vDesc>0.00</vDesc><vPIS>0.96</vPIS><vCOFINS>4.41</vCOFINS>"
    "<vPISST>0.00</vPISST><vCOFINSST>0.00</vCOFINSST><vOutro>0.00</vOutro></ICMSTot><vCFe>115.98</vCFe>"
    "<ISSQNtot><vBC>0.00</vBC><vISS>0.00</vISS><vPIS>1.00</vPIS><vCOFINS>3.00</vCOFINS><vPISST>2.00</vPISST><vCOFINSST>4.00</vCOFINSST></ISSQNtot>"
    "<vCFeLei12741>20.00</vCFeLei12741></total>"
    "<pgto><MP><cMP>01</cMP><vMP>120.00</vMP></MP><vTroco>4.02</vTroco></pgto>"
    "<infAdic><infCpl>Obrigado</infCpl><obsFisco xCampo='xCampo1'><xTexto>xTexto1</xTexto></obsFisco></infAdic></infCFe>"
    "<Signature xmlns='http://www.w3.org/2000/09/xmldsig#'><SignedInfo><Reference URI='#CFe35261211111111111111590000040190000011234565'>"
    "<DigestValue>DV=</DigestValue></Reference></SignedInfo><SignatureValue>SV=</SignatureValue><KeyInfo><X509Data>"
    "<X509Certificate>CERT</X509Certificate></X509Data></KeyInfo></Signature></CFe>";

TEST(CFeLeitor, CupomDoDispositivo) {
    TCFe c;
    VendaSimples(c, 3);  // an authorised coupon replaces what the document held
    c.Emit.xNome = "Nome da configuração";
    // The coupon carries nserieSAT, which makes the reader clear the document before filling it.
    // Without that step the three items of the sale would stay and the count below would be 3 + 2
    // = 5.
    c.SetXMLString(kCFeDispositivo);
    // The reader cuts the CFe prefix of the Id attribute and keeps the digits. The signature's URI
    // further down is kept whole, with # and prefix.
    EXPECT_EQ(c.infCFe.ID, "35261211111111111111590000040190000011234565");
    EXPECT_EQ(c.infCFe.versao, C("0.07"));
    // Read as a number, so 010203 loses its leading zero; the same happens to the CEP below,
    // 01001000 giving 1001000.
    EXPECT_EQ(c.infCFe.versaoSB, 10203);
    EXPECT_EQ(c.ide.nCFe, 1);
    EXPECT_EQ(c.ide.nserieSAT, 900004019);
    EXPECT_EQ(c.ide.dEmi(), pdv::EncodeDateTime(2026, 12, 14));
    // Times are fractions of a day: 14:30 is 52200 seconds of 86400, about 0.604. It is a
    // floating-point value, hence the tolerance.
    EXPECT_NEAR(c.ide.hEmi(), (14 * 3600 + 30 * 60) / 86400.0, 1e-9);
    EXPECT_EQ(c.ide.tpAmb, pdv::dfe::taHomologacao);
    EXPECT_EQ(c.ide.numeroCaixa, 1);
    EXPECT_EQ(c.Emit.xNome, "");  // cleared by the coupon, then the blank text kept nothing
    EXPECT_EQ(c.Emit.xFant, "Loja & Cia");
    EXPECT_EQ(c.Emit.cRegTrib, RTRegimeNormal);
    EXPECT_EQ(c.Emit.EnderEmit.CEP, 1001000);
    EXPECT_EQ(c.Dest.CNPJCPF, "11144477735");
    ASSERT_EQ(c.Det.Count(), 2);
    EXPECT_EQ(c.Det[0].nItem, 1);
    EXPECT_EQ(c.Det[1].nItem, 2);
    // The coupon has no element that says fuel, so the reader infers the flag from the item's
    // other data. It has to come back, because the writer uses it to choose three decimals for the
    // price and indRegra T.
    EXPECT_TRUE(c.Det[0].Prod.EhCombustivel);
    EXPECT_EQ(c.Det[0].Prod.vUnCom, C("5.799"));
    EXPECT_EQ(c.Det[0].Prod.obsFiscoDet.Count(), 2);
    // The second observation must bring its own attribute; reading the first one twice would still
    // give a count of 2.
    EXPECT_EQ(c.Det[0].Prod.obsFiscoDet[1].xCampoDet, "B");
    EXPECT_EQ(c.Det[0].Imposto.ICMS.CST, cst00);
    EXPECT_EQ(c.Det[0].Imposto.ICMS.vICMS, C("10.44"));
    EXPECT_EQ(c.Det[0].Imposto.PIS.pPIS, C("0.0165"));
    // The items have the same product data but different tax groups, ICMS00 and ICMSSN102. A tax
    // read from the wrong det element would show here.
    EXPECT_EQ(c.Det[1].Imposto.ICMS.CSOSN, csosn102);
    EXPECT_EQ(c.Det[1].Imposto.PIS.CST, pis49);
    EXPECT_EQ(c.Total.vCFe, C("115.98"));
    // ICMSTot has elements with these same names, vPIS there being 0.96, so the reading must stay
    // inside ISSQNtot. The values 1 to 4 are all different, so two swapped fields can't pass
    // unnoticed.
    EXPECT_EQ(c.Total.ISSQNtot.vPIS, C("1"));
    EXPECT_EQ(c.Total.ISSQNtot.vPISST, C("2"));
    EXPECT_EQ(c.Total.ISSQNtot.vCOFINS, C("3"));
    EXPECT_EQ(c.Total.ISSQNtot.vCOFINSST, C("4"));
    EXPECT_EQ(c.Pagto.vTroco, C("4.02"));
    EXPECT_EQ(c.Pagto.Count(), 1);
    // Layout 0.07: the observations inside infAdic are also copied to the document level.
    EXPECT_EQ(c.InfAdic.obsFisco.Count(), 1);
    EXPECT_EQ(c.obsFisco.Count(), 1);
    EXPECT_EQ(c.obsFisco[0].xTexto, "xTexto1");
    EXPECT_EQ(c.signature.URI, "#CFe35261211111111111111590000040190000011234565");
    EXPECT_EQ(c.signature.X509Certificate, "CERT");
    // The text is kept as received, apostrophes included, and not rewritten in the writer's style.
    EXPECT_EQ(c.XMLOriginal(), kCFeDispositivo);
}

// Two det elements with identical text are a trap for a reader that finds its place by searching
// for an item's text: it would meet the first one again. All three items must be read, in order,
// the third with its own product and number.
TEST(CFeLeitor, ItensDeTextoIgualLidosEmOrdem) {
    const std::string det = "<det nItem=\"1\"><prod><cProd>7</cProd><qCom>1.0000</qCom></prod></det>";
    TCFe c;
    c.SetXMLString("<CFe><infCFe versao=\"0.07\"><ide><nserieSAT>1</nserieSAT></ide>" + det + det +
                   "<det nItem=\"3\"><prod><cProd>9</cProd></prod></det><total/></infCFe></CFe>");
    ASSERT_EQ(c.Det.Count(), 3);
    EXPECT_EQ(c.Det[0].Prod.cProd, "7");
    EXPECT_EQ(c.Det[1].Prod.cProd, "7");
    EXPECT_EQ(c.Det[2].Prod.cProd, "9");
    EXPECT_EQ(c.Det[2].nItem, 3);
}

TEST(CFeLeitor, EmitenteEmBrancoMantemOValorConfigurado) {
    TCFe c;
    VendaSimples(c);
    c.Emit.xNome = "Da configuração";
    // Blank and empty elements count as not given, so name and IE keep the configured values,
    // while the CNPJ, which has content, is replaced.
    c.SetXMLString("<CFe><infCFe versaoDadosEnt=\"0.07\"><emit><CNPJ>22222222000191</CNPJ><xNome>  </xNome><IE></IE></emit></infCFe></CFe>");
    EXPECT_EQ(c.Emit.xNome, "Da configuração");
    EXPECT_EQ(c.Emit.CNPJ, "22222222000191");
    EXPECT_EQ(c.Emit.IE, "111.111.111.111");
    EXPECT_EQ(c.Det.Count(), 2);  // no nserieSAT: nothing cleared
}

TEST(CFeLeitor, ObservacoesDaVersao008SoNoDocumento) {
    TCFe c;
    c.SetXMLString(
        "<CFe><infCFe versao=\"0.08\" Id=\"\"><ide><nserieSAT>1</nserieSAT></ide><infAdic><obsFisco xCampo=\"a\"><xTexto>x</xTexto>"
        "</obsFisco></infAdic><obsFisco xCampo=\"b\"><xTexto>y</xTexto></obsFisco></infCFe></CFe>");
    // Under 0.08 the group inside infAdic is not stored there, unlike 0.07, where it is stored at
    // both levels.
    EXPECT_EQ(c.InfAdic.obsFisco.Count(), 0);
    // Read over the whole text: both groups named obsFisco count.
    EXPECT_GE(c.obsFisco.Count(), 1);
    // Indexed from the end, since the number of entries is not fixed here: whatever comes before
    // it, the document's own observation must be the last.
    EXPECT_EQ(c.obsFisco[c.obsFisco.Count() - 1].xCampo, "b");
}

// The application XML read into a document that already holds items appends
// the items read, each filled from its own det element.
TEST(CFeLeitor, FormaDaAplicacaoSobreItensExistentes) {
    TCFe origem;
    VendaSimples(origem, 1);
    origem.Det[0].Prod.xProd = "Novo item";
    // The application form has no nserieSAT, so reading it clears nothing: the two items of c stay
    // and one is added, giving three.
    const std::string xml = origem.GerarXML(true);
    TCFe c;
    VendaSimples(c, 2);
    c.SetXMLString(xml);
    ASSERT_EQ(c.Det.Count(), 3);
    EXPECT_EQ(c.Det[0].Prod.xProd, "Café torrado 500 g");
    EXPECT_EQ(c.Det[2].Prod.xProd, "Novo item");
    // The number comes from the item's own det attribute, not from its place in the list, so 1 can
    // occur twice after appending.
    EXPECT_EQ(c.Det[2].nItem, 1);
}

// Write, read into an empty document, write again: equal texts mean the reader lost nothing that
// the writer puts out. The items differ on purpose, to pass through the fuel price, the PIS by
// rate and the PISST group as well as the plain case.
TEST(CFeXml, EscritaLeituraEscrita) {
    for (bool aplicacao : {true, false}) {
        TCFe a;
        VendaSimples(a, 3);
        a.infCFe.versaoDadosEnt = C("0.07");
        a.Det[1].Prod.EhCombustivel = true;
        a.Det[2].Imposto.PIS.CST = pis01;
        a.Det[2].Imposto.PIS.vBC = C("25");
        a.Det[2].Imposto.PIS.pPIS = C("0.0165");
        a.Det[2].Imposto.PISST.vBc = C("10");
        a.Det[2].Imposto.PISST.pPis = C("0.01");
        a.Total.DescAcrEntr.vDescSubtot = C("0.5");
        a.InfAdic.infCpl = "Troca em 30 dias";
        const std::string x1 = a.GerarXML(aplicacao);
        TCFe b;
        b.SetXMLString(x1);
        const std::string x2 = b.GerarXML(aplicacao);
        EXPECT_EQ(x1, x2) << (aplicacao ? "aplicacao" : "completa");
    }
}

TEST(CFeModelo, RegrasDoDocumento) {
    TCFe c;
    EXPECT_EQ(c.ide.tpAmb, pdv::dfe::taHomologacao);
    EXPECT_EQ(c.Emit.cRegTrib, RTSimplesNacional);
    // New doesn't number the item by its position; the number stays 0 until something sets it.
    EXPECT_EQ(c.Det.New().nItem, 0);
    c.ide.SetdEmi(pdv::EncodeDateTime(2026, 12, 14));
    // Day and hour are set separately but belong together. The date given here is day zero of this
    // time format, so the value is a pure fraction, 14.5 / 24.
    c.ide.SethEmi(pdv::EncodeDateTime(1899, 12, 30, 14, 30, 0));
    EXPECT_EQ(c.ide.dEmi(), pdv::EncodeDateTime(2026, 12, 14));
    EXPECT_NEAR(c.ide.hEmi(), 14.5 / 24, 1e-9);
    // The argument also carries 8:00, yet the hour must stay at 14:30: SetdEmi takes the day only.
    // Otherwise the result would depend on the order of the two setters.
    c.ide.SetdEmi(pdv::EncodeDateTime(2027, 1, 2, 8, 0, 0));
    EXPECT_NEAR(c.ide.hEmi(), 14.5 / 24, 1e-9);
    EXPECT_EQ(c.ide.dEmi(), pdv::EncodeDateTime(2027, 1, 2));

    VendaSimples(c);
    c.ide.tpAmb = pdv::dfe::taProducao;
    c.Pagto.vTroco = C("1");
    // ClearSessao separates the sale from the configuration. Items, payments, change and customer
    // go; environment, software house, signature text, register number and issuer stay, so the
    // next sale can start without being configured again.
    c.ClearSessao();
    EXPECT_EQ(c.ide.tpAmb, pdv::dfe::taProducao);
    EXPECT_EQ(c.ide.CNPJ, "16716114000172");
    EXPECT_EQ(c.ide.signAC, SignAC());
    EXPECT_EQ(c.ide.numeroCaixa, 1);
    EXPECT_EQ(c.Emit.CNPJ, "11222333000181");
    EXPECT_EQ(c.Det.Count(), 0);
    EXPECT_EQ(c.Pagto.Count(), 0);
    EXPECT_EQ(c.Pagto.vTroco, C("0"));
    EXPECT_EQ(c.Dest.CNPJCPF, "");
    // An index outside the list raises the kit's own error and does not read past the end; on an
    // empty list that already holds for 0.
    EXPECT_THROW(c.Det.GetItem(0), pdv::sat::EKitSATErro);
}

// In the bytes below the plain letter a is spelt \x61 because a hex escape in C++ takes every hex
// digit that follows: \xE7 followed by a letter a would be read as one longer escape.
TEST(CFeModelo, XmlSemDeclaracaoUTF8EhLidoEmWindows1252) {
    // "Açaí" in Windows-1252, no declaration: read as such and kept byte for byte.
    const std::string xml = "<CFe><infCFe versaoDadosEnt=\"0.07\"><dest><xNome>A\xE7\x61\xED</xNome></dest></infCFe></CFe>";
    TCFe c;
    c.SetXMLString(xml);
    EXPECT_EQ(c.Dest.xNome, "Açaí");
    // Two forms live side by side: fields are converted to UTF-8, the original text keeps its
    // bytes. Saving writes the original, so the file equals the input and can be read again by the
    // same rule.
    EXPECT_EQ(c.XMLOriginal(), xml);
    const fs::path arq = fs::path(PDV_TEST_BINARY_DIR) / "cfe_salvo.xml";
    EXPECT_TRUE(c.SaveToFile(arq.string()));
    EXPECT_EQ(Ler(arq), xml);
    TCFe d;
    EXPECT_TRUE(d.LoadFromFile(arq.string()));
    EXPECT_EQ(d.Dest.xNome, "Açaí");
    EXPECT_EQ(d.NomeArquivo, arq.string());
    // Opening fails before the document is touched, so the name read earlier is still there on the
    // next line.
    EXPECT_THROW(d.LoadFromFile("/nao/existe.xml"), pdv::sat::EKitSATErro);
    EXPECT_EQ(d.Dest.xNome, "Açaí");
}

// Hostile texts as one table: each raises EKitSATErro in Portuguese and the
// document keeps what it had.
TEST(CFeLeitor, EntradasHostis) {
    // The rows go from text that is no XML, through a wrong root and a missing infCFe, to bad
    // keys, dates, times and numbers. In the row with two items the first is good and the second
    // fails, so the error comes after part of the text was read; even then nothing of it may
    // remain.
    const char* casos[] = {
        "",
        "não é XML",
        "<NFe><infNFe/></NFe>",
        "<CFe></CFe>",
        "<CFe><infCFe Id=\"CFe123\"></infCFe></CFe>",
        "<CFe><infCFe Id=\"CFe3526121111111111111159000004019000001123456X\"></infCFe></CFe>",
        "<CFe><infCFe><ide><dEmi>2026ab14</dEmi></ide></infCFe></CFe>",
        "<CFe><infCFe><ide><hEmi>99xx00</hEmi></ide></infCFe></CFe>",
        "<CFe><infCFe><det nItem=\"1\"><prod/></det><det nItem=\"x\"><prod/></det><total/></infCFe></CFe>",
        "<CFe><infCFe><ide><dEmi>20261399</dEmi></ide></infCFe></CFe>",
    };
    for (const char* x : casos) {
        TCFe c;
        VendaSimples(c);
        // Generating here also fills the stored original, so this one text serves both comparisons
        // after the failed read.
        const std::string antes = c.GerarXML(true);
        try {
            c.SetXMLString(x);
            ADD_FAILURE() << x;
        } catch (const pdv::sat::EKitSATErro& e) {
            // An exception of another type is not caught here and fails the test. The message must
            // be valid UTF-8 even when the input is garbage.
            EXPECT_TRUE(pdv::IsValidUtf8(e.what())) << x;
        }
        // Checked before the document is generated again, because GerarXML replaces the stored
        // original and would hide a damaged one.
        EXPECT_EQ(c.XMLOriginal(), antes) << x;
        EXPECT_EQ(c.Det.Count(), 2) << x;
        EXPECT_EQ(c.GerarXML(true), antes) << x;
    }
}

}  // namespace
