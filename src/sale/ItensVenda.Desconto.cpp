// The item view's field checks and the item discount.
#include "sale/ItensVenda.h"

#include "core/Udados.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/kit/KitQtTexto.h"
#include "sale/ConfigVenda.h"
#include "sale/Leitura.h"
#include "sale/Venda.h"

namespace pdv::sale {

// An empty text means the quantity is accepted. Both limits are inclusive, so 0 and 9999 pass
// here, while the insertion itself refuses zero.
QString ValidaQuantidadeItem(Currency quantidade)
{
    if (quantidade < Currency(0)) return FromUtf8("Quantidade Inválida!");
    if (quantidade > Currency(9999)) return FromUtf8("Quantidade maior que o permitido!!");
    return {};
}

// Accepts 0 to 999999 inclusive and returns an empty text for a valid value. The insertion and the
// item discount apply it to quantity times price, not to the unit price.
QString ValidaValorItem(Currency valor)
{
    if (valor < Currency(0)) return FromUtf8("Valor Inválido!");
    if (valor > Currency(999999)) return FromUtf8("Valor maior que o permitido!!");
    return {};
}

// x is the unit price wanted for the item, not the amount to take off. The discount is derived
// from its distance to the product's base price; an empty result means the item was updated.
QString TItensVenda::AplicaDescontoItem(int codigoItem, Currency x)
{
    // A price below zero would give a discount above the item's value and a
    // negative total.
    if (x < Currency(0)) return FromUtf8("Valor Inválido!");
    // The item, its product's terms and the header totals in one short
    // transaction.
    pdv::db::Transaction tx(dados_.Conexao);
    int venda = 0;
    Currency qtd, acrescimo, qa, descontoProduto, precoAtacado, prVenda;
    {
        Leitura i(dados_.Conexao,
                  FromUtf8("select d.FKVENDA, d.QTD, coalesce(d.ACRESCIMO, 0), coalesce(p.QTD_ATACADO, 0), "
                           "coalesce(p.DESCONTO, 0), coalesce(p.PRECO_ATACADO, 0), coalesce(p.PR_VENDA, 0) from VENDAS_DETALHE d "
                           "join PRODUTO p on p.CODIGO = d.ID_PRODUTO where d.CODIGO = :c"),
                  {{FromUtf8("c"), codigoItem}});
        if (!i.next()) {
            tx.commit();
            return FromUtf8("Item não encontrado!");
        }
        venda = i.inteiro(0);
        qtd = i.numero(1);
        acrescimo = i.numero(2).abnt();
        qa = i.numero(3);
        descontoProduto = i.numero(4);
        precoAtacado = i.numero(5);
        prVenda = i.numero(6);
    }
    // The wholesale base only strictly above the wholesale quantity.
    const Currency a = qa > Currency(0) && qtd > qa ? precoAtacado : prVenda;
    // A price at or above the base is stored as it is, and the zero discount overwrites an earlier
    // one. Below the base, the item keeps the base price and the difference becomes the discount:
    // base 10.00, x 8.50 and quantity 2 give a discount of 3.00, or 15%.
    Currency preco = x, desconto, percentual;
    if (x < a) {
        desconto = (a - x).mul(qtd).abnt();
        preco = a;
        percentual = a > Currency(0) ? (a - x).mul(Currency(100)).div(a) : Currency(0);
    }
    // The product's own limit sets a lowest unit price: 10% on a base of 10.00 accepts 9.00 and
    // refuses 8.99. Zero means no limit, and a supervisor is bound by it too.
    if (desconto > Currency(0) && descontoProduto > Currency(0) && x < (a - a.mul(descontoProduto).div(Currency(100))).abnt()) {
        tx.commit();
        return FromUtf8("Desconto maior que o permitido para este PRODUTO!");
    }
    const Currency maximo = pdv::db::toCurrency(
        dados_.Conexao.scalar(FromUtf8("select coalesce(DESCONTO_MAXIMO, 0) from EMPRESA where CODIGO = :e"), {{FromUtf8("e"), config_.empresa}}),
        2);
    // Unlike the product's limit, the company's does not bind a supervisor. Zero again means no
    // limit.
    if (maximo > Currency(0) && percentual > maximo && !dados_.eSupervisor) {
        tx.commit();
        return FromUtf8("Desconto excede o máximo da empresa.");
    }
    // The value before the discount: 20.00 in the example above, stored with a total of 17.00 plus
    // any surcharge.
    const Currency valorItem = preco.mul(qtd).abnt();
    if (QString erro = ValidaValorItem(valorItem); !erro.isEmpty()) {
        tx.commit();
        return erro;
    }
    dados_.Conexao.execute(FromUtf8("update VENDAS_DETALHE set PRECO = :p, VDESCONTO = :d, PDESCONTO = :c, VALOR_ITEM = :v, "
                                    "TOTAL = :t where CODIGO = :codigo"),
                           {{FromUtf8("p"), pdv::db::fromCurrency(preco)},
                            {FromUtf8("d"), pdv::db::fromCurrency(desconto)},
                            {FromUtf8("c"), pdv::db::fromCurrency(percentual.abnt())},
                            {FromUtf8("v"), pdv::db::fromCurrency(valorItem)},
                            {FromUtf8("t"), pdv::db::fromCurrency((valorItem - desconto + acrescimo).abnt())},
                            {FromUtf8("codigo"), codigoItem}});
    // Runs after the update and before the commit, so the header and the item change together.
    venda_.RecalculaTotais(venda);
    tx.commit();
    return {};
}

}  // namespace pdv::sale
