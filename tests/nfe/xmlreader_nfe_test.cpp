// NF-e/NFC-e XML reader: every document the writer makes reads back into a
// model that writes the same text; the protocol of an nfeProc; the layout's
// older forms; and outside text that is malformed or hostile.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dfe/KitDFe.Conversao.h"
#include "nfe/KitNFe.XmlReader.h"
#include "nfe/KitNFe.XmlWriter.h"
#include "nfe/NFeTestes.h"
#include "platform/kit/KitDateTime.h"

using namespace pdv::nfe;
using namespace nfe_testes;

namespace {

// Drives TNFeXmlReader from text and judges it mainly by writing again: Escrever turns a model
// into XML, Ler fills a model from XML, and a model read from written text must give that text
// back. Whole documents come from the builders of NFeTestes.h and from NFeCompleta, while Doc
// wraps small fragments that test single fields, defaults and errors. The reader takes its input
// from Arquivo, which must be set before LerXml, and fills the model given to its constructor
// without first emptying all of it. The protocol and double-reading tests depend on that.
std::string Escrever(TNFe& nfe) {
    TNFeXmlWriter w(nfe);
    w.GerarXml();
    return w.Document().Xml();
}

// ASSERT_TRUE needs a function that returns void, which is why the model comes back through the
// parameter. A failed assertion leaves Ler alone, and the calling test goes on with whatever was
// read. An exception from LerXml is not caught here, so tests of bad input call the reader
// directly.
void Ler(const std::string& xml, TNFe& nfe) {
    TNFeXmlReader r(nfe);
    r.Arquivo = xml;
    ASSERT_TRUE(r.LerXml());
}

// A document carrying every optional group the writer has, to read back.
void NFeCompleta(TNFe& n) {
    // NFe55 has to run first: the lines below add to its model or overwrite it, and n.Det[0] needs
    // the item it creates.
    NFe55(n);
    AssinaturaFicticia(n);
    auto& ide = n.Ide;
    // TimesKeepTheOffsetTheyWereWrittenWith relies on this date, because it looks for the dhCont
    // element in the written text and swaps its offset.
    ide.dhCont = pdv::EncodeDateTime(2026, 5, 10, 9, 0, 0);
    ide.xJust = "SEM CONEXAO COM A SEFAZ HA MAIS DE UMA HORA";
    ide.tpEmis = teContingencia;
    // Three entries of one list, each with a different kind of reference filled in: an access key,
    // the fields of RefNF, and the fields of RefNFP. The reader has to tell them apart by the
    // child element it finds.
    auto& r1 = ide.NFref.New();
    r1.refNFe = "35260511222333000181550010000000011000000015";
    auto& r2 = ide.NFref.New();
    // The leading empty braces initialise the first part of the struct and the other values bind
    // by position. A field inserted in the middle of such a struct shifts the values after it,
    // perhaps without a compile error; the same holds for the other brace lists in this function.
    r2.RefNF = TRefNF{{}, 35, "2605", "11222333000181", 1, 1, 77};
    auto& r3 = ide.NFref.New();
    r3.RefNFP.cUF = 35;
    r3.RefNFP.AAMM = "2605";
    r3.RefNFP.CNPJCPF = "52998224725";
    r3.RefNFP.IE = "ISENTO";
    r3.RefNFP.modelo = "4";
    r3.RefNFP.serie = 2;
    r3.RefNFP.nNF = 9;
    ide.gPagAntecipado.New().refNFe = "35260511222333000181550010000000021000000020";

    // The two addresses leave different fields empty and carry identifiers of different lengths:
    // 14 digits here, 11 in Entrega. A field left empty must not come back filled, or the second
    // text would differ from the first.
    n.Retirada = TRetirada{{}, "11444777000161", "DEPOSITO", "RUA A", "10", "", "BAIRRO", 3550308, "SAO PAULO", "SP",
                           1001000, 1058, "BRASIL", "1133334444", "r@example.com", ""};
    n.Entrega = TEntrega{{}, "52998224725", "FULANO", "RUA B", "20", "APTO 3", "CENTRO", 3304557, "RIO DE JANEIRO", "RJ",
                         20040020, 1058, "BRASIL", "", "", ""};
    // One field takes both lengths of identifier, 14 digits and then 11, so reading it back must
    // work for either kind.
    n.autXML.New().CNPJCPF = "11444777000161";
    n.autXML.New().CNPJCPF = "52998224725";

    auto& d = n.Det[0];
    auto& p = d.Prod;
    p.NVE.New().NVE = "AA0001";
    auto& di = p.DI.New();
    di.nDi = "2601234567";
    di.dDi = pdv::EncodeDateTime(2026, 4, 1);
    di.xLocDesemb = "SANTOS";
    di.UFDesemb = "SP";
    di.dDesemb = pdv::EncodeDateTime(2026, 4, 2);
    di.tpViaTransp = tvMaritima;
    di.vAFRMM = C("12.34");
    di.tpIntermedio = tiContaPropria;
    di.cExportador = "EXP01";
    // An adi lives inside its DI, so this also checks a list nested in a list of the item.
    auto& ad = di.adi.New();
    ad.nAdicao = 1;
    ad.nSeqAdi = 1;
    ad.cFabricante = "FAB01";
    auto& ex = p.detExport.New();
    ex.nDraw = "20260000001";
    ex.nRE = "260000000001";
    ex.chNFe = "35260511222333000181550010000000011000000015";
    ex.qExport = C("3.5");
    auto& ra = p.rastro.New();
    ra.nLote = "L1";
    ra.qLote = C("10.5");
    ra.dFab = pdv::EncodeDateTime(2026, 1, 1);
    ra.dVal = pdv::EncodeDateTime(2027, 1, 1);
    auto& me = p.med.New();
    me.cProdANVISA = "1234567890123";
    me.vPMC = C("9.99");
    auto& co = p.comb;
    co.cProdANP = 210203001;
    co.descANP = "GLP";
    // The three shares add up to the whole: 60 + 30 + 10 = 100.
    co.pGLP = C("60");
    co.pGNn = C("30");
    co.pGNi = C("10");
    co.pMixGN = C("12.5");
    co.UFcons = "SP";
    co.encerrante.nBico = 1;
    co.encerrante.nTanque = 2;
    co.encerrante.vEncIni = C("100.5");
    co.encerrante.vEncFin = C("200.25");
    auto& im = d.Imposto;
    // The amounts follow from the base of 235: 2% of it is 4.70, and the difference between the
    // rates, 18 - 12 = 6%, gives 14.10. With a share of 100 all of that goes to the destination,
    // which leaves 0 in the last field.
    im.ICMSUFDest = TICMSUFDest{{}, C("235"), C("235"), C("2"), C("18"), C("12"), C("100"), C("4.70"), C("14.10"), C("0")};
    im.II = TII{{}, C("100"), C("1"), C("10"), C("2")};
    // The two empty braces leave the fields between rate and amount at their defaults. The amount
    // is 10 x 1.65% = 0.165, rounded to 0.17; in the COFINSST below, 10 x 7.6% = 0.76.
    im.PISST = TPISST{{}, C("10"), C("1.65"), {}, {}, C("0.17"), ispPISSTCompoe};
    im.COFINSST = TCOFINSST{{}, C("10"), C("7.6"), {}, {}, C("0.76"), iscCOFINSSTCompoe};
    auto& ib = im.IBSCBS;
    // CST and cClassTrib are set together because the writer can drop the whole group when the
    // classification is empty, as the NFC-e case "IBS/CBS sem classificação" of the writer tests
    // shows.
    ib.CST = cst000;
    ib.cClassTrib = "000001";
    ib.gIBSCBS.vBC = C("235");
    ib.gIBSCBS.gIBSUF.pIBSUF = C("0.1");
    // 0.1% of 235 is 0.235, and the 10% deferred from it is 0.0235, given as 0.02. What remains,
    // 0.2115, is the 0.21 of vIBSUF, repeated in vIBS. For CBS, 0.9% of 235 is 2.115, rounded to
    // 2.12.
    ib.gIBSCBS.gIBSUF.gDif = TgDif{{}, C("10"), C("0.02")};
    ib.gIBSCBS.gIBSUF.vIBSUF = C("0.21");
    ib.gIBSCBS.gCBS.pCBS = C("0.9");
    ib.gIBSCBS.gCBS.vCBS = C("2.12");
    ib.gIBSCBS.vIBS = C("0.21");
    d.pDevol = C("50");
    d.vIPIDevol = C("1.5");
    d.obsCont = TobsItem{{}, "campo", "texto do contribuinte"};
    // The item total is the 235.00 of goods plus 11.75 of IPI, which is 5% of 235.
    d.vItem = C("246.75");
    // The totals are filled in by hand and repeat the base of 235 and the IBS of 0.21 given to the
    // item above. A change to those should be carried over here.
    n.Total.IBSCBSTot.vBCIBSCBS = C("235");
    n.Total.IBSCBSTot.gIBS.vIBS = C("0.21");
    n.Total.retTrib.vRetPIS = C("1.5");
    n.Total.ISTot.vIS = C("0");

    // New returns a reference to the entry it has just added, so assigning a whole struct to it
    // fills that entry in one step.
    n.Transp.Reboque.New() = TReboqueCollectionItem{{}, "XYZ1234", "SP", "123"};
    n.infIntermed = TinfIntermed{{}, "11444777000161", "loja-123"};
    n.InfAdic.infAdFisco = "FISCO";
    n.InfAdic.obsFisco.New() = TobsFiscoCollectionItem{{}, "Campo", "Valor"};
    auto& pr = n.InfAdic.procRef.New();
    pr.nProc = "123";
    pr.indProc = ipJusticaFederal;
    n.exporta = TExporta{{}, "", "", "SP", "SANTOS", "PORTO"};
    n.compra = TCompra{{}, "EMP1", "PED1", "CONT1"};
    n.cana.safra = "2025/2026";
    n.cana.ref = "05/2026";
    // The cane figures agree with each other: a single day delivers 10.5, which is also the
    // month's quantity, and 100 less the deduction of 1 leaves the net 99.
    auto& fd = n.cana.fordia.New();
    fd.dia = 3;
    fd.qtde = C("10.5");
    n.cana.qTotMes = C("10.5");
    n.cana.qTotGer = C("10.5");
    n.cana.deduc.New() = TDeducCollectionItem{{}, "FRETE", C("1")};
    n.cana.vFor = C("100");
    n.cana.vLiqFor = C("99");
}

}  // namespace

