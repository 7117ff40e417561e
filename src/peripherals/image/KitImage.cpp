/*
 * Turns pictures and QR codes into the bit layouts a thermal printer takes, and reads and writes
 * the BMP streams they come from. CarregarBMP and PintarQRCode produce a TKitBitmap,
 * BitmapParaRasterStr reduces it to raster rows, and RasterStrParaColunas regroups those rows into
 * column bands by way of text rows of '0' and '1'. A BMP stream that is already 1-bit can skip the
 * bitmap and go straight through BMPMonocromaticoParaRasterStr. The functions keep no state
 * between calls, and unusable input is reported by throwing EKitImage.
 */
#include "peripherals/image/KitImage.h"

#include <qrencode.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace pdv::peripherals {

namespace {

// BMP headers come from files and streams outside the program: every field
// is checked against the stream before it is used.
constexpr int64_t kMaxDimensao = 32768;

// Reads two bytes with the low one first, as BMP stores them. Returns false and leaves v alone
// when the field would run past the end, so callers can chain reads with || and throw once.
bool Ler16(const std::string& s, size_t off, uint32_t& v) {
    if (off + 2 > s.size()) return false;
    v = static_cast<uint8_t>(s[off]) | (static_cast<uint32_t>(static_cast<uint8_t>(s[off + 1])) << 8);
    return true;
}

// comSinal matters for width and height, which BMP stores signed: bytes FF FF FF FF give -1 with
// it and 4294967295 without. The 64-bit result holds both ranges, so later sums and products on
// header values do not wrap.
bool Ler32(const std::string& s, size_t off, int64_t& v, bool comSinal) {
    if (off + 4 > s.size()) return false;
    uint32_t u = 0;
    for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<uint8_t>(s[off + i]);
    v = comSinal ? static_cast<int64_t>(static_cast<int32_t>(u)) : static_cast<int64_t>(u);
    return true;
}

void Put16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
// Writes the low half first, so the four bytes come out in the order Ler32 reads: 62 becomes 3E 00
// 00 00.
void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

std::string Utf8ParaLatin1(const std::string& s) {
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            r += static_cast<char>(c);
        } else if ((c & 0xE0) == 0xC0 && i + 1 < s.size()) {
            // A two-byte sequence carries 5 + 6 bits: C3 A9 gives (3 << 6) | 0x29 = 0xE9, which is
            // one Latin-1 byte. Code points from 0x100 up have no Latin-1 byte and become '?'.
            uint32_t cp = ((c & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
            r += cp < 0x100 ? static_cast<char>(cp) : '?';
            ++i;
        } else {
            // Skips the continuation bytes of a three- or four-byte sequence, so one character
            // yields one '?' instead of three or four. A stray byte gives n = 0 and is replaced
            // alone. If i jumps past the end, the loop simply stops.
            size_t n = (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
            i += n;
            r += '?';
        }
    }
    return r;
}

}  // namespace

// Drops the previous contents: each pixel is set to cor, even when the size does not change.
// Negative sizes become 0, which leaves an empty picture.
void TKitBitmap::SetSize(int w, int h, uint32_t cor) {
    Width = std::max(0, w);
    Height = std::max(0, h);
    Pixels.assign(static_cast<size_t>(Width) * Height, cor);
}

// With verificarProfundidade false only the "BM" signature is tested. Otherwise the plane count
// (offset 26) and the bits per pixel (offset 28) must both be 1, and a stream too short to hold
// them is refused.
bool EhBMPMonocromatico(const std::string& stream, bool verificarProfundidade) {
    if (stream.size() < 2 || stream[0] != 'B' || stream[1] != 'M') return false;
    if (!verificarProfundidade) return true;
    uint32_t planos = 0, bits = 0;
    if (!Ler16(stream, 26, planos) || !Ler16(stream, 28, bits)) return false;
    return planos == 1 && bits == 1;
}

// Copies the stored rows without decoding pixels, so the palette is never consulted. The outputs
// are reset first, so they are zero and empty if an exception leaves the function.
void BMPMonocromaticoParaRasterStr(const std::string& stream, bool inverter, int& width,
                                   std::string& rasterStr, int& height) {
    width = 0;
    height = 0;
    rasterStr.clear();
    if (!EhBMPMonocromatico(stream, true)) throw EKitImage("Imagem não é BMP Monocromática");
    int64_t offset = 0, tamanho = 0, w = 0, h = 0;
    if (!Ler32(stream, 10, offset, false) || !Ler32(stream, 34, tamanho, false) || !Ler32(stream, 18, w, true) ||
        !Ler32(stream, 22, h, true))
        throw EKitImage("Imagem não é BMP Monocromática");
    // A negative height marks a BMP stored from the top down. It is refused here because the copy
    // loop below relies on bottom-up storage; CarregarBMP accepts both.
    if (h < 1) throw EKitImage("Altura do Bitmap [" + std::to_string(h) + "] inválida");
    if (w < 1 || w > kMaxDimensao) throw EKitImage("Largura do Bitmap [" + std::to_string(w) + "] inválida");
    if (h > kMaxDimensao) throw EKitImage("Altura do Bitmap [" + std::to_string(h) + "] inválida");
    const int64_t tamStream = static_cast<int64_t>(stream.size());
    if (offset < 14 || offset >= tamStream) throw EKitImage("Imagem BMP inválida: dados da imagem fora do arquivo");

    const int64_t bytesLinha = (w + 7) / 8;
    const int64_t larguraArred = bytesLinha * 8;
    uint8_t mascara = 0;
    // Marks the unused low bits of a row's last byte. For w = 10 a row takes 2 bytes, or 16 dots,
    // so the mask is (1 << 6) - 1 = 0x3F. Setting those bits makes the filler white like a stored
    // 1, and inverting then turns it into dots that are not printed.
    if (w % 8 != 0) mascara = static_cast<uint8_t>((1u << (larguraArred - w)) - 1);

    // BMP allows a zero image size for uncompressed data, so everything from the offset to the end
    // of the stream is taken instead.
    if (tamanho == 0) tamanho = tamStream - offset;
    // Stored row stride: the image size over the rows, in whole bytes.
    int64_t bitsLinha = tamanho * 8 / h;
    // Rounds up to whole bytes: 20 bytes over 5 rows give 32 bits, a stride of 4. When the size
    // does not divide evenly, the next line replaces it with stride * h; 10 bytes over 3 rows give
    // 26 bits, a stride of 4 and a size of 12.
    int64_t stride = (bitsLinha + 7) / 8;
    if ((tamanho * 8) % h != 0) tamanho = stride * h;
    // A row must be at least as long as the bytes taken from it, or the substr below would run
    // into the next row.
    if (stride < bytesLinha) throw EKitImage("Imagem BMP inválida: tamanho da imagem não confere com a largura");

    // Starts at the last byte of the last stored row and walks backwards. BMP keeps the bottom row
    // first, so this yields the top row first, as a raster string needs. The minimum keeps the
    // start inside a stream shorter than its header declares.
    int64_t pos = std::min(tamStream - 1, offset + tamanho - 1);
    std::string r;
    r.reserve(static_cast<size_t>(bytesLinha * h));
    int64_t linhas = 0;
    while (pos >= offset && linhas < h) {
        int64_t ini = pos - stride + 1;
        if (ini < offset) break;  // a partial row at the start of the data
        // Takes only the bytes that hold dots; the bytes that pad a stored row to its stride are
        // left out.
        std::string linha = stream.substr(static_cast<size_t>(ini), static_cast<size_t>(bytesLinha));
        linha.back() = static_cast<char>(static_cast<uint8_t>(linha.back()) | mascara);
        if (inverter)
            for (auto& c : linha) c = static_cast<char>(~static_cast<uint8_t>(c));
        r += linha;
        pos -= stride;
        ++linhas;
    }
    // Reports the width rounded up to whole bytes, 16 for a 10-dot picture, so it matches the row
    // length in rasterStr.
    width = static_cast<int>(larguraArred);
    height = static_cast<int>(h);
    rasterStr = std::move(r);
}

// Writes one character per dot and closes a line after each ceil(width / 8) bytes, so a width of
// 10 gives lines of 16 characters. Byte 0xA0 becomes "10100000". Bytes left over after the last
// complete row are dropped.
void RasterStrToAscII(const std::string& rasterStr, int width, bool inverter, TStringList& lista) {
    lista.clear();
    if (width < 1) throw EKitImage("RasterStrToAscII: AWidth é obrigatório");
    const size_t bytesLinha = (static_cast<size_t>(width) + 7) / 8;
    std::string linha;
    size_t n = 0;
    for (char ch : rasterStr) {
        uint8_t b = static_cast<uint8_t>(ch);
        if (inverter) b = static_cast<uint8_t>(~b);
        for (int bit = 7; bit >= 0; --bit) linha += (b >> bit) & 1 ? '1' : '0';
        if (++n == bytesLinha) {
            lista.push_back(linha);
            linha.clear();
            n = 0;
        }
    }
}

// The first line sets the width for the whole picture. Longer lines are cut at that width rounded
// up to 8 and shorter ones filled with '0', so the rows of the result have equal length. A
// character other than '1' counts as a blank dot.
void AscIIParaRasterStr(const TStringList& lista, int& width, int& height, std::string& rasterStr) {
    rasterStr.clear();
    height = static_cast<int>(lista.size());
    width = 0;
    if (lista.empty()) return;
    width = static_cast<int>(lista.front().size());
    const size_t arred = (static_cast<size_t>(width) + 7) / 8 * 8;
    for (const auto& l : lista) {
        std::string linha = l.substr(0, arred);
        linha.resize(arred, '0');
        for (size_t i = 0; i < arred; i += 8) {
            uint8_t b = 0;
            for (size_t j = 0; j < 8; ++j) b = static_cast<uint8_t>((b << 1) | (linha[i + j] == '1' ? 1 : 0));
            rasterStr += static_cast<char>(b);
        }
    }
}

// alturaBanda counts bytes, each covering 8 dots of height. Zero, a negative value or one above
// the height puts the whole picture in one band.
void AscIIParaColunas(const TStringList& lista, int& width, int& height, int alturaBanda,
                      std::vector<std::string>& bandas) {
    bandas.clear();
    height = static_cast<int>(lista.size());
    width = 0;
    if (lista.empty()) return;
    width = static_cast<int>(lista.front().size());
    const int arred = (width + 7) / 8 * 8;
    int bytesBanda = alturaBanda;
    if (bytesBanda <= 0 || bytesBanda > height) bytesBanda = (height + 7) / 8;
    const int pontosBanda = bytesBanda * 8;
    // Rounds the height up to whole bands: 50 rows in bands of 3 bytes (24 dots) give 72, so three
    // bands, the last filled up with blank rows.
    const int totalLinhas = (height + pontosBanda - 1) / pontosBanda * pontosBanda;
    // Answers blank for a dot below the last row or beyond the end of its line. This lets the
    // loops run over the rounded-up size, and over lines of unequal length, without reading
    // outside the list.
    auto ponto = [&](int row, int col) {
        if (row >= height) return false;
        const std::string& l = lista[static_cast<size_t>(row)];
        return col < static_cast<int>(l.size()) && l[static_cast<size_t>(col)] == '1';
    };
    for (int topo = 0; topo < totalLinhas; topo += pontosBanda) {
        std::string banda;
        banda.reserve(static_cast<size_t>(arred * bytesBanda));
        for (int col = 0; col < arred; ++col) {
            for (int k = 0; k < bytesBanda; ++k) {
                uint8_t b = 0;
                // Packs 8 dots going down one column, the topmost in the highest bit. The bytes of
                // a column follow one another before the next column starts.
                for (int j = 0; j < 8; ++j) b = static_cast<uint8_t>((b << 1) | (ponto(topo + k * 8 + j, col) ? 1 : 0));
                banda += static_cast<char>(b);
            }
        }
        bandas.push_back(std::move(banda));
    }
}

void RasterStrParaColunas(const std::string& rasterStr, int width, std::vector<std::string>& bandas,
                          int alturaBanda) {
    TStringList lista;
    RasterStrToAscII(rasterStr, width, false, lista);
    int w = 0, h = 0;
    AscIIParaColunas(lista, w, h, alturaBanda, bandas);
}

void CorParaRGB(uint32_t cor, uint8_t& r, uint8_t& g, uint8_t& b) {
    r = static_cast<uint8_t>(cor & 0xFF);
    g = static_cast<uint8_t>((cor >> 8) & 0xFF);
    b = static_cast<uint8_t>((cor >> 16) & 0xFF);
}

// Gives 1-bit pictures a path of their own: they are written as a BMP and read back inverted, so
// black pixels become printed dots. inverter and limiar play no part there, and width comes back
// rounded up to a multiple of 8. The other path returns the bitmap's own width.
void BitmapParaRasterStr(const TKitBitmap& bmp, bool inverter, int& width, uint8_t limiar,
                         std::string& rasterStr, int& height) {
    if (bmp.BitsPorPixel == 1) {
        BMPMonocromaticoParaRasterStr(BitmapParaBMP1(bmp), true, width, rasterStr, height);
        return;
    }
    width = bmp.Width;
    height = bmp.Height;
    rasterStr.clear();
    rasterStr.reserve(static_cast<size_t>((width + 7) / 8) * height);
    for (int y = 0; y < height; ++y) {
        uint8_t byte = 0;
        int bits = 0;
        for (int x = 0; x < width; ++x) {
            uint8_t r, g, b;
            CorParaRGB(bmp.Pixel(x, y), r, g, b);
            // Integer form of trunc(0.30 R + 0.59 G + 0.11 B).
            int lum = (r * 30 + g * 59 + b * 11) / 100;
            // The bit is set for pixels lighter than limiar, so inverter is what makes the dark
            // ones print. Pure red has luminance 255 * 30 / 100 = 76; against a limiar of 127 its
            // bit is 0, or 1 when inverted.
            bool bit = lum > limiar;
            if (inverter) bit = !bit;
            byte = static_cast<uint8_t>((byte << 1) | (bit ? 1 : 0));
            if (++bits == 8) {
                rasterStr += static_cast<char>(byte);
                byte = 0;
                bits = 0;
            }
        }
        // Moves the dots of an incomplete last byte to the left edge. With a width of 10 two bits
        // remain and are shifted by 6, leaving zeros on the right.
        if (bits > 0) rasterStr += static_cast<char>(byte << (8 - bits));
    }
}

void PintarQRCode(const std::string& texto, TKitBitmap& bmp, TQRCodeEncoding encoding) {
    struct Libera {
        void operator()(QRcode* q) const { QRcode_free(q); }
    };
    // Owns the library's result, so it is released on the throw below as well as on the normal
    // return.
    std::unique_ptr<QRcode, Libera> qr;
    switch (encoding) {
        case TQRCodeEncoding::qrNumeric:
            qr.reset(QRcode_encodeString(texto.c_str(), 0, QR_ECLEVEL_L, QR_MODE_NUM, 1));
            break;
        case TQRCodeEncoding::qrAlphanumeric:
            qr.reset(QRcode_encodeString(texto.c_str(), 0, QR_ECLEVEL_L, QR_MODE_AN, 1));
            break;
        case TQRCodeEncoding::qrAuto:
            qr.reset(QRcode_encodeString(texto.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1));
            break;
        // QRcode_encodeData takes a length, so this and the two UTF-8 cases encode the whole text,
        // even with a zero byte inside. QRcode_encodeString stops at the first zero byte.
        case TQRCodeEncoding::qrISO88591: {
            std::string l1 = Utf8ParaLatin1(texto);
            qr.reset(QRcode_encodeData(static_cast<int>(l1.size()), reinterpret_cast<const unsigned char*>(l1.data()),
                                       0, QR_ECLEVEL_L));
            break;
        }
        case TQRCodeEncoding::qrUTF8BOM: {
            std::string d = "\xEF\xBB\xBF" + texto;
            qr.reset(QRcode_encodeData(static_cast<int>(d.size()), reinterpret_cast<const unsigned char*>(d.data()), 0,
                                       QR_ECLEVEL_L));
            break;
        }
        case TQRCodeEncoding::qrUTF8NoBOM:
            qr.reset(QRcode_encodeData(static_cast<int>(texto.size()),
                                       reinterpret_cast<const unsigned char*>(texto.data()), 0, QR_ECLEVEL_L));
            break;
    }
    if (!qr) throw EKitImage("Não foi possível gerar o QRCode: " + std::string(std::strerror(errno)));
    const int modulos = qr->width;
    TKitBitmap novo;
    novo.BitsPorPixel = 24;
    // Adds one white module on each side: a 21-module symbol gives a 23 by 23 picture, with module
    // (0, 0) drawn at pixel (1, 1). Only the lowest bit of each data byte says whether the module
    // is dark.
    novo.SetSize(modulos + 2, modulos + 2, 0xFFFFFF);
    for (int y = 0; y < modulos; ++y)
        for (int x = 0; x < modulos; ++x)
            if (qr->data[y * modulos + x] & 1) novo.SetPixel(x + 1, y + 1, 0);
    // bmp is replaced only once the drawing is complete, so a failed encoding leaves the caller's
    // picture as it was.
    bmp = std::move(novo);
}

std::string BitmapParaBMP1(const TKitBitmap& bmp) {
    const uint32_t w = static_cast<uint32_t>(bmp.Width), h = static_cast<uint32_t>(bmp.Height);
    // BMP rows are padded to a multiple of 4 bytes: 10 dots need 2 bytes but take (10 + 31) / 32 *
    // 4 = 4.
    const uint32_t stride = (w + 31) / 32 * 4;
    const uint32_t tamImagem = stride * h;
    // File header, information header and two palette entries of 4 bytes, 62 in all. The fields
    // written below must add up to this, since readers use it to find the pixels.
    const uint32_t offset = 14 + 40 + 8;
    std::string s;
    s.reserve(offset + tamImagem);
    s += "BM";
    Put32(s, offset + tamImagem);
    Put32(s, 0);
    Put32(s, offset);
    Put32(s, 40);
    Put32(s, w);
    Put32(s, h);
    Put16(s, 1);
    Put16(s, 1);
    Put32(s, 0);
    Put32(s, tamImagem);
    Put32(s, 2835);
    Put32(s, 2835);
    Put32(s, 2);
    Put32(s, 0);
    Put32(s, 0x00000000);  // index 0 black
    Put32(s, 0x00FFFFFF);  // index 1 white
    // A positive height in the header means the bottom row comes first, so the rows are written
    // from the last to the first.
    for (int y = static_cast<int>(h) - 1; y >= 0; --y) {
        std::string linha(stride, '\0');
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t r, g, b;
            CorParaRGB(bmp.Pixel(static_cast<int>(x), y), r, g, b);
            // Luminance above 127 sets the bit and so selects palette entry 1, white. The leftmost
            // pixel is the highest bit: x = 10 lands in byte 1 with mask 0x80 >> 2 = 0x20.
            if ((r * 30 + g * 59 + b * 11) / 100 > 127) linha[x / 8] = static_cast<char>(linha[x / 8] | (0x80 >> (x % 8)));
        }
        s += linha;
    }
    return s;
}

