/*
 * Loads the Scope client library at run time and drives TEF transactions through it. Inicializar
 * checks the events, writes scope.ini, loads the entry points and opens the PIN pad.
 * IniciarTransacao opens a session when none is open and starts one operation; ExecutarTransacao
 * then polls the library, answers each collection request from prepared answers, menus, the PIN
 * pad or the operator, and collects name and value pairs as the result. Connection, session,
 * transaction and current request are members, so one object runs one transaction at a time.
 * Library codes become exceptions in TratarErroScope and TratarErroPinPad.
 */
#include "tef/adapters/scope/KitTEFScopeAPI.h"

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/kit/KitIni.h"
#include "platform/kit/KitInteiro.h"
#include "platform/kit/KitStr.h"
#include "platform/money/currency.h"
#include "tef/adapters/TextoBiblioteca.h"
#include "tef/api/KitTEFComum.h"

namespace pdv::tef {

namespace {

// Status of a busy library: the collection loop pauses and polls again, and TratarErroScope lets
// it pass.
constexpr int32_t kEmAndamento = 0xFE00;
constexpr int32_t kErroColeta = 0xFF3A;
// Desconectar accepts this code, since a library that is not initialized has no connection left to
// close.
constexpr int32_t kNaoInicializada = 0xFE01;
// This code and kMensagemColeta are returned by EnviarParametroTransacao instead of raised, so the
// loop can end in order with the code as its final state.
constexpr int32_t kSemTransacaoSuspensa = 0xFE04;
constexpr int32_t kMensagemColeta = 0xFF10;
// AbrirPinPad does not raise this answer of ScopeConsultaPP; it goes on with a secure open
// instead.
constexpr int32_t kSemRespostaPP = 0xFF97;
// Internal mark, not meant for the library: it asks for the operator question, and the action set
// by that event replaces it before anything is sent.
constexpr int32_t kAcaoPerguntar = 99;

// Keeps the low 16 bits, so the result is four digits even for a negative code: -1 gives FFFF.
std::string Hex4(int32_t v)
{
    char b[16];
    std::snprintf(b, sizeof b, "%04X", unsigned(v) & 0xFFFFu);
    return b;
}
std::string Hex8(uint32_t v)
{
    char b[16];
    std::snprintf(b, sizeof b, "%08X", v);
    return b;
}
const char* Bool(bool v) { return v ? "True" : "False"; }


// Keeps the text up to and including its last slash. "/opt/tef/scope.ini" gives "/opt/tef/",
// "/opt/tef" gives "/opt/", and a text without a slash gives an empty one, so folders must come
// with their final slash.
std::string PastaDe(const std::string& v)
{
    const size_t p = v.rfind('/');
    return p == std::string::npos ? std::string() : v.substr(0, p + 1);
}

// One asterisk for each UTF-8 character rather than each byte, so an accented letter does not
// lengthen the mask.
std::string Asteriscos(const std::string& v) { return std::string(pdv::Utf8Length(v), '*'); }

// Accents go before the upper-casing, so the words searched for are written without them.
std::string Maiusculas(std::string_view s) { return pdv::UpperCase(pdv::TiraAcentos(s)); }

}  // namespace

// The enumerator's value is the index, so this table must keep the order of TKitTEFScopeOperacao
// and grow along with it.
const char* NomeEnum(TKitTEFScopeOperacao v)
{
    static const char* const n[] = {"scoNone",  "scoMenu",     "scoCredito",   "scoDebito",      "scoCarteiraVirtual",
                                    "scoPagto", "scoConsCDC",  "scoCheque",    "scoCanc",        "scoReimpComp",
                                    "scoResVenda", "scoRecargaCel", "scoPreAutCredito"};
    return n[int(v)];
}

const char* NomeEnum(TKitTEFScopeTerminalMensagem v)
{
    static const char* const n[] = {"tmTodas", "tmOperador", "tmCliente"};
    return n[int(v)];
}

// Reads a fixed-size field that may fill its whole space without a terminator. It stops at the
// first zero byte or at tamanho, then drops trailing spaces and control characters; leading ones
// stay, so positions counted from the start remain valid.
std::string TextoCampo(const char* campo, size_t tamanho)
{
    // The cast below matters: with a signed char, accented bytes above 127 would compare as
    // negative and be trimmed from the end.
    size_t n = 0;
    while (n < tamanho && campo[n] != 0) ++n;
    while (n > 0 && uint8_t(campo[n - 1]) < 33) --n;
    return std::string(campo, n);
}

// Copies the plain request structure into the extended one, so the code after it reads a single
// type. Fields that have no source here, such as CodRede and UsaLimites, stay zero.
TParam_Coleta_Ext ConverterParamColeta(const TParam_Coleta& p)
{
    TParam_Coleta_Ext e{};
    e.FormatoDado = uint8_t(p.FormatoDado & 0xFF);
    e.HabTeclas = uint8_t(p.HabTeclas & 0xFF);
    char b[16];
    // The precision pads with zeros, so Bandeira 7 becomes "007". Three characters are copied and
    // the terminator is not.
    std::snprintf(b, sizeof b, "%.3d", int(p.Bandeira));
    std::memcpy(e.CodBandeira, b, 3);
    std::memcpy(e.MsgOp1, p.MsgOp1, 64);
    std::memcpy(e.MsgOp2, p.MsgOp2, 64);
    std::memcpy(e.MsgCl1, p.MsgCl1, 64);
    std::memcpy(e.MsgCl2, p.MsgCl2, 64);
    std::memcpy(e.Reservado, p.Reservado, sizeof e.Reservado);
    return e;
}

// Buffer size for each menu layout, a short header plus room for the entries. Type 1 is 2 + 16 *
// 66 = 1058, type 2 is 1 + 16 * 41 = 657, type 4 is 3 + 16 * 41 = 659 and type 5 is 2 + 21 * 44 =
// 926. Zero means there is no layout to read.
size_t TamanhoMenuScope(int tipo)
{
    switch (tipo) {
    case 1: return 1058;
    case 2: return 657;
    case 4: return 659;
    case 5: return 926;
    default: return 0;
    }
}

// Takes the option texts out of a menu buffer in the library's order, which must be kept because
// the position is what goes back as the choice. The texts are still in the library's encoding;
// PerguntarMenu converts them. A header that does not fit the type raises.
std::vector<std::string> ItensMenuScope(int tipo, const uint8_t* b, size_t tam)
{
    std::vector<std::string> itens;
    // Answers false when an entry would not fit whole, which ends the loops below even if the
    // count in the header is too large. In type 1 the 16th text ends at 997 + 41 = 1038 of 1058
    // bytes, and a 17th would start at 1063, past the end.
    auto item = [&](size_t pos) {
        if (pos + 41 > tam) return false;
        itens.push_back(pdv::Trim(TextoCampo(reinterpret_cast<const char*>(b) + pos, 41)));
        return true;
    };
    const char* const erro = "Erro na estrutura do Menu retornado";
    switch (tipo) {
    // The type and the count are binary bytes here. Entries are 66 bytes long with the text five
    // bytes in, so the texts start at 7, 73 and 139.
    case 1: {
        if (tam < 2 || b[0] != 1) throw EKitTEFScopeAPI(erro);
        for (size_t i = 1; i <= b[1]; ++i)
            if (!item(7 + (i - 1) * 66)) break;
        break;
    }
    // This layout starts with the character '2' and carries no count: up to 16 texts follow
    // directly, and the first blank one ends the list.
    case 2: {
        if (tam < 1 || b[0] != '2') throw EKitTEFScopeAPI(erro);
        for (size_t i = 0; i < 16; ++i) {
            const size_t pos = 1 + i * 41;
            if (pos + 41 > tam) break;
            const std::string t = pdv::Trim(TextoCampo(reinterpret_cast<const char*>(b) + pos, 41));
            if (t.empty()) break;
            itens.push_back(t);
        }
        break;
    }
    case 3: throw EKitTEFScopeAPI("Não implementado MNU_TAB_TIPO_SAVS");
    // The type is the character '4' but the count is a binary byte. Texts follow each other from
    // byte 3, at 3, 44 and 85.
    case 4: {
        if (tam < 2 || b[0] != '4') throw EKitTEFScopeAPI(erro);
        for (size_t i = 1; i <= b[1]; ++i)
            if (!item(3 + (i - 1) * 41)) break;
        break;
    }
    // The count is two decimal characters, "03" for three entries. Each entry has 44 bytes, so the
    // texts start at 5, 49 and 93. A count that is not a number becomes -1 and raises.
    case 5: {
        if (tam < 2) throw EKitTEFScopeAPI(erro);
        const int64_t n = pdv::StrToIntDef(std::string_view(reinterpret_cast<const char*>(b), 2), -1);
        if (n < 0) throw EKitTEFScopeAPI(erro);
        for (int64_t i = 1; i <= n; ++i)
            if (!item(5 + size_t(i - 1) * 44)) break;
        break;
    }
    default: throw EKitTEFScopeAPI(erro);
    }
    return itens;
}

// Writes bytes outside 32 to 127 as \x and two hex digits, so a text with line breaks fits in a
// single-line value: CR LF becomes \x0D\x0A. It works on bytes, so callers hand it text in the
// library's encoding and not UTF-8.
std::string EscaparScope(std::string_view bytes)
{
    std::string out;
    // The unsigned type keeps bytes above 127 positive; otherwise they would be widened with their
    // sign and print more than two digits.
    for (unsigned char c : bytes) {
        if (c < 32 || c > 127) {
            char h[8];
            std::snprintf(h, sizeof h, "\\x%02X", c);
            out += h;
        } else {
            out += char(c);
        }
    }
    return out;
}

// ---- the library's entry points -------------------------------------------

struct TKitTEFScopeAPI::Funcoes {
    using FnV = int32_t (*)();
    using FnS = int32_t (*)(const char*);
    using FnSS = int32_t (*)(const char*, const char*);
    // The pointers are null until LoadLibFunctions fills them and null again after unloading, so
    // they may be called only while fCarregada is true. Symbols are stored through untyped
    // pointers, so the compiler cannot notice a signature that differs from the library's.
    int32_t (*ScopeOpen)(const char*, const char*, const char*, const char*) = nullptr;
    FnV ScopeClose = nullptr;
    int32_t (*ScopeVersao)(char*, int32_t) = nullptr;
    FnSS ScopeCompraCartaoCredito = nullptr;
    FnV ScopeAbreSessaoTEF = nullptr;
    FnV ScopeSetAplColeta = nullptr;
    FnV ScopeStatus = nullptr;
    FnV ScopeStartLog = nullptr;
    FnV ScopeStopLog = nullptr;
    int32_t (*ScopeGetParam)(int32_t, void*) = nullptr;
    // Loaded as optional, so it can be null after a successful load; ObterParametrosColeta tests
    // it before calling.
    int32_t (*ScopeGetParamExt)(int32_t, void*) = nullptr;
    int32_t (*ScopeResumeParam)(int32_t, const char*, uint16_t, int32_t) = nullptr;
    int32_t (*ScopeGetLastMsg)(void*) = nullptr;
    int32_t (*ScopeGetCheque)(void*) = nullptr;
    int32_t (*ScopeGetCupomEx)(int32_t, char*, int32_t, char*, int32_t, char*, int32_t, char*, uint8_t*) = nullptr;
    int32_t (*ScopeFechaSessaoTEF)(uint8_t, uint8_t*) = nullptr;
    FnSS ScopeConsultaCDC = nullptr;
    FnS ScopeCompraCartaoDebito = nullptr;
    FnS ScopeConsultaCheque = nullptr;
    FnSS ScopeCancelamento = nullptr;
    FnV ScopeReimpressaoOffLine = nullptr;
    FnV ScopeResumoVendas = nullptr;
    void* ScopeObtemCampoExt = nullptr;
    void* ScopeObtemCampoExt2 = nullptr;
    int32_t (*ScopeObtemCampoExt3)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, int32_t, char*) = nullptr;
    uint32_t (*ScopeObtemHandle)(int32_t) = nullptr;
    void* ScopePagamento = nullptr;
    int32_t (*ScopePagamentoConta)(uint16_t) = nullptr;
    void* ScopeCarteiraVirtualEx = nullptr;
    int32_t (*ScopeCarteiraVirtualEx2)(const char*, uint16_t, uint16_t, uint16_t) = nullptr;
    FnV ScopeRecargaCelular = nullptr;
    FnSS ScopePreAutorizacaoCredito = nullptr;
    int32_t (*ScopeRecuperaOperadorasRecCel)(int32_t, char*, int32_t) = nullptr;
    int32_t (*ScopeRecuperaValoresRecCel)(int32_t, char*, int32_t) = nullptr;
    int32_t (*ScopeConfigura)(int32_t, int32_t) = nullptr;
    int32_t (*ScopeValidaInterfacePP)(int32_t) = nullptr;
    int32_t (*ScopeConsultaPP)(uint8_t*, uint8_t*, uint8_t*) = nullptr;
    int32_t (*ScopeMenuRecuperaItens)(uint8_t, char*, uint16_t) = nullptr;
    int32_t (*ScopeMenuSelecionaItem)(uint8_t) = nullptr;
    int32_t (*ScopePPOpen)(uint8_t) = nullptr;
    int32_t (*ScopePPOpenSecure)(uint16_t, const char*) = nullptr;
    FnS ScopePPClose = nullptr;
    int32_t (*ScopePPGetCOMPort)(char*) = nullptr;
    int32_t (*ScopePPStartGetData)(uint16_t, uint16_t, uint16_t) = nullptr;
    int32_t (*ScopePPGetData)(int32_t, char*) = nullptr;
    FnV ScopePPAbort = nullptr;
    FnSS ScopePPStartOptionMenu = nullptr;
    int32_t (*ScopePPOptionMenu)(char*) = nullptr;
    FnS ScopePPDisplay = nullptr;
    int32_t (*ScopeMenu)(int32_t) = nullptr;
    int32_t (*ScopeObtemConsultaValeGas)(char*) = nullptr;
    int32_t (*ScopePPMMFileList)(char*, uint32_t*) = nullptr;
    int32_t (*ScopePPMMFileLoad)(void*) = nullptr;
    FnS ScopePPMMDisplayImage = nullptr;
    FnS ScopePPMMFileDelete = nullptr;
    int32_t (*ScopePPGetInfoEx)(int32_t, int32_t, char*) = nullptr;
};

