#pragma once
// Base of the electronic fiscal document components: the web-service address
// table and its look-up, schema files, the XML file writer, the log hook that
// every failure goes through, and the transport seams of the SOAP services.

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dfe/KitDFe.Excecoes.h"
#include "dfe/KitDFeSSL.h"
#include "dfe/KitDFe.Tabela.h"
#include "dfe/KitDFeWebService.h"
#include "platform/kit/KitDateTime.h"

namespace pdv::dfe {

// const Dados, URL, SoapAction, MimeType; var Resposta, HTTPResultCode, InternalErrorCode
using TKitDFeOnTransmit =
    std::function<void(const std::string& Dados, const std::string& URL,
                       const std::string& SoapAction, const std::string& MimeType,
                       std::string& Resposta, int& HTTPResultCode, int& InternalErrorCode)>;
using TKitDFeOnTransmitError =
    std::function<void(int HttpError, int InternalError, const std::string& URL,
                       const std::string& DadosEnviados, const std::string& SoapAction,
                       bool& Retentar, bool& Tratado)>;
using TKitDFeOnTransmitted = std::function<void(const std::string& XML, int HTTPResultCode)>;
using TKitGravarLog = std::function<void(const std::string& ALogLine, bool& Tratado)>;

// One HTTPS exchange: sends and returns the answer body; raises on failure.
// The codes of the last exchange are kept by the transport (also on failure).
class TDFeTransporteHTTP {
public:
    virtual ~TDFeTransporteHTTP() = default;
    virtual std::string Enviar(const std::string& conteudo, const std::string& url,
                               const std::string& soapAction, const std::string& mimeType,
                               const std::string& authorizationHeader,
                               bool validateReturnCode) = 0;
    virtual int HTTPResultCode() const = 0;
    virtual int InternalErrorCode() const = 0;
    // End of validity of the loaded certificate (0 when unknown).
    virtual TDateTime CertDataVenc() = 0;
};

// The SOAP exchanges over the program's HTTP client, with the shop's
// certificate (PKCS#12) for TLS. One client per transport keeps the
// connection to the authority alive between calls.
class TDFeTransporteHttpClient : public TDFeTransporteHTTP {
public:
    TDFeTransporteHttpClient();
    ~TDFeTransporteHttpClient() override;
    // PKCS#12 file (or bytes when `ehArquivo` is false) and its password.
    void DefinirCertificado(const std::string& pkcs12, const std::string& senha,
                            bool ehArquivo = true);
    void DefinirCA(const std::string& arquivoCA);
    void DefinirTimeOut(int milissegundos);
    std::string Enviar(const std::string& conteudo, const std::string& url,
                       const std::string& soapAction, const std::string& mimeType,
                       const std::string& authorizationHeader, bool validateReturnCode) override;
    int HTTPResultCode() const override { return http_; }
    int InternalErrorCode() const override { return interno_; }
    TDateTime CertDataVenc() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int http_ = 0, interno_ = 0;
};

// The MF-e integrator (its folder exchange lives with the SAT subsystem): when
// linked, the SOAP exchanges go through it instead of HTTPS.
class TKitIntegrador {
public:
    virtual ~TKitIntegrador() = default;
    // Empties the parameters of the next request.
    virtual void Clear() = 0;
    // name=value parameters of the request.
    virtual void SetParametro(const std::string& nome, const std::string& valor) = 0;
    virtual void SetNomeMetodo(const std::string& metodo, bool homologacao) = 0;
    virtual void SetNomeComponente(const std::string& nome) = 0;
    // Runs one request and fills Respostas.
    virtual void Enviar(bool aguardar, std::string& saida) = 0;
    virtual const std::vector<std::string>& Respostas() const = 0;
};

class TKitDFe {
public:
    TKitDFe();
    virtual ~TKitDFe();
    TKitDFe(const TKitDFe&) = delete;
    TKitDFe& operator=(const TKitDFe&) = delete;

    // Events.
    TKitDFeOnTransmit OnTransmit;
    TKitDFeOnTransmitError OnTransmitError;
    TKitDFeOnTransmitted OnTransmitted;
    TKitGravarLog OnGerarLog;
    std::function<void(TKitDFe&)> OnStatusChange;

