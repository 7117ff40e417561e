// libFuzzer entry for the readers of the payment provider's answers: any
// body is read or refused with ErroProvedorPix, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pix/ProvedorPix.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libcrypto.so"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    try {
        const pdv::pix::PagamentoProvedor p = pdv::pix::LerPagamentoProvedor(body);
        (void)p.criado();
    } catch (const pdv::pix::ErroProvedorPix&) {
    }
    try {
        (void)pdv::pix::StatusAprovado(pdv::pix::LerStatusProvedor(body));
    } catch (const pdv::pix::ErroProvedorPix&) {
    }
    // The check of an approval never throws: a bad answer is a reason.
    (void)pdv::pix::MotivoPagamentoAprovadoInvalido(body, "1325000001", pdv::Currency::fromDouble(25.9));
    return 0;
}
