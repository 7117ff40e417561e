/*
 * Holds the figures of each tax on one item, and the reform totals of the whole document, as plain
 * nested values. TImposto gathers the groups of an item, while TISTot and TIBSCBSTot hold totals
 * in types of their own, with no link back to the items. Code fills the fields directly, and
 * nothing here adds, checks or clears them. Since no group can be null or missing, code that reads
 * one has to judge from its values whether it was filled in.
 */
#pragma once
// Item taxes of the NF-e model (imposto group) and the IBS/CBS/IS groups of
// the consumption-tax reform (items and totals). Amounts, rates and
// quantities are fixed point with four decimals; every reform field of the
// layout (TDec_1302, TDec_0302_04, TDec_1104) fits in that.

#include <string>

#include "dfe/KitDFe.Conversao.h"
#include "dfe/pcnConversao.h"
#include "nfe/KitNFe.Classes.Base.h"
#include "nfe/pcnConversaoNFe.h"
#include "platform/kit/KitDateTime.h"
#include "platform/money/currency.h"

namespace pdv::nfe {

using pdv::Currency;
using pdv::TDateTime;
using namespace pdv::dfe;

// A group passes its own name to TKitGroup because Assign casts the base to that type. Naming some
// other group there would still compile but make the cast invalid, so take care when copying a
// struct to start a new one.
struct TICMS : TKitGroup<TICMS> {
    TOrigemMercadoria orig = oeNacional;
    // CST and CSOSN both start at an empty value, so a reader can tell which of the two was set.
    // Nothing stops both from being set at once.
    TCSTIcms CST = cstVazio;
    TCSOSNIcms CSOSN = csosnVazio;
    TpcnDeterminacaoBaseIcms modBC = dbiMargemValorAgregado;
    Currency pRedBC, vBC, pICMS, vICMS;
    TpcnDeterminacaoBaseIcmsST modBCST = dbisPrecoTabelado;
    Currency pMVAST, pRedBCST, vBCST, pICMSST, vICMSST;
    std::string UFST;
    Currency pBCOp, vBCSTRet, vICMSSTRet;
    // Starts at mdiTaxi, not at an empty value, as does motDesICMSST. The reason alone therefore
    // does not show that it applies; read it together with vICMSDeson or vICMSSTDeson.
    TpcnMotivoDesoneracaoICMS motDesICMS = mdiTaxi;
    Currency pCredSN, vCredICMSSN, vBCSTDest, vICMSSTDest, vICMSDeson, vICMSOp, pDif, vICMSDif;
    Currency vBCFCP, pFCP, vFCP, vBCFCPST, pFCPST, vFCPST, vBCFCPSTRet, pFCPSTRet, vFCPSTRet;
    Currency pST, pRedBCEfet, vBCEfet, pICMSEfet, vICMSEfet, vICMSSubstituto, vICMSSTDeson;
    TpcnMotivoDesoneracaoICMS motDesICMSST = mdiTaxi;
    Currency pFCPDif, vFCPDif, vFCPEfet;
    Currency adRemICMS, vICMSMono, qBCMono, adRemICMSReten, vICMSMonoReten, qBCMonoReten;
    Currency pRedAdRem;
    TmotRedAdRem motRedAdRem = motTranspColetivo;
    Currency vICMSMonoOp, vICMSMonoDif, adRemICMSRet, vICMSMonoRet, qBCMonoRet;
    TIndicadorEx indDeduzDeson = tieNenhum;
    std::string cBenefRBC;
};

struct TIPI : TKitGroup<TIPI> {
    std::string clEnq, CNPJProd, cSelo;
    int qSelo = 0;
    std::string cEnq;
    // Unlike TICMS::CST, this starts at a code rather than at an empty value, as do the CST fields
    // of TPIS and TCOFINS. An untouched group therefore looks the same as one deliberately set to
    // ipi00 without amounts.
    TpcnCstIpi CST = ipi00;
    Currency vBC, qUnid, vUnid, pIPI, vIPI;
};

struct TII : TKitGroup<TII> {
    // Spelled vBc here and in TPISST but vBC in groups such as TICMS and TPIS; code that treats
    // the taxes alike has to allow for both.
    Currency vBc, vDespAdu, vII, vIOF;
};

struct TPIS : TKitGroup<TPIS> {
    TCSTPis CST = pis01;
    Currency vBC, pPIS, vPIS, qBCProd, vAliqProd;
};

struct TPISST : TKitGroup<TPISST> {
    Currency vBc, pPis, qBCProd, vAliqProd, vPIS;
    TIndSomaPISST indSomaPISST = ispNenhum;
};

struct TCOFINS : TKitGroup<TCOFINS> {
    TCSTCofins CST = cof01;
    Currency vBC, pCOFINS, vCOFINS;
    Currency vBCProd;  // carried by the model only: no layout element
    Currency vAliqProd, qBCProd;
};

struct TCOFINSST : TKitGroup<TCOFINSST> {
    Currency vBC, pCOFINS, qBCProd, vAliqProd, vCOFINS;
    TIndSomaCOFINSST indSomaCOFINSST = iscNenhum;
};

struct TISSQN : TKitGroup<TISSQN> {
    Currency vBC, vAliq, vISSQN;
    int cMunFG = 0;
    std::string cListServ;
    TpcnISSQNcSitTrib cSitTrib = ISSQNcSitTribVazio;
    Currency vDeducao, vOutro, vDescIncond, vDescCond;
    TpcnindISSRet indISSRet = iirSim;
    Currency vISSRet;
    TpcnindISS indISS = iiExigivel;
    std::string cServico;
    int cMun = 0;
    int cPais = 0;
    std::string nProcesso;
    TindIncentivo indIncentivo = iiSim;
};

struct TICMSUFDest : TKitGroup<TICMSUFDest> {
    Currency vBCUFDest, vBCFCPUFDest, pFCPUFDest, pICMSUFDest, pICMSInter, pICMSInterPart;
    Currency vFCPUFDest, vICMSUFDest, vICMSUFRemet;
};

// ---- reform groups of an item ---------------------------------------------

struct TgIS : TKitGroup<TgIS> {
    std::string CSTIS, cClassTribIS;
    Currency vBCIS, pIS, pISEspec;
    std::string uTrib;
    Currency qTrib, vIS;
};

// TgIBSUF, TgIBSMun and TgCBS each hold their own instance of this group and of the next two, so a
// pDif set in one does not reach the others.
struct TgDif : TKitGroup<TgDif> { Currency pDif, vDif; };
struct TgDevTrib : TKitGroup<TgDevTrib> { Currency vDevTrib; };
struct TgRed : TKitGroup<TgRed> { Currency pRedAliq, pAliqEfet; };

struct TgIBSUF : TKitGroup<TgIBSUF> {
    Currency pIBSUF;
    TgDif gDif;
    TgDevTrib gDevTrib;
    TgRed gRed;
    Currency vIBSUF;
};
struct TgIBSMun : TKitGroup<TgIBSMun> {
    Currency pIBSMun;
    TgDif gDif;
    TgDevTrib gDevTrib;
    TgRed gRed;
    Currency vIBSMun;
};
struct TgCBS : TKitGroup<TgCBS> {
    Currency pCBS;
    TgDif gDif;
    TgDevTrib gDevTrib;
    TgRed gRed;
    Currency vCBS;
};

struct TgTribRegular : TKitGroup<TgTribRegular> {
    TCSTIBSCBS CSTReg = cstNenhum;
    std::string cClassTribReg;
    Currency pAliqEfetRegIBSUF, vTribRegIBSUF, pAliqEfetRegIBSMun, vTribRegIBSMun;
    Currency pAliqEfetRegCBS, vTribRegCBS;
};

struct TgTribCompraGov : TKitGroup<TgTribCompraGov> {
    Currency pAliqIBSUF, vTribIBSUF, pAliqIBSMun, vTribIBSMun, pAliqCBS, vTribCBS;
};

// One vBC stands beside the three parts. vIBS is stored, not derived: setting gIBSUF.vIBSUF or
// gIBSMun.vIBSMun leaves it as it was, so whoever changes a part must set vIBS as well.
struct TgIBSCBS : TKitGroup<TgIBSCBS> {
    Currency vBC, vIBS;
    TgIBSUF gIBSUF;
    TgIBSMun gIBSMun;
    TgCBS gCBS;
    TgTribRegular gTribRegular;
    TgTribCompraGov gTribCompraGov;
};

struct TgMonoPadrao : TKitGroup<TgMonoPadrao> { Currency qBCMono, adRemIBS, adRemCBS, vIBSMono, vCBSMono; };
struct TgMonoReten : TKitGroup<TgMonoReten> {
    Currency qBCMonoReten, adRemIBSReten, vIBSMonoReten, adRemCBSReten, vCBSMonoReten;
};
struct TgMonoRet : TKitGroup<TgMonoRet> {
    Currency qBCMonoRet, adRemIBSRet, vIBSMonoRet, adRemCBSRet, vCBSMonoRet;
};
struct TgMonoDif : TKitGroup<TgMonoDif> { Currency pDifIBS, vIBSMonoDif, pDifCBS, vCBSMonoDif; };

struct TgIBSCBSMono : TKitGroup<TgIBSCBSMono> {
    TgMonoPadrao gMonoPadrao;
    TgMonoReten gMonoReten;
    TgMonoRet gMonoRet;
    TgMonoDif gMonoDif;
    Currency vTotIBSMonoItem, vTotCBSMonoItem;
};

struct TgTransfCred : TKitGroup<TgTransfCred> { Currency vIBS, vCBS; };
struct TgAjusteCompet : TKitGroup<TgAjusteCompet> {
    TDateTime competApur = 0;
    Currency vIBS, vCBS;
};
struct TgEstornoCred : TKitGroup<TgEstornoCred> { Currency vIBSEstCred, vCBSEstCred; };

struct TgIBSCBSCredPres : TKitGroup<TgIBSCBSCredPres> { Currency pCredPres, vCredPres, vCredPresCondSus; };

struct TgCredPresOper : TKitGroup<TgCredPresOper> {
    Currency vBCCredPres;
    TcCredPres cCredPres = cpNenhum;
    TgIBSCBSCredPres gIBSCredPres;
    TgIBSCBSCredPres gCBSCredPres;
};

struct TCredPresIBSZFM : TKitGroup<TCredPresIBSZFM> {
    TDateTime competApur = 0;
    TTpCredPresIBSZFM tpCredPresIBSZFM = tcpNenhum;
    Currency vCredPresIBSZFM;
};

// The groups sit side by side and CST does not select among them: changing it leaves the amounts
// already stored in gIBSCBS or gIBSCBSMono in place, so clear the ones that no longer apply.
struct TIBSCBS : TKitGroup<TIBSCBS> {
    TCSTIBSCBS CST = cstNenhum;
    std::string cClassTrib;
    TIndicadorEx indDoacao = tieNenhum;
    TgIBSCBS gIBSCBS;
    TgIBSCBSMono gIBSCBSMono;
    TgTransfCred gTransfCred;
    TgAjusteCompet gAjusteCompet;
    TgEstornoCred gEstornoCred;
    TgCredPresOper gCredPresOper;
    TCredPresIBSZFM gCredPresIBSZFM;
};

struct TImposto : TKitGroup<TImposto> {
    Currency vTotTrib;
    TICMS ICMS;
    TIPI IPI;
    TII II;
    TPIS PIS;
    TPISST PISST;
    TCOFINS COFINS;
    TCOFINSST COFINSST;
    TISSQN ISSQN;
    TICMSUFDest ICMSUFDest;
    // The member is ISel, its type TgIS and the total TISTot; search for all three when changing
    // this tax.
    TgIS ISel;
    TIBSCBS IBSCBS;
};

// ---- reform totals ---------------------------------------------------------

struct TISTot : TKitGroup<TISTot> { Currency vIS; };

struct TgIBSUFTot : TKitGroup<TgIBSUFTot> { Currency vDif, vDevTrib, vIBSUF; };
struct TgIBSMunTot : TKitGroup<TgIBSMunTot> { Currency vDif, vDevTrib, vIBSMun; };
struct TgIBSTot : TKitGroup<TgIBSTot> {
    TgIBSUFTot gIBSUFTot;
    TgIBSMunTot gIBSMunTot;
    Currency vIBS, vCredPres, vCredPresCondSus;
};
struct TgCBSTot : TKitGroup<TgCBSTot> { Currency vDif, vDevTrib, vCBS, vCredPres, vCredPresCondSus; };
struct TgMono : TKitGroup<TgMono> {
    Currency vIBSMono, vCBSMono, vIBSMonoReten, vCBSMonoReten, vIBSMonoRet, vCBSMonoRet;
};
struct TIBSCBSTot : TKitGroup<TIBSCBSTot> {
    Currency vBCIBSCBS;
    TgIBSTot gIBS;
    TgCBSTot gCBS;
    TgMono gMono;
    // Same type as the item group in TIBSCBS, so a field added for the items appears in the totals
    // too.
    TgEstornoCred gEstornoCred;
};

}  // namespace pdv::nfe
