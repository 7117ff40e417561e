#pragma once
// The messages of the Destaxa TEF client service (V&SPague client): lines
// key="value" ended by CR LF. The texts here are UTF-8; the connection sends
// and reads them in the system's 8-bit code page (Windows-1252). An answer
// arrives followed by a 16-byte terminator; requests go without it.
//
// The format has no escape: a value holding CR, LF or a double quote would
// break its line or inject key lines, so such a value is refused when a
// request (or the operator's answer to a collect step) is written; an
// answer's receipts and messages, kept over several lines, are written back
// as they came.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/kit/KitDateTime.h"

namespace pdv::tef {

class EKitTEFDestaxaErro : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The none member is 0 in each; the others in the order of their wire table.
enum class TKitTEFDestaxaServico { dxsNenhum, dxsColetar, dxsConsultar, dxsExecutar, dxsFinalizar, dxsIniciar, dxsMostrar };
enum class TKitTEFDestaxaRetornoRequisicao {
    drqNenhum, drqConfirmarTransacao, drqExecutarServico, drqTempoLimiteExcedido, drqCancelarTransacao
};
enum class TKitTEFDestaxaRetornoResposta {
    drsNenhum, drsSucessoComConfirmacao, drsSucessoSemConfirmacao, drsErroSequencialInvalido,
    drsErroTransacaoCanceladaOperador, drsErroTransacaoCanceladaCliente, drsErroParametrosInvalidos,
    drsErroComunicacaoClienteServidor, drsErroComunicacaoServidorRede, drsErroTempoLimiteExcedido, drsErroDesconhecido
};
enum class TKitTEFDestaxaColetaRetorno {
    dcrNenhum, dcrExecutarProcedimento, dcrFinalizarProcedimento, dcrErroParametrosInvalidos, dcrErroTempoLimiteExcedido,
    dcrCancelarProcedimento
};
enum class TKitTEFDestaxaColetaTipo { dctNenhum, dctNaoExibivel, dctAlfabetico, dctDataHora, dctNumerico, dctAlfanumerico };
enum class TKitTEFDestaxaBinarioTipo { dbtNenhum, dbtGIF, dbtJPEG, dbtMP3, dbtMPEG, dbtPDF, dbtPNG, dbtTXT };
enum class TKitTEFDestaxaFinanciado { dxfNenhum, dxfEstabelecimento, dxfAdministradora, dxfAVista };
enum class TKitTEFDestaxaPagamento { dpgNenhum, dpgAVista, dpgParcelado, dpgPreDatado };
enum class TKitDestaxaTipoCartao { dtcNenhum, dtcDebito, dtcCredito };
enum class TKitTEFDestaxaMensagem {
    dmsNenhum, dmsSemComunicacao, dmsAguardeLiberar, dmsSelecioneOpcao, dmsAguardeLiberarProduto,
    dmsConfirmeSelecaoProduto, dmsProdutoLiberado, dmsProdutoNaoLiberado, dmsRetireProduto, dmsSelecioneProduto,
    dmsConfirmeSelecao, dmsSemSinal, dmsTransacaoAprovada, dmsTransacaoCancelada, dmsAguarde
};
// "CMCE", "LIBA", ... ("" for dmsNenhum); a text that is no code gives dmsNenhum.
std::string CodigoMensagem(TKitTEFDestaxaMensagem m);
TKitTEFDestaxaMensagem MensagemDoCodigo(const std::string& codigo);

// The 16 bytes that end every answer of the service.
extern const std::string kTerminadorDestaxa;

// The state bits of the service.
struct TKitTEFDestaxaEstado {
    uint8_t Value = 0;
    bool Conectado() const { return Value & 1; }
    bool ConfiguradoComPinpad() const { return Value & 2; }
    bool NovaConfiguracaoRecebida() const { return Value & 4; }
    bool PinpadEncontrado() const { return Value & 8; }
};

enum class TKitTEFDestaxaTipoValor { Texto, Inteiro, Valor, DataHora, Enumerado };

// One key of a message class: its kind and, for an enumerated value, the
// wire texts of its members (index 0 is the first member after none).
struct TKitTEFDestaxaChave {
    const char* Nome;
    TKitTEFDestaxaTipoValor Tipo;
    const std::vector<std::string>* Tabela = nullptr;
};

// Base of all messages: the values by key, written in the order of the
// class's key table.
class TKitTEFDestaxaTransacaoClass {
public:
    TKitTEFDestaxaTransacaoClass();
    virtual ~TKitTEFDestaxaTransacaoClass() = default;

