#pragma once
// Printer test helpers: a component on an in-memory port, and byte strings
// written as hex ("1B 21 08 'N'", a quoted token is literal text).

#include <memory>
#include <sstream>
#include <string>

#include "peripherals/posprinter/KitPosPrinter.h"
#include "platform/device/KitDevice.h"

namespace pdv::peripherals::teste {

inline std::string H(const std::string& hex) {
    std::string r;
    std::istringstream in(hex);
    std::string tok;
    while (in >> tok) {
        if (tok[0] == '\'') r += tok.substr(1, tok.size() - 2);
        else r += static_cast<char>(std::stoi(tok, nullptr, 16));
    }
    return r;
}

inline std::string Hex(const std::string& b) {
    static const char* d = "0123456789ABCDEF";
    std::string r;
    for (unsigned char c : b) {
        if (!r.empty()) r += ' ';
        if (c > 0x20 && c < 0x7F) {
            r += c;
        } else {
            r += d[c >> 4];
            r += d[c & 15];
        }
    }
    return r;
}

struct Impressora {
    TKitPosPrinter pp;
    std::shared_ptr<pdv::MemoryTransport> mem = std::make_shared<pdv::MemoryTransport>();
    explicit Impressora(TKitPosPrinterModelo m = TKitPosPrinterModelo::ppEscPosEpson, const std::string& porta = "COM1") {
        pp.SetModelo(m);
        pp.SetPorta(porta);
        pp.Device.UsarTransporte(mem);
        pp.PausaAposComandoMs = 0;
    }
};

}  // namespace pdv::peripherals::teste
