#pragma once
// Binding of the Scope TEF client library ("scopeapi.dll"), which talks to
// the Scope server (ScopeSrv) and drives the PIN pad. The library is loaded
// at run time from an absolute folder; its records are the packed C
// structures of the Scope client's interface, so their sizes and offsets are
// checked at compile time.
//
// The binding knows nothing of the TEF component: it talks to its owner
// through six events and two name=value lists (DadosDaTransacao, what the
// transaction produced; RespostasPorEstados, answers prepared for collection
// requests, keyed by the request code in decimal).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/dynlib/KitDynLib.h"
#include "tef/api/KitTEFComum.h"

namespace pdv::tef {

// Errors of the binding; a TEF error, so the front end treats it as one.
class EKitTEFScopeAPI : public EKitTEFErro {
public:
    using EKitTEFErro::EKitTEFErro;
};

enum class TKitTEFScopeOperacao {
    scoNone, scoMenu, scoCredito, scoDebito, scoCarteiraVirtual, scoPagto, scoConsCDC, scoCheque, scoCanc,
    scoReimpComp, scoResVenda, scoRecargaCel, scoPreAutCredito
};
enum class TKitTEFScopeTerminalMensagem { tmTodas, tmOperador, tmCliente };
enum class TKitTEFScopeEstadoOperacao {
    scoestFluxoAPI, scoestAguardaUsuario, scoestPinPad, scoestPinPadLerCartao, scoestPinPadDigitacao,
    scoestRemoveCartao, scoestLeituraQRCode
};
const char* NomeEnum(TKitTEFScopeOperacao v);
const char* NomeEnum(TKitTEFScopeTerminalMensagem v);

// ---- records of the Scope client interface (packed, single-byte texts) ----
#pragma pack(push, 1)
struct TParam_Coleta {
    uint16_t Bandeira;
    uint16_t FormatoDado;
    uint16_t HabTeclas;
    char MsgOp1[64];
    char MsgOp2[64];
    char MsgCl1[64];
    char MsgCl2[64];
    char WrkKey[17];
    uint16_t PosMasterKey;
    char PAN[20];
    uint8_t UsaCriptoPinpad;
    uint8_t IdModoPagto;
    uint8_t AceitaCartaoDigitado;
    char Reservado[105];
};
struct TDadosExt {
    char Sigla[3];
    char Rotulo[41];
    uint8_t AceitaVazio;
    uint8_t QtdCasasDecimais;
    char TamMin[2];
    char TamMax[2];
};
struct TDadosLimite {
    char Inferior[12];  // cents, digits
    char Superior[12];
};
struct TParam_Coleta_Ext {
    uint8_t FormatoDado;
    uint8_t HabTeclas;
    char CodBandeira[3];
    char CodRede[3];
    char MsgOp1[64];
    char MsgOp2[64];
    char MsgCl1[64];
    char MsgCl2[64];
    uint8_t UsaExt;
    TDadosExt Ext;
    uint8_t UsaLimites;
    TDadosLimite Limite;
    uint16_t IdColetaExt;
    char Reservado[97];
};
struct TColeta_Msg {
    char Op1[64];
    char Op2[64];
    char Cl1[64];
    char Cl2[64];
};
struct TScopeCheque {
    char Banco[4];
    char Agencia[5];
    char NumCheque[13];
    char Valor[13];
    char BomPara[9];
    char CodAut[11];
    char Municipio[41];
};
struct TScopeImagemPinPad {
    int32_t Versao;
    char Nome[9];
    char Tipo;
    char Arquivo[257];
    char Pasta[321];
};
#pragma pack(pop)
static_assert(sizeof(TParam_Coleta) == 409);
static_assert(offsetof(TParam_Coleta, WrkKey) == 262 && offsetof(TParam_Coleta, PAN) == 281 &&
              offsetof(TParam_Coleta, Reservado) == 304);
static_assert(sizeof(TDadosExt) == 50 && sizeof(TDadosLimite) == 24);
static_assert(sizeof(TParam_Coleta_Ext) == 439);
static_assert(offsetof(TParam_Coleta_Ext, UsaExt) == 264 && offsetof(TParam_Coleta_Ext, UsaLimites) == 315 &&
              offsetof(TParam_Coleta_Ext, IdColetaExt) == 340 && offsetof(TParam_Coleta_Ext, Reservado) == 342);
static_assert(sizeof(TColeta_Msg) == 256);
static_assert(sizeof(TScopeCheque) == 96 && offsetof(TScopeCheque, Municipio) == 55);
static_assert(sizeof(TScopeImagemPinPad) == 592 && offsetof(TScopeImagemPinPad, Pasta) == 271);

// Text of a fixed-width field: up to the first zero byte, without trailing
// blanks and control characters.
std::string TextoCampo(const char* campo, size_t tamanho);
template <size_t N>
std::string TextoCampo(const char (&campo)[N]) { return TextoCampo(campo, N); }
// TParam_Coleta as the extended record the owner sees.
TParam_Coleta_Ext ConverterParamColeta(const TParam_Coleta& p);
// The items of a menu buffer of ScopeMenuRecuperaItens; raises
// EKitTEFScopeAPI "Erro na estrutura do Menu retornado" when the buffer does
// not belong to the type, "Não implementado %s" for type 3.
std::vector<std::string> ItensMenuScope(int tipo, const uint8_t* buffer, size_t tamanho);
// Buffer size of a menu type (0 for an unknown type).
size_t TamanhoMenuScope(int tipo);
// A result field's value as the log may show it: the card number as its
// first six and last four digits, the expiry as asterisks.
std::string MascaraCampoParaLog(int mascara, uint32_t bit, const std::string& valor);
// Bytes below 32 and above 127 as "\xHH".
std::string EscaparScope(std::string_view bytes);

class TKitTEFScopeAPI {
public:
    using TOnExibeMensagem = std::function<void(const std::string& Mensagem, TKitTEFScopeTerminalMensagem Terminal,
                                                int32_t MilissegundosExibicao)>;
    using TOnExibeMenu = std::function<void(const std::string& Titulo, const std::vector<std::string>& Opcoes,
                                            int32_t& ItemSelecionado)>;
    using TOnPerguntaCampo = std::function<void(const std::string& TituloCampo, const TParam_Coleta_Ext& Param_Coleta_Ext,
                                                std::string& Resposta, uint8_t& AcaoResposta)>;
    using TOnTransacaoEmAndamento = std::function<void(TKitTEFScopeEstadoOperacao EstadoOperacao, bool& Cancelar)>;
    using TOnExibeQRCode = std::function<void(const std::string& Dados)>;
    using TOnGravarLog = std::function<void(const std::string& ALogLine, bool& Tratado)>;

