#pragma once
// A sale's card or PIX line paid on a cloud POS terminal (payment forms with
// USA_SUPERTEF "S"): the window runs the payment and an approved one is
// written into the line.

#include <QString>
#include <functional>

#include "platform/money/currency.h"

namespace pdv::core {
class TDados;
}

namespace pdv::tef::cloud {

class TfrmSuperTEF;

// Pays one line; true when it was approved and written. Every other outcome
// has been told to the operator.
bool PagarLinhaSuperTEF(pdv::core::TDados& dados, int venda, int codigoLinha, const QString& tipoLinha, Currency valor);

// Runs on each payment window before it is used (tests set its clock).
extern std::function<void(TfrmSuperTEF&)> PrepararJanelaSuperTEF;

}  // namespace pdv::tef::cloud
