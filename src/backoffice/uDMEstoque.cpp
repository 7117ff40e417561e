/*
 * Changes product stock with SQL updates that add to or subtract from the stored value, so no
 * balance is computed here. Single moves turn the kind letter into a column and the movement
 * letter into a sign, then run one update. The document operations read their rows through linhas
 * and apply the single moves inside emUmaTransacao, except fiscal documents, which move in one
 * merge. Composition products take a separate path: their component changes are collected first
 * and then applied in batches. The functions share only the connection and the callback that names
 * the current company.
 */
#include "backoffice/uDMEstoque.h"

#include "core/Udados.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QSqlRecord>
#include <algorithm>
#include <utility>
#include <stdexcept>

namespace pdv::backoffice {

namespace {

// Moves each product's column by its change in one statement (in slices
// that keep the statement's text short): one round trip instead of one per
// product, and the rows are locked in key order whatever the order of the
// document.
void moveEmLote(pdv::db::Connection& db, const QString& coluna, const QString& sinal,
                const std::vector<std::pair<int, Currency>>& mudancas)
{
    // The slices bound the number of parameters per statement: 450 changes run as three updates of
    // 200, 200 and 50. The caller's transaction holds them together.
    constexpr size_t kPorComando = 200;
    // Each product may appear only once in the list. The case expression takes the first branch
    // that matches, so a second change for the same key would be lost; MudancasComposicao adds
    // such rows together beforehand.
    for (size_t de = 0; de < mudancas.size(); de += kPorComando) {
        QString casos, chaves;
        QVariantMap params;
        for (size_t i = de; i < std::min(mudancas.size(), de + kPorComando); ++i) {
            // The cast gives the parameter a type, which the database cannot infer from a bare
            // parameter in a case branch. The index i runs on across slices, so the second slice
            // starts at :c200.
            casos += QStringLiteral(" when :c%1 then cast(:q%1 as numeric(18, 4))").arg(i);
            chaves += (i > de ? QStringLiteral(", :c%1") : QStringLiteral(":c%1")).arg(i);
            params.insert(QStringLiteral("c%1").arg(i), mudancas[i].first);
            params.insert(QStringLiteral("q%1").arg(i), pdv::db::fromCurrency(mudancas[i].second));
        }
        // For changes (7, 2) and (9, 1.5) with sign "-", the column loses 2 on product 7 and 1.5
        // on product 9. The case has no else and would give null for any other product, so the key
        // list in the where clause must name the same products as the branches.
        db.execute(QStringLiteral("update PRODUTO set %1 = coalesce(%1, 0) %2 (case CODIGO%3 end) where CODIGO in (%4) "
                                  "and (SERVICO is null or SERVICO = 'N')")
                       .arg(coluna, sinal, casos, chaves),
                   params);
    }
}

}  // namespace

// The two quantities let an edited item move only by its difference: 5 now and 3 before is a
// change of 2, added for "E" and subtracted for "S". A new item passes 0 as the previous quantity.
void TDMEstoque::AtualizaEstoque(int aProduto, Currency aQuantidade, Currency aQuantidade_Anterior,
                                 const QString& aMovimento, const QString& aTipo)
{
    // One read tells both: no row (no such product) or a composition product
    // moves nothing here.
    const QVariant composicao = db_.scalar(QStringLiteral("select COMPOSICAO from PRODUTO where CODIGO = :c"),
                                           {{QStringLiteral("c"), aProduto}});
    // This return comes before the sign test in MoveEstoqueProduto, so a negative change on a
    // composition product is passed over and does not throw.
    if (!composicao.isValid() || composicao.toString() == QLatin1String("S")) return;
    MoveEstoqueProduto(aProduto, aQuantidade - aQuantidade_Anterior, aMovimento, aTipo);
}

void TDMEstoque::MoveEstoqueProduto(int aProduto, Currency mudanca, const QString& aMovimento, const QString& aTipo)
{
    // The direction belongs in aMovimento, never in the sign of the amount: 3 now and 5 before
    // gives -2 and throws. The test precedes the letters, so a negative change throws even when
    // the letters would move nothing.
    if (mudanca.isNegative()) throw std::runtime_error("Saldo do estoque não pode ser negativo !");

    // Column and sign come from these two fixed tables only.
    QString coluna;
    // A column name and an operator cannot be bound as parameters, so they are spliced into the
    // text. An unknown letter returns before the transaction is opened.
    if (aTipo == QLatin1String("R")) coluna = QStringLiteral("QTD_ATUAL");
    else if (aTipo == QLatin1String("F")) coluna = QStringLiteral("QTD_FISCAL");
    else return;
    QString sinal;
    if (aMovimento == QLatin1String("E")) sinal = QStringLiteral("+");
    else if (aMovimento == QLatin1String("S")) sinal = QStringLiteral("-");
    else return;

    pdv::db::Transaction tx(db_);
    // A null stock counts as 0, so the first entry of 4 leaves 4 and not null. For a service the
    // where clause matches no row, which is not an error.
    db_.execute(QStringLiteral("update PRODUTO set %1 = coalesce(%1, 0) %2 :q where CODIGO = :c "
                               "and (SERVICO is null or SERVICO = 'N')")
                    .arg(coluna, sinal),
                {{QStringLiteral("q"), pdv::db::fromCurrency(mudanca)}, {QStringLiteral("c"), aProduto}});
    tx.commit();
}

// The first parameter, the product, is unnamed because the variant's own key is enough to find the
// row. PRODUTO's columns are not touched here, so the product's total has to be moved separately.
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
    // A price of 0 means "leave PRECO as it is", which is what the callers that take stock out
    // pass. The price shares the transaction with the quantity, so both change or neither does.
    if (aPreco > Currency(0))
        db_.execute(QStringLiteral("update PRODUTO_GRADE set PRECO = :p where CODIGO = :g"),
                    {{QStringLiteral("p"), pdv::db::fromCurrency(aPreco)}, {QStringLiteral("g"), aGrade}});
    tx.commit();
}

