#pragma once
// Checksums of device and payment protocols.

#include <cstdint>
#include <string_view>

namespace pdv {

// CRC-16 of the bytes, bits taken most significant first, no reflection and
// no final XOR: polynomial 0x1021 from 0 is CRC-16/XMODEM ("123456789" gives
// 0x31C3), from 0xFFFF CRC-16/CCITT-FALSE.
std::uint16_t Crc16Msb(std::string_view bytes, std::uint16_t polynomial = 0x1021, std::uint16_t start = 0);

}  // namespace pdv
