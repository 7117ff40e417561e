// One weight read through a pseudo-terminal scale at 9600 baud, for a model
// of each read style, and the time a silent scale takes. Prints the median
// from LePeso to OnLePeso without the protocols' fixed pauses. Exit status 1
// when a read fails, 2 when a median is above its target.
#include "peripherals/scale/KitBAL.h"
#include "support/BalancaStandIn.h"
#include "support/BenchSaida.h"
#include "support/BenchStats.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;
using pdv::TKitBALModelo;

namespace {

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Caso {
    const char* estilo;
    TKitBALModelo modelo;
    std::string pedido;  // empty: the scale transmits on its own
    std::string quadro;
};

}  // namespace

int principal()
{
    constexpr int kBaud = 9600, kVezes = 15;
    const std::string lin = "`1.200\r";
    // The frames are split into two literals because a hex escape takes every hex digit after it:
    // "\x02001500" would be one escape, not a byte followed by six digits.
    const Caso casos[] = {
        {"uma leitura (Toledo)", TKitBALModelo::balToledo, "\x05", "\x02" "001500\x03"},
        {"espera (Filizola)", TKitBALModelo::balFilizola, "\x05", "\x02" "01.250\x03"},
        {"linhas (Toledo 2180)", TKitBALModelo::balToledo2180, "\x05", lin + lin + lin + lin + lin},
        {"escuta (Libratek)", TKitBALModelo::balLibratek, "", "ST,GS,+0001.250kg\r\n"},
    };
    std::printf("Leitura de peso pela porta serial a %d baud (%d leituras por modelo)\n", kBaud, kVezes);
    bool ok = true;      // every read answered as it should
    bool naMeta = true;  // every median within its target
    for (const Caso& c : casos) {
        pdv::teste::BalancaStandIn escala;
        escala.SimularVelocidade(kBaud);
        pdv::TKitDevice::MapearPortaSerial("COM9", escala.Escravo());
        pdv::TKitBAL bal;
        double pausas = 0;
        // The pause is really slept, so the reading keeps its rhythm, and also added up, so that
        // it can be taken out of the sample.
        bal.SetPausa([&](int p) {
            pausas += p;
            std::this_thread::sleep_for(std::chrono::milliseconds(p));
        });
        bal.SetModelo(c.modelo);
        bal.Device().Serial.Baud = kBaud;
        bal.SetPorta("COM9");
        Clock::time_point fim;
        // The clock stops inside the callback, so work LePeso does after it is not counted.
        bal.OnLePeso = [&](double, const std::string&) { fim = Clock::now(); };
        if (!c.pedido.empty()) escala.Responder(c.pedido, c.quadro);
        std::vector<double> tempos;
        for (int i = 0; i < kVezes; ++i) {
            // Each sample subtracts only the pauses of its own read.
            pausas = 0;
            if (c.pedido.empty()) escala.Emitir(c.quadro, 1000);  // starts sending now
            const auto ini = Clock::now();
            const double peso = bal.LePeso(2000);
            if (c.pedido.empty()) escala.Emitir("", 0);
            if (peso <= 0) {
                std::printf("  %s: leitura falhou (%g)\n", c.estilo, peso);
                ok = false;
            }
            tempos.push_back(ms(fim - ini) - pausas);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        // Ten bit times per byte, in ms: the 8-byte Toledo frame takes 8 * 10000 / 9600 = 8.3 ms,
        // which puts its target at 38.3 ms.
        const double fio = double(c.quadro.size()) * 10'000.0 / kBaud;
        const double mediana = pdv::bench::Mediana(tempos);
        const bool dentro = mediana <= fio + 30;
        naMeta = naMeta && dentro;
        std::printf("  %-22s quadro %2zu bytes, no fio %6.1f ms; mediana %6.1f ms (p90 %6.1f); alvo <= %6.1f ms: %s\n",
                    c.estilo, c.quadro.size(), fio, mediana, pdv::bench::Percentil(tempos, 0.9), fio + 30,
                    dentro ? "ok" : "ACIMA");
        pdv::TKitDevice::LimparMapaSerial();
    }
    {
        // Neither Responder nor Emitir is called here, so nothing is sent. SetPausa is not called
        // either, so the component's own pause stays in the time, and kPausa only enters the
        // target: 300 + 200 + 50 = 550 ms.
        pdv::teste::BalancaStandIn escala;
        pdv::TKitDevice::MapearPortaSerial("COM9", escala.Escravo());
        pdv::TKitBAL bal;
        bal.SetModelo(TKitBALModelo::balToledo);
        bal.SetPorta("COM9");
        constexpr int kTimeOut = 300, kPausa = 200;
        std::vector<double> tempos;
        for (int i = 0; i < 5; ++i) {
            const auto ini = Clock::now();
            const double peso = bal.LePeso(kTimeOut);
            tempos.push_back(ms(Clock::now() - ini));
            if (peso != -9) {
                std::printf("  balança muda: leitura devolveu %g em vez de -9\n", peso);
                ok = false;
            }
        }
        const double mediana = pdv::bench::Mediana(tempos);
        const bool dentro = mediana <= kTimeOut + kPausa + 50;
        naMeta = naMeta && dentro;
        std::printf("  balança muda (Toledo, time-out %d ms + pausa %d ms): mediana %6.1f ms; alvo <= %d ms: %s\n",
                    kTimeOut, kPausa, mediana, kTimeOut + kPausa + 50, dentro ? "ok" : "ACIMA");
        pdv::TKitDevice::LimparMapaSerial();
    }
    // A failed read outranks a missed target, since its times say nothing about speed.
    return !ok ? 1 : naMeta ? 0 : 2;
}

int main()
{
    return pdv::bench::Executa([] { return principal(); });
}
