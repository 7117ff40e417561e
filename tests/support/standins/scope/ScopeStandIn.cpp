// Stand-in Scope client library, built by the tests as "scopeapi.dll" and
// loaded through the real binding. It plays the script named by the
// environment variable PDV_SCOPE_ROTEIRO and appends every call with its
// arguments to the file named by PDV_SCOPE_DIARIO.
//
// Script lines (read again at the start of every transaction):
//   key=value             a setting (results, receipts, messages, fields)
//   passo=HHHH;k=v;...    one state of the transaction, in order: FE00 is
//                         reported once, a collection request (FC..) until it
//                         is answered, any other state for good
// Step attributes: op1, op2, cl1, cl2, formato, bandeira, pan, wrk, menu
// (items separated by "|"), menutipo (1 or 5), limite (low-high, cents).
// Settings: see the lookups below (default 0 or empty); pendente=1 undoes, at
// the first close after loading, the session an earlier run left open;
// queda=1 drops every session close (the checkout stopped before it).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// One scripted step. Its attributes are read with operator[], so a missing one yields an empty
// text, or 0 once it goes through atoi.
struct Passo {
    int estado = 0;
    std::map<std::string, std::string> a;
};

// Two lifetimes share this struct. Carregar replaces g, passos, atual and fim, while primeiraFecha
// and sessaoComTransacao survive a reload because the closing rule has to remember what happened
// before it.
struct Estado {
    std::map<std::string, std::string> g;
    std::vector<Passo> passos;
    // Index into passos. When it equals the size, the script has run out and ScopeStatus answers
    // 0xFF3A.
    size_t atual = 0;
    // While this is 0 or more, ScopeStatus reports it instead of the steps; the next Carregar sets
    // it back to -1.
    int fim = -1;  // a state forced by a cancel answer
    bool primeiraFecha = true;
    // Set by Inicio and cleared by a close that gets through; it decides whether a close with
    // action 0 reports an undo.
    bool sessaoComTransacao = false;
} st;

