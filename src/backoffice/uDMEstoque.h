#pragma once
// TDMEstoque: the one place that changes product stock. Real stock is
// PRODUTO.QTD_ATUAL, fiscal stock PRODUTO.QTD_FISCAL; variants keep theirs in
// PRODUTO_GRADE and composition products move their components. Every
// statement is a relative update committed at once, so two terminals selling
// the same product never overwrite each other.
//
// Letters are compared exactly: movement "E" (in) or "S" (out), kind "R"
// (real) or "F" (fiscal); any other letter moves nothing.
//
// The bulk operations (a purchase, a return, a service order, a fiscal
// document) move all their rows in one transaction: a row that fails leaves
// none of the document's rows moved. Inside a caller's transaction they join
// it and are undone with it.
#include "platform/money/currency.h"

#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace pdv::db {
class Connection;
}

namespace pdv::backoffice {

class TDMEstoque {
public:
    // empresaAtual: key of the company the terminal works for (the logged
    // company of the main data module); its EXIBE_ESTOQUE_FISCAL decides
    // whether a purchase also moves fiscal stock. Without it, purchases move
    // real stock only.
    explicit TDMEstoque(pdv::db::Connection& db, std::function<int()> empresaAtual = {})
        : db_(db), empresaAtual_(std::move(empresaAtual))
    {
    }

    // Moves one product by aQuantidade - aQuantidade_Anterior. A composition
    // product or a service does not move; a negative change throws
    // "Saldo do estoque não pode ser negativo !" before anything is written.
    void AtualizaEstoque(int aProduto, Currency aQuantidade, Currency aQuantidade_Anterior, const QString& aMovimento,
                         const QString& aTipo);
    // The same move for a product the caller read in its open transaction
    // and knows to be no composition (an item rung up at the till): no read
    // of the product again. A service still does not move.
    void MoveEstoqueProduto(int aProduto, Currency aMudanca, const QString& aMovimento, const QString& aTipo);
    // Moves the variant row aGrade by aQuantidade; a price above 0 also sets
    // its PRECO. Key 0 (no variant) changes nothing.
    void AtualizaGrade(int aProduto, int aGrade, Currency aQuantidade, const QString& aMovimento, Currency aPreco);
    // For a composition product: each component moves by its QUANTIDADE
    // times the quantities given (one level deep).
    void AtualizaComposicao(int aProduto, Currency aQuantidade, Currency aQuantidade_Anterior,
                            const QString& aMovimento, const QString& aTipo);
    // AtualizaComposicao in two steps, for the item at the till that reads
    // the components once for its checks and moves them at the end of the
    // same transaction: the moves (component, change; a component listed
    // twice counts both rows) in one read, then all in one statement.
    std::vector<std::pair<int, Currency>> MudancasComposicao(int aProduto, Currency aQuantidade,
                                                             Currency aQuantidade_Anterior);
    void MoveComponentes(const std::vector<std::pair<int, Currency>>& aMudancas, const QString& aMovimento,
                         const QString& aTipo);
    // Fiscal movement of every item of a fiscal document ("NFCE" or "NFE"),
    // only when aFiscal is "S".
    void AtualizaEstoqueFiscal(const QString& aTabela, int aCodigo, const QString& aMovimento, const QString& aFiscal);
    // Real movement of the items of a fiscal document that belongs to no
    // sale (Fk_venda 0 or less); only items with GERA_ES "S" move.
    void AtualizaEstoqueReal(const QString& aTabela, int aCodigo, const QString& aMovimento, int Fk_venda);
    // One stock adjustment record (moves no stock column itself).
    void InsereProdutoFabricado(int aProduto, const QString& aSituacao, Currency aQtd_A, Currency aQtd_F,
                                const QString& aTransacao, int aFabrica);

    // Purchases (COMPRA_ITENS rows with QTD above 0): enter or take out
    // again. With aFiscal "S" and the company keeping fiscal stock, each item
    // moves its fiscal stock first, then its real stock.
    void AddEstoqueCompra(int aCompra, const QString& aFiscal);
    void RemoveEstoqueCompra(int aCompra, const QString& aFiscal);
    // Purchase variant rows (COMPRA_GRADE, QTD above 0): the entry also sets
    // the variant's price to the purchase price when that is above 0.
    void AddEstoqueGRadeCompra(int aCompra);
    void RemoveEstoqueGRadeCompra(int aCompra);
    // Deletes the purchase's / the return's variant rows left with quantity 0.
    void ApagaCompra_GRade(int aCompra);
    void ApagaDevolucao_GRade(int aDevolucao);
    // Return to the supplier (aCompra: key of the return header): its items
    // with QTD_DEVOLVIDA above 0 leave real stock, with their components.
    void EstoqueDevCompra(int aCompra);
    void EstoqueGRadeDevCompra(int aDevolucao);
    // Service order aDevolucao: its variant items move by Operacao; a
    // cancelled order puts every item back into real stock, with components.
    void EstoqueGradeOS(int aDevolucao, const QString& Operacao);
    void CancelaOS(int aDevolucao);

private:
    struct Linha {
        int produto = 0;
        int grade = 0;
        Currency qtd;
        Currency preco;
        QString geraEs;
    };
    std::vector<Linha> linhas(const QString& sql, int chave);
    // The one transaction of a bulk operation. An update conflict with
    // another terminal surfaces as pdv::db::DbError (isLockConflict()); the
    // whole body can then be run again from a fresh transaction.
    template <class F>
    void emUmaTransacao(F&& corpo);
    void moveCompra(int aCompra, const QString& aFiscal, const QString& aMovimento);
    QString detalheFiscal(const QString& aTabela) const;

    pdv::db::Connection& db_;
    std::function<int()> empresaAtual_;
};

}  // namespace pdv::backoffice
