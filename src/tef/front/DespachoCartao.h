#pragma once
// The closing's card lines: each pending line of a form with USA_TEF "S" is
// asked of the TEF front end as a typed request under the sale's
// identifier, each line of the cloud POS of that road; the outcome goes
// back to the closing as it happened (approved, denied with the acquirer's
// text, cancelled, lost), with the text the closing tells. No dialog here.
// The closing confirms or undoes the sale's transactions by name after the
// fiscal document (confirmaCartao, desfazCartao).

#include "closing/Fechamento.h"

#include <memory>
#include <vector>

namespace pdv::core {
class PortaTef;
}
namespace pdv::tef::cloud {
struct ModuloNuvem;
}

namespace pdv::tef {

// Sets pagamentosCartao, confirmaCartao and desfazCartao: the TEF lines go
// through `tef` (the run's front end, which must outlive the services), the
// cloud POS lines through `nuvem` (a module of their own when none is given).
void InstalaCartaoTef(pdv::closing::ServicosFechamento& servicos, pdv::core::PortaTef& tef,
                      std::shared_ptr<cloud::ModuloNuvem> nuvem = {});

// The dispatch itself (pagamentosCartao): the sale's pending card lines
// among `linhas`, one at a time; the outcome carries what the closing tells.
pdv::closing::Desfecho PagamentosCartaoTef(pdv::core::TDados& dados, pdv::core::PortaTef& tef, int venda,
                                           const std::vector<pdv::closing::LinhaPagamento>& linhas,
                                           cloud::ModuloNuvem& nuvem);

}  // namespace pdv::tef
