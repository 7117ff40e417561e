/*
 * Runs card, PIX and administrative operations through the Elgin TEF library, loaded at run time,
 * exchanging JSON text with it. An operation goes down from the adapter, which builds the request,
 * to a wrapper that converts the text, calls the library and logs the exchange; the JSON answer
 * comes back up through small parsing helpers. An answer without a result code starts a dialogue
 * in which questions, menus and messages are relayed to the application until a final answer
 * arrives. That answer is stored in the TEF response, which later turns it into properties. The
 * adapter carries the current sequence number, the running operation and a pending cancel code
 * from call to call, and the library's session has to be opened before an operation and closed
 * after it.
 */
#include "tef/adapters/elgin/KitTEFElgin.h"

#include <charconv>

#include "platform/kit/KitInteiro.h"
#include "platform/kit/KitJson.h"
#include "platform/kit/KitStr.h"
#include "tef/adapters/TextoBiblioteca.h"

namespace pdv::tef {

using json = TKitTEFElginUtils::json;

namespace {

// A null answer becomes an empty string, which the JSON helpers then treat like an answer with no
// fields.
std::string U(const char* s) { return s ? pdv::DecodeToUtf8(s) : std::string(); }
// Used for the log lines only; the library itself receives these flags as 1 or 0.
const char* B(bool b) { return b ? "-1" : "0"; }

// "dd/mm/yyyy hh:mm:ss"; 0 when the text does not match.
TDateTime LerDataHora(const std::string& t)
{
    // The length and separators are tested first, so the fixed positions cut out below are within
    // the text.
    if (t.size() != 19 || t[2] != '/' || t[5] != '/' || t[10] != ' ' || t[13] != ':' || t[16] != ':') return 0;
    // A piece that is not a number becomes -1 and so fails the range test that follows.
    auto n = [&](size_t p, size_t l) { return int(pdv::StrToIntDef(t.substr(p, l), -1)); };
    const int d = n(0, 2), m = n(3, 2), a = n(6, 4), h = n(11, 2), mi = n(14, 2), s = n(17, 2);
    if (d < 1 || d > 31 || m < 1 || m > 12 || a < 1 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return 0;
    // A day such as 31/02 passes the range test, so the encoded value is decoded again and
    // accepted only if the day and month come back unchanged.
    const TDateTime v = pdv::EncodeDateTime(a, m, d, h, mi, s);
    const auto p = pdv::DecodeDateTime(v);
    return p.day == d && p.month == m ? v : 0;
}

// The document as the log may show it: a hidden answer redacted.
std::string ParaLog(const std::string& doc, bool oculto)
{
    // Only the log text is altered here; the wrappers send the full document to the library.
    if (!oculto) return doc;
    json j = TKitTEFElginUtils::jsonify(doc);
    if (j.is_object() && j.contains("automacao_coleta_informacao")) j["automacao_coleta_informacao"] = "****";
    // Text that does not parse is replaced whole, because the typed answer cannot be located in it
    // to be masked.
    return j.is_null() ? std::string("****") : j.dump();
}

}  // namespace

// ---- binding --------------------------------------------------------------------

struct TKitTEFElginAPI::Funcoes {
    // These pointers stay null until LoadDLLFunctions fills them, and they go back to null on a
    // failed load or an unload. The table stores them through void**, so the compiler cannot check
    // a signature against the library: a wrong parameter type here shows up only when the call is
    // made.
    const char* (*SetClientTCP)(const char*, int32_t) = nullptr;
    const char* (*ConfigurarDadosPDV)(const char*, const char*, const char*, const char*, const char*) = nullptr;
    const char* (*IniciarOperacaoTEF)(const char*) = nullptr;
    const char* (*RecuperarOperacaoTEF)(const char*) = nullptr;
    const char* (*RealizarPagamentoTEF)(int32_t, const char*, uint8_t) = nullptr;
    const char* (*RealizarPixTEF)(const char*, uint8_t) = nullptr;
    const char* (*RealizarAdmTEF)(int32_t, const char*, uint8_t) = nullptr;
    const char* (*ConfirmarOperacaoTEF)(int32_t, int32_t) = nullptr;
    const char* (*FinalizarOperacaoTEF)(int32_t) = nullptr;
    const char* (*RealizarColetaPinPad)(int32_t, uint8_t) = nullptr;
    const char* (*ConfirmarCapturaPinPad)(int32_t, const char*) = nullptr;
};

TKitTEFElginAPI::TKitTEFElginAPI(TKitTEFAPIComum* api) : fApi(api), fFn(std::make_unique<Funcoes>()) {}
// Unloading does nothing if the library was never loaded, so an unused object can be destroyed as
// well.
TKitTEFElginAPI::~TKitTEFElginAPI() { UnLoadDLLFunctions(); }

void TKitTEFElginAPI::Log(const std::string& l)
{
    // The object also works without an owner; it then simply keeps no log.
    if (fApi) fApi->GravarLog(l);
}

std::string TKitTEFElginAPI::LibFullPath() const
{
    // An empty folder leaves the bare library name to be resolved. Otherwise the slash is added
    // only when missing, so "/opt/tef" and "/opt/tef/" lead to the same file.
    const std::string p = pdv::Trim(PathDLL);
    if (p.empty()) return pdv::dynlib::TBibliotecaDinamica::ResolverCaminho(kNomeBiblioteca);
    return pdv::dynlib::TBibliotecaDinamica::ResolverCaminho(p.back() == '/' ? p + kNomeBiblioteca : p + "/" + kNomeBiblioteca);
}

void TKitTEFElginAPI::SetInicializada(bool v)
{
    // The flag is not written here: the load and unload functions set it themselves, so it stays
    // false when loading throws.
    if (v == fInicializada) return;
    v ? LoadDLLFunctions() : UnLoadDLLFunctions();
}

// Each wrapper below calls this first, so the library is loaded on first use and later calls
// return at once. PathDLL must therefore be set before the first wrapper call; a change made after
// that has no effect until the library is unloaded.
void TKitTEFElginAPI::LoadDLLFunctions()
{
    if (fInicializada) return;
    const std::string lib = LibFullPath();
    const std::string motivo = fLib.Carregar(lib);
    // A failed load is only logged at this point; the exception comes from the missing-function
    // callback below.
    if (!motivo.empty()) Log("  " + motivo);
    Funcoes& f = *fFn;
    // Each row pairs an exported name with the pointer it fills. A new library function needs a
    // field in Funcoes and a row here, or its pointer stays null.
    const pdv::dynlib::Simbolo tabela[] = {
        {"SetClientTCP", reinterpret_cast<void**>(&f.SetClientTCP)},
        {"ConfigurarDadosPDV", reinterpret_cast<void**>(&f.ConfigurarDadosPDV)},
        {"IniciarOperacaoTEF", reinterpret_cast<void**>(&f.IniciarOperacaoTEF)},
        {"RecuperarOperacaoTEF", reinterpret_cast<void**>(&f.RecuperarOperacaoTEF)},
        {"RealizarPagamentoTEF", reinterpret_cast<void**>(&f.RealizarPagamentoTEF)},
        {"RealizarPixTEF", reinterpret_cast<void**>(&f.RealizarPixTEF)},
        {"RealizarAdmTEF", reinterpret_cast<void**>(&f.RealizarAdmTEF)},
        {"ConfirmarOperacaoTEF", reinterpret_cast<void**>(&f.ConfirmarOperacaoTEF)},
        {"FinalizarOperacaoTEF", reinterpret_cast<void**>(&f.FinalizarOperacaoTEF)},
        {"RealizarColetaPinPad", reinterpret_cast<void**>(&f.RealizarColetaPinPad)},
        {"ConfirmarCapturaPinPad", reinterpret_cast<void**>(&f.ConfirmarCapturaPinPad)},
    };
    pdv::dynlib::ResolverTabela(
        fLib, tabela,
        [&](const char* nome) {
            *fFn = Funcoes{};
            // The pointers are cleared before the library is released, so none is left pointing
            // into unloaded code. The exception then skips the line that sets the flag, and the
            // next wrapper call tries to load again.
            fLib.Descarregar();
            throw EKitTEFErro(std::string("Erro ao carregar a função: ") + nome + " de: " + lib);
        },
        [&](const pdv::dynlib::Simbolo& s, bool achado) {
            Log(std::string(achado ? "func(ok):" : "func(falha) : ") + s.nome + "path:" + lib);
        });
    // Set last, so the flag is true only once the table has been resolved.
    fInicializada = true;
}

void TKitTEFElginAPI::UnLoadDLLFunctions()
{
    if (!fInicializada) return;
    *fFn = Funcoes{};
    // Same order as in the failed load: pointers first, then the library they point into.
    fLib.Descarregar();
    fInicializada = false;
}

std::string TKitTEFElginAPI::SetClientTCP(const std::string& ip, int32_t porta)
{
    LoadDLLFunctions();
    // The strings made by Ansi are temporaries that live until the end of this full expression, so
    // the pointers are valid during the call but not after it. The answer is taken into a
    // std::string in the same statement. The other wrappers follow the same pattern.
    const std::string r = U(fFn->SetClientTCP(Ansi(ip).c_str(), porta));
    Log("xSetClientTCP :" + r);
    Log("-->{ip : " + ip + ", porta :" + std::to_string(porta) + "}");
    return r;
}

std::string TKitTEFElginAPI::ConfigurarDadosPDV(const std::string& t, const std::string& v, const std::string& n,
                                                const std::string& l, const std::string& i)
{
    LoadDLLFunctions();
    // The five arguments go by position and are all plain text, so swapping two of them would
    // compile without complaint.
    const std::string r = U(fFn->ConfigurarDadosPDV(Ansi(t).c_str(), Ansi(v).c_str(), Ansi(n).c_str(), Ansi(l).c_str(), Ansi(i).c_str()));
    Log("ConfigurarDadosPDV :" + r);
    Log("--> textoPinpad :" + t);
    Log("--> versaoAC :" + v);
    Log("--> nomeEstabelecimento :" + n);
    Log("--> loja :" + l);
    Log("--> identificadorPontoCaptura :" + i);
    return r;
}

std::string TKitTEFElginAPI::IniciarOperacaoTEF(const std::string& d)
{
    LoadDLLFunctions();
    // The JSON given here describes the application and the terminal; the answer carries the
    // sequence number on which later operations build.
    const std::string r = U(fFn->IniciarOperacaoTEF(Ansi(d).c_str()));
    Log("IniciarOperacaoTEF : " + r);
    Log("--> dadosCaptura : " + d);
    return r;
}

std::string TKitTEFElginAPI::RecuperarOperacaoTEF(const std::string& d)
{
    LoadDLLFunctions();
    const std::string r = U(fFn->RecuperarOperacaoTEF(Ansi(d).c_str()));
    Log("RecuperarOperacaoTEF : " + r);
    Log("--> dadosCaptura : " + d);
    return r;
}

// nova is true for the request that opens a payment and false for the answers sent during its
// dialogue. oculto affects the log only.
std::string TKitTEFElginAPI::RealizarPagamentoTEF(int32_t c, const std::string& d, bool nova, bool oculto)
{
    LoadDLLFunctions();
    const std::string r = U(fFn->RealizarPagamentoTEF(c, Ansi(d).c_str(), nova ? 1 : 0));
    Log("RealizarPagamentoTEF: " + r);
    Log("--> codigoOperacao : " + std::to_string(c));
    Log("--> dadosCaptura : " + ParaLog(d, oculto));
    Log(std::string("--> novaTransacao : ") + B(nova));
    return r;
}

// Works like RealizarPagamentoTEF but has no operation code to pass.
std::string TKitTEFElginAPI::RealizarPixTEF(const std::string& d, bool nova, bool oculto)
{
    LoadDLLFunctions();
    const std::string r = U(fFn->RealizarPixTEF(Ansi(d).c_str(), nova ? 1 : 0));
    Log("RealizarPixTEF: " + r);
    Log("--> dadosCaptura: " + ParaLog(d, oculto));
    Log(std::string("--> novaTransacao: ") + B(nova));
    return r;
}

std::string TKitTEFElginAPI::RealizarAdmTEF(int32_t c, const std::string& d, bool nova, bool oculto)
{
    LoadDLLFunctions();
    // c selects the administrative operation in the opening request; the follow-up steps of the
    // dialogue pass 0 with nova false.
    const std::string r = U(fFn->RealizarAdmTEF(c, Ansi(d).c_str(), nova ? 1 : 0));
    Log("RealizarAdmTEF: " + r);
    Log("--> codigoOperacao: " + std::to_string(c));
    Log("--> dadosCaptura: " + ParaLog(d, oculto));
    Log(std::string("--> novaTransacao:  ") + B(nova));
    return r;
}

// Callers pass 1 in acao to confirm the transaction and 0 to reject it. The id is the sequence
// number in numeric form.
std::string TKitTEFElginAPI::ConfirmarOperacaoTEF(int32_t id, int32_t acao)
{
    LoadDLLFunctions();
    const std::string r = U(fFn->ConfirmarOperacaoTEF(id, acao));
    Log("ConfirmarOperacaoTEF :" + r);
    Log("--> id: " + std::to_string(id));
    Log("--> acao: " + std::to_string(acao));
    return r;
}

std::string TKitTEFElginAPI::FinalizarOperacaoTEF(int32_t id)
{
    LoadDLLFunctions();
    const std::string r = U(fFn->FinalizarOperacaoTEF(id));
    Log("FinalizarOperacaoTEF : " + r);
    Log("--> id: " + std::to_string(id));
    return r;
}

std::string TKitTEFElginAPI::RealizarColetaPinPad(int32_t t, bool c)
{
    LoadDLLFunctions();
    // With c true the captured value is final after this call; with c false the caller must send
    // it back through ConfirmarCapturaPinPad.
    const std::string r = U(fFn->RealizarColetaPinPad(t, c ? 1 : 0));
    // What the customer typed (CPF, phone...) stays out of the log.
    Log("RealizarColetaPinPad: (" + std::to_string(r.size()) + " bytes)");
    Log("--> tipoColeta: " + std::to_string(t));
    Log(std::string("--> confirmar: ") + B(c));
    return r;
}

std::string TKitTEFElginAPI::ConfirmarCapturaPinPad(int32_t t, const std::string& d)
{
    LoadDLLFunctions();
    const std::string r = U(fFn->ConfirmarCapturaPinPad(t, Ansi(d).c_str()));
    Log("ConfirmarCapturaPinPad: (" + std::to_string(r.size()) + " bytes)");
    Log("--> tipoCaptura: " + std::to_string(t));
    // One asterisk per byte, so the log shows the length of the data but not its content.
    Log("--> dadosCaptura: " + std::string(d.size(), '*'));
    return r;
}

// ---- helpers ------------------------------------------------------------------------

json TKitTEFElginUtils::jsonify(const std::string& s)
{
    // Text that does not parse gives a null value instead of an exception, and the getters below
    // read a null value as having no fields.
    return pdv::LerJson(s).value_or(json());
}

// A null value gives an empty string, not the text "null", so callers can test the result with
// empty().
std::string TKitTEFElginUtils::stringify(const json& j) { return j.is_null() ? std::string() : j.dump(); }

// Reads a top-level key or, with a dot, a key one level down: "tef.retorno" looks for retorno
// inside the object tef. Absent keys, nulls and values of the wrong shape give an empty string, so
// a caller cannot tell them from an empty text.
std::string TKitTEFElginUtils::getStringValue(const json& j, const std::string& key)
{
    const json* o = &j;
    std::string k = key;
    const size_t p = key.find('.');
    if (p != std::string::npos) {
        // Presence is tested before the lookup because operator[] on a const JSON object must not
        // be given a missing key.
        if (!j.is_object() || !j.contains(key.substr(0, p)) || !j[key.substr(0, p)].is_object()) return {};
        o = &j[key.substr(0, p)];
        k = key.substr(p + 1);
    }
    if (!o->is_object() || !o->contains(k)) return {};
    const json& v = (*o)[k];
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return {};
    // Numbers and booleans are returned as their JSON text, so a field sent as 0 and one sent as
    // "0" both compare equal to "0".
    return v.dump();
}

// Looks at top-level keys only; a dotted key is not split here. A missing field, a fraction or a
// text that is not a number gives -1, which is the same result as a genuine -1.
int64_t TKitTEFElginUtils::getIntegerValue(const json& j, const std::string& key)
{
    if (!j.is_object() || !j.contains(key)) return -1;
    const json& v = j[key];
    if (v.is_number_integer()) return v.get<int64_t>();
    if (v.is_string()) return pdv::StrToIntDef(v.get<std::string>(), -1);
    return -1;
}

// An empty result means that the answer carries no final code yet; tratarRetornoOperacao and
// ProcessarColeta rely on that to decide whether the dialogue goes on.
std::string TKitTEFElginUtils::getRetorno(const std::string& r) { return getStringValue(jsonify(r), "tef.retorno"); }
std::string TKitTEFElginUtils::getSequencial(const std::string& r) { return getStringValue(jsonify(r), "tef.sequencial"); }
std::string TKitTEFElginUtils::getComprovante(const std::string& r, const std::string& via)
{
    // "loja" selects the merchant's copy and "cliente" the cardholder's; another name gives an
    // empty string.
    if (via == "loja") return getStringValue(jsonify(r), "tef.comprovanteDiferenciadoLoja");
    if (via == "cliente") return getStringValue(jsonify(r), "tef.comprovanteDiferenciadoPortador");
    return {};
}

std::string TKitTEFElginUtils::incrementarSequencial(const std::string& s)
{
    // INT64_MIN marks a text that is not a number, and INT64_MAX is refused because adding one
    // would overflow. So "41" gives "42", while an empty or non-numeric sequence gives an empty
    // string.
    const int64_t n = pdv::StrToIntDef(s, INT64_MIN);
    if (n == INT64_MIN || n == INT64_MAX) return {};
    return std::to_string(n + 1);
}

std::string TKitTEFElginUtils::FloatToJsonString(Currency v) { return v.toString(2, '.'); }

std::string TKitTEFElginUtils::FormataComprovante(const std::string& c)
{
    std::string s = c;
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] != '\\') continue;
        // The two tables run in parallel: the position of the letter in de picks the control code
        // in para. The letter n is at index 4, so it becomes 10, a line feed. A new escape needs
        // an entry at the same position in both.
        static const std::string de = "0abtnvfr";
        static const char para[] = {0, 7, 8, 9, 10, 11, 12, 13};
        const size_t k = de.find(s[i + 1]);
        if (k != std::string::npos) s[i + 1] = para[k];
    }
    return s;
}

