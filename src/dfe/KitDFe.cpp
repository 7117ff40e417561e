/*
 * Looks up web-service addresses and schema files for fiscal documents, writes their XML to disk
 * and carries the SOAP exchanges over HTTPS. An address look-up loads the service table on first
 * use, queries it, and then lets the schema files on disk settle the version handed back. The
 * table and the list of schema names stay cached in the component between calls. A failed write is
 * first offered to the log hook, which can mark it as handled so that nothing is thrown. Two
 * transports do the sending: one wraps the certificate facade, the other has its own HTTP client,
 * and both turn libcurl's time-out into the code that the SOAP template expects.
 */
#include "dfe/KitDFe.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace pdv::dfe {

namespace {

// The declaration may start at offset 0 to 3, which leaves room for a three-byte byte order mark;
// one found later belongs to embedded content and does not count. The search stops at "?>", so
// "UTF-8" in the body is not mistaken for the declared encoding.
bool DeclaracaoInicialUTF8(const std::string& xml) {
    size_t ini = xml.find("<?xml");
    if (ini == std::string::npos || ini > 3) return false;
    size_t fim = xml.find("?>", ini);
    if (fim == std::string::npos) return false;
    std::string decl = MaiusculasASCII(xml.substr(ini, fim - ini));
    return decl.find("UTF-8") != std::string::npos;
}

// Cuts everything up to and including "?>", so a byte order mark in front of the declaration goes
// with it. Text without a leading, closed declaration comes back whole.
std::string SemDeclaracaoInicial(const std::string& xml) {
    size_t ini = xml.find("<?xml");
    if (ini == std::string::npos || ini > 3) return xml;
    size_t fim = xml.find("?>", ini);
    if (fim == std::string::npos) return xml;
    return xml.substr(fim + 2);
}

// A file that cannot be opened gives an empty string and no error, so callers that must tell the
// two apart have to check first.
std::string LerArquivoTexto(const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class TRelogioSistema : public TDFeRelogio {
public:
    TDateTime Agora() override { return Now(); }
    void Esperar(int ms) override {
        // usleep takes an unsigned count of microseconds, so a negative wait must be stopped here
        // before it turns into a huge one.
        if (ms > 0) usleep(static_cast<useconds_t>(ms) * 1000);
    }
};

}  // namespace

TDFeRelogio& RelogioDoSistema() {
    // Built on the first call and kept until the program ends, so components can hold plain
    // pointers to it.
    static TRelogioSistema relogio;
    return relogio;
}

// Walks the path from its first part down: "a/b/c" checks a, then a/b, then a/b/c. Levels that
// already exist keep their permissions.
void CriarPastaPrivada(const std::string& pasta) {
    if (pasta.empty()) return;
    fs::path p(pasta);
    std::error_code ec;
    if (fs::is_directory(p, ec)) return;
    // Create each missing level owner-only: request and answer files hold customers' data.
    fs::path acc;
    for (const auto& parte : p) {
        acc /= parte;
        if (acc.empty() || fs::is_directory(acc, ec)) continue;
        // create_directory also returns false when the folder has appeared since the check above,
        // so only a folder that is still missing counts as a failure.
        if (!fs::create_directory(acc, ec) && !fs::is_directory(acc))
            throw EKitDFeException("Não foi possível criar a pasta: " + acc.string());
        // create_directory follows the process umask, so the owner-only mode has to be set as a
        // separate step.
        fs::permissions(acc, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
}

std::string PastaDoPrograma() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Without a readable link the current directory stands in for the program's folder.
    if (ec) return "./";
    return exe.parent_path().string() + "/";
}

namespace {

// The SOAP exchanges through the certificate facade's HTTP back-end.
class TDFeTransporteSSL : public TDFeTransporteHTTP {
public:
    explicit TDFeTransporteSSL(TDFeSSL& ssl) : ssl_(ssl) {}
    std::string Enviar(const std::string& conteudo, const std::string& url,
                       const std::string& soapAction, const std::string& mimeType,
                       const std::string& authorizationHeader, bool validate) override {
        std::string c = conteudo;
        return ssl_.Enviar(c, url, soapAction, mimeType, authorizationHeader, validate);
    }
    int HTTPResultCode() const override { return ssl_.HTTPResultCode(); }
    // libcurl's time-out (28) is the socket time-out the SOAP template knows.
    int InternalErrorCode() const override {
        int c = ssl_.InternalErrorCode();
        return c == 28 ? kErroTimeOut : c;
    }
    TDateTime CertDataVenc() override { return ssl_.CertDataVenc(); }

private:
    // Borrowed from the owning TKitDFe, which declares FSSL before FTransporteSSL, so the facade
    // is destroyed after this object.
    TDFeSSL& ssl_;
};

}  // namespace

// The transport keeps a reference to *FSSL, so it can be created only once FSSL exists.
TKitDFe::TKitDFe() : FRelogio(&RelogioDoSistema()), FSSL(std::make_unique<TDFeSSL>()) {
    FTransporteSSL = std::make_unique<TDFeTransporteSSL>(*FSSL);
}
TKitDFe::~TKitDFe() = default;

// A transport given to SetTransporte wins; setting null brings the facade's own back.
TDFeTransporteHTTP* TKitDFe::Transporte() {
    return FTransporte ? FTransporte : FTransporteSSL.get();
}

TDFeAjustesServico TKitDFe::AjustesServico() { return {}; }
std::string TKitDFe::PathSalvar() { return PastaDoPrograma() + "Docs/"; }
std::string TKitDFe::PathSchemas() { return PastaDoPrograma() + "Schemas/"; }
std::string TKitDFe::ArquivoIniServicos() {
    return PastaDoPrograma() + NomeRecursoServicos() + ".ini";
}

// Tratado is reset first, so an empty message or a missing hook reports "not handled" whatever the
// caller passed in.
void TKitDFe::FazerLog(const std::string& Msg, bool& Tratado) {
    Tratado = false;
    if (!Msg.empty() && OnGerarLog) OnGerarLog(Msg, Tratado);
}

// Returns normally when the hook handled the message, so callers need a sensible way on after it,
// as Gravar has with its final return false. With both parts present the text reads "Erro ao
// salvar.", a line break, then the cause.
void TKitDFe::GerarException(const std::string& Msg, const std::exception* E) {
    std::string m = Msg;
    if (E) m = m.empty() ? std::string(E->what()) : m + "\r\n" + E->what();
    bool tratado = false;
    FazerLog("ERRO: " + m, tratado);
    if (!tratado) throw EKitDFeException(m);
}

// Passing false reloads a table that is already in memory, for instance after the file has
// changed.
void TKitDFe::LerParamsIni(bool ApenasSeNecessario) {
    if (ApenasSeNecessario && FPIniParamsCarregado) return;
    std::string arquivo = ArquivoIniServicos();
    std::error_code ec;
    std::string texto;
    // An existing file wins even when it reads as empty; the built-in table is used only when
    // there is no such file.
    if (!arquivo.empty() && fs::is_regular_file(arquivo, ec)) {
        texto = LerArquivoTexto(arquivo);
        FOrigemTabela = arquivo;
    } else {
        texto = LerRecursoPrograma(NomeRecursoServicos());
        FOrigemTabela = "interna (" + NomeRecursoServicos() + ")";
    }
    bool tratado = false;
    FazerLog("Tabela de web services em uso: " + FOrigemTabela, tratado);
    FPIniParams.SetText(texto);
    // Set last, so an exception while loading leaves the flag false and the next look-up tries
    // again.
    FPIniParamsCarregado = true;
}

std::string TKitDFe::LerServicoChaveDeParams(const std::string& Secao,
                                             const std::string& Servico, double& Versao) {
    LerParamsIni(true);
    // The namespace prefix picks the free function; without it this method would be the one found.
    return pdv::dfe::LerServicoChaveDeParams(FPIniParams, Secao, Servico, Versao);
}

// Versao goes in as the version asked for and comes back as the version to use: that of the schema
// file found, else the table's, else the one asked for.
void TKitDFe::LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF,
                                 TKitTipoAmbiente TipoAmbiente,
                                 const std::string& NomeServico, double& Versao,
                                 std::string& URL, std::string& Servico,
                                 std::string& SoapAction) {
    LerParamsIni(true);
    // Kept apart because the table look-up may change v, while the schema search must start from
    // the version the caller asked for.
    const double pedida = Versao;
    double v = Versao;
    LerServicoDaTabela(FPIniParams, NomeRecursoServicos(), ModeloDFe, UF,
                       TipoAmbiente == taProducao, NomeServico, v, URL,
                       Servico, SoapAction);
    std::string schema = NomeServicoToNomeSchema(NomeServico);
    // The base class maps every service to an empty name, so this step runs only in components
    // that override NomeServicoToNomeSchema.
    if (!schema.empty()) {
        // With 4.00 asked for and only a _v3.10 schema present, w becomes 3.1 and replaces the
        // table's version. A search without a match sets w to 0 and the table's version stands.
        double w = pedida;
        LocalizarArquivoSchema(schema, w);
        if (w > 0) v = w;
    }
    Versao = v > 0 ? v : pedida;
}

void TKitDFe::LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF,
                                 TKitTipoAmbiente TipoAmbiente,
                                 const std::string& NomeServico, double& Versao,
                                 std::string& URL) {
    std::string s, a;
    LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, Versao, URL, s, a);
}

