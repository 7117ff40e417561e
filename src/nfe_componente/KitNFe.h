#pragma once
// The NF-e/NFC-e component the sale closing drives: the document list, the
// web services, the QR code and consultation address of the NFC-e, the
// contingency key, the send and query operations and the activity status.

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "dfe/KitDFe.h"
#include "dfe/KitDFeUtil.h"  // ValidarChaveAcesso, used with the component
#include "nfe_componente/KitNFeConfiguracoes.h"
#include "dfe/KitNFeQRCode.h"
#include "dfe/pcnGerador.h"
#include "nfe/KitNFe.EnvEvento.h"
#include "nfe/pcnConversaoNFe.h"

namespace pdv::nfe { class TNFe; class TNFeXmlWriter; }

namespace pdv::dfe {

class TNotasFiscais;
class TWebServices;
class TKitNFe;
using pdv::nfe::TpcnModeloDF;
using pdv::nfe::TpcnVersaoDF;
using pdv::nfe::TpcnVersaoQrCode;
using pdv::nfe::TSchemaNFe;

// The DANFE printing component linked to the NF-e component (the receipt
// layouts implement it).
class TKitDFeDANFeReport {
public:
    virtual ~TKitDFeDANFeReport() = default;
    virtual void SetKitNFe(TKitNFe* nfe) = 0;
    virtual TKitNFe* KitNFe() const = 0;
    virtual void ImprimirDANFE(const pdv::nfe::TNFe* nfe) = 0;
    virtual void ImprimirDANFEPDF(const pdv::nfe::TNFe* nfe) = 0;
    virtual void ImprimirDANFECancelado(const pdv::nfe::TNFe* nfe) = 0;
    virtual void ImprimirDANFEResumido(const pdv::nfe::TNFe* nfe) = 0;
    // The PDF written into `saida` instead of a file, and the short DANFE's
    // PDF (layouts that make PDFs override them; the others raise).
    virtual void ImprimirDANFEPDF(std::ostream& saida, const pdv::nfe::TNFe* nfe);
    virtual void ImprimirDANFEResumidoPDF(const pdv::nfe::TNFe* nfe);
    virtual void ImprimirDANFEResumidoPDF(std::ostream& saida, const pdv::nfe::TNFe* nfe);
    virtual TKitTipoImpressao TipoDANFE() const = 0;
    virtual int IndexImpressaoIndividual() const = 0;
    virtual void SetIndexImpressaoIndividual(int i) = 0;
    virtual std::string NomeClasse() const = 0;
    // The component's event and voiding (layouts that print them override).
    virtual void ImprimirEVENTO(const pdv::nfe::TNFe* nfe);
    virtual void ImprimirINUTILIZACAO(const pdv::nfe::TNFe* nfe);
};

// The settings of the configuration that the component and its services read,
// gathered from the configuration at each use.
struct TAjustesNFe {
    TpcnModeloDF modelo = pdv::nfe::moNFCe;
    TpcnVersaoDF versao = pdv::nfe::ve400;
    TKitTipoAmbiente ambiente = taHomologacao;
    std::string uf = "SP";
    int ufCodigo = 35;
    TKitTipoEmissao tpEmis = teNormal;
    std::string idCSC;
    std::string csc;
    TpcnVersaoQrCode versaoQRCode = pdv::nfe::veqr200;
    // Files
    bool salvarGeral = true;            // Geral.Salvar
    bool salvarWebServices = false;     // WebServices.Salvar
    bool salvarArquivos = false;        // Arquivos.Salvar
    bool salvarApenasProcessadas = false;
    std::string pathSalvar;             // Arquivos.PathSalvar
    std::string pathNFe;                // folder of the documents (empty: pathSalvar)
    std::string pathSchemas;            // Arquivos.PathSchemas
    // Behaviour
    bool exibirErroSchema = true;
    bool validarDigest = true;
    bool atualizarXMLCancelado = false;
    int aguardarConsultaRet = 0;        // ms
    bool ajustaAguardaConsultaRet = false;
    int tentativas = 5;
    int intervaloTentativas = 1000;     // ms, at least 1000
    // Certificate
    bool certificadoConfigurado = false;
    bool verificarValidade = true;
};

// The correction letters of the component: CC-e events the caller fills
// (key, author, sequence, correction text) and EnviarCartaCorrecao sends.
class TCartaCorrecao {
public:
    pdv::nfe::evento::TEventoNFe& CCe() { return FCCe; }
    const pdv::nfe::evento::TEventoNFe& CCe() const { return FCCe; }

private:
    pdv::nfe::evento::TEventoNFe FCCe;
};

// What the status answer carries.
struct TRetStatusServico {
    std::string versao, verAplic, xMotivo, xObs;
    TKitTipoAmbiente tpAmb = taHomologacao;
    int cStat = 0, cUF = 0, tMed = 0;
    TDateTime dhRecbto = 0, dhRetorno = 0;
};

class TKitNFe : public TKitDFe {
public:
    TKitNFe();
    ~TKitNFe() override;

