#pragma once
// Base of every call to a tax authority's SOAP 1.2 web service: a fixed
// template (address and action, data message, envelope, request files,
// transmission with the shop's certificate, answer extraction, answer files)
// whose steps each service fills in.

#include <functional>
#include <string>
#include <vector>

#include "platform/kit/KitDateTime.h"

namespace pdv::dfe {

class TKitDFe;

// The settings of the component that the exchanges read.
struct TDFeAjustesServico {
    bool salvarGeral = true;          // Geral.Salvar: data messages and answers
    bool salvarWebServices = false;   // WebServices.Salvar: SOAP envelopes
    bool visualizar = false;          // WebServices.Visualizar
    int ufCodigo = 0;                 // WebServices.UFCodigo
    bool homologacao = true;          // WebServices.Ambiente is 2
    bool certificadoConfigurado = false;  // NumeroSerie, DadosPFX or ArquivoPFX set
    bool verificarValidade = true;    // Certificados.VerificarValidade
};

// Injectable clock: the current local time and waits.
class TDFeRelogio {
public:
    virtual ~TDFeRelogio() = default;
    virtual TDateTime Agora() = 0;
    virtual void Esperar(int milissegundos) = 0;
};
TDFeRelogio& RelogioDoSistema();

// One HTTP exchange through the component's certificate facade.
struct TDFeResultadoEnvio {
    std::string resposta;
    int httpResultCode = 0;
    int internalErrorCode = 0;
};

// Windows socket error number for a connection that timed out; transports
// report a time-out with it.
inline constexpr int kErroTimeOut = 10060;

// Searches the content of element `nome` (case-insensitive, "nome" followed by
// a blank or ">", with a namespace prefix accepted) in `texto`; trimmed.
std::string SeparaDadosElemento(const std::string& texto, const std::string& nome);
// The first non-empty content among the candidate element names.
std::string SeparaDadosLista(const std::string& texto, const std::vector<std::string>& nomes);

class TDFeWebService {
public:
    explicit TDFeWebService(TKitDFe* AOwner);
    virtual ~TDFeWebService() = default;
    TDFeWebService(const TDFeWebService&) = delete;
    TDFeWebService& operator=(const TDFeWebService&) = delete;

    virtual void Clear();
    virtual bool Executar();

    const std::string& SoapVersion() const { return FPSoapVersion; }
    const std::string& SoapEnvelopeAtributtes() const { return FPSoapEnvelopeAtributtes; }
    const std::string& HeaderElement() const { return FPHeaderElement; }
    const std::string& BodyElement() const { return FPBodyElement; }
    const std::string& DadosMsg() const { return FPDadosMsg; }
    const std::string& EnvelopeSoap() const { return FPEnvelopeSoap; }
    const std::string& RetornoWS() const { return FPRetornoWS; }
    const std::string& RetWS() const { return FPRetWS; }
    const std::string& Msg() const { return FPMsg; }
    const std::string& URL() const { return FPURL; }
    const std::string& VersaoServico() const { return FPVersaoServico; }
    const std::string& ArqEnv() const { return FPArqEnv; }
    const std::string& ArqResp() const { return FPArqResp; }
    const std::string& Servico() const { return FPServico; }
    const std::string& SoapAction() const { return FPSoapAction; }
    const std::string& MimeType() const { return FPMimeType; }
    const std::string& AuthorizationHeader() const { return FPAuthorizationHeader; }
    bool ValidateReturnCode() const { return FPValidateReturnCode; }
    // The last Executar handed its envelope to the transport: from then on a
    // failure may come after the authority received the request, so the
    // fate of what was sent is unknown until it is queried.
    bool Transmitido() const { return FPTransmitido; }

    // Raises the component's exception (unless its log hook handles it).
    virtual void LevantarErro(const std::string& Msg, const std::exception* E = nullptr);

protected:
    virtual const char* NomeClasse() const { return "TDFeWebService"; }

    virtual void RegistrarLog(const std::string& Msg, bool Exibir = false);
    virtual void PrepararServico();
    virtual void DefinirServicoEAction();
    virtual void DefinirURL();
    virtual void DefinirDadosMsg();
    virtual void PrepararIntegrador();
    virtual void MontarEnvelopeSoap();
    virtual void GravarArquivosEnvio();
    virtual void TransmitirEnvelope();
    // The envelope through the MF-e integrator's exchange; the raw answer.
    std::string TransmitirPeloIntegrador(const std::string& envelope);
    virtual bool TratarResposta();
    virtual void GravarArquivosResposta();
    virtual void EncerrarServico() {}
    virtual void ExigirResposta();
    virtual std::string ObterUrlWsdl();
    virtual std::string TextoLogResposta() { return ""; }
    virtual std::string TextoErroServico(const std::exception&) { return ""; }
    virtual std::string MontarCabecalhoSoap();
    virtual std::string GerarVersaoDadosSoap();
    virtual std::string GerarCodigoUFSoap();
    virtual std::string PrefixoArquivos();

    bool IntegradorAtivo() const;
    // Signs `xml` (the SSL facade's signing, with its options) and keeps it as
    // the data message; a failure goes to LevantarErro after `prefixoErro`.
    void AssinarDadosMsg(const std::string& xml, const std::string& docElement, const std::string& infElement,
                         const std::string& prefixoErro, const std::string& SignatureNode = "",
                         const std::string& SelectionNamespaces = "", const std::string& IdSignature = "",
                         const std::string& IdAttr = "", const std::string& IdSignatureValue = "");

    TKitDFe* FPDFeOwner;
    std::string FPSoapVersion;
    std::string FPSoapEnvelopeAtributtes;
    std::string FPHeaderElement;
    std::string FPBodyElement;
    std::string FPCabMsg;
    std::string FPDadosMsg;
    std::string FPEnvelopeSoap;
    std::string FPRetornoWS;
    std::string FPRetWS;
    std::string FPMsg;
    std::string FPURL;
    std::string FPVersaoServico;
    std::string FPArqEnv;
    std::string FPArqResp;
    std::string FPServico;
    std::string FPSoapAction;
    std::string FPMimeType;
    std::string FPAuthorizationHeader;
    bool FPValidateReturnCode = true;
    bool FPTransmitido = false;
};

}  // namespace pdv::dfe
