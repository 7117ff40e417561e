// libFuzzer entry for the BR Code parser: any text must parse or raise
// EKitPixException; a code that parsed with a good CRC must build again into
// a code whose own parse gives the same elements.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pix/api/KitPIXBRCode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string texto(reinterpret_cast<const char*>(data), size);
    using namespace pdv::pix;
    TKitPIXQRCodeEstatico q;
    try {
        q.SetAsString(texto);
    } catch (const EKitPixException&) {
        return 0;
    }
    std::string refeito;
    try {
        q.IgnoreErrors = true;
        refeito = q.AsString();
    } catch (const EKitPixException&) {
        return 0;  // a template grown past 99 characters by its GUI, say
    }
    TKitPIXQRCodeEstatico de_novo;
    try {
        de_novo.SetAsString(refeito);
    } catch (const EKitPixException&) {
        std::abort();  // what was built must read back
    }
    if (de_novo.PixKey() != q.PixKey() || de_novo.MerchantName() != q.MerchantName() ||
        de_novo.TransactionAmount() != q.TransactionAmount())
        std::abort();
    return 0;
}
