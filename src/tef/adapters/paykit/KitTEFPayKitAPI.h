/*
 * Puts one C++ object between the TEF layer and the driver's C functions. Callers store settings
 * and handlers on it, start it with Inicializar and run operations through the Transacao methods,
 * most of which hand their result back as text. Questions, menus and messages raised during a call
 * come back in through PerguntarCampo, PerguntarMenu and ExibirMensagem, while the fUltimo fields
 * keep what the latest call left behind. The free functions convert amounts, option lists and
 * answers between the program's form and the driver's.
 */
#pragma once
// Binding of the PayKit TEF driver ("DPOSDRV.dll" in the "Bin" folder of a
// PayKit installation, beside its "dposlocal.ini"). The driver calls back
// through 27 registered C callbacks that carry no context, so the binding is
// one object per process, reached through TKitTEFPayKitAPIInstancia().
// Callbacks that reach the operator act only while a driver call runs.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/dynlib/KitDynLib.h"
#include "tef/api/KitTEFComum.h"

namespace pdv::tef {

// Derives from EKitTEFErro and inherits its constructors, so a handler that catches the general
// TEF error also catches this one; catch this type first when the driver's failures need separate
// treatment.
class EKitTEFPayKitAPI : public EKitTEFErro {
public:
    using EKitTEFErro::EKitTEFErro;
};

enum class TKitTEFPayKitTipoMensagem { msgInfo, msgAlerta, msgErro, msgAdicional, msgTerminal, msgPreview };
enum class TKitTEFPayKitTiposEntrada {
    teString, teNumero, teValor, teCartao, teBarrasDigitado, teBarrasLido, teValidade, teData, teCodSeguranca,
    teValorEspecial
};
// Has a single value, so a TTransacaoEmAndamento handler learns nothing from Estado beyond the
// fact of the call; its answer goes back through Cancelar.
enum class TKitTEFPayKitEstadoOperacao { pkeOperacaoCancelada };

// Describes one question to the operator. Handlers receive it as const and reply through separate
// reference parameters, so changing the limits or the initial value is up to whoever builds it.
struct TKitTEFPayKitDefinicaoCampo {
    std::string TituloPergunta, MascaraDeCaptura;
    TKitTEFPayKitTiposEntrada TipoDeEntrada = TKitTEFPayKitTiposEntrada::teString;
    int32_t TamanhoMinimo = 0, TamanhoMaximo = 0;
    double ValorMinimo = 0, ValorMaximo = 0;
    std::string ValorInicial;
};

// Money for the driver: whole cents, halves to even, twelve digits.
std::string ValorPayKit(Currency v);
// The menu lines of the driver's option list ("#"-separated entries of a
// code and a quoted label).
std::vector<std::string> OpcoesPayKit(const std::string& lista);
// Copies an answer into the driver's buffer: refused (false) when it does not
// fit in the field's maximum length or in 256 bytes with its end.
bool CopiarRespostaPayKit(char* buffer, const std::string& resposta, int32_t tamanhoMaximo);

class TKitTEFPayKitAPI {
public:
    using TGravarLog = std::function<void(const std::string& ALogLine, bool& Tratado)>;
    using TExibirMensagem = std::function<void(const std::string& Mensagem, TKitTEFPayKitTipoMensagem Tipo, int32_t Ms)>;
    using TPerguntarMenu = std::function<void(const std::string& Titulo, const std::vector<std::string>& Opcoes, int32_t& Item)>;
    using TPerguntarCampo = std::function<void(const TKitTEFPayKitDefinicaoCampo& Def, std::string& Resposta, int32_t& Acao)>;
    using TExibirQRCode = std::function<void(const std::string& Dados)>;
    using TTransacaoEmAndamento = std::function<void(TKitTEFPayKitEstadoOperacao Estado, bool& Cancelar)>;
    using TAvaliarTransacaoPendente = std::function<void(const std::string& NumeroControle, const std::string& MsgErro)>;

    TKitTEFPayKitAPI();
    ~TKitTEFPayKitAPI();
    // Copying is ruled out because f is a raw pointer: a member-by-member copy would leave two
    // objects sharing one function table, while the driver's callbacks can reach only one of them.
    TKitTEFPayKitAPI(const TKitTEFPayKitAPI&) = delete;
    TKitTEFPayKitAPI& operator=(const TKitTEFPayKitAPI&) = delete;

    void Inicializar();
    void DesInicializar();

