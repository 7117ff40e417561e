#pragma once
// Network configuration of a SAT device: the "config" document sent with the
// command that configures the device's network interface.

#include <string>

#include "dfe/pcnGerador.h"
#include "dfe/pcnLeitor.h"

namespace pdv::sat {

enum TTipoInterface : std::uint8_t { infETHE, infWIFI };
enum TSegSemFio : std::uint8_t { segNONE, segWEP, segWPA, segWPA2, segWPA_PERSONAL, segWPA_ENTERPRISE };
enum TTipoLan : std::uint8_t { lanDHCP, lanPPPoE, lanIPFIX };

std::string TipoInterfaceToStr(TTipoInterface v);
TTipoInterface StrToTipoInterface(bool& ok, const std::string& s);
std::string SegSemFioToStr(TSegSemFio v);
TSegSemFio StrToSegSemFio(bool& ok, const std::string& s);
std::string TipoLanToStr(TTipoLan v);
TTipoLan StrToTipoLan(bool& ok, const std::string& s);

class TRede {
public:
    TTipoInterface tipoInter = infETHE;
    std::string SSID;
    TSegSemFio seg = segNONE;
    std::string segTexto;  // "seg" as read, written back while it still names `seg`
    std::string codigo;  // the wireless pass phrase: a secret, never logged
    TTipoLan tipoLan = lanDHCP;
    std::string lanIP, lanMask, lanGW, lanDNS1, lanDNS2;
    std::string usuario, senha;
    int proxy = 0;  // 0 none, 1 configured proxy, 2 transparent proxy
    std::string proxy_ip;
    int proxy_porta = 0;
    std::string proxy_user, proxy_senha;

    void Clear() { *this = TRede(); }
    // Written indented (3 blanks, CR LF); UTF-8 text.
    std::string AsXMLString() const;
    void SetAsXMLString(const std::string& AValue);
    bool LoadFromFile(const std::string& AFileName);
    bool SaveToFile(const std::string& AFileName, bool ApenasTagsAplicacao = false) const;
};

class TRedeW {
public:
    explicit TRedeW(const TRede& ARede) : Rede(ARede) {}
    pdv::dfe::TGerador Gerador;
    const TRede& Rede;
    pdv::dfe::TGeradorOpcoes& Opcoes() { return Gerador.Opcoes; }
    bool GerarXml();
};

class TRedeR {
public:
    explicit TRedeR(TRede& ARede) : Rede(ARede) {}
    pdv::dfe::TLeitor Leitor;
    TRede& Rede;
    bool LerXml();
};

}  // namespace pdv::sat
