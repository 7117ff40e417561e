#include <gtest/gtest.h>

#include <map>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/device/KitDevice.h"

namespace fs = std::filesystem;
using namespace pdv;

namespace {

// Binary mode and a whole-buffer copy keep zero bytes intact. A file that can't be opened reads as
// an empty string, so a missing output shows up as a failed comparison.
std::string LerArquivo(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Wipes what an earlier run left, since a device that appends to its file would otherwise add to
// old bytes.
fs::path PastaTeste(const std::string& nome) {
    fs::path p = fs::path(PDV_TEST_BINARY_DIR) / "device_tmp" / nome;
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// A loopback listener that keeps what a client sends and answers each
// received chunk with `resposta`.
class Escuta {
public:
    explicit Escuta(std::string resposta = {}) : resposta_(std::move(resposta)) {
        // The port in the address stays 0, so the kernel picks a free one and getsockname reads it
        // back. Tests can then run side by side without agreeing on a number.
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        porta_ = ntohs(a.sin_port);
        ::listen(fd_, 1);
        // Started last, once the socket is listening: a client may connect as soon as the
        // constructor returns.
        t_ = std::thread([this] { Rodar(); });
    }
    ~Escuta() {
        // The flag must be set before the join. The thread polls in 20 ms slices and looks at it
        // between them, so it ends even if no client ever connected. The socket is closed only
        // after the thread is done with it.
        parar_ = true;
        t_.join();
        ::close(fd_);
    }
    int Porta() const { return porta_; }
    // Waits up to 200 x 10 ms, about 2 s, for the connection to end. Deactivate the client first,
    // because the flag waited on is set only after the client closes or a read fails.
    std::string Recebido() {
        for (int i = 0; i < 200 && !fim_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return recebido_;
    }

private:
    void Rodar() {
        pollfd p{fd_, POLLIN, 0};
        // A poll result of 0 means the slice ran out with nobody connecting, so the loop goes
        // round and checks for the stop request again.
        while (!parar_ && ::poll(&p, 1, 20) == 0) {
        }
        if (parar_) return;
        int c = ::accept(fd_, nullptr, nullptr);
        char buf[4096];
        for (;;) {
            pollfd q{c, POLLIN, 0};
            if (::poll(&q, 1, 20) == 0) {
                if (parar_) break;
                continue;
            }
            ssize_t n = ::read(c, buf, sizeof buf);
            // Zero is the client closing its side, a negative value an error; both end the
            // conversation.
            if (n <= 0) break;
            recebido_.append(buf, static_cast<size_t>(n));
            if (!resposta_.empty()) (void)!::write(c, resposta_.data(), resposta_.size());
        }
        ::close(c);
        // Set after the last append, so a reader that sees it true also sees all the received
        // bytes.
        fim_ = true;
    }
    std::string resposta_;
    int fd_ = -1, porta_ = 0;
    std::thread t_;
    std::atomic<bool> parar_{false}, fim_{false};
    std::string recebido_;
};

}  // namespace

TEST(KitDevice, TipoDaPortaPeloNome) {
    struct Caso {
        const char* porta;
        TKitDeviceTipo tipo;
    } casos[] = {
        {"COM3", TKitDeviceTipo::dtSerial},         {"com12", TKitDeviceTipo::dtSerial},
        {"\\\\.\\COM15", TKitDeviceTipo::dtSerial},  {"LPT1", TKitDeviceTipo::dtParallel},
        {"tcp:192.168.0.9:9100", TKitDeviceTipo::dtTCP}, {"RAW:balcao", TKitDeviceTipo::dtRawPrinter},
        {"*", TKitDeviceTipo::dtRawPrinter},        {"EPSON_TM_T20", TKitDeviceTipo::dtRawPrinter},
        {"USB", TKitDeviceTipo::dtUSB},              {"DLL", TKitDeviceTipo::dtDLL},
        {"FILE:/tmp/x", TKitDeviceTipo::dtFile},     {"cupom.txt", TKitDeviceTipo::dtFile},
        {"/dev/usb/lp0", TKitDeviceTipo::dtFile},    {"BTH:00:11", TKitDeviceTipo::dtBluetooth},
        {"NULL", TKitDeviceTipo::dtNenhum},          {"", TKitDeviceTipo::dtNenhum},
        {"COMx", TKitDeviceTipo::dtRawPrinter},     {"192.168.0.20:9100", TKitDeviceTipo::dtTCP},
        {"cozinha:9100", TKitDeviceTipo::dtTCP},    {"COM1:", TKitDeviceTipo::dtRawPrinter},
    };
    // Near misses matter here: "COMx" has no number and "COM1:" has a trailing colon, so both are
    // taken as printer names, while a bare host:port such as "cozinha:9100" is TCP.
    for (const auto& c : casos) EXPECT_EQ(DetectarTipoPorta(c.porta), c.tipo) << c.porta;
}

TEST(KitDevice, MapaSerialGuardaOCaminhoComoEscrito) {
    // The map is shared by the whole process, so it is cleared first to see the default rule,
    // where COMn becomes /dev/ttyS(n-1): COM4 gives ttyS3. A mapping is found whatever the case of
    // the COM name, yet its path keeps its capitals.
    TKitDevice::LimparMapaSerial();
    EXPECT_EQ(TKitDevice::CaminhoSerial("COM1"), "/dev/ttyS0");
    EXPECT_EQ(TKitDevice::CaminhoSerial("com4"), "/dev/ttyS3");
    TKitDevice::MapearPortaSerial("COM3", "/dev/serial/by-id/USB-Prolific_Serial");
    EXPECT_EQ(TKitDevice::CaminhoSerial("com3"), "/dev/serial/by-id/USB-Prolific_Serial");
    TKitDevice::LimparMapaSerial();
}

TEST(KitDevice, SemPortaOuTipoSemSuporteFalhaClaramente) {
    TKitDevice d;
    try {
        d.Ativar();
        FAIL();
    } catch (const EKitDeviceException& e) {
        EXPECT_STREQ(e.what(), "Porta não definida");
    }
    d.SetPorta("BTH:00:11:22");
    EXPECT_THROW(d.Ativar(), EKitDeviceException);
}

// Bluetooth printers are serial lines on the RFCOMM TTY BlueZ binds them to.
TEST(KitDevice, BluetoothPeloTtyRfcomm) {
    struct Caso {
        const char* porta;
        const char* caminho;  // nullptr: refused
    } casos[] = {
        {"BTH:/dev/rfcomm0", "/dev/rfcomm0"}, {"bth:rfcomm1", "/dev/rfcomm1"}, {"BTH:2", "/dev/rfcomm2"},
        {"BTH:00:11:22:33:44:55", nullptr},   {"BTH:", nullptr},               {"BTH:/dev/ttyS0", nullptr},
        {"BTH:/dev/rfcomm0;rm", nullptr},
    };
    for (const auto& c : casos) {
        TKitDevice d;
        d.SetPorta(c.porta);
        EXPECT_EQ(d.Tipo(), TKitDeviceTipo::dtBluetooth) << c.porta;
        if (c.caminho) {
            EXPECT_EQ(d.CaminhoDoDispositivo(), c.caminho) << c.porta;
        } else {
            try {
                d.CaminhoDoDispositivo();
                ADD_FAILURE() << c.porta;
            } catch (const EKitDeviceException& e) {
                // rfind with position 0 is a prefix test: the message has to begin with this text
                // and the port as it was typed.
                EXPECT_EQ(std::string(e.what()).rfind(std::string("Porta Bluetooth inválida: ") + c.porta, 0), 0u);
            }
        }
    }
    // A TTY that is not bound fails opening, naming the port; nothing says "not supported".
    TKitDevice d;
    d.SetPorta("BTH:/dev/rfcomm99");
    try {
        d.Ativar();
        ADD_FAILURE();
    } catch (const EKitDeviceException& e) {
        EXPECT_EQ(std::string(e.what()).find("não suportado"), std::string::npos) << e.what();
    }
}

TEST(KitDevice, IdIEEE1284) {
    struct Caso {
        const char* texto;
        std::map<std::string, std::string> campos;
    } casos[] = {
        {"MFG:EPSON;CMD:ESC/POS;MDL:TM-T20;CLS:PRINTER;",
         {{"MFG", "EPSON"}, {"CMD", "ESC/POS"}, {"MDL", "TM-T20"}, {"CLS", "PRINTER"}}},
        {"MANUFACTURER:Zebra;COMMAND SET:ZPL;MODEL: GC420t ;", {{"MFG", "Zebra"}, {"CMD", "ZPL"}, {"MDL", "GC420t"}}},
        {"mfg:Star;cmd:STAR;\n", {{"MFG", "Star"}, {"CMD", "STAR"}}},
        {"semdoispontos;:vazio;MFG:A:B", {{"MFG", "A:B"}}},
        {"MFG:X;MFG:Y;", {{"MFG", "X"}}},
        {"", {}},
    };
    // Long key names fold into the short ones, and values lose surrounding spaces. Only the first
    // colon splits, so "MFG:A:B" gives "A:B"; entries with no colon or an empty key are dropped,
    // and the first of two equal keys wins.
    for (const auto& c : casos) EXPECT_EQ(LerIdIEEE1284(c.texto), c.campos) << c.texto;
    TKitDevice::TIdentificacaoUSB id;
    // One label language anywhere in the comma-separated list is enough, even after a space. Names
    // are compared whole, so "ZPLX" below doesn't count as ZPL.
    for (const char* cmd : {"ZPL", "EPL2", "PPLA,PPLB", "ESC/POS, CPCL"}) {
        id.Comandos = cmd;
        EXPECT_TRUE(id.EhEtiqueta()) << cmd;
    }
    for (const char* cmd : {"ESC/POS", "ESCPOS,ZPLX", "PCL"}) {
        id.Comandos = cmd;
        EXPECT_FALSE(id.EhEtiqueta()) << cmd;
    }
}

TEST(KitDevice, ArquivoCapturaOsBytesEmOrdem) {
    fs::path dir = PastaTeste("arquivo");
    TKitDevice d;
    d.SetPorta("FILE:" + (dir / "saida.prn").string());
    EXPECT_FALSE(d.PodeLer());
    // The length 7 keeps the zero byte, which would otherwise end the string. The literal is split
    // because "\x40abc" would be read as one long hex escape.
    d.EnviaString(std::string("\x1B\x40" "abc\x00\xFF", 7));
    d.Desativar();
    // Sending after Desativar opens the file again by itself and adds to the end: 7 bytes plus 3
    // make the 10 expected below.
    d.EnviaString("def");
    d.Desativar();
    EXPECT_EQ(LerArquivo(dir / "saida.prn"), std::string("\x1B\x40" "abc\x00\xFF" "def", 10));
    // Made for the owner alone.
    EXPECT_EQ(fs::status(dir / "saida.prn").permissions() & (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);
    EXPECT_THROW(d.LeString(10, 1), EKitDeviceException);
}

TEST(KitDevice, TcpEnviaELeResposta) {
    Escuta escuta(std::string("\x12", 1));
    TKitDevice d;
    d.SetPorta("127.0.0.1:" + std::to_string(escuta.Porta()));
    d.Ativar();
    d.EnviaString(std::string("\x10\x04\x01", 3));
    EXPECT_EQ(d.LeString(2000, 1), "\x12");
    // Closing the connection is what lets the listener finish; without it Recebido would sit out
    // its full wait.
    d.Desativar();
    EXPECT_EQ(escuta.Recebido(), std::string("\x10\x04\x01", 3));
}

TEST(KitDevice, TcpRecusadoDizAPorta) {
    // Borrows a free port number by binding without listening, then gives it up, so the connection
    // below is refused at once.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    const int porta = ntohs(a.sin_port);
    ::close(fd);  // nobody listens there now
    TKitDevice d;
    d.SetPorta("TCP:127.0.0.1:" + std::to_string(porta));
    try {
        d.Ativar();
        FAIL();
    } catch (const EKitDeviceException& e) {
        EXPECT_NE(std::string(e.what()).find("Erro ao conectar na porta TCP:127.0.0.1:"), std::string::npos);
    }
}

TEST(KitDevice, SerialNumPseudoTerminal) {
    // The test holds the master end and plays the equipment, while the device opens the slave end
    // as if it were a serial line.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    std::string escravo = ::ptsname(master);
    TKitDevice::MapearPortaSerial("COM7", escravo);
    TKitDevice d;
    d.SetPorta("com7");
    d.Serial.Baud = 115200;
    EXPECT_TRUE(d.PodeLer());
    d.Ativar();

    d.EnviaString(std::string("\x1B\x40" "ola\n", 6));
    std::string lido;
    // Bytes may arrive in pieces, so it gathers them for up to 50 slices of 20 ms. The exact match
    // also shows that the line feed isn't expanded to CR LF.
    for (int i = 0; i < 50 && lido.size() < 6; ++i) {
        char buf[64];
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0) {
            ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0) lido.append(buf, static_cast<size_t>(n));
        }
    }
    EXPECT_EQ(lido, std::string("\x1B\x40" "ola\n", 6));

    // Read until a terminator, a fixed count, and a time-out.
    (void)!::write(master, "ST 1.25kg\r\x02\x03", 12);
    // The terminator is consumed but not returned: the next read starts at \x02, not at the \r.
    EXPECT_EQ(d.LeAteTerminador(1000, "\r"), "ST 1.25kg");
    EXPECT_EQ(d.LeString(1000, 2), "\x02\x03");
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_THROW(d.LeString(150, 1), EKitDeviceTimeout);
    // Allows 10 ms less than the 150 ms asked for, to tolerate timer rounding.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(140));

    // Flushing drops what is waiting.
    (void)!::write(master, "lixo", 4);
    // Gives the bytes time to reach the slave's input queue; flushed too early, they would arrive
    // afterwards and be read below.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    d.LimpaBuffer();
    // Unlike LeString, this read gives back an empty string when nothing comes, instead of
    // throwing.
    EXPECT_EQ(d.LeDisponivel(50), "");
    d.Desativar();
    ::close(master);
    TKitDevice::LimparMapaSerial();
}

TEST(KitDevice, SpoolerSemLpDaErroClaro) {
    TKitDevice::DefinirComandoSpooler("pdv-spooler-que-nao-existe");
    TKitDevice d;
    d.SetPorta("RAW:balcao");
    try {
        d.Ativar();
        FAIL();
    } catch (const EKitDeviceException& e) {
        EXPECT_NE(std::string(e.what()).find("não está instalado"), std::string::npos) << e.what();
    }
    TKitDevice::DefinirComandoSpooler("lp");
}

TEST(KitDevice, SpoolerEntregaOsBytesSemShell) {
    // A stand-in for lp that records its arguments and its input.
    fs::path dir = PastaTeste("spooler");
    fs::path lp = dir / "lp";
    {
        std::ofstream f(lp);
        // The script writes each argument on a line of its own, which shows where one ends and the
        // next begins, then copies its standard input to a second file.
        f << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << (dir / "args").string() << "\"\ncat > \""
          << (dir / "dados").string() << "\"\n";
    }
    fs::permissions(lp, fs::perms::owner_all);
    TKitDevice::DefinirComandoSpooler(lp.string());
    TKitDevice d;
    // The name carries shell characters on purpose: it has to reach the command as one argument,
    // not be split or run.
    d.SetPorta("RAW:balcao; rm -rf x");
    d.Ativar();
    d.EnviaString(std::string("\x1B\x40" "cupom", 7));
    // Both files are read right after this, so it must end the command's input and wait for the
    // command to finish.
    d.Desativar();
    EXPECT_EQ(LerArquivo(dir / "args"), "-d\nbalcao; rm -rf x\n-o\nraw\n");
    EXPECT_EQ(LerArquivo(dir / "dados"), std::string("\x1B\x40" "cupom", 7));
    TKitDevice::DefinirComandoSpooler("lp");
}