// ---- write, read, write ---------------------------------------------------------

TEST(XmlReaderNFe, EveryWrittenDocumentReadsBackToTheSameText) {
    // A row pairs a function that fills an empty model with fragments its text must hold. Two of
    // those, obsFisco and forDia, have no closing bracket because the elements carry attributes.
    // Rows without fragments get the default empty list.
    const struct {
        const char* nome;
        std::function<void(TNFe&)> montar;
        std::vector<const char*> grupos = {};  // what the writer must have written, so that it is read back
    } docs[] = {
        {"NFC-e ICMS 00 em dinheiro", [](TNFe& n) { NFCeICMS00(n); AssinaturaFicticia(n); }},
        {"NFC-e Simples Nacional com troco", NFCeSimples},
        {"NFC-e de 100 itens com IBS/CBS", [](TNFe& n) { NFCeMisto(n, 100); }},
        {"NF-e com transporte e cobrança", NFe55},
        {"NF-e com todos os grupos opcionais", NFeCompleta,
         {"<NFref>", "<refNFP>", "<gPagAntecipado>", "<retirada>", "<entrega>", "<autXML>", "<NVE>", "<DI>", "<adi>",
          "<detExport>", "<rastro>", "<med>", "<comb>", "<encerrante>", "<ICMSUFDest>", "<II>", "<PISST>", "<COFINSST>",
          "<gDif>", "<impostoDevol>", "<obsItem>", "<vItem>", "<retTrib>", "<reboque>", "<infIntermed>", "<obsFisco",
          "<procRef>", "<exporta>", "<compra>", "<cana>", "<forDia", "<deduc>", "<dhCont>"}},
        {"NFC-e em layout 3.10",
         [](TNFe& n) {
             // The version is changed after the base model is filled. The extra payment matters
             // here: layout 3.10 writes one pag element per payment, so two of them test a
             // different path from the detPag list of 4.00.
             NFCeICMS00(n);
             n.infNFe.Versao = 3.10;
             n.pag.New().vPag = C("1");
             n.Det[0].Prod.comb.cProdANP = 320102001;
             n.Det[0].Prod.comb.descANP = "GASOLINA COMUM";
             n.Det[0].Prod.comb.pMixGN = C("12.5");
             n.Det[0].Prod.comb.UFcons = "SP";
         },
         {"<pMixGN>12.5000</pMixGN>"}},
    };
    // The first text comes from the built model and the second from the model read out of the
    // first, so a field the reader loses or alters shows up as a difference, provided the writer
    // puts it out.
    for (const auto& d : docs) {
        TNFe original;
        d.montar(original);
        const std::string xml1 = Escrever(original);
        TNFe lido;
        Ler(xml1, lido);
        const std::string xml2 = Escrever(lido);
        EXPECT_EQ(xml1, xml2) << d.nome;
        // These values are compared in the models themselves, as equal texts speak only for what
        // the writer puts out.
        EXPECT_EQ(lido.Det.Count(), original.Det.Count()) << d.nome;
        EXPECT_EQ(lido.infNFe.ID, original.infNFe.ID) << d.nome;
        EXPECT_EQ(lido.Ide.dEmi, original.Ide.dEmi) << d.nome;
        // A group the writer left out would be missing from both texts, and the comparison above
        // would still pass. This search is what shows that the group was there to be read.
        for (const char* g : d.grupos) EXPECT_NE(xml1.find(g), std::string::npos) << d.nome << ": sem " << g;
    }
}

