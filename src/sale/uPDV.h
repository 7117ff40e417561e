#pragma once
// TFrmPDV: the checkout's main window. The form routes keys and draws; item
// entry, the sale record and the till live in the plain classes beside it
// (ItemEntry, TBuscaProduto, TVenda, TItensVenda, AberturaCaixa).
#include "sale/ConfigVenda.h"
#include "sale/Fechamento.h"
#include "sale/ItemEntry.h"
#include "sale/ItensVenda.h"
#include "sale/Produto.h"

#include "sale/BalancaPDV.h"
#include "sale/DialogosVenda.h"
#include "sale/IndicePesquisa.h"
#include "sale/Delivery.h"
#include "sale/Mesas.h"
#include "sale/Tickets.h"
#include "sale/ServicosTela.h"

#include <QPixmap>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QAction;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QTimer;
class QFrame;
class QGroupBox;

namespace pdv {
class TKitBAL;
}
namespace pdv::core {
class TDados;
}
namespace pdv::backoffice {
class TDMEstoque;
}

namespace pdv::sale {

class TBuscaProduto;
class TVenda;
class TItensVenda;

class TFrmPDV : public QWidget {
public:
    // servicos: what the screen calls of the rest of the program.
    TFrmPDV(pdv::core::TDados& dados, pdv::backoffice::TDMEstoque& estoque, AbreFechamento abreFechamento = {},
            QWidget* parent = nullptr, ServicosTelaVenda servicos = {});
    ~TFrmPDV() override;

    // The closing form of the finishing key, handed in at start-up.
    AbreFechamento abreFechamento;

    // Handlers (named after the component and event they serve).
    void FormShow();
    void habilitacampos(bool habilita);
    void MostraCaixa();
    void MostraTotais();
    void AtualizaGradeItens();
    void EdtProdutoPKeyPress();  // Enter in the product field
    void EdtProdutoPChange(const QString& texto);
    void edtPrecoPExit();
    void btnCaixaClick();
    void ChamaAberturaCaixa();
    void EncerraCaixa();
    void btnSangriaClick();
    void btnResumoClick();
    void SuprimentoClick();  // the options menu's "Suprimento"
    void btnFinalizaClick();
    void btnCancVendaClick();
    void btnDelItemClick();
    void Timer1Timer();
    void TimerInatividadeTimer();
    void BloqueiaPorInatividade();
    unsigned SegundosInativo() const;
    void PosicionaFoco(const QString& dica = {});
    // The scale (weighed products and the F10 weighing).
    void ConfiguraBalanca();
    // Quantity typed before "*" and the code (0 when none); true when the
    // quantity edit of the active tab now holds the product's weight.
    bool LePesoProduto(Currency quantidade);
    void KitBAL1LePeso(const std::string& resposta, double peso);
    void BtnSuprimentoClick();
    // Dialog commands of the screen.
    void btnVendedorClick();
    void btnConsCliForClick();
    void actBuscaExecute();
    // Ctrl+C and "Cad. Clientes": the people register (quick registration in delivery).
    void actClienteExecute();
    // Ctrl+R and "Ctrl + R | Receber": the receivables of the open till.
    void actReceberExecute();
    void btnAvancadaClick();
    void btnImportarClick();
    void btnRemoveProdutoClick();
    void btnDescontoClick();
    void btnReimprimirClick();
    // Ctrl+T and its menu entry: the acquirer's administrative function.
    void btnTefClick();
    void actAbrirExecute();
    // "Cad. Produto": a new product in the back-office register; the item
    // grid's double click: the register on the item's product.
    void SpeedButton8Click();
    void DBGridPDblClick();
    // Notice of an NFC-e issued for the open sale ("CANCELA VENDA" or
    // "EXCLUIR ITEM"), empty when none.
    QString VerificaNFCeEmitida(const QString& finalidade);
    // Grade and serial of a product being entered: false when the entry
    // stops (Esc with the grade required by stock blocking is left to the
    // item checks; an unknown serial stops here).
    void SelecionaGrade(int produto);
    void AplicaPrecoGrade(Currency quantidade);
    bool InformaSerial(int produto);
    // The product picture of the counter field's text.
    void BuscaFotoProduto(const QString& texto);
    void MostraFotoProduto(bool esconde);
    // What the picture area shows now.
    ImagemMostrada imagemMostrada() const { return imagemMostrada_; }
    // Restaurant tables and comandas (the "Mesas" tab).
    void AtualizaMesas();
    void DBCtrlGrid1PaintPanel();
    void ImgOcupadoClick(int mesa);
    void imgLivreDblClick(int mesa);
    void btnAbrirMesaClick();
    void btnAtualizaMesaClick();
    void TravaPainelMesa();
    void btnTransferirMesaClick();
    void btnFecharMesaClick();
    void Timer_MesasTimer();
    // Tickets (Ctrl+E item, Ctrl+S order).
    void btnImprimeItemClick();
    void btnImprimirPedidosClick();
    // Delivery orders by the customer's mobile number.
    // The tables and delivery product fields: the grid of matching
    // products while the operator types a description (a code typed with
    // digits is looked up on Enter only); Up and Down move it, Enter or a
    // double click on it chooses, Esc closes it.
    void edtProdutoRChange(const QString& texto);
    void edtProdutoDChange(const QString& texto);
    void DBGridBuscaPDblClick();
    // Matching descriptions for those grids, the counter's search through
    // the detailed search's index when searching by part.
    std::vector<Produto> BuscaProdutoDescricaoAba(const QString& texto);
    void edtFoneChange();
    void edtFoneExit();
    void PesquisaFone();
    void AbrePedidoCliente();
    void CadastroRapidoCliente(int cliente);
    void btnEntregadorClick();
    void GravaEntregador(int entregador);
    // The delivery order's notes as typed on "Observações", written to the
    // order when the memo is left, the page changes, Ctrl+S or F7.
    void GravaObservacoes();
    // The tiles' page (0 the first) and the page shown.
    void PaginaMesas(int pagina);
    int paginaMesas() const { return paginaMesas_; }
    int mesaAtual() const { return mesaAtual_; }

