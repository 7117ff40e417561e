// The company's cloud POS service settings: the service's base address
// (https, ending in "/api/"), the bearer token of the shop's access and the
// shop's client key there. Read once when the checkout starts; the token is
// never logged or shown.
#include "core/schema/Schema.h"

namespace pdv::core::schema {

namespace tabelas_super_tef {
constexpr int kVersao = 12;
constexpr Column text(const char* name, int n) { return {.name = name, .type = Varchar(n), .since = kVersao}; }

std::vector<Table> tabelasSuperTEF()
{
    return {
        {.name = "EMPRESA",
         .columns = {text("SUPER_TEF_BASEURL", 255), text("SUPER_TEF_TOKEN", 500), text("SUPER_TEF_CLIENTKEY", 100)}},
    };
}

}  // namespace tabelas_super_tef

std::vector<Table> tabelasSuperTEF() { return tabelas_super_tef::tabelasSuperTEF(); }

}  // namespace pdv::core::schema
