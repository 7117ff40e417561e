/*
 * Drives the import window of a counter sale: five stacked pages, one per kind of document, each
 * with a grid, its own list model and an import button. Page index, Documento value and position
 * in modelos_ are the same number, and nearly everything here relies on that match. A search reads
 * the filter fields, asks imp_ for rows and puts them in the visible page's model; an import takes
 * the selected row's CODIGO back to imp_ and shows the result. Showing the form sets the period to
 * today and runs the first search.
 */
#include "pedidos/uImportar.h"

#include "core/Udados.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/ui/GradeDataset.h"
#include "platform/ui/Modal.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace pdv::pedidos {

// The list of a page; cancelled sales in red on the order page.
class ModeloLista : public pdv::ui::GradeDataset {
public:
    // realcaCancelados turns the red rows on; the constructor below passes true just for page 0.
    ModeloLista(std::vector<pdv::ui::ColunaGrade> c, bool realcaCancelados, QObject* parent)
        : GradeDataset(std::move(c), parent), realca_(realcaCancelados)
    {
    }
    // Colour is decided per row from SITUACAO, a field the grid has no column for, so the rows
    // given to definir must carry it where realca_ is set. Other rows get an explicit black
    // instead of the palette's colour, and other roles go to the base class.
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (role == Qt::ForegroundRole)
            return realca_ && linhas().valor(i.row(), QStringLiteral("SITUACAO")).toString() == u"C" ? QColor(Qt::red)
                                                                                                     : QColor(Qt::black);
        return GradeDataset::data(i, role);
    }

private:
    bool realca_;
};

namespace {

// Gives an invalid QDate for a blank or half-filled mask and for impossible days such as
// 31/02/2024; btnFiltrarClick relies on that to reject the period.
QDate lerData(const QString& t) { return QDate::fromString(t, QStringLiteral("dd/MM/yyyy")); }

}  // namespace

