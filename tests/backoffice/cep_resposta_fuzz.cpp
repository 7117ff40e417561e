// Fuzz target: the CEP service's answer, as it arrives from the network.
#include "platform/net/ConsultaCep.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        const auto r = pdv::net::LerRespostaCep(std::string(reinterpret_cast<const char*>(data), size));
        for (const auto& e : r)
            if (e.uf.size() > 2 || e.logradouro.size() > 200) __builtin_trap();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
