// The scale component and every model's protocol, through the real device
// layer on a pseudo-terminal scale that speaks each model's frames.
#include "peripherals/scale/KitBAL.h"
#include "peripherals/scale/KitBALToledo.h"
#include "peripherals/scale/QuadrosBalanca.h"
#include "support/BalancaStandIn.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

namespace {

using namespace pdv;
using pdv::teste::BalancaStandIn;
using pdv::teste::QuadroBalanca;
using M = pdv::TKitBALModelo;

// A component on "COM9", mapped to the stand-in's line, with the pauses cut
// short: the read itself waits for the answer.
struct Balanca {
    // Declared before the component so that it is destroyed after it: the line must outlive the
    // port opened on it.
    BalancaStandIn escala;
    TKitBAL bal;
    explicit Balanca(M modelo = M::balNenhum, int ini = 0, int fim = 0)
    {
        // The map belongs to the class, not to one device, so it is shared by the whole process.
        // It has to be in place before anything opens COM9.
        TKitDevice::MapearPortaSerial("COM9", escala.Escravo());
        bal.SetPausa([](int) {});
        bal.SetPosIni(ini);
        bal.SetPosFim(fim);
        // The positions go in first because a model may fill them in itself: Libratek turns zeros
        // into 7 and 9, and setting the row's zeros afterwards could wipe that out.
        bal.SetModelo(modelo);
        bal.SetPorta("COM9");
    }
    // Clears the shared map so that the next test does not find COM9 pointing at a line that is
    // gone.
    ~Balanca() { TKitDevice::LimparMapaSerial(); }
};

class Quadros : public ::testing::TestWithParam<QuadroBalanca> {};

// Plays one row through the open, request, read and parse path, then checks the returned weight,
// the event, the closed port and the bytes the scale received.
TEST_P(Quadros, PesoPelaPortaSerial)
{
    const QuadroBalanca& q = GetParam();
    Balanca b(q.modelo, q.posIni, q.posFim);
    const std::string pedido = pdv::teste::PedidoBalanca(q.modelo);
    if (!q.resposta.empty()) {
        // A listening model gets frames without asking; the others get the answer only in return
        // for the exact request. A row with an empty answer sets up neither, which leaves the line
        // silent.
        if (pedido.empty())
            b.escala.Emitir(q.resposta, 30);
        else
            b.escala.Responder(pedido, q.resposta);
    }
    // No row expects this value, so an event that does not fire fails the comparison below.
    double evento = 12345;
    std::string resposta;
    b.bal.OnLePeso = [&](double p, const std::string& r) {
        evento = p;
        resposta = r;
    };
    // A silent row uses up its whole time-out, hence the shorter one. Silence comes back from
    // LePeso as -9 and not as an exception.
    const double peso = b.bal.LePeso(q.resposta.empty() ? 150 : 400);
    EXPECT_DOUBLE_EQ(peso, q.esperado) << q.caso;
    EXPECT_DOUBLE_EQ(evento, q.esperado) << q.caso;
    // The component was inactive before the read, so LePeso has to close what it opened.
    EXPECT_FALSE(b.bal.Ativo());
    EXPECT_FALSE(b.bal.Device().Ativo());
    // Searches instead of comparing, because an unstable answer makes the component repeat the
    // request within the time-out.
    if (!pedido.empty()) { EXPECT_NE(b.escala.Recebido().find(pedido), std::string::npos) << q.caso; }
    if (pedido.empty()) { EXPECT_TRUE(b.escala.Recebido().empty()) << q.caso; }
}

// Builds a name googletest accepts, which means letters, digits and underscores and no duplicates.
// The Toledo row "0,290 exato" at index 16 ends in _0_290_exato_16.
std::string NomeCaso(const ::testing::TestParamInfo<QuadroBalanca>& i)
{
    std::string n = NomeModeloBAL(static_cast<int>(i.param.modelo)) + "_" + i.param.caso + "_" +
                    std::to_string(i.index);
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // hold for bytes above 127.
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Modelos, Quadros, ::testing::ValuesIn(pdv::teste::QuadrosBalanca()), NomeCaso);

// Fails when a model is added to the list without a row in the table. Ordinal 0 is left out of the
// check.
TEST(Balanca, TodoModeloTemLinhaNaTabela)
{
    std::set<int> vistos;
    for (const auto& q : pdv::teste::QuadrosBalanca()) vistos.insert(static_cast<int>(q.modelo));
    for (int m = 1; m < kTotalModelosBAL; ++m) EXPECT_TRUE(vistos.count(m)) << NomeModeloBAL(m);
}

TEST(Balanca, QuadroPartidoEmDuasEscritasNaoViraPesoMenor)
{
    Balanca b(M::balToledo);
    // The outer list holds successive answers and the inner one the pieces of a single answer.
    // Stopping after the first piece would leave only the digits 00. The literals are split
    // because a hex escape would otherwise take in the digits after it.
    b.escala.Responder("\x05", {{"\x02" "00", "1500\x03"}}, 5);
    EXPECT_DOUBLE_EQ(b.bal.LePeso(500), 1.5);
    EXPECT_EQ(b.bal.UltimaResposta(), "\x02" "001500\x03");
}

TEST(Balanca, ToledoEnviaPrecoPorKg)
{
    Balanca b(M::balToledo);
    // The price travels as six digits of cents, so 7.99 becomes 000799. The reply \x06 makes the
    // call return true, and \x15 makes it return false.
    b.escala.Responder("\x02" "000799\x03", "\x06");
    EXPECT_TRUE(b.bal.EnviarPrecoKg(7.99, 500));
    EXPECT_EQ(b.escala.Recebido(), "\x02" "000799\x03");
    EXPECT_FALSE(b.bal.Ativo());

    b.escala.Limpar();
    b.escala.Responder("\x02" "001234\x03", "\x15");
    EXPECT_FALSE(b.bal.EnviarPrecoKg(12.34, 500));

    // Six digits of cents: a larger price is refused, not cut.
    b.escala.Limpar();
    // 10000.00 is 1000000 cents, seven digits. The empty buffer checked next shows that the
    // refusal comes before a byte is written.
    EXPECT_THROW(b.bal.EnviarPrecoKg(10000.00, 500), EKitBAL);
    EXPECT_TRUE(b.escala.Recebido().empty());
    // 999999 cents is the largest price that fits, so this is the accepting side of the same
    // limit.
    b.escala.Responder("\x02" "999999\x03", "\x06");
    EXPECT_TRUE(b.bal.EnviarPrecoKg(9999.99, 500));
    // Nothing answers: the time-out goes to the caller, the port is closed.
    b.escala.Limpar();
    EXPECT_THROW(b.bal.EnviarPrecoKg(1.00, 100), EKitDeviceTimeout);
    EXPECT_FALSE(b.bal.Device().Ativo());
}

TEST(Balanca, PrecoEmModeloSemAFuncao)
{
    Balanca b(M::balFilizola);
    try {
        b.bal.EnviarPrecoKg(1, 100);
        FAIL();
    } catch (const EKitBAL& e) {
        EXPECT_STREQ(e.what(), "Modelo Filizola não possui essa funcionalidade");
    }
}

TEST(Balanca, DivisorDaToledoFicaEmCentesimos)
{
    Balanca b(M::balToledo);
    // The first frame sets the divisor to 100 and the second arrives in the other layout. A new
    // component reads 001500 as 1.5, but here the divisor is kept and 1500 / 100 gives 15 again,
    // although the protocol name has moved on to B.
    b.escala.Responder("\x05", {{"\x02x 01500(000000000000\r"}, {"\x02" "001500\x03"}});
    EXPECT_DOUBLE_EQ(b.bal.LePeso(400), 15.0);
    EXPECT_DOUBLE_EQ(b.bal.LePeso(400), 15.0);
    // The downcast holds only because the model set above is balToledo.
    EXPECT_EQ(static_cast<TKitBALToledo&>(b.bal.BAL()).Protocolo(), "Protocolo B");
}

TEST(Balanca, EsperaRepeteOPedidoAteEstabilizar)
{
    Balanca b(M::balFilizola);
    // Two unstable answers, then 750 / 1000 = 0.75. The three request bytes checked below show one
    // request per answer, and that the read returned as soon as the weight settled.
    b.escala.Responder("\x05", {{"\x02IIIII\x03"}, {"\x02IIIII\x03"}, {"\x02" "00750\x03"}});
    EXPECT_DOUBLE_EQ(b.bal.LePeso(2000), 0.75);
    EXPECT_EQ(b.escala.Recebido(), "\x05\x05\x05");
}

TEST(Balanca, RegrasDoComponente)
{
    // Each step gets a component of its own, set to Toledo, so what one leaves behind cannot reach
    // the next.
    struct Caso {
        const char* nome;
        std::function<void(Balanca&)> passo;
    } casos[] = {
        {"modelo nao muda com a balanca ativa",
         [](Balanca& b) {
             b.bal.Ativar();
             try {
                 b.bal.SetModelo(M::balFilizola);
                 // Records the failure without leaving the step, so the checks and the Desativar
                 // below still run.
                 ADD_FAILURE();
             } catch (const EKitBAL& e) {
                 EXPECT_STREQ(e.what(), "Não é possível mudar o Modelo com KitBAL Ativo");
             }
             EXPECT_EQ(b.bal.Modelo(), M::balToledo);
             // Setting the model it already has is accepted even while active.
             EXPECT_NO_THROW(b.bal.SetModelo(M::balToledo));
             b.bal.Desativar();
         }},
        {"modelo novo volta o dispositivo ao padrao",
         [](Balanca& b) {
             // Moves the settings away from the defaults first; otherwise the reset would not
             // show.
             b.bal.Device().Serial.Baud = 4800;
             b.bal.Device().Serial.Paridade = TKitParidade::pEven;
             b.bal.SetModelo(M::balFilizola);
             EXPECT_EQ(b.bal.Device().ParamsString(), "9600,8,N,1,NENHUM");
             EXPECT_EQ(b.bal.ModeloStr(), "Filizola");
         }},
        {"LePeso com a balanca inativa abre e fecha a porta",
         [](Balanca& b) {
             b.escala.Responder("\x05", "\x02" "001500\x03");
             bool abertaNoEvento = false;
             // Notes the port state from inside the event, which must fire before LePeso closes
             // the port.
             b.bal.OnLePeso = [&](double, const std::string&) { abertaNoEvento = b.bal.Device().Ativo(); };
             EXPECT_DOUBLE_EQ(b.bal.LePeso(300), 1.5);
             EXPECT_TRUE(abertaNoEvento);
             EXPECT_FALSE(b.bal.Device().Ativo());
         }},
        {"LePeso com a balanca ativa a deixa ativa",
         [](Balanca& b) {
             b.escala.Responder("\x05", "\x02" "001500\x03");
             b.bal.Ativar();
             // Even when the handler deactivates the component in the middle of the read, LePeso
             // must leave it in the state it had on entry.
             b.bal.OnLePeso = [&](double, const std::string&) { b.bal.Desativar(); };
             b.bal.LePeso(300);
             EXPECT_TRUE(b.bal.Ativo());
             EXPECT_TRUE(b.bal.Device().Ativo());
             b.bal.Desativar();
         }},
        {"intervalo zero nao liga o monitoramento",
         [](Balanca& b) {
             b.bal.SetMonitorarBalanca(true);
             b.bal.SetIntervalo(0);
             b.bal.Ativar();
             EXPECT_FALSE(b.bal.TimerAtivo());
             // A usable interval starts the timer at once when monitoring is on and the component
             // is active, with no second Ativar.
             b.bal.SetIntervalo(50);
             EXPECT_TRUE(b.bal.TimerAtivo());
             b.bal.Desativar();
             EXPECT_FALSE(b.bal.TimerAtivo());
         }},
        {"Libratek guarda as proprias posicoes num componente novo",
         [](Balanca& b) {
             b.bal.SetModelo(M::balLibratek);
             // Start 7 and length 9 select +0001.250 in ST,GS,+0001.250kg. Positions stay with the
             // component when the model changes, which is why Marte then sees 3 and 9.
             EXPECT_EQ(b.bal.PosIni(), 7);
             EXPECT_EQ(b.bal.PosFim(), 9);
             b.bal.SetPosIni(3);
             b.bal.SetModelo(M::balMarte);
             EXPECT_EQ(b.bal.PosIni(), 3);
             EXPECT_EQ(b.bal.PosFim(), 9);
         }},
        {"ordinal fora da lista e o protocolo generico",
         [](Balanca& b) {
             // An ordinal past the end of the list does not raise; it selects the generic
             // protocol.
             b.bal.SetModelo(77);
             EXPECT_EQ(b.bal.ModeloStr(), "Generica");
         }},
    };
    for (auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Balanca b(M::balToledo);
        c.passo(b);
    }
}

TEST(Balanca, MonitoramentoLeOQueABalancaTransmite)
{
    Balanca b(M::balLider);
    b.escala.Emitir("\x01  0.290E\x02", 20);
    std::vector<double> pesos;
    b.bal.OnLePeso = [&](double p, const std::string&) {
        pesos.push_back(p);
        // The handler switches monitoring off: the timer stays off.
        b.bal.SetMonitorarBalanca(false);
    };
    b.bal.SetIntervalo(20);
    b.bal.SetMonitorarBalanca(true);
    b.bal.Ativar();
    QElapsedTimer t;
    t.start();
    // Monitoring needs a running event loop, so the test pumps it by hand and gives up after three
    // seconds.
    while (pesos.empty() && t.elapsed() < 3000) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    // An ASSERT, since the next line indexes the vector and must not run when it is empty.
    ASSERT_EQ(pesos.size(), 1u);
    EXPECT_DOUBLE_EQ(pesos[0], 0.29);
    EXPECT_FALSE(b.bal.TimerAtivo());
    b.bal.Desativar();
}

TEST(Balanca, ProtocoloSoComComponenteDono)
{
    try {
        TKitBALClass c(nullptr);
        FAIL();
    } catch (const EKitBAL& e) {
        EXPECT_STREQ(e.what(), "Essa Classe deve ser instanciada por TKitBAL");
    }
}

TEST(Balanca, LogGuardaOsBytesDaResposta)
{
    Balanca b(M::balToledo);
    // The process id keeps parallel runs apart. The file is removed first because an old log could
    // satisfy the searches below.
    const auto arq = std::filesystem::temp_directory_path() / ("balanca_" + std::to_string(::getpid()) + ".log");
    std::filesystem::remove(arq);
    b.bal.SetArqLOG(arq.string());
    b.escala.Responder("\x05", "\x02" "001500\x03");
    b.bal.LePeso(300);
    std::ifstream f(arq, std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("ATIVAR - "), std::string::npos);
    EXPECT_NE(log.find("Modelo: Toledo - Porta: COM9"), std::string::npos);
    EXPECT_NE(log.find(" TX -> \x05"), std::string::npos);
    EXPECT_NE(log.find(" RX <- \x02" "001500\x03"), std::string::npos);
    EXPECT_NE(log.find("Protocolo: Protocolo B"), std::string::npos);
    std::filesystem::remove(arq);
}

// The accepted ordinals are bounded on both sides: -1 and 5 are refused for parity, 3 for stop
// bits and 4 for flow control, whose message must also name the bad value.
TEST(Dispositivo, OrdinaisDaLinhaDoTerminal)
{
    EXPECT_EQ(ParidadeDoOrdinal(3), TKitParidade::pMark);
    EXPECT_EQ(StopBitsDoOrdinal(1), TKitStopBits::s1eMeio);
    EXPECT_EQ(HandShakeDoOrdinal(2), TKitHandShake::hsRTS_CTS);
    for (int o : {-1, 5}) EXPECT_THROW(ParidadeDoOrdinal(o), EKitDeviceException);
    EXPECT_THROW(StopBitsDoOrdinal(3), EKitDeviceException);
    try {
        HandShakeDoOrdinal(4);
        FAIL();
    } catch (const EKitDeviceException& e) {
        EXPECT_STREQ(e.what(), "Controle de fluxo inválido na configuração da porta serial: 4");
    }
}

TEST(Dispositivo, AjusteQueOSerialNaoFazEErroClaro)
{
    BalancaStandIn escala;
    TKitDevice::MapearPortaSerial("COM9", escala.Escravo());
    struct {
        std::function<void(SerialParams&)> ajuste;
        const char* mensagem;
    } casos[] = {
        {[](SerialParams& p) { p.StopBits = TKitStopBits::s1eMeio; }, "1,5 stop bits"},
        {[](SerialParams& p) { p.HandShake = TKitHandShake::hsDTR_DSR; }, "DTR/DSR"},
        {[](SerialParams& p) { p.DataBits = 9; }, "bits de dados"},
        {[](SerialParams& p) { p.Baud = 1234; }, "Velocidade inválida"},
    };
    // A new device for each case, so that only one setting differs from the defaults. A failed
    // Ativar must also leave the device inactive.
    for (auto& c : casos) {
        TKitDevice d;
        d.SetPorta("COM9");
        c.ajuste(d.Serial);
        try {
            d.Ativar();
            ADD_FAILURE() << c.mensagem;
        } catch (const EKitDeviceException& e) {
            EXPECT_NE(std::string(e.what()).find(c.mensagem), std::string::npos) << e.what();
        }
        EXPECT_FALSE(d.Ativo());
    }
    // Mark and space parity are stick parity: accepted.
    TKitDevice d;
    d.SetPorta("COM9");
    d.Serial.Paridade = TKitParidade::pMark;
    EXPECT_NO_THROW(d.Ativar());
    TKitDevice::LimparMapaSerial();
}

TEST(Dispositivo, BytesParaLerEMapaDaMaquina)
{
    BalancaStandIn escala;
    const auto ini = std::filesystem::temp_directory_path() / ("portas_" + std::to_string(::getpid()) + ".ini");
    {
        std::ofstream f(ini);
        // The file mixes a comment, CRLF endings, spaces around the equals sign and a COM9 entry
        // in another section. Only the COM9 of PortasSerial may count.
        f << "; portas desta maquina\r\n[Outra]\r\nCOM9=/dev/nao\r\n[PortasSerial]\r\nCOM9 = " << escala.Escravo()
          << "\r\nLPT1=/dev/nao\r\n";
    }
    TKitDevice::CarregarMapaSerial(ini.string());
    EXPECT_EQ(TKitDevice::CaminhoSerial("COM9"), escala.Escravo());
    // An entry for a name that is not a COM port is not taken up, and an unmapped name comes back
    // unchanged.
    EXPECT_EQ(TKitDevice::CaminhoSerial("LPT1"), "LPT1");
    TKitDevice d;
    d.SetPorta("COM9");
    d.Ativar();
    EXPECT_EQ(d.BytesParaLer(), 0u);
    escala.Emitir("abc", 1000);
    // The bytes arrive asynchronously, so this polls for about half a second at most before the
    // exact count is checked.
    for (int i = 0; i < 100 && d.BytesParaLer() < 3; ++i) QThread::msleep(5);
    EXPECT_EQ(d.BytesParaLer(), 3u);
    d.Desativar();
    TKitDevice::LimparMapaSerial();
    std::filesystem::remove(ini);
}

}  // namespace
