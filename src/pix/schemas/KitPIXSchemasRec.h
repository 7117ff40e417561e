/*
 * Declares each body as a class over TKitPIXSchema with one common contract: clear, test for
 * emptiness, assign, write and read. Fields with a length limit or a check are private behind
 * setters, the others are public. Zero dates, zero amounts, empty texts and the NENHUM values
 * stand for not set. Nested bodies hang in TKitPIXAoAcessar holders, so a recurrence holds a link,
 * the link holds a debtor, and each level passes calls on to the next. Several classes only
 * inherit constructors, which gives a body its own type with unchanged fields and keys.
 */
#pragma once
// Automatic PIX ("Pix Automático") bodies of the API Pix: the blocks of a
// recurrence (participants, status histories, calendar, link to the
// contract, values, end, QR data, activation), the recurrence itself ("rec"),
// the recurrence request ("solicrec") and the answers of the consultations of
// recurrences and of recurrence locations ("locrec").
//
// Nested objects of these bodies are made on first access: writing skips the
// ones never made, reading makes them.

#include <memory>

#include "pix/schemas/KitPIXBase.h"
#include "pix/schemas/KitPIXSchemasCalendario.h"

namespace pdv::pix {

// A nested object (or list) made the first time it is asked for.
template <class T>
class TKitPIXAoAcessar {
public:
    // The name is kept as a bare pointer and used only when the part is made, so the text has to
    // outlive the holder. The holders below are given string literals.
    explicit TKitPIXAoAcessar(const char* nome) : nome_(nome) {}
    // Makes the part on the first call and returns the same object from then on. Merely asking for
    // a part therefore changes the body: Escrever will hand it to WriteToJSon even if nothing was
    // set in it.
    T& operator()() {
        if (!p_) p_ = std::make_unique<T>(nome_);
        return *p_;
    }
    // Looks without making anything: null until the part has been asked for, read or copied in.
    // The holder keeps ownership of the object.
    const T* Existente() const { return p_.get(); }
    // Empties the part but does not release it, so references handed out earlier stay valid. A
    // cleared part still counts as made when the body is written.
    void Clear() {
        if (p_) p_->Clear();
    }
    // A part never made and a part made but blank give the same answer, and the test itself makes
    // nothing.
    bool IsEmpty() const { return !p_ || p_->IsEmpty(); }
    void Escrever(TKitJSON& o) const {
        if (p_) p_->WriteToJSon(o);
    }
    // Goes through the accessor, so the part exists afterwards whatever the JSON contains. A
    // caller that does not want this tests for the key first, as TKitPIXRecCompleta does.
    void Ler(const TKitJSON& o) { (*this)().ReadFromJSon(o); }
    // Copies a source part that exists; the target was cleared before.
    void Copiar(const TKitPIXAoAcessar& s) {
        // A source without the part leaves the target untouched, so content from earlier would
        // survive if the caller had not cleared it. The copy goes into the existing object and
        // does not replace it, which keeps references to it valid.
        if (s.p_) CopiarDe((*this)(), *s.p_);
    }

private:
    // The return type lets the compiler choose by the form of Assign in the part: this overload
    // drops out unless Assign accepts a pointer, as it does in the bodies declared below.
    template <class U>
    static auto CopiarDe(U& alvo, const U& fonte) -> decltype(alvo.Assign(&fonte), void()) {
        alvo.Assign(&fonte);
    }
    // Serves parts whose Assign takes a reference. The pack Nada stays empty and only makes this
    // overload the less specialised one, so a type offering both forms gets the pointer version
    // and the call is not ambiguous.
    template <class U, class... Nada>
    static auto CopiarDe(U& alvo, const U& fonte, Nada...) -> decltype(alvo.Assign(fonte), void()) {
        alvo.Assign(fonte);
    }
    const char* nome_;
    // The unique_ptr makes the holder non-copyable, and with it each body that has one. Bodies are
    // copied with Assign, which goes through Copiar.
    std::unique_ptr<T> p_;
};

// ---- participants ------------------------------------------------------------

class TKitPIXRecParticipante : public TKitPIXSchema {
public:
    explicit TKitPIXRecParticipante(std::string objectName = {})
        : TKitPIXSchema(std::move(objectName)) {}
    // Exactly 14, 11, 7 and 8 characters, checked on every assignment.
    const std::string& cpf() const { return fcpf; }
    // Takes 11 characters; cnpj takes 14, codMun 7 and ispbParticipante 8. Any other length throws
    // EKitPixException and keeps the old value.
    void cpf(const std::string& v);
    const std::string& cnpj() const { return fcnpj; }
    void cnpj(const std::string& v);
    const std::string& codMun() const { return fcodMun; }
    void codMun(const std::string& v);
    const std::string& ispbParticipante() const { return fispbParticipante; }
    void ispbParticipante(const std::string& v);
    // Cut to 140, 60, 4 and 20 characters.
    const std::string& nome() const { return fnome; }
    // This and the next three setters shorten a long text silently, so the getter has to be read
    // back when it matters what was kept.
    void nome(const std::string& v);
    const std::string& convenio() const { return fconvenio; }
    void convenio(const std::string& v);
    const std::string& agencia() const { return fagencia; }
    void agencia(const std::string& v);
    const std::string& conta() const { return fconta; }
    void conta(const std::string& v);
    TKitPIXTipoConta tipoConta = TKitPIXTipoConta::ptcNENHUM;

