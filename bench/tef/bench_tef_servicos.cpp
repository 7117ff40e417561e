// TEF services benchmark, each stand-in answering at once: one approved
// payment through the component with Stone AutoTEF (loopback HTTP), with
// DirectPin (pseudo-terminal, 5 ms polls), with Aditum (loopback HTTPS)
// and with Destaxa (loopback TCP, the protocol's own pauses left out); the
// cloud POS payment window from the terminal to the approval (loopback
// HTTPS, one "Solicitado" then paid, poll interval 10 ms, the window's
// closing pauses left out); F10 on the closing form to the recorded cloud
// POS line (embedded database with forced writes), beside an empty durable
// commit and a one-row update commit on the same database; and DirectPin
// frame encoding and decoding of a 64 KB payload.
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <httplib.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "closing/uFechaVenda.h"
#include "core/Udados.h"
#include "platform/db/Transaction.h"
#include "platform/device/KitDevice.h"
#include "platform/ui/Modal.h"
#include "support/BancoBench.h"
#include "tef/DestaxaStandIn.h"
#include "tef/adapters/aditum/KitTEFAPIAditum.h"
#include "tef/adapters/destaxa/KitTEFAPIDestaxa.h"
#include "tef/cloud/DespachoNuvem.h"
#include "tef/cloud/uDMSuperTEF.h"
#include "core/TefSeam.h"
#include "tef/front/DespachoCartao.h"
#include "support/BenchSaida.h"
#include "support/BenchStats.h"
#include "support/LoopbackHttps.h"
#include "support/PseudoTerminal.h"
#include "support/SemDialogos.h"
#include "support/VendaBench.h"
#include "tef/ServicoRoteiro.h"
#include "tef/SuperTEFStandIn.h"
#include "tef/adapters/directpin/KitTEFAPIDirectPin.h"
#include "tef/adapters/stone/KitTEFAPIStoneAutoTEF.h"
#include "tef/cloud/uFrmSuperTEF.h"

#include <unistd.h>

using namespace pdv::tef;
using Relogio = std::chrono::steady_clock;

