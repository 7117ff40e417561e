/*
 * Loads a digital certificate from a PFX held in memory, in a file or behind an HTTPS address,
 * then uses it to hash, sign, verify and send fiscal XML. TDFeSSL is the facade: it keeps the
 * settings and forwards work to three replaceable back-ends, for certificates, HTTP and XML
 * signing. The back-ends hold a pointer to the facade and read their settings from it when they
 * run, so a changed setting reaches the next operation. Loading is lazy: the setters of the
 * certificate source drop what is loaded, and the next getter, signature or send loads it again.
 * One mutex, shared with the send thread, lets a single HTTP exchange run at a time. A library
 * must be chosen for each back-end first, because the base classes refuse most operations with an
 * exception.
 */
#include "dfe/KitDFeSSL.h"
#include "dfe/KitDFeUtil.h"
#include "platform/kit/KitStr.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include "dfe/KitDFeXsLibXml2.h"
#include "platform/net/HttpClient.h"
#include "platform/validators/KitValidador.h"

namespace pdv::dfe {

namespace {

// URLs in messages lose their query string (it may carry a token).
std::string UrlSemConsulta(const std::string& url) {
    // A fragment is cut off as well: "host/a?x=1" and "host/a#x" both give "host/a". Text with
    // neither mark comes back whole.
    auto p = url.find_first_of("?#");
    return p == std::string::npos ? url : url.substr(0, p);
}

// Replaces the first "%s" and leaves a model without one unchanged. The text is inserted
// literally, not through printf, so percent signs inside an address are copied as they stand.
std::string Formatar(const char* modelo, const std::string& a) {
    std::string r = modelo;
    auto p = r.find("%s");
    if (p != std::string::npos) r.replace(p, 2, a);
    return r;
}

// Many A1 certificate files use RC2-40/3DES, which OpenSSL 3 only reads with
// the legacy provider loaded next to the default one.
void CarregarProvedores() {
    // Several entry points call this, possibly from different threads; call_once makes the later
    // callers wait until the first has finished loading.
    static std::once_flag uma;
    std::call_once(uma, [] {
        OSSL_PROVIDER_load(nullptr, "legacy");
        // Loading any provider explicitly turns off OpenSSL's automatic loading of the default
        // one. Without this line, ordinary algorithms such as SHA-256 would no longer be found.
        OSSL_PROVIDER_load(nullptr, "default");
    });
}

// These are the names OpenSSL uses to look up an algorithm. A null result makes ObterDigest throw.
const char* NomeDigest(TSSLDgst d) {
    switch (d) {
        case dgstMD4: return "MD4";
        case dgstMD5: return "MD5";
        case dgstRMD160: return "RIPEMD160";
        case dgstSHA1: return "SHA1";
        case dgstSHA256: return "SHA256";
        case dgstSHA512: return "SHA512";
        default: return nullptr;  // MD2 and SHA-0 are gone from OpenSSL 3
    }
}

struct MdFree {
    void operator()(EVP_MD* m) const { EVP_MD_free(m); }
};
using MdPtr = std::unique_ptr<EVP_MD, MdFree>;

// Never returns null: an unnamed digest and one that no loaded provider offers both end in the
// exception. The providers must be loaded before the fetch, since MD4 lives in the legacy one.
MdPtr ObterDigest(TSSLDgst d) {
    CarregarProvedores();
    const char* nome = NomeDigest(d);
    EVP_MD* md = nome ? EVP_MD_fetch(nullptr, nome, nullptr) : nullptr;
    if (!md) throw EKitDFeException("Algoritmo de digest não suportado: " + std::to_string(d));
    return MdPtr(md);
}

// Returns 0 for a missing or unreadable time. For a valid one, a limit of 02:00 UTC on 1 June
// becomes 23:00 on 31 May on a machine set to UTC-3.
TDateTime Asn1ParaData(const ASN1_TIME* t) {
    struct tm tt {};
    if (!t || ASN1_TIME_to_tm(t, &tt) != 1) return 0;
    // The certificate says UTC; validity is compared with the local clock.
    time_t instante = timegm(&tt);
    // The tm structure counts years from 1900 and months from 0, hence the two additions below.
    struct tm local {};
    localtime_r(&instante, &local);
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min, local.tm_sec);
}

// Produces one line such as "CN=LOJA:11222333000181, O=X". SetSubjectName and SetIssuerName depend
// on this form: they search for the short name "CN=" and take a comma as the end of a part.
std::string NomeX509(const X509_NAME* n) {
    BIO* b = BIO_new(BIO_s_mem());
    X509_NAME_print_ex(b, n, 0,
                       XN_FLAG_SEP_CPLUS_SPC | XN_FLAG_FN_SN | ASN1_STRFLGS_UTF8_CONVERT |
                           ASN1_STRFLGS_ESC_CTRL);
    char* p = nullptr;
    // The pointer refers to memory owned by the BIO, so the text has to be copied before BIO_free.
    long len = BIO_get_mem_data(b, &p);
    std::string r(p ? p : "", p ? static_cast<std::size_t>(len) : 0);
    BIO_free(b);
    return r;
}

std::string Hex(const std::string& bin) {
    static const char* h = "0123456789ABCDEF";
    std::string r;
    r.reserve(bin.size() * 2);
    // The unsigned type matters: a byte above 127 held in a signed char would give a negative
    // index into the digit table.
    for (unsigned char c : bin) {
        r += h[c >> 4];
        r += h[c & 15];
    }
    return r;
}

// Reads in binary mode so that certificates and hashed files keep their exact bytes. An empty file
// gives an empty string, not an error.
std::string LerArquivo(const std::string& nome) {
    std::ifstream in(nome, std::ios::binary);
    if (!in) throw EKitDFeException("Arquivo: " + nome + " não encontrado");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes beside the target and renames over it, readable by the owner only,
// so a crash never leaves half a certificate. The temporary file is always a
// new one: whatever holds its name (an earlier crash's file, or a link
// planted in a shared folder) is removed, never written through.
void GravarArquivoPrivado(const std::string& nome, const std::string& dados) {
    // The temporary name stays in the target's folder, because rename replaces a file in one step
    // only within the same file system. The process number keeps two processes from sharing a
    // name.
    std::string tmp = nome + ".tmp" + std::to_string(::getpid());
    ::unlink(tmp.c_str());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw EKitDFeException("Não foi possível gravar o arquivo: " + nome);
    ::fchmod(fd, 0600);
    std::size_t feito = 0;
    bool ok = true;
    // write may accept only part of the data. If it takes 4096 of 5000 bytes, the next turn starts
    // at offset 4096 with 904 left.
    while (feito < dados.size()) {
        ssize_t n = ::write(fd, dados.data() + feito, dados.size() - feito);
        if (n <= 0) {
            ok = false;
            break;
        }
        feito += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename; otherwise a power failure could leave the
    // final name pointing to incomplete contents.
    ok = ok && ::fsync(fd) == 0;
    ::close(fd);
    // On any failure the temporary file is removed and the file already at the target is left as
    // it was.
    if (!ok || ::rename(tmp.c_str(), nome.c_str()) != 0) {
        ::unlink(tmp.c_str());
        throw EKitDFeException("Não foi possível gravar o arquivo: " + nome);
    }
}


// Returns the first "<?...?>" with both marks, or "" when either is missing. For <?xml
// version="1.0"?><a/> the end mark is at 19, so 19 + 2 - 0 = 21 characters are taken.
std::string ObterDeclaracao(const std::string& xml) {
    auto i = xml.find("<?");
    if (i == std::string::npos) return "";
    auto f = xml.find("?>", i);
    if (f == std::string::npos) return "";
    return xml.substr(i, f + 2 - i);
}

}  // namespace

// ---- secrets -------------------------------------------------------------------

std::string TSegredo::Embaralhar(const std::string& texto) const {
    // XORs the text with a stream of SHA-256 blocks derived from chave_. XOR undoes itself, so the
    // same method hides and reveals, provided chave_ has not changed in between.
    std::string r = texto;
    unsigned char bloco[32];
    for (std::size_t i = 0; i < r.size(); ++i) {
        // A digest covers 32 bytes, so a new one is made at each multiple of 32. Byte 40 uses
        // position 8 of the block made from the key followed by ":1".
        if (i % 32 == 0) {
            std::string semente = chave_ + ":" + std::to_string(i / 32);
            EVP_Digest(semente.data(), semente.size(), bloco, nullptr, EVP_sha256(), nullptr);
        }
        r[i] = static_cast<char>(r[i] ^ bloco[i % 32]);
    }
    OPENSSL_cleanse(bloco, sizeof bloco);
    return r;
}

// Returns true only when the stored value changes, which SetSenha uses to decide whether to unload
// the certificate. The comparison hides the new value under the current key, so the stored one is
// not revealed. Setting an empty value on an empty secret counts as no change.
bool TSegredo::Definir(const std::string& valor) {
    if (Embaralhar(valor) == dados_) return false;
    auto agora = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(agora);
    struct tm local {};
    localtime_r(&t, &local);
    int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  agora.time_since_epoch()).count() % 1000);
    char buf[16];
    // The key is the local time to the millisecond as nine digits: 14:25:30.123 gives "142530123".
    std::snprintf(buf, sizeof buf, "%02d%02d%02d%03d", local.tm_hour, local.tm_min, local.tm_sec, ms);
    Limpar();
    // The key has to be in place before Embaralhar runs, and Limpar has to come before both
    // because it erases the key too.
    chave_ = buf;
    dados_ = Embaralhar(valor);
    return true;
}

