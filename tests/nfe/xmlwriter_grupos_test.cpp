// NF-e writer: which elements each tax, reform, total, transport and payment
// group writes for a given model, as tables of (setup, expected fragment).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "nfe/KitNFe.XmlWriter.h"
#include "nfe/NFeTestes.h"

using namespace pdv::nfe;
using namespace nfe_testes;

namespace {

// Tests TNFeXmlWriter by searching its text: a Caso changes a ready model, and Conferir writes it
// and looks for the fragments that must and must not be there and, if one is named, for an alert.
// Values a case does not set come from the base model, NFe55 or NFCeICMS00. A fragment that spans
// several elements also fixes their order and shows that nothing stands between them. A forbidden
// fragment must be missing from the whole document, not just from the group under test. Each case
// gets its own model and writer, so cases do not affect one another.
struct Caso {
    const char* nome;
    std::function<void(TNFe&)> ajustar;
    std::vector<std::string> presentes;
    std::vector<std::string> ausentes = {};
    const char* alerta = nullptr;  // a fragment one alert line must hold
};

void Conferir(const Caso& c, int modelo, std::function<void(TNFeXmlWriter&)> opcoes = {}) {
    TNFe nfe;
    // Model numbers other than 55 get the NFC-e, so the number picks a base model and is not
    // itself written into it here.
    if (modelo == 55) NFe55(nfe);
    else NFCeICMS00(nfe);
    // Runs on top of the base model, whose values stay unless the case replaces them. Cases that
    // need an empty tax group therefore assign a new struct first.
    c.ajustar(nfe);
    TNFeXmlWriter w(nfe);
    // Options have to be set between building the writer and GerarXml, which makes the text.
    if (opcoes) opcoes(w);
    w.GerarXml();
    const std::string xml = w.Document().Xml();
    // The alerts are joined, one per line, so that one search covers them all. Alerts a case does
    // not name are ignored and do not make it fail.
    std::string alertas;
    for (const auto& a : w.ListaDeAlertas) alertas += a + "\n";
    for (const auto& p : c.presentes) EXPECT_NE(xml.find(p), std::string::npos) << c.nome << ": falta " << p << "\n" << xml;
    for (const auto& p : c.ausentes) EXPECT_EQ(xml.find(p), std::string::npos) << c.nome << ": sobra " << p;
    if (c.alerta) { EXPECT_NE(alertas.find(c.alerta), std::string::npos) << c.nome << ":\n" << alertas; }
}

// Gives a reference into the first item, so assigning TICMS{} to it wipes the ICMS values of the
// base model. The model must already have an item.
TICMS& Icms(TNFe& n) { return n.Det[0].Imposto.ICMS; }

}  // namespace

