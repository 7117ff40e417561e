/*
 * Drives the receipt printer component over an in-memory port and compares the exact bytes it
 * writes, its state and its error messages. Text goes in through the buffer or the print calls, is
 * composed with its tags and code page, and comes out in mem->Escrito, which tests clear between
 * steps so that later checks see only new output. The first normal transmission carries an
 * initialisation prefix and later ones do not, so the order of the prints in a test matters. Some
 * tests use fixture files from the source tree, others create their own under the build folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "peripherals/image/KitImage.h"
#include "peripherals/posprinter/KitCodePage.h"
#include "posprinter_support.h"

namespace fs = std::filesystem;
using namespace pdv::peripherals;
using namespace pdv::peripherals::teste;
using M = TKitPosPrinterModelo;

namespace {

const std::string kIniEpson = H("1B 32 1B 74 02");  // ESC 2, ESC t 2 (CP850)

fs::path Pasta(const std::string& nome) {
    fs::path p = fs::path(PDV_TEST_BINARY_DIR) / "posprinter_tmp" / nome;
    // Emptied first, so that files left by an earlier run cannot make a test pass or fail.
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

std::string Bmp8x1Preto() {
    TKitBitmap b;
    b.BitsPorPixel = 1;
    // The third argument fills the bitmap with colour 0, black; the result is the same picture as
    // the row "11111111".
    b.SetSize(8, 1, 0);
    return BitmapParaBMP1(b);
}

}  // namespace

TEST(PosPrinter, BufferJuntaLinhasEInicializaUmaVez) {
    Impressora imp;
    imp.pp.Ativar();
    imp.pp.Buffer.Add("linha 1");
    imp.pp.Buffer.Add("linha 2");
    imp.pp.Buffer.Add("linha 3");
    imp.pp.Imprimir();
    // Buffer entries are joined by line feeds, with none after the last.
    EXPECT_EQ(imp.mem->Escrito, kIniEpson + "linha 1\nlinha 2\nlinha 3");
    EXPECT_EQ(imp.pp.Buffer.Count(), 0u);
    imp.mem->Escrito.clear();
    // CR LF and a lone CR become the line feed; "</cr>" still gives a CR.
    imp.pp.Imprimir("a\r\nb\rc</cr>d", true);
    // The prefix is absent from this second transmission. The final line feed comes from the
    // second argument, true here and false in the next call.
    EXPECT_EQ(imp.mem->Escrito, "a\nb\nc\rd\n");
    imp.mem->Escrito.clear();
    imp.pp.Imprimir("x</n>", false, true, true, 2);
    // The last argument is the number of copies: the whole text, with the bytes made from its tag,
    // is sent twice.
    EXPECT_EQ(imp.mem->Escrito, H("'x' 1B 21 00 'x' 1B 21 00"));
}

TEST(PosPrinter, AtivacaoEControleDePorta) {
    Impressora imp;
    imp.pp.Buffer.Add("perdida");
    try {
        imp.pp.Imprimir();
        FAIL();
    } catch (const EPosPrinterException& e) {
        EXPECT_STREQ(e.what(), "Não está Ativo");
    }
    // The refused print also discards the buffer, so old lines do not turn up on a later receipt.
    EXPECT_EQ(imp.pp.Buffer.Count(), 0u);
    EXPECT_TRUE(imp.mem->Escrito.empty());

    imp.pp.ControlePorta = true;
    // With ControlePorta set, printing activates the component by itself. The port is closed after
    // the transmission, yet Ativo stays true, so Ativo does not tell whether the port is open.
    imp.pp.ImprimirLinha("ok");
    EXPECT_TRUE(imp.pp.Ativo());
    EXPECT_FALSE(imp.mem->Aberto);  // closed after the transmission
    EXPECT_EQ(imp.mem->Escrito, kIniEpson + "ok\n");

    // A transmission that is only the reset goes out bare.
    Impressora zera;
    zera.pp.Ativar();
    // 1B 40 resets the printer and would undo any settings sent before it, so no prefix is added
    // and the component does not count as initialised.
    zera.pp.ImprimirCmd(zera.pp.PosPrinter().Cmd.Zera);
    EXPECT_EQ(zera.mem->Escrito, H("1B 40"));
    EXPECT_FALSE(zera.pp.Inicializada());

    // An empty port name fails in the device layer, with its own exception type.
    Impressora texto(M::ppEscPosEpson, "");
    try {
        texto.pp.Ativar();
        FAIL();
    } catch (const pdv::EKitDeviceException& e) {
        EXPECT_STREQ(e.what(), "Porta não definida");
    }
}

// A USB printer names itself in sysfs (a fixture tree here): a label or
// fiscal printer on the port is refused, a known maker chooses the dialect.
TEST(PosPrinter, IdentificacaoDaImpressoraUSB) {
    // inicial is the model set before activation and esperado the one after it. A recognised
    // printer replaces the model (lp2 turns Epson into Bematech), while a refusal leaves it as it
    // was.
    struct Caso {
        const char* porta;
        M inicial;
        M esperado;
        bool recusada;
    } casos[] = {
        {"USB:/dev/usb/lp0", M::ppTexto, M::ppEscPosEpson, false},
        {"USB:/dev/usb/lp1", M::ppEscPosEpson, M::ppEscPosEpson, true},
        {"USB:/dev/usb/lp2", M::ppEscPosEpson, M::ppEscBematech, false},
        {"USB:/dev/usb/lp3", M::ppEscBematech, M::ppEscBematech, true},
        {"USB:/dev/usb/lp4", M::ppTexto, M::ppEscPosEpson, false},
        {"USB:/dev/usb/lp5", M::ppEscDaruma, M::ppEscDaruma, false},   // no id: kept
        {"COM1", M::ppEscDaruma, M::ppEscDaruma, false},               // not USB: not asked
    };
    for (const auto& c : casos) {
        Impressora imp(c.inicial, c.porta);
        // Must be set before Ativar, which is when the printer is identified.
        imp.pp.Device.PastaSysfs = std::string(PDV_SOURCE_DIR) + "/tests/peripherals/fixtures/sysfs";
        try {
            imp.pp.Ativar();
            // Reached when activation succeeded, so it catches a printer that should have been
            // refused.
            EXPECT_FALSE(c.recusada) << c.porta;
        } catch (const EPosPrinterException& e) {
            EXPECT_TRUE(c.recusada) << c.porta;
            EXPECT_EQ(std::string(e.what()), std::string("Porta: ") + c.porta + " não está conectada a uma Impressora");
            EXPECT_FALSE(imp.pp.Ativo());
            EXPECT_FALSE(imp.mem->Aberto);
        }
        // Checked after refusals as well: a failed activation must not leave a changed model
        // behind.
        EXPECT_EQ(imp.pp.Modelo(), c.esperado) << c.porta;
    }
}

// Leaving an external dialect gives the sending hook back to the program's.
TEST(PosPrinter, SaindoDoModeloExternoVoltaOEnvioPadrao) {
    Impressora imp;
    imp.pp.ControlePorta = true;
    std::vector<std::string> padrao, externo;
    // This callback leaves its flag alone, so the component still writes to the port itself. The
    // external ones set it to true, which takes the sending over.
    imp.pp.OnEnviarStringDevice = [&](const std::string& b, bool&) { padrao.push_back(b); };
    // The component is given a plain pointer to this local object, so the caller keeps ownership.
    // It is destroyed before imp, and the SetModeloExterno(nullptr) below makes the component let
    // go of it first.
    TKitPosPrinterClass dialetoExterno(&imp.pp);
    imp.pp.SetModeloExterno(&dialetoExterno);
    // Assigned while the external dialect is active, so it belongs to that dialect and is dropped
    // when the model changes.
    imp.pp.OnEnviarStringDevice = [&](const std::string& b, bool& tratado) {
        externo.push_back(b);
        tratado = true;
    };
    imp.pp.SetModelo(M::ppEscPosEpson);
    imp.pp.ImprimirLinha("x");
    EXPECT_TRUE(externo.empty());
    EXPECT_EQ(padrao.size(), 1u);
    EXPECT_NE(imp.mem->Escrito.find("x"), std::string::npos);

    // Choosing ppExterno brings back the dialect set earlier, without passing it again.
    imp.pp.SetModelo(M::ppExterno);  // the same external dialect again
    imp.pp.OnEnviarStringDevice = [&](const std::string& b, bool& tratado) {
        externo.push_back(b);
        tratado = true;
    };
    imp.pp.SetModeloExterno(nullptr);
    // Removing the external dialect while it is in use falls back to plain text and again restores
    // the program's callback.
    EXPECT_EQ(imp.pp.Modelo(), M::ppTexto);
    imp.pp.ImprimirLinha("y");
    EXPECT_TRUE(externo.empty());
    EXPECT_EQ(padrao.size(), 2u);
}

TEST(PosPrinter, ColunasEAlturas) {
    Impressora imp;
    imp.pp.ColunasFonteNormal = 42;
    // Condensed type fits a third more columns, 42 * 4 / 3 = 56, and expanded type half as many,
    // 21.
    EXPECT_EQ(imp.pp.ColunasFonteCondensada(), 56);
    EXPECT_EQ(imp.pp.ColunasFonteExpandida(), 21);
    imp.pp.SetModelo(M::ppTexto);
    // The plain text model has no font sizes, so all three widths are the same.
    EXPECT_EQ(imp.pp.ColunasFonteCondensada(), 42);
    EXPECT_EQ(imp.pp.ColunasFonteExpandida(), 42);

    EXPECT_EQ(imp.pp.CalcularAlturaQRCodeAlfaNumM(std::string(19, 'A')), 248);
    // One character more can need a larger symbol, so the height rises in steps: 19 characters
    // take 248 and 20 take 280. The last length accepted is 599.
    EXPECT_EQ(imp.pp.CalcularAlturaQRCodeAlfaNumM(std::string(20, 'A')), 280);
    EXPECT_EQ(imp.pp.CalcularAlturaQRCodeAlfaNumM(std::string(599, 'A')), 696);
    EXPECT_THROW(imp.pp.CalcularAlturaQRCodeAlfaNumM(std::string(600, 'A')), EPosPrinterException);
    EXPECT_EQ(imp.pp.CalcularAlturaTexto(3), 186);
    imp.pp.EspacoEntreLinhas = 30;
    EXPECT_EQ(imp.pp.CalcularAlturaTexto(3), 96);
    EXPECT_EQ(imp.pp.CalcularLinhasAltura(96), 3);
    // The third argument lands in mp_altura and the fourth in mp_largura, height before width. The
    // spacing is not an argument; it comes from EspacoEntreLinhas, set above.
    EXPECT_EQ(imp.pp.ConfigurarRegiaoModoPagina(1, 2, 3, 4, TKitPosDirecao::dirBaixoParaTopo),
              "<mp_direcao>3</mp_direcao><mp_esquerda>1</mp_esquerda><mp_topo>2</mp_topo><mp_altura>3</mp_altura>"
              "<mp_largura>4</mp_largura><mp_espaco>30</mp_espaco></mp_configurar>");
}

TEST(PosPrinter, PortasSoDeEscrita) {
    Impressora arquivo(M::ppEscPosEpson, "FILE:x.prn");
    auto st = arquivo.pp.LerStatusImpressora(2);
    EXPECT_TRUE(st.Contem(TKitPosTipoStatus::stApenasEscrita));
    // The status is answered from the kind of port alone; it is never opened.
    EXPECT_EQ(arquivo.mem->Aberturas, 0);
    try {
        arquivo.pp.LerInfoImpressora();
        FAIL();
    } catch (const EPosPrinterException& e) {
        EXPECT_STREQ(e.what(), "Leitura de Informações não disponível na porta: dtFile");
    }
    Impressora spool(M::ppEscPosEpson, "RAW:balcao");
    EXPECT_EQ(spool.pp.TemCheque(), -1);
    // Asked twice because the answer for a port that cannot be read must stay the same on repeated
    // calls.
    EXPECT_EQ(spool.pp.TemCheque(), -1);
}

TEST(PosPrinter, LogoPorArgumentosEPaginaDeCodigo) {
    Impressora imp;
    imp.pp.Ativar();
    // -1 means "use the configured value": only the X factor is replaced, and the new value stays
    // in ConfigLogo.
    imp.pp.ImprimirLogo(-1, -1, 2, -1);
    EXPECT_EQ(imp.pp.ConfigLogo.KeyCode1, 32);
    EXPECT_EQ(imp.pp.ConfigLogo.FatorX, 2);
    EXPECT_EQ(imp.pp.ConfigLogo.FatorY, 1);
    // 06 00 is the number of bytes that follow: 30 45, the two key codes 20 20 (32 in decimal),
    // then the factors 02 and 01.
    EXPECT_EQ(imp.mem->Escrito, kIniEpson + H("1D 28 4C 06 00 30 45 20 20 02 01"));

    // A letter the page lacks falls back to its plain form: code page 437 has no "ã" and gives
    // 'a', while pcNone strips every accent.
    struct Caso {
        TKitPosPaginaCodigo pc;
        std::string saida;
    } casos[] = {
        {TKitPosPaginaCodigo::pc850, H("'A' 87 C6 'o' 80 87")},
        {TKitPosPaginaCodigo::pc437, H("'A' 87 'a' 'o' 80 87")},
        {TKitPosPaginaCodigo::pc1252, H("'A' E7 E3 'o' C7 E7")},
        {TKitPosPaginaCodigo::pc860, H("'A' 87 84 'o' 80 87")},
        {TKitPosPaginaCodigo::pcNone, H("'A' 'c' 'a' 'o' 'C' 'c'")},
        {TKitPosPaginaCodigo::pcUTF8, "A\xC3\xA7\xC3\xA3oÇç"},
    };
    for (const auto& c : casos) EXPECT_EQ(Hex(ConverterPaginaCodigo("AçãoÇç", c.pc)), Hex(c.saida));
    // FF cannot occur in UTF-8, so the text is taken as already converted and passed through
    // untouched.
    EXPECT_EQ(ConverterPaginaCodigo(std::string("\xFF\x41", 2), TKitPosPaginaCodigo::pc850), std::string("\xFF\x41", 2));
}

TEST(PosPrinter, ImagensDoBlocoBmp) {
    fs::path dir = Pasta("imagens");
    std::ofstream(dir / "logo.bmp", std::ios::binary) << Bmp8x1Preto();
    // A valid image in a folder beside the allowed one, so a refusal cannot be blamed on a missing
    // or broken file.
    fs::path fora = Pasta("fora") / "segredo.bmp";
    std::ofstream(fora, std::ios::binary) << Bmp8x1Preto();

    Impressora imp;
    imp.pp.PastaImagens = dir.string();
    imp.pp.ConfigLogo.KeyCode2 = 0;  // ESC * column images
    // Line spacing is set to 16 dots, then ESC * announces 8 columns (08 00) of 24 dots. One black
    // row gives 80 00 00 per column: the top dot set and the rest blank. A line feed and ESC 2,
    // the default spacing, close the image.
    const std::string coluna = H("1B 33 10 1B 2A 21 08 00 80 00 00 80 00 00 80 00 00 80 00 00 80 00 00 80 00 00 80 00 00 80 00 00 0A 1B 32");
    EXPECT_EQ(Hex(imp.pp.DecodificarTags("<bmp>logo.bmp</bmp>")), Hex(coluna));
    EXPECT_EQ(Hex(imp.pp.DecodificarTags("<bmp>" + (dir / "logo.bmp").string() + "</bmp>")), Hex(coluna));
    // The block takes a file name, rows of '0' and '1', or Base64; all three must give the same
    // bytes.
    EXPECT_EQ(Hex(imp.pp.DecodificarTags("<bmp>11111111</bmp>")), Hex(coluna));
    // Base64 of the same BMP.
    const std::string bmp = Bmp8x1Preto();
    static const char* b64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string enc;
    // Three bytes become four characters. A last group of one byte gives two characters and "==",
    // a group of two gives three and "=".
    for (size_t i = 0; i < bmp.size(); i += 3) {
        uint32_t v = static_cast<uint8_t>(bmp[i]) << 16;
        if (i + 1 < bmp.size()) v |= static_cast<uint8_t>(bmp[i + 1]) << 8;
        if (i + 2 < bmp.size()) v |= static_cast<uint8_t>(bmp[i + 2]);
        enc += b64[(v >> 18) & 63];
        enc += b64[(v >> 12) & 63];
        enc += i + 1 < bmp.size() ? b64[(v >> 6) & 63] : '=';
        enc += i + 2 < bmp.size() ? b64[v & 63] : '=';
    }
    EXPECT_EQ(Hex(imp.pp.DecodificarTags("<bmp>" + enc + "</bmp>")), Hex(coluna));

    // A name with accents, as the printer's code page left it.
    std::ofstream(dir / "pão.bmp", std::ios::binary) << Bmp8x1Preto();
    imp.pp.Ativar();
    // Printed rather than just decoded, because here the name passes through code page conversion
    // and must be turned back before the file is looked up.
    imp.pp.ImprimirLinha("<bmp>pão.bmp</bmp>");
    EXPECT_NE(imp.mem->Escrito.find(coluna), std::string::npos);

    // The limit holds for absolute names and for climbing out with "..", and the message repeats
    // the name as it was written.
    for (const std::string& nome : {fora.string(), std::string("../fora/segredo.bmp"), std::string("/etc/passwd")}) {
        try {
            imp.pp.DecodificarTags("<bmp>" + nome + "</bmp>");
            ADD_FAILURE() << nome;
        } catch (const EPosPrinterException& e) {
            EXPECT_EQ(std::string(e.what()), "Arquivo de imagem fora da pasta de imagens: " + nome);
        }
    }
}

TEST(PosPrinter, ErroNaComposicaoLimpaOBufferENadaSai) {
    fs::path dir = Pasta("vazia");
    Impressora imp;
    imp.pp.PastaImagens = dir.string();
    imp.pp.Ativar();
    imp.pp.Buffer.Add("ITEM 1");
    try {
        imp.pp.Imprimir("<bmp>nao_existe.bmp</bmp>");
        FAIL();
    } catch (const EPosPrinterException& e) {
        EXPECT_EQ(std::string(e.what()), "Arquivo: " + (dir / "nao_existe.bmp").string() + " não encontrado");
    }
    EXPECT_EQ(imp.pp.Buffer.Count(), 0u);
    // Composition finishes before anything is sent, so a failure leaves no half receipt, and the
    // initialisation prefix goes out with the next print instead.
    EXPECT_TRUE(imp.mem->Escrito.empty());
    imp.pp.ImprimirLinha("proximo");
    EXPECT_EQ(imp.mem->Escrito, kIniEpson + "proximo\n");

    // An invalid logo file prints nothing and raises nothing.
    imp.mem->Escrito.clear();
    std::ofstream(dir / "ruim.bmp") << "nao e bmp";
    // Unlike the tag, this call takes a file that is not an image without raising an error.
    imp.pp.ImprimirImagemArquivo((dir / "ruim.bmp").string());
    EXPECT_TRUE(imp.mem->Escrito.empty());
}

TEST(PosPrinter, BufferLimitadoELog) {
    fs::path dir = Pasta("log");
    Impressora imp;
    imp.pp.ArqLOG = (dir / "pos.log").string();
    imp.pp.LinhasBuffer = 2;
    imp.pp.Ativar();
    imp.pp.Buffer.Add("a");
    imp.pp.Buffer.Add("b");
    EXPECT_TRUE(imp.mem->Escrito.empty());
    // The limit is passed by the third line, which triggers the print and goes out with it: with
    // LinhasBuffer at 2, three lines are sent together.
    imp.pp.Buffer.Add("c");
    EXPECT_EQ(imp.mem->Escrito, kIniEpson + "a\nb\nc");
    EXPECT_EQ(imp.pp.Buffer.Count(), 0u);
    std::ifstream f(dir / "pos.log", std::ios::binary);
    std::string log((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("Esvaziando Buffer: 3 linhas"), std::string::npos);
    // Control bytes are logged by name, so the 02 of the code page command reads as [STX].
    EXPECT_NE(log.find("EnviarStringDevice([ESC]2[ESC]t[STX]a[LF]b[LF]c)"), std::string::npos) << log;

    std::vector<std::string> linhas;
    imp.pp.OnGravarLog = [&](const std::string& l, bool& tratado) {
        linhas.push_back(l);
        tratado = true;
    };
    imp.pp.CortarPapel(true);
    EXPECT_EQ(linhas.front(), "CortarPapel(Parcial)");
    // The callback refers to linhas, which is destroyed before imp. Removing it keeps a line
    // logged during imp's destruction from reaching a dead vector.
    imp.pp.OnGravarLog = nullptr;
}