std::string TSegredo::Ler() const { return Embaralhar(dados_); }

void TSegredo::Limpar() {
    // The bytes are overwritten before clear, which by itself only resets the length and may leave
    // them in memory.
    if (!dados_.empty()) OPENSSL_cleanse(dados_.data(), dados_.size());
    dados_.clear();
    chave_.clear();
}

// ---- Base64 ----------------------------------------------------------------------

std::string CodificarBase64(const std::string& bytes) { return EncodeBase64(bytes); }

// "" for a text that is not Base64.
std::string DecodificarBase64(const std::string& texto) { return DecodeBase64(texto).value_or(""); }

// ---- certificate data ----------------------------------------------------------

void TDadosCertificado::Clear() { *this = TDadosCertificado(); }

// Splits the certificate holder's name into company and document. "CN=LOJA:11222333000181, O=X"
// gives "LOJA" and "11222333000181". An unchanged name returns early and keeps the fields already
// derived from it.
void TDadosCertificado::SetSubjectName(const std::string& v) {
    if (v == FSubjectName) return;
    FSubjectName = v;
    RazaoSocial.clear();
    CNPJ.clear();
    // ICP-Brasil e-CNPJ: "CN=<company name>:<CNPJ>".
    auto p = v.find("CN=");
    if (p == std::string::npos) return;
    std::string resto = v.substr(p + 3);
    auto dois = resto.find(':');
    if (dois != std::string::npos) {
        RazaoSocial = resto.substr(0, dois);
        // Takes up to 14 characters and drops the non-digits, so an 11-digit CPF followed by ", O"
        // also comes out clean. The document is kept only if it validates as a CNPJ or a CPF;
        // otherwise CNPJ stays empty while RazaoSocial remains set.
        std::string doc = OnlyNumber(resto.substr(dois + 1, 14));
        if (pdv::ValidarCNPJDoc(doc).empty() || pdv::ValidarCPFDoc(doc).empty()) CNPJ = doc;
    } else {
        // Without a colon the name runs to the next comma, or to the end of the text when there is
        // none.
        RazaoSocial = resto.substr(0, resto.find(','));
    }
}

void TDadosCertificado::SetIssuerName(const std::string& v) {
    if (v == FIssuerName) return;
    FIssuerName = v;
    Certificadora.clear();
    auto p = v.find("CN=");
    if (p == std::string::npos) return;
    std::string resto = v.substr(p + 3);
    // The name is cut at "RFB" if present, otherwise at the first comma: "CN=AC EXEMPLO RFB v5,
    // O=X" gives "AC EXEMPLO". With neither mark the whole remainder is used.
    auto f = resto.find("RFB");
    if (f == std::string::npos) f = resto.find(',');
    Certificadora = Trim(resto.substr(0, f));
}

// Each item is allocated separately, so the returned reference stays valid when the vector grows.
// The list owns the item.
TDadosCertificado& TListaCertificados::New() {
    itens_.push_back(std::make_unique<TDadosCertificado>());
    return *itens_.back();
}

// ---- certificate back-end: base ----------------------------------------------------

TDFeSSLCryptClass::TDFeSSLCryptClass(TDFeSSL* ADFeSSL)
    : FpDadosCertificado(std::make_unique<TDadosCertificado>()),
      FpListaCertificados(std::make_unique<TListaCertificados>()),
      FpDFeSSL(ADFeSSL) {}

TDFeSSLCryptClass::~TDFeSSLCryptClass() = default;

// The HTTP back-end takes the client certificate from here. The bytes come from the facade, where
// loading from a file or an address also puts them.
std::string TDFeSSLCryptClass::GetCertPFXData() { return FpDFeSSL->DadosPFX(); }

void TDFeSSLCryptClass::CarregarCertificadoDeArquivoPFX() {
    std::string nome = FpDFeSSL->ArquivoPFX();
    std::error_code ec;
    if (nome.empty() || !std::filesystem::is_regular_file(nome, ec))
        throw EKitDFeException("Arquivo: " + nome + " não encontrado");
    // SetDadosPFX empties the facade's file path and address, so from here on the bytes are the
    // certificate's source and a later reload does not read the file again.
    FpDFeSSL->SetDadosPFX(LerArquivo(nome));
    CarregarCertificadoDeDadosPFX();
}

