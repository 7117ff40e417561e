/*
 * Declares the object tree of a due-date charge and the rules its fields keep. A charge holds a
 * calendar, the people involved, a location and a value block, and the value block in turn holds
 * the rebate, discount, interest and fine. Requests and answers form two separate branches under
 * TKitPIXCobBaseCopiaCola: the revision extends the request, and the complete charge extends the
 * generated one with its payments. The blocks are direct members built with their JSON key, so
 * they exist for as long as the charge does and need no null test.
 */
#pragma once
// Due-date charge ("cobv") bodies of the API Pix: the due-date calendar, the
// rules of fine, interest, rebate and discount, the requests and answers.
//
// A "modalidade" is the API's integer code. It is held as that number, so a
// code a PSP adds after these tables is kept and written back unchanged.

#include "pix/schemas/KitPIXSchemasCob.h"

namespace pdv::pix {

// The position is the code: pvmValorFixo is 1 and pvmPercentual is 2. Inserting or reordering
// names would change the meaning of stored numbers. The fields are int, so a cast is needed to
// assign one of these names.
enum class TKitPIXValoresModalidade { pvmNenhum, pvmValorFixo, pvmPercentual };
// Codes run from 0 to 8 in this order, so pjmValorDiasUteis is 5. They do not match the fine and
// rebate codes: 2 is a percentage there and a daily percentage here.
enum class TKitPIXJurosModalidade {
    pjmNenhum, pjmValorDiasCorridos, pjmPercentualDiaDiasCorridos, pjmPercentualMesDiasCorridos,
    pjmPercentualAnoDiasCorridos, pjmValorDiasUteis, pjmPercentualDiaDiasUteis,
    pjmPercentualMesDiasUteis, pjmPercentualAnoDiasUteis
};
// The order matters to the JSON methods of TKitPIXDesconto, which split at 3: pdmPercentual (2)
// uses the dated list, pdmValorDiaCorrido (3) the single value.
enum class TKitPIXDescontoModalidade {
    pdmNenhum, pdmValorFixo, pdmPercentual, pdmValorDiaCorrido, pdmValorDiaUtil,
    pdmPercentualDiaCorrido, pdmPercentualDiaUtil
};

// Dates of the charge: when it was created, as a time with offset, and when it falls due, as a
// date alone.
class TKitPIXCalendarioCobVBase : public TKitPIXSchema {
public:
    explicit TKitPIXCalendarioCobVBase(std::string objectName = {})
        : TKitPIXSchema(std::move(objectName)) {}
    TDateTime criacao = 0;
    int criacao_Bias = 0;
    TDateTime dataDeVencimento() const { return fdataDeVencimento; }
    // TDateTime counts days with the time as the fraction, so 45000.75 (18:00) is kept as 45000.
    // Comparisons of due dates then never depend on the hour.
    void dataDeVencimento(TDateTime v) { fdataDeVencimento = DateOf(v); }  // the date only
    int validadeAposVencimento = 0;

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKitPIXCalendarioCobVBase& s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;

private:
    TDateTime fdataDeVencimento = 0;
};
// Adds no fields, only a distinct type for requests. The inherited constructors stay public
// although the using line is in the private part.
class TKitPIXCalendarioCobVSolicitada : public TKitPIXCalendarioCobVBase {
    using TKitPIXCalendarioCobVBase::TKitPIXCalendarioCobVBase;
};
class TKitPIXCalendarioCobVGerada : public TKitPIXCalendarioCobVSolicitada {
    using TKitPIXCalendarioCobVSolicitada::TKitPIXCalendarioCobVSolicitada;
};

// Fine ("multa"), rebate ("abatimento") and interest ("juros").
class TKitPIXModalidadeValor : public TKitPIXSchema {
public:
    explicit TKitPIXModalidadeValor(std::string objectName = {})
        : TKitPIXSchema(std::move(objectName)) {}
    // Changing the code does not touch valorPerc, so a caller that switches from a fixed value to
    // a percentage must set both.
    int modalidade = 0;  // TKitPIXValoresModalidade (TKitPIXJurosModalidade for juros)
    Currency valorPerc;

    void Clear() override { modalidade = 0, valorPerc = Currency(); }
    // Both have to be zero, so a code without a value still counts as filled.
    bool IsEmpty() const override { return modalidade == 0 && valorPerc.isZero(); }
    void Assign(const TKitPIXModalidadeValor& s) { modalidade = s.modalidade, valorPerc = s.valorPerc; }
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;
};
// Same shape as the fine and rebate; the separate type marks that its code belongs to the interest
// table.
class TKitPIXJuros : public TKitPIXModalidadeValor {
    using TKitPIXModalidadeValor::TKitPIXModalidadeValor;
};

// One step of a discount that depends on the payment date: the value valid for that date.
class TKitPIXDescontoDataFixa : public TKitPIXSchema {
public:
    explicit TKitPIXDescontoDataFixa(std::string objectName = {})
        : TKitPIXSchema(std::move(objectName)) {}
    TDateTime data() const { return fdata; }
    void data(TDateTime v) { fdata = DateOf(v); }
    Currency valorPerc;

