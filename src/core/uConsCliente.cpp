/*
 * Lets the operator search a company's active clients by one column and hands the chosen row to
 * the caller. A title click sets the search column and each change of the text runs Filtra, which
 * queries through FiltraClientes and refills both linhas_ and the grid model. These two must keep
 * the same row order, because linhaAtual uses the grid's row number as an index into linhas_. Keys
 * typed in child widgets reach FormKeyDown through the event filter, and done copies the current
 * row into the public fields that ConsultaCliente reads.
 */
#include "core/uConsCliente.h"

#include "core/Udados.Consultas.h"
#include "core/Udados.h"
#include "platform/db/Query.h"
#include "platform/ui/GradeDataset.h"
#include "platform/ui/Modal.h"

#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>
#include <exception>

namespace pdv::core {

namespace {

// The position in this list is the column number used everywhere here: for the titles, the grid
// and the search. A change of order must be repeated in kTitulos, kNumColunas and the values built
// by Filtra.
const char* const kColunas[] = {"CODIGO", "RAZAO", "FANTASIA", "CNPJ", "IE", "ENDERECO", "MUNICIPIO", "UF"};
const char* const kTitulos[] = {"Código", "Razão/Nome", "Fantasia/Apelido", "CPF/CNPJ",
                                "IE",     "Endereço",   "Município",        "UF"};
constexpr int kNumColunas = 8;

// Qt reports the main Enter key and the one on the numeric keypad as different keys.
bool ehEnter(const QKeyEvent* k) { return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter; }

}  // namespace

// Builds one query whose optional filter depends on the column. For example, column 1 with " SILVA
// " adds "and RAZAO like :valor" with the value "%SILVA%", while column 0 with "12" adds "and
// CODIGO = :valor" with 12.
std::optional<std::vector<LinhaPessoa>> FiltraClientes(pdv::db::Connection& db, int empresa, int coluna,
                                                       const QString& texto)
{
    if (coluna < 0 || coluna >= kNumColunas) return std::nullopt;
    pdv::db::Query q(db, QStringLiteral("select CODIGO, RAZAO, FANTASIA, CNPJ, IE, ENDERECO, MUNICIPIO, UF from PESSOA "
                                        "where EMPRESA = :empresa and CLI = 'S' and ATIVO = 'S' /*where*/ order by RAZAO"));
    q.setParam(QStringLiteral("empresa"), empresa);
    const QString t = texto.trimmed();
    // A text of blanks only counts as empty, so no filter is added and the company's whole active
    // list comes back.
    if (!t.isEmpty()) {
        if (coluna == 0) {
            bool ok = false;
            const int n = t.toInt(&ok);
            // Text such as "12a", or a number too large for an int, ends here without running the
            // query.
            if (!ok) return std::nullopt;
            q.setWhere(QStringLiteral("and CODIGO = :valor"));
            q.setParam(QStringLiteral("valor"), n);
        } else {
            // The column comes from the fixed list above, the text is a parameter.
            q.setWhere(QStringLiteral("and %1 like :valor").arg(QLatin1String(kColunas[coluna])));
            q.setParam(QStringLiteral("valor"), u'%' + t + u'%');
        }
    }
    try {
        std::vector<LinhaPessoa> r;
        for (q.open(); !q.eof(); q.next())
            r.push_back({q.asInt(QStringLiteral("CODIGO")), q.text(QStringLiteral("RAZAO")),
                         q.text(QStringLiteral("FANTASIA")), q.text(QStringLiteral("CNPJ")), q.text(QStringLiteral("IE")),
                         q.text(QStringLiteral("ENDERECO")), q.text(QStringLiteral("MUNICIPIO")),
                         q.text(QStringLiteral("UF"))});
        return r;
    } catch (const std::exception&) {
        // Rows already read are dropped too: the caller gets the complete list or none.
        return std::nullopt;
    }
}

// Ends by calling FormShow itself, so the list is loaded before the window appears. That call
// needs the model, the grid and the search box to exist already.
TfrmConsCliente::TfrmConsCliente(TDados& dados, QWidget* owner)
    : Form(owner, QStringLiteral("frmConsCliente")), dados_(dados)
{
    setWindowTitle(QStringLiteral("Consulta Cliente"));
    auto* l = new QVBoxLayout(this);
    lblTitulo = new QLabel(QStringLiteral("PRÉ VENDA - CONSULTA DE CLIENTES"), this);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont f = lblTitulo->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    lblTitulo->setFont(f);
    lblLocalizar = new QLabel(this);
    lblLocalizar->setObjectName(QStringLiteral("lblLocalizar"));
    edtLoc = new QLineEdit(this);
    edtLoc->setObjectName(QStringLiteral("edtLoc"));
    std::vector<pdv::ui::ColunaGrade> colunas;
    for (int i = 0; i < kNumColunas; ++i)
        colunas.push_back({QString::fromLatin1(kColunas[i]), QString::fromUtf8(kTitulos[i])});
    modelo_ = new pdv::ui::GradeDataset(std::move(colunas), this);
    // Striped by record number (the first row is record 1, odd).
    modelo_->setCores(QColor(0xF5, 0xF8, 0xFA), QColor(0xE7, 0xEC, 0xF1));
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(modelo_);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setStyleSheet(
        QStringLiteral("QTableView::item:selected { background: #808080; color: white; font-weight: bold; }"));
    DBGrid1->setMinimumSize(820, 300);
    l->addWidget(lblTitulo);
    l->addWidget(lblLocalizar);
    l->addWidget(edtLoc);
    l->addWidget(DBGrid1);
    connect(edtLoc, &QLineEdit::textChanged, this, [this] { edtLocChange(); });
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { DBGrid1TitleClick(c); });
    connect(DBGrid1, &QTableView::doubleClicked, this, [this] { DBGrid1DblClick(); });
    FormShow();
}

