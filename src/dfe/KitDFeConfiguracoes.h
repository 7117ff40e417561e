/*
 * Holds the settings as a small tree: a root object owns five group objects through unique_ptr,
 * and the groups keep a raw pointer back to the root, through which they can reach the certificate
 * facade and one another. Values behind setters can be checked or passed on when they change,
 * while the public fields are plain storage that takes a new value with no further effect. Saving
 * and loading go through one in-memory INI object handed to the root and the groups, which a
 * caller exchanges as text. The root cannot be copied, so values move between two configurations
 * with Assign.
 */
#pragma once
// Every setting of a fiscal-document component, in five groups: general
// behaviour and back-end choice, web services, certificate, files and
// folders, technical responsible. Settings that concern the certificate
// facade are passed on to it as they are set.

#include <memory>
#include <string>
#include <vector>

#include "dfe/KitDFe.Conversao.h"
#include "dfe/KitDFeSSL.h"
#include "platform/kit/KitDateTime.h"

namespace pdv::dfe {

// Both types are used through pointers before they are defined, so a declaration is enough.
// TConfiguracoes is still incomplete while the groups are being compiled, so an inline method of a
// group cannot dereference fpConfiguracoes in this header.
class TKitDFe;
class TConfiguracoes;

enum TTimeZoneModoDeteccao : std::uint8_t { tzSistema, tzPCN, tzManual };

struct TTimeZoneConf {
    TTimeZoneModoDeteccao ModoDeteccao = tzSistema;
    std::string TimeZoneStr;
};

// The numeric values follow the position, from opNenhum = 0 to opIE = 5. Inserting an entry in the
// middle shifts those after it, so any place that stores or indexes by the number has to change
// with it.
enum TTagOrdenacaoPath : std::uint8_t { opNenhum, opCNPJ, opModelo, opData, opLiteral, opIE };
// "(nenhum)", "CNPJ", "Modelo", "Data", "Literal", "IE".
std::string OrdenacaoPathToStr(TTagOrdenacaoPath v);

// A minimal INI file (sections of key=value lines) for the settings'
// persistence.
class TConfIniFile {
public:
    // Takes the whole INI content as text rather than a file name, which leaves opening, reading
    // and writing the file to the caller.
    void SetText(const std::string& texto);
    std::string Text() const;
    // The caller supplies padrao on each read, so a default lives at the place that reads the key
    // and not in this class.
    std::string ReadString(const std::string& secao, const std::string& chave, const std::string& padrao) const;
    int ReadInteger(const std::string& secao, const std::string& chave, int padrao) const;
    bool ReadBool(const std::string& secao, const std::string& chave, bool padrao) const;
    void WriteString(const std::string& secao, const std::string& chave, const std::string& valor);
    void WriteInteger(const std::string& secao, const std::string& chave, int valor);
    void WriteBool(const std::string& secao, const std::string& chave, bool valor);
    // Tells a missing key from one whose stored value happens to equal the default, a difference
    // the Read methods cannot show through their result.
    bool ValueExists(const std::string& secao, const std::string& chave) const;

private:
    struct Secao {
        std::string nome;
        std::vector<std::pair<std::string, std::string>> valores;
    };
    // Vectors rather than maps: sections and keys keep the order in which they were added, but the
    // containers do not prevent duplicates, so the code that writes must look for an existing name
    // first.
    std::vector<Secao> secoes_;
};

class TGeralConf {
public:
    explicit TGeralConf(TConfiguracoes* AConfiguracoes) : fpConfiguracoes(AConfiguracoes) {}
    // Virtual because the root deletes its groups through a unique_ptr to the base type. Without
    // it, destroying a derived group that way would be undefined behaviour.
    virtual ~TGeralConf() = default;
    virtual void Assign(const TGeralConf& Origem);
    virtual void GravarIni(TConfIniFile& AIni) const;
    virtual void LerIni(const TConfIniFile& AIni);

    TSSLLib SSLLib() const { return FSSLLib; }
    void SetSSLLib(TSSLLib v);
    TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
    void SetSSLCryptLib(TSSLCryptLib v);
    TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
    void SetSSLHttpLib(TSSLHttpLib v);
    TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }
    void SetSSLXmlSignLib(TSSLXmlSignLib v);
    // A plain field, so assigning it notifies nothing; FormaEmissaoCodigo is a separate method for
    // getting the code.
    TKitTipoEmissao FormaEmissao = teNormal;
    int FormaEmissaoCodigo() const;
    std::string FormatoAlerta() const;
    void SetFormatoAlerta(const std::string& v) { FFormatoAlerta = v; }

