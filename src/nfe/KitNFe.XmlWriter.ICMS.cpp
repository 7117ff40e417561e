// NF-e/NFC-e XML writer: the item's ICMS group (normal regime, partilha and
// repasse, single-phase fuel groups, Simples Nacional groups) and the IPI,
// II, PIS, PIS-ST and obsItem groups.

#include "nfe/KitNFe.XmlWriter.h"
#include "nfe/KitNFe.XmlWriter.Util.h"

namespace pdv::nfe {

namespace {
// Turns a force option into a yes or no for the current environment: the production-only and
// homologation-only options hold just when tpAmb matches, and an option value outside the three
// listed never forces.
bool Forcar(TForcarGeracaoTag opcao, TKitTipoAmbiente tpAmb) {
    switch (opcao) {
        case fgtSempre: return true;
        case fgtSomenteProducao: return tpAmb == taProducao;
        case fgtSomenteHomologacao: return tpAmb == taHomologacao;
        default: return false;
    }
}
}  // namespace

// Rejection 938: vBCSTRet/pST/vICMSSubstituto/vICMSSTRet demanded by some states.
bool TNFeXmlWriter::DeveForcarTagRejeicao938() const {
    // Read by the blocks for previously withheld ST, where a true result makes them write fields
    // that would otherwise be left out or optional. The answer depends on the note's tpAmb, so the
    // same item can produce different XML in production and in homologation.
    return Forcar(FOpcoesNFe->ForcarGerarTagRejeicao938, FNFe.Ide.tpAmb);
}

// Rejection 906: effective-rate group demanded for a final consumer.
bool TNFeXmlWriter::DeveForcarTagRejeicao906() const {
    // The final-consumer test comes on top of the option: even fgtSempre gives false when indFinal
    // has another value. A true result makes blocoEfet write its four fields even if they are all
    // zero.
    return FNFe.Ide.indFinal == cfConsumidorFinal &&
           Forcar(FOpcoesNFe->ForcarGerarTagRejeicao906, FNFe.Ide.tpAmb);
}

// Gives the ending that GerarICMS adds to "ICMS" to name the inner element. Several CSTs share one
// group, so the element name alone doesn't identify the CST: cst41 goes out as ICMS40 and its own
// code is carried by the CST field.
std::string TNFeXmlWriter::SufixoGrupoICMS(TCSTIcms cst) const {
    switch (cst) {
        case cst00: return "00";
        case cst10: return "10";
        case cst20: return "20";
        case cst30: return "30";
        case cst40: case cst41: case cst50: return "40";
        case cst51: return "51";
        case cst60: return "60";
        case cst70: return "70";
        case cst80: return "80";
        case cst81: return "81";
        case cst90: return "90";
        case cstPart10: case cstPart90: return "Part";
        case cstRep41: return "ST";
        // The only ending that depends on the layout version. GerarICMS fills the group through
        // conteudoST under either name, so with Versao(4.00) the content sits in ICMSST and
        // otherwise in ICMS60.
        case cstRep60: return Versao(4.00) ? "ST" : "60";
        case cst02: return "02";
        case cst15: return "15";
        case cst53: return "53";
        case cst61: return "61";
        default: return "";
    }
}

// Builds the ICMS wrapper with exactly one inner group and doesn't return null. The group is
// chosen in a fixed order: single-phase fuel CSTs first, then the CSOSN groups if the emitter's
// CRT is Simples Nacional or MEI, then the normal regime by CST. The lambdas before that are the
// building blocks; each appends to g, so the order of calls in a branch is the order of fields in
// the XML, which the NF-e schema fixes. Reordering calls can make the note invalid.
TNFeXmlWriter::No TNFeXmlWriter::GerarICMS(int i) {
    const TICMS& c = FNFe.Det[i].Imposto.ICMS;
    // Baseline for the "is it filled" tests below. They use > z, so a negative amount counts as
    // not filled, just like zero.
    const Currency z;
    const bool v200 = Versao(2.00), v300 = Versao(3.00), v310 = Versao(3.10), v400 = Versao(4.00);
    // Rates written with the configurable format need a larger maximum size when four decimals are
    // in use, so this limit must change together with fAliq.
    const int maxAliq = FpUsar_tcDe4 ? 7 : 5;
    const TKitTipoCampo fAliq = FormatoValor4ou2;

    No wrapper = Elemento("ICMS");
    // The lambdas capture g by reference and so see whatever it points to when they run. Each
    // branch must assign it from AddChild before calling any of them. It is a plain pointer to a
    // child of wrapper, which is what gets returned.
    TKitXmlElemento* g = nullptr;

    // Element writers of the catalogue (amount: tcDe2 1-15; rate: variable precision).
    auto valor = [&](const char* id, const char* tag, Currency v, int occ, const char* desc) {
        // The occ argument passed on here tells whether the field is mandatory (1) or optional
        // (0). Many blocks take it as a parameter because the same tag is mandatory in one group
        // and optional in another.
        Anexar(g, Campo(tcDe2, id, tag, 1, 15, occ, v, desc));
    };
    auto aliq = [&](const char* id, const char* tag, Currency v, int occ, const char* desc) {
        Anexar(g, Campo(fAliq, id, tag, 1, maxAliq, occ, v, desc));
    };
    auto texto = [&](const char* id, const char* tag, int min, int max, int occ, const std::string& v,
                     const char* desc) { Anexar(g, Campo(tcStr, id, tag, min, max, occ, v, desc)); };

    auto orig = [&](int occ) {
        texto("N11", "orig", 1, 1, occ, OrigemMercadoriaToStr(c.orig), "Origem da mercadoria");
    };
    auto cstTag = [&] {
        texto("N12", "CST", 2, 2, 1, CSTIcmsToStr(c.CST), "Código da situação tributária ");
    };
    auto modBC = [&] {
        texto("N13", "modBC", 1, 1, 1, ModBCToStr(c.modBC), "Modalidade de determinação da BC do ICMS");
    };
    auto pRedBC = [&](int occ) { aliq("N14", "pRedBC", c.pRedBC, occ, "Percentual da Redução de BC"); };
    auto vBC = [&](int occ) { valor("N15", "vBC", c.vBC, occ, "Valor da BC do ICMS"); };
    auto pICMS = [&](int occ) { aliq("N16", "pICMS", c.pICMS, occ, "Alíquota do imposto"); };
    auto vICMS = [&](int occ) { valor("N17", "vICMS", c.vICMS, occ, "Valor do ICMS"); };

    // One positive value among base, rate and amount is enough to write all three, so with occ 1 a
    // missing rate goes out as a zero next to a filled amount. ic70 changes only the field ids,
    // which differ for CST 70; tags and values stay the same.
    auto blocoFCP = [&](bool ic70, int occ) {
        if (!(v400 && (c.vBCFCP > z || c.pFCP > z || c.vFCP > z))) return;
        valor(ic70 ? "N23a" : "N17a", "vBCFCP", c.vBCFCP, occ, "Valor da Base de Cálculo do FCP");
        aliq(ic70 ? "N23b" : "N17b", "pFCP", c.pFCP, occ,
             "Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
        valor(ic70 ? "N23d" : "N17c", "vFCP", c.vFCP, occ,
              "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
    };
    // The block has no condition of its own: callers for which ST is optional, such as CST 90 and
    // CSOSN 900, test the amounts before calling. pMVA2 affects pMVAST alone, fixing it at two
    // decimals and size 5 instead of the configurable rate format.
    auto blocoST = [&](bool pMVA2) {
        texto("N18", "modBCST", 1, 1, 1, ModBCSTToStr(c.modBCST), "Modalidade de determinação da BC do ICMS ST");
        if (pMVA2)
            Anexar(g, Campo(tcDe2, "N19", "pMVAST", 1, 5, 0, c.pMVAST,
                            "Percentual da margem de valor Adicionado do ICMS ST"));
        else
            aliq("N19", "pMVAST", c.pMVAST, 0, "Percentual da margem de valor Adicionado do ICMS ST");
        aliq("N20", "pRedBCST", c.pRedBCST, 0, "Percentual da Redução de BC do ICMS ST");
        valor("N21", "vBCST", c.vBCST, 1, "Valor da BC do ICMS ST");
        aliq("N22", "pICMSST", c.pICMSST, 1, "Alíquota do imposto do ICMS ST");
        valor("N23", "vICMSST", c.vICMSST, 1, "Valor do ICMS Substituição Tributaria");
    };
    // Tests itself, so callers can invoke it unconditionally. It is independent of blocoST: FCP-ST
    // values that are filled are written even where the caller skipped the ST block.
    auto blocoFCPST = [&](int occ) {
        if (!(v400 && (c.vBCFCPST > z || c.pFCPST > z || c.vFCPST > z))) return;
        valor("N23a", "vBCFCPST", c.vBCFCPST, occ, "Valor da Base de Cálculo do FCP por Substituição Tributária");
        aliq("N23b", "pFCPST", c.pFCPST, occ, "Percentual do FCP retido por Substituição Tributária");
        valor("N23d", "vFCPST", c.vFCPST, occ, "Valor do FCP retido por Substituição Tributária");
    };
    // desde300 picks the layout from which the exemption fields exist for the group. With version
    // 3.00 and vICMSDeson of 10.00, CST 70 (true) writes them while CST 20 (false) doesn't, since
    // v310 is false there. The reason is mandatory once the amount is written.
    auto blocoDeson = [&](bool desde300) {
        if (!((desde300 ? v300 : v310) && c.vICMSDeson > z)) return;
        valor("N27a", "vICMSDeson", c.vICMSDeson, 1, "Valor do ICMS Desoneração");
        texto("N28", "motDesICMS", 1, 2, 1, MotDesICMSToStr(c.motDesICMS), "Motivo da desoneração do ICMS");
        if (v400)
            texto("N28b", "indDeduzDeson", 1, 1, 0, IndicadorExToStr(c.indDeduzDeson),
                  "Motivo da desoneração do ICMS");
    };
    // Keyed on the exempted ST amount alone: a reason filled in motDesICMSST without an amount
    // writes nothing.
    auto blocoDesonST = [&] {
        if (!(v400 && c.vICMSSTDeson > z)) return;
        valor("N33a", "vICMSSTDeson", c.vICMSSTDeson, 1, "Valor do ICMS- ST desonerado");
        texto("N33b", "motDesICMSST", 1, 2, 1, MotDesICMSToStr(c.motDesICMSST), "Motivo da desoneração do ICMS- ST");
    };
    // Kept apart from blocoPartilha because the CST 10 branch also needs the answer earlier, to
    // decide on pRedBC. A filled UFST, a nonzero pBCOp or the partilha CST itself is each
    // sufficient; for the partilha CSTs the test therefore always holds, even with the other two
    // blank.
    auto condPartilha = [&](TCSTIcms codigoPartilha) {
        return !c.UFST.empty() || !c.pBCOp.isZero() || c.CST == codigoPartilha;
    };
    auto blocoPartilha = [&](TCSTIcms codigoPartilha) {
        if (!condPartilha(codigoPartilha)) return;
        // pBCOp goes before UFST although its id is the higher one: the sequence of tags counts,
        // not the numbering of the ids.
        aliq("N25", "pBCOp", c.pBCOp, 1, "Percentual da BC operação própria");
        texto("N24", "UFST", 2, 2, 1, c.UFST, "UF para qual é devido o ICMS ST");
    };
    // ST withheld earlier (ICMS60, ICMSSN500); pST mandatory, vICMSSubstituto by rule 938.
    auto blocoSTRet = [&] {
        // Rule 938 does two jobs here: it lets the block through when all four values are zero,
        // and it turns vICMSSubstituto from optional into mandatory. Without it, an item with
        // nothing withheld writes no ST fields at all.
        const bool r938 = DeveForcarTagRejeicao938();
        if (!(c.vBCSTRet > z || c.pST > z || c.vICMSSubstituto > z || c.vICMSSTRet > z || r938)) return;
        valor("N26", "vBCSTRet", c.vBCSTRet, 1, "Valor da BC do ICMS ST Retido");
        if (v400) {
            aliq("N26.1", "pST", c.pST, 1, "Alíquota suportada pelo Consumidor Final");
            valor("N26b", "vICMSSubstituto", c.vICMSSubstituto, r938 ? 1 : 0, "Valor do ICMS Substituto");
        }
        valor("N27", "vICMSSTRet", c.vICMSSTRet, 1, "Valor do ICMS Substituição Tributaria Retido");
    };
    // st chooses between two sets of descriptions and the last field's id (N27c or N27d); the
    // tags, their order and the values are identical. The version isn't tested here: the ICMS60
    // and ICMSSN500 branches call it only under v400.
    auto blocoFCPSTRet = [&](bool st, int occ) {
        if (!(c.vBCFCPSTRet > z || c.pFCPSTRet > z || c.vFCPSTRet > z)) return;
        if (st) {
            valor("N27a", "vBCFCPSTRet", c.vBCFCPSTRet, occ, "Valor da Base de Cálculo do FCP");
            aliq("N27b", "pFCPSTRet", c.pFCPSTRet, occ,
                 "Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
            valor("N27c", "vFCPSTRet", c.vFCPSTRet, occ,
                  "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
        } else {
            valor("N27a", "vBCFCPSTRet", c.vBCFCPSTRet, occ,
                  "Valor da Base de Cálculo do FCP por Substituição Tributária");
            aliq("N27b", "pFCPSTRet", c.pFCPSTRet, occ,
                 "Percentual do FCP retido anteriormente por Substituição Tributária");
            valor("N27d", "vFCPSTRet", c.vFCPSTRet, occ, "Valor do FCP retido por Substituição Tributária");
        }
    };
    // Writes all four fields or none. When rule 906 lets the block through with nothing filled,
    // the four go out as zeros, because each has occ 1.
    auto blocoEfet = [&] {
        if (!(c.pRedBCEfet > z || c.vBCEfet > z || c.pICMSEfet > z || c.vICMSEfet > z ||
              DeveForcarTagRejeicao906()))
            return;
        aliq("N34", "pRedBCEfet", c.pRedBCEfet, 1, "Percentual de redução da base de cálculo efetiva");
        valor("N35", "vBCEfet", c.vBCEfet, 1, "Valor da base de cálculo efetiva");
        aliq("N36", "pICMSEfet", c.pICMSEfet, 1, "Alíquota do ICMS efetiva");
        valor("N37", "vICMSEfet", c.vICMSEfet, 1, "Valor do ICMS efetivo");
    };
    // Content of ICMSST (and of ICMS60 for cstRep60 below 4.00).
    auto conteudoST = [&] {
        // Unlike blocoSTRet, this content is written even when every amount is zero, since the
        // group would be incomplete without its mandatory fields. Rule 938 only decides whether
        // pST and vICMSSubstituto are mandatory; in blocoSTRet, pST is mandatory in any case.
        const bool r938 = DeveForcarTagRejeicao938();
        valor("N26", "vBCSTRet", c.vBCSTRet, 1, "BC do ICMS ST retido");
        if (v400) {
            aliq("N26a", "pST", c.pST, r938 ? 1 : 0, "Alíquota suportada pelo Consumidor Final");
            valor("N26b", "vICMSSubstituto", c.vICMSSubstituto, r938 ? 1 : 0, "Valor do ICMS Substituto");
        }
        valor("N27", "vICMSSTRet", c.vICMSSTRet, 1, "Valor do ICMS Substituição Tributaria Retido");
        blocoFCPSTRet(true, 0);
        valor("N31", "vBCSTDest", c.vBCSTDest, 1, "BC do ICMS ST da UF de destino");
        valor("N32", "vICMSSTDest", c.vICMSSTDest, 1, "BC do ICMS ST da UF de destino");
        blocoEfet();
    };

    // ---- single-phase fuel groups, whatever the regime ----
    if (c.CST == cst02 || c.CST == cst15 || c.CST == cst53 || c.CST == cst61) {
        // This branch returns before CRT is looked at. An emitter under Simples Nacional that
        // sells an item with cst61 therefore gets ICMS61 with a CST, not an ICMSSN group with a
        // CSOSN. Moving it below the CRT test would lose that.
        g = wrapper->AddChild(("ICMS" + SufixoGrupoICMS(c.CST)).c_str());
        orig(1);
        cstTag();
        // Quantities and ad rem rates have four decimals whatever FpUsar_tcDe4 says, since they
        // are amounts per unit and not percentages; only the maximum size varies.
        auto dec4 = [&](const char* id, const char* tag, int max, Currency v, int occ, const char* desc) {
            Anexar(g, Campo(tcDe4, id, tag, 1, max, occ, v, desc));
        };
        switch (c.CST) {
            case cst02:
                dec4("N15", "qBCMono", 15, c.qBCMono, 1, "Quantidade tributada");
                dec4("N15", "adRemICMS", 5, c.adRemICMS, 1, "Alíquota ad rem do imposto");
                valor("N17", "vICMSMono", c.vICMSMono, 1, "Valor do ICMS próprio");
                break;
            case cst15:
                dec4("N15", "qBCMono", 15, c.qBCMono, 1, "Quantidade tributada");
                dec4("N15", "adRemICMS", 5, c.adRemICMS, 1, "Alíquota ad rem do imposto");
                valor("N17", "vICMSMono", c.vICMSMono, 1, "Valor do ICMS próprio");
                // The part subject to withholding has its own quantity, rate and amount, separate
                // from the operation's own three above, and all six fields are mandatory.
                dec4("N15", "qBCMonoReten", 15, c.qBCMonoReten, 1, "Quantidade tributada sujeita a retenção");
                dec4("N15", "adRemICMSReten", 5, c.adRemICMSReten, 1, "Alíquota ad rem do imposto com retenção ");
                valor("N17", "vICMSMonoReten", c.vICMSMonoReten, 1, "Valor do ICMS com retenção");
                if (!c.qBCMono.isZero()) {
                    Anexar(g, Campo(tcDe2, "N15", "pRedAdRem", 1, 5, 1, c.pRedAdRem,
                                    "Percentual de redução do valor da alíquota adrem do ICMS"));
                    texto("N33b", "motRedAdRem", 1, 1, 1, MotRedAdRemToStr(c.motRedAdRem), "Motivo da redução do adrem");
                }
                break;
            case cst53:
                dec4("N15", "qBCMono", 15, c.qBCMono, 1, "Quantidade tributada");
                // From here on the fields of this CST are optional; only the quantity has to be
                // present.
                dec4("N15", "adRemICMS", 5, c.adRemICMS, 0, "Alíquota ad rem do imposto");
                valor("N15", "vICMSMonoOp", c.vICMSMonoOp, 0, "Valor do ICMS da operação");
                // A full deferral is written as 100.00, any other with four decimals, for example
                // 33.3333. FormatoAliq4ou2 is not a local variable, so the format chosen here
                // remains set after the method returns.
                FormatoAliq4ou2 = c.pDif == Currency(100) ? tcDe2 : tcDe4;
                Anexar(g, Campo(FormatoAliq4ou2, "N15", "pDif", 1, 5, 0, c.pDif, "Percentual do diferimento"));
                valor("N43", "vICMSMonoDif", c.vICMSMonoDif, 0, "Valor do ICMS diferido");
                valor("N39", "vICMSMono", c.vICMSMono, 0, "Valor do ICMS próprio");
                break;
            default:  // cst61
                dec4("N15", "qBCMonoRet", 15, c.qBCMonoRet, 1, "Quantidade tributada retida anteriormente");
                dec4("N15", "adRemICMSRet", 5, c.adRemICMSRet, 1, "Alíquota ad rem do imposto retido anteriormente");
                valor("N17", "vICMSMonoRet", c.vICMSMonoRet, 1, "Valor do ICMS retido anteriormente");
                break;
        }
        return wrapper;
    }

    // ---- Simples Nacional ----
    if (FNFe.Emit.CRT == crtSimplesNacional || FNFe.Emit.CRT == crtMEI) {
        // Under this regime the group comes from CSOSN, and CST plays no further part. Several
        // CSOSNs can share a group, so the conversion function gives the group's ending while the
        // CSOSN field below carries the exact code.
        g = wrapper->AddChild(("ICMSSN" + CSOSNIcmsToGrupoICMSSN(c.CSOSN)).c_str());
        // For these codes the origin may be omitted; for the remaining ones, such as 101, 201 and
        // 500, it is mandatory.
        const bool origOpcional = c.CSOSN == csosn102 || c.CSOSN == csosn103 || c.CSOSN == csosn300 ||
                                  c.CSOSN == csosn400 || c.CSOSN == csosn900;
        orig(origOpcional ? 0 : 1);
        texto("N12a", "CSOSN", 3, 3, 1, CSOSNIcmsToStr(c.CSOSN), "Código de Situação da Operação – Simples Nacional");
        // Rate and amount of the credit are written together and both are mandatory. The 101 and
        // 201 branches call it unconditionally, while 900 first checks that there is a credit
        // rate.
        auto credito = [&] {
            aliq("N29", "pCredSN", c.pCredSN, 1, "Alíquota aplicável de cálculo do crédito (Simples Nacional).");
            valor("N30", "vCredICMSSN", c.vCredICMSSN, 1,
                  "Valor crédito do ICMS que pode ser aproveitado nos termos do art. 23 da LC 123 (Simples Nacional)");
        };
        switch (c.CSOSN) {
            case csosn101:
                credito();
                break;
            case csosn201:
                blocoST(false);
                blocoFCPST(1);
                credito();
                break;
            case csosn202:
            case csosn203:
                blocoST(false);
                blocoFCPST(1);
                break;
            case csosn500:
                // blocoSTRet decides for itself whether there is anything to write. The other two
                // blocks don't look at the version, so the v400 test around them is what keeps
                // their tags out of older layouts.
                blocoSTRet();
                if (v400) {
                    blocoFCPSTRet(false, 1);
                    blocoEfet();
                }
                break;
            case csosn900:
                // CSOSN 900 covers mixed cases, so its three parts are independent: own ICMS, ST
                // and credit each appear only if filled. With vBC 100.00, no ST and no pCredSN,
                // only the first part is written. Here vBC precedes pRedBC, the reverse of CST 20
                // and 70.
                if (c.vBC > z || c.vICMS > z) {
                    modBC();
                    vBC(1);
                    pRedBC(0);
                    pICMS(1);
                    vICMS(1);
                }
                if (c.vBCST > z || c.vICMSST > z) blocoST(false);
                blocoFCPST(1);
                if (c.pCredSN > z) credito();
                break;
            // Codes such as 102, 103, 300 and 400 carry no amounts: their group ends after the
            // origin and CSOSN.
            default:
                break;
        }
        return wrapper;
    }

    // ---- normal regime ----
    g = wrapper->AddChild(("ICMS" + SufixoGrupoICMS(c.CST)).c_str());
    orig(1);
    cstTag();
    switch (c.CST) {
        case cst00:
            modBC();
            vBC(1);
            pICMS(1);
            vICMS(1);
            // This group has no vBCFCP field, so blocoFCP can't be used. The test leaves the base
            // out as well: with only vBCFCP filled, nothing is written here.
            if (v400 && (c.pFCP > z || c.vFCP > z)) {
                aliq("N17b", "pFCP", c.pFCP, 1, "Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
                valor("N17c", "vFCP", c.vFCP, 1, "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
            }
            break;
        case cst10:
        case cstPart10: {
            modBC();
            vBC(1);
            // The base reduction is written only when partilha data is present, as an optional
            // field with two decimals fixed. It must stay between vBC and pICMS.
            if (condPartilha(cstPart10))
                Anexar(g, Campo(tcDe2, "N14", "pRedBC", 1, 5, 0, c.pRedBC, "Percentual da Redução de BC"));
            pICMS(1);
            vICMS(1);
            blocoFCP(false, 1);
            blocoST(false);
            blocoFCPST(1);
            blocoPartilha(cstPart10);
            blocoDesonST();
            break;
        }
        case cst20:
            modBC();
            // With a reduced base the percentage is mandatory and comes before vBC, unlike in the
            // partilha and CST 90 groups, where it follows.
            pRedBC(1);
            vBC(1);
            pICMS(1);
            vICMS(1);
            blocoFCP(false, 1);
            blocoDeson(false);
            break;
        case cst30:
            blocoST(false);
            blocoFCPST(1);
            blocoDeson(false);
            break;
        case cst40:
        case cst41:
        case cst50:
            // From layout 3.10 on, the exempted tax has its own field, vICMSDeson. In older
            // layouts it is carried by vICMS, so the reason depends on a different amount in each
            // branch.
            if (v310) {
                if (c.vICMSDeson > z) {
                    valor("N13a", "vICMSDeson", c.vICMSDeson, 1, "Valor do ICMS Desoneração");
                    texto("N13b", "motDesICMS", 1, 2, 1, MotDesICMSToStr(c.motDesICMS), "Motivo da desoneração do ICMS");
                    if (v400)
                        texto("N13c", "indDeduzDeson", 1, 1, 0, IndicadorExToStr(c.indDeduzDeson),
                              "Motivo da desoneração do ICMS");
                }
            } else {
                // Here vICMS holds the exempted amount, not tax due. The reason is given only with
                // a positive amount and takes one digit, against up to two in the newer layout.
                vICMS(0);
                if (c.vICMS > z)
                    texto("N28", "motDesICMS", 1, 1, 0, MotDesICMSToStr(c.motDesICMS), "Motivo da desoneração do ICMS");
            }
            break;
        case cst51: {
            const int cuf = FNFe.Ide.cUF;
            // For cUF 33, 35 and 41 the whole deferral calculation is mandatory, so zero values
            // are still written as tags; for other values of cUF those same fields are optional.
            // The FCP part below is governed by its own tests, not by occ.
            const int occ = (cuf == 33 || cuf == 35 || cuf == 41) ? 1 : 0;
            // The base mode may be missing for this CST, and dbiNenhum stands for that; the other
            // groups that write modBC do so without this test.
            if (c.modBC != dbiNenhum) modBC();
            pRedBC(occ);
            texto("N14a", "cBenefRBC", 8, 10, 0, c.cBenefRBC,
                  "Código de Benefício Fiscal na UF aplicado ao item quando houver RBC.");
            vBC(occ);
            pICMS(occ);
            // The three amounts build on each other: vICMSOp is the tax on the operation, vICMSDif
            // the deferred part and vICMS what remains. With 18.00 and pDif 50, they would be
            // 18.00, 9.00 and 9.00. They are written as filled in; nothing is calculated here.
            valor("N16a", "vICMSOp", c.vICMSOp, occ, "Valor do ICMS");
            aliq("N16b", "pDif", c.pDif, occ, "Percentual do diferimento");
            valor("N16c", "vICMSDif", c.vICMSDif, occ, "Valor do ICMS");
            vICMS(occ);
            blocoFCP(false, 1);
            // Any one of the three values opens the block, with deferral rate and amount then
            // mandatory and the effective amount optional.
            if (v400 && (c.pFCPDif > z || c.vFCPDif > z || c.vFCPEfet > z)) {
                aliq("N17d", "pFCPDif", c.pFCPDif, 1,
                     "Percentual do diferimento do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
                valor("N17e", "vFCPDif", c.vFCPDif, 1,
                      "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP) diferido");
                valor("N17f", "vFCPEfet", c.vFCPEfet, 0,
                      "Valor efetivo do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
            }
            break;
        }
        case cst60:
            // Layouts from 2.00 on use the withheld-ST fields. The older branch takes its amounts
            // from vBCST and vICMSST instead of vBCSTRet and vICMSSTRet, so the data has to be
            // filled differently for it.
            if (v200) {
                blocoSTRet();
                if (v400) {
                    blocoFCPSTRet(false, 1);
                    blocoEfet();
                }
            } else {
                valor("N21", "vBCST", c.vBCST, 1, "Valor da BC do ICMS ST");
                valor("N23", "vICMSST", c.vICMSST, 1, "Valor do ICMS Substituição Tributaria");
            }
            break;
        case cst70:
            modBC();
            pRedBC(1);
            vBC(1);
            pICMS(1);
            vICMS(1);
            // The true argument selects the FCP ids for this group, and the true passed to
            // blocoDeson below allows the exemption from layout 3.00.
            blocoFCP(true, 1);
            blocoST(false);
            blocoFCPST(1);
            blocoDeson(true);
            blocoDesonST();
            break;
        case cst90:
        case cstPart90: {
            // Both CSTs share the own-ICMS and ST parts, but the partilha group takes no FCP,
            // FCP-ST or exemption fields, so each of those blocks is guarded with !part.
            const bool part = c.CST == cstPart90;
            if (c.vBC > z || c.vICMS > z) {
                modBC();
                vBC(1);
                pRedBC(0);
                pICMS(1);
                vICMS(1);
            }
            if (!part) blocoFCP(false, 0);
            // The rate counts here too: with vBCST and vICMSST at zero and pICMSST at 18, the ST
            // block is still written. CSOSN 900 tests only the two amounts.
            if (c.vBCST > z || c.vICMSST > z || c.pICMSST > z) blocoST(true);
            if (!part) {
                blocoFCPST(0);
                blocoDeson(false);
            }
            blocoPartilha(cstPart90);
            if (!part) blocoDesonST();
            break;
        }
        case cstRep41:
            conteudoST();
            break;
        case cstRep60:
            conteudoST();
            break;
        default:
            break;
    }
    return wrapper;
}

// ---- IPI -------------------------------------------------------------------

TNFeXmlWriter::No TNFeXmlWriter::GerarIPI(int i) {
    // The reference is deliberately not const: an empty cEnq is replaced further down and the
    // change stays in FNFe after the XML is built.
    TIPI& ipi = FNFe.Det[i].Imposto.IPI;
    if (FNFe.Ide.modelo != 55) return nullptr;
    // These four CSTs use the IPITrib group with amounts; the others use IPINT, which has only the
    // CST, and appear only if GerarTagIPIparaNaoTributado is on.
    const bool tributado = ipi.CST == ipi00 || ipi.CST == ipi49 || ipi.CST == ipi50 || ipi.CST == ipi99;
    if (!Opcoes().GerarTagIPIparaNaoTributado && !tributado) return nullptr;
    // An IPI with ipi00 and nothing else filled is treated as not informed, and no tag is written.
    // Filling cEnq alone is enough to get the group, with zero amounts.
    if (ipi.cEnq.empty() && ipi.CST == ipi00 && ipi.vBC.isZero() && ipi.qUnid.isZero() &&
        ipi.vUnid.isZero() && ipi.pIPI.isZero() && ipi.vIPI.isZero())
        return nullptr;

    const int maxAliq = FpUsar_tcDe4 ? 7 : 5;
    No e = Elemento("IPI");
    if (!Versao(4.00))
        Anexar(e, Campo(tcStr, "O02", "clEnq", 1, 5, 0, ipi.clEnq, "Classe de enquadramento do IPI para Cigarros e Bebidas"));
    Anexar(e, Campo(tcStr, "O03", "CNPJProd", 14, 14, 0, ipi.CNPJProd,
                    "CNPJ do produtor da mercadoria, quando diferente do emitente"));
    Anexar(e, Campo(tcStr, "O04", "cSelo", 1, 60, 0, ipi.cSelo, "Código do selo"));
    Anexar(e, Campo(tcInt, "O05", "qSelo", 1, 12, 0, ipi.qSelo, "Quantidade de selo de controle"));
    // cEnq is mandatory with exactly three characters, so a blank one needs a value before Campo
    // receives it. This must come after the test for an uninformed IPI, which relies on cEnq still
    // being empty.
    if (ipi.cEnq.empty()) ipi.cEnq = "999";
    Anexar(e, Campo(tcStr, "O06", "cEnq", 3, 3, 1, ipi.cEnq, "Código de Enquadramento Legal do IPI"));

    if (!tributado) {
        TKitXmlElemento* nt = e->AddChild("IPINT");
        Anexar(nt, Campo(tcStr, "O09", "CST", 2, 2, 1, CSTIPIToStr(ipi.CST), "Código da situação tributária "));
        return e;
    }
    const Currency z;
    // Each sum is a short way to ask whether either value of the pair is filled: a base of 100.00
    // with rate 0 gives 100.00 and counts as taxed by value.
    const bool porValor = ipi.pIPI + ipi.vBC > z;
    const bool porQtde = ipi.vUnid + ipi.qUnid > z;
    if (porValor && porQtde)
        Alerta("O07", "IPITrib", "As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG <qUnid> e <vUnid>",
               "IPI Tributável");
    TKitXmlElemento* t = e->AddChild("IPITrib");
    Anexar(t, Campo(tcStr, "O09", "CST", 2, 2, 1, CSTIPIToStr(ipi.CST), "Código da situação tributária "));
    // The layout accepts one basis or the other, never both. Quantity takes precedence when both
    // are filled, after the alert above; with neither filled, the else branch writes base and rate
    // as zeros.
    if (porQtde) {
        Anexar(t, Campo(tcDe4, "O11", "qUnid", 1, 16, 1, ipi.qUnid,
                        "Quantidade total na unidade padrão para tributação (somente para os produtos tributados por unidade)"));
        Anexar(t, Campo(tcDe4, "O12", "vUnid", 1, 15, 1, ipi.vUnid, "Valor por Unidade Tributável"));
    } else {
        Anexar(t, Campo(tcDe2, "O10", "vBC", 1, 15, 1, ipi.vBC, "Valor da BC do ICMS"));
        Anexar(t, Campo(FormatoValor4ou2, "O13", "pIPI", 1, maxAliq, 1, ipi.pIPI, "Alíquota do IPI"));
    }
    Anexar(t, Campo(tcDe2, "O14", "vIPI", 1, 15, 1, ipi.vIPI, "Valor do Imposto sobre Produtos Industrializados"));
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarII(int i) {
    const TII& ii = FNFe.Det[i].Imposto.II;
    const Currency z;
    const std::string& cfop = FNFe.Det[i].Prod.CFOP;
    // A CFOP starting with 3, an entry from abroad, needs the group even without tax: "3102" with
    // all values at zero yields four zero fields, while "5102" yields null. The empty() test must
    // precede cfop[0].
    if (!(ii.vBc > z || ii.vDespAdu > z || ii.vII > z || ii.vIOF > z) && (cfop.empty() || cfop[0] != '3'))
        return nullptr;
    No e = Elemento("II");
    Anexar(e, Campo(tcDe2, "P02", "vBC", 1, 15, 1, ii.vBc, "Valor da BC do ICMS"));
    Anexar(e, Campo(tcDe2, "P03", "vDespAdu", 1, 15, 1, ii.vDespAdu, "Valor das despesas aduaneiras"));
    Anexar(e, Campo(tcDe2, "P04", "vII", 1, 15, 1, ii.vII, "Valor do Imposto de Importação"));
    Anexar(e, Campo(tcDe2, "P04", "vIOF", 1, 15, 1, ii.vIOF, "Valor do Imposto sobre operações Financeiras"));
    return e;
}

// ---- PIS -------------------------------------------------------------------

TNFeXmlWriter::No TNFeXmlWriter::GerarPIS(int i) {
    const TPIS& p = FNFe.Det[i].Imposto.PIS;
    const Currency z;
    // Model 55 always gets a PIS group. For other models it is dropped if all values are zero and
    // the CST isn't one of those listed: pis01 with zeros returns null, whereas pis07 with zeros
    // still produces PISNT.
    if (FNFe.Ide.modelo != 55 && p.vBC.isZero() && p.pPIS.isZero() && p.vPIS.isZero() &&
        p.qBCProd.isZero() && p.vAliqProd.isZero() &&
        !(p.CST == pis04 || p.CST == pis05 || p.CST == pis06 || p.CST == pis07 || p.CST == pis08 ||
          p.CST == pis09 || p.CST == pis49 || p.CST == pis99))
        return nullptr;

    const int maxAliq = FpUsar_tcDe4 ? 7 : 5;
    No e = Elemento("PIS");
    // These writers take the target element as a parameter because the inner group is created only
    // in the branch that fits the CST. Every group begins with the CST, and those with amounts end
    // with vPIS.
    auto cst = [&](TKitXmlElemento* g) {
        Anexar(g, Campo(tcStr, "Q06", "CST", 2, 2, 1, CSTPisToStr(p.CST), "Código da situação tributária "));
    };
    auto percentual = [&](TKitXmlElemento* g) {
        Anexar(g, Campo(tcDe2, "Q07", "vBC", 1, 15, 1, p.vBC, "Valor da BC do ICMS"));
        Anexar(g, Campo(FormatoValor4ou2, "Q08", "pPIS", 1, maxAliq, 1, p.pPIS, "Alíquota do PIS (em percentual)"));
    };
    auto quantidade = [&](TKitXmlElemento* g) {
        Anexar(g, Campo(tcDe4, "Q10", "qBCProd", 1, 16, 1, p.qBCProd, "BC da CIDE"));
        Anexar(g, Campo(tcDe4, "Q11", "vAliqProd", 1, 15, 1, p.vAliqProd, "Valor da alíquota (em reais)"));
    };
    auto vPIS = [&](TKitXmlElemento* g) { Anexar(g, Campo(tcDe2, "Q09", "vPIS", 1, 15, 1, p.vPIS, "Valor do PIS")); };

    if (p.CST == pis01 || p.CST == pis02) {
        TKitXmlElemento* g = e->AddChild("PISAliq");
        cst(g);
        percentual(g);
        vPIS(g);
    } else if (p.CST == pis03) {
        TKitXmlElemento* g = e->AddChild("PISQtde");
        cst(g);
        quantidade(g);
        // A range test on the enum: it depends on pis04 to pis09 being declared consecutively and
        // in this order. A value inserted between them would fall into PISNT.
        vPIS(g);
    } else if (p.CST >= pis04 && p.CST <= pis09) {
        TKitXmlElemento* g = e->AddChild("PISNT");
        cst(g);
    } else {
        // The remaining CSTs may be taxed by percentage or by quantity, so the filled values
        // decide. With vBC 200.00 and qBCProd 10 both are true: an alert is raised and the
        // quantity fields are the ones written. With neither, the percentage fields go out as
        // zeros.
        const bool porValor = p.pPIS + p.vBC > z;
        const bool porQtde = p.vAliqProd + p.qBCProd > z;
        if (porValor && porQtde)
            Alerta("Q05", "PISOutr",
                   "As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>",
                   "Grupo PIS outras operações");
        TKitXmlElemento* g = e->AddChild("PISOutr");
        cst(g);
        if (porQtde) quantidade(g);
        else percentual(g);
        vPIS(g);
    }
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarPISST(int i) {
    const TPISST& p = FNFe.Det[i].Imposto.PISST;
    const Currency z;
    // A first way out when nothing at all is filled. PIS-ST has no CST to choose a group by, so
    // only the values decide whether it exists and which basis it uses.
    if (!(p.vBc > z || p.pPis > z || p.qBCProd > z || p.vAliqProd > z || p.vPIS > z)) return nullptr;
    const bool porValor = p.pPis + p.vBc > z;
    const bool porQtde = p.vAliqProd + p.qBCProd > z;
    if (porValor && porQtde)
        Alerta("R01", "PISST",
               "As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>",
               "Grupo PIS outras operações");
    // vPIS alone passes the first test but gives no basis to write, so an item with just an amount
    // gets no PISST.
    if (!porValor && !porQtde) return nullptr;
    const int maxAliq = FpUsar_tcDe4 ? 7 : 5;
    No e = Elemento("PISST");
    // Same precedence as in GerarPIS, quantity over percentage, but the fields go straight into
    // PISST without an inner group.
    if (porQtde) {
        Anexar(e, Campo(tcDe4, "R04", "qBCProd", 1, 16, 1, p.qBCProd, "BC da CIDE"));
        Anexar(e, Campo(tcDe4, "R05", "vAliqProd", 1, 15, 1, p.vAliqProd, "Valor da alíquota (em reais)"));
    } else {
        Anexar(e, Campo(tcDe2, "R02", "vBC", 1, 15, 1, p.vBc, "Valor da BC do ICMS"));
        Anexar(e, Campo(FormatoValor4ou2, "R03", "pPIS", 1, maxAliq, 1, p.pPis, "Alíquota do PIS (em percentual)"));
    }
    Anexar(e, Campo(tcDe2, "R06", "vPIS", 1, 15, 1, p.vPIS, "Valor do PIS"));
    // The flag telling whether PIS-ST enters the note's total exists only in layout 4.00;
    // ispNenhum means it wasn't set and leaves the tag out.
    if (Versao(4.00) && p.indSomaPISST != ispNenhum)
        Anexar(e, Campo(tcStr, "R07", "indSomaPISST", 1, 1, 1, IndSomaPISSTToStr(p.indSomaPISST),
                        "Indica se o valor do PIS ST compõe o valor total da NF-e"));
    return e;
}

// ---- obsItem -----------------------------------------------------------------

TNFeXmlWriter::No TNFeXmlWriter::GerarObsItem(int i) {
    const auto& det = FNFe.Det[i];
    // The text decides whether an observation exists: a filled xCampo with an empty xTexto writes
    // nothing. The same test guards each child, so obsItem is never created empty. obsCont must
    // precede obsFisco.
    if (det.obsCont.xTexto.empty() && det.obsFisco.xTexto.empty()) return nullptr;
    No e = Elemento("obsItem");
    if (!det.obsCont.xTexto.empty()) Anexar(e, GerarObsCont(i));
    if (!det.obsFisco.xTexto.empty()) Anexar(e, GerarObsFisco(i));
    return e;
}


TNFeXmlWriter::No TNFeXmlWriter::GerarObsCont(int i) {
    const TobsItem& o = FNFe.Det[i].obsCont;
    No e = Elemento("obsCont");
    // xCampo is an attribute, not an element, so it doesn't go through Campo and its size checks
    // have to be made by hand below. It is set exactly as filled in; the trimmed copy serves only
    // for the checks.
    e->SetAttribute("xCampo", o.xCampo);
    const std::string campoTrim = util::TrimControle(o.xCampo);
    // Length is measured with Utf8Len because size() would count bytes, and an accented letter
    // takes two in UTF-8: "Observação" has 10 letters but 12 bytes.
    if (util::Utf8Len(campoTrim) > 20)
        Alerta("VA03", "xCampo", "Tamanho maior que o máximo permitido", "Identificação do Campo");
    if (campoTrim.empty()) Alerta("VA03", "xCampo", "Nenhum valor informado", "Identificação do Campo");
    Anexar(e, Campo(tcStr, "VA04", "xTexto", 1, 60, 1, o.xTexto, "Conteúdo do Campo"));
    return e;
}

// Works like GerarObsCont, with the element name and the VA06 and VA07 ids of the tax authority's
// observation. A change to the xCampo checks in one has to be repeated in the other.
TNFeXmlWriter::No TNFeXmlWriter::GerarObsFisco(int i) {
    const TobsItem& o = FNFe.Det[i].obsFisco;
    No e = Elemento("obsFisco");
    e->SetAttribute("xCampo", o.xCampo);
    const std::string campoTrim = util::TrimControle(o.xCampo);
    if (util::Utf8Len(campoTrim) > 20)
        Alerta("VA06", "xCampo", "Tamanho maior que o máximo permitido", "Identificação do Campo");
    if (campoTrim.empty()) Alerta("VA06", "xCampo", "Nenhum valor informado", "Identificação do Campo");
    Anexar(e, Campo(tcStr, "VA07", "xTexto", 1, 60, 1, o.xTexto, "Conteúdo do Campo"));
    return e;
}

}  // namespace pdv::nfe
