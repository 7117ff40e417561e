/*
 * Drives the PGWebLib payment library through function pointers resolved at run time, turning its
 * return codes into exceptions, log lines and calls to the owner's event handlers. Inicializar
 * loads and starts the library. A transaction is opened by IniciarTransacao and run by
 * ExecutarTransacao, whose loop hands the library's requests for data to ObterDados until a final
 * code comes back. The answers then stay in fDadosDaTransacao, and a transaction reported as
 * pending is settled last. PIN-pad captures poll an event loop so that the owner can cancel them.
 * Parameters and messages cross the border in Windows-1252, while the class works in UTF-8.
 */
#include "tef/adapters/paygoweb/KitTEFPGWebAPI.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QTimer>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "peripherals/posprinter/KitPosPrinter.h"
#include "platform/kit/KitDateTime.h"
#include "platform/kit/KitInteiro.h"
#include "platform/kit/KitStr.h"
#include "platform/validators/KitValidador.h"
#include "tef/adapters/TextoBiblioteca.h"

namespace pdv::tef {

using namespace pgw;

// Gives the name that ExibirMensagem writes to the log. A value outside the three enumerators
// falls out of the switch and yields an empty string.
const char* NomeEnum(TKitTEFPGWebAPITerminalMensagem v)
{
    switch (v) {
    case TKitTEFPGWebAPITerminalMensagem::tmTodas: return "tmTodas";
    case TKitTEFPGWebAPITerminalMensagem::tmOperador: return "tmOperador";
    case TKitTEFPGWebAPITerminalMensagem::tmCliente: return "tmCliente";
    }
    return "";
}

// Looks the name up by the enumerator's numeric value, so the table must keep the order of the
// enum's declaration: position 11, counted from 0, has to be ppRemoveCard. A new enumerator needs
// its entry here too, since v is used as the index as it stands.
const char* NomeEnum(TKitTEFPGWebAPIOperacaoPinPad v)
{
    static const char* const n[] = {"ppGetCard",    "ppGetPIN",      "ppGetData",   "ppGoOnChip",
                                    "ppFinishChip", "ppConfirmData", "ppGenericCMD", "ppDataConfirmation",
                                    "ppDisplay",    "ppGetUserData", "ppWaitEvent", "ppRemoveCard",
                                    "ppGetPINBlock", "ppTestKey",    "ppLerQRCode"};
    return n[int(v)];
}

// The entry points, in the order they are bound. C calling convention here
// (the Windows build of the library uses stdcall; this platform has one).
struct TKitTEFPGWebAPI::Funcoes {
    // The pointers start as nullptr, and DescarregarDLL returns to that state by assigning a fresh
    // Funcoes. Entry points that are optional in the table of LoadDLLFunctions can still be null
    // after a load, so code that calls them tests them first.
    int16_t (*PW_iInit)(const char*) = nullptr;
    int16_t (*PW_iGetResult)(uint16_t, char*, uint32_t) = nullptr;
    int16_t (*PW_iNewTransac)(uint8_t) = nullptr;
    int16_t (*PW_iAddParam)(uint16_t, const char*) = nullptr;
    int16_t (*PW_iExecTransac)(TPW_GetData*, int16_t*) = nullptr;
    int16_t (*PW_iConfirmation)(uint32_t, const char*, const char*, const char*, const char*, const char*) = nullptr;
    int16_t (*PW_iIdleProc)() = nullptr;
    // Entries declared as void* are resolved but not called in this class. Give one its real
    // signature before calling it.
    void* PW_iGetOperations = nullptr;
    int16_t (*PW_iPPEventLoop)(char*, uint32_t) = nullptr;
    int16_t (*PW_iPPAbort)() = nullptr;
    int16_t (*PW_iPPGetCard)(uint16_t) = nullptr;
    int16_t (*PW_iPPGetPIN)(uint16_t) = nullptr;
    int16_t (*PW_iPPGetData)(uint16_t) = nullptr;
    int16_t (*PW_iPPGoOnChip)(uint16_t) = nullptr;
    int16_t (*PW_iPPFinishChip)(uint16_t) = nullptr;
    int16_t (*PW_iPPConfirmData)(uint16_t) = nullptr;
    int16_t (*PW_iPPGenericCMD)(uint16_t) = nullptr;
    int16_t (*PW_iPPDisplay)(const char*) = nullptr;
    int16_t (*PW_iPPGetUserData)(uint16_t, uint8_t, uint8_t, int16_t, char*) = nullptr;
    void* PW_iPPWaitEvent = nullptr;
    int16_t (*PW_iPPRemoveCard)() = nullptr;
    void* PW_iPPGetPINBlock = nullptr;
    int16_t (*PW_iPPCommTest)(char*, uint16_t, uint8_t*) = nullptr;
    void* PW_iTransactionInquiry = nullptr;
    int16_t (*PW_iPPDataConfirmation)(uint16_t) = nullptr;
    int16_t (*PW_iPPTestKey)(uint16_t) = nullptr;
    void* PW_iWaitConfirmation = nullptr;
    int16_t (*PW_iGetOperationsEx)(uint8_t, TPW_OperationsEx*, int16_t*, uint16_t) = nullptr;
    int16_t (*PW_End)() = nullptr;
    int16_t (*PW_iPPLoadImage)(const char*, const char*) = nullptr;
    int16_t (*PW_iPPListImages)(char*, uint16_t) = nullptr;
    int16_t (*PW_iPPDeleteImage)(const char*) = nullptr;
    int16_t (*PW_iPPDisplayLoadedImage)(const char*, uint16_t, uint8_t) = nullptr;
    void* PW_iPPKeepDisplayImage = nullptr;
    void* PW_iPPEndDisplayImage = nullptr;
    int16_t (*PW_iPPSetIdleImage)(const char*, const char*) = nullptr;
    int16_t (*PW_iPPStartMenu)(const char*, uint16_t) = nullptr;
    int16_t (*PW_iPPAddMenuOption)(const char*) = nullptr;
    int16_t (*PW_iPPShowMenu)(uint16_t*) = nullptr;
    int16_t (*PW_iPPEndMenu)() = nullptr;
    int16_t (*PW_iSetEnvironment)(uint16_t) = nullptr;
};

namespace {


// The library's text fields have a fixed size and may be full with no terminator. strnlen stops at
// n, so a 3-byte field holding ABC without a zero gives "ABC" and the next field is not read.
std::string CampoTexto(const char* c, size_t n) { return std::string(c, strnlen(c, n)); }
// Takes the size from the array's type, so the bound follows the declaration of the structure and
// cannot fall out of step with it.
template <size_t N>
std::string CampoTexto(const char (&c)[N]) { return CampoTexto(c, N); }

// These words are more than log text: they are also the values written to the variable
// PGWebLibPermiteAtualiza.
const char* SimNao(bool b) { return b ? "True" : "False"; }

// True for a regular file, also when reached through a symbolic link, because stat follows links.
// A folder, an empty path and a path that cannot be examined give false.
bool ArquivoExiste(const std::string& p)
{
    struct stat st{};
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The environment of this process only: the vendor's persistent user
// variables have no place on this platform.
void DefinirVariavel(const char* nome, const std::string& valor) { ::setenv(nome, valor.c_str(), 1); }
// An unset variable reads as an empty string, so callers cannot tell it from one that is set but
// empty.
std::string LerVariavel(const char* nome)
{
    const char* v = std::getenv(nome);
    return v ? std::string(v) : std::string();
}

// "."-separated groups compared as numbers.
int CompararVersao(const std::string& a, const std::string& b)
{
    // A missing group counts as 0, and so does one that is not a number, since the default of -1
    // is raised to 0. So "4.1" equals "4.1.0", and "4.1.10" is above "4.1.9" because 10 is
    // compared with 9 as a number, not as text.
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        // When no further dot exists, find gives npos and min turns it into the end of the string.
        // The index then moves one past the end, and the tests i < a.size() and j < b.size() keep
        // substr from being called there.
        const size_t fi = std::min(a.find('.', i), a.size()), fj = std::min(b.find('.', j), b.size());
        const int64_t x = i < a.size() ? std::max<int64_t>(pdv::StrToIntDef(a.substr(i, fi - i), -1), 0) : 0;
        const int64_t y = j < b.size() ? std::max<int64_t>(pdv::StrToIntDef(b.substr(j, fj - j), -1), 0) : 0;
        if (x != y) return x < y ? -1 : 1;
        i = fi + 1;
        j = fj + 1;
    }
    return 0;
}

// Luhn check over a string that must hold digits only; ValidarRespostaCampo strips the rest first.
// Going left from the digit before the last, every second digit is doubled, less 9 when above 9,
// and the last digit must bring the sum to a multiple of 10. For "18" the 1 counts as 2, and 10 -
// 2 = 8 matches. Fewer than two digits fail.
bool Modulo10Valido(const std::string& d)
{
    if (d.size() < 2) return false;
    int soma = 0;
    bool dobra = true;
    // The loop condition decrements k before the body runs, so the first digit handled is the last
    // but one; the check digit itself stays out of the sum.
    for (size_t k = d.size() - 1; k-- > 0;) {
        int n = d[k] - '0';
        if (dobra) {
            n *= 2;
            if (n > 9) n -= 9;
        }
        soma += n;
        dobra = !dobra;
    }
    // The outer modulo turns 10 into 0. In "190" the 9 counts as 18 - 9 = 9 and the 1 as 1, so the
    // sum is 10 and the check digit has to be 0.
    return (10 - soma % 10) % 10 == d.back() - '0';
}

// Integer division drops the last two digits: 2025 / 100 * 100 is 2000. Two-digit years typed by
// the operator or sent by the library are added to this value, so they fall in the current
// century.
int SeculoAtual() { return pdv::DecodeDateTime(pdv::Now()).year / 100 * 100; }

}  // namespace

// ---- life ------------------------------------------------------------------------

TKitTEFPGWebAPI::TKitTEFPGWebAPI() : fFn(std::make_unique<Funcoes>()), fTimerOcioso(std::make_unique<QTimer>())
{
    // One firing per start: a further idle call needs AjustarTempoOcioso to arm the timer again.
    fTimerOcioso->setSingleShot(true);
    // Five minutes, the same ceiling that IntervaloOcioso applies. The timer is not started here.
    fTimerOcioso->setInterval(300000);
    // The timer belongs to this object, so the captured this does not outlive it. QTimer fires
    // from the Qt event loop of its thread, so idle work waits until that loop runs.
    QObject::connect(fTimerOcioso.get(), &QTimer::timeout, [this] { ProcessarOcioso(); });
}

TKitTEFPGWebAPI::~TKitTEFPGWebAPI()
{
    // The log handler is dropped first: the owner may be half destroyed by now, and DesInicializar
    // would otherwise still write to it. GravarLog returns at once when there is no handler.
    OnGravarLog = nullptr;
    // An exception leaving a destructor would end the program, so failures while closing the
    // library are swallowed.
    try {
        DesInicializar();
    } catch (...) {
    }
    fTimerOcioso->stop();
}

// Without a handler the line is dropped. Traduz passes the text through TraduzirCodigosControle
// first, for texts from the library or for the display that may carry control characters. What the
// handler leaves in tratado is not used.
void TKitTEFPGWebAPI::GravarLog(const std::string& AString, bool Traduz)
{
    if (!OnGravarLog) return;
    bool tratado = false;
    OnGravarLog(Traduz ? pdv::peripherals::TraduzirCodigosControle(AString) : AString, tratado);
}

// Logs the message and then throws, so it does not return. Switch cases that call it therefore
// need no break, and functions that return a value may end on it.
void TKitTEFPGWebAPI::DispararExcecao(const std::string& Msg)
{
    GravarLog("EKitTEFPayGoWeb: " + Msg);
    throw EKitTEFPayGoWeb(Msg);
}

// A blank message raises nothing and control goes back to the caller. Code after this call must
// therefore cope with a failure for which the library supplied no text.
void TKitTEFPGWebAPI::DispararSeHouver(const std::string& Msg)
{
    if (!pdv::Trim(Msg).empty()) DispararExcecao(Msg);
}

// Guards the methods that go through fFn, whose pointers are null until LoadDLLFunctions has run.
// It asks for a loaded library, not an initialised one, because Inicializar itself uses such
// methods before it has finished.
void TKitTEFPGWebAPI::VerificarCarregada() const
{
    if (!fCarregada) throw EKitTEFPayGoWeb("Biblioteca PGWebLib ainda NÃO foi carregada");
}

// Calls to the library use ParaANSI(x).c_str() directly as an argument. The temporary string lives
// until that call returns, so the pointer must not be stored for later.
std::string TKitTEFPGWebAPI::ParaANSI(const std::string& s) const { return pdv::Utf8ToWindows1252(s); }
std::string TKitTEFPGWebAPI::DeANSI(std::string_view s) const { return pdv::Windows1252ToUtf8(s); }

// When Dormir is set it replaces the blocking sleep, so the polling loops wait in the way the
// owner provides.
void TKitTEFPGWebAPI::Pausa(int ms)
{
    if (Dormir) Dormir(ms);
    else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The card number is tested first because it has its own partial mask. Other secret values become
// one asterisk per character, counted in UTF-8: "ção" has five bytes and is logged as three
// asterisks. Anything new that logs a parameter value should go through here.
std::string TKitTEFPGWebAPI::ValorParaLog(uint16_t info, const std::string& v)
{
    if (info == PWINFO_CARDFULLPAN) return MascararNumeroCartao(v);
    if (InfoSigilosa(info)) return std::string(pdv::Utf8Length(v), '*');
    return v;
}

// Keeps what comes before the last slash, with the slash, because LibFullName appends the
// library's file name to it. "/opt/pg/lib.so" gives "/opt/pg/", but "/opt/pg" gives "/opt/", so a
// folder must end in a slash. A value without a slash clears the path. Once the library is
// initialised a change is refused.
void TKitTEFPGWebAPI::SetPathLib(const std::string& v)
{
    if (v == fPathLib) return;
    GravarLog("TKitTEFPGWebAPI.SetPathLib( " + v + " )");
    if (fInicializada) DispararExcecao("Biblioteca PGWebLib já foi inicializada");
    const size_t p = v.rfind('/');
    fPathLib = p == std::string::npos ? std::string() : v.substr(0, p + 1);
}

// The folder is handed to PW_iInit, so it can only change before that call. Setting the present
// value again is accepted at any time.
void TKitTEFPGWebAPI::SetDiretorioTrabalho(const std::string& v)
{
    if (v == fDiretorioTrabalho) return;
    GravarLog("TKitTEFPGWebAPI.SetDiretorioTrabalho( " + v + " )");
    if (fInicializada) DispararExcecao("Biblioteca PGWebLib já foi inicializada");
    fDiretorioTrabalho = v;
}

// Does not assign the flag itself: Inicializar and DesInicializar do that as part of their own
// steps.
void TKitTEFPGWebAPI::SetInicializada(bool v)
{
    if (v == fInicializada) return;
    GravarLog(std::string("TKitTEFPGWebAPI.SetInicializada( ") + SimNao(v) + " )");
    v ? Inicializar() : DesInicializar();
}

// This setter and the ones below clean the value before storing it, and the limits apply after
// trimming. The capture point keeps digits only, at most 11 of them.
void TKitTEFPGWebAPI::SetSoftwareHouse(const std::string& v) { fSoftwareHouse = pdv::Trim(v).substr(0, 50); }
void TKitTEFPGWebAPI::SetNomeAplicacao(const std::string& v) { fNomeAplicacao = pdv::Trim(v).substr(0, 128); }
void TKitTEFPGWebAPI::SetVersaoAplicacao(const std::string& v) { fVersaoAplicacao = pdv::Trim(v).substr(0, 128); }
void TKitTEFPGWebAPI::SetNomeEstabelecimento(const std::string& v) { fNomeEstabelecimento = pdv::Trim(v).substr(0, 100); }
void TKitTEFPGWebAPI::SetPontoCaptura(const std::string& v) { fPontoCaptura = pdv::OnlyNumber(v).substr(0, 11); }
void TKitTEFPGWebAPI::SetEnderecoIP(const std::string& v) { fEnderecoIP = pdv::Trim(v); }
void TKitTEFPGWebAPI::SetPortaTCP(const std::string& v) { fPortaTCP = pdv::Trim(v); }

// Stores digits only. An empty value clears the field and skips the validation; for other values
// the check comes before the assignment, so a refused number leaves the old one in place.
void TKitTEFPGWebAPI::SetCNPJEstabelecimento(const std::string& v)
{
    const std::string d = pdv::OnlyNumber(v);
    if (!d.empty()) {
        const std::string erro = pdv::ValidarCNPJDoc(d);
        if (!erro.empty()) DispararExcecao("SetCNPJEstabelecimento: " + erro);
    }
    fCNPJEstabelecimento = d;
}

std::string TKitTEFPGWebAPI::GetPathPGWebLib() const { return pdv::Trim(LerVariavel("PathPGWebLib")); }
bool TKitTEFPGWebAPI::SetPathPGWebLib(const std::string& APathLib)
{
    DefinirVariavel("PathPGWebLib", APathLib);
    return true;
}
// Reads the variable without regard to case or surrounding blanks; when it is unset the answer is
// false.
bool TKitTEFPGWebAPI::GetPGWebLibAtualiza() const
{
    return pdv::LowerCase(pdv::Trim(LerVariavel("PGWebLibAtualiza"))) == "true";
}
bool TKitTEFPGWebAPI::SetPGWebLibPermiteAtualiza(bool p)
{
    DefinirVariavel("PGWebLibPermiteAtualiza", SimNao(p));
    return true;
}

// Switches between the normal and the debug library by rewriting the path in the environment
// variable: "/opt/PGWebLib/lib.so" becomes "/opt/PGWebLib/DEBUG/lib.so", and the reverse when
// switched off. A library already loaded is not replaced; the new path counts at the next load,
// and only while fPathLib is empty.
void TKitTEFPGWebAPI::SetIsDebug(bool v)
{
    if (v == fIsDebug) return;
    const std::string atual = GetPathPGWebLib();
    // With no existing file named by the variable there is nothing to switch, and fIsDebug keeps
    // its old value.
    if (!ArquivoExiste(atual)) return;
    static const std::string normal = "PGWebLib/", debug = "PGWebLib/DEBUG/";
    std::string novo = atual;
    if (v && atual.find("DEBUG") == std::string::npos) {
        if (const size_t p = novo.find(normal); p != std::string::npos) novo.replace(p, normal.size(), debug);
    } else if (!v && atual.find("DEBUG") != std::string::npos) {
        if (const size_t p = novo.find(debug); p != std::string::npos) novo.replace(p, debug.size(), normal);
    }
    if (novo != atual) {
        // The new file is checked before the variable is written, so a missing library leaves both
        // the variable and fIsDebug as they were.
        if (!ArquivoExiste(novo)) DispararExcecao("Biblioteca não encontrada: " + novo);
        if (!SetPathPGWebLib(novo))
            DispararExcecao("Erro Definindo a valor: " + novo + " para variável " + GetVarPathPGWebLib() + " ");
    }
    fIsDebug = v;
}

// Chooses the file in a fixed order: the folder set by SetPathLib, then the environment variable,
// then the executable's own folder. The first source that applies wins, and the log tells when one
// of the first two was used.
std::string TKitTEFPGWebAPI::LibFullName()
{
    if (!fPathLib.empty()) {
        GravarLog("LibFullName: Usando \"PathLib\" informado pela aplicação: " + fPathLib);
        return pdv::dynlib::TBibliotecaDinamica::ResolverCaminho(fPathLib + kNomeBiblioteca);
    }
    const std::string var = GetPathPGWebLib();
    // The variable counts only if it names an existing file by an absolute path. What a relative
    // path names depends on the current directory, so it is passed over.
    if (ArquivoExiste(var) && !var.empty() && var.front() == '/') {
        GravarLog("LibFullName: Usando Path da Váriável de Ambiente \"" + GetVarPathPGWebLib() + "\": " + var);
        return var;
    }
    // Never the system's search path: the file beside the executable.
    return pdv::dynlib::TBibliotecaDinamica::ResolverCaminho(kNomeBiblioteca);
}

// Loads the library once and fills fFn from the table of names. A second call does nothing while
// fCarregada is true.
void TKitTEFPGWebAPI::LoadDLLFunctions()
{
    if (fCarregada) return;
    const std::string lib = LibFullName();
    GravarLog("TKitTEFPGWebAPI.LoadDLLFunctions - " + lib);
    const std::string motivo = fLib.Carregar(lib);
    // A failed load is logged here with its reason and not thrown; the exception comes from the
    // handler for missing functions below.
    if (!motivo.empty()) GravarLog("  " + motivo);
    Funcoes& f = *fFn;
    // Each row ties an exported name to the slot that receives its address, and a third field of
    // true marks the entry as optional. The compiler cannot check that name and slot belong
    // together: a wrong pair would call a function with another one's signature.
    const pdv::dynlib::Simbolo tabela[] = {
        {"PW_iInit", End(f.PW_iInit)}, {"PW_iGetResult", End(f.PW_iGetResult)},
        {"PW_iNewTransac", End(f.PW_iNewTransac)}, {"PW_iAddParam", End(f.PW_iAddParam)},
        {"PW_iExecTransac", End(f.PW_iExecTransac)}, {"PW_iConfirmation", End(f.PW_iConfirmation)},
        {"PW_iIdleProc", End(f.PW_iIdleProc)}, {"PW_iGetOperations", &f.PW_iGetOperations},
        {"PW_iPPEventLoop", End(f.PW_iPPEventLoop)}, {"PW_iPPAbort", End(f.PW_iPPAbort)},
        {"PW_iPPGetCard", End(f.PW_iPPGetCard)}, {"PW_iPPGetPIN", End(f.PW_iPPGetPIN)},
        {"PW_iPPGetData", End(f.PW_iPPGetData)}, {"PW_iPPGoOnChip", End(f.PW_iPPGoOnChip)},
        {"PW_iPPFinishChip", End(f.PW_iPPFinishChip)}, {"PW_iPPConfirmData", End(f.PW_iPPConfirmData)},
        {"PW_iPPGenericCMD", End(f.PW_iPPGenericCMD)}, {"PW_iPPDisplay", End(f.PW_iPPDisplay)},
        {"PW_iPPGetUserData", End(f.PW_iPPGetUserData)}, {"PW_iPPWaitEvent", &f.PW_iPPWaitEvent},
        {"PW_iPPRemoveCard", End(f.PW_iPPRemoveCard)}, {"PW_iPPGetPINBlock", &f.PW_iPPGetPINBlock, true},
        {"PW_iPPCommTest", End(f.PW_iPPCommTest), true}, {"PW_iTransactionInquiry", &f.PW_iTransactionInquiry},
        {"PW_iPPDataConfirmation", End(f.PW_iPPDataConfirmation), true}, {"PW_iPPTestKey", End(f.PW_iPPTestKey), true},
        {"PW_iWaitConfirmation", &f.PW_iWaitConfirmation, true},
        {"PW_iGetOperationsEx", End(f.PW_iGetOperationsEx), true}, {"PW_End", End(f.PW_End), true},
        {"PW_iPPLoadImage", End(f.PW_iPPLoadImage), true}, {"PW_iPPListImages", End(f.PW_iPPListImages), true},
        {"PW_iPPDeleteImage", End(f.PW_iPPDeleteImage), true},
        {"PW_iPPDisplayLoadedImage", End(f.PW_iPPDisplayLoadedImage), true},
        {"PW_iPPKeepDisplayImage", &f.PW_iPPKeepDisplayImage, true},
        {"PW_iPPEndDisplayImage", &f.PW_iPPEndDisplayImage, true},
        {"PW_iPPSetIdleImage", End(f.PW_iPPSetIdleImage), true}, {"PW_iPPStartMenu", End(f.PW_iPPStartMenu), true},
        {"PW_iPPAddMenuOption", End(f.PW_iPPAddMenuOption), true}, {"PW_iPPShowMenu", End(f.PW_iPPShowMenu), true},
        {"PW_iPPEndMenu", End(f.PW_iPPEndMenu), true}, {"PW_iSetEnvironment", End(f.PW_iSetEnvironment), true},
    };
    pdv::dynlib::ResolverTabela(
        fLib, tabela,
        [&](const char* nome) {
            // Runs when a required function is missing. The table is cleared before the exception
            // leaves, so no pointer into the unloaded library stays behind, and fCarregada is
            // still false, so a later call can try again.
            DescarregarDLL();
            fLib.Descarregar();
            DispararExcecao(std::string("Erro ao carregar a função: ") + nome + " de: " + lib);
        },
        [&](const pdv::dynlib::Simbolo& s, bool achado) {
            GravarLog(std::string("   ") + s.nome);
            if (!achado && s.opcional)
                GravarLog(std::string("     Função não requerida: ") + s.nome + " não encontrada em: " + lib);
        });
    // Set last, once the table has been filled, because VerificarCarregada lets calls through on
    // the strength of this flag.
    fCarregada = true;
}

// The pointers are reset before the library is unloaded, since they would otherwise point into
// memory that is gone. Calling it with nothing loaded leaves the same empty state.
void TKitTEFPGWebAPI::DescarregarDLL()
{
    *fFn = Funcoes{};
    fLib.Descarregar();
    fCarregada = false;
}

// Brings the library up in a fixed order: event handlers, working folder, environment variables,
// load, PW_iInit, version check, environment choice and idle message. Nothing happens when it is
// already initialised. The later steps need the earlier ones: the version check runs a whole
// transaction, which needs both the handlers and an initialised library.
void TKitTEFPGWebAPI::Inicializar()
{
    if (fInicializada) return;
    GravarLog("TKitTEFPGWebAPI.Inicializar");
    // These four handlers are required up front, since the capture code calls OnObtemCampo and
    // OnExibeMenu without testing them. Failing here is clearer than failing in the middle of a
    // payment.
    if (!OnObtemCampo) DispararExcecao("Evento OnObtemCampo não atribuido");
    if (!OnExibeMenu) DispararExcecao("Evento OnExibeMenu não atribuido");
    if (!OnExibeMensagem) DispararExcecao("Evento OnExibeMensagem não atribuido");
    if (!OnAguardaPinPad) DispararExcecao("Evento OnAguardaPinPad não atribuido");
    // Without a handler the checkout has no way to show a QR code, so the PIN-pad takes over.
    // AdicionarDadosObrigatorios then sends the preference "1" instead of "2".
    if (!OnExibeQRCode && ExibicaoQRCode == TKitTEFPGWebAPIExibicaoQRCode::qreExibirNoCheckOut)
        ExibicaoQRCode = TKitTEFPGWebAPIExibicaoQRCode::qreExibirNoPinPad;
    if (fDiretorioTrabalho.empty()) fDiretorioTrabalho = pdv::dynlib::PastaDoExecutavel() + "TEF/PGWeb";
    {
        // The library keeps its parameters and journal here: owner only.
        std::string parcial;
        // Creates the folder level by level: for "/a/b" the prefixes are "/a" and then "/a/b". The
        // search starts at p + 1 and so skips the leading slash. The results of mkdir are ignored,
        // because it also fails for a level that already exists, and such a level keeps its
        // permissions.
        for (size_t p = 0; p != std::string::npos;) {
            p = fDiretorioTrabalho.find('/', p + 1);
            parcial = fDiretorioTrabalho.substr(0, p);
            if (!parcial.empty()) ::mkdir(parcial.c_str(), 0700);
        }
    }
    // Updates of the library come as packages the administrator installs,
    // never downloaded and run by the library itself.
    DefinirVariavel("PGWebLibPermiteAtualiza", "False");
    // Written before the library is loaded, so they are in place when it starts. An empty property
    // leaves the variable as it was instead of blanking it.
    if (!fPontoCaptura.empty()) DefinirVariavel("PontoDeCaptura", fPontoCaptura);
    if (!fCNPJEstabelecimento.empty()) DefinirVariavel("CPFCNPJ", fCNPJEstabelecimento);
    LoadDLLFunctions();
    GravarLog(GetPGWebLibAtualiza() ? "Atualização disponível para PGWebLib" : "PGWebLib sem atualização");
    GravarLog("PW_iInit( " + fDiretorioTrabalho + " )");
    const int16_t r = fFn->PW_iInit(ParaANSI(fDiretorioTrabalho).c_str());
    GravarLog("  " + NomePWRET(r));
    if (r == PWRET_WRITERR) DispararExcecao("Falha de gravação no diretório " + fDiretorioTrabalho);
    // The library's own message is preferred, and the name of the code stands in when there is
    // none. PWRET_INVCALL is let through in the same way as PWRET_OK.
    if (r != PWRET_OK && r != PWRET_INVCALL) DispararSeHouver(ObterUltimoRetorno().empty() ? NomePWRET(r) : ObterUltimoRetorno());
    // Must be set before the steps below. DefinirEmTransacao does nothing while it is false, and
    // VersaoLib would call Inicializar again and recurse.
    fInicializada = true;
    fEmTransacao = true;  // so that the clear below runs its steps
    // Leaving the transaction state reads the library's idle time, which may arm the timer, and
    // blanks the messages on the owner's displays.
    DefinirEmTransacao(false);
    fVersaoLib.clear();
    const std::string versao = VersaoLib();
    // The comparison is numeric, group by group. If the version query brought no text, the empty
    // string counts as 0 in each group.
    if (CompararVersao(versao, kVersaoMinima) < 0)
        DispararExcecao("Biblioteca " + LibFullName() + " tem versão " + versao + ", inferior a " + kVersaoMinima);
    // A negative Ambiente leaves the library's own choice alone. EstaInstalado comes last in the
    // condition because it calls the library, and it is needed because DefinirAmbiente raises an
    // error when the library answers that it is already installed.
    if (Ambiente >= 0 && fFn->PW_iSetEnvironment && !EstaInstalado()) DefinirAmbiente(Ambiente);
    if (fFn->PW_iPPSetIdleImage) {
        // The idle message is a convenience: a PIN-pad that is absent or refuses it must not make
        // the initialisation fail, so the exception is dropped.
        try {
            std::string msg = pdv::Trim(MensagemPinPad), imagem;
            // A text of exactly eight characters is taken as the name of an image in the PIN-pad,
            // the length by which ObterListaImagensPinPad splits names. With MensagemPinPad set to
            // "LOGO0001" the image is LOGO0001, and the message falls back to the default below.
            if (pdv::Utf8Length(msg) == 8) {
                imagem = msg;
                msg.clear();
            }
            if (msg.empty())
                msg = pdv::PadRight(fSoftwareHouse, 16, ' ', true) +
                      pdv::PadRight(fNomeAplicacao + " " + fVersaoAplicacao, 16, ' ', true);
            DefinirMensagemPinPad(msg, imagem);
        } catch (const std::exception&) {
        }
    }
}

// Reverses Inicializar and does nothing when the library is not initialised. The timer stops
// first, so no idle call can reach a library that is gone, and PW_End has to run before
// DescarregarDLL clears its pointer.
void TKitTEFPGWebAPI::DesInicializar()
{
    if (!fInicializada) return;
    GravarLog("TKitTEFPGWebAPI.DesInicializar");
    fTimerOcioso->stop();
    if (fFn->PW_End) fFn->PW_End();
    fVersaoLib.clear();
    DescarregarDLL();
    // While the library is in use this variable holds False, written by Inicializar; on the way
    // out it takes the value of the owner's setting.
    DefinirVariavel("PGWebLibPermiteAtualiza", SimNao(AtualizaPGWebLibAutomaticamente));
    fInicializada = false;
}

// Asking for the version costs a whole PWOPER_VERSION transaction, so the answer is kept until the
// library is initialised or closed again. The first call initialises the library if need be. While
// a transaction is open and no version is kept, it raises the error of IniciarTransacao, and the
// query replaces the contents of fDadosDaTransacao.
std::string TKitTEFPGWebAPI::VersaoLib()
{
    if (fVersaoLib.empty()) {
        if (!fInicializada) Inicializar();
        IniciarTransacao(PWOPER_VERSION);
        ExecutarTransacao();
        fVersaoLib = fDadosDaTransacao.ValueInfo(PWINFO_RESULTMSG);
    }
    return fVersaoLib;
}

// Looks at the second character of the last version group: a 9 there means no protection. "4.1.19"
// gives false and "4.1.20" gives true. A last group of one character, as in "4.1.9", has no second
// character and gives true.
bool TKitTEFPGWebAPI::TemProtecaoNaVersao(const std::string& versao)
{
    const size_t p = versao.rfind('.');
    const std::string ultimo = p == std::string::npos ? versao : versao.substr(p + 1);
    return !(ultimo.size() >= 2 && ultimo[1] == '9');
}

bool TKitTEFPGWebAPI::TemProtecao() { return TemProtecaoNaVersao(VersaoLib()); }

// Probes the library by opening a null transaction and aborting it. PWRET_NOTINST alone means not
// installed; other codes, errors included, count as installed. The probe bypasses
// IniciarTransacao, so fEmTransacao and fDadosDaTransacao are left untouched.
bool TKitTEFPGWebAPI::EstaInstalado()
{
    VerificarCarregada();
    GravarLog("GetEstaInstalado");
    GravarLog("  PW_iNewTransac( " + NomePWOPER(PWOPER_NULL) + " )");
    const int16_t r = fFn->PW_iNewTransac(PWOPER_NULL);
    GravarLog("    " + NomePWRET(r));
    GravarLog("  PW_iPPAbort");
    const int16_t a = fFn->PW_iPPAbort();
    GravarLog("    " + NomePWRET(a));
    return r != PWRET_NOTINST;
}

// The environment can be chosen only before the installation: the library answers PWRET_INVCALL
// afterwards, which becomes an exception here. Inicializar therefore asks EstaInstalado first.
void TKitTEFPGWebAPI::DefinirAmbiente(int16_t A)
{
    if (!fFn->PW_iSetEnvironment) DispararExcecao("Essa versão da biblioteca não possui o método PW_iSetEnvironment");
    GravarLog("PW_iSetEnvironment( " + std::to_string(A) + " )");
    const int16_t r = fFn->PW_iSetEnvironment(uint16_t(A));
    GravarLog("  " + NomePWRET(r));
    if (r == PWRET_OK) return;
    if (r == PWRET_NOTINST || r == PWRET_DLLNOTINIT) DispararExcecao("Biblioteca PGWebLib não foi inicializada");
    if (r == PWRET_INVCALL) DispararExcecao("Biblioteca PGWebLib já foi Instalada");
    DispararExcecao(NomePWRET(r));
}

// ---- idle processing --------------------------------------------------------------

int64_t TKitTEFPGWebAPI::IntervaloOcioso(TDateTime agora, TDateTime momento)
{
    // A moment that has come or passed gives -1. Otherwise the difference, counted in days,
    // becomes milliseconds with 0.5 added for rounding: 90 seconds ahead gives 90000, while an
    // hour ahead gives 3600000 and is cut to 300000.
    if (agora >= momento) return -1;
    const int64_t ms = int64_t((momento - agora) * 86400000.0 + 0.5);
    return std::min<int64_t>(ms, 300000);
}

int TKitTEFPGWebAPI::IntervaloTimerOcioso() const { return fTimerOcioso->interval(); }
bool TKitTEFPGWebAPI::TimerOciosoAtivo() const { return fTimerOcioso->isActive(); }

// Plans the next idle call from a text of twelve digits, year to second in pairs. In this century
// "250131143000" means 31 January 2025, 14:30:00. Without a text it asks the library. A malformed
// text or an impossible date is ignored, and the present plan stays in force.
void TKitTEFPGWebAPI::AjustarTempoOcioso(const std::string& Texto)
{
    const TDateTime agora = pdv::Now();
    // A known moment that still lies ahead is enough, which spares a query to the library each
    // time a transaction ends.
    if (Texto.empty() && fTempoOcioso != 0 && fTempoOcioso > agora) return;
    const std::string t = Texto.empty() ? (fCarregada ? pdv::Trim(ObterInfo(PWINFO_IDLEPROCTIME)) : std::string()) : Texto;
    // Digits are checked here because the conversion below subtracts '0' from each character
    // without looking at it. Characters after the twelfth are ignored.
    if (t.size() < 12 || pdv::OnlyNumber(t.substr(0, 12)).size() != 12) return;
    auto par = [&](size_t i) { return (t[i] - '0') * 10 + (t[i + 1] - '0'); };
    const int ano = SeculoAtual() + par(0), mes = par(2), dia = par(4), h = par(6), n = par(8), s = par(10);
    if (!DataValida(ano, mes, dia) || h > 23 || n > 59 || s > 59) return;
    const TDateTime momento = pdv::EncodeDateTime(ano, mes, dia, h, n, s);
    const int64_t ms = IntervaloOcioso(agora, momento);
    if (ms < 0) {
        // The moment has already passed, so the idle work is done now. The past moment is still
        // stored below, which makes the next call without a text ask the library again.
        ProcessarOcioso();
    } else if (momento != fTempoOcioso) {
        // Restarted only for a new moment. Since the interval is capped at five minutes,
        // restarting for the same distant moment would keep pushing the call back.
        fTimerOcioso->stop();
        fTimerOcioso->setInterval(int(ms));
        fTimerOcioso->start();
    }
    fTempoOcioso = momento;
}

// Runs the library's idle work once and does not arm the timer again; AjustarTempoOcioso does
// that. Without an initialised library it only stops the timer.
void TKitTEFPGWebAPI::ProcessarOcioso()
{
    fTimerOcioso->stop();
    if (!fInicializada || !fFn->PW_iIdleProc) return;
    GravarLog("PW_iIdleProc");
    const int16_t r = fFn->PW_iIdleProc();
    GravarLog("  " + NomePWRET(r));
}

// ---- transaction ------------------------------------------------------------------

std::string TKitTEFPGWebAPI::ObterInfo(uint16_t iINFO)
{
    // Reads one result from the library as UTF-8 text. The value goes to the log through
    // ValorParaLog, so card numbers and secrets are masked there while the caller receives the
    // full value.
    VerificarCarregada();
    GravarLog("PW_iGetResult( " + NomePWINFO(iINFO) + " )");
    // The buffer is zeroed and the read is bounded by its size, so an answer without a terminator
    // cannot lead past the end.
    std::vector<char> buf(10240, '\0');
    const int16_t r = fFn->PW_iGetResult(iINFO, buf.data(), uint32_t(buf.size()));
    if (r == PWRET_OK) {
        const std::string v = DeANSI(std::string_view(buf.data(), strnlen(buf.data(), buf.size())));
        GravarLog("  " + ValorParaLog(iINFO, v), true);
        return v;
    }
    GravarLog("  " + NomePWRET(r));
    // PWRET_NODATA is an ordinary empty answer, while the other codes throw. Code that has to go
    // on when a value cannot be read must catch the exception or, like ObterDadosDaTransacao, call
    // PW_iGetResult itself.
    switch (r) {
    case PWRET_NOTINST: DispararExcecao("É necessário efetuar uma transação de Instalação");
    case PWRET_TRNNOTINIT: DispararExcecao("Não foi iniciada uma Transação");
    case PWRET_DLLNOTINIT: DispararExcecao("Biblioteca PGWebLib não foi inicializada");
    case PWRET_BUFOVFLW: DispararExcecao("O valor da informação solicitada não cabe no Buffer alocado");
    case PWRET_NODATA: return {};
    default: DispararExcecao(NomePWRET(r));
    }
}

// Acts on a change of state only. Entering a transaction clears the data of the previous one;
// leaving keeps the data, so the owner can read the result afterwards. The flag changes before the
// owner's handler is called, so the handler already sees the new state.
void TKitTEFPGWebAPI::DefinirEmTransacao(bool v)
{
    if (!fInicializada || v == fEmTransacao) return;
    fEmTransacao = v;
    if (v) {
        fDadosDaTransacao.Clear();
        fUsouPinPad = false;
    } else {
        AjustarTempoOcioso();
        if (OnExibeMensagem) OnExibeMensagem("", TKitTEFPGWebAPITerminalMensagem::tmTodas, -1);
    }
}

// Adds up distinct powers of two, so the sum is a bit mask in which 4 is always present. With
// cash-out and discount supported and the other features off it is 4 + 1 + 2 = 7. A property must
// keep its own power, or two features would become indistinguishable.
uint32_t TKitTEFPGWebAPI::CalcularCapacidadesAutomacao() const
{
    uint32_t c = 4;
    if (SuportaSaque) c += 1;
    if (SuportaDesconto) c += 2;
    if (SuportaViasDiferenciadas) c += 8;
    if (ImprimeViaClienteReduzida) c += 16;
    if (UtilizaSaldoTotalVoucher) c += 32;
    if (RemocaoCartaoPinPad) c += 64;
    if (ExibeMensagemCheckout) c += 128;
    if (ExibicaoQRCode != TKitTEFPGWebAPIExibicaoQRCode::qreNaoSuportado) c += 256;
    return c;
}

// Opens a transaction and sends its parameters: first the mandatory ones, then those queued in
// fParametrosAdicionais, then the extras of this call. PW_iNewTransac has to come first, because
// the library accepts parameters only for an open transaction. A second start while one is open is
// refused.
void TKitTEFPGWebAPI::IniciarTransacao(uint8_t iOPER, const std::vector<std::string>* extras)
{
    VerificarCarregada();
    if (fEmTransacao) DispararExcecao("Já foi iniciada uma Transação");
    GravarLog("PW_iNewTransac( " + NomePWOPER(iOPER) + " )");
    const int16_t r = fFn->PW_iNewTransac(iOPER);
    GravarLog("  " + NomePWRET(r));
    if (r != PWRET_OK) {
        // The queue was meant for the operation that has just been refused, so it is emptied and
        // does not slip into the next one.
        fParametrosAdicionais.Clear();
        if (r == PWRET_NOTINST) DispararExcecao("É necessário efetuar uma transação de Instalação");
        if (r == PWRET_DLLNOTINIT) DispararExcecao("Biblioteca PGWebLib não foi inicializada");
        DispararSeHouver(ObterUltimoRetorno());
        return;
    }
    DefinirEmTransacao(true);
    try {
        AdicionarDadosObrigatorios();
        // The queue is copied and emptied before its lines are sent, so they serve this
        // transaction only, even when one of them is refused.
        const std::vector<std::string> fila = fParametrosAdicionais.Linhas();
        fParametrosAdicionais.Clear();
        for (const auto& l : fila) AdicionarParametro(l);
        if (extras)
            for (const auto& l : *extras) AdicionarParametro(l);
    } catch (const std::exception& e) {
        fParametrosAdicionais.Clear();
        // The first error is the one to report. Its text is saved before the undo, and a failure
        // of the undo is swallowed so that it cannot take its place.
        const std::string msg = e.what();
        try {
            EstornarTransacaoEmAndamento();
        } catch (...) {
        }
        throw EKitTEFPayGoWeb(msg);
    }
}

// Identifies the application to the library and declares what it can do. IniciarTransacao calls it
// for each transaction it opens, so a change of these properties takes effect with the next one.
void TKitTEFPGWebAPI::AdicionarDadosObrigatorios()
{
    GravarLog("TKitTEFPGWebAPI.AdicionarDadosObrigatorios");
    AdicionarParametro(PWINFO_AUTNAME, fNomeAplicacao);
    AdicionarParametro(PWINFO_AUTVER, fVersaoAplicacao);
    AdicionarParametro(PWINFO_AUTDEV, fSoftwareHouse);
    AdicionarParametro(PWINFO_AUTCAP, std::to_string(CalcularCapacidadesAutomacao()));
    AdicionarParametro(PWINFO_MERCHADDDATA4, "KitTEFPGWebAPI 1.0.1");
    // "2" asks for the QR code on the checkout and "1" for the PIN-pad. With the remaining values
    // of ExibicaoQRCode no preference is sent.
    if (ExibicaoQRCode == TKitTEFPGWebAPIExibicaoQRCode::qreExibirNoCheckOut) AdicionarParametro(PWINFO_DSPQRPREF, "2");
    else if (ExibicaoQRCode == TKitTEFPGWebAPIExibicaoQRCode::qreExibirNoPinPad) AdicionarParametro(PWINFO_DSPQRPREF, "1");
}

// Sends one parameter in Windows-1252. Both the log line and the error text use ValorParaLog,
// because an exception message can reach a screen or a log as well.
void TKitTEFPGWebAPI::AdicionarParametro(uint16_t iINFO, const std::string& AValor)
{
    VerificarCarregada();
    GravarLog("PW_iAddParam( " + NomePWINFO(iINFO) + ", " + ValorParaLog(iINFO, AValor) + " )");
    const int16_t r = fFn->PW_iAddParam(iINFO, ParaANSI(AValor).c_str());
    GravarLog("  " + NomePWRET(r));
    if (r == PWRET_OK) return;
    switch (r) {
    case PWRET_INVPARAM:
        DispararExcecao("Valor " + ValorParaLog(iINFO, AValor) + " Inválido para parâmetro " + NomePWINFO(iINFO));
    case PWRET_NOTINST: DispararExcecao("É necessário efetuar uma transação de Instalação");
    case PWRET_TRNNOTINIT: DispararExcecao("Não foi iniciada uma Transação");
    case PWRET_DLLNOTINIT: DispararExcecao("Biblioteca PGWebLib não foi inicializada");
    // For other codes the library's own text decides: with none, the method returns normally and
    // the transaction goes on.
    default: DispararSeHouver(ObterUltimoRetorno());
    }
}

// Takes a line of the form key=value. Lines that cannot be split, or whose key is not a number
// from 0 to 65535, are skipped without an error. Without the range test the cast would wrap, and
// "70000=x" would be sent as parameter 4464.
void TKitTEFPGWebAPI::AdicionarParametro(const std::string& AKeyValueStr)
{
    std::string chave, valor;
    if (!SepararChaveValor(AKeyValueStr, chave, valor)) return;
    const int64_t n = pdv::StrToIntDef(chave, -1);
    if (n < 0 || n > 65535) return;
    AdicionarParametro(uint16_t(n), valor);
}

// Runs the open transaction to its end and returns true only for PWRET_OK. Failures inside the run
// do not escape as exceptions: they become a message to the operator and, where the library
// expects a confirmation, an undo. The results are then read, the transaction state is closed, and
// a pending transaction is settled last.
bool TKitTEFPGWebAPI::ExecutarTransacao()
{
    GravarLog("TKitTEFPGWebAPI.ExecutarTransacao");
    VerificarCarregada();
    fUltimoQRCode.clear();
    fUsouPinPad = false;
    // Starts as a failure, so an exception before the first PW_iExecTransac cannot be reported as
    // success.
    int16_t codigo = PWRET_CANCEL;
    std::string erro;
    try {
        const std::string processando = pdv::Trim(ObterInfo(PWINFO_PROCESSMSG));
        if (!processando.empty()) ExibirMensagem(processando, TKitTEFPGWebAPITerminalMensagem::tmCliente, -1);
        std::vector<TPW_GetData> dados(kPWGetDataCapacidade);
        codigo = PWRET_OK;
        // PWRET_OK means two things here. From ObterDados it says that the data was supplied, and
        // the loop goes round again; from PW_iExecTransac it says that the transaction is
        // complete, and the last branch leaves the loop. A cancellation from ObterDados ends the
        // loop through this condition.
        while (codigo == PWRET_OK || codigo == PWRET_NOTHING || codigo == PWRET_MOREDATA) {
            // The array is reused, so it is wiped before each round; otherwise texts and flags of
            // an earlier request could pass for part of the new one.
            std::memset(dados.data(), 0, dados.size() * sizeof(TPW_GetData));
            // On the way in n is the number of entries offered, and on the way out the number of
            // requests made. The clamp keeps ObterDados within the offered entries whatever the
            // library returns.
            int16_t n = kPWGetDataInformado;
            GravarLog("PW_iExecTransac()");
            codigo = fFn->PW_iExecTransac(dados.data(), &n);
            GravarLog("  " + NomePWRET(codigo) + ", NumParams: " + std::to_string(n));
            if (codigo == PWRET_MOREDATA) {
                codigo = ObterDados(dados.data(), std::clamp<int16_t>(n, 0, kPWGetDataInformado));
            } else if (codigo == PWRET_NOTHING) {
                // The library is busy and wants nothing yet; the pause keeps this loop from
                // spinning.
                Pausa(300);
            } else {
                break;
            }
        }
        if (!fUltimoQRCode.empty()) {
            // An empty text tells the owner to take the QR code off the screen. Forgetting the
            // last code lets the same one be shown again in a later run.
            fUltimoQRCode.clear();
            if (OnExibeQRCode) OnExibeQRCode("");
        }
        switch (codigo) {
        case PWRET_OK: break;
        case PWRET_NOMANDATORY: erro = "Parâmetros obrigatórios não informados"; break;
        case PWRET_DLLNOTINIT: erro = "Biblioteca PGWebLib não foi inicializada"; break;
        case PWRET_NOTINST: erro = "É necessário efetuar uma transação de Instalação"; break;
        // The cancellation text comes from the library, so the operator sees its reason and not a
        // fixed phrase. ObterInfo may throw here, and the handler below then uses the text of that
        // exception instead.
        case PWRET_CANCEL: erro = ObterInfo(PWINFO_CNCDSPMSG); break;
        case PWRET_TRNNOTINIT: erro = "Não foi iniciada uma Transação"; break;
        default: erro = ObterUltimoRetorno(); break;
        }
    } catch (const std::exception& e) {
        erro = e.what();
    }
    // Kept apart from the first block so that the undo also runs when that block ended in an
    // exception. A failure in here is logged and not passed on.
    try {
        if (!pdv::Trim(erro).empty()) {
            ExibirMensagem(erro, TKitTEFPGWebAPITerminalMensagem::tmOperador, 5000);
            const std::string pp = pdv::Trim(ObterInfo(PWINFO_CNCPPMSG));
            if (!pp.empty()) {
                GravarLog("xPW_iPPDisplay( " + pp + " )");
                GravarLog("  " + NomePWRET(fFn->PW_iPPDisplay(ParaANSI(pp).c_str())));
            }
            EstornarTransacaoEmAndamento();
            // An error text together with PWRET_OK means that something failed after the library
            // had finished, for instance in a handler of the owner. The code is changed so that
            // the method does not report success for a transaction it has just tried to undo.
            if (codigo == PWRET_OK) codigo = PWRET_INVCALL;
        }
    } catch (const std::exception& e) {
        GravarLog(std::string("  ") + e.what());
        if (codigo == PWRET_OK) codigo = PWRET_INVCALL;
    }
    // The results are read after a failure too, since they can hold the reason or the keys of a
    // pending transaction.
    try {
        ObterDadosDaTransacao();
    } catch (const std::exception& e) {
        GravarLog(std::string("  ") + e.what());
    }
    // Has to follow ObterDadosDaTransacao, which clears the data first and would wipe this entry.
    fDadosDaTransacao.SetValueInfo(PWINFO_RET, std::to_string(codigo));
    DefinirEmTransacao(false);
    // Runs after the results were read, because the keys of the pending transaction are looked up
    // there first. The transaction state is already closed, so an exception from this step does
    // not leave it open.
    if (codigo == PWRET_FROMHOSTPENDTRN) TratarTransacaoPendente();
    return codigo == PWRET_OK;
}

// Rebuilds fDadosDaTransacao from the list of results worth keeping. It calls PW_iGetResult
// directly instead of ObterInfo, because many of them may be absent and an absent one is simply
// skipped.
void TKitTEFPGWebAPI::ObterDadosDaTransacao()
{
    GravarLog("TKitTEFPGWebAPI.ObterDadosDaTransacao");
    VerificarCarregada();
    fDadosDaTransacao.Clear();
    std::vector<char> buf(10240);
    bool temOcioso = false;
    for (uint16_t info : InfosLidasAposTransacao()) {
        buf[0] = '\0';
        if (fFn->PW_iGetResult(info, buf.data(), uint32_t(buf.size())) != PWRET_OK) continue;
        std::string_view bruto(buf.data(), strnlen(buf.data(), buf.size()));
        // Card data and secrets stay out of the data kept and logged.
        std::string guardado;
        // The card number is kept in its masked form and secret values are not kept at all, so
        // whoever reads fDadosDaTransacao later does not get them.
        if (info == PWINFO_CARDFULLPAN) guardado = MascararNumeroCartao(bruto);
        else if (InfoSigilosa(info)) continue;
        else guardado = std::string(bruto);
        TKitInformacao v;
        v.SetAsBinary(guardado);
        GravarLog("  " + NomePWINFO(info) + "=" + v.AsString());
        fDadosDaTransacao.SetValueInfo(info, v.AsString());
        if (info == PWINFO_IDLEPROCTIME) temOcioso = true;
    }
    // Done after the loop because a moment already past starts PW_iIdleProc at once, which should
    // wait until the results have been read.
    if (temOcioso) AjustarTempoOcioso(pdv::Trim(fDadosDaTransacao.ValueInfo(PWINFO_IDLEPROCTIME)));
}

// Both confirmation and undo go through this call; Status makes the difference. The five texts are
// the transaction's keys in the order used by the callers here: request number, local reference,
// external reference, virtual merchant and authoriser. A transaction that is unknown or already
// settled raises an exception.
void TKitTEFPGWebAPI::FinalizarTransacao(uint32_t Status, const std::string& a, const std::string& b,
                                         const std::string& c, const std::string& d, const std::string& e)
{
    VerificarCarregada();
    GravarLog("PW_iConfirmation( " + NomePWCNF(Status) + ", " + a + ", " + b + ", " + c + ", " + d + ", " + e + " ) ");
    const int16_t r = fFn->PW_iConfirmation(Status, ParaANSI(a).c_str(), ParaANSI(b).c_str(), ParaANSI(c).c_str(),
                                            ParaANSI(d).c_str(), ParaANSI(e).c_str());
    GravarLog("  " + NomePWRET(r));
    if (r == PWRET_OK) return;
    if (r == PWRET_NOTINST) DispararExcecao("É necessário efetuar uma transação de Instalação");
    if (r == PWRET_DLLNOTINIT) DispararExcecao("Biblioteca PGWebLib não foi inicializada");
    if (r == PWRET_INVALIDTRN)
        DispararExcecao("A transação informada para confirmação não existe ou já foi confirmada anteriormente");
    DispararSeHouver(ObterUltimoRetorno());
}

// Undoes the transaction only if one is open and the library says, with PWINFO_CNFREQ equal to
// "1", that it awaits confirmation. The flag is tested first so that the library is not asked for
// results outside a transaction. The keys are read afresh from the library, because
// fDadosDaTransacao is not filled yet at this point.
void TKitTEFPGWebAPI::EstornarTransacaoEmAndamento()
{
    GravarLog("TKitTEFPGWebAPI.EstornarTransacaoEmAndamento");
    if (!fEmTransacao || pdv::Trim(ObterInfo(PWINFO_CNFREQ)) != "1") return;
    FinalizarTransacao(PWCNF_REV_ABORT, pdv::Trim(ObterInfo(PWINFO_REQNUM)), pdv::Trim(ObterInfo(PWINFO_AUTLOCREF)),
                       pdv::Trim(ObterInfo(PWINFO_AUTEXTREF)), pdv::Trim(ObterInfo(PWINFO_VIRTMERCH)),
                       pdv::Trim(ObterInfo(PWINFO_AUTHSYST)));
}

// Prefers the value collected at the end of the transaction and asks the library only when it is
// missing. That second step can throw, as ObterInfo does.
std::string TKitTEFPGWebAPI::ObterInfoPendente(uint16_t info)
{
    const std::string v = fDadosDaTransacao.ValueInfo(info);
    if (!v.empty()) return v;
    return pdv::Trim(ObterInfo(info));
}

// Settles the transaction that the library reported as pending. The owner's handler decides if
// there is one; otherwise ConfirmarTransacoesPendentesNoHost chooses between confirming and
// undoing.
void TKitTEFPGWebAPI::TratarTransacaoPendente()
{
    const std::string req = ObterInfoPendente(PWINFO_PNDREQNUM), loc = ObterInfoPendente(PWINFO_PNDAUTLOCREF),
                      ext = ObterInfoPendente(PWINFO_PNDAUTEXTREF), virt = ObterInfoPendente(PWINFO_PNDVIRTMERCH),
                      aut = ObterInfoPendente(PWINFO_PNDAUTHSYST);
    // The status is preset to confirmation, so a handler that does not touch it confirms the
    // pending transaction. A handler that sets it to 0 leaves the transaction pending, as nothing
    // is sent.
    uint32_t status = PWCNF_CNF_MANU_AUT;
    if (OnAvaliarTransacaoPendente) OnAvaliarTransacaoPendente(status, req, loc, ext, virt, aut);
    else if (!ConfirmarTransacoesPendentesNoHost) status = PWCNF_REV_MANU_AUT;
    if (status != 0) FinalizarTransacao(status, req, loc, ext, virt, aut);
}

// Stops the capture in progress on the PIN-pad. Success is returned as PWRET_CANCEL, not PWRET_OK,
// so the capture methods can pass it on and the loop of ExecutarTransacao ends as cancelled.
int16_t TKitTEFPGWebAPI::AbortarTransacao()
{
    VerificarCarregada();
    GravarLog("PW_iPPAbort");
    const int16_t r = fFn->PW_iPPAbort();
    GravarLog("  " + NomePWRET(r));
    if (r == PWRET_OK) return PWRET_CANCEL;
    if (r == PWRET_DLLNOTINIT) DispararExcecao("Biblioteca PGWebLib não foi inicializada");
    if (r == PWRET_PPCOMERR) DispararExcecao("Falha na comunicação com o PIN-pad.");
    const std::string m = ObterUltimoRetorno();
    if (pdv::Trim(m).empty()) return r;
    DispararExcecao(m);
}

// The function is optional in the library: where it is missing, the method returns without an
// error and leaves Operacoes as the caller passed it. The size of one record is passed along so
// that the library can check the layout.
void TKitTEFPGWebAPI::ObterOperacoes(uint8_t TipoOperacao, TArrPW_OperationsEx& Operacoes)
{
    VerificarCarregada();
    if (!fFn->PW_iGetOperationsEx) return;
    GravarLog("xPW_iGetOperationsEx");
    int16_t n = 11;
    const int16_t r = fFn->PW_iGetOperationsEx(TipoOperacao, Operacoes, &n, uint16_t(sizeof(TPW_OperationsEx)));
    GravarLog("  " + NomePWRET(r));
    if (r == PWRET_OK) return;
    if (r == PWRET_NOTINST) DispararExcecao("É necessário efetuar uma transação de Instalação");
    if (r == PWRET_DLLNOTINIT) DispararExcecao("Biblioteca PGWebLib não foi inicializada");
    DispararSeHouver(ObterUltimoRetorno());
}

// ---- messages to the owner -----------------------------------------------------------

void TKitTEFPGWebAPI::ExibirMensagem(const std::string& texto, TKitTEFPGWebAPITerminalMensagem t, int32_t ms)
{
    // The log receives the text as it came, with control characters translated; the handler
    // receives it without one leading carriage return, so "\rAPROVADA" is shown as "APROVADA".
    GravarLog("  OnExibeMensagem( " + texto + ", " + NomeEnum(t) + ", " + std::to_string(ms) + " )", true);
    std::string m = texto;
    if (!m.empty() && m.front() == '\r') m.erase(0, 1);
    if (OnExibeMensagem) OnExibeMensagem(m, t, ms);
}

void TKitTEFPGWebAPI::ExibirQRCode(const std::string& dados)
{
    GravarLog("  OnExibeQRCode( " + dados + " )");
    if (OnExibeQRCode) OnExibeQRCode(dados);
}

// Asks the owner whether to give up waiting. Without a handler the answer is no.
// AguardarOperacaoPinPad calls it once per round, so a slow handler slows the polling of the
// PIN-pad.
bool TKitTEFPGWebAPI::ConsultarCancelamentoPinPad(TKitTEFPGWebAPIOperacaoPinPad op)
{
    GravarLog(std::string("  OnAguardaPinPad( ") + NomeEnum(op) + " )");
    bool cancelar = false;
    if (OnAguardaPinPad) OnAguardaPinPad(op, cancelar);
    GravarLog(std::string("    Cancelado: ") + SimNao(cancelar));
    return cancelar;
}

// ---- data capture ----------------------------------------------------------------------

void TKitTEFPGWebAPI::RegistrarPWGetData(const TPW_GetData& d, int indice)
{
    // Collects the whole request in one string, so that it reaches the log as a single entry
    // instead of lines that others could interleave.
    std::string s = " PW_GetData: " + std::to_string(indice) + "\n";
    auto linha = [&](const char* nome, const std::string& v) { s += std::string("  ") + nome + ": " + v + "\n"; };
    linha("wIdentificador", NomePWINFO(d.wIdentificador));
    linha("bTipoDeDado", NomePWDAT(d.bTipoDeDado));
    linha("szPrompt", DeANSI(CampoTexto(d.szPrompt)));
    linha("bNumOpcoesMenu", std::to_string(d.bNumOpcoesMenu));
    // The count comes from the library in one byte, and the limit of 40 keeps the index inside the
    // menu tables.
    for (int i = 0; i < std::min<int>(d.bNumOpcoesMenu, 40); ++i) {
        s += "  vszTextoMenu_" + std::to_string(i) + ": " + DeANSI(CampoTexto(d.vszTextoMenu[i])) + "\n";
        s += "  vszValorMenu_" + std::to_string(i) + ": " + DeANSI(CampoTexto(d.vszValorMenu[i])) + "\n";
    }
    linha("szMascaraDeCaptura", DeANSI(CampoTexto(d.szMascaraDeCaptura)));
    linha("bTiposEntradaPermitidos", NomePWTYP(d.bTiposEntradaPermitidos));
    linha("bTamanhoMinimo", std::to_string(d.bTamanhoMinimo));
    linha("bTamanhoMaximo", std::to_string(d.bTamanhoMaximo));
    linha("ulValorMinimo", std::to_string(d.ulValorMinimo));
    linha("ulValorMaximo", std::to_string(d.ulValorMaximo));
    linha("bOcultarDadosDigitados", std::to_string(d.bOcultarDadosDigitados));
    linha("bValidacaoDado", NomePWVAL(d.bValidacaoDado));
    linha("bAceitaNulo", std::to_string(d.bAceitaNulo));
    // A suggested value for a hidden field is left out, since the log would reveal it.
    linha("szValorInicial", d.bOcultarDadosDigitados ? std::string() : DeANSI(CampoTexto(d.szValorInicial)));
    linha("bTeclasDeAtalho", std::to_string(d.bTeclasDeAtalho));
    linha("szMsgValidacao", DeANSI(CampoTexto(d.szMsgValidacao)));
    linha("szMsgConfirmacao", DeANSI(CampoTexto(d.szMsgConfirmacao)));
    linha("szMsgDadoMaior", DeANSI(CampoTexto(d.szMsgDadoMaior)));
    linha("szMsgDadoMenor", DeANSI(CampoTexto(d.szMsgDadoMenor)));
    linha("bCapturarDataVencCartao", std::to_string(d.bCapturarDataVencCartao));
    linha("ulTipoEntradaCartao", std::to_string(d.ulTipoEntradaCartao));
    linha("bItemInicial", std::to_string(d.bItemInicial));
    linha("bNumeroCapturas", std::to_string(d.bNumeroCapturas));
    linha("szMsgPrevia", DeANSI(CampoTexto(d.szMsgPrevia)));
    linha("bTipoEntradaCodigoBarras", std::to_string(d.bTipoEntradaCodigoBarras));
    linha("bOmiteMsgAlerta", std::to_string(d.bOmiteMsgAlerta));
    linha("bIniciaPelaEsquerda", std::to_string(d.bIniciaPelaEsquerda));
    linha("bNotificarCancelamento", std::to_string(d.bNotificarCancelamento));
    linha("bAlinhaPelaDireita", std::to_string(d.bAlinhaPelaDireita));
    s.pop_back();
    GravarLog(s, true);
}

// Answers the library's requests one after another. PreencherDadoAutomatico tries first without
// asking anyone; otherwise the data type selects a menu, a question or a PIN-pad operation. The
// first code other than PWRET_OK stops both loops and goes back to ExecutarTransacao. An exception
// also ends the run there and is shown as the error text.
int16_t TKitTEFPGWebAPI::ObterDados(TPW_GetData* dados, int16_t count)
{
    GravarLog("TKitTEFPGWebAPI.ObterDados( " + std::to_string(count) + " )");
    int16_t r = PWRET_OK;
    for (int i = 0; r == PWRET_OK && i < count; ++i) {
        const TPW_GetData& d = dados[i];
        RegistrarPWGetData(d, i);
        if (PreencherDadoAutomatico(d)) continue;
        const std::string previa = pdv::Trim(DeANSI(CampoTexto(d.szMsgPrevia)));
        if (!previa.empty()) ExibirMensagem(previa, TKitTEFPGWebAPITerminalMensagem::tmOperador, 5000);
        // A count of 0 means one capture, so the request is still handled once.
        const int vezes = std::max<int>(d.bNumeroCapturas, 1);
        for (int k = 1; k <= vezes && r == PWRET_OK; ++k) {
            GravarLog("   Loop:" + std::to_string(k) + ", TipoDeDado:" + NomePWDAT(d.bTipoDeDado));
            using O = TKitTEFPGWebAPIOperacaoPinPad;
            // The PIN-pad functions take the position of the request in the array, not its
            // identifier, so i must stay the index that the library itself used.
            const uint16_t idx = uint16_t(i);
            switch (d.bTipoDeDado) {
            case 0: break;
            case PWDAT_MENU: r = CapturarMenu(d); break;
            case PWDAT_TYPED:
            case PWDAT_USERAUTH: {
                std::string resp;
                if (!PerguntarCampo(PreencherDefinicaoCampo(d), resp)) {
                    r = PWRET_CANCEL;
                    break;
                }
                // The operator may type the document with its punctuation, but the library
                // receives digits only.
                if (d.wIdentificador == PWINFO_MERCHCNPJCPF) resp = pdv::OnlyNumber(resp);
                AdicionarParametro(d.wIdentificador, resp);
                break;
            }
            case PWDAT_CARDINF: r = CapturarCartao(d, idx); break;
            case PWDAT_PPENTRY: r = RealizarOperacaoPinPad(d, idx, O::ppGetData); break;
            case PWDAT_PPENCPIN: r = RealizarOperacaoPinPad(d, idx, O::ppGetPIN); break;
            case PWDAT_CARDOFF: r = RealizarOperacaoPinPad(d, idx, O::ppGoOnChip); break;
            case PWDAT_CARDONL: r = RealizarOperacaoPinPad(d, idx, O::ppFinishChip); break;
            case PWDAT_PPCONF: r = RealizarOperacaoPinPad(d, idx, O::ppConfirmData); break;
            case PWDAT_BARCODE: {
                std::string resp;
                if (!PerguntarCampo(PreencherDefinicaoCampo(d), resp)) {
                    r = PWRET_CANCEL;
                    break;
                }
                // A barcode is answered with two parameters, the code itself and the way it was
                // entered, and not under the identifier of the request.
                AdicionarParametro(PWINFO_BARCODE, resp);
                AdicionarParametro(PWINFO_BARCODENTMODE, std::to_string(d.bTipoEntradaCodigoBarras));
                break;
            }
            case PWDAT_PPREMCRD:
                // The text to remove the card appears only if a PIN-pad operation ran earlier in
                // this transaction.
                if (fUsouPinPad) {
                    ExibirMensagem("REMOVER O CARTAO", TKitTEFPGWebAPITerminalMensagem::tmTodas, -1);
                    fUsouPinPad = false;
                }
                r = RealizarOperacaoPinPad(d, idx, O::ppRemoveCard);
                break;
            case PWDAT_PPGENCMD: r = RealizarOperacaoPinPad(d, idx, O::ppGenericCMD); break;
            case PWDAT_PPDATAPOSCNF: r = RealizarOperacaoPinPad(d, idx, O::ppDataConfirmation); break;
            case PWDAT_DSPCHECKOUT: r = CapturarQRCodeEAguardar(d, false); break;
            case PWDAT_TSTKEY: r = RealizarOperacaoPinPad(d, idx, O::ppTestKey); break;
            case PWDAT_DSPQRCODE: r = CapturarQRCodeEAguardar(d, true); break;
            // An unknown type cannot be answered, and going on would leave the library without its
            // data, so the transaction is stopped.
            default: DispararExcecao("Não sei tratar Tipo de Dado: " + std::to_string(d.bTipoDeDado));
            }
        }
    }
    return r;
}

// Supplies data without asking the operator: first from a line in fParametrosAdicionais with the
// same identifier, then from the properties set by the owner. It returns false when there is
// nothing to supply, and the question is then asked. Card and PIN-pad requests are not answered
// here.
bool TKitTEFPGWebAPI::PreencherDadoAutomatico(const TPW_GetData& d)
{
    if (d.bTipoDeDado != PWDAT_MENU && d.bTipoDeDado != PWDAT_TYPED && d.bTipoDeDado != PWDAT_USERAUTH) return false;
    // The equals sign belongs to the prefix compared, so identifier 2 does not match a line
    // starting with "27=".
    const std::string nome = std::to_string(d.wIdentificador) + "=";
    std::string resposta;
    bool achou = false;
    for (const std::string& l : fParametrosAdicionais.Linhas()) {
        if (l.compare(0, nome.size(), nome) != 0) continue;
        std::string c;
        if (!SepararChaveValor(l, c, resposta))
            DispararExcecao("ParametrosAdicionais: Valor " + l + " é inválido para " + NomePWINFO(d.wIdentificador));
        achou = true;
        break;
    }
    if (!achou) {
        switch (d.wIdentificador) {
        case PWINFO_POSID: resposta = fPontoCaptura; break;
        case PWINFO_DESTTCPIP:
            if (!fEnderecoIP.empty()) {
                // The default port is stored in the property itself, so it also holds for later
                // requests.
                if (fPortaTCP.empty()) fPortaTCP = "17502";
                resposta = fEnderecoIP + ":" + fPortaTCP;
            }
            break;
        case PWINFO_MERCHCNPJCPF: resposta = pdv::OnlyNumber(fCNPJEstabelecimento); break;
        case PWINFO_MERCHNAMEPDC: resposta = fNomeEstabelecimento; break;
        case PWINFO_USINGPINPAD: resposta = PortaPinPad >= 0 ? "1" : "0"; break;
        case PWINFO_PPCOMMPORT: resposta = std::to_string(PortaPinPad); break;
        default: break;
        }
    }
    // An empty answer counts as none, even when a matching line was found, and the operator is
    // asked.
    if (resposta.empty()) return false;
    GravarLog("  ParametrosAdicionais");
    const int n = std::min<int>(d.bNumOpcoesMenu, 40);
    // For a menu, the value must be one of those the library offered. A wrong one raises an
    // exception here, with the name of the parameter, instead of being sent.
    if (n > 0) {
        bool valido = false;
        for (int i = 0; i < n && !valido; ++i) valido = DeANSI(CampoTexto(d.vszValorMenu[i])) == resposta;
        if (!valido)
            DispararExcecao("ParametrosAdicionais: Valor " + resposta + " é inválido para " + NomePWINFO(d.wIdentificador));
    }
    AdicionarParametro(d.wIdentificador, resposta);
    return true;
}

// Translates the library's record into the form that the owner's question receives: texts trimmed
// and in UTF-8, flags true only for the value 1. Values outside the known ranges are brought back,
// entry types to 7 at most and an unknown validation to 0.
TKitTEFPGWebAPIDefinicaoCampo TKitTEFPGWebAPI::PreencherDefinicaoCampo(const TPW_GetData& d) const
{
    TKitTEFPGWebAPIDefinicaoCampo c;
    c.Identificador = d.wIdentificador;
    c.Titulo = pdv::Trim(DeANSI(CampoTexto(d.szPrompt)));
    c.MascaraDeCaptura = pdv::Trim(DeANSI(CampoTexto(d.szMascaraDeCaptura)));
    c.TiposEntradaPermitidos = std::min<uint8_t>(d.bTiposEntradaPermitidos, 7);
    c.TamanhoMinimo = d.bTamanhoMinimo;
    c.TamanhoMaximo = d.bTamanhoMaximo;
    c.ValorMinimo = d.ulValorMinimo;
    c.ValorMaximo = d.ulValorMaximo;
    c.OcultarDadosDigitados = d.bOcultarDadosDigitados == 1;
    c.ValidacaoDado = d.bValidacaoDado > 6 ? 0 : d.bValidacaoDado;
    c.AceitaNulo = d.bAceitaNulo == 1;
    c.ValorInicial = pdv::Trim(DeANSI(CampoTexto(d.szValorInicial)));
    c.bTeclasDeAtalho = d.bTeclasDeAtalho == 1;
    c.MsgValidacao = pdv::Trim(DeANSI(CampoTexto(d.szMsgValidacao)));
    c.MsgConfirmacao = pdv::Trim(DeANSI(CampoTexto(d.szMsgConfirmacao)));
    c.MsgDadoMaior = pdv::Trim(DeANSI(CampoTexto(d.szMsgDadoMaior)));
    c.MsgDadoMenor = pdv::Trim(DeANSI(CampoTexto(d.szMsgDadoMenor)));
    c.TipoEntradaCodigoBarras = d.bTipoEntradaCodigoBarras;
    c.OmiteMsgAlerta = d.bOmiteMsgAlerta == 1;
    // The codes 100 to 102 lie above the library's range of 0 to 6 and tell the owner's handler
    // which special field is asked. ValidarRespostaCampo has no case for them, so they get its
    // default checks. The two password fields are also forced to hide what is typed, whatever the
    // library requested.
    if (d.wIdentificador == PWINFO_INSTALLMENTS) {
        c.ValidacaoDado = 102;
    } else if (d.wIdentificador == PWINFO_AUTHMNGTUSER) {
        c.ValidacaoDado = 100;
        c.TiposEntradaPermitidos = 7;
        c.OcultarDadosDigitados = true;
        if (c.Titulo.empty()) c.Titulo = "INFORME A SENHA DO GERENTE";
    } else if (d.wIdentificador == PWINFO_AUTHTECHUSER) {
        c.ValidacaoDado = 101;
        c.TiposEntradaPermitidos = 7;
        c.OcultarDadosDigitados = true;
        if (c.Titulo.empty()) c.Titulo = "INFORME A SENHA TÉCNICA";
    }
    return c;
}

// Shows the options and sends the value that belongs to the chosen one, not its text. OnExibeMenu
// is called without a test, because Inicializar refuses to start without it.
int16_t TKitTEFPGWebAPI::CapturarMenu(const TPW_GetData& d)
{
    const int n = std::min<int>(d.bNumOpcoesMenu, 40);
    std::vector<std::string> opcoes;
    for (int i = 0; i < n; ++i) {
        std::string t = pdv::Trim(DeANSI(CampoTexto(d.vszTextoMenu[i])));
        // With shortcut keys the options are numbered from 1, while the index that the handler
        // returns counts from 0: the line "1 - ..." is item 0.
        if (d.bTeclasDeAtalho == 1) t = std::to_string(i + 1) + " - " + t;
        opcoes.push_back(std::move(t));
    }
    // The handler receives the library's initial item as the selection to start from, so a handler
    // that leaves it unchanged accepts the default.
    int32_t item = d.bItemInicial;
    bool cancelado = false;
    const std::string titulo = pdv::Trim(DeANSI(CampoTexto(d.szPrompt)));
    GravarLog("  OnExibeMenu( " + titulo + " )");
    OnExibeMenu(titulo, opcoes, item, cancelado);
    GravarLog("    Resposta: " + std::to_string(item) + ", Cancelado: " + SimNao(cancelado));
    // An index outside the list counts as a cancellation; this also protects the access to
    // vszValorMenu below. With no options, any answer cancels.
    if (item < 0 || item >= n) cancelado = true;
    if (cancelado) return PWRET_CANCEL;
    AdicionarParametro(d.wIdentificador, DeANSI(CampoTexto(d.vszValorMenu[item])));
    return PWRET_OK;
}

// Repeats the question until the answer is accepted or the operator cancels, and returns false
// only for the cancellation. The handler may set validado itself, and its answer is then taken as
// it is, untrimmed and without the checks below.
bool TKitTEFPGWebAPI::PerguntarCampo(const TKitTEFPGWebAPIDefinicaoCampo& def0, std::string& resposta)
{
    // A working copy, because double typing changes the title; def0 keeps the original texts for
    // starting over.
    TKitTEFPGWebAPIDefinicaoCampo def = def0;
    resposta = def.ValorInicial;
    bool validado = false, cancelado = false;
    bool temPrimeira = false;
    std::string primeira;
    // Either sign is enough to hide the answer in the log: the field hides its typing, or its
    // identifier is a secret one.
    const bool sigilo = def.OcultarDadosDigitados || InfoSigilosa(def.Identificador);
    while (!validado && !cancelado) {
        GravarLog("  OnObtemCampo");
        OnObtemCampo(def, resposta, validado, cancelado);
        GravarLog("    Resposta: " + (sigilo ? std::string(pdv::Utf8Length(resposta), '*') : ValorParaLog(def.Identificador, resposta)) +
                  ", Valido: " + SimNao(validado) + ", Cancelado: " + SimNao(cancelado));
        if (validado || cancelado) break;
        resposta = pdv::Trim(resposta);
        std::string msg;
        if (def.ValidacaoDado == PWVAL_DuplaDigitacao) {
            // The first typing is only stored. The title changes to the confirmation text and the
            // loop asks again; the second typing is then compared with the stored one, so 1234
            // followed by 1234 is accepted.
            if (!temPrimeira) {
                temPrimeira = true;
                primeira = resposta;
                def.Titulo = def0.MsgConfirmacao;
                resposta = def.ValorInicial;
                continue;
            }
            msg = primeira == resposta ? std::string() : def.MsgValidacao;
            if (!msg.empty()) {
                // Both typings again, from the first prompt.
                temPrimeira = false;
                def.Titulo = def0.Titulo;
            }
        } else {
            msg = ValidarRespostaCampo(resposta, def);
        }
        validado = msg.empty();
        if (!validado) {
            if (!def.OmiteMsgAlerta) ExibirMensagem(msg, TKitTEFPGWebAPITerminalMensagem::tmOperador, 5000);
            // The rejected text is replaced by the initial value, so the operator does not start
            // from the wrong answer.
            resposta = def.ValorInicial;
        }
    }
    return !cancelado;
}

// Checks a typed answer against the rule of its field. An empty result accepts the answer; any
// other result is the message to show. For the document, date and check-digit rules AResposta is
// also reduced to digits, and it is this form that goes to the library.
std::string TKitTEFPGWebAPI::ValidarRespostaCampo(std::string& AResposta, const TKitTEFPGWebAPIDefinicaoCampo& def) const
{
    std::string msg = pdv::Trim(def.MsgValidacao);
    bool valido = true;
    switch (def.ValidacaoDado) {
    case PWVAL_Modulo10:
        AResposta = pdv::OnlyNumber(AResposta);
        valido = Modulo10Valido(AResposta);
        break;
    case PWVAL_CPF_CNPJ:
        AResposta = pdv::OnlyNumber(AResposta);
        // The length decides between the two documents: up to 11 digits are checked as a CPF, more
        // as a CNPJ.
        valido = AResposta.size() <= 11 ? pdv::ValidarCPFDoc(AResposta).empty() : pdv::ValidarCNPJDoc(AResposta).empty();
        break;
    case PWVAL_MMAA:
        AResposta = pdv::OnlyNumber(AResposta);
        // Month before year: "0827" is tested as 1 August of year 27 of this century, and "1327"
        // fails because there is no month 13. The length is tested first, so stoi always gets two
        // digits.
        valido = AResposta.size() == 4 &&
                 DataValida(SeculoAtual() + std::stoi(AResposta.substr(2, 2)), std::stoi(AResposta.substr(0, 2)), 1);
        break;
    case PWVAL_DDMMAA:
        AResposta = pdv::OnlyNumber(AResposta);
        // Day, month and year: "310225" is refused because February has no day 31.
        valido = AResposta.size() == 6 && DataValida(SeculoAtual() + std::stoi(AResposta.substr(4, 2)),
                                                     std::stoi(AResposta.substr(2, 2)), std::stoi(AResposta.substr(0, 2)));
        break;
    default:
        valido = !(def.ValidacaoDado == PWVAL_NaoVazio && AResposta.empty());
        // A limit of 0 means that there is none. With a minimum of 2 and a maximum of 12, "15"
        // fails with the text for a value too high and "1" with the one for a value too low. A
        // text that is not a number counts as -1 and so fails a minimum. The limits apply only
        // when digits are the sole entry type allowed.
        if (valido && def.TiposEntradaPermitidos == PWTYP_Numerico) {
            const int64_t n = pdv::StrToIntDef(AResposta, -1);
            if (def.ValorMaximo != 0 && n > int64_t(def.ValorMaximo)) {
                msg = pdv::Trim(def.MsgDadoMaior);
                valido = false;
            } else if (def.ValorMinimo != 0 && n < int64_t(def.ValorMinimo)) {
                msg = pdv::Trim(def.MsgDadoMenor);
                valido = false;
            }
        }
        break;
    }
    return valido ? std::string() : msg;
}

// Chooses between the PIN-pad and typing. Entry type 1 goes straight to typing. Otherwise the card
// is read first, and PWRET_FALLBACK leads to typing. After a cancelled reading, typing is offered
// only if the owner allows it and the entry type is not 2.
int16_t TKitTEFPGWebAPI::CapturarCartao(const TPW_GetData& d, uint16_t indice)
{
    using O = TKitTEFPGWebAPIOperacaoPinPad;
    if (d.ulTipoEntradaCartao == 1) return CapturarCartaoDigitado(d);
    const int16_t r = RealizarOperacaoPinPad(d, indice, O::ppGetCard);
    if (r == PWRET_FALLBACK) return CapturarCartaoDigitado(d);
    if (d.ulTipoEntradaCartao != 2 && r == PWRET_CANCEL && PerguntarCartaoDigitadoAposCancelarLeitura)
        return CapturarCartaoDigitado(d);
    return r;
}

int16_t TKitTEFPGWebAPI::CapturarCartaoDigitado(const TPW_GetData& d0)
{
    // A copy, because the request belongs to the library's array and the entry type is filled in
    // when it is missing.
    TPW_GetData d = d0;
    if (d.bTiposEntradaPermitidos == 0) d.bTiposEntradaPermitidos = PWTYP_Numerico;
    TKitTEFPGWebAPIDefinicaoCampo def = PreencherDefinicaoCampo(d);
    // The identifier of the card number replaces that of the request, so PerguntarCampo masks the
    // answer in the log.
    def.Identificador = PWINFO_CARDFULLPAN;
    std::string pan;
    if (!PerguntarCampo(def, pan)) return PWRET_CANCEL;
    AdicionarParametro(PWINFO_CARDFULLPAN, pan);
    // The expiry date is asked when this flag is 0. If the operator cancels that question, the
    // whole capture is cancelled, although the card number has already been sent.
    if (d.bCapturarDataVencCartao == 0) {
        TKitTEFPGWebAPIDefinicaoCampo v = PreencherDefinicaoCampo(d);
        v.Identificador = PWINFO_CARDEXPDATE;
        // The definition was built from the card request, so title, mask, rule and initial value
        // are replaced; otherwise the date would be asked and checked like a card number.
        v.Titulo = "VENCIMENTO CARTAO";
        v.MascaraDeCaptura = "@@/@@";
        v.ValidacaoDado = PWVAL_MMAA;
        v.ValorInicial.clear();
        std::string validade;
        if (!PerguntarCampo(v, validade)) return PWRET_CANCEL;
        // The mask can leave a slash in the answer: "12/27" is sent as "1227".
        AdicionarParametro(PWINFO_CARDEXPDATE, pdv::OnlyNumber(validade));
    }
    return PWRET_OK;
}

// Keeps the customer informed while the library waits for an outside event, such as the payment of
// a QR code. It handles one round: either the owner cancels, or an empty answer goes back and the
// loop of ExecutarTransacao continues.
int16_t TKitTEFPGWebAPI::CapturarQRCodeEAguardar(const TPW_GetData& d, bool qr)
{
    if (qr) {
        const std::string dados = ObterInfo(PWINFO_AUTHPOSQRCODE);
        // The library may ask for the same code in many rounds, so it is passed to the owner only
        // when it differs from the last one shown.
        if (dados != fUltimoQRCode) {
            fUltimoQRCode = dados;
            ExibirQRCode(dados);
        }
    }
    const std::string prompt = pdv::Trim(DeANSI(CampoTexto(d.szPrompt)));
    if (!prompt.empty()) ExibirMensagem(prompt, TKitTEFPGWebAPITerminalMensagem::tmCliente, -1);
    if (ConsultarCancelamentoPinPad(TKitTEFPGWebAPIOperacaoPinPad::ppLerQRCode)) return AbortarTransacao();
    // The request still needs an answer under its own identifier, even though there is no value to
    // give.
    AdicionarParametro(d.wIdentificador, "");
    return PWRET_OK;
}

// ---- PIN-pad --------------------------------------------------------------------------

int16_t TKitTEFPGWebAPI::RealizarOperacaoPinPad(const TPW_GetData&, uint16_t indice, TKitTEFPGWebAPIOperacaoPinPad op)
{
    using O = TKitTEFPGWebAPIOperacaoPinPad;
    VerificarCarregada();
    // Remembered so that ObterDados knows, when card removal is requested, that the PIN-pad was in
    // use.
    fUsouPinPad = true;
    // If an optional function is missing from the loaded library, chamar does not touch r and the
    // operation counts as cancelled.
    int16_t r = PWRET_CANCEL;
    auto chamar = [&](const char* nome, int16_t (*f)(uint16_t)) {
        GravarLog(std::string(nome) + "( " + std::to_string(indice) + " )");
        if (f) r = f(indice);
    };
    Funcoes& f = *fFn;
    switch (op) {
    case O::ppGetCard: chamar("PW_iPPGetCard", f.PW_iPPGetCard); break;
    case O::ppGetPIN: chamar("PW_iPPGetPIN", f.PW_iPPGetPIN); break;
    case O::ppGetData: chamar("PW_iPPGetData", f.PW_iPPGetData); break;
    case O::ppGoOnChip: chamar("PW_iPPGoOnChip", f.PW_iPPGoOnChip); break;
    case O::ppFinishChip: chamar("PW_iPPFinishChip", f.PW_iPPFinishChip); break;
    case O::ppConfirmData: chamar("PW_iPPConfirmData", f.PW_iPPConfirmData); break;
    case O::ppGenericCMD: chamar("PW_iPPGenericCMD", f.PW_iPPGenericCMD); break;
    case O::ppDataConfirmation: chamar("PW_iPPDataConfirmation", f.PW_iPPDataConfirmation); break;
    case O::ppTestKey: chamar("PW_iPPTestKey", f.PW_iPPTestKey); break;
    // Card removal is the one operation here that takes no index, so it is called directly.
    case O::ppRemoveCard:
        GravarLog("PW_iPPRemoveCard");
        r = f.PW_iPPRemoveCard();
        break;
    default: DispararExcecao("Parâmetros obrigatórios não informados");
    }
    GravarLog("  " + NomePWRET(r));
    // PWRET_OK only says that the operation has started. Its outcome comes from the event loop,
    // and with it the messages and the chance to cancel.
    if (r == PWRET_OK) return AguardarOperacaoPinPad(op);
    if (r == PWRET_INVPARAM)
        DispararExcecao("O valor de uiIndex informado não corresponde a uma captura de dados deste tipo.");
    if (r == PWRET_DLLNOTINIT) DispararExcecao("Biblioteca PGWebLib não foi inicializada");
    DispararSeHouver(ObterUltimoRetorno());
    return r;
}

// Polls the PIN-pad until the operation ends, the owner cancels or an error throws. Success,
// cancellation, time-out and fallback are final and returned as they are; CapturarCartao relies on
// seeing the fallback.
int16_t TKitTEFPGWebAPI::AguardarOperacaoPinPad(TKitTEFPGWebAPIOperacaoPinPad op)
{
    char buf[512];
    bool cancelado = false;
    int16_t r = PWRET_OK;
    while (!cancelado) {
        // Wiped in each round so that a message from an earlier event cannot be shown again.
        std::memset(buf, 0, sizeof buf);
        GravarLog("PW_iPPEventLoop");
        r = fFn->PW_iPPEventLoop(buf, sizeof buf);
        GravarLog("  " + NomePWRET(r));
        if (r == PWRET_OK || r == PWRET_CANCEL || r == PWRET_TIMEOUT || r == PWRET_FALLBACK) break;
        if (r == PWRET_DISPLAY)
            ExibirMensagem(DeANSI(CampoTexto(buf, sizeof buf)), TKitTEFPGWebAPITerminalMensagem::tmTodas, -1);
        else if (r == PWRET_NOTHING) Pausa(300);
        else if (r == PWRET_INVCALL) DispararExcecao("Não há captura de dados no PIN-pad em curso.");
        else if (r == PWRET_DLLNOTINIT) DispararExcecao("Biblioteca PGWebLib não foi inicializada");
        else if (r == PWRET_PPCOMERR) DispararExcecao("Falha na comunicação com o PIN-pad.");
        else DispararExcecao(ObterUltimoRetorno().empty() ? NomePWRET(r) : ObterUltimoRetorno());
        // The owner is asked after each round that did not end the wait, both after a message and
        // after a pause, so a cancellation is noticed within one round.
        cancelado = ConsultarCancelamentoPinPad(op);
    }
    if (cancelado) return AbortarTransacao();
    return r;
}

// A vertical bar in the text marks a line break and is sent as a carriage return: "APROXIME|O
// CARTAO" takes two lines.
void TKitTEFPGWebAPI::ExibirMensagemPinPad(const std::string& MsgPinPad)
{
    VerificarCarregada();
    const std::string m = pdv::ReplaceAll(MsgPinPad, "|", "\r");
    GravarLog("PW_iPPDisplay( " + m + " )", true);
    const int16_t r = fFn->PW_iPPDisplay(ParaANSI(m).c_str());
    GravarLog("  " + NomePWRET(r));
    if (r != PWRET_OK) DispararSeHouver(ObterUltimoRetorno().empty() ? NomePWRET(r) : ObterUltimoRetorno());
}

std::string TKitTEFPGWebAPI::ObterDadoPinPad(uint16_t iMessageId, uint8_t MinLen, uint8_t MaxLen, int16_t TimeOutSec)
{
    VerificarCarregada();
    GravarLog("PW_iPPGetUserData( " + NomePWDPIN(iMessageId) + ", " + std::to_string(MinLen) + ", " +
              std::to_string(MaxLen) + ", " + std::to_string(TimeOutSec) + " )");
    // One byte more than the larger of 50 and MaxLen: a MaxLen of 20 gives 51 bytes and 200 gives
    // 201. The extra byte stays outside the length read below.
    std::vector<char> buf(std::max<size_t>(50, MaxLen) + 1, '\0');
    const int16_t r = fFn->PW_iPPGetUserData(iMessageId, MinLen, MaxLen, TimeOutSec, buf.data());
    GravarLog("  " + NomePWRET(r));
    if (r == PWRET_OK) {
        const std::string v = DeANSI(CampoTexto(buf.data(), buf.size() - 1));
        // What the customer types on the PIN-pad may be a document or a code.
        GravarLog("  " + std::string(pdv::Utf8Length(v), '*'));
        return v;
    }
    // A customer who cancels or lets the time run out is no error; the caller gets an empty text.
    if (CodigoCancelamentoOuTempo(r)) return {};
    if (r == PWRET_NOTINST) DispararExcecao("É necessário efetuar uma transação de Instalação");
    if (r == PWRET_DLLNOTINIT) DispararExcecao("Biblioteca PGWebLib não foi inicializada");
    if (r == PWRET_INVCALL) DispararExcecao("Não é possível capturar dados em um PIN-pad não ABECS");
    if (r == PWRET_PPCOMERR) DispararExcecao("Falha na comunicação com o PIN-pad.");
    DispararSeHouver(ObterUltimoRetorno().empty() ? NomePWRET(r) : ObterUltimoRetorno());
    return {};
}

// Repeats the communication test while the library answers PWRET_NOTHING, showing its progress
// text to the operator, and returns the number it reports on success. 0 is the answer when the
// attempts run out or the library fails without a text.
uint8_t TKitTEFPGWebAPI::VerificarPresencaPinPad()
{
    VerificarCarregada();
    if (!fFn->PW_iPPCommTest) DispararExcecao("Essa versão da biblioteca não possui o método PW_iPPCommTest");
    // Bounded: a PIN-pad that never answers must not hold the checkout for ever.
    constexpr int kTentativas = 50;
    // The pauses alone add up to 50 times 100 ms, about 5 seconds; the time spent inside the calls
    // comes on top.
    for (int tentativa = 0; tentativa < kTentativas; ++tentativa) {
        char buf[513] = {};
        uint8_t resposta = 0;
        GravarLog("PW_iPPCommTest");
        const int16_t r = fFn->PW_iPPCommTest(buf, 512, &resposta);
        const std::string texto = DeANSI(CampoTexto(buf, 512));
        GravarLog("  " + NomePWRET(r) + ", " + texto + ", " + std::to_string(resposta));
        if (r == PWRET_OK) return resposta;
        if (r == PWRET_NOTHING) {
            ExibirMensagem(texto, TKitTEFPGWebAPITerminalMensagem::tmOperador, -1);
            Pausa(100);
            continue;
        }
        if (r == PWRET_INVPARAM)
            DispararExcecao("O valor de uiIndex informado não corresponde a uma captura de dados deste tipo.");
        if (r == PWRET_DLLNOTINIT) DispararExcecao("Biblioteca PGWebLib não foi inicializada");
        DispararSeHouver(ObterUltimoRetorno());
        return 0;
    }
    return 0;
}

// Shows a menu on the PIN-pad and returns the number that the library gives for the choice. It
// returns -1 for an empty list, a cancellation or a time-out; other failures throw.
int32_t TKitTEFPGWebAPI::MenuPinPad(const std::string& Titulo, const std::vector<std::string>& Opcoes, int32_t TimeOut)
{
    VerificarCarregada();
    GravarLog("TKitTEFPGWebAPI.MenuPinPad( " + Titulo + " )");
    if (Opcoes.empty()) return -1;
    // The four functions are checked before the first one is called, so a library that lacks one
    // does not leave a menu opened and never closed.
    if (!fFn->PW_iPPStartMenu) DispararExcecao("Essa versão da biblioteca não possui o método PW_iPPStartMenu");
    if (!fFn->PW_iPPAddMenuOption) DispararExcecao("Essa versão da biblioteca não possui o método xPW_iPPAddMenuOption");
    if (!fFn->PW_iPPShowMenu) DispararExcecao("Essa versão da biblioteca não possui o método PW_iPPShowMenu");
    if (!fFn->PW_iPPEndMenu) DispararExcecao("Essa versão da biblioteca não possui o método PW_iPPEndMenu");
    int32_t resultado = -1;
    // TimeOut is in milliseconds and the library takes whole seconds: 30000 gives 30 and 1500
    // gives 1. A negative value counts as 0.
    const uint16_t seg = uint16_t(std::max(TimeOut, 0) / 1000);
    GravarLog("PW_iPPStartMenu( " + pdv::Trim(Titulo) + ", " + std::to_string(seg) + " )");
    int16_t r = fFn->PW_iPPStartMenu(ParaANSI(pdv::Trim(Titulo)).c_str(), seg);
    GravarLog("  " + NomePWRET(r));
    // Stops at the first option that the library refuses. The menu is then not shown, but
    // PW_iPPEndMenu below still closes it.
    for (size_t i = 0; r == PWRET_OK && i < Opcoes.size(); ++i) {
        GravarLog("PW_iPPAddMenuOption( " + pdv::Trim(Opcoes[i]) + " )");
        r = fFn->PW_iPPAddMenuOption(ParaANSI(pdv::Trim(Opcoes[i])).c_str());
        GravarLog("  " + NomePWRET(r));
    }
    if (r == PWRET_OK) {
        uint16_t sel = 0;
        GravarLog("PW_iPPShowMenu( 0 )");
        r = fFn->PW_iPPShowMenu(&sel);
        GravarLog("  " + NomePWRET(r) + ", piSelOption:" + std::to_string(sel));
        if (r == PWRET_OK) resultado = sel;
    }
    GravarLog("PW_iPPEndMenu");
    const int16_t fim = fFn->PW_iPPEndMenu();
    GravarLog("  " + NomePWRET(fim));
    // The first failure counts; the result of closing the menu matters only if everything before
    // it went well.
    const int16_t julgado = r != PWRET_OK ? r : fim;
    if (julgado == PWRET_OK) return resultado;
    if (CodigoCancelamentoOuTempo(julgado)) return -1;
    if (julgado == PWRET_DLLNOTINIT) DispararExcecao("Biblioteca PGWebLib não foi inicializada");
    if (julgado == PWRET_NOTINST) DispararExcecao("É necessário efetuar uma transação de Instalação");
    if (julgado == PWRET_INVPARAM) DispararExcecao("Parâmetro Inválido");
    DispararExcecao(NomePWRET(julgado));
}

namespace {
// Shared by the image methods. It expects disparar to throw, as the lambdas passed to it do; one
// that returned would go on to the tests below and be called again.
void ErroImagem(int16_t r, const std::function<void(const std::string&)>& disparar)
{
    if (r == PWRET_OK) return;
    if (r == PWRET_INVPARAM) disparar("Parâmetro Inválido");
    if (r == PWRET_NOTINST) disparar("É necessário efetuar uma transação de Instalação");
    if (r == PWRET_DLLNOTINIT) disparar("Biblioteca PGWebLib não foi inicializada");
    disparar(NomePWRET(r));
}
}  // namespace

void TKitTEFPGWebAPI::CarregarImagemPinPad(const std::string& PathImagem, const std::string& NomeImagem)
{
    GravarLog("TKitTEFPGWebAPI.CarregarImagemPinPad( " + PathImagem + ", " + NomeImagem + " )");
    VerificarCarregada();
    if (!fFn->PW_iPPLoadImage) DispararExcecao("Essa versão da biblioteca não possui o método PW_iPPLoadImage");
    const std::string p = pdv::Trim(PathImagem), n = pdv::Trim(NomeImagem);
    // A blank path or name is treated as nothing to load and is no error, whereas a path that
    // names no file raises an exception.
    if (p.empty() || n.empty()) return;
    if (!ArquivoExiste(p)) DispararExcecao("Arquivo: " + p + " não encontrado");
    GravarLog("PW_iPPLoadImage( " + p + ", " + n + " )");
    const int16_t r = fFn->PW_iPPLoadImage(ParaANSI(p).c_str(), ParaANSI(n).c_str());
    GravarLog("  " + NomePWRET(r));
    ErroImagem(r, [this](const std::string& m) { DispararExcecao(m); });
}

// Replaces the contents of ALista with the image names stored in the PIN-pad. The list is cleared
// only after the call succeeded, so a failure leaves the caller's list intact.
void TKitTEFPGWebAPI::ObterListaImagensPinPad(std::vector<std::string>& ALista)
{
    GravarLog("TKitTEFPGWebAPI.ObterListaImagensPinPad()");
    VerificarCarregada();
    if (!fFn->PW_iPPListImages) DispararExcecao("Essa versão da biblioteca não possui o método PW_iPPListImages");
    // One byte more than the 2048 announced to the library, so the last one stays zero.
    std::vector<char> buf(2049, '\0');
    GravarLog("PW_iPPListImages( pszList, 2048 )");
    const int16_t r = fFn->PW_iPPListImages(buf.data(), 2048);
    const std::string lista = DeANSI(CampoTexto(buf.data(), 2048));
    GravarLog("  Ret: " + NomePWRET(r) + ", pszList: " + lista);
    ErroImagem(r, [this](const std::string& m) { DispararExcecao(m); });
    ALista.clear();
    // The names come joined, eight characters each and without a separator: "LOGO0001LOGO0002"
    // gives two entries. 2048 bytes have room for 256 names.
    for (size_t p = 0; p < lista.size(); p += 8) ALista.push_back(lista.substr(p, 8));
}

// The name is trimmed and sent even when it is blank; the library's code then decides, and
// anything but PWRET_OK becomes an exception.
void TKitTEFPGWebAPI::ApagarImagemPinPad(const std::string& NomeImagem)
{
    GravarLog("TKitTEFPGWebAPI.ApagarImagemPinPad( " + NomeImagem + " )");
    VerificarCarregada();
    if (!fFn->PW_iPPDeleteImage) DispararExcecao("Essa versão da biblioteca não possui o método PW_iPPDeleteImage");
    const std::string n = pdv::Trim(NomeImagem);
    GravarLog("xPW_iPPDeleteImage( " + n + " )");
    const int16_t r = fFn->PW_iPPDeleteImage(ParaANSI(n).c_str());
    GravarLog("  " + NomePWRET(r));
    ErroImagem(r, [this](const std::string& m) { DispararExcecao(m); });
}

// Shows an image already stored in the PIN-pad, so CarregarImagemPinPad must have put it there
// under the same name. The time is in seconds here, unlike the milliseconds of MenuPinPad.
void TKitTEFPGWebAPI::ExibirImagemPinPad(const std::string& NomeImagem, int16_t TimeOutSec, bool AguardaTecla)
{
    GravarLog("TKitTEFPGWebAPI.ExibirImagemPinPad( " + NomeImagem + ", " + std::to_string(TimeOutSec) + ", " +
              SimNao(AguardaTecla) + " )");
    VerificarCarregada();
    if (!fFn->PW_iPPDisplayLoadedImage)
        DispararExcecao("Essa versão da biblioteca não possui o método PW_iPPDisplayLoadedImage");
    const std::string n = pdv::Trim(NomeImagem);
    GravarLog("PW_iPPDisplayLoadedImage( " + n + ", " + std::to_string(TimeOutSec) + ", " + SimNao(AguardaTecla) + " )");
    const int16_t r = fFn->PW_iPPDisplayLoadedImage(ParaANSI(n).c_str(), uint16_t(TimeOutSec), AguardaTecla ? 1 : 0);
    GravarLog("  " + NomePWRET(r));
    ErroImagem(r, [this](const std::string& m) { DispararExcecao(m); });
}

// Sets what the PIN-pad shows while idle, as a text, an image name or both. It throws when the
// function is missing or the library refuses; Inicializar tests for the function first and drops
// the exception, so only direct callers see the failure.
void TKitTEFPGWebAPI::DefinirMensagemPinPad(const std::string& AMensagem, const std::string& NomeImagem)
{
    GravarLog("TKitTEFPGWebAPI.DefinirMensagemPinPad( " + AMensagem + ", " + NomeImagem + " )");
    VerificarCarregada();
    if (!fFn->PW_iPPSetIdleImage) DispararExcecao("Essa versão da biblioteca não possui o método PW_iPPSetIdleImage");
    const std::string m = pdv::Trim(AMensagem), n = pdv::Trim(NomeImagem);
    GravarLog("PW_iPPSetIdleImage( " + m + ", " + n + " )");
    const int16_t r = fFn->PW_iPPSetIdleImage(ParaANSI(m).c_str(), ParaANSI(n).c_str());
    GravarLog("  " + NomePWRET(r));
    ErroImagem(r, [this](const std::string& m2) { DispararExcecao(m2); });
}

}  // namespace pdv::tef
