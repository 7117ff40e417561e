// NF-e/NFC-e XML writer: COFINS, COFINS-ST, ISSQN, impostoDevol, gCred,
// ICMSUFDest; the IBS/CBS groups of the reform with gCompraGov and
// gPagAntecipado; totals; transport; billing, payment and intermediary;
// infAdic, exporta, compra, cana, infRespTec and protNFe.

#include "nfe/KitNFe.XmlWriter.h"
#include "nfe/KitNFe.XmlWriter.Util.h"

namespace pdv::nfe {

namespace {
// Default-constructed amount used as zero by the presence tests below. They ask for values greater
// than it, so a negative amount does not count as informed.
const Currency kZero;
}  // namespace

// ---- COFINS ------------------------------------------------------------------

TNFeXmlWriter::No TNFeXmlWriter::GerarCOFINS(int i) {
    const TCOFINS& c = FNFe.Det[i].Imposto.COFINS;
    const std::string cst = CSTCofinsToStr(c.CST);
    // Model 55 gets the group in every case. Other models leave it out when all five amounts are
    // zero and the CST is not in the list: a model 65 item with CST "01" and no amounts returns
    // nullptr, while one with CST "07" goes on and is written.
    if (FNFe.Ide.modelo != 55 && c.vBC.isZero() && c.pCOFINS.isZero() && c.vCOFINS.isZero() &&
        c.qBCProd.isZero() && c.vAliqProd.isZero() &&
        !(cst == "04" || cst == "05" || cst == "06" || cst == "07" || cst == "08" || cst == "09" ||
          cst == "49" || cst == "99"))
        return nullptr;
    // Longest text allowed for a rate, which depends on the number of decimals: 12.34 takes 5
    // characters and 12.3456 takes 7. It has to agree with FormatoValor4ou2, which is passed with
    // it.
    const int maxAliq = FpUsar_tcDe4 ? 7 : 5;
    No e = Elemento("COFINS");
    // The pieces are lambdas that take the parent because the same fields go under a differently
    // named group for each CST. The callers keep one order: CST, then base and rate, then the
    // value.
    auto cstTag = [&](TKitXmlElemento* g) {
        Anexar(g, Campo(tcStr, "S06", "CST", 2, 2, 1, cst, "Código da situação tributária "));
    };
    auto percentual = [&](TKitXmlElemento* g) {
        Anexar(g, Campo(tcDe2, "S07", "vBC", 1, 15, 1, c.vBC, "Valor da BC do ICMS"));
        Anexar(g, Campo(FormatoValor4ou2, "S08", "pCOFINS", 1, maxAliq, 1, c.pCOFINS,
                        "Alíquota da COFINS (em percentual)"));
    };
    auto quantidade = [&](TKitXmlElemento* g) {
        Anexar(g, Campo(tcDe4, "S09", "qBCProd", 1, 16, 1, c.qBCProd, "BC da CIDE"));
        Anexar(g, Campo(tcDe4, "S10", "vAliqProd", 1, 15, 1, c.vAliqProd, "Valor da alíquota (em reais)"));
    };
    auto valor = [&](TKitXmlElemento* g) { Anexar(g, Campo(tcDe2, "S11", "vCOFINS", 1, 15, 1, c.vCOFINS, "Valor do COFINS")); };

    // The CST alone picks the group: 01 and 02 by rate, 03 by quantity, 04 to 09 without amounts,
    // everything else as other operations. AddChild returns a raw pointer to an element already
    // hanging from e, so it is filled in place and not passed to Anexar.
    if (c.CST == cof01 || c.CST == cof02) {
        TKitXmlElemento* g = e->AddChild("COFINSAliq");
        cstTag(g);
        percentual(g);
        valor(g);
    } else if (c.CST == cof03) {
        TKitXmlElemento* g = e->AddChild("COFINSQtde");
        cstTag(g);
        quantidade(g);
        // The range test relies on the enumerators cof04 to cof09 standing together and in order.
        // A new enumerator placed between them would fall into COFINSNT.
        valor(g);
    } else if (c.CST >= cof04 && c.CST <= cof09) {
        cstTag(e->AddChild("COFINSNT"));
    } else {
        // Each sum asks whether either amount of the pair is informed. With vBC 100.00 and qBCProd
        // 5 both flags are true: the alert is raised and the quantity pair is the one written.
        // With neither set, the rate pair goes out with zeros.
        const bool porValor = c.pCOFINS + c.vBC > kZero;
        const bool porQtde = c.vAliqProd + c.qBCProd > kZero;
        if (porValor && porQtde)
            Alerta("S05", "COFINSOutr",
                   "As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>",
                   "Grupo PIS outras operações");
        TKitXmlElemento* g = e->AddChild("COFINSOutr");
        cstTag(g);
        if (porQtde) quantidade(g);
        else percentual(g);
        valor(g);
    }
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarCOFINSST(int i) {
    const TCOFINSST& c = FNFe.Det[i].Imposto.COFINSST;
    // There is no CST to go by here, so the group exists only if at least one of the five amounts
    // is positive.
    if (!(c.vBC > kZero || c.pCOFINS > kZero || c.qBCProd > kZero || c.vAliqProd > kZero || c.vCOFINS > kZero))
        return nullptr;
    const bool porValor = c.pCOFINS + c.vBC > kZero;
    const bool porQtde = c.vAliqProd + c.qBCProd > kZero;
    if (porValor && porQtde)
        Alerta("T01", "COFINSST",
               "As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>",
               "Grupo de COFINS Substituição Tributária");
    const int maxAliq = FpUsar_tcDe4 ? 7 : 5;
    No e = Elemento("COFINSST");
    // The quantity pair wins over the rate pair, as in COFINSOutr, even after the alert above
    // about both being set.
    if (porQtde) {
        Anexar(e, Campo(tcDe4, "T04", "qBCProd", 1, 16, 1, c.qBCProd, "BC da CIDE"));
        Anexar(e, Campo(tcDe4, "T05", "vAliqProd", 1, 15, 1, c.vAliqProd, "Valor da alíquota (em reais)"));
    } else {
        // Only vCOFINS set: the rate form, with vBC and pCOFINS at zero.
        Anexar(e, Campo(tcDe2, "T02", "vBC", 1, 15, 1, c.vBC, "Valor da BC do ICMS"));
        Anexar(e, Campo(FormatoValor4ou2, "T03", "pCOFINS", 1, maxAliq, 1, c.pCOFINS,
                        "Alíquota da COFINS (em percentual)"));
    }
    Anexar(e, Campo(tcDe2, "T06", "vCOFINS", 1, 15, 1, c.vCOFINS, "Valor do COFINS"));
    // Written only from layout 4.00 on, and only when a choice was made. iscNenhum means the
    // indicator was not informed.
    if (Versao(4.00) && c.indSomaCOFINSST != iscNenhum)
        Anexar(e, Campo(tcStr, "T07", "indSomaCOFINSST", 1, 1, 1, IndSomaCOFINSSTToStr(c.indSomaCOFINSST),
                        "Indica se o valor da COFINS ST compõe o valor total da NF-e"));
    return e;
}

// ---- ISSQN -------------------------------------------------------------------

TNFeXmlWriter::No TNFeXmlWriter::GerarISSQN(int i) {
    const TISSQN& s = FNFe.Det[i].Imposto.ISSQN;
    // Any positive amount, a municipality code or a service code is enough to open the group.
    // Fields such as vDeducao or vISSRet do not open it on their own.
    if (!(s.vBC > kZero || s.vAliq > kZero || s.vISSQN > kZero || s.cMunFG >= 1 || !s.cListServ.empty()))
        return nullptr;
    const int maxAliq = FpUsar_tcDe4 ? 7 : 5;
    No e = Elemento("ISSQN");
    Anexar(e, Campo(tcDe2, "U02", "vBC", 1, 15, 1, s.vBC, "Valor da Base de Cálculo do ISSQN"));
    Anexar(e, Campo(FormatoValor4ou2, "U03", "vAliq", 1, maxAliq, 1, s.vAliq, "Alíquota"));
    Anexar(e, Campo(tcDe2, "U04", "vISSQN", 1, 15, 1, s.vISSQN, "Valor do Imposto sobre Serviço de Qualquer Natureza"));
    Anexar(e, Campo(tcInt, "U05", "cMunFG", 7, 7, 1, s.cMunFG, "Código do Município FG"));
    // The field is appended first and checked afterwards: an invalid code is still in the element
    // and the alert only reports it. The other code checks in the writer work in the same order.
    if (!util::ValidarCodigoMunicipio(s.cMunFG)) Alerta("U05", "cMunFG", util::kInvalido, "Código do Município FG");
    std::string codigo;
    if (Versao(3.10)) {
        Anexar(e, Campo(tcStr, "U06", "cListServ", 5, 5, 1, s.cListServ, "Lista Prestação de Serviços"));
        // From 3.10 on the service code has a separator in its third position, which is dropped
        // for the check: "14.01" gives "14" plus "01", that is "1401". The size test keeps substr
        // from starting past the end of a short text, which would throw std::out_of_range; "14"
        // simply stays "14".
        codigo = s.cListServ.substr(0, 2) + (s.cListServ.size() > 3 ? s.cListServ.substr(3, 2) : "");
    } else {
        Anexar(e, Campo(tcStr, "U06", "cListServ", 3, 4, 1, s.cListServ, "Lista Prestação de Serviços"));
        codigo = s.cListServ;
    }
    // The list check is optional and skips an empty code; the missing value is then left to the
    // required field above.
    if (Opcoes().ValidarListaServicos && !s.cListServ.empty() && !util::ValidarCListServ(util::Inteiro(codigo)))
        Alerta("U06", "cListServ", util::kInvalido, "Lista Prestação de Serviços");
    // Versao acts as a threshold, so this pair of tests selects layouts from 2.00 up to, but not
    // including, 3.00. The block for 3.10 below can't run for the same document, which is why both
    // can use the id U07.
    if (Versao(2.00) && !Versao(3.00))
        Anexar(e, Campo(tcStr, "U07", "cSitTrib", 1, 1, 1, ISSQNcSitTribToStr(s.cSitTrib), "Código de Tributação do ISSQN"));
    if (Versao(3.10)) {
        Anexar(e, Campo(tcDe2, "U07", "vDeducao", 1, 15, 0, s.vDeducao, "Valor da Dedução"));
        Anexar(e, Campo(tcDe2, "U08", "vOutro", 1, 15, 0, s.vOutro, "Valor Outras Deduções"));
        Anexar(e, Campo(tcDe2, "U09", "vDescIncond", 1, 15, 0, s.vDescIncond, "Valor Desconto Incondicionado"));
        Anexar(e, Campo(tcDe2, "U10", "vDescCond", 1, 15, 0, s.vDescCond, "Valor Desconto Condicionado"));
        Anexar(e, Campo(tcDe2, "U12", "vISSRet", 1, 15, 0, s.vISSRet, "Valor Retenção ISS"));
        Anexar(e, Campo(tcStr, "U13", "indISS", 1, 1, 1, IndISSToStr(s.indISS), "Indicador da Exigibilidade do ISS"));
        Anexar(e, Campo(tcStr, "U14", "cServico", 1, 20, 0, s.cServico, "Código do Serviço"));
        Anexar(e, Campo(tcInt, "U15", "cMun", 1, 7, 0, s.cMun, "Código IBGE do município"));
        Anexar(e, Campo(tcInt, "U16", "cPais", 1, 4, 0, s.cPais, "Código do País"));
        Anexar(e, Campo(tcStr, "U17", "nProcesso", 1, 30, 0, s.nProcesso, "Número do Processo"));
        Anexar(e, Campo(tcStr, "U18", "indIncentivo", 1, 1, 1, IndIncentivoToStr(s.indIncentivo),
                        "Indicador de Incentivo Fiscal"));
    }
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarImpostoDevol(int i) {
    const auto& det = FNFe.Det[i];
    // There is no presence test in this method: it returns the element with both values even when
    // they are zero. The decision whether the item has returned goods belongs to the caller.
    No e = Elemento("impostoDevol");
    Anexar(e, Campo(tcDe2, "U51", "pDevol", 1, 5, 1, det.pDevol, "Percentual da Mercadoria Devolvida"));
    // The returned IPI value goes one level deeper than the percentage, inside its own IPI
    // element.
    TKitXmlElemento* ipi = e->AddChild("IPI");
    Anexar(ipi, Campo(tcDe2, "U61", "vIPIDevol", 1, 15, 1, det.vIPIDevol, "Valor do IPI Devolvido"));
    return e;
}

TNFeXmlWriter::Lista TNFeXmlWriter::GerarGCred(int i) {
    Lista r;
    const auto& lista = FNFe.Det[i].Prod.CredPresumido;
    const int maxAliq = FpUsar_tcDe4 ? 7 : 5;
    // More than four entries raise an alert, but the loop still writes all of them. An empty list
    // gives an empty result, so no element appears.
    if (lista.Count() > 4) AlertaOcorrencias("I05g", "gCred", 4, "Quantidade de Documento Fiscal");
    for (const auto& c : lista) {
        No e = Elemento("gCred");
        Anexar(e, Campo(tcStr, "I05h", "cCredPresumido", 8, 10, 1, c.cCredPresumido,
                        "Código de Benefício Fiscal de Crédito Presumido na UF aplicado ao item"));
        Anexar(e, Campo(FormatoValor4ou2, "I05i", "pCredPresumido", 1, maxAliq, 1, c.pCredPresumido,
                        "Percentual do Crédito Presumido"));
        Anexar(e, Campo(tcDe2, "I05j", "vCredPresumido", 1, 15, 1, c.vCredPresumido, "Valor do Crédito Presumido"));
        // No owns its element, so it has to be moved into the list; e is empty afterwards and must
        // not be used again.
        r.push_back(std::move(e));
    }
    return r;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarICMSUFDest(int i) {
    const TICMSUFDest& u = FNFe.Det[i].Imposto.ICMSUFDest;
    const int maxAliq = FpUsar_tcDe4 ? 7 : 5;
    // Like impostoDevol, this group is built unconditionally and writes its amounts even at zero,
    // so the caller decides whether the item needs it.
    No e = Elemento("ICMSUFDest");
    Anexar(e, Campo(tcDe2, "NA03", "vBCUFDest", 1, 15, 1, u.vBCUFDest, "Valor da BC do ICMS na UF do destinatário"));
    // The separate base for the poverty fund exists only from 4.00 on and has to stand between the
    // ICMS base and the fund's rate.
    if (Versao(4.00))
        Anexar(e, Campo(tcDe2, "NA04", "vBCFCPUFDest", 1, 15, 1, u.vBCFCPUFDest,
                        "Valor da BC do ICMS na UF do destinatário"));
    Anexar(e, Campo(FormatoValor4ou2, "NA05", "pFCPUFDest", 1, maxAliq, 1, u.pFCPUFDest,
                    "Alíquota do ICMS realtivo ao Fundo de Combate à Pobreza"));
    Anexar(e, Campo(FormatoValor4ou2, "NA07", "pICMSUFDest", 1, maxAliq, 1, u.pICMSUFDest,
                    "Alíquota interna da UF do destinatário"));
    // The interstate rate stays at two decimals and 5 characters whatever FpUsar_tcDe4 says,
    // unlike the three rates around it.
    Anexar(e, Campo(tcDe2, "NA09", "pICMSInter", 1, 5, 1, u.pICMSInter, "Alíquota interestadual das UF envolvidas"));
    Anexar(e, Campo(FormatoValor4ou2, "NA11", "pICMSInterPart", 1, maxAliq, 1, u.pICMSInterPart,
                    "Percentual provisório de partilha entre os Estados"));
    Anexar(e, Campo(tcDe2, "NA13", "vFCPUFDest", 1, 15, 1, u.vFCPUFDest,
                    "Valor do ICMS realtivo ao Fundo de Combate à Pobreza"));
    Anexar(e, Campo(tcDe2, "NA15", "vICMSUFDest", 1, 15, 1, u.vICMSUFDest,
                    "Valor do ICMS de partilha para a UF do destinatário"));
    Anexar(e, Campo(tcDe2, "NA17", "vICMSUFRemet", 1, 15, 1, u.vICMSUFRemet,
                    "Valor do ICMS de partilha para a UF do remetente"));
    return e;
}

// ---- IBS/CBS (LC 214/2025, NT 2025.002) ----------------------------------------

bool TNFeXmlWriter::CompraGovernamental() const {
    // Both the kind of entity and the kind of operation must be set. The header group, the item's
    // gTribCompraGov and the reduction groups all ask this same method, which keeps them
    // consistent within a document.
    return FNFe.Ide.gCompraGov.tpEnteGov != tcgNenhum && FNFe.Ide.gCompraGov.tpOperGov != togNenhum;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarIBSCBS(const TIBSCBS& g) {
    // Without a CST or a classification code the item has no IBS/CBS group, and the flag below is
    // not touched.
    if (g.CST == cstNenhum || g.cClassTrib.empty()) return nullptr;
    // One item with the group is enough to require the totals. GerarIBSCBSTot reads this flag, so
    // the items must be generated before GerarTotal; in the other order the totals group would be
    // left out.
    FpGerarGrupoIBSCBSTot = true;
    const bool nfe55 = FNFe.Ide.modelo == 55;
    No e = Elemento("IBSCBS");
    Anexar(e, Campo(tcStr, "UB12", "CST", 3, 3, 1, CSTIBSCBSToStr(g.CST), "Código da situação tributária "));
    Anexar(e, Campo(tcStr, "UB13", "cClassTrib", 6, 6, 1, g.cClassTrib, "Código de Classificação Tributária do IBS e CBS"));
    // Written as a literal "1" when the answer is yes; in the other cases the element is absent,
    // with no "0" written.
    if (g.indDoacao == tieSim) Anexar(e, Campo(tcStr, "#3", "indDoacao", 1, 1, 0, "1", "Informar quando doação"));
    // The CST decides which calculation group follows, and several of them exist only in model 55.
    // With cst550, a model 55 item gets gIBSCBS, while a model 65 item carries just CST and
    // cClassTrib. A CST not named here also gets no calculation group.
    switch (g.CST) {
        case cst000: case cst200: case cst220: case cst510:
            Anexar(e, GerarGIBSCBS(g.gIBSCBS));
            break;
        case cst515: case cst550: case cst830:
            if (nfe55) Anexar(e, GerarGIBSCBS(g.gIBSCBS));
            break;
        case cst620:
            Anexar(e, GerarGIBSCBSMono(g.gIBSCBSMono));
            break;
        case cst800:
            if (nfe55) Anexar(e, GerarGTransfCred(g.gTransfCred));
            break;
        case cst811:
            if (nfe55) Anexar(e, GerarGAjusteCompet(g.gAjusteCompet));
            break;
        default:
            break;
    }
    // Normally an amount to reverse opens this group. A model 55 debit note for stock loss needs
    // it regardless, so it is then written even with both amounts at zero.
    if (g.gEstornoCred.vIBSEstCred > kZero || g.gEstornoCred.vCBSEstCred > kZero ||
        (nfe55 && FNFe.Ide.tpNFDebito == tdPerdaEmEstoque))
        Anexar(e, GerarGEstornoCred(g.gEstornoCred));
    // The two presumed credits exclude each other. When both are filled in the model, the one of
    // the operation wins and the ZFM credit is not written.
    if (g.gCredPresOper.cCredPres != cpNenhum)
        Anexar(e, GerarGCredPresOper(g.gCredPresOper));
    else if (g.gCredPresIBSZFM.tpCredPresIBSZFM != tcpNenhum)
        Anexar(e, GerarGCredPresIBSZFM(g.gCredPresIBSZFM));
    return e;
}

// State and municipal parts come first, then their common vIBS, then the CBS. The calls follow the
// order in which the elements must appear, so a new field has to be inserted at its place and not
// at the end.
TNFeXmlWriter::No TNFeXmlWriter::GerarGIBSCBS(const TgIBSCBS& g) {
    No e = Elemento("gIBSCBS");
    Anexar(e, Campo(tcDe2, "UB16", "vBC", 1, 15, 1, g.vBC, "Valor da BC do ICMS"));
    Anexar(e, GerarGIBSUF(g.gIBSUF));
    Anexar(e, GerarGIBSMun(g.gIBSMun));
    Anexar(e, Campo(tcDe2, "UB35", "vIBS", 1, 15, 1, g.vIBS, "Valor da IBS"));
    Anexar(e, GerarGCBS(g.gCBS));
    // The regular taxation is optional and is recognised by its own CST, not by its amounts: with
    // CSTReg set, the group goes out even if all rates are zero.
    if (g.gTribRegular.CSTReg != cstNenhum) Anexar(e, GerarGTribRegular(g.gTribRegular));
    if (CompraGovernamental()) Anexar(e, GerarGTribCompraGov(g.gTribCompraGov));
    return e;
}

namespace {
// A template because the state, municipal and CBS parts are separate types that each hold a gRed.
// In a government purchase the reduction group is written even when both of its percentages are
// zero.
template <class G>
bool TemReducao(const G& g, bool compraGov) {
    return g.gRed.pRedAliq > kZero || g.gRed.pAliqEfet > kZero || compraGov;
}
}  // namespace

// Rate first, then the optional deferral, refund and reduction groups, then the resulting value.
// The percentage decides on the deferral: a vDif with pDif at zero is not written. The refund is
// decided by its amount.
TNFeXmlWriter::No TNFeXmlWriter::GerarGIBSUF(const TgIBSUF& g) {
    No e = Elemento("gIBSUF");
    Anexar(e, Campo(tcDe4, "UB18", "pIBSUF", 1, 7, 1, g.pIBSUF, "Alíquota do IBS de competência das UF"));
    if (g.gDif.pDif > kZero) Anexar(e, GerarGDif(g.gDif));
    if (g.gDevTrib.vDevTrib > kZero) Anexar(e, GerarGDevTrib(g.gDevTrib));
    if (TemReducao(g, CompraGovernamental())) Anexar(e, GerarGRed(g.gRed));
    Anexar(e, Campo(tcDe2, "UB35", "vIBSUF", 1, 15, 1, g.vIBSUF, "Valor do IBS de competência da UF"));
    return e;
}

// Follows the same steps and conditions as GerarGIBSUF, as does GerarGCBS below. The three are
// written out separately, so a change to when a subgroup appears has to be made in each of them.
TNFeXmlWriter::No TNFeXmlWriter::GerarGIBSMun(const TgIBSMun& g) {
    No e = Elemento("gIBSMun");
    Anexar(e, Campo(tcDe4, "UB18", "pIBSMun", 1, 7, 1, g.pIBSMun, "Alíquota do IBS de competência do Município"));
    if (g.gDif.pDif > kZero) Anexar(e, GerarGDif(g.gDif));
    if (g.gDevTrib.vDevTrib > kZero) Anexar(e, GerarGDevTrib(g.gDevTrib));
    if (TemReducao(g, CompraGovernamental())) Anexar(e, GerarGRed(g.gRed));
    Anexar(e, Campo(tcDe2, "UB35", "vIBSMun", 1, 15, 1, g.vIBSMun, "Valor do IBS de competência da UF"));
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarGCBS(const TgCBS& g) {
    No e = Elemento("gCBS");
    Anexar(e, Campo(tcDe4, "UB61", "pCBS", 1, 7, 1, g.pCBS, "Alíquota da CBS"));
    if (g.gDif.pDif > kZero) Anexar(e, GerarGDif(g.gDif));
    if (g.gDevTrib.vDevTrib > kZero) Anexar(e, GerarGDevTrib(g.gDevTrib));
    if (TemReducao(g, CompraGovernamental())) Anexar(e, GerarGRed(g.gRed));
    Anexar(e, Campo(tcDe2, "UB83", "vCBS", 1, 15, 1, g.vCBS, "Valor da CBS"));
    return e;
}

// Shared by the state, municipal and CBS parts. The field ids are the same for all three, so an id
// in a message does not tell which part it came from.
TNFeXmlWriter::No TNFeXmlWriter::GerarGDif(const TgDif& g) {
    No e = Elemento("gDif");
    Anexar(e, Campo(tcDe4, "UB22", "pDif", 1, 7, 1, g.pDif, "Percentual do diferimento"));
    Anexar(e, Campo(tcDe2, "UB23", "vDif", 1, 15, 1, g.vDif, "Valor do Diferimento"));
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarGDevTrib(const TgDevTrib& g) {
    No e = Elemento("gDevTrib");
    Anexar(e, Campo(tcDe2, "UB25", "vDevTrib", 1, 15, 1, g.vDevTrib, "Valor do tributo devolvido"));
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarGRed(const TgRed& g) {
    No e = Elemento("gRed");
    Anexar(e, Campo(tcDe4, "UB27", "pRedAliq", 1, 7, 1, g.pRedAliq, "Percentual da redução de alíquota"));
    Anexar(e, Campo(tcDe4, "UB28", "pAliqEfet", 1, 7, 1, g.pAliqEfet,
                    "Aliquota Efetiva do IBS de competência das UF que será aplicada a Base de Cálculo"));
    return e;
}

// The caller has already checked CSTReg. Rates go out with four decimals and values with two, in
// pairs for state, municipality and CBS, and all six are written even at zero.
TNFeXmlWriter::No TNFeXmlWriter::GerarGTribRegular(const TgTribRegular& g) {
    No e = Elemento("gTribRegular");
    Anexar(e, Campo(tcStr, "#56", "CSTReg", 3, 3, 1, CSTIBSCBSToStr(g.CSTReg), "Código da situação tributária "));
    Anexar(e, Campo(tcStr, "#57", "cClassTribReg", 6, 6, 1, g.cClassTribReg,
                    "Código de Classificação Tributária do IBS e CBS"));
    Anexar(e, Campo(tcDe4, "#58", "pAliqEfetRegIBSUF", 1, 7, 1, g.pAliqEfetRegIBSUF, "Valor da alíquota"));
    Anexar(e, Campo(tcDe2, "#59", "vTribRegIBSUF", 1, 15, 1, g.vTribRegIBSUF, "Valor do Tributo"));
    Anexar(e, Campo(tcDe4, "#60", "pAliqEfetRegIBSMun", 1, 7, 1, g.pAliqEfetRegIBSMun, "Valor da alíquota"));
    Anexar(e, Campo(tcDe2, "#61", "vTribRegIBSMun", 1, 15, 1, g.vTribRegIBSMun, "Valor do Tributo"));
    Anexar(e, Campo(tcDe4, "#62", "pAliqEfetRegCBS", 1, 7, 1, g.pAliqEfetRegCBS, "Valor da alíquota"));
    Anexar(e, Campo(tcDe2, "#63", "vTribRegCBS", 1, 15, 1, g.vTribRegCBS, "Valor do Tributo"));
    return e;
}

// Reached only when CompraGovernamental is true, and then all three pairs of rate and value are
// written, whether or not they hold amounts.
TNFeXmlWriter::No TNFeXmlWriter::GerarGTribCompraGov(const TgTribCompraGov& g) {
    No e = Elemento("gTribCompraGov");
    Anexar(e, Campo(tcDe4, "#1", "pAliqIBSUF", 1, 7, 1, g.pAliqIBSUF, "Aliquota do IBS UF"));
    Anexar(e, Campo(tcDe2, "#1", "vTribIBSUF", 1, 15, 1, g.vTribIBSUF, "Valor da Tributação do IBS UF"));
    Anexar(e, Campo(tcDe4, "#1", "pAliqIBSMun", 1, 7, 1, g.pAliqIBSMun, "Aliquota do IBS Municipal"));
    Anexar(e, Campo(tcDe2, "#1", "vTribIBSMun", 1, 15, 1, g.vTribIBSMun, "Valor da Tributação do IBS Municipal"));
    Anexar(e, Campo(tcDe4, "#1", "pAliqCBS", 1, 7, 1, g.pAliqCBS, "Aliquota do CBS"));
    Anexar(e, Campo(tcDe2, "#1", "vTribCBS", 1, 15, 1, g.vTribCBS, "Valor da Tributação do CBS"));
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarGIBSCBSMono(const TgIBSCBSMono& g) {
    No e = Elemento("gIBSCBSMono");
    const auto& p = g.gMonoPadrao;
    // The rates and values decide whether the group appears, not the quantity: a qBCMono alone
    // leaves it out. The three groups that follow use the same kind of test, each on its own four
    // fields, so an item may carry several of them or none.
    if (p.adRemIBS > kZero || p.adRemCBS > kZero || p.vIBSMono > kZero || p.vCBSMono > kZero) {
        TKitXmlElemento* s = e->AddChild("gMonoPadrao");
        Anexar(s, Campo(tcDe4, "UB85", "qBCMono", 1, 15, 0, p.qBCMono, "Quantidade tributada"));
        Anexar(s, Campo(tcDe4, "UB86", "adRemIBS", 1, 7, 1, p.adRemIBS, "Alíquota ad rem do IBS"));
        Anexar(s, Campo(tcDe4, "UB87", "adRemCBS", 1, 7, 1, p.adRemCBS, "Alíqutoa ad rem da CBS"));
        Anexar(s, Campo(tcDe2, "UB88", "vIBSMono", 1, 15, 1, p.vIBSMono, "Valor do IBS monofásico"));
        Anexar(s, Campo(tcDe2, "UB89", "vCBSMono", 1, 15, 1, p.vCBSMono, "Valor da CBS monofásica"));
    }
    const auto& rt = g.gMonoReten;
    if (rt.adRemIBSReten > kZero || rt.vIBSMonoReten > kZero || rt.adRemCBSReten > kZero || rt.vCBSMonoReten > kZero) {
        TKitXmlElemento* s = e->AddChild("gMonoReten");
        Anexar(s, Campo(tcDe4, "UB91", "qBCMonoReten", 1, 15, 0, rt.qBCMonoReten, "Quantidade tributada sujeita a retenção"));
        Anexar(s, Campo(tcDe4, "UB92", "adRemIBSReten", 1, 7, 1, rt.adRemIBSReten,
                        "Alíquota ad rem do imposto sujeito a retenção"));
        Anexar(s, Campo(tcDe2, "UB93", "vIBSMonoReten", 1, 15, 1, rt.vIBSMonoReten,
                        "Valor do IBS monofásico sujeito a retenção"));
        Anexar(s, Campo(tcDe4, "UB92", "adRemCBSReten", 1, 7, 1, rt.adRemCBSReten,
                        "Alíquota ad rem do imposto sujeito a retenção"));
        Anexar(s, Campo(tcDe2, "UB93", "vCBSMonoReten", 1, 15, 1, rt.vCBSMonoReten,
                        "Valor do IBS monofásico sujeito a retenção"));
    }
    // Not the same record as gMonoReten above, although the names differ by two letters. That one
    // is for tax subject to withholding now, this one for tax withheld earlier, as the totals in
    // GerarIBSCBSTot word it.
    const auto& r = g.gMonoRet;
    if (r.adRemIBSRet > kZero || r.vIBSMonoRet > kZero || r.adRemCBSRet > kZero || r.vCBSMonoRet > kZero) {
        TKitXmlElemento* s = e->AddChild("gMonoRet");
        Anexar(s, Campo(tcDe4, "UB91", "qBCMonoRet", 1, 15, 0, r.qBCMonoRet, "Quantidade tributada sujeita a retenção"));
        Anexar(s, Campo(tcDe4, "UB92", "adRemIBSRet", 1, 7, 1, r.adRemIBSRet, "Alíquota ad rem do imposto sujeito a retenção"));
        Anexar(s, Campo(tcDe2, "UB93", "vIBSMonoRet", 1, 15, 1, r.vIBSMonoRet, "Valor do IBS monofásico sujeito a retenção"));
        Anexar(s, Campo(tcDe4, "UB92", "adRemCBSRet", 1, 7, 1, r.adRemCBSRet, "Alíquota ad rem do imposto sujeito a retenção"));
        Anexar(s, Campo(tcDe2, "UB93", "vCBSMonoRet", 1, 15, 1, r.vCBSMonoRet, "Valor do IBS monofásico sujeito a retenção"));
    }
    // The deferral has no quantity of its own: it holds a percentage and a value for each of the
    // two taxes.
    const auto& d = g.gMonoDif;
    if (d.pDifIBS > kZero || d.vIBSMonoDif > kZero || d.pDifCBS > kZero || d.vCBSMonoDif > kZero) {
        TKitXmlElemento* s = e->AddChild("gMonoDif");
        Anexar(s, Campo(tcDe4, "UB100", "pDifIBS", 1, 7, 1, d.pDifIBS, "Percentual do diferimento do imposto monofásico"));
        Anexar(s, Campo(tcDe2, "UB101", "vIBSMonoDif", 1, 15, 1, d.vIBSMonoDif, "Valor do IBS mono diferido."));
        Anexar(s, Campo(tcDe4, "UB102", "pDifCBS", 1, 7, 1, d.pDifCBS, "Percentual do diferimento do imposto monofásico"));
        Anexar(s, Campo(tcDe2, "UB103", "vCBSMonoDif", 1, 15, 1, d.vCBSMonoDif, "Valor do CBS Mono diferido."));
    }
    // The item totals stand outside the four conditional groups and are written even when none of
    // those appeared.
    Anexar(e, Campo(tcDe2, "UB104", "vTotIBSMonoItem", 1, 15, 1, g.vTotIBSMonoItem, "Total de IBS Monofásico."));
    Anexar(e, Campo(tcDe2, "UB105", "vTotCBSMonoItem", 1, 15, 1, g.vTotCBSMonoItem, "Total da CBS Monofásica"));
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarGTransfCred(const TgTransfCred& g) {
    No e = Elemento("gTransfCred");
    Anexar(e, Campo(tcDe2, "UB85", "vIBS", 1, 15, 1, g.vIBS, "Valor da IBS"));
    Anexar(e, Campo(tcDe2, "UB86", "vCBS", 1, 15, 1, g.vCBS, "Valor da CBS"));
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarGAjusteCompet(const TgAjusteCompet& g) {
    No e = Elemento("gAjusteCompet");
    // Only year and month of the date are written. The length is fixed at 7: four digits, a
    // separator and two digits.
    Anexar(e, Campo(tcStr, "UB112", "competApur", 7, 7, 1, util::AnoMes(g.competApur)));
    Anexar(e, Campo(tcDe2, "UB113", "vIBS", 1, 15, 1, g.vIBS, "Valor da IBS"));
    Anexar(e, Campo(tcDe2, "UB114", "vCBS", 1, 15, 1, g.vCBS, "Valor da CBS"));
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarGEstornoCred(const TgEstornoCred& g) {
    No e = Elemento("gEstornoCred");
    Anexar(e, Campo(tcDe2, "#1", "vIBSEstCred", 1, 15, 1, g.vIBSEstCred, "Valor do IBS a ser estornado"));
    Anexar(e, Campo(tcDe2, "#1", "vCBSEstCred", 1, 15, 1, g.vCBSEstCred, "Valor do CBS a ser estornado"));
    return e;
}

// Base and credit code are common to both taxes. The IBS and CBS parts share one type and one
// builder and differ in the element name; each appears only when its own percentage is above zero.
TNFeXmlWriter::No TNFeXmlWriter::GerarGCredPresOper(const TgCredPresOper& g) {
    No e = Elemento("gCredPresOper");
    Anexar(e, Campo(tcDe2, "#1", "vBCCredPres", 1, 15, 1, g.vBCCredPres,
                    "Valor da Base de Cálculo do Crédito Presumido da Operação "));
    Anexar(e, Campo(tcStr, "#1", "cCredPres", 2, 2, 1, CCredPresToStr(g.cCredPres), "Valor do CBS a ser estornado"));
    if (g.gIBSCredPres.pCredPres > kZero) Anexar(e, GerarGIBSCBSCredPres(g.gIBSCredPres, "gIBSCredPres"));
    if (g.gCBSCredPres.pCredPres > kZero) Anexar(e, GerarGIBSCBSCredPres(g.gCBSCredPres, "gCBSCredPres"));
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarGIBSCBSCredPres(const TgIBSCBSCredPres& g, const char* nome) {
    No e = Elemento(nome);
    Anexar(e, Campo(tcDe4, "UB57", "pCredPres", 1, 7, 1, g.pCredPres, "Percentual do Crédito Presumido"));
    // Exactly one of the two values is written. With 10.00 in both fields only vCredPresCondSus
    // goes out; with both at zero it is vCredPres, as 0.
    if (g.vCredPresCondSus > kZero)
        Anexar(e, Campo(tcDe2, "UB59", "vCredPresCondSus", 1, 15, 1, g.vCredPresCondSus,
                        "Valor do Crédito Presumido em condição suspensiva."));
    else
        Anexar(e, Campo(tcDe2, "UB58", "vCredPres", 1, 15, 1, g.vCredPres, "Valor do Crédito Presumido"));
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarGCredPresIBSZFM(const TCredPresIBSZFM& g) {
    No e = Elemento("gCredPresIBSZFM");
    Anexar(e, Campo(tcStr, "UB132", "competApur", 7, 7, 1, util::AnoMes(g.competApur)));
    // The caller opens this group only when a classification is set, so tpCredPresIBSZFM has a
    // real value here.
    Anexar(e, Campo(tcStr, "UB133", "tpCredPresIBSZFM", 1, 15, 1, TpCredPresIBSZFMToStr(g.tpCredPresIBSZFM),
                    "Classificação de acordo com o art. 450, § 1º, da LC 214/25 para o cálculo do crédito presumido na ZFM"));
    Anexar(e, Campo(tcDe2, "UB134", "vCredPresIBSZFM", 1, 15, 1, g.vCredPresIBSZFM,
                    "Valor do crédito presumido calculado sobre o saldo devedor apurado"));
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarDFeReferenciado(const TDFeReferenciado& d) {
    // A reference without a key is treated as not informed, even if nItem is set. A key of blanks
    // counts as empty.
    if (util::Trim(d.chaveAcesso).empty()) return nullptr;
    const char* desc = "Chave de acesso do DF-e referenciado";
    No e = Elemento("DFeReferenciado");
    Anexar(e, Campo(tcStr, "VB02", "chaveAcesso", 44, 44, 1, d.chaveAcesso, desc));
    Anexar(e, Campo(tcInt, "VB03", "nItem", 1, 3, 0, d.nItem));
    // This checks the key itself, beyond the fixed length of 44 given to the field. The element is
    // returned either way.
    if (!util::ValidarChaveAcesso(d.chaveAcesso)) Alerta("VB02", "chaveAcesso", util::kInvalido, desc);
    return e;
}

// Uses the same test as the item groups, so the header group and each item's gTribCompraGov depend
// on one condition.
TNFeXmlWriter::No TNFeXmlWriter::GerarGCompraGov() {
    if (!CompraGovernamental()) return nullptr;
    const TgCompraGov& g = FNFe.Ide.gCompraGov;
    No e = Elemento("gCompraGov");
    Anexar(e, Campo(tcStr, "B32", "tpEnteGov", 1, 1, 1, TpEnteGovToStr(g.tpEnteGov), "Tipo de Ente governamental"));
    Anexar(e, Campo(tcDe4, "B33", "pRedutor", 1, 7, 1, g.pRedutor,
                    "Percentual de redução de aliquota em compra governamental"));
    Anexar(e, Campo(tcStr, "B34", "tpOperGov", 1, 1, 1, TpOperGovToStr(g.tpOperGov),
                    "Tipo de Operação com o ente governamental"));
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarGPagAntecipado() {
    const auto& lista = FNFe.Ide.gPagAntecipado;
    const char* desc = "Chave de acesso das NF-e referenciadas";
    // The limit is 99 references, and 100 is the first count that raises the alert. Nothing is cut
    // off: the loop below writes the whole list.
    if (lista.Count() >= 100) AlertaOcorrencias("BB02", "refNFe", 99, desc);
    if (lista.Count() == 0) return nullptr;
    No e = Elemento("gPagAntecipado");
    for (const auto& r : lista) Anexar(e, Campo(tcStr, "BB02", "refNFe", 44, 44, 1, r.refNFe, desc));
    return e;
}

// ---- totals --------------------------------------------------------------------

TNFeXmlWriter::No TNFeXmlWriter::GerarTotal() {
    // The order of the calls is the order of the elements under total. The three groups after
    // ICMSTot return nullptr when they have nothing to say, and that result goes to Anexar without
    // a test here, so Anexar has to go on accepting it.
    No e = Elemento("total");
    Anexar(e, GerarICMSTot());
    Anexar(e, GerarISSQNtot());
    Anexar(e, GerarRetTrib());
    Anexar(e, GerarIBSCBSTot());
    Anexar(e, Campo(tcDe2, "W60", "vNFTot", 1, 15, 0, FNFe.Total.vNFTot,
                    "Valor Total da NF considerando os impostos por fora IBS, CBS e IS"));
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarICMSTot() {
    const TICMSTot& t = FNFe.Total.ICMSTot;
    const bool v310 = Versao(3.10), v400 = Versao(4.00);
    No e = Elemento("ICMSTot");
    // Fixes the format and size of an amount and leaves the occurrence to each call. The callers
    // pass 1 for totals that belong to the group in every document and 0 for those that depend on
    // the operation.
    auto v = [&](const char* id, const char* tag, Currency x, int occ, const char* desc) {
        Anexar(e, Campo(tcDe2, id, tag, 1, 15, occ, x, desc));
    };
    v("W03", "vBC", t.vBC, 1, "Valor da BC do ICMS");
    v("W04", "vICMS", t.vICMS, 1, "Valor do ICMS");
    // The fields of newer layouts stand between the common ones, not after them. That is why the
    // version is tested at several points; gathering the 4.00 fields in one block would change the
    // order of the elements.
    if (v310) {
        v("W04a", "vICMSDeson", t.vICMSDeson, 1, "Valor do ICMS Desoneração");
        v("W04c", "vFCPUFDest", t.vFCPUFDest, 0, "Valor do ICMS");
        v("W04e", "vICMSUFDest", t.vICMSUFDest, 0, "Valor do ICMS");
        v("W04g", "vICMSUFRemet", t.vICMSUFRemet, 0, "Valor do ICMS");
    }
    if (v400) v("W04h", "vFCP", t.vFCP, 1, "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
    v("W05", "vBCST", t.vBCST, 1, "Valor da BC do ICMS ST");
    v("W06", "vST", t.vST, 1, "Valor TOTAL Icms substituição Tributária");
    if (v400) {
        v("W06a", "vFCPST", t.vFCPST, 1, "Valor do FCP retido por Substituição Tributária");
        v("W06b", "vFCPSTRet", t.vFCPSTRet, 1, "Valor do FCP retido por Substituição Tributária");
        v("W06b1", "qBCMono", t.qBCMono, 0, "Quantidade tributada");
        v("W06c", "vICMSMono", t.vICMSMono, 0, "Valor do ICMS próprio");
        v("W06c1", "qBCMonoReten", t.qBCMonoReten, 0, "Quantidade tributada sujeita a retenção");
        v("W06d", "vICMSMonoReten", t.vICMSMonoReten, 0, "Valor do ICMS com retenção");
        v("W06d1", "qBCMonoRet", t.qBCMonoRet, 0, "Quantidade tributada retida anteriormente");
        v("W06e", "vICMSMonoRet", t.vICMSMonoRet, 0, "Valor do ICMS retido anteriormente");
    }
    v("W07", "vProd", t.vProd, 1, "Valor Total Bruto dos Produtos ou Serviços");
    v("W08", "vFrete", t.vFrete, 1, "Valor Total do Frete");
    v("W09", "vSeg", t.vSeg, 1, "Valor Total do Seguro");
    v("W10", "vDesc", t.vDesc, 1, "Valor do desconto");
    v("W11", "vII", t.vII, 1, "Valor do Imposto de Importação");
    v("W12", "vIPI", t.vIPI, 1, "Valor do Imposto sobre Produtos Industrializados");
    if (v400) v("W12a", "vIPIDevol", t.vIPIDevol, 1, "Valor do IPI Devolvido");
    v("W13", "vPIS", t.vPIS, 1, "Valor do PIS");
    v("W14", "vCOFINS", t.vCOFINS, 1, "Valor do COFINS");
    v("W15", "vOutro", t.vOutro, 1, "Outras Despesas Acessórias");
    v("W16", "vNF", t.vNF, 1, "Valor Total do DF-e");
    v("W16a", "vTotTrib", t.vTotTrib, 0, "Valor Aproximado Total de Tributos");
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarISSQNtot() {
    const TISSQNtot& t = FNFe.Total.ISSQNtot;
    // Only these five amounts open the group. Deductions, discounts, the withheld ISS or a dCompet
    // on their own don't, although they are written below once the group exists.
    if (!(t.vServ > kZero || t.vBC > kZero || t.vISS > kZero || t.vPIS > kZero || t.vCOFINS > kZero))
        return nullptr;
    No e = Elemento("ISSQNtot");
    auto v = [&](const char* id, const char* tag, Currency x, const char* desc) {
        Anexar(e, Campo(tcDe2, id, tag, 1, 15, 0, x, desc));
    };
    v("W18", "vServ", t.vServ, "Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do Serviço");
    v("W19", "vBC", t.vBC, "Valor da BC do ICMS");
    v("W20", "vISS", t.vISS, "Valor do Imposto sobre Serviço");
    v("W21", "vPIS", t.vPIS, "Valor do PIS");
    v("W22", "vCOFINS", t.vCOFINS, "Valor do COFINS");
    if (Versao(3.10)) {
        // Unlike the amounts around it, the date is passed as required. A document from 3.10 on
        // that has service totals therefore needs dCompet filled.
        Anexar(e, CampoData(tcDat, "W22a", "dCompet", 10, 10, 1, t.dCompet, "Data da Prestação do Serviço"));
        v("W22b", "vDeducao", t.vDeducao, "Valor da Dedução");
        v("W22c", "vOutro", t.vOutro, "Valor Outras Deduções");
        v("W22d", "vDescIncond", t.vDescIncond, "Valor Desconto Incondicionado");
        v("W22e", "vDescCond", t.vDescCond, "Valor Desconto Condicionado");
        v("W22f", "vISSRet", t.vISSRet, "Valor Retenção ISS");
        // The tax regime is written only when one was chosen. RTISSNenhum stands for no special
        // regime informed.
        if (t.cRegTrib != RTISSNenhum)
            Anexar(e, Campo(tcStr, "W22g", "cRegTrib", 1, 1, 0, RegTribISSQNToStr(t.cRegTrib),
                            "Código do Regime Especial de Tributação"));
    }
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarRetTrib() {
    const TretTrib& t = FNFe.Total.retTrib;
    // The test covers the same seven amounts that are written below, so the group can't come out
    // with every amount at zero.
    if (!(t.vRetPIS > kZero || t.vRetCOFINS > kZero || t.vRetCSLL > kZero || t.vBCIRRF > kZero ||
          t.vIRRF > kZero || t.vBCRetPrev > kZero || t.vRetPrev > kZero))
        return nullptr;
    No e = Elemento("retTrib");
    auto v = [&](const char* id, const char* tag, Currency x, const char* desc) {
        Anexar(e, Campo(tcDe2, id, tag, 1, 15, 0, x, desc));
    };
    v("W24", "vRetPIS", t.vRetPIS, "Valor Retido do PIS");
    v("W25", "vRetCOFINS", t.vRetCOFINS, "Valor Retido do COFINS");
    v("W26", "vRetCSLL", t.vRetCSLL, "Valor Retido da CONTRIBUIÇÃO SOCIAL SOBRE O LUCRO LÍQUIDO");
    v("W27", "vBCIRRF", t.vBCIRRF, "Base de Cálculo do IRRF");
    v("W28", "vIRRF", t.vIRRF, "Valor do Imposto de Renda Retido na Fonte");
    v("W29", "vBCRetPrev", t.vBCRetPrev, "Base de Cálculo da Retenção da Previdência Social");
    v("W30", "vRetPrev", t.vRetPrev, "Valor da Retenção da Previdência Social");
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarIBSCBSTot() {
    // Depends on the flag set by GerarIBSCBS while the items were written, not on the totals
    // themselves. With the flag set, the group appears with vBCIBSCBS even if all other totals are
    // zero.
    if (!FpGerarGrupoIBSCBSTot) return nullptr;
    const TIBSCBSTot& t = FNFe.Total.IBSCBSTot;
    No e = Elemento("IBSCBSTot");
    // This version takes the parent as a parameter because the amounts go into nested elements.
    // They are all passed as required, so a subgroup that is opened shows its zeros as well.
    auto v = [&](TKitXmlElemento* pai, const char* id, const char* tag, Currency x, const char* desc) {
        Anexar(pai, Campo(tcDe2, id, tag, 1, 15, 1, x, desc));
    };
    v(e.get(), "W35", "vBCIBSCBS", t.vBCIBSCBS, "Valor total da BC do IBS e da CBS");
    const auto& gi = t.gIBS;
    // One positive amount opens gIBS, and then both the state and the municipal parts are created.
    // The test uses the total vIBS and doesn't look at vIBSUF or vIBSMun, so those two must be
    // reflected in vIBS to be written.
    if (gi.vIBS > kZero || gi.gIBSUFTot.vDif > kZero || gi.gIBSMunTot.vDif > kZero ||
        gi.gIBSUFTot.vDevTrib > kZero || gi.gIBSMunTot.vDevTrib > kZero || gi.vCredPres > kZero ||
        gi.vCredPresCondSus > kZero) {
        TKitXmlElemento* g = e->AddChild("gIBS");
        TKitXmlElemento* uf = g->AddChild("gIBSUF");
        v(uf, "W38", "vDif", gi.gIBSUFTot.vDif, "Valor do Diferimento");
        v(uf, "W39", "vDevTrib", gi.gIBSUFTot.vDevTrib, "Valor do tributo devolvido");
        v(uf, "W41", "vIBSUF", gi.gIBSUFTot.vIBSUF, "Valor do IBS de competência da UF");
        TKitXmlElemento* mun = g->AddChild("gIBSMun");
        v(mun, "W43", "vDif", gi.gIBSMunTot.vDif, "Valor do Diferimento");
        v(mun, "W44", "vDevTrib", gi.gIBSMunTot.vDevTrib, "Valor do tributo devolvido");
        v(mun, "W46", "vIBSMun", gi.gIBSMunTot.vIBSMun, "Valor do IBS de competência do Município");
        v(g, "W48", "vIBS", gi.vIBS, "Valor da IBS");
        v(g, "W48", "vCredPres", gi.vCredPres, "Valor do Crédito Presumido");
        v(g, "W49", "vCredPresCondSus", gi.vCredPresCondSus, "Valor do Crédito Presumido em condição suspensiva.");
    }
    const auto& gc = t.gCBS;
    // The CBS has no state and municipal split, so its amounts stand directly in gCBS. It is
    // opened independently of gIBS: a document may have one without the other.
    if (gc.vCBS > kZero || gc.vDif > kZero || gc.vDevTrib > kZero || gc.vCredPres > kZero ||
        gc.vCredPresCondSus > kZero) {
        TKitXmlElemento* g = e->AddChild("gCBS");
        v(g, "W53", "vDif", gc.vDif, "Valor do Diferimento");
        v(g, "W54", "vDevTrib", gc.vDevTrib, "Valor do tributo devolvido");
        v(g, "W56", "vCBS", gc.vCBS, "Valor da CBS");
        v(g, "W56a", "vCredPres", gc.vCredPres, "Valor total do crédito presumido");
        v(g, "W56b", "vCredPresCondSus", gc.vCredPresCondSus, "Valor do Crédito Presumido em condição suspensiva.");
    }
    const auto& m = t.gMono;
    // Covers three situations with a pair of IBS and CBS amounts each: normal, subject to
    // withholding and withheld earlier. A single positive amount brings out all six fields.
    if (m.vIBSMono > kZero || m.vCBSMono > kZero || m.vIBSMonoReten > kZero || m.vCBSMonoReten > kZero ||
        m.vIBSMonoRet > kZero || m.vCBSMonoRet > kZero) {
        TKitXmlElemento* g = e->AddChild("gMono");
        v(g, "W58", "vIBSMono", m.vIBSMono, "Valor do IBS monofásico");
        v(g, "W59", "vCBSMono", m.vCBSMono, "Valor da CBS monofásica");
        v(g, "W58", "vIBSMonoReten", m.vIBSMonoReten, "Valor do IBS monofásico sujeito a retenção");
        v(g, "W59", "vCBSMonoReten", m.vCBSMonoReten, "Valor total da CBS monofásica sujeita a retenção");
        v(g, "W58", "vIBSMonoRet", m.vIBSMonoRet, "Valor do IBS monofásico retido anteriormente");
        v(g, "W59", "vCBSMonoRet", m.vCBSMonoRet, "Valor da CBS monofásica retida anteriormente");
    }
    const auto& es = t.gEstornoCred;
    // Decided by the totals alone. Items that carry the group with zero amounts, as a stock loss
    // may do, don't bring it out here.
    if (es.vIBSEstCred > kZero || es.vCBSEstCred > kZero) {
        TKitXmlElemento* g = e->AddChild("gEstornoCred");
        v(g, "#1", "vIBSEstCred", es.vIBSEstCred, "Valor do IBS a ser estornado");
        v(g, "#1", "vCBSEstCred", es.vCBSEstCred, "Valor do CBS a ser estornado");
    }
    return e;
}

// ---- transport -------------------------------------------------------------------

TNFeXmlWriter::No TNFeXmlWriter::GerarTransp() {
    const TTransp& t = FNFe.Transp;
    No e = Elemento("transp");
    // The freight mode is the one field written in every document; the groups after it may return
    // nothing. GerarReboque and GerarVol return lists, so their elements become direct children of
    // transp with no wrapper around them.
    Anexar(e, Campo(tcStr, "X02", "modFrete", 1, 1, 1, ModFreteToStr(t.modFrete), "Modalidade do Frete"));
    Anexar(e, GerarTransporta());
    Anexar(e, GerarRetTransp());
    Anexar(e, GerarVeicTransp());
    Anexar(e, GerarReboque());
    Anexar(e, Campo(tcStr, "X25a", "vagao", 1, 20, 0, t.vagao, "Identificação do vagão"));
    Anexar(e, Campo(tcStr, "X25b", "balsa", 1, 20, 0, t.balsa, "Identificação da balsa"));
    Anexar(e, GerarVol());
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarTransporta() {
    const TTransporta& t = FNFe.Transp.Transporta;
    // The values are trimmed before the test, so a carrier whose fields hold only blanks gives no
    // group.
    if (util::Trim(t.CNPJCPF).empty() && util::Trim(t.xNome).empty() && util::Trim(t.IE).empty() &&
        util::Trim(t.xEnder).empty() && util::Trim(t.xMun).empty() && util::Trim(t.UF).empty())
        return nullptr;
    No e = Elemento("transporta");
    // Skipped when blank because a carrier may be identified by name alone.
    if (!util::Trim(t.CNPJCPF).empty()) Anexar(e, GerarCampoCNPJCPF("X04", "X05", t.CNPJCPF, true, true));
    Anexar(e, Campo(tcStr, "X06", "xNome", 1, 60, 0, t.xNome, "Razão social ou Nome"));
    // The word ISENTO has to be kept as text, since SoNumeros would strip it to nothing. Any other
    // registration is reduced to its digits before writing. The comparison is exact apart from
    // surrounding blanks, so "Isento" takes the other branch.
    if (util::Trim(t.IE) == "ISENTO") {
        Anexar(e, Campo(tcStr, "X07", "IE", 2, 14, 0, t.IE, "Inscrição Estadual"));
    } else {
        Anexar(e, Campo(tcStr, "X07", "IE", 2, 14, 0, util::SoNumeros(t.IE), "Inscrição Estadual"));
        // The registration is checked against the carrier's own UF, because its format differs by
        // state. The check is optional and skips a blank value.
        if (Opcoes().ValidarInscricoes && !util::Trim(t.IE).empty() && !util::ValidarIE(t.IE, t.UF))
            Alerta("X07", "IE", util::kInvalido, "Inscrição Estadual");
    }
    Anexar(e, Campo(tcStr, "X08", "xEnder", 1, 60, 0, t.xEnder, "Endereço Completo"));
    Anexar(e, Campo(tcStr, "X09", "xMun", 1, 60, 0, t.xMun, "Nome do município"));
    if (!util::Trim(t.UF).empty()) {
        Anexar(e, Campo(tcStr, "X10", "UF", 1, 2, 0, t.UF, "Sigla da UF"));
        if (!util::ValidarUF(t.UF)) Alerta("X10", "UF", util::kInvalido, "Sigla da UF");
    }
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarRetTransp() {
    const TretTransp& r = FNFe.Transp.retTransp;
    // Any of the four amounts, a CFOP or a municipality code opens the group, and from then on all
    // six fields are passed as required.
    if (!(r.vServ > kZero || r.vBCRet > kZero || r.pICMSRet > kZero || r.vICMSRet > kZero ||
          !util::Trim(r.CFOP).empty() || r.cMunFG > 0))
        return nullptr;
    No e = Elemento("retTransp");
    Anexar(e, Campo(tcDe2, "X12", "vServ", 1, 15, 1, r.vServ,
                    "Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do Serviço"));
    Anexar(e, Campo(tcDe2, "X13", "vBCRet", 1, 15, 1, r.vBCRet, "BC da Retenção do ICMS"));
    Anexar(e, Campo(tcDe2, "X14", "pICMSRet", 1, 5, 1, r.pICMSRet, "Alíquota da Retenção"));
    Anexar(e, Campo(tcDe2, "X15", "vICMSRet", 1, 15, 1, r.vICMSRet, "Valor do ICMS Retido"));
    // Punctuation is removed first, so "5.353" goes out as "5353" and fits the fixed length of 4.
    Anexar(e, Campo(tcEsp, "X16", "CFOP", 4, 4, 1, util::SoNumeros(r.CFOP), "CFOP"));
    Anexar(e, Campo(tcStr, "X17", "cMunFG", 7, 7, 1, std::to_string(r.cMunFG), "Código do Município FG"));
    if (!util::ValidarCodigoMunicipio(r.cMunFG)) Alerta("X17", "cMunFG", util::kInvalido, "Código do Município FG");
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarVeicTransp() {
    const TveicTransp& v = FNFe.Transp.veicTransp;
    // A UF or RNTC without a plate still opens the group. The plate is then passed as a required
    // field and is not silently dropped.
    if (util::Trim(v.placa).empty() && util::Trim(v.UF).empty() && util::Trim(v.RNTC).empty()) return nullptr;
    No e = Elemento("veicTransp");
    Anexar(e, Campo(tcStr, "X19", "placa", 6, 7, 1, v.placa, "Placa do Veículo"));
    Anexar(e, Campo(tcStr, "X20", "UF", 2, 2, 0, v.UF, "Sigla da UF"));
    // The UF is optional, so it is checked only when something was given.
    if (!util::Trim(v.UF).empty() && !util::ValidarUF(v.UF)) Alerta("X20", "UF", util::kInvalido, "Sigla da UF");
    Anexar(e, Campo(tcStr, "X21", "RNTC", 1, 20, 0, v.RNTC, "Registro Nacional de Transportador de Carga (ANTT)"));
    return e;
}

TNFeXmlWriter::Lista TNFeXmlWriter::GerarReboque() {
    Lista r;
    const auto& lista = FNFe.Transp.Reboque;
    // Trailers beyond the fifth raise an alert and are still written. The fields match those of
    // veicTransp but have ids of their own, so messages tell the two apart.
    if (lista.Count() > 5) AlertaOcorrencias("X22", "reboque", 5, "Reboque");
    for (const auto& v : lista) {
        No e = Elemento("reboque");
        Anexar(e, Campo(tcStr, "X23", "placa", 6, 7, 1, v.placa, "Placa do Veículo"));
        Anexar(e, Campo(tcStr, "X24", "UF", 2, 2, 0, v.UF, "Sigla da UF"));
        if (!util::Trim(v.UF).empty() && !util::ValidarUF(v.UF)) Alerta("X24", "UF", util::kInvalido, "Sigla da UF");
        Anexar(e, Campo(tcStr, "X25", "RNTC", 1, 20, 0, v.RNTC, "Registro Nacional de Transportador de Carga (ANTT)"));
        r.push_back(std::move(e));
    }
    return r;
}

TNFeXmlWriter::Lista TNFeXmlWriter::GerarVol() {
    Lista r;
    for (const auto& v : FNFe.Transp.Vol) {
        No e = Elemento("vol");
        // The quantity is passed as required, so a volume with nothing else filled still shows its
        // qVol. The list has no limit check here.
        Anexar(e, Campo(tcInt, "X27", "qVol", 1, 15, 1, v.qVol, "Quantidade de volumes transportados"));
        Anexar(e, Campo(tcStr, "X28", "esp", 1, 60, 0, v.esp, "Espécie dos volumes transportados"));
        Anexar(e, Campo(tcStr, "X29", "marca", 1, 60, 0, v.marca, "Marca dos volumes transportados"));
        Anexar(e, Campo(tcStr, "X30", "nVol", 1, 60, 0, v.nVol, "Numeração dos volumes transportados"));
        Anexar(e, Campo(tcDe3, "X31", "pesoL", 1, 15, 0, v.pesoL, "Peso Líquido (em kg)"));
        Anexar(e, Campo(tcDe3, "X32", "pesoB", 1, 15, 0, v.pesoB, "Peso Bruto (em kg)"));
        // Each seal gets its own lacres element inside the volume, and a volume without seals gets
        // none.
        for (const auto& l : v.Lacres) {
            TKitXmlElemento* lac = e->AddChild("lacres");
            Anexar(lac, Campo(tcStr, "X34", "nLacre", 1, 60, 1, l.nLacre, "Número dos Lacres"));
        }
        r.push_back(std::move(e));
    }
    return r;
}

// ---- billing, payment, intermediary -------------------------------------------------

TNFeXmlWriter::No TNFeXmlWriter::GerarCobr() {
    const TCobr& c = FNFe.Cobr;
    const TFat& f = c.Fat;
    // Invoice and instalments are independent parts of cobr: either may be present without the
    // other, and the element is left out only when both are missing.
    const bool temFat = !util::Trim(f.nFat).empty() || f.vOrig > kZero || f.vDesc > kZero || f.vLiq > kZero;
    if (!temFat && c.Dup.Count() == 0) return nullptr;
    const bool v400 = Versao(4.00);
    No e = Elemento("cobr");
    if (temFat) {
        // With the option on, and from 4.00, the four invoice fields are passed as required, so
        // that a discount of zero is written too. In every other case they are optional.
        const int occ = (Opcoes().CamposFatObrigatorios && v400) ? 1 : 0;
        TKitXmlElemento* fat = e->AddChild("fat");
        Anexar(fat, Campo(tcStr, "Y03", "nFat", 1, 60, occ, f.nFat, "Número da fatura"));
        Anexar(fat, Campo(tcDe2, "Y04", "vOrig", 1, 15, occ, f.vOrig, "Valor Original da Fatura"));
        Anexar(fat, Campo(tcDe2, "Y05", "vDesc", 1, 15, occ, f.vDesc, "Valor do desconto"));
        Anexar(fat, Campo(tcDe2, "Y06", "vLiq", 1, 15, occ, f.vLiq, "Valor Líquido da Fatura"));
    }
    for (const auto& d : c.Dup) {
        TKitXmlElemento* dup = e->AddChild("dup");
        // Number and due date of an instalment became required in 4.00 and are optional before it.
        // The value is required in every layout.
        Anexar(dup, Campo(tcStr, "Y08", "nDup", 1, 60, v400 ? 1 : 0, d.nDup, "Número da duplicata"));
        Anexar(dup, CampoData(tcDat, "Y09", "dVenc", 10, 10, v400 ? 1 : 0, d.dVenc, "Data de vencimento"));
        Anexar(dup, Campo(tcDe2, "Y10", "vDup", 1, 15, 1, d.vDup, "Valor da duplicata"));
    }
    if (c.Dup.Count() > 120) AlertaOcorrencias("Y07", "dup", 120, "Numero do item");
    return e;
}

TNFeXmlWriter::Lista TNFeXmlWriter::GerarPag() {
    Lista r;
    const auto& lista = FNFe.pag;
    const bool v400 = Versao(4.00);
    TKitXmlElemento* pag = nullptr;
    // From 4.00 there is one pag element holding a detPag per payment; before it each payment is a
    // pag of its own. So an empty list still gives one pag in 4.00, and an empty result in older
    // layouts.
    if (v400) {
        r.push_back(Elemento("pag"));
        pag = r.back().get();
    }
    for (const auto& p : lista) {
        TKitXmlElemento* det;
        if (v400) {
            det = pag->AddChild("detPag");
        } else {
            r.push_back(Elemento("pag"));
            // The raw pointer stays valid when r grows later: the vector moves the owning
            // pointers, not the elements they point to.
            det = r.back().get();
        }
        if (v400)
            Anexar(det, Campo(tcStr, "YA01b", "indPag", 1, 1, 0, IndicadorPagamentoToStr(p.indPag),
                              "Indicador da forma de pagamento"));
        Anexar(det, Campo(tcStr, "YA02", "tPag", 2, 2, 1, FormaPagamentoToStr(p.tPag), "Forma de Pagamento"));
        Anexar(det, Campo(tcStr, "YA02a", "xPag", 2, 60, 0, p.xPag, "Descrição da forma de Pagamento"));
        Anexar(det, Campo(tcDe2, "YA03", "vPag", 1, 15, 1, p.vPag, "Valor do Pagamento"));
        Anexar(det, CampoData(tcDat, "YA03a", "dPag", 10, 10, 0, p.dPag, "Data de pagamento do Documento de Arrecadação"));
        // The CNPJ and the UF of the place of payment belong together. When either one is filled
        // both are passed as required, so the missing half is not silently left out.
        if (!p.CNPJPag.empty() || !p.UFPag.empty()) {
            Anexar(det, Campo(tcStr, "YA03c", "CNPJPag", 14, 14, 1, p.CNPJPag, "CNPJ Transacional do Pagamento"));
            Anexar(det, Campo(tcStr, "YA03d", "UFPag", 2, 2, 1, p.UFPag,
                              "UF do CNPJ do estabelecimento onde o pagamento foi processado/transacionado/recebido"));
        }
        // The card group depends on the kind of integration alone. With tiNaoInformado a brand or
        // an authorisation number held in the payment is not written.
        if (p.tpIntegra != tiNaoInformado) {
            TKitXmlElemento* card = det->AddChild("card");
            Anexar(card, Campo(tcStr, "YA04a", "tpIntegra", 1, 1, 1, TpIntegraToStr(p.tpIntegra),
                               "Tipo de Integração para pagamento"));
            Anexar(card, Campo(tcStr, "YA05", "CNPJ", 14, 14, 0, p.CNPJ, "CNPJ(MF)"));
            // A brand not informed writes no tBand (never the first brand of the list).
            Anexar(card, Campo(tcStr, "YA06", "tBand", 2, 2, 0, BandeiraCartaoToStr(p.tBand),
                               "Bandeira da Operadora de Cartão"));
            Anexar(card, Campo(tcStr, "YA07", "cAut", 1, 128, 0, p.cAut, "Número da Autorização"));
            Anexar(card, Campo(tcStr, "YA07a", "CNPJReceb", 14, 14, 0, p.CNPJReceb, "CNPJ do beneficiário do pagamento"));
            Anexar(card, Campo(tcStr, "YA07b", "idTermPag", 0, 40, 0, p.idTermPag, "Identificador do terminal de pagamento"));
        }
    }
    // The change is a property of the whole list, not of one payment, so it is written once and
    // after all the detPag elements. Older layouts have no place for it here.
    if (v400) Anexar(pag, Campo(tcDe2, "YA09", "vTroco", 1, 15, 0, lista.vTroco, "Valor do Pagamento"));
    if (lista.Count() > 100) AlertaOcorrencias("YA01", "pag", 100, "");
    return r;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarInfIntermed() {
    const TinfIntermed& i = FNFe.infIntermed;
    // The group exists only from 4.00 on. One of the two fields is enough to open it, and both are
    // then passed as required.
    if (!Versao(4.00) || (i.CNPJ.empty() && i.idCadIntTran.empty())) return nullptr;
    No e = Elemento("infIntermed");
    Anexar(e, Campo(tcStr, "YB02", "CNPJ", 14, 14, 1, i.CNPJ, "CNPJ do Intermediador da Transação"));
    Anexar(e, Campo(tcStr, "YB03", "idCadIntTran", 2, 60, 1, i.idCadIntTran,
                    "Nome do usuário ou identificação do perfil do vendedor no site do intermediador"));
    return e;
}

// ---- additional information and the remaining groups ------------------------------------

TNFeXmlWriter::No TNFeXmlWriter::GerarInfAdic() {
    const TInfAdic& a = FNFe.InfAdic;
    if (a.infAdFisco.empty() && a.infCpl.empty() && a.obsCont.Count() == 0 && a.obsFisco.Count() == 0 &&
        a.procRef.Count() == 0)
        return nullptr;
    No e = Elemento("infAdic");
    Anexar(e, Campo(tcStr, "Z02", "infAdFisco", 1, 2000, 0, a.infAdFisco, "Informações adicionais de interesse do Fisco"));
    Anexar(e, Campo(tcStr, "Z03", "infCpl", 1, 5000, 0, a.infCpl, "Informações complementares de interesse do Contribuinte"));

    // Both kinds of observation have the same shape, so one generic lambda serves the two list
    // types. The element name, the ids and the description come in as parameters.
    auto observacoes = [&](const auto& lista, const char* nome, const char* idCont, const char* descCont,
                           const char* idCampo, const char* idTexto) {
        if (lista.Count() > 10) AlertaOcorrencias(idCont, nome, 10, descCont);
        for (const auto& o : lista) {
            TKitXmlElemento* ob = e->AddChild(nome);
            ob->SetAttribute("xCampo", o.xCampo);
            // xCampo is an attribute and does not go through Campo, so its length and presence are
            // checked by hand. The check uses a trimmed copy, while the attribute keeps the
            // original text. Utf8Len is used so that an accented letter, two bytes in UTF-8,
            // counts as one character against the limit of 20.
            const std::string t = util::TrimControle(o.xCampo);
            if (util::Utf8Len(t) > 20)
                Alerta(idCampo, "xCampo", "Tamanho maior que o máximo permitido", "Identificação do Campo");
            if (t.empty()) Alerta(idCampo, "xCampo", "Nenhum valor informado", "Identificação do Campo");
            Anexar(ob, Campo(tcStr, idTexto, "xTexto", 1, 60, 1, o.xTexto, "Conteúdo do Campo"));
        }
    };
    observacoes(a.obsCont, "obsCont", "Z04", "Observações de interesse do Contribuite", "ZO5", "Z06");
    observacoes(a.obsFisco, "obsFisco", "Z07", "Observações de interesse do Fisco", "ZO8", "Z09");

    for (const auto& p : a.procRef) {
        TKitXmlElemento* pr = e->AddChild("procRef");
        Anexar(pr, Campo(tcStr, "Z11", "nProc", 1, 60, 1, p.nProc, "Identificador do processo ou ato concessório"));
        Anexar(pr, Campo(tcStr, "Z12", "indProc", 1, 1, 1, IndProcToStr(p.indProc), "Indicador da origem do processo"));
        // The kind of act is added only when one was set; taNenhum leaves the element out.
        if (p.tpAto != taNenhum)
            Anexar(pr, Campo(tcStr, "Z13", "tpAto", 2, 2, 0, TpAtoToStr(p.tpAto), "Tipo do Ato Concessório"));
    }
    if (a.procRef.Count() > 100) AlertaOcorrencias("Z10", "procRef", 100, "Observações de interesse do Fisco");
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarExporta() {
    const TExporta& x = FNFe.exporta;
    const char* descUF = "Sigla da UF onde ocorrerá o embarque dos produtos";
    const char* descLoc = "Local onde ocorrerá o embarque dos produtos";
    // The two layouts use different element names and also different model fields. From 3.10 on
    // UFembarq and xLocEmbarq are ignored, and before it UFSaidaPais and xLocExporta are, so the
    // fields filled must match the version.
    if (Versao(3.10)) {
        if (x.UFSaidaPais.empty() && x.xLocExporta.empty()) return nullptr;
        No e = Elemento("exporta");
        Anexar(e, Campo(tcStr, "ZA02", "UFSaidaPais", 2, 2, 1, x.UFSaidaPais, descUF));
        if (!util::ValidarUF(x.UFSaidaPais)) Alerta("ZA02", "UFSaidaPais", util::kInvalido, descUF);
        Anexar(e, Campo(tcStr, "ZA03", "xLocExporta", 1, 60, 1, x.xLocExporta, descLoc));
        Anexar(e, Campo(tcStr, "ZA04", "xLocDespacho", 1, 60, 0, x.xLocDespacho, "Local de Despacho"));
        return e;
    }
    if (x.UFembarq.empty() && x.xLocEmbarq.empty()) return nullptr;
    No e = Elemento("exporta");
    Anexar(e, Campo(tcStr, "ZA02", "UFEmbarq", 2, 2, 1, x.UFembarq, descUF));
    if (!util::ValidarUF(x.UFembarq)) Alerta("ZA02", "UFEmbarq", util::kInvalido, descUF);
    Anexar(e, Campo(tcStr, "ZA03", "xLocEmbarq", 1, 60, 1, x.xLocEmbarq, descLoc));
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarCompra() {
    const TCompra& c = FNFe.compra;
    // One of the three texts is enough, and each is optional inside the group.
    if (c.xNEmp.empty() && c.xPed.empty() && c.xCont.empty()) return nullptr;
    No e = Elemento("compra");
    Anexar(e, Campo(tcStr, "ZB02", "xNEmp", 1, 22, 0, c.xNEmp, "Nota de Empenho"));
    Anexar(e, Campo(tcStr, "ZB03", "xPed", 1, 60, 0, c.xPed, "Pedido"));
    Anexar(e, Campo(tcStr, "ZB04", "xCont", 1, 60, 0, c.xCont, "Contrato"));
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarCana() {
    const Tcana& c = FNFe.cana;
    // The season, the reference month, a daily supply or a deduction opens the group. The totals
    // alone don't, although they are written in every group that is opened.
    if (c.safra.empty() && c.ref.empty() && c.fordia.Count() == 0 && c.deduc.Count() == 0) return nullptr;
    No e = Elemento("cana");
    Anexar(e, Campo(tcStr, "ZC02", "safra", 4, 9, 0, c.safra, "Identificação da safra"));
    Anexar(e, Campo(tcStr, "ZC03", "ref", 4, 9, 0, c.ref, "Mês e ano de referência"));
    if (c.fordia.Count() > 31) AlertaOcorrencias("ZC04", "forDia", 31, "Grupo de Fornecimento diário de cana");
    for (const auto& f : c.fordia) {
        TKitXmlElemento* fd = e->AddChild("forDia");
        // The day goes in as an attribute of forDia, with the quantity as its only child.
        fd->SetAttribute("dia", std::to_string(f.dia));
        Anexar(fd, Campo(tcDe10, "ZC06", "qtde", 11, 21, 1, f.qtde, "Quantidade"));
    }
    // The three quantity totals have to stand between the daily supplies and the deductions, and
    // the three amounts after the deductions.
    Anexar(e, Campo(tcDe10, "ZC07", "qTotMes", 1, 21, 1, c.qTotMes, "Quantidade Total do Mês"));
    Anexar(e, Campo(tcDe10, "ZC08", "qTotAnt", 1, 21, 1, c.qTotAnt, "Quantidade Total Anterior"));
    Anexar(e, Campo(tcDe10, "ZC09", "qTotGer", 1, 21, 1, c.qTotGer, "Quantidade Total Geral"));
    if (c.deduc.Count() > 10) AlertaOcorrencias("ZC10", "deduc", 10, "Grupo de Deduções – Taxas e Contribuições");
    for (const auto& d : c.deduc) {
        TKitXmlElemento* de = e->AddChild("deduc");
        Anexar(de, Campo(tcStr, "ZC11", "xDed", 1, 60, 1, d.xDed, "Descrição da Dedução"));
        Anexar(de, Campo(tcDe2, "ZC12", "vDed", 1, 15, 1, d.vDed, "Valor da Dedução"));
    }
    Anexar(e, Campo(tcDe2, "ZC13", "vFor", 1, 15, 1, c.vFor, "Valor dos Fornecimentos"));
    Anexar(e, Campo(tcDe2, "ZC14", "vTotDed", 1, 15, 1, c.vTotDed, "Valor Total da Dedução"));
    Anexar(e, Campo(tcDe2, "ZC15", "vLiqFor", 1, 15, 1, c.vLiqFor, "Valor Líquido dos Fornecimentos"));
    return e;
}

// NT 2018.005: the CSRT token itself never reaches the document, only its hash.
TNFeXmlWriter::No TNFeXmlWriter::GerarInfRespTec() {
    const TinfRespTec& r = FNFe.infRespTec;
    // The CNPJ decides whether the group exists. The contact fields are required once it does.
    if (r.CNPJ.empty()) return nullptr;
    No e = Elemento("infRespTec");
    // The 1058 passed here is the same country code the reader uses as its default for Brazil.
    Anexar(e, GerarCampoCNPJ("#82", r.CNPJ, 1058, true));
    Anexar(e, Campo(tcStr, "#083", "xContato", 2, 60, 1, r.xContato, "Nome da pessoa a ser contatada"));
    Anexar(e, Campo(tcStr, "#084", "email", 6, 60, 1, r.email, "Endereço de E-mail"));
    Anexar(e, Campo(tcStr, "#085", "fone", 7, 12, 1, r.fone, "Telefone"));
    // The id and the hash are written together or not at all, so both the number and the token
    // must be configured. The hash is computed over the token and the access key, so FpChaveNFe
    // must already hold the document's final key when this runs.
    if (IdCSRT != 0 && !CSRT.empty()) {
        Anexar(e, Campo(tcInt, "#086", "idCSRT", 2, 2, 1, IdCSRT,
                        "Identificador do código de segurança do responsável técnico"));
        Anexar(e, Campo(tcStr, "#087", "hashCSRT", 28, 28, 1, util::CalcularHashCSRT(CSRT, FpChaveNFe),
                        "Hash do token do código de segurança do responsável técnico"));
    }
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarProtNFe() {
    const TProcNFe& p = FNFe.procNFe;
    No e = Elemento("protNFe");
    // The protocol carries the version of the document itself, taken from infNFe.
    e->SetAttribute("versao", util::FormatarVersao(FNFe.infNFe.Versao));
    TKitXmlElemento* inf = e->AddChild("infProt");
    // The protocol is data already issued by the authority, so its values are set directly and not
    // through Campo. Nothing here checks a length or raises an alert, and an empty value still
    // gives an empty element.
    auto filho = [&](const char* nome, const std::string& v) { inf->AddChild(nome)->SetContent(v); };
    filho("tpAmb", TpAmbToStr(p.tpAmb));
    filho("verAplic", p.verAplic);
    filho("chNFe", p.chNFe);
    // From 3.10 the time of receipt is written with its UTC offset, using the offset stored beside
    // it; older layouts take the same local time without one.
    filho("dhRecbto", Versao(3.10) ? DataHoraFuso(p.dhRecbto, p.dhRecbtoFuso) : util::DataHoraSemFuso(p.dhRecbto));
    filho("nProt", p.nProt);
    filho("digVal", p.digVal);
    filho("cStat", std::to_string(p.cStat));
    filho("xMotivo", p.xMotivo);
    return e;
}

}  // namespace pdv::nfe