namespace {
// substr throws when the start lies past the end; this returns an empty piece instead, so the
// formatters below accept short input.
std::string Parte(const std::string& s, size_t a, size_t n) { return a < s.size() ? s.substr(a, n) : std::string(); }
}  // namespace

// "12345678901" becomes "123.456.789-01". The punctuation is added even when digits are missing:
// "123" gives "123..-".
std::string TKitTEFElginUtils::FormatCPF(const std::string& c)
{
    return Parte(c, 0, 3) + "." + Parte(c, 3, 3) + "." + Parte(c, 6, 3) + "-" + Parte(c, 9, 2);
}
// "12345678000199" becomes "12.345.678/0001-99".
std::string TKitTEFElginUtils::FormatCNPJ(const std::string& c)
{
    return Parte(c, 0, 2) + "." + Parte(c, 2, 3) + "." + Parte(c, 5, 3) + "/" + Parte(c, 8, 4) + "-" + Parte(c, 12, 2);
}
// Lays out nine characters, so "123456789" becomes "12.345.678-9"; anything after the ninth is
// dropped.
std::string TKitTEFElginUtils::FormatRG(const std::string& c)
{
    return Parte(c, 0, 2) + "." + Parte(c, 2, 3) + "." + Parte(c, 5, 3) + "-" + Parte(c, 8, 1);
}
// Expects eleven digits, area code included: "11987654321" becomes "(11) 98765-4321".
std::string TKitTEFElginUtils::FormatPhone(const std::string& c)
{
    return "(" + Parte(c, 0, 2) + ") " + Parte(c, 2, 5) + "-" + Parte(c, 7, 4);
}

