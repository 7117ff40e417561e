// Cheque layouts, the cheque page on the Epson dialect and the wait for a
// cheque against a printer that answers its status queries.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "peripherals/posprinter/KitPosCheque.h"
#include "posprinter_support.h"
#include "support/PseudoTerminal.h"

namespace fs = std::filesystem;
using namespace pdv::peripherals;
using namespace pdv::peripherals::teste;
using M = TKitPosPrinterModelo;

namespace {

// Writes a layout file and returns its path. Binary mode keeps the line ends as given, and the
// temporary stream closes at the end of its statement, so the file is complete before anyone loads
// it.
std::string Arquivo(const std::string& nome, const std::string& conteudo) {
    fs::path p = fs::path(PDV_TEST_BINARY_DIR) / "cheque_tmp" / nome;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << conteudo;
    return p.string();
}

// Turns the outcome of a call into text, so that a test can compare the exact message. A call that
// does not throw gives "(sem erro)", which no expected error may equal.
std::string Erro(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(sem erro)";
}

// The parse result is dereferenced unchecked, so the text must be a valid amount with a dot for
// decimals.
pdv::Currency Reais(const char* texto) { return *pdv::Currency::parse(texto); }

// An Epson printer with a cheque station and MICR reader on a readable
// port. slip: answer of DLE EOT 5 (bit 3 waiting for a slip, bit 5 clear
// at top of form); the n-th poll can change it.
struct ImpressoraCheque : Impressora {
    // Counts only the DLE EOT 5 queries; its value before the increment is the argument of slip,
    // so the first poll is number 0.
    int polls = 0;
    // The last slip answer, repeated for DLE EOT 8 so that asking about the MICR neither counts as
    // a poll nor moves the cheque.
    uint8_t ultimo = 0;
    std::function<uint8_t(int)> slip = [](int) { return 0x00; };
    std::string cmc7;
    std::vector<std::string> log;
    explicit ImpressoraCheque(const std::string& porta = "COM1") : Impressora(M::ppEscPosEpson, porta) {
        // The exact commands are tested before the two prefixes. With the prefix tests first, "1D
        // 49 32" would get the generic 'X' reply and the slip queries would get the fixed 12.
        mem->Responder = [this](const std::string& cmd) -> std::string {
            if (cmd == H("1D 49 32")) return H("08");
            // DLE EOT 5 (slip) and 8 (MICR) report the same station.
            if (cmd == H("10 04 05")) return std::string(1, static_cast<char>(ultimo = slip(polls++)));
            if (cmd == H("10 04 08 01")) return std::string(1, static_cast<char>(ultimo));
            if (cmd.rfind(H("10 04"), 0) == 0) return H("12");
            if (cmd.rfind(H("1D 49"), 0) == 0) return H("'X' 00");
            if (cmd == H("1C 62")) return cmc7;
            return {};
        };
        // Waiting costs no real time; a test that measures the wait puts its own counter here.
        pp.Dormir = [](int) {};
        pp.OnGravarLog = [this](const std::string& l, bool& tratado) {
            log.push_back(l);
            tratado = true;
        };
        pp.Cheques().SetFileName("");
        // Activation comes last, so the replies, the sleep hook and the log are in place for
        // whatever it sends.
        pp.Ativar();
    }
    // Both hooks hold this object's address and use its members, which are destroyed before the
    // base part that owns the printer.
    ~ImpressoraCheque() {
        pp.OnGravarLog = nullptr;  // the log dies before the printer
        mem->Responder = nullptr;
    }
    // Matches a whole line, including the leading spaces that some log lines have.
    bool Logou(const std::string& linha) const { return std::find(log.begin(), log.end(), linha) != log.end(); }
};

// An Epson printer with a cheque station on a pseudo-terminal: it answers
// the identification (GS I 2: cheque and MICR) and real-time status queries
// (DLE EOT); the slip sensor reports "waiting" for the first polls given,
// then the cheque at the top of form (never, with -1).
class ChequeSerial {
public:
    explicit ChequeSerial(int pollsAguardando) : aguardando_(pollsAguardando) {
        linha_.Iniciar([this](std::string& p) { return Responder(p); });
    }
    const std::string& Escravo() const { return linha_.Escravo(); }
    // The pause lets bytes still on their way through the terminal arrive before the copy is
    // taken.
    std::string Recebido() {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return linha_.Recebido();
    }

private:
    // Answers the earliest request in the bytes received so far. When one of the two is absent,
    // npos is the largest value, so min still picks the other.
    std::string Responder(std::string& p) {
        size_t q = std::min(p.find("\x10\x04"), p.find("\x1D\x49"));
        // A request whose parameter byte has not arrived stays in the buffer: with only 10 04
        // received, q + 2 is 2 and the size is 2, so nothing is answered yet.
        if (q == std::string::npos || q + 2 >= p.size()) return {};
        const bool status = p[q] == '\x10';
        const unsigned char n = static_cast<unsigned char>(p[q + 2]);
        // Drops the request and any print data before it. The extra 01 of DLE EOT 8 stays behind
        // and goes with the next request.
        p.erase(0, q + 3);
        // The length is given because the reply ends in a zero byte, at which a plain literal
        // would stop.
        if (!status) return n == '2' ? std::string("\x08") : std::string("X\0", 2);
        if (n == 5) {
            ++polls_;
            // With aguardando_ = 3, polls 1 to 3 answer 0x28 (bits 3 and 5 set) and the fourth
            // answers 0x00. A negative value never leaves 0x28.
            slip_ = aguardando_ < 0 || polls_ <= aguardando_ ? 0x28 : 0x00;
        }
        if (n == 5 || n == 8) return std::string(1, static_cast<char>(slip_));
        return "\x12";
    }
    int aguardando_;
    int polls_ = 0;
    uint8_t slip_ = 0;
    // Declared last and so destroyed first, while the counters its callback uses still exist.
    pdv::teste::PseudoTerminal linha_;
};

}  // namespace

