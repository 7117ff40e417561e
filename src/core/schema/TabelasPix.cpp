// PIX at the closing: one row per charge received (the charge's txid or the
// payment provider's id, and the amount it settled), and the company's PIX
// settings: the road (API_PIX_BANCO: 0 bank charge, 5 static QR code, 6
// payment provider), the bank's credentials and key, the provider's access
// token. Credentials are read only by the PIX forms and never shown.
// Every charge asked of a bank or a provider is written down before it is
// asked (PIX_COBRANCA), so a charge a stopped program left waiting is asked
// about again instead of being forgotten while the customer may still pay.
#include "core/schema/Schema.h"

namespace pdv::core::schema {

namespace tabelas_pix {
constexpr int kVersao = 6;
constexpr int kCobranca = 23;
// A charge's key comes from its sale's range of keys (PixComum.cpp): the
// primary key is the one index its row is written to.
constexpr int kChaveDaVenda = 29;
constexpr Column integer(const char* name) { return {.name = name, .type = Integer, .since = kVersao}; }
constexpr Column flag(const char* name) { return {.name = name, .type = Flag(), .since = kVersao}; }
constexpr Column text(const char* name, int n) { return {.name = name, .type = Varchar(n), .since = kVersao}; }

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

        // One row per charge asked: 'A' asked, 'P' its QR code shown (the
        // copy-and-paste text kept), 'R' received (its PIX row written), 'X'
        // expired, refused, or never created at the peer.
        {.name = "PIX_COBRANCA",
         .columns = {{.name = "CODIGO", .type = Integer, .notNull = true, .since = kCobranca},
                     {.name = "FK_VENDA", .type = Integer, .since = kCobranca},
                     {.name = "FK_VENDA_FPG", .type = Integer, .since = kCobranca},
                     // 0 the bank charge (its txid), 6 the payment provider (its payment id)
                     {.name = "CAMINHO", .type = SmallInt, .since = kCobranca},
                     {.name = "TXID", .type = Varchar(60), .since = kCobranca},
                     {.name = "VALOR", .type = Numeric(18, 2), .since = kCobranca},
                     {.name = "SITUACAO", .type = Flag(), .notNull = true, .defaultSql = "'P'", .since = kCobranca},
                     {.name = "MOTIVO", .type = Varchar(200), .since = kCobranca},
                     // The copy-and-paste text shown, so a waiting charge is
                     // shown again rather than charged twice.
                     {.name = "PAYLOAD", .type = Varchar(1000), .since = kCobranca},
                     {.name = "CRIADA", .type = Timestamp, .defaultSql = "CURRENT_TIMESTAMP", .since = kCobranca},
                     // The terminal that asked it: at start each asks only about its own.
                     {.name = "TERMINAL", .type = Varchar(60), .since = kCobranca}},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_PIX_COBRANCA_SITUACAO",
                      .columns = {"SITUACAO", "FK_VENDA"},
                      .since = kCobranca,
                      .droppedIn = kChaveDaVenda},
                     {.name = "DX_PIX_COBRANCA",
                      .columns = {"CODIGO"},
                      .descending = true,
                      .since = kCobranca,
                      .droppedIn = kChaveDaVenda}},
         .since = kCobranca,
         // The keys it gave before stay at or below its value: nothing
         // steps it or moves it any more.
         .sequences = {{.name = "GEN_PIX_COBRANCA", .since = kCobranca, .key = false}}},

        {.name = "EMPRESA",
         .columns = {integer("API_PIX_BANCO"), integer("API_PIX_AMBIENTE"), integer("API_PIX_TIPO_CHAVE_PIX"),
                     flag("USAAPIPIX_BB"), text("BASICTOKEN_BB", 400), text("APPKEY_BB", 200),
                     text("CHAVE_PIX_BB", 100), text("CHAVE_PIX", 100), flag("USAAPIPIX_MERCADOPAGO"),
                     text("ACCESSTOKEN_MERCADOPAGO", 400)}},

        {.name = "VENDAS_TERMINAIS", .columns = {text("MODELO", 30), text("PORTA", 255), integer("VELOCIDADE")}},
    };
}

}  // namespace tabelas_pix

std::vector<Table> tabelasPix() { return tabelas_pix::tabelasPix(); }

}  // namespace pdv::core::schema
