/*
 * Holds the fields of the calendar, location, pagination and person objects of PIX bodies and maps
 * them to and from their JSON keys. The base class calls DoReadFromJSon and DoWriteToJSon, and
 * asks IsEmpty first to decide whether anything is written. Setters normalise and check what the
 * program assigns, while reading and Assign store values directly, without those checks. Assign
 * does not copy IsBacen, so the target keeps its own setting.
 */
#include "pix/schemas/KitPIXSchemasCalendario.h"

#include "platform/kit/KitStr.h"
#include "platform/validators/KitValidador.h"

namespace pdv::pix {

// ---- calendar ------------------------------------------------------------------

void TKitPIXCalendarioCobBase::Clear() {
    criacao = apresentacao = dataDeVencimento = 0;
    criacao_Bias = apresentacao_Bias = expiracao = 0;
}

bool TKitPIXCalendarioCobBase::IsEmpty() const {
    // Must agree with the values Clear sets, since WriteToJSon skips the object when this is true.
    // A bias alone, without its date, counts as content.
    return IsZeroDate(criacao) && criacao_Bias == 0 && IsZeroDate(apresentacao) &&
           apresentacao_Bias == 0 && IsZeroDate(dataDeVencimento) && expiracao == 0;
}

void TKitPIXCalendarioCobBase::Assign(const TKitPIXCalendarioCobBase& s) {
    criacao = s.criacao;
    criacao_Bias = s.criacao_Bias;
    apresentacao = s.apresentacao;
    apresentacao_Bias = s.apresentacao_Bias;
    dataDeVencimento = s.dataDeVencimento;
    expiracao = s.expiracao;
}

void TKitPIXCalendarioCobBase::DoWriteToJSon(TKitJSON& o) const {
    // The bias read with the date is written back with it, so the original offset is kept;
    // kBiasSemFuso gives the bare clock time.
    if (!IsZeroDate(criacao)) json::Poe(o, "criacao", DataHoraComFusoParaTexto(criacao, criacao_Bias));
    if (!IsZeroDate(apresentacao))
        json::Poe(o, "apresentacao", DataHoraComFusoParaTexto(apresentacao, apresentacao_Bias));
    if (!IsZeroDate(dataDeVencimento)) json::Poe(o, "dataDeVencimento", DataParaTexto(dataDeVencimento));
    // Zero stands for unset, so an expiry of 0 is not written.
    if (expiracao != 0) json::Poe(o, "expiracao", expiracao);
}

void TKitPIXCalendarioCobBase::DoReadFromJSon(const TKitJSON& o) {
    // DataHora sets the bias on each call, to 0 when the key is absent.
    criacao = json::DataHora(o, "criacao", &criacao_Bias);
    apresentacao = json::DataHora(o, "apresentacao", &apresentacao_Bias);
    dataDeVencimento = json::Data(o, "dataDeVencimento");
    expiracao = json::Inteiro(o, "expiracao");
}

// ---- location ------------------------------------------------------------------

void TKitPIXLocationBase::Clear() {
    id = 0;
    tipoCob = TKitPIXTipoCobranca::tcoNenhuma;
    fcriacao = 0;
    fcriacao_Bias = 0;
    ftxId.clear();
    location.clear();
    fidRec.clear();
}

bool TKitPIXLocationBase::IsEmpty() const {
    // Each field that DoWriteToJSon can write has to be tested here; one left out would be lost
    // when it is the only one set.
    return IsZeroDate(fcriacao) && fcriacao_Bias == 0 && id == 0 && ftxId.empty() &&
           location.empty() && fidRec.empty() && tipoCob == TKitPIXTipoCobranca::tcoNenhuma;
}

void TKitPIXLocationBase::Assign(const TKitPIXLocationBase& s) {
    id = s.id;
    tipoCob = s.tipoCob;
    fcriacao = s.fcriacao;
    fcriacao_Bias = s.fcriacao_Bias;
    ftxId = s.ftxId;
    location = s.location;
    fidRec = s.fidRec;
}

void TKitPIXLocationBase::DoWriteToJSon(TKitJSON& o) const {
    if (id != 0) json::Poe(o, "id", id);
    if (tipoCob != TKitPIXTipoCobranca::tcoNenhuma) json::Poe(o, "tipoCob", TipoCobrancaToText(tipoCob));
    if (fcriacao > 0) json::Poe(o, "criacao", DataHoraComFusoParaTexto(fcriacao, fcriacao_Bias));
    if (!ftxId.empty()) json::Poe(o, "txid", ftxId);
    if (!location.empty()) json::Poe(o, "location", location);
    if (!fidRec.empty()) json::Poe(o, "idRec", fidRec);
}

void TKitPIXLocationBase::DoReadFromJSon(const TKitJSON& o) {
    id = json::Inteiro64(o, "id");
    // A text that is not in the table gives tcoNenhuma, and the key is then missing when the
    // object is written again.
    tipoCob = TextToTipoCobranca(json::Texto(o, "tipoCob"));
    fcriacao = json::DataHora(o, "criacao", &fcriacao_Bias);
    // Stored as received, neither trimmed nor checked, unlike a value given to the txId setter.
    ftxId = json::Texto(o, "txid");
    location = json::Texto(o, "location");
    fidRec = json::Texto(o, "idRec");
}

void TKitPIXLocationCompleta::txId(const std::string& v) {
    // An unchanged value returns at once, so one that was read from JSON can be set again without
    // being checked.
    if (v == ftxId) return;
    const std::string t = Trim(v);
    // The length limits, 26 to 35, apply only while IsBacen is set, so the flag has to be set
    // before the value. A failed check raises before the assignment and the old id stays; empty
    // text clears the field.
    if (!t.empty() && IsBacen) Falhar(VerificarTxId(t, 35, 26));
    ftxId = t;
}

void TKitPIXRecLocation::idRec(const std::string& v) {
    // Same steps as txId: trim, check only under IsBacen, then store.
    if (v == fidRec) return;
    const std::string t = Trim(v);
    if (!t.empty() && IsBacen) Falhar(VerificarIdRec(t));
    fidRec = t;
}

void TKitPIXRecLocation::AssignSchema(const TKitPIXSchema* source) {
    // A null source or one of another class gives a null cast, and the object is left as it was,
    // without an error.
    if (auto s = dynamic_cast<const TKitPIXRecLocation*>(source)) Assign(*s);
}

// ---- pagination ------------------------------------------------------------------

void TKitPIXPaginacao::Clear() {
    itensPorPagina = paginaAtual = quantidadeDePaginas = quantidadeTotalDeItens = 0;
}

bool TKitPIXPaginacao::IsEmpty() const {
    return itensPorPagina == 0 && paginaAtual == 0 && quantidadeDePaginas == 0 &&
           quantidadeTotalDeItens == 0;
}

void TKitPIXPaginacao::Assign(const TKitPIXPaginacao& s) {
    itensPorPagina = s.itensPorPagina;
    paginaAtual = s.paginaAtual;
    quantidadeDePaginas = s.quantidadeDePaginas;
    quantidadeTotalDeItens = s.quantidadeTotalDeItens;
}

void TKitPIXPaginacao::DoWriteToJSon(TKitJSON& o) const {
    // All four counters are written, zeros included, so page 0 still shows in the JSON. Only when
    // all are zero does IsEmpty keep the whole object out.
    json::Poe(o, "itensPorPagina", itensPorPagina);
    json::Poe(o, "paginaAtual", paginaAtual);
    json::Poe(o, "quantidadeDePaginas", quantidadeDePaginas);
    json::Poe(o, "quantidadeTotalDeItens", quantidadeTotalDeItens);
}

void TKitPIXPaginacao::DoReadFromJSon(const TKitJSON& o) {
    itensPorPagina = json::Inteiro(o, "itensPorPagina");
    paginaAtual = json::Inteiro(o, "paginaAtual");
    quantidadeDePaginas = json::Inteiro(o, "quantidadeDePaginas");
    quantidadeTotalDeItens = json::Inteiro(o, "quantidadeTotalDeItens");
}

// ---- persons ------------------------------------------------------------------

void TKitPIXDevedorRecebedorBase::cnpj(const std::string& v) {
    if (v == fcnpj) return;
    // Punctuation is dropped before the check and digits alone are stored. Input without any digit
    // clears the field; a number that fails the check raises and leaves the old one. Setting this
    // does not clear fcpf, nor the other way round.
    const std::string d = OnlyNumber(v);
    if (!d.empty()) Falhar(ValidarCNPJDoc(d));
    fcnpj = d;
}

void TKitPIXDevedorRecebedorBase::cpf(const std::string& v) {
    if (v == fcpf) return;
    const std::string d = OnlyNumber(v);
    if (!d.empty()) Falhar(ValidarCPFDoc(d));
    fcpf = d;
}

// A name that is too long is cut to the limit of 200 instead of being refused; the other free-text
// setters do the same.
void TKitPIXDevedorRecebedorBase::nome(const std::string& v) { fnome = Utf8Left(v, 200); }
void TKitPIXDevedorRecebedorBase::nomeFantasia(const std::string& v) {
    fnomeFantasia = Utf8Left(v, 200);
}
void TKitPIXDevedorRecebedorBase::logradouro(const std::string& v) {
    flogradouro = Utf8Left(v, 200);
}
void TKitPIXDevedorRecebedorBase::cidade(const std::string& v) { fcidade = Utf8Left(v, 200); }

void TKitPIXDevedorRecebedorBase::email(const std::string& v) {
    if (v == femail) return;
    const std::string t = Trim(v);
    if (!t.empty()) {
        char sep = 0;
        // Picks one separator for the whole list, by this order of preference and not by position:
        // in "a,b;c" it is the semicolon, and "a,b" is then checked as one address.
        for (char c : {';', ',', '|'})
            if (t.find(c) != std::string::npos) {
                sep = c;
                break;
            }
        std::size_t ini = 0;
        // Checks the parts one by one: for "aa;bb" the first pass takes "aa" and moves ini to 3,
        // the second finds no separator, takes "bb" and ends. Without a separator the whole text
        // is the single part.
        while (true) {
            const std::size_t fim = sep ? t.find(sep, ini) : std::string::npos;
            const std::string parte = Trim(t.substr(ini, fim == std::string::npos ? fim : fim - ini));
            if (!EmailValido(parte)) throw EKitPixException("E-mail inválido: " + parte);
            if (fim == std::string::npos) break;
            ini = fim + 1;
        }
    }
    // The list is stored as one text with its separators; only the outer blanks are removed.
    femail = t;
}

void TKitPIXDevedorRecebedorBase::uf(const std::string& v) {
    if (v == fuf) return;
    // Put in upper case before the check, so "sp" is validated and stored as "SP".
    const std::string t = UpperCase(Trim(v));
    if (!t.empty()) Falhar(ValidarUFDoc(t));
    fuf = t;
}

void TKitPIXDevedorRecebedorBase::cep(const std::string& v) {
    if (v == fcep) return;
    std::string d = OnlyNumber(v);
    // Brings the digits to exactly eight: "1234567" gets a leading zero and becomes "01234567",
    // while longer input keeps its first eight. Empty input stays empty and is not padded.
    if (!d.empty()) d = d.size() >= 8 ? d.substr(0, 8) : std::string(8 - d.size(), '0') + d;
    fcep = d;
}

void TKitPIXDevedorRecebedorBase::Clear() {
    // The same nine fields appear in IsEmpty, Assign and the JSON methods; a new one has to be
    // added to each.
    for (std::string* s : {&fcnpj, &fcpf, &fnome, &fnomeFantasia, &femail, &flogradouro, &fcidade,
                           &fcep, &fuf})
        s->clear();
}

bool TKitPIXDevedorRecebedorBase::IsEmpty() const {
    for (const std::string* s : {&fcnpj, &fcpf, &fnome, &fnomeFantasia, &femail, &flogradouro,
                                 &fcidade, &fcep, &fuf})
        if (!s->empty()) return false;
    return true;
}

void TKitPIXDevedorRecebedorBase::Assign(const TKitPIXDevedorRecebedorBase& s) {
    fcnpj = s.fcnpj;
    fcpf = s.fcpf;
    fnome = s.fnome;
    fnomeFantasia = s.fnomeFantasia;
    femail = s.femail;
    flogradouro = s.flogradouro;
    fcidade = s.fcidade;
    fcep = s.fcep;
    fuf = s.fuf;
}

void TKitPIXDevedorRecebedorBase::DoWriteToJSon(TKitJSON& o) const {
    // The order of this table is the order of the keys in the output.
    const std::pair<const char*, const std::string*> chaves[] = {
        {"cnpj", &fcnpj},           {"cpf", &fcpf},       {"nome", &fnome},
        {"nomeFantasia", &fnomeFantasia}, {"email", &femail}, {"logradouro", &flogradouro},
        {"cidade", &fcidade},       {"cep", &fcep},       {"uf", &fuf}};
    for (const auto& [k, v] : chaves)
        if (!v->empty()) o[k] = *v;
}

void TKitPIXDevedorRecebedorBase::DoReadFromJSon(const TKitJSON& o) {
    // Document numbers and e-mail are taken as they came: a formatted or invalid one does not
    // raise here and is written back unchanged.
    fcnpj = json::Texto(o, "cnpj");
    fcpf = json::Texto(o, "cpf");
    fnome = json::Texto(o, "nome");
    fnomeFantasia = json::Texto(o, "nomeFantasia");
    femail = json::Texto(o, "email");
    flogradouro = json::Texto(o, "logradouro");
    fcidade = json::Texto(o, "cidade");
    fcep = json::Texto(o, "cep");
    fuf = json::Texto(o, "uf");
}

}  // namespace pdv::pix
