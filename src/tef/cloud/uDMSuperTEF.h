#pragma once
// The cloud POS side of the checkout: the service client set up from the
// company row once per run, the shop's account and its POS terminals, the
// creation and status of a payment and the approved payment written into
// the sale's payment line.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/kit/KitDateTime.h"
#include "platform/money/currency.h"
#include "tef/cloud/DTSuperTEF.h"

namespace pdv::core {
class TDados;
}
namespace pdv::db {
class Connection;
}

namespace pdv::tef::cloud {

struct TPosDispositivo {
    int Id = 0;
    int Status = 0;  // 1: an active terminal
    std::string Banco, Chave;
    int ClienteId = 0;
    TDateTime CreatedAt = 0, UpdatedAt = 0, DataAtivacao = 0;
    std::string Nome;
};

struct TClienteTEF {
    int Id = 0;
    bool Status = false;
    int Ativo = 0;
    std::string Chave, CNPJ_CPF, NomeEmpresa, Contato;
    int LimitePOS = 0;
    TDateTime CreatedAt = 0;
    std::string SitefEmpresa, SitefCnpjCpf, SitefBanco;
    std::vector<TPosDispositivo> POS;
};

// Payment status codes of the service.
enum : int {
    kStatusSolicitado = 1,
    kStatusPago = 4,
    kStatusCancelado = 5,
    kStatusDesconhecido = 999,
};
// "Solicitado", "Pago", "Cancelado ou com Erro", "Status Desconhecido".
std::string RotuloStatus(int status);
// Description of a payment type code: "Débito", "Crédito", "PIX", "Não Definido".
std::string DescricaoTipo(int tipo);

// An approved payment whose answer names another payment or another amount
// than the one asked; the text is the reason, in Portuguese.
class PagamentoNuvemNaoConfere : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A payment of the sale that the service already holds, found before a new
// one is created (the checkout may have stopped while the customer paid, or
// after the approval but before the line was written).
struct PagamentoAnterior {
    int UniqueId = -1;  // -1: none
    int Status = 0;     // kStatusPago or kStatusSolicitado
};

// Among the payments listed for the order: the first paid one of the amount
// whose id is on no line of the sale (jaGravados), else the first one still
// waiting at the terminal of the amount, else none. A payment of another
// order or another amount, or without an id, is never taken.
PagamentoAnterior EscolherPagamentoAnterior(const std::vector<TPagamento>& lista, const std::string& orderId,
                                            Currency valor, const std::set<int>& jaGravados);

class TDMSuperTEF {
public:
    TDMSuperTEF();
    ~TDMSuperTEF();

    // Reads SUPER_TEF_BASEURL, SUPER_TEF_TOKEN and SUPER_TEF_CLIENTKEY of
    // the company row once.
    void DataModuleCreate(pdv::core::TDados& dados);

    const std::string& BaseURL() const { return FBaseURL; }
    void SetBaseURL(const std::string& v);
    void SetToken(const std::string& v);
    const std::string& KeyClient() const { return FKeyClient; }
    void SetKeyClient(const std::string& v) { FKeyClient = v; }
    TDTSuperTEF& Servico() { return fServico; }

    // The shop's account with its terminals. With a setting missing the
    // record handed in stays as it was.
    void LoadClientTEF(TClienteTEF& cliente);
    void LoadClientPOS();
    std::optional<Json> AddPagamento(int posId, int tipo, const std::string& descricao, const std::string& orderId,
                                     Currency valor, int parcelas, int tipoParcelamento);
    int AddPagamento_RetornaID(int posId, int tipo, const std::string& descricao, const std::string& orderId,
                               Currency valor, int parcelas, int tipoParcelamento);
    // Every payment the service lists for the order id, all pages read;
    // std::runtime_error (in Portuguese) when the list cannot be had or read.
    std::vector<TPagamento> PagamentosDoPedido(const std::string& orderId);
    int GetPaymentStatus(int uniqueId);
    // As GetPaymentStatus; `falhou` tells a request that got no usable
    // answer from a payment the service reports as failed.
    int ConsultarStatus(int uniqueId, bool& falhou);
    // Asks the service to reject a payment still open (true when it answered).
    bool RejeitarPagamento(int uniqueId);
    // Writes the approved payment into the payment line, in a transaction of
    // its own; true when the line was updated. The service's answer must be
    // that payment, of the line's amount (valorPedido): otherwise nothing is
    // written and PagamentoNuvemNaoConfere says why.
    bool SalvarDadosTEF(pdv::db::Connection& conexao, int AUniqueIDPagamento, int AVendasMasterID, int AVendasFpgCodigo,
                        Currency valorPedido);
    void ListPOS();

    TClienteTEF ClienteTEF;
    // The pause between the account and the terminal requests.
    std::function<void(int ms)> Dormir;

private:
    TDTSuperTEF fServico;
    std::string FBaseURL, FToken, FKeyClient;
};

}  // namespace pdv::tef::cloud
