// Renders the bytes an Epson-style printer receives into a picture of the
// paper, as an 80 mm printer of 576 dots would print them, so that a person
// can look at the receipt; zbarimg then reads the QR code off that picture.

#include <gtest/gtest.h>
#include <iconv.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <filesystem>

#include "peripherals/fiscal_printouts/danfe_fixtures.h"
#include "peripherals/fiscal_printouts/png_support.h"
#include "peripherals/image/KitImage.h"

namespace pdv::peripherals::teste {
namespace {

namespace fs = std::filesystem;

// Four output bytes for each input byte leave ample room, since a code page 850 character takes at
// most three in UTF-8. iconv lowers no by what it writes, so the size less no is the length of the
// result.
QString Cp850(const std::string& bytes) {
    iconv_t cd = iconv_open("UTF-8", "CP850");
    std::string in = bytes, out(bytes.size() * 4 + 4, '\0');
    char* pi = in.data();
    char* po = out.data();
    size_t ni = in.size(), no = out.size();
    iconv(cd, &pi, &ni, &po, &no);
    iconv_close(cd);
    out.resize(out.size() - no);
    return QString::fromUtf8(out.data(), static_cast<int>(out.size()));
}

// A small interpreter of the printer's byte stream. Processar walks the bytes, changes the style
// and collects characters in linha_; Linha paints that pending line and moves y_, the next free
// dot row. Commands that paint or move the paper flush the line first, so that text and graphics
// keep their order.
class Papel {
public:
    // 576 dots over 48 columns gives characters 12 dots wide. The canvas is far taller than a
    // receipt, and Salvar cuts it to the height used.
    explicit Papel(int colunas) : cw_(576 / colunas), img_(576 + 2 * kMargem, 30000, QImage::Format_Grayscale8) {
        img_.fill(Qt::white);
    }

    void Processar(const std::string& b) {
        size_t i = 0;
        // Past the end it gives 0, so a command cut short at the end of the data is read without
        // leaving the string.
        auto u = [&](size_t k) { return k < b.size() ? static_cast<uint8_t>(b[k]) : 0; };
        // Two-byte numbers come low byte first: 40 02 is 0x0240, or 576.
        auto le = [&](size_t k) { return u(k) | (u(k + 1) << 8); };
        while (i < b.size()) {
            const uint8_t c = u(i);
            if (c == 0x1B) {
                const uint8_t k = u(i + 1);
                switch (k) {
                    case '@': Reset(); i += 2; break;
                    case 'E': negrito_ = u(i + 2) & 1; i += 3; break;
                    // One byte sets all four styles at once, so 01 turns condensed on and also
                    // turns bold and both double sizes off.
                    case '!': larguraDupla_ = u(i + 2) & 0x20; alturaDupla_ = u(i + 2) & 0x10; negrito_ = u(i + 2) & 8;
                        condensado_ = u(i + 2) & 1; i += 3; break;
                    case 'M': condensado_ = u(i + 2) & 1; i += 3; break;
                    // Pending text is painted first, with the alignment it was written under. The
                    // remainder accepts both forms of the parameter: 1 and the digit "1", which is
                    // 49, both give 1.
                    case 'a': Linha(false); alinha_ = u(i + 2) % 3; i += 3; break;
                    case 'd': Linha(false); y_ += u(i + 2) * 24; i += 3; break;
                    case 'J': Linha(false); y_ += u(i + 2); i += 3; break;
                    case '2': case 'L': case 'S': case '<':
                        // Entering page mode keeps the current row as the origin for the regions
                        // that follow.
                        if (k == 'L') { pagina_ = true; paginaY_ = y_; alturaPagina_ = 0; }
                        if (k == 'S') pagina_ = false;
                        i += 2; break;
                    // Printing the page moves below its tallest region, not below whatever was
                    // drawn last.
                    case 0x0C: Linha(false); if (pagina_) { y_ = paginaY_ + alturaPagina_; pagina_ = false; } i += 2; break;
                    // The region's x, y, width and height, two bytes each, make ten bytes with the
                    // command. Regions may lie side by side, so y_ goes back up to the region's
                    // own top.
                    case 'W': Linha(false); regiaoX_ = le(i + 2); regiaoW_ = le(i + 6);
                        alturaPagina_ = std::max(alturaPagina_, le(i + 8)); y_ = paginaY_ + le(i + 4); i += 10; break;
                    case '$': i += 4; break;
                    case 'p': i += 5; break;
                    // Modes from 32 up use three bytes per column, for 24 dots, and the others
                    // one. With 200 columns in mode 33 the command is 5 + 600 bytes long. The
                    // image is skipped, not painted.
                    case '*': { const int n = le(i + 3); i += 5 + static_cast<size_t>(n) * (u(i + 2) >= 32 ? 3 : 1); break; }
                    default: i += 3; break;  // ESC - n, ESC t n, ESC 3 n, ESC T n, ESC = n ...
                }
            } else if (c == 0x1D) {
                const uint8_t k = u(i + 1);
                if (k == '!') { larguraDupla_ = u(i + 2) & 0x70; alturaDupla_ = u(i + 2) & 0x07; i += 3; }
                else if (k == '(') {
                    // The length gives the end of the command, so functions not handled here are
                    // still skipped whole and their data is not taken for text.
                    const size_t n = le(i + 3);
                    if (u(i + 2) == 'k') Qr(b.substr(i + 5, n));
                    if (u(i + 2) == 'L' && n >= 2 && u(i + 6) == 'E') Logo();
                    i += 5 + n;
                } else if (k == 'V') { Linha(false); Corte(); i += (u(i + 2) >= 65) ? 4 : 3; }
                else if (k == 'v') { i += 8 + static_cast<size_t>(le(i + 4)) * le(i + 6); }
                else if (k == 'k') { i += 4 + u(i + 3); }
                else if (k == '$' || k == 'L' || k == 'W') i += 4;
                else i += 3;
            } else if (c == 0x1C) {
                if (u(i + 1) == 'p') { Logo(); i += 4; } else i += 2;
            } else if (c == 0x0F) { condensado_ = true; ++i; }
            else if (c == 0x12) { condensado_ = false; ++i; }
            else if (c == 0x0A) { Linha(true); ++i; }
            else if (c < 0x20) { ++i; }
            else {
                // Takes the whole run of printable bytes, so the code page conversion is done once
                // per run instead of per character.
                size_t j = i;
                while (j < b.size() && u(j) >= 0x20) ++j;
                for (QChar ch : Cp850(b.substr(i, j - i))) Char(ch);
                i = j;
            }
        }
        // Text not followed by a line feed would otherwise be missing from the picture.
        Linha(false);
    }