    TNotasFiscais& NotasFiscais() { return *FNotasFiscais; }
    TWebServices& WebServices() { return *FWebServices; }
    TConfiguracoesNFe& Configuracoes() { return *FConfiguracoes; }
    TAjustesNFe Ajustes() const;
    pdv::nfe::TStatusKitNFe Status() const { return FStatus; }
    void SetStatus(pdv::nfe::TStatusKitNFe st);
    TKitDFeDANFeReport* DANFE() const { return FDANFE; }
    void SetDANFE(TKitDFeDANFeReport* d);

    bool Enviar(const std::string& ALote, bool Imprimir = true, bool Sincrono = false,
                bool Zipado = false);
    bool Enviar(std::int64_t ALote, bool Imprimir = true, bool Sincrono = false,
                bool Zipado = false);
    bool Consultar(const std::string& AChave = "", bool AExtrairEventos = false);

    // Events and voiding. The lists the services send and read back, also
    // what the linked DANFE prints.
    pdv::nfe::evento::TEventoNFe& EventoNFe() { return *FEventoNFe; }
    pdv::nfe::TinutNFe& InutNFe() { return *FInutNFe; }
    // Sends the event list as one batch: sequence 0 becomes 1, the
    // configured environment goes on each event, a missing author, key or
    // (cancellation) protocol comes from the matching loaded document. True
    // when the authority processed the batch (each event's own status is in
    // its RetInfEvento); raises on a refused batch or a failed exchange.
    bool EnviarEvento(std::int64_t idLote);
    // Cancels every loaded document: its authorisation protocol is asked of
    // the authority (situation query), then one cancellation event per
    // document goes in one batch with the justification. Raises on an empty
    // list, on a document the authority gives no protocol for, and as
    // EnviarEvento does; each event's answer is in EventoNFe().
    bool Cancelamento(const std::string& AJustificativa, std::int64_t ALote = 0);
    // Sends the letters of CartaCorrecao() as CC-e events (EnviarEvento).
    bool EnviarCartaCorrecao(std::int64_t idLote);
    // Voids a range of numbers of the configured model (raises as
    // TWebServices::Inutiliza does; the answer is in InutNFe().RetInutNFe).
    void Inutilizar(const std::string& ACNPJ, const std::string& AJustificativa, int Ano, int Serie,
                    int NumeroInicial, int NumeroFinal);
    TCartaCorrecao& CartaCorrecao() { return *FCartaCorrecao; }
    // Prints the event list or the voiding through the linked DANFE.
    void ImprimirEvento();
    void ImprimirInutilizacao();

    static bool CstatConfirmada(int v) { return v == 100 || v == 150; }
    static bool CstatProcessado(int v) { return v == 100 || v == 150; }
    static bool CstatCancelada(int v) { return v == 101 || v == 135 || v == 151 || v == 155; }
    bool EhAutorizacao(TpcnVersaoDF AVersao, TpcnModeloDF AModelo, int AUFCodigo) const;
    static TSchemaNFe IdentificaSchema(const std::string& AXML);
    std::string GerarNomeArqSchema(pdv::nfe::TLayOut ALayOut, double VersaoServico);
    std::string GerarNomeArqSchemaEvento(TSchemaNFe ASchemaEventoNFe, double VersaoServico);
    std::string LerVersaoDeParams(pdv::nfe::TLayOut LayOutServico);
    void LerServicoDeParams(pdv::nfe::TLayOut LayOutServico, double& Versao, std::string& URL,
                            std::string& Servico, std::string& SoapAction);
    using TKitDFe::LerServicoDeParams;
    using TKitDFe::LerVersaoDeParams;