void TfrmConsCliente::FormShow() { DBGrid1TitleClick(0); }

// Sets coluna_ before calling Filtra, which reads it. For column 1 the title becomes
// ">>Razão/Nome" and the label "F6 | Localizar <<Razão/Nome>>"; the other titles lose their mark
// in the same loop.
void TfrmConsCliente::DBGrid1TitleClick(int coluna)
{
    if (coluna < 0 || coluna >= kNumColunas) return;
    coluna_ = coluna;
    for (int i = 0; i < kNumColunas; ++i)
        modelo_->setTitulo(i, (i == coluna ? QStringLiteral(">>") : QString()) + QString::fromUtf8(kTitulos[i]));
    modelo_->setNegrito(coluna);
    lblLocalizar->setText(QStringLiteral("F6 | Localizar <<") + QString::fromUtf8(kTitulos[coluna]) + QStringLiteral(">>"));
    {
        // Without the blocker, clearing the box would emit textChanged and run the query once more
        // than needed.
        const QSignalBlocker b(edtLoc);
        edtLoc->clear();
    }
    Filtra();
    // Columns as wide as the whole list's texts and their titles.
    DBGrid1->resizeColumnsToContents();
    // Follows the column width just computed, so it must come after the resize: a column of 120
    // pixels gives a box of 170.
    edtLoc->setFixedWidth(DBGrid1->columnWidth(coluna) + 50);
    edtLoc->setFocus();
}

// An invalid code or a failed query shows as an empty grid, with no message. The values of each
// row must follow the order of kColunas, since campos is built from it.
void TfrmConsCliente::Filtra()
{
    const auto r = FiltraClientes(dados_.Conexao, dados_.idEmpresa, coluna_, edtLoc->text());
    linhas_ = r.value_or(std::vector<LinhaPessoa>{});
    QStringList campos;
    for (const char* c : kColunas) campos << QString::fromLatin1(c);
    std::vector<QVariantList> valores;
    valores.reserve(linhas_.size());
    for (const LinhaPessoa& p : linhas_)
        valores.push_back({p.codigo, p.razao, p.fantasia, p.cnpj, p.ie, p.endereco, p.municipio, p.uf});
    modelo_->definir(pdv::ui::LinhasDataset(campos, std::move(valores)));
    // Makes the first row current, so Enter can take it without moving the selection.
    if (!linhas_.empty()) DBGrid1->selectRow(0);
}

void TfrmConsCliente::edtLocChange() { Filtra(); }

// Null when no row is current. The pointer goes into linhas_, so it is valid only until the next
// Filtra replaces the list.
const LinhaPessoa* TfrmConsCliente::linhaAtual() const
{
    const int r = DBGrid1->currentIndex().row();
    return r >= 0 && r < int(linhas_.size()) ? &linhas_[size_t(r)] : nullptr;
}

// Serves Enter as well as the double click. With no current row, or a code of 0 or less, nothing
// happens and the search stays open.
void TfrmConsCliente::DBGrid1DblClick()
{
    const LinhaPessoa* p = linhaAtual();
    if (p && p->codigo > 0) accept();
}

// True means the key was used up and must not reach the widget that had the focus.
bool TfrmConsCliente::FormKeyDown(QKeyEvent* k)
{
    if (k->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    if (k->key() == Qt::Key_F6) {
        edtLoc->setFocus();
        return true;
    }
    if (ehEnter(k)) {
        DBGrid1DblClick();
        return true;
    }
    return false;
}

// Covers the children that exist at each show. Installing the same filter again does not make it
// run twice, so repeated shows do no harm.
void TfrmConsCliente::showEvent(QShowEvent* e)
{
    for (auto* w : findChildren<QWidget*>()) w->installEventFilter(this);
    Form::showEvent(e);
}

bool TfrmConsCliente::eventFilter(QObject* watched, QEvent* e)
{
    auto* w = qobject_cast<QWidget*>(watched);
    // The window test leaves out widgets that belong to another top-level window, such as a popup.
    if (e->type() == QEvent::KeyPress && w && w->window() == this && FormKeyDown(static_cast<QKeyEvent*>(e)))
        return true;
    return Form::eventFilter(watched, e);
}

// Both accept and reject end here, so the row is taken however the dialog closes. With no current
// row the fields keep 0 and empty texts.
void TfrmConsCliente::done(int r)
{
    if (const LinhaPessoa* p = linhaAtual()) {
        iCodCliente = p->codigo;
        sRazao = p->razao;
        sFantasia = p->fantasia;
    }
    Form::done(r);
}

void ConsultaCliente(TDados& d, int& Codigo, QString& Razao, QString& Fantasia)
{
    // The lookup never fails its caller: any error leaves the three values.
    try {
        TfrmConsCliente f(d);
        pdv::ui::execModal(f);
        // Reached whenever the dialog ran without an error, so closing on an empty list sets the
        // caller's code to 0 and both names to empty.
        Codigo = f.iCodCliente;
        Razao = f.sRazao;
        Fantasia = f.sFantasia;
    } catch (const std::exception&) {
    }
}

}  // namespace pdv::core