TEST(XmlReaderNFe, NfeProcReadsTheProtocolThenTheDocument) {
    TNFe nfe;
    NFCeICMS00(nfe);
    AssinaturaFicticia(nfe);
    const std::string xml = Escrever(nfe);
    // The identifier is the access key behind the three letters "NFe"; the protocol's chNFe
    // carries the key without them.
    const std::string chave = nfe.infNFe.ID.substr(3);
    TProcNFe proc;
    proc.XML_NFe = xml;
    proc.Versao = "4.00";
    proc.XML_prot = "<protNFe versao=\"4.00\"><infProt Id=\"ID135260000000001\"><tpAmb>2</tpAmb>"
                    "<verAplic>SP_NFCE_PL_009_V400</verAplic><chNFe>" + chave + "</chNFe>"
                    "<dhRecbto>2026-05-10T14:30:20-03:00</dhRecbto><nProt>135260000000001</nProt>"
                    "<digVal>2jmj7l5rSw0yVb/vlWAYkK/YBwk=</digVal><cStat>100</cStat>"
                    "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>";
    // The text after the assertion is evaluated only when it fails, so at(0) does not run on an
    // empty alert list after a success.
    ASSERT_TRUE(proc.GerarXML()) << proc.Gerador().ListaDeAlertas.at(0);
    const std::string nfeProc = proc.Gerador().ArquivoFormatoXML;

    TNFe lido;
    Ler(nfeProc, lido);
    EXPECT_EQ(lido.procNFe.nProt, "135260000000001");
    EXPECT_EQ(lido.procNFe.cStat, 100);
    EXPECT_EQ(lido.procNFe.tpAmb, pdv::dfe::taHomologacao);
    EXPECT_EQ(lido.procNFe.verAplic, "SP_NFCE_PL_009_V400");
    EXPECT_EQ(lido.procNFe.chNFe, chave);
    EXPECT_EQ(lido.procNFe.digVal, "2jmj7l5rSw0yVb/vlWAYkK/YBwk=");
    EXPECT_EQ(lido.procNFe.xMotivo, "Autorizado o uso da NF-e");
    // The expected value is the clock time as written, 14:30:20, not converted from its -03:00
    // offset; the offset is kept in a field of its own, dhRecbtoFuso.
    EXPECT_EQ(lido.procNFe.dhRecbto, pdv::EncodeDateTime(2026, 5, 10, 14, 30, 20));
    EXPECT_EQ(lido.signature.DigestValue, nfe.signature.DigestValue);
    // Written again, the document comes inside its nfeProc unchanged.
    const std::string semQuebra = xml.substr(0, xml.find_last_not_of('\n') + 1);
    // On its own the document ends in a line break, which is cut off before the search because it
    // need not follow the document inside the wrapper. All the rest must be found byte for byte.
    EXPECT_NE(Escrever(lido).find(semQuebra), std::string::npos);

    // A bare NFe leaves the protocol as it was; a wrapper without NFe reads only it.
    TNFe bare;
    // The marker value shows that reading leaves the field alone; an empty field would look the
    // same whether it was skipped or cleared.
    bare.procNFe.nProt = "antes";
    Ler(xml, bare);
    EXPECT_EQ(bare.procNFe.nProt, "antes");
    TNFe soProt;
    // The outer element may be procNFe as well as nfeProc. With no NFe inside, LerXml still
    // returns true, whereas a wrapper holding an NFe without infNFe is an error, as the table of
    // bad input shows.
    Ler("<procNFe><protNFe><infProt><nProt>1</nProt><cStat>110</cStat></infProt></protNFe></procNFe>", soProt);
    EXPECT_EQ(soProt.procNFe.cStat, 110);
    EXPECT_EQ(soProt.Det.Count(), 0);
}

