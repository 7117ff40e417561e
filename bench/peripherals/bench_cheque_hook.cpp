// The reference receipt through the Epson maker's-library hook (on the
// stand-in library built beside this program) against the same receipt to
// a file port, and the composition of a cheque page. Exit status 1 when the
// stand-in library is missing, 2 when a target is missed.

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "cupom_referencia.h"
#include "peripherals/posprinter/KitPosCheque.h"
#include "peripherals/posprinter/KitPosPrinter.h"
#include "platform/dynlib/KitDynLib.h"
#include "support/BenchSaida.h"

using namespace pdv::peripherals;

namespace {

// Each call of f is timed on its own and the middle sample is returned, so a few slow rounds
// barely move the result. With 300 samples the index is 150, the upper of the two middle values
// after sorting. vezes must be at least 1, because an empty vector has no element to return.
double Mediana(int vezes, const std::function<void()>& f) {
    std::vector<double> us;
    for (int i = 0; i < vezes; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        auto t1 = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    std::sort(us.begin(), us.end());
    return us[us.size() / 2];
}

}  // namespace

int principal() {
    const auto cupom = Cupom();
    const std::string arquivo = (std::filesystem::temp_directory_path() / "bench_cheque_hook.prn").string();

    TKitPosPrinter arq;
    arq.SetModelo(TKitPosPrinterModelo::ppEscPosEpson);
    arq.SetPorta("FILE:" + arquivo);
    arq.ColunasFonteNormal = 48;
    arq.Ativar();
    const double usArquivo = Mediana(300, [&] {
        arq.Buffer.SetLinhas(cupom);
        arq.Imprimir();
    });

    // dlopen gives the same loaded object for a file already open in the process, so a function
    // found through this handle shares its globals with other users of that file. The library
    // stays open until every hook round is over.
    void* standin = dlopen((pdv::dynlib::PastaDoExecutavel() + TEpsonUSBPrinter::NomeBiblioteca).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!standin) {
        std::printf("stand-in library missing: %s\n", dlerror());
        return 1;
    }
    auto limpar = reinterpret_cast<void (*)()>(dlsym(standin, "standin_limpar"));
    TKitPosPrinter hook;
    hook.SetPorta("DLL:EPSON");
    hook.ColunasFonteNormal = 48;
    hook.Ativar();
    const double usHook = Mediana(300, [&] {
        // This call sits inside the timed function, so its cost counts towards the hook's median.
        limpar();
        hook.Buffer.SetLinhas(cupom);
        hook.Imprimir();
    });

    TKitPosPrinter cheque;
    cheque.SetModelo(TKitPosPrinterModelo::ppEscPosEpson);
    cheque.SetPorta("FILE:" + arquivo);
    cheque.Cheques().SetFileName("");
    cheque.Ativar();
    const double usCheque = Mediana(300, [&] {
        cheque.ImprimirCheque(341, pdv::Currency::fromRaw(12345000), pdv::EncodeDateTime(2026, 12, 16), "Fulano de Tal",
                              "Porto Alegre", "Pedido 77");
    });
    // The receipt and cheque printers both write to this path, so it is removed only after the
    // last measurement.
    std::filesystem::remove(arquivo);

    const double razao = usHook / usArquivo;
    std::printf("receipt_file_port: median %.1f us\n", usArquivo);
    std::printf("receipt_epson_hook: median %.1f us\n", usHook);
    std::printf("hook/file ratio: %.2f (target <= 1.5)\n", razao);
    std::printf("cheque_page: median %.1f us (target < 1000 us)\n", usCheque);
    dlclose(standin);
    // Both targets must hold: a ratio of exactly 1.50 still passes, while a cheque median of
    // exactly 1000 us does not.
    return razao <= 1.5 && usCheque < 1000.0 ? 0 : 2;
}

int main() {
    return pdv::bench::Executa([] { return principal(); });
}