// This is the counterpart of AtualizaEstoque: that one skips products whose COMPOSICAO is "S", and
// this one finds components only for those. Callers can therefore run both for every item without
// moving anything twice.
void TDMEstoque::AtualizaComposicao(int aProduto, Currency aQuantidade, Currency aQuantidade_Anterior,
                                    const QString& aMovimento, const QString& aTipo)
{
    MoveComponentes(MudancasComposicao(aProduto, aQuantidade, aQuantidade_Anterior), aMovimento, aTipo);
}

std::vector<std::pair<int, Currency>> TDMEstoque::MudancasComposicao(int aProduto, Currency aQuantidade,
                                                                     Currency aQuantidade_Anterior)
{
    // The components with the flag that decides whether each one moves, in
    // one read; a component that is itself a composition, or that no longer
    // exists, does not move (as AtualizaEstoque would decide for it).
    std::vector<std::pair<int, Currency>> mudancas;  // product, change
    // k is the composition product and c the component. The condition on k makes the result empty
    // for an ordinary product, and the inner join on c drops components that are no longer
    // registered.
    pdv::db::Query q(db_, QStringLiteral("select pc.ID_PRODUTO, pc.QUANTIDADE, c.COMPOSICAO from PRODUTO_COMPOSICAO pc "
                                         "join PRODUTO k on k.CODIGO = pc.FK_PRODUTO "
                                         "join PRODUTO c on c.CODIGO = pc.ID_PRODUTO "
                                         "where pc.FK_PRODUTO = :p and k.COMPOSICAO = 'S' order by pc.CODIGO"));
    q.setParam(QStringLiteral("p"), aProduto);
    for (q.open(); !q.eof(); q.next()) {
        if (q.text(QStringLiteral("COMPOSICAO")) == QLatin1String("S")) continue;
        const Currency qtd = q.currency(QStringLiteral("QUANTIDADE"));
        // With 0.5 of a component per kit, 3 kits now and 1 before, the change is 1.5 - 0.5 = 1.
        const Currency mudanca = qtd.mul(aQuantidade) - qtd.mul(aQuantidade_Anterior);
        // Nothing has been written at this point, because the whole list is built before
        // MoveComponentes runs. One negative component refuses the entire composition.
        if (mudanca.isNegative()) throw std::runtime_error("Saldo do estoque não pode ser negativo !");
        const int produto = q.asInt(QStringLiteral("ID_PRODUTO"));
        // Two rows of 1 and 2 for the same component become one change of 3, which keeps product
        // keys unique as moveEmLote requires.
        auto it = std::find_if(mudancas.begin(), mudancas.end(), [&](const auto& m) { return m.first == produto; });
        if (it == mudancas.end()) mudancas.emplace_back(produto, mudanca);
        else it->second = it->second + mudanca;  // listed twice: both rows count
    }
    return mudancas;
}

