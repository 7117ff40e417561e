/*
 * Runs the label form for the fixed sizes, with a second route to a thermal printer. On showing,
 * it moves the rows waiting in the shared queue, if one was given, into its own, and products
 * added by hand join them there. Imprimir builds a report from the size text and the column count,
 * then previews or prints it; btnZebraClick sends the same rows as an EPL2 stream to the chosen
 * port. Rows are deleted through an extra first column in the grid, which asks before removing.
 */
#include "backoffice/uEtiquetasForts.h"

#include "backoffice/uEtiquetasFila.h"
#include "core/Udados.h"
#include "platform/db/Database.h"
#include "platform/device/KitDevice.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/report/Relatorio.h"
#include "platform/ui/Modal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPrinterInfo>
#include <QLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

namespace pdv::backoffice {

TfrmEtiquetasForts::TfrmEtiquetasForts(pdv::core::TDados& dados, QWidget* parent, FilaEtiquetas* principal)
    : TfrmEtiquetasTela(dados, QStringLiteral("frmEtiquetasForts"),
                        {FromUtf8("Código EAN"), FromUtf8("Código Reduzido"), FromUtf8("Descrição")}, parent),
      principal_(principal)
{
    btnLimpar->setText(FromUtf8("Limpar Seleçao"));
    ComboBox1 = new QComboBox(painelOpcoes_);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->addItems({QStringLiteral("25x45"), QStringLiteral("25x40"), QStringLiteral("25x45 Lote"),
                         QStringLiteral("25x40 Gondola")});
    ComboBox1->setCurrentText(QStringLiteral("25x40"));
    qtcoluns = new QSpinBox(painelOpcoes_);
    qtcoluns->setObjectName(QStringLiteral("qtcoluns"));
    qtcoluns->setRange(1, 2);
    qtcoluns->setValue(2);
    qtcoluns->setToolTip(QStringLiteral("1 Coluna = Gondola"));
    ComboBox2 = new QComboBox(painelOpcoes_);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setEditable(true);
    ComboBox2->addItems({QStringLiteral("Lpt1:"), QStringLiteral("Lpt2:"), QStringLiteral("Lpt3:"), QStringLiteral("com1:"),
                         QStringLiteral("com2:"), QStringLiteral("com3:"), QStringLiteral("com4:"),
                         QStringLiteral("com5:")});
    cbImpressoras = new QComboBox(painelOpcoes_);
    cbImpressoras->setObjectName(QStringLiteral("cbImpressoras"));
    cbImpressoras->addItems(QPrinterInfo::availablePrinterNames());
    // findText gives -1 when the default printer is not in the list, and the first entry is then
    // taken. With no printers the list stays empty and currentText is empty too.
    cbImpressoras->setCurrentIndex(std::max(0, cbImpressoras->findText(QPrinterInfo::defaultPrinterName())));
    cbImpressoras->setMinimumContentsLength(16);
    cbImpressoras->setPlaceholderText(FromUtf8("Impressora padrão"));
    cbImpressoras->setToolTip(QStringLiteral("Impressora"));
    btnZebra = new QPushButton(QStringLiteral("Zebra Serial"), painelOpcoes_);
    btnZebra->setObjectName(QStringLiteral("btnZebra"));
    btnSair = new QPushButton(QStringLiteral("ESC - Sair"), painelOpcoes_);
    btnSair->setObjectName(QStringLiteral("btnSair"));
    // A dialog otherwise makes its push buttons auto-default, and Enter could then press one of
    // these two, sending labels or closing the form.
    for (QPushButton* b : {btnZebra, btnSair}) b->setAutoDefault(false);
    for (QWidget* w : std::initializer_list<QWidget*>{ComboBox1, qtcoluns, cbImpressoras, ComboBox2, btnZebra, btnSair})
        painelOpcoes_->layout()->addWidget(w);
    // LayoutEtiquetas knows the gondola size with one column only, so picking it sets the count.
    // Picking another size afterwards does not put the count back to 2.
    connect(ComboBox1, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        if (t == QStringLiteral("25x40 Gondola")) qtcoluns->setValue(1);
    });
    connect(btnZebra, &QPushButton::clicked, this, [this] { btnZebraClick(); });
    connect(btnSair, &QPushButton::clicked, this, [this] { close(); });
    // The delete icon is the grid's first column here.
    colunaExcluir_ = true;
    // The insertion moves the existing columns one place to the right, so the indexes used below
    // count the new column: 2 and 3 were 1 and 2 before.
    gridEtiquetas->insertColumn(0);
    gridEtiquetas->setHorizontalHeaderItem(0, new QTableWidgetItem(QString()));
    gridEtiquetas->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Interactive);
    gridEtiquetas->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    gridEtiquetas->setColumnWidth(0, 28);
    connect(gridEtiquetas, &QTableWidget::cellClicked, this, [this](int r, int c) {
        if (c == 0) ExcluirComPergunta(r);
    });
    // Key presses reach the focused grid before the form, so the form has to filter them there to
    // catch Ctrl+Delete.
    gridEtiquetas->installEventFilter(this);
}

bool TfrmEtiquetasForts::eventFilter(QObject* o, QEvent* e)
{
    // Ctrl+Delete on the queue is thrown away: rows leave the queue only
    // through the delete icon (which asks) or a double click.
    if (o == gridEtiquetas && e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        // Returning true ends the event here. Delete without Ctrl goes on to the base form's
        // filter.
        if (k->key() == Qt::Key_Delete && (k->modifiers() & Qt::ControlModifier)) return true;
    }
    return TfrmEtiquetasTela::eventFilter(o, e);
}

