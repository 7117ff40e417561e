/*
 * Shows the company's receivables in a filterable grid and starts the work done on them: entry,
 * settlement, reversal, deletion, payment booklets, bank slips and printing. A filter change takes
 * a snapshot of the controls, a pool thread composes the query text from it, and the
 * user-interface thread then reads the first page and the totals. A pair of request counters drops
 * late answers, and a shared alive flag keeps them off a destroyed form. Actions usually end by
 * filtering again, which replaces the rows and invalidates pointers into them. The same form
 * serves the till, with fewer actions, and the back office.
 */
#include "platform/kit/KitQtTexto.h"
#include "receivables/uConsReceber.h"

#include "core/Udados.Acesso.h"
#include "core/Udados.Consultas.h"
#include "core/Udados.h"
#include "core/uSupervisor.h"
#include "peripherals/posprinter/udmImpressao.Dados.h"
#include "peripherals/posprinter/udmImpressao.h"
#include "platform/db/Query.h"
#include "platform/host/Host.h"
#include "platform/ui/Modal.h"
#include "receivables/RelatoriosReceber.h"
#include "receivables/uBaixaReceber.h"
#include "receivables/uBaixaReceberLote.h"
#include "receivables/uCadReceber.h"
#include "receivables/uCarne.h"
#include "receivables/uPreviewCarne.h"
#include "receivables/udtmCBR.h"
#include "receivables/uReceberComum.h"

#include <functional>
#include <iterator>

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QAbstractItemView>
#include <QGridLayout>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QThreadPool>
#include <QVBoxLayout>

namespace pdv::receivables {

namespace {

// The parent widget owns the button, so callers keep a plain pointer and do not delete it. The
// object name is set here so that style sheets and findChild can address the button.
QPushButton* botao(QWidget* dono, const char* nome, const QString& texto)
{
    auto* b = new QPushButton(texto, dono);
    b->setObjectName(QString::fromLatin1(nome));
    // Two-line captions (key over action) need room for both lines.
    // (The style sheet's min-height would win over setMinimumHeight.)
    if (texto.contains(u'\n'))
        b->setStyleSheet(QStringLiteral("min-height: %1px;").arg(b->fontMetrics().lineSpacing() * 2 + 4));
    return b;
}

// Columns as wide as their titles and texts. The chosen column's title and
// the selected row are drawn in bold, so both are measured in bold; the
// history and the customer's name stop at a width that leaves the amounts
// on screen.
void ajustaColunas(QTableView* grade)
{
    const QAbstractItemModel* m = grade->model();
    QFont negrito = grade->font();
    negrito.setBold(true);
    const QFontMetrics texto(negrito);
    QFont cabecalho = grade->horizontalHeader()->font();
    cabecalho.setBold(true);
    const QFontMetrics titulo(cabecalho);
    // Measuring text is slow on long lists, so at most 500 of the rows read so far count. A longer
    // text further down does not widen its column.
    const int linhas = std::min(m->rowCount(), 500);
    for (int c = 0; c < m->columnCount(); ++c) {
        // The 16 pixels here and the 14 below leave room for margins. A title 90 pixels wide over
        // texts of at most 100 gives max(106, 114), so the column becomes 114 wide.
        int largura = titulo.horizontalAdvance(m->headerData(c, Qt::Horizontal).toString()) + 16;
        for (int r = 0; r < linhas; ++r) largura = std::max(largura, texto.horizontalAdvance(m->index(r, c).data().toString()) + 14);
        // Column 0 has a check box and no text, so its measured width could come out too small;
        // the header's own size hint is the lower bound.
        if (c == 0) largura = std::max(largura, grade->horizontalHeader()->sectionSizeHint(0));
        if (c == 3 || c == 5) largura = std::min(largura, 320);
        grade->setColumnWidth(c, largura);
    }
}
}  // namespace

// The list rows for the grid, with the colours of the state of each row.
// A list is read a page at a time: the first page when it is refreshed,
// the next ones as the grid scrolls towards the end (fetchMore), all of it
// only where every row is needed (marking all, the carnê of the marked).
class ModeloReceber : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    // A page shorter than this marks the end of the list. With 450 rows the reads return 200, 200
    // and 50 and the third ends it; with exactly 400 a third, empty read is needed to find the
    // end.
    static constexpr int kPagina = 200;
    // Rows `primeira` to primeira + quantas - 1 of the current list.
    using Leitor = std::function<std::vector<LinhaReceber>(int primeira, int quantas)>;
    std::vector<LinhaReceber> linhas;
    QStringList titulos;
    QDate hoje = QDate::currentDate();
    // Empty until troca installs a reader. The initial value of completo keeps fetchMore from
    // calling it before then.
    Leitor leitor;
    bool completo = true;
    QWidget* janela = nullptr;  // where a reading error is shown

    // The list's first page.
    void troca(Leitor l)
    {
        // The first page is read before the model is touched. If the reader throws, the old rows,
        // the old reader and the view stay as they were, and the caller handles the error.
        std::vector<LinhaReceber> novas = l(0, kPagina);
        beginResetModel();
        // Set inside the reset, so that when the view asks canFetchMore again it gets the answer
        // for the new list and not for the old one.
        completo = int(novas.size()) < kPagina;
        leitor = std::move(l);
        linhas = std::move(novas);
        endResetModel();
    }
    // The table is flat, so a valid parent (a cell) has no rows of its own to fetch.
    bool canFetchMore(const QModelIndex& p) const override { return !p.isValid() && !completo; }
    void fetchMore(const QModelIndex& p) override
    {
        if (p.isValid() || completo) return;
        std::vector<LinhaReceber> mais;
        try {
            // The rows already held give the offset of the next page, so linhas must stay an
            // unbroken prefix of the query's result. Adding or removing single rows here would
            // make the next page skip or repeat some.
            mais = leitor(int(linhas.size()), kPagina);
        } catch (const std::exception& e) {
            // Declaring the list complete ends the loop in carregaTudo and stops the view from
            // asking, and failing, again with each scroll. The next troca sets the flag afresh.
            completo = true;
            pdv::ui::showError(QString::fromUtf8(e.what()), janela);
            return;
        }
        completo = int(mais.size()) < kPagina;
        // An empty page has already set completo above. It must not reach beginInsertRows, whose
        // last row would then come before its first.
        if (mais.empty()) return;
        const int n = int(linhas.size());
        // Both bounds are inclusive: 50 rows added to 200 are announced as 200 to 249. The
        // announcement has to come before the vector grows.
        beginInsertRows({}, n, n + int(mais.size()) - 1);
        linhas.insert(linhas.end(), std::make_move_iterator(mais.begin()), std::make_move_iterator(mais.end()));
        endInsertRows();
    }
    // Ends because each pass either adds a full page or sets completo, also when the read fails.
    // Errors are shown by fetchMore and do not reach the caller.
    void carregaTudo()
    {
        while (!completo) fetchMore({});
    }
    // Replaces one row in place, without a new read of the list. The index is not checked here, so
    // the caller must pass a valid one. The whole row is announced because its colour depends on
    // its state as well as its texts.
    void atualiza(int linha, const LinhaReceber& l)
    {
        linhas[linha] = l;
        emit dataChanged(index(linha, 0), index(linha, kColunasReceber - 1));
    }
    // Counts the rows read so far, not the rows the query would return. Code that needs the full
    // list calls carregaTudo first.
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : int(linhas.size()); }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : kColunasReceber; }
    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || s < 0 || s >= titulos.size()) return {};
        if (role == Qt::DisplayRole) return titulos[s];
        // The bold title depends on the \">>\" prefix that EscolheColuna puts on the chosen
        // column; changing the mark in one place means changing it in both.
        if (role == Qt::FontRole && titulos[s].startsWith(QLatin1String(">>"))) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (!i.isValid() || i.row() >= int(linhas.size())) return {};
        const LinhaReceber& l = linhas[i.row()];
        if (role == Qt::CheckStateRole && i.column() == 0) return l.marcada() ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::ForegroundRole) {
            // The order of the tests matters: a row in state T is green even when its due date has
            // passed. Otherwise a due date before hoje gives red, so a receivable due today is
            // still black.
            if (l.SITUACAO == QLatin1String("T")) return QColor(Qt::darkGreen);
            if (l.DTVENCIMENTO.isValid() && l.DTVENCIMENTO < hoje) return QColor(Qt::red);
            return QColor(Qt::black);
        }
        if (role == Qt::BackgroundRole) return i.row() % 2 ? QColor(231, 236, 241) : QColor(Qt::white);
        if (role != Qt::DisplayRole) return {};
        // An empty date shows as a blank cell.
        const auto d = [](const QDate& x) { return x.isValid() ? x.toString(QStringLiteral("dd/MM/yyyy")) : QString(); };
        switch (i.column()) {
        case 1: return l.CODIGO;
        case 2: return d(l.DATA);
        case 3: return l.HISTORICO;
        case 4: return l.DOC;
        case 5: return l.RAZAO;
        case 6: return d(l.DTVENCIMENTO);
        case 7: return pdv::MoedaBr(l.VALOR);
        case 8: return pdv::MoedaBr(l.DESCONTO);
        case 9: return pdv::MoedaBr(l.JUROS);
        case 10: return pdv::MoedaBr(l.VRECEBIDO);
        case 11: return d(l.DATA_RECEBIMENTO);
        case 12: return pdv::MoedaBr(l.VL_RESTANTE);
        // Column 0 ends here: it has no text, just the check state answered above.
        default: return {};
        }
    }
};

