/*
 * Runs the sale window: it builds the controls in code, keeps the till, sale and item grid on
 * screen in step with the database, and routes the operator's keys to the commands. One event
 * filter on the whole application receives the keys first; Enter on the product field goes through
 * EdtProdutoPKeyPress and passoDaEntrada to the item insertion, and mostraResultado then paints
 * the outcome. The products last found (lista_) and the chosen row (atual_, -1 for none) are
 * shared by the search, the entry and the insertion. dados_.FTIpoPDV holds the mode of the tab in
 * use and must change together with it. Commands keep their state in the labels of a hidden panel,
 * so showing or disabling a label is what switches its command on or off.
 */
#include "sale/uPDV.h"
#include "sale/uPDV.Montagem.h"

#include "backoffice/uCadPessoa.h"
#include "backoffice/uCadProduto.h"
#include "backoffice/uDMEstoque.h"
#include "core/Udados.Valores.h"
#include "core/Udados.h"
#include "core/schema/Schema.h"
#include "core/uMensagem.h"
#include "core/uMsgConfirmacao.h"
#include "core/SenhaUsuario.h"
#include "core/TefSeam.h"
#include "core/uSupervisor.h"
#include "peripherals/scale/KitBAL.h"
#include "platform/host/Host.h"
#include "platform/db/Retentativa.h"
#include "platform/db/Transaction.h"
#include "platform/db/Query.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/ui/Modal.h"
#include "receivables/uConsReceber.h"
#include "sale/AberturaCaixa.h"
#include "sale/BuscaProduto.h"
#include "sale/Fechamento.h"
#include "sale/ItemEntry.h"
#include "sale/ItensVenda.h"
#include "sale/Venda.h"
#include "sale/uAbreCaixa.h"
#include "sale/uDialogosPDV.h"
#include "sale/uResumoCaixa.h"
#include "sale/uSuprimento_Sangria.h"

#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QFontMetrics>
#include <QEventLoop>
#include <QThread>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

