// The sale screen's tables tab ("Mesas": tiles, the table's item entry,
// transfer, tickets) and delivery tab (the customer's mobile number, the
// order's items, the courier). The rules are in TMesas, TDelivery and
// TImpressaoTickets; this file routes the keys and draws.
#include "core/Instalacao.h"
#include "core/Udados.Valores.h"
#include "core/Udados.h"
#include "platform/db/Database.h"
#include "platform/net/ConsultaCep.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/ui/Modal.h"
#include "sale/BuscaProduto.h"
#include "sale/DialogosVenda.h"
#include "sale/IndicePesquisa.h"
#include "sale/ItemEntry.h"
#include "sale/ItensVenda.h"
#include "sale/Venda.h"
#include "sale/uCadPessoaRapido.h"
#include "sale/uMesas.h"
#include "sale/uPDV.h"
#include "sale/uPDV.Montagem.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <functional>

namespace pdv::sale {

namespace {

using montagem::caixa;
using montagem::campo;

// Turns off the stretching of the last column so that each caller can name the column that takes
// the spare width: the description in the item grids, the name in the customer grid.
QTableWidget* tabela(QWidget* pai, const char* nome, const QStringList& colunas)
{
    auto* t = montagem::grade(pai, nome, colunas);
    t->horizontalHeader()->setStretchLastSection(false);
    return t;
}

// The product search grid of a tab, hidden until a description is typed:
// the counter's columns.
QTableWidget* gradeBusca(QWidget* pai, const char* nome)
{
    // The column order is relied on elsewhere: section 1 stretches here, and buscaAba hides column
    // 6, the fiscal stock, by its number when the configuration does not show it. Inserting a
    // column means changing both places.
    auto* t = montagem::grade(pai, nome, {FromUtf8("Código"), FromUtf8("Descrição"), FromUtf8("Preço"), FromUtf8("Estoque"),
                                          FromUtf8("Und"), FromUtf8("Local"), FromUtf8("Est.Fiscal")});
    // The call without an index sets the mode of all the sections, so it has to come before the
    // one that makes the description stretch; the other way round it would overwrite it.
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    t->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    t->hide();
    return t;
}

// Events of one widget handed to a function (leaving the notes memo, the
// wheel over the tiles).
class FiltroEventos : public QObject {
public:
    // The filter is a child of the widget it watches, so it is destroyed with it and the callers
    // can create it with new and keep no pointer. What f returns goes straight back to Qt: true
    // swallows the event, false lets the widget handle it as usual.
    FiltroEventos(QObject* alvo, std::function<bool(QEvent*)> f) : QObject(alvo), f_(std::move(f)) { alvo->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override { return f_(e); }

private:
    std::function<bool(QEvent*)> f_;
};

// One page holds 4 * 8 = 32 tables. The layout's fixed size, the page count and a tile's row and
// column are all worked out from these constants.
constexpr int kColunasMesas = 4, kLinhasMesas = 8, kMesasPorPagina = kColunasMesas * kLinhasMesas;

QLabel* totalItem(QWidget* pai, const char* nome)
{
    auto* l = new QLabel(FromUtf8("0,00"), pai);
    l->setObjectName(QString::fromLatin1(nome));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setStyleSheet(FromUtf8("font-weight: bold;"));
    return l;
}

// The tile's picture: a table seen from above, green when free, red when
// occupied.
QPixmap imagemMesa(bool livre)
{
    // The picture fits inside the 78 by 83 tile, under the number. The table and its seats take
    // the top 46 pixels and the caption the 12 below, so a change of height has to move both.
    QPixmap p(70, 58);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const QColor cor = livre ? QColor(46, 160, 67) : QColor(207, 34, 46);
    g.setBrush(cor.lighter(150));
    g.setPen(QPen(cor.darker(120), 2));
    g.drawEllipse(QRectF(14, 8, 42, 30));
    g.setBrush(cor);
    // Four seats around the ellipse, which spans x 14 to 56 and y 8 to 38: left (ending at x 13),
    // right (starting at 57), top (ending at y 7) and bottom (starting at 39), so a one-pixel gap
    // separates them from the table.
    for (const QRectF r : {QRectF(4, 16, 9, 14), QRectF(57, 16, 9, 14), QRectF(28, 0, 14, 7), QRectF(28, 39, 14, 7)})
        g.drawRoundedRect(r, 2, 2);
    g.setPen(cor.darker(150));
    QFont f = g.font();
    f.setPointSize(7);
    f.setBold(true);
    g.setFont(f);
    g.drawText(QRectF(0, 46, 70, 12), Qt::AlignCenter, livre ? QStringLiteral("LIVRE") : QStringLiteral("OCUPADA"));
    return p;
}

}  // namespace

// The mode is the tab being shown, not the configured type of PDV. Code shared by the two tabs
// asks these two methods which fields and grid to use, so its result changes as soon as the
// operator changes tab.
bool TFrmPDV::modoMesas() const { return PageControl2->currentWidget() == tabRestaurante; }
bool TFrmPDV::modoDelivery() const { return PageControl2->currentWidget() == tabDelivery; }

// Builds the tab in two halves: the pages of tiles on the left, the chosen table's label, item
// entry and grid on the right. PageControl2 and PopupMenu_opcoes must already exist, since the tab
// and the shortcuts' menu entries are added to them here. No table is read yet; AtualizaMesas
// creates the tiles.
void TFrmPDV::montaAbaRestaurante()
{
    tabRestaurante = new QWidget;
    tabRestaurante->setObjectName(FromUtf8("tabRestaurante"));
    auto* raiz = new QHBoxLayout(tabRestaurante);
    auto* esquerda = new QVBoxLayout;
    // Pages of 4 by 8 tiles of 78 by 83 pixels with their spacing; the wheel
    // and the two buttons turn the pages.
    DBCtrlGrid1 = new QWidget(tabRestaurante);
    DBCtrlGrid1->setObjectName(FromUtf8("DBCtrlGrid1"));
    auto* gradeTiles = new QGridLayout(DBCtrlGrid1);
    gradeTiles->setSpacing(6);
    gradeTiles->setContentsMargins(4, 4, 4, 4);
    // The row and the column just past the last tile take the spare space. A page with fewer than
    // 32 tables therefore stays packed at the top left instead of spreading over the whole area.
    gradeTiles->setRowStretch(kLinhasMesas, 1);
    gradeTiles->setColumnStretch(kColunasMesas, 1);
    // Each tile counts with its 6 pixels of spacing, 78 + 6 = 84 wide and 83 + 6 = 89 high, and
    // the margins add 8. The area is thus 4 * 84 + 8 = 344 by 8 * 89 + 8 = 720 pixels. A new tile
    // size in AtualizaMesas has to be carried here.
    DBCtrlGrid1->setFixedSize(kColunasMesas * 84 + 8, kLinhasMesas * 89 + 8);
    // A page of tiles is taller than a 768-line screen: the tiles scroll
    // (by the bar; the wheel still turns the pages).
    auto* rolagemMesas = new QScrollArea(tabRestaurante);
    rolagemMesas->setObjectName(FromUtf8("rolagemMesas"));
    rolagemMesas->setFrameShape(QFrame::NoFrame);
    rolagemMesas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rolagemMesas->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    rolagemMesas->setWidget(DBCtrlGrid1);
    // Room for the vertical bar is reserved beside the tiles. The horizontal bar is off, so
    // without that room the vertical one would cover part of the last column with no way to scroll
    // to it.
    rolagemMesas->setFixedWidth(DBCtrlGrid1->width() + rolagemMesas->verticalScrollBar()->sizeHint().width());
    // At least two rows of tiles stay in view, 2 * 89 + 8 = 186 pixels, however low the window is.
    rolagemMesas->setMinimumHeight(2 * 89 + 8);
    esquerda->addWidget(rolagemMesas, 1);
    auto* paginas = new QHBoxLayout;
    btnPaginaAnteriorMesas = new QPushButton(FromUtf8("◀"), tabRestaurante);
    btnPaginaAnteriorMesas->setObjectName(FromUtf8("btnPaginaAnteriorMesas"));
    btnProximaPaginaMesas = new QPushButton(FromUtf8("▶"), tabRestaurante);
    btnProximaPaginaMesas->setObjectName(FromUtf8("btnProximaPaginaMesas"));
    lblPaginaMesas = new QLabel(tabRestaurante);
    lblPaginaMesas->setObjectName(FromUtf8("lblPaginaMesas"));
    lblPaginaMesas->setAlignment(Qt::AlignCenter);
    // Without focus the page buttons leave the cursor where it was, so the operator can turn a
    // page in the middle of typing an item.
    for (QPushButton* b : {btnPaginaAnteriorMesas, btnProximaPaginaMesas}) b->setFocusPolicy(Qt::NoFocus);
    paginas->addWidget(btnPaginaAnteriorMesas);
    paginas->addWidget(lblPaginaMesas, 1);
    paginas->addWidget(btnProximaPaginaMesas);
    esquerda->addLayout(paginas);
    raiz->addLayout(esquerda);
    // The buttons and the wheel simply ask for the neighbouring page. PaginaMesas refuses a
    // negative one and AtualizaMesas pulls one past the end back to the last.
    QObject::connect(btnPaginaAnteriorMesas, &QPushButton::clicked, this, [this] { PaginaMesas(paginaMesas_ - 1); });
    QObject::connect(btnProximaPaginaMesas, &QPushButton::clicked, this, [this] { PaginaMesas(paginaMesas_ + 1); });
    // The wheel event is consumed with true; otherwise it would go on to the scroll area, which
    // would scroll the tiles as well as turn the page. Rolling down gives a negative delta and
    // goes to the next page.
    new FiltroEventos(DBCtrlGrid1, [this](QEvent* e) {
        if (e->type() != QEvent::Wheel) return false;
        PaginaMesas(paginaMesas_ + (static_cast<QWheelEvent*>(e)->angleDelta().y() < 0 ? 1 : -1));
        return true;
    });

    auto* direita = new QVBoxLayout;
    Panel5 = new QFrame(tabRestaurante);
    Panel5->setObjectName(FromUtf8("Panel5"));
    Panel5->setStyleSheet(FromUtf8("#Panel5 { background: #1f3a5f; border-radius: 4px; } #Panel5 QLabel { color: white; "
                                   "font-size: 16pt; font-weight: bold; }"));
    auto* l5 = new QHBoxLayout(Panel5);
    lblMesa = new QLabel(Panel5);
    lblMesa->setObjectName(FromUtf8("lblMesa"));
    lblSituacaoMesa = new QLabel(Panel5);
    lblSituacaoMesa->setObjectName(FromUtf8("lblSituacaoMesa"));
    l5->addWidget(lblMesa);
    l5->addStretch();
    l5->addWidget(lblSituacaoMesa);
    direita->addWidget(Panel5);

    PanelRestaurante = new QFrame(tabRestaurante);
    PanelRestaurante->setObjectName(FromUtf8("PanelRestaurante"));
    auto* lr = new QVBoxLayout(PanelRestaurante);
    lr->setContentsMargins(0, 0, 0, 0);
    // Beside the tiles the row is narrow: the product takes a line of its
    // own, quantity, price, total and note the line below.
    auto* entrada = new QGridLayout;
    edtProdutoR = campo(PanelRestaurante, "edtProdutoR");
    edtQtdR = campo(PanelRestaurante, "edtQtdR", FromUtf8("1"));
    edtPrecoR = campo(PanelRestaurante, "edtPrecoR", FromUtf8("0,00"));
    edtPrecoR->setReadOnly(true);
    edtOBSR = campo(PanelRestaurante, "edtOBSR");
    edtOBSR->setMaxLength(150);
    entrada->addWidget(caixa(PanelRestaurante, "grpProdutoR", FromUtf8("Código | Código de Barras | Descrição"), edtProdutoR), 0, 0, 1, 4);
    entrada->addWidget(caixa(PanelRestaurante, "grpQtdR", FromUtf8("Qtd."), edtQtdR), 1, 0);
    entrada->addWidget(caixa(PanelRestaurante, "grpPrecoR", FromUtf8("Preço"), edtPrecoR), 1, 1);
    lblTotalR = totalItem(PanelRestaurante, "lblTotalR");
    entrada->addWidget(caixa(PanelRestaurante, "grpTotalR", FromUtf8("Total"), lblTotalR), 1, 2);
    entrada->addWidget(caixa(PanelRestaurante, "grpObsR", FromUtf8("Observação"), edtOBSR), 1, 3);
    const int pesos[] = {10, 12, 12, 30};
    for (int coluna = 0; coluna < 4; ++coluna) entrada->setColumnStretch(coluna, pesos[coluna]);
    lr->addLayout(entrada);
    DBGridBuscaR = gradeBusca(PanelRestaurante, "DBGridBuscaR");
    lr->addWidget(DBGridBuscaR, 1);
    DBGridR = tabela(PanelRestaurante, "DBGridR", {FromUtf8("Item"), FromUtf8("Código"), FromUtf8("Descrição"), FromUtf8("Qtd"),
                                                   FromUtf8("Preço R$"), FromUtf8("Total R$")});
    DBGridR->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    lr->addWidget(DBGridR, 1);
    lblGeral = new QLabel(FromUtf8("0,00"), PanelRestaurante);
    lblGeral->setObjectName(FromUtf8("lblGeral"));
    lblGeral->setStyleSheet(FromUtf8("font-size: 24pt; font-weight: bold; color: #1a7f37;"));
    lblGeral->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lr->addWidget(caixa(PanelRestaurante, "grpGeral", FromUtf8("TOTAL GERAL R$"), lblGeral));
    direita->addWidget(PanelRestaurante, 1);
    // textEdited comes from the operator's typing and not from setText. The lookup and the choice
    // in the grid can therefore write a description into this field without starting another
    // search.
    QObject::connect(edtProdutoR, &QLineEdit::textEdited, this, [this](const QString& t) { edtProdutoRChange(t); });
    QObject::connect(DBGridBuscaR, &QTableWidget::cellDoubleClicked, this, [this] { DBGridBuscaPDblClick(); });
    // This also fires when the code itself moves the current row. linhaBuscaAba ignores a row
    // equal to atual_, so whoever moves the selection by code sets atual_ first.
    QObject::connect(DBGridBuscaR, &QTableWidget::currentCellChanged, this, [this](int linha) { linhaBuscaAba(linha); });
    raiz->addLayout(direita, 1);
    // The entry starts locked, as no table is chosen yet. TravaPainelMesa unlocks it once an
    // occupied table with a loaded sale is shown.
    PanelRestaurante->setEnabled(false);
    PageControl2->addTab(tabRestaurante, FromUtf8("Mesas"));

    // Refreshing every 10 s stays off: tiles, checks and tickets read the
    // tables from the database whenever they are used.
    Timer_Mesas = new QTimer(this);
    Timer_Mesas->setObjectName(FromUtf8("Timer_Mesas"));
    Timer_Mesas->setInterval(10000);
    QObject::connect(Timer_Mesas, &QTimer::timeout, this, [this] { Timer_MesasTimer(); });

    PopupMenu_opcoes->addSeparator();
    auto* titulo = PopupMenu_opcoes->addAction(FromUtf8("Atalhos p/ Módulo Mesas"));
    titulo->setEnabled(false);
    // One line for each menu entry: the text, the handler and the object name. The key combination
    // in the text is only a caption, since no shortcut is attached to the action here.
    const struct {
        const char* texto;
        void (TFrmPDV::*acao)();
        const char* nome;
    } acoes[] = {{"Ctrl+S - Imprimir Pedido", &TFrmPDV::btnImprimirPedidosClick, "actImprimePedido"},
                 {"Ctrl+N - Abrir Mesa", &TFrmPDV::btnAbrirMesaClick, "actAbrirMesa"},
                 {"Ctrl+E - Imprimir Item", &TFrmPDV::btnImprimeItemClick, "actImprimeItem"},
                 {"Ctrl+B - Transferir Mesa", &TFrmPDV::btnTransferirMesaClick, "actTranfereMesa"},
                 {"Ctrl+M - Atualiza Mesas", &TFrmPDV::btnAtualizaMesaClick, "actAtualizaMesa"}};
    for (const auto& a : acoes) {
        // The pointer is copied because the lambda outlives this table, which is local to the
        // method. Capturing the loop's reference would leave the menu entry pointing at dead
        // memory.
        const auto acao = a.acao;
        QAction* x = PopupMenu_opcoes->addAction(FromUtf8(a.texto), this, [this, acao] { (this->*acao)(); });
        x->setObjectName(QString::fromLatin1(a.nome));
    }
}

// Builds the tab from top to bottom: phone and customer, the list of customers found, the inner
// pages with items and notes, and the total. As in the tables tab, PageControl2 and
// PopupMenu_opcoes must exist before the call.
void TFrmPDV::montaAbaDelivery()
{
    tabDelivery = new QWidget;
    tabDelivery->setObjectName(FromUtf8("tabDelivery"));
    auto* raiz = new QVBoxLayout(tabDelivery);
    pnDelivery = new QFrame(tabDelivery);
    pnDelivery->setObjectName(FromUtf8("pnDelivery"));
    auto* ld = new QVBoxLayout(pnDelivery);
    ld->setContentsMargins(0, 0, 0, 0);
    auto* topo = new QHBoxLayout;
    edtFone = campo(pnDelivery, "edtFone");
    // A mobile number without the area code: nine digits.
    edtFone->setInputMask(FromUtf8("0 0000-0000;_"));
    // The length counts the mask's separators too: "0 0000-0000" has nine digits, one space and
    // one hyphen, which makes 11. Since text() brings the separators along, the other methods pass
    // it through LimpaFone before testing or using the number.
    edtFone->setMaxLength(11);
    edtFone->setAlignment(Qt::AlignCenter);
    edtFone->setStyleSheet(FromUtf8("font-size: 20pt;"));
    grpTelefone = caixa(pnDelivery, "grpTelefone", FromUtf8("Celular sem DDD"), edtFone);
    topo->addWidget(grpTelefone, 30);
    auto* cliente = new QFrame(pnDelivery);
    auto* lc = new QVBoxLayout(cliente);
    lc->setContentsMargins(0, 0, 0, 0);
    edtCliente = new QLabel(cliente);
    edtCliente->setObjectName(FromUtf8("edtCliente"));
    edtCliente->setStyleSheet(FromUtf8("font-size: 14pt; font-weight: bold;"));
    pnEndereco = new QFrame(cliente);
    pnEndereco->setObjectName(FromUtf8("pnEndereco"));
    auto* le = new QVBoxLayout(pnEndereco);
    le->setContentsMargins(0, 0, 0, 0);
    lblEndereco = new QLabel(pnEndereco);
    lblEndereco->setObjectName(FromUtf8("lblEndereco"));
    lblEndereco->setWordWrap(true);
    lblEntregador = new QLabel(pnEndereco);
    lblEntregador->setObjectName(FromUtf8("lblEntregador"));
    le->addWidget(lblEndereco);
    le->addWidget(lblEntregador);
    lc->addWidget(edtCliente);
    lc->addWidget(pnEndereco);
    grpCliente = caixa(pnDelivery, "grpCliente", FromUtf8("Cliente"), cliente);
    topo->addWidget(grpCliente, 70);
    ld->addLayout(topo);
    DBGridClie = tabela(pnDelivery, "DBGridClie", {FromUtf8("Código"), FromUtf8("Nome"), FromUtf8("Endereço"), FromUtf8("Numero"),
                                                   FromUtf8("Celular")});
    DBGridClie->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    DBGridClie->setMaximumHeight(180);
    DBGridClie->hide();
    ld->addWidget(DBGridClie);
    pgDelivery = new QTabWidget(pnDelivery);
    pgDelivery->setObjectName(FromUtf8("pgDelivery"));
    auto* itensPedido = new QWidget;
    itensPedido->setObjectName(FromUtf8("tabItensPedido"));
    auto* li = new QVBoxLayout(itensPedido);
    li->setContentsMargins(4, 4, 4, 4);
    auto* entrada = new QHBoxLayout;
    edtProdutoD = campo(itensPedido, "edtProdutoD");
    EdtQtdD = campo(itensPedido, "EdtQtdD", FromUtf8("1"));
    EdtPrecoD = campo(itensPedido, "EdtPrecoD", FromUtf8("0,00"));
    EdtPrecoD->setReadOnly(true);
    edtObsD = campo(itensPedido, "edtObsD");
    edtObsD->setMaxLength(150);
    lblTotalD = totalItem(itensPedido, "lblTotalD");
    entrada->addWidget(caixa(itensPedido, "grpProdutoD", FromUtf8("Código | Código de Barras | Descrição"), edtProdutoD), 40);
    entrada->addWidget(caixa(itensPedido, "grpQtdD", FromUtf8("Qtd."), EdtQtdD), 10);
    entrada->addWidget(caixa(itensPedido, "grpPrecoD", FromUtf8("Preço"), EdtPrecoD), 12);
    entrada->addWidget(caixa(itensPedido, "grpTotalD", FromUtf8("Total"), lblTotalD), 12);
    entrada->addWidget(caixa(itensPedido, "grpObsD", FromUtf8("Observação"), edtObsD), 30);
    li->addLayout(entrada);
    DBGridBuscaD = gradeBusca(itensPedido, "DBGridBuscaD");
    li->addWidget(DBGridBuscaD, 1);
    DBGridD = tabela(itensPedido, "DBGridD", {FromUtf8("Item"), FromUtf8("Código"), FromUtf8("Descrição"), FromUtf8("Qtd"),
                                              FromUtf8("Preço R$"), FromUtf8("Total R$")});
    DBGridD->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    li->addWidget(DBGridD, 1);
    pgDelivery->addTab(itensPedido, FromUtf8("Itens Pedido"));
    auto* paginaObs = new QWidget;
    paginaObs->setObjectName(FromUtf8("tabObservacoes"));
    auto* lo = new QVBoxLayout(paginaObs);
    lo->setContentsMargins(4, 4, 4, 4);
    memoObservacoes = new QPlainTextEdit(paginaObs);
    memoObservacoes->setObjectName(FromUtf8("memoObservacoes"));
    lo->addWidget(memoObservacoes);
    pgDelivery->addTab(paginaObs, FromUtf8("Observações"));
    ld->addWidget(pgDelivery, 1);
    lblGeralD = new QLabel(FromUtf8("0,00"), pnDelivery);
    lblGeralD->setObjectName(FromUtf8("lblGeralD"));
    lblGeralD->setStyleSheet(FromUtf8("font-size: 24pt; font-weight: bold; color: #1a7f37;"));
    lblGeralD->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ld->addWidget(caixa(pnDelivery, "grpGeralD", FromUtf8("TOTAL GERAL R$"), lblGeralD));
    raiz->addWidget(pnDelivery);
    // textChanged also fires when the text is set by code. mostraClienteDelivery blocks the memo's
    // signals while it loads the notes, so that this flag stands for the operator's own changes.
    QObject::connect(memoObservacoes, &QPlainTextEdit::textChanged, this, [this] { observacoesAlteradas_ = true; });
    // Leaving the memo saves the notes. The filter returns false for every event, because the memo
    // still has to process the loss of focus itself.
    new FiltroEventos(memoObservacoes, [this](QEvent* e) {
        if (e->type() == QEvent::FocusOut) GravaObservacoes();
        return false;
    });
    // Page 1 holds the notes, so moving to the other page saves them. This can come on top of the
    // save on leaving the memo; the second call finds observacoesAlteradas_ already false and does
    // nothing.
    QObject::connect(pgDelivery, &QTabWidget::currentChanged, this, [this](int pagina) {
        if (pagina != 1) GravaObservacoes();
    });
    PageControl2->addTab(tabDelivery, FromUtf8("Delivery"));
    QObject::connect(edtFone, &QLineEdit::textEdited, this, [this] { edtFoneChange(); });
    QObject::connect(edtProdutoD, &QLineEdit::textEdited, this, [this](const QString& t) { edtProdutoDChange(t); });
    QObject::connect(DBGridBuscaD, &QTableWidget::cellDoubleClicked, this, [this] { DBGridBuscaPDblClick(); });
    QObject::connect(DBGridBuscaD, &QTableWidget::currentCellChanged, this, [this](int linha) { linhaBuscaAba(linha); });
    // A row's number is its index in clientesFone_, which PesquisaFone keeps in step with the
    // grid. The field has no area code, so the last nine characters of the mobile number are
    // taken. setText starts no search, which is why edtFoneExit is called to look the customer up
    // and open the order.
    QObject::connect(DBGridClie, &QTableWidget::cellDoubleClicked, this, [this](int linha) {
        if (linha < 0 || linha >= int(clientesFone_.size())) return;
        edtFone->setText(clientesFone_[size_t(linha)].celular1.right(9));
        edtFoneExit();
    });
    // The courier has no key of its own: an entry of the options menu.
    acaoEntregador = PopupMenu_opcoes->addAction(FromUtf8("Entregador do Pedido"), this, [this] { btnEntregadorClick(); });
    acaoEntregador->setObjectName(FromUtf8("acaoEntregador"));
    acaoEntregador->setVisible(false);
}

// Reads all the tables, cuts the list down to the current page and draws it. mesasTiles_ gets the
// code and state of the tables on the page for DBCtrlGrid1PaintPanel, while tilesMostrados_
// remembers which tiles exist, in order, to tell whether they can be kept. A failed read is shown
// and leaves an empty list, so the page ends up as 1/1 without tiles.
void TFrmPDV::AtualizaMesas()
{
    mesasTiles_.clear();
    std::vector<Mesa> lista;
    try {
        lista = mesas_->AtualizaMesas();
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
    // The page's tables only.
    const int paginas = std::max(1, int((lista.size() + kMesasPorPagina - 1) / kMesasPorPagina));
    // The page asked for may be past the end, either by the next button or wheel or because tables
    // were removed since the last reading.
    paginaMesas_ = std::clamp(paginaMesas_, 0, paginas - 1);
    // First the earlier pages are dropped, then what is past this one. With 70 tables on the
    // second page, 32 are erased, 38 are left and the list is cut to 32.
    lista.erase(lista.begin(), lista.begin() + std::min<size_t>(lista.size(), size_t(paginaMesas_) * kMesasPorPagina));
    if (lista.size() > size_t(kMesasPorPagina)) lista.resize(kMesasPorPagina);
    lblPaginaMesas->setText(QStringLiteral("%1/%2").arg(paginaMesas_ + 1).arg(paginas));
    btnPaginaAnteriorMesas->setEnabled(paginaMesas_ > 0);
    btnProximaPaginaMesas->setEnabled(paginaMesas_ + 1 < paginas);
    // The same tables as on screen: only their states change. Tiles are
    // rebuilt when tables were added or removed, and released later (this
    // may run inside a tile's own click).
    bool mesmas = int(lista.size()) == int(tilesMostrados_.size());
    // Compared position by position, so the same tables in another order also cause a rebuild.
    for (size_t i = 0; mesmas && i < lista.size(); ++i) mesmas = lista[i].codigo == tilesMostrados_[i];
    if (mesmas) {
        for (const Mesa& m : lista) mesasTiles_.emplace_back(m.codigo, m.situacao);
        DBCtrlGrid1PaintPanel();
        return;
    }
    tilesMostrados_.clear();
    auto* grade = static_cast<QGridLayout*>(DBCtrlGrid1->layout());
    // takeAt hands over the layout item but not the widget in it, so the two are released
    // separately: the item by delete, the tile by deleteLater.
    while (QLayoutItem* i = grade->takeAt(0)) {
        if (QWidget* w = i->widget()) {
            w->hide();
            // Until the event loop runs, the old tile is still a child of DBCtrlGrid1. With its
            // name kept, DBCtrlGrid1PaintPanel could find it instead of the new tile for the same
            // table and paint the wrong one.
            w->setObjectName(QString());
            w->deleteLater();
        }
        delete i;
    }
    int n = 0;
    for (const Mesa& m : lista) {
        auto* tile = new QFrame(DBCtrlGrid1);
        tile->setObjectName(QStringLiteral("tileMesa%1").arg(m.codigo));
        tile->setFixedSize(78, 83);
        tile->setProperty("mesa", m.codigo);
        tile->setCursor(Qt::PointingHandCursor);
        auto* lt = new QVBoxLayout(tile);
        lt->setContentsMargins(2, 2, 2, 2);
        lt->setSpacing(0);
        // Padded to three digits, so table 7 reads "007". TravaPainelMesa uses the same form when
        // a table has no label of its own.
        auto* numero = new QLabel(QString::number(m.codigo).rightJustified(3, u'0'), tile);
        numero->setObjectName(FromUtf8("DBText2"));
        numero->setAlignment(Qt::AlignCenter);
        numero->setStyleSheet(FromUtf8("font-weight: bold; font-size: 11pt;"));
        auto* imagem = new QLabel(tile);
        imagem->setObjectName(m.livre() ? FromUtf8("imgLivre") : FromUtf8("ImgOcupado"));
        imagem->setAlignment(Qt::AlignCenter);
        lt->addWidget(numero);
        lt->addWidget(imagem, 1);
        for (QObject* o : std::initializer_list<QObject*>{tile, numero, imagem}) {
            // The two labels cover most of the tile and receive the mouse before it does. All
            // three widgets therefore carry the table's number and the event filter, so the table
            // is known wherever the click lands.
            o->setProperty("mesa", m.codigo);
            o->installEventFilter(this);
        }
        // Filled row by row: the sixth tile, n = 5, goes to row 5 / 4 = 1 and column 5 % 4 = 1.
        grade->addWidget(tile, n / kColunasMesas, n % kColunasMesas);
        mesasTiles_.emplace_back(m.codigo, m.situacao);
        tilesMostrados_.push_back(m.codigo);
        ++n;
    }
    DBCtrlGrid1PaintPanel();
}

// Going back from the first page asks for -1 and is ignored. The other end is not known here, so a
// page too high is stored for a moment and corrected by the reading that follows.
void TFrmPDV::PaginaMesas(int pagina)
{
    if (pagina < 0) return;
    paginaMesas_ = pagina;
    AtualizaMesas();  // keeps the page within the tables there are
}

// Paints the state and the selection on tiles that already exist, from mesasTiles_ and mesaAtual_,
// without reading the database. carregaMesa can therefore call it alone when just the chosen table
// changes.
void TFrmPDV::DBCtrlGrid1PaintPanel()
{
    // The two pictures are drawn once, on the first call, and shared by all the tiles afterwards.
    static const QPixmap livre = imagemMesa(true), ocupada = imagemMesa(false);
    for (const auto& [codigo, situacao] : mesasTiles_) {
        auto* tile = DBCtrlGrid1->findChild<QFrame*>(QStringLiteral("tileMesa%1").arg(codigo), Qt::FindDirectChildrenOnly);
        if (!tile) continue;
        // Only "O" is painted as occupied; a blank or different state shows the table as free.
        const bool l = situacao != u"O";
        for (auto* img : tile->findChildren<QLabel*>())
            if (img->objectName() != u"DBText2") img->setPixmap(l ? livre : ocupada);
        // The style names the tile by its object name because QLabel is itself a QFrame: a plain
        // QFrame rule would also put the border around the number and the picture.
        tile->setStyleSheet(codigo == mesaAtual_ ? FromUtf8("QFrame#%1 { border: 2px solid #2b6cb0; border-radius: 6px; "
                                                            "background: #dbeafe; }").arg(tile->objectName())
                                                 : FromUtf8("QFrame#%1 { border: 1px solid #c8cfd8; border-radius: 6px; "
                                                            "background: white; }").arg(tile->objectName()));
    }
}

// Makes a table the current one and loads its sale, or unloads the sale when mesa is 0. The order
// matters: TravaPainelMesa reads both mesaAtual_ and the code of the loaded sale to decide whether
// items may be entered. Exceptions pass through to the caller.
void TFrmPDV::carregaMesa(int mesa)
{
    mesaAtual_ = mesa;
    venda_->carrega(mesa > 0 ? mesas_->VendaDaMesa(mesa) : 0);
    TravaPainelMesa();
    lb_CodVenda->setText(FromUtf8("Código Venda: ") + QString::number(venda_->codigo()));
    AtualizaGradeItens();
    DBCtrlGrid1PaintPanel();
}

void TFrmPDV::ImgOcupadoClick(int mesa)
{
    try {
        // The tile on screen may be older than the database, so the tables are read again before
        // the sale of the one clicked is loaded.
        AtualizaMesas();
        carregaMesa(mesa);
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
    // The panel may still be locked here, for example when the table has been freed meanwhile, and
    // a disabled field cannot take the focus.
    if (PanelRestaurante->isEnabled()) edtProdutoR->setFocus();
}

// Occupies a free table and goes straight to its item entry. A refusal comes back as text in erro
// rather than as an exception; it is shown and the current table stays as it was.
void TFrmPDV::imgLivreDblClick(int mesa)
{
    if (!modoMesas()) return;
    try {
        const ResultadoMesa r = mesas_->OcupaMesa(mesa);
        if (!r.erro.isEmpty()) {
            pdv::ui::showMessage(r.erro, pdv::ui::MsgKind::Warning, this);
            return;
        }
        AtualizaMesas();
        carregaMesa(mesa);
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
    if (PanelRestaurante->isEnabled()) edtProdutoR->setFocus();
}

void TFrmPDV::btnAbrirMesaClick()
{
    // A hidden button also disables the menu entry and the shortcut that lead here. isHidden tells
    // whether the button itself was hidden; isVisible would also be false when just its parent is
    // out of view.
    if (btnAbrirMesa->isHidden()) return;
    const std::optional<QString> numero = pdv::ui::inputText(FromUtf8("Mesa"), FromUtf8("Número:"), {}, false, this);
    if (!numero) return;
    try {
        const ResultadoMesa r = mesas_->AbrirMesa(*numero);
        if (!r.erro.isEmpty()) {
            pdv::ui::showMessage(r.erro, pdv::ui::MsgKind::Warning, this);
            return;
        }
        AtualizaMesas();
        carregaMesa(NumeroMesa(*numero));
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
    if (PanelRestaurante->isEnabled()) edtProdutoR->setFocus();
}

// Refreshes the tiles and then the lock of the entry panel, without loading the sale again. If the
// current table has been freed meanwhile, the second call locks its panel.
void TFrmPDV::btnAtualizaMesaClick()
{
    if (btnAtualizaMesa->isHidden() || !modoMesas()) return;
    AtualizaMesas();
    TravaPainelMesa();
}

// Reads the current table from the database again instead of trusting the tiles, then sets the
// panel and the two labels from it. With no table chosen, or one no longer found, the labels go
// blank and the entry is locked.
void TFrmPDV::TravaPainelMesa()
{
    bool ocupada = false;
    QString rotulo, situacao;
    if (mesaAtual_ > 0) {
        try {
            if (const std::optional<Mesa> m = mesas_->mesa(mesaAtual_)) {
                ocupada = !m->livre();
                rotulo = VirtualMesa(*m);
                if (rotulo.isEmpty()) rotulo = QString::number(m->codigo).rightJustified(3, u'0');
                situacao = VirtualSituacao(*m);
            }
        } catch (const std::exception&) {
        }
    }
    // Both conditions are needed. An occupied table whose sale did not load would otherwise accept
    // typing with no sale to receive the items.
    PanelRestaurante->setEnabled(ocupada && venda_->codigo() > 0);
    lblMesa->setText(rotulo);
    lblSituacaoMesa->setText(situacao);
}

void TFrmPDV::btnTransferirMesaClick()
{
    if (btnTransferirMesa->isHidden()) return;
    TfrmTransfComanda dlg(*mesas_, this);
    pdv::ui::execModal(dlg);
    // Closing the dialog without a transfer leaves the current table and its sale alone. After a
    // transfer the destination is loaded, since that is where the consumption now is; its number
    // is read from the dialog's field, which lives until this method ends.
    if (!dlg.transferiu) return;
    AtualizaMesas();
    const int destino = NumeroMesa(dlg.edtDestino->text());
    carregaMesa(destino);
}

void TFrmPDV::btnFecharMesaClick() { btnFinalizaClick(); }

void TFrmPDV::Timer_MesasTimer()
{
    AtualizaMesas();
    TravaPainelMesa();
}

void TFrmPDV::btnImprimeItemClick()
{
    if (btnImprimeItem->isHidden() || !btnImprimeItem->isEnabled() || venda_->codigo() <= 0) return;
    QTableWidget* grade = modoDelivery() ? DBGridD : DBGridR;
    // Without a current row the last item of the list is taken. An empty grid gives -1 and ends on
    // the next line.
    const int linha = grade->currentRow() >= 0 ? grade->currentRow() : grade->rowCount() - 1;
    if (linha < 0 || !grade->item(linha, 0)) return;
    if (!pdv::ui::confirm(FromUtf8("Deseja Imprimir Item"), this)) return;
    try {
        // Column 0 shows the item's position, such as "003", but the ticket needs the stored
        // item's own code, which mostraItensAba keeps in that cell under Qt::UserRole.
        tickets_->ImprimeItemCozinha(venda_->codigo(), grade->item(linha, 0)->data(Qt::UserRole).toInt(), this);
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
}

void TFrmPDV::btnImprimirPedidosClick()
{
    if (btnImprimirPedidos->isHidden() || venda_->codigo() <= 0 || venda_->numeroDeItens() == 0) return;
    if (!pdv::ui::confirm(FromUtf8("Deseja Imprimir Pedido?"), this)) return;
    // The ticket call gets just the sale's code and knows nothing of text still waiting in the
    // memo. The shortcut does not take the focus away from the memo, so the save on leaving it may
    // not have happened yet.
    if (modoDelivery()) GravaObservacoes();
    try {
        // Here the configured type of PDV chooses the ticket, not the tab on screen; any other
        // type prints nothing.
        if (dados_.FTIpoPDV == QLatin1String("RESTAURANTE")) tickets_->ImprimePedidoMesa(venda_->codigo(), this);
        else if (dados_.FTIpoPDV == QLatin1String("DELIVERY")) tickets_->ImprimePedidoDelivery(venda_->codigo(), this);
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
}

// Redraws the items and the total of the tab being shown. With no sale loaded it empties the grid
// and shows zero. In delivery it also refreshes the customer panel, so each redraw of the items
// goes through mostraClienteDelivery.
void TFrmPDV::mostraItensAba()
{
    QTableWidget* grade = modoDelivery() ? DBGridD : DBGridR;
    std::vector<ItemVenda> lista;
    if (venda_->codigo() > 0) lista = itens_->itens();
    grade->setRowCount(int(lista.size()));
    for (int r = 0; r < int(lista.size()); ++r) {
        const ItemVenda& i = lista[size_t(r)];
        // The observation after the product, apart from its name.
        QString descricao = i.descricao;
        // The stored description may already end with the note, which would then show twice. "SUCO
        // SEM GELO" with the note "SEM GELO" is cut back to "SUCO " before "(SEM GELO)" is added.
        if (!i.observacao.isEmpty() && descricao.endsWith(i.observacao)) descricao.chop(i.observacao.size());
        if (!i.observacao.trimmed().isEmpty()) descricao += QStringLiteral(" (") + i.observacao.trimmed() + u')';
        const QStringList c = {QString::number(i.item).rightJustified(3, u'0'), QString::number(i.produto), descricao,
                               MoedaBr(i.qtd, 3), MoedaBr(i.preco), MoedaBr(i.total)};
        for (int k = 0; k < c.size(); ++k) {
            // setItem gives the cell to the grid, which deletes the one it replaces, so repeated
            // redraws do not pile up items.
            auto* it = new QTableWidgetItem(c[k]);
            if (k >= 3) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grade->setItem(r, k, it);
        }
        grade->item(r, 0)->setData(Qt::UserRole, i.codigo);
    }
    if (!lista.empty()) grade->selectRow(int(lista.size()) - 1);
    (modoDelivery() ? lblGeralD : lblGeral)->setText(MoedaBr(venda_->codigo() > 0 ? venda_->totais().total : Currency(0)));
    if (modoDelivery()) mostraClienteDelivery();
}

// The last step of the entry: stores the product kept in produtoAba_ with the fields' quantity,
// price and note. Without a product looked up first it does nothing, so text typed in the field is
// not enough to sell. The fields of either tab are passed in, and the mode decides whether a table
// number goes along.
void TFrmPDV::entradaAba(QLineEdit* produto, QLineEdit* qtd, QLineEdit* preco, QLineEdit* obs)
{
    if (modoDelivery() && venda_->codigo() <= 0) {
        pdv::ui::showMessage(FromUtf8("Informe o Cliente!"), pdv::ui::MsgKind::Warning, this);
        edtFone->setFocus();
        return;
    }
    if (venda_->codigo() <= 0) return;
    try {
        if (!produtoAba_) return;
        const QString texto = produto->text().trimmed();
        totalItemAba(qtd, preco);
        const ResultadoItem r = itens_->InsereItem(*produtoAba_, texto.isEmpty() ? produtoAba_->descricao : texto, obs->text().trimmed(),
                                                   valorCampo(preco->text(), Currency(0)), valorCampo(qtd->text(), Currency(1)),
                                                   std::max(FGrade, 0), modoMesas() ? mesaAtual_ : 0, vSerie.toInt());
        // The sale was closed while the item was being typed. The tables and the sale are loaded
        // again so that the screen follows the database, and the method leaves before the fields
        // are cleared.
        if (r.vendaFechada) {
            pdv::ui::showMessage(r.mensagem, pdv::ui::MsgKind::Warning, this);
            if (modoMesas()) {
                AtualizaMesas();
                carregaMesa(mesaAtual_);
            }
            return;
        }
        // A message and a refusal are separate results: a stored item can come with a warning.
        // When nothing was stored, the fields keep what was typed so that it can be corrected.
        if (!r.mensagem.isEmpty()) pdv::ui::showMessage(r.mensagem, pdv::ui::MsgKind::Warning, this);
        if (!r.gravado) return;
        // The entry is reset before the kitchen ticket is printed. If the printing throws, the
        // item is already stored, and with produtoAba_ empty another Enter does not insert it a
        // second time.
        produtoAba_.reset();
        FGrade = 0;
        vSerie = FromUtf8("0");
        produto->clear();
        obs->clear();
        qtd->setText(FromUtf8("1"));
        preco->setText(FromUtf8("0,00"));
        totalItemAba(qtd, preco);
        mostraItensAba();
        // The kitchen gets each item as it is entered.
        if (modoMesas()) tickets_->ImprimeItemCozinha(venda_->codigo(), r.novo.codigo, this);
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
    produto->setFocus();
}

// Asks for what the product needs beyond its code and returns false when the serial number or the
// weight was not given; the caller then clears the entry. produtoAba_ must hold a product. The
// grade and serial of the previous item are reset first, so they cannot pass to this one.
bool TFrmPDV::dialogosProdutoAba(QLineEdit* qtd)
{
    FGrade = 0;
    vSerie = FromUtf8("0");
    const Produto p = *produtoAba_;
    // The same dialogs as the counter: the grade (its price, when it has
    // one), the serial number, the weight from the scale.
    if (p.grade) {
        SelecionaGrade(p.codigo);
        AplicaPrecoGrade(valorCampo(qtd->text(), Currency(1)));
    }
    if (p.serial && !InformaSerial(p.codigo)) return false;
    // Without a scale reader set up, a weighed product goes on with the quantity typed in the
    // field.
    if (p.pesado && balanca_.lerPeso) {
        // LePesoProduto is given no product, so this one is made the current and only row of the
        // list the search grids share. The results of the last search are lost at this point.
        lista_ = {p};
        atual_ = 0;
        pesoLido_.reset();
        // No weight read: the warning said why; nothing is rung up with a
        // quantity nobody read.
        if (!LePesoProduto(Currency(0))) return false;
    }
    return true;
}

// The quantity field passed in also tells which tab's total label to write: edtQtdR means the
// tables tab, any other the delivery tab.
void TFrmPDV::totalItemAba(QLineEdit* qtd, QLineEdit* preco)
{
    // As the item will be stored: quantity times price, two decimals by
    // the ABNT rule.
    QLabel* total = qtd == edtQtdR ? lblTotalR : lblTotalD;
    total->setText(MoedaBr(valorCampo(qtd->text(), Currency(1)).mul(valorCampo(preco->text(), Currency(0))).abnt()));
}

// Handles the keys of both tabs and returns true when the key was used. Enter leads the operator
// along: the product is looked up, the quantity sets the price, and the note or the price field
// stores the item. An open search grid comes first and takes Escape and the arrows.
bool TFrmPDV::teclaAbas(QObject* o, QKeyEvent* k)
{
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    QTableWidget* const gradeAberta = !DBGridBuscaR->isHidden() ? DBGridBuscaR : !DBGridBuscaD->isHidden() ? DBGridBuscaD : nullptr;
    if (gradeAberta) {
        QLineEdit* const campoAba = gradeAberta == DBGridBuscaR ? edtProdutoR : edtProdutoD;
        if (k->key() == Qt::Key_Escape) {
            gradeAberta->hide();
            campoAba->setFocus();
            return true;
        }
        // The arrows move through the grid while the cursor stays in the product field, so typing
        // can go on. The row is kept within the list: with 20 products, Down on row 19 stays
        // there.
        if ((o == campoAba || o == gradeAberta) && (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down)) {
            if (!lista_.empty()) {
                // atual_ is changed before the selection, so linhaBuscaAba, called by the change
                // of row, finds the same number and returns. The values are then shown once, by
                // the call below.
                atual_ = std::clamp(atual_ + (k->key() == Qt::Key_Down ? 1 : -1), 0, int(lista_.size()) - 1);
                gradeAberta->selectRow(atual_);
                mostraValoresAba();
            }
            return true;
        }
        if (o == gradeAberta && enter) {
            DBGridBuscaPDblClick();
            return true;
        }
    }
    if (!enter) return false;
    if (o == edtFone) {
        // The focus goes to the product first because edtFoneExit may move it again, back to the
        // phone for a new order or after a registration. In the reverse order this line would undo
        // that.
        edtProdutoD->setFocus();
        edtFoneExit();
        return true;
    }
    QLineEdit *produto = nullptr, *qtd = nullptr, *preco = nullptr, *obs = nullptr;
    if (o == edtProdutoR || o == edtQtdR || o == edtOBSR || o == edtPrecoR) {
        // From here on the two tabs share the same steps, working on these four pointers instead
        // of on named fields.
        produto = edtProdutoR, qtd = edtQtdR, preco = edtPrecoR, obs = edtOBSR;
    } else if (o == edtProdutoD || o == EdtQtdD || o == edtObsD || o == EdtPrecoD) {
        produto = edtProdutoD, qtd = EdtQtdD, preco = EdtPrecoD, obs = edtObsD;
    } else {
        return false;
    }
    if (o == produto) {
        if (modoDelivery() && venda_->codigo() <= 0) {
            pdv::ui::showMessage(FromUtf8("Informe o Cliente!"), pdv::ui::MsgKind::Warning, this);
            edtFone->setFocus();
            return true;
        }
        // Enter on an empty product field is used up without a message, and the cursor stays where
        // it is.
        if (produto->text().trimmed().isEmpty()) return true;
        // "3*code" sells 3, as on the counter: the quantity goes to its
        // field and the code part is looked up.
        const Entrada e = leEntrada(produto->text(), config_.prefixoBalanca);
        if (e.pedido == Entrada::Pedido::QuantidadeInvalida || e.pedido == Entrada::Pedido::Limpa) {
            produto->clear();
            qtd->setText(FromUtf8("1"));
            if (e.pedido == Entrada::Pedido::QuantidadeInvalida)
                pdv::ui::showMessage(FromUtf8("Produto está com a quantidade inválida"), pdv::ui::MsgKind::Warning, this);
            produto->setFocus();
            return true;
        }
        const QString t = e.codigo.trimmed();
        // Other requests that the counter understands have no meaning in these tabs and are
        // dropped quietly, as is a quantity with nothing after it.
        if (e.pedido != Entrada::Pedido::Produto || t.isEmpty()) return true;
        // Zero or less too: the field shows it and the insertion refuses it.
        if (prefixoQuantidade(e.texto) == PrefixoQuantidade::Valida)
            if (const auto n = lerNumero(e.texto.left(e.texto.indexOf(u'*')).trimmed()))
                qtd->setText(MoedaBr(*n, n->rounded(0, Rounding::Truncate) == *n ? 0 : 3));
        QTableWidget* const grade = produto == edtProdutoR ? DBGridBuscaR : DBGridBuscaD;
        // A description typed or chosen: the row the search grid shows as
        // current, as on the counter.
        const bool daGrade = !pdv::core::EhNumero(t) && (escolhidoAba_ || !grade->isHidden()) && atual_ >= 0 &&
                             atual_ < int(lista_.size());
        // Hidden only after daGrade has been worked out, since that test asks whether the grid was
        // open. The choice mark is cleared here too, so it serves a single Enter.
        grade->hide();
        escolhidoAba_ = false;
        try {
            // Three ways to a product: the current row of the grid, a code or barcode when the
            // text is a number, or the first match of a description, limited to one row. The first
            // result is the one used.
            std::vector<Produto> achados = daGrade                  ? std::vector<Produto>{lista_[size_t(atual_)]}
                                           : pdv::core::EhNumero(t) ? busca_->BuscaProdutoCodigoBarras(t)
                                                                    : busca_->BuscaProdutoDescricao(t, 1);
            if (achados.empty()) {
                produtoAba_.reset();
                pdv::ui::showMessage(FromUtf8("PRODUTO NÃO ENCONTRADO"), pdv::ui::MsgKind::Warning, this);
                produto->selectAll();
                return true;
            }
            // From here until entradaAba stores it, produtoAba_ is the product being sold; the
            // field now shows its full description, and that text can still be edited before the
            // item is stored.
            produtoAba_ = achados.front();
            produto->setText(produtoAba_->descricao);
            preco->setText(MoedaBr(precoVirtual(*produtoAba_, valorCampo(qtd->text(), Currency(1)), QDate::currentDate())));
            // When a dialog was given up, the product is dropped and the fields go back to their
            // starting values, so that a later Enter in the note cannot store it.
            if (!dialogosProdutoAba(qtd)) {
                produtoAba_.reset();
                produto->clear();
                qtd->setText(FromUtf8("1"));
                preco->setText(FromUtf8("0,00"));
                totalItemAba(qtd, preco);
                produto->setFocus();
                return true;
            }
            // Worked out after the dialogs, because the grade can bring its own price and the
            // scale its own quantity.
            totalItemAba(qtd, preco);
        } catch (const std::exception& e) {
            pdv::ui::showError(QString::fromUtf8(e.what()), this);
            return true;
        }
        qtd->setFocus();
        qtd->selectAll();
        return true;
    }
    if (o == qtd) {
        // A grade's own price stays; otherwise the price of the quantity.
        if (produtoAba_ && !(produtoAba_->grade && FGrade > 0 && PrecoGrade(dados_.Conexao, FGrade) > Currency(0)))
            preco->setText(MoedaBr(precoVirtual(*produtoAba_, valorCampo(qtd->text(), Currency(1)), QDate::currentDate())));
        totalItemAba(qtd, preco);
        obs->setFocus();
        return true;
    }
    // What is left is Enter in the note or in the read-only price field, and both store the item.
    entradaAba(produto, qtd, preco, obs);
    return true;
}

void TFrmPDV::edtProdutoRChange(const QString& texto) { buscaAba(texto, edtQtdR, edtPrecoR, DBGridBuscaR); }

void TFrmPDV::edtProdutoDChange(const QString& texto)
{
    // Typing a product closes the list of customers, which would otherwise stay open above the
    // items.
    DBGridClie->hide();
    buscaAba(texto, EdtQtdD, EdtPrecoD, DBGridBuscaD);
}

// Runs at each change typed in a product field and shows the matching descriptions. Texts that are
// numbers wait for Enter, so no query is made while a barcode is being read. The results go to
// lista_ and atual_, which both tabs share.
void TFrmPDV::buscaAba(const QString& texto, QLineEdit* qtd, QLineEdit* preco, QTableWidget* grade)
{
    // Typing again cancels an earlier choice from the grid, so the next Enter follows the new
    // text.
    escolhidoAba_ = false;
    // Without "*" the quantity goes back to 1, so a value left by the previous text does not carry
    // over to a new product.
    if (!texto.contains(u'*')) qtd->setText(FromUtf8("1"));
    grade->hide();
    const QString t = texto.trimmed();
    if (t.isEmpty()) {
        preco->setText(FromUtf8("0,00"));
        totalItemAba(qtd, preco);
        return;
    }
    // A code or barcode is looked up when Enter is pressed.
    const QString parte = codigoDaEntrada(t);
    if (parte.isEmpty() || pdv::core::EhNumero(parte)) return;
    try {
        lista_ = BuscaProdutoDescricaoAba(parte);
    } catch (const std::exception& e) {
        // An empty list with atual_ at -1 leaves no row to choose, so the next Enter cannot take a
        // product from an older search.
        lista_.clear();
        atual_ = -1;
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
        return;
    }
    grade->setColumnHidden(6, !config_.exibeEstoqueFiscal);
    preencheGradeBusca(grade, qtd);
    grade->show();
    mostraValoresAba();
}

// Returns at most 20 products for the grid. A text to be found anywhere in the description goes
// through the index in memory when the configuration and the text allow it; otherwise, or if the
// database fails on that path, the ordinary description search answers.
std::vector<Produto> TFrmPDV::BuscaProdutoDescricaoAba(const QString& texto)
{
    constexpr int kLinhas = 20;
    const QString t = texto.trimmed().toUpper();
    if (config_.pesquisaPorParte && PesquisaPorIndice(t)) {
        // A text anywhere in the description: the index in memory names the
        // candidates in the search's order; their rows are read again with
        // the list's own conditions (company, stock, active), a slice at a
        // time, until a grid's worth passed them.
        try {
            IndicePesquisa& indice = indicePesquisa();
            indice.atualiza();
            const std::vector<int> candidatos = indice.candidatos(t);
            std::vector<Produto> r;
            size_t de = 0;
            while (int(r.size()) < kLinhas && de < candidatos.size()) {
                // The first slice asks for 20 candidates, which is enough when none is filtered
                // out; later ones take up to 400. With 1000 candidates the slices are at most 20,
                // 400, 400 and 180, and the loop stops as soon as 20 products have passed.
                const size_t n = std::min<size_t>(de == 0 ? size_t(kLinhas) : 400, candidatos.size() - de);
                QStringList marcas;
                QVariantMap params;
                for (size_t i = 0; i < n; ++i) {
                    // Each code becomes a numbered parameter, C0, C1 and so on, so the query's
                    // text holds markers instead of values. The numbering starts again with each
                    // slice because params is new each time.
                    const QString nome = QStringLiteral("C%1").arg(i);
                    marcas << u':' + nome;
                    params.insert(nome, candidatos[de + i]);
                }
                de += n;
                // The limit is what the grid still lacks: with 12 products already found, 8 more
                // are asked for. Each slice is sorted by the query, and the slices follow the
                // order of the candidates, so joining them end to end keeps the list in order.
                const auto fatia = busca_->abrir(QStringLiteral("AND (PRO.CODIGO IN (") + marcas.join(u',') +
                                                     QStringLiteral(")) ORDER BY PRO.DESCRICAO, PRO.CODIGO"),
                                                 params, kLinhas - int(r.size()));
                r.insert(r.end(), fatia.begin(), fatia.end());
            }
            // A shorter or even empty list is also a final answer. Only a database error leads to
            // the plain search, and then the rows gathered so far are discarded.
            return r;
        } catch (const pdv::db::DbError&) {
            // The plain search below still answers.
        }
    }
    return busca_->BuscaProdutoDescricao(t, kLinhas);
}

// Shows the price and total of the highlighted product for the quantity in the field, before
// anything is chosen. An index outside the list is ignored, which covers an empty search.
void TFrmPDV::mostraValoresAba()
{
    if (atual_ < 0 || atual_ >= int(lista_.size())) return;
    const bool mesas = PageControl2->currentWidget() == tabRestaurante;
    QLineEdit* const qtd = mesas ? edtQtdR : EdtQtdD;
    QLineEdit* const preco = mesas ? edtPrecoR : EdtPrecoD;
    preco->setText(MoedaBr(precoVirtual(lista_[size_t(atual_)], valorCampo(qtd->text(), Currency(1)), QDate::currentDate())));
    totalItemAba(qtd, preco);
}

void TFrmPDV::linhaBuscaAba(int linha)
{
    // A row clicked in the grid is the product Enter takes, as one reached
    // with the arrows.
    if (linha < 0 || linha >= int(lista_.size()) || linha == atual_) return;
    atual_ = linha;
    mostraValoresAba();
}

void TFrmPDV::DBGridBuscaPDblClick()
{
    const bool mesas = PageControl2->currentWidget() == tabRestaurante;
    QTableWidget* const grade = mesas ? DBGridBuscaR : DBGridBuscaD;
    QLineEdit* const produto = mesas ? edtProdutoR : edtProdutoD;
    const int r = grade->currentRow();
    if (r < 0 || r >= int(lista_.size())) return;
    atual_ = r;
    // Written without a new search: what was typed up to "*" (a quantity)
    // and the chosen description.
    const QString t = produto->text().trimmed();
    // The quantity typed before "*" is kept: "3*co" with "COCA LATA" chosen becomes "3*COCA LATA",
    // and the Enter that follows still reads 3 as the quantity.
    const int estrela = int(t.indexOf(u'*'));
    produto->setText((estrela >= 0 ? t.left(estrela + 1) : QString()) + lista_[size_t(r)].descricao);
    // The grid is about to be hidden, and Enter would then take the text for a new description
    // search. The mark makes it use the row chosen here, even when several products have similar
    // names.
    escolhidoAba_ = true;
    grade->hide();
    mostraValoresAba();
    if (!mesas || PanelRestaurante->isEnabled()) produto->setFocus();
}

// Searches again at each change of the number. The list is shown as soon as there is a digit, even
// when no customer matches, and hidden when the field is emptied.
void TFrmPDV::edtFoneChange()
{
    PesquisaFone();
    DBGridClie->setVisible(!LimpaFone(edtFone->text()).isEmpty());
}

// Refills clientesFone_ and the grid together, so that row r is always customer r. On an error
// both are emptied, and no customer of an earlier number can be picked.
void TFrmPDV::PesquisaFone()
{
    try {
        clientesFone_ = delivery_->PesquisaFone(edtFone->text());
    } catch (const std::exception& e) {
        clientesFone_.clear();
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
    DBGridClie->setRowCount(int(clientesFone_.size()));
    for (int r = 0; r < int(clientesFone_.size()); ++r) {
        const ClienteFone& c = clientesFone_[size_t(r)];
        const QStringList col = {QString::number(c.codigo), c.fantasia, c.endereco, c.numero, c.celular1};
        for (int k = 0; k < col.size(); ++k) DBGridClie->setItem(r, k, new QTableWidgetItem(col[k]));
    }
}

// Runs when the number is confirmed, by Enter or by a double click on a customer. It searches
// again because a number set by code has not been searched yet. A known number opens the
// customer's order; one that finds nobody clears the customer panel and goes to the quick
// registration.
void TFrmPDV::edtFoneExit()
{
    DBGridClie->hide();
    if (LimpaFone(edtFone->text()).isEmpty()) return;
    PesquisaFone();
    AbrePedidoCliente();
    if (clientesFone_.empty()) {
        edtCliente->clear();
        lblEndereco->clear();
        lblEntregador->clear();
        CadastroRapidoCliente(0);
    }
}

void TFrmPDV::AbrePedidoCliente()
{
    if (clientesFone_.empty()) return;
    try {
        // Asked before the order is opened, as afterwards there would be one in either case. The
        // answer decides the focus: the phone for a new order, the product for one that was
        // already open.
        const bool novo = delivery_->PedidoAberto(clientesFone_.front().codigo) <= 0;
        delivery_->AbrePedidoCliente(clientesFone_);
        AtualizaGradeItens();
        if (novo) edtFone->setFocus();
        else edtProdutoD->setFocus();
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
}

// Registers a new customer when cliente is 0, or opens an existing one when it is greater. The
// number on screen is checked first, and an invalid one ends the method with the cursor back in
// the phone field.
void TFrmPDV::CadastroRapidoCliente(int cliente)
{
    if (const QString erro = ValidaFone(edtFone->displayText()); !erro.isEmpty()) {
        if (pnDelivery->isEnabled()) edtFone->setFocus();
        pdv::ui::showMessage(erro, pdv::ui::MsgKind::Warning, this);
        return;
    }
    try {
        // A function supplied in servicos_ takes the place of the built-in dialog. Both ways go on
        // to the same search below.
        if (servicos_.abreCadastroRapido) {
            servicos_.abreCadastroRapido(cliente);
        } else {
            pdv::net::ConfigCep cfg;
            cfg.host = pdv::core::servicos().hostConsultaCep;
            cfg.chave = pdv::core::servicos().chaveConsultaCep;
            pdv::net::ConsultaCep cep(cfg);
            TfrmCadPessoaRapido cad(dados_, &cep, this);
            if (cliente > 0) cad.Abre(cliente);
            else {
                cad.Insere();
                // The number typed is the new customer's mobile: nine digits
                // fill the number and leave the area code to the operator.
                const QString fone = LimpaFone(edtFone->text());
                if (fone.size() < 11) {
                    cad.DBEdit8->clear();
                    // Position 4 is just past the two digits of the area code and their brackets,
                    // so the number lands in its own part of the mask. The cursor then goes to
                    // position 1, the first digit of the area code, which is what the operator
                    // still has to type.
                    cad.DBEdit8->setCursorPosition(4);  // after "(99)"
                    cad.DBEdit8->insert(fone);
                    cad.DBEdit8->setCursorPosition(1);
                } else {
                    cad.DBEdit8->setText(fone);
                }
            }
            pdv::ui::execModal(cad);
        }
    } catch (const std::exception& e) {
        edtFone->setFocus();
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
        return;
    }
    // clientesFone_ still holds the result from before the registration. The new search finds the
    // customer just saved; if the dialog was cancelled it is likely to stay empty, and the cursor
    // returns to the phone.
    PesquisaFone();
    // The customer just registered takes his order at once, as Enter in the
    // phone field does for a known one.
    if (cliente <= 0 && !clientesFone_.empty()) {
        DBGridClie->hide();
        AbrePedidoCliente();
        return;
    }
    edtFone->setFocus();
}

void TFrmPDV::btnEntregadorClick()
{
    if (venda_->codigo() <= 0) {
        pdv::ui::showMessage(FromUtf8("Informe o Cliente!"), pdv::ui::MsgKind::Warning, this);
        return;
    }
    TFrmConsEntregador lista(*delivery_, this);
    try {
        // The list opens with the courier the order already has, and the value the dialog holds
        // when it closes is the one recorded.
        lista.idEntregador = delivery_->EntregadorDaVenda(venda_->codigo());
        pdv::ui::execModal(lista);
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
    GravaEntregador(lista.idEntregador);
}

void TFrmPDV::GravaEntregador(int entregador)
{
    try {
        delivery_->GravaEntregador(venda_->codigo(), entregador);
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
    mostraClienteDelivery();
}

// Fills the customer, the address, the notes and the courier from the stored sale, or clears them
// all when no sale is loaded. It runs after each redraw of the delivery items, so it must not
// disturb notes that are still being typed.
void TFrmPDV::mostraClienteDelivery()
{
    if (venda_->codigo() <= 0) {
        edtCliente->clear();
        lblEndereco->clear();
        lblEntregador->clear();
        // Clearing the memo by code would otherwise mark the notes as changed by the operator.
        const QSignalBlocker b(memoObservacoes);
        memoObservacoes->clear();
        memoVenda_ = 0;
        observacoesAlteradas_ = false;
        return;
    }
    const VendaTicket v = LeVendaTicket(dados_, venda_->codigo());
    const int cliente = venda_->clienteId();
    // The configured default customer stands for no customer at all, so the order is shown as
    // having none.
    if (cliente <= 0 || cliente == config_.clientePadrao) {
        edtCliente->setText(FromUtf8("CLIENTE NÃO FOI LOCALIZADO"));
        lblEndereco->clear();
    } else {
        edtCliente->setText(v.cliente + QStringLiteral(" | ") + v.celular);
        lblEndereco->setText(v.endereco + QStringLiteral(",") + v.numero + QStringLiteral(" | ") + v.bairro +
                             QStringLiteral(" | ") + v.complemento);
    }
    // Notes not yet saved for this same sale are left alone; entering an item redraws the panel
    // and would otherwise erase them. Another sale always loads its own text, and memoVenda_
    // records whose notes the memo holds.
    if (!observacoesAlteradas_ || memoVenda_ != venda_->codigo()) {
        const QSignalBlocker b(memoObservacoes);
        memoObservacoes->setPlainText(v.observacoes);
        memoVenda_ = venda_->codigo();
        observacoesAlteradas_ = false;
    }
    const int entregador = delivery_->EntregadorDaVenda(venda_->codigo());
    const QString nome = entregador > 0 ? dados_.Conexao.scalar(FromUtf8("select NOME from ENTREGADOR where CODIGO = :c"),
                                                                {{FromUtf8("c"), entregador}}).toString()
                                        : QString();
    lblEntregador->setText(nome.isEmpty() ? QString() : FromUtf8("Entregador: ") + nome);
}

// Saves to memoVenda_, the sale the text was loaded for, which need not be the one loaded now.
// Without changes it returns at once, so the several events that call it do not write twice.
void TFrmPDV::GravaObservacoes()
{
    if (!observacoesAlteradas_ || memoVenda_ <= 0) return;
    try {
        if (!delivery_->GravaObservacoes(memoVenda_, memoObservacoes->toPlainText()))
            pdv::ui::showMessage(FromUtf8("O pedido já foi encerrado: as observações não foram gravadas."), pdv::ui::MsgKind::Warning,
                                 this);
        // Also cleared when the order was already closed, so the warning is not repeated at each
        // loss of focus. After an exception the flag stays set and the next call tries again.
        observacoesAlteradas_ = false;
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
}

// Leaves the tab ready for the next sale. The code is taken and the table freed while the sale is
// still loaded, since carrega(0) forgets it. If LiberaMesa throws, the exception goes to the
// caller with the sale still loaded.
void TFrmPDV::encerraVendaAba(bool liberaMesa)
{
    const int venda = venda_->codigo();
    if (liberaMesa) mesas_->LiberaMesa(venda);
    venda_->carrega(0);
    produtoAba_.reset();
    if (modoMesas()) {
        AtualizaMesas();
        TravaPainelMesa();
    }
    if (modoDelivery()) {
        edtFone->clear();
        clientesFone_.clear();
        // With no sale loaded this takes the clearing branch, which empties the customer, the
        // address, the courier and the notes.
        mostraClienteDelivery();
        edtFone->setFocus();
    }
}

}  // namespace pdv::sale
