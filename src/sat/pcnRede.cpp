/*
 * Converts the network settings of the SAT device between a TRede and its config XML, in both
 * directions. TRedeW writes only the fields that fit the chosen interface, LAN type and proxy
 * mode; TRedeR reads the whole set whatever the mode. The TRede methods wrap the two for strings
 * and files: loading goes through SetAsXMLString and saving through AsXMLString. The functions at
 * the top map the enumerations to the texts used in the XML.
 */
#include "sat/pcnRede.h"

#include "dfe/pcnConversao.h"
#include "platform/kit/KitStr.h"
#include "platform/kit/KitXmlTexto.h"
#include "sat/KitSATErro.h"
#include "sat/KitSATTexto.h"

namespace pdv::sat {

using namespace pdv::dfe;

// Texts and values are paired by position, here and in the functions below, so both lists must
// keep the same order and length.
std::string TipoInterfaceToStr(TTipoInterface v) { return EnumeradoToStr(v, {"ETHE", "WIFI"}, {infETHE, infWIFI}); }
TTipoInterface StrToTipoInterface(bool& ok, const std::string& s) {
    return StrToEnumerado(ok, s, {"ETHE", "WIFI"}, {infETHE, infWIFI});
}
// No security is the empty text, which suits the optional seg field.
std::string SegSemFioToStr(TSegSemFio v) {
    return EnumeradoToStr(v, {"", "WEP", "WPA", "WPA2", "WPAPERSONAL", "WPAENTERPRISE"},
                          {segNONE, segWEP, segWPA, segWPA2, segWPA_PERSONAL, segWPA_ENTERPRISE});
}
// The enterprise value is listed twice, once for each spelling. Both read as the same mode, so the
// value alone cannot tell which one was used; LerXml keeps the text for that.
TSegSemFio StrToSegSemFio(bool& ok, const std::string& s) {
    // Devices also write the enterprise mode with a hyphen.
    return StrToEnumerado(ok, s, {"", "WEP", "WPA", "WPA2", "WPAPERSONAL", "WPAENTERPRISE", "WPA-ENTERPRISE"},
                          {segNONE, segWEP, segWPA, segWPA2, segWPA_PERSONAL, segWPA_ENTERPRISE, segWPA_ENTERPRISE});
}
std::string TipoLanToStr(TTipoLan v) { return EnumeradoToStr(v, {"DHCP", "PPPoE", "IPFIX"}, {lanDHCP, lanPPPoE, lanIPFIX}); }
TTipoLan StrToTipoLan(bool& ok, const std::string& s) {
    return StrToEnumerado(ok, s, {"DHCP", "PPPoE", "IPFIX"}, {lanDHCP, lanPPPoE, lanIPFIX});
}

bool TRedeW::GerarXml() {
    auto& g = Gerador;
    const auto& r = Rede;
    // Assigns instead of appending, so each call starts a new document.
    g.ArquivoFormatoXML = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    if (g.Opcoes.IdentarXML) g.ArquivoFormatoXML += "\r\n";
    g.wGrupo("config");
    g.wCampo(tcStr, "C01", "tipoInter", 1, 4, 1, TipoInterfaceToStr(r.tipoInter),
             "Tipo de interface de rede utilizada pelo Equipamento");
    if (r.tipoInter == infWIFI) {
        g.wCampo(tcStr, "C02", "SSID", 1, 32, 0, r.SSID, "Nome da rede sem fio do estabelecimento");
        // The mode goes back in the spelling the device wrote it in.
        bool lido = false;
        // The kept text is used only if it still means the current mode. "WPA-ENTERPRISE" goes
        // back with its hyphen, but once the mode is changed to segWPA2 the comparison fails and
        // "WPA2" is written. lido must be tested after the call that sets it, which the order of
        // the && operands ensures.
        const std::string seg =
            !r.segTexto.empty() && StrToSegSemFio(lido, r.segTexto) == r.seg && lido ? r.segTexto : SegSemFioToStr(r.seg);
        g.wCampo(tcStr, "C03", "seg", 1, 25, 0, seg, "Se a rede sem fio possui algum tipo de segurança");
        g.wCampo(tcStr, "C04", "codigo", 1, 64, 0, r.codigo, "Frase ou chave de acesso à rede sem fio");
    }
    g.wCampo(tcStr, "C05", "tipoLan", 1, 8, 1, TipoLanToStr(r.tipoLan), "Tipo de Rede LAN utilizada");
    // DHCP writes neither block. Values left over from another LAN type stay in the object but do
    // not reach the XML.
    if (r.tipoLan == lanPPPoE) {
        g.wCampo(tcStr, "C11", "usuario", 1, 64, 0, r.usuario, "Se a rede necessitar de usuário para obtenção do endereço IP");
        g.wCampo(tcStr, "C12", "senha", 1, 64, 0, r.senha, "Se a rede necessitar de senha para obtenção do endereço IP");
    } else if (r.tipoLan == lanIPFIX) {
        g.wCampo(tcStr, "C06", "lanIP", 1, 15, 0, r.lanIP, "Endereço IP");
        g.wCampo(tcStr, "C07", "lanMask", 1, 15, 0, r.lanMask, "Máscara de sub-rede");
        g.wCampo(tcStr, "C08", "lanGW", 1, 15, 0, r.lanGW, "Gateway Padrão");
        g.wCampo(tcStr, "C09", "lanDNS1", 1, 15, 0, r.lanDNS1, "DNS preferencial");
        g.wCampo(tcStr, "C10", "lanDNS2", 1, 15, 0, r.lanDNS2, "DNS alternativo");
    }
    g.wCampo(tcInt, "C13", "proxy", 1, 1, 1, r.proxy,
             "0= Não usa proxy, 1= Proxy com configuração, 2= Proxy transparente");
    // Modes 1 and 2 both write the server fields; only 0 leaves them out.
    if (r.proxy > 0) {
        g.wCampo(tcStr, "C14", "proxy_ip", 1, 15, 0, r.proxy_ip, "Endereço IP do Servidor Proxy");
        g.wCampo(tcInt, "C15", "proxy_porta", 1, 5, 0, r.proxy_porta, "Porta TCP do Servidor Proxy");
        g.wCampo(tcStr, "C16", "proxy_user", 1, 64, 0, r.proxy_user, "Se o proxy necessitar de usuário para navegação");
        g.wCampo(tcStr, "C17", "proxy_senha", 1, 64, 0, r.proxy_senha, "Se o proxy necessitar de senha para navegação");
    }
    g.wGrupo("/config");
    return g.ListaDeAlertas.empty();
}

bool TRedeR::LerXml() {
    auto& L = Leitor;
    auto& r = Rede;
    // Cleared first, so nothing from an earlier reading survives.
    r.Clear();
    // A text without a config group leaves the settings cleared and still counts as read.
    if (L.rExtrai(1, "config").empty()) return true;
    auto s = [&](const char* t) { return L.rCampo(tcStr, t).AsString(); };
    auto i = [&](const char* t) { return L.rCampo(tcInt, t).AsInteger(); };
    bool ok = true;
    r.tipoInter = StrToTipoInterface(ok, s("tipoInter"));
    r.SSID = s("SSID");
    // Kept as written, apart from the outer blanks, so that TRedeW::GerarXml can repeat the
    // spelling.
    r.segTexto = Trim(s("seg"));
    r.seg = StrToSegSemFio(ok, r.segTexto);
    r.codigo = s("codigo");
    r.tipoLan = StrToTipoLan(ok, s("tipoLan"));
    r.lanIP = s("lanIP");
    r.lanMask = s("lanMask");
    r.lanGW = s("lanGW");
    r.lanDNS1 = s("lanDNS1");
    r.lanDNS2 = s("lanDNS2");
    r.usuario = s("usuario");
    r.senha = s("senha");
    r.proxy = i("proxy");
    r.proxy_ip = s("proxy_ip");
    r.proxy_porta = i("proxy_porta");
    r.proxy_user = s("proxy_user");
    r.proxy_senha = s("proxy_senha");
    return true;
}

// Returns the text whatever GerarXml answers, so alerts are not visible to the caller.
std::string TRede::AsXMLString() const {
    TRedeW w(*this);
    w.Gerador.Opcoes.IdentarXML = true;
    w.Gerador.Opcoes.TamanhoIdentacao = 3;
    w.GerarXml();
    return w.Gerador.ArquivoFormatoXML;
}

void TRede::SetAsXMLString(const std::string& AValue) {
    // Reads into a separate object and copies it only at the end. If the reading throws, the
    // current settings stay untouched.
    TRede novo;
    TRedeR r(novo);
    r.Leitor.Arquivo = TextoDoXML(AValue);
    try {
        r.LerXml();
    } catch (const std::exception& e) {
        // Gives callers a single exception type for reading failures, with the original message
        // kept at the end.
        throw EKitSATErro(std::string("Configuração de rede inválida: ") + e.what());
    }
    *this = novo;
}

// Either returns true or throws, for an unreadable file as well as for bad content; it never
// returns false.
bool TRede::LoadFromFile(const std::string& AFileName) {
    std::string bytes;
    try {
        bytes = pdv::LerArquivoBytes(AFileName);
    } catch (const std::exception&) {
        throw EKitSATErro("Não foi possível ler o arquivo: " + AFileName);
    }
    // The byte order mark is removed before the text reaches the XML reader.
    SetAsXMLString(pdv::RemoverBOM(bytes));
    return true;
}

// The second parameter has no name and no effect.
bool TRede::SaveToFile(const std::string& AFileName, bool) const {
    std::string xml = AsXMLString();
    // The size is tested first because size() - 2 would wrap around on a shorter text. A line end
    // is added only when the text does not already have one.
    if (xml.size() < 2 || xml.compare(xml.size() - 2, 2, "\r\n") != 0) xml += "\r\n";
    GravarArquivo(AFileName, xml);
    return true;
}

}  // namespace pdv::sat
