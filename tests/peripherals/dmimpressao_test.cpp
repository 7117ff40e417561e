/*
 * Checks TDMImpressao from the terminal's row to the bytes on the port. The row picks the printer
 * model, port, columns and feed lines, and a call may name another port for its own printout. The
 * tests either swap in a memory transport or point the port at a temporary file, then compare what
 * was written. Much of the attention goes to what follows a failure: the buffer must be empty and
 * the next printout must go back to the terminal's port. The last test takes the row and the logo
 * path from a database instead of a struct.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

#include "core/Udados.h"
#include "peripherals/image/KitImage.h"
#include "peripherals/posprinter/udmImpressao.Dados.h"
#include "posprinter_support.h"
#include "platform/ui/ModalTesting.h"
#include "support/TestDb.h"

namespace fs = std::filesystem;
using namespace pdv::peripherals;
using namespace pdv::peripherals::teste;
using M = TKitPosPrinterModelo;

namespace {

// Binary mode keeps control bytes as they were written. A file that does not exist gives an empty
// string, so the "text is not there" checks also hold for a port that was never opened.
std::string LerArquivo(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The module reading a row given by the test, printing into memory.
struct Modulo {
    TDMImpressao dm;
    TTerminalImpressora linha;
    std::shared_ptr<pdv::MemoryTransport> mem = std::make_shared<pdv::MemoryTransport>();
    Modulo() {
        // Captures this, so a test may change linha after construction and the next configuration
        // sees it. For the same reason a Modulo must stay where it was built: a copy would keep
        // reading the row of the first object.
        dm.LerTerminal = [this] { return linha; };
        // Put in place before any configuration, because ConfiguraImpressora activates the printer
        // on the port named by the row.
        dm.KitPosPrinter1.Device.UsarTransporte(mem);
        dm.KitPosPrinter1.PausaAposComandoMs = 0;
    }
    void Porta(const std::string& p) {
        linha.Porta = p;
    }
};

}  // namespace

// Kind "2" selects the dialect by model name, with exact case: "EPSON" would match, "Epson" falls
// back to ppTexto. Kind "3" is ppTexto whatever the model says. Ports are lowercased except for a
// path such as /dev/usb/LP0. A missing or unreadable line count ("abc") gives 5 for kind "2",
// while "3" is taken as it stands. Configuring also leaves the printer active.
TEST(DMImpressao, ConfiguracaoPelaLinhaDoTerminal) {
    struct Caso {
        TTerminalImpressora linha;
        M modelo;
        std::string porta;
        int colunas, linhasEntreCupons;
    } casos[] = {
        {{.TipoImpressora = "2", .Modelo = "ELGIN", .Porta = "COM3"}, M::ppEscPosEpson, "com3", 42, 5},
        {{.TipoImpressora = "2", .Modelo = "VOX", .Porta = "COM1", .Colunas = "48", .LinhasEntreCupom = "abc"},
         M::ppEscVox, "com1", 48, 5},
        {{.TipoImpressora = "2", .Modelo = "Epson", .Porta = "TCP:Impressora:9100"}, M::ppTexto, "tcp:impressora:9100", 42, 5},
        {{.TipoImpressora = "2", .Modelo = "JIANG", .Porta = "/dev/usb/LP0", .LinhasEntreCupom = "3"},
         M::ppEscZJiang, "/dev/usb/LP0", 42, 3},
        {{.TipoImpressora = "3", .Modelo = "EPSON", .Porta = "RAW:Balcao"}, M::ppTexto, "raw:balcao", 48, 0},
    };
    for (const auto& c : casos) {
        // A fresh module per case, so that columns or lines set by one row cannot satisfy the
        // next.
        Modulo m;
        m.linha = c.linha;
        m.dm.ConfiguraImpressora();
        EXPECT_EQ(m.dm.KitPosPrinter1.Modelo(), c.modelo) << c.linha.Modelo;
        EXPECT_EQ(m.dm.KitPosPrinter1.Porta(), c.porta);
        EXPECT_EQ(m.dm.KitPosPrinter1.ColunasFonteNormal, c.colunas);
        EXPECT_EQ(m.dm.KitPosPrinter1.LinhasEntreCupons, c.linhasEntreCupons);
        EXPECT_TRUE(m.dm.KitPosPrinter1.Ativo());
    }
    // Kind "1": nothing configured, so no port.
    Modulo m;
    m.linha.TipoImpressora = "1";
    try {
        m.dm.ConfiguraImpressora();
        // FAIL returns from the test instead of throwing, so the catch below cannot hide a missing
        // exception.
        FAIL();
    } catch (const pdv::EKitDeviceException& e) {
        EXPECT_STREQ(e.what(), "Porta não definida");
    }
}

TEST(DMImpressao, TextoVaiParaAPortaDoChamador) {
    Modulo m;
    m.linha = {.TipoImpressora = "2", .Modelo = "EPSON", .Porta = "COM2", .L1 = "1", .L2 = "0"};
    // A port given by the caller keeps its case ("TCP:cozinha:9100"), unlike the one from the row,
    // which comes back below as "com2".
    m.dm.ConfiguraImpressora("TCP:cozinha:9100");
    m.dm.ImprimeTexto("COZINHA\n1 X-BURGUER");
    EXPECT_EQ(m.dm.KitPosPrinter1.Porta(), "TCP:cozinha:9100");
    // Line spacing (1B 32) and code page (1B 74 02) come before the text. With CortaPapel left
    // alone, no cut is added after it.
    EXPECT_EQ(m.mem->Escrito, H("1B 32 1B 74 02 'COZINHA' 0A '1' 20 'X-BURGUER'"));
    // The next printout without a port goes back to the terminal's.
    m.dm.ImprimeTexto("CUPOM");
    EXPECT_EQ(m.dm.KitPosPrinter1.Porta(), "com2");

    // Plain printer on a named port: alignment and rules still give their
    // text, font tags nothing, a cut only its line feeds.
    Modulo texto;
    texto.linha = {.TipoImpressora = "3", .Porta = "RAW:balcao"};
    // These two values must survive the printout, as the expected text is laid out with them.
    texto.dm.KitPosPrinter1.ColunasFonteNormal = 8;
    texto.dm.KitPosPrinter1.LinhasEntreCupons = 1;
    texto.dm.ImprimeTexto("<ce>OI</ce>\n</linha_simples>\n<n>X</n></corte_total>");
    // "OI" in 8 columns leaves 6, three spaces on each side; the rule fills all 8. The one feed
    // line of the cut is a space and a line feed, hence "X \n".
    EXPECT_EQ(texto.mem->Escrito, "   OI   \n--------\nX \n");
}

// A printout on another port (bar, kitchen) that fails before or while it
// prints gives the port back: the next printout without a port (the card
// voucher) goes to the terminal's, with nothing of the failed one.
TEST(DMImpressao, PortaDeOutraImpressaoVoltaAoTerminalMesmoNaFalha) {
    // The process id keeps parallel runs apart, and the directory is emptied first in case an
    // earlier run left files under the same id.
    const fs::path dir = fs::temp_directory_path() / ("pdv-portas-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string caixa = (dir / "caixa.prn").string(), bar = (dir / "bar.prn").string();
    struct Caso {
        const char* nome;
        std::string porta;
        // Runs once the other port has been taken. It is empty for the first case, where the
        // missing directory "nao" is meant to stop the port from opening at all.
        std::function<void(TDMImpressao&)> falha;
    } casos[] = {
        {"porta do bar não abre", "FILE:" + (dir / "nao" / "existe.prn").string(), [](TDMImpressao&) {}},
        {"falha ao imprimir no bar", "FILE:" + bar,
         [](TDMImpressao& dm) {
             dm.ImprimeLogo();
             dm.ImprimeTexto("PEDIDO BAR\n<bmp>falta.bmp</bmp>");
         }},
        {"logo no buffer, texto não enviado", "FILE:" + bar,
         [](TDMImpressao& dm) {
             dm.KitPosPrinter1.ImprimirLinha("LOGO DO BAR");
             throw std::runtime_error("interrompido");
         }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        fs::remove(caixa);
        fs::remove(bar);
        TDMImpressao dm;
        dm.KitPosPrinter1.PausaAposComandoMs = 0;
        // This folder is not created, so falta.bmp cannot be found and the image tag fails after
        // "PEDIDO BAR" has been read.
        dm.KitPosPrinter1.PastaImagens = (dir / "imagens").string();
        dm.LerTerminal = [&] {
            return TTerminalImpressora{.TipoImpressora = "2", .Modelo = "EPSON", .Porta = "FILE:" + caixa};
        };
        try {
            // Must live inside the try block: its destructor gives the port back during unwinding,
            // before the handler and the next printout run. The third case leaves text in the
            // buffer at that moment.
            PortaDaImpressao naPorta(dm, c.porta);
            c.falha(dm);
        } catch (const std::exception&) {
        }
        dm.ImprimeTexto("VIA TEF");
        // Ends the output before the files are read back.
        dm.KitPosPrinter1.Desativar();
        EXPECT_NE(LerArquivo(caixa).find("VIA TEF"), std::string::npos);
        // Both bar texts, "PEDIDO BAR" and "LOGO DO BAR", contain this word, so one search covers
        // every case.
        EXPECT_EQ(LerArquivo(caixa).find("BAR"), std::string::npos);
        EXPECT_EQ(LerArquivo(bar).find("VIA TEF"), std::string::npos);
    }
    // The ticket that printed on the bar's port leaves it all the same.
    fs::remove(caixa);
    fs::remove(bar);
    TDMImpressao dm;
    dm.KitPosPrinter1.PausaAposComandoMs = 0;
    dm.LerTerminal = [&] { return TTerminalImpressora{.TipoImpressora = "2", .Modelo = "EPSON", .Porta = "FILE:" + caixa}; };
    {
        PortaDaImpressao naPorta(dm, "FILE:" + bar);
        dm.ImprimeTexto("PEDIDO BAR");
    }
    // Leaving the scope deactivates the printer and does not reopen the terminal's port; the next
    // ImprimeTexto does that from the row.
    EXPECT_FALSE(dm.KitPosPrinter1.Ativo());
    dm.ImprimeTexto("VIA TEF");
    dm.KitPosPrinter1.Desativar();
    EXPECT_NE(LerArquivo(bar).find("PEDIDO BAR"), std::string::npos);
    EXPECT_EQ(LerArquivo(bar).find("VIA TEF"), std::string::npos);
    EXPECT_NE(LerArquivo(caixa).find("VIA TEF"), std::string::npos);
    fs::remove_all(dir);
}

// The first line is valid and the image after it is missing. Sending "ITEM 1" alone would leave
// half a receipt on paper, and keeping it buffered would put it at the top of the next one.
TEST(DMImpressao, FalhaNaoDeixaMeioCupomNoBuffer) {
    Modulo m;
    m.linha = {.TipoImpressora = "2", .Modelo = "EPSON", .Porta = "COM2"};
    m.dm.KitPosPrinter1.PastaImagens = "/nao/existe";
    EXPECT_THROW(m.dm.ImprimeTexto("ITEM 1\n<bmp>falta.bmp</bmp>"), EPosPrinterException);
    EXPECT_EQ(m.dm.KitPosPrinter1.Buffer.Count(), 0u);
    EXPECT_TRUE(m.mem->Escrito.empty());
    // CortaPapel off: the module adds its own partial cut.
    m.dm.KitPosPrinter1.CortaPapel = false;
    m.dm.ImprimeTexto("A");
    // The same module prints again after the failure: no "ITEM 1" before the "A", and 1D 56 01 at
    // the end is the partial cut.
    EXPECT_EQ(m.mem->Escrito, H("1B 32 1B 74 02 'A' 1D 56 01"));
    // The test page never raises, even without a port.
    Modulo sem;
    // The same row makes ConfiguraImpressora throw in the first test; here the exception has to
    // stay inside TestaImpressora.
    sem.linha.TipoImpressora = "1";
    EXPECT_NO_THROW(sem.dm.TestaImpressora());
}

class DMImpressaoBanco : public pdv::test::DadosFixture {};

TEST_F(DMImpressaoBanco, ImprimeTextoELogoNaPortaDoTerminal) {
    const fs::path dir = fs::path(dbPath.toStdString()).parent_path() / "impressao";
    fs::create_directories(dir);
    // The mixed case matters: if the port's path were lowercased like "COM3", the output would
    // land in another file on a case-sensitive system.
    const fs::path saida = dir / "Cupom.prn";
    const fs::path logo = dir / "Logo.bmp";
    {
        TKitBitmap b;
        b.BitsPorPixel = 1;
        // Eight pixels of value 0, which print as black: the expected logo has the top dot set in
        // all eight columns.
        b.SetSize(8, 1, 0);
        // The temporary stream closes at the end of the statement, so the bitmap is complete on
        // disk before ImprimeLogo reads it.
        std::ofstream(logo, std::ios::binary) << BitmapParaBMP1(b);
    }
    TDMImpressao dm;
    dm.KitPosPrinter1.PausaAposComandoMs = 0;
    // The rows are inserted after this link, so the module has to read them when it configures,
    // not when it is linked. NOME must match dados->nometerminal for the row to be found.
    LigarAoBanco(dm, *dados);
    dados->Conexao.execute(QStringLiteral("insert into VENDAS_TERMINAIS (NOME, TIPOIMPRESSORA, MODELO, PORTA, VELOCIDADE, COLUNAS, "
                              "LINHAS_ENTRE_CUPOM, ESPACO_ENTRE_LINHAS, L1, L2, L3, L4) "
                              "values (:n, '2', 'EPSON', :p, 115200, 40, '2', '0', 1, 0, 1, 1)"),
               {{QStringLiteral("n"), dados->nometerminal}, {QStringLiteral("p"), QString::fromStdString("FILE:" + saida.string())}});
    dados->Conexao.execute(QStringLiteral("insert into VENDAS_PARAMETROS (EMPRESA, LOGOMARCA) values (:e, :l)"),
               {{QStringLiteral("e"), dados->idEmpresa}, {QStringLiteral("l"), QString::fromStdString(logo.string())}});

    dm.ConfiguraImpressora();
    EXPECT_EQ(dm.KitPosPrinter1.ColunasFonteNormal, 40);
    EXPECT_EQ(dm.KitPosPrinter1.Device.Serial.Baud, 115200);
    dm.ImprimeLogo();
    // EscaparTags makes "<PÃO>" print as text instead of being taken for a tag.
    dm.ImprimeTexto("<ce>" + EscaparTags("PADARIA <PÃO>") + "</ce>\n</corte_total>");
    dm.KitPosPrinter1.Desativar();

    const std::string coluna = [] {
        std::string c;
        // The length is explicit because the literal holds zero bytes. A column of the 24-dot band
        // takes three bytes, so 8 columns give 24.
        for (int i = 0; i < 8; ++i) c += std::string("\x80\x00\x00", 3);
        return c;
    }();
    const std::string bytes = LerArquivo(saida);
    // Two printouts, each with its own spacing and code page. The text has 13 characters in 40
    // columns, so 27 spaces split into 13 left and 14 right. "Ã" is C7 in the selected code page.
    // LINHAS_ENTRE_CUPOM "2" gives the two "20 0A" before the full cut.
    EXPECT_EQ(Hex(bytes), Hex(H("1B 32 1B 74 02 1B 61 01 0A 1B 33 10 1B 2A 21 08 00") + coluna +
                              H("0A 1B 32") + H("1B 32 1B 74 02") + std::string(13, ' ') + "PADARIA <P\xC7O>" +
                              std::string(14, ' ') + "\n" + H("20 0A 20 0A 1D 56 00")));
}