namespace pdv::sale {

namespace {

// How long after a closing the keys that reach the screen are still taken as
// meant for it (F10 pressed three times in a tenth of a second).
constexpr int kDescarteTeclasMs = 300;

// The key that concludes a closing: pressed again by a hurried hand, it is
// not meant for the next sale (here it weighs). Any other key right after
// the closing is: a scanner's code and its Enter among them.
bool teclaDoFechamento(const QKeyEvent* k)
{
    return k->key() == Qt::Key_F10;
}

// The selectors match the object names given while the screen is built, so renaming a control
// silently loses its style. Two sets of figures are repeated in code and must change together: the
// 20 pt of the entry fields, used in montaTela to reckon their minimum widths, and the title's 8
// px and 3 px, used by CaixaTitulada.
const char* kEstilo = R"(
#TFrmPDV { background: #eef1f5; }
#Panel2 { background: #1f3a5f; }
#Panel2 QLabel { color: white; font-size: 15pt; font-weight: bold; }
#Panel2 QPushButton { color: white; background: transparent; border: none; font-size: 14pt; padding: 4px 10px; }
#Panel1 { background: #ffffff; border-right: 1px solid #c8cfd8; }
#Panel1 QLabel { font-size: 11pt; }
#Panel1 QPushButton { text-align: left; padding: 6px; font-size: 10pt; }
QGroupBox { font-size: 9pt; color: #4a5568; border: 1px solid #c8cfd8; border-radius: 6px; margin-top: 14px; background: white; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }
#EdtProdutoP { font-size: 20pt; padding: 4px; border: 2px solid #2b6cb0; border-radius: 4px; }
#edtQtdP, #edtPrecoP { font-size: 20pt; padding: 4px; qproperty-alignment: AlignRight; }
#lblTotalP { font-size: 20pt; font-weight: bold; qproperty-alignment: 'AlignRight|AlignVCenter'; }
QTableWidget { font-size: 13pt; background: white; alternate-background-color: #f4f7fb; gridline-color: #e2e8f0; }
QHeaderView::section { background: #dfe6ee; color: #2c3e50; font-size: 10pt; font-weight: bold; padding: 4px; border: none; }
#lb_subtt, #lb_dec, #lb_adc { font-size: 18pt; qproperty-alignment: 'AlignRight|AlignVCenter'; }
#lblTotalGeralP { font-size: 30pt; font-weight: bold; color: #1a7f37; qproperty-alignment: 'AlignRight|AlignVCenter'; }
#dxStatusBar1 QLabel { font-size: 10pt; }
)";

using montagem::caixa;
using montagem::campo;

// The object name is read as Latin-1, and the style sheet finds the label by it. An empty text is
// fine for a label that is filled later, such as the idle time or the picture.
QLabel* rotulo(QWidget* pai, const char* nome, const QString& texto)
{
    auto* l = new QLabel(texto, pai);
    l->setObjectName(QString::fromLatin1(nome));
    return l;
}

// The side panel: 250 px wide where the screen has room, down to what its
// buttons need on a 1024-pixel screen.
class PainelLateral : public QFrame {
public:
    using QFrame::QFrame;
    // Overriding the hint alone leaves the minimum size to QFrame, so the layout prefers 250 px
    // but may go narrower. montaTela sets the same 250 as the maximum, which keeps the panel from
    // growing on a wide screen.
    QSize sizeHint() const override { return {250, QFrame::sizeHint().height()}; }
};

// Hides nothing of the shared builder: it calls it and then fixes the row height at 30 px, which
// the 13 pt grid font of kEstilo needs.
QTableWidget* grade(QWidget* pai, const char* nome, const QStringList& colunas)
{
    auto* t = montagem::grade(pai, nome, colunas);
    t->verticalHeader()->setDefaultSectionSize(30);
    return t;
}

// Writes one cell, creating its item the first time and reusing it afterwards. The alignment is
// set only at creation, so a column must keep the same `direita` on each call. The green of
// `verde` marks a promotion, and acrescentaItem reads that very colour back from the grid: change
// it in both places.
void celula(QTableWidget* t, int linha, int coluna, const QString& texto, bool direita = false, bool verde = false)
{
    // Rows are refreshed in place after every item: reuse the cells.
    if (auto* antigo = t->item(linha, coluna)) {
        // Setting an unchanged text would still notify the grid and repaint the cell, so equal
        // texts are skipped.
        if (antigo->text() != texto) antigo->setText(texto);
        // The colour is set both ways, because a row reused for another item may have been green
        // before.
        antigo->setForeground(verde ? QColor(0, 128, 0) : t->palette().text().color());
        return;
    }
    auto* it = new QTableWidgetItem(texto);
    if (direita) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (verde) it->setForeground(QColor(0, 128, 0));
    t->setItem(linha, coluna, it);
}

}  // namespace

// Makes one command label in Panel7, whose layout must already exist. The panel is hidden, but
// isHidden() tells a label's own flag and not its parent's, so a label switched on with
// setVisible(true) counts as offered. The key handler and the click handlers decide by that flag
// and by isEnabled().
QLabel* TFrmPDV::comando(const char* nome, const QString& legenda)
{
    auto* l = rotulo(Panel7, nome, legenda);
    Panel7->layout()->addWidget(l);
    return l;
}

// The order matters. montaTela comes first because the mode settings below act on its tabs;
// config_ is read before the objects that are built from it; and venda_ exists before itens_,
// mesas_ and delivery_, which receive it by reference. The till and the sale are not touched here:
// FormShow loads them when the window is first shown.
TFrmPDV::TFrmPDV(pdv::core::TDados& dados, pdv::backoffice::TDMEstoque& estoque, AbreFechamento abre,
                 QWidget* parent, ServicosTelaVenda servicos)
    : QWidget(parent), abreFechamento(std::move(abre)), dados_(dados), servicos_(std::move(servicos)), estoque_(estoque)
{
    setObjectName(FromUtf8("TFrmPDV"));
    montaTela();
    config_ = ConfigVenda::ler(dados_.Conexao, dados_.idEmpresa, dados_.Getcomputer());
    busca_ = std::make_unique<TBuscaProduto>(dados_.Conexao, dados_.idEmpresa, config_.checaEstoqueFiscal,
                                             config_.pesquisaPorParte);
    venda_ = std::make_unique<TVenda>(dados_, config_);
    itens_ = std::make_unique<TItensVenda>(dados_, config_, *venda_, estoque_);
    mesas_ = std::make_unique<TMesas>(dados_, config_, *venda_);
    delivery_ = std::make_unique<TDelivery>(dados_, config_, *venda_);
    tickets_ = std::make_unique<TImpressaoTickets>(dados_, servicos_.receber.impressora);
    // Mode by the terminal's flags; tabs not offered stay hidden.
    dados_.FTIpoPDV = config_.terminalDelivery ? FromUtf8("DELIVERY") : config_.terminalRestaurante ? FromUtf8("RESTAURANTE") : FromUtf8("PDV");
    // Delivery wins over restaurant, and restaurant over the counter. A terminal with the
    // delivery, restaurant and counter flags shows all three tabs and opens on delivery (index 2);
    // one with neither delivery nor restaurant is a plain counter, with tab 0 alone and no tab
    // bar.
    const bool pdv = dados_.FTIpoPDV == QLatin1String("PDV") || config_.terminalPdv;
    const bool mesas = dados_.FTIpoPDV != QLatin1String("PDV") && config_.terminalRestaurante;
    const bool delivery = dados_.FTIpoPDV != QLatin1String("PDV") && config_.terminalDelivery;
    PageControl2->setTabVisible(0, pdv);
    PageControl2->setTabVisible(1, mesas);
    PageControl2->setTabVisible(2, delivery);
    PageControl2->tabBar()->setVisible(dados_.FTIpoPDV != QLatin1String("PDV"));
    // Chosen before the handler below is connected, so picking the starting tab does not run the
    // mode change and load a sale before FormShow.
    PageControl2->setCurrentIndex(dados_.FTIpoPDV == QLatin1String("DELIVERY") ? 2
                                  : dados_.FTIpoPDV == QLatin1String("RESTAURANTE") ? 1 : 0);
    // Each tab is its own mode: the counter's open sale, a table's sale, a
    // customer's delivery order.
    QObject::connect(PageControl2, &QTabWidget::currentChanged, this, [this](int aba) {
        const QString modo = aba == 2 ? FromUtf8("DELIVERY") : aba == 1 ? FromUtf8("RESTAURANTE") : FromUtf8("PDV");
        // A change to the mode already in force must not reload the sale under the operator.
        if (modo == dados_.FTIpoPDV) return;
        // Stored before the calls below, because habilitacampos and the screen's refresh read the
        // mode to decide which commands and grids to show.
        dados_.FTIpoPDV = modo;
        try {
            if (aba == 0) venda_->VendaExiste();
            else venda_->carrega(0);
            if (aba == 1) {
                AtualizaMesas();
                carregaMesa(mesaAtual_);
            }
            if (aba == 2) encerraVendaAba(false);
        } catch (const std::exception& e) {
            pdv::ui::showError(QString::fromUtf8(e.what()), this);
        }
        // Runs after a failed load too, so the commands match the new tab in any case. Entry is
        // open when the till is open, or on a terminal that is not a till and has none to open.
        habilitacampos(CaixaAberto || !dados_.TerminalCaixa);
        AtualizaGradeItens();
    });
    ehCaixaRapido_ = config_.caixaRapido;
    // A wait keeps the screen painted; the operator's keys wait for its end.
    Espera = [](int ms) {
        // Timers still fire inside this loop, so the clock and the idle check can run in the
        // middle of a weighing. Code that waits here must leave its state ready for them.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
            QThread::msleep(5);
        }
    };
    KitBAL1 = std::make_unique<pdv::TKitBAL>();
    // The scale's own pauses go through the same wait, so the window keeps painting while the
    // device is read.
    KitBAL1->SetPausa([this](int ms) { Espera(ms); });
    // The event hands over the weight first and the raw answer second; the method takes them the
    // other way round.
    KitBAL1->OnLePeso = [this](double peso, const std::string& resposta) { KitBAL1LePeso(resposta, peso); };
    // Started before the filter is installed and before any idle check: the elapsed time of a
    // timer that was never started means nothing.
    ultimaEntrada_.start();
    // Installed last, once the controls it compares against exist. It sees the events of the whole
    // application, dialogs included, so eventFilter must narrow them down itself.
    qApp->installEventFilter(this);
}

// The filter comes off before the members it reads are destroyed; an event arriving during the
// destruction would otherwise still reach it.
TFrmPDV::~TFrmPDV() { qApp->removeEventFilter(this); }

// Builds the whole widget tree: the top bar, then the body with the side panel and the tabs, then
// the hidden command panel, the status bar, the timers and the connections. It reads no settings
// and no data; texts such as 0,00 are placeholders until FormShow and AtualizaGradeItens replace
// them.
void TFrmPDV::montaTela()
{
    setStyleSheet(QString::fromLatin1(kEstilo));
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    Panel2 = new QFrame(this);
    Panel2->setObjectName(FromUtf8("Panel2"));
    auto* topo = new QHBoxLayout(Panel2);
    lbl_StatusCaixa = rotulo(Panel2, "lbl_StatusCaixa", FromUtf8("CAIXA FECHADO"));
    lblTempoOcioso = rotulo(Panel2, "lblTempoOcioso", {});
    lblTempoOcioso->hide();
    cxButton2 = new QPushButton(FromUtf8("—"), Panel2);
    cxButton2->setObjectName(FromUtf8("cxButton2"));
    cxButton1 = new QPushButton(FromUtf8("✕"), Panel2);
    cxButton1->setObjectName(FromUtf8("cxButton1"));
    // Without focus of their own, these buttons leave the cursor in the entry field when clicked,
    // and a stray Enter or space cannot press them. The shortcut buttons below follow the same
    // rule.
    for (auto* b : {cxButton1, cxButton2}) b->setFocusPolicy(Qt::NoFocus);
    topo->addWidget(lbl_StatusCaixa);
    topo->addStretch();
    topo->addWidget(lblTempoOcioso);
    topo->addWidget(cxButton2);
    topo->addWidget(cxButton1);
    raiz->addWidget(Panel2);

    auto* corpo = new QHBoxLayout;
    corpo->setSpacing(0);
    raiz->addLayout(corpo, 1);

    Panel1 = new PainelLateral(this);
    Panel1->setObjectName(FromUtf8("Panel1"));
    Panel1->setMaximumWidth(250);
    auto* esq = new QVBoxLayout(Panel1);
    lb_CodVenda = rotulo(Panel1, "lb_CodVenda", FromUtf8("Código Venda: 000"));
    lb_CodVenda->setStyleSheet(FromUtf8("font-weight: bold; font-size: 13pt;"));
    lb_dth = rotulo(Panel1, "lb_dth", FromUtf8("Data/Hora: 00/00/0000"));
    lb_cliente = rotulo(Panel1, "lb_cliente", FromUtf8("CLIENTE: Padrão"));
    lb_cliente->setWordWrap(true);
    // On a 1024-pixel screen the panel is narrower than the date and time.
    lb_CodVenda->setWordWrap(true);
    lb_dth->setWordWrap(true);
    btnConsCliFor = new QPushButton(FromUtf8("Cliente..."), Panel1);
    btnConsCliFor->setObjectName(FromUtf8("btnConsCliFor"));
    Image2 = rotulo(Panel1, "Image2", {});
    Image2->setMinimumHeight(120);
    // The picture is scaled to the label: its size never pushes the panel.
    Image2->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    Image2->setAlignment(Qt::AlignCenter);
    esq->addWidget(lb_CodVenda);
    esq->addWidget(lb_dth);
    esq->addWidget(lb_cliente);
    esq->addWidget(btnConsCliFor);
    esq->addWidget(Image2, 1);
    auto* atalhos = new QGroupBox(FromUtf8("Atalhos"), Panel1);
    auto* la = new QVBoxLayout(atalhos);
    // A key of 0 marks an entry that has no shortcut. The click handler then tells the two
    // registers apart by the caption, so changing the text "Cad. Produto" here without changing
    // the comparison below would open the people register instead.
    const struct {
        const char* texto;
        int tecla;
    } botoes[] = {{"F7 - Finalizar", Qt::Key_F7}, {"F6 - Cancela", Qt::Key_F6},   {"F5 - Importar", Qt::Key_F5},
                  {"F9 - Sangria", Qt::Key_F9},   {"F8 - Res. Caixa", Qt::Key_F8}, {"F10 -Doce KG", Qt::Key_F10},
                  {"Cad. Clientes", 0},           {"Cad. Produto", 0}};
    for (const auto& b : botoes) {
        auto* pb = new QPushButton(FromUtf8(b.texto), atalhos);
        pb->setFocusPolicy(Qt::NoFocus);
        // Copied out of the table, which is a local of this method and is gone by the time the
        // button is clicked. The menus below copy their values for the same reason.
        const int tecla = b.tecla;
        const QString texto = FromUtf8(b.texto);
        QObject::connect(pb, &QPushButton::clicked, this, [this, tecla, texto] {
            // A click goes through the key handler, so the button obeys the same enabled and shown
            // checks as the key it names.
            if (tecla) FormKeyDown(tecla, Qt::NoModifier);
            else if (texto == QLatin1String("Cad. Produto")) SpeedButton8Click();
            else actClienteExecute();
        });
        la->addWidget(pb);
    }
    esq->addWidget(atalhos);
    cxButton3 = new QPushButton(FromUtf8("F1 - Opções"), Panel1);
    cxButton3->setObjectName(FromUtf8("cxButton3"));
    cxButton3->setFocusPolicy(Qt::NoFocus);
    PopupMenu_opcoes = new QMenu(this);
    PopupMenu_opcoes->setObjectName(FromUtf8("PopupMenu_opcoes"));
    const struct {
        const char* texto;
        int tecla;
        Qt::KeyboardModifiers mods;
    } opcoes[] = {{"F2 - Abrir/Fechar Caixa", Qt::Key_F2, {}}, {"F3 - Vendedor", Qt::Key_F3, {}},
                  {"F4 - Busca Avançada", Qt::Key_F4, {}},     {"F11 - Remover Itens", Qt::Key_F11, {}},
                  {"DEL - Deleta Item", Qt::Key_Delete, {}},   {"Ctrl+D - Desconto Item", Qt::Key_D, Qt::ControlModifier},
                  {"Ctrl+P - Reimprimir Pedido", Qt::Key_P, Qt::ControlModifier}};
    for (const auto& o : opcoes) {
        const int tecla = o.tecla;
        const auto mods = o.mods;
        PopupMenu_opcoes->addAction(FromUtf8(o.texto), this, [this, tecla, mods] {
            // Del cannot go through FormKeyDown like the others: there it depends on which control
            // has the focus, and it would do nothing when asked from the menu. btnDelItemClick
            // makes the command's own checks.
            if (tecla == Qt::Key_Delete) btnDelItemClick();
            else FormKeyDown(tecla, mods);
        });
    }
    // The cash in has no key of its own: an entry of the menu while the
    // till is open, behind the same release as the cash out (F9).
    acaoSuprimento = PopupMenu_opcoes->addAction(FromUtf8("Suprimento"), this, [this] { SuprimentoClick(); });
    acaoSuprimento->setObjectName(FromUtf8("acaoSuprimento"));
    // Starts hidden, as the till is not known to be open yet; habilitacampos shows it.
    acaoSuprimento->setVisible(false);
    // Commands of the dialogs, by their menu entries.
    const struct {
        const char* texto;
        void (TFrmPDV::*acao)();
    } dialogos[] = {{"Ctrl+A - Abrir Gaveta", &TFrmPDV::actAbrirExecute},
                    {"Ctrl + R | Receber", &TFrmPDV::actReceberExecute},
                    {"Ctrl+L - Busca Preço", &TFrmPDV::actBuscaExecute},
                    {"Ctrl+I - Reimprimir NFCe", &TFrmPDV::btnReimprimirClick},
                    {"Ctrl+C - Selecionar Cliente ", &TFrmPDV::btnConsCliForClick},
                    {"Ctrl+T - Administrativo TEF", &TFrmPDV::btnTefClick}};
    for (const auto& d : dialogos) {
        const auto acao = d.acao;
        PopupMenu_opcoes->addAction(FromUtf8(d.texto), this, [this, acao] { (this->*acao)(); });
    }
    // Back-office screens the counter opens: order entry and the history
    // reports by seller, of purchases and of sales.
    const struct {
        const char *texto, *nome, *qual;
    } retaguarda[] = {{"Pedido de Venda", "acaoPedidoVenda", "PVENDA"},
                      {"Rel. de Vendas p/ Vendedor", "acaoRelVendedor", "2"},
                      {"Histórico de Compras", "acaoHistCompras", "3"},
                      {"Histórico de Vendas", "acaoHistVendas", "4"}};
    for (const auto& r : retaguarda) {
        const QString qual = FromUtf8(r.qual), texto = FromUtf8(r.texto);
        QAction* a = PopupMenu_opcoes->addAction(texto, this, [this, qual, texto] {
            // The services are optional callbacks. One that was not supplied gives a notice
            // instead of a call on an empty function, which would throw.
            if (servicos_.abreRetaguarda) servicos_.abreRetaguarda(*this, qual);
            else naoDisponivel(texto);
            PosicionaFoco();
        });
        a->setObjectName(FromUtf8(r.nome));
    }
    // The back office's receivables: the same browser as Ctrl+R, with hand
    // entry, edit and the list print, for a user with the right to it or
    // after a supervisor's release (otherwise the till's).
    PopupMenu_opcoes->addAction(FromUtf8("Contas à Receber"), this, [this] {
        try {
            pdv::receivables::TfrmConsReceber::MostraDoMenu(dados_, this, servicos_.receber);
        } catch (const std::exception& e) {
            pdv::ui::showError(QString::fromUtf8(e.what()), this);
        }
        PosicionaFoco();
    })->setObjectName(FromUtf8("acaoContasReceber"));
    QObject::connect(btnConsCliFor, &QPushButton::clicked, this, [this] { btnConsCliForClick(); });
    QObject::connect(cxButton3, &QPushButton::clicked, this, [this] { FormKeyDown(Qt::Key_F1, {}); });
    esq->addWidget(cxButton3);
    corpo->addWidget(Panel1);

    PageControl2 = new QTabWidget(this);
    PageControl2->setObjectName(FromUtf8("PageControl2"));
    corpo->addWidget(PageControl2, 1);

    TabPDV = new QWidget;
    TabPDV->setObjectName(FromUtf8("TabPDV"));
    auto* lp = new QVBoxLayout(TabPDV);
    PanelPDV = new QFrame(TabPDV);
    PanelPDV->setObjectName(FromUtf8("PanelPDV"));
    auto* lpp = new QVBoxLayout(PanelPDV);
    lpp->setContentsMargins(0, 0, 0, 0);
    pn_prod = new QFrame(PanelPDV);
    pn_prod->setObjectName(FromUtf8("pn_prod"));
    auto* le = new QHBoxLayout(pn_prod);
    le->setContentsMargins(0, 0, 0, 0);
    EdtProdutoP = campo(pn_prod, "EdtProdutoP");
    // Also cuts what the program writes: when a description with its quantity prefix is put back
    // into the field, the text past 40 characters is lost.
    EdtProdutoP->setMaxLength(40);
    edtQtdP = campo(pn_prod, "edtQtdP", FromUtf8("1"));
    edtPrecoP = campo(pn_prod, "edtPrecoP", FromUtf8("0,00"));
    edtPrecoP->setReadOnly(true);
    {
        // The style sheet draws these at 20 pt; on a narrow screen the stretch
        // factors alone would clip the leading digits of a price.
        QFont grande = edtPrecoP->font();
        // This 20 repeats the size in kEstilo, because the field's own font does not give the
        // style sheet's size here. If the sheet's size grows and this does not, long prices are
        // clipped again.
        grande.setPointSize(20);
        const int largura = QFontMetrics(grande).horizontalAdvance(FromUtf8("99.999,99")) + 16;
        edtPrecoP->setMinimumWidth(largura);
        edtQtdP->setMinimumWidth(QFontMetrics(grande).horizontalAdvance(FromUtf8("999,999")) + 16);
    }
    lblTotalP = rotulo(pn_prod, "lblTotalP", FromUtf8("0,00"));
    {
        QFont total = lblTotalP->font();
        total.setPointSize(20);
        total.setBold(true);
        lblTotalP->setMinimumWidth(QFontMetrics(total).horizontalAdvance(FromUtf8("99.999,99")) + 8);
    }
    grpSelecaoP = caixa(pn_prod, "grpSelecaoP", FromUtf8("F12  Código | Código de Barras | Descrição"), EdtProdutoP);
    // The stretch factors of the row add up to 100 (66, 11, 12 and 11), so they read as
    // percentages of the width left after the minimums. The totals below follow the same habit
    // with 22, 21, 21 and 36.
    le->addWidget(grpSelecaoP, 66);
    le->addWidget(caixa(pn_prod, "grpQtdP", FromUtf8("Qtd."), edtQtdP), 11);
    le->addWidget(caixa(pn_prod, "grpPrecoP", FromUtf8("Preço"), edtPrecoP), 12);
    le->addWidget(caixa(pn_prod, "grpTotalItemP", FromUtf8("Total do Item"), lblTotalP), 11);
    lpp->addWidget(pn_prod);
    lp->addWidget(PanelPDV);
    DBGridP = grade(TabPDV, "DBGridP", {FromUtf8("Item"), FromUtf8("Código"), FromUtf8("Descrição"), FromUtf8("Qtd"), FromUtf8("Und."), FromUtf8("Preço R$"), FromUtf8("Total R$"), FromUtf8("Desc. R$")});
    DBGridBuscaP = grade(TabPDV, "DBGridBuscaP", {FromUtf8("Código"), FromUtf8("Descrição"), FromUtf8("Preço"), FromUtf8("Estoque"), FromUtf8("Und"), FromUtf8("Local"), FromUtf8("Est.Fiscal")});
    // Sets all the columns; the next line then takes the description out of it, so the order of
    // the two calls matters.
    DBGridBuscaP->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    DBGridBuscaP->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // The item grid's columns fit their texts, the description takes the
    // rest. The screen sets the widths itself: measured on the rows on screen
    // when the grid is refilled, and widened by the one row an item adds or
    // changes. (Left to the header, every new item measured every row on
    // screen again: most of the screen's time per item.)
    DBGridP->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBGridP->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    // With a precision of 0 the fitting looks at the rows on screen alone, so its cost does not
    // grow with the length of the sale.
    DBGridP->horizontalHeader()->setResizeContentsPrecision(0);
    // The search list and the item grid share this place in the layout. One of them is shown at a
    // time, and mostraBusca does the exchange.
    DBGridBuscaP->hide();
    lp->addWidget(DBGridP, 1);
    lp->addWidget(DBGridBuscaP, 1);
    Panel10 = new QFrame(TabPDV);
    Panel10->setObjectName(FromUtf8("Panel10"));
    auto* lt = new QHBoxLayout(Panel10);
    lt->setContentsMargins(0, 0, 0, 0);
    lb_subtt = rotulo(Panel10, "lb_subtt", FromUtf8("0,00"));
    lb_dec = rotulo(Panel10, "lb_dec", FromUtf8("0,00"));
    lb_adc = rotulo(Panel10, "lb_adc", FromUtf8("0,00"));
    lblTotalGeralP = rotulo(Panel10, "lblTotalGeralP", FromUtf8("0,00"));
    lt->addWidget(caixa(Panel10, "gp_subtt", FromUtf8("Sub, Total"), lb_subtt), 22);
    lt->addWidget(caixa(Panel10, "gp_desc", FromUtf8("Desconto"), lb_dec), 21);
    lt->addWidget(caixa(Panel10, "gp_acresc", FromUtf8("Acrescimo"), lb_adc), 21);
    lt->addWidget(caixa(Panel10, "grpTotalGeralP", FromUtf8("Total "), lblTotalGeralP), 36);
    lp->addWidget(Panel10);
    // The order in which the tabs are added fixes their indexes: 0 for the counter here, 1 for the
    // tables and 2 for delivery from the two calls below. The constructor, qtdDaAba,
    // gradeItensDaAba and produtoDaAba use these numbers directly.
    PageControl2->addTab(TabPDV, FromUtf8("PDV"));

    // Tables and delivery: shown by the terminal's flags (uPDV.Mesas.cpp).
    montaAbaRestaurante();
    montaAbaDelivery();

    Panel7 = new QFrame(this);
    Panel7->setObjectName(FromUtf8("Panel7"));
    // A layout built with a widget as its parent installs itself on it; comando then finds it
    // through Panel7->layout().
    new QHBoxLayout(Panel7);
    Panel7->hide();
    btnCaixa = comando("btnCaixa", FromUtf8("F2 - Abrir Caixa"));
    btnVendedor = comando("btnVendedor", FromUtf8("F3 - Vendedor"));
    btnAvancada = comando("btnAvancada", FromUtf8("F4 - Busca Avançada"));
    btnImportar = comando("btnImportar", FromUtf8("F5 - Importar"));
    btnCancVenda = comando("btnCancVenda", FromUtf8("F6 - Cancela"));
    btnFinaliza = comando("btnFinaliza", FromUtf8("F7 - Finalizar"));
    btnResumo = comando("btnResumo", FromUtf8("F8 - Res. Caixa"));
    btnSangria = comando("btnSangria", FromUtf8("F9 - Sangria"));
    // In spite of its name this label stands for the F10 weighing sale. Putting cash in is
    // acaoSuprimento, which runs SuprimentoClick.
    BtnSuprimento = comando("BtnSuprimento", FromUtf8("F10 - Doce KG"));
    btnRemoveProduto = comando("btnRemoveProduto", FromUtf8("F11 - Remover Itens"));
    btnDelItem = comando("btnDelItem", FromUtf8("DEL - Deleta Item"));
    btnReceber = comando("btnReceber", FromUtf8("Ctrl+R - Receber"));
    btnBuscaPreco = comando("btnBuscaPreco", FromUtf8("Ctrl+L - Busca Preço"));
    btnGaveta = comando("btnGaveta", FromUtf8("Ctrl+A - Abrir Gaveta"));
    btnClientes = comando("btnClientes", FromUtf8("Ctrl+C - Clientes"));
    btnReimprimir = comando("btnReimprimir", FromUtf8("Ctrl+I - Reimprimir NFCe"));
    btnTef = comando("btnTef", FromUtf8("Ctrl + T Administrativo TEF"));
    btnDesconto = comando("btnDesconto", FromUtf8("Ctrl+D - Desconto"));
    btnAtualizaMesa = comando("btnAtualizaMesa", FromUtf8("Ctrl+M"));
    btnTransferirMesa = comando("btnTransferirMesa", FromUtf8("Ctrl+B"));
    btnImprimirPedidos = comando("btnImprimirPedidos", FromUtf8("Ctrl+S"));
    btnImprimeItem = comando("btnImprimeItem", FromUtf8("Ctrl+E"));
    btnAbrirMesa = comando("btnAbrirMesa", FromUtf8("Ctrl+N"));

    dxStatusBar1 = new QStatusBar(this);
    dxStatusBar1->setObjectName(FromUtf8("dxStatusBar1"));
    dxStatusBar1->setSizeGripEnabled(false);
    // The panels hold, in order, the account, the user, the seller, the clock and the key locks.
    // The clock's panel takes the spare width; the last one may be narrower than the others.
    for (int i = 0; i < 5; ++i) {
        painelStatus[i] = new QLabel(dxStatusBar1);
        painelStatus[i]->setObjectName(QStringLiteral("dxStatusBar1Panel%1").arg(i));
        // Four panels of 220 px, the keys' and the clock's, were wider
        // than a 1024-pixel screen.
        painelStatus[i]->setMinimumWidth(i == 4 ? 110 : 180);
        dxStatusBar1->addWidget(painelStatus[i], i == 3 ? 1 : 0);
    }
    raiz->addWidget(dxStatusBar1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(FromUtf8("Timer1"));
    Timer1->setInterval(1000);
    QObject::connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer1->start();
    // Created but not started: the idle check begins with an open till, in FormShow or in
    // ChamaAberturaCaixa.
    TimerInatividade = new QTimer(this);
    TimerInatividade->setObjectName(FromUtf8("TimerInatividade"));
    TimerInatividade->setInterval(1000);
    QObject::connect(TimerInatividade, &QTimer::timeout, this, [this] { TimerInatividadeTimer(); });

    // textEdited fires for what the operator types and not for setText, so filling or clearing the
    // field by program starts no search. Code that sets a text and does want the search must call
    // EdtProdutoPChange itself, as btnAvancadaClick does.
    QObject::connect(EdtProdutoP, &QLineEdit::textEdited, this, [this](const QString& t) { EdtProdutoPChange(t); });
    QObject::connect(DBGridP, &QTableWidget::cellDoubleClicked, this, [this] { DBGridPDblClick(); });
    QObject::connect(cxButton1, &QPushButton::clicked, this, [this] { close(); });
    QObject::connect(cxButton2, &QPushButton::clicked, this, [this] { showMinimized(); });
    setTabOrder(EdtProdutoP, edtQtdP);
    setTabOrder(edtQtdP, edtPrecoP);
}

// The window can be shown more than once, after being minimised for example. The flag is set
// before the call, so FormShow runs a single time even if one of its dialogs causes another show
// event.
void TFrmPDV::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!mostrado_) {
        mostrado_ = true;
        FormShow();
    }
}

// Readies the screen on its first showing: settings, TEF, picture, till, sale, grid and, last, the
// scale. The settings are read again because time may have passed since the constructor. A
// terminal that is not registered stops halfway, before the till or a sale is touched.
void TFrmPDV::FormShow()
{
    config_ = ConfigVenda::ler(dados_.Conexao, dados_.idEmpresa, dados_.Getcomputer());
    ehCaixaRapido_ = config_.caixaRapido;
    // Price fields: editable unless fast entry with prices locked.
    edtPrecoP->setReadOnly(config_.caixaRapido && config_.bloquearPreco);
    edtQtdP->setReadOnly(false);
    btnTef->setVisible(config_.usaTef);
    // A terminal with TEF starts it with the screen: the pending
    // transactions of an interrupted run are settled before the first sale.
    if (config_.usaTef && servicos_.tef) servicos_.tef->InicializaTef(dados_);
    // Pictures are an extra: if either setting cannot be read, both the photo and the background
    // are switched off and the screen opens all the same.
    try {
        exibeFoto_ = dados_.Conexao.scalar(FromUtf8("select EXIBIR_FOTO_PRODUTO from EMPRESA where CODIGO = :e"),
                                           {{FromUtf8("e"), dados_.idEmpresa}}).toString() == QLatin1String("S");
        telaFundo_ = dados_.Conexao.scalar(FromUtf8("select first 1 TELA_FUNDO from %1").arg(pdv::core::schema::tabelaDeLeitura(dados_.Conexao, "CONFIG"))).toString().trimmed();
    } catch (const std::exception&) {
        exibeFoto_ = false;
        telaFundo_.clear();
    }
    MostraFotoProduto(true);
    DBGridBuscaP->setColumnHidden(6, !config_.exibeEstoqueFiscal);
    if (!config_.terminalEncontrado) {
        pdv::ui::showMessage(FromUtf8("Terminal não cadastrado!"), pdv::ui::MsgKind::Warning, this);
        // Posted to the event loop because this runs inside the show event; the window closes
        // after that event has finished.
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    dados_.TerminalCaixa = config_.ehCaixa;
    // The search inside descriptions reads its list on a thread now, so
    // neither the screen nor the first F4 keystroke waits for it.
    if (config_.pesquisaPorParte) indicePesquisa().carregaEmSegundoPlano();
    try {
        if (dados_.TerminalCaixa) {
            int codigo = 0, lote = 0;
            QString descricao;
            // Fills codigo, lote and descricao when it returns true. The first two are kept in
            // dados_ as the till and lot in use; MostraCaixa asks again for the description.
            CaixaAberto = CaixaDoUsuarioAberto(dados_, codigo, lote, descricao);
            if (CaixaAberto) {
                dados_.idCaixa = codigo;
                dados_.Lote = lote;
                // The Tag decides what F2 does: 1 opens the till, and any other value closes it.
                // So 0 here and the 2 set by ChamaAberturaCaixa mean the same to btnCaixaClick.
                btnCaixa->setProperty("Tag", 0);
                habilitacampos(true);
                lbl_StatusCaixa->setText(FromUtf8("CAIXA ABERTO"));
            } else {
                btnCaixa->setText(FromUtf8("F2 Abrir Caixa").leftJustified(31));
                btnCaixa->setProperty("Tag", 1);
                habilitacampos(false);
                lbl_StatusCaixa->setText(FromUtf8("CAIXA FECHADO"));
            }
        } else {
            setWindowTitle(FromUtf8("PV - Pedido de Venda"));
            habilitacampos(true);
            // A pre-sale terminal has no till, so its till commands are disabled rather than
            // hidden. habilitacampos changes visibility alone, so its later calls do not bring
            // them back, and the key handler ignores a disabled command.
            for (auto* c : {btnCaixa, btnImportar, btnResumo, btnSangria, BtnSuprimento}) c->setEnabled(false);
        }
        // A table's sale is chosen on its tile, a delivery order by the
        // customer's number.
        if (modoMesas() || modoDelivery()) venda_->carrega(0);
        else venda_->VendaExiste();
        if (modoMesas()) {
            AtualizaMesas();
            TravaPainelMesa();
        }
    } catch (const std::exception& e) {
        // The failed load still leaves the till's state on screen, the focus placed and the scale
        // set up. The item grid is not refreshed and the idle check is not started on this path.
        MostraCaixa();
        PosicionaFoco();
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
        ConfiguraBalanca();
        return;
    }
    MostraCaixa();
    AtualizaGradeItens();
    PosicionaFoco();
    ConfiguraBalanca();
    // Runs whether or not the company uses the lock: each tick checks the setting itself before
    // locking.
    if (CaixaAberto) TimerInatividade->start();
    lblTempoOcioso->setVisible(config_.bloqueioInatividade);
    // Fills the clock at once instead of leaving it blank until the timer's first second has
    // passed.
    Timer1Timer();
}

// Switches the commands and the entry panels as the till opens or closes. It changes the
// visibility of the labels and leaves their enabled state alone. F2 and F3 are left out on purpose
// of this list: with the till closed, F2 is the way to open it.
void TFrmPDV::habilitacampos(bool h)
{
    for (auto* c : {btnAvancada, BtnSuprimento, btnSangria, btnImportar, btnResumo, btnBuscaPreco, btnDelItem,
                    btnRemoveProduto, btnCancVenda, btnFinaliza, btnReceber, btnDesconto})
        c->setVisible(h);
    PanelPDV->setEnabled(h);
    acaoSuprimento->setVisible(h);
    pnDelivery->setEnabled(h);
    const bool mesas = h && dados_.FTIpoPDV == QLatin1String("RESTAURANTE");
    for (auto* c : {btnImprimeItem, btnTransferirMesa, btnAtualizaMesa, btnAbrirMesa}) c->setVisible(mesas);
    // Printing the orders serves tables and delivery alike, while the four commands above belong
    // to the tables alone.
    btnImprimirPedidos->setVisible(mesas || (h && dados_.FTIpoPDV == QLatin1String("DELIVERY")));
    acaoEntregador->setVisible(h && dados_.FTIpoPDV == QLatin1String("DELIVERY"));
    // Covers the menu entries whose object names begin with "act"; those named "acao..." do not
    // match and are handled apart. The order entry copies the state of btnImprimirPedidos, so that
    // label has to be set before this loop.
    for (auto* a : PopupMenu_opcoes->actions())
        if (a->objectName().startsWith(QLatin1String("act"))) a->setVisible(a->objectName() == u"actImprimePedido"
                                                                                 ? !btnImprimirPedidos->isHidden()
                                                                                 : mesas);
}

// Looks the till up again and repaints the title, the status panels and the sale number from what
// it finds. Without an open till it also empties dados_.vConta, so no account name is left over
// from an earlier till. The code and lot are read here but not stored.
void TFrmPDV::MostraCaixa()
{
    int codigo = 0, lote = 0;
    QString descricao;
    if (!CaixaDoUsuarioAberto(dados_, codigo, lote, descricao)) {
        setWindowTitle(QString());
        painelStatus[0]->clear();
        painelStatus[1]->clear();
        lb_CodVenda->setText(FromUtf8("Código Venda: 000 "));
        dados_.vConta.clear();
        if (!dados_.TerminalCaixa) painelStatus[0]->setText(FromUtf8("PRÉ-VENDA"));
        return;
    }
    setWindowTitle(FromUtf8(" PDV - Venda de Balcão"));
    painelStatus[0]->setText(FromUtf8("Conta: ") + descricao);
    painelStatus[1]->setText(FromUtf8("Usuário: ") + dados_.vUsuario);
    // Padded with zeros to at least three digits: sale 7 shows as 007, and sale 1234 stays whole,
    // since the padding does not cut.
    lb_CodVenda->setText(FromUtf8("Código Venda: ") + QString::number(venda_->codigo()).rightJustified(3, u'0'));
    dados_.vConta = descricao;
}

// Reads the totals and the customer from the sale again. With no sale loaded (code 0 or less) the
// customer stays blank and no name is looked up.
void TFrmPDV::MostraTotais()
{
    mostraTotais(venda_->totais());
    lb_cliente->setText(FromUtf8("Cliente: ") + (venda_->codigo() > 0 ? venda_->NomeCliente(venda_->clienteId()) : QString()));
}

// Only paints. AtualizaGradeItens and acrescentaItem already hold the totals when they call it,
// which spares another read of the sale.
void TFrmPDV::mostraTotais(const TotaisVenda& t)
{
    lb_subtt->setText(MoedaBr(t.subtotal));
    lb_dec->setText(MoedaBr(t.desconto));
    lb_adc->setText(MoedaBr(t.acrescimo));
    lblTotalGeralP->setText(MoedaBr(t.total));
}

// Reloads the items, totals and customer of the current sale and repaints everything that shows
// them. The dialogs and commands that may have changed the sale end here, also after an error, so
// the screen goes back to what the database holds.
void TFrmPDV::AtualizaGradeItens()
{
    std::vector<ItemVenda> lista;
    TotaisVenda totais;
    QString cliente;
    {
        // The reads share one transaction (a commit without changes still
        // waits for the disk with forced writes).
        pdv::db::Transaction tx(dados_.Conexao);
        lista = itens_->itens();
        totais = venda_->totais();
        if (venda_->codigo() > 0) cliente = venda_->NomeCliente(venda_->clienteId());
        tx.commit();
    }
    // Changing the row count keeps the cells of the rows that remain, and celula reuses them. Rows
    // beyond the new count are dropped with their cells.
    DBGridP->setRowCount(int(lista.size()));
    for (int r = 0; r < int(lista.size()); ++r) preencheLinha(r, lista[size_t(r)]);
    if (!lista.empty()) {
        // Selecting the last row also makes it the current one, so Del or Ctrl+D pressed right
        // after an entry act on the newest item.
        DBGridP->selectRow(int(lista.size()) - 1);
        DBGridP->scrollToBottom();
    }
    medeColunas();
    mostraTotais(totais);
    lb_cliente->setText(FromUtf8("Cliente: ") + cliente);
    lb_CodVenda->setText(FromUtf8("Código Venda: ") + QString::number(venda_->codigo()).rightJustified(3, u'0'));
    if (modoMesas() || modoDelivery()) mostraItensAba();
}

// Writes the eight columns in the order of the headings given in montaTela; moving a column means
// changing both places, and the fixed indexes 2, 5 and 6 used elsewhere. An item in promotion gets
// its whole row in green.
void TFrmPDV::preencheLinha(int r, const ItemVenda& i)
{
    const bool v = i.emPromocao;
    celula(DBGridP, r, 0, QString::number(i.item).rightJustified(3, u'0'), false, v);
    // An item without a barcode shows its product code instead, so the column is not left blank.
    celula(DBGridP, r, 1, i.codBarra.isEmpty() ? QString::number(i.produto) : i.codBarra, false, v);
    celula(DBGridP, r, 2, i.descricao, false, v);
    celula(DBGridP, r, 3, MoedaBr(i.qtd, 3), true, v);
    celula(DBGridP, r, 4, i.unidade, false, v);
    celula(DBGridP, r, 5, MoedaBr(i.preco), true, v);
    celula(DBGridP, r, 6, MoedaBr(i.total), true, v);
    // The item's discount (Ctrl+D), which the total already takes off.
    celula(DBGridP, r, 7, MoedaBr(i.desconto), true, v);
    // The item's own key rides on the first cell. Deleting, discounting, re-pricing and the double
    // click find the item by it, because the number on screen is padded text for the operator.
    DBGridP->item(r, 0)->setData(Qt::UserRole, i.codigo);
}

// Fits the columns to their contents, leaving out the description (2), which stretches over the
// remaining width. It runs after a full refill; a single new row goes through alargaColunas.
void TFrmPDV::medeColunas()
{
    for (int c = 0; c < DBGridP->columnCount(); ++c)
        if (c != 2) DBGridP->resizeColumnToContents(c);
}

// Widens the columns for one row and never narrows them, so the grid does not jump as items come
// in. A cell that asks for 84 px needs 85 with the grid line: a column of 80 grows to 85, and one
// of 90 stays.
void TFrmPDV::alargaColunas(int linha)
{
    // What the header's own fitting takes of a cell: the delegate's width
    // and the grid line.
    const int grade = DBGridP->showGrid() ? 1 : 0;
    QHeaderView* h = DBGridP->horizontalHeader();
    for (int c = 0; c < DBGridP->columnCount(); ++c) {
        if (c == 2) continue;
        const int w = DBGridP->sizeHintForIndex(DBGridP->model()->index(linha, c)).width() + grade;
        if (w > h->sectionSize(c)) h->resizeSection(c, w);
    }
}

void TFrmPDV::acrescentaItem(const ResultadoItem& r)
{
    // The committed item is appended, the rows its wholesale re-price changed
    // get their price and total, and the totals come from the recalculation:
    // the sale is not read again. Unless the sale holds items the grid does
    // not show (another terminal on the same till and mode shares the open
    // sale): then it is read again whole.
    const int linha = DBGridP->rowCount();
    // The totals carry the number of items now in the sale. With 4 rows on screen, 5 means that
    // just this item is new and it can be appended; 6 means somebody else added one, and the sale
    // is read again.
    if (r.totais.itens != linha + 1) {
        AtualizaGradeItens();
        return;
    }
    DBGridP->setRowCount(linha + 1);
    preencheLinha(linha, r.novo);
    alargaColunas(linha);
    for (const ItemVenda& a : r.reprecificados)
        for (int l = 0; l <= linha; ++l) {
            QTableWidgetItem* chave = DBGridP->item(l, 0);
            if (!chave || chave->data(Qt::UserRole).toInt() != a.codigo) continue;
            // The re-priced item does not bring its promotion state into this row, so it is taken
            // from the colour already there; celula would otherwise paint the row's price and
            // total back to the normal colour.
            const bool v = chave->foreground().color() == QColor(0, 128, 0);
            celula(DBGridP, l, 5, MoedaBr(a.preco), true, v);
            celula(DBGridP, l, 6, MoedaBr(a.total), true, v);
            alargaColunas(l);
            // The key belongs to one row, so the search for this item ends here.
            break;
        }
    DBGridP->selectRow(linha);
    DBGridP->scrollToBottom();
    mostraTotais(r.totais);
}

// Puts the cursor where the mode in use expects the next entry. The text argument has no effect. A
// disabled panel is left alone, so with the till closed the focus stays where it is.
void TFrmPDV::PosicionaFoco(const QString&)
{
    if (modoMesas()) {
        if (PanelRestaurante->isEnabled()) edtProdutoR->setFocus();
        return;
    }
    if (modoDelivery()) {
        // A delivery order starts with the customer: until a sale is loaded the phone field gets
        // the focus, and the product field after that.
        if (pnDelivery->isEnabled()) (venda_->codigo() > 0 ? edtProdutoD : edtFone)->setFocus();
        return;
    }
    if (PanelPDV->isEnabled()) EdtProdutoP->setFocus();
}

// Returns the entry line to its starting state: quantity 1, no price, no grade, no serial, and the
// item grid in view. It does not touch lista_ and atual_; a caller that must forget the product
// found has to clear them itself.
void TFrmPDV::limpaEntrada()
{
    EdtProdutoP->clear();
    edtQtdP->setText(FromUtf8("1"));
    edtPrecoP->setText(FromUtf8("0,00"));
    lblTotalP->setText(FromUtf8("0,00"));
    mostraBusca(false);
    FGrade = 0;
    vSerie = FromUtf8("0");
    MostraFotoProduto(true);
}

// The search grid's hidden flag also tells the key handlers whether a search is open: Escape
// closes it, and the arrow keys move in it while it is shown.
void TFrmPDV::mostraBusca(bool mostra)
{
    DBGridBuscaP->setVisible(mostra);
    DBGridP->setVisible(!mostra);
}

void TFrmPDV::preencheBusca() { preencheGradeBusca(DBGridBuscaP, edtQtdP); }

// The product list into a search grid (the counter's and the tabs').
void TFrmPDV::preencheGradeBusca(QTableWidget* DBGridBuscaP, QLineEdit* edtQtdP)
{
    // The parameters carry the same names as the counter's members and hide them here, so the same
    // code fills whichever grid and reads whichever quantity field the caller passes.
    DBGridBuscaP->setRowCount(int(lista_.size()));
    const QDate hoje = QDate::currentDate();
    // The listed price depends on the quantity typed and on today's date, so the list shows what
    // this quantity would pay rather than a fixed price.
    const Currency qtd = valorCampo(edtQtdP->text(), Currency(1));
    for (int r = 0; r < int(lista_.size()); ++r) {
        const Produto& p = lista_[size_t(r)];
        const bool v = emPromocao(p, hoje);
        celula(DBGridBuscaP, r, 0, p.codbarra, false, v);
        celula(DBGridBuscaP, r, 1, p.descricao, false, v);
        celula(DBGridBuscaP, r, 2, MoedaBr(precoVirtual(p, qtd, hoje)), true, v);
        celula(DBGridBuscaP, r, 3, MoedaBr(p.qtdAtual, 3), true, v);
        celula(DBGridBuscaP, r, 4, p.unidade, false, v);
        celula(DBGridBuscaP, r, 5, p.localizacao, false, v);
        celula(DBGridBuscaP, r, 6, MoedaBr(p.qtdFiscal, 3), true, v);
    }
    // Keeps the rule the rest of the code relies on: atual_ is a valid index into lista_, or -1
    // when the list is empty.
    atual_ = lista_.empty() ? -1 : 0;
    if (atual_ >= 0) DBGridBuscaP->selectRow(0);
}

// Runs at each keystroke in the product field. It refreshes the photo, closes the previous list
// and, for a description, searches again and shows the values of the first match.
void TFrmPDV::EdtProdutoPChange(const QString& texto)
{
    BuscaFotoProduto(texto);
    mostraBusca(false);
    const QString t = texto.trimmed();
    // A number is taken for a code and waits for Enter, so a scanner sending its digits one by one
    // starts no description search. The same test is repeated below on the part that
    // codigoDaEntrada takes out of the entry.
    if (t.isEmpty() || pdv::core::EhNumero(t)) return;
    const QString parte = codigoDaEntrada(t);
    if (parte.isEmpty() || pdv::core::EhNumero(parte)) return;
    try {
        lista_ = busca_->BuscaProdutoDescricao(parte);
    } catch (const std::exception& e) {
        // A failed search leaves no list to sell from, and no exception
        // leaves the keystroke's handler.
        lista_.clear();
        atual_ = -1;
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
        return;
    }
    preencheBusca();
    mostraBusca(true);
    if (atual_ >= 0) mostraValores(texto);
}

// Previews the quantity, price and total of the selected product without storing anything. The raw
// entry is passed along because it may carry the quantity itself or be a label from the scale.
void TFrmPDV::mostraValores(const QString& entrada)
{
    if (atual_ < 0) return;
    const Produto& p = lista_[size_t(atual_)];
    const ValoresItem v = calculaValores(entrada, edtQtdP->text(), p, config_.prefixoBalanca, config_.modeloBalanca,
                                         QDate::currentDate());
    // Three decimals when the calculation asks for them. Otherwise a whole quantity is shown
    // without decimals and a fractional one with three: 2 shows as 2, and 1.5 as 1,500.
    edtQtdP->setText(MoedaBr(v.quantidade, v.casasQuantidade ? 3 : (v.quantidade.rounded(0, Rounding::Truncate) == v.quantidade ? 0 : 3)));
    edtPrecoP->setText(MoedaBr(v.preco));
    lblTotalP->setText(MoedaBr(v.total));
}

// Handles Enter on the product field. leEntrada sorts the text into a request; the short ones are
// settled in the switch, and a product goes on to the loop, which repeats passoDaEntrada until
// nothing more has to be asked. The item then is either already stored or waits for the quantity
// and the price.
void TFrmPDV::EdtProdutoPKeyPress()
{
    if (EdtProdutoP->isReadOnly()) return;
    const Entrada e = leEntrada(EdtProdutoP->text(), config_.prefixoBalanca);
    try {
        switch (e.pedido) {
        case Entrada::Pedido::Nada: return;
        case Entrada::Pedido::Finaliza:
            // Empty entry: finishes the sale when the product list holds a row.
            if (lista_.empty()) {
                pdv::core::TFormMensagem::MostrarMensagem(FromUtf8("PRODUTO NÃO ENCONTRADO"));
                return;
            }
            // limpaEntrada leaves lista_ filled. That is why an empty Enter after ringing up items
            // can reach this point, and why btnFinalizaClick empties the list once a sale is over.
            limpaEntrada();
            btnFinalizaClick();
            return;
        case Entrada::Pedido::QuantidadeInvalida:
            limpaEntrada();
            pdv::ui::showMessage(FromUtf8("Produto está com a quantidade inválida"), pdv::ui::MsgKind::Warning, this);
            EdtProdutoP->setFocus();
            return;
        case Entrada::Pedido::Limpa:
            limpaEntrada();
            EdtProdutoP->setFocus();
            return;
        case Entrada::Pedido::Produto: break;
        }
        // The answers of the previous product must not reach this one: grade, serial and weight
        // start empty for each entry.
        FGrade = 0;
        vSerie = FromUtf8("0");
        pesoLido_.reset();
        // The weight, the grade and the serial are asked between two passes:
        // no transaction stays open while the operator or the scale answer.
        // Each pass starts from the quantity the previous one showed.
        QString quantidade = edtQtdP->text();
        // These two tell the next pass which questions were already put to the operator, so it
        // does not put them again.
        bool gradePedida = false, serialPedido = false;
        // A pass ends in one of four ways: product not found, weight needed, grade or serial
        // needed, or done. The two middle ones get the answer here, with no transaction open, and
        // go round again.
        for (;;) {
            const PassoEntrada passo = passoDaEntrada(e, quantidade, gradePedida, serialPedido);
            if (!passo.achou) {
                // With the list emptied, a product found earlier cannot be sold by a later Enter.
                lista_.clear();
                atual_ = -1;
                limpaEntrada();
                pdv::core::TFormMensagem::MostrarMensagem(FromUtf8("PRODUTO NÃO ENCONTRADO"));
                EdtProdutoP->setFocus();
                return;
            }
            const ItemDaEntrada& item = passo.item;
            if (item.pesar) {
                // No weight: the warning said why and the product field has
                // the focus again; nothing is rung up with a quantity nobody read.
                if (!LePesoProduto(Currency(0))) return;
                // The weight takes the place of the quantity text for the next pass, with four
                // decimals, and pesoLido_ goes along with it so that the pass knows the weighing
                // is done.
                quantidade = formataPeso(*pesoLido_, 4);
                continue;
            }
            mostraEntrada(item);
            quantidade = item.textoQuantidade;
            if (item.pedeGrade || item.pedeSerial) {
                const Produto p = lista_[size_t(atual_)];
                if (item.pedeGrade) {
                    SelecionaGrade(p.codigo);
                    gradePedida = true;
                }
                if (item.pedeSerial && !InformaSerial(p.codigo)) {
                    // Without an accepted serial the whole entry is given up, and nothing has been
                    // stored yet.
                    limpaEntrada();
                    PosicionaFoco();
                    return;
                }
                serialPedido = true;
                continue;
            }
            if (!item.direto) {
                const Produto& p = lista_[size_t(atual_)];
                if (!pdv::core::EhNumero(e.codigo)) {
                    // Puts the full description in the field and keeps the quantity typed before
                    // the star. For "3*coca" the star is at 1, so the first two characters, "3*",
                    // stay in front of the product's description. A text without a star gives -1
                    // and no prefix.
                    const int estrela = e.texto.indexOf(u'*');
                    QSignalBlocker b(EdtProdutoP);
                    EdtProdutoP->setText((estrela >= 0 ? e.texto.left(estrela + 1) : QString()) + p.descricao);
                }
                mostraBusca(false);
                // An item that is not stored directly goes on by hand: Enter on the quantity leads
                // to the price, and Enter on the price stores the item through edtPrecoPExit.
                edtQtdP->setFocus();
                edtQtdP->selectAll();
            }
            // Filled for directly stored items alone, and painted here because the transaction has
            // ended by now.
            if (passo.gravado) mostraResultado(*passo.gravado);
            return;
        }
    } catch (const std::exception& ex) {
        pdv::ui::showError(QString::fromUtf8(ex.what()), this);
        // In fast entry the next scan follows at once; text left in the field would be joined to
        // the next code.
        if (ehCaixaRapido_) limpaEntrada();
    }
}

void TFrmPDV::mostraEntrada(const ItemDaEntrada& item)
{
    edtPrecoP->setReadOnly(!item.precoEditavel);
    edtQtdP->setText(item.textoQuantidade);
    edtPrecoP->setText(MoedaBr(item.preco));
    lblTotalP->setText(MoedaBr(item.total));
}

// Makes one attempt at the entry and returns what it found, what still has to be asked, or the
// stored result. It opens no dialog and paints nothing, because comRetentativas may run the body
// more than once. It does replace lista_, atual_ and ehCaixaRapido_.
TFrmPDV::PassoEntrada TFrmPDV::passoDaEntrada(const Entrada& e, const QString& quantidade, bool gradePedida,
                                              bool serialPedido)
{
    // Lookup and fast-entry insertion share the item's transaction: one
    // commit per Enter. The screen changes only after it committed. When
    // the item meets another terminal's change of the same stock row the
    // whole pass runs again (lookup included, on a fresh snapshot).
    PassoEntrada r;
    const RegrasEntrada regras{.caixaRapido = config_.caixaRapido,
                               .bloquearPreco = config_.bloquearPreco,
                               .temBalanca = bool(balanca_.lerPeso),
                               .prefixoBalanca = config_.prefixoBalanca,
                               .modeloBalanca = config_.modeloBalanca};
    pdv::db::comRetentativas(dados_.Conexao, [&] {
        // A repeated attempt starts from a blank result, so nothing of the one that failed reaches
        // the caller.
        r = PassoEntrada{};
        pdv::db::Transaction tx(dados_.Conexao);
        // A code is looked up here, inside the transaction. An entry by description uses the list
        // and the row the operator already has on screen.
        if (e.porCodigo) {
            lista_ = e.busca == Busca::Balanca ? busca_->BuscaProdutoBalanca(e.codigo)
                                               : busca_->BuscaProdutoCodigoBarras(e.codigo);
            atual_ = lista_.empty() ? -1 : 0;
        }
        if (atual_ < 0 || lista_.empty()) {
            tx.commit();
            return;
        }
        r.achou = true;
        const Produto& p = lista_[size_t(atual_)];
        // The grade's price counts only after the grade was chosen; before that FGrade does not
        // point at one.
        const Currency precoGrade = p.grade && gradePedida ? PrecoGrade(dados_.Conexao, FGrade) : Currency(0);
        r.item = itemDaEntrada(e, quantidade, p, regras, pesoLido_, gradePedida, serialPedido, precoGrade,
                               QDate::currentDate());
        if (r.item.pesar) {
            // The transaction ends before the scale or the operator is asked. The product stays in
            // lista_, and the next pass looks up what it needs again.
            tx.rollback();
            return;
        }
        // From here on the flag follows the item and not just the terminal's setting; the error
        // handler of EdtProdutoPKeyPress reads it to decide whether to clear the field.
        ehCaixaRapido_ = r.item.direto;
        if (r.item.pedeGrade || r.item.pedeSerial) {
            tx.rollback();
            return;
        }
        if (!r.item.direto) {
            tx.commit();
            return;
        }
        r.gravado = gravaEntrada(r.item.preco, r.item.quantidade);
        if (!r.gravado->gravado) {
            tx.rollback();  // refused or failed: nothing of it stays
            return;
        }
        // A commit that fails is turned into a message instead of an exception. The result is
        // blanked first, so mostraResultado adds no row for an item that was not stored.
        try {
            tx.commit();
        } catch (const std::exception& ex) {
            *r.gravado = ResultadoItem{};
            r.gravado->mensagem = QString::fromUtf8(ex.what()) + FromUtf8("\r\nEntre em contato com o suporte!");
        }
    });
    return r;
}

// Takes the price and the quantity from the fields on screen, as the operator left them: the way
// of the manual entry. The direct entry passes its values instead, since the screen may not show
// them yet.
ResultadoItem TFrmPDV::gravaEntrada()
{
    return gravaEntrada(valorCampo(edtPrecoP->text(), Currency(0)), valorCampo(edtQtdP->text(), Currency(1)));
}

// Stores the selected product with this price and quantity, and tells failures through the
// result's message. With no product selected, or while another insertion is running, it returns an
// empty result and stores nothing.
ResultadoItem TFrmPDV::gravaEntrada(Currency preco, Currency quantidade)
{
    ResultadoItem r;
    if (atual_ < 0 || inserindo_) return r;
    inserindo_ = true;
    const Produto p = lista_[size_t(atual_)];
    try {
        // FGrade is -1 when the grade dialog was left without a choice, and the item is then
        // stored with 0, the value for no grade. The serial starts as "0" and converts to 0 in the
        // same way.
        r = itens_->InsereItem(p, EdtProdutoP->text(), QString(), preco, quantidade, std::max(FGrade, 0), 0, vSerie.toInt());
    } catch (const pdv::db::DbError& e) {
        // Cleared before the possible rethrow below; left set, it would make each later insertion
        // return at once without storing anything.
        inserindo_ = false;
        // Inside the Enter's transaction a conflict with another terminal
        // goes up to it, which starts again.
        if (pdv::db::conflitoConcorrente(e) && dados_.Conexao.inTransaction()) throw;
        r = ResultadoItem{};
        // A conflict that arrives here, from an insertion with no transaction around it for
        // example, gets the conflict's own wording. Other database errors keep their text, with
        // the advice to call support.
        r.mensagem = pdv::db::conflitoPersistente(e) || pdv::db::conflitoConcorrente(e)
                         ? pdv::db::mensagemConflito()
                         : e.message() + FromUtf8("\r\nEntre em contato com o suporte!");
    } catch (const std::exception& e) {
        r = ResultadoItem{};
        r.mensagem = QString::fromUtf8(e.what()) + FromUtf8("\r\nEntre em contato com o suporte!");
    }
    inserindo_ = false;
    return r;
}

// Paints an insertion's outcome in a fixed order: the entry line is cleared, the row appended, and
// the message comes last, because it waits for the operator and the grid should already be right
// behind it.
void TFrmPDV::mostraResultado(const ResultadoItem& r)
{
    if (r.limpaEntrada) limpaEntrada();
    if (r.gravado) acrescentaItem(r);
    if (!r.mensagem.isEmpty()) pdv::ui::showMessage(r.mensagem, pdv::ui::MsgKind::Warning, this);
    PosicionaFoco(FromUtf8("I"));
}

void TFrmPDV::insereDaEntrada()
{
    if (atual_ < 0 || inserindo_) return;
    mostraResultado(gravaEntrada());
}

// Closes the manual entry: the total is worked out from both fields once more, since either may
// have been edited, and the focus leaves the price before the item is stored.
void TFrmPDV::edtPrecoPExit()
{
    lblTotalP->setText(MoedaBr(valorCampo(edtQtdP->text(), Currency(1)).mul(valorCampo(edtPrecoP->text(), Currency(0))).abnt()));
    EdtProdutoP->setFocus();
    insereDaEntrada();
}

// Climbs from the control to its window. The comparison with this screen comes before the test for
// a window, because the screen may itself be one. Objects that are not widgets give false, and a
// dialog stops the climb at its own window.
bool TFrmPDV::ehDescendente(QObject* o) const
{
    // Only widgets of this window: a dialog it owns routes its own keys.
    for (auto* w = qobject_cast<QWidget*>(o); w; w = w->parentWidget()) {
        if (w == this) return true;
        if (w->isWindow()) return false;
    }
    return false;
}

// Receives the application's events before their targets do. The order is: idle clock, keys to be
// dropped, clicks on the table tiles, the tabs' fields, the counter's three fields and, last, the
// shortcuts. Returning true consumes the event; false lets it go on to the control.
bool TFrmPDV::eventFilter(QObject* o, QEvent* e)
{
    // Comes before the tests on the target, so a key or click in a dialog counts as activity too.
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::MouseButtonPress) ultimaEntrada_.restart();
    // Two filters in one: descartaTeclas_ drops any key while the queue is emptied after a
    // closing, and descartaTeclasAte_ drops just F10 for a short time afterwards. ShortcutOverride
    // is included because Qt sends it ahead of the key press. Keys for an open modal dialog are
    // let through.
    if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease || e->type() == QEvent::ShortcutOverride) &&
        (descartaTeclas_ || (!descartaTeclasAte_.hasExpired() && teclaDoFechamento(static_cast<QKeyEvent*>(e)))) &&
        ehDescendente(o) && !QApplication::activeModalWidget())
        return true;
    // A table's tile is recognised by its "mesa" property, which holds the table's number. Qt
    // sends a press before the double click, so ImgOcupadoClick has already run when the double
    // click arrives.
    if ((e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) && o->property("mesa").isValid() &&
        !QApplication::activeModalWidget()) {
        const int mesa = o->property("mesa").toInt();
        if (e->type() == QEvent::MouseButtonDblClick) {
            // Any state other than "O" counts as free here; a double click on an occupied table,
            // or on a number missing from the list, does nothing more.
            const bool livre = std::any_of(mesasTiles_.begin(), mesasTiles_.end(),
                                           [&](const auto& t) { return t.first == mesa && t.second != u"O"; });
            if (livre) imgLivreDblClick(mesa);
        } else {
            ImgOcupadoClick(mesa);
        }
        return true;
    }
    if (e->type() != QEvent::KeyPress || !ehDescendente(o) || QApplication::activeModalWidget()) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (teclaAbas(o, k)) return true;
    if (o == EdtProdutoP) {
        // Function keys and arrows carry no text and must pass this test, or they would be
        // swallowed here; the blank character stands in for them because at(0) needs at least one
        // character.
        if (!teclaProdutoAceita(EdtProdutoP->text(), k->text().isEmpty() ? QChar() : k->text().at(0)) && !k->text().isEmpty())
            return true;
        if (!DBGridBuscaP->isHidden() && (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) && !lista_.empty()) {
            // The arrows move the selection while the focus stays in the product field, so the
            // operator can go on typing. The index is held within the list: with 5 rows, Down on
            // row 4 stays on 4, and Up on row 0 stays on 0.
            atual_ = std::clamp(atual_ + (k->key() == Qt::Key_Down ? 1 : -1), 0, int(lista_.size()) - 1);
            DBGridBuscaP->selectRow(atual_);
            mostraValores(EdtProdutoP->text());
            return true;
        }
        // Key_Return is the main key and Key_Enter the one on the numeric pad; both must be tested
        // wherever an entry is confirmed.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            EdtProdutoPKeyPress();
            return true;
        }
    }
    if (o == edtQtdP) {
        if (!k->text().isEmpty() && !teclaQuantidadeAceita(k->text().at(0))) return true;
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Enter on the quantity stores nothing yet: it moves on to the price and refreshes the
            // total, and the price's own Enter completes the item.
            edtPrecoP->setFocus();
            edtPrecoP->selectAll();
            lblTotalP->setText(MoedaBr(valorCampo(edtQtdP->text(), Currency(1)).mul(valorCampo(edtPrecoP->text(), Currency(0))).abnt()));
            return true;
        }
    }
    if (o == edtPrecoP) {
        if (!k->text().isEmpty() && !teclaPrecoAceita(k->text().at(0))) return true;
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            edtPrecoPExit();
            return true;
        }
    }
    // Keys the fields did not take are tried as shortcuts; a false from there returns them to the
    // control as ordinary typing.
    return FormKeyDown(k->key(), k->modifiers());
}

