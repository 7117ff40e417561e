#pragma once
// A product's price data in the main data module: the history of its
// previous sale prices (PROD_ULTIMOS_PRECOS), and the cost, margin and stock
// recalculations offered for purchase entry.
//
// Inside a transaction the caller holds, each operation runs in it and
// commits nothing; a failure undoes only the operation's own statements
// (a savepoint), never the caller's other uncommitted work. Without one,
// each runs in a short transaction of its own, run again when it meets
// another terminal's change of the same product row.

#include "platform/money/currency.h"

namespace pdv::core {

class TDados;

// One history row: the next CODIGO, the product, the price (two decimals,
// halves away from zero), today and the user's login (vUsuario). False, and
// no row, when the insert fails for any reason (a login longer than the
// column's ten characters, keys past the SMALLINT range, ...).
bool GravaUltimoPreco(TDados& d, int IdProduto, Currency UltimoPreco);
// Deletes the product's history; false on any error.
bool DeletarUltimoPreco(TDados& d, int IdProduto);

// Cost and sale price after a purchase: PR_CUSTO = preco, PR_CUSTO2 =
// PR_CUSTO plus PERC_CUSTO percent (two decimals); with bAjusteCompra, or
// without a positive MARGEM, PR_VENDA = venda (two decimals) and MARGEM
// follows from it; otherwise PR_VENDA = PR_CUSTO2 plus MARGEM percent.
// ULT_COMPRA = compra. False (nothing changed) on any error, a zero
// PR_CUSTO2 under a new sale price included.
bool AjustaPreco(TDados& d, int produto, int compra, Currency preco, Currency venda, bool bAjusteCompra);
// Cost after a purchase: PR_CUSTO = compra and PR_CUSTO2 = custo, or, when
// custo is not positive, PR_CUSTO plus PERC_CUSTO percent; a positive custo
// recomputes PERC_CUSTO (never below 0); MARGEM follows from PR_VENDA
// (never below 0). False (nothing changed) on any error.
bool AjustaCusto(TDados& d, int produto, Currency compra, Currency custo);

// Adds Qtd to the product's QTD_ATUAL unless it is a service. Database
// errors reach the caller.
void AtualizaEstoque(TDados& d, Currency Qtd, int IdProduto);

}  // namespace pdv::core
