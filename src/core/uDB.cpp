/*
 * Works out the next number for a column as its highest stored value plus one, optionally among
 * the rows that match given conditions.
 */
#include "core/uDB.h"

#include "core/Udados.h"
#include "core/schema/Schema.h"

#include <stdexcept>

namespace pdv::core {

namespace {

// Table and column names cannot be passed as SQL parameters, so only a pair found in the program's
// schema may become part of the statement.
bool nomeDoEsquema(const QString& tabela, const QString& coluna)
{
    const QString t = tabela.trimmed(), c = coluna.trimmed();
    return !t.isEmpty() && !c.isEmpty() && schema::hasColumn(t.toStdString(), c.toStdString());
}

}  // namespace

// Checks all names before touching the query. Asked for CODIGO of PESSOA with EMPRESA = 3, it
// selects MAX(CODIGO) where EMPRESA = :p0, binding 3; a maximum of 41 returns 42.
int TDB::GetMaximo(const QString& vTabela, const QString& vCampo, const Condicao& vCondicao)
{
    static const char* kParametros = "Erro com a função Máximo, paramentros informados.";
    if (!nomeDoEsquema(vTabela, vCampo)) throw std::invalid_argument(kParametros);
    QStringList filtros;
    QVariantMap valores;
    for (std::size_t i = 0; i < vCondicao.size(); ++i) {
        if (!nomeDoEsquema(vTabela, vCondicao[i].first)) throw std::invalid_argument(kParametros);
        const QString p = QStringLiteral("p%1").arg(i);
        filtros << QStringLiteral("%1 = :%2").arg(vCondicao[i].first.trimmed().toUpper(), p);
        valores.insert(p, vCondicao[i].second);
    }
    TDados* d = dados_;
    if (!d) throw std::runtime_error("Erro com a função Máximo, erro na execução :\r\nsem conexão com o banco de dados.");
    QString sql = QStringLiteral("SELECT MAX(%1) from %2 ").arg(vCampo.trimmed().toUpper(), vTabela.trimmed().toUpper());
    if (!filtros.isEmpty()) sql += QStringLiteral(" WHERE ") + filtros.join(QStringLiteral(" and ")) + u' ';
    pdv::db::Query& q = d->qryConsulta;
    int maximo = 0;
    try {
        // qryConsulta is shared, so any earlier result is closed first, and this one is closed on
        // success and on failure.
        q.close();
        q.setSQL(sql);
        q.clearParams();
        q.setParams(valores);
        q.open();
        // MAX over no rows yields a null, which converts to 0, so the first number is 1.
        maximo = q.eof() ? 0 : q.record().value(0).toInt();
        q.close();
    } catch (const std::exception& e) {
        q.close();
        throw std::runtime_error(std::string("Erro com a função Máximo, erro na execução :\r\n") + e.what());
    }
    return maximo + 1;
}

}  // namespace pdv::core