// Takes the list as MudancasComposicao returns it and does not check it again: the keys must be
// unique and the changes not negative. The letters follow the same rules as in MoveEstoqueProduto.
void TDMEstoque::MoveComponentes(const std::vector<std::pair<int, Currency>>& mudancas, const QString& aMovimento,
                                 const QString& aTipo)
{
    if (mudancas.empty()) return;
    QString coluna;
    if (aTipo == QLatin1String("R")) coluna = QStringLiteral("QTD_ATUAL");
    else if (aTipo == QLatin1String("F")) coluna = QStringLiteral("QTD_FISCAL");
    else return;
    QString sinal;
    if (aMovimento == QLatin1String("E")) sinal = QStringLiteral("+");
    else if (aMovimento == QLatin1String("S")) sinal = QStringLiteral("-");
    else return;
    // All components in one statement: a kit sold at the till costs one
    // round trip instead of one per component.
    pdv::db::Transaction tx(db_);
    moveEmLote(db_, coluna, sinal, mudancas);
    tx.commit();
}

// Both texts rename their columns to the names linhas looks for and bind the document key as :c,
// so the caller need not know which table it reads.
QString TDMEstoque::detalheFiscal(const QString& aTabela) const
{
    if (aTabela == QLatin1String("NFCE"))
        return QStringLiteral("select ID_PRODUTO as PRODUTO, QTD, GERA_ES from NFCE_DETALHE where FKVENDA = :c");
    if (aTabela == QLatin1String("NFE"))
        return QStringLiteral("select ID_PRODUTO as PRODUTO, QTD, GERA_ES from NFE_DETALHE where FKNFE = :c");
    throw std::runtime_error("Tabela de documento fiscal desconhecida: " + aTabela.toStdString());
}

// Reads every row into memory before returning, so the callers start updating only after the
// reading is finished. The sql must use :c for its key.
std::vector<TDMEstoque::Linha> TDMEstoque::linhas(const QString& sql, int chave)
{
    // Every query here names its columns PRODUTO and QTD, and GRADE, PRECO
    // and GERA_ES when it has them.
    std::vector<Linha> r;
    pdv::db::Query q(db_, sql);
    q.setParam(QStringLiteral("c"), chave);
    q.open();
    // The columns are looked up once for the whole result. A column the query lacks leaves the
    // default in Linha, so a missing GRADE stays 0, the key for which AtualizaGrade does nothing.
    const QSqlRecord rec = q.record();
    const bool grade = rec.contains(QStringLiteral("GRADE")), preco = rec.contains(QStringLiteral("PRECO")),
               geraEs = rec.contains(QStringLiteral("GERA_ES"));
    for (; !q.eof(); q.next()) {
        Linha l;
        l.produto = q.asInt(QStringLiteral("PRODUTO"));
        l.qtd = q.currency(QStringLiteral("QTD"));
        if (grade) l.grade = q.asInt(QStringLiteral("GRADE"));
        if (preco) l.preco = q.currency(QStringLiteral("PRECO"));
        // The flag is later compared exactly with "S", so padding spaces would make it fail.
        if (geraEs) l.geraEs = q.text(QStringLiteral("GERA_ES")).trimmed();
        r.push_back(l);
    }
    return r;
}

