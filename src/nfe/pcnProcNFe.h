#pragma once
// Protocol of an authorised NF-e and the nfeProc builder: the signed NFe
// element followed by the protNFe element the tax authority returned.
// TProcNFe records problems as alerts of its generator; TProcDFe is the same
// wrapper for any document kind (element names and namespace given at
// construction) and raises instead.

#include <optional>
#include <functional>
#include <memory>
#include <string>

#include "dfe/KitDFe.Conversao.h"
#include "dfe/pcnGerador.h"
#include "platform/kit/KitDateTime.h"

namespace pdv::nfe {

inline constexpr const char* kNFeNamespace = "http://www.portalfiscal.inf.br/nfe";

// UTC offset text ("-03:00") written after dhRecbto; takes the state (abbreviation
// or "SV..." contingency prefix) and the moment. The default gives the state's offset.
using TFusoHorarioFn = std::function<std::string(const std::string& uf, pdv::TDateTime momento)>;

class TProcNFe {
public:
    TProcNFe();
    TProcNFe(const TProcNFe& o) : TProcNFe() { Assign(o); }
    TProcNFe& operator=(const TProcNFe& o) { Assign(o); return *this; }
    void Assign(const TProcNFe& o);  // every property except the generator

    pdv::dfe::TGerador& Gerador() { return *FGerador; }
    // Builds the nfeProc text into Gerador().ArquivoFormatoXML; true without alerts.
    bool GerarXML();

    std::string PathNFe, PathRetConsReciNFe, PathRetConsSitNFe;
    pdv::dfe::TKitTipoAmbiente tpAmb = pdv::dfe::taProducao;
    std::string verAplic, chNFe;
    pdv::TDateTime dhRecbto = 0;
    std::optional<int> dhRecbtoFuso;  // offset the authority wrote, when read from a protocol
    std::string nProt, digVal;
    int cStat = 0;
    std::string xMotivo;
    std::string Versao;
    int cMsg = 0;
    std::string xMsg;
    std::string XML_NFe, XML_prot;
    TFusoHorarioFn FusoHorario;  // empty: the state's standard offset

private:
    std::unique_ptr<pdv::dfe::TGerador> FGerador;
};

class TProcDFe {
public:
    // versao "4.00", documento "NFe", grupo "nfeProc", ns "xmlns=\"http://...\"".
    TProcDFe(std::string versao, std::string documento, std::string grupo, std::string ns);
    void Assign(const TProcDFe& o);  // the sixteen properties, not the construction texts
    // The wrapper text; "" when it can't be built. Raises pdv::dfe::EKitException.
    std::string GerarXML();

    std::string PathDFe, PathRetConsReciDFe, PathRetConsSitDFe, Id;
    pdv::dfe::TKitTipoAmbiente tpAmb = pdv::dfe::taProducao;
    std::string verAplic, chDFe;
    pdv::TDateTime dhRecbto = 0;
    std::optional<int> dhRecbtoFuso;
    std::string nProt, digVal;
    int cStat = 0;
    std::string xMotivo;
    int cMsg = 0;
    std::string xMsg;
    std::string XML_DFe, XML_prot;
    TFusoHorarioFn FusoHorario;

private:
    std::string FVersao, FDocumento, FGrupo, FNamespace;
};

}  // namespace pdv::nfe
