/*
 * Adapts the Epson dialect to Custom printers by changing only what differs: cut commands, print
 * styles, QR codes, images, logo handling and identification. The base constructor runs first and
 * fills the command table, which is then overwritten or emptied here. Storing and erasing logos
 * raise EPosPrinterException, so callers must be ready for it.
 */
#include <algorithm>

#include "peripherals/escpos/KitEscPosDialetos.h"
#include "peripherals/posprinter/KitPosPrinter.h"

namespace pdv::peripherals {

using F = TKitPosTipoFonte;

TKitEscCustomPos::TKitEscCustomPos(TKitPosPrinter* owner) : TKitEscPosEpson(owner) {
    ModeloStr = "EscCustomPos";
    Cmd.CorteTotal = "\x1B\x69";
    Cmd.CorteParcial = "\x1B\x6D";
    // Empties commands inherited from Epson; an empty string adds no bytes to the output, so these
    // functions simply have no effect.
    for (std::string* c : {&Cmd.Beep, &Cmd.ImprimePagina, &Cmd.LigaModoPagina, &Cmd.DesligaModoPagina, &Cmd.LigaItalico,
                           &Cmd.DesligaItalico, &Cmd.LigaCondensado, &Cmd.DesligaCondensado})
        c->clear();
    TagsNaoSuportadas = {"<msi>", "</beep>"};
    // Appended after the assignment above, which replaces the inherited list and would wipe
    // anything added earlier.
    TagsNaoSuportadas.insert(TagsNaoSuportadas.end(), kTagsModoPagina.begin(), kTagsModoPagina.end());
}

// Six styles are built by the shared helper for the ESC ! command; the remaining ones keep the
// Epson form.
std::string TKitEscCustomPos::ComandoFonte(TKitPosTipoFonte tipo, bool ligar) {
    switch (tipo) {
        case F::ftCondensado:
        case F::ftExpandido:
        case F::ftNegrito:
        case F::ftSublinhado:
        case F::ftItalico:
        case F::ftAlturaDupla:
            return FonteEscExclamacao(tipo, ligar, 0x40, false);
        default:
            return TKitEscPosEpson::ComandoFonte(tipo, ligar);
    }
}

// Five commands in a fixed order: type, module width and error level first, then the data, then
// the print order, which needs the data already stored.
std::string TKitEscCustomPos::ComandoQrCode(const std::string& d) {
    const auto& q = PosPrinter->ConfigQRCode;
    const std::string gs = "\x1D\x28\x6B";
    // Type 2 is sent as 0, any other as 1. A width of 0 or 1 is raised to 2.
    return gs + std::string("\x03\x00\x31\x41", 4) + Chr(q.Tipo() == 2 ? 0 : 1) +
           gs + std::string("\x03\x00\x31\x42", 4) + Chr(std::max(2, q.LarguraModulo())) +
           gs + std::string("\x03\x00\x31\x45", 4) + Chr(q.ErrorLevel()) +
           gs + LE2(static_cast<int>(d.size()) + 3) + "\x31\x50\x31" + d +
           gs + std::string("\x03\x00\x31\x51\x31", 5);
}

void TKitEscCustomPos::VerificarKeyCodes() {
    const auto& l = PosPrinter->ConfigLogo;
    if (l.KeyCode1 != 1 || l.KeyCode2 != 0) throw EPosPrinterException("Custom apenas aceitas KeyCode1=1, KeyCode2=0");
}

std::string TKitEscCustomPos::ComandoImprimirImagemRasterStr(const std::string& raster, int w, int h) {
    return ComandoImprimirImagemColunas(*PosPrinter, raster, w, true, h);
}

std::string TKitEscCustomPos::ComandoGravarLogoRasterStr(const std::string&, int, int) {
    throw EPosPrinterException("Comando GravarLogoRasterStr ainda não suportado na CustomPos");
}

std::string TKitEscCustomPos::ComandoApagarLogo() {
    throw EPosPrinterException("Comando ApagarLogo ainda não suportado na CustomPos");
}

std::string TKitEscCustomPos::LerInfo() {
    Info.clear();
    AdicionarInfo("Fabricante", "CUSTOM");
    try {
        AdicionarInfo("Firmware", PosPrinter->TxRx(std::string("\x1D\x49\x03", 3), 4));
    } catch (...) {
    }
    std::string nome, resposta;
    try {
        std::string r = PosPrinter->TxRx(std::string("\x1D\x49\x01", 3), 1);
        // Keeps the latest reply received, so an unknown model, or one whose second query fails,
        // can still be shown by its raw code.
        resposta = r;
        // The first reply may name just a family, and a second query then tells the models apart.
        // For example 8E followed by 02 29 gives Q3X.
        if (r == "_" || r == "e") {
            std::string r2 = PosPrinter->TxRx(std::string("\x1D\x49\x05", 3), 1);
            resposta = r2;
            if (r2 == "\xBC") nome = "KUBE II";
            else if (r2 == "\xA6") nome = "KUBE II ETH";
        } else if (r == "\x8E" || r == "\xFF") {
            std::string r2 = PosPrinter->TxRx(std::string("\x1D\x49\xFF", 3), 2);
            resposta = r2;
            if (r2 == "\x02\x0A") nome = "K3";
            else if (r2 == "\x02\x29") nome = "Q3X";
            else if (r2 == "\x02\x4F") nome = "Q3X ETH";
        }
    } catch (...) {
    }
    // Reached with both empty when the first query failed; Modelo is then added without a value.
    if (nome.empty() && !resposta.empty()) nome = TraduzirCodigosControle(resposta);
    AdicionarInfo("Modelo", nome);
    try {
        std::string r = PosPrinter->TxRx(std::string("\x1D\x49\x02", 3), 1);
        // Takes bit 1 of the reply: 0x02 gives true, 0x01 false.
        if (!r.empty()) AdicionarInfoBoolean("Guilhotina", (static_cast<uint8_t>(r[0]) >> 1) & 1);
    } catch (...) {
    }
    return InfoTexto();
}

}  // namespace pdv::peripherals
