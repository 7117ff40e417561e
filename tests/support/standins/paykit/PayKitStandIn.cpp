// Stand-in PayKit driver, built by the tests as "DPOSDRV.dll" and loaded
// through the real binding from a temporary installation's "Bin" folder.
// During a transaction call it calls back the callbacks the binding
// registered, as the script named by PDV_PAYKIT_ROTEIRO says, and appends
// every call with its arguments and every callback's answer to the file
// named by PDV_PAYKIT_DIARIO.
//
// Script lines (read again at each call):
//   cb=Name|arg|arg...  a callback: Mensagem|text, MensagemAlerta|text, DisplayErro|text,
//     SolicitaConfirmacao|text, EntraCartao|label, EntraDataValidade|label,
//     EntraCodigoSeguranca|label|max, EntraValor|label|min|max,
//     SelecionaOpcao|label|options|preset, OperacaoCancelada, Comandos|text
//   ret=N (payment result)  nc=NNNNNN (control number)  json=... (transaction log)
//   confirma=N  desfaz=N  consulta=... (answer of the status query)  versao=...
//   empresa=NNNN  loja=NNNN (answers of ObtemDadosEmpresaLojaTEF)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Holds the script's settings other than callbacks; when a key is repeated, the last line wins.
std::map<std::string, std::string> g;
// Callback lines stay apart from the map because the same callback may occur several times and the
// file's order is the order of play.
std::vector<std::string> cbs;
// Callback pointers by the name of the export that registered them. Carregar leaves this map
// alone, so a registration outlives every reload of the script.
std::map<std::string, void*> reg;
// Log of the last payment that ended with 0. It lives outside g because later calls such as
// ConfirmaCartao reload the script and would otherwise wipe it.
std::string jsonAtual;

// Both containers are emptied first, so nothing from an earlier script leaks into this call. With
// no script named they stay empty and each lookup falls back to its default.
void Carregar()
{
    g.clear();
    cbs.clear();
    const char* arq = std::getenv("PDV_PAYKIT_ROTEIRO");
    if (!arq) return;
    std::ifstream f(arq);
    for (std::string l; std::getline(f, l);) {
        // Only the first '=' splits the line, so a value may contain more of them: "json=a=b"
        // gives the key "json" and the value "a=b".
        const size_t eq = l.find('=');
        if (l.empty() || l[0] == '#' || eq == std::string::npos) continue;
        if (l.substr(0, eq) == "cb") cbs.push_back(l.substr(eq + 1));
        else g[l.substr(0, eq)] = l.substr(eq + 1);
    }
}
// The default stands in only for a missing key. A line such as "nc=" is present and yields an
// empty string.
std::string G(const std::string& k, const char* p = "") { auto i = g.find(k); return i == g.end() ? p : i->second; }
// Goes through atoi, so a value that does not start with a number counts as 0 rather than as the
// default p.
int GI(const std::string& k, int p = 0) { auto i = g.find(k); return i == g.end() ? p : std::atoi(i->second.c_str()); }
// Opens, appends and closes for each line, so a test can read the log between two calls and finds
// every line already written.
void Diario(const std::string& l)
{
    const char* arq = std::getenv("PDV_PAYKIT_DIARIO");
    if (!arq) return;
    if (FILE* f = std::fopen(arq, "ab")) { std::fprintf(f, "%s\n", l.c_str()); std::fclose(f); }
}
// A std::string must not be built from a null pointer, so null arguments are logged as a visible
// marker instead.
std::string S(const char* s) { return s ? s : "(null)"; }
std::string N(long long v) { return std::to_string(v); }
// Splits at '|' and keeps empty fields, so positions stay fixed: "A||2" gives "A", "" and "2".
std::vector<std::string> Partes(const std::string& s)
{
    std::vector<std::string> p;
    size_t pos = 0;
    // The "<=" lets a trailing '|' produce a last empty field and makes an empty string give one
    // empty part. Tocar relies on this when it reads p[0] unchecked.
    while (pos <= s.size()) {
        size_t fim = s.find('|', pos);
        if (fim == std::string::npos) fim = s.size();
        p.push_back(s.substr(pos, fim - pos));
        pos = fim + 1;
    }
    return p;
}
// Fetches a registered pointer and casts it to the type the caller states. Nothing checks that
// type, so it must match the binding's callback exactly. An unregistered name gives a null
// pointer, so a script may play only callbacks that were registered.
template <class F>
F Cb(const char* nome) { return reinterpret_cast<F>(reg[nome]); }