// The base item has 9.00 as its ICMS base and 1.62 as its tax, which is 18%. Where a case does not
// reset the struct, those figures show up in the expected text.
TEST(XmlWriterGrupos, IcmsGroupOfEachSituation) {
    // Much of this table is about zeros. CST 51 writes its zero fields in SP but, for cUF 43, just
    // modBC. CST 60 and 90 drop them, CSOSN 101 writes a zero credit, and CSOSN 900 with only
    // vBCFCPST set writes just the FCP-ST fields. CST 53 with a pDif of 100 leaves out the amounts
    // after it, and CST 15 without a quantity leaves out the reduction even though pRedAdRem is 5.
    const Caso casos[] = {
        {"ICMS00 com FCP nunca escreve vBCFCP", [](TNFe& n) { Icms(n).vBCFCP = C("100"); Icms(n).pFCP = C("2"); Icms(n).vFCP = C("2"); },
         {"<vICMS>1.62</vICMS><pFCP>2.0000</pFCP><vFCP>2.00</vFCP></ICMS00>"}, {"vBCFCP"}},
        {"ICMS10 com UFST: pRedBC e partilha", [](TNFe& n) { auto& c = Icms(n); c.CST = cst10; c.UFST = "SP"; c.pRedBC = C("10"); c.vBCST = C("1"); },
         {"<ICMS10><orig>0</orig><CST>10</CST><modBC>3</modBC><vBC>9.00</vBC><pRedBC>10.00</pRedBC>",
          "<vICMSST>0.00</vICMSST><pBCOp>0.0000</pBCOp><UFST>SP</UFST></ICMS10>"}},
        {"partilha 10 com pRedBC de duas casas", [](TNFe& n) { auto& c = Icms(n); c.CST = cstPart10; c.pRedBC = C("33.3333"); },
         {"<ICMSPart><orig>0</orig><CST>10</CST>", "<pRedBC>33.33</pRedBC>", "<UFST></UFST></ICMSPart>"}, {},
         "ID:N24/UFST(UF para qual é devido o ICMS ST) - Nenhum valor informado."},
        {"ICMS40 desonerado", [](TNFe& n) { auto& c = Icms(n); c.CST = cst40; c.vICMSDeson = C("10"); c.motDesICMS = mdiOutros; },
         {"<ICMS40><orig>0</orig><CST>40</CST><vICMSDeson>10.00</vICMSDeson><motDesICMS>9</motDesICMS></ICMS40>"}},
        {"ICMS51 fora de RJ/SP/PR", [](TNFe& n) { n.Ide.cUF = 43; Icms(n) = TICMS{}; Icms(n).CST = cst51; },
         {"<ICMS51><orig>0</orig><CST>51</CST><modBC>0</modBC></ICMS51>"}},
        {"ICMS51 em SP escreve os zeros", [](TNFe& n) { Icms(n) = TICMS{}; Icms(n).CST = cst51; },
         {"<pRedBC>0.0000</pRedBC><vBC>0.00</vBC><pICMS>0.0000</pICMS><vICMSOp>0.00</vICMSOp><pDif>0.0000</pDif><vICMSDif>0.00</vICMSDif><vICMS>0.00</vICMS></ICMS51>"}},
        {"ICMS60 zerado", [](TNFe& n) { Icms(n) = TICMS{}; Icms(n).CST = cst60; },
         {"<ICMS60><orig>0</orig><CST>60</CST></ICMS60>"}},
        {"ICMS90 zerado", [](TNFe& n) { Icms(n) = TICMS{}; Icms(n).CST = cst90; },
         {"<ICMS90><orig>0</orig><CST>90</CST></ICMS90>"}},
        {"CST sem grupo próprio", [](TNFe& n) { Icms(n) = TICMS{}; Icms(n).CST = cst45; },
         {"<ICMS><ICMS><orig>0</orig><CST>45</CST></ICMS></ICMS>"}},
        {"repasse 60 em 4.00", [](TNFe& n) { Icms(n) = TICMS{}; Icms(n).CST = cstRep60; Icms(n).vBCSTRet = C("5"); },
         {"<ICMSST><orig>0</orig><CST>60</CST><vBCSTRet>5.00</vBCSTRet><vICMSSTRet>0.00</vICMSSTRet><vBCSTDest>0.00</vBCSTDest>"}},
        {"monofásico 02 mesmo no Simples", [](TNFe& n) { n.Emit.CRT = crtSimplesNacional; Icms(n) = TICMS{}; Icms(n).CST = cst02; Icms(n).qBCMono = C("10"); },
         {"<ICMS02><orig>0</orig><CST>02</CST><qBCMono>10.0000</qBCMono><adRemICMS>0.0000</adRemICMS><vICMSMono>0.00</vICMSMono></ICMS02>"}},
        {"monofásico 15 sem quantidade", [](TNFe& n) { Icms(n) = TICMS{}; Icms(n).CST = cst15; Icms(n).pRedAdRem = C("5"); },
         {"<ICMS15>"}, {"pRedAdRem", "motRedAdRem"}},
        {"monofásico 53 com diferimento integral", [](TNFe& n) { Icms(n) = TICMS{}; Icms(n).CST = cst53; Icms(n).qBCMono = C("10"); Icms(n).pDif = C("100"); },
         {"<ICMS53><orig>0</orig><CST>53</CST><qBCMono>10.0000</qBCMono><pDif>100.00</pDif></ICMS53>"}},
        {"Simples 102 sem origem", [](TNFe& n) { n.Emit.CRT = crtMEI; Icms(n) = TICMS{}; Icms(n).CSOSN = csosn103; Icms(n).orig = oeVazio; },
         {"<ICMSSN102><CSOSN>103</CSOSN></ICMSSN102>"}},
        {"Simples 101 com crédito zerado", [](TNFe& n) { n.Emit.CRT = crtSimplesNacional; Icms(n) = TICMS{}; Icms(n).CSOSN = csosn101; },
         {"<ICMSSN101><orig>0</orig><CSOSN>101</CSOSN><pCredSN>0.0000</pCredSN><vCredICMSSN>0.00</vCredICMSSN></ICMSSN101>"}},
        {"Simples 900 só com FCP-ST", [](TNFe& n) { n.Emit.CRT = crtSimplesNacional; Icms(n) = TICMS{}; Icms(n).CSOSN = csosn900; Icms(n).vBCFCPST = C("50"); },
         {"<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><vBCFCPST>50.00</vBCFCPST><pFCPST>0.0000</pFCPST><vFCPST>0.00</vFCPST></ICMSSN900>"}},
    };
    // The group is not always named after the code: CSOSN 103 goes into ICMSSN102, CST 45 into an
    // inner element called ICMS, and CST 02 keeps its own group although the issuer is under
    // Simples Nacional. Decimals depend on the group too: the share group cuts a pRedBC of 33.3333
    // to 33.33. A required field such as UFST is written empty and reported in an alert.
    for (const auto& c : casos) Conferir(c, 65);
}

