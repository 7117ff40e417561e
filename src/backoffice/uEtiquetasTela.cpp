/*
 * Carries a label form from product search to print queue. Typing in edtBusca refills resultados_
 * and gridBusca; Enter or a double click on a result asks the quantity and hands the product's map
 * to adicionarNaFila. The queue itself belongs to the derived form and is reached through virtual
 * functions, and after each change made here mostrarFila redraws gridEtiquetas from it. Grid rows
 * and list positions share one index, so a list and its grid must be rebuilt together. Searches
 * and queue changes run under protegido, which turns exceptions into an error box.
 */
#include "backoffice/uEtiquetasTela.h"

#include "core/Udados.h"
#include "platform/db/Database.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/ui/Modal.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QSqlError>
#include "platform/db/Cursor.h"
#include <QSqlRecord>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace pdv::backoffice {

namespace {

QTableWidget* Grade(QWidget* pai, const char* nome, const QStringList& titulos)
{
    auto* g = new QTableWidget(0, static_cast<int>(titulos.size()), pai);
    g->setObjectName(QString::fromLatin1(nome));
    g->setHorizontalHeaderLabels(titulos);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);  // the description
    return g;
}

// Row r must already exist, as QTableWidget stores no item outside its bounds. The table owns the
// new items and deletes those they replace, so a redraw needs no clean-up.
void Linha(QTableWidget* g, int r, const QStringList& valores)
{
    for (int c = 0; c < valores.size(); ++c) g->setItem(r, c, new QTableWidgetItem(valores[c]));
}

}  // namespace

// The derived form puts its own controls in painelOpcoes_ and supplies the queue functions. Signal
// handlers reach those virtual functions, so nothing here may trigger a queue change or a print
// before the derived constructor has run.
TfrmEtiquetasTela::TfrmEtiquetasTela(pdv::core::TDados& dados, const QString& nome, const QStringList& tiposBusca,
                                     QWidget* parent)
    : pdv::ui::Form(parent, nome), dados_(dados)
{
    setWindowTitle(QStringLiteral("Etiquetas"));
    resize(900, 600);
    auto* root = new QVBoxLayout(this);

    auto* tipos = new QGroupBox(QStringLiteral("F2 - Tipo de Busca"), this);
    tipos->setObjectName(QStringLiteral("rgTipoBusca"));
    auto* tl = new QHBoxLayout(tipos);
    for (int i = 0; i < 3; ++i) {
        rgTipoBusca[i] = new QRadioButton(tiposBusca.value(i), tipos);
        rgTipoBusca[i]->setObjectName(QStringLiteral("rgTipoBusca%1").arg(i));
        tl->addWidget(rgTipoBusca[i]);
        connect(rgTipoBusca[i], &QRadioButton::toggled, this, [this](bool on) {
            // Changing the type toggles two buttons, one off and one on; only the one turned on
            // resets the box.
            if (!on) return;
            // Codes and barcodes are digits only.
            edtBusca->setValidator(tipoBusca() == 2 ? nullptr
                                                    : new QRegularExpressionValidator(
                                                          QRegularExpression(QStringLiteral("[0-9]*")), edtBusca));
            // Text typed for another type may not fit the new validator. Clearing it also fires
            // textChanged, which empties the old results.
            edtBusca->clear();
            edtBusca->setFocus();
        });
    }
    painelOpcoes_ = new QWidget(this);
    painelOpcoes_->setLayout(new QHBoxLayout);
    painelOpcoes_->layout()->setContentsMargins(0, 0, 0, 0);
    auto* topo = new QHBoxLayout;
    topo->addWidget(tipos);
    topo->addWidget(painelOpcoes_, 1);
    root->addLayout(topo);

    auto* busca = new QHBoxLayout;
    busca->addWidget(new QLabel(QStringLiteral("F3 - Pesquisar:"), this));
    edtBusca = new QLineEdit(this);
    edtBusca->setObjectName(QStringLiteral("edtBusca"));
    busca->addWidget(edtBusca, 1);
    busca->addWidget(new QLabel(QStringLiteral("F4 - Quantidade:"), this));
    edtQtdeEtq = new QSpinBox(this);
    edtQtdeEtq->setObjectName(QStringLiteral("edtQtdeEtq"));
    edtQtdeEtq->setRange(1, 9999);
    busca->addWidget(edtQtdeEtq);
    chkVisualizar = new QCheckBox(FromUtf8("Visualizar Impressão"), this);
    chkVisualizar->setObjectName(QStringLiteral("chkVisualizar"));
    busca->addWidget(chkVisualizar);
    root->addLayout(busca);

    gridBusca = Grade(this, "gridBusca",
                      {FromUtf8("Código"), QStringLiteral("Cod. Barras"), FromUtf8("Descrição"), FromUtf8("Preço")});
    root->addWidget(gridBusca, 1);
    gridEtiquetas = Grade(this, "gridEtiquetas",
                          {FromUtf8("Código"), QStringLiteral("Cod. Barras"), FromUtf8("Descrição"), FromUtf8("Preço")});
    root->addWidget(gridEtiquetas, 1);

    auto* botoes = new QHBoxLayout;
    btnLimpar = new QPushButton(QStringLiteral("Limpar"), this);
    btnLimpar->setObjectName(QStringLiteral("btnLimpar"));
    btnImprimir = new QPushButton(QStringLiteral("Imprimir"), this);
    btnImprimir->setObjectName(QStringLiteral("btnImprimir"));
    botoes->addWidget(btnLimpar);
    botoes->addStretch();
    botoes->addWidget(btnImprimir);
    root->addLayout(botoes);

    // No default button: a dialog would click the first one ("Limpar") on
    // an Enter no field takes, emptying the queue. Enter on a button clicks
    // that button (keyPressEvent).
    for (QPushButton* b : {btnLimpar, btnImprimir}) b->setAutoDefault(false);
    // Fires the toggled handler above, which uses edtBusca, so the box must exist by now.
    rgTipoBusca[0]->setChecked(true);
    // Database failures are caught inside the slot, since an exception must not travel through
    // Qt's signal delivery.
    connect(edtBusca, &QLineEdit::textChanged, this, [this] { protegido([this] { Pesquisar(); }); });
    connect(gridBusca, &QTableWidget::cellDoubleClicked, this, [this](int r, int) { AdicionarResultado(r); });
    connect(gridEtiquetas, &QTableWidget::cellDoubleClicked, this, [this](int r, int) { ExcluirEtiqueta(r); });
    connect(btnLimpar, &QPushButton::clicked, this, [this] { LimparClick(); });
    connect(btnImprimir, &QPushButton::clicked, this, [this] { Imprimir(); });
    edtBusca->installEventFilter(this);
}

