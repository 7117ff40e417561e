// libFuzzer entry for the reader of the authority's answer to a number
// voiding (retInutNFe), the text the event service keeps with the request:
// any byte string ends in a value or in "not readable" (false), never in a
// crash, a leak or a hang; a status read is positive, and a failed reading
// leaves nothing behind that could be taken for an answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "nfe/KitNFe.EnvEvento.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string xml(reinterpret_cast<const char*>(data), size);
    pdv::nfe::TRetInutNFe r;
    if (pdv::nfe::LerRetInutNFe(xml, r)) {
        if (r.cStat <= 0 || r.XML.empty()) std::abort();
        // What was kept reads back the same.
        pdv::nfe::TRetInutNFe de_novo;
        if (!pdv::nfe::LerRetInutNFe(r.XML, de_novo) || de_novo.cStat != r.cStat || de_novo.nProt != r.nProt)
            std::abort();
    } else if (r.cStat != 0 || !r.nProt.empty() || !r.XML.empty()) {
        std::abort();
    }
    return 0;
}
