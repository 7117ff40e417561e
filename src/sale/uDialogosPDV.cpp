/*
 * Builds the small dialogs a sale opens: seller list, customer or supplier search, price lookup,
 * receipt reprint, inactivity unlock, import choice, product grid, serial number, item removal by
 * barcode, discount entry and the detailed product search. They share a base, DialogoComTeclas,
 * which offers a key press to the dialog's FormKeyDown before the focused widget sees it, so
 * function keys, Enter and Esc work wherever the focus is. Dialogs with a table keep the rows they
 * read in linhas_, in the same order as the grid, and a grid row number is the index used to find
 * the chosen record. A choice is left in members such as idVendedor, iCodigo, idGrade or
 * vDescricao, and the dialog then closes through accept or reject. The product search is backed by
 * ModeloPesquisa, a table model that reads its rows page by page, from a word index when one is
 * ready and by a plain database search otherwise.
 */
#include "sale/uDialogosPDV.h"

#include "core/SWHDBLookupComboBox.h"
#include "core/SenhaUsuario.h"
#include "core/Udados.Acesso.h"
#include "core/Udados.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/ui/Modal.h"
#include "sale/ItemEntry.h"
#include "sale/ItensVenda.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace pdv::sale {

namespace {

// The grid starts with no rows and is read-only with whole-row, single selection, so the current
// row alone identifies a record. Callers set the row count before they fill cells.
QTableWidget* novaGrade(QWidget* pai, const char* nome, const QStringList& colunas)
{
    auto* t = new QTableWidget(0, int(colunas.size()), pai);
    t->setObjectName(QString::fromLatin1(nome));
    t->setHorizontalHeaderLabels(colunas);
    t->verticalHeader()->hide();
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setAlternatingRowColors(true);
    t->horizontalHeader()->setStretchLastSection(true);
    t->setMinimumWidth(520);
    t->setMinimumHeight(220);
    return t;
}

// The table takes ownership of the new item. QTableWidget does not place an item outside its
// current rows and columns, so setRowCount has to come before the calls to this function.
void poe(QTableWidget* t, int r, int c, const QString& texto, bool direita = false)
{
    auto* it = new QTableWidgetItem(texto);
    if (direita) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    t->setItem(r, c, it);
}

QLineEdit* novoCampo(QWidget* pai, const char* nome, bool maiusculas = false)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    if (maiusculas)
        pdv::ui::maiusculasAoDigitar(e);
    return e;
}

QPushButton* novoBotao(QWidget* pai, const char* nome, const QString& texto)
{
    auto* b = new QPushButton(texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    // Push buttons in a QDialog are auto-default, which lets Enter click one of them. Turning that
    // off leaves Enter to FormKeyDown.
    b->setAutoDefault(false);
    return b;
}

// Qt reports the main Enter key as Key_Return and the keypad one as Key_Enter; both have to be
// tested for the two to act alike.
bool ehEnter(const QKeyEvent* k) { return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter; }

}  // namespace

// --- DialogoComTeclas ----------------------------------------------------

void DialogoComTeclas::showEvent(QShowEvent* e)
{
    // The filter goes on the children that exist at this moment, so a widget created after the
    // dialog is shown gets none until the next show. Showing again does no harm: Qt moves a filter
    // already installed instead of adding it twice.
    for (auto* w : findChildren<QWidget*>()) w->installEventFilter(this);
    pdv::ui::Form::showEvent(e);
}

// Sees a key press before the child widget it is meant for. When FormKeyDown returns true the
// event stops here and the widget never receives it; when it returns false the widget handles the
// key as usual. The window() test leaves out keys that belong to another top-level window, such as
// a popup owned by a child.
bool DialogoComTeclas::eventFilter(QObject* watched, QEvent* e)
{
    auto* w = qobject_cast<QWidget*>(watched);
    if (e->type() == QEvent::KeyPress && w && w->window() == this && FormKeyDown(static_cast<QKeyEvent*>(e)))
        return true;
    return pdv::ui::Form::eventFilter(watched, e);
}

// Reached by keys sent to the dialog itself and by keys a child ignored and Qt passed up to its
// parent. In the second case FormKeyDown has already seen the key once in eventFilter, so a
// FormKeyDown that returns false must not have changed anything, or the change would happen twice.
void DialogoComTeclas::keyPressEvent(QKeyEvent* e)
{
    if (FormKeyDown(e)) return;
    // Enter never closes a form by its default button; Esc is each form's.
    if (ehEnter(e) || e->key() == Qt::Key_Escape) return;
    pdv::ui::Form::keyPressEvent(e);
}

void DialogoComTeclas::FormActivate()
{
    // The screen permissions are applied by the program's activation hook.
}

// --- TFrmConsVendedor ------------------------------------------------------

TFrmConsVendedor::TFrmConsVendedor(pdv::core::TDados& dados, QWidget* owner)
    : DialogoComTeclas(owner, QStringLiteral("FrmConsVendedor")), dados_(dados)
{
    setWindowTitle(QStringLiteral("Lista de Vendedores"));
    auto* l = new QVBoxLayout(this);
    edtLoc = novoCampo(this, "edtLoc", true);
    DBGrid1 = novaGrade(this, "DBGrid1", {QStringLiteral("Código"), QStringLiteral("Nome")});
    l->addWidget(new QLabel(QStringLiteral("Localizar"), this));
    l->addWidget(edtLoc);
    l->addWidget(DBGrid1);
    connect(edtLoc, &QLineEdit::textChanged, this, [this] { edtLocChange(); });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid1DblClick(); });
}

// Loads the list with the current search text. For the current seller to come up selected,
// idVendedor has to be set before this runs.
void TFrmConsVendedor::FormShow()
{
    Filtra();
    edtLoc->setFocus();
}

// Rereads the sellers and keeps linhas_ and the grid in step. The row of idVendedor becomes
// current if it is in the result, otherwise row 0, and an empty result has no current row. With
// codes 3, 7 and 9 listed and idVendedor at 7, row 1 is selected; if the search text drops 7, row
// 0 is, and done() then takes that one.
void TFrmConsVendedor::Filtra()
{
    linhas_ = FiltraVendedores(dados_.Conexao, edtLoc->text());
    DBGrid1->setRowCount(int(linhas_.size()));
    int atual = linhas_.empty() ? -1 : 0;
    for (int r = 0; r < int(linhas_.size()); ++r) {
        poe(DBGrid1, r, 0, QString::number(linhas_[size_t(r)].codigo));
        poe(DBGrid1, r, 1, linhas_[size_t(r)].nome);
        if (linhas_[size_t(r)].codigo == idVendedor) atual = r;
    }
    if (atual >= 0) DBGrid1->selectRow(atual);
}

