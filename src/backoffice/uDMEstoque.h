#pragma once
// TDMEstoque: the one place that changes product stock. Real stock is
// PRODUTO.QTD_ATUAL, fiscal stock PRODUTO.QTD_FISCAL; variants keep theirs in
// PRODUTO_GRADE and composition products move their components. Every
// statement is a relative update committed at once, so two terminals selling
// the same product never overwrite each other.
//
// Letters are compared exactly: movement "E" (in) or "S" (out), kind "R"
// (real) or "F" (fiscal); any other letter moves nothing.
#include "platform/money/currency.h"

#include <QString>

namespace pdv::db {
class Connection;
}

namespace pdv::backoffice {

class TDMEstoque {
public:
    explicit TDMEstoque(pdv::db::Connection& db) : db_(db) {}

    // Moves one product by aQuantidade - aQuantidade_Anterior. A composition
    // product or a service does not move; a negative change throws
    // "Saldo do estoque não pode ser negativo !" before anything is written.
    void AtualizaEstoque(int aProduto, Currency aQuantidade, Currency aQuantidade_Anterior, const QString& aMovimento,
                         const QString& aTipo);
    // Moves the variant row aGrade by aQuantidade; a price above 0 also sets
    // its PRECO. Key 0 (no variant) changes nothing.
    void AtualizaGrade(int aProduto, int aGrade, Currency aQuantidade, const QString& aMovimento, Currency aPreco);
    // For a composition product: each component moves by its QUANTIDADE
    // times the quantities given (one level deep).
    void AtualizaComposicao(int aProduto, Currency aQuantidade, Currency aQuantidade_Anterior,
                            const QString& aMovimento, const QString& aTipo);
    // Fiscal movement of every item of a fiscal document ("NFCE" or "NFE"),
    // only when aFiscal is "S".
    void AtualizaEstoqueFiscal(const QString& aTabela, int aCodigo, const QString& aMovimento, const QString& aFiscal);
    // One stock adjustment record (moves no stock column itself).
    void InsereProdutoFabricado(int aProduto, const QString& aSituacao, Currency aQtd_A, Currency aQtd_F,
                                const QString& aTransacao, int aFabrica);

private:
    pdv::db::Connection& db_;
};

// The program-wide instance (created at start-up after the main data module).
extern TDMEstoque* DMEstoque;

}  // namespace pdv::backoffice
