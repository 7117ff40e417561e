/*
 * Runs a sales order on screen on top of TPedidoVenda, which stores it, while the form holds the
 * widgets, the last search result and a few guard flags. FormShow has to come first: it loads the
 * settings, the user's till and the open order. A line then travels from the product field through
 * the quantity to the price, moved on by the Enter and focus events that eventFilter catches, and
 * leaving the price field writes it. Edits in the lines' grid arrive through its itemChanged
 * signal and are posted from the event loop. A successful line change patches the rows it touched,
 * while a refused edit or deletion reloads the order through AtualizaTela.
 */
#include "pedidos/uCadvenda.h"

#include "backoffice/uCadPessoa.h"
#include "backoffice/uCadProduto.h"
#include "closing/uFechaVenda.h"
#include "core/Udados.h"
#include "core/uMensagem.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Rolagem.h"
#include "sale/ItemEntry.h"
#include "sale/uAbreCaixa.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace pdv::pedidos {


namespace {

// The caller picks the fallback to suit the field: 0 for the header amounts and the entry price, 1
// for the quantity the product list is priced at, and -1 for a price typed in the lines' grid,
// which keeps it apart from a typed 0.
Currency valorOu(const QString& t, Currency padrao) { return pdv::sale::valorCampo(t, padrao); }

// A label whose text changes with every line (the totals) takes a fixed
// size, wide enough for any amount: a label sized by its text asks the
// window to lay itself out again at each new width, and the widgets it
// moves are all repainted.
void larguraFixa(QLabel* l)
{
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The width is measured in the font the label has at this moment, so a font set afterwards
    // would not be allowed for. The 8 pixels are slack beyond the longest amount.
    l->setFixedSize(l->fontMetrics().horizontalAdvance(QStringLiteral("-999.999.999,99")) + 8, l->sizeHint().height());
}

// Cells start out read-only; mostraItem gives the editable flag back to quantity and price. The
// caller must hand the item to a table with setItem, which then owns it.
QTableWidgetItem* celula(const QString& t, bool direita = false)
{
    auto* i = new QTableWidgetItem(t);
    if (direita) i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    i->setFlags(i->flags() & ~Qt::ItemIsEditable);
    return i;
}

// Positions in DBGridP, which must follow the order of its header labels. The itemChanged filter,
// the row drawing and the reading of an edit depend on them, and the line total sits in column 6.
constexpr int kColQtd = 3, kColPreco = 5;

// The lines' grid draws through the form's DBGridPDrawColumnCell.
class DesenhoItens : public QStyledItemDelegate {
public:
    // Keeps a reference to the form, not a copy. The delegate is a child of the grid and the grid
    // belongs to the form, so they go away together.
    DesenhoItens(const TfrmCadvenda& f, QObject* pai) : QStyledItemDelegate(pai), f_(f) {}

protected:
    void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& i) const override
    {
        // The base call comes first because it fills font, brushes and state from the model; run
        // afterwards, it would overwrite what the form sets.
        QStyledItemDelegate::initStyleOption(o, i);
        f_.DBGridPDrawColumnCell(*o, i);
    }

private:
    const TfrmCadvenda& f_;
};

}  // namespace