// The single moves called in the body open their own Transaction, which joins this one, so their
// commits do not make a row permanent by themselves.
template <class F>
void TDMEstoque::emUmaTransacao(F&& corpo)
{
    // One transaction for the whole document: its moves land all or none (a
    // failing row leaves no half-moved document), and the disk is flushed
    // once instead of once per row.
    pdv::db::Transaction tx(db_);
    // A return inside the body leaves only the lambda and the commit still follows; an exception
    // skips the commit.
    corpo();
    tx.commit();
}

void TDMEstoque::AtualizaEstoqueFiscal(const QString& aTabela, int aCodigo, const QString& aMovimento,
                                       const QString& aFiscal)
{
    // Tested before the table name, so an unknown table throws only when a fiscal movement was
    // really asked for.
    if (aFiscal != QLatin1String("S")) return;
    // The document's own table and key column, from the two kinds it can be.
    QString detalhe, chave;
    if (aTabela == QLatin1String("NFCE")) {
        detalhe = QStringLiteral("NFCE_DETALHE");
        chave = QStringLiteral("FKVENDA");
    } else if (aTabela == QLatin1String("NFE")) {
        detalhe = QStringLiteral("NFE_DETALHE");
        chave = QStringLiteral("FKNFE");
    } else {
        throw std::runtime_error("Tabela de documento fiscal desconhecida: " + aTabela.toStdString());
    }
    // Every item moves, whatever its GERA_ES: fiscal stock follows the
    // document as issued. As AtualizaEstoque decides for each item: a
    // product that no longer exists or is a composition moves nothing, a
    // negative quantity refuses the whole document; a product on several
    // items moves by their sum. The texts are fixed whatever the number of
    // items (each is prepared once per connection), and the move is one
    // statement that walks the document's items grouped by product, in key
    // order, so two terminals lock shared products in the same order.
    emUmaTransacao([&] {
        // The query looks for one offending item, and any row found means refusal. It tests items
        // and not sums: quantities 5 and -2 of one product are refused although they add up to 3.
        // Compositions are left out because they would not move anyway.
        const QVariant negativo = db_.scalar(
            QStringLiteral("select first 1 1 from %1 d join PRODUTO p on p.CODIGO = d.ID_PRODUTO where d.%2 = :c and "
                           "d.QTD < 0 and coalesce(p.COMPOSICAO, 'N') <> 'S'")
                .arg(detalhe, chave),
            {{QStringLiteral("c"), aCodigo}});
        if (negativo.isValid()) throw std::runtime_error("Saldo do estoque não pode ser negativo !");
        QString sinal;
        if (aMovimento == QLatin1String("E")) sinal = QStringLiteral("+");
        else if (aMovimento == QLatin1String("S")) sinal = QStringLiteral("-");
        else return;
        // Grouping gives each product a single source row, so items of 2 and 3 of product 7 change
        // it once by 5. There is no branch for unmatched rows, so an item whose product is gone is
        // skipped.
        db_.execute(QStringLiteral("merge into PRODUTO p using (select d.ID_PRODUTO, sum(d.QTD) as QTD from %1 d "
                                   "where d.%2 = :c group by d.ID_PRODUTO order by d.ID_PRODUTO) s "
                                   "on p.CODIGO = s.ID_PRODUTO when matched and coalesce(p.COMPOSICAO, 'N') <> 'S' and "
                                   "(p.SERVICO is null or p.SERVICO = 'N') then update set "
                                   "QTD_FISCAL = coalesce(p.QTD_FISCAL, 0) %3 s.QTD")
                        .arg(detalhe, chave, sinal),
                    {{QStringLiteral("c"), aCodigo}});
    });
}

void TDMEstoque::AtualizaEstoqueReal(const QString& aTabela, int aCodigo, const QString& aMovimento, int Fk_venda)
{
    // A document issued from a sale moved real stock with the sale's items.
    if (Fk_venda > 0) return;
    // Built before the transaction opens, so an unknown table name throws without starting one.
    const QString sql = detalheFiscal(aTabela);
    emUmaTransacao([&] {
        for (const Linha& l : linhas(sql, aCodigo))
            if (l.geraEs == QLatin1String("S"))
                AtualizaEstoque(l.produto, l.qtd, Currency(0), aMovimento, QStringLiteral("R"));
    });
}

