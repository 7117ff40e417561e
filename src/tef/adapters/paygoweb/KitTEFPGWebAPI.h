/*
 * Declares the class that runs a payment through the library, plus the raw records and event types
 * it needs. Calls follow the library's own sequence: initialise, start a transaction, add
 * parameters, execute, fetch the results, then confirm or reverse with FinalizarTransacao. During
 * execution the library returns capture requests as TPW_GetData records, and ObterDados takes such
 * a round; typed fields reach the screen as a TKitTEFPGWebAPIDefinicaoCampo, and the answer comes
 * back through reference arguments. One object holds a single set of state flags, transaction data
 * and idle timer, so it serves one transaction at a time.
 */
#pragma once
// The program's binding of the PayGo Web library (PGWebLib): its entry
// points loaded at run time, the transaction loop, the data captures the
// library asks for, the PIN-pad operations and the library's idle
// processing. It never touches the user interface: every prompt, menu,
// message, QR code and wait goes out through its events.
//
// Records cross the library boundary byte for byte as the library's C
// header lays them out (packed, Windows-1252 texts); the sizes are checked
// at compile time.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dynlib/KitDynLib.h"
#include "tef/adapters/paygoweb/KitTEFPayGoWebComum.h"

// Declared only by name, which keeps Qt out of the files that include this header. The file that
// defines the constructor and destructor must include the full QTimer type, because unique_ptr
// needs it there to delete the timer.
class QTimer;

