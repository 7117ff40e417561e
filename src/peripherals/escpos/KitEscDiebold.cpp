/*
 * Adapts the Epson command set by swapping a few Cmd strings in the constructor and overriding
 * barcodes, QR code, logo and printer information; the rest runs as in TKitEscPosEpson.
 */
#include <algorithm>

#include "peripherals/escpos/KitEscPosDialetos.h"
#include "peripherals/posprinter/KitPosPrinter.h"

namespace pdv::peripherals {

TKitEscDiebold::TKitEscDiebold(TKitPosPrinter* owner) : TKitEscPosEpson(owner) {
    ModeloStr = "EscDiebold";
    Cmd.DesligaExpandido = std::string("\x1B\x21\x00", 3);
    Cmd.LigaItalico = "\x1B\x34";
    Cmd.DesligaItalico = "\x1B\x35";
    // Replaces the Epson list instead of adding to it, so the italic tags are no longer refused
    // and use the codes set above.
    TagsNaoSuportadas = {"<msi>", "<code128c>"};
}

std::string TKitEscDiebold::ComandoCodBarras(const std::string& tag, const std::string& codigo) {
    const auto& b = PosPrinter->ConfigBarras;
    return ComandoCodBarrasEscPos128SemPrefixo(tag, codigo, b.MostrarCodigo, b.LarguraLinha, b.Altura);
}

std::string TKitEscDiebold::ComandoQrCode(const std::string& codigo) {
    const int a = PosPrinter->Alinhamento() == TKitPosTipoAlinhamento::alEsquerda ? 0x30 : 0x31;
    return std::string("\x1B\x28\x6B\x03\x00\x31\x42", 7) + Chr(a) + QrCodeCorpo(codigo, "\x1B\x28\x6B");
}

std::string TKitEscDiebold::ComandoLogo() {
    const auto& l = PosPrinter->ConfigLogo;
    int n = 0;
    // Both key codes must be digits, else n stays 0: '0' and '7' give 7, while '1' and '2' give
    // 12, cut to 9 below.
    if (std::isdigit(l.KeyCode1) && std::isdigit(l.KeyCode2)) n = (l.KeyCode1 - '0') * 10 + (l.KeyCode2 - '0');
    return "\x1D\x30\x39" + Chr(std::min(9, n));
}

std::string TKitEscDiebold::LerInfo() {
    Info.clear();
    AdicionarInfo("Fabricante", "Diebold");
    return InfoTexto();
}

}  // namespace pdv::peripherals
