/*
 * Adapts the Epson ESC/POS dialect to a printer with its own beep and QR commands, no page mode
 * and a single accepted pair of logo key codes.
 */
#include <algorithm>

#include "peripherals/escpos/KitEscPosDialetos.h"
#include "peripherals/posprinter/KitPosPrinter.h"

namespace pdv::peripherals {

TKitEscZJiang::TKitEscZJiang(TKitPosPrinter* owner) : TKitEscPosEpson(owner) {
    ModeloStr = "EscZJiang";
    Cmd.CorteTotal = std::string("\x1D\x56\x01", 3);
    Cmd.Beep = std::string("\x1B\x42\x01\x03", 4);
    Cmd.LigaModoPagina.clear();
    Cmd.DesligaModoPagina.clear();
    Cmd.ImprimePagina.clear();
    TagsNaoSuportadas.insert(TagsNaoSuportadas.end(), kTagsModoPagina.begin(), kTagsModoPagina.end());
}

void TKitEscZJiang::VerificarKeyCodes() {
    const auto& l = PosPrinter->ConfigLogo;
    if (l.KeyCode1 != 1 || l.KeyCode2 != 0)
        throw EPosPrinterException(ModeloStr + " apenas aceitas KeyCode1=1, KeyCode2=0");
}

std::string TKitEscZJiang::ComandoQrCode(const std::string& codigo) {
    const auto& q = PosPrinter->ConfigQRCode;
    // The level travels as an ASCII letter: M, Q or H for 1, 2 or 3, and L for any other value.
    const int e = q.ErrorLevel() == 1 ? 0x4D : q.ErrorLevel() == 2 ? 0x51 : q.ErrorLevel() == 3 ? 0x48 : 0x4C;
    // The module width is capped at 8, so 10 is sent as 8; the length counts the bytes of codigo.
    return std::string("\x1B\x5A\x00", 3) + Chr(e) + Chr(std::min(8, q.LarguraModulo())) +
           LE2(static_cast<int>(codigo.size())) + codigo;
}

}  // namespace pdv::peripherals
