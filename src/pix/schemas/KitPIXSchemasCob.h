/*
 * Declares two families of immediate charge bodies on top of one common part, which holds the key,
 * the text for the payer and the additional information. The request side grows from creation to
 * revision by adding a status. The answer side adds the copy-and-paste text, then the generated
 * data, then the list of payments. Nested blocks are value members built with fixed object names,
 * so a charge owns all its parts and they live exactly as long as it does. Fields with a rule to
 * keep are private or protected behind a setter; the others are public.
 */
#pragma once
// Immediate charge ("cob") bodies of the API Pix: the creation and revision
// requests, the creation answer and the complete charge of a query.

#include "pix/schemas/KitPIXBase.h"
#include "pix/schemas/KitPIXSchemasCalendario.h"
#include "pix/schemas/KitPIXSchemasPix.h"

namespace pdv::pix {

class TKitPIXInfoAdicional : public TKitPIXSchema {
public:
    explicit TKitPIXInfoAdicional(std::string objectName = {})
        : TKitPIXSchema(std::move(objectName)) {}
    const std::string& nome() const { return fnome; }
    void nome(const std::string& v);  // trimmed, first 50 characters
    const std::string& valor() const { return fvalor; }
    void valor(const std::string& v);  // first 200 characters

    void Clear() override { fnome.clear(), fvalor.clear(); }
    bool IsEmpty() const override { return fnome.empty() && fvalor.empty(); }
    // Copies through a schema pointer; it is the only copy method this item declares, as there is
    // no typed Assign here.
    void AssignSchema(const TKitPIXSchema* source) override;
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;

private:
    std::string fnome, fvalor;
};

// At most 50 items, as the API Pix allows.
class TKitPIXInfoAdicionalArray : public TKitPIXSchemaArrayOf<TKitPIXInfoAdicional> {
public:
    explicit TKitPIXInfoAdicionalArray(std::string arrayName = "infoAdicionais")
        : TKitPIXSchemaArrayOf(std::move(arrayName)) {}
    // Overrides the array's virtual Add, so the limit also holds for callers that see only the
    // base array type. The array takes ownership of the item.
    int Add(std::unique_ptr<TKitPIXInfoAdicional> item) override;
    // First item whose nome equals `nome` ignoring letter case, or none.
    TKitPIXInfoAdicional* Find(std::string_view nome) const;
};

class TKitPIXRetirada : public TKitPIXSchema {
public:
    explicit TKitPIXRetirada(std::string objectName = {}) : TKitPIXSchema(std::move(objectName)) {
        // The two members below are already constructed when this body runs, so clearing them is
        // valid. Within a constructor the call resolves to this class's Clear, even when a
        // subclass is being built.
        Clear();
    }
    // saque and troco are the same type and share the second name; only the first name tells them
    // apart. Fill one of them: if both hold data, the write uses saque.
    TKitPIXSaqueTroco saque{"saque", "prestadorDoServicoDeSaque"};
    TKitPIXSaqueTroco troco{"troco", "prestadorDoServicoDeSaque"};

    void Clear() override { saque.Clear(), troco.Clear(); }
    bool IsEmpty() const override { return saque.IsEmpty() && troco.IsEmpty(); }
    void Assign(const TKitPIXRetirada& s) { saque.Assign(s.saque), troco.Assign(s.troco); }
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;
};

class TKitPIXCobValor : public TKitPIXSchema {
public:
    explicit TKitPIXCobValor(std::string objectName = {}) : TKitPIXSchema(std::move(objectName)) {}
    bool modalidadeAlteracao = false;
    Currency original;
    TKitPIXRetirada retirada{"retirada"};