void TFrmConsVendedor::edtLocChange() { Filtra(); }

void TFrmConsVendedor::DBGrid1DblClick() { accept(); }

bool TFrmConsVendedor::FormKeyDown(QKeyEvent* k)
{
    if (k->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    if (ehEnter(k)) {
        accept();
        return true;
    }
    // Lets the operator walk through the list while still typing in the search box. The rowCount
    // test is also what keeps std::clamp valid, as its upper bound must not be below the lower
    // one. With 5 rows, Down on row 4 gives 5 and is held at 4; with no current row (-1), Down
    // gives 0 and Up gives -2, held at 0.
    if (QApplication::focusWidget() == edtLoc && (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) &&
        DBGrid1->rowCount() > 0) {
        const int r = std::clamp(DBGrid1->currentRow() + (k->key() == Qt::Key_Down ? 1 : -1), 0, DBGrid1->rowCount() - 1);
        DBGrid1->selectRow(r);
        return true;
    }
    return false;
}

// accept() and reject() both end in done(), so the choice is stored here once for Enter, double
// click and Esc alike. With an empty list there is no current row, and idVendedor and vNome keep
// the values they had.
void TFrmConsVendedor::done(int r)
{
    // Closing in any way takes the current row: Esc keeps the seller only
    // while the operator did not move to another row.
    const int linha = DBGrid1->currentRow();
    if (linha >= 0 && linha < int(linhas_.size())) {
        idVendedor = linhas_[size_t(linha)].codigo;
        vNome = linhas_[size_t(linha)].nome;
    }
    DialogoComTeclas::done(r);
}

// --- TfrmConsCliForNFe -----------------------------------------------------

TfrmConsCliForNFe::TfrmConsCliForNFe(pdv::core::TDados& dados, QWidget* owner)
    : DialogoComTeclas(owner, QStringLiteral("frmConsCliForNFe")), dados_(dados)
{
    setWindowTitle(QStringLiteral("Consulta Cliente/Fornecedor NFe"));
    auto* l = new QVBoxLayout(this);
    auto* tipos = new QGroupBox(QStringLiteral("Pesquisar por"), this);
    tipos->setObjectName(QStringLiteral("RadioGroup1"));
    auto* lt = new QHBoxLayout(tipos);
    RadioGroup1 = new QButtonGroup(this);
    const char* nomes[] = {"Código", "Razão", "Fantasia", "CNPJ"};
    // The button ids 0 to 3 are cast straight to TipoCliFor in Filtra, so the order of nomes has
    // to follow the values of that enum. Inserting a label in the middle would shift the search
    // type of the ones after it.
    for (int i = 0; i < 4; ++i) {
        auto* rb = new QRadioButton(FromUtf8(nomes[i]), tipos);
        rb->setObjectName(QStringLiteral("RadioGroup1_%1").arg(i));
        RadioGroup1->addButton(rb, i);
        lt->addWidget(rb);
    }
    RadioGroup1->button(int(TipoCliFor::Fantasia))->setChecked(true);
    edtLoc = novoCampo(this, "edtLoc", true);
    DBGrid1 = novaGrade(this, "DBGrid1", {QStringLiteral("Código"), QStringLiteral("Razão"), QStringLiteral("Fantasia"),
                                          QStringLiteral("CNPJ")});
    // The code and the document take what they need; the two names share
    // the rest, so a customer is known by the name and not by "JOSE DA ...".
    DBGrid1->horizontalHeader()->setStretchLastSection(false);
    DBGrid1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    DBGrid1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    DBGrid1->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    DBGrid1->horizontalHeader()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    setMinimumWidth(760);
    bbAlterar = novoBotao(this, "bbAlterar", QStringLiteral("F5 | Confirmar"));
    bbSair = novoBotao(this, "bbSair", QStringLiteral("Esc | Sair"));
    auto* lb = new QHBoxLayout;
    lb->addStretch();
    lb->addWidget(bbAlterar);
    lb->addWidget(bbSair);
    l->addWidget(tipos);
    l->addWidget(edtLoc);
    l->addWidget(DBGrid1);
    l->addLayout(lb);
    // idClicked comes from clicks and not from setChecked, so the initial choice above starts no
    // search. The constructor runs none either: the grid stays empty until text is typed or a
    // search type is clicked.
    connect(RadioGroup1, &QButtonGroup::idClicked, this, [this] { RadioGroup1Click(); });
    connect(edtLoc, &QLineEdit::textChanged, this, [this] { Filtra(); });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { bbAlterarClick(); });
    connect(bbAlterar, &QPushButton::clicked, this, [this] { bbAlterarClick(); });
    connect(bbSair, &QPushButton::clicked, this, [this] { bbSairClick(); });
    edtLoc->setFocus();
}

// A text typed for one search type rarely fits another, so the box is emptied. clear() triggers
// Filtra through textChanged only if there was text; the explicit call covers a box that was
// already empty.
void TfrmConsCliForNFe::RadioGroup1Click()
{
    edtLoc->clear();
    Filtra();
    edtLoc->setFocus();
}

void TfrmConsCliForNFe::Filtra()
{
    // The search may return no value at all, which differs from an empty list of matches. Both end
    // up as an empty grid, and bbAlterarClick then answers with its warning.
    const auto r = FiltraCliFor(dados_.Conexao, TipoCliFor(RadioGroup1->checkedId()), edtLoc->text());
    linhas_ = r.value_or(std::vector<LinhaPessoa>{});
    DBGrid1->setRowCount(int(linhas_.size()));
    for (int i = 0; i < int(linhas_.size()); ++i) {
        const LinhaPessoa& p = linhas_[size_t(i)];
        poe(DBGrid1, i, 0, QString::number(p.codigo));
        poe(DBGrid1, i, 1, p.razao);
        poe(DBGrid1, i, 2, p.fantasia);
        poe(DBGrid1, i, 3, p.cnpj);
    }
    // Selecting the first match lets F5 confirm it without the operator having to enter the grid.
    if (!linhas_.empty()) DBGrid1->selectRow(0);
}

// Shared by F5, the button, a double click and Enter in the grid. Without a current row it warns
// and leaves the dialog open, so an accepted dialog has iCodigo taken from a listed record.
void TfrmConsCliForNFe::bbAlterarClick()
{
    const int r = DBGrid1->currentRow();
    if (linhas_.empty() || r < 0) {
        pdv::ui::showMessage(QStringLiteral("Nenhum Cliente/Fornecedor Selecionado."), pdv::ui::MsgKind::Warning, this);
        return;
    }
    iCodigo = linhas_[size_t(r)].codigo;
    accept();
}

