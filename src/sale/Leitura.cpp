/*
 * Runs a SELECT through a cursor and turns a column's value into Currency by its position.
 */
#include "sale/Leitura.h"

#include "platform/db/Query.h"

namespace pdv::sale {

Leitura::Leitura(pdv::db::Connection& db, const QString& sql, const QVariantMap& params) : c_(db, sql, params) {}

Currency Leitura::numero(int coluna) const { return pdv::db::toCurrency(c_.value(coluna), Currency::kDecimals); }

}  // namespace pdv::sale
