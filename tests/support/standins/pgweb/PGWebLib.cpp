// Stand-in for the PayGo Web library (PGWebLib), built by the tests under
// the vendor's file name. It plays the transactions of a script file named
// by PDV_PGWEB_ROTEIRO and writes every call with its arguments, one line
// each, to the file named by PDV_PGWEB_REGISTRO.
//
// Script lines (blank lines and "#" comments ignored):
//   versao V               answer of the version query (PWOPER_VERSION)
//   init R                 return of PW_iInit
//   transacao              starts the block of the next transaction
//   newtransac R           return of PW_iNewTransac for this block
//   exec nothing | fim R   | menu ID PROMPT|TEXTO=VALOR|...   | typed ID OCULTO PROMPT
//        | card TIPO VENC  | pp TIPODEDADO ID | qr ID         one answer of PW_iExecTransac
//   loop R [TEXTO]         next answer of PW_iPPEventLoop
//   resultado ID=VALOR     what PW_iGetResult gives in this block
//   confirmacao R          return of the next PW_iConfirmation
//   pinpad VALOR | pinpadret R | menupinpad N | commtest R ...   PIN-pad answers
//   operacao TIPO|NOME|AUTORIZADOR|VALOR|PREFERENCIAL   one record of PW_iGetOperationsEx
//   operacoesret R         return of PW_iGetOperationsEx
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#pragma pack(push, 1)
// Record shared with the caller as raw memory, so order, widths and packing must equal the
// caller's declaration. A changed field would shift all that follow it.
struct PW_GetData {
    uint16_t wIdentificador;
    uint8_t bTipoDeDado;
    char szPrompt[84];
    uint8_t bNumOpcoesMenu;
    // Up to 40 options, with room for 40 characters of text and 255 of value plus the terminators.
    char vszTextoMenu[40][41];
    char vszValorMenu[40][256];
    char szMascaraDeCaptura[41];
    uint8_t bTiposEntradaPermitidos, bTamanhoMinimo, bTamanhoMaximo;
    uint32_t ulValorMinimo, ulValorMaximo;
    uint8_t bOcultarDadosDigitados, bValidacaoDado, bAceitaNulo;
    char szValorInicial[41];
    uint8_t bTeclasDeAtalho;
    char szMsgValidacao[84], szMsgConfirmacao[84], szMsgDadoMaior[84], szMsgDadoMenor[84];
    uint8_t bCapturarDataVencCartao;
    // With packing at 1 the padding is spelled out; these two bytes move the next field from
    // offset 12402 to 12404, a multiple of four.
    uint8_t pad1[2];
    uint32_t ulTipoEntradaCartao;
    uint8_t bItemInicial, bNumeroCapturas;
    char szMsgPrevia[84];
    uint8_t bTipoEntradaCodigoBarras, bOmiteMsgAlerta, bIniciaPelaEsquerda, bNotificarCancelamento, bAlinhaPelaDireita, pad2;
};
#pragma pack(pop)
// Stops the build when an edit changes the total size; swapping fields of equal size would still
// pass unnoticed.
static_assert(sizeof(PW_GetData) == 12500);