// Only creates the empty pointer table; nothing is loaded or written until Inicializar.
TKitTEFScopeAPI::TKitTEFScopeAPI() : f(new Funcoes) {}

TKitTEFScopeAPI::~TKitTEFScopeAPI()
{
    // The events are dropped before the shutdown, so it cannot call into an owner that is already
    // being destroyed. Both are tested before use, which makes null harmless.
    OnGravarLog = nullptr;
    OnExibeMensagem = nullptr;
    try {
        DesInicializar();
    } catch (...) {
        // the library may already be unusable at the program's end
    }
    // Comes last because the shutdown above still calls the library through this table.
    delete f;
}

// ---- log and errors --------------------------------------------------------

void TKitTEFScopeAPI::GravarLog(const std::string& AString, bool Traduz)
{
    if (!OnGravarLog) return;
    std::string l;
    // Names the control characters so that a message with line breaks stays on one log line: CR LF
    // is written as [CR][LF].
    if (Traduz) {
        static const char* const nomes[] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT", "LF",
                                            "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                            "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
        for (unsigned char c : AString) {
            if (c < 32) l += std::string("[") + nomes[c] + "]";
            else l += char(c);
        }
    } else {
        l = AString;
    }
    bool tratado = false;
    OnGravarLog(l, tratado);
}

// Logs first, so the text is recorded even where a caller swallows the exception. It never
// returns, and the checks in this file count on that to stop the method they guard.
void TKitTEFScopeAPI::Erro(const std::string& msg)
{
    GravarLog("EKitTEFScopeAPI: " + msg);
    throw EKitTEFScopeAPI(msg);
}

// Guards settings that take effect during initialization or connection. The setters compare with
// the stored value first, so assigning an unchanged value is accepted even after initialization.
void TKitTEFScopeAPI::VerificarNaoInicializada()
{
    if (fInicializada) Erro("Biblioteca ScopeAPI já foi inicializada");
}

// The cast is there because this check is const while Erro, which also writes the log, is not.
void TKitTEFScopeAPI::VerificarCarregada() const
{
    if (!fCarregada) const_cast<TKitTEFScopeAPI*>(this)->Erro("Biblioteca ScopeAPI ainda NÃO foi carregada");
}

void TKitTEFScopeAPI::LogSet(const char* nome, const std::string& valor)
{
    GravarLog(std::string("TKitTEFScopeAPI.Set") + nome + "( " + valor + " )");
}

// Returns only for success and for the busy status; other codes raise with a text. Do not use it
// on ScopePP calls that answer with the small PIN pad codes, which have their own table in
// TratarErroPinPad.
void TKitTEFScopeAPI::TratarErroScope(int32_t ret)
{
    if (ret == 0 || ret == kEmAndamento) return;
    std::string m;
    switch (ret) {
    // The low digit is the position of the refused argument: 0xFA03 gives "Parâmetro 3 inválido".
    case 0xFA01: case 0xFA02: case 0xFA03: case 0xFA04: m = "Parâmetro " + Dec(ret - 0xFA00) + " inválido"; break;
    case 0xFB08: m = "Erro no arquivo de controle, finalização multi-TEF"; break;
    case 0xFB09: m = "Estourou o número máximo de TEF numa sessão multi-TEF"; break;
    case 0xFE01: m = "SCOPE API não foi inicializada"; break;
    case 0xFE02: m = "SCOPE API já foi inicializada"; break;
    case 0xFE04: m = "Não existe transação suspensa"; break;
    case 0xFE09: m = "Servidor não configurado no arquivo scope.ini"; break;
    case 0xFE0D: m = "Não há arquivo com dados da transação anterior salvo"; break;
    case 0xFF00: m = "ScopeSrv off-line ou IP configurado errado"; break;
    case 0xFF02: m = "Transação cancelada pelo operador"; break;
    case 0xFF12: m = "Área reservada para o buffer é insuficiente para o SCOPE Client preencher com os dados solicitados"; break;
    case 0xFF3A: m = "Erro interno na execução da coleta"; break;
    case 0xFF45: m = "Verificar o erro retornado no log do ScopeSrv"; break;
    case 0xFF57: m = "PIN-Pad compartilhado não está configurado, mas a rede exige que seja compartilhado."; break;
    case 0xFF5C: m = "O PDV " + fPDV + " não está configurado para uso de PIN-Pad compartilhado"; break;
    case 0xFF6B: m = "Não Encontrado"; break;
    case 0xFF96: m = "Verifique a configuração do perfil do PDV"; break;
    // Shows both notations, so that the code can be searched for in either: 0xFF99 gives "Erro:
    // 65433 - FF99".
    default: m = "Erro: " + Dec(ret) + " - " + Hex4(ret);
    }
    Erro(m);
}

// Raises for whatever it receives, zero included, so callers must test for success before calling
// it.
void TKitTEFScopeAPI::TratarErroPinPad(int32_t ret)
{
    std::string m;
    switch (ret) {
    case 10: m = "Chamada invalida funcao. Operacoes previas sao necessarias."; break;
    case 11: m = "Parametro invalido passado a funcao."; break;
    case 12: m = "Esgotado o tempo maximo estipulado para a operacao."; break;
    case 13: m = "Operacao cancelada pelo operador."; break;
    case 14: m = "Pinpad ja aberto."; break;
    case 15: m = "Pinpad nao foi aberto."; break;
    case 16: m = "Erro interno de execucao - problema de implementao da biblioteca (software)."; break;
    case 17: m = "Funcao nao suportada pelo modelo de pinpad."; break;
    case 18: m = "Funcao nao disponivel na Biblioteca do pinpad."; break;
    case 19: m = "Ausencia de dado mandatorio para o processamento."; break;
    case 30: m = "Erro de comunicacao: porta serial do pinpad provavelmente ocupada."; break;
    case 31: m = "Erro de comunicacao: pinpad provavelmente desconectado ou problemas com a interface serial."; break;
    case 32: m = "Status informado pelo pinpad nao e conhecido."; break;
    case 33: m = "Mensagem recebida do pinpad possui formato invalido."; break;
    case 34: m = "Tempo esgotado ao esperar pela resposta do pinpad."; break;
    case 40: m = "Erro interno do pinpad."; break;
    case 209: m = "Pinpad nao configurado"; break;
    case 210: m = "Display nao permitido neste momento ou situacao"; break;
    case 211: m = "Pinpad nao foi aberto pela aplicacao"; break;
    case 212: m = "Timeout do cliente/usuario"; break;
    default: m = "Erro: " + Dec(ret);
    }
    Erro(m);
}

// ---- properties ------------------------------------------------------------

void TKitTEFScopeAPI::SetPathLib(const std::string& v)
{
    if (v == fPathLib) return;
    LogSet("PathLib", v);
    VerificarNaoInicializada();
    // A path with a file name is accepted too, as only the folder part is kept:
    // "/opt/tef/scopeapi.dll" is stored as "/opt/tef/".
    fPathLib = PastaDe(v);
}

// Must be set before initialization. While it is empty, VerificarDiretorioTrabalho chooses a
// folder below the executable.
void TKitTEFScopeAPI::SetDiretorioTrabalho(const std::string& v)
{
    if (v == fDiretorioTrabalho) return;
    LogSet("DiretorioTrabalho", v);
    VerificarNaoInicializada();
    fDiretorioTrabalho = PastaDe(v);
}

void TKitTEFScopeAPI::SetControleConexao(bool v)
{
    if (v == fControleConexao) return;
    LogSet("ControleConexao", Bool(v));
    VerificarNaoInicializada();
    fControleConexao = v;
}

void TKitTEFScopeAPI::SetGravarLogScope(bool v)
{
    if (v == fGravarLogScope) return;
    LogSet("GravarLogScope", Bool(v));
    VerificarNaoInicializada();
    fGravarLogScope = v;
}

namespace {
// Brings a code to at least the given number of digits: "7" with 4 gives "0007". Longer numbers
// are not cut and a text that is not a number becomes zeros. Empty stays empty, which the rest of
// the class reads as "not set".
std::string Codigo(const std::string& v, int digitos)
{
    if (v.empty()) return {};
    char b[32];
    std::snprintf(b, sizeof b, "%.*lld", digitos, (long long)pdv::StrToIntDef(v, 0));
    return b;
}
}  // namespace

// The value is normalized before the comparison, so "1" and "0001" are the same company and
// repeating either after initialization raises nothing.
void TKitTEFScopeAPI::SetEmpresa(const std::string& v)
{
    const std::string n = Codigo(v, 4);
    if (n == fEmpresa) return;
    VerificarNaoInicializada();
    fEmpresa = n;
}

void TKitTEFScopeAPI::SetFilial(const std::string& v)
{
    const std::string n = Codigo(v, 4);
    if (n == fFilial) return;
    VerificarNaoInicializada();
    fFilial = n;
}

// Three digits, unlike company and branch. Left empty, Conectar uses "001".
void TKitTEFScopeAPI::SetPDV(const std::string& v)
{
    const std::string n = Codigo(v, 3);
    if (n == fPDV) return;
    VerificarNaoInicializada();
    fPDV = n;
}

void TKitTEFScopeAPI::SetEnderecoIP(const std::string& v)
{
    const std::string n = pdv::Trim(v);
    if (n == fEnderecoIP) return;
    VerificarNaoInicializada();
    fEnderecoIP = n;
}

void TKitTEFScopeAPI::SetPortaTCP(const std::string& v)
{
    const std::string n = pdv::Trim(v);
    if (n == fPortaTCP) return;
    VerificarNaoInicializada();
    fPortaTCP = n;
}

// Accepts two digits, four letters or digits, then four digits, in either case. Text is cut to ten
// characters before the check, so "01hotk0000X" is stored as "01HOTK0000"; a blank clears the
// setting. There is no check for an initialized library, since the value is used when scope.ini is
// written.
void TKitTEFScopeAPI::SetVersaoAutomacao(const std::string& v)
{
    if (v == fVersaoAutomacao) return;
    if (pdv::Trim(v).empty()) {
        fVersaoAutomacao.clear();
        return;
    }
    const std::string t = pdv::UpperCase(v.substr(0, 10));
    auto digito = [](char c) { return c >= '0' && c <= '9'; };
    auto alfanum = [&](char c) { return digito(c) || (c >= 'A' && c <= 'Z'); };
    bool ok = t.size() == 10;
    for (size_t i = 0; ok && i < 10; ++i) ok = (i >= 2 && i < 6) ? alfanum(t[i]) : digito(t[i]);
    if (!ok)
        Erro("Versão Automação deve ser:\r\nRRAAAACCCC, onde:\r\nRR - Release Certificação TEF\r\n"
             "AAAA - Nome da Automação\r\nCCCC - Código do Memorando\r\nExemplo: \"01HOTK0000\"");
    fVersaoAutomacao = t;
}

