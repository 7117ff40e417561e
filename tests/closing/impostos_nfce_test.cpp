// Item taxes of the NFC-e: fuel, exempted ICMS, ICMS by regime, origin,
// PIS/COFINS and the reform groups, from the fiscal record's row.
#include "closing/uImpostosNFCe.h"
#include "support/Valores.h"

#include <gtest/gtest.h>

using namespace pdv::closing;
using namespace pdv::nfe;
using namespace pdv::dfe;
using pdv::Currency;

// A fuel item whose context sets no ad rem rate is taxed at the built-in one. The row's CST 061
// gives the single-phase group, and the amounts come from quantity and unit price, not from tax
// columns of the row.
TEST(ImpostosNFCe, CombustivelComAdRemPadrao)
{
    TDetCollectionItem det;
    det.Prod.qCom = Currency(13);
    det.Prod.vUnCom = C("8.00");
    det.Prod.uTrib = "kg";
    TProdutoNFCe p;
    p.COMBUSTIVEL = true;
    p.ANP = kAnpGLP;
    p.DESCRICAO = "GLP P13";
    TContextoImpostos ctx;
    ctx.CRT = 3;
    ctx.UFDestinatario = "SP";
    TTotaisNFCe t;
    PreencheImpostosItem(det, TLinhaNFCe{.CST = "061"}, p, {}, ctx, t);

    const TICMS& icms = det.Imposto.ICMS;
    EXPECT_EQ(icms.CST, cst61);
    // The item carries the rate rounded to cents, while the tax is computed from the four-decimal
    // rate that the totals keep: 13 x 1.2571 = 16.3423, stored as 16.34. Multiplying by the
    // rounded 1.26 would give 16.38.
    EXPECT_EQ(icms.adRemICMSRet, C("1.26"));
    EXPECT_EQ(icms.vICMSMonoRet, C("16.34"));
    // The base here is quantity times unit price, 13 x 8.00.
    EXPECT_EQ(icms.qBCMonoRet, C("104.00"));
    EXPECT_EQ(det.Prod.uTrib, "KG");
    ASSERT_EQ(det.Prod.comb.origComb.Count(), 1);
    // The origin state comes from the recipient's UF: SP becomes the IBGE code 35. As the single
    // origin, it takes the full 100 percent.
    EXPECT_EQ(det.Prod.comb.origComb[0].cUFOrig, 35);
    EXPECT_EQ(det.Prod.comb.origComb[0].pOrig, Currency(100));
    EXPECT_EQ(t.vICMSMonoRet, C("16.34"));
    EXPECT_EQ(t.lTotal_qBCMonoRet, C("104.00"));
    // The GLP total adds up the quantity sold, not money.
    EXPECT_EQ(t.Total_GLP, Currency(13));
    EXPECT_EQ(t.ladRemICMSRet, C("1.2571"));
    // The item's note quotes the same retained amount as the tax group, written with a decimal
    // comma.
    EXPECT_NE(det.infAdProd.find("Convenio ICMS 199/2022"), std::string::npos);
    EXPECT_NE(det.infAdProd.find("Retido Anteriormente: 16,34"), std::string::npos);
}

// CRT decides which code column counts. Regimes 2 and 3 read the CST and copy the row's amounts; 1
// and 4 read the CSOSN and leave base and tax at zero. The code of the other column stays empty
// even when the row fills both.
TEST(ImpostosNFCe, IcmsPorRegime)
{
    struct Caso {
        int crt;
        const char* cst;
        const char* csosn;
        TCSTIcms cstEsperado;
        TCSOSNIcms csosnEsperado;
        bool valores;  // vBC/pICMS/vICMS copied from the row
    };
    const Caso casos[] = {
        {3, "060", "500", cst60, csosnVazio, true},
        {2, "000", "102", cst00, csosnVazio, true},
        {3, "099", "102", cstVazio, csosnVazio, true},  // unknown text keeps the initial CST
        {1, "060", "500", cstVazio, csosn500, false},
        {4, "000", "102", cstVazio, csosn102, false},
        {1, "000", "999", cstVazio, csosnVazio, false},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::to_string(k.crt) + " " + k.cst + " " + k.csosn);
        TDetCollectionItem det;
        // A leftover ST amount is planted so that the zero expected below proves the call clears
        // it, rather than just finding it unset.
        det.Imposto.ICMS.vICMSST = Currency(5);
        TLinhaNFCe l{.CST = k.cst, .CSOSN = k.csosn, .BASE_ICMS = C("10.00"), .ALIQ_ICMS = C("18.00"),
                     .VALOR_ICMS = C("1.80")};
        TContextoImpostos ctx;
        ctx.CRT = k.crt;
        TTotaisNFCe t;
        PreencheImpostosItem(det, l, {}, {}, ctx, t);
        const TICMS& i = det.Imposto.ICMS;
        EXPECT_EQ(i.CST, k.cstEsperado);
        EXPECT_EQ(i.CSOSN, k.csosnEsperado);
        EXPECT_EQ(i.modBC, pdv::nfe::dbiValorOperacao);
        EXPECT_EQ(i.vBC, k.valores ? C("10.00") : Currency());
        EXPECT_EQ(i.vICMS, k.valores ? C("1.80") : Currency());
        EXPECT_EQ(i.vICMSST, Currency());
        EXPECT_EQ(i.modBCST, pdv::nfe::dbisMargemValorAgregado);
    }
}

