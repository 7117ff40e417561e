/*
 * Models API Pix as one object per resource family: an end point holds the schemas it sends and
 * receives, describes a call as a small request record and runs it through the PSP that owns it.
 * The PSP owns the end points, the HTTP client, the token and the state of the request being
 * built, so its end points share all of these. The component and the PSP point at each other,
 * which lets settings and log lines pass between them. An application links the two, fills a
 * request schema, calls the end point's method and, if it returns false, looks at that end point's
 * Problema.
 */
#pragma once
// Client of the central bank's standard PIX API ("API Pix"): the component a
// form places (TKitPixCD: receiver, log, environment, the linked PSP), the
// PSP base (TKitPSP: OAuth token, the access cycle of every end point, the
// HTTP transmission with its redirects and compressed answers) and the
// end-point objects of each resource family. PSP descendants give the base
// URLs and their own authentication.
//
// Safety of this client:
// - redirects are followed only to the same https host and port, so a token
//   never leaves for another server;
// - decompressed answers are capped (kLimiteRespostaBytes);
// - the log writer masks tokens, secrets, passwords and key material, at
//   every level.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pix/api/KitPIXBRCode.h"
#include "pix/api/KitPIXUtil.h"
#include "pix/schemas/KitPIXSchemasCobR.h"
#include "pix/schemas/KitPIXSchemasConsultas.h"
#include "platform/kit/KitDateTime.h"
#include "platform/money/currency.h"
#include "platform/net/HttpClient.h"

namespace pdv::pix {

// Derives from EKitPixException, so a handler for the base type catches it too. The inherited
// constructors matter: TKitPSP::Disparar builds its exception as E(msg).
class EKitPixHttpException : public EKitPixException {
public:
    using EKitPixException::EKitPixException;
};
class EKitPSPException : public EKitPixException {
public:
    using EKitPixException::EKitPixException;
};

// A new TKitPixCD starts in ambTeste, so production has to be chosen explicitly. The value reaches
// the PSP through ObterURLAmbiente, which each descendant can override with its own base URLs.
enum class TKitPixCDAmbiente { ambTeste, ambProducao, ambPreProducao };

// TKitPSPScopes is a std::set of these, so a scope appears once and iteration follows the order
// declared here, not the order of insertion. Moving an enumerator therefore changes the order in
// which code walking the set meets the scopes.
enum class TKitPSPScope {
    scCobWrite, scCobRead, scCobVWrite, scCobVRead, scLoteCobVWrite, scLoteCobVRead, scPixWrite,
    scPixRead, scWebhookWrite, scWebhookRead, scPayloadLocationWrite, scPayloadLocationRead,
    scRecWrite, scRecRead, scSolicRecWrite, scSolicRecRead, scCobRWrite, scCobRRead,
    scWebhookRecWrite, scWebhookRecRead, scWebhookCobRWrite, scWebhookCobRRead,
    scPayloadLocationRecWrite, scPayloadLocationRecRead
};
using TKitPSPScopes = std::set<TKitPSPScope>;

// Largest answer the client keeps, compressed or after decompression.
constexpr std::size_t kLimiteRespostaBytes = 16u << 20;

// The fields are private because the setters normalise what they receive: the stored text can
// differ from the text passed in. Read a value back through its getter instead of reusing the
// original string.
class TKitPixRecebedor {
public:
    const std::string& Nome() const { return fNome; }
    void Nome(const std::string& v);    // trimmed, 25 characters, no accents
    const std::string& Cidade() const { return fCidade; }
    void Cidade(const std::string& v);  // trimmed, 15 characters, no accents
    const std::string& UF() const { return fUF; }
    void UF(const std::string& v);      // a state abbreviation or empty
    const std::string& CEP() const { return fCEP; }
    void CEP(const std::string& v);     // digits only
    int CodCategoriaComerciante() const { return fMCC; }
    void CodCategoriaComerciante(int v);  // 0 or 100..9999
    void Clear();

private:
    std::string fNome, fCidade, fUF, fCEP;
    // Zero is one of the values the setter accepts, so a fresh object already holds a valid code.
    // The values 1 to 99 lie outside the accepted range.
    int fMCC = 0;
};

// Plain public strings with no setters, so unlike the receiver's data nothing is trimmed or
// checked on assignment.
struct TKitPixDadosAutomacao {
    std::string NomeSoftwareHouse, CNPJSoftwareHouse, NomeAplicacao, VersaoAplicacao;
};

// Port is text like the other fields, so this type does not guarantee that it holds a number. All
// four fields start empty.
struct TKitHttpProxy {
    std::string Host, Port, User, Pass;
};

// Needed because TKitPixCD and TKitPSP refer to each other. Until the full class appears further
// down, inline code can only store or return the pointer, not use the PSP's members.
class TKitPSP;

class TKitPixCD {
public:
    TKitPixCD() = default;
    ~TKitPixCD();
    // A copy would hold the same PSP pointer, while a PSP has room for only one component to point
    // back to.
    TKitPixCD(const TKitPixCD&) = delete;
    TKitPixCD& operator=(const TKitPixCD&) = delete;