// Builds the controls, then connects them, then calls FormShow, which starts the first filter. The
// form is ready to use when the constructor returns, even before it is shown.
TfrmConsReceber::TfrmConsReceber(pdv::core::TDados& dados, QWidget* owner, const Origem& origem,
                                 ServicosReceber servicos)
    : Form(owner, QStringLiteral("frmConsReceber")), dados_(dados), origem_(origem), servicos_(servicos), vivo_(std::make_shared<std::atomic<bool>>(true))
{
    RegistraRelatoriosReceber();
    setWindowTitle(pdv::FromUtf8("Contas à Receber"));
    // The functions at the end of the file create the form as a local variable, so Qt must not
    // delete it when it closes.
    setAttribute(Qt::WA_DeleteOnClose, false);

    lblLocalizar = new QLabel(this);
    lblLocalizar->setObjectName(QStringLiteral("lblLocalizar"));
    edtLocalizar = new QLineEdit(this);
    edtLocalizar->setObjectName(QStringLiteral("edtLocalizar"));
    edtLocalizar->setMaxLength(35);
    cbCliente = new QComboBox(this);
    cbCliente->setObjectName(QStringLiteral("cbCliente"));
    edtDataIni = new QLineEdit(this);
    edtDataIni->setObjectName(QStringLiteral("edtDataIni"));
    edtDataIni->setInputMask(QStringLiteral("99/99/9999;_"));
    edtDataFim = new QLineEdit(this);
    edtDataFim->setObjectName(QStringLiteral("edtDataFim"));
    edtDataFim->setInputMask(QStringLiteral("99/99/9999;_"));
    const QDate hoje = QDate::currentDate();
    // The period starts as the current month up to today: opened on 17 May, it runs from 1 May to
    // 17 May.
    MostraData(edtDataIni, QDate(hoje.year(), hoje.month(), 1));
    MostraData(edtDataFim, hoje);
    chkPeriodo = new QCheckBox(pdv::FromUtf8("Informar Período"), this);
    chkPeriodo->setObjectName(QStringLiteral("chkPeriodo"));
    chkPeriodo->setChecked(true);
    btnFiltrarPeriodo = botao(this, "btnFiltrarPeriodo", pdv::FromUtf8("Filtrar Período"));

    tabSituacao = new QTabBar(this);
    tabSituacao->setObjectName(QStringLiteral("tabSituacao"));
    // Filtro casts the tab's index straight to AbaSituacao, so the tabs must be added in the order
    // of the enum's values. A tab inserted in between would make the later ones filter by the
    // wrong state.
    for (auto a : {AbaSituacao::Todos, AbaSituacao::AReceber, AbaSituacao::Atrasadas, AbaSituacao::Recebidas})
        tabSituacao->addTab(TituloSituacao(a));
    tabTipo = new QTabBar(this);
    tabTipo->setObjectName(QStringLiteral("tabTipo"));
    // The same rule holds here: the tab's position is cast to AbaTipo.
    for (auto a : {AbaTipo::Todos, AbaTipo::Carteira, AbaTipo::Cheques, AbaTipo::Cartao, AbaTipo::Boleto})
        tabTipo->addTab(TituloTipo(a));

    modelo_ = new ModeloReceber(this);
    modelo_->janela = this;
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // Setting the model gives the view a new selection model, so this must come before the
    // connection to currentRowChanged further down.
    DBGrid1->setModel(modelo_);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setStyleSheet(QStringLiteral("QTableView::item:selected { background: rgb(192,192,192); color: black; "
                                          "font-weight: bold; }"));
    DBGrid1->setToolTip(QStringLiteral("     Clique na tecla [DELETE] para excluir Conta"));
    chkTodos = new QCheckBox(QStringLiteral("Marcar todos"), this);
    chkTodos->setObjectName(QStringLiteral("chkTodos"));
    lblTotalReceber = new QLabel(this);
    lblTotalReceber->setObjectName(QStringLiteral("lblTotalReceber"));
    lblTotalRecebido = new QLabel(this);
    lblTotalRecebido->setObjectName(QStringLiteral("lblTotalRecebido"));

    gridRecebimentos = new QTableWidget(this);
    gridRecebimentos->setObjectName(QStringLiteral("gridRecebimentos"));
    gridRecebimentos->setColumnCount(6);
    // The titles follow the order in which mostraRecebimentos builds its list of texts; the two
    // have to change together.
    gridRecebimentos->setHorizontalHeaderLabels({QStringLiteral("Data do Pagamento"), QStringLiteral("Valor Parcela"),
                                                 QStringLiteral("Juros"), QStringLiteral("Desconto"),
                                                 QStringLiteral("Valor Recebido"), QStringLiteral("Cheque")});
    gridRecebimentos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridRecebimentos->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridProdutos = new QTableWidget(this);
    gridProdutos->setObjectName(QStringLiteral("gridProdutos"));
    gridProdutos->setColumnCount(5);
    // mostraProdutos fills these columns by position, in this same order.
    gridProdutos->setHorizontalHeaderLabels({pdv::FromUtf8("Código"), pdv::FromUtf8("Descrição"), QStringLiteral("Qtd"), pdv::FromUtf8("Preço"),
                                             QStringLiteral("Total")});
    gridProdutos->setEditTriggers(QAbstractItemView::NoEditTriggers);

    btnNovo = botao(this, "btnNovo", QStringLiteral("F2 | Novo"));
    btnAlterar = botao(this, "btnAlterar", QStringLiteral("F3 | Alterar"));
    btnImprimir = botao(this, "btnImprimir", QStringLiteral("F4 | Imprimir"));
    btnAtualizar = botao(this, "btnAtualizar", QStringLiteral("F5 | Atualizar"));
    btnCarne = botao(this, "btnCarne", pdv::FromUtf8("F6 | Carnê"));
    btnBoleto = botao(this, "btnBoleto", QStringLiteral("F7 | Boleto"));
    btnBaixar = botao(this, "btnBaixar", QStringLiteral("F8\nBaixar"));
    btnLote = botao(this, "btnLote", QStringLiteral(" F9 Baixa\nLote"));
    btnCobranca = botao(this, "btnCobranca", pdv::FromUtf8("F10\nCobrança"));
    btnEstornar = botao(this, "btnEstornar", QStringLiteral("F11\nEstornar"));
    btnFechar = botao(this, "btnFechar", QStringLiteral("Fechar"));
    btnImprimirPedido = botao(this, "btnImprimirPedido", QStringLiteral("Imprimir"));

    pnCarne = new QGroupBox(pdv::FromUtf8("Impressão | Carnê"), this);
    pnCarne->setObjectName(QStringLiteral("pnCarne"));
    btnCarneVisualizar = botao(pnCarne, "btnCarneVisualizar", QStringLiteral("Visualizar"));
    btnCarneBobina = botao(pnCarne, "btnCarneBobina", QStringLiteral("Bobina"));
    btnCarneSair = botao(pnCarne, "btnCarneSair", QStringLiteral("Sair"));
    auto* lc = new QHBoxLayout(pnCarne);
    lc->addWidget(btnCarneVisualizar);
    lc->addWidget(btnCarneBobina);
    lc->addWidget(btnCarneSair);
    pnCarne->setVisible(false);
    pnPedido = new QGroupBox(pdv::FromUtf8("Impressão | Pedido de Venda"), this);
    pnPedido->setObjectName(QStringLiteral("pnPedido"));
    chkEndereco = new QCheckBox(pdv::FromUtf8("Imprime Endereço do Cliente"), pnPedido);
    chkEndereco->setObjectName(QStringLiteral("chkEndereco"));
    btnPedidoVisualizar = botao(pnPedido, "btnPedidoVisualizar", QStringLiteral("Visualizar"));
    btnPedidoBobina = botao(pnPedido, "btnPedidoBobina", QStringLiteral("Bobina"));
    btnPedidoSair = botao(pnPedido, "btnPedidoSair", QStringLiteral("Sair"));
    auto* lp = new QHBoxLayout(pnPedido);
    lp->addWidget(chkEndereco);
    lp->addWidget(btnPedidoVisualizar);
    lp->addWidget(btnPedidoBobina);
    lp->addWidget(btnPedidoSair);
    pnPedido->setVisible(false);

    // Layout.
    auto* filtro = new QGroupBox(QStringLiteral("F12 | Filtro"), this);
    auto* lf = new QHBoxLayout(filtro);
    lf->addWidget(cbCliente, 3);
    lf->addWidget(chkPeriodo);
    lf->addWidget(edtDataIni);
    lf->addWidget(edtDataFim);
    lf->addWidget(btnFiltrarPeriodo);
    auto* busca = new QHBoxLayout;
    busca->addWidget(lblLocalizar);
    busca->addWidget(edtLocalizar, 1);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto* pgDados = new QWidget;
    pgDados->setObjectName(QStringLiteral("tsDados"));
    auto* ld = new QVBoxLayout(pgDados);
    ld->addWidget(tabSituacao);
    ld->addWidget(tabTipo);
    ld->addWidget(chkTodos);
    ld->addWidget(DBGrid1, 1);
    auto* totais = new QHBoxLayout;
    totais->addWidget(lblTotalReceber);
    totais->addWidget(lblTotalRecebido);
    ld->addLayout(totais);
    ld->addWidget(pnCarne);
    PageControl1->addTab(pgDados, QStringLiteral("Dados da Conta"));
    auto* pgDesd = new QWidget;
    pgDesd->setObjectName(QStringLiteral("tsDesdobramentos"));
    auto* lDesd = new QVBoxLayout(pgDesd);
    {
        // The receivable above its receipts, with the list's captions.
        auto* campos = new QGridLayout;
        // The first name of each pair becomes the key in camposDesdobramento and part of the
        // field's object name. mostraRecebimentos looks the fields up by these keys and uses the
        // result without a null check, so a key removed here must be removed there too.
        const std::pair<const char*, const char*> colunas[] = {
            {"CODIGO", "Número"},         {"RAZAO", "Cliente"},        {"DOC", "Doc."},
            {"HISTORICO", "Histórico"},   {"DATA", "Emissão"},         {"DTVENCIMENTO", "Vencimento"},
            {"VALOR", "Valor"},           {"DESCONTO", "Desconto"},    {"JUROS", "Juros"},
            {"VRECEBIDO", "Vl.Recebido"}, {"DATA_RECEBIMENTO", "Recebido Em"}, {"VL_RESTANTE", "Saldo"}};
        int n = 0;
        for (const auto& [coluna, rotulo] : colunas) {
            auto* e = new QLineEdit(pgDesd);
            e->setObjectName(QStringLiteral("edt") + QLatin1String(coluna));
            e->setReadOnly(true);
            e->setFocusPolicy(Qt::NoFocus);
            auto* l = new QLabel(pdv::FromUtf8(rotulo), pgDesd);
            l->setBuddy(e);
            // Three fields to a line, each label above its field. Field number 4 (DATA is the
            // fifth, counting from 0) has its label in grid row 2, column 1, and its edit in row 3
            // below it.
            campos->addWidget(l, (n / 3) * 2, n % 3);
            campos->addWidget(e, (n / 3) * 2 + 1, n % 3);
            camposDesdobramento.insert(QLatin1String(coluna), e);
            ++n;
        }
        lDesd->addLayout(campos);
    }
    lDesd->addWidget(gridRecebimentos, 1);
    PageControl1->addTab(pgDesd, QStringLiteral("Desdobramentos de Parcelas"));
    auto* pgProd = new QWidget;
    pgProd->setObjectName(QStringLiteral("tsProdutos"));
    auto* lpr = new QVBoxLayout(pgProd);
    lpr->addWidget(gridProdutos);
    lpr->addWidget(btnImprimirPedido);
    lpr->addWidget(pnPedido);
    PageControl1->addTab(pgProd, QStringLiteral("Produtos da Venda"));
    auto* botoes = new QHBoxLayout;
    for (QPushButton* b : {btnNovo, btnAlterar, btnImprimir, btnAtualizar, btnCarne, btnBoleto, btnBaixar, btnLote,
                           btnCobranca, btnEstornar, btnFechar})
        botoes->addWidget(b);
    auto* v = new QVBoxLayout(this);
    v->addWidget(filtro);
    v->addLayout(busca);
    v->addWidget(PageControl1, 1);
    v->addLayout(botoes);

    // Keys of every control reach the form's key handler first.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);

    // The connections come after the controls have their starting values, so setting those up
    // starts no filter. textEdited reports typing but not clear(), so EscolheColuna can empty the
    // field without an extra query.
    connect(edtLocalizar, &QLineEdit::textEdited, this, [this] { Filtrar(); });
    connect(tabSituacao, &QTabBar::currentChanged, this, [this] {
        ajustaAbas();
        Filtrar();
    });
    connect(tabTipo, &QTabBar::currentChanged, this, [this] { Filtrar(); });
    // activated reports a choice made by the user; filling the list in carregaClientes does not
    // set it off.
    connect(cbCliente, &QComboBox::activated, this, [this] { cbClienteChange(); });
    connect(chkPeriodo, &QCheckBox::toggled, this, [this] { Filtrar(); });
    connect(btnFiltrarPeriodo, &QPushButton::clicked, this, [this] { Filtrar(); });
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { EscolheColuna(c); });
    // Just the row is passed on, so a click on any cell of the row toggles its mark, not just one
    // on the check box.
    connect(DBGrid1, &QTableView::clicked, this, [this](const QModelIndex& i) { DBGrid1CellClick(i.row()); });
    connect(DBGrid1, &QTableView::doubleClicked, this, [this] { btnAlterarClick(); });
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        mostraRecebimentos();
        // A receivable in state T has nothing left to settle. F8 does not go through the button,
        // so btnBaixarClick tests the state again.
        if (const auto* a = Atual()) btnBaixar->setEnabled(a->SITUACAO != QLatin1String("T"));
    });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int i) {
        // The products page has index 2 because it is the third page added above; a page inserted
        // before it would break this test. Its query waits until the page is opened.
        if (i == 2) mostraProdutos();
    });
    connect(chkTodos, &QCheckBox::clicked, this, [this] { chkTodosClick(); });
    connect(btnNovo, &QPushButton::clicked, this, [this] { btnNovoClick(); });
    connect(btnAlterar, &QPushButton::clicked, this, [this] { btnAlterarClick(); });
    connect(btnImprimir, &QPushButton::clicked, this, [this] { btnImprimirClick(); });
    connect(btnAtualizar, &QPushButton::clicked, this, [this] { btnAtualizarClick(); });
    connect(btnCarne, &QPushButton::clicked, this, [this] { btnCarneClick(); });
    connect(btnBoleto, &QPushButton::clicked, this, [this] { btnBoletoClick(); });
    connect(btnBaixar, &QPushButton::clicked, this, [this] { btnBaixarClick(); });
    connect(btnLote, &QPushButton::clicked, this, [this] { btnLoteClick(); });
    connect(btnCobranca, &QPushButton::clicked, this, [this] { btnCobrancaClick(); });
    connect(btnEstornar, &QPushButton::clicked, this, [this] { btnEstornarClick(); });
    connect(btnFechar, &QPushButton::clicked, this, [this] { reject(); });
    connect(btnCarneVisualizar, &QPushButton::clicked, this, [this] { btnCarneVisualizarClick(); });
    connect(btnCarneBobina, &QPushButton::clicked, this, [this] { btnCarneBobinaClick(); });
    connect(btnCarneSair, &QPushButton::clicked, pnCarne, [this] { pnCarne->setVisible(false); });
    connect(btnImprimirPedido, &QPushButton::clicked, pnPedido, [this] { pnPedido->setVisible(true); });
    connect(btnPedidoVisualizar, &QPushButton::clicked, this, [this] { btnPedidoVisualizarClick(); });
    connect(btnPedidoBobina, &QPushButton::clicked, this, [this] { btnPedidoBobinaClick(); });
    connect(btnPedidoSair, &QPushButton::clicked, pnPedido, [this] { pnPedido->setVisible(false); });

    // Read once and kept for the life of the form; a value other than exactly S turns the option
    // off. It has to come before FormShow, whose first filter already copies it.
    pesquisaPorParte_ = dados_.Conexao
                            .scalar(QStringLiteral("select PESQUISA_POR_PARTE from EMPRESA where CODIGO = :c"),
                                    {{QStringLiteral("c"), dados_.idEmpresa}})
                            .toString() == QLatin1String("S");
    FormShow();
}