std::string TKitTEFElginUtils::OperacaoAdminToElgin(TKitTEFOperacao op)
{
    switch (op) {
    case TKitTEFOperacao::tefopPagamento: return "2";
    case TKitTEFOperacao::tefopCancelamento: return "1";
    case TKitTEFOperacao::tefopReimpressao: return "3";
    // Operations without a code of their own fall back to "0".
    default: return "0";
    }
}

int32_t TKitTEFElginUtils::OperacaoAdminToElginInt(TKitTEFOperacao op)
{
    // Converts the first character only, so the codes above have to remain single digits.
    return int32_t(OperacaoAdminToElgin(op)[0] - '0');
}

std::string TKitTEFElginUtils::RemoveNonNumericChars(const std::string& AStr) { return pdv::OnlyNumber(AStr); }

// Splits text in which a piece may be quoted to contain the delimiter: with ';', the text
// a;"b;c";d gives a, then b;c, then d. Pieces are appended and the list is not cleared first.
// Empty text appends nothing.
void TKitTEFElginUtils::Split(char Delimiter, const std::string& Str, std::vector<std::string>& ListOfStrings)
{
    if (Str.empty()) return;
    std::string peca;
    bool aspas = false;
    for (size_t i = 0; i < Str.size(); ++i) {
        const char c = Str[i];
        if (aspas) {
            // Inside quotes a doubled quote stands for one literal quote; the extra step of the
            // index consumes the second one.
            if (c == '"' && i + 1 < Str.size() && Str[i + 1] == '"') {
                peca += '"';
                ++i;
            } else if (c == '"') {
                aspas = false;
            } else {
                peca += c;
            }
        } else if (c == '"' && peca.empty()) {
            // A quote opens a quoted piece only at its start; after other characters it is kept as
            // ordinary text.
            aspas = true;
        } else if (c == Delimiter) {
            ListOfStrings.push_back(peca);
            peca.clear();
        } else {
            peca += c;
        }
    }
    // The last piece has no delimiter after it, so it is added here; text ending in a delimiter
    // therefore yields an empty final piece.
    ListOfStrings.push_back(peca);
}