// VersaoBase is a local copy that the look-up overwrites, which is how the result gets back; the
// address is thrown away.
double TKitDFe::LerVersaoDeParams(const std::string& ModeloDFe, const std::string& UF,
                                  TKitTipoAmbiente TipoAmbiente,
                                  const std::string& NomeServico, double VersaoBase) {
    std::string url;
    LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, VersaoBase, url);
    return VersaoBase;
}

std::string TKitDFe::LerURLDeParams(const std::string& ModeloDFe, const std::string& UF,
                                    TKitTipoAmbiente TipoAmbiente,
                                    const std::string& NomeServico, double VersaoBase) {
    std::string url;
    LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, VersaoBase, url);
    return url;
}

// "nfe_v4.00.xsd" gives "4.00". Without the separator the result is empty, and without ".xsd" it
// runs to the end of the name.
std::string TKitDFe::ExtrairVersaoSchema(const std::string& NomeArquivo) {
    size_t p = NomeArquivo.find(FPSeparadorVersaoSchema);
    if (p == std::string::npos) return "";
    p += FPSeparadorVersaoSchema.size();
    size_t f = NomeArquivo.find(".xsd", p);
    return NomeArquivo.substr(p, f == std::string::npos ? std::string::npos : f - p);
}

std::string TKitDFe::VersaoSchemaToStr(double Versao) {
    return Versao > 0 ? VersaoComDuasCasas(Versao) : "";
}

