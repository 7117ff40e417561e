/*
 * Declares the data a recurring PIX charge carries and how it is reached; the methods that reset,
 * test, copy and convert it to JSON are mostly only declared here. Simple values are public
 * fields, while identifiers with rules sit behind setters. Nested blocks are held in
 * TKitPIXAoAcessar members and handed out by reference, so a caller edits the charge's own block
 * in place. The consultation answer joins the echoed filters with an array of complete charges,
 * and each of those charges can carry its attempts and received payments.
 */
#pragma once
// Recurring charge ("cobr") bodies of the API Pix: the charge a receiver
// issues for one cycle of an authorised automatic PIX recurrence, its payment
// attempts, and the answer of the consultation of recurring charges. One
// class (TKitPIXCobRBase) holds every field; the request and answer forms
// are views of it.

#include "pix/schemas/KitPIXSchemasPix.h"
#include "pix/schemas/KitPIXSchemasRec.h"

namespace pdv::pix {

// Wraps the single amount of the charge in its own JSON object, which is why it is a schema and
// not a plain Currency field.
class TKitPIXCobRValor : public TKitPIXSchema {
public:
    explicit TKitPIXCobRValor(std::string objectName = {}) : TKitPIXSchema(std::move(objectName)) {}
    Currency original;

    void Clear() override { original = Currency(); }
    // Zero is the empty state, so an amount of 0.00 cannot be told apart from one that was never
    // set.
    bool IsEmpty() const override { return original.isZero(); }
    void Assign(const TKitPIXCobRValor* s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;
};

// One attempt to collect the charge. The enum values ending in NENHUM and a dataLiquidacao of 0
// stand for "not informed".
class TKitPIXCobRTentativa : public TKitPIXSchema {
public:
    explicit TKitPIXCobRTentativa(std::string objectName = {})
        : TKitPIXSchema(std::move(objectName)) {}
    // The reference follows the member: a later set or Clear changes what the caller sees, so copy
    // the text if it must outlive that.
    const std::string& endToEndId() const { return fendToEndId; }
    void endToEndId(const std::string& v);  // checked when IsBacen
    TKitPIXTipoTentativaCobranca tipo = TKitPIXTipoTentativaCobranca::ttcNENHUM;
    TKitPIXStatusTentativaCobranca status = TKitPIXStatusTentativaCobranca::steNENHUM;
    TDateTime dataLiquidacao = 0;
    // The block accessors are not const, so a const attempt cannot hand out its blocks; code that
    // only reads still needs a mutable object.
    TKitPIXRecRejeicao& rejeicao() { return rejeicao_(); }
    TKitPIXCobRHistoricoTentativaAtualizacao& atualizacao() { return atualizacao_(); }

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKitPIXCobRTentativa* s);
    // Virtual entry for callers that hold only a TKitPIXSchema pointer, such as code that copies
    // list items without knowing their type; Assign needs the concrete type.
    void AssignSchema(const TKitPIXSchema* source) override;
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;

private:
    std::string fendToEndId;
    // The text in braces names the nested object. WriteToJSon and ReadFromJSon receive only the
    // parent JSON, so the block has to know its own key.
    TKitPIXAoAcessar<TKitPIXRecRejeicao> rejeicao_{"rejeicao"};
    TKitPIXAoAcessar<TKitPIXCobRHistoricoTentativaAtualizacao> atualizacao_{"atualizacao"};
};

using TKitPIXCobRHistoricoTentativas = TKitPIXSchemaArrayOf<TKitPIXCobRTentativa>;

// Fields common to the request and answer forms. A field added here reaches all four derived forms
// at once, and needs handling in Clear, IsEmpty, Assign and both JSON methods.
class TKitPIXCobRBase : public TKitPIXSchema {
public:
    explicit TKitPIXCobRBase(std::string objectName = {}) : TKitPIXSchema(std::move(objectName)) {
        // A virtual call inside a constructor runs this class's Clear, not an override. A derived
        // form that adds fields must therefore give them their own starting values.
        Clear();
    }
    const std::string& idRec() const { return fidRec; }
    void idRec(const std::string& v);  // trimmed; checked when IsBacen
    const std::string& txId() const { return ftxId; }
    void txId(const std::string& v);  // trimmed; checked when IsBacen
    const std::string& infoAdicional() const { return finfoAdicional; }
    void infoAdicional(const std::string& v);  // first 140 characters
    // A bool has no "not informed" state, so a new charge starts with the adjustment on unless the
    // caller turns it off.
    bool ajusteDiaUtil = true;
    TKitPIXRetentativa politicaRetentativa = TKitPIXRetentativa::rttNENHUM;
    TKitPIXStatusRegistroCobranca status = TKitPIXStatusRegistroCobranca::srcNENHUM;
    TKitPIXArray& pix() { return pix_(); }
    TKitPIXCobRValor& valor() { return valor_(); }
    TKitPIXDadosDevedor& devedor() { return devedor_(); }
    TKitPIXCobRRecebedor& recebedor() { return recebedor_(); }
    TKitPIXCalendarioCobR& calendario() { return calendario_(); }
    TKitPIXCobRHistoricoAtualizacao& atualizacao() { return atualizacao_(); }
    TKitPIXRecEncerramento& encerramento() { return encerramento_(); }
    TKitPIXCobRHistoricoTentativas& tentativas() { return tentativas_(); }

