// What the sale screen's dialogs read and write beyond the sale itself: the
// serial numbers as the serial dialog looks them up, the brands the
// detailed product search shows, the item discount's release flag, the
// mobile number of the quick client registration, and the sequence that
// keys the composition rows of the items (several terminals write them at
// once).
#include "core/schema/Schema.h"

namespace pdv::core::schema {

namespace tabelas_venda_dialogos {
constexpr int kVersao = 10;
constexpr Column integer(const char* name) { return {.name = name, .type = Integer, .since = kVersao}; }
constexpr Column text(const char* name, int n) { return {.name = name, .type = Varchar(n), .since = kVersao}; }

std::vector<Table> tabelasVendaDialogos()
{
    return {
        {.name = "PRODUTO_SERIAL", .columns = {integer("ID_PRODUTO"), text("NUMERO_SERIE", 60)},
         .indexes = {{.name = "IX_PRODUTO_SERIAL_NUMERO", .columns = {"ID_PRODUTO", "NUMERO_SERIE"}, .since = kVersao}}},
        {.name = "MARCA",
         .columns = {{.name = "CODIGO", .type = Integer, .notNull = true, .since = kVersao}, text("DESCRICAO", 60)},
         .primaryKey = {"CODIGO"},
         .since = kVersao},
        {.name = "PRODUTO", .columns = {integer("FK_MARCA")}},
        {.name = "EMPRESA", .columns = {{.name = "DESCONTO_ITEM_PDV", .type = Flag(), .since = kVersao}}},
        {.name = "PESSOA", .columns = {text("CELULAR1", 14), text("TIPO", 20)}},
        {.name = "VENDAS_COMPOSICAO",
         .indexes = {{.name = "IX_VENDAS_COMPOSICAO_ITEM", .columns = {"FK_VENDA_DETALHE"}, .since = kVersao}},
         .sequences = {{.name = "GEN_VENDAS_COMPOSICAO_ID", .since = kVersao}}},
    };
}

}  // namespace tabelas_venda_dialogos

std::vector<Table> tabelasVendaDialogos() { return tabelas_venda_dialogos::tabelasVendaDialogos(); }

}  // namespace pdv::core::schema
