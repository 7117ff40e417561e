#pragma once
// The TEF API base component, the response store and the adapter root.
//
// The component frames every payment, cancellation and administrative
// operation on its adapter, keeps each approved response as a file of the
// working folder ("Kit_NNN.tef") and settles what an earlier run left
// pending. A response is durable before it is confirmed or handed back, and
// its confirmation mark (899-001 = S) is durable before the application
// hears of the confirmation.
//
// Writing an adapter: derive from TKitTEFAPIClass (tef/KitTEFAPI.h), not
// from TKitTEFAPIComumClass directly, and override
//   - Inicializar / DesInicializar: load or release the provider, then call
//     the base (it marks the adapter initialised);
//   - IniciarOperacao: settle the provider's leftovers first if its protocol
//     needs that, then call the base;
//   - EfetuarPagamento, EfetuarAdministrativa (both), CancelarTransacao: run
//     the provider's dialogue, raising the component's operator events;
//     return true when the provider processed the request;
//   - InterpretarDadosDaTransacao: clear UltimaRespostaTEF() and fill it
//     (content lines, Sucesso, Confirmar, Rede, NSU, Finalizacao, receipts);
//     the base then stamps, stores, confirms and fires QuandoFinalizarOperacao;
//   - FinalizarTransacao, ResolverTransacaoPendente: send the confirmation
//     (success statuses) or the reversal (error statuses) to the provider;
//   - CarregarRespostasPendentes, FinalizarVenda, AbortarTransacaoEmAndamento
//     when the provider has them.
// Set TEFRespClass to the adapter's response class in its constructor; that
// class names the keys that carry card data (ChavesDadosCartao).

#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "tef/api/KitTEFComum.h"

namespace pdv::tef {

class EKitTEFAPIErro : public EKitTEFErro {
public:
    using EKitTEFErro::EKitTEFErro;
};

enum class TKitTEFAPIMetodo { tefmtdNenhuma, tefmtdPagamento, tefmtdCancelamento, tefmtdAdministrativa };
enum class TKitTEFModalidadePagamento { tefmpNaoDefinido, tefmpCartao, tefmpDinheiro, tefmpCheque, tefmpCarteiraVirtual };
enum class TKitTEFTipoCartao { teftcNaoDefinido, teftcCredito, teftcDebito, teftcVoucher, teftcFrota, teftcPrivateLabel, teftcOutros };
using TKitTEFTiposCartao = std::set<TKitTEFTipoCartao>;
enum class TKitTEFModalidadeFinanciamento {
    tefmfNaoDefinido, tefmfAVista, tefmfParceladoEmissor, tefmfParceladoEstabelecimento, tefmfPredatado, tefmfCreditoEmissor
};
enum class TKitTEFOperacao {
    tefopNenhuma, tefopPagamento, tefopAdministrativo, tefopTesteComunicacao, tefopVersao, tefopFechamento,
    tefopCancelamento, tefopReimpressao, tefopPrePago, tefopPreAutorizacao, tefopConsultaSaldo, tefopConsultaCheque,
    tefopPagamentoConta, tefopRelatResumido, tefopRelatSintetico, tefopRelatDetalhado
};
enum class TKitTEFStatusTransacao {
    tefstsSucessoAutomatico, tefstsSucessoManual, tefstsErroImpressao, tefstsErroDispesador, tefstsErroEnergia, tefstsErroDiverso
};
enum class TKitTEFTratamentoTransacaoPendente { tefpenConfirmar, tefpenEstornar, tefpenPerguntar };
enum class TKitTEFTratamentoTransacaoInicializacao { tefopiNenhum, tefopiProcessarPendentes, tefopiCancelarOuEstornar };
enum class TKitTEFAPIAmbiente { ambNaoDefinido, ambHomologacao, ambProducao };

// Names of the members, as the log writes them.
const char* NomeEnum(TKitTEFAPIMetodo v);
const char* NomeEnum(TKitTEFModalidadePagamento v);
const char* NomeEnum(TKitTEFTipoCartao v);
const char* NomeEnum(TKitTEFModalidadeFinanciamento v);
const char* NomeEnum(TKitTEFOperacao v);
const char* NomeEnum(TKitTEFStatusTransacao v);
bool StatusDeSucesso(TKitTEFStatusTransacao s);

// ---- configuration groups --------------------------------------------------

class TKitTEFAPIDadosAutomacao {
public:
    TKitTEFAPIDadosAutomacao() { Clear(); }
    void Clear();
    void Assign(const TKitTEFAPIDadosAutomacao& s) { *this = s; }
    const std::string& NomeSoftwareHouse() const { return fNomeSoftwareHouse; }
    void SetNomeSoftwareHouse(std::string_view v);
    const std::string& NomeAplicacao() const { return fNomeAplicacao; }
    void SetNomeAplicacao(std::string_view v);
    const std::string& VersaoAplicacao() const { return fVersaoAplicacao; }
    void SetVersaoAplicacao(std::string_view v);