// Builds and connects the widgets but loads no order, so the fields hold placeholders until
// FormShow runs. A closing function given by the caller is kept; the default further down is
// installed when it is empty.
TfrmCadvenda::TfrmCadvenda(pdv::core::TDados& dados, pdv::backoffice::TDMEstoque& estoque, QWidget* owner,
                           pdv::backoffice::ServicosRetaguarda retaguarda, FechamentoPedido fechamento)
    : Form(owner, QStringLiteral("frmCadvenda")), abreFechamento(std::move(fechamento)), dados_(dados),
      pedido_(dados, estoque), retaguarda_(std::move(retaguarda))
{
    setWindowTitle(FromUtf8("Lançamento de Pedido de Venda"));
    resize(1000, 680);
    auto* root = new QVBoxLayout(this);
    // The fields are created on the form itself; adding one to a layout moves it under the widget
    // that layout belongs to.
    const auto edit = [this](const char* nome, const QString& inicial = {}) {
        auto* e = new QLineEdit(inicial, this);
        e->setObjectName(FromUtf8(nome));
        return e;
    };

    pnPessoa = new QGroupBox(FromUtf8("Cliente"), this);
    pnPessoa->setObjectName(QStringLiteral("pnPessoa"));
    auto* pv = new QVBoxLayout(pnPessoa);
    auto* pl = new QHBoxLayout;
    pv->addLayout(pl);
    dbeCliente = edit("dbeCliente");
    lblCliente = new QLabel(pnPessoa);
    lblCliente->setObjectName(QStringLiteral("lblCliente"));
    DBLookupComboboxEh1 = new QComboBox(pnPessoa);
    DBLookupComboboxEh1->setObjectName(QStringLiteral("DBLookupComboboxEh1"));
    pl->addWidget(dbeCliente, 2);
    pl->addWidget(lblCliente, 2);
    pl->addWidget(new QLabel(FromUtf8("Vendedor"), pnPessoa));
    pl->addWidget(DBLookupComboboxEh1, 1);
    auto* dl = new QHBoxLayout;
    pv->addLayout(dl);
    // Captures dl by reference, so a caption and its value go to whichever row dl points to at the
    // time of the call.
    const auto exibe = [&](QLabel*& l, const char* nome, const char* rotulo, int peso) {
        dl->addWidget(new QLabel(FromUtf8(rotulo), pnPessoa));
        l = new QLabel(pnPessoa);
        l->setObjectName(FromUtf8(nome));
        // Lets the user select and copy the document, address or phone although these are labels.
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        dl->addWidget(l, peso);
    };
    exibe(lblDocumento, "lblDocumento", "CPF/CNPJ:", 1);
    exibe(lblEndereco, "lblEndereco", "Endereço:", 3);
    exibe(lblCidade, "lblCidade", "Cidade:", 1);
    exibe(lblUF, "lblUF", "UF:", 0);
    exibe(lblCEP, "lblCEP", "CEP:", 0);
    exibe(lblFone, "lblFone", "Fone:", 1);
    auto* ol2 = new QHBoxLayout;
    pv->addLayout(ol2);
    // Pointing dl at the second row sends the labels that follow there, because exibe reads the
    // variable at each call.
    dl = ol2;
    exibe(lblEmpresa, "lblEmpresa", "Empresa:", 2);
    exibe(lblTabela, "lblTabela", "Tabela:", 1);
    exibe(lblEntregador, "lblEntregador", "Entregador:", 1);
    root->addWidget(pnPessoa);
    DBGridPessooa = new QTableView(this);
    DBGridPessooa->setObjectName(QStringLiteral("DBGridPessooa"));
    // The first name in each pair is the field looked up in the search result. pnPessoaExit reads
    // CODIGO and RAZAO by the same names, so they have to stay in step with what BuscaClientes
    // returns.
    pessoas_ = new pdv::ui::GradeDataset({{QStringLiteral("CODIGO"), FromUtf8("Código")},
                                          {QStringLiteral("RAZAO"), FromUtf8("Nome")},
                                          {QStringLiteral("CNPJ"), FromUtf8("CPF/CNPJ")}},
                                         DBGridPessooa);
    DBGridPessooa->setModel(pessoas_);
    DBGridPessooa->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridPessooa->setMaximumHeight(140);
    DBGridPessooa->hide();
    root->addWidget(DBGridPessooa);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    tsItens = new QWidget(PageControl1);
    tsItens->setObjectName(QStringLiteral("tsItens"));
    auto* il = new QVBoxLayout(tsItens);
    auto* entrada = new QGroupBox(FromUtf8("F12  Código | Código de Barras | Descrição | Referência"), tsItens);
    auto* el = new QHBoxLayout(entrada);
    EdtProdutoP = edit("EdtProdutoP");
    // The limit counts a quantity prefix such as "3*" as well, and QLineEdit also cuts text set by
    // code. A long description may thus show shortened, which does no harm because the line is
    // written from the product record and not from this text.
    EdtProdutoP->setMaxLength(40);
    edtQtdP = edit("edtQtdP", QStringLiteral("1"));
    edtPrecoP = edit("edtPrecoP", QStringLiteral("0,00"));
    lblTotalP = new QLabel(QStringLiteral("0,00"), entrada);
    lblTotalP->setObjectName(QStringLiteral("lblTotalP"));
    larguraFixa(lblTotalP);
    el->addWidget(EdtProdutoP, 4);
    el->addWidget(new QLabel(FromUtf8("Qtd"), entrada));
    el->addWidget(edtQtdP, 1);
    el->addWidget(new QLabel(FromUtf8("Preço"), entrada));
    el->addWidget(edtPrecoP, 1);
    el->addWidget(new QLabel(FromUtf8("Total"), entrada));
    el->addWidget(lblTotalP, 1);
    il->addWidget(entrada);
    // Added to no layout: eventFilter gives it its place over DBGridP. FormShow hides the last
    // column, the fiscal stock, unless the configuration shows it.
    DBGridBuscaP = new QTableWidget(0, 7, tsItens);
    DBGridBuscaP->setObjectName(QStringLiteral("DBGridBuscaP"));
    DBGridBuscaP->setHorizontalHeaderLabels({FromUtf8("Código"), FromUtf8("Descrição"), FromUtf8("Preço"), FromUtf8("Estoque"),
                                             FromUtf8("Und"), FromUtf8("Local"), FromUtf8("Est.Fiscal")});
    DBGridBuscaP->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Verdana 10 as a font, not a style sheet: a sheet makes every paint of
    // the list go through the style sheet engine.
    QFont verdana(QStringLiteral("Verdana"));
    verdana.setPointSize(10);
    DBGridBuscaP->setFont(verdana);
    DBGridBuscaP->verticalHeader()->hide();
    DBGridBuscaP->hide();
    DBGridP = new QTableWidget(0, 7, tsItens);
    DBGridP->setObjectName(QStringLiteral("DBGridP"));
    DBGridP->setHorizontalHeaderLabels({FromUtf8("Item"), FromUtf8("Código"), FromUtf8("Descrição"), FromUtf8("Qtd"),
                                        FromUtf8("Und."), FromUtf8("Preço R$"), FromUtf8("Total R$")});
    DBGridP->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridP->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridP->verticalHeader()->hide();
    DBGridP->setItemDelegate(new DesenhoItens(*this, DBGridP));
    // Quantity and price are typed in the grid (Enter or F2 on the cell).
    DBGridP->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed);
    DBGridP->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    il->addWidget(DBGridP, 1);
    // The product list drops over the top of the lines instead of taking
    // room in the layout: showing and hiding it at every code typed then
    // repaints only the list, not the whole page.
    DBGridBuscaP->raise();
    // Needed for the grid's move and resize events, from which eventFilter positions the product
    // list.
    DBGridP->installEventFilter(this);
    PageControl1->addTab(tsItens, FromUtf8("Itens"));
    tsObservacoes = new QWidget(PageControl1);
    tsObservacoes->setObjectName(QStringLiteral("tsObservacoes"));
    auto* ol = new QVBoxLayout(tsObservacoes);
    mmObservacoes = new QPlainTextEdit(tsObservacoes);
    mmObservacoes->setObjectName(QStringLiteral("mmObservacoes"));
    ol->addWidget(mmObservacoes);
    PageControl1->addTab(tsObservacoes, FromUtf8("Observações"));
    root->addWidget(PageControl1, 1);

    auto* totais = new QHBoxLayout;
    edtDescontoPercentual = edit("edtDescontoPercentual", QStringLiteral("0,00"));
    edtDescontoValor = edit("edtDescontoValor", QStringLiteral("0,00"));
    edtAcrescimoPercentual = edit("edtAcrescimoPercentual", QStringLiteral("0,00"));
    edtAcrescimoValor = edit("edtAcrescimoValor", QStringLiteral("0,00"));
    lblSubtotal = new QLabel(QStringLiteral("0,00"), this);
    lblSubtotal->setObjectName(QStringLiteral("lblSubtotal"));
    lblTotal = new QLabel(QStringLiteral("0,00"), this);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    larguraFixa(lblSubtotal);
    larguraFixa(lblTotal);
    for (auto [rotulo, w] : std::initializer_list<std::pair<const char*, QWidget*>>{
             {"Subtotal", lblSubtotal}, {"Desc. %", edtDescontoPercentual}, {"Desconto", edtDescontoValor},
             {"Acrésc. %", edtAcrescimoPercentual}, {"Acréscimo", edtAcrescimoValor}, {"Total", lblTotal}}) {
        totais->addWidget(new QLabel(FromUtf8(rotulo), this));
        totais->addWidget(w);
    }
    root->addLayout(totais);

    auto* botoes = new QHBoxLayout;
    const auto botao = [&](QPushButton*& b, const char* nome, const char* texto) {
        b = new QPushButton(FromUtf8(texto), this);
        b->setObjectName(FromUtf8(nome));
        // A click on a button leaves the focus in the field being typed, so the click by itself
        // raises no FocusOut and runs none of the field exit rules.
        b->setFocusPolicy(Qt::NoFocus);
        botoes->addWidget(b);
    };
    botao(cxGravar, "cxGravar", "F2 | Gravar");
    botao(cxFinalizar, "cxFinalizar", "F3 | Finalizar");
    botao(cxProdutos, "cxProdutos", "F8 | Produtos");
    botao(cxPessoas, "cxPessoas", "F9 | Pessoas");
    botao(cxSair, "cxSair", "ESC | Sair");
    root->addLayout(botoes);

    connect(cxGravar, &QPushButton::clicked, this, [this] { cxGravarClick(); });
    connect(cxFinalizar, &QPushButton::clicked, this, [this] { cxFinalizarClick(); });
    connect(cxProdutos, &QPushButton::clicked, this, [this] { cxProdutosClick(); });
    connect(cxPessoas, &QPushButton::clicked, this, [this] { cxPessoasClick(); });
    connect(cxSair, &QPushButton::clicked, this, [this] { cxSairClick(); });
    // textEdited reports typing and not text set by code, so this search needs no guard flag. The
    // product field below uses textChanged, which reports both, and therefore relies on
    // buscaViva_.
    connect(dbeCliente, &QLineEdit::textEdited, this, [this](const QString& t) { dbeClienteChange(t); });
    connect(EdtProdutoP, &QLineEdit::textChanged, this, [this](const QString& t) { EdtProdutoPChange(t); });
    connect(DBGridBuscaP, &QTableWidget::cellDoubleClicked, this, [this] { DBGridBuscaPDblClick(); });
    // itemChanged also fires when the program fills a cell. Without the preenchendo_ test, drawing
    // a row would post its own quantity and price back as an edit.
    connect(DBGridP, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* i) {
        if (!preenchendo_ && (i->column() == kColQtd || i->column() == kColPreco)) qryItemBeforePost(i->row());
    });
    connect(DBGridPessooa, &QTableView::doubleClicked, this, [this] { pnPessoaExit(); });
    // activated reports a choice made by the user. Selecting the order's seller in mostraExibicao
    // does not raise it, so showing an order stores nothing.
    connect(DBLookupComboboxEh1, &QComboBox::activated, this, [this] {
        pedido_.GravaVendedor(DBLookupComboboxEh1->currentData().toInt());
    });
    // Enter and the rules on leaving a field are not connected as signals; they reach the form
    // through this filter, so a new entry field with such a rule must be added here too.
    for (QObject* o : {static_cast<QObject*>(EdtProdutoP), static_cast<QObject*>(edtQtdP), static_cast<QObject*>(edtPrecoP),
                       static_cast<QObject*>(dbeCliente), static_cast<QObject*>(edtDescontoPercentual),
                       static_cast<QObject*>(edtDescontoValor), static_cast<QObject*>(edtAcrescimoPercentual),
                       static_cast<QObject*>(edtAcrescimoValor)})
        o->installEventFilter(this);

    if (!abreFechamento)
        abreFechamento = [](pdv::core::TDados& d, int venda, const QString& nome, QWidget* parent) {
            return AbreFechamentoPedido(d, venda, nome, parent, {});
        };
    // The registers, each on a new row.
    abreCadProduto = [this](QWidget* parent) {
        pdv::backoffice::TFrmCadProduto f(dados_, parent, retaguarda_);
        f.qryProdutos.close();
        // The parameter is set between close and open so that the query runs with it, and append
        // then puts the form on a new record.
        f.qryProdutos.setParam(QStringLiteral("id"), -1);
        f.qryProdutos.open();
        f.qryProdutos.append();
        pdv::ui::execModal(f);
    };
    abreCadPessoa = [this](QWidget* parent) {
        // This query belongs to dados_ and outlives the register form, unlike the product query
        // above, which belongs to its form. It is therefore opened here when closed and left open
        // afterwards.
        auto& pessoas = dados_.qryPessoas;
        if (!pessoas.isOpen()) pessoas.open();
        pdv::backoffice::TfrmCadPessoa cad(dados_, parent, retaguarda_);
        pessoas.append();
        pdv::ui::execModal(cad);
        // A form closed without saving would otherwise leave the shared query in the middle of an
        // insert for its next user.
        if (pessoas.editingOrInserting()) pessoas.cancel();
    };
}

