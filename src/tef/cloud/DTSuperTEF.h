#pragma once
// Client of the cloud POS payment service's REST interface: the shop's
// account (clients), its POS terminals and payments. Every call is one HTTPS
// request with the bearer token; the server certificate is verified.
//
// Each operation comes in two forms: the plain name reads the answer into a
// plain object, the name ending in "JSON" hands back the parsed JSON object
// (nullopt when the answer is not a JSON object). HTTP statuses are not
// checked: an error answer reads like any other. Transport failures raise
// pdv::HttpError.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/kit/KitDateTime.h"
#include "platform/net/HttpClient.h"

namespace pdv::tef::cloud {

using Json = nlohmann::json;
// Request bodies keep their keys in the order written.
using JsonOrdenado = nlohmann::ordered_json;

struct TCliente {
    int Id = 0;
    bool Status = false;
    int Ativo = 0;
    std::string CNPJ_CPF, NomeEmpresa, Contato;
    int LimitePOS = 0;
    std::string SitefEmpresa, SitefCNPJ_CPF, SitefBanco, Chave;
    int SofthouseId = 0;
    std::string UpdatedAt, CreatedAt;
};

struct TPOS {
    int Id = 0, Status = 0;
    std::string Banco, Chave;
    int ClienteId = 0;
    std::string CreatedAt, UpdatedAt, DateAtivacao, DeletedAt, Nome;
};

struct TPaymentOrder {
    std::string PosId, InstallmentType, TransactionType, InstallmentCount;
    double Amount = 0;
    std::string OrderId, Description;
};

struct TPaymentData {
    std::string PosId, IdPayment, CardholderName, Brand, NSU, AuthorizationCode, AuthorizationDateTime, AcquirerBanco,
        AcquirerCNPJ;
};

struct TPagamento {
    int PaymentUniqueid = 0;
    std::string CreatedAt;
    int PaymentStatus = 0;
    std::string PaymentMessage;
    TPaymentOrder PaymentOrder;
    TPaymentData PaymentData;
};

template <class T>
struct TLista {
    int Total = 0, PerPage = 0, CurrentPage = 0, LastPage = 0, ToPage = 0;
    std::vector<T> Data;
};
using TListaClientes = TLista<TCliente>;
using TListaPOS = TLista<TPOS>;
using TListaPagamentos = TLista<TPagamento>;

struct TExcluirPOSResponse {
    std::string Message;
};

struct TRejeitarPagamentoResponse {
    bool Status = false;
    std::string Message;
    TPagamento Data;
};

// The readers of the answers (absent keys and JSON null give empty values).
std::string LerTexto(const Json& o, const char* chave);
int LerInteiro(const Json& o, const char* chave);
bool LerFlag(const Json& o, const char* chave);
double LerDecimal(const Json& o, const char* chave);
TCliente LerCliente(const Json& o);
TPOS LerPOS(const Json& o);
TPagamento LerPagamento(const Json& o);
// A page of payments as the service lists them; nullopt when the answer is
// no such page (no "data" list).
std::optional<TListaPagamentos> LerPaginaPagamentos(const Json& o);

// A date-time of the service ("2025-03-10T14:05:09.123456Z", "2025-03-10
// 14:05:09", "2025-03-10"): the fraction and the zone letter dropped; 0
// when it cannot be read.
TDateTime DataHoraServico(const std::string& texto);

// One request as the service is sent it.
struct TRequisicaoSuperTEF {
    std::string Metodo, Recurso;
    std::optional<JsonOrdenado> Corpo;
};

class TDTSuperTEF {
public:
    TDTSuperTEF();
    ~TDTSuperTEF();

    std::string BaseURL;  // https, ending in "/api/"
    std::string Token;
    // HTTP settings of the client (extra CA file, time-outs).
    pdv::HttpSettings& Configuracao() { return fHttp->settings(); }