TEST(XmlWriterGrupos, ForcingRulesFollowTheEnvironment) {
    // Emptying the ICMS struct matters here: the zeros expected in the text can then come only
    // from the forcing option, as CST 60 without it writes just origin and code.
    const Caso r938{"938 em homologação", [](TNFe& n) { n.Ide.tpAmb = taHomologacao; Icms(n) = TICMS{}; Icms(n).CST = cst60; },
                    {"<vBCSTRet>0.00</vBCSTRet><pST>0.0000</pST><vICMSSubstituto>0.00</vICMSSubstituto><vICMSSTRet>0.00</vICMSSTRet>"}};
    Conferir(r938, 65, [](TNFeXmlWriter& w) { w.Opcoes().ForcarGerarTagRejeicao938 = fgtSomenteHomologacao; });
    // Same option and same empty group as above, but this case leaves tpAmb as the base model has
    // it. The short group shows that the option depends on the environment.
    const Caso sem{"938 em produção", [](TNFe& n) { Icms(n) = TICMS{}; Icms(n).CST = cst60; }, {"<ICMS60><orig>0</orig><CST>60</CST></ICMS60>"}};
    Conferir(sem, 65, [](TNFeXmlWriter& w) { w.Opcoes().ForcarGerarTagRejeicao938 = fgtSomenteHomologacao; });
    // With fgtSempre the effective-rate fields are written as zeros although the case does not
    // touch tpAmb.
    const Caso r906{"906 para consumidor final", [](TNFe& n) { Icms(n) = TICMS{}; Icms(n).CST = cst60; },
                    {"<pRedBCEfet>0.0000</pRedBCEfet><vBCEfet>0.00</vBCEfet><pICMSEfet>0.0000</pICMSEfet><vICMSEfet>0.00</vICMSEfet>"}};
    Conferir(r906, 65, [](TNFeXmlWriter& w) { w.Opcoes().ForcarGerarTagRejeicao906 = fgtSempre; });
}

