#include "peripherals/scale/balanca_fuzz.h"

#include "peripherals/scale/KitBAL.h"

#include <cmath>
#include <memory>
#include <vector>

namespace pdv::teste {

bool ParseBalancaSegura(const std::uint8_t* dados, std::size_t tamanho, std::string& erro)
{
    if (tamanho == 0) return true;
    // One component and one protocol object per model for the whole run, as
    // at the till (the sticky divisors of Toledo and Magellan included).
    static TKitBAL componente;
    static std::vector<std::unique_ptr<TKitBALClass>> protocolos = [] {
        std::vector<std::unique_ptr<TKitBALClass>> v;
        for (int m = 0; m < kTotalModelosBAL; ++m) v.push_back(CriarProtocoloBAL(static_cast<TKitBALModelo>(m), &componente));
        return v;
    }();
    const int modelo = dados[0] % kTotalModelosBAL;
    TKitBALClass& p = *protocolos[size_t(modelo)];
    if (modelo == 0 || modelo == 16 || modelo == 32) {
        // The generic field positions come from the next two bytes.
        p.PosIni = tamanho > 1 ? dados[1] % 24 : 0;
        p.PosFim = tamanho > 2 ? dados[2] % 24 : 0;
    }
    const std::string resposta(reinterpret_cast<const char*>(dados + 1), tamanho - 1);
    double v = 0;
    try {
        v = p.InterpretarRepostaPeso(resposta);
    } catch (const std::exception& e) {
        erro = NomeModeloBAL(modelo) + ": a leitura levantou " + e.what();
        return false;
    } catch (...) {
        erro = NomeModeloBAL(modelo) + ": a leitura levantou uma exceção";
        return false;
    }
    // A weight of at most fifteen digits or one of the status codes.
    if (!std::isfinite(v) || std::fabs(v) >= 1e15) {
        erro = NomeModeloBAL(modelo) + ": resultado fora do que uma balança dá";
        return false;
    }
    return true;
}

}  // namespace pdv::teste