// Uses ArquivoPFX as a local copy of the certificate behind the address. A good copy ends the work
// without a download. Otherwise the download is parsed and compared with the expected owner, and
// is written to the file only after it passes.
void TDFeSSLCryptClass::CarregarCertificadoDeURLPFX() {
    // The path, the address and the earlier bytes are copied now because SetDadosPFX, called
    // further on, empties or replaces them in the facade.
    const std::string arquivo = FpDFeSSL->ArquivoPFX();
    const std::string url = FpDFeSSL->URLPFX();
    const std::string dadosAnteriores = FpDFeSSL->DadosPFX();
    const std::string urlMsg = UrlSemConsulta(url);
    std::string cnpjAtual;
    std::error_code ec;

    if (!arquivo.empty() && std::filesystem::is_regular_file(arquivo, ec)) {
        try {
            CarregarCertificadoDeArquivoPFX();
            LerInformacoesCertificado();
            // Kept even if the copy turns out to be too old, so that the downloaded certificate
            // can be compared with it.
            cnpjAtual = FpDadosCertificado->CNPJ;
            // Good while more than 15 days remain, or when it was fetched today.
            bool bom = static_cast<long>(DateOf(FpDadosCertificado->DataVenc)) -
                           static_cast<long>(Today()) > 15;
            // With exactly 15 days left the copy is no longer good by its expiry date, and the
            // file's modification day decides. This limits downloads to about one a day while the
            // server still offers a certificate close to expiry.
            if (!bom) {
                struct stat st {};
                if (::stat(arquivo.c_str(), &st) == 0) {
                    struct tm local {};
                    localtime_r(&st.st_mtime, &local);
                    TDateTime dataArq = EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1,
                                                       local.tm_mday);
                    bom = dataArq >= Today();
                }
            }
            if (bom) return;
        } catch (const EKitDFeException&) {
            // An unreadable local copy is replaced by a fresh download.
        }
        // Removes what was read from the rejected copy, so none of it mixes with the download.
        Clear();
    }

    if (url.rfind("https://", 0) != 0 && url.rfind("HTTPS://", 0) != 0)
        throw EKitDFeException("Certificado deve ser obtido por HTTPS: " + urlMsg);

    std::string resposta;
    const bool usarCert = FpDFeSSL->UseCertificateHTTP;
    // The certificate is what is being fetched, so the request must go out without one. The
    // earlier setting is put back on both the normal and the exception path.
    FpDFeSSL->UseCertificateHTTP = false;
    try {
        resposta = FpDFeSSL->HTTPGet(url);
    } catch (...) {
        FpDFeSSL->UseCertificateHTTP = usarCert;
        throw;
    }
    FpDFeSSL->UseCertificateHTTP = usarCert;
    // HTTPGet does not judge the status, so it is checked here. Codes 200 to 202 are accepted, the
    // same range as in Enviar.
    int codigo = FpDFeSSL->HTTPResultCode();
    if (codigo < 200 || codigo > 202)
        throw EKitDFeException("Http erro " + std::to_string(codigo) + ", baixando Certificado de " +
                               urlMsg);
    if (resposta.empty()) throw EKitDFeException(Formatar("Certificado obtido de %s é inválido", urlMsg));

    // Undoes a refused download: the parsed certificate is dropped and the facade gets back the
    // bytes it held on entry.
    auto desfazer = [&] {
        Clear();
        FpDFeSSL->SetDadosPFX(dadosAnteriores);
    };
    // The parser reads its input from the facade, so the answer has to be stored there before it
    // is known to be valid.
    FpDFeSSL->SetDadosPFX(resposta);
    try {
        Clear();
        CarregarCertificadoDeDadosPFX();
        LerInformacoesCertificado();
    } catch (const EKitDFeException&) {
        desfazer();
        throw EKitDFeException(Formatar("Certificado obtido de %s é inválido", urlMsg));
    }
    // Copied by value, because desfazer clears the certificate data.
    const std::string novo = FpDadosCertificado->CNPJ;
    const std::string& esperado = FpDFeSSL->CNPJEsperado();
    // Two separate tests. The new document must equal the local copy's in full. Against the
    // expected CNPJ only the first 8 digits, the company root, must match: 11222333000181 and
    // 11222333000262 belong together. The second test is skipped unless both have 14 digits, as
    // with a CPF certificate.
    bool difere = (!cnpjAtual.empty() && novo != cnpjAtual) ||
                  (esperado.size() == 14 && novo.size() == 14 && novo.substr(0, 8) != esperado.substr(0, 8));
    if (difere) {
        desfazer();
        throw EKitDFeException(Formatar("CNPJ do Certificado obtido de %s é diferente do CNPJ atual", urlMsg));
    }
    // Written last, so a refused answer does not overwrite the local copy. Without a path the
    // certificate stays in memory only.
    if (!arquivo.empty()) GravarArquivoPrivado(arquivo, resposta);
}

void TDFeSSLCryptClass::CarregarCertificadoDeDadosPFX() {
    throw EKitDFeException("\"CarregarCertificadoDeDadosPFX\" não implementado em: " + NomeClasse());
}

void TDFeSSLCryptClass::CarregarCertificadoDeNumeroSerie() {
    throw EKitDFeException("\"CarregarCertificadoDeNumeroSerie\" não suportado em: " + NomeClasse() +
                           " (certificados do repositório do Windows e tokens A3 não estão "
                           "disponíveis nesta plataforma; use o arquivo PFX)");
}

// The OpenSSL back-end overrides this to release its key and certificate first, then calls this
// version.
void TDFeSSLCryptClass::Clear() {
    FpDadosCertificado->Clear();
    FpListaCertificados->Clear();
}

std::string TDFeSSLCryptClass::CalcHash(const std::string&, TSSLDgst, bool) {
    throw EKitDFeException("\"CalcHash\" não suportado em: " + NomeClasse());
}

bool TDFeSSLCryptClass::ValidarHash(const std::string&, TSSLDgst, const std::string&, bool) {
    throw EKitDFeException("\"ValidarHash\" não suportado em: " + NomeClasse());
}

void TDFeSSLCryptClass::DescarregarCertificado() {
    Clear();
    FpCertificadoLido = false;
}

std::string TDFeSSLCryptClass::SelecionarCertificado() {
    throw EKitDFeException("\"SelecionarCertificado\" não suportado em: " + NomeClasse());
}

void TDFeSSLCryptClass::LerCertificadosStore() {
    throw EKitDFeException("\"LerCertificadosStore\" não suportado em: " + NomeClasse());
}

bool TDFeSSLCryptClass::CarregarCertificadoPublico(const std::string&) {
    throw EKitDFeException("\"CarregarCertificadoPublico\" não suportado em: " + NomeClasse());
}

// Tries the sources in a fixed order: address, bytes, file, serial number. The address comes
// before the file because both may be set together, with the file as its local copy. Any failure
// unloads everything, so no half-loaded certificate remains.
void TDFeSSLCryptClass::CarregarCertificado() {
    DescarregarCertificado();
    try {
        if (!FpDFeSSL->URLPFX().empty())
            CarregarCertificadoDeURLPFX();
        else if (!FpDFeSSL->DadosPFX().empty())
            CarregarCertificadoDeDadosPFX();
        else if (!FpDFeSSL->ArquivoPFX().empty())
            CarregarCertificadoDeArquivoPFX();
        else if (!FpDFeSSL->NumeroSerie().empty())
            CarregarCertificadoDeNumeroSerie();
        else
            throw EKitDFeException("DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !");
        LerInformacoesCertificado();
    } catch (...) {
        DescarregarCertificado();
        throw;
    }
    // Set only after parsing and reading have both succeeded. While it is false, SetDadosPFX can
    // be called from inside a load without unloading the certificate being built.
    FpCertificadoLido = true;
}

void TDFeSSLCryptClass::CarregarCertificadoSeNecessario() {
    if (!FpCertificadoLido) CarregarCertificado();
}

void TDFeSSLCryptClass::CarregarSeSemDados() {
    // Data may be present before the flag is set, for example during a load, and then no second
    // load starts. The flag in turn prevents repeated loading of a certificate whose serial number
    // came out empty.
    if (FpDadosCertificado->NumeroSerie.empty() && !FpCertificadoLido) CarregarCertificado();
}

// These getters may read a file or use the network on their first call, and they throw what
// CarregarCertificado throws.
std::string TDFeSSLCryptClass::CertRazaoSocial() { CarregarSeSemDados(); return FpDadosCertificado->RazaoSocial; }
TDateTime TDFeSSLCryptClass::CertDataVenc() { CarregarSeSemDados(); return FpDadosCertificado->DataVenc; }
std::string TDFeSSLCryptClass::CertNumeroSerie() { CarregarSeSemDados(); return FpDadosCertificado->NumeroSerie; }
std::string TDFeSSLCryptClass::CertSubjectName() { CarregarSeSemDados(); return FpDadosCertificado->SubjectName(); }
TSSLTipoCertificado TDFeSSLCryptClass::CertTipo() { CarregarSeSemDados(); return FpDadosCertificado->Tipo; }
std::string TDFeSSLCryptClass::CertIssuerName() { CarregarSeSemDados(); return FpDadosCertificado->IssuerName(); }
std::string TDFeSSLCryptClass::CertCertificadora() { CarregarSeSemDados(); return FpDadosCertificado->Certificadora; }
std::string TDFeSSLCryptClass::CertCNPJ() { CarregarSeSemDados(); return FpDadosCertificado->CNPJ; }

// ---- certificate back-end: OpenSSL -------------------------------------------------

struct TDFeOpenSSL::Impl {
    // Both pointers are owned here. A certificate loaded from public data has no key, so chave may
    // be null while cert is set.
    EVP_PKEY* chave = nullptr;
    X509* cert = nullptr;
    void Liberar() {
        EVP_PKEY_free(chave);  // frees and wipes the key material
        X509_free(cert);
        // Reset to null so that Liberar can run again, as it does in the destructor. The OpenSSL
        // free functions accept null.
        chave = nullptr;
        cert = nullptr;
    }
    ~Impl() { Liberar(); }
};