    int FGrade = 0;
    QString vSerie = QStringLiteral("0");
    QPixmap FImagemPadrao;


    TVenda& venda() { return *venda_; }
    pdv::core::TDados& dados() { return dados_; }
    // The detailed search's description index, kept while the screen lives
    // so each F4 starts from it.
    IndicePesquisa& indicePesquisa();
    TItensVenda& itens() { return *itens_; }
    const ConfigVenda& config() const { return config_; }
    bool CaixaAberto = false;
    // The screen's waits around a weighing (milliseconds): they keep the
    // screen painted; tests hand in one that returns at once.
    std::function<void(int)> Espera;
    std::unique_ptr<pdv::TKitBAL> KitBAL1;
    bool FModoSuprimento = false;
    double FPesoSuprimento = 0;

    // Components.
    QFrame *Panel2, *Panel1, *Panel7, *PanelPDV, *pn_prod, *Panel10;
    QLabel *lbl_StatusCaixa, *lblTempoOcioso, *lb_CodVenda, *lb_dth, *lb_cliente, *Image2;
    QPushButton *cxButton1, *cxButton2, *cxButton3, *btnConsCliFor;
    QMenu* PopupMenu_opcoes;
    QAction* acaoSuprimento;
    QTabWidget* PageControl2;
    QWidget *TabPDV, *tabRestaurante, *tabDelivery;
    QGroupBox* grpSelecaoP;
    QLineEdit *EdtProdutoP, *edtQtdP, *edtPrecoP;
    QLabel *lblTotalP, *lb_subtt, *lb_dec, *lb_adc, *lblTotalGeralP;
    QTableWidget *DBGridP, *DBGridBuscaP;
    QLineEdit *edtProdutoR, *edtQtdR, *edtPrecoR, *edtOBSR, *edtFone, *edtProdutoD, *EdtQtdD, *EdtPrecoD, *edtObsD;
    QWidget *DBCtrlGrid1, *PanelRestaurante, *pnDelivery;
    QFrame *Panel5, *pnEndereco;
    QLabel *lblMesa, *lblSituacaoMesa, *edtCliente, *lblEndereco, *lblEntregador, *lblGeral, *lblGeralD;
    // The item total of the tables and delivery entry rows.
    QLabel *lblTotalR, *lblTotalD;
    // Delivery's pages "Itens Pedido" and "Observações" (the order's notes).
    QTabWidget* pgDelivery;
    QPlainTextEdit* memoObservacoes;
    // The tiles' pages of 4 by 8 tables.
    QPushButton *btnPaginaAnteriorMesas, *btnProximaPaginaMesas;
    QLabel* lblPaginaMesas;
    QGroupBox *grpTelefone, *grpCliente;
    QTableWidget *DBGridR, *DBGridD, *DBGridClie, *DBGridBuscaR, *DBGridBuscaD;
    QTimer* Timer_Mesas;
    QAction* acaoEntregador;
    QStatusBar* dxStatusBar1;
    QLabel* painelStatus[5];
    QTimer *Timer1, *TimerInatividade;
    // Command entries: their shown/enabled flags gate the keys.
    QLabel *btnCaixa, *btnVendedor, *btnAvancada, *btnImportar, *btnCancVenda, *btnFinaliza, *btnResumo, *btnSangria,
        *BtnSuprimento, *btnRemoveProduto, *btnDelItem, *btnReceber, *btnBuscaPreco, *btnGaveta, *btnClientes,
        *btnReimprimir, *btnTef, *btnDesconto, *btnAtualizaMesa, *btnTransferirMesa, *btnImprimirPedidos,
        *btnImprimeItem, *btnAbrirMesa;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void montaTela();
    bool FormKeyDown(int key, Qt::KeyboardModifiers mods);
    void naoDisponivel(const QString& comando);
    void limpaEntrada();
    void mostraBusca(bool mostra);
    void preencheBusca();
    void preencheGradeBusca(QTableWidget* grade, QLineEdit* qtd);
    void mostraValores(const QString& entrada);
    void insereDaEntrada();
    // One pass of an Enter in the product field: the lookup, what the entry
    // inserts and (fast entry, nothing left to ask) the insertion, in one
    // transaction run again when it meets another terminal's change.
    // quantidade: the quantity field's text the pass starts from.
    struct PassoEntrada {
        bool achou = false;
        ItemDaEntrada item;
        std::optional<ResultadoItem> gravado;
    };
    PassoEntrada passoDaEntrada(const Entrada& e, const QString& quantidade, bool gradePedida, bool serialPedido);
    void mostraEntrada(const ItemDaEntrada& item);
    // The entry row's item (price and quantity as its fields hold them), or
    // the values given.
    ResultadoItem gravaEntrada();
    ResultadoItem gravaEntrada(Currency preco, Currency quantidade);
    void mostraResultado(const ResultadoItem& r);
    void acrescentaItem(const ResultadoItem& r);
    void preencheLinha(int linha, const ItemVenda& item);
    // The item grid's column widths: measured on the rows on screen after
    // the grid is refilled; widened to one row's texts as it comes in.
    void medeColunas();
    void alargaColunas(int linha);
    void mostraTotais(const TotaisVenda& t);
    bool ehDescendente(QObject* o) const;
    bool leBalanca();
    QLineEdit* qtdDaAba() const;
    QLineEdit* produtoDaAba() const;
    QTableWidget* gradeItensDaAba() const;
    QLabel* comando(const char* nome, const QString& legenda);
    void abreMovimentoCaixa(const QString& tipo);
    // The tables and delivery tabs (uPDV.Mesas.cpp).
    void montaAbaRestaurante();
    void montaAbaDelivery();
    bool teclaAbas(QObject* o, QKeyEvent* k);
    void buscaAba(const QString& texto, QLineEdit* qtd, QLineEdit* preco, QTableWidget* grade);
    void mostraValoresAba();
    void linhaBuscaAba(int linha);
    void entradaAba(QLineEdit* produto, QLineEdit* qtd, QLineEdit* preco, QLineEdit* obs);
    void mostraItensAba();
    void mostraClienteDelivery();
    void carregaMesa(int mesa);
    bool modoMesas() const;
    bool modoDelivery() const;
    // After F7 or F6 in the tables and delivery modes: no sale stays loaded
    // (other tables and customers keep their own open sales).
    void encerraVendaAba(bool liberaMesa);

