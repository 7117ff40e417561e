#pragma once
// TfrmImportar ("Menu Importação"): the lists of stored documents a counter
// sale can bring in, one page each (the page is chosen by the import menu of
// the sale screen, never by the operator), with the number and period filter
// and the import keys. The rules live in TImportacao.
#include "pedidos/Importacao.h"
#include "platform/ui/Form.h"

#include <memory>

class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class QLabel;

namespace pdv::pedidos {

class ModeloLista;

class TfrmImportar : public pdv::ui::Form {
public:
    TfrmImportar(pdv::core::TDados& dados, pdv::backoffice::TDMEstoque& estoque, pdv::sale::TVenda& venda,
                 QWidget* owner = nullptr);
    ~TfrmImportar() override;

    TImportacao& importacao() { return imp_; }
    // The page shown (0 order, 1 budget, 2 service order, 3 web order, 4 pre-sale).
    void selecionaPagina(int pagina);
    int pagina() const;

    void FormCreate();
    void FormShow();
    void btnFiltrarClick();
    void PageControl1Change();
    void btnPedidoClick();
    void btnOrcamentoClick();
    void btnOSClick();
    void btnPedidoWebClick();
    void btnPreVendaClick();
    bool FormKeyDown(int tecla);
    // The number of rows a page's list holds (tests and the import keys).
    int linhas(Documento tipo) const;
    // Selects a row of a page's list.
    void selecionaLinha(Documento tipo, int linha);

    QLineEdit *edtNumero, *maskInicio, *maskFim;
    QPushButton* btnFiltrar;
    QStackedWidget* PageControl1;
    QTableView *DBGridEh1, *DBGrid1, *DBGrid3, *DBGrid4, *DBGrid2;
    QPushButton *btnPedido, *btnOrcamento, *btnOS, *btnPedidoWeb, *btnPreVenda;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    QTableView* grade(Documento tipo) const;
    ModeloLista* modelo(Documento tipo) const;
    void importa(Documento tipo);
    void mostra(const ResultadoImportacao& r);

    pdv::core::TDados& dados_;
    TImportacao imp_;
    std::vector<ModeloLista*> modelos_;
};

}  // namespace pdv::pedidos
