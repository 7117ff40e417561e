/*
 * Two updates take a sale's payment line to card-paid and back. The approval is written by the
 * line's own key, while the undo finds lines by sale and NSU, so it reaches only lines whose NSU
 * was stored before. Neither begins or commits a transaction.
 */
#include "closing/LinhasCartao.h"

#include "platform/db/Database.h"
#include "platform/db/Query.h"

#include <stdexcept>

namespace pdv::closing {

void GravaAprovacaoCartao(pdv::db::Connection& db, const AprovacaoCartao& a)
{
    pdv::db::Query q(db, QStringLiteral("update VENDAS_FPG set NSU = :nsu, INDICE = :indice, REDE = :rede, "
                                        "REDECNPJ = :cnpj, CODIGOAUTORIZACAO = :aut, DT_TEF = :dt, FEZ_TEF = 'S' "
                                        "where CODIGO = :id"));
    // An approval time that is not known is bound as a typed null, so DT_TEF is emptied.
    q.setParams({{QStringLiteral("nsu"), a.nsu},
                 {QStringLiteral("indice"), a.indice},
                 {QStringLiteral("rede"), a.rede},
                 {QStringLiteral("cnpj"), a.redeCnpj},
                 {QStringLiteral("aut"), a.autorizacao},
                 {QStringLiteral("dt"), a.data.isValid() ? QVariant(a.data) : QVariant(QMetaType(QMetaType::QDateTime))},
                 {QStringLiteral("id"), a.linha}});
    // The update's row count is the existence check: 0 means no line has that CODIGO.
    if (q.execute() != 1)
        throw std::runtime_error("Linha de pagamento " + std::to_string(a.linha) +
                                 " não encontrada: dados do TEF não gravados");
}

void LimpaCartoesDesfeitos(pdv::db::Connection& db, int venda, const std::vector<QString>& nsus)
{
    // An NSU shared by two lines of the sale clears both; one that matches none is passed over
    // silently, and an empty list changes nothing.
    for (const QString& nsu : nsus)
        db.execute(QStringLiteral("update VENDAS_FPG set NSU = null, INDICE = null, REDE = null, REDECNPJ = null, "
                                  "FEZ_TEF = 'N' where VENDAS_MASTER = :v and NSU = :nsu"),
                   {{QStringLiteral("v"), venda}, {QStringLiteral("nsu"), nsu}});
}

}  // namespace pdv::closing