    std::string CNPJSoftwareHouse, MensagemPinPad;
    bool SuportaSaque = false, SuportaDesconto = false, ImprimeViaClienteReduzida = false,
         SuportaViasDiferenciadas = true, UtilizaSaldoTotalVoucher = false;
    int32_t MoedaISO4217 = 986;
    bool AutoAtendimento = false;

private:
    std::string fNomeSoftwareHouse, fNomeAplicacao, fVersaoAplicacao;
};

class TKitTEFAPIDadosEstabelecimento {
public:
    void Clear() { *this = {}; }
    void Assign(const TKitTEFAPIDadosEstabelecimento& s) { *this = s; }
    const std::string& RazaoSocial() const { return fRazaoSocial; }
    void SetRazaoSocial(std::string_view v);
    std::string CNPJ;

private:
    std::string fRazaoSocial;
};

struct TKitTEFAPIDadosTerminal {
    std::string EnderecoServidor, CodEmpresa, CodFilial, CodTerminal, Operador, PortaPinPad, ParamComunicacao;
    TKitTEFAPIAmbiente Ambiente = TKitTEFAPIAmbiente::ambNaoDefinido;
    bool GravarLogTEF = false;
    void Clear() { *this = {}; }
    void Assign(const TKitTEFAPIDadosTerminal& s) { *this = s; }
};

// ---- response store --------------------------------------------------------

// The responses of the current sale (or other transaction identifier), in
// memory and one file each in the working folder.
class TKitTEFAPIRespostas {
public:
    static constexpr int kMaximoRespostas = 1000;

    TKitTEFAPIRespostas(TKitTEFRespClass classe, const std::string& DirTrabalho, bool GravarRespostas,
                        bool LimparRespostasPorTransacao);

    void Clear();
    void Assign(const TKitTEFAPIRespostas& Source);
    int AdicionarRespostaTEF(const TKitTEFResp& ATEFResp);
    void SalvarRespostasTEF();
    void LimparRespostasTEF();
    void ApagarRespostaTEF(int AIndex);
    void ApagarRespostaTEF(const TKitTEFResp* ATEFResp);
    void GravarRespostaTEF(int AIndex);
    void GravarRespostaTEF(const TKitTEFResp* ATEFResp);
    void CarregarRespostasDoDiretorioTrabalho();
    int AcharTransacao(const std::string& Rede, const std::string& NSU, const std::string& CodigoFinalizacao) const;
    // The stored response kept in the same file, or -1.
    int AcharPorArquivo(const std::string& ArqBackup) const;
    void AtualizarTransacaoComTerceiraPerna(const std::string& Rede, const std::string& NSU, const std::string& CodigoFinalizacao);
    void AtualizarTransacaoComTerceiraPerna(TKitTEFResp* ATEFResp);