// Hand-backs still queued share ownership of this flag, so they can read it after the form is
// gone. Both the destructor and the hand-backs run on the user-interface thread, so the form
// cannot disappear between the test and the use.
TfrmConsReceber::~TfrmConsReceber() { *vivo_ = false; }

void TfrmConsReceber::FormShow()
{
    // The till works receivables only: no entry, edit or list print there.
    const bool caixa = origem_.caixa;
    btnNovo->setVisible(!caixa);
    btnAlterar->setVisible(!caixa);
    btnImprimir->setVisible(!caixa);
    carregaClientes();
    ajustaAbas();
    // With no column chosen yet, EscolheColuna(1) cannot take this for a second click on the same
    // title, so the list opens in ascending order. That call also starts the filter.
    coluna_ = -1;
    EscolheColuna(1);
    edtLocalizar->setFocus();
}

void TfrmConsReceber::carregaClientes()
{
    cbCliente->clear();
    // The value 0 stands for no particular customer. The actions that need one test for a code
    // above zero.
    cbCliente->addItem(pdv::FromUtf8(" <todos os clientes>"), 0);
    // Joining a null with || gives null in SQL, so without coalesce a person lacking a name or a
    // tax number would get an empty label. \"order by 2\" sorts by the composed text.
    pdv::db::Query q(dados_.Conexao,
                     QStringLiteral("select CODIGO, coalesce(RAZAO, '') || ' | ' || coalesce(CNPJ, '') as DESCRICAO from "
                                    "PESSOA where CODIGO >= 0 and (CLI = 'S' or PARC = 'S' or ADM = 'S') order by 2"));
    for (q.open(); !q.eof(); q.next())
        cbCliente->addItem(q.text(QStringLiteral("DESCRICAO")), q.asInt(QStringLiteral("CODIGO")));
    cbCliente->setCurrentIndex(0);
}