// Opens the closing form on the order and waits for it. Returns true when the closing was
// concluded, which is what lets cxFinalizarClick move on to another order.
bool AbreFechamentoPedido(pdv::core::TDados& d, int venda, const QString& nome, QWidget* parent,
                          const pdv::closing::ServicosFechamento& servicos)
{
    pdv::closing::TfrmFechaVenda f(d, venda, parent, servicos);
    f.vPessoa = nome;
    f.setWindowTitle(FromUtf8("Forma de Pagamento"));
    f.paginas->setCurrentWidget(f.TabPrecoNormal);
    // The price table or the discount fields follow EMPRESA.TABELA_PRECO,
    // which the closing form reads itself on showing.
    // An order that already has a numbered NFC-e takes no payment change.
    const bool pagamento = d.TerminalCaixa && !d.checanfce(venda);
    // Payment stays enabled on a cash terminal whose order has no numbered NFC-e. On a pre-sale
    // terminal the && stops at TerminalCaixa, so checanfce is not called and pagamento is false.
    if (d.TerminalCaixa) {
        // On a cash terminal the conclusion runs the order's own action.
        f.vTelaPEDIDO = QStringLiteral("S");
        f.resize(pdv::ui::cabeNaTela(f, QSize(f.width(), 778)));
        f.JVDBGrid1->show();
        f.edtVlRestante->setEnabled(pagamento);
        f.edtTroco->setEnabled(pagamento);
        f.DBEdit5->setEnabled(pagamento);
    } else {
        // A pre-sale terminal takes no payment: the notes are what is typed.
        f.JVDBGrid1->hide();
        f.DBMemo1->setFocus();
    }
    // Applies to both kinds of terminal: on a pre-sale one pagamento is false, so the whole panel
    // is disabled there.
    f.pngeral->setEnabled(pagamento);
    pdv::ui::execModal(f);
    // The outcome is the form's own flag, read before f goes out of scope; the return value of
    // execModal is not used.
    return f.vFinalizou;
}

TfrmCadvenda::~TfrmCadvenda() = default;

