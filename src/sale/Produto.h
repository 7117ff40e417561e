#pragma once
// One product row as item entry reads it (the product list of the sale
// screen), and the pure rules on it: the promotion window and the price
// that applies to a quantity.
#include "platform/money/currency.h"

#include <QDate>
#include <QString>

namespace pdv::sale {

struct Produto {
    int codigo = 0;
    QString descricao, codbarra, unidade, localizacao, prefixoBalanca;
    Currency prVenda, prCusto, eMedio, precoAtacado, qtdAtacado, qtdAtual, qtdFiscal;
    Currency promoVarejo, promoAtacado, desconto;
    QDate inicioPromocao, fimPromocao;
    bool precoVariavel = false, servico = false, grade = false, serial = false, composicao = false;
    bool pesado = false;  // PRODUTO_PESADO: sold by weight
};

// INICIO_PROMOCAO <= day <= FIM_PROMOCAO, both included.
bool emPromocao(const Produto& p, const QDate& dia);
// VIRTUAL_PRECO: promotional or retail price, the wholesale one of each
// when the quantity reaches the wholesale quantity.
Currency precoVirtual(const Produto& p, Currency quantidade, const QDate& dia);

}  // namespace pdv::sale
