/*
 * Checks how tagged receipt text becomes printer bytes. Each case feeds a string to
 * DecodificarTags and compares the result, in hex where control bytes matter, with bytes written
 * out by hand through H. The tag table is checked first, then translation for the Epson dialect
 * and for plain text, and last that text passed through EscaparTags prints as written and can't
 * act as a command.
 */
#include <gtest/gtest.h>

#include "peripherals/posprinter/KitTagProcessor.h"
#include "posprinter_support.h"

using namespace pdv::peripherals;
using namespace pdv::peripherals::teste;
using M = TKitPosPrinterModelo;

// The list order and each tag's Sequencia depend on registration order, so a tag added in the
// middle shifts the indexes checked here. The lookup finds the tag even when it is asked for in
// capitals.
TEST(TagLanguage, RegistroNaOrdemComAjuda) {
    TKitTagProcessor p;
    RegistrarTagsPosPrinter(p);
    ASSERT_EQ(p.Tags.Count(), 78u);
    std::vector<std::string> l;
    p.RetornarTags(l, true);
    EXPECT_EQ(l[0], "<e> - Liga Expandido");
    EXPECT_EQ(l[33], "<ad> - Bloco - Texto Alinhado a Direita");
    EXPECT_EQ(l[77], "<ignorar_tags> - Bloco - Ignora todas as Tags contidas no Bloco");
    EXPECT_EQ(p.Tags.AcharTag("<QRCODE>")->Sequencia, 52);
    EXPECT_FALSE(p.Tags.AcharTag("</mp>")->EhBloco);
}

TEST(TagLanguage, DecodificacaoNoEpson) {
    struct Caso {
        std::string entrada, saida;
    } casos[] = {
        {"Total <b>10</b>", "Total <b>10</b>"},
        {"</N><HR>", H("1B 21 00 '<hr>'")},
        {"a < b <n>x", H("'a' 20 '<' 20 'b' 20 1B 21 08 'x'")},
        {"<ce>ABC</ce>", "   ABC    "},
        {"<ad>ABC</ad>|<ae>ABC</ae>|", "       ABC|ABC       |"},
        {"<ce>ABCDEFGHIJKL</ce>", "ABCDEFGHIJ"},
        {"</ce>ABC", H("1B 61 01 'ABC'")},
        {"<ce>ABC", "ABC"},
        {"<inter>12345</inter>", H("1D 77 02 1D 68 32 1D 48 00 1D 6B 46 06 '012345'")},
        {"<ean13>789</ean13>", H("1D 77 02 1D 68 32 1D 48 00 1D 6B 43 0C '000000000789'")},
        {"<qrcode_largura>40</qrcode_largura>", ""},
        {"<ignorar_tags><n>x</n></ignorar_tags>", "<n>x</n>"},
        {"<c></linha_dupla></c></linha_dupla>", H("1B 21 01 '=============' 1B 21 00 '=========='")},
        {"<i>x</i>", "x"},
        {"<ce><n>A</n></ce>", H("20 1B 21 08 'A' 1B 21 00 20 20")},
        {"<abre_gaveta>2</abre_gaveta><abre_gaveta>x</abre_gaveta>", H("1B 70 01 32 C8 1B 70 00 32 C8")},
        {"<mp_pos>10,300</mp_pos><mp_pos>7</mp_pos>", H("1B 24 0A 00 1D 24 2C 01 1B 24 07 00 1D 24 00 00")},
        {"<barra_altura>300</barra_altura><barra_mostrar>TRUE</barra_mostrar><code128>xyz</code128>",
         H("1D 77 02 1D 68 FF 1D 48 02 1D 6B 49 05 '{Bxyz'")},
        {"<code128c>12345</code128c>", H("1D 77 02 1D 68 32 1D 48 00 1D 6B 49 05 7B 43 01 17 2D")},
    };
    // Out-of-range values are bent to fit: a bar height of 300 goes out as FF, and code128c pads
    // 12345 to 012345 and sends the pairs 01, 23, 45 as 01 17 2D.
    for (const auto& c : casos) {
        Impressora imp;
        // Ten columns make the padding countable: ABC leaves 7 spare, centred as 3 before and 4
        // after.
        imp.pp.ColunasFonteNormal = 10;
        EXPECT_EQ(Hex(imp.pp.DecodificarTags(c.entrada)), Hex(c.saida)) << c.entrada;
    }
    Impressora imp;
    imp.pp.DecodificarTags("<qrcode_largura>40</qrcode_largura><i>");
    EXPECT_EQ(imp.pp.ConfigQRCode.LarguraModulo(), 16);
    EXPECT_FALSE(imp.pp.FonteStatus().Contem(TKitPosTipoFonte::ftItalico));
}

TEST(TagLanguage, TextoPuroEChavesDoProcessador) {
    Impressora imp(M::ppTexto);
    imp.pp.LinhasEntreCupons = 2;
    EXPECT_EQ(imp.pp.DecodificarTags("<code128>123</code128>|<qrcode>abc</qrcode>|</logo></abre_gaveta><n>x</n></ce>"
                                     "</corte_total>"),
              "123|abc|x \n \n");
    EXPECT_EQ(imp.pp.DecodificarTags("<ean13>789</ean13>"), "000000000789");

    // Ignored tags vanish from the text, but the <n> inside the block comes out as written.
    imp.pp.SetIgnorarTags(true);
    EXPECT_EQ(imp.pp.DecodificarTags("<n>x</n><ce>y<n></ce>"), "xy<n>");
    imp.pp.SetIgnorarTags(false);
    imp.pp.SetTraduzirTags(false);
    EXPECT_EQ(imp.pp.DecodificarTags("<n>x</n>"), "<n>x</n>");
}

TEST(TagLanguage, TextoDeForaNuncaViraComando) {
    const std::string nomes[] = {"</abre_gaveta>", "<abre_gaveta>2</abre_gaveta>", "A</ce>B", "</ignorar_tags><n>",
                                 "<B>Promo</B> 2<3>1", "<<</corte_total>>>", "x<"};
    for (const auto& nome : nomes) {
        Impressora imp;
        imp.pp.ColunasFonteNormal = 30;
        EXPECT_EQ(Hex(imp.pp.DecodificarTags(EscaparTags(nome))), Hex(nome)) << nome;
        // Inside a layout block it is padded as the text it is.
        std::string centrado = imp.pp.DecodificarTags("<ce>" + EscaparTags(nome) + "</ce>");
        // The longest name has 28 characters, so all fit in 30 columns and none is cut.
        EXPECT_EQ(centrado.size(), 30u) << nome;
        EXPECT_NE(centrado.find(nome), std::string::npos) << nome;
    }
    // The explicit length of 7 keeps the zero byte in the input. The three control bytes become
    // spaces; the line feed stays.
    EXPECT_EQ(EscaparTags(std::string("a\x1B\x1D\x00" "b\nc", 7)), "a   b\nc");
}