void TfrmConsCliForNFe::bbSairClick()
{
    // Zero marks that no record was chosen, replacing a code that may have been there before the
    // dialog was opened.
    iCodigo = 0;
    reject();
}

bool TfrmConsCliForNFe::FormKeyDown(QKeyEvent* k)
{
    switch (k->key()) {
    case Qt::Key_Escape: reject(); return true;
    case Qt::Key_F5: bbAlterarClick(); return true;
    case Qt::Key_F6: edtLoc->setFocus(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter works in two steps: from the search box, or another widget, it moves to the grid,
        // and from the grid it confirms. With an empty grid it does nothing, but it still counts
        // as handled.
        if (QApplication::focusWidget() == DBGrid1) bbAlterarClick();
        else if (DBGrid1->rowCount() > 0) DBGrid1->setFocus();
        return true;
    default: break;
    }
    // Code and CNPJ searches take digits only.
    const int tipo = RadioGroup1->checkedId();
    // Keys without text, such as the arrows, pass through. Backspace and Tab carry a control
    // character as their text, which is not a digit, so they have to be let through by name.
    if (QApplication::focusWidget() == edtLoc && (tipo == int(TipoCliFor::Codigo) || tipo == int(TipoCliFor::Cnpj)) &&
        !k->text().isEmpty() && !k->text().at(0).isDigit() && k->key() != Qt::Key_Backspace && k->key() != Qt::Key_Tab)
        return true;
    return false;
}

// --- TFrmBuscaPreco --------------------------------------------------------

TFrmBuscaPreco::TFrmBuscaPreco(pdv::core::TDados& dados, const QString& prefixoBalanca, QWidget* owner)
    : DialogoComTeclas(owner, QStringLiteral("FrmBuscaPreco")), dados_(dados), prefixo_(prefixoBalanca)
{
    setWindowTitle(QStringLiteral("Busca Preço"));
    auto* l = new QVBoxLayout(this);
    auto* g = new QGroupBox(QStringLiteral("Passe o Código de Barras, Descrição ou Referência"), this);
    auto* lg = new QVBoxLayout(g);
    EdtProduto = novoCampo(g, "EdtProduto", true);
    EdtProduto->setMinimumWidth(460);
    EdtProduto->setStyleSheet(QStringLiteral("font-size: 18pt;"));
    lg->addWidget(EdtProduto);
    lblCodigo = new QLabel(this);
    lblCodigo->setObjectName(QStringLiteral("lblCodigo"));
    lblCodigo->setStyleSheet(QStringLiteral("font-size: 14pt;"));
    LblPreco = new QLabel(this);
    LblPreco->setObjectName(QStringLiteral("LblPreco"));
    LblPreco->setStyleSheet(QStringLiteral("font-size: 28pt; font-weight: bold; color: #1a7f37;"));
    l->addWidget(g);
    l->addWidget(lblCodigo);
    l->addWidget(LblPreco);
    // The lookup runs at each change of the text, so a barcode reader that types the code
    // character by character ends with the price on screen, with no key to confirm it.
    connect(EdtProduto, &QLineEdit::textChanged, this, [this] { EdtProdutoChange(); });
    LimpaResultado();
    EdtProduto->setFocus();
}

void TFrmBuscaPreco::LimpaResultado()
{
    lblCodigo->clear();
    LblPreco->clear();
}

// Looks the text up and shows code, description and price, or clears both labels. A lookup that
// throws counts as no match: half-typed text passes through here too, and a message box would
// break into the typing. Clearing matters because the price of the previous product would
// otherwise stay beside a new text.
void TFrmBuscaPreco::EdtProdutoChange()
{
    std::optional<PrecoConsultado> p;
    try {
        p = BuscaPreco(dados_.Conexao, dados_.idEmpresa, EdtProduto->text(), prefixo_);
    } catch (const std::exception&) {
        p.reset();
    }
    if (!p) {
        LimpaResultado();
        return;
    }
    lblCodigo->setText(QString::number(p->codigo) + QStringLiteral(" - ") + p->descricao);
    LblPreco->setText(Reais(p->preco));
}

bool TFrmBuscaPreco::FormKeyDown(QKeyEvent* k)
{
    // Esc alone is handled here. Enter is not claimed, and if it gets as far as
    // DialogoComTeclas::keyPressEvent it is dropped there, so the Enter many readers send after a
    // code does not close the dialog.
    if (k->key() != Qt::Key_Escape) return false;
    reject();
    return true;
}

// --- TfrmReimprimir --------------------------------------------------------

TfrmReimprimir::TfrmReimprimir(pdv::core::TDados& dados, std::function<void(int)> imprime, QWidget* owner)
    : DialogoComTeclas(owner, QStringLiteral("frmReimprimir")), dados_(dados), imprime_(std::move(imprime))
{
    setWindowTitle(QStringLiteral("Reimprimir NFCe"));
    auto* l = new QVBoxLayout(this);
    auto* titulo = new QLabel(QStringLiteral("NFCe Transmitidos ou Contingência"), this);
    titulo->setStyleSheet(QStringLiteral("font-size: 13pt; font-weight: bold;"));
    l->addWidget(titulo);
    auto* ld = new QHBoxLayout;
    edtDataIni = novoCampo(this, "edtDataIni");
    edtDataFim = novoCampo(this, "edtDataFim");
    for (auto* e : {edtDataIni, edtDataFim}) {
        // The mask fixes the slashes and admits digits only, but it does not check the calendar:
        // 31/02 can be typed, and it is btnFiltrarClick that turns it down.
        e->setInputMask(QStringLiteral("99/99/9999;_"));
        e->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    }
    btnFiltrar = novoBotao(this, "btnFiltrar", QStringLiteral("F2 |  Pesquisar NFCe"));
    btnPedido = novoBotao(this, "btnPedido", QStringLiteral("F3 | Imprimir NFC-e"));
    ld->addWidget(new QLabel(QStringLiteral("De"), this));
    ld->addWidget(edtDataIni);
    ld->addWidget(new QLabel(QStringLiteral("Até"), this));
    ld->addWidget(edtDataFim);
    ld->addWidget(btnFiltrar);
    l->addLayout(ld);
    DBGrid1 = novaGrade(this, "DBGrid1", {QStringLiteral("Número"), QStringLiteral("Emissão"), QStringLiteral("Cliente"),
                                          QStringLiteral("Total")});
    l->addWidget(DBGrid1);
    auto* lb = new QHBoxLayout;
    lb->addStretch();
    lb->addWidget(btnPedido);
    l->addLayout(lb);
    connect(btnFiltrar, &QPushButton::clicked, this, [this] { btnFiltrarClick(); });
    connect(btnPedido, &QPushButton::clicked, this, [this] { btnPedidoClick(); });
    // Opens the dialog with today's receipts already listed. It has to come last, since it uses
    // the date boxes and the grid created above.
    btnFiltrarClick();
}

// Reads the period and refills the grid. linhas_ is emptied first, so an invalid date or a failed
// query leaves an empty grid and not the rows of the earlier period, which F3 could still print.
void TfrmReimprimir::btnFiltrarClick()
{
    const QDate de = QDate::fromString(edtDataIni->text(), QStringLiteral("dd/MM/yyyy"));
    const QDate ate = QDate::fromString(edtDataFim->text(), QStringLiteral("dd/MM/yyyy"));
    linhas_.clear();
    if (de.isValid() && ate.isValid()) {
        try {
            linhas_ = ListaReimpressao(dados_.Conexao, de, ate);
        } catch (const std::exception& e) {
            pdv::ui::showError(QString::fromUtf8(e.what()), this);
        }
    } else {
        pdv::ui::showMessage(QStringLiteral("Data inválida!"), pdv::ui::MsgKind::Warning, this);
    }
    DBGrid1->setRowCount(int(linhas_.size()));
    for (int r = 0; r < int(linhas_.size()); ++r) {
        const LinhaReimpressao& n = linhas_[size_t(r)];
        poe(DBGrid1, r, 0, QString::number(n.numero));
        poe(DBGrid1, r, 1, n.emissao.toString(QStringLiteral("dd/MM/yyyy")));
        poe(DBGrid1, r, 2, n.cliente);
        poe(DBGrid1, r, 3, MoedaBr(n.total), true);
    }
    if (!linhas_.empty()) DBGrid1->selectRow(0);
}

// Prints the selected receipt and leaves the dialog open for another. With an empty list it does
// nothing; with rows but no current one it takes the first. The number is what the operator sees,
// while the record is looked up and printed by codigo.
void TfrmReimprimir::btnPedidoClick()
{
    if (linhas_.empty()) return;
    const int r = std::max(0, DBGrid1->currentRow());
    const LinhaReimpressao& n = linhas_[size_t(r)];
    if (n.numero == 0) {
        pdv::ui::showMessage(QStringLiteral("Informe o número da NFC-e"), pdv::ui::MsgKind::Warning, this);
        return;
    }
    try {
        // By the record's key: another series or company may use the number.
        if (!dados_.Conexao.scalar(QStringLiteral("select CODIGO from NFCE_MASTER where CODIGO = :c"),
                                   {{QStringLiteral("c"), n.codigo}}).isValid())
            throw std::runtime_error("NFC-e não encontrado!");
        // Calling an empty std::function would throw std::bad_function_call, whose text tells the
        // operator nothing. This check puts a readable message in its place, and the catch below
        // shows it like the other errors.
        if (!imprime_) throw std::runtime_error("Impressão da NFC-e não disponível neste terminal.");
        imprime_(n.codigo);
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
}

void TfrmReimprimir::BtnSairClick() { reject(); }

bool TfrmReimprimir::FormKeyDown(QKeyEvent* k)
{
    switch (k->key()) {
    case Qt::Key_Escape: reject(); return true;
    case Qt::Key_F2: btnFiltrarClick(); return true;
    case Qt::Key_F3: btnPedidoClick(); return true;
    default: return false;
    }
}

// --- TfrmLoginOperador -----------------------------------------------------

TfrmLoginOperador::TfrmLoginOperador(pdv::core::TDados& dados, QWidget* owner)
    : DialogoComTeclas(owner, QStringLiteral("frmLoginOperador")), dados_(dados)
{
    setWindowTitle(QStringLiteral("Operador"));
    // Without a frame there is no title bar and so no close button on it.
    setWindowFlag(Qt::FramelessWindowHint);
    // Makes Enter move on as Tab does. FormKeyDown of this dialog claims nothing but Esc, so Enter
    // is left to that setting.
    setEnterAsTab(true);
    auto* l = new QVBoxLayout(this);
    auto* titulo = new QLabel(QStringLiteral("PDV bloqueado por inatividade"), this);
    titulo->setStyleSheet(QStringLiteral("font-size: 13pt; font-weight: bold;"));
    l->addWidget(titulo);
    auto* g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("Usuário"), this), 0, 0);
    cbUsuario = new pdv::core::TSWHDBLookupComboBox(this);
    cbUsuario->setObjectName(QStringLiteral("cbUsuario"));
    cbUsuario->setMinimumWidth(220);
    g->addWidget(cbUsuario, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Senha"), this), 1, 0);
    Edit2 = novoCampo(this, "Edit2", true);
    Edit2->setEchoMode(QLineEdit::Password);
    Edit2->setMaxLength(30);
    g->addWidget(Edit2, 1, 1);
    l->addLayout(g);
    auto* lb = new QHBoxLayout;
    BitBtn1 = novoBotao(this, "BitBtn1", QStringLiteral("Liberar"));
    BitBtn2 = novoBotao(this, "BitBtn2", QStringLiteral("Fechar"));
    lb->addStretch();
    lb->addWidget(BitBtn1);
    lb->addWidget(BitBtn2);
    l->addLayout(lb);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    // Active users with an open till.
    std::vector<std::pair<QVariant, QString>> lista;
    // The condition on c.SITUACAO also drops the users the left join found no CONTAS row for,
    // because a null never equals 'A'. DISTINCT keeps a user with several open rows from being
    // listed more than once.
    pdv::db::Query q(dados_.Conexao, QStringLiteral("select distinct u.CODIGO, u.LOGIN from VW_USUARIOS u "
                                                    "left join CONTAS c on c.ID_USUARIO = u.CODIGO "
                                                    "where u.ATIVO = 'S' and c.SITUACAO = 'A' order by u.LOGIN"));
    for (q.open(); !q.eof(); q.next()) lista.emplace_back(q.asInt(QStringLiteral("CODIGO")), q.text(QStringLiteral("LOGIN")));
    cbUsuario->setLista(lista);
    // Preselects the logged-in user, or the first of the list if that user is not in it; -1 leaves
    // nothing selected when the list is empty.
    int atual = lista.empty() ? -1 : 0;
    for (int i = 0; i < int(lista.size()); ++i)
        if (lista[size_t(i)].first.toInt() == dados_.idUsuario) atual = i;
    cbUsuario->setCurrentIndex(atual);
    Edit2->setFocus();
}

// Accepts the dialog on a matching password and in no other case. A wrong password empties the box
// and keeps the dialog open, with a separate message when the check answers Aguarde. If the check
// throws, the error is shown and the typed text stays, so the operator can try again.
void TfrmLoginOperador::BitBtn1Click()
{
    const QVariant chave = cbUsuario->keyValue();
    if (!chave.isValid()) {
        pdv::ui::showMessage(QStringLiteral("Selecione Usuário"), pdv::ui::MsgKind::Warning, this);
        return;
    }
    const int usuario = chave.toInt();
    pdv::core::ResultadoSenha r = pdv::core::ResultadoSenha::Invalida;
    try {
        // The logged-in operator's own password, or an active supervisor's;
        // any other user is refused without his password being checked.
        if (usuario == dados_.idUsuario)
            r = pdv::core::conferirSenhaUsuario(dados_, usuario, Edit2->text().toUpper(), {.ativo = true});
        else
            r = pdv::core::conferirSenhaUsuario(dados_, usuario, Edit2->text().toUpper(), {.ativo = true, .supervisor = true});
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
        return;
    }
    if (r == pdv::core::ResultadoSenha::Confere) {
        accept();
        return;
    }
    Edit2->clear();
    pdv::ui::showMessage(r == pdv::core::ResultadoSenha::Aguarde ? QString::fromUtf8(pdv::core::kMsgAguarde)
                                                                 : QStringLiteral("Senha inválida!"),
                         pdv::ui::MsgKind::Warning, this);
}

// Leaves the lock without a password. encerraPrograma becomes true only if the company's
// BLOQUEIO_INATIVIDADE holds exactly "S"; a null or a company that is not found reads as an empty
// text and gives false. The setting is read at the click, so a change made while the screen was
// locked counts. fechou records that the dialog was left by this button.
void TfrmLoginOperador::BitBtn2Click()
{
    const QString bloqueio = dados_.Conexao
                                 .scalar(QStringLiteral("select BLOQUEIO_INATIVIDADE from EMPRESA where CODIGO = :e"),
                                         {{QStringLiteral("e"), dados_.idEmpresa}})
                                 .toString();
    encerraPrograma = bloqueio == QLatin1String("S");
    fechou = true;
    reject();
}

// Returning true marks Esc as handled, so it stops in eventFilter and cannot reject the dialog.
bool TfrmLoginOperador::FormKeyDown(QKeyEvent* k)
{
    // The lock is left only through its two buttons.
    return k->key() == Qt::Key_Escape;
}

// --- TfrmImportarPDV -------------------------------------------------------

TfrmImportarPDV::TfrmImportarPDV(std::function<void(int)> abre, QWidget* owner)
    : DialogoComTeclas(owner, QStringLiteral("frmImportarPDV")), abre_(std::move(abre))
{
    setWindowTitle(QStringLiteral("Escolha o que importar:"));
    auto* l = new QVBoxLayout(this);
    Button1 = novoBotao(this, "Button1", QStringLiteral("F2 - Pedido"));
    Button2 = novoBotao(this, "Button2", QStringLiteral("F3 - Orçamento"));
    Button3 = novoBotao(this, "Button3", QStringLiteral("F4 - Ordem de Serviço"));
    btnPreVenda = novoBotao(this, "btnPreVenda", QStringLiteral("F5 - Pré-Venda"));
    for (auto* b : {Button1, Button2, Button3, btnPreVenda}) {
        b->setMinimumSize(260, 44);
        l->addWidget(b);
    }
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(btnPreVenda, &QPushButton::clicked, this, [this] { btnPreVendaClick(); });
}

// Runs the chosen import while this dialog is still open, so that an error appears over it. The
// dialog is accepted afterwards in either case: an accepted result says that an option was chosen,
// not that the import worked. An empty abre_ is skipped.
void TfrmImportarPDV::importa(int pagina)
{
    try {
        if (abre_) abre_(pagina);
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
    accept();
}

void TfrmImportarPDV::Button1Click() { importa(0); }
void TfrmImportarPDV::Button2Click() { importa(1); }
void TfrmImportarPDV::Button3Click() { importa(2); }
// The number is handed to abre_ as it is. The buttons here use 0, 1, 2 and 4, so the sequence has
// a gap at 3 and must not be renumbered by position.
void TfrmImportarPDV::btnPreVendaClick() { importa(4); }

bool TfrmImportarPDV::FormKeyDown(QKeyEvent* k)
{
    switch (k->key()) {
    case Qt::Key_F2: Button1Click(); return true;
    case Qt::Key_F3: Button2Click(); return true;
    case Qt::Key_F4: Button3Click(); return true;
    case Qt::Key_F5: btnPreVendaClick(); return true;
    case Qt::Key_Escape: reject(); return true;
    default: return false;
    }
}

// --- TFrmGrade ---------------------------------------------------------------

TFrmGrade::TFrmGrade(pdv::core::TDados& dados, int produto, QWidget* owner)
    : DialogoComTeclas(owner, QStringLiteral("FrmGrade"))
{
    setWindowTitle(QStringLiteral("Grade de Produto"));
    auto* l = new QVBoxLayout(this);
    DBGrid1 = novaGrade(this, "DBGrid1", {QStringLiteral("Descrição"), QStringLiteral("Preço")});
    l->addWidget(DBGrid1);
    // The rows are read once, here, and the connection is not needed afterwards. They stay in
    // linhas_ so that the chosen row can be turned into its code.
    linhas_ = GradesDoProduto(dados.Conexao, produto);
    DBGrid1->setRowCount(int(linhas_.size()));
    for (int r = 0; r < int(linhas_.size()); ++r) {
        poe(DBGrid1, r, 0, linhas_[size_t(r)].descricao);
        poe(DBGrid1, r, 1, MoedaBr(linhas_[size_t(r)].preco), true);
    }
    if (!linhas_.empty()) DBGrid1->selectRow(0);
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid1DblClick(); });
    DBGrid1->setFocus();
}