// Shared body of entering and removing a purchase; only the movement letter differs. It reads the
// item rows as they stand at the call, so a removal must run before those rows are changed or
// deleted if it is to undo the entry.
void TDMEstoque::moveCompra(int aCompra, const QString& aFiscal, const QString& aMovimento)
{
    emUmaTransacao([&] {
        // The company's flag is read once for the whole purchase. Without a company callback it
        // stays false and only real stock moves.
        bool fiscal = false;
        if (aFiscal == QLatin1String("S") && empresaAtual_)
            fiscal = db_.scalar(QStringLiteral("select EXIBE_ESTOQUE_FISCAL from EMPRESA where CODIGO = :e"),
                                {{QStringLiteral("e"), empresaAtual_()}})
                         .toString()
                         .trimmed()
                     == QLatin1String("S");
        // The filter on QTD keeps out zero and negative rows, so the refusal of negative changes
        // cannot stop a purchase.
        for (const Linha& l : linhas(QStringLiteral("select FK_PRODUTO as PRODUTO, QTD from COMPRA_ITENS where FK_COMPRA = :c "
                                                    "and QTD > 0 order by CODIGO"),
                                     aCompra)) {
            if (fiscal) AtualizaEstoque(l.produto, l.qtd, Currency(0), aMovimento, QStringLiteral("F"));
            AtualizaEstoque(l.produto, l.qtd, Currency(0), aMovimento, QStringLiteral("R"));
        }
    });
}

void TDMEstoque::AddEstoqueCompra(int aCompra, const QString& aFiscal) { moveCompra(aCompra, aFiscal, QStringLiteral("E")); }

void TDMEstoque::RemoveEstoqueCompra(int aCompra, const QString& aFiscal)
{
    moveCompra(aCompra, aFiscal, QStringLiteral("S"));
}

void TDMEstoque::AddEstoqueGRadeCompra(int aCompra)
{
    emUmaTransacao([&] {
        // A row with QTD 3 and PRECO 12.50 adds 3 to the variant and sets its price to 12.50; with
        // PRECO 0 the variant keeps its price.
        for (const Linha& l : linhas(QStringLiteral("select FK_PRODUTO as PRODUTO, QTD, FK_GRADE as GRADE, PRECO from COMPRA_GRADE "
                                                    "where FK_COMPRA = :c and QTD > 0 order by CODIGO"),
                                     aCompra))
            AtualizaGrade(l.produto, l.grade, l.qtd, QStringLiteral("E"), l.preco);
    });
}

// Takes out the quantities only. The price set by the entry stays, because the earlier one is not
// kept here.
void TDMEstoque::RemoveEstoqueGRadeCompra(int aCompra)
{
    emUmaTransacao([&] {
        for (const Linha& l : linhas(QStringLiteral("select FK_PRODUTO as PRODUTO, QTD, FK_GRADE as GRADE from COMPRA_GRADE "
                                                    "where FK_COMPRA = :c and QTD > 0 order by CODIGO"),
                                     aCompra))
            AtualizaGrade(l.produto, l.grade, l.qtd, QStringLiteral("S"), Currency(0));
    });
}

void TDMEstoque::ApagaCompra_GRade(int aCompra)
{
    pdv::db::Transaction tx(db_);
    // Only an exact 0 is deleted; a null quantity does not satisfy the condition and its row
    // stays. Rows with 0 move no stock in the two methods above, so deleting them changes no
    // balance.
    db_.execute(QStringLiteral("delete from COMPRA_GRADE where FK_COMPRA = :c and QTD = 0"), {{QStringLiteral("c"), aCompra}});
    tx.commit();
}

