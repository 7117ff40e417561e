/*
 * Binds the TPag library: loads its functions at run time, calls them and gathers their results as
 * name and value pairs in fDados. Inicializar loads and configures the library, and Conectar,
 * which the operations call first, initializes it once per connection. The library reports
 * progress, messages and menus through plain functions, which reach the single TPagAPI object and
 * pass them to its events. An operation empties fDados before its call, so results must be read
 * before the next one starts. Setup errors are thrown, while most operations return the library's
 * code to the caller.
 */
#include "tef/adapters/tpag/KitTEFTPagAPI.h"

#include <cstdio>
#include <map>
#include <memory>

#include "platform/kit/KitDateTime.h"
#include "platform/kit/KitStr.h"
#include "tef/adapters/TextoBiblioteca.h"

namespace pdv::tef {

namespace {


// A text of the library: right-trimmed, UTF-8 when it is valid UTF-8, else
// the 8-bit code page.
std::string TextoLib(const char* p)
{
    if (!p) return {};
    std::string s(p);
    while (!s.empty() && uint8_t(s.back()) <= 32) s.pop_back();
    return pdv::IsValidUtf8(s) ? s : pdv::Windows1252ToUtf8(s);
}

// Trims both ends, for identifiers: "  0012 " becomes "0012". Receipts go through TextoLib
// instead, as their leading spaces place the text on the line.
std::string Aparado(const char* p)
{
    std::string s = TextoLib(p);
    size_t i = 0;
    while (i < s.size() && uint8_t(s[i]) <= 32) ++i;
    return s.substr(i);
}

// The library takes 8-bit text.

// Menus of the library are short; the cap only stops a list whose end
// marker is missing from walking memory.
constexpr int32_t kMaximoItensMenu = 256;

void CbProcess(uint32_t code, const char* text)
{
    // The library calls back with no context pointer, so each callback has to fetch the one shared
    // object.
    TPagAPI& a = TPagAPIInstancia();
    const std::string t = TextoLib(text);
    a.GravarLog("   Callback Process: " + Dec(code) + " - " + t + " ");
    a.ExibirMensagem(t);
}

void CbError(uint32_t code, const char* text)
{
    TPagAPI& a = TPagAPIInstancia();
    const std::string t = TextoLib(text);
    a.GravarLog("   Callback Error: " + Dec(code) + " - " + t + " ");
    a.ExibirMensagem(t);
    // Kept beside the return code, so a failed payment still carries its message to the response.
    // After an approved one, ObterUltimaTransacao empties the list and puts the stored transaction
    // in its place.
    a.GravarDado("msgError", t);
}

void CbSuccess(const char* text)
{
    TPagAPI& a = TPagAPIInstancia();
    const std::string t = TextoLib(text);
    a.GravarLog("   Callback Sucess: " + t + " ");
    a.ExibirMensagem(t);
    a.GravarDado("msgSuccess", t);
}

int32_t CbAbort()
{
    TPagAPI& a = TPagAPIInstancia();
    // Returning 0 lets the operation go on and 1 asks to stop it; with no handler it goes on.
    if (!a.OnTransacaoEmAndamento) return 0;
    a.GravarLog("  OnTransacaoEmAndamento( tpagEstPinPad )");
    bool cancelar = false;
    a.OnTransacaoEmAndamento(TPagEstadoOperacao::tpagEstPinPad, cancelar);
    a.GravarLog(std::string("    Cancelar: ") + (cancelar ? "True" : "False"));
    return cancelar ? 1 : 0;
}

int32_t CbMenu(uint32_t kind, const char** items, int32_t count)
{
    TPagAPI& a = TPagAPIInstancia();
    // NomeEnum would name each unknown kind as products, so only 0 and 1 are passed to it; kind 5
    // gets the title "MENU_OPTIONS_5".
    const std::string titulo = kind <= 1 ? NomeEnum(TPagMenuOptions(kind)) : "MENU_OPTIONS_" + Dec(kind);
    const std::vector<std::string> itens = ItensMenuTPag(items, count);
    a.GravarLog("  CallBackMenuProcess - option: " + titulo + ", " + Dec(count) +
                " items: " + (itens.empty() ? std::string() : itens.front()));
    std::vector<std::string> opcoes;
    // Numbers are added for the reader, starting at 1: two items A and B are shown as "1 - A" and
    // "2 - B".
    for (size_t i = 0; i < itens.size(); ++i) opcoes.push_back(Dec(int64_t(i) + 1) + " - " + itens[i]);
    // Returned as it is when no handler sets it, so -1 means that nothing was chosen.
    int32_t escolhido = -1;
    a.PerguntarMenu(titulo, opcoes, escolhido);
    return escolhido;
}

int32_t CbRequest(uint32_t options, TPagRequestData* data)
{
    TPagAPI& a = TPagAPIInstancia();
    a.GravarLog("  CallBackRequestProcess");
    // The request may come without data, and its three texts are then logged as empty.
    a.GravarLog("  options: " + Dec(options) + ", title: " + (data ? TextoLib(data->title) : "") +
                " data: " + (data ? TextoLib(data->data) : "") + " extra: " + (data ? TextoLib(data->extra) : ""));
    return 0;
}

// The entries must stay in the order of the structure's fields. It is global because the library
// receives its address in Inicializar and calls through it later, when a local would be gone.
TPagCallbackDmSDK gCallbacks{&CbProcess, &CbError, &CbSuccess, &CbAbort, &CbMenu, &CbRequest};

}  // namespace

const char* NomeEnum(TPagCardType v)
{
    static const char* const n[] = {"CARD_TYPE_EMV", "CARD_TYPE_CTLS", "CARD_TYPE_MAGNETIC", "CARD_TYPE_NONE"};
    // The value indexes the table directly, so it must be one of the four, in this order.
    return n[int(v)];
}

const char* NomeEnum(TPagMenuOptions v)
{
    return v == TPagMenuOptions::MENU_OPTIONS_APPLICATIONS ? "MENU_OPTIONS_APPLICATIONS" : "MENU_OPTIONS_PRODUCTS";
}

std::string NomeCodigoTPag(int32_t codigo)
{
    static const std::map<int, const char*> nomes = {
        {0, "OK"}, {1, "INTERNAL_ERROR"}, {10, "INVALID_CALL"}, {11, "INVALID_PARAMETER"}, {12, "TIMEOUT"},
        {13, "CANCELED_OPERATION"}, {16, "BUSY_PINPAD"}, {17, "INVALID_MODEL"}, {20, "EXPIRED_TABLES"},
        {41, "MAG_CARD_READ_ERROR"}, {42, "MISSING_PIN_KEY"}, {43, "MISSING_CARD"}, {50, "SAM_MODULE_ERROR"},
        {51, "INVALID_SAM"}, {52, "MISSING_SAM"}, {60, "MUTE_CARD"}, {61, "CARD_COMMUNICATION_ERROR"},
        {62, "CARD_WITH_INVALID_DATA"}, {63, "BLOCKED_CARD"}, {64, "CARD_WITHOUT_APPLICATION"},
        {67, "INVALIDATED_CARD"}, {68, "PROBLEMATIC_CARD"}, {69, "CARD_WITH_INVALID_DATA_2"},
        {70, "CARD_WITHOUT_APPLICATION_2"}, {71, "UNUSED_APPLICATION"}, {76, "FALLBACK_ERROR"},
        {80, "MULTIPLE_CTLSS"}, {81, "CTLSS_COMMUNICATION_ERROR"}, {82, "INVALIDATED_CTLSS"},
        {83, "PROBLEMATIC_CTLSS"}, {84, "CTLSS_WITHOUT_APPLICATION"}, {85, "UNSUPPORTED_CTLSS_APPLICATION"},
        {86, "EXTERNAL_CTLSS_DEVICE"}, {87, "CTLSS_CHANGE_INTERFACE"}, {1000, "ABORTED_OPERATION"},
        {1001, "CARD_CHIP"}, {1003, "PRODUCT_EMPTY"}, {1004, "DIVERT_CARD_NUMBER"}, {1005, "REJECTED_TRANSACTION"},
        {1006, "CARD_REJECTED"}, {1007, "INVALID_TRANSACTION"}, {1008, "PRINT_ERROR"}, {1009, "EMPTY_TRANSACTION"},
        {1010, "CARD_NUMBER_INVALID"}, {1011, "INVALID_EXP_DATE"}, {1012, "NONE_PRODUCTS"},
        {1013, "NO_CREDIT_INSTALLMENT_SELECTED"}, {1014, "LOGON_NOT_PERFORMED"}, {1015, "TABLE_WRITE_ERROR"},
        {1016, "DEVICE_NOT_FOUND"}, {1017, "DEVICE_NOT_CONNECTED"}, {1018, "CONFIG_NOT_CALLED"},
        {1019, "TRANSACTION_NOT_FOUND"}, {1020, "MAX_INSTALLMENT_AMOUNT"}, {1021, "MIN_INSTALLMENT_AMOUNT"},
        {1022, "MAX_INSTALLMENT"}, {1023, "MIN_INSTALLMENT"}};
    auto i = nomes.find(codigo);
    // An unlisted code still gives readable text: 99 becomes "ReturnCode: 99".
    return i == nomes.end() ? "ReturnCode: " + Dec(codigo) : i->second;
}

std::vector<std::string> ItensMenuTPag(const char* const* itens, int32_t quantidade)
{
    std::vector<std::string> r;
    if (!itens) return r;
    // A negative count reads as 0 and 300 is cut to 256. The loop also ends at the first null
    // entry, so a count larger than the real list does no harm when that marker is present.
    const int32_t limite = std::min(quantidade < 0 ? 0 : quantidade, kMaximoItensMenu);
    for (int32_t i = 0; i < limite && itens[i]; ++i) r.push_back(TextoLib(itens[i]));
    return r;
}

// Pointers to the library's functions, null until resolved. The member names are also the names
// looked up in the library, so renaming one breaks loading, and each signature has to match the
// library's own.
struct TPagAPI::Funcoes {
    int32_t (*configuration)(TPagPOSConfig*, TPagCallbackDmSDK*) = nullptr;
    int32_t (*initialization)(const char*) = nullptr;
    int32_t (*transaction)(TPagTransactionParams) = nullptr;
    int32_t (*cancellation)(const char*, uint32_t) = nullptr;
    int32_t (*updateTable)() = nullptr;
    TPagTransactionPartial* (*listTransactionsStore)(TPagTransactionFilter, int32_t*, int32_t*) = nullptr;
    TPagTransactionPartial* (*lastTransactionStore)(uint32_t, int32_t*) = nullptr;
    void (*freeTransactionPartialList)(TPagTransactionPartial*, int32_t) = nullptr;
    int32_t (*resetTerminal)() = nullptr;
    const char* (*lastReceipt)(uint32_t, uint32_t, uint32_t, int32_t*) = nullptr;
};

TPagAPI& TPagAPIInstancia()
{
    // Created on first use and kept until the program ends, which lets the library's callbacks
    // find it at any time in between.
    static std::unique_ptr<TPagAPI> unico;
    if (!unico) unico = std::make_unique<TPagAPI>();
    return *unico;
}

TPagAPI::TPagAPI() : f(new Funcoes) {}

TPagAPI::~TPagAPI()
{
    // The events are dropped before the function table is deleted, so nothing is called through
    // them during destruction.
    OnGravarLog = nullptr;
    OnExibeMensagem = nullptr;
    OnTransacaoEmAndamento = nullptr;
    QuandoPerguntarMenu = nullptr;
    delete f;
}

void TPagAPI::GravarLog(const std::string& AString, bool Traduz)
{
    if (!OnGravarLog) return;
    std::string l;
    if (Traduz) {
        // With Traduz on, control characters are written as numbers in brackets to keep an entry
        // on one line: a CR and LF pair becomes "[13][10]".
        for (unsigned char c : AString) l += c < 32 ? "[" + Dec(c) + "]" : std::string(1, char(c));
    } else {
        l = AString;
    }
    bool tratado = false;
    OnGravarLog(l, tratado);
}

void TPagAPI::Erro(const std::string& msg)
{
    // Logs first, then throws. It does not return, and callers rely on that: the code after a
    // failed check runs only when the check passed.
    GravarLog("TPagAPI: " + msg);
    throw EKitTEFTPagAPI(msg);
}

void TPagAPI::ExibirMensagem(const std::string& AMsg)
{
    if (OnExibeMensagem) OnExibeMensagem(AMsg);
}

void TPagAPI::PerguntarMenu(const std::string& Titulo, const std::vector<std::string>& Opcoes, int32_t& ItemSelecionado)
{
    GravarLog("TPagAPI.PerguntarMenu( " + Titulo + " )");
    if (QuandoPerguntarMenu) QuandoPerguntarMenu(Titulo, Opcoes, ItemSelecionado);
}

void TPagAPI::GravarDado(const std::string& nome, const std::string& valor)
{
    // A name occurs once: a second value replaces the first in its old position, so a later error
    // message overwrites an earlier one.
    for (auto& [n, v] : fDados)
        if (n == nome) {
            v = valor;
            return;
        }
    fDados.emplace_back(nome, valor);
}

std::string TPagAPI::ValorDado(const std::string& nome) const
{
    for (const auto& [n, v] : fDados)
        if (n == nome) return v;
    // An unknown name gives the same empty text as a name stored without a value.
    return {};
}

void TPagAPI::TratarErroTPag(int32_t AErrorCode)
{
    // Only the low 16 bits carry the code: 0x10001 is treated as 1, INTERNAL_ERROR, and 0x10000 as
    // 0, no error. A return of -1 becomes 65535.
    const int32_t codigo = int32_t(uint32_t(AErrorCode) & 0xFFFFu);
    if (codigo == 0) return;
    std::string m = pdv::Trim(UltimoErro());
    // The library's own message, when there is one, stands on the first line and the name of the
    // code on the next.
    if (!m.empty()) m += "\r\n";
    m += NomeCodigoTPag(codigo);
    if (pdv::Trim(m).empty()) return;
    Erro(m);
}

void TPagAPI::SetPathLib(const std::string& v)
{
    if (v == fPathLib) return;
    GravarLog("TPagAPI.SetPathLib( " + v + " )");
    // The folder cannot change once the library is in use; DesInicializar has to come first.
    if (fInicializada) Erro("Biblioteca TPag já foi inicializada");
    // Keeps the text up to the last slash: "/opt/tpag/x.dll" and "/opt/tpag/" both give
    // "/opt/tpag/", but "/opt/tpag" gives "/opt/". A name without a slash leaves the path empty,
    // and the program's own folder is used.
    const size_t p = v.rfind('/');
    fPathLib = p == std::string::npos ? std::string() : v.substr(0, p + 1);
}

void TPagAPI::SetIdentification(const std::string& v) { fIdentification = pdv::OnlyNumber(v); }

void TPagAPI::SetInicializada(bool v)
{
    if (v == fInicializada) return;
    GravarLog(std::string("TPagAPI.SetInicializada( ") + (v ? "True" : "False") + " )");
    // The flag is not set here; the two methods change it themselves once their work is done.
    v ? Inicializar() : DesInicializar();
}

std::string TPagAPI::LibFullName()
{
    if (!fPathLib.empty()) {
        GravarLog("TPagAPI.LibFullName: Usando \"PathLib\" informado pela aplicação: " + fPathLib);
        return fPathLib + "libDM_SDK.dll";
    }
    return pdv::dynlib::PastaDoExecutavel() + "libDM_SDK.dll";
}

void TPagAPI::LoadDLLFunctions()
{
    if (fCarregada) return;
    // Only an absolute folder: a relative one would depend on the current folder.
    if (!fPathLib.empty() && fPathLib[0] != '/') Erro("PathDLL deve ser um caminho absoluto: " + fPathLib);
    const std::string arq = LibFullName();
    GravarLog("TPagAPI.LoadDLLFunctions - " + arq);
// Pairs a member's name, as text, with the address of its pointer, so the lookup writes straight
// into the table.
#define PDV_TPAG_FN(nome) pdv::dynlib::Simbolo{#nome, reinterpret_cast<void**>(&f->nome)}
    const pdv::dynlib::Simbolo tabela[] = {
        PDV_TPAG_FN(configuration), PDV_TPAG_FN(initialization), PDV_TPAG_FN(transaction),
        PDV_TPAG_FN(cancellation), PDV_TPAG_FN(updateTable), PDV_TPAG_FN(listTransactionsStore),
        PDV_TPAG_FN(lastTransactionStore), PDV_TPAG_FN(freeTransactionPartialList), PDV_TPAG_FN(resetTerminal),
        PDV_TPAG_FN(lastReceipt)};
#undef PDV_TPAG_FN
    for (const auto& s : tabela) {
        if (*s.endereco) continue;
        GravarLog(std::string("   ") + s.nome);
        // Loading is all or nothing: one missing function clears the pointers already found,
        // unloads the library and throws, so a later attempt starts afresh.
        auto falha = [&] {
            *f = Funcoes{};
            fLib.Descarregar();
            Erro(std::string("Erro ao carregar a função: ") + s.nome + " de: " + arq);
        };
        // The file is opened on the first pass only; a text returned by Carregar means that it
        // failed.
        if (!fLib.Carregada() && !fLib.Carregar(arq).empty()) falha();
        const pdv::dynlib::Simbolo um[] = {s};
        pdv::dynlib::ResolverTabela(fLib, um, [&](const char*) { falha(); });
    }
    // Reached only with all functions resolved, which is what lets the other methods call them
    // without testing for null.
    fCarregada = true;
}

void TPagAPI::UnLoadDLLFunctions()
{
    if (!fCarregada) return;
    GravarLog("TPagAPI.UnLoadDLLFunctions");
    // After unloading, the old addresses are no longer valid, so the table is reset to null below.
    fLib.Descarregar();
    fCarregada = false;
    *f = Funcoes{};
}

void TPagAPI::Inicializar()
{
    if (fInicializada) return;
    fEmTransacao = false;
    fDados.clear();
    GravarLog("TPagAPI.Inicializar");
    // Checked before loading, so a missing setting fails without touching the library. The events
    // must be in place because the callbacks handed over below need them.
    if (fIdentification.empty()) Erro("CNPJEmpresa não informado");
    if (!OnTransacaoEmAndamento) Erro("Evento OnTransacaoEmAndamento não atribuido");
    if (!OnExibeMensagem) Erro("Evento OnExibeMensagem não atribuido");
    if (!QuandoPerguntarMenu) Erro("Evento QuandoPerguntarMenu não atribuido");
    LoadDLLFunctions();
    GravarLog("  call - Configuration");
    const int32_t ret = f->configuration(&POSConfig, &gCallbacks);
    GravarLog("   ret - " + Dec(ret));
    // Throws on an error code, which leaves fInicializada false so that Inicializar can be called
    // again.
    TratarErroTPag(ret);
    fInicializada = true;
}

void TPagAPI::DesInicializar()
{
    if (!fInicializada) return;
    GravarLog("TPagAPI.DesInicializar");
    UnLoadDLLFunctions();
    fInicializada = false;
    // The connection goes with the library, so the next start has to connect again.
    fConectada = false;
}

void TPagAPI::Conectar()
{
    // Callers may repeat this freely: it does nothing while connected. After a failure the flag
    // stays false and the next operation tries again.
    if (fConectada) return;
    // Tests the loaded flag because the next call goes through a function pointer that is null
    // until then.
    if (!fCarregada) Erro("Biblioteca TPag não foi inicializada");
    fDados.clear();
    GravarLog("  call - Initialization(" + fIdentification + ")");
    const int32_t ret = f->initialization(Ansi(fIdentification).c_str());
    GravarLog("   ret - " + Dec(ret));
    TratarErroTPag(ret);
    fConectada = true;
}

int32_t TPagAPI::Transacao(const TPagTransactionParams& Params)
{
    Conectar();
    // Emptied after connecting and before the call, so that the list holds only what this
    // payment's callbacks report.
    fDados.clear();
    GravarLog("  call - Transaction");
    GravarLog("    Params.amount: " + Dec(Params.amount));
    GravarLog("    Params.creditType: " + Dec(Params.creditType));
    GravarLog("    Params.cardType: " + Dec(Params.cardType));
    GravarLog("    Params.transactionType: " + Dec(Params.transactionType));
    GravarLog("    Params.installment: " + Dec(Params.installment));
    GravarLog("    Params.isTyped: " + Dec(Params.isTyped));
    // Up for exactly as long as the library call runs, and taken down when an exception passes
    // through, or the object would seem busy for good.
    fEmTransacao = true;
    int32_t ret = 0;
    try {
        ret = f->transaction(Params);
    } catch (...) {
        fEmTransacao = false;
        throw;
    }
    fEmTransacao = false;
    GravarLog("   ret - " + Dec(ret));
    // The code is recorded and returned but not thrown, so a refused payment reaches the caller as
    // a result.
    GravarDado("ret", Dec(ret));
    return ret;
}

int32_t TPagAPI::Cancelamento(const std::string& nsuResponse, TPagCardType CardType)
{
    Conectar();
    fDados.clear();
    GravarLog("  call - Cancellation( " + nsuResponse + ", " + NomeEnum(CardType) + " )");
    const std::string nsu = pdv::Trim(nsuResponse);
    // A blank key is refused before the library is called; CancelarTransacao ends up here when it
    // finds no matching transaction.
    if (nsu.empty()) Erro("NSU não informado");
    fEmTransacao = true;
    int32_t ret = 0;
    try {
        ret = f->cancellation(Ansi(nsu).c_str(), uint32_t(CardType));
    } catch (...) {
        fEmTransacao = false;
        throw;
    }
    fEmTransacao = false;
    GravarLog("   ret - " + Dec(ret));
    GravarDado("ret", Dec(ret));
    return ret;
}

int32_t TPagAPI::AtualizarTabelas()
{
    Conectar();
    fDados.clear();
    GravarLog("  call - UpdateTable");
    const int32_t ret = f->updateTable();
    GravarLog("   ret - " + Dec(ret));
    return ret;
}

int32_t TPagAPI::ReiniciarTerminal()
{
    Conectar();
    fDados.clear();
    GravarLog("  call - ResetTerminal");
    const int32_t ret = f->resetTerminal();
    GravarLog("   ret - " + Dec(ret));
    // A reset ends the session, so the next operation goes through Initialization again. After a
    // failed reset the connection is taken to be still there.
    if (ret == 0) fConectada = false;
    return ret;
}

std::string TPagAPI::UltimoRecibo(bool EhConsumidor, bool EhCancelamento, bool EhReimpressao, int32_t& errorCode)
{
    Conectar();
    fDados.clear();
    // Starts as a failure, so a call that leaves the code unset is not read as a success.
    errorCode = -1;
    GravarLog("  call - LastReceipt");
    const char* r = f->lastReceipt(EhConsumidor, EhCancelamento, EhReimpressao, &errorCode);
    // The returned pointer is read only when the code is 0, and its text is copied at once.
    const std::string recibo = errorCode == 0 ? TextoLib(r) : std::string();
    GravarLog("   LastReceipt:\r\n" + recibo);
    return recibo;
}

TPagTransactionPartial* TPagAPI::ObterListaTransacoes(const TPagTransactionFilter& Params, int32_t& num, int32_t& errorCode)
{
    Conectar();
    fDados.clear();
    errorCode = -1;
    num = 0;
    GravarLog("  call - ListTransactionsStore");
    // The caller owns the returned list and must hand it to LiberarListaTransacoes with the same
    // count.
    TPagTransactionPartial* p = f->listTransactionsStore(Params, &num, &errorCode);
    GravarLog("   ret - " + Dec(errorCode) + ", num - " + Dec(num));
    return p;
}

void TPagAPI::LiberarListaTransacoes(TPagTransactionPartial* lista, int32_t num)
{
    GravarLog("  call - FreeTransactionPartialList( " + Dec(num) + " )");
    // The pointer is null while the library is not loaded, and the call is then skipped.
    if (f->freeTransactionPartialList) f->freeTransactionPartialList(lista, num);
}

void TPagAPI::ObterUltimaTransacao(TPagLastTransactionType tipo, int32_t& errorCode)
{
    Conectar();
    fDados.clear();
    errorCode = -1;
    GravarLog("  call - LastTransactionStore( " + Dec(int(tipo)) + " )");
    TPagTransactionPartial* p = f->lastTransactionStore(uint32_t(tipo), &errorCode);
    GravarLog("   ret - " + Dec(errorCode));
    // On an error fDados stays empty, so no data of an older transaction can pass for this one.
    if (errorCode != 0 || !p) return;
    // The fields are copied as text before the record is freed on the next line.
    TransacaoToStr(*p, fDados);
    f->freeTransactionPartialList(p, -1);
}

void TPagAPI::TransacaoToStr(const TPagTransactionPartial& t, TListaNomeValor& sl)
{
    sl.clear();
    // The library counts milliseconds from 1970 in UTC, and TDateTime counts days: 43200000 adds
    // 0.5, noon of the first day. It is then turned into local time and written as 14 digits, year
    // first.
    const pdv::TDateTime utc = pdv::EncodeDateTime(1970, 1, 1) + double(t.date) / 86400000.0;
    // The names are a contract with TKitTEFRespTPag::ConteudoToProperty, which matches them letter
    // by letter; a name changed on one side only would leave its field unfilled.
    sl = {{"nsuRequest", Aparado(t.nsuRequest)},
          {"amount", Dec(t.amount)},
          {"typeTransaction", Aparado(t.typeTransaction)},
          {"installments", Dec(t.installments)},
          {"transactionStatus", Dec(t.transactionStatus)},
          {"date", pdv::FormatDateTimeStrftime(pdv::UtcToLocal(utc), "%Y%m%d%H%M%S")},
          {"nsuResponse", Aparado(t.nsuResponse)},
          {"reasonUndo", Dec(t.reasonUndo)},
          {"transactionReceipt", TextoLib(t.transactionReceipt)},
          {"brand", TextoLib(t.brand)},
          {"authentication", Dec(t.authentication)},
          {"entryMode", Dec(t.entryMode)},
          {"merchantCode", Aparado(t.merchantCode)},
          {"nsuAcquirer", Aparado(t.nsuAcquirer)},
          {"authAcquirer", Aparado(t.authAcquirer)},
          {"printReceipt", t.printReceipt ? "1" : "0"},
          {"panMasked", Aparado(t.panMasked)}};
}

}  // namespace pdv::tef