void TKitTEFScopeAPI::SetInicializada(bool v)
{
    if (v == fInicializada) return;
    GravarLog(std::string("TKitTEFScopeAPI.SetInicializada( ") + Bool(v) + " )");
    v ? Inicializar() : DesInicializar();
}

// Returns empty both for an unknown name and for a stored empty value; callers cannot tell the two
// apart.
std::string TKitTEFScopeAPI::ValorDado(const std::string& nome) const
{
    for (const auto& [n, v] : fDadosDaTransacao)
        if (n == nome) return v;
    return {};
}

// Overwrites an existing name in place, so a request that the library repeats within a transaction
// leaves one entry with the latest value.
void TKitTEFScopeAPI::Gravar(const std::string& nome, const std::string& valor)
{
    for (auto& [n, v] : fDadosDaTransacao)
        if (n == nome) {
            v = valor;
            return;
        }
    fDadosDaTransacao.emplace_back(nome, valor);
}

// ---- life cycle ------------------------------------------------------------

void TKitTEFScopeAPI::Inicializar()
{
    if (fInicializada) return;
    fConectado = false;
    fSessaoAberta = false;
    // Makes the first connection of this run settle a session left behind by an earlier one; see
    // VerificaSessaoTEFAnterior.
    fPrimeiraConexao = true;
    fSessaoAnterior = TKitTEFPendenteNaBiblioteca::tefpbNenhum;
    fInformacoesPinPad.clear();
    GravarLog("TKitTEFScopeAPI.Inicializar");
    // The events are checked before anything is written or loaded. Later code relies on it: the
    // menus and the QR code call their events without testing them.
    if (!OnTransacaoEmAndamento) Erro("Evento OnTransacaoEmAndamento não atribuido");
    if (!OnExibeMenu) Erro("Evento OnExibeMenu não atribuido");
    if (!OnPerguntaCampo) Erro("Evento OnPerguntaCampo não atribuido");
    if (!OnExibeMensagem) Erro("Evento OnExibeMensagem não atribuido");
    if (!OnExibeQRCode) Erro("Evento OnExibeQRCode não atribuido");
    // A relative folder would be resolved against whatever the current folder
    // happens to be, for the library and for the "scope.ini" written beside
    // it: only an absolute folder is taken.
    if (!fPathLib.empty() && fPathLib[0] != '/') Erro("PathDLL deve ser um caminho absoluto: " + fPathLib);
    // The order matters: the working folder goes into scope.ini, and the connection made while the
    // PIN pad is opened reads company and branch back from that file.
    VerificarDiretorioTrabalho();
    ConfigurarScopeIni();
    LoadLibFunctions();
    // fInicializada is still false here, so DesInicializar would do nothing after a failure and
    // the connection has to be closed by hand. The library stays loaded, and a new attempt skips
    // the loading.
    try {
        if (fGravarLogScope) {
            GravarLog("ScopeStartLog()");
            GravarLog("  ret: " + Dec(f->ScopeStartLog()));
        }
        AbrirPinPad();
    } catch (...) {
        Desconectar();
        throw;
    }
    fInicializada = true;
}

// Works backwards: session, connection, PIN pad, log, and the unloading last, since the steps
// before it call entry points that unloading clears. An open session is closed as confirmed. If a
// step raises, fInicializada stays true and the shutdown can be tried again.
void TKitTEFScopeAPI::DesInicializar()
{
    if (!fInicializada) return;
    GravarLog("TKitTEFScopeAPI.DesInicializar");
    if (fSessaoAberta) FecharSessaoTEF();
    Desconectar();
    FecharPinPad();
    if (fGravarLogScope) {
        GravarLog("ScopeStopLog()");
        GravarLog("  ret: " + Dec(f->ScopeStopLog()));
    }
    UnLoadLibFunctions();
    fInicializada = false;
}

// Without PathLib the library is expected beside the executable. ArquivoScopeIni derives its
// folder from this result, so both files move together.
std::string TKitTEFScopeAPI::GetLibFullPath()
{
    if (!fPathLib.empty()) {
        GravarLog("TKitTEFScopeAPI.GetLibFullPath: Usando \"PathLib\" informado pela aplicação: " + fPathLib);
        return fPathLib + "scopeapi.dll";
    }
    return pdv::dynlib::PastaDoExecutavel() + "scopeapi.dll";
}

std::string TKitTEFScopeAPI::ArquivoScopeIni() { return PastaDe(GetLibFullPath()) + "scope.ini"; }

// Loads once and leaves fCarregada true only with a full table. A required symbol that is missing
// empties the table, unloads the library and raises, so no pointer into an unloaded image remains.
void TKitTEFScopeAPI::LoadLibFunctions()
{
    if (fCarregada) return;
    const std::string caminho = GetLibFullPath();
    GravarLog("TKitTEFScopeAPI.LoadLibFunctions - " + caminho);
    const std::string falha = fLib.Carregar(caminho);
    if (!falha.empty()) Erro("Erro ao carregar a biblioteca: " + caminho + "\r\n" + falha);
// The field name serves as the symbol name and as the destination, so renaming a field of Funcoes
// also changes what is looked up in the library.
#define PDV_SCOPE_FN(nome, ...) {#nome, reinterpret_cast<void**>(&f->nome), __VA_ARGS__}
    const pdv::dynlib::Simbolo tabela[] = {
        PDV_SCOPE_FN(ScopeOpen), PDV_SCOPE_FN(ScopeClose), PDV_SCOPE_FN(ScopeVersao),
        PDV_SCOPE_FN(ScopeCompraCartaoCredito), PDV_SCOPE_FN(ScopeAbreSessaoTEF), PDV_SCOPE_FN(ScopeSetAplColeta),
        PDV_SCOPE_FN(ScopeStatus), PDV_SCOPE_FN(ScopeStartLog), PDV_SCOPE_FN(ScopeStopLog), PDV_SCOPE_FN(ScopeGetParam),
        PDV_SCOPE_FN(ScopeGetParamExt, true), PDV_SCOPE_FN(ScopeResumeParam), PDV_SCOPE_FN(ScopeGetLastMsg),
        PDV_SCOPE_FN(ScopeGetCheque), PDV_SCOPE_FN(ScopeGetCupomEx), PDV_SCOPE_FN(ScopeFechaSessaoTEF),
        PDV_SCOPE_FN(ScopeConsultaCDC), PDV_SCOPE_FN(ScopeCompraCartaoDebito), PDV_SCOPE_FN(ScopeConsultaCheque),
        PDV_SCOPE_FN(ScopeCancelamento), PDV_SCOPE_FN(ScopeReimpressaoOffLine), PDV_SCOPE_FN(ScopeResumoVendas),
        PDV_SCOPE_FN(ScopeObtemCampoExt), PDV_SCOPE_FN(ScopeObtemCampoExt2), PDV_SCOPE_FN(ScopeObtemCampoExt3),
        PDV_SCOPE_FN(ScopeObtemHandle), PDV_SCOPE_FN(ScopePagamento), PDV_SCOPE_FN(ScopePagamentoConta),
        PDV_SCOPE_FN(ScopeCarteiraVirtualEx), PDV_SCOPE_FN(ScopeCarteiraVirtualEx2), PDV_SCOPE_FN(ScopeRecargaCelular),
        PDV_SCOPE_FN(ScopePreAutorizacaoCredito), PDV_SCOPE_FN(ScopeRecuperaOperadorasRecCel),
        PDV_SCOPE_FN(ScopeRecuperaValoresRecCel), PDV_SCOPE_FN(ScopeConfigura), PDV_SCOPE_FN(ScopeValidaInterfacePP),
        PDV_SCOPE_FN(ScopeConsultaPP), PDV_SCOPE_FN(ScopeMenuRecuperaItens), PDV_SCOPE_FN(ScopeMenuSelecionaItem),
        PDV_SCOPE_FN(ScopePPOpen), PDV_SCOPE_FN(ScopePPOpenSecure), PDV_SCOPE_FN(ScopePPClose),
        PDV_SCOPE_FN(ScopePPGetCOMPort), PDV_SCOPE_FN(ScopePPStartGetData), PDV_SCOPE_FN(ScopePPGetData),
        PDV_SCOPE_FN(ScopePPAbort), PDV_SCOPE_FN(ScopePPStartOptionMenu), PDV_SCOPE_FN(ScopePPOptionMenu),
        PDV_SCOPE_FN(ScopePPDisplay), PDV_SCOPE_FN(ScopeMenu), PDV_SCOPE_FN(ScopeObtemConsultaValeGas),
        PDV_SCOPE_FN(ScopePPMMFileList), PDV_SCOPE_FN(ScopePPMMFileLoad), PDV_SCOPE_FN(ScopePPMMDisplayImage),
        PDV_SCOPE_FN(ScopePPMMFileDelete), PDV_SCOPE_FN(ScopePPGetInfoEx),
    };
#undef PDV_SCOPE_FN
    // The first callback handles a symbol that is required and missing; the second logs each
    // symbol and adds a note when an optional one was not found.
    pdv::dynlib::ResolverTabela(
        fLib, tabela,
        [&](const char* nome) {
            *f = Funcoes{};
            fLib.Descarregar();
            Erro(std::string("Erro ao carregar a função: ") + nome + " de: " + caminho);
        },
        [&](const pdv::dynlib::Simbolo& s, bool achado) {
            GravarLog(std::string("   ") + s.nome);
            if (!achado && s.opcional)
                GravarLog(std::string("     Função não requerida: ") + s.nome + " não encontrada em: " + caminho);
        });
    fCarregada = true;
}

void TKitTEFScopeAPI::UnLoadLibFunctions()
{
    if (!fCarregada) return;
    GravarLog("TKitTEFScopeAPI.UnLoadLibFunctions");
    // The table is emptied together with the unloading, as its addresses mean nothing once the
    // image is gone.
    fLib.Descarregar();
    fCarregada = false;
    *f = Funcoes{};
}

void TKitTEFScopeAPI::VerificarDiretorioTrabalho()
{
    if (fDiretorioTrabalho.empty()) fDiretorioTrabalho = pdv::dynlib::PastaDoExecutavel() + "TEF/ScopeAPI/";
    std::error_code ec;
    // A failure to create is not examined here; what counts is the test below that the folder
    // exists, which also covers a folder that was already there.
    std::filesystem::create_directories(fDiretorioTrabalho, ec);
    if (!std::filesystem::is_directory(fDiretorioTrabalho, ec))
        Erro("Diretório de Trabalho não encontrado: " + fDiretorioTrabalho);
}

namespace {
// Server sections are named with eight digits, four for the company and four for the branch:
// "00010002" is company 0001, branch 0002. Sections such as PPCOMP or SCOPEAPI fail this test and
// are left alone.
bool SecaoServidor(const std::string& s) { return s.size() == 8 && pdv::StrIsNumber(s); }
}  // namespace