    std::string Name = "KitPixCD1";
    TKitPixRecebedor Recebedor;
    TKitPixDadosAutomacao DadosAutomacao;
    TKitHttpProxy Proxy;
    // The default is 90 seconds.
    int TimeOut = 90000;  // ms; 0 keeps the HTTP client's own time-outs
    TKitPixCDAmbiente Ambiente = TKitPixCDAmbiente::ambTeste;
    std::string ArqLOG;
    // The default of 1 matches the level that RegistrarLog assumes when none is given and that
    // DispararExcecao passes.
    std::uint8_t NivelLog = 1;
    // tratado is passed by reference so that the handler can answer the caller through it, while
    // linha is read-only. Both callbacks here start empty, and calling an empty std::function
    // throws std::bad_function_call, so they must be tested before each call.
    std::function<void(const std::string& linha, bool& tratado)> QuandoGravarLog;
    std::function<void()> OnQuandoAlterarPSP;

    TKitPSP* PSP() const { return psp_; }
    // The link has two ends, psp_ here and kitPixCD_ in the PSP, and both have to change together.
    // If only one were updated, the other object would keep a pointer to a partner that may
    // already be destroyed.
    void PSP(TKitPSP* psp);

    // The one log writer: every line goes through the masking of secrets
    // (headers, form and JSON fields, PEM blocks, and the `segredos` given).
    void RegistrarLog(const std::string& linha, int nivel = 1,
                      const std::vector<std::string>& segredos = {});

    // infoAdicional comes before TxId and both are optional strings, so swapping them compiles
    // without a warning. To give only a TxId, pass an empty infoAdicional first.
    std::string GerarQRCodeEstatico(Currency valor, const std::string& infoAdicional = {},
                                    const std::string& TxId = {});
    std::string GerarQRCodeEstatico(const std::string& chavePix, Currency valor,
                                    const std::string& infoAdicional = {},
                                    const std::string& TxId = {});
    // The order differs from the static version: the transaction id comes second and the value
    // last, defaulting to Currency().
    std::string GerarQRCodeDinamico(const std::string& Location, const std::string& TxID = {},
                                    Currency valor = Currency());

    // Logs "<class>: <message>" at level 1, then raises the exception.
    template <class E>
    [[noreturn]] void DispararExcecao(const E& e, const char* classe) {
        // Logging has to come first, since nothing runs after the throw. The class name is passed
        // as text because the template cannot derive it from E, and it must not be null, as
        // std::string is built from it. For instance, an EKitPSPException holding "x" with its own
        // name as classe logs "EKitPSPException: x".
        RegistrarLog(std::string(classe) + ": " + e.what(), 1);
        // Throws a copy of the static type E. Passing a derived exception through a base reference
        // would slice it, and handlers for the derived type would no longer match.
        throw e;
    }

private:
    friend class TKitPSP;
    TKitPSP* psp_ = nullptr;
};

// Masks secrets in a log line (see TKitPixCD::RegistrarLog).
std::string MascararSegredos(std::string linha, const std::vector<std::string>& segredos = {});
// A fixed text of four characters, so it says nothing about the length of a value it stands in
// for.
constexpr const char* kMascara = "****";

// name=value lines, in order.
class TKitQueryParams {
public:
    void Values(const std::string& nome, const std::string& valor);
    std::string Values(const std::string& nome) const;
    void Clear() { linhas_.clear(); }
    int Count() const { return int(linhas_.size()); }
    std::string AsURL() const;
    void SetAsURL(const std::string& texto);
    // Returns the internal vector itself, not a copy. A later call that adds or clears lines can
    // invalidate iterators and references taken from it.
    const std::vector<std::pair<std::string, std::string>>& Linhas() const { return linhas_; }

private:
    // A vector of pairs keeps the lines in sequence, where a std::map would sort them by name. The
    // container itself does not prevent the same name from appearing twice.
    std::vector<std::pair<std::string, std::string>> linhas_;
};

// ---- end points ----------------------------------------------------------------

class TKitPixEndPoint {
public:
    TKitPixEndPoint(TKitPSP* psp, std::string endPoint, bool exigeDono = true);
    virtual ~TKitPixEndPoint() = default;
    const std::string& EndPoint() const { return endPoint_; }
    // Each end point has its own problem object, so an error in one family does not overwrite the
    // details of another. TKitPSP::TratarRetornoComErro receives such an object by reference to
    // fill.
    TKitPIXProblema Problema;
    virtual void Clear() {}

protected:
    // Everything one call needs, so the public methods differ mainly in the values they put here.
    // With only method and caminho set, the call has no body, expects code 200 and names no schema
    // for the answer. An operation that answers with another success code, such as 201 on
    // creation, has to set codigoOk.
    struct Pedido {
        std::string method;
        std::vector<std::string> caminho;  // path parameters
        std::vector<std::pair<std::string, std::string>> consulta;
        std::string corpo;  // empty: no body
        int codigoOk = 200;
        // Points to a schema the end point owns, and must stay valid until Executar returns. Null
        // means the call has no schema for its answer.
        TKitPIXSchema* resultado = nullptr;
    };
    // Takes the record by value, so the caller can move a temporary in and later changes to its
    // own copy have no effect on the call.
    bool Executar(Pedido p);
    void Log(const std::string& linha);
    // Marked noreturn, so the body must leave by an exception; returning normally would be
    // undefined behaviour. Being const, it can also be called from const checks such as ChecarE2E.
    [[noreturn]] void ParametroInvalido(const char* nome) const;
    [[noreturn]] void ObjetoNaoPreenchido(const char* nome) const;
    // The digits of a CPF or CNPJ filter, checked, and its query key.
    static void DocumentoConsulta(const std::string& cpfCnpj,
                                  std::vector<std::pair<std::string, std::string>>& consulta);
    // Static, so it cannot touch the end point or its PSP: its output goes into consulta, which
    // has the same type as Pedido::consulta.
    static void Paginacao(int pagAtual, int itensPorPagina, bool aceitaNegativo,
                          std::vector<std::pair<std::string, std::string>>& consulta);

