#pragma once
// The closing form of a sale ("Forma de Pagamento"): the payment page with
// customer, price table, discount, surcharge, the payment grid with its
// shortcut letters, remaining amount and change; F10 concludes and the
// finishing page offers the ways to end the sale. The rules live in
// TFechamento; this form only shows them and routes the keys.
#include "closing/Fechamento.h"
#include "platform/report/Relatorio.h"
#include "platform/ui/Form.h"

#include <QDateTime>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QProgressBar;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTableWidget;
class QWidget;

namespace pdv::closing {

class TfrmFechaVenda : public pdv::ui::Form {
public:
    // `servicos`: card, PIX and fiscal issue as handed in at start-up.
    TfrmFechaVenda(pdv::core::TDados& dados, int codigoVenda, QWidget* owner = nullptr,
                   ServicosFechamento servicos = {});
    ~TfrmFechaVenda() override;

    TFechamento& fechamento() { return *f_; }

    QString vTelaPEDIDO;
    QString vPessoa;
    bool vFinalizou = false;

    void FormCreate();
    void FormShow();
    void btnConcluirClick();
    void cxFinalizarClick();
    void cxPedidoClick();
    void cxTransmitirClick();
    void cxButton1Click();  // Esc / Cancelar
    // PopupMenu1: "Imprimir Pedido" prints the order, then asks whether to
    // finish it; "Finalizar Pedido" finishes.
    void Pedido1Click();
    void FinalizarPedido1Click();
    void atualizaTela();
    // The non-fiscal DAV receipt of the sale (see the free ImprimeDAV below);
    // chkEntrega adds the customer's address.
    void ImprimeDAV();
    // The product tickets, the payment summary and the order reports of the
    // sale (see the free functions of the same names below).
    void ImprimeTickets();
    QString ResumoPagamentos();
    void ImprimePedidoA4();
    void ImprimePedido80mm();
    QStringList Memo1;  // the last printout built