static double Ms(Relogio::time_point a, Relogio::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Menus take the first option, while the field callback leaves its arguments as it received them.
// No scenario that uses these handlers depends on typed input.
static void Eventos(TKitTEFAPI& api)
{
    api.QuandoFinalizarOperacao = [](TKitTEFResp&) {};
    api.QuandoExibirMensagem = [](const std::string&, TKitTEFAPITela, int32_t) {};
    api.QuandoPerguntarMenu = [](const std::string&, const std::vector<std::string>&, int32_t& i) { i = 0; };
    api.QuandoPerguntarCampo = [](const TKitTEFAPIDefinicaoCampo&, std::string&, bool&, bool&) {};
}

// The target is only printed beside the figures: exceeding it does not change the exit status.
// With meta at its default of zero the target is omitted, as for the two commit baselines.
static void Imprimir(const char* nome, const std::vector<double>& v, double meta = 0)
{
    std::printf("%s: mediana %.2f ms, p90 %.2f ms, n=%zu", nome, pdv::bench::Mediana(v), pdv::bench::Percentil(v, 0.9),
                v.size());
    if (meta > 0) std::printf(" (meta < %.0f ms)", meta);
    std::printf("\n");
}

namespace {

// F10 on a sale of one credit line paid on the cloud POS (one terminal, one
// "Solicitado" then paid, polls every 10 ms) up to the moment the line is
// recorded (the fiscal step that follows answers at once), on an embedded
// database with forced writes; and, on the same database, an empty
// transaction's commit and a one-row update's commit.
int F10NuvemAteALinhaGravada(const pdv::test::CertificadosTeste& certs, int rodadas)
{
    // Installed as the modal handler so that a dialog cannot stop the run waiting for a person;
    // questions are answered Yes. It is a local object, so the handler has to be reset to null
    // before this function returns.
    pdv::test::SemDialogos semDialogos(pdv::ui::Answer::Yes, pdv::test::SemDialogos::Eco::Erro);
    pdv::ui::setModalHandler(&semDialogos);
    pdv::db::prepareEmbeddedEngine();
    // The process id in the name keeps two simultaneous runs from opening the same database files.
    const QString dir = QDir::tempPath() + QStringLiteral("/pdv-bench-nuvem-%1").arg(getpid());
    QDir().mkpath(dir);
    // Failures inside the loop set this flag instead of returning, so that the database is still
    // closed, its folder removed and the modal handler reset.
    int erro = 0;
    {
        teste::SuperTEFStandIn servico(certs);
        pdv::core::TDados dados;
        pdv::core::PortaTef portaTef;
        pdv::bench::AbreBancoDeBench(dados, dir);
        auto& db = dados.Conexao;
        auto ex = [&](const QString& sql, const QVariantMap& m = {}) { db.execute(sql, m); };
        ex(QStringLiteral("insert into EMPRESA (CODIGO, RAZAO, ID_CAIXA_GERAL, ID_PLANO_VENDA, ID_PLANO_TAXA_CARTAO, TIPO, "
                          "PRAZO_MAXIMO, CHECA_LIMITE, LANCAR_CARTAO_CR, SUPER_TEF_ATIVO, SUPER_TEF_BASEURL, SUPER_TEF_TOKEN, "
                          "SUPER_TEF_CLIENTKEY) values (1, 'LOJA', 1, 10, 11, 'JURÍDICA', 0, 'N', 'N', 1, :u, 't', 'CHAVE 1')"),
           {{"u", QString::fromStdString(servico.BaseURL())}});
        ex(QStringLiteral("insert into VENDAS_PARAMETROS (EMPRESA, CLIENTE_PADRAO, VENDEDOR_PADRAO) values (1, 1, 1)"));
        // The terminal row must carry this computer's own name, so the name comes from dados and
        // not from a constant. USA_TEF is 'N' here while the payment form below has USA_SUPERTEF
        // 'S', which directs the line to the cloud POS.
        ex(QStringLiteral("insert into VENDAS_TERMINAIS (NOME, EMPRESA, EH_CAIXA, PDV, FLAG, USA_TEF) values (:n, 1, 'S', 'S', 'N', 'N')"),
           {{"n", dados.Getcomputer()}});
        // The open cash register is recorded before EntraNoCaixa is called further down, which
        // needs the rows inserted in between as well as this one.
        pdv::bench::GravaCaixaAberto(dados);
        // Code 2 is what the loop over fe.linhas and the FEZ_TEF query look for; a different code
        // here would leave the sale without a payment.
        ex(QStringLiteral("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, ATALHO, USA_TEF, USA_SUPERTEF) values "
                          "(2, 'CREDITO POS', 'C', 'S', 'C', 'N', 'S')"));
        ex(QStringLiteral("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA, ATIVO) values (1, 1, 'PRODUTO', 25.90, 'S')"));
        pdv::bench::EntraNoCaixa(dados);

        auto dm = std::make_unique<cloud::TDMSuperTEF>();
        dm->DataModuleCreate(dados);
        dm->Servico().Configuracao().caFile = certs.caPem;
        dm->Dormir = [](int) {};
        auto nuvem = std::make_shared<cloud::ModuloNuvem>();
        nuvem->dm = std::move(dm);
        // The window is created inside the closing flow, out of reach of this function, so its
        // interval and pauses are set through this hook.
        nuvem->prepararJanela = [](cloud::TfrmSuperTEF& j) {
            j.IntervaloConsultaMs = 10;
            // Only the polls wait; the window's pauses to show its messages are left out.
            j.Dormir = [](int ms) {
                // The duration tells the two kinds of wait apart: a request for 10 ms is taken as
                // a poll and really sleeps, and any other returns at once. The number must stay
                // equal to IntervaloConsultaMs; with an interval of 20, the polls would follow one
                // another without waiting.
                if (ms == 10) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            };
        };
        Relogio::time_point gravada;
        pdv::closing::ServicosFechamento sv;
        // Stands in for the fiscal step and marks the end of the sample. The step comes after the
        // line is recorded, so the time stamp covers the recording but not the issue of a
        // document, and the immediate success lets the closing finish.
        sv.emissaoFiscal = [&](pdv::core::TDados&, int) {
            gravada = Relogio::now();
            return pdv::closing::Desfecho::feito();
        };
        InstalaCartaoTef(sv, portaTef, nuvem);

        std::vector<double> tempos;
        for (int r = 0; r < rodadas && !erro; ++r) {
            // The two replies are loaded again for every sale: status 1 for the first query, then
            // status 4 with the date and the amount of 25.90.
            servico.Status(
                {{200, R"({"payment_status":1})"}, {200, teste::PagamentoSuperTEF(4, R"("2025-03-10T14:05:09.123456Z")", "25.90")}});
            const int v = pdv::bench::GravaVendaAberta(dados, {.preco = pdv::Currency::cents(2590)});
            // The service holds no payment of the sale yet.
            servico.Lista(v, {{200, teste::ListaPagamentos({})}});
            pdv::closing::TfrmFechaVenda f(dados, v, nullptr, sv);
            // Showing the form and handling its pending events before the clock starts keeps the
            // opening and first painting out of the sample.
            f.show();
            QApplication::processEvents();
            auto& fe = f.fechamento();
            // The position of the cloud POS form in the list is searched by its code instead of
            // being assumed. The whole amount goes on that line, so no other payment is needed.
            for (std::size_t i = 0; i < fe.linhas.size(); ++i)
                if (fe.linhas[i].idForma == 2) fe.setValor(int(i), *pdv::Currency::parse("25.90"));
            f.atualizaTela();
            const auto a = Relogio::now();
            // The event can live on the stack because sendEvent does not take ownership of it,
            // unlike postEvent.
            QKeyEvent f10(QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier);
            // sendEvent returns only when the key handler has finished, so the payment window, the
            // recording and the fiscal step have all run before the check below.
            QApplication::sendEvent(&f, &f10);
            // The check reads the stored row, not the form, and so confirms that the payment
            // reached the database.
            const QString fez = db.scalar(QStringLiteral("select FEZ_TEF from VENDAS_FPG where VENDAS_MASTER = %1 and "
                                                         "ID_FORMA = 2").arg(v)).toString();
            // Both signs are required: the form reports the sale as finished and the line is
            // marked 'S'. If either is absent, gravada may be missing or belong to an earlier
            // round, so no sample is taken.
            if (!f.vFinalizou || fez != QLatin1String("S")) {
                std::fprintf(stderr, "a venda %d não foi concluída\n", v);
                erro = 1;
                break;
            }
            // Three warm-up sales are left out; with the 23 rounds requested by the caller, 20
            // samples remain.
            if (r >= 3) tempos.push_back(Ms(a, gravada));
        }
        // The two baselines show how much of the F10 time can be put down to the commits alone on
        // this disk.
        std::vector<double> vazio, umaLinha;
        for (int i = 0; i < 40 && !erro; ++i) {
            auto a = Relogio::now();
            {
                pdv::db::Transaction tx(db);
                tx.commit();
            }
            auto b = Relogio::now();
            vazio.push_back(Ms(a, b));
            a = Relogio::now();
            {
                pdv::db::Transaction tx(db);
                // The name changes in each round, from LOJA 0 to LOJA 39, so every commit carries
                // a changed value.
                ex(QStringLiteral("update EMPRESA set RAZAO = :r where CODIGO = 1"), {{"r", QStringLiteral("LOJA %1").arg(i)}});
                tx.commit();
            }
            b = Relogio::now();
            umaLinha.push_back(Ms(a, b));
        }
        if (!erro) {
            Imprimir("POS em nuvem, F10 até a linha gravada (intervalo 10 ms, um 'Solicitado' e pago)", tempos, 300);
            Imprimir("Firebird embutido, commit vazio no mesmo banco", vazio);
            Imprimir("Firebird embutido, commit de um UPDATE de uma linha no mesmo banco (forced writes)", umaLinha);
        }
        // The connection is closed before the folder is removed, so that the engine no longer
        // holds the database files open.
        dados.Conexao.close();
    }
    QDir(dir).removeRecursively();
    // semDialogos is about to be destroyed; without this reset the handler would point to a dead
    // object.
    pdv::ui::setModalHandler(nullptr);
    return erro;
}

}  // namespace

int principal(int argc, char** argv)
{
    // Qt picks its platform plugin when QApplication is constructed, so the variable must be set
    // before that line for the run to work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir tmp;

    // 1. Stone AutoTEF.
    std::vector<double> stone;
    {
        teste::ServidorHttpLocal http;
        // Replies are registered by method and path before the component starts, since activation
        // and the health check precede the first payment.
        http.servico.Responder("POST /api/Activate", {{200, R"({"hasBankStone":true,"hasPixKey":true})"}});
        http.servico.Responder("GET /api/Healthcheck", {{200, R"({"connectionName":"COM3"})"}});
        http.servico.Responder("POST /api/Pay", {{200, R"({"receipt":{"acquirerTransactionKey":"A1","amount":10,"transactionType":2,"clientVia":"VIA"}})"}});
        TKitTEFAPI api;
        Eventos(api);
        api.SetModelo(TKitTEFAPITipo::tefStoneAutoTEF);
        api.SetDiretorioTrabalho(tmp.path().toStdString() + "/stone");
        api.DadosTerminal.EnderecoServidor = http.Url("/");
        api.DadosTerminal.CodTerminal = "1";
        // The port name matches the connectionName in the health check reply above.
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
        // A pair of linked terminal ends replaces the serial cable: the component opens one end as
        // COM9 while the handler below answers on the other.
        pdv::teste::PseudoTerminal linha(true);
        pdv::TKitDevice::MapearPortaSerial("COM9", linha.Escravo());
        // The reply is framed by the same class the component uses and is built once, outside the
        // timing of the payments.
        TDPSerialMessage resposta;
        resposta.SetPayLoad(R"({"type":"transaction","result":true,"amount":1000,"nsu":"1","receiptContent":"VIA"})");
        const std::string ack(1, kACK);
        // The handler gets the bytes gathered so far. While the frame is incomplete it answers
        // nothing; once complete, it empties the buffer, so the next request starts from zero, and
        // sends the ACK byte followed by the approval in a single block.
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
        // No such file is created, so settings left on the machine cannot influence the run.
        dp.ArquivoIni = tmp.path().toStdString() + "/nenhum.ini";
        // 5 ms polls, the ACK awaited for two of them; a quick run, which
        // may share a busy machine, gives the stand-in's thread ten times that.
        dp.DPAPI().TimeWait = pdv::bench::Rapido() ? 50 : 5;
        api.Inicializar();
        // Five warm-up payments are dropped, leaving 35 samples.
        for (int i = 0; i < 40; ++i) {
            const auto a = Relogio::now();
            if (!api.EfetuarPagamento("V" + std::to_string(i), pdv::Currency(10), TKitTEFModalidadePagamento::tefmpCartao))
                return 1;
            const auto b = Relogio::now();
            if (i >= 5) directpin.push_back(Ms(a, b));
        }
        api.LimparRespostasTEF();
        // The map is static and would outlast this block, leaving COM9 tied to a terminal that no
        // longer exists.
        pdv::TKitDevice::LimparMapaSerial();
    }
    // The label repeats the choice made for TimeWait above; the two conditions must change
    // together, or the report would state the wrong interval.
    Imprimir(pdv::bench::Rapido() ? "DirectPin, pagamento pelo componente (consultas de 50 ms)"
                                  : "DirectPin, pagamento pelo componente (consultas de 5 ms)",
             directpin, 50);

    // 3. The cloud POS window.
    std::vector<double> nuvem;
    {
        const auto certs = pdv::test::GerarCertificados(tmp.path().toStdString() + "/certs");
        teste::SuperTEFStandIn servico(certs);
        // The data module is configured by hand here, with no database behind it, so this scenario
        // times the window alone; the last scenario adds the closing form and the recording.
        cloud::TDMSuperTEF dm;
        dm.Servico().Configuracao().caFile = certs.caPem;
        dm.Dormir = [](int) {};
        dm.SetBaseURL(servico.BaseURL());
        dm.SetToken("t");
        dm.SetKeyClient("CHAVE 1");
        cloud::TClienteTEF cliente;
        dm.LoadClientTEF(cliente);
        for (int i = 0; i < 30; ++i) {
            // As each window consumes the pending and the paid replies, both are loaded again
            // before the next one opens.
            servico.Status({{200, R"({"payment_status":1})"}, {200, teste::PagamentoSuperTEF(4)}});
            cloud::TfrmSuperTEF j(dm);
            j.IntervaloConsultaMs = 10;
            j.Dormir = [](int ms) {
                // Only the 10 ms polls sleep, so this number has to follow IntervaloConsultaMs
                // here too.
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
        // The payload repeats the alphabet, so position 25 holds 'z' and position 26 holds 'a'
        // again. A lost or shifted byte thus shows up in the comparison, which a payload of equal
        // characters could hide within the same length.
        for (size_t i = 0; i < payload.size(); ++i) payload[i] = char('a' + i % 26);
        for (int i = 0; i < 50; ++i) {
            const auto a = Relogio::now();
            // One object builds the frame and a second one, with no shared state, decodes it, so
            // the sample covers both directions. The comparison comes after the second time stamp
            // and is not counted.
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
    // 5. Aditum.
    std::vector<double> aditum;
    {
        const auto certs = pdv::test::GerarCertificados(tmp.path().toStdString() + "/certs-aditum");
        pdv::test::LoopbackHttps https(certs, false);
        teste::ServicoRoteiro s;
        // The scripted service is attached before the server starts, so that the first request
        // already finds its handler.
        s.Ligar(https.Servidor());
        https.Iniciar();
        s.Responder("GET /v2/abort", {{200, R"({"success":true})"}});
        s.Responder("POST /v2/pinpad/init", {{200, R"({"success":true,"hostInfo":{"applicationVersion":"2"}})"}});
        s.Responder("GET /v2/status", {{200, R"({"status":"Initialized"})"}});
        // An empty list means that initialization finds no earlier charge to settle before the
        // first payment.
        s.Responder("GET /v2/charge/pending?currentPage=1&pageSize=100", {{200, R"({"charges":[]})"}});
        s.Responder("POST /v2/charge/authorization",
                    {{200, R"({"success":true,"charge":{"merchantChargeId":"B1","nsu":"9","isApproved":true,"amount":1000}})"}});
        // The 9 at the end of the path is the nsu returned by the authorization above. If one
        // changes, the other must too, or the confirmation would ask for a path with no reply.
        s.Responder("GET /v2/charge/confirmation/9", {{200, R"({"success":true,"confirmed":true})"}});
        {
            // The file is closed before Inicializar so that its buffered content is on disk. It
            // supplies the token and the test authority's certificate, which the HTTPS connection
            // needs.
            std::FILE* f = std::fopen((tmp.path().toStdString() + "/aditum.ini").c_str(), "w");
            std::fprintf(f, "[TEF]\nTokenAditum=tok\nArquivoCAAditum=%s\n", certs.caPem.c_str());
            std::fclose(f);
        }
        TKitTEFAPI api;
        Eventos(api);
        api.SetModelo(TKitTEFAPITipo::tefAditumAPI);
        api.SetDiretorioTrabalho(tmp.path().toStdString() + "/aditum");
        api.DadosTerminal.EnderecoServidor = https.Url("/v2/");
        api.DadosTerminal.CodTerminal = "A1";
        api.DadosAutomacao.SetNomeAplicacao("PDV");
        api.DadosAutomacao.SetVersaoAplicacao("1");
        auto& ad = static_cast<TKitTEFAPIClassAditum&>(api.TEF());
        ad.ArquivoIni = tmp.path().toStdString() + "/aditum.ini";
        ad.Dormir = [](int) {};
        api.Inicializar();
        for (int i = 0; i < 60; ++i) {
            const auto a = Relogio::now();
            // The last argument carries the same merchantChargeId, B1, that the authorization
            // reply returns.
            if (!api.EfetuarPagamento("V" + std::to_string(i), pdv::Currency(10), TKitTEFModalidadePagamento::tefmpCartao,
                                      {}, TKitTEFModalidadeFinanciamento::tefmfNaoDefinido, 0, 0, R"({"merchantChargeId":"B1"})"))
                return 1;
            const auto b = Relogio::now();
            if (i >= 10) aditum.push_back(Ms(a, b));
            // Clearing happens after the second time stamp, so it is not counted, and responses do
            // not pile up from one payment to the next.
            api.LimparRespostasTEF();
        }
    }
    Imprimir("Aditum, pagamento pelo componente (HTTPS, status + cobrança + confirmação)", aditum, 50);

    // 6. Destaxa.
    std::vector<double> destaxa;
    {
        // The order of the tests decides the reply. Opening and closing are recognized by servico;
        // a message with retorno "0" is the client's confirmation and gets "1"; whatever remains
        // is taken as the sale and gets the approval. A payment thus goes iniciar, sale,
        // confirmation, finalizar. Moving the confirmation test last would make it unreachable.
        teste::DestaxaStandIn servico([](const teste::CamposDestaxa& p, const std::string&) -> std::vector<teste::AcaoDestaxa> {
            // The reply echoes the sequence number received, or "0" when there is none; the count
            // test matters because at() throws on a missing key.
            const std::string seq = p.count("sequencial") ? p.at("sequencial") : "0";
            const std::string sv = p.count("servico") ? p.at("servico") : "";
            if (sv == "iniciar")
                return {{teste::RespostaDestaxa({{"sequencial", seq}, {"servico", "iniciar"}, {"retorno", "1"}, {"estado", "3"}})}};
            if (sv == "finalizar")
                return {{teste::RespostaDestaxa({{"sequencial", seq}, {"servico", "finalizar"}, {"retorno", "1"}})}};
            if (p.count("retorno") && p.at("retorno") == "0")
                return {{teste::RespostaDestaxa({{"sequencial", seq}, {"servico", "executar"}, {"retorno", "1"}})}};
            return {{teste::RespostaDestaxa({{"sequencial", seq}, {"servico", "executar"}, {"transacao", "Cartao Vender"},
                                             {"retorno", "0"}, {"transacao_resposta", "0"}, {"transacao_nsu", "1"},
                                             {"transacao_rede", "REDE"}, {"transacao_valor", "10,00"},
                                             {"transacao_comprovante_1via", "VIA"}})}};
        });
        TKitTEFAPI api;
        Eventos(api);
        api.SetModelo(TKitTEFAPITipo::tefDestaxaAPI);
        api.SetDiretorioTrabalho(tmp.path().toStdString() + "/destaxa");
        api.DadosTerminal.EnderecoServidor = servico.Endereco();
        auto& dx = static_cast<TKitTEFAPIClassDestaxa&>(api.TEF());
        // The protocol pauses go through this hook, so emptying it leaves only the exchange over
        // loopback in the samples.
        dx.DestaxaClient().Dormir = [](int) {};
        api.Inicializar();
        for (int i = 0; i < 60; ++i) {
            const auto a = Relogio::now();
            if (!api.EfetuarPagamento("V" + std::to_string(i), pdv::Currency(10), TKitTEFModalidadePagamento::tefmpCartao))
                return 1;
            const auto b = Relogio::now();
            if (i >= 10) destaxa.push_back(Ms(a, b));
            api.LimparRespostasTEF();
        }
    }
    Imprimir("Destaxa, pagamento pelo componente (TCP, abertura + venda + confirmação + fechamento, pausas do protocolo fora)",
             destaxa, 50);

    // 7. F10 on the closing form to the recorded cloud POS line.
    {
        const auto certs = pdv::test::GerarCertificados(tmp.path().toStdString() + "/certs-nuvem");
        // The round count includes the three warm-up sales that the function leaves out, so 23
        // gives 20 samples.
        if (F10NuvemAteALinhaGravada(certs, 23) != 0) return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    // The lambda captures argc by reference, as QApplication keeps a reference to it, and main's
    // own variable lives for the whole run.
    return pdv::bench::Executa([&] { return principal(argc, argv); });
}
