// Stand-in TPag library, built by the tests as "libDM_SDK.dll" and loaded
// through the real binding. During "transaction" and "cancellation" it calls
// back the callbacks the binding registered, as the script named by
// PDV_TPAG_ROTEIRO says, and it appends every call, with its arguments and
// the callbacks' answers, to the file named by PDV_TPAG_DIARIO.
//
// Script lines (read again at each call):
//   cb=process|code|text   cb=error|code|text   cb=success|text
//   cb=abort               (answer 1 ends the call with 1000, aborted)
//   cb=menu|kind|count|item|item...   (count as passed; the list ends with a null)
//   cb=request|options|title|data|extra
//   ret=N  init=N  config=N  reset=N  ultima.erro=N  recibo.erro=N  recibo=text
//   tx.status, tx.nsuResponse, tx.nsuAcquirer, tx.authAcquirer, tx.brand, tx.type,
//   tx.receipt, tx.pan, tx.merchant, tx.date (ms)  -- the stored transaction
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <string>
#include <vector>

extern "C" {
// Passed by value to transaction, so the order and width of the fields must match the caller's
// declaration exactly.
struct Params { int64_t amount; uint32_t creditType, cardType, transactionType; int32_t installment, isTyped; };
struct Filter { int64_t startDate, endDate; int32_t statusSize; uint32_t status[8]; int32_t readCardTypeSize; uint32_t readCardType[8]; };
// The texts are only borrowed: Registro points them into textos, and releasing the records does
// not release them.
struct Partial {
    const char* nsuRequest; int64_t amount; const char* typeTransaction; int32_t installments; uint32_t transactionStatus;
    int64_t date; const char* nsuResponse; uint32_t reasonUndo; const char* transactionReceipt; const char* brand;
    int32_t authentication; uint32_t entryMode; const char* merchantCode; const char* nsuAcquirer; const char* authAcquirer;
    uint8_t printReceipt; const char* panMasked;
};
// When Tocar builds it, the pointers lead into the split script line and are valid only during the
// callback; a receiver that needs the texts later has to copy them.
struct Request { const char* title; const char* data; const char* extra; };
struct Callbacks {
    void (*messageProcess)(uint32_t, const char*);
    void (*messageError)(uint32_t, const char*);
    void (*messageSuccess)(const char*);
    int32_t (*AbortProcess)();
    int32_t (*menuProcess)(uint32_t, const char**, int32_t);
    int32_t (*requestProcess)(uint32_t, Request*);
};
}

