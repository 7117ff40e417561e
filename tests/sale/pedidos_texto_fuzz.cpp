// libFuzzer entry for what the operator types in the tables and delivery
// modes and for the register texts the order tickets print: a table number
// is a number or 0, a cleaned phone keeps no separator, a nine-character
// cleaned number is the only valid one, and whatever descriptions,
// observations and customer data hold, each ticket keeps exactly its one
// paper cut and its columns their widths (no text can open a printer tag).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QString>
#include <QStringList>

#include "sale/Delivery.h"
#include "sale/Mesas.h"
#include "sale/Tickets.h"

using namespace pdv::sale;
using pdv::Currency;

namespace {
int cortes(const QStringList& l) { return int(l.join(u'\n').count(QStringLiteral("</corte>"))); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QStringList partes = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(u'|');
    const auto parte = [&](int i) { return i < partes.size() ? partes[i] : QString(); };

    const int mesa = NumeroMesa(parte(0));
    if (mesa != 0 && QString::number(mesa) != QString::number(parte(0).trimmed().toInt())) std::abort();
    const QString limpo = LimpaFone(parte(1));
    for (const QChar c : QStringLiteral(" (),-./_"))
        if (limpo.contains(c)) std::abort();
    if (ValidaFone(parte(1)).isEmpty() != (limpo.size() == 9)) std::abort();

    EmpresaTicket e{parte(2), parte(3), parte(4), parte(5), parte(6), parte(7), parte(8)};
    VendaTicket v;
    v.codigo = mesa;
    v.mesa = mesa;
    v.observacoes = parte(9);
    v.cliente = parte(10);
    v.endereco = parte(11);
    v.subtotal = Currency(mesa);
    v.total = Currency(mesa);
    for (int i = 12; i + 1 < partes.size() && i < 40; i += 2) {
        ItemTicket it;
        it.produto = i;
        it.descricao = parte(i);
        it.observacao = parte(i + 1);
        it.tipoAlimento = (i / 2) % 2 ? QStringLiteral("B") : QString();
        it.qtd = Currency(i) / Currency(3);
        it.preco = Currency(mesa);
        it.valorItem = Currency(mesa) * Currency(i);
        v.itens.push_back(it);
    }
    OpcoesTicket op;
    op.colunas = int(size % 80);
    for (const QStringList& l : {LinhasConferenciaMesa(e, v, op), LinhasPedidoDelivery(e, v, op)})
        if (cortes(l) != 1) std::abort();
    for (const QStringList& l : {LinhasPedidoBar(e, v, op), LinhasPedidoCozinha(e, v, op)})
        if (!l.isEmpty() && cortes(l) != 1) std::abort();
    for (const ItemTicket& i : v.itens) {
        const QStringList l = LinhasItemCozinha(e, v, i, op);
        if (cortes(l) != 1) std::abort();
        // The item line once the escaping is undone: 36 + 6 characters, or
        // the terminal's columns on a narrower roll (the quantity alone when
        // not even ten characters are left for the description).
        QString linha = l[7];
        linha.replace(QStringLiteral("<ignorar_tags><</ignorar_tags>"), QStringLiteral("<"));
        const int largura = op.colunas >= 42 ? 42 : op.colunas - 6 >= 10 ? op.colunas : 6;
        if (linha.size() != largura && !linha.contains(u'\n') && !linha.contains(u'\r')) std::abort();
    }
    return 0;
}