namespace {

// One scripted transaction. The steps in exec are used up from the front, while resultado can be
// read any number of times.
struct Bloco {
    int16_t newtransac = 0;
    std::deque<std::string> exec;
    std::map<int, std::string> resultado;
};

// The initial values make a run without a script succeed: returns are 0 and queues are empty.
struct Estado {
    std::string versao = "0004.0000.0090.0000";
    int16_t init = 0;
    std::deque<Bloco> blocos;
    std::deque<std::string> loops;
    std::deque<int16_t> confirmacoes;
    std::deque<std::string> pinpad;
    int16_t pinpadret = 0;
    uint16_t menupinpad = 0;
    int16_t commtest = 0;
    std::vector<std::string> operacoes;
    int16_t operacoesret = 0;
    // A copy of the block in progress, already taken off blocos. It stays after the last step, so
    // results remain readable until the next PW_iNewTransac.
    Bloco atual;
    bool versaoEmCurso = false;
    bool emTransacao = false;
};
Estado g;

// Each line is appended and the file closed at once, so a test can read the log while the library
// is still loaded.
void Registrar(const std::string& linha)
{
    const char* arq = std::getenv("PDV_PGWEB_REGISTRO");
    if (!arq) return;
    if (FILE* f = std::fopen(arq, "a")) {
        std::fprintf(f, "%s\n", linha.c_str());
        std::fclose(f);
    }
}

// Runs only from PW_iInit, so the queues keep their position between the other calls, and a new
// initialization starts the script over.
void Ler()
{
    g = Estado{};
    const char* arq = std::getenv("PDV_PGWEB_ROTEIRO");
    if (!arq) return;
    std::ifstream in(arq);
    std::string l;
    // Points to the block opened last. Appending to a deque leaves references to its elements
    // valid, and block commands before the first "transacao" are ignored because this is still
    // null.
    Bloco* b = nullptr;
    while (std::getline(in, l)) {
        // Scripts saved with Windows line ends would otherwise carry a '\r' into texts and
        // comparisons.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (l.empty() || l[0] == '#') continue;
        const size_t sp = l.find(' ');
        // Without a space, sp is npos and the whole line becomes the command, as with "transacao".
        const std::string cmd = l.substr(0, sp);
        const std::string resto = sp == std::string::npos ? std::string() : l.substr(sp + 1);
        // The numeric commands use std::stoi, which throws when no number is found, so their lines
        // must carry one.
        if (cmd == "versao") g.versao = resto;
        else if (cmd == "init") g.init = int16_t(std::stoi(resto));
        else if (cmd == "transacao") { g.blocos.emplace_back(); b = &g.blocos.back(); }
        else if (cmd == "newtransac" && b) b->newtransac = int16_t(std::stoi(resto));
        else if (cmd == "exec" && b) b->exec.push_back(resto);
        else if (cmd == "resultado" && b) {
            const size_t eq = resto.find('=');
            // The key is the numeric id before the first '='; the value may contain further '='
            // signs. A repeated id overwrites the earlier value.
            b->resultado[std::stoi(resto.substr(0, eq))] = resto.substr(eq + 1);
        }
        else if (cmd == "loop") g.loops.push_back(resto);
        else if (cmd == "confirmacao") g.confirmacoes.push_back(int16_t(std::stoi(resto)));
        else if (cmd == "pinpad") g.pinpad.push_back(resto);
        else if (cmd == "pinpadret") g.pinpadret = int16_t(std::stoi(resto));
        else if (cmd == "menupinpad") g.menupinpad = uint16_t(std::stoi(resto));
        else if (cmd == "commtest") g.commtest = int16_t(std::stoi(resto));
        else if (cmd == "operacao") g.operacoes.push_back(resto);
        else if (cmd == "operacoesret") g.operacoesret = int16_t(std::stoi(resto));
    }
}

// Cuts the text to n - 1 characters and terminates it: a 41 byte field keeps 40. strncpy also zero
// fills the rest, so n must be the true size of dst and at least 1.
void Copiar(char* dst, size_t n, const std::string& s)
{
    std::strncpy(dst, s.c_str(), n - 1);
    dst[n - 1] = 0;
}

// Gives an empty string once the line has no more words, so a numeric field missing from a step
// makes std::stoi throw.
std::string Palavra(std::istringstream& in)
{
    std::string w;
    in >> w;
    return w;
}

}  // namespace

#define EXPORTA extern "C" __attribute__((visibility("default")))

EXPORTA int16_t PW_iInit(const char* pasta)
{
    // The script must be read before returning, because g.init itself comes from it.
    Ler();
    Registrar(std::string("PW_iInit ") + pasta);
    return g.init;
}

EXPORTA int16_t PW_iNewTransac(uint8_t op)
{
    Registrar("PW_iNewTransac " + std::to_string(op));
    // The version query gets a block of its own and leaves the scripted ones in the queue. Having
    // no steps, it finishes at the first PW_iExecTransac, and the version is then read as result
    // 66.
    if (op == 252) {
        g.versaoEmCurso = true;
        g.emTransacao = true;
        g.atual = Bloco{};
        g.atual.resultado[66] = g.versao;
        return 0;
    }
    g.versaoEmCurso = false;
    if (g.blocos.empty()) {
        // With the script used up, a transaction still starts, but it ends at once and has no
        // results.
        g.atual = Bloco{};
    } else {
        g.atual = g.blocos.front();
        g.blocos.pop_front();
    }
    // The block has already been taken from the queue, so a refused start uses it up and the next
    // attempt gets the following one.
    if (g.atual.newtransac != 0) return g.atual.newtransac;
    g.emTransacao = true;
    return 0;
}

EXPORTA int16_t PW_iAddParam(uint16_t info, const char* valor)
{
    // Parameters are only logged; they do not influence the scripted answers.
    Registrar("PW_iAddParam " + std::to_string(info) + "=" + valor);
    return 0;
}

