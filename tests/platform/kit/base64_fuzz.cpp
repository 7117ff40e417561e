// libFuzzer entry for the Base64 reader (certificates, signatures, pictures
// and QR codes arrive as Base64 from files and peers): any text is refused or
// read, and what was read writes back to the same characters less the white
// space.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/kit/KitStr.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view s(reinterpret_cast<const char*>(data), size);
    const auto bytes = pdv::DecodeBase64(s);
    if (pdv::IsBase64(s) && !bytes) std::abort();
    if (!bytes) return 0;
    std::string semEspaco;
    for (char c : s)
        if (c != ' ' && (c < '\t' || c > '\r')) semEspaco += c;
    const std::string volta = pdv::EncodeBase64(*bytes);
    // The last character before the padding may carry unused bits: compare
    // the groups before it exactly and the length of the whole.
    if (volta.size() != semEspaco.size()) std::abort();
    const std::size_t firme = semEspaco.size() >= 4 ? semEspaco.size() - 4 : 0;
    if (volta.compare(0, firme, semEspaco, 0, firme) != 0) std::abort();
    if (*pdv::DecodeBase64(volta) != *bytes) std::abort();
    return 0;
}
