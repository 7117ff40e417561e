/*
 * Reuses the Epson dialect and replaces the beep, the logo key check, the QR command and the
 * identification queries.
 */
#include <algorithm>

#include "peripherals/escpos/KitEscPosDialetos.h"
#include "peripherals/posprinter/KitPosPrinter.h"
#include "platform/kit/KitStr.h"

namespace pdv::peripherals {

TKitEscDatecs::TKitEscDatecs(TKitPosPrinter* owner) : TKitEscPosEpson(owner) {
    ModeloStr = "EscDatecs";
    Cmd.Beep = "\x07";
}

void TKitEscDatecs::VerificarKeyCodes() {
    const auto& l = PosPrinter->ConfigLogo;
    if (l.KeyCode1 != 1 || l.KeyCode2 != 0)
        throw EPosPrinterException(ModeloStr + " apenas aceitas KeyCode1=1, KeyCode2=0");
}

std::string TKitEscDatecs::ComandoQrCode(const std::string& codigo) {
    const auto& q = PosPrinter->ConfigQRCode;
    // Width is capped at 14 and the error level goes out one higher, so level 0 is sent as 1. The
    // prefix holds a zero byte, hence its explicit size.
    return std::string("\x1D\x53\x00\x1D\x51\x06", 6) + Chr(std::min(14, q.LarguraModulo())) + Chr(q.ErrorLevel() + 1) +
           LE2(static_cast<int>(codigo.size())) + codigo;
}

std::string TKitEscDatecs::LerInfo() {
    Info.clear();
    AdicionarInfo("Fabricante", "Datecs");
    try {
        std::string r = PosPrinter->TxRx("\x1B\x5A", 0);
        // The reply has the model in its first 22 characters and the firmware in the next 3. The
        // size test avoids the exception substr throws when it starts past the end.
        AdicionarInfo("Firmware", Trim(r.size() > 22 ? r.substr(22, 3) : std::string()));
        AdicionarInfo("Modelo", Trim(r.substr(0, 22)));
    } catch (...) {
    }
    try {
        AdicionarInfo("Serial", Trim(PosPrinter->TxRx("\x1B\x4E", 0)));
    } catch (...) {
    }
    // A fixed value, not read from the printer.
    AdicionarInfo("Guilhotina", "0");
    return InfoTexto();
}

}  // namespace pdv::peripherals
