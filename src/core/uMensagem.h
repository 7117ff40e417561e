#pragma once
// The "product not found" notice of the sale screen.

#include <QString>

namespace pdv::core {

class TFormMensagem {
public:
    // Shows the notice modally (Escape closes it). The headline is always
    // "PRODUTO NÃO ENCONTRADO": every caller passes that same text.
    static void MostrarMensagem(const QString& AMensagem);
};

}  // namespace pdv::core