int TfrmEtiquetasTela::tipoBusca() const
{
    for (int i = 0; i < 3; ++i)
        if (rgTipoBusca[i]->isChecked()) return i;
    return 0;
}

void TfrmEtiquetasTela::setTipoBusca(int t) { rgTipoBusca[t >= 0 && t < 3 ? t : 0]->setChecked(true); }

void TfrmEtiquetasTela::ProximoTipoBusca() { setTipoBusca((tipoBusca() + 1) % 3); }

// Empties the results and the grid before anything can return or throw, so an empty box or a
// failed query leaves no stale row on screen. After a search, row i of gridBusca is
// resultados_[i].
void TfrmEtiquetasTela::Pesquisar()
{
    resultados_.clear();
    gridBusca->setRowCount(0);
    const QString t = edtBusca->text().trimmed();
    if (t.isEmpty()) return;
    QString cond;
    QVariantMap p;
    switch (tipoBusca()) {
    case 0:
        cond = QStringLiteral("p.CODBARRA like :barras");
        p[QStringLiteral("barras")] = QStringLiteral("%") + t + QStringLiteral("%");
        break;
    case 1: {
        bool ok = false;
        const qlonglong n = t.toLongLong(&ok);
        cond = QStringLiteral("p.CODIGO = :cod");
        // Text that is not a number, or one above INT_MAX such as 99999999999, is searched as code
        // 0 instead of binding a value wider than an int.
        p[QStringLiteral("cod")] = ok && n <= INT_MAX ? n : 0;
        break;
    }
    default:
        cond = QStringLiteral("p.DESCRICAO like :desc");
        p[QStringLiteral("desc")] = QStringLiteral("%") + t + QStringLiteral("%");
    }
    // Left joins keep products without a group or brand. The joined names get aliases so that they
    // don't overwrite the product's own DESCRICAO in the map built below.
    const QString sql = QStringLiteral("select p.*, g.DESCRICAO as DESC_GRUPO, m.DESCRICAO as DESC_MARCA from PRODUTO p "
                                       "left join GRUPO g on g.CODIGO = p.GRUPO and g.EMPRESA = p.EMPRESA "
                                       "left join MARCA m on m.CODIGO = p.FK_MARCA where ") +
                        cond + QStringLiteral(" order by p.DESCRICAO");
    pdv::db::Cursor q(dados_.Conexao, sql, p);
    while (q.next()) {
        const QSqlRecord& r = q.record();
        QVariantMap m;
        for (int i = 0; i < r.count(); ++i) m.insert(r.fieldName(i).toUpper(), q.value(i));
        resultados_.push_back(std::move(m));
    }
    gridBusca->setRowCount(static_cast<int>(resultados_.size()));
    for (int i = 0; i < static_cast<int>(resultados_.size()); ++i) {
        const QVariantMap& m = resultados_[i];
        const EtiquetaLayout e = DoProduto(m);
        Linha(gridBusca, i, {QString::number(e.CODIGO), e.CODBARRA, e.DESCRICAO, pdv::MoedaSimples(e.PR_VENDA)});
    }
    if (!resultados_.empty()) gridBusca->selectRow(0);
}

