// Items of the NF-e reader: det with its product groups (I to L), the item
// taxes (M to U) and the IBS/CBS/IS groups of the reform (UB).
#include <string>

#include "nfe/KitNFe.XmlReader.h"
#include "nfe/KitNFe.XmlReader.Util.h"
#include "platform/kit/KitDateText.h"

namespace pdv::nfe {

using namespace pdv::dfe;
using namespace pdv::nfe::leitor;

// Adds one item per det element. The groups are optional, and one that is missing leaves the
// defaults of the new item untouched.
void TNFeXmlReader::LerDet(No n) {
    auto& det = FNFe->Det.New();
    // The item number is the position in the document, not the nItem attribute.
    det.Prod.nItem = FNFe->Det.Count();
    det.infAdProd = Txt(n, "infAdProd");
    if (No p = Filho(n, "prod")) LerProd(p, det.Prod);
    if (No i = Filho(n, "imposto")) LerImposto(i, det.Imposto);
    // The percentage belongs to impostoDevol itself, but the returned IPI value is one level
    // deeper, in its IPI child.
    if (No dv = Filho(n, "impostoDevol")) {
        det.pDevol = Dec(dv, "pDevol");
        if (No ipi = Filho(dv, "IPI")) det.vIPIDevol = Dec(ipi, "vIPIDevol");
    }
    if (No obs = Filho(n, "obsItem")) {
        // Handles both obsCont and obsFisco, each optional. xCampo is an attribute while xTexto is
        // an element, and a missing attribute leaves xCampo as it was.
        auto lerObs = [](No o, TobsItem& alvo) {
            if (!o) return;
            if (TemAtributo(o, "xCampo")) alvo.xCampo = Atributo(o, "xCampo");
            alvo.xTexto = Txt(o, "xTexto");
        };
        lerObs(Filho(obs, "obsCont"), det.obsCont);
        lerObs(Filho(obs, "obsFisco"), det.obsFisco);
    }
    // vItem is a child of det and not of prod, which is why LerProd does not read it.
    det.vItem = Dec(n, "vItem");
    if (No r = Filho(n, "DFeReferenciado")) {
        det.DFeReferenciado.chaveAcesso = Txt(r, "chaveAcesso");
        det.DFeReferenciado.nItem = Int(r, "nItem");
    }
}

// Plain fields are always assigned. Most repeated groups are first collected and the old list
// cleared only if the document brings at least one, so an item without the group leaves its list
// alone.
void TNFeXmlReader::LerProd(No n, TProd& p) {
    p.cProd = Txt(n, "cProd");
    p.cEAN = Txt(n, "cEAN");
    p.cBarra = Txt(n, "cBarra");
    p.xProd = Txt(n, "xProd");
    p.NCM = Txt(n, "NCM");
    p.CEST = Txt(n, "CEST");
    // When Desde4() is false these tags are not looked at, and the fields and the credit list keep
    // their defaults.
    if (Desde4()) {
        p.indEscala = PDV_CONV(StrToIndEscala, Txt(n, "indEscala"));
        p.CNPJFab = Txt(n, "CNPJFab");
        p.cBenef = Txt(n, "cBenef");
        for (No g : Filhos(n, "gCred")) {
            auto& c = p.CredPresumido.New();
            c.cCredPresumido = TxtNs(g, "cCredPresumido");
            c.pCredPresumido = DecNs(g, "pCredPresumido", tcDe4);
            c.vCredPresumido = DecNs(g, "vCredPresumido");
        }
    }
    p.tpCredPresIBSZFM = StrToTpCredPresIBSZFM(Txt(n, "tpCredPresIBSZFM"));
    p.EXTIPI = Txt(n, "EXTIPI");
    p.CFOP = ConteudoDoNo(Filho(n, "CFOP"), tcEsp).AsString();
    p.uCom = Txt(n, "uCom");
    // The type code sets the precision: quantities use tcDe4 and unit prices tcDe10, while totals
    // take the default of Dec. Dropping the code here could lose digits of a price.
    p.qCom = Dec(n, "qCom", tcDe4);
    p.vUnCom = Dec(n, "vUnCom", tcDe10);
    p.vProd = Dec(n, "vProd");
    p.cEANTrib = Txt(n, "cEANTrib");
    p.cBarraTrib = Txt(n, "cBarraTrib");
    p.uTrib = Txt(n, "uTrib");
    p.qTrib = Dec(n, "qTrib", tcDe4);
    p.vUnTrib = Dec(n, "vUnTrib", tcDe10);
    p.vFrete = Dec(n, "vFrete");
    p.vSeg = Dec(n, "vSeg");
    p.vDesc = Dec(n, "vDesc");
    p.vOutro = Dec(n, "vOutro");
    p.IndTot = PDV_CONV(StrToIndTot, Txt(n, "indTot"));
    p.xPed = Txt(n, "xPed");
    p.nItemPed = Txt(n, "nItemPed");
    p.nRECOPI = Txt(n, "nRECOPI");
    p.nFCI = Txt(n, "nFCI");
    p.indBemMovelUsado = PDV_CONV(StrToIndicadorEx, Txt(n, "indBemMovelUsado"));
    // Each NVE element holds the value as its own text, so the node's content is read and not a
    // child tag. Entries are added without clearing the list first.
    for (No v : Filhos(n, "NVE")) p.NVE.New().NVE = ConteudoDoNo(v, tcStr).AsString();

    const auto dis = Filhos(n, "DI");
    // Clearing only when there is something to read keeps a document without import declarations
    // from touching the list.
    if (!dis.empty()) p.DI.Clear();
    for (No d : dis) {
        auto& di = p.DI.New();
        di.nDi = Txt(d, "nDI");
        di.dDi = Data(d, "dDI");
        di.xLocDesemb = Txt(d, "xLocDesemb");
        di.UFDesemb = Txt(d, "UFDesemb");
        di.dDesemb = Data(d, "dDesemb");
        // Going through an integer normalises the code: both 01 and 1 reach the converter as 1.
        // tpIntermedio is treated the same way.
        di.tpViaTransp = PDV_CONV(StrToTipoViaTransp, std::to_string(Int(d, "tpViaTransp")));
        di.vAFRMM = Dec(d, "vAFRMM");
        di.tpIntermedio = PDV_CONV(StrToTipoIntermedio, std::to_string(Int(d, "tpIntermedio")));
        di.CNPJ = ObterCNPJCPF(d);
        di.UFTerceiro = Txt(d, "UFTerceiro");
        di.cExportador = Txt(d, "cExportador");
        di.adi.Clear();
        // The additions belong to the declaration just created, so they are searched under d and
        // not under the product.
        for (No a : Filhos(d, "adi")) {
            auto& ad = di.adi.New();
            ad.nAdicao = Int(a, "nAdicao");
            // The field is nSeqAdi but the tag is nSeqAdic; the tag spelling is what counts for
            // the document.
            ad.nSeqAdi = Int(a, "nSeqAdic");
            ad.cFabricante = Txt(a, "cFabricante");
            ad.vDescDI = Dec(a, "vDescDI");
            ad.nDraw = Txt(a, "nDraw");
        }
    }
    const auto exps = Filhos(n, "detExport");
    if (!exps.empty()) p.detExport.Clear();
    for (No e : exps) {
        auto& x = p.detExport.New();
        x.nDraw = Txt(e, "nDraw");
        // exportInd is present only for some exports. Without it the item keeps only nDraw, and
        // nRE, chNFe and qExport stay at their defaults.
        if (No ind = Filho(e, "exportInd")) {
            x.nRE = Txt(ind, "nRE");
            x.chNFe = Txt(ind, "chNFe");
            x.qExport = Dec(ind, "qExport", tcDe4);
        }
    }
    // Batch quantities use tcDe3 here and in med below, unlike the tcDe4 of the product
    // quantities.
    const auto rastros = Filhos(n, "rastro");
    if (!rastros.empty()) p.rastro.Clear();
    for (No r : rastros) {
        auto& x = p.rastro.New();
        x.nLote = Txt(r, "nLote");
        x.qLote = Dec(r, "qLote", tcDe3);
        x.dFab = Data(r, "dFab");
        x.dVal = Data(r, "dVal");
        x.cAgreg = Txt(r, "cAgreg");
    }
    // A single group, so it fills the embedded record and not a list. Some names differ from the
    // tags in case only (tpOP from tpOp, Cilin from cilin); XML names are case-sensitive, so keep
    // the tags exactly as written.
    if (No v = Filho(n, "veicProd")) {
        auto& x = p.veicProd;
        x.tpOP = PDV_CONV(StrToTipoOperacao, Txt(v, "tpOp"));
        x.chassi = Txt(v, "chassi");
        x.cCor = Txt(v, "cCor");
        x.xCor = Txt(v, "xCor");
        x.pot = Txt(v, "pot");
        x.Cilin = Txt(v, "cilin");
        x.pesoL = Txt(v, "pesoL");
        x.pesoB = Txt(v, "pesoB");
        x.nSerie = Txt(v, "nSerie");
        x.tpComb = Txt(v, "tpComb");
        x.nMotor = Txt(v, "nMotor");
        x.CMT = Txt(v, "CMT");
        x.dist = Txt(v, "dist");
        x.anoMod = Int(v, "anoMod");
        x.anoFab = Int(v, "anoFab");
        x.tpPint = Txt(v, "tpPint");
        x.tpVeic = Int(v, "tpVeic");
        x.espVeic = Int(v, "espVeic");
        x.VIN = Txt(v, "VIN");
        x.condVeic = PDV_CONV(StrToCondicaoVeiculo, Txt(v, "condVeic"));
        x.cMod = Txt(v, "cMod");
        x.cCorDENATRAN = Txt(v, "cCorDENATRAN");
        x.lota = Int(v, "lota");
        x.tpRest = Int(v, "tpRest");
    }
    const auto meds = Filhos(n, "med");
    if (!meds.empty()) p.med.Clear();
    for (No m : meds) {
        auto& x = p.med.New();
        x.cProdANVISA = Txt(m, "cProdANVISA");
        x.xMotivoIsencao = Txt(m, "xMotivoIsencao");
        x.nLote = Txt(m, "nLote");
        x.qLote = Dec(m, "qLote", tcDe3);
        x.dFab = Data(m, "dFab");
        x.dVal = Data(m, "dVal");
        x.vPMC = Dec(m, "vPMC");
    }
    const auto armas = Filhos(n, "arma");
    if (!armas.empty()) p.arma.Clear();
    for (No a : armas) {
        auto& x = p.arma.New();
        x.tpArma = PDV_CONV(StrToTipoArma, Txt(a, "tpArma"));
        x.nSerie = Txt(a, "nSerie");
        x.nCano = Txt(a, "nCano");
        x.descr = Txt(a, "descr");
    }
    // At most one fuel group is read per product, and LerComb fills the record that is already
    // part of p.
    if (No c = Filho(n, "comb")) LerComb(c, p.comb);
}

void TNFeXmlReader::LerComb(No n, TComb& c) {
    c.cProdANP = Int(n, "cProdANP");
    // L102a is pMixGN in layout 4.00; older stored files carry it as qMixGN.
    c.pMixGN = Dec(n, Filho(n, "pMixGN") ? "pMixGN" : "qMixGN", tcDe4);
    c.descANP = Txt(n, "descANP");
    c.pGLP = Dec(n, "pGLP", tcDe4);
    c.pGNn = Dec(n, "pGNn", tcDe4);
    c.pGNi = Dec(n, "pGNi", tcDe4);
    c.vPart = Dec(n, "vPart");
    c.CODIF = ConteudoDoNo(Filho(n, "CODIF"), tcEsp).AsString();
    c.qTemp = Dec(n, "qTemp", tcDe4);
    // The two tags differ only in the case of the C. UFCons of the fuel group goes to c.UFcons,
    // and the other spelling to the ICMSCons record, where the group of that name can still
    // replace it below.
    c.UFcons = Txt(n, "UFCons");
    c.ICMSCons.UFcons = Txt(n, "UFcons");
    if (No g = Filho(n, "CIDE")) {
        c.CIDE.qBCProd = Dec(g, "qBCProd", tcDe4);
        c.CIDE.vAliqProd = Dec(g, "vAliqProd", tcDe4);
        c.CIDE.vCIDE = Dec(g, "vCIDE");
    }
    if (No g = Filho(n, "encerrante")) {
        c.encerrante.nBico = Int(g, "nBico");
        c.encerrante.nBomba = Int(g, "nBomba");
        c.encerrante.nTanque = Int(g, "nTanque");
        c.encerrante.vEncIni = Dec(g, "vEncIni", tcDe3);
        c.encerrante.vEncFin = Dec(g, "vEncFin", tcDe3);
    }
    c.pBio = Dec(n, "pBio", tcDe4);
    // One entry for each origin of the fuel, appended without clearing. The shares in pOrig are
    // stored as written, and nothing checks that they add up to 100.
    for (No o : Filhos(n, "origComb")) {
        auto& x = c.origComb.New();
        x.indImport = PDV_CONV(StrToIndImport, Txt(o, "indImport"));
        x.cUFOrig = Int(o, "cUFOrig");
        x.pOrig = Dec(o, "pOrig", tcDe4);
    }
    // The three ICMS groups of the fuel are independent of each other, so each has its own test.
    if (No g = Filho(n, "ICMSComb")) {
        c.ICMS.vBCICMS = Dec(g, "vBCICMS");
        c.ICMS.vICMS = Dec(g, "vICMS");
        c.ICMS.vBCICMSST = Dec(g, "vBCICMSST");
        c.ICMS.vICMSST = Dec(g, "vICMSST");
    }
    if (No g = Filho(n, "ICMSInter")) {
        c.ICMSInter.vBCICMSSTDest = Dec(g, "vBCICMSSTDest");
        c.ICMSInter.vICMSSTDest = Dec(g, "vICMSSTDest");
    }
    // Must stay after the first assignment of ICMSCons.UFcons: when the group exists, its own
    // state is the one that remains.
    if (No g = Filho(n, "ICMSCons")) {
        c.ICMSCons.vBCICMSSTCons = Dec(g, "vBCICMSSTCons");
        c.ICMSCons.vICMSSTCons = Dec(g, "vICMSSTCons");
        c.ICMSCons.UFcons = Txt(g, "UFCons");
    }
}

// ---- item taxes ---------------------------------------------------------------

void TNFeXmlReader::LerImposto(No n, TImposto& imp) {
    // Each tax sits in a child group of its own. Values are copied as the document states them;
    // nothing is recalculated, and a missing group leaves that tax at its defaults.
    imp.vTotTrib = Dec(n, "vTotTrib");
    if (No icms = Filho(n, "ICMS")) {
        // The group name varies with the tax situation, so all 21 names are tried. A document
        // normally carries one; if several matched, the last in this table would win, since
        // LerICMS assigns nearly every field. A new ICMS form must be added here or its values are
        // skipped.
        static constexpr const char* grupos[] = {
            "ICMS00", "ICMS02", "ICMS10", "ICMS15", "ICMS20", "ICMS30", "ICMS40",
            "ICMS51", "ICMS53", "ICMS60", "ICMS61", "ICMS70", "ICMS90", "ICMSSN101",
            "ICMSSN102", "ICMSSN201", "ICMSSN202", "ICMSSN500", "ICMSSN900", "ICMSPart", "ICMSST"};
        for (const char* g : grupos)
            if (No x = Filho(icms, g)) LerICMS(x, imp.ICMS);
        // The sharing (partilha) and ST-repasse groups carry the plain CST in
        // the document; the model tells them apart.
        auto& cst = imp.ICMS.CST;
        // Runs after the loop because LerICMS has just written the plain code. A CST of 10 inside
        // ICMSPart becomes cstPart10, and 41 inside ICMSST becomes cstRep41; other codes stay as
        // they are.
        if (FilhoNs(icms, "ICMSPart")) {
            if (cst == cst10) cst = cstPart10;
            else if (cst == cst90) cst = cstPart90;
        } else if (FilhoNs(icms, "ICMSST")) {
            if (cst == cst41) cst = cstRep41;
            else if (cst == cst60) cst = cstRep60;
        }
    }
    // A sibling of the ICMS group, so it is searched under imposto and can accompany any ICMS
    // form.
    if (No g = Filho(n, "ICMSUFDest")) {
        auto& u = imp.ICMSUFDest;
        u.vBCUFDest = Dec(g, "vBCUFDest");
        u.vBCFCPUFDest = Dec(g, "vBCFCPUFDest");
        u.pFCPUFDest = Dec(g, "pFCPUFDest");
        u.pICMSUFDest = Dec(g, "pICMSUFDest");
        u.pICMSInter = Dec(g, "pICMSInter");
        u.pICMSInterPart = Dec(g, "pICMSInterPart");
        u.vFCPUFDest = Dec(g, "vFCPUFDest");
        u.vICMSUFDest = Dec(g, "vICMSUFDest");
        u.vICMSUFRemet = Dec(g, "vICMSUFRemet");
    }
    if (No g = Filho(n, "IPI")) {
        auto& ipi = imp.IPI;
        ipi.clEnq = Txt(g, "clEnq");
        ipi.CNPJProd = Txt(g, "CNPJProd");
        ipi.cSelo = Txt(g, "cSelo");
        ipi.qSelo = Int(g, "qSelo");
        ipi.cEnq = Txt(g, "cEnq");
        // Starting value when neither IPITrib nor IPINT follows: ipi53 for an entry, ipi03
        // otherwise. It depends on Ide.tpNF, so the identification group must be read before the
        // items.
        ipi.CST = FNFe->Ide.tpNF == tnEntrada ? ipi53 : ipi03;
        if (No t = Filho(g, "IPITrib")) {
            ipi.CST = PDV_CONV(StrToCSTIPI, Txt(t, "CST"));
            ipi.vBC = Dec(t, "vBC");
            ipi.qUnid = Dec(t, "qUnid", tcDe4);
            ipi.vUnid = Dec(t, "vUnid", tcDe4);
            ipi.pIPI = Dec(t, "pIPI");
            ipi.vIPI = Dec(t, "vIPI");
        }
        // The untaxed form carries only the CST; base, rate and value are left at their defaults.
        if (No t = Filho(g, "IPINT")) ipi.CST = PDV_CONV(StrToCSTIPI, Txt(t, "CST"));
    }
    if (No g = Filho(n, "II")) {
        imp.II.vBc = Dec(g, "vBC");
        imp.II.vDespAdu = Dec(g, "vDespAdu");
        imp.II.vII = Dec(g, "vII");
        imp.II.vIOF = Dec(g, "vIOF");
    }
    // The four forms write to the same record. Aliq brings base and percentage, Qtde brings
    // quantity and rate per unit, and NT brings only the code, so the CST tells which of the
    // fields have a meaning.
    if (No g = Filho(n, "PIS")) {
        auto& pis = imp.PIS;
        if (No f = Filho(g, "PISAliq")) {
            pis.CST = PDV_CONV(StrToPISCST, Txt(f, "CST"));
            pis.vBC = Dec(f, "vBC");
            pis.pPIS = Dec(f, "pPIS");
            pis.vPIS = Dec(f, "vPIS");
        }
        if (No f = Filho(g, "PISQtde")) {
            pis.CST = PDV_CONV(StrToPISCST, Txt(f, "CST"));
            pis.qBCProd = Dec(f, "qBCProd", tcDe4);
            pis.vAliqProd = Dec(f, "vAliqProd", tcDe4);
            pis.vPIS = Dec(f, "vPIS");
        }
        if (No f = Filho(g, "PISNT")) pis.CST = PDV_CONV(StrToPISCST, Txt(f, "CST"));
        // This form may be charged either way, so both pairs are read. A document with vBC and
        // pPIS leaves qBCProd and vAliqProd without a tag to read, and the other way round.
        if (No f = Filho(g, "PISOutr")) {
            pis.CST = PDV_CONV(StrToPISCST, Txt(f, "CST"));
            pis.vBC = Dec(f, "vBC");
            pis.pPIS = Dec(f, "pPIS");
            pis.qBCProd = Dec(f, "qBCProd", tcDe4);
            pis.vAliqProd = Dec(f, "vAliqProd", tcDe4);
            pis.vPIS = Dec(f, "vPIS");
        }
    }
    // Separate group beside PIS, with no CST of its own. Both ways of charging are read here as
    // well, and indSomaPISST comes along as its own indicator.
    if (No g = Filho(n, "PISST")) {
        auto& s = imp.PISST;
        s.vBc = Dec(g, "vBC");
        s.pPis = Dec(g, "pPIS");
        s.qBCProd = Dec(g, "qBCProd", tcDe4);
        s.vAliqProd = Dec(g, "vAliqProd", tcDe4);
        s.vPIS = Dec(g, "vPIS");
        s.indSomaPISST = PDV_CONV(StrToIndSomaPISST, Txt(g, "indSomaPISST"));
    }
    // Mirrors the PIS block form by form; a layout change to one usually has to be made in the
    // other too.
    if (No g = Filho(n, "COFINS")) {
        auto& cof = imp.COFINS;
        if (No f = Filho(g, "COFINSAliq")) {
            cof.CST = PDV_CONV(StrToCOFINSCST, Txt(f, "CST"));
            cof.vBC = Dec(f, "vBC");
            cof.pCOFINS = Dec(f, "pCOFINS");
            cof.vCOFINS = Dec(f, "vCOFINS");
        }
        if (No f = Filho(g, "COFINSQtde")) {
            cof.CST = PDV_CONV(StrToCOFINSCST, Txt(f, "CST"));
            cof.qBCProd = Dec(f, "qBCProd", tcDe4);
            cof.vAliqProd = Dec(f, "vAliqProd", tcDe4);
            cof.vCOFINS = Dec(f, "vCOFINS");
        }
        if (No f = Filho(g, "COFINSNT")) cof.CST = PDV_CONV(StrToCOFINSCST, Txt(f, "CST"));
        if (No f = Filho(g, "COFINSOutr")) {
            cof.CST = PDV_CONV(StrToCOFINSCST, Txt(f, "CST"));
            cof.vBC = Dec(f, "vBC");
            cof.pCOFINS = Dec(f, "pCOFINS");
            cof.qBCProd = Dec(f, "qBCProd", tcDe4);
            cof.vAliqProd = Dec(f, "vAliqProd", tcDe4);
            cof.vCOFINS = Dec(f, "vCOFINS");
        }
    }
    // Counterpart of PISST, again with both the percentage and the quantity pair.
    if (No g = Filho(n, "COFINSST")) {
        auto& s = imp.COFINSST;
        s.vBC = Dec(g, "vBC");
        s.pCOFINS = Dec(g, "pCOFINS");
        s.qBCProd = Dec(g, "qBCProd", tcDe4);
        s.vAliqProd = Dec(g, "vAliqProd", tcDe4);
        s.vCOFINS = Dec(g, "vCOFINS");
        s.indSomaCOFINSST = PDV_CONV(StrToIndSomaCOFINSST, Txt(g, "indSomaCOFINSST"));
    }
    // Service tax, with cMunFG and cMun read as two separate municipality codes, each as a number.
    if (No g = Filho(n, "ISSQN")) {
        auto& s = imp.ISSQN;
        s.vBC = Dec(g, "vBC");
        s.vAliq = Dec(g, "vAliq");
        s.vISSQN = Dec(g, "vISSQN");
        s.cMunFG = Int(g, "cMunFG");
        s.cListServ = Txt(g, "cListServ");
        s.cSitTrib = PDV_CONV(StrToISSQNcSitTrib, Txt(g, "cSitTrib"));
        s.vDeducao = Dec(g, "vDeducao");
        s.vOutro = Dec(g, "vOutro");
        s.vDescIncond = Dec(g, "vDescIncond");
        s.vDescCond = Dec(g, "vDescCond");
        s.vISSRet = Dec(g, "vISSRet");
        s.indISS = PDV_CONV(StrToIndISS, Txt(g, "indISS"));
        s.cServico = Txt(g, "cServico");
        s.cMun = Int(g, "cMun");
        s.cPais = Int(g, "cPais");
        s.nProcesso = Txt(g, "nProcesso");
        s.indIncentivo = PDV_CONV(StrToIndIncFisc, Txt(g, "indIncentivo"));
    }
    // The model field is called ISel while the tag is IS.
    if (No g = Filho(n, "IS")) LerIS(g, imp.ISel);
    if (No g = Filho(n, "IBSCBS")) LerIBSCBS(g, imp.IBSCBS);
}

// One reader for every ICMS form: what the form doesn't carry reads empty.
void TNFeXmlReader::LerICMS(No n, TICMS& c) {
    c.orig = PDV_CONV(StrToOrig, Txt(n, "orig"));
    // A form carries either CST or CSOSN, and the converter of the other one is given an empty
    // text. Neither field alone therefore shows which of the two the document had.
    c.CST = PDV_CONV(StrToICMSCST, Txt(n, "CST"));
    c.CSOSN = PDV_CONV(StrToCSOSN, Txt(n, "CSOSN"));
    c.modBC = PDV_CONV(StrToModBC, Txt(n, "modBC"));
    c.pRedBC = Dec(n, "pRedBC");
    c.vBC = Dec(n, "vBC");
    c.pICMS = Dec(n, "pICMS");
    c.vICMSOp = Dec(n, "vICMSOp");
    c.pDif = Dec(n, "pDif", tcDe4);
    c.vICMSDif = Dec(n, "vICMSDif");
    c.vICMS = Dec(n, "vICMS");
    c.vBCFCP = Dec(n, "vBCFCP");
    c.pFCP = Dec(n, "pFCP");
    c.vFCP = Dec(n, "vFCP");
    c.modBCST = PDV_CONV(StrToModBCST, Txt(n, "modBCST"));
    c.pMVAST = Dec(n, "pMVAST");
    c.pRedBCST = Dec(n, "pRedBCST");
    c.vBCST = Dec(n, "vBCST");
    c.pICMSST = Dec(n, "pICMSST");
    c.vICMSST = Dec(n, "vICMSST");
    c.vBCFCPST = Dec(n, "vBCFCPST");
    c.pFCPST = Dec(n, "pFCPST");
    c.vFCPST = Dec(n, "vFCPST");
    c.UFST = Txt(n, "UFST");
    c.pBCOp = Dec(n, "pBCOp");
    c.vBCSTRet = Dec(n, "vBCSTRet");
    c.vICMSSTRet = Dec(n, "vICMSSTRet");
    c.vICMSDeson = Dec(n, "vICMSDeson");
    c.vBCFCPSTRet = Dec(n, "vBCFCPSTRet");
    c.pFCPSTRet = Dec(n, "pFCPSTRet");
    c.vFCPSTRet = Dec(n, "vFCPSTRet");
    c.pST = Dec(n, "pST", tcDe4);
    c.motDesICMS = PDV_CONV(StrToMotDesICMS, Txt(n, "motDesICMS"));
    c.pCredSN = Dec(n, "pCredSN");
    c.vCredICMSSN = Dec(n, "vCredICMSSN");
    c.vBCSTDest = Dec(n, "vBCSTDest");
    c.vICMSSTDest = Dec(n, "vICMSSTDest");
    c.pRedBCEfet = Dec(n, "pRedBCEfet");
    c.vBCEfet = Dec(n, "vBCEfet");
    c.pICMSEfet = Dec(n, "pICMSEfet");
    c.vICMSEfet = Dec(n, "vICMSEfet");
    c.vICMSSubstituto = Dec(n, "vICMSSubstituto");
    c.vICMSSTDeson = Dec(n, "vICMSSTDeson");
    // Uses the same converter as motDesICMS, since both reasons come from one code list.
    c.motDesICMSST = PDV_CONV(StrToMotDesICMS, Txt(n, "motDesICMSST"));
    c.pFCPDif = Dec(n, "pFCPDif", tcDe4);
    c.vFCPDif = Dec(n, "vFCPDif");
    c.vFCPEfet = Dec(n, "vFCPEfet");
    // The adRem fields are amounts per unit and not percentages: a quantity of 1000 at 1.50 gives
    // 1500.00. The document states the product too, and it is read, not computed.
    c.adRemICMS = Dec(n, "adRemICMS", tcDe4);
    c.vICMSMono = Dec(n, "vICMSMono");
    c.adRemICMSReten = Dec(n, "adRemICMSReten", tcDe4);
    c.vICMSMonoReten = Dec(n, "vICMSMonoReten");
    c.vICMSMonoDif = Dec(n, "vICMSMonoDif");
    c.adRemICMSRet = Dec(n, "adRemICMSRet", tcDe4);
    c.vICMSMonoRet = Dec(n, "vICMSMonoRet");
    c.qBCMono = Dec(n, "qBCMono");
    c.qBCMonoReten = Dec(n, "qBCMonoReten");
    c.pRedAdRem = Dec(n, "pRedAdRem");
    // The reason is converted only when there is a reduction, so pRedAdRem has to be read first.
    // With a zero reduction motRedAdRem keeps its earlier value.
    if (!c.pRedAdRem.isZero()) c.motRedAdRem = PDV_CONV(StrToMotRedAdRem, Txt(n, "motRedAdRem"));
    c.qBCMonoRet = Dec(n, "qBCMonoRet");
    c.vICMSMonoOp = Dec(n, "vICMSMonoOp");
    // Three outcomes: 1 gives tieSim, 0 gives tieNao, and anything else, a missing tag included,
    // gives tieNenhum. That keeps "not stated" apart from an explicit no.
    const std::string deduz = Txt(n, "indDeduzDeson");
    c.indDeduzDeson = deduz == "1" ? tieSim : deduz == "0" ? tieNao : tieNenhum;
    c.cBenefRBC = Txt(n, "cBenefRBC");
}

// ---- reform groups of an item (UB) ---------------------------------------------

void TNFeXmlReader::LerIS(No n, TgIS& s) {
    // Situation and classification stay as text here, while the CST of the IBSCBS group is
    // converted to an enum.
    s.CSTIS = Txt(n, "CSTIS");
    s.cClassTribIS = Txt(n, "cClassTribIS");
    s.vBCIS = Dec(n, "vBCIS");
    // The percentage and the specific rate are both read; the specific one goes with uTrib and
    // qTrib below.
    s.pIS = Dec(n, "pIS");
    s.pISEspec = Dec(n, "pISEspec");
    s.uTrib = Txt(n, "uTrib");
    s.qTrib = Dec(n, "qTrib", tcDe4);
    s.vIS = Dec(n, "vIS");
}

namespace {

// competApur (AAAA-MM) is the first day of that month.
pdv::TDateTime LerCompetencia(No n) {
    return pdv::StrToDateTimeFormato(Txt(n, "competApur") + "-01", "YYYY/MM/DD");
}

// The state IBS, municipal IBS and CBS groups share their subgroups but name the rate and the
// value differently, so the caller passes those two as member pointers with their tags. G must
// have gDif, gDevTrib and gRed. A null node returns at once, which lets callers pass the result of
// Filho directly.
template <class G>
void LerAliquotaIBSCBS(No n, G& g, pdv::Currency G::*aliquota, const char* tagAliq, pdv::Currency G::*valor,
                       const char* tagValor) {
    if (!n) return;
    g.*aliquota = Dec(n, tagAliq, tcDe4);
    if (No d = Filho(n, "gDif")) {
        g.gDif.pDif = Dec(d, "pDif", tcDe4);
        g.gDif.vDif = Dec(d, "vDif");
    }
    if (No d = Filho(n, "gDevTrib")) g.gDevTrib.vDevTrib = Dec(d, "vDevTrib");
    // Reduction and effective rate are both taken from the document. For example, a rate of 17.7
    // reduced by 60 percent should come with an effective rate of 7.08, but this is not checked.
    if (No d = Filho(n, "gRed")) {
        g.gRed.pRedAliq = Dec(d, "pRedAliq", tcDe4);
        g.gRed.pAliqEfet = Dec(d, "pAliqEfet", tcDe4);
    }
    g.*valor = Dec(n, tagValor);
}

// Serves the IBS and the CBS half of gCredPresOper. With a null node the record stays as it was.
void LerCredPres(No n, TgIBSCBSCredPres& c) {
    if (!n) return;
    c.pCredPres = Dec(n, "pCredPres", tcDe4);
    c.vCredPres = Dec(n, "vCredPres");
    c.vCredPresCondSus = Dec(n, "vCredPresCondSus");
}

}  // namespace

// CST and classification apply to the whole item. The groups after them are optional and tested
// one by one, so their order in the code does not matter.
void TNFeXmlReader::LerIBSCBS(No n, TIBSCBS& ib) {
    ib.CST = StrToCSTIBSCBS(Txt(n, "CST"));
    ib.cClassTrib = Txt(n, "cClassTrib");
    ib.indDoacao = PDV_CONV(StrToIndicadorEx, Txt(n, "indDoacao"));
    if (No g = Filho(n, "gIBSCBS")) {
        auto& x = ib.gIBSCBS;
        x.vBC = Dec(g, "vBC", tcDe4);
        LerAliquotaIBSCBS(Filho(g, "gIBSUF"), x.gIBSUF, &TgIBSUF::pIBSUF, "pIBSUF", &TgIBSUF::vIBSUF, "vIBSUF");
        LerAliquotaIBSCBS(Filho(g, "gIBSMun"), x.gIBSMun, &TgIBSMun::pIBSMun, "pIBSMun", &TgIBSMun::vIBSMun,
                          "vIBSMun");
        // The IBS total of the item, read from its own tag and not added up from the state and
        // municipal values above.
        x.vIBS = Dec(g, "vIBS");
        LerAliquotaIBSCBS(Filho(g, "gCBS"), x.gCBS, &TgCBS::pCBS, "pCBS", &TgCBS::vCBS, "vCBS");
        // Has its own CST and classification, kept apart from ib.CST, with a rate and a value for
        // each of the three shares.
        if (No r = Filho(g, "gTribRegular")) {
            auto& t = x.gTribRegular;
            t.CSTReg = StrToCSTIBSCBS(Txt(r, "CSTReg"));
            t.cClassTribReg = Txt(r, "cClassTribReg");
            t.pAliqEfetRegIBSUF = Dec(r, "pAliqEfetRegIBSUF", tcDe4);
            t.vTribRegIBSUF = Dec(r, "vTribRegIBSUF");
            t.pAliqEfetRegIBSMun = Dec(r, "pAliqEfetRegIBSMun", tcDe4);
            t.vTribRegIBSMun = Dec(r, "vTribRegIBSMun");
            t.pAliqEfetRegCBS = Dec(r, "pAliqEfetRegCBS", tcDe4);
            t.vTribRegCBS = Dec(r, "vTribRegCBS");
        }
        // Same three shares as above, but without a situation code.
        if (No r = Filho(g, "gTribCompraGov")) {
            auto& t = x.gTribCompraGov;
            t.pAliqIBSUF = Dec(r, "pAliqIBSUF", tcDe4);
            t.vTribIBSUF = Dec(r, "vTribIBSUF");
            t.pAliqIBSMun = Dec(r, "pAliqIBSMun", tcDe4);
            t.vTribIBSMun = Dec(r, "vTribIBSMun");
            t.pAliqCBS = Dec(r, "pAliqCBS", tcDe4);
            t.vTribCBS = Dec(r, "vTribCBS");
        }
    }
    // Stands beside gIBSCBS and not inside it. The four subgroups repeat the same quantities,
    // rates and values with the suffixes Reten, Ret and Dif on the tags, so a copied line needs
    // its suffix changed in both field and tag.
    if (No g = Filho(n, "gIBSCBSMono")) {
        auto& m = ib.gIBSCBSMono;
        if (No p = Filho(g, "gMonoPadrao")) {
            m.gMonoPadrao.qBCMono = Dec(p, "qBCMono", tcDe4);
            m.gMonoPadrao.adRemIBS = Dec(p, "adRemIBS", tcDe4);
            m.gMonoPadrao.adRemCBS = Dec(p, "adRemCBS", tcDe4);
            m.gMonoPadrao.vIBSMono = Dec(p, "vIBSMono");
            m.gMonoPadrao.vCBSMono = Dec(p, "vCBSMono");
        }
        if (No p = Filho(g, "gMonoReten")) {
            m.gMonoReten.qBCMonoReten = Dec(p, "qBCMonoReten", tcDe4);
            m.gMonoReten.adRemIBSReten = Dec(p, "adRemIBSReten", tcDe4);
            m.gMonoReten.vIBSMonoReten = Dec(p, "vIBSMonoReten");
            m.gMonoReten.adRemCBSReten = Dec(p, "adRemCBSReten", tcDe4);
            m.gMonoReten.vCBSMonoReten = Dec(p, "vCBSMonoReten");
        }
        if (No p = Filho(g, "gMonoRet")) {
            m.gMonoRet.qBCMonoRet = Dec(p, "qBCMonoRet", tcDe4);
            m.gMonoRet.adRemIBSRet = Dec(p, "adRemIBSRet", tcDe4);
            m.gMonoRet.vIBSMonoRet = Dec(p, "vIBSMonoRet");
            m.gMonoRet.adRemCBSRet = Dec(p, "adRemCBSRet", tcDe4);
            m.gMonoRet.vCBSMonoRet = Dec(p, "vCBSMonoRet");
        }
        // The deferral has percentages and values but no quantity.
        if (No p = Filho(g, "gMonoDif")) {
            m.gMonoDif.pDifIBS = Dec(p, "pDifIBS", tcDe4);
            m.gMonoDif.vIBSMonoDif = Dec(p, "vIBSMonoDif");
            m.gMonoDif.pDifCBS = Dec(p, "pDifCBS", tcDe4);
            m.gMonoDif.vCBSMonoDif = Dec(p, "vCBSMonoDif");
        }
        // These totals are children of gIBSCBSMono itself and are read even when none of the
        // subgroups is present.
        m.vTotIBSMonoItem = Dec(g, "vTotIBSMonoItem");
        m.vTotCBSMonoItem = Dec(g, "vTotCBSMonoItem");
    }
    if (No g = Filho(n, "gTransfCred")) {
        ib.gTransfCred.vIBS = Dec(g, "vIBS");
        ib.gTransfCred.vCBS = Dec(g, "vCBS");
    }
    if (No g = Filho(n, "gAjusteCompet")) {
        // The tag gives only year and month: 2026-03 is completed to 2026-03-01 before conversion,
        // so only the month of this date has a meaning.
        ib.gAjusteCompet.competApur = LerCompetencia(g);
        ib.gAjusteCompet.vIBS = Dec(g, "vIBS");
        ib.gAjusteCompet.vCBS = Dec(g, "vCBS");
    }
    if (No g = Filho(n, "gEstornoCred")) {
        ib.gEstornoCred.vIBSEstCred = Dec(g, "vIBSEstCred");
        ib.gEstornoCred.vCBSEstCred = Dec(g, "vCBSEstCred");
    }
    if (No g = Filho(n, "gCredPresOper")) {
        auto& c = ib.gCredPresOper;
        // One base and one code serve both taxes, while rate and credit are given for each. A base
        // of 1000.00 at 5 percent would be stated as a credit of 50.00.
        c.vBCCredPres = Dec(g, "vBCCredPres");
        // The code goes through a converter here, whereas the event reader casts its number to the
        // enum.
        c.cCredPres = StrToCCredPres(Txt(g, "cCredPres"));
        LerCredPres(Filho(g, "gIBSCredPres"), c.gIBSCredPres);
        LerCredPres(Filho(g, "gCBSCredPres"), c.gCBSCredPres);
    }
    // Has its own period and credit type. The product group carries a tpCredPresIBSZFM too, which
    // LerProd stores separately.
    if (No g = Filho(n, "gCredPresIBSZFM")) {
        auto& z = ib.gCredPresIBSZFM;
        z.competApur = LerCompetencia(g);
        z.tpCredPresIBSZFM = StrToTpCredPresIBSZFM(Txt(g, "tpCredPresIBSZFM"));
        z.vCredPresIBSZFM = Dec(g, "vCredPresIBSZFM");
    }
}

}  // namespace pdv::nfe
