#pragma once
// The card road of the TEF front end as the closing's card service sees
// it: a typed request in, an outcome out, and the sale's transactions
// confirmed or undone by name. No widget is needed to drive it.

#include "closing/Fechamento.h"
#include "closing/LinhasCartao.h"
#include "platform/money/currency.h"

#include <functional>
#include <vector>

namespace pdv::core {
class PortaTef;
}

namespace pdv::tef {

using pdv::closing::AprovacaoCartao;
using pdv::closing::Desfecho;

// The kind of card payment a line asks for (the line's TIPO "C", "E", "I").
enum class TipoCartao { Credito, Debito, Carteira };

// One card payment asked of the front end: the sale (every line of a sale
// goes under its identifier), the payment line that receives the approval,
// the kind and the amount; the sale's card total and what is already paid
// are shown on the PIN pad by some acquirers. `gravar` writes a checked
// approval on the line before it is confirmed (the closing's writer; empty:
// nothing is written); a failure to write undoes the approval.
struct PedidoCartao {
    int venda = 0;
    int linha = 0;
    TipoCartao tipo = TipoCartao::Credito;
    pdv::Currency valor;
    pdv::Currency totalVenda, totalPago;
    std::function<void(const AprovacaoCartao&)> gravar;
};

class CartaoFrontEnd {
public:
    virtual ~CartaoFrontEnd() = default;
    // Feito when the approval was checked against the request and handed
    // to the request's writer (NSU, network, authorisation); Recusado when
    // the acquirer denied it (with its text, when it gave one) or an
    // approval was undone (with the reason); Cancelado when the operator
    // gave up; Desconhecido when the answer was lost.
    virtual Desfecho PagarCartao(const PedidoCartao& pedido) = 0;
    // Confirms the sale's kept transactions and prints their vouchers. A
    // voucher that did not print is Feito with the text to tell; Pendente:
    // a confirmation did not get through (the acquirer still holds it). A
    // confirmed transaction is never undone here.
    virtual Desfecho ConfirmarCartoes(int venda) = 0;
    // Undoes the sale's kept transactions; answers the NSUs undone, whose
    // lines the caller clears.
    virtual std::vector<QString> DesfazerCartoes(int venda) = 0;
};

// The card road of the run's TEF front end (PortaTef::FrmTef); nullptr when
// it has none (the stand-in of a terminal without TEF, or none made yet).
CartaoFrontEnd* FrenteCartao(const pdv::core::PortaTef& tef);

}  // namespace pdv::tef