    void Clear() override;
    bool IsEmpty() const override;
    // Takes the base type, so one form can be filled from another, for instance a revised charge
    // from a generated one.
    void Assign(const TKitPIXCobRBase* s);
    void AssignSchema(const TKitPIXSchema* source) override;
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;

private:
    // Private so that outside code has to go through the setters, which trim or shorten the text
    // first.
    std::string fidRec, ftxId, finfoAdicional;
    TKitPIXAoAcessar<TKitPIXArray> pix_{"pix"};
    TKitPIXAoAcessar<TKitPIXCobRValor> valor_{"valor"};
    TKitPIXAoAcessar<TKitPIXDadosDevedor> devedor_{"devedor"};
    TKitPIXAoAcessar<TKitPIXCobRRecebedor> recebedor_{"recebedor"};
    TKitPIXAoAcessar<TKitPIXCalendarioCobR> calendario_{"calendario"};
    TKitPIXAoAcessar<TKitPIXCobRHistoricoAtualizacao> atualizacao_{"atualizacao"};
    TKitPIXAoAcessar<TKitPIXRecEncerramento> encerramento_{"encerramento"};
    TKitPIXAoAcessar<TKitPIXCobRHistoricoTentativas> tentativas_{"tentativas"};
};

// The using line sits in the private part of the class, yet inherited constructors keep the access
// they had in the base, so these forms can still be built with an object name.
class TKitPIXCobRSolicitada : public TKitPIXCobRBase {
    using TKitPIXCobRBase::TKitPIXCobRBase;
};
class TKitPIXCobRGerada : public TKitPIXCobRBase {
    using TKitPIXCobRBase::TKitPIXCobRBase;
};
class TKitPIXCobRRevisada : public TKitPIXCobRBase {
    using TKitPIXCobRBase::TKitPIXCobRBase;
};
// The form used as the item type of the consultation list below.
class TKitPIXCobRCompleta : public TKitPIXCobRBase {
    using TKitPIXCobRBase::TKitPIXCobRBase;
};

using TKitPIXCobRCompletaArray = TKitPIXSchemaArrayOf<TKitPIXCobRCompleta>;

// Filters of a consultation of recurring charges as the PSP echoes them.
// The period is local clock time, sent in UTC, and always written.
class TKitPIXCobRConsultaParametros : public TKitPIXSchema {
public:
    explicit TKitPIXCobRConsultaParametros(std::string objectName = "parametros")
        : TKitPIXSchema(std::move(objectName)) {}
    // Zero means that the limit of the period is not set.
    TDateTime inicio = 0, fim = 0;
    // Plain fields with no setter, so nothing is trimmed or checked when they are assigned.
    std::string idRec, cpf, cnpj;
    TKitPIXStatusRegistroCobranca status = TKitPIXStatusRegistroCobranca::srcNENHUM;
    TKitPIXRecSolicRecebedor& recebedor() { return recebedor_(); }
    TKitPIXPaginacao& paginacao() { return paginacao_(); }

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKitPIXCobRConsultaParametros* s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;

private:
    TKitPIXAoAcessar<TKitPIXRecSolicRecebedor> recebedor_{"recebedor"};
    TKitPIXAoAcessar<TKitPIXPaginacao> paginacao_{"paginacao"};
};

// Answer of a consultation: the filters come back beside the charges found.
class TKitPIXCobsRConsultadas : public TKitPIXSchema {
public:
    explicit TKitPIXCobsRConsultadas(std::string objectName = {})
        : TKitPIXSchema(std::move(objectName)) {}
    TKitPIXCobRConsultaParametros& parametros() { return parametros_(); }
    TKitPIXCobRCompletaArray& cobsr() { return cobsr_(); }

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKitPIXCobsRConsultadas* s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;

private:
    TKitPIXAoAcessar<TKitPIXCobRConsultaParametros> parametros_{"parametros"};
    // The array carries its own key, "cobsr", which differs from the "cobs" default used for
    // due-date charges.
    TKitPIXAoAcessar<TKitPIXCobRCompletaArray> cobsr_{"cobsr"};
};

}  // namespace pdv::pix
