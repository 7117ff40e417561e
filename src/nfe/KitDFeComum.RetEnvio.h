#pragma once
// Answer to a batch submission (retEnviNFe): the receipt of an asynchronous
// batch. Also the small typed readers the answer classes share.

#include <cstdint>
#include <string>

#include "dfe/KitDFe.Conversao.h"
#include "platform/kit/KitDateTime.h"

namespace pdv::nfe {

class TKitXmlNode;

// Typed reading of the answers: elements found by local name among the
// children of a parent, in any namespace; text trimmed; a missing element is
// the empty value of its type.
namespace leitura {
TKitXmlNode* Filho(TKitXmlNode* pai, const char* nome);
std::string Texto(TKitXmlNode* pai, const char* nome);
std::string Atributo(TKitXmlNode* no, const char* nome);
// A layout integer (pdv::dfe::InteiroDoTexto): 0 when absent or empty; any
// other text that is not a number of the type's size raises, so the answer
// reads as unreadable instead of as some status.
std::int64_t Inteiro64(TKitXmlNode* pai, const char* nome);
int Inteiro(TKitXmlNode* pai, const char* nome);
// Layout date or date-time (the UTC offset is dropped); 0 when empty.
TDateTime DataHora(TKitXmlNode* pai, const char* nome);
// The same with the UTC offset the answer wrote (authorisation and event
// times are kept as the authority wrote them).
pdv::TDateTimeOffset DataHoraFuso(TKitXmlNode* pai, const char* nome);
// Decimal text with a point; 0 when empty.
double Decimal(TKitXmlNode* pai, const char* nome);
}  // namespace leitura

struct TInfRec {
    std::string nRec;
    TDateTime dhRecbto = 0;
    int tMed = 0;
};

class TretEnvDFe {
public:
    std::string versao;
    pdv::dfe::TKitTipoAmbiente tpAmb = pdv::dfe::taProducao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    TInfRec infRec;
    std::string XmlRetorno;

    // False when XmlRetorno is empty or cannot be read.
    bool LerXml();
};

}  // namespace pdv::nfe
