// libFuzzer entry for the cheque layout reader ("KitPosCheque.ini" is edited
// by hand on site) and the CMC7 line read back from the printer: any text
// reads without a crash, and every bank read has a number above zero.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "peripherals/posprinter/KitPosCheque.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view s(reinterpret_cast<const char*>(data), size);
    const auto lido = pdv::peripherals::LerLayoutCheques(s);
    for (const auto& b : lido.Bancos)
        if (b.CodBanco <= 0) std::abort();
    pdv::peripherals::LerPontoCheque(s);
    const auto banco = pdv::peripherals::BancoDoCMC7(s);
    if (banco && (*banco < 0 || *banco > 999)) std::abort();
    return 0;
}