// Copies the state of the controls into a plain value. It has to run on the user-interface thread,
// since it reads widgets; the copy can then be handed to the worker.
FiltroReceber TfrmConsReceber::Filtro() const
{
    FiltroReceber f;
    // Before the first EscolheColuna there is no chosen column, and column 1 stands in.
    f.coluna = coluna_ < 0 ? 1 : coluna_;
    f.direcao = direcao_;
    f.texto = edtLocalizar->text();
    f.cliente = CodigoLista(cbCliente);
    f.empresa = dados_.idEmpresa;
    f.inicio = LeCampoData(edtDataIni);
    f.fim = LeCampoData(edtDataFim);
    f.informarPeriodo = chkPeriodo->isChecked();
    // A tab bar without a current tab reports -1; max turns that into the first tab, so the cast
    // stays within the enum.
    f.situacao = static_cast<AbaSituacao>(std::max(0, tabSituacao->currentIndex()));
    f.tipo = static_cast<AbaTipo>(std::max(0, tabTipo->currentIndex()));
    f.pesquisaPorParte = pesquisaPorParte_;
    f.hoje = QDate::currentDate();
    return f;
}

// Returns before the list has changed. Code that needs the new rows must call AguardaLista
// afterwards; until then Atual and Linhas still give the old ones.
void TfrmConsReceber::Filtrar()
{
    const FiltroReceber f = Filtro();
    ajustaAbas();
    // Counted on the user-interface thread, so the highest number belongs to the latest request.
    // aplicaLista compares it with the last one applied.
    const int pedido = ++pedido_;
    auto vivo = vivo_;
    // The worker only composes the text from the snapshot; the database is
    // read on the user-interface thread when the text comes back. Each
    // hand-back carries its number: an older one arriving late is dropped,
    // so the list always shows the newest filter.
    QThreadPool::globalInstance()->start([this, f, pedido, vivo] {
        ConsultaReceber c = MontaConsultaReceber(f);
        // The application object is the target, not the form, because the form may be destroyed
        // while the worker runs. The alive flag decides on arrival whether the form may be
        // touched.
        QMetaObject::invokeMethod(
            qApp, [this, c = std::move(c), pedido, vivo] {
                if (*vivo) aplicaLista(pedido, c);
            },
            Qt::QueuedConnection);
    });
}

void TfrmConsReceber::aplicaLista(int pedido, const ConsultaReceber& c)
{
    // If request 8 comes back before request 7, aplicado_ is 8 when 7 arrives, and 7 is dropped.
    if (pedido <= aplicado_) return;
    // Set before the database is read, so a failed read also counts as answered and AguardaLista
    // does not wait for it until its time runs out.
    aplicado_ = pedido;
    // The code is kept, not the pointer: troca replaces the vector that Atual points into. Zero
    // means that no row was current.
    const int antes = Atual() ? Atual()->CODIGO : 0;
    try {
        // Renewed with each list, so a form left open past midnight colours overdue rows by the
        // new day.
        modelo_->hoje = QDate::currentDate();
        pdv::core::TDados* d = &dados_;
        // The model keeps this reader and calls it again while scrolling, long after c has gone
        // out of scope, so the query is captured by value. The data object is captured by pointer
        // and must outlive the form.
        modelo_->troca([d, c](int primeira, int quantas) { return LerReceber(*d, c, primeira, quantas); });
        // The totals come from the query and not from the model's rows, which may be just the
        // first page.
        totais_ = Totais(dados_, c);
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
        return;
    }
    mostraTotais();
    ajustaColunas(DBGrid1);
    // The row that was current stays so when it is among the rows read;
    // a refresh does not read a long list to the end to look for it.
    if (antes) posicionaNasLidas(antes);
    // When the earlier row is not on the first page, or there was none, the first row becomes
    // current. The actions that need a receivable then have one unless the list is empty.
    if (linhaAtual() < 0 && !modelo_->linhas.empty()) DBGrid1->selectRow(0);
    // Called directly because a model reset clears the current row without sending
    // currentRowChanged. With an empty list the old receipts would otherwise stay on screen.
    mostraRecebimentos();
}

