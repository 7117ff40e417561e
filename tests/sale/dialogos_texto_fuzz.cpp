// libFuzzer entry for what the operator types in the sale screen's dialogs:
// the discount percentage and the product field's picture lookup. Any text
// gives an answer without a crash; a discount is never above the price nor
// negative, and a picture lookup value is never longer than 19 characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QString>

#include "sale/DialogosVenda.h"

using namespace pdv::sale;
using pdv::Currency;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString texto = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const Currency preco(25);
    const DescontoPercentual d = CalculaDescontoPercentual(preco, texto);
    if (d.valor && (d.valor->isNegative() || *d.valor > preco)) std::abort();
    if (d.valor && !d.mensagem.isEmpty()) std::abort();
    const PlanoFoto p = PlanoBuscaFoto(texto);
    if (p.tipo != PlanoFoto::Nenhum && (p.valor.isEmpty() || p.valor.size() > 19)) std::abort();
    if (p.tipo == PlanoFoto::Codigo && p.valor.size() > 3) std::abort();
    std::vector<ItemVenda> itens(2);
    itens[0].codBarra = texto.left(14);
    itens[0].codigo = 1;
    itens[0].item = 2;
    itens[1].codBarra = texto.left(14);
    itens[1].codigo = 2;
    itens[1].item = 1;
    if (!texto.left(14).isEmpty() && ItemPorCodigoBarras(itens, texto.left(14)) != 2) std::abort();
    return 0;
}
