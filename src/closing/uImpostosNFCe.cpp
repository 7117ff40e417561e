/*
 * Fills the tax groups of one NFC-e item from its stored fiscal row and adds the item's share to
 * the document's running totals. PreencheImpostosItem works in a fixed order: fuel, exempted ICMS,
 * ICMS by regime, origin, PIS, COFINS and, when active, IBS/CBS. A later step may replace what an
 * earlier one set, as the normal regime does with the fuel's CST. Text codes become enum values
 * through procura and its tables. ICMS, PIS and COFINS amounts are copied as stored, while the
 * monophasic, exempted and IBS/CBS amounts are computed here.
 */
#include "closing/uImpostosNFCe.h"

#include "dfe/KitDFe.Conversao.h"
#include "platform/kit/KitStr.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace pdv::closing {

using namespace pdv::nfe;
using namespace pdv::dfe;

namespace {

// Ties go to the even cent: 0.125 becomes 0.12 and 0.135 becomes 0.14.
Currency par(Currency v) { return v.rounded(2, Rounding::HalfEven); }

// Exact comparison, without trimming. When nothing matches, saida keeps its value, so the caller's
// earlier setting or default stands.
template <class E, std::size_t N>
bool procura(const std::array<std::pair<const char*, E>, N>& tabela, const std::string& texto, E& saida)
{
    for (const auto& [t, e] : tabela)
        if (texto == t) {
            saida = e;
            return true;
        }
    return false;
}

// The size of each table must equal its number of entries. Too small does not compile; too large
// leaves null text pointers at the end, which procura would compare with a string.
constexpr std::array<std::pair<const char*, TCSTIcms>, 15> kCst = {{
    {"00", cst00}, {"10", cst10}, {"20", cst20}, {"30", cst30}, {"40", cst40}, {"41", cst41}, {"45", cst45},
    {"50", cst50}, {"51", cst51}, {"60", cst60}, {"61", cst61}, {"70", cst70}, {"80", cst80}, {"81", cst81},
    {"90", cst90}}};

constexpr std::array<std::pair<const char*, TCSOSNIcms>, 10> kCsosn = {{
    {"101", csosn101}, {"102", csosn102}, {"103", csosn103}, {"201", csosn201}, {"202", csosn202},
    {"203", csosn203}, {"300", csosn300}, {"400", csosn400}, {"500", csosn500}, {"900", csosn900}}};

constexpr std::array<std::pair<const char*, TCSTPis>, 11> kPis = {{
    {"01", pis01}, {"02", pis02}, {"03", pis03}, {"04", pis04}, {"05", pis05}, {"06", pis06}, {"07", pis07},
    {"08", pis08}, {"09", pis09}, {"49", pis49}, {"99", pis99}}};

constexpr std::array<std::pair<const char*, TCSTCofins>, 11> kCofins = {{
    {"01", cof01}, {"02", cof02}, {"03", cof03}, {"04", cof04}, {"05", cof05}, {"06", cof06}, {"07", cof07},
    {"08", cof08}, {"09", cof09}, {"49", cof49}, {"99", cof99}}};

constexpr std::array<std::pair<const char*, TCSTIBSCBS>, 15> kCstReforma = {{
    {"000", cst000}, {"010", cst010}, {"011", cst011}, {"200", cst200}, {"220", cst220}, {"221", cst221},
    {"400", cst400}, {"410", cst410}, {"510", cst510}, {"550", cst550}, {"620", cst620}, {"800", cst800},
    {"810", cst810}, {"820", cst820}, {"830", cst830}}};

constexpr const char* kNotaCst20 =
    "Credito presumido na base de calculo do icms 77,5% de acordo com a resolução nº004 de 17 de janeiro de 2017";

// Reads quantity, price and unit from det.Prod, so those must be set before. t carries the fuel
// sums from item to item.
void combustivel(TDetCollectionItem& det, const TProdutoNFCe& p, const TContextoImpostos& ctx, TTotaisNFCe& t)
{
    TProd& prod = det.Prod;
    prod.comb.cProdANP = p.ANP;
    prod.comb.descANP = p.DESCRICAO;
    prod.comb.UFcons = ctx.UFDestinatario;
    prod.comb.pGLP = p.GLP;
    prod.comb.pGNn = p.GNN;
    prod.comb.pGNi = p.GNI;
    prod.comb.vPart = p.PESO_LIQ;
    if (prod.comb.cProdANP == kAnpGLP) {
        std::string u = prod.uTrib;
        for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (u == "KG") prod.uTrib = "KG";
    }
    // A product without its own rate takes the default. The amount below uses the unrounded rate:
    // 10 units at 1.2571 give 12.57, whereas the rate rounded to 1.26 would give 12.60.
    const Currency adRem = p.adRemICMSRet.isZero() ? kAdRemPadrao : p.adRemICMSRet;
    t.ladRemICMSRet = adRem;

    TICMS& icms = det.Imposto.ICMS;
    icms.CST = cst61;
    icms.qBCMonoRet = prod.vUnCom.mul(prod.qCom);
    icms.adRemICMSRet = par(adRem);
    icms.vICMSMonoRet = par(prod.qCom.mul(adRem));

    t.vICMSMonoRet = par(t.vICMSMonoRet + prod.qCom.mul(adRem));
    t.lTotal_qBCMonoRet = par(t.lTotal_qBCMonoRet + prod.vUnCom.mul(prod.qCom));
    t.lTotal_qBCMono = Currency();
    t.Total_GLP += prod.qCom;

    // The origin is declared as a single national entry of 100% from the consumer's state, so
    // UFcons must be filled before this point.
    auto& orig = prod.comb.origComb.New();
    orig.indImport = iiNacional;
    orig.cUFOrig = UFToCUF(prod.comb.UFcons);
    orig.pOrig = Currency(100);

    if (!t.vICMSMonoRet.isZero())
        det.infAdProd = "ICMS monofasico sobre combustiveis cobrado anteriormente conforme Convenio ICMS 199/2022. "
                        "Carga tributaria: BC:(Quantidade em litros ou quilos) " +
                        t.Total_GLP.toBr(2) + ", Aliquota:" + t.lTotal_qBCMonoRet.toBr(2) +
                        " e Valor de ICMS Retido Anteriormente: " + t.vICMSMonoRet.toBr(2);
}

// Shared end of both regime branches: whichever runs, the ST amounts and pRedBC leave at zero.
void zeraST(TICMS& icms)
{
    icms.modBCST = dbisMargemValorAgregado;
    icms.pMVAST = icms.pRedBCST = icms.vBCST = icms.pICMSST = icms.vICMSST = Currency();
    icms.pRedBC = Currency();
}

}  // namespace

