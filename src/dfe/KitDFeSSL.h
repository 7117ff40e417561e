#pragma once
// The one object through which the fiscal components reach the shop's A1
// certificate (PKCS#12), hashing and RSA signing, the enveloped XML signature
// and HTTPS. The back-ends are exchangeable by setting; on this machine the
// certificate back-end is OpenSSL (PKCS#12 file, bytes or download), the HTTP
// back-end is the program's HTTP client (pdv::HttpClient) and the signer is
// libxml2. Windows certificate stores and A3 tokens are not available here.
//
// Secrets (certificate and proxy passwords, the private key) are held
// scrambled in memory and never reach a log, an exception text or a file.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dfe/KitDFe.Excecoes.h"
#include "platform/kit/KitDateTime.h"

namespace pdv::dfe {

// libcurl's code for a server certificate that failed verification
// (CURLE_PEER_FAILED_VERIFICATION, which also covers the former CURLE_SSL_CACERT).
inline constexpr int kErroCertificadoServidor = 60;

enum TSSLLib : std::uint8_t { libNone, libOpenSSL, libCapicom, libCapicomDelphiSoap, libWinCrypt, libCustom };
enum TSSLCryptLib : std::uint8_t { cryNone, cryOpenSSL, cryCapicom, cryWinCrypt };
enum TSSLHttpLib : std::uint8_t { httpNone, httpWinINet, httpWinHttp, httpOpenSSL, httpIndy };
enum TSSLXmlSignLib : std::uint8_t { xsNone, xsXmlSec, xsMsXml, xsMsXmlCapicom, xsLibXml2 };
enum TSSLDgst : std::uint8_t { dgstMD2, dgstMD4, dgstMD5, dgstRMD160, dgstSHA, dgstSHA1, dgstSHA256, dgstSHA512 };
enum TSSLHashOutput : std::uint8_t { outHexa, outBase64, outBinary };
enum TSSLC14NMode : std::uint8_t { cmC14N_1_0, cmC14N_EXCLUSIVE };
enum TSSLTipoCertificado : std::uint8_t { tpcDesconhecido, tpcA1, tpcA3 };
enum TSSLStoreLocation : std::uint8_t { slMemory, slLocalMachine, slCurrentUser, slActiveDirectory, slSmartCard };
enum TSSLType : std::uint8_t { LT_all, LT_SSLv2, LT_SSLv3, LT_TLSv1, LT_TLSv1_1, LT_TLSv1_2, LT_TLSv1_3, LT_SSHv2 };

// A secret kept scrambled in memory with a key made at run time from the time
// of day; reading unscrambles it. Setting the same value again keeps the key.
class TSegredo {
public:
    // True when the value changed.
    bool Definir(const std::string& valor);
    std::string Ler() const;
    bool Vazio() const { return dados_.empty(); }
    void Limpar();
    ~TSegredo() { Limpar(); }

private:
    std::string Embaralhar(const std::string& texto) const;
    std::string dados_;
    std::string chave_;
};

// Base64 (RFC 4648) without line breaks; decoding skips blanks and line breaks
// and gives an empty text for malformed input.
std::string CodificarBase64(const std::string& bytes);
std::string DecodificarBase64(const std::string& texto);

class TDadosCertificado {
public:
    void Clear();
    void SetSubjectName(const std::string& v);
    void SetIssuerName(const std::string& v);

    std::string ThumbPrint, Certificadora, CNPJ;
    TDateTime DataVenc = 0;
    std::string IssuerName() const { return FIssuerName; }
    std::string NumeroSerie, RazaoSocial;
    std::string SubjectName() const { return FSubjectName; }
    TSSLTipoCertificado Tipo = tpcDesconhecido;
    std::string DER64base;
    TDateTime DataInicioValidade = 0;

private:
    std::string FIssuerName, FSubjectName;
};

class TListaCertificados {
public:
    TDadosCertificado& New();
    void Add(std::unique_ptr<TDadosCertificado> d) { itens_.push_back(std::move(d)); }
    TDadosCertificado& GetObject(std::size_t i) { return *itens_.at(i); }
    void SetObject(std::size_t i, std::unique_ptr<TDadosCertificado> d) { itens_.at(i) = std::move(d); }
    std::size_t Count() const { return itens_.size(); }
    void Clear() { itens_.clear(); }

private:
    std::vector<std::unique_ptr<TDadosCertificado>> itens_;
};

class TDFeSSL;

// Certificate and cryptography back-end. The base class supports nothing.
class TDFeSSLCryptClass {
public:
    explicit TDFeSSLCryptClass(TDFeSSL* ADFeSSL);
    virtual ~TDFeSSLCryptClass();
    TDFeSSLCryptClass(const TDFeSSLCryptClass&) = delete;
    TDFeSSLCryptClass& operator=(const TDFeSSLCryptClass&) = delete;

