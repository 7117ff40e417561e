/*
 * Derives, copies and persists the NF-e settings, and works out the folders where documents,
 * invalidations and events are filed. Assign, GravarIni and LerIni run the base class part first
 * and then handle the fields added here, all under one INI section. Values with a derived form
 * pass through their setters on copy and on load, so the derived form follows. The constructor at
 * the end installs the two settings objects that the typed accessors of the configuration rely on.
 */
#include "nfe_componente/KitNFeConfiguracoes.h"

#include <cstdio>

#include "dfe/KitDFe.h"
#include "platform/kit/KitStr.h"

namespace pdv::dfe {

namespace {

// One INI section serves both the general and the file settings, so a new key must not clash with
// one of the other class.
const char* const kNFe = "NFe";

}  // namespace

// Keeps the enum and the numeric code in step: NFC-e gives 65, and whatever else is passed gives
// 55.
void TGeralConfNFe::SetModeloDF(TpcnModeloDF v) {
    FModeloDF = v;
    FModeloDFCodigo = v == pdv::nfe::moNFCe ? 65 : 55;
}

void TGeralConfNFe::SetIdCSC(const std::string& v) {
    // Besides saving work, this leaves an id that was never set empty: loading an INI without the
    // key passes "" here, which would otherwise turn into "000000".
    if (v == FIdCSC) return;
    // Six digits, zero-padded; anything not a number counts as 0.
    long n = 0;
    const std::string t = pdv::Trim(v);
    // Nine digits at most keeps std::stol in range even where long has 32 bits (999999999 is below
    // 2147483647).
    bool numero = !t.empty() && t.size() <= 9 && t.find_first_not_of("0123456789") == std::string::npos;
    if (numero) n = std::stol(t);
    char b[16];
    // The width of six is a minimum: " 12 " gives "000012", while "1234567" keeps its seven
    // digits.
    std::snprintf(b, sizeof b, "%06ld", n);
    FIdCSC = b;
}

void TGeralConfNFe::SetCSC(const std::string& v) { FCSC.Definir(pdv::Trim(v)); }

void TGeralConfNFe::Assign(const TGeralConf& Origem) {
    TGeralConf::Assign(Origem);
    const auto* o = dynamic_cast<const TGeralConfNFe*>(&Origem);
    // A source of another class has already given its base settings above; there is nothing more
    // to take from it.
    if (!o) return;
    // The setter, not the field, so that FModeloDFCodigo follows the copied model.
    SetModeloDF(o->FModeloDF);
    SetVersaoDF(o->FVersaoDF);
    AtualizarXMLCancelado = o->AtualizarXMLCancelado;
    SetIdCSC(o->FIdCSC);
    SetCSC(o->CSC());
    VersaoQRCode = o->VersaoQRCode;
    CamposFatObrigatorios = o->CamposFatObrigatorios;
    ForcarGerarTagRejeicao938 = o->ForcarGerarTagRejeicao938;
    ForcarGerarTagRejeicao906 = o->ForcarGerarTagRejeicao906;
}

void TGeralConfNFe::GravarIni(TConfIniFile& ini) const {
    TGeralConf::GravarIni(ini);
    ini.WriteString(kNFe, "IdCSC", FIdCSC);
    ini.WriteInteger(kNFe, "ModeloDF", FModeloDF);
    ini.WriteInteger(kNFe, "VersaoDF", FVersaoDF);
    ini.WriteInteger(kNFe, "VersaoQRCode", VersaoQRCode);
    ini.WriteBool(kNFe, "AtualizarXMLCancelado", AtualizarXMLCancelado);
    ini.WriteBool(kNFe, "CamposFatObrigatorios", CamposFatObrigatorios);
    // The key does not carry the field's name. LerIni reads the same key, so the two must change
    // together.
    ini.WriteInteger(kNFe, "TagNT2018005", ForcarGerarTagRejeicao938);
    ini.WriteInteger(kNFe, "ForcarGerarTagRejeicao906", ForcarGerarTagRejeicao906);
}

// Each current value is handed over as the default, so a missing key leaves its setting as it was.
// Enums are stored as their numbers, so renumbering the enumerators would change the meaning of
// files already saved.
void TGeralConfNFe::LerIni(const TConfIniFile& ini) {
    TGeralConf::LerIni(ini);
    SetIdCSC(ini.ReadString(kNFe, "IdCSC", FIdCSC));
    // GravarIni writes no such key, so reading back a saved file must not wipe the code held in
    // memory; it is replaced only when the key is there.
    if (ini.ValueExists(kNFe, "CSC")) SetCSC(ini.ReadString(kNFe, "CSC", ""));
    SetModeloDF(static_cast<TpcnModeloDF>(ini.ReadInteger(kNFe, "ModeloDF", FModeloDF)));
    SetVersaoDF(static_cast<TpcnVersaoDF>(ini.ReadInteger(kNFe, "VersaoDF", FVersaoDF)));
    VersaoQRCode = static_cast<TpcnVersaoQrCode>(ini.ReadInteger(kNFe, "VersaoQRCode", VersaoQRCode));
    AtualizarXMLCancelado = ini.ReadBool(kNFe, "AtualizarXMLCancelado", AtualizarXMLCancelado);
    CamposFatObrigatorios = ini.ReadBool(kNFe, "CamposFatObrigatorios", CamposFatObrigatorios);
    ForcarGerarTagRejeicao938 =
        static_cast<TForcarGeracaoTag>(ini.ReadInteger(kNFe, "TagNT2018005", ForcarGerarTagRejeicao938));
    ForcarGerarTagRejeicao906 =
        static_cast<TForcarGeracaoTag>(ini.ReadInteger(kNFe, "ForcarGerarTagRejeicao906", ForcarGerarTagRejeicao906));
}

std::string TArquivosConfNFe::GetPathNFe(TDateTime Data, const std::string& CNPJ, const std::string& IE,
                                         int Modelo) {
    std::string nome;
    if (Modelo == 0)
        nome = fpConfiguracoes->Owner() ? fpConfiguracoes->Owner()->GetNomeModeloDFe() : "NFe";
    else if (Modelo == 55)
        nome = "NFe";
    else if (Modelo == 65)
        nome = "NFCe";
    // The name goes in twice, as the second argument and as the last one, where GetPathInu passes
    // a fixed word and the caller's description.
    return GetPath(PathNFe, nome, CNPJ, IE, Data, nome);
}

std::string TArquivosConfNFe::GetPathInu(const std::string& CNPJ, const std::string& IE,
                                         const std::string& ModeloDescr) {
    return GetPath(PathInu, "Inu", CNPJ, IE, 0, ModeloDescr);
}

std::string TArquivosConfNFe::GetPathEvento(TKitTipoEvento tipoEvento, const std::string& CNPJ,
                                            const std::string& IE, TDateTime Data) {
    std::string dir = GetPath(PathEvento, "Evento", CNPJ, IE, Data);
    // With the literal option on, the event's description becomes one more folder level:
    // "/x/Evento" turns into "/x/Evento/" plus the description.
    if (AdicionarLiteral) {
        if (!dir.empty() && dir.back() != '/') dir += '/';
        dir += TpEventoToDescStr(tipoEvento);
        // This level was added after GetPath returned, so it has to be created here.
        CriarPastaPrivada(dir);
    }
    return dir;
}

void TArquivosConfNFe::Assign(const TArquivosConf& Origem) {
    TArquivosConf::Assign(Origem);
    const auto* o = dynamic_cast<const TArquivosConfNFe*>(&Origem);
    if (!o) return;
    EmissaoPathNFe = o->EmissaoPathNFe;
    SalvarEvento = o->SalvarEvento;
    SalvarApenasNFeProcessadas = o->SalvarApenasNFeProcessadas;
    NormatizarMunicipios = o->NormatizarMunicipios;
    PathNFe = o->PathNFe;
    PathInu = o->PathInu;
    PathEvento = o->PathEvento;
    PathArquivoMunicipios = o->PathArquivoMunicipios;
}

void TArquivosConfNFe::GravarIni(TConfIniFile& ini) const {
    TArquivosConf::GravarIni(ini);
    ini.WriteBool(kNFe, "SalvarEvento", SalvarEvento);
    ini.WriteBool(kNFe, "SalvarApenasNFeProcessadas", SalvarApenasNFeProcessadas);
    ini.WriteBool(kNFe, "EmissaoPathNFe", EmissaoPathNFe);
    ini.WriteBool(kNFe, "NormatizarMunicipios", NormatizarMunicipios);
    ini.WriteString(kNFe, "PathNFe", PathNFe);
    ini.WriteString(kNFe, "PathInu", PathInu);
    ini.WriteString(kNFe, "PathEvento", PathEvento);
    ini.WriteString(kNFe, "PathArquivoMunicipios", PathArquivoMunicipios);
}

void TArquivosConfNFe::LerIni(const TConfIniFile& ini) {
    TArquivosConf::LerIni(ini);
    SalvarEvento = ini.ReadBool(kNFe, "SalvarEvento", SalvarEvento);
    SalvarApenasNFeProcessadas = ini.ReadBool(kNFe, "SalvarApenasNFeProcessadas", SalvarApenasNFeProcessadas);
    EmissaoPathNFe = ini.ReadBool(kNFe, "EmissaoPathNFe", EmissaoPathNFe);
    NormatizarMunicipios = ini.ReadBool(kNFe, "NormatizarMunicipios", NormatizarMunicipios);
    PathNFe = ini.ReadString(kNFe, "PathNFe", PathNFe);
    PathInu = ini.ReadString(kNFe, "PathInu", PathInu);
    PathEvento = ini.ReadString(kNFe, "PathEvento", PathEvento);
    PathArquivoMunicipios = ini.ReadString(kNFe, "PathArquivoMunicipios", PathArquivoMunicipios);
}

// Both objects get this configuration as their parent, which is how GetPathNFe reaches the owner.
// The owner may be null; GetPathNFe then falls back to "NFe".
TConfiguracoesNFe::TConfiguracoesNFe(TKitDFe* AOwner, TDFeSSL* ASSL) : TConfiguracoes(AOwner, ASSL) {
    FPGeral = std::make_unique<TGeralConfNFe>(this);
    FPArquivos = std::make_unique<TArquivosConfNFe>(this);
    FPSessaoIni = "NFe";
    WebServices().ResourceName = "VEVeZOdIzazaruv";
}

}  // namespace pdv::dfe
