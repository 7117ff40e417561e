/*
 * Reads the XmlRetorno text of a situation query into the fields of TRetConsSitNFe. The general
 * status comes first, because cStat decides whether the protocol and the old-style cancellation
 * are looked for at all. Events are gathered whatever the status, each one handed as its own XML
 * text to TRetEventoNFe::LerXml. Exceptions end here and become a false result.
 */
#include "nfe/KitNFe.RetConsSit.h"

#include "dfe/pcnConversao.h"
#include "nfe/KitDFeComum.RetEnvio.h"
#include "nfe/KitXmlDocument.h"

namespace pdv::nfe {

TRetConsSitNFe::TRetConsSitNFe(const std::string& versaoServico)
    : protNFe(versaoServico, "NFe", "nfeProc",
              "xmlns=\"http://www.portalfiscal.inf.br/nfe\"") {}

// Set XmlRetorno before calling. On false, the fields assigned before the failure keep their new
// values, so the object should not be used as a complete answer.
bool TRetConsSitNFe::LerXml() {
    using namespace leitura;
    if (XmlRetorno.empty()) return false;
    try {
        TKitXmlDocument doc;
        doc.LoadFromXml(XmlRetorno);
        TKitXmlNode* raiz = doc.Root();
        if (!raiz) return false;
        // Needed by StrToTpAmb but not tested afterwards, so an unreadable tpAmb does not fail the
        // read.
        bool ok = false;
        versao = Atributo(raiz, "versao");
        verAplic = Texto(raiz, "verAplic");
        tpAmb = pdv::dfe::StrToTpAmb(ok, Texto(raiz, "tpAmb"));
        cUF = Inteiro(raiz, "cUF");
        nRec = Texto(raiz, "nRec");
        cStat = Inteiro(raiz, "cStat");
        xMotivo = Texto(raiz, "xMotivo");
        dhRecbto = DataHora(raiz, "dhRecbto");
        chNfe = Texto(raiz, "chNFe");

        // Other statuses skip protNFe even if the element is there. With 100 only the protocol is
        // read; with 101 both the protocol and retCancNFe below.
        const bool comProtocolo = cStat == 100 || cStat == 101 || cStat == 104 ||
                                  cStat == 150 || cStat == 151 || cStat == 155;
        if (TKitXmlNode* prot = comProtocolo ? Filho(raiz, "protNFe") : nullptr) {
            XMLprotNFe = prot->OuterXml();
            if (TKitXmlNode* inf = Filho(prot, "infProt")) {
                protNFe.tpAmb = pdv::dfe::StrToTpAmb(ok, Texto(inf, "tpAmb"));
                protNFe.verAplic = Texto(inf, "verAplic");
                protNFe.chDFe = Texto(inf, "chNFe");
                const auto recebido = DataHoraFuso(inf, "dhRecbto");
                protNFe.dhRecbto = recebido.local;
                protNFe.dhRecbtoFuso = recebido.offsetMinutes;
                protNFe.nProt = Texto(inf, "nProt");
                protNFe.digVal = Texto(inf, "digVal");
                protNFe.cStat = Inteiro(inf, "cStat");
                protNFe.xMotivo = Texto(inf, "xMotivo");
                protNFe.cMsg = Inteiro(inf, "cMsg");
                protNFe.xMsg = Texto(inf, "xMsg");
            }
        }

        // Cleared on each read so that 0 means this answer brought no cancellation protocol.
        retCancNFe.cStat = 0;
        if (cStat == 101 || cStat == 151 || cStat == 155)
            if (TKitXmlNode* inf = Filho(Filho(raiz, "retCancNFe"), "infCanc")) {
                retCancNFe.tpAmb = pdv::dfe::StrToTpAmb(ok, Texto(inf, "tpAmb"));
                retCancNFe.verAplic = Texto(inf, "verAplic");
                retCancNFe.cStat = Inteiro(inf, "cStat");
                retCancNFe.xMotivo = Texto(inf, "xMotivo");
                retCancNFe.cUF = Inteiro(inf, "cUF");
                retCancNFe.chNFE = Texto(inf, "chNFe");
                retCancNFe.dhRecbto = DataHora(inf, "dhRecbto");
                retCancNFe.nProt = Texto(inf, "nProt");
            }

        // Replaces the earlier list, so pointers into it die here. From this point the list exists
        // even when the answer has no events.
        procEventoNFe = std::make_unique<evento::TRetEventoNFeCollection>();
        for (TKitXmlNode* ev : raiz->Childrens().FindAllAnyNs("procEventoNFe")) {
            auto& item = procEventoNFe->New();
            // The event is turned back into text because TRetEventoNFe parses a document of its
            // own, and procEventoNFe is one of the root names it knows.
            item.RetEventoNFe.XmlRetorno = ev->OuterXml();
            item.RetEventoNFe.XML = item.RetEventoNFe.XmlRetorno;
            item.RetEventoNFe.LerXml();  // a failed event leaves its item partly filled
        }
        // True says the answer was parsed, not that the query succeeded; that is for cStat to
        // tell.
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace pdv::nfe