    // Not owned. The PSP holds its end points through unique_ptr members, so they are destroyed
    // while the PSP itself is being destroyed and do not outlive it.
    TKitPSP* psp_;

private:
    std::string endPoint_;
};

// The schemas are direct members, created together with the end point, so they can be read at any
// time without a null test. A refund is addressed by two ids, the payment's e2eid and its own
// idDevolucao.
class TKitPixEndPointPix : public TKitPixEndPoint {
public:
    explicit TKitPixEndPointPix(TKitPSP* psp);
    TKitPIX Pix;
    TKitPIXConsultados PixConsultados;
    TKitPIXDevolucao Devolucao;
    TKitPIXDevolucaoSolicitada DevolucaoSolicitada;
    void Clear() override;

    bool ConsultarPix(const std::string& e2eid);
    // Only the period is required. API Pix numbers pages from zero, so the defaults ask for the
    // first 100 items; a result of 250 items needs three calls, with PagAtual 0, 1 and 2.
    bool ConsultarPixRecebidos(TDateTime Inicio, TDateTime Fim, const std::string& TxId = {},
                               const std::string& CpfCnpj = {}, int PagAtual = 0,
                               int ItensPorPagina = 100);
    bool SolicitarDevolucaoPix(const std::string& e2eid, const std::string& idDevolucao);
    bool ConsultarDevolucaoPix(const std::string& e2eid, const std::string& idDevolucao);

private:
    // Returns nothing, so a rejected id can only be signalled by an exception, before a request is
    // built from it.
    void ChecarE2E(const std::string& e2eid) const;
};

class TKitPixEndPointCob : public TKitPixEndPoint {
public:
    explicit TKitPixEndPointCob(TKitPSP* psp);
    TKitPIXCobSolicitada CobSolicitada;
    TKitPIXCobRevisada CobRevisada;
    TKitPIXCobGerada CobGerada;
    TKitPIXCobCompleta CobCompleta;
    TKitPIXCobsConsultadas CobsConsultadas;
    void Clear() override;

    // TxId is optional only on creation: the API lets the PSP assign the id of an immediate
    // charge. Revising and querying a charge need the id, so an application that leaves it out has
    // to take it from the answer.
    bool CriarCobrancaImediata(const std::string& TxId = {});
    bool RevisarCobrancaImediata(const std::string& TxId);
    bool ConsultarCobrancaImediata(const std::string& TxId, int Revisao = 0);
    bool ConsultarCobrancas(TDateTime Inicio, TDateTime Fim, const std::string& CpfCnpj = {},
                            bool LocationPresente = false,
                            TKitPIXStatusCobranca AStatus = TKitPIXStatusCobranca::stcNENHUM,
                            int PagAtual = 0, int ItensPorPagina = 100);
};

// Mirrors the immediate-charge end point with its own schema types, but CriarCobranca has no
// default for TxId: the API creates this kind of charge under an id chosen by the receiver.
class TKitPixEndPointCobV : public TKitPixEndPoint {
public:
    explicit TKitPixEndPointCobV(TKitPSP* psp);
    TKitPIXCobVSolicitada CobVSolicitada;
    TKitPIXCobVRevisada CobVRevisada;
    TKitPIXCobVGerada CobVGerada;
    TKitPIXCobVCompleta CobVCompleta;
    TKitPIXCobsVConsultadas CobsVConsultadas;
    void Clear() override;

