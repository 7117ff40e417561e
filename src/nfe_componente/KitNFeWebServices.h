#pragma once
// The NF-e web services on the road of a sale: service status, batch
// authorisation (synchronous or asynchronous), batch-result polling, receipt,
// situation and registry queries, the generic sender, and the holder that
// owns them and runs the send flow.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dfe/KitDFeWebService.h"
#include "dfe/pcnGerador.h"
#include "nfe/KitDFeComum.RetConsCad.h"
#include "nfe/KitDFeComum.RetEnvio.h"
#include "nfe/KitNFe.EnvEvento.h"
#include "nfe/KitNFe.RetConsSit.h"
#include "nfe/KitNFe.RetEnvEvento.h"
#include "nfe/pcnConversaoNFe.h"
#include "nfe/pcnRetConsReciDFe.h"

namespace pdv::nfe {
class TKitXmlWriterOptions;
}

namespace pdv::dfe {

class TKitNFe;
class TNotasFiscais;
class NotaFiscal;
using pdv::nfe::TLayOut;
using pdv::nfe::TpcnVersaoDF;
using pdv::nfe::TStatusKitNFe;

// The WSDL service of a layout before 4.00 and what follows the namespace in
// its SOAP action; `excecaoBA` for Bahia's NF-e 3.10 in normal emission.
// False for a service kind those layouts did not name.
bool ServicoAnterior400(TLayOut layout, bool excecaoBA, std::string& servico, std::string& sufixoAcao);

class TNFeWebService : public TDFeWebService {
public:
    explicit TNFeWebService(TKitNFe* AOwner);
    void Clear() override;

protected:
    const char* NomeClasse() const override { return "TNFeWebService"; }
    void PrepararServico() override;
    void EncerrarServico() override;
    void DefinirURL() override;
    std::string GerarVersaoDadosSoap() override;
    void PrepararIntegrador() override;
    void TransmitirEnvelope() override;
    // Method name of this service at the MF-e integrator.
    virtual std::string MetodoIntegrador() const { return ""; }
    TKitNFe& NFe() { return *FPNFe; }
    void DefinirServicoEActionWsdl(const std::string& servico, const std::string& acao);
    // Alert format, accents, blanks, indentation and line break of the
    // configuration, copied before a message or an nfeProc is written.
    void CopiarOpcoesEscrita(TGeradorOpcoes& o);
    void CopiarOpcoesEscrita(pdv::nfe::TKitXmlWriterOptions& o);
    TGeradorOpcoes OpcoesEscrita();
    // The state and model the service is asked for (the configured ones; the
    // situation query takes them from its key).
    virtual int UFDoServico();
    virtual pdv::nfe::TpcnModeloDF ModeloDoServico();
    // The layout of the documents: the configured one, or the batch's.
    virtual TpcnVersaoDF VersaoDoLeiaute();

    TKitNFe* FPNFe;
    std::string FOldHeaderElement;
    TStatusKitNFe FPStatus = pdv::nfe::stIdle;
    TLayOut FPLayout = pdv::nfe::LayNfeStatusServico;
};

class TNFeStatusServico : public TNFeWebService {
public:
    explicit TNFeStatusServico(TKitNFe* AOwner);
    void Clear() override;

