/*
 * Resets, tests, copies and converts due-date charges between objects and JSON. A charge delegates
 * to its nested blocks, and a derived form runs the base version first and then handles only what
 * it adds. The same fields are therefore listed in Clear, IsEmpty, Assign, DoWriteToJSon and
 * DoReadFromJSon, and a new field must be added to each of them or it will be lost in one
 * direction. Reading stores straight into the private fields, while values set by the program pass
 * through the setters.
 */
#include "pix/schemas/KitPIXSchemasCobV.h"

#include "platform/kit/KitStr.h"

namespace pdv::pix {

// ---- calendar ----------------------------------------------------------------

void TKitPIXCalendarioCobVBase::Clear() {
    criacao = 0;
    criacao_Bias = 0;
    fdataDeVencimento = 0;
    validadeAposVencimento = 0;
}

// Empty only when all four fields are at their Clear values; an offset in criacao_Bias alone
// already makes the calendar count as filled.
bool TKitPIXCalendarioCobVBase::IsEmpty() const {
    return IsZeroDate(criacao) && criacao_Bias == 0 && IsZeroDate(fdataDeVencimento) &&
           validadeAposVencimento == 0;
}

void TKitPIXCalendarioCobVBase::Assign(const TKitPIXCalendarioCobVBase& s) {
    criacao = s.criacao;
    criacao_Bias = s.criacao_Bias;
    fdataDeVencimento = s.fdataDeVencimento;
    validadeAposVencimento = s.validadeAposVencimento;
}

void TKitPIXCalendarioCobVBase::DoWriteToJSon(TKitJSON& o) const {
    // The instant is written together with its offset, so criacao and criacao_Bias have to be kept
    // as a pair.
    if (criacao > 0) json::Poe(o, "criacao", DataHoraComFusoParaTexto(criacao, criacao_Bias));
    if (fdataDeVencimento > 0) json::Poe(o, "dataDeVencimento", DataParaTexto(fdataDeVencimento));
    // The test is >= 0 because zero is a real value here: 0 is written as 0, while -1 leaves the
    // key out.
    if (validadeAposVencimento >= 0) json::Poe(o, "validadeAposVencimento", validadeAposVencimento);
}

void TKitPIXCalendarioCobVBase::DoReadFromJSon(const TKitJSON& o) {
    fdataDeVencimento = json::Data(o, "dataDeVencimento");
    validadeAposVencimento = json::Inteiro(o, "validadeAposVencimento");
    // The offset comes back through the pointer, so the time can later be written with the same
    // offset it was read with.
    criacao = json::DataHora(o, "criacao", &criacao_Bias);
}

// ---- rule blocks ----------------------------------------------------------------

void TKitPIXModalidadeValor::DoWriteToJSon(TKitJSON& o) const {
    // Code and value are tested separately, so a block with only one of them set writes just that
    // one.
    if (modalidade != 0) json::Poe(o, "modalidade", modalidade);
    // Zero and negative values are both left out.
    if (valorPerc.raw() > 0) json::Poe(o, "valorPerc", ValorPixParaTexto(valorPerc));
}

void TKitPIXModalidadeValor::DoReadFromJSon(const TKitJSON& o) {
    modalidade = json::Inteiro(o, "modalidade");
    valorPerc = json::Valor(o, "valorPerc");
}

void TKitPIXDescontoDataFixa::AssignSchema(const TKitPIXSchema* source) {
    // A source of another type gives a null pointer from dynamic_cast, and the item then stays as
    // it was, without an error.
    if (auto s = dynamic_cast<const TKitPIXDescontoDataFixa*>(source)) {
        fdata = s->fdata;
        valorPerc = s->valorPerc;
    }
}

void TKitPIXDescontoDataFixa::DoWriteToJSon(TKitJSON& o) const {
    // Both keys are written without a test, because a fixed-date discount needs its date and its
    // value together.
    json::Poe(o, "data", DataParaTexto(fdata));
    json::Poe(o, "valorPerc", ValorPixParaTexto(valorPerc));
}

void TKitPIXDescontoDataFixa::DoReadFromJSon(const TKitJSON& o) {
    fdata = json::Data(o, "data");
    valorPerc = json::Valor(o, "valorPerc");
}

int TKitPIXDescontosDataFixa::Add(std::unique_ptr<TKitPIXDescontoDataFixa> item) {
    // Checked before adding: with 3 items in the list the fourth call throws and the list is
    // unchanged. The item was passed by value, so the rejected discount is destroyed with the
    // parameter.
    if (Count() >= 3) throw EKitPixException("Limite de descontoDataFixa atingido (3)");
    // The class name in front is needed; a plain Add would call this override again without end.
    return TKitPIXSchemaArrayOf::Add(std::move(item));
}

void TKitPIXDesconto::Clear() {
    modalidade = 0;
    valorPerc = Currency();
    descontosDataFixa.Clear();
}

// The list counts too, so a discount that so far has only dated entries is not dropped as empty.
bool TKitPIXDesconto::IsEmpty() const {
    return valorPerc.isZero() && modalidade == 0 && descontosDataFixa.IsEmpty();
}

void TKitPIXDesconto::Assign(const TKitPIXDesconto& s) {
    modalidade = s.modalidade;
    valorPerc = s.valorPerc;
    // The entries are copied by the list itself; the two plain fields above need only an
    // assignment.
    descontosDataFixa.Assign(s.descontosDataFixa);
}

// Fixed-date modalities (1, 2) carry the list, the others a value: the same
// split on reading and writing, so any code read is written back as read.
void TKitPIXDesconto::DoWriteToJSon(TKitJSON& o) const {
    // Code 0 means no discount: even with valorPerc at 5.00 nothing is written.
    if (modalidade == 0) return;
    json::Poe(o, "modalidade", modalidade);
    // With code 2 the list is written and valorPerc is ignored; with code 3, or an unknown 9,
    // valorPerc is written and the list is ignored.
    if (modalidade >= 3) json::Poe(o, "valorPerc", ValorPixParaTexto(valorPerc));
    else descontosDataFixa.WriteToJSon(o);
}

void TKitPIXDesconto::DoReadFromJSon(const TKitJSON& o) {
    // Must be read first, since the code decides which of the two shapes is looked for next.
    modalidade = json::Inteiro(o, "modalidade");
    if (modalidade >= 3) valorPerc = json::Valor(o, "valorPerc");
    else descontosDataFixa.ReadFromJSon(o);
}

void TKitPIXCobVValor::Clear() {
    abatimento.Clear();
    desconto.Clear();
    juros.Clear();
    multa.Clear();
    original = Currency();
}

bool TKitPIXCobVValor::IsEmpty() const {
    // The amount alone is not decisive: a block with a zero original but a fine or interest rule
    // still counts as filled.
    return original.isZero() && abatimento.IsEmpty() && desconto.IsEmpty() && juros.IsEmpty() &&
           multa.IsEmpty();
}

void TKitPIXCobVValor::Assign(const TKitPIXCobVValor& s) {
    abatimento.Assign(s.abatimento);
    desconto.Assign(s.desconto);
    juros.Assign(s.juros);
    multa.Assign(s.multa);
    original = s.original;
}

void TKitPIXCobVValor::DoWriteToJSon(TKitJSON& o) const {
    // Written even when zero, unlike the values of the rule blocks, which are left out in that
    // case.
    json::Poe(o, "original", ValorPixParaTexto(original));
    abatimento.WriteToJSon(o);
    desconto.WriteToJSon(o);
    juros.WriteToJSon(o);
    multa.WriteToJSon(o);
}

void TKitPIXCobVValor::DoReadFromJSon(const TKitJSON& o) {
    original = json::Valor(o, "original");
    abatimento.ReadFromJSon(o);
    desconto.ReadFromJSon(o);
    juros.ReadFromJSon(o);
    multa.ReadFromJSon(o);
}

// ---- requests ----------------------------------------------------------------

void TKitPIXCobVSolicitada::Clear() {
    // The base call covers the fields shared with other charge types; without it they would
    // survive a Clear.
    TKitPIXCobBaseCopiaCola::Clear();
    calendario.Clear();
    devedor.Clear();
    loc.Clear();
    valor.Clear();
}

bool TKitPIXCobVSolicitada::IsEmpty() const {
    return TKitPIXCobBaseCopiaCola::IsEmpty() && calendario.IsEmpty() && devedor.IsEmpty() &&
           loc.IsEmpty() && valor.IsEmpty();
}

void TKitPIXCobVSolicitada::Assign(const TKitPIXCobVSolicitada& s) {
    // The qualified call copies the base part of the source; only the blocks declared by this
    // class remain to be copied below.
    TKitPIXCobBaseCopiaCola::Assign(s);
    calendario.Assign(s.calendario);
    devedor.Assign(s.devedor);
    loc.Assign(s.loc);
    valor.Assign(s.valor);
}

void TKitPIXCobVSolicitada::DoWriteToJSon(TKitJSON& o) const {
    // Named explicitly so that the base body runs on the same JSON object, putting shared and own
    // keys side by side at one level.
    TKitPIXCobBaseCopiaCola::DoWriteToJSon(o);
    calendario.WriteToJSon(o);
    devedor.WriteToJSon(o);
    loc.WriteToJSon(o);
    valor.WriteToJSon(o);
}

void TKitPIXCobVSolicitada::DoReadFromJSon(const TKitJSON& o) {
    // Mirrors the writer: the base takes its keys from the same object, then each block looks for
    // its own.
    TKitPIXCobBaseCopiaCola::DoReadFromJSon(o);
    calendario.ReadFromJSon(o);
    devedor.ReadFromJSon(o);
    loc.ReadFromJSon(o);
    valor.ReadFromJSon(o);
}

void TKitPIXCobVRevisada::Clear() {
    TKitPIXCobVSolicitada::Clear();
    status = TKitPIXStatusCobranca::stcNENHUM;
}

bool TKitPIXCobVRevisada::IsEmpty() const {
    // The status takes part in the test, so a revision that changes nothing but the status is
    // still a filled request.
    return TKitPIXCobVSolicitada::IsEmpty() && status == TKitPIXStatusCobranca::stcNENHUM;
}

void TKitPIXCobVRevisada::DoWriteToJSon(TKitJSON& o) const {
    TKitPIXCobVSolicitada::DoWriteToJSon(o);
    // An unset status leaves the key out, so a revision of other fields says nothing about the
    // status.
    if (status != TKitPIXStatusCobranca::stcNENHUM) json::Poe(o, "status", StatusCobrancaToText(status));
}

void TKitPIXCobVRevisada::DoReadFromJSon(const TKitJSON& o) {
    TKitPIXCobVSolicitada::DoReadFromJSon(o);
    status = TextToStatusCobranca(json::Texto(o, "status"));
}

// ---- answers ----------------------------------------------------------------

void TKitPIXCobVGerada::txId(const std::string& v) {
    // Compared before trimming: setting the current id again skips the check, while the same id
    // with spaces around it goes through trim and check and ends up as the same text.
    if (v == ftxId) return;
    const std::string t = Trim(v);
    // Text that is blank after trimming skips the check and clears the id, with or without
    // IsBacen.
    if (!t.empty() && IsBacen) {
        const std::string m = VerificarTxId(t, 35, 26);
        // VerificarTxId reports through its text, and an empty one means accepted. The throw comes
        // before the assignment, so a rejected id leaves the old one in place.
        if (!m.empty()) throw EKitPixException(m);
    }
    ftxId = t;
}

void TKitPIXCobVGerada::Clear() {
    TKitPIXCobBaseCopiaCola::Clear();
    calendario.Clear();
    devedor.Clear();
    recebedor.Clear();
    loc.Clear();
    valor.Clear();
    status = TKitPIXStatusCobranca::stcNENHUM;
    ftxId.clear();
    // The revision restarts at 0, the same value a new object has and the one IsEmpty looks for.
    frevisao = 0;
}

bool TKitPIXCobVGerada::IsEmpty() const {
    return TKitPIXCobBaseCopiaCola::IsEmpty() && frevisao == 0 &&
           status == TKitPIXStatusCobranca::stcNENHUM && ftxId.empty() && calendario.IsEmpty() &&
           devedor.IsEmpty() && recebedor.IsEmpty() && loc.IsEmpty() && valor.IsEmpty();
}

void TKitPIXCobVGerada::Assign(const TKitPIXCobVGerada& s) {
    // Base part first, then the blocks, then the plain fields. The private id and revision are
    // copied directly, so an id already accepted is not checked again.
    TKitPIXCobBaseCopiaCola::Assign(s);
    calendario.Assign(s.calendario);
    devedor.Assign(s.devedor);
    recebedor.Assign(s.recebedor);
    loc.Assign(s.loc);
    valor.Assign(s.valor);
    status = s.status;
    ftxId = s.ftxId;
    frevisao = s.frevisao;
}

void TKitPIXCobVGerada::DoWriteToJSon(TKitJSON& o) const {
    TKitPIXCobBaseCopiaCola::DoWriteToJSon(o);
    calendario.WriteToJSon(o);
    devedor.WriteToJSon(o);
    recebedor.WriteToJSon(o);
    loc.WriteToJSon(o);
    valor.WriteToJSon(o);
    // These three keys are written without a test, unlike the status of a revision request, which
    // is left out when unset.
    json::Poe(o, "txid", ftxId);
    json::Poe(o, "revisao", frevisao);
    json::Poe(o, "status", StatusCobrancaToText(status));
}

void TKitPIXCobVGerada::DoReadFromJSon(const TKitJSON& o) {
    TKitPIXCobBaseCopiaCola::DoReadFromJSon(o);
    calendario.ReadFromJSon(o);
    devedor.ReadFromJSon(o);
    recebedor.ReadFromJSon(o);
    loc.ReadFromJSon(o);
    valor.ReadFromJSon(o);
    // Stored without the setter's trim and check, so the id stays as the JSON reader returned it
    // and an unusual id does not make the whole answer fail.
    ftxId = json::Texto(o, "txid");
    frevisao = json::Inteiro(o, "revisao");
    status = TextToStatusCobranca(json::Texto(o, "status"));
}

void TKitPIXCobVCompleta::Clear() {
    TKitPIXCobVGerada::Clear();
    pix.Clear();
}

// A charge that has received no payment yet is not empty, because the generated part also has to
// be empty.
bool TKitPIXCobVCompleta::IsEmpty() const { return TKitPIXCobVGerada::IsEmpty() && pix.IsEmpty(); }

void TKitPIXCobVCompleta::Assign(const TKitPIXCobVCompleta& s) {
    // Copies everything except the payments, which only this form has.
    TKitPIXCobVGerada::Assign(s);
    pix.Assign(s.pix);
}

void TKitPIXCobVCompleta::AssignSchema(const TKitPIXSchema* source) {
    // With the concrete type known, this picks the Assign of the complete charge and so includes
    // the payments. A source of another type is ignored.
    if (auto s = dynamic_cast<const TKitPIXCobVCompleta*>(source)) Assign(*s);
}

void TKitPIXCobVCompleta::DoWriteToJSon(TKitJSON& o) const {
    TKitPIXCobVGerada::DoWriteToJSon(o);
    pix.WriteToJSon(o);
}

void TKitPIXCobVCompleta::DoReadFromJSon(const TKitJSON& o) {
    // The charge data is read first and the payments are then taken from the same JSON object, not
    // from a nested one.
    TKitPIXCobVGerada::DoReadFromJSon(o);
    pix.ReadFromJSon(o);
}

}  // namespace pdv::pix