// Brings scope.ini in line with the settings before the library uses it. The first server section
// that fits is updated, with most keys added only when absent so that values edited by hand
// survive. If none fits, a new section is created, and for that an address is required.
void TKitTEFScopeAPI::ConfigurarScopeIni()
{
    const std::string arq = ArquivoScopeIni();
    pdv::TKitIniArquivo ini;
    // The result is not examined: with no file there is no server section to find, and the code
    // below writes a new one.
    ini.Carregar(arq);
    // Turns a failed save into this class's own exception and puts it in the log.
    auto salvar = [&] {
        try {
            ini.Salvar(arq);
        } catch (const std::exception& e) {
            Erro(e.what());
        }
    };
    // Indexed with a bool: false gives "n" and true gives "s".
    const char* sn[] = {"n", "s"};
    bool usada = false;
    for (const std::string& sec : ini.Secoes()) {
        if (!SecaoServidor(sec)) continue;
        // Sections of other servers are removed only when company and branch are both set;
        // otherwise the first server section stands. With 0001 and 0002 set, "00010001" goes and
        // "00010002" is used. Saving right away keeps the removal even if a later check raises.
        if (!fEmpresa.empty() && !fFilial.empty() && sec != fEmpresa + fFilial) {
            ini.ApagarSecao(sec);
            salvar();
            continue;
        }
        // A configured address replaces the one in the file. It is an error only when neither has
        // one.
        if (!fEnderecoIP.empty()) ini.Escrever(sec, "Name", fEnderecoIP);
        else if (!ini.ExisteChave(sec, "Name")) Erro("Endereço do Servidor não encontrado em scope.ini");
        if (!fPortaTCP.empty()) ini.Escrever(sec, "Port", fPortaTCP);
        else ini.EscreverSeAusente(sec, "Port", "2046");
        ini.EscreverSeAusente(sec, "TimeOutAdm", "120");
        ini.EscreverSeAusente(sec, "VersaoAutomacao", fVersaoAutomacao.empty() ? "01KIT00000" : fVersaoAutomacao);
        ini.EscreverSeAusente(sec, "CupomReduzido", sn[CupomReduzido]);
        // These three keys follow UsarScopeClientConnector both ways: added where absent when it
        // is on, deleted when it is off, so switching it off also takes effect in a file written
        // earlier.
        for (const char* k : {"ThinClient", "CRTYPE", "ExibeQRcode"}) {
            if (UsarScopeClientConnector) ini.EscreverSeAusente(sec, k, std::string_view(k) == "CRTYPE" ? "1" : "s");
            else ini.ApagarChave(sec, k);
        }
        usada = true;
        break;
    }
    if (!usada) {
        // Missing parts count as 0001, so with neither set the section is "00010001".
        const std::string sec = (fEmpresa.empty() ? "0001" : fEmpresa) + (fFilial.empty() ? "0001" : fFilial);
        if (fEnderecoIP.empty()) Erro("Endereço do Servidor não informada em \"EnderecoIP\"");
        ini.Escrever(sec, "Name", fEnderecoIP);
        ini.Escrever(sec, "Port", fPortaTCP.empty() ? "2046" : fPortaTCP);
        ini.Escrever(sec, "TimeOutAdm", "120");
        ini.Escrever(sec, "VersaoAutomacao", fVersaoAutomacao);
        ini.Escrever(sec, "CupomReduzido", sn[CupomReduzido]);
        ini.Escrever(sec, "WKPAN", sn[PinPadSeguro]);
        if (fEnderecoIP == "127.0.0.1" || pdv::SameText(fEnderecoIP, "localhost")) ini.Escrever(sec, "ThinClient", "s");
        ini.Escrever(sec, "CRTYPE", "1");
        ini.Escrever(sec, "ExibeQRcode", "s");
    }
    ini.EscreverSeAusente("PINDPAD", "TamMinDados", "4");
    // The key is worded in the negative, so allowing typed cards writes "n".
    ini.EscreverSeAusente("PPCOMP", "NaoAbrirDigitado", PermitirCartaoDigitado ? "n" : "s");
    // Written on each run, unlike the keys above, because it has to follow the current working
    // folder.
    ini.Escrever("SCOPEAPI", "ArqControlPath", fDiretorioTrabalho + "control");
    if (fGravarLogScope)
        for (const char* sec : {"SCOPELOGAPI", "SCOPELOGPRF", "SCOPELOGSRL"}) {
            ini.EscreverSeAusente(sec, "TraceLevel", "8");
            ini.EscreverSeAusente(sec, "LogFiles", "4");
            ini.EscreverSeAusente(sec, "LogSize", "3072000");
            ini.Escrever(sec, "LogPath", fDiretorioTrabalho + "logs");
        }
    salvar();
}

// Reads the first server section, splitting a name such as "00010002" into "0001" and "0002". When
// the file or the section is absent it returns false and leaves the four outputs as they were.
bool TKitTEFScopeAPI::LerServidorScopeIni(std::string& empresa, std::string& filial, std::string& ip, std::string& porta)
{
    pdv::TKitIniArquivo ini;
    if (!ini.Carregar(ArquivoScopeIni())) return false;
    for (const std::string& sec : ini.Secoes()) {
        if (!SecaoServidor(sec)) continue;
        empresa = sec.substr(0, 4);
        filial = sec.substr(4, 4);
        ip = pdv::Trim(ini.Ler(sec, "Name"));
        porta = pdv::Trim(ini.Ler(sec, "Port"));
        return true;
    }
    return false;
}

// Turns the port setting into the number the open calls take. A numeric setting is used as it is;
// otherwise the library is asked. A numeric answer is used directly, while a device name is
// written to scope.ini as the single serial port and 1 is returned. Zero means nothing was found,
// and AbrirPinPad then falls back on the port reported by ScopeConsultaPP.
int32_t TKitTEFScopeAPI::ConfigurarPortaPinPad(const std::string& porta)
{
    const int64_t n = pdv::StrToIntDef(porta, -1);
    if (n >= 0) return int32_t(n);
    const std::string achada = AcharPortaPinPad();
    const int64_t m = pdv::StrToIntDef(achada, -1);
    if (m >= 0) return int32_t(m);
    if (achada.empty()) return 0;
    pdv::TKitIniArquivo ini;
    ini.Carregar(ArquivoScopeIni());
    ini.Escrever("PPCOMP", "SerialNumPorts", "1");
    ini.Escrever("PPCOMP", "SerialPort0", achada);
    try {
        ini.Salvar(ArquivoScopeIni());
    } catch (const std::exception& e) {
        Erro(e.what());
    }
    return 1;
}

// ---- connection and session ------------------------------------------------

void TKitTEFScopeAPI::Conectar(bool VerificarSessaoAnterior)
{
    if (fConectado) return;
    VerificarCarregada();
    std::string emp, fil, ip, porta;
    LerServidorScopeIni(emp, fil, ip, porta);
    // Terminal 001 stands in when no PDV was set.
    const std::string pdvNum = fPDV.empty() ? "001" : fPDV;
    GravarLog("ScopeOpen( 2, " + emp + ", " + fil + ", " + pdvNum + " )");
    const int32_t ret = f->ScopeOpen("2", emp.c_str(), fil.c_str(), pdvNum.c_str());
    GravarLog("  ret: " + Dec(ret));
    TratarErroScope(ret);
    // Set before the steps that follow for two reasons: Desconectar can then close the connection
    // if one of them raises, and the session check below calls Conectar again, which must find the
    // connection already made instead of opening a second one.
    fConectado = true;
    ConfigurarColeta();
    if (VerificarSessaoAnterior) VerificaSessaoTEFAnterior();
}

void TKitTEFScopeAPI::ConfigurarColeta()
{
    GravarLog("ScopeSetAplColeta()");
    GravarLog("  ret: " + Dec(f->ScopeSetAplColeta()));
    // Pairs of option and value. Option 4 receives the inverse of PermitirCartaoDigitado, and
    // options 8, 16 and 32 are fixed. The answers are only logged, so a refused option does not
    // stop the connection.
    const std::pair<int32_t, bool> opcoes[] = {
        {1, PermitirCancelarOperacaoPinPad}, {4, !PermitirCartaoDigitado}, {8, true}, {16, false},
        {32, false}, {128, ConfirmarTransacoesPendentes}, {256, PermitirSaque}};
    for (const auto& [op, v] : opcoes) {
        GravarLog("ScopeConfigura( " + Dec(op) + ", " + Dec(v) + " )");
        GravarLog("  ret: " + Dec(f->ScopeConfigura(op, v ? 1 : 0)));
    }
}

// Does nothing when not connected, so it can be called from cleanup code without a test.
void TKitTEFScopeAPI::Desconectar()
{
    if (!fConectado) return;
    GravarLog("ScopeClose()");
    const int32_t ret = f->ScopeClose();
    GravarLog("  ret: " + Dec(ret));
    // "Not initialized" means the connection is already gone, so the flag is cleared below as
    // after a normal close.
    if (ret != kNaoInicializada) TratarErroScope(ret);
    fConectado = false;
}

// With ControleConexao on, the connection is made when needed and released after use. With it off,
// the one made while opening the PIN pad is expected to be still there, and its absence is an
// error.
void TKitTEFScopeAPI::VerificarConexao()
{
    if (fConectado) return;
    if (fControleConexao) Conectar(true);
    else Erro("Não conectado ao Servidor Scope");
}

void TKitTEFScopeAPI::DesconectarSeControlado()
{
    if (fControleConexao) Desconectar();
}

// Settles a session that may still be open as ConfirmarTransacoesPendentes says, and warns the
// operator when the library reports that it was undone, since the printed receipt is then void.
void TKitTEFScopeAPI::VerificaSessaoTEFAnterior()
{
    GravarLog("VerificaSessaoTEFAnterior");
    bool desfeita = false;
    // A session left open by an earlier run is known to the library only:
    // the first connection after the start closes it there whatever this
    // binding remembers; later connections of the run follow its own record.
    const bool soRegistrada = !fPrimeiraConexao;
    fPrimeiraConexao = false;
    FecharSessaoTEF(ConfirmarTransacoesPendentes, desfeita, soRegistrada);
    // Only the first check of a run records the outcome, so a later reconnection cannot overwrite
    // what was found at the start. The record follows the library's flag: whatever was not undone
    // counts as confirmed.
    if (!soRegistrada)
        fSessaoAnterior = desfeita ? TKitTEFPendenteNaBiblioteca::tefpbDesfeita : TKitTEFPendenteNaBiblioteca::tefpbConfirmada;
    if (desfeita) {
        ExibirMensagem("A TRANSAÇÃO TEF ANTERIOR FOI DESFEITA.\r\nRETER O CUPOM TEF.",
                       TKitTEFScopeTerminalMensagem::tmOperador, 0);
        ExibirMensagem("", TKitTEFScopeTerminalMensagem::tmOperador, -1);
    }
}

// Does nothing when a session is open, so several operations can share one. The flag is set only
// after the library has accepted the call.
void TKitTEFScopeAPI::AbrirSessaoTEF()
{
    if (fSessaoAberta) return;
    VerificarCarregada();
    VerificarConexao();
    ExibirMensagem("Iniciando sessão TEF", TKitTEFScopeTerminalMensagem::tmOperador, -1);
    GravarLog("ScopeAbreSessaoTEF()");
    const int32_t ret = f->ScopeAbreSessaoTEF();
    GravarLog("  ret: " + Dec(ret));
    TratarErroScope(ret);
    ExibirMensagem("", TKitTEFScopeTerminalMensagem::tmOperador, -1);
    fSessaoAberta = true;
}

// Short form that confirms, and does nothing unless this object has a session open.
void TKitTEFScopeAPI::FecharSessaoTEF()
{
    bool desfeita = false;
    FecharSessaoTEF(true, desfeita, true);
}

// With VerificaSessaoAberta true, only a session this object knows about is closed. False sends
// the close regardless, for a session that only the library remembers. The same flag goes to
// Conectar, so a forced close does not start another check of the earlier session on the way.
void TKitTEFScopeAPI::FecharSessaoTEF(bool Confirmar, bool& TransacaoFoiDesfeita, bool VerificaSessaoAberta)
{
    TransacaoFoiDesfeita = false;
    if (VerificaSessaoAberta && !fSessaoAberta) return;
    VerificarCarregada();
    Conectar(VerificaSessaoAberta);
    GravarLog(std::string("ScopeFechaSessaoTEF( ") + (Confirmar ? "1" : "0") + " )");
    uint8_t desfez = 0;
    const int32_t ret = f->ScopeFechaSessaoTEF(Confirmar ? 1 : 0, &desfez);
    GravarLog("  ret: " + Dec(ret) + ", DesfezTEF: " + Dec(desfez));
    TratarErroScope(ret);
    TransacaoFoiDesfeita = desfez == 1;
    if (TransacaoFoiDesfeita) GravarLog("  ATENÇÃO: A Ultima Transação foi desfeita");
    // Reached only when the library took the close. After an exception above, the session still
    // counts as open and closing can be tried again.
    fSessaoAberta = false;
    DesconectarSeControlado();
}

void TKitTEFScopeAPI::ExibirMensagem(const std::string& Mensagem, TKitTEFScopeTerminalMensagem Terminal,
                                     int32_t Milissegundos)
{
    GravarLog("  OnExibeMensagem( " + Mensagem + ", " + NomeEnum(Terminal) + ", " + Dec(Milissegundos) + " )", true);
    if (OnExibeMensagem) OnExibeMensagem(Mensagem, Terminal, Milissegundos);
}

// Dormir replaces the real sleep when it is set; either way the wait is fIntervaloColeta
// milliseconds.
void TKitTEFScopeAPI::Pausa()
{
    if (Dormir) Dormir(fIntervaloColeta);
    else std::this_thread::sleep_for(std::chrono::milliseconds(fIntervaloColeta));
}

// ---- PIN pad ---------------------------------------------------------------

