#pragma once
// What the roll layouts of the fiscal documents (the NFC-e receipt and the
// SAT extract) share while they lay out their lines.

#include <string>
#include <vector>

#include "peripherals/posprinter/KitPosPrinter.h"
#include "peripherals/posprinter/KitTagProcessor.h"
#include "platform/kit/KitStr.h"

namespace pdv::peripherals::bobina {

inline const std::string CRLF = "\r\n";

// Document values go through the escape helper: only the layout carries tags.
// A "<" of a value stands as one private-use character while the line is laid
// out (so cutting and wrapping count it as the one character it prints as and
// never split its escape), and becomes the escaped "<" when the line goes
// into the buffer.
inline const std::string kMenor = "\xEE\x80\x80";  // U+E000
inline std::string E(const std::string& s) { return EscaparTags(pdv::ReplaceAll(s, "<", kMenor)); }
inline std::string Finalizar(const std::string& linha) { return pdv::ReplaceAll(linha, kMenor, EscaparTags("<")); }

// Restores the buffer when composing fails half-way, so a later print does
// not carry a broken receipt.
struct GuardaBuffer {
    TKitPosBuffer& b;
    size_t n;
    bool ok = false;
    explicit GuardaBuffer(TKitPosBuffer& buf) : b(buf), n(buf.Count()) {}
    ~GuardaBuffer() {
        if (ok || b.Count() <= n) return;
        std::vector<std::string> l(b.Linhas().begin(), b.Linhas().begin() + static_cast<long>(n));
        b.SetLinhas(std::move(l));
    }
};

}  // namespace pdv::peripherals::bobina