    void Clear() override;
    bool IsEmpty() const override;
    // Works for the whole family, since the derived participants add no fields.
    virtual void Assign(const TKitPIXRecParticipante* s);
    void AssignSchema(const TKitPIXSchema* source) override;
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;

private:
    // Assign and DoReadFromJSon write these directly; the length rules hold only for values that
    // came through the setters.
    std::string fcpf, fcnpj, fnome, fconvenio, fcodMun, fispbParticipante, fagencia, fconta;
};

// The participant classes from here on add only a type, so that a payer cannot be passed where a
// receiver is expected.
class TKitPIXRecDevedor : public TKitPIXRecParticipante {
    using TKitPIXRecParticipante::TKitPIXRecParticipante;
};
class TKitPIXRecRecebedor : public TKitPIXRecParticipante {
    using TKitPIXRecParticipante::TKitPIXRecParticipante;
};
class TKitPIXRecSolicRecebedor : public TKitPIXRecParticipante {
    using TKitPIXRecParticipante::TKitPIXRecParticipante;
};
class TKitPIXRecPagador : public TKitPIXRecParticipante {
    using TKitPIXRecParticipante::TKitPIXRecParticipante;
};
class TKitPIXRecDestinatario : public TKitPIXRecParticipante {
    using TKitPIXRecParticipante::TKitPIXRecParticipante;
};
class TKitPIXCobRRecebedor : public TKitPIXRecParticipante {
    using TKitPIXRecParticipante::TKitPIXRecParticipante;
};

// ---- status histories ----------------------------------------------------------

// One status change: the status and when it happened ("data", local clock
// time, sent in UTC).
template <class E, std::string (*ParaTexto)(E), E (*DeTexto)(std::string_view)>
class TKitPIXAtualizacaoDe : public TKitPIXSchema {
public:
    explicit TKitPIXAtualizacaoDe(std::string objectName = {})
        : TKitPIXSchema(std::move(objectName)) {}
    // The value 0 of the enumeration is the mark for no status, so an enumeration used with this
    // template has to keep 0 free for that.
    E status = E(0);
    TDateTime data = 0;