// Waits until the newest request is applied or the time is up, and returns false in the second
// case. The events processed meanwhile include the user's, so a further Filtrar may start during
// the wait, and that one is waited for as well.
bool TfrmConsReceber::AguardaLista(int milissegundos)
{
    QElapsedTimer t;
    t.start();
    while (aplicado_ < pedido_ && t.elapsed() < milissegundos) {
        // The answer arrives as an event queued to this same thread. Simply blocking until the
        // pool finished would leave it undelivered.
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        // Gives the worker up to a millisecond to finish, instead of spinning through an empty
        // event queue.
        if (aplicado_ < pedido_) QThreadPool::globalInstance()->waitForDone(1);
    }
    return aplicado_ >= pedido_;
}

void TfrmConsReceber::mostraTotais()
{
    const TotaisReceber& t = totais_;
    lblTotalReceber->setText(pdv::FromUtf8("TOTAL À RECEBER: ") + pdv::MoedaBr(t.aReceber));
    lblTotalRecebido->setText(QStringLiteral("TOTAL RECEBIDO: ") + pdv::MoedaBr(t.recebido));
}

// Fits the screen to the state tab: marks and batch settlement for open and overdue receivables,
// collection for overdue ones, slips and booklets for open ones. Several keys and handlers test
// isHidden on these buttons, so hiding one here also turns its function key off in those cases.
void TfrmConsReceber::ajustaAbas()
{
    const auto a = static_cast<AbaSituacao>(std::max(0, tabSituacao->currentIndex()));
    const bool marca = a == AbaSituacao::AReceber || a == AbaSituacao::Atrasadas;
    DBGrid1->setColumnHidden(0, !marca);
    chkTodos->setVisible(marca);
    btnLote->setVisible(marca);
    btnCobranca->setVisible(a == AbaSituacao::Atrasadas);
    btnBoleto->setVisible(a == AbaSituacao::AReceber);
    btnCarne->setVisible(a == AbaSituacao::AReceber);
}

// Makes a column the one that is searched and sorted, then filters. Numbers outside the grid's
// columns are ignored.
void TfrmConsReceber::EscolheColuna(int coluna)
{
    if (coluna < 0 || coluna >= kColunasReceber) return;
    // The typed text was meant for the previous column and would make no sense in the new one.
    edtLocalizar->clear();
    // A first click on a title sorts ascending, a second one descending, a third ascending again;
    // another column starts over with ascending. The leading space belongs to the stored value, so
    // the comparison needs it too.
    direcao_ = coluna == coluna_ && direcao_ == QLatin1String(" ASC") ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    coluna_ = coluna;
    QStringList t;
    for (int c = 0; c < kColunasReceber; ++c) t << (c == coluna ? QStringLiteral(">>") + TituloColuna(c) : TituloColuna(c));
    modelo_->titulos = t;
    emit modelo_->headerDataChanged(Qt::Horizontal, 0, kColunasReceber - 1);
    // The chosen title has gained a prefix and bold type, so the widths are measured again now and
    // not just when the new rows arrive.
    ajustaColunas(DBGrid1);
    lblLocalizar->setText(QStringLiteral("Localizar <<") + TituloColuna(coluna) + QStringLiteral(">>"));
    if (coluna == 3 || coluna == 6 || coluna == 11) edtDataIni->setFocus();
    else edtLocalizar->setFocus();
    Filtrar();
}

// A reference to the model's own rows, not a copy: it holds just the pages read so far, and its
// contents change with the next filter or fetch.
const std::vector<LinhaReceber>& TfrmConsReceber::Linhas() const { return modelo_->linhas; }

// Gives -1 when no row is current or when the index lies beyond the rows held.
int TfrmConsReceber::linhaAtual() const
{
    const QModelIndex i = DBGrid1->currentIndex();
    return i.isValid() && i.row() < int(modelo_->linhas.size()) ? i.row() : -1;
}

// The pointer leads into the model's vector. A new list or another page can move the rows and
// leave it dangling, so code that opens a dialog or filters again should copy what it needs first.
const LinhaReceber* TfrmConsReceber::Atual() const
{
    const int l = linhaAtual();
    return l < 0 ? nullptr : &modelo_->linhas[l];
}

// Searches just the rows already in memory and returns false if the code is not among them.
// posiciona is the variant that reads further pages.
bool TfrmConsReceber::posicionaNasLidas(int codigo)
{
    for (int i = 0; i < int(modelo_->linhas.size()); ++i)
        if (modelo_->linhas[i].CODIGO == codigo) {
            // Column 1 is used because ajustaAbas may have hidden column 0.
            DBGrid1->setCurrentIndex(modelo_->index(i, 1));
            DBGrid1->selectRow(i);
            return true;
        }
    return false;
}

void TfrmConsReceber::posiciona(int codigo)
{
    // Pages are read on until the row comes (or the list ends).
    std::size_t lidas = 0;
    while (true) {
        // The search resumes where the last pass stopped, so each row is compared once: rows 0 to
        // 199 first, then 200 to 399 after the next page.
        for (std::size_t i = lidas; i < modelo_->linhas.size(); ++i)
            if (modelo_->linhas[i].CODIGO == codigo) {
                DBGrid1->setCurrentIndex(modelo_->index(int(i), 1));
                DBGrid1->selectRow(int(i));
                return;
            }
        lidas = modelo_->linhas.size();
        if (modelo_->completo) return;
        modelo_->fetchMore({});
        // No growth means that the page was empty or its read failed, so there is nothing more to
        // search.
        if (modelo_->linhas.size() == lidas) return;
    }
}

void TfrmConsReceber::mostraRecebimentos()
{
    // Everything is emptied before the current row is looked up, so a list without one leaves
    // blank fields and not those of the previous receivable.
    gridRecebimentos->setRowCount(0);
    recebimentos_.clear();
    for (QLineEdit* e : std::as_const(camposDesdobramento)) e->clear();
    const LinhaReceber* a = Atual();
    if (!a) return;
    {
        const auto d = [](const QDate& x) { return x.isValid() ? x.toString(QStringLiteral("dd/MM/yyyy")) : QString(); };
        // The name must be one of the keys entered in the constructor; an unknown one gives a null
        // pointer here.
        const auto poe = [this](const char* c, const QString& t) { camposDesdobramento.value(QLatin1String(c))->setText(t); };
        poe("CODIGO", QString::number(a->CODIGO));
        poe("RAZAO", a->RAZAO);
        poe("DOC", a->DOC);
        poe("HISTORICO", a->HISTORICO);
        poe("DATA", d(a->DATA));
        poe("DTVENCIMENTO", d(a->DTVENCIMENTO));
        poe("VALOR", pdv::MoedaBr(a->VALOR));
        poe("DESCONTO", pdv::MoedaBr(a->DESCONTO));
        poe("JUROS", pdv::MoedaBr(a->JUROS));
        poe("VRECEBIDO", pdv::MoedaBr(a->VRECEBIDO));
        poe("DATA_RECEBIMENTO", d(a->DATA_RECEBIMENTO));
        poe("VL_RESTANTE", pdv::MoedaBr(a->VL_RESTANTE));
    }
    // Row i of the grid is element i of recebimentos_. btnEstornarClick relies on that to find the
    // receipt to reverse, so the grid must not be sorted or filtered on its own.
    recebimentos_ = LerRecebimentos(dados_, a->CODIGO);
    gridRecebimentos->setRowCount(int(recebimentos_.size()));
    for (int i = 0; i < int(recebimentos_.size()); ++i) {
        const auto& r = recebimentos_[i];
        const QStringList c{r.DATA.toString(QStringLiteral("dd/MM/yyyy")), pdv::MoedaBr(r.VALOR_PARCELA),
                            pdv::MoedaBr(r.JUROS), pdv::MoedaBr(r.DESCONTO), pdv::MoedaBr(r.VALOR_RECEBIDO),
                            r.NUMERO_CHEQUE};
        for (int j = 0; j < c.size(); ++j) gridRecebimentos->setItem(i, j, new QTableWidgetItem(c[j]));
    }
    // Makes the first receipt current, so a reversal has a target without a click in the grid.
    if (!recebimentos_.empty()) gridRecebimentos->setCurrentCell(0, 0);
}

