/*
 * Compares the bytes produced by each printer dialect with expected sequences written as hex and
 * quoted text, which H turns into raw bytes. One reference line of tags goes through the whole
 * path, from tag decoding to the memory transport, for every dialect in a table. Other tests call
 * the command builders directly; these return strings, so nothing has to be sent. The last test
 * scripts the printer's replies to check status, identification and what activation does with
 * them. Settings on the printer object change the commands built afterwards, so their order inside
 * a case matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "peripherals/escpos/KitEscPosDialetos.h"
#include "posprinter_support.h"

using namespace pdv::peripherals;
using namespace pdv::peripherals::teste;
using M = TKitPosPrinterModelo;

namespace {

// Text in each font style, alignment, a barcode, a QR code, the stored logo,
// drawer, beep and cut.
const char* kReferencia =
    "</zera><n>N</n><e>E</e><a>A</a><s>S</s><c>C</c><in>I</in><i>T</i></fb>B</fa>\n"
    "</ce><ean13>7891234567895</ean13>\n"
    "<qrcode>ABC</qrcode></logo></abre_gaveta></beep></corte_total>";

// The expected output of kReferencia, cut into pieces in the order of its tags. An empty piece
// means the dialect emits nothing for that tag, such as the beep on ppCustomPos or the logo on
// ppEscSunmi.
struct Referencia {
    M modelo;
    // May be null. Where present it has to run before the reference line, since the logo command
    // depends on it.
    std::function<void(TKitPosPrinter&)> ajuste;
    std::string zera, fontes, centro, barras, qr, logo, gaveta, beep, corte;
};

// ESC ! carries a bit mask: 08 bold, 20 double width, 10 double height, 80 underline, 01
// condensed. Each closing tag sends the mask without its bit, here 00. 'T' has no bytes around it
// because italic has no command here. The strings down to kDarumaConfig must stay above
// kReferencias, which copies them during static initialization.
const std::string kFontesEpson =
    "1B 21 08 'N' 1B 21 00 1B 21 20 'E' 1B 21 00 1B 21 10 'A' 1B 21 00 1B 21 80 'S' 1B 21 00 "
    "1B 21 01 'C' 1B 21 00 1D 42 01 'I' 1D 42 00 'T' 1B 4D 01 'B' 1B 4D 00";
// Width 2, height 50 (32 hex), no readable digits, then EAN-13 with length 0C. The tag holds 13
// digits but 12 are sent: the final 5 is the check digit, which the printer works out.
const std::string kBarrasEpson = "1D 77 02 1D 68 32 1D 48 00 1D 6B 43 0C '789123456789'";
// Model, module size, error level, store, print. The store block's length counts three parameter
// bytes plus the data: "ABC" gives 3 + 3 = 06.
const std::string kQrEpson =
    "1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 30 "
    "1D 28 6B 06 00 31 50 30 'ABC' 1D 28 6B 03 00 31 51 30";
// The same sequence without the model selection, for ppEscSunmi, which sends that part with other
// bytes.
const std::string kQrCorpoEpson =
    "1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 30 1D 28 6B 06 00 31 50 30 'ABC' 1D 28 6B 03 00 31 51 30";
// Forty parameters as hex text: thirty 'X', a '1' in position 31, nine 'X'. The activation test at
// the end expects a '0' in that position once the printer has answered.
const std::string kDarumaConfig = "1B C6 " + [] {
    std::string s;
    for (int i = 0; i < 30; ++i) s += "58 ";
    s += "31 ";
    for (int i = 0; i < 9; ++i) s += "58 ";
    return s;
}();
// KeyCode2 = 0 selects the older numbered logo, sent as 1C 70 01 00. The three dialects that use
// this raise an exception for a logo command with the default key codes, so without it the
// reference line would fail.
auto legado = [](TKitPosPrinter& pp) {
    pp.ConfigLogo.KeyCode1 = 1;
    pp.ConfigLogo.KeyCode2 = 0;
};

// Rows without a graphic command still keep the content: ppTexto prints the barcode digits and
// "ABC" as text. The digits differ, though: ppTexto drops the check digit like the others, while
// ppEscEpsonP2 prints all 13. A drawer command such as 1B 70 00 32 C8 ends with the pulse times,
// 50 and 200.
const Referencia kReferencias[] = {
    {M::ppTexto, nullptr, "", "'NEASCITB'", "", "'789123456789'", "'ABC'", "", "", "", ""},
    {M::ppEscPosEpson, nullptr, "1B 40 1B 32 1B 74 02", kFontesEpson, "1B 61 01", kBarrasEpson, kQrEpson,
     "1D 28 4C 06 00 30 45 20 20 01 01", "1B 70 00 32 C8", "1B 28 41 05 00 61 64 01 32 32", "1D 56 00"},
    {M::ppEscBematech, nullptr, "1B 40 1D F9 20 00 1B 32 1B 74 02",
     "1B 45 'N' 1B 46 1B 57 01 'E' 1B 57 00 1B 64 01 'A' 1B 64 00 1B 2D 01 'S' 1B 2D 00 1B 0F 'C' 1B 48 'I' "
     "1B 34 'T' 1B 35 1B 0F 'B' 1B 48",
     "1B 61 01", kBarrasEpson, "1D 6B 51 00 08 00 01 03 00 'ABC'", "1C 70 01 00", "1B 76 C8",
     "1B 28 41 04 00 01 02 01 00", "1B 77"},
    {M::ppEscVox, nullptr, "1B 40 1D F9 20 00 1B 32 1B 74 02",
     "1B 45 'N' 1B 46 1B 57 01 'E' 1B 57 00 1B 64 01 'A' 1B 64 00 1B 2D 01 'S' 1B 2D 00 1B 0F 'C' 1B 48 'I' "
     "1B 34 'T' 1B 35 1B 0F 'B' 1B 48",
     "1B 61 01", kBarrasEpson, "1D 6F 00 04 00 02 1D 6B 0B 4C 41 2C 'ABC' 00", "1C 70 01 00", "1B 76 6E C8",
     "1B 28 41 04 00 01 02 01 00", "1B 77"},
    {M::ppEscDaruma, nullptr, "1B 40 " + kDarumaConfig + "1B 32",
     "1B 45 'N' 1B 46 1B 57 01 'E' 1B 57 00 1B 77 01 'A' 1B 77 00 1B 2D 01 'S' 1B 2D 00 1B 0F 'C' 12 'I' "
     "1B 34 01 'T' 1B 34 00 1B 0F 'B' 14",
     "1B 6A 01", "1B 62 01 02 32 00 '789123456789' 00", "1B 81 05 00 04 00 'ABC'", "16 08 16 09", "1B 70", "07",
     "1B 6D"},
    {M::ppEscDiebold, nullptr, "1B 40 1B 32 1B 74 02",
     "1B 21 08 'N' 1B 21 00 1B 21 20 'E' 1B 21 00 1B 21 10 'A' 1B 21 00 1B 21 80 'S' 1B 21 00 "
     "1B 21 01 'C' 1B 21 00 1D 42 01 'I' 1D 42 00 1B 34 'T' 1B 35 1B 4D 01 'B' 1B 4D 00",
     "1B 61 01", kBarrasEpson,
     "1B 28 6B 03 00 31 42 31 1B 28 6B 03 00 31 43 04 1B 28 6B 03 00 31 45 30 1B 28 6B 06 00 31 50 30 'ABC' "
     "1B 28 6B 03 00 31 51 30",
     "1D 30 39 00", "1B 70 00 32 C8", "1B 28 41 05 00 61 64 01 32 32", "1D 56 00"},
    {M::ppEscEpsonP2, nullptr, "1B 40 0F 1B 32",
     "1B 47 'N' 1B 48 1B 57 31 'E' 1B 57 30 'A' 1B 2D 01 'S' 1B 2D 00 0F 'C' 12 'I' 1B 34 'T' 1B 35 0F 'B' 12", "",
     "'7891234567895'", "'ABC'", "", "", "", ""},
    {M::ppCustomPos, legado, "1B 40 1B 32 1B 74 02",
     "1B 21 08 'N' 1B 21 00 1B 21 20 'E' 1B 21 00 1B 21 10 'A' 1B 21 00 1B 21 80 'S' 1B 21 00 "
     "1B 21 01 'C' 1B 21 00 1D 42 01 'I' 1D 42 00 1B 21 40 'T' 1B 21 00 1B 4D 01 'B' 1B 4D 00",
     "1B 61 01", kBarrasEpson,
     "1D 28 6B 03 00 31 41 00 1D 28 6B 03 00 31 42 04 1D 28 6B 03 00 31 45 00 1D 28 6B 06 00 31 50 31 'ABC' "
     "1D 28 6B 03 00 31 51 31",
     "1C 70 01 00", "1B 70 00 32 C8", "", "1B 69"},
    {M::ppEscPosStar, nullptr, "1B 40 1B 32 1C 2E 1B 74 02", kFontesEpson, "1B 61 01", kBarrasEpson, kQrEpson,
     "1D 28 4C 06 00 30 45 20 20 01 01", "10 14 01 00 06", "1B 1D 07 01 02 05", "1D 56 00"},
    {M::ppEscZJiang, legado, "1B 40 1B 32 1B 74 02", kFontesEpson, "1B 61 01", kBarrasEpson,
     "1B 5A 00 4C 04 03 00 'ABC'", "1C 70 01 00", "1B 70 00 32 C8", "1B 42 01 03", "1D 56 01"},
    {M::ppEscGPrinter, nullptr, "1B 40 1B 32 1B 74 02", kFontesEpson, "1B 61 01", kBarrasEpson, kQrEpson,
     "1D 28 4C 06 00 30 45 20 20 01 01", "1B 70 00 32 C8", "1B 42 01 03", "1D 56 00"},
    {M::ppEscDatecs, legado, "1B 40 1B 32 1B 74 02", kFontesEpson, "1B 61 01", kBarrasEpson,
     "1D 53 00 1D 51 06 04 01 03 00 'ABC'", "1C 70 01 00", "1B 70 00 32 C8", "07", "1D 56 00"},
    {M::ppEscSunmi, nullptr, "1B 40 1B 4D 00 1B 32 1C 2E 1B 74 02",
     "1B 21 08 'N' 1B 21 00 1B 21 20 'E' 1B 21 00 1B 21 10 'A' 1B 21 00 1B 21 80 'S' 1B 21 00 "
     "1B 21 01 'C' 1B 21 00 1D 42 01 'I' 1D 42 00 'T' 1B 21 01 'B' 1B 21 00",
     "1B 61 01", kBarrasEpson, "1D 28 6B 04 00 31 41 00 00 " + kQrCorpoEpson, "", "1B 70 00 32 C8",
     "1B 1D 07 31 02 05", "1D 56 00"},
};

}  // namespace

TEST(EscPos, ImpressaoDeReferenciaPorDialeto) {
    for (const auto& r : kReferencias) {
        // A file port: dialects that talk to the printer when activated stay quiet.
        Impressora imp(r.modelo, "FILE:referencia.prn");
        if (r.ajuste) r.ajuste(imp.pp);
        imp.pp.Ativar();
        imp.pp.ImprimirLinha(kReferencia);
        // The first two line feeds are in kReferencia itself and the last comes from
        // ImprimirLinha. The comparison covers all bytes written, so it also proves that
        // activation sent nothing on the file port.
        const std::string esperado = H(r.zera) + H(r.fontes) + "\n" + H(r.centro) + H(r.barras) + "\n" + H(r.qr) +
                                     H(r.logo) + H(r.gaveta) + H(r.beep) + H(r.corte) + "\n";
        EXPECT_EQ(Hex(imp.mem->Escrito), Hex(esperado)) << ModeloNome(r.modelo);
    }
}

TEST(EscPos, ComandosEpson) {
    Impressora imp;
    auto& pp = imp.pp;
    auto& d = pp.PosPrinter();
    // The entries share one printer and run in table order, so a lambda that changes a setting can
    // affect those after it. That is why the barcode settings and the <a> tag are undone inside
    // their own lambdas.
    struct Caso {
        std::function<std::string()> gerar;
        std::string bytes;
    } casos[] = {
        {[&] { return d.ComandoCodBarras("<code128>", "{Axyz"); }, "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 05 '{Axyz'"},
        {[&] { return d.ComandoCodBarras("<pdf417>", "xyz"); }, "'xyz'"},
        {[&] {
             // Values out of range are clamped: width 9 becomes 4 and height 300 becomes FF, the
             // most one byte can hold. The true shows the digits, sent as 1D 48 02.
             pp.ConfigBarras = {true, 9, 300, 0};
             std::string r = d.ComandoCodBarras("<ean8>", "1234567");
             pp.ConfigBarras = {};
             return r;
         },
         "1D 77 04 1D 68 FF 1D 48 02 1D 6B 44 07 '1234567'"},
        {[&] { return d.ComandoGaveta(2); }, "1B 70 01 32 C8"},
        {[&] { return d.ComandoPaginaCodigo(TKitPosPaginaCodigo::pcUTF8) + d.ComandoPaginaCodigo(TKitPosPaginaCodigo::pcNone); }, ""},
        {[&] { return d.ComandoPaginaCodigo(TKitPosPaginaCodigo::pc852) + d.ComandoPaginaCodigo(TKitPosPaginaCodigo::pc1252); }, "1B 74 12 1B 74 10"},
        {[&] { return d.ComandoPuloLinhas(3); }, "20 0A 20 0A 20 0A"},
        {[&] { return d.ComandoEspacoEntreLinhas(0) + d.ComandoEspacoEntreLinhas(30); }, "1B 32 1B 33 1E"},
        {[&] { return d.ComandoFonte(TKitPosTipoFonte::ftNormal, true); }, ""},
        {[&] {
             // The open tag is remembered by the printer, and ComandoFonte adds the new style to
             // it: double height 10 plus bold 08 gives 18. Sending 08 alone would switch double
             // height off.
             pp.DecodificarTags("<a>");
             std::string r = d.ComandoFonte(TKitPosTipoFonte::ftNegrito, true);
             pp.DecodificarTags("</a>");
             return r;
         },
         "1B 21 18"},
        {[&] {
             // The struct starts with the size, but the command starts with the origin: 8 and 16,
             // then 576 (40 02) and 400 (90 01), low byte first. The 30 is the line spacing, 1E.
             pp.ConfigModoPagina = {576, 400, 8, 16, TKitPosDirecao::dirTopoParaBaixo, 30};
             return d.ComandoConfiguraModoPagina();
         },
         "1B 54 03 1B 33 1E 1B 57 08 00 10 00 40 02 90 01"},
        {[&] { return d.ComandoEjetarCheque(); }, "10 05 03 18 1B 53 1C 61 32 0C"},
        {[&] { return d.ComandoCarregaCheque(false, 5); },
         "1B 3D 01 1B 66 00 32 1B 4A 00 1D 28 47 02 00 30 04 1D 28 47 02 00 54 01"},
        {[&] { return d.ComandoLerCMC7(1); },
         "1B 3D 01 1B 66 00 0A 1B 4A 00 1C 28 66 08 00 00 FF 01 01 02 01 03 00 1C 61 30 01"},
        {[&] { return d.ComandoApagarLogo(); }, "1D 28 4C 04 00 30 42 20 20"},
        {[&] { return d.ComandoGravarLogoRasterStr("\xFF", 8, 1); },
         "1D 28 4C 0D 00 30 43 30 20 20 01 08 00 01 00 31 FF 01"},
        {[&] { return d.ComandoImprimirImagemRasterStr(std::string("\xF0\x0F", 2), 8, 2); },
         "1D 28 4C 0C 00 30 70 30 01 01 31 08 00 02 00 F0 0F 1D 28 4C 02 00 30 32"},
    };
    for (const auto& c : casos) EXPECT_EQ(Hex(c.gerar()), Hex(H(c.bytes))) << c.bytes;

    // QR store block of 100 bytes.
    EXPECT_NE(d.ComandoQrCode(std::string(100, 'x')).find(H("1D 28 6B 67 00 31 50 30")), std::string::npos);
    // A graphics block over 65535 bytes switches to GS 8 L with four length bytes.
    std::string grande = d.ComandoImprimirImagemRasterStr(std::string(70000, '\0'), 800, 700);
    // 800 dots are 100 bytes per row, times 700 rows = 70000. The added 10 are the parameter
    // bytes, the same ten that make the two-byte image above announce 0C. Three command bytes and
    // four length bytes give the 7 compared here.
    EXPECT_EQ(Hex(grande.substr(0, 7)), Hex(H("1D 38 4C") + LE4(70000 + 10)));
}

// With KeyCode2 = 0, printing a logo, storing it and printing an image all switch to older
// commands. These take the picture by columns instead of rows: two rows of 80 become one column
// byte C0, followed by seven empty columns.
TEST(EscPos, LogoEImagemLegados) {
    Impressora imp;
    auto& pp = imp.pp;
    auto& d = pp.PosPrinter();
    pp.ConfigLogo.KeyCode2 = 0;
    // The character '1' is sent as the number 01, just as the plain value 1 is in the reference
    // table.
    pp.ConfigLogo.KeyCode1 = '1';
    pp.ConfigLogo.FatorX = 2;
    pp.ConfigLogo.FatorY = 2;
    // Both factors at 2 set the two low bits of the mode byte: 03 is double width plus double
    // height.
    EXPECT_EQ(Hex(d.ComandoLogo()), Hex(H("1C 70 01 03")));
    // FS q: width counted in 8-dot units, column data of ceil(H/8) bytes.
    EXPECT_EQ(Hex(d.ComandoGravarLogoRasterStr(std::string("\x80\x80", 2), 8, 2)),
              Hex(H("1C 71 01 01 00 01 00 C0") + std::string(7, '\0')));
    // Printing may name a slot by number, but storing with this older command is accepted for slot
    // 1 alone.
    pp.ConfigLogo.KeyCode1 = '2';
    EXPECT_THROW(d.ComandoGravarLogoRasterStr("\x80", 8, 1), EPosPrinterException);
    // 100 dots wide: ESC * bands announce 104 columns, a LF after each band.
    std::string img = d.ComandoImprimirImagemRasterStr(std::string(13 * 30, '\xFF'), 100, 30);
    EXPECT_EQ(Hex(img.substr(0, 8)), Hex(H("1B 33 10 1B 2A 21 68 00")));
    // Three bytes set the line spacing and two restore it. In between, 30 rows need two 24-dot
    // bands, each with 5 header bytes, 104 columns of 3 bytes and a line feed: 3 + 2 * 318 + 2 =
    // 641.
    EXPECT_EQ(img.size(), 3u + 2 * (5 + 104 * 3 + 1) + 2);
    // The spacing was narrowed so that the bands join without gaps; text printed afterwards needs
    // the default back.
    EXPECT_EQ(Hex(img.substr(img.size() - 2)), Hex(H("1B 32")));
    // Key codes out of range in NV mode.
    pp.ConfigLogo.KeyCode2 = 200;
    try {
        d.ComandoLogo();
        FAIL();
    } catch (const EPosPrinterException& e) {
        EXPECT_STREQ(e.what(), "KeyCode2 deve estar entre 32 a 126");
    }
}

TEST(EscPos, DetalhesDosOutrosDialetos) {
    struct Caso {
        M modelo;
        std::function<std::string(TKitPosPrinter&)> gerar;
        std::string bytes;
    } casos[] = {
        {M::ppEscBematech,
         [](TKitPosPrinter& pp) {
             // This drawer command has room for one time, and it is the 200 (C8) that goes out,
             // not the 50.
             pp.ConfigGaveta.TempoON = 50;
             pp.ConfigGaveta.TempoOFF = 200;
             return pp.PosPrinter().ComandoGaveta(2);
         },
         "1B 80 C8"},
        {M::ppEscBematech, [](TKitPosPrinter& pp) { return pp.PosPrinter().ComandoCodBarras("<code128c>", "12345"); },
         "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 05 '12345'"},
        {M::ppEscBematech, [](TKitPosPrinter& pp) { return pp.PosPrinter().ComandoCodBarras("<code128>", "{Axyz"); },
         "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 03 'xyz'"},
        {M::ppEscPosStar, [](TKitPosPrinter& pp) { return pp.PosPrinter().ComandoGaveta(1); }, "10 14 01 00 06"},
        {M::ppEscDaruma,
         [](TKitPosPrinter& pp) {
             // Daruma has its own limits: width 1 is raised to 2, and height 300 is cut to 200
             // (C8) where Epson allows 255.
             pp.ConfigBarras.LarguraLinha = 1;
             pp.ConfigBarras.Altura = 300;
             return pp.PosPrinter().ComandoCodBarras("<code39>", "AB");
         },
         "1B 62 06 02 C8 00 'AB' 00"},
        {M::ppEscDaruma,
         [](TKitPosPrinter& pp) {
             // The length counts two bytes besides the data: 302 is 2E 01. The first six bytes are
             // enough to show it with width 3. The width is read back after the command because
             // building it leaves 4 in the settings, although 3 was sent.
             pp.ConfigQRCode.SetLarguraModulo(3);
             std::string r = pp.PosPrinter().ComandoQrCode(std::string(300, 'q')).substr(0, 6);
             return r + Chr(pp.ConfigQRCode.LarguraModulo());
         },
         "1B 81 2E 01 03 4D 04"},
        {M::ppEscDatecs,
         [](TKitPosPrinter& pp) {
             // The error level goes out one higher, 3 as 04, and module width 16 is capped at 14
             // (0E).
             pp.ConfigQRCode.SetErrorLevel(3);
             pp.ConfigQRCode.SetLarguraModulo(16);
             return pp.PosPrinter().ComandoQrCode("x");
         },
         "1D 53 00 1D 51 06 0E 04 01 00 'x'"},
        {M::ppEscEpsonP2,
         [](TKitPosPrinter& pp) {
             // This dialect has no barcode, QR code, drawer or cut: the first two leave their text
             // and the others nothing. The form feed comes from its own Cmd entry.
             return pp.DecodificarTags("<qrcode>q</qrcode><code39>A</code39></abre_gaveta></corte_total>") + pp.PosPrinter().Cmd.PuloDePagina;
         },
         "'qA' 0C"},
    };
    for (const auto& c : casos) {
        // A new printer per case, so these lambdas can change settings without undoing them.
        Impressora imp(c.modelo, "FILE:x.prn");
        EXPECT_EQ(Hex(c.gerar(imp.pp)), Hex(H(c.bytes))) << ModeloNome(c.modelo) << " " << c.bytes;
    }
    // Logo commands tried with the default key codes, 32 and 32, on dialects that require 1 and 0.
    // Deleting the logo on ppCustomPos is refused whatever the codes.
    struct Erro {
        M modelo;
        std::function<void(TKitPosPrinter&)> fazer;
        const char* mensagem;
    } erros[] = {
        {M::ppCustomPos, [](TKitPosPrinter& pp) { pp.PosPrinter().ComandoLogo(); },
         "Custom apenas aceitas KeyCode1=1, KeyCode2=0"},
        {M::ppCustomPos, [](TKitPosPrinter& pp) { pp.PosPrinter().ComandoApagarLogo(); },
         "Comando ApagarLogo ainda não suportado na CustomPos"},
        {M::ppEscZJiang, [](TKitPosPrinter& pp) { pp.PosPrinter().ComandoLogo(); },
         "EscZJiang apenas aceitas KeyCode1=1, KeyCode2=0"},
        {M::ppEscDatecs, [](TKitPosPrinter& pp) { pp.PosPrinter().ComandoGravarLogoRasterStr("\x01", 8, 1); },
         "EscDatecs apenas aceitas KeyCode1=1, KeyCode2=0"},
        {M::ppEscBematech, [](TKitPosPrinter& pp) { pp.PosPrinter().ComandoApagarLogo(); },
         "Bematech apenas aceitas KeyCode1=1, KeyCode2=0"},
    };
    for (const auto& e : erros) {
        Impressora imp(e.modelo, "FILE:x.prn");
        try {
            e.fazer(imp.pp);
            // Records the failure and lets the loop go on, so one missing exception does not hide
            // the remaining cases.
            ADD_FAILURE() << e.mensagem;
        } catch (const EPosPrinterException& ex) {
            EXPECT_STREQ(ex.what(), e.mensagem);
        }
    }
}

TEST(EscPos, StatusEIdentificacaoPelaPorta) {
    // Epson: DLE EOT answers with the paper end sensor set.
    Impressora imp(M::ppEscPosEpson, "COM1");
    // Gets each command as it is written and returns what the printer would answer. An empty
    // string stands for no answer.
    imp.mem->Responder = [](const std::string& cmd) -> std::string {
        if (cmd == H("10 04 01")) return H("12");  // bit 2 clear: drawer open
        if (cmd == H("10 04 02")) return H("32");  // bit 5: paper end
        if (cmd == H("10 04 04")) return H("72");  // bits 5 and 6: paper end
        // The leading underscore and the closing zero byte are framing: the report below shows
        // just "EPSON".
        if (cmd == H("1D 49 42")) return H("'_EPSON' 00");
        if (cmd == H("1D 49 41")) return H("'1.01' 00");
        if (cmd == H("1D 49 43")) return H("'TM-T20' 00");
        if (cmd == H("1D 49 44")) return H("'X42' 00");
        // Bit 1 marks the cutter, so Guilhotina is 1 while cheque, MICR and authentication stay 0.
        if (cmd == H("1D 49 32")) return H("02");
        return {};
    };
    auto st = imp.pp.LerStatusImpressora(1);
    EXPECT_TRUE(st.Contem(TKitPosTipoStatus::stSemPapel));
    EXPECT_TRUE(st.Contem(TKitPosTipoStatus::stGavetaAberta));
    EXPECT_FALSE(st.Contem(TKitPosTipoStatus::stErroLeitura));
    EXPECT_EQ(imp.pp.LerInfoImpressora(),
              "Fabricante=EPSON\r\nFirmware=1.01\r\nModelo=TM-T20\r\nSerial=X42\r\nGuilhotina=1\r\nCheque=0\r\n"
              " MICR=0\r\nAutenticacao=0");
    EXPECT_EQ(imp.pp.TemGuilhotina(), 1);
    EXPECT_EQ(imp.pp.TemCheque(), 0);
    // The reply is the same 12 as before, but with the signal inverted the clear bit now means a
    // closed drawer.
    imp.pp.ConfigGaveta.SinalInvertido = true;
    EXPECT_FALSE(imp.pp.LerStatusImpressora(1).Contem(TKitPosTipoStatus::stGavetaAberta));

    // Makes Imprimir ask for the status before sending, so the paper-end replies above stop the
    // printout.
    imp.pp.VerificarImpressora = true;
    imp.pp.Ativar();
    imp.pp.Buffer.Add("cupom");
    // Drops what activation and the status calls wrote, leaving just the bytes of Imprimir.
    imp.mem->Escrito.clear();
    try {
        imp.pp.Imprimir();
        FAIL();
    } catch (const EPosPrinterException& e) {
        EXPECT_STREQ(e.what(), "Impressora Sem Papel");
    }
    // The refused receipt is dropped too; if it stayed buffered it would come out with the next
    // one. The transport is searched for its text instead of being checked for empty, because the
    // status queries are written there.
    EXPECT_EQ(imp.pp.Buffer.Count(), 0u);
    EXPECT_EQ(imp.mem->Escrito.find("cupom"), std::string::npos);

    // No answer at all: a read error, asked again as many times as allowed.
    Impressora mudo(M::ppEscBematech, "COM1");
    // A short wait, since all three attempts run until the time is up.
    mudo.pp.Device.TimeOut = 20;
    auto st2 = mudo.pp.LerStatusImpressora(3);
    EXPECT_TRUE(st2.Contem(TKitPosTipoStatus::stErroLeitura));
    // Every attempt sends one F8 byte, so the count is the number of times the printer was asked.
    EXPECT_EQ(std::count(mudo.mem->Escrito.begin(), mudo.mem->Escrito.end(), '\xF8'), 3);

    // Daruma reads its columns and model on activation and configures itself.
    Impressora daruma(M::ppEscDaruma, "COM1");
    daruma.mem->Responder = [](const std::string& cmd) -> std::string {
        if (cmd == H("1B C3")) return H("'20001' 0D");
        if (cmd == H("1B E5")) return "XXXXXXXX1XX1" + std::string(30, 'X') + "\r";
        return {};
    };
    daruma.pp.Ativar();
    EXPECT_EQ(daruma.pp.ColunasFonteNormal, 52);
    EXPECT_DOUBLE_EQ(daruma.pp.PosPrinter().RazaoColunaFonte.Condensada, 0.75);
    // Position 31 is '0' here, while kDarumaConfig has '1' there for a printer that was not asked.
    // The sequence is searched for because the two queries come before it in the same output.
    EXPECT_NE(daruma.mem->Escrito.find(H("1B C6") + std::string(30, 'X') + "0" + std::string(9, 'X')), std::string::npos);

    // Sunmi without a firmware answer asks nothing more.
    Impressora sunmi(M::ppEscSunmi, "COM1");
    sunmi.pp.Device.TimeOut = 20;
    EXPECT_EQ(sunmi.pp.LerInfoImpressora(), "");
    // Full equality shows that the firmware query was the sole one sent, so a silent printer costs
    // one wait instead of one per field.
    EXPECT_EQ(sunmi.mem->Escrito, H("1D 49 41"));
}