namespace {
std::string SemZerosAEsquerda(const std::string& d)
{
    const size_t p = d.find_first_not_of('0');
    // Text made up only of zeros gives an empty string, a case that both callers handle before
    // placing the decimal point.
    return p == std::string::npos ? std::string() : d.substr(p);
}
}  // namespace

std::string TKitTEFElginUtils::MaskDate(const std::string& date, bool)
{
    const std::string d = RemoveNonNumericChars(date);
    // With fewer than five digits there is no year part to separate, so the digits are returned
    // bare. "25122024" becomes "25/12/2024".
    if (d.size() < 5) return d;
    return d.substr(0, 2) + "/" + d.substr(2, 2) + "/" + d.substr(4);
}

// Places a decimal point dotIndex digits from the right: "12345" with 2 gives "123.45".
std::string TKitTEFElginUtils::MaskValor(const std::string& valor, int dotIndex)
{
    std::string d = SemZerosAEsquerda(RemoveNonNumericChars(valor));
    if (d.empty()) d = "0";
    if (d.size() <= 1) return "0." + d;
    // With three decimals, short values are padded on the left: "123" gives "0.123" and "12" gives
    // "0.012".
    if (dotIndex == 3 && d.size() == 3) return "0." + d;
    if (dotIndex == 3 && d.size() == 2) return "0.0" + d;
    // A negative position, or one beyond the length, returns the digits without a point; this also
    // keeps the unsigned subtraction below from wrapping around.
    if (dotIndex < 0 || size_t(dotIndex) > d.size()) return d;
    return d.substr(0, d.size() - size_t(dotIndex)) + "." + d.substr(d.size() - size_t(dotIndex));
}

std::string TKitTEFElginUtils::FormatNumber(const std::string& AStr, int dotIndex)
{
    const std::string d = SemZerosAEsquerda(RemoveNonNumericChars(AStr));
    // Unlike MaskValor, no digits or only zeros give an empty string here.
    if (d.empty()) return {};
    if (d.size() == 1) return "0.0" + d;
    if (d.size() == 2) return "0." + d;
    const size_t inteiros = dotIndex < 0 || size_t(dotIndex) > d.size() ? d.size() : d.size() - size_t(dotIndex);
    // At most two decimals are kept, cut and not rounded: "12345" with dotIndex 3 gives "12.34",
    // and with 2 gives "123.45".
    return d.substr(0, inteiros) + "." + d.substr(inteiros, 2);
}

std::string TKitTEFElginUtils::ExtractTextBetween(const std::string& in, const std::string& d1, const std::string& d2)
{
    const size_t a = in.find(d1);
    if (a == std::string::npos) return {};
    // The closing mark is searched for after the opening one, so the two may be the same text. If
    // either is missing, the result is empty.
    const size_t b = in.find(d2, a + d1.size());
    if (b == std::string::npos) return {};
    return in.substr(a + d1.size(), b - a - d1.size());
}

bool TKitTEFElginUtils::naoContem(const std::string& m)
{
    // One of these words anywhere in the message is enough for false. The comparison is
    // case-sensitive, so the caller must pass upper-case text.
    for (const char* p : {"AGUARDE", "FINALIZADA", "PASSAGEM", "CANCELADA", "APROVADA"})
        if (m.find(p) != std::string::npos) return false;
    return true;
}

// ---- response -----------------------------------------------------------------------

void TKitTEFRespElgin::ConteudoToProperty()
{
    // The base class runs first, and the values from the Elgin JSON are then written over what it
    // set.
    TKitTEFResp::ConteudoToProperty();
    for (int i = 0; i < Conteudo().Count(); ++i) ProcessarTipoInterno(Conteudo().Linha(i));
    // This is the line in which tratarRetornoOperacao stored the final answer. If it holds no JSON
    // object, the properties keep what the steps above gave them.
    const json j = TKitTEFElginUtils::jsonify(pdv::Trim(Conteudo().LeInformacao(kLinhaResposta, 0).AsString()));
    if (!j.is_object()) return;
    // Reads a field of the tef object; an absent field gives an empty string, so a plain
    // assignment below clears the property.
    auto S = [&](const char* k) { return TKitTEFElginUtils::getStringValue(j, std::string("tef.") + k); };
    const std::string msg = S("mensagemResultado");
    if (!msg.empty()) TextoEspecialOperador = TextoEspecialCliente = msg;
    Finalizacao = S("sequencial");
    // The first of the three codes that is not empty decides the outcome.
    std::string cod = S("automacao_coleta_retorno");
    if (cod.empty()) cod = S("resultadoTransacao");
    if (cod.empty()) cod = S("retorno");
    // A missing or unreadable code becomes 9, which counts as neither success nor a request to
    // confirm. Code 0 is a success that still needs confirmation, and 1 is a success that does
    // not.
    const int64_t c = pdv::StrToIntDef(cod, 9);
    Sucesso = c == 0 || c == 1;
    Confirmar = c == 0;
    const std::string forma = S("formaPagamento");
    TipoOperacao = forma == "A vista"      ? TKitTEFRespTipoOperacao::opAvista
                   : forma == "Parcelado"  ? TKitTEFRespTipoOperacao::opParcelado
                   : forma == "Pre-datado" ? TKitTEFRespTipoOperacao::opPreDatado
                                           : TKitTEFRespTipoOperacao::opOutras;
    // An absent installment count is read as one.
    QtdParcelas = int32_t(pdv::StrToIntDef(S("numeroParcelas"), 1));
    // Who finances the purchase is read only for installment sales; otherwise ParceladoPor is left
    // as it was.
    if (TipoOperacao == TKitTEFRespTipoOperacao::opParcelado) {
        const std::string f = S("tipoFinanciamento");
        if (f == "Estabelecimento") ParceladoPor = TKitTEFRespParceladoPor::parcLoja;
        else if (f == "Administradora") ParceladoPor = TKitTEFRespParceladoPor::parcADM;
    }
    // Turns one receipt field into lines: the text is taken as Windows-1252 bytes, converted to
    // UTF-8, has its escapes replaced and is then cut at line breaks. Blank lines inside the
    // receipt are kept, while a receipt with only white space gives no lines.
    auto comprovante = [&](const char* k) {
        TKitInformacao v;
        v.SetAsString(S(k));
        std::vector<std::string> linhas;
        const std::string t = TKitTEFElginUtils::FormataComprovante(pdv::Windows1252ToUtf8(v.AsBinary()));
        if (pdv::Trim(t).empty()) return linhas;
        std::string cur;
        for (size_t i = 0; i < t.size(); ++i) {
            if (t[i] == '\r' || t[i] == '\n') {
                linhas.push_back(cur);
                cur.clear();
                // A carriage return followed by a line feed counts as one break; without this step
                // each such pair would add an empty line.
                if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
            } else {
                cur += t[i];
            }
        }
        // Keeps a last line that has no line break after it.
        if (!cur.empty()) linhas.push_back(cur);
        return linhas;
    };
    ImagemComprovante2aVia = comprovante("comprovanteDiferenciadoPortador");
    ImagemComprovante1aVia = comprovante("comprovanteDiferenciadoLoja");
    // The two copies may differ in length, so the larger count is used.
    QtdLinhasComprovante = int32_t(std::max(ImagemComprovante1aVia.size(), ImagemComprovante2aVia.size()));
    const std::string tipo = S("tipoCartao");
    // These flags are only ever raised here; an unknown card type leaves them untouched.
    if (tipo == "Debito") Debito = true;
    if (tipo == "Credito") Credito = true;
    if (tipo == "Voucher") Voucher = true;
    // A date that does not parse gives no date: the approved answer is kept.
    DataHoraTransacaoHost = LerDataHora(pdv::Trim(S("dataHoraTransacao")));
    NSU_TEF = S("nsuTerminal");
    CodigoAutorizacaoTransacao = S("codigoAutorizacao");
    NSU = S("nsuTransacao");
    const std::string vt = pdv::OnlyNumber(S("valorTotal"));
    // The digits are an amount in cents, so "1050" is 10.50. The limit of 17 digits keeps the
    // number well inside 64 bits; an empty or longer value gives a default Currency.
    ValorTotal = vt.empty() || vt.size() > 17 ? Currency() : Currency::cents(pdv::StrToIntDef(vt, 0));
    ValorOriginal = ValorTotal;
    NFCeSAT.DonoCartao.clear();
    NFCeSAT.Bandeira = S("nomeBandeira");
    NFCeSAT.CNPJCredenciadora = S("cnpjCredenciadora");
    const std::string pan = S("panMascarado");
    // A masked number of four characters or fewer is taken whole, which avoids a start position
    // below zero.
    NFCeSAT.UltimosQuatroDigitos = pan.size() > 4 ? pan.substr(pan.size() - 4) : pan;
    NFCeSAT.Autorizacao = CodigoAutorizacaoTransacao;
    SetPAN(pan);
    Rede = S("nomeProvedor");
    // The same field is kept twice: as a number, with 0 when it is not numeric, and as text on the
    // next line.
    NumeroLoteTransacao = pdv::StrToIntDef(S("transacao_codigo_vespague"), 0);
    ModalidadePagto = S("transacao_codigo_vespague");
}