    std::string versao;
    TKitTipoAmbiente tpAmb = taHomologacao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    TDateTime dhRecbto = 0;
    int TMed = 0;
    TDateTime dhRetorno = 0;
    std::string xObs;

protected:
    const char* NomeClasse() const override { return "TNFeStatusServico"; }
    std::string MetodoIntegrador() const override { return "NfeStatusServico2Soap12"; }
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    std::string TextoLogResposta() override;
    std::string TextoErroServico(const std::exception&) override;
};

// Fixed-table address look-up and batch version of the list-bound services.
class TNFeServicoLote : public TNFeWebService {
public:
    TNFeServicoLote(TKitNFe* AOwner, TNotasFiscais& notas);

protected:
    void DefinirURL() override;
    TpcnVersaoDF VersaoDoLeiaute() override;
    void PrepararVersaoLote();
    // Shared by the two receipt queries (result of an asynchronous batch).
    void DefinirServicoRetAutorizacao();
    void DefinirDadosConsRecibo(const std::string& recibo);
    void LerRetornoConsRecibo(std::unique_ptr<pdv::nfe::TRetConsReciDFe>& retorno);
    TNotasFiscais& FNotasFiscais;
    TpcnVersaoDF FVersaoDF = pdv::nfe::ve400;
    TLayOut FLayoutAutorizacao = pdv::nfe::LayNfeAutorizacao;
    TLayOut FLayoutRecepcao = pdv::nfe::LayNfeRecepcao;
};

class TNFeRecepcao : public TNFeServicoLote {
public:
    TNFeRecepcao(TKitNFe* AOwner, TNotasFiscais& notas);
    void Clear() override;

    std::string Lote() const;
    void Lote(const std::string& v) { FLote = v; }
    std::string Recibo() const;
    bool Sincrono = false;
    bool Zipado = false;

    std::string versao;
    TKitTipoAmbiente TpAmb = taHomologacao;
    std::string verAplic;
    int cStat = 0;
    int cUF = 0;
    std::string xMotivo;
    TDateTime dhRecbto = 0;
    int TMed = 0;
    std::string Protocolo;
    pdv::nfe::TRetConsSitNFe& NFeRetornoSincrono() { return *FNFeRetornoSincrono; }
    pdv::nfe::TretEnvDFe& NFeRetorno() { return *FNFeRetorno; }

protected:
    const char* NomeClasse() const override { return "TNFeRecepcao"; }
    void PrepararIntegrador() override;
    std::string MetodoIntegrador() const override { return "NfeAutorizacaoLote12"; }
    void PrepararServico() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    std::string PrefixoArquivos() override;
    bool TratarResposta() override;
    std::string TextoLogResposta() override;

private:
    bool LeituraSincrona();
    std::string FLote, FRecibo;
    std::unique_ptr<pdv::nfe::TRetConsSitNFe> FNFeRetornoSincrono;
    std::unique_ptr<pdv::nfe::TretEnvDFe> FNFeRetorno;
};

class TNFeRetRecepcao : public TNFeServicoLote {
public:
    TNFeRetRecepcao(TKitNFe* AOwner, TNotasFiscais& notas);
    void Clear() override;
    bool Executar() override;

    std::string Recibo() const;
    void Recibo(const std::string& v) { FRecibo = v; }
    std::string Protocolo, ChaveNFe;
    std::string versao;
    TKitTipoAmbiente TpAmb = taHomologacao;
    std::string verAplic;
    int cStat = 0;
    int cUF = 0;
    std::string xMotivo;
    int cMsg = 0;
    std::string xMsg;
    pdv::nfe::TRetConsReciDFe& NFeRetorno() { return *FNFeRetorno; }

protected:
    const char* NomeClasse() const override { return "TNFeRetRecepcao"; }
    std::string MetodoIntegrador() const override { return "NfeRetAutorizacaoLote12"; }
    void PrepararServico() override;
    void EncerrarServico() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    std::string PrefixoArquivos() override { return Recibo(); }
    bool TratarResposta() override;
    std::string TextoLogResposta() override;

private:
    bool TratarRespostaFinal();
    std::string FRecibo;
    std::unique_ptr<pdv::nfe::TRetConsReciDFe> FNFeRetorno;
};

class TNFeRecibo : public TNFeServicoLote {
public:
    TNFeRecibo(TKitNFe* AOwner, TNotasFiscais& notas);
    void Clear() override;
    std::string Recibo;
    std::string versao;
    TKitTipoAmbiente TpAmb = taHomologacao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    std::string xMsg;
    int cMsg = 0;
    pdv::nfe::TRetConsReciDFe& NFeRetorno() { return *FNFeRetorno; }

protected:
    const char* NomeClasse() const override { return "TNFeRecibo"; }
    std::string MetodoIntegrador() const override { return "NfeRetAutorizacaoLote12"; }
    void PrepararServico() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    std::string TextoLogResposta() override;

private:
    std::unique_ptr<pdv::nfe::TRetConsReciDFe> FNFeRetorno;
};

class TNFeConsulta : public TNFeWebService {
public:
    TNFeConsulta(TKitNFe* AOwner, TNotasFiscais& notas);
    void Clear() override;

