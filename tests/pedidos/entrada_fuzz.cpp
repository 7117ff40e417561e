// libFuzzer entry for what the operator types on the order entry screen: the
// product field with its quantity prefix, the quantity field, and the header
// amounts through the four header rules. No crash; a quantity read is within
// three decimals; the header total is always subtotal - discount + surcharge.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QString>

#include "pedidos/Entrada.h"

using namespace pdv::pedidos;
using pdv::Currency;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString texto = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const EntradaProduto e = LeEntradaProduto(texto);
    if (e.asterisco != e.quantidade.has_value()) std::abort();
    if (const auto q = LeQuantidade(texto)) {
        if (q->rounded(3, pdv::Rounding::HalfAwayFromZero) != *q) std::abort();
        // Header rules with the quantity read as an amount.
        CabecalhoPedido c;
        c.subtotal = Currency(200);
        c.percentual = *q;
        c.desconto = *q;
        c.percAcrescimo = *q;
        c.acrescimo = *q;
        for (auto regra : {&SaiPercentualDesconto, &SaiValorDesconto, &SaiPercentualAcrescimo, &SaiValorAcrescimo}) {
            CabecalhoPedido x = c;
            regra(x);
            if (x.total != x.subtotal - x.desconto + x.acrescimo) std::abort();
        }
        pdv::sale::Produto p;
        p.prVenda = Currency(100);
        p.desconto = Currency(10);
        (void)ValidaEntradaPedido(p, *q, *q, true, false, QDate(2026, 1, 1));
    }
    return 0;
}