    void Clear() override;
    // modalidadeAlteracao does not count: a block with only that flag set and a zero amount is
    // still empty.
    bool IsEmpty() const override { return original.isZero() && retirada.IsEmpty(); }
    void Assign(const TKitPIXCobValor& s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;
};

class TKitPIXCobBase : public TKitPIXSchema {
public:
    explicit TKitPIXCobBase(std::string objectName = {}) : TKitPIXSchema(std::move(objectName)) {}
    const std::string& chave() const { return fchave; }
    // Verified before it is stored, unlike the texts around it, which are shortened to fit.
    void chave(const std::string& v);
    const std::string& solicitacaoPagador() const { return fsolicitacaoPagador; }
    void solicitacaoPagador(const std::string& v);  // first 140 characters
    TKitPIXInfoAdicionalArray infoAdicionais{"infoAdicionais"};
    // Fills a request from INI text or from the INI file named; the object is
    // not cleared first. Bad text raises EKitPixException; the answer is
    // false whether or not the text was loaded (the charge requests keep
    // that answer, so only the exception tells a failure).
    virtual bool LoadFromIni(const std::string&) { return false; }

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKitPIXCobBase& s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;

protected:
    // Protected so that the charge types can reach them directly, without the setter's check or
    // cut; outside callers must use the setters.
    std::string fchave, fsolicitacaoPagador;
};

class TKitPIXCobSolicitada : public TKitPIXCobBase {
public:
    explicit TKitPIXCobSolicitada(std::string objectName = {})
        : TKitPIXCobBase(std::move(objectName)) {}
    TKitPIXCalendarioCobSolicitada calendario{"calendario"};
    TKitPIXDevedor devedor{"devedor"};
    // This location type offers no txId setter, while the generated charge below uses
    // TKitPIXLocationCompleta, which does.
    TKitPIXLocationCobSolicitada loc{"loc"};
    TKitPIXCobValor valor{"valor"};
    bool LoadFromIni(const std::string& iniOuArquivo) override;

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKitPIXCobSolicitada& s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;
};

class TKitPIXCobRevisada : public TKitPIXCobSolicitada {
public:
    using TKitPIXCobSolicitada::TKitPIXCobSolicitada;
    TKitPIXStatusCobranca status = TKitPIXStatusCobranca::stcNENHUM;
    bool LoadFromIni(const std::string& iniOuArquivo) override;

    void Clear() override;
    bool IsEmpty() const override;
    // Hides the parent's Assign and does not override it. Called through a TKitPIXCobSolicitada
    // reference, the parent's version runs and status is not copied.
    void Assign(const TKitPIXCobRevisada& s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;
};

class TKitPIXCobBaseCopiaCola : public TKitPIXCobBase {
public:
    using TKitPIXCobBase::TKitPIXCobBase;
    // A plain public field: no trimming, length limit or check stands between the caller and the
    // stored text.
    std::string pixCopiaECola;

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKitPIXCobBaseCopiaCola& s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;
};

class TKitPIXCobGerada : public TKitPIXCobBaseCopiaCola {
public:
    using TKitPIXCobBaseCopiaCola::TKitPIXCobBaseCopiaCola;
    TKitPIXCalendarioCobGerada calendario{"calendario"};
    TKitPIXDevedor devedor{"devedor"};
    TKitPIXLocationCompleta loc{"loc"};
    TKitPIXCobValor valor{"valor"};
    // Separate from the text of the same name inside loc: each is read, copied and written on its
    // own, and setting one does not update the other.
    std::string location;
    TKitPIXStatusCobranca status = TKitPIXStatusCobranca::stcNENHUM;
    const std::string& txId() const { return ftxId; }
    // Trimmed, and verified only while IsBacen is true; an empty text clears the identifier.
    void txId(const std::string& v);
    int revisao() const { return frevisao; }
    void revisao(int v);  // never negative

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKitPIXCobGerada& s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;

private:
    std::string ftxId;
    int frevisao = 0;
};

class TKitPIXCobCompleta : public TKitPIXCobGerada {
public:
    using TKitPIXCobGerada::TKitPIXCobGerada;
    TKitPIXArray pix{"pix"};

    void Clear() override;
    bool IsEmpty() const override;
    // Needed because the array below holds items of this type: a copy made through the schema root
    // must take the payments along with the charge.
    void AssignSchema(const TKitPIXSchema* source) override;
    void Assign(const TKitPIXCobCompleta& s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;
};

class TKitPIXCobCompletaArray : public TKitPIXSchemaArrayOf<TKitPIXCobCompleta> {
public:
    // The default name matches the list in a query result; pass another name when the list sits
    // under a different key.
    explicit TKitPIXCobCompletaArray(std::string arrayName = "cobs")
        : TKitPIXSchemaArrayOf(std::move(arrayName)) {}
};

}  // namespace pdv::pix