    const std::string& NFeChave() const { return FNFeChave; }
    // Raises "Chave \"...\" inválida." for an invalid access key.
    void NFeChave(const std::string& v);
    bool ExtrairEventos = false;

    std::string Protocolo;
    TDateTime DhRecbto = 0;
    std::string XMotivo;
    std::string versao;
    TKitTipoAmbiente TpAmb = taHomologacao;
    std::string verAplic;
    int cStat = 0;
    int cUF = 0;
    std::string RetNFeDFe;
    pdv::nfe::TProcDFe& protNFe() { return *FprotNFe; }
    pdv::nfe::TRetCancNFe& retCancNFe() { return FretCancNFe; }
    pdv::nfe::evento::TRetEventoNFeCollection& procEventoNFe() { return FprocEventoNFe; }

protected:
    const char* NomeClasse() const override { return "TNFeConsulta"; }
    std::string MetodoIntegrador() const override { return "NfeConsulta2Soap12"; }
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    std::string GerarCodigoUFSoap() override;
    std::string PrefixoArquivos() override { return FNFeChave; }
    int UFDoServico() override;
    pdv::nfe::TpcnModeloDF ModeloDoServico() override;
    bool TratarResposta() override;
    std::string TextoLogResposta() override;

private:
    void ExtrairEventosDaResposta();
    TNotasFiscais& FNotasFiscais;
    std::string FNFeChave;
    std::unique_ptr<pdv::nfe::TProcDFe> FprotNFe;
    pdv::nfe::TRetCancNFe FretCancNFe;
    pdv::nfe::evento::TRetEventoNFeCollection FprocEventoNFe;
};

class TNFeConsultaCadastro : public TNFeWebService {
public:
    explicit TNFeConsultaCadastro(TKitNFe* AOwner);
    void Clear() override;

    std::string UF;
    const std::string& IE() const { return FIE; }
    const std::string& CNPJ() const { return FCNPJ; }
    const std::string& CPF() const { return FCPF; }
    void IE(const std::string& v);
    void CNPJ(const std::string& v);
    void CPF(const std::string& v);

    std::string versao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    TDateTime dhCons = 0;
    pdv::nfe::TRetConsCad& RetConsCad() { return *FRetConsCad; }

protected:
    const char* NomeClasse() const override { return "TNFeConsultaCadastro"; }
    std::string MetodoIntegrador() const override { return "CadConsultaCadastro2Soap12"; }
    void PrepararServico() override;
    void EncerrarServico() override;
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    std::string GerarCodigoUFSoap() override;
    bool TratarResposta() override;
    std::string TextoLogResposta() override;

private:
    std::string FOldBodyElement;
    std::string FIE, FCNPJ, FCPF;
    std::unique_ptr<pdv::nfe::TRetConsCad> FRetConsCad;
};

class TNFeEnvioWebService : public TNFeWebService {
public:
    explicit TNFeEnvioWebService(TKitNFe* AOwner);
    void Clear() override;
    std::string XMLEnvio;
    std::string URLEnvio;
    std::string SoapActionEnvio;
    const std::string& Versao() const { return FVersao; }

protected:
    const char* NomeClasse() const override { return "TNFeEnvioWebService"; }
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    std::string GerarVersaoDadosSoap() override;
    bool TratarResposta() override;
    std::string TextoErroServico(const std::exception&) override;

private:
    std::string FVersao;
};

// The event service (RecepcaoEvento 1.00): signs and validates the events of
// the component's list, sends them as one batch and reads the answer of each.
// A registered event (135, 136, 155) is kept as procEventoNFe in the event
// folder before Executar returns: it is the program's only copy.
class TNFeEnvEvento : public TNFeWebService {
public:
    TNFeEnvEvento(TKitNFe* AOwner, pdv::nfe::evento::TEventoNFe& eventos);
    void Clear() override;