TDFeOpenSSL::TDFeOpenSSL(TDFeSSL* ADFeSSL) : TDFeSSLCryptClass(ADFeSSL), impl_(std::make_unique<Impl>()) {
    CarregarProvedores();
}

// Defined here because unique_ptr needs the complete Impl type to destroy it.
TDFeOpenSSL::~TDFeOpenSSL() = default;

std::string TDFeOpenSSL::Versao() { return OpenSSL_version(OPENSSL_VERSION); }

void TDFeOpenSSL::Clear() {
    impl_->Liberar();
    TDFeSSLCryptClass::Clear();
}

void TDFeOpenSSL::CarregarCertificadoDeDadosPFX() {
    impl_->Liberar();
    const std::string dados = FpDFeSSL->DadosPFX();
    // d2i_PKCS12 moves the pointer it is given, so it gets a separate one and the string's own
    // buffer stays reachable.
    const auto* p = reinterpret_cast<const unsigned char*>(dados.data());
    PKCS12* p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(dados.size()));
    if (!p12) throw EKitDFeException("Erro ao ler o certificado: os dados não são um arquivo PFX (PKCS#12) válido");
    std::string senha = FpDFeSSL->Senha();
    EVP_PKEY* chave = nullptr;
    X509* cert = nullptr;
    int ok = PKCS12_parse(p12, senha.c_str(), &chave, &cert, nullptr);
    // Wipes this local copy of the password as soon as the file has been opened with it, before
    // any exception can leave the method.
    OPENSSL_cleanse(senha.data(), senha.size());
    PKCS12_free(p12);
    // A PFX may open correctly and still hold no certificate, so both results are checked.
    // Whatever was returned is freed before throwing.
    if (!ok || !cert) {
        EVP_PKEY_free(chave);
        X509_free(cert);
        throw EKitDFeException("Erro ao carregar o certificado: senha incorreta ou arquivo PFX inválido");
    }
    impl_->chave = chave;
    impl_->cert = cert;
    // A certificate without its key has its own exception type, so callers can tell it from a
    // wrong password. Liberar frees the certificate stored just above.
    if (!chave) {
        impl_->Liberar();
        throw EKitDFeExceptionNoPrivateKey("O certificado não contém a chave privada");
    }
}

// Fills the data object from the loaded certificate, and does nothing when there is none. It
// serves both PFX and public certificates.
void TDFeOpenSSL::LerInformacoesCertificado() {
    X509* c = impl_->cert;
    if (!c) return;
    TDadosCertificado& d = *FpDadosCertificado;
    // The serial number is written as uppercase hexadecimal in whole bytes: 2748 becomes "0ABC".
    // SetNumeroSerie brings typed numbers to the same form.
    BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(c), nullptr);
    char* hex = bn ? BN_bn2hex(bn) : nullptr;
    d.NumeroSerie = hex ? hex : "";
    OPENSSL_free(hex);
    BN_free(bn);
    d.SetSubjectName(NomeX509(X509_get_subject_name(c)));
    d.SetIssuerName(NomeX509(X509_get_issuer_name(c)));
    d.DataInicioValidade = Asn1ParaData(X509_get0_notBefore(c));
    d.DataVenc = Asn1ParaData(X509_get0_notAfter(c));
    unsigned char* der = nullptr;
    // With a null buffer pointer, i2d_X509 allocates the output itself, so it has to be released
    // with OPENSSL_free.
    int n = i2d_X509(c, &der);
    std::string bin = n > 0 ? std::string(reinterpret_cast<char*>(der), static_cast<std::size_t>(n)) : "";
    OPENSSL_free(der);
    d.DER64base = CodificarBase64(bin);
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int mdLen = 0;
    // The thumbprint is the SHA-1 of the whole encoded certificate, shown as 40 hexadecimal
    // digits. It does not depend on the digest chosen for signing.
    X509_digest(c, EVP_sha1(), md, &mdLen);
    d.ThumbPrint = Hex(std::string(reinterpret_cast<char*>(md), mdLen));
    // A private key in memory means it came from a PFX, hence A1. A public certificate has no key
    // and its type stays unknown.
    d.Tipo = impl_->chave ? tpcA1 : tpcDesconhecido;
}

// Returns raw bytes in both modes; the facade turns them into text. A plain hash needs no
// certificate, while signing needs the private key to be loaded already.
std::string TDFeOpenSSL::CalcHash(const std::string& AStream, TSSLDgst Digest, bool Assina) {
    MdPtr md = ObterDigest(Digest);
    if (!Assina) {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        if (!EVP_Digest(AStream.data(), AStream.size(), out, &len, md.get(), nullptr))
            throw EKitDFeException("Erro ao calcular o hash");
        return std::string(reinterpret_cast<char*>(out), len);
    }
    if (!impl_->chave) throw EKitDFeExceptionNoPrivateKey("Certificado sem chave privada: não é possível assinar");
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // The key's size bounds the signature: one call signs.
    const int tamanho = EVP_PKEY_get_size(impl_->chave);
    std::size_t len = tamanho > 0 ? static_cast<std::size_t>(tamanho) : 0;
    // The buffer has the largest possible size, 256 bytes for a 2048-bit RSA key. EVP_DigestSign
    // then sets len to the real length, which can be shorter for elliptic-curve keys, so the
    // string is trimmed.
    std::string sig(len, '\0');
    bool ok = ctx && len && EVP_DigestSignInit(ctx, nullptr, md.get(), nullptr, impl_->chave) == 1 &&
              EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                             reinterpret_cast<const unsigned char*>(AStream.data()), AStream.size()) == 1;
    if (ok) sig.resize(len);
    // Freed before the error is raised, so the context is released on both outcomes.
    EVP_MD_CTX_free(ctx);
    if (!ok) throw EKitDFeException("Erro ao assinar com a chave privada do certificado");
    return sig;
}

bool TDFeOpenSSL::ValidarHash(const std::string& AStream, TSSLDgst Digest, const std::string& Hash,
                              bool Assinado) {
    // Hash must hold raw bytes, as CalcHash returns them: 32 for SHA-256, not 64 hexadecimal
    // digits.
    if (!Assinado) return CalcHash(AStream, Digest, false) == Hash;
    if (!impl_->cert) throw EKitDFeException("Certificado não carregado");
    MdPtr md = ObterDigest(Digest);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = ctx &&
              EVP_DigestVerifyInit(ctx, nullptr, md.get(), nullptr, X509_get0_pubkey(impl_->cert)) == 1 &&
              EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(Hash.data()), Hash.size(),
                               reinterpret_cast<const unsigned char*>(AStream.data()), AStream.size()) == 1;
    EVP_MD_CTX_free(ctx);
    return ok;
}

bool TDFeOpenSSL::CarregarCertificadoPublico(const std::string& DadosX509Base64) {
    impl_->Liberar();
    std::string der = DecodificarBase64(DadosX509Base64);
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    X509* c = der.empty() ? nullptr : d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    if (!c) return false;
    impl_->cert = c;
    FpDadosCertificado->Clear();
    LerInformacoesCertificado();
    // Marking it as read keeps the getters from replacing it with the certificate of the
    // configured source.
    FpCertificadoLido = true;
    return true;
}

// ---- HTTP back-end: base -------------------------------------------------------------

void TDFeSSLHttpClass::ConfigurarConexao() {
    // Clears the previous answer and codes, so a request that fails early cannot show an old
    // status in its error message. The request fields stay, because they are already filled in at
    // this point.
    DataResp.clear();
    HeaderResp.clear();
    FpHTTPResultCode = 0;
    FpInternalErrorCode = 0;
}

// Creates another back-end of the same kind. Derived classes override it so that the send thread
// gets an instance of its own.
std::unique_ptr<TDFeSSLHttpClass> TDFeSSLHttpClass::NovaInstancia(TDFeSSL* ADFeSSL) const {
    return std::make_unique<TDFeSSLHttpClass>(ADFeSSL);
}

void TDFeSSLHttpClass::Clear() {
    DataReq.clear();
    DataResp.clear();
    HeaderReq.clear();
    HeaderResp.clear();
    FpHTTPResultCode = 0;
    FpInternalErrorCode = 0;
    URL.clear();
    Method.clear();
    SoapAction.clear();
    MimeType.clear();
}

