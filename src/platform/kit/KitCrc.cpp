#include "platform/kit/KitCrc.h"

#include <array>

namespace pdv {

namespace {

std::uint16_t Bitwise(std::string_view bytes, std::uint16_t polynomial, std::uint16_t crc)
{
    for (unsigned char c : bytes) {
        crc ^= std::uint16_t(c) << 8;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? std::uint16_t((crc << 1) ^ polynomial) : std::uint16_t(crc << 1);
    }
    return crc;
}

// One table for the common polynomial 0x1021: a byte at a time instead of a
// bit (frames of several tens of kilobytes).
const std::array<std::uint16_t, 256>& Tabela1021()
{
    static const std::array<std::uint16_t, 256> t = [] {
        std::array<std::uint16_t, 256> r{};
        for (int i = 0; i < 256; ++i) {
            const char c = char(i);
            r[size_t(i)] = Bitwise(std::string_view(&c, 1), 0x1021, 0);
        }
        return r;
    }();
    return t;
}

}  // namespace

std::uint16_t Crc16Msb(std::string_view bytes, std::uint16_t polynomial, std::uint16_t start)
{
    if (polynomial != 0x1021) return Bitwise(bytes, polynomial, start);
    const auto& t = Tabela1021();
    std::uint16_t crc = start;
    for (unsigned char c : bytes) crc = std::uint16_t((crc << 8) ^ t[((crc >> 8) ^ c) & 0xFF]);
    return crc;
}

}  // namespace pdv
