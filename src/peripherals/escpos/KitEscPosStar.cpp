/*
 * Gives the Epson set its own beep, code page, drawer, image and status handling, and inherits the
 * other commands.
 */
#include "peripherals/escpos/KitEscPosDialetos.h"
#include "peripherals/posprinter/KitPosPrinter.h"

namespace pdv::peripherals {

using S = TKitPosTipoStatus;

TKitEscPosStar::TKitEscPosStar(TKitPosPrinter* owner) : TKitEscPosEpson(owner) {
    ModeloStr = "EscPosStar";
    Cmd.Beep = std::string("\x1B\x1D\x07\x01\x02\x05", 6);
}

// FS . leaves the double-byte (kanji) mode these printers may start in.
std::string TKitEscPosStar::ComandoPaginaCodigo(TKitPosPaginaCodigo pc) {
    // For a page the Epson code does not know, the FS bytes still go out alone.
    return "\x1C\x2E" + TKitEscPosEpson::ComandoPaginaCodigo(pc);
}

std::string TKitEscPosStar::ComandoGaveta(int) {
    const auto& g = PosPrinter->ConfigGaveta;
    // Integer division reduces TempoOFF to a small step count: 200 gives 6, and values under 31
    // give 0. The drawer number is not used.
    return "\x10\x14\x01" + Chr(g.SinalInvertido ? 1 : 0) + Chr(g.TempoOFF / 31);
}

std::string TKitEscPosStar::ComandoImprimirImagemRasterStr(const std::string& raster, int w, int h) {
    return ComandoImprimirImagemColunas(*PosPrinter, raster, w, false, h);
}

void TKitEscPosStar::LerStatus(TKitPosPrinterStatus& st) {
    try {
        PosPrinter->Ativar();
        std::string r = PosPrinter->TxRx("\x1D\x72\x01", 1);
        if (!r.empty()) {
            const uint8_t b = static_cast<uint8_t>(r[0]);
            // Either bit of a pair is enough, so 0x04 already adds stSemPapel, where the Epson
            // reading wants both bits. In the second answer a set bit, not a clear one, marks the
            // drawer open.
            if (b & 0x03) st.Incluir(S::stPoucoPapel);
            if (b & 0x0C) st.Incluir(S::stSemPapel);
        }
        r = PosPrinter->TxRx("\x1D\x72\x02", 1);
        if (!r.empty() && (static_cast<uint8_t>(r[0]) & 0x01)) st.Incluir(S::stGavetaAberta);
    } catch (...) {
        st.Incluir(S::stErroLeitura);
    }
}

}  // namespace pdv::peripherals
