// The CF-e reader on libxml2's tree against the text reader: on every text
// the tree reader reads to the end, the document it fills is the one the
// text reader fills, field by field; where the text reader raises, the tree
// reader does not read. The texts: coupons as the test device and this
// system write them, odd forms one by one, and every small change of a few
// coupons (a byte removed, doubled, in the other case; a blank, a quote, a
// tag, a comment put in). The coupons in the plain form are read from the
// tree, not handed to the text reader.
#include <gtest/gtest.h>

#include <cstdio>

#include "CFeComparacao.h"
#include "SatStandIn.h"
#include "SatTestes.h"
#include "dfe/KitDFe.Valor.h"
#include "sat/KitSATClass.h"
#include "sat/KitSATTexto.h"

namespace {

using namespace pdv::teste::sat;
using namespace pdv::sat::cfe;

// Adds the name of the case and the whole text to a difference, then hands the result on so that
// the caller can also look at plana and arvoreLeu. The call inside is qualified because this
// function has the same name, and an unqualified one could not tell the two apart.
Comparacao Comparar(const std::string& bytes, const TCFe& antes, const std::string& nome) {
    const Comparacao r = pdv::teste::sat::Comparar(bytes, antes);
    if (!r.diferenca.empty()) ADD_FAILURE() << nome << ":\n" << bytes << "\n" << r.diferenca;
    return r;
}

// A coupon as a device writes it, with apostrophes and the fields of most groups.
const char* kDispositivo =
    "<?xml version='1.0' encoding='UTF-8'?>"
    "<CFe><infCFe versao='0.07' versaoDadosEnt='0.07' versaoSB='010203' Id='CFe35261211111111111111590000040190000011234565'>"
    "<ide><cUF>35</cUF><cNF>123456</cNF><mod>59</mod><nserieSAT>900004019</nserieSAT><nCFe>000001</nCFe>"
    "<dEmi>20261214</dEmi><hEmi>143000</hEmi><cDV>5</cDV><tpAmb>2</tpAmb><CNPJ>16716114000172</CNPJ><signAC>SGN</signAC>"
    "<assinaturaQRCODE>QR</assinaturaQRCODE><numeroCaixa>001</numeroCaixa></ide>"
    "<emit><CNPJ>11111111111111</CNPJ><xNome>Loja</xNome><xFant>Loja &amp; Cia</xFant><enderEmit><xLgr>Rua</xLgr><nro>007</nro>"
    "<xCpl>fundos</xCpl><xBairro>Centro</xBairro><xMun>SP</xMun><CEP>01001000</CEP></enderEmit><IE>111111111111</IE>"
    "<IM>123</IM><cRegTrib>3</cRegTrib><cRegTribISSQN>1</cRegTribISSQN><indRatISSQN>N</indRatISSQN></emit>"
    "<dest><CPF>11144477735</CPF><xNome>Ana</xNome></dest>"
    "<entrega><xLgr>Rua B</xLgr><nro>9</nro><xBairro>Vila</xBairro><xMun>Santos</xMun><UF>SP</UF></entrega>"
    "<det nItem='1'><prod><cProd>1</cProd><cEAN>7891000315507</cEAN><xProd>Gasolina</xProd><NCM>27101259</NCM>"
    "<CFOP>5656</CFOP><uCom>L</uCom><qCom>10.0000</qCom><vUnCom>5.799</vUnCom><vProd>57.99</vProd><indRegra>T</indRegra>"
    "<vDesc>1.00</vDesc><vOutro>0.50</vOutro><vItem>57.49</vItem><vRatDesc>0.10</vRatDesc><vRatAcr>0.20</vRatAcr>"
    "<obsFiscoDet xCampoDet='A'><xTextoDet>um</xTextoDet></obsFiscoDet><obsFiscoDet xCampoDet='B'><xTextoDet>dois</xTextoDet></obsFiscoDet>"
    "<cANP>210203001</cANP></prod><imposto><vItem12741>1.23</vItem12741><ICMS><ICMS00><Orig>0</Orig><CST>00</CST><pICMS>18.00</pICMS><vICMS>10.44</vICMS></ICMS00></ICMS>"
    "<PIS><PISAliq><CST>01</CST><vBC>57.99</vBC><pPIS>0.0165</pPIS><vPIS>0.96</vPIS></PISAliq></PIS>"
    "<PISST><qBCProd>2.0000</qBCProd><vAliqProd>0.5000</vAliqProd><vPIS>1.00</vPIS></PISST>"
    "<COFINS><COFINSAliq><CST>01</CST><vBC>57.99</vBC><pCOFINS>0.0760</pCOFINS><vCOFINS>4.41</vCOFINS></COFINSAliq></COFINS>"
    "<COFINSST><vBC>3.00</vBC><pCOFINS>0.0300</pCOFINS><vCOFINS>0.09</vCOFINS></COFINSST>"
    "</imposto><infAdProd>bomba 3</infAdProd></det>"
    "<det nItem='2'><prod><cProd>2</cProd><xProd>Lavagem</xProd><CFOP>5933</CFOP><uCom>UN</uCom><qCom>1.0000</qCom>"
    "<vUnCom>20.00</vUnCom><vProd>20.00</vProd><indRegra>A</indRegra><vItem>20.00</vItem></prod><imposto>"
    "<PIS><PISSN><CST>49</CST></PISSN></PIS><COFINS><COFINSSN><CST>49</CST></COFINSSN></COFINS>"
    "<ISSQN><vDeducISSQN>0.00</vDeducISSQN><vBC>20.00</vBC><vAliq>5.00</vAliq><vISSQN>1.00</vISSQN><cMunFG>3550308</cMunFG>"
    "<cListServ>14.01</cListServ><cServTribMun>77</cServTribMun><cNatOp>01</cNatOp><indIncFisc>2</indIncFisc></ISSQN>"
    "</imposto></det>"
    "<det nItem='3'><prod><cProd>3</cProd><xProd>Agua</xProd><CFOP>5102</CFOP><uCom>UN</uCom><qCom>1.0000</qCom>"
    "<vUnCom>2.00</vUnCom><vProd>2.00</vProd><indRegra>A</indRegra><vItem>2.00</vItem></prod><imposto><ICMS><ICMSSN102>"
    "<Orig>0</Orig><CSOSN>102</CSOSN></ICMSSN102></ICMS><PIS><PISSN><CST>49</CST></PISSN></PIS><COFINS><COFINSSN><CST>49</CST>"
    "</COFINSSN></COFINS></imposto></det>"
    "<total><ICMSTot><vICMS>10.44</vICMS><vProd>79.99</vProd><vDesc>1.00</vDesc><vPIS>0.96</vPIS><vCOFINS>4.41</vCOFINS>"
    "<vPISST>1.00</vPISST><vCOFINSST>0.09</vCOFINSST><vOutro>0.50</vOutro></ICMSTot><vCFe>79.49</vCFe>"
    "<ISSQNtot><vBC>20.00</vBC><vISS>1.00</vISS><vPIS>1.00</vPIS><vCOFINS>3.00</vCOFINS><vPISST>2.00</vPISST><vCOFINSST>4.00</vCOFINSST></ISSQNtot>"
    "<DescAcrEntr><vDescSubtot>0.30</vDescSubtot></DescAcrEntr><vCFeLei12741>20.00</vCFeLei12741></total>"
    "<pgto><MP><cMP>01</cMP><vMP>50.00</vMP></MP><MP><cMP>03</cMP><vMP>30.00</vMP><cAdmC>005</cAdmC><cAut>A1</cAut></MP>"
    "<vTroco>0.51</vTroco></pgto>"
    "<infAdic><infCpl>Obrigado</infCpl><obsFisco xCampo='xCampo1'><xTexto>xTexto1</xTexto></obsFisco></infAdic></infCFe>"
    "<Signature xmlns='http://www.w3.org/2000/09/xmldsig#'><SignedInfo><CanonicalizationMethod Algorithm='c14n'/>"
    "<Reference URI='#CFe35261211111111111111590000040190000011234565'><DigestMethod Algorithm='sha256'/>"
    "<DigestValue>DV=</DigestValue></Reference></SignedInfo><SignatureValue>SV=</SignatureValue><KeyInfo><X509Data>"
    "<X509Certificate>CERT</X509Certificate></X509Data></KeyInfo></Signature></CFe>";

// Replaces the first occurrence only, and returns the text unchanged when the pattern is absent. A
// pattern must therefore match the coupon exactly, quotes included: after a change to
// kDispositivo, a case whose pattern no longer matches would go on testing the plain coupon.
std::string Trocar(std::string s, const std::string& de, const std::string& para) {
    const auto p = s.find(de);
    if (p != std::string::npos) s.replace(p, de.size(), para);
    return s;
}

// Layout 0.08 and 0.09: CEST, cAut, observations at the document's level.
std::string Versao(const char* v) {
    std::string s = kDispositivo;
    // The pattern begins at versao=, so versaoDadosEnt keeps its 0.07 and only the layout version
    // changes.
    s = Trocar(s, "versao='0.07'", std::string("versao='") + v + "'");
    s = Trocar(s, "<CFOP>5656</CFOP>", "<CEST>1234567</CEST><CFOP>5656</CFOP>");
    // kDispositivo already has an obsFisco inside infAdic. This one comes after the group closes,
    // so the two readers must agree on observations at both levels in one document.
    s = Trocar(s, "</infAdic>", "</infAdic><obsFisco xCampo='doc'><xTexto>nivel</xTexto></obsFisco>");
    return s;
}

std::string Autorizado(int itens) {
    TCFe venda;
    VendaSimples(venda, itens);
    pdv::sat::TKitSATResposta r;
    r.SetRetornoStr(DispositivoGlobal().EnviarDadosVenda(1, "123456789", venda.GerarXML(true)));
    EXPECT_EQ(r.codigoDeRetorno, 6000);
    return pdv::sat::DecodificarBase64Estrito(r.RetornoLst.at(6));
}

// A sale in the form sent to the device, with quotes, angle brackets and ampersands in free text
// and in an attribute, so that the readers have to turn escaped characters back. It also fills the
// delivery address, PISST and the subtotal discount.
std::string Aplicacao() {
    TCFe c;
    VendaSimples(c, 2);
    c.Det[0].Prod.obsFiscoDet.New() = {"Cod\"<1>", "x & y"};
    c.Det[1].Imposto.PISST.vBc = C("10");
    c.Det[1].Imposto.PISST.pPis = C("0.01");
    c.Entrega.xLgr = "Rua A";
    c.Entrega.nro = "7";
    c.Entrega.xBairro = "Centro";
    c.Entrega.xMun = "Santos";
    c.Entrega.UF = "SP";
    c.InfAdic.infCpl = "Mesa 5 <varanda> & \"bar\"";
    c.Total.DescAcrEntr.vDescSubtot = C("1.5");
    return c.GerarXML(true);
}

// The document as it stands before a reading: one item, an issuer name, and two writing options
// set on purpose. Both readers start from it, so a value that one of them keeps and the other
// clears or overwrites comes out as a difference.
TCFe Antes() {
    TCFe c;
    VendaSimples(c, 1);
    c.Emit.xNome = "Da configuração";
    c.RetirarAcentos = false;
    c.TamanhoIdentacao = 5;
    return c;
}

// The coupons the device and this system write are read from the tree.
TEST(CFeArvore, CuponsNaFormaSimplesLidosDaArvore) {
    // The starting document is const and shared by all the cases, so no reading can leave anything
    // behind for the next.
    const TCFe antes = Antes();
    const std::pair<const char*, std::string> casos[] = {
        {"dispositivo", kDispositivo},        {"versao 0.08", Versao("0.08")},   {"versao 0.09", Versao("0.09")},
        {"autorizado de 3 itens", Autorizado(3)}, {"autorizado de 40 itens", Autorizado(40)},
        {"forma da aplicacao", Aplicacao()},
    };
    for (const auto& [nome, xml] : casos) {
        const auto r = Comparar(xml, antes, nome);
        // Equal documents are not enough here. Without these two checks the test would also pass
        // if each coupon were handed to the text reader and the tree were never used.
        EXPECT_TRUE(r.plana) << nome;
        EXPECT_TRUE(r.arvoreLeu) << nome;
    }
}

// Odd forms, one by one: each is read as the text reader reads it, from the
// tree or handed to the text reader (column: whether the tree reads it).
TEST(CFeArvore, FormasEstranhasLidasComoPeloTexto) {
    const std::string d = kDispositivo;
    // The last column says which way the text must go, not whether it is a good coupon. False
    // means that the tree reader leaves it alone: a field with an attribute is well-formed XML and
    // still goes to the text reader, while a field with a child element, or a repeated one, is
    // read from the tree. When the tree reader learns a new form, its row here has to change with
    // it.
    const struct {
        const char* nome;
        std::string xml;
        bool arvore;
    } casos[] = {
        {"nome em outra caixa", Trocar(d, "<cProd>1</cProd>", "<cprod>1</cprod>"), false},
        {"grupo dentro de grupo do mesmo nome", Trocar(d, "<vDesc>1.00</vDesc>", "<vDesc><vDesc>1</vDesc></vDesc>"), false},
        {"campo vazio em tag vazia", Trocar(d, "<vDesc>1.00</vDesc>", "<vDesc/>"), true},
        {"tag vazia antes do campo", Trocar(d, "<vDesc>1.00</vDesc>", "<vDesc/><vDesc>2.00</vDesc>"), true},
        {"tag vazia com atributo", Trocar(d, "<vDesc>1.00</vDesc>", "<vDesc a='1'/>"), false},
        {"campo com atributo", Trocar(d, "<vProd>57.99</vProd>", "<vProd a='1'>57.99</vProd>"), false},
        {"campo com filho", Trocar(d, "<xProd>Gasolina</xProd>", "<xProd>Gas<b>o</b>lina</xProd>"), true},
        {"campo repetido", Trocar(d, "<xProd>Gasolina</xProd>", "<xProd>Gasolina</xProd><xProd>Outro</xProd>"), true},
        {"campo fora do lugar", Trocar(d, "<cUF>35</cUF>", "<x><cUF>35</cUF></x>"), true},
        {"Id no texto antes do atributo", Trocar(d, "versao='0.07'", "xId='1' versao='0.07'"), true},
        {"versao com apostrofo no texto", Trocar(Trocar(d, "'", "\""), "<infCpl>Obrigado", "<infCpl>versao='x'"), true},
        {"aspas e apostrofos", Trocar(d, "<det nItem='2'>", "<det nItem=\"2\">"), false},
        {"comentario", Trocar(d, "<ide>", "<ide><!-- <cUF>9</cUF> -->"), false},
        {"CDATA", Trocar(d, "<xNome>Loja</xNome>", "<xNome><![CDATA[Loja]]></xNome>"), false},
        {"referencias", Trocar(d, "<xNome>Loja</xNome>", "<xNome> &#x41;&#66;&amp;&lt;&gt;&quot;&apos; </xNome>"), true},
        {"espacos entre tags", Trocar(d, "<ide><cUF>", "<ide>\n   <cUF>"), true},
        {"espaco dentro da tag", Trocar(d, "<ide>", "<ide >"), false},
        {"atributo com espacos", Trocar(d, "versaoSB='010203'", "versaoSB = '010203'"), false},
        {"total antes dos itens", Trocar(d, "<det nItem='1'>", "<totalX/><det nItem='1'>"), true},
        {"total dentro de um item", Trocar(d, "<infAdProd>", "<totalizador/><infAdProd>"), true},
        {"item sem nItem", Trocar(d, "<det nItem='2'>", "<det>"), false},
        {"item com outro atributo antes", Trocar(d, "<det nItem='2'>", "<det a='1' nItem='2'>"), false},
        {"nItem com zero a esquerda", Trocar(d, "<det nItem='2'>", "<det nItem='02'>"), true},
        {"nItem nao numerico", Trocar(d, "<det nItem='2'>", "<det nItem='x'>"), false},
        {"item depois do total", Trocar(d, "<pgto>", "<det nItem='4'><prod><cProd>4</cProd></prod></det><pgto>"), true},
        {"item vazio", Trocar(d, "<total>", "<det nItem='4'/><total>"), false},
        {"nome com prefixo", Trocar(d, "<dest>", "<dest xmlns:a='u'>"), false},
        {"raiz com espaco de nomes", Trocar(d, "<CFe>", "<CFe xmlns='http://x'>"), true},
        {"nserieSAT com atributo", Trocar(d, "<nserieSAT>", "<nserieSAT a='1'>"), false},
        {"DigestValue com atributo", Trocar(d, "<DigestValue>", "<DigestValue a='1'>"), false},
        {"Reference URI no texto", Trocar(d, "<infCpl>Obrigado", "<infCpl>Reference URI='x'"), true},
        {"data invalida", Trocar(d, "<dEmi>20261214</dEmi>", "<dEmi>20261399</dEmi>"), false},
        {"data com espacos", Trocar(d, "<dEmi>20261214</dEmi>", "<dEmi> 20261214 </dEmi>"), true},
        {"numeros com virgula e sinal", Trocar(d, "<vProd>57.99</vProd>", "<vProd>-1.234,5678</vProd>"), true},
        {"numero longo", Trocar(d, "<vProd>57.99</vProd>", "<vProd>123456789012345678.123456</vProd>"), true},
        {"declaracao no meio", Trocar(d, "<total>", "<?pi x?><total>"), false},
        {"DTD", std::string("<!DOCTYPE CFe [<!ENTITY e 'x'>]>") + d.substr(d.find("<CFe>")), false},
        {"texto depois da raiz", d + "x", false},
        {"espaco depois da raiz", d + " \r\n", true},
        {"obsFisco da versao 0.08 dentro e fora", Versao("0.08"), true},
        {"grupo sem fim", Trocar(d, "</entrega>", ""), false},
    };
    const TCFe antes = Antes();
    for (const auto& c : casos) {
        // Two separate checks for each row: the wrapper reports any difference between the
        // documents, and the line below reports a text that took the other way. Neither stops the
        // loop, so one run shows all the rows that fail.
        const auto r = Comparar(c.xml, antes, c.nome);
        EXPECT_EQ(r.arvoreLeu, c.arvore) << c.nome;
    }
}

// Every small change of a few coupons: the tree reader never reads one
// otherwise than the text reader.
TEST(CFeArvore, MudancasPequenasLidasComoPeloTexto) {
    const TCFe antes = Antes();
    // The long Base64 texts cut short: the markup is what changes here.
    const auto curtos = [](std::string x) {
        // Only the content between the tags is replaced, and only when both tags are found. For
        // <signAC>SGN</signAC> at position 0, the opening tag has 8 characters and the closing one
        // starts at 11, so the 3 characters from 8 on are replaced.
        for (const char* nome : {"signAC", "assinaturaQRCODE", "SignatureValue", "X509Certificate"}) {
            const std::string abre = std::string("<") + nome + ">", fecha = std::string("</") + nome + ">";
            const auto a = x.find(abre), f = x.find(fecha);
            if (a != std::string::npos && f != std::string::npos) x.replace(a + abre.size(), f - a - abre.size(), "QUJD");
        }
        return x;
    };
    const std::string bases[] = {kDispositivo, curtos(Autorizado(2)), curtos(Aplicacao())};
    // Put in before each < of the bases. Some keep the text well-formed, such as an empty tag or a
    // blank, others break it, such as a lone closing tag or a quote. Several repeat names that the
    // reader looks for, vDesc, CST, total and MP among them, to see which occurrence wins.
    const char* insercoes[] = {
        " ", "\n", "<x/>", "<vDesc>1.5</vDesc>", "<CST>7</CST>", "<!-- c -->", "&amp;", "Id='q' ", "</x>",
        "<obsFisco xCampo='z'><xTexto>w</xTexto></obsFisco>", "<det nItem='9'><prod><cProd>x</cProd></prod></det>",
        "<total/>", "<MP><cMP>02</cMP></MP>", "'", "\"",
    };
    int lidasPelaArvore = 0, variantes = 0;
    for (const std::string& base : bases) {
        for (std::size_t i = 0; i < base.size(); ++i) {
            // Near markup every byte; inside long texts (signatures, Base64)
            // a sample.
            bool perto = false;
            // Looks at up to four bytes on each side of i. The index is unsigned, so i - 4 is
            // taken only when i is above 4: for i = 2 it would wrap to a huge number and the
            // window would be empty, whereas now it starts at 0.
            for (std::size_t k = i > 4 ? i - 4 : 0; k < base.size() && k <= i + 4; ++k)
                perto = perto || base[k] == '<' || base[k] == '>' || base[k] == '\'' || base[k] == '"' || base[k] == '&';
            // Away from markup only positions divisible by 11 are tried. Each variant is a whole
            // document read twice, so trying all of them would cost time and say little more.
            if (!perto && i % 11 != 0) continue;
            // How many variants a position gives depends on its byte. A digit gives two, removed
            // and doubled; a letter or a quote gives three; a < gives those two and one more for
            // each insertion, 17 with the present list.
            std::vector<std::string> vs;
            vs.push_back(std::string(base).erase(i, 1));
            vs.push_back(std::string(base).insert(i, 1, base[i]));
            const char c = base[i];
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
                std::string t = base;
                // In ASCII the two cases of a letter differ only in the bit 0x20: a is 0x61 and A
                // is 0x41. The test above keeps this to letters, since flipping the bit in another
                // byte would give an unrelated character.
                t[i] = static_cast<char>(c ^ 0x20);
                vs.push_back(t);
            }
            if (c == '"' || c == '\'') {
                std::string t = base;
                // Swapping one quote of a pair leaves the attribute opened by one kind and closed
                // by the other, so its value runs on to the next quote of the first kind, if there
                // is one.
                t[i] = c == '"' ? '\'' : '"';
                vs.push_back(t);
            }
            if (c == '<')
                for (const char* x : insercoes) vs.push_back(std::string(base).insert(i, x));
            for (const auto& v : vs) {
                const auto r = Comparar(v, antes, "mudança em " + std::to_string(i));
                // arvoreLeu adds 0 or 1, so this counts the variants that the tree reader took for
                // itself.
                lidasPelaArvore += r.arvoreLeu;
                ++variantes;
                // Stops at the first difference. One mistake in a reader would usually break a
                // great many variants, and each failure prints a whole coupon.
                if (::testing::Test::HasFailure()) return;
            }
        }
    }
    // Many of them stay in the plain form.
    EXPECT_GT(lidasPelaArvore, variantes / 4) << lidasPelaArvore << " de " << variantes;
    std::printf("%d variantes, %d lidas pela árvore\n", variantes, lidasPelaArvore);
}