void TfrmConsReceber::mostraProdutos()
{
    gridProdutos->setRowCount(0);
    const LinhaReceber* a = Atual();
    // A receivable that did not come from a sale has no positive FK_VENDA, and its page stays
    // empty.
    if (!a || a->FK_VENDA <= 0) return;
    pdv::db::Query q(dados_.Conexao, QStringLiteral("select p.CODIGO, p.DESCRICAO, d.QTD, d.PRECO, d.TOTAL from "
                                                    "VENDAS_DETALHE d join PRODUTO p on p.CODIGO = d.ID_PRODUTO where "
                                                    "d.FKVENDA = :v order by d.ITEM"));
    q.setParam(QStringLiteral("v"), a->FK_VENDA);
    for (q.open(); !q.eof(); q.next()) {
        const int i = gridProdutos->rowCount();
        gridProdutos->insertRow(i);
        const QStringList c{q.text(QStringLiteral("CODIGO")), q.text(QStringLiteral("DESCRICAO")),
                            pdv::MoedaBr(q.currency(QStringLiteral("QTD"))), pdv::MoedaBr(q.currency(QStringLiteral("PRECO"))),
                            pdv::MoedaBr(q.currency(QStringLiteral("TOTAL")))};
        for (int j = 0; j < c.size(); ++j) gridProdutos->setItem(i, j, new QTableWidgetItem(c[j]));
    }
}

