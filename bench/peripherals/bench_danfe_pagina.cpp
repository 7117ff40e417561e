// Page DANFE to PDF, composed and written in memory, timed end to end:
// a 30-item NFC-e on the graphic roll (it follows F10 at the till) and a
// 100-item NF-e on A4 sheets.

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>
#include <vector>

#include "peripherals/fiscal_pages/KitNFeDANFCeFortes.h"
#include "peripherals/fiscal_pages/KitNFeDANFeRL.h"
#include "support/BenchSaida.h"
#include "support/BenchStats.h"
#include "support/NFeFixtures.h"
#include "support/SemTela.h"

using namespace pdv::peripherals;

static void Medir(const char* nome, int rodadas, double limite, const std::function<qint64()>& f)
{
    f();  // fonts and the layout engine warm up once
    std::vector<double> t;
    qint64 bytes = 0;
    for (int i = 0; i < rodadas; ++i) {
        QElapsedTimer c;
        c.start();
        bytes = f();
        t.push_back(c.nsecsElapsed() / 1e6);
    }
    std::printf("%-40s median %7.2f ms  p90 %7.2f ms  max %7.2f ms  (%lld bytes, limit %.0f ms) %s\n", nome,
                pdv::bench::Mediana(t), pdv::bench::Percentil(t, 0.9), pdv::bench::Percentil(t, 1.0),
                static_cast<long long>(bytes), limite, pdv::bench::Mediana(t) < limite ? "ok" : "SLOW");
}

int principal(int argc, char** argv)
{
    pdv::bench::PlataformaSemTela();
    QApplication app(argc, argv);

    const pdv::nfe::TNFe nfce = pdv::test::NFCeTeste(30);
    TKitNFeDANFCeFortes bobina;
    bobina.ImprimeQRCodeLateral = true;
    bobina.SetImprimeEmDuasLinhas(true);
    bobina.FonteItens = "Lucida Console";
    Medir("NFC-e 30 itens, bobina grafica, PDF", 30, 50, [&] {
        QByteArray b;
        QBuffer buf(&b);
        buf.open(QIODevice::WriteOnly);
        bobina.ImprimirDANFEPDF(buf, &nfce);
        return static_cast<qint64>(b.size());
    });

    const pdv::nfe::TNFe nfe = pdv::test::NFeTeste(100);
    TKitNFeDANFeRL a4;
    const int folhas = a4.Compor(nfe).quantidadePaginas();
    Medir("NF-e 100 itens, A4, PDF", 20, 200, [&] {
        QByteArray b;
        QBuffer buf(&b);
        buf.open(QIODevice::WriteOnly);
        a4.ImprimirDANFEPDF(buf, &nfe);
        return static_cast<qint64>(b.size());
    });
    std::printf("NF-e 100 itens: %d folhas\n", folhas);
    return 0;
}

int main(int argc, char** argv)
{
    return pdv::bench::Executa([&] { return principal(argc, argv); });
}