    std::string TransacaoCartaoCredito(Currency Valor, int32_t Cupom);
    std::string TransacaoCartaoDebito(Currency Valor, int32_t Cupom);
    std::string TransacaoCartaoVoucher(Currency Valor, int32_t Cupom);
    std::string TransacaoCartaoFrota(Currency Valor, int32_t Cupom);
    std::string TransacaoCartaoCreditoCompleta(Currency Valor, int32_t Cupom, const std::string& TipoOperacao,
                                               int32_t NumeroParcelas, Currency ValorParcela, Currency ValorTaxaServico,
                                               bool PermiteAlteracao, const std::string& Reservado);
    std::string TransacaoCartaoDebitoCompleta(Currency Valor, int32_t Cupom, const std::string& TipoOperacao,
                                              int32_t NumeroParcelas, int32_t SequenciaParcela, TDateTime DataDebito,
                                              Currency ValorParcela, Currency ValorTaxaServico, bool PermiteAlteracao);
    std::string TransacaoQRCode(Currency Valor, int32_t Cupom, const std::string& Parametros);
    std::string TransacaoFuncoesAdministrativas(Currency Valor, int32_t Cupom, const std::string& Reservado);
    std::string TransacaoResumoVendas();
    void TransacaoReimpressaoCupom();
    int32_t ConfirmarTransacao(const std::string& NumeroControle);
    int32_t DesfazerTransacao(const std::string& NumeroControle);
    void CancelarTransacao(const std::string& NumeroControle);
    void FinalizarTransacao();
    void ForcaAtualizacaoTabelasPinpad();
    void ExibeImagemPinPadPayKit(const std::string& NomeArq);
    void ApagaImagemPinPadPayKit(const std::string& NomeImagem);
    // The outcome comes back through the two reference parameters and there is no return code, so
    // a caller has to look at MensagemErro as well as Resposta.
    void ConsultaTransacao(TDateTime Data, int32_t NSU, std::string& Resposta, std::string& MensagemErro,
                           int32_t NumEmpresa = 0, int32_t NumLoja = 0, int32_t NumPDV = 0);
    std::string ObtemLogTransacaoJson(const std::string& NumeroControle);
    std::string ObtemComprovanteTransacao(const std::string& NumeroControle, bool Resumida);
    int32_t ObtemDadosEmpresaLojaTEF(const std::string& CNPJ, std::string& CodigoEmpresa, std::string& CodigoLoja);
    std::string VersaoDPOS();
    void InicializaDPOS(bool Forcar);
    void FinalizaDPOS(bool Forcar);
    void TransacaoEspecial(int32_t Codigo, std::string& Dados);
    void DefineParametroTransacao(int32_t Codigo, const std::string& Valor);
    void ExibirMensagemPinPad(const std::string& MsgPinPad, int32_t Tempo);
    std::string LeIdentificacaoPinPad();
    std::string ObterPortaPinPadINI();
    // Makes no driver call: it only resets this object's own record, dropping the flag and the
    // whole nesting depth together so that the two never disagree here.
    void AbortarTransacao() { fEmTransacao = false; fProfundidade = 0; }
    std::string CalcPayKitPath(const std::string& ASubFolder, bool VerificarSeExiste);
    void GravarLog(const std::string& AString);

    // ---- used by the driver's callbacks ----
    void ExibirMensagem(const std::string& texto, TKitTEFPayKitTipoMensagem tipo, int32_t ms);
    // Takes def by value, so the limits or initial value can be adjusted for one question without
    // touching the caller's definition. The buffer belongs to the driver and must be filled under
    // the limits of CopiarRespostaPayKit.
    int32_t PerguntarCampo(const char* rotulo, char* buffer, TKitTEFPayKitDefinicaoCampo def, bool soDigitos,
                           bool valorEmCentavos, bool dadoSigiloso);
    int32_t PerguntarMenu(const std::string& titulo, const std::vector<std::string>& opcoes, int32_t& item);
    // Returns a reference to the member, so the text changes under the caller as soon as another
    // message is stored; copy it if it has to last longer.
    const std::string& UltimaMsgEnviada() const { return fUltimaMsgEnviada; }
    // The last error text the driver showed during its current or last
    // call, and the code its last payment call returned.
    const std::string& UltimoErroExibido() const { return fUltimoErroExibido; }
    int32_t UltimoRetornoPagamento() const { return fUltimoRetornoPagamento; }

