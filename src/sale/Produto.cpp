/*
 * Picks which of a product's four prices applies to a quantity on a given day, from the promotion
 * window and the wholesale quantity.
 */
#include "sale/Produto.h"

namespace pdv::sale {

bool emPromocao(const Produto& p, const QDate& dia)
{
    return p.inicioPromocao.isValid() && p.fimPromocao.isValid() && p.inicioPromocao <= dia && dia <= p.fimPromocao;
}

Currency precoVirtual(const Produto& p, Currency quantidade, const QDate& dia)
{
    // A wholesale quantity of zero turns wholesale pricing off.
    const bool atacado = p.qtdAtacado > Currency(0) && quantidade >= p.qtdAtacado;
    if (emPromocao(p, dia))
        return atacado && p.promoAtacado > Currency(0) ? p.promoAtacado : p.promoVarejo;
    return atacado && p.precoAtacado > Currency(0) ? p.precoAtacado : p.prVenda;
}

}  // namespace pdv::sale
