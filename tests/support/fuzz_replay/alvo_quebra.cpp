// A fuzz target that fails on purpose, for the test of the seed replay:
// "abort" aborts, "excecao" throws out of the target, anything else passes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto comeca = [&](const char* p) {
        return size >= std::strlen(p) && std::memcmp(data, p, std::strlen(p)) == 0;
    };
    if (comeca("abort")) std::abort();
    if (comeca("excecao")) throw std::runtime_error("entrada recusada");
    return 0;
}
