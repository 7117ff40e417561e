// TEF services benchmark, each stand-in answering at once: one approved
// payment through the component with Stone AutoTEF (loopback HTTP) and
// with DirectPin (pseudo-terminal, 5 ms polls); the cloud POS payment
// window from the terminal to the approval (loopback HTTPS, one
// "Solicitado" then paid, poll interval 10 ms, the window's closing pauses
// left out); and DirectPin frame encoding and decoding of a 64 KB payload.
#include <QApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/device/KitDevice.h"
#include "support/BenchStats.h"
#include "support/LoopbackHttps.h"
#include "support/PseudoTerminal.h"
#include "tef/ServicoRoteiro.h"
#include "tef/SuperTEFStandIn.h"
#include "tef/adapters/directpin/KitTEFAPIDirectPin.h"
#include "tef/adapters/stone/KitTEFAPIStoneAutoTEF.h"
#include "tef/cloud/uFrmSuperTEF.h"

using namespace pdv::tef;
using Relogio = std::chrono::steady_clock;

static double Ms(Relogio::time_point a, Relogio::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

static void Eventos(TKitTEFAPI& api)
{
    api.QuandoFinalizarOperacao = [](TKitTEFResp&) {};
    api.QuandoExibirMensagem = [](const std::string&, TKitTEFAPITela, int32_t) {};
    api.QuandoPerguntarMenu = [](const std::string&, const std::vector<std::string>&, int32_t& i) { i = 0; };
    api.QuandoPerguntarCampo = [](const TKitTEFAPIDefinicaoCampo&, std::string&, bool&, bool&) {};
}

static void Imprimir(const char* nome, const std::vector<double>& v, double meta)
{
    std::printf("%s: mediana %.2f ms, p90 %.2f ms, n=%zu (meta < %.0f ms)\n", nome, pdv::bench::Mediana(v),
                pdv::bench::Percentil(v, 0.9), v.size(), meta);
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir tmp;

    // 1. Stone AutoTEF.
    std::vector<double> stone;
    {
        teste::ServidorHttpLocal http;
        http.servico.Responder("POST /api/Activate", {{200, R"({"hasBankStone":true,"hasPixKey":true})"}});
        http.servico.Responder("GET /api/Healthcheck", {{200, R"({"connectionName":"COM3"})"}});
        http.servico.Responder("POST /api/Pay", {{200, R"({"receipt":{"acquirerTransactionKey":"A1","amount":10,"transactionType":2,"clientVia":"VIA"}})"}});
        TKitTEFAPI api;
        Eventos(api);
        api.SetModelo(TKitTEFAPITipo::tefStoneAutoTEF);
        api.SetDiretorioTrabalho(tmp.path().toStdString() + "/stone");
        api.DadosTerminal.EnderecoServidor = http.Url("/");
        api.DadosTerminal.CodTerminal = "1";
        api.DadosTerminal.PortaPinPad = "COM3";
        api.DadosAutomacao.SetNomeAplicacao("PDV");
        api.DadosAutomacao.SetVersaoAplicacao("1");
        api.Inicializar();
        for (int i = 0; i < 60; ++i) {
            const auto a = Relogio::now();
            if (!api.EfetuarPagamento("V" + std::to_string(i), pdv::Currency(10), TKitTEFModalidadePagamento::tefmpCartao))
                return 1;
            const auto b = Relogio::now();
            if (i >= 10) stone.push_back(Ms(a, b));
        }
        api.LimparRespostasTEF();
    }
    Imprimir("Stone AutoTEF, pagamento pelo componente", stone, 50);

    // 2. DirectPin.
    std::vector<double> directpin;
    {
        pdv::teste::PseudoTerminal linha(true);
        pdv::TKitDevice::MapearPortaSerial("COM9", linha.Escravo());
        TDPSerialMessage resposta;
        resposta.SetPayLoad(R"({"type":"transaction","result":true,"amount":1000,"nsu":"1","receiptContent":"VIA"})");
        const std::string ack(1, kACK);
        linha.Iniciar([&](std::string& p) -> std::string {
            if (!FrameCompleto(p)) return {};
            p.clear();
            return ack + resposta.message();
        });
        TKitTEFAPI api;
        Eventos(api);
        api.SetModelo(TKitTEFAPITipo::tefDirectPin);
        api.SetDiretorioTrabalho(tmp.path().toStdString() + "/dp");
        api.DadosTerminal.PortaPinPad = "COM9";
        auto& dp = static_cast<TKitTEFAPIDirectPin&>(api.TEF());
        dp.ArquivoIni = tmp.path().toStdString() + "/nenhum.ini";
        dp.DPAPI().TimeWait = 5;
        api.Inicializar();
        for (int i = 0; i < 40; ++i) {
            const auto a = Relogio::now();
            if (!api.EfetuarPagamento("V" + std::to_string(i), pdv::Currency(10), TKitTEFModalidadePagamento::tefmpCartao))
                return 1;
            const auto b = Relogio::now();
            if (i >= 5) directpin.push_back(Ms(a, b));
        }
        api.LimparRespostasTEF();
        pdv::TKitDevice::LimparMapaSerial();
    }
    Imprimir("DirectPin, pagamento pelo componente (consultas de 5 ms)", directpin, 50);

    // 3. The cloud POS window.
    std::vector<double> nuvem;
    {
        const auto certs = pdv::test::GerarCertificados(tmp.path().toStdString() + "/certs");
        teste::SuperTEFStandIn servico(certs);
        cloud::TDMSuperTEF dm;
        dm.Servico().Configuracao().caFile = certs.caPem;
        dm.Dormir = [](int) {};
        dm.SetBaseURL(servico.BaseURL());
        dm.SetToken("t");
        dm.SetKeyClient("CHAVE 1");
        cloud::TClienteTEF cliente;
        dm.LoadClientTEF(cliente);
        for (int i = 0; i < 30; ++i) {
            servico.Status({{200, R"({"payment_status":1})"}, {200, teste::PagamentoSuperTEF(4)}});
            cloud::TfrmSuperTEF j(dm);
            j.IntervaloConsultaMs = 10;
            j.Dormir = [](int ms) {
                if (ms == 10) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            };
            int id = 0;
            const auto a = Relogio::now();
            if (j.ExecutarTransacao(cliente, "", 90, "VENDA", "Venda Cod. [1]", id, 1, 1, 2, pdv::Currency(10)) != 4)
                return 1;
            const auto b = Relogio::now();
            if (i >= 3) nuvem.push_back(Ms(a, b));
        }
    }
    Imprimir("POS em nuvem, janela do POS até PAGAMENTO APROVADO (intervalo 10 ms, sem gravar a linha)", nuvem, 300);

    // 4. DirectPin frames of 64 KB.
    std::vector<double> quadro;
    {
        std::string payload(65536, ' ');
        for (size_t i = 0; i < payload.size(); ++i) payload[i] = char('a' + i % 26);
        for (int i = 0; i < 50; ++i) {
            const auto a = Relogio::now();
            TDPSerialMessage m;
            m.SetPayLoad(payload);
            TDPSerialMessage n;
            n.SetMessage(m.message());
            const auto b = Relogio::now();
            if (n.PayLoad() != payload) return 1;
            quadro.push_back(Ms(a, b));
        }
    }
    Imprimir("DirectPin, quadro de 64 KB (codificar e decodificar)", quadro, 5);
    return 0;
}
