#pragma once
// The receivables browser: the company's instalments under a filter, marked
// for a batch, settled one by one or together, reversed, deleted, printed
// (carnê, bank slips, list, order) and sent to the dunning queue. Opened
// from the till (Ctrl+R) with the till's batch, or from the back office.
#include <QMap>
#include "platform/ui/Form.h"
#include "receivables/Receber.h"
#include "receivables/ServicosReceber.h"

#include <atomic>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTableView;
class QTableWidget;
class QTabWidget;

namespace pdv::receivables {

class ModeloReceber;

class TfrmConsReceber : public pdv::ui::Form {
public:
    // origem: the till (with its open batch) or the back office, as the
    // opener says; the settlements and refunds are recorded there. servicos:
    // the printer and the collection module of the start-up.
    explicit TfrmConsReceber(pdv::core::TDados& dados, QWidget* owner = nullptr, const Origem& origem = {},
                             ServicosReceber servicos = {});
    ~TfrmConsReceber() override;

    // The till's opening: the browser works at the till, with the open till's batch.
    static void MostraDoCaixa(pdv::core::TDados& dados, QWidget* owner = nullptr, ServicosReceber servicos = {});
    const Origem& origem() const { return origem_; }
    // The start-up's printer and collection module the opener handed in.
    const ServicosReceber& servicos() const { return servicos_; }
    // The back office's browser: entry (F2), edit (F3) and the list (F4)
    // shown, every receipt reversible.
    static void MostraRetaguarda(pdv::core::TDados& dados, QWidget* owner = nullptr, ServicosReceber servicos = {});
    // The sale screen's options menu entry: the back office's browser for a
    // user with the right to view this screen (the screen permissions of
    // the group "frmConsReceber"), a supervisor, or after a supervisor's
    // release; anyone else works the receivables as at the till.
    static void MostraDoMenu(pdv::core::TDados& dados, QWidget* owner = nullptr, ServicosReceber servicos = {});

    void FormShow();
    // Refresh: the filter's snapshot is taken here, the statement composed
    // on a worker and the list replaced when it comes back.
    void Filtrar();
    // Waits (running the event loop) until the newest refresh is on screen.
    bool AguardaLista(int milissegundos = 10000);
    void EscolheColuna(int coluna);
    void DBGrid1CellClick(int linha);
    void chkTodosClick();
    void cbClienteChange();
    void btnNovoClick();       // F2
    void btnAlterarClick();    // F3
    void btnImprimirClick();   // F4
    void btnAtualizarClick();  // F5
    void btnCarneClick();      // F6
    void btnBoletoClick();     // F7
    void btnBaixarClick();     // F8
    void btnLoteClick();       // F9
    void btnCobrancaClick();   // F10
    void btnEstornarClick();   // F11
    void ExcluirConta();       // Delete on the list
    void btnCarneVisualizarClick();
    void btnCarneBobinaClick();
    void btnPedidoVisualizarClick();
    void btnPedidoBobinaClick();
    bool TeclaPressionada(int key, Qt::KeyboardModifiers mods);

    // The current row of the list (nullptr when none).
    const LinhaReceber* Atual() const;
    int linhaAtual() const;
    void posiciona(int codigo);
    // The rows read so far (the list is read a page at a time as it scrolls).
    const std::vector<LinhaReceber>& Linhas() const;
    FiltroReceber Filtro() const;

    QLabel* lblLocalizar;
    QLineEdit* edtLocalizar;
    QComboBox* cbCliente;
    QLineEdit *edtDataIni, *edtDataFim;
    QCheckBox* chkPeriodo;
    QPushButton* btnFiltrarPeriodo;
    QTabBar* tabSituacao;
    QTabBar* tabTipo;
    QTabWidget* PageControl1;
    QTableView* DBGrid1;
    QTableWidget* gridRecebimentos;
    // The current receivable's fields on the "Desdobramentos de Parcelas"
    // page, read-only, by column name (CODIGO, RAZAO, DOC, ...).
    QMap<QString, QLineEdit*> camposDesdobramento;
    QTableWidget* gridProdutos;
    QCheckBox* chkTodos;
    QLabel *lblTotalReceber, *lblTotalRecebido;
    QPushButton *btnNovo, *btnAlterar, *btnImprimir, *btnAtualizar, *btnCarne, *btnBoleto, *btnBaixar, *btnLote,
        *btnCobranca, *btnEstornar, *btnFechar, *btnImprimirPedido;
    QGroupBox* pnCarne;
    QPushButton *btnCarneVisualizar, *btnCarneBobina, *btnCarneSair;
    QGroupBox* pnPedido;
    QCheckBox* chkEndereco;
    QPushButton *btnPedidoVisualizar, *btnPedidoBobina, *btnPedidoSair;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void aplicaLista(int pedido, const ConsultaReceber& c);
    void ajustaAbas();
    void mostraRecebimentos();
    void mostraProdutos();
    void carregaClientes();
    void mostraTotais();
    void reaplicaMarcas();
    bool posicionaNasLidas(int codigo);
    pdv::core::TDados& dados_;
    const Origem origem_;
    const ServicosReceber servicos_;
    ModeloReceber* modelo_;
    int coluna_ = 1;
    QString direcao_ = QStringLiteral(" ASC");
    int pedido_ = 0, aplicado_ = 0;
    bool pesquisaPorParte_ = false;
    std::shared_ptr<std::atomic<bool>> vivo_;
    std::vector<Recebimento> recebimentos_;
    TotaisReceber totais_;  // of the whole list, not only the rows read
};

}  // namespace pdv::receivables