// A document of a shop whose clock is not its state's table offset (western
// Amazonas at -05:00, say), authorised by a service that answers at -03:00:
// every time is read with its offset and written back unchanged.
TEST(XmlReaderNFe, TimesKeepTheOffsetTheyWereWrittenWith) {
    TNFe nfe;
    // NFeCompleta is used because it sets dhCont, and dSaiEnt is set just below. Without them the
    // elements would not be there for trocar to find.
    NFeCompleta(nfe);
    nfe.Ide.cUF = 13;
    nfe.Ide.dSaiEnt = pdv::EncodeDateTime(2026, 5, 10, 16, 0, 0);
    std::string xml = Escrever(nfe);
    // Overwrites the six characters before the closing tag, which are the offset, as in -03:00,
    // and leaves the clock time as it was. It changes xml through the captured reference and works
    // on the first element of that name. A failed assertion returns from the lambda, not from the
    // test.
    auto trocar = [&](const std::string& tag, const std::string& fuso) {
        const auto a = xml.find("<" + tag + ">");
        ASSERT_NE(a, std::string::npos) << tag;
        const auto f = xml.find("</" + tag + ">", a);
        xml.replace(f - 6, 6, fuso);
    };
    trocar("dhEmi", "-05:00");
    trocar("dhSaiEnt", "-04:00");
    trocar("dhCont", "-02:00");
    TNFe lido;
    Ler(xml, lido);
    // Offsets are held in signed minutes: -05:00 is -5 x 60 = -300, -04:00 is -240 and -02:00 is
    // -120. As the three differ, an offset stored in the wrong field would show.
    EXPECT_EQ(lido.Ide.dEmiFuso, -300);
    EXPECT_EQ(lido.Ide.dSaiEntFuso, -240);
    EXPECT_EQ(lido.Ide.dhContFuso, -120);
    EXPECT_EQ(Escrever(lido), xml);

    // The protocol keeps the authority's own offset.
    TNFe comProt;
    // Two readings fill one model: first the document, then a wrapper holding just the protocol.
    // The second keeps the items and times of the first, so the two can be written out together.
    Ler(xml, comProt);
    Ler("<procNFe><protNFe versao=\"4.00\"><infProt><chNFe>1</chNFe><dhRecbto>2026-05-10T11:30:20-03:00</dhRecbto>"
        "<nProt>1</nProt><cStat>100</cStat></infProt></protNFe></procNFe>", comProt);
    // -3 x 60 = -180, while the document in the same model keeps -300 for its own issue time.
    EXPECT_EQ(comProt.procNFe.dhRecbtoFuso, -180);
    EXPECT_NE(Escrever(comProt).find("<dhRecbto>2026-05-10T11:30:20-03:00</dhRecbto>"), std::string::npos);

    // A time that is not one is an error of the document, not "no date".
    std::string ruim = xml;
    // The opening tag is 7 characters long, so find plus 7 is the first digit of the year, and the
    // 4 characters replaced are the whole year.
    ruim.replace(ruim.find("<dhEmi>") + 7, 4, "20x6");
    TNFe r;
    TNFeXmlReader leitor(r);
    leitor.Arquivo = ruim;
    try {
        leitor.LerXml();
        ADD_FAILURE() << "read";
    } catch (const pdv::dfe::EKitException& e) {
        // The message has to name the element, so that the user can tell which date is wrong.
        EXPECT_NE(std::string(e.what()).find("Data/hora inválida em <dhEmi>"), std::string::npos) << e.what();
    }
}