    // The requests, built as sent (tested on their own).
    static TRequisicaoSuperTEF ReqCriarCliente(int Ativo, const std::string& CNPJ_CPF, const std::string& NomeEmpresa,
                                               const std::string& Contato, int LimitePOS, const std::string& SitefEmpresa,
                                               const std::string& SitefCNPJ_CPF, const std::string& SitefBanco);
    static TRequisicaoSuperTEF ReqCriarPagamento(const std::string& ClienteChave, int POSId,
                                                 const std::string& TransactionType, int InstallmentCount,
                                                 int InstallmentType, double Amount, const std::string& OrderID,
                                                 const std::string& Description);
    static std::string ConsultaListarPagamentos(const std::string& aClienteChave, int aPOSId, const std::string& aOrderID,
                                                int aPage, TDateTime aDataInicial, TDateTime aDataFinal);

    std::optional<Json> CriarClienteJSON(int Ativo, const std::string& CNPJ_CPF, const std::string& NomeEmpresa,
                                         const std::string& Contato, int LimitePOS, const std::string& SitefEmpresa,
                                         const std::string& SitefCNPJ_CPF, const std::string& SitefBanco);
    TCliente CriarCliente(int Ativo, const std::string& CNPJ_CPF, const std::string& NomeEmpresa,
                          const std::string& Contato, int LimitePOS, const std::string& SitefEmpresa,
                          const std::string& SitefCNPJ_CPF, const std::string& SitefBanco);
    std::optional<Json> ListarClientesJSON();
    TListaClientes ListarClientes();
    std::optional<Json> DetalharClienteJSON(const std::string& Chave);
    TCliente DetalharCliente(const std::string& Chave);
    std::optional<Json> AtualizarClienteJSON(const std::string& Chave, int Ativo, const std::string& CNPJ_CPF,
                                             const std::string& NomeEmpresa, const std::string& Contato, int LimitePOS,
                                             const std::string& SitefEmpresa, const std::string& SitefCNPJ_CPF,
                                             const std::string& SitefBanco);
    TCliente AtualizarCliente(const std::string& Chave, int Ativo, const std::string& CNPJ_CPF,
                              const std::string& NomeEmpresa, const std::string& Contato, int LimitePOS,
                              const std::string& SitefEmpresa, const std::string& SitefCNPJ_CPF,
                              const std::string& SitefBanco);
    std::optional<Json> CriarPOSJSON(const std::string& ClienteChave, const std::string& Nome);
    TPOS CriarPOS(const std::string& ClienteChave, const std::string& Nome);
    std::optional<Json> ListarPOSJSON(const std::string& ClienteChave);
    TListaPOS ListarPOS(const std::string& ClienteChave);
    std::optional<Json> DetalharPOSJSON(int APOSId);
    TPOS DetalharPOS(int APOSId);
    std::optional<Json> AtualizarPOSJSON(int APOSId, const std::string& ClienteChave, const std::string& Nome);
    TPOS AtualizarPOS(int APOSId, const std::string& ClienteChave, const std::string& Nome);
    std::optional<Json> ExcluirPOSJSON(int APOSId, const std::string& ClienteChave);
    TExcluirPOSResponse ExcluirPOS(int APOSId, const std::string& ClienteChave);
    std::optional<Json> CriarPagamentoJSON(const std::string& ClienteChave, int POSId, const std::string& TransactionType,
                                           int InstallmentCount, int InstallmentType, double Amount,
                                           const std::string& OrderID, const std::string& Description);
    TPagamento CriarPagamento(const std::string& ClienteChave, int POSId, const std::string& TransactionType,
                              int InstallmentCount, int InstallmentType, double Amount, const std::string& OrderID,
                              const std::string& Description);
    std::optional<Json> ListarPagamentosJSON(const std::string& aClienteChave, int aPOSId, const std::string& aOrderID,
                                             int aPage, TDateTime aDataInicial, TDateTime aDataFinal);
    TListaPagamentos ListarPagamentos(const std::string& aClienteChave, int aPOSId, const std::string& aOrderID,
                                      int aPage, TDateTime aDataInicial, TDateTime aDataFinal);
    std::optional<Json> DetalharPagamentoJSON(int UniqueId);
    TPagamento DetalharPagamento(int UniqueId);
    std::optional<Json> RejeitarPagamentoJSON(int UniqueId);
    TRejeitarPagamentoResponse RejeitarPagamento(int UniqueId);

private:
    std::optional<Json> Executar(const TRequisicaoSuperTEF& req);

    std::unique_ptr<pdv::HttpClient> fHttp;
};

}  // namespace pdv::tef::cloud