// Callers put the body and headers in place beforehand; Execute is the step that derived classes
// supply.
void TDFeSSLHttpClass::HTTPMethod(const std::string& AMethod, const std::string& AURL) {
    Method = AMethod;
    URL = AURL;
    Execute();
}

std::string TDFeSSLHttpClass::Enviar(const std::string& ConteudoXML, const std::string& AURL,
                                     const std::string& ASoapAction, const std::string& AMimeType,
                                     const std::string& AAuthorizationHeader, bool CheckResult) {
    DataReq.clear();
    std::string metodo = "GET";
    // The method follows from the content: an empty body sends GET, anything else POST.
    if (!ConteudoXML.empty()) {
        DataReq = ConteudoXML;
        metodo = "POST";
    }
    HeaderReq.clear();
    if (!AAuthorizationHeader.empty()) HeaderReq.emplace_back("Authorization", AAuthorizationHeader);
    SoapAction = ASoapAction;
    MimeType = AMimeType;
    std::string resposta;
    try {
        HTTPMethod(metodo, AURL);
        resposta = DataResp;
        // This exception is caught just below, where the full message is built, so its own text
        // does not reach the caller.
        if (CheckResult && (FpHTTPResultCode < 200 || FpHTTPResultCode > 202))
            throw EKitDFeException("HTTP");
    } catch (const std::exception&) {
        const std::string m = "Erro Interno: " + std::to_string(FpInternalErrorCode) +
                              "\r\nErro HTTP: " + std::to_string(FpHTTPResultCode) +
                              "\r\nURL: " + UrlSemConsulta(AURL) + "\r\n" + GetLastErrorDesc() +
                              "\r\n" + DataResp;
        // A refused server certificate keeps its own exception type, so callers can tell it from
        // other network failures.
        if (FpInternalErrorCode == kErroCertificadoServidor) throw EKitDFeExceptionCertificadoServidor(m);
        throw EKitDFeException(m);
    }
    return resposta;
}

// ---- HTTP back-end: the program's HTTP client ------------------------------------------

struct TDFeHttpClient::Impl {
    HttpClient cliente;
    // Once set, the settings are frozen: ConfigurarConexao stops refilling them and Execute leaves
    // the copied passwords in place.
    bool fixo = false;
    // Atomic because the waiting caller sets it while the send thread may be inside Execute.
    std::atomic<bool> abortado{false};
};

TDFeHttpClient::TDFeHttpClient(TDFeSSL* ADFeSSL) : TDFeSSLHttpClass(ADFeSSL), impl_(std::make_unique<Impl>()) {}

TDFeHttpClient::~TDFeHttpClient() = default;

std::unique_ptr<TDFeSSLHttpClass> TDFeHttpClient::NovaInstancia(TDFeSSL* ADFeSSL) const {
    return std::make_unique<TDFeHttpClient>(ADFeSSL);
}

void TDFeHttpClient::ConfigurarConexao() {
    TDFeSSLHttpClass::ConfigurarConexao();
    FUltimoErro.clear();
    // The base call above still runs for a frozen instance, so its old answer is cleared. The
    // facade is not consulted, and after FixarAjustes the pointer to it is null.
    if (impl_->fixo || !FpDFeSSL) return;
    CarregarProvedores();
    HttpSettings& s = impl_->cliente.settings();
    s.caFile = FpDFeSSL->ArquivoCA;
    s.caFolder = FpDFeSSL->PastaCA;
    s.proxy = FpDFeSSL->ProxyHost.empty()
                  ? ""
                  : "http://" + FpDFeSSL->ProxyHost +
                        (FpDFeSSL->ProxyPort.empty() ? "" : ":" + FpDFeSSL->ProxyPort);
    s.proxyUser = FpDFeSSL->ProxyUser;
    s.proxyPassword = FpDFeSSL->ProxyPass();
    // The bytes are in the facade only once they were set directly or a file or address was
    // loaded, which is why Enviar loads the certificate before sending. Empty bytes mean the
    // connection presents no client certificate.
    std::string pfx = FpDFeSSL->UseCertificateHTTP ? FpDFeSSL->SSLCryptClass().GetCertPFXData() : "";
    s.clientCertificate = pfx.empty() ? ClientCertificate{}
                                      : ClientCertificate::pkcs12Bytes(pfx, FpDFeSSL->Senha());
    // A negative time-out is treated as 0.
    const long t = FpDFeSSL->TimeOut > 0 ? FpDFeSSL->TimeOut : 0;
    s.connectTimeoutMs = t;
    s.timeoutMs = t;
    s.userAgent = "Synapse OpenSSL Kit/1.0";
}

// Prepares an instance for the send thread. The settings must be copied while the facade pointer
// is still set and fixo still false. Afterwards the instance no longer touches the facade, which
// may change or be destroyed while the thread runs.
void TDFeHttpClient::FixarAjustes() {
    ConfigurarConexao();
    // The caller gives up at TimeOut with its own time-out message; the
    // abandoned exchange ends a little later and frees the lock.
    HttpSettings& s = impl_->cliente.settings();
    // With TimeOut at 5000 the exchange may last 6000 ms, so the caller's wait ends first. Zero is
    // left as it is.
    if (s.timeoutMs > 0) s.timeoutMs += 1000;
    impl_->fixo = true;
    FpDFeSSL = nullptr;
}

void TDFeHttpClient::Abortar() {
    // The exchange itself ends at its own time-out; its answer is dropped.
    impl_->abortado = true;
}

void TDFeHttpClient::Execute() {
    ConfigurarConexao();
    HttpRequest req;
    req.method = Method;
    req.url = URL;
    req.body = DataReq;
    if (!MimeType.empty()) req.headers.emplace_back("Content-Type", MimeType);
    // SOAP 1.1 expects the action between quotation marks, so they are part of the header's value.
    if (!SoapAction.empty()) req.headers.emplace_back("SOAPAction", "\"" + SoapAction + "\"");
    for (const auto& h : HeaderReq) req.headers.push_back(h);
    // The passwords are copied into the client only for this request.
    struct Limpar {
        Impl& i;
        // A destructor does the wiping so that it also happens when perform throws.
        ~Limpar() {
            // A frozen instance does not refill its settings, so its passwords stay until it is
            // destroyed.
            if (i.fixo) return;
            auto& s = i.cliente.settings();
            if (!s.clientCertificate.password.empty())
                OPENSSL_cleanse(s.clientCertificate.password.data(), s.clientCertificate.password.size());
            if (!s.proxyPassword.empty()) OPENSSL_cleanse(s.proxyPassword.data(), s.proxyPassword.size());
            s.clientCertificate.password.clear();
            s.proxyPassword.clear();
        }
    } limpar{*impl_};
    try {
        HttpResponse r = impl_->cliente.perform(req);
        FpHTTPResultCode = static_cast<int>(r.status);
        HeaderResp = r.headers;
        // An answer that arrives after the caller has given up is discarded.
        DataResp = impl_->abortado ? std::string() : std::move(r.body);
    } catch (const HttpError& e) {
        // The codes, text and body are saved before the error is raised again, because Enviar
        // builds its message from these fields and not from the exception.
        FpHTTPResultCode = static_cast<int>(e.status());
        FpInternalErrorCode = e.curlCode();
        FUltimoErro = e.what();
        DataResp = e.body();
        throw EKitDFeException(e.what());
    }
}

// ---- the send thread -----------------------------------------------------------------

namespace {

// One request on its own thread; the caller may give up waiting, after which
// the thread finishes on its own and frees what it holds.
struct TDFeSendThread {
    // Guards the results below. The thread stores them all under one lock, so the caller cannot
    // see a partly written outcome.
    std::mutex m;
    bool terminado = false;
    bool abortado = false;
    bool certificadoServidor = false;
    std::string resposta, erro;
    std::unique_ptr<TDFeSSLHttpClass> http;
    // Shared ownership keeps the mutex alive for a detached thread even if the facade is destroyed
    // first.
    std::shared_ptr<std::mutex> trava;

