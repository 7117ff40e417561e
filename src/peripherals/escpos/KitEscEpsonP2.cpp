/*
 * Fills the command strings and the list of refused tags on top of the plain base class, so none
 * of the Epson command builders are inherited.
 */
#include "peripherals/escpos/KitEscPosDialetos.h"

namespace pdv::peripherals {

// ESC/P2 dot-matrix printers: fonts and feeds only, no barcodes, cutter,
// drawer or alignment.
TKitEscEpsonP2::TKitEscEpsonP2(TKitPosPrinter* owner) : TKitPosPrinterClass(owner) {
    ModeloStr = "EscEpsonP2";
    // The reset is followed by 0x0F, the same byte as LigaCondensado, so printing starts
    // condensed, in line with FonteNormal below.
    Cmd.Zera = "\x1B\x40\x0F";
    Cmd.EspacoEntreLinhas = "\x1B\x30";
    Cmd.EspacoEntreLinhasPadrao = "\x1B\x32";
    Cmd.LigaNegrito = "\x1B\x47";
    Cmd.DesligaNegrito = "\x1B\x48";
    Cmd.LigaExpandido = "\x1B\x57\x31";
    Cmd.DesligaExpandido = "\x1B\x57\x30";
    Cmd.LigaSublinhado = std::string("\x1B\x2D\x01", 3);
    // The explicit length keeps the closing zero byte, which a plain literal would lose.
    Cmd.DesligaSublinhado = std::string("\x1B\x2D\x00", 3);
    Cmd.LigaItalico = "\x1B\x34";
    Cmd.DesligaItalico = "\x1B\x35";
    Cmd.LigaCondensado = "\x0F";
    Cmd.DesligaCondensado = "\x12";
    // These copy strings set just above and must stay after them.
    Cmd.FonteNormal = Cmd.LigaCondensado;
    Cmd.FonteA = Cmd.DesligaCondensado;
    Cmd.FonteB = Cmd.LigaCondensado;
    TagsNaoSuportadas = {"<ean8>",   "<ean13>",   "<std>",     "<inter>",     "<code11>",       "<code39>",
                         "<code93>", "<code128>", "<upca>",    "<upce>",      "<codabar>",      "<msi>",
                         "<code128a>", "<code128b>", "<code128c>", "<qrcode>", "<ad>",           "<ae>",
                         "<ce>",     "<in>",      "</in>",     "</corte_parcial>", "</corte_total>", "<logo_imprimir>",
                         "</abre_gaveta>", "<abre_gaveta>", "</beep>", "<mp>"};
}

}  // namespace pdv::peripherals
