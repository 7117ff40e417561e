#pragma once
// Taxes of one NFC-e item: fills the item's fuel group (monophasic ICMS of
// fuels, Convênio ICMS 199/2022), the exempted ICMS of products with a tax
// benefit code, ICMS by the issuer's regime (CST or CSOSN), the origin of
// the goods, PIS, COFINS and the IBS/CBS of the tax reform, from the item's
// fiscal record row. The document-level sums go to TTotaisNFCe, which the
// document build writes into ICMSTot and IBSCBSTot.
#include "nfe/KitNFe.Classes.h"
#include "platform/money/currency.h"

#include <optional>
#include <string>

namespace pdv::closing {

// The NFCE_DETALHE columns the taxes read.
struct TLinhaNFCe {
    int ID_PRODUTO = 0;
    std::string CST, CSOSN, CST_PIS, CST_COFINS;
    Currency BASE_ICMS, ALIQ_ICMS, VALOR_ICMS;
    Currency BASE_PIS_ICMS, ALIQ_PIS_ICMS, VALOR_PIS_ICMS;
    Currency BASE_COFINS_ICMS, ALIQ_COFINS_ICMS, VALOR_COFINS_ICMS;
    Currency VALOR_ITEM, VDESCONTO, OUTROS, TOTAL;
};

// The PRODUTO columns of the item's fiscal product.
struct TProdutoNFCe {
    std::string COD_BENEFICIO;
    int ORIGEM = 0;
    int MOTIVO_DESONERACAO = 0;
    bool COMBUSTIVEL = false;
    int ANP = 0;
    Currency GLP, GNN, GNI, adRemICMSRet, PESO_LIQ;
    std::string DESCRICAO;
};

// What RESOLVE_CCLASSTRIB answers for the product.
struct TReformaItem {
    std::string R_CST;
    std::optional<std::string> R_CCLASSTRIB;
};

struct TContextoImpostos {
    int CRT = 1;                    // EMPRESA.CRT
    std::string UFDestinatario;     // dest UF already set in the document
    Currency aliqIcmsInterna;       // state ICMS rate in percent (BuscaIcms UF -> UF)
    bool reformaAtiva = false;
    Currency aliqIBS = Currency::fromRaw(1000);  // percent (0.10)
    Currency aliqCBS = Currency::fromRaw(9000);  // percent (0.90)
};

struct TTotaisNFCe {
    Currency lTotal_qBCMono, vICMSMonoRet, lTotal_qBCMonoRet, Total_GLP, ladRemICMSRet;
    Currency vICMSDeson, vIBS, vIBSUF, vCBS;
    std::string infAdFisco;
};

inline constexpr int kAnpGLP = 210203001;
inline constexpr Currency kAdRemPadrao = Currency::fromRaw(12571);

// Reform rates from EMPRESA.ALIQ_IBS / ALIQ_CBS (null: 0.1 and 0.9); the CBS
// rate is kept with four decimals, ties to even.
Currency AliquotaIBS(std::optional<Currency> coluna);
Currency AliquotaCBS(std::optional<Currency> coluna);

// Fills det.Imposto (and det.Prod.comb / infAdProd for fuels). Runs after
// the product fields of the item are set.
void PreencheImpostosItem(pdv::nfe::TDetCollectionItem& det, const TLinhaNFCe& linha, const TProdutoNFCe& produto,
                          const TReformaItem& reforma, const TContextoImpostos& ctx, TTotaisNFCe& totais);

}  // namespace pdv::closing