EXPORTA int16_t PW_iGetResult(uint16_t info, char* buf, uint32_t tam)
{
    // Reads from the current block without logging, so the call leaves no trace in the test's
    // record.
    auto it = g.atual.resultado.find(info);
    if (it == g.atual.resultado.end()) return -2496;  // PWRET_NODATA
    // The terminator counts too: a value of 5 characters needs tam of at least 6. On failure buf
    // is not touched.
    if (it->second.size() + 1 > tam) return -2492;  // PWRET_BUFOVFLW
    std::memcpy(buf, it->second.c_str(), it->second.size() + 1);
    return 0;
}

#ifndef PGWEB_SEM_EXEC
EXPORTA int16_t PW_iExecTransac(PW_GetData* dados, int16_t* n)
{
    // On entry *n is the caller's capacity, logged before it is replaced by the number of records
    // filled in.
    Registrar("PW_iExecTransac " + std::to_string(*n));
    // A block without remaining steps counts as finished successfully, so a script may leave out
    // the final "fim 0".
    if (g.atual.exec.empty()) {
        *n = 0;
        return 0;
    }
    const std::string passo = g.atual.exec.front();
    g.atual.exec.pop_front();
    std::istringstream in(passo);
    const std::string tipo = Palavra(in);
    *n = 0;
    // Nothing to do for now: no record is filled, and the next call goes on with the following
    // step.
    if (tipo == "nothing") return -2493;
    // Ends with the scripted return and no record; results stay available to PW_iGetResult.
    if (tipo == "fim") return int16_t(std::stoi(Palavra(in)));
    PW_GetData& d = dados[0];
    // Fields that a step does not set must read as zero or empty, not as leftovers from the
    // previous request.
    std::memset(&d, 0, sizeof d);
    *n = 1;
    if (tipo == "menu") {
        d.bTipoDeDado = 1;
        d.wIdentificador = uint16_t(std::stoi(Palavra(in)));
        std::string resto;
        std::getline(in, resto);
        // Reading the id leaves the space after it in the stream, which would otherwise begin the
        // prompt.
        if (!resto.empty() && resto[0] == ' ') resto.erase(0, 1);
        std::vector<std::string> partes;
        size_t a = 0;
        // Cuts the rest at each '|': "Escolha|A=1|B=2" gives the prompt "Escolha" and two options.
        for (;;) {
            const size_t b = resto.find('|', a);
            partes.push_back(resto.substr(a, b == std::string::npos ? std::string::npos : b - a));
            if (b == std::string::npos) break;
            a = b + 1;
        }
        Copiar(d.szPrompt, sizeof d.szPrompt, partes[0]);
        // Part 0 is the prompt, so option i goes to slot i - 1. The limit of 40 matches the
        // arrays, and further options are dropped.
        for (size_t i = 1; i < partes.size() && i <= 40; ++i) {
            const size_t eq = partes[i].find('=');
            Copiar(d.vszTextoMenu[i - 1], 41, partes[i].substr(0, eq));
            // Without '=', eq is npos and eq + 1 wraps to 0, so the option's whole text also
            // serves as its value.
            Copiar(d.vszValorMenu[i - 1], 256, partes[i].substr(eq + 1));
            d.bNumOpcoesMenu = uint8_t(i);
        }
    } else if (tipo == "typed") {
        d.bTipoDeDado = 2;
        d.wIdentificador = uint16_t(std::stoi(Palavra(in)));
        d.bOcultarDadosDigitados = uint8_t(std::stoi(Palavra(in)));
        std::string resto;
        std::getline(in, resto);
        Copiar(d.szPrompt, sizeof d.szPrompt, resto);
        // The minimum length stays 0 from the clearing above; only the maximum is set.
        d.bTamanhoMaximo = 20;
    } else if (tipo == "card") {
        d.bTipoDeDado = 3;
        d.wIdentificador = 193;
        d.ulTipoEntradaCartao = uint32_t(std::stoi(Palavra(in)));
        // The word "venc" sets the field to 0; any other word, or none, sets it to 1.
        d.bCapturarDataVencCartao = uint8_t(Palavra(in) == "venc" ? 0 : 1);
        Copiar(d.szPrompt, sizeof d.szPrompt, "DIGITE O CARTAO");
    } else if (tipo == "pp") {
        // The script gives the data type first and the identifier second, so one step form covers
        // every PIN-pad request; the prompt stays empty.
        d.bTipoDeDado = uint8_t(std::stoi(Palavra(in)));
        d.wIdentificador = uint16_t(std::stoi(Palavra(in)));
    } else if (tipo == "qr") {
        d.bTipoDeDado = 20;
        d.wIdentificador = uint16_t(std::stoi(Palavra(in)));
        Copiar(d.szPrompt, sizeof d.szPrompt, "LEIA O QR CODE");
    }
    // Reached by every step except "nothing" and "fim". An unknown word also ends here, with one
    // record that is all zero.
    return -2497;  // PWRET_MOREDATA
}
#endif

