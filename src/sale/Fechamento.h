#pragma once
// Where the finishing key hands a sale to the closing form: the opener the
// sale screen is given at start-up. It shows the closing form modally for
// the sale and returns its vFinalizou. None given: the sale screen stops
// with a clear message.
#include <functional>

class QWidget;

namespace pdv::core {
class TDados;
}

namespace pdv::sale {

using AbreFechamento = std::function<bool(pdv::core::TDados& dados, int codigoVenda, QWidget* parent)>;

}  // namespace pdv::sale
