/*
 * Holds the answers to paged list queries: each answer type pairs the parameters echoed by the PSP
 * with an array of the records found. The Pix and charge answers keep both parts as direct
 * members, so their Clear, IsEmpty and Assign run over the two in turn. The webhook answer keeps
 * its parts behind pointers and reaches them through accessors. Immediate and due-date charges
 * share one parameter class and differ in the type of the array.
 */
#pragma once
// Answers of the list queries of the API Pix: the filters and paging the PSP
// applied ("parametros") and the array of results.

#include <memory>

#include "pix/schemas/KitPIXSchemasCob.h"
#include "pix/schemas/KitPIXSchemasCobV.h"
#include "pix/schemas/KitPIXSchemasProblema.h"

namespace pdv::pix {

// Dates of these classes hold local clock time (see DataHoraUtcParaTexto).
class TKitPIXParametrosConsultaPix : public TKitPIXSchema {
public:
    // The default is the same name that TKitPIXConsultados passes for its parametros member.
    explicit TKitPIXParametrosConsultaPix(std::string objectName = "parametros")
        : TKitPIXSchema(std::move(objectName)) {}
    const std::string& cnpj() const { return fcnpj; }
    void cnpj(const std::string& v);
    const std::string& cpf() const { return fcpf; }
    void cpf(const std::string& v);
    const std::string& txid() const { return ftxid; }
    void txid(const std::string& v);
    // A plain bool has no unset state, so false can mean either that the PSP sent false or that
    // nothing has been read yet.
    bool devolucaoPresente = false, txIdPresente = false;
    TDateTime inicio = 0, fim = 0;
    TKitPIXPaginacao paginacao{"paginacao"};

    void Clear() override;
    // never empty: the PSP always echoes the period and the two flags
    void Assign(const TKitPIXParametrosConsultaPix& s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;

private:
    // Private, so that a change from outside has to go through the setters.
    std::string fcnpj, fcpf, ftxid;
};

// Differs from the Pix parameters in having a status and a location flag but no txid, and in
// overriding IsEmpty.
class TKitPIXParametrosConsultaCob : public TKitPIXSchema {
public:
    explicit TKitPIXParametrosConsultaCob(std::string objectName = "parametros")
        : TKitPIXSchema(std::move(objectName)) {}
    const std::string& cnpj() const { return fcnpj; }
    void cnpj(const std::string& v);
    const std::string& cpf() const { return fcpf; }
    void cpf(const std::string& v);
    bool locationPresente = false;
    TDateTime inicio = 0, fim = 0;
    // Kept as text and not as an enum, so the field can hold a status word that the program does
    // not know.
    std::string status;
    TKitPIXPaginacao paginacao{"paginacao"};

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKitPIXParametrosConsultaCob& s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;

private:
    std::string fcnpj, fcpf;
};

class TKitPIXWebhookParametros : public TKitPIXSchema {
public:
    explicit TKitPIXWebhookParametros(std::string objectName = "parametros")
        : TKitPIXSchema(std::move(objectName)) {}
    TDateTime inicio = 0, fim = 0;
    // Returns a reference, so callers have no null to handle, and ownership stays with paginacao_.
    // It is not const: const methods such as IsEmpty cannot call it and have to look at the
    // pointer itself.
    TKitPIXPaginacao& paginacao();  // made on first use

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKitPIXWebhookParametros* s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;

private:
    // A unique_ptr member rules out the copy operations the compiler would otherwise supply, so
    // duplicating the parameters takes Assign.
    std::unique_ptr<TKitPIXPaginacao> paginacao_;
};

class TKitPIXConsultados : public TKitPIXSchema {
public:
    explicit TKitPIXConsultados(std::string objectName = {}) : TKitPIXSchema(std::move(objectName)) {}
    TKitPIXParametrosConsultaPix parametros{"parametros"};
    TKitPIXArray pix{"pix"};

    // Clears both halves, so an object used for a second query keeps no records of the first.
    void Clear() override { parametros.Clear(), pix.Clear(); }
    bool IsEmpty() const override { return parametros.IsEmpty() && pix.IsEmpty(); }
    void Assign(const TKitPIXConsultados& s) { parametros.Assign(s.parametros), pix.Assign(s.pix); }
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;
};

class TKitPIXCobsConsultadas : public TKitPIXSchema {
public:
    explicit TKitPIXCobsConsultadas(std::string objectName = {})
        : TKitPIXSchema(std::move(objectName)) {}
    TKitPIXParametrosConsultaCob parametros{"parametros"};
    TKitPIXCobCompletaArray cobs{"cobs"};

    void Clear() override { parametros.Clear(), cobs.Clear(); }
    // A query that found no charge is still not empty while parametros holds something.
    bool IsEmpty() const override { return parametros.IsEmpty() && cobs.IsEmpty(); }
    void Assign(const TKitPIXCobsConsultadas& s) { parametros.Assign(s.parametros), cobs.Assign(s.cobs); }
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;
};

// Due-date charges: the same parameter class as the immediate ones.
class TKitPIXCobsVConsultadas : public TKitPIXSchema {
public:
    explicit TKitPIXCobsVConsultadas(std::string objectName = {})
        : TKitPIXSchema(std::move(objectName)) {}
    TKitPIXParametrosConsultaCob parametros{"parametros"};
    // Same member and array name as in the immediate charges, but the elements are due-date
    // charges.
    TKitPIXCobVCompletaArray cobs{"cobs"};

    void Clear() override { parametros.Clear(), cobs.Clear(); }
    bool IsEmpty() const override { return parametros.IsEmpty() && cobs.IsEmpty(); }
    void Assign(const TKitPIXCobsVConsultadas& s) { parametros.Assign(s.parametros), cobs.Assign(s.cobs); }
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;
};

class TKitPIXWebhookConsultados : public TKitPIXSchema {
public:
    explicit TKitPIXWebhookConsultados(std::string objectName = {})
        : TKitPIXSchema(std::move(objectName)) {}
    TKitPIXWebhookParametros& parametros();  // made on first use
    // Like parametros(), a non-const accessor to an object owned by this class.
    TKitPIXWebhookLista& webhooks();

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKitPIXWebhookConsultados* s);
    void DoWriteToJSon(TKitJSON& o) const override;
    void DoReadFromJSon(const TKitJSON& o) override;

private:
    // Both parts are owned here and may be null, so code that reads these pointers directly must
    // test them first.
    std::unique_ptr<TKitPIXWebhookParametros> parametros_;
    std::unique_ptr<TKitPIXWebhookLista> webhooks_;
};

}  // namespace pdv::pix