// ---- adapter --------------------------------------------------------------------------

TKitTEFAPIClassElgin::TKitTEFAPIClassElgin(TKitTEFAPI* AKitTEFAPI)
    : TKitTEFAPIClass(AKitTEFAPI), fAPI(std::make_unique<TKitTEFElginAPI>(AKitTEFAPI))
{
    // Makes the component create responses of the Elgin type, so that the ConteudoToProperty above
    // reads the stored answer.
    fpTEFRespClass = &CriarRespostaTEF<TKitTEFRespElgin>;
}

TKitTEFAPIClassElgin::~TKitTEFAPIClassElgin() = default;

// Gives a card code only when exactly one type is accepted and its value lies between 1 and 5. No
// type, several types or another value give 0, and EfetuarPagamento then names no card type in the
// request.
int32_t TKitTEFAPIClassElgin::CodigoCartao(const TKitTEFTiposCartao& c)
{
    if (c.size() != 1) return 0;
    const int o = int(*c.begin());
    return o >= 1 && o <= 5 ? o : 0;
}

void TKitTEFAPIClassElgin::Inicializar()
{
    if (fpInicializado) return;
    TKitTEFAPI& api = KitTEFAPI();
    // Has to come before SetClientTCP, whose wrapper loads the library from this folder.
    fAPI->PathDLL = fpPathDll;
    const std::string textoPinpad = api.DadosAutomacao.NomeAplicacao() + " " + api.DadosAutomacao.VersaoAplicacao();
    api.GravarLog("*** ConfigurarDadosPDV  - EnderecoIP : " + api.DadosTerminal.EnderecoServidor + " - textoPinpad : " +
                  textoPinpad + " - versaoAC : " + api.DadosAutomacao.VersaoAplicacao() + " - nomeEstabelecimento : " +
                  api.DadosEstabelecimento.RazaoSocial() + " - CodLoja: " + api.DadosTerminal.CodFilial +
                  " - codTerminal: " + api.DadosTerminal.CodTerminal);
    // The default port serves for a missing or unreadable setting and also for one outside 0 to
    // 65535; the check is made on 64 bits, before the value is narrowed.
    const int64_t porta = pdv::StrToIntDef(api.DadosTerminal.PortaPinPad, 60906);
    fAPI->SetClientTCP(api.DadosTerminal.EnderecoServidor, int32_t(porta < 0 || porta > 65535 ? 60906 : porta));
    fAPI->ConfigurarDadosPDV(textoPinpad, api.DadosAutomacao.VersaoAplicacao(), api.DadosEstabelecimento.RazaoSocial(),
                             api.DadosTerminal.CodFilial, api.DadosTerminal.CodTerminal);
    // The session is opened after the address and the terminal data have been handed over.
    IniciarFluxoAPI();
    // The library was already loaded by the first wrapper call above, so this normally finds the
    // flag set and returns.
    fAPI->SetInicializada(true);
    api.GravarLog("   Inicializado Elgin");
    TKitTEFAPIClass::Inicializar();
}

void TKitTEFAPIClassElgin::DesInicializar()
{
    if (!fpInicializado) return;
    // The session is closed while the library is still loaded. In the reverse order, the wrapper
    // would load the library again just to make this call.
    FinalizarFluxoAPI();
    KitTEFAPI().GravarLog("TKitTEFAPIClassElgin.DesInicializar");
    fAPI->SetInicializada(false);
    TKitTEFAPIClass::DesInicializar();
}

void TKitTEFAPIClassElgin::IniciarFluxoAPI()
{
    // Both Inicializar and IniciarOperacao call this; the flag keeps a session that is already
    // open from being started twice.
    if (fInFluxoAPI) return;
    TKitTEFAPI& api = KitTEFAPI();
    json d = json::object();
    d["aplicacao"] = api.DadosAutomacao.NomeAplicacao();
    d["aplicacao_tela"] = api.DadosAutomacao.NomeAplicacao();
    d["versao"] = api.DadosAutomacao.VersaoAplicacao();
    d["estabelecimento"] = api.DadosEstabelecimento.RazaoSocial();
    d["loja"] = api.DadosTerminal.CodFilial;
    d["terminal"] = api.DadosTerminal.CodTerminal;
    d["nomeAC"] = api.DadosAutomacao.NomeSoftwareHouse();
    // Without a configured PIN pad message the application name is shown.
    d["textoPinpad"] = api.DadosAutomacao.MensagemPinPad.empty() ? api.DadosAutomacao.NomeAplicacao() : api.DadosAutomacao.MensagemPinPad;
    d["versaoAC"] = api.DadosAutomacao.VersaoAplicacao();
    d["nomeEstabelecimento"] = api.DadosEstabelecimento.RazaoSocial();
    d["identificadorPontoCaptura"] = api.DadosTerminal.CodTerminal;
    const json r = TKitTEFElginUtils::jsonify(fAPI->IniciarOperacaoTEF(d.dump()));
    // The sequence number of this answer is the base from which the next request counts: after
    // "41" the next operation sends "42".
    fSequencial = TKitTEFElginUtils::getStringValue(r, "tef.sequencial");
    const int64_t ret = pdv::StrToIntDef(TKitTEFElginUtils::getStringValue(r, "tef.retorno"), -1);
    // Only 0 and 1 count as an open session. After another code, or an unreadable answer, the flag
    // stays false and the next call tries again.
    fInFluxoAPI = ret == 0 || ret == 1;
}

void TKitTEFAPIClassElgin::FinalizarFluxoAPI()
{
    // Sent whether or not a session is marked as open, so calling it again repeats the request to
    // the library.
    fAPI->FinalizarOperacaoTEF(1);
    fInFluxoAPI = false;
}

