#pragma once
// One NF-e event document read back in any of its shapes: procEventoNFe,
// envEvento, retEnvEvento, evento, or the procEventoNFe inside an NFeDFe.

#include <cstdint>
#include <memory>
#include <string>

#include "nfe/KitNFe.EventoClass.h"

namespace pdv::nfe::evento {

struct TRetInfEventoCollectionItem {
    TRetInfEvento RetInfEvento;
};
using TRetInfEventoCollection = TKitObjectList<TRetInfEventoCollectionItem>;

class TRetEventoNFe {
public:
    std::int64_t idLote = 0;
    std::string versao;
    TKitTipoAmbiente tpAmb = pdv::dfe::taProducao;
    std::string verAplic;
    int cOrgao = 0;
    int cStat = 0;
    std::string xMotivo;
    TInfEvento InfEvento;
    pdv::dfe::TSignature signature;
    TRetInfEventoCollection retEvento;
    std::string XML;
    std::string XmlRetorno;

    // False when XmlRetorno is empty or a path or code cannot be read.
    bool LerXml();
};

struct TRetEventoNFeCollectionItem {
    TRetEventoNFe RetEventoNFe;
};
using TRetEventoNFeCollection = TKitObjectList<TRetEventoNFeCollectionItem>;

}  // namespace pdv::nfe::evento
