/*
 * Narrows the Bematech dialect to its own drawer, QR code and status commands, inheriting the
 * rest.
 */
#include <algorithm>

#include "peripherals/escpos/KitEscPosDialetos.h"
#include "peripherals/posprinter/KitPosPrinter.h"

namespace pdv::peripherals {

using S = TKitPosTipoStatus;

TKitEscElgin::TKitEscElgin(TKitPosPrinter* owner) : TKitEscBematech(owner) { ModeloStr = "EscElgin"; }

std::string TKitEscElgin::ComandoGaveta(int) {
    const auto& g = PosPrinter->ConfigGaveta;
    // The command has a single time byte, so the longer of the two settings is sent; the drawer
    // number is not used.
    return "\x1B\x76\x6E" + Chr(std::max(g.TempoON, g.TempoOFF));
}

void TKitEscElgin::LerStatus(TKitPosPrinterStatus& st) {
    try {
        std::string r = PosPrinter->TxRx("\x05", 1);
        if (r.empty()) return;
        const uint8_t b = static_cast<uint8_t>(r[0]);
        // Bits 0 and 3 report trouble when clear, the others when set: 0x09 adds no flag, 0x19
        // adds stPoucoPapel alone.
        if (!(b & 0x01)) st.Incluir(S::stOffLine);
        if (b & 0x02) st.Incluir(S::stSemPapel);
        if (b & 0x04) st.Incluir(S::stGavetaAberta);
        if (!(b & 0x08)) st.Incluir(S::stTampaAberta);
        if (b & 0x10) st.Incluir(S::stPoucoPapel);
    } catch (...) {
        st.Incluir(S::stErroLeitura);
    }
}

std::string TKitEscElgin::ComandoQrCode(const std::string& codigo) {
    const auto& q = PosPrinter->ConfigQRCode;
    const int e = q.ErrorLevel() == 1 ? 0x4D : q.ErrorLevel() == 2 ? 0x51 : q.ErrorLevel() == 3 ? 0x48 : 0x4C;
    // The closing zero byte ends the data, so no length is sent.
    return std::string("\x1D\x6F\x00", 3) + Chr(q.LarguraModulo()) + std::string(1, '\0') + Chr(q.Tipo()) +
           "\x1D\x6B\x0B" + Chr(e) + "\x41\x2C" + codigo + std::string(1, '\0');
}

}  // namespace pdv::peripherals
