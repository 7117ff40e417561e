#pragma once
// The counter of a benchmark's shop (company 1): its till open, and the open
// sale it hands to the closing form, as the sale screen leaves it when F10
// opens the form.

#include "core/Udados.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/money/currency.h"

#include <QString>
#include <QVariantMap>
#include <optional>

namespace pdv::bench {

// User and seller 1, the final consumer 1 and till account 2, open in batch 1.
inline void GravaCaixaAberto(pdv::core::TDados& dados)
{
    auto& db = dados.Conexao;
    db.execute(QStringLiteral("insert into USUARIOS (CODIGO, LOGIN, ATIVO) values (1, 'CAIXA', 'S')"));
    db.execute(QStringLiteral("insert into VENDEDORES (CODIGO, NOME) values (1, 'VENDEDOR')"));
    db.execute(QStringLiteral("insert into PESSOA (CODIGO, EMPRESA, RAZAO, CLI, ATIVO) values (1, 1, 'CONSUMIDOR FINAL', 'S', 'S')"));
    db.execute(QStringLiteral("insert into CONTAS (CODIGO, EMPRESA, DESCRICAO, TIPO, SITUACAO, ATIVO, ID_USUARIO, LOTE) "
                              "values (2, 1, 'CAIXA 01', 'S', 'A', 'S', 1, 1)"));
}

// The main data module as the login leaves it on that till's terminal.
inline void EntraNoCaixa(pdv::core::TDados& dados)
{
    dados.idEmpresa = 1;
    dados.idUsuario = 1;
    dados.idCaixa = 2;
    dados.Lote = 1;
    dados.TerminalCaixa = true;
    dados.FTIpoPDV = QStringLiteral("PDV");
}

// The header and the items, written in one transaction, by user and seller 1
// on till 2.
struct VendaAberta {
    int itens = 1;                            // one unit each
    pdv::Currency preco = pdv::Currency::cents(250);  // of each item
    bool umProdutoPorItem = true;             // item i sells product i; otherwise every item sells product 1
    int cliente = 1;
    const char* nome = "CONSUMIDOR FINAL";
    pdv::Currency desconto;                   // on the header: the total is the items' sum less it
    std::optional<pdv::Currency> percentual;  // PERCENTUAL of the header; none leaves it empty
};

// Returns the sale's code.
inline int GravaVendaAberta(pdv::core::TDados& dados, const VendaAberta& a)
{
    using pdv::db::fromCurrency;
    const int v = dados.Numerador(QStringLiteral("VENDAS_MASTER"), QStringLiteral("CODIGO"));
    pdv::db::Transaction tx(dados.Conexao);
    const pdv::Currency subtotal = a.preco.mul(a.itens);
    QVariantMap m{{"c", v},
                  {"cli", a.cliente},
                  {"sub", fromCurrency(subtotal)},
                  {"des", fromCurrency(a.desconto)},
                  {"tot", fromCurrency(subtotal - a.desconto)},
                  {"nome", QString::fromUtf8(a.nome)}};
    if (a.percentual) m.insert(QStringLiteral("pc"), fromCurrency(*a.percentual));
    dados.Conexao.execute(
        QStringLiteral("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, DATAEMISSAO, ID_CLIENTE, FK_VENDEDOR, FK_USUARIO, "
                       "FK_CAIXA, SUBTOTAL, DESCONTO, %1ACRESCIMO, TOTAL, SITUACAO, NOME, TELA) values (:c, 1, "
                       "current_date, :cli, 1, 1, 2, :sub, :des, %2 0, :tot, 'X', :nome, 'PDV')")
            .arg(a.percentual ? QStringLiteral("PERCENTUAL, ") : QString(),
                 a.percentual ? QStringLiteral(":pc,") : QString()),
        m);
    const int base = dados.Numerador(QStringLiteral("VENDAS_DETALHE"), QStringLiteral("CODIGO"));
    for (int i = 0; i < a.itens; ++i)
        dados.Conexao.execute(
            QStringLiteral("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, VALOR_ITEM, TOTAL, "
                           "VDESCONTO, ACRESCIMO) values (:c, :v, :i, :p, 1, :pr, :vi, :tt, 0, 0)"),
            {{"c", base + i},
             {"v", v},
             {"i", i + 1},
             {"p", a.umProdutoPorItem ? i + 1 : 1},
             {"pr", fromCurrency(a.preco)},
             {"vi", fromCurrency(a.preco)},
             {"tt", fromCurrency(a.preco)}});
    tx.commit();
    return v;
}

}  // namespace pdv::bench
