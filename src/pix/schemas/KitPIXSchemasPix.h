/*
 * Declares the data of one received payment and what hangs from it: the breakdown of its amount
 * and the list of its refunds. The payment owns these parts by value, so they exist as long as it
 * does and need no creation step. A refund extends the refund request, so what was asked for and
 * what the PSP reports share description, kind and amount. Data enters through the setters and
 * public fields, from JSON or, for the request part, from INI text, and the object types all offer
 * Clear, IsEmpty, Assign and the JSON pair.
 */
#pragma once
// A PIX received by the shop's account, its value components and refunds.

#include "pix/schemas/KitPIXBase.h"

namespace pdv::pix {

// The two moments of a refund, request and settlement, each with its own offset.
class TKitPIXHorario : public TKitPIXSchema {
public:
    explicit TKitPIXHorario(std::string objectName = {}) : TKitPIXSchema(std::move(objectName)) {}
    TDateTime solicitacao = 0, liquidacao = 0;
    // Each offset belongs to the time of the same name and is passed with it when the text is
    // made, so change the two together.
    int solicitacao_Bias = 0, liquidacao_Bias = 0;

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKitPIXHorario& s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;
};

class TKitPIXDevolucaoSolicitada : public TKitPIXSchema {
public:
    explicit TKitPIXDevolucaoSolicitada(std::string objectName = {})
        : TKitPIXSchema(std::move(objectName)) {}
    const std::string& descricao() const { return fdescricao; }
    void descricao(const std::string& v);  // first 140 characters
    // ndNENHUMA stands for not given, and the key is then left out of the JSON.
    TKitPIXNaturezaDevolucao natureza = TKitPIXNaturezaDevolucao::ndNENHUMA;
    Currency valor;
    // Section "DevolucaoSolicitada" of INI text or of the INI file named.
    bool LoadFromIni(const std::string& iniOuArquivo);

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKitPIXDevolucaoSolicitada& s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;

protected:
    std::string fdescricao;
};

// Inherits LoadFromIni, which fills the request fields only: id, motivo, rtrId, status and horario
// keep their values.
class TKitPIXDevolucao : public TKitPIXDevolucaoSolicitada {
public:
    explicit TKitPIXDevolucao(std::string objectName = {});
    const std::string& id() const { return fid; }
    void id(const std::string& v);
    const std::string& motivo() const { return fmotivo; }
    void motivo(const std::string& v);  // first 140 characters
    // A public field without a setter, so it is stored exactly as assigned; id and motivo are
    // adjusted on the way in.
    std::string rtrId;
    TKitPIXStatusDevolucao status = TKitPIXStatusDevolucao::stdNENHUM;
    TKitPIXHorario horario{"horario"};

    void Clear() override;
    bool IsEmpty() const override;
    // The virtual way to copy, for code that holds a base pointer; Assign is typed and not
    // virtual.
    void AssignSchema(const TKitPIXSchema* source) override;
    // Hides the inherited Assign, so copying only the request part into a refund takes the
    // qualified call TKitPIXDevolucaoSolicitada::Assign.
    void Assign(const TKitPIXDevolucao& s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;

private:
    std::string fid, fmotivo;
};

// Adds only the element type and the default array name; the behaviour comes from the template.
class TKitPIXDevolucoes : public TKitPIXSchemaArrayOf<TKitPIXDevolucao> {
public:
    explicit TKitPIXDevolucoes(std::string arrayName = "devolucoes")
        : TKitPIXSchemaArrayOf(std::move(arrayName)) {}
};

// A single amount wrapped in an object of its own, with the key "valor" inside.
class TKitPIXValor : public TKitPIXSchema {
public:
    explicit TKitPIXValor(std::string objectName = {}) : TKitPIXSchema(std::move(objectName)) {}
    Currency valor;

