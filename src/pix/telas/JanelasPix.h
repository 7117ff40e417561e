#pragma once
// The PIX roads' windows as the closing asks them: what to collect and from
// whom in, how the window ended out (a Desfecho). No widget type shows here,
// so the closing knows the roads only by these calls.

#include "closing/Fechamento.h"
#include "pix/telas/AmbientePix.h"
#include "pix/telas/PixComum.h"
#include "platform/money/currency.h"

#include <QString>

namespace pdv::core {
class TDados;
}
namespace pdv::peripherals {
class TKitPosPrinter;
class TKitNFeDANFeESCPOS;
}

namespace pdv::pix {

struct PedidoPix {
    pdv::Currency valor;  // what is left to collect
    int venda = 0;
    int linha = 0;  // the payment line the PIX rows link to
    QString descricao, email, nome, sobrenome, doc;
    // A bank charge of this sale still waiting, shown again instead of a new
    // one (codigo 0: none).
    CobrancaPix retomar;
    // The closing's receipt printer and the NFC-e receipt on it, which the
    // bank's PIX receipt prints through; none: a pair of the window's own.
    pdv::peripherals::TKitPosPrinter* impressora = nullptr;
    pdv::peripherals::TKitNFeDANFeESCPOS* recibo = nullptr;
};

// The QR code question ("frmGerarPixNormalQrCode"), answered with Enter.
void PerguntarQRCodePix();

// The bank charge window: Feito when the whole amount was received;
// Recusado with the bank's reason (expired, removed, not matching the
// charge asked); Cancelado (no text) when it closed without a payment.
pdv::closing::Desfecho CobrarPixBanco(pdv::core::TDados& dados, const AmbientePix& ambiente, const PedidoPix& pedido);
// The payment provider's window: as the bank's, with the provider's status.
pdv::closing::Desfecho CobrarPixProvedor(pdv::core::TDados& dados, const AmbientePix& ambiente,
                                         const PedidoPix& pedido);
// The static QR window for `valor`: Feito when the operator states the
// money arrived; Cancelado otherwise. Its QR picture goes with it.
pdv::closing::Desfecho CobrarPixEstatico(pdv::core::TDados& dados, const AmbientePix& ambiente,
                                         const PedidoPix& pedido);

}  // namespace pdv::pix