    bool CriarCobranca(const std::string& TxId);
    bool RevisarCobranca(const std::string& TxId);
    bool ConsultarCobranca(const std::string& TxId, int Revisao = 0);
    bool ConsultarCobrancas(TDateTime aInicio, TDateTime aFim, const std::string& aCpfCnpj = {},
                            bool aLocationPresente = false,
                            TKitPIXStatusCobranca aStatus = TKitPIXStatusCobranca::stcNENHUM,
                            int aPagAtual = 0, int aItensPorPagina = 100);
};

// Objects of the automatic PIX families are made when first read.
class TKitPixEndPointCobR : public TKitPixEndPoint {
public:
    explicit TKitPixEndPointCobR(TKitPSP* psp);
    // These accessors are not const because reading can create the object. They return references,
    // so fill the object through the reference; assigning the result to a plain variable would
    // make a separate copy that is not the one sent.
    TKitPIXCobRSolicitada& CobRSolicitada();
    TKitPIXCobRRevisada& CobRRevisada();
    TKitPIXCobRGerada& CobRGerada();
    TKitPIXCobRCompleta& CobRCompleta();
    TKitPIXCobsRConsultadas& CobsRConsultadas();
    void Clear() override;

    bool CriarCobranca(const std::string& TxId = {});
    bool RevisarCobranca(const std::string& TxId);
    bool ConsultarCobranca(const std::string& TxId);
    bool SolicitarRetentativa(const std::string& TxId, TDateTime aDataLiquidacao);
    // The third argument is idRec and the document comes fourth, whereas in the CobV and Rec
    // queries the document is third. Both are strings, so a call copied from those families
    // compiles but filters by the wrong field.
    bool ConsultarCobrancas(TDateTime aInicio, TDateTime aFim, const std::string& idRec = {},
                            const std::string& aCpfCnpj = {},
                            TKitPIXStatusRegistroCobranca aStatus =
                                TKitPIXStatusRegistroCobranca::srcNENHUM,
                            const std::string& aConvenio = {}, int aPagAtual = 0,
                            int aItensPorPagina = 100);

private:
    // Null until the matching accessor is first used, so code inside the class must go through the
    // accessor or test the pointer before dereferencing it. The other families with unique_ptr
    // schemas follow the same rule.
    std::unique_ptr<TKitPIXCobRSolicitada> solicitada_;
    std::unique_ptr<TKitPIXCobRRevisada> revisada_;
    std::unique_ptr<TKitPIXCobRGerada> gerada_;
    std::unique_ptr<TKitPIXCobRCompleta> completa_;
    std::unique_ptr<TKitPIXCobsRConsultadas> consultadas_;
};

class TKitPixEndPointRec : public TKitPixEndPoint {
public:
    explicit TKitPixEndPointRec(TKitPSP* psp);
    TKitPIXRecSolicitada& RecorrenciaSolicitada();
    TKitPIXRecRevisada& RecorrenciaRevisada();
    TKitPIXRecGerada& RecorrenciaGerada();
    TKitPIXRecCompleta& RecorrenciaCompleta();
    TKitPIXRecsConsultadas& RecorrenciasConsultadas();
    void Clear() override;

    // Takes no id, because the PSP assigns the recurrence id on creation. The later calls need
    // that id to address the recurrence.
    bool CriarRecorrencia();
    bool RevisarRecorrencia(const std::string& aIdRec);
    bool ConsultarRecorrencia(const std::string& aIdRec, const std::string& aTxId = {});
    bool ConsultarRecorrencias(TDateTime aInicio, TDateTime aFim, const std::string& aCpfCnpj = {},
                               bool aLocationPresente = false,
                               TKitPIXStatusRecorrencia aStatus =
                                   TKitPIXStatusRecorrencia::strNENHUM,
                               const std::string& aConvenio = {}, int aPagAtual = 0,
                               int aItensPorPagina = 100);

private:
    std::unique_ptr<TKitPIXRecSolicitada> solicitada_;
    std::unique_ptr<TKitPIXRecRevisada> revisada_;
    std::unique_ptr<TKitPIXRecGerada> gerada_;
    std::unique_ptr<TKitPIXRecCompleta> completa_;
    std::unique_ptr<TKitPIXRecsConsultadas> consultadas_;
};

// The generated and the complete request share one schema type but are two separate objects. An
// answer stored in one does not appear in the other, so read the one that belongs to the call
// made.
class TKitPixEndPointSolicRec : public TKitPixEndPoint {
public:
    explicit TKitPixEndPointSolicRec(TKitPSP* psp);
    TKitPIXSolicitacaoRecSolicitada& SolicitacaoSolicitada();
    TKitPIXSolicitacaoRecRevisada& SolicitacaoRevisada();
    TKitPIXSolicitacaoRecCompleta& SolicitacaoGerada();
    TKitPIXSolicitacaoRecCompleta& SolicitacaoCompleta();
    void Clear() override;