    std::int64_t idLote = 0;
    std::string versao;
    TKitTipoAmbiente TpAmb = taHomologacao;
    std::string verAplic;
    int cOrgao = 0;
    int cStat = 0;  // the batch's (128: processed); each event has its own
    std::string xMotivo;
    pdv::nfe::evento::TRetEventoNFe& EventoRetorno() { return *FEventoRetorno; }

    static bool EventoRegistrado(int cStat) { return cStat == 135 || cStat == 136 || cStat == 155; }

protected:
    const char* NomeClasse() const override { return "TNFeEnvEvento"; }
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    std::string TextoLogResposta() override;

private:
    pdv::nfe::evento::TEventoNFe& FEvento;
    std::vector<std::string> FAssinados;
    std::unique_ptr<pdv::nfe::evento::TRetEventoNFe> FEventoRetorno;
};

// The voiding of a range of numbers (NfeInutilizacao 4.00). An accepted
// voiding (102) is kept as procInutNFe in the voiding folder before
// Executar returns.
class TNFeInutilizacao : public TNFeWebService {
public:
    TNFeInutilizacao(TKitNFe* AOwner, pdv::nfe::TinutNFe& inut);
    void Clear() override;

    int cStat = 0;
    std::string xMotivo;
    std::string Protocolo;
    std::string NomeArquivo;  // the procInutNFe written, when accepted

protected:
    const char* NomeClasse() const override { return "TNFeInutilizacao"; }
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    std::string PrefixoArquivos() override;
    bool TratarResposta() override;
    std::string TextoLogResposta() override;

private:
    pdv::nfe::TinutNFe& FInut;
    std::string FAssinado;
};

class TWebServices {
public:
    explicit TWebServices(TKitNFe& AOwner);
    ~TWebServices();

    bool Envia(const std::string& ALote, bool ASincrono = false, bool AZipado = false);
    bool Envia(std::int64_t ALote, bool ASincrono = false, bool AZipado = false);

    TNFeStatusServico& StatusServico() { return *FStatusServico; }
    TNFeRecepcao& Enviar() { return *FEnviar; }
    TNFeRetRecepcao& Retorno() { return *FRetorno; }
    TNFeRecibo& Recibo() { return *FRecibo; }
    TNFeConsulta& Consulta() { return *FConsulta; }
    TNFeConsultaCadastro& ConsultaCadastro() { return *FConsultaCadastro; }
    TNFeEnvioWebService& EnvioWebService() { return *FEnvioWebService; }
    TNFeEnvEvento& EnvEvento() { return *FEnvEvento; }
    TNFeInutilizacao& Inutilizacao() { return *FInutilizacao; }
    // Fills the component's voiding request and runs it; raises "CNPJ: ...,
    // inválido." for a bad CNPJ and the authority's reason on a refusal (its
    // status stays readable in Inutilizacao()).
    void Inutiliza(const std::string& CNPJ, const std::string& AJustificativa, int NumeroFinal,
                   int NumeroInicial, int Serie, int Modelo, int Ano);

private:
    TKitNFe& FKitNFe;
    std::unique_ptr<TNFeStatusServico> FStatusServico;
    std::unique_ptr<TNFeRecepcao> FEnviar;
    std::unique_ptr<TNFeRetRecepcao> FRetorno;
    std::unique_ptr<TNFeRecibo> FRecibo;
    std::unique_ptr<TNFeConsulta> FConsulta;
    std::unique_ptr<TNFeConsultaCadastro> FConsultaCadastro;
    std::unique_ptr<TNFeEnvioWebService> FEnvioWebService;
    std::unique_ptr<TNFeEnvEvento> FEnvEvento;
    std::unique_ptr<TNFeInutilizacao> FInutilizacao;
};

}  // namespace pdv::dfe