    pdv::core::TDados& dados_;
    ServicosTelaVenda servicos_;
    pdv::backoffice::TDMEstoque& estoque_;
    ConfigVenda config_;
    std::unique_ptr<TBuscaProduto> busca_;
    std::unique_ptr<TVenda> venda_;
    std::unique_ptr<TItensVenda> itens_;
    std::vector<Produto> lista_;  // the product list the last lookup left
    int atual_ = -1;              // its current row
    bool ehCaixaRapido_ = false;
    bool inserindo_ = false;
    bool mostrado_ = false;
    bool confirmouSaida_ = false;
    bool caixaEncerrado_ = false;
    QElapsedTimer ultimaEntrada_;
    // While set, keys reaching the screen are dropped: they were pressed
    // while a closing was being finished, not for the next sale. Until the
    // timer expires, so is F10 (pressed again there, it is "Doce KG"
    // here).
    bool descartaTeclas_ = false;
    QDeadlineTimer descartaTeclasAte_;
    ConfigBalanca balanca_;
    std::optional<Currency> pesoLido_;  // weight the last reading put in the quantity
    ImagemMostrada imagemMostrada_ = ImagemMostrada::Vazia;
    QByteArray fotoAtual_;
    QPixmap fundo_;
    // The picture area's pixmap as last scaled, and what it was scaled from.
    struct Escalada {
        qint64 origem = 0;
        QSize area;
        QPixmap imagem;
    } escalada_;
    QString fundoNome_;
    bool fundoDisponivel();
    bool exibeFoto_ = true;
    QString telaFundo_;
    std::unique_ptr<TMesas> mesas_;
    std::unique_ptr<IndicePesquisa> indicePesquisa_;
    std::unique_ptr<TDelivery> delivery_;
    std::unique_ptr<TImpressaoTickets> tickets_;
    int mesaAtual_ = 0;
    std::vector<std::pair<int, QString>> mesasTiles_;  // the tiles' table and state
    std::vector<int> tilesMostrados_;                   // the tables the tiles were built for
    std::vector<ClienteFone> clientesFone_;
    std::optional<Produto> produtoAba_;
    bool escolhidoAba_ = false;  // the tab's field holds a row chosen from its search grid
    int paginaMesas_ = 0;
    bool observacoesAlteradas_ = false;
    int memoVenda_ = 0;  // the order whose notes the memo shows
    // Grade, serial and weight of the tab's product once found; false when
    // the entry stops (serial refused, no weight read).
    bool dialogosProdutoAba(QLineEdit* qtd);
    void totalItemAba(QLineEdit* qtd, QLineEdit* preco);
};

}  // namespace pdv::sale
