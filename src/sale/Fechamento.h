#pragma once
// Where the finishing key hands a sale to the closing form. The closing
// library registers its opener at start-up; until one is registered the
// sale screen stops with a clear message. The opener shows the closing form
// modally for the sale and returns its vFinalizou.
#include <functional>

class QWidget;

namespace pdv::core {
class TDados;
}

namespace pdv::sale {

using AbreFechamento = std::function<bool(pdv::core::TDados& dados, int codigoVenda, QWidget* parent)>;

void registraFechamento(AbreFechamento abre);
const AbreFechamento& fechamentoRegistrado();

}  // namespace pdv::sale