// Turns \n and \r into the control characters and any other escaped character into itself, so a
// doubled backslash gives one.
std::string Desescapa(const std::string& v)
{
    std::string o;
    for (size_t i = 0; i < v.size(); ++i) {
        // The bounds check sends a lone backslash at the end of the text to the else branch, which
        // keeps it as it is.
        if (v[i] == '\\' && i + 1 < v.size()) {
            const char c = v[++i];
            o += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else {
            o += v[i];
        }
    }
    return o;
}

// Clears before it reads, so with no script the settings fall back to their defaults and the
// transaction has no steps. It also rewinds to the first step, which means a caller that reloads
// in mid-transaction starts the steps again.
void Carregar()
{
    st.g.clear();
    st.passos.clear();
    st.atual = 0;
    st.fim = -1;
    const char* arq = std::getenv("PDV_SCOPE_ROTEIRO");
    if (!arq) return;
    std::ifstream f(arq);
    std::string l;
    while (std::getline(f, l)) {
        // getline leaves the carriage return of a CRLF script in place; without this it would end
        // up in the last value of the line.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (l.empty() || l[0] == '#') continue;
        // Only the first '=' separates, so msg.op1=A=B gives the key msg.op1 and the value A=B.
        const size_t eq = l.find('=');
        if (eq == std::string::npos) continue;
        const std::string k = l.substr(0, eq), v = l.substr(eq + 1);
        if (k != "passo") {
            // A key that is repeated keeps its last value, unlike passo lines, which accumulate.
            st.g[k] = Desescapa(v);
            continue;
        }
        Passo p;
        size_t pos = 0;
        bool primeiro = true;
        // The <= lets an empty value still produce one part, so even "passo=" adds a step, with
        // state 0. Setting pos one past the size ends the loop.
        while (pos <= v.size()) {
            size_t fim = v.find(';', pos);
            if (fim == std::string::npos) fim = v.size();
            const std::string parte = v.substr(pos, fim - pos);
            pos = fim + 1;
            if (primeiro) {
                // The state is hexadecimal without a prefix: "FE00" becomes 0xFE00. The other
                // numbers of a step are decimal.
                p.estado = int(std::strtol(parte.c_str(), nullptr, 16));
                primeiro = false;
                continue;
            }
            const size_t e = parte.find('=');
            // The line is cut at ';' before the escapes are resolved, so a backslash does not keep
            // a ';' inside an attribute.
            if (e != std::string::npos) p.a[parte.substr(0, e)] = Desescapa(parte.substr(e + 1));
        }
        st.passos.push_back(p);
    }
}

// The default applies only when the key is absent; a key present with nothing after '=' returns
// the empty text.
std::string G(const char* k, const char* padrao = "")
{
    auto i = st.g.find(k);
    return i == st.g.end() ? padrao : i->second;
}
// Base 0 lets a script write codes either way: 0xFF02 and 65282 are the same value. A leading zero
// means octal, so 010 is 8.
int GI(const char* k, int padrao = 0)
{
    auto i = st.g.find(k);
    return i == st.g.end() ? padrao : int(std::strtol(i->second.c_str(), nullptr, 0));
}

// Opens and closes the file for each line, so a line is handed to the system before the library
// call returns. Append mode keeps the lines of earlier runs.
void Diario(const std::string& l)
{
    const char* arq = std::getenv("PDV_SCOPE_DIARIO");
    if (!arq) return;
    if (FILE* f = std::fopen(arq, "ab")) {
        std::fprintf(f, "%s\n", l.c_str());
        std::fclose(f);
    }
}
// Journals a null pointer as a visible word, since building a std::string from null is undefined.
std::string S(const char* s) { return s ? s : "(null)"; }
std::string N(long long v) { return std::to_string(v); }

// The pointer leads into st.passos and is valid only until the next Carregar; it is null once the
// steps have run out.
Passo* PassoAtual() { return st.atual < st.passos.size() ? &st.passos[st.atual] : nullptr; }

// Copies the text alone, with no terminator and no padding. For "abc" in a 64-byte field 3 bytes
// are written and 61 keep what the caller had there, so the caller has to clear its buffer first.
void Copia(char* destino, size_t tam, const std::string& v) { std::memcpy(destino, v.data(), std::min(tam, v.size())); }

// Common start of the transactions. It reloads the script so the steps begin at the first one, and
// marks the session as holding a transaction even when the "inicio" setting makes the call return
// an error code.
int32_t Inicio(const std::string& chamada)
{
    Diario(chamada);
    Carregar();
    st.sessaoComTransacao = true;
    return GI("inicio");
}

}  // namespace

// C linkage keeps the names unmangled so they can be looked up as written; default visibility
// exports them even from a build that hides symbols.
#define EXPORTA extern "C" __attribute__((visibility("default")))

EXPORTA int32_t ScopeOpen(const char* m, const char* e, const char* f, const char* p)
{
    Carregar();
    Diario("ScopeOpen(" + S(m) + ", " + S(e) + ", " + S(f) + ", " + S(p) + ")");
    return GI("open");
}
EXPORTA int32_t ScopeClose() { Diario("ScopeClose()"); return GI("close"); }
// Loads the script itself, so the version can be asked for before ScopeOpen. The copy limit is t -
// 1, which leaves the last byte for the caller's terminator; t must therefore be at least 1.
EXPORTA int32_t ScopeVersao(char* b, int32_t t)
{
    Diario("ScopeVersao(" + N(t) + ")");
    Carregar();
    Copia(b, size_t(t) - 1, G("versao", "1.00.0000"));
    return 0;
}
// Does not reload: the answer comes from the settings of the last call that ran Carregar.
EXPORTA int32_t ScopeAbreSessaoTEF() { Diario("ScopeAbreSessaoTEF()"); return GI("abre"); }
// desfez becomes 1 in two cases: the first close with pendente set, or action 0 after a
// transaction was started. For example, a purchase closed with action 0 gives 1, and a second
// close with action 0 gives 0 because the flag has been cleared.
EXPORTA int32_t ScopeFechaSessaoTEF(uint8_t acao, uint8_t* desfez)
{
    Carregar();
    // The checkout lost its power before the session was closed: the call
    // never reaches the library.
    if (GI("queda")) {
        *desfez = 0;
        // Leaving here writes no journal line and keeps both session flags, so a later close
        // without queda still counts as the first one.
        return 0;
    }
    Diario("ScopeFechaSessaoTEF(" + N(acao) + ")");
    *desfez = ((st.primeiraFecha && GI("pendente")) || (acao == 0 && st.sessaoComTransacao)) ? 1 : 0;
    // Both flags go down whatever the action and whatever "fecha" returns.
    st.primeiraFecha = false;
    st.sessaoComTransacao = false;
    return GI("fecha");
}
EXPORTA int32_t ScopeSetAplColeta() { Diario("ScopeSetAplColeta()"); return 0; }
EXPORTA int32_t ScopeConfigura(int32_t o, int32_t v) { Diario("ScopeConfigura(" + N(o) + ", " + N(v) + ")"); return 0; }
EXPORTA int32_t ScopeStartLog() { Diario("ScopeStartLog()"); return 0; }
EXPORTA int32_t ScopeStopLog() { Diario("ScopeStopLog()"); return 0; }