    bool CriarSolicitacaoConfirmacao();
    bool RevisarSolicitacao(const std::string& aIdSolicRec);
    bool ConsultarSolicitacao(const std::string& aIdSolicRec);

private:
    std::unique_ptr<TKitPIXSolicitacaoRecSolicitada> solicitada_;
    std::unique_ptr<TKitPIXSolicitacaoRecRevisada> revisada_;
    std::unique_ptr<TKitPIXSolicitacaoRecCompleta> gerada_;
    std::unique_ptr<TKitPIXSolicitacaoRecCompleta> completa_;
};

// Locations are addressed by a 64-bit number, not by text as in the other families, so an id
// should be kept in a std::int64_t to avoid truncation.
class TKitPixEndPointLocRec : public TKitPixEndPoint {
public:
    explicit TKitPixEndPointLocRec(TKitPSP* psp);
    TKitPIXRecLocationGerada& LocationGerada();
    TKitPIXRecLocation& LocationCompleta();
    TKitPIXRecLocConsultadas& LocationsConsultadas();
    void Clear() override;

    bool CriarLocation();
    bool DesvincularLocation(std::int64_t aId);
    bool ConsultarLocation(std::int64_t aId);
    bool ConsultarLocations(TDateTime aInicio, TDateTime aFim, bool idRecPresente = false,
                            const std::string& aConvenio = {}, int aPagAtual = 0,
                            int aItensPorPagina = 100);

private:
    std::unique_ptr<TKitPIXRecLocationGerada> gerada_;
    std::unique_ptr<TKitPIXRecLocation> completa_;
    std::unique_ptr<TKitPIXRecLocConsultadas> consultadas_;
};

// Webhooks of this family belong to a PIX key, so every call on a single webhook takes the key as
// argument. The recurrence and CobR webhook families below have no such argument, and no list
// query either.
class TKitPixEndPointWebhook : public TKitPixEndPoint {
public:
    explicit TKitPixEndPointWebhook(TKitPSP* psp);
    TKitPIXWebhookRequest& WebhookSolicitado();
    TKitPIXWebhookCobResponse& WebhookConsultado();
    TKitPIXWebhookConsultados& WebhooksConsultados();
    void Clear() override;

    bool ConfigurarWebhook(const std::string& aChave);
    bool ConsultarWebhook(const std::string& aChave);
    bool ConsultarWebhooks(TDateTime aInicio, TDateTime aFim, int aPagAtual = 0,
                           int aItensPorPagina = 100);
    bool CancelarWebhook(const std::string& aChave);

private:
    std::unique_ptr<TKitPIXWebhookRequest> solicitado_;
    std::unique_ptr<TKitPIXWebhookCobResponse> consultado_;
    std::unique_ptr<TKitPIXWebhookConsultados> consultados_;
};

class TKitPixEndPointWebhookRec : public TKitPixEndPoint {
public:
    explicit TKitPixEndPointWebhookRec(TKitPSP* psp);
    TKitPIXWebhookRequest& WebhookRecSolicitado();
    TKitPIXWebhookResponse& WebhookRecConsultado();
    void Clear() override;

    bool ConfigurarWebhookRec();
    bool ConsultarWebhookRec();
    bool CancelarWebhookRec();

private:
    std::unique_ptr<TKitPIXWebhookRequest> solicitado_;
    std::unique_ptr<TKitPIXWebhookResponse> consultado_;
};

class TKitPixEndPointWebhookCobR : public TKitPixEndPoint {
public:
    explicit TKitPixEndPointWebhookCobR(TKitPSP* psp);
    TKitPIXWebhookRequest& WebhookCobRSolicitado();
    TKitPIXWebhookResponse& WebhookCobRConsultado();
    void Clear() override;

