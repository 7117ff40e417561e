// libFuzzer entry for the readers of the PSP's PIX answers: any body must be
// read into the charge or refused with EPixException, never crash or hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pix/Pix.h"

// libcurl's OpenSSL keeps its global tables until the process ends; they are
// no leak of an answer read.
extern "C" const char* __lsan_default_suppressions() { return "leak:libcrypto.so"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    for (bool consulta : {false, true}) {
        pdv::pix::TPix pix;
        try {
            pix.LerCobranca(body, consulta);
        } catch (const pdv::pix::EPixException&) {
            // the expected way out for a bad answer
        }
    }
    // The check of a charge reported paid never throws: a bad answer is a reason.
    (void)pdv::pix::MotivoCobrancaPagaInvalida(body, "KVMZ11222333000181000000010000001", pdv::Currency::fromDouble(25.9));
    return 0;
}