    TKitTEFScopeAPI();
    ~TKitTEFScopeAPI();
    TKitTEFScopeAPI(const TKitTEFScopeAPI&) = delete;
    TKitTEFScopeAPI& operator=(const TKitTEFScopeAPI&) = delete;

    void Inicializar();
    void DesInicializar();
    void GravarLog(const std::string& AString, bool Traduz = false);

    void AbrirSessaoTEF();
    void FecharSessaoTEF();
    void FecharSessaoTEF(bool Confirmar, bool& TransacaoFoiDesfeita, bool VerificaSessaoAberta = true);

    int32_t IniciarTransacao(TKitTEFScopeOperacao Operacao, const std::string& Param1 = {}, const std::string& Param2 = {},
                             const std::string& Param3 = {}, const std::string& Param4 = {});
    int32_t ExecutarTransacao();
    int32_t EnviarParametroTransacao(int32_t Acao, int32_t codTipoColeta, const std::string& Dados, uint16_t dadosParam);
    void AbortarTransacao();

    std::string ObterVersaoScope();
    std::string AcharPortaPinPad();
    void ExibirMensagemPinPad(const std::string& MsgPinPad);
    std::string ObterDadoPinPad(uint16_t Dado, uint16_t MinLen, uint16_t MaxLen, int32_t TimeOutMiliSec);
    int32_t MenuPinPad(const std::string& Titulo, const std::vector<std::string>& Opcoes, int32_t TimeOutMiliSec);
    void ObterListaImagensPinPad(std::vector<std::string>& ALista);
    void CarregarImagemPinPad(const std::string& NomeImagem, const std::string& Arquivo);
    void ExibirImagemPinPad(const std::string& NomeImagem);
    void ApagarImagemPinPad(const std::string& NomeImagem);
    std::string ObterInformacoesPinPad();
    void ObterDimensoesVisorPinPad(uint16_t& Width, uint16_t& Height);

    // ---- properties ----
    const std::string& PathLib() const { return fPathLib; }
    void SetPathLib(const std::string& v);
    const std::string& DiretorioTrabalho() const { return fDiretorioTrabalho; }
    void SetDiretorioTrabalho(const std::string& v);
    bool ControleConexao() const { return fControleConexao; }
    void SetControleConexao(bool v);
    bool GravarLogScope() const { return fGravarLogScope; }
    void SetGravarLogScope(bool v);
    const std::string& Empresa() const { return fEmpresa; }
    void SetEmpresa(const std::string& v);
    const std::string& Filial() const { return fFilial; }
    void SetFilial(const std::string& v);
    const std::string& PDV() const { return fPDV; }
    void SetPDV(const std::string& v);
    const std::string& EnderecoIP() const { return fEnderecoIP; }
    void SetEnderecoIP(const std::string& v);
    const std::string& PortaTCP() const { return fPortaTCP; }
    void SetPortaTCP(const std::string& v);
    int32_t IntervaloColeta() const { return fIntervaloColeta; }
    void SetIntervaloColeta(int32_t v) { fIntervaloColeta = std::max(v, 300); }
    const std::string& VersaoAutomacao() const { return fVersaoAutomacao; }
    void SetVersaoAutomacao(const std::string& v);
    bool Inicializada() const { return fInicializada; }
    void SetInicializada(bool v);
    bool Carregada() const { return fCarregada; }
    bool Conectado() const { return fConectado; }
    bool SessaoAberta() const { return fSessaoAberta; }
    // How the first connection of this start closed the session an earlier
    // run left open: tefpbNenhum before it, or when that close failed.
    TKitTEFPendenteNaBiblioteca SessaoAnteriorAoIniciar() const { return fSessaoAnterior; }
    bool EmTransacao() const { return fEmTransacao; }

