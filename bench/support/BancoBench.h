#pragma once
// The embedded database of a benchmark run: a new file in the run's folder,
// the main data module connected to it and the schema applied. Forced writes
// are on, as a shop's database has them, unless PDV_BENCH_SEM_FORCED_WRITES=1
// (which shows how much of the time is the disk).

#include "core/Udados.h"
#include "core/schema/Schema.h"
#include "platform/db/FirebirdEngine.h"

#include <QString>
#include <QtGlobal>

namespace pdv::bench {

// Returns the database file's path.
inline QString AbreBancoDeBench(pdv::core::TDados& dados, const QString& pasta)
{
    const QString banco = pasta + QStringLiteral("/bench.fdb");
    pdv::db::createDatabase(banco, QStringLiteral("SYSDBA"), QString(),
                            qEnvironmentVariableIntValue("PDV_BENCH_SEM_FORCED_WRITES") != 1);
    pdv::core::Dados = &dados;
    pdv::db::ConnectionParams p;
    p.database = banco;
    dados.Conexao.setParams(p);
    dados.Conexao.afterConnect = nullptr;
    dados.Conexao.open();
    pdv::core::schema::aplicar(dados.Conexao);
    return banco;
}

}  // namespace pdv::bench
