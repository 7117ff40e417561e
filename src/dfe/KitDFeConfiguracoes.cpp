/*
 * Keeps the component's settings in five groups, copies them between configurations and moves them
 * to and from INI text. Setters that concern the TLS facade store the value and pass it on when a
 * facade is attached, which is why Assign and LerIni go through them. Some keys live in the shared
 * DFe and Proxy sections; the others go to the section named by SessaoIni() and are skipped while
 * that name is empty. On loading, the current value is the default, so a missing key changes
 * nothing. The file group also turns its settings into dated, sorted folders and creates them on
 * disk.
 */
#include "dfe/KitDFeConfiguracoes.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <openssl/evp.h>

#include "dfe/KitDFe.Tabela.h"
#include "dfe/KitDFe.h"
#include "dfe/pcnConversao.h"
#include "platform/kit/KitStr.h"

namespace pdv::dfe {

namespace fs = std::filesystem;

namespace {

// An empty path stays empty, because adding the slash would turn it into the root folder.
std::string ComBarra(std::string p) {
    if (!p.empty() && p.back() != '/') p += '/';
    return p;
}

// The section for keys that do not depend on SessaoIni().
const char* const kDFe = "DFe";

// The sizes are compared first because std::equal reads as many characters from b as a has. The
// casts keep accented bytes, which may be negative as char, within what tolower accepts.
bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::string OrdenacaoPathToStr(TTagOrdenacaoPath v) {
    switch (v) {
        case opCNPJ: return "CNPJ";
        case opModelo: return "Modelo";
        case opData: return "Data";
        case opLiteral: return "Literal";
        case opIE: return "IE";
        default: return "(nenhum)";
    }
}

// XORs the text with a stream of SHA-256 blocks derived from the key. Applying it twice with the
// same key gives the text back, so GravarIni and LerIni share this one function. The result can
// hold any byte value, which is why the callers wrap it in Base64 before it goes into an INI line.
std::string EmbaralharComChave(const std::string& texto, const std::string& chave) {
    std::string r = texto;
    unsigned char bloco[32];
    for (std::size_t i = 0; i < r.size(); ++i) {
        // A new block starts every 32 bytes: bytes 0 to 31 use the digest of "chave:0", bytes 32
        // to 63 that of "chave:1". Changing this seed format would make saved passwords
        // unreadable.
        if (i % 32 == 0) {
            std::string semente = chave + ":" + std::to_string(i / 32);
            EVP_Digest(semente.data(), semente.size(), bloco, nullptr, EVP_sha256(), nullptr);
        }
        r[i] = static_cast<char>(r[i] ^ bloco[i % 32]);
    }
    return r;
}

// ---- INI --------------------------------------------------------------------------

void TConfIniFile::SetText(const std::string& texto) {
    // Loading replaces the whole content instead of merging into it. Sections and keys keep the
    // order of the text.
    secoes_.clear();
    std::istringstream in(texto);
    std::string linha;
    while (std::getline(in, linha)) {
        linha = pdv::Trim(linha);
        if (linha.empty() || linha[0] == ';') continue;
        // "[DFe]" has five characters, so the three between the brackets become the section name.
        if (linha.front() == '[' && linha.back() == ']') {
            secoes_.push_back({linha.substr(1, linha.size() - 2), {}});
            continue;
        }
        auto eq = linha.find('=');
        // Lines without "=" and keys before the first section header are dropped, so Text() will
        // not write them back.
        if (eq == std::string::npos || secoes_.empty()) continue;
        // Only the first "=" separates, so a value may contain more of them, as Base64 padding
        // does. The key is trimmed again, while spaces right after the "=" stay in the value.
        secoes_.back().valores.emplace_back(pdv::Trim(linha.substr(0, eq)), linha.substr(eq + 1));
    }
}

// Rebuilds the text from the parsed entries, so comments, blank lines and ignored lines of the
// source are lost. Each section ends with one blank line.
std::string TConfIniFile::Text() const {
    std::string r;
    for (const auto& s : secoes_) {
        r += "[" + s.nome + "]\n";
        for (const auto& [k, v] : s.valores) r += k + "=" + v + "\n";
        r += "\n";
    }
    return r;
}

bool TConfIniFile::ValueExists(const std::string& secao, const std::string& chave) const {
    for (const auto& s : secoes_)
        if (SameText(s.nome, secao))
            for (const auto& kv : s.valores)
                if (SameText(kv.first, chave)) return true;
    return false;
}

// The first match in file order wins, and sections that repeat a name are searched one after the
// other. A key that exists with an empty value returns that empty value, not padrao.
std::string TConfIniFile::ReadString(const std::string& secao, const std::string& chave,
                                     const std::string& padrao) const {
    for (const auto& s : secoes_)
        if (SameText(s.nome, secao))
            for (const auto& kv : s.valores)
                if (SameText(kv.first, chave)) return kv.second;
    return padrao;
}

// The whole value must be an integer. "12" gives 12, while "12x", an empty value and a number too
// large for int give padrao.
int TConfIniFile::ReadInteger(const std::string& secao, const std::string& chave, int padrao) const {
    std::string v = pdv::Trim(ReadString(secao, chave, ""));
    try {
        std::size_t n = 0;
        int r = std::stoi(v, &n);
        return n == v.size() ? r : padrao;
    } catch (...) {
        return padrao;
    }
}

// Any number other than 0 counts as true. A word such as "true" is not a number and so yields the
// default.
bool TConfIniFile::ReadBool(const std::string& secao, const std::string& chave, bool padrao) const {
    return ReadInteger(secao, chave, padrao ? 1 : 0) != 0;
}

// Replaces the value of an existing key in place, keeping its position and spelling, and appends
// the key otherwise. Keys the program does not know about therefore survive a save into a loaded
// file.
void TConfIniFile::WriteString(const std::string& secao, const std::string& chave, const std::string& valor) {
    auto s = std::find_if(secoes_.begin(), secoes_.end(), [&](const Secao& x) { return SameText(x.nome, secao); });
    if (s == secoes_.end()) {
        secoes_.push_back({secao, {}});
        // push_back may move the vector's storage, so the iterator is taken again instead of being
        // reused.
        s = secoes_.end() - 1;
    }
    for (auto& kv : s->valores)
        if (SameText(kv.first, chave)) {
            kv.second = valor;
            return;
        }
    s->valores.emplace_back(chave, valor);
}

void TConfIniFile::WriteInteger(const std::string& secao, const std::string& chave, int valor) {
    WriteString(secao, chave, std::to_string(valor));
}

void TConfIniFile::WriteBool(const std::string& secao, const std::string& chave, bool valor) {
    WriteString(secao, chave, valor ? "1" : "0");
}

// ---- general --------------------------------------------------------------------------

namespace {
// The three separate library choices that one overall choice stands for.
struct Preset {
    TSSLLib lib;
    TSSLCryptLib cry;
    TSSLHttpLib http;
    TSSLXmlSignLib xs;
};
// Read in both directions: SetSSLLib finds a row by lib, CalcularSSLLib by the other three
// columns. A new row must not repeat another row's three choices, or the reverse search would stop
// at the earlier one.
const Preset kPresets[] = {
    {libNone, cryNone, httpNone, xsNone},
    {libOpenSSL, cryOpenSSL, httpOpenSSL, xsLibXml2},
    {libCapicom, cryCapicom, httpWinINet, xsMsXmlCapicom},
    {libCapicomDelphiSoap, cryCapicom, httpIndy, xsMsXmlCapicom},
    {libWinCrypt, cryWinCrypt, httpWinHttp, xsLibXml2},
};
}  // namespace

// Applies the three choices of the matching row. A value without a row, such as libCustom, leaves
// them as they are and is just recorded.
void TGeralConf::SetSSLLib(TSSLLib v) {
    // Each setter below ends in CalcularSSLLib, which would see a half-changed combination and
    // record the wrong library; the flag holds it back until all three are set.
    FAplicandoPreset = true;
    try {
        for (const auto& p : kPresets)
            if (p.lib == v) {
                SetSSLCryptLib(p.cry);
                SetSSLHttpLib(p.http);
                SetSSLXmlSignLib(p.xs);
            }
    } catch (...) {
        // A setter that throws may leave only some of the choices changed, so the library is
        // worked out again from what really took effect. The flag has to be cleared first, or
        // CalcularSSLLib would return at once.
        FAplicandoPreset = false;
        CalcularSSLLib();
        throw;
    }
    FAplicandoPreset = false;
    FSSLLib = v;
}

// cryOpenSSL, httpOpenSSL and xsLibXml2 together give libOpenSSL. Changing just the HTTP choice to
// httpIndy matches no row and gives libCustom.
void TGeralConf::CalcularSSLLib() {
    if (FAplicandoPreset) return;
    for (const auto& p : kPresets)
        if (p.cry == FSSLCryptLib && p.http == FSSLHttpLib && p.xs == FSSLXmlSignLib) {
            FSSLLib = p.lib;
            return;
        }
    FSSLLib = libCustom;
}

// The facade is told first, so if it throws, the field keeps its old value and still describes the
// library in use. The two setters below follow the same order.
void TGeralConf::SetSSLCryptLib(TSSLCryptLib v) {
    if (TDFeSSL* ssl = fpConfiguracoes->SSL()) ssl->SetSSLCryptLib(v);
    FSSLCryptLib = v;
    CalcularSSLLib();
}

void TGeralConf::SetSSLHttpLib(TSSLHttpLib v) {
    if (TDFeSSL* ssl = fpConfiguracoes->SSL()) ssl->SetSSLHttpLib(v);
    FSSLHttpLib = v;
    CalcularSSLLib();
}

void TGeralConf::SetSSLXmlSignLib(TSSLXmlSignLib v) {
    if (TDFeSSL* ssl = fpConfiguracoes->SSL()) ssl->SetSSLXmlSignLib(v);
    FSSLXmlSignLib = v;
    CalcularSSLLib();
}

// The number behind the text that TpEmisToStr gives. GravarIni stores the enum's own value
// instead, so the two must not be mixed.
int TGeralConf::FormaEmissaoCodigo() const { return std::stoi(TpEmisToStr(FormaEmissao)); }

// A custom format needs at least one of the known markers. An empty text, or one without a marker,
// would produce the same alert for every problem, so the default is used instead.
std::string TGeralConf::FormatoAlerta() const {
    const std::string& f = FFormatoAlerta;
    bool temMarca = false;
    for (const char* m : {"%TAGNIVEL%", "%TAG%", "%ID%", "%MSG%", "%DESCRICAO%"})
        if (f.find(m) != std::string::npos) temMarca = true;
    return f.empty() || !temMarca ? "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%." : f;
}

// The library choices go through their setters so that this object's facade follows them and
// FSSLLib is worked out again.
void TGeralConf::Assign(const TGeralConf& o) {
    SetSSLCryptLib(o.FSSLCryptLib);
    SetSSLHttpLib(o.FSSLHttpLib);
    SetSSLXmlSignLib(o.FSSLXmlSignLib);
    IdentarXML = o.IdentarXML;
    FormaEmissao = o.FormaEmissao;
    Salvar = o.Salvar;
    ExibirErroSchema = o.ExibirErroSchema;
    FFormatoAlerta = o.FFormatoAlerta;
    RetirarAcentos = o.RetirarAcentos;
    RetirarEspacos = o.RetirarEspacos;
    ValidarDigest = o.ValidarDigest;
}

// The library choices belong to the shared section and are written even when SessaoIni() is empty.
void TGeralConf::GravarIni(TConfIniFile& ini) const {
    ini.WriteInteger(kDFe, "SSLCryptLib", FSSLCryptLib);
    ini.WriteInteger(kDFe, "SSLHttpLib", FSSLHttpLib);
    ini.WriteInteger(kDFe, "SSLXmlSignLib", FSSLXmlSignLib);
    const std::string& s = fpConfiguracoes->SessaoIni();
    if (s.empty()) return;
    ini.WriteInteger(s, "FormaEmissao", FormaEmissao);
    ini.WriteBool(s, "SalvarGer", Salvar);
    ini.WriteBool(s, "ExibirErroSchema", ExibirErroSchema);
    ini.WriteBool(s, "RetirarAcentos", RetirarAcentos);
    ini.WriteBool(s, "RetirarEspacos", RetirarEspacos);
    ini.WriteBool(s, "IdentarXML", IdentarXML);
    ini.WriteBool(s, "ValidarDigest", ValidarDigest);
    ini.WriteString(s, "FormatoAlerta", FFormatoAlerta);
}

void TGeralConf::LerIni(const TConfIniFile& ini) {
    // Between these three calls FSSLLib may briefly be libCustom; the last call settles it from
    // the complete combination.
    SetSSLCryptLib(static_cast<TSSLCryptLib>(ini.ReadInteger(kDFe, "SSLCryptLib", FSSLCryptLib)));
    SetSSLHttpLib(static_cast<TSSLHttpLib>(ini.ReadInteger(kDFe, "SSLHttpLib", FSSLHttpLib)));
    SetSSLXmlSignLib(static_cast<TSSLXmlSignLib>(ini.ReadInteger(kDFe, "SSLXmlSignLib", FSSLXmlSignLib)));
    const std::string& s = fpConfiguracoes->SessaoIni();
    if (s.empty()) return;
    // The file holds the enum's number as GravarIni wrote it, so reordering the enum's members
    // would change the meaning of files already saved.
    FormaEmissao = static_cast<TKitTipoEmissao>(ini.ReadInteger(s, "FormaEmissao", FormaEmissao));
    Salvar = ini.ReadBool(s, "SalvarGer", Salvar);
    ExibirErroSchema = ini.ReadBool(s, "ExibirErroSchema", ExibirErroSchema);
    RetirarAcentos = ini.ReadBool(s, "RetirarAcentos", RetirarAcentos);
    RetirarEspacos = ini.ReadBool(s, "RetirarEspacos", RetirarEspacos);
    IdentarXML = ini.ReadBool(s, "IdentarXML", IdentarXML);
    ValidarDigest = ini.ReadBool(s, "ValidarDigest", ValidarDigest);
    FFormatoAlerta = ini.ReadString(s, "FormatoAlerta", FFormatoAlerta);
}

// ---- web services ----------------------------------------------------------------------

void TWebServicesConf::SetUF(const std::string& v) {
    // An unknown UF is ignored without an error and both fields keep their earlier values, so the
    // text and its numeric code cannot drift apart.
    int c = UFToCUF(v);
    if (c <= 0) return;
    FUF = v;
    FUFCodigo = c;
}

int TWebServicesConf::AmbienteCodigo() const { return std::stoi(TpAmbToStr(Ambiente)); }

void TWebServicesConf::SetSSLType(TSSLType v) {
    FSSLType = v;
    if (TDFeSSL* ssl = fpConfiguracoes->SSL()) ssl->SSLType = v;
}

// Passed to the facade on every call, even when the value has not changed; SetSSLType does the
// same.
void TWebServicesConf::SetTimeOut(int v) {
    FTimeOut = v;
    if (TDFeSSL* ssl = fpConfiguracoes->SSL()) ssl->TimeOut = v;
}

void TWebServicesConf::SetTimeOutPorThread(bool v) {
    // An unchanged value returns before the facade is touched, here and in the proxy setters
    // below.
    if (v == FTimeOutPorThread) return;
    FTimeOutPorThread = v;
    if (TDFeSSL* ssl = fpConfiguracoes->SSL()) ssl->TimeOutPorThread = v;
}

void TWebServicesConf::SetProxyHost(const std::string& v) {
    if (v == FProxyHost) return;
    FProxyHost = v;
    if (TDFeSSL* ssl = fpConfiguracoes->SSL()) ssl->ProxyHost = v;
}

void TWebServicesConf::SetProxyPort(const std::string& v) {
    if (v == FProxyPort) return;
    FProxyPort = v;
    if (TDFeSSL* ssl = fpConfiguracoes->SSL()) ssl->ProxyPort = v;
}

void TWebServicesConf::SetProxyUser(const std::string& v) {
    if (v == FProxyUser) return;
    FProxyUser = v;
    if (TDFeSSL* ssl = fpConfiguracoes->SSL()) ssl->ProxyUser = v;
}

void TWebServicesConf::SetProxyPass(const std::string& v) {
    // A false result from Definir ends the setter before the facade is told.
    if (!FProxyPass.Definir(v)) return;
    if (TDFeSSL* ssl = fpConfiguracoes->SSL()) ssl->SetProxyPass(v);
}

void TWebServicesConf::SetArquivoCA(const std::string& v) {
    FArquivoCA = v;
    if (TDFeSSL* ssl = fpConfiguracoes->SSL()) ssl->ArquivoCA = v;
}

void TWebServicesConf::SetPastaCA(const std::string& v) {
    FPastaCA = v;
    if (TDFeSSL* ssl = fpConfiguracoes->SSL()) ssl->PastaCA = v;
}

// Gives empty text for a blank name, a missing file and an empty file alike. LerParams takes that
// as the sign to use the table carried in the program.
std::string TWebServicesConf::LerParamsArquivo() const {
    const std::string nome = pdv::Trim(fpConfiguracoes->Arquivos().IniServicos());
    std::error_code ec;
    if (nome.empty() || !fs::is_regular_file(nome, ec)) return "";
    std::ifstream in(nome, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string TWebServicesConf::LerParamsRecurso() const { return LerRecursoPrograma(ResourceName); }

// Refills Params with one entry per line, replacing what was there. Unlike TKitDFe::LerParamsIni,
// an existing but empty file falls back to the built-in table here.
void TWebServicesConf::LerParams() {
    std::string texto = LerParamsArquivo();
    if (texto.empty()) texto = LerParamsRecurso();
    Params.clear();
    std::istringstream in(texto);
    std::string linha;
    while (std::getline(in, linha)) {
        // getline splits at the line feed only, so files with Windows line ends would otherwise
        // keep a carriage return at the end of every entry.
        if (!linha.empty() && linha.back() == '\r') linha.pop_back();
        Params.push_back(linha);
    }
}

// Values the facade needs are passed through their setters, the others are copied directly. Params
// is copied as it stands, without reading the source's table again.
void TWebServicesConf::Assign(const TWebServicesConf& o) {
    ResourceName = o.ResourceName;
    SetSSLType(o.FSSLType);
    SetTimeOut(o.FTimeOut);
    SetTimeOutPorThread(o.FTimeOutPorThread);
    TimeZoneConf = o.TimeZoneConf;
    Visualizar = o.Visualizar;
    SetUF(o.FUF);
    Ambiente = o.Ambiente;
    SetProxyHost(o.FProxyHost);
    SetProxyPort(o.FProxyPort);
    SetProxyUser(o.FProxyUser);
    SetProxyPass(o.ProxyPass());
    SetArquivoCA(o.FArquivoCA);
    SetPastaCA(o.FPastaCA);
    AguardarConsultaRet = o.AguardarConsultaRet;
    SetTentativas(o.FTentativas);
    SetIntervaloTentativas(o.FIntervaloTentativas);
    AjustaAguardaConsultaRet = o.AjustaAguardaConsultaRet;
    Salvar = o.Salvar;
    Params = o.Params;
    QuebradeLinha = o.QuebradeLinha;
}

// UF, the time zone and the proxy go to shared sections, so they are written before the test on
// SessaoIni().
void TWebServicesConf::GravarIni(TConfIniFile& ini) const {
    ini.WriteString(kDFe, "UF", FUF);
    ini.WriteInteger(kDFe, "TimeZone.Modo", TimeZoneConf.ModoDeteccao);
    ini.WriteString(kDFe, "TimeZone.Str", TimeZoneConf.TimeZoneStr);
    ini.WriteString("Proxy", "Servidor", FProxyHost);
    ini.WriteString("Proxy", "Porta", FProxyPort);
    ini.WriteString("Proxy", "Usuario", FProxyUser);
    const std::string& chave = fpConfiguracoes->ChaveCryptINI;
    // The password is written only when there is a key to scramble it with. Without one, a "Senha"
    // entry already in the INI object is left as it was. Base64 keeps the scrambled bytes on one
    // line, since a raw line feed among them would split the entry on the next load.
    if (!chave.empty())
        ini.WriteString("Proxy", "Senha", CodificarBase64(EmbaralharComChave(ProxyPass(), chave)));
    const std::string& s = fpConfiguracoes->SessaoIni();
    if (s.empty()) return;
    ini.WriteInteger(s, "Ambiente", Ambiente);
    ini.WriteBool(s, "SalvarWS", Salvar);
    ini.WriteBool(s, "TimeoutPorThread", FTimeOutPorThread);
    ini.WriteBool(s, "Visualizar", Visualizar);
    ini.WriteBool(s, "AjustaAguardaConsultaRet", AjustaAguardaConsultaRet);
    ini.WriteInteger(s, "Timeout", FTimeOut);
    ini.WriteInteger(s, "AguardarConsultaRet", static_cast<int>(AguardarConsultaRet));
    ini.WriteInteger(s, "IntervaloTentativas", static_cast<int>(FIntervaloTentativas));
    ini.WriteInteger(s, "Tentativas", FTentativas);
    ini.WriteInteger(s, "SSLType", FSSLType);
    ini.WriteString(s, "QuebradeLinha", QuebradeLinha);
}

void TWebServicesConf::LerIni(const TConfIniFile& ini) {
    SetUF(ini.ReadString(kDFe, "UF", FUF));
    TimeZoneConf.ModoDeteccao =
        static_cast<TTimeZoneModoDeteccao>(ini.ReadInteger(kDFe, "TimeZone.Modo", TimeZoneConf.ModoDeteccao));
    TimeZoneConf.TimeZoneStr = ini.ReadString(kDFe, "TimeZone.Str", TimeZoneConf.TimeZoneStr);
    SetProxyHost(ini.ReadString("Proxy", "Servidor", FProxyHost));
    SetProxyPort(ini.ReadString("Proxy", "Porta", FProxyPort));
    SetProxyUser(ini.ReadString("Proxy", "Usuario", FProxyUser));
    // Undoes GravarIni's steps in reverse order: Base64 first, then the XOR. With no key set, the
    // decoded text is itself taken as the password. A missing entry leaves the current password in
    // place.
    if (ini.ValueExists("Proxy", "Senha")) {
        std::string v = DecodificarBase64(ini.ReadString("Proxy", "Senha", ""));
        const std::string& chave = fpConfiguracoes->ChaveCryptINI;
        SetProxyPass(chave.empty() ? v : EmbaralharComChave(v, chave));
    }
    const std::string& s = fpConfiguracoes->SessaoIni();
    if (s.empty()) return;
    int amb = ini.ReadInteger(s, "Ambiente", Ambiente);
    // Only 0 and 1 are accepted. Text that is not a number does not end up here, because
    // ReadInteger then returns the current value. When this throws, the UF, time zone and proxy
    // read above are already in effect, while the settings below keep their old values.
    if (amb < 0 || amb > 1) throw EKitException(std::to_string(amb) + "não é valor válido para Ambiente");
    Ambiente = static_cast<TKitTipoAmbiente>(amb);
    Salvar = ini.ReadBool(s, "SalvarWS", Salvar);
    SetTimeOutPorThread(ini.ReadBool(s, "TimeoutPorThread", FTimeOutPorThread));
    Visualizar = ini.ReadBool(s, "Visualizar", Visualizar);
    AjustaAguardaConsultaRet = ini.ReadBool(s, "AjustaAguardaConsultaRet", AjustaAguardaConsultaRet);
    SetTimeOut(ini.ReadInteger(s, "Timeout", FTimeOut));
    // The INI helpers work with int, so the unsigned waits are cast here and cast the other way in
    // GravarIni; a value written there comes back the same.
    AguardarConsultaRet = static_cast<unsigned>(ini.ReadInteger(s, "AguardarConsultaRet", static_cast<int>(AguardarConsultaRet)));
    SetIntervaloTentativas(static_cast<unsigned>(ini.ReadInteger(s, "IntervaloTentativas", static_cast<int>(FIntervaloTentativas))));
    SetTentativas(ini.ReadInteger(s, "Tentativas", FTentativas));
    SetSSLType(static_cast<TSSLType>(ini.ReadInteger(s, "SSLType", FSSLType)));
    QuebradeLinha = ini.ReadString(s, "QuebradeLinha", QuebradeLinha);
}

// ---- certificate ---------------------------------------------------------------------------

void TCertificadosConf::SetDadosPFX(const std::string& v) {
    if (v == FDadosPFX) return;
    FDadosPFX = v;
    if (TDFeSSL* ssl = fpConfiguracoes->SSL()) ssl->SetDadosPFX(v);
}

// The facade receives the password on every call, whatever Definir returns, which differs from
// SetProxyPass.
void TCertificadosConf::SetSenha(const std::string& v) {
    FSenha.Definir(v);
    if (TDFeSSL* ssl = fpConfiguracoes->SSL()) ssl->SetSenha(v);
}

// Spaces are removed and letters raised before comparing, so "12 ab 3f" and "12AB3F" count as the
// same serial number and the facade is not told twice.
void TCertificadosConf::SetNumeroSerie(const std::string& v) {
    std::string s;
    for (char c : v)
        if (c != ' ') s += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    s = pdv::Trim(s);
    if (s == FNumeroSerie) return;
    FNumeroSerie = s;
    if (TDFeSSL* ssl = fpConfiguracoes->SSL()) ssl->SetNumeroSerie(s);
}

void TCertificadosConf::SetArquivoPFX(const std::string& v) {
    if (v == FArquivoPFX) return;
    FArquivoPFX = v;
    if (TDFeSSL* ssl = fpConfiguracoes->SSL()) ssl->SetArquivoPFX(v);
}

void TCertificadosConf::SetURLPFX(const std::string& v) {
    if (v == FURLPFX) return;
    FURLPFX = v;
    if (TDFeSSL* ssl = fpConfiguracoes->SSL()) ssl->SetURLPFX(v);
}

// Everything the facade uses goes through the setters, so a facade attached to this configuration
// switches to the copied certificate too.
void TCertificadosConf::Assign(const TCertificadosConf& o) {
    SetDadosPFX(o.FDadosPFX);
    SetSenha(o.Senha());
    SetNumeroSerie(o.FNumeroSerie);
    SetArquivoPFX(o.FArquivoPFX);
    SetURLPFX(o.FURLPFX);
    VerificarValidade = o.VerificarValidade;
}

// All of these keys sit in the shared section, so the certificate is saved even when SessaoIni()
// is empty. The PFX data is binary, hence the Base64. As with the proxy, the password is written
// only when ChaveCryptINI is set.
void TCertificadosConf::GravarIni(TConfIniFile& ini) const {
    ini.WriteString(kDFe, "URLPFX", FURLPFX);
    ini.WriteString(kDFe, "ArquivoPFX", FArquivoPFX);
    ini.WriteString(kDFe, "NumeroSerie", FNumeroSerie);
    ini.WriteString(kDFe, "DadosPFX", CodificarBase64(FDadosPFX));
    const std::string& chave = fpConfiguracoes->ChaveCryptINI;
    if (!chave.empty()) ini.WriteString(kDFe, "Senha", CodificarBase64(EmbaralharComChave(Senha(), chave)));
    ini.WriteBool(kDFe, "VerificarValidade", VerificarValidade);
}

void TCertificadosConf::LerIni(const TConfIniFile& ini) {
    SetURLPFX(ini.ReadString(kDFe, "URLPFX", FURLPFX));
    SetArquivoPFX(ini.ReadString(kDFe, "ArquivoPFX", FArquivoPFX));
    SetNumeroSerie(ini.ReadString(kDFe, "NumeroSerie", FNumeroSerie));
    // Checked for existence first, because the default is an empty text and a missing key would
    // otherwise replace the data already loaded.
    if (ini.ValueExists(kDFe, "DadosPFX")) SetDadosPFX(DecodificarBase64(ini.ReadString(kDFe, "DadosPFX", "")));
    if (ini.ValueExists(kDFe, "Senha")) {
        std::string v = DecodificarBase64(ini.ReadString(kDFe, "Senha", ""));
        const std::string& chave = fpConfiguracoes->ChaveCryptINI;
        // The same rule as for the proxy password: without a key the decoded text is used as it
        // is.
        SetSenha(chave.empty() ? v : EmbaralharComChave(v, chave));
    }
    VerificarValidade = ini.ReadBool(kDFe, "VerificarValidade", VerificarValidade);
}

// ---- files ------------------------------------------------------------------------------------

std::string TArquivosConf::PathSalvar() const {
    // A blank setting means the Docs folder beside the program. The default is worked out on each
    // call and not stored, so the field stays blank.
    std::string p = pdv::Trim(FPathSalvar);
    return ComBarra(p.empty() ? PastaDoPrograma() + "Docs" : p);
}

std::string TArquivosConf::PathSchemas() const {
    std::string p = pdv::Trim(FPathSchemas);
    return ComBarra(p.empty() ? PastaDoPrograma() + "Schemas" : p);
}

// Without a name of its own the file follows ResourceName, so changing that also changes which
// file is looked for.
std::string TArquivosConf::IniServicos() const {
    return FIniServicos.empty() ? PastaDoPrograma() + fpConfiguracoes->WebServices().ResourceName + ".ini"
                                : FIniServicos;
}

// Separation by day needs separation by month, so switching the month off takes the day with it.
// SetSepararPorDia keeps the same rule from the other side, and GetPath relies on it by adding the
// day only inside the month branch.
void TArquivosConf::SetSepararPorMes(bool v) {
    FSepararPorMes = v;
    if (!v) FSepararPorDia = false;
}

void TArquivosConf::SetSepararPorDia(bool v) {
    FSepararPorDia = v;
    if (v) FSepararPorMes = true;
}

// Builds a folder path level by level, creates it and returns it. With base "/d", separation by
// CNPJ, year and month, and the literal "NFe", a document of March 2024 from CNPJ 123 goes to
// "/d/123/2024/03/NFe". The result has no trailing slash when the last level added a name.
std::string TArquivosConf::GetPath(const std::string& APath, const std::string& ALiteral, const std::string& CNPJ,
                                   const std::string& IE, TDateTime Data, const std::string& ModeloDescr) {
    std::string dir = pdv::Trim(APath).empty() ? PathSalvar() : pdv::Trim(APath);
    // The order is derived from the flags only while the list is empty and is then kept for later
    // calls. A list filled beforehand therefore wins over the flags.
    if (OrdenacaoPath.empty()) {
        if (SepararPorCNPJ) OrdenacaoPath.push_back(opCNPJ);
        if (SepararPorIE) OrdenacaoPath.push_back(opIE);
        if (SepararPorModelo) OrdenacaoPath.push_back(opModelo);
        if (SepararPorAno || FSepararPorMes || FSepararPorDia) OrdenacaoPath.push_back(opData);
        if (AdicionarLiteral) OrdenacaoPath.push_back(opLiteral);
    }
    for (TTagOrdenacaoPath item : OrdenacaoPath) {
        // Adds a slash only where one is missing, so a level that contributed nothing, such as an
        // empty IE, leaves no doubled separator.
        dir = ComBarra(dir);
        switch (item) {
            case opCNPJ: {
                // Punctuation is dropped so that formatted and plain numbers lead to the same
                // folder. If no digits remain, the CNPJ of the certificate is used when a facade
                // is attached.
                std::string d = OnlyNumber(CNPJ);
                if (d.empty() && fpConfiguracoes->SSL()) d = OnlyNumber(fpConfiguracoes->SSL()->CertCNPJ());
                dir += d;
                break;
            }
            case opModelo: {
                // An empty description falls back to the owner's model name, if there is an owner.
                std::string m = ModeloDescr;
                if (m.empty() && fpConfiguracoes->Owner()) m = fpConfiguracoes->Owner()->GetNomeModeloDFe();
                dir += m;
                break;
            }
            case opData: {
                // A date of 0 means not given, so the current date is used.
                DateTimeParts p = DecodeDateTime(Data == 0 ? Now() : Data);
                char b[8];
                if (SepararPorAno) {
                    std::snprintf(b, sizeof b, "%04d", p.year);
                    dir += b;
                }
                if (FSepararPorMes) {
                    // With the year as its own level, March 2024 gives "2024/03"; without it, year
                    // and month join as "202403" so that equal months of different years stay
                    // apart. The day, when wanted, adds one more level, as in "2024/03/05".
                    if (SepararPorAno) {
                        std::snprintf(b, sizeof b, "%02d", p.month);
                        dir = ComBarra(dir) + b;
                    } else {
                        std::snprintf(b, sizeof b, "%04d%02d", p.year, p.month);
                        dir += b;
                    }
                    if (FSepararPorDia) {
                        std::snprintf(b, sizeof b, "%02d", p.day);
                        dir = ComBarra(dir) + b;
                    }
                }
                break;
            }
            case opLiteral: {
                // ComBarra has just ended dir with a slash, which is cut here to compare the tail.
                // A base path that already ends with the literal does not get it a second time.
                std::string semBarra = dir.substr(0, dir.size() - 1);
                if (!ALiteral.empty() &&
                    (semBarra.size() < ALiteral.size() ||
                     semBarra.compare(semBarra.size() - ALiteral.size(), ALiteral.size(), ALiteral) != 0))
                    dir += ALiteral;
                break;
            }
            case opIE: dir += OnlyNumber(IE); break;
            default: break;
        }
    }
    // Asking for a path has an effect on disk: the folder is created here if it is missing.
    CriarPastaPrivada(dir);
    return dir;
}

// Puts an optional level for the sender's name under the download folder and leaves the other
// levels to GetPath, with "Down" as the literal.
std::string TArquivosConf::GetPathDownload(const std::string& xNome, const std::string& CNPJ, const std::string& IE,
                                           TDateTime Data) {
    // The default is stored and not just used, so a later GravarIni saves it as the download path.
    if (DownloadDFe.PathDownload.empty()) DownloadDFe.PathDownload = PathSalvar();
    std::string base = DownloadDFe.PathDownload;
    if (DownloadDFe.SepararPorNome && !xNome.empty()) {
        std::string nome;
        // Keeps only letters and digits, so "A/B 1" becomes "AB1" and a slash in the name cannot
        // open an extra folder level.
        for (char c : xNome)
            if (std::isalnum(static_cast<unsigned char>(c))) nome += c;
        base = ComBarra(base) + nome;
    }
    return GetPath(base, "Down", CNPJ, IE, Data);
}

// Uses the same base as GetPathDownload but with the literal "Evento", and can add a last level
// named after the event type.
std::string TArquivosConf::GetPathDownloadEvento(TKitTipoEvento tipoEvento, const std::string& xNome,
                                                 const std::string& CNPJ, const std::string& IE, TDateTime Data) {
    if (DownloadDFe.PathDownload.empty()) DownloadDFe.PathDownload = PathSalvar();
    std::string base = DownloadDFe.PathDownload;
    if (DownloadDFe.SepararPorNome && !xNome.empty()) {
        std::string nome;
        for (char c : xNome)
            if (std::isalnum(static_cast<unsigned char>(c))) nome += c;
        base = ComBarra(base) + nome;
    }
    std::string dir = GetPath(base, "Evento", CNPJ, IE, Data);
    if (AdicionarLiteral) {
        dir = ComBarra(dir) + TpEventoToDescStr(tipoEvento);
        // GetPath created the folders only down to its own result, so the event level added here
        // needs a call of its own.
        CriarPastaPrivada(dir);
    }
    return dir;
}

void TArquivosConf::Assign(const TArquivosConf& o) {
    FPathSalvar = o.FPathSalvar;
    FPathSchemas = o.FPathSchemas;
    FIniServicos = o.FIniServicos;
    Salvar = o.Salvar;
    AdicionarLiteral = o.AdicionarLiteral;
    SepararPorCNPJ = o.SepararPorCNPJ;
    SepararPorIE = o.SepararPorIE;
    SepararPorModelo = o.SepararPorModelo;
    SepararPorAno = o.SepararPorAno;
    // Month and day are copied directly instead of through their setters, as the source already
    // keeps the rule that the day implies the month.
    FSepararPorMes = o.FSepararPorMes;
    FSepararPorDia = o.FSepararPorDia;
    OrdenacaoPath.clear();
    for (auto i : o.OrdenacaoPath) OrdenacaoPath.push_back(i);
    DownloadDFe = o.DownloadDFe;
}

// Writes the fields and not what PathSalvar() or PathSchemas() return, so a blank path stays blank
// in the file and goes on following the program's folder. OrdenacaoPath is not saved, and LerIni
// leaves it unchanged.
void TArquivosConf::GravarIni(TConfIniFile& ini) const {
    const std::string& s = fpConfiguracoes->SessaoIni();
    if (s.empty()) return;
    ini.WriteString(s, "PathSalvar", FPathSalvar);
    ini.WriteString(s, "PathSchemas", FPathSchemas);
    ini.WriteString(s, "IniServicos", FIniServicos);
    ini.WriteBool(s, "SalvarArq", Salvar);
    ini.WriteBool(s, "AdicionarLiteral", AdicionarLiteral);
    ini.WriteBool(s, "SepararPorCNPJ", SepararPorCNPJ);
    ini.WriteBool(s, "SepararPorIE", SepararPorIE);
    ini.WriteBool(s, "SepararPorModelo", SepararPorModelo);
    ini.WriteBool(s, "SepararPorAno", SepararPorAno);
    ini.WriteBool(s, "SepararPorMes", FSepararPorMes);
    ini.WriteBool(s, "SepararPorDia", FSepararPorDia);
    ini.WriteString(s, "Download.PathDownload", DownloadDFe.PathDownload);
    ini.WriteBool(s, "Download.SepararPorNome", DownloadDFe.SepararPorNome);
}

void TArquivosConf::LerIni(const TConfIniFile& ini) {
    const std::string& s = fpConfiguracoes->SessaoIni();
    if (s.empty()) return;
    FPathSalvar = ini.ReadString(s, "PathSalvar", FPathSalvar);
    FPathSchemas = ini.ReadString(s, "PathSchemas", FPathSchemas);
    FIniServicos = ini.ReadString(s, "IniServicos", FIniServicos);
    Salvar = ini.ReadBool(s, "SalvarArq", Salvar);
    AdicionarLiteral = ini.ReadBool(s, "AdicionarLiteral", AdicionarLiteral);
    SepararPorCNPJ = ini.ReadBool(s, "SepararPorCNPJ", SepararPorCNPJ);
    SepararPorIE = ini.ReadBool(s, "SepararPorIE", SepararPorIE);
    SepararPorModelo = ini.ReadBool(s, "SepararPorModelo", SepararPorModelo);
    SepararPorAno = ini.ReadBool(s, "SepararPorAno", SepararPorAno);
    // The month must be read before the day. A file with month 0 and day 1 then ends with both on,
    // because the day switches the month back on; in the other order, both would end up off.
    SetSepararPorMes(ini.ReadBool(s, "SepararPorMes", FSepararPorMes));
    SetSepararPorDia(ini.ReadBool(s, "SepararPorDia", FSepararPorDia));
    DownloadDFe.PathDownload = ini.ReadString(s, "Download.PathDownload", DownloadDFe.PathDownload);
    DownloadDFe.SepararPorNome = ini.ReadBool(s, "Download.SepararPorNome", DownloadDFe.SepararPorNome);
}

// ---- technical responsible -------------------------------------------------------------------------

void TRespTecConf::Assign(const TRespTecConf& o) {
    IdCSRT = o.IdCSRT;
    SetCSRT(o.CSRT());
}

// Writes only the identifier. The CSRT itself is not put in the file here, though LerIni accepts
// one that is found there.
void TRespTecConf::GravarIni(TConfIniFile& ini) const {
    const std::string& s = fpConfiguracoes->SessaoIni();
    if (!s.empty()) ini.WriteInteger(s, "IdCSRT", IdCSRT);
}

void TRespTecConf::LerIni(const TConfIniFile& ini) {
    const std::string& s = fpConfiguracoes->SessaoIni();
    if (s.empty()) return;
    IdCSRT = ini.ReadInteger(s, "IdCSRT", IdCSRT);
    // Without the existence test a missing key would replace the current CSRT with an empty one.
    if (ini.ValueExists(s, "CSRT")) SetCSRT(ini.ReadString(s, "CSRT", ""));
}

// ---- the configuration -------------------------------------------------------------------------------

TConfiguracoes::TConfiguracoes(TKitDFe* AOwner, TDFeSSL* ASSL) : FOwner(AOwner), FSSL(ASSL) {
    // Each group receives this configuration and reaches the facade, SessaoIni() and the other
    // groups through it.
    FPGeral = std::make_unique<TGeralConf>(this);
    FPWebServices = std::make_unique<TWebServicesConf>(this);
    FPCertificados = std::make_unique<TCertificadosConf>(this);
    FPArquivos = std::make_unique<TArquivosConf>(this);
    FPRespTec = std::make_unique<TRespTecConf>(this);
}

TConfiguracoes::~TConfiguracoes() = default;

// Copies the settings of the five groups only. The owner, the facade, SessaoIni() and
// ChaveCryptINI of this object stay as they are, and its own facade receives the copied values
// through the setters.
void TConfiguracoes::Assign(const TConfiguracoes& o) {
    FPGeral->Assign(*o.FPGeral);
    FPWebServices->Assign(*o.FPWebServices);
    FPCertificados->Assign(*o.FPCertificados);
    FPArquivos->Assign(*o.FPArquivos);
    FPRespTec->Assign(*o.FPRespTec);
}

// All groups write into the same INI object. SessaoIni() and ChaveCryptINI should hold the same
// values as at the later load, or the keys will be looked for in another section and the passwords
// will not unscramble.
void TConfiguracoes::GravarIni(TConfIniFile& ini) const {
    FPGeral->GravarIni(ini);
    FPWebServices->GravarIni(ini);
    FPCertificados->GravarIni(ini);
    FPArquivos->GravarIni(ini);
    FPRespTec->GravarIni(ini);
}

// An invalid Ambiente makes the second call throw. The general settings are then already loaded,
// while the certificate, file and technical responsible groups are not read at all.
void TConfiguracoes::LerIni(const TConfIniFile& ini) {
    FPGeral->LerIni(ini);
    FPWebServices->LerIni(ini);
    FPCertificados->LerIni(ini);
    FPArquivos->LerIni(ini);
    FPRespTec->LerIni(ini);
}

void TConfiguracoes::LerParams(const std::string& NomeArquivo) {
    std::error_code ec;
    if (!fs::is_regular_file(NomeArquivo, ec))
        throw EKitDFeException("Arquivo de Parâmetro não encontrado: " + NomeArquivo);
    FPWebServices->Params.clear();
}

}  // namespace pdv::dfe
