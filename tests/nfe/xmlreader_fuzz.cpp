// libFuzzer entry for the NF-e reader: any byte string must end in a model or
// in one of the reader's exceptions, never in a crash, a leak or a hang.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "dfe/KitDFe.Conversao.h"
#include "nfe/KitNFe.XmlReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pdv::nfe::TNFe nfe;
    pdv::nfe::TNFeXmlReader r(nfe);
    r.Arquivo.assign(reinterpret_cast<const char*>(data), size);
    try {
        r.LerXml();
    } catch (const pdv::dfe::EKitException&) {
        // the expected way out for bad input
    }
    return 0;
}
