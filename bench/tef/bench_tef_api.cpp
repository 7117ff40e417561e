// TEF API benchmark: the component's own work around one approved payment
// with an adapter that answers at once (interpretation, durable store of the
// response, confirmation mark, events), the stored response alone beside one
// durable file rewrite, and Inicializar over a working folder holding 1,000
// stored (confirmed) responses.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/host/PrivateFiles.h"
#include "support/BenchSaida.h"
#include "support/BenchStats.h"
#include "tef/AdaptadorRoteiro.h"

using namespace pdv::tef;
using Relogio = std::chrono::steady_clock;

// Measures three costs of the TEF component in one temporary folder, in sequence: whole payments
// through the API, storing one response beside a plain durable rewrite, and start-up over a folder
// of stored responses. The sections share that folder, so the first two empty their responses
// before the third fills it with exactly 1000. Each section checks its results and returns 1 when
// they are wrong, so figures are printed only after all the work has succeeded.
static double Ms(Relogio::time_point a, Relogio::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

int principal()
{
    QTemporaryDir tmp;
    // The trailing slash matters: file names are appended directly to this string further down.
    const std::string pasta = tmp.path().toStdString() + "/tef/";

    // 1. One approved payment, confirmed at once, a new sale each time.
    std::vector<double> pagamento;
    {
        teste::TKitTEFAPITeste api;
        api.SetModelo(TKitTEFAPITipo::tefTXT);
        api.SetDiretorioTrabalho(pasta);
        int eventos = 0;
        api.QuandoFinalizarOperacao = [&](TKitTEFResp&) { ++eventos; };
        api.Inicializar();
        // A new sale name per round keeps the payments distinct. The first 10 rounds are warm-up,
        // which leaves 190 samples.
        for (int i = 0; i < 200; ++i) {
            const auto a = Relogio::now();
            api.EfetuarPagamento("VENDA" + std::to_string(i), pdv::Currency(25));
            const auto b = Relogio::now();
            if (i >= 10) pagamento.push_back(Ms(a, b));
        }
        // Each payment must have raised the final event once and left one entry in the script's
        // diary; otherwise the times would cover incomplete work.
        if (eventos != 200 || api.Roteiro().diario.size() != 200) {
            std::fprintf(stderr, "pagamentos incompletos\n");
            return 1;
        }
        // Section 3 expects exactly 1000 responses in this same folder, so none of these may
        // remain.
        api.LimparRespostasTEF();
    }

    // 1b. The stored response written before the payment line, beside its
    // floor: one durable rewrite of a file of the same bytes in the same
    // folder (temporary file, fsync, rename, fsync of the folder).
    std::vector<double> guardar, regravar;
    {
        TKitTEFAPIRespostas s(&CriarRespostaTEF<teste::TRespostaRoteiro>, pasta, true, false);
        const QString piso = QString::fromStdString(pasta) + QStringLiteral("piso.tef");
        // Storing and rewriting alternate within each round, so a change in disk load falls on
        // both series. With 10 warm-up rounds, 50 samples of each remain.
        for (int i = 0; i < 60; ++i) {
            teste::TRespostaRoteiro r;
            r.Conteudo().GravaInformacao(10, 0, "REDE");
            r.Conteudo().GravaInformacao(12, 0, "G" + std::to_string(i));
            r.Conteudo().GravaInformacao(899, 100, "CRT");
            r.Conteudo().GravaInformacao(899, 105, "True");
            for (int l = 1; l <= 30; ++l) r.Conteudo().GravaInformacao(29, l, "LINHA DO COMPROVANTE " + std::to_string(l));
            r.ConteudoToProperty();
            const std::string texto = r.ConteudoParaArquivo().Texto();
            // The bytes are copied before either clock starts, so preparing the rewrite is not
            // timed.
            const QByteArray bytes(texto.data(), qsizetype(texto.size()));
            auto a = Relogio::now();
            const int idx = s.AdicionarRespostaTEF(r);
            auto b = Relogio::now();
            // A valid index alone is not enough: without a backup file name the response was not
            // written to disk, and the comparison would be meaningless.
            if (idx < 0 || s.Items(idx).ArqBackup().empty()) {
                std::fprintf(stderr, "a resposta não foi guardada\n");
                return 1;
            }
            if (i >= 10) guardar.push_back(Ms(a, b));
            a = Relogio::now();
            if (!pdv::host::writePrivateFileDurable(piso, bytes)) {
                std::fprintf(stderr, "a regravação do piso falhou\n");
                return 1;
            }
            b = Relogio::now();
            if (i >= 10) regravar.push_back(Ms(a, b));
            // Deleted outside the timed spans, so every round stores into a list of the same size
            // and nothing is left for the next section.
            s.ApagarRespostaTEF(idx);
        }
        // The floor file shares the .tef extension and the folder with the stored responses, so it
        // goes before they are loaded.
        QFile::remove(piso);
    }

    // 2. Inicializar over 1,000 stored responses.
    {
        // This list lives only inside the block. The component instances below therefore have to
        // get their responses from the folder, not from memory.
        TKitTEFAPIRespostas s(&CriarRespostaTEF<teste::TRespostaRoteiro>, pasta, true, false);
        for (int i = 0; i < 1000; ++i) {
            teste::TRespostaRoteiro r;
            r.Conteudo().GravaInformacao(10, 0, "REDE");
            r.Conteudo().GravaInformacao(12, 0, std::to_string(i));
            r.Conteudo().GravaInformacao(27, 0, "F" + std::to_string(i));
            r.Conteudo().GravaInformacao(899, 100, "CRT");
            r.Conteudo().GravaInformacao(899, 105, "True");
            for (int l = 1; l <= 30; ++l) r.Conteudo().GravaInformacao(29, l, "LINHA DO COMPROVANTE " + std::to_string(l));
            r.ConteudoToProperty();
            // Marked as confirmed before being stored, so start-up has nothing pending to settle;
            // the empty diary checked below depends on it.
            r.SetCNFEnviado(true);
            // The index is not looked at here; a response that failed to store shows up later as a
            // count other than 1000.
            s.AdicionarRespostaTEF(r);
        }
    }
    // The peer: the same 1,000 files listed and read whole, nothing parsed.
    const auto lerArquivos = [&] {
        const QDir d(QString::fromStdString(pasta));
        qint64 bytes = 0;
        // The byte total is returned so that the caller can tell a real read from an empty or
        // unreadable folder, which gives 0.
        for (const QString& a : d.entryList({QStringLiteral("Kit_*.tef")}, QDir::Files, QDir::Name)) {
            QFile f(d.filePath(a));
            if (f.open(QIODevice::ReadOnly)) bytes += f.readAll().size();
        }
        return bytes;
    };
    std::vector<double> inicializar, leitura;
    // The plain read comes first in each round, so Inicializar works on files that have just been
    // read, and the ratio mostly shows the cost beyond file access.
    for (int i = 0; i < 21; ++i) {
        const auto l0 = Relogio::now();
        if (lerArquivos() <= 0) {
            std::fprintf(stderr, "as respostas guardadas não foram lidas\n");
            return 1;
        }
        leitura.push_back(Ms(l0, Relogio::now()));
        // A new component each round, built and configured before the clock starts, so every
        // sample is a first start.
        teste::TKitTEFAPITeste api;
        api.SetModelo(TKitTEFAPITipo::tefTXT);
        api.SetDiretorioTrabalho(pasta);
        const auto a = Relogio::now();
        api.Inicializar();
        const auto b = Relogio::now();
        // All 1000 must be loaded, and the adapter must not have been used: a diary entry would
        // mean that start-up also ran operations, not just loading.
        if (api.RespostasTEF().Count() != 1000 || !api.Roteiro().diario.empty()) {
            std::fprintf(stderr, "respostas guardadas: %d\n", api.RespostasTEF().Count());
            return 1;
        }
        inicializar.push_back(Ms(a, b));
    }

    std::printf("pagamento aprovado (interpretar, guardar com fsync, marcar, eventos): mediana %.2f ms, p90 %.2f ms (meta < 30 ms)\n",
                pdv::bench::Mediana(pagamento), pdv::bench::Percentil(pagamento, 0.9));
    const double mGuardar = pdv::bench::Mediana(guardar), mRegravar = pdv::bench::Mediana(regravar);
    // The ratio reads as a number of plain rewrites: 6 ms against 3 ms prints 2.00, so storing
    // costs as much as two of them.
    std::printf("resposta guardada antes da linha: mediana %.2f ms; uma regravação durável do mesmo arquivo: mediana %.2f ms; "
                "guardar / regravar = %.2f\n",
                mGuardar, mRegravar, mGuardar / mRegravar);
    const double mInic = pdv::bench::Mediana(inicializar), mLer = pdv::bench::Mediana(leitura);
    std::printf("Inicializar com 1000 respostas guardadas: mediana %.2f ms, p90 %.2f ms (meta < 100 ms)\n", mInic,
                pdv::bench::Percentil(inicializar, 0.9));
    std::printf("os mesmos 1000 arquivos só lidos (listar, abrir, ler): mediana %.2f ms; Inicializar / leitura = %.2f\n",
                mLer, mInic / mLer);
    return 0;
}

int main()
{
    return pdv::bench::Executa([] { return principal(); });
}