void TKitTEFScopeAPI::AbrirPinPad()
{
    // The interface check below is made without a connection, so one that is still open is closed
    // first.
    Desconectar();
    GravarLog("AbrirPinPad");
    int32_t ret = f->ScopeValidaInterfacePP(2);
    if (ret != 0) TratarErroPinPad(ret);
    try {
        Conectar(true);
        uint8_t config = 0, exclusivo = 0, porta = 0;
        ret = f->ScopeConsultaPP(&config, &exclusivo, &porta);
        GravarLog("  ret: " + Dec(ret) + ", Config:" + Dec(config) + ", Exclusivo:" + Dec(exclusivo) +
                  ", Porta:" + Dec(porta));
        // No answer from the query is not treated as a failure: the three values are filled in so
        // that the code below takes the secure open, with the port coming from the setting or the
        // search.
        if (ret == kSemRespostaPP) {
            exclusivo = 0;
            porta = 0;
            config = 2;
        } else if (ret != 0) {
            TratarErroPinPad(ret);
        }
        // When the query reports exclusive use, no open call is made here.
        if (exclusivo == 0) {
            int32_t p = ConfigurarPortaPinPad(PortaPinPad);
            // The configured or detected port comes first; the one the library reported is used
            // only when there is none.
            if (p == 0) p = porta;
            // Changes the property itself, so the secure mode remains on for later opens of this
            // object.
            if (config == 2) PinPadSeguro = true;
            if (PinPadSeguro) {
                // The first argument tells whether a port number follows: 1 with a port, 0 when
                // none is known and "0" is passed.
                const uint16_t tipo = p != 0 ? 1 : 0;
                GravarLog("ScopePPOpenSecure( " + Dec(tipo) + ", " + Dec(p) + " )");
                ret = f->ScopePPOpenSecure(tipo, Dec(p).c_str());
            } else {
                GravarLog("ScopePPOpen( " + Dec(p) + " )");
                ret = f->ScopePPOpen(uint8_t(p));
            }
            if (ret != 0) TratarErroPinPad(ret);
        }
    } catch (...) {
        DesconectarSeControlado();
        throw;
    }
    DesconectarSeControlado();
}

namespace {
// Builds the text for a display of two lines with 16 columns. It splits at the first '|' or,
// without one, after 16 characters: "OLA|MUNDO" puts OLA on the first line and MUNDO on the
// second, each padded to 16. The conversion comes first, so that columns are counted in the
// library's encoding and not in UTF-8 bytes.
std::string FormatarMensagemPinPad(const std::string& texto)
{
    const std::string t = Ansi(texto);
    std::string a, b;
    const size_t p = t.find('|');
    if (p != std::string::npos) {
        a = t.substr(0, p);
        b = t.substr(p + 1);
    } else {
        a = t.substr(0, std::min<size_t>(16, t.size()));
        b = t.size() > 16 ? t.substr(16) : std::string();
    }
    return pdv::PadRight(a, 16, ' ', true) + pdv::PadRight(b, 16, ' ', true);
}
}  // namespace

// Needs the library loaded but no connection, which is why DesInicializar can call it after
// disconnecting. MsgPinPad is handed over with the close.
void TKitTEFScopeAPI::FecharPinPad()
{
    if (!fCarregada) return;
    const std::string m = FormatarMensagemPinPad(MsgPinPad);
    GravarLog("ScopePPClose( " + DeAnsi(m) + " )");
    const int32_t ret = f->ScopePPClose(m.c_str());
    if (ret != 0) TratarErroPinPad(ret);
}

void TKitTEFScopeAPI::ExibirMensagemPinPad(const std::string& MsgPinPad)
{
    VerificarCarregada();
    const std::string m = FormatarMensagemPinPad(MsgPinPad);
    GravarLog("ScopePPDisplay( " + DeAnsi(m) + " )");
    const int32_t ret = f->ScopePPDisplay(m.c_str());
    if (ret != 0) TratarErroPinPad(ret);
}

// Repeats the query of a PIN pad operation already started while it answers 1, which means still
// waiting. When the time runs out it aborts the operation on the device and raises code 12, the
// pad's own timeout. It returns only 0 for done or 13 for cancelled; other codes raise. A limit of
// zero or less makes no query and goes straight to the abort.
int32_t TKitTEFScopeAPI::PollPinPad(const std::function<int32_t()>& consulta, const std::string& logConsulta,
                                    int32_t TimeOutMiliSec)
{
    int32_t status = 1;
    // A steady clock, so that a change of the system time cannot shorten or extend the wait.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeOutMiliSec);
    while (status == 1 && std::chrono::steady_clock::now() < limite) {
        GravarLog(logConsulta);
        status = consulta();
        GravarLog("  ret: " + Dec(status));
        if (status == 1) Pausa();
    }
    if (status == 1) {
        GravarLog("ScopePPAbort");
        const int32_t r = f->ScopePPAbort();
        if (r != 0) TratarErroPinPad(r);
        status = 12;
    }
    if (status != 0 && status != 13) TratarErroPinPad(status);
    return status;
}

// Starts the request, then polls until the buffer is filled. A cancellation on the pad returns an
// empty text; a timeout raises.
std::string TKitTEFScopeAPI::ObterDadoPinPad(uint16_t Dado, uint16_t MinLen, uint16_t MaxLen, int32_t TimeOutMiliSec)
{
    VerificarCarregada();
    GravarLog("ScopePPStartGetData( " + Dec(Dado) + ", " + Dec(MinLen) + ", " + Dec(MaxLen) + " )");
    const int32_t ret = f->ScopePPStartGetData(Dado, MinLen, MaxLen);
    if (ret != 0) TratarErroPinPad(ret);
    char buf[1024];
    std::memset(buf, 0, sizeof buf);
    const int32_t st = PollPinPad([&] { return f->ScopePPGetData(1024, buf); }, "ScopePPGetData( 1024 )", TimeOutMiliSec);
    return st == 0 ? DeAnsi(TextoCampo(buf, sizeof buf)) : std::string();
}

// Shows a menu on the PIN pad and returns the number the library answers with, or -1 when the
// customer cancels or the answer is not a number.
int32_t TKitTEFScopeAPI::MenuPinPad(const std::string& Titulo, const std::vector<std::string>& Opcoes,
                                    int32_t TimeOutMiliSec)
{
    VerificarCarregada();
    std::string menu;
    for (const std::string& o : Opcoes) {
        // Each option is sent as a two-digit length followed by its text, cut to 24 bytes. CREDITO
        // and DEBITO become "07CREDITO06DEBITO". The length is taken after conversion and cutting,
        // so it matches the bytes that follow.
        const std::string a = Ansi(o).substr(0, std::min<size_t>(24, Ansi(o).size()));
        char n[8];
        std::snprintf(n, sizeof n, "%.2d", int(a.size()));
        menu += n + a;
    }
    GravarLog("ScopePPStartOptionMenu( " + Titulo + ", " + DeAnsi(menu) + " )");
    const int32_t ret = f->ScopePPStartOptionMenu(Ansi(Titulo).c_str(), menu.c_str());
    if (ret != 0) TratarErroPinPad(ret);
    char buf[10];
    std::memset(buf, 0, sizeof buf);
    const int32_t st = PollPinPad([&] { return f->ScopePPOptionMenu(buf); }, "ScopePPOptionMenu( 10 )", TimeOutMiliSec);
    if (st != 0) return -1;
    return int32_t(pdv::StrToIntDef(TextoCampo(buf, sizeof buf), -1));
}

// Asks the device once and keeps the text until the next Inicializar, which empties it.
std::string TKitTEFScopeAPI::ObterInformacoesPinPad()
{
    if (!fInformacoesPinPad.empty()) return fInformacoesPinPad;
    VerificarCarregada();
    GravarLog("ScopePPGetInfoEx");
    std::vector<char> buf(2048, 0);
    TratarErroScope(f->ScopePPGetInfoEx(0, 2048, buf.data()));
    fInformacoesPinPad = DeAnsi(TextoCampo(buf.data(), buf.size()));
    GravarLog("  dados: " + fInformacoesPinPad);
    return fInformacoesPinPad;
}

void TKitTEFScopeAPI::ObterDimensoesVisorPinPad(uint16_t& Width, uint16_t& Height)
{
    const std::string t = ObterInformacoesPinPad();
    // The sizes are four-digit numbers at fixed positions, height at 114 and width at 118:
    // "02400320" from 114 on gives a height of 240 and a width of 320. A text too short for a
    // position yields 0.
    auto parte = [&](size_t ini) { return t.size() > ini ? t.substr(ini, 4) : std::string(); };
    Height = uint16_t(pdv::StrToIntDef(parte(114), 0));
    Width = uint16_t(pdv::StrToIntDef(parte(118), 0));
}

// The library returns the names back to back, eight characters each: "LOGO0001PROMO002" gives two
// entries. The last may be shorter, as trailing blanks were trimmed. ALista is emptied only after
// the call succeeded, so an error leaves it untouched.
void TKitTEFScopeAPI::ObterListaImagensPinPad(std::vector<std::string>& ALista)
{
    VerificarCarregada();
    GravarLog("ScopePPMMFileList");
    std::vector<char> buf(2048, 0);
    uint32_t tam = 0;
    const int32_t ret = f->ScopePPMMFileList(buf.data(), &tam);
    GravarLog("  ret: " + Dec(ret) + ", tam: " + Dec(tam));
    TratarErroScope(ret);
    const std::string t = TextoCampo(buf.data(), buf.size());
    GravarLog("  lista: " + t);
    ALista.clear();
    for (size_t i = 0; i + 1 < t.size(); i += 8) ALista.push_back(t.substr(i, 8));
}

// A blank path is ignored without an error, while a path that does not exist raises before the
// library is called.
void TKitTEFScopeAPI::CarregarImagemPinPad(const std::string& NomeImagem, const std::string& Arquivo)
{
    if (pdv::Trim(Arquivo).empty()) return;
    VerificarCarregada();
    struct stat st{};
    if (::stat(Arquivo.c_str(), &st) != 0) Erro("Arquivo: " + Arquivo + " não encontrado");
    TScopeImagemPinPad r{};
    r.Versao = 1;
    // Copies into a field that is already zero. A longer value is cut at the field's size, and one
    // that fills the field leaves no terminator.
    auto copia = [](char* destino, size_t tam, const std::string& v) { std::memcpy(destino, v.data(), std::min(tam, v.size())); };
    copia(r.Nome, sizeof r.Nome, Ansi(NomeImagem));
    const std::filesystem::path p(Arquivo);
    // The extension alone decides the type: .png is '1' and anything else is '2'. The file name
    // and its folder are passed separately, so "/tmp/logo.png" becomes "logo.png" and "/tmp/".
    r.Tipo = pdv::SameText(p.extension().string(), ".png") ? '1' : '2';
    copia(r.Arquivo, sizeof r.Arquivo, Ansi(p.filename().string()));
    copia(r.Pasta, sizeof r.Pasta, Ansi(PastaDe(Arquivo)));
    GravarLog("ScopePPMMFileLoad( " + NomeImagem + ", " + Arquivo + " )");
    TratarErroScope(f->ScopePPMMFileLoad(&r));
}

void TKitTEFScopeAPI::ExibirImagemPinPad(const std::string& NomeImagem)
{
    VerificarCarregada();
    GravarLog("ScopePPMMDisplayImage( " + NomeImagem + " )");
    TratarErroScope(f->ScopePPMMDisplayImage(Ansi(NomeImagem).c_str()));
}

void TKitTEFScopeAPI::ApagarImagemPinPad(const std::string& NomeImagem)
{
    VerificarCarregada();
    GravarLog("ScopePPMMFileDelete( " + NomeImagem + " )");
    TratarErroScope(f->ScopePPMMFileDelete(Ansi(NomeImagem).c_str()));
}

// The buffer length is given to the library and also bounds the reading, so a version text that
// uses all 13 bytes is still read correctly.
std::string TKitTEFScopeAPI::ObterVersaoScope()
{
    VerificarCarregada();
    GravarLog("ScopeVersao()");
    char buf[13];
    std::memset(buf, 0, sizeof buf);
    TratarErroScope(f->ScopeVersao(buf, 13));
    const std::string v = DeAnsi(std::string(buf, strnlen(buf, sizeof buf)));
    GravarLog("  Result: " + v);
    return v;
}

// Returns empty instead of raising when the search fails, because ConfigurarPortaPinPad reads
// empty as "no port found" and has a fallback.
std::string TKitTEFScopeAPI::AcharPortaPinPad()
{
    if (!fCarregada) return {};
    GravarLog("ScopePPGetCOMPort()");
    char buf[48];
    std::memset(buf, 0, sizeof buf);
    if (f->ScopePPGetCOMPort(buf) != 0) return {};
    const std::string r = DeAnsi(TextoCampo(buf, sizeof buf));
    GravarLog("  Result: " + r);
    return r;
}

