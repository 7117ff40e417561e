/*
 * Reads a registry answer held in XmlRetorno into the fields of TRetConsCad. LerXML takes the
 * header values from infCons, then adds one InfCad item for each infCad group, with its address
 * when there is one. The reading helpers turn a missing tag into an empty text or 0, so optional
 * fields need no checks here.
 */
#include "nfe/KitDFeComum.RetConsCad.h"

#include "nfe/KitDFeComum.RetEnvio.h"
#include "nfe/KitXmlDocument.h"

namespace pdv::nfe {

namespace {

// The services answer CNPJ and CPF without their leading zeros at times.
std::string CNPJ14(std::string v) {
    // Pads to 14 digits: "12345" gets nine zeros in front. An empty text stays empty, so a missing
    // CNPJ does not become a row of zeros.
    if (!v.empty() && v.size() < 14) v.insert(0, 14 - v.size(), '0');
    return v;
}
// Same rule for 11 digits: "123456789" becomes "00123456789".
std::string CPF11(std::string v) {
    if (!v.empty() && v.size() <= 10) v.insert(0, 11 - v.size(), '0');
    return v;
}

}  // namespace

// True means the text could be read, even without infCons; the service's own verdict is in cStat.
bool TRetConsCad::LerXML() {
    using namespace leitura;
    if (XmlRetorno.empty()) return false;
    try {
        TKitXmlDocument doc;
        doc.LoadFromXml(XmlRetorno);
        TKitXmlNode* raiz = doc.Root();
        if (!raiz) return true;
        versao = Atributo(raiz, "versao");
        TKitXmlNode* cons = Filho(raiz, "infCons");
        if (!cons) return true;
        CNPJ = CNPJ14(Texto(cons, "CNPJ"));
        CPF = CPF11(Texto(cons, "CPF"));
        verAplic = Texto(cons, "verAplic");
        cStat = Inteiro(cons, "cStat");
        xMotivo = Texto(cons, "xMotivo");
        UF = Texto(cons, "UF");
        IE = Texto(cons, "IE");
        dhCons = DataHora(cons, "dhCons");
        cUF = Inteiro(cons, "cUF");
        // Without this, a second reading would append to the first one's registrations.
        InfCad.Clear();
        for (TKitXmlNode* cad : cons->Childrens().FindAllAnyNs("infCad")) {
            TInfCadCollectionItem& i = InfCad.New();
            i.CNPJ = CNPJ14(Texto(cad, "CNPJ"));
            i.CPF = CPF11(Texto(cad, "CPF"));
            i.IE = Texto(cad, "IE");
            i.UF = Texto(cad, "UF");
            i.cSit = Inteiro(cad, "cSit");
            i.indCredNFe = Inteiro(cad, "indCredNFe");
            i.indCredCTe = Inteiro(cad, "indCredCTe");
            i.xNome = Texto(cad, "xNome");
            i.xFant = Texto(cad, "xFant");
            i.xRegApur = Texto(cad, "xRegApur");
            // Held as a number, so leading zeros are not kept.
            i.CNAE = Inteiro(cad, "CNAE");
            // For these three dates, 0 stands for both a missing and an unreadable value.
            i.dIniAtiv = DataHora(cad, "dIniAtiv");
            i.dUltSit = DataHora(cad, "dUltSit");
            i.dBaixa = DataHora(cad, "dBaixa");
            i.IEUnica = Texto(cad, "IEUnica");
            i.IEAtual = Texto(cad, "IEAtual");
            if (TKitXmlNode* e = Filho(cad, "ender")) {
                i.xLgr = Texto(e, "xLgr");
                i.nro = Texto(e, "nro");
                i.xCpl = Texto(e, "xCpl");
                i.xBairro = Texto(e, "xBairro");
                i.cMun = Inteiro(e, "cMun");
                i.xMun = Texto(e, "xMun");
                i.CEP = Texto(e, "CEP");
            }
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace pdv::nfe
