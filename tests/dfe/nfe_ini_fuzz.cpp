// libFuzzer entry for the document list's INI reader: any byte string must end
// in a document or in one of the kit's exceptions, never in a crash, a leak
// or a hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dfe/KitDFe.Excecoes.h"
#include "nfe_componente/KitNFe.IniJson.h"
#include "nfe/KitNFe.XmlReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        pdv::nfe::TNFe nfe;
        pdv::nfe::TNFeXmlReader r(nfe);
        r.Arquivo = pdv::dfe::IniParaXml(std::string(reinterpret_cast<const char*>(data), size));
        r.LerXml();
    } catch (const pdv::dfe::EKitException&) {
        // the expected way out for bad input
    }
    return 0;
}
