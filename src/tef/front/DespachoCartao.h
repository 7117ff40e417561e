#pragma once
// The closing's card lines through the TEF front end: each pending line of
// a form with USA_TEF "S" is paid under the sale's identifier; after the
// fiscal issue the sale's transactions are confirmed and their receipts
// printed, and a failure undoes them and clears their lines.

#include "closing/Fechamento.h"

namespace pdv::tef {

// Sets pagamentosCartao and wraps the fiscal issue already installed.
void InstalaCartaoTef(pdv::closing::ServicosFechamento& servicos);

// The dispatch itself (pagamentosCartao).
pdv::closing::Desfecho PagamentosCartaoTef(pdv::core::TDados& dados, int venda);

}  // namespace pdv::tef
