// A 60-line NFC-e-like receipt with a QR code, from tag text to Epson
// ESC/POS bytes (code page, tag decoding, initialisation), timed end to end.
// Exit status 2 when the median is above its target.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "cupom_referencia.h"
#include "peripherals/posprinter/KitPosPrinter.h"
#include "support/BenchSaida.h"

using namespace pdv::peripherals;

int principal() {
    TKitPosPrinter pp;
    pp.SetModelo(TKitPosPrinterModelo::ppEscPosEpson);
    pp.SetPorta("FILE:/dev/null");
    auto mem = std::make_shared<pdv::MemoryTransport>();
    pp.Device.UsarTransporte(mem);
    pp.ColunasFonteNormal = 48;
    pp.Ativar();
    const auto cupom = Cupom();
    std::vector<double> us;
    for (int i = 0; i < 300; ++i) {
        mem->Escrito.clear();
        auto t0 = std::chrono::steady_clock::now();
        pp.Buffer.SetLinhas(cupom);
        pp.Imprimir();
        auto t1 = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    std::sort(us.begin(), us.end());
    std::printf("receipt_tags_to_escpos: %zu lines, %zu bytes, median %.1f us, p90 %.1f us (target < 1000 us)\n",
                cupom.size(), mem->Escrito.size(), us[us.size() / 2], us[us.size() * 9 / 10]);
    return us[us.size() / 2] < 1000.0 ? 0 : 2;
}

int main() {
    return pdv::bench::Executa([] { return principal(); });
}