    const std::string& IdentificadorTransacao() const { return fIdentificadorTransacao; }
    void SetIdentificadorTransacao(std::string_view v);
    TDateTime DataHoraIdentificador() const { return fDataHoraIdentificador; }
    int Count() const { return int(fLista.size()); }
    TKitTEFResp& Items(int i) { return *fLista.at(size_t(i)); }
    const TKitTEFResp& Items(int i) const { return *fLista.at(size_t(i)); }
    const std::string& DiretorioTrabalho() const { return fDiretorio; }
    TKitTEFRespClass ClasseResposta() const { return fClasse; }

    bool GravarRespostas;
    bool LimparRespostasPorTransacao;
    // Hears every error of the store before it is raised (the component logs it).
    std::function<void(const std::string&)> QuandoErro;

private:
    [[noreturn]] void Erro(const std::string& msg);
    void VerificarDiretorioTrabalho();
    void SalvarRespostaTEF(int AIndex, bool Sobrescrever);
    std::string NomeLivre();

    TKitTEFRespostas fLista;
    std::string fDiretorio;
    TKitTEFRespClass fClasse;
    std::string fIdentificadorTransacao;
    TDateTime fDataHoraIdentificador = 0;
};

// The default working folder: "tef" beside the executable, with separator.
std::string DiretorioTrabalhoPadrao();
// A folder text with its trailing separator.
std::string ComSeparador(std::string_view pasta);

class TKitTEFAPIComum;

// ---- adapter root ----------------------------------------------------------

class TKitTEFAPIComumClass {
public:
    explicit TKitTEFAPIComumClass(TKitTEFAPIComum* AKitTEFAPI);
    virtual ~TKitTEFAPIComumClass() = default;
    virtual const char* NomeClasse() const { return "TKitTEFAPIComumClass"; }

    bool Inicializado() const { return fpInicializado; }
    TKitTEFAPIMetodo OperacaoEmAndamento() const { return fpMetodoOperacao; }
    TKitTEFRespClass TEFRespClass() const { return fpTEFRespClass; }
    const std::string& PathDLL() const { return fpPathDll; }
    void SetPathDLL(std::string_view v) { fpPathDll = std::string(v); }

    virtual void IniciarOperacao(TKitTEFAPIMetodo Metodo) { fpMetodoOperacao = Metodo; }
    virtual void EncerrarOperacao() { fpMetodoOperacao = TKitTEFAPIMetodo::tefmtdNenhuma; }
    virtual void InterpretarDadosDaTransacao();
    virtual void CarregarRespostasPendentes(TKitTEFAPIRespostas& ListaRespostas);
    virtual void FinalizarOperacao();
    virtual void Inicializar();
    virtual void DesInicializar() { fpInicializado = false; }
    virtual void Autenticar() {}
    virtual bool EfetuarPagamento(Currency ValorPagto, TKitTEFModalidadePagamento Modalidade,
                                  const TKitTEFTiposCartao& CartoesAceitos, TKitTEFModalidadeFinanciamento Financiamento,
                                  uint8_t Parcelas, TDateTime DataPreDatado, const std::string& DadosAdicionais)
    {
        return false;
    }
    virtual bool EfetuarAdministrativa(TKitTEFOperacao OperacaoAdm) { return false; }
    virtual bool EfetuarAdministrativa(const std::string& CodOperacaoAdm) { return false; }
    virtual bool CancelarTransacao(const std::string& NSU, const std::string& CodigoAutorizacaoTransacao,
                                   TDateTime DataHoraTransacao, Currency Valor, const std::string& CodigoFinalizacao,
                                   const std::string& Rede)
    {
        return false;
    }
    virtual void FinalizarTransacao(const std::string& Rede, const std::string& NSU, const std::string& CodigoFinalizacao,
                                    TKitTEFStatusTransacao AStatus);
    virtual void ResolverTransacaoPendente(TKitTEFStatusTransacao AStatus);
    virtual void AbortarTransacaoEmAndamento();
    virtual void FinalizarVenda() {}
    // tefpbNenhum unless the library itself settled, while this start
    // connected, the transactions the previous run left unconfirmed; a
    // pending response found at the start is then already confirmed or
    // undone at the provider, whatever the owner decides for it.
    virtual TKitTEFPendenteNaBiblioteca PendenteResolvidaNaInicializacao() const
    {
        return TKitTEFPendenteNaBiblioteca::tefpbNenhum;
    }

protected:
    // "Método: %s \r\nnão implementado para o TEF: %s", through DoException.
    [[noreturn]] void MetodoNaoImplementado(const std::string& NomeMetodo);
    // "IdentificadorVenda não pode ser vazio" when the store has none.
    void VerificarIdentificadorVendaInformado();
    // Stamps "CRT"/"CNC"/"ADM" in Header and line 899-100; rewrites the
    // response's file when it has one.
    void AtualizarHeaderResposta();