namespace pdv::tef {

// A type of its own lets callers catch failures of this adapter apart from other TEF errors, while
// handlers for EKitTEFErro still catch it. The inherited constructors keep both types built the
// same way.
class EKitTEFPayGoWeb : public EKitTEFErro {
public:
    using EKitTEFErro::EKitTEFErro;
};

#pragma pack(push, 1)
// The order, width and array length of each member are a binary contract, so members may not be
// moved, resized or inserted. Fields are raw bytes and fixed character arrays; code that talks to
// the screen uses TKitTEFPGWebAPIDefinicaoCampo instead.
struct TPW_GetData {
    uint16_t wIdentificador;
    uint8_t bTipoDeDado;
    char szPrompt[84];
    // Tells how many rows of the two menu arrays below are filled, 40 at most. Rows pair up by
    // index: the text at position i is what the user sees and the value at position i is what the
    // library gets back.
    uint8_t bNumOpcoesMenu;
    char vszTextoMenu[40][41];
    char vszValorMenu[40][256];
    char szMascaraDeCaptura[41];
    uint8_t bTiposEntradaPermitidos;
    uint8_t bTamanhoMinimo;
    uint8_t bTamanhoMaximo;
    uint32_t ulValorMinimo;
    uint32_t ulValorMaximo;
    uint8_t bOcultarDadosDigitados;
    uint8_t bValidacaoDado;
    uint8_t bAceitaNulo;
    char szValorInicial[41];
    uint8_t bTeclasDeAtalho;
    char szMsgValidacao[84];
    char szMsgConfirmacao[84];
    char szMsgDadoMaior[84];
    char szMsgDadoMenor[84];
    uint8_t bCapturarDataVencCartao;
    // Reserved bytes must stay although nothing is read from them: they bring ulTipoEntradaCartao
    // to offset 12404, which is checked below.
    uint8_t bReservado1[2];
    uint32_t ulTipoEntradaCartao;
    uint8_t bItemInicial;
    uint8_t bNumeroCapturas;
    char szMsgPrevia[84];
    uint8_t bTipoEntradaCodigoBarras;
    uint8_t bOmiteMsgAlerta;
    uint8_t bIniciaPelaEsquerda;
    uint8_t bNotificarCancelamento;
    uint8_t bAlinhaPelaDireita;
    uint8_t bReservado2;
};
struct TPW_OperationsEx {
    uint8_t bOperType;
    char szOperName[21];
    char szAuthSyst[21];
    char szValue[21];
    uint8_t fAuthPreferential;
};
#pragma pack(pop)
// The offset checks catch what a total alone would miss, such as two members swapped. As a trace,
// 2 + 1 + 84 + 1 bytes come before the menus, which take 40 x 41 and 40 x 256 more, so the capture
// mask starts at 88 + 1640 + 10240 = 11968.
static_assert(sizeof(TPW_GetData) == 12500, "PW_GetData must keep the library's layout");
static_assert(offsetof(TPW_GetData, szMascaraDeCaptura) == 11968);
static_assert(offsetof(TPW_GetData, ulTipoEntradaCartao) == 12404);
static_assert(offsetof(TPW_GetData, szMsgPrevia) == 12410);
// One byte, three texts of 21 bytes and one more byte give 1 + 63 + 1 = 65.
static_assert(sizeof(TPW_OperationsEx) == 65, "PW_OperationsEx must keep the library's layout");
using TArrPW_OperationsEx = TPW_OperationsEx[11];
// Room for 11 records; the library is told it may fill 10.
constexpr int kPWGetDataCapacidade = 11;
// One less than the capacity, so the last record of a full array stays unused by the library.
// Raising this number means raising the capacity with it.
constexpr int16_t kPWGetDataInformado = 10;

enum class TKitTEFPGWebAPIExibicaoQRCode { qreNaoSuportado, qreAuto, qreExibirNoPinPad, qreExibirNoCheckOut };
enum class TKitTEFPGWebAPITerminalMensagem { tmTodas, tmOperador, tmCliente };
// Names the PIN-pad operation in progress. The value travels with each OnAguardaPinPad call, so
// the screen can word its wait message and offer a cancel for that operation.
enum class TKitTEFPGWebAPIOperacaoPinPad {
    ppGetCard, ppGetPIN, ppGetData, ppGoOnChip, ppFinishChip, ppConfirmData, ppGenericCMD, ppDataConfirmation,
    ppDisplay, ppGetUserData, ppWaitEvent, ppRemoveCard, ppGetPINBlock, ppTestKey, ppLerQRCode
};
const char* NomeEnum(TKitTEFPGWebAPITerminalMensagem v);
const char* NomeEnum(TKitTEFPGWebAPIOperacaoPinPad v);

// A screen-friendly copy of the typed-field part of TPW_GetData: texts are std::string, byte flags
// are bool and the length limits are widened to 32 bits. Menu rows and card-entry settings are
// left out, since menus have an event of their own. Because it owns its texts, it stays usable
// after the library's record is reused.
struct TKitTEFPGWebAPIDefinicaoCampo {
    uint16_t Identificador = 0;
    std::string Titulo, MascaraDeCaptura;
    uint8_t TiposEntradaPermitidos = 0;
    int32_t TamanhoMinimo = 0, TamanhoMaximo = 0;
    uint32_t ValorMinimo = 0, ValorMaximo = 0;
    bool OcultarDadosDigitados = false;
    uint8_t ValidacaoDado = 0;
    bool AceitaNulo = false;
    std::string ValorInicial;
    bool bTeclasDeAtalho = false;
    std::string MsgValidacao, MsgConfirmacao, MsgDadoMaior, MsgDadoMenor;
    uint8_t TipoEntradaCodigoBarras = 0;
    bool OmiteMsgAlerta = false;
};

// Copying is deleted because the object owns the loaded library, its entry points and the idle
// timer through single-owner members. Events return nothing; they answer by writing to their
// non-const reference arguments, such as Resposta and Cancelado, so a handler that leaves these
// alone hands back whatever the caller put there.
class TKitTEFPGWebAPI {
public:
    using TExibeMenu = std::function<void(const std::string& Titulo, const std::vector<std::string>& Opcoes,
                                          int32_t& ItemSelecionado, bool& Cancelado)>;
    using TObtemCampo = std::function<void(const TKitTEFPGWebAPIDefinicaoCampo& DefinicaoCampo, std::string& Resposta,
                                           bool& Validado, bool& Cancelado)>;
    using TExibeMensagem = std::function<void(const std::string& Mensagem, TKitTEFPGWebAPITerminalMensagem Terminal,
                                              int32_t MilissegundosExibicao)>;
    using TExibeQRCode = std::function<void(const std::string& Dados)>;
    using TAguardaPinPad = std::function<void(TKitTEFPGWebAPIOperacaoPinPad OperacaoPinPad, bool& Cancelar)>;
    using TAvaliarTransacaoPendente =
        std::function<void(uint32_t& Status, const std::string& pszReqNum, const std::string& pszLocRef,
                           const std::string& pszExtRef, const std::string& pszVirtMerch, const std::string& pszAuthSyst)>;
    using TGravarLog = std::function<void(const std::string& ALogLine, bool& Tratado)>;
    // The pause of the library's "nothing yet" answers; tests shorten it.
    using TDormir = std::function<void(int ms)>;