    bool ConfigurarWebhookCobR();
    bool ConsultarWebhookCobR();
    bool CancelarWebhookCobR();

private:
    // Takes no argument and returns nothing: it can only examine state the end point reaches
    // itself, such as the PSP's ChavePIX, and can only report a failure by an exception.
    void ChecarChave() const;
    std::unique_ptr<TKitPIXWebhookRequest> solicitado_;
    std::unique_ptr<TKitPIXWebhookResponse> consultado_;
};

// ---- PSP ----------------------------------------------------------------

class TKitPSP {
public:
    TKitPSP();
    virtual ~TKitPSP();
    // Each end point keeps a pointer back to the PSP it was built with. Copied end points would go
    // on using the original PSP's token and request state, so copying is ruled out.
    TKitPSP(const TKitPSP&) = delete;
    TKitPSP& operator=(const TKitPSP&) = delete;

    std::string Name = "KitPSP1";
    // A descendant has to override this with its own name, otherwise it reports the name of its
    // parent class.
    virtual const char* ClassName() const { return "TKitPSP"; }

    TKitPixCD* KitPixCD() const { return kitPixCD_; }
    void KitPixCD(TKitPixCD* cd);

    const std::string& ChavePIX() const { return chavePIX_; }
    // TipoChave has no setter of its own, so this is the public way for the key and its type to
    // change together. Before the first call the type is tchNenhuma.
    void ChavePIX(const std::string& v);
    TKitPIXTipoChave TipoChave() const { return tipoChave_; }
    // The defaults cover immediate charges and received payments only. An application that uses
    // another family, such as epCobV(), has to add that family's scopes before the token is
    // requested, since an OAuth token carries the scopes granted when it was issued.
    TKitPSPScopes Scopes{TKitPSPScope::scCobWrite, TKitPSPScope::scCobRead,
                         TKitPSPScope::scPixWrite, TKitPSPScope::scPixRead};
    TKitPIXAPIVersion APIVersion = TKitPIXAPIVersion::ver262;

    // The application may see and change each request and answer.
    std::function<void(std::string& url, std::string& method, std::vector<std::string>& headers,
                       std::string& body)>
        QuandoTransmitirHttp;
    // Only the result code and the answer can be changed; URL, method and headers are read-only
    // here. A changed resultCode can turn a success into an error for the code that compares it
    // with the expected one, or the reverse.
    std::function<void(const std::string& url, const std::string& method,
                       const HttpHeaders& respHeaders, int& resultCode, std::string& resposta)>
        QuandoReceberRespostaHttp;
    // The first two handlers get the token and its validity by reference, so the application can
    // supply a token it already holds. OnDepoisAutenticar gets them read-only, which suits saving
    // them for later use.
    std::function<void(std::string& token, TDateTime& validade)> OnAntesAutenticar;
    std::function<void(std::string& token, TDateTime& validade)> OnPrecisaAutenticar;
    std::function<void(const std::string& token, TDateTime validade)> OnDepoisAutenticar;
    // Local clock used for the token's validity (tests move it).
    std::function<TDateTime()> Relogio = [] { return pdv::Now(); };

    bool Autenticado() const { return autenticado_; }
    TDateTime ValidadeToken() const { return validadeToken_; }
    bool IsBacen() const { return isBacen_; }
    // Returns the PSP's own client, not a copy, so a setting changed here also affects later
    // requests made through it.
    HttpClient& Http() { return http_; }

    // These accessors dereference without a null test, so the constructor must have created all
    // ten end points before any of them is used.
    TKitPixEndPointPix& epPix() { return *epPix_; }
    TKitPixEndPointCob& epCob() { return *epCob_; }
    TKitPixEndPointCobV& epCobV() { return *epCobV_; }
    TKitPixEndPointCobR& epCobR() { return *epCobR_; }
    TKitPixEndPointRec& epRec() { return *epRec_; }
    TKitPixEndPointSolicRec& epSolicRec() { return *epSolicRec_; }
    TKitPixEndPointLocRec& epLocRec() { return *epLocRec_; }
    TKitPixEndPointWebhook& epWebhook() { return *epWebhook_; }
    TKitPixEndPointWebhookRec& epWebhookRec() { return *epWebhookRec_; }
    TKitPixEndPointWebhookCobR& epWebhookCobR() { return *epWebhookCobR_; }

    virtual void Clear();
    virtual void Autenticar();
    virtual void VerificarAutenticacao();
    virtual void VerificarValidadeToken();
    virtual void RenovarToken();
    // The token and its validity come back through the parameters, and the result tells whether
    // they were obtained. A descendant with its own authentication must set both: a token without
    // a validity cannot be checked against Relogio.
    virtual bool GerarToken(std::string& aToken, TDateTime& aValidadeToken);

