/*
 * Keeps an order header's discount, surcharge and total in step after an edit, and reads and
 * checks a typed product entry. The Sai functions change the header in place, deriving the value
 * from the percentage or the reverse. LeEntradaProduto splits the typed text and hands the
 * quantity to LeQuantidade; ValidaEntradaPedido returns the refusal message, or an empty string on
 * acceptance.
 */
#include "pedidos/Entrada.h"

#include "platform/kit/KitQtTexto.h"

namespace pdv::pedidos {

using pdv::sale::Produto;

namespace {

void total(CabecalhoPedido& c) { c.total = c.subtotal - c.desconto + c.acrescimo; }

// 10 -> "10", 12.5 -> "12.5": the number as it is, no padding.
QString simples(Currency v)
{
    // Four decimals guarantee a point that stops the trimming, so 10.0000 ends as 10 and not 1.
    QString s = FromUtf8(v.toString(4));
    while (s.endsWith(u'0')) s.chop(1);
    if (s.endsWith(u'.')) s.chop(1);
    return s;
}

}  // namespace

void SaiPercentualDesconto(CabecalhoPedido& c)
{
    // With vinculado set, the percentage changes no amounts and only the total is recomputed.
    if (!c.vinculado) {
        c.desconto = c.subtotal.percent(c.percentual).round2();
        if (c.percentual > Currency(0)) {
            c.percAcrescimo = Currency(0);
            c.acrescimo = Currency(0);
        }
    }
    total(c);
}

void SaiValorDesconto(CabecalhoPedido& c)
{
    c.desconto = c.desconto.round2();
    total(c);
    // A zero subtotal would be the divisor here, so the old percentage stays. 25 off 200 gives
    // 12.5.
    if (c.subtotal > Currency(0)) c.percentual = PercentualDe(c.desconto, c.subtotal).round2();
    if (c.desconto > Currency(0)) {
        c.percAcrescimo = Currency(0);
        c.acrescimo = Currency(0);
        total(c);
    }
}

void SaiPercentualAcrescimo(CabecalhoPedido& c)
{
    c.acrescimo = c.subtotal.percent(c.percAcrescimo).round2();
    if (c.percAcrescimo > Currency(0) && !c.vinculado) {
        c.percentual = Currency(0);
        c.desconto = Currency(0);
    }
    total(c);
}

void SaiValorAcrescimo(CabecalhoPedido& c)
{
    c.acrescimo = c.acrescimo.round2();
    total(c);
    if (c.subtotal > Currency(0)) c.percAcrescimo = PercentualDe(c.acrescimo, c.subtotal).round2();
    // The rounded percentage must be positive too: 0.01 on 1000 rounds to 0.00% and leaves the
    // discount alone.
    if (c.acrescimo > Currency(0) && c.percAcrescimo > Currency(0) && !c.vinculado) {
        c.percentual = Currency(0);
        c.desconto = Currency(0);
        total(c);
    }
}

EntradaProduto LeEntradaProduto(const QString& campo)
{
    EntradaProduto e;
    const int ast = campo.indexOf(u'*');
    if (ast < 0) {
        e.busca = campo.trimmed();
        return e;
    }
    e.asterisco = true;
    e.busca = campo.mid(ast + 1).trimmed();
    // "3*789" gives 3 and searches 789; an empty or unreadable quantity counts as 1.
    e.quantidade = LeQuantidade(campo.left(ast).trimmed()).value_or(Currency(1));
    return e;
}

std::optional<Currency> LeQuantidade(const QString& texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty() || t.size() > 12) return std::nullopt;
    for (QChar ch : t)
        if (!ch.isDigit() && ch != u',' && ch != u'-') return std::nullopt;
    // The minus may only lead, and points were already refused above, so "1.5" is no quantity.
    if (t.count(u',') > 1 || t.lastIndexOf(u'-') > 0) return std::nullopt;
    const auto v = Currency::parseBr(ToUtf8(t));
    if (!v) return std::nullopt;
    return v->rounded(3, Rounding::HalfAwayFromZero);
}

QString ValidaEntradaPedido(const Produto& p, Currency q, Currency preco, bool bloqueia, bool descontoProdPromo,
                            const QDate& dia)
{
    if (bloqueia && !p.servico) {
        if (p.qtdAtual.isNegative()) return FromUtf8("Estoque Negativo!");
        if (p.qtdAtual < q) return FromUtf8("Estoque insuficiente!");
    }
    const QString maximo = FromUtf8("Desconto máximo para este produto é de") + simples(p.desconto) + u'%';
    // A price of 85 on a base of 100 is 15% off, refused when the limit is 10. A limit of zero
    // disables the check.
    const auto acima = [&](Currency base) {
        return p.desconto > Currency(0) && base > Currency(0) && Currency(100) - PercentualDe(preco, base) > p.desconto;
    };
    if (pdv::sale::emPromocao(p, dia)) {
        const Currency vp = pdv::sale::precoVirtual(p, q, dia);
        // The limit is measured from the promotional price; without this permission, any price
        // below it is refused.
        if (descontoProdPromo) {
            if (acima(vp)) return maximo;
        } else if (preco < vp) {
            return FromUtf8("Não é permitido descontos para produtos em promoção!");
        }
    } else if (acima(p.prVenda)) {
        return maximo;
    }
    return {};
}

}  // namespace pdv::pedidos