    bool Pronto() {
        std::lock_guard<std::mutex> g(m);
        return terminado || !resposta.empty() || !erro.empty();
    }
};

}  // namespace

// ---- the facade -------------------------------------------------------------------

TDFeSSL::TDFeSSL() : FHttpSendCriticalSection(std::make_shared<std::mutex>()) { Clear(); }

TDFeSSL::~TDFeSSL() {
    // Unloads while the facade's members still exist, since the back-end refers back to it.
    if (FSSLCryptClass) FSSLCryptClass->DescarregarCertificado();
}

// Returns the facade to its starting state, including the back-ends: after this the three
// libraries must be chosen again before signing or sending.
void TDFeSSL::Clear() {
    FURLPFX.clear();
    FArquivoPFX.clear();
    FDadosPFX.clear();
    FNumeroSerie.clear();
    FCNPJEsperado.clear();
    ProxyHost.clear();
    ProxyPort.clear();
    ProxyUser.clear();
    FProxyPass.Limpar();
    FSenha.Limpar();
    ArquivoCA.clear();
    PastaCA.clear();
    // The old back-end releases its certificate before being replaced. On the constructor's call
    // there is none yet, hence the test.
    if (FSSLCryptClass) FSSLCryptClass->DescarregarCertificado();
    FSSLCryptClass.reset();
    FSSLCryptClass = std::make_unique<TDFeSSLCryptClass>(this);
    FSSLCryptLib = cryNone;
    FSSLHttpClass.reset();
    FSSLHttpClass = std::make_unique<TDFeSSLHttpClass>(this);
    FSSLHttpLib = httpNone;
    FSSLXmlSignClass.reset();
    FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignClass>(this);
    FSSLXmlSignLib = xsNone;
    TimeOut = 5000;
    TimeOutPorThread = false;
    SSLType = LT_TLSv1_2;
    SSLDgst = dgstSHA1;
    StoreLocation = slCurrentUser;
    StoreName = "My";
    SSLC14NMode = cmC14N_1_0;
    UseCertificateHTTP = true;
    NameSpaceURI.clear();
}

void TDFeSSL::DescarregarSeLido() {
    // The unloaded certificate is not replaced here. The next operation that needs one loads it
    // from the new source.
    if (FSSLCryptClass->CertificadoLido()) FSSLCryptClass->DescarregarCertificado();
}

void TDFeSSL::SetArquivoPFX(const std::string& v) {
    if (v == FArquivoPFX) return;
    FArquivoPFX = v;
    // A new file replaces the bytes and the serial number but leaves the address, because file and
    // address work as a pair. An empty value clears only the path.
    if (!v.empty()) {
        FNumeroSerie.clear();
        FDadosPFX.clear();
    }
    DescarregarSeLido();
}

void TDFeSSL::SetDadosPFX(const std::string& v) {
    if (v == FDadosPFX) return;
    FDadosPFX = v;
    // Direct bytes replace all other sources, since CarregarCertificado would otherwise prefer an
    // address.
    if (!v.empty()) {
        FArquivoPFX.clear();
        FURLPFX.clear();
        FNumeroSerie.clear();
    }
    DescarregarSeLido();
}

void TDFeSSL::SetURLPFX(const std::string& v) {
    if (v == FURLPFX) return;
    FURLPFX = v;
    // The file path is kept on purpose here, as the place for the local copy of the download.
    if (!v.empty()) {
        FNumeroSerie.clear();
        FDadosPFX.clear();
    }
    DescarregarSeLido();
}

void TDFeSSL::SetNumeroSerie(const std::string& v) {
    // Brings the number to the form read from certificates: "0a bc" becomes "0ABC". Comparing
    // after this step means a mere change of case or spacing does not unload the certificate.
    std::string s;
    for (char c : v)
        if (c != ' ') s += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    s = Trim(s);
    if (s == FNumeroSerie) return;
    FNumeroSerie = s;
    if (!s.empty()) {
        FArquivoPFX.clear();
        FDadosPFX.clear();
        FURLPFX.clear();
    }
    DescarregarSeLido();
}

void TDFeSSL::SetSenha(const std::string& v) {
    // Setting the same password again keeps the loaded certificate.
    if (FSenha.Definir(v)) DescarregarSeLido();
}

void TDFeSSL::SetSSLCryptLib(TSSLCryptLib v) {
    if (v == FSSLCryptLib) return;
    if (v == cryCapicom)
        throw EKitDFeException("Suporte a libCapicom foi desativado por compilação {$DEFINE DFE_SEM_CAPICOM}");
    // The certificate belongs to the old back-end and is released with it. Its source and password
    // are in the facade, so the new back-end can load it again when needed.
    FSSLCryptClass->DescarregarCertificado();
    FSSLCryptClass.reset();
    // The Windows CryptoAPI is not on this machine: a PKCS#12 file is read by
    // OpenSSL under either setting; store certificates raise a clear message.
    if (v == cryOpenSSL || v == cryWinCrypt)
        FSSLCryptClass = std::make_unique<TDFeOpenSSL>(this);
    else
        FSSLCryptClass = std::make_unique<TDFeSSLCryptClass>(this);
    FSSLCryptLib = v;
}

void TDFeSSL::SetSSLHttpLib(TSSLHttpLib v) {
    if (v == FSSLHttpLib) return;
    // The connection settings live in the facade, so changing the back-end loses only the last
    // request and its answer.
    FSSLHttpClass.reset();
    // Every HTTP setting goes through the program's one HTTP client.
    if (v == httpNone)
        FSSLHttpClass = std::make_unique<TDFeSSLHttpClass>(this);
    else
        FSSLHttpClass = std::make_unique<TDFeHttpClient>(this);
    FSSLHttpLib = v;
}

void TDFeSSL::SetSSLXmlSignLib(TSSLXmlSignLib v) {
    if (v == FSSLXmlSignLib) return;
    // Unsupported choices throw before the current signer is released, so it remains usable.
    switch (v) {
        case xsXmlSec:
            throw EKitDFeException("Suporte a \"xsXmlSec\" foi desativado por compilação "
                                   "{$DEFINE DFE_SEM_OPENSSL} ou {$DEFINE DFE_SEM_XMLSEC}");
        case xsMsXml:
            throw EKitDFeException("Suporte a \"xsMsXml\" foi desativado por compilação {$DEFINE DFE_SEM_MSXML}");
        case xsMsXmlCapicom:
            throw EKitDFeException("Suporte a \"xsMsXmlCapicom\" disponível apenas em MSWINDOWS, e sem a "
                                   "diretiva de compilação {$DEFINE DFE_SEM_MSXML}");
        default: break;
    }
    FSSLXmlSignClass.reset();
    if (v == xsLibXml2)
        FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignLibXml2>(this);
    else
        FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignClass>(this);
    FSSLXmlSignLib = v;
}

// Signs the XML and keeps the declaration the input arrived with, whichever signer does the work.
// The declaration is remembered first and compared with the result's at the end.
std::string TDFeSSL::Assinar(const std::string& ConteudoXML, const std::string& docElement,
                             const std::string& infElement, const std::string& SignatureNode,
                             const std::string& SelectionNamespaces, const std::string& IdSignature,
                             const std::string& IdAttr, const std::string& IdSignatureValue) {
    std::string declaracao;
    if (DeclaraUTF8(ConteudoXML)) declaracao = ObterDeclaracao(ConteudoXML);
    std::string resultado;
    bool feito = false;
    if (AntesDeAssinar) {
        // The handler receives a copy it may change. A changed copy is taken as the signed
        // document and the configured signer is skipped; an unchanged one means the handler left
        // the work to the signer.
        std::string copia = ConteudoXML;
        AntesDeAssinar(copia, docElement, infElement, SignatureNode, SelectionNamespaces, IdSignature);
        if (copia != ConteudoXML) {
            resultado = copia;
            feito = true;
        }
    }
    if (!feito)
        resultado = FSSLXmlSignClass->Assinar(ConteudoXML, docElement, infElement, SignatureNode,
                                              SelectionNamespaces, IdSignature, IdAttr, IdSignatureValue);
    if (!declaracao.empty()) {
        // Only a declaration at the very start counts. A missing one is put back in front, and a
        // different one is replaced by cutting its exact length from the result.
        std::string atual = resultado.rfind("<?", 0) == 0 ? ObterDeclaracao(resultado) : "";
        if (atual.empty())
            resultado = declaracao + resultado;
        else if (atual != declaracao)
            resultado = declaracao + resultado.substr(atual.size());
    }
    return resultado;
}