    void Salvar(const fs::path& arq) {
        // The height is limited to that of the canvas, for output longer than it.
        img_.copy(0, 0, img_.width(), std::min(y_ + 2 * kMargem, img_.height())).save(QString::fromStdString(arq.string()));
    }

private:
    static constexpr int kMargem = 16;
    struct Run { QChar c; int w; bool negrito; int alt; };

    // With 12-dot characters, condensed is 9 dots, which puts 64 on a line; double width makes
    // them 24 and 18.
    int Cw() const { return (condensado_ ? cw_ * 3 / 4 : cw_) * (larguraDupla_ ? 2 : 1); }
    int X0() const { return pagina_ ? regiaoX_ : 0; }
    int W() const { return pagina_ ? regiaoW_ : 576; }

    // Resets the text style alone; page mode, module size and stored QR data stay as they were.
    void Reset() { negrito_ = condensado_ = larguraDupla_ = alturaDupla_ = false; alinha_ = 0; }
    void Char(QChar ch) {
        int usado = 0;
        for (const auto& r : linha_) usado += r.w;
        // A character that would pass the right edge starts a new line, so a receipt line that is
        // too long shows up as wrapped in the picture.
        if (usado + Cw() > W()) Linha(true);
        linha_.push_back({ch, Cw(), negrito_, alturaDupla_ ? 48 : 24});
    }
    void Linha(bool avanca) {
        // With nothing pending, only a real line feed moves the paper. The flushes made by other
        // commands therefore add no blank lines.
        if (linha_.empty()) { if (avanca) y_ += 24; return; }
        int w = 0, h = 24;
        for (const auto& r : linha_) { w += r.w; h = std::max(h, r.alt); }
        // Centred, ten characters of 12 dots start at (576 - 120) / 2 = 228, counted from the left
        // edge of the paper or of the page region.
        int x = X0() + (alinha_ == 1 ? (W() - w) / 2 : alinha_ == 2 ? W() - w : 0);
        QPainter p(&img_);
        p.setPen(Qt::black);
        for (const auto& r : linha_) {
            QFont f("DejaVu Sans Mono");
            f.setPixelSize(r.alt == 48 ? 40 : (r.w >= cw_ ? 20 : 15) * std::max(1, r.w / (cw_ * 2) + 0));
            f.setBold(r.negrito);
            // Doubled characters, 24 dots or 18 when condensed, are stretched; the 12 and 9 dot
            // ones are not.
            f.setStretch(r.w >= 2 * cw_ * 3 / 4 && r.w > cw_ ? 200 : 100);
            p.setFont(f);
            p.drawText(QRect(kMargem + x, kMargem + y_, r.w, h), Qt::AlignHCenter | Qt::AlignBottom, QString(r.c));
            x += r.w;
        }
        y_ += h + 2;
        linha_.clear();
    }
    // d begins with cn and fn. The module size and the text arrive in commands of their own and
    // are kept until fn 51 asks for the print, so they must come before it.
    void Qr(const std::string& d) {
        if (d.size() < 3) return;
        const uint8_t fn = static_cast<uint8_t>(d[1]);
        if (fn == 0x43) modulo_ = static_cast<uint8_t>(d[2]);
        if (fn == 0x50) qr_ = d.substr(3);
        if (fn != 0x51) return;
        Linha(false);
        TKitBitmap bmp;
        PintarQRCode(qr_, bmp);
        const int lado = bmp.Width * modulo_;
        // In page mode the code is centred in its region whatever the alignment in force.
        const int x0 = X0() + (alinha_ == 1 || pagina_ ? (W() - lado) / 2 : alinha_ == 2 ? W() - lado : 0);
        for (int yy = 0; yy < bmp.Height; ++yy)
            for (int xx = 0; xx < bmp.Width; ++xx)
                if ((bmp.Pixel(xx, yy) & 0xFFFFFF) == 0)
                    for (int a = 0; a < modulo_; ++a)
                        for (int c = 0; c < modulo_; ++c)
                            img_.setPixel(kMargem + x0 + xx * modulo_ + c, kMargem + y_ + yy * modulo_ + a, 0);
        y_ += lado + 4;
    }
    // A framed placeholder of 200 by 80 dots, since the picture behind a stored logo is not in the
    // byte stream.
    void Logo() {
        Linha(false);
        QPainter p(&img_);
        const int x = X0() + (pagina_ ? 10 : (576 - 200) / 2);
        p.drawRect(kMargem + x, kMargem + y_, 200, 80);
        p.drawText(QRect(kMargem + x, kMargem + y_, 200, 80), Qt::AlignCenter, "LOGO");
        y_ += 84;
    }
    void Corte() {
        QPainter p(&img_);
        p.setPen(QPen(Qt::gray, 1, Qt::DashLine));
        p.drawLine(0, kMargem + y_ + 8, img_.width(), kMargem + y_ + 8);
        y_ += 24;
    }