    // ---- properties ----
    const std::string& PathPayKit() const { return fPathPayKit; }
    void SetPathPayKit(const std::string& v);
    bool Carregada() const { return fCarregada; }
    bool Inicializada() const { return fInicializada; }
    bool EmTransacao() const { return fEmTransacao; }
    const std::string& CNPJEstabelecimento() const { return fCNPJ; }
    void SetCNPJEstabelecimento(const std::string& v);
    const std::string& NomeAutomacao() const { return fNomeAutomacao; }
    void SetNomeAutomacao(const std::string& v);
    // A plain field, like PortaPinPad below: assigning it runs no code, whereas the values with a
    // Set method can be checked or acted on when they change.
    std::string VersaoAutomacao;
    int32_t NumeroEmpresa() const { return fNumeroEmpresa; }
    void SetNumeroEmpresa(int32_t v);
    int32_t NumeroLoja() const { return fNumeroLoja; }
    void SetNumeroLoja(int32_t v);
    int32_t NumeroPDV() const { return fNumeroPDV; }
    void SetNumeroPDV(int32_t v);
    uint8_t ModoDesfazimento() const { return fModoDesfazimento; }
    // Takes an int although the field is a uint8_t, so an out-of-range value reaches the setter
    // intact; with a byte parameter, 256 would already have arrived as 0.
    void SetModoDesfazimento(int v);
    const std::string& ConfiguracaoIpPortaSsl() const { return fIpPortaSsl; }
    void SetConfiguracaoIpPortaSsl(const std::string& v);
    // Address of the acquirer's certificate service; nothing is fetched while empty.
    const std::string& URLCertificado() const { return fURLCertificado; }
    void SetURLCertificado(const std::string& v);
    std::string PortaPinPad;
    int32_t UltimoNumeroControle() const { return fUltimoNumeroControle; }

    // The handlers are empty until assigned, and calling an empty std::function throws
    // std::bad_function_call, so each one has to be tested before it is called.
    TGravarLog OnGravarLog;
    TExibirMensagem OnExibeMensagem;
    TTransacaoEmAndamento OnTransacaoEmAndamento;
    TPerguntarMenu QuandoPerguntarMenu;
    TPerguntarCampo QuandoPerguntarCampo;
    TExibirQRCode QuandoExibirQRCode;
    TAvaliarTransacaoPendente QuandoAvaliarTransacaoPendente;

private:
    // The friend can reach the private Entrar and Sair as well as the state fields, so a change to
    // those members has to be checked against it too.
    friend struct TKitTEFPayKitChamada;
    // Declared noreturn, so callers need no return statement after it. The body must throw on
    // every path, because coming back from it would be undefined behaviour.
    [[noreturn]] void Erro(const std::string& msg);
    void TratarErro(int32_t ret);
    void VerificarNaoInicializada(bool muda);
    void ConfigurarIni();
    void LoadLibFunctions();
    void UnLoadLibFunctions();
    // Receives the driver entry as a pointer, so entries that take two input texts and one output
    // buffer can share a single path.
    std::string TransacaoCartao(const char* nome, int32_t (*fn)(const char*, const char*, char*), Currency Valor,
                                int32_t Cupom);
    std::string ArqIni();
    void Entrar();
    void Sair();

    bool fCarregada = false, fInicializada = false, fEmTransacao = false;
    std::string fPathPayKit, fCNPJ, fNomeAutomacao, fIpPortaSsl, fURLCertificado, fUltimaMsgEnviada;
    int fProfundidade = 0;
    // The control number starts at -1 rather than 0, so UltimoNumeroControle can tell "none
    // recorded yet" from a stored zero.
    int32_t fNumeroEmpresa = 0, fNumeroLoja = 0, fNumeroPDV = 0, fUltimoNumeroControle = -1;
    int32_t fUltimoRetornoPagamento = 0;
    std::string fUltimoErroExibido;
    uint8_t fModoDesfazimento = 1;
    // Held by value, so it is destroyed only after the destructor's body has run; code in that
    // body can still use the library.
    pdv::dynlib::TBibliotecaDinamica fLib;

public:
    // Only declared here, so the driver's function signatures stay out of every file that includes
    // this header. The type is public so that code outside the class can name it, but the pointer
    // f stays private.
    struct Funcoes;

private:
    Funcoes* f;
};

// Hands out a reference to the shared object, so a setting or handler changed by one user changes
// for all of them.
TKitTEFPayKitAPI& TKitTEFPayKitAPIInstancia();

}  // namespace pdv::tef