    bool IdentarXML = false;
    bool Salvar = true;
    bool ExibirErroSchema = true;
    bool RetirarAcentos = true;
    bool RetirarEspacos = true;
    bool ValidarDigest = true;

protected:
    TConfiguracoes* fpConfiguracoes;

private:
    void CalcularSSLLib();
    // The four back-end choices start at none, so these initialisers select no library by
    // themselves.
    TSSLLib FSSLLib = libNone;
    TSSLCryptLib FSSLCryptLib = cryNone;
    TSSLHttpLib FSSLHttpLib = httpNone;
    TSSLXmlSignLib FSSLXmlSignLib = xsNone;
    // The names between percent signs, such as %TAG% and %MSG%, are placeholders; the rest is
    // literal text. The default can be replaced through SetFormatoAlerta, which stores the new
    // template unchecked.
    std::string FFormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
    bool FAplicandoPreset = false;
};

class TWebServicesConf {
public:
    explicit TWebServicesConf(TConfiguracoes* AConfiguracoes) : fpConfiguracoes(AConfiguracoes) {}
    virtual ~TWebServicesConf() = default;
    virtual void Assign(const TWebServicesConf& Origem);
    virtual void GravarIni(TConfIniFile& AIni) const;
    virtual void LerIni(const TConfIniFile& AIni);

    // The address table: the file Arquivos.IniServicos when it exists, else
    // the table carried in the program under ResourceName.
    void LerParams();
    std::string LerParamsArquivo() const;
    std::string LerParamsRecurso() const;
    // Replaces the whole address table with the given lines, without merging them into what was
    // there or checking them.
    void SetParams(const std::vector<std::string>& linhas) { Params = linhas; }

    const std::string& UF() const { return FUF; }
    void SetUF(const std::string& v);  // only the 27 abbreviations, exact match
    // Has no setter of its own, because the code belongs to the abbreviation and must change along
    // with it in SetUF.
    int UFCodigo() const { return FUFCodigo; }
    // Starts at the test environment, so a new configuration does not address production until
    // this is changed.
    TKitTipoAmbiente Ambiente = taHomologacao;
    int AmbienteCodigo() const;
    TSSLType SSLType() const { return FSSLType; }
    void SetSSLType(TSSLType v);
    int TimeOut() const { return FTimeOut; }
    void SetTimeOut(int v);
    bool TimeOutPorThread() const { return FTimeOutPorThread; }
    void SetTimeOutPorThread(bool v);
    const std::string& ProxyHost() const { return FProxyHost; }
    void SetProxyHost(const std::string& v);
    const std::string& ProxyPort() const { return FProxyPort; }
    void SetProxyPort(const std::string& v);
    const std::string& ProxyUser() const { return FProxyUser; }
    void SetProxyUser(const std::string& v);
    // Returned by value, unlike the other proxy settings: the readable text is produced by Ler on
    // request, so there is no stored plain string to refer to.
    std::string ProxyPass() const { return FProxyPass.Ler(); }
    void SetProxyPass(const std::string& v);
    // Extra trusted roots for HTTPS (the authorities chain to ICP-Brasil
    // roots the system bundle lacks), in addition to the system's.
    const std::string& ArquivoCA() const { return FArquivoCA; }
    void SetArquivoCA(const std::string& v);
    const std::string& PastaCA() const { return FPastaCA; }
    void SetPastaCA(const std::string& v);
    int Tentativas() const { return FTentativas; }
    // Anything below 1 goes back to the default of 5 and is not raised to 1: 0 gives 5, while 1
    // stays 1.
    void SetTentativas(int v) { FTentativas = v < 1 ? 5 : v; }
    unsigned IntervaloTentativas() const { return FIntervaloTentativas; }
    // Here a low value is raised to the minimum instead: 250 becomes 1000, and 1500 is kept.
    void SetIntervaloTentativas(unsigned v) { FIntervaloTentativas = v < 1000 ? 1000 : v; }