Currency AliquotaIBS(std::optional<Currency> coluna) { return coluna ? *coluna : Currency::fromRaw(1000); }

Currency AliquotaCBS(std::optional<Currency> coluna)
{
    return (coluna ? *coluna : Currency::fromRaw(9000)).rounded(4, Rounding::HalfEven);
}

void PreencheImpostosItem(TDetCollectionItem& det, const TLinhaNFCe& linha, const TProdutoNFCe& produto,
                          const TReformaItem& reforma, const TContextoImpostos& ctx, TTotaisNFCe& totais)
{
    TImposto& imp = det.Imposto;
    TICMS& icms = imp.ICMS;

    if (produto.COMBUSTIVEL) combustivel(det, produto, ctx, totais);

    // Exempted ICMS (vICMSDeson): the tax the benefit waives, grossed up from
    // the item's net value.
    if (!TrimWhitespace(produto.COD_BENEFICIO).empty()) {
        // Percent to fraction: 18 becomes 0.18.
        const Currency aliq = ctx.aliqIcmsInterna.div(Currency(100), Rounding::HalfEven);
        // A reason outside the enum's range is not cast; motDesICMS then keeps what it had.
        if (produto.MOTIVO_DESONERACAO >= 0 && produto.MOTIVO_DESONERACAO <= mdiSolicitadoFisco)
            icms.motDesICMS = static_cast<TpcnMotivoDesoneracaoICMS>(produto.MOTIVO_DESONERACAO);
        Currency deson;
        // At 100% or more the divisor 1 - aliq would be zero or negative; the exempted amount then
        // stays zero.
        if (aliq < Currency(1)) {
            // TOTAL * aliq / (1 - aliq), rounded once to cents (half away
            // from zero) from the exact fraction.
            const __int128 num = static_cast<__int128>(linha.TOTAL.raw()) * aliq.raw();
            // Both raw values carry four decimals, and the factor 100 brings the quotient to
            // cents. For a total of 100.00 at 18%, 1800000000 / 820000 gives 2195 and a small
            // rest, so 21.95.
            const __int128 unit = (static_cast<__int128>(Currency(1).raw()) - aliq.raw()) * 100;
            __int128 c = num / unit;
            const __int128 r = num % unit;
            // The remainder has the sign of num, hence the absolute value for the test and the
            // separate direction of the correction.
            if (2 * (r < 0 ? -r : r) >= unit) c += (num < 0 ? -1 : 1);
            deson = Currency::fromRaw(static_cast<std::int64_t>(c * 100));
        }
        icms.vICMSDeson = deson;
        totais.vICMSDeson += deson;
    }

    // A CRT outside 1 to 4 enters neither regime branch.
    if (ctx.CRT == 2 || ctx.CRT == 3) {
        // The first character is skipped: "060" gives "60". A shorter text matches nothing and
        // leaves the CST as it was, for a fuel cst61.
        const std::string cst = linha.CST.size() >= 3 ? linha.CST.substr(1, 2) : std::string();
        TCSTIcms novo{};
        if (procura(kCst, cst, novo)) {
            icms.CST = novo;
            // Assigned, not appended, so several items with CST 20 leave the note once.
            if (novo == cst20) totais.infAdFisco = kNotaCst20;
        }
        icms.modBC = dbiValorOperacao;
        icms.vBC = linha.BASE_ICMS;
        icms.pICMS = linha.ALIQ_ICMS;
        icms.vICMS = linha.VALOR_ICMS;
        zeraST(icms);
    }

    icms.orig = (produto.ORIGEM >= 1 && produto.ORIGEM <= 8) ? static_cast<TOrigemMercadoria>(produto.ORIGEM)
                                                             : oeNacional;

    // In this regime the item carries a CSOSN and no ICMS base, rate or amount, whatever the row
    // holds.
    if (ctx.CRT == 1 || ctx.CRT == 4) {
        TCSOSNIcms novo{};
        if (procura(kCsosn, TrimWhitespace(linha.CSOSN), novo)) icms.CSOSN = novo;
        icms.modBC = dbiValorOperacao;
        icms.vBC = icms.pICMS = icms.vICMS = Currency();
        zeraST(icms);
    }

    TCSTPis pis{};
    // An unknown code leaves the CST as it was; the amounts are copied all the same.
    if (procura(kPis, TrimWhitespace(linha.CST_PIS), pis)) imp.PIS.CST = pis;
    imp.PIS.vBC = linha.BASE_PIS_ICMS;
    imp.PIS.pPIS = linha.ALIQ_PIS_ICMS;
    imp.PIS.vPIS = linha.VALOR_PIS_ICMS;

    TCSTCofins cof{};
    if (procura(kCofins, TrimWhitespace(linha.CST_COFINS), cof)) imp.COFINS.CST = cof;
    imp.COFINS.vBC = linha.BASE_COFINS_ICMS;
    imp.COFINS.pCOFINS = linha.ALIQ_COFINS_ICMS;
    imp.COFINS.vCOFINS = linha.VALOR_COFINS_ICMS;

    if (ctx.reformaAtiva) {
        Currency base = (linha.VALOR_ITEM - linha.VDESCONTO + linha.OUTROS).round2();
        // A discount above value plus surcharge gives a zero base. This also lets the rounding
        // below ignore negative amounts.
        if (base < Currency()) base = Currency();
        TCSTIBSCBS cst = cst000;
        if (!procura(kCstReforma, TrimWhitespace(reforma.R_CST), cst)) cst = cst000;
        TIBSCBS& r = imp.IBSCBS;
        r.CST = cst;
        // Only a missing classification takes the default; a present but empty text is passed on.
        r.cClassTrib = reforma.R_CCLASSTRIB ? *reforma.R_CCLASSTRIB : std::string("000001");
        r.gIBSCBS.vBC = base;
        // Each value from the exact product, not from a rounded partial.
        auto valor = [&](Currency aliq) {
            // base * aliq / 100 in cents = base_raw * aliq_raw / (1e4 * 100 * 100), ties to even.
            const __int128 p = static_cast<__int128>(base.raw()) * aliq.raw();
            const __int128 unit = static_cast<__int128>(100) * 10000 * 100;
            __int128 c = p / unit;
            const __int128 rest = p % unit;
            const __int128 twice = 2 * rest;
            // At 0.10%, a base of 25.00 is exactly 2.5 cents and stays at 2, while 35.00 is 3.5
            // cents and goes up to 4.
            if (twice > unit || (twice == unit && (c % 2) != 0)) ++c;
            return Currency::fromRaw(static_cast<std::int64_t>(c * 100));
        };
        r.gIBSCBS.vIBS = valor(ctx.aliqIBS);
        r.gIBSCBS.gIBSUF.pIBSUF = ctx.aliqIBS;
        // The state share carries the whole IBS, at the same rate and amount as vIBS.
        r.gIBSCBS.gIBSUF.vIBSUF = valor(ctx.aliqIBS);
        r.gIBSCBS.gCBS.pCBS = ctx.aliqCBS;
        r.gIBSCBS.gCBS.vCBS = valor(ctx.aliqCBS);
        totais.vIBS += r.gIBSCBS.vIBS;
        totais.vIBSUF += r.gIBSCBS.gIBSUF.vIBSUF;
        totais.vCBS += r.gIBSCBS.gCBS.vCBS;
    }
}

}  // namespace pdv::closing
