#include "backoffice/uDMEstoque.h"

#include "core/Udados.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <stdexcept>

namespace pdv::backoffice {

TDMEstoque* DMEstoque = nullptr;

namespace {

QString composicaoDe(pdv::db::Connection& db, int produto)
{
    return db.scalar(QStringLiteral("select COMPOSICAO from PRODUTO where CODIGO = :c"), {{QStringLiteral("c"), produto}})
        .toString();
}

}  // namespace

void TDMEstoque::AtualizaEstoque(int aProduto, Currency aQuantidade, Currency aQuantidade_Anterior,
                                 const QString& aMovimento, const QString& aTipo)
{
    // One read tells both: no row (no such product) or a composition product
    // moves nothing here.
    const QVariant composicao = db_.scalar(QStringLiteral("select COMPOSICAO from PRODUTO where CODIGO = :c"),
                                           {{QStringLiteral("c"), aProduto}});
    if (!composicao.isValid() || composicao.toString() == QLatin1String("S")) return;
    const Currency mudanca = aQuantidade - aQuantidade_Anterior;
    if (mudanca.isNegative()) throw std::runtime_error("Saldo do estoque não pode ser negativo !");

    // Column and sign come from these two fixed tables only.
    QString coluna;
    if (aTipo == QLatin1String("R")) coluna = QStringLiteral("QTD_ATUAL");
    else if (aTipo == QLatin1String("F")) coluna = QStringLiteral("QTD_FISCAL");
    else return;
    QString sinal;
    if (aMovimento == QLatin1String("E")) sinal = QStringLiteral("+");
    else if (aMovimento == QLatin1String("S")) sinal = QStringLiteral("-");
    else return;

    pdv::db::Transaction tx(db_);
    db_.execute(QStringLiteral("update PRODUTO set %1 = coalesce(%1, 0) %2 :q where CODIGO = :c "
                               "and (SERVICO is null or SERVICO = 'N')")
                    .arg(coluna, sinal),
                {{QStringLiteral("q"), pdv::db::fromCurrency(mudanca)}, {QStringLiteral("c"), aProduto}});
    tx.commit();
}

void TDMEstoque::AtualizaGrade(int, int aGrade, Currency aQuantidade, const QString& aMovimento, Currency aPreco)
{
    if (aGrade == 0) return;  // no variant: no statement at all
    QString sinal;
    if (aMovimento == QLatin1String("E")) sinal = QStringLiteral("+");
    else if (aMovimento == QLatin1String("S")) sinal = QStringLiteral("-");
    else return;
    pdv::db::Transaction tx(db_);
    db_.execute(QStringLiteral("update PRODUTO_GRADE set QTD = coalesce(QTD, 0) %1 :q where CODIGO = :g").arg(sinal),
                {{QStringLiteral("q"), pdv::db::fromCurrency(aQuantidade)}, {QStringLiteral("g"), aGrade}});
    if (aPreco > Currency(0))
        db_.execute(QStringLiteral("update PRODUTO_GRADE set PRECO = :p where CODIGO = :g"),
                    {{QStringLiteral("p"), pdv::db::fromCurrency(aPreco)}, {QStringLiteral("g"), aGrade}});
    tx.commit();
}

void TDMEstoque::AtualizaComposicao(int aProduto, Currency aQuantidade, Currency aQuantidade_Anterior,
                                    const QString& aMovimento, const QString& aTipo)
{
    if (composicaoDe(db_, aProduto) != QLatin1String("S")) return;
    struct Linha {
        int produto;
        Currency quantidade;
    };
    std::vector<Linha> linhas;
    {
        pdv::db::Query q(db_, QStringLiteral("select ID_PRODUTO, QUANTIDADE from PRODUTO_COMPOSICAO where FK_PRODUTO = :p"));
        q.setParam(QStringLiteral("p"), aProduto);
        for (q.open(); !q.eof(); q.next())
            linhas.push_back({q.asInt(QStringLiteral("ID_PRODUTO")), q.currency(QStringLiteral("QUANTIDADE"))});
    }
    for (const Linha& l : linhas)
        AtualizaEstoque(l.produto, l.quantidade.mul(aQuantidade), l.quantidade.mul(aQuantidade_Anterior), aMovimento,
                        aTipo);
}

void TDMEstoque::AtualizaEstoqueFiscal(const QString& aTabela, int aCodigo, const QString& aMovimento,
                                       const QString& aFiscal)
{
    if (aFiscal != QLatin1String("S")) return;
    QString sql;
    if (aTabela == QLatin1String("NFCE"))
        sql = QStringLiteral("select ID_PRODUTO, QTD from NFCE_DETALHE where FKVENDA = :c");
    else if (aTabela == QLatin1String("NFE"))
        sql = QStringLiteral("select ID_PRODUTO, QTD from NFE_DETALHE where FKNFE = :c");
    else
        throw std::runtime_error("Tabela de documento fiscal desconhecida: " + aTabela.toStdString());
    // One transaction for the whole document: its moves land all or none
    // (a failing item leaves no half-moved stock), and the disk is flushed
    // once instead of once per item. Inside a caller's transaction it joins it.
    pdv::db::Transaction tx(db_);
    std::vector<std::pair<int, Currency>> linhas;
    {
        pdv::db::Query q(db_, sql);
        q.setParam(QStringLiteral("c"), aCodigo);
        for (q.open(); !q.eof(); q.next())
            linhas.emplace_back(q.asInt(QStringLiteral("ID_PRODUTO")), q.currency(QStringLiteral("QTD")));
    }
    for (const auto& [produto, qtd] : linhas) AtualizaEstoque(produto, qtd, Currency(0), aMovimento, QStringLiteral("F"));
    tx.commit();
}

void TDMEstoque::InsereProdutoFabricado(int aProduto, const QString& aSituacao, Currency aQtd_A, Currency aQtd_F,
                                        const QString& aTransacao, int aFabrica)
{
    pdv::db::Transaction tx(db_);
    const int codigo = db_.scalar(QStringLiteral("select coalesce(max(CODIGO), 0) + 1 from ACERTA_ESTOQUE")).toInt();
    db_.execute(QStringLiteral("insert into ACERTA_ESTOQUE (CODIGO, FKPRODUTO, DATA, E_S, QTD_F, QTD_A, TRANSACAO, "
                               "FK_FABRICA) values (:c, :p, CURRENT_DATE, :es, :qf, :qa, :t, :f)"),
                {{QStringLiteral("c"), codigo},
                 {QStringLiteral("p"), aProduto},
                 {QStringLiteral("es"), aSituacao},
                 {QStringLiteral("qf"), pdv::db::fromCurrency(aQtd_F)},
                 {QStringLiteral("qa"), pdv::db::fromCurrency(aQtd_A)},
                 {QStringLiteral("t"), aTransacao},
                 {QStringLiteral("f"), aFabrica}});
    tx.commit();
}

}  // namespace pdv::backoffice