    std::string ResourceName = "ZADaZarevuve";
    TTimeZoneConf TimeZoneConf;
    bool Visualizar = false;
    unsigned AguardarConsultaRet = 0;  // milliseconds
    bool AjustaAguardaConsultaRet = false;
    bool Salvar = false;
    std::vector<std::string> Params;
    std::string QuebradeLinha = "|";

protected:
    TConfiguracoes* fpConfiguracoes;

private:
    std::string FUF = "SP";
    // Must match the initial FUF: 35 is the IBGE code of SP. Changing one default means changing
    // the other.
    int FUFCodigo = 35;
    TSSLType FSSLType = LT_TLSv1_2;
    int FTimeOut = 5000;
    bool FTimeOutPorThread = false;
    std::string FProxyHost, FProxyPort, FProxyUser;
    TSegredo FProxyPass;
    std::string FArquivoCA, FPastaCA;
    int FTentativas = 5;
    unsigned FIntervaloTentativas = 1000;
};

// Where the certificate comes from can be given as data in memory, a serial number, a file or a
// URL, each kept in its own field, so more than one may be filled at the same time.
class TCertificadosConf {
public:
    explicit TCertificadosConf(TConfiguracoes* AConfiguracoes) : fpConfiguracoes(AConfiguracoes) {}
    virtual ~TCertificadosConf() = default;
    virtual void Assign(const TCertificadosConf& Origem);
    virtual void GravarIni(TConfIniFile& AIni) const;
    virtual void LerIni(const TConfIniFile& AIni);

    const std::string& DadosPFX() const { return FDadosPFX; }
    void SetDadosPFX(const std::string& v);
    std::string Senha() const { return FSenha.Ler(); }
    void SetSenha(const std::string& v);
    const std::string& NumeroSerie() const { return FNumeroSerie; }
    void SetNumeroSerie(const std::string& v);
    const std::string& ArquivoPFX() const { return FArquivoPFX; }
    void SetArquivoPFX(const std::string& v);
    const std::string& URLPFX() const { return FURLPFX; }
    void SetURLPFX(const std::string& v);
    bool VerificarValidade = true;

protected:
    TConfiguracoes* fpConfiguracoes;

private:
    std::string FDadosPFX, FNumeroSerie, FArquivoPFX, FURLPFX;
    TSegredo FSenha;
};

struct TDownloadConf {
    std::string PathDownload;
    bool SepararPorNome = false;
};

class TArquivosConf {
public:
    explicit TArquivosConf(TConfiguracoes* AConfiguracoes) : fpConfiguracoes(AConfiguracoes) {}
    virtual ~TArquivosConf() = default;
    virtual void Assign(const TArquivosConf& Origem);
    virtual void GravarIni(TConfIniFile& AIni) const;
    virtual void LerIni(const TConfIniFile& AIni);

    // Trimmed, ending with a path delimiter; the program folder + "Docs" /
    // "Schemas" when empty.
    std::string PathSalvar() const;
    // Stores the text exactly as given; trimming, the delimiter and the default folder are applied
    // by the getter. Code that needs a usable folder must therefore call PathSalvar() and not read
    // the field.
    void SetPathSalvar(const std::string& v) { FPathSalvar = v; }
    std::string PathSchemas() const;
    void SetPathSchemas(const std::string& v) { FPathSchemas = v; }
    std::string IniServicos() const;
    void SetIniServicos(const std::string& v) { FIniServicos = v; }
    bool SepararPorMes() const { return FSepararPorMes; }
    void SetSepararPorMes(bool v);
    bool SepararPorDia() const { return FSepararPorDia; }
    void SetSepararPorDia(bool v);

    // The folder of a document file: the separations in OrdenacaoPath order
    // (filled from the flags when empty); created when missing.
    std::string GetPath(const std::string& APath, const std::string& ALiteral, const std::string& CNPJ = "",
                        const std::string& IE = "", TDateTime Data = 0, const std::string& ModeloDescr = "");
    std::string GetPathDownload(const std::string& xNome = "", const std::string& CNPJ = "",
                                const std::string& IE = "", TDateTime Data = 0);
    std::string GetPathDownloadEvento(TKitTipoEvento tipoEvento, const std::string& xNome = "",
                                      const std::string& CNPJ = "", const std::string& IE = "",
                                      TDateTime Data = 0);