// ---- transaction and collection loop ---------------------------------------

int32_t TKitTEFScopeAPI::EnviarParametroTransacao(int32_t Acao, int32_t codTipoColeta, const std::string& Dados,
                                                  uint16_t dadosParam)
{
    VerificarCarregada();
    // The log receives the answer through LogResposta, which masks sensitive ones; the library
    // receives the full text below.
    GravarLog("ScopeResumeParam( " + Dec(codTipoColeta) + ", \"" + LogResposta(codTipoColeta, Dados) + "\", " +
              Dec(dadosParam) + ", " + Dec(Acao) + " )");
    const int32_t ret = f->ScopeResumeParam(codTipoColeta, Ansi(Dados).c_str(), dadosParam, Acao);
    GravarLog("  ret: " + Dec(ret));
    // Zero and the two tolerated codes go back to the caller. ExecutarTransacao ends its loop on a
    // nonzero one and can still fetch the library's last message, which an exception would
    // prevent.
    if (ret != 0 && ret != kSemTransacaoSuspensa && ret != kMensagemColeta) TratarErroScope(ret);
    return ret;
}

int32_t TKitTEFScopeAPI::ObterStatus()
{
    GravarLog("ScopeStatus");
    const int32_t st = f->ScopeStatus();
    GravarLog("  ret: " + Dec(st) + " - $" + Hex4(st));
    return st;
}

// Starts one operation and opens the session first when needed. Zero means ExecutarTransacao may
// follow. A nonzero code from the library is returned and not raised, and the transaction is then
// not marked as started; -1 also comes back when the operator leaves the amount question. The
// meaning of the four parameters depends on the operation.
int32_t TKitTEFScopeAPI::IniciarTransacao(TKitTEFScopeOperacao Operacao, const std::string& Param1,
                                          const std::string& Param2, const std::string& Param3, const std::string& Param4)
{
    GravarLog(std::string("IniciarTransacao( ") + NomeEnum(Operacao) + ", " + Param1 + ", " + Param2 + ", " + Param3 +
              ", " + Param4 + " )");
    if (fEmTransacao) Erro("Transação já foi iniciada");
    VerificarCarregada();
    if (!fSessaoAberta) AbrirSessaoTEF();
    // Results of the previous transaction remain readable until this point.
    fDadosDaTransacao.clear();
    // The converted texts are kept in variables because the library receives raw pointers into
    // them, which must stay valid during the call.
    const std::string p1 = Ansi(Param1), p2 = Ansi(Param2);
    auto n16 = [](const std::string& v) { return uint16_t(pdv::StrToIntDef(v, 0)); };
    std::string texto;
    int32_t ret = 0;
    // The text logged before the call is also stored as SCOPE_DESC_OPERACAO, from where
    // ExecutarTransacao takes it for its error message.
    auto chama = [&](const std::string& t, const std::function<int32_t()>& fn) {
        texto = t;
        GravarLog(texto);
        ret = fn();
        GravarLog("  ret: " + Dec(ret));
    };
    using O = TKitTEFScopeOperacao;
    switch (Operacao) {
    case O::scoNone: break;
    case O::scoMenu: chama("ScopeMenu( 0 )", [&] { return f->ScopeMenu(0); }); break;
    case O::scoCredito:
        chama("ScopeCompraCartaoCredito( " + Param1 + ", " + Param2 + " )",
              [&] { return f->ScopeCompraCartaoCredito(p1.c_str(), p2.c_str()); });
        break;
    case O::scoDebito:
        chama("ScopeCompraCartaoDebito( " + Param1 + " )", [&] { return f->ScopeCompraCartaoDebito(p1.c_str()); });
        break;
    case O::scoCarteiraVirtual:
        chama("ScopeCarteiraVirtualEx2( " + Param1 + ", " + Param2 + ", " + Param3 + ", " + Param4 + " )", [&] {
            return f->ScopeCarteiraVirtualEx2(p1.c_str(), n16(Param2), n16(Param3), n16(Param4));
        });
        break;
    case O::scoPagto:
        chama("ScopePagamentoConta( " + Param1 + " )", [&] { return f->ScopePagamentoConta(n16(Param1)); });
        break;
    case O::scoConsCDC:
        chama("ScopeConsultaCDC( " + Param1 + ", " + Param2 + " )",
              [&] { return f->ScopeConsultaCDC(p1.c_str(), p2.c_str()); });
        break;
    case O::scoCheque:
        chama("ScopeConsultaCheque( " + Param1 + " )", [&] { return f->ScopeConsultaCheque(p1.c_str()); });
        break;
    case O::scoCanc: {
        std::string valor = Param1;
        // A missing amount, zero or a text that is not a number leads to asking the operator; a
        // positive number of cents is used as given.
        if (pdv::StrToIntDef(Param1, 0) <= 0) {
            const double v = PerguntarValorTransacao();
            // Back and cancel are both negative and both leave here, before the library has been
            // told anything.
            if (v < 0) return -1;
            // The operator's digits are whole cents already; the amount is
            // carried exactly and written back as cents.
            valor = Dec(pdv::Currency::fromDouble(v).toCents(pdv::Rounding::HalfEven));
        }
        const std::string a = Ansi(valor);
        chama("ScopeCancelamento( " + valor + ", " + Param2 + " )",
              [&] { return f->ScopeCancelamento(a.c_str(), p2.c_str()); });
        break;
    }
    case O::scoReimpComp: chama("ScopeReimpressaoOffLine", [&] { return f->ScopeReimpressaoOffLine(); }); break;
    case O::scoResVenda: chama("ScopeResumoVendas()", [&] { return f->ScopeResumoVendas(); }); break;
    case O::scoRecargaCel: chama("ScopeRecargaCelular", [&] { return f->ScopeRecargaCelular(); }); break;
    case O::scoPreAutCredito:
        chama("ScopePreAutorizacaoCredito( " + Param1 + ", " + Param2 + " )",
              [&] { return f->ScopePreAutorizacaoCredito(p1.c_str(), p2.c_str()); });
        break;
    }
    if (ret == 0) {
        Gravar("SCOPE_COD_OPERACAO", Dec(int(Operacao)));
        Gravar("SCOPE_DESC_OPERACAO", texto);
        fEmTransacao = true;
    }
    return ret;
}

// Asks the operator for an amount. Negative results are signals and not values: -2 for back, -1
// for any other refusal. An empty answer gives 0.
double TKitTEFScopeAPI::PerguntarValorTransacao()
{
    TParam_Coleta_Ext p{};
    p.FormatoDado = 14;
    std::string resposta;
    uint8_t acao = 0;
    if (OnPerguntaCampo) OnPerguntaCampo("Valor da Transação", p, resposta, acao);
    if (acao == 1) return -2;
    if (acao != 0) return -1;
    // Only the digits count, read as cents: "1.234,56" becomes 123456 and then 1234.56.
    return double(pdv::StrToIntDef(pdv::OnlyNumber(resposta), 0)) / 100.0;
}

bool TKitTEFScopeAPI::RespostaSigilosa(int32_t estado) const
{
    // Passwords (formats 5 and 11), a typed card number (request FC85 and the
    // 16-digit card mask of format 17), the expiry (month/year formats 2 and
    // 10) and anything the library's prompt names as card data.
    if (estado == 0xFC85) return true;
    switch (fColeta.FormatoDado) {
    case 2: case 5: case 10: case 11: case 17: return true;
    default: break;
    }
    // Both the operator's and the customer's lines are searched, since either may name what is
    // being asked for.
    const std::string m = Maiusculas(TextoCampo(fColeta.MsgOp1) + " " + TextoCampo(fColeta.MsgOp2) + " " +
                                     TextoCampo(fColeta.MsgCl1) + " " + TextoCampo(fColeta.MsgCl2));
    for (const char* p : {"SENHA", "CARTAO", "VALIDADE", "VENCIMENTO", "SEGURANCA", "CVV", "CVC"})
        if (m.find(p) != std::string::npos) return true;
    return false;
}

// Masks only answers to the current request, because fColeta describes no other one. Other texts
// and empty answers pass unchanged.
std::string TKitTEFScopeAPI::LogResposta(int32_t estado, const std::string& resposta) const
{
    if (estado != fEstadoColeta || resposta.empty()) return resposta;
    return RespostaSigilosa(estado) ? Asteriscos(resposta) : resposta;
}

// Polls the status, builds an answer to each request in the range FC00 to FCFF and sends it, until
// the status leaves that range or a send returns nonzero. Answers are sought in this order:
// RespostasPorEstados, the library's own menu, the handling for the particular state, the
// operator. The final state is returned and stored as STATUS; 0 is success. IniciarTransacao must
// have succeeded before.
int32_t TKitTEFScopeAPI::ExecutarTransacao()
{
    GravarLog("ExecutarTransacao");
    if (!fEmTransacao) Erro("Transação não foi iniciada");
    int32_t estado = 0;
    // Runs on the normal end and before an exception is passed on. Otherwise fEmTransacao would
    // stay set and block the next IniciarTransacao. Prepared answers are dropped so that they
    // cannot serve another transaction.
    auto finalizar = [&] {
        GravarLog("ExecutarTransacao: $" + Hex4(estado));
        Gravar("STATUS", Dec(estado));
        fEmTransacao = false;
        fEstadoColeta = 0;
        RespostasPorEstados.clear();
    };
    try {
        ExibirMensagem("Transação em Andamento", TKitTEFScopeTerminalMensagem::tmOperador, -1);
        for (;;) {
            estado = ObterStatus();
            if (estado == kErroColeta) break;
            std::string resposta;
            int32_t acao = 0;
            if (estado == kEmAndamento) {
                Pausa();
                continue;
            }
            // These states ask for no data. They give the application a chance to stop: action 0
            // lets the flow go on and 2 cancels it.
            if (estado == 0xFCFC || estado == 0xFCFD || estado == 0xFCFE) {
                bool cancelar = false;
                if (OnTransacaoEmAndamento) {
                    GravarLog("  OnTransacaoEmAndamento( scoestFluxoAPI )");
                    OnTransacaoEmAndamento(TKitTEFScopeEstadoOperacao::scoestFluxoAPI, cancelar);
                    GravarLog(std::string("    Cancelar: ") + Bool(cancelar));
                }
                EnviarParametroTransacao(cancelar ? 2 : 0, estado, {}, 0);
                continue;
            }
            // Outside the range of requests the status is the result of the transaction, 0 for
            // success or an error code.
            if (estado < 0xFC00 || estado > 0xFCFF) break;

            // Cleared for each request, so that prompts and formats of the previous one cannot be
            // taken for this one's.
            fColeta = TParam_Coleta_Ext{};
            fEstadoColeta = estado;
            bool preparada = false;
            // The names are the state in decimal, so an answer for FC85 is stored under "64645". A
            // prepared answer counts even when it is empty: nothing else is asked for that state.
            for (const auto& [n, v] : RespostasPorEstados)
                if (n == Dec(estado)) {
                    resposta = v;
                    preparada = true;
                    GravarLog("  RespostasPorEstados[" + Hex4(estado) + "] = " + LogResposta(estado, v));
                    break;
                }
            // "No answer yet": nothing typed or chosen and no back/cancel.
            auto semResposta = [&] { return !preparada && resposta.empty() && acao == 0; };
            // For this state the menu is fetched before the parameters, which are not read at all
            // once the operator has chosen or left the menu.
            if (semResposta() && estado == 0xFC87) PerguntarMenu(1, resposta, acao);
            if (semResposta()) {
                ObterParametrosColeta(estado);
                ExibirMensagensColeta(-1);
                // Format 16 says that the library offers the choices itself, in the layout of type
                // 5.
                if (fColeta.FormatoDado == 16) PerguntarMenu(5, resposta, acao);
            }
            if (semResposta()) {
                switch (estado) {
                // States like this one hand over data and expect none: the answer stays empty with
                // action 0, which lets the flow continue.
                case 0xFC02: case 0xFC1B: case 0xFC46: ObterCupons(); break;
                case 0xFC08: ObterDadosCheque(); break;
                case 0xFC09: case 0xFC1C: case 0xFC7D: PerguntarSimNao(resposta, acao); break;
                // A "no" to this question is sent as a cancel and not as the answer "0".
                case 0xFC1D:
                    PerguntarSimNao(resposta, acao);
                    if (acao == 0 && resposta == "0") acao = 2;
                    break;
                // The format is overwritten before the question, so OnPerguntaCampo sees 90 and
                // not the library's value.
                case 0xFC0E:
                    fColeta.FormatoDado = 90;
                    acao = kAcaoPerguntar;
                    break;
                case 0xFC2E: PerguntarValorRecarga(resposta, acao); break;
                case 0xFC70: PerguntarOperadoraRecarga(resposta, acao); break;
                // Typing the card number is offered only where it is permitted; otherwise the
                // request is cancelled.
                case 0xFC85: acao = PermitirCartaoDigitado ? kAcaoPerguntar : 2; break;
                // Reached when the menu above had no entries: the empty answer goes on as it is.
                case 0xFC87: break;
                case 0xFC8B: ObterValorValeGas(); break;
                // This and the similar states below are answered by the customer on the PIN pad,
                // with minimum and maximum length and 30 seconds to do it. A timeout raises and so
                // ends the transaction.
                case 0xFC90: resposta = ObterDadoPinPad(1, 3, 3, 30000); break;
                case 0xFCB5: resposta = ObterDadoPinPad(2, 3, 3, 30000); break;
                case 0xFC91: resposta = ObterDadoPinPad(3, 8, 9, 30000); break;
                case 0xFCBC: resposta = ObterDadoPinPad(5, 10, 11, 30000); break;
                case 0xFCBD: resposta = ObterDadoPinPad(6, 10, 11, 30000); break;
                case 0xFCBE: case 0xFCCA: case 0xFCCB: acao = 2; break;
                case 0xFCF3: ObterQRCode(); break;
                case 0xFCFF: ExibirMensagensColeta(0); break;
                default: acao = kAcaoPerguntar;
                }
                if (acao == kAcaoPerguntar) {
                    ExibirMensagensColeta(-1);
                    // A separate variable because the event works with one byte while the action
                    // here has 32 bits. What the event leaves in it is sent, in place of the
                    // internal 99.
                    uint8_t a = 0;
                    const std::string titulo =
                        pdv::Trim(DeAnsi(TextoCampo(fColeta.MsgOp1)) + "\r\n" + DeAnsi(TextoCampo(fColeta.MsgOp2)));
                    if (OnPerguntaCampo) OnPerguntaCampo(titulo, fColeta, resposta, a);
                    acao = a;
                }
            }
            const int32_t r = EnviarParametroTransacao(acao, estado, resposta, 4);
            if (r != 0) {
                // The code of the failed send becomes the final state, used for STATUS and the
                // message below.
                estado = r;
                break;
            }
        }
        // An empty text tells the event that the code shown earlier is over; without a QR code
        // there is no such call.
        if (!ValorDado("QRCODE").empty() && OnExibeQRCode) OnExibeQRCode("");
        std::string cliente, operador;
        ObterUltimaMensagem(cliente, operador);
        // A failure always leaves the operator some text: when the library has no last message,
        // the state and the operation's description are used.
        if (operador.empty() && estado != 0)
            operador = "Erro " + Hex4(estado) + " ao Executar Operação:\r\n" + ValorDado("SCOPE_DESC_OPERACAO");
        if (!cliente.empty()) Gravar("MSG_CLIENTE", EscaparScope(Ansi(cliente)));
        if (!operador.empty()) Gravar("MSG_OPERADOR", EscaparScope(Ansi(operador)));
        // The result fields are read only after success.
        if (estado == 0) ObterCamposMascaras();
    } catch (...) {
        finalizar();
        throw;
    }
    finalizar();
    return estado;
}