void TfrmConsReceber::DBGrid1CellClick(int linha)
{
    if (linha < 0 || linha >= int(modelo_->linhas.size())) return;
    try {
        // When the mark has changed, just this row is read back from the database. The list is not
        // filtered again, so the scroll position and the pages already read are kept.
        if (AlternaMarca(dados_, modelo_->linhas[linha].CODIGO))
            modelo_->atualiza(linha, LerUmReceber(dados_, modelo_->linhas[linha].CODIGO));
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
}

void TfrmConsReceber::chkTodosClick()
{
    // The codes are collected from the rows in memory, so without this just the pages scrolled to
    // so far would be marked.
    modelo_->carregaTudo();
    std::vector<int> codigos;
    codigos.reserve(modelo_->linhas.size());
    for (const auto& l : modelo_->linhas) codigos.push_back(l.CODIGO);
    try {
        MarcaTodos(dados_, codigos, chkTodos->isChecked());
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
    // Runs after an error too, so the check boxes shown are those read from the database.
    Filtrar();
}

void TfrmConsReceber::reaplicaMarcas()
{
    modelo_->carregaTudo();
    std::vector<int> codigos;
    for (const auto& l : modelo_->linhas) codigos.push_back(l.CODIGO);
    MarcaTodos(dados_, codigos, chkTodos->isChecked());
}

void TfrmConsReceber::cbClienteChange()
{
    const int cliente = CodigoLista(cbCliente);
    try {
        // Comes before Filtrar so that the new list is read after this call has done its work. The
        // entry for all customers has code 0 and skips it.
        if (cliente > 0) pdv::core::limpaFlagCR(dados_, cliente);
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
    Filtrar();
}

void TfrmConsReceber::btnNovoClick()
{
    if (TfrmCadReceber::Novo(dados_, this)) Filtrar();
}

void TfrmConsReceber::btnAlterarClick()
{
    // A double click on the grid arrives here without passing through the button, so the till's
    // ban on editing is tested again.
    if (origem_.caixa || btnAlterar->isHidden()) return;
    const LinhaReceber* a = Atual();
    if (!a) return;
    if (TfrmCadReceber::Alterar(dados_, *a, this)) Filtrar();
}

void TfrmConsReceber::btnImprimirClick()
{
    // Keeps a second click from starting another report while this one is being prepared. It is
    // enabled again after the try block, so a reported error does not leave it off.
    btnImprimir->setEnabled(false);
    try {
        // The report runs a query of its own from the present state of the controls. The model's
        // rows would not do, since they may be just the first pages.
        const ConsultaReceber c = MontaConsultaReceber(Filtro());
        const auto linhas = LerReceber(dados_, c);
        MostraRelatorio(QStringLiteral("RelReceber.fr3"),
                        DadosReceber(dados_, linhas, ParametroRelatorio(Filtro().situacao, coluna_)));
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
    btnImprimir->setEnabled(true);
    if (coluna_ == 3 || coluna_ == 6) edtDataIni->setFocus();
    else edtLocalizar->setFocus();
}

void TfrmConsReceber::btnAtualizarClick()
{
    // The refresh keeps the current receivable (aplicaLista positions it).
    Filtrar();
}

void TfrmConsReceber::btnBaixarClick()
{
    const LinhaReceber* a = Atual();
    if (!a) {
        pdv::ui::showMessage(pdv::FromUtf8("Não existem contas a serem baixadas"), pdv::ui::MsgKind::Warning, this);
        return;
    }
    if (a->SITUACAO == QLatin1String("T")) {
        pdv::ui::showMessage(pdv::FromUtf8("Conta já baixada!"), pdv::ui::MsgKind::Warning, this);
        return;
    }
    TfrmBaixaReceber::Mostra(dados_, *a, origem_, this);
    Filtrar();
}

void TfrmConsReceber::btnLoteClick()
{
    const int cliente = CodigoLista(cbCliente);
    // The batch is settled for one customer, whose code is passed to the dialog, so the entry for
    // all customers is turned away here.
    if (cliente <= 0) {
        pdv::ui::showMessage(QStringLiteral("Selecione o Cliente!"), pdv::ui::MsgKind::Warning, this);
        cbCliente->setFocus();
        return;
    }
    const LinhaReceber* a = Atual();
    if (!a) {
        pdv::ui::showMessage(pdv::FromUtf8("Não existem contas a serem baixadas"), pdv::ui::MsgKind::Warning, this);
        return;
    }
    if (a->SITUACAO == QLatin1String("T")) {
        pdv::ui::showMessage(pdv::FromUtf8("Conta já baixada!"), pdv::ui::MsgKind::Warning, this);
        return;
    }
    try {
        TfrmBaixaReceberLote::Mostra(dados_, cliente, origem_, this);
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
    Filtrar();
}

void TfrmConsReceber::btnEstornarClick()
{
    const int i = gridRecebimentos->currentRow();
    // The receipts may be absent or none may be current; the row is checked before it is used as
    // an index.
    if (i < 0 || i >= int(recebimentos_.size())) return;
    // A copy, because the question below keeps processing events and a list arriving meanwhile
    // refills recebimentos_. The receipt that was checked is then also the one that is reversed.
    const Recebimento r = recebimentos_[i];
    const Sessao s = SessaoDe(dados_, origem_);
    try {
        // A refusal comes as an exception, before the user is asked to confirm something that is
        // not allowed.
        PodeEstornar(r, s);
    } catch (const RecusaReceber& e) {
        pdv::ui::showMessage(e.mensagem(), pdv::ui::MsgKind::Warning, this);
        return;
    }
    if (!pdv::ui::confirm(pdv::FromUtf8("Tem certeza que deseja ESTORNAR parcela recebida?"), this)) return;
    try {
        EstornaRecebimento(dados_, r, s);
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
        return;
    }
    pdv::ui::showMessage(pdv::FromUtf8("Estorno de título efetuado com sucesso!"), pdv::ui::MsgKind::Information, this);
    Filtrar();
}

void TfrmConsReceber::ExcluirConta()
{
    const LinhaReceber* a = Atual();
    if (!a || origem_.caixa) return;
    // The supervisor and confirmation dialogs process events, so a new list may replace the rows
    // while they are open. The copy keeps the checks and the deletion on the same receivable.
    const LinhaReceber conta = *a;
    try {
        PodeExcluir(dados_, conta);
    } catch (const RecusaReceber& e) {
        pdv::ui::showError(e.mensagem(), this);
        return;
    }
    // The order is deliberate: the deletion rules first, then the supervisor's authorisation, then
    // the question. Nobody is asked to authorise a deletion that the rules refuse, and nothing is
    // changed before the last answer.
    if (!pdv::core::TFrmSupervisor::Autorizar(dados_, this)) return;
    if (!pdv::ui::confirm(pdv::FromUtf8("Tem certeza que deseja excluir Lançamento?"), this)) return;
    try {
        ExcluiReceber(dados_, conta.CODIGO);
    } catch (const RecusaReceber& e) {
        pdv::ui::showError(e.mensagem(), this);
        return;
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
        return;
    }
    Filtrar();
}

void TfrmConsReceber::btnCobrancaClick()
{
    btnCobranca->setEnabled(false);
    try {
        FilaCobranca(dados_, CodigoLista(cbCliente));
        pdv::ui::showMessage(pdv::FromUtf8("Contas enviadas para lista de cobrança!"), pdv::ui::MsgKind::Information, this);
    } catch (const RecusaReceber& e) {
        // Handlers are tried in order, so this one must stay above the general one. A refusal is
        // then shown as a warning in its own words, without the advice to call support.
        pdv::ui::showMessage(e.mensagem(), pdv::ui::MsgKind::Warning, this);
    } catch (const std::exception& e) {
        pdv::ui::showError(pdv::FromUtf8("Erro:\n") + QString::fromUtf8(e.what()) +
                               pdv::FromUtf8("\nEntre em contato com o suporte e peça atualização para o whatsapp!"),
                           this);
    }
    btnCobranca->setEnabled(true);
}

namespace {

// Builds the booklet from the rows passed in, in their order, taking those marked. It reads no
// receivables itself, so callers load all the pages first. If the company is not found, its data
// stay blank and the instalments are still added.
TCarne carneDasMarcadas(pdv::core::TDados& d, const std::vector<LinhaReceber>& linhas)
{
    TCarne c;
    pdv::db::Query e(d.Conexao, QStringLiteral("select FANTASIA, RAZAO, CNPJ, ENDERECO, NUMERO, BAIRRO, CIDADE, UF, FONE, "
                                               "OBS_CARNE from EMPRESA where CODIGO = :c"));
    e.setParam(QStringLiteral("c"), d.idEmpresa);
    e.open();
    if (!e.eof()) {
        auto t = [&](const char* n) { return e.text(QString::fromLatin1(n)); };
        // The values are assigned by position, so their order must follow that of the fields in
        // the structure.
        c.Empresa = {t("FANTASIA"), t("RAZAO"), t("CNPJ"), t("ENDERECO"), t("NUMERO"),
                     t("BAIRRO"),   t("CIDADE"), t("UF"),  t("FONE"),     t("OBS_CARNE")};
    }
    for (const auto& l : linhas)
        if (l.marcada())
            c.Parcelas.push_back({.CODIGO = l.CODIGO,
                                  .FKCLIENTE = l.FKCLIENTE,
                                  .DOC = l.DOC,
                                  .HISTORICO = l.HISTORICO,
                                  .RAZAO = l.RAZAO,
                                  .VENDEDOR = l.VENDEDOR,
                                  .DATA = l.DATA,
                                  .DTVENCIMENTO = l.DTVENCIMENTO,
                                  .VALOR = l.VALOR});
    return c;
}


}  // namespace

void TfrmConsReceber::btnCarneClick()
{
    if (btnCarne->isHidden()) return;
    const LinhaReceber* a = Atual();
    // The booklet is offered when the current receivable is in state A; other states end here
    // without a message.
    if (!a || a->SITUACAO != QLatin1String("A")) return;
    // The marks must be up to date in memory before they are printed, hence the refresh and the
    // wait. The pointer taken above may be invalid from here on and is not used again.
    Filtrar();
    AguardaLista();
    if (!modelo_->linhas.empty()) pnCarne->setVisible(true);
}

void TfrmConsReceber::btnCarneVisualizarClick()
{
    try {
        // Marked rows may lie on pages that have not been scrolled to yet.
        modelo_->carregaTudo();
        const TCarne c = carneDasMarcadas(dados_, modelo_->linhas);
        if (c.Parcelas.empty()) return;
        MostraCarne(c, pdv::host::besideExecutable(QStringLiteral("Carne_Receber.pdf")), this);
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
}

void TfrmConsReceber::btnCarneBobinaClick()
{
    try {
        modelo_->carregaTudo();
        const TCarne c = carneDasMarcadas(dados_, modelo_->linhas);
        // With nothing marked the method ends before the printer is set up.
        if (c.Parcelas.empty()) return;
        pdv::peripherals::ImpressoraDaVez dm(dados_, servicos_.impressora);
        // The configuration comes first, because the line below takes the number of columns from
        // the printer object to lay the text out.
        dm->ConfiguraImpressora();
        dm->ImprimeTexto(CarneBobina(c, dm->KitPosPrinter1.ColunasFonteNormal));
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
}

void TfrmConsReceber::btnPedidoVisualizarClick()
{
    const LinhaReceber* a = Atual();
    if (!a || a->FK_VENDA <= 0) return;
    try {
        // The check box picks between two report layouts; the data passed to them are the same.
        MostraRelatorio(chkEndereco->isChecked() ? QStringLiteral("RelPedidoVendaEntrega.fr3")
                                                 : QStringLiteral("RelPedidoVenda.fr3"),
                        DadosPedido(dados_, a->FK_VENDA, ParametroRelatorio(Filtro().situacao, coluna_)));
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
}

void TfrmConsReceber::btnPedidoBobinaClick()
{
    const LinhaReceber* a = Atual();
    if (!a || a->FK_VENDA <= 0) return;
    try {
        ImprimePedidoBobina(dados_, a->FK_VENDA, chkEndereco->isChecked(), servicos_.impressora);
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
}

void TfrmConsReceber::btnBoletoClick()
{
    if (btnBoleto->isHidden()) return;
    DBGrid1->viewport()->update();
    if (!pdv::ui::confirm(QStringLiteral("Tem certeza que deseja gerar boleto?"), this)) return;
    const int cliente = CodigoLista(cbCliente);
    if (cliente <= 0) {
        pdv::ui::showMessage(QStringLiteral("Selecione o Cliente!"), pdv::ui::MsgKind::Warning, this);
        return;
    }
    const LinhaReceber* a = Atual();
    if (!a) {
        pdv::ui::showMessage(pdv::FromUtf8("Não existem contas a serem baixadas"), pdv::ui::MsgKind::Warning, this);
        return;
    }
    if (a->SITUACAO == QLatin1String("T")) {
        pdv::ui::showMessage(pdv::FromUtf8("Conta já baixada!"), pdv::ui::MsgKind::Warning, this);
        return;
    }
    // Reads the customer's marked receivables from the database, not from the grid, so marks on
    // pages not yet loaded count too. It is a lambda because the same read is needed twice below.
    const auto ler = [&] {
        std::vector<TReceberBoleto> out;
        pdv::db::Query q(dados_.Conexao,
                         QStringLiteral("select c.CODIGO, c.NBOLETO, c.DATA, c.DTVENCIMENTO, c.VALOR, p.RAZAO, p.CNPJ, "
                                        "p.ENDERECO, p.NUMERO, p.BAIRRO, p.UF, p.MUNICIPIO, p.CEP, p.COMPLEMENTO, "
                                        "p.EMAIL1 from CRECEBER c join PESSOA p on p.CODIGO = c.FKCLIENTE where "
                                        "c.FLAG = 'S' and c.FKCLIENTE = :c order by c.CODIGO"));
        q.setParam(QStringLiteral("c"), cliente);
        for (q.open(); !q.eof(); q.next()) {
            TReceberBoleto r;
            auto t = [&](const char* n) { return q.text(QString::fromLatin1(n)); };
            r.CODIGO = q.asInt(QStringLiteral("CODIGO"));
            r.NBOLETO = t("NBOLETO").trimmed();
            r.DATA = q.value(QStringLiteral("DATA")).toDate();
            r.DTVENCIMENTO = q.value(QStringLiteral("DTVENCIMENTO")).toDate();
            r.VALOR = pdv::db::toCurrency(q.value(QStringLiteral("VALOR")), 2);
            r.RAZAO = t("RAZAO");
            r.CNPJ = t("CNPJ");
            r.ENDERECO = t("ENDERECO");
            r.NUMERO = t("NUMERO");
            r.BAIRRO = t("BAIRRO");
            r.UF = t("UF");
            r.MUNICIPIO = t("MUNICIPIO");
            r.CEP = t("CEP");
            r.COMPLEMENTO = t("COMPLEMENTO");
            r.EMAIL1 = t("EMAIL1");
            out.push_back(r);
        }
        return out;
    };
    try {
        auto contas = ler();
        if (contas.empty()) {
            pdv::ui::showMessage(QStringLiteral("Clique na aba Receber e selecione as Parcelas!"),
                                 pdv::ui::MsgKind::Warning, this);
            return;
        }
        // Owns the component when the caller supplied none, and releases it on leaving the try
        // block. One supplied through servicos_ is just borrowed and is not deleted here.
        std::unique_ptr<TdtmCBR> proprio;
        TdtmCBR* cbr = servicos_.cobranca;
        if (!cbr) {
            proprio = std::make_unique<TdtmCBR>(dados_);
            cbr = proprio.get();
        }
        cbr->ConfigurarBoleta();
        // A component supplied from outside may still hold titles from an earlier run; without
        // this they would be printed again.
        cbr->KitBoleto1.Clear();
        for (const auto& r : contas) pdv::core::UpdateTipoBoleto(dados_, r.CODIGO);
        // Read again so that the titles carry whatever UpdateTipoBoleto stored for them. Using the
        // first list would print the values from before that step.
        contas = ler();
        for (const auto& r : contas) cbr->IncluiTitulo(r);
        cbr->KitBoleto1.Imprimir();
        if (pdv::ui::modal().message(pdv::ui::MsgKind::Confirmation, pdv::FromUtf8("Confirmação"),
                                     pdv::FromUtf8("Deseja enviar boleto(s) para o email do cliente?"), pdv::ui::Buttons::YesNo,
                                     this) == pdv::ui::Answer::Yes) {
            const auto email =
                pdv::ui::inputText(QStringLiteral("Email do Cliente"), QStringLiteral("Email:"), contas.back().EMAIL1, false, this);
            // A cancelled input has no value and a blank one is ignored; in both cases no mail is
            // sent. The rows all belong to one customer, so the last one serves for the name.
            if (email && !email->trimmed().isEmpty()) cbr->EnviarEmal(email->trimmed(), contas.back().RAZAO);
        }
        reaplicaMarcas();
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
    // Also reached after an error, since some of the receivables may have been updated by then.
    Filtrar();
}

// Returns true for F2 to F12, even when the button concerned is hidden and nothing happens, so the
// key goes no further. Other keys return false and are left to the control or to the base form.
bool TfrmConsReceber::TeclaPressionada(int key, Qt::KeyboardModifiers mods)
{
    const auto mostrado = [](QWidget* w) { return !w->isHidden(); };
    switch (key) {
    case Qt::Key_F2: if (mostrado(btnNovo)) btnNovoClick(); return true;
    case Qt::Key_F3: if (mostrado(btnAlterar)) btnAlterarClick(); return true;
    case Qt::Key_F4: if (mostrado(btnImprimir)) btnImprimirClick(); return true;
    case Qt::Key_F5: btnAtualizarClick(); return true;
    case Qt::Key_F6: if (mostrado(btnCarne)) btnCarneClick(); return true;
    case Qt::Key_F7: if (mostrado(btnBoleto)) btnBoletoClick(); return true;
    case Qt::Key_F8: btnBaixarClick(); return true;
    case Qt::Key_F9: btnLoteClick(); return true;
    case Qt::Key_F10: btnCobrancaClick(); return true;
    case Qt::Key_F11: btnEstornarClick(); return true;
    case Qt::Key_F12:
        // A list that already has the focus gets no FocusIn event, so it is opened directly.
        // Otherwise the focus change leads eventFilter to open it.
        if (cbCliente->hasFocus()) cbCliente->showPopup();
        else cbCliente->setFocus(Qt::ShortcutFocusReason);  // drops the list down
        return true;
    default: break;
    }
    Q_UNUSED(mods);
    return false;
}

void TfrmConsReceber::keyPressEvent(QKeyEvent* e)
{
    // Reached when the form itself receives the key. The event filter is installed on the child
    // controls, and a key it handles there is not passed on, so one press does not act twice.
    if (TeclaPressionada(e->key(), e->modifiers())) return;
    Form::keyPressEvent(e);
}

bool TfrmConsReceber::eventFilter(QObject* o, QEvent* e)
{
    // The customer list drops down when it gets the focus (not when it gets
    // it back from its own list or from another window).
    if (o == cbCliente && e->type() == QEvent::FocusIn) {
        const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
        if (r != Qt::PopupFocusReason && r != Qt::ActiveWindowFocusReason)
            QTimer::singleShot(0, cbCliente, [c = cbCliente] {
                // Opening waits for the next turn of the event loop, after the focus change is
                // finished. By then the focus may have moved on or F12 may have opened the list,
                // so both are checked again.
                if (c->hasFocus() && !c->view()->isVisible()) c->showPopup();
            });
        return Form::eventFilter(o, e);
    }
    if (e->type() != QEvent::KeyPress) return Form::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Delete) {
        // Deletion is the list's alone; the other grids ignore it.
        if (o == DBGrid1) ExcluirConta();
        // In the three grids the key stops here. In a text field the result is false, so Delete
        // still erases characters there.
        return o == DBGrid1 || o == gridRecebimentos || o == gridProdutos;
    }
    if (o == edtLocalizar && (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down)) {
        // The arrows move through the list while the cursor stays in the search field. With no
        // current row, Down gives -1 + 1 = 0, the first row; on row 0, Up gives -1, which the test
        // below ignores.
        const int l = linhaAtual() + (k->key() == Qt::Key_Up ? -1 : 1);
        if (l >= 0 && l < int(modelo_->linhas.size())) {
            DBGrid1->setCurrentIndex(modelo_->index(l, 1));
            DBGrid1->selectRow(l);
        }
        return true;
    }
    if (TeclaPressionada(k->key(), k->modifiers())) return true;
    return Form::eventFilter(o, e);
}

void TfrmConsReceber::MostraDoCaixa(pdv::core::TDados& dados, QWidget* owner, ServicosReceber servicos)
{
    // The till's batch is taken from dados.Lote as it is at this moment and kept in the form's
    // origin. The form lives on the stack until execModal returns.
    TfrmConsReceber f(dados, owner, Origem{.caixa = true, .lote = dados.Lote}, servicos);
    f.setWindowState(Qt::WindowMaximized);
    pdv::ui::execModal(f);
}

void TfrmConsReceber::MostraRetaguarda(pdv::core::TDados& dados, QWidget* owner, ServicosReceber servicos)
{
    TfrmConsReceber f(dados, owner, {}, servicos);
    f.setWindowState(Qt::WindowMaximized);
    pdv::ui::execModal(f);
}

void TfrmConsReceber::MostraDoMenu(pdv::core::TDados& dados, QWidget* owner, ServicosReceber servicos)
{
    // Not opened through a back-office menu entry: the rights are the
    // form's group's, and no entry's group is rewritten.
    const bool direito = pdv::core::Habilitacoes(dados, QString(), QStringLiteral("frmConsReceber")).visualizar;
    // Tested from left to right, so the supervisor dialog appears just when neither the user's
    // rights nor the supervisor status is enough. A refusal there still opens the form, but in
    // till mode, where entry, editing, deletion and the list print are unavailable.
    if (direito || dados.eSupervisor || pdv::core::TFrmSupervisor::Autorizar(dados, owner))
        MostraRetaguarda(dados, owner, servicos);
    else
        MostraDoCaixa(dados, owner, servicos);
}

}  // namespace pdv::receivables