// The whole text must be a number: "4.00" gives 4, while "4.00a" gives 0 and so drops out of the
// schema search.
double TKitDFe::StrToVersaoSchema(const std::string& Texto) {
    if (Texto.empty()) return 0;
    char* fim = nullptr;
    double v = std::strtod(Texto.c_str(), &fim);
    return (fim && *fim == '\0') ? v : 0;
}

// Tries the exact name first, then the highest version not above the one asked for. With _v2.00,
// _v3.10 and _v5.00 on disk, asking for 4.00 returns the _v3.10 file and sets Versao to 3.1. No
// match gives an empty path and Versao 0, while an empty schema name returns before Versao is
// touched.
std::string TKitDFe::LocalizarArquivoSchema(const std::string& NomeSchema, double& Versao) {
    if (NomeSchema.empty()) return "";
    std::string pasta = PathSchemas();
    if (!pasta.empty() && pasta.back() != '/') pasta += '/';
    // The list belongs to one folder and is dropped when PathSchemas() changes. Files added later
    // to the same folder are not seen while the list holds entries.
    if (pasta != FPathSchemasLido) {
        FListaDeSchemas.clear();
        FPathSchemasLido = pasta;
    }
    if (FListaDeSchemas.empty()) {
        std::error_code ec;
        // Errors go to ec and end the loop, so a missing folder shows up as an empty list and is
        // reported by the exception below.
        for (fs::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec)) {
            std::string nome = it->path().filename().string();
            if (nome.size() > 4 && nome.compare(nome.size() - 4, 4, ".xsd") == 0)
                FListaDeSchemas.push_back(nome);
        }
        if (FListaDeSchemas.empty())
            throw EKitDFeException("Nenhum arquivo de Schema encontrado na pasta: \r\n" + pasta);
        // Directory order is unspecified; sorting makes the choice repeatable when two names
        // differ only in case.
        std::sort(FListaDeSchemas.begin(), FListaDeSchemas.end());
    }
    std::string desejado = Versao != 0
        ? NomeSchema + FPSeparadorVersaoSchema + VersaoSchemaToStr(Versao) + ".xsd"
        : NomeSchema + ".xsd";
    // Schema names are matched without regard to case ("Nfe" finds nfe_v4.00.xsd),
    // as on the file systems the names were chosen for.
    std::string achado;
    double versaoAchada = 0;
    auto igual = [](const std::string& a, const std::string& b) {
        return MaiusculasASCII(a) == MaiusculasASCII(b);
    };
    auto it = std::find_if(FListaDeSchemas.begin(), FListaDeSchemas.end(),
                           [&](const std::string& n) { return igual(n, desejado); });
    if (it != FListaDeSchemas.end()) {
        achado = *it;
        // An unversioned file is found with Versao 0, so the returned path, not the version, tells
        // whether the search succeeded.
        versaoAchada = Versao;
    } else if (Versao > 0) {
        std::string prefixo = MaiusculasASCII(NomeSchema + FPSeparadorVersaoSchema);
        for (const auto& nome : FListaDeSchemas) {
            // rfind from position 0 can match only at the start of the name.
            if (MaiusculasASCII(nome).rfind(prefixo, 0) != 0) continue;
            double v = StrToVersaoSchema(ExtrairVersaoSchema(nome));
            // The small margin absorbs floating-point rounding, so a file of exactly the requested
            // version is not rejected as newer.
            if (v > 0 && v <= Versao + 1e-9 && v > versaoAchada) {
                versaoAchada = v;
                achado = nome;
            }
        }
    }
    Versao = versaoAchada;
    return achado.empty() ? "" : pasta + achado;
}