bool TDFeSSL::Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro) {
    if (ArqSchema.empty()) throw EKitDFeException("Arquivo de Schema não especificado");
    std::error_code ec;
    // Checked here so that a wrong path gives a clear message before the signer is called.
    if (!std::filesystem::exists(ArqSchema, ec))
        throw EKitDFeException("Arquivo \r\n" + ArqSchema + "\r\nNão encontrado");
    return FSSLXmlSignClass->Validar(ConteudoXML, ArqSchema, MsgErro);
}

bool TDFeSSL::VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                                  const std::string& infElement, const std::string& SignatureNode,
                                  const std::string& SelectionNamespaces, const std::string& IdSignature,
                                  const std::string& IdAttr) {
    return FSSLXmlSignClass->VerificarAssinatura(ConteudoXML, MsgErro, infElement, SignatureNode,
                                                 SelectionNamespaces, IdSignature, IdAttr);
}

// Sends directly and waits, or, with TimeOutPorThread, hands the request to a separate thread and
// waits at most about TimeOut.
std::string TDFeSSL::Enviar(std::string& ConteudoXML, const std::string& AURL, const std::string& ASoapAction,
                            const std::string& AMimeType, const std::string& AAuthorizationHeader,
                            bool ValidateReturnCode) {
    // This has to happen before the lock is taken. Loading from an address calls HTTPGet, which
    // takes the same non-recursive mutex and would block forever.
    if (UseCertificateHTTP) CarregarCertificadoSeNecessario();
    const std::string mime = AMimeType.empty() ? "application/soap+xml; charset=utf-8" : AMimeType;
    if (!TimeOutPorThread) {
        std::lock_guard<std::mutex> g(*FHttpSendCriticalSection);
        return FSSLHttpClass->Enviar(ConteudoXML, AURL, ASoapAction, mime, AAuthorizationHeader,
                                     ValidateReturnCode);
    }

    // Unlike the direct path, which turns an empty body into a GET, the threaded path requires
    // both an address and content.
    if (!AURL.size() || ConteudoXML.empty()) throw EKitDFeException("TDFeSendThread, parâmetros inválidos");
    auto envio = std::make_shared<TDFeSendThread>();
    envio->http = FSSLHttpClass->NovaInstancia(this);
    // Runs in the caller's thread, so the new thread does not read facade settings that may be
    // changing.
    if (auto* cli = dynamic_cast<TDFeHttpClient*>(envio->http.get())) cli->FixarAjustes();
    envio->trava = FHttpSendCriticalSection;
    // Everything is captured by value or shared ownership, because this method may return while
    // the thread is still running.
    std::thread t([envio, conteudo = ConteudoXML, AURL, ASoapAction, mime] {
        std::string resposta, erro;
        bool certificado = false;
        try {
            // Time spent waiting here for another exchange counts against the caller's TimeOut.
            // The lock is released before the results are stored.
            std::lock_guard<std::mutex> g(*envio->trava);
            resposta = envio->http->Enviar(conteudo, AURL, ASoapAction, mime, "", true);
        } catch (const EKitDFeExceptionCertificadoServidor& e) {
            erro = e.what();
            certificado = true;
        } catch (const std::exception& e) {
            erro = e.what();
            // The caller recognises a failure by a non-empty text, so an exception without a
            // message is given one.
            if (erro.empty()) erro = "erro desconhecido";
        }
        std::lock_guard<std::mutex> g(envio->m);
        envio->resposta = std::move(resposta);
        envio->erro = std::move(erro);
        envio->certificadoServidor = certificado;
        envio->terminado = true;
    });
    // TimeOut counts milliseconds.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeOut);
    // The result is checked every 50 ms, so an answer may be noticed that much later. The steady
    // clock keeps a change of system time from stretching or cutting the wait.
    while (!envio->Pronto() && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string resposta, erro;
    bool terminou, certificado;
    {
        std::lock_guard<std::mutex> g(envio->m);
        resposta = envio->resposta;
        erro = envio->erro;
        terminou = envio->terminado;
        certificado = envio->certificadoServidor;
    }
    // A finished thread has only its last instructions left, so join returns almost at once.
    // Otherwise the thread is left to itself, and its own reference to envio keeps the data alive
    // until it ends.
    if (terminou) {
        t.join();
    } else {
        envio->abortado = true;
        envio->http->Abortar();
        t.detach();
    }
    // The more specific error is tested first, since it also fills erro.
    if (certificado) throw EKitDFeExceptionCertificadoServidor("Erro na thread de envio: " + erro);
    if (!erro.empty()) throw EKitDFeException("Erro na thread de envio: " + erro);
    // Reached when the wait ran out, and also when the thread finished with an empty answer.
    if (resposta.empty()) throw EKitDFeExceptionTimeOut("Timeout - Não foi possível obter a resposta do servidor");
    return resposta;
}

// Sends with whatever body and headers the back-end already holds; HTTPGet and HTTPPost clear them
// first.
void TDFeSSL::HTTPMethod(const std::string& AMethod, const std::string& AURL) {
    std::lock_guard<std::mutex> g(*FHttpSendCriticalSection);
    FSSLHttpClass->HTTPMethod(AMethod, AURL);
}

std::string TDFeSSL::HTTPGet(const std::string& AURL) {
    std::lock_guard<std::mutex> g(*FHttpSendCriticalSection);
    // Removes the body, headers and SOAP action of an earlier request, which would otherwise go
    // out with this one. The lock is held until the answer has been copied.
    FSSLHttpClass->Clear();
    FSSLHttpClass->HTTPMethod("GET", AURL);
    return FSSLHttpClass->DataResp;
}

std::string TDFeSSL::HTTPPost(const std::string& ADataMessage, const std::string& AURL) {
    std::lock_guard<std::mutex> g(*FHttpSendCriticalSection);
    FSSLHttpClass->Clear();
    // Must follow Clear, which empties the body.
    FSSLHttpClass->DataReq = ADataMessage;
    FSSLHttpClass->HTTPMethod("POST", AURL);
    return FSSLHttpClass->DataResp;
}

// A SHA-1 hash has 20 bytes, which become 40 hexadecimal digits or 28 Base64 characters. Any other
// output choice returns the raw bytes.
std::string TDFeSSL::SaidaHash(const std::string& bin, TSSLHashOutput Output) {
    switch (Output) {
        case outHexa: return Hex(bin);
        case outBase64: return Trim(CodificarBase64(bin));
        default: return bin;
    }
}

std::string TDFeSSL::CalcHash(const std::string& AString, TSSLDgst Digest, TSSLHashOutput Output, bool Assina) {
    if (AString.empty()) throw EKitDFeException("Stream vazio");
    // Only signing needs the certificate; a plain hash works with none configured.
    if (Assina) CarregarCertificadoSeNecessario();
    return SaidaHash(FSSLCryptClass->CalcHash(AString, Digest, Assina), Output);
}

namespace {
// Each line ends in CR LF, the last one included. The list "a", "b" therefore hashes as six
// characters and matches a file with exactly those line ends.
std::string TextoDaLista(const std::vector<std::string>& l) {
    std::string r;
    for (const auto& s : l) r += s + "\r\n";
    return r;
}
}  // namespace

std::string TDFeSSL::CalcHash(const std::vector<std::string>& AStringList, TSSLDgst Digest,
                              TSSLHashOutput Output, bool Assina) {
    return CalcHash(TextoDaLista(AStringList), Digest, Output, Assina);
}

std::string TDFeSSL::CalcHashArquivo(const std::string& NomeArquivo, TSSLDgst Digest, TSSLHashOutput Output,
                                     bool Assina) {
    return CalcHash(LerArquivo(NomeArquivo), Digest, Output, Assina);
}

// Hash is passed on as raw bytes, not as hexadecimal or Base64 text. No certificate is loaded
// here, so it has to be loaded beforehand when Assinado is true.
bool TDFeSSL::ValidarHash(const std::string& AString, TSSLDgst Digest, const std::string& Hash, bool Assinado) {
    if (AString.empty()) throw EKitDFeException("Stream vazio");
    if (Hash.empty()) throw EKitDFeException("Hash vazio");
    return FSSLCryptClass->ValidarHash(AString, Digest, Hash, Assinado);
}

bool TDFeSSL::ValidarHash(const std::vector<std::string>& AStringList, TSSLDgst Digest,
                          const std::string& Hash, bool Assinado) {
    return ValidarHash(TextoDaLista(AStringList), Digest, Hash, Assinado);
}

// Works without any back-end or certificate and returns raw bytes, for example 20 with SHA-1.
// SaidaHash is not applied.
std::string TDFeSSL::CalcHMAC(const std::string& AMessage, const std::string& AKey, TSSLDgst Digest) {
    MdPtr md = ObterDigest(Digest);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!HMAC(md.get(), AKey.data(), static_cast<int>(AKey.size()),
              reinterpret_cast<const unsigned char*>(AMessage.data()), AMessage.size(), out, &len))
        throw EKitDFeException("Erro ao calcular o HMAC");
    return std::string(reinterpret_cast<char*>(out), len);
}