TEST(XmlWriterGrupos, IpiPisCofinsAndReformGroups) {
    // In the base item IPI is 5% of 235.00, or 11.75. The case by quantity still expects 11.75
    // although 5 x 2 is 10.00: the writer copies vIPI and does not work it out. With both rate and
    // quantity filled in, the quantity form is written and an alert is raised. An empty cEnq is
    // written as 999, and zeroed PIS and COFINS still appear in an NF-e.
    const Caso nfe55[] = {
        {"IPI sem enquadramento recebe 999", [](TNFe&) {}, {"<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>235.00</vBC><pIPI>5.0000</pIPI>"}},
        {"IPI por quantidade vence", [](TNFe& n) { n.Det[0].Imposto.IPI.qUnid = C("5"); n.Det[0].Imposto.IPI.vUnid = C("2"); },
         {"<IPITrib><CST>50</CST><qUnid>5.0000</qUnid><vUnid>2.0000</vUnid><vIPI>11.75</vIPI></IPITrib>"}, {}, "ID:O07/IPITrib(IPI Tributável)"},
        {"IPI não tributado", [](TNFe& n) { n.Det[0].Imposto.IPI = TIPI{}; n.Det[0].Imposto.IPI.CST = ipi53; },
         {"<IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI>"}},
        {"PIS e COFINS zerados numa NF-e", [](TNFe& n) { n.Det[0].Imposto.PIS = TPIS{}; n.Det[0].Imposto.COFINS = TCOFINS{}; },
         {"<PISAliq><CST>01</CST><vBC>0.00</vBC><pPIS>0.0000</pPIS><vPIS>0.00</vPIS></PISAliq>",
          "<COFINSAliq><CST>01</CST><vBC>0.00</vBC><pCOFINS>0.0000</pCOFINS><vCOFINS>0.00</vCOFINS></COFINSAliq>"}},
        {"COFINS-ST só com valor", [](TNFe& n) { n.Det[0].Imposto.COFINSST.vCOFINS = C("1"); },
         {"<COFINSST><vBC>0.00</vBC><pCOFINS>0.0000</pCOFINS><vCOFINS>1.00</vCOFINS></COFINSST>"}},
        {"IBS/CBS 550 numa NF-e", [](TNFe& n) { auto& g = n.Det[0].Imposto.IBSCBS; g.CST = cst550; g.cClassTrib = "550001"; },
         {"<IBSCBS><CST>550</CST><cClassTrib>550001</cClassTrib><gIBSCBS>", "<IBSCBSTot><vBCIBSCBS>0.00</vBCIBSCBS></IBSCBSTot>"}},
        {"compra governamental", [](TNFe& n) {
             // The element order is fixed by the writer, not by these assignments: pRedutor is set
             // last but comes out before tpOperGov. The purchase data also bring gRed, with zeros,
             // and gTribCompraGov into the item's group.
             n.Ide.gCompraGov.tpEnteGov = tcgMunicipios; n.Ide.gCompraGov.tpOperGov = togFornecimento; n.Ide.gCompraGov.pRedutor = C("10");
             auto& g = n.Det[0].Imposto.IBSCBS; g.CST = cst000; g.cClassTrib = "000001"; },
         {"<gCompraGov><tpEnteGov>4</tpEnteGov><pRedutor>10.0000</pRedutor><tpOperGov>1</tpOperGov></gCompraGov></ide>",
          "<gRed><pRedAliq>0.0000</pRedAliq><pAliqEfet>0.0000</pAliqEfet></gRed><vIBSUF>", "<gTribCompraGov>"}},
        {"débito por perda em estoque", [](TNFe& n) {
             // ICMS and PIS stay filled in the model, so their absence from the text comes from
             // the kind of document. The credit reversal group is written even with its amounts at
             // zero.
             n.Ide.finNFe = fnDebito; n.Ide.tpNFDebito = tdPerdaEmEstoque;
             auto& g = n.Det[0].Imposto.IBSCBS; g.CST = cst010; g.cClassTrib = "010001"; },
         {"<tpNFDebito>07</tpNFDebito>", "<IBSCBS><CST>010</CST><cClassTrib>010001</cClassTrib><gEstornoCred><vIBSEstCred>0.00</vIBSEstCred>"},
         {"<ICMS>", "<PIS>"}},
        {"crédito presumido da operação vence o da ZFM", [](TNFe& n) {
             // Both presumed credits are filled in, and only gCredPresOper may come out. The
             // forbidden vCredPres is given with its brackets because vCredPresCondSus, which must
             // be there, begins with the same letters.
             auto& g = n.Det[0].Imposto.IBSCBS; g.CST = cst010; g.cClassTrib = "010001";
             g.gCredPresOper.cCredPres = cp01; g.gCredPresOper.gIBSCredPres.pCredPres = C("1"); g.gCredPresOper.gIBSCredPres.vCredPresCondSus = C("2");
             g.gCredPresIBSZFM.tpCredPresIBSZFM = tcpBensCapital; },
         {"<gCredPresOper><vBCCredPres>0.00</vBCCredPres><cCredPres>01</cCredPres><gIBSCredPres><pCredPres>1.0000</pCredPres><vCredPresCondSus>2.00</vCredPresCondSus></gIBSCredPres></gCredPresOper>"},
         {"gCredPresIBSZFM", "<vCredPres>"}},
    };
    for (const auto& c : nfe55) Conferir(c, 55);
    // The NFC-e side of the reform rules. The same CST 550 that opens a gIBSCBS group in an NF-e
    // writes only its two codes here, and with no cClassTrib the whole IBSCBS group is left out.
    const Caso nfce[] = {
        {"IBS/CBS 550 numa NFC-e", [](TNFe& n) { auto& g = n.Det[0].Imposto.IBSCBS; g.CST = cst550; g.cClassTrib = "550001"; },
         {"<IBSCBS><CST>550</CST><cClassTrib>550001</cClassTrib></IBSCBS>"}},
        {"IBS/CBS sem classificação", [](TNFe& n) { n.Det[0].Imposto.IBSCBS.CST = cst000; }, {"<imposto>"}, {"IBSCBS"}},
    };
    for (const auto& c : nfce) Conferir(c, 65);
}