// Plays the callbacks; false when the operator cancelled.
bool Tocar()
{
    for (const std::string& c : cbs) {
        const auto p = Partes(c);
        const std::string& n = p[0];
        // Fields the script left out read as empty text, which atoi later turns into 0.
        auto a = [&](size_t i) { return i < p.size() ? p[i] : std::string(); };
        // The answer area a real driver hands over: 64 bytes, then a guard.
        char buf[256 + 16];
        // Zero filling means a callback that writes nothing is logged with an empty answer.
        std::memset(buf, 0, sizeof buf);
        // The 16 bytes after the 256 byte answer area carry a known pattern, so a callback that
        // writes past the area can be noticed afterwards.
        std::memset(buf + 256, 0x5A, 16);
        // Stays 0 for callbacks that return nothing and for names not handled below, which are
        // still logged.
        int32_t r = 0;
        if (n == "Mensagem") Cb<void (*)(const char*)>("RegPDVMensagem")(a(1).c_str());
        else if (n == "DisplayErro") Cb<void (*)(const char*)>("RegPDVDisplayErro")(a(1).c_str());
        else if (n == "MensagemAlerta") Cb<void (*)(const char*)>("RegPDVMensagemAlerta")(a(1).c_str());
        else if (n == "SolicitaConfirmacao") r = Cb<int32_t (*)(const char*)>("RegPDVSolicitaConfirmacao")(a(1).c_str());
        else if (n == "EntraCartao") r = Cb<int32_t (*)(const char*, char*)>("RegPDVEntraCartao")(a(1).c_str(), buf);
        else if (n == "EntraDataValidade") r = Cb<int32_t (*)(const char*, char*)>("RegPDVEntraDataValidade")(a(1).c_str(), buf);
        else if (n == "EntraCodigoSeguranca")
            r = Cb<int32_t (*)(const char*, char*, int32_t)>("RegPDVEntraCodigoSeguranca")(a(1).c_str(), buf, std::atoi(a(2).c_str()));
        else if (n == "EntraValor")
            r = Cb<int32_t (*)(const char*, char*, const char*, const char*)>("RegPDVEntraValor")(a(1).c_str(), buf, a(2).c_str(), a(3).c_str());
        else if (n == "EntraString")
            r = Cb<int32_t (*)(const char*, char*, const char*)>("RegPDVEntraString")(a(1).c_str(), buf, a(2).c_str());
        else if (n == "SelecionaOpcao") {
            // The preset goes in through the same variable that brings the choice back, so a
            // callback that leaves it untouched confirms the preset.
            int32_t sel = std::atoi(a(3).c_str());
            r = Cb<int32_t (*)(const char*, const char*, int32_t*)>("RegPDVSelecionaOpcao")(a(1).c_str(), a(2).c_str(), &sel);
            // Puts the choice in the answer area as text, so the common log line below shows it
            // like any typed answer.
            std::snprintf(buf, 256, "%d", sel);
        } else if (n == "OperacaoCancelada") {
            // This callback signals a cancel with 1, whereas the others do it with -1. It has no
            // answer text, so it writes its own log line and skips the common ending.
            r = Cb<int32_t (*)()>("RegPDVOperacaoCancelada")();
            Diario("cb OperacaoCancelada->" + N(r));
            if (r == 1) return false;
            continue;
        } else if (n == "Comandos") r = Cb<int32_t (*)(const char*, int32_t)>("RegPDVComandos")(a(1).c_str(), 0);
        // 0x5A is the letter 'Z', so an intact guard equals this text.
        const bool guarda = std::memcmp(buf + 256, "ZZZZZZZZZZZZZZZZ", 16) == 0;
        // An answer of "500" with return 0 is logged as "cb EntraValor->0|500". The length is
        // bounded because a callback may fill the area without a terminator.
        Diario("cb " + n + "->" + N(r) + "|" + std::string(buf, strnlen(buf, 256)) + (guarda ? "" : "|ESTOURO"));
        // A -1 from Comandos does not end the transaction; from any other callback that reaches
        // this line it stops the remaining ones.
        if (r == -1 && n != "Comandos") return false;
    }
    return true;
}

