/*
 * Builds the service's JSON answers as text and queues them in a ServicoRoteiro, which picks a
 * queue by method and raw request target. SuperTEFStandIn attaches that script to the HTTPS
 * server, starts it and then queues default answers for the client, one terminal, the creation of
 * payment 77 and its cancellation. Payment status and payment lists have no default, so until a
 * test queues them those requests get 404. Queuing under a key again replaces its earlier answers.
 */
#pragma once
// The cloud POS service on the tests' loopback HTTPS server: the shop's
// account "CHAVE 1" (a blank in its key, so the path shows its encoding),
// its terminals and scripted payment answers.

#include <memory>
#include <string>
#include <vector>

#include "support/LoopbackHttps.h"
#include "tef/ServicoRoteiro.h"

namespace pdv::tef::teste {

inline const char* kClienteSuperTEF =
    R"({"id":3,"status":true,"ativo":1,"chave":"CHAVE 1","cnpj_cpf":"11222333000181","nome_empresa":"LOJA TESTE",
"contato":"ANA","limite_pos":5,"created_at":"10/03/2025","sitef_empresa":null})";

// The name goes in unescaped, so it must already be valid inside a JSON string. Id 11 also gives
// the key "P11".
inline std::string PosSuperTEF(int id, const std::string& nome, int status = 1)
{
    return R"({"id":)" + std::to_string(id) + R"(,"status":)" + std::to_string(status) +
           R"(,"cliente_id":3,"chave":"P)" + std::to_string(id) + R"(","nome":")" + nome +
           R"(","created_at":"2025-03-10 10:00:00","updated_at":"2025-03-10 10:00:00","date_ativacao":"2025-03-10 10:00:00","banco":null})";
}

// The date is pasted as a raw JSON value, so it carries its own quotes and a caller can pass null
// instead; the amount is pasted as a bare number.
inline std::string PagamentoSuperTEF(int status, const std::string& data = R"("2025-03-10T14:05:09.123456Z")",
                                     const std::string& valor = "150.75")
{
    return R"({"payment_uniqueid":77,"created_at":"2025-03-10T14:04:00.000000Z","payment_status":)" +
           std::to_string(status) +
           R"(,"payment_message":"APROVADO","payment_order":{"pos_id":"11","installment_type":"1","transaction_type":"2",
"installment_count":1,"amount":)" + valor + R"(,"order_id":"Venda Cod. [1]","description":"VENDA"},
"payment_data":{"pos_id":"11","id_payment":"X9","cardholder_name":"MARIA DA SILVA","brand":"MASTERCARD","nsu":"000123",
"authorization_code":"AUT456","authorization_date_time":)" +
           data + R"(,"acquirer_banco":"STONE","acquirer_cnpj":"16501555000157"}})";
}

// A payment as the service lists it for an order: its id, status, order id
// and amount.
inline std::string PagamentoDoPedido(int id, int status, const std::string& orderId, const std::string& valor)
{
    // Both searched texts must match the template above to the letter: if one were not found,
    // replace would get npos as its position and throw std::out_of_range.
    std::string p = PagamentoSuperTEF(status, R"("2025-03-10T14:05:09.123456Z")", valor);
    const std::string id77 = "\"payment_uniqueid\":77", pedido1 = "\"order_id\":\"Venda Cod. [1]\"";
    p.replace(p.find(id77), id77.size(), "\"payment_uniqueid\":" + std::to_string(id));
    p.replace(p.find(pedido1), pedido1.size(), "\"order_id\":\"" + orderId + "\"");
    return p;
}

// One page of the service's payment list.
inline std::string ListaPagamentos(const std::vector<std::string>& pagamentos, int pagina = 1, int ultima = 1)
{
    // An empty vector gives "data":[]. The total counts only the payments passed in, whatever page
    // numbers are given.
    std::string data;
    for (const std::string& p : pagamentos) data += (data.empty() ? "" : ",") + p;
    return R"({"total":)" + std::to_string(pagamentos.size()) + R"(,"per_page":15,"current_page":)" +
           std::to_string(pagina) + R"(,"last_page":)" + std::to_string(ultima) + R"(,"data":[)" + data + "]}";
}

class SuperTEFStandIn {
public:
    explicit SuperTEFStandIn(const pdv::test::CertificadosTeste& certs)
        : https_(std::make_unique<pdv::test::LoopbackHttps>(certs, false))
    {
        servico.Ligar(https_->Servidor());
        https_->Iniciar();
        // The key holds %20 because the script compares the target as the client sent it, before
        // decoding.
        servico.Responder("GET /api/clientes/CHAVE%201", {{200, kClienteSuperTEF}});
        Terminais({PosSuperTEF(11, "CAIXA 1")});
        servico.Responder("POST /api/pagamentos", {{200, R"({"payment_uniqueid":77,"payment_status":1})"}});
        servico.Responder("PUT /api/pagamentos/cancelar/77", {{200, R"({"status":true,"message":"ok"})"}});
    }
    void Terminais(const std::vector<std::string>& pos)
    {
        std::string data;
        for (const std::string& p : pos) data += (data.empty() ? "" : ",") + p;
        servico.Responder("GET /api/pos?cliente_chave=CHAVE%201", {{200, R"({"total":1,"data":[)" + data + "]}"}});
    }
    // 77 is the id that the default creation answer returns. With two answers queued, the first
    // query gets the first one and every later query gets the second.
    void Status(std::vector<Resposta> rs) { StatusDe(77, std::move(rs)); }
    void StatusDe(int id, std::vector<Resposta> rs)
    {
        servico.Responder("GET /api/pagamentos/by-uniqueid/" + std::to_string(id), std::move(rs));
    }
    // The list of the payments of a sale's order id ("Venda Cod. [<venda>]"), one page.
    static std::string CaminhoLista(int venda, int pagina = 1)
    {
        // The text starts with the method, so it serves both as a queue key and as a filter for
        // Pedidos. Sale 5 gives "Venda%20Cod.%20%5B5%5D"; the empty pos_id and the parameter order
        // must match the client's request exactly.
        return "GET /api/pagamentos?cliente_chave=CHAVE%201&pos_id=&order_id=Venda%20Cod.%20%5B" + std::to_string(venda) +
               "%5D&page=" + std::to_string(pagina);
    }
    void Lista(int venda, std::vector<Resposta> rs, int pagina = 1)
    {
        servico.Responder(CaminhoLista(venda, pagina), std::move(rs));
    }
    std::string BaseURL() const { return https_->Url("/api/"); }
    ServicoRoteiro servico;

private:
    // Declared after servico and so destroyed before it: the server's handlers point into servico.
    std::unique_ptr<pdv::test::LoopbackHttps> https_;
};

}  // namespace pdv::tef::teste