    TKitTEFAPIComum* fpKitTEFAPI;
    bool fpInicializado = false;
    TKitTEFAPIMetodo fpMetodoOperacao = TKitTEFAPIMetodo::tefmtdNenhuma;
    TKitTEFRespClass fpTEFRespClass = &CriarRespostaTEF<TKitTEFResp>;
    std::string fpPathDll;
};

// ---- the component ---------------------------------------------------------

class TKitTEFAPIComum {
public:
    using TKitGravarLog = std::function<void(const std::string& ALogLine, bool& Tratado)>;
    using TKitTEFAPIEventoTransacao = std::function<void(TKitTEFResp& RespostaTEF)>;
    using TKitTEFAPIEventoTransacaoStatus = std::function<void(TKitTEFResp& RespostaTEF, TKitTEFStatusTransacao AStatus)>;
    using TKitTEFAPIEventoTransacaoErro = std::function<void(TKitTEFResp& RespostaTEF, const std::string& MsgErro)>;

    TKitTEFAPIComum();
    virtual ~TKitTEFAPIComum();
    TKitTEFAPIComum(const TKitTEFAPIComum&) = delete;
    TKitTEFAPIComum& operator=(const TKitTEFAPIComum&) = delete;
    virtual const char* NomeClasse() const { return "TKitTEFAPIComum"; }

    virtual void Inicializar();
    virtual void DesInicializar();
    // Logs "EKitTEFAPIErro: " + the message and raises it; a blank message
    // raises nothing.
    virtual void DoException(const std::string& AErrorMsg);
    virtual bool EfetuarAdministrativa(TKitTEFOperacao Operacao, const std::string& IdentificadorTransacao = {});
    virtual bool EfetuarAdministrativa(const std::string& Operacao, const std::string& IdentificadorTransacao = {});
    virtual bool EfetuarPagamento(const std::string& IdentificadorTransacao, Currency ValorPagto,
                                  TKitTEFModalidadePagamento Modalidade = TKitTEFModalidadePagamento::tefmpNaoDefinido,
                                  const TKitTEFTiposCartao& CartoesAceitos = {},
                                  TKitTEFModalidadeFinanciamento Financiamento = TKitTEFModalidadeFinanciamento::tefmfNaoDefinido,
                                  uint8_t Parcelas = 0, TDateTime DataPreDatado = 0, const std::string& DadosAdicionais = {});
    virtual bool CancelarTransacao(const std::string& NSU, const std::string& CodigoAutorizacaoTransacao,
                                   TDateTime DataHoraTransacao, Currency Valor, const std::string& CodigoFinalizacao = {},
                                   const std::string& Rede = {});
    virtual void FinalizarTransacao(const std::string& Rede, const std::string& NSU, const std::string& CodigoFinalizacao,
                                    TKitTEFStatusTransacao AStatus);
    virtual void FinalizarTransacao(TKitTEFStatusTransacao AStatus);
    virtual void ProcessarTransacaoPendente(const std::string& MsgErro);
    virtual void ResolverTransacaoPendente(TKitTEFStatusTransacao Status);
    virtual void CarregarRespostasPendentes();
    virtual void GravarLog(const std::string& AString);