// The whole reading through SetXMLString: the same document as the text
// reader's, for a coupon read from the tree and for one handed over.
TEST(CFeArvore, SetXMLStringLeComoOLeitorDeTexto) {
    // The second text has a comment in it, which the table above lists as not read by the tree, so
    // both ways through SetXMLString are covered.
    for (const std::string& xml : {std::string(kDispositivo), Trocar(kDispositivo, "<ide>", "<ide><!-- c -->")}) {
        TCFe a = Antes();
        a.SetXMLString(xml);
        TCFe b = Antes();
        TCFe novo;
        // The expected document is built by hand: a new one is prepared from b, in the same
        // starting state as a, and the text reader then fills it with the text that TextoDoXML
        // gives.
        Preparar(novo, b, true);
        TCFeR r(novo);
        r.Leitor.Arquivo = pdv::sat::TextoDoXML(xml);
        r.LerXml();
        // The dumps compare the contents of the two documents, and the line after it checks that
        // the original text is kept as given, whichever reader was used.
        EXPECT_EQ(Despejo(a), Despejo(novo));
        EXPECT_EQ(a.XMLOriginal(), xml);
    }
}

// The quick path of number fields against the general one.
TEST(CFeArvore, NumerosPeloCaminhoCurto) {
    // Chosen around the limits of a short path: more than four decimals, a point with nothing
    // before or after it, signs, a decimal comma with a thousands point, 14 and 15 digits, and
    // texts that are not numbers. Whatever the general path makes of them, DecimalDoCampo must
    // give the same.
    const char* casos[] = {"", "0", "00", "1", "12.5", "12.50", "0.0165", "5.799", "123.4567", "123.45678", "1.",
                           ".5", "-1.5", "+2", "1,5", "1.234,56", "99999999999999", "999999999999999",
                           "99999999999999.9999", "1e3", "a", "1 2", "007.10", "0.00005", "12.3.4"};
    for (const char* t : casos) {
        const std::string n = pdv::dfe::NormalizarNumero(t);
        // The reference result. An empty normalised text is replaced by 0 before the conversion,
        // so an empty field is expected to count as zero.
        const Currency geral = pdv::dfe::TKitValor::Decimal(n.empty() ? "0" : n).AsCurrency();
        // raw() compares the stored values themselves, so a difference in the last decimal place
        // is not hidden by formatting or by floating point.
        EXPECT_EQ(DecimalDoCampo(t).raw(), geral.raw()) << t;
    }
    for (int v = 0; v < 200000; v += 7) {
        // Builds numbers from 0 to 19 with one to four decimals. Adding 10000 and dropping the
        // first digit keeps the zeros on the left: v = 10003 gives 10003, cut to 0003, and so
        // 1.0003, while v = 12348 keeps a single decimal and gives 1.2. The step of 7 varies both
        // the digits and the length.
        const std::string t = std::to_string(v / 10000) + "." + std::to_string(10000 + v % 10000).substr(1, 1 + v % 4);
        const std::string n = pdv::dfe::NormalizarNumero(t);
        EXPECT_EQ(DecimalDoCampo(t).raw(), pdv::dfe::TKitValor::Decimal(n).AsCurrency().raw()) << t;
    }
}

TEST(CFeArvore, NomesProcuradosDistintosSemCaixa) { EXPECT_TRUE(NomesCFeDistintosSemCaixa()); }

}  // namespace