    static constexpr const char* kNomeBiblioteca = "PGWebLib.dll";
    // Each group is zero-filled to four digits, so as long as versions keep this width, comparing
    // them as text gives the same order as comparing the numbers.
    static constexpr const char* kVersaoMinima = "0004.0000.0082.0003";

    // Both must be defined where Funcoes and QTimer are complete types; defaulting them here in
    // the header would not compile for the files that include it.
    TKitTEFPGWebAPI();
    ~TKitTEFPGWebAPI();
    TKitTEFPGWebAPI(const TKitTEFPGWebAPI&) = delete;
    TKitTEFPGWebAPI& operator=(const TKitTEFPGWebAPI&) = delete;

    void Inicializar();
    void DesInicializar();

    std::string ObterInfo(uint16_t iINFO);
    void GravarLog(const std::string& AString, bool Traduz = false);
    // The list is passed as an optional pointer, with null for no extra parameters. The caller
    // keeps ownership of it.
    void IniciarTransacao(uint8_t iOPER, const std::vector<std::string>* ParametrosAdicionaisTransacao = nullptr);
    void AdicionarParametro(uint16_t iINFO, const std::string& AValor);
    void AdicionarParametro(const std::string& AKeyValueStr);
    bool ExecutarTransacao();
    int16_t AbortarTransacao();
    void ObterDadosDaTransacao();
    // The five identifiers come in the same order as in TAvaliarTransacaoPendente, so the values
    // of a pending transaction can be passed straight on. All are plain strings: swapping two of
    // them compiles and would name another transaction to the library.
    void FinalizarTransacao(uint32_t Status, const std::string& pszReqNum, const std::string& pszLocRef,
                            const std::string& pszExtRef, const std::string& pszVirtMerch, const std::string& pszAuthSyst);
    void EstornarTransacaoEmAndamento();
    void TratarTransacaoPendente();
    // AResposta is taken by non-const reference, so the check can also change the text it is
    // given; pass a copy when the original typing must be kept.
    std::string ValidarRespostaCampo(std::string& AResposta, const TKitTEFPGWebAPIDefinicaoCampo& ADefinicaoCampo) const;

    uint8_t VerificarPresencaPinPad();
    void ExibirMensagemPinPad(const std::string& MsgPinPad);
    std::string ObterDadoPinPad(uint16_t iMessageId, uint8_t MinLen, uint8_t MaxLen, int16_t TimeOutSec);
    void CarregarImagemPinPad(const std::string& PathImagem, const std::string& NomeImagem);
    void ObterListaImagensPinPad(std::vector<std::string>& ALista);
    void ApagarImagemPinPad(const std::string& NomeImagem);
    void ExibirImagemPinPad(const std::string& NomeImagem, int16_t TimeOutSec, bool AguardaTecla);
    void DefinirMensagemPinPad(const std::string& AMensagem, const std::string& NomeImagem);
    int32_t MenuPinPad(const std::string& Titulo, const std::vector<std::string>& Opcoes, int32_t TimeOut);
    // The reference to an array keeps its length in the type, so only an array of exactly 11
    // records is accepted and a shorter buffer fails to compile.
    void ObterOperacoes(uint8_t TipoOperacao, TArrPW_OperationsEx& Operacoes);

    static std::string GetVarPathPGWebLib() { return "PathPGWebLib"; }
    // Switches the library named by "PathPGWebLib" between its folder and
    // the DEBUG folder inside it (only when the variable names a file).
    bool IsDebug() const { return fIsDebug; }
    void SetIsDebug(bool v);
    std::string GetPathPGWebLib() const;
    bool SetPathPGWebLib(const std::string& APathLib);
    bool GetPGWebLibAtualiza() const;
    bool SetPGWebLibPermiteAtualiza(bool PermiteAtualizacao);