// Returns false when the screen cannot be used: the terminal is not registered, or the user ends
// up without an open till. The order of steps matters, since the till has to be known before
// VendaExiste stamps it on the order and the sellers must be listed before AtualizaTela selects
// one.
bool TfrmCadvenda::FormShow()
{
    buscaViva_ = true;
    pedido_.recarregaConfig();
    const auto& cfg = pedido_.config();
    DBGridBuscaP->setColumnHidden(6, !cfg.exibeEstoqueFiscal);
    if (!cfg.terminalEncontrado) {
        pdv::ui::showMessage(FromUtf8("Terminal não cadastrado!"), pdv::ui::MsgKind::Warning, this);
        return false;
    }
    // Kept in the shared dados_, where AbreFechamentoPedido and cxFinalizarClick read it later to
    // tell a cash terminal from a pre-sale one.
    dados_.TerminalCaixa = cfg.ehCaixa;
    // The user's open till.
    const auto caixa = [&] {
        // Besides answering whether a till is open, this lambda stores its code and LOTE in
        // dados_. With no row found both keep their former values. Should the user have several
        // open rows, the first one returned is taken.
        pdv::db::Query q(dados_.Conexao, QStringLiteral("select CODIGO, LOTE from CONTAS where ID_USUARIO = :u and SITUACAO = 'A'"));
        q.setParam(QStringLiteral("u"), dados_.idUsuario);
        q.open();
        const bool achou = !q.eof();
        if (achou) {
            dados_.idCaixa = q.value(QStringLiteral("CODIGO")).toInt();
            dados_.Lote = q.value(QStringLiteral("LOTE")).toInt();
        }
        q.close();
        return achou;
    };
    if (!caixa()) {
        if (!pdv::ui::confirm(FromUtf8("CAIXA Fechado. Deseja Abrir?"), this)) return false;
        pdv::sale::TfrmAbreCaixa f(dados_, pdv::sale::ModoAbertura::Abre, this);
        pdv::ui::execModal(f);
        // The opening dialog's result is not read. Querying again both proves that a till is now
        // open and loads its code and LOTE, and a cancelled dialog ends here.
        if (!caixa()) return false;
    }
    pedido_.VendaExiste();
    // Sellers of the company.
    DBLookupComboboxEh1->clear();
    pdv::db::Query q(dados_.Conexao, QStringLiteral("select CODIGO, NOME from VENDEDORES order by NOME"));
    q.open();
    // The code travels as item data: mostraExibicao finds the order's seller by it, and a choice
    // in the combo stores it.
    for (; !q.eof(); q.next()) DBLookupComboboxEh1->addItem(q.text(QStringLiteral("NOME")), q.value(QStringLiteral("CODIGO")));
    q.close();
    const bool livre = !cfg.caixaRapido;
    // The price is locked when caixaRapido and bloquearPreco are both set. With either of them off
    // the field can be typed in.
    edtPrecoP->setReadOnly(!livre && cfg.bloquearPreco);
    AtualizaTela();
    EdtProdutoP->setFocus();
    return true;
}

// Reads the whole order again and redraws it. Used on opening, after a closing attempt and after a
// refused change, when the grid may differ from what is stored.
void TfrmCadvenda::AtualizaTela()
{
    // The reads of the refresh share one transaction.
    pdv::db::Transaction tx(dados_.Conexao);
    const auto e = pedido_.exibicao();
    const auto itens = pedido_.itens();
    const CabecalhoPedido c = pedido_.cabecalho();
    // The transaction ends before any widget is touched, so drawing does not hold it open.
    tx.commit();
    mostraExibicao(e);
    // Raised around the fill so that itemChanged is ignored. It must be lowered again before the
    // user can type, or real edits would be ignored too.
    preenchendo_ = true;
    // Existing rows keep their cells and mostraItem rewrites their text; surplus rows are dropped
    // and missing ones come empty.
    DBGridP->setRowCount(int(itens.size()));
    for (int r = 0; r < int(itens.size()); ++r) mostraItem(r, itens[r]);
    preenchendo_ = false;
    if (!itens.empty()) DBGridP->selectRow(0);
    mostraCabecalho(c);
}

void TfrmCadvenda::mostraExibicao(const TPedidoVenda::Exibicao& e)
{
    // findData gives -1 for a seller who is not in the list, and the combo then shows no
    // selection.
    DBLookupComboboxEh1->setCurrentIndex(DBLookupComboboxEh1->findData(e.vendedor));
    lblCliente->setText(e.nome);
    lblDocumento->setText(e.documento);
    lblEndereco->setText(e.endereco);
    lblCidade->setText(e.cidade);
    lblUF->setText(e.uf);
    lblCEP->setText(e.cep);
    lblFone->setText(e.fone);
    lblEmpresa->setText(e.empresa);
    lblTabela->setText(e.tabela);
    lblEntregador->setText(e.entregador);
}

// Draws one line into an existing row, creating the cells it lacks. It changes cells that the
// itemChanged handler watches, so callers raise preenchendo_ around it.
void TfrmCadvenda::mostraItem(int linha, const pdv::sale::ItemVenda& i)
{
    const auto poe = [&](int coluna, const QString& t, bool direita, bool editavel = false) {
        // A cell that exists gets a new text and nothing else: alignment and the editable flag are
        // set at creation, which works because a column keeps the same kind of content in all
        // rows.
        if (QTableWidgetItem* it = DBGridP->item(linha, coluna)) {
            it->setText(t);
            return it;
        }
        QTableWidgetItem* it = celula(t, direita);
        if (editavel) it->setFlags(it->flags() | Qt::ItemIsEditable);
        DBGridP->setItem(linha, coluna, it);
        return it;
    };
    // Column 0 shows the item number but carries the line's code as user data, and editing,
    // deleting and linhaDoItem go by that code. It is set on reused cells too, since after a
    // reload the row may stand for another line.
    poe(0, QString::number(i.item), false)->setData(Qt::UserRole, i.codigo);
    poe(1, QString::number(i.produto), false);
    poe(2, i.descricao, false);
    poe(kColQtd, MoedaBr(i.qtd, 3), true, true);
    poe(4, i.unidade, false);
    poe(kColPreco, MoedaBr(i.preco), true, true);
    poe(6, MoedaBr(i.total), true);
}

// Finds the row by the code stored in column 0, not by the number shown there. Returns -1 when the
// line is not in the grid, which callers must test.
int TfrmCadvenda::linhaDoItem(int codigoItem) const
{
    for (int r = 0; r < DBGridP->rowCount(); ++r)
        if (DBGridP->item(r, 0) && DBGridP->item(r, 0)->data(Qt::UserRole).toInt() == codigoItem) return r;
    return -1;
}

// Adjusts the paint options of one cell for the delegate: a selected row is bold on green, the
// others alternate, so row 0 is white and row 1 shaded.
void TfrmCadvenda::DBGridPDrawColumnCell(QStyleOptionViewItem& o, const QModelIndex& indice) const
{
    if (o.state & QStyle::State_Selected) {
        o.font.setBold(true);
        o.backgroundBrush = QColor(0xC8, 0xF5, 0xC8);
        // With the flag left on, the style would paint its own highlight instead of the green
        // background. The text colour is then set by hand for the unselected state.
        o.state &= ~QStyle::State_Selected;
        o.palette.setColor(QPalette::Text, Qt::black);
    } else {
        o.backgroundBrush = indice.row() % 2 ? QColor(0xEE, 0xF2, 0xF8) : QColor(Qt::white);
    }
}

// Writing to these fields triggers nothing, because their rules run when the focus leaves them and
// not when the text changes.
void TfrmCadvenda::mostraCabecalho(const CabecalhoPedido& c)
{
    lblSubtotal->setText(MoedaBr(c.subtotal));
    edtDescontoPercentual->setText(MoedaBr(c.percentual));
    edtDescontoValor->setText(MoedaBr(c.desconto));
    edtAcrescimoPercentual->setText(MoedaBr(c.percAcrescimo));
    edtAcrescimoValor->setText(MoedaBr(c.acrescimo));
    lblTotal->setText(MoedaBr(c.total));
}

