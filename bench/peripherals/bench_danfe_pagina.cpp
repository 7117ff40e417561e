// Page DANFE to PDF, composed and written in memory, timed end to end:
// a 30-item NFC-e on the graphic roll (it follows F10 at the till) and a
// 100-item NF-e on A4 sheets. The peer, where the build found cairo, is
// cairo's PDF surface drawing the same composed document in the same
// process, round for round with ours.
//
//   bench_danfe_pagina [folder]   (the folder gets the PDFs of both sides)

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <functional>
#include <vector>

#include "peripherals/fiscal_pages/KitNFeDANFCeFortes.h"
#include "peripherals/fiscal_pages/KitNFeDANFeRL.h"
#include "support/BenchSaida.h"
#include "support/BenchStats.h"
#include "support/NFeFixtures.h"
#include "support/SemTela.h"
#ifdef PDV_BENCH_CAIRO
#include "DANFeCairo.h"
#endif

using namespace pdv::peripherals;

namespace {

QString pastaSaida;

void Guardar(const QString& nome, const QByteArray& pdf)
{
    if (pastaSaida.isEmpty()) return;
    QFile f(QDir(pastaSaida).filePath(nome));
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size()) throw std::runtime_error("não gravou " + nome.toStdString());
}

void Linha(const char* nome, const std::vector<double>& t, qint64 bytes, double limite)
{
    std::printf("%-40s median %7.2f ms  p90 %7.2f ms  max %7.2f ms  (%lld bytes", nome, pdv::bench::Mediana(t),
                pdv::bench::Percentil(t, 0.9), pdv::bench::Percentil(t, 1.0), static_cast<long long>(bytes));
    if (limite > 0) std::printf(", limit %.0f ms) %s\n", limite, pdv::bench::Mediana(t) < limite ? "ok" : "SLOW");
    else std::printf(")\n");
}

// Ours and the peer take turns, so that a busy machine weighs on both alike.
// True when our median is within the limit.
bool Medir(const char* nome, const char* nomePar, int rodadas, double limite, const std::function<QByteArray()>& f,
           const std::function<QByteArray()>& par, const QString& arquivo)
{
    Guardar(arquivo + QStringLiteral(".pdf"), f());  // fonts and the layout engine warm up once
    if (par) Guardar(arquivo + QStringLiteral("-cairo.pdf"), par());
    std::vector<double> t, tp;
    qint64 bytes = 0, bytesPar = 0;
    for (int i = 0; i < rodadas; ++i) {
        QElapsedTimer c;
        c.start();
        bytes = f().size();
        t.push_back(c.nsecsElapsed() / 1e6);
        if (!par) continue;
        c.start();
        bytesPar = par().size();
        tp.push_back(c.nsecsElapsed() / 1e6);
    }
    Linha(nome, t, bytes, limite);
    if (par) {
        Linha(nomePar, tp, bytesPar, 0);
        std::printf("%-40s %.2fx cairo\n", nome, pdv::bench::Mediana(t) / pdv::bench::Mediana(tp));
    }
    return pdv::bench::Mediana(t) < limite;
}

QByteArray EmMemoria(const std::function<void(QIODevice&)>& gravar)
{
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    gravar(buf);
    return b;
}

}  // namespace

int principal(int argc, char** argv)
{
    pdv::bench::PlataformaSemTela();
    QApplication app(argc, argv);
    if (argc > 1) pastaSaida = QString::fromLocal8Bit(argv[1]);
    const int rodadasBobina = pdv::bench::Rapido() ? 5 : 30, rodadasA4 = pdv::bench::Rapido() ? 3 : 20;

    const pdv::nfe::TNFe nfce = pdv::test::NFCeTeste(30);
    TKitNFeDANFCeFortes bobina;
    bobina.ImprimeQRCodeLateral = true;
    bobina.SetImprimeEmDuasLinhas(true);
    bobina.FonteItens = "Lucida Console";
    std::function<QByteArray()> parBobina, parA4;
#ifdef PDV_BENCH_CAIRO
    parBobina = [&] { return pdv::bench::PdfCairo(bobina.Compor(nfce)); };
#endif
    bool metas = Medir("NFC-e 30 itens, bobina grafica, PDF", "  cairo, mesmo documento", rodadasBobina, 50,
                       [&] { return EmMemoria([&](QIODevice& d) { bobina.ImprimirDANFEPDF(d, &nfce); }); }, parBobina,
                       QStringLiteral("nfce-bobina"));

    const pdv::nfe::TNFe nfe = pdv::test::NFeTeste(100);
    TKitNFeDANFeRL a4;
    const int folhas = a4.Compor(nfe).quantidadePaginas();
#ifdef PDV_BENCH_CAIRO
    parA4 = [&] { return pdv::bench::PdfCairo(a4.Compor(nfe)); };
#endif
    metas &= Medir("NF-e 100 itens, A4, PDF", "  cairo, mesmo documento", rodadasA4, 200,
                   [&] { return EmMemoria([&](QIODevice& d) { a4.ImprimirDANFEPDF(d, &nfe); }); }, parA4, QStringLiteral("nfe-a4"));
    std::printf("NF-e 100 itens: %d folhas\n", folhas);
#ifndef PDV_BENCH_CAIRO
    std::printf("(sem cairo nesta compilação: o par não foi medido)\n");
#endif
    return metas ? 0 : 2;
}

int main(int argc, char** argv)
{
    return pdv::bench::Executa([&] { return principal(argc, argv); });
}
