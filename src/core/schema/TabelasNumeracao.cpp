// Keys that every terminal draws at once, many per sale: the sale items and
// the items of the fiscal record. A sequence hands each terminal its own
// key without reading the table; max+1 inside the item's transaction reads
// a snapshot that goes stale while the other terminals insert.
#include "core/schema/Schema.h"

namespace pdv::core::schema {

std::vector<Table> tabelasNumeracao()
{
    return {
        {.name = "VENDAS_DETALHE", .sequences = {{.name = "GEN_VENDAS_DETALHE_ID", .since = 2}}},
        {.name = "NFCE_DETALHE", .sequences = {{.name = "GEN_NFCE_DETALHE_ID", .since = 2}}},
    };
}

}  // namespace pdv::core::schema
