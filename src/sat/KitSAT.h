#pragma once
// TKitSAT: the component through which the checkout talks to a SAT device or
// an MF-e. It holds the configuration and the CF-e being issued, loads and
// releases the device library (or the integrator exchange, for an MF-e),
// numbers every command with a session number, frames it (log, busy flag,
// answer parsing, session check), decodes the payload of the answers, names
// the CF-e files and prints the extract through a linked extract component.
//
// One thread at a time: the busy flag refuses a second command, but it is not
// a lock. The closing runs the device calls on a worker thread while the
// user-interface thread waits behind the status dialog; the events it fires
// must not touch the database.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sat/KitSATClass.h"
#include "sat/pcnCFe.h"
#include "sat/pcnCFeCanc.h"
#include "sat/pcnRede.h"

namespace pdv::net {
class TDAZaRevo;
}

namespace pdv::sat {

class TKitIntegrador;
class TKitSAT;

enum TKitSATModelo : std::uint8_t { satNenhum, satDinamico_cdecl, satDinamico_stdcall, mfe_Integrador_XML };

// What the SAT component needs of an extract printout; the printouts live
// with the receipt printer.
class TKitSATExtratoBase {
public:
    virtual ~TKitSATExtratoBase();
    virtual void ImprimirExtrato(cfe::TCFe* ACFe) = 0;
    virtual void ImprimirExtratoResumido(cfe::TCFe* ACFe) = 0;
    virtual void ImprimirExtratoCancelamento(cfe::TCFe* ACFe, cfecanc::TCFeCanc* ACFeCanc) = 0;

    TKitSAT* KitSAT() const { return FKitSAT; }
    // Two-way link: the SAT component's Extrato becomes this extract.
    void SetKitSAT(TKitSAT* sat);

private:
    friend class TKitSAT;
    TKitSAT* FKitSAT = nullptr;
};

class TKitSAT : public TKitSATDono {
public:
    TKitSAT();
    ~TKitSAT() override;
    TKitSAT(const TKitSAT&) = delete;
    TKitSAT& operator=(const TKitSAT&) = delete;

    TKitSATConfig Config;
    TKitSATConfigArquivos ConfigArquivos{*this};
    TRede Rede;
    cfe::TCFe CFe;
    cfecanc::TCFeCanc CFeCanc;
    TKitSATResposta Resposta;
    TKitSATStatus Status;
    // Documents read from a batch file (LerLoteCFe).
    TColecao<cfe::TCFe> LoteCFe;
    cfecanc::TLoteCFeCancCollection LoteCFeCanc;
    // The e-mail component the CF-e goes out through; not owned: whoever
    // destroys it first clears this link.
    pdv::net::TDAZaRevo* MAIL = nullptr;
    std::string ArqLOG;
    bool ValidarNumeroSessaoResposta = false;
    int NumeroTentativasValidarSessao = 1;

    // Events.
    std::function<void(std::string& Chave)> OnGetcodigoDeAtivacao;
    std::function<void(std::string& Chave)> OnGetsignAC;
    std::function<void(int& NumeroSessao)> OnGetNumeroSessao;
    std::function<void()> OnAguardandoRespostaChange;
    std::function<void(const std::string& linha, bool& Tratado)> OnGravarLog;
    std::function<void(const std::string& ADados, std::string& ARetorno)> OnEnviarDadosVenda, OnCancelarUltimaVenda,
        OnConsultarNumeroSessao;
    std::function<void(std::string& ARetorno)> OnConsultarSAT, OnConsultaStatusOperacional, OnExtrairLogs,
        OnConsultarUltimaSessaoFiscal;
    std::function<void(int ACod, const std::string& AMensagem)> OnMensagemSEFAZ;
    std::function<void(std::string& APath, const std::string& ACNPJ, pdv::TDateTime AData)> OnCalcPath;

    // TKitSATDono
    std::string NomeDLL() const override { return FNomeDLL; }
    std::string codigoDeAtivacao() override;
    int numeroSessao() const override { return FnumeroSessao; }
    const TKitSATConfig& ConfigSAT() const override { return Config; }
    std::string PrefixoCFe() const override { return FPrefixoCFe; }
    void CalcPath(std::string& APath, const std::string& ACNPJ, pdv::TDateTime AData) override;

    std::string signAC();
    void SetNomeDLL(const std::string& v);
    TKitSATModelo Modelo() const { return FModelo; }
    void SetModelo(TKitSATModelo m);
    std::string ModeloStr() const { return FSAT->ModeloStr(); }
    TKitSATClass& SAT() { return *FSAT; }
    bool Inicializado() const { return FInicializado; }
    void SetInicializado(bool v) { v ? Inicializar() : DesInicializar(); }
    bool AguardandoResposta() const { return FAguardandoResposta; }
    const std::string& RespostaComando() const { return FRespostaComando; }

