#include "sale/Leitura.h"

#include "platform/db/Database.h"
#include "platform/db/Query.h"

#include <QSqlError>

namespace pdv::sale {

Leitura::Leitura(pdv::db::Connection& db, const QString& sql, const QVariantMap& params)
{
    db.withReconnect([&] {
        q_ = QSqlQuery(db.database());
        q_.setForwardOnly(true);
        if (!q_.prepare(sql)) throw pdv::db::DbError(q_.lastError().text(), q_.lastError().nativeErrorCode(), sql);
        for (auto it = params.begin(); it != params.end(); ++it) q_.bindValue(u':' + it.key(), it.value());
        if (!q_.exec()) throw pdv::db::DbError(q_.lastError().text(), q_.lastError().nativeErrorCode(), sql);
    });
}

Currency Leitura::numero(int coluna) const { return pdv::db::toCurrency(q_.value(coluna), Currency::kDecimals); }

}  // namespace pdv::sale