    virtual std::string GetCertPFXData();
    virtual void CarregarCertificadoDeArquivoPFX();
    virtual void CarregarCertificadoDeURLPFX();
    virtual void CarregarCertificadoDeDadosPFX();
    virtual void CarregarCertificadoDeNumeroSerie();
    virtual void LerInformacoesCertificado() {}
    virtual void Clear();
    virtual std::string Versao() { return ""; }
    // Digest of the bytes, or their RSA (PKCS#1 v1.5) signature with the loaded
    // private key when Assina is set.
    virtual std::string CalcHash(const std::string& AStream, TSSLDgst Digest, bool Assina);
    virtual bool ValidarHash(const std::string& AStream, TSSLDgst Digest,
                             const std::string& Hash, bool Assinado);
    virtual void DescarregarCertificado();
    virtual std::string SelecionarCertificado();
    virtual void LerCertificadosStore();
    virtual bool CarregarCertificadoPublico(const std::string& DadosX509Base64);
    virtual std::string NomeClasse() const { return "TDFeSSLCryptClass"; }

    void CarregarCertificado();
    void CarregarCertificadoSeNecessario();
    bool CertificadoLido() const { return FpCertificadoLido; }
    TDadosCertificado& DadosCertificado() { return *FpDadosCertificado; }
    TListaCertificados& ListaCertificados() { return *FpListaCertificados; }

    std::string CertRazaoSocial();
    TDateTime CertDataVenc();
    std::string CertNumeroSerie();
    std::string CertSubjectName();
    TSSLTipoCertificado CertTipo();
    std::string CertIssuerName();
    std::string CertCertificadora();
    std::string CertCNPJ();

protected:
    void CarregarSeSemDados();
    std::unique_ptr<TDadosCertificado> FpDadosCertificado;
    std::unique_ptr<TListaCertificados> FpListaCertificados;
    TDFeSSL* FpDFeSSL;
    bool FpCertificadoLido = false;
};

// OpenSSL 3: PKCS#12 (also the legacy RC2/3DES files), digests, RSA signing.
class TDFeOpenSSL : public TDFeSSLCryptClass {
public:
    explicit TDFeOpenSSL(TDFeSSL* ADFeSSL);
    ~TDFeOpenSSL() override;
    void CarregarCertificadoDeDadosPFX() override;
    void LerInformacoesCertificado() override;
    void Clear() override;
    std::string Versao() override;
    std::string CalcHash(const std::string& AStream, TSSLDgst Digest, bool Assina) override;
    bool ValidarHash(const std::string& AStream, TSSLDgst Digest, const std::string& Hash,
                     bool Assinado) override;
    bool CarregarCertificadoPublico(const std::string& DadosX509Base64) override;
    std::string NomeClasse() const override { return "TDFeOpenSSL"; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

using THeaders = std::vector<std::pair<std::string, std::string>>;

// HTTP back-end. The base class sends nothing and leaves an empty answer.
class TDFeSSLHttpClass {
public:
    explicit TDFeSSLHttpClass(TDFeSSL* ADFeSSL) : FpDFeSSL(ADFeSSL) {}
    virtual ~TDFeSSLHttpClass() = default;
    TDFeSSLHttpClass(const TDFeSSLHttpClass&) = delete;
    TDFeSSLHttpClass& operator=(const TDFeSSLHttpClass&) = delete;

    virtual void ConfigurarConexao();
    virtual std::string GetLastErrorDesc() { return ""; }
    virtual void Execute() { ConfigurarConexao(); }
    virtual void Abortar() {}
    // A new back-end of the same kind (the send thread gets its own).
    virtual std::unique_ptr<TDFeSSLHttpClass> NovaInstancia(TDFeSSL* ADFeSSL) const;

    void Clear();
    void HTTPMethod(const std::string& AMethod, const std::string& AURL);
    std::string Enviar(const std::string& ConteudoXML, const std::string& AURL,
                       const std::string& ASoapAction, const std::string& AMimeType = "",
                       const std::string& AAuthorizationHeader = "", bool CheckResult = true);

    std::string DataReq, DataResp;
    THeaders HeaderReq, HeaderResp;
    std::string URL, Method, MimeType, SoapAction;
    int HTTPResultCode() const { return FpHTTPResultCode; }
    int InternalErrorCode() const { return FpInternalErrorCode; }

protected:
    TDFeSSL* FpDFeSSL;
    int FpHTTPResultCode = 0;
    int FpInternalErrorCode = 0;
};

// HTTPS over the program's HTTP client: TLS 1.2 or newer, the server's
// certificate and host name always verified against the system roots plus the
// configured CA file or folder (the authorities chain to ICP-Brasil roots).
class TDFeHttpClient : public TDFeSSLHttpClass {
public:
    explicit TDFeHttpClient(TDFeSSL* ADFeSSL);
    ~TDFeHttpClient() override;
    void ConfigurarConexao() override;
    std::string GetLastErrorDesc() override { return FUltimoErro; }
    void Execute() override;
    void Abortar() override;
    std::unique_ptr<TDFeSSLHttpClass> NovaInstancia(TDFeSSL* ADFeSSL) const override;
    // Takes the facade's settings now and no longer reads the facade (for a
    // request that may outlive its caller).
    void FixarAjustes();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string FUltimoErro;
};

// XML signer. The base class supports nothing.
class TDFeSSLXmlSignClass {
public:
    explicit TDFeSSLXmlSignClass(TDFeSSL* ADFeSSL) : FpDFeSSL(ADFeSSL) {}
    virtual ~TDFeSSLXmlSignClass() = default;
    TDFeSSLXmlSignClass(const TDFeSSLXmlSignClass&) = delete;
    TDFeSSLXmlSignClass& operator=(const TDFeSSLXmlSignClass&) = delete;

    virtual std::string Assinar(const std::string& ConteudoXML, const std::string& docElement,
                                const std::string& infElement, const std::string& SignatureNode,
                                const std::string& SelectionNamespaces,
                                const std::string& IdSignature, const std::string& IdAttr,
                                const std::string& IdSignatureValue);
    virtual bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema,
                         std::string& MsgErro);
    virtual bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                                     const std::string& infElement,
                                     const std::string& SignatureNode,
                                     const std::string& SelectionNamespaces,
                                     const std::string& IdSignature, const std::string& IdAttr);
    virtual std::string NomeClasse() const { return "TDFeSSLXmlSignClass"; }
    // Digest named by the SignatureMethod of a Signature element's text.
    TSSLDgst ObterDigestAssinatura(const std::string& SignatureElement);

protected:
    TDFeSSL* FpDFeSSL;
};

// ConteudoXML (var), docElement, infElement, SignatureNode, SelectionNamespaces, IdSignature
using TDFeSSLAntesDeAssinar =
    std::function<void(std::string& ConteudoXML, const std::string& docElement,
                       const std::string& infElement, const std::string& SignatureNode,
                       const std::string& SelectionNamespaces, const std::string& IdSignature)>;

class TDFeSSL {
public:
    TDFeSSL();
    ~TDFeSSL();
    TDFeSSL(const TDFeSSL&) = delete;
    TDFeSSL& operator=(const TDFeSSL&) = delete;

