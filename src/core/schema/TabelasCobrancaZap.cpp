// The dunning queue writes one message per customer with every overdue
// instalment on its own line (about 25 characters each): the message column
// of the outgoing queue is widened so a customer with a few hundred overdue
// instalments still fits. Existing databases are widened in place; the
// column is never narrowed.
#include "core/schema/Schema.h"

namespace pdv::core::schema {

namespace tabelas_cobranca_zap {
constexpr int kVersao = 13;

std::vector<Table> tabelasCobrancaZap()
{
    return {
        {.name = "MENSAGEM_ZAP", .columns = {{.name = "MENSAGEM", .type = Varchar(8000), .since = kVersao}}},
    };
}

}  // namespace tabelas_cobranca_zap

std::vector<Table> tabelasCobrancaZap() { return tabelas_cobranca_zap::tabelasCobrancaZap(); }

}  // namespace pdv::core::schema
