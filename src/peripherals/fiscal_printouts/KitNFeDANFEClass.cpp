/*
 * Builds the texts a DANFE prints beside its fixed fields: the details of an item and the
 * additional-information block of the document. ManterinfAdProd extends the base class's item text
 * with taxes and product details, and ManterInformacoesDadosAdicionais joins the document-level
 * pieces. A piece returns an empty text when its group is missing or its option is off, so these
 * two can concatenate without testing. The Det* sets select the fields of each product detail, and
 * tribPerc_ sets the base of the tax percentages. The last method describes one payment for the
 * NFC-e layout.
 */
#include "peripherals/fiscal_printouts/KitNFeDANFEClass.h"

#include "dfe/KitDFe.Conversao.h"
#include "dfe/KitDFeUtil.h"
#include "nfe/pcnConversaoNFe.h"
#include "platform/kit/KitDateTime.h"
#include "platform/kit/KitStr.h"

namespace pdv::peripherals {

using pdv::Currency;

namespace {

// Dropping the first character of ",0.00" removes the grouping comma, so 1234.5 prints as
// "1234,50". n must be at least 1: with 0 the mask would become empty, which FormatarMascara reads
// as ",0.00".
std::string Dec(Currency v, int n) { return FormatarMascara(v, MascaraDecimais(n).substr(1)); }  // no thousands
std::string Data(double d) { return pdv::IsZeroDate(d) ? "" : pdv::FormatBrDate(d); }

}  // namespace

void TKitNFeDANFEClass::SetTributosPercentual(pdv::nfe::TpcnPercentualTributos v) {
    tribPerc_ = v;
    // Leaving the custom mode erases its rate, so coming back to it starts from zero until a rate
    // is set again.
    if (v != pdv::nfe::ptPersonalizado) tribPercPers_ = {};
}

void TKitNFeDANFEClass::SetTributosPercentualPersonalizado(Currency v) {
    // The mode must be set to ptPersonalizado before the rate; in any other mode the value given
    // is dropped and zero is stored.
    tribPercPers_ = tribPerc_ == pdv::nfe::ptPersonalizado ? v : Currency();
}

std::string TKitNFeDANFEClass::ManterVeiculos(const TNFe& nfe, int item) const {
    if (!ItemValido(nfe, item)) return "";
    const auto& v = nfe.Det[item].Prod.veicProd;
    // The chassis decides whether the item has a vehicle at all; without it the other vehicle
    // fields are ignored.
    if (v.chassi.empty()) return "";
    const std::string s = SeparadorDetalhamentos();
    using D = TDetVeiculo;
    using namespace pdv::nfe;
    // The order of this table is the order of printing. All the texts are built first and
    // DetVeiculos filters them afterwards, so a new field needs both its table entry and its
    // member in the set.
    const std::pair<D, std::string> pecas[] = {
        {D::dv_tpOp, "TIPO DA OPERAÇÃO: " + TipoOperacaoToDescricao(v.tpOP)},
        {D::dv_chassi, "CHASSI: " + v.chassi},
        {D::dv_cCor, "CÓDIGO DA COR: " + v.cCor},
        {D::dv_xCor, "NOME DA COR: " + v.xCor},
        {D::dv_pot, "POTÊNCIA DO MOTOR: " + v.pot},
        {D::dv_cilin, "CILINDRADAS: " + v.Cilin},
        {D::dv_pesoL, "PESO LÍQUIDO: " + v.pesoL},
        {D::dv_pesoB, "PESO BRUTO: " + v.pesoB},
        {D::dv_nSerie, "NÚMERO DE SÉRIE: " + v.nSerie},
        {D::dv_tpComb, "COMBUSTÍVEL: " + CombustivelVeiculoToDescricao(v.tpComb)},
        {D::dv_nMotor, "NÚMERO DO MOTOR: " + v.nMotor},
        {D::dv_CMT, "CAP. MÁX. TRAÇÃO: " + v.CMT},
        {D::dv_dist, "DISTÂNCIA ENTRE EIXOS: " + v.dist},
        {D::dv_anoMod, "ANO DO MODELO: " + std::to_string(v.anoMod)},
        {D::dv_anoFab, "ANO DE FABRICAÇÃO: " + std::to_string(v.anoFab)},
        {D::dv_tpPint, "TIPO DE PINTURA: " + v.tpPint},
        {D::dv_tpVeic, "TIPO DE VEÍCULO: " + TipoVeiculoToDescricao(v.tpVeic)},
        {D::dv_espVeic, "ESPÉCIE DO VEÍCULO: " + EspecieVeiculoToDescricao(v.espVeic)},
        {D::dv_VIN, "VIN (CHASSI): " + VINToDescricao(v.VIN)},
        {D::dv_condVeic, "CONDIÇÃO DO VEÍCULO: " + CondicaoVeiculoToDescricao(v.condVeic)},
        {D::dv_cMod, "CÓDIGO MARCA MODELO: " + v.cMod},
        {D::dv_cCorDENATRAN, "CÓDIGO COR DENATRAN: " + CorVeiculoToDescricao(v.cCorDENATRAN)},
        {D::dv_lota, "CAPACIDADE MÁXIMA DE LOTAÇÃO: " + std::to_string(v.lota)},
        {D::dv_tpRest, "RESTRIÇÃO: " + RestricaoVeiculoToDescricao(v.tpRest)},
    };
    // The result opens with a separator, which parts it from the text before it, and each field
    // closes with another. With nothing selected, the opening separator alone is returned.
    std::string r = s;
    for (const auto& [m, t] : pecas)
        if (DetVeiculos.count(m)) r += t + s;
    return r;
}

std::string TKitNFeDANFEClass::ManterMedicamentos(const TNFe& nfe, int item) const {
    if (!ItemValido(nfe, item)) return "";
    const auto& l = nfe.Det[item].Prod.med;
    if (l.Count() == 0) return "";
    const std::string s = SeparadorDetalhamentos();
    using D = TDetMedicamento;
    std::string r = s;
    for (const auto& m : l) {
        // From layout 4 on the ANVISA registration takes the place of lot, quantity and dates, and
        // prints whatever DetMedicamentos holds. ManterRastro prints the lots of the item's
        // separate rastro group.
        if (nfe.infNFe.Versao >= 4) {
            r += "Registro ANVISA " + m.cProdANVISA + s;
        } else {
            if (DetMedicamentos.count(D::dm_nLote)) r += "LOTE: " + m.nLote + s;
            if (DetMedicamentos.count(D::dm_qLote)) r += "QTD: " + Dec(m.qLote, 3) + s;
            if (DetMedicamentos.count(D::dm_dFab)) r += "FAB: " + Data(m.dFab) + s;
            if (DetMedicamentos.count(D::dm_dVal)) r += "VAL: " + Data(m.dVal) + s;
        }
        // The maximum price applies to both layouts, but a zero price is left out even when
        // selected.
        if (DetMedicamentos.count(D::dm_vPMC) && m.vPMC > Currency()) r += "PMC: R$" + Dec(m.vPMC, 2) + s;
    }
    return r;
}

std::string TKitNFeDANFEClass::ManterArma(const TNFe& nfe, int item) const {
    if (!ItemValido(nfe, item)) return "";
    const auto& l = nfe.Det[item].Prod.arma;
    if (l.Count() == 0) return "";
    const std::string s = SeparadorDetalhamentos();
    using D = TDetArmamento;
    std::string r = s;
    // An item may hold several weapons; their fields follow one another in a single run of text. A
    // selected field prints its label even if its value is empty.
    for (const auto& a : l) {
        if (DetArmamentos.count(D::da_tpArma)) r += "TIPO DE ARMA: " + pdv::nfe::TipoArmaToDescricao(a.tpArma) + s;
        if (DetArmamentos.count(D::da_nSerie)) r += "No. SÉRIE ARMA: " + a.nSerie + s;
        if (DetArmamentos.count(D::da_nCano)) r += "No. SÉRIE CANO: " + a.nCano + s;
        if (DetArmamentos.count(D::da_descr)) r += "DESCRIÇÃO ARMA: " + a.descr + s;
    }
    return r;
}

std::string TKitNFeDANFEClass::ManterCombustivel(const TNFe& nfe, int item) const {
    if (!ItemValido(nfe, item)) return "";
    const auto& c = nfe.Det[item].Prod.comb;
    // A positive ANP code marks the item as fuel; with zero or less nothing is printed, not even
    // the pump readings.
    if (c.cProdANP <= 0) return "";
    const std::string s = SeparadorDetalhamentos();
    using D = TDetCombustivel;
    auto tem = [&](D d) { return DetCombustiveis.count(d) > 0; };
    std::string r = s;
    if (tem(D::dc_cProdANP)) r += "CÓD. PRODUTO ANP: " + std::to_string(c.cProdANP) + s;
    if (tem(D::dc_CODIF) && !c.CODIF.empty()) r += "AUTORIZAÇÃO/CODIF: " + c.CODIF + s;
    if (tem(D::dc_qTemp) && c.qTemp > Currency()) r += "QTD. FATURADA TEMP. AMBIENTE: " + Dec(c.qTemp, 4) + s;
    if (tem(D::dc_UFCons)) r += "UF DE CONSUMO: " + c.UFcons + s;
    // The CIDE fields need a positive base as well as their own selection, so fuel without this
    // tax shows no zero lines.
    if (c.CIDE.qBCProd > Currency()) {
        if (tem(D::dc_qBCProd)) r += "BASE DE CÁLCULO CIDE: " + Dec(c.CIDE.qBCProd, 4) + s;
        if (tem(D::dc_vAliqProd)) r += "ALÍQUOTA CIDE: " + Dec(c.CIDE.vAliqProd, 4) + s;
        if (tem(D::dc_vCIDE)) r += "VALOR CIDE: " + Dec(c.CIDE.vCIDE, 2) + s;
    }
    const auto& e = c.encerrante;
    // The pump readings do not depend on DetCombustiveis: a positive nozzle number is enough. The
    // pump number is optional, while tank, opening and closing readings always go together.
    if (e.nBico > 0) {
        r += "ENCERRANTE" + s + "BICO: " + std::to_string(e.nBico) + s;
        if (e.nBomba > 0) r += "BOMBA: " + std::to_string(e.nBomba) + s;
        r += "TANQUE: " + std::to_string(e.nTanque) + s + "NO INÍCIO: " + Dec(e.vEncIni, 3) + s +
             "NO FINAL: " + Dec(e.vEncFin, 3) + s;
    }
    return r;
}

std::string TKitNFeDANFEClass::ManterRastro(const TNFe& nfe, int item) const {
    if (!ItemValido(nfe, item)) return "";
    const auto& l = nfe.Det[item].Prod.rastro;
    // Testing the selection here as well avoids returning a lone separator when no lot field is
    // wanted.
    if (DetRastros.empty() || l.Count() == 0) return "";
    const std::string s = SeparadorDetalhamentos();
    using D = TDetRastro;
    std::string r = s;
    for (const auto& x : l) {
        if (DetRastros.count(D::dr_nLote)) r += "LOTE: " + x.nLote + s;
        if (DetRastros.count(D::dr_qLote)) r += "QTD: " + Dec(x.qLote, 3) + s;
        if (DetRastros.count(D::dr_dFab)) r += "FAB: " + Data(x.dFab) + s;
        if (DetRastros.count(D::dr_dVal)) r += "VAL: " + Data(x.dVal) + s;
        if (DetRastros.count(D::dr_cAgreg) && !x.cAgreg.empty()) r += "C.AGREGAÇÃO: " + x.cAgreg + s;
    }
    return r;
}

// The unit of the result depends on ImprimeDescPorPercentual: money when off, a percentage of the
// gross item value when on. A discount of 5 on 4 units at 10 gives 500 / 40 = 12.5. If any of the
// three values is not positive the percentage is zero, which also avoids dividing by zero.
Currency TKitNFeDANFEClass::ManterVDesc(Currency vDesc, Currency vUnCom, Currency qCom) const {
    if (!ImprimeDescPorPercentual) return vDesc;
    if (vDesc > Currency() && vUnCom > Currency() && qCom > Currency()) return (vDesc * Currency(100)) / (vUnCom * qCom);
    return {};
}

Currency TKitNFeDANFEClass::ManterVTribPerc(Currency vTotTrib, Currency vProd, Currency vNF) const {
    // The mode chooses the divisor: taxes of 18 are 18% of products worth 100, but 15% of an
    // invoice of 120. A divisor that is not positive gives zero, and the custom mode returns its
    // stored rate without looking at the amounts.
    switch (tribPerc_) {
        case pdv::nfe::ptValorProdutos: return vProd > Currency() ? (vTotTrib * Currency(100)) / vProd : Currency();
        case pdv::nfe::ptValorNF: return vNF > Currency() ? (vTotTrib * Currency(100)) / vNF : Currency();
        case pdv::nfe::ptPersonalizado: return tribPercPers_;
    }
    return {};
}

std::string TKitNFeDANFEClass::ManterValAprox(const TNFe& nfe, int item) const {
    if (!ExibeTotalTributosItem || !ItemValido(nfe, item)) return "";
    const auto& d = nfe.Det[item];
    const Currency v = d.Imposto.vTotTrib;
    if (v.isZero()) return "";
    Currency base = d.Prod.vProd;
    // When the percentage refers to the invoice total, the item's base adds the charges that come
    // on top of the product. With a product of 100, freight of 20 and taxes of 18 the text ends in
    // "18,00 (15,00%)". Other modes use the product value alone.
    if (tribPerc_ == pdv::nfe::ptValorNF)
        base = d.Prod.vProd + d.Prod.vFrete + d.Prod.vOutro + d.Prod.vSeg + d.Imposto.IPI.vIPI + d.Imposto.ICMS.vICMSST;
    std::string r = SeparadorDetalhamentos() + "Val Aprox Tributos: " + Dec(v, 2);
    // With a zero base the amount is still printed and only the percentage is left out, as it
    // cannot be calculated.
    if (!base.isZero()) r += " (" + Dec((v * Currency(100)) / base, 2) + "%)";
    return r;
}

std::string TKitNFeDANFEClass::ManterinfAdProd(const TNFe& nfe, int item) {
    // The base class's method is called by its qualified name; an unqualified call would come back
    // to this override and never end. The approximate taxes do not depend on
    // ImprimeDetalhamentoEspecifico, which governs only the product details.
    std::string r = TKitDFeDANFeReport::ManterinfAdProd(nfe, item) + ManterValAprox(nfe, item);
    if (ImprimeDetalhamentoEspecifico)
        r += ManterVeiculos(nfe, item) + ManterMedicamentos(nfe, item) + ManterRastro(nfe, item) +
             ManterArma(nfe, item) + ManterCombustivel(nfe, item);
    return r;
}

bool TKitNFeDANFEClass::ManterColunaDesconto(Currency valor) const {
    switch (ImprimeDescAcrescItem) {
        case pdv::nfe::idaiSempre: return true;
        case pdv::nfe::idaiNunca: return false;
        case pdv::nfe::idaiComValor: return valor > Currency();
    }
    return false;
}

std::string TKitNFeDANFEClass::ManterDocreferenciados(const TNFe& nfe) const {
    if (!ExibeDadosDocReferenciados || nfe.Ide.NFref.Count() == 0) return "";
    std::string r;
    // Writes a label only the first time it appears, so two referenced invoices give "NFe
    // Ref.:(key1), (key2)". The search runs over the text built so far, so labels must not be
    // contained in one another.
    auto junta = [&](const std::string& rotulo, const std::string& detalhe) {
        if (r.empty()) r = rotulo;
        else if (r.find(rotulo) == std::string::npos) r += ", " + rotulo;
        else r += ", ";
        r += "(" + detalhe + ")";
    };
    for (const auto& ref : nfe.Ide.NFref) {
        if (!ref.refNFe.empty()) {
            // The document model is the 21st and 22nd digits of the access key. The length test
            // keeps substr within the text; a shorter key takes the "NFe Ref.:" label.
            const std::string m = ref.refNFe.size() >= 22 ? ref.refNFe.substr(20, 2) : "";
            junta(m == "59" ? "CFe-SAT Ref.:" : m == "65" ? "NFCe Ref.:" : "NFe Ref.:", pdv::dfe::FormatarChaveAcesso(ref.refNFe));
        }
        if (!ref.refCTe.empty()) junta("CTe Ref.:", pdv::dfe::FormatarChaveAcesso(ref.refCTe));
        // Each kind of reference has its own sign of being filled in: a model for the ECF, a CNPJ
        // for the paper invoice, a number for the producer's. The tests are independent of one
        // another.
        if (ref.RefECF.modelo != pdv::nfe::ECFModRefVazio)
            junta("ECF Ref.:", "modelo: " + pdv::nfe::ECFModRefToStr(ref.RefECF.modelo) + " ECF: " + ref.RefECF.nECF +
                                   " COO: " + ref.RefECF.nCOO);
        if (!ref.RefNF.CNPJ.empty())
            junta("NF Ref.:", "série: " + std::to_string(ref.RefNF.serie) + " número: " + std::to_string(ref.RefNF.nNF) +
                                  " emit: " + FormatarCNPJouCPF(ref.RefNF.CNPJ) +
                                  " modelo: " + std::to_string(ref.RefNF.modelo));
        if (ref.RefNFP.nNF > 0)
            junta("NFP Ref.:", "série: " + std::to_string(ref.RefNFP.serie) + " número: " +
                                   std::to_string(ref.RefNFP.nNF) + " modelo: " + ref.RefNFP.modelo + " emit: " +
                                   FormatarCNPJouCPF(ref.RefNFP.CNPJCPF) + " IE: " + ref.RefNFP.IE +
                                   " UF: " + pdv::dfe::CUFToUF(ref.RefNFP.cUF));
    }
    if (!r.empty()) r += SeparadorDetalhamentos();
    return r;
}

std::string TKitNFeDANFEClass::ManterContingencia(const TNFe& nfe) const {
    const std::string q = CaractereQuebraDeLinha();
    using namespace pdv::dfe;
    switch (nfe.Ide.tpEmis) {
        case teNormal: return "";
        case teDPEC:
            // A missing date or reason prints as a blank, so both labels keep their lines.
            return "DANFE IMPRESSO EM CONTINGÊNCIA - DPEC REGULARMENTE RECEBIDA PELA RECEITA FEDERAL DO BRASIL" + q +
                   "DATA/HORA INÍCIO: " + (pdv::IsZeroDate(nfe.Ide.dhCont) ? " " : pdv::FormatBrDateTime(nfe.Ide.dhCont)) +
                   q + "MOTIVO CONTINGÊNCIA: " + (nfe.Ide.xJust.empty() ? " " : nfe.Ide.xJust) + q;
        // Every emission type other than normal and DPEC gets this general notice, including any
        // added to the enumeration later.
        default: return "DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS" + q;
    }
}

std::string TKitNFeDANFEClass::ManterProtocolo(const TNFe& nfe) const {
    using namespace pdv::dfe;
    // The authorization line appears only for these two contingency forms, and only after the
    // authority's answer has arrived with status 100.
    if ((nfe.Ide.tpEmis == teContingencia || nfe.Ide.tpEmis == teFSDA) && nfe.procNFe.cStat == 100)
        return "PROTOCOLO DE AUTORIZAÇÃO DE USO: " + nfe.procNFe.nProt + " " +
               pdv::FormatBrDateTime(nfe.procNFe.dhRecbto) + CaractereQuebraDeLinha();
    return "";
}

std::string TKitNFeDANFEClass::ManterSuframa(const TNFe& nfe) const {
    if (nfe.Dest.ISUF.empty() || !ExibeDadosInscricaoSuframa) return "";
    return "INSCRIÇÃO SUFRAMA: " + nfe.Dest.ISUF + CaractereQuebraDeLinha();
}

std::string TKitNFeDANFEClass::ManterPagamentos(const TNFe& nfe) const {
    if (ExibeCampoDePagamento != pdv::nfe::eipAdicionais || nfe.pag.Count() == 0) return "";
    const std::string ab = "Pagamento(s): (";
    std::string r;
    for (const auto& p : nfe.pag) {
        const std::string t = pdv::nfe::FormaPagamentoToDescricao(p.tPag, p.xPag) + " R$" + Dec(p.vPag, 2);
        // The opening "Pagamento(s): (" is written with the first payment and the later ones
        // follow after a comma: "Pagamento(s): (X R$10,00, Y R$5,00)". The count test above
        // ensures there is an opening for the final parenthesis to close.
        if (r.empty()) r = ab + t;
        else if (r.find(ab) == std::string::npos) r += ", " + ab + t;
        else r += ", " + t;
    }
    return r + ")" + SeparadorDetalhamentos();
}

std::string TKitNFeDANFEClass::ManterInformacoesDadosAdicionais(const TNFe& nfe) {
    // The order of the calls is the order in which the pieces are printed.
    const std::string r = ManterProtocolo(nfe) + ManterSuframa(nfe) + ManterPagamentos(nfe) +
                          ManterDocreferenciados(nfe) + ManterInfAdFisco(nfe) + ManterObsFisco(nfe) +
                          ManterProcreferenciado(nfe) + ManterInfContr(nfe) + ManterInfCompl(nfe) +
                          ManterContingencia(nfe);
    // The replacement comes last because the pieces mark their line ends with the configured break
    // character. Where that character occurs in the document's own free text, it becomes a line
    // break too.
    return pdv::ReplaceAll(r, CaractereQuebraDeLinha(), "\r\n");
}

std::string TKitNFeDANFCEClass::ManterDescricaoPagamentos(const pdv::nfe::TpagCollectionItem& p) const {
    // The type is worked out outside the try because the fallback below returns it; a failure here
    // goes on to the caller.
    const std::string tipo = pdv::nfe::FormaPagamentoToDescricao(p.tPag, p.xPag);
    try {
        std::string bandeira;
        // With no brand, or one numbered above 27, the brand text stays empty.
        if (static_cast<int>(p.tBand) <= 27 && p.tBand != pdv::nfe::bcNenhuma)
            bandeira = pdv::nfe::BandeiraCartaoToDescricao(p.tBand);
        const std::string aut = p.cAut.empty() ? "" : "- Aut: " + p.cAut;
        std::string r;
        // Type and brand each end in a blank, so with all three selected the text is type, brand
        // and "- Aut: 123456" on one line. The brand's blank is added even when the brand is
        // empty.
        if (DescricaoPagamentos.count(TDescricaoPagamento::icaTipo)) r += tipo + " ";
        if (DescricaoPagamentos.count(TDescricaoPagamento::icaBandeira)) r += bandeira + " ";
        if (DescricaoPagamentos.count(TDescricaoPagamento::icaAutorizacao)) r += aut;
        return r;
    } catch (...) {
        // If building the details fails, the payment is still printed with its type alone,
        // whatever DescricaoPagamentos selects.
        return tipo + " ";
    }
}

}  // namespace pdv::peripherals