// A field missing from the map reads as empty text, zero or an invalid date, so partial rows are
// accepted. Field names must be upper case, as Pesquisar stores them. Some texts are cut to fixed
// lengths, for example DESCRICAO to 100 characters and UNIDADE to 3.
EtiquetaLayout TfrmEtiquetasTela::DoProduto(const QVariantMap& p)
{
    const auto txt = [&p](const char* c) { return p.value(QString::fromLatin1(c)).toString(); };
    const auto din = [&p](const char* c) {
        // NUMERIC reads back through a double: rounded to the column's cents.
        return Currency::fromDouble(p.value(QString::fromLatin1(c)).toDouble(), 2);
    };
    EtiquetaLayout e;
    e.CODIGO = p.value(QStringLiteral("CODIGO")).toInt();
    e.CODBARRA = txt("CODBARRA");
    e.DESCRICAO = txt("DESCRICAO").left(100);
    e.PR_VENDA = din("PR_VENDA");
    e.PRECO_ATACADO = din("PRECO_ATACADO");
    e.REFERENCIA = txt("REFERENCIA");
    e.APLICACAO = txt("APLICACAO").left(50);
    e.DESC_GRUPO = txt("DESC_GRUPO").left(35);
    e.DESC_MARCA = txt("DESC_MARCA").left(35);
    e.UNIDADE = txt("UNIDADE").left(3);
    e.Tamanho = txt("MEDIDAS");
    e.Cor = txt("COR");
    e.dt_ult_com = p.value(QStringLiteral("DT_ULT_COMP")).toDate();
    e.antatu = txt("ANTATU").left(10);
    return e;
}

// The spin box only proposes the quantity; the text confirmed in the question decides. A cancelled
// question, or text that is not a whole number, leaves the queue as it was.
void TfrmEtiquetasTela::AdicionarResultado(int linha)
{
    if (linha < 0 || linha >= static_cast<int>(resultados_.size())) return;
    const auto resp = pdv::ui::inputText(QStringLiteral("Quantidade"), QStringLiteral("Confirme a quantidade de etiquetas"),
                                         QString::number(edtQtdeEtq->value()), false, this);
    if (!resp) return;
    bool ok = false;
    const qlonglong n = resp->trimmed().toLongLong(&ok);
    if (!ok) {
        pdv::ui::showMessage(QStringLiteral("Quantidade invalida, digite uma quantidade valida."), pdv::ui::MsgKind::Warning,
                             this);
        return;
    }
    // The typed number is not bound by the spin box's limits, so the same range is applied again:
    // 0 becomes 1 and 12000 becomes 9999.
    const int qtd = static_cast<int>(std::clamp<qlonglong>(n, 1, 9999));
    const QVariantMap produto = resultados_[static_cast<size_t>(linha)];
    protegido([&] {
        adicionarNaFila(produto, qtd);
        mostrarFila();
    });
}

// The bounds are checked here because an override may erase without checking, as
// TfrmEtiquetasForts does.
void TfrmEtiquetasTela::ExcluirEtiqueta(int linha)
{
    if (linha < 0 || linha >= quantidadeFila()) return;
    protegido([&] {
        removerDaFila(linha);
        mostrarFila();
    });
}

void TfrmEtiquetasTela::LimparClick()
{
    protegido([&] {
        limparFila();
        mostrarFila();
    });
}