    // The access cycle of an end point.
    virtual void PrepararHTTP();
    virtual void AcessarEndPoint(const std::string& method, const std::string& endPoint,
                                 int& resultCode, std::string& respostaHttp);
    virtual void TratarRetornoComErro(int resultCode, const std::string& respostaHttp,
                                      TKitPIXProblema& problema);
    // Empty hook: body comes by reference so that a descendant can rewrite it for its own server
    // without replacing the whole access cycle.
    virtual void ConfigurarCorpo(const std::string& method, const std::string& endPoint,
                                 std::string& body) {}
    // The path and query parameters, headers and body belong to the PSP, not to a call. One
    // request must be finished before another is built, and two threads must not use the same PSP
    // at once, as nothing here locks this state.
    std::vector<std::string> URLPathParams;
    TKitQueryParams URLQueryParams;
    // The request being built: header lines ("Name: value"), body and type.
    std::vector<std::string> ReqHeaders;
    // Takes the body and its type together, so that a new body is not sent under the type of an
    // earlier one.
    void DefinirCorpo(std::string body, std::string mimeType);

    virtual std::string ObterURLAmbiente(TKitPixCDAmbiente ambiente);
    // Receives the method as well as the end point, so a descendant can use a different URL for
    // one operation on the same resource.
    virtual std::string CalcularURLEndPoint(const std::string& method, const std::string& endPoint);
    virtual std::string CalcularCaminhoEndPoint(const std::string& method,
                                                const std::string& endPoint);
    // Virtual because servers may name a scope differently; a descendant overrides just the names
    // that differ and calls the base for the rest.
    virtual std::string ScopeToText(TKitPSPScope s) const;
    // One request, with its redirects; false when the transfer itself failed
    // (ErroTransferencia() says why), whatever the HTTP code otherwise.
    virtual bool TransmitirHttp(const std::string& method, const std::string& url,
                                int& resultCode, std::string& respostaHttp);
    // A transfer failure and an HTTP error are separate results. A received 404 is a completed
    // transfer with code 404, so callers must test the returned bool and then the code. This
    // returns a reference, so copy the text if it must survive the next request.
    const std::string& ErroTransferencia() const { return erroTransferencia_; }
    const std::string& StatusText() const { return statusText_; }
    // The client certificate the last request carried.
    const ClientCertificate& ConfiguracaoTLS() const { return tls_; }

    int NivelLog() const;
    // Has no parameter for extra secrets, unlike the component's version. A descendant with
    // further values to hide adds them through Segredos().
    void RegistrarLog(const std::string& linha, int nivel);

protected:
    virtual void ConfigurarHTTP();
    virtual void ConfigurarProxy();
    virtual void ConfigurarTimeOut();
    virtual void ConfigurarHeaders(const std::string& method, const std::string& url);
    virtual void ConfigurarAutenticacao(const std::string& method, const std::string& endPoint);
    virtual void ConfigurarParametrosCaminho(const std::string& method, const std::string& endPoint) {}
    virtual void ConfigurarParametrosConsulta(const std::string& method, const std::string& endPoint) {}
    virtual void LimparHTTP();
    virtual void PreencherProblemaHTTP(TKitPIXProblema& problema, int resultCode,
                                       const std::string& respostaHttp);
    // The values a log line must never show.
    virtual std::vector<std::string> Segredos() const;
    // URL of base + end-point path + path parameters + query.
    std::string MontarURL(std::string base, const std::string& method, const std::string& endPoint);
    // Use this where a component is required: it raises when none is linked, whereas KitPixCD()
    // returns a null pointer that the caller has to test.
    TKitPixCD& Componente() const;  // raises "Componente KitPSP não atribuido"
    template <class E>
    [[noreturn]] void Disparar(const std::string& msg, const char* classe) {
        // DispararExcecao does not return, so the throw below is reached only without a component.
        // The exception is therefore raised either way, but logged only when a component is
        // linked.
        if (kitPixCD_) kitPixCD_->DispararExcecao(E(msg), classe);
        throw E(msg);
    }

    // Protected, unlike the HTTP callbacks: these are for descendants. The first may rewrite the
    // URL and method of a call, the second the code and the answer, for a server that departs from
    // the standard.
    std::function<void(const std::string& endPoint, std::string& url, std::string& method)>
        QuandoAcessarEndPoint;
    std::function<void(const std::string& endPoint, const std::string& url,
                       const std::string& method, int& resultCode, std::string& resposta)>
        QuandoReceberRespostaEndPoint;

    // Kept in the base, but without public setters here; a descendant that authenticates with them
    // exposes its own, as TKitPSPCertificate does.
    std::string ClientID_, ClientSecret_;
    std::string token_, refreshToken_;
    // Zero lies before any current clock reading, so together with autenticado_ being false a new
    // PSP does not appear to hold a valid token.
    TDateTime validadeToken_ = 0;
    bool autenticado_ = false;
    ClientCertificate tls_;
    std::string reqBody_, reqMime_;
    HttpHeaders respHeaders_;
    std::string statusText_, erroTransferencia_;

private:
    friend class TKitPixCD;
    // Private and not virtual: a descendant that overrides TransmitirHttp cannot call this and has
    // to go through the base version of TransmitirHttp instead.
    bool UmaTroca(const std::string& method, const std::string& url, int& resultCode,
                  std::string& resposta);
    bool AutenticacaoManual();