// The totals outlive both items, so the exact comparison at the end fails if the second CST 020
// item appends the note again.
TEST(ImpostosNFCe, NotaDoCst20UmaSoVezEOrigem)
{
    TContextoImpostos ctx;
    ctx.CRT = 3;
    TTotaisNFCe t;
    for (int origem : {9, 2}) {
        TDetCollectionItem det;
        TProdutoNFCe p;
        p.ORIGEM = origem;
        PreencheImpostosItem(det, TLinhaNFCe{.CST = "020"}, p, {}, ctx, t);
        EXPECT_EQ(det.Imposto.ICMS.CST, cst20);
        // Origin 9 has no match and falls back to national; 2 maps to its own value.
        EXPECT_EQ(det.Imposto.ICMS.orig, origem == 9 ? oeNacional : oeEstrangeiraAdquiridaBrasil);
    }
    EXPECT_EQ(t.infAdFisco,
              "Credito presumido na base de calculo do icms 77,5% de acordo com a resolução nº004 de 17 de janeiro "
              "de 2017");
}

// The exempted tax is worked out from a net total by grossing it up first: 100.00 / 0.82 x 0.18 =
// 21.95. A zero total or a zero rate gives zero.
TEST(ImpostosNFCe, IcmsDesoneradoPeloValorLiquido)
{
    struct Caso {
        const char* total;
        const char* aliq;
        const char* esperado;
    };
    // TOTAL / (1 - rate) * rate
    const Caso casos[] = {{"100.00", "18.00", "21.95"}, {"0.00", "18.00", "0.00"}, {"50.00", "12.00", "6.82"},
                          {"10.00", "0.00", "0.00"}};
    TTotaisNFCe t;
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.total);
        TDetCollectionItem det;
        TProdutoNFCe p;
        p.COD_BENEFICIO = "SP810001";
        p.MOTIVO_DESONERACAO = 7;
        TContextoImpostos ctx;
        ctx.aliqIcmsInterna = C(k.aliq);
        PreencheImpostosItem(det, TLinhaNFCe{.TOTAL = C(k.total)}, p, {}, ctx, t);
        EXPECT_EQ(det.Imposto.ICMS.vICMSDeson, C(k.esperado));
        EXPECT_EQ(det.Imposto.ICMS.motDesICMS, pdv::nfe::mdiVendaOrgaosPublicos);
    }
    // One totals object collects the four items, each already rounded: 21.95 + 0.00 + 6.82 + 0.00.
    EXPECT_EQ(t.vICMSDeson, C("28.77"));
}