namespace {

// Empty until configuration fills it. Tocar calls the entries without testing them, so
// configuration has to run before a transaction whose script has cb lines.
Callbacks cb{};
std::map<std::string, std::string> g;
// Kept in script order, which is the order in which Tocar plays them.
std::vector<std::string> cbs;
std::deque<std::string> textos;  // storage of the texts records point to
struct Guardada { std::map<std::string, std::string> c; int64_t amount; int32_t installments; uint32_t status; };
// Outlives the reloads of the script and only grows, so an index into it stays valid where a
// pointer or reference would not.
std::vector<Guardada> guardadas;
// Indexes into guardadas, with -1 while there is none.
int ultimaTransacao = -1, ultimoCancelamento = -1;

// Replaces the settings and callbacks but not the stored transactions. Without a script there are
// no callbacks and the return codes default to 0.
void Carregar()
{
    g.clear();
    cbs.clear();
    const char* arq = std::getenv("PDV_TPAG_ROTEIRO");
    if (!arq) return;
    std::ifstream f(arq);
    for (std::string l; std::getline(f, l);) {
        const size_t eq = l.find('=');
        if (l.empty() || l[0] == '#' || eq == std::string::npos) continue;
        // cb lines may repeat and all are kept; for another key the last value wins.
        if (l.substr(0, eq) == "cb") cbs.push_back(l.substr(eq + 1));
        else g[l.substr(0, eq)] = l.substr(eq + 1);
    }
}
std::string G(const std::string& k, const char* p = "") { auto i = g.find(k); return i == g.end() ? p : i->second; }
int GI(const std::string& k, int p = 0) { auto i = g.find(k); return i == g.end() ? p : std::atoi(i->second.c_str()); }
void Diario(const std::string& l)
{
    const char* arq = std::getenv("PDV_TPAG_DIARIO");
    if (!arq) return;
    if (FILE* f = std::fopen(arq, "ab")) { std::fprintf(f, "%s\n", l.c_str()); std::fclose(f); }
}
std::string N(long long v) { return std::to_string(v); }
// Keeps empty parts, so positions stay fixed: "request|3||x|" gives five parts, the third and the
// last of them empty. Even an empty text gives one part, which is why Tocar can read p[0] without
// a check.
std::vector<std::string> Partes(const std::string& s)
{
    std::vector<std::string> p;
    size_t pos = 0;
    while (pos <= s.size()) {
        size_t fim = s.find('|', pos);
        if (fim == std::string::npos) fim = s.size();
        p.push_back(s.substr(pos, fim - pos));
        pos = fim + 1;
    }
    return p;
}

// Plays the callbacks; false when the operator aborted.
bool Tocar()
{
    // The callbacks run one after the other on the caller's thread, inside the library call. Each
    // line needs all the parts its kind reads, since the indexes are not checked.
    for (const std::string& c : cbs) {
        const auto p = Partes(c);
        if (p[0] == "process") cb.messageProcess(uint32_t(std::atoi(p[1].c_str())), p[2].c_str());
        else if (p[0] == "error") cb.messageError(uint32_t(std::atoi(p[1].c_str())), p[2].c_str());
        else if (p[0] == "success") cb.messageSuccess(p[1].c_str());
        else if (p[0] == "abort") {
            const int r = cb.AbortProcess();
            Diario("abort->" + N(r));
            // Only the answer 1 stops the script; the remaining lines are then not played.
            if (r == 1) return false;
        } else if (p[0] == "menu") {
            std::vector<const char*> itens;
            // The items start after the word, the kind and the count. "menu|1|2|A|B" passes kind
            // 1, count 2 and the array A, B, null; the count is taken from the script, so it can
            // differ from the number of items.
            for (size_t i = 3; i < p.size(); ++i) itens.push_back(p[i].c_str());
            itens.push_back(nullptr);
            const int r = cb.menuProcess(uint32_t(std::atoi(p[1].c_str())), itens.data(), std::atoi(p[2].c_str()));
            Diario("menu->" + N(r));
        } else if (p[0] == "request") {
            Request rq{p[2].c_str(), p[3].c_str(), p[4].c_str()};
            Diario("request->" + N(cb.requestProcess(uint32_t(std::atoi(p[1].c_str())), &rq)));
        }
    }
    return true;
}

// A deque does not move its elements when it grows at the end, so pointers given out earlier stay
// valid. Nothing removes texts, and they live as long as the library is loaded.
const char* T(const std::string& s) { textos.push_back(s); return textos.back().c_str(); }

// Starts from a zeroed record, so the fields not set here (reasonUndo, authentication, entryMode)
// read as 0.
Partial Registro(const Guardada& x)
{
    // A field missing from the script becomes an empty text, not a null pointer.
    auto c = [&](const char* k) { auto i = x.c.find(k); return T(i == x.c.end() ? "" : i->second); };
    Partial p{};
    p.nsuRequest = c("nsuRequest");
    p.amount = x.amount;
    p.typeTransaction = c("type");
    p.installments = x.installments;
    p.transactionStatus = x.status;
    p.date = std::atoll(c("date"));
    p.nsuResponse = c("nsuResponse");
    p.transactionReceipt = c("receipt");
    p.brand = c("brand");
    p.merchantCode = c("merchant");
    p.nsuAcquirer = c("nsuAcquirer");
    p.authAcquirer = c("authAcquirer");
    p.printReceipt = 1;
    p.panMasked = c("pan");
    return p;
}

// Keeps only the tx. settings, without the prefix: tx.brand is stored as brand. The copy preserves
// them when the next call reloads the script.
Guardada DoRoteiro(int64_t amount, int32_t parcelas, uint32_t status)
{
    Guardada x{{}, amount, parcelas, status};
    for (const auto& [k, v] : g)
        if (k.compare(0, 3, "tx.") == 0) x.c[k.substr(3)] = v;
    return x;
}

}  // namespace

#define EXPORTA extern "C" __attribute__((visibility("default")))