// ---- fields and older layouts ----------------------------------------------------------

namespace {

// corpo goes inside infNFe and depois after it, where infNFeSupl belongs. The version is passed as
// text so that cases can give forms such as "4,00" or "x". The Id is fixed and always present;
// cases about a missing Id write their own XML.
std::string Doc(const std::string& versao, const std::string& corpo, const std::string& depois = "") {
    return "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe1\" versao=\"" + versao + "\">" + corpo +
           "</infNFe>" + depois + "</NFe>";
}

}  // namespace

TEST(XmlReaderNFe, LayoutFormsAndDefaults) {
    // Each row gives a text and a function that inspects the resulting model. The last one has a
    // qrCode whose own text holds CDATA marks: the opening mark and one closing mark are stripped,
    // so the second closing mark stays as part of the value.
    const struct {
        const char* nome;
        std::string xml;
        std::function<void(const TNFe&)> conferir;
    } casos[] = {
        {"versão com vírgula, cNF ausente, sem dest", Doc("4,00", "<ide><mod>65</mod></ide>"),
         [](const TNFe& n) {
             // A decimal comma in the version is accepted, so "4,00" reads as 4.0.
             EXPECT_DOUBLE_EQ(n.infNFe.Versao, 4.0);
             // An absent cNF reads as -2 and not as 0, which keeps "not given" apart from a number
             // that is zero.
             EXPECT_EQ(n.Ide.cNF, -2);
             EXPECT_EQ(n.Ide.indPag, ipNenhum);
             EXPECT_EQ(n.Dest.indIEDest, inNaoContribuinte);
         }},
        {"cNF com zeros à esquerda", Doc("4.00", "<ide><cNF>00012345</cNF></ide>"),
         [](const TNFe& n) { EXPECT_EQ(n.Ide.cNF, 12345); }},
        {"endereço do emitente sem país, retirada sem país",
         Doc("4.00", "<emit><enderEmit><UF>SP</UF></enderEmit></emit><retirada><UF>SP</UF></retirada>"),
         [](const TNFe& n) {
             // The missing country is filled in for the issuer's address, but the pickup address
             // keeps 0 and an empty name.
             EXPECT_EQ(n.Emit.EnderEmit.cPais, 1058);
             EXPECT_EQ(n.Emit.EnderEmit.xPais, "BRASIL");
             EXPECT_EQ(n.Retirada.cPais, 0);
             EXPECT_EQ(n.Retirada.xPais, "");
         }},
        {"3.10: dois pag sob infNFe", Doc("3.10", "<pag><tPag>01</tPag><vPag>50.00</vPag></pag><pag><tPag>03</tPag><vPag>30.00</vPag></pag>"),
         [](const TNFe& n) {
             // This assertion ends the lambda when it fails, so pag[1] is not indexed in a shorter
             // list.
             ASSERT_EQ(n.pag.Count(), 2);
             EXPECT_EQ(n.pag[1].tPag, fpCartaoCredito);
             EXPECT_EQ(n.pag[1].vPag, C("30"));
         }},
        {"4.00: detPag e troco",
         Doc("4.00", "<pag><detPag><tPag>01</tPag><vPag>50.00</vPag></detPag><detPag><tPag>03</tPag><vPag>30.00</vPag></detPag><vTroco>5.00</vTroco></pag>"),
         [](const TNFe& n) {
             ASSERT_EQ(n.pag.Count(), 2);
             // The change belongs to the payment list as a whole, not to one of its entries.
             EXPECT_EQ(n.pag.vTroco, C("5"));
             EXPECT_EQ(n.pag[0].indPag, ipNenhum);
         }},
        {"2.00: dEmi, dSaiEnt e hSaiEnt; idDest não é lido",
         Doc("2.00", "<ide><dEmi>2010-05-10</dEmi><dSaiEnt>2010-05-11</dSaiEnt><hSaiEnt>10:20:30</hSaiEnt>"
                     "<dhEmi>2026-01-01T00:00:00-03:00</dhEmi><idDest>2</idDest></ide>"
                     "<total><ISSQNtot><vServ>5.00</vServ><vDeducao>1.00</vDeducao></ISSQNtot></total>"),
         [](const TNFe& n) {
             // The text also has a dhEmi from 2026, yet in layout 2.00 the date comes from dEmi,
             // so the year must be 2010.
             EXPECT_EQ(n.Ide.dEmi, pdv::EncodeDateTime(2010, 5, 10));
             EXPECT_EQ(n.Ide.dSaiEnt, pdv::EncodeDateTime(2010, 5, 11));
             // A time without a date is held on 1899-12-30, so 10:20:30 is compared as that time
             // on that day.
             EXPECT_EQ(n.Ide.hSaiEnt, pdv::EncodeDateTime(1899, 12, 30, 10, 20, 30));
             // The 2 in the text is ignored for this layout, and the field keeps the value a new
             // TIde starts with.
             EXPECT_EQ(n.Ide.idDest, TIde{}.idDest);
             EXPECT_EQ(n.Total.ISSQNtot.vServ, C("5"));
             // vDeducao is 1.00 in the text but is not read in 2.00, although its neighbour vServ
             // is. The 3.10 case below reads the same element as 1.
             EXPECT_EQ(n.Total.ISSQNtot.vDeducao, C("0"));
         }},
        {"3.10: ISSQNtot sem cRegTrib e dhEmi",
         Doc("3.10", "<ide><dhEmi>2026-05-10T14:30:15-03:00</dhEmi></ide><total><ISSQNtot><vDeducao>1.00</vDeducao></ISSQNtot></total>"),
         [](const TNFe& n) {
             EXPECT_EQ(n.Ide.dEmi, pdv::EncodeDateTime(2026, 5, 10, 14, 30, 15));
             EXPECT_EQ(n.Total.ISSQNtot.cRegTrib, pdv::dfe::RTISSNenhum);
             EXPECT_EQ(n.Total.ISSQNtot.vDeducao, C("1"));
         }},
        {"itens numerados pela posição",
         Doc("4.00", "<det nItem=\"5\"><prod><cProd>A</cProd></prod></det><det nItem=\"7\"><prod><cProd>B</cProd></prod></det>"),
         [](const TNFe& n) {
             // The nItem attributes 5 and 7 are not used: items are numbered 1 and 2 in the order
             // they appear.
             ASSERT_EQ(n.Det.Count(), 2);
             EXPECT_EQ(n.Det[0].Prod.nItem, 1);
             EXPECT_EQ(n.Det[1].Prod.nItem, 2);
         }},
        {"partilha e repasse de ICMS",
         Doc("4.00", "<ide><tpNF>1</tpNF></ide>"
                     "<det><imposto><ICMS><ICMSPart><CST>90</CST></ICMSPart></ICMS><IPI><cEnq>999</cEnq></IPI></imposto></det>"
                     "<det><imposto><ICMS><ICMSST><CST>41</CST></ICMSST></ICMS></imposto></det>"
                     "<det><imposto><ICMS><ICMSSN102><CSOSN>400</CSOSN></ICMSSN102></ICMS></imposto></det>"),
         [](const TNFe& n) {
             // The enclosing group decides the meaning of the code: 90 inside ICMSPart gives
             // cstPart90, and 41 inside ICMSST gives cstRep41.
             EXPECT_EQ(n.Det[0].Imposto.ICMS.CST, cstPart90);
             EXPECT_EQ(n.Det[0].Imposto.IPI.CST, ipi03);  // preset of an exit document
             EXPECT_EQ(n.Det[1].Imposto.ICMS.CST, cstRep41);
             // The group is named 102 but holds 400: the value comes from the CSOSN element, not
             // from the name of the group.
             EXPECT_EQ(n.Det[2].Imposto.ICMS.CSOSN, csosn400);
         }},
        {"combustível: qMixGN de arquivos antigos e UFCons dentro de ICMSCons",
         Doc("4.00", "<det><prod><comb><cProdANP>210203001</cProdANP><qMixGN>12.3456</qMixGN>"
                     "<ICMSCons><vBCICMSSTCons>1.00</vBCICMSSTCons><vICMSSTCons>0.10</vICMSSTCons><UFCons>RJ</UFCons></ICMSCons>"
                     "</comb></prod></det>"),
         [](const TNFe& n) {
             // The older name qMixGN fills the same field as pMixGN.
             EXPECT_EQ(n.Det[0].Prod.comb.pMixGN, C("12.3456"));
             EXPECT_EQ(n.Det[0].Prod.comb.ICMSCons.UFcons, "RJ");
         }},
        {"competência, crédito presumido e guia de trânsito",
         Doc("4.00", "<det><imposto><IBSCBS><CST>000</CST><gAjusteCompet><competApur>2026-03</competApur>"
                     "<vIBS>1.00</vIBS><vCBS>2.00</vCBS></gAjusteCompet><gCredPresOper><vBCCredPres>1</vBCCredPres>"
                     "<cCredPres>01</cCredPres></gCredPresOper></IBSCBS></imposto></det>"
                     "<agropecuario><guiaTransito><UFGuia>SP</UFGuia><tpGuia>1</tpGuia><nGuia>000123</nGuia></guiaTransito></agropecuario>"),
         [](const TNFe& n) {
             // A year and month alone become the first day of that month.
             EXPECT_EQ(n.Det[0].Imposto.IBSCBS.gAjusteCompet.competApur, pdv::EncodeDateTime(2026, 3, 1));
             EXPECT_EQ(n.Det[0].Imposto.IBSCBS.gCredPresOper.cCredPres, cp01);
             // The number is kept as text, yet its leading zeros are dropped: "000123" becomes
             // "123".
             EXPECT_EQ(n.agropecuario.guiaTransito.nGuia, "123");
         }},
        {"qrCode com marcas de CDATA no próprio texto",
         Doc("4.00", "", "<infNFeSupl><qrCode>&lt;![CDATA[https://x?p=1]]&gt;]]&gt;</qrCode><urlChave>u</urlChave></infNFeSupl>"),
         [](const TNFe& n) { EXPECT_EQ(n.infNFeSupl.qrCode, "https://x?p=1]]>"); }},
    };
    for (const auto& c : casos) {
        // Adds the name of the case to failures reported inside Ler and the lambda, which do not
        // know it.
        SCOPED_TRACE(c.nome);
        TNFe nfe;
        Ler(c.xml, nfe);
        c.conferir(nfe);
    }
}

