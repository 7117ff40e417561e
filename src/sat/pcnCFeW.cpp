/*
 * Turns the coupon held in a TCFe into CF-e XML, group after group, through one shared Gerador
 * that collects both the text and the alerts. GerarXml is the entry: it fixes the form in
 * ApenasTagsAplicacao, then calls the group writers in the order of the layout, and adds the
 * signature at the end. The writers read that flag, the layout version through Versao and the
 * regime of the issuer to decide which tags go out. Content problems do not stop the writing. Two
 * things are written back to the coupon on the way: the calculation rule of each item and the URI
 * of the signature.
 */
#include "sat/pcnCFeW.h"

#include "dfe/KitDFeUtil.h"
#include "dfe/pcnConversao.h"
#include "platform/kit/KitStr.h"

namespace pdv::sat::cfe {

namespace {

// Callers append the limit itself, so an item overflow reads as this text followed by 500. It
// needs the std::string conversion there, because two character pointers cannot be added.
constexpr const char* kMaximo = "Número de ocorrências maior que o máximo permitido - Máximo ";

// "0.07": the layout versions of the infCFe attributes.
std::string Versao2(Currency v) {
    // raw() counts ten-thousandths, so dividing by 100 leaves hundredths: 0.07 is raw 700, which
    // gives 7, then the fraction "7" padded to "07" and the result "0.07".
    const std::int64_t c = v.round2().raw() / 100;
    // The sign is taken off first because % keeps it in C++: -7 % 100 is -7 and would put a minus
    // inside the fraction.
    const std::int64_t a = c < 0 ? -c : c;
    std::string frac = std::to_string(a % 100);
    if (frac.size() < 2) frac = "0" + frac;
    // The sign is put back by hand since the whole part of a value such as -0.07 is 0 and cannot
    // carry it.
    return (c < 0 ? "-" : "") + std::to_string(a / 100) + "." + frac;
}

// Zero and negative amounts both count as not filled, which is what the optional groups below rely
// on.
bool Positivo(Currency v) { return v.raw() > 0; }

}  // namespace

// Keeps a reference to AOwner, not a copy, so the coupon must outlive the writer and changes made
// between two calls are seen by the second.
TCFeW::TCFeW(TCFe& AOwner) : CFe(AOwner) {
    Gerador.FIgnorarTagNivel = "|?xml version|CFe xmlns|infCFe versao|obsCont|obsFisco|";
}

// Compares whole numbers, with no floating point: Versao(8) asks for raw 800 or more, which is
// 0.08. The test is on versaoDadosEnt, the version of the input data, and not on versao.
bool TCFeW::Versao(int centesimos) const { return CFe.infCFe.versaoDadosEnt.raw() >= centesimos * 100; }

// Only the digits of the ID go into the name, so a prefix of letters is dropped. A coupon without
// an ID yet gives just "-cfe.xml".
std::string TCFeW::ObterNomeArquivo() const { return pdv::OnlyNumber(CFe.infCFe.ID) + "-cfe.xml"; }

// The flag is stored before any writer runs, because they read the member and not the parameter.
// This method clears neither the text nor the alerts, so a second call on the same object appends
// to the first result, and alerts already in the list still make it answer false.
bool TCFeW::GerarXml(bool apenas) {
    ApenasTagsAplicacao = apenas;
    Gerador.wGrupo("CFe");
    // The attributes are joined into the group name by hand, so the ID has to be escaped here.
    // versaoSB takes six places: 10100 goes out as 010100.
    if (apenas)
        Gerador.wGrupo("infCFe versaoDadosEnt=\"" + Versao2(CFe.infCFe.versaoDadosEnt) + "\"");
    else
        Gerador.wGrupo("infCFe versao=\"" + Versao2(CFe.infCFe.versao) + "\" versaoDadosEnt=\"" +
                       Versao2(CFe.infCFe.versaoDadosEnt) + "\" versaoSB=\"" +
                       pdv::PadLeft(std::to_string(CFe.infCFe.versaoSB), 6, '0') + "\" Id=\"" + pdv::XmlEscape(CFe.infCFe.ID) + "\"");
    GerarIde();
    GerarEmit();
    GerarDest();
    GerarEntrega();
    GerarDet();
    GerarTotal();
    GerarPagto();
    GerarInfAdic();
    // From 0.08 on these notes stand directly under infCFe and come from CFe.obsFisco. Below 0.08
    // GerarInfAdic writes its own list inside infAdic instead. The two version tests are
    // opposites, so a coupon carries one place or the other, never both.
    if (Versao(8) && !apenas) GerarObsFisco(CFe.obsFisco, "ZA01", "ZA03");
    Gerador.wGrupo("/infCFe");

    const auto& s = CFe.signature;
    const bool assinada = !s.DigestValue.empty() && !s.SignatureValue.empty() && !s.X509Certificate.empty();
    // This is not the negation of assinada. A signature with only some of its three parts filled
    // is neither signed nor unsigned, and both conditional options then leave it out.
    const bool semAssinatura = s.DigestValue.empty() && s.SignatureValue.empty() && s.X509Certificate.empty();
    bool gerar = false;
    switch (Opcoes.GerarTagAssinatura) {
        case taSempre: gerar = true; break;
        case taNunca: gerar = false; break;
        case taSomenteSeAssinada: gerar = assinada; break;
        case taSomenteParaNaoAssinada: gerar = semAssinatura; break;
    }
    // The signature has a generator of its own. It gets the indentation settings and the current
    // level so that its lines align with the text around them, and its output is copied over by
    // hand. This has to happen after /infCFe and before /CFe, since the signature is a sibling of
    // infCFe.
    if (gerar) {
        CFe.signature.URI = pdv::OnlyNumber(CFe.infCFe.ID);
        CFe.signature.Gerador().Opcoes.IdentarXML = Gerador.Opcoes.IdentarXML;
        CFe.signature.Gerador().Opcoes.TamanhoIdentacao = Gerador.Opcoes.TamanhoIdentacao;
        CFe.signature.Gerador().Opcoes.FNivelIdentacao = Gerador.Opcoes.FNivelIdentacao;
        CFe.signature.GerarXML();
        Gerador.ArquivoFormatoXML += CFe.signature.Gerador().ArquivoFormatoXML;
    }
    Gerador.wGrupo("/CFe");
    return Gerador.ListaDeAlertas.empty();
}

// ide (B01)
void TCFeW::GerarIde() {
    const auto& ide = CFe.ide;
    // True for the complete form. The same local is used in the other writers to leave out what
    // the application does not supply.
    const bool c = !ApenasTagsAplicacao;
    auto& g = Gerador;
    g.wGrupo("ide", "B01");
    if (c) {
        // The three numbers after the tag name are the minimum size, the maximum size and the
        // occurrence. With occurrence 1 the field is required; with 0 it is optional, which is why
        // a later field that may be zero passes a computed occurrence.
        g.wCampo(tcInt, "B02", "cUF", 2, 2, 0, ide.cUF, "Código IBGE da UF");
        // The alert comes on top of the field, which has already been handed to the generator.
        if (!pdv::dfe::ValidarCodigoUF(ide.cUF)) g.wAlerta("B02", "cUF", "Código IBGE da UF", "Conteúdo inválido");
        // A coupon that has its key always carries its numeric code and check
        // digit, even when they are zero (a check digit of 0 is one in eleven).
        const int comChave = CFe.infCFe.ID.empty() ? 0 : 1;
        g.wCampo(tcInt, "B03", "cNF", 6, 6, comChave, ide.cNF, "Código numérico aleatório");
        g.wCampo(tcInt, "B04", "mod", 2, 2, 0, ide.modelo, "Código do modelo do documento fiscal");
        g.wCampo(tcInt, "B05", "nserieSAT", 9, 9, 0, ide.nserieSAT, "Número de série do equipamento SAT");
        g.wCampo(tcInt, "B06", "nCFe", 6, 6, 0, ide.nCFe, "Número do cupom fiscal eletrônico");
        g.wCampo(tcDatCFe, "B07", "dEmi", 8, 8, 0, ide.dEmi(), "Data de emissão");
        g.wCampo(tcHorCFe, "B08", "hEmi", 6, 6, 0, ide.hEmi(), "Hora de emissão");
        g.wCampo(tcInt, "B09", "cDV", 1, 1, comChave, ide.cDV, "Dígito verificador da chave de acesso");
        g.wCampo(tcStr, "B10", "tpAmb", 1, 1, 0, TpAmbToStr(ide.tpAmb), "Identificação do ambiente");
    }
    // From here the fields belong to both forms: the CNPJ, the signature of the application and
    // the cash register number.
    g.wCampoCNPJCPF("B11", "B11", ide.CNPJ, true, true);
    g.wCampo(tcStr, "B12", "signAC", 1, 344, 1, ide.signAC, "Assinatura do aplicativo comercial");
    // A second test of the form is needed, rather than a place in the block above, because B13
    // must stay between B12 and B14.
    if (c)
        g.wCampo(tcStr, "B13", "assinaturaQRCODE", 344, 344, 0, ide.assinaturaQRCODE, "Assinatura digital para o QR Code");
    g.wCampo(tcInt, "B14", "numeroCaixa", 3, 3, 1, ide.numeroCaixa, "Número do caixa");
    g.wGrupo("/ide");
}

// emit (C01)
void TCFeW::GerarEmit() {
    const auto& e = CFe.Emit;
    const bool c = !ApenasTagsAplicacao;
    auto& g = Gerador;
    g.wGrupo("emit", "C01");
    g.wCampoCNPJCPF("C02", "C02", e.CNPJ, true, true);
    // The name and address of the issuer go only into the complete form. The application
    // identifies the issuer by CNPJ and registrations.
    if (c) {
        g.wCampo(tcStr, "C03", "xNome", 1, 60, 0, e.xNome, "Razão social ou nome do emitente");
        g.wCampo(tcStr, "C04", "xFant", 1, 60, 0, e.xFant, "Nome fantasia");
        const auto& a = e.EnderEmit;
        g.wGrupo("enderEmit", "C05");
        g.wCampo(tcStr, "C06", "xLgr", 2, 60, 0, a.xLgr, "Logradouro");
        // With AjustarTagNro on, a short number is padded, so "7" goes out as "007".
        g.wCampo(tcStr, "C07", "nro", 1, 60, 0, pdv::dfe::FormatarNumeroEndereco(Opcoes.AjustarTagNro, a.nro), "Número");
        g.wCampo(tcStr, "C08", "xCpl", 1, 60, 0, a.xCpl, "Complemento");
        g.wCampo(tcStr, "C09", "xBairro", 2, 60, 0, a.xBairro, "Bairro");
        g.wCampo(tcStr, "C10", "xMun", 2, 60, 0, a.xMun, "Nome do município");
        g.wCampo(tcInt, "C11", "CEP", 8, 8, 0, a.CEP, "Código do CEP");
        g.wGrupo("/enderEmit");
    }
    // The registration goes out as its digits; the blanks only satisfy the
    // size rule for an issuer without one, and the text treatment trims them.
    const std::string ie = pdv::PadRight(pdv::Trim(pdv::OnlyNumber(e.IE)), 12, ' ');
    // An issuer without a registration gives twelve blanks here, which meet the minimum size of 2
    // although the field is required.
    g.wCampo(tcStrOrig, "C12", "IE", 2, 14, 1, ie, "Inscrição Estadual");
    // The municipal registration also controls the ISSQN regime below: without IM, cRegTribISSQN
    // is left out even when it is set.
    const bool temIM = !pdv::Trim(e.IM).empty();
    if (temIM) g.wCampo(tcStr, "C13", "IM", 1, 15, 1, e.IM, "Inscrição Municipal");
    // Written only in the complete form, but GerarICMS reads the same field in both. It must
    // therefore be filled correctly before an application form is generated too, or the items get
    // the wrong ICMS subgroup.
    if (c) g.wCampo(tcInt, "C14", "cRegTrib", 1, 1, 1, CodigoRegTribToStr(e.cRegTrib), "Código de regime tributário");
    if (temIM && e.cRegTribISSQN != RTISSNenhum)
        g.wCampo(tcInt, "C15", "cRegTribISSQN", 1, 1, 1, CodigoRegTribISSQNToStr(e.cRegTribISSQN),
                 "Regime especial de tributação do ISSQN");
    g.wCampo(tcStr, "C16", "indRatISSQN", 1, 1, 1, IndRatISSQNToStr(e.indRatISSQN), "Indicador de rateio do desconto sobre subtotal para ISSQN");
    g.wGrupo("/emit");
}

// dest (E01): always present, possibly empty
void TCFeW::GerarDest() {
    auto& g = Gerador;
    g.wGrupo("dest", "E01");
    // Two ids are given because the buyer may be identified by either kind of document. The issuer
    // calls pass one id twice. The first flag is false here, where the issuer passes true, in
    // keeping with a buyer who may stay unidentified.
    g.wCampoCNPJCPF("E02", "E03", CFe.Dest.CNPJCPF, false, true);
    g.wCampo(tcStr, "E04", "xNome", 1, 60, 0, CFe.Dest.xNome, "Razão social ou nome do destinatário");
    g.wGrupo("/dest");
}

// entrega (G01): only with a delivery place
void TCFeW::GerarEntrega() {
    const auto& e = CFe.Entrega;
    // Leaves before the group is opened, so no empty entrega appears. Once any part of the address
    // is enough to pass this test, the fields with occurrence 1 are expected: street, number,
    // district, city and state.
    if (e.Vazio()) return;
    auto& g = Gerador;
    g.wGrupo("entrega", "G01");
    g.wCampo(tcStr, "G02", "xLgr", 2, 60, 1, e.xLgr, "Logradouro");
    g.wCampo(tcStr, "G03", "nro", 1, 60, 1, pdv::dfe::FormatarNumeroEndereco(Opcoes.AjustarTagNro, e.nro), "Número");
    g.wCampo(tcStr, "G04", "xCpl", 1, 60, 0, e.xCpl, "Complemento");
    g.wCampo(tcStr, "G05", "xBairro", 1, 60, 1, e.xBairro, "Bairro");
    g.wCampo(tcStr, "G06", "xMun", 2, 60, 1, e.xMun, "Nome do município");
    g.wCampo(tcStr, "G07", "UF", 2, 2, 1, e.UF, "Sigla da UF");
    if (!pdv::dfe::ValidarUF(e.UF)) g.wAlerta("G07", "UF", "Sigla da UF", "Conteúdo inválido");
    g.wGrupo("/entrega");
}

// det (H01), one per item
void TCFeW::GerarDet() {
    auto& g = Gerador;
    const bool c = !ApenasTagsAplicacao;
    for (int i = 0; i < CFe.Det.Count(); ++i) {
        // Not const, because the calculation rule is stored in the item itself. Whatever indRegra
        // held before is replaced on each generation, so setting it from outside has no effect on
        // the XML.
        auto& det = CFe.Det[i];
        auto& p = det.Prod;
        // The device truncates fuel amounts and rounds all others.
        p.indRegra = p.EhCombustivel ? irTruncamento : irArredondamento;
        // The number comes from the item and not from the loop, so gaps or repeated numbers in the
        // collection reach the XML as they are.
        g.wGrupo("det nItem=\"" + std::to_string(det.nItem) + "\"", "H01");
        g.wGrupo("prod", "I01");
        g.wCampo(tcStr, "I02", "cProd", 1, 60, 1, p.cProd, "Código do produto ou serviço");
        // From 0.10 on the field is required, and a blank code is replaced by a text of eight
        // characters, just the minimum size. Before that, a product without a code simply has an
        // optional field.
        if (Versao(10))
            g.wCampo(tcStr, "I03", "cEAN", 8, 14, 1, pdv::Trim(p.cEAN).empty() ? std::string("SEM GTIN") : p.cEAN,
                     "GTIN (Global Trade Item Number) do produto");
        else
            g.wCampo(tcStr, "I03", "cEAN", 8, 14, 0, p.cEAN, "GTIN (Global Trade Item Number) do produto");
        g.wCampo(tcStr, "I04", "xProd", 1, 120, 1, p.xProd, "Descrição do produto ou serviço");
        // The same version step turns the NCM from optional into required.
        g.wCampo(tcStr, "I05", "NCM", 2, 8, Versao(10) ? 1 : 0, p.NCM, "Código NCM");
        if (Versao(8)) g.wCampo(tcStr, "I05w", "CEST", 7, 7, 0, p.CEST, "Código CEST");
        // Only the digits count, so "5.102" goes out as "5102" and fits the fixed size of 4.
        g.wCampo(tcEsp, "I06", "CFOP", 4, 4, 1, pdv::OnlyNumber(p.CFOP), "Código Fiscal de Operações e Prestações");
        g.wCampo(tcStr, "I07", "uCom", 1, 6, 1, p.uCom, "Unidade comercial");
        g.wCampo(tcDe4, "I08", "qCom", 5, 15, 1, p.qCom, "Quantidade comercial");
        // Fuel prices keep three decimals, such as 5.899, where other prices have two. This goes
        // together with the truncation rule chosen above; both depend on EhCombustivel.
        g.wCampo(p.EhCombustivel ? tcDe3 : tcDe2, "I09", "vUnCom", 3, 15, 1, p.vUnCom, "Valor unitário de comercialização");
        // The gross value is a result, so it stays out of the application form, which carries
        // quantity, unit price, rule, discount and other charges instead.
        if (c) g.wCampo(tcDe2, "I10", "vProd", 3, 15, 1, p.vProd, "Valor bruto dos produtos ou serviços");
        g.wCampo(tcStr, "I11", "indRegra", 1, 1, 1, IndRegraToStr(p.indRegra), "Indicador da regra de cálculo");
        g.wCampo(tcDe2, "I12", "vDesc", 3, 15, 0, p.vDesc, "Valor do desconto sobre o item");
        g.wCampo(tcDe2, "I13", "vOutro", 3, 15, 0, p.vOutro, "Outras despesas acessórias");
        if (c) {
            g.wCampo(tcDe2, "I14", "vItem", 3, 15, 1, p.vItem, "Valor líquido do item");
            g.wCampo(tcDe2, "I15", "vRatDesc", 3, 15, 0, p.vRatDesc, "Rateio do desconto sobre subtotal");
            g.wCampo(tcDe2, "I16", "vRatAcr", 3, 15, 0, p.vRatAcr, "Rateio do acréscimo sobre subtotal");
        }
        // These notes go into both forms and depend on no version. The field name is an attribute
        // joined by hand, hence the escape.
        for (int k = 0; k < p.obsFiscoDet.Count(); ++k) {
            const auto& o = p.obsFiscoDet[k];
            g.wGrupo("obsFiscoDet xCampoDet=\"" + pdv::XmlEscape(o.xCampoDet) + "\"", "I18");
            g.wCampo(tcStr, "I19", "xTextoDet", 1, 60, 1, o.xTextoDet, "Texto da observação do fisco");
            g.wGrupo("/obsFiscoDet");
        }
        // Stays after the notes, in the order of the layout ids, I18 before I20.
        if (Versao(10)) g.wCampo(tcInt, "I20", "cANP", 9, 9, 0, p.cANP, "Código de produto da ANP");
        g.wGrupo("/prod");
        // imposto is a sibling of prod inside det, so prod has to be closed before this call.
        GerarImposto(det);
        g.wCampo(tcStr, "V01", "infAdProd", 1, 500, 0, det.infAdProd, "Informações adicionais do produto");
        g.wGrupo("/det");
    }
    // Checked once after the loop: with 501 items every one is written and a single alert is
    // added.
    if (CFe.Det.Count() > 500) g.wAlerta("H02", "nItem", "Item da NF-e", std::string(kMaximo) + "500");
}

// imposto (M01)
void TCFeW::GerarImposto(const TDetCollectionItem& det) {
    const auto& imp = det.Imposto;
    auto& g = Gerador;
    g.wGrupo("imposto", "M01");
    g.wCampo(tcDe2, "M02", "vItem12741", 3, 15, 0, imp.vItem12741, "Valor aproximado dos tributos do item");
    // The nature of the operation tells goods from services. With cNatOp at 0 the item is goods
    // and gets ICMS; with 1 or more it is a service and gets ISSQN. The two groups are never
    // written together.
    if (imp.ISSQN.cNatOp <= 0) GerarICMS(imp.ICMS);
    else GerarISSQN(imp.ISSQN);
    // PIS and COFINS are written for goods and services alike, while the two ST calls may write
    // nothing.
    GerarPIS(imp.PIS);
    GerarPISST(imp.PISST);
    GerarCOFINS(imp.COFINS);
    GerarCOFINSST(imp.COFINSST);
    g.wGrupo("/imposto");
}

// ICMS (N01): the subgroup follows the issuer's regime and the item's code
void TCFeW::GerarICMS(const TICMS& icms) {
    auto& g = Gerador;
    const bool c = !ApenasTagsAplicacao;
    g.wGrupo("ICMS", "N01");
    // Shared by the subgroups, each of which must begin with the origin.
    auto orig = [&] { g.wCampo(tcStr, "N06", "Orig", 1, 1, 1, OrigToStr(icms.orig), "Origem da mercadoria"); };
    // Any regime other than the normal one is classified by CSOSN, and the CST of the item is not
    // looked at; for the normal regime it is the reverse.
    if (CFe.Emit.cRegTrib != RTRegimeNormal) {
        switch (icms.CSOSN) {
            // Four codes share one subgroup without rate or amount. The true code still goes out
            // in CSOSN, so 500 appears inside ICMSSN102.
            case csosn102: case csosn300: case csosn400: case csosn500:
                g.wGrupo("ICMSSN102", "N04");
                orig();
                g.wCampo(tcStr, "N10", "CSOSN", 3, 3, 1, CSOSNToStr(icms.CSOSN), "Código de situação da operação - Simples Nacional");
                g.wGrupo("/ICMSSN102");
                break;
            case csosn900:
                g.wGrupo("ICMSSN900", "N05");
                orig();
                g.wCampo(tcStr, "N10", "CSOSN", 3, 3, 1, CSOSNToStr(icms.CSOSN), "Código de situação da operação - Simples Nacional");
                // The rate is input and goes into both forms; the amount that follows is a result
                // and goes only into the complete one.
                g.wCampo(tcDe2, "N08", "pICMS", 3, 5, 1, icms.pICMS, "Alíquota efetiva do imposto");
                if (c) g.wCampo(tcDe2, "N09", "vICMS", 3, 15, 1, icms.vICMS, "Valor do ICMS");
                g.wGrupo("/ICMSSN900");
                break;
            // A code not listed above gets no subgroup, and the ICMS group is closed with nothing
            // inside.
            default: break;
        }
    } else {
        switch (icms.CST) {
            // The subgroup name stands for the shape, not for the code: an item with CST 20 goes
            // into ICMS00 and carries 20 in its CST tag. What these codes share is a rate and an
            // amount.
            case cst00: case cst20: case cst90: case cst01: case cst12: case cst13: case cst14: case cst21:
            case cst72: case cst73: case cst74:
                g.wGrupo("ICMS00", "N02");
                orig();
                g.wCampo(tcStr, "N07", "CST", 2, 2, 1, ICMSCSTToStr(icms.CST), "Tributação do ICMS");
                g.wCampo(tcDe2, "N08", "pICMS", 3, 5, 1, icms.pICMS, "Alíquota efetiva do imposto");
                if (c) g.wCampo(tcDe2, "N09", "vICMS", 3, 15, 1, icms.vICMS, "Valor do ICMS");
                g.wGrupo("/ICMS00");
                break;
            // Codes with no rate and no amount to report, only the origin and the CST.
            case cst30: case cst40: case cst41: case cst50: case cst60: case cst61:
                g.wGrupo("ICMS40", "N03");
                orig();
                g.wCampo(tcStr, "N07", "CST", 2, 2, 1, ICMSCSTToStr(icms.CST), "Tributação do ICMS");
                g.wGrupo("/ICMS40");
                break;
            default: break;
        }
    }
    g.wGrupo("/ICMS");
}

// ISSQN (U01): only when one of its values is filled
void TCFeW::GerarISSQN(const TISSQN& s) {
    // Returns before opening the group, so a service item with none of these four values above
    // zero has no ISSQN group at all.
    if (!Positivo(s.vDeducISSQN) && !Positivo(s.vBC) && !Positivo(s.vAliq) && !Positivo(s.vISSQN)) return;
    auto& g = Gerador;
    const bool c = !ApenasTagsAplicacao;
    g.wGrupo("ISSQN", "U01");
    g.wCampo(tcDe2, "U02", "vDeducISSQN", 3, 15, 1, s.vDeducISSQN, "Valor das deduções para ISSQN");
    if (c) g.wCampo(tcDe2, "U03", "vBC", 3, 15, 1, s.vBC, "Valor da base de cálculo do ISSQN");
    g.wCampo(tcDe2, "U04", "vAliq", 5, 5, 1, s.vAliq, "Alíquota do ISSQN");
    if (c) g.wCampo(tcDe2, "U05", "vISSQN", 3, 15, 1, s.vISSQN, "Valor do ISSQN");
    g.wCampo(tcInt, "U06", "cMunFG", 7, 7, 0, s.cMunFG, "Código do município do fato gerador do ISSQN");
    if (!pdv::dfe::ValidarCodigoMunicipio(s.cMunFG))
        g.wAlerta("U06", "cMunFG", "Código do município do fato gerador do ISSQN", "Conteúdo inválido");
    g.wCampo(tcStr, "U07", "cListServ", 5, 5, 0, s.cListServ, "Item da lista de serviços");
    // The check is optional and skips a blank code, since the field itself is optional. The code
    // is converted to an integer first because the validator takes a number.
    if (Opcoes.ValidarListaServicos && !pdv::Trim(s.cListServ).empty() &&
        !pdv::dfe::ValidarCListServ(static_cast<int>(pdv::dfe::DigitosComoInteiro(s.cListServ, 32))))
        g.wAlerta("U07", "cListServ", "Item da lista de serviços", "Conteúdo inválido");
    g.wCampo(tcStr, "U08", "cServTribMun", 20, 20, 0, s.cServTribMun, "Código do serviço prestado dentro do município");
    // Above zero whenever the call comes from GerarImposto, which chooses this method by that very
    // test.
    g.wCampo(tcInt, "U09", "cNatOp", 2, 2, 1, s.cNatOp, "Natureza da operação de ISSQN");
    g.wCampo(tcStr, "U10", "indIncFisc", 1, 1, 1, IndIncFiscToStr(s.indIncFisc), "Indicador de incentivo fiscal do ISSQN");
    g.wGrupo("/ISSQN");
}

// PIS (Q01)
void TCFeW::GerarPIS(const TPIS& p) {
    auto& g = Gerador;
    const bool c = !ApenasTagsAplicacao;
    auto cst = [&] { g.wCampo(tcStr, "Q07", "CST", 2, 2, 1, PISCSTToStr(p.CST), "Código de situação tributária do PIS"); };
    // Holds the test of the form, so the branches below can call it without repeating the
    // condition.
    auto vPIS = [&] { if (c) g.wCampo(tcDe2, "Q10", "vPIS", 3, 15, 1, p.vPIS, "Valor do PIS"); };
    g.wGrupo("PIS", "Q01");
    switch (p.CST) {
        // Taxed by percentage: base and rate.
        case pis01: case pis02: case pis05:
            g.wGrupo("PISAliq", "Q02");
            cst();
            g.wCampo(tcDe2, "Q08", "vBC", 3, 15, 1, p.vBC, "Valor da base de cálculo do PIS");
            g.wCampo(tcDe4, "Q09", "pPIS", 5, 5, 1, p.pPIS, "Alíquota do PIS (em valor)");
            vPIS();
            g.wGrupo("/PISAliq");
            break;
        // Taxed by quantity: units sold and an amount in reais for each unit.
        case pis03:
            g.wGrupo("PISQtde", "Q03");
            cst();
            g.wCampo(tcDe4, "Q11", "qBCProd", 5, 16, 1, p.qBCProd, "Quantidade vendida");
            g.wCampo(tcDe4, "Q12", "vAliqProd", 5, 15, 1, p.vAliqProd, "Alíquota do PIS (em reais)");
            vPIS();
            g.wGrupo("/PISQtde");
            break;
        // Nothing to calculate for these codes, so only the CST is written.
        case pis04: case pis06: case pis07: case pis08: case pis09:
            g.wGrupo("PISNT", "Q04");
            cst();
            g.wGrupo("/PISNT");
            break;
        case pis49:
            g.wGrupo("PISSN", "Q05");
            cst();
            g.wGrupo("/PISSN");
            break;
        // Every other code may be taxed by percentage or by quantity, so the filled fields decide
        // which pair is written.
        default: {
            g.wGrupo("PISOutr", "Q06");
            cst();
            // Each sum serves as a test that its pair is filled, not as an amount. A base of
            // 100.00 with no quantity fields makes valor true and qtde false, and vBC and pPIS are
            // written.
            const bool valor = Positivo(p.vBC + p.pPIS);
            const bool qtde = Positivo(p.qBCProd + p.vAliqProd);
            if (valor && qtde)
                g.wAlerta("Q06", "PISOutr", "PISOutr",
                          "As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>");
            // When both pairs are filled the quantity pair wins, besides the alert. When neither
            // is, the percentage pair goes out with its zeros, because the group needs one of
            // them.
            if (qtde) {
                g.wCampo(tcDe4, "Q11", "qBCProd", 5, 16, 1, p.qBCProd, "Quantidade vendida");
                g.wCampo(tcDe4, "Q12", "vAliqProd", 5, 15, 1, p.vAliqProd, "Alíquota do PIS (em reais)");
            } else {
                g.wCampo(tcDe2, "Q08", "vBC", 3, 15, 1, p.vBC, "Valor da base de cálculo do PIS");
                g.wCampo(tcDe4, "Q09", "pPIS", 5, 5, 1, p.pPIS, "Alíquota do PIS (em valor)");
            }
            vPIS();
            g.wGrupo("/PISOutr");
            break;
        }
    }
    g.wGrupo("/PIS");
}

// PISST (R01): only when filled
void TCFeW::GerarPISST(const TPISST& s) {
    // The amount itself is among the tests, so a tax amount alone is enough to open the group.
    if (!Positivo(s.vBc) && !Positivo(s.pPis) && !Positivo(s.qBCProd) && !Positivo(s.vAliqProd) && !Positivo(s.vPIS))
        return;
    auto& g = Gerador;
    g.wGrupo("PISST", "R01");
    // Same preference for the quantity pair as in PISOutr, but with both pairs filled no alert is
    // raised here.
    if (Positivo(s.qBCProd + s.vAliqProd)) {
        g.wCampo(tcDe4, "R04", "qBCProd", 5, 16, 0, s.qBCProd, "Quantidade vendida");
        g.wCampo(tcDe4, "R05", "vAliqProd", 5, 15, 0, s.vAliqProd, "Alíquota do PIS ST (em reais)");
    } else {
        g.wCampo(tcDe2, "R02", "vBC", 3, 15, 0, s.vBc, "Valor da base de cálculo do PIS ST");
        g.wCampo(tcDe4, "R03", "pPIS", 5, 5, 0, s.pPis, "Alíquota do PIS ST (em percentual)");
    }
    if (!ApenasTagsAplicacao) g.wCampo(tcDe2, "R06", "vPIS", 3, 15, 1, s.vPIS, "Valor do PIS ST");
    g.wGrupo("/PISST");
}

// COFINS (S01)
void TCFeW::GerarCOFINS(const TCOFINS& p) {
    // Follows GerarPIS branch by branch, with the same grouping of codes. A change to how the pair
    // is chosen there normally belongs here as well.
    auto& g = Gerador;
    const bool c = !ApenasTagsAplicacao;
    auto cst = [&] { g.wCampo(tcStr, "S07", "CST", 2, 2, 1, COFINSCSTToStr(p.CST), "Código de situação tributária da COFINS"); };
    auto vCOFINS = [&] { if (c) g.wCampo(tcDe2, "S10", "vCOFINS", 3, 15, 1, p.vCOFINS, "Valor da COFINS"); };
    g.wGrupo("COFINS", "S01");
    switch (p.CST) {
        case cof01: case cof02: case cof05:
            g.wGrupo("COFINSAliq", "S02");
            cst();
            g.wCampo(tcDe2, "S08", "vBC", 3, 15, 1, p.vBC, "Valor da base de cálculo da COFINS");
            g.wCampo(tcDe4, "S09", "pCOFINS", 5, 5, 1, p.pCOFINS, "Alíquota da COFINS (em percentual)");
            vCOFINS();
            g.wGrupo("/COFINSAliq");
            break;
        case cof03:
            g.wGrupo("COFINSQtde", "S03");
            cst();
            g.wCampo(tcDe4, "S11", "qBCProd", 5, 16, 1, p.qBCProd, "Quantidade vendida");
            g.wCampo(tcDe4, "S12", "vAliqProd", 5, 15, 1, p.vAliqProd, "Alíquota da COFINS (em reais)");
            vCOFINS();
            g.wGrupo("/COFINSQtde");
            break;
        case cof04: case cof06: case cof07: case cof08: case cof09:
            g.wGrupo("COFINSNT", "S04");
            cst();
            g.wGrupo("/COFINSNT");
            break;
        case cof49:
            g.wGrupo("COFINSSN", "S05");
            cst();
            g.wGrupo("/COFINSSN");
            break;
        default: {
            g.wGrupo("COFINSOutr", "S06");
            cst();
            // With 10 units at 0.50 and no base or rate, valor is false and qtde is true from a
            // sum of 10.50, so S11 and S12 are written.
            const bool valor = Positivo(p.vBC + p.pCOFINS);
            const bool qtde = Positivo(p.qBCProd + p.vAliqProd);
            if (valor && qtde)
                g.wAlerta("S06", "COFINSOutr", "COFINSOutr",
                          "As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>");
            if (qtde) {
                g.wCampo(tcDe4, "S11", "qBCProd", 5, 16, 1, p.qBCProd, "Quantidade vendida");
                g.wCampo(tcDe4, "S12", "vAliqProd", 5, 15, 1, p.vAliqProd, "Alíquota da COFINS (em reais)");
            } else {
                g.wCampo(tcDe2, "S08", "vBC", 3, 15, 1, p.vBC, "Valor da base de cálculo da COFINS");
                g.wCampo(tcDe4, "S09", "pCOFINS", 5, 5, 1, p.pCOFINS, "Alíquota da COFINS (em percentual)");
            }
            vCOFINS();
            g.wGrupo("/COFINSOutr");
            break;
        }
    }
    g.wGrupo("/COFINS");
}

// COFINSST (T01): only when filled; unlike the PIS ST value, vCOFINS is optional
void TCFeW::GerarCOFINSST(const TCOFINSST& s) {
    // Tested before the group opens, so an item without this tax leaves no trace in the XML.
    if (!Positivo(s.vBC) && !Positivo(s.pCOFINS) && !Positivo(s.qBCProd) && !Positivo(s.vAliqProd) && !Positivo(s.vCOFINS))
        return;
    auto& g = Gerador;
    g.wGrupo("COFINSST", "T01");
    // One positive field of the quantity pair is enough to select it; otherwise base and rate are
    // tried, each optional.
    if (Positivo(s.qBCProd + s.vAliqProd)) {
        g.wCampo(tcDe4, "T04", "qBCProd", 5, 16, 0, s.qBCProd, "Quantidade vendida");
        g.wCampo(tcDe4, "T05", "vAliqProd", 5, 15, 0, s.vAliqProd, "Alíquota da COFINS ST (em reais)");
    } else {
        g.wCampo(tcDe2, "T02", "vBC", 3, 15, 0, s.vBC, "Valor da base de cálculo da COFINS ST");
        g.wCampo(tcDe4, "T03", "pCOFINS", 5, 5, 0, s.pCOFINS, "Alíquota da COFINS ST (em percentual)");
    }
    if (!ApenasTagsAplicacao) g.wCampo(tcDe2, "T06", "vCOFINS", 3, 15, 0, s.vCOFINS, "Valor da COFINS ST");
    g.wGrupo("/COFINSST");
}

// total (W01)
void TCFeW::GerarTotal() {
    const auto& t = CFe.Total;
    auto& g = Gerador;
    const bool c = !ApenasTagsAplicacao;
    g.wGrupo("total", "W01");
    // The tax totals are results and are left out of the application form as a block.
    if (c) {
        const auto& i = t.ICMSTot;
        // One positive total is enough to write the group, and then all eight fields go out, zeros
        // included, since each has occurrence 1.
        if (Positivo(i.vICMS) || Positivo(i.vProd) || Positivo(i.vDesc) || Positivo(i.vPIS) || Positivo(i.vCOFINS) ||
            Positivo(i.vPISST) || Positivo(i.vCOFINSST) || Positivo(i.vOutro)) {
            g.wGrupo("ICMSTot", "W02");
            g.wCampo(tcDe2, "W03", "vICMS", 3, 15, 1, i.vICMS, "Valor total do ICMS");
            g.wCampo(tcDe2, "W04", "vProd", 3, 15, 1, i.vProd, "Valor total dos produtos e serviços");
            g.wCampo(tcDe2, "W05", "vDesc", 3, 15, 1, i.vDesc, "Valor total dos descontos");
            g.wCampo(tcDe2, "W06", "vPIS", 3, 15, 1, i.vPIS, "Valor total do PIS");
            g.wCampo(tcDe2, "W07", "vCOFINS", 3, 15, 1, i.vCOFINS, "Valor total da COFINS");
            g.wCampo(tcDe2, "W08", "vPISST", 3, 15, 1, i.vPISST, "Valor total do PIS ST");
            g.wCampo(tcDe2, "W09", "vCOFINSST", 3, 15, 1, i.vCOFINSST, "Valor total da COFINS ST");
            g.wCampo(tcDe2, "W10", "vOutro", 3, 15, 1, i.vOutro, "Valor total de outras despesas");
            g.wGrupo("/ICMSTot");
        }
        // Outside both conditional groups: the complete form carries the coupon total even when it
        // is zero.
        g.wCampo(tcDe2, "W11", "vCFe", 3, 15, 1, t.vCFe, "Valor total do CF-e");
        const auto& s = t.ISSQNtot;
        // Same rule as ICMSTot, applied to the six totals of the services.
        if (Positivo(s.vBC) || Positivo(s.vISS) || Positivo(s.vPIS) || Positivo(s.vCOFINS) || Positivo(s.vPISST) ||
            Positivo(s.vCOFINSST)) {
            g.wGrupo("ISSQNtot", "W12");
            g.wCampo(tcDe2, "W13", "vBC", 3, 15, 1, s.vBC, "Base de cálculo do ISSQN");
            g.wCampo(tcDe2, "W14", "vISS", 3, 15, 1, s.vISS, "Valor total do ISSQN");
            g.wCampo(tcDe2, "W15", "vPIS", 3, 15, 1, s.vPIS, "Valor total do PIS sobre serviços");
            g.wCampo(tcDe2, "W16", "vCOFINS", 3, 15, 1, s.vCOFINS, "Valor total da COFINS sobre serviços");
            g.wCampo(tcDe2, "W17", "vPISST", 3, 15, 1, s.vPISST, "Valor total do PIS ST sobre serviços");
            g.wCampo(tcDe2, "W18", "vCOFINSST", 3, 15, 1, s.vCOFINSST, "Valor total da COFINS ST sobre serviços");
            g.wGrupo("/ISSQNtot");
        }
    }
    // Outside the block of the complete form because a discount or surcharge on the subtotal is
    // decided by the application. Both fields are optional: a discount of 5.00 alone gives only
    // vDescSubtot.
    const auto& d = t.DescAcrEntr;
    if (Positivo(d.vDescSubtot) || Positivo(d.vAcresSubtot)) {
        g.wGrupo("DescAcrEntr", "W19");
        g.wCampo(tcDe2, "W20", "vDescSubtot", 3, 15, 0, d.vDescSubtot, "Valor do desconto sobre subtotal");
        g.wCampo(tcDe2, "W21", "vAcresSubtot", 3, 15, 0, d.vAcresSubtot, "Valor do acréscimo sobre subtotal");
        g.wGrupo("/DescAcrEntr");
    }
    // Required in both forms, so it is handed over even at zero.
    g.wCampo(tcDe2, "W22", "vCFeLei12741", 3, 15, 1, t.vCFeLei12741, "Valor aproximado dos tributos do CF-e");
    g.wGrupo("/total");
}

// pgto (WA01)
void TCFeW::GerarPagto() {
    auto& g = Gerador;
    g.wGrupo("pgto", "WA01");
    // The limit does not cut the list: an eleventh payment is written too, and the alert makes
    // GerarXml answer false.
    if (CFe.Pagto.Count() > 10) g.wAlerta("WA02", "MP", "Meio de pagamento", std::string(kMaximo) + "10");
    for (int i = 0; i < CFe.Pagto.Count(); ++i) {
        const auto& mp = CFe.Pagto[i];
        g.wGrupo("MP", "WA02");
        g.wCampo(tcStr, "WA03", "cMP", 2, 2, 0, CodigoMPToStr(mp.cMP), "Código do meio de pagamento");
        g.wCampo(tcDe2, "WA04", "vMP", 3, 15, 1, mp.vMP, "Valor do meio de pagamento");
        g.wCampo(tcInt, "WA05", "cAdmC", 3, 3, 0, mp.cAdmC, "Credenciadora do cartão");
        // The authorization number exists only from 0.09 on.
        if (Versao(9)) g.wCampo(tcStr, "WA07", "cAut", 1, 20, 0, mp.cAut, "Número da autorização");
        g.wGrupo("/MP");
    }
    // The change belongs to the payment collection as a whole, so it is written once, after the
    // last MP.
    if (!ApenasTagsAplicacao) g.wCampo(tcDe2, "WA06", "vTroco", 3, 15, 1, CFe.Pagto.vTroco, "Valor do troco");
    g.wGrupo("/pgto");
}

// infAdic (Z01)
void TCFeW::GerarInfAdic() {
    const auto& a = CFe.InfAdic;
    // With a blank text and no notes the group is not opened.
    if (pdv::Trim(a.infCpl).empty() && a.obsFisco.Count() == 0) return;
    auto& g = Gerador;
    g.wGrupo("infAdic", "Z01");
    // Blank runs of the taxpayer's text are kept as typed.
    const bool espacos = g.Opcoes.RetirarEspacos;
    // The option belongs to the generator that writes the whole coupon, so it is changed for this
    // one field only.
    g.Opcoes.RetirarEspacos = false;
    g.wCampo(tcStr, "Z02", "infCpl", 1, 5000, 0, a.infCpl, "Informações complementares de interesse do contribuinte");
    // Put back before the notes are written; otherwise the new setting would also apply to
    // everything generated afterwards.
    g.Opcoes.RetirarEspacos = espacos;
    // The place for notes below 0.08; see the opposite test in GerarXml.
    if (!Versao(8) && !ApenasTagsAplicacao) GerarObsFisco(a.obsFisco, "Z03", "Z05");
    g.wGrupo("/infAdic");
}

// Serves both places of the notes. The ids passed in tell them apart in the alerts and fields,
// while the tags are the same.
void TCFeW::GerarObsFisco(const TobsFiscoCollection& obs, const std::string& idGrupo, const std::string& idTexto) {
    auto& g = Gerador;
    if (obs.Count() > 10) g.wAlerta(idGrupo, "obsFisco", "Observações do fisco", std::string(kMaximo) + "10");
    for (int i = 0; i < obs.Count(); ++i) {
        const auto& o = obs[i];
        // The name goes out as an attribute and so does not pass through wCampo. Its size and
        // presence are therefore checked here by hand, on the trimmed text that is really written.
        const std::string campo = pdv::Trim(o.xCampo);
        // Counts characters and not bytes: "Observação" has 10 characters but takes 12 bytes in
        // UTF-8, so a byte count would reject valid names.
        if (pdv::Utf8Length(campo) > 20)
            g.wAlerta(idGrupo, "xCampo", "Identificação do campo", "Tamanho maior que o máximo permitido");
        if (campo.empty()) g.wAlerta(idGrupo, "xCampo", "Identificação do campo", "Nenhum valor informado");
        // The id of each note follows from the id of its list: Z03 leads to Z04, and the other
        // caller, with ZA01, to ZA02.
        g.wGrupo("obsFisco xCampo=\"" + pdv::XmlEscape(campo) + "\"", idGrupo == "Z03" ? "Z04" : "ZA02");
        g.wCampo(tcStr, idTexto, "xTexto", 1, 60, 1, o.xTexto, "Conteúdo do campo");
        g.wGrupo("/obsFisco");
    }
}

}  // namespace pdv::sat::cfe