// Reads three bytes from cfg, so the caller must supply at least that many.
EXPORTA int32_t configuration(uint8_t* cfg, Callbacks* c)
{
    Carregar();
    Diario("configuration(" + N(cfg[0]) + ", " + N(cfg[1]) + ", " + N(cfg[2]) + ")");
    // Copies the table, so the caller's struct may go away after the call; the functions it names
    // must remain.
    cb = *c;
    return GI("config");
}
EXPORTA int32_t initialization(const char* id) { Carregar(); Diario(std::string("initialization(") + id + ")"); return GI("init"); }
// The callbacks are played before the result is decided. An abort returns 1000 and a nonzero ret
// is returned as it is; in both cases nothing is stored.
EXPORTA int32_t transaction(Params p)
{
    Carregar();
    Diario("transaction(" + N(p.amount) + ", " + N(p.creditType) + ", " + N(p.cardType) + ", " + N(p.transactionType) + ", " +
           N(p.installment) + ", " + N(p.isTyped) + ")");
    if (!Tocar()) return 1000;
    const int r = GI("ret");
    if (r == 0) {
        // The amount and installments are those of the call, while the status and the texts come
        // from the script.
        guardadas.push_back(DoRoteiro(p.amount, p.installment, uint32_t(GI("tx.status"))));
        ultimaTransacao = int(guardadas.size()) - 1;
    }
    return r;
}
// Needs a stored transaction whose nsuResponse equals nsu. The cancellation is added as a record
// of its own and the original stays unchanged; tipo is only journaled.
EXPORTA int32_t cancellation(const char* nsu, uint32_t tipo)
{
    Carregar();
    Diario(std::string("cancellation(") + nsu + ", " + N(tipo) + ")");
    if (!Tocar()) return 1000;
    const int r = GI("ret");
    if (r == 0) {
        // Searches from the oldest, so among records with the same number the first stored is the
        // one copied.
        for (auto& x : guardadas)
            if (x.c["nsuResponse"] == nsu) {
                Guardada c = x;
                c.status = 7;
                c.c["receipt"] = "CANCELAMENTO@" + x.c["nsuResponse"];
                // Adding may move the vector's storage and invalidate x and the loop, which is why
                // a copy was made first and the function returns without going round again.
                guardadas.push_back(c);
                ultimoCancelamento = int(guardadas.size()) - 1;
                return 0;
            }
        // Reached only when ret is 0 and no stored record has that number.
        return 1019;
    }
    return r;
}
EXPORTA int32_t updateTable() { Carregar(); Diario("updateTable()"); return GI("tabelas"); }
#ifndef PDV_TPAG_STANDIN_SEM_RESET
// Left out when the macro is defined, so that the library then lacks this name.
EXPORTA int32_t resetTerminal() { Carregar(); Diario("resetTerminal()"); return GI("reset"); }
#endif
// Journals the filter but returns all stored records, cancellations included, in the order they
// were added. The caller hands the array back through freeTransactionPartialList.
EXPORTA Partial* listTransactionsStore(Filter f, int32_t* n, int32_t* err)
{
    Diario("listTransactionsStore(" + N(f.startDate) + ", " + N(f.endDate) + ", " + N(f.statusSize) + ", " +
           N(f.readCardTypeSize) + ")");
    *n = int32_t(guardadas.size());
    *err = 0;
    // The extra element gives a valid array even when nothing is stored.
    Partial* p = new Partial[guardadas.size() + 1];
    for (size_t i = 0; i < guardadas.size(); ++i) p[i] = Registro(guardadas[i]);
    return p;
}
// Type 0 asks for the last transaction, any other for the last cancellation; null means there has
// been none. The error code comes from the script and does not depend on whether a record is
// found.
EXPORTA Partial* lastTransactionStore(uint32_t tipo, int32_t* err)
{
    Carregar();
    Diario("lastTransactionStore(" + N(tipo) + ")");
    *err = GI("ultima.erro");
    const int i = tipo == 0 ? ultimaTransacao : ultimoCancelamento;
    if (i < 0) return nullptr;
    // Allocated as an array of one because freeTransactionPartialList releases with delete[].
    return new Partial[1]{Registro(guardadas[size_t(i)])};
}
// Accepts only arrays allocated by this library, or null. The count is journaled, not used for the
// release.
EXPORTA void freeTransactionPartialList(Partial* p, int32_t n)
{
    Diario("freeTransactionPartialList(" + N(n) + ")");
    delete[] p;
}
// Only the low byte of each flag is journaled, so 0x101 appears as 1. The text returned belongs to
// textos and must not be freed by the caller.
EXPORTA const char* lastReceipt(uint32_t cli, uint32_t canc, uint32_t reimp, int32_t* err)
{
    Carregar();
    Diario("lastReceipt(" + N(cli & 0xFF) + ", " + N(canc & 0xFF) + ", " + N(reimp & 0xFF) + ")");
    *err = GI("recibo.erro");
    return T(G("recibo"));
}