    void Clear() override {
        status = E(0);
        data = 0;
    }
    bool IsEmpty() const override { return status == E(0) && IsZeroDate(data); }
    // Takes the same instantiation only, so the status is copied without any conversion between
    // enumerations.
    void Assign(const TKitPIXAtualizacaoDe* s) {
        if (s == this) return;
        Clear();
        if (!s) return;
        status = s->status;
        data = s->data;
    }
    void AssignSchema(const TKitPIXSchema* source) override {
        // The cast asks for this very instantiation. A status change of a recurrence is therefore
        // not taken over by one of a charge, although both have the same two fields.
        if (auto s = dynamic_cast<const TKitPIXAtualizacaoDe*>(source)) Assign(s);
    }
    void DoWriteToJSon(TKitJSON& o) const override {
        // ParaTexto is called only for a real status; with E(0) the key is left out.
        if (status != E(0)) json::Poe(o, "status", ParaTexto(status));
        if (!IsZeroDate(data)) json::Poe(o, "data", DataHoraUtcParaTexto(data));
    }
    void DoReadFromJSon(const TKitJSON& o) override {
        const std::string s = json::Texto(o, "status");
        // An empty text becomes E(0) without a call to DeTexto, so the conversion need not know
        // about empty input.
        status = s.empty() ? E(0) : DeTexto(s);
        data = json::DataHoraLocal(o, "data");
    }
};

using TKitPIXRecAtualizacao =
    TKitPIXAtualizacaoDe<TKitPIXStatusRecorrencia, StatusRecorrenciaToText, TextToStatusRecorrencia>;
using TKitPIXCobRAtualizacao =
    TKitPIXAtualizacaoDe<TKitPIXStatusRegistroCobranca, StatusRegistroCobrancaToText,
                         TextToStatusRegistroCobranca>;
using TKitPIXCobRTentativaAtualizacao =
    TKitPIXAtualizacaoDe<TKitPIXStatusTentativaCobranca, StatusTentativaCobrancaToText,
                         TextToStatusTentativaCobranca>;
using TKitPIXRecHistoricoAtualizacao = TKitPIXSchemaArrayOf<TKitPIXRecAtualizacao>;
using TKitPIXCobRHistoricoAtualizacao = TKitPIXSchemaArrayOf<TKitPIXCobRAtualizacao>;
using TKitPIXCobRHistoricoTentativaAtualizacao = TKitPIXSchemaArrayOf<TKitPIXCobRTentativaAtualizacao>;

// ---- calendar and the parts of a recurrence ----------------------------------------

class TKitPIXCalendarioRecBase : public TKitPIXSchema {
public:
    explicit TKitPIXCalendarioRecBase(std::string objectName = {})
        : TKitPIXSchema(std::move(objectName)) {}
    TKitPIXPeriodicidade periodicidade = TKitPIXPeriodicidade::perNENHUM;
    // Days without a clock time, written as they stand, in contrast to the moment in the next
    // field.
    TDateTime dataInicial = 0, dataFinal = 0;
    TDateTime dataExpiracaoSolicitacao = 0;  // local clock time, sent in UTC

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKitPIXCalendarioRecBase* s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;
};
// The calendar that TKitPIXRecBase holds, while TKitPIXCalendarioRecSolic is the one in
// TKitPIXSolicitacaoRecBase. Both read and write the same keys.
class TKitPIXCalendarioRec : public TKitPIXCalendarioRecBase {
    using TKitPIXCalendarioRecBase::TKitPIXCalendarioRecBase;
};
class TKitPIXCalendarioRecSolic : public TKitPIXCalendarioRecBase {
    using TKitPIXCalendarioRecBase::TKitPIXCalendarioRecBase;
};

class TKitPIXRecVinculo : public TKitPIXSchema {
public:
    explicit TKitPIXRecVinculo(std::string objectName = {}) : TKitPIXSchema(std::move(objectName)) {}
    const std::string& contrato() const { return fcontrato; }
    void contrato(const std::string& v);  // first 35 characters
    const std::string& objeto() const { return fobjeto; }
    void objeto(const std::string& v);  // first 35 characters
    // Not const, because the first call makes the debtor. The other accessors of nested parts
    // below are non-const for the same reason.
    TKitPIXRecDevedor& devedor() { return devedor_(); }

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKitPIXRecVinculo* s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;

private:
    std::string fcontrato, fobjeto;
    // The literal becomes the object name of the part and so its JSON key. Renaming the member is
    // free, but changing the literal changes the message.
    TKitPIXAoAcessar<TKitPIXRecDevedor> devedor_{"devedor"};
};

// Zero is the unset state of both amounts, in IsEmpty and in writing alike.
class TKitPIXRecValor : public TKitPIXSchema {
public:
    explicit TKitPIXRecValor(std::string objectName = {}) : TKitPIXSchema(std::move(objectName)) {}
    Currency valorRec, valorMinimoRecebedor;