// The three references are handed on to imp_ and dados is also kept here, so dados must outlive
// the form. Widgets are owned by their Qt parents and need no delete.
TfrmImportar::TfrmImportar(pdv::core::TDados& dados, pdv::backoffice::TDMEstoque& estoque, pdv::sale::TVenda& venda,
                           QWidget* owner)
    : Form(owner, QStringLiteral("frmImportar")), dados_(dados), imp_(dados, estoque, venda)
{
    setWindowTitle(FromUtf8("Menu Importação"));
    resize(820, 520);
    auto* l = new QVBoxLayout(this);
    auto* filtro = new QGroupBox(FromUtf8("Filtrar"), this);
    auto* fl = new QHBoxLayout(filtro);
    fl->addWidget(new QLabel(FromUtf8("Número"), filtro));
    edtNumero = new QLineEdit(filtro);
    edtNumero->setObjectName(QStringLiteral("edtNumero"));
    // Accepts an empty field, meaning no number typed, or up to nine digits; the largest,
    // 999999999, still fits a 32-bit int.
    edtNumero->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), edtNumero));
    fl->addWidget(edtNumero);
    fl->addWidget(new QLabel(FromUtf8("Período"), filtro));
    maskInicio = new QLineEdit(filtro);
    maskInicio->setObjectName(QStringLiteral("maskInicio"));
    maskFim = new QLineEdit(filtro);
    maskFim->setObjectName(QStringLiteral("maskFim"));
    for (QLineEdit* e : {maskInicio, maskFim}) {
        // Each 9 demands a digit and blanks show as "_". The slashes match the dd/MM/yyyy that
        // lerData parses and FormShow writes.
        e->setInputMask(QStringLiteral("99/99/9999;_"));
        fl->addWidget(e);
    }
    btnFiltrar = new QPushButton(FromUtf8("F9 |  Pesquisar"), filtro);
    btnFiltrar->setObjectName(QStringLiteral("btnFiltrar"));
    fl->addWidget(btnFiltrar);
    l->addWidget(filtro);

    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    l->addWidget(PageControl1, 1);
    // One row per page, in Documento order; moving a row would send a page's searches and imports
    // to another document type. "segunda" is the caption of the NOME column, which holds the
    // customer on some pages and the seller on others.
    struct Pagina {
        const char *titulo, *aviso, *grade, *botao, *legenda, *segunda;
    } paginas[] = {
        {"Pedido de Venda", "Pedidos cancelados são exibidos em vermelho.", "DBGridEh1", "btnPedido",
         "F2 | Importar Pedido", "Cliente"},
        {"Orçamento", "Só são exibidos orçamentos fechados", "DBGrid1", "btnOrcamento", "F3 | Importar Orçamento",
         "Cliente"},
        {"Importar OS", "Só são exibidas OS fechadas", "DBGrid3", "btnOS", "F4 | Importar OS", "Cliente"},
        {"Pedido de Venda Web", "Serão exibidos apenas pedidos abertos.", "DBGrid4", "btnPedidoWeb",
         "F5 | Importar Pedido", "Vendedor"},
        {"PreVenda", "Pedidos cancelados não são exibidos na pesquisa.", "DBGrid2", "btnPreVenda",
         "F6 | Importar Pré-Venda", "Vendedor"},
    };
    std::vector<QTableView*> grades;
    std::vector<QPushButton*> botoes;
    for (int i = 0; i < 5; ++i) {
        const Pagina& p = paginas[i];
        auto* w = new QWidget(PageControl1);
        w->setWindowTitle(FromUtf8(p.titulo));
        auto* pl = new QVBoxLayout(w);
        pl->addWidget(new QLabel(FromUtf8(p.aviso), w));
        auto* g = new QTableView(w);
        g->setObjectName(FromUtf8(p.grade));
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setSelectionMode(QAbstractItemView::SingleSelection);
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->horizontalHeader()->setStretchLastSection(true);
        // The model is a child of its grid and dies with it; modelos_ holds plain pointers and
        // frees nothing.
        auto* m = new ModeloLista({{QStringLiteral("CODIGO"), FromUtf8("Número")},
                                   {QStringLiteral("NOME"), FromUtf8(p.segunda)},
                                   {QStringLiteral("DATA"), FromUtf8("Data")},
                                   {QStringLiteral("TOTAL"), FromUtf8("Total"), 2}},
                                  i == 0, g);
        g->setModel(m);
        modelos_.push_back(m);
        pl->addWidget(g, 1);
        auto* b = new QPushButton(FromUtf8(p.legenda), w);
        b->setObjectName(FromUtf8(p.botao));
        pl->addWidget(b);
        PageControl1->addWidget(w);
        grades.push_back(g);
        botoes.push_back(b);
    }
    // Grid names don't follow page order: DBGrid2 belongs to the last page, DBGrid3 and DBGrid4 to
    // the third and fourth.
    DBGridEh1 = grades[0];
    DBGrid1 = grades[1];
    DBGrid3 = grades[2];
    DBGrid4 = grades[3];
    DBGrid2 = grades[4];
    btnPedido = botoes[0];
    btnOrcamento = botoes[1];
    btnOS = botoes[2];
    btnPedidoWeb = botoes[3];
    btnPreVenda = botoes[4];

    connect(btnFiltrar, &QPushButton::clicked, this, [this] { btnFiltrarClick(); });
    connect(btnPedido, &QPushButton::clicked, this, [this] { btnPedidoClick(); });
    connect(btnOrcamento, &QPushButton::clicked, this, [this] { btnOrcamentoClick(); });
    connect(btnOS, &QPushButton::clicked, this, [this] { btnOSClick(); });
    connect(btnPedidoWeb, &QPushButton::clicked, this, [this] { btnPedidoWebClick(); });
    connect(btnPreVenda, &QPushButton::clicked, this, [this] { btnPreVendaClick(); });
    // The first click of a double click has already selected the row, so the import picks the row
    // under the mouse.
    connect(DBGridEh1, &QTableView::doubleClicked, this, [this] { btnPedidoClick(); });
    connect(DBGrid1, &QTableView::doubleClicked, this, [this] { btnOrcamentoClick(); });
    connect(DBGrid3, &QTableView::doubleClicked, this, [this] { btnOSClick(); });
    connect(DBGrid4, &QTableView::doubleClicked, this, [this] { btnPedidoWebClick(); });
    connect(DBGrid2, &QTableView::doubleClicked, this, [this] { btnPreVendaClick(); });
    // Connected after the pages are added, since adding the first one changes the current index
    // and would start a search while the date fields are still blank.
    connect(PageControl1, &QStackedWidget::currentChanged, this, [this] { PageControl1Change(); });
    FormCreate();
}

TfrmImportar::~TfrmImportar() = default;

void TfrmImportar::FormCreate()
{
    // Signals are held back so that choosing the page runs no search; FormShow does it once the
    // period is filled in.
    const QSignalBlocker b(PageControl1);
    PageControl1->setCurrentIndex(0);
}

// Out-of-range values are clamped, so 7 opens page 4 and -1 opens page 0. The blocked signal means
// the list isn't reloaded here: call this before showing the form, or call btnFiltrarClick
// afterwards.
void TfrmImportar::selecionaPagina(int pagina)
{
    const QSignalBlocker b(PageControl1);
    PageControl1->setCurrentIndex(std::clamp(pagina, 0, 4));
}

int TfrmImportar::pagina() const { return PageControl1->currentIndex(); }

void TfrmImportar::showEvent(QShowEvent* e)
{
    Form::showEvent(e);
    FormShow();
}

// Dates go back to today on each show, but edtNumero keeps what was typed, so an earlier number
// still takes part in the search.
void TfrmImportar::FormShow()
{
    const QString hoje = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    maskInicio->setText(hoje);
    maskFim->setText(hoje);
    btnFiltrarClick();
}

QTableView* TfrmImportar::grade(Documento tipo) const
{
    switch (tipo) {
    case Documento::Pedido: return DBGridEh1;
    case Documento::Orcamento: return DBGrid1;
    case Documento::OrdemServico: return DBGrid3;
    case Documento::PedidoWeb: return DBGrid4;
    case Documento::PreVenda: return DBGrid2;
    }
    return DBGridEh1;
}

