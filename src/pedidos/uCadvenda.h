#pragma once
// TfrmCadvenda ("Lançamento de Pedido de Venda"): the order entry screen.
// The customer, the seller, the header's discount and surcharge, the entry
// line (product field with its quantity prefix, quantity, price, line
// total), the product list, the lines of the order; F2 saves the order,
// F3 finishes it through the closing form. The rules live in TPedidoVenda.
#include "pedidos/PedidoVenda.h"
#include "platform/ui/Form.h"
#include "backoffice/ServicosRetaguarda.h"

#include <functional>

class QComboBox;
class QModelIndex;
class QStyleOptionViewItem;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTableView;
class QWidget;

namespace pdv::closing {
struct ServicosFechamento;
}

namespace pdv::pedidos {

class TfrmCadvenda : public pdv::ui::Form {
public:
    using FechamentoPedido = std::function<bool(pdv::core::TDados&, int venda, const QString& nome, QWidget* parent)>;

    // retaguarda: handed to the product and people registers it opens;
    // fechamento: the closing form on the order with the start-up's closing
    // services (empty: the closing form without them).
    TfrmCadvenda(pdv::core::TDados& dados, pdv::backoffice::TDMEstoque& estoque, QWidget* owner = nullptr,
                 pdv::backoffice::ServicosRetaguarda retaguarda = {}, FechamentoPedido fechamento = {});
    ~TfrmCadvenda() override;

    TPedidoVenda& pedido() { return pedido_; }

    // Opens the closing form on the order; true when the sale was concluded.
    FechamentoPedido abreFechamento;
    // The product and people registers (F6, F7), wired at start-up.
    std::function<void(QWidget*)> abreCadProduto, abreCadPessoa;

    // False when the screen cannot work (no terminal row, till left closed):
    // the caller does not show it.
    bool FormShow();
    void cxGravarClick();
    void cxFinalizarClick();
    void cxProdutosClick();
    void cxPessoasClick();
    void cxSairClick();
    // "Deseja Sair da Tela?": true when the screen may close.
    bool FormClose();
    bool FormKeyDown(int tecla);

    void dbeClienteChange(const QString& texto);
    void pnPessoaExit();
    void edtDescontoPercentualExit();
    void edtDescontoValorExit();
    void edtAcrescimoPercentualExit();
    void edtAcrescimoValorExit();

    void EdtProdutoPChange(const QString& texto);
    void EdtProdutoPKeyPress();  // Enter
    void DBGridBuscaPDblClick();
    void edtQtdPExit();
    void edtPrecoPExit();  // runs the insert
    // Del on the lines (after "Deseja Excluir Produto?").
    void ExcluiItemSelecionado();
    // A line's quantity or price typed in the grid.
    void EditaItem(int linha, Currency quantidade, Currency preco);
    // The grid's editor left a quantity or price cell: the row's two
    // values go to EditaItem (a text that is not a number puts the row back).
    void qryItemBeforePost(int linha);
    // The lines' look: alternating rows, the selected one bold on light green.
    void DBGridPDrawColumnCell(QStyleOptionViewItem& opcao, const QModelIndex& indice) const;
    // Everything read again: header, customer, lines.
    void AtualizaTela();
    void LimpaEntrada();

    QTabWidget* PageControl1;
    QWidget *tsItens, *tsObservacoes, *pnPessoa;
    QLineEdit *dbeCliente, *edtDescontoPercentual, *edtDescontoValor, *edtAcrescimoPercentual, *edtAcrescimoValor;
    QLineEdit *EdtProdutoP, *edtQtdP, *edtPrecoP;
    QLabel *lblTotalP, *lblSubtotal, *lblTotal, *lblCliente;
    // The header's display-only data (customer, company, price table,
    // delivery person).
    QLabel *lblDocumento, *lblEndereco, *lblCidade, *lblUF, *lblCEP, *lblFone, *lblEmpresa, *lblTabela, *lblEntregador;
    QTableView* DBGridPessooa;
    QComboBox* DBLookupComboboxEh1;
    QTableWidget *DBGridBuscaP, *DBGridP;
    QPlainTextEdit* mmObservacoes;
    QPushButton *cxGravar, *cxFinalizar, *cxProdutos, *cxPessoas, *cxSair;

    // The product list as last searched; the current product is its row.
    std::vector<pdv::sale::Produto> produtos;
    int produtoAtual = -1;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    const pdv::sale::Produto* atual() const;
    void mostraProdutos();
    bool mostraPreco();  // false (and the error shown) when the line total cannot be counted
    void lerCabecalhoDaTela(CabecalhoPedido& c) const;
    void mostraCabecalho(const CabecalhoPedido& c);
    void saiCabecalho(void (*regra)(CabecalhoPedido&));
    void mostraExibicao(const TPedidoVenda::Exibicao& e);
    // One row of the lines' grid, its cells reused when they exist.
    void mostraItem(int linha, const pdv::sale::ItemVenda& i);
    int linhaDoItem(int codigoItem) const;
    bool preenchendo_ = false;

    pdv::core::TDados& dados_;
    TPedidoVenda pedido_;
    bool buscaViva_ = true;
    bool fechando_ = false;
    pdv::ui::GradeDataset* pessoas_ = nullptr;
    pdv::backoffice::ServicosRetaguarda retaguarda_;
};

// The closing form on an order, with the closing's services; true when the
// sale was concluded.
bool AbreFechamentoPedido(pdv::core::TDados& d, int venda, const QString& nome, QWidget* parent,
                          const pdv::closing::ServicosFechamento& servicos);

}  // namespace pdv::pedidos
