/*
 * Epson dialect that differs in its model name and its four-byte beep command.
 */
#include "peripherals/escpos/KitEscPosDialetos.h"

namespace pdv::peripherals {

TKitEscGPrinter::TKitEscGPrinter(TKitPosPrinter* owner) : TKitEscPosEpson(owner) {
    ModeloStr = "EscGPrinter";
    Cmd.Beep = std::string("\x1B\x42\x01\x03", 4);
}

}  // namespace pdv::peripherals
