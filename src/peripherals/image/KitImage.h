#pragma once
// Monochrome pictures for thermal printers. A raster string holds the image
// row by row from the top, ceil(width / 8) bytes per row, the most
// significant bit the leftmost dot, 1 a printed dot. Column bands are the
// layout of the ESC/POS column bit-image commands (ESC *, FS q).

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace pdv::peripherals {

class EKitImage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A picture in memory: colours 0x00BBGGRR, row by row from the top. A 1-bit
// picture (BitsPorPixel 1) keeps its pixels black (0) or white (0xFFFFFF).
struct TKitBitmap {
    int Width = 0;
    int Height = 0;
    int BitsPorPixel = 24;
    std::vector<uint32_t> Pixels;

    void SetSize(int w, int h, uint32_t cor = 0xFFFFFF);
    uint32_t Pixel(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
    void SetPixel(int x, int y, uint32_t c) { Pixels[static_cast<size_t>(y) * Width + x] = c; }
};

using TStringList = std::vector<std::string>;

bool EhBMPMonocromatico(const std::string& stream, bool verificarProfundidade = true);
void BMPMonocromaticoParaRasterStr(const std::string& stream, bool inverter, int& width,
                                   std::string& rasterStr, int& height);
void RasterStrToAscII(const std::string& rasterStr, int width, bool inverter, TStringList& lista);
void AscIIParaRasterStr(const TStringList& lista, int& width, int& height, std::string& rasterStr);
void AscIIParaColunas(const TStringList& lista, int& width, int& height, int alturaBanda,
                      std::vector<std::string>& bandas);
void RasterStrParaColunas(const std::string& rasterStr, int width, std::vector<std::string>& bandas,
                          int alturaBanda);
void CorParaRGB(uint32_t cor, uint8_t& r, uint8_t& g, uint8_t& b);
void BitmapParaRasterStr(const TKitBitmap& bmp, bool inverter, int& width, uint8_t limiar,
                         std::string& rasterStr, int& height);

enum class TQRCodeEncoding { qrAuto, qrNumeric, qrAlphanumeric, qrISO88591, qrUTF8NoBOM, qrUTF8BOM };

// The QR code of the text (UTF-8) with a quiet zone of one module, one pixel
// per module, black 0 and white 0xFFFFFF; error correction level L.
void PintarQRCode(const std::string& texto, TKitBitmap& bmp, TQRCodeEncoding encoding = TQRCodeEncoding::qrUTF8NoBOM);

// BMP files: a 1-bit picture as a BMP stream (palette black, white), and
// any uncompressed 1-, 4-, 8-, 24- or 32-bit BMP loaded into a bitmap.
std::string BitmapParaBMP1(const TKitBitmap& bmp);
TKitBitmap CarregarBMP(const std::string& stream);

}  // namespace pdv::peripherals
