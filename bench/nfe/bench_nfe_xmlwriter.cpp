// Benchmark: a 500-item NFC-e written from the model to XML text; median time
// per document over repeated runs (target: under 10 ms).
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <vector>

#include "nfe/KitNFe.XmlWriter.h"
#include "nfe/NFeTestes.h"

int main() {
    using namespace pdv::nfe;
    constexpr int kItens = 500;
    constexpr int kRodadas = 41;
    TNFe nfe;
    nfe_testes::NFCeMisto(nfe, kItens);
    nfe_testes::AssinaturaFicticia(nfe);

    // Wall time, and the thread's CPU time, which a busy machine disturbs less.
    auto cpu = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
    };
    std::vector<double> ms, cpuMs;
    std::size_t bytes = 0, alertas = 0;
    for (int i = 0; i < kRodadas; ++i) {
        const double c0 = cpu();
        const auto t0 = std::chrono::steady_clock::now();
        TNFeXmlWriter w(nfe);
        w.GerarXml();
        const std::string xml = w.Document().Xml();
        const auto t1 = std::chrono::steady_clock::now();
        bytes = xml.size();
        alertas = w.ListaDeAlertas.size();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        cpuMs.push_back(cpu() - c0);
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpuMs.begin(), cpuMs.end());
    std::printf("NFC-e de %d itens para XML: mediana %.2f ms por documento (CPU %.2f ms; min %.2f, max %.2f; "
                "%zu bytes, %zu alertas, %d rodadas; meta < 10 ms)\n",
                kItens, ms[ms.size() / 2], cpuMs[cpuMs.size() / 2], ms.front(), ms.back(), bytes, alertas, kRodadas);
    return 0;
}