// Also called for Enter. The range check covers an empty grid, where the current row is -1: Enter
// then does nothing and Esc is the way out. idGrade is written only when a row is taken.
void TFrmGrade::DBGrid1DblClick()
{
    const int r = DBGrid1->currentRow();
    if (r < 0 || r >= int(linhas_.size())) return;
    idGrade = linhas_[size_t(r)].codigo;
    accept();
}

bool TFrmGrade::FormKeyDown(QKeyEvent* k)
{
    if (k->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    if (ehEnter(k)) {
        DBGrid1DblClick();
        return true;
    }
    return false;
}

// --- TfrmSerial --------------------------------------------------------------

TfrmSerial::TfrmSerial(QWidget* owner) : DialogoComTeclas(owner, QStringLiteral("frmSerial"))
{
    setWindowTitle(QStringLiteral("Serial"));
    auto* l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Informe o Serial do Produto"), this));
    // Created without the upper-case option, so a serial keeps the letters as they were typed.
    edtSerial = novoCampo(this, "edtSerial");
    edtSerial->setMaxLength(60);
    edtSerial->setMinimumWidth(320);
    btnSerial = novoBotao(this, "btnSerial", QStringLiteral("Confirmar"));
    l->addWidget(edtSerial);
    l->addWidget(btnSerial);
    // The dialog does not copy the serial anywhere: the text stays in edtSerial, and an empty one
    // is accepted like any other.
    connect(btnSerial, &QPushButton::clicked, this, [this] { accept(); });
    edtSerial->setFocus();
}

bool TfrmSerial::FormKeyDown(QKeyEvent* k)
{
    if (k->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    if (ehEnter(k)) {
        accept();
        return true;
    }
    return false;
}

// --- TFrmRemoveProduto -------------------------------------------------------

TFrmRemoveProduto::TFrmRemoveProduto(TItensVenda& itens, QWidget* owner)
    : DialogoComTeclas(owner, QStringLiteral("FrmRemoveProduto")), FQueryItem(itens)
{
    setWindowTitle(QStringLiteral("Remover item da venda"));
    auto* l = new QVBoxLayout(this);
    auto* g = new QGroupBox(QStringLiteral(" Passe o Código de Barras "), this);
    auto* lg = new QVBoxLayout(g);
    EdtProduto = novoCampo(g, "EdtProduto", true);
    EdtProduto->setMinimumWidth(420);
    EdtProduto->setStyleSheet(QStringLiteral("font-size: 18pt;"));
    lg->addWidget(EdtProduto);
    l->addWidget(g);
    EdtProduto->setFocus();
}

// Removes from the sale the item that matches the scanned barcode and keeps the dialog open for
// the next one. The box is read and emptied before anything can fail, so the next scan never gets
// appended to the previous code. A code of 0 from the lookup means no item matched, and ExcluiItem
// answers with an error text that is empty on success.
void TFrmRemoveProduto::RemoveItem()
{
    const QString barra = EdtProduto->text();
    EdtProduto->clear();
    int codigo = 0;
    try {
        codigo = ItemPorCodigoBarras(FQueryItem.itens(), barra);
        if (codigo == 0) {
            pdv::ui::showMessage(QStringLiteral(" Produto não encontrado "), pdv::ui::MsgKind::Warning, this);
            return;
        }
        const QString erro = FQueryItem.ExcluiItem(codigo);
        if (!erro.isEmpty()) {
            pdv::ui::showMessage(erro, pdv::ui::MsgKind::Warning, this);
            return;
        }
        // Counts the removals that went through. Esc closes the dialog as rejected even after some
        // items were removed, so this counter, not the dialog result, tells whether the sale
        // changed.
        ++removidos;
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
}

bool TFrmRemoveProduto::FormKeyDown(QKeyEvent* k)
{
    if (k->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    if (ehEnter(k)) {
        RemoveItem();
        return true;
    }
    return false;
}

// --- Tfrmdesconhecido --------------------------------------------------------

Tfrmdesconhecido::Tfrmdesconhecido(QWidget* owner) : DialogoComTeclas(owner, QStringLiteral("frmdesconhecido"))
{
    setWindowTitle(QStringLiteral("Desconto no Preco Produto"));
    auto* l = new QVBoxLayout(this);
    lblProduto = new QLabel(this);
    lblProduto->setObjectName(QStringLiteral("lblProduto"));
    lblProduto->setStyleSheet(QStringLiteral("font-size: 12pt; font-weight: bold;"));
    l->addWidget(lblProduto);
    auto* g = new QGridLayout;
    edtpercen = novoCampo(this, "edtpercen");
    edtPreco = novoCampo(this, "edtPreco");
    for (auto* e : {edtpercen, edtPreco}) {
        e->setText(QStringLiteral("0,00"));
        e->setAlignment(Qt::AlignRight);
        // The validator limits the characters, not the form of the number: "1,,2" still passes it.
        // The conversion and its messages belong to CalculaDescontoPercentual. The line edit owns
        // its validator as parent.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), e));
        e->setStyleSheet(QStringLiteral("font-size: 16pt;"));
    }
    g->addWidget(new QLabel(QStringLiteral("Percentual %"), this), 0, 0);
    g->addWidget(edtpercen, 1, 0);
    g->addWidget(new QLabel(QStringLiteral("Valor R$"), this), 0, 1);
    g->addWidget(edtPreco, 1, 1);
    l->addLayout(g);
    auto* lb = new QHBoxLayout;
    btnConcluir = novoBotao(this, "btnConcluir", QStringLiteral("F10 - Concluir"));
    btnFechar = novoBotao(this, "btnFechar", QStringLiteral("Esc - Sair"));
    lb->addStretch();
    lb->addWidget(btnConcluir);
    lb->addWidget(btnFechar);
    l->addLayout(lb);
    connect(btnConcluir, &QPushButton::clicked, this, [this] { btnConcluirClick(); });
    connect(btnFechar, &QPushButton::clicked, this, [this] { btnFecharClick(); });
    // editingFinished is also emitted for Enter with the focus still in the box, a case
    // FormKeyDown deals with itself. The hasFocus test keeps the calculation here to a real exit,
    // and the fecha test stops it from running while the dialog is closing.
    connect(edtpercen, &QLineEdit::editingFinished, this, [this] {
        if (!edtpercen->hasFocus() && !fecha) edtpercenExit();
    });
    FormShow();
}

void Tfrmdesconhecido::FormShow()
{
    // While fecha is false, done() refuses to close. It is reset here so that a dialog shown a
    // second time does not keep the permission left by the first.
    fecha = false;
    edtpercen->setFocus();
}

// Works out the discount from preco_atual and the typed percentage, so preco_atual has to be set
// before the operator leaves the box. A message from the calculation means refusal: the focus
// returns to the percentage and false tells the callers not to go on. When there is neither
// message nor value, edtPreco is left as it was and the result is still true.
bool Tfrmdesconhecido::edtpercenExit()
{
    const DescontoPercentual d = CalculaDescontoPercentual(preco_atual, edtpercen->text());
    if (!d.mensagem.isEmpty()) {
        pdv::ui::showMessage(d.mensagem, pdv::ui::MsgKind::Warning, this);
        edtpercen->setFocus();
        return false;
    }
    if (d.valor) edtPreco->setText(MoedaBr(*d.valor));
    return true;
}

void Tfrmdesconhecido::btnConcluirClick()
{
    // F10 typed in the percentage box leaves it: a percentage typed there is
    // taken first (a refused one keeps the form open).
    if (QApplication::focusWidget() == edtpercen && edtpercen->isModified() && !edtpercenExit()) return;
    // Has to be set before accept(), which goes through done() and would otherwise be ignored.
    // isModified, tested above, is false after setText, so the initial "0,00" never triggers the
    // calculation; typing does.
    fecha = true;
    accept();
}

void Tfrmdesconhecido::btnFecharClick()
{
    fecha = true;
    reject();
}

// Lets the dialog close only after btnConcluirClick or btnFecharClick has set fecha. A close that
// comes another way, such as from the window's title bar, ends in done() as well and is ignored.
void Tfrmdesconhecido::done(int r)
{
    if (!fecha) return;
    DialogoComTeclas::done(r);
}

bool Tfrmdesconhecido::FormKeyDown(QKeyEvent* k)
{
    switch (k->key()) {
    case Qt::Key_Escape: btnFecharClick(); return true;
    case Qt::Key_F10: btnConcluirClick(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter leads through the form: from the percentage to the value, then from the value to
        // the conclusion. A refused percentage keeps the focus where it is. The calculated value
        // is selected on arrival, so typing replaces it instead of adding to it.
        if (QApplication::focusWidget() == edtpercen) {
            if (edtpercenExit()) {
                edtPreco->setFocus();
                edtPreco->selectAll();
            }
        } else if (QApplication::focusWidget() == edtPreco) {
            btnConcluirClick();
        }
        return true;  // Enter anywhere else is swallowed
    default: return false;
    }
}

// --- ModeloPesquisa ----------------------------------------------------------

ModeloPesquisa::ModeloPesquisa(pdv::db::Connection& db, bool checaEstoqueFiscal, bool pesquisaPorParte, QObject* parent,
                               IndicePesquisa* indice)
    : QAbstractTableModel(parent), db_(db), checa_(checaEstoqueFiscal), parte_(pesquisaPorParte), indice_(indice)
{
}

// Reads the next rows among the index candidates, starting at cursor_. Slices of codes go through
// the remaining filters until at least kPagina rows are gathered or the candidates run out, so the
// result can hold more than a page, and an empty one means that no candidate left fits. No value
// at all means a search that could not be made. filtra calls this inside its own transaction,
// fetchMore without one.
std::optional<std::vector<LinhaPesquisa>> ModeloPesquisa::paginaDoIndice()
{
    // The first slice is one page; further ones are wider, for the rows the
    // other filters (stock, reference, ...) drop. All in one transaction:
    // with forced writes each one started writes the header page at once.
    pdv::db::Transaction tx(db_);
    std::optional<std::vector<LinhaPesquisa>> r(std::in_place);
    while (int(r->size()) < kPagina && cursor_ < candidatos_.size()) {
        // The slice is cut to what is left: with 30 candidates to go, n is 30 and not 400. Without
        // that bound the subspan would run past the end.
        const size_t n = std::min<size_t>(cursor_ == 0 ? size_t(kPagina) : 400, candidatos_.size() - cursor_);
        auto p = FiltraPesquisaCodigos(db_, filtros_, checa_, parte_, std::span<const int>(candidatos_).subspan(cursor_, n));
        cursor_ += n;
        if (!p) {
            r.reset();
            // Leaving the loop, and not the function, lets the commit below run in this case too.
            break;
        }
        r->insert(r->end(), p->begin(), p->end());
    }
    tx.commit();
    return r;
}

// Starts a new search and replaces the rows. The index is used only for a search by part of the
// description whose text suits it; when it is not ready, or fails, the plain search answers. The
// work sits between beginResetModel and endResetModel, so attached views drop their old indexes
// and selection and read the model afresh.
void ModeloPesquisa::filtra(const FiltrosPesquisa& f)
{
    beginResetModel();
    filtros_ = f;
    porIndice_ = false;
    std::optional<std::vector<LinhaPesquisa>> r;
    const QString texto = f.descricao.trimmed();
    if (parte_ && PesquisaPorIndice(texto)) {
        try {
            // An index passed to the constructor is used but not owned. Without one, the first
            // search that needs it creates proprio_, which later searches of this model reuse.
            if (!indice_) {
                proprio_ = std::make_unique<IndicePesquisa>(db_);
                indice_ = proprio_.get();
            }
            // The look at the index and the page it picks: one transaction.
            pdv::db::Transaction tx(db_);
            // While the list is still being read the plain search answers.
            if (indice_->atualizaSePronto()) {
                candidatos_ = indice_->candidatos(texto);
                cursor_ = 0;
                // Set before the page is read and cleared again in the catch, so a failure at a
                // later step, the commit included, sends the search down the plain path. When it
                // stays false, candidatos_ and cursor_ may still hold an earlier search, and
                // nothing reads them.
                porIndice_ = true;
                r = paginaDoIndice();
            }
            tx.commit();
        } catch (const std::exception&) {
            // The plain search below still answers.
            porIndice_ = false;
        }
    }
    // A failed search (a code that is not a number) leaves the list closed.
    if (!porIndice_) r = FiltraPesquisa(db_, f, checa_, parte_, 0, kPagina);
    linhas_ = r.value_or(std::vector<LinhaPesquisa>{});
    // By index, the end is reached when the candidates are used up; in the plain search, when a
    // page comes back short. A plain result of exactly kPagina rows therefore leaves fim_ false,
    // and one more read, which returns nothing, settles it.
    fim_ = !r || (porIndice_ ? cursor_ >= candidatos_.size() : int(linhas_.size()) < kPagina);
    endResetModel();
}

// Gives null for a row outside the list, including the -1 of an invalid index. The pointer refers
// into linhas_, so it must not be kept across a filtra or fetchMore, which replace or may move the
// rows.
const LinhaPesquisa* ModeloPesquisa::linha(int r) const
{
    return r >= 0 && r < int(linhas_.size()) ? &linhas_[size_t(r)] : nullptr;
}

// A table model has no children, so a valid parent has to answer 0.
int ModeloPesquisa::rowCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : int(linhas_.size()); }

bool ModeloPesquisa::canFetchMore(const QModelIndex& pai) const { return !pai.isValid() && !fim_; }

// Called by the view when it nears the last loaded row. It continues the way the current search
// began: by index from cursor_, or by the plain search with the number of rows already loaded as
// its offset. The filters come from filtros_ and not from the boxes, so later pages belong to the
// same search as the first.
void ModeloPesquisa::fetchMore(const QModelIndex& pai)
{
    if (!canFetchMore(pai)) return;
    auto r = porIndice_ ? paginaDoIndice() : FiltraPesquisa(db_, filtros_, checa_, parte_, int(linhas_.size()), kPagina);
    // An empty page must return before beginInsertRows, whose last row would otherwise come before
    // the first. It also ends the reading, so the view stops asking.
    if (!r || r->empty()) {
        fim_ = true;
        return;
    }
    fim_ = porIndice_ ? cursor_ >= candidatos_.size() : int(r->size()) < kPagina;
    const int de = int(linhas_.size());
    // The bounds are inclusive: with 100 rows loaded and 20 new ones, they are 100 and 119.
    beginInsertRows({}, de, de + int(r->size()) - 1);
    linhas_.insert(linhas_.end(), r->begin(), r->end());
    endInsertRows();
}

// Columns 3 and 4, price and stock, are aligned to the right. Roles other than alignment and
// display get an empty value, which leaves the view its defaults.
QVariant ModeloPesquisa::data(const QModelIndex& i, int role) const
{
    const LinhaPesquisa* p = linha(i.row());
    if (!p) return {};
    if (role == Qt::TextAlignmentRole)
        return i.column() >= 3 ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    if (role != Qt::DisplayRole) return {};
    switch (i.column()) {
    case 0: return QString::number(p->codigo);
    case 1: return p->descricao;
    case 2: return p->marca;
    case 3: return MoedaBr(p->preco);
    case 4: return MoedaBr(p->estoque, 3);
    default: return {};
    }
}

QVariant ModeloPesquisa::headerData(int section, Qt::Orientation o, int role) const
{
    // The titles follow the column numbers used in data(). A new column needs a title here, a case
    // there and a higher limit in the test below.
    static const char* const titulos[] = {"Código", "Descrição", "Marca", "Preço", "Estoque"};
    if (o != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= 5) return {};
    return FromUtf8(titulos[section]);
}

// --- TfrmPesquisa ------------------------------------------------------------

TfrmPesquisa::TfrmPesquisa(pdv::core::TDados& dados, bool checaEstoqueFiscal, bool pesquisaPorParte, QWidget* owner,
                           IndicePesquisa* indice)
    : DialogoComTeclas(owner, QStringLiteral("frmPesquisa")), dados_(dados)
{
    setWindowTitle(QStringLiteral("Pesquisa Detalhada"));
    setEnterAsTab(true);
    auto* l = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    edtCod = novoCampo(this, "edtCod", true);
    edtDescricao = novoCampo(this, "edtDescricao", true);
    edtReferencia = novoCampo(this, "edtReferencia", true);
    edtAplicacao = novoCampo(this, "edtAplicacao", true);
    edtMarca = novoCampo(this, "edtMarca", true);
    edtBarra = novoCampo(this, "edtBarra", true);
    const struct {
        QLineEdit* e;
        const char* rotulo;
    } campos[] = {{edtCod, "F2 | Código"},      {edtDescricao, "F3 | Descrição"}, {edtReferencia, "F4 | Referência"},
                  {edtAplicacao, "F5 | Localização"}, {edtMarca, "F6 | Marca"}, {edtBarra, "F7 | Código de Barras"}};
    int c = 0;
    for (const auto& f : campos) {
        g->addWidget(new QLabel(FromUtf8(f.rotulo), this), 0, c);
        g->addWidget(f.e, 1, c);
        ++c;
        // The boxes are connected before modelo exists, and Filtra uses modelo. Nothing may change
        // their text until it has been created further down.
        connect(f.e, &QLineEdit::textChanged, this, [this] { Filtra(); });
    }
    btnFiltrar = novoBotao(this, "btnFiltrar", QStringLiteral("F8 | Filtrar"));
    g->addWidget(btnFiltrar, 1, c);
    l->addLayout(g);
    // An index given by the owner is passed on, so its word list can serve more than one opening
    // of this dialog; with null the model makes its own when needed.
    modelo = new ModeloPesquisa(dados_.Conexao, checaEstoqueFiscal, pesquisaPorParte, this, indice);
    DBGridEh1 = new QTableView(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setModel(modelo);
    DBGridEh1->verticalHeader()->hide();
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh1->setAlternatingRowColors(true);
    DBGridEh1->setMinimumHeight(220);
    DBGridEh1->setToolTip(QStringLiteral("    Dê um duplo clique para selecionar produto"));
    DBGridEh1->horizontalHeader()->setStretchLastSection(false);
    DBGridEh1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    DBGridEh1->setMinimumWidth(820);
    l->addWidget(DBGridEh1);
    connect(btnFiltrar, &QPushButton::clicked, this, [this] { btnFiltrarClick(); });
    connect(DBGridEh1, &QTableView::doubleClicked, this, [this] { DBGridEh1DblClick(); });
    // Runs with empty boxes, so the dialog opens with the first page of an unfiltered search.
    Filtra();
    edtDescricao->setFocus();
}

// Runs at each change in one of the six boxes and on F8. The texts are handed over by position, so
// their order has to match FiltrosPesquisa. Resetting the model clears the current row; selecting
// row 0 again lets Enter in the grid take the first match.
void TfrmPesquisa::Filtra()
{
    modelo->filtra({edtCod->text(), edtDescricao->text(), edtReferencia->text(), edtAplicacao->text(), edtMarca->text(),
                    edtBarra->text()});
    if (modelo->rowCount() > 0) DBGridEh1->selectRow(0);
}

void TfrmPesquisa::btnFiltrarClick() { Filtra(); }

// The result of the dialog is the description of the product, not its code. With no current row,
// linha returns null and the dialog stays open.
void TfrmPesquisa::DBGridEh1DblClick()
{
    const LinhaPesquisa* p = modelo->linha(DBGridEh1->currentIndex().row());
    if (!p) return;
    vDescricao = p->descricao;
    accept();
}

bool TfrmPesquisa::FormKeyDown(QKeyEvent* k)
{
    switch (k->key()) {
    case Qt::Key_F2: edtCod->setFocus(); return true;
    case Qt::Key_F3: edtDescricao->setFocus(); return true;
    case Qt::Key_F4: edtReferencia->setFocus(); return true;
    case Qt::Key_F5: edtAplicacao->setFocus(); return true;
    case Qt::Key_F6: edtMarca->setFocus(); return true;
    case Qt::Key_F7: edtBarra->setFocus(); return true;
    case Qt::Key_F8:
        // Searches again and moves to the grid, so F8 followed by Enter picks the first product
        // found.
        btnFiltrarClick();
        DBGridEh1->setFocus();
        return true;
    case Qt::Key_Escape: reject(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter chooses a product only from the grid. In the boxes it is passed on, so that it
        // moves between them and does not close the dialog in the middle of the filters.
        if (QApplication::focusWidget() == DBGridEh1) {
            DBGridEh1DblClick();
            return true;
        }
        return false;  // Enter moves on as Tab does
    default: return false;
    }
}

}  // namespace pdv::sale
