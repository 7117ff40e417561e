#pragma once
// Request messages of the NF-e query services (consStatServ, consSitNFe,
// consReciNFe, ConsCad) and the reader of the service-status answer
// (retConsStatServ).
//
// Every value is checked against its format before it enters a request
// (state: two capital letters; IE/CNPJ/CPF/access key/receipt: digits; the
// version: one of the layout versions), so that text typed by an operator can
// never change the structure of a message. A bad value raises EKitException.

#include <memory>
#include <string>

#include "dfe/KitDFe.Conversao.h"
#include "dfe/pcnGerador.h"
#include "platform/kit/KitDateTime.h"

namespace pdv::nfe {

using pdv::TDateTime;
using pdv::dfe::TKitTipoAmbiente;

// Service-status request.
class TConsStatServ {
public:
    // versao: service version ("4.00"); namespaceAttr: the complete attribute
    // text (xmlns="..."); grupo: suffix of the root name; comCUF: write cUF.
    TConsStatServ(std::string versao, std::string namespaceAttr, std::string grupo, bool comCUF);
    TKitTipoAmbiente tpAmb = pdv::dfe::taProducao;
    int cUF = 0;
    std::string GerarXML() const;
    // "yyyymmddhhnnss-ped-sta.xml" with the current local time.
    std::string ObterNomeArquivo() const;

private:
    std::string FVersao, FNamespace, FGrupo;
    bool FComCUF;
};

// Situation (protocol) query of one document.
class TConsSitNFe {
public:
    TKitTipoAmbiente tpAmb = pdv::dfe::taProducao;
    std::string chNFe;
    std::string Versao;
    std::string GerarXML() const;
    std::string ObterNomeArquivo() const;  // digits of chNFe + "-ped-sit.xml"
};

// Batch receipt query, written through the text generator.
class TConsReciDFe {
public:
    TConsReciDFe(std::string versao, std::string grupo, std::string namespaceAttr);
    ~TConsReciDFe();
    TKitTipoAmbiente tpAmb = pdv::dfe::taProducao;
    std::string nRec;
    pdv::dfe::TGerador& Gerador() { return *FGerador; }
    // True when the generator recorded no alert; the text is in
    // Gerador().ArquivoFormatoXML either way.
    bool GerarXML();
    std::string ObterNomeArquivo() const;  // digits of nRec + "-ped-rec.xml"

private:
    std::string FVersao, FGrupo, FNamespace;
    std::unique_ptr<pdv::dfe::TGerador> FGerador;
};

// Taxpayer registry query: identified by the first of IE, CNPJ, CPF that is
// not empty.
class TConsCad {
public:
    std::string UF, IE, CNPJ, CPF, Versao;
    std::string GerarXML() const;
};

// Service-status answer.
class TRetConsStatServ {
public:
    explicit TRetConsStatServ(std::string grupo = "");
    std::string versao;
    TKitTipoAmbiente tpAmb = pdv::dfe::taProducao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    TDateTime dhRecbto = 0;
    int tMed = 0;
    TDateTime dhRetorno = 0;
    std::string xObs;
    std::string XmlRetorno;
    // False for an empty or unreadable answer (the values read so far stay).
    bool LerXml();

private:
    std::string FGrupo;
};

}  // namespace pdv::nfe