    std::string PortaPinPad, MsgPinPad;
    bool PinPadSeguro = true, CupomReduzido = false, PermitirCartaoDigitado = false,
         PermitirCancelarOperacaoPinPad = true, PermitirSaque = true, ConfirmarTransacoesPendentes = true,
         UsarScopeClientConnector = false;

    // Name=Value pairs in the order written.
    using TListaNomeValor = std::vector<std::pair<std::string, std::string>>;
    const TListaNomeValor& DadosDaTransacao() const { return fDadosDaTransacao; }
    void LimparDadosDaTransacao() { fDadosDaTransacao.clear(); }
    std::string ValorDado(const std::string& nome) const;
    // Prepared answers: code of the collection request (decimal) = answer.
    TListaNomeValor RespostasPorEstados;

    TOnExibeMensagem OnExibeMensagem;
    TOnExibeMenu OnExibeMenu;
    TOnPerguntaCampo OnPerguntaCampo;
    TOnTransacaoEmAndamento OnTransacaoEmAndamento;
    TOnExibeQRCode OnExibeQRCode;
    TOnGravarLog OnGravarLog;

    // The pause between two polls of the library (tests and the benchmark
    // replace it to run without the real clock).
    std::function<void(int32_t ms)> Dormir;

    // The library's file and its "scope.ini".
    std::string GetLibFullPath();
    std::string ArquivoScopeIni();

private:
    [[noreturn]] void Erro(const std::string& msg);
    void VerificarNaoInicializada();
    void VerificarCarregada() const;
    void LogSet(const char* nome, const std::string& valor);
    void TratarErroScope(int32_t ret);
    [[noreturn]] void TratarErroPinPad(int32_t ret);
    void LoadLibFunctions();
    void UnLoadLibFunctions();
    void VerificarDiretorioTrabalho();
    void ConfigurarScopeIni();
    bool LerServidorScopeIni(std::string& empresa, std::string& filial, std::string& ip, std::string& porta);
    int32_t ConfigurarPortaPinPad(const std::string& porta);
    void Conectar(bool VerificarSessaoAnterior);
    void ConfigurarColeta();
    void Desconectar();
    void VerificarConexao();
    void DesconectarSeControlado();
    void VerificaSessaoTEFAnterior();
    void AbrirPinPad();
    void FecharPinPad();
    void ExibirMensagem(const std::string& Mensagem, TKitTEFScopeTerminalMensagem Terminal, int32_t Milissegundos);
    int32_t PollPinPad(const std::function<int32_t()>& consulta, const std::string& logConsulta, int32_t TimeOutMiliSec);
    void Pausa();

    int32_t ObterStatus();
    double PerguntarValorTransacao();
    void ObterParametrosColeta(int32_t estado);
    void ExibirMensagensColeta(int32_t tempo);
    void PerguntarMenu(int tipo, std::string& resposta, int32_t& acao);
    void PerguntarSimNao(std::string& resposta, int32_t& acao);
    void ObterCupons();
    void ObterDadosCheque();
    void ObterValorValeGas();
    void PerguntarOperadoraRecarga(std::string& resposta, int32_t& acao);
    void PerguntarValorRecarga(std::string& resposta, int32_t& acao);
    void ObterQRCode();
    uint32_t ObterHandleTransacao(int32_t indice);
    std::string ObterCampoMascara(int mascara, uint32_t bit);
    void ObterCamposMascaras();
    void ObterUltimaMensagem(std::string& cliente, std::string& operador);
    void Gravar(const std::string& nome, const std::string& valor);
    // True when the answer to the current collection must not reach the log
    // in clear (hidden field, card number, expiry, security code).
    bool RespostaSigilosa(int32_t estado) const;
    std::string LogResposta(int32_t estado, const std::string& resposta) const;

    std::string fPathLib, fDiretorioTrabalho, fEmpresa, fFilial, fPDV, fEnderecoIP, fPortaTCP, fVersaoAutomacao;
    bool fControleConexao = true, fGravarLogScope = false;
    int32_t fIntervaloColeta = 300;
    bool fPrimeiraConexao = true;
    TKitTEFPendenteNaBiblioteca fSessaoAnterior = TKitTEFPendenteNaBiblioteca::tefpbNenhum;
    bool fInicializada = false, fCarregada = false, fConectado = false, fSessaoAberta = false, fEmTransacao = false;
    std::string fInformacoesPinPad;
    TListaNomeValor fDadosDaTransacao;
    TParam_Coleta_Ext fColeta{};  // the current collection request
    int32_t fEstadoColeta = 0;
    pdv::dynlib::TBibliotecaDinamica fLib;
    struct Funcoes;
    Funcoes* f;
};

}  // namespace pdv::tef