    void Clear() override { valorRec = valorMinimoRecebedor = Currency(); }
    bool IsEmpty() const override { return valorRec.isZero() && valorMinimoRecebedor.isZero(); }
    void Assign(const TKitPIXRecValor* s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;
};

class TKitPIXRecRejeicao : public TKitPIXSchema {
public:
    explicit TKitPIXRecRejeicao(std::string objectName = {})
        : TKitPIXSchema(std::move(objectName)) {}
    TKitPIXCodRejeicao codigo = TKitPIXCodRejeicao::crjNENHUM;
    const std::string& descricao() const { return fdescricao; }
    // The limit is the reason why this text is private while the code beside it is a public field.
    void descricao(const std::string& v);  // first 105 characters

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKitPIXRecRejeicao* s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;

private:
    std::string fdescricao;
};

// Differs from TKitPIXRecRejeicao by the requester and by a separate enumeration of codes, so the
// two do not share a base and neither can be assigned to the other.
class TKitPIXRecCancelamento : public TKitPIXSchema {
public:
    explicit TKitPIXRecCancelamento(std::string objectName = {})
        : TKitPIXSchema(std::move(objectName)) {}
    TKitPIXCodCancelamento codigo = TKitPIXCodCancelamento::cclNENHUM;
    TKitPIXSolicitante solicitante = TKitPIXSolicitante::sttNENHUM;
    const std::string& descricao() const { return fdescricao; }
    void descricao(const std::string& v);  // first 105 characters

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKitPIXRecCancelamento* s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;

private:
    std::string fdescricao;
};

class TKitPIXRecEncerramento : public TKitPIXSchema {
public:
    explicit TKitPIXRecEncerramento(std::string objectName = {})
        : TKitPIXSchema(std::move(objectName)) {}
    // Calling this just to look makes the rejection part. IsEmpty() answers whether anything is
    // set without doing so.
    TKitPIXRecRejeicao& rejeicao() { return rejeicao_(); }
    TKitPIXRecCancelamento& cancelamento() { return cancelamento_(); }

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKitPIXRecEncerramento* s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;

private:
    TKitPIXAoAcessar<TKitPIXRecRejeicao> rejeicao_{"rejeicao"};
    TKitPIXAoAcessar<TKitPIXRecCancelamento> cancelamento_{"cancelamento"};
};

// A class of its own for a single text, because the JSON nests it as an object "dadosJornada"
// inside the activation.
class TKitPIXRecDadosJornada : public TKitPIXSchema {
public:
    explicit TKitPIXRecDadosJornada(std::string objectName = {})
        : TKitPIXSchema(std::move(objectName)) {}
    std::string txid;

