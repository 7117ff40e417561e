/*
 * Implements the filters echoed by the PIX, charge and webhook consultations, and the answers that
 * pair those filters with a result list. Periods are held in local time and converted when they
 * cross into or out of JSON. Documents are reduced to digits and checked when the program sets
 * them, while values read from JSON go straight to the fields. The webhook classes create their
 * nested blocks on first access; their const methods test the pointer instead, so writing or
 * testing an object never creates a block.
 */
#include "pix/schemas/KitPIXSchemasConsultas.h"

#include "platform/kit/KitStr.h"
#include "platform/validators/KitValidador.h"

namespace pdv::pix {

namespace {
// Shared by the CPF and CNPJ setters; the flag selects the validator. Punctuation is dropped, so
// "111.222" is examined as "111222".
std::string Documento(const std::string& v, bool cnpj) {
    const std::string d = OnlyNumber(v);
    // Text without digits skips the check and returns empty, which is how a filter is cleared. The
    // check runs before the return, so an exception from it leaves the caller's field with its old
    // value.
    if (!d.empty()) Falhar(cnpj ? ValidarCNPJDoc(d) : ValidarCPFDoc(d));
    return d;
}

// Period of a consultation: an unset date is echoed as an empty text.
std::string Periodo(TDateTime dt) { return IsZeroDate(dt) ? std::string() : DataHoraUtcParaTexto(dt); }
}  // namespace

// ---- PIX received ----------------------------------------------------------------

void TKitPIXParametrosConsultaPix::cnpj(const std::string& v) {
    // The stored text has digits only, so a formatted number differs from it even when it is the
    // same document; it is then checked again and stored as the same digits.
    if (v != fcnpj) fcnpj = Documento(v, true);
}
void TKitPIXParametrosConsultaPix::cpf(const std::string& v) {
    if (v != fcpf) fcpf = Documento(v, false);
}
void TKitPIXParametrosConsultaPix::txid(const std::string& v) {
    if (v == ftxid) return;
    const std::string t = Trim(v);
    // Checked only with IsBacen on and a non-blank id. The last argument is 1 here and 26 in the
    // setter of the due-date charge, so the two calls are not interchangeable.
    if (!t.empty() && IsBacen) Falhar(VerificarTxId(t, 35, 1));
    ftxid = t;
}

void TKitPIXParametrosConsultaPix::Clear() {
    fcnpj.clear();
    fcpf.clear();
    ftxid.clear();
    // Both flags go back to false, which is still written out, as false, by DoWriteToJSon.
    devolucaoPresente = txIdPresente = false;
    inicio = fim = 0;
    paginacao.Clear();
}

void TKitPIXParametrosConsultaPix::Assign(const TKitPIXParametrosConsultaPix& s) {
    fcnpj = s.fcnpj;
    fcpf = s.fcpf;
    ftxid = s.ftxid;
    devolucaoPresente = s.devolucaoPresente;
    txIdPresente = s.txIdPresente;
    inicio = s.inicio;
    fim = s.fim;
    paginacao.Assign(s.paginacao);
}

void TKitPIXParametrosConsultaPix::DoWriteToJSon(TKitJSON& o) const {
    // The period keys are present even when unset, with an empty text as value.
    json::Poe(o, "inicio", Periodo(inicio));
    json::Poe(o, "fim", Periodo(fim));
    // Text filters appear only when filled; the two flags are written either way, because false is
    // also an answer.
    if (!ftxid.empty()) json::Poe(o, "txid", ftxid);
    json::Poe(o, "txIdPresente", txIdPresente);
    json::Poe(o, "devolucaoPresente", devolucaoPresente);
    if (!fcpf.empty()) json::Poe(o, "cpf", fcpf);
    if (!fcnpj.empty()) json::Poe(o, "cnpj", fcnpj);
    paginacao.WriteToJSon(o);
}

void TKitPIXParametrosConsultaPix::DoReadFromJSon(const TKitJSON& o) {
    // Counterpart of the UTC text written above: the field holds local time again after reading.
    inicio = json::DataHoraLocal(o, "inicio");
    fim = json::DataHoraLocal(o, "fim");
    ftxid = json::Texto(o, "txid");
    txIdPresente = json::Booleano(o, "txIdPresente");
    devolucaoPresente = json::Booleano(o, "devolucaoPresente");
    // Bypasses the setters, so the echoed document is neither stripped to digits nor validated.
    fcpf = json::Texto(o, "cpf");
    fcnpj = json::Texto(o, "cnpj");
    paginacao.ReadFromJSon(o);
}

// ---- charges ----------------------------------------------------------------

void TKitPIXParametrosConsultaCob::cnpj(const std::string& v) {
    if (v != fcnpj) fcnpj = Documento(v, true);
}
void TKitPIXParametrosConsultaCob::cpf(const std::string& v) {
    if (v != fcpf) fcpf = Documento(v, false);
}

void TKitPIXParametrosConsultaCob::Clear() {
    fcnpj.clear();
    fcpf.clear();
    locationPresente = false;
    inicio = fim = 0;
    // The status is kept as text here and not as an enum, so a status this program has no name for
    // is written back as it was read.
    status.clear();
    paginacao.Clear();
}

bool TKitPIXParametrosConsultaCob::IsEmpty() const {
    return fcnpj.empty() && fcpf.empty() && status.empty() && IsZeroDate(inicio) &&
           IsZeroDate(fim) && paginacao.IsEmpty();
}

void TKitPIXParametrosConsultaCob::Assign(const TKitPIXParametrosConsultaCob& s) {
    fcnpj = s.fcnpj;
    fcpf = s.fcpf;
    locationPresente = s.locationPresente;
    inicio = s.inicio;
    fim = s.fim;
    status = s.status;
    paginacao.Assign(s.paginacao);
}

void TKitPIXParametrosConsultaCob::DoWriteToJSon(TKitJSON& o) const {
    json::Poe(o, "inicio", Periodo(inicio));
    json::Poe(o, "fim", Periodo(fim));
    if (!fcpf.empty()) json::Poe(o, "cpf", fcpf);
    if (!fcnpj.empty()) json::Poe(o, "cnpj", fcnpj);
    json::Poe(o, "locationPresente", locationPresente);
    // Written even when empty, unlike the documents above it.
    json::Poe(o, "status", status);
    paginacao.WriteToJSon(o);
}

void TKitPIXParametrosConsultaCob::DoReadFromJSon(const TKitJSON& o) {
    inicio = json::DataHoraLocal(o, "inicio");
    fim = json::DataHoraLocal(o, "fim");
    fcpf = json::Texto(o, "cpf");
    fcnpj = json::Texto(o, "cnpj");
    locationPresente = json::Booleano(o, "locationPresente");
    status = json::Texto(o, "status");
    paginacao.ReadFromJSon(o);
}

// ---- webhooks ----------------------------------------------------------------

TKitPIXPaginacao& TKitPIXWebhookParametros::paginacao() {
    // Created on the first call and kept until this object is destroyed; no method here releases
    // it, so a reference from an earlier call stays valid.
    if (!paginacao_) paginacao_ = std::make_unique<TKitPIXPaginacao>("paginacao");
    return *paginacao_;
}

void TKitPIXWebhookParametros::Clear() {
    inicio = fim = 0;
    // Empties the block but keeps it allocated, so that references already handed out do not
    // dangle.
    if (paginacao_) paginacao_->Clear();
}

bool TKitPIXWebhookParametros::IsEmpty() const {
    // A block that was never created and one that is empty give the same result.
    return IsZeroDate(inicio) && IsZeroDate(fim) && (!paginacao_ || paginacao_->IsEmpty());
}

void TKitPIXWebhookParametros::Assign(const TKitPIXWebhookParametros* s) {
    Clear();
    if (!s || s == this) return;
    inicio = s->inicio;
    fim = s->fim;
    // The source is const and its accessor is not, so the pointer is tested directly. Only a block
    // the source has is created here.
    if (s->paginacao_) paginacao().Assign(*s->paginacao_);
}

void TKitPIXWebhookParametros::DoWriteToJSon(TKitJSON& o) const {
    json::Poe(o, "inicio", DataHoraUtcParaTexto(inicio));
    json::Poe(o, "fim", DataHoraUtcParaTexto(fim));
    if (paginacao_) paginacao_->WriteToJSon(o);
}

void TKitPIXWebhookParametros::DoReadFromJSon(const TKitJSON& o) {
    // Start from zero so that nothing from an earlier read survives.
    Clear();
    inicio = json::DataHoraLocal(o, "inicio");
    fim = json::DataHoraLocal(o, "fim");
    // Goes through the accessor, so after a read the paging block exists even if the JSON had
    // none.
    paginacao().ReadFromJSon(o);
}

// ---- result lists ----------------------------------------------------------------

void TKitPIXConsultados::DoWriteToJSon(TKitJSON& o) const {
    // The filters and the list are siblings in the same JSON object, each under the name it was
    // built with.
    parametros.WriteToJSon(o);
    pix.WriteToJSon(o);
}

void TKitPIXConsultados::DoReadFromJSon(const TKitJSON& o) {
    parametros.ReadFromJSon(o);
    pix.ReadFromJSon(o);
}

void TKitPIXCobsConsultadas::DoWriteToJSon(TKitJSON& o) const {
    parametros.WriteToJSon(o);
    cobs.WriteToJSon(o);
}

void TKitPIXCobsConsultadas::DoReadFromJSon(const TKitJSON& o) {
    parametros.ReadFromJSon(o);
    cobs.ReadFromJSon(o);
}

void TKitPIXCobsVConsultadas::DoWriteToJSon(TKitJSON& o) const {
    // Same steps as for immediate charges; only the type of the items in cobs differs.
    parametros.WriteToJSon(o);
    cobs.WriteToJSon(o);
}

void TKitPIXCobsVConsultadas::DoReadFromJSon(const TKitJSON& o) {
    parametros.ReadFromJSon(o);
    cobs.ReadFromJSon(o);
}

TKitPIXWebhookParametros& TKitPIXWebhookConsultados::parametros() {
    // Same first-access creation as paginacao() above; the name passed here becomes the JSON key.
    if (!parametros_) parametros_ = std::make_unique<TKitPIXWebhookParametros>("parametros");
    return *parametros_;
}

TKitPIXWebhookLista& TKitPIXWebhookConsultados::webhooks() {
    if (!webhooks_) webhooks_ = std::make_unique<TKitPIXWebhookLista>("webhooks");
    return *webhooks_;
}

void TKitPIXWebhookConsultados::Clear() {
    // Uses the pointers and not the accessors, so clearing an unused answer allocates nothing.
    if (parametros_) parametros_->Clear();
    if (webhooks_) webhooks_->Clear();
}

bool TKitPIXWebhookConsultados::IsEmpty() const {
    return (!parametros_ || parametros_->IsEmpty()) && (!webhooks_ || webhooks_->IsEmpty());
}

void TKitPIXWebhookConsultados::Assign(const TKitPIXWebhookConsultados* s) {
    Clear();
    if (!s || s == this) return;
    // This Assign takes a pointer, hence get(); the list below takes a reference and is
    // dereferenced instead.
    if (s->parametros_) parametros().Assign(s->parametros_.get());
    if (s->webhooks_) webhooks().Assign(*s->webhooks_);
}

void TKitPIXWebhookConsultados::DoWriteToJSon(TKitJSON& o) const {
    // A part that was never accessed adds no call and no key of its own to the JSON.
    if (parametros_) parametros_->WriteToJSon(o);
    if (webhooks_) webhooks_->WriteToJSon(o);
}

void TKitPIXWebhookConsultados::DoReadFromJSon(const TKitJSON& o) {
    Clear();
    // Both accessors create their block when needed, so a caller can walk webhooks() after a read
    // without preparing it.
    parametros().ReadFromJSon(o);
    webhooks().ReadFromJSon(o);
}

}  // namespace pdv::pix