    void Clear();

    // ---- signing and schema --------------------------------------------------
    std::string Assinar(const std::string& ConteudoXML, const std::string& docElement,
                        const std::string& infElement, const std::string& SignatureNode = "",
                        const std::string& SelectionNamespaces = "",
                        const std::string& IdSignature = "", const std::string& IdAttr = "",
                        const std::string& IdSignatureValue = "");
    bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro);
    bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                             const std::string& infElement = "",
                             const std::string& SignatureNode = "",
                             const std::string& SelectionNamespaces = "",
                             const std::string& IdSignature = "", const std::string& IdAttr = "");

    // ---- HTTP ------------------------------------------------------------------
    std::string Enviar(std::string& ConteudoXML, const std::string& AURL,
                       const std::string& ASoapAction, const std::string& AMimeType = "",
                       const std::string& AAuthorizationHeader = "", bool ValidateReturnCode = true);
    void HTTPMethod(const std::string& AMethod, const std::string& AURL);
    std::string HTTPGet(const std::string& AURL);
    std::string HTTPPost(const std::string& ADataMessage, const std::string& AURL);

    // ---- hashes ------------------------------------------------------------------
    std::string CalcHash(const std::string& AString, TSSLDgst Digest,
                         TSSLHashOutput Output = outHexa, bool Assina = false);
    std::string CalcHash(const std::vector<std::string>& AStringList, TSSLDgst Digest,
                         TSSLHashOutput Output = outHexa, bool Assina = false);
    std::string CalcHashArquivo(const std::string& NomeArquivo, TSSLDgst Digest,
                                TSSLHashOutput Output = outHexa, bool Assina = false);
    bool ValidarHash(const std::string& AString, TSSLDgst Digest, const std::string& Hash,
                     bool Assinado = false);
    bool ValidarHash(const std::vector<std::string>& AStringList, TSSLDgst Digest,
                     const std::string& Hash, bool Assinado = false);
    static std::string CalcHMAC(const std::string& AMessage, const std::string& AKey, TSSLDgst Digest);

    // ---- certificate --------------------------------------------------------------
    void CarregarCertificado();
    void CarregarCertificadoSeNecessario();
    void DescarregarCertificado();
    void LerCertificadosStore();
    std::string SelecionarCertificado();
    bool CarregarCertificadoPublico(const std::string& DadosX509Base64);
    void ValidarCNPJCertificado(const std::string& CNPJDocumento);

    TDateTime CertDataVenc();
    bool CertificadoLido() const;
    std::string CertIssuerName();
    std::string CertCertificadora();
    std::string CertCNPJ();
    void* CertContextWinApi() { return nullptr; }  // no Windows certificate context here
    std::string CertNumeroSerie();
    std::string CertRazaoSocial();
    std::string CertSubjectName();
    TSSLTipoCertificado CertTipo();
    TDadosCertificado& DadosCertificado() { return FSSLCryptClass->DadosCertificado(); }
    TListaCertificados& ListaCertificados() { return FSSLCryptClass->ListaCertificados(); }
    int HTTPResultCode() const { return FSSLHttpClass->HTTPResultCode(); }
    int InternalErrorCode() const { return FSSLHttpClass->InternalErrorCode(); }

    // ---- settings ------------------------------------------------------------------
    const std::string& ArquivoPFX() const { return FArquivoPFX; }
    void SetArquivoPFX(const std::string& v);
    const std::string& DadosPFX() const { return FDadosPFX; }
    void SetDadosPFX(const std::string& v);
    const std::string& URLPFX() const { return FURLPFX; }
    void SetURLPFX(const std::string& v);
    const std::string& NumeroSerie() const { return FNumeroSerie; }
    void SetNumeroSerie(const std::string& v);
    std::string Senha() const { return FSenha.Ler(); }
    void SetSenha(const std::string& v);
    TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
    void SetSSLCryptLib(TSSLCryptLib v);
    TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
    void SetSSLHttpLib(TSSLHttpLib v);
    TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }
    void SetSSLXmlSignLib(TSSLXmlSignLib v);

    std::string ProxyHost, ProxyPort, ProxyUser;
    std::string ProxyPass() const { return FProxyPass.Ler(); }
    void SetProxyPass(const std::string& v) { FProxyPass.Definir(v); }
    // Extra trusted roots for HTTPS (PEM file and/or hashed folder), used in
    // addition to the system's.
    std::string ArquivoCA, PastaCA;
    TSSLType SSLType = LT_TLSv1_2;
    TSSLStoreLocation StoreLocation = slCurrentUser;
    std::string StoreName = "My";
    int TimeOut = 5000;  // milliseconds
    bool TimeOutPorThread = false;
    bool UseCertificateHTTP = true;
    TSSLDgst SSLDgst = dgstSHA1;
    TSSLC14NMode SSLC14NMode = cmC14N_1_0;
    std::string NameSpaceURI;
    TDFeSSLAntesDeAssinar AntesDeAssinar;

    TDFeSSLCryptClass& SSLCryptClass() { return *FSSLCryptClass; }
    TDFeSSLHttpClass& SSLHttpClass() { return *FSSLHttpClass; }
    TDFeSSLXmlSignClass& SSLXmlSignClass() { return *FSSLXmlSignClass; }
    // CNPJ the next downloaded certificate must share its root with (set by
    // ValidarCNPJCertificado before it loads the certificate).
    const std::string& CNPJEsperado() const { return FCNPJEsperado; }
    // The issuer's CNPJ, when known before the certificate is loaded.
    void DefinirCNPJEsperado(const std::string& CNPJ);

private:
    void DescarregarSeLido();
    std::string SaidaHash(const std::string& bin, TSSLHashOutput Output);

    std::string FURLPFX, FArquivoPFX, FDadosPFX, FNumeroSerie;
    TSegredo FSenha, FProxyPass;
    std::string FCNPJEsperado;
    std::unique_ptr<TDFeSSLCryptClass> FSSLCryptClass;
    TSSLCryptLib FSSLCryptLib = cryNone;
    std::unique_ptr<TDFeSSLHttpClass> FSSLHttpClass;
    TSSLHttpLib FSSLHttpLib = httpNone;
    std::unique_ptr<TDFeSSLXmlSignClass> FSSLXmlSignClass;
    TSSLXmlSignLib FSSLXmlSignLib = xsNone;
    // Held for the whole of every HTTP exchange; shared with send threads that
    // may outlive a request the caller gave up on.
    std::shared_ptr<std::mutex> FHttpSendCriticalSection;
};

}  // namespace pdv::dfe