TEST(XmlWriterGrupos, TotalsTransportBillingAndPayment) {
    // One filled field can bring in a whole group: cMunFG alone makes retTransp appear with zero
    // amounts and an empty CFOP, which is reported in an alert. Going over a maximum, as with six
    // trailers where five are allowed, also gives an alert, and reboque elements are still
    // written.
    const Caso nfe55[] = {
        {"transportadora, veículo e volumes", [](TNFe&) {},
         {"<transp><modFrete>1</modFrete><transporta><CNPJ>11222333000181</CNPJ><xNome>TRANSPORTADORA RAPIDA</xNome><IE>ISENTO</IE>",
          "<veicTransp><placa>ABC1D23</placa><UF>SP</UF></veicTransp>",
          "<vol><qVol>4</qVol><esp>CAIXA</esp><pesoL>80.500</pesoL><pesoB>84.125</pesoB><lacres><nLacre>L-0001</nLacre></lacres></vol>"}},
        {"retenção só com município", [](TNFe& n) { n.Transp.retTransp.cMunFG = 3550308; },
         {"<retTransp><vServ>0.00</vServ><vBCRet>0.00</vBCRet><pICMSRet>0.00</pICMSRet><vICMSRet>0.00</vICMSRet><CFOP></CFOP><cMunFG>3550308</cMunFG></retTransp>"},
         {}, "ID:X16/CFOP(CFOP) - Nenhum valor informado."},
        {"seis reboques", [](TNFe& n) { for (int i = 0; i < 6; ++i) n.Transp.Reboque.New().placa = "XYZ1234"; },
         {"<reboque><placa>XYZ1234</placa></reboque>"}, {}, "ID:X22/reboque(Reboque) - Número de ocorrências maior que o máximo permitido - Máximo 5."},
        {"fatura e duplicatas", [](TNFe&) {},
         {"<cobr><fat><nFat>1234</nFat>", "<vDesc>0.00</vDesc>", "<dup><nDup>001</nDup><dVenc>2026-06-10</dVenc><vDup>123.37</vDup></dup>"}},
        {"serviço: ISSQN no lugar de ICMS e II", [](TNFe& n) {
             // 5% of 10.00 is the 0.50 of tax. Filling ISSQN removes the ICMS group even though
             // its values are still in the model. ICMS is searched for with its brackets, as the
             // bare letters also occur in other names.
             auto& s = n.Det[0].Imposto.ISSQN; s.cListServ = "14.01"; s.cMunFG = 3550308; s.vBC = C("10"); s.vAliq = C("5"); s.vISSQN = C("0.50");
             // The total is set without dCompet, so that element comes out empty and is named in
             // the expected alert.
             n.Total.ISSQNtot.vISS = C("0.50"); },
         {"<ISSQN><vBC>10.00</vBC><vAliq>5.0000</vAliq><vISSQN>0.50</vISSQN><cMunFG>3550308</cMunFG><cListServ>14.01</cListServ><indISS>1</indISS><indIncentivo>1</indIncentivo></ISSQN>",
          "<ISSQNtot><vISS>0.50</vISS><dCompet></dCompet></ISSQNtot>"},
         {"<ICMS>"}, "ID:W22a/dCompet(Data da Prestação do Serviço) - Nenhum valor informado."},
    };
    for (const auto& c : nfe55) Conferir(c, 55);
    // The duplicates are cleared because the expected fragment closes cobr right after fat. With
    // the option off, an invoice holding just a number leaves out the zero amounts, unlike the
    // vDesc of 0.00 in the table above.
    const Caso semObrigatorios{"fatura só com número", [](TNFe& n) { n.Cobr.Fat = TFat{}; n.Cobr.Fat.nFat = "9"; n.Cobr.Dup.Clear(); },
                               {"<cobr><fat><nFat>9</nFat></fat></cobr>"}};
    Conferir(semObrigatorios, 55, [](TNFeXmlWriter& w) { w.Opcoes().CamposFatObrigatorios = false; });

    // An authorisation code alone does not create a card group, whereas an intermediary known only
    // by its identifier is written with an empty CNPJ. In layout 3.10 the change of 1 is in the
    // model but not in the text. The payment added there sets just its amount, so its tPag of 01
    // is the default of a new entry.
    const Caso nfce[] = {
        {"dinheiro sem indicador", [](TNFe&) {}, {"<pag><detPag><tPag>01</tPag><vPag>9.00</vPag></detPag></pag>"}, {"indPag", "vTroco"}},
        {"cartão não informado não escreve card", [](TNFe& n) { n.pag[0].cAut = "1"; }, {"<detPag>"}, {"<card>"}},
        {"intermediador sem CNPJ", [](TNFe& n) { n.infIntermed.idCadIntTran = "loja-123"; },
         {"<infIntermed><CNPJ></CNPJ><idCadIntTran>loja-123</idCadIntTran></infIntermed>"}},
        {"layout 3.10: um pag por pagamento, sem troco", [](TNFe& n) { n.infNFe.Versao = 3.10; n.pag.New().vPag = C("1"); n.pag.vTroco = C("1"); },
         {"</total><transp><modFrete>9</modFrete></transp><pag><tPag>01</tPag><vPag>9.00</vPag></pag><pag><tPag>01</tPag><vPag>1.00</vPag></pag>"},
         {"vTroco", "detPag", "infRespTec"}},
    };
    for (const auto& c : nfce) Conferir(c, 65);
}