void TKitTEFAPIClassElgin::IniciarOperacao(TKitTEFAPIMetodo Metodo)
{
    TKitTEFAPIClass::IniciarOperacao(Metodo);
    // ProcessarColeta reads this to pick the library function that continues the dialogue; without
    // it the dialogue stops after one step.
    fOperacao = Metodo;
    // Needed even after Inicializar, because the end of a payment or operation closes the session.
    IniciarFluxoAPI();
}

void TKitTEFAPIClassElgin::EncerrarOperacao()
{
    // The operation is cleared and the session closed even when the base class throws; the
    // exception then goes on to the caller.
    try {
        TKitTEFAPIClass::EncerrarOperacao();
    } catch (...) {
        fOperacao = TKitTEFAPIMetodo::tefmtdNenhuma;
        FinalizarFluxoAPI();
        throw;
    }
    fOperacao = TKitTEFAPIMetodo::tefmtdNenhuma;
    FinalizarFluxoAPI();
}

void TKitTEFAPIClassElgin::InterpretarDadosDaTransacao()
{
    TKitTEFResp& r = KitTEFAPI().UltimaRespostaTEF();
    KitTEFAPI().GravarLog(r.ConteudoParaArquivo().Texto());
    r.ViaClienteReduzida = KitTEFAPI().DadosAutomacao.ImprimeViaClienteReduzida;
    // The confirmation mark may already have been set when the transaction was confirmed. It is
    // saved before the content is read again and put back afterwards, so the confirmation is not
    // sent twice.
    const bool cnf = r.CNFEnviado();
    r.ConteudoToProperty();
    if (cnf) r.SetCNFEnviado(true);
}

bool TKitTEFAPIClassElgin::EfetuarPagamento(Currency ValorPagto, TKitTEFModalidadePagamento Modalidade,
                                            const TKitTEFTiposCartao& CartoesAceitos,
                                            TKitTEFModalidadeFinanciamento Financiamento, uint8_t Parcelas, TDateTime,
                                            const std::string&)
{
    if (!fpInicializado) Inicializar();
    fSequencial = TKitTEFElginUtils::incrementarSequencial(fSequencial);
    const int32_t cartao = CodigoCartao(CartoesAceitos);
    // Stays set during the whole dialogue, because ProcessarColeta uses it to choose between the
    // PIX and the card function.
    fModPagamento = Modalidade;
    // Its destructor runs on each way out from here on, exceptions included, so a failed payment
    // also resets the modality and closes the session.
    struct Fim {
        TKitTEFAPIClassElgin& a;
        ~Fim()
        {
            a.fModPagamento = TKitTEFModalidadePagamento::tefmpNaoDefinido;
            a.FinalizarFluxoAPI();
        }
    } fim{*this};
    KitTEFAPI().GravarLog("Vender: " + fSequencial);
    json d = json::object();
    d["sequencial"] = fSequencial;
    // Sent as whole cents, so 10.50 goes out as "1050"; CancelarTransacao sends its value with a
    // decimal point instead.
    d["valorTotal"] = std::to_string(ValorPagto.toCents());
    // Codes 1 and 5 go as credit and 2 to 4 as debit; with 0 the field is left out.
    if (cartao == 1 || cartao == 5) d["tipoCartao"] = "Credito";
    else if (cartao >= 2 && cartao <= 4) d["tipoCartao"] = "Debito";
    using F = TKitTEFModalidadeFinanciamento;
    switch (Financiamento) {
    case F::tefmfAVista: d["formaPagamento"] = "A vista"; break;
    case F::tefmfParceladoEmissor:
    case F::tefmfParceladoEstabelecimento:
        d["formaPagamento"] = "Parcelado";
        d["tipoFinanciamento"] = Financiamento == F::tefmfParceladoEmissor ? "Administradora" : "Estabelecimento";
        // The count is sent only when there is more than one installment; otherwise the request
        // leaves it open.
        if (Parcelas > 1) d["numeroParcelas"] = std::to_string(Parcelas);
        break;
    case F::tefmfPredatado: d["formaPagamento"] = "Pre-datado"; break;
    default: break;
    }
    // A virtual wallet payment goes to the PIX function and the others to the card function. The
    // final true opens a new transaction.
    const std::string r = fModPagamento == TKitTEFModalidadePagamento::tefmpCarteiraVirtual
                              ? fAPI->RealizarPixTEF(d.dump(), true)
                              : fAPI->RealizarPagamentoTEF(cartao, d.dump(), true);
    KitTEFAPI().GravarLog("vender:" + r);
    return tratarRetornoOperacao(r);
}

bool TKitTEFAPIClassElgin::EfetuarAdministrativa(TKitTEFOperacao OperacaoAdm)
{
    return EfetuarAdministrativa(TKitTEFElginUtils::OperacaoAdminToElgin(OperacaoAdm));
}

bool TKitTEFAPIClassElgin::EfetuarAdministrativa(const std::string& cod)
{
    // A code that is not a number becomes 0.
    const int32_t c = int32_t(pdv::StrToIntDef(cod, 0));
    fSequencial = TKitTEFElginUtils::incrementarSequencial(fSequencial);
    KitTEFAPI().GravarLog("Administrativo: " + std::to_string(c) + ", seq:" + fSequencial);
    json d = json::object();
    d["sequencial"] = fSequencial;
    const std::string r = fAPI->RealizarAdmTEF(c, d.dump(), true);
    KitTEFAPI().GravarLog("  Resultado: " + r);
    return tratarRetornoOperacao(r);
}

bool TKitTEFAPIClassElgin::CancelarTransacao(const std::string& NSU, const std::string& Aut, TDateTime DataHoraTransacao,
                                             Currency Valor, const std::string& Fin, const std::string& Rede)
{
    KitTEFAPI().GravarLog("CancelarTransacao( " + NSU + ", " + Aut + ", " + pdv::FormatBrDateTime(DataHoraTransacao) + ", " +
                          Valor.toBr(2) + ", " + Fin + ", " + Rede + " )");
    // The cancellation is a request of its own with the next sequence number; the original sale is
    // identified by its date, NSU and value.
    fSequencial = TKitTEFElginUtils::incrementarSequencial(fSequencial);
    json d = json::object();
    d["sequencial"] = fSequencial;
    // The year has two digits here: 25 December 2024 is sent as 25/12/24.
    d["transacao_data"] = pdv::FormatDateTimeStrftime(DataHoraTransacao, "%d/%m/%y");
    d["transacao_nsu"] = NSU;
    d["transacao_valor"] = TKitTEFElginUtils::FloatToJsonString(Valor);
    KitTEFAPI().GravarLog("CancelarTransacao Payload:" + d.dump());
    // Code 1 is the same one that OperacaoAdminToElgin gives for a cancellation. Aut, Fin and Rede
    // reach only the log.
    const std::string r = fAPI->RealizarAdmTEF(1, d.dump(), true);
    const bool ok = tratarRetornoOperacao(r);
    KitTEFAPI().GravarLog("  Resultado: " + r);
    return ok;
}