    QStackedWidget* paginas;
    QWidget *TabPrecoNormal, *TabFinaliza;
    QWidget *pnPessoa, *pnTabPreco, *pnSubtotal, *PnDesconto, *pnACrescimo, *PnTotal, *PnDivisao, *pngeral, *pnEndereco;
    QLineEdit* DBEdit27;
    QListWidget* DBGridPes;
    QComboBox* DBLookupComboBox4;
    QLineEdit *SUBTOTAL, *edtPercenutal, *edtDesconto, *edtPercentualAcrescimo, *edtAcrescimo, *TOTAL;
    QTableWidget* JVDBGrid1;
    QSpinBox* JvSpinEdit1;
    QLineEdit *cxMaskEditPorPessoa, *edtVlRestante, *edtTroco, *DBEdit5;
    QPlainTextEdit* DBMemo1;
    QPushButton *btnConcluir, *btnCancelar, *cxFinalizar, *cxPedido, *cxTransmitir;
    QLabel *lblTroco, *lblVenda;
    QCheckBox* chkEntrega;
    QProgressBar* ProgressBar1;  // hidden until the sale is finished on the page
    int pausaProgressoMs = 200;  // pause after each step the bar shows
    QMenu* PopupMenu1;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void reject() override;
    void showEvent(QShowEvent* e) override;

private:
    void carregaGrade();
    void gradeEditada(int linha, int coluna);
    void enterNaGrade();
    void teclaDeAtalho(QChar letra);
    void buscaClientes(const QString& texto);
    void pnPessoaExit();
    void mostraTabelaDoCliente();
    void fim();
    // One step of ProgressBar1; the pause is skipped while an order prints.
    void progresso(int valor, bool pausa = true);
    bool ClicouPedido = false;
    std::unique_ptr<TFechamento> f_;
    pdv::core::TDados& dados_;
    bool carregando_ = false, mostrou_ = false;
    // A message about a value cell is on its way (it is shown once the
    // cell's editor has closed).
    bool avisoValorPendente_ = false;
};

// The DAV receipt (documento auxiliar de venda) of a sale in the receipt
// printer's tag language.
struct OpcoesDAV {
    bool entrega = false;  // a delivery: the customer's document and address too
    QDateTime agora = QDateTime::currentDateTime();
    QChar decimal = QLatin1Char(',');  // the decimal separator of the amounts
    // The page printer of the order reports, before anything is sent (tests
    // turn it into a PDF file).
    std::function<void(QPrinter&)> configurarImpressora;
    // The start-up's receipt printer; null: one made for the printout.
    pdv::peripherals::TDMImpressao* impressora = nullptr;
};
QStringList LinhasDAV(pdv::core::TDados& dados, int venda, const OpcoesDAV& op = {});
// Builds the DAV receipt, saves it to "caixa.txt" beside the executable
// (replacing it) and prints it with the logo on the terminal's receipt
// printer; "Erro ao imprimir!" when the printer cannot be used (the file
// stays). Returns the lines.
QStringList ImprimeDAV(pdv::core::TDados& dados, int venda, const OpcoesDAV& op = {}, QWidget* parent = nullptr);
// The order key's printout by the terminal's printer kind (TIPOIMPRESSORA):
// '2' (ESC/POS roll) prints the DAV receipt NVIAS times and, when NVIAS is 1
// and the company offers a second copy (SEGUNDA_VIA_NFCE), one more on the
// operator's Yes, then the product tickets; '1' prints the A4 order report
// and '3' the 80 mm one. Returns the DAV copies sent to the printer (each
// failure shows "Erro ao imprimir!").
int ImprimePedido(pdv::core::TDados& dados, int venda, const OpcoesDAV& op = {}, QWidget* parent = nullptr);

// "|" and, for each payment line above zero, "<form>:<value>|":
// "|DINHEIRO:10.00|DEBITO:5.50|" with a decimal point.
QString ResumoPagamentos(pdv::core::TDados& dados, int venda, QChar decimal = QLatin1Char(','));
// Before an order report: the sale's VENDAS_MASTER.FORMA_PAGAMENTO gets the
// code (FORMA_PAGAMENTO.CODIGO) of its largest payment line above zero, the
// first one on a tie; null when it has none. The column is an integer: the
// summary text itself reaches the report as "FFPG". Returns the code.
int GravaFormaPagamento(pdv::core::TDados& dados, int venda);
// One ticket per whole unit of each item whose product has IMPRIME_TICKET
// 'S' (a fractional quantity gives its whole part, at least one), each
// saved to "ticket.txt" beside the executable and printed without the logo
// on the terminal's printer; nothing is said when the printer is off.
// Returns every ticket's lines, in order.
std::vector<QStringList> ImprimeTickets(pdv::core::TDados& dados, int venda, const OpcoesDAV& op = {});
// The order reports' row sets ("frxDBPV", "frxDBItens", "frxDBEmpresa",
// "frxDBCliente") and variables "FPG" and "FFPG".
pdv::report::Dados DadosPedidoVenda(pdv::core::TDados& dados, int venda, QChar decimal = QLatin1Char(','));
// "RelPedidoVendaEntrega.fr3" for a delivery, else "RelPedidoVenda.fr3",
// in the preview.
void ImprimePedidoA4(pdv::core::TDados& dados, int venda, const OpcoesDAV& op = {});
// "RelPedidoVendaEntrega.fr3" for a delivery, else "RelPedidoVenda80mm.fr3",
// at 78.5 mm: the preview when the terminal's IMPRIME_PREVIEW is 'S',
// else straight to the printer IMPRESSORA_FORTESREPORT (none named: "Nenhuma
// impressora configurada. Verifique as configurações do terminal.").
void ImprimePedido80mm(pdv::core::TDados& dados, int venda, const OpcoesDAV& op = {}, QWidget* parent = nullptr);

// The opening contract of the sale screen's F7: shows the form modally for
// the sale, with the closing's services, and returns vFinalizou.
bool AbreFechamentoVenda(pdv::core::TDados& dados, int codigoVenda, QWidget* parent,
                         const ServicosFechamento& servicos = {});

}  // namespace pdv::closing
