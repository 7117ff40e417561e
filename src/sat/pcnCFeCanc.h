#pragma once
// CF-e cancellation (CFe-canc): the small document that names the coupon to
// cancel, sent to the SAT device, and the signed cancellation it gives back.
// Its groups are the CF-e's own, reduced to what a cancellation carries.

#include <string>

#include "dfe/pcnGerador.h"
#include "dfe/pcnLeitor.h"
#include "dfe/pcnSignature.h"
#include "platform/kit/KitDateTime.h"
#include "platform/money/currency.h"
#include "sat/KitSATColecao.h"
#include "sat/pcnCFe.h"
#include "sat/pcnCFeW.h"

namespace pdv::sat::cfecanc {

using pdv::Currency;
using pdv::TDateTime;
using cfe::TDataHora;
using cfe::TobsFiscoCollection;
using cfe::TobsFiscoCollectionItem;

struct TInfCFe : TDataHora {
    double versao = 0;
    std::string ID;
    std::string chCanc;  // "CFe" + the 44 digits of the coupon being cancelled
    // The date and time of issue are not part of what Clear resets.
    void Clear() {
        versao = 0;
        ID.clear();
        chCanc.clear();
    }
};

struct Tide : TDataHora {
    int cUF = 0, cNF = 0, modelo = 0, nserieSAT = 0, nCFe = 0, cDV = 0;
    std::string CNPJ, signAC, assinaturaQRCODE;
    int numeroCaixa = 0;
    void Clear() { *this = Tide(); }
    void ClearSessao() {
        cNF = 0;
        nCFe = 0;
        SetDataHora(0);
        cDV = 0;
        assinaturaQRCODE.clear();
    }
};

using TenderEmit = cfe::TenderEmit;

struct TEmit {
    std::string CNPJ, xNome, xFant;
    TenderEmit EnderEmit;
    std::string IE, IM;
    void Clear() { *this = TEmit(); }
};

struct TDest {
    std::string CNPJCPF;
};

struct TTotal {
    Currency vCFe;
};

struct TInfAdic {
    TobsFiscoCollection obsFisco;
};

class TCFeCanc {
public:
    TCFeCanc() { Clear(); }

    bool IdentarXML = false;
    TInfCFe infCFe;
    Tide ide;
    TEmit Emit;
    TDest Dest;
    std::string NomeArquivo;
    bool RetirarAcentos = true;
    bool RetirarEspacos = true;
    int TamanhoIdentacao = 3;
    TTotal Total;
    TInfAdic InfAdic;
    pdv::dfe::TSignature signature;

    void Clear();
    void ClearSessao();

    std::string GerarXML(bool ApenasTagsAplicacao);
    const std::string& XMLOriginal() const { return FXMLOriginal; }
    std::string AsXMLString();
    // Text that is not a cancellation, or that can't be read, raises
    // EKitSATErro and leaves the document as it was.
    void SetAsXMLString(const std::string& AValue);
    bool LoadFromFile(const std::string& AFileName);
    bool SaveToFile(const std::string& AFileName);

private:
    std::string FXMLOriginal;
};

using TLoteCFeCancCollection = TColecao<TCFeCanc>;

class TCFeCancW {
public:
    explicit TCFeCancW(TCFeCanc& AOwner);
    pdv::dfe::TGerador Gerador;
    TCFeCanc& CFeCanc;
    cfe::TCFeWOpcoes Opcoes;
    bool GerarXml(bool ApenasTagsAplicacao);
    std::string ObterNomeArquivo() const;
};

class TCFeCancR {
public:
    explicit TCFeCancR(TCFeCanc& AOwner) : CFeCanc(AOwner) {}
    pdv::dfe::TLeitor Leitor;
    TCFeCanc& CFeCanc;
    bool LerXml();
};

}  // namespace pdv::sat::cfecanc
