/*
 * Carries PIX bodies between JSON text and schema objects. SetAsJSON parses the text and hands it
 * to ReadFromJSon, which clears the object, finds its member and calls the class's DoReadFromJSon;
 * AsJSON goes the other way through WriteToJSon and DoWriteToJSon. Lists do the same for their
 * elements, which they create through NewSchema. The enumeration tables, the date-time conversions
 * and the json readers further down supply the values of single keys. Parse and dump errors of
 * nlohmann are turned into EKitPixException.
 */
#include "pix/schemas/KitPIXBase.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include <cxxabi.h>

#include "platform/kit/KitStr.h"

namespace pdv::pix {

namespace {

// Class name without its namespaces, for error messages: "pdv::pix::X" gives "X". The demangled
// buffer comes from malloc, so it is released with free; when demangling fails the raw type name
// is used.
std::string NomeClasse(const std::type_info& t) {
    int status = 0;
    char* nome = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    std::string r = status == 0 && nome ? nome : t.name();
    std::free(nome);
    const auto p = r.rfind("::");
    return p == std::string::npos ? r : r.substr(p + 2);
}

[[noreturn]] void TipoInvalido(const char* chave, const char* esperado) {
    throw EKitPixException(std::string("O campo \"") + chave + "\" da resposta não é " + esperado +
                           ".");
}

// Shared empty object that stands in for an absent member, so that a reader can run its normal
// path and get the unset value for its keys.
const TKitJSON& ObjetoVazio() {
    static const TKitJSON vazio = TKitJSON::object();
    return vazio;
}

// Blank text counts as an empty object, not as an error, so SetAsJSON("") simply leaves a cleared
// schema or list.
TKitJSON Parse(const std::string& text) {
    if (TrimView(text).empty()) return TKitJSON::object();
    try {
        return TKitJSON::parse(text);
    } catch (const nlohmann::json::exception&) {
        throw EKitPixException("O texto recebido não é um JSON válido.");
    }
}

}  // namespace

// ---- TKitPIXSchema -----------------------------------------------------------

TKitPIXSchema::TKitPIXSchema(std::string objectName) : objectName_(std::move(objectName)) {}

// typeid(*this) gives the run-time class, so the message names the derived class that lacks the
// method. The four virtual methods below raise it until a class overrides them.
void TKitPIXSchema::NaoImplementado(const char* metodo) const {
    throw EKitPixException(std::string("Método ") + metodo + " não implementado para Classe " +
                           NomeClasse(typeid(*this)));
}

void TKitPIXSchema::Clear() { NaoImplementado("Clear"); }
void TKitPIXSchema::AssignSchema(const TKitPIXSchema*) { NaoImplementado("AssignSchema"); }
void TKitPIXSchema::DoWriteToJSon(TKitJSON&) const { NaoImplementado("DoWriteToJSon"); }
void TKitPIXSchema::DoReadFromJSon(const TKitJSON&) { NaoImplementado("DoReadFromJSon"); }

namespace {
// Replaces a value of another type, such as the null that operator[] creates for a new key, by an
// empty object.
void ComoObjeto(TKitJSON& o) {
    if (!o.is_object()) o = TKitJSON::object();
}
}  // namespace

// An empty schema leaves the parent untouched, so its key does not appear at all. Without an
// object name the keys go straight into the parent; with one they go into a member of that name,
// which is reused if it already is an object.
void TKitPIXSchema::WriteToJSon(TKitJSON& parent) const {
    if (IsEmpty()) return;
    if (objectName_.empty()) {
        ComoObjeto(parent);
        DoWriteToJSon(parent);
        return;
    }
    ComoObjeto(parent);
    // The reference points into the parent's member storage, which ordered_json keeps in a vector:
    // adding another key to the parent while it is in use would invalidate it.
    TKitJSON& alvo = parent[objectName_];
    ComoObjeto(alvo);
    DoWriteToJSon(alvo);
}

// Clears first, so a call that raises does not leave values of the previous body behind.
void TKitPIXSchema::ReadFromJSon(const TKitJSON& parent) {
    Clear();
    if (!parent.is_object()) throw EKitPixException("O JSON recebido não é um objeto.");
    if (objectName_.empty()) {
        DoReadFromJSon(parent);
        return;
    }
    auto it = parent.find(objectName_);
    if (it == parent.end() || it->is_null()) {
        // DoReadFromJSon runs even for an absent or null member, so the fields it sets end up with
        // the same unset values as when the keys are missing.
        DoReadFromJSon(ObjetoVazio());
        return;
    }
    if (!it->is_object()) TipoInvalido(objectName_.c_str(), "um objeto");
    DoReadFromJSon(*it);
}

namespace {
std::string Texto(const TKitJSON& o) {
    try {
        // Written into one buffer grown ahead: the answers of the list
        // queries run to megabytes, and growing by appends copies them over.
        std::string s;
        s.reserve(64 * 1024);
        // The strict handler makes the dump raise on bytes that are not UTF-8 instead of replacing
        // or dropping them; the catch below turns that into the module's exception. The output is
        // compact and non-ASCII characters are not escaped.
        nlohmann::detail::serializer<TKitJSON> ser(nlohmann::detail::output_adapter<char>(s), ' ',
                                                   nlohmann::detail::error_handler_t::strict);
        ser.dump(o, false, false, 0);
        return s;
    } catch (const nlohmann::json::exception&) {
        // a field set with text that is not UTF-8
        throw EKitPixException("Texto que não é UTF-8 em um campo do JSON.");
    }
}
}  // namespace

std::string TKitPIXSchema::AsJSON() const {
    TKitJSON o = TKitJSON::object();
    WriteToJSon(o);
    return Texto(o);
}

void TKitPIXSchema::SetAsJSON(const std::string& text) {
    // Cleared before parsing: when Parse raises, ReadFromJSon is not reached and the old values
    // would otherwise stay.
    Clear();
    const TKitJSON o = Parse(text);
    ReadFromJSon(o);
}

// ---- TKitPIXSchemaArray --------------------------------------------------------

TKitPIXSchema* TKitPIXSchemaArray::NewSchema() {
    // An element list must override this to append a new element to items_ and return a pointer to
    // it. The list keeps ownership; Assign and ReadFromJSon fill the element through that pointer.
    throw EKitPixException("Método NewSchema não implementado para Classe " +
                           NomeClasse(typeid(*this)));
}

void TKitPIXSchemaArray::Assign(const TKitPIXSchemaArray& source) {
    // Assigning a list to itself must stop here, because Clear would destroy the very items about
    // to be copied.
    if (&source == this) return;
    Clear();
    // Deep copy: a new element is made for each source item and filled by its AssignSchema, so the
    // two lists share no elements.
    for (const auto& item : source.items_) NewSchema()->AssignSchema(item.get());
}

void TKitPIXSchemaArray::WriteToJSon(TKitJSON& parent) const {
    // An empty list writes no key, not an empty array. An empty element inside a filled list still
    // goes out as {}, which keeps count and positions.
    if (items_.empty()) return;
    TKitJSON arr = TKitJSON::array();
    for (const auto& item : items_) {
        TKitJSON o = TKitJSON::object();
        item->WriteToJSon(o);
        arr.push_back(std::move(o));
    }
    // Poe appends without searching, so writing the same list twice into one parent would give the
    // key twice.
    json::Poe(parent, arrayName_, std::move(arr));
}

void TKitPIXSchemaArray::ReadFromJSon(const TKitJSON& parent) {
    Clear();
    // Unlike a schema, a list takes a parent that is not an object as holding no items; SetAsJSON
    // makes that check itself in order to raise.
    if (!parent.is_object()) return;
    auto it = parent.find(arrayName_);
    if (it == parent.end() || it->is_null()) return;
    if (!it->is_array()) TipoInvalido(arrayName_.c_str(), "uma lista");
    for (const auto& e : *it) {
        // Raised in the middle of the loop, this leaves the elements read so far in the list.
        if (!e.is_object()) TipoInvalido(arrayName_.c_str(), "uma lista de objetos");
        NewSchema()->ReadFromJSon(e);
    }
}

std::string TKitPIXSchemaArray::AsJSON() const {
    TKitJSON o = TKitJSON::object();
    WriteToJSon(o);
    return Texto(o);
}

void TKitPIXSchemaArray::SetAsJSON(const std::string& text) {
    Clear();
    const TKitJSON o = Parse(text);
    if (!o.is_object()) throw EKitPixException("O JSON recebido não é um objeto.");
    ReadFromJSon(o);
}

// ---- enumerations -----------------------------------------------------------

namespace {
// The enumerator's number is the index into its text table. Entry 0 is the unset member and gives
// an empty text, as does a number outside the table; a negative one becomes a huge std::size_t and
// fails the same test.
template <class E, std::size_t N>
std::string ParaTexto(E v, const char* const (&textos)[N]) {
    const auto i = std::size_t(v);
    return i < N && i > 0 ? textos[i] : std::string();
}
template <class E, std::size_t N>
E DeTexto(std::string_view texto, const char* const (&textos)[N]) {
    // Both sides are put in upper case because some tables hold lower-case texts: "CobV" matches
    // "cobv" and gives member 2. An unknown text gives member 0 without an error, so callers
    // cannot tell it from an absent one.
    const std::string t = UpperCase(Trim(texto));
    if (t.empty()) return E(0);
    for (std::size_t i = 1; i < N; ++i)
        if (t == UpperCase(textos[i])) return E(i);
    return E(0);
}
}  // namespace

// Defines the table and both conversions of one enumeration. The "" put in front makes the first
// text given line up with member 1.
#define PDV_PIX_ENUM_TEXTOS(Nome, ...)                                                   \
    namespace {                                                                           \
    const char* const k##Nome[] = {"", __VA_ARGS__};                                      \
    }                                                                                     \
    std::string Nome##ToText(TKitPIX##Nome v) { return ParaTexto(v, k##Nome); }           \
    TKitPIX##Nome TextTo##Nome(std::string_view t) { return DeTexto<TKitPIX##Nome>(t, k##Nome); }

// The texts must stay in the order of the enumerators in the header: nothing ties them together
// but position, so a text inserted in one place only would shift the ones after it.
PDV_PIX_ENUM_TEXTOS(StatusCobranca, "ATIVA", "CONCLUIDA", "REMOVIDA_PELO_USUARIO_RECEBEDOR", "REMOVIDA_PELO_PSP")
PDV_PIX_ENUM_TEXTOS(StatusRecorrencia, "CRIADA", "APROVADA", "REJEITADA", "EXPIRADA", "CANCELADA")
PDV_PIX_ENUM_TEXTOS(StatusDevolucao, "EM_PROCESSAMENTO", "DEVOLVIDO", "NAO_REALIZADO")
PDV_PIX_ENUM_TEXTOS(StatusSolicitacaoRecorrencia, "CRIADA", "ENVIADA", "RECEBIDA", "REJEITADA", "ACEITA", "EXPIRADA", "CANCELADA")
PDV_PIX_ENUM_TEXTOS(StatusRegistroCobranca, "CRIADA", "ATIVA", "CONCLUIDA", "EXPIRADA", "REJEITADA", "CANCELADA")
PDV_PIX_ENUM_TEXTOS(StatusTentativaCobranca, "SOLICITADA", "AGENDADA", "PAGA", "CANCELADA", "REJEITADA", "EXPIRADA")
PDV_PIX_ENUM_TEXTOS(NaturezaDevolucao, "ORIGINAL", "RETIRADA")
PDV_PIX_ENUM_TEXTOS(ModalidadeAgente, "AGTEC", "AGTOT", "AGPSS")
PDV_PIX_ENUM_TEXTOS(TipoCobranca, "cob", "cobv", "cobr")
PDV_PIX_ENUM_TEXTOS(Periodicidade, "SEMANAL", "MENSAL", "TRIMESTRAL", "SEMESTRAL", "ANUAL")
PDV_PIX_ENUM_TEXTOS(Retentativa, "NAO_PERMITE", "PERMITE_3R_7D")
PDV_PIX_ENUM_TEXTOS(CodRejeicao, "AP13", "AP14")
PDV_PIX_ENUM_TEXTOS(CodCancelamento, "ACCL", "CPCL", "DCSD", "ERSL", "FRUD", "PCFD", "SLCR", "SLDB")
PDV_PIX_ENUM_TEXTOS(TipoTentativaCobranca, "AGND", "NTAG", "RIFL")
PDV_PIX_ENUM_TEXTOS(Solicitante, "PSP_PAGADOR", "USUARIO_PAGADOR", "PSP_RECEBEDOR", "USUARIO_RECEBEDOR")
PDV_PIX_ENUM_TEXTOS(Jornada, "JORNADA_1", "JORNADA_2", "JORNADA_3", "JORNADA_4", "AGUARDANDO_DEFINICAO")
PDV_PIX_ENUM_TEXTOS(TipoConta, "CORRENTE", "POUPANCA", "PAGAMENTO")
#undef PDV_PIX_ENUM_TEXTOS

// ---- values ------------------------------------------------------------------

namespace {
// Clock time as it stands, with no zone and no conversion. Day zero comes out as
// "1899-12-30T00:00:00.000".
std::string SemFuso(TDateTime dt) {
    const auto p = DecodeDateTime(dt);
    char b[32];
    std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", p.year, p.month, p.day, p.hour,
                  p.minute, p.second, p.msec);
    return b;
}

// The length test comes first, so positions beyond the end give false instead of reading past the
// text.
bool Digitos(std::string_view s, std::size_t pos, std::size_t n) {
    if (pos + n > s.size()) return false;
    for (std::size_t i = pos; i < pos + n; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// Gives 0 when the digits are not there, which is how a text with a date only gets midnight as its
// time.
int Numero(std::string_view s, std::size_t pos, std::size_t n) {
    if (!Digitos(s, pos, n)) return 0;
    int v = 0;
    for (std::size_t i = pos; i < pos + n; ++i) v = v * 10 + (s[i] - '0');
    return v;
}
}  // namespace

std::string FusoParaTexto(int bias) {
    // This test must precede std::abs: the marker is INT_MIN, whose absolute value does not fit in
    // an int.
    if (bias == kBiasSemFuso) return "";
    if (bias == 0) return "Z";
    const int a = std::abs(bias);
    char b[16];
    // The sign is turned round because the bias is what is added to local time to reach UTC: 180
    // gives "-03:00" and -330 gives "+05:30".
    std::snprintf(b, sizeof b, "%c%02d:%02d", bias > 0 ? '-' : '+', a / 60, a % 60);
    return b;
}

std::string DataHoraComFusoParaTexto(TDateTime dt, int bias) {
    return SemFuso(dt) + FusoParaTexto(bias);
}

std::string DataHoraUtcParaTexto(TDateTime local) {
    // Day zero means unset and skips the conversion, which could move it to another hour or day.
    if (IsZeroDate(local)) return SemFuso(0) + "Z";
    return SemFuso(LocalToUtc(local)) + "Z";
}

std::string DataParaTexto(TDateTime dt) { return SemFuso(dt).substr(0, 10); }

TDateTime TextoParaDataHora(std::string_view t, int* bias) {
    // Year, month and day must have digits at their fixed positions; the separators between them
    // are not looked at.
    if (!Digitos(t, 0, 4) || !Digitos(t, 5, 2) || !Digitos(t, 8, 2))
        throw EKitPixException("Data inválida: \"" + std::string(t.substr(0, 40)) + "\"");
    const int y = Numero(t, 0, 4), m = Numero(t, 5, 2), d = Numero(t, 8, 2);
    const int hh = Numero(t, 11, 2), nn = Numero(t, 14, 2), ss = Numero(t, 17, 2);
    // Fraction of a second only after a point: in "…:00-03:00" the digits
    // after the seconds belong to the zone. "…:05.5Z" is half a second.
    int ms = 0;
    if (t.size() > 20 && t[19] == '.') {
        std::size_t nd = 0;
        // At most three digits are read and further ones dropped: ".1239" gives 123. The two lines
        // after the loop scale shorter fractions, so ".5" gives 500 and ".25" gives 250.
        while (20 + nd < t.size() && nd < 3 && t[20 + nd] >= '0' && t[20 + nd] <= '9') {
            ms = ms * 10 + (t[20 + nd] - '0');
            ++nd;
        }
        if (nd == 1) ms *= 100;
        if (nd == 2) ms *= 10;
    }
    static const int mdias[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool bissexto = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The month range is tested before mdias[m - 1] is read, which keeps the index inside the
    // table. February has 29 days there, so the last test refuses the 29th outside leap years:
    // 1900 fails, 2000 passes.
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > mdias[m - 1] || (m == 2 && d == 29 && !bissexto) ||
        hh > 23 || nn > 59 || ss > 59)
        throw EKitPixException("Data inválida: \"" + std::string(t.substr(0, 40)) + "\"");
    if (bias) {
        *bias = kBiasSemFuso;
        if (t.size() > 10) {
            const char u = t.back();
            if (u == 'Z' || u == 'z') {
                *bias = 0;
            } else if (t.size() >= 6) {
                const auto z = t.substr(t.size() - 6);
                // A zone is the last six characters, sign, hours, colon, minutes: "-03:00" gives
                // 180 and "+05:30" gives -330. The returned clock time is not shifted by it.
                if ((z[0] == '+' || z[0] == '-') && Digitos(z, 1, 2) && z[3] == ':' && Digitos(z, 4, 2)) {
                    const int minutos = Numero(z, 1, 2) * 60 + Numero(z, 4, 2);
                    *bias = z[0] == '-' ? minutos : -minutos;
                }
            }
        }
    }
    return EncodeDateTime(y, m, d, hh, nn, ss, ms);
}

TDateTime TextoParaDataHoraLocal(std::string_view texto) {
    int bias = kBiasSemFuso;
    const TDateTime relogio = TextoParaDataHora(texto, &bias);
    if (bias == kBiasSemFuso || IsZeroDate(relogio)) return relogio;
    // A TDateTime counts days, so minutes are divided by 1440. "12:00-03:00" has bias 180 and
    // becomes 15:00 UTC, which is then turned into this machine's local time.
    return UtcToLocal(relogio + double(bias) / 1440.0);
}

namespace json {

namespace {
// Absent, null and "not an object" all come back as nullptr, which the readers below treat as
// unset. The pointer is into o and holds only while o is not changed.
const TKitJSON* Membro(const TKitJSON& o, const char* chave) {
    if (!o.is_object()) return nullptr;
    auto it = o.find(chave);
    if (it == o.end() || it->is_null()) return nullptr;
    return &*it;
}

// Whole part of a number text with a point as decimal separator.
std::optional<std::int64_t> InteiroDeTexto(std::string_view s) {
    const std::string t = Trim(s);
    if (t.empty()) return std::nullopt;
    char* fim = nullptr;
    // strtod sets errno on a range error but does not reset it, so an older error would be
    // mistaken for one of this call.
    errno = 0;
    const double d = std::strtod(t.c_str(), &fim);
    // The whole text must be consumed: "12.9" gives 12, while "12x" is refused.
    if (fim == t.c_str() || *fim != '\0' || errno == ERANGE || !std::isfinite(d)) return std::nullopt;
    // The limit lies just under the largest int64, so the cast below cannot overflow.
    if (d >= 9.2e18 || d <= -9.2e18) return std::nullopt;
    return std::int64_t(d);
}
}  // namespace

std::string Texto(const TKitJSON& o, const char* chave) {
    const TKitJSON* v = Membro(o, chave);
    if (!v) return "";
    if (v->is_string()) return v->get<std::string>();
    // Numbers and booleans are accepted as their JSON text, so an id sent as 123 reads as "123".
    if (v->is_number() || v->is_boolean()) return v->dump();
    TipoInvalido(chave, "um texto");
}

std::int64_t Inteiro64(const TKitJSON& o, const char* chave) {
    const TKitJSON* v = Membro(o, chave);
    if (!v) return 0;
    if (v->is_number_integer()) {
        // is_number_integer is also true for unsigned values; one above INT64_MAX would turn
        // negative in the conversion below.
        if (v->is_number_unsigned() && v->get<std::uint64_t>() > std::uint64_t(INT64_MAX))
            TipoInvalido(chave, "um número inteiro válido");
        return v->get<std::int64_t>();
    }
    if (v->is_number_float()) {
        const double d = v->get<double>();
        if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18) TipoInvalido(chave, "um número válido");
        // The fraction is cut, not rounded: 3.9 gives 3.
        return std::int64_t(d);
    }
    if (v->is_string()) {
        // An empty or blank string yields no number here and raises, unlike an absent key, which
        // gives 0.
        if (auto n = InteiroDeTexto(v->get<std::string>())) return *n;
        TipoInvalido(chave, "um número");
    }
    TipoInvalido(chave, "um número");
}

int Inteiro(const TKitJSON& o, const char* chave) {
    const std::int64_t n = Inteiro64(o, chave);
    if (n > INT_MAX || n < INT_MIN) TipoInvalido(chave, "um número inteiro de 32 bits");
    return int(n);
}

bool Booleano(const TKitJSON& o, const char* chave) {
    const TKitJSON* v = Membro(o, chave);
    if (!v) return false;
    if (v->is_boolean()) return v->get<bool>();
    // Text other than "true" counts as false, without an error.
    if (v->is_string()) return LowerCase(Trim(v->get<std::string>())) == "true";
    if (v->is_number()) return v->get<double>() != 0.0;
    TipoInvalido(chave, "um valor lógico");
}

Currency ValorDe(const TKitJSON& v, const char* chave) {
    std::string t;
    if (v.is_string()) t = Trim(v.get<std::string>());
    else if (v.is_number()) t = v.dump();
    else TipoInvalido(chave, "um valor");
    if (t.empty()) return Currency();
    // JSON numbers may come in exponent form ("1e2"): read as a double then.
    if (auto c = Currency::parse(t)) return *c;
    // Only JSON numbers get this second chance; a string that Currency cannot parse raises.
    if (v.is_number()) {
        const double d = v.get<double>();
        if (std::isfinite(d) && std::fabs(d) < 9e14) return Currency::fromDouble(d);
    }
    throw EKitPixException(std::string("Valor inválido no campo \"") + chave + "\": \"" +
                           t.substr(0, 40) + "\"");
}

Currency Valor(const TKitJSON& o, const char* chave) {
    const TKitJSON* v = Membro(o, chave);
    return v ? ValorDe(*v, chave) : Currency();
}

Currency ValorTolerante(const TKitJSON& o, const char* chave) {
    const TKitJSON* v = Membro(o, chave);
    if (!v) return Currency();
    if (v->is_number()) {
        try {
            return ValorDe(*v, chave);
        } catch (const EKitPixException&) {
            return Currency();
        }
    }
    // Tolerance covers the content of a text or number, not the type: a boolean, list or object
    // still raises.
    if (!v->is_string()) TipoInvalido(chave, "um valor");
    std::string t = Trim(v->get<std::string>());
    // Only the last separator is the decimal one; the others group thousands.
    const auto ultimo = t.find_last_of(".,");
    // Rebuilds the text with one point at the last separator: "1.234,5" becomes "1234.5". A lone
    // separator is thus the decimal one, so "1,234" becomes "1.234".
    std::string n;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '.' || t[i] == ',') {
            if (i == ultimo) n += '.';
        } else {
            n += t[i];
        }
    }
    if (auto c = Currency::parse(n)) return *c;
    return Currency();
}

TDateTime DataHora(const TKitJSON& o, const char* chave, int* bias) {
    const std::string t = Texto(o, chave);
    // An absent key leaves bias 0, as Clear does, so IsEmpty of a schema just read still holds. A
    // text that is present overwrites it.
    if (bias) *bias = 0;
    if (t.empty()) return 0;
    return TextoParaDataHora(t, bias);
}

TDateTime DataHoraLocal(const TKitJSON& o, const char* chave) {
    const std::string t = Texto(o, chave);
    if (t.empty()) return 0;
    return TextoParaDataHoraLocal(t);
}

TDateTime Data(const TKitJSON& o, const char* chave) {
    const std::string t = Texto(o, chave);
    if (t.empty()) return 0;
    // Keeps the day as written: the zone is not applied, so "2024-05-01T23:00:00-03:00" stays on
    // May 1.
    return DateOf(TextoParaDataHora(t, nullptr));
}

}  // namespace json

}  // namespace pdv::pix
