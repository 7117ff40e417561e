#pragma once
// CF-e (model 59: the electronic tax coupon issued through a SAT device or an
// MF-e) held in memory. The application fills the sale data; the device
// numbers, completes and signs it and gives the authorised coupon back, which
// is read into the same document. Totals and taxes are never computed here:
// the device computes them.
//
// The group classes share their names with the NF-e model's, hence a
// namespace of their own. Money, rates, quantities and unit prices are
// pdv::Currency (four decimals).

#include <string>

#include "dfe/KitDFe.Conversao.h"
#include "dfe/pcnSignature.h"
#include "platform/kit/KitDateTime.h"
#include "platform/money/currency.h"
#include "sat/KitSATColecao.h"

namespace pdv::sat::cfe {

using pdv::Currency;
using pdv::TDateTime;
using namespace pdv::dfe;  // the shared enumerations (TCSTIcms, TCodigoMP, ...)

struct TInfCFe {
    Currency versao;          // layout of an authorised CF-e
    Currency versaoDadosEnt;  // layout of the sale data sent to the device
    int versaoSB = 0;         // software version of the device
    std::string ID;           // the 44-digit access key
    void Clear() { *this = TInfCFe(); }
};

// The date and time of issue are one stored date-time seen as two fields.
class TDataHora {
public:
    TDateTime dEmi() const { return pdv::DateOf(v_); }
    TDateTime hEmi() const { return pdv::TimeOf(v_); }
    // A new date keeps the stored time; a new time keeps the stored date.
    void SetdEmi(TDateTime d) { v_ = pdv::DateOf(d) + pdv::TimeOf(v_); }
    void SethEmi(TDateTime h) { v_ = pdv::DateOf(v_) + pdv::TimeOf(h); }
    TDateTime DataHora() const { return v_; }
    void SetDataHora(TDateTime v) { v_ = v; }

private:
    TDateTime v_ = 0;
};

struct Tide : TDataHora {
    int cUF = 0;
    int cNF = 0;
    int modelo = 0;
    int nserieSAT = 0;
    int nCFe = 0;
    int cDV = 0;
    TKitTipoAmbiente tpAmb = taHomologacao;
    std::string CNPJ;              // of the commercial application's developer
    std::string signAC;            // signature of the commercial application
    std::string assinaturaQRCODE;  // device signature for the extract's QR code
    int numeroCaixa = 0;
    void Clear() { *this = Tide(); }
    // Only what belongs to one sale.
    void ClearSessao() {
        cNF = 0;
        nCFe = 0;
        SetDataHora(0);
        cDV = 0;
        assinaturaQRCODE.clear();
    }
};

struct TenderEmit {
    std::string xLgr, nro, xCpl, xBairro, xMun;
    int CEP = 0;
};

struct TEmit {
    std::string CNPJ, xNome, xFant, IE, IM;
    TenderEmit EnderEmit;
    TRegTrib cRegTrib = RTSimplesNacional;
    TRegTribISSQN cRegTribISSQN = RTISSNenhum;
    TindRatISSQN indRatISSQN = irSim;
    void Clear() { *this = TEmit(); }
};

struct TDest {
    std::string CNPJCPF, xNome;
    void Clear() { *this = TDest(); }
};

struct TEntrega {
    std::string xLgr, nro, xCpl, xBairro, xMun, UF;
    void Clear() { *this = TEntrega(); }
    bool Vazio() const { return xLgr.empty() && nro.empty() && xCpl.empty() && xBairro.empty() && xMun.empty() && UF.empty(); }
};

struct TobsFiscoDetCollectionItem {
    std::string xCampoDet, xTextoDet;
};
using TobsFiscoDetCollection = TColecao<TobsFiscoDetCollectionItem>;

struct TProd {
    std::string cProd, cEAN, xProd, NCM, CEST, CFOP, uCom;
    bool EhCombustivel = false;
    Currency qCom;
    Currency vUnCom;
    Currency vProd;
    TindRegra indRegra = irArredondamento;
    Currency vDesc, vOutro, vItem, vRatDesc, vRatAcr;
    TobsFiscoDetCollection obsFiscoDet;
    int cANP = 0;
};

struct TICMS {
    TOrigemMercadoria orig = oeNacional;
    TCSTIcms CST = cst00;
    TCSOSNIcms CSOSN = csosnVazio;
    Currency pICMS, vICMS;
};

struct TPIS {
    TCSTPis CST = pis01;
    Currency vBC, pPIS, vPIS, qBCProd, vAliqProd;
};

struct TPISST {
    Currency vBc, pPis, qBCProd, vAliqProd, vPIS;
};

struct TCOFINS {
    TCSTCofins CST = cof01;
    Currency vBC, pCOFINS, vCOFINS, vAliqProd, qBCProd;
};

struct TCOFINSST {
    Currency vBC, pCOFINS, qBCProd, vAliqProd, vCOFINS;
};

struct TISSQN {
    Currency vDeducISSQN, vBC, vAliq, vISSQN;
    int cMunFG = 0;
    std::string cListServ, cServTribMun;
    int cNatOp = 0;  // 0: the item is goods, not a service
    TindIncentivo indIncFisc = iiNao;
};

struct TImposto {
    Currency vItem12741;  // approximate taxes of the item (Law 12.741/2012)
    TICMS ICMS;
    TPIS PIS;
    TPISST PISST;
    TCOFINS COFINS;
    TCOFINSST COFINSST;
    TISSQN ISSQN;
};

struct TDetCollectionItem {
    int nItem = 0;  // numbered by whoever fills the document
    TProd Prod;
    TImposto Imposto;
    std::string infAdProd;
};
using TDetCollection = TColecao<TDetCollectionItem>;

struct TICMSTot {
    Currency vICMS, vProd, vDesc, vPIS, vCOFINS, vPISST, vCOFINSST, vOutro;
};
struct TISSQNtot {
    Currency vBC, vISS, vPIS, vCOFINS, vPISST, vCOFINSST;
};
struct TDescAcrEntr {
    Currency vDescSubtot, vAcresSubtot;
};
struct TTotal {
    TICMSTot ICMSTot;
    Currency vCFe;
    TISSQNtot ISSQNtot;
    TDescAcrEntr DescAcrEntr;
    Currency vCFeLei12741;
    void Clear() { *this = TTotal(); }
};

struct TMPCollectionItem {
    TCodigoMP cMP = mpDinheiro;
    Currency vMP;
    int cAdmC = 0;     // card acquirer code
    std::string cAut;  // authorisation number
};
class TMPCollection : public TColecao<TMPCollectionItem> {
public:
    Currency vTroco;  // change
    void Clear() {
        TColecao<TMPCollectionItem>::Clear();
        vTroco = Currency();
    }
};

struct TobsFiscoCollectionItem {
    std::string xCampo, xTexto;
};
using TobsFiscoCollection = TColecao<TobsFiscoCollectionItem>;

struct TInfAdic {
    std::string infCpl;
    TobsFiscoCollection obsFisco;  // inside infAdic, layouts up to 0.07
    void Clear() {
        infCpl.clear();
        obsFisco.Clear();
    }
};

class TCFe {
public:
    TCFe() { Clear(); }

