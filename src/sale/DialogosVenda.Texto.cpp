// The rules of the sale screen's dialogs that read only what the operator
// typed: no database, no widget.
#include "core/Udados.Valores.h"
#include "sale/DialogosVenda.h"
#include "sale/ItemEntry.h"

namespace pdv::sale {

// When several lines carry the barcode, the one with the lowest item number wins, whatever the
// list order. 0 means no match or an empty barcode.
int ItemPorCodigoBarras(const std::vector<ItemVenda>& itens, const QString& barra)
{
    const ItemVenda* achado = nullptr;
    for (const ItemVenda& i : itens)
        if (i.codBarra == barra && !barra.isEmpty() && (!achado || i.item < achado->item)) achado = &i;
    return achado ? achado->codigo : 0;
}

// Zero or less gives neither discount nor message. For example 50% of 10.05 is 5.025, rounded to
// 5.03.
DescontoPercentual CalculaDescontoPercentual(Currency preco, const QString& percentual)
{
    const std::optional<Currency> p = lerNumero(percentual.trimmed());
    if (!p) return {std::nullopt, QStringLiteral("Verifique o percentual")};
    if (*p <= Currency(0)) return {};
    if (*p > Currency(100)) return {std::nullopt, QStringLiteral("Verifique o percentual")};
    return {preco.mul(*p).div(Currency(100)).rounded(2, Rounding::HalfAwayFromZero), {}};
}

PlanoFoto PlanoBuscaFoto(const QString& texto)
{
    QString t = texto.trimmed();
    // Drops a quantity typed before the code: "2*789" searches for "789".
    if (const int estrela = t.indexOf(u'*'); estrela >= 0) t = t.mid(estrela + 1).trimmed();
    if (t.isEmpty() || t.size() > 19) return {};
    // Up to three digits is a code only; four to eight may be either, code first.
    if (pdv::core::EhNumero(t) && t.size() <= 8)
        return {t.size() <= 3 ? PlanoFoto::Codigo : PlanoFoto::CodigoDepoisBarra, t};
    return {PlanoFoto::Barra, t};
}

}  // namespace pdv::sale