EXPORTA int16_t PW_iConfirmation(uint32_t st, const char* req, const char* loc, const char* ext, const char* virt,
                                 const char* aut)
{
    Registrar("PW_iConfirmation " + std::to_string(st) + " " + req + " " + loc + " " + ext + " " + virt + " " + aut);
    // These answers belong to the whole script, not to a block, and are used in call order. Once
    // they run out, each confirmation succeeds.
    if (g.confirmacoes.empty()) return 0;
    const int16_t r = g.confirmacoes.front();
    g.confirmacoes.pop_front();
    return r;
}

EXPORTA int16_t PW_iIdleProc() { Registrar("PW_iIdleProc"); return 0; }
EXPORTA int16_t PW_iGetOperations() { return 0; }
EXPORTA int16_t PW_iPPEventLoop(char* buf, uint32_t tam)
{
    Registrar("PW_iPPEventLoop");
    // With no scripted answers left the loop ends with 0, and buf is not written.
    if (g.loops.empty()) return 0;
    const std::string l = g.loops.front();
    g.loops.pop_front();
    const size_t sp = l.find(' ');
    const int16_t r = int16_t(std::stoi(l.substr(0, sp)));
    // The text is optional; "loop 5" returns 5 and leaves buf as it was, while "loop 5 AGUARDE"
    // also fills it.
    if (sp != std::string::npos) Copiar(buf, tam, l.substr(sp + 1));
    return r;
}
EXPORTA int16_t PW_iPPAbort() { Registrar("PW_iPPAbort"); return 0; }
// Generates the exports that take only an index: each logs its own name with that index and
// succeeds. What the PIN-pad then reports comes from PW_iPPEventLoop.
#define PASSO(nome)                                                  \
    EXPORTA int16_t nome(uint16_t i)                                 \
    {                                                                \
        Registrar(std::string(#nome " ") + std::to_string(i));      \
        return 0;                                                    \
    }
PASSO(PW_iPPGetCard)
PASSO(PW_iPPGetPIN)
PASSO(PW_iPPGetData)
PASSO(PW_iPPGoOnChip)
PASSO(PW_iPPFinishChip)
PASSO(PW_iPPConfirmData)
PASSO(PW_iPPGenericCMD)
EXPORTA int16_t PW_iPPDisplay(const char* m) { Registrar(std::string("PW_iPPDisplay ") + m); return 0; }
EXPORTA int16_t PW_iPPGetUserData(uint16_t msg, uint8_t mn, uint8_t mx, int16_t to, char* buf)
{
    Registrar("PW_iPPGetUserData " + std::to_string(msg) + " " + std::to_string(mn) + " " + std::to_string(mx) + " " +
              std::to_string(to));
    // A scripted failure returns before the queue is touched, so the next "pinpad" value is not
    // lost.
    if (g.pinpadret != 0) return g.pinpadret;
    const std::string v = g.pinpad.empty() ? std::string() : g.pinpad.front();
    if (!g.pinpad.empty()) g.pinpad.pop_front();
    // Copies the value with its terminator, limited to 50 bytes or to mx when that is larger:
    // "12345" copies 6 bytes. The caller's buffer must hold that limit.
    std::memcpy(buf, v.c_str(), std::min<size_t>(v.size() + 1, std::max<size_t>(50, mx)));
    return 0;
}
EXPORTA int16_t PW_iPPWaitEvent() { return 0; }
EXPORTA int16_t PW_iPPRemoveCard() { Registrar("PW_iPPRemoveCard"); return 0; }
EXPORTA int16_t PW_iTransactionInquiry() { return 0; }
#ifndef PGWEB_MINIMA
// From here to PW_iSetEnvironment the exports vanish when PGWEB_MINIMA is defined, giving a
// library with fewer symbols. PGWEB_SEM_EXEC does the same for PW_iExecTransac alone.
EXPORTA int16_t PW_iPPGetPINBlock() { return 0; }
EXPORTA int16_t PW_iPPCommTest(char* buf, uint16_t tam, uint8_t* resp)
{
    Registrar("PW_iPPCommTest");
    Copiar(buf, tam, "PINPAD OK");
    *resp = 1;
    // The text and the response byte are filled in even when the script makes the test fail.
    return g.commtest;
}
PASSO(PW_iPPDataConfirmation)
PASSO(PW_iPPTestKey)
EXPORTA int16_t PW_iWaitConfirmation() { return 0; }
#pragma pack(push, 1)
// Packed like PW_GetData because the caller passes an array of these: 1 + 3 * 21 + 1 makes 65
// bytes per record.
struct PW_OperationsEx {
    uint8_t bOperType;
    char szOperName[21], szAuthSyst[21], szValue[21];
    uint8_t fAuthPreferential;
};
#pragma pack(pop)
static_assert(sizeof(PW_OperationsEx) == 65);
EXPORTA int16_t PW_iGetOperationsEx(uint8_t tipo, PW_OperationsEx* ops, int16_t* n, uint16_t tam)
{
    // *n enters as the capacity and leaves as the number of records written; tam is logged but not
    // checked.
    Registrar("PW_iGetOperationsEx " + std::to_string(tipo) + " " + std::to_string(*n) + " " + std::to_string(tam));
    int16_t i = 0;
    for (const std::string& o : g.operacoes) {
        // Records beyond the caller's capacity are dropped without an error.
        if (i >= *n) break;
        std::istringstream in(o);
        std::string c[5];
        // Missing fields stay empty. The first and last must be numbers, because std::stoi throws
        // on empty text.
        for (auto& x : c) std::getline(in, x, '|');
        PW_OperationsEx& r = ops[i++];
        r.bOperType = uint8_t(std::stoi(c[0]));
        Copiar(r.szOperName, sizeof r.szOperName, c[1]);
        Copiar(r.szAuthSyst, sizeof r.szAuthSyst, c[2]);
        Copiar(r.szValue, sizeof r.szValue, c[3]);
        r.fAuthPreferential = uint8_t(std::stoi(c[4]));
    }
    *n = i;
    // Independent of the records, which are filled in even when this is an error code.
    return g.operacoesret;
}
EXPORTA int16_t PW_End() { Registrar("PW_End"); return 0; }
EXPORTA int16_t PW_iPPLoadImage(const char* path, const char* nome)
{
    // Opened at its end, so tellg gives the size in bytes. The log shows that size, or -1 when the
    // file cannot be opened, instead of the path.
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    Registrar(std::string("PW_iPPLoadImage ") + nome + " " + std::to_string(f ? long(f.tellg()) : -1L));
    return 0;
}
// A fixed list of 16 characters, cut short when tam is below 17; the call is not logged.
EXPORTA int16_t PW_iPPListImages(char* buf, uint16_t tam) { Copiar(buf, tam, "IMAGEM01LOGOLOJA"); return 0; }
EXPORTA int16_t PW_iPPDeleteImage(const char* n) { Registrar(std::string("PW_iPPDeleteImage ") + n); return 0; }
EXPORTA int16_t PW_iPPDisplayLoadedImage(const char* n, uint16_t to, uint8_t tecla)
{
    Registrar(std::string("PW_iPPDisplayLoadedImage ") + n + " " + std::to_string(to) + " " + std::to_string(tecla));
    return 0;
}
EXPORTA int16_t PW_iPPKeepDisplayImage() { return 0; }
EXPORTA int16_t PW_iPPEndDisplayImage() { return 0; }
EXPORTA int16_t PW_iPPSetIdleImage(const char* m, const char* n)
{
    // A '|' separates the two arguments, so the log stays readable when the first contains spaces.
    Registrar(std::string("PW_iPPSetIdleImage ") + m + "|" + n);
    return 0;
}
EXPORTA int16_t PW_iPPStartMenu(const char* t, uint16_t s)
{
    Registrar(std::string("PW_iPPStartMenu ") + t + " " + std::to_string(s));
    return 0;
}
EXPORTA int16_t PW_iPPAddMenuOption(const char* o) { Registrar(std::string("PW_iPPAddMenuOption ") + o); return 0; }
EXPORTA int16_t PW_iPPShowMenu(uint16_t* sel)
{
    Registrar("PW_iPPShowMenu");
    *sel = g.menupinpad;
    return 0;
}
EXPORTA int16_t PW_iPPEndMenu() { Registrar("PW_iPPEndMenu"); return 0; }
EXPORTA int16_t PW_iSetEnvironment(uint16_t a) { Registrar("PW_iSetEnvironment " + std::to_string(a)); return 0; }
#endif
