/*
 * Fills one settings struct from three separate reads: the company row, the company's sale
 * parameters, and the terminal row found by name. Each read sits in its own block, so its query
 * object is gone before the next one is made. A missing row is no error: the fields of that group
 * keep the defaults declared in the struct.
 */
#include "sale/ConfigVenda.h"

#include "platform/db/Query.h"

namespace pdv::sale {

namespace {
// Exact comparison: a lower-case "s" or an empty text counts as no.
bool sim(const pdv::db::Query& q, const char* c) { return q.text(QLatin1String(c)) == QLatin1String("S"); }
}  // namespace

ConfigVenda ConfigVenda::ler(pdv::db::Connection& db, int empresa, const QString& terminal)
{
    ConfigVenda c;
    c.empresa = empresa;
    {
        pdv::db::Query q(db, QStringLiteral(
            "select CAIXA_RAPIDO, BLOQUEAR_PRECO, EXIBE_ESTOQUE_FISCAL, BLOQUEIO_INATIVIDADE, MINUTOS_INATIVIDADE_PDV, "
            "CHECA_ESTOQUE_FISCAL, PESQUISA_POR_PARTE, BLOQUEAR_ESTOQUE_NEGATIVO, DESCONTO_PROD_PROMO, "
            "RESTAURANTE_AGRUPAR_ITENS, EXCLUI_PDV, DESCONTO_MAXIMO, DESCONTO_ITEM_PDV from EMPRESA where CODIGO = :e"));
        q.setParam(QStringLiteral("e"), empresa);
        q.open();
        if (!q.eof()) {
            c.caixaRapido = sim(q, "CAIXA_RAPIDO");
            c.bloquearPreco = sim(q, "BLOQUEAR_PRECO");
            c.exibeEstoqueFiscal = sim(q, "EXIBE_ESTOQUE_FISCAL");
            c.bloqueioInatividade = sim(q, "BLOQUEIO_INATIVIDADE");
            c.minutosInatividade = q.asInt(QStringLiteral("MINUTOS_INATIVIDADE_PDV"));
            // Only an explicit 'N' lists products without stock.
            c.checaEstoqueFiscal = q.text(QStringLiteral("CHECA_ESTOQUE_FISCAL")) != QLatin1String("N");
            c.pesquisaPorParte = sim(q, "PESQUISA_POR_PARTE");
            c.bloquearEstoqueNegativo = sim(q, "BLOQUEAR_ESTOQUE_NEGATIVO");
            c.descontoProdPromo = sim(q, "DESCONTO_PROD_PROMO");
            c.restauranteAgrupar = sim(q, "RESTAURANTE_AGRUPAR_ITENS");
            c.excluiPdv = sim(q, "EXCLUI_PDV");
            c.descontoItemPdv = sim(q, "DESCONTO_ITEM_PDV");
            c.descontoMaximo = q.currency(QStringLiteral("DESCONTO_MAXIMO"));
        }
    }
    {
        pdv::db::Query q(db, QStringLiteral("select CLIENTE_PADRAO, VENDEDOR_PADRAO, MODELO_BALANCA, PREFIXO_BALANCA "
                                            "from VENDAS_PARAMETROS where EMPRESA = :e"));
        q.setParam(QStringLiteral("e"), empresa);
        q.open();
        if (!q.eof()) {
            c.clientePadrao = q.asInt(QStringLiteral("CLIENTE_PADRAO"));
            c.vendedorPadrao = q.asInt(QStringLiteral("VENDEDOR_PADRAO"));
            c.modeloBalanca = q.asInt(QStringLiteral("MODELO_BALANCA"));
            // Trimmed before it is cut, so " 20" gives "2" and not a blank. An empty result
            // switches off the scale-label case in BuscaPreco.
            c.prefixoBalanca = q.text(QStringLiteral("PREFIXO_BALANCA")).trimmed().left(1);
        }
    }
    {
        pdv::db::Query q(db, QStringLiteral("select PDV, RESTAURANTE, DELIVERY, EH_CAIXA, USA_TEF from VENDAS_TERMINAIS "
                                            "where NOME = :n"));
        q.setParam(QStringLiteral("n"), terminal);
        q.open();
        if (!q.eof()) {
            // The one sign that the terminal has a row; without it the other terminal fields hold
            // defaults, not stored choices.
            c.terminalEncontrado = true;
            // Any value but "N" means yes here, while the four flags below need an explicit "S".
            c.terminalPdv = q.text(QStringLiteral("PDV")) != QLatin1String("N");
            c.terminalRestaurante = sim(q, "RESTAURANTE");
            c.terminalDelivery = sim(q, "DELIVERY");
            // True when the terminal has no row, but false when its row holds anything other than
            // "S".
            c.ehCaixa = sim(q, "EH_CAIXA");
            c.usaTef = sim(q, "USA_TEF");
        }
    }
    return c;
}

}  // namespace pdv::sale