    virtual void GravarCampos(std::vector<std::string>& linhas) const;
    virtual void LerCampos(const std::vector<std::string>& linhas, const std::string& texto);
    virtual void Clear();

    std::string AsString() const;
    // An empty text changes nothing; any other clears and reads every key.
    void SetAsString(const std::string& texto);

    // Values by key (the properties of the message).
    std::string Texto(const std::string& chave) const;
    void SetTexto(const std::string& chave, const std::string& v);
    int64_t Inteiro(const std::string& chave) const;
    void SetInteiro(const std::string& chave, int64_t v);
    double Valor(const std::string& chave) const;
    void SetValor(const std::string& chave, double v);
    TDateTime DataHora(const std::string& chave) const;
    void SetDataHora(const std::string& chave, TDateTime v);
    int Enumerado(const std::string& chave) const;
    void SetEnumerado(const std::string& chave, int v);
    template <class E>
    E Enum(const std::string& chave) const { return E(Enumerado(chave)); }
    template <class E>
    void SetEnum(const std::string& chave, E v) { SetEnumerado(chave, int(v)); }

    int64_t sequencial() const { return Inteiro("sequencial"); }
    void Setsequencial(int64_t v) { SetInteiro("sequencial", v); }
    TKitTEFDestaxaServico servico() const { return Enum<TKitTEFDestaxaServico>("servico"); }
    std::string transacao() const { return Texto("transacao"); }

    // Reading rules of the layout.
    static std::string LerTexto(const std::vector<std::string>& linhas, const std::string& chave);
    static int64_t LerInteiro(const std::vector<std::string>& linhas, const std::string& chave);
    static double LerValor(const std::vector<std::string>& linhas, const std::string& chave);
    static TDateTime LerDataHora(const std::vector<std::string>& linhas, const std::string& chave);

protected:
    void GravarChaves(std::vector<std::string>& linhas, const std::vector<TKitTEFDestaxaChave>& chaves) const;
    void LerChaves(const std::vector<std::string>& linhas, const std::vector<TKitTEFDestaxaChave>& chaves);
    void LimparChaves(const std::vector<TKitTEFDestaxaChave>& chaves, const std::vector<std::string>& menos = {});
    void GravarLinha(std::vector<std::string>& linhas, const std::string& chave, const std::string& valor,
                     bool variasLinhas = false) const;
    static void Verificar(const std::string& chave, const std::string& valor, bool quebras);
    // A message the program sends: no value may hold a line break.
    bool fValoresDeEnvio = false;
    // The value from two characters after the key's first occurrence up to
    // the next double quote (a value spanning several lines).
    static std::string ValorMultilinha(const std::string& texto, const std::string& chave);

    struct ValorCampo {
        std::string texto;
        int64_t inteiro = -1;
        double valor = -1;
        TDateTime data = 0;
        int enumerado = 0;
    };
    std::map<std::string, ValorCampo> fValores;
};

class TKitTEFDestaxaTransacaoRequisicao : public TKitTEFDestaxaTransacaoClass {
public:
    TKitTEFDestaxaTransacaoRequisicao();
    void GravarCampos(std::vector<std::string>& linhas) const override;
    void Clear() override;
    // Kept to its first 32 characters.
    void Setaplicacao_tela(const std::string& v);
    std::string transacao_vendedor;  // never written
};

class TKitTEFDestaxaTransacaoResposta : public TKitTEFDestaxaTransacaoClass {
public:
    TKitTEFDestaxaTransacaoResposta();
    void GravarCampos(std::vector<std::string>& linhas) const override;
    void LerCampos(const std::vector<std::string>& linhas, const std::string& texto) override;
    void Clear() override;

