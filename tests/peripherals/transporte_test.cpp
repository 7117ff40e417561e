// The printer component over real ports: a pseudo-terminal playing an Epson
// printer on a serial port, and a loopback TCP listener capturing a receipt.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "posprinter_support.h"
#include "support/PseudoTerminal.h"

using namespace pdv::peripherals;
using namespace pdv::peripherals::teste;

namespace {

// Reads what the program writes to the pseudo-terminal and answers the
// DLE EOT status queries as a printer with its cover open would.
class ImpressoraSerial {
public:
    ImpressoraSerial() {
        linha_.Iniciar([](std::string& pendente) -> std::string {
            const size_t q = pendente.find("\x10\x04");
            if (q == std::string::npos || q + 2 >= pendente.size()) return {};
            const char n = pendente[q + 2];
            pendente.erase(0, q + 3);
            return n == 1 || n == 2 ? "\x16" : "\x12";  // n=2: bit 2, cover open
        }, {}, 10);
    }
    const std::string& Escravo() const { return linha_.Escravo(); }
    std::string Recebido(size_t minimo) { return linha_.AguardarRecebido(minimo, 1000); }

private:
    pdv::teste::PseudoTerminal linha_;
};

}  // namespace

TEST(PosPrinterPortas, SerialNumPseudoTerminal) {
    ImpressoraSerial impressora;
    pdv::TKitDevice::MapearPortaSerial("COM8", impressora.Escravo());
    TKitPosPrinter pp;
    pp.SetModelo(TKitPosPrinterModelo::ppEscPosEpson);
    pp.SetPorta("com8");
    pp.Device.Serial.Baud = 115200;
    pp.Device.TimeOut = 100;  // the identification queries this printer ignores end sooner
    pp.PausaAposComandoMs = 0;
    pp.Ativar();
    auto st = pp.LerStatusImpressora(1);
    EXPECT_TRUE(st.Contem(TKitPosTipoStatus::stTampaAberta));
    EXPECT_FALSE(st.Contem(TKitPosTipoStatus::stErroLeitura));

    const size_t antes = impressora.Recebido(0).size();
    pp.ImprimirLinha("<n>OK</n>");
    const std::string esperado = H("1B 32 1B 74 02 1B 21 08 'OK' 1B 21 00 0A");
    std::string r = impressora.Recebido(antes + esperado.size());
    EXPECT_EQ(Hex(r.substr(antes)), Hex(esperado));

    pp.VerificarImpressora = true;
    try {
        pp.ImprimirLinha("NAO SAI");
        FAIL();
    } catch (const EPosPrinterException& e) {
        EXPECT_STREQ(e.what(), "Impressora com Tampa Aberta");
    }
    pp.Desativar();
    pdv::TKitDevice::LimparMapaSerial();
}

TEST(PosPrinterPortas, CupomPorTcp) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::listen(fd, 1);
    std::string recebido;
    std::thread servidor([&] {
        int c = ::accept(fd, nullptr, nullptr);
        char buf[1024];
        ssize_t n;
        while ((n = ::read(c, buf, sizeof buf)) > 0) recebido.append(buf, static_cast<size_t>(n));
        ::close(c);
    });
    {
        TKitPosPrinter pp;
        pp.SetModelo(TKitPosPrinterModelo::ppEscPosEpson);
        pp.SetPorta("TCP:127.0.0.1:" + std::to_string(ntohs(a.sin_port)));
        pp.ControlePorta = true;  // connect for each printout, as shared network printers want
        pp.ImprimirLinha("</ce>CUPOM</corte_total>");
    }
    servidor.join();
    ::close(fd);
    EXPECT_EQ(Hex(recebido), Hex(H("1B 32 1B 74 02 1B 61 01 'CUPOM' 1D 56 00 0A")));
}