// Common path of the payment exports. A cancel during the callbacks returns 1 before the scripted
// result is looked at, and nc and the stored log change only when the result is 0.
int32_t Pagamento(const std::string& chamada, char* nc)
{
    Carregar();
    // Logged before the callbacks are played, so the call's line precedes the lines of its
    // callbacks.
    Diario(chamada);
    if (!Tocar()) return 1;
    // A script without "ret" approves the payment, since the default is 0.
    const int r = GI("ret");
    if (r == 0) {
        const std::string c = G("nc", "000123");
        // Copies at most six characters and no terminator, so the caller must supply room for six
        // and terminate the text itself.
        std::memcpy(nc, c.data(), std::min<size_t>(6, c.size()));
        jsonAtual = G("json");
    }
    return r;
}

}  // namespace

#define EXPORTA extern "C" __attribute__((visibility("default")))
// The export's own name becomes the key in reg, so the names Tocar passes to Cb must be spelled
// exactly like these exports.
#define REG(nome) EXPORTA int32_t nome(void* cb) { reg[#nome] = cb; return 0; }
// Registering only stores the pointer; just the callbacks named in Tocar can be played. Defining
// PDV_PAYKIT_STANDIN_SEM_COMANDOS removes the RegPDVComandos export, which yields a library that
// lacks that symbol.
REG(RegPDVDisplayTerminal) REG(RegPDVDisplayErro) REG(RegPDVMensagem) REG(RegPDVBeep) REG(RegPDVSolicitaConfirmacao)
REG(RegPDVEntraCartao) REG(RegPDVEntraDataValidade) REG(RegPDVEntraData) REG(RegPDVEntraCodigoSeguranca)
REG(RegPDVSelecionaOpcao) REG(RegPDVEntraValor) REG(RegPDVEntraNumero) REG(RegPDVOperacaoCancelada)
REG(RegPDVSetaOperacaoCancelada) REG(RegPDVProcessaMensagens) REG(RegPDVEntraString) REG(RegPDVConsultaAVS)
REG(RegPDVMensagemAdicional) REG(RegPDVImagemAdicional) REG(RegPDVEntraCodigoBarras) REG(RegPDVEntraCodigoBarrasLido)
REG(RegPDVMensagemAlerta) REG(RegPDVPreviewComprovante) REG(RegPDVSelecionaPlanos) REG(RegPDVSelecionaPlanosEx)
REG(RegPDVEntraValorEspecial)
#ifndef PDV_PAYKIT_STANDIN_SEM_COMANDOS
REG(RegPDVComandos)
#endif

