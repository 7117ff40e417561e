#pragma once
// Items of a sale whose product lacks fiscal stock (PRODUTO.QTD_FISCAL below
// the item's quantity) and the dialog that gives them a substitute product
// with fiscal stock for the NFC-e. The substitute goes only into the item's
// VENDAS_DETALHE.ID_PRODUTO_SIMILAR, which the fiscal record reads in place
// of the product; the sale keeps its real product. The dialog answers the
// fiscal issue whether substitutes were set (it then also prints the
// non-fiscal DAV receipt with the real items).
#include "platform/money/currency.h"
#include "platform/ui/Form.h"

#include <QString>
#include <vector>

class QKeyEvent;
class QPushButton;
class QTableWidget;

namespace pdv::core {
class TDados;
}

namespace pdv::closing {

struct ItemSemEstoqueFiscal {
    int CODIGO = 0;  // VENDAS_DETALHE key
    int ITEM = 0;
    int ID_PRODUTO = 0;
    QString DESCRICAO;
    pdv::Currency QTD, QTD_FISCAL, PRECO, TOTAL;
};

// The sale's items whose product has less fiscal stock than the item's
// quantity, by ITEM. A product whose fiscal stock was never set has none.
std::vector<ItemSemEstoqueFiscal> ItensSemEstoqueFiscal(pdv::core::TDados& dados, int venda);
// True when at least one item of the sale is in that list.
bool TemEstoqueFiscalInsuficiente(pdv::core::TDados& dados, int venda);
// Keys of the products that can stand in for another on the NFC-e: fiscal
// stock above 1 (not compared with the item's quantity), by key.
std::vector<int> ProdutosComEstoqueFiscal(pdv::core::TDados& dados);

// Gives item `codigoItem` (VENDAS_DETALHE.CODIGO) the first product of
// ProdutosComEstoqueFiscal as its substitute, in a transaction of its own,
// Every item gets that same first product: the list is read again from its
// start for each item, so walking it in step with the items would change
// nothing. No such product: "Não existem produtos com Estoque Fiscal!" is
// raised; any other failure is raised with its message.
void TrocaProdutoFiscal(pdv::core::TDados& dados, int codigoItem);

// Every listed item in order. A failure stops at that item: the items before
// it keep their substitute.
void CorrigeProdutosFiscais(pdv::core::TDados& dados, const std::vector<ItemSemEstoqueFiscal>& itens);

class TfrmEstoque_FI_Insuficiente : public pdv::ui::Form {
public:
    explicit TfrmEstoque_FI_Insuficiente(pdv::core::TDados& dados, QWidget* owner = nullptr);

    // Opens the item list for the sale and fills the grid; false when empty.
    bool AbreItens(int venda);

    std::vector<ItemSemEstoqueFiscal> qryItem;
    QTableWidget* DBGrid1;
    QPushButton* btnCorrigir;

    // "Corrigir Produtos": substitutes for every listed item, then
    // "Produtos alterados com sucesso!" and the dialog closes. A failure is
    // shown and the dialog stays open.
    void btnCorrigirClick();
    bool substituiu = false;  // the last "Corrigir Produtos" gave every item its substitute

protected:
    // F5 runs "Corrigir Produtos"; Escape closes without changes.
    void keyPressEvent(QKeyEvent* e) override;

private:
    void TrocaProdutoFiscal(int codigoItem);
    pdv::core::TDados& dados_;
};

// Shows the dialog modally (through the modal layer) with the sale's items
// lacking fiscal stock, when there is any. True when every listed item got
// its substitute: the dialog's answer to the fiscal issue.
bool MostraEstoqueFiscalInsuficiente(pdv::core::TDados& dados, int venda, QWidget* parent = nullptr);

}  // namespace pdv::closing
