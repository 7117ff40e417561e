// Benchmark: a 500-item CF-e. (1) The application XML written from the model,
// median per document (target: under 10 ms). (2) The authorised coupon as
// the test device returns it, read back into the model by the text reader,
// against `xmllint --noout` parsing the same file as a whole process (target:
// not slower than twice xmllint).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "SatTestes.h"
#include "sat/KitSATClass.h"
#include "sat/KitSATTexto.h"
#include "sat/pcnCFe.h"

namespace {
double Mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
template <class F>
double Ms(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}
}  // namespace

int main() {
    using namespace pdv::sat;
    constexpr int kItens = 500;
    constexpr int kRodadas = 31;
    cfe::TCFe venda;
    pdv::teste::sat::VendaSimples(venda, kItens);

    std::vector<double> escrita;
    std::string xml;
    for (int i = 0; i < kRodadas; ++i) escrita.push_back(Ms([&] { xml = venda.GerarXML(true); }));

    auto& sat = pdv::teste::sat::DispositivoGlobal();
    TKitSATResposta r;
    r.SetRetornoStr(sat.EnviarDadosVenda(1, "123456789", xml));
    if (r.codigoDeRetorno != 6000 || r.RetornoLst.size() < 7) {
        std::printf("o SAT de teste recusou a venda: %s\n", r.RetornoStr().substr(0, 300).c_str());
        return 1;
    }
    const std::string autorizado = DecodificarBase64Estrito(r.RetornoLst[6]);
    const std::string arq = "/tmp/bench_sat_cfe_500.xml";
    std::ofstream(arq, std::ios::binary) << autorizado;

    std::vector<double> leitura, xmllint;
    int itensLidos = 0;
    for (int i = 0; i < kRodadas; ++i) {
        leitura.push_back(Ms([&] {
            cfe::TCFe c;
            c.SetXMLString(autorizado);
            itensLidos = c.Det.Count();
        }));
        const std::string cmd = "xmllint --noout " + arq;
        xmllint.push_back(Ms([&] { (void)std::system(cmd.c_str()); }));
    }
    const double mLer = Mediana(leitura), mLint = Mediana(xmllint);
    std::printf("CF-e de %d itens, XML da aplicação: mediana %.2f ms (%zu bytes; meta < 10 ms)\n", kItens,
                Mediana(escrita), xml.size());
    std::printf("CF-e autorizado de %d itens (%zu bytes) lido: mediana %.2f ms, %d itens; xmllint --noout: %.2f ms; "
                "razão %.2f (meta <= 2)\n",
                kItens, autorizado.size(), mLer, itensLidos, mLint, mLer / mLint);
    return 0;
}
