// The product register's outside services and labels: the company's access
// token of the GTIN catalogue and its switch for asking the collection of the
// "etiqueta 60" labels.
#include "core/schema/Schema.h"

namespace pdv::core::schema {

namespace tabelas_produto_servicos {
constexpr int kVersao = 17;

std::vector<Table> tabelasProdutoServicos()
{
    return {
        {.name = "EMPRESA",
         .columns = {{.name = "TOKEN_COSMOS", .type = Varchar(200), .since = kVersao},
                     {.name = "PEDIR_COLE_ETIQUETA", .type = Char(1), .since = kVersao}}},
    };
}

}  // namespace tabelas_produto_servicos

std::vector<Table> tabelasProdutoServicos() { return tabelas_produto_servicos::tabelasProdutoServicos(); }

}  // namespace pdv::core::schema
