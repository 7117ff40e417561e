// libFuzzer entry for the MF-e integrator's error answers read as XML: any
// byte string gives a text, never a crash.
#include <cstddef>
#include <cstdint>

#include "closing/uDMSat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    (void)pdv::closing::TDMSat::GetErroMFe(QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