    // QR code, consultation address and contingency key.
    static TpcnVersaoQrCode AjustarVersaoQRCode(TpcnVersaoQrCode AVersaoQRCode,
                                                TpcnVersaoDF AVersaoXML);
    std::string GetURLQRCode(const pdv::nfe::TNFe& FNFe);
    std::string GetURLConsultaNFCe(int CUF, TKitTipoAmbiente TipoAmbiente, double Versao);
    static std::string GerarChaveContingencia(const pdv::nfe::TNFe& FNFe);

    std::string GetNomeModeloDFe() override;
    std::string GetNameSpaceURI() override { return "http://www.portalfiscal.inf.br/nfe"; }
    std::string NomeServicoToNomeSchema(const std::string& NomeServico) override;
    TDFeAjustesServico AjustesServico() override;
    std::string PathSalvar() override;
    std::string PathSchemas() override;
    std::string ArquivoIniServicos() override;
    std::string NomeRecursoServicos() override;
    void LerParamsIni(bool ApenasSeNecessario = true) override;
    // NF-e exception kind.
    void GerarException(const std::string& Msg, const std::exception* E = nullptr) override;

    // Steps carried out by the neighbouring units (XML writer and reader,
    // certificate facade, nfeProc builder, request messages). Virtual so a
    // test can stand in for one of them.
    virtual std::string GerarXMLDocumento(pdv::nfe::TNFe& nfe, std::string& alertas);
    // The writer's text of the NFe children after infNFe (infNFeSupl,
    // Signature), as GerarXMLDocumento writes them for the same fields.
    virtual std::string GerarXMLSuplementoEAssinatura(pdv::nfe::TNFe& nfe, std::string& alertas);
    virtual void LerXMLDocumento(const std::string& xml, pdv::nfe::TNFe& nfe);
    virtual void ValidarCNPJCertificado(const std::string& cnpj);
    virtual std::string AssinarDocumento(const std::string& xml);
    virtual bool ValidarSchema(const std::string& xml, const std::string& arqSchema,
                               std::string& erro);
    virtual bool VerificarAssinaturaDocumento(const std::string& xml, std::string& erro);
    virtual std::string AssinarTextoRSA(const std::string& texto);
    virtual std::string MontarNFeProc(const std::string& xmlNFe, const std::string& xmlProt,
                                      const std::string& versao, const TGeradorOpcoes& opcoes = {});
    virtual std::string MsgConsStatServ(const std::string& versao, TKitTipoAmbiente tpAmb,
                                        int cUF);
    virtual TRetStatusServico LerRetConsStatServ(const std::string& xml);
    virtual std::string MsgConsReciNFe(const std::string& versao, TKitTipoAmbiente tpAmb,
                                       const std::string& nRec);
    virtual std::string MsgConsSitNFe(const std::string& versao, TKitTipoAmbiente tpAmb,
                                      const std::string& chave);
    virtual std::string MsgConsCad(const std::string& versao, const std::string& uf,
                                   const std::string& ie, const std::string& cnpj,
                                   const std::string& cpf);

private:
    // The writer's options from the configuration.
    void ConfigurarEscrita(pdv::nfe::TNFeXmlWriter& w);

    std::unique_ptr<TConfiguracoesNFe> FConfiguracoes;
    pdv::nfe::TStatusKitNFe FStatus = pdv::nfe::stIdle;
    TKitDFeDANFeReport* FDANFE = nullptr;
    std::unique_ptr<TNotasFiscais> FNotasFiscais;
    std::unique_ptr<TCartaCorrecao> FCartaCorrecao;
    std::unique_ptr<pdv::nfe::evento::TEventoNFe> FEventoNFe;
    std::unique_ptr<pdv::nfe::TinutNFe> FInutNFe;
    std::unique_ptr<TWebServices> FWebServices;
};

}  // namespace pdv::dfe
