/*
 * Turns the answer text in Leitor.Arquivo into the public fields of TRetConsReciDFe. LerXML finds
 * the retConsReci group, copies the batch data, then adds one ProtDFe item per protocol element.
 * Element names are built from fixed stems plus FSufixo, so the same reader serves other document
 * kinds. A std::exception on the way is answered with false, and fields read before it keep their
 * new values.
 */
#include "nfe/pcnRetConsReciDFe.h"

#include "dfe/pcnConversao.h"
#include "nfe/KitDFeComum.RetEnvio.h"
#include "nfe/KitXmlDocument.h"

namespace pdv::nfe {

bool TRetConsReciDFe::LerXML() {
    using namespace leitura;
    try {
        TKitXmlDocument doc;
        doc.LoadFromXml(Leitor.Arquivo);
        TKitXmlNode* raiz = doc.Root();
        const std::string nomeRaiz = "retConsReci" + FSufixo;
        if (!raiz) return false;
        // The group may be the root itself or sit under another root element; with FSufixo "NFe"
        // the name sought is retConsReciNFe.
        if (raiz->LocalName() != nomeRaiz) raiz = Filho(raiz, nomeRaiz.c_str());
        if (!raiz) return false;
        versao = Atributo(raiz, "versao");
        bool ok = false;
        tpAmb = pdv::dfe::StrToTpAmb(ok, Texto(raiz, "tpAmb"));
        verAplic = Texto(raiz, "verAplic");
        nRec = Texto(raiz, "nRec");
        cStat = Inteiro(raiz, "cStat");
        xMotivo = Texto(raiz, "xMotivo");
        cUF = Inteiro(raiz, "cUF");
        cMsg = Inteiro(raiz, "cMsg");
        xMsg = Texto(raiz, "xMsg");
        // Any other status still counts as a successful read; ProtDFe is left as it was.
        if (cStat != 104) return true;
        const std::string nomeProt = "prot" + FSufixo;
        const std::string nomeChave = "ch" + FSufixo;
        for (TKitXmlNode* prot : raiz->Childrens().FindAllAnyNs(nomeProt)) {
            TProtDFeCollectionItem& item = ProtDFe.New();
            item.XMLprotDFe = prot->OuterXml();
            TKitXmlNode* inf = Filho(prot, "infProt");
            // XMLprotDFe is already set here, so a protocol without infProt stays in the list with
            // its other fields at their defaults.
            if (!inf) continue;
            item.Id = Atributo(inf, "Id");
            item.tpAmb = pdv::dfe::StrToTpAmb(ok, Texto(inf, "tpAmb"));
            item.verAplic = Texto(inf, "verAplic");
            item.chDFe = Texto(inf, nomeChave.c_str());
            const auto recebido = DataHoraFuso(inf, "dhRecbto");
            item.dhRecbto = recebido.local;
            item.dhRecbtoFuso = recebido.offsetMinutes;
            item.nProt = Texto(inf, "nProt");
            item.digVal = Texto(inf, "digVal");
            item.cStat = Inteiro(inf, "cStat");
            item.xMotivo = Texto(inf, "xMotivo");
            item.cMSg = Inteiro(inf, "cMsg");
            item.xMsg = Texto(inf, "xMsg");
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace pdv::nfe