    int cw_;
    QImage img_;
    int y_ = 0, alinha_ = 0, modulo_ = 3;
    bool negrito_ = false, condensado_ = false, larguraDupla_ = false, alturaDupla_ = false;
    bool pagina_ = false;
    int paginaY_ = 0, alturaPagina_ = 0, regiaoX_ = 0, regiaoW_ = 576;
    std::string qr_;
    std::vector<Run> linha_;
};

TEST(DANFeESCPOSImagem, ReciboInteiroNoPapel) {
    // Without this font the picture would be drawn with a substitute, so the test stops here
    // rather than produce a misleading receipt.
    ASSERT_TRUE(QFontMetrics(QFont("DejaVu Sans Mono")).inFont(QChar(0x00E7)));  // "ç" has a glyph
    struct Caso { const char* nome; bool lateral; bool cpf; } casos[] = {
        {"recibo_autorizado", false, false}, {"recibo_modo_pagina", true, true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Impressora imp;
        imp.pp.ColunasFonteNormal = 48;
        imp.pp.ConfigQRCode.SetLarguraModulo(6);
        TKitNFeDANFeESCPOS d;
        d.SetPosPrinter(&imp.pp);
        AjustesDoCaixa(d);
        d.ImprimeQRCodeLateral = c.lateral;
        d.ImprimeLogoLateral = c.lateral;
        TNFe n = NFCeAutorizada();
        if (c.cpf) {
            n.Dest.CNPJCPF = "12345678909";
            n.Dest.xNome = "MARIA DA SILVA";
        }
        d.ImprimirDANFE(&n);
        // The columns must match ColunasFonteNormal above, or lines composed for 48 would wrap or
        // fall short.
        Papel papel(48);
        papel.Processar(imp.mem->Escrito);
        const fs::path png = fs::path(PDV_TEST_BINARY_DIR) / (std::string(c.nome) + ".png");
        papel.Salvar(png);
        // The code is scanned from the whole receipt, so the sent module size, the position and
        // the text around it are put to the test as well.
        EXPECT_EQ(Zbar(png), kQR);
    }
}

}  // namespace
}  // namespace pdv::peripherals::teste