    void Clear() override { txid.clear(); }
    bool IsEmpty() const override { return txid.empty(); }
    void Assign(const TKitPIXRecDadosJornada* s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;
};

class TKitPIXRecDadosQR : public TKitPIXSchema {
public:
    explicit TKitPIXRecDadosQR(std::string objectName = {}) : TKitPIXSchema(std::move(objectName)) {}
    TKitPIXJornada jornada = TKitPIXJornada::jorNENHUM;
    // Kept and written as given, without a cut or a check.
    std::string pixCopiaECola;

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKitPIXRecDadosQR* s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;
};

class TKitPIXRecAtivacao : public TKitPIXSchema {
public:
    explicit TKitPIXRecAtivacao(std::string objectName = {})
        : TKitPIXSchema(std::move(objectName)) {}
    TKitPIXJornada tipoJornada = TKitPIXJornada::jorNENHUM;
    // The txid of the journey is reached through here, as in ativacao().dadosJornada().txid, and
    // both levels are made on the way.
    TKitPIXRecDadosJornada& dadosJornada() { return dadosJornada_(); }

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKitPIXRecAtivacao* s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;

private:
    TKitPIXAoAcessar<TKitPIXRecDadosJornada> dadosJornada_{"dadosJornada"};
};

// ---- recurrences ----------------------------------------------------------------

class TKitPIXRecBase : public TKitPIXSchema {
public:
    explicit TKitPIXRecBase(std::string objectName = {}) : TKitPIXSchema(std::move(objectName)) {}
    const std::string& idRec() const { return fidRec; }
    void idRec(const std::string& v);  // trimmed; checked when IsBacen
    TKitPIXStatusRecorrencia status = TKitPIXStatusRecorrencia::strNENHUM;
    TKitPIXRetentativa politicaRetentativa = TKitPIXRetentativa::rttNENHUM;
    TKitPIXRecValor& valor() { return valor_(); }
    TKitPIXRecDadosQR& dadosQR() { return dadosQR_(); }
    TKitPIXRecVinculo& vinculo() { return vinculo_(); }
    TKitPIXRecPagador& pagador() { return pagador_(); }
    TKitPIXRecRecebedor& recebedor() { return recebedor_(); }
    TKitPIXRecAtivacao& ativacao() { return ativacao_(); }
    TKitPIXCalendarioRec& calendario() { return calendario_(); }
    TKitPIXRecEncerramento& encerramento() { return encerramento_(); }
    TKitPIXRecHistoricoAtualizacao& atualizacao() { return atualizacao_(); }

