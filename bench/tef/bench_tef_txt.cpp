// Text-file TEF exchange against the stand-in TEF manager answering at once:
// the median time from the request's rename to the response read, for a
// loop pause of 50 ms and of 10 ms (target: at most one pause plus 20 ms).
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "tef/adapters/txt/KitTEFTXTGerenciadorPadrao.h"

using namespace pdv::tef;
using Relogio = std::chrono::steady_clock;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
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
        t.Enviar_ATV_Antes = false;
        t.Config.SetDirReq(req);
        t.Config.SetDirResp(resp);
        t.Config.SetTempoEsperaLacoVerificacaoArquivo(pausa);
        Relogio::time_point renomeado;
        t.QuandoMudarStatus = [&](TKitTEFTXTBaseClass& b) {
            if (b.Status() == TKitTEFTXTStatus::tefstAguardandoSts) renomeado = Relogio::now();
        };
        std::vector<double> ms;
        for (int i = 0; i < 30; ++i) {
            if (!t.CRT(pdv::Currency(10), "B" + std::to_string(i))) return 1;
            ms.push_back(std::chrono::duration<double, std::milli>(Relogio::now() - renomeado).count());
        }
        std::sort(ms.begin(), ms.end());
        std::printf("TXT CRT, pausa %d ms: mediana renomear->resposta lida %.1f ms (alvo <= %d ms), max %.1f ms, n=%zu\n",
                    pausa, ms[ms.size() / 2], pausa + 20, ms.back(), ms.size());
    }
    gp.kill();
    gp.waitForFinished();
    return 0;
}
