#pragma once
// Column widths the sale screen needs on databases made before them: the
// scale code of a product (PRODUTO.PREFIXO_BALANCA, the label prefix and the
// six-digit scale code: 8) and the mode of a sale (VENDAS_MASTER.TELA, 20).
// A narrower column is widened; nothing is ever narrowed or dropped.
namespace pdv::db {
class Connection;
}

namespace pdv::sale {

void garanteColunasVenda(pdv::db::Connection& db);

}  // namespace pdv::sale
