#pragma once
// Answer to a situation (protocol) query for one access key, also used for the
// synchronous answer to a one-document batch: status, the document's
// protocol, the cancellation protocol of older layouts and every event.

#include <memory>
#include <string>

#include "dfe/KitDFe.Conversao.h"
#include "nfe/pcnProcNFe.h"
#include "nfe/KitNFe.RetEnvEvento.h"
#include "platform/kit/KitDateTime.h"

namespace pdv::nfe {

struct TRetCancNFe {
    std::string versao;
    pdv::dfe::TKitTipoAmbiente tpAmb = pdv::dfe::taProducao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    std::string chNFE;
    TDateTime dhRecbto = 0;
    std::string nProt;
};

class TRetConsSitNFe {
public:
    explicit TRetConsSitNFe(const std::string& versaoServico);

    std::string versao;
    pdv::dfe::TKitTipoAmbiente tpAmb = pdv::dfe::taProducao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    TDateTime dhRecbto = 0;
    std::string chNfe;
    TProcDFe protNFe;
    TRetCancNFe retCancNFe;
    std::string nRec;
    std::string XMLprotNFe;
    // Absent (null) until the first read; each read makes a new list.
    std::unique_ptr<evento::TRetEventoNFeCollection> procEventoNFe;
    std::string XmlRetorno;

    bool LerXml();
};

}  // namespace pdv::nfe