    TKitPixCD* kitPixCD_ = nullptr;
    std::string chavePIX_;
    TKitPIXTipoChave tipoChave_ = TKitPIXTipoChave::tchNenhuma;
    // Private with only a getter, so a descendant can read it through IsBacen() but cannot change
    // it.
    bool isBacen_ = true;
    HttpClient http_;
    // Declared after http_ and the link to the component. Members are destroyed in reverse order,
    // so the end points go first, while the members they may reach through psp_ still exist.
    std::unique_ptr<TKitPixEndPointPix> epPix_;
    std::unique_ptr<TKitPixEndPointCob> epCob_;
    std::unique_ptr<TKitPixEndPointCobV> epCobV_;
    std::unique_ptr<TKitPixEndPointCobR> epCobR_;
    std::unique_ptr<TKitPixEndPointRec> epRec_;
    std::unique_ptr<TKitPixEndPointSolicRec> epSolicRec_;
    std::unique_ptr<TKitPixEndPointLocRec> epLocRec_;
    std::unique_ptr<TKitPixEndPointWebhook> epWebhook_;
    std::unique_ptr<TKitPixEndPointWebhookRec> epWebhookRec_;
    std::unique_ptr<TKitPixEndPointWebhookCobR> epWebhookCobR_;
};

// Decompresses an answer by its first bytes: gzip (1F 8B 08), zlib (78 xx),
// the first entry of a ZIP archive (50 4B 03 04) or the LZW stream of the
// Unix "compress" tool (1F 9D); anything else comes back
// unchanged. Raises EKitPixHttpException on a damaged stream or an output past
// `limite` bytes.
std::string DescompactarResposta(const std::string& dados,
                                 std::size_t limite = kLimiteRespostaBytes);

// ---- PSP with a client certificate (mutual TLS) -----------------------------------

class TKitPSPCertificate : public TKitPSP {
public:
    const char* ClassName() const override { return "TKitPSPCertificate"; }

    const std::string& ClientID() const { return ClientID_; }
    void ClientID(const std::string& v);
    const std::string& ClientSecret() const { return ClientSecret_; }
    void ClientSecret(const std::string& v);

    // The certificate and key can be given as separate files, as a PFX file, or as the same
    // contents in memory. Each form has its own field, so several can be filled at once.
    const std::string& ArquivoCertificado() const { return arquivoCertificado_; }
    void ArquivoCertificado(const std::string& v);
    const std::string& ArquivoChavePrivada() const { return arquivoChavePrivada_; }
    void ArquivoChavePrivada(const std::string& v);
    const std::string& ArquivoPFX() const { return arquivoPFX_; }
    void ArquivoPFX(const std::string& v);
    const std::string& Certificado() const { return certificado_; }
    void Certificado(const std::string& v);  // PEM text or DER bytes
    const std::string& ChavePrivada() const { return chavePrivada_; }
    void ChavePrivada(const std::string& v);  // PEM text or DER bytes
    const std::string& PFX() const { return pfx_; }
    void PFX(const std::string& v);
    const std::string& SenhaPFX() const { return senhaPFX_; }
    // Stores the password exactly as given, including spaces, since a changed character would stop
    // the PFX from opening.
    void SenhaPFX(const std::string& v) { senhaPFX_ = v; }

    // These three receive the method and URL so that a descendant can decide per request, for
    // example presenting the certificate only when asking for a token. They are const and should
    // only answer the question, not change the settings.
    virtual bool UsaPFX(const std::string& method, const std::string& url) const;
    virtual bool UsaCertificado(const std::string& method, const std::string& url) const;
    virtual bool UsaChavePrivada(const std::string& method, const std::string& url) const;

protected:
    void ConfigurarHeaders(const std::string& method, const std::string& url) override;
    // An override replaces the base list, so it has to include the result of TKitPSP::Segredos()
    // as well as its own values. Otherwise whatever the base reports would no longer be passed on
    // for masking.
    std::vector<std::string> Segredos() const override;

    // Protected, so descendants can assign these directly, but doing so bypasses whatever the
    // setters do with the value.
    std::string arquivoCertificado_, arquivoChavePrivada_, arquivoPFX_;
    std::string certificado_, chavePrivada_, pfx_, senhaPFX_;
};

// PEM text (BEGIN CERTIFICATE / RSA / PRIVATE ... END) as DER bytes; any
// other text unchanged.
std::string PEMParaDER(const std::string& texto);

}  // namespace pdv::pix