// The folder comes from NomeArquivo itself, else from aPath, else from PathSalvar(). Text that
// does not declare UTF-8 gets a UTF-8 declaration in front, unless ConteudoEhUTF8 is true and a
// declaration already stands at offset 0; only the declaration changes, no bytes are converted.
// False is returned only when the log hook handled a failure.
bool TKitDFe::Gravar(const std::string& NomeArquivo, const std::string& ConteudoXML,
                     const std::string& aPath, bool ConteudoEhUTF8) {
    try {
        fs::path nome(NomeArquivo);
        if (nome.filename().empty()) throw EKitDFeException("Nome de arquivo não informado");
        std::string pasta = nome.parent_path().string();
        if (pasta.empty()) pasta = aPath;
        if (pasta.empty()) pasta = PathSalvar();
        if (!pasta.empty() && pasta.back() != '/') pasta += '/';
        std::string texto = ConteudoXML;
        // Each search starts again from the beginning, so a marker formed by joining the two
        // remaining ends is removed as well.
        for (size_t p; (p = texto.find("<-><->")) != std::string::npos;) texto.erase(p, 6);
        // Our texts are UTF-8 already: only the declaration needs care.
        if (!DeclaracaoInicialUTF8(texto) && (!ConteudoEhUTF8 || texto.find("<?xml") != 0))
            texto = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + SemDeclaracaoInicial(texto);
        CriarPastaPrivada(pasta);
        std::string caminho = pasta + nome.filename().string();
        std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
        if (!f) throw EKitDFeException("Não foi possível gravar o arquivo: " + caminho);
        f.write(texto.data(), static_cast<std::streamsize>(texto.size()));
        f.close();
        // close() flushes the last buffered bytes, so a full disk may show only here, after the
        // write seemed to succeed.
        if (!f) throw EKitDFeException("Não foi possível gravar o arquivo: " + caminho);
        return true;
    } catch (const EKitDFeException& e) {
        // Our own exceptions are logged here and rethrown unchanged, keeping their type and text
        // instead of gaining the "Erro ao salvar." prefix.
        bool tratado = false;
        FazerLog(std::string("ERRO: ") + e.what(), tratado);
        if (!tratado) throw;
    } catch (const std::exception& e) {
        GerarException("Erro ao salvar.", &e);
    }
    return false;
}

}  // namespace pdv::dfe

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <ctime>

#include "platform/net/HttpClient.h"

