#pragma once
// A customer's order typed on its own screen (VENDAS_MASTER with TELA
// 'PVENDA'): the user's open order found again or created, the header's
// discount and surcharge, the product search and the price proposed for a
// quantity, the entry check, and the lines with the stock they move. Saved
// as a closed order ('G') or handed to the closing form.
//
// Each line with its stock is one transaction, started afresh when another
// terminal changed the same product's stock meanwhile.
#include "pedidos/Entrada.h"
#include "platform/db/LeituraContinua.h"
#include "platform/money/currency.h"
#include "platform/ui/GradeDataset.h"
#include "sale/ConfigVenda.h"
#include "sale/ItensVenda.h"
#include "sale/Produto.h"

#include <QDate>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace pdv::core {
class TDados;
}
namespace pdv::backoffice {
class TDMEstoque;
}
namespace pdv::sale {
class TBuscaProduto;
}

namespace pdv::pedidos {

class TPedidoVenda {
public:
    TPedidoVenda(pdv::core::TDados& dados, pdv::backoffice::TDMEstoque& estoque);
    ~TPedidoVenda();

    const pdv::sale::ConfigVenda& config() const { return config_; }
    // Reads the company, parameter and terminal rows again.
    void recarregaConfig();

    // The user's open order ('X', 'PVENDA', this company), restamped with
    // today, the till and its period; created when there is none.
    int VendaExiste();
    int inserevenda();
    int codigo() const { return codigo_; }
    void carrega(int codigo) { codigo_ = codigo; }

    CabecalhoPedido cabecalho() const;
    // Stores the header's four amounts and recomputes the totals.
    void GravaCabecalho(const CabecalhoPedido& c);
    // Totals from the lines (CalculaTotais), stored.
    CabecalhoPedido CalculaTotais();
    // The header as the last CalculaTotais stored it: what the screen shows
    // after a line without reading the order again.
    const CabecalhoPedido& ultimoCabecalho() const { return ultimo_; }

    // The product list: by description (or reference prefix), at most 20
    // rows; by code, barcode or reference, the first match.
    std::vector<pdv::sale::Produto> BuscaDescricao(const QString& texto);
    std::vector<pdv::sale::Produto> BuscaCodigo(const QString& texto);

    // A new line: checks, row, wholesale re-price and stock out. A written
    // line comes back whole (novo), with the lines the re-price changed, so
    // the screen adds one row instead of reading the order again.
    pdv::sale::ResultadoItem InsereItem(const pdv::sale::Produto& p, Currency quantidade, Currency preco,
                                        const QString& observacao = {});
    // A line changed in the grid: only the difference of quantity moves
    // (with a regra that moves stock, in the stock it names). `linha`, when
    // given, receives the line as stored.
    QString EditaItem(int codigoItem, Currency quantidade, Currency preco, pdv::sale::ItemVenda* linha = nullptr,
                      const pdv::sale::RegraItem& regra = {});
    // Deletes a line; its quantity comes back, with variant and components,
    // unless the regra moves no stock.
    QString ExcluiItem(int codigoItem, const pdv::sale::RegraItem& regra = {});
    // The lines, newest first.
    std::vector<pdv::sale::ItemVenda> itens() const;
    int numeroDeItens() const;

    // Customers (CLI 'S') by name (prefix, or anywhere with
    // PESQUISA_POR_PARTE) or by document prefix.
    pdv::ui::LinhasDataset BuscaClientes(const QString& texto) const;
    void GravaCliente(int cliente, const QString& nome);
    // What the header shows beside its fields, display only: the customer's
    // document, address, city, state, postcode and phone, the company's
    // trade name, the price table and the delivery person.
    struct Exibicao {
        QString nome, documento, endereco, cidade, uf, cep, fone, empresa, tabela, entregador;
        int vendedor = 0;
    };
    Exibicao exibicao() const;
    void GravaVendedor(int vendedor);
    QString nome() const;

    // "F2 | Gravar": status 'G' with today, till and period.
    void Grava();
    // Before the closing form opens: the message that stops the finishing,
    // or nothing. Takes the customer's name when the order has none and
    // zeroes the payment lines not made through TEF.
    std::optional<QString> preparaFinalizacao();
    // After a concluded closing: the next open order (the leftover one is
    // swept to 'F' on a cash terminal).
    int ProximoPedido();
    // Closing the screen on an order without lines deletes it.
    void DescartaSeVazio();

private:
    pdv::core::TDados& dados_;
    pdv::backoffice::TDMEstoque& estoque_;
    pdv::sale::ConfigVenda config_;
    std::unique_ptr<pdv::sale::TBuscaProduto> busca_;
    pdv::sale::TVenda venda_;
    pdv::sale::TItensVenda itensVenda_;
    // Product lookups by code and description: one read transaction kept
    // open on an attachment of its own, so a scan or a keystroke starts no
    // transaction (the line's stock is read again when it is written).
    pdv::db::LeituraContinua leitura_;
    int codigo_ = 0;
    CabecalhoPedido ultimo_;
    int buscaAberta() const;
    QString terminal() const;
    void carimba(int codigo, const QString& situacao);
};

}  // namespace pdv::pedidos
