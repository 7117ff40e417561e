/*
 * Lets the operator choose one terminal out of the account's list in a modal window. Execute
 * builds the dialog, fills it through Preencher, runs it and copies the chosen record out. Every
 * change of selection passes through lvPOSSelectItem, which keeps the index, the record and the
 * Confirmar button in step; the button and a double click both end in btnConfirmarClick. The
 * list's rows follow the order of fCliente.POS, so a row number is also the index of its terminal.
 */
#include "tef/cloud/UfrmSelecaoPOS.h"

#include "core/uArredondar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/money/currency.h"
#include "platform/ui/Modal.h"

namespace pdv::tef::cloud {

namespace {

// The label belongs to its parent widget, which deletes it. The name is read as Latin-1.
QLabel* Rotulo(QWidget* pai, const char* nome, const QString& texto, const QString& estilo)
{
    auto* l = new QLabel(texto, pai);
    l->setObjectName(QString::fromLatin1(nome));
    l->setStyleSheet(estilo);
    return l;
}

// The list's one picture: a terminal drawn plainly (an active terminal shows it).
QIcon IconeTerminal()
{
    QPixmap p(64, 64);
    // A new pixmap has undefined content, so it is cleared before the drawing; otherwise the area
    // around the terminal could show garbage.
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(QColor(60, 60, 60));
    g.drawRoundedRect(14, 4, 36, 56, 6, 6);
    g.setBrush(QColor(46, 139, 87));
    g.drawRect(20, 10, 24, 18);
    return QIcon(p);
}

}  // namespace

TfrmSelecaoPOS::TfrmSelecaoPOS(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSelecaoPOS"));
    setWindowFlag(Qt::FramelessWindowHint);
    resize(786, 400);
    auto* v = new QVBoxLayout(this);
    lblTitulo = Rotulo(this, "lblTitulo", QStringLiteral("Selecione o Terminal POS "),
                       QStringLiteral("font: bold 32px; background: antiquewhite;"));
    lblEmpresa = Rotulo(this, "lblEmpresa", {}, QStringLiteral("font-weight: bold;"));
    lblEmpresa->setAlignment(Qt::AlignCenter);
    lblCliente = Rotulo(this, "lblCliente", {}, QStringLiteral("color: black; font-weight: bold;"));
    lblValor = Rotulo(this, "lblValor", {}, QStringLiteral("color: black; font-weight: bold;"));
    lblTipoPagamento = Rotulo(this, "lblTipoPagamento", {}, QStringLiteral("color: black; font-weight: bold;"));
    auto* info = new QHBoxLayout;
    const QString cinza = QStringLiteral("color: grey;");
    info->addWidget(Rotulo(this, "lblInfoCliente", QStringLiteral("Cliente:"), cinza));
    info->addWidget(lblCliente);
    info->addWidget(Rotulo(this, "lblInfoValor", QStringLiteral("Valor:"), cinza));
    info->addWidget(lblValor);
    info->addWidget(Rotulo(this, "lblInfoTipo", QStringLiteral("Tipo Pagamento:"), cinza));
    info->addWidget(lblTipoPagamento);
    lvPOS = new QListWidget(this);
    lvPOS->setObjectName(QStringLiteral("lvPOS"));
    lvPOS->setViewMode(QListView::IconMode);
    lvPOS->setIconSize(QSize(64, 64));
    btnConfirmar = new QPushButton(QStringLiteral("Confirmar"), this);
    btnConfirmar->setObjectName(QStringLiteral("btnConfirmar"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    // With the button hidden, Esc still rejects the dialog, and Execute reports that as no choice.
    btnCancelar->hide();
    auto* rodape = new QHBoxLayout;
    rodape->addStretch();
    rodape->addWidget(btnCancelar);
    rodape->addWidget(btnConfirmar);
    v->addWidget(lblTitulo);
    v->addWidget(lblEmpresa);
    v->addLayout(info);
    v->addWidget(lvPOS, 1);
    v->addLayout(rodape);
    connect(btnConfirmar, &QPushButton::clicked, this, &TfrmSelecaoPOS::btnConfirmarClick);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(lvPOS, &QListWidget::itemDoubleClicked, this, [this] { lvPOSDblClick(); });
    // The signal carries no item, so the selection is looked up here. An emptied selection is
    // passed on as nullptr and false, which clears the choice.
    connect(lvPOS, &QListWidget::itemSelectionChanged, this, [this] {
        const auto sel = lvPOS->selectedItems();
        lvPOSSelectItem(sel.isEmpty() ? nullptr : sel.first(), !sel.isEmpty());
    });
    // Comes last because FormCreate uses btnConfirmar, which must exist by then.
    FormCreate();
}

void TfrmSelecaoPOS::FormCreate()
{
    fIndice = -1;
    setStyleSheet(QStringLiteral("QDialog#frmSelecaoPOS { background: white; }"));
    // Nothing is chosen at the start; lvPOSSelectItem enables the button once a valid row is
    // selected.
    btnConfirmar->setEnabled(false);
    pdv::core::ArredondarForm(this, 40);
}

void TfrmSelecaoPOS::Preencher(const TClienteTEF& ACliente, const QString& AClienteVenda, Currency AValor,
                               const QString& ADescricaoPagamento)
{
    // The copy must be taken before lvPOSData, which reads the terminals from it, and it is kept
    // because later selections index into it.
    fCliente = ACliente;
    lblEmpresa->setText(QStringLiteral("[ ") + QString::fromStdString(ACliente.NomeEmpresa) + QStringLiteral(" ]"));
    lblCliente->setText(AClienteVenda);
    lblValor->setText(QString::fromStdString("R$ " + AValor.toBr(2)));
    lblTipoPagamento->setText(ADescricaoPagamento);
    lvPOSData();
}

void TfrmSelecaoPOS::lvPOSData()
{
    lvPOS->clear();
    const QIcon icone = IconeTerminal();
    // Rows are added in the order of the vector, unsorted and unfiltered. Sorting the list or
    // skipping a terminal here would make lvPOSSelectItem pick the wrong record.
    for (const TPosDispositivo& p : fCliente.POS) {
        auto* item = new QListWidgetItem(QString::fromStdString(p.Nome), lvPOS);
        // A terminal with another status still gets its row, only without the picture.
        if (p.Status == 1) item->setIcon(icone);
    }
}

void TfrmSelecaoPOS::lvPOSSelectItem(QListWidgetItem* item, bool selecionado)
{
    const int i = item ? lvPOS->row(item) : -1;
    // With three terminals, rows 0 to 2 pass and row 2 takes POS[2]. No item gives -1 and goes to
    // the other branch, which drops the earlier choice.
    if (selecionado && i >= 0 && i < int(fCliente.POS.size())) {
        fIndice = i;
        fPos = fCliente.POS[size_t(i)];
        btnConfirmar->setEnabled(true);
    } else {
        fIndice = -1;
        fPos = {};
        btnConfirmar->setEnabled(false);
    }
}

void TfrmSelecaoPOS::btnConfirmarClick()
{
    // The disabled button does not guard the double click, which calls this method directly, so
    // the index is checked again.
    if (fIndice < 0) {
        pdv::ui::showMessage(QStringLiteral("Por favor, selecione um terminal (POS)."), pdv::ui::MsgKind::Warning, this);
        return;
    }
    accept();
}

void TfrmSelecaoPOS::lvPOSDblClick() { btnConfirmarClick(); }

bool TfrmSelecaoPOS::Execute(const TClienteTEF& ACliente, const QString& AClienteVenda, Currency AValor,
                             const QString& ADescricaoPagamento, TPosDispositivo& APosSelecionado)
{
    TfrmSelecaoPOS f;
    f.Preencher(ACliente, AClienteVenda, AValor, ADescricaoPagamento);
    const bool ok = pdv::ui::execModal(f) == QDialog::Accepted && f.IndiceSelecionado() >= 0;
    // The output is written in both cases: a cancelled choice overwrites whatever record the
    // caller passed in with an empty one.
    APosSelecionado = ok ? f.PosSelecionado() : TPosDispositivo{};
    return ok;
}

}  // namespace pdv::tef::cloud
