#pragma once
// The embedded database of a benchmark run: a new file in the run's folder,
// the main data module connected to it and the schema applied. Forced writes
// are on, as a shop's database has them, unless PDV_BENCH_SEM_FORCED_WRITES=1
// (which shows how much of the time is the disk).

#include "core/Udados.h"
#include "core/schema/Schema.h"
#include "platform/db/Contadores.h"
#include "platform/db/FirebirdEngine.h"
#include "platform/db/Transaction.h"
#include "support/BenchStats.h"

#include <QElapsedTimer>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <vector>

namespace pdv::bench {

// Returns the database file's path.
inline QString AbreBancoDeBench(pdv::core::TDados& dados, const QString& pasta)
{
    const QString banco = pasta + QStringLiteral("/bench.fdb");
    // The program's own engine root and lock folder, before the client
    // library first runs: an engine on the system's would share its locks
    // with whatever else runs Firebird on the machine.
    pdv::db::prepareEmbeddedEngine();
    pdv::db::createDatabase(banco, QStringLiteral("SYSDBA"), QString(),
                            qEnvironmentVariableIntValue("PDV_BENCH_SEM_FORCED_WRITES") != 1);
    pdv::db::ConnectionParams p;
    p.database = banco;
    dados.Conexao.setParams(p);
    dados.Conexao.afterConnect = nullptr;
    dados.Conexao.open();
    pdv::core::schema::aplicar(dados.Conexao);
    return banco;
}

// After rows loaded in bulk with keys of the run's own choosing: the schema
// applied again, as every start of the program does, which moves each key
// sequence past the highest key its table holds. The program's numbering
// then hands out free keys at once, as it does in a shop whose rows an older
// version wrote.
inline void AposCarga(pdv::db::Connection& db) { pdv::core::schema::aplicar(db); }

// The unit a run's database figures are read in: `vezes` empty durable
// commits on the connection, timed and counted by the engine. Prints their
// median and pages written; returns the median in ms.
inline double MedeTransacaoVazia(pdv::db::Connection& db, int vezes = 50)
{
    std::vector<double> ms;
    const pdv::db::ContadoresBanco antes = pdv::db::lerContadores(db);
    for (int i = 0; i < vezes; ++i) {
        QElapsedTimer t;
        t.start();
        pdv::db::Transaction tx(db);
        tx.commit();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const pdv::db::ContadoresBanco porVazio = pdv::db::diferenca(antes, pdv::db::lerContadores(db));
    const double mediana = Mediana(ms);
    std::printf("transação vazia (início + commit): mediana %.2f ms; %.2f páginas gravadas\n", mediana,
                double(porVazio.paginasGravadas) / vezes);
    return mediana;
}

}  // namespace pdv::bench
