/*
 * Arranges a whole document as one tree with TNFe at its root, filled by writing to plain fields
 * and by calling New on the lists: Det.New() gives an item, whose Prod and Imposto are then set in
 * place. No field is tied to another, so totals, item numbers and the access key stay as they were
 * when the data they depend on changes, and the calling code has to bring them up to date.
 * Starting values matter, because some enums start at an empty value and others at a real choice
 * that is taken as given unless it is overwritten.
 */
#pragma once
// In-memory form of one NF-e (model 55) or NFC-e (model 65) of the national
// layout 4.00, with the groups of the IBS/CBS reform. Data only: it computes
// no taxes and knows nothing of XML (the writer and the reader do that).
//
// Every group is a value type owned by its parent (never null); copying a
// group, or calling its Assign, is a deep copy. Collections are owning lists
// (New/Add/Items/Count/Clear/Assign).

#include <optional>
#include <string>

#include "dfe/KitDFe.Conversao.h"
#include "dfe/pcnConversao.h"
#include "dfe/pcnSignature.h"
#include "nfe/KitNFe.Classes.Base.h"
#include "nfe/KitNFe.Classes.Impostos.h"
#include "nfe/pcnConversaoNFe.h"
#include "nfe/pcnProcNFe.h"
#include "platform/kit/KitDateTime.h"
#include "platform/money/currency.h"

