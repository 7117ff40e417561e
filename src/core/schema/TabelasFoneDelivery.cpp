// The delivery screen looks customers up by any part of their mobile number
// at every keystroke. A match inside the text cannot use an index on the
// column itself, so each suffix of CELULAR1 gets an index of its own: the
// number contains the typed digits exactly when one of its suffixes starts
// with them. The first suffix is the column (IX_PESSOA_CELULAR1). Names in
// customer order are walked through the name index.
#include "core/schema/Schema.h"

namespace pdv::core::schema {

namespace tabelas_fone_delivery {
constexpr int kVersao = 21;

// CELULAR1 is at most 20 characters wide: suffixes from the 2nd to the 20th.
// The delivery search (TDelivery::PesquisaFone) writes the same expressions.
Index sufixo(const char* nome, const char* expressao)
{
    return {.name = nome, .since = kVersao, .computedBy = expressao};
}

std::vector<Table> tabelasFoneDelivery()
{
    return {
        {.name = "PESSOA",
         .indexes = {{.name = "IX_PESSOA_FANTASIA_CODIGO", .columns = {"FANTASIA", "CODIGO"}, .since = kVersao},
                     sufixo("IX_PESSOA_CELULAR1_S02", "substring(CELULAR1 from 2)"),
                     sufixo("IX_PESSOA_CELULAR1_S03", "substring(CELULAR1 from 3)"),
                     sufixo("IX_PESSOA_CELULAR1_S04", "substring(CELULAR1 from 4)"),
                     sufixo("IX_PESSOA_CELULAR1_S05", "substring(CELULAR1 from 5)"),
                     sufixo("IX_PESSOA_CELULAR1_S06", "substring(CELULAR1 from 6)"),
                     sufixo("IX_PESSOA_CELULAR1_S07", "substring(CELULAR1 from 7)"),
                     sufixo("IX_PESSOA_CELULAR1_S08", "substring(CELULAR1 from 8)"),
                     sufixo("IX_PESSOA_CELULAR1_S09", "substring(CELULAR1 from 9)"),
                     sufixo("IX_PESSOA_CELULAR1_S10", "substring(CELULAR1 from 10)"),
                     sufixo("IX_PESSOA_CELULAR1_S11", "substring(CELULAR1 from 11)"),
                     sufixo("IX_PESSOA_CELULAR1_S12", "substring(CELULAR1 from 12)"),
                     sufixo("IX_PESSOA_CELULAR1_S13", "substring(CELULAR1 from 13)"),
                     sufixo("IX_PESSOA_CELULAR1_S14", "substring(CELULAR1 from 14)"),
                     sufixo("IX_PESSOA_CELULAR1_S15", "substring(CELULAR1 from 15)"),
                     sufixo("IX_PESSOA_CELULAR1_S16", "substring(CELULAR1 from 16)"),
                     sufixo("IX_PESSOA_CELULAR1_S17", "substring(CELULAR1 from 17)"),
                     sufixo("IX_PESSOA_CELULAR1_S18", "substring(CELULAR1 from 18)"),
                     sufixo("IX_PESSOA_CELULAR1_S19", "substring(CELULAR1 from 19)"),
                     sufixo("IX_PESSOA_CELULAR1_S20", "substring(CELULAR1 from 20)")}},
    };
}

}  // namespace tabelas_fone_delivery

std::vector<Table> tabelasFoneDelivery() { return tabelas_fone_delivery::tabelasFoneDelivery(); }

}  // namespace pdv::core::schema