// Validates the header, the palette and the extent of the pixel data before decoding, so the pixel
// loop can index the stream without checks of its own.
TKitBitmap CarregarBMP(const std::string& s) {
    const char* invalido = "Arquivo de imagem inválido (não é um BMP suportado)";
    if (s.size() < 54 || s[0] != 'B' || s[1] != 'M') throw EKitImage(invalido);
    int64_t offset = 0, cab = 0, w = 0, h = 0, compressao = 0, cores = 0;
    uint32_t planos = 0, bpp = 0;
    if (!Ler32(s, 10, offset, false) || !Ler32(s, 14, cab, false) || !Ler32(s, 18, w, true) ||
        !Ler32(s, 22, h, true) || !Ler16(s, 26, planos) || !Ler16(s, 28, bpp) || !Ler32(s, 30, compressao, false) ||
        !Ler32(s, 46, cores, false))
        throw EKitImage(invalido);
    // The sign of the height gives the row order and must be noted before it is dropped. Being
    // 64-bit, h can be negated even for the smallest 32-bit value.
    bool deCimaParaBaixo = h < 0;
    if (h < 0) h = -h;
    if (cab < 40 || planos != 1 || w < 1 || h < 1 || w > kMaxDimensao || h > kMaxDimensao)
        throw EKitImage(invalido);
    if (!(compressao == 0 || (compressao == 3 && (bpp == 32 || bpp == 16))) ||
        !(bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24 || bpp == 32))
        throw EKitImage(invalido);
    const int64_t stride = (w * bpp + 31) / 32 * 4;
    // Requires the complete pixel data to lie inside the stream. At 24 bits a 10-pixel row takes
    // 30 bytes, padded to a stride of 32.
    if (offset < 14 + cab || offset + stride * h > static_cast<int64_t>(s.size())) throw EKitImage(invalido);
    std::vector<uint32_t> paleta;
    if (bpp <= 8) {
        // A colour count of 0 means the full palette for the depth, 16 entries at 4 bits. The
        // entries must fit between the header and the pixel data.
        int64_t n = cores ? cores : (int64_t{1} << bpp);
        if (n > 256 || 14 + cab + n * 4 > offset) throw EKitImage(invalido);
        for (int64_t i = 0; i < n; ++i) {
            size_t p = static_cast<size_t>(14 + cab + i * 4);
            uint8_t b = static_cast<uint8_t>(s[p]), g = static_cast<uint8_t>(s[p + 1]), r = static_cast<uint8_t>(s[p + 2]);
            // Palette entries are stored blue, green, red and a fourth byte that is ignored. They
            // are reordered so that red sits in the lowest byte, as CorParaRGB expects.
            paleta.push_back(static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16));
        }
    }
    TKitBitmap bmp;
    // Only a 1-bit source keeps that depth, and this value later selects the path in
    // BitmapParaRasterStr. Palette pictures are expanded to full colours and marked as 24.
    bmp.BitsPorPixel = bpp == 1 ? 1 : 24;
    bmp.SetSize(static_cast<int>(w), static_cast<int>(h));
    for (int64_t row = 0; row < h; ++row) {
        const int64_t y = deCimaParaBaixo ? row : h - 1 - row;
        const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data()) + offset + row * stride;
        for (int64_t x = 0; x < w; ++x) {
            uint32_t cor = 0;
            if (bpp == 1) {
                // As the printers take it: a stored 0 bit is black, whatever the palette says.
                cor = (p[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFF : 0;
            } else if (bpp == 4 || bpp == 8) {
                // At 4 bits the high half of a byte is the left pixel: 0x3A gives index 3, then
                // 10. An index beyond a short palette becomes black.
                uint32_t idx = bpp == 8 ? p[x] : (p[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
                cor = idx < paleta.size() ? paleta[idx] : 0;
            } else {
                // Steps 3 or 4 bytes per pixel and reads blue, green and red; at 32 bits the
                // fourth byte is skipped.
                const unsigned char* px = p + x * (bpp / 8);
                cor = static_cast<uint32_t>(px[2]) | (static_cast<uint32_t>(px[1]) << 8) | (static_cast<uint32_t>(px[0]) << 16);
            }
            bmp.SetPixel(static_cast<int>(x), static_cast<int>(y), cor);
        }
    }
    return bmp;
}

}  // namespace pdv::peripherals