void TDMEstoque::ApagaDevolucao_GRade(int aDevolucao)
{
    pdv::db::Transaction tx(db_);
    // The same rule applied to the returned quantity: a row with nothing returned goes, and no
    // stock is touched.
    db_.execute(QStringLiteral("delete from DEVOLUCAO_COMPRA_GRADE where FK_DEVOLUCAO = :c and QTD_DEVOLVIDA = 0"),
                {{QStringLiteral("c"), aDevolucao}});
    tx.commit();
}

void TDMEstoque::EstoqueDevCompra(int aCompra)
{
    emUmaTransacao([&] {
        for (const Linha& l : linhas(QStringLiteral("select ID_PRODUTO as PRODUTO, QTD_DEVOLVIDA as QTD from DEVOLUCAO_COMPRA_D where "
                                                    "FK_DEVOLUCAO_COMPRA_M = :c and QTD_DEVOLVIDA > 0 order by CODIGO"),
                                     aCompra)) {
            // Both calls are made for every item and at most one has an effect: the first for an
            // ordinary product, the second for a composition, whose components leave instead.
            AtualizaEstoque(l.produto, l.qtd, Currency(0), QStringLiteral("S"), QStringLiteral("R"));
            AtualizaComposicao(l.produto, l.qtd, Currency(0), QStringLiteral("S"), QStringLiteral("R"));
        }
    });
}

// Moves only the variant rows of the return. The product totals are moved by EstoqueDevCompra, and
// neither method calls the other.
void TDMEstoque::EstoqueGRadeDevCompra(int aDevolucao)
{
    emUmaTransacao([&] {
        for (const Linha& l : linhas(QStringLiteral("select FK_PRODUTO as PRODUTO, QTD_DEVOLVIDA as QTD, FK_GRADE as GRADE from DEVOLUCAO_COMPRA_GRADE "
                                                    "where FK_DEVOLUCAO = :c and QTD_DEVOLVIDA > 0 order by CODIGO"),
                                     aDevolucao))
            AtualizaGrade(l.produto, l.grade, l.qtd, QStringLiteral("S"), Currency(0));
    });
}

// Operacao goes unchanged to AtualizaGrade, so it must be "E" or "S"; another letter reads the
// items and changes nothing. Items without a variant are filtered out by FK_GRADE, and no price is
// touched.
void TDMEstoque::EstoqueGradeOS(int aDevolucao, const QString& Operacao)
{
    emUmaTransacao([&] {
        for (const Linha& l : linhas(QStringLiteral("select FK_PRODUTO as PRODUTO, QTD, FK_GRADE as GRADE from OS_DETALHE "
                                                    "where FK_OS_MASTER = :c and FK_GRADE > 0 order by CODIGO"),
                                     aDevolucao))
            AtualizaGrade(l.produto, l.grade, l.qtd, Operacao, Currency(0));
    });
}

// Variant quantities are not put back here; that takes EstoqueGradeOS with "E". The query does not
// filter QTD, so an ordinary product with a negative quantity throws and the whole cancellation is
// undone.
void TDMEstoque::CancelaOS(int aDevolucao)
{
    emUmaTransacao([&] {
        for (const Linha& l : linhas(QStringLiteral("select FK_PRODUTO as PRODUTO, QTD from OS_DETALHE where FK_OS_MASTER = :c "
                                                    "order by CODIGO"),
                                     aDevolucao)) {
            AtualizaEstoque(l.produto, l.qtd, Currency(0), QStringLiteral("E"), QStringLiteral("R"));
            AtualizaComposicao(l.produto, l.qtd, Currency(0), QStringLiteral("E"), QStringLiteral("R"));
        }
    });
}

void TDMEstoque::InsereProdutoFabricado(int aProduto, const QString& aSituacao, Currency aQtd_A, Currency aQtd_F,
                                        const QString& aTransacao, int aFabrica)
{
    pdv::db::Transaction tx(db_);
    const int codigo = db_.scalar(QStringLiteral("select coalesce(max(CODIGO), 0) + 1 from ACERTA_ESTOQUE")).toInt();
    // The signature has aQtd_A before aQtd_F while the column list has QTD_F first; the named
    // parameters keep each value with its column, so take care when reordering either.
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