void TDFeSSL::CarregarCertificado() { FSSLCryptClass->CarregarCertificado(); }
void TDFeSSL::CarregarCertificadoSeNecessario() { FSSLCryptClass->CarregarCertificadoSeNecessario(); }
void TDFeSSL::DescarregarCertificado() { FSSLCryptClass->DescarregarCertificado(); }
void TDFeSSL::LerCertificadosStore() { FSSLCryptClass->LerCertificadosStore(); }

std::string TDFeSSL::SelecionarCertificado() {
    std::string serie = FSSLCryptClass->SelecionarCertificado();
    if (!serie.empty()) {
        // Setting the serial number empties the other sources, so the load that follows uses the
        // chosen certificate.
        SetNumeroSerie(serie);
        CarregarCertificado();
    }
    return serie;
}

bool TDFeSSL::CarregarCertificadoPublico(const std::string& DadosX509Base64) {
    // Comes before the test for empty text, so an empty argument also leaves no certificate
    // loaded.
    DescarregarCertificado();
    if (DadosX509Base64.empty()) return false;
    return FSSLCryptClass->CarregarCertificadoPublico(DadosX509Base64);
}

void TDFeSSL::DefinirCNPJEsperado(const std::string& CNPJ) {
    const std::string d = OnlyNumber(CNPJ);
    // Anything other than 14 digits, such as a CPF, clears the expectation and so switches off
    // that check on downloads.
    FCNPJEsperado = d.size() == 14 ? d : "";
}

// Checks that document and certificate belong to the same company. It passes without a verdict
// when either number does not have 14 digits, as with a CPF certificate.
void TDFeSSL::ValidarCNPJCertificado(const std::string& CNPJDocumento) {
    const std::string doc = OnlyNumber(CNPJDocumento);
    if (doc.size() != 14) return;
    // Must come before CertCNPJ, which may start the load: a download then already knows which
    // company root to expect.
    if (!FSSLCryptClass->CertificadoLido()) FCNPJEsperado = doc;
    const std::string cert = OnlyNumber(CertCNPJ());
    if (cert.size() != 14) return;
    const std::string erro = pdv::ValidarCNPJDoc(doc);
    if (!erro.empty()) throw EKitDFeException("Erro CNPJ Documento: " + erro);
    // Branches share the first 8 digits, so a certificate for 11222333000181 is accepted for a
    // document of 11222333000262.
    if (doc.substr(0, 8) != cert.substr(0, 8))
        throw EKitDFeException("O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
}

TDateTime TDFeSSL::CertDataVenc() { return FSSLCryptClass->CertDataVenc(); }
bool TDFeSSL::CertificadoLido() const { return FSSLCryptClass->CertificadoLido(); }
std::string TDFeSSL::CertIssuerName() { return FSSLCryptClass->CertIssuerName(); }
std::string TDFeSSL::CertCertificadora() { return FSSLCryptClass->CertCertificadora(); }
std::string TDFeSSL::CertCNPJ() { return FSSLCryptClass->CertCNPJ(); }
std::string TDFeSSL::CertNumeroSerie() { return FSSLCryptClass->CertNumeroSerie(); }
std::string TDFeSSL::CertRazaoSocial() { return FSSLCryptClass->CertRazaoSocial(); }
std::string TDFeSSL::CertSubjectName() { return FSSLCryptClass->CertSubjectName(); }
TSSLTipoCertificado TDFeSSL::CertTipo() { return FSSLCryptClass->CertTipo(); }

// ---- XML signer: base ------------------------------------------------------------------

std::string TDFeSSLXmlSignClass::Assinar(const std::string&, const std::string&, const std::string&,
                                         const std::string&, const std::string&, const std::string&,
                                         const std::string&, const std::string&) {
    throw EKitDFeException(NomeClasse() + ".Assinar, não implementado");
}

bool TDFeSSLXmlSignClass::Validar(const std::string&, const std::string&, std::string&) {
    throw EKitDFeException("\"Validar\" não suportado em: " + NomeClasse());
}

bool TDFeSSLXmlSignClass::VerificarAssinatura(const std::string&, std::string&, const std::string&,
                                              const std::string&, const std::string&, const std::string&,
                                              const std::string&) {
    throw EKitDFeException("\"ValidarAssinatura\" não suportado em: " + NomeClasse());
}

// Finds which digest a signature uses by searching its text, without parsing the XML. The
// algorithm names are spread over two namespaces, with rsa-sha1 in the first and the SHA-256 and
// SHA-512 forms in the second, so both are tried.
TSSLDgst TDFeSSLXmlSignClass::ObterDigestAssinatura(const std::string& SignatureElement) {
    auto buscar = [&](const std::string& prefixo) -> std::string {
        auto p = SignatureElement.find("SignatureMethod");
        while (p != std::string::npos) {
            auto q = SignatureElement.find("Algorithm=\"" + prefixo, p);
            auto fimTag = SignatureElement.find('>', p);
            // The attribute must begin before the tag closes. Otherwise the Algorithm of a later
            // element could be taken for that of SignatureMethod.
            if (q != std::string::npos && q < fimTag) {
                // Skips the 11 characters of the attribute name, equals sign and opening quote,
                // then the prefix. What remains up to the closing quote is a name such as
                // "rsa-sha1".
                q += 11 + prefixo.size();
                auto f = SignatureElement.find('"', q);
                if (f == std::string::npos) return "";
                return SignatureElement.substr(q, f - q);
            }
            // Continues after the 15 letters of the name just examined, so the search moves
            // forward and ends.
            p = SignatureElement.find("SignatureMethod", p + 15);
        }
        return "";
    };
    std::string nome = buscar("http://www.w3.org/2000/09/xmldsig#");
    if (nome.empty()) nome = buscar("http://www.w3.org/2001/04/xmldsig-more#");
    if (nome.empty()) throw EKitDFeException("Não foi possivel recuperar o \"Digest Algorithm\" do XML");
    // Lower case lets the comparisons accept any mix of capitals in the algorithm's name.
    nome = LowerCase(nome);
    if (nome == "rsa-sha1") return dgstSHA1;
    if (nome == "rsa-sha256") return dgstSHA256;
    if (nome == "rsa-sha512") return dgstSHA512;
    throw EKitDFeException("Digest Algorithm, \"" + nome + "\" não suportado");
}

}  // namespace pdv::dfe