    // Idle processing the library asks for (PWINFO_IDLEPROCTIME, YYMMDDhhmmss).
    void AjustarTempoOcioso(const std::string& Texto = {});
    void ProcessarOcioso();
    // Milliseconds the idle timer waits for a moment (at most 300000), or -1
    // when the moment has come.
    static int64_t IntervaloOcioso(TDateTime agora, TDateTime momento);
    int IntervaloTimerOcioso() const;
    bool TimerOciosoAtivo() const;

    // ---- properties ----
    const std::string& PathLib() const { return fPathLib; }
    void SetPathLib(const std::string& v);
    bool AtualizaPGWebLibAutomaticamente = false;
    const std::string& DiretorioTrabalho() const { return fDiretorioTrabalho; }
    void SetDiretorioTrabalho(const std::string& v);
    bool Carregada() const { return fCarregada; }
    bool Inicializada() const { return fInicializada; }
    void SetInicializada(bool v);
    bool EmTransacao() const { return fEmTransacao; }
    // Gives a view of the live member and not a snapshot. A caller that holds the reference across
    // LimparDadosDaTransacao sees the data vanish, so copy what must outlive the next operation.
    const TKitTEFParametros& DadosDaTransacao() const { return fDadosDaTransacao; }
    // Forgets the last transaction's data, so that an operation that fails
    // before the library starts a transaction cannot show the previous one.
    void LimparDadosDaTransacao() { fDadosDaTransacao.Clear(); }
    const std::string& SoftwareHouse() const { return fSoftwareHouse; }
    void SetSoftwareHouse(const std::string& v);
    const std::string& NomeAplicacao() const { return fNomeAplicacao; }
    void SetNomeAplicacao(const std::string& v);
    const std::string& VersaoAplicacao() const { return fVersaoAplicacao; }
    void SetVersaoAplicacao(const std::string& v);
    const std::string& NomeEstabelecimento() const { return fNomeEstabelecimento; }
    void SetNomeEstabelecimento(const std::string& v);
    const std::string& CNPJEstabelecimento() const { return fCNPJEstabelecimento; }
    void SetCNPJEstabelecimento(const std::string& v);
    const std::string& PontoCaptura() const { return fPontoCaptura; }
    void SetPontoCaptura(const std::string& v);
    const std::string& EnderecoIP() const { return fEnderecoIP; }
    void SetEnderecoIP(const std::string& v);
    const std::string& PortaTCP() const { return fPortaTCP; }
    void SetPortaTCP(const std::string& v);
    // This and the other public data members below are plain values: assigning one runs no code,
    // unlike the properties that have a setter.
    int32_t PortaPinPad = 0;
    // Hands out the member itself, so lines added through this reference change the stored
    // parameters directly.
    TKitTEFParametros& ParametrosAdicionais() { return fParametrosAdicionais; }
    int16_t Ambiente = -1;
    bool SuportaSaque = false, SuportaDesconto = false, ImprimeViaClienteReduzida = false,
         SuportaViasDiferenciadas = true, UtilizaSaldoTotalVoucher = false, RemocaoCartaoPinPad = false,
         ExibeMensagemCheckout = true;
    TKitTEFPGWebAPIExibicaoQRCode ExibicaoQRCode = TKitTEFPGWebAPIExibicaoQRCode::qreAuto;
    std::string MensagemPinPad;
    bool ConfirmarTransacoesPendentesNoHost = true;
    bool PerguntarCartaoDigitadoAposCancelarLeitura = false;
    std::string VersaoLib();
    // PayGo Web's library versions whose last group has "9" as its second
    // character are the builds without the protection layer.
    bool TemProtecao();
    static bool TemProtecaoNaVersao(const std::string& versao);
    bool EstaInstalado();
    uint32_t CalcularCapacidadesAutomacao() const;
    // The library file that Inicializar loads (absolute).
    std::string LibFullName();

