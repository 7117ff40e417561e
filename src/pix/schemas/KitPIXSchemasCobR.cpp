/*
 * Implements the recurring charge, its payment attempts and the result of a query over such
 * charges. Nested parts sit in members ending in an underscore and are cleared, copied, written
 * and read through their own calls, in step with the plain fields. Assign takes a pointer: a null
 * source empties the target, and copying an object onto itself changes nothing. Reads of the
 * composite types start with Clear and store texts as received, whereas the setters trim or cut
 * and, while IsBacen is true, verify the identifiers.
 */
#include "pix/schemas/KitPIXSchemasCobR.h"

#include "platform/kit/KitStr.h"

namespace pdv::pix {

// ---- amount ----------------------------------------------------------------

void TKitPIXCobRValor::Assign(const TKitPIXCobRValor* s) { original = s ? s->original : Currency(); }
void TKitPIXCobRValor::DoWriteToJSon(TKitJSON& o) const {
    // The amount is written even when it is zero; leaving out an unused amount is up to the code
    // that holds this block.
    json::Poe(o, "original", ValorPixParaTexto(original));
}
void TKitPIXCobRValor::DoReadFromJSon(const TKitJSON& o) { original = json::Valor(o, "original"); }

// ---- payment attempt ---------------------------------------------------------------

void TKitPIXCobRTentativa::endToEndId(const std::string& v) {
    if (v == fendToEndId) return;
    // The check depends on IsBacen and comes before the store, so a refusal leaves the old
    // identifier in place. The text is not trimmed here, unlike idRec and txId of the charge.
    if (IsBacen) Falhar(VerificarEndToEndId(v));
    fendToEndId = v;
}

void TKitPIXCobRTentativa::Clear() {
    fendToEndId.clear();
    tipo = TKitPIXTipoTentativaCobranca::ttcNENHUM;
    status = TKitPIXStatusTentativaCobranca::steNENHUM;
    dataLiquidacao = 0;
    rejeicao_.Clear();
    atualizacao_.Clear();
}

bool TKitPIXCobRTentativa::IsEmpty() const {
    return fendToEndId.empty() && tipo == TKitPIXTipoTentativaCobranca::ttcNENHUM &&
           status == TKitPIXStatusTentativaCobranca::steNENHUM && IsZeroDate(dataLiquidacao) &&
           rejeicao_.IsEmpty() && atualizacao_.IsEmpty();
}

void TKitPIXCobRTentativa::Assign(const TKitPIXCobRTentativa* s) {
    // Must come before Clear: when source and target are the same object, clearing first would
    // wipe the data about to be copied.
    if (s == this) return;
    Clear();
    if (!s) return;
    // Uses the setter, so the target's IsBacen decides whether the identifier is verified. Clear
    // has already run, so if this raises, the target stays empty and does not return to its former
    // content.
    endToEndId(s->fendToEndId);
    tipo = s->tipo;
    status = s->status;
    dataLiquidacao = s->dataLiquidacao;
    rejeicao_.Copiar(s->rejeicao_);
    atualizacao_.Copiar(s->atualizacao_);
}

void TKitPIXCobRTentativa::AssignSchema(const TKitPIXSchema* source) {
    if (auto s = dynamic_cast<const TKitPIXCobRTentativa*>(source)) Assign(s);
}

void TKitPIXCobRTentativa::DoWriteToJSon(TKitJSON& o) const {
    PoeTexto(o, "endToEndId", fendToEndId);
    PoeTexto(o, "tipo", TipoTentativaCobrancaToText(tipo));
    PoeTexto(o, "status", StatusTentativaCobrancaToText(status));
    // A zero date means that no settlement date is known, so the key is left out instead of
    // sending a date made from zero.
    if (!IsZeroDate(dataLiquidacao)) json::Poe(o, "dataLiquidacao", DataParaTexto(dataLiquidacao));
    rejeicao_.Escrever(o);
    atualizacao_.Escrever(o);
}

void TKitPIXCobRTentativa::DoReadFromJSon(const TKitJSON& o) {
    // Starts from a blank attempt, so the rejection or update of an earlier read cannot mix with
    // the new data when an object is reused.
    Clear();
    fendToEndId = json::Texto(o, "endToEndId");
    tipo = Enumeracao(o, "tipo", TextToTipoTentativaCobranca);
    status = Enumeracao(o, "status", TextToStatusTentativaCobranca);
    dataLiquidacao = json::Data(o, "dataLiquidacao");
    rejeicao_.Ler(o);
    atualizacao_.Ler(o);
}

// ---- recurring charge ----------------------------------------------------------------

void TKitPIXCobRBase::idRec(const std::string& v) {
    if (v == fidRec) return;
    const std::string t = Trim(v);
    // The trimmed text is verified, not the raw one, so blanks around a valid identifier do no
    // harm. Blank input skips the check and clears the field.
    if (!t.empty() && IsBacen) Falhar(VerificarIdRec(t));
    fidRec = t;
}

void TKitPIXCobRBase::txId(const std::string& v) {
    if (v == ftxId) return;
    const std::string t = Trim(v);
    if (!t.empty() && IsBacen) Falhar(VerificarTxId(t, 35, 26));
    ftxId = t;
}

void TKitPIXCobRBase::infoAdicional(const std::string& v) {
    // Cut to the first 140 characters without trimming. The comparison uses the full input, so
    // passing the same long text again just repeats the cut.
    if (v != finfoAdicional) finfoAdicional = Utf8Left(v, 140);
}

void TKitPIXCobRBase::Clear() {
    fidRec.clear();
    ftxId.clear();
    finfoAdicional.clear();
    // True is the resting value of this flag, not false. IsEmpty relies on that: a charge whose
    // only change is ajusteDiaUtil = false counts as filled.
    ajusteDiaUtil = true;
    politicaRetentativa = TKitPIXRetentativa::rttNENHUM;
    status = TKitPIXStatusRegistroCobranca::srcNENHUM;
    pix_.Clear();
    valor_.Clear();
    devedor_.Clear();
    recebedor_.Clear();
    calendario_.Clear();
    atualizacao_.Clear();
    encerramento_.Clear();
    tentativas_.Clear();
}

bool TKitPIXCobRBase::IsEmpty() const {
    return fidRec.empty() && ftxId.empty() && finfoAdicional.empty() && ajusteDiaUtil &&
           politicaRetentativa == TKitPIXRetentativa::rttNENHUM &&
           status == TKitPIXStatusRegistroCobranca::srcNENHUM && pix_.IsEmpty() &&
           valor_.IsEmpty() && devedor_.IsEmpty() && recebedor_.IsEmpty() &&
           calendario_.IsEmpty() && atualizacao_.IsEmpty() && encerramento_.IsEmpty() &&
           tentativas_.IsEmpty();
}

void TKitPIXCobRBase::Assign(const TKitPIXCobRBase* s) {
    // Self-copy is caught before the Clear that would destroy the source. A null source passes
    // this test, is cleared below and stops there.
    if (s == this) return;
    Clear();
    if (!s) return;
    // Through the setters, so the target's own checks apply.
    idRec(s->fidRec);
    txId(s->ftxId);
    infoAdicional(s->finfoAdicional);
    ajusteDiaUtil = s->ajusteDiaUtil;
    politicaRetentativa = s->politicaRetentativa;
    status = s->status;
    // From here on the nested parts are copied one by one. A part added to the class needs a line
    // here and one each in Clear, IsEmpty, the write and the read.
    pix_.Copiar(s->pix_);
    valor_.Copiar(s->valor_);
    devedor_.Copiar(s->devedor_);
    recebedor_.Copiar(s->recebedor_);
    calendario_.Copiar(s->calendario_);
    atualizacao_.Copiar(s->atualizacao_);
    encerramento_.Copiar(s->encerramento_);
    tentativas_.Copiar(s->tentativas_);
}

void TKitPIXCobRBase::AssignSchema(const TKitPIXSchema* source) {
    // A pointer of another schema type fails the cast and leaves the charge untouched, whereas
    // passing null straight to Assign would clear it.
    if (auto s = dynamic_cast<const TKitPIXCobRBase*>(source)) Assign(s);
}

void TKitPIXCobRBase::DoWriteToJSon(TKitJSON& o) const {
    PoeTexto(o, "idRec", fidRec);
    PoeTexto(o, "txid", ftxId);
    PoeTexto(o, "politicaRetentativa", RetentativaToText(politicaRetentativa));
    PoeTexto(o, "status", StatusRegistroCobrancaToText(status));
    PoeTexto(o, "infoAdicional", finfoAdicional);
    // Written in both states, because false is a real choice that differs from the default of true
    // and has to be visible in the body.
    json::Poe(o, "ajusteDiaUtil", ajusteDiaUtil);
    devedor_.Escrever(o);
    recebedor_.Escrever(o);
    calendario_.Escrever(o);
    valor_.Escrever(o);
    encerramento_.Escrever(o);
    atualizacao_.Escrever(o);
    tentativas_.Escrever(o);
    pix_.Escrever(o);
}

void TKitPIXCobRBase::DoReadFromJSon(const TKitJSON& o) {
    Clear();
    // Identifiers go straight to the fields, so an answer loads even if its idRec or txid would
    // not pass the setters. A later Assign from this object does apply the target's checks.
    fidRec = json::Texto(o, "idRec");
    ftxId = json::Texto(o, "txid");
    ajusteDiaUtil = json::Booleano(o, "ajusteDiaUtil");
    politicaRetentativa = Enumeracao(o, "politicaRetentativa", TextToRetentativa);
    status = Enumeracao(o, "status", TextToStatusRegistroCobranca);
    finfoAdicional = json::Texto(o, "infoAdicional");
    devedor_.Ler(o);
    recebedor_.Ler(o);
    calendario_.Ler(o);
    valor_.Ler(o);
    encerramento_.Ler(o);
    atualizacao_.Ler(o);
    tentativas_.Ler(o);
    pix_.Ler(o);
}

// ---- consultation ----------------------------------------------------------------

void TKitPIXCobRConsultaParametros::Clear() {
    inicio = fim = 0;
    idRec.clear();
    cpf.clear();
    cnpj.clear();
    status = TKitPIXStatusRegistroCobranca::srcNENHUM;
    recebedor_.Clear();
    paginacao_.Clear();
}

bool TKitPIXCobRConsultaParametros::IsEmpty() const {
    // Both period limits must be zero for the filter to be empty; a start date alone already
    // counts as content.
    return IsZeroDate(inicio) && IsZeroDate(fim) && idRec.empty() && cpf.empty() && cnpj.empty() &&
           status == TKitPIXStatusRegistroCobranca::srcNENHUM && recebedor_.IsEmpty() &&
           paginacao_.IsEmpty();
}

void TKitPIXCobRConsultaParametros::Assign(const TKitPIXCobRConsultaParametros* s) {
    if (s == this) return;
    Clear();
    if (!s) return;
    inicio = s->inicio;
    fim = s->fim;
    // idRec, cpf and cnpj are plain fields in this type, so they are copied as they stand, without
    // the trimming and checks that the charge applies to its own idRec.
    idRec = s->idRec;
    cpf = s->cpf;
    cnpj = s->cnpj;
    status = s->status;
    recebedor_.Copiar(s->recebedor_);
    paginacao_.Copiar(s->paginacao_);
}

void TKitPIXCobRConsultaParametros::DoWriteToJSon(TKitJSON& o) const {
    // Both ends of the period are written even when zero. Writing goes through
    // DataHoraUtcParaTexto and reading through json::DataHoraLocal, so a change to the time
    // handling of one side has to be matched on the other.
    json::Poe(o, "inicio", DataHoraUtcParaTexto(inicio));
    json::Poe(o, "fim", DataHoraUtcParaTexto(fim));
    PoeTexto(o, "idRec", idRec);
    PoeTexto(o, "cpf", cpf);
    PoeTexto(o, "cnpj", cnpj);
    PoeTexto(o, "status", StatusRegistroCobrancaToText(status));
    recebedor_.Escrever(o);
    paginacao_.Escrever(o);
}

void TKitPIXCobRConsultaParametros::DoReadFromJSon(const TKitJSON& o) {
    Clear();
    inicio = json::DataHoraLocal(o, "inicio");
    fim = json::DataHoraLocal(o, "fim");
    idRec = json::Texto(o, "idRec");
    cpf = json::Texto(o, "cpf");
    cnpj = json::Texto(o, "cnpj");
    status = Enumeracao(o, "status", TextToStatusRegistroCobranca);
    recebedor_.Ler(o);
    paginacao_.Ler(o);
}

void TKitPIXCobsRConsultadas::Clear() {
    parametros_.Clear();
    // The result is two parts, the filter with its paging and the charges found; both must go, or
    // charges from one query would appear under the filter of another.
    cobsr_.Clear();
}
bool TKitPIXCobsRConsultadas::IsEmpty() const { return parametros_.IsEmpty() && cobsr_.IsEmpty(); }
void TKitPIXCobsRConsultadas::Assign(const TKitPIXCobsRConsultadas* s) {
    // Same order as the other pointer copies: self test, Clear, null test, copy. Moving Clear to
    // the front would empty an object assigned to itself.
    if (s == this) return;
    Clear();
    if (!s) return;
    parametros_.Copiar(s->parametros_);
    cobsr_.Copiar(s->cobsr_);
}
void TKitPIXCobsRConsultadas::DoWriteToJSon(TKitJSON& o) const {
    parametros_.Escrever(o);
    cobsr_.Escrever(o);
}
void TKitPIXCobsRConsultadas::DoReadFromJSon(const TKitJSON& o) {
    // Drops the previous page first, so reusing one object for page after page leaves only the
    // latest; a caller that needs all pages must save the charges between reads.
    Clear();
    parametros_.Ler(o);
    cobsr_.Ler(o);
}

}  // namespace pdv::pix
