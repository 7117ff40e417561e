#include "platform/kit/KitCrc.h"

namespace pdv {

std::uint16_t Crc16Msb(std::string_view bytes, std::uint16_t polynomial, std::uint16_t start)
{
    std::uint16_t crc = start;
    for (unsigned char c : bytes) {
        crc ^= std::uint16_t(c) << 8;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? std::uint16_t((crc << 1) ^ polynomial) : std::uint16_t(crc << 1);
    }
    return crc;
}

}  // namespace pdv