    bool Salvar = true;
    bool AdicionarLiteral = false;
    bool SepararPorCNPJ = false;
    bool SepararPorIE = false;
    bool SepararPorModelo = false;
    bool SepararPorAno = false;
    // The order matters, as it decides how the folders nest: opCNPJ followed by opModelo puts the
    // model folder inside the CNPJ one. Since GetPath fills the list only while it is empty, clear
    // it after changing the separation flags if the new flags are to count.
    std::vector<TTagOrdenacaoPath> OrdenacaoPath;
    TDownloadConf DownloadDFe;

protected:
    TConfiguracoes* fpConfiguracoes;

private:
    std::string FPathSalvar, FPathSchemas, FIniServicos;
    bool FSepararPorMes = false;
    bool FSepararPorDia = false;
};

class TRespTecConf {
public:
    explicit TRespTecConf(TConfiguracoes* AConfiguracoes) : fpConfiguracoes(AConfiguracoes) {}
    virtual ~TRespTecConf() = default;
    virtual void Assign(const TRespTecConf& Origem);
    virtual void GravarIni(TConfIniFile& AIni) const;
    virtual void LerIni(const TConfIniFile& AIni);

    int IdCSRT = 0;
    // The technical responsible's security code: a secret, kept scrambled and
    // never written to the INI.
    std::string CSRT() const { return FCSRT.Ler(); }
    // Goes straight into the scrambled holder and is not passed to the certificate facade, which
    // has no part in this setting.
    void SetCSRT(const std::string& v) { FCSRT.Definir(v); }

protected:
    TConfiguracoes* fpConfiguracoes;

private:
    TSegredo FCSRT;
};

class TConfiguracoes {
public:
    // The component owning the configuration (or none) and the certificate
    // facade its settings go to (or none).
    explicit TConfiguracoes(TKitDFe* AOwner = nullptr, TDFeSSL* ASSL = nullptr);
    virtual ~TConfiguracoes();
    // A member-wise copy is impossible with unique_ptr, and even copied groups would still point
    // back to the old root. Assign transfers the values and leaves each root with its own groups.
    TConfiguracoes(const TConfiguracoes&) = delete;
    TConfiguracoes& operator=(const TConfiguracoes&) = delete;

    virtual void Assign(const TConfiguracoes& Origem);
    virtual void GravarIni(TConfIniFile& AIni) const;
    // ChaveCryptINI has to hold the key used when saving before this is called. The scramble is an
    // XOR, so the same key undoes it: 0x41 with keystream byte 0x0F gives 0x4E, and 0x4E with 0x0F
    // gives 0x41 again.
    virtual void LerIni(const TConfIniFile& AIni);
    void LerParams(const std::string& NomeArquivo);

    TGeralConf& Geral() { return *FPGeral; }
    // The const overloads are needed because a const unique_ptr still hands out a modifiable
    // object; through them a const configuration exposes its groups read-only.
    const TGeralConf& Geral() const { return *FPGeral; }
    TWebServicesConf& WebServices() { return *FPWebServices; }
    const TWebServicesConf& WebServices() const { return *FPWebServices; }
    TCertificadosConf& Certificados() { return *FPCertificados; }
    const TCertificadosConf& Certificados() const { return *FPCertificados; }
    TArquivosConf& Arquivos() { return *FPArquivos; }
    const TArquivosConf& Arquivos() const { return *FPArquivos; }
    TRespTecConf& RespTec() { return *FPRespTec; }
    const TRespTecConf& RespTec() const { return *FPRespTec; }

    TKitDFe* Owner() const { return FOwner; }
    TDFeSSL* SSL() const { return FSSL; }
    const std::string& SessaoIni() const { return FPSessaoIni; }
    // Key with which secrets are scrambled in the INI; without one they are
    // not written.
    std::string ChaveCryptINI;

protected:
    // Protected so that a derived configuration can install its own group types. The accessors
    // dereference these pointers unchecked, so none may be left null, and replacing one
    // invalidates references obtained earlier.
    std::unique_ptr<TGeralConf> FPGeral;
    std::unique_ptr<TWebServicesConf> FPWebServices;
    std::unique_ptr<TCertificadosConf> FPCertificados;
    std::unique_ptr<TArquivosConf> FPArquivos;
    std::unique_ptr<TRespTecConf> FPRespTec;
    std::string FPSessaoIni;

private:
    // Both are plain pointers that this class does not own through a smart pointer, and either may
    // be null, so test them before use.
    TKitDFe* FOwner;
    TDFeSSL* FSSL;
};

// The reversible scramble of secrets written to an INI (XOR with a keystream
// made from the key), Base64-encoded by the caller.
std::string EmbaralharComChave(const std::string& texto, const std::string& chave);

}  // namespace pdv::dfe
