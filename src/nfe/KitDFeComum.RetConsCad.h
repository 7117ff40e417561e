#pragma once
// Answer to a taxpayer registry query (retConsCad): the registrations of a
// CNPJ, CPF or state registration.

#include <string>

#include "nfe/KitNFe.Classes.Base.h"
#include "platform/kit/KitDateTime.h"

namespace pdv::nfe {

struct TInfCadCollectionItem {
    std::string IE, CNPJ, CPF, UF;
    int cSit = 0, indCredNFe = 0, indCredCTe = 0;
    std::string xNome, xFant, xRegApur;
    int CNAE = 0;
    TDateTime dIniAtiv = 0, dUltSit = 0, dBaixa = 0;
    std::string IEUnica, IEAtual;
    std::string xLgr, nro, xCpl, xBairro;
    int cMun = 0;
    std::string xMun, CEP;
};
using TInfCadCollection = TKitObjectList<TInfCadCollectionItem>;

class TRetConsCad {
public:
    std::string versao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    std::string UF, IE, CNPJ, CPF;
    TDateTime dhCons = 0;
    int cUF = 0;
    TInfCadCollection InfCad;
    std::string XmlRetorno;

    bool LerXML();
};

}  // namespace pdv::nfe