    // Calling an empty std::function throws std::bad_function_call, so an event has to be tested
    // for a handler before it is called.
    TExibeMenu OnExibeMenu;
    TObtemCampo OnObtemCampo;
    TExibeMensagem OnExibeMensagem;
    TExibeQRCode OnExibeQRCode;
    TAguardaPinPad OnAguardaPinPad;
    TAvaliarTransacaoPendente OnAvaliarTransacaoPendente;
    TGravarLog OnGravarLog;
    TDormir Dormir;

    // Answers one round of capture requests (public for the tests of the
    // capture rules).
    int16_t ObterDados(TPW_GetData* dados, int16_t count);

private:
    struct Funcoes;
    // Marked noreturn, so the compiler drops the code after a call to it; each path through its
    // body must throw, or the behaviour is undefined. DispararSeHouver lacks the mark, and code
    // after it must expect to run.
    [[noreturn]] void DispararExcecao(const std::string& Msg);
    void DispararSeHouver(const std::string& Msg);
    void VerificarCarregada() const;
    // Goes through ObterInfo on each call and keeps no copy.
    std::string ObterUltimoRetorno() { return ObterInfo(pgw::PWINFO_RESULTMSG); }
    void LoadDLLFunctions();
    void DescarregarDLL();
    void DefinirEmTransacao(bool v);
    void DefinirAmbiente(int16_t A);
    void AdicionarDadosObrigatorios();
    void ExibirMensagem(const std::string& texto, TKitTEFPGWebAPITerminalMensagem t, int32_t ms);
    void ExibirQRCode(const std::string& dados);
    bool ConsultarCancelamentoPinPad(TKitTEFPGWebAPIOperacaoPinPad op);
    int16_t RealizarOperacaoPinPad(const TPW_GetData& d, uint16_t indice, TKitTEFPGWebAPIOperacaoPinPad op);
    int16_t AguardarOperacaoPinPad(TKitTEFPGWebAPIOperacaoPinPad op);
    void RegistrarPWGetData(const TPW_GetData& d, int indice);
    bool PreencherDadoAutomatico(const TPW_GetData& d);
    TKitTEFPGWebAPIDefinicaoCampo PreencherDefinicaoCampo(const TPW_GetData& d) const;
    int16_t CapturarMenu(const TPW_GetData& d);
    bool PerguntarCampo(const TKitTEFPGWebAPIDefinicaoCampo& def, std::string& resposta);
    int16_t CapturarCartao(const TPW_GetData& d, uint16_t indice);
    int16_t CapturarCartaoDigitado(const TPW_GetData& d);
    int16_t CapturarQRCodeEAguardar(const TPW_GetData& d, bool qr);
    std::string ObterInfoPendente(uint16_t info);
    // A value as the log may show it.
    static std::string ValorParaLog(uint16_t info, const std::string& v);
    void Pausa(int ms);
    std::string ParaANSI(const std::string& s) const;
    std::string DeANSI(std::string_view s) const;

    // Members are destroyed from the last to the first: the idle timer goes before the library
    // object, so no tick can arrive during the unloading, and this table of entry points goes
    // last.
    std::unique_ptr<Funcoes> fFn;
    pdv::dynlib::TBibliotecaDinamica fLib;
    std::string fPathLib, fDiretorioTrabalho;
    bool fCarregada = false, fInicializada = false, fEmTransacao = false;
    // Two separate sets: the results of a transaction and the extra parameters to send.
    // LimparDadosDaTransacao empties the first and leaves the second as it was.
    TKitTEFParametros fDadosDaTransacao, fParametrosAdicionais;
    std::string fSoftwareHouse, fNomeAplicacao, fVersaoAplicacao, fNomeEstabelecimento, fCNPJEstabelecimento,
        fPontoCaptura, fEnderecoIP, fPortaTCP;
    std::string fVersaoLib, fUltimoQRCode;
    bool fUsouPinPad = false;
    bool fIsDebug = false;
    TDateTime fTempoOcioso = 0;
    std::unique_ptr<QTimer> fTimerOcioso;
};

}  // namespace pdv::tef
