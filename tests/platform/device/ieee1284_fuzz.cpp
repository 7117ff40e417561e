// libFuzzer entry for the IEEE 1284 device id a USB printer hands over: any
// bytes read into keys that are upper case and never empty, without a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/device/KitDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view s(reinterpret_cast<const char*>(data), size);
    for (const auto& [k, v] : pdv::LerIdIEEE1284(s)) {
        if (k.empty()) std::abort();
        for (char c : k)
            if (c >= 'a' && c <= 'z') std::abort();
        if (v.size() > s.size()) std::abort();
    }
    return 0;
}
