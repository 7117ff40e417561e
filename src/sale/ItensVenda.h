#pragma once
// Items of the open sale (VENDAS_DETALHE): the checks a new item passes,
// its insertion with the wholesale re-price over all items of the product,
// the stock it moves, and its deletion with the stock coming back.
#include "platform/money/currency.h"
#include "sale/Produto.h"
#include "sale/Venda.h"

#include <QString>
#include <QVariant>
#include <vector>

namespace pdv::core {
class TDados;
}
namespace pdv::backoffice {
class TDMEstoque;
}

namespace pdv::sale {

struct ConfigVenda;
class TVenda;

struct ItemVenda {
    int codigo = 0, item = 0, produto = 0;
    QString descricao, unidade, codBarra, observacao;
    Currency qtd, preco, valorItem, desconto, total;
    bool emPromocao = false;
};

// Outcome of an insertion: written, or refused with the operator's message
// (empty when nothing is to be shown) and whether the entry row is reset.
// A written item carries what the screen needs to show it without reading
// the sale again: the new row, the rows the wholesale re-price changed (key,
// price, item value and total only) and the header totals.
struct ResultadoItem {
    bool gravado = false;
    QString mensagem;
    bool limpaEntrada = false;
    ItemVenda novo;
    std::vector<ItemVenda> reprecificados;
    TotaisVenda totais;
    // Refused because the sale is no longer open (another terminal finished
    // it or moved a table's items away): the screen loads it again.
    bool vendaFechada = false;
    // The restaurant grouping added the quantity to an item already entered
    // (novo is that item as it now stands).
    bool agrupado = false;
};

// What writing an item does besides its own row, as the screen that enters
// it decides: the counter checks the item (stock, promotion, maximum
// discount) and moves the stock it sells; a screen that only completes a
// sale already checked and moved does neither.
struct RegraItem {
    bool valida = true;       // ValidaItem before anything is written
    bool moveEstoque = true;  // the quantity leaves (on deletion: comes back to) stock, variant and kit components included
    QString estoque = QStringLiteral("R");  // which stock moves: "R" the shop's, "F" the fiscal one
};

// The item view's field checks: a quantity below 0 or above 9999, an item
// value below 0 or above 999999 is refused with the operator's message.
QString ValidaQuantidadeItem(Currency quantidade);
QString ValidaValorItem(Currency valor);

class TItensVenda {
public:
    TItensVenda(pdv::core::TDados& dados, const ConfigVenda& config, TVenda& venda, pdv::backoffice::TDMEstoque& estoque);

    // InsereItem: the product is the lookup's row; texto is the product
    // field (blank or beginning with "*": nothing happens); mesa is the
    // restaurant table (0 outside the tables mode); regra: what the writing
    // does besides the row (the counter's by default).
    ResultadoItem InsereItem(const Produto& produto, const QString& texto, const QString& observacao, Currency preco,
                             Currency quantidade, int grade = 0, int mesa = 0, int serial = 0, const RegraItem& regra = {});
    // ValidaItem: empty when accepted, else the refusal's message.
    QString ValidaItem(const Produto& produto, Currency preco, Currency quantidade, int grade) const;
    int ProximoItem(int venda) const;
    // Every item of the product priced at the wholesale price when the
    // product's items of the sale together reach the wholesale quantity;
    // TOTAL stays VALOR_ITEM - VDESCONTO + ACRESCIMO, ABNT-rounded. Returns
    // the rows changed (none when the quantity is not reached; a row already
    // at its wholesale values is not written again).
    std::vector<ItemVenda> AplicaPrecoAtacado(int produto, int venda);
    // Deletes one item: refused (message) when the sale has a fiscal record;
    // the item's whole quantity comes back to stock. With a regra that moves
    // no stock neither the guard nor the stock apply.
    QString ExcluiItem(int codigoItem, const RegraItem& regra = {});
    // The item discount: the item gets the new unit price as a discount on
    // its base price (wholesale above the wholesale quantity, else retail),
    // within the product's and the company's maximum discount (a supervisor
    // may pass the company's, never the product's). A price at or above the
    // base replaces the price without a discount. Empty when applied, else
    // the refusal's message; a refused item is left unchanged.
    QString AplicaDescontoItem(int codigoItem, Currency novoPreco);
    std::vector<ItemVenda> itens() const;

private:
    // One try of InsereItem: checks and writes in one transaction.
    ResultadoItem gravaItem(const Produto& p, const QString& texto, const QString& observacao, Currency preco,
                            Currency quantidade, int grade, int mesa, int venda, int serial, const RegraItem& regra);
    // The item's own refusals before anything is written; true when refused
    // (r holds the message). A kit's component moves are read here, for its
    // check and for the stock step.
    bool recusa(const Produto& p, const QString& texto, Currency preco, Currency quantidade, int grade, int venda,
                const RegraItem& regra, ResultadoItem& r, std::vector<std::pair<int, Currency>>& componentes) const;
    // The stock an item of the product moves (out "S", in "E").
    void moveEstoque(const Produto& p, int grade, Currency qtd, const std::vector<std::pair<int, Currency>>& componentes,
                     const RegraItem& regra);
    // The sale's guards: no longer open, or a fiscal record of it (what
    // TDados::checanfce tells, with its number). True when the sale takes no
    // item; r is then the refusal.
    bool vendaRecusaItens(int venda, ResultadoItem& r) const;
    pdv::core::TDados& dados_;
    const ConfigVenda& config_;
    TVenda& venda_;
    pdv::backoffice::TDMEstoque& estoque_;
};

}  // namespace pdv::sale
