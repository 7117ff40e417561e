/*
 * Assembles the BR Code text from the object's fields and draws it as a QR picture. PayLoad nests
 * length-prefixed elements and closes them with the checksum; pictureText chooses between that
 * text and a stored one. QrCodeBitmap encodes the choice into modules with a quiet border, and
 * QrBitmapToPng scales them and writes the PNG bytes itself, using zlib for compression and chunk
 * checksums.
 */
#include "pix/QRCode.h"

#include <memory>

#include <qrencode.h>
#include <zlib.h>

namespace pdv::pix {

namespace {

// ID + length + value; values shorter than two characters are left-padded
// with "0" (an empty city becomes 600200).
std::string element(const char* id, std::string value) {
    // PreencherEsquerda pads by bytes, so the width is adjusted for multi-byte characters: "é" has
    // two bytes and one character, giving width 3 and the value "0é".
    if (Utf8Length(value) < 2) value = PreencherEsquerda(value, value.size() + 2 - Utf8Length(value), '0');
    std::size_t n = Utf8Length(value);
    // The length field has two digits. The limit also binds nested elements: in field 26 the fixed
    // identifier uses 18 characters and a 36-character key 40, leaving 41 for the description with
    // its four-character header.
    if (n > 99)
        throw EPixException(std::string("Conteúdo do campo ") + id +
                            " do QR Code PIX excede 99 caracteres.");
    return std::string(id) + (n < 10 ? "0" : "") + std::to_string(n) + value;
}

// Most significant byte first, the order PNG requires.
void put32(std::string& out, std::uint32_t v) {
    out += char(v >> 24);
    out += char(v >> 16);
    out += char(v >> 8);
    out += char(v);
}

// The length counts the data alone, while the CRC covers type and data together.
void chunk(std::string& png, const char* type, const std::string& data) {
    put32(png, std::uint32_t(data.size()));
    std::string body = std::string(type, 4) + data;
    png += body;
    put32(png, std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

}  // namespace

// Zero and negative amounts throw before the assignment, so the earlier amount survives a refused
// call.
void TQrCode::SetAmount(Currency v) {
    if (v <= Currency()) throw EPixException("Valor inválido para PIX.");
    amount_ = v;
}

std::string TQrCode::PayLoad() const {
    std::string account = element("00", "br.gov.bcb.pix");
    if (!pixKey_.empty()) account += element("01", pixKey_);
    if (!description_.empty()) account += element("02", description_);
    if (!location_.empty()) account += element("25", location_);

    std::string p = element("00", "01");
    if (uniquePayment_) p += element("01", "12");
    p += element("26", account);
    p += element("52", "0000");
    p += element("53", "986");
    if (amount_ > Currency()) p += element("54", amount_.rounded(2, Rounding::HalfEven).toString(2, '.'));
    p += element("58", "BR");
    p += element("59", merchantName_);
    p += element("60", merchantCity_);
    // The txid is an element inside field 62, so "ABC" gives 62070503ABC. An empty txid is padded
    // to "00" and gives 6206050200.
    p += element("62", element("05", txId_));
    // The checksum covers its own id and length, so these four characters must be in place before
    // it is computed.
    p += "6304";
    return p + CRC16Hex(CalcularCRC16(p, 0x1021, 0xFFFF));
}

// While a stored payload exists it wins, and changes to the other fields do not reach the picture.
std::string TQrCode::pictureText() const {
    return storedPayload_.empty() ? PayLoad() : storedPayload_;
}

TQrBitmap TQrCode::QrCodeBitmap() const {
    const std::string text = pictureText();
    // The encoder reads a C string and would stop at an embedded NUL, drawing a code for only part
    // of the text.
    if (text.empty() || text.find('\0') != std::string::npos)
        throw EPixException("Não foi possível gerar a imagem do QR Code PIX.");
    // Automatic mode selection (numeric, alphanumeric, bytes), case kept.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> qr(
        QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1), &QRcode_free);
    // The encoder returns null when, for example, the text is too long for a QR code.
    if (!qr) throw EPixException("Não foi possível gerar a imagem do QR Code PIX.");
    const int quiet = 4, n = qr->width, w = n + 2 * quiet;
    TQrBitmap b;
    b.Width = b.Height = w;
    b.Dark.assign(std::size_t(w) * w, false);
    // Only the lowest bit of each encoder byte is the module colour; the others are flags and must
    // be masked off.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            b.Dark[std::size_t(y + quiet) * w + (x + quiet)] = qr->data[y * n + x] & 1;
    return b;
}

std::string TQrCode::QrCode() const { return QrBitmapToPng(QrCodeBitmap(), kPictureSize); }

std::string QrBitmapToPng(const TQrBitmap& b, int size) {
    if (b.Width <= 0 || b.Height <= 0) throw EPixException("Não foi possível gerar a imagem do QR Code PIX.");
    // A whole-number scale keeps all modules the same size. With size 300 and 41 modules the scale
    // is 7, the drawing 287 wide and the left margin 6. A size below the module count uses scale 1
    // and enlarges the picture instead.
    const int scale = std::max(1, std::min(size / b.Width, size / b.Height));
    const int w = std::max(size, b.Width * scale), h = std::max(size, b.Height * scale);
    const int ox = (w - b.Width * scale) / 2, oy = (h - b.Height * scale) / 2;
    std::string raw;
    raw.reserve(std::size_t(h) * (w + 1));
    for (int y = 0; y < h; ++y) {
        raw += '\0';  // filter: none
        for (int x = 0; x < w; ++x) {
            // Negative offsets must be ruled out before dividing, since -1 / scale rounds to 0 and
            // would smear the first module into the margin.
            int bx = (x - ox), by = (y - oy);
            bool dark = bx >= 0 && by >= 0 && bx < b.Width * scale && by < b.Height * scale &&
                        b.Pixel(bx / scale, by / scale);
            raw += dark ? '\0' : '\xFF';
        }
    }
    uLongf zlen = compressBound(uLong(raw.size()));
    std::string z(zlen, '\0');
    if (compress2(reinterpret_cast<Bytef*>(z.data()), &zlen, reinterpret_cast<const Bytef*>(raw.data()),
                  uLong(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw EPixException("Não foi possível gerar a imagem do QR Code PIX.");
    // compressBound gave the worst case; zlen now holds the real length, and the unused tail must
    // not enter the IDAT chunk.
    z.resize(zlen);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    put32(ihdr, std::uint32_t(w));
    put32(ihdr, std::uint32_t(h));
    ihdr += '\x08';  // bit depth
    ihdr += '\x00';  // greyscale
    ihdr += std::string(3, '\0');  // compression, filter, interlace
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", {});
    return png;
}

}  // namespace pdv::pix
