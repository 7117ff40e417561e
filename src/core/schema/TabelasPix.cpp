// PIX at the closing: one row per charge received (the charge's txid or the
// payment provider's id, and the amount it settled), and the company's PIX
// settings: the road (API_PIX_BANCO: 0 bank charge, 5 static QR code, 6
// payment provider), the bank's credentials and key, the provider's access
// token. Credentials are read only by the PIX forms and never shown.
#include "core/schema/Schema.h"

namespace pdv::core::schema {

namespace {
constexpr int kVersao = 6;
constexpr Column integer(const char* name) { return {.name = name, .type = Integer, .since = kVersao}; }
constexpr Column flag(const char* name) { return {.name = name, .type = Flag(), .since = kVersao}; }
constexpr Column text(const char* name, int n) { return {.name = name, .type = Varchar(n), .since = kVersao}; }
}  // namespace

std::vector<Table> tabelasPix()
{
    return {
        {.name = "PIX",
         .columns = {{.name = "CODIGO", .type = Integer, .notNull = true, .since = kVersao}, integer("FK_VENDA"),
                     integer("FK_VENDA_FPG"), text("ID_PIX", 60),
                     // Amount the charge settled; rows written before it
                     // existed carry none and count for nothing.
                     {.name = "VALOR", .type = Numeric(18, 2), .since = kVersao}},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_PIX_FK_VENDA", .columns = {"FK_VENDA"}, .since = kVersao}},
         .since = kVersao,
         // Digits that make every charge's txid unique (banks refuse a
         // repeated one); the row keys come from the numbering.
         .sequences = {{.name = "GEN_PIX_TXID", .since = kVersao}}},

        {.name = "EMPRESA",
         .columns = {integer("API_PIX_BANCO"), integer("API_PIX_AMBIENTE"), integer("API_PIX_TIPO_CHAVE_PIX"),
                     flag("USAAPIPIX_BB"), text("BASICTOKEN_BB", 400), text("APPKEY_BB", 200),
                     text("CHAVE_PIX_BB", 100), text("CHAVE_PIX", 100), flag("USAAPIPIX_MERCADOPAGO"),
                     text("ACCESSTOKEN_MERCADOPAGO", 400)}},

        {.name = "VENDAS_TERMINAIS", .columns = {text("MODELO", 30), text("PORTA", 255), integer("VELOCIDADE")}},
    };
}

}  // namespace pdv::core::schema
