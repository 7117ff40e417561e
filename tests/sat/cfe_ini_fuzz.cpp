// libFuzzer entry for the CF-e INI reader (INI text only: a text without
// "[", "]" and "=" would be taken for a file name).
#include <cstddef>
#include <cstdint>
#include <string>

#include "sat/pcnCFe.h"
#include "sat/pcnCFeIni.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string s(reinterpret_cast<const char*>(data), size);
    s = "[infCFe]\n=\n" + s;
    pdv::sat::cfe::TCFe cfe;
    try {
        if (cfe.LoadFromIni(s)) {
            (void)pdv::sat::cfe::GerarCFeIni(cfe);
            cfe.GerarXML(true);
        }
    } catch (const pdv::sat::EKitSATErro&) {
    }
    return 0;
}
