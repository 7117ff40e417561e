// libFuzzer entry for the reader of the CNPJ registry's answer: any body
// must fill the record, be reported as empty or not an object, or end with
// the missing-key error; never crash or hang.
#include "core/uDMRotinas.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string corpo(reinterpret_cast<const char*>(data), size);
    pdv::core::TPessoa p;
    try {
        pdv::core::LerRespostaCNPJ(corpo, p);
    } catch (const std::runtime_error&) {
        // a key the answer lacks
    }
    return 0;
}