// Draws the whole queue again so that grid row i is queue position i, which ExcluirEtiqueta relies
// on. fila() returns a copy, so the drawing can't alter the queue.
void TfrmEtiquetasTela::mostrarFila()
{
    const std::vector<EtiquetaLayout> f = fila();
    gridEtiquetas->setRowCount(static_cast<int>(f.size()));
    const QIcon excluir = style()->standardIcon(QStyle::SP_DialogDiscardButton);
    for (int i = 0; i < static_cast<int>(f.size()); ++i) {
        QStringList valores{QString::number(f[i].CODIGO), f[i].CODBARRA, f[i].DESCRICAO, pdv::MoedaSimples(f[i].PR_VENDA)};
        // The icon takes column 0 and moves the values one to the right, so a form that sets
        // colunaExcluir_ must give the grid a matching extra column.
        if (colunaExcluir_) valores.prepend(QString());
        Linha(gridEtiquetas, i, valores);
        if (colunaExcluir_) {
            gridEtiquetas->item(i, 0)->setIcon(excluir);
            gridEtiquetas->item(i, 0)->setToolTip(QStringLiteral("Excluir"));
        }
    }
}

QString TfrmEtiquetasTela::fantasia() const
{
    if (!dados_.qryEmpresa.isOpen() || !dados_.qryEmpresa.hasField(QStringLiteral("FANTASIA"))) return {};
    return dados_.qryEmpresa.text(QStringLiteral("FANTASIA")).trimmed();
}

// DbError is caught first so that its own message() is shown; other standard exceptions show
// what(). The error ends here, so callers carry on as if f had returned.
void TfrmEtiquetasTela::protegido(const std::function<void()>& f)
{
    try {
        f();
    } catch (const pdv::db::DbError& e) {
        pdv::ui::showError(QStringLiteral("Falha: \r\n") + e.message(), this);
    } catch (const std::exception& e) {
        pdv::ui::showError(QStringLiteral("Falha: \r\n") + QString::fromUtf8(e.what()), this);
    }
}

// Sees the keys that the focused control did not take. Enter walks the form: from the search box
// to the results, where it queues the current row, and from the quantity to btnImprimir. Escape
// goes through close(), so the closing question is still asked.
void TfrmEtiquetasTela::keyPressEvent(QKeyEvent* e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (ctrl && e->key() == Qt::Key_P) {
        Imprimir();
        return;
    }
    switch (e->key()) {
    case Qt::Key_F2: ProximoTipoBusca(); return;
    case Qt::Key_F3: edtBusca->setFocus(); return;
    case Qt::Key_F4: edtQtdeEtq->setFocus(); return;
    case Qt::Key_Escape: close(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (gridBusca->hasFocus()) {
            AdicionarResultado(gridBusca->currentRow());
            return;
        }
        if (edtBusca->hasFocus()) {
            gridBusca->setFocus();
            return;
        }
        if (edtQtdeEtq->hasFocus()) {
            btnImprimir->setFocus();
            return;
        }
        if (auto* b = qobject_cast<QPushButton*>(focusWidget())) {
            b->click();
            return;
        }
        // Anything else: Enter does nothing.
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (edtBusca->hasFocus() && gridBusca->rowCount() > 0) {
            // Moves the selection in the results while the focus stays in the box. The clamp stops
            // at both ends: Up on row 0 stays on 0, and with no current row (-1) Down gives 0.
            const int r = std::clamp(gridBusca->currentRow() + (e->key() == Qt::Key_Up ? -1 : 1), 0,
                                     gridBusca->rowCount() - 1);
            gridBusca->selectRow(r);
            return;
        }
        break;
    default: break;
    }
    pdv::ui::Form::keyPressEvent(e);
}

void TfrmEtiquetasTela::closeEvent(QCloseEvent* e)
{
    const bool sair = pdv::ui::modal().message(pdv::ui::MsgKind::Confirmation, FromUtf8("A T E N Ç Ã O !"),
                                               QStringLiteral("Deseja Sair?"), pdv::ui::Buttons::YesNo,
                                               this) == pdv::ui::Answer::Yes;
    // Called after either answer, so an override must not assume that the form is going away.
    aoFechar();
    if (!sair) {
        e->ignore();
        return;
    }
    pdv::ui::Form::closeEvent(e);
}

}  // namespace pdv::backoffice