// No bounds check: the enum value is used directly as the index, which holds as long as Documento
// runs from 0 to 4 in page order.
ModeloLista* TfrmImportar::modelo(Documento tipo) const { return modelos_[static_cast<int>(tipo)]; }

int TfrmImportar::linhas(Documento tipo) const { return modelo(tipo)->rowCount(); }

void TfrmImportar::selecionaLinha(Documento tipo, int linha) { grade(tipo)->selectRow(linha); }

// Searches for the visible page only; the other models keep the rows of their own last search.
// Both dates must be valid even when a number is given.
void TfrmImportar::btnFiltrarClick()
{
    const Documento tipo = static_cast<Documento>(pagina());
    const QDate ini = lerData(maskInicio->text()), fim = lerData(maskFim->text());
    if (!ini.isValid() || !fim.isValid()) {
        pdv::ui::showMessage(FromUtf8("Data inválida."), pdv::ui::MsgKind::Warning, this);
        return;
    }
    try {
        // Lista runs before definir, so when it throws the old rows stay on screen.
        modelo(tipo)->definir(imp_.Lista(tipo, edtNumero->text(), ini, fim));
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
        return;
    }
    // Preselecting the first row lets the import keys work at once. An empty order list gives no
    // message, as importa repeats this search after each order import and would otherwise raise it
    // there.
    if (modelo(tipo)->rowCount() > 0) grade(tipo)->selectRow(0);
    else if (tipo != Documento::Pedido) pdv::ui::showMessage(FromUtf8("Sem Registros encontrados."), pdv::ui::MsgKind::Information, this);
}

void TfrmImportar::PageControl1Change() { btnFiltrarClick(); }

// Warnings come first, one box each, then the main message. Its kind depends on two flags: erro
// gives an error, importado an information, neither a warning. An empty mensagem shows nothing,
// even with erro set.
void TfrmImportar::mostra(const ResultadoImportacao& r)
{
    for (const QString& a : r.avisos) pdv::ui::showMessage(a, pdv::ui::MsgKind::Warning, this);
    if (!r.mensagem.isEmpty()) {
        if (r.erro) pdv::ui::showError(r.mensagem, this);
        else pdv::ui::showMessage(r.mensagem, r.importado ? pdv::ui::MsgKind::Information : pdv::ui::MsgKind::Warning, this);
    }
}

// Works on the list of the given type, not on the visible page, and does nothing when that list is
// empty. Failures end up in the same result structure as normal outcomes, so mostra reports both.
void TfrmImportar::importa(Documento tipo)
{
    ModeloLista* m = modelo(tipo);
    if (m->rowCount() == 0) return;
    const QModelIndexList sel = grade(tipo)->selectionModel()->selectedRows();
    // Without a selection the first row is imported.
    const int linha = sel.isEmpty() ? 0 : sel.first().row();
    const int codigo = m->linhas().valor(linha, QStringLiteral("CODIGO")).toInt();
    ResultadoImportacao r;
    try {
        // Orders have their own import routine; the other four types share ImportaItens, which
        // gets the type to tell them apart.
        r = tipo == Documento::Pedido ? imp_.ImportaPedido(codigo) : imp_.ImportaItens(tipo, codigo);
    } catch (const std::exception& e) {
        // Nothing of the import was kept.
        r.erro = true;
        r.mensagem = QString::fromUtf8(e.what());
    }
    mostra(r);
    // Reloads the list after success and failure alike, so the colours and rows match what is now
    // stored, and does so before the form may close.
    if (tipo == Documento::Pedido) btnFiltrarClick();
    // The form closes as accepted just when the result asks for it; otherwise it stays open for
    // another import.
    if (r.fechaForm) accept();
}

void TfrmImportar::btnPedidoClick() { importa(Documento::Pedido); }
void TfrmImportar::btnOrcamentoClick() { importa(Documento::Orcamento); }
void TfrmImportar::btnOSClick() { importa(Documento::OrdemServico); }
void TfrmImportar::btnPedidoWebClick() { importa(Documento::PedidoWeb); }
void TfrmImportar::btnPreVendaClick() { importa(Documento::PreVenda); }

// Returns true when the key was used. F2 to F6 are tied to a document type whatever page is
// visible, so they act on that type's last loaded list.
bool TfrmImportar::FormKeyDown(int tecla)
{
    switch (tecla) {
    case Qt::Key_F2: btnPedidoClick(); return true;
    case Qt::Key_F3: btnOrcamentoClick(); return true;
    case Qt::Key_F4: btnOSClick(); return true;
    case Qt::Key_F5: btnPedidoWebClick(); return true;
    case Qt::Key_F6: btnPreVendaClick(); return true;
    case Qt::Key_F9: btnFiltrarClick(); return true;
    case Qt::Key_Escape: reject(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter imports on the order page alone; elsewhere it is reported as unused and
        // keyPressEvent passes it to the base form.
        if (pagina() == 0) {
            btnPedidoClick();
            return true;
        }
        return false;
    default: return false;
    }
}

void TfrmImportar::keyPressEvent(QKeyEvent* e)
{
    if (FormKeyDown(e->key())) return;
    Form::keyPressEvent(e);
}

}  // namespace pdv::pedidos