    TKitSATExtratoBase* Extrato() const { return FExtrato; }
    void SetExtrato(TKitSATExtratoBase* e);
    TKitIntegrador* Integrador() const { return FIntegrador; }
    void SetIntegrador(TKitIntegrador* i) { FIntegrador = i; }

    void Inicializar();
    void DesInicializar();
    int GerarnumeroSessao();
    void InicializaCFe(cfe::TCFe* ACFe = nullptr);
    void IniciaComando();
    std::string FinalizaComando(const std::string& AResult);
    void DoLog(const std::string& AString);
    void DecodificaRetorno6000();
    void DecodificaRetorno7000();
    void CFe2CFeCanc();
    double VerificarVersaoSAT(double VersaoLayout = 0);
    std::string CalcCFeNomeArq(const std::string& Pasta, const std::string& NomeArquivo, const std::string& Sufixo = "",
                               const std::string& Extensao = ".xml");
    std::string CalcCFeCancNomeArq(const std::string& Pasta, const std::string& NomeArquivo,
                                   const std::string& Sufixo = "", const std::string& Extensao = ".xml");
    bool ValidarDadosVenda(const std::string& dadosVenda, std::string& msgErro);
    std::string GetNomeModeloCFe() const { return FPrefixoCFe; }
    // Reads a batch of sales ("<LoteCFe>") or of cancellations
    // ("<LoteCFeCanc>") into LoteCFe / LoteCFeCanc; with AGravarXml each
    // document is also stored, as read, in the sales or cancellations folder.
    // False when the file holds neither kind of batch.
    bool LerLoteCFe(const std::string& AFileName, bool AGravarXml = false);
    // The current CF-e as INI text.
    std::string GerarCFeIni() const;
    // E-mail through MAIL: the message as body, the same text without its
    // tags as the plain alternative, the CF-e bytes under NomeArq (when
    // StreamCFe is given), every file of Anexos, every address of sCC.
    void EnviarEmail(const std::string& sPara, const std::string& sAssunto, const std::string& NomeArq,
                     const std::vector<std::string>& sMensagem, const std::vector<std::string>& sCC,
                     const std::vector<std::string>& Anexos, const std::string* StreamCFe);
    // The same with the current CF-e's XML attached as "AD<Id>.xml".
    void EnviarEmail(const std::string& sPara, const std::string& sAssunto, const std::vector<std::string>& sMensagem = {},
                     const std::vector<std::string>& sCC = {}, const std::vector<std::string>& Anexos = {});

    void ImprimirExtrato();
    void ImprimirExtratoResumido();
    void ImprimirExtratoCancelamento();

    // Device commands: each returns the decoded answer text.
    std::string AtivarSAT(int subComando, const std::string& CNPJ, int cUF);
    std::string ComunicarCertificadoICPBRASIL(const std::string& certificado);
    std::string EnviarDadosVenda();
    std::string EnviarDadosVenda(const std::string& dadosVenda);
    std::string CancelarUltimaVenda();
    std::string CancelarUltimaVenda(const std::string& chave, const std::string& dadosCancelamento);
    std::string ConsultarSAT();
    std::string TesteFimAFim(const std::string& dadosVenda);
    std::string ConsultarStatusOperacional();
    std::string ConsultarNumeroSessao(int cNumeroDeSessao);
    std::string ConfigurarInterfaceDeRede(const std::string& dadosConfiguracao = "");
    std::string AssociarAssinatura(const std::string& CNPJvalue, const std::string& assinaturaCNPJs);
    std::string AtualizarSoftwareSAT();
    // The device log, decoded (code 15000).
    std::string ExtrairLogs();
    void ExtrairLogs(const std::string& NomeArquivo);
    std::string BloquearSAT();
    std::string DesbloquearSAT();
    std::string TrocarCodigoDeAtivacao(const std::string& codigoDeAtivacaoOuEmergencia, int opcao,
                                       const std::string& novoCodigo);
    std::string ConsultarUltimaSessaoFiscal();

    // The command text of the log (set by each command, cleared at its end).
    void SetComando(const std::string& c) { FComandoLog = c; }

private:
    // Runs one command through the bracket: `evento` may answer it, else `chamada`.
    std::string Executar(const std::function<std::string()>& evento, const std::function<std::string()>& chamada);
    void SetAguardando(bool v);
    static std::string ComUTF8(const std::string& dados);

    std::unique_ptr<TKitSATClass> FSAT;
    TKitSATModelo FModelo = satNenhum;
    std::string FNomeDLL;
    std::string FPrefixoCFe = "CFe";
    int FnumeroSessao = 0;
    bool FAguardandoResposta = false;
    bool FInicializado = false;
    std::string FRespostaComando;
    std::string FComandoLog;
    int FSessaoAVerificar = 0;
    int FContadorSessao = 0;
    TKitSATExtratoBase* FExtrato = nullptr;
    TKitIntegrador* FIntegrador = nullptr;
    std::string FLogExtraido;
};

}  // namespace pdv::sat
