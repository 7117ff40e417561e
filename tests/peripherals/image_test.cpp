/*
 * Checks the conversions between monochrome BMP data, rows of '0' and '1', colour bitmaps and the
 * packed bits a printer takes, mostly against bytes worked out by hand. Valid BMP input is
 * produced by the library's own writer, and the malformed cases are that same output with one
 * header field overwritten or the end cut off. The QR test goes the whole way round: text is
 * painted to a bitmap, packed to raster, written as a PNG with zlib and decoded by the zbarimg
 * command, which must be installed. In packed rows the leftmost dot is the highest bit and a 1
 * prints black.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "peripherals/image/KitImage.h"

namespace fs = std::filesystem;
using namespace pdv::peripherals;

namespace {

// A bottom-up 1-bit BMP of `linhas` (top row first, '1' = black).
std::string Bmp1(const std::vector<std::string>& linhas) {
    TKitBitmap b;
    b.BitsPorPixel = 1;
    // The first row sets the width, so linhas must not be empty and no row may be longer than the
    // first.
    b.SetSize(static_cast<int>(linhas[0].size()), static_cast<int>(linhas.size()));
    for (size_t y = 0; y < linhas.size(); ++y)
        for (size_t x = 0; x < linhas[y].size(); ++x)
            if (linhas[y][x] == '1') b.SetPixel(static_cast<int>(x), static_cast<int>(y), 0);
    return BitmapParaBMP1(b);
}

void Put32BE(std::string& s, uint32_t v) {
    // PNG stores its numbers with the highest byte first: 258 becomes 00 00 01 02.
    for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void Chunk(std::string& png, const char* tipo, const std::string& dados) {
    Put32BE(png, static_cast<uint32_t>(dados.size()));
    // The length field counts the data alone, while the CRC covers the type and the data. IEND
    // thus has length 0 but a CRC over its four letters.
    std::string td = std::string(tipo, 4) + dados;
    png += td;
    Put32BE(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(td.data()), static_cast<uInt>(td.size()))));
}

// The raster as the printer would put it on paper, `escala` pixels per dot,
// with a white margin, as an 8-bit grey PNG.
void RasterParaPng(const std::string& raster, int w, int h, int escala, const fs::path& arquivo) {
    // Four dots of white on each side. The painted code has a margin of one module, and the QR
    // standard asks for four.
    const int margem = 4 * escala;
    // With w = 25 and escala = 4 the margin is 16 pixels and the image 25 * 4 + 32 = 132 pixels
    // wide.
    const int W = w * escala + 2 * margem, H = h * escala + 2 * margem;
    const int bytesLinha = (w + 7) / 8;
    std::string cru;
    for (int y = 0; y < H; ++y) {
        // Each PNG row starts with a filter byte; 0 means the pixels are stored as they are.
        cru += '\0';
        for (int x = 0; x < W; ++x) {
            // Division rounds towards zero, so pixels just inside the margin also give dot 0: (13
            // - 16) / 4 is 0. That is why x and y are compared with the margin too, and before the
            // raster is indexed.
            int dx = (x - margem) / escala, dy = (y - margem) / escala;
            bool preto = x >= margem && y >= margem && dx < w && dy < h &&
                         ((static_cast<uint8_t>(raster[static_cast<size_t>(dy * bytesLinha + dx / 8)]) >> (7 - dx % 8)) & 1);
            cru += preto ? '\0' : '\xFF';
        }
    }
    uLongf n = compressBound(static_cast<uLong>(cru.size()));
    std::string z(n, '\0');
    compress(reinterpret_cast<Bytef*>(z.data()), &n, reinterpret_cast<const Bytef*>(cru.data()), static_cast<uLong>(cru.size()));
    // compress replaces n, which went in as the buffer size, with the size really used; the unused
    // tail must not reach the IDAT chunk.
    z.resize(n);
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    Put32BE(ihdr, static_cast<uint32_t>(W));
    Put32BE(ihdr, static_cast<uint32_t>(H));
    // Eight bits per sample, colour type 0 (grey), then default compression, filter and no
    // interlace. The explicit length keeps the zero bytes, which would otherwise end the string.
    ihdr += std::string("\x08\x00\x00\x00\x00", 5);
    Chunk(png, "IHDR", ihdr);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", "");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // another program reads it.
    std::ofstream(arquivo, std::ios::binary) << png;
}

// Returns the decoded text without its final line breaks. If the command is missing or finds no
// code the result is empty, and the caller's comparison fails.
std::string Zbar(const fs::path& png) {
    std::string cmd = "zbarimg --nodbus -q --raw '" + png.string() + "' 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    std::string r;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.append(buf, n);
    pclose(p);
    while (!r.empty() && (r.back() == '\n' || r.back() == '\r')) r.pop_back();
    return r;
}

}  // namespace

TEST(KitImage, BmpMonocromaticoParaRaster) {
    int w = 0, h = 0;
    std::string r;
    BMPMonocromaticoParaRasterStr(Bmp1({"11111111"}), true, w, r, h);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(r, "\xFF");

    // Ten dots wide: two bytes per row, the six pad bits print as 0; top row first.
    BMPMonocromaticoParaRasterStr(Bmp1({"1000000001", "0100000000"}), true, w, r, h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 2);
    // Row one is 10000000 01 plus padding, 80 40; row two is 01000000 00 plus padding, 40 00. The
    // length is given because the last byte is zero.
    EXPECT_EQ(r, std::string("\x80\x40\x40\x00", 4));

    EXPECT_TRUE(EhBMPMonocromatico(Bmp1({"1"}), true));
    EXPECT_FALSE(EhBMPMonocromatico("GIF89a", false));
}

TEST(KitImage, CabecalhoBmpHostilERecusado) {
    const std::string bom = Bmp1({"1111111111111111", "1111111111111111"});
    // Returns a copy of the good file with a little-endian 32-bit value written at off; -5 becomes
    // FB FF FF FF. The BMP header keeps the data offset at 10, the width at 18, the height at 22
    // and the image size at 34.
    auto com32 = [&](size_t off, int32_t v) {
        std::string s = bom;
        for (int i = 0; i < 4; ++i) s[off + i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
        return s;
    };
    struct Caso {
        std::string bmp;
        const char* mensagem;
    } casos[] = {
        {"BM", "Imagem não é BMP Monocromática"},
        {com32(22, 0), "Altura do Bitmap [0] inválida"},
        {com32(22, -5), "Altura do Bitmap [-5] inválida"},
        {com32(18, 0x7FFFFFFF), "Largura do Bitmap [2147483647] inválida"},
        {com32(10, 0x7FFFFFF0), "Imagem BMP inválida: dados da imagem fora do arquivo"},
        {com32(34, 2), "Imagem BMP inválida: tamanho da imagem não confere com a largura"},
        {bom.substr(0, 20), "Imagem não é BMP Monocromática"},
    };
    for (const auto& c : casos) {
        int w, h;
        std::string r;
        try {
            BMPMonocromaticoParaRasterStr(c.bmp, true, w, r, h);
            // Reached when nothing was thrown; the loop goes on to the remaining cases.
            ADD_FAILURE() << c.mensagem;
        } catch (const EKitImage& e) {
            EXPECT_STREQ(e.what(), c.mensagem);
        }
    }
    // More rows claimed than the data hold.
    int w, h;
    std::string r;
    EXPECT_THROW(BMPMonocromaticoParaRasterStr(com32(22, 1000), true, w, r, h), EKitImage);
    EXPECT_THROW(CarregarBMP(com32(18, 100000)), EKitImage);
}

TEST(KitImage, AsciiColunasERgb) {
    int w = 0, h = 0;
    std::string r;
    AscIIParaRasterStr({"101"}, w, h, r);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 1);
    // Three dots are padded with zeros to a whole byte: 101 becomes 10100000.
    EXPECT_EQ(r, "\xA0");

    TStringList l;
    RasterStrToAscII(std::string("\xA0\x0F", 2), 16, false, l);
    EXPECT_EQ(l, TStringList({"1010000000001111"}));
    EXPECT_THROW(RasterStrToAscII("x", 0, false, l), EKitImage);

    // 30 rows in bands of 3 bytes: two bands of 24 dots, the second blank below row 30.
    TStringList trinta(30, "1");
    std::vector<std::string> bandas;
    AscIIParaColunas(trinta, w, h, 3, bandas);
    ASSERT_EQ(bandas.size(), 2u);
    // The single column is widened to 8, and every column takes 3 bytes per band.
    EXPECT_EQ(bandas[0].size(), 8u * 3);
    EXPECT_EQ(bandas[0].substr(0, 3), "\xFF\xFF\xFF");
    // Rows 24 to 29 fall in the second band: six black dots from the top give 11111100, or FC.
    EXPECT_EQ(bandas[1].substr(0, 3), std::string("\xFC\x00\x00", 3));
    EXPECT_EQ(bandas[1].substr(3, 3), std::string("\x00\x00\x00", 3));

    uint8_t R, G, B;
    // Red is in the lowest byte, the reverse of the usual RRGGBB notation.
    CorParaRGB(0x00112233, R, G, B);
    EXPECT_EQ(R, 0x33);
    EXPECT_EQ(G, 0x22);
    EXPECT_EQ(B, 0x11);

    TKitBitmap cor;
    cor.SetSize(100, 2, 0xFFFFFF);
    cor.SetPixel(0, 0, 0x000000);
    cor.SetPixel(99, 1, 0x404040);
    BitmapParaRasterStr(cor, true, w, 127, r, h);
    EXPECT_EQ(w, 100);
    // 100 dots need 13 bytes per row, so two rows take 26 and the second starts at byte 13. The
    // grey 404040 is darker than the cut at 127 and prints black.
    EXPECT_EQ(r.size(), 26u);
    EXPECT_EQ(static_cast<uint8_t>(r[0]), 0x80);
    EXPECT_EQ(static_cast<uint8_t>(r[25]), 0x10);  // dot 99 = bit 3 of byte 12
}

TEST(KitImage, QrPintadoDecodificaDeVolta) {
    fs::path dir = fs::path(PDV_TEST_BINARY_DIR) / "image_tmp";
    fs::create_directories(dir);
    const std::string textos[] = {
        "https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx?p=43240112345678000195650010000001231000001234|2|1|1|"
        "0123456789ABCDEF0123456789ABCDEF01234567",
        "00020126580014BR.GOV.BCB.PIX0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR5913LOJA TESTE",
        "PEDIDO 123 MESA 4",
    };
    int i = 0;
    for (const auto& t : textos) {
        TKitBitmap bmp;
        PintarQRCode(t, bmp, TQRCodeEncoding::qrUTF8NoBOM);
        ASSERT_EQ(bmp.Width, bmp.Height);
        EXPECT_EQ(bmp.Pixel(0, 0), 0xFFFFFFu);  // quiet zone of one module
        EXPECT_EQ(bmp.Pixel(1, 1), 0u);         // corner of a finder pattern
        int w, h;
        std::string raster;
        BitmapParaRasterStr(bmp, true, w, 127, raster, h);
        fs::path png = dir / ("qr" + std::to_string(i++) + ".png");
        RasterParaPng(raster, w, h, 4, png);
        // The text must survive painting, thresholding and packing unchanged, including the
        // separators in the address.
        EXPECT_EQ(Zbar(png), t);
    }
}
