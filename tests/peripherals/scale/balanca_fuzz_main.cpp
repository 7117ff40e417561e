// libFuzzer entry point over every scale model's answer parse.
#include "peripherals/scale/balanca_fuzz.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    std::string erro;
    if (!pdv::teste::ParseBalancaSegura(dados, tamanho, erro)) {
        std::fprintf(stderr, "%s\n", erro.c_str());
        std::abort();
    }
    return 0;
}