    std::vector<std::string> transacao_comprovante_1via, transacao_comprovante_2via;
    TKitTEFDestaxaEstado estado;
    bool TemEstado = false;
    int64_t automacao_coleta_sequencial = -1;
    TKitTEFDestaxaRetornoResposta retorno() const { return Enum<TKitTEFDestaxaRetornoResposta>("retorno"); }
};

class TKitTEFDestaxaAutomacaoColeta : public TKitTEFDestaxaTransacaoResposta {
public:
    TKitTEFDestaxaAutomacaoColeta();
    void GravarCampos(std::vector<std::string>& linhas) const override;
    void LerCampos(const std::vector<std::string>& linhas, const std::string& texto) override;
    void Clear() override;
};


// ---- the dialogue with the service over TCP ----------------------------------

// Receive and send conditions, numbered as the service's own logs have them.
constexpr int kDestaxaErroConexaoReiniciada = 10054;
constexpr int kDestaxaErroNaoConectado = 10057;
constexpr int kDestaxaErroTempoEsgotado = 10060;
std::string DescricaoErroDestaxa(int codigo);

// A message as it may be logged or kept: the card number as first six and
// last four digits, expiry and security code (and, when `ocultarColeta`, the
// operator's answer to a hidden collect step) as asterisks.
std::string MensagemDestaxaSemDadosCartao(const std::string& texto, bool ocultarColeta = false);

class TKitTEFDestaxaClient;

// One blocking TCP connection to the service: a request goes out, answers
// are read up to the terminator in attempts of the client's TimeOut.
class TKitTEFDestaxaSocket {
public:
    explicit TKitTEFDestaxaSocket(TKitTEFDestaxaClient& cliente);
    ~TKitTEFDestaxaSocket();
    TKitTEFDestaxaSocket(const TKitTEFDestaxaSocket&) = delete;
    TKitTEFDestaxaSocket& operator=(const TKitTEFDestaxaSocket&) = delete;

    bool ColetaAutomatica = true;
    bool EmTransacao() const { return fEmTransacao; }
    std::function<void(const std::string& aResposta)> OnQuandoReceberResposta;

    TKitTEFDestaxaTransacaoRequisicao& Requisicao() { return fRequisicao; }
    TKitTEFDestaxaTransacaoResposta& Resposta() { return fResposta; }
    TKitTEFDestaxaAutomacaoColeta& ColetaRequisicao() { return fColetaRequisicao; }
    TKitTEFDestaxaAutomacaoColeta& ColetaResposta() { return fColetaResposta; }

    int Conectar();
    int Desconectar();
    void Reconectar();
    int UltimoErro() const { return fUltimoErro; }

    void ExecutarTransacao();
    void AguardarResposta();
    void ExecutarColeta(bool AguardarResposta);
    bool Iniciar(int64_t aSequencial);
    bool Finalizar();
    bool Consultar();
    bool Executar(const std::string& aTransacao);
    bool Mostrar(TKitTEFDestaxaMensagem aMensagem);
    // aSolicitacao: the ordinal of the PIN-pad datum asked for.
    std::string Coletar(int aSolicitacao, int aTamanhoMin, int aTamanhoMax, int aTempoEspera);

private:
    void Transmitir(const std::string& texto);
    void Enviar(const TKitTEFDestaxaTransacaoClass& m, bool coleta);
    int Receber(std::string& texto);
    void Esperar(bool enviar);