EXPORTA int32_t TransacaoCheque() { return 0; }
// Like its plain neighbours, it reports success without reading the script or logging.
EXPORTA int32_t TransacaoPreAutorizacaoCartaoCredito() { return 0; }
EXPORTA int32_t TransacaoConsultaParcelas() { return 0; }
EXPORTA int32_t TransacaoCartaoVoucherCompleta() { return 0; }
EXPORTA int32_t TransacaoManualPOSCompleta() { return 0; }
EXPORTA int32_t TransacaoCartaoCredito(const char* v, const char* c, char* nc) { return Pagamento("TransacaoCartaoCredito(" + S(v) + ", " + S(c) + ")", nc); }
EXPORTA int32_t TransacaoCartaoDebito(const char* v, const char* c, char* nc) { return Pagamento("TransacaoCartaoDebito(" + S(v) + ", " + S(c) + ")", nc); }
EXPORTA int32_t TransacaoCartaoVoucher(const char* v, const char* c, char* nc) { return Pagamento("TransacaoCartaoVoucher(" + S(v) + ", " + S(c) + ")", nc); }
EXPORTA int32_t TransacaoCartaoFrota(const char* v, const char* c, char* nc) { return Pagamento("TransacaoCartaoFrota(" + S(v) + ", " + S(c) + ")", nc); }
// The last argument follows the output buffer in the signature but is logged with the inputs.
EXPORTA int32_t TransacaoQRCode(const char* v, const char* c, char* nc, const char* p) { return Pagamento("TransacaoQRCode(" + S(v) + ", " + S(c) + ", " + S(p) + ")", nc); }
EXPORTA int32_t TransacaoCartaoCreditoCompleta(const char* v, const char* c, char* nc, const char* t, const char* p,
                                               const char* vp, const char* tx, const char* alt, const char* res)
{
    // The last argument is logged by its length only, so it must be a terminated string and not
    // null.
    return Pagamento("TransacaoCartaoCreditoCompleta(" + S(v) + ", " + S(c) + ", " + S(t) + ", " + S(p) + ", " + S(vp) + ", " +
                         S(tx) + ", " + S(alt) + ", " + N(long(std::strlen(res))) + ")", nc);
}
EXPORTA int32_t TransacaoCartaoDebitoCompleta(const char* v, const char* c, char* nc, const char* t, const char* p, const char* s,
                                              const char* d, const char* vp, const char* tx, const char* alt, const char* res)
{
    return Pagamento("TransacaoCartaoDebitoCompleta(" + S(v) + ", " + S(c) + ", " + S(t) + ", " + S(p) + ", " + S(s) + ", " +
                         S(d) + ", " + S(vp) + ", " + S(tx) + ", " + S(alt) + ", " + N(long(std::strlen(res))) + ")", nc);
}
// The outcome of the callbacks is ignored here: even after a cancel the return comes from
// "cancela", or is 0 without it.
EXPORTA int32_t TransacaoCancelamentoPagamento(const char* nc) { Carregar(); Diario("TransacaoCancelamentoPagamento(" + S(nc) + ")"); Tocar(); return GI("cancela"); }
EXPORTA int32_t TransacaoResumoVendas(char* nc) { Carregar(); Diario("TransacaoResumoVendas()"); std::memcpy(nc, "000200", 6); return 0; }
EXPORTA int32_t TransacaoReimpressaoCupom() { Carregar(); Diario("TransacaoReimpressaoCupom()"); return 0; }
// Reloads the script, so a test can change "confirma" between the payment and its confirmation.
EXPORTA int32_t ConfirmaCartao(const char* nc) { Carregar(); Diario("ConfirmaCartao(" + S(nc) + ")"); return GI("confirma"); }
EXPORTA int32_t DesfazCartao(const char* nc) { Carregar(); Diario("DesfazCartao(" + S(nc) + ")"); return GI("desfaz"); }
EXPORTA int32_t FinalizaTransacao() { Diario("FinalizaTransacao()"); return 0; }
EXPORTA int32_t ConsultaTransacao(const char* e, const char* l, const char* p, const char* q, char* resp, char* msg)
{
    Carregar();
    // Exactly 14 characters of q are logged, so the caller must pass at least 14 readable bytes; a
    // terminator is not needed.
    Diario("ConsultaTransacao(" + S(e) + ", " + S(l) + ", " + S(p) + ", " + std::string(q, 14) + ")");
    const std::string c = G("consulta");
    // At most 102 bytes are copied, again without a terminator, and a shorter answer leaves the
    // rest of resp as the caller had it.
    std::memcpy(resp, c.data(), std::min<size_t>(102, c.size()));
    std::memcpy(msg, "OK", 2);
    // The return has its own key, so a script can combine any answer text with any return code.
    return GI("consulta.ret");
}
// Copies the whole version text without a terminator, so the buffer must be large enough and
// already zeroed.
EXPORTA int32_t VersaoDPOS(char* b) { Carregar(); const std::string v = G("versao", "DPOS 8.0"); std::memcpy(b, v.data(), v.size()); return 0; }
EXPORTA int32_t InicializaDPOS() { Diario("InicializaDPOS()"); return 0; }
EXPORTA int32_t FinalizaDPOS() { Diario("FinalizaDPOS()"); return 0; }
EXPORTA int32_t IdentificacaoAutomacaoComercial(const char* n, const char* v, const char* c)
{
    Carregar();
    Diario("IdentificacaoAutomacaoComercial(" + S(n) + ", " + S(v) + ", " + N(long(std::strlen(c))) + ")");
    return 0;
}
EXPORTA int32_t ConfiguraModoDesfazimento(int32_t m) { Diario("ConfiguraModoDesfazimento(" + N(m) + ")"); return 0; }
EXPORTA int32_t DefineParametroTransacao(int32_t c, const char* v, int32_t n) { Diario("DefineParametroTransacao(" + N(c) + ", " + S(v) + ", " + N(n) + ")"); return 0; }
EXPORTA int32_t ConfiguraCNPJEstabelecimento(const char* c) { Diario("ConfiguraCNPJEstabelecimento(" + S(c) + ")"); return 0; }
EXPORTA int32_t ConfiguraEmpresaLojaPDV(const char* e, const char* l, const char* p) { Diario("ConfiguraEmpresaLojaPDV(" + S(e) + ", " + S(l) + ", " + S(p) + ")"); return 0; }
EXPORTA int32_t ConfiguraComunicacaoDTEF(const char* c) { Diario("ConfiguraComunicacaoDTEF(" + S(c) + ")"); return 0; }
EXPORTA int32_t BuscaCertificado(const char* u, const char* p) { Diario("BuscaCertificado(" + S(u) + ", " + S(p) + ")"); return 0; }
// The buffer d is both input and output; its incoming text is logged before the answer overwrites
// it.
EXPORTA int32_t TransacaoEspecial(int32_t c, char* d) { Carregar(); Diario("TransacaoEspecial(" + N(c) + ", " + S(d) + ")");
    // The answer is chosen by code: code 7 reads the key "especial.7". Here the terminator is
    // copied too, and without an answer d keeps its input.
    const std::string r = G("especial." + N(c));
    if (!r.empty()) std::memcpy(d, r.c_str(), r.size() + 1);
    return 0; }