    TInfCFe infCFe;
    Tide ide;
    TEmit Emit;
    TDest Dest;
    TEntrega Entrega;
    TDetCollection Det;
    TTotal Total;
    TMPCollection Pagto;
    TInfAdic InfAdic;
    TobsFiscoCollection obsFisco;  // document level, layouts from 0.08
    pdv::dfe::TSignature signature;
    std::string NomeArquivo;

    // Writer options.
    bool RetirarAcentos = true;
    bool RetirarEspacos = true;
    bool IdentarXML = false;
    int TamanhoIdentacao = 3;
    bool AjustarTagNro = true;

    void Clear();
    // Clears one sale's data and keeps the fixed data (versions, state,
    // model, device serial, environment, application and checkout, issuer).
    void ClearSessao();

    // The XML of the document: application form (what the device receives)
    // or complete form. Stored as XMLOriginal and returned as UTF-8 bytes
    // with the UTF-8 declaration. Alerts of the writer are not reported here.
    std::string GerarXML(bool ApenasTagsAplicacao);
    const std::string& XMLOriginal() const { return FXMLOriginal; }
    // The cached XML, else the complete form generated now.
    std::string AsXMLString();
    void SetAsXMLString(const std::string& AValue) { SetXMLString(AValue); }
    // Loads the document from XML bytes (UTF-8 when declared so, otherwise
    // Windows-1252). Text that is not a CF-e, or that can't be read, raises
    // EKitSATErro and leaves the document as it was.
    void SetXMLString(const std::string& AValue);

    bool LoadFromFile(const std::string& AFileName);
    bool SaveToFile(const std::string& AFileName);
    // INI text, or the name of a file holding it.
    bool LoadFromIni(const std::string& IniArquivoOuString);

private:
    std::string FXMLOriginal;
};

}  // namespace pdv::sat::cfe
