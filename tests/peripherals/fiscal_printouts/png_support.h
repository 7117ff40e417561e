/*
 * Lets a test prove that a painted QR code can be read by a real scanner. BitmapParaPng scales the
 * bitmap, packs the rows with zlib and writes the PNG chunks by hand; Zbar runs the external
 * program on that file and returns the decoded text. The file must be complete before Zbar is
 * called, which holds because the stream closes inside BitmapParaPng.
 */
#pragma once
// A bitmap written as an 8-bit grey PNG (zlib), and zbarimg reading it back.

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "peripherals/image/KitImage.h"

namespace pdv::peripherals::teste {

inline void Put32BE(std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline void PngChunk(std::string& png, const char* tipo, const std::string& dados) {
    Put32BE(png, static_cast<uint32_t>(dados.size()));
    // The checksum covers type and data but not the length, so the two are joined first.
    const std::string td = std::string(tipo, 4) + dados;
    png += td;
    Put32BE(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(td.data()), static_cast<uInt>(td.size()))));
}

// Each pixel becomes escala x escala dots, with a white margin of four modules.
inline void BitmapParaPng(const TKitBitmap& bmp, int escala, const std::filesystem::path& arquivo) {
    const int margem = 4 * escala;
    const int W = bmp.Width * escala + 2 * margem, H = bmp.Height * escala + 2 * margem;
    std::string cru;
    for (int y = 0; y < H; ++y) {
        // Each PNG row starts with a filter byte; 0 means the pixels are stored as they are.
        cru += '\0';
        for (int x = 0; x < W; ++x) {
            const int dx = (x - margem) / escala, dy = (y - margem) / escala;
            // The tests on x and y are needed besides dx and dy: integer division rounds towards
            // zero, so a margin dot at -3 / 6 would count as module 0.
            const bool dentro = x >= margem && y >= margem && dx < bmp.Width && dy < bmp.Height;
            cru += dentro && (bmp.Pixel(dx, dy) & 0xFFFFFF) == 0 ? '\0' : '\xFF';
        }
    }
    // n goes in as the room available and comes back as the size used, hence the resize.
    uLongf n = compressBound(static_cast<uLong>(cru.size()));
    std::string z(n, '\0');
    compress(reinterpret_cast<Bytef*>(z.data()), &n, reinterpret_cast<const Bytef*>(cru.data()), static_cast<uLong>(cru.size()));
    z.resize(n);
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    Put32BE(ihdr, static_cast<uint32_t>(W));
    Put32BE(ihdr, static_cast<uint32_t>(H));
    // Eight bits, greyscale. The explicit 5 keeps the zero bytes, at which a plain C string would
    // end.
    ihdr += std::string("\x08\x00\x00\x00\x00", 5);
    PngChunk(png, "IHDR", ihdr);
    PngChunk(png, "IDAT", z);
    PngChunk(png, "IEND", "");
    std::ofstream(arquivo, std::ios::binary) << png;
}

// An empty result covers a code not found as well as zbarimg not being installed. The line end the
// program adds is trimmed, so the text can be compared exactly.
inline std::string Zbar(const std::filesystem::path& png) {
    const std::string cmd = "zbarimg --nodbus -q --raw '" + png.string() + "' 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return "";
    std::string r;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.append(buf, n);
    pclose(p);
    while (!r.empty() && (r.back() == '\n' || r.back() == '\r')) r.pop_back();
    return r;
}

}  // namespace pdv::peripherals::teste