// Polled by the caller, and therefore not journaled: the number of polls does not change the
// journal. With the steps FE00 and FC01, the first poll gives FE00 and the following ones give
// FC01 until ScopeResumeParam answers it.
EXPORTA int32_t ScopeStatus()
{
    // Comes before the steps, so a cancelled transaction ends even if steps remain.
    if (st.fim >= 0) return st.fim;
    Passo* p = PassoAtual();
    if (!p) return 0xFF3A;
    const int e = p->estado;
    // This state takes no answer from the caller, so reporting it is what moves the script
    // forward.
    if (e == 0xFE00) ++st.atual;
    return e;
}

// Fills a record of fixed offsets from the attributes of the current step. It does not advance the
// script, so it can be repeated for the same step.
EXPORTA int32_t ScopeGetParam(int32_t cod, void* buf)
{
    Diario("ScopeGetParam(" + N(cod) + ")");
    Passo* p = PassoAtual();
    // The code has to be the state that ScopeStatus is reporting; otherwise the buffer stays
    // untouched.
    if (!p || p->estado != cod) return 0xFA01;
    uint8_t* b = static_cast<uint8_t*>(buf);
    const uint16_t band = uint16_t(std::atoi(p->a["bandeira"].c_str()));
    const uint16_t fmt = uint16_t(std::atoi(p->a["formato"].c_str()));
    // memcpy writes the two numbers in the machine's byte order and works whatever the alignment
    // of the buffer.
    std::memcpy(b, &band, 2);
    std::memcpy(b + 2, &fmt, 2);
    // Four 64-byte texts follow one another from offset 6: 6, 70, 134 and 198, ending at 262 where
    // wrk starts. Bytes 4-5 and 278-280 are not written.
    Copia(reinterpret_cast<char*>(b) + 6, 64, p->a["op1"]);
    Copia(reinterpret_cast<char*>(b) + 70, 64, p->a["op2"]);
    Copia(reinterpret_cast<char*>(b) + 134, 64, p->a["cl1"]);
    Copia(reinterpret_cast<char*>(b) + 198, 64, p->a["cl2"]);
    Copia(reinterpret_cast<char*>(b) + 262, 16, p->a["wrk"]);
    Copia(reinterpret_cast<char*>(b) + 281, 19, p->a["pan"]);
    return 0;
}

#ifndef PDV_SCOPE_STANDIN_SEM_EXT
// Same step check as ScopeGetParam but another layout: formato is a single byte and bandeira is
// text. Builds that define the macro above do not export it, so a lookup of this name fails there.
EXPORTA int32_t ScopeGetParamExt(int32_t cod, void* buf)
{
    Diario("ScopeGetParamExt(" + N(cod) + ")");
    Passo* p = PassoAtual();
    if (!p || p->estado != cod) return 0xFA01;
    char* b = static_cast<char*>(buf);
    b[0] = char(std::atoi(p->a["formato"].c_str()));
    char band[8];
    // Three digits with leading zeros, so 5 becomes "005"; only those 3 bytes are copied, not the
    // terminator.
    std::snprintf(band, sizeof band, "%03d", std::atoi(p->a["bandeira"].c_str()));
    std::memcpy(b + 2, band, 3);
    Copia(b + 8, 64, p->a["op1"]);
    Copia(b + 72, 64, p->a["op2"]);
    Copia(b + 136, 64, p->a["cl1"]);
    Copia(b + 200, 64, p->a["cl2"]);
    const std::string lim = p->a["limite"];
    // Without a limite attribute the bytes from 315 on stay as the caller left them.
    if (!lim.empty()) {
        const size_t t = lim.find('-');
        b[315] = 1;
        char v[16];
        // Amounts are 12 digits without a terminator: limite=100-5000 writes 000000000100 at 316
        // and 000000005000 at 328.
        std::snprintf(v, sizeof v, "%012d", std::atoi(lim.substr(0, t).c_str()));
        std::memcpy(b + 316, v, 12);
        // With no '-' in the text, t is npos and t + 1 wraps to 0, so limite=500 gives 500 for
        // both ends.
        std::snprintf(v, sizeof v, "%012d", std::atoi(lim.substr(t + 1).c_str()));
        std::memcpy(b + 328, v, 12);
    }
    return 0;
}
#endif