    void Clear() override { fdata = 0, valorPerc = Currency(); }
    // Either part missing makes the item empty, unlike the blocks that need every field at zero: a
    // date of 45000 with a value of 0 counts as empty.
    bool IsEmpty() const override { return IsZeroDate(fdata) || valorPerc.isZero(); }
    // Lets the item be copied through a base pointer; the class has no typed Assign of its own.
    void AssignSchema(const TKitPIXSchema* source) override;
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;

private:
    TDateTime fdata = 0;
};

// At most 3 fixed-date discounts, as the API Pix allows.
class TKitPIXDescontosDataFixa : public TKitPIXSchemaArrayOf<TKitPIXDescontoDataFixa> {
public:
    explicit TKitPIXDescontosDataFixa(std::string arrayName = "descontoDataFixa")
        : TKitPIXSchemaArrayOf(std::move(arrayName)) {}
    // Overrides the virtual Add, so the limit also holds when the list is used through a reference
    // to its base.
    int Add(std::unique_ptr<TKitPIXDescontoDataFixa> item) override;
};

// Discount rule with two possible shapes, of which the code selects one. The value or list that
// does not belong to the code may stay filled in memory, but it is not written.
class TKitPIXDesconto : public TKitPIXSchema {
public:
    explicit TKitPIXDesconto(std::string objectName = {}) : TKitPIXSchema(std::move(objectName)) {}
    int modalidade = 0;  // TKitPIXDescontoModalidade
    Currency valorPerc;  // modalities 3 to 6
    TKitPIXDescontosDataFixa descontosDataFixa{"descontoDataFixa"};  // modalities 1 and 2

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKitPIXDesconto& s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;
};

// Original amount with the rules that change it. This class only carries the rules and does not
// compute an amount due.
class TKitPIXCobVValor : public TKitPIXSchema {
public:
    explicit TKitPIXCobVValor(std::string objectName = {}) : TKitPIXSchema(std::move(objectName)) {}
    TKitPIXModalidadeValor abatimento{"abatimento"};
    TKitPIXDesconto desconto{"desconto"};
    TKitPIXJuros juros{"juros"};
    TKitPIXModalidadeValor multa{"multa"};
    Currency original;

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKitPIXCobVValor& s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;
};

// Body sent to create a charge. It has no txid, revision or receiver; those appear on the
// generated charge.
class TKitPIXCobVSolicitada : public TKitPIXCobBaseCopiaCola {
public:
    explicit TKitPIXCobVSolicitada(std::string objectName = {})
        : TKitPIXCobBaseCopiaCola(std::move(objectName)) {}
    TKitPIXCalendarioCobVSolicitada calendario{"calendario"};
    TKitPIXDadosDevedor devedor{"devedor"};
    TKitPIXLocationCobSolicitada loc{"loc"};
    TKitPIXCobVValor valor{"valor"};
    bool LoadFromIni(const std::string& iniOuArquivo) override;

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKitPIXCobVSolicitada& s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;
};

// Body of a change to an existing charge: the request plus a status, which stays out of the JSON
// while it is stcNENHUM.
class TKitPIXCobVRevisada : public TKitPIXCobVSolicitada {
public:
    using TKitPIXCobVSolicitada::TKitPIXCobVSolicitada;
    TKitPIXStatusCobranca status = TKitPIXStatusCobranca::stcNENHUM;
    bool LoadFromIni(const std::string& iniOuArquivo) override;

    void Clear() override;
    bool IsEmpty() const override;
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;
};

// The charge as answered by the PSP. It does not derive from the request: the location has another
// type and the receiver block exists only here.
class TKitPIXCobVGerada : public TKitPIXCobBaseCopiaCola {
public:
    explicit TKitPIXCobVGerada(std::string objectName = {})
        : TKitPIXCobBaseCopiaCola(std::move(objectName)) {}
    TKitPIXCalendarioCobVGerada calendario{"calendario"};
    TKitPIXDadosDevedor devedor{"devedor"};
    TKitPIXDadosRecebedor recebedor{"recebedor"};
    TKitPIXLocationCompleta loc{"loc"};
    TKitPIXCobVValor valor{"valor"};
    TKitPIXStatusCobranca status = TKitPIXStatusCobranca::stcNENHUM;
    const std::string& txId() const { return ftxId; }
    // Trims the id and, when IsBacen is on, throws if it is not accepted, keeping the previous
    // one.
    void txId(const std::string& v);
    int revisao() const { return frevisao; }
    // Negative numbers become 0: revisao(-2) stores 0, revisao(3) stores 3.
    void revisao(int v) { frevisao = v < 0 ? 0 : v; }

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKitPIXCobVGerada& s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;

private:
    std::string ftxId;
    int frevisao = 0;
};

class TKitPIXCobVCompleta : public TKitPIXCobVGerada {
public:
    using TKitPIXCobVGerada::TKitPIXCobVGerada;
    // Payments already received for this charge; the list may be empty.
    TKitPIXArray pix{"pix"};

    void Clear() override;
    bool IsEmpty() const override;
    // The override has to name this class: one written for the generated form would copy the
    // charge but leave out the payments.
    void AssignSchema(const TKitPIXSchema* source) override;
    void Assign(const TKitPIXCobVCompleta& s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;
};

class TKitPIXCobVCompletaArray : public TKitPIXSchemaArrayOf<TKitPIXCobVCompleta> {
public:
    // The default name is the key under which the consultation answer looks for its charges.
    explicit TKitPIXCobVCompletaArray(std::string arrayName = "cobs")
        : TKitPIXSchemaArrayOf(std::move(arrayName)) {}
};

}  // namespace pdv::pix
