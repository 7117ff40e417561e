/*
 * Defines the value blocks that charge bodies embed: when a charge runs, where its payload sits,
 * which page of a query came back, and who pays or receives. The blocks share one contract from
 * TKitPIXSchema: Clear, IsEmpty, a typed Assign, and the DoWriteToJSon and DoReadFromJSon pair
 * that moves the fields to and from JSON. For calendars, locations and persons a base class holds
 * the fields and the behaviour, and thin subclasses give each body a type of its own. Some
 * location subclasses also open a setter that the base keeps closed.
 */
#pragma once
// Small blocks shared by the API Pix bodies: the calendar of a charge, the
// payload location, the pagination of a consultation and the person blocks.

#include "pix/schemas/KitPIXBase.h"

namespace pdv::pix {

// One set of fields serves the three calendar types below, which add nothing of their own, so a
// change here reaches every body that embeds one of them.
class TKitPIXCalendarioCobBase : public TKitPIXSchema {
public:
    explicit TKitPIXCalendarioCobBase(std::string objectName = {})
        : TKitPIXSchema(std::move(objectName)) {}
    TDateTime criacao = 0;
    int criacao_Bias = 0;
    TDateTime apresentacao = 0;  // travels from a read to a later write
    int apresentacao_Bias = 0;
    TDateTime dataDeVencimento = 0;
    int expiracao = 0;

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKitPIXCalendarioCobBase& s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;
};
// The using line inherits the constructors with the access they have in the base, so they stay
// public although this class body has no public section.
class TKitPIXCalendarioCobSolicitada : public TKitPIXCalendarioCobBase {
    using TKitPIXCalendarioCobBase::TKitPIXCalendarioCobBase;
};
class TKitPIXCalendarioCobGerada : public TKitPIXCalendarioCobBase {
    using TKitPIXCalendarioCobBase::TKitPIXCalendarioCobBase;
};
class TKitPIXCalendarioCobR : public TKitPIXCalendarioCobBase {
    using TKitPIXCalendarioCobBase::TKitPIXCalendarioCobBase;
};

class TKitPIXLocationBase : public TKitPIXSchema {
public:
    explicit TKitPIXLocationBase(std::string objectName = {})
        : TKitPIXSchema(std::move(objectName)) {}
    std::int64_t id = 0;
    TKitPIXTipoCobranca tipoCob = TKitPIXTipoCobranca::tcoNenhuma;
    std::string location;
    // Read-only for callers: the value sits in a protected field, and no subclass here adds a
    // setter for it.
    TDateTime criacao() const { return fcriacao; }
    int criacao_Bias() const { return fcriacao_Bias; }
    const std::string& txId() const { return ftxId; }
    const std::string& idRec() const { return fidRec; }

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKitPIXLocationBase& s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;

protected:
    TDateTime fcriacao = 0;
    int fcriacao_Bias = 0;
    std::string ftxId, fidRec;
};

class TKitPIXLocationCobSolicitada : public TKitPIXLocationBase {
    using TKitPIXLocationBase::TKitPIXLocationBase;
};

class TKitPIXLocationCompleta : public TKitPIXLocationBase {
public:
    using TKitPIXLocationBase::TKitPIXLocationBase;
    using TKitPIXLocationBase::txId;
    // Declaring this overload alone would hide the inherited getter of the same name; the using
    // line for txId brings it back, so both reading and writing work on this type.
    void txId(const std::string& v);
};

class TKitPIXRecLocation : public TKitPIXLocationBase {
public:
    using TKitPIXLocationBase::TKitPIXLocationBase;
    using TKitPIXLocationBase::idRec;
    void idRec(const std::string& v);
    // Virtual and typed on the schema root, so code that holds only a TKitPIXSchema pointer can
    // still copy an item; the typed Assign needs the concrete class at compile time.
    void AssignSchema(const TKitPIXSchema* source) override;
};

class TKitPIXRecLocationGerada : public TKitPIXLocationBase {
    using TKitPIXLocationBase::TKitPIXLocationBase;
};

using TKitPIXRecLocationArray = TKitPIXSchemaArrayOf<TKitPIXRecLocation>;

class TKitPIXPaginacao : public TKitPIXSchema {
public:
    // Unlike the other blocks here, this one has a ready object name, so a default-constructed
    // member is already called "paginacao".
    explicit TKitPIXPaginacao(std::string objectName = "paginacao")
        : TKitPIXSchema(std::move(objectName)) {}
    int itensPorPagina = 0, paginaAtual = 0, quantidadeDePaginas = 0, quantidadeTotalDeItens = 0;

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKitPIXPaginacao& s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;
};

// Nine texts; setters apply the document, e-mail, state and CEP rules, a
// read stores the texts as they came.
class TKitPIXDevedorRecebedorBase : public TKitPIXSchema {
public:
    explicit TKitPIXDevedorRecebedorBase(std::string objectName = {})
        : TKitPIXSchema(std::move(objectName)) {}
    const std::string& cnpj() const { return fcnpj; }
    const std::string& cpf() const { return fcpf; }
    const std::string& nome() const { return fnome; }
    const std::string& nomeFantasia() const { return fnomeFantasia; }
    const std::string& email() const { return femail; }
    const std::string& logradouro() const { return flogradouro; }
    const std::string& cidade() const { return fcidade; }
    const std::string& cep() const { return fcep; }
    const std::string& uf() const { return fuf; }
    void cnpj(const std::string& v);
    void cpf(const std::string& v);
    void nome(const std::string& v);
    void nomeFantasia(const std::string& v);
    void email(const std::string& v);
    void logradouro(const std::string& v);
    void cidade(const std::string& v);
    void cep(const std::string& v);
    void uf(const std::string& v);

    void Clear() override;
    bool IsEmpty() const override;
    // Takes the shared base, so a TKitPIXDadosRecebedor can be filled from a TKitPIXDevedor
    // without loss: the nine texts all live at this level.
    void Assign(const TKitPIXDevedorRecebedorBase& s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;

protected:
    std::string fcnpj, fcpf, fnome, fnomeFantasia, femail, flogradouro, fcidade, fcep, fuf;
};

class TKitPIXDevedor : public TKitPIXDevedorRecebedorBase {
    using TKitPIXDevedorRecebedorBase::TKitPIXDevedorRecebedorBase;
};
class TKitPIXDadosDevedor : public TKitPIXDevedor {
    using TKitPIXDevedor::TKitPIXDevedor;
};
class TKitPIXDadosRecebedor : public TKitPIXDevedor {
    using TKitPIXDevedor::TKitPIXDevedor;
};

}  // namespace pdv::pix