// Answers the current collection step. The data and param are only journaled; what happens next
// depends on acao alone. A code that is not the current state returns 0xFE04 and changes nothing.
EXPORTA int32_t ScopeResumeParam(int32_t cod, const char* dados, uint16_t param, int32_t acao)
{
    Diario("ScopeResumeParam(" + N(cod) + ", " + S(dados) + ", " + N(param) + ", " + N(acao) + ")");
    Passo* p = PassoAtual();
    if (!p || p->estado != cod) return 0xFE04;
    // "cancelar" is read as hexadecimal without a prefix. The forced state holds until the next
    // load of the script; any action other than 2 goes on to the next step.
    if (acao == 2) st.fim = int(std::strtol(G("cancelar", "FF02").c_str(), nullptr, 16));
    else ++st.atual;
    return 0;
}

// The messages come from the settings, not from the current step, so they can still be read after
// the last step.
EXPORTA int32_t ScopeGetLastMsg(void* buf)
{
    Diario("ScopeGetLastMsg()");
    char* b = static_cast<char*>(buf);
    Copia(b, 64, G("msg.op1"));
    Copia(b + 64, 64, G("msg.op2"));
    Copia(b + 128, 64, G("msg.cl1"));
    Copia(b + 192, 64, G("msg.cl2"));
    return GI("lastmsg");
}
// Three adjoining fields of 4, 5 and 13 bytes, 22 in all; a value as long as its field has no
// terminator.
EXPORTA int32_t ScopeGetCheque(void* buf)
{
    Diario("ScopeGetCheque()");
    char* b = static_cast<char*>(buf);
    Copia(b, 4, G("cheque.banco"));
    Copia(b + 4, 5, G("cheque.agencia"));
    Copia(b + 9, 13, G("cheque.numero"));
    return 0;
}
// Each size is the full buffer, and one byte less is used so that a cleared buffer stays
// terminated. The sizes are journaled, which lets a test check what the caller passed.
EXPORTA int32_t ScopeGetCupomEx(int32_t t1, char* cab, int32_t t2, char* cli, int32_t t3, char* loja, int32_t t4,
                                char* red, uint8_t* linhas)
{
    Diario("ScopeGetCupomEx(" + N(t1) + ", " + N(t2) + ", " + N(t3) + ", " + N(t4) + ")");
    Copia(cab, size_t(t1) - 1, G("cupom.cab"));
    Copia(cli, size_t(t2) - 1, G("cupom.cli"));
    Copia(loja, size_t(t3) - 1, G("cupom.loja"));
    Copia(red, size_t(t4) - 1, G("cupom.red"));
    *linhas = uint8_t(GI("cupom.linhas"));
    return 0;
}
// The handles start above 65535, so one narrowed to 16 bits on its way back would no longer be the
// same number.
EXPORTA uint32_t ScopeObtemHandle(int32_t i) { Diario("ScopeObtemHandle(" + N(i) + ")"); return 70000u + uint32_t(i); }
// Each mask that is not zero is looked up as a setting of its own. They share the buffer, so with
// several masks the last one found in the order m1 to m4 stays; with all four at zero nothing is
// written.
EXPORTA int32_t ScopeObtemCampoExt3(uint32_t h, uint32_t m1, uint32_t m2, uint32_t m3, uint32_t m4, int32_t z, char* b)
{
    (void)h;
    (void)z;
    const uint32_t m[4] = {m1, m2, m3, m4};
    for (int i = 0; i < 4; ++i)
        if (m[i]) {
            char k[32];
            // A first mask of 0x40 looks for the setting mask1-00000040; the digits are upper case
            // and the keys are case-sensitive.
            std::snprintf(k, sizeof k, "mask%d-%08X", i + 1, m[i]);
            const std::string v = G(k);
            // Copies the terminator too, unlike Copia, and has no size limit: the buffer must hold
            // the whole setting plus one byte.
            std::memcpy(b, v.c_str(), v.size() + 1);
        }
    return 0;
}
// Like the other starters that go through Inicio, it only journals its arguments; the course of
// the transaction comes from the script.
EXPORTA int32_t ScopeMenu(int32_t v) { return Inicio("ScopeMenu(" + N(v) + ")"); }
EXPORTA int32_t ScopeCompraCartaoCredito(const char* v, const char* p) { return Inicio("ScopeCompraCartaoCredito(" + S(v) + ", " + S(p) + ")"); }
EXPORTA int32_t ScopeCompraCartaoDebito(const char* v) { return Inicio("ScopeCompraCartaoDebito(" + S(v) + ")"); }
EXPORTA int32_t ScopeCarteiraVirtualEx2(const char* v, uint16_t a, uint16_t b, uint16_t c)
{
    return Inicio("ScopeCarteiraVirtualEx2(" + S(v) + ", " + N(a) + ", " + N(b) + ", " + N(c) + ")");
}
EXPORTA int32_t ScopePagamentoConta(uint16_t v) { return Inicio("ScopePagamentoConta(" + N(v) + ")"); }
EXPORTA int32_t ScopeConsultaCDC(const char* v, const char* p) { return Inicio("ScopeConsultaCDC(" + S(v) + ", " + S(p) + ")"); }
EXPORTA int32_t ScopeConsultaCheque(const char* v) { return Inicio("ScopeConsultaCheque(" + S(v) + ")"); }
EXPORTA int32_t ScopeCancelamento(const char* v, const char* p) { return Inicio("ScopeCancelamento(" + S(v) + ", " + S(p) + ")"); }
EXPORTA int32_t ScopeReimpressaoOffLine() { return Inicio("ScopeReimpressaoOffLine()"); }
EXPORTA int32_t ScopeResumoVendas() { return Inicio("ScopeResumoVendas()"); }
EXPORTA int32_t ScopeRecargaCelular() { return Inicio("ScopeRecargaCelular()"); }
EXPORTA int32_t ScopePreAutorizacaoCredito(const char* v, const char* p) { return Inicio("ScopePreAutorizacaoCredito(" + S(v) + ", " + S(p) + ")"); }