TEST(ChequeLayout, ConteudoDoProgramaENaOrdemDasSecoes) {
    TKitPosCheques c;
    c.SetFileName("");
    c.Load();
    ASSERT_EQ(c.Count(), 9u);
    const int esperado[] = {1, 33, 104, 237, 341, 389, 399, 748, 756};
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(c[i].CodBanco, esperado[i]);
    EXPECT_EQ(c.Dimensao.X, 154);
    EXPECT_EQ(c.Dimensao.Y, 93);
    EXPECT_EQ(c.BancoPadrao, 341);
    const TKitPosCheque* itau = c.FindPosCheque(341, false);
    ASSERT_TRUE(itau);
    EXPECT_EQ(itau->Nome, "ITAU UNIBANCO");
    EXPECT_EQ(itau->Valor.X, 45);
    EXPECT_EQ(itau->Valor.Y, 67);
    EXPECT_EQ(itau->Complemento.Y, 10);
    // Without the fallback an unknown bank gives null; with it the layout of BancoPadrao comes
    // back, here the very same object as bank 341.
    EXPECT_EQ(c.FindPosCheque(999, false), nullptr);
    EXPECT_EQ(c.FindPosCheque(999, true), itau);
}

TEST(ChequeLayout, ArquivosDeLayout) {
    struct Caso {
        const char* nome;
        const char* ini;
        int dimX, dimY, padrao;
        std::vector<int> bancos;
        const char* primeiroNome;
    };
    // Sections whose name is not a number above zero are dropped, and the rest keep the file's
    // order: [756] then [001] gives 756, 1. A default that is missing or names no loaded bank
    // becomes the first one, as 5 becomes 9. With no bank left, a single layout with code 0 named
    // PADRAO stands in.
    const Caso casos[] = {
        {"sem_dimensao", "[Cheque]\nBancoPadrao=2\n[2]\nNome=B2\nValor=10,20\n", 0, 0, 2, {2}, "B2"},
        {"secao_invalida", "; x\n[Cheque]\nDimensao=100,50\n[abc]\nNome=X\n[0]\nNome=Z\n[-3]\n[756]\nNome=S\n[001]\nNome=BB\n",
         100, 50, 756, {756, 1}, "S"},
        {"padrao_ausente", "[Cheque]\nDimensao=1,2\nBancoPadrao=5\n[9]\nNome=N\n", 1, 2, 9, {9}, "N"},
        {"sem_bancos", "[Cheque]\nDimensao=154,93\nBancoPadrao=341\n", 154, 93, 0, {0}, "PADRAO"},
        {"vazio", "", 0, 0, 0, {0}, "PADRAO"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        TKitPosCheques c;
        c.SetFileName(Arquivo(std::string(k.nome) + ".ini", k.ini));
        c.Load();
        EXPECT_EQ(c.Dimensao.X, k.dimX);
        EXPECT_EQ(c.Dimensao.Y, k.dimY);
        EXPECT_EQ(c.BancoPadrao, k.padrao);
        std::vector<int> bancos;
        for (size_t i = 0; i < c.Count(); ++i) bancos.push_back(c[i].CodBanco);
        EXPECT_EQ(bancos, k.bancos);
        EXPECT_EQ(c[0].Nome, k.primeiroNome);
    }
    TKitPosCheques c;
    // A missing file is refused when its name is set, before any Load; the unknown resource below
    // fails only in Load.
    EXPECT_EQ(Erro([&] { c.SetFileName("/nao/existe/KitPosCheque.ini"); }),
              "Arquivo: /nao/existe/KitPosCheque.ini não encontrado");
    c.SetFileName("");
    c.ResourceName = "Outro";
    EXPECT_EQ(Erro([&] { c.Load(); }), "Erro ao carregar Posições de Cheques");
}

// The text is split at the first comma and each half is read alone, becoming 0 if it is not a
// whole number that fits. So "5,6,7" gives Y = 0, because "6,7" is no number, and "99999999999,1"
// loses only its X.
TEST(ChequeLayout, Pontos) {
    struct Caso {
        const char* texto;
        int x, y;
    } casos[] = {{"45,67", 45, 67}, {" 45 , 67 ", 45, 67}, {"45", 45, 0}, {"a,7", 0, 7}, {"", 0, 0},
                 {"5,6,7", 5, 0}, {"99999999999,1", 0, 1}, {",", 0, 0}};
    for (const auto& k : casos) {
        TPoint p = LerPontoCheque(k.texto);
        EXPECT_EQ(p.X, k.x) << k.texto;
        EXPECT_EQ(p.Y, k.y) << k.texto;
    }
}

// The cases cover where "e" goes: 1500 is "mil e quinhentos" but 1234 is "mil duzentos e trinta e
// quatro". Round millions take "de reais", and half a cent rounds up to one in both forms.
TEST(ChequeValor, NumeroEPorExtenso) {
    struct Caso {
        const char* valor;
        const char* numero;
        const char* extenso;
    } casos[] = {
        {"1234.5", "1.234,50", "mil duzentos e trinta e quatro reais e cinquenta centavos"},
        {"1", "1,00", "um real"},
        {"0.01", "0,01", "um centavo"},
        {"0.99", "0,99", "noventa e nove centavos"},
        {"100", "100,00", "cem reais"},
        {"101.10", "101,10", "cento e um reais e dez centavos"},
        {"1000", "1.000,00", "mil reais"},
        {"1500", "1.500,00", "mil e quinhentos reais"},
        {"2013", "2.013,00", "dois mil e treze reais"},
        {"1000000", "1.000.000,00", "um milhão de reais"},
        {"2500000", "2.500.000,00", "dois milhões e quinhentos mil reais"},
        {"1234567.89", "1.234.567,89",
         "um milhão duzentos e trinta e quatro mil quinhentos e sessenta e sete reais e oitenta e nove centavos"},
        {"0.005", "0,01", "um centavo"},
        {"0", "0,00", "zero reais"},
    };
    for (const auto& k : casos) {
        EXPECT_EQ(ValorCheque(Reais(k.valor)), k.numero) << k.valor;
        EXPECT_EQ(ValorPorExtenso(Reais(k.valor)), k.extenso) << k.valor;
    }
    EXPECT_EQ(NomeMes(3), "Março");
    EXPECT_EQ(NomeMes(13), "");
}

// The bank is the first three digits after "<", accepted only if that first field is well formed:
// one digit short or a letter among them gives no bank, not a wrong one.
TEST(ChequeValor, BancoDoCMC7) {
    EXPECT_EQ(BancoDoCMC7("<23712345<0180000015>123456789012:"), 237);
    EXPECT_EQ(BancoDoCMC7("<2371234<0180000015>123456789012:"), std::nullopt);
    EXPECT_EQ(BancoDoCMC7("<2X712345<0180000015>123456789012:"), std::nullopt);
    EXPECT_EQ(BancoDoCMC7(""), std::nullopt);
}

TEST(ChequeImpressao, PaginaDoChequeEpson) {
    ImpressoraCheque imp;
    imp.pp.Cheques().Load();
    // Bank 341, Valor (45,67) on a 154 x 93 cheque: X 615 (67 02), Y 161 (A1 00).
    EXPECT_EQ(imp.pp.TextoPosicaoCheque({45, 67}, "#1,00#"), H("1B 24 67 02 1D 24 A1 00 '#1,00#' 0A"));
    // Past the cheque's edge the position stops at one unit.
    EXPECT_EQ(imp.pp.TextoPosicaoCheque({500, 500}, "x"), H("1B 24 05 00 1D 24 06 00 'x' 0A"));

    // Clears what activation and the calls above sent, so the searches below see only this cheque.
    imp.mem->Escrito.clear();
    imp.pp.ImprimirCheque(999, Reais("1234.5"), pdv::EncodeDateTime(2026, 3, 9), "</corte>Fulano", "São Paulo",
                          "Obs", false, 0);
    const std::string& w = imp.mem->Escrito;
    const std::string carrega = imp.pp.PosPrinter().ComandoCarregaCheque(false, 0);
    const size_t p = w.find(carrega);
    ASSERT_NE(p, std::string::npos);
    // The page is what follows the load command, so the prefix check below also proves that
    // nothing comes between the two.
    std::string pagina = w.substr(p + carrega.size());
    // Page mode on, bottom-to-top, area 540 x 858 at the origin.
    EXPECT_EQ(pagina.rfind(H("1B 4C 1B 54 01"), 0), 0u) << Hex(pagina);
    // The four zero bytes are the origin; 1C 02 is 2 x 256 + 28 = 540 and 5A 03 is 3 x 256 + 90 =
    // 858.
    EXPECT_NE(pagina.find(H("1B 57 00 00 00 00 1C 02 5A 03")), std::string::npos) << Hex(pagina);
    EXPECT_NE(pagina.find(H("1B 24 67 02 1D 24 A1 00 '#1.234,50#' 0A")), std::string::npos) << Hex(pagina);
    EXPECT_NE(pagina.find("#mil duzentos e trinta e quatro reais e cinquenta centavos#"), std::string::npos);
    // The tag inside the payee's name must come out as plain text, not act as a cut command.
    EXPECT_NE(pagina.find("</corte>Fulano\n"), std::string::npos) << Hex(pagina);
    EXPECT_NE(pagina.find(std::string("S\xC6o Paulo")), std::string::npos) << Hex(pagina);  // code page 850
    EXPECT_NE(pagina.find("09\n"), std::string::npos);
    EXPECT_NE(pagina.find("Mar\x87o\n"), std::string::npos);
    EXPECT_NE(pagina.find("2026\n"), std::string::npos);
    // ESC FF prints the page, ESC S returns to standard mode and a final FF follows; nothing may
    // come after them.
    EXPECT_EQ(pagina.substr(pagina.size() - 5), H("1B 0C 1B 53 0C")) << Hex(pagina);
    EXPECT_TRUE(imp.Logou("   Banco 999 nao encontrado, usando Banco: 341"));
    EXPECT_TRUE(imp.Logou("ImprimirCheque( 999, 1.234,50, 09/03/2026, </corte>Fulano, São Paulo, Obs, NaoLerCMC7, 0 )"));
}

TEST(ChequeImpressao, EsperaPeloCheque) {
    // Waiting for the slip for three polls, then at the top of form.
    ImpressoraCheque imp;
    imp.slip = [](int n) -> uint8_t { return n < 3 ? 0x28 : 0x00; };
    std::vector<TKitPosOperacaoCheque> etapas;
    imp.pp.OnAguardarCheque = [&](TKitPosPrinterStatus, TKitPosOperacaoCheque op, bool&) {
        // The sleep steps are left out, since their number depends on how the wait is divided up.
        if (op != TKitPosOperacaoCheque::agcSleep) etapas.push_back(op);
    };
    imp.pp.ImprimirTextoCheque(10, 20, "Texto", true, 5);
    EXPECT_NE(imp.mem->Escrito.find("Texto\n"), std::string::npos);
    using O = TKitPosOperacaoCheque;
    // Polls 0 to 2 report waiting, one agcImpressao each; poll 3 finds the cheque and ends the
    // wait with agcConcluido.
    EXPECT_EQ(etapas, (std::vector<O>{O::agcImpressao, O::agcImpressao, O::agcImpressao, O::agcConcluido}));

    // Never positioned: the wait ends after SegundosEspera with the cheque ejected.
    ImpressoraCheque nunca;
    nunca.slip = [](int) -> uint8_t { return 0x28; };
    int dormido = 0;
    // Adds up the pauses requested without sleeping, so a limit of 2 seconds must show as exactly
    // 2000 ms.
    nunca.pp.Dormir = [&](int ms) { dormido += ms; };
    const std::string eject = nunca.pp.PosPrinter().ComandoEjetarCheque();
    nunca.mem->Escrito.clear();
    EXPECT_EQ(Erro([&] { nunca.pp.ImprimirTextoCheque(10, 20, "Texto", true, 2); }), "Cheque não posicionado");
    EXPECT_EQ(dormido, 2000);
    EXPECT_NE(nunca.mem->Escrito.find(eject), std::string::npos);
    EXPECT_EQ(nunca.mem->Escrito.find("Texto"), std::string::npos);
    EXPECT_TRUE(nunca.Logou("EjetarCheque"));

    // The handler may cancel: ejected, nothing printed.
    ImpressoraCheque cancela;
    cancela.slip = [](int) -> uint8_t { return 0x28; };
    cancela.pp.OnAguardarCheque = [&](TKitPosPrinterStatus, TKitPosOperacaoCheque op, bool& c) {
        // Cancelling raises the same error as running out of time, so the message does not tell
        // the two apart.
        if (op == TKitPosOperacaoCheque::agcSleep) c = true;
    };
    EXPECT_EQ(Erro([&] { cancela.pp.ImprimirTextoCheque(1, 1, "Texto", true, 0); }), "Cheque não posicionado");
    EXPECT_EQ(cancela.mem->Escrito.find("Texto"), std::string::npos);
}

TEST(ChequeImpressao, CMC7DeOutroBancoTrocaOLayout) {
    ImpressoraCheque imp;
    imp.slip = [](int n) -> uint8_t { return n < 1 ? 0x28 : 0x00; };
    // The zero byte is added as a string of its own because a literal would end at it. The leading
    // "_@" and this byte surround the line and must be gone from LeituraCheque.
    imp.cmc7 = "_@<23712345<0180000015>123456789012:" + std::string(1, '\0');
    imp.pp.ImprimirCheque(341, Reais("10"), pdv::EncodeDateTime(2026, 1, 2), "A", "B", "C", true, 10);
    EXPECT_TRUE(imp.Logou("   Usando CodBanco 237, lido do CMC7"));
    // Bradesco Valor (46,67): X 610 (62 02), Y 161.
    EXPECT_NE(imp.mem->Escrito.find(H("1B 24 62 02 1D 24 A1 00 '#10,00#'")), std::string::npos);
    EXPECT_EQ(imp.pp.PosPrinter().LeituraCheque(), "<23712345<0180000015>123456789012:");
}

TEST(ChequeImpressao, PortaDeSpoolerImprimeSemEsperar) {
    ImpressoraCheque imp("RAW:Cheques");
    // Verification and a 10 second wait are requested below, yet this port gives no answers, so
    // the handler must not run and no slip status may be asked.
    imp.pp.OnAguardarCheque = [](TKitPosPrinterStatus, TKitPosOperacaoCheque, bool&) { FAIL() << "esperou"; };
    imp.pp.ImprimirCheque(1, Reais("5"), pdv::EncodeDateTime(2026, 1, 2), "A", "B", "C", true, 10);
    EXPECT_NE(imp.mem->Escrito.find("#5,00#"), std::string::npos);
    EXPECT_EQ(imp.polls, 0);
    EXPECT_EQ(Erro([&] { imp.pp.LerCMC7(true, 0); }), "Leitura de Informações não disponível na porta: dtRawPrinter");
}

TEST(ChequeImpressao, Falhas) {
    ImpressoraCheque imp;
    // Replaces the replies after activation: identification 00 reports neither a cheque station
    // nor a MICR reader, so each call must refuse with its own message.
    imp.mem->Responder = [](const std::string& cmd) -> std::string {
        if (cmd == H("1D 49 32")) return H("00");
        if (cmd.rfind(H("1D 49"), 0) == 0) return H("'X' 00");
        return H("12");
    };
    EXPECT_EQ(Erro([&] {
                  imp.pp.ImprimirCheque(1, Reais("5"), pdv::EncodeDateTime(2026, 1, 2), "A", "B", "C", false, 0);
              }),
              "Sem Impressora de Cheques");
    EXPECT_EQ(Erro([&] { imp.pp.ImprimirTextoCheque(1, 1, "x", false, 0); }), "Sem Impressora de Cheques");
    EXPECT_EQ(Erro([&] { imp.pp.LerCMC7(false, 0); }), "Sem leitor MICR");
}

TEST(ChequeImpressao, EsperaNumaImpressoraSerial) {
    struct Caso {
        const char* nome;
        int pollsAguardando;
        bool imprime;
    } casos[] = {{"posicionado apos tres leituras", 3, true}, {"nunca posicionado", -1, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ChequeSerial impressora(c.pollsAguardando);
        // COM9 leads to the pseudo-terminal, so the printer runs its real serial code against the
        // simulated station.
        pdv::TKitDevice::MapearPortaSerial("COM9", impressora.Escravo());
        TKitPosPrinter pp;
        pp.SetModelo(M::ppEscPosEpson);
        pp.SetPorta("COM9");
        pp.Device.Serial.Baud = 115200;
        pp.Device.TimeOut = 100;
        pp.PausaAposComandoMs = 0;
        pp.Dormir = [](int) {};
        pp.Cheques().SetFileName("");
        pp.Ativar();
        const std::string eject = pp.PosPrinter().ComandoEjetarCheque();
        // In the first case the fourth poll finds the cheque within the 3 seconds; in the second
        // the limit has to end the wait.
        const std::string erro = Erro([&] { pp.ImprimirTextoCheque(45, 67, "PAGUE-SE", true, 3); });
        const std::string r = impressora.Recebido();
        if (c.imprime) {
            EXPECT_EQ(erro, "(sem erro)");
            EXPECT_NE(r.find(H("1B 24 67 02 1D 24 A1 00 'PAGUE-SE' 0A")), std::string::npos) << Hex(r);
            // A printed cheque sends no separate eject command; only the failed wait does.
            EXPECT_EQ(r.find(eject), std::string::npos);
        } else {
            EXPECT_EQ(erro, "Cheque não posicionado");
            EXPECT_EQ(r.find("PAGUE-SE"), std::string::npos);
            EXPECT_NE(r.find(eject), std::string::npos) << Hex(r);
        }
        // Closes the port while the simulated printer still exists.
        pp.Desativar();
    }
    // The port map is shared by the whole process, so it is cleared to keep COM9 from leading
    // later tests to a closed terminal.
    pdv::TKitDevice::LimparMapaSerial();
}
