/*
 * Helpers that read child tags and attributes of an XML node as text, numbers or dates, and the
 * reader of the answer to a batch submission built on them. The typed helpers go through Texto,
 * which goes through Filho, so a null parent or a missing tag ends as an empty text or a zero
 * value instead of an error.
 */
#include "nfe/KitDFeComum.RetEnvio.h"

#include <cstdlib>

#include "dfe/KitDFe.Valor.h"
#include "nfe/KitXmlDocument.h"
#include "platform/kit/KitStr.h"

namespace pdv::nfe {

namespace leitura {

TKitXmlNode* Filho(TKitXmlNode* pai, const char* nome) {
    return pai ? pai->Childrens().FindAnyNs(nome) : nullptr;
}

// A missing tag and an empty one give the same result; call Filho to tell them apart.
std::string Texto(TKitXmlNode* pai, const char* nome) {
    TKitXmlNode* n = Filho(pai, nome);
    if (!n) return "";
    return pdv::TrimWhitespace(n->Content());
}

std::string Atributo(TKitXmlNode* no, const char* nome) {
    if (!no) return "";
    TKitXmlAttribute* a = no->Attributes().Items(nome);
    return a ? a->Content() : "";
}

std::int64_t Inteiro64(TKitXmlNode* pai, const char* nome) { return pdv::dfe::InteiroDoTexto(Texto(pai, nome), 64); }

int Inteiro(TKitXmlNode* pai, const char* nome) {
    return static_cast<int>(pdv::dfe::InteiroDoTexto(Texto(pai, nome), 32));
}

// A text that can't be parsed gives 0, just as a missing one does.
TDateTime DataHora(TKitXmlNode* pai, const char* nome) {
    std::string t = Texto(pai, nome);
    if (t.empty()) return 0;
    auto v = ParseDateTime(t);
    return v ? *v : 0;
}

pdv::TDateTimeOffset DataHoraFuso(TKitXmlNode* pai, const char* nome) {
    const std::string t = Texto(pai, nome);
    if (t.empty()) return {};
    auto v = pdv::ParseDateTimeOffset(t);
    return v ? *v : pdv::TDateTimeOffset{};
}

// strtod reads as far as the number goes: "12.50x" gives 12.5, and text without a leading number
// gives 0.
double Decimal(TKitXmlNode* pai, const char* nome) {
    std::string t = Texto(pai, nome);
    return t.empty() ? 0 : std::strtod(t.c_str(), nullptr);
}

}  // namespace leitura

// False for an empty text or an exception on the way; fields read before the exception keep their
// new values.
bool TretEnvDFe::LerXml() {
    using namespace leitura;
    if (XmlRetorno.empty()) return false;
    try {
        TKitXmlDocument doc;
        doc.LoadFromXml(XmlRetorno);
        TKitXmlNode* raiz = doc.Root();
        if (!raiz) return true;
        versao = Atributo(raiz, "versao");
        tpAmb = pdv::dfe::StrToTipoAmbiente(Texto(raiz, "tpAmb"));
        cUF = Inteiro(raiz, "cUF");
        verAplic = Texto(raiz, "verAplic");
        cStat = Inteiro(raiz, "cStat");
        xMotivo = Texto(raiz, "xMotivo");
        // When the answer has no infRec, the receipt fields are left untouched.
        if (TKitXmlNode* rec = Filho(raiz, "infRec")) {
            infRec.nRec = Texto(rec, "nRec");
            infRec.dhRecbto = DataHora(rec, "dhRecbto");
            infRec.tMed = Inteiro(rec, "tMed");
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace pdv::nfe
