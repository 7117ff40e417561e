/*
 * Builds the query requests by plain string concatenation and reads the service-status answer back
 * into fields. The Exigir helpers return the text they were given or throw EKitException, so a
 * check can stand in the middle of a concatenation and a bad value abandons the whole message.
 * TConsReciDFe works differently: it writes through its own generator, whose text and alerts
 * remain there after the call. The other request classes return the finished string and keep
 * nothing from one call to the next.
 */
#include "nfe/KitNFe.Consultas.h"

#include <cstdio>

#include "dfe/pcnConversao.h"
#include "nfe/KitXmlDocument.h"
#include "nfe/KitXmlBase.h"
#include "platform/kit/KitStr.h"

namespace pdv::nfe {

namespace {

constexpr const char* kAtributoNamespaceNFe = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";

// Being noreturn lets ExigirVersao end on this call without a return statement after it.
[[noreturn]] void Invalido(const char* campo, const std::string& valor) {
    throw pdv::dfe::EKitException(std::string("Valor inválido para ") + campo + " na consulta: \"" +
                                  valor + "\"");
}

// Service versions of the NF-e web services.
const std::string& ExigirVersao(const std::string& v) {
    // Compared as exact text, not as numbers: "4.0" and an empty version are refused although
    // "4.00" passes.
    static const char* const kVersoes[] = {"1.00", "1.01", "2.00", "3.00", "3.10", "4.00"};
    for (const char* ok : kVersoes)
        if (v == ok) return v;
    Invalido("versao", v);
}

// Returns the very reference it received, so the argument must outlive the expression that uses
// the result. An empty value passes only where the caller allows it.
const std::string& ExigirDigitos(const char* campo, const std::string& v, bool vazioPermitido) {
    if (v.empty() && vazioPermitido) return v;
    if (!pdv::StrIsNumber(v)) Invalido(campo, v);
    return v;
}

const std::string& ExigirUF(const std::string& v) {
    // The size test comes first so that v[1] is read only when two characters exist. Lower case is
    // refused rather than converted: "sp" raises, "SP" passes.
    if (v.size() != 2 || v[0] < 'A' || v[0] > 'Z' || v[1] < 'A' || v[1] > 'Z') Invalido("UF", v);
    return v;
}

// The namespace attribute comes from the program, never from an operator; it
// must still be a plain attribute (name="value") so the tag stays closed.
const std::string& ExigirAtributo(const std::string& v) {
    if (v.find_first_of("<>") != std::string::npos) Invalido("atributo", v);
    return v;
}

std::string Agora() {
    const auto p = pdv::DecodeDateTime(pdv::Now());
    char b[16];
    // Zero padding keeps the parts at fixed width: 5 March 2024, 09:07:02 becomes 20240305090702.
    // Those 14 characters and the terminator fit in b.
    std::snprintf(b, sizeof b, "%04d%02d%02d%02d%02d%02d", p.year, p.month, p.day, p.hour, p.minute, p.second);
    return b;
}

}  // namespace

// ---- consStatServ --------------------------------------------------------------

TConsStatServ::TConsStatServ(std::string versao, std::string namespaceAttr, std::string grupo, bool comCUF)
    : FVersao(std::move(versao)), FNamespace(std::move(namespaceAttr)), FGrupo(std::move(grupo)), FComCUF(comCUF) {}

// FGrupo is appended to both the opening and the closing root name; the two must stay equal for
// the element to close.
std::string TConsStatServ::GerarXML() const {
    std::string s = "<consStatServ" + FGrupo + " " + ExigirAtributo(FNamespace) + " versao=\"" +
                    ExigirVersao(FVersao) + "\">";
    s += "<tpAmb>" + pdv::dfe::TpAmbToStr(tpAmb) + "</tpAmb>";
    // The number goes out as it stands, so when the object was built with comCUF the caller sets
    // cUF first; its initial 0 would be written too.
    if (FComCUF) s += "<cUF>" + std::to_string(cUF) + "</cUF>";
    s += "<xServ>STATUS</xServ></consStatServ" + FGrupo + ">";
    return s;
}

std::string TConsStatServ::ObterNomeArquivo() const { return Agora() + "-ped-sta.xml"; }

// ---- consSitNFe -----------------------------------------------------------------

std::string TConsSitNFe::GerarXML() const {
    // A key typed with separators is sent as its 44 digits.
    const std::string chave = pdv::OnlyNumber(chNFe);
    if (chave.size() != 44) Invalido("chNFe", chNFe);
    // The length test alone is not enough, because OnlyNumber has already dropped the other
    // characters. "NFe" followed by 44 digits still counts 44, and it is this loop that refuses
    // the "N".
    for (char c : chNFe)
        if (!((c >= '0' && c <= '9') || c == ' ' || c == '.' || c == '-')) Invalido("chNFe", chNFe);
    return std::string("<consSitNFe ") + kAtributoNamespaceNFe + " versao=\"" + ExigirVersao(Versao) + "\">" +
           "<tpAmb>" + pdv::dfe::TpAmbToStr(tpAmb) + "</tpAmb><xServ>CONSULTAR</xServ>" + "<chNFe>" +
           chave + "</chNFe></consSitNFe>";
}

std::string TConsSitNFe::ObterNomeArquivo() const { return pdv::OnlyNumber(chNFe) + "-ped-sit.xml"; }

// ---- consReciNFe ----------------------------------------------------------------

TConsReciDFe::TConsReciDFe(std::string versao, std::string grupo, std::string namespaceAttr)
    : FVersao(std::move(versao)), FGrupo(std::move(grupo)), FNamespace(std::move(namespaceAttr)),
      FGerador(std::make_unique<pdv::dfe::TGerador>()) {}

TConsReciDFe::~TConsReciDFe() = default;

// An empty nRec passes the digit check and is handed to the generator, whose alerts then decide
// the result. Text that is not a number raises instead of returning false.
bool TConsReciDFe::GerarXML() {
    ExigirDigitos("nRec", nRec, true);
    auto& g = *FGerador;
    // Clearing both makes the text and the result belong to this call alone. A bad nRec has thrown
    // before this point and leaves the previous text in place; a bad version or namespace throws
    // after it and leaves the text empty.
    g.ArquivoFormatoXML.clear();
    g.ListaDeAlertas.clear();
    g.wGrupo("consReci" + FGrupo + " " + ExigirAtributo(FNamespace) + " versao=\"" + ExigirVersao(FVersao) + "\"");
    g.wCampo(pdv::dfe::tcStr, "BP03", "tpAmb", 1, 1, 1, pdv::dfe::TpAmbToStr(tpAmb), "Identificação do Ambiente");
    g.wCampo(pdv::dfe::tcEsp, "BP04", "nRec", 15, 15, 1, nRec, "Numero do recibo");
    g.wGrupo("/consReci" + FGrupo);
    return g.ListaDeAlertas.empty();
}

std::string TConsReciDFe::ObterNomeArquivo() const { return pdv::OnlyNumber(nRec) + "-ped-rec.xml"; }

// ---- ConsCad --------------------------------------------------------------------

std::string TConsCad::GerarXML() const {
    std::string s = std::string("<ConsCad ") + kAtributoNamespaceNFe + " versao=\"" + ExigirVersao(Versao) +
                    "\"><infCons><xServ>CONS-CAD</xServ><UF>" + ExigirUF(UF) + "</UF>";
    // Only the chosen identifier is checked and written: with IE and CNPJ both filled, CNPJ is not
    // even looked at. With all three empty the message carries an empty CPF element, which is why
    // that last check allows an empty value.
    if (!IE.empty())
        s += "<IE>" + ExigirDigitos("IE", IE, false) + "</IE>";
    else if (!CNPJ.empty())
        s += "<CNPJ>" + ExigirDigitos("CNPJ", CNPJ, false) + "</CNPJ>";
    else
        s += "<CPF>" + ExigirDigitos("CPF", CPF, true) + "</CPF>";
    s += "</infCons></ConsCad>";
    return s;
}

// ---- retConsStatServ -----------------------------------------------------------------

TRetConsStatServ::TRetConsStatServ(std::string grupo) : FGrupo(std::move(grupo)) {}

bool TRetConsStatServ::LerXml() {
    if (XmlRetorno.empty()) return false;
    // Fields are assigned directly as they are read, so an exception midway leaves earlier ones
    // new and later ones as they were. Use the values only after a true result.
    try {
        TKitXmlDocument doc;
        doc.LoadFromXml(XmlRetorno);
        TKitXmlNode* raiz = doc.Root();
        if (raiz) {
            versao = ConteudoDoAtributo(raiz->Attributes().Items("versao"));
            auto filho = [&](const char* nome) { return raiz->Childrens().FindAnyNs(nome); };
            // The kind passed to ConteudoDoNo has to agree with the accessor after it: tcStr with
            // AsString, tcInt with AsInteger, tcDatHor with AsDateTime.
            tpAmb = pdv::dfe::StrToTipoAmbiente(ConteudoDoNo(filho("tpAmb"), pdv::dfe::tcStr).AsString());
            verAplic = ConteudoDoNo(filho("verAplic"), pdv::dfe::tcStr).AsString();
            cStat = ConteudoDoNo(filho("cStat"), pdv::dfe::tcInt).AsInteger();
            xMotivo = ConteudoDoNo(filho("xMotivo"), pdv::dfe::tcStr).AsString();
            cUF = ConteudoDoNo(filho("cUF"), pdv::dfe::tcInt).AsInteger();
            dhRecbto = ConteudoDoNo(filho("dhRecbto"), pdv::dfe::tcDatHor).AsDateTime();
            tMed = ConteudoDoNo(filho("tMed"), pdv::dfe::tcInt).AsInteger();
            dhRetorno = ConteudoDoNo(filho("dhRetorno"), pdv::dfe::tcDatHor).AsDateTime();
            xObs = ConteudoDoNo(filho("xObs"), pdv::dfe::tcStr).AsString();
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace pdv::nfe