// Returns 1 when the script gives no "pinpad" value, which leaves b untouched.
EXPORTA int32_t LeIdentificacaoPinPad(char* b) { Carregar(); const std::string v = G("pinpad"); std::memcpy(b, v.data(), v.size()); return v.empty() ? 1 : 0; }
EXPORTA int32_t TransacaoFuncoesAdministrativas(const char* v, const char* c, char* nc, const char* r)
{
    Carregar();
    Diario("TransacaoFuncoesAdministrativas(" + S(v) + ", " + S(c) + ", " + N(long(std::strlen(r))) + ")");
    // The result is not used, so the fixed number and the return 0 follow even when a callback
    // cancelled.
    Tocar();
    std::memcpy(nc, "000300", 6);
    return 0;
}
// The argument is only logged and does not select a log. The pointer refers to jsonAtual itself,
// so it must be read before another approved payment replaces the text.
EXPORTA const char* ObtemLogTransacaoJson(const char* nc) { Diario("ObtemLogTransacaoJson(" + S(nc) + ")"); return jsonAtual.c_str(); }
EXPORTA int32_t ForcaAtualizacaoTabelasPinpad() { Diario("ForcaAtualizacaoTabelasPinpad()"); return 0; }
EXPORTA int32_t ExibeImagemPinPadPayKit(const char* a) { Diario("ExibeImagemPinPadPayKit(" + S(a) + ")"); return 0; }
EXPORTA int32_t ApagaImagemPinPadPayKit(const char* a) { Diario("ApagaImagemPinPadPayKit(" + S(a) + ")"); return 0; }
EXPORTA int32_t ObtemDadosEmpresaLojaTEF(const char* c, char* e, char* l)
{
    Carregar();
    Diario("ObtemDadosEmpresaLojaTEF(" + S(c) + ")");
    const std::string a = G("empresa"), b = G("loja");
    std::memcpy(e, a.data(), std::min<size_t>(4, a.size()));
    std::memcpy(l, b.data(), std::min<size_t>(4, b.size()));
    // Only a missing "empresa" makes the call fail; a missing "loja" merely leaves l unchanged.
    return a.empty() ? 1 : 0;
}