namespace pdv::dfe {

// The certificate is kept beside the client because CertDataVenc opens it again to read its expiry
// date.
struct TDFeTransporteHttpClient::Impl {
    HttpClient cliente;
    std::string pkcs12;
    std::string senha;
    bool ehArquivo = true;
};

TDFeTransporteHttpClient::TDFeTransporteHttpClient() : impl_(std::make_unique<Impl>()) {
    impl_->cliente.settings().connectTimeoutMs = 5000;
    impl_->cliente.settings().timeoutMs = 5000;
}

// Defined here because the unique_ptr needs the complete Impl in order to delete it.
TDFeTransporteHttpClient::~TDFeTransporteHttpClient() = default;

// pkcs12 is a path when ehArquivo is true and the raw PKCS#12 bytes when it is false.
void TDFeTransporteHttpClient::DefinirCertificado(const std::string& pkcs12,
                                                  const std::string& senha, bool ehArquivo) {
    impl_->pkcs12 = pkcs12;
    impl_->senha = senha;
    impl_->ehArquivo = ehArquivo;
    impl_->cliente.settings().clientCertificate =
        ehArquivo ? ClientCertificate::pkcs12File(pkcs12, senha)
                  : ClientCertificate::pkcs12Bytes(pkcs12, senha);
}

void TDFeTransporteHttpClient::DefinirCA(const std::string& arquivoCA) {
    impl_->cliente.settings().caFile = arquivoCA;
}

void TDFeTransporteHttpClient::DefinirTimeOut(int ms) {
    impl_->cliente.settings().connectTimeoutMs = ms;
    impl_->cliente.settings().timeoutMs = ms;
}

std::string TDFeTransporteHttpClient::Enviar(const std::string& conteudo,
                                             const std::string& url,
                                             const std::string& soapAction,
                                             const std::string& mimeType,
                                             const std::string& authorizationHeader,
                                             bool validateReturnCode) {
    // Cleared first so that the codes of an earlier exchange cannot be taken for this one's.
    http_ = 0;
    interno_ = 0;
    // SOAP 1.2 carries the action in the content type; the SOAPAction header
    // is sent as well for the authorities' older stacks.
    std::string tipo = mimeType.empty() ? "application/soap+xml; charset=utf-8" : mimeType;
    HttpHeaders cab;
    if (!soapAction.empty()) {
        // A type that already names an action is left alone. Otherwise the default becomes
        // application/soap+xml; charset=utf-8; action="..." with the given action inside the
        // quotes.
        if (tipo.find("action=") == std::string::npos) tipo += "; action=\"" + soapAction + "\"";
        cab.emplace_back("SOAPAction", "\"" + soapAction + "\"");
    }
    if (!authorizationHeader.empty()) cab.emplace_back("Authorization", authorizationHeader);
    try {
        HttpResponse r = impl_->cliente.post(url, conteudo, tipo, cab);
        // Stored before the check below, so the status can still be read if that check throws.
        // Without validation the body of an error answer is returned like any other.
        http_ = static_cast<int>(r.status);
        if (validateReturnCode) r.requireSuccess();
        return r.body;
    } catch (const HttpError& e) {
        http_ = static_cast<int>(e.status());
        // The SOAP template recognises a time-out by the Windows socket code.
        interno_ = e.curlCode() == 28 ? kErroTimeOut : e.curlCode();
        // A type of its own lets callers tell a server certificate problem from other transport
        // failures.
        if (e.curlCode() == kErroCertificadoServidor) throw EKitDFeExceptionCertificadoServidor(e.what());
        throw EKitDFeException(e.what());
    }
}

// Returns 0 when no certificate is set, when the PKCS#12 data cannot be read or opened with the
// password, or when it holds no certificate.
TDateTime TDFeTransporteHttpClient::CertDataVenc() {
    if (impl_->pkcs12.empty()) return 0;
    std::string dados = impl_->pkcs12;
    if (impl_->ehArquivo) dados = LerArquivoTexto(impl_->pkcs12);
    // The BIO reads dados in place without copying it, so the string has to live until BIO_free.
    BIO* bio = BIO_new_mem_buf(dados.data(), static_cast<int>(dados.size()));
    PKCS12* p12 = bio ? d2i_PKCS12_bio(bio, nullptr) : nullptr;
    EVP_PKEY* chave = nullptr;
    X509* cert = nullptr;
    TDateTime venc = 0;
    if (p12 && PKCS12_parse(p12, impl_->senha.c_str(), &chave, &cert, nullptr) && cert) {
        struct tm t {};
        if (ASN1_TIME_to_tm(X509_get0_notAfter(cert), &t) == 1) {
            // The certificate says UTC; the template compares with local time.
            time_t instante = timegm(&t);
            struct tm local {};
            localtime_r(&instante, &local);
            venc = EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                  local.tm_hour, local.tm_min, local.tm_sec);
        }
    }
    // OpenSSL's free functions accept null, so this one clean-up serves every path above,
    // including those that failed early.
    X509_free(cert);
    EVP_PKEY_free(chave);
    PKCS12_free(p12);
    BIO_free(bio);
    return venc;
}

}  // namespace pdv::dfe
