/*
 * Two modal dialogs: one moves a table or tab's contents to another number, the other picks a
 * courier from a searchable list. Both build their widgets in the constructor, leave the work to
 * the object passed in by reference, which must outlive them, and leave the outcome in public
 * fields for the caller to read once the dialog closes. In the transfer dialog a refusal keeps the
 * form open. In the courier dialog the grid mirrors the list of the last search, so a grid row
 * number is also the index into that list.
 */
#include "sale/uMesas.h"

#include "platform/kit/KitQtTexto.h"
#include "platform/ui/Modal.h"
#include "sale/Mesas.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

namespace pdv::sale {

TfrmTransfComanda::TfrmTransfComanda(TMesas& mesas, QWidget* owner)
    : pdv::ui::Form(owner, QStringLiteral("frmTransfComanda")), mesas_(mesas)
{
    setWindowTitle(FromUtf8("Transferir Mesa / Comanda"));
    setEnterAsTab(true);
    auto* l = new QVBoxLayout(this);
    auto* f = new QFormLayout;
    edtOrigem = new QLineEdit(this);
    edtOrigem->setObjectName(QStringLiteral("edtOrigem"));
    edtDestino = new QLineEdit(this);
    edtDestino->setObjectName(QStringLiteral("edtDestino"));
    for (auto* e : {edtOrigem, edtDestino}) {
        // The pattern also accepts an empty field, so Transfere() can be called with no number
        // typed. Nine digits stop at 999999999, which still fits a 32-bit int.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), e));
        e->setMaxLength(9);
    }
    f->addRow(FromUtf8("Mesa / Comanda Origem"), edtOrigem);
    f->addRow(FromUtf8("Mesa / Comanda Destino"), edtDestino);
    l->addLayout(f);
    auto* b = new QHBoxLayout;
    btnGravar = new QPushButton(FromUtf8("F5 | Transferir"), this);
    btnGravar->setObjectName(QStringLiteral("btnGravar"));
    btnCancelar = new QPushButton(FromUtf8("Esc | Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    for (auto* x : {btnGravar, btnCancelar}) x->setAutoDefault(false);
    b->addWidget(btnGravar);
    b->addWidget(btnCancelar);
    l->addLayout(b);
    connect(btnGravar, &QPushButton::clicked, this, [this] { btnGravarClick(); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { btnCancelarClick(); });
    // The size hint is taken only now because it depends on the rows and buttons already being in
    // the layout.
    setFixedSize(sizeHint());
    edtOrigem->setFocus();
}

void TfrmTransfComanda::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F5) {
        Transfere();
        return;
    }
    pdv::ui::Form::keyPressEvent(e);
}

// A refusal arrives either as returned text or as an exception; both end up in erro and share one
// warning. The dialog then stays open with both numbers still typed, ready to be corrected. Only
// the success path sets transferiu and accepts.
void TfrmTransfComanda::Transfere()
{
    QString erro;
    try {
        erro = mesas_.Transfere(edtOrigem->text(), edtDestino->text(), &vendaDestino);
    } catch (const std::exception& e) {
        erro = QString::fromUtf8(e.what());
    }
    if (!erro.isEmpty()) {
        pdv::ui::showMessage(erro, pdv::ui::MsgKind::Warning, this);
        return;
    }
    transferiu = true;
    pdv::ui::showMessage(FromUtf8("Transferência de MESA/COMANDA realizada com sucesso!"), pdv::ui::MsgKind::Information, this);
    accept();
}

TFrmConsEntregador::TFrmConsEntregador(const TDelivery& delivery, QWidget* owner)
    : pdv::ui::Form(owner, QStringLiteral("FrmConsEntregador")), delivery_(delivery)
{
    setWindowTitle(FromUtf8("Lista de Entregadores"));
    auto* l = new QVBoxLayout(this);
    edtLoc = new QLineEdit(this);
    edtLoc->setObjectName(QStringLiteral("edtLoc"));
    edtLoc->setPlaceholderText(FromUtf8("pesquisar..."));
    edtLoc->setToolTip(FromUtf8("pesquisar..."));
    DBGrid1 = new QTableWidget(0, 2, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setHorizontalHeaderLabels({FromUtf8("Código"), FromUtf8("Nome")});
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    l->addWidget(edtLoc);
    l->addWidget(DBGrid1);
    resize(420, 320);
    connect(edtLoc, &QLineEdit::textEdited, this, [this](const QString& t) {
        // The register keeps names in upper case.
        if (t != t.toUpper()) {
            // setText() moves the cursor to the end, so its place is kept: typing "a" inside "JOO"
            // gives "JOaO" with the cursor at 3, and it returns to 3 instead of jumping to 4.
            // setText() does not emit textEdited, so this handler is not entered again.
            const int c = edtLoc->cursorPosition();
            edtLoc->setText(t.toUpper());
            edtLoc->setCursorPosition(c);
        }
        edtLocChange();
    });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid1DblClick(); });
    edtLoc->installEventFilter(this);
}

void TFrmConsEntregador::showEvent(QShowEvent* e)
{
    pdv::ui::Form::showEvent(e);
    FormShow();
}

void TFrmConsEntregador::FormShow() { FiltraEntregadores(); }

// Row r of the grid must always show lista_[r], since the selection is read back by index. A
// failed search therefore empties the list too, leaving no old rows to pick.
void TFrmConsEntregador::FiltraEntregadores()
{
    try {
        lista_ = delivery_.FiltraEntregadores(edtLoc->text());
    } catch (const std::exception& e) {
        lista_.clear();
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
    DBGrid1->setRowCount(int(lista_.size()));
    for (int r = 0; r < int(lista_.size()); ++r) {
        DBGrid1->setItem(r, 0, new QTableWidgetItem(QString::number(lista_[size_t(r)].codigo)));
        DBGrid1->setItem(r, 1, new QTableWidgetItem(lista_[size_t(r)].nome));
    }
    // Selecting the first row also makes it current, so Enter takes the top match without any
    // arrow key.
    if (!lista_.empty()) DBGrid1->selectRow(0);
}

void TFrmConsEntregador::DBGrid1DblClick()
{
    const int r = DBGrid1->currentRow();
    if (r < 0 || r >= int(lista_.size())) return;
    idEntregador = lista_[size_t(r)].codigo;
    accept();
}

void TFrmConsEntregador::toma()
{
    // With no valid row the dialog is still accepted and both fields keep their earlier values,
    // unlike the double click, which then leaves it open.
    const int r = DBGrid1->currentRow();
    if (r >= 0 && r < int(lista_.size())) {
        idEntregador = lista_[size_t(r)].codigo;
        vNome = lista_[size_t(r)].nome;
    }
    accept();
}

bool TFrmConsEntregador::eventFilter(QObject* o, QEvent* e)
{
    if (o == edtLoc && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if ((k == Qt::Key_Up || k == Qt::Key_Down) && !lista_.empty()) {
            // With three rows, Down on row 2 gives 3, held to 2, and Up on row 0 gives -1, held to
            // 0. The empty list is excluded above because the upper bound would be -1, below the
            // lower one, which std::clamp does not allow.
            const int r = std::clamp(DBGrid1->currentRow() + (k == Qt::Key_Down ? 1 : -1), 0, int(lista_.size()) - 1);
            DBGrid1->selectRow(r);
            // Consuming the key keeps the focus and the cursor in the search box while the
            // selection moves.
            return true;
        }
    }
    return pdv::ui::Form::eventFilter(o, e);
}

void TFrmConsEntregador::keyPressEvent(QKeyEvent* e)
{
    // Qt reports the main key as Return and the keypad one as Enter, so both are tested.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        toma();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    pdv::ui::Form::keyPressEvent(e);
}

}  // namespace pdv::sale
