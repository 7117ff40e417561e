// Rejection rules on the items, on the totals against the items' sums and on
// the payments (groups I to N, W and YA of the NF-e layout 4.00).
#include <array>
#include <string_view>

#include "dfe/KitDFeUtil.h"
#include "nfe_componente/KitNFe.ValidarRegrasdeNegocio.Util.h"
#include "nfe_componente/KitNFe.ValidarRegrasdeNegocio.h"

namespace pdv::dfe {

using namespace pdv::nfe;
using namespace pdv::dfe::regras;

namespace {

// CFOPs an NFC-e may carry (rule 725). Whole entries: "5929" is not "5.929"
// inside "5929..." and no part of an entry matches.
constexpr std::array<std::string_view, 11> kCFOPNFCe = {"XXXX", "5101", "5102", "5103", "5104", "5115",
                                                         "5405", "5656", "5667", "5933", "5949"};
// CFOPs of operations without traceability of medicines (rule 873).
constexpr std::array<std::string_view, 8> kCFOPSemRastro = {"5922", "6922", "5118", "6118",
                                                             "5119", "6119", "5120", "6120"};
// The cProdANP value on which rules 854, 461 and 855 turn: an item with it must be measured in KG
// and have its three percentages add up to 100, and an item with another code may not carry those
// percentages.
constexpr int kGLP = 210203001;

// N is deduced from the array, so lists of different lengths share this linear search. It compares
// whole texts, which is why callers pass the CFOP already reduced to its digits.
template <std::size_t N>
bool Contem(const std::array<std::string_view, N>& lista, std::string_view v) {
    for (auto e : lista)
        if (e == v) return true;
    return false;
}

// A blank field and the literal "SEM GTIN" both count as having no GTIN. Rule 889 therefore tests
// blankness by itself, since "SEM GTIN" is accepted there.
bool EhGTIN(const std::string& v) { return !Vazio(v) && !Igual(pdv::Trim(v), "SEM GTIN"); }

// Running sums over the items, filled in one loop and compared with the declared totals
// afterwards. They last for one call of the method below, so nothing carries over between
// documents.
struct Somas {
    pdv::Currency vIPIDevol, vOutro, vIPI, vII, vDesc, vSeg, vFrete, vICMSDeson, vTotTrib;
    // PIS and COFINS are split by kind of item because the document declares them twice: the
    // service part is compared with ISSQNtot and the goods part with ICMSTot.
    pdv::Currency vPISServ, vCOFINSServ, vPISProd, vCOFINSProd;
    pdv::Currency vBC, vICMS, vBCST, vICMSST, vFCP, vFCPST, vFCPSTRet, vICMSMonoReten, vPISST, vCOFINSST, vProd;
    // Each flag is set by the first item that qualifies and is not cleared by later ones, so a
    // single item changes the rule for the whole document.
    bool combOutraUF = false, importacao = false, veiculoFatDireto = false;
};

}  // namespace

// Works in three stages: the item loop reports failures per item and feeds the sums, the totals
// are compared with those sums, and the payments are compared with the declared vNF. A failed rule
// only adds a message and the method goes on, so one call can report many. Whatever depends on all
// items has to stay after the loop, when the sums are complete.
void TNFeValidarRegras::RegrasItensTotaisPagamentos() {
    const auto& ide = FNFe.Ide;
    const bool nfce = ide.modelo == 65;
    const bool nfe = ide.modelo == 55;
    // The margin keeps a version held in floating point slightly under 4 from being taken for an
    // older layout.
    const bool v4 = FNFe.infNFe.Versao >= 4.0 - 1e-9;
    Somas s;

    for (const auto& det : FNFe.Det) {
        const auto& p = det.Prod;
        const auto& imp = det.Imposto;
        const auto& icms = imp.ICMS;
        const int n = p.nItem;
        // Punctuation is dropped first so that "5.102" and "5102" are the same to the list and
        // prefix tests below.
        const std::string cfop = Digitos(p.CFOP);
        // Either mark makes the item a service: NCM "00" or a filled cListServ. The flag waives
        // the eight-character NCM, steers PIS and COFINS to the service sums and, outside
        // adjustment documents, keeps vProd out of the product sum.
        const bool servico = pdv::Trim(p.NCM) == "00" || !Vazio(imp.ISSQN.cListServ);

        if (!servico && pdv::Trim(p.NCM).size() < 8) FalhaItem("777-Rejeição: Obrigatória a informação do NCM completo [nItem: ", n);
        if (nfce) {
            if (icms.CSOSN == csosn101 || icms.CSOSN == csosn201 || icms.CSOSN == csosn202 || icms.CSOSN == csosn203)
                FalhaItem("383-Rejeição: NFC-e Item com CSOSN indevido [nItem: ", n);
            if (icms.CST == cst10 || icms.CST == cst30 || icms.CST == cst50 || icms.CST == cst51 || icms.CST == cst70)
                FalhaItem("766-Rejeição: NFC-e Item com CST indevido [nItem: ", n);
            if (cfop.size() != 4 || !Contem(kCFOPNFCe, cfop)) FalhaItem("725-Rejeição: NFC-e com CFOP inválido [nItem: ", n);
            if (p.IndTot == itNaoSomaTotalNFe)
                FalhaItem("774-Rejeição: NFC-e com indicador de item não participante do total [nItem: ", n);
            if (!Vazio(p.veicProd.chassi)) FalhaItem("736-Rejeição: NFC-e com grupo de Veículos novos [nItem: ", n);
            if (p.arma.Count() > 0) FalhaItem("738-Rejeição: NFC-e com grupo de Armamentos [nItem: ", n);
            if (!Vazio(p.nRECOPI)) FalhaItem("348-Rejeição: NFC-e com grupo RECOPI [nItem: ", n);
            // cst51 is also in the list of rule 766, so such an item gets both messages.
            if (icms.CST == cst51) FalhaItem("740-Rejeição: NFC-e com CST 51-Diferimento [nItem: ", n);
            if (icms.CST == cstPart10 || icms.CST == cstPart90)
                FalhaItem("741-Rejeição: NFC-e com Partilha de ICMS entre UF [nItem: ", n);
            const auto& ipi = imp.IPI;
            // Zero looks at the magnitude, so a negative amount also counts as a filled IPI group,
            // while the Acima tests of the next groups react only to amounts above 0.001.
            if (!Vazio(ipi.cEnq) || !Zero(ipi.vBC) || !Zero(ipi.qUnid) || !Zero(ipi.vUnid) || !Zero(ipi.pIPI) ||
                !Zero(ipi.vIPI))
                FalhaItem("742-Rejeição: NFC-e com grupo do IPI [nItem: ", n);
            const auto& ii = imp.II;
            // A CFOP that starts with 3 is enough to refuse the item, even with the import amounts
            // at zero.
            if (Acima(ii.vBc) || Acima(ii.vDespAdu) || Acima(ii.vII) || Acima(ii.vIOF) || cfop.starts_with("3"))
                FalhaItem("743-Rejeição: NFC-e com grupo do II [nItem: ", n);
            const auto& ps = imp.PISST;
            if (Acima(ps.vBc) || Acima(ps.pPis) || Acima(ps.qBCProd) || Acima(ps.vAliqProd) || Acima(ps.vPIS))
                FalhaItem("746-Rejeição: NFC-e com grupo do PIS-ST [nItem: ", n);
            const auto& cs = imp.COFINSST;
            if (Acima(cs.vBC) || Acima(cs.pCOFINS) || Acima(cs.qBCProd) || Acima(cs.vAliqProd) || Acima(cs.vCOFINS))
                FalhaItem("749-Rejeição: NFC-e com grupo da COFINS-ST [nItem: ", n);
        }
        // The product needs 128 bits: a base of 10 billion at 18% gives 10^14 × 180000 = 1.8 ×
        // 10^19, beyond a signed 64-bit integer. For a base of 100.00 at 18%, 1000000 × 180000 /
        // 10^6 = 180000, which is 18.00.
        if ((icms.CST == cst00 || icms.CST == cst10 || icms.CST == cst20 || icms.CST == cst70) && ide.finNFe == fnNormal) {
            // pICMS% of vBC on the fixed point: raw × raw / 10^6 (four decimals each, /100).
            const __int128 esperado = static_cast<__int128>(icms.vBC.raw()) * icms.pICMS.raw() / 1000000;
            const __int128 dif = static_cast<__int128>(icms.vICMS.raw()) - esperado;
            // The margin is 100 raw units, or 0.01, wide enough for a tax rounded to cents. With
            // 18.00 expected, 18.01 passes and 18.02 is refused.
            if (dif > 100 || dif < -100) FalhaItem("528-Rejeição: Valor do ICMS difere do produto BC e Alíquota [nItem: ", n);
        }
        if (icms.motDesICMS == mdiSuframa && Vazio(FNFe.Dest.ISUF))
            FalhaItem("625-Rejeição: Inscrição SUFRAMA deve ser informada na venda com isenção para ZFM [nItem: ", n);
        const auto& iss = imp.ISSQN;
        // One trace of ISSQN is enough to make the issuer's municipal registration mandatory, be
        // it an amount, a rate, a municipality or a service code.
        if (Vazio(FNFe.Emit.IM) && (Acima(iss.vBC) || Acima(iss.vAliq) || Acima(iss.vISSQN) || iss.cMunFG > 0 ||
                                     !Vazio(iss.cListServ)))
            FalhaItem("530-Rejeição: Operação com tributação de ISSQN sem informar a Inscrição Municipal [nItem: ", n);
        if (iss.cMunFG > 0 && !ValidarCodigoMunicipio(iss.cMunFG))
            FalhaItem("287-Rejeição: Código Município do FG - ISSQN: dígito inválido [nItem: ", n);

        if (v4) {
            const bool gtin = EhGTIN(p.cEAN), gtinTrib = EhGTIN(p.cEANTrib);
            // Validity and prefix are tested separately, so one bad code can bring both 611 and
            // 882.
            if (gtin && !ValidarGTIN(pdv::Trim(p.cEAN))) FalhaItem("611-Rejeição: GTIN (cEAN) inválido [nItem: ", n);
            if (gtin && !ValidarPrefixoGTIN(pdv::Trim(p.cEAN)))
                FalhaItem("882-Rejeição: GTIN (cEAN) com prefixo inválido [nItem: ", n);
            if (gtin && !gtinTrib)
                FalhaItem("885-Rejeição: GTIN informado, mas não informado o GTIN da unidade tributável [nItem: ", n);
            if (gtinTrib && !ValidarGTIN(pdv::Trim(p.cEANTrib)))
                FalhaItem("612-Rejeição: GTIN da unidade tributável (cEANTrib) inválido [nItem: ", n);
            if (gtinTrib && !ValidarPrefixoGTIN(pdv::Trim(p.cEANTrib)))
                FalhaItem("884-Rejeição: GTIN da unidade tributável (cEANTrib) com prefixo inválido [nItem: ", n);
            // Together with rule 885 this makes the two GTINs a pair: both given or both absent.
            if (gtinTrib && !gtin)
                FalhaItem("886-Rejeição: GTIN da unidade tributável informado, mas não informado o GTIN [nItem: ", n);
            if (Vazio(p.cEAN)) FalhaItem("889-Rejeição: Obrigatória a informação do GTIN para o produto [nItem: ", n);
            if (p.indEscala == ieNaoRelevante && p.CNPJFab.empty())
                FalhaItem("879-Rejeição: Informado item Produzido em Escala NÃO Relevante e não informado CNPJ do "
                          "Fabricante [nItem: ", n);
            if (!p.CNPJFab.empty() && !ValidarCNPJ(p.CNPJFab))
                FalhaItem("489-Rejeição: CNPJFab informado inválido (DV ou zeros) [nItem: ", n);
            const auto& c = p.comb;
            if (c.cProdANP == kGLP && !Igual(p.uTrib, "KG"))
                FalhaItem("854-Rejeição: Unidade Tributável (tag:uTrib) incompatível com produto informado [nItem: ", n);
            for (const auto& r : p.rastro) {
                if (r.dFab > ide.dEmi) FalhaItem("877-Rejeição: Data de fabricação maior que a data de processamento [nItem: ", n);
                if (r.dVal < r.dFab) FalhaItem("870-Rejeição: Data de validade incompatível com data de fabricação [nItem: ", n);
            }
            // The rule needs an outgoing document and an item with no rastro entry; one entry
            // satisfies it for all the medicines of the item. Each of the listed purposes,
            // presence indicators and CFOPs is a waiver on its own.
            for (const auto& m : p.med) {
                if (!m.cProdANVISA.empty() && p.rastro.Count() == 0 && ide.finNFe != fnComplementar &&
                    ide.finNFe != fnAjuste && ide.finNFe != fnDevolucao && ide.indPres != pcInternet &&
                    ide.indPres != pcTeleatendimento && !Contem(kCFOPSemRastro, cfop) && ide.tpNF == tnSaida)
                    FalhaItem("873-Rejeição: Operação com medicamentos e não informado os campos de rastreabilidade "
                              "[nItem: ", n);
            }
            if (c.cProdANP != kGLP && (Acima(c.pGLP) || Acima(c.pGNn) || Acima(c.pGNi)))
                FalhaItem("461-Rejeição: Informado campos de percentual de GLP e/ou GLGNn e/ou GLGNi para produto "
                          "diferente de GLP [nItem: ", n);
            // There is no tolerance here: the sum must be exactly 1000000 raw units. Three shares
            // of 33.3333 make 99.9999 and are refused.
            if (c.cProdANP == kGLP && (c.pGLP + c.pGNn + c.pGNi).raw() != 100 * 10000)
                FalhaItem("855-Rejeição: Somatório percentuais de GLP derivado do petróleo, GLGNn e GLGNi diferente "
                          "de 100 [nItem: ", n);
        }

        // Sums of the items for the totals.
        s.vIPIDevol += det.vIPIDevol;
        s.vOutro += p.vOutro;
        s.vIPI += imp.IPI.vIPI;
        s.vII += imp.II.vII;
        s.vDesc += p.vDesc;
        s.vSeg += p.vSeg;
        s.vFrete += p.vFrete;
        s.vICMSDeson += icms.vICMSDeson;
        s.vTotTrib += imp.vTotTrib;
        (servico ? s.vPISServ : s.vPISProd) += imp.PIS.vPIS;
        (servico ? s.vCOFINSServ : s.vCOFINSProd) += imp.COFINS.vCOFINS;
        // The sums above take each item whatever its IndTot, while the ICMS amounts and vProd
        // below count only items that take part in the total.
        if (p.IndTot == itSomaTotalNFe) {
            s.vBC += icms.vBC;
            s.vICMS += icms.vICMS;
            s.vBCST += icms.vBCST;
            s.vICMSST += icms.vICMSST;
            s.vFCP += icms.vFCP;
            s.vFCPST += icms.vFCPST;
            s.vFCPSTRet += icms.vFCPSTRet;
            s.vICMSMonoReten += icms.vICMSMonoReten;
            // These two sums have no declared total of their own to match; they only enter the
            // expected vNF, and only for items marked as composing it.
            if (imp.PISST.indSomaPISST == ispPISSTCompoe) s.vPISST += imp.PISST.vPIS;
            if (imp.COFINSST.indSomaCOFINSST == iscCOFINSSTCompoe) s.vCOFINSST += imp.COFINSST.vCOFINS;
            // A service reaches the expected vNF through ISSQNtot.vServ, so it is normally left
            // out of vProd. In an adjustment document it is summed here all the same.
            if (!servico || ide.finNFe == fnAjuste) s.vProd += p.vProd;
        }
        if (v4 && !Vazio(p.comb.UFcons) && !Igual(p.comb.UFcons, FNFe.Emit.EnderEmit.UF)) s.combOutraUF = true;
        if (cfop.starts_with("3")) s.importacao = true;
        if (p.veicProd.tpOP == toFaturamentoDireto) s.veiculoFatDireto = true;
    }

    const auto& emitUF = FNFe.Emit.EnderEmit.UF;
    // Fires when the recipient is another party than the issuer and both the destination and the
    // delivery state are the issuer's own. One item with fuel consumed in another state lifts the
    // rule.
    if (!s.combOutraUF && ide.idDest == doInterestadual && Igual(FNFe.Dest.EnderDest.UF, emitUF) &&
        !Igual(FNFe.Dest.CNPJCPF, FNFe.Emit.CNPJCPF) && Igual(FNFe.Entrega.UF, emitUF))
        Falha("772-Rejeição: Operação Interestadual e UF de destino igual à UF do emitente");

    const auto& t = FNFe.Total.ICMSTot;
    const auto& tIss = FNFe.Total.ISSQNtot;
    if (Difere(t.vBC, s.vBC)) Falha("531-Rejeição: Total da BC ICMS difere do somatório dos itens");
    if (Difere(t.vICMS, s.vICMS)) Falha("532-Rejeição: Total do ICMS difere do somatório dos itens");
    if (Difere(t.vICMSDeson, s.vICMSDeson)) Falha("795-Rejeição: Total do ICMS desonerado difere do somatório dos itens");
    if (Difere(t.vBCST, s.vBCST)) Falha("533-Rejeição: Total da BC ICMS-ST difere do somatório dos itens");
    if (Difere(t.vST, s.vICMSST)) Falha("534-Rejeição: Total do ICMS-ST difere do somatório dos itens");
    if (Difere(t.vProd, s.vProd)) Falha("564-Rejeição: Total do Produto / Serviço difere do somatório dos itens");
    if (Difere(t.vFrete, s.vFrete)) Falha("535-Rejeição: Total do Frete difere do somatório dos itens");
    if (Difere(t.vSeg, s.vSeg)) Falha("536-Rejeição: Total do Seguro difere do somatório dos itens");
    if (Difere(t.vDesc, s.vDesc)) Falha("537-Rejeição: Total do Desconto difere do somatório dos itens");
    if (Difere(t.vII, s.vII)) Falha("601-Rejeição: Total do II difere do somatório dos itens");
    if (Difere(t.vIPI, s.vIPI)) Falha("538-Rejeição: Total do IPI difere do somatório dos itens");
    if (Difere(t.vPIS, s.vPISProd)) Falha("602-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ICMS");
    if (Difere(t.vCOFINS, s.vCOFINSProd))
        Falha("603-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ICMS");
    if (Difere(t.vOutro, s.vOutro)) Falha("604-Rejeição: Total do vOutro difere do somatório dos itens");
    if (Difere(tIss.vPIS, s.vPISServ)) Falha("608-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ISSQN");
    if (Difere(tIss.vCOFINS, s.vCOFINSServ))
        Falha("609-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ISSQN");
    if (Difere(t.vFCP, s.vFCP)) Falha("861-Rejeição: Total do FCP difere do somatório dos itens");
    // These three totals are compared for modelo 55 only; an NFC-e gets no message for them.
    if (nfe) {
        if (Difere(t.vFCPST, s.vFCPST)) Falha("862-Rejeição: Total do FCP ST difere do somatório dos itens");
        if (Difere(t.vFCPSTRet, s.vFCPSTRet))
            Falha("859-Rejeição: Total do FCP retido anteriormente por Substituição Tributária difere do somatório dos itens");
        if (Difere(t.vIPIDevol, s.vIPIDevol)) Falha("863-Rejeição: Total do IPI devolvido difere do somatório dos itens");
    }
    // One item with an import CFOP takes the whole document out of the vNF check.
    if (!s.importacao) {
        // Products of 100.00 with freight of 10.00 and a discount of 5.00 give 105.00 here;
        // ICMS-ST of 8.00 then raises it to 113.00, unless an item is a vehicle billed directly.
        pdv::Currency esperado = s.vProd + s.vFrete + s.vSeg + s.vOutro + s.vII + s.vIPI + tIss.vServ + s.vPISST +
                                 s.vCOFINSST - s.vDesc - s.vICMSDeson;
        if (!s.veiculoFatDireto) esperado += s.vICMSST + s.vFCPST + s.vICMSMonoReten + s.vIPIDevol;
        constexpr std::int64_t tol = 90;  // 0.009
        // Two totals are accepted, with the exempted ICMS deducted or not: products of 100.00 with
        // vICMSDeson of 12.00 allow a vNF of 88.00 or 100.00. The tolerance stays under one cent,
        // so a difference of 0.01 is still caught.
        if (Difere(t.vNF, esperado, tol) && Difere(t.vNF, esperado + s.vICMSDeson, tol))
            Falha("610-Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF.");
    }
    if (Difere(t.vTotTrib, s.vTotTrib))
        Falha("685-Rejeição: Total do Valor Aproximado dos Tributos difere do somatório dos itens");

    // Payments (YA).
    pdv::Currency pago;
    bool semPagamento = false;
    for (const auto& pg : FNFe.pag) {
        pago += pg.vPag;
        semPagamento = semPagamento || pg.tPag == fpSemPagamento;
    }
    const auto troco = FNFe.pag.vTroco;
    // Before layout 4.00 the payments must equal vNF in both directions. From 4.00 on the change
    // is taken into account by the rules below.
    if (nfce && !v4 && Difere(pago, t.vNF))
        Falha("767-Rejeição: NFC-e com somatório dos pagamentos diferente do total da Nota Fiscal");
    if (v4 && (ide.finNFe == fnNormal || ide.finNFe == fnComplementar)) {
        if (nfce) {
            if (semPagamento) Falha("899-Rejeição: Informado incorretamente o campo meio de pagamento");
            // Only a shortfall counts here; an excess is left to the two change rules that follow.
            if (t.vNF.raw() - pago.raw() > kMilesimo) Falha("865-Rejeição: Total dos pagamentos menor que o total da nota");
        }
        // For a note of 50.00 paid with 60.00, no change brings 866, change of 10.00 passes and
        // change of 8.00 brings 869, because 60.00 − 8.00 is not 50.00.
        if (Zero(troco) && pago.raw() - t.vNF.raw() > kMilesimo)
            Falha("866-Rejeição: Ausência de troco quando o valor dos pagamentos informados for maior que o total da nota");
        if (Acima(troco) && Difere(pago - troco, t.vNF)) Falha("869-Rejeição: Valor do troco incorreto");
    }
    // Each payment entry of a return must be fpSemPagamento, and each one that is not adds its own
    // message.
    if (v4 && ide.finNFe == fnDevolucao)
        for (const auto& pg : FNFe.pag)
            if (pg.tPag != fpSemPagamento)
                Falha("871-Rejeição: O campo Meio de Pagamento deve ser preenchido com a opção Sem Pagamento");
}

}  // namespace pdv::dfe
