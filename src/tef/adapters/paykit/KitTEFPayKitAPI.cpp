/*
 * Runs payments, confirmations, reports and PIN pad commands through the DPOSDRV library, loaded
 * at run time into a table of entry points. Inicializar writes dposlocal.ini, loads the library,
 * registers the callbacks and then sends the identification and store settings; the operations
 * need that done first. Each driver operation converts its arguments to fixed-width text, and most
 * run inside a TKitTEFPayKitChamada bracket. While such a call runs, the driver asks and informs
 * through the Cb functions, which reach the single API object and pass the matter to the
 * application's event handlers. The bracket's state decides whether those handlers are called at
 * all.
 */
#include "tef/adapters/paykit/KitTEFPayKitAPI.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/kit/KitDateTime.h"
#include "platform/kit/KitIni.h"
#include "platform/kit/KitInteiro.h"
#include "platform/kit/KitStr.h"
#include "platform/money/currency.h"
#include "tef/adapters/TextoBiblioteca.h"

namespace pdv::tef {

namespace {

// The precision pads with zeros on the left but never cuts: Zeros(123, 6) gives "000123", while
// Zeros(1234567, 6) gives all seven digits. A caller filling a fixed-width field must therefore
// keep the value within its width.
std::string Zeros(int64_t v, int n)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.*lld", n, (long long)v);
    return b;
}
bool CaminhoExiste(const std::string& p)
{
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0;
}
// Removes a single trailing slash, so "/opt/paykit/Bin/" becomes "/opt/paykit/Bin". The folder
// entries of the ini and the certificate call take this form, while CalcPayKitPath returns its
// folders with the slash.
std::string SemBarra(const std::string& p) { return !p.empty() && p.back() == '/' ? p.substr(0, p.size() - 1) : p; }

// The largest answer a driver buffer takes, with its terminating zero.
constexpr size_t kBufferDriver = 256;

// The driver's callbacks are plain C functions that carry no context pointer, so the one shared
// instance is the only way for them to reach the events and the transaction state.
TKitTEFPayKitAPI& A() { return TKitTEFPayKitAPIInstancia(); }

using TE = TKitTEFPayKitTiposEntrada;
using TM = TKitTEFPayKitTipoMensagem;

// Builds a question with its length limits. A maximum of 0 means the field sets no limit of its
// own, and CopiarRespostaPayKit then applies only the size of the driver buffer.
TKitTEFPayKitDefinicaoCampo Campo(TE t, int32_t mn = 0, int32_t mx = 0)
{
    TKitTEFPayKitDefinicaoCampo d;
    d.TipoDeEntrada = t;
    d.TamanhoMinimo = mn;
    d.TamanhoMaximo = mx;
    return d;
}

// Driver text comes in ANSI and is converted before it is logged or shown. The last argument
// matters beyond display: with -1 ExibirMensagem remembers the text as the last message sent, with
// 0 it forgets the one remembered before.
void CbDisplayTerminal(const char* t) { A().GravarLog("  CallBackDisplayTerminal( " + DeAnsi(t) + " )"); A().ExibirMensagem(DeAnsi(t), TM::msgTerminal, -1); }
void CbDisplayErro(const char* t) { A().GravarLog("  CallBackDisplayErro( " + DeAnsi(t) + " )"); A().ExibirMensagem(DeAnsi(t), TM::msgErro, 0); }
void CbMensagem(const char* t) { A().GravarLog("  CallBackMensagem( " + DeAnsi(t) + " )"); A().ExibirMensagem(DeAnsi(t), TM::msgInfo, -1); }
void CbBeep() { A().GravarLog("  CallBackBeep"); }
int32_t CbSolicitaConfirmacao(const char* t)
{
    const std::string texto = pdv::Trim(DeAnsi(t));
    A().GravarLog("  CallBackSolicitaConfirmacao( " + texto + " )");
    int32_t r = 0;
    if (texto.empty()) {
        if (!A().UltimaMsgEnviada().empty()) A().ExibirMensagem(A().UltimaMsgEnviada(), TM::msgAlerta, 0);
    } else {
        // The menu index counts from 0, so item 0 is "1-SIM" and the driver gets 0 for yes.
        // Anything else, a negative index included, gives 1. As item starts at 0, a handler that
        // leaves it alone answers yes.
        int32_t item = 0;
        A().PerguntarMenu(texto, {"1-SIM", "2-NAO"}, item);
        r = item == 0 ? 0 : 1;
    }
    A().GravarLog("    ret:" + Dec(r));
    return r;
}
int32_t CbEntraCartao(const char* l, char* b)
{
    A().GravarLog("  CallBackEntraCartao( " + DeAnsi(l) + " )");
    return A().PerguntarCampo(l, b, Campo(TE::teCartao, 0, 19), false, false, true);
}
// The expiry is the one field asked with digits only, so an answer typed as "12/30" reaches the
// driver as "1230". It is also flagged confidential, which keeps it out of the log in clear.
int32_t CbEntraDataValidade(const char* l, char* b)
{
    A().GravarLog("  CallBackEntraDataValidade( " + DeAnsi(l) + " )");
    return A().PerguntarCampo(l, b, Campo(TE::teValidade), true, false, true);
}
int32_t CbEntraData(const char* l, char* b)
{
    A().GravarLog("  CallBackEntraData( " + DeAnsi(l) + " )");
    return A().PerguntarCampo(l, b, Campo(TE::teData), false, false, false);
}
int32_t CbEntraCodigoSeguranca(const char* l, char* b, int32_t max)
{
    A().GravarLog("  CallBackEntraCodigoSeguranca( " + DeAnsi(l) + ", " + Dec(max) + " )");
    return A().PerguntarCampo(l, b, Campo(TE::teCodSeguranca, 0, max), false, false, true);
}
int32_t CbSelecionaOpcao(const char* l, const char* opcoes, int32_t* sel)
{
    const std::string titulo = DeAnsi(l);
    A().GravarLog("  CallBackSelecionaOpcao( " + titulo + ", " + DeAnsi(opcoes) + ", " + Dec(sel ? *sel : 0) + " )");
    const std::vector<std::string> linhas = OpcoesPayKit(DeAnsi(opcoes));
    if (linhas.empty() || !sel) return -1;
    // The driver counts options from 1 and the menu from 0. The driver's suggestion is first
    // brought into range: with three options, 0 becomes item 0 and 9 becomes item 2. If the
    // operator then picks item 1, *sel returns as 2.
    int32_t item = std::min(std::max(*sel, 1), int32_t(linhas.size())) - 1;
    const int32_t r = A().PerguntarMenu(titulo, linhas, item);
    // A handler cancels by setting a negative item. An index past the end is treated the same way,
    // so *sel is written only with a number that exists in the list.
    if (r < 0 || item < 0 || item >= int32_t(linhas.size())) {
        A().GravarLog("    ret:-1");
        return -1;
    }
    *sel = item + 1;
    A().GravarLog("    ret:0, selecao: " + Dec(*sel));
    return 0;
}
int32_t CbEntraValor(const char* l, char* b, const char* mn, const char* mx)
{
    A().GravarLog("  CallBackEntraValor( " + DeAnsi(l) + ", " + DeAnsi(mn) + ", " + DeAnsi(mx) + " )");
    TKitTEFPayKitDefinicaoCampo d = Campo(TE::teValor, 1, 12);
    // The limits arrive as digits in cents and are handed to the handler in currency units:
    // "000000000150" becomes 1.50. The answer travels the other way, since PerguntarCampo turns it
    // back into twelve digits of cents.
    d.ValorMinimo = double(pdv::StrToIntDef(DeAnsi(mn), 0)) / 100.0;
    d.ValorMaximo = double(pdv::StrToIntDef(DeAnsi(mx), 0)) / 100.0;
    d.MascaraDeCaptura = "@@@.@@@.@@@.@@@,@@";
    return A().PerguntarCampo(l, b, d, false, true, false);
}
int32_t CbEntraNumero(const char* l, char* b, const char* mn, const char* mx, int32_t minLen, int32_t maxLen, int32_t exato)
{
    A().GravarLog("  CallBackEntraNumero( " + DeAnsi(l) + ", " + DeAnsi(mn) + ", " + DeAnsi(mx) + ", " + Dec(minLen) + ", " +
                  Dec(maxLen) + ", " + Dec(exato) + " )");
    TKitTEFPayKitDefinicaoCampo d = Campo(TE::teNumero, minLen, maxLen);
    d.ValorMinimo = double(pdv::StrToIntDef(DeAnsi(mn), 0));
    d.ValorMaximo = double(pdv::StrToIntDef(DeAnsi(mx), 0));
    // A non-zero exact length replaces both limits, so minLen 1, maxLen 8 and exato 6 ask for six
    // digits exactly.
    if (exato != 0) d.TamanhoMinimo = d.TamanhoMaximo = exato;
    return A().PerguntarCampo(l, b, d, false, false, false);
}
int32_t CbOperacaoCancelada()
{
    // The driver asks here whether to stop: 1 means cancelled. Outside a bracket there is no
    // operation to keep going, so the answer stays 1; inside one, OnTransacaoEmAndamento decides
    // and the default is to continue.
    int32_t r = 1;
    if (A().EmTransacao()) {
        bool cancelar = false;
        if (A().OnTransacaoEmAndamento) A().OnTransacaoEmAndamento(TKitTEFPayKitEstadoOperacao::pkeOperacaoCancelada, cancelar);
        r = cancelar ? 1 : 0;
    }
    A().GravarLog("  CallBackOperacaoCancelada");
    A().GravarLog("    ret:" + Dec(r));
    return r;
}
// Only logs what the driver reports. The decision to cancel is not stored here; it is asked afresh
// in CbOperacaoCancelada each time the driver wants it.
int32_t CbSetaOperacaoCancelada(int32_t v) { A().GravarLog("  CallBackSetaOperacaoCancelada( " + Dec(v) + " )"); return 0; }
void CbProcessaMensagens() { A().GravarLog("  CallBackProcessaMensagens"); }
int32_t CbEntraString(const char* l, char* b, const char* mx)
{
    A().GravarLog("  CallBackEntraString( " + DeAnsi(l) + ", " + DeAnsi(mx) + " )");
    return A().PerguntarCampo(l, b, Campo(TE::teString, 0, int32_t(pdv::StrToIntDef(DeAnsi(mx), 0))), false, false, false);
}
// The question is never put to the operator: -1 is returned at once, the same value PerguntarCampo
// gives for an answer that was refused or cancelled. CbSelecionaPlanos and CbSelecionaPlanosEx do
// likewise.
int32_t CbConsultaAVS(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { A().GravarLog("  CallBackConsultaAVS"); return -1; }
int32_t CbMensagemAdicional(const char* t)
{
    A().GravarLog("  CallBackMensagemAdicional( " + DeAnsi(t) + " )");
    A().ExibirMensagem(DeAnsi(t), TM::msgAdicional, -1);
    return 0;
}
int32_t CbImagemAdicional(int32_t n) { A().GravarLog("  CallBackImagemAdicional( " + Dec(n) + " )"); return 0; }
int32_t CbEntraCodigoBarras(const char* l, char* b)
{
    A().GravarLog("  CallBackEntraCodigoBarras( " + DeAnsi(l) + " )");
    // PerguntarCampo offers the buffer's content as the initial value, so it is emptied first.
    // Whatever the buffer held before would otherwise appear as a suggested barcode, and would
    // stay there if the operator cancelled.
    if (b) b[0] = 0;
    return A().PerguntarCampo(l, b, Campo(TE::teBarrasDigitado), false, false, false);
}
int32_t CbEntraCodigoBarrasLido(const char* l, char* b)
{
    A().GravarLog("  CallBackEntraCodigoBarrasLido( " + DeAnsi(l) + " )");
    if (b) b[0] = 0;
    return A().PerguntarCampo(l, b, Campo(TE::teBarrasLido), false, false, false);
}
void CbMensagemAlerta(const char* t)
{
    const std::string texto = DeAnsi(t);
    A().GravarLog("  CallBackMensagemAlerta( " + texto + " )");
    // A pending transaction is recognised only by this wording in the alert. The control number is
    // read from up to seven characters after the first colon, so "...: 123456" yields "123456".
    // Without a colon, or with blanks after it, the handler is not called and the alert is merely
    // shown.
    if (texto.find("pendente!!!") != std::string::npos && A().QuandoAvaliarTransacaoPendente) {
        const size_t p = texto.find(':');
        const std::string nc = p == std::string::npos ? std::string() : pdv::Trim(texto.substr(p + 1, 7));
        // The handler runs while the driver is still inside its own call, and may confirm or undo
        // the transaction from here. That is the nested case which Entrar and Sair count.
        if (!nc.empty()) A().QuandoAvaliarTransacaoPendente(nc, texto);
    }
    A().ExibirMensagem(texto, TM::msgAlerta, 0);
}
void CbPreviewComprovante(const char* t) { A().GravarLog("  CallBackPreviewComprovante"); A().ExibirMensagem(DeAnsi(t), TM::msgPreview, 0); }
int32_t CbSelecionaPlanos(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    A().GravarLog("  CallBackSelecionaPlanos");
    return -1;
}
int32_t CbSelecionaPlanosEx(int32_t, int32_t) { A().GravarLog("  CallBackSelecionaPlanosEx"); return -1; }
int32_t CbEntraValorEspecial(const char* l, char* b, const char* params)
{
    const std::string p = DeAnsi(params);
    A().GravarLog("  CallBackEntraValorEspecial( " + DeAnsi(l) + ", " + p + " )");
    TKitTEFPayKitDefinicaoCampo d = Campo(TE::teValorEspecial, 1, 12);
    // The parameters are one packed string: characters 1 to 12 are the minimum, 13 to 24 the
    // maximum, and the 25th the number of decimals. "000000000001" + "000000009999" + "3" gives
    // limits 1 and 9999 and a mask ending in ",@@@". A missing maximum becomes 0 and a missing or
    // non-digit decimal count becomes 2.
    d.ValorMinimo = double(pdv::StrToIntDef(p.substr(0, std::min<size_t>(12, p.size())), 0));
    d.ValorMaximo = p.size() > 12 ? double(pdv::StrToIntDef(p.substr(12, 12), 0)) : 0;
    const int casas = p.size() > 24 && p[24] >= '0' && p[24] <= '9' ? p[24] - '0' : 2;
    d.MascaraDeCaptura = "@@@.@@@.@@@.@@@," + std::string(size_t(casas), '@');
    return A().PerguntarCampo(l, b, d, false, true, false);
}
int32_t CbComandos(const char* cmd, int32_t)
{
    const std::string c = DeAnsi(cmd);
    A().GravarLog("  CallBackComandos( " + c + " )");
    // A command is three digits of code, six of length and then the data. Only code 001 is taken
    // up: "001000005ABCDE" hands over "ABCDE". Any other code is answered with -1.
    if (c.compare(0, 3, "001") != 0) return -1;
    const int64_t n = pdv::StrToIntDef(c.substr(std::min<size_t>(3, c.size()), 6), 0);
    // The length is held at zero or more before it becomes a size_t, as a negative number would
    // turn into a huge count. If fewer characters follow than announced, substr takes what is
    // there.
    const std::string payload = c.size() > 9 ? c.substr(9, size_t(std::max<int64_t>(n, 0))) : std::string();
    // The payload reaches the screen only while a driver call is open, and the command is answered
    // with 0 even when no handler is set.
    if (A().EmTransacao() && A().QuandoExibirQRCode) A().QuandoExibirQRCode(payload);
    return 0;
}

}  // namespace

// Amounts go to the driver as twelve digits of cents without a separator: 10.50 becomes
// "000000001050". Fractions of a cent are rounded half to even.
std::string ValorPayKit(Currency v) { return Zeros(v.toCents(pdv::Rounding::HalfEven), 12); }

// Splits the driver's options at '#' and builds one menu line for each. For `01,"A
// VISTA"#02,"2-PARCELADO"` the result is "1-A VISTA" and "2-PARCELADO". The number of lines and
// their order must follow the list exactly, because CbSelecionaOpcao answers the driver with the
// position, not the code.
std::vector<std::string> OpcoesPayKit(const std::string& lista)
{
    std::vector<std::string> r;
    std::string codigo;
    size_t pos = 0;
    while (pos <= lista.size()) {
        size_t fim = lista.find('#', pos);
        if (fim == std::string::npos) fim = lista.size();
        const std::string l = lista.substr(pos, fim - pos);
        pos = fim + 1;
        // A '#' at the end leaves one empty piece after it, which is not an option. Empty pieces
        // in the middle are kept, so that later options do not shift position.
        if (l.empty() && pos > lista.size() && !r.empty()) break;
        const size_t virg = l.find(',');
        // The code is what lies between the first character of the piece, which is dropped, and
        // the comma: "01," gives "1". A piece without a comma keeps the code of the one before,
        // because codigo lives outside the loop.
        if (virg != std::string::npos) codigo = virg > 1 ? l.substr(1, virg - 1) : std::string();
        std::string rotulo;
        const size_t a = l.find('"');
        if (a != std::string::npos) {
            const size_t b = l.find('"', a + 1);
            rotulo = l.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
        }
        // The code is put in front only when the label does not already begin with it, which
        // avoids a line such as "2-2-PARCELADO".
        r.push_back(rotulo.compare(0, codigo.size(), codigo) == 0 && !codigo.empty() ? rotulo : codigo + "-" + rotulo);
    }
    return r;
}

// Copies an answer into the driver's buffer only if it fits whole, with its terminating zero. An
// answer that is too long is refused rather than cut, since a shortened number or amount would
// still look valid to the driver. On false the buffer is left untouched.
bool CopiarRespostaPayKit(char* buffer, const std::string& resposta, int32_t tamanhoMaximo)
{
    if (!buffer) return false;
    size_t limite = kBufferDriver - 1;
    if (tamanhoMaximo > 0) limite = std::min(limite, size_t(tamanhoMaximo));
    // The length is measured after conversion, as the limit concerns the bytes the driver
    // receives: an accented letter takes two bytes in UTF-8 but one in ANSI.
    const std::string a = Ansi(resposta);
    if (a.size() > limite) return false;
    std::memcpy(buffer, a.data(), a.size());
    buffer[a.size()] = 0;
    return true;
}

// ---- entry points ------------------------------------------------------------

struct TKitTEFPayKitAPI::Funcoes {
    using Cartao = int32_t (*)(const char*, const char*, char*);
    // These pointers stay null until LoadLibFunctions fills them, and nearly all calls go through
    // them unchecked, so Inicializar must come before any operation. Entries typed as void* are
    // resolved with the others but have no signature to be called by.
    void* TransacaoCheque = nullptr;
    Cartao TransacaoCartaoCredito = nullptr, TransacaoCartaoDebito = nullptr, TransacaoCartaoVoucher = nullptr,
           TransacaoCartaoFrota = nullptr;
    int32_t (*TransacaoQRCode)(const char*, const char*, char*, const char*) = nullptr;
    int32_t (*TransacaoCancelamentoPagamento)(const char*) = nullptr;
    void* TransacaoPreAutorizacaoCartaoCredito = nullptr;
    void* TransacaoConsultaParcelas = nullptr;
    int32_t (*TransacaoResumoVendas)(char*) = nullptr;
    int32_t (*TransacaoReimpressaoCupom)() = nullptr;
    int32_t (*ConfirmaCartao)(const char*) = nullptr;
    int32_t (*DesfazCartao)(const char*) = nullptr;
    int32_t (*FinalizaTransacao)() = nullptr;
    int32_t (*ConsultaTransacao)(const char*, const char*, const char*, const char*, char*, char*) = nullptr;
    int32_t (*VersaoDPOS)(char*) = nullptr;
    int32_t (*InicializaDPOS)() = nullptr;
    int32_t (*FinalizaDPOS)() = nullptr;
    int32_t (*IdentificacaoAutomacaoComercial)(const char*, const char*, const char*) = nullptr;
    int32_t (*ConfiguraModoDesfazimento)(int32_t) = nullptr;
    int32_t (*DefineParametroTransacao)(int32_t, const char*, int32_t) = nullptr;
    int32_t (*ConfiguraCNPJEstabelecimento)(const char*) = nullptr;
    int32_t (*ConfiguraEmpresaLojaPDV)(const char*, const char*, const char*) = nullptr;
    int32_t (*ConfiguraComunicacaoDTEF)(const char*) = nullptr;
    int32_t (*BuscaCertificado)(const char*, const char*) = nullptr;
    int32_t (*TransacaoEspecial)(int32_t, char*) = nullptr;
    int32_t (*LeIdentificacaoPinPad)(char*) = nullptr;
    int32_t (*TransacaoFuncoesAdministrativas)(const char*, const char*, char*, const char*) = nullptr;
    int32_t (*TransacaoCartaoCreditoCompleta)(const char*, const char*, char*, const char*, const char*, const char*,
                                              const char*, const char*, const char*) = nullptr;
    int32_t (*TransacaoCartaoDebitoCompleta)(const char*, const char*, char*, const char*, const char*, const char*,
                                             const char*, const char*, const char*, const char*, const char*) = nullptr;
    void* TransacaoCartaoVoucherCompleta = nullptr;
    void* TransacaoManualPOSCompleta = nullptr;
    const char* (*ObtemLogTransacaoJson)(const char*) = nullptr;
    int32_t (*ForcaAtualizacaoTabelasPinpad)() = nullptr;
    int32_t (*ExibeImagemPinPadPayKit)(const char*) = nullptr;
    int32_t (*ApagaImagemPinPadPayKit)(const char*) = nullptr;
    int32_t (*ObtemDadosEmpresaLojaTEF)(const char*, char*, char*) = nullptr;
    // The registration functions, each taking one callback.
    void* Reg[27] = {};
};

namespace {
// Entry i here and entry i of kCallbacks belong together: Inicializar registers them by index
// alone. A new callback must be added at the same position in both lists, and the size 27 changed
// here, in kCallbacks, in Reg and in both loops.
const char* const kRegistros[27] = {
    "RegPDVDisplayTerminal", "RegPDVDisplayErro", "RegPDVMensagem", "RegPDVBeep", "RegPDVSolicitaConfirmacao",
    "RegPDVEntraCartao", "RegPDVEntraDataValidade", "RegPDVEntraData", "RegPDVEntraCodigoSeguranca",
    "RegPDVSelecionaOpcao", "RegPDVEntraValor", "RegPDVEntraNumero", "RegPDVOperacaoCancelada",
    "RegPDVSetaOperacaoCancelada", "RegPDVProcessaMensagens", "RegPDVEntraString", "RegPDVConsultaAVS",
    "RegPDVMensagemAdicional", "RegPDVImagemAdicional", "RegPDVEntraCodigoBarras", "RegPDVEntraCodigoBarrasLido",
    "RegPDVMensagemAlerta", "RegPDVPreviewComprovante", "RegPDVSelecionaPlanos", "RegPDVSelecionaPlanosEx",
    "RegPDVEntraValorEspecial", "RegPDVComandos"};
// The cast to void* removes the signatures, so the compiler cannot notice a callback standing in
// the wrong place or having the wrong parameters. The driver would then call it with arguments of
// another kind.
void* const kCallbacks[27] = {
    reinterpret_cast<void*>(&CbDisplayTerminal), reinterpret_cast<void*>(&CbDisplayErro),
    reinterpret_cast<void*>(&CbMensagem), reinterpret_cast<void*>(&CbBeep),
    reinterpret_cast<void*>(&CbSolicitaConfirmacao), reinterpret_cast<void*>(&CbEntraCartao),
    reinterpret_cast<void*>(&CbEntraDataValidade), reinterpret_cast<void*>(&CbEntraData),
    reinterpret_cast<void*>(&CbEntraCodigoSeguranca), reinterpret_cast<void*>(&CbSelecionaOpcao),
    reinterpret_cast<void*>(&CbEntraValor), reinterpret_cast<void*>(&CbEntraNumero),
    reinterpret_cast<void*>(&CbOperacaoCancelada), reinterpret_cast<void*>(&CbSetaOperacaoCancelada),
    reinterpret_cast<void*>(&CbProcessaMensagens), reinterpret_cast<void*>(&CbEntraString),
    reinterpret_cast<void*>(&CbConsultaAVS), reinterpret_cast<void*>(&CbMensagemAdicional),
    reinterpret_cast<void*>(&CbImagemAdicional), reinterpret_cast<void*>(&CbEntraCodigoBarras),
    reinterpret_cast<void*>(&CbEntraCodigoBarrasLido), reinterpret_cast<void*>(&CbMensagemAlerta),
    reinterpret_cast<void*>(&CbPreviewComprovante), reinterpret_cast<void*>(&CbSelecionaPlanos),
    reinterpret_cast<void*>(&CbSelecionaPlanosEx), reinterpret_cast<void*>(&CbEntraValorEspecial),
    reinterpret_cast<void*>(&CbComandos)};
}  // namespace

// Creates the object on first use and returns the same one from then on. The adapter and the
// callbacks must share it, because the events, the loaded library and the bracket depth are its
// fields.
TKitTEFPayKitAPI& TKitTEFPayKitAPIInstancia()
{
    static std::unique_ptr<TKitTEFPayKitAPI> unico;
    if (!unico) unico = std::make_unique<TKitTEFPayKitAPI>();
    return *unico;
}

TKitTEFPayKitAPI::TKitTEFPayKitAPI() : f(new Funcoes) {}
TKitTEFPayKitAPI::~TKitTEFPayKitAPI() { delete f; }

// Without a handler the text is dropped. The handler may set tratado, but nothing here depends on
// its value.
void TKitTEFPayKitAPI::GravarLog(const std::string& AString)
{
    if (!OnGravarLog) return;
    bool tratado = false;
    OnGravarLog(AString, tratado);
}

// Logs and then throws, so it never returns. Callers count on this and go straight on after the
// check, without a return of their own.
void TKitTEFPayKitAPI::Erro(const std::string& msg)
{
    GravarLog("EKitTEFPayKitAPI: " + msg);
    throw EKitTEFPayKitAPI(msg);
}

void TKitTEFPayKitAPI::TratarErro(int32_t ret)
{
    if (ret != 0) Erro("Erro retornado: " + Dec(ret));
}

// Driver-call bracket: the operator-facing callbacks act only inside it.
struct TKitTEFPayKitChamada {
    TKitTEFPayKitAPI& a;
    // Tying Sair to the destructor closes the bracket even when an exception leaves the block, as
    // happens where TratarErro is called inside it. Otherwise the depth would stay raised and the
    // next operation would pass for a nested one.
    explicit TKitTEFPayKitChamada(TKitTEFPayKitAPI& x) : a(x) { a.Entrar(); }
    ~TKitTEFPayKitChamada() { a.Sair(); }
};

// A pending transaction the driver announces is confirmed or undone from
// inside its callback, so brackets nest: only the outer one opens and closes.
void TKitTEFPayKitAPI::Entrar()
{
    // A nested call returns here with everything as it was, so confirming a pending transaction in
    // the middle of a payment does not wipe the error text or return code of the outer call.
    if (fProfundidade++ > 0) return;
    fEmTransacao = true;
    // Every outer call starts from a clean state, including short ones such as a confirmation or a
    // PIN pad message. A caller that needs the last control number or error text must read it
    // before starting the next operation.
    fUltimoNumeroControle = -1;
    fUltimaMsgEnviada.clear();
    fUltimoErroExibido.clear();
    fUltimoRetornoPagamento = 0;
}

void TKitTEFPayKitAPI::Sair()
{
    // Going from depth 2 to 1 leaves the transaction open; going from 1 to 0 closes it. The last
    // error and the return code are not cleared, so they can still be read once the call is over.
    if (fProfundidade > 0 && --fProfundidade > 0) return;
    fEmTransacao = false;
    fUltimaMsgEnviada.clear();
}

void TKitTEFPayKitAPI::ExibirMensagem(const std::string& texto, TKitTEFPayKitTipoMensagem tipo, int32_t ms)
{
    if (!fEmTransacao) {
        GravarLog("  Sem Transacao");
        return;
    }
    // A negative time marks a text to be remembered for CbSolicitaConfirmacao, and any other
    // message takes its place by clearing it.
    if (ms < 0) fUltimaMsgEnviada = texto;
    else fUltimaMsgEnviada.clear();
    // Keeps the last non-blank error the driver displayed, so that a caller which only received a
    // return code can still find out the reason. It lasts until the next outer Entrar.
    if (tipo == TKitTEFPayKitTipoMensagem::msgErro && !pdv::Trim(texto).empty()) fUltimoErroExibido = pdv::Trim(texto);
    if (OnExibeMensagem) OnExibeMensagem(texto, tipo, ms);
}

// The choice comes back both in item and as the return value. With no bracket open, or no handler
// set, the item the caller passed in is returned as it was.
int32_t TKitTEFPayKitAPI::PerguntarMenu(const std::string& titulo, const std::vector<std::string>& opcoes, int32_t& item)
{
    if (!fEmTransacao) {
        GravarLog("  Sem Transacao");
        return item;
    }
    if (QuandoPerguntarMenu) QuandoPerguntarMenu(titulo, opcoes, item);
    return item;
}

// Asks the operator for one field and writes the answer into the driver's buffer, returning 0 for
// an answer and -1 for a cancellation. The order counts: the handler answers, the text is brought
// to the driver's format, and only then is its length checked. With no bracket open nothing is
// asked and the initial value serves as the answer.
int32_t TKitTEFPayKitAPI::PerguntarCampo(const char* rotulo, char* buffer, TKitTEFPayKitDefinicaoCampo def,
                                         bool soDigitos, bool valorEmCentavos, bool dadoSigiloso)
{
    def.TituloPergunta = DeAnsi(rotulo);
    def.ValorInicial = buffer ? DeAnsi(buffer) : std::string();
    std::string resposta = def.ValorInicial;
    int32_t acao = 0;
    if (!fEmTransacao) {
        GravarLog("  Sem Transacao");
    } else {
        GravarLog("TKitTEFPayKitAPI.PerguntarCampo( " + def.TituloPergunta + " )");
        if (QuandoPerguntarCampo) QuandoPerguntarCampo(def, resposta, acao);
        // Whatever the handler sets is reduced to the two values used here: 1 becomes 0 and -5
        // becomes -1.
        acao = std::min(std::max(acao, -1), 0);
    }
    if (soDigitos) resposta = pdv::OnlyNumber(resposta);
    // Takes the digits alone and pads them to twelve: "1.234,56" becomes "000000123456". At most
    // 18 digits are read so that the number fits in 64 bits; one that needs more than twelve is
    // refused by the length check that follows.
    if (valorEmCentavos) resposta = Zeros(pdv::StrToIntDef(pdv::OnlyNumber(resposta).substr(0, 18), 0), 12);
    if (acao >= 0 && !CopiarRespostaPayKit(buffer, resposta, def.TamanhoMaximo)) {
        // The driver's buffer holds no more than the field allows.
        GravarLog("    Resposta maior que o campo, recusada");
        acao = -1;
    }
    // Confidential answers never reach the log in clear. One longer than ten bytes is masked as a
    // card number, and a shorter one, such as a security code or an expiry, becomes asterisks:
    // "123" is logged as "***".
    const std::string noLog = dadoSigiloso ? (resposta.size() > 10 ? MascararNumeroCartao(resposta)
                                                                   : std::string(pdv::Utf8Length(resposta), '*'))
                                           : resposta;
    GravarLog("    ret:" + Dec(acao) + ", " + noLog);
    return acao;
}

// ---- properties --------------------------------------------------------------

void TKitTEFPayKitAPI::VerificarNaoInicializada(bool muda)
{
    if (muda && fInicializada) Erro("Biblioteca DPOSDRV já foi inicializada");
}

void TKitTEFPayKitAPI::SetPathPayKit(const std::string& v)
{
    if (v == fPathPayKit) return;
    GravarLog("TKitTEFPayKitAPI.SetPathPayKit( " + v + " )");
    VerificarNaoInicializada(true);
    if (v.empty()) {
        fPathPayKit.clear();
        return;
    }
    // Everything after the last slash is taken for a file name. A folder must therefore be given
    // with its final slash: "/opt/paykit/" keeps the whole path, while "/opt/paykit" would leave
    // "/opt/".
    const size_t p = v.rfind('/');
    std::string pasta = p == std::string::npos ? std::string() : v.substr(0, p + 1);
    // Only an absolute folder: a relative one would depend on the current folder.
    if (pasta.empty() || pasta[0] != '/') Erro("PathDLL deve ser um caminho absoluto: " + v);
    // If the library lies directly in the folder, the path points at "Bin/" itself, and its four
    // characters are removed to reach the parent: "/opt/paykit/Bin/DPOSDRV.dll" ends up as
    // "/opt/paykit/". The stored path thus ends with a slash, which CalcPayKitPath needs when it
    // appends a subfolder.
    if (CaminhoExiste(pasta + "DPOSDRV.dll") && pasta.size() > 4) pasta = pasta.substr(0, pasta.size() - 4);
    if (!std::filesystem::is_directory(pasta + "Bin"))
        Erro("Subdiretório \"Bin\" do PayKit, não encontrado na Pasta: " + pasta);
    fPathPayKit = pasta;
}

void TKitTEFPayKitAPI::SetCNPJEstabelecimento(const std::string& v)
{
    // Punctuation is dropped before the comparison, so the same number written with or without it
    // does not count as a change after initialisation.
    const std::string n = pdv::OnlyNumber(v).substr(0, 14);
    VerificarNaoInicializada(n != fCNPJ);
    fCNPJ = n;
}
void TKitTEFPayKitAPI::SetNomeAutomacao(const std::string& v)
{
    // The limit matches the 20-character field in which Inicializar sends the name.
    const std::string n = v.substr(0, std::min<size_t>(20, v.size()));
    VerificarNaoInicializada(n != fNomeAutomacao);
    fNomeAutomacao = n;
}
// Negative numbers become 0, which stands for not informed. For the company and the store
// Inicializar then asks the driver; a terminal number of 0 is accepted and sent as "0000".
void TKitTEFPayKitAPI::SetNumeroEmpresa(int32_t v) { v = std::max(v, 0); VerificarNaoInicializada(v != fNumeroEmpresa); fNumeroEmpresa = v; }
void TKitTEFPayKitAPI::SetNumeroLoja(int32_t v) { v = std::max(v, 0); VerificarNaoInicializada(v != fNumeroLoja); fNumeroLoja = v; }
void TKitTEFPayKitAPI::SetNumeroPDV(int32_t v) { v = std::max(v, 0); VerificarNaoInicializada(v != fNumeroPDV); fNumeroPDV = v; }
void TKitTEFPayKitAPI::SetModoDesfazimento(int v)
{
    const uint8_t n = uint8_t(std::min(std::max(v, 0), 1));
    VerificarNaoInicializada(n != fModoDesfazimento);
    fModoDesfazimento = n;
}
void TKitTEFPayKitAPI::SetConfiguracaoIpPortaSsl(const std::string& v) { VerificarNaoInicializada(v != fIpPortaSsl); fIpPortaSsl = v; }
void TKitTEFPayKitAPI::SetURLCertificado(const std::string& v) { VerificarNaoInicializada(v != fURLCertificado); fURLCertificado = v; }

// ---- installation --------------------------------------------------------------

std::string TKitTEFPayKitAPI::CalcPayKitPath(const std::string& ASubFolder, bool VerificarSeExiste)
{
    const std::string base = fPathPayKit.empty() ? pdv::dynlib::PastaDoExecutavel() : fPathPayKit;
    if (VerificarSeExiste && !std::filesystem::is_directory(base + ASubFolder))
        Erro("Subdiretório \"" + ASubFolder + "\" do PayKit, não encontrado na Pasta: " + base);
    return base + ASubFolder + "/";
}

std::string TKitTEFPayKitAPI::ArqIni() { return CalcPayKitPath("Bin", true) + "dposlocal.ini"; }

void TKitTEFPayKitAPI::ConfigurarIni()
{
    const std::string bin = CalcPayKitPath("Bin", true);
    const std::string arq = bin + "dposlocal.ini";
    pdv::TKitIniArquivo ini;
    // Turns a failure to write the file into this class's own exception, so callers of Inicializar
    // see it logged and typed like the other errors.
    auto salvar = [&] {
        try {
            ini.Salvar(arq);
        } catch (const std::exception& e) {
            Erro(e.what());
        }
    };
    auto pastas = [&](bool verificar) {
        ini.Escrever("CONFIG", "DIRETORIOBASE", SemBarra(bin));
        ini.Escrever("CONFIG", "QTDIRETORIOBASE", bin + "QtApplication");
        ini.Escrever("DIRETORIOS", "CUPONS", SemBarra(CalcPayKitPath("Cupons", verificar)));
        ini.Escrever("DIRETORIOS", "INTERNO", SemBarra(CalcPayKitPath("Interno", verificar)));
    };
    // On the first run a file is created with starting values. Here pastas(true) demands that
    // Cupons and Interno already exist and raises an error if either is missing, before anything
    // is saved.
    if (!CaminhoExiste(arq)) {
        ini.Escrever("CONFIG", "VERSAODPOS8", "0");
        ini.Escrever("CONFIG", "NIVELDEBUG", "10");
        ini.Escrever("CONFIG", "QTPORTASOCKET", "30000");
        pastas(true);
        ini.Escrever("PIN", "PORTA", PortaPinPad);
        ini.Escrever("PIN", "ProcurarPinpad", "1");
        ini.Escrever("PIN", "Ativo", "1");
        ini.Escrever("PIN", "TipoBiblioteca", "0");
        salvar();
    }
    // The file is read back even when it was just written, and from here on only some keys are
    // changed. Other entries, such as the Movimento_Kit section kept by InicializaDPOS, survive
    // each start.
    if (!ini.Carregar(arq)) Erro("Arquivo do PayKit: \"dposlocal.ini\", não encontrado em: " + bin);
    std::error_code ec;
    std::filesystem::create_directories(CalcPayKitPath("Cupons", false), ec);
    std::filesystem::create_directories(CalcPayKitPath("Interno", false), ec);
    pastas(false);
    // An empty port leaves the one in the file alone, so a port configured directly in
    // dposlocal.ini is not lost.
    if (!PortaPinPad.empty()) ini.Escrever("PIN", "PORTA", PortaPinPad);
    ini.Escrever("DIVERSOS", "OtimizacaoMensagemTela", "0");
    salvar();
}

// Loads the library and resolves every entry point, once. fCarregada is set only at the end, so a
// failure halfway leaves the object as not loaded and a later attempt starts again from the
// beginning.
void TKitTEFPayKitAPI::LoadLibFunctions()
{
    if (fCarregada) return;
    const std::string bin = CalcPayKitPath("Bin", true);
    const std::string arq = bin + "DPOSDRV.dll";
    if (!CaminhoExiste(arq)) Erro("Arquivo do PayKit: \"DPOSDRV.dll\", não encontrado em: " + bin);
    GravarLog("TKitTEFPayKitAPI.LoadLibFunctions - " + arq);
    const std::string falha = fLib.Carregar(arq);
    if (!falha.empty()) Erro("Erro ao carregar a biblioteca: " + arq + "\r\n" + falha);
// Uses the member's name both as the text to look up in the library and as the place for the
// address, so a member of Funcoes must be spelled exactly like the exported function.
#define PK(nome) pdv::dynlib::Simbolo{#nome, reinterpret_cast<void**>(&f->nome)}
    std::vector<pdv::dynlib::Simbolo> tabela = {
        PK(TransacaoCheque), PK(TransacaoCartaoCredito), PK(TransacaoCartaoDebito), PK(TransacaoCartaoVoucher),
        PK(TransacaoCartaoFrota), PK(TransacaoQRCode), PK(TransacaoCancelamentoPagamento),
        PK(TransacaoPreAutorizacaoCartaoCredito), PK(TransacaoConsultaParcelas), PK(TransacaoResumoVendas),
        PK(TransacaoReimpressaoCupom), PK(ConfirmaCartao), PK(DesfazCartao), PK(FinalizaTransacao),
        PK(ConsultaTransacao), PK(VersaoDPOS), PK(InicializaDPOS), PK(FinalizaDPOS),
        PK(IdentificacaoAutomacaoComercial), PK(ConfiguraModoDesfazimento), PK(DefineParametroTransacao),
        PK(ConfiguraCNPJEstabelecimento), PK(ConfiguraEmpresaLojaPDV), PK(ConfiguraComunicacaoDTEF),
        PK(BuscaCertificado), PK(TransacaoEspecial), PK(LeIdentificacaoPinPad), PK(TransacaoFuncoesAdministrativas),
        PK(TransacaoCartaoCreditoCompleta), PK(TransacaoCartaoDebitoCompleta), PK(TransacaoCartaoVoucherCompleta),
        PK(TransacaoManualPOSCompleta), PK(ObtemLogTransacaoJson), PK(ForcaAtualizacaoTabelasPinpad),
        PK(ExibeImagemPinPadPayKit), PK(ApagaImagemPinPadPayKit), PK(ObtemDadosEmpresaLojaTEF)};
#undef PK
    for (int i = 0; i < 27; ++i) tabela.push_back({kRegistros[i], &f->Reg[i]});
    pdv::dynlib::ResolverTabela(
        fLib, tabela,
        [&](const char* nome) {
            *f = Funcoes{};
            fLib.Descarregar();
            Erro(std::string("Erro ao carregar a função: ") + nome + " de: " + arq);
        },
        [&](const pdv::dynlib::Simbolo& s, bool) { GravarLog(std::string("   ") + s.nome); });
    fCarregada = true;
}

void TKitTEFPayKitAPI::UnLoadLibFunctions()
{
    if (!fCarregada) return;
    GravarLog("TKitTEFPayKitAPI.UnLoadLibFunctions");
    // The addresses are worthless once the library is gone, so the table goes back to null
    // pointers along with it.
    fLib.Descarregar();
    fCarregada = false;
    *f = Funcoes{};
}

void TKitTEFPayKitAPI::Inicializar()
{
    if (fInicializada) return;
    GravarLog("TKitTEFPayKitAPI.Inicializar");
    // The four events without which the driver could not talk to the operator are required up
    // front, before any file is written or the library loaded. The other events are optional and
    // tested where they are used.
    if (!OnExibeMensagem) Erro("Evento OnExibeMensagem não atribuido");
    if (!OnTransacaoEmAndamento) Erro("Evento OnTransacaoEmAndamento não atribuido");
    if (!QuandoPerguntarMenu) Erro("Evento QuandoPerguntarMenu não atribuido");
    if (!QuandoPerguntarCampo) Erro("Evento QuandoPerguntarCampo não atribuido");
    ConfigurarIni();
    LoadLibFunctions();
    // The callbacks are registered before any other driver function is called, so that each later
    // step already finds them in place. All registration functions are called with the same
    // signature, one pointer.
    for (int i = 0; i < 27; ++i) reinterpret_cast<int32_t (*)(void*)>(f->Reg[i])(kCallbacks[i]);
    // Logs, calls and checks one configuration step. A non-zero return throws and ends the
    // sequence with fInicializada still false, so Inicializar can be tried again; the library
    // stays loaded and LoadLibFunctions then returns at once.
    auto chama = [&](const std::string& log, const std::function<int32_t()>& fn) {
        GravarLog("Lib." + log);
        const int32_t r = fn();
        GravarLog("  ret: " + Dec(r));
        TratarErro(r);
    };
    // The padded copies are named variables because the lambdas hand their c_str() pointers to the
    // driver, so the text must outlive the call. The log shows the values without padding.
    const std::string nome = pdv::PadRight(Ansi(fNomeAutomacao), 20), versao = pdv::PadRight(Ansi(VersaoAutomacao), 20, ' ', true),
                      cap = pdv::PadRight("010", 256);
    chama("IdentificacaoAutomacaoComercial( " + fNomeAutomacao + ", " + VersaoAutomacao + ", 010 )",
          [&] { return f->IdentificacaoAutomacaoComercial(nome.c_str(), versao.c_str(), cap.c_str()); });
    chama("ConfiguraModoDesfazimento( " + Dec(fModoDesfazimento) + " )", [&] { return f->ConfiguraModoDesfazimento(fModoDesfazimento); });
    if (pdv::Trim(fCNPJ).empty()) Erro("CNPJ do Estabelecimento, não informado");
    const std::string cnpj = pdv::PadRight(fCNPJ, 14);
    chama("ConfiguraCNPJEstabelecimento( " + fCNPJ + " )", [&] { return f->ConfiguraCNPJEstabelecimento(cnpj.c_str()); });
    // If either number is missing, both are taken from the driver's answer for the CNPJ, so one
    // that was given is replaced as well. A refused query changes nothing, and the checks that
    // follow then raise the error.
    if (fNumeroEmpresa <= 0 || fNumeroLoja <= 0) {
        std::string e, l;
        if (ObtemDadosEmpresaLojaTEF(fCNPJ, e, l) == 0) {
            fNumeroEmpresa = int32_t(std::max<int64_t>(0, pdv::StrToIntDef(e, 0)));
            fNumeroLoja = int32_t(std::max<int64_t>(0, pdv::StrToIntDef(l, 0)));
        }
    }
    if (fNumeroEmpresa <= 0) Erro("Número de Empresa não informado");
    if (fNumeroLoja <= 0) Erro("Número de Loja não informado");
    const std::string e4 = Zeros(fNumeroEmpresa, 4), l4 = Zeros(fNumeroLoja, 4), p4 = Zeros(fNumeroPDV, 4);
    chama("ConfiguraEmpresaLojaPDV( " + e4 + ", " + l4 + ", " + p4 + " )",
          [&] { return f->ConfiguraEmpresaLojaPDV(e4.c_str(), l4.c_str(), p4.c_str()); });
    const std::string com = pdv::Trim(fIpPortaSsl);
    if (!com.empty())
        chama("ConfiguraComunicacaoDTEF( " + com + " )", [&] { return f->ConfiguraComunicacaoDTEF(Ansi(com).c_str()); });
    // The certificate service is the acquirer's: its address comes from the
    // settings, and nothing is fetched while none is given.
    const std::string url = pdv::Trim(fURLCertificado);
    if (url.empty()) {
        GravarLog("  BuscaCertificado não executado: URLCertificado não informado");
    } else {
        const std::string pastaBin = SemBarra(CalcPayKitPath("Bin", true));
        // This is the one configuration step run inside a bracket, so messages and questions the
        // driver raises while fetching the certificate reach the application.
        TKitTEFPayKitChamada c(*this);
        chama("BuscaCertificado( " + url + ", " + pastaBin + " )",
              [&] { return f->BuscaCertificado(Ansi(url).c_str(), Ansi(pastaBin).c_str()); });
    }
    fInicializada = true;
    fUltimoNumeroControle = -1;
    fUltimaMsgEnviada.clear();
}

// Unloads the library without a closing call to the driver. Once fInicializada is false the
// setters accept new values again, and the next Inicializar loads and configures everything anew.
void TKitTEFPayKitAPI::DesInicializar()
{
    if (!fInicializada) return;
    GravarLog("TKitTEFPayKitAPI.DesInicializar");
    UnLoadLibFunctions();
    fInicializada = false;
}

// ---- operations ------------------------------------------------------------------

namespace {
// "000123" gives 123; empty, non-numeric, negative or oversized text gives -1. A refused payment
// has no number, so fUltimoNumeroControle becomes -1 rather than keeping that of an earlier sale.
int32_t NumeroControle(const std::string& nc)
{
    const int64_t n = pdv::StrToIntDef(pdv::Trim(nc), -1);
    return nc.empty() || n < 0 || n > INT32_MAX ? -1 : int32_t(n);
}
// Reads up to six characters and stops at an earlier zero, so it does not depend on the driver
// having terminated its answer.
std::string Controle6(const char* buf) { return std::string(buf, strnlen(buf, 6)); }
}  // namespace

// Common path of the four simple card payments. Returns the six-digit control number, or an empty
// string if the driver refused. A refusal does not throw: the code stays in
// fUltimoRetornoPagamento, so the caller can tell the operator why.
std::string TKitTEFPayKitAPI::TransacaoCartao(const char* nome, int32_t (*fn)(const char*, const char*, char*),
                                              Currency Valor, int32_t Cupom)
{
    // This runs before the bracket opens and throws if the driver rejects it, so in that case no
    // payment has been started.
    DefineParametroTransacao(1029, "Kit");
    const std::string v = ValorPayKit(Valor), c = Zeros(Cupom, 6);
    // Sixteen bytes for a six-digit number leave room for a terminator. The driver overwrites the
    // zeros, and the content is read only after a return of 0.
    char nc[16] = "000000";
    std::string r;
    {
        TKitTEFPayKitChamada ch(*this);
        GravarLog(std::string("Lib.") + nome + "( " + v + ", " + c + " )");
        const int32_t ret = fn(v.c_str(), c.c_str(), nc);
        GravarLog("  ret: " + Dec(ret));
        fUltimoRetornoPagamento = ret;
        if (ret == 0) r = Controle6(nc);
    }
    fUltimoNumeroControle = NumeroControle(r);
    return r;
}

std::string TKitTEFPayKitAPI::TransacaoCartaoCredito(Currency V, int32_t C) { return TransacaoCartao("TransacaoCartaoCredito", f->TransacaoCartaoCredito, V, C); }
std::string TKitTEFPayKitAPI::TransacaoCartaoDebito(Currency V, int32_t C) { return TransacaoCartao("TransacaoCartaoDebito", f->TransacaoCartaoDebito, V, C); }
std::string TKitTEFPayKitAPI::TransacaoCartaoVoucher(Currency V, int32_t C) { return TransacaoCartao("TransacaoCartaoVoucher", f->TransacaoCartaoVoucher, V, C); }
std::string TKitTEFPayKitAPI::TransacaoCartaoFrota(Currency V, int32_t C) { return TransacaoCartao("TransacaoCartaoFrota", f->TransacaoCartaoFrota, V, C); }

std::string TKitTEFPayKitAPI::TransacaoCartaoCreditoCompleta(Currency Valor, int32_t Cupom, const std::string& TipoOperacao,
                                                             int32_t NumeroParcelas, Currency ValorParcela,
                                                             Currency ValorTaxaServico, bool PermiteAlteracao,
                                                             const std::string& Reservado)
{
    DefineParametroTransacao(1029, "Kit");
    // An instalment count below 1 is sent as "01", since a single payment counts as one
    // instalment. A blank Reservado is replaced by "0000", and the field is then padded to its 148
    // characters.
    const std::string v = ValorPayKit(Valor), c = Zeros(Cupom, 6), t = pdv::PadRight(TipoOperacao, 3, ' ', true),
                      p = Zeros(std::max(NumeroParcelas, 1), 2), vp = ValorPayKit(ValorParcela),
                      tx = ValorPayKit(ValorTaxaServico), alt = PermiteAlteracao ? "S" : "N",
                      res = pdv::PadRight(pdv::Trim(Reservado).empty() ? "0000" : Reservado, 148);
    char nc[16] = "000000";
    std::string r;
    {
        TKitTEFPayKitChamada ch(*this);
        GravarLog("Lib.TransacaoCartaoCreditoCompleta( " + v + ", " + c + ", " + t + ", " + p + ", " + vp + ", " + tx +
                  ", " + alt + " )");
        const int32_t ret = f->TransacaoCartaoCreditoCompleta(v.c_str(), c.c_str(), nc, t.c_str(), p.c_str(), vp.c_str(),
                                                              tx.c_str(), alt.c_str(), res.c_str());
        GravarLog("  ret: " + Dec(ret));
        fUltimoRetornoPagamento = ret;
        if (ret == 0) r = Controle6(nc);
    }
    fUltimoNumeroControle = NumeroControle(r);
    return r;
}

std::string TKitTEFPayKitAPI::TransacaoCartaoDebitoCompleta(Currency Valor, int32_t Cupom, const std::string& TipoOperacao,
                                                            int32_t NumeroParcelas, int32_t SequenciaParcela,
                                                            TDateTime DataDebito, Currency ValorParcela,
                                                            Currency ValorTaxaServico, bool PermiteAlteracao)
{
    DefineParametroTransacao(1029, "Kit");
    std::string data = "00000000";
    // A date that was not given stays as eight zeros; one that was given goes as day, month and
    // year, so 5 March 2024 becomes "05032024".
    if (!pdv::IsZeroDate(DataDebito)) data = pdv::FormatDateTimeStrftime(DataDebito, "%d%m%Y");
    const std::string v = ValorPayKit(Valor), c = Zeros(Cupom, 6), t = pdv::PadRight(TipoOperacao, 3, ' ', true),
                      p = Zeros(std::max(NumeroParcelas, 1), 2), s = Zeros(std::max(SequenciaParcela, 1), 2),
                      vp = ValorPayKit(ValorParcela), tx = ValorPayKit(ValorTaxaServico), alt = PermiteAlteracao ? "S" : "N",
                      res = pdv::PadRight("0000", 148);
    char nc[16] = "000000";
    std::string r;
    {
        TKitTEFPayKitChamada ch(*this);
        GravarLog("Lib.TransacaoCartaoDebitoCompleta( " + v + ", " + c + ", " + t + ", " + p + ", " + s + ", " + data +
                  ", " + vp + ", " + tx + ", " + alt + " )");
        const int32_t ret = f->TransacaoCartaoDebitoCompleta(v.c_str(), c.c_str(), nc, t.c_str(), p.c_str(), s.c_str(),
                                                             data.c_str(), vp.c_str(), tx.c_str(), alt.c_str(), res.c_str());
        GravarLog("  ret: " + Dec(ret));
        fUltimoRetornoPagamento = ret;
        if (ret == 0) r = Controle6(nc);
    }
    fUltimoNumeroControle = NumeroControle(r);
    return r;
}

std::string TKitTEFPayKitAPI::TransacaoQRCode(Currency Valor, int32_t Cupom, const std::string& Parametros)
{
    DefineParametroTransacao(1029, "Kit");
    const std::string v = ValorPayKit(Valor), c = Zeros(Cupom, 6), p = pdv::Trim(Parametros);
    char nc[16] = "000000";
    std::string r;
    {
        TKitTEFPayKitChamada ch(*this);
        GravarLog("Lib.TransacaoQRCode( " + v + ", " + c + ", " + p + " )");
        const int32_t ret = f->TransacaoQRCode(v.c_str(), c.c_str(), nc, Ansi(p).c_str());
        GravarLog("  ret: " + Dec(ret));
        fUltimoRetornoPagamento = ret;
        if (ret == 0) r = Controle6(nc);
        // During the call CbComandos may have passed on a payload to display. The handler is
        // called once more when the driver returns, paid or refused, so the application hears that
        // the operation has ended.
        if (QuandoExibirQRCode) QuandoExibirQRCode("");
    }
    fUltimoNumeroControle = NumeroControle(r);
    return r;
}

std::string TKitTEFPayKitAPI::TransacaoFuncoesAdministrativas(Currency Valor, int32_t Cupom, const std::string& Reservado)
{
    const std::string v = ValorPayKit(Valor), c = Zeros(Cupom, 6), res = pdv::PadRight(Reservado, 128);
    char nc[16] = "000000";
    std::string r;
    {
        TKitTEFPayKitChamada ch(*this);
        GravarLog("Lib.TransacaoFuncoesAdministrativas( " + v + ", " + c + " )");
        const int32_t ret = f->TransacaoFuncoesAdministrativas(v.c_str(), c.c_str(), nc, res.c_str());
        GravarLog("  ret: " + Dec(ret));
        // Unlike a payment, a failed administrative function throws. The bracket is closed by its
        // destructor on the way out, and the control number remains at the -1 set by Entrar.
        TratarErro(ret);
        r = Controle6(nc);
    }
    fUltimoNumeroControle = NumeroControle(r);
    return r;
}

std::string TKitTEFPayKitAPI::TransacaoResumoVendas()
{
    char nc[16] = "000000";
    std::string r;
    {
        TKitTEFPayKitChamada ch(*this);
        GravarLog("Lib.TransacaoResumoVendas");
        const int32_t ret = f->TransacaoResumoVendas(nc);
        GravarLog("  ret: " + Dec(ret));
        TratarErro(ret);
        r = Controle6(nc);
    }
    fUltimoNumeroControle = NumeroControle(r);
    return r;
}

void TKitTEFPayKitAPI::TransacaoReimpressaoCupom()
{
    int32_t ret = 0;
    {
        TKitTEFPayKitChamada ch(*this);
        GravarLog("Lib.TransacaoReimpressaoCupom");
        ret = f->TransacaoReimpressaoCupom();
        GravarLog("  ret: " + Dec(ret));
        ExibirMensagem("", TM::msgTerminal, -1);
    }
    TratarErro(ret);
    // A reprint gives no control number, so this special value is stored instead.
    // ObtemComprovanteTransacao recognises 999999 and reads ULTIMO.PRN rather than a numbered
    // receipt.
    fUltimoNumeroControle = 999999;
}

// Returns the driver's code without throwing, as DesfazerTransacao does, so the caller must check
// it. Both may be called from the pending-transaction handler while another driver call is open.
// Called on their own, they reset the last control number, so keep a copy if it is still needed.
int32_t TKitTEFPayKitAPI::ConfirmarTransacao(const std::string& NumeroControle)
{
    const std::string nc = pdv::PadRight(NumeroControle, 6);
    TKitTEFPayKitChamada ch(*this);
    GravarLog("Lib.ConfirmaCartao( " + nc + " )");
    const int32_t ret = f->ConfirmaCartao(nc.c_str());
    GravarLog("  ret: " + Dec(ret));
    return ret;
}

int32_t TKitTEFPayKitAPI::DesfazerTransacao(const std::string& NumeroControle)
{
    const std::string nc = pdv::PadRight(NumeroControle, 6);
    TKitTEFPayKitChamada ch(*this);
    GravarLog("Lib.DesfazCartao( " + nc + " )");
    const int32_t ret = f->DesfazCartao(nc.c_str());
    GravarLog("  ret: " + Dec(ret));
    return ret;
}

void TKitTEFPayKitAPI::CancelarTransacao(const std::string& NumeroControle)
{
    const std::string nc = pdv::PadRight(NumeroControle, 6);
    int32_t ret = 0;
    {
        TKitTEFPayKitChamada ch(*this);
        GravarLog("Lib.TransacaoCancelamentoPagamento( " + nc + " )");
        ret = f->TransacaoCancelamentoPagamento(nc.c_str());
        GravarLog("  ret: " + Dec(ret));
    }
    // The check comes after the block, so the bracket is already closed when the exception is
    // thrown and a handler that shows it is no longer inside a transaction.
    TratarErro(ret);
}

void TKitTEFPayKitAPI::FinalizarTransacao()
{
    int32_t ret = 0;
    {
        TKitTEFPayKitChamada ch(*this);
        GravarLog("Lib.FinalizaTransacao");
        ret = f->FinalizaTransacao();
        GravarLog("  ret: " + Dec(ret));
    }
    TratarErro(ret);
}

void TKitTEFPayKitAPI::ForcaAtualizacaoTabelasPinpad()
{
    int32_t ret = 0;
    {
        TKitTEFPayKitChamada ch(*this);
        GravarLog("Lib.ForcaAtualizacaoTabelasPinpad");
        ret = f->ForcaAtualizacaoTabelasPinpad();
        GravarLog("  ret: " + Dec(ret));
    }
    TratarErro(ret);
}

void TKitTEFPayKitAPI::ExibeImagemPinPadPayKit(const std::string& NomeArq)
{
    // The file is checked first, so a wrong path gives a message naming the image instead of a
    // bare return code from the driver.
    if (!CaminhoExiste(NomeArq)) Erro("Imagem " + NomeArq + " não encontrada");
    int32_t ret = 0;
    {
        TKitTEFPayKitChamada ch(*this);
        GravarLog("Lib.ExibeImagemPinPadPayKit( " + NomeArq + " )");
        ret = f->ExibeImagemPinPadPayKit(Ansi(NomeArq).c_str());
        GravarLog("  ret: " + Dec(ret));
    }
    TratarErro(ret);
}

void TKitTEFPayKitAPI::ApagaImagemPinPadPayKit(const std::string& NomeImagem)
{
    int32_t ret = 0;
    {
        TKitTEFPayKitChamada ch(*this);
        GravarLog("Lib.ApagaImagemPinPadPayKit( " + NomeImagem + " )");
        ret = f->ApagaImagemPinPadPayKit(Ansi(pdv::Trim(NomeImagem)).c_str());
        GravarLog("  ret: " + Dec(ret));
    }
    TratarErro(ret);
}

void TKitTEFPayKitAPI::ConsultaTransacao(TDateTime Data, int32_t NSU, std::string& Resposta, std::string& MensagemErro,
                                         int32_t NumEmpresa, int32_t NumLoja, int32_t NumPDV)
{
    // A 0 for company, store or terminal means the configured one, so a query about this very
    // terminal can leave all three out.
    const std::string e = Zeros(NumEmpresa ? NumEmpresa : fNumeroEmpresa, 4), l = Zeros(NumLoja ? NumLoja : fNumeroLoja, 4),
                      p = Zeros(NumPDV ? NumPDV : fNumeroPDV, 4);
    // The query is 102 characters: eight of date, six of NSU and 88 blanks. For 5 March 2024 and
    // NSU 123 it begins with "20240305000123".
    const std::string consulta = pdv::FormatDateTimeStrftime(Data, "%Y%m%d") + Zeros(NSU, 6) + std::string(88, ' ');
    std::vector<char> resp(103, ' '), msg(65, ' ');
    resp.back() = 0;
    msg.back() = 0;
    int32_t ret = 0;
    {
        TKitTEFPayKitChamada ch(*this);
        GravarLog("Lib.ConsultaTransacao( " + e + ", " + l + ", " + p + ", " + pdv::TrimRight(consulta) + " )");
        ret = f->ConsultaTransacao(e.c_str(), l.c_str(), p.c_str(), consulta.c_str(), resp.data(), msg.data());
        GravarLog("  ret: " + Dec(ret));
    }
    TratarErro(ret);
    // The driver fills these buffers itself and may write over the final zero, so it is put back
    // before they are read as C strings.
    resp.back() = 0;
    msg.back() = 0;
    Resposta = pdv::Trim(DeAnsi(resp.data()));
    MensagemErro = pdv::Trim(DeAnsi(msg.data()));
}

// Opens no bracket, so it leaves the last control number, return code and error text as they are
// and can be called right after a payment. Only the number is logged, not the JSON returned.
std::string TKitTEFPayKitAPI::ObtemLogTransacaoJson(const std::string& NumeroControle)
{
    const std::string nc = pdv::Trim(NumeroControle);
    GravarLog("Lib.ObtemLogTransacaoJson( " + nc + " )");
    const char* j = f->ObtemLogTransacaoJson ? f->ObtemLogTransacaoJson(nc.c_str()) : nullptr;
    return DeAnsi(j);
}

std::string TKitTEFPayKitAPI::ObtemComprovanteTransacao(const std::string& NumeroControle, bool Resumida)
{
    const int64_t n = pdv::StrToIntDef(NumeroControle, 0);
    if (n <= 0) return {};
    const std::string pasta = CalcPayKitPath("Cupons", true);
    // Receipts are named after the control number, with the terminal number as extension: number
    // 123 on terminal 7 is "000123.007", and its short form "R000123.007". The last receipt has a
    // single file for both forms.
    const std::string nome = n == 999999 ? "ULTIMO.PRN" : Zeros(n, 6) + "." + Zeros(fNumeroPDV, 3);
    const std::string red = n == 999999 ? nome : "R" + nome;
    std::string arq = pasta + nome;
    // Each form stands in for the other: the short one is used if asked for and present, or if the
    // full one is missing. When neither exists, or the file cannot be read, the result is empty
    // instead of an error.
    if (Resumida ? CaminhoExiste(pasta + red) : !CaminhoExiste(arq)) arq = pasta + red;
    if (!CaminhoExiste(arq)) return {};
    try {
        return pdv::CarregarArquivoTexto(arq);
    } catch (const std::exception&) {
        return {};
    }
}

// Asks the driver for the company and store numbers by CNPJ, padded on the left with zeros to 14
// digits. It returns the code without throwing, because Inicializar has its own messages for
// missing numbers.
int32_t TKitTEFPayKitAPI::ObtemDadosEmpresaLojaTEF(const std::string& CNPJ, std::string& CodigoEmpresa, std::string& CodigoLoja)
{
    const std::string c = pdv::PadLeft(CNPJ, 14, '0');
    char e[8] = {}, l[8] = {};
    GravarLog("Lib.ObtemDadosEmpresaLojaTEF( " + c + " )");
    const int32_t ret = f->ObtemDadosEmpresaLojaTEF(c.c_str(), e, l);
    GravarLog("  ret: " + Dec(ret));
    // The answers are cut at five characters, whether or not the driver terminated them.
    e[5] = l[5] = 0;
    CodigoEmpresa = pdv::Trim(e);
    CodigoLoja = pdv::Trim(l);
    return ret;
}

std::string TKitTEFPayKitAPI::VersaoDPOS()
{
    std::vector<char> b(101, ' ');
    b[100] = 0;
    GravarLog("Lib.VersaoDPOS");
    f->VersaoDPOS(b.data());
    b[100] = 0;
    return DeAnsi(b.data());
}

void TKitTEFPayKitAPI::InicializaDPOS(bool Forcar)
{
    const std::string arq = CalcPayKitPath("Bin", true) + "dposlocal.ini";
    pdv::TKitIniArquivo ini;
    if (!ini.Carregar(arq)) Erro("Arquivo do PayKit: \"dposlocal.ini\", não encontrado em: " + CalcPayKitPath("Bin", true));
    const std::string hoje = pdv::FormatBrDate(pdv::Today());
    // The day of the last successful opening or closing is kept in dposlocal.ini. If it is today,
    // the driver is not called again, even when the day is already marked as closed; only Forcar
    // gets past this.
    if (!Forcar && ini.Ler("Movimento_Kit", "Data") == hoje) {
        GravarLog(ini.Ler("Movimento_Kit", "Fechado") == "1" ? "  Movimento estava fechado" : "  Movimento estava aberto");
        return;
    }
    int32_t ret = 0;
    {
        TKitTEFPayKitChamada ch(*this);
        GravarLog("Lib.InicializaDPOS");
        ret = f->InicializaDPOS();
        GravarLog("  ret: " + Dec(ret));
    }
    TratarErro(ret);
    // Written only after the driver has accepted, so a failed opening leaves the old date and the
    // next call tries again.
    ini.Escrever("Movimento_Kit", "Data", hoje);
    ini.Escrever("Movimento_Kit", "Fechado", "0");
    ini.Salvar(arq);
}

void TKitTEFPayKitAPI::FinalizaDPOS(bool Forcar)
{
    const std::string arq = CalcPayKitPath("Bin", true) + "dposlocal.ini";
    pdv::TKitIniArquivo ini;
    if (!ini.Carregar(arq)) Erro("Arquivo do PayKit: \"dposlocal.ini\", não encontrado em: " + CalcPayKitPath("Bin", true));
    const std::string hoje = pdv::FormatBrDate(pdv::Today());
    // Only a day both closed and dated today is skipped. A day left open, or one closed on an
    // earlier date, goes to the driver and is then recorded as closed today.
    if (!Forcar && ini.Ler("Movimento_Kit", "Fechado") == "1" && ini.Ler("Movimento_Kit", "Data") == hoje) {
        GravarLog("  Movimento estava fechado");
        return;
    }
    int32_t ret = 0;
    {
        TKitTEFPayKitChamada ch(*this);
        GravarLog("Lib.FinalizaDPOS");
        ret = f->FinalizaDPOS();
        GravarLog("  ret: " + Dec(ret));
    }
    TratarErro(ret);
    ini.Escrever("Movimento_Kit", "Data", hoje);
    ini.Escrever("Movimento_Kit", "Fechado", "1");
    ini.Salvar(arq);
}

void TKitTEFPayKitAPI::TransacaoEspecial(int32_t Codigo, std::string& Dados)
{
    // The driver writes its answer over the data, within the same length.
    std::vector<char> b(std::max<size_t>(Dados.size(), kBufferDriver) + 1, 0);
    const std::string a = Ansi(Dados);
    std::memcpy(b.data(), a.data(), std::min(a.size(), b.size() - 1));
    int32_t ret = 0;
    {
        TKitTEFPayKitChamada ch(*this);
        GravarLog("Lib.TransacaoEspecial( " + Dec(Codigo) + ", " + Dados + " )");
        ret = f->TransacaoEspecial(Codigo, b.data());
        GravarLog("  ret: " + Dec(ret));
    }
    b.back() = 0;
    // The data is replaced before the check, so on an error the caller's text is already empty
    // when the exception arrives.
    Dados = ret == 0 ? pdv::Trim(DeAnsi(b.data())) : std::string();
    TratarErro(ret);
}

void TKitTEFPayKitAPI::DefineParametroTransacao(int32_t Codigo, const std::string& Valor)
{
    const std::string v = Ansi(Valor).substr(0, 4096);
    GravarLog("Lib.DefineParametroTransacao( " + Dec(Codigo) + ", " + Valor + " )");
    // The length goes along with the text and must be that of the converted and shortened copy,
    // since the ANSI form may have fewer bytes than Valor.
    const int32_t ret = f->DefineParametroTransacao(Codigo, v.c_str(), int32_t(v.size()));
    GravarLog("  ret: " + Dec(ret));
    TratarErro(ret);
}

void TKitTEFPayKitAPI::ExibirMensagemPinPad(const std::string& MsgPinPad, int32_t Tempo)
{
    // The message takes a field of 32 characters, followed by the time as six digits: 5000 is sent
    // as "005000".
    std::string d = pdv::PadRight(MsgPinPad, 32, ' ', true) + Zeros(Tempo, 6);
    TransacaoEspecial(106, d);
}

std::string TKitTEFPayKitAPI::LeIdentificacaoPinPad()
{
    std::vector<char> b(111, ' ');
    b[110] = 0;
    int32_t ret = 0;
    {
        TKitTEFPayKitChamada ch(*this);
        GravarLog("Lib.LeIdentificacaoPinPad");
        ret = f->LeIdentificacaoPinPad(b.data());
        GravarLog("  ret: " + Dec(ret));
    }
    b[110] = 0;
    // A failed reading gives an empty string instead of an exception, so the call also serves to
    // find out whether a PIN pad answers.
    return ret == 0 ? pdv::Trim(DeAnsi(b.data())) : std::string();
}

// Reads the port straight from the file, so it works before Inicializar and without the library.
// The folder is not verified, so a missing installation gives an empty string rather than an
// error.
std::string TKitTEFPayKitAPI::ObterPortaPinPadINI()
{
    pdv::TKitIniArquivo ini;
    if (!ini.Carregar(CalcPayKitPath("Bin", false) + "dposlocal.ini")) return {};
    return ini.Ler("PIN", "PORTA");
}

}  // namespace pdv::tef
