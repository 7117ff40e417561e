// Key numbering on tables of 10^5 rows and the cold start of the program to
// an open connection, on the embedded database. Prints medians.
// PDV_BENCH_RAPIDO=1: tables of 10^4 rows, 10 keys and 3 starts instead of
// 10^5, 200 and 9;
// PDV_BENCH_SEM_FORCED_WRITES=1: the database without forced writes.
//
//   bench_core            run both measurements
//   bench_core --filho F  (internal) start like the program with Banco.ini F
//   bench_core --detalhe F  the same, printing the time of each step
#include "core/Instalacao.h"
#include "core/Udados.h"
#include "core/schema/Schema.h"
#include "platform/db/FirebirdEngine.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Modal.h"
#include "support/BancoBench.h"
#include "support/BenchSaida.h"
#include "support/BenchStats.h"
#include "support/SemTela.h"
#include "support/SemDialogos.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unistd.h>
#include <vector>

using pdv::bench::Mediana;

namespace {

// Answers every dialog at once: a benchmark must never wait for a click.
// Where the start-up time goes, step by step (bench_core --detalhe F).
int detalhe(int argc, char** argv, const QString& ini)
{
    QElapsedTimer t;
    t.start();
    auto marca = [&](const char* etapa) { std::printf("  %-32s %7.1f ms\n", etapa, t.nsecsElapsed() / 1e6); t.restart(); };
    QApplication app(argc, argv);
    marca("QApplication");
    pdv::db::prepareEmbeddedEngine();
    marca("raiz privada do Firebird");
    pdv::core::TDados dados;
    dados.Conexao.setParams(pdv::db::readBancoIni(ini, {}));
    dados.Conexao.afterConnect = nullptr;
    marca("TDados");
    dados.IsConnectedToInternet();
    marca("interfaces de rede");
    dados.Conexao.open();
    marca("conexão");
    pdv::core::schema::aplicar(dados.Conexao);
    marca("conferir estrutura");
    dados.ConexaoAfterConnect();
    marca("migração de senhas");
    dados.qryEmpresa.open();
    dados.qryParametro.open();
    marca("empresa e CONFIG");
    return 0;
}

// A start that takes longer than this has hung.
constexpr int kLimiteFilhoMs = 60000;

int filho(int argc, char** argv, const QString& ini)
{
    QApplication app(argc, argv);
    pdv::test::SemDialogos semDialogos;
    pdv::ui::setModalHandler(&semDialogos);
    pdv::db::prepareEmbeddedEngine();
    pdv::core::TDados dados;
    dados.pedirTermino = [] {};
    dados.DataModuleCreate(ini);
    return dados.conectado() ? 0 : 2;
}

int principal(int argc, char** argv)
{
    pdv::bench::PlataformaSemTela();
    if (argc == 3 && QByteArray(argv[1]) == "--filho") return filho(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && QByteArray(argv[1]) == "--detalhe") return detalhe(argc, argv, QString::fromLocal8Bit(argv[2]));

    QApplication app(argc, argv);
    pdv::test::SemDialogos semDialogos;
    pdv::ui::setModalHandler(&semDialogos);
    pdv::core::definirInstalacao(pdv::core::lerInstalacao(QStringLiteral(PDV_SOURCE_DIR "/app/Pdv.ini")));
    pdv::db::prepareEmbeddedEngine();
    // Removed on the way out, also when the run fails.
    const QTemporaryDir pasta(QDir::tempPath() + QStringLiteral("/pdv-bench-XXXXXX"));
    const QString dir = pasta.path();
    const QString banco = dir + QStringLiteral("/bench.fdb");
    pdv::db::createDatabase(banco, QStringLiteral("SYSDBA"), QString(),
                            qEnvironmentVariableIntValue("PDV_BENCH_SEM_FORCED_WRITES") != 1);

    pdv::core::TDados dados;
    pdv::db::ConnectionParams p;
    p.database = banco;
    dados.Conexao.setParams(p);
    dados.Conexao.afterConnect = nullptr;
    dados.Conexao.open();
    pdv::core::schema::aplicar(dados.Conexao);

    const int kLinhas = pdv::bench::Rapido() ? 10000 : 100000;
    const int amostras = pdv::bench::Rapido() ? 10 : 200;
    for (const char* tabela : {"VENDAS_FPG", "CAIXA"}) {
        dados.Conexao.execute(QStringLiteral("execute block as declare i integer = 1; begin "
                                             "while (i <= %1) do begin insert into %2 (CODIGO) values (:i); i = i + 1; end end")
                                  .arg(kLinhas)
                                  .arg(QLatin1String(tabela)));
    }
    pdv::bench::AposCarga(dados.Conexao);
    int falhas = 0;
    for (const char* tabela : {"VENDAS_FPG", "CAIXA"}) {
        std::vector<double> numerar, naTransacao, inserir;
        {
            // As the inserting code runs it: inside an open transaction.
            pdv::db::Transaction tx(dados.Conexao);
            for (int i = 0; i < amostras; ++i) {
                QElapsedTimer t;
                t.start();
                dados.Numerador(QString::fromLatin1(tabela), QStringLiteral("CODIGO"));
                naTransacao.push_back(t.nsecsElapsed() / 1e6);
            }
            tx.commit();
        }
        for (int i = 0; i < amostras; ++i) {
            QElapsedTimer t;
            t.start();
            const int k = dados.Numerador(QString::fromLatin1(tabela), QStringLiteral("CODIGO"));
            numerar.push_back(t.nsecsElapsed() / 1e6);
            if (k != kLinhas + 1 + i) {
                std::fprintf(stderr, "Numerador devolveu %d, esperado %d\n", k, kLinhas + 1 + i);
                ++falhas;
            }
            t.restart();
            dados.InsereNumerado(QString::fromLatin1(tabela), [&](int key) {
                dados.Conexao.execute(QStringLiteral("insert into %1 (CODIGO) values (:k)").arg(QLatin1String(tabela)),
                                      {{QStringLiteral("k"), key}});
            });
            inserir.push_back(t.nsecsElapsed() / 1e6);
        }
        // A statement outside a transaction runs in one of the driver's own,
        // whose commit waits for the disk (forced writes).
        std::printf("Numerador %s (%d linhas): mediana %.3f ms dentro de uma transação, %.3f ms avulso; "
                    "numerar+inserir+commit: mediana %.3f ms\n",
                    tabela, kLinhas, Mediana(naTransacao), Mediana(numerar), Mediana(inserir));
    }
    dados.Conexao.close();

    const QString ini = dir + QStringLiteral("/Banco.ini");
    QFile f(ini);
    f.open(QIODevice::WriteOnly);
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);  // the program warns about one others can read
    f.write(("[BD]\nPath=" + banco + "\n").toUtf8());
    f.close();
    std::vector<double> partida;
    for (int i = 0; i < (pdv::bench::Rapido() ? 3 : 9); ++i) {
        QElapsedTimer t;
        t.start();
        const int rc = pdv::bench::RodaProcesso(QCoreApplication::applicationFilePath(), {QStringLiteral("--filho"), ini},
                                                kLimiteFilhoMs);
        partida.push_back(t.nsecsElapsed() / 1e6);
        if (rc != 0) {
            std::fprintf(stderr, "partida falhou (%d)\n", rc);
            ++falhas;
        }
    }
    std::printf("Partida a frio até a conexão aberta (processo novo, embarcado): mediana %.1f ms\n", Mediana(partida));
    if (pdv::bench::RodaProcesso(QCoreApplication::applicationFilePath(), {QStringLiteral("--detalhe"), ini},
                                 kLimiteFilhoMs) != 0)
        ++falhas;
    if (falhas) std::fprintf(stderr, "%d falhas: medição inválida\n", falhas);
    return falhas ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    return pdv::bench::Executa([&] { return principal(argc, argv); });
}