void TfrmEtiquetasForts::keyPressEvent(QKeyEvent* e)
{
    // Enter in the columns goes to the print button, as in the quantity;
    // it never reaches the dialog's default button.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && qtcoluns->hasFocus()) {
        btnImprimir->setFocus();
        return;
    }
    TfrmEtiquetasTela::keyPressEvent(e);
}

void TfrmEtiquetasForts::showEvent(QShowEvent* e)
{
    TfrmEtiquetasTela::showEvent(e);
    FormShow();
}

// Runs on each show. The shared queue is emptied once taken, so showing the form again does not
// add the same rows twice.
void TfrmEtiquetasForts::FormShow()
{
    if (principal_) tomarFila(*principal_);
    mostrarFila();
}

// Copies each waiting row and completes it from the database, because the purchase date and antatu
// are not part of EtiquetaFila. The rows go after those already in the form's queue.
void TfrmEtiquetasForts::tomarFila(FilaEtiquetas& principal)
{
    protegido([&] {
        for (const EtiquetaFila& f : principal) {
            EtiquetaLayout e;
            e.CODIGO = f.CODIGO;
            e.CODBARRA = f.CODBARRA;
            e.DESCRICAO = f.DESCRICAO;
            e.PR_VENDA = f.PR_VENDA;
            e.PRECO_ATACADO = f.PRECO_ATACADO;
            e.REFERENCIA = f.REFERENCIA;
            e.APLICACAO = f.APLICACAO;
            e.DESC_GRUPO = f.DESC_GRUPO;
            e.DESC_MARCA = f.DESC_MARCA;
            e.UNIDADE = f.UNIDADE;
            e.COLECAO = f.COLECAO;
            const QVariantMap p{{QStringLiteral("c"), f.CODIGO}};
            // A product without a purchase date gives an invalid QDate, which both label routes
            // print as empty text.
            e.dt_ult_com = dados_.Conexao.scalar(QStringLiteral("select DT_ULT_COMP from PRODUTO where CODIGO = :c"), p).toDate();
            // Cut to ten characters to keep the label line short.
            e.antatu = dados_.Conexao.scalar(QStringLiteral("select ANTATU from PRODUTO where CODIGO = :c"), p).toString().left(10);
            cdsProduto.push_back(std::move(e));
        }
    });
    principal.clear();
}

void TfrmEtiquetasForts::adicionarNaFila(const QVariantMap& produto, int quantidade)
{
    EtiquetaLayout e = DoProduto(produto);
    // The collection is cleared for products added by hand, while the other fields from DoProduto
    // stay, among them the size, colour and date these layouts can print.
    e.COLECAO.clear();
    cdsProduto.insert(cdsProduto.end(), static_cast<size_t>(quantidade), e);
}

void TfrmEtiquetasForts::ExcluirComPergunta(int linha)
{
    // The row comes from a click in the grid, so it is checked against the queue before the
    // question is asked.
    if (linha < 0 || linha >= quantidadeFila()) return;
    if (pdv::ui::confirm(QStringLiteral("Tem certeza que Excluir Item ?"), this)) ExcluirEtiqueta(linha);
}

void TfrmEtiquetasForts::Imprimir()
{
    if (cdsProduto.empty()) {
        pdv::ui::showMessage(QStringLiteral("Nenhuma etiqueta na lista para imprimir."), pdv::ui::MsgKind::Warning, this);
        return;
    }
    protegido([this] {
        const QString tamanho = ComboBox1->currentText();
        if (tamanho == QStringLiteral("25x45 Lote")) {
            const auto v = pdv::ui::inputText(QStringLiteral("Validade"), QStringLiteral("Informe a Data Validade do Lote:"),
                                              {}, false, this);
            // One expiry text goes to every queued label, cut to 15 characters. It is asked for at
            // each printing, and cancelling blanks whatever an earlier printing stored.
            for (EtiquetaLayout& e : cdsProduto) e.Validade = v.value_or(QString()).left(15);
        }
        const auto r = LayoutEtiquetas(cdsProduto, tamanho, qtcoluns->value(), fantasia());
        // A combination with no layout, such as an unknown size typed in with two columns, ends
        // here without printing.
        if (!r) return;
        const pdv::report::Documento doc = r->compor();
        pdv::report::Impressao imp;
        imp.impressora = cbImpressoras->currentText();  // empty: the system's current printer
        imp.nomeTrabalho = QStringLiteral("Etiquetas");
        imp.configurar = configurarImpressora;
        if (chkVisualizar->isChecked()) pdv::report::Visualizar(doc, imp);
        else pdv::report::Imprimir(doc, imp);
    });
}

// Takes the port from ComboBox2 and ignores the size, the column count, the printer list and the
// preview box: the EPL2 stream has its own layout, two labels across.
void TfrmEtiquetasForts::btnZebraClick()
{
    if (cdsProduto.empty()) {
        pdv::ui::showMessage(QStringLiteral("Nenhuma etiqueta na lista para imprimir."), pdv::ui::MsgKind::Warning, this);
        return;
    }
    protegido([this] {
        // The whole stream is built before the port is opened. The success message comes after
        // EnviarEPL2 returns, so a refused port, which throws, does not reach it.
        EnviarEPL2(GerarEPL2(cdsProduto, fantasia()), ComboBox2->currentText());
        pdv::ui::modal().message(pdv::ui::MsgKind::Information, FromUtf8("Informação"), QStringLiteral("Etiquetas Geradas!"),
                                 pdv::ui::Buttons::Ok, this);
    });
}

}  // namespace pdv::backoffice