    TKitTEFDestaxaClient& fCliente;
    int fFd = -1;
    int fUltimoErro = 0;
    bool fEmTransacao = false;
    std::string fRecebido;  // bytes after the last terminator
    TKitTEFDestaxaTransacaoRequisicao fRequisicao;
    TKitTEFDestaxaTransacaoResposta fResposta;
    TKitTEFDestaxaAutomacaoColeta fColetaRequisicao, fColetaResposta;
};

// The client of the Destaxa TEF service: settings, sequence numbers, every
// answer handled as it arrives and the service's collect dialogue run
// through the events.
class TKitTEFDestaxaClient {
public:
    TKitTEFDestaxaClient();
    ~TKitTEFDestaxaClient();
    void Clear();

    std::string EnderecoIP, Porta;
    int TimeOut = 1000;
    std::string Terminador;
    std::string Loja, Terminal, Aplicacao, AplicacaoTela, AplicacaoVersao, Estabelecimento;
    int64_t UltimoSequencial() const { return fUltimoSequencial; }
    TKitTEFDestaxaSocket& Socket();
    TKitTEFDestaxaTransacaoRequisicao& Requisicao() { return Socket().Requisicao(); }
    TKitTEFDestaxaTransacaoResposta& Resposta() { return Socket().Resposta(); }
    TKitTEFDestaxaAutomacaoColeta& ColetaRequisicao() { return Socket().ColetaRequisicao(); }
    TKitTEFDestaxaAutomacaoColeta& ColetaResposta() { return Socket().ColetaResposta(); }

    std::function<void(const std::string& ALogLine, bool& Tratado)> OnGravarLog;
    // Fired on every receive attempt that timed out; Cancelar gives up.
    std::function<void(bool& Cancelar)> OnAguardarResposta;
    std::function<void(const std::string& aMensagem, const std::vector<std::string>& aOpcoes, int& OpcaoSelecionada,
                       bool& Cancelar)>
        OnColetarOpcao;
    std::function<void(const std::string& aMensagem, const std::string& aMascara, TKitTEFDestaxaColetaTipo aTipo,
                       std::string& Resposta, bool& Cancelar)>
        OnColetarInformacao;
    std::function<void(const std::string& aMensagem, int MilissegundosExibicao, bool& Cancelar)> OnExibirMensagem;
    std::function<void(const std::string& DadosQRCode)> OnExibirQRCode;
    // The protocol's pauses (tests and the benchmark run them at once).
    std::function<void(int ms)> Dormir;

    void GravarLog(const std::string& aString, bool Traduz = false);
    bool IniciarRequisicao();
    bool FinalizarRequisicao();
    bool CartaoVender();
    bool DigitalPagar();
    bool AdministracaoCancelar();
    bool AdministracaoPendente();
    bool AdministracaoReimprimir();
    bool ExecutarTransacao(const std::string& aTransacao);
    bool ExecutarTransacaoAnterior(const std::string& aTransacao);
    bool ExecutarTransacaoSilenciosa(const std::string& aTransacao);

    // Called by the socket.
    void TratarResposta(const std::string& aResposta);
    void TratarErro(int codigo);
    void TratarErroColeta(int codigo);
    bool OcultarColeta() const { return fOcultarColeta; }

private:
    friend class TKitTEFDestaxaSocket;
    void ProcessarColeta();
    void ColetarQRCode();
    void ColetarOpcao();
    void ColetarInformacao();
    void ExibirMensagemColeta(int ms);
    [[noreturn]] void ErroConexao(const char* titulo, int codigo);
    bool RespostaExecutar(bool semConfirmacaoApenas);
    void Executar(const std::string& aTransacao, bool retorno);

    std::unique_ptr<TKitTEFDestaxaSocket> fSocket;
    int64_t fUltimoSequencial = 0;
    bool fExibirMensagem = true;
    bool fAguardandoQRCode = false;
    bool fOcultarColeta = false;
    bool fColetaCancelada = false;
    int fReenviosSequencial = 0;
};

}  // namespace pdv::tef
