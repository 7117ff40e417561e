#pragma once
// The sale record of the checkout (VENDAS_MASTER): the one open sale of a
// mode and till, found again after a restart, created when none is open,
// its totals kept from its items, and the stamps of the finishing key.
// Every write is committed at once.
#include "platform/money/currency.h"

#include <QString>
#include <optional>

namespace pdv::core {
class TDados;
class TefFrontEnd;
}

namespace pdv::sale {

struct ConfigVenda;
class TItensVenda;

struct TotaisVenda {
    Currency subtotal, desconto, acrescimo, total;
    int itens = 0;  // items summed (set by RecalculaTotais)
};

// What the wholesale re-price of one product needs, summed with the header's
// totals: the product's quantity over the sale's items and its wholesale
// terms as they now stand.
struct QuantidadeDoProduto {
    int produto = 0;
    Currency qtd, qtdAtacado, precoAtacado;
};

class TVenda {
public:
    TVenda(pdv::core::TDados& dados, const ConfigVenda& config);

    // Highest open sale ('X') of the company, mode (FTIpoPDV) and till rung
    // on this terminal (or on none yet, a sale from before the terminal was
    // recorded); 0 when none.
    int BuscaVendaAberta() const;
    // Resumes the open sale (restamping dates, till and period, and taking
    // it for this terminal) or creates one; nothing without a till
    // (idCaixa <= 0). A sale another terminal took meanwhile is left to it.
    // Returns the current code.
    int VendaExiste();
    // Creates the next sale and makes it current; on the tables tab it is
    // the table's (FK_MESA), in delivery mode the customer's.
    int inserevenda(int mesa = 0, int cliente = 0);
    // After a concluded closing: sweeps a leftover open sale to 'F' and
    // creates the next one.
    int IniciaNovaVenda();
    // A pre-sale terminal's concluded closing: the open sale becomes a
    // closed pre-sale ('G') that a till brings in and finishes; stamped with
    // today, this till and its period. Runs before IniciaNovaVenda, whose
    // sweep would otherwise finish it as a sale.
    void FecharPrevenda();
    // SUBTOTAL, DESCONTO, TOTAL and PERCENTUAL of the header from its items;
    // returns the totals as stored. With `produto` (its code set) the same
    // pass over the items also sums that product's quantity.
    TotaisVenda RecalculaTotais(int codigo, QuantidadeDoProduto* produto = nullptr);
    TotaisVenda totais() const;
    int codigo() const { return codigo_; }
    void carrega(int codigo) { codigo_ = codigo; }
    int clienteId() const;
    // "Consumidor Final" for code 1, else the client's RAZAO.
    QString NomeCliente(int cliente) const;
    int numeroDeItens() const;
    // Seller of the sale (FK_VENDEDOR) and his name.
    int vendedorId() const;
    QString NomeVendedor(int vendedor) const;
    // F3: the seller chosen, committed at once; nothing without an open sale.
    void GravaVendedor(int vendedor);
    // The client button: ID_CLIENTE and NOME of the sale, committed at once.
    void GravaCliente(int cliente);
    // After an item's deletion: SUBTOTAL from the items; DESCONTO back to 0
    // unless the sale came from a service order or a budget.
    void AtualizaSubtotalAposExclusao();

    // F7 before the closing form: the stamps are posted; returns the message
    // that stops the finishing ("Digite os itens!", no final consumer), or
    // nothing when the closing may open. Resets the payment lines not
    // settled through TEF.
    std::optional<QString> preparaFinalizacao();
    // F6 (the caller asks first): cancels the card transactions approved on
    // the sale's lines through the TEF (`tef`), reverses the postings,
    // deletes the items one by one (stock back) and marks the sale 'C'. A
    // card the acquirer did not cancel, a received PIX, or an item refused
    // (the sale has a fiscal record) stops it with that message; the sale
    // stays open.
    QString cancela(TItensVenda& itens, pdv::core::TefFrontEnd* tef = nullptr);

private:
    // The name this terminal's open sales are marked with.
    QString terminal() const;
    // The card lines' transactions cancelled one by one; the first one the
    // acquirer did not cancel stops it, with the message.
    std::optional<QString> cancelaCartoes(pdv::core::TefFrontEnd* tef);

    pdv::core::TDados& dados_;
    const ConfigVenda& config_;
    int codigo_ = 0;
};

}  // namespace pdv::sale
