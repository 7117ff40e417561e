#pragma once
// A sale's card or PIX line paid on a cloud POS terminal (payment forms with
// USA_SUPERTEF "S"): the window runs the payment and an approved one is
// written into the line.

#include <QString>
#include <functional>
#include <memory>

#include "platform/money/currency.h"
#include "tef/front/FrenteCartao.h"

namespace pdv::core {
class TDados;
}

namespace pdv::tef::cloud {

class TfrmSuperTEF;
class TDMSuperTEF;

// The cloud POS of the run, handed from the start-up to the card step: its
// module (made from the company row at the first payment when empty, and
// again after it is emptied) and what each payment window is prepared with
// (tests set its clock).
struct ModuloNuvem {
    ModuloNuvem();
    ~ModuloNuvem();
    std::unique_ptr<TDMSuperTEF> dm;
    std::function<void(TfrmSuperTEF&)> prepararJanela;
};

// Pays one line through the card road's typed request: Feito when it was
// approved and written (a payment of the line that the service already held,
// paid or still waiting at the terminal, is taken instead of a new one);
// Cancelado when the operator gave up, the service is not configured or the
// sale's payments there could not be listed (nothing created); Desconhecido
// when the payment was not found after its creation or was charged but could
// not be written on the line. Every outcome but Feito has been told to the
// operator.
pdv::closing::Desfecho PagarLinhaSuperTEF(pdv::core::TDados& dados, const pdv::tef::PedidoCartao& linha,
                                          ModuloNuvem& nuvem);

}  // namespace pdv::tef::cloud