// Overwrites the four typed amounts and leaves the rest of c, such as subtotal and total, as the
// caller loaded it.
void TfrmCadvenda::lerCabecalhoDaTela(CabecalhoPedido& c) const
{
    c.percentual = valorOu(edtDescontoPercentual->text(), Currency(0));
    c.desconto = valorOu(edtDescontoValor->text(), Currency(0));
    c.percAcrescimo = valorOu(edtAcrescimoPercentual->text(), Currency(0));
    c.acrescimo = valorOu(edtAcrescimoValor->text(), Currency(0));
}

// Shared path for leaving any of the four discount and surcharge fields: load the stored header,
// lay the typed amounts over it, let the rule adjust them, store, and show the result.
void TfrmCadvenda::saiCabecalho(void (*regra)(CabecalhoPedido&))
{
    CabecalhoPedido c = pedido_.cabecalho();
    lerCabecalhoDaTela(c);
    regra(c);
    try {
        pedido_.GravaCabecalho(c);
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
    // Read again even after a failure, so the fields fall back to the stored amounts instead of
    // keeping typed ones that were not saved.
    mostraCabecalho(pedido_.cabecalho());
}

// All four amounts are read from the screen each time, so a percentage and its value may disagree.
// The field being left tells which rule is applied to settle them.
void TfrmCadvenda::edtDescontoPercentualExit() { saiCabecalho(&SaiPercentualDesconto); }
void TfrmCadvenda::edtDescontoValorExit() { saiCabecalho(&SaiValorDesconto); }
void TfrmCadvenda::edtAcrescimoPercentualExit() { saiCabecalho(&SaiPercentualAcrescimo); }
void TfrmCadvenda::edtAcrescimoValorExit() { saiCabecalho(&SaiValorAcrescimo); }

void TfrmCadvenda::dbeClienteChange(const QString& texto)
{
    if (texto.trimmed().isEmpty()) {
        // Hides the list but keeps its rows, which is why pnPessoaExit also checks that something
        // is typed before it takes a customer.
        DBGridPessooa->hide();
        return;
    }
    pessoas_->definir(pedido_.BuscaClientes(texto));
    DBGridPessooa->setVisible(true);
    // Selects the first match so that Enter can take it without a move into the list.
    if (pessoas_->rowCount() > 0) DBGridPessooa->selectRow(0);
}

// Takes the customer selected in the list, on a double click there or on Enter in the customer
// field. With an empty field or no match it stores nothing and just closes the list.
void TfrmCadvenda::pnPessoaExit()
{
    if (!dbeCliente->text().trimmed().isEmpty() && pessoas_->rowCount() > 0) {
        const QModelIndexList sel = DBGridPessooa->selectionModel()->selectedRows();
        const int linha = sel.isEmpty() ? 0 : sel.first().row();
        pedido_.GravaCliente(pessoas_->linhas().valor(linha, QStringLiteral("CODIGO")).toInt(),
                             pessoas_->linhas().valor(linha, QStringLiteral("RAZAO")).toString());
        // The lines and totals are not reloaded here; the labels and the seller are.
        mostraExibicao(pedido_.exibicao());
    }
    DBGridPessooa->hide();
}

// The product the entry fields refer to, or null when the index is outside the last result. The
// pointer leads into produtos, so it must not be kept across a search, which replaces that vector.
const pdv::sale::Produto* TfrmCadvenda::atual() const
{
    return produtoAtual >= 0 && produtoAtual < int(produtos.size()) ? &produtos[produtoAtual] : nullptr;
}

void TfrmCadvenda::mostraProdutos()
{
    const auto e = LeEntradaProduto(EdtProdutoP->text());
    // Prices in the list are those for the quantity being entered: the one typed before the star
    // comes first, then the quantity field. With "12*" typed, each row shows its price at 12
    // units.
    const Currency q = e.quantidade.value_or(valorOu(edtQtdP->text(), Currency(1)));
    const QDate hoje = QDate::currentDate();
    // Holds back painting until all rows are filled, so one keystroke causes one repaint and not
    // one per cell.
    DBGridBuscaP->setUpdatesEnabled(false);
    DBGridBuscaP->setRowCount(int(produtos.size()));
    for (int r = 0; r < int(produtos.size()); ++r) {
        const auto& p = produtos[r];
        // The colours tell the stock at a glance: 0 gives a grey row, -2 grey text on cream, and 5
        // black on white.
        const QColor fundo = p.qtdAtual.isZero() ? QColor(Qt::lightGray)
                                                 : (p.qtdAtual.isNegative() ? QColor(0xFF, 0xFB, 0xF0) : QColor(Qt::white));
        const QColor frente = p.qtdAtual.isNegative() ? QColor(Qt::gray) : QColor(Qt::black);
        const QString textos[7] = {QString::number(p.codigo), p.descricao, MoedaBr(pdv::sale::precoVirtual(p, q, hoje)),
                                   MoedaBr(p.qtdAtual, 3), p.unidade, p.localizacao, MoedaBr(p.qtdFiscal, 3)};
        for (int c = 0; c < 7; ++c) {
            // The list's cells are kept from one keystroke to the next.
            QTableWidgetItem* it = DBGridBuscaP->item(r, c);
            if (!it) {
                it = celula(textos[c], c == 2 || c == 3 || c == 6);
                DBGridBuscaP->setItem(r, c, it);
            } else {
                it->setText(textos[c]);
            }
            // Colours are set on reused cells as well, since the row may have shown a product with
            // a different stock before.
            it->setBackground(fundo);
            it->setForeground(frente);
        }
    }
    DBGridBuscaP->setUpdatesEnabled(true);
    // With no current product the index is -1, and max turns that into the first row.
    if (!produtos.empty()) DBGridBuscaP->selectRow(std::max(0, produtoAtual));
}

// Proposes quantity, price and total for the current product. Returns false when price times
// quantity does not fit the currency type; having no current product counts as success, with
// nothing changed.
bool TfrmCadvenda::mostraPreco()
{
    const pdv::sale::Produto* p = atual();
    if (!p) return true;
    const auto e = LeEntradaProduto(EdtProdutoP->text());
    // A whole quantity is written without decimals and any other with three: 2 truncates to itself
    // and shows as "2", while 1.5 truncates to 1 and shows as "1,500".
    if (e.asterisco) edtQtdP->setText(MoedaBr(*e.quantidade, e.quantidade->rounded(0, Rounding::Truncate) == *e.quantidade ? 0 : 3));
    // The quantity before the star wins over the field, and an unreadable field counts as 1.
    const Currency q = e.quantidade.value_or(LeQuantidade(edtQtdP->text()).value_or(Currency(1)));
    const Currency vp = pdv::sale::precoVirtual(*p, q, QDate::currentDate());
    const auto total = pdv::sale::multiplicaSemEstouro(vp, q);
    if (!total) {
        pdv::ui::showError(FromUtf8("Não foi possível selecionar o produto!"), this);
        return false;
    }
    edtPrecoP->setText(MoedaBr(vp));
    lblTotalP->setText(MoedaBr(total->abnt()));
    return true;
}

void TfrmCadvenda::EdtProdutoPChange(const QString& texto)
{
    // Runs even while buscaViva_ is off. Text without a star, such as a description put in by
    // code, thus brings the quantity back to 1, so code that sets both has to write the quantity
    // last.
    if (!texto.contains(u'*')) edtQtdP->setText(QStringLiteral("1"));
    // Text set by the program stops here. A search on it would replace produtos and with it the
    // product just chosen.
    if (!buscaViva_) return;
    const auto e = LeEntradaProduto(texto);
    if (texto.trimmed().isEmpty()) {
        DBGridBuscaP->hide();
        return;
    }
    // An empty search text does not count as digits; without that start value the loop below would
    // leave it true.
    bool digitos = !e.busca.isEmpty();
    for (QChar c : e.busca) digitos = digitos && c.isDigit();
    // A code being typed or scanned runs no search: the list would only
    // show the rows of the previous one until Enter hides it again.
    if (digitos) {
        DBGridBuscaP->hide();
        return;
    }
    DBGridBuscaP->show();
    if (e.busca.isEmpty()) return;
    try {
        produtos = pedido_.BuscaDescricao(e.busca);
    } catch (const std::exception& ex) {
        pdv::ui::showError(QString::fromUtf8(ex.what()), this);
        return;
    }
    // The first match becomes the current product at once, so Enter accepts it without the arrow
    // keys.
    produtoAtual = produtos.empty() ? -1 : 0;
    mostraProdutos();
    if (atual()) mostraPreco();
}

// Enter in the product field takes one of three ways: digits are looked up as a code, other text
// accepts the current product of the list, and an empty field goes on to the closing. The first
// two end in the quantity field.
void TfrmCadvenda::EdtProdutoPKeyPress()
{
    if (EdtProdutoP->isReadOnly()) return;
    const QString texto = EdtProdutoP->text();
    const auto e = LeEntradaProduto(texto);
    bool digitos = !e.busca.isEmpty();
    for (QChar c : e.busca) digitos = digitos && c.isDigit();
    const auto naoEncontrado = [this] {
        pdv::core::TFormMensagem::MostrarMensagem(FromUtf8("PRODUTO NÃO ENCONTRADO"));
        // clear() goes through EdtProdutoPChange, which hides the list and puts the quantity back
        // to 1.
        EdtProdutoP->clear();
        EdtProdutoP->setFocus();
    };
    if (digitos) {
        const QString prefixo = pedido_.config().prefixoBalanca;
        // A scale label with a quantity prefix is not looked up: order entry
        // does not read scale labels.
        const bool etiqueta = !prefixo.isEmpty() && texto.startsWith(prefixo) && e.busca.size() >= 13 && e.asterisco;
        if (!etiqueta) {
            // The search runs here, once per Enter, because EdtProdutoPChange skips it for digits.
            produtos = pedido_.BuscaCodigo(e.busca);
            produtoAtual = produtos.empty() ? -1 : 0;
        }
        if (produtos.empty()) {
            naoEncontrado();
            return;
        }
    } else if (!texto.trimmed().isEmpty()) {
        if (!atual()) {
            naoEncontrado();
            return;
        }
        // The search is off while the description is put in, since it could find other products
        // and move the current one.
        buscaViva_ = false;
        // Keeps the quantity prefix and replaces what follows. In "3*caf" the star is at index 1,
        // so left(2) keeps "3*"; with no star indexOf gives -1, left(0) is empty, and the
        // description stands alone.
        EdtProdutoP->setText(texto.left(texto.indexOf(u'*') + 1) + atual()->descricao);
        buscaViva_ = true;
    }
    if (!mostraPreco()) {
        EdtProdutoP->setFocus();
        return;
    }
    if (EdtProdutoP->text().trimmed().isEmpty()) {
        // LimpaEntrada keeps the last search result, so a filled produtos with an empty field
        // means that a product was found before. Enter then leads to the closing; with nothing
        // found yet it gets the message.
        if (produtos.empty()) {
            naoEncontrado();
            return;
        }
        // Clears the price and total that mostraPreco has just proposed for the previous product,
        // before the closing form opens.
        LimpaEntrada();
        cxFinalizarClick();
        return;
    }
    DBGridBuscaP->hide();
    edtQtdP->setFocus();
}

void TfrmCadvenda::DBGridBuscaPDblClick()
{
    if (PageControl1->currentWidget() != tsItens) {
        pdv::ui::showMessage(FromUtf8("Click em Itens pra iniciar a inclusão!!!"), pdv::ui::MsgKind::Information, this);
        return;
    }
    const int r = DBGridBuscaP->currentRow();
    if (r < 0 || r >= int(produtos.size())) return;
    produtoAtual = r;
    const QString t = EdtProdutoP->text();
    buscaViva_ = false;
    // Same replacement as on Enter: a quantity typed before the star survives and the chosen
    // description follows it.
    EdtProdutoP->setText(t.left(t.indexOf(u'*') + 1) + produtos[r].descricao);
    buscaViva_ = true;
    mostraPreco();
    // Puts the cursor back in the product field, where Enter confirms the choice and moves on to
    // the quantity.
    EdtProdutoP->setFocus();
}

void TfrmCadvenda::edtQtdPExit()
{
    const pdv::sale::Produto* p = atual();
    const auto q = LeQuantidade(edtQtdP->text());
    if (!p || !q) return;
    // The wholesale price applies when the product has both a wholesale quantity and a wholesale
    // price and the quantity reaches the first. With 10 units at 4,50, a quantity of 12 sets the
    // price to 4,50 and the total to 54,00, while 9 leaves the price field as it stands.
    if (p->qtdAtacado > Currency(0) && p->precoAtacado > Currency(0) && *q >= p->qtdAtacado)
        edtPrecoP->setText(MoedaBr(p->precoAtacado));
    // Uses the price in the field, so a price typed by hand counts in the total shown.
    lblTotalP->setText(MoedaBr(q->mul(valorOu(edtPrecoP->text(), Currency(0))).abnt()));
}

// Resets the entry fields for the next product. The last search result stays in produtos, and
// EdtProdutoPKeyPress relies on that when Enter is pressed in the empty field.
void TfrmCadvenda::LimpaEntrada()
{
    buscaViva_ = false;
    EdtProdutoP->clear();
    buscaViva_ = true;
    edtQtdP->setText(QStringLiteral("1"));
    edtPrecoP->setText(QStringLiteral("0,00"));
    lblTotalP->setText(QStringLiteral("0,00"));
    DBGridBuscaP->hide();
    EdtProdutoP->setFocus();
}

// Leaving the price field is what writes the line; Enter there merely moves the focus. After a
// written line the product field is empty, so passing through the price again stops at the first
// test and adds nothing.
void TfrmCadvenda::edtPrecoPExit()
{
    const QString texto = EdtProdutoP->text();
    if (texto.trimmed().isEmpty() || texto.startsWith(u'*') || !atual()) return;
    const auto q = LeQuantidade(edtQtdP->text());
    const Currency preco = valorOu(edtPrecoP->text(), Currency(0));
    // An unreadable quantity is refused like one out of range.
    const Currency quantidade = q.value_or(Currency(0));
    const pdv::sale::ResultadoItem r = pedido_.InsereItem(*atual(), quantidade, preco);
    if (!r.gravado) {
        // The result decides whether the typed entry is thrown away or kept for correction.
        if (r.limpaEntrada) LimpaEntrada();
        if (!r.mensagem.isEmpty()) {
            // The kind of message box is chosen by the text: one that starts with "Estoque" or
            // contains "suporte" is shown as an error, others as a warning. Rewording those
            // messages changes the box.
            if (r.mensagem.startsWith(FromUtf8("Estoque")) || r.mensagem.contains(FromUtf8("suporte")))
                pdv::ui::showError(r.mensagem, this);
            else
                pdv::ui::showMessage(r.mensagem, pdv::ui::MsgKind::Warning, this);
        }
        EdtProdutoP->setFocus();
        return;
    }
    LimpaEntrada();
    // Only the new row and the rows the wholesale price changed are drawn.
    preenchendo_ = true;
    // The new line goes on top because a full reload lists the newest first as well.
    DBGridP->insertRow(0);
    mostraItem(0, r.novo);
    for (const auto& a : r.reprecificados)
        if (const int l = linhaDoItem(a.codigo); l >= 0) {
            // These rows are matched by line code, since inserting a row has just shifted their
            // positions. One that is not in the grid is skipped.
            DBGridP->item(l, kColPreco)->setText(MoedaBr(a.preco));
            DBGridP->item(l, 6)->setText(MoedaBr(a.total));
        }
    preenchendo_ = false;
    DBGridP->selectRow(0);
    // Uses the totals kept from the last recalculation, which saves reading the order again.
    mostraCabecalho(pedido_.ultimoCabecalho());
}

// Deletes the line in the current row after asking. On success just that row goes; a refusal or an
// exception ends in a full reload.
void TfrmCadvenda::ExcluiItemSelecionado()
{
    const int r = DBGridP->currentRow();
    if (r < 0 || !DBGridP->item(r, 0)) return;
    if (!pdv::ui::confirm(FromUtf8("Deseja Excluir Produto?"), this)) return;
    try {
        const QString erro = pedido_.ExcluiItem(DBGridP->item(r, 0)->data(Qt::UserRole).toInt());
        if (erro.isEmpty()) {
            DBGridP->removeRow(r);
            mostraCabecalho(pedido_.ultimoCabecalho());
            return;
        }
        pdv::ui::showMessage(erro, pdv::ui::MsgKind::Warning, this);
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
    AtualizaTela();
}

void TfrmCadvenda::EditaItem(int linha, Currency quantidade, Currency preco)
{
    // The call arrives later through the event loop, when the row may already be gone, so its
    // number is checked again.
    if (linha < 0 || linha >= DBGridP->rowCount() || !DBGridP->item(linha, 0)) return;
    try {
        pdv::sale::ItemVenda gravado;
        const QString erro = pedido_.EditaItem(DBGridP->item(linha, 0)->data(Qt::UserRole).toInt(), quantidade, preco, &gravado);
        if (erro.isEmpty()) {
            preenchendo_ = true;
            // The cells take the stored values, not the typed ones, so a quantity typed as "2"
            // comes back as "2,000" and the total follows.
            DBGridP->item(linha, kColQtd)->setText(MoedaBr(gravado.qtd, 3));
            DBGridP->item(linha, kColPreco)->setText(MoedaBr(gravado.preco));
            DBGridP->item(linha, 6)->setText(MoedaBr(gravado.total));
            preenchendo_ = false;
            mostraCabecalho(pedido_.ultimoCabecalho());
            return;
        }
        pdv::ui::showMessage(erro, pdv::ui::MsgKind::Warning, this);
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
    // Refused: the row shows what is stored.
    AtualizaTela();
}

// Collects an edit when a quantity or price cell has changed. Both cells are read whichever of
// them it was, because EditaItem takes the pair.
void TfrmCadvenda::qryItemBeforePost(int linha)
{
    if (linha < 0 || linha >= DBGridP->rowCount() || !DBGridP->item(linha, kColQtd) || !DBGridP->item(linha, kColPreco)) return;
    // Text that cannot be read as a quantity is passed on as 0, not skipped, so the order decides
    // on it and the user gets an answer.
    const Currency qtd = LeQuantidade(DBGridP->item(linha, kColQtd)->text().trimmed()).value_or(Currency(0));
    const Currency preco = valorOu(DBGridP->item(linha, kColPreco)->text(), Currency(-1));
    // Posted after the editor has closed, out of the grid's own signal.
    QMetaObject::invokeMethod(this, [this, linha, qtd, preco] { EditaItem(linha, qtd, preco); }, Qt::QueuedConnection);
}

void TfrmCadvenda::cxGravarClick()
{
    if (pedido_.numeroDeItens() == 0) {
        pdv::ui::showMessage(FromUtf8("Digite os itens!"), pdv::ui::MsgKind::Warning, this);
        EdtProdutoP->setFocus();
        return;
    }
    if (!pdv::ui::confirm(FromUtf8("Deseja Gravar a Venda?"), this)) return;
    try {
        pedido_.Grava();
        pdv::ui::showMessage(FromUtf8("Venda Gravada com Sucesso!!"), pdv::ui::MsgKind::Information, this);
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
    fechando_ = true;  // saved: the screen closes without asking again
    accept();
}

void TfrmCadvenda::cxFinalizarClick()
{
    // A hidden button disables its F3 shortcut too. The second test is there because a child of a
    // form that is not shown also reports itself as not visible, and that must not block the
    // action.
    if (!cxFinalizar->isVisible() && isVisible()) return;
    std::optional<QString> pare;
    try {
        pare = pedido_.preparaFinalizacao();
    } catch (const std::exception& e) {
        // An exception becomes a stopping message, so a failure and a refusal leave by the same
        // path and the closing form does not open.
        pare = QString::fromUtf8(e.what());
    }
    if (pare) {
        pdv::ui::showMessage(*pare, pdv::ui::MsgKind::Warning, this);
        AtualizaTela();
        return;
    }
    bool concluiu = false;
    try {
        // With no closing function set, && leaves concluiu false and the order stays as it is.
        concluiu = abreFechamento && abreFechamento(dados_, pedido_.codigo(), pedido_.nome(), this);
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
    if (concluiu) {
        // On a cash terminal the closing form has run the conclusion itself. Elsewhere the order
        // still has to be saved here, and this must precede ProximoPedido, which leaves it for
        // another one.
        if (!dados_.TerminalCaixa) {
            pedido_.Grava();
            pdv::ui::showMessage(FromUtf8("Venda Gravada com Sucesso!!"), pdv::ui::MsgKind::Information, this);
        }
        pedido_.ProximoPedido();
    }
    // Reached whether the closing was concluded, cancelled or failed, so the screen shows either
    // the next order or the current one as now stored.
    AtualizaTela();
}

void TfrmCadvenda::cxProdutosClick()
{
    if (abreCadProduto) abreCadProduto(this);
    else pdv::ui::showMessage(FromUtf8("Cadastro de produtos não disponível."), pdv::ui::MsgKind::Information, this);
}

void TfrmCadvenda::cxPessoasClick()
{
    cxPessoas->setEnabled(false);
    if (abreCadPessoa) abreCadPessoa(this);
    else pdv::ui::showMessage(FromUtf8("Cadastro de pessoas não disponível."), pdv::ui::MsgKind::Information, this);
    cxPessoas->setEnabled(true);
}

// Asks before leaving and discards an order without lines. The return value says whether the
// screen may close; a failed discard is reported but does not hold the user back.
bool TfrmCadvenda::FormClose()
{
    if (!pdv::ui::confirm(FromUtf8("Deseja Sair da Tela?"), this)) return false;
    try {
        pedido_.DescartaSeVazio();
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
    return true;
}

void TfrmCadvenda::cxSairClick()
{
    if (!FormClose()) return;
    // Set before reject so that a close event coming after it does not ask the same question
    // again.
    fechando_ = true;
    reject();
}

// Covers closing by the window's own controls. The question is skipped when a button has already
// settled it, and a refusal ignores the event, which keeps the window open.
void TfrmCadvenda::closeEvent(QCloseEvent* e)
{
    if (fechando_ || FormClose()) {
        fechando_ = true;
        Form::closeEvent(e);
    } else {
        e->ignore();
    }
}

// Maps the shortcut keys to the button actions. Returns true when the key has been used up; false
// lets keyPressEvent pass it to the base form.
bool TfrmCadvenda::FormKeyDown(int tecla)
{
    switch (tecla) {
    case Qt::Key_Escape:
        // Esc while a line is being edited in the grid only cancels that edit.
        if (QWidget* foco = QApplication::focusWidget(); foco && foco != DBGridP && DBGridP->isAncestorOf(foco)) return false;
        cxSairClick();
        return true;
    case Qt::Key_Delete:
        // The grid itself must have the focus. While a cell is being edited the focus is in its
        // editor, and Delete goes on removing characters there.
        if (DBGridP->hasFocus()) {
            ExcluiItemSelecionado();
            return true;
        }
        return false;
    case Qt::Key_F2: cxGravarClick(); return true;
    case Qt::Key_F3: cxFinalizarClick(); return true;
    case Qt::Key_F6:
    case Qt::Key_F8: cxProdutosClick(); return true;
    case Qt::Key_F7:
    case Qt::Key_F9: cxPessoasClick(); return true;
    case Qt::Key_F11:
    case Qt::Key_F12: EdtProdutoP->setFocus(); return true;
    default: return false;
    }
}

void TfrmCadvenda::keyPressEvent(QKeyEvent* e)
{
    if (FormKeyDown(e->key())) return;
    Form::keyPressEvent(e);
}

// Returning true swallows a key, and that is how Enter changes field and unwanted characters are
// dropped. Focus events are acted on but still passed to the base.
bool TfrmCadvenda::eventFilter(QObject* o, QEvent* e)
{
    if (o == DBGridP && (e->type() == QEvent::Resize || e->type() == QEvent::Move)) {
        const QRect g = DBGridP->geometry();
        // List and grid share the same parent, so the grid's coordinates can be used as they are.
        // The list covers up to 280 pixels: a grid 400 high is partly covered, one 200 high
        // completely.
        DBGridBuscaP->setGeometry(g.x(), g.y(), g.width(), std::min(g.height(), 280));
    }
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (o == EdtProdutoP) {
            if (enter) {
                EdtProdutoPKeyPress();
                return true;
            }
            if ((k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) && DBGridBuscaP->isVisible() && !produtos.empty()) {
                // The arrows move through the list while the cursor stays in the product field,
                // and clamp stops at both ends: with 5 products, Down on index 4 stays at 4 and Up
                // on 0 stays at 0.
                produtoAtual = std::clamp(produtoAtual + (k->key() == Qt::Key_Down ? 1 : -1), 0, int(produtos.size()) - 1);
                DBGridBuscaP->selectRow(produtoAtual);
                mostraPreco();
                return true;
            }
            // Filters keys when the text begins with a star. The test for empty key text must come
            // before at(0), as keys like Shift carry no character.
            if (EdtProdutoP->text().startsWith(u'*') && !k->text().isEmpty() && !enter
                && !pdv::sale::teclaProdutoAceita(EdtProdutoP->text(), k->text().at(0)))
                return true;
        } else if (o == edtQtdP) {
            if (enter) {
                // Moving the focus raises FocusOut on the quantity, so edtQtdPExit sets the
                // wholesale price and total on the way to the price field.
                edtPrecoP->setFocus();
                return true;
            }
            // isPrint limits the filter to visible characters, so Backspace and other control keys
            // still reach the field.
            if (!k->text().isEmpty() && k->text().at(0).isPrint() && !pdv::sale::teclaQuantidadeAceita(k->text().at(0)))
                return true;
        } else if (o == edtPrecoP) {
            if (enter) {
                // The line is written by the FocusOut this causes, through edtPrecoPExit, and the
                // cursor is then ready for the next product.
                EdtProdutoP->setFocus();
                return true;
            }
            // A minus sign stays in the field: a negative price is refused
            // with its message when the field is left, not dropped unseen.
            if (!k->text().isEmpty() && k->text().at(0).isPrint() && !pdv::sale::teclaPrecoAceita(k->text().at(0))
                && k->text().at(0) != u'-')
                return true;
        } else if (o == dbeCliente && enter) {
            if (pessoas_->rowCount() > 0) {
                pnPessoaExit();
                EdtProdutoP->setFocus();
            } else {
                pdv::ui::showMessage(FromUtf8("Escolha o Cliente"), pdv::ui::MsgKind::Warning, this);
            }
            return true;
        }
    } else if (e->type() == QEvent::FocusOut) {
        // Runs the field's exit rule however the focus was moved, be it by Enter, Tab or the
        // mouse, so the key branches above need not call it.
        if (o == edtQtdP) edtQtdPExit();
        else if (o == edtPrecoP) edtPrecoPExit();
        else if (o == edtDescontoPercentual) edtDescontoPercentualExit();
        else if (o == edtDescontoValor) edtDescontoValorExit();
        else if (o == edtAcrescimoPercentual) edtAcrescimoPercentualExit();
        else if (o == edtAcrescimoValor) edtAcrescimoValorExit();
    }
    return Form::eventFilter(o, e);
}

}  // namespace pdv::pedidos