    void AbortarTransacaoEmAndamento();
    void LimparRespostasTEF();
    void CarregarRespostasDoDiretorioTrabalho();
    void VerificarTransacoesPendentes();
    void ConfirmarTransacoesPendentes();
    void EstornarTransacoesPendentes();
    void CancelarOuEstornarTransacoesDiretorioTrabalho();
    void FinalizarTransacoesPendentes(TKitTEFStatusTransacao Status);
    void FinalizarVenda();

    // ---- settings ----
    std::string ArqLOG;
    bool ConfirmarTransacaoAutomaticamente = true;
    const std::string& DiretorioTrabalho();
    void SetDiretorioTrabalho(std::string_view v);
    bool GravarRespostas() const { return fGravarRespostas; }
    void SetGravarRespostas(bool v);
    bool LimparRespostasQuandoNovoIdentificador() const { return fLimparRespostasQuandoNovoIdentificador; }
    void SetLimparRespostasQuandoNovoIdentificador(bool v);
    TKitTEFTratamentoTransacaoPendente TratamentoTransacaoPendente() const { return fTratamentoTransacaoPendente; }
    void SetTratamentoTransacaoPendente(TKitTEFTratamentoTransacaoPendente v);
    TKitTEFTratamentoTransacaoInicializacao TratamentoTransacaoInicializacao() const { return fTratamentoTransacaoInicializacao; }
    void SetTratamentoTransacaoInicializacao(TKitTEFTratamentoTransacaoInicializacao v);
    TKitTEFAPIDadosAutomacao DadosAutomacao;
    TKitTEFAPIDadosEstabelecimento DadosEstabelecimento;
    TKitTEFAPIDadosTerminal DadosTerminal;

    TKitGravarLog QuandoGravarLog;
    TKitTEFAPIEventoTransacao QuandoFinalizarOperacao;
    TKitTEFAPIEventoTransacaoStatus QuandoFinalizarTransacao;
    TKitTEFAPIEventoTransacaoErro QuandoDetectarTransacaoPendente;

    // ---- state ----
    bool Inicializado() const { return fTEF->Inicializado(); }
    void SetInicializado(bool v) { v ? Inicializar() : DesInicializar(); }
    bool Inicializando() const { return fInicializando; }
    // True while an operation that raised is being ended: the response the
    // end-of-operation event sees failed by that error, which goes on to
    // the caller.
    bool EncerrandoComErro() const { return fEncerrandoComErro; }
    TKitTEFAPIRespostas& RespostasTEF() { return *fRespostasTEF; }
    TKitTEFResp& UltimaRespostaTEF() { return *fUltimaRespostaTEF; }
    bool EmTransacao() const { return fTEF->OperacaoEmAndamento() != TKitTEFAPIMetodo::tefmtdNenhuma; }

protected:
    void RecriarRespostas();
    void RecriarUltimaResposta();
    void VerificarInicializado();
    void VerificarNaoInicializado(const char* propriedade);
    // Runs one operation inside the frame: identifier, IniciarOperacao, the
    // operation, and EncerrarOperacao also when the operation raised.
    bool ExecutarOperacao(TKitTEFAPIMetodo metodo, const std::string* identificador, const std::function<bool()>& op);

    std::unique_ptr<TKitTEFAPIComumClass> fTEF;

private:
    std::string fDiretorioTrabalho;
    bool fGravarRespostas = true;
    bool fLimparRespostasQuandoNovoIdentificador = true;
    TKitTEFTratamentoTransacaoPendente fTratamentoTransacaoPendente = TKitTEFTratamentoTransacaoPendente::tefpenConfirmar;
    TKitTEFTratamentoTransacaoInicializacao fTratamentoTransacaoInicializacao =
        TKitTEFTratamentoTransacaoInicializacao::tefopiProcessarPendentes;
    bool fInicializando = false;
    bool fEncerrandoComErro = false;
    std::unique_ptr<TKitTEFAPIRespostas> fRespostasTEF;
    std::unique_ptr<TKitTEFResp> fUltimaRespostaTEF;
};

}  // namespace pdv::tef
