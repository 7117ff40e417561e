/*
 * Adapts the Epson ESC/POS dialect to printers that select the base font with ESC M, and reads
 * their identification. The constructor overwrites entries of the command table inherited from
 * TKitEscPosEpson, and the overridden methods wrap or replace what that base class builds. LerInfo
 * queries the device through PosPrinter and collects the answers in Info.
 */
#include <cctype>

#include "peripherals/escpos/KitEscPosDialetos.h"
#include "peripherals/posprinter/KitPosPrinter.h"
#include "platform/kit/KitStr.h"

namespace pdv::peripherals {

using F = TKitPosTipoFonte;

TKitEscSunmi::TKitEscSunmi(TKitPosPrinter* owner) : TKitEscPosEpson(owner) {
    ModeloStr = "EscSunmi";
    // The explicit lengths keep the trailing NUL, where conversion from a plain literal would
    // stop.
    Cmd.FonteA = std::string("\x1B\x4D\x00", 3);
    Cmd.Zera = std::string("\x1B\x40\x1B\x4D\x00", 5);
    Cmd.Beep = std::string("\x1B\x1D\x07\x31\x02\x05", 6);
    Cmd.LigaCondensado.clear();
    Cmd.DesligaCondensado.clear();
    TagsNaoSuportadas.insert(TagsNaoSuportadas.end(),
                             {"</logo>", "<logo_kc1>", "<logo_kc2>", "<logo_fatorx>", "<logo_fatory>"});
}

std::string TKitEscSunmi::ComandoFonte(TKitPosTipoFonte tipo, bool ligar) {
    if (tipo == F::ftNormal || tipo == F::ftInvertido) return TKitEscPosEpson::ComandoFonte(tipo, ligar);
    return FonteEscExclamacao(tipo, ligar, 0x40, true);
}

std::string TKitEscSunmi::ComandoPaginaCodigo(TKitPosPaginaCodigo pc) {
    // FS . leaves the multi-byte character mode, so the code page selected next applies to single
    // bytes.
    return "\x1C\x2E" + TKitEscPosEpson::ComandoPaginaCodigo(pc);
}

std::string TKitEscSunmi::ComandoImprimirImagemRasterStr(const std::string& raster, int w, int h) {
    return ComandoImprimirImagemColunas(*PosPrinter, raster, w, false, h);
}

std::string TKitEscSunmi::ComandoQrCode(const std::string& codigo) {
    return std::string("\x1D\x28\x6B\x04\x00\x31\x41\x00\x00", 9) + QrCodeCorpo(codigo, "\x1D\x28\x6B");
}

std::string TKitEscSunmi::LerInfo() {
    Info.clear();
    // An exception counts as an empty answer, so one failed query does not lose the others.
    auto consulta = [&](const char* cmd) {
        try {
            return PosPrinter->TxRx(cmd, 0, 0, true);
        } catch (...) {
            return std::string();
        }
    };
    std::string firmware = consulta("\x1D\x49\x41");
    // A printer that gives no firmware answer is not asked the other three questions.
    if (firmware.empty()) return {};
    AdicionarInfo("Firmware", firmware);
    std::string fabricante = consulta("\x1D\x49\x42");
    std::string modelo = consulta("\x1D\x49\x43");
    std::string serial = consulta("\x1D\x49\x44");
    AdicionarInfo("Fabricante", fabricante);
    AdicionarInfo("Modelo", modelo);
    AdicionarInfo("Serial", serial);
    AdicionarInfoBoolean("Guilhotina", LowerCase(fabricante).find("sunmi") != std::string::npos &&
                                           LowerCase(modelo).find("nt") != std::string::npos);
    return InfoTexto();
}

}  // namespace pdv::peripherals
