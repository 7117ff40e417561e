// The smaller SAT documents: the cancellation, the device's network
// configuration, and the CF-e's INI form, each from the rules of its layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "SatTestes.h"
#include "sat/pcnCFeCanc.h"
#include "sat/pcnCFeIni.h"
#include "sat/pcnRede.h"

namespace {

using namespace pdv::teste::sat;
using namespace pdv::sat;
namespace fs = std::filesystem;

// The cases fill a document model in memory, write it and compare either the whole text or chosen
// fragments, then read text back and check the fields it lands in. Cancelamento gives each
// cancellation case the same base built on kChave, while the network and INI tables start a fresh
// model per row so that no value leaks between rows. CFeIni's ArgumentoInvalido does the opposite,
// keeping one model through all its rows to show that a failed load changes nothing. Two tests
// write files, rede.xml and cfe.ini, in PDV_TEST_BINARY_DIR and leave them there.
const std::string kChave = "35261211111111111111590000040190000011234565";

// Leaves infCFe.ID empty and puts the "CFe" prefix in chCanc itself, since the writer copies
// chCanc as it stands. The version is the caller's because it changes what the writer puts in
// dest.
cfecanc::TCFeCanc Cancelamento(double versao) {
    cfecanc::TCFeCanc c;
    c.infCFe.versao = versao;
    c.infCFe.chCanc = "CFe" + kChave;
    c.ide.CNPJ = "16716114000172";
    c.ide.signAC = SignAC();
    c.ide.numeroCaixa = 1;
    return c;
}

// GerarXML(true) gives the short form, without versao, Id, dates or amounts. The comparison covers
// the whole text, so a group that moves or disappears fails it; emit, dest and total are written
// even when empty.
TEST(Cancelamento, FormaDaAplicacao) {
    auto c = Cancelamento(0.07);
    // At 0.07 this CPF must not appear and dest stays empty. At 0.06 the same value is written
    // without its mask, "111.444.777-35" becoming 11144477735, and its 11 digits select the CPF
    // tag.
    c.Dest.CNPJCPF = "111.444.777-35";
    EXPECT_EQ(c.GerarXML(true),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFeCanc><infCFe chCanc=\"CFe" + kChave +
                  "\"><ide><CNPJ>16716114000172</CNPJ><signAC>" + SignAC() +
                  "</signAC><numeroCaixa>001</numeroCaixa></ide><emit></emit><dest></dest><total></total></infCFe></CFeCanc>");
    EXPECT_EQ(c.AsXMLString(), c.XMLOriginal());
    auto v06 = Cancelamento(0.06);
    v06.Dest.CNPJCPF = "111.444.777-35";
    EXPECT_NE(v06.GerarXML(true).find("<dest><CPF>11144477735</CPF></dest>"), std::string::npos);
}

// Covers GerarXML(false), which adds the version, Id, emission time and totals, then the reading
// of a signed answer and the rewriting of what was read.
TEST(Cancelamento, FormaCompletaELeitura) {
    auto c = Cancelamento(0.07);
    c.infCFe.ID = kChave;
    c.infCFe.SetDataHora(pdv::EncodeDateTime(2026, 12, 14, 15, 0, 1));
    // A numeric street number is padded to three digits, so "7" is expected as 007.
    c.Emit.EnderEmit.nro = "7";
    c.Total.vCFe = C("50");
    c.InfAdic.obsFisco.New() = {"campo", "texto"};
    const std::string xml = c.GerarXML(false);
    // Each fragment is sought by itself, so order is checked only inside a fragment, as with dEmi,
    // hEmi and ide. The two spaces before Id and chCanc are part of the expected text.
    for (const std::string& t : {std::string("<infCFe versao=\"0.07\"  Id=\"") + kChave + "\"  chCanc=\"CFe" + kChave + "\">",
                                std::string("<dEmi>20261214</dEmi><hEmi>150001</hEmi><ide>"), std::string("<nro>007</nro>"),
                                std::string("<vCFe>50.00</vCFe>"), std::string("<obsFisco xCampo=\"campo\"><xTexto>texto</xTexto></obsFisco>")})
        EXPECT_NE(xml.find(t), std::string::npos) << t << "\n" << xml;

    // The device's answer: "CFe" + 44 digits in Id, stored as the digits.
    cfecanc::TCFeCanc lido;
    // The version comes with a decimal comma here and must still read as 0.07. Both infCFe and ide
    // carry a dEmi, one day apart, so a reader that takes the first dEmi it finds for both groups
    // is caught.
    lido.SetAsXMLString("<CFeCanc><infCFe versao=\"0,07\" Id=\"CFe" + kChave + "\" chCanc=\"CFe" + kChave +
                        "\"><dEmi>20261214</dEmi><hEmi>150001</hEmi><ide><nCFe>000002</nCFe><dEmi>20261213</dEmi>"
                        "<CNPJ>16716114000172</CNPJ><numeroCaixa>001</numeroCaixa></ide><emit><CPF>11144477735</CPF>"
                        "<enderEmit><nro>12A</nro></enderEmit></emit><dest><CNPJ>22222222000191</CNPJ></dest>"
                        "<total><vCFe>50.00</vCFe></total><infAdic><obsFisco xCampo=\"a\"><xTexto>b</xTexto></obsFisco>"
                        "</infAdic></infCFe><Signature><SignedInfo><Reference URI=\"#x\"><DigestValue>D</DigestValue>"
                        "</Reference></SignedInfo><SignatureValue>S</SignatureValue><KeyInfo><X509Data><X509Certificate>C"
                        "</X509Certificate></X509Data></KeyInfo></Signature></CFeCanc>");
    EXPECT_EQ(lido.infCFe.ID, kChave);
    EXPECT_DOUBLE_EQ(lido.infCFe.versao, 0.07);
    EXPECT_EQ(lido.infCFe.dEmi(), pdv::EncodeDateTime(2026, 12, 14));
    EXPECT_EQ(lido.ide.dEmi(), pdv::EncodeDateTime(2026, 12, 13));
    EXPECT_EQ(lido.ide.nCFe, 2);
    // The issuer came with a CPF tag, yet its digits land in the field named CNPJ. Code that needs
    // to know which of the two it is has to look at the length.
    EXPECT_EQ(lido.Emit.CNPJ, "11144477735");
    EXPECT_EQ(lido.Emit.EnderEmit.nro, "12A");
    EXPECT_EQ(lido.Dest.CNPJCPF, "22222222000191");
    EXPECT_EQ(lido.Total.vCFe, C("50"));
    EXPECT_EQ(lido.InfAdic.obsFisco.Count(), 1);
    EXPECT_EQ(lido.signature.SignatureValue, "S");
    // Written again, Id goes without the prefix; a street number "12A" stays.
    lido.ClearSessao();
    // Finding Id=\" directly followed by the digits rules out a written "CFe" prefix. The key and
    // the street number must both outlive the ClearSessao call before this line.
    const std::string de_novo = lido.GerarXML(false);
    EXPECT_NE(de_novo.find("Id=\"" + kChave + "\""), std::string::npos);
    EXPECT_NE(de_novo.find("<nro>12A</nro>"), std::string::npos);
    // Clear keeps the infCFe date and time of the document read.
    lido.Clear();
    EXPECT_EQ(lido.infCFe.dEmi(), pdv::EncodeDateTime(2026, 12, 14));
    EXPECT_EQ(lido.infCFe.ID, "");
}

// XML lets a line break or a tab separate an element's name from its
// attributes; devices and the authority's portal both write documents so.
TEST(Cancelamento, EspacoEmBrancoAposONomeDaTag) {
    // The plain space is the control case. The separator is also put before the ">" of ide and
    // total, so a tag without attributes may have white space after its name too.
    for (const std::string& sep : {std::string(" "), std::string("\n"), std::string("\r\n\t"), std::string("\t")}) {
        // A new reader for each separator, so values left by the previous pass can't satisfy the
        // checks.
        cfecanc::TCFeCanc lido;
        lido.SetAsXMLString("<CFeCanc><infCFe" + sep + "versao=\"0.07\"" + sep + "Id=\"CFe" + kChave + "\"" + sep +
                            "chCanc=\"CFe" + kChave + "\"><ide" + sep + "><CNPJ>16716114000172</CNPJ></ide><total" +
                            sep + "><vCFe>12.34</vCFe></total></infCFe></CFeCanc>");
        EXPECT_EQ(lido.infCFe.ID, kChave);
        EXPECT_EQ(lido.infCFe.chCanc, "CFe" + kChave);
        EXPECT_EQ(lido.ide.CNPJ, "16716114000172");
        EXPECT_EQ(lido.Total.vCFe, C("12.34"));
    }
    // A longer name that begins with the one sought is another element.
    cfecanc::TCFeCanc lido;
    // The decoy infCFeX comes first and has an Id of its own. A search for the bare text "<infCFe"
    // would stop there and never reach the real key.
    lido.SetAsXMLString("<CFeCanc><infCFeX Id=\"CFe1\"></infCFeX><infCFe\nId=\"CFe" + kChave + "\" chCanc=\"CFe" +
                        kChave + "\"><ide><CNPJ>16716114000172</CNPJ></ide></infCFe></CFeCanc>");
    EXPECT_EQ(lido.infCFe.ID, kChave);
}

// A refused document must leave the model exactly as it was: reading has to validate before it
// overwrites, or restore what it had.
TEST(Cancelamento, EntradasHostis) {
    // In order: no text at all, another document's root, an infCFe whose Id has one digit after
    // the prefix and no content, and a date with a letter among its digits.
    for (const char* x : {"", "<CFe><infCFe/></CFe>", "<CFeCanc><infCFe Id=\"CFe1\"></infCFe></CFeCanc>",
                          "<CFeCanc><infCFe><dEmi>2026x214</dEmi></infCFe></CFeCanc>"}) {
        auto c = Cancelamento(0.07);
        // Generating first gives XMLOriginal a known value, so the check after the failure can
        // tell whether the rejected text replaced it.
        const std::string antes = c.GerarXML(true);
        // The exception type matters: a conversion error escaping from the date or number parsing
        // would fail here.
        EXPECT_THROW(c.SetAsXMLString(x), EKitSATErro) << x;
        EXPECT_EQ(c.XMLOriginal(), antes);
        EXPECT_EQ(c.infCFe.chCanc, "CFe" + kChave);
    }
}

TEST(Rede, Documento) {
    TRede r;
    // A model nobody has touched already writes a complete document: Ethernet, DHCP and no proxy.
    // The CRLF line ends and the three-space indentation are compared as well.
    EXPECT_EQ(r.AsXMLString(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config>\r\n   <tipoInter>ETHE</tipoInter>\r\n"
              "   <tipoLan>DHCP</tipoLan>\r\n   <proxy>0</proxy>\r\n</config>\r\n");
    // muda alters a default model, tem lists fragments that must be written and naoTem those that
    // must not; nome only labels a failure.
    struct Caso {
        const char* nome;
        std::function<void(TRede&)> muda;
        std::vector<std::string> tem, naoTem;
    } casos[] = {
        {"wifi aberta", [](TRede& r) { r.tipoInter = infWIFI; r.SSID = "Loja"; r.codigo = "x"; },
         {"<SSID>Loja</SSID>", "<codigo>x</codigo>"}, {"<seg>"}},
        {"wifi wpa2", [](TRede& r) { r.tipoInter = infWIFI; r.SSID = "Loja"; r.seg = segWPA2; }, {"<seg>WPA2</seg>"}, {}},
        {"ip fixo", [](TRede& r) { r.tipoLan = lanIPFIX; r.lanIP = "10.0.0.2"; r.lanDNS2 = "1.1.1.1"; r.usuario = "u"; },
         {"<tipoLan>IPFIX</tipoLan>", "<lanIP>10.0.0.2</lanIP>", "<lanDNS2>1.1.1.1</lanDNS2>"}, {"<usuario>", "<SSID>"}},
        {"pppoe", [](TRede& r) { r.tipoLan = lanPPPoE; r.usuario = "u"; r.senha = "s"; r.lanIP = "1.2.3.4"; },
         {"<usuario>u</usuario>", "<senha>s</senha>"}, {"<lanIP>"}},
        {"proxy sem porta", [](TRede& r) { r.proxy = 1; r.proxy_ip = "10.0.0.9"; r.proxy_user = "p"; r.proxy_senha = "q"; },
         {"<proxy>1</proxy>", "<proxy_ip>10.0.0.9</proxy_ip>", "<proxy_user>p</proxy_user>", "<proxy_senha>q</proxy_senha>"},
         {"<proxy_porta>"}},
        {"proxy com porta", [](TRede& r) { r.proxy = 2; r.proxy_porta = 3128; }, {"<proxy_porta>3128</proxy_porta>"}, {}},
    };
    for (auto& c : casos) {
        TRede rede;
        c.muda(rede);
        const std::string xml = rede.AsXMLString();
        for (const auto& t : c.tem) EXPECT_NE(xml.find(t), std::string::npos) << c.nome << ": " << t;
        for (const auto& t : c.naoTem) EXPECT_EQ(xml.find(t), std::string::npos) << c.nome << ": " << t;
        // What the writer includes reads back the same.
        TRede lida;
        lida.SetAsXMLString(xml);
        // The texts are compared, not the models, because fields dropped for the mode can't come
        // back from the document.
        EXPECT_EQ(lida.AsXMLString(), xml) << c.nome;
        // Checked apart because the open network writes no seg tag: its absence has to read as the
        // same mode the model started with.
        EXPECT_EQ(lida.seg, rede.seg) << c.nome;
    }
}

TEST(Rede, Leitura) {
    TRede r;
    // A value the document below doesn't mention. It must be 0 afterwards, which shows that
    // reading starts by clearing the model instead of merging into it.
    r.proxy = 3;
    // "nada" is no known interface and falls back to Ethernet without an error, while "dhcp" and
    // "wpa" show that the values are matched without regard to case.
    r.SetAsXMLString("<config><tipoInter>nada</tipoInter><tipoLan>dhcp</tipoLan><seg>wpa</seg><lanIP>9.9.9.9</lanIP></config>");
    EXPECT_EQ(r.tipoInter, infETHE);
    EXPECT_EQ(r.tipoLan, lanDHCP);
    EXPECT_EQ(r.seg, segWPA);
    EXPECT_EQ(r.lanIP, "9.9.9.9");  // read whatever the LAN type
    EXPECT_EQ(r.proxy, 0);
    r.lanIP = "x";
    // Unlike the cancellation, a document with the wrong root raises nothing here. The caller ends
    // up with an empty configuration, so the "x" set just before is lost.
    r.SetAsXMLString("<outra/>");
    EXPECT_EQ(r.lanIP, "");  // no config group: the model stays cleared
    const fs::path arq = fs::path(PDV_TEST_BINARY_DIR) / "rede.xml";
    // The LAN type decides whether lanIP is written, as the table in the previous test shows for
    // PPPoE; the fixed type is needed for the address to reach the file.
    r.tipoLan = lanIPFIX;
    r.lanIP = "10.1.1.1";
    EXPECT_TRUE(r.SaveToFile(arq.string()));
    TRede s;
    EXPECT_TRUE(s.LoadFromFile(arq.string()));
    EXPECT_EQ(s.lanIP, "10.1.1.1");
}

// Several spellings map to one mode, and the spelling read is the one written back. The enum value
// alone therefore can't decide the text, and the model has to remember what it read.
TEST(Rede, GrafiasDoModoDeSeguranca) {
    struct Caso {
        const char* lido;
        TSegSemFio seg;
        const char* escrito;
    } casos[] = {
        {"WPAENTERPRISE", segWPA_ENTERPRISE, "<seg>WPAENTERPRISE</seg>"},
        {"WPA-ENTERPRISE", segWPA_ENTERPRISE, "<seg>WPA-ENTERPRISE</seg>"},
        {"wpa-enterprise", segWPA_ENTERPRISE, "<seg>wpa-enterprise</seg>"},
        {"WPAPERSONAL", segWPA_PERSONAL, "<seg>WPAPERSONAL</seg>"},
        {"WPA2", segWPA2, "<seg>WPA2</seg>"},
    };
    for (const auto& c : casos) {
        TRede r;
        r.SetAsXMLString(std::string("<config><tipoInter>WIFI</tipoInter><SSID>Loja</SSID><seg>") + c.lido +
                         "</seg><tipoLan>DHCP</tipoLan></config>");
        EXPECT_EQ(r.seg, c.seg) << c.lido;
        // For "wpa-enterprise" the lower case must survive too: normalising it to WPAENTERPRISE
        // would still pass the enum check above but fail this one.
        EXPECT_NE(r.AsXMLString().find(c.escrito), std::string::npos) << c.lido << "\n" << r.AsXMLString();
    }
    // A mode changed after reading is written in the layout's spelling.
    TRede r;
    r.SetAsXMLString("<config><tipoInter>WIFI</tipoInter><seg>WPA-ENTERPRISE</seg></config>");
    // The spelling remembered from the document belongs to the old mode. If the writer preferred
    // it unconditionally, this assignment would have no effect on the text.
    r.seg = segWPA2;
    EXPECT_NE(r.AsXMLString().find("<seg>WPA2</seg>"), std::string::npos);
}

// Writing an INI and loading it does not give back an equal document. The losses and shifts are
// asserted along with the values that survive, so a change to either the writer or the reader that
// alters them shows up here.
TEST(CFeIni, IdaEVoltaComAsAssimetrias) {
    cfe::TCFe a;
    VendaSimples(a);
    // The two versions differ so that the test can tell which one is written: 0.08 comes back as
    // versaoDadosEnt. That number then drives the reader, being below the 0.09 that keeps cAut and
    // above the 0.07 that keeps observations in InfAdic.
    a.infCFe.versao = C("0.08");
    a.infCFe.versaoDadosEnt = C("0.07");
    a.ide.SetDataHora(pdv::EncodeDateTime(2026, 12, 14, 15, 30, 0));
    a.Det[0].Prod.EhCombustivel = true;
    a.Det[0].Prod.cANP = 210203001;
    a.Det[0].Prod.vUnCom = C("5.799");
    // The line break would split the entry over two INI lines if written raw; it has to come back
    // intact from the observation read below.
    a.Det[0].Prod.obsFiscoDet.New() = {"Campo", "Texto\ncom quebra"};
    a.Det[1].Imposto.ISSQN.cNatOp = 1;
    a.Total.vCFe = C("50");
    a.Total.ICMSTot.vPIS = C("1.5");
    // These values differ from the ICMS totals on purpose, so that the result shows which section
    // each one was read from: vPIS goes in as 7 and returns as 1.5.
    a.Total.ISSQNtot.vBC = C("9");
    a.Total.ISSQNtot.vPIS = C("7");
    a.Total.DescAcrEntr.vDescSubtot = C("1.25");
    a.Pagto.vTroco = C("2");
    a.Pagto[1].cAut = "AUT1";
    a.InfAdic.infCpl = "Obrigado";
    a.InfAdic.obsFisco.New() = {"xCampo1", "xTexto1"};
    a.obsFisco.New() = {"doc", "nivel"};
    const std::string ini = cfe::GerarCFeIni(a);
    EXPECT_EQ(ini.find("\n\n"), std::string::npos);
    // Amounts use a decimal comma and keep the third decimal of the unit price.
    EXPECT_NE(ini.find("vUnCom=5,799"), std::string::npos);
    EXPECT_NE(ini.find("dhEmi=14/12/2026 15:30:00"), std::string::npos);

    cfe::TCFe b;
    // Stops the test on failure, since the checks after it index lists that would be empty.
    ASSERT_TRUE(b.LoadFromIni(ini));
    EXPECT_EQ(b.infCFe.versaoDadosEnt, C("0.08"));  // from the written versao
    EXPECT_EQ(b.ide.dEmi(), pdv::EncodeDateTime(2026, 12, 14));
    // The time is a fraction of a day: 15:30 is 15.5 / 24, about 0.6458, hence the tolerance.
    EXPECT_NEAR(b.ide.hEmi(), 15.5 / 24, 1e-9);
    ASSERT_EQ(b.Det.Count(), 2);
    EXPECT_EQ(b.Det[0].Prod.vUnCom, C("5.799"));
    EXPECT_EQ(b.Det[0].Prod.indRegra, a.Det[0].Prod.indRegra);
    // The fuel flag and the cANP set on the first item don't survive the trip.
    EXPECT_FALSE(b.Det[0].Prod.EhCombustivel);
    EXPECT_EQ(b.Det[0].Prod.cANP, 0);
    EXPECT_EQ(b.Det[0].Prod.obsFiscoDet[0].xTextoDet, "Texto\ncom quebra");
    EXPECT_EQ(b.Det[0].Imposto.ICMS.CSOSN, pdv::dfe::csosn102);
    EXPECT_EQ(b.Det[0].Imposto.PIS.CST, pdv::dfe::pis49);
    EXPECT_EQ(b.Det[1].Imposto.ISSQN.cNatOp, 1);
    EXPECT_EQ(b.Det[1].Imposto.ISSQN.indIncFisc, pdv::dfe::iiNao);
    EXPECT_EQ(b.Total.vCFe, C("50"));
    EXPECT_EQ(b.Total.ICMSTot.vPIS, C("1.5"));
    EXPECT_EQ(b.Total.DescAcrEntr.vDescSubtot, C("1.25"));
    EXPECT_EQ(b.Total.ISSQNtot.vBC, C("0"));     // read from Total, where it isn't
    EXPECT_EQ(b.Total.ISSQNtot.vPIS, C("1.5"));  // read from Total: the ICMS total's value
    // The change of 2 set above is not recovered from the INI.
    EXPECT_EQ(b.Pagto.vTroco, C("0"));
    ASSERT_EQ(b.Pagto.Count(), 2);
    EXPECT_EQ(b.Pagto[1].cMP, pdv::dfe::mpCartaodeCredito);
    EXPECT_EQ(b.Pagto[1].cAdmC, 5);
    EXPECT_EQ(b.Pagto[1].cAut, "");  // 0.08: below 0.09
    EXPECT_EQ(b.InfAdic.infCpl, "Obrigado");
    // Version above 0.07: the written infAdic observations come back at document level.
    EXPECT_EQ(b.InfAdic.obsFisco.Count(), 0);
    ASSERT_EQ(b.obsFisco.Count(), 1);
    EXPECT_EQ(b.obsFisco[0].xCampo, "xCampo1");
    // Read twice: items and payments are appended again.
    ASSERT_TRUE(b.LoadFromIni(ini));
    // Loading adds to the lists without emptying them, so 2 + 2 gives 4. A caller who wants only
    // the INI's items must start from a new model.
    EXPECT_EQ(b.Det.Count(), 4);
    EXPECT_EQ(b.Pagto.Count(), 4);
}

TEST(CFeIni, ChavesAlternativasELimites) {
    // Each ini is a small fragment and confere checks what it produced. Numbered sections are
    // followed from 001, so a lone [Produto002] gives no item although [Identificacao] after it is
    // still read. With a comma present the dot is a thousands separator: 1.234,56 and 1234.56 are
    // the same amount.
    struct Caso {
        const char* ini;
        std::function<void(const cfe::TCFe&)> confere;
    } casos[] = {
        {"[Produto002]\ncProd=2\n[Identificacao]\nnCFe=5", [](const cfe::TCFe& c) { EXPECT_EQ(c.Det.Count(), 0); EXPECT_EQ(c.ide.nCFe, 5); }},
        {"[Produto001]\nCodigo=A\nValorUnitario=1.234,56\nQuantidade=1234.56\n",
         [](const cfe::TCFe& c) { EXPECT_EQ(c.Det[0].Prod.vUnCom, C("1234.56")); EXPECT_EQ(c.Det[0].Prod.qCom, C("1234.56")); }},
        {"[Identificacao]\ndEmi=14/12/2026\nhEmi=15:30:00\n",
         [](const cfe::TCFe& c) { EXPECT_EQ(c.ide.DataHora(), pdv::EncodeDateTime(2026, 12, 14, 15, 30, 0)); }},
        {"[pag001]\ntpag=03\nvPag=10\n", [](const cfe::TCFe& c) { EXPECT_EQ(c.Pagto.Count(), 0); }},
        {"[pagto001]\ncMP=04\nvPag=10,5\ncAut=X\n",
         [](const cfe::TCFe& c) { ASSERT_EQ(c.Pagto.Count(), 1); EXPECT_EQ(c.Pagto[0].cMP, pdv::dfe::mpCartaodeDebito);
                                  // vPag is an accepted key for vMP. The cAut is dropped because
                                  // no version is given; the next row adds versao=0.09 and keeps
                                  // it.
                                  EXPECT_EQ(c.Pagto[0].vMP, C("10.5")); EXPECT_EQ(c.Pagto[0].cAut, ""); }},
        {"[infCFe]\nversao=0.09\n[pag001]\ncMP=01\ncAut=X\n", [](const cfe::TCFe& c) { EXPECT_EQ(c.Pagto[0].cAut, "X"); }},
        {"[infCFe]\nversao=0.07\n[ObsFisco001]\nCampo=a\nTexto=b\n[ObsFisco002]\nCampo=FIM\n",
         [](const cfe::TCFe& c) { EXPECT_EQ(c.InfAdic.obsFisco.Count(), 1); EXPECT_EQ(c.obsFisco.Count(), 0); }},
        {"[Emitente]\nUF=sp\nRazao=Loja\n[Destinatario]\nCPF=11144477735\nNomeRazao=Ana\n",
         [](const cfe::TCFe& c) { EXPECT_EQ(c.ide.cUF, 35); EXPECT_EQ(c.Emit.xNome, "Loja"); EXPECT_EQ(c.Dest.CNPJCPF, "11144477735");
                                  // The recipient's name is also accepted under NomeRazao, as the
                                  // issuer's is under Razao, and a lower-case state in [Emitente]
                                  // still sets cUF.
                                  EXPECT_EQ(c.Dest.xNome, "Ana"); }},
        {"[Produto001]\ncProd=1\nCombustivel=1\n[ISSQN001]\nvAliq=2\n[ICMS001]\nOrigem=2\n",
         [](const cfe::TCFe& c) { EXPECT_TRUE(c.Det[0].Prod.EhCombustivel); EXPECT_EQ(c.Det[0].Imposto.ISSQN.indIncFisc, pdv::dfe::iiSim);
                                  // The Origem=2 of [ICMS001] has no effect here, whereas an
                                  // [ISSQN001] holding just a rate is enough to set indIncFisc to
                                  // iiSim.
                                  EXPECT_EQ(c.Det[0].Imposto.ICMS.orig, pdv::dfe::oeNacional); }},
        {"[Entrega]\nnro=1\n[DadosAdicionais]\nComplemento=linha\\x0Aoutra",
         [](const cfe::TCFe& c) { EXPECT_EQ(c.Entrega.nro, ""); EXPECT_EQ(c.InfAdic.infCpl, "linha\noutra"); }},
    };
    for (auto& c : casos) {
        cfe::TCFe d;
        ASSERT_TRUE(d.LoadFromIni(c.ini)) << c.ini;
        c.confere(d);
    }
}

// LoadFromIni takes either INI text or a file path in the same argument. Text that is neither gets
// one message, and something that looks like a path but has no file gets another naming it.
TEST(CFeIni, ArgumentoInvalido) {
    cfe::TCFe d;
    VendaSimples(d);
    struct Caso {
        std::string arg, msg;
    } casos[] = {{"", "String INI informada não é válida."},
                 {"<CFe/>", "String INI informada não é válida."},
                 {std::string(300, 'a'), "String INI informada não é válida."},
                 {"/nao/existe.ini", "Arquivo: /nao/existe.ini não encontrado."}};
    // A try block is used because the message is compared as well as the type; ADD_FAILURE is
    // reached only when nothing was thrown.
    for (const auto& c : casos) {
        try {
            d.LoadFromIni(c.arg);
            ADD_FAILURE() << c.arg;
        } catch (const EKitSATErro& e) {
            EXPECT_EQ(e.what(), c.msg);
        }
        // The same model goes through every row, so a count still at 2 shows that no failed call
        // cleared the items or added to them.
        EXPECT_EQ(d.Det.Count(), 2);
    }
    const fs::path arq = fs::path(PDV_TEST_BINARY_DIR) / "cfe.ini";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before LoadFromIni opens it.
    std::ofstream(arq) << "[Produto001]\ncProd=9\n";
    ASSERT_TRUE(d.LoadFromIni(arq.string()));
    // The item from the file joins the two already there, 2 + 1, as it does when loading from
    // text.
    EXPECT_EQ(d.Det.Count(), 3);
}

}  // namespace
