/*
 * Moves immediate charge bodies between objects and JSON and guards the texts that callers set.
 * Setters trim, cut or check a value before storing it, while reads fill the fields directly, so
 * an answer is kept as received. Clear, IsEmpty, Assign and the two JSON methods are layered: a
 * derived version calls its parent's and also handles its own fields. A new field therefore
 * belongs in all five methods of its class, or it would survive a Clear, be lost in a copy or stay
 * out of the body.
 */
#include "pix/schemas/KitPIXSchemasCob.h"

#include "platform/kit/KitStr.h"

namespace pdv::pix {

// ---- additional information ----------------------------------------------------------

void TKitPIXInfoAdicional::nome(const std::string& v) {
    if (v == fnome) return;
    // Trimming comes before the cut, so blanks at the front do not use up the limit: two spaces
    // followed by 50 letters keep all 50 letters.
    fnome = Utf8Left(Trim(v), 50);
}

void TKitPIXInfoAdicional::valor(const std::string& v) {
    if (v == fvalor) return;
    // Not trimmed, unlike nome: leading and trailing blanks are part of the value and count
    // towards the 200.
    fvalor = Utf8Left(v, 200);
}

void TKitPIXInfoAdicional::AssignSchema(const TKitPIXSchema* source) {
    // The cast gives null for a null source or another schema type, and then the item keeps its
    // present texts.
    if (auto s = dynamic_cast<const TKitPIXInfoAdicional*>(source)) {
        fnome = s->fnome;
        fvalor = s->fvalor;
    }
}

void TKitPIXInfoAdicional::DoWriteToJSon(TKitJSON& o) const {
    json::Poe(o, "nome", fnome);
    json::Poe(o, "valor", fvalor);
}

void TKitPIXInfoAdicional::DoReadFromJSon(const TKitJSON& o) {
    fnome = json::Texto(o, "nome");
    fvalor = json::Texto(o, "valor");
}

int TKitPIXInfoAdicionalArray::Add(std::unique_ptr<TKitPIXInfoAdicional> item) {
    // Checked before the insert: with 49 items one more fits, with 50 the call throws and the
    // array is unchanged. The refused item is destroyed, since its ownership had already passed to
    // the parameter.
    if (Count() >= 50) throw EKitPixException("Limite de infoAdicionais atingido (50)");
    return TKitPIXSchemaArrayOf::Add(std::move(item));
}

TKitPIXInfoAdicional* TKitPIXInfoAdicionalArray::Find(std::string_view nome) const {
    for (int i = 0; i < Count(); ++i)
        if (SameText((*this)[i].nome(), nome)) return &(*this)[i];
    // A null result means no match, so callers must test it. A found item is still owned by the
    // array, and the pointer must not be deleted or kept after the item is removed.
    return nullptr;
}

// ---- withdrawal and amount ----------------------------------------------------------

void TKitPIXRetirada::DoWriteToJSon(TKitJSON& o) const {
    // A charge is either a pure withdrawal or a purchase with change, never both.
    if (!saque.IsEmpty()) saque.WriteToJSon(o);
    else troco.WriteToJSon(o);
}

void TKitPIXRetirada::DoReadFromJSon(const TKitJSON& o) {
    // Both parts are read from the same object, whichever of them it carries. A later write looks
    // at saque first and turns to troco only when saque is empty.
    saque.ReadFromJSon(o);
    troco.ReadFromJSon(o);
}

void TKitPIXCobValor::Clear() {
    modalidadeAlteracao = false;
    original = Currency();
    retirada.Clear();
}

void TKitPIXCobValor::Assign(const TKitPIXCobValor& s) {
    modalidadeAlteracao = s.modalidadeAlteracao;
    original = s.original;
    retirada.Assign(s.retirada);
}

void TKitPIXCobValor::DoWriteToJSon(TKitJSON& o) const {
    // Written without a test for zero, so an amount of zero still appears in the object once this
    // method runs.
    json::Poe(o, "original", ValorPixParaTexto(original));
    // The flag travels as the number 1 and is left out when false. The read below accepts 1 alone
    // as true, so a 0 or a 2 both give false.
    if (modalidadeAlteracao) json::Poe(o, "modalidadeAlteracao", 1);
    retirada.WriteToJSon(o);
}

void TKitPIXCobValor::DoReadFromJSon(const TKitJSON& o) {
    original = json::Valor(o, "original");
    modalidadeAlteracao = json::Inteiro64(o, "modalidadeAlteracao") == 1;
    retirada.ReadFromJSon(o);
}

// ---- common part ----------------------------------------------------------------

void TKitPIXCobBase::chave(const std::string& v) {
    // Setting the value already held returns before the check, so storing an empty key in a new
    // object passes without being verified.
    if (v == fchave) return;
    // The check runs before the store, so when it raises, the previous key is still in place.
    Falhar(VerificarChavePix(v));
    fchave = v;
}

void TKitPIXCobBase::solicitacaoPagador(const std::string& v) {
    if (v == fsolicitacaoPagador) return;
    // A longer text is shortened silently to its first 140 characters rather than refused; a
    // caller that must not lose text has to measure it beforehand.
    fsolicitacaoPagador = Utf8Left(v, 140);
}

void TKitPIXCobBase::Clear() {
    fchave.clear();
    fsolicitacaoPagador.clear();
    infoAdicionais.Clear();
}

bool TKitPIXCobBase::IsEmpty() const {
    return fchave.empty() && fsolicitacaoPagador.empty() && infoAdicionais.IsEmpty();
}

void TKitPIXCobBase::Assign(const TKitPIXCobBase& s) {
    fchave = s.fchave;
    fsolicitacaoPagador = s.fsolicitacaoPagador;
    infoAdicionais.Assign(s.infoAdicionais);
}

void TKitPIXCobBase::DoWriteToJSon(TKitJSON& o) const {
    if (!fchave.empty()) json::Poe(o, "chave", fchave);
    if (!fsolicitacaoPagador.empty()) json::Poe(o, "solicitacaoPagador", fsolicitacaoPagador);
    infoAdicionais.WriteToJSon(o);
}

void TKitPIXCobBase::DoReadFromJSon(const TKitJSON& o) {
    // Goes to the fields and not through the setters: a key that chave() would refuse, or a text
    // longer than 140 characters, is kept as it came.
    fchave = json::Texto(o, "chave");
    fsolicitacaoPagador = json::Texto(o, "solicitacaoPagador");
    infoAdicionais.ReadFromJSon(o);
}

// ---- requests ----------------------------------------------------------------

void TKitPIXCobSolicitada::Clear() {
    TKitPIXCobBase::Clear();
    calendario.Clear();
    devedor.Clear();
    loc.Clear();
    valor.Clear();
}

bool TKitPIXCobSolicitada::IsEmpty() const {
    return TKitPIXCobBase::IsEmpty() && calendario.IsEmpty() && devedor.IsEmpty() &&
           loc.IsEmpty() && valor.IsEmpty();
}

void TKitPIXCobSolicitada::Assign(const TKitPIXCobSolicitada& s) {
    // Assign is not virtual, so each level must call its parent's version by name; without this
    // line the key, the payer text and the additional items would stay behind.
    TKitPIXCobBase::Assign(s);
    calendario.Assign(s.calendario);
    devedor.Assign(s.devedor);
    loc.Assign(s.loc);
    valor.Assign(s.valor);
}

void TKitPIXCobSolicitada::DoWriteToJSon(TKitJSON& o) const {
    calendario.WriteToJSon(o);
    devedor.WriteToJSon(o);
    loc.WriteToJSon(o);
    valor.WriteToJSon(o);
    // Calls the parent's DoWriteToJSon on the same object, so chave, solicitacaoPagador and
    // infoAdicionais sit beside calendario and valor instead of in a nested object.
    TKitPIXCobBase::DoWriteToJSon(o);
}

void TKitPIXCobSolicitada::DoReadFromJSon(const TKitJSON& o) {
    TKitPIXCobBase::DoReadFromJSon(o);
    calendario.ReadFromJSon(o);
    devedor.ReadFromJSon(o);
    loc.ReadFromJSon(o);
    valor.ReadFromJSon(o);
}

void TKitPIXCobRevisada::Clear() {
    TKitPIXCobSolicitada::Clear();
    status = TKitPIXStatusCobranca::stcNENHUM;
}

bool TKitPIXCobRevisada::IsEmpty() const {
    // A revision that carries nothing but a new status is not empty, which is why the status is
    // tested next to the inherited parts.
    return TKitPIXCobSolicitada::IsEmpty() && status == TKitPIXStatusCobranca::stcNENHUM;
}

void TKitPIXCobRevisada::Assign(const TKitPIXCobRevisada& s) {
    TKitPIXCobSolicitada::Assign(s);
    status = s.status;
}

void TKitPIXCobRevisada::DoWriteToJSon(TKitJSON& o) const {
    TKitPIXCobSolicitada::DoWriteToJSon(o);
    // stcNENHUM means that no status was chosen; the key is then left out, so the revision makes
    // no statement about the status.
    if (status != TKitPIXStatusCobranca::stcNENHUM) json::Poe(o, "status", StatusCobrancaToText(status));
}

void TKitPIXCobRevisada::DoReadFromJSon(const TKitJSON& o) {
    TKitPIXCobSolicitada::DoReadFromJSon(o);
    status = TextToStatusCobranca(json::Texto(o, "status"));
}

// ---- answers ----------------------------------------------------------------

void TKitPIXCobBaseCopiaCola::Clear() {
    TKitPIXCobBase::Clear();
    pixCopiaECola.clear();
}

bool TKitPIXCobBaseCopiaCola::IsEmpty() const {
    return TKitPIXCobBase::IsEmpty() && pixCopiaECola.empty();
}

void TKitPIXCobBaseCopiaCola::Assign(const TKitPIXCobBaseCopiaCola& s) {
    TKitPIXCobBase::Assign(s);
    pixCopiaECola = s.pixCopiaECola;
}

void TKitPIXCobBaseCopiaCola::DoWriteToJSon(TKitJSON& o) const {
    TKitPIXCobBase::DoWriteToJSon(o);
    if (!pixCopiaECola.empty()) json::Poe(o, "pixCopiaECola", pixCopiaECola);
}

void TKitPIXCobBaseCopiaCola::DoReadFromJSon(const TKitJSON& o) {
    TKitPIXCobBase::DoReadFromJSon(o);
    pixCopiaECola = json::Texto(o, "pixCopiaECola");
}

void TKitPIXCobGerada::txId(const std::string& v) {
    if (v == ftxId) return;
    const std::string t = Trim(v);
    // An empty identifier is accepted as a way to remove the value, and the format check applies
    // only while IsBacen is true. Otherwise " abc " is simply stored as "abc". The check sees the
    // trimmed text, the same text that is stored.
    if (!t.empty() && IsBacen) Falhar(VerificarTxId(t, 35, 26));
    ftxId = t;
}

// Negative numbers become 0, which the rest of the class treats as no revision: revisao(-3) gives
// 0, and the write then omits the key.
void TKitPIXCobGerada::revisao(int v) { frevisao = v < 0 ? 0 : v; }

void TKitPIXCobGerada::Clear() {
    TKitPIXCobBaseCopiaCola::Clear();
    calendario.Clear();
    devedor.Clear();
    loc.Clear();
    valor.Clear();
    location.clear();
    status = TKitPIXStatusCobranca::stcNENHUM;
    ftxId.clear();
    frevisao = 0;
}

bool TKitPIXCobGerada::IsEmpty() const {
    return TKitPIXCobBaseCopiaCola::IsEmpty() && location.empty() && ftxId.empty() &&
           frevisao == 0 && status == TKitPIXStatusCobranca::stcNENHUM && calendario.IsEmpty() &&
           devedor.IsEmpty() && loc.IsEmpty() && valor.IsEmpty();
}

void TKitPIXCobGerada::Assign(const TKitPIXCobGerada& s) {
    TKitPIXCobBaseCopiaCola::Assign(s);
    calendario.Assign(s.calendario);
    devedor.Assign(s.devedor);
    loc.Assign(s.loc);
    valor.Assign(s.valor);
    location = s.location;
    status = s.status;
    ftxId = s.ftxId;
    frevisao = s.frevisao;
}

void TKitPIXCobGerada::DoWriteToJSon(TKitJSON& o) const {
    TKitPIXCobBaseCopiaCola::DoWriteToJSon(o);
    calendario.WriteToJSon(o);
    devedor.WriteToJSon(o);
    loc.WriteToJSon(o);
    valor.WriteToJSon(o);
    if (!ftxId.empty()) json::Poe(o, "txid", ftxId);
    // Revision 0 is the unset state, so it is not written, and IsEmpty does not count it as
    // content either.
    if (frevisao != 0) json::Poe(o, "revisao", frevisao);
    if (!location.empty()) json::Poe(o, "location", location);
    if (status != TKitPIXStatusCobranca::stcNENHUM) json::Poe(o, "status", StatusCobrancaToText(status));
}

void TKitPIXCobGerada::DoReadFromJSon(const TKitJSON& o) {
    TKitPIXCobBaseCopiaCola::DoReadFromJSon(o);
    calendario.ReadFromJSon(o);
    devedor.ReadFromJSon(o);
    loc.ReadFromJSon(o);
    valor.ReadFromJSon(o);
    ftxId = json::Texto(o, "txid");
    // Bypasses the setter, so the number is stored as received, without the change of negatives to
    // 0.
    frevisao = json::Inteiro(o, "revisao");
    location = json::Texto(o, "location");
    status = TextToStatusCobranca(json::Texto(o, "status"));
}

void TKitPIXCobCompleta::Clear() {
    TKitPIXCobGerada::Clear();
    pix.Clear();
}

bool TKitPIXCobCompleta::IsEmpty() const { return TKitPIXCobGerada::IsEmpty() && pix.IsEmpty(); }

void TKitPIXCobCompleta::Assign(const TKitPIXCobCompleta& s) {
    TKitPIXCobGerada::Assign(s);
    pix.Assign(s.pix);
}

void TKitPIXCobCompleta::AssignSchema(const TKitPIXSchema* source) {
    // Forwards to the typed Assign, so the inherited charge fields and the payments are copied
    // together. A null source or another type changes nothing.
    if (auto s = dynamic_cast<const TKitPIXCobCompleta*>(source)) Assign(*s);
}

void TKitPIXCobCompleta::DoWriteToJSon(TKitJSON& o) const {
    TKitPIXCobGerada::DoWriteToJSon(o);
    // The payments are the one addition to the generated charge; they go into the same object,
    // after its fields.
    pix.WriteToJSon(o);
}

void TKitPIXCobCompleta::DoReadFromJSon(const TKitJSON& o) {
    TKitPIXCobGerada::DoReadFromJSon(o);
    pix.ReadFromJSon(o);
}

}  // namespace pdv::pix
