/*
 * Adapts the generic PSP client to this bank by choosing addresses, adding its headers, obtaining
 * the OAuth token and ordering the client certificate. The environment of the attached component
 * drives most choices: production has its own hosts and can use mutual TLS, and other environments
 * go to the developer portal or the homologation host. Autenticar stores the token and its expiry,
 * which header building and certificate requests then use. For a certificate, the private key is
 * loaded, a CSR is signed with it and sent as plain text, and the bank's reply is returned to the
 * caller unparsed.
 */
#include "pix/api/KitPIXPSPItau.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include "platform/kit/KitStr.h"

namespace pdv::pix {

namespace {

const char* const kPixProducao = "/pix_recebimentos/v2";
const char* const kPixSandbox = "/sandboxapi/pix_recebimentos_ext_v2/v2";
const char* const kPixAutomatico = "/pixautomatico/v1";
const char* const kCobR = "/qrcode-pix-automatico/v1/qrcode-pix-automatico/v1";

// Lets unique_ptr release the key through OpenSSL. EVP_PKEY is reference counted and must go
// through EVP_PKEY_free, not delete.
struct LiberaChave {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using Chave = std::unique_ptr<EVP_PKEY, LiberaChave>;

// A private key from PEM or DER bytes, or from a PFX without password; an
// encrypted PEM key opens with `senha`.
Chave CarregarChave(const std::string& dados, const std::string& senha) {
    // An empty input gives a null key, as does one that none of the three formats can read, so
    // callers have to test the result.
    if (dados.empty()) return nullptr;
    // The BIO reads straight from the string's memory without copying it, so `dados` must stay
    // alive until BIO_free.
    BIO* bio = BIO_new_mem_buf(dados.data(), int(dados.size()));
    // With no callback, OpenSSL takes the last argument as the passphrase. It is a non-null
    // pointer even for an empty password, which keeps OpenSSL from asking for one on the terminal.
    EVP_PKEY* k = PEM_read_bio_PrivateKey(bio, nullptr, nullptr,
                                          const_cast<char*>(senha.c_str()));
    BIO_free(bio);
    if (!k) {
        // d2i functions advance the pointer they are given, so a separate variable is passed.
        const unsigned char* p = reinterpret_cast<const unsigned char*>(dados.data());
        k = d2i_AutoPrivateKey(nullptr, &p, long(dados.size()));
    }
    if (!k) {
        // The first BIO was consumed by the PEM attempt and freed, so the PKCS#12 attempt needs a
        // new one over the same bytes. `senha` is tried here too.
        bio = BIO_new_mem_buf(dados.data(), int(dados.size()));
        PKCS12* p12 = d2i_PKCS12_bio(bio, nullptr);
        BIO_free(bio);
        if (p12) {
            // PKCS12_parse hands out a certificate of its own along with the key. Only the key is
            // wanted, so the certificate is released here.
            X509* cert = nullptr;
            PKCS12_parse(p12, senha.c_str(), &k, &cert, nullptr);
            X509_free(cert);
            PKCS12_free(p12);
        }
    }
    // Each format that did not match leaves entries in the thread's OpenSSL error queue. Left
    // there, they could be mistaken for the cause of a later, unrelated failure.
    ERR_clear_error();
    return Chave(k);
}

}  // namespace

std::string NovoGUID() {
    unsigned char b[16];
    if (RAND_bytes(b, sizeof b) != 1) throw EKitPixException("Falha ao gerar o identificador da requisição.");
    // Keeps the low four bits and forces the high ones, so a random 0xAB becomes 0x4B. On the next
    // line the top two bits become 10, so 0xFF turns into 0xBF.
    b[6] = (b[6] & 0x0F) | 0x40;  // version 4
    b[8] = (b[8] & 0x3F) | 0x80;  // RFC 4122 variant
    // The text takes 38 characters (32 digits, 4 hyphens, 2 braces) plus the terminator, which
    // fits in 40.
    char t[40];
    std::snprintf(t, sizeof t,
                  "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return t;
}

TKitPSPItau::TKitPSPItau() { Name = "KitPSPItau1"; }

// Without an attached component this is false, so the URL functions that rely on it pick the
// developer portal and no client certificate is used.
bool TKitPSPItau::Producao() const {
    return KitPixCD() && KitPixCD()->Ambiente == TKitPixCDAmbiente::ambProducao;
}

// Decides by the argument, not by the component's current setting. Any value other than
// ambProducao leads to the sandbox.
std::string TKitPSPItau::ObterURLAmbiente(TKitPixCDAmbiente ambiente) {
    return ambiente == TKitPixCDAmbiente::ambProducao
               ? "https://" + Hosts.pixProducao + kPixProducao
               : "https://" + Hosts.portalDesenvolvedor + kPixSandbox;
}

std::string TKitPSPItau::URLToken() const {
    return Producao() ? "https://" + Hosts.tokenProducao + "/as/token.oauth2"
                      : "https://" + Hosts.portalDesenvolvedor + "/api/jwt";
}

std::string TKitPSPItau::URLSolicitacaoCertificado() const {
    return Producao() ? "https://" + Hosts.tokenProducao + "/seguranca/v1/certificado/solicitacao"
                      : "https://" + Hosts.portalDesenvolvedor +
                            "/sandboxapi/seguranca/v1/certificado/solicitacao";
}

std::string TKitPSPItau::URLRenovacaoCertificado() const {
    return Producao() ? "https://" + Hosts.tokenProducao + "/seguranca/v2/certificado/renovacao"
                      : "https://" + Hosts.portalDesenvolvedor +
                            "/sandboxapi/seguranca/v2/certificado/renovacao";
}

std::string TKitPSPItau::CalcularURLEndPoint(const std::string& method,
                                             const std::string& endPoint) {
    RegistrarLog("CalcularURLEndPoint( " + method + ", " + endPoint + " )", 4);
    std::string base;
    // Recurring charges have one host for all environments, so this branch does not consult the
    // component.
    if (endPoint == "/cobr") {
        base = "https://" + Hosts.cobrancaRecorrente + kCobR;
    } else {
        const TKitPixCD& cd = Componente();
        // The comparison is exact: it expects the bare endpoint name. A path with an identifier
        // appended would miss this list and be sent to the main PIX API.
        if (endPoint == "/rec" || endPoint == "/locrec" || endPoint == "/solicrec" ||
            endPoint == "/webhookrec")
            base = "https://" +
                   (cd.Ambiente == TKitPixCDAmbiente::ambProducao ? Hosts.pixAutomaticoProducao
                                                                  : Hosts.pixAutomaticoHomologacao) +
                   kPixAutomatico;
        else
            base = ObterURLAmbiente(cd.Ambiente);
    }
    return MontarURL(base, method, endPoint);
}

void TKitPSPItau::ConfigurarHeaders(const std::string& method, const std::string& url) {
    TKitPSPCertificate::ConfigurarHeaders(method, url);
    // A fixed xCorrelationID is repeated on each request until the caller changes it. When it is
    // blank, a GUID is made for this request, braces included.
    std::string id = Trim(xCorrelationID);
    if (id.empty()) id = NovoGUID();
    ReqHeaders.push_back("x-correlationID: " + id);
    // Tests for ambTeste itself rather than for "not production", so another non-production
    // environment does not get this header. Before authentication there is no token, and the
    // header is left out.
    if (KitPixCD() && KitPixCD()->Ambiente == TKitPixCDAmbiente::ambTeste && !token_.empty())
        ReqHeaders.push_back("x-sandbox-token: " + token_);
}

void TKitPSPItau::ConfigurarParametrosConsulta(const std::string&, const std::string&) {
    if (!SandboxStatusCode.empty()) URLQueryParams.Values("status_code", SandboxStatusCode);
}

// The first certificate has to be requested before one exists, so a URL containing "/solicitacao"
// goes without it. Renewal is not excluded and presents the current certificate. The leading text
// also keeps "/solicrec" from matching.
bool TKitPSPItau::UsaCertificado(const std::string& method, const std::string& url) const {
    return TKitPSPCertificate::UsaCertificado(method, url) && Producao() &&
           url.find("/solicitacao") == std::string::npos;
}

// Must follow the same rule as UsaCertificado, since mutual TLS needs the certificate and its key
// together.
bool TKitPSPItau::UsaChavePrivada(const std::string& method, const std::string& url) const {
    return TKitPSPCertificate::UsaChavePrivada(method, url) && Producao() &&
           url.find("/solicitacao") == std::string::npos;
}

void TKitPSPItau::Autenticar() {
    LimparHTTP();
    const std::string url = URLToken();
    // Client credentials travel in the form body, so the body must be set after LimparHTTP and
    // before the transmission.
    DefinirCorpo(formUrlEncode({{"grant_type", "client_credentials"},
                                {"client_id", ClientID_},
                                {"client_secret", ClientSecret_}}),
                 "application/x-www-form-urlencoded");
    int codigo = 0;
    std::string resposta;
    const bool ok = TransmitirHttp("POST", url, codigo, resposta);
    if (!ok) Disparar<EKitPixHttpException>(ErroTransferencia(), "EKitPixHttpException");
    if (codigo != 200)
        Disparar<EKitPixHttpException>("Erro HTTP: " + std::to_string(codigo) +
                                           ", Metodo: POST, URL: " + url,
                                       "EKitPixHttpException");
    TKitJSON j;
    try {
        j = TKitJSON::parse(resposta);
    } catch (const nlohmann::json::exception&) {
        Disparar<EKitPixHttpException>("A resposta do serviço de token não é um JSON válido.",
                                       "EKitPixHttpException");
    }
    if (!j.is_object())
        Disparar<EKitPixHttpException>("Erro de Autenticação", "EKitPixHttpException");
    std::string token;
    std::int64_t expira = 0;
    // Conversion errors in the token fields are turned into the same HTTP exception type as the
    // other authentication failures, so callers have one type to handle.
    try {
        token = json::Texto(j, "access_token");
        expira = json::Inteiro64(j, "expires_in");
        refreshToken_ = json::Texto(j, "refresh_token");
    } catch (const EKitPixException&) {
        Disparar<EKitPixHttpException>("Erro de Autenticação", "EKitPixHttpException");
    }
    if (Trim(token).empty())
        Disparar<EKitPixHttpException>("Erro de Autenticação", "EKitPixHttpException");
    // A negative lifetime or one above 100 years (3,153,600,000 seconds) is replaced by 0, which
    // makes the token expire immediately. The LL suffix matters because that product does not fit
    // in 32 bits.
    if (expira < 0 || expira > 100LL * 365 * 86400) expira = 0;
    token_ = token;
    // Dates count in days, so 3600 seconds add 3600 / 86400, about 0.0417.
    validadeToken_ = Relogio() + double(expira) / 86400.0;
    autenticado_ = true;
}

// Builds a request signed with the caller's private key and returns it as PEM. The key comes from
// the first source that applies: an existing file, the key held in memory, then the callback. A
// file that exists but cannot be read as a key does not fall through to the next source.
std::string TKitPSPItau::GerarCertificadoCSR() {
    const TKitPixCD& cd = Componente();
    Chave chave;
    if (!arquivoChavePrivada_.empty() && std::filesystem::exists(arquivoChavePrivada_)) {
        chave = CarregarChave(LerArquivoBytes(arquivoChavePrivada_), senhaPFX_);
    } else if (!chavePrivada_.empty()) {
        chave = CarregarChave(chavePrivada_, senhaPFX_);
    } else if (QuandoNecessitarCredenciais) {
        std::string resposta;
        QuandoNecessitarCredenciais(TKitOpenSSLCredential::crePrivKey, resposta);
        // The callback returns key text alone, with no password, so an encrypted key from this
        // source will not open.
        if (!Trim(resposta).empty()) chave = CarregarChave(resposta, {});
    }
    auto exigir = [](const std::string& v, const char* nome) {
        if (Trim(v).empty())
            throw EKitPSPException(std::string("Propriedade ") + nome + " não atribuida");
    };
    exigir(ClientID_, "ClientID");
    exigir(cd.Recebedor.Nome(), "KitPixCD.Recebedor.Nome");
    exigir(cd.Recebedor.Cidade(), "KitPixCD.Recebedor.Cidade");
    exigir(cd.Recebedor.UF(), "KitPixCD.Recebedor.UF");
    exigir(cd.DadosAutomacao.NomeAplicacao, "KitPixCD.DadosAutomacao.NomeAplicacao");
    // Checked after the properties, so a missing ClientID or receiver field is reported before a
    // missing key.
    if (!chave) throw EKitPSPException("Chave privada não carregada");

    X509_REQ* req = X509_REQ_new();
    X509_NAME* nome = X509_NAME_new();
    const std::pair<const char*, std::string> campos[] = {
        {"C", "BR"},
        {"ST", cd.Recebedor.UF()},
        {"L", cd.Recebedor.Cidade()},
        {"OU", cd.DadosAutomacao.NomeAplicacao},
        {"O", cd.Recebedor.Nome()},
        {"CN", ClientID_}};
    bool ok = req && nome;
    // Once one step fails, `ok` short-circuits the remaining calls. The function still reaches the
    // frees below, which is why errors are not thrown here.
    for (const auto& [campo, valor] : campos)
        ok = ok && X509_NAME_add_entry_by_txt(
                       nome, campo, MBSTRING_UTF8,
                       reinterpret_cast<const unsigned char*>(valor.c_str()), int(valor.size()), -1,
                       0) == 1;
    // Version 0 is how X.509 encodes version 1 of a request. Signing comes last because the
    // signature covers the subject and public key; X509_REQ_sign returns the signature size, hence
    // the test for a positive value.
    ok = ok && X509_REQ_set_version(req, 0) == 1 && X509_REQ_set_subject_name(req, nome) == 1 &&
         X509_REQ_set_pubkey(req, chave.get()) == 1 &&
         X509_REQ_sign(req, chave.get(), EVP_sha512()) > 0;
    std::string pem;
    if (ok) {
        BIO* bio = BIO_new(BIO_s_mem());
        if (PEM_write_bio_X509_REQ(bio, req) == 1) {
            char* p = nullptr;
            const long n = BIO_get_mem_data(bio, &p);
            // The pointer refers to memory owned by the BIO, so the text is copied before
            // BIO_free.
            pem.assign(p, std::size_t(n));
        } else {
            ok = false;
        }
        BIO_free(bio);
    }
    X509_NAME_free(nome);
    X509_REQ_free(req);
    ERR_clear_error();
    if (!ok) throw EKitPSPException("Falha ao gerar a requisição de certificado (CSR)");
    return pem;
}

std::string TKitPSPItau::EnviarCSR(const std::string& url, bool renovacao,
                                   const std::string& tokenTemporario) {
    const std::string csr = GerarCertificadoCSR();
    LimparHTTP();
    if (renovacao) {
        PrepararHTTP();
        ConfigurarAutenticacao("POST", "/renovacao");
    } else {
        // The caller's temporary token wins; the stored one is the fallback. With neither, the
        // request goes out without an Authorization header.
        const std::string t = Trim(tokenTemporario).empty() ? token_ : Trim(tokenTemporario);
        if (!t.empty()) ReqHeaders.insert(ReqHeaders.begin(), "Authorization:Bearer " + t);
    }
    DefinirCorpo(csr, "text/plain");
    int codigo = 0;
    std::string resposta;
    if (!TransmitirHttp("POST", url, codigo, resposta))
        Disparar<EKitPixHttpException>(ErroTransferencia(), "EKitPixHttpException");
    if (codigo != 200)
        Disparar<EKitPixHttpException>("Erro HTTP: " + std::to_string(codigo) +
                                           ", Metodo: POST, URL: " + url,
                                       "EKitPixHttpException");
    return resposta;
}

std::string TKitPSPItau::SolicitarCertificado(const std::string& TokenTemporario) {
    Componente();
    // Outside production the stored token can stand in for a missing temporary one, so
    // authentication is checked before the CSR is sent.
    if (!Producao()) VerificarAutenticacao();
    return EnviarCSR(URLSolicitacaoCertificado(), false, TokenTemporario);
}

std::string TKitPSPItau::RenovarCertificado() {
    Componente();
    if (!Producao()) VerificarAutenticacao();
    return EnviarCSR(URLRenovacaoCertificado(), true, {});
}

}  // namespace pdv::pix
