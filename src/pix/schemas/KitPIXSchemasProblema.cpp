/*
 * Clears, copies and converts to and from JSON a webhook registration and an error report with its
 * list of violations. The report hands clearing, copying and JSON on to that list, so its entries
 * follow it through each step. The AssignSchema methods take the base type and do nothing when the
 * source is of another class.
 */
#include "pix/schemas/KitPIXSchemasProblema.h"

namespace pdv::pix {

void TKitPIXWebhook::Clear() {
    webhookUrl.clear();
    chave.clear();
    criacao = 0;
}

bool TKitPIXWebhook::IsEmpty() const {
    return webhookUrl.empty() && chave.empty() && IsZeroDate(criacao);
}

// A null source leaves the object empty. The source must be another object, because the target is
// cleared before anything is copied.
void TKitPIXWebhook::Assign(const TKitPIXWebhook* s) {
    Clear();
    if (!s) return;
    webhookUrl = s->webhookUrl;
    criacao = s->criacao;
    chave = s->chave;
}

// A source of the wrong type is ignored here and the old data stays, whereas a null handed
// straight to Assign clears it.
void TKitPIXWebhook::AssignSchema(const TKitPIXSchema* source) {
    if (auto s = dynamic_cast<const TKitPIXWebhook*>(source)) Assign(s);
}

void TKitPIXWebhook::DoWriteToJSon(TKitJSON& o) const {
    if (!webhookUrl.empty()) json::Poe(o, "webhookUrl", webhookUrl);
    if (!chave.empty()) json::Poe(o, "chave", chave);
    // Converted to UTC text on the way out and read back by DataHoraLocal, so criacao in memory is
    // local clock time.
    if (!IsZeroDate(criacao)) json::Poe(o, "criacao", DataHoraUtcParaTexto(criacao));
}

void TKitPIXWebhook::DoReadFromJSon(const TKitJSON& o) {
    Clear();
    webhookUrl = json::Texto(o, "webhookUrl");
    chave = json::Texto(o, "chave");
    criacao = json::DataHoraLocal(o, "criacao");
}

void TKitPIXViolacao::AssignSchema(const TKitPIXSchema* source) {
    // Copies the three texts one by one, which leaves the target's object name alone.
    if (auto s = dynamic_cast<const TKitPIXViolacao*>(source)) {
        razao = s->razao;
        propriedade = s->propriedade;
        valor = s->valor;
    }
}

void TKitPIXViolacao::DoWriteToJSon(TKitJSON& o) const {
    if (!razao.empty()) json::Poe(o, "razao", razao);
    if (!propriedade.empty()) json::Poe(o, "propriedade", propriedade);
    if (!valor.empty()) json::Poe(o, "valor", valor);
}

void TKitPIXViolacao::DoReadFromJSon(const TKitJSON& o) {
    razao = json::Texto(o, "razao");
    propriedade = json::Texto(o, "propriedade");
    valor = json::Texto(o, "valor");
}

void TKitPIXProblema::Clear() {
    type_uri.clear();
    title.clear();
    detail.clear();
    correlationId.clear();
    status = 0;
    violacoes.Clear();
}

bool TKitPIXProblema::IsEmpty() const {
    return type_uri.empty() && title.empty() && detail.empty() && correlationId.empty() &&
           status == 0 && violacoes.IsEmpty();
}

void TKitPIXProblema::AssignSchema(const TKitPIXSchema* source) {
    auto s = dynamic_cast<const TKitPIXProblema*>(source);
    // Besides null and other types, this stops a report being assigned to itself, so the list is
    // not copied onto itself.
    if (!s || s == this) return;
    type_uri = s->type_uri;
    title = s->title;
    status = s->status;
    detail = s->detail;
    correlationId = s->correlationId;
    violacoes.Assign(s->violacoes);
}

void TKitPIXProblema::DoWriteToJSon(TKitJSON& o) const {
    // type, title and status are written even when empty or 0; detail and correlationId appear
    // only when they hold text.
    json::Poe(o, "type", type_uri);
    json::Poe(o, "title", title);
    json::Poe(o, "status", status);
    if (!detail.empty()) json::Poe(o, "detail", detail);
    if (!correlationId.empty()) json::Poe(o, "correlationId", correlationId);
    violacoes.WriteToJSon(o);
}

void TKitPIXProblema::DoReadFromJSon(const TKitJSON& o) {
    // The JSON key is "type" although the field is called type_uri; the writer uses the same key.
    type_uri = json::Texto(o, "type");
    title = json::Texto(o, "title");
    status = json::Inteiro(o, "status");
    detail = json::Texto(o, "detail");
    correlationId = json::Texto(o, "correlationId");
    // The list reads itself from the same object o that holds the texts.
    violacoes.ReadFromJSon(o);
}

}  // namespace pdv::pix
