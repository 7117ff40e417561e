// Text-file TEF exchange against the stand-in TEF manager answering at once:
// the median time from the request's rename to the response read, for a
// loop pause of 50 ms and of 10 ms (target: at most one pause plus 20 ms);
// then F10 on the closing form to the next sale for a sale paid by one card
// line (ATV, CRT, the fiscal issue answering at once, CNF and the vouchers),
// loop pause 10 ms, on the embedded database (target under 300 ms).
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTableWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "closing/uFechaVenda.h"
#include "core/Instalacao.h"
#include "platform/ui/Modal.h"
#include "sale/ConfigVenda.h"
#include "sale/Venda.h"
#include "support/BancoBench.h"
#include "support/BenchSaida.h"
#include "support/BenchStats.h"
#include "support/SemTela.h"
#include "support/SemDialogos.h"
#include "support/VendaBench.h"
#include "tef/adapters/txt/KitTEFAPITXT.h"
#include "tef/adapters/txt/KitTEFTXTGerenciadorPadrao.h"
#include "core/TefSeam.h"
#include "tef/front/DespachoCartao.h"
#include "tef/front/uTef.h"

#include <unistd.h>

using namespace pdv::tef;
using Relogio = std::chrono::steady_clock;

namespace {

// F10 to the next sale, one credit card line of 25,90 per sale.
int F10AteAProximaVenda(const QString& pastaCliente, int rodadas)
{
    // The handler is a local object, so the pointer given to setModalHandler has to be cleared
    // before this function returns.
    pdv::test::SemDialogos semDialogos(pdv::ui::Answer::Yes, pdv::test::SemDialogos::Eco::Erro);
    pdv::ui::setModalHandler(&semDialogos);
    pdv::core::definirInstalacao(pdv::core::lerInstalacao(QStringLiteral(PDV_SOURCE_DIR "/app/Pdv.ini")));
    pdv::db::prepareEmbeddedEngine();
    // The process id keeps two runs at the same time from sharing one database folder.
    const QString dir = QDir::tempPath() + QStringLiteral("/pdv-bench-tef-%1").arg(getpid());
    QDir().mkpath(dir);
    // The block below ends before the folder is removed, so the connection and the objects built
    // on it are gone by then.
    int erro = 0;
    {
        pdv::core::TDados dados;
        pdv::core::PortaTef portaTef;
        pdv::bench::AbreBancoDeBench(dados, dir);
        auto& db = dados.Conexao;
        auto ex = [&](const char* sql, const QVariantMap& m = {}) { db.execute(QString::fromUtf8(sql), m); };
        ex("insert into EMPRESA (CODIGO, RAZAO, ID_CAIXA_GERAL, ID_PLANO_VENDA, ID_PLANO_TAXA_CARTAO, TIPO, PRAZO_MAXIMO, "
           "CHECA_LIMITE, LANCAR_CARTAO_CR) values (1, 'LOJA', 1, 10, 11, 'JURÍDICA', 0, 'N', 'N')");
        ex("insert into VENDAS_PARAMETROS (EMPRESA, CLIENTE_PADRAO, VENDEDOR_PADRAO) values (1, 1, 1)");
        ex("insert into VENDAS_TERMINAIS (NOME, EMPRESA, EH_CAIXA, PDV, FLAG, USA_TEF) values (:n, 1, 'S', 'S', 'N', 'S')",
           {{"n", dados.Getcomputer()}});
        pdv::bench::GravaCaixaAberto(dados);
        ex("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, ATALHO, USA_TEF) values "
           "(2, 'CREDITO', 'C', 'S', 'C', 'S')");
        ex("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA, ATIVO) values (1, 1, 'PRODUTO', 25.90, 'S')");
        pdv::bench::EntraNoCaixa(dados);

        // The TEF form works on the same connection as the sale, and no longer belongs to this
        // function once it is moved into portaTef.
        auto tef = std::make_unique<TFrmTef>(&db, [](const std::string&) {});
        tef->ConfigurarTEF({});
        tef->KitTEFAPI1.SetDiretorioTrabalho((dir + QStringLiteral("/tef")).toStdString());
        tef->PastaClienteTEF = pastaCliente.toStdString();
        tef->AtivarTEF(int(TKitTEFAPITipo::tefTXT));
        // The cast holds because AtivarTEF has just been called with tefTXT. It has to come before
        // the move below, which leaves tef empty.
        static_cast<TKitTEFAPIClassTXT&>(tef->KitTEFAPI1.TEF()).TEFTXT().Config.SetTempoEsperaLacoVerificacaoArquivo(10);
        portaTef.setFrmTef(std::move(tef));
        pdv::closing::ServicosFechamento sv;
        // The fiscal issue is replaced by an immediate success, so the time measured is that of
        // the closing, the card exchange and the next sale.
        sv.emissaoFiscal = [](pdv::core::TDados&, int) { return pdv::closing::Desfecho::feito(); };
        InstalaCartaoTef(sv, portaTef);

        const auto config = pdv::sale::ConfigVenda::ler(db, 1, dados.Getcomputer());
        pdv::sale::TVenda venda(dados, config);
        std::vector<double> tempos;
        for (int r = 0; r < rodadas && !erro; ++r) {
            // A new open sale is written for each round, outside the measured time. Its 2590 cents
            // are the 25.90 typed on the card line, so one line pays it in full.
            const int v = pdv::bench::GravaVendaAberta(dados, {.preco = pdv::Currency::cents(2590)});
            venda.carrega(v);
            pdv::closing::TfrmFechaVenda f(dados, v, nullptr, sv);
            f.show();
            QApplication::processEvents();
            auto& fe = f.fechamento();
            // The card line is found by the code 2 of the FORMA_PAGAMENTO row inserted above, not
            // by its position on the form.
            for (std::size_t i = 0; i < fe.linhas.size(); ++i)
                if (fe.linhas[i].idForma == 2) fe.setValor(int(i), *pdv::Currency::parse("25.90"));
            f.atualizaTela();
            QElapsedTimer t;
            // The clock starts with the form already filled in and stops after IniciaNovaVenda, so
            // building the form is not counted.
            t.start();
            QKeyEvent f10(QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier);
            // sendEvent delivers the key before it returns, which is why vFinalizou can be read on
            // the next line.
            QApplication::sendEvent(&f, &f10);
            // One unfinished sale ends the run with error 1, and no median is printed from the
            // rounds before it.
            if (!f.vFinalizou) {
                std::fprintf(stderr, "a venda %d não foi concluída\n", v);
                erro = 1;
                break;
            }
            venda.IniciaNovaVenda();
            tempos.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        if (!erro)
            std::printf("TXT, pausa 10 ms: F10 até a próxima venda (1 linha de cartão, ATV+CRT+CNF, emissão fiscal "
                        "imediata): mediana %.1f ms (alvo < 300 ms), max %.1f ms, n=%zu\n",
                        pdv::bench::Mediana(tempos), *std::max_element(tempos.begin(), tempos.end()), tempos.size());
        // The form holds a pointer to the connection, so it is released before the connection is
        // closed.
        portaTef.setFrmTef(nullptr);
        dados.Conexao.close();
    }
    QDir(dir).removeRecursively();
    pdv::ui::setModalHandler(nullptr);
    return erro;
}

}  // namespace

int principal(int argc, char** argv)
{
    pdv::bench::PlataformaSemTela();
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    QDir(tmp.path()).mkpath("Req");
    QDir(tmp.path()).mkpath("Resp");
    const std::string req = tmp.path().toStdString() + "/Req/", resp = tmp.path().toStdString() + "/Resp/";
    QProcess gp;
    gp.start(QCoreApplication::applicationDirPath() + "/bench_gerenciador_standin",
             {QString::fromStdString(req), QString::fromStdString(resp), tmp.path() + "/roteiro", tmp.path() + "/registro"});
    if (!gp.waitForStarted()) {
        std::fprintf(stderr, "stand-in não iniciou\n");
        return 1;
    }
    for (int pausa : {50, 10}) {
        TKitTEFTXTGerenciadorPadrao t;
        // Without the ATV before it, the CRT is timed alone.
        t.Enviar_ATV_Antes = false;
        t.Config.SetDirReq(req);
        t.Config.SetDirResp(resp);
        t.Config.SetTempoEsperaLacoVerificacaoArquivo(pausa);
        Relogio::time_point renomeado;
        // Every change to the waiting state overwrites the instant, so after CRT returns it holds
        // the last one, that of the request just sent.
        t.QuandoMudarStatus = [&](TKitTEFTXTBaseClass& b) {
            if (b.Status() == TKitTEFTXTStatus::tefstAguardandoSts) renomeado = Relogio::now();
        };
        std::vector<double> ms;
        for (int i = 0; i < 30; ++i) {
            if (!t.CRT(pdv::Currency(10), "B" + std::to_string(i))) return 1;
            ms.push_back(std::chrono::duration<double, std::milli>(Relogio::now() - renomeado).count());
        }
        std::sort(ms.begin(), ms.end());
        // With 30 sorted times the median printed is the one at index 15, the upper of the two in
        // the middle. The targets come out as 70 ms for the pause of 50 and 30 ms for the pause of
        // 10.
        std::printf("TXT CRT, pausa %d ms: mediana renomear->resposta lida %.1f ms (alvo <= %d ms), max %.1f ms, n=%zu\n",
                    pausa, ms[ms.size() / 2], pausa + 20, ms.back(), ms.size());
    }
    const int r = F10AteAProximaVenda(tmp.path(), 20);
    gp.kill();
    // Waiting for the end of the process lets the temporary folder be deleted with nobody writing
    // in it.
    gp.waitForFinished();
    return r;
}

int main(int argc, char** argv)
{
    return pdv::bench::Executa([&] { return principal(argc, argv); });
}