// Codes 50 and the empty text fall back to 01 for both taxes. The row's base, rate and amount are
// copied whatever the code, even for 07.
TEST(ImpostosNFCe, PisCofins)
{
    struct Caso {
        const char* cst;
        TCSTPis pis;
        TCSTCofins cof;
    };
    const Caso casos[] = {{"01", pis01, cof01}, {"49", pis49, cof49}, {"99", pis99, cof99}, {"07", pis07, cof07},
                          {"50", pis01, cof01}, {"", pis01, cof01}};
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.cst);
        TDetCollectionItem det;
        TLinhaNFCe l{.CST_PIS = k.cst, .CST_COFINS = k.cst, .BASE_PIS_ICMS = C("82.00"), .ALIQ_PIS_ICMS = C("1.65"),
                     .VALOR_PIS_ICMS = C("1.35"), .BASE_COFINS_ICMS = C("82.00"), .ALIQ_COFINS_ICMS = C("7.60"),
                     .VALOR_COFINS_ICMS = C("6.23")};
        TTotaisNFCe t;
        PreencheImpostosItem(det, l, {}, {}, TContextoImpostos{}, t);
        EXPECT_EQ(det.Imposto.PIS.CST, k.pis);
        EXPECT_EQ(det.Imposto.COFINS.CST, k.cof);
        EXPECT_EQ(det.Imposto.PIS.vPIS, C("1.35"));
        EXPECT_EQ(det.Imposto.COFINS.pCOFINS, C("7.60"));
        EXPECT_EQ(det.Imposto.COFINS.vBC, C("82.00"));
    }
}

// The base is the item value less its discount and does not go below zero: 100.00 - 10.00 = 90.00,
// but 10.00 - 20.00 gives 0.00. Rows without a class end up with CST 000 and class 000001.
TEST(ImpostosNFCe, Reforma)
{
    struct Caso {
        const char* rcst;
        std::optional<std::string> cclass;
        const char* valor;
        const char* desconto;
        TCSTIBSCBS cst;
        const char* classe;
        const char* base;
        const char* vibs;
        const char* vcbs;
    };
    const Caso casos[] = {
        {"410", std::string("410001"), "100.00", "10.00", cst410, "410001", "90.00", "0.09", "0.81"},
        {"999", std::nullopt, "100.00", "0.00", cst000, "000001", "100.00", "0.10", "0.90"},
        {"210", std::nullopt, "10.00", "20.00", cst000, "000001", "0.00", "0.00", "0.00"},
        // 0.9 % of 0.55 = 0.00495 -> 0.00; 0.1 % of 5.00 = 0.005 -> 0.00 (ties to even)
        {"000", std::nullopt, "5.00", "0.00", cst000, "000001", "5.00", "0.00", "0.04"},
    };
    TTotaisNFCe t;
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.rcst);
        TDetCollectionItem det;
        TContextoImpostos ctx;
        ctx.reformaAtiva = true;
        PreencheImpostosItem(det, TLinhaNFCe{.VALOR_ITEM = C(k.valor), .VDESCONTO = C(k.desconto)}, {},
                             TReformaItem{k.rcst, k.cclass}, ctx, t);
        const TIBSCBS& r = det.Imposto.IBSCBS;
        EXPECT_EQ(r.CST, k.cst);
        EXPECT_EQ(r.cClassTrib, k.classe);
        EXPECT_EQ(r.gIBSCBS.vBC, C(k.base));
        EXPECT_EQ(r.gIBSCBS.vIBS, C(k.vibs));
        // The whole IBS is placed in the state share, so both fields must agree.
        EXPECT_EQ(r.gIBSCBS.gIBSUF.vIBSUF, C(k.vibs));
        EXPECT_EQ(r.gIBSCBS.gIBSUF.pIBSUF, C("0.10"));
        // CBS rounds ties to even as well: 0.9 % of 5.00 is 0.045, which becomes 0.04.
        EXPECT_EQ(r.gIBSCBS.gCBS.vCBS, C(k.vcbs));
        EXPECT_EQ(r.gIBSCBS.gCBS.pCBS, C("0.90"));
    }
    // Totals sum the rounded item amounts: 0.09 + 0.10 + 0.00 + 0.00 for IBS and 0.81 + 0.90 +
    // 0.00 + 0.04 for CBS.
    EXPECT_EQ(t.vIBS, C("0.19"));
    EXPECT_EQ(t.vCBS, C("1.75"));

    // With the reform left off in the context, the group stays unset although the item brings a
    // CST.
    TDetCollectionItem fora;
    PreencheImpostosItem(fora, TLinhaNFCe{.VALOR_ITEM = Currency(10)}, {}, TReformaItem{"410", {}},
                         TContextoImpostos{}, t);
    EXPECT_EQ(fora.Imposto.IBSCBS.CST, cstNenhum);
    // With no rate given, both lookups return the defaults that the items above were taxed with.
    EXPECT_EQ(AliquotaCBS(std::nullopt), C("0.90"));
    EXPECT_EQ(AliquotaIBS(std::nullopt), C("0.10"));
}
