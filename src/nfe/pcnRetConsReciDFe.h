#pragma once
// Answer to a receipt query (retConsReciNFe): the batch status and, once the
// batch is processed (104), one protocol per document.

#include <optional>
#include <string>

#include "dfe/KitDFe.Conversao.h"
#include "nfe/KitNFe.Classes.Base.h"
#include "platform/kit/KitDateTime.h"

namespace pdv::nfe {

struct TProtDFeCollectionItem {
    std::string Id;
    pdv::dfe::TKitTipoAmbiente tpAmb = pdv::dfe::taProducao;
    std::string verAplic;
    std::string chDFe;
    TDateTime dhRecbto = 0;
    std::optional<int> dhRecbtoFuso;
    std::string nProt;
    std::string digVal;
    int cStat = 0;
    std::string xMotivo;
    std::string XMLprotDFe;
    int cMSg = 0;
    std::string xMsg;
};
using TProtDFeCollection = TKitObjectList<TProtDFeCollectionItem>;

class TRetConsReciDFe {
public:
    // The answer text goes into Leitor.Arquivo before LerXML.
    struct TLeitorTexto {
        std::string Arquivo;
    };

    // Suffix of the element names ("NFe": retConsReciNFe, protNFe, chNFe).
    explicit TRetConsReciDFe(std::string sufixo) : FSufixo(std::move(sufixo)) {}

    TLeitorTexto Leitor;
    std::string versao;
    pdv::dfe::TKitTipoAmbiente tpAmb = pdv::dfe::taProducao;
    std::string verAplic;
    std::string nRec;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    int cMsg = 0;
    std::string xMsg;
    TProtDFeCollection ProtDFe;

    // True when the root group was found and read. Protocols are appended.
    bool LerXML();

private:
    std::string FSufixo;
};

}  // namespace pdv::nfe
