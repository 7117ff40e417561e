/*
 * Declares the webhook body and the problem answer as TKitPIXSchema classes, so that both are
 * cleared, copied and turned to and from JSON through the same virtual methods. The request and
 * response variants of the webhook share its fields and differ in type alone. A problem owns its
 * list of violations directly, and each violation is a schema of three texts.
 */
#pragma once
// Webhook registrations and the problem answer of the API Pix (RFC 7807
// problem details with the API's correlation id and rule violations).

#include "pix/schemas/KitPIXBase.h"

namespace pdv::pix {

class TKitPIXWebhook : public TKitPIXSchema {
public:
    explicit TKitPIXWebhook(std::string objectName = {}) : TKitPIXSchema(std::move(objectName)) {}
    std::string webhookUrl;
    std::string chave;
    TDateTime criacao = 0;  // local clock time; the API carries it in UTC

    void Clear() override;
    bool IsEmpty() const override;
    void AssignSchema(const TKitPIXSchema* source) override;
    void Assign(const TKitPIXWebhook* source);
    void DoWriteToJSon(TKitJSON& obj) const override;
    void DoReadFromJSon(const TKitJSON& obj) override;
};

// This class and the next two add no fields. Their inherited constructors stay public although the
// using stands in a private section, because inherited constructors keep the access they have in
// the base.
class TKitPIXWebhookRequest : public TKitPIXWebhook {
    using TKitPIXWebhook::TKitPIXWebhook;
};
class TKitPIXWebhookResponse : public TKitPIXWebhook {
    using TKitPIXWebhook::TKitPIXWebhook;
};
class TKitPIXWebhookCobResponse : public TKitPIXWebhook {
    using TKitPIXWebhook::TKitPIXWebhook;
};

using TKitPIXWebhookLista = TKitPIXSchemaArrayOf<TKitPIXWebhook>;

class TKitPIXViolacao : public TKitPIXSchema {
public:
    explicit TKitPIXViolacao(std::string objectName = {}) : TKitPIXSchema(std::move(objectName)) {}
    std::string razao, propriedade, valor;

    void Clear() override { razao.clear(), propriedade.clear(), valor.clear(); }
    bool IsEmpty() const override { return razao.empty() && propriedade.empty() && valor.empty(); }
    void AssignSchema(const TKitPIXSchema* source) override;
    void DoWriteToJSon(TKitJSON& obj) const override;
    void DoReadFromJSon(const TKitJSON& obj) override;
};

// The default name lets TKitPIXProblema declare its list without arguments and still have it
// called "violacoes".
class TKitPIXViolacoes : public TKitPIXSchemaArrayOf<TKitPIXViolacao> {
public:
    explicit TKitPIXViolacoes(std::string arrayName = "violacoes")
        : TKitPIXSchemaArrayOf(std::move(arrayName)) {}
};

class TKitPIXProblema : public TKitPIXSchema {
public:
    explicit TKitPIXProblema(std::string objectName = {}) : TKitPIXSchema(std::move(objectName)) {}
    std::string type_uri, title, detail, correlationId;
    int status = 0;
    // A plain member, so the list exists as long as the problem does and can be walked without a
    // null test.
    TKitPIXViolacoes violacoes;

    void Clear() override;
    bool IsEmpty() const override;
    void AssignSchema(const TKitPIXSchema* source) override;
    void DoWriteToJSon(TKitJSON& obj) const override;
    void DoReadFromJSon(const TKitJSON& obj) override;
};

}  // namespace pdv::pix