TEST(XmlReaderNFe, ReadingTwiceIntoOneModelAppendsTheItems) {
    TNFe nfe;
    NFCeSimples(nfe);
    const std::string xml = Escrever(nfe);
    TNFe lido;
    TNFeXmlReader r(lido);
    r.Arquivo = xml;
    r.LerXml();
    r.LerXml();
    // The document has two items, so two readings give 2 + 2 = 4.
    EXPECT_EQ(lido.Det.Count(), 4);
    EXPECT_EQ(lido.pag.Count(), 1);  // payments are cleared first
}

// ---- outside input ---------------------------------------------------------------------

TEST(XmlReaderNFe, BadInputGivesAPortugueseErrorNeverACrash) {
    // An empty mensagem accepts any wording, as long as the exception is an EKitException with a
    // text. With both Id and versao missing, the error is about Id, so that attribute is checked
    // first.
    const struct {
        const char* nome;
        std::string xml;
        std::string mensagem;  // a fragment of the message
    } casos[] = {
        {"vazio", "", "Arquivo xml da Nfe não carregado."},
        {"texto qualquer", "isto não é XML", ""},
        {"truncado", "<NFe><infNFe Id=\"NFe1\" versao=\"4.00\"><ide>", ""},
        {"sem infNFe", "<NFe><outra/></NFe>", "Arquivo xml incorreto."},
        {"nfeProc com NFe sem infNFe", "<nfeProc><NFe/></nfeProc>", "Arquivo xml incorreto."},
        {"sem Id", "<NFe><infNFe versao=\"4.00\"/></NFe>", "Não encontrei o atributo: Id"},
        {"sem Id nem versão", "<NFe><infNFe/></NFe>", "Não encontrei o atributo: Id"},
        {"sem versão", "<NFe><infNFe Id=\"NFe1\"/></NFe>", "Não encontrei o atributo: versao"},
        {"versão com letra", Doc("x", ""), "não é um valor numérico válido"},
        {"indicador de pagamento fora da tabela", Doc("4.00", "<ide><indPag>7</indPag></ide>"),
         "Valor string inválido para TpcnIndicadorPagamento: 7"},
        {"CST do IBS/CBS fora da tabela", Doc("4.00", "<det><imposto><IBSCBS><CST>999</CST></IBSCBS></imposto></det>"),
         "Valor string inválido para TCSTIBSCBS: 999"},
        {"dia do fornecimento de cana ilegível", Doc("4.00", "<cana><forDia dia=\"x\"><qtde>1</qtde></forDia></cana>"),
         "não é um valor inteiro válido"},
        {"competência ilegível", Doc("4.00", "<det><imposto><IBSCBS><CST>000</CST><gAjusteCompet><competApur>março</competApur>"
                                             "</gAjusteCompet></IBSCBS></imposto></det>"), ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TNFe nfe;
        TNFeXmlReader r(nfe);
        r.Arquivo = c.xml;
        try {
            r.LerXml();
            ADD_FAILURE() << "sem exceção";
        } catch (const pdv::dfe::EKitException& e) {
            const std::string m = e.what();
            EXPECT_FALSE(m.empty());
            if (!c.mensagem.empty()) { EXPECT_NE(m.find(c.mensagem), std::string::npos) << m; }
        }
    }
    // A null model is accepted by the constructor and refused only in LerXml. Arquivo is filled in
    // so that the error cannot be the one for empty input.
    TNFeXmlReader semDestino(nullptr);
    semDestino.Arquivo = "<NFe/>";
    EXPECT_THROW(
        {
            try {
                semDestino.LerXml();
            } catch (const pdv::dfe::EKitException& e) {
                EXPECT_STREQ(e.what(), "Destino não informado, informe a classe [TNFe] de destino.");
                // EXPECT_THROW checks only the type, so the text is compared in the inner catch
                // and the exception is passed on for the outer check.
                throw;
            }
        },
        pdv::dfe::EKitException);
}

TEST(XmlReaderNFe, EntitiesAreNeverExpandedNorExternalFilesLoaded) {
    const std::string externa =
        "<?xml version=\"1.0\"?><!DOCTYPE NFe [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>" +
        Doc("4.00", "<ide><natOp>&x;</natOp></ide>");
    // Each level repeats the one before ten times: a is 10 letters, b is 100, c is 1,000 and d
    // would be 10,000.
    const std::string bomba =
        "<?xml version=\"1.0\"?><!DOCTYPE NFe [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>" +
        Doc("4.00", "<ide><natOp>&d;</natOp></ide>");
    for (const std::string& xml : {externa, bomba}) {
        TNFe nfe;
        TNFeXmlReader r(nfe);
        r.Arquivo = xml;
        try {
            r.LerXml();
        } catch (const pdv::dfe::EKitException&) {
            continue;  // refusing the text is as good as not expanding it
        }
        // The size limit catches the full expansion of d, and the search for "aaaa" catches a
        // partial one, since a single a already holds ten letters.
        EXPECT_LT(nfe.Ide.natOp.size(), 100u) << nfe.Ide.natOp;
        EXPECT_EQ(nfe.Ide.natOp.find("aaaa"), std::string::npos);
    }
}