    bool Gravar(const std::string& NomeArquivo, const std::string& ConteudoXML,
                const std::string& aPath = "", bool ConteudoEhUTF8 = true);

    void LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF,
                            TKitTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                            double& Versao, std::string& URL, std::string& Servico,
                            std::string& SoapAction);
    void LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF,
                            TKitTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                            double& Versao, std::string& URL);
    virtual double LerVersaoDeParams(const std::string& ModeloDFe, const std::string& UF,
                                     TKitTipoAmbiente TipoAmbiente,
                                     const std::string& NomeServico, double VersaoBase);
    virtual std::string LerURLDeParams(const std::string& ModeloDFe, const std::string& UF,
                                       TKitTipoAmbiente TipoAmbiente,
                                       const std::string& NomeServico, double VersaoBase);
    std::string LerServicoChaveDeParams(const std::string& Secao, const std::string& Servico,
                                        double& Versao);

    virtual std::string LocalizarArquivoSchema(const std::string& NomeSchema, double& Versao);
    virtual std::string ExtrairVersaoSchema(const std::string& NomeArquivo);
    virtual std::string VersaoSchemaToStr(double Versao);
    virtual double StrToVersaoSchema(const std::string& Texto);

    virtual std::string GetNomeModeloDFe() { return ""; }
    virtual std::string GetNameSpaceURI() { return ""; }
    virtual std::string NomeServicoToNomeSchema(const std::string&) { return ""; }

    void FazerLog(const std::string& Msg, bool& Tratado);
    // Logs "ERRO: " + the message and raises EKitDFeException unless the log
    // hook handled it.
    virtual void GerarException(const std::string& Msg, const std::exception* E = nullptr);

    // Settings read by the services, the transport and the clock. The NF-e
    // component answers them from its configuration.
    virtual TDFeAjustesServico AjustesServico();
    virtual std::string PathSalvar();
    virtual std::string PathSchemas();
    // The file that replaces the table carried in the program, and the
    // resource name of that table.
    virtual std::string ArquivoIniServicos();
    virtual std::string NomeRecursoServicos() { return "VEVeZOdIzazaruv"; }
    // The certificate and transport facade (owned).
    TDFeSSL& SSL() { return *FSSL; }
    // The transport of the SOAP exchanges: the one set, else the facade's.
    virtual TDFeTransporteHTTP* Transporte();
    void SetTransporte(TDFeTransporteHTTP* t) { FTransporte = t; }
    // The linked MF-e integrator (not owned); none by default.
    TKitIntegrador* Integrador() const { return FIntegrador; }
    void SetIntegrador(TKitIntegrador* i) { FIntegrador = i; }
    TDFeRelogio& Relogio() { return *FRelogio; }
    void SetRelogio(TDFeRelogio* r) { FRelogio = r ? r : &RelogioDoSistema(); }

    // Loads the table (the file beside the program when it exists, else the
    // one carried inside) and logs which one is in use.
    virtual void LerParamsIni(bool ApenasSeNecessario = true);
    const TMemIniFile& IniParams() const { return FPIniParams; }
    // Where the table in use came from ("" before loading).
    const std::string& OrigemTabela() const { return FOrigemTabela; }

protected:
    TMemIniFile FPIniParams;
    bool FPIniParamsCarregado = false;
    std::string FOrigemTabela;
    std::string FPSeparadorVersaoSchema = "_v";
    std::vector<std::string> FListaDeSchemas;
    std::string FPathSchemasLido;
    TDFeTransporteHTTP* FTransporte = nullptr;
    TKitIntegrador* FIntegrador = nullptr;
    TDFeRelogio* FRelogio;
    std::unique_ptr<TDFeSSL> FSSL;
    std::unique_ptr<TDFeTransporteHTTP> FTransporteSSL;
};

// Creates the folder (and its parents) readable by the owner only, when missing.
void CriarPastaPrivada(const std::string& pasta);
// Folder of the running program, with a trailing separator.
std::string PastaDoPrograma();

}  // namespace pdv::dfe