// Fetches what the library wants for this request into fColeta, which the prompts, the questions
// and the masking of the log all read. Two states use the extended call when the library exports
// it; the others, and a library without it, use the plain call and have the result converted.
void TKitTEFScopeAPI::ObterParametrosColeta(int32_t estado)
{
    fColeta = TParam_Coleta_Ext{};
    int32_t ret = 0;
    if ((estado == 0xFCFB || estado == 0xFCF4) && f->ScopeGetParamExt) {
        GravarLog("ScopeGetParamExt");
        ret = f->ScopeGetParamExt(estado, &fColeta);
        TratarErroScope(ret);
    } else {
        GravarLog("ScopeGetParam");
        TParam_Coleta p{};
        ret = f->ScopeGetParam(estado, &p);
        TratarErroScope(ret);
        // The working key never reaches the log; the card number only masked.
        GravarLog("Param_Coleta.\r\n  Bandeira: " + Dec(p.Bandeira) + "\r\n  FormatoDado: " + Dec(p.FormatoDado) +
                  "\r\n  HabTeclas: " + Dec(p.HabTeclas) + "\r\n  MsgOp1: " + DeAnsi(TextoCampo(p.MsgOp1)) +
                  "\r\n  MsgOp2: " + DeAnsi(TextoCampo(p.MsgOp2)) + "\r\n  MsgCl1: " + DeAnsi(TextoCampo(p.MsgCl1)) +
                  "\r\n  MsgCl2: " + DeAnsi(TextoCampo(p.MsgCl2)) + "\r\n  PosMasterKey: " + Dec(p.PosMasterKey) +
                  "\r\n  PAN: " + MascararNumeroCartao(TextoCampo(p.PAN)) +
                  "\r\n  UsaCriptoPinpad: " + Dec(p.UsaCriptoPinpad) + "\r\n  IdModoPagto: " + Dec(p.IdModoPagto) +
                  "\r\n  AceitaCartaoDigitado: " + Dec(p.AceitaCartaoDigitado));
        fColeta = ConverterParamColeta(p);
    }
    if (estado == 0xFCFB || estado == 0xFCF4) {
        GravarLog("Param_Coleta_Ext.\r\n  FormatoDado: " + Dec(fColeta.FormatoDado) + "\r\n  HabTeclas: " +
                  Dec(fColeta.HabTeclas) + "\r\n  CodBandeira: " + TextoCampo(fColeta.CodBandeira) + "\r\n  CodRede: " +
                  TextoCampo(fColeta.CodRede) + "\r\n  MsgOp1: " + DeAnsi(TextoCampo(fColeta.MsgOp1)) + "\r\n  MsgOp2: " +
                  DeAnsi(TextoCampo(fColeta.MsgOp2)) + "\r\n  MsgCl1: " + DeAnsi(TextoCampo(fColeta.MsgCl1)) +
                  "\r\n  MsgCl2: " + DeAnsi(TextoCampo(fColeta.MsgCl2)) + "\r\n  UsaLimites: " + Dec(fColeta.UsaLimites));
    }
    // Stored only when it is a positive number, so a request without one does not erase what an
    // earlier request brought. "007" is kept as "7".
    const int64_t band = pdv::StrToIntDef(pdv::Trim(TextoCampo(fColeta.CodBandeira)), 0);
    if (band > 0) {
        GravarLog("  coletando Bandeira: " + Dec(band));
        Gravar("BANDEIRA", Dec(band));
    }
}

// Joins the two lines of each side and trims the result, so a single filled line carries no stray
// break and blank prompts show nothing. Only the operator's message uses tempo; the customer's is
// sent with -1.
void TKitTEFScopeAPI::ExibirMensagensColeta(int32_t tempo)
{
    const std::string cl = pdv::Trim(DeAnsi(TextoCampo(fColeta.MsgCl1)) + "\r\n" + DeAnsi(TextoCampo(fColeta.MsgCl2)));
    const std::string op = pdv::Trim(DeAnsi(TextoCampo(fColeta.MsgOp1)) + "\r\n" + DeAnsi(TextoCampo(fColeta.MsgOp2)));
    if (!cl.empty()) ExibirMensagem(cl, TKitTEFScopeTerminalMensagem::tmCliente, -1);
    if (!op.empty()) ExibirMensagem(op, TKitTEFScopeTerminalMensagem::tmOperador, tempo);
}

// Fetches a menu from the library, shows it and reports the choice both ways: to the library
// through ScopeMenuSelecionaItem and to the caller as a number counted from 1, so index 2 becomes
// "3". An index of -2 means back and gives action 1; any other index outside the list cancels with
// action 2. Nothing is selected in either case.
void TKitTEFScopeAPI::PerguntarMenu(int tipo, std::string& resposta, int32_t& acao)
{
    GravarLog("PerguntarMenu( " + Dec(tipo) + " )");
    resposta.clear();
    acao = 0;
    int32_t item = -1;
    GravarLog("ScopeMenuRecuperaItens( " + Dec(tipo) + " )");
    const size_t tam = TamanhoMenuScope(tipo);
    if (tam == 0) ItensMenuScope(tipo, nullptr, 0);  // raises for types 3 and unknown
    std::vector<uint8_t> buf(tam, 0);
    TratarErroScope(f->ScopeMenuRecuperaItens(uint8_t(tipo), reinterpret_cast<char*>(buf.data()), uint16_t(tam)));
    std::vector<std::string> itens;
    // The parser raises without logging, so its exception is raised again through Erro to reach
    // the log.
    try {
        itens = ItensMenuScope(tipo, buf.data(), buf.size());
    } catch (const EKitTEFScopeAPI& e) {
        Erro(e.what());
    }
    for (auto& i : itens) i = DeAnsi(i);
    if (!itens.empty()) {
        OnExibeMenu("Escolha uma opção", itens, item);
        if (item == -2) acao = 1;
        else if (item < 0 || item >= int32_t(itens.size())) acao = 2;
        else resposta = Dec(item + 1);
    }
    if (acao == 0) {
        GravarLog("ScopeMenuSelecionaItem( " + resposta + " )");
        // An empty menu was shown to nobody; it is acknowledged with item 0, and the answer stays
        // empty.
        TratarErroScope(f->ScopeMenuSelecionaItem(uint8_t(itens.empty() ? 0 : item + 1)));
    }
}

// Shows the request's text as a yes or no menu. The answer is "1" or "0"; back and cancel come out
// through acao.
void TKitTEFScopeAPI::PerguntarSimNao(std::string& resposta, int32_t& acao)
{
    std::string t = pdv::ReplaceAll(
        pdv::Trim(DeAnsi(TextoCampo(fColeta.MsgOp1)) + "\r\n" + DeAnsi(TextoCampo(fColeta.MsgOp2))), "\r\n", " ");
    // Adding a mark and then cutting at the first one leaves exactly one: "Confirma" becomes
    // "Confirma?", and "Confirma? (S/N)" becomes "Confirma?" too.
    t += "?";
    t = t.substr(0, t.find('?') + 1);
    // "No" is the starting value, so only an explicit choice of SIM, index 0, gives "1".
    resposta = "0";
    acao = 0;
    int32_t item = 0;
    OnExibeMenu(t, {"SIM", "NÃO"}, item);
    if (item == -2) acao = 1;
    else if (item == -1) acao = 2;
    else if (item == 0) resposta = "1";
}

// Reads the header, the customer copy, the store copy and the reduced receipt in one call. The
// sizes passed must match the buffers above, as the library writes within them.
void TKitTEFScopeAPI::ObterCupons()
{
    GravarLog("ScopeGetCupomEx");
    std::vector<char> cab(1024, 0), cli(2048, 0), loja(2048, 0), red(2048, 0);
    uint8_t linhas = 0;
    TratarErroScope(f->ScopeGetCupomEx(1024, cab.data(), 2048, cli.data(), 2048, loja.data(), 2048, red.data(), &linhas));
    // Receipt text keeps its line breaks: only what follows the first zero byte goes.
    auto texto = [](const std::vector<char>& b) { return std::string(b.data(), strnlen(b.data(), b.size())); };
    const std::string c = texto(cab), l = texto(loja), k = texto(cli), r = texto(red);
    GravarLog("Cabecalho: \r\n" + DeAnsi(c));
    GravarLog("Cupom Loja: \r\n" + DeAnsi(l));
    GravarLog("Cupom Cliente: \r\n" + DeAnsi(k));
    GravarLog("Cupom Reduzido: " + Dec(linhas) + " linhas\r\n" + DeAnsi(r));
    // The header comes separately, so it is put in front of both copies; the reduced receipt is
    // stored without it. The raw bytes are escaped here, while the converted texts above serve
    // only the log.
    Gravar("CUPOM_LOJA", EscaparScope(c + "\r\n" + l));
    Gravar("CUPOM_CLIENTE", EscaparScope(c + "\r\n" + k));
    Gravar("CUPOM_REDUZIDO", EscaparScope(r));
    Gravar("NUMLINHAS_REDUZIDO", Dec(linhas));
}