void TFrmPDV::actReceberExecute()
{
    try {
        pdv::receivables::TfrmConsReceber::MostraDoCaixa(dados_, this, servicos_.receber);
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
}

// In delivery mode the quick registration opens on the first customer found for the phone number,
// or on a new one (0) when none was found. In the other modes the full register works on the
// shared dados_.qryPessoas, which must not be left in the middle of an insertion.
void TFrmPDV::actClienteExecute()
{
    if (dados_.FTIpoPDV == QLatin1String("DELIVERY")) {
        // The customer of the number typed, in the quick registration.
        CadastroRapidoCliente(clientesFone_.empty() ? 0 : clientesFone_.front().codigo);
        return;
    }
    // The full people register on a new person; the person is stored
    // when the register closes after its save.
    try {
        auto& pessoas = dados_.qryPessoas;
        if (!pessoas.isOpen()) pessoas.open();
        pdv::backoffice::TfrmCadPessoa cad(dados_, this, servicos_.retaguarda);
        pessoas.append();
        pdv::ui::execModal(cad);
        // A register closed without saving leaves the new row pending. It is cancelled here, and
        // in the handler below after an error, so the next user of the shared query does not find
        // it still inserting.
        if (pessoas.editingOrInserting()) pessoas.cancel();
    } catch (const std::exception& e) {
        if (dados_.qryPessoas.editingOrInserting()) dados_.qryPessoas.cancel();
        pdv::ui::showError(FromUtf8(e.what()), this);
    }
}

void TFrmPDV::naoDisponivel(const QString& comando)
{
    pdv::ui::showMessage(comando.trimmed() + FromUtf8(": função ainda não disponível neste terminal."),
                         pdv::ui::MsgKind::Information, this);
}

// Runs the command of a key, whether it came from the keyboard, a side button or the menu. True
// means the key was taken, also when its command is hidden or disabled, so that it does not end up
// as input in a field; false gives it back to the control.
bool TFrmPDV::FormKeyDown(int key, Qt::KeyboardModifiers mods)
{
    const bool ctrl = mods & Qt::ControlModifier;
    const auto ativo = [](QLabel* c) { return c->isEnabled(); };
    const auto mostrado = [](QLabel* c) { return !c->isHidden(); };
    switch (key) {
    case Qt::Key_Escape:
        // Escape goes one step at a time: an open search is closed first, and the next Escape asks
        // about leaving. close() then goes through closeEvent, which puts its own question.
        if (!DBGridBuscaP->isHidden()) {
            mostraBusca(false);
            return true;
        }
        if (pdv::ui::confirm(FromUtf8("Tem certeza de que deseja sair?"), this)) close();
        return true;
    case Qt::Key_F1: PopupMenu_opcoes->popup(cxButton3->mapToGlobal(QPoint(0, cxButton3->height()))); return true;
    case Qt::Key_F2: if (ativo(btnCaixa)) btnCaixaClick(); return true;
    case Qt::Key_F3: if (ativo(btnVendedor)) btnVendedorClick(); return true;
    case Qt::Key_F4: if (ativo(btnAvancada) && mostrado(btnAvancada)) btnAvancadaClick(); return true;
    case Qt::Key_F5: if (ativo(btnImportar)) btnImportarClick(); return true;
    case Qt::Key_F6: if (ativo(btnCancVenda) && mostrado(btnCancVenda)) btnCancVendaClick(); return true;
    case Qt::Key_F7: if (ativo(btnFinaliza) && mostrado(btnFinaliza)) btnFinalizaClick(); return true;
    case Qt::Key_F8: if (ativo(btnResumo) && mostrado(btnResumo)) btnResumoClick(); return true;
    case Qt::Key_F9: if (ativo(btnSangria) && mostrado(btnSangria)) btnSangriaClick(); return true;
    case Qt::Key_F10: if (ativo(BtnSuprimento) && mostrado(BtnSuprimento)) BtnSuprimentoClick(); return true;
    case Qt::Key_F11: if (mostrado(btnRemoveProduto)) btnRemoveProdutoClick(); return true;
    case Qt::Key_F12:
        if (PanelPDV->isEnabled()) {
            EdtProdutoP->setFocus();
            EdtProdutoP->selectAll();
        }
        return true;
    case Qt::Key_Delete: {
        // On every tab: its item grid, or its product field while empty.
        QWidget* f = focusWidget();
        // Del deletes an item when the focus is on a tab's item grid, or on the tab's product
        // field while it is empty. With text in the field the key keeps its usual meaning and
        // edits the text.
        if (mostrado(btnDelItem) && (f == DBGridP || f == DBGridR || f == DBGridD ||
                                     (f == produtoDaAba() && produtoDaAba()->text().isEmpty()))) {
            btnDelItemClick();
            return true;
        }
        return false;
    }
    default: break;
    }
    // Plain letters leave here untouched and go on to the field as typing.
    if (!ctrl) return false;
    // The filter runs before the field, so these combinations take the place of the editor's own
    // Ctrl+A or Ctrl+C while the focus is on this screen.
    switch (key) {
    case Qt::Key_P: pdv::ui::showMessage(FromUtf8("Em desenvolvimento!"), pdv::ui::MsgKind::Information, this); return true;
    case Qt::Key_A:
    case Qt::Key_G: if (mostrado(btnGaveta)) actAbrirExecute(); return true;
    case Qt::Key_R: if (mostrado(btnReceber)) actReceberExecute(); return true;
    case Qt::Key_L: if (mostrado(btnBuscaPreco)) actBuscaExecute(); return true;
    case Qt::Key_C: if (mostrado(btnClientes)) actClienteExecute(); return true;
    case Qt::Key_I: if (mostrado(btnReimprimir)) btnReimprimirClick(); return true;
    case Qt::Key_T: btnTefClick(); return true;
    case Qt::Key_D: btnDescontoClick(); return true;
    // Restaurant and delivery commands: their entries are shown by the mode.
    case Qt::Key_S: if (mostrado(btnImprimirPedidos)) btnImprimirPedidosClick(); return true;
    case Qt::Key_E: if (mostrado(btnImprimeItem)) btnImprimeItemClick(); return true;
    case Qt::Key_B: if (mostrado(btnTransferirMesa)) btnTransferirMesaClick(); return true;
    case Qt::Key_M: if (mostrado(btnAtualizaMesa)) btnAtualizaMesaClick(); return true;
    case Qt::Key_N: if (mostrado(btnAbrirMesa)) btnAbrirMesaClick(); return true;
    default: return false;
    }
}

// The Tag holds what F2 means at the moment, 1 for opening the till. The sale is loaded after the
// opening dialog, since it belongs to the till in use.
void TFrmPDV::btnCaixaClick()
{
    if (btnCaixa->property("Tag").toInt() == 1) {
        ChamaAberturaCaixa();
        venda_->VendaExiste();
        AtualizaGradeItens();
    } else {
        EncerraCaixa();
    }
}

void TFrmPDV::btnSangriaClick() { abreMovimentoCaixa(QString::fromLatin1(kSangria)); }

void TFrmPDV::SuprimentoClick() { abreMovimentoCaixa(QString::fromLatin1(kSuprimento)); }

// Cash in and cash out share this path and differ just in the type given to the dialog. Both obey
// the state of btnSangria, so switching that label off blocks both. The supervisor is asked each
// time; a release is not kept for the next movement.
void TFrmPDV::abreMovimentoCaixa(const QString& tipo)
{
    if (btnSangria->isHidden() || !btnSangria->isEnabled()) return;
    // Taking money out of the drawer is what the company's EXCLUI_PDV
    // guards: a cashier who is not a supervisor needs a supervisor's release.
    if (config_.excluiPdv && !dados_.eSupervisor && !pdv::core::TFrmSupervisor::Autorizar(dados_, this)) {
        PosicionaFoco();
        return;
    }
    TFrmSuprimento_Sangria dlg(dados_, this, servicos_.receber.impressora);
    dlg.vTipo = tipo;
    pdv::ui::execModal(dlg);
    PosicionaFoco();
}

// Opens the summary of the logged-in user's current lot for viewing. VwResumo is true here and
// false in EncerraCaixa, which uses the same dialog as a step of the closing and reads its answer.
void TFrmPDV::btnResumoClick()
{
    if (btnResumo->isHidden()) return;
    TfrmResumoCaixa f(dados_, this, servicos_.receber.impressora);
    f.setWindowTitle(FromUtf8("Resumo Caixa - Usuário:") + dados_.vUsuario);
    f.FUsuario = dados_.idUsuario;
    f.FLote = dados_.Lote;
    f.Tag = 1;
    f.VwResumo = true;
    pdv::ui::execModal(f);
    PosicionaFoco();
}

// Closes the till in steps, each of which can stop it: the warning about an unfinished sale, the
// confirmation, the summary dialog and the account's closing in the database. The state on screen
// changes only after the last one has succeeded, so an earlier stop leaves the till open as it
// was.
void TFrmPDV::EncerraCaixa()
{
    // A sale with items left unfinished stays open after the closing: the
    // operator hears of it before deciding.
    const int aberta = venda_->BuscaVendaAberta();
    // The tests run from left to right: the items are counted only if a sale is open, and the
    // question is put only if it has any. An open sale without items closes without a word.
    if (aberta > 0 &&
        dados_.Conexao.scalar(FromUtf8("select count(*) from VENDAS_DETALHE where FKVENDA = :v"), {{FromUtf8("v"), aberta}})
                .toInt() > 0 &&
        !pdv::ui::confirm(FromUtf8("Há uma venda em aberto neste caixa (venda nº %1), que continuará em aberto depois "
                                   "do fechamento.\r\nDeseja fechar o caixa assim mesmo?")
                              .arg(aberta),
                          this)) {
        PosicionaFoco();
        return;
    }
    if (!pdv::ui::confirm(FromUtf8("Tem certeza de que deseja Fechar Caixa?"), this)) return;
    bool podeFechar = false;
    {
        TfrmResumoCaixa f(dados_, this, servicos_.receber.impressora);
        f.setWindowTitle(FromUtf8("Resumo Caixa - Usuário:") + dados_.vUsuario);
        f.FUsuario = dados_.idUsuario;
        f.FLote = dados_.Lote;
        f.Tag = 1;
        f.VwResumo = false;
        pdv::ui::execModal(f);
        // The dialog's verdict is copied out, because the dialog is destroyed at the end of this
        // block, before the account is closed.
        podeFechar = f.podeFecharCaixa();
    }
    if (!podeFechar) {
        PosicionaFoco();
        return;
    }
    try {
        FechaContaCaixa(dados_, venda_->BuscaVendaAberta());
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
        PosicionaFoco();
        return;
    }
    CaixaAberto = false;
    TimerInatividade->stop();
    // The till is closed: the sale screen ends, and with it the program.
    pdv::ui::showMessage(FromUtf8("Caixa fechado. O programa será encerrado."), pdv::ui::MsgKind::Information, this);
    // Tells closeEvent that the decision is already made, so closing the window does not ask the
    // operator again.
    caixaEncerrado_ = true;
    close();
}

// Opens the till through its dialog and switches the screen on. If the dialog is left without
// opening, nothing changes; a caller that needs an open till must look at CaixaAberto afterwards,
// as btnImportarClick does.
void TFrmPDV::ChamaAberturaCaixa()
{
    TfrmAbreCaixa dlg(dados_, ModoAbertura::Abre, this);
    pdv::ui::execModal(dlg);
    if (!dlg.aberto) return;
    CaixaAberto = true;
    habilitacampos(true);
    btnCaixa->setText(FromUtf8("F2 | Fechar Caixa").leftJustified(30));
    // Any value but 1 makes the next F2 close the till.
    btnCaixa->setProperty("Tag", 2);
    lbl_StatusCaixa->setText(FromUtf8("CAIXA ABERTO"));
    MostraCaixa();
    if (config_.bloqueioInatividade) TimerInatividade->start();
    PosicionaFoco();
}

// Hands the sale to the closing screen and, if it was concluded, readies the next one. The checks
// before it can stop the process with a message and leave the sale open. The grid and the focus
// are renewed at the end, also when the closing was given up or failed.
void TFrmPDV::btnFinalizaClick()
{
    if (btnFinaliza->isHidden()) return;
    bool fechamentoAberto = false;
    if (modoDelivery()) GravaObservacoes();
    try {
        // A delivery order is the customer's: none found yet, nothing to finish.
        if (modoDelivery() && (venda_->codigo() <= 0 || venda_->clienteId() == config_.clientePadrao)) {
            if (pnDelivery->isEnabled()) edtFone->setFocus();
            pdv::ui::showMessage(FromUtf8("Informe o Cliente!"), pdv::ui::MsgKind::Warning, this);
            return;
        }
        // An empty answer means the sale may go on; a text is the reason to stop, and it is shown
        // as it comes.
        if (auto pare = venda_->preparaFinalizacao()) {
            pdv::ui::showMessage(*pare, pdv::ui::MsgKind::Warning, this);
            PosicionaFoco();
            return;
        }
        if (!abreFechamento) {
            pdv::ui::showMessage(FromUtf8("O fechamento da venda ainda não está disponível neste terminal. A venda continua "
                                          "aberta com todos os itens."),
                                 pdv::ui::MsgKind::Warning, this);
            PosicionaFoco();
            return;
        }
        // Set before the call and not after it, so the waiting keys are dropped even if the
        // closing ends by an exception.
        fechamentoAberto = true;
        const bool finalizou = abreFechamento(dados_, venda_->codigo(), this);
        if (finalizou) {
            if (!dados_.TerminalCaixa) venda_->FecharPrevenda();
            // Tables and delivery orders: the table is free again, and no
            // sweep of the till's open sales (the other tables' and
            // customers' sales stay open).
            if (modoMesas() || modoDelivery()) encerraVendaAba(modoMesas());
            else {
                try {
                    venda_->IniciaNovaVenda();
                } catch (const std::exception& e) {
                    // The prefix tells the operator that it was the start of the next sale that
                    // failed, and not the closing. The outer handler shows it.
                    throw std::runtime_error(FromUtf8("Erro ao iniciar nova venda: ").toStdString() + e.what());
                }
            }
            ConfiguraBalanca();
            // The emptied list matters: an empty Enter finishes a sale when the list has a row,
            // and a product of the last sale must not trigger that on the new one.
            lista_.clear();
            atual_ = -1;
            limpaEntrada();
        }
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
    AtualizaGradeItens();
    PosicionaFoco();
    if (fechamentoAberto) {
        // The keys pressed while the closing was being finished are queued
        // by now: they are delivered here, and dropped; so is the closing's
        // F10 pressed again by a hurried hand just after.
        descartaTeclas_ = true;
        // Delivers the queued events while descartaTeclas_ is set, so eventFilter swallows the
        // keys among them. The flag has to be lowered again straight after, or the screen would
        // stop taking keys.
        QCoreApplication::processEvents();
        descartaTeclas_ = false;
        descartaTeclasAte_.setRemainingTime(kDescarteTeclasMs);
    }
}

// Cancels the sale, table or order of the current mode, with the number of an issued NFC-e added
// to the question when there is one. A refused release leaves at once, as nothing has changed by
// then.
void TFrmPDV::btnCancVendaClick()
{
    if (btnCancVenda->isHidden()) return;
    QString aviso;
    const QString numero = dados_.Conexao.scalar(FromUtf8("select NUMERO from NFCE_MASTER where FK_VENDA = :v and SITUACAO <> 'C'"),
                                                 {{FromUtf8("v"), venda_->codigo()}}).toString();
    if (!numero.isEmpty()) aviso = FromUtf8("Existe NFC-e emitida para esta venda!\nNúmero NFCe...:") + numero;
    try {
        const QString pergunta = modoMesas()      ? FromUtf8("Deseja Cancelar Mesa?")
                                 : modoDelivery() ? FromUtf8("Deseja Cancelar Pedido?")
                                                  : FromUtf8("Deseja Cancelar Venda?");
        if (pdv::ui::confirm(pergunta + FromUtf8("\n") + aviso, this)) {
            if (config_.excluiPdv && !dados_.eSupervisor && !pdv::core::TFrmSupervisor::Autorizar(dados_, this)) return;
            // Cards approved on the sale go back through the run's TEF.
            const QString erro = venda_->cancela(*itens_, servicos_.tef ? servicos_.tef->FrmTef() : nullptr);
            // An empty text from the cancelling means it was done; anything else is the reason it
            // was not. The entry line is cleared in both cases, but the tab's sale is ended below
            // only after a success.
            if (!erro.isEmpty()) pdv::ui::showMessage(erro, pdv::ui::MsgKind::Warning, this);
            limpaEntrada();
            if (erro.isEmpty() && (modoMesas() || modoDelivery())) encerraVendaAba(modoMesas());
        }
        // The counter works on an open sale, so one is looked for or made ready again here, also
        // when the operator answered no. Tables and delivery choose theirs on the tab.
        if (!modoMesas() && !modoDelivery()) venda_->VendaExiste();
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
    AtualizaGradeItens();
    PosicionaFoco();
}

void TFrmPDV::btnDelItemClick()
{
    // The Del key and the F1 menu entry both end here: the command's own
    // state decides, whichever way it was asked.
    if (!btnDelItem->isEnabled() || btnDelItem->isHidden()) return;
    // The item selected on the tab in use: the counter's, the table's or the
    // delivery order's grid.
    QTableWidget* const grade = gradeItensDaAba();
    const int linha = grade->currentRow();
    // With no row selected, as in an empty sale, there is nothing to ask: the focus just returns
    // to the entry.
    if (linha < 0 || !grade->item(linha, 0)) {
        PosicionaFoco(FromUtf8("I"));
        return;
    }
    const int codigo = grade->item(linha, 0)->data(Qt::UserRole).toInt();
    try {
        const QString aviso = VerificaNFCeEmitida(FromUtf8("EXCLUIR ITEM"));
        if (pdv::ui::confirm(FromUtf8("Deseja Excluir Item?\r\n") + aviso, this)) {
            // Ringing an item up, taking the money and deleting the item is
            // the till fraud the company's EXCLUI_PDV guards against.
            if (config_.excluiPdv && !dados_.eSupervisor && !pdv::core::TFrmSupervisor::Autorizar(dados_, this)) {
                PosicionaFoco(FromUtf8("I"));
                return;
            }
            const QString erro = itens_->ExcluiItem(codigo);
            if (!erro.isEmpty()) pdv::ui::showMessage(erro, pdv::ui::MsgKind::Warning, this);
            else venda_->AtualizaSubtotalAposExclusao();
        }
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
    AtualizaGradeItens();
    PosicionaFoco(FromUtf8("I"));
}

// Looks for a fiscal note of the current sale that counts for the purpose given, and returns a
// warning with the first one's number, or an empty text. For "CANCELA VENDA" any filled status but
// C counts, O included; for other purposes neither C nor O does. With no sale loaded the answer is
// empty.
QString TFrmPDV::VerificaNFCeEmitida(const QString& finalidade)
{
    if (venda_->codigo() <= 0) return {};
    pdv::db::Query q(dados_.Conexao, FromUtf8("select NUMERO, SITUACAO from NFCE_MASTER where FK_VENDA = :venda"));
    q.setParam(FromUtf8("venda"), venda_->codigo());
    for (q.open(); !q.eof(); q.next()) {
        const QString sit = q.text(FromUtf8("SITUACAO")).trimmed();
        const bool conta = finalidade == QLatin1String("CANCELA VENDA")
                               ? !q.isNull(FromUtf8("SITUACAO")) && sit != QLatin1String("C")
                               : sit != QLatin1String("C") && sit != QLatin1String("O");
        if (conta) return FromUtf8("Existe NFC-e emitida para esta venda!\nNúmero NFCe...:") + q.text(FromUtf8("NUMERO"));
    }
    return {};
}

void TFrmPDV::Timer1Timer()
{
    const QDateTime agora = QDateTime::currentDateTime();
    painelStatus[3]->setText(FromUtf8("Data/Hora : ") + agora.toString(FromUtf8("dd/MM/yyyy HH:mm:ss")));
    lb_dth->setText(FromUtf8("Data/Hora: ") + agora.toString(FromUtf8("dd/MM/yyyy HH:mm")));
    painelStatus[4]->setText(FromUtf8("CAPS  NUM"));
}

// Whole seconds since the last key or click seen by eventFilter, rounded down: 2999 ms still count
// as 2.
unsigned TFrmPDV::SegundosInativo() const { return unsigned(ultimaEntrada_.elapsed() / 1000); }

// Shows the idle time each second and locks the screen once the limit is reached. The limit is set
// in minutes: with 5, the lock comes at 300 seconds.
void TFrmPDV::TimerInatividadeTimer()
{
    const unsigned ocioso = SegundosInativo();
    lblTempoOcioso->setText(FromUtf8("Tempo inativo :  %1 segundos").arg(ocioso));
    const long limite = long(config_.minutosInatividade) * 60;
    if (config_.bloqueioInatividade && long(ocioso) >= limite) {
        // Stopped while the lock is up: the dialog runs its own event loop, and further ticks
        // there would open a second lock over the first. It starts again after the release.
        TimerInatividade->stop();
        BloqueiaPorInatividade();
    }
    TimerInatividade->start();
}

void TFrmPDV::BloqueiaPorInatividade()
{
    // The screen stays locked until the logged-in operator or a supervisor
    // gives his password (a wrong one keeps the dialog open). Leaving it in
    // any other way is "Fechar": with the company's lock on, the program
    // ends, so nobody sells on without a password.
    pdv::ui::showMessage(FromUtf8("PDV bloqueado por inatividade. Informe login e senha do operador para liberar"),
                         pdv::ui::MsgKind::Information, this);
    TfrmLoginOperador f(dados_, this);
    if (pdv::ui::execModal(f) != QDialog::Accepted) {
        // Leaving by Escape or by the window's frame does not go through the close button, so its
        // handler is called here to get the same outcome.
        if (!f.fechou) f.BitBtn2Click();
        if (f.encerraPrograma) {
            caixaEncerrado_ = true;
            // This runs inside a timer's handler, so the closing is posted and happens after it
            // returns. The flag set before it spares the question in closeEvent.
            QTimer::singleShot(0, this, [this] { close(); });
            return;
        }
    }
    // The idle time starts again from the release, and not from the last key before the lock.
    ultimaEntrada_.restart();
}

// Asks before closing, unless the till's closing or the inactivity lock has already decided it. A
// refusal ignores the event, and the window stays with its timers running.
void TFrmPDV::closeEvent(QCloseEvent* e)
{
    if (!caixaEncerrado_ && !pdv::core::Tform_msg_confirmacao::Perguntar(this, FromUtf8("Deseja sair do PDV?"),
                                                      FromUtf8("O PDV será fechado, certifique de salvar suas alterações."))) {
        e->ignore();
        return;
    }
    TimerInatividade->stop();
    e->accept();
}

// This and the two methods after it give the quantity field, item grid and product field of the
// tab in view, so weighing, deleting and searching work alike on all three. The indexes are those
// of the order of creation in montaTela.
QLineEdit* TFrmPDV::qtdDaAba() const
{
    switch (PageControl2->currentIndex()) {
    case 1: return edtQtdR;
    case 2: return EdtQtdD;
    default: return edtQtdP;
    }
}

QTableWidget* TFrmPDV::gradeItensDaAba() const
{
    switch (PageControl2->currentIndex()) {
    case 1: return DBGridR;
    case 2: return DBGridD;
    default: return DBGridP;
    }
}

QLineEdit* TFrmPDV::produtoDaAba() const
{
    switch (PageControl2->currentIndex()) {
    case 1: return edtProdutoR;
    case 2: return edtProdutoD;
    default: return EdtProdutoP;
    }
}

// Reads the scale's settings again, at the first showing and after each concluded sale, so a
// change in them takes effect without a restart. It does not open the port: leBalanca opens it for
// each reading and closes it afterwards.
void TFrmPDV::ConfiguraBalanca()
{
    try {
        balanca_ = ConfigBalanca::ler(dados_.Conexao, dados_.Getcomputer());
        // balanca_ is already replaced at this point, so a terminal whose scale was switched off
        // stops weighing even though the method leaves here.
        if (!balanca_.lerPeso) return;
        // The scale's port of this machine ("COM9=/dev/ttyUSB0").
        TKitDevice::CarregarMapaSerial(pdv::host::besideExecutable(FromUtf8("Portas.ini")).toStdString());
        if (KitBAL1->Ativo()) KitBAL1->Desativar();
        // Thrown so that a missing model is told in the same dialog as the other errors of the
        // scale's setup.
        if (!balanca_.marca) throw std::runtime_error("Modelo da balança não configurado.");
    } catch (const std::exception& e) {
        pdv::ui::modal().message(pdv::ui::MsgKind::Error, FromUtf8("Erro"),
                                 FromUtf8("Erro ao configurar a balança:\n") + QString::fromUtf8(e.what()),
                                 pdv::ui::Buttons::Ok, this);
    }
}

// Makes one reading: closes the port if it was left open, opens it with the current settings, asks
// for the weight and closes it on every way out. The weight itself arrives through KitBAL1LePeso;
// true just means that no step failed, and not that there is a usable weight.
bool TFrmPDV::leBalanca()
{
    // Errors while closing are swallowed, so that they neither hide the error being reported nor
    // make a good reading fail.
    const auto fecha = [this] {
        try {
            if (KitBAL1->Ativo()) KitBAL1->Desativar();
        } catch (...) {
        }
    };
    const auto erro = [this](const char* texto, const std::exception& e) {
        pdv::ui::modal().message(pdv::ui::MsgKind::Error, FromUtf8("Erro"), FromUtf8(texto) + QString::fromUtf8(e.what()),
                                 pdv::ui::Buttons::Ok, this);
    };
    fecha();
    // Leaves the device a pause between closing the port and opening it again.
    Espera(150);
    try {
        configuraKitBAL(*KitBAL1, balanca_);
        KitBAL1->Ativar();
    } catch (const std::exception& e) {
        fecha();
        erro("Erro ao conectar na balança:\n", e);
        return false;
    }
    try {
        KitBAL1->LePeso(2000);
    } catch (const std::exception& e) {
        fecha();
        erro("Erro ao ler peso da balança:\n", e);
        return false;
    }
    fecha();
    return true;
}

// Gets the weight of the selected product and answers whether there is one. A quantity above zero
// is taken as the weight without asking the scale. It gives false for a product that is not sold
// by weight and for a terminal that does not read the scale.
bool TFrmPDV::LePesoProduto(Currency quantidade)
{
    if (atual_ < 0 || atual_ >= int(lista_.size()) || !lista_[size_t(atual_)].pesado) return false;
    if (quantidade > Currency(0)) {
        qtdDaAba()->setText(formataPeso(quantidade, 4));
        return true;
    }
    if (!balanca_.lerPeso) return false;
    // Forgets the previous weight first, so a reading without a result cannot pass off the last
    // product's weight as its own.
    pesoLido_.reset();
    // Both are needed: the reading may go through and still bring zero, in which case the warning
    // was shown and pesoLido_ stays empty.
    return leBalanca() && pesoLido_.has_value();
}

// Receives each weight from the scale. A positive one goes to the F10 sale while FModoSuprimento
// is set, and otherwise to the entry in progress and to the quantity field of the tab in view;
// zero or less gives a warning and returns the focus to the product.
void TFrmPDV::KitBAL1LePeso(const std::string&, double peso)
{
    if (peso > 0) {
        if (FModoSuprimento) {
            FPesoSuprimento = peso;
        } else {
            pesoLido_ = pesoDaBalanca(peso);
            qtdDaAba()->setText(formataPeso(*pesoLido_, 4));
        }
    } else {
        pdv::ui::modal().message(pdv::ui::MsgKind::Warning, FromUtf8("Aviso"), mensagemPeso(peso), pdv::ui::Buttons::Ok, this);
        QLineEdit* produto = produtoDaAba();
        // A disabled field cannot take the focus, and the table's product field is the one that
        // may be disabled here.
        if (produto != edtProdutoR || edtProdutoR->isEnabled()) produto->setFocus();
    }
    try {
        if (KitBAL1->Ativo()) KitBAL1->Desativar();
    } catch (...) {
    }
}

// Sells the product with the fixed code 2 by weight: it reads the scale, lets the operator confirm
// or type the weight, and stores the item without going through the product field. A scale that
// fails or is not configured leads to typing the weight by hand.
void TFrmPDV::BtnSuprimentoClick()
{
    if (BtnSuprimento->isHidden()) return;
    // Weighing and selling the fixed product is a cash movement of its own
    // kind: with EXCLUI_PDV a cashier who is not a supervisor needs a release.
    if (config_.excluiPdv && !dados_.eSupervisor && !pdv::core::TFrmSupervisor::Autorizar(dados_, this)) return;
    double lido = 0;
    if (balanca_.lerPeso) {
        // Keeps this weight apart from the normal entry: while the flag is set, KitBAL1LePeso
        // fills FPesoSuprimento and leaves pesoLido_ and the quantity field alone. It has to be
        // lowered before leaving, or later weighings would end up here too.
        FModoSuprimento = true;
        FPesoSuprimento = 0;
        if (!leBalanca()) FPesoSuprimento = 0;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // Gives a late answer of the scale time to arrive while the screen keeps painting. The
        // operator's keys and clicks stay queued for that time.
        Espera(2500);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        try {
            if (KitBAL1->Ativo()) KitBAL1->Desativar();
        } catch (...) {
        }
        FModoSuprimento = false;
        lido = FPesoSuprimento;
    }
    QString resposta;
    if (lido > 0) {
        // The weight read is offered already filled in, with three decimals. It is also the value
        // used if the dialog brings back no answer.
        const QString padrao = formataPeso(pesoDaBalanca(lido), 3);
        resposta = pdv::ui::inputText(FromUtf8("Confirmar Peso"),
                                      FromUtf8("Peso lido da balança: ") + padrao + FromUtf8(" kg\nConfirme ou edite o peso abaixo:"),
                                      padrao, false, this)
                       .value_or(padrao);
    } else {
        resposta = pdv::ui::inputText(FromUtf8("Peso não detectado"),
                                      FromUtf8("Balança não retornou peso.\nDigite o peso manualmente (ex: 0,500):"), {}, false,
                                      this)
                       .value_or(QString());
    }
    // An empty answer gives up without a message. That is also what leaving the manual box yields.
    if (resposta.trimmed().isEmpty()) return;
    const std::optional<Currency> peso = lePesoDigitado(resposta);
    if (!peso || *peso <= Currency(0)) {
        pdv::ui::showMessage(FromUtf8("Peso inválido! Digite um valor numérico maior que zero."), pdv::ui::MsgKind::Warning,
                             this);
        return;
    }
    try {
        std::vector<Produto> achados;
        {
            pdv::db::Transaction tx(dados_.Conexao);
            achados = busca_->BuscaProdutoCodigoBarras(FromUtf8("2"));
            // The lookup's transaction ends before the item is stored, so the insertion below runs
            // outside it.
            tx.commit();
        }
        if (achados.empty()) {
            pdv::ui::showMessage(FromUtf8("Produto código 2 não encontrado!"), pdv::ui::MsgKind::Warning, this);
            return;
        }
        const Produto p = achados.front();
        const Currency preco = precoVirtual(p, *peso, QDate::currentDate());
        const Currency total = peso->mul(preco).abnt();
        // These fields belong to the counter; on the other tabs the item is stored without
        // painting them.
        if (PageControl2->currentIndex() == 0) {
            edtQtdP->setText(formataPeso(*peso, 4));
            edtPrecoP->setText(MoedaBr(preco));
            lblTotalP->setText(MoedaBr(total));
        }
        ResultadoItem r;
        try {
            // Calls the insertion directly because this product does not come from lista_, which
            // is what gravaEntrada sells from. Database errors become the result's message, and
            // mostraResultado shows them like those of a normal entry.
            r = itens_->InsereItem(p, FromUtf8("2"), QString(), preco, *peso);
        } catch (const pdv::db::DbError& e) {
            r.mensagem = pdv::db::conflitoPersistente(e) || pdv::db::conflitoConcorrente(e)
                             ? pdv::db::mensagemConflito()
                             : e.message() + FromUtf8("\r\nEntre em contato com o suporte!");
        }
        mostraResultado(r);
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
}

// Offers the sellers with the sale's current one already chosen, and the name picked then goes to
// the status bar.
void TFrmPDV::btnVendedorClick()
{
    try {
        TFrmConsVendedor f(dados_, this);
        f.idVendedor = venda_->vendedorId();
        f.vNome = venda_->NomeVendedor(f.idVendedor);
        // Called by hand after the two fields are set, so the dialog prepares itself with the
        // current seller before it opens.
        f.FormShow();
        pdv::ui::execModal(f);
        // Stored whenever a sale is open, on a pre-sale terminal too.
        if (venda_->codigo() > 0 && f.idVendedor > 0) venda_->GravaVendedor(f.idVendedor);
        painelStatus[2]->setText(FromUtf8("Vendedor:") + f.vNome);
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
    PosicionaFoco();
}

void TFrmPDV::btnConsCliForClick()
{
    try {
        TfrmConsCliForNFe f(dados_, this);
        f.Tag = 2;
        pdv::ui::execModal(f);
        // A code of 0 means the dialog was left without a choice, and the sale keeps its customer.
        if (f.iCodigo > 0) venda_->GravaCliente(f.iCodigo);
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
    AtualizaGradeItens();
    PosicionaFoco();
}

void TFrmPDV::actBuscaExecute()
{
    TFrmBuscaPreco f(dados_, config_.prefixoBalanca, this);
    pdv::ui::execModal(f);
    PosicionaFoco();
}

// Created at the first use and kept for the life of the screen, so the list that FormShow starts
// loading in the background is the same one each F4 search works on.
IndicePesquisa& TFrmPDV::indicePesquisa()
{
    if (!indicePesquisa_) indicePesquisa_ = std::make_unique<IndicePesquisa>(dados_.Conexao);
    return *indicePesquisa_;
}

void TFrmPDV::btnAvancadaClick()
{
    try {
        TfrmPesquisa f(dados_, config_.checaEstoqueFiscal, config_.pesquisaPorParte, this, &indicePesquisa());
        pdv::ui::execModal(f);
        const QString d = f.vDescricao.trimmed();
        if (!d.isEmpty()) {
            QLineEdit* campo = produtoDaAba();
            campo->setText(f.vDescricao);
            // setText does not emit textEdited, so the counter's search is started by hand for the
            // chosen description.
            if (campo == EdtProdutoP) EdtProdutoPChange(f.vDescricao);
        }
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
    PosicionaFoco(FromUtf8("I"));
}

// Importing needs an open till. With it closed the operator may open it on the spot; the sale is
// then loaded and painted before the menu appears, so what is imported goes into a sale that
// exists.
void TFrmPDV::btnImportarClick()
{
    const auto menu = [this] {
        if (btnImportar->isHidden()) return;
        TfrmImportarPDV f(
            [this](int pagina) {
                if (servicos_.abreImportacao) servicos_.abreImportacao(*this, pagina);
                else naoDisponivel(btnImportar->text());
            },
            this);
        pdv::ui::execModal(f);
    };
    if (CaixaAberto) {
        menu();
    } else if (pdv::core::Tform_msg_confirmacao::Perguntar(this, FromUtf8("O caixa precisa estar aberto para realizar esta operação"),
                                                           FromUtf8("Deseja abrir o caixa agora?"))) {
        ChamaAberturaCaixa();
        // Checked again, because the opening dialog may have been left without opening the till.
        if (CaixaAberto) {
            venda_->VendaExiste();
            AtualizaGradeItens();
            menu();
        }
    }
    PosicionaFoco();
}

void TFrmPDV::btnRemoveProdutoClick()
{
    // The F11 key and the F1 menu entry both end here; a hidden or disabled
    // command does nothing, whichever way it was asked.
    if (btnRemoveProduto->isHidden() || !btnRemoveProduto->isEnabled()) return;
    if (DBGridP->rowCount() == 0 || DBGridP->currentRow() < 0) {
        pdv::ui::modal().message(pdv::ui::MsgKind::Information, FromUtf8("Informação"), FromUtf8("Não exite item para remover."),
                                 pdv::ui::Buttons::Ok, this);
        PosicionaFoco();
        return;
    }
    // Removing items by their barcode is the same till fraud as Del: one
    // release before the dialog opens covers the items removed in it.
    if (config_.excluiPdv && !dados_.eSupervisor && !pdv::core::TFrmSupervisor::Autorizar(dados_, this)) {
        PosicionaFoco(FromUtf8("I"));
        return;
    }
    {
        // The dialog removes the items itself, through itens_, so there is no result to read here:
        // the grid is simply reloaded after it closes.
        TFrmRemoveProduto f(*itens_, this);
        pdv::ui::execModal(f);
    }
    AtualizaGradeItens();
    PosicionaFoco(FromUtf8("I"));
}

// Gives a discount on the selected item of the counter's grid. The amount typed is taken off the
// unit price, and the new price is what gets stored. The supervisor's release comes before the
// dialog and is good for this one discount.
void TFrmPDV::btnDescontoClick()
{
    if (btnDesconto->isHidden()) return;
    const int linha = DBGridP->currentRow();
    if (linha < 0 || !DBGridP->item(linha, 0)) return;
    const int codigo = DBGridP->item(linha, 0)->data(Qt::UserRole).toInt();
    // A release counts only when it was given for this discount.
    if (config_.descontoItemPdv && !dados_.eSupervisor && !pdv::core::TFrmSupervisor::Autorizar(dados_, this)) {
        PosicionaFoco();
        return;
    }
    try {
        std::optional<ItemVenda> item;
        // The item is read again by its key, since the grid holds formatted text and the price may
        // have changed since. An item that is no longer in the sale ends the command.
        for (const ItemVenda& i : itens_->itens())
            if (i.codigo == codigo) item = i;
        if (!item) return;
        Tfrmdesconhecido f(this);
        f.lblProduto->setText(item->descricao);
        f.preco_atual = item->preco;
        pdv::ui::execModal(f);
        const Currency d = valorCampo(f.edtPreco->text(), Currency(0));
        if (d > Currency(0)) {
            // A price of 10,00 with a discount of 1,50 gives 8,50. A discount equal to the price
            // gives 0, which passes this check; one above it gives a negative price and is
            // refused.
            const Currency novo = item->preco - d;
            if (novo.isNegative()) {
                pdv::ui::showMessage(FromUtf8("Desconto não pode ser maior que o valor do produto."), pdv::ui::MsgKind::Warning,
                                     this);
            } else if (const QString erro = itens_->AplicaDescontoItem(codigo, novo); !erro.isEmpty()) {
                pdv::ui::showMessage(erro, pdv::ui::MsgKind::Warning, this);
            }
        }
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
    AtualizaGradeItens();
    PosicionaFoco();
}

// Opens the TEF's administrative functions. Both a missing service and one that has not been
// initialised come out as a null pointer here and get the same notice.
void TFrmPDV::btnTefClick()
{
    if (btnTef->isHidden()) return;
    if (pdv::core::TefFrontEnd* tef = servicos_.tef ? servicos_.tef->FrmTef() : nullptr) {
        // An operation that ends by an error (the manager silent, an answer
        // that cannot be read) is told by its error.
        try {
            tef->Administrativo();
        } catch (const std::exception& e) {
            pdv::ui::showError(QString::fromUtf8(e.what()), this);
        }
    } else {
        pdv::ui::showMessage(FromUtf8("O TEF precisa ser inicializado primeiro."), pdv::ui::MsgKind::Warning, this);
    }
    PosicionaFoco();
}

void TFrmPDV::btnReimprimirClick()
{
    if (btnReimprimir->isHidden()) return;
    TfrmReimprimir f(dados_, servicos_.reimprimeNFCe, this);
    pdv::ui::execModal(f);
    PosicionaFoco();
}

void TFrmPDV::actAbrirExecute()
{
    // The key handler checks this too, but the menu entry calls the method directly.
    if (btnGaveta->isHidden()) return;
    if (!servicos_.abreGaveta) {
        naoDisponivel(btnGaveta->text());
        return;
    }
    try {
        servicos_.abreGaveta();
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
}

// Asks for the grade and leaves its number in FGrade. The -1 set beforehand stands for no choice,
// and gravaEntrada turns it into 0 when storing.
void TFrmPDV::SelecionaGrade(int produto)
{
    FGrade = -1;
    TFrmGrade f(dados_, produto, this);
    pdv::ui::execModal(f);
    FGrade = f.idGrade;
}

// Puts the chosen grade's price in the price field of the tab in view. A price of zero or less
// changes nothing. The quantity serves for the total line, which is refreshed on the counter
// alone.
void TFrmPDV::AplicaPrecoGrade(Currency quantidade)
{
    const Currency preco = PrecoGrade(dados_.Conexao, FGrade);
    if (preco <= Currency(0)) return;  // the product's own price applies
    QLineEdit* campo = PageControl2->currentIndex() == 1 ? edtPrecoR : PageControl2->currentIndex() == 2 ? EdtPrecoD : edtPrecoP;
    campo->setText(MoedaBr(preco));
    if (campo == edtPrecoP) lblTotalP->setText(MoedaBr(preco.mul(quantidade).abnt()));
}

// Asks for the serial and keeps its code in vSerie. If the lookup throws, the assignment does not
// happen, so "0" remains, and the false makes the caller drop the entry.
bool TFrmPDV::InformaSerial(int produto)
{
    vSerie = FromUtf8("0");
    TfrmSerial f(this);
    pdv::ui::execModal(f);
    try {
        vSerie = QString::number(BuscaSerial(dados_.Conexao, produto, f.edtSerial->text()));
    } catch (const std::exception& e) {
        pdv::ui::showMessage(QString::fromUtf8(e.what()), pdv::ui::MsgKind::Warning, this);
        return false;
    }
    return true;
}

// Called at each keystroke, so a company that does not show photos leaves before any query. The
// last photo is cleared first, so one that is missing or cannot be read does not leave another
// product's picture on screen.
void TFrmPDV::BuscaFotoProduto(const QString& texto)
{
    if (!exibeFoto_) return;
    fotoAtual_.clear();
    bool achou = false;
    try {
        fotoAtual_ = FotoDoProduto(dados_.Conexao, dados_.idEmpresa, texto, achou);
    } catch (const std::exception&) {
        achou = false;
    }
    MostraFotoProduto(!achou);
}

// Makes sure the background picture is loaded in fundo_. The name is kept only after a successful
// load, so a file that could not be read is tried again next time, while one already loaded is not
// read again even if its content changes.
bool TFrmPDV::fundoDisponivel()
{
    if (telaFundo_.isEmpty() || !QFile::exists(telaFundo_)) return false;
    // Read from its file once, not after every item.
    if (fundoNome_ != telaFundo_) {
        fundoNome_.clear();
        if (!fundo_.load(telaFundo_)) return false;
        fundoNome_ = telaFundo_;
    }
    return true;
}

// Chooses the picture in a fixed order: the product's photo, the background file, the default
// image, or nothing. The photo needs the setting, a text in the product field and data that really
// decodes; when one of them fails, the next choice is tried.
void TFrmPDV::MostraFotoProduto(bool esconde)
{
    QPixmap pix;
    if (exibeFoto_ && !esconde && !EdtProdutoP->text().isEmpty() && !fotoAtual_.isEmpty() && pix.loadFromData(fotoAtual_)) {
        imagemMostrada_ = ImagemMostrada::Produto;
    } else if (fundoDisponivel()) {
        pix = fundo_;
        imagemMostrada_ = ImagemMostrada::Fundo;
    } else if (!FImagemPadrao.isNull()) {
        pix = FImagemPadrao;
        imagemMostrada_ = ImagemMostrada::Padrao;
    } else {
        imagemMostrada_ = ImagemMostrada::Vazia;
        Image2->clear();
        escalada_ = {};
        return;
    }
    // Holds each side between 60 and 600 px, so a label not yet laid out does not give a tiny
    // picture. A label of 230 by 700 gives 230 by 600, and one of 20 by 40 gives 60 by 60.
    const QSize area = Image2->size().boundedTo(QSize(600, 600)).expandedTo(QSize(60, 60));
    // The background or default picture comes back after every item: it is
    // scaled once for the area's size and not set again while it stands.
    if (imagemMostrada_ != ImagemMostrada::Produto && escalada_.origem == pix.cacheKey() && escalada_.area == area
        && Image2->pixmap().cacheKey() == escalada_.imagem.cacheKey())
        return;
    // Remembers the source, the area and the scaled copy together; the test above needs all three
    // to know that the label still shows this very picture.
    escalada_ = {pix.cacheKey(), area, pix.scaled(area, Qt::KeepAspectRatio, Qt::FastTransformation)};
    Image2->setPixmap(escalada_.imagem);
}

// Opens the product register on a new product, with its default values filled in. The query is
// reopened first, so the new row is added to an empty set.
void TFrmPDV::SpeedButton8Click()
{
    try {
        pdv::backoffice::TFrmCadProduto f(dados_, this, servicos_.retaguarda);
        f.qryProdutos.close();
        // No product is meant to have the key -1, so the register opens without loading an
        // existing one.
        f.qryProdutos.setParam(FromUtf8("id"), -1);
        f.qryProdutos.open();
        f.qryProdutos.append();
        // The key is the register's to draw again when it saves; this one
        // shows the operator the next free code.
        const QVariantMap padroes =
            PadroesProdutoNovo(dados_.Conexao, dados_.idEmpresa, dados_.Numerador(FromUtf8("PRODUTO"), FromUtf8("CODIGO")));
        for (auto it = padroes.begin(); it != padroes.end(); ++it) f.qryProdutos.setValue(it.key(), it.value());
        f.setProperty("Tag", 0);
        f.DBEdit24->setReadOnly(false);
        f.DBCheckBox_GradeLote->setEnabled(false);
        f.DBCheckBox_Composicao->setEnabled(false);
        f.Dtcadastro->hide();
        pdv::ui::execModal(f);
        // Lets what the closed register left in the queue, such as repaints, be handled before the
        // focus is placed; keys and clicks stay waiting.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
    // The register closes through two questions in a row; the window
    // manager may leave no window active after them, and the next key would
    // reach nothing.
    activateWindow();
    PosicionaFoco();
}

// Opens the product of the item double-clicked for editing. The row carries the item's key and not
// the product's, so the product is looked up first.
void TFrmPDV::DBGridPDblClick()
{
    const int linha = DBGridP->currentRow();
    if (linha < 0 || !DBGridP->item(linha, 0)) return;
    const int codigo = DBGridP->item(linha, 0)->data(Qt::UserRole).toInt();
    try {
        const int produto =
            dados_.Conexao.scalar(FromUtf8("select ID_PRODUTO from VENDAS_DETALHE where CODIGO = :c"), {{FromUtf8("c"), codigo}})
                .toInt();
        // An item no longer in the table gives 0, and the register is not opened.
        if (produto > 0) {
            pdv::backoffice::TFrmCadProduto f(dados_, this, servicos_.retaguarda);
            f.qryProdutos.close();
            f.qryProdutos.setParam(FromUtf8("id"), produto);
            f.qryProdutos.open();
            f.qryProdutos.edit();
            pdv::ui::execModal(f);
        }
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
    // Prices and stock typed in the register apply to the next entry.
    lista_.clear();
    atual_ = -1;
    PosicionaFoco();
}

}  // namespace pdv::sale