namespace pdv::nfe {

// ---- identification ----------------------------------------------------

struct TinfNFe : TKitGroup<TinfNFe> {
    std::string ID;      // "NFe" + the 44-digit access key
    double Versao = 0;   // layout version (4.00)
};

struct TRefNF : TKitGroup<TRefNF> {
    int cUF = 0;
    std::string AAMM, CNPJ;
    int modelo = 0, serie = 0, nNF = 0;
};

struct TRefNFP : TKitGroup<TRefNFP> {
    int cUF = 0;
    std::string AAMM, CNPJCPF, IE, modelo;
    int serie = 0, nNF = 0;
};

struct TRefECF : TKitGroup<TRefECF> {
    TpcnECFModRef modelo = ECFModRefVazio;
    std::string nECF, nCOO;
};

// One entry has room for every kind of reference, and no field says which kind is meant. Readers
// have to find out from what is filled in, so fill only one kind per entry.
struct TNFrefCollectionItem : TKitGroup<TNFrefCollectionItem> {
    std::string refNFe, refNFeSig, refCTe;
    TRefNF RefNF;
    TRefECF RefECF;
    TRefNFP RefNFP;
};
using TNFrefCollection = TKitObjectList<TNFrefCollectionItem>;

struct TgCompraGov : TKitGroup<TgCompraGov> {
    TtpEnteGov tpEnteGov = tcgNenhum;
    Currency pRedutor;
    TtpOperGov tpOperGov = togNenhum;
};

struct TgPagAntecipadoCollectionItem : TKitGroup<TgPagAntecipadoCollectionItem> {
    std::string refNFe;
};
using TgPagAntecipadoCollection = TKitObjectList<TgPagAntecipadoCollectionItem>;

struct TIde : TKitGroup<TIde> {
    int cUF = 0;
    // Held as a number, so leading zeros are lost: the code 00001234 becomes 1234. Whoever builds
    // the access key or writes the document has to pad it back to eight digits.
    int cNF = 0;
    std::string natOp;
    TpcnIndicadorPagamento indPag = ipVista;
    int modelo = 0;
    int serie = 0;
    int nNF = 0;
    // The dates carry no UTC offset themselves; it is kept apart in dEmiFuso, dSaiEntFuso and
    // dhContFuso. When replacing a date in a document that was read, set or reset its offset as
    // well, or the new time is paired with the old offset. Test those fields for presence, not for
    // zero, since 0 is a real offset.
    TDateTime dEmi = 0;
    TDateTime dSaiEnt = 0;
    TDateTime hSaiEnt = 0;
    // Starts as an incoming document, so code that issues a sale has to set it.
    TTipoNFe tpNF = tnEntrada;
    TpcnDestinoOperacao idDest = doInterna;
    int cMunFG = 0;
    TNFrefCollection NFref;
    TKitTipoImpressao tpImp = tiSemGeracao;
    TKitTipoEmissao tpEmis = teNormal;
    // The 44-digit key in infNFe.ID repeats this digit along with cUF, the year and month of dEmi,
    // the issuer's CNPJCPF, modelo, serie, nNF, tpEmis and cNF. Nothing here keeps the two in
    // step: after changing one of them, compute cDV and the key again.
    int cDV = 0;
    // Starts as production; a test document has to say so explicitly.
    TKitTipoAmbiente tpAmb = taProducao;
    TpcnFinalidadeNFe finNFe = fnNormal;
    TpcnConsumidorFinal indFinal = cfNao;
    TpcnPresencaComprador indPres = pcNao;
    TindIntermed indIntermed = iiSemOperacao;
    TKitProcessoEmissao procEmi = peAplicativoContribuinte;
    std::string verProc;
    TDateTime dhCont = 0;
    std::string xJust;
    TDateTime dPrevEntrega = 0;
    // UTC offsets (minutes) that dhEmi, dhSaiEnt and dhCont were read with: a
    // stored document is written back and computed on with its own offsets.
    // Empty for a document made here, which carries the state's offset.
    std::optional<int> dEmiFuso, dSaiEntFuso, dhContFuso;
    int cMunFGIBS = 0;
    TtpNFDebito tpNFDebito = tdNenhum;
    TtpNFCredito tpNFCredito = tcNenhum;
    TgCompraGov gCompraGov;
    TgPagAntecipadoCollection gPagAntecipado;
};

// ---- parties and places ------------------------------------------------

struct TenderEmit : TKitGroup<TenderEmit> {
    std::string xLgr, nro, xCpl, xBairro;
    int cMun = 0;
    std::string xMun, UF;
    // A number, so the postal code 01234567 is held as 1234567 and needs padding to eight digits
    // when shown or written.
    int CEP = 0;
    // Zero in a group made on its own. The TNFe constructor sets 1058 and "BRASIL" for Emit and
    // Dest only, so assigning a fresh TEmit to a document wipes that default, and Retirada and
    // Entrega never have it.
    int cPais = 0;
    std::string xPais, fone;
};

// Has the same fields as TenderEmit but is a separate type, so one cannot be assigned to the
// other; a field added to one has to be added to the other by hand.
struct TEnderDest : TKitGroup<TEnderDest> {
    std::string xLgr, nro, xCpl, xBairro;
    int cMun = 0;
    std::string xMun, UF;
    int CEP = 0;
    int cPais = 0;
    std::string xPais, fone;
};

struct TEmit : TKitGroup<TEmit> {
    std::string CNPJCPF, xNome, xFant;
    TenderEmit EnderEmit;
    std::string IE, IEST, IM, CNAE;
    TpcnCRT CRT = crtRegimeNormal;
};

struct TAvulsa : TKitGroup<TAvulsa> {
    std::string CNPJ, xOrgao, matr, xAgente, fone, UF, nDAR;
    TDateTime dEmi = 0;
    Currency vDAR;
    std::string repEmi;
    TDateTime dPag = 0;
};

struct TDest : TKitGroup<TDest> {
    std::string CNPJCPF, idEstrangeiro, xNome;
    TEnderDest EnderDest;
    // Starts as inContribuinte, even while IE is still empty, so a recipient of another kind has
    // to be marked.
    TindIEDest indIEDest = inContribuinte;
    std::string IE, ISUF, IM, Email;
};

// Keeps the address fields directly instead of in a nested group as TEmit and TDest do. The group
// always exists, so an empty one has to be recognised by its blank fields.
struct TRetirada : TKitGroup<TRetirada> {
    std::string CNPJCPF, xNome, xLgr, nro, xCpl, xBairro;
    int cMun = 0;
    std::string xMun, UF;
    int CEP = 0;
    int cPais = 0;
    std::string xPais, fone, Email, IE;
};

struct TEntrega : TKitGroup<TEntrega> {
    std::string CNPJCPF, xNome, xLgr, nro, xCpl, xBairro;
    int cMun = 0;
    std::string xMun, UF;
    int CEP = 0;
    int cPais = 0;
    std::string xPais, fone, Email, IE;
};

struct TautXMLCollectionItem : TKitGroup<TautXMLCollectionItem> {
    std::string CNPJCPF;
};
using TautXMLCollection = TKitObjectList<TautXMLCollectionItem>;

// ---- items -------------------------------------------------------------

struct TobsItem : TKitGroup<TobsItem> { std::string xCampo, xTexto; };

struct TDFeReferenciado : TKitGroup<TDFeReferenciado> {
    std::string chaveAcesso;
    int nItem = 0;
};

struct TNVECollectionItem : TKitGroup<TNVECollectionItem> { std::string NVE; };
using TNVECollection = TKitObjectList<TNVECollectionItem>;

struct TAdiCollectionItem : TKitGroup<TAdiCollectionItem> {
    int nAdicao = 0;
    int nSeqAdi = 0;
    std::string cFabricante;
    Currency vDescDI;
    std::string nDraw;
};
using TAdiCollection = TKitObjectList<TAdiCollectionItem>;

struct TDICollectionItem : TKitGroup<TDICollectionItem> {
    std::string nDi;
    TDateTime dDi = 0;
    std::string xLocDesemb, UFDesemb;
    TDateTime dDesemb = 0;
    TpcnTipoViaTransp tpViaTransp = tvMaritima;
    Currency vAFRMM;
    TpcnTipoIntermedio tpIntermedio = tiContaPropria;
    std::string CNPJ, UFTerceiro, cExportador;
    TAdiCollection adi;
};
using TDICollection = TKitObjectList<TDICollectionItem>;

struct TdetExportCollectionItem : TKitGroup<TdetExportCollectionItem> {
    std::string nDraw, nRE, chNFe;
    Currency qExport;
};
using TdetExportCollection = TKitObjectList<TdetExportCollectionItem>;

struct TRastroCollectionItem : TKitGroup<TRastroCollectionItem> {
    std::string nLote;
    Currency qLote;
    TDateTime dFab = 0, dVal = 0;
    std::string cAgreg;
};
using TRastroCollection = TKitObjectList<TRastroCollectionItem>;

struct TveicProd : TKitGroup<TveicProd> {
    TpcnTipoOperacao tpOP = toVendaConcessionaria;
    std::string chassi, cCor, xCor, pot, Cilin, pesoL, pesoB, nSerie, tpComb;
    // Kept as text, unlike tpVeic and espVeic, so a leading zero or an unknown code survives
    // unchanged; CombDescricao reads it as a number only to find the description.
    std::string nMotor, CMT, dist;
    int anoMod = 0, anoFab = 0;
    std::string tpPint;
    int tpVeic = 0, espVeic = 0;
    std::string VIN;
    TpcnCondicaoVeiculo condVeic = cvAcabado;
    std::string cMod, cCorDENATRAN;
    int lota = 0, tpRest = 0;
    // Printed description of tpComb ("02 - GASOLINA"); tpComb itself otherwise.
    std::string CombDescricao() const;
};

struct TMedCollectionItem : TKitGroup<TMedCollectionItem> {
    std::string cProdANVISA, xMotivoIsencao, nLote;
    Currency qLote;
    TDateTime dFab = 0, dVal = 0;
    Currency vPMC;
};
using TMedCollection = TKitObjectList<TMedCollectionItem>;

struct TArmaCollectionItem : TKitGroup<TArmaCollectionItem> {
    TpcnTipoArma tpArma = taUsoPermitido;
    std::string nSerie, nCano, descr;
};
using TArmaCollection = TKitObjectList<TArmaCollectionItem>;

struct TCIDE : TKitGroup<TCIDE> { Currency qBCProd, vAliqProd, vCIDE; };
struct TICMSComb : TKitGroup<TICMSComb> { Currency vBCICMS, vICMS, vBCICMSST, vICMSST; };
struct TICMSInter : TKitGroup<TICMSInter> { Currency vBCICMSSTDest, vICMSSTDest; };
struct TICMSCons : TKitGroup<TICMSCons> {
    Currency vBCICMSSTCons, vICMSSTCons;
    std::string UFcons;
};
struct Tencerrante : TKitGroup<Tencerrante> {
    int nBico = 0, nBomba = 0, nTanque = 0;
    Currency vEncIni, vEncFin;
};
struct TorigCombCollectionItem : TKitGroup<TorigCombCollectionItem> {
    TindImport indImport = iiNacional;
    int cUFOrig = 0;
    Currency pOrig;
};
using TorigCombCollection = TKitObjectList<TorigCombCollectionItem>;

struct TComb : TKitGroup<TComb> {
    int cProdANP = 0;
    Currency pMixGN;
    std::string descANP;
    Currency pGLP, pGNn, pGNi, vPart;
    std::string CODIF;
    Currency qTemp;
    std::string UFcons;
    TCIDE CIDE;
    // A TICMSComb with four amounts, not the TICMS of the item's taxes, which is reached through
    // TDetCollectionItem::Imposto.
    TICMSComb ICMS;
    TICMSInter ICMSInter;
    TICMSCons ICMSCons;
    Tencerrante encerrante;
    Currency pBio;
    TorigCombCollection origComb;
};

struct TCredPresumidoCollectionItem : TKitGroup<TCredPresumidoCollectionItem> {
    std::string cCredPresumido;
    Currency pCredPresumido, vCredPresumido;
};
using TCredPresumidoCollection = TKitObjectList<TCredPresumidoCollectionItem>;

struct TProd : TKitGroup<TProd> {
    std::string cProd;
    // Not set by the list: Det.New() leaves it at 0. List positions count from 0, so do not take
    // one for the other; the code that adds or removes items has to number them.
    int nItem = 0;
    std::string cEAN, cBarra, xProd, NCM;
    TNVECollection NVE;
    std::string EXTIPI, CFOP, uCom;
    Currency qCom;
    // Unit prices: the layout allows ten decimals; four are kept here, as for
    // every amount of the model.
    Currency vUnCom;
    // Stored, not computed from qCom and vUnCom, and a new calculation may differ because the
    // price keeps only four decimals. Three units sold for 1.00 have a price of 0.3333, and 3 x
    // 0.3333 gives 0.9999, so keep the stored amount when reading a document back.
    Currency vProd;
    std::string cEANTrib, cBarraTrib, uTrib;
    Currency qTrib;
    Currency vUnTrib;
    Currency vFrete, vSeg, vDesc, vOutro;
    // A new item counts towards the document total unless this is changed.
    TpcnIndicadorTotal IndTot = itSomaTotalNFe;
    TDICollection DI;
    std::string xPed, nItemPed;
    TdetExportCollection detExport;
    TRastroCollection rastro;
    // Held by value, as comb is, so it exists even for a product that is no vehicle, and only its
    // contents tell. For med and arma, which are lists, an empty list is enough to show that there
    // is nothing.
    TveicProd veicProd;
    TMedCollection med;
    TArmaCollection arma;
    TComb comb;
    std::string nRECOPI, nFCI, CEST;
    TpcnIndEscala indEscala = ieNenhum;
    std::string CNPJFab, cBenef;
    TCredPresumidoCollection CredPresumido;
    TIndicadorEx indBemMovelUsado = tieNenhum;
    TTpCredPresIBSZFM tpCredPresIBSZFM = tcpNenhum;
};

struct TDetCollectionItem : TKitGroup<TDetCollectionItem> {
    TProd Prod;
    TImposto Imposto;
    Currency pDevol, vIPIDevol;
    std::string infAdProd;
    // A single note of each kind per item, whereas the fields of the same names in TInfAdic are
    // lists for the whole document.
    TobsItem obsCont, obsFisco;
    Currency vItem;
    TDFeReferenciado DFeReferenciado;
};
using TDetCollection = TKitObjectList<TDetCollectionItem>;

// ---- totals ------------------------------------------------------------

struct TICMSTot : TKitGroup<TICMSTot> {
    // Totals are stored apart from the items and do not follow them. With items of 10.00 and 5.50,
    // vProd has to be set to 15.50 by the caller, and set again when an item is added, removed or
    // changed.
    Currency vBC, vICMS, vICMSDeson, vFCPUFDest, vICMSUFDest, vICMSUFRemet, vFCP, vBCST, vST;
    Currency vFCPST, vFCPSTRet, vProd, vFrete, vSeg, vDesc, vII, vIPI, vIPIDevol, vPIS;
    Currency vCOFINS, vOutro, vNF, vTotTrib, vICMSMono, vICMSMonoReten, vICMSMonoRet;
    Currency qBCMono, qBCMonoReten, qBCMonoRet;
};

struct TISSQNtot : TKitGroup<TISSQNtot> {
    Currency vServ, vBC, vISS, vPIS, vCOFINS;
    TDateTime dCompet = 0;
    Currency vDeducao, vOutro, vDescIncond, vDescCond, vISSRet;
    // Not informed until set: a zeroed value would declare the micro-enterprise
    // regime (cRegTrib 1) on every document with services.
    TRegTribISSQN cRegTrib = RTISSNenhum;
};

struct TretTrib : TKitGroup<TretTrib> {
    Currency vRetPIS, vRetCOFINS, vRetCSLL, vBCIRRF, vIRRF, vBCRetPrev, vRetPrev;
};

struct TTotal : TKitGroup<TTotal> {
    TICMSTot ICMSTot;
    TISSQNtot ISSQNtot;
    TretTrib retTrib;
    TISTot ISTot;
    TIBSCBSTot IBSCBSTot;
    // Separate from ICMSTot.vNF; setting one does not change the other.
    Currency vNFTot;
};

// ---- transport -----------------------------------------------------------

struct TTransporta : TKitGroup<TTransporta> { std::string CNPJCPF, xNome, IE, xEnder, xMun, UF; };
struct TretTransp : TKitGroup<TretTransp> {
    Currency vServ, vBCRet, pICMSRet, vICMSRet;
    std::string CFOP;
    int cMunFG = 0;
};
struct TveicTransp : TKitGroup<TveicTransp> { std::string placa, UF, RNTC; };
// Same fields as TveicTransp, but a type of its own because TTransp holds a list of these and just
// one veicTransp.
struct TReboqueCollectionItem : TKitGroup<TReboqueCollectionItem> { std::string placa, UF, RNTC; };
using TReboqueCollection = TKitObjectList<TReboqueCollectionItem>;
struct TLacresCollectionItem : TKitGroup<TLacresCollectionItem> { std::string nLacre; };
using TLacresCollection = TKitObjectList<TLacresCollectionItem>;
struct TVolCollectionItem : TKitGroup<TVolCollectionItem> {
    int qVol = 0;
    std::string esp, marca, nVol;
    Currency pesoL, pesoB;
    TLacresCollection Lacres;
};
using TVolCollection = TKitObjectList<TVolCollectionItem>;

struct TTransp : TKitGroup<TTransp> {
    // Starts with freight charged to the issuer, so a document without freight has to change it.
    TpcnModalidadeFrete modFrete = mfContaEmitente;
    TTransporta Transporta;
    TretTransp retTransp;
    TveicTransp veicTransp;
    TVolCollection Vol;
    TReboqueCollection Reboque;
    std::string vagao, balsa;
};

// ---- billing and payment -------------------------------------------------

struct TFat : TKitGroup<TFat> {
    std::string nFat;
    Currency vOrig, vDesc, vLiq;
};
struct TDupCollectionItem : TKitGroup<TDupCollectionItem> {
    std::string nDup;
    TDateTime dVenc = 0;
    Currency vDup;
};
using TDupCollection = TKitObjectList<TDupCollectionItem>;
struct TCobr : TKitGroup<TCobr> {
    TFat Fat;
    TDupCollection Dup;
};

struct TpagCollectionItem : TKitGroup<TpagCollectionItem> {
    // Starts as not informed, while TIde::indPag starts at ipVista, so the two fields do not agree
    // by default.
    TpcnIndicadorPagamento indPag = ipNenhum;
    // A line fresh from New is already a cash payment; set this for every other form of payment.
    TpcnFormaPagamento tPag = fpDinheiro;
    std::string xPag;
    Currency vPag;
    TtpIntegra tpIntegra = tiNaoInformado;
    std::string CNPJ;
    TpcnBandeiraCartao tBand = bcNenhuma;  // no brand informed until set
    std::string cAut;
    TDateTime dPag = 0;
    std::string CNPJPag, UFPag, CNPJReceb, idTermPag;
};

// The payment lines (detPag) and the change given back (vTroco).
struct TpagCollection : TKitObjectList<TpagCollectionItem> {
    // Not part of the list itself: Clear removes the payment lines but leaves this amount, so
    // reset it separately when starting the payments over.
    Currency vTroco;
    // Hides the list's Assign so that vTroco is copied as well; a call through a reference to the
    // base list would copy the lines alone.
    void Assign(const TpagCollection& src) {
        vTroco = src.vTroco;
        // The base name has to be spelled out, since a plain Assign(src) would call this method
        // again without end. Assigning a collection to itself is harmless: vTroco keeps its value
        // and the base returns at once.
        TKitObjectList<TpagCollectionItem>::Assign(src);
    }
};

struct TinfIntermed : TKitGroup<TinfIntermed> { std::string CNPJ, idCadIntTran; };

// ---- additional information and the remaining groups ---------------------

struct TobsContCollectionItem : TKitGroup<TobsContCollectionItem> { std::string xCampo, xTexto; };
using TobsContCollection = TKitObjectList<TobsContCollectionItem>;
struct TobsFiscoCollectionItem : TKitGroup<TobsFiscoCollectionItem> { std::string xCampo, xTexto; };
using TobsFiscoCollection = TKitObjectList<TobsFiscoCollectionItem>;
struct TprocRefCollectionItem : TKitGroup<TprocRefCollectionItem> {
    std::string nProc;
    TpcnIndicadorProcesso indProc = ipSEFAZ;
    TtpAto tpAto = taNenhum;
};
using TprocRefCollection = TKitObjectList<TprocRefCollectionItem>;

struct TInfAdic : TKitGroup<TInfAdic> {
    std::string infAdFisco, infCpl;
    TobsContCollection obsCont;
    TobsFiscoCollection obsFisco;
    TprocRefCollection procRef;
};

struct TExporta : TKitGroup<TExporta> {
    std::string UFembarq, xLocEmbarq, UFSaidaPais, xLocExporta, xLocDespacho;
};

struct TCompra : TKitGroup<TCompra> { std::string xNEmp, xPed, xCont; };

struct TForDiaCollectionItem : TKitGroup<TForDiaCollectionItem> {
    int dia = 0;
    Currency qtde;
};
using TForDiaCollection = TKitObjectList<TForDiaCollectionItem>;
struct TDeducCollectionItem : TKitGroup<TDeducCollectionItem> {
    std::string xDed;
    Currency vDed;
};
using TDeducCollection = TKitObjectList<TDeducCollectionItem>;

struct Tcana : TKitGroup<Tcana> {
    std::string safra, ref;
    TForDiaCollection fordia;
    // These quantities, like vTotDed and vLiqFor below, are entered as given; editing fordia or
    // deduc does not update them.
    Currency qTotMes, qTotAnt, qTotGer;
    TDeducCollection deduc;
    Currency vFor, vTotDed, vLiqFor;
};

struct TinfNFeSupl : TKitGroup<TinfNFeSupl> { std::string qrCode, urlChave; };

struct TinfRespTec : TKitGroup<TinfRespTec> {
    std::string CNPJ, xContato, email, fone;
    // A number, so "01" is held as 1 and the writer has to restore the leading zero.
    int idCSRT = 0;
    std::string hashCSRT;
};

struct TdefensivoCollectionItem : TKitGroup<TdefensivoCollectionItem> {
    std::string nReceituario, CPFRespTec;
};
using TdefensivoCollection = TKitObjectList<TdefensivoCollectionItem>;
struct TguiaTransito : TKitGroup<TguiaTransito> {
    std::string UFGuia;
    TtpGuia tpGuia = tpgNenhum;
    std::string serieGuia, nGuia;
};
struct Tagropecuario : TKitGroup<Tagropecuario> {
    TdefensivoCollection defensivo;
    TguiaTransito guiaTransito;
};

// ---- the document ----------------------------------------------------------

class TNFe {
public:
    TNFe();
    TNFe(const TNFe& o);
    // Because the copy operations are declared, the class gets no move operations: std::move on a
    // TNFe still copies every item of every list. Pass documents by reference where no copy is
    // wanted.
    TNFe& operator=(const TNFe& o);
    ~TNFe();
    // Deep copy of the whole document, signature and protocol included.
    void Assign(const TNFe& src);

    // TNFe::Assign copies these members in this same order, which makes a forgotten one easy to
    // spot.
    TinfNFe infNFe;
    TIde Ide;
    TEmit Emit;
    TAvulsa Avulsa;
    TDest Dest;
    TRetirada Retirada;
    TEntrega Entrega;
    TautXMLCollection autXML;
    TDetCollection Det;
    TTotal Total;
    TTransp Transp;
    TCobr Cobr;
    TpagCollection pag;
    TinfIntermed infIntermed;
    TInfAdic InfAdic;
    TExporta exporta;
    TCompra compra;
    Tcana cana;
    TinfNFeSupl infNFeSupl;
    // The signature and procNFe are copied along but not cleared when the document is edited. Code
    // that starts a new document from an old one has to replace both, since they belong to the
    // content as it was signed and authorised.
    pdv::dfe::TSignature signature;
    TProcNFe procNFe;
    TinfRespTec infRespTec;
    Tagropecuario agropecuario;
};

}  // namespace pdv::nfe
