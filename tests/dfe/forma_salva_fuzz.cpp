// libFuzzer entry for the signer's test of a text in libxml2's saved form:
// whenever it takes a text (any bytes after the UTF-8 declaration), libxml2
// must read and save that text back byte for byte, and the end tag it points
// at must be the root's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dfe/KitDFeXsLibXml2.h"
#include "dfe/SalvoPeloLibXml2.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string corpo(reinterpret_cast<const char*>(data), size);
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + corpo;
    // The root's name as the signer would ask for it: the first start tag's.
    const std::size_t ini = xml.find('<', 38);
    std::size_t fimNome = ini == std::string::npos ? ini : xml.find_first_of(" >", ini);
    const std::string raiz = fimNome == std::string::npos ? "" : xml.substr(ini + 1, fimNome - ini - 1);
    const std::size_t fim = pdv::dfe::FimDoElementoNaFormaSalva(xml, raiz.empty() ? "x" : raiz);
    if (fim == std::string::npos) return 0;
    const auto salvo = pdvtest::SalvoPeloLibXml2(xml);
    if (!salvo) return 0;  // the signer refuses a text that does not parse before asking
    if (*salvo != xml) std::abort();
    if (xml.compare(fim, 2 + raiz.size(), "</" + raiz) != 0 || fim + 3 + raiz.size() != xml.size()) std::abort();
    return 0;
}
