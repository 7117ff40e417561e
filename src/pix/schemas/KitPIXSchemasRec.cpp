/*
 * Fills, copies, clears and serialises the JSON bodies of automatic PIX. Setters refuse, cut or
 * check a text, while DoReadFromJSon stores what arrives straight into the fields, past those
 * rules. Nested parts sit in TKitPIXAoAcessar holders, and each body passes its own calls on to
 * them, so one call on a recurrence reaches down through its parts. Assign clears the target and
 * then copies, with null meaning clear only. A new field has to be entered in Clear, IsEmpty,
 * Assign and both JSON methods, or one of them will lose it.
 */
#include "pix/schemas/KitPIXSchemasRec.h"

#include "platform/kit/KitStr.h"

namespace pdv::pix {

namespace {
// Documents and codes of the automatic PIX go as given, but only with their
// exact length.
void ComTamanho(std::string& campo, const std::string& v, const char* nome, std::size_t n) {
    // The test comes before the assignment, so a refused value leaves the field as it was. The
    // length is counted in bytes, and an empty text fails too: cpf("") has size 0, not 11, and
    // throws "Campo CPF deve conter 11 caracteres". Clear() is the way to empty such a field.
    if (v.size() != n)
        throw EKitPixException(std::string("Campo ") + nome + " deve conter " + std::to_string(n) +
                               " caracteres");
    campo = v;
}

// A zero date means not set, and its key is left out. The day does not take the UTC conversion of
// PoeDataHora, since a shift of some hours could move it to the neighbouring day.
void PoeData(TKitJSON& o, const char* chave, TDateTime d) {
    if (!IsZeroDate(d)) json::Poe(o, chave, DataParaTexto(d));
}

// Fields hold local clock time and are converted only here, on the way out. With a clock at UTC-3,
// 22:00 on the 10th is sent as 01:00 on the 11th.
void PoeDataHora(TKitJSON& o, const char* chave, TDateTime d) {
    if (!IsZeroDate(d)) json::Poe(o, chave, DataHoraUtcParaTexto(d));
}

// A zero amount counts as not given, so no body can send an explicit zero through this helper.
void PoeValor(TKitJSON& o, const char* chave, Currency v) {
    if (!v.isZero()) json::Poe(o, chave, ValorPixParaTexto(v));
}

// Gives back the trimmed id for the setter to store. A blank text trims to empty, skips the check
// and so clears the id. Because the setter stores only after this returns, a check that throws
// leaves the old id in place.
std::string IdRecVerificado(const std::string& v, bool bacen) {
    const std::string t = Trim(v);
    if (!t.empty() && bacen) Falhar(VerificarIdRec(t));
    return t;
}
}  // namespace

// ---- participants ------------------------------------------------------------

void TKitPIXRecParticipante::cpf(const std::string& v) { ComTamanho(fcpf, v, "CPF", 11); }
void TKitPIXRecParticipante::cnpj(const std::string& v) { ComTamanho(fcnpj, v, "CNPJ", 14); }
void TKitPIXRecParticipante::codMun(const std::string& v) { ComTamanho(fcodMun, v, "CodMun", 7); }
void TKitPIXRecParticipante::ispbParticipante(const std::string& v) {
    ComTamanho(fispbParticipante, v, "IspbParticipante", 8);
}
// The comparison is with the stored text, which may already be cut. Setting the same 150
// characters twice therefore cuts them to 140 both times, with the same result.
void TKitPIXRecParticipante::nome(const std::string& v) {
    if (v != fnome) fnome = Utf8Left(v, 140);
}
void TKitPIXRecParticipante::convenio(const std::string& v) {
    if (v != fconvenio) fconvenio = Utf8Left(v, 60);
}
void TKitPIXRecParticipante::agencia(const std::string& v) {
    if (v != fagencia) fagencia = Utf8Left(v, 4);
}
void TKitPIXRecParticipante::conta(const std::string& v) {
    if (v != fconta) fconta = Utf8Left(v, 20);
}

// The loop runs over pointers so that the fields themselves are cleared and not copies of them.
// IsEmpty uses the same list of fields, and the two have to stay in step.
void TKitPIXRecParticipante::Clear() {
    for (std::string* s : {&fcpf, &fcnpj, &fnome, &fconvenio, &fcodMun, &fispbParticipante,
                           &fagencia, &fconta})
        s->clear();
    tipoConta = TKitPIXTipoConta::ptcNENHUM;
}

bool TKitPIXRecParticipante::IsEmpty() const {
    for (const std::string* s : {&fcpf, &fcnpj, &fnome, &fconvenio, &fcodMun, &fispbParticipante,
                                 &fagencia, &fconta})
        if (!s->empty()) return false;
    // The account type counts too: a participant with nothing but tipoConta set is not empty.
    return tipoConta == TKitPIXTipoConta::ptcNENHUM;
}

// The test for self-assignment has to come before Clear(), or an object assigned to itself would
// be wiped before it is copied. The other Assign methods here keep the same order.
void TKitPIXRecParticipante::Assign(const TKitPIXRecParticipante* s) {
    if (s == this) return;
    Clear();
    if (!s) return;
    fcpf = s->fcpf;
    fcnpj = s->fcnpj;
    fnome = s->fnome;
    fconvenio = s->fconvenio;
    fcodMun = s->fcodMun;
    fispbParticipante = s->fispbParticipante;
    fagencia = s->fagencia;
    fconta = s->fconta;
    tipoConta = s->tipoConta;
}

// The cast accepts the whole participant family, so a TKitPIXRecPagador can be copied into a
// TKitPIXRecDevedor. Null or a schema of another kind fails the cast and changes nothing.
void TKitPIXRecParticipante::AssignSchema(const TKitPIXSchema* source) {
    if (auto s = dynamic_cast<const TKitPIXRecParticipante*>(source)) Assign(s);
}

void TKitPIXRecParticipante::DoWriteToJSon(TKitJSON& o) const {
    PoeTexto(o, "cpf", fcpf);
    PoeTexto(o, "cnpj", fcnpj);
    PoeTexto(o, "nome", fnome);
    PoeTexto(o, "convenio", fconvenio);
    PoeTexto(o, "codMun", fcodMun);
    PoeTexto(o, "ispbParticipante", fispbParticipante);
    PoeTexto(o, "agencia", fagencia);
    PoeTexto(o, "conta", fconta);
    PoeTexto(o, "tipoConta", TipoContaToText(tipoConta));
}

// Writes to the fields and not through the setters, so a cnpj of unexpected length in an answer is
// kept as received instead of throwing halfway through the read.
void TKitPIXRecParticipante::DoReadFromJSon(const TKitJSON& o) {
    fcpf = json::Texto(o, "cpf");
    fcnpj = json::Texto(o, "cnpj");
    fnome = json::Texto(o, "nome");
    fconvenio = json::Texto(o, "convenio");
    fcodMun = json::Texto(o, "codMun");
    fispbParticipante = json::Texto(o, "ispbParticipante");
    fagencia = json::Texto(o, "agencia");
    fconta = json::Texto(o, "conta");
    tipoConta = Enumeracao(o, "tipoConta", TextToTipoConta);
}

// ---- calendar ------------------------------------------------------------------

void TKitPIXCalendarioRecBase::Clear() {
    periodicidade = TKitPIXPeriodicidade::perNENHUM;
    // Zero is the unset mark that IsZeroDate tests for in IsEmpty and in the writers.
    dataInicial = dataFinal = dataExpiracaoSolicitacao = 0;
}

bool TKitPIXCalendarioRecBase::IsEmpty() const {
    return periodicidade == TKitPIXPeriodicidade::perNENHUM && IsZeroDate(dataInicial) &&
           IsZeroDate(dataFinal) && IsZeroDate(dataExpiracaoSolicitacao);
}

// Takes the base class, so the calendar of a recurrence can be copied into that of a request and
// the other way round.
void TKitPIXCalendarioRecBase::Assign(const TKitPIXCalendarioRecBase* s) {
    if (s == this) return;
    Clear();
    if (!s) return;
    periodicidade = s->periodicidade;
    dataInicial = s->dataInicial;
    dataFinal = s->dataFinal;
    dataExpiracaoSolicitacao = s->dataExpiracaoSolicitacao;
}

// The first two dates are days and the third is a moment, hence the two different helpers. An
// unset date leaves no key behind.
void TKitPIXCalendarioRecBase::DoWriteToJSon(TKitJSON& o) const {
    PoeTexto(o, "periodicidade", PeriodicidadeToText(periodicidade));
    PoeData(o, "dataInicial", dataInicial);
    PoeData(o, "dataFinal", dataFinal);
    PoeDataHora(o, "dataExpiracaoSolicitacao", dataExpiracaoSolicitacao);
}

void TKitPIXCalendarioRecBase::DoReadFromJSon(const TKitJSON& o) {
    dataInicial = json::Data(o, "dataInicial");
    dataFinal = json::Data(o, "dataFinal");
    periodicidade = Enumeracao(o, "periodicidade", TextToPeriodicidade);
    // Brings the moment back to local clock time, the reverse of PoeDataHora, so that a value read
    // and written again stays the same moment.
    dataExpiracaoSolicitacao = json::DataHoraLocal(o, "dataExpiracaoSolicitacao");
}

// ---- link to the contract ------------------------------------------------------------

void TKitPIXRecVinculo::contrato(const std::string& v) {
    if (v != fcontrato) fcontrato = Utf8Left(v, 35);
}
void TKitPIXRecVinculo::objeto(const std::string& v) {
    if (v != fobjeto) fobjeto = Utf8Left(v, 35);
}

void TKitPIXRecVinculo::Clear() {
    fcontrato.clear();
    fobjeto.clear();
    devedor_.Clear();
}

bool TKitPIXRecVinculo::IsEmpty() const {
    return fcontrato.empty() && fobjeto.empty() && devedor_.IsEmpty();
}

// Needs Clear() before the copy: when the source never made its debtor, Copiar does nothing, and a
// debtor left from earlier would otherwise stay in the target.
void TKitPIXRecVinculo::Assign(const TKitPIXRecVinculo* s) {
    if (s == this) return;
    Clear();
    if (!s) return;
    fcontrato = s->fcontrato;
    fobjeto = s->fobjeto;
    devedor_.Copiar(s->devedor_);
}

void TKitPIXRecVinculo::DoWriteToJSon(TKitJSON& o) const {
    PoeTexto(o, "contrato", fcontrato);
    PoeTexto(o, "objeto", fobjeto);
    // The object passed is that of the link itself; the debtor brings its key "devedor" along as
    // its object name.
    devedor_.Escrever(o);
}

void TKitPIXRecVinculo::DoReadFromJSon(const TKitJSON& o) {
    fcontrato = json::Texto(o, "contrato");
    fobjeto = json::Texto(o, "objeto");
    // Makes the debtor if there was none, whether or not the JSON has one, because Ler goes
    // through the accessor that creates it.
    devedor_.Ler(o);
}

// ---- values, rejection, cancellation, end -------------------------------------------

void TKitPIXRecValor::Assign(const TKitPIXRecValor* s) {
    if (s == this) return;
    Clear();
    if (!s) return;
    valorRec = s->valorRec;
    valorMinimoRecebedor = s->valorMinimoRecebedor;
}

// Each amount is decided on its own: valorRec 0 with valorMinimoRecebedor 10.00 writes only the
// second key.
void TKitPIXRecValor::DoWriteToJSon(TKitJSON& o) const {
    PoeValor(o, "valorRec", valorRec);
    PoeValor(o, "valorMinimoRecebedor", valorMinimoRecebedor);
}

void TKitPIXRecValor::DoReadFromJSon(const TKitJSON& o) {
    valorRec = json::Valor(o, "valorRec");
    valorMinimoRecebedor = json::Valor(o, "valorMinimoRecebedor");
}

// Only the setter applies the limit of 105; a description read from JSON or copied by Assign is
// taken whole.
void TKitPIXRecRejeicao::descricao(const std::string& v) {
    if (v != fdescricao) fdescricao = Utf8Left(v, 105);
}
void TKitPIXRecRejeicao::Clear() {
    codigo = TKitPIXCodRejeicao::crjNENHUM;
    fdescricao.clear();
}
bool TKitPIXRecRejeicao::IsEmpty() const {
    return codigo == TKitPIXCodRejeicao::crjNENHUM && fdescricao.empty();
}
void TKitPIXRecRejeicao::Assign(const TKitPIXRecRejeicao* s) {
    if (s == this) return;
    Clear();
    if (!s) return;
    codigo = s->codigo;
    fdescricao = s->fdescricao;
}
void TKitPIXRecRejeicao::DoWriteToJSon(TKitJSON& o) const {
    PoeTexto(o, "codigo", CodRejeicaoToText(codigo));
    PoeTexto(o, "descricao", fdescricao);
}
void TKitPIXRecRejeicao::DoReadFromJSon(const TKitJSON& o) {
    // TextToCodRejeicao has to agree with the CodRejeicaoToText used in writing, or a code would
    // not survive being read and sent again. The same holds for the other pairs of conversions
    // here.
    codigo = Enumeracao(o, "codigo", TextToCodRejeicao);
    fdescricao = json::Texto(o, "descricao");
}

void TKitPIXRecCancelamento::descricao(const std::string& v) {
    if (v != fdescricao) fdescricao = Utf8Left(v, 105);
}
void TKitPIXRecCancelamento::Clear() {
    codigo = TKitPIXCodCancelamento::cclNENHUM;
    solicitante = TKitPIXSolicitante::sttNENHUM;
    fdescricao.clear();
}
// The code, the requester or the description alone is enough to make the cancellation count as
// filled.
bool TKitPIXRecCancelamento::IsEmpty() const {
    return codigo == TKitPIXCodCancelamento::cclNENHUM &&
           solicitante == TKitPIXSolicitante::sttNENHUM && fdescricao.empty();
}
void TKitPIXRecCancelamento::Assign(const TKitPIXRecCancelamento* s) {
    if (s == this) return;
    Clear();
    if (!s) return;
    codigo = s->codigo;
    solicitante = s->solicitante;
    fdescricao = s->fdescricao;
}
void TKitPIXRecCancelamento::DoWriteToJSon(TKitJSON& o) const {
    PoeTexto(o, "codigo", CodCancelamentoToText(codigo));
    PoeTexto(o, "descricao", fdescricao);
    PoeTexto(o, "solicitante", SolicitanteToText(solicitante));
}
void TKitPIXRecCancelamento::DoReadFromJSon(const TKitJSON& o) {
    codigo = Enumeracao(o, "codigo", TextToCodCancelamento);
    fdescricao = json::Texto(o, "descricao");
    solicitante = Enumeracao(o, "solicitante", TextToSolicitante);
}

void TKitPIXRecEncerramento::Clear() {
    rejeicao_.Clear();
    cancelamento_.Clear();
}
// An end whose two parts were opened through the accessors but left blank still counts as empty.
bool TKitPIXRecEncerramento::IsEmpty() const {
    return rejeicao_.IsEmpty() && cancelamento_.IsEmpty();
}
// The parts are copied independently, so a source with only a cancellation leaves this object with
// an empty rejection.
void TKitPIXRecEncerramento::Assign(const TKitPIXRecEncerramento* s) {
    if (s == this) return;
    Clear();
    if (!s) return;
    rejeicao_.Copiar(s->rejeicao_);
    cancelamento_.Copiar(s->cancelamento_);
}
// Nothing here makes the two exclude each other: if both were made, both are handed on for
// writing.
void TKitPIXRecEncerramento::DoWriteToJSon(TKitJSON& o) const {
    rejeicao_.Escrever(o);
    cancelamento_.Escrever(o);
}
void TKitPIXRecEncerramento::DoReadFromJSon(const TKitJSON& o) {
    rejeicao_.Ler(o);
    cancelamento_.Ler(o);
}

// ---- QR data and activation ------------------------------------------------------------

void TKitPIXRecDadosJornada::Assign(const TKitPIXRecDadosJornada* s) {
    if (s == this) return;
    Clear();
    // With a null source the txid simply stays cleared by the line above.
    if (s) txid = s->txid;
}
void TKitPIXRecDadosJornada::DoWriteToJSon(TKitJSON& o) const { PoeTexto(o, "txid", txid); }
void TKitPIXRecDadosJornada::DoReadFromJSon(const TKitJSON& o) { txid = json::Texto(o, "txid"); }

void TKitPIXRecDadosQR::Clear() {
    jornada = TKitPIXJornada::jorNENHUM;
    pixCopiaECola.clear();
}
bool TKitPIXRecDadosQR::IsEmpty() const {
    return jornada == TKitPIXJornada::jorNENHUM && pixCopiaECola.empty();
}
void TKitPIXRecDadosQR::Assign(const TKitPIXRecDadosQR* s) {
    if (s == this) return;
    Clear();
    if (!s) return;
    jornada = s->jornada;
    pixCopiaECola = s->pixCopiaECola;
}
// The journey goes under "jornada" here but under "tipoJornada" in TKitPIXRecAtivacao, although
// both use the same enumeration and the same conversions.
void TKitPIXRecDadosQR::DoWriteToJSon(TKitJSON& o) const {
    PoeTexto(o, "jornada", JornadaToText(jornada));
    PoeTexto(o, "pixCopiaECola", pixCopiaECola);
}
void TKitPIXRecDadosQR::DoReadFromJSon(const TKitJSON& o) {
    jornada = Enumeracao(o, "jornada", TextToJornada);
    pixCopiaECola = json::Texto(o, "pixCopiaECola");
}

void TKitPIXRecAtivacao::Clear() {
    tipoJornada = TKitPIXJornada::jorNENHUM;
    dadosJornada_.Clear();
}
// Opening dadosJornada() without filling it does not make the activation count as filled.
bool TKitPIXRecAtivacao::IsEmpty() const {
    return tipoJornada == TKitPIXJornada::jorNENHUM && dadosJornada_.IsEmpty();
}
void TKitPIXRecAtivacao::Assign(const TKitPIXRecAtivacao* s) {
    if (s == this) return;
    Clear();
    if (!s) return;
    tipoJornada = s->tipoJornada;
    dadosJornada_.Copiar(s->dadosJornada_);
}
void TKitPIXRecAtivacao::DoWriteToJSon(TKitJSON& o) const {
    PoeTexto(o, "tipoJornada", JornadaToText(tipoJornada));
    dadosJornada_.Escrever(o);
}
// The type and the data of the journey are read separately, and neither is checked against the
// other.
void TKitPIXRecAtivacao::DoReadFromJSon(const TKitJSON& o) {
    tipoJornada = Enumeracao(o, "tipoJornada", TextToJornada);
    dadosJornada_.Ler(o);
}

// ---- recurrence ----------------------------------------------------------------

void TKitPIXRecBase::idRec(const std::string& v) {
    if (v != fidRec) fidRec = IdRecVerificado(v, IsBacen);
}

// Resets only what this class holds. Derived classes call it by its qualified name and then clear
// their own fields.
void TKitPIXRecBase::Clear() {
    fidRec.clear();
    status = TKitPIXStatusRecorrencia::strNENHUM;
    politicaRetentativa = TKitPIXRetentativa::rttNENHUM;
    valor_.Clear();
    dadosQR_.Clear();
    vinculo_.Clear();
    pagador_.Clear();
    recebedor_.Clear();
    ativacao_.Clear();
    calendario_.Clear();
    encerramento_.Clear();
    atualizacao_.Clear();
}

// Asks each holder and not the accessors, so the question makes no nested objects. It stops at the
// first thing found filled.
bool TKitPIXRecBase::IsEmpty() const {
    return fidRec.empty() && status == TKitPIXStatusRecorrencia::strNENHUM &&
           politicaRetentativa == TKitPIXRetentativa::rttNENHUM && valor_.IsEmpty() &&
           dadosQR_.IsEmpty() && vinculo_.IsEmpty() && pagador_.IsEmpty() &&
           recebedor_.IsEmpty() && ativacao_.IsEmpty() && calendario_.IsEmpty() &&
           encerramento_.IsEmpty() && atualizacao_.IsEmpty();
}

void TKitPIXRecBase::Assign(const TKitPIXRecBase* s) {
    if (s == this) return;
    // Qualified to keep the virtual call from reaching the Clear() of a derived class. Derived
    // Assign methods call this one for the shared part and look after their own fields themselves.
    TKitPIXRecBase::Clear();
    if (!s) return;
    fidRec = s->fidRec;
    status = s->status;
    politicaRetentativa = s->politicaRetentativa;
    // From here on only parts that the source has made are copied; the rest stay cleared or
    // unmade.
    valor_.Copiar(s->valor_);
    dadosQR_.Copiar(s->dadosQR_);
    vinculo_.Copiar(s->vinculo_);
    pagador_.Copiar(s->pagador_);
    recebedor_.Copiar(s->recebedor_);
    ativacao_.Copiar(s->ativacao_);
    calendario_.Copiar(s->calendario_);
    encerramento_.Copiar(s->encerramento_);
    atualizacao_.Copiar(s->atualizacao_);
}

// Null or a schema that is not a recurrence fails the cast and leaves this object unchanged.
void TKitPIXRecBase::AssignSchema(const TKitPIXSchema* source) {
    if (auto s = dynamic_cast<const TKitPIXRecBase*>(source)) TKitPIXRecBase::Assign(s);
}

void TKitPIXRecBase::DoWriteToJSon(TKitJSON& o) const {
    PoeTexto(o, "idRec", fidRec);
    PoeTexto(o, "status", StatusRecorrenciaToText(status));
    PoeTexto(o, "politicaRetentativa", RetentativaToText(politicaRetentativa));
    // Each holder writes only if its part was made, so a body built by hand carries just the
    // blocks that were touched.
    valor_.Escrever(o);
    dadosQR_.Escrever(o);
    vinculo_.Escrever(o);
    pagador_.Escrever(o);
    recebedor_.Escrever(o);
    ativacao_.Escrever(o);
    calendario_.Escrever(o);
    encerramento_.Escrever(o);
    atualizacao_.Escrever(o);
}

void TKitPIXRecBase::DoReadFromJSon(const TKitJSON& o) {
    // Stored as received, past the trimming and the check of the setter, even with IsBacen set.
    fidRec = json::Texto(o, "idRec");
    status = Enumeracao(o, "status", TextToStatusRecorrencia);
    politicaRetentativa = Enumeracao(o, "politicaRetentativa", TextToRetentativa);
    // Ler makes its part, so after a complete read all nine exist, filled or not, and a later
    // write hands every one of them to WriteToJSon.
    valor_.Ler(o);
    dadosQR_.Ler(o);
    vinculo_.Ler(o);
    pagador_.Ler(o);
    recebedor_.Ler(o);
    ativacao_.Ler(o);
    calendario_.Ler(o);
    encerramento_.Ler(o);
    atualizacao_.Ler(o);
}

void TKitPIXRecCompleta::Clear() {
    TKitPIXRecBase::Clear();
    loc_.Clear();
    solicitacao_.Clear();
}

bool TKitPIXRecCompleta::IsEmpty() const {
    return TKitPIXRecBase::IsEmpty() && loc_.IsEmpty() && solicitacao_.IsEmpty();
}

// The base call clears and copies the shared part, and with null only clears it. It does not reach
// loc_ and solicitacao_, which is why they are cleared here before the null test.
void TKitPIXRecCompleta::Assign(const TKitPIXRecCompleta* s) {
    if (s == this) return;
    TKitPIXRecBase::Assign(s);
    loc_.Clear();
    solicitacao_.Clear();
    if (!s) return;
    loc_.Copiar(s->loc_);
    solicitacao_.Copiar(s->solicitacao_);
}

// A full recurrence is copied whole. From another kind of recurrence only the shared part can be
// taken, and loc_ and solicitacao_ then keep what they held.
void TKitPIXRecCompleta::AssignSchema(const TKitPIXSchema* source) {
    if (auto s = dynamic_cast<const TKitPIXRecCompleta*>(source)) Assign(s);
    else TKitPIXRecBase::AssignSchema(source);
}

void TKitPIXRecCompleta::DoWriteToJSon(TKitJSON& o) const {
    TKitPIXRecBase::DoWriteToJSon(o);
    loc_.Escrever(o);
    solicitacao_.Escrever(o);
}

// Unlike the shared parts, these two are read only if their key is present. Without the key the
// holder is left alone: a part never made stays unmade, and one made earlier keeps its content.
void TKitPIXRecCompleta::DoReadFromJSon(const TKitJSON& o) {
    TKitPIXRecBase::DoReadFromJSon(o);
    // Read whenever the answer has them, made or not before.
    if (o.contains("loc")) loc_.Ler(o);
    if (o.contains("solicitacao")) solicitacao_.Ler(o);
}

void TKitPIXRecSolicitadaBase::Clear() {
    TKitPIXRecBase::Clear();
    loc = 0;
}

// An id of 0 stands for no location, here and in the writer.
bool TKitPIXRecSolicitadaBase::IsEmpty() const { return TKitPIXRecBase::IsEmpty() && loc == 0; }

void TKitPIXRecSolicitadaBase::Assign(const TKitPIXRecSolicitadaBase* s) {
    if (s == this) return;
    TKitPIXRecBase::Assign(s);
    // For null the base call has already cleared the shared part, and the id follows with 0.
    loc = s ? s->loc : 0;
}

void TKitPIXRecSolicitadaBase::DoWriteToJSon(TKitJSON& o) const {
    TKitPIXRecBase::DoWriteToJSon(o);
    // Here the key "loc" carries a bare number, while in TKitPIXRecCompleta it carries an object.
    // The two classes therefore cannot read each other's location.
    if (loc != 0) json::Poe(o, "loc", loc);
}

void TKitPIXRecSolicitadaBase::DoReadFromJSon(const TKitJSON& o) {
    TKitPIXRecBase::DoReadFromJSon(o);
    loc = json::Inteiro64(o, "loc");
}

// ---- recurrence request ---------------------------------------------------------

void TKitPIXSolicitacaoRecBase::idRec(const std::string& v) {
    if (v != fidRec) fidRec = IdRecVerificado(v, IsBacen);
}

// Takes the steps of IdRecVerificado with the check for request ids in place of the one for
// recurrence ids. The field is assigned last, so an exception from the check keeps the former id.
void TKitPIXSolicitacaoRecBase::idSolicRec(const std::string& v) {
    if (v == fidSolicRec) return;
    const std::string t = Trim(v);
    if (!t.empty() && IsBacen) Falhar(VerificarIdSolicRec(t));
    fidSolicRec = t;
}

void TKitPIXSolicitacaoRecBase::Clear() {
    fidRec.clear();
    fidSolicRec.clear();
    status = TKitPIXStatusSolicitacaoRecorrencia::ssrNENHUM;
    atualizacao_.Clear();
    calendario_.Clear();
    destinatario_.Clear();
    recPayload_.Clear();
}

bool TKitPIXSolicitacaoRecBase::IsEmpty() const {
    return fidRec.empty() && fidSolicRec.empty() &&
           status == TKitPIXStatusSolicitacaoRecorrencia::ssrNENHUM && atualizacao_.IsEmpty() &&
           calendario_.IsEmpty() && destinatario_.IsEmpty() && recPayload_.IsEmpty();
}

void TKitPIXSolicitacaoRecBase::Assign(const TKitPIXSolicitacaoRecBase* s) {
    if (s == this) return;
    // The virtual call is harmless here because the classes derived from this one add no fields
    // and do not override Clear().
    Clear();
    if (!s) return;
    fidRec = s->fidRec;
    fidSolicRec = s->fidSolicRec;
    status = s->status;
    atualizacao_.Copiar(s->atualizacao_);
    calendario_.Copiar(s->calendario_);
    destinatario_.Copiar(s->destinatario_);
    // Copies the nested recurrence with its own parts through TKitPIXRecBase::Assign.
    recPayload_.Copiar(s->recPayload_);
}

void TKitPIXSolicitacaoRecBase::DoWriteToJSon(TKitJSON& o) const {
    PoeTexto(o, "idRec", fidRec);
    PoeTexto(o, "idSolicRec", fidSolicRec);
    PoeTexto(o, "status", StatusSolicitacaoRecorrenciaToText(status));
    // Goes out as "atualizacoes", the name given to the holder, and not under the singular of the
    // member.
    atualizacao_.Escrever(o);
    calendario_.Escrever(o);
    destinatario_.Escrever(o);
    recPayload_.Escrever(o);
}

void TKitPIXSolicitacaoRecBase::DoReadFromJSon(const TKitJSON& o) {
    // Both ids are stored as received, without the trimming and checks of their setters.
    fidRec = json::Texto(o, "idRec");
    fidSolicRec = json::Texto(o, "idSolicRec");
    status = Enumeracao(o, "status", TextToStatusSolicitacaoRecorrencia);
    atualizacao_.Ler(o);
    calendario_.Ler(o);
    destinatario_.Ler(o);
    recPayload_.Ler(o);
}

// ---- consultation of recurrences --------------------------------------------------

void TKitPIXRecConsultaParametros::cpf(const std::string& v) { ComTamanho(fcpf, v, "CPF", 11); }
void TKitPIXRecConsultaParametros::cnpj(const std::string& v) { ComTamanho(fcnpj, v, "CNPJ", 14); }

void TKitPIXRecConsultaParametros::Clear() {
    inicio = fim = 0;
    locationPresente = false;
    fcpf.clear();
    fcnpj.clear();
    recebedor_.Clear();
    paginacao_.Clear();
}

// A period, the flag or the paging alone is enough to make the parameters count as filled.
bool TKitPIXRecConsultaParametros::IsEmpty() const {
    return IsZeroDate(inicio) && IsZeroDate(fim) && !locationPresente && fcpf.empty() &&
           fcnpj.empty() && recebedor_.IsEmpty() && paginacao_.IsEmpty();
}

void TKitPIXRecConsultaParametros::Assign(const TKitPIXRecConsultaParametros* s) {
    if (s == this) return;
    Clear();
    if (!s) return;
    inicio = s->inicio;
    fim = s->fim;
    locationPresente = s->locationPresente;
    fcpf = s->fcpf;
    fcnpj = s->fcnpj;
    recebedor_.Copiar(s->recebedor_);
    paginacao_.Copiar(s->paginacao_);
}

void TKitPIXRecConsultaParametros::DoWriteToJSon(TKitJSON& o) const {
    PoeDataHora(o, "inicio", inicio);
    PoeDataHora(o, "fim", fim);
    // Only true is written. In the JSON, a flag set to false and one never set look the same.
    if (locationPresente) json::Poe(o, "locationPresente", true);
    PoeTexto(o, "cpf", fcpf);
    PoeTexto(o, "cnpj", fcnpj);
    recebedor_.Escrever(o);
    paginacao_.Escrever(o);
}

void TKitPIXRecConsultaParametros::DoReadFromJSon(const TKitJSON& o) {
    // Both ends of the period come back in local clock time, as the writer expects to find them.
    inicio = json::DataHoraLocal(o, "inicio");
    fim = json::DataHoraLocal(o, "fim");
    locationPresente = json::Booleano(o, "locationPresente");
    fcpf = json::Texto(o, "cpf");
    fcnpj = json::Texto(o, "cnpj");
    recebedor_.Ler(o);
    paginacao_.Ler(o);
}

void TKitPIXRecsConsultadas::Clear() {
    parametros_.Clear();
    recs_.Clear();
}
bool TKitPIXRecsConsultadas::IsEmpty() const { return parametros_.IsEmpty() && recs_.IsEmpty(); }
void TKitPIXRecsConsultadas::Assign(const TKitPIXRecsConsultadas* s) {
    if (s == this) return;
    Clear();
    if (!s) return;
    parametros_.Copiar(s->parametros_);
    // The list is copied by whichever form of Assign its class offers; CopiarDe in the holder
    // picks it.
    recs_.Copiar(s->recs_);
}
void TKitPIXRecsConsultadas::DoWriteToJSon(TKitJSON& o) const {
    parametros_.Escrever(o);
    recs_.Escrever(o);
}
// Makes both parts, so parametros() and recs() return existing objects after a read.
void TKitPIXRecsConsultadas::DoReadFromJSon(const TKitJSON& o) {
    parametros_.Ler(o);
    recs_.Ler(o);
}

// ---- consultation of recurrence locations ---------------------------------------------

void TKitPIXLocRecConsultaParametros::Clear() {
    inicio = fim = 0;
    idRecPresente = false;
    recebedor_.Clear();
    paginacao_.Clear();
}

bool TKitPIXLocRecConsultaParametros::IsEmpty() const {
    return IsZeroDate(inicio) && IsZeroDate(fim) && !idRecPresente && recebedor_.IsEmpty() &&
           paginacao_.IsEmpty();
}

void TKitPIXLocRecConsultaParametros::Assign(const TKitPIXLocRecConsultaParametros* s) {
    if (s == this) return;
    Clear();
    if (!s) return;
    inicio = s->inicio;
    fim = s->fim;
    idRecPresente = s->idRecPresente;
    recebedor_.Copiar(s->recebedor_);
    paginacao_.Copiar(s->paginacao_);
}

// The period and the flag are written without a test, so idRecPresente set to false goes out as an
// explicit false. TKitPIXRecConsultaParametros leaves out its flag in that case, and its dates
// when they are zero.
void TKitPIXLocRecConsultaParametros::DoWriteToJSon(TKitJSON& o) const {
    json::Poe(o, "inicio", DataHoraUtcParaTexto(inicio));
    json::Poe(o, "fim", DataHoraUtcParaTexto(fim));
    json::Poe(o, "idRecPresente", idRecPresente);
    recebedor_.Escrever(o);
    paginacao_.Escrever(o);
}

void TKitPIXLocRecConsultaParametros::DoReadFromJSon(const TKitJSON& o) {
    inicio = json::DataHoraLocal(o, "inicio");
    fim = json::DataHoraLocal(o, "fim");
    idRecPresente = json::Booleano(o, "idRecPresente");
    recebedor_.Ler(o);
    paginacao_.Ler(o);
}

// The methods of this answer work as in TKitPIXRecsConsultadas, with a list of locations in place
// of the recurrences.
void TKitPIXRecLocConsultadas::Clear() {
    parametros_.Clear();
    loc_.Clear();
}
bool TKitPIXRecLocConsultadas::IsEmpty() const { return parametros_.IsEmpty() && loc_.IsEmpty(); }
void TKitPIXRecLocConsultadas::Assign(const TKitPIXRecLocConsultadas* s) {
    if (s == this) return;
    Clear();
    if (!s) return;
    parametros_.Copiar(s->parametros_);
    loc_.Copiar(s->loc_);
}
void TKitPIXRecLocConsultadas::DoWriteToJSon(TKitJSON& o) const {
    parametros_.Escrever(o);
    loc_.Escrever(o);
}
void TKitPIXRecLocConsultadas::DoReadFromJSon(const TKitJSON& o) {
    parametros_.Ler(o);
    loc_.Ler(o);
}

}  // namespace pdv::pix
