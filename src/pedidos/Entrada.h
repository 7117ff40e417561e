#pragma once
// The order entry screen's rules on what the operator types: the header's
// discount and surcharge, the product field with its quantity prefix, the
// quantity field, and the check a line passes before it is written. Plain
// functions: no widget, no database.
#include "platform/money/currency.h"
#include "sale/Produto.h"

#include <QDate>
#include <QString>
#include <optional>

namespace pdv::pedidos {

// The header's amounts as the screen edits them.
struct CabecalhoPedido {
    Currency subtotal, percentual, desconto, percAcrescimo, acrescimo, total;
    bool vinculado = false;  // comes from a service order or a budget: keeps its discount
};

// Leaving each of the four header fields. Discount and surcharge exclude
// each other; amounts two decimals, halves away from zero; TOTAL =
// SUBTOTAL - DESCONTO + ACRESCIMO.
void SaiPercentualDesconto(CabecalhoPedido& c);
void SaiValorDesconto(CabecalhoPedido& c);
void SaiPercentualAcrescimo(CabecalhoPedido& c);
void SaiValorAcrescimo(CabecalhoPedido& c);

// What the product field holds: "3*7891234567895" is a quantity of 3 and
// the barcode; a prefix that is not a number counts as 1.
struct EntradaProduto {
    QString busca;                      // trimmed text after the asterisk (the whole text without one)
    std::optional<Currency> quantidade;  // from the prefix, when there is an asterisk
    bool asterisco = false;
};
EntradaProduto LeEntradaProduto(const QString& campo);
// The quantity field: a whole number, or a decimal with a comma read to
// three places (weighed goods); nullopt when it is not a number.
std::optional<Currency> LeQuantidade(const QString& texto);

// The entry check of a line (empty: accepted, else the refusal's message).
QString ValidaEntradaPedido(const pdv::sale::Produto& p, Currency quantidade, Currency preco, bool bloqueiaNegativo,
                            bool descontoProdPromo, const QDate& dia);

}  // namespace pdv::pedidos