void TKitTEFScopeAPI::ObterDadosCheque()
{
    GravarLog("ScopeGetCheque");
    TScopeCheque c{};
    TratarErroScope(f->ScopeGetCheque(&c));
    const std::string campos[] = {DeAnsi(TextoCampo(c.Banco)),   DeAnsi(TextoCampo(c.Agencia)),
                                  DeAnsi(TextoCampo(c.NumCheque)), DeAnsi(TextoCampo(c.Valor)),
                                  DeAnsi(TextoCampo(c.BomPara)), DeAnsi(TextoCampo(c.CodAut)),
                                  DeAnsi(TextoCampo(c.Municipio))};
    // In the same order as campos, and the loop below runs over both, so a new field has to be
    // added to each list and to the bound.
    const char* chaves[] = {"CHEQUE_BANCO", "CHEQUE_AGENCIA", "CHEQUE_NUMERO", "CHEQUE_VALOR",
                            "CHEQUE_DATA",  "CHEQUE_CODAUT",  "CHEQUE_MUNICIP"};
    for (int i = 0; i < 7; ++i) Gravar(chaves[i], campos[i]);
    GravarLog("Dados do Cheque\r\n  Banco: " + campos[0] + "\r\n  Agencia: " + campos[1] + "\r\n  NumCheque: " +
              campos[2] + "\r\n  Valor: " + campos[3] + "\r\n  BomPara: " + campos[4] + "\r\n  CodAut: " + campos[5] +
              "\r\n  Municipio: " + campos[6]);
}

// A failure is only logged and the transaction goes on without the value.
void TKitTEFScopeAPI::ObterValorValeGas()
{
    GravarLog("ScopeObtemConsultaValeGas");
    char buf[100];
    std::memset(buf, 0, sizeof buf);
    const int32_t ret = f->ScopeObtemConsultaValeGas(buf);
    const std::string v = DeAnsi(TextoCampo(buf, sizeof buf));
    GravarLog("  ret: " + Dec(ret) + ", Valor: " + v);
    if (ret == 0) Gravar("VALOR_VALE_GAS", v);
}

// Offers the operators returned by the library as a menu. Cancel is set first, so a failed call,
// an empty list or a choice outside the list all end as a cancel; only a valid choice or "back"
// changes it.
void TKitTEFScopeAPI::PerguntarOperadoraRecarga(std::string& resposta, int32_t& acao)
{
    resposta.clear();
    acao = 2;
    GravarLog("ScopeRecuperaOperadorasRecCel( 3 )");
    std::vector<char> buf(2002, 0);
    if (f->ScopeRecuperaOperadorasRecCel(3, buf.data(), 2002) != 0) return;
    // The buffer starts with a 16-bit number, followed by entries of 23 bytes: a 16-bit code and a
    // name of 21. They therefore begin at 2, 25 and 48, and the integers are copied out because
    // odd positions are not aligned.
    int16_t n = 0;
    std::memcpy(&n, buf.data(), 2);
    std::vector<std::string> opcoes;
    // Entries are read only inside the buffer (86 at most).
    for (int i = 0; i <= n && 2 + size_t(i + 1) * 23 <= buf.size(); ++i) {
        const char* e = buf.data() + 2 + size_t(i) * 23;
        uint16_t cod = 0;
        std::memcpy(&cod, e, 2);
        char t[64];
        std::snprintf(t, sizeof t, "%.3d - ", int(cod));
        opcoes.push_back(t + DeAnsi(TextoCampo(e + 2, 21)));
    }
    if (opcoes.empty()) return;
    int32_t item = 0;
    OnExibeMenu("Escolha a Operadora", opcoes, item);
    if (item == -2) acao = 1;
    else if (item >= 0 && item < int32_t(opcoes.size())) {
        // Relies on the option text starting with the code in three digits: code 21 is shown as
        // "021 - " and the name, and "021" is sent.
        resposta = opcoes[size_t(item)].substr(0, 3);
        acao = 0;
    }
}

// Either offers the fixed amounts the library lists or prepares a free amount with limits. As with
// the operators, cancel is the starting action, so a failed call or an invalid choice cancels.
void TKitTEFScopeAPI::PerguntarValorRecarga(std::string& resposta, int32_t& acao)
{
    resposta.clear();
    acao = 2;
    GravarLog("ScopeRecuperaValoresRecCel( 2 )");
    std::vector<char> buf(668, 0);
    if (f->ScopeRecuperaValoresRecCel(2, buf.data(), 668) != 0) return;
    const char tipo = buf[0];
    // Layout: the type at byte 0, a lower and an upper limit of 12 characters at 1 and 13, the
    // count at 25, then entries of 36 bytes from 26. Ten entries end at 26 + 360 = 386, where the
    // message text begins, hence the cap.
    const int qtd = std::min<int>(uint8_t(buf[25]), 10);
    if ((tipo == 'F' || tipo == 'T') && qtd > 0) {
        std::vector<std::string> opcoes, valores;
        // Amounts arrive as digits in cents: "000000001500" is shown as 15.00. This is for display
        // only; the answer sent is the original 12 characters.
        auto reais = [](const std::string& cents) {
            char t[48];
            std::snprintf(t, sizeof t, "%5.2f", double(pdv::StrToIntDef(cents, 0)) / 100.0);
            return std::string(t);
        };
        for (int i = 0; i < qtd; ++i) {
            const char* e = buf.data() + 26 + i * 36;
            const std::string v(e, 12), b(e + 12, 12), c(e + 24, 12);
            opcoes.push_back("Valor: R$ " + reais(v) + " Bonus: R$ " + reais(b) + " Custo: R$ " + reais(c));
            valores.push_back(v);
        }
        int32_t item = 0;
        OnExibeMenu("Selecione o Valor", opcoes, item);
        if (item == -2) acao = 1;
        else if (item >= 0 && item < int32_t(valores.size())) {
            resposta = valores[size_t(item)];
            acao = 0;
        }
        return;
    }
    // No fixed list: the internal action makes ExecutarTransacao ask the operator, and the limits
    // travel in fColeta to the question event.
    acao = kAcaoPerguntar;
    fColeta.UsaLimites = 1;
    std::memcpy(fColeta.Limite.Inferior, buf.data() + 1, 12);
    std::memcpy(fColeta.Limite.Superior, buf.data() + 13, 12);
    // Replaces the customer's second line only when the request already had one.
    if (!TextoCampo(fColeta.MsgCl2).empty()) std::memcpy(fColeta.MsgCl2, buf.data() + 386, 64);
}

// Without a code nothing is stored or shown. The stored value is also what makes ExecutarTransacao
// send the closing empty text at the end.
void TKitTEFScopeAPI::ObterQRCode()
{
    const std::string q = ObterCampoMascara(4, 0x00000020);
    if (q.empty()) return;
    Gravar("QRCODE", q);
    OnExibeQRCode(q);
}

// The library uses one return value for both cases: 1 to 65535 is treated as an error code and
// goes to TratarErroScope, larger values are handles. Zero is passed on unchanged.
uint32_t TKitTEFScopeAPI::ObterHandleTransacao(int32_t indice)
{
    GravarLog("ScopeObtemHandle( " + Dec(indice) + " )");
    const uint32_t h = f->ScopeObtemHandle(indice);
    GravarLog("  ret: " + Dec(h));
    if (h != 0 && h <= 65535) TratarErroScope(int32_t(h));
    return h;
}

namespace {
// Card data among the result fields: the number, and the expiry.
bool MascaraPAN(int m, uint32_t bit) { return m == 1 && bit == 0x00000001; }
bool MascaraValidade(int m, uint32_t bit) { return (m == 1 && bit == 0x00000020) || (m == 4 && bit == 0x00000002); }
}  // namespace

// For log lines only: the card number is partly masked and the expiry wholly. The callers keep the
// value itself unmasked.
std::string MascaraCampoParaLog(int mascara, uint32_t bit, const std::string& valor)
{
    if (MascaraPAN(mascara, bit)) return MascararNumeroCartao(valor);
    if (MascaraValidade(mascara, bit)) return Asteriscos(valor);
    return valor;
}

// Reads a single result field, chosen by one bit in one of four masks while the other three are
// zero. A mask number outside 1 to 4 counts as 1. The call's return code is only logged; since the
// buffer starts at zero, a field the library does not fill comes back empty.
std::string TKitTEFScopeAPI::ObterCampoMascara(int mascara, uint32_t bit)
{
    const uint32_t h = ObterHandleTransacao(9);
    std::vector<char> buf(4096, 0);
    if (mascara < 1 || mascara > 4) mascara = 1;
    uint32_t m[4] = {0, 0, 0, 0};
    m[mascara - 1] = bit;
    std::string l = "ScopeObtemCampoExt3( " + Dec(h);
    for (int i = 0; i < 4; ++i) l += ", " + (i == mascara - 1 ? "$" + Hex8(bit) : std::string("0"));
    GravarLog(l + " )");
    const int32_t ret = f->ScopeObtemCampoExt3(h, m[0], m[1], m[2], m[3], 0, buf.data());
    const std::string v = DeAnsi(std::string(buf.data(), strnlen(buf.data(), buf.size())));
    GravarLog("  ret: " + Dec(ret) + ", Buffer: " + MascaraCampoParaLog(mascara, bit, v));
    return v;
}

// Reads the result fields one at a time, a call for each bit of the four masks. Of 128 bits one is
// left out in mask 1 and six in mask 4, among them the one ObterQRCode reads, which leaves 121
// calls. Empty fields are stored too.
void TKitTEFScopeAPI::ObterCamposMascaras()
{
    const uint32_t h = ObterHandleTransacao(0);
    std::vector<char> buf(40960, 0);
    for (int mascara = 1; mascara <= 4; ++mascara) {
        GravarLog("-- Obtendo campos de Mask" + Dec(mascara) + " --");
        for (int b = 0; b < 32; ++b) {
            const uint32_t bit = 1u << b;
            if (mascara == 1 && bit == 0x00100000) continue;
            if (mascara == 4 && (bit == 0x00000020 || bit == 0x00004000 || bit == 0x00008000 || bit == 0x00010000 ||
                                 bit == 0x00020000 || bit == 0x00040000))
                continue;
            // The buffer is reused for all calls, so without this a field the library leaves alone
            // would repeat the previous value.
            buf[0] = 0;
            uint32_t m[4] = {0, 0, 0, 0};
            m[mascara - 1] = bit;
            std::string l = "ScopeObtemCampoExt3( " + Dec(h);
            for (int i = 0; i < 4; ++i) l += ", " + (i == mascara - 1 ? "$" + Hex8(bit) : std::string("0"));
            GravarLog(l + " )");
            const int32_t ret = f->ScopeObtemCampoExt3(h, m[0], m[1], m[2], m[3], 0, buf.data());
            buf.back() = 0;
            const std::string v = DeAnsi(std::string(buf.data(), strnlen(buf.data(), buf.size())));
            GravarLog("  ret: " + Dec(ret) + ", Buffer: " + MascaraCampoParaLog(mascara, bit, v));
            // Names look like "mask1-$00000020". They cannot repeat within these loops, so the
            // entry is appended without the search that Gravar makes.
            fDadosDaTransacao.emplace_back("mask" + Dec(mascara) + "-$" + Hex8(bit), v);
        }
    }
}

// Does not raise on failure, only leaves both texts empty: it runs after the transaction has
// ended, and the caller has its own text for that case.
void TKitTEFScopeAPI::ObterUltimaMensagem(std::string& cliente, std::string& operador)
{
    cliente.clear();
    operador.clear();
    GravarLog("ScopeGetLastMsg");
    TColeta_Msg m{};
    if (f->ScopeGetLastMsg(&m) != 0) return;
    const std::string op1 = DeAnsi(TextoCampo(m.Op1)), op2 = DeAnsi(TextoCampo(m.Op2)), cl1 = DeAnsi(TextoCampo(m.Cl1)),
                      cl2 = DeAnsi(TextoCampo(m.Cl2));
    GravarLog("Coleta_Msg.\r\n  Op1: " + op1 + "\r\n  Op2: " + op2 + "\r\n  Cl1: " + cl1 + "\r\n  Cl2: " + cl2);
    cliente = pdv::Trim(cl1 + "\r\n" + cl2);
    operador = pdv::Trim(op1 + "\r\n" + op2);
}

// Cancels by answering the library's current status with action 2. The transaction is released
// only after the send went through, so an exception leaves it marked as running.
void TKitTEFScopeAPI::AbortarTransacao()
{
    VerificarCarregada();
    const int32_t st = ObterStatus();
    EnviarParametroTransacao(2, st, {}, 0);
    fEmTransacao = false;
}

}  // namespace pdv::tef