// Common end of payments, administrative operations and cancellations: it completes the dialogue
// if one is needed, stores the final answer in the response and returns true for the result codes
// "0" and "1".
bool TKitTEFAPIClassElgin::tratarRetornoOperacao(std::string resposta)
{
    TKitTEFAPI& api = KitTEFAPI();
    TKitTEFResp& u = api.UltimaRespostaTEF();
    // Clears the previous transaction's data, so that a failure does not leave an old answer in
    // place.
    u.Clear();
    if (TKitTEFElginUtils::getRetorno(resposta).empty()) {
        resposta = ProcessarColeta(resposta);
        api.GravarLog("tratarRetornoOperacao:" + resposta);
        api.GravarLog("Conclusão da coleta...");
    }
    // Stored before the result is judged, so the response also holds the answer of a refused
    // transaction.
    u.Conteudo().GravaInformacao(TKitTEFRespElgin::kLinhaResposta, 0, resposta);
    api.GravarLog("Resposta Coleta:\r" + resposta);
    const std::string ret = TKitTEFElginUtils::getRetorno(resposta);
    if (ret == "0") {
        api.GravarLog("TRANSAÇÃO OK, INICIANDO CONFIRMAÇÃO...");
        // The number given by the library replaces the local one: it identifies the transaction to
        // confirm and is the base for the next increment.
        fSequencial = TKitTEFElginUtils::getSequencial(resposta);
        api.GravarLog("ConfirmarOperacao: " + fSequencial);
        fAPI->ConfirmarOperacaoTEF(int32_t(pdv::StrToIntDef(fSequencial, -1)), 1);
        // Confirmed by the library's own flow: the component must not send
        // the confirmation a second time.
        u.SetCNFEnviado(true);
        return true;
    }
    // Code 1 is a success that needs no confirmation, so the mark for a sent confirmation is left
    // alone.
    if (ret == "1") {
        api.GravarLog("TRANSAÇÃO OK");
        return true;
    }
    // An empty code means that the dialogue ended without a result; any other code is a refusal or
    // an error.
    api.GravarLog(ret.empty() ? "ERRO AO COLETAR DADOS" : "ERRO NA TRANSAÇÃO");
    return false;
}

// Each turn parses the library's step, gets what it asks for from the application and sends that
// back, which yields the next step. It ends when a step reports a code other than "0", when the
// new answer has a result code, or when that answer is empty.
std::string TKitTEFAPIClassElgin::ProcessarColeta(std::string passo)
{
    TKitTEFAPI& api = KitTEFAPI();
    // One step after the other until the library gives its final answer.
    for (;;) {
        const json s = TKitTEFElginUtils::jsonify(passo);
        // codigo and mensagem sit at the top level of the answer, while the fields of the dialogue
        // are inside tef.
        const int64_t codigo = TKitTEFElginUtils::getIntegerValue(s, "codigo");
        const std::string mensagem = TKitTEFElginUtils::getStringValue(s, "mensagem");
        const std::string R = TKitTEFElginUtils::getStringValue(s, "tef.automacao_coleta_retorno");
        const std::string seq = TKitTEFElginUtils::getStringValue(s, "tef.automacao_coleta_sequencial");
        const std::string M = TKitTEFElginUtils::getStringValue(s, "tef.mensagemResultado");
        const std::string T = TKitTEFElginUtils::getStringValue(s, "tef.automacao_coleta_tipo");
        const std::string O = TKitTEFElginUtils::getStringValue(s, "tef.automacao_coleta_opcao");
        const std::string mascara = TKitTEFElginUtils::getStringValue(s, "tef.automacao_coleta_mascara");
        api.GravarLog(pdv::UpperCaseUtf8(M));
        // A QR code step is recognised by the first six letters of its message, in upper or lower
        // case, and is handled even if its return code is not "0".
        const bool qr = pdv::UpperCase(M.substr(0, 6)) == "QRCODE";
        if (R != "0" && !qr) {
            if (codigo != 0 && codigo != 1 && !mensagem.empty() && api.QuandoExibirMensagem)
                api.QuandoExibirMensagem(mensagem, TKitTEFAPITela::telaOperador, 30000);
            // The step itself is returned as the answer; text that did not parse gives an empty
            // string.
            return TKitTEFElginUtils::stringify(s);
        }
        json a = json::object();
        // The return code and sequence of the step are echoed back; a cancellation replaces the
        // code with "9".
        a["automacao_coleta_retorno"] = R;
        a["automacao_coleta_sequencial"] = seq;
        bool oculto = false;
        // The kind of step follows from two fields: a type without options is a value to type in,
        // a type with options is a menu, and no type is just a message or QR code.
        if (!T.empty() && O.empty()) {
            TKitTEFAPIDefinicaoCampo d;
            d.TituloPergunta = M;
            d.MascaraDeCaptura = mascara;
            // Input is hidden when the prompt is exactly SENHA in any case, or when the type is
            // "*" below.
            d.OcultarDadosDigitados = pdv::UpperCaseUtf8(M) == "SENHA";
            using E = TKitTEFAPITiposEntrada;
            if (T == "*") { d.TipoDeEntrada = E::tedTodos; d.OcultarDadosDigitados = true; }
            else if (T == "A") d.TipoDeEntrada = E::tedAlfabetico;
            else if (T == "D") d.TipoDeEntrada = E::tedTodos;
            else if (T == "N") d.TipoDeEntrada = E::tedNumerico;
            else if (T == "X") d.TipoDeEntrada = E::tedAlfaNum;
            else d.TipoDeEntrada = E::tedApenasLeitura;
            // Carried to the wrapper and to the log lines below, so that the hidden answer is
            // masked in the payload logged for this step.
            oculto = d.OcultarDadosDigitados;
            api.GravarLog("  tef.mensagemResultado: " + M);
            std::string resp;
            bool validado = false, cancelado = false;
            if (api.QuandoPerguntarCampo) api.QuandoPerguntarCampo(d, resp, validado, cancelado);
            if (cancelado) fCancelarColeta = "9";
            // The code may come from this question or have been left by
            // AbortarTransacaoEmAndamento. It is cleared once used, so it cancels a single step.
            if (!fCancelarColeta.empty()) {
                a["automacao_coleta_retorno"] = fCancelarColeta;
                fCancelarColeta.clear();
            }
            a["automacao_coleta_informacao"] = resp;
        } else if (!T.empty()) {
            std::vector<std::string> opcoes, linhas;
            size_t p = 0;
            // The limit includes O.size(), so the text after the last ';' is also added, even when
            // empty: "A;B" gives two options and "A;" gives A and an empty one.
            while (p <= O.size()) {
                size_t q = O.find(';', p);
                if (q == std::string::npos) q = O.size();
                opcoes.push_back(O.substr(p, q - p));
                p = q + 1;
            }
            std::string logOp;
            for (size_t i = 0; i < opcoes.size(); ++i) {
                linhas.push_back("[" + std::to_string(i) + "]" + pdv::UpperCaseUtf8(opcoes[i]) + "\n");
                logOp += "[" + std::to_string(i) + "] " + pdv::UpperCaseUtf8(opcoes[i]) + "\n";
            }
            api.GravarLog(logOp);
            // Starts as an invalid index, so a menu with no handler, or one that the handler
            // leaves unanswered, is treated as cancelled.
            int32_t item = -1;
            if (api.QuandoPerguntarMenu) api.QuandoPerguntarMenu(M, linhas, item);
            api.GravarLog("  " + M + "\n" + O);
            std::string resp;
            if (item < 0 || item >= int32_t(opcoes.size())) fCancelarColeta = "9";
            else resp = opcoes[size_t(item)];
            if (!fCancelarColeta.empty()) {
                a["automacao_coleta_retorno"] = fCancelarColeta;
                fCancelarColeta.clear();
            }
            a["automacao_coleta_informacao"] = resp;
        } else if (!pdv::Trim(M).empty()) {
            if (qr) {
                api.GravarLog("Mensagem Operador: QRcode");
                if (api.QuandoExibirQRCode) api.QuandoExibirQRCode(M);
                bool cancelar = false;
                // The application can wait for the QR code to be read and cancel from there; the
                // answer then carries "9".
                if (api.QuandoEsperarOperacao) api.QuandoEsperarOperacao(TKitTEFAPIOperacaoAPI::opapiLeituraQRCode, cancelar);
                if (cancelar) {
                    fCancelarColeta = "9";
                    a["automacao_coleta_retorno"] = "9";
                }
            } else {
                api.GravarLog("Mensagem Operador:" + M);
                if (api.QuandoExibirMensagem) api.QuandoExibirMensagem(M, TKitTEFAPITela::telaOperador, -30000);
            }
        }
        // Stays empty when no operation is running, and the test near the end of the loop then
        // leaves it.
        std::string novo;
        if (fOperacao == TKitTEFAPIMetodo::tefmtdPagamento)
            novo = fModPagamento == TKitTEFModalidadePagamento::tefmpCarteiraVirtual ? fAPI->RealizarPixTEF(a.dump(), false, oculto)
                                                                                       : fAPI->RealizarPagamentoTEF(0, a.dump(), false, oculto);
        else if (fOperacao != TKitTEFAPIMetodo::tefmtdNenhuma)
            novo = fAPI->RealizarAdmTEF(0, a.dump(), false, oculto);
        api.GravarLog("verifica fim da coleta");
        api.GravarLog("sroot:" + passo);
        api.GravarLog("Payload:" + ParaLog(a.dump(), oculto));
        if (codigo != 0 && codigo != 1 && api.QuandoExibirMensagem)
            api.QuandoExibirMensagem(mensagem, TKitTEFAPITela::telaOperador, 5000);
        // An empty return code counts as 0, so such a step shows no error message.
        const int64_t r = pdv::StrToIntDef(R, 0);
        if (r != 0 && r != 1 && api.QuandoExibirMensagem) api.QuandoExibirMensagem(M, TKitTEFAPITela::telaOperador, 5000);
        // A result code marks the final answer; it is parsed and written out again, so the caller
        // gets it as normalised JSON.
        if (!TKitTEFElginUtils::getRetorno(novo).empty()) return TKitTEFElginUtils::stringify(TKitTEFElginUtils::jsonify(novo));
        // No answer means that there is nothing to continue from; returning here keeps the loop
        // from running on an empty step.
        if (novo.empty()) return novo;
        passo = novo;
    }
}

