// The item view's field checks and the item discount.
#include "sale/ItensVenda.h"

#include "core/Udados.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "sale/ConfigVenda.h"
#include "sale/Leitura.h"
#include "sale/Venda.h"

namespace pdv::sale {

namespace {
QString s(const char* t) { return QString::fromUtf8(t); }
}  // namespace

QString ValidaQuantidadeItem(Currency quantidade)
{
    if (quantidade < Currency(0)) return s("Quantidade Inválida!");
    if (quantidade > Currency(9999)) return s("Quantidade maior que o permitido!!");
    return {};
}

QString ValidaValorItem(Currency valor)
{
    if (valor < Currency(0)) return s("Valor Inválido!");
    if (valor > Currency(999999)) return s("Valor maior que o permitido!!");
    return {};
}

QString TItensVenda::AplicaDescontoItem(int codigoItem, Currency x)
{
    // A price below zero would give a discount above the item's value and a
    // negative total.
    if (x < Currency(0)) return s("Valor Inválido!");
    // The item, its product's terms and the header totals in one short
    // transaction.
    pdv::db::Transaction tx(dados_.Conexao);
    int venda = 0;
    Currency qtd, acrescimo, qa, descontoProduto, precoAtacado, prVenda;
    {
        Leitura i(dados_.Conexao,
                  s("select d.FKVENDA, d.QTD, coalesce(d.ACRESCIMO, 0), coalesce(p.QTD_ATACADO, 0), "
                    "coalesce(p.DESCONTO, 0), coalesce(p.PRECO_ATACADO, 0), coalesce(p.PR_VENDA, 0) from VENDAS_DETALHE d "
                    "join PRODUTO p on p.CODIGO = d.ID_PRODUTO where d.CODIGO = :c"),
                  {{s("c"), codigoItem}});
        if (!i.next()) {
            tx.commit();
            return s("Item não encontrado!");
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
    Currency preco = x, desconto, percentual;
    if (x < a) {
        desconto = (a - x).mul(qtd).abnt();
        preco = a;
        percentual = a > Currency(0) ? (a - x).mul(Currency(100)).div(a) : Currency(0);
    }
    if (desconto > Currency(0) && descontoProduto > Currency(0) && x < (a - a.mul(descontoProduto).div(Currency(100))).abnt()) {
        tx.commit();
        return s("Desconto maior que o permitido para este PRODUTO!");
    }
    const Currency maximo = pdv::db::toCurrency(
        dados_.Conexao.scalar(s("select coalesce(DESCONTO_MAXIMO, 0) from EMPRESA where CODIGO = :e"), {{s("e"), config_.empresa}}),
        2);
    if (maximo > Currency(0) && percentual > maximo && !dados_.eSupervisor) {
        tx.commit();
        return s("Desconto excede o máximo da empresa.");
    }
    const Currency valorItem = preco.mul(qtd).abnt();
    if (QString erro = ValidaValorItem(valorItem); !erro.isEmpty()) {
        tx.commit();
        return erro;
    }
    dados_.Conexao.execute(s("update VENDAS_DETALHE set PRECO = :p, VDESCONTO = :d, PDESCONTO = :c, VALOR_ITEM = :v, "
                             "TOTAL = :t where CODIGO = :codigo"),
                           {{s("p"), pdv::db::fromCurrency(preco)},
                            {s("d"), pdv::db::fromCurrency(desconto)},
                            {s("c"), pdv::db::fromCurrency(percentual.abnt())},
                            {s("v"), pdv::db::fromCurrency(valorItem)},
                            {s("t"), pdv::db::fromCurrency((valorItem - desconto + acrescimo).abnt())},
                            {s("codigo"), codigoItem}});
    venda_.RecalculaTotais(venda);
    tx.commit();
    return {};
}

}  // namespace pdv::sale
