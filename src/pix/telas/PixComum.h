#pragma once
// Pieces the PIX forms share: the QR page printout and their buttons; the
// records and peers' pieces they share with the PIX service are in
// pix/CobrancasPix.h.

#include "pix/CobrancasPix.h"

#include <QString>

class QPushButton;
class QWidget;

namespace pdv::pix {

// The PIX details page "RelQrCodePix.fr3" (80 x 130 mm roll page, its data
// in pix/CobrancasPix.h): printed to the terminal's printer (PORTA), or shown
// in the preview first.
void RegistrarRelQrCodePix();
void ImprimirQrCodePix(const DadosQrCodePix& d, const QString& impressora, bool visualizar);

// A button of the PIX windows: named, no default, out of the focus chain
// (the windows answer their keys themselves).
QPushButton* BotaoPix(QWidget* pai, const char* nome, const char* texto);

}  // namespace pdv::pix