void TKitTEFAPIClassElgin::FinalizarTransacao(const std::string&, const std::string&, const std::string& Fin,
                                              TKitTEFStatusTransacao AStatus)
{
    const int64_t id = pdv::StrToIntDef(Fin, -1);
    // Without a valid number there is no transaction to name, so nothing is sent. A status that
    // StatusDeSucesso does not accept rejects the transaction with 0.
    if (id < 0) return;
    fAPI->ConfirmarOperacaoTEF(int32_t(id), StatusDeSucesso(AStatus) ? 1 : 0);
}

void TKitTEFAPIClassElgin::AbortarTransacaoEmAndamento()
{
    // Picked up by the next question or menu of a running dialogue, which then answers with the
    // cancel code.
    fCancelarColeta = "9";
    KitTEFAPI().GravarLog("CancelarOperacao: " + fSequencial);
    // Also asks the library to reject the current sequence number; a sequence that is not a number
    // goes as -1.
    fAPI->ConfirmarOperacaoTEF(int32_t(pdv::StrToIntDef(fSequencial, -1)), 0);
}

// Opens a session for one capture and closes it again. The text returned is the captured value, or
// an empty string on failure, with the reason only in the log.
std::string TKitTEFAPIClassElgin::ObterDadoPinPad(TKitTEFAPIDadoPinPad TipoDado, int32_t, int16_t, int16_t)
{
    using D = TKitTEFAPIDadoPinPad;
    // The code chosen here selects both the data requested from the PIN pad and the format applied
    // further down, so the two switches must agree.
    int32_t tipo = 0;
    switch (TipoDado) {
    case D::dpFone: case D::dpRedFone: case D::dpDDDeFone: case D::dpRedDDDeFone: tipo = 4; break;
    case D::dpCPF: case D::dpRedCPF: tipo = 2; break;
    case D::dpRG: case D::dpRedRG: tipo = 1; break;
    case D::dpCNPJ: case D::dpRedCNPJ: tipo = 3; break;
    default:
        KitTEFAPI().DoException(std::string("Captura Tipo: ") + NomeEnum(TipoDado) + " não suportada por: " + NomeClasse());
        return {};
    }
    // Closes the adapter on each way out, including when Inicializar throws. It does so even if
    // the adapter was initialised before this call; EfetuarPagamento initialises it again when
    // needed.
    struct Fim {
        TKitTEFAPIClassElgin& a;
        ~Fim()
        {
            // A destructor is noexcept by default, so an exception leaving it would end the
            // program; it is therefore swallowed here.
            try {
                a.DesInicializar();
            } catch (...) {
            }
        }
    } fim{*this};
    Inicializar();
    const std::string resp = fAPI->RealizarColetaPinPad(tipo, ConfirmaColeta);
    const json j = TKitTEFElginUtils::jsonify(resp);
    const int64_t r = pdv::StrToIntDef(TKitTEFElginUtils::getStringValue(j, "tef.retorno"), -1);
    // Only 1 means that data was captured; an absent or unreadable code becomes -1 and goes to the
    // error log.
    if (r == 1) {
        const std::string valor = TKitTEFElginUtils::getStringValue(j, "tef.resultadoCapturaPinPad");
        KitTEFAPI().GravarLog("  tef.resultadoCapturaPinPad: " + std::string(pdv::Utf8Length(valor), '*'));
        // When the library was asked to confirm by itself, the value is final and needs no second
        // call.
        if (ConfirmaColeta) return valor;
        const std::string f = tipo == 1 ? TKitTEFElginUtils::FormatRG(valor)
                              : tipo == 2 ? TKitTEFElginUtils::FormatCPF(valor)
                              : tipo == 3 ? TKitTEFElginUtils::FormatCNPJ(valor)
                                          : TKitTEFElginUtils::FormatPhone(valor);
        // The formatted value is sent for confirmation, and what is returned to the caller is the
        // value from this second answer.
        const json c = TKitTEFElginUtils::jsonify(fAPI->ConfirmarCapturaPinPad(tipo, f));
        const int64_t rc = pdv::StrToIntDef(TKitTEFElginUtils::getStringValue(c, "tef.retorno"), -1);
        if (rc == 1) return TKitTEFElginUtils::getStringValue(c, "tef.resultadoCapturaPinPad");
        KitTEFAPI().GravarLog(rc > 1 ? TKitTEFElginUtils::getStringValue(c, "mensagem")
                                     : TKitTEFElginUtils::getStringValue(c, "tef.mensagemResultado"));
        return {};
    }
    // Codes above 1 have their text in the top-level mensagem; for the others it is read from
    // inside tef.
    KitTEFAPI().GravarLog(r > 1 ? TKitTEFElginUtils::getStringValue(j, "mensagem")
                                : TKitTEFElginUtils::getStringValue(j, "tef.mensagemResultado"));
    return {};
}

}  // namespace pdv::tef
