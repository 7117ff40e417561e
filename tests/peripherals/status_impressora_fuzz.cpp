// libFuzzer entry for what a receipt printer answers on its port: the status
// bytes, the identification texts and the options each maker's dialect reads
// (on activation too, as the Daruma does). The first byte chooses the
// dialect; the rest is the printer's answers, each a length byte and its
// bytes, handed out one per command. No answer may crash a reader; a printer
// that says odd things is reported, never trusted with the program's memory.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "peripherals/posprinter/KitPosPrinter.h"
#include "platform/device/KitDevice.h"

namespace {

using pdv::peripherals::TKitPosPrinter;
using pdv::peripherals::TKitPosPrinterModelo;

// Every dialect that talks through the port itself (a maker's library,
// ppExterno, answers through its own functions).
constexpr int kDialetos = static_cast<int>(TKitPosPrinterModelo::ppExterno);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    if (tamanho == 0) return 0;
    const auto modelo = static_cast<TKitPosPrinterModelo>(dados[0] % kDialetos);
    std::size_t pos = 1;
    auto porta = std::make_shared<pdv::MemoryTransport>();
    porta->Responder = [&](const std::string&) -> std::string {
        if (pos >= tamanho) return {};
        const std::size_t n = dados[pos++];
        const std::size_t resto = tamanho - pos;
        const std::size_t k = n < resto ? n : resto;
        std::string r(reinterpret_cast<const char*>(dados + pos), k);
        pos += k;
        return r;
    };
    TKitPosPrinter pp;
    pp.SetModelo(modelo);
    pp.SetPorta("COM1");
    pp.Device.UsarTransporte(porta);
    pp.Device.TimeOut = 1;
    pp.PausaAposComandoMs = 0;
    try {
        pp.Ativar();
    } catch (const std::exception&) {
    }
    try {
        (void)pp.LerStatusImpressora(2);
        (void)pp.LerInfoImpressora();
        (void)pp.TemGuilhotina();
        (void)pp.TemCheque();
    } catch (const std::exception&) {
        // an answer the dialect refuses is an error message, not a crash
    }
    return 0;
}