    void Clear() override { valor = Currency(); }
    // Zero means unset here, so a component of 0.00 cannot be told from one that was never given.
    // Saque and troco use -1 instead.
    bool IsEmpty() const override { return valor.isZero(); }
    void Assign(const TKitPIXValor& s) { valor = s.valor; }
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;
};

// Withdrawal ("saque") or change ("troco") component: -1 marks an unset
// amount or ISPB here, since 0 is a value the PSP may send.
class TKitPIXSaqueTroco : public TKitPIXSchema {
public:
    // Neither argument has a default, so whoever builds a component must choose the JSON key under
    // which its ISPB travels.
    TKitPIXSaqueTroco(std::string objectName, std::string chaveISPB)
        : TKitPIXSchema(std::move(objectName)), chaveISPB_(std::move(chaveISPB)) {}
    Currency valor;
    bool modalidadeAlteracao = false;
    TKitPIXModalidadeAgente modalidadeAgente = TKitPIXModalidadeAgente::maNENHUM;
    std::int64_t prestadorDoServicoDeSaque() const { return fispb; }
    void prestadorDoServicoDeSaque(std::int64_t v);

    void Clear() override;
    // The agent kind alone decides. An amount or ISPB without it does not make the component count
    // as filled, so set modalidadeAgente together with them.
    bool IsEmpty() const override { return modalidadeAgente == TKitPIXModalidadeAgente::maNENHUM; }
    void Assign(const TKitPIXSaqueTroco& s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;

private:
    // Set by the constructor only. Clear and Assign leave it alone, because it describes the place
    // in the JSON and not the data.
    std::string chaveISPB_;
    std::int64_t fispb = 0;
};

// Groups the parts that make up a payment's amount. It is empty only when all seven parts are.
class TKitPIXComponentesValor : public TKitPIXSchema {
public:
    explicit TKitPIXComponentesValor(std::string objectName = {})
        : TKitPIXSchema(std::move(objectName)) {}
    TKitPIXValor abatimento{"abatimento"}, desconto{"desconto"}, juros{"juros"}, multa{"multa"},
        original{"original"};
    // Both use the same ISPB key and are told apart by their object names.
    TKitPIXSaqueTroco saque{"saque", "prestadorDeServicoDeSaque"},
        troco{"troco", "prestadorDeServicoDeSaque"};

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKitPIXComponentesValor& s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;
};

class TKitPIX : public TKitPIXSchema {
public:
    // Ends by calling Clear, which gives the nested saque and troco their unset marks.
    explicit TKitPIX(std::string objectName = {});
    const std::string& endToEndId() const { return fendToEndId; }
    void endToEndId(const std::string& v);
    const std::string& txid() const { return ftxid; }
    // Trims the text and turns "***" into an empty txid, so reading it back may give something
    // other than what was passed in.
    void txid(const std::string& v);
    const std::string& chave() const { return fchave; }
    void chave(const std::string& v);
    const std::string& infoPagador() const { return finfoPagador; }
    // Keeps the first 140 characters.
    void infoPagador(const std::string& v);
    Currency valor;
    TDateTime horario = 0;
    // Belongs to horario: reading fills both from one text, and writing combines them again.
    int horario_Bias = 0;
    TKitPIXComponentesValor componentesValor{"componentesValor"};
    TKitPIXDevolucoes devolucoes{"devolucoes"};

    void Clear() override;
    bool IsEmpty() const override;
    void AssignSchema(const TKitPIXSchema* source) override;
    void Assign(const TKitPIX& s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;

private:
    // Private because the setters compare, check or shorten before they store; only the methods of
    // this class write here directly.
    std::string fendToEndId, ftxid, fchave, finfoPagador;
};

class TKitPIXArray : public TKitPIXSchemaArrayOf<TKitPIX> {
public:
    explicit TKitPIXArray(std::string arrayName = "pix") : TKitPIXSchemaArrayOf(std::move(arrayName)) {}
};

}  // namespace pdv::pix