    void Clear() override;
    bool IsEmpty() const override;
    // Not virtual: called through a TKitPIXRecBase reference it copies only the shared fields,
    // even between two TKitPIXRecCompleta objects. AssignSchema is the virtual entry that lets the
    // full class copy all of its fields.
    void Assign(const TKitPIXRecBase* s);
    void AssignSchema(const TKitPIXSchema* source) override;
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;

private:
    std::string fidRec;
    // A fresh recurrence holds nine null pointers here and not a tree of empty objects; each part
    // is made when it is first needed.
    TKitPIXAoAcessar<TKitPIXRecValor> valor_{"valor"};
    TKitPIXAoAcessar<TKitPIXRecDadosQR> dadosQR_{"dadosQR"};
    TKitPIXAoAcessar<TKitPIXRecVinculo> vinculo_{"vinculo"};
    TKitPIXAoAcessar<TKitPIXRecPagador> pagador_{"pagador"};
    TKitPIXAoAcessar<TKitPIXRecRecebedor> recebedor_{"recebedor"};
    TKitPIXAoAcessar<TKitPIXRecAtivacao> ativacao_{"ativacao"};
    TKitPIXAoAcessar<TKitPIXCalendarioRec> calendario_{"calendario"};
    TKitPIXAoAcessar<TKitPIXRecEncerramento> encerramento_{"encerramento"};
    TKitPIXAoAcessar<TKitPIXRecHistoricoAtualizacao> atualizacao_{"atualizacao"};
};

// The recurrence in the form a request nests under "recPayload". It has only the shared fields,
// without a location or a request of its own.
class TKitPIXRecPayload : public TKitPIXRecBase {
    using TKitPIXRecBase::TKitPIXRecBase;
};

// A request names its recurrence by idRec and can also carry it whole in recPayload. The two are
// set independently, and their ids are not compared here.
class TKitPIXSolicitacaoRecBase : public TKitPIXSchema {
public:
    explicit TKitPIXSolicitacaoRecBase(std::string objectName = {})
        : TKitPIXSchema(std::move(objectName)) {}
    const std::string& idRec() const { return fidRec; }
    void idRec(const std::string& v);  // trimmed; checked when IsBacen
    const std::string& idSolicRec() const { return fidSolicRec; }
    void idSolicRec(const std::string& v);  // trimmed; checked when IsBacen
    TKitPIXStatusSolicitacaoRecorrencia status = TKitPIXStatusSolicitacaoRecorrencia::ssrNENHUM;
    // Array "atualizacoes" (plural) in a request.
    TKitPIXRecHistoricoAtualizacao& atualizacao() { return atualizacao_(); }
    TKitPIXCalendarioRecSolic& calendario() { return calendario_(); }
    TKitPIXRecDestinatario& destinatario() { return destinatario_(); }
    TKitPIXRecPayload& recPayload() { return recPayload_(); }

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKitPIXSolicitacaoRecBase* s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;

private:
    std::string fidRec, fidSolicRec;
    // Member and key differ in number here: the same list type is called "atualizacao" in
    // TKitPIXRecBase.
    TKitPIXAoAcessar<TKitPIXRecHistoricoAtualizacao> atualizacao_{"atualizacoes"};
    TKitPIXAoAcessar<TKitPIXCalendarioRecSolic> calendario_{"calendario"};
    TKitPIXAoAcessar<TKitPIXRecDestinatario> destinatario_{"destinatario"};
    TKitPIXAoAcessar<TKitPIXRecPayload> recPayload_{"recPayload"};
};

// The form that TKitPIXRecCompleta nests. The two classes after it have the same fields and serve
// as separate types.
class TKitPIXSolicitacaoRecCompleta : public TKitPIXSolicitacaoRecBase {
    using TKitPIXSolicitacaoRecBase::TKitPIXSolicitacaoRecBase;
};
class TKitPIXSolicitacaoRecSolicitada : public TKitPIXSolicitacaoRecBase {
    using TKitPIXSolicitacaoRecBase::TKitPIXSolicitacaoRecBase;
};
class TKitPIXSolicitacaoRecRevisada : public TKitPIXSolicitacaoRecBase {
    using TKitPIXSolicitacaoRecBase::TKitPIXSolicitacaoRecBase;
};

// A recurrence as the PSP reports it, with its location and the request
// sent to the payer; both are read whenever the answer has them.
class TKitPIXRecCompleta : public TKitPIXRecBase {
public:
    using TKitPIXRecBase::TKitPIXRecBase;
    TKitPIXRecLocation& loc() { return loc_(); }
    TKitPIXSolicitacaoRecCompleta& solicitacao() { return solicitacao_(); }

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKitPIXRecCompleta* s);
    // Overridden so that the location and the request are copied too when the call comes through a
    // TKitPIXSchema or TKitPIXRecBase reference.
    void AssignSchema(const TKitPIXSchema* source) override;
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;

private:
    TKitPIXAoAcessar<TKitPIXRecLocation> loc_{"loc"};
    // The request nests a TKitPIXRecPayload and not a TKitPIXRecCompleta, so the nesting of types
    // ends there and does not run in a circle.
    TKitPIXAoAcessar<TKitPIXSolicitacaoRecCompleta> solicitacao_{"solicitacao"};
};

// Has the fields, keys and copying rules of TKitPIXRecCompleta unchanged.
class TKitPIXRecGerada : public TKitPIXRecCompleta {
    using TKitPIXRecCompleta::TKitPIXRecCompleta;
};

// Creation and revision bodies: "loc" is the id of the location to attach.
class TKitPIXRecSolicitadaBase : public TKitPIXRecBase {
public:
    using TKitPIXRecBase::TKitPIXRecBase;
    // Zero means that no location is attached, and then the key is not written.
    std::int64_t loc = 0;

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKitPIXRecSolicitadaBase* s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;
};
// Creation and revision have the same fields; the separate types keep one from being passed for
// the other.
class TKitPIXRecSolicitada : public TKitPIXRecSolicitadaBase {
    using TKitPIXRecSolicitadaBase::TKitPIXRecSolicitadaBase;
};
class TKitPIXRecRevisada : public TKitPIXRecSolicitadaBase {
    using TKitPIXRecSolicitadaBase::TKitPIXRecSolicitadaBase;
};

using TKitPIXRecCompletaLista = TKitPIXSchemaArrayOf<TKitPIXRecCompleta>;

// ---- consultations ----------------------------------------------------------------

class TKitPIXRecConsultaParametros : public TKitPIXSchema {
public:
    // The default name matches the key that the parameters have in the answers. The holders in the
    // answer classes pass the same name themselves.
    explicit TKitPIXRecConsultaParametros(std::string objectName = "parametros")
        : TKitPIXSchema(std::move(objectName)) {}
    TDateTime inicio = 0, fim = 0;  // local clock time, sent in UTC
    bool locationPresente = false;
    const std::string& cpf() const { return fcpf; }
    void cpf(const std::string& v);  // exactly 11 characters
    const std::string& cnpj() const { return fcnpj; }
    void cnpj(const std::string& v);  // exactly 14 characters
    TKitPIXRecSolicRecebedor& recebedor() { return recebedor_(); }
    TKitPIXPaginacao& paginacao() { return paginacao_(); }

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKitPIXRecConsultaParametros* s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;

private:
    // Both documents can be filled at once, and both are then handed on for writing; the class
    // does not force a choice.
    std::string fcpf, fcnpj;
    TKitPIXAoAcessar<TKitPIXRecSolicRecebedor> recebedor_{"recebedor"};
    TKitPIXAoAcessar<TKitPIXPaginacao> paginacao_{"paginacao"};
};

// The paging sits inside the parameters, at parametros().paginacao(), and not beside the list.
class TKitPIXRecsConsultadas : public TKitPIXSchema {
public:
    explicit TKitPIXRecsConsultadas(std::string objectName = {})
        : TKitPIXSchema(std::move(objectName)) {}
    TKitPIXRecConsultaParametros& parametros() { return parametros_(); }
    TKitPIXRecCompletaLista& recs() { return recs_(); }

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKitPIXRecsConsultadas* s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;

private:
    TKitPIXAoAcessar<TKitPIXRecConsultaParametros> parametros_{"parametros"};
    // A list is held like a single body: the holder passes "recs" as the name when it makes the
    // list.
    TKitPIXAoAcessar<TKitPIXRecCompletaLista> recs_{"recs"};
};

// Writes the period and the flag whenever it is written at all.
class TKitPIXLocRecConsultaParametros : public TKitPIXSchema {
public:
    explicit TKitPIXLocRecConsultaParametros(std::string objectName = "parametros")
        : TKitPIXSchema(std::move(objectName)) {}
    TDateTime inicio = 0, fim = 0;  // local clock time, sent in UTC
    bool idRecPresente = false;
    TKitPIXRecSolicRecebedor& recebedor() { return recebedor_(); }
    TKitPIXPaginacao& paginacao() { return paginacao_(); }

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKitPIXLocRecConsultaParametros* s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;

private:
    TKitPIXAoAcessar<TKitPIXRecSolicRecebedor> recebedor_{"recebedor"};
    TKitPIXAoAcessar<TKitPIXPaginacao> paginacao_{"paginacao"};
};

// The list goes under the key "loc", which therefore means an array here, an object in
// TKitPIXRecCompleta and a number in TKitPIXRecSolicitadaBase.
class TKitPIXRecLocConsultadas : public TKitPIXSchema {
public:
    explicit TKitPIXRecLocConsultadas(std::string objectName = {})
        : TKitPIXSchema(std::move(objectName)) {}
    TKitPIXLocRecConsultaParametros& parametros() { return parametros_(); }
    TKitPIXRecLocationArray& loc() { return loc_(); }

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKitPIXRecLocConsultadas* s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;

private:
    TKitPIXAoAcessar<TKitPIXLocRecConsultaParametros> parametros_{"parametros"};
    TKitPIXAoAcessar<TKitPIXRecLocationArray> loc_{"loc"};
};

}  // namespace pdv::pix
