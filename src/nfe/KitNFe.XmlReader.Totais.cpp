// Totals (W), transport (X), billing and payment (Y, YA), intermediary (YB),
// additional information (Z), export (ZA), purchase (ZB), sugar cane (ZC),
// technical responsible (ZD) and the agricultural group of the NF-e reader.
#include <string>

#include "nfe/KitNFe.XmlReader.h"
#include "nfe/KitNFe.XmlReader.Util.h"
#include "platform/kit/KitDateText.h"

namespace pdv::nfe {

using namespace pdv::dfe;
using namespace pdv::nfe::leitor;

// Fills the totals of the invoice held in FNFe. A null node returns at once, leaving the existing
// totals untouched. Below that guard each subgroup is optional and tested separately, so an absent
// one keeps whatever its members already held instead of being reset.
void TNFeXmlReader::LerTotal(No n) {
    if (!n) return;
    auto& t = FNFe->Total;
    if (No g = Filho(n, "ICMSTot")) {
        // Every value is looked up under the group node g, not under n, and each tag name matches
        // its member name. The same tag can therefore occur in several groups without clashing:
        // vBC, vPIS, vCOFINS and vOutro are read here and again from ISSQNtot into separate
        // members.
        auto& i = t.ICMSTot;
        i.vBC = Dec(g, "vBC");
        i.vICMS = Dec(g, "vICMS");
        i.vICMSDeson = Dec(g, "vICMSDeson");
        i.vFCPUFDest = Dec(g, "vFCPUFDest");
        i.vICMSUFDest = Dec(g, "vICMSUFDest");
        i.vICMSUFRemet = Dec(g, "vICMSUFRemet");
        i.vFCP = Dec(g, "vFCP");
        i.vBCST = Dec(g, "vBCST");
        i.vST = Dec(g, "vST");
        i.vFCPST = Dec(g, "vFCPST");
        i.vFCPSTRet = Dec(g, "vFCPSTRet");
        i.qBCMono = Dec(g, "qBCMono");
        i.vICMSMono = Dec(g, "vICMSMono");
        i.qBCMonoReten = Dec(g, "qBCMonoReten");
        i.vICMSMonoReten = Dec(g, "vICMSMonoReten");
        i.qBCMonoRet = Dec(g, "qBCMonoRet");
        i.vICMSMonoRet = Dec(g, "vICMSMonoRet");
        i.vProd = Dec(g, "vProd");
        i.vFrete = Dec(g, "vFrete");
        i.vSeg = Dec(g, "vSeg");
        i.vDesc = Dec(g, "vDesc");
        i.vII = Dec(g, "vII");
        i.vIPI = Dec(g, "vIPI");
        i.vIPIDevol = Dec(g, "vIPIDevol");
        i.vPIS = Dec(g, "vPIS");
        i.vCOFINS = Dec(g, "vCOFINS");
        i.vOutro = Dec(g, "vOutro");
        i.vNF = Dec(g, "vNF");
        i.vTotTrib = Dec(g, "vTotTrib");
    }
    if (No g = Filho(n, "ISSQNtot")) {
        auto& s = t.ISSQNtot;
        s.vServ = Dec(g, "vServ");
        s.vBC = Dec(g, "vBC");
        s.vISS = Dec(g, "vISS");
        s.vPIS = Dec(g, "vPIS");
        s.vCOFINS = Dec(g, "vCOFINS");
        // These tags are read only when Desde3() holds. For earlier layouts the members keep their
        // prior values, even if the document happens to contain the tags.
        if (Desde3()) {
            s.dCompet = Data(g, "dCompet");
            s.vDeducao = Dec(g, "vDeducao");
            s.vOutro = Dec(g, "vOutro");
            s.vDescIncond = Dec(g, "vDescIncond");
            s.vDescCond = Dec(g, "vDescCond");
            s.vISSRet = Dec(g, "vISSRet");
            std::string reg = Txt(g, "cRegTrib");
            // An absent or blank cRegTrib is turned into "0" before conversion, so
            // StrToCodigoRegTribISSQN is handed a code instead of empty text. A value that is
            // present, such as "3", passes through unchanged.
            if (reg.empty()) reg.push_back('0');
            s.cRegTrib = PDV_CONV(StrToCodigoRegTribISSQN, reg);
        }
    }
    if (No g = Filho(n, "retTrib")) {
        auto& r = t.retTrib;
        r.vRetPIS = Dec(g, "vRetPIS");
        r.vRetCOFINS = Dec(g, "vRetCOFINS");
        r.vRetCSLL = Dec(g, "vRetCSLL");
        r.vBCIRRF = Dec(g, "vBCIRRF");
        r.vIRRF = Dec(g, "vIRRF");
        r.vBCRetPrev = Dec(g, "vBCRetPrev");
        r.vRetPrev = Dec(g, "vRetPrev");
    }
    if (No g = Filho(n, "ISTot")) t.ISTot.vIS = Dec(g, "vIS");
    if (No g = Filho(n, "IBSCBSTot")) LerIBSCBSTot(g, t.IBSCBSTot);
    // vNFTot sits directly under the total node, beside the groups, so it is read from n on every
    // call that passes the null guard. It is a separate figure from ICMSTot.vNF.
    t.vNFTot = Dec(n, "vNFTot");
}

// Reads the IBS and CBS totals into a structure supplied by the caller. There is no null guard
// here because LerTotal calls it only after finding the IBSCBSTot node; another caller has to make
// the same check.
void TNFeXmlReader::LerIBSCBSTot(No n, TIBSCBSTot& t) {
    t.vBCIBSCBS = Dec(n, "vBCIBSCBS");
    if (No g = Filho(n, "gIBS")) {
        // IBS is split one level deeper than CBS. The state and municipal shares each have their
        // own node with their own vDif and vDevTrib, while the combined vIBS and the presumed
        // credits are read from gIBS itself. The tags are gIBSUF and gIBSMun, but the members
        // carry a Tot suffix.
        if (No u = Filho(g, "gIBSUF")) {
            t.gIBS.gIBSUFTot.vDif = Dec(u, "vDif");
            t.gIBS.gIBSUFTot.vDevTrib = Dec(u, "vDevTrib");
            t.gIBS.gIBSUFTot.vIBSUF = Dec(u, "vIBSUF");
        }
        if (No m = Filho(g, "gIBSMun")) {
            t.gIBS.gIBSMunTot.vDif = Dec(m, "vDif");
            t.gIBS.gIBSMunTot.vDevTrib = Dec(m, "vDevTrib");
            t.gIBS.gIBSMunTot.vIBSMun = Dec(m, "vIBSMun");
        }
        t.gIBS.vIBS = Dec(g, "vIBS");
        t.gIBS.vCredPres = Dec(g, "vCredPres");
        t.gIBS.vCredPresCondSus = Dec(g, "vCredPresCondSus");
    }
    if (No g = Filho(n, "gCBS")) {
        t.gCBS.vDif = Dec(g, "vDif");
        t.gCBS.vDevTrib = Dec(g, "vDevTrib");
        t.gCBS.vCBS = Dec(g, "vCBS");
        t.gCBS.vCredPres = Dec(g, "vCredPres");
        t.gCBS.vCredPresCondSus = Dec(g, "vCredPresCondSus");
    }
    if (No g = Filho(n, "gMono")) {
        t.gMono.vIBSMono = Dec(g, "vIBSMono");
        t.gMono.vCBSMono = Dec(g, "vCBSMono");
        t.gMono.vIBSMonoReten = Dec(g, "vIBSMonoReten");
        t.gMono.vCBSMonoReten = Dec(g, "vCBSMonoReten");
        t.gMono.vIBSMonoRet = Dec(g, "vIBSMonoRet");
        t.gMono.vCBSMonoRet = Dec(g, "vCBSMonoRet");
    }
    if (No g = Filho(n, "gEstornoCred")) {
        t.gEstornoCred.vIBSEstCred = Dec(g, "vIBSEstCred");
        t.gEstornoCred.vCBSEstCred = Dec(g, "vCBSEstCred");
    }
}

// Fills the transport data. The single groups are overwritten only if present, whereas the Reboque
// and Vol lists are always emptied first, so reading into an already filled invoice replaces their
// entries.
void TNFeXmlReader::LerTransp(No n) {
    if (!n) return;
    auto& t = FNFe->Transp;
    t.modFrete = PDV_CONV(StrToModFrete, Txt(n, "modFrete"));
    t.vagao = Txt(n, "vagao");
    t.balsa = Txt(n, "balsa");
    if (No g = Filho(n, "transporta")) {
        t.Transporta.CNPJCPF = ObterCNPJCPF(g);
        t.Transporta.xNome = Txt(g, "xNome");
        t.Transporta.IE = Txt(g, "IE");
        t.Transporta.xEnder = Txt(g, "xEnder");
        t.Transporta.xMun = Txt(g, "xMun");
        t.Transporta.UF = Txt(g, "UF");
    }
    if (No g = Filho(n, "retTransp")) {
        t.retTransp.vServ = Dec(g, "vServ");
        t.retTransp.vBCRet = Dec(g, "vBCRet");
        t.retTransp.pICMSRet = Dec(g, "pICMSRet");
        t.retTransp.vICMSRet = Dec(g, "vICMSRet");
        // CFOP is fetched through ConteudoDoNo and kept as text, unlike cMunFG just below, which
        // is stored as an integer.
        t.retTransp.CFOP = ConteudoDoNo(Filho(g, "CFOP"), tcEsp).AsString();
        t.retTransp.cMunFG = Int(g, "cMunFG");
    }
    if (No g = Filho(n, "veicTransp")) {
        t.veicTransp.placa = Txt(g, "placa");
        t.veicTransp.UF = Txt(g, "UF");
        t.veicTransp.RNTC = Txt(g, "RNTC");
    }
    t.Reboque.Clear();
    for (No r : Filhos(n, "reboque")) {
        auto& x = t.Reboque.New();
        x.placa = Txt(r, "placa");
        x.UF = Txt(r, "UF");
        x.RNTC = Txt(r, "RNTC");
    }
    t.Vol.Clear();
    for (No v : Filhos(n, "vol")) {
        auto& x = t.Vol.New();
        x.qVol = Int(v, "qVol");
        x.esp = Txt(v, "esp");
        x.marca = Txt(v, "marca");
        x.nVol = Txt(v, "nVol");
        // Weights ask for tcDe3 explicitly, while the other decimals in this method rely on the
        // default type of Dec.
        x.pesoL = Dec(v, "pesoL", tcDe3);
        x.pesoB = Dec(v, "pesoB", tcDe3);
        x.Lacres.Clear();
        // Each lacres element holds one seal number, so the tag repeats inside its volume: a vol
        // with three lacres elements yields three entries in that volume's own list.
        for (No l : Filhos(v, "lacres")) x.Lacres.New().nLacre = Txt(l, "nLacre");
    }
}

namespace {

// Fills one payment item from its node. It is a free function because it needs neither the invoice
// nor the layout version: LerCobrPag picks the node, appends the item and passes both, which lets
// the two layouts share this code.
void LerPagamento(No n, TpagCollectionItem& p) {
    p.indPag = StrToIndicadorPagamento(Txt(n, "indPag"));
    p.tPag = PDV_CONV(StrToFormaPagamento, Txt(n, "tPag"));
    p.xPag = Txt(n, "xPag");
    p.vPag = Dec(n, "vPag");
    p.dPag = Data(n, "dPag");
    p.CNPJPag = Txt(n, "CNPJPag");
    p.UFPag = Txt(n, "UFPag");
    // The card data exists only for payments that carry a card node; otherwise these members stay
    // as New() left them. The CNPJ read here comes from inside card and is distinct from CNPJPag,
    // which belongs to the payment itself.
    if (No c = Filho(n, "card")) {
        p.tpIntegra = PDV_CONV(StrToTpIntegra, Txt(c, "tpIntegra"));
        p.CNPJ = Txt(c, "CNPJ");
        p.tBand = PDV_CONV(StrToBandeiraCartao, Txt(c, "tBand"));
        p.cAut = Txt(c, "cAut");
        p.CNPJReceb = Txt(c, "CNPJReceb");
        p.idTermPag = Txt(c, "idTermPag");
    }
}

}  // namespace

// Takes the infNFe node rather than a group node, because billing and payment are siblings beneath
// it and the place of the payment entries depends on the layout.
void TNFeXmlReader::LerCobrPag(No infNFe) {
    if (No cobr = FilhoNs(infNFe, "cobr")) {
        auto& c = FNFe->Cobr;
        if (No f = FilhoNs(cobr, "fat")) {
            c.Fat.nFat = Txt(f, "nFat");
            c.Fat.vOrig = Dec(f, "vOrig");
            c.Fat.vDesc = Dec(f, "vDesc");
            c.Fat.vLiq = Dec(f, "vLiq");
        }
        // The list is emptied only when cobr is present, so a document without billing leaves
        // earlier entries in place.
        c.Dup.Clear();
        for (No d : Filhos(cobr, "dup")) {
            auto& x = c.Dup.New();
            x.nDup = Txt(d, "nDup");
            x.dVenc = Data(d, "dVenc");
            x.vDup = Dec(d, "vDup");
        }
    }
    // Only one branch runs, and Desde4 is tested first, so a document satisfying both checks takes
    // the detPag path. Here one pag node wraps the entries: two detPag children give two items.
    // Clearing comes before the search for pag, so a missing node leaves an empty list. When
    // neither check holds, the payments are not touched.
    if (Desde4()) {
        FNFe->pag.Clear();
        if (No pag = FilhoNs(infNFe, "pag")) {
            // The change amount belongs to the payment list as a whole, not to an item, and is
            // read only in this layout.
            FNFe->pag.vTroco = Dec(pag, "vTroco");
            for (No d : FilhosNs(pag, "detPag")) LerPagamento(d, FNFe->pag.New());
        }
    } else if (Desde3()) {
        // Layout 3.10 repeats pag directly under infNFe.
        FNFe->pag.Clear();
        for (No p : FilhosNs(infNFe, "pag")) LerPagamento(p, FNFe->pag.New());
    }
}

// A null node leaves the additional information as it was, lists included. Otherwise the three
// lists are rebuilt from the document.
void TNFeXmlReader::LerInfAdic(No n) {
    if (!n) return;
    auto& a = FNFe->InfAdic;
    a.infAdFisco = Txt(n, "infAdFisco");
    a.infCpl = Txt(n, "infCpl");
    a.obsCont.Clear();
    for (No o : Filhos(n, "obsCont")) {
        auto& x = a.obsCont.New();
        // The field name is an attribute of the element, while its text is a child node. Without
        // the attribute the entry is still added, and xCampo keeps its initial value.
        if (TemAtributo(o, "xCampo")) x.xCampo = Atributo(o, "xCampo");
        x.xTexto = Txt(o, "xTexto");
    }
    a.obsFisco.Clear();
    for (No o : Filhos(n, "obsFisco")) {
        auto& x = a.obsFisco.New();
        if (TemAtributo(o, "xCampo")) x.xCampo = Atributo(o, "xCampo");
        x.xTexto = Txt(o, "xTexto");
    }
    a.procRef.Clear();
    for (No p : Filhos(n, "procRef")) {
        auto& x = a.procRef.New();
        x.nProc = Txt(p, "nProc");
        x.indProc = PDV_CONV(StrToIndProc, Txt(p, "indProc"));
        x.tpAto = PDV_CONV(StrToTpAto, Txt(p, "tpAto"));
    }
}

// Reads the remaining groups directly under infNFe. They are independent and optional, and a
// missing one leaves its members unchanged.
void TNFeXmlReader::LerRestantes(No infNFe) {
    if (No n = Filho(infNFe, "infIntermed")) {
        FNFe->infIntermed.CNPJ = Txt(n, "CNPJ");
        FNFe->infIntermed.idCadIntTran = Txt(n, "idCadIntTran");
    }
    if (No n = Filho(infNFe, "exporta")) {
        auto& e = FNFe->exporta;
        // The tag is UFEmbarq but the member is UFembarq; the same kind of difference separates
        // the tag forDia from the list fordia below.
        e.UFembarq = Txt(n, "UFEmbarq");
        e.xLocEmbarq = Txt(n, "xLocEmbarq");
        e.UFSaidaPais = Txt(n, "UFSaidaPais");
        e.xLocExporta = Txt(n, "xLocExporta");
        e.xLocDespacho = Txt(n, "xLocDespacho");
    }
    if (No n = Filho(infNFe, "compra")) {
        FNFe->compra.xNEmp = Txt(n, "xNEmp");
        FNFe->compra.xPed = Txt(n, "xPed");
        FNFe->compra.xCont = Txt(n, "xCont");
    }
    if (No n = Filho(infNFe, "cana")) {
        auto& c = FNFe->cana;
        c.safra = Txt(n, "safra");
        c.ref = Txt(n, "ref");
        // Cane quantities are read as tcDe10, here and for each day, while the money values use
        // the default type of Dec.
        c.qTotMes = Dec(n, "qTotMes", tcDe10);
        c.qTotAnt = Dec(n, "qTotAnt", tcDe10);
        c.qTotGer = Dec(n, "qTotGer", tcDe10);
        c.vFor = Dec(n, "vFor");
        c.vTotDed = Dec(n, "vTotDed");
        c.vLiqFor = Dec(n, "vLiqFor");
        c.fordia.Clear();
        for (No f : Filhos(n, "forDia")) {
            auto& x = c.fordia.New();
            // The day is an attribute of forDia, not a child node, so it bypasses the Int helper
            // and is parsed directly with StrToIntStrict.
            x.dia = pdv::StrToIntStrict(Atributo(f, "dia"));
            x.qtde = Dec(f, "qtde", tcDe10);
        }
        c.deduc.Clear();
        for (No d : Filhos(n, "deduc")) {
            auto& x = c.deduc.New();
            x.xDed = Txt(d, "xDed");
            x.vDed = Dec(d, "vDed");
        }
    }
    if (No n = Filho(infNFe, "infRespTec")) {
        auto& r = FNFe->infRespTec;
        r.CNPJ = Txt(n, "CNPJ");
        r.xContato = Txt(n, "xContato");
        r.email = Txt(n, "email");
        r.fone = Txt(n, "fone");
        r.idCSRT = Int(n, "idCSRT");
        r.hashCSRT = Txt(n, "hashCSRT");
    }
    if (No n = Filho(infNFe, "agropecuario")) {
        auto& a = FNFe->agropecuario;
        for (No d : Filhos(n, "defensivo")) {
            auto& x = a.defensivo.New();
            x.nReceituario = TxtNs(d, "nReceituario");
            x.CPFRespTec = TxtNs(d, "CPFRespTec");
        }
        if (No g = FilhoNs(n, "guiaTransito")) {
            a.guiaTransito.UFGuia = TxtNs(g, "UFGuia");
            a.guiaTransito.tpGuia = StrToTpGuia(TxtNs(g, "tpGuia"));
            a.guiaTransito.serieGuia = TxtNs(g, "serieGuia");
            // The number is read as an integer and then stored as text, which drops leading zeros:
            // "000123" becomes "123". The stored text is consequently never empty after this line.
            a.guiaTransito.nGuia = std::to_string(IntNs(g, "nGuia"));
        }
    }
}

}  // namespace pdv::nfe
