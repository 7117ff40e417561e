/*
 * Clears, tests, copies and converts to and from JSON a received PIX, its value components and its
 * refunds. TKitPIX hands each of these steps on to componentesValor and devolucoes, and a refund
 * hands them on to its horario. Several setters shorten or check what the program supplies,
 * whereas reading from JSON fills the fields directly and so bypasses them. The writers leave out
 * many fields that hold their cleared value, using the same marks that Clear sets and IsEmpty
 * tests.
 */
#include "pix/schemas/KitPIXSchemasPix.h"

#include <cstdio>

#include "platform/kit/KitStr.h"

namespace pdv::pix {

void TKitPIXHorario::Clear() {
    solicitacao = liquidacao = 0;
    solicitacao_Bias = liquidacao_Bias = 0;
}

// The offsets count too: an object with zero dates and one offset other than 0 is not empty.
bool TKitPIXHorario::IsEmpty() const {
    return IsZeroDate(solicitacao) && IsZeroDate(liquidacao) && solicitacao_Bias == 0 &&
           liquidacao_Bias == 0;
}

// Copies the data only; the target keeps the object name it was built with.
void TKitPIXHorario::Assign(const TKitPIXHorario& s) {
    solicitacao = s.solicitacao;
    solicitacao_Bias = s.solicitacao_Bias;
    liquidacao = s.liquidacao;
    liquidacao_Bias = s.liquidacao_Bias;
}

// There is no test per date, so with just one of them set both still go through
// DataHoraComFusoParaTexto.
void TKitPIXHorario::DoWriteToJSon(TKitJSON& o) const {
    json::Poe(o, "solicitacao", DataHoraComFusoParaTexto(solicitacao, solicitacao_Bias));
    json::Poe(o, "liquidacao", DataHoraComFusoParaTexto(liquidacao, liquidacao_Bias));
}

void TKitPIXHorario::DoReadFromJSon(const TKitJSON& o) {
    // The address of the offset field goes along, so the time and its offset are filled by one
    // call and can later be written back together.
    solicitacao = json::DataHora(o, "solicitacao", &solicitacao_Bias);
    liquidacao = json::DataHora(o, "liquidacao", &liquidacao_Bias);
}

// ---- refund request ----------------------------------------------------------------

void TKitPIXDevolucaoSolicitada::descricao(const std::string& v) { fdescricao = Utf8Left(v, 140); }

void TKitPIXDevolucaoSolicitada::Clear() {
    fdescricao.clear();
    natureza = TKitPIXNaturezaDevolucao::ndNENHUMA;
    valor = Currency();
}

bool TKitPIXDevolucaoSolicitada::IsEmpty() const {
    return fdescricao.empty() && natureza == TKitPIXNaturezaDevolucao::ndNENHUMA && valor.isZero();
}

void TKitPIXDevolucaoSolicitada::Assign(const TKitPIXDevolucaoSolicitada& s) {
    fdescricao = s.fdescricao;
    natureza = s.natureza;
    valor = s.valor;
}

// Each test is the reverse of the one in IsEmpty, so an empty request adds no key at all.
void TKitPIXDevolucaoSolicitada::DoWriteToJSon(TKitJSON& o) const {
    if (!fdescricao.empty()) json::Poe(o, "descricao", fdescricao);
    if (natureza != TKitPIXNaturezaDevolucao::ndNENHUMA) json::Poe(o, "natureza", NaturezaDevolucaoToText(natureza));
    if (!valor.isZero()) json::Poe(o, "valor", ValorPixParaTexto(valor));
}

void TKitPIXDevolucaoSolicitada::DoReadFromJSon(const TKitJSON& o) {
    // Stored without the descricao setter, so its 140-character cut does not apply to text from
    // the PSP.
    fdescricao = json::Texto(o, "descricao");
    natureza = TextToNaturezaDevolucao(json::Texto(o, "natureza"));
    valor = json::Valor(o, "valor");
}

// ---- refund ----------------------------------------------------------------

TKitPIXDevolucao::TKitPIXDevolucao(std::string objectName)
    : TKitPIXDevolucaoSolicitada(std::move(objectName)) {}

// The value is stored last, so a check that throws leaves the old id in place. Blank text skips
// the check, which lets the id be emptied even with IsBacen set.
void TKitPIXDevolucao::id(const std::string& v) {
    if (v == fid) return;
    const std::string t = Trim(v);
    if (IsBacen && !t.empty()) Falhar(VerificarTxId(t, 35, 1));
    fid = t;
}

void TKitPIXDevolucao::motivo(const std::string& v) { fmotivo = Utf8Left(v, 140); }

void TKitPIXDevolucao::Clear() {
    // The inherited Clear resets description, natureza and amount; without it a reused refund
    // would keep those of the previous one.
    TKitPIXDevolucaoSolicitada::Clear();
    fid.clear();
    fmotivo.clear();
    rtrId.clear();
    status = TKitPIXStatusDevolucao::stdNENHUM;
    horario.Clear();
}

bool TKitPIXDevolucao::IsEmpty() const {
    return TKitPIXDevolucaoSolicitada::IsEmpty() && fid.empty() && fmotivo.empty() &&
           rtrId.empty() && status == TKitPIXStatusDevolucao::stdNENHUM && horario.IsEmpty();
}

void TKitPIXDevolucao::Assign(const TKitPIXDevolucao& s) {
    // The qualified name is needed: a plain Assign(s) would pick this same method and recurse
    // without end.
    TKitPIXDevolucaoSolicitada::Assign(s);
    fid = s.fid;
    fmotivo = s.fmotivo;
    rtrId = s.rtrId;
    status = s.status;
    horario.Assign(s.horario);
}

// Lets code that knows only the base type copy a refund. For a null source or an object of another
// type dynamic_cast gives null, and the target stays as it was.
void TKitPIXDevolucao::AssignSchema(const TKitPIXSchema* source) {
    if (auto s = dynamic_cast<const TKitPIXDevolucao*>(source)) Assign(*s);
}

void TKitPIXDevolucao::DoWriteToJSon(TKitJSON& o) const {
    // Writes into the same object, so the request fields and the refund's own stand side by side
    // in the JSON.
    TKitPIXDevolucaoSolicitada::DoWriteToJSon(o);
    if (!fid.empty()) json::Poe(o, "id", fid);
    if (!fmotivo.empty()) json::Poe(o, "motivo", fmotivo);
    if (!rtrId.empty()) json::Poe(o, "rtrId", rtrId);
    if (status != TKitPIXStatusDevolucao::stdNENHUM) json::Poe(o, "status", StatusDevolucaoToText(status));
    // Goes through WriteToJSon on purpose: DoWriteToJSon would put solicitacao and liquidacao
    // directly among the refund's own keys.
    horario.WriteToJSon(o);
}

void TKitPIXDevolucao::DoReadFromJSon(const TKitJSON& o) {
    TKitPIXDevolucaoSolicitada::DoReadFromJSon(o);
    fid = json::Texto(o, "id");
    fmotivo = json::Texto(o, "motivo");
    rtrId = json::Texto(o, "rtrId");
    status = TextToStatusDevolucao(json::Texto(o, "status"));
    horario.ReadFromJSon(o);
}

// ---- value components ----------------------------------------------------------------

void TKitPIXValor::DoWriteToJSon(TKitJSON& o) const { o["valor"] = ValorPixParaTexto(valor); }
void TKitPIXValor::DoReadFromJSon(const TKitJSON& o) { valor = json::ValorTolerante(o, "valor"); }

// Unlike the id setters, this one checks whatever IsBacen says. Giving the current number again
// returns before the check, and fispb changes only after Falhar has returned.
void TKitPIXSaqueTroco::prestadorDoServicoDeSaque(std::int64_t v) {
    if (v == fispb) return;
    Falhar(VerificarISPB(v));
    fispb = v;
}

void TKitPIXSaqueTroco::Clear() {
    // kScale raw units make one whole unit, so this is -1.00. The writer skips negative amounts,
    // and thus an unset amount is left out while a real 0.00 is sent.
    valor = Currency::fromRaw(-Currency::kScale);
    fispb = -1;
    modalidadeAlteracao = false;
    modalidadeAgente = TKitPIXModalidadeAgente::maNENHUM;
}

void TKitPIXSaqueTroco::Assign(const TKitPIXSaqueTroco& s) {
    valor = s.valor;
    modalidadeAlteracao = s.modalidadeAlteracao;
    modalidadeAgente = s.modalidadeAgente;
    fispb = s.fispb;
}

void TKitPIXSaqueTroco::DoWriteToJSon(TKitJSON& o) const {
    if (!valor.isNegative()) json::Poe(o, "valor", ValorPixParaTexto(valor));
    // Sent as the number 1 or 0, not as a JSON boolean, and sent even when false.
    json::Poe(o, "modalidadeAlteracao", modalidadeAlteracao ? 1 : 0);
    if (modalidadeAgente != TKitPIXModalidadeAgente::maNENHUM)
        json::Poe(o, "modalidadeAgente", ModalidadeAgenteToText(modalidadeAgente));
    if (fispb >= 0) {
        char b[24];
        // Sent as text of at least eight digits, since a JSON number would lose the leading zeros:
        // 12345 becomes "00012345". The cast makes the argument match %lld where int64_t is
        // another type.
        std::snprintf(b, sizeof b, "%08lld", static_cast<long long>(fispb));
        json::Poe(o, chaveISPB_, b);
    }
}

void TKitPIXSaqueTroco::DoReadFromJSon(const TKitJSON& o) {
    valor = json::ValorTolerante(o, "valor");
    // Only the number 1 counts as true.
    modalidadeAlteracao = json::Inteiro64(o, "modalidadeAlteracao") == 1;
    modalidadeAgente = TextToModalidadeAgente(json::Texto(o, "modalidadeAgente"));
    const std::string t = Trim(json::Texto(o, chaveISPB_.c_str()));
    // Values of 64 bits reach 19 digits, so the limit of 18 keeps stoll from overflowing.
    // "00012345" gives 12345, and text that fails either test gives the unset mark -1.
    fispb = StrIsNumber(t) && t.size() <= 18 ? std::stoll(t) : -1;
}

void TKitPIXComponentesValor::Clear() {
    // The loop runs over addresses, so the members themselves are cleared and not copies.
    for (TKitPIXValor* v : {&abatimento, &desconto, &juros, &multa, &original}) v->Clear();
    saque.Clear();
    troco.Clear();
}

bool TKitPIXComponentesValor::IsEmpty() const {
    return original.IsEmpty() && saque.IsEmpty() && troco.IsEmpty() && juros.IsEmpty() &&
           multa.IsEmpty() && abatimento.IsEmpty() && desconto.IsEmpty();
}

void TKitPIXComponentesValor::Assign(const TKitPIXComponentesValor& s) {
    original.Assign(s.original);
    saque.Assign(s.saque);
    troco.Assign(s.troco);
    juros.Assign(s.juros);
    multa.Assign(s.multa);
    abatimento.Assign(s.abatimento);
    desconto.Assign(s.desconto);
}

void TKitPIXComponentesValor::DoWriteToJSon(TKitJSON& o) const {
    original.WriteToJSon(o);
    saque.WriteToJSon(o);
    troco.WriteToJSon(o);
    juros.WriteToJSon(o);
    multa.WriteToJSon(o);
    abatimento.WriteToJSon(o);
    desconto.WriteToJSon(o);
}

void TKitPIXComponentesValor::DoReadFromJSon(const TKitJSON& o) {
    // Some PSPs send "original" as a bare amount instead of an object.
    auto it = o.find("original");
    // A bare amount is a value that is present, not null and not an object, as in "original":
    // "10.00"; ValorDe then gets that value itself. The object form, null and a missing key take
    // the ordinary path.
    if (it != o.end() && !it->is_null() && !it->is_object()) {
        original.Clear();
        original.valor = json::ValorDe(*it, "original");
    } else {
        original.ReadFromJSon(o);
    }
    saque.ReadFromJSon(o);
    troco.ReadFromJSon(o);
    juros.ReadFromJSon(o);
    multa.ReadFromJSon(o);
    abatimento.ReadFromJSon(o);
    desconto.ReadFromJSon(o);
}

// ---- PIX received ----------------------------------------------------------------

TKitPIX::TKitPIX(std::string objectName) : TKitPIXSchema(std::move(objectName)) { Clear(); }

// The check runs only with IsBacen set, and the text is stored as given, without the trimming that
// txid does.
void TKitPIX::endToEndId(const std::string& v) {
    if (v == fendToEndId) return;
    if (IsBacen) Falhar(VerificarEndToEndId(v));
    fendToEndId = v;
}

void TKitPIX::txid(const std::string& v) {
    if (v == ftxid) return;
    // Three asterisks are what a Pix QR code carries in place of a txid when it has none, so they
    // are stored as empty and skip the check.
    if (v == "***") {
        ftxid.clear();
        return;
    }
    const std::string t = Trim(v);
    // The txid of a charge has 26 to 35 characters in the API Pix, hence 26 here where the refund
    // id passes 1. Blank text is let through, since a PIX can arrive without a txid.
    if (IsBacen && !t.empty()) Falhar(VerificarTxId(t, 35, 26));
    ftxid = t;
}

void TKitPIX::chave(const std::string& v) {
    if (v == fchave) return;
    // Runs with or without IsBacen, and before the assignment, so a refused key leaves the old
    // one.
    Falhar(VerificarChavePix(v));
    fchave = v;
}

void TKitPIX::infoPagador(const std::string& v) { finfoPagador = Utf8Left(v, 140); }

// The constructor calls this too, so a new object and a cleared one are in the same state.
void TKitPIX::Clear() {
    fendToEndId.clear();
    ftxid.clear();
    fchave.clear();
    finfoPagador.clear();
    valor = Currency();
    horario = 0;
    horario_Bias = 0;
    // Puts the -1 marks into saque and troco, whose amount and ISPB start at 0 when declared.
    componentesValor.Clear();
    devolucoes.Clear();
}

bool TKitPIX::IsEmpty() const {
    return fendToEndId.empty() && ftxid.empty() && fchave.empty() && finfoPagador.empty() &&
           valor.isZero() && IsZeroDate(horario) && horario_Bias == 0 &&
           componentesValor.IsEmpty() && devolucoes.IsEmpty();
}

void TKitPIX::Assign(const TKitPIX& s) {
    fendToEndId = s.fendToEndId;
    ftxid = s.ftxid;
    valor = s.valor;
    componentesValor.Assign(s.componentesValor);
    fchave = s.fchave;
    horario = s.horario;
    horario_Bias = s.horario_Bias;
    finfoPagador = s.finfoPagador;
    devolucoes.Assign(s.devolucoes);
}

// Same rule as for the refund: another type or null changes nothing.
void TKitPIX::AssignSchema(const TKitPIXSchema* source) {
    if (auto s = dynamic_cast<const TKitPIX*>(source)) Assign(*s);
}

void TKitPIX::DoWriteToJSon(TKitJSON& o) const {
    // endToEndId, valor, horario and infoPagador are written without a test for empty, whereas
    // txid and chave are left out when they hold nothing.
    json::Poe(o, "endToEndId", fendToEndId);
    if (!ftxid.empty()) json::Poe(o, "txid", ftxid);
    json::Poe(o, "valor", ValorPixParaTexto(valor));
    componentesValor.WriteToJSon(o);
    if (!fchave.empty()) json::Poe(o, "chave", fchave);
    json::Poe(o, "horario", DataHoraComFusoParaTexto(horario, horario_Bias));
    json::Poe(o, "infoPagador", finfoPagador);
    devolucoes.WriteToJSon(o);
}

void TKitPIX::DoReadFromJSon(const TKitJSON& o) {
    // Like the other texts below, stored without its setter: what the PSP sends is taken over
    // without the format checks, and "***" in txid would stay as it is.
    fendToEndId = json::Texto(o, "endToEndId");
    ftxid = json::Texto(o, "txid");
    valor = json::Valor(o, "valor");
    fchave = json::Texto(o, "chave");
    horario = json::DataHora(o, "horario", &horario_Bias);
    finfoPagador = json::Texto(o, "infoPagador");
    devolucoes.ReadFromJSon(o);
    componentesValor.ReadFromJSon(o);
}

}  // namespace pdv::pix