// Writes a 2-byte number and then records of 23 bytes: a 2-byte code and a name of up to 21. In
// the example below, CLARO has its code at 25 and its name at 27. The size tam is journaled but
// does not limit the writing.
EXPORTA int32_t ScopeRecuperaOperadorasRecCel(int32_t t, char* b, int32_t tam)
{
    Diario("ScopeRecuperaOperadorasRecCel(" + N(t) + ", " + N(tam) + ")");
    // "1:VIVO|2:CLARO"
    const std::string l = G("recarga.operadoras");
    // Holds the index of the last record, not the count: two operators give 1 and an empty list
    // leaves -1, which also selects the return value 1.
    int16_t n = -1;
    size_t pos = 0;
    while (pos < l.size()) {
        size_t fim = l.find('|', pos);
        if (fim == std::string::npos) fim = l.size();
        const std::string e = l.substr(pos, fim - pos);
        pos = fim + 1;
        ++n;
        // atoi stops at the ':', so only the code before it is read.
        const uint16_t cod = uint16_t(std::atoi(e.c_str()));
        std::memcpy(b + 2 + n * 23, &cod, 2);
        // An entry without ':' uses its whole text as the name, because npos + 1 wraps to 0.
        Copia(b + 4 + n * 23, 21, e.substr(e.find(':') + 1));
    }
    std::memcpy(b, &n, 2);
    return n < 0 ? 1 : 0;
}
// The first byte is the kind. "L" puts two 12-digit amounts at 1 and 13 and needs both in the
// script; other kinds put a count at 25 and 36-byte records from 26.
EXPORTA int32_t ScopeRecuperaValoresRecCel(int32_t t, char* b, int32_t tam)
{
    Diario("ScopeRecuperaValoresRecCel(" + N(t) + ", " + N(tam) + ")");
    // "F|1000,0,0|2000,100,0" or "L|1000|5000"
    const std::string l = G("recarga.valores");
    if (l.empty()) return 1;
    std::vector<std::string> p;
    size_t pos = 0;
    while (pos <= l.size()) {
        size_t fim = l.find('|', pos);
        if (fim == std::string::npos) fim = l.size();
        p.push_back(l.substr(pos, fim - pos));
        pos = fim + 1;
    }
    b[0] = p[0][0];
    char v[16];
    if (p[0] == "L") {
        std::snprintf(v, sizeof v, "%012d", std::atoi(p[1].c_str()));
        std::memcpy(b + 1, v, 12);
        std::snprintf(v, sizeof v, "%012d", std::atoi(p[2].c_str()));
        std::memcpy(b + 13, v, 12);
        return 0;
    }
    // One less than the parts, since the first is the kind: "F|1000,0,0|2000,100,0" has 3 parts
    // and gives 2. Its second record starts at 62.
    b[25] = char(p.size() - 1);
    for (size_t i = 1; i < p.size(); ++i) {
        int a = 0, c = 0, d = 0;
        // Numbers missing from an entry keep their 0, so "1000" counts as 1000,0,0.
        std::sscanf(p[i].c_str(), "%d,%d,%d", &a, &c, &d);
        std::snprintf(v, sizeof v, "%012d", a);
        std::memcpy(b + 26 + (i - 1) * 36, v, 12);
        std::snprintf(v, sizeof v, "%012d", c);
        std::memcpy(b + 38 + (i - 1) * 36, v, 12);
        std::snprintf(v, sizeof v, "%012d", d);
        std::memcpy(b + 50 + (i - 1) * 36, v, 12);
    }
    return 0;
}
EXPORTA int32_t ScopeObtemConsultaValeGas(char* b) { Diario("ScopeObtemConsultaValeGas()"); Copia(b, 99, G("valegas")); return 0; }
// The layout follows tipo: 1 has a binary count at 1 and records every 66 bytes from 7, 5 has a
// two-digit text count at 0 and records every 44 bytes from 5. The third item therefore starts at
// 139 or at 93. Other types write nothing and still return 0.
EXPORTA int32_t ScopeMenuRecuperaItens(uint8_t tipo, char* b, uint16_t tam)
{
    Diario("ScopeMenuRecuperaItens(" + N(tipo) + ", " + N(tam) + ")");
    Passo* p = PassoAtual();
    std::vector<std::string> itens;
    const std::string l = p ? p->a["menu"] : std::string();
    size_t pos = 0;
    // The empty check is needed because the <= would otherwise turn an empty list into one empty
    // item.
    while (!l.empty() && pos <= l.size()) {
        size_t fim = l.find('|', pos);
        if (fim == std::string::npos) fim = l.size();
        itens.push_back(l.substr(pos, fim - pos));
        pos = fim + 1;
    }
    if (tipo == 1) {
        b[0] = 1;
        b[1] = char(itens.size());
        for (size_t i = 0; i < itens.size(); ++i) Copia(b + 7 + i * 66, 41, itens[i]);
    } else if (tipo == 5) {
        char n[4];
        std::snprintf(n, sizeof n, "%02d", int(itens.size()));
        std::memcpy(b, n, 2);
        for (size_t i = 0; i < itens.size(); ++i) Copia(b + 5 + i * 44, 41, itens[i]);
    }
    return 0;
}
// Only records the choice; the step stays current until ScopeResumeParam answers it.
EXPORTA int32_t ScopeMenuSelecionaItem(uint8_t i) { Diario("ScopeMenuSelecionaItem(" + N(i) + ")"); return 0; }
EXPORTA int32_t ScopeValidaInterfacePP(int32_t v) { Diario("ScopeValidaInterfacePP(" + N(v) + ")"); return GI("validapp"); }
EXPORTA int32_t ScopeConsultaPP(uint8_t* c, uint8_t* e, uint8_t* p)
{
    Diario("ScopeConsultaPP()");
    *c = uint8_t(GI("pp.config"));
    *e = uint8_t(GI("pp.exclusivo"));
    *p = uint8_t(GI("pp.porta"));
    return GI("consultapp");
}
EXPORTA int32_t ScopePPOpen(uint8_t p) { Diario("ScopePPOpen(" + N(p) + ")"); return 0; }
EXPORTA int32_t ScopePPOpenSecure(uint16_t t, const char* p) { Diario("ScopePPOpenSecure(" + N(t) + ", " + S(p) + ")"); return GI("ppopen"); }
EXPORTA int32_t ScopePPClose(const char* m) { Diario("ScopePPClose(" + S(m) + ")"); return 0; }
// Without the pp.com setting it returns 1 and leaves the buffer alone.
EXPORTA int32_t ScopePPGetCOMPort(char* b)
{
    Diario("ScopePPGetCOMPort()");
    const std::string p = G("pp.com");
    if (p.empty()) return 1;
    Copia(b, 47, p);
    return 0;
}
EXPORTA int32_t ScopePPDisplay(const char* m) { Diario("ScopePPDisplay(" + S(m) + ")"); return 0; }
// Only journals the request; the value comes later from ScopePPGetData.
EXPORTA int32_t ScopePPStartGetData(uint16_t d, uint16_t a, uint16_t b)
{
    Diario("ScopePPStartGetData(" + N(d) + ", " + N(a) + ", " + N(b) + ")");
    return 0;
}
// The buffer is filled only when pp.status is 0. The status stays the same from poll to poll until
// the script is loaded again.
EXPORTA int32_t ScopePPGetData(int32_t t, char* b)
{
    (void)t;
    const int r = GI("pp.status");
    if (r == 0) Copia(b, 1023, G("pp.dado"));
    return r;
}
EXPORTA int32_t ScopePPStartOptionMenu(const char* t, const char* m) { Diario("ScopePPStartOptionMenu(" + S(t) + ", " + S(m) + ")"); return 0; }
// Unlike ScopePPGetData, it writes the option whatever the status is.
EXPORTA int32_t ScopePPOptionMenu(char* b) { Copia(b, 9, G("pp.opcao", "1")); return GI("pp.status"); }
EXPORTA int32_t ScopePPAbort() { Diario("ScopePPAbort()"); return 0; }
EXPORTA int32_t ScopePPGetInfoEx(int32_t a, int32_t t, char* b) { (void)a; Copia(b, size_t(t) - 1, G("pp.info")); return 0; }
EXPORTA int32_t ScopePPMMFileList(char* b, uint32_t* t) { const std::string l = G("pp.imagens"); Copia(b, 2047, l); *t = uint32_t(l.size()); return 0; }
// Reads a packed record: a 4-byte number, a name of 9 bytes at 4, one character at 13 and a text
// of 257 bytes at 14. strnlen stops at the field's width, so a field filled to the end does not
// run into the next.
EXPORTA int32_t ScopePPMMFileLoad(void* r)
{
    const char* b = static_cast<const char*>(r);
    int32_t v = 0;
    std::memcpy(&v, b, 4);
    Diario("ScopePPMMFileLoad(" + N(v) + ", " + std::string(b + 4, strnlen(b + 4, 9)) + ", " + std::string(1, b[13]) +
           ", " + std::string(b + 14, strnlen(b + 14, 257)) + ")");
    return 0;
}
EXPORTA int32_t ScopePPMMDisplayImage(const char* n) { Diario("ScopePPMMDisplayImage(" + S(n) + ")"); return 0; }
EXPORTA int32_t ScopePPMMFileDelete(const char* n) { Diario("ScopePPMMFileDelete(" + S(n) + ")"); return 0; }

// Present in the vendor's table and looked up, never called.
EXPORTA int32_t ScopeObtemCampoExt() { return 0; }
EXPORTA int32_t ScopeObtemCampoExt2() { return 0; }
EXPORTA int32_t ScopeCarteiraVirtualEx() { return 0; }
#ifndef PDV_SCOPE_STANDIN_SEM_PAGAMENTO
// Builds that define the macro lack this name, so looking it up fails there.
EXPORTA int32_t ScopePagamento() { return 0; }
#endif
