// libFuzzer entry for batch files of CF-e and cancellations: any bytes in the
// file end in a batch read, no batch, or a reader's error, never a crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "sat/KitSAT.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // In the folder the target runs in (the test's own, or the fuzz run's).
    static const std::string arquivo = "sat-lote-fuzz-" + std::to_string(::getpid()) + ".xml";
    {
        std::ofstream f(arquivo, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    static pdv::sat::TKitSAT sat;
    try {
        (void)sat.LerLoteCFe(arquivo, false);
    } catch (const std::exception&) {
        // a document the readers refuse is reported, not a crash
    }
    return 0;
}
