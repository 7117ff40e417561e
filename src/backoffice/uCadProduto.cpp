/*
 * Runs the product register: it builds the screen, ties controls to columns of the product row,
 * applies price, barcode and tax rules as fields are left, and saves the row with its dependent
 * records. A typed value goes through daTela into qryProdutos, the field's rule may then change
 * other columns, and paraTela repaints the controls from the row. Opening the row fires
 * abrirSatelites, which rereads the dependent lists by the product's code. Saving goes through the
 * checks of cxGravarClick to postarProduto, where the beforePost hook settles the final code.
 * Grade, composition and price-table rows are written straight to the database, so adding one is
 * refused while the product is still being inserted.
 */
#include "backoffice/uCadProduto.h"
#include "backoffice/Marcas.h"
#include "backoffice/uEscolhaImagem.h"
#include "backoffice/uServicosProduto.h"

#include "backoffice/umovmanual.h"

#include "backoffice/uCadProduto.Codigos.h"
#include "backoffice/uCadPessoa.h"
#include "backoffice/uCadastroSimples.h"
#include "backoffice/uEtiquetasFast.h"
#include "backoffice/uEtiquetasFila.h"
#include "backoffice/uEtiquetasForts.h"
#include "backoffice/uProdutoCardex.h"
#include "backoffice/uTabelaIcms.h"
#include "backoffice/ugradeauto.h"
#include "core/Udados.Precos.h"
#include "core/Udados.h"
#include "core/uAvisaCx.h"
#include "core/schema/Schema.h"
#include "platform/db/Query.h"
#include "platform/db/Retentativa.h"
#include "platform/db/Transaction.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/GradeDataset.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Rolagem.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QStyle>
#include <QTimer>
#include <QSqlError>
#include "platform/db/Cursor.h"
#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QMenu>
#include <QAction>
#include <QStyledItemDelegate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QColor>
#include <QTableView>
#include <QToolButton>
#include <QIntValidator>
#include <QVBoxLayout>

namespace pdv::backoffice {

using pdv::FromUtf8;
using pdv::db::Dataset;

namespace {

// A lookup list (shown text, key as Qt::UserRole) filled in one step: a
// combo box with thousands of NCM codes or groups opens without inserting
// its rows one by one.
class ListaChave : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // Both lists must have the same length, because data() uses the row of the text to index the
    // key. They are replaced between the two reset calls, so the view never sees texts of one
    // filling with keys of another.
    void definir(QStringList textos, QVariantList chaves)
    {
        beginResetModel();
        textos_ = std::move(textos);
        chaves_ = std::move(chaves);
        endResetModel();
    }
    // The list is flat: an item has no children, so a valid parent answers zero rows.
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : int(textos_.size()); }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (!i.isValid() || i.row() >= textos_.size()) return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole) return textos_[i.row()];
        // Qt::UserRole is the role QComboBox::currentData and findData use when none is given,
        // which is why the rest of the register can treat this model like ordinary combo items
        // with data.
        if (role == Qt::UserRole) return chaves_[i.row()];
        return {};
    }
    const QStringList& textos() const { return textos_; }
    const QVariantList& chaves() const { return chaves_; }

private:
    QStringList textos_;
    QVariantList chaves_;
};

// A list of thousands of rows (groups, NCM codes) read when the operator
// reaches it (focus or popup), not each time the register opens; until
// then it holds the row's own entry only.
class ListaSobDemanda : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Fills the list when it is first needed. carregarListas sets it again each time it runs, and
    // while it is empty garantir does nothing, so the list can be shown before then.
    std::function<void()> carregar;
    // Read by paraTela as well: while it is false the screen puts only the row's own entry into
    // the list, and once it is true the full list is left alone.
    bool carregada = false;
    void garantir()
    {
        if (carregada || !carregar) return;
        // Raised before the load, so a focus or popup event that arrives while the list is being
        // filled cannot start a second read.
        carregada = true;
        carregar();
    }
    void showPopup() override
    {
        // The rows must be in the model before the base class measures and opens the popup,
        // otherwise it would open with the single entry of the row.
        garantir();
        QComboBox::showPopup();
    }

protected:
    void focusInEvent(QFocusEvent* e) override
    {
        // Loading on focus also serves the keyboard: typing a letter to search the closed combo
        // needs the complete list.
        garantir();
        QComboBox::focusInEvent(e);
    }
};

void encherLista(QComboBox* cb, QStringList textos, QVariantList chaves)
{
    // A combo starts with Qt's own item model. It is exchanged once for a ListaChave, owned by the
    // combo, and later fillings reuse it.
    auto* m = dynamic_cast<ListaChave*>(cb->model());
    if (!m) {
        m = new ListaChave(cb);
        cb->setModel(m);
    }
    // Only the combo's own signals are held back, so refilling does not look like a choice; the
    // model still tells the view to rebuild. The refill does not keep the chosen row, so the
    // caller has to select it again.
    const QSignalBlocker b(cb);
    m->definir(std::move(textos), std::move(chaves));
}

// The grade grid: its first column is the delete icon; the others are
// edited in place, each cell written to its row as soon as it is left.
// A written value is shown as stored until the rows are read again.
class ModeloGrade : public pdv::ui::GradeDataset {
public:
    using GradeDataset::GradeDataset;
    // Writes one cell; returns the value to show, or nothing when refused.
    std::function<std::optional<QString>(int linha, const QString& campo, const QString& texto)> gravar;
    // The kept values are found by row and column, not by the record's key, so they must be
    // dropped whenever the rows are read again. Otherwise a value typed in one row would appear
    // over whichever record now stands there.
    void limparAlterados() { alterados_.clear(); }
    Qt::ItemFlags flags(const QModelIndex& i) const override
    {
        Qt::ItemFlags f = GradeDataset::flags(i);
        // The icon column is never editable, and no cell is until gravar has been set, so an edit
        // cannot be accepted with nowhere to store it.
        if (i.isValid() && i.column() > 0 && gravar) f |= Qt::ItemIsEditable;
        return f;
    }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (!i.isValid()) return {};
        if (i.column() == 0) {
            if (role == Qt::DecorationRole) return QApplication::style()->standardIcon(QStyle::SP_TrashIcon);
            if (role == Qt::ToolTipRole) return QStringLiteral("Excluir");
            // The icon column has no field of its own: its text is empty, and roles such as
            // colours still come from the base model.
            return role == Qt::DisplayRole ? QVariant(QString()) : GradeDataset::data(i, role);
        }
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            // A value written since the last read hides the one in the copied rows, for display
            // and for editing alike. Reopening an editor therefore starts from what was stored,
            // not from the older copy.
            const auto it = alterados_.constFind(chave(i));
            if (it != alterados_.constEnd()) return *it;
            if (role == Qt::EditRole) return texto(i.row(), i.column());
        }
        return GradeDataset::data(i, role);
    }
    bool setData(const QModelIndex& i, const QVariant& v, int role) override
    {
        if (role != Qt::EditRole || !gravar || i.column() <= 0) return false;
        // An editor closed without a change ends here, so walking through the grid with Enter
        // writes nothing to the database.
        if (v.toString() == data(i, Qt::EditRole).toString()) return true;
        // The value kept is the one gravar returns, not the one typed: it may have been rounded,
        // cut or replaced, as when a blank barcode becomes a generated one. No value means
        // refusal, and the cell goes on showing the old text.
        const auto mostrado = gravar(i.row(), colunas()[size_t(i.column())].campo, v.toString());
        if (!mostrado) return false;
        alterados_.insert(chave(i), *mostrado);
        emit dataChanged(i, i);
        return true;
    }

private:
    // The row takes the high bits and the column the low sixteen, so row 2, column 3 gives 2 *
    // 65536 + 3 = 131075. Keys stay distinct as long as there are fewer than 65536 columns.
    static qint64 chave(const QModelIndex& i) { return (qint64(i.row()) << 16) | i.column(); }
    QHash<qint64, QString> alterados_;
};

// Editors of the grade grid: Enter writes the cell and opens the next one
// (the delete column skipped); letters typed in the description are upper
// case.
class EditorGrade : public QStyledItemDelegate {
public:
    // The delegate needs the view itself, because moving to the next cell and opening its editor
    // are done on the grid and not on the model.
    EditorGrade(QTableView* grade, QObject* pai) : QStyledItemDelegate(pai), grade_(grade) {}
    QWidget* createEditor(QWidget* pai, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        auto* e = new QLineEdit(pai);
        e->setFrame(false);
        // The cast holds because the grid is given a ModeloGrade directly. With a proxy model in
        // between, i.model() would be another type and this line would have to change.
        const QString campo = static_cast<const ModeloGrade*>(i.model())->colunas()[size_t(i.column())].campo;
        // These limits equal the cuts AlteraGrade makes on the same four columns, so the operator
        // cannot type text that would be shortened on storing. Change both together. The numeric
        // columns have no limit here.
        static const QHash<QString, int> larguras = {{QStringLiteral("DESCRICAO"), 40}, {QStringLiteral("COR"), 70},
                                                     {QStringLiteral("TAMANHO"), 15}, {QStringLiteral("CODBARRAS"), 13}};
        if (larguras.contains(campo)) e->setMaxLength(larguras.value(campo));
        if (campo == QLatin1String("DESCRICAO"))
            pdv::ui::maiusculasAoDigitar(e);
        (void)o;
        return e;
    }
    // Gives the cell to the right or, from the last column, column 1 of the next row. With eight
    // columns, (0, 7) leads to (1, 1), so the icon column is never entered. The last cell of the
    // last row gives an invalid index, which callers take as the end.
    static QModelIndex proxima(const QModelIndex& i)
    {
        const QAbstractItemModel* m = i.model();
        if (i.column() + 1 < m->columnCount()) return m->index(i.row(), std::max(1, i.column() + 1));
        return i.row() + 1 < m->rowCount() ? m->index(i.row() + 1, 1) : QModelIndex();
    }

protected:
    bool eventFilter(QObject* o, QEvent* ev) override
    {
        auto* e = qobject_cast<QLineEdit*>(o);
        if (e && ev->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(ev)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                // The position is taken before the editor is closed, so the next cell is counted
                // from the one being edited even if closing moves the selection.
                const QModelIndex atual = grade_->currentIndex();
                emit commitData(e);
                // NoHint keeps the view from choosing a next cell itself; the move is made below
                // by proxima. The commit comes first, because a closed editor has no text left to
                // store.
                emit closeEditor(e, QAbstractItemDelegate::NoHint);
                const QModelIndex seguinte = proxima(atual);
                if (seguinte.isValid()) {
                    grade_->setCurrentIndex(seguinte);
                    grade_->edit(seguinte);
                }
                // The key is consumed, so the base delegate does not commit a second time and the
                // form does not treat Enter as Tab.
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(o, ev);
    }

private:
    QTableView* grade_;
};

// Stored in CODBARRA when a product has no barcode. Many products carry this same text, so the
// duplicate checks in cxGravarClick must skip it.
const QString kSemGtin = QStringLiteral("SEM GTIN");

// c + c * percentual / 100, rounded half away from zero to two decimals in
// one step (no intermediate rounding).
Currency maisPercentual(Currency c, Currency percentual)
{
    // Computes c * (100 + percentual) / 100 on the raw integers; 128 bits are used because the
    // product of two scaled values can pass 64. The divisor below removes the percentage's scale
    // and brings the result to cents. 9,99 with 12,5% is 11,23875 and becomes 11,24.
    const __int128 num = __int128(c.raw()) * (__int128(100) * Currency::kScale + percentual.raw());
    return Currency::cents(pdv::divRound(num, __int128(100) * Currency::kScale * 100, Rounding::HalfAwayFromZero));
}

std::optional<Currency> numero(const QString& texto)
{
    const QString t = texto.trimmed();
    // A blank text is a valid zero, while text that cannot be read gives no value. Callers have to
    // tell the two apart: clearing a price stores 0, and only unreadable text is reported.
    if (t.isEmpty()) return Currency();
    return Currency::parseBr(t.toStdString());
}

}  // namespace

// Only prepares the queries; none is opened here. The caller chooses the product by the id
// parameter or appends a row, and the dataset hooks set at the end of the constructor do the rest
// when that happens. The reference list is keyed by the product's reference and not by its code.
TFrmCadProduto::TFrmCadProduto(pdv::core::TDados& dados, QWidget* parent, ServicosRetaguarda servicos)
    : Form(parent, QStringLiteral("FrmCadProduto")),
      qryProdutos(dados.Conexao, QStringLiteral("PRODUTO"),
                  // The group's key includes the company: without it a group code
                  // used by two companies would give the product twice.
                  QStringLiteral("select p.*, g.descricao grupo_sl, m.descricao desc_marca from produto p "
                                 "left join grupo g on p.grupo=g.codigo and g.empresa=p.empresa "
                                 "left join marca m on p.fk_marca=m.codigo where p.codigo=:id")),
      qryComposicao(dados.Conexao, QStringLiteral("PRODUTO_COMPOSICAO"),
                    QStringLiteral("select c.*, p.DESCRICAO DESC_PRODUTO, p.PR_CUSTO CUSTO_PRODUTO, p.PR_VENDA VENDA_PRODUTO "
                                   "from PRODUTO_COMPOSICAO c left join PRODUTO p on p.CODIGO = c.ID_PRODUTO "
                                   "where c.FK_PRODUTO = :id order by c.CODIGO")),
      qryGrade(dados.Conexao, QStringLiteral("PRODUTO_GRADE"),
               QStringLiteral("select * from PRODUTO_GRADE where FK_PRODUTO = :id order by DESCRICAO, COR, TAMANHO, CODIGO")),
      qryTabPreco(dados.Conexao, QStringLiteral("TABELA_PRECO_PROD_DETALHE"),
                  QStringLiteral("select d.*, m.DESCRICAO DESC_TABELA from TABELA_PRECO_PROD_DETALHE d "
                                 "left join TABELA_PRECO_PROD_MASTER m on m.CODIGO = d.FK_TAB_PRECO "
                                 "where d.FK_PRODUTO = :id order by d.CODIGO")),
      qryUltimosPrecos(dados.Conexao, QStringLiteral("PROD_ULTIMOS_PRECOS"),
                       QStringLiteral("select * from PROD_ULTIMOS_PRECOS where FKPRODUTO = :id order by CODIGO")),
      qryReferencias(dados.Conexao, QStringLiteral("PRODUTO"),
                     QStringLiteral("select CODIGO, DESCRICAO, REFERENCIA, COR, MEDIDAS, FOTO, PR_CUSTO, PR_VENDA, QTD_ATUAL "
                                    "from PRODUTO where ATIVO = 'S' and REFERENCIA = :ref "
                                    "order by DESCRICAO, REFERENCIA, COR, MEDIDAS")),
      dados_(dados), servicos_(std::move(servicos))
{
    // The register takes today's date from this function, so a caller can put another clock in its
    // place. New records and stock adjustments call it without a test, so it must not be left
    // empty.
    hoje = [] { return QDate::currentDate(); };
    setWindowTitle(QStringLiteral("Cadastro de Produtos"));
    setEnterAsTab(true);
    // Until a caller sets a code, opening the query asks for product -1.
    qryProdutos.setParam(QStringLiteral("id"), -1);
    // The screen is built before the hooks are set, because afterOpen goes on to fill grids and
    // labels that criarTela creates.
    criarTela();
    ligarEventos();
    connect(this, &QDialog::finished, this, [this] {
        // Every way of closing the dialog ends here, so a pending edit is always dropped. After a
        // successful save the row is no longer in edit and this block does nothing.
        if (editando()) {
            // Removes grade rows stored under the code of a product that is being abandoned. It
            // must precede cancel, because codigo() reads the row that cancel throws away.
            if (qryProdutos.inserting()) ExcluiGrade();
            qryProdutos.cancel();
        }
        // The caller reads codigoGravado_ to learn which product was saved; 0 tells it that
        // nothing was.
        if (!salvou_) codigoGravado_ = 0;
    });
}

TFrmCadProduto::~TFrmCadProduto() = default;

// Zero stands for no open row. While a product is being inserted this is only the number drawn for
// display, which antesDePostar may still replace.
int TFrmCadProduto::codigo() const { return qryProdutos.isOpen() ? qryProdutos.value(QStringLiteral("CODIGO")).toInt() : 0; }

// The guard before writes to the row in the handlers below. In read-only mode bloqueiaEdicao
// cancels the edit, which makes those handlers do nothing.
bool TFrmCadProduto::editando() const { return qryProdutos.editingOrInserting(); }

Currency TFrmCadProduto::valorEmpresa(const char* coluna) const
{
    const QString c = QString::fromLatin1(coluna);
    // A missing column counts as zero, so an optional company setting behaves as if it were turned
    // off.
    if (!dados_.qryEmpresa.isOpen() || !dados_.qryEmpresa.hasField(c)) return {};
    return dados_.qryEmpresa.currency(c);
}

// ---- screen ---------------------------------------------------------------

QLineEdit* TFrmCadProduto::edit(const char* nome, const QString& campo, Vinculo::Tipo tipo, int dec)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(nome));
    // The binding drives everything else: paraTela fills the control from the column, daTela
    // writes it back, and the loop at the end of criarTela connects the signals. A field created
    // after that loop would be shown but never stored when left.
    vinculos_.insert(e, {e, campo, tipo, dec});
    ordem_ << e;
    // Only free text is turned to upper case while typing; numbers, whole numbers and dates are
    // left to their own parsing in daTela.
    if (tipo == Vinculo::Texto)
        pdv::ui::maiusculasAoDigitar(e);
    return e;
}

QCheckBox* TFrmCadProduto::check(const char* nome, const QString& rotulo, const QString& campo)
{
    auto* c = new QCheckBox(rotulo, this);
    c->setObjectName(QString::fromLatin1(nome));
    // Such a box holds a column with two text values: paraTela ticks it when the text equals S,
    // and any other content, null included, shows unticked. Columns kept as numbers need a box
    // connected by hand.
    vinculos_.insert(c, {c, campo, Vinculo::Flag});
    ordem_ << c;
    return c;
}

QComboBox* TFrmCadProduto::listaDoCodigo(const char* nome, QLineEdit* codigo)
{
    auto* cb = new QComboBox(this);
    cb->setObjectName(QString::fromLatin1(nome));
    cb->setMinimumWidth(220);
    // Kept apart from vinculos_, because the code field beside the combo is what is bound to the
    // column. The list only offers another way to fill that field, and paraTela points it at the
    // entry matching the code.
    listasDeCodigo_.insert(cb, codigo);
    // activated is emitted for the operator's choices only, so paraTela can move the current row
    // without writing back to the product.
    connect(cb, &QComboBox::activated, this, [this, cb, codigo] {
        // The blank first entry carries no key and is ignored: picking it does not erase the code,
        // which is cleared in its own field.
        if (!editando() || !cb->currentData().isValid()) return;
        qryProdutos.setValue(vinculos_.value(codigo).campo, cb->currentData());
        paraTela();
    });
    return cb;
}

void TFrmCadProduto::criarTela()
{
    const auto botaoAjuda = [this](const QString& icone) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("imgAjuda_") + icone);
        // The style's information icon, with the help text on hover too;
        // the letter stays for a style without icons.
        b->setText(QStringLiteral("i"));
        b->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
        b->setIconSize(QSize(16, 16));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        for (const auto& [chave, texto] : ajudas())
            if (chave == icone) b->setToolTip(texto);
        b->setAutoRaise(true);
        // The same key finds the tooltip and the message text in ajudas(), so a new button needs
        // an entry there; without one it shows no tip and its click does nothing.
        connect(b, &QToolButton::clicked, this, [this, icone] { MostraAjuda(icone); });
        return b;
    };
    resize(1000, 680);
    // Fields and tabs scroll on a small screen; the command bar stays below.
    auto* root = pdv::ui::paginaRolavel(*this);
    auto* geral = new QGridLayout;
    auto rot = [this](const char* t) { return new QLabel(FromUtf8(t), this); };
    lblCodigo = new QLabel(this);
    lblCodigo->setObjectName(QStringLiteral("lblCodigo"));
    Dtcadastro = new QLabel(this);
    Dtcadastro->setObjectName(QStringLiteral("Dtcadastro"));
    edtDescricao = edit("edtDescricao", QStringLiteral("DESCRICAO"));
    edtDescricao->setMaxLength(100);
    edtDescricao->setToolTip(QStringLiteral("Para Cadastrar Vale Presente use: *GIFT-CARD*"));
    cbTipo = new QComboBox(this);
    cbTipo->setObjectName(QStringLiteral("cbTipo"));
    // Each text is both shown and stored, trailing space included, so changing one leaves existing
    // products without a matching entry. The default type given to new records must also equal the
    // first text exactly.
    for (const char* t : {"00-MERCADORIA PARA REVENDA", "01-MATÉRIA PRIMA ", "02-EMBALAGEM", "03-PRODUTO EM PROCESSO",
                          "04-PRODUTO ACABADO", "05-SUBPRODUTO", "06-PRODUTO INTERMEDIÁRIO", "07-MATERIAL DE USO/CONSUMO",
                          "08-ATIVO IMOBILIZADO", "09-SERVIÇOS", "10-OUTROS INSUMOS", "99-OUTROS"})
        cbTipo->addItem(FromUtf8(t), FromUtf8(t));
    vinculos_.insert(cbTipo, {cbTipo, QStringLiteral("TIPO"), Vinculo::Lista});
    edtCodBarra = edit("edtCodBarra", QStringLiteral("CODBARRA"));
    edtCodBarra->setMaxLength(13);
    edtCodBarraAtacado = edit("edtCodBarraAtacado", QStringLiteral("COD_BARRA_ATACADO"));
    edtCodBarraAtacado->setMaxLength(13);
    edtReferencia = edit("edtReferencia", QStringLiteral("REFERENCIA"));
    edtReferencia->setMaxLength(20);
    edtMedidas = edit("edtMedidas", QStringLiteral("MEDIDAS"));
    edtCor = edit("edtCor", QStringLiteral("COR"));
    // carregarListas and paraTela cast this combo to ListaSobDemanda without checking, so it has
    // to keep that type; the same goes for cbNCM.
    cbGrupo = new ListaSobDemanda(this);
    cbGrupo->setObjectName(QStringLiteral("cbGrupo"));
    vinculos_.insert(cbGrupo, {cbGrupo, QStringLiteral("GRUPO"), Vinculo::Lista});
    cbMarca = new QComboBox(this);
    cbMarca->setObjectName(QStringLiteral("cbMarca"));
    vinculos_.insert(cbMarca, {cbMarca, QStringLiteral("FK_MARCA"), Vinculo::Lista});
    cbUnidade = new QComboBox(this);
    cbUnidade->setObjectName(QStringLiteral("cbUnidade"));
    vinculos_.insert(cbUnidade, {cbUnidade, QStringLiteral("UNIDADE"), Vinculo::Lista});
    btnGrupo = new QPushButton(QStringLiteral("..."), this);
    btnGrupo->setObjectName(QStringLiteral("btnGrupo"));
    btnMarca = new QPushButton(QStringLiteral("..."), this);
    btnMarca->setObjectName(QStringLiteral("btnMarca"));
    btnUnidade = new QPushButton(QStringLiteral("..."), this);
    btnUnidade->setObjectName(QStringLiteral("btnUnidade"));
    btnPrincipio = new QPushButton(QStringLiteral("..."), this);
    btnPrincipio->setObjectName(QStringLiteral("btnPrincipio"));
    btnFornecedor = new QPushButton(QStringLiteral("+"), this);
    btnFornecedor->setObjectName(QStringLiteral("btnFornecedor"));
    btnGTIN = new QPushButton(QStringLiteral("GTIN"), this);
    btnGTIN->setObjectName(QStringLiteral("btnGTIN"));
    btnNCM = new QPushButton(QStringLiteral("NCM"), this);
    btnNCM->setObjectName(QStringLiteral("btnNCM"));
    edtCustoMedio = edit("edtCustoMedio", QStringLiteral("CUSTO_MEDIO"), Vinculo::Numero);
    edtPrCusto = edit("edtPrCusto", QStringLiteral("PR_CUSTO"), Vinculo::Numero);
    // Leaving the field stores the shown text and prices again, so the display needs four
    // decimals. With cost 300 and price 1000 the margin 233,3333 leads back to 1000,00, while
    // 233,33 would give 999,99.
    edtMargem = edit("edtMargem", QStringLiteral("MARGEM"), Vinculo::Numero, 4);
    edtPrVenda = edit("edtPrVenda", QStringLiteral("PR_VENDA"), Vinculo::Numero);
    DBEdit24 = edit("DBEdit24", QStringLiteral("ESTOQUE_INICIAL"), Vinculo::Numero, 3);
    edtQtdMin = edit("edtQtdMin", QStringLiteral("QTD_MIN"), Vinculo::Numero, 3);
    edtQtdAtual = edit("edtQtdAtual", QStringLiteral("QTD_ATUAL"), Vinculo::Numero, 3);
    // daTela also skips read-only fields, so the stock balance is never taken from the text of
    // this box.
    edtQtdAtual->setReadOnly(true);
    edtQtdAtual->setToolTip(QStringLiteral("Editavel Somente por lançamento"));
    edtComissao = edit("edtComissao", QStringLiteral("COMISSAO"), Vinculo::Numero);
    edtPesoL = edit("edtPesoL", QStringLiteral("PESO_L"), Vinculo::Numero, 3);
    edtPesoB = edit("edtPesoB", QStringLiteral("PESO_B"), Vinculo::Numero, 3);
    const auto lista = [this](const char* nome, const char* campo) {
        auto* cb = new QComboBox(this);
        cb->setObjectName(QString::fromLatin1(nome));
        vinculos_.insert(cb, {cb, QString::fromLatin1(campo), Vinculo::Lista});
        return cb;
    };
    // The touch screen's position: the letters without W, then 1 to 100.
    cbOrdemTouch = lista("cbOrdemTouch", "ORDEM_TOUCH");
    // The empty entry has a null key, so choosing it stores null and removes the product's
    // position. Letters and numbers alike are kept as text keys; paraTela compares as text when
    // the first search fails.
    cbOrdemTouch->addItem(QString(), QVariant());
    for (char l = 'A'; l <= 'Z'; ++l)
        if (l != 'W') cbOrdemTouch->addItem(QString(QLatin1Char(l)), QString(QLatin1Char(l)));
    for (int n = 1; n <= 100; ++n) cbOrdemTouch->addItem(QString::number(n), QString::number(n));
    cbUltForn = lista("cbUltForn", "ULTFORN");
    cbUltForn->setMinimumWidth(200);
    cbEmpresa = lista("cbEmpresa", "EMPRESA");

    // Each ++l starts a new row of the layout and the calls after it reuse that number. Moving a
    // line of this block across a ++l moves its widget to another row.
    int l = 0;
    geral->addWidget(rot("Código"), l, 0);
    auto* codigoAjuda = new QHBoxLayout;
    codigoAjuda->addWidget(lblCodigo);
    codigoAjuda->addWidget(botaoAjuda(QStringLiteral("codigo")));
    codigoAjuda->addWidget(Dtcadastro);
    codigoAjuda->addWidget(botaoAjuda(QStringLiteral("cadastro")));
    codigoAjuda->addStretch();
    geral->addLayout(codigoAjuda, l, 1, 1, 2);
    geral->addWidget(rot("Descrição"), ++l, 0);
    geral->addWidget(edtDescricao, l, 1, 1, 3);
    geral->addWidget(rot("Tipo"), l, 4);
    geral->addWidget(cbTipo, l, 5);
    geral->addWidget(rot("Código de Barras"), ++l, 0);
    geral->addWidget(edtCodBarra, l, 1);
    geral->addWidget(btnGTIN, l, 2);
    geral->addWidget(rot("Cód. Barras (Caixa)"), l, 3);
    geral->addWidget(edtCodBarraAtacado, l, 4);
    geral->addWidget(rot("Referência"), ++l, 0);
    geral->addWidget(edtReferencia, l, 1);
    geral->addWidget(rot("Tamanho/Medida"), l, 2);
    geral->addWidget(edtMedidas, l, 3);
    geral->addWidget(rot("Cor"), l, 4);
    geral->addWidget(edtCor, l, 5);
    geral->addWidget(rot("Grupo"), ++l, 0);
    geral->addWidget(cbGrupo, l, 1);
    geral->addWidget(btnGrupo, l, 2);
    geral->addWidget(rot("Marca"), l, 3);
    geral->addWidget(cbMarca, l, 4);
    geral->addWidget(btnMarca, l, 5);
    geral->addWidget(rot("Unidade"), ++l, 0);
    geral->addWidget(cbUnidade, l, 1);
    geral->addWidget(btnUnidade, l, 2);
    geral->addWidget(rot("Ultimo Fornecedor"), l, 3);
    geral->addWidget(cbUltForn, l, 4);
    geral->addWidget(btnFornecedor, l, 5);
    geral->addWidget(rot("Custo Médio"), ++l, 0);
    geral->addWidget(edtCustoMedio, l, 1);
    geral->addWidget(rot("Preço Custo"), l, 2);
    geral->addWidget(edtPrCusto, l, 3);
    geral->addWidget(rot("% Lucro"), l, 4);
    geral->addWidget(edtMargem, l, 5);
    geral->addWidget(rot("Preço Venda"), ++l, 0);
    geral->addWidget(edtPrVenda, l, 1);
    geral->addWidget(rot("Inicial"), l, 2);
    geral->addWidget(DBEdit24, l, 3);
    geral->addWidget(rot("Minímo"), l, 4);
    geral->addWidget(edtQtdMin, l, 5);
    geral->addWidget(rot("Atual"), ++l, 0);
    geral->addWidget(edtQtdAtual, l, 1);
    geral->addWidget(rot("Percen % "), l, 2);
    geral->addWidget(edtComissao, l, 3);
    geral->addWidget(rot("Ordem Touch"), l, 4);
    geral->addWidget(cbOrdemTouch, l, 5);
    geral->addWidget(rot("Peso Líquido"), ++l, 0);
    geral->addWidget(edtPesoL, l, 1);
    geral->addWidget(rot("Peso Bruto"), l, 2);
    geral->addWidget(edtPesoB, l, 3);
    geral->addWidget(rot("Empresa"), l, 4);
    geral->addWidget(cbEmpresa, l, 5);
    root->addLayout(geral);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Parametros
    auto* par = new QWidget(PageControl1);
    auto* pl = new QGridLayout(par);
    chkAtivo = check("chkAtivo", QStringLiteral("Ativo"), QStringLiteral("ATIVO"));
    chkPagaComissao = check("chkPagaComissao", FromUtf8("Paga Comissão"), QStringLiteral("PAGA_COMISSAO"));
    chkEfiscal = check("chkEfiscal", QStringLiteral("Permite Venda"), QStringLiteral("EFISCAL"));
    chkPrecoVariavel = check("chkPrecoVariavel", FromUtf8("Preço Variavel"), QStringLiteral("PRECO_VARIAVEL"));
    chkServico = check("chkServico", FromUtf8("Serviço"), QStringLiteral("SERVICO"));
    // Bound like the other boxes; the misspelled column name is part of the binding and must equal
    // the field name in the row.
    chkRestaurante = check("chkRestaurante", QStringLiteral("Mostrar no App"), QStringLiteral("RESTAUTANTE"));
    chkUsaImei = check("chkUsaImei", QStringLiteral("Usar na IMEI"), QStringLiteral("USA_IMEI"));
    chkInternet = check("chkInternet", QStringLiteral("Integrar e-commerce"), QStringLiteral("INTERNET"));
    chkImpCoz = check("chkImpCoz", QStringLiteral("Pedir na Cozinha"), QStringLiteral("IMPCOZ"));
    DBCheckBox_Composicao = check("DBCheckBox_Composicao", FromUtf8("Composição"), QStringLiteral("COMPOSICAO"));
    DBCheckBox_GradeLote = check("DBCheckBox_GradeLote", QStringLiteral("Grade/Lote"), QStringLiteral("GRADE"));
    chkCombustivel = check("chkCombustivel", FromUtf8("Combustível"), QStringLiteral("COMBUSTIVEL"));
    chkUsaTabPreco = check("chkUsaTabPreco", FromUtf8("Usar Tab. Preço"), QStringLiteral("USA_TAB_PRECO"));
    chkRemedio = check("chkRemedio", QStringLiteral("Medicamento"), QStringLiteral("REMEDIO"));
    chkControlaEstoqueGrade = check("chkControlaEstoqueGrade", QStringLiteral("Controla Est.Grade"),
                                    QStringLiteral("CONTROLA_ESTOQUE_GRADE"));
    chkFabricado = check("chkFabricado", QStringLiteral("Fabricado"), QStringLiteral("FABRICADO"));
    // Shares the REMEDIO column with chkRemedio, so ticking either box shows both ticked at the
    // next repaint and also enables the medicine group.
    chkMaior18 = check("chkMaior18", QStringLiteral("Produto + 18"), QStringLiteral("REMEDIO"));
    // Made by hand and left out of vinculos_, because check() would write a text flag into a
    // column that holds a number. Its state is set separately in paraTela.
    chkAdicional = new QCheckBox(QStringLiteral("Adicional "), this);
    chkAdicional->setObjectName(QStringLiteral("chkAdicional"));
    // TEMPO_ESPERA is a number: 0 ticked, 1 unticked.
    connect(chkAdicional, &QCheckBox::clicked, this, [this](bool marcado) {
        if (editando()) qryProdutos.setValue("TEMPO_ESPERA", marcado ? 0 : 1);
    });
    int c = 0;
    // Six boxes to a row: c / 6 is the row and c % 6 the column. The order of this list is the
    // order on screen, and a new box only needs to be added to it.
    for (QCheckBox* b : {chkAtivo, chkPagaComissao, chkEfiscal, chkPrecoVariavel, DBCheckBox_Composicao, chkServico,
                         chkCombustivel, DBCheckBox_GradeLote, chkRestaurante, chkUsaTabPreco, chkUsaImei,
                         chkControlaEstoqueGrade, chkFabricado, chkInternet, chkImpCoz, chkMaior18, chkRemedio, chkAdicional})
        pl->addWidget(b, c / 6, c % 6), ++c;
    {
        const auto rotulo = [this](const char* nome) {
            auto* l = new QLabel(this);
            l->setObjectName(QString::fromLatin1(nome));
            return l;
        };
        lblUltCompra = rotulo("lblUltCompra");
        lblEstoqueUltCompra = rotulo("lblEstoqueUltCompra");
        lblTempoEstocagem = rotulo("lblTempoEstocagem");
        auto* info = new QHBoxLayout;
        const struct {
            const char* titulo;
            QLabel* valor;
            const char* ajuda;
        } caixas[] = {{"Ult. Compra", lblUltCompra, "ultimacompra"},
                      {"Estoque na Ult.Compra", lblEstoqueUltCompra, "estoqueultimacompra"},
                      {"Tempo Estocagem", lblTempoEstocagem, "estocagem"}};
        for (const auto& k : caixas) {
            info->addWidget(rot(k.titulo));
            info->addWidget(k.valor);
            info->addWidget(botaoAjuda(QString::fromLatin1(k.ajuda)));
            info->addSpacing(16);
        }
        info->addStretch();
        // (c + 5) / 6 rounds up to the first free row: with the 18 boxes above, 23 / 6 gives row
        // 3, under rows 0 to 2. The stretch goes into the row after it.
        pl->addLayout(info, (c + 5) / 6, 0, 1, 6);
        pl->setRowStretch((c + 5) / 6 + 1, 1);  // the boxes stay together at the top
    }
    PageControl1->addTab(par, QStringLiteral("Parametros"));
    // Impostos
    auto* imp = new QWidget(PageControl1);
    auto* il = new QFormLayout;
    edtNCM = edit("edtNCM", QStringLiteral("NCM"));
    edtNCM->setMaxLength(8);
    edtCEST = edit("edtCEST", QStringLiteral("CEST"));
    edtCEST->setMaxLength(7);
    edtCSTICMS = edit("edtCSTICMS", QStringLiteral("CSTICMS"));
    edtCSTICMS->setMaxLength(3);
    edtCFOP = edit("edtCFOP", QStringLiteral("CFOP"));
    edtCFOP->setMaxLength(4);
    // This list is not bound to the column; edtNCM is. It loads only when reached, and like the
    // lists made by listaDoCodigo it writes a chosen code and ignores the blank entry.
    cbNCM = new ListaSobDemanda(this);
    cbNCM->setObjectName(QStringLiteral("cbNCM"));
    // The choice is written straight to the row and the repaint then carries it to edtNCM, so both
    // controls agree without knowing each other.
    connect(cbNCM, &QComboBox::activated, this, [this] {
        if (!editando() || !cbNCM->currentData().isValid()) return;
        qryProdutos.setValue("NCM", cbNCM->currentData());
        paraTela();
    });
    auto* ncm = new QHBoxLayout;
    ncm->addWidget(edtNCM);
    ncm->addWidget(cbNCM);
    ncm->addWidget(btnNCM);
    il->addRow(QStringLiteral("NCM"), ncm);
    il->addRow(QStringLiteral("CEST"), edtCEST);
    edtCodBeneficio = edit("edtCodBeneficio", QStringLiteral("COD_BENEFICIO"));
    edtCodBeneficio->setMaxLength(20);
    il->addRow(FromUtf8("Cód. Benefício"), edtCodBeneficio);
    const auto comLista = [this](QLineEdit* e, QComboBox* cb) {
        auto* h = new QHBoxLayout;
        h->addWidget(e);
        h->addWidget(cb, 1);
        return h;
    };
    // Bound as a whole number: a cleared field stores null, not 0, so no reason and reason 0
    // remain different.
    edtMotivoDesoneracao = edit("edtMotivoDesoneracao", QStringLiteral("MOTIVO_DESONERACAO"), Vinculo::Inteiro);
    // The code field must already exist and be bound when its list is made, because the list looks
    // up the column through that binding.
    cbMotivoDesoneracao = listaDoCodigo("cbMotivoDesoneracao", edtMotivoDesoneracao);
    il->addRow(FromUtf8("Motivo Desoneração"), comLista(edtMotivoDesoneracao, cbMotivoDesoneracao));
    // ICMS Interno
    il->addRow(new QLabel(QStringLiteral("<b>ICMS Interno</b>"), imp));
    il->addRow(QStringLiteral("CFOP"), edtCFOP);
    il->addRow(QStringLiteral("CST ICMS"), edtCSTICMS);
    edtCsosn = edit("edtCsosn", QStringLiteral("CSOSN"));
    edtCsosn->setMaxLength(5);
    cbCSOSN = listaDoCodigo("cbCSOSN", edtCsosn);
    il->addRow(QStringLiteral("CSOSN"), comLista(edtCsosn, cbCSOSN));
    edtAliqIcm = edit("edtAliqIcm", QStringLiteral("ALIQ_ICM"), Vinculo::Numero);
    il->addRow(QStringLiteral("% ICMS"), edtAliqIcm);
    edtOrigem = edit("edtOrigem", QStringLiteral("ORIGEM"), Vinculo::Inteiro);
    il->addRow(QStringLiteral("Origem"), edtOrigem);
    // ICMS Externo
    il->addRow(new QLabel(QStringLiteral("<b>ICMS Externo</b>"), imp));
    edtCfopExterno = edit("edtCfopExterno", QStringLiteral("CFOP_EXTERNO"), Vinculo::Inteiro);
    edtCstExterno = edit("edtCstExterno", QStringLiteral("CST_EXTERNO"));
    edtCstExterno->setMaxLength(3);
    edtCsosnExterno = edit("edtCsosnExterno", QStringLiteral("CSOSN_EXTERNO"));
    edtCsosnExterno->setMaxLength(3);
    edtAliqIcmsExterno = edit("edtAliqIcmsExterno", QStringLiteral("ALIQ_ICMS_EXTERNO"), Vinculo::Numero);
    il->addRow(QStringLiteral("CFOP"), edtCfopExterno);
    il->addRow(QStringLiteral("CST"), edtCstExterno);
    il->addRow(QStringLiteral("CSOSN"), edtCsosnExterno);
    il->addRow(QStringLiteral("% ICMS"), edtAliqIcmsExterno);
    auto* il2 = new QFormLayout;
    il2->addRow(new QLabel(QStringLiteral("<b>PIS/COFINS</b>"), imp));
    edtCstE = edit("edtCstE", QStringLiteral("CSTE"));
    edtCstE->setMaxLength(5);
    cbCstE = listaDoCodigo("cbCstE", edtCstE);
    edtCstS = edit("edtCstS", QStringLiteral("CSTS"));
    edtCstS->setMaxLength(5);
    cbCstS = listaDoCodigo("cbCstS", edtCstS);
    il2->addRow(QStringLiteral("CST Entrada"), comLista(edtCstE, cbCstE));
    il2->addRow(FromUtf8("CST Saída"), comLista(edtCstS, cbCstS));
    edtAliqPis = edit("edtAliqPis", QStringLiteral("ALIQ_PIS"), Vinculo::Numero);
    edtAliqCof = edit("edtAliqCof", QStringLiteral("ALIQ_COF"), Vinculo::Numero);
    il2->addRow(QStringLiteral("% PIS"), edtAliqPis);
    il2->addRow(QStringLiteral("% COFINS"), edtAliqCof);
    il2->addRow(new QLabel(QStringLiteral("<b>I.P.I.</b>"), imp));
    edtCstIpi = edit("edtCstIpi", QStringLiteral("CSTIPI"));
    edtCstIpi->setMaxLength(5);
    cbCstIpi = listaDoCodigo("cbCstIpi", edtCstIpi);
    il2->addRow(QStringLiteral("CST IPI"), comLista(edtCstIpi, cbCstIpi));
    edtAliqIpi = edit("edtAliqIpi", QStringLiteral("ALIQ_IPI"), Vinculo::Numero);
    il2->addRow(QStringLiteral("% IPI"), edtAliqIpi);
    il2->addRow(new QLabel(QStringLiteral("<b>Outros</b>"), imp));
    edtFcp = edit("edtFcp", QStringLiteral("FCP"), Vinculo::Numero);
    edtMva = edit("edtMva", QStringLiteral("MVA"), Vinculo::Numero);
    edtReducaoBase = edit("edtReducaoBase", QStringLiteral("REDUCAO_BASE"), Vinculo::Numero);
    il2->addRow(QStringLiteral("% FCP"), edtFcp);
    il2->addRow(QStringLiteral("% MVA"), edtMva);
    il2->addRow(FromUtf8("% Redução Base"), edtReducaoBase);
    il2->addRow(new QLabel(QStringLiteral("<b>I B S  /   C B S</b>"), imp));
    edtCClassTrib = edit("edtCClassTrib", QStringLiteral("CCLASSTRIB"));
    edtCClassTrib->setMaxLength(10);
    // Three views of one classification: by code, by name and by CST. All write the same key to
    // edtCClassTrib's column, so a choice in one moves the other two at the repaint.
    cbCClassTrib = listaDoCodigo("cbCClassTrib", edtCClassTrib);
    cbCClassTribNome = listaDoCodigo("cbCClassTribNome", edtCClassTrib);
    cbCClassTribCst = listaDoCodigo("cbCClassTribCst", edtCClassTrib);
    il2->addRow(QStringLiteral("cClassTrib"), comLista(edtCClassTrib, cbCClassTrib));
    il2->addRow(QStringLiteral("Nome"), cbCClassTribNome);
    il2->addRow(QStringLiteral("CST IBS/CBS"), cbCClassTribCst);
    chkMonofasica = check("chkMonofasica", FromUtf8("Produto com tributação monofásica"), QStringLiteral("TRIBUTACAO_MONOFASICA"));
    il2->addRow(chkMonofasica);
    auto* impTudo = new QHBoxLayout;
    impTudo->addLayout(il, 1);
    impTudo->addLayout(il2, 1);
    imp->setLayout(impTudo);
    PageControl1->addTab(imp, QStringLiteral("Impostos"));
    // Reforma Tributaria
    auto* ref = new QWidget(PageControl1);
    auto* rl = new QFormLayout(ref);
    // The three codes share a limit of three characters and are otherwise plain text, with no
    // check against a list.
    const auto cst3 = [this](const char* nome, const char* campo) {
        QLineEdit* e = edit(nome, QString::fromLatin1(campo));
        e->setMaxLength(3);
        return e;
    };
    edtCstCbs = cst3("edtCstCbs", "CST_CBS");
    edtCstIbs = cst3("edtCstIbs", "CST_IBS");
    edtCstIs = cst3("edtCstIs", "CST_IS");
    edtAliqEfetivaCbs = edit("edtAliqEfetivaCbs", QStringLiteral("ALIQ_ICM"), Vinculo::Numero);
    edtAliqIbsUf = edit("edtAliqIbsUf", QStringLiteral("ALIQ_IBS_UF"), Vinculo::Numero);
    edtAliqIbsMun = edit("edtAliqIbsMun", QStringLiteral("ALIQ_IBS_MUN"), Vinculo::Numero);
    edtAliqIs = edit("edtAliqIs", QStringLiteral("ALIQ_IS"), Vinculo::Numero);
    edtRedIbs = edit("edtRedIbs", QStringLiteral("RED_IBS_PERC"), Vinculo::Numero);
    edtDifIbs = edit("edtDifIbs", QStringLiteral("DIF_IBS_PERC"), Vinculo::Numero);
    edtCredPresCbs = edit("edtCredPresCbs", QStringLiteral("CRED_PRES_CBS_PERC"), Vinculo::Numero);
    edtCredPresIbs = edit("edtCredPresIbs", QStringLiteral("CRED_PRES_IBS_PERC"), Vinculo::Numero);
    edtVigenciaIni = edit("edtVigenciaIni", QStringLiteral("VIGENCIA_INI"), Vinculo::Data);
    edtVigenciaFim = edit("edtVigenciaFim", QStringLiteral("VIGENCIA_FIM"), Vinculo::Data);
    edtObsReforma = edit("edtObsReforma", QStringLiteral("OBS_TRIBUT_REFORMA"));
    edtObsReforma->setMaxLength(255);
    chkImportado = new QCheckBox(QStringLiteral("Importado"), this);
    chkImportado->setObjectName(QStringLiteral("chkImportado"));
    chkImportado->setToolTip(QStringLiteral("4% interestadual"));
    // FLAG_IMPORTADO is a number: 1 ticked, 0 unticked.
    connect(chkImportado, &QCheckBox::clicked, this, [this](bool marcado) {
        if (editando()) qryProdutos.setValue("FLAG_IMPORTADO", marcado ? 1 : 0);
    });
    rl->addRow(QStringLiteral("CST CBS"), edtCstCbs);
    rl->addRow(QStringLiteral("CST IBS"), edtCstIbs);
    rl->addRow(QStringLiteral("CST IS"), edtCstIs);
    rl->addRow(FromUtf8("Alíq. Efetiva % C.B.S"), edtAliqEfetivaCbs);
    rl->addRow(FromUtf8("Alíq. IBS UF %"), edtAliqIbsUf);
    rl->addRow(FromUtf8("Alíq. IBS Município %"), edtAliqIbsMun);
    rl->addRow(FromUtf8("Alíq. IS %"), edtAliqIs);
    rl->addRow(FromUtf8("% Redução IBS"), edtRedIbs);
    rl->addRow(FromUtf8("% Diferimento IBS"), edtDifIbs);
    rl->addRow(FromUtf8("% Crédito Presumido CBS"), edtCredPresCbs);
    rl->addRow(FromUtf8("% Crédito Presumido IBS"), edtCredPresIbs);
    rl->addRow(FromUtf8("Vigência Início"), edtVigenciaIni);
    rl->addRow(FromUtf8("Vigência Fim"), edtVigenciaFim);
    rl->addRow(chkImportado);
    rl->addRow(FromUtf8("Observação"), edtObsReforma);
    PageControl1->addTab(ref, QStringLiteral("Reforma Tributaria"));
    // Promocao
    auto* pro = new QWidget(PageControl1);
    auto* prl = new QFormLayout(pro);
    edtPromoVarejo = edit("edtPromoVarejo", QStringLiteral("PRECO_PROMO_VAREJO"), Vinculo::Numero);
    edtPromoAtacado = edit("edtPromoAtacado", QStringLiteral("PRECO_PROMO_ATACADO"), Vinculo::Numero);
    edtInicioPromocao = edit("edtInicioPromocao", QStringLiteral("INICIO_PROMOCAO"), Vinculo::Data);
    edtFimPromocao = edit("edtFimPromocao", QStringLiteral("FIM_PROMOCAO"), Vinculo::Data);
    edtQtdAtacado = edit("edtQtdAtacado", QStringLiteral("QTD_ATACADO"), Vinculo::Numero, 3);
    edtPrecoAtacado = edit("edtPrecoAtacado", QStringLiteral("PRECO_ATACADO"), Vinculo::Numero);
    btnLimpaPromocao = new QPushButton(FromUtf8("Limpa Promoção"), this);
    btnLimpaPromocao->setObjectName(QStringLiteral("btnLimpaPromocao"));
    btnValidadeIndefinida = new QPushButton(QStringLiteral("Validade Indefinida"), this);
    btnValidadeIndefinida->setObjectName(QStringLiteral("btnValidadeIndefinida"));
    prl->addRow(FromUtf8("Preço Promoção Varejo"), edtPromoVarejo);
    prl->addRow(FromUtf8("Preço Promoção Atacado"), edtPromoAtacado);
    prl->addRow(FromUtf8("Início"), edtInicioPromocao);
    prl->addRow(QStringLiteral("Fim"), edtFimPromocao);
    auto* pb = new QHBoxLayout;
    pb->addWidget(btnLimpaPromocao);
    pb->addWidget(btnValidadeIndefinida);
    prl->addRow(pb);
    prl->addRow(new QLabel(FromUtf8("<b>Promoção por quantidade</b>"), pro));
    prl->addRow(QStringLiteral("A Partir"), edtQtdAtacado);
    prl->addRow(FromUtf8("Preço"), edtPrecoAtacado);
    PageControl1->addTab(pro, QStringLiteral("Promocao"));
    connect(btnLimpaPromocao, &QPushButton::clicked, this, [this] { btnLimpaPromocaoClick(); });
    connect(btnValidadeIndefinida, &QPushButton::clicked, this, [this] { btnValidadeIndefinidaClick(); });
    // Composição
    auto* comp = new QWidget(PageControl1);
    auto* cl = new QVBoxLayout(comp);
    gridComposicao = new QTableView(comp);
    gridComposicao->setObjectName(QStringLiteral("gridComposicao"));
    // Only what is shown is listed here. The copied rows keep further fields of the query, such as
    // CODIGO and CUSTO_PRODUTO, which the removal and the cost total read by name.
    gComp_ = new pdv::ui::GradeDataset(
                                        {{QStringLiteral("ID_PRODUTO"), FromUtf8("Cód.")},
                                         {QStringLiteral("DESC_PRODUTO"), FromUtf8("Descrição")},
                                         {QStringLiteral("QUANTIDADE"), QStringLiteral("Qtd"), 3},
                                         {QStringLiteral("CUSTO"), QStringLiteral("P.Custo"), 2},
                                         {QStringLiteral("PRECO"), QStringLiteral("P.Venda"), 2},
                                         {QStringLiteral("TOTAL"), QStringLiteral("Total"), 2}},
                                        this);
    gridComposicao->setModel(gComp_);
    cl->addWidget(gridComposicao);
    lblTotalCusto = new QLabel(QStringLiteral("Total Custo: "), comp);
    lblTotalCusto->setObjectName(QStringLiteral("lblTotalCusto"));
    cl->addWidget(lblTotalCusto);
    {
        // A component by its code and quantity; the selected row removed.
        auto* linha = new QHBoxLayout;
        auto* cod = new QLineEdit(comp);
        cod->setObjectName(QStringLiteral("edtComponente"));
        cod->setPlaceholderText(FromUtf8("Cód."));
        auto* qtd = new QLineEdit(QStringLiteral("1"), comp);
        qtd->setObjectName(QStringLiteral("edtQtdComponente"));
        auto* inc = new QPushButton(QStringLiteral("Incluir"), comp);
        inc->setObjectName(QStringLiteral("btnIncluirComposicao"));
        auto* exc = new QPushButton(QStringLiteral("Excluir"), comp);
        exc->setObjectName(QStringLiteral("btnExcluirComposicao"));
        for (QWidget* w : {static_cast<QWidget*>(cod), static_cast<QWidget*>(qtd), static_cast<QWidget*>(inc),
                           static_cast<QWidget*>(exc)})
            linha->addWidget(w);
        cl->addLayout(linha);
        connect(inc, &QPushButton::clicked, this, [this, cod, qtd] {
            bool ok = false;
            const int c = cod->text().trimmed().toInt(&ok);
            // A blank quantity reads as zero and is refused together with negative and unreadable
            // ones, so the composition receives positive quantities only from here.
            const auto q = numero(qtd->text());
            if (!ok || !q || *q <= Currency()) {
                pdv::ui::showMessage(FromUtf8("Informe o código do produto e a quantidade."), pdv::ui::MsgKind::Warning, this);
                return;
            }
            IncluiComposicao(c, *q);
        });
        connect(exc, &QPushButton::clicked, this, [this] {
            const QModelIndex i = gridComposicao->currentIndex();
            // The current index can be invalid when no row was ever selected, and then nothing is
            // asked. The row number is turned into a record key inside ExcluiComposicao.
            if (i.isValid() && pdv::ui::confirm(QStringLiteral("Tem certeza que Excluir Item ?"), this)) ExcluiComposicao(i.row());
        });
    }
    PageControl1->addTab(comp, FromUtf8("Composição"));
    // Grade | Lote
    auto* gr = new QWidget(PageControl1);
    auto* gl = new QVBoxLayout(gr);
    gridGrade = new QTableView(gr);
    gridGrade->setObjectName(QStringLiteral("gridGrade"));
    gridGrade->setToolTip(QStringLiteral("Botao Direito Gera Lote, Duplo click alterar"));
    // Column 0 must remain the icon: the model's flags, the editor's way to the next cell and the
    // click handler all rely on its position. EXCLUIR names no field of the query.
    gGrade_ = new ModeloGrade(
                                         {{QStringLiteral("EXCLUIR"), QStringLiteral("Excluir")},
                                          {QStringLiteral("CODBARRAS"), QStringLiteral("Cod.Barras")},
                                          {QStringLiteral("DESCRICAO"), FromUtf8("Descrição")},
                                          {QStringLiteral("COR"), QStringLiteral("Cor / Tipo")},
                                          {QStringLiteral("TAMANHO"), QStringLiteral("Tam/Lote/Tempo")},
                                          {QStringLiteral("QTD"), QStringLiteral("Quant."), 3},
                                          {QStringLiteral("PRECO"), FromUtf8("Preço"), 2},
                                          {QStringLiteral("PRECO_ATACADO"), QStringLiteral("Atacado"), 2}},
                                         this);
    gridGrade->setModel(gGrade_);
    // From here on cells can be edited: the model passes row, field and text on, and AlteraGrade
    // writes that single cell at once, independently of saving the product.
    static_cast<ModeloGrade*>(gGrade_)->gravar = [this](int linha, const QString& campo, const QString& texto) {
        return AlteraGrade(linha, campo, texto);
    };
    gridGrade->setItemDelegate(new EditorGrade(gridGrade, gridGrade));
    // A single click starts no editor, which leaves it free for the delete icon; a double click,
    // the edit key or simply typing opens the cell.
    gridGrade->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
    gridGrade->setColumnWidth(0, 52);
    // Lets the form see Enter while the grid itself has the focus. While a cell editor is open,
    // EditorGrade handles the key instead.
    gridGrade->installEventFilter(this);
    // The delete icon asks first.
    connect(gridGrade, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.isValid() && i.column() == 0) ExcluiGradeLinha(i.row());
    });
    {
        auto* lote = new QAction(QStringLiteral("Gerar Lote Produto"), gridGrade);
        lote->setObjectName(QStringLiteral("actGerarLote"));
        connect(lote, &QAction::triggered, this, [this] { GerarLoteProduto(); });
        gridGrade->addAction(lote);
        gridGrade->setContextMenuPolicy(Qt::ActionsContextMenu);
    }
    gl->addWidget(gridGrade);
    lblTotalGrade = new QLabel(QStringLiteral("Total: "), gr);
    lblTotalGrade->setObjectName(QStringLiteral("lblTotalGrade"));
    gl->addWidget(lblTotalGrade);
    btnGerarAutomatico = new QPushButton(QStringLiteral("Gerar Automatico"), gr);
    btnGerarAutomatico->setObjectName(QStringLiteral("btnGerarAutomatico"));
    btnGerarAutomatico->setToolTip(QStringLiteral("Gera Grade e Produtos Automatico"));
    {
        auto* linha = new QHBoxLayout;
        auto mk = [gr, linha](const char* nome, const char* dica) {
            auto* e = new QLineEdit(gr);
            e->setObjectName(QString::fromLatin1(nome));
            e->setPlaceholderText(FromUtf8(dica));
            linha->addWidget(e);
            return e;
        };
        auto* desc = mk("edtGradeDescricao", "Descrição");
        auto* cor = mk("edtGradeCor", "Cor / Tipo");
        auto* tam = mk("edtGradeTamanho", "Tam/Lote/Tempo");
        auto* qtd = mk("edtGradeQtd", "Quant.");
        auto* preco = mk("edtGradePreco", "Preço");
        auto* inc = new QPushButton(QStringLiteral("Incluir"), gr);
        inc->setObjectName(QStringLiteral("btnIncluirGrade"));
        auto* lote = new QPushButton(QStringLiteral("Gerar Lote Produto"), gr);
        lote->setObjectName(QStringLiteral("btnGerarLote"));
        linha->addWidget(inc);
        linha->addWidget(lote);
        gl->addLayout(linha);
        // The input boxes live as long as the page, so the captured pointers stay valid. Blank
        // quantity and price count as zero; only unreadable text is refused. No barcode is passed,
        // so IncluiGrade generates one from the new row's key.
        connect(inc, &QPushButton::clicked, this, [=, this] {
            const auto q = numero(qtd->text()), p = numero(preco->text());
            if (!q || !p) {
                pdv::ui::showMessage(FromUtf8("Quantidade ou preço inválido."), pdv::ui::MsgKind::Warning, this);
                return;
            }
            IncluiGrade(desc->text().trimmed().toUpper(), cor->text().trimmed().toUpper(), tam->text().trimmed().toUpper(),
                        *q, *p);
        });
        connect(lote, &QPushButton::clicked, this, [this] { GerarLoteProduto(); });
    }
    gl->addWidget(btnGerarAutomatico);
    btnEtiquetasGrade = new QPushButton(QStringLiteral("Etiquetas"), gr);
    btnEtiquetasGrade->setObjectName(QStringLiteral("btnEtiquetasGrade"));
    gl->addWidget(btnEtiquetasGrade);
    connect(btnEtiquetasGrade, &QPushButton::clicked, this, [this] { btnEtiquetasGradeClick(); });
    PageControl1->addTab(gr, QStringLiteral("Grade | Lote"));
    // The grade rows are read again each time their page is shown.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this, gr](int i) {
        // The page is compared by widget and not by position, so adding or reordering tabs does
        // not break the test.
        if (PageControl1->widget(i) != gr || !qryGrade.isOpen()) return;
        qryGrade.close();
        qryGrade.open();
        // The values kept from cell edits are cleared before the new rows go in, since they belong
        // to positions of the old rows and are already contained in what was just read.
        static_cast<ModeloGrade*>(gGrade_)->limparAlterados();
        gGrade_->definir(pdv::ui::CopiarLinhas(qryGrade));
        AtualizaTotalGrade();
    });
    // Tab. Preço
    auto* tp = new QWidget(PageControl1);
    auto* tl = new QVBoxLayout(tp);
    gridTabPreco = new QTableView(tp);
    gridTabPreco->setObjectName(QStringLiteral("gridTabPreco"));
    gTab_ = new pdv::ui::GradeDataset(
                                       {{QStringLiteral("DESC_TABELA"), FromUtf8("Tabela Preço")},
                                        {QStringLiteral("VALOR"), QStringLiteral("Valor"), 2},
                                        {QStringLiteral("FATOR"), QStringLiteral("Fator"), 2}},
                                       this);
    gridTabPreco->setModel(gTab_);
    tl->addWidget(gridTabPreco);
    {
        auto* linha = new QHBoxLayout;
        auto* tab = new QComboBox(tp);
        tab->setObjectName(QStringLiteral("cbTabelaPreco"));
        tab->setToolTip(FromUtf8("Tabela de Preço"));
        edtValorTabela = new QLineEdit(tp);
        edtValorTabela->setObjectName(QStringLiteral("edtValorTabela"));
        edtValorTabela->setPlaceholderText(QStringLiteral("Valor"));
        edtFatorTabela = new QLineEdit(tp);
        edtFatorTabela->setObjectName(QStringLiteral("edtFatorTabela"));
        edtFatorTabela->setPlaceholderText(QStringLiteral("Fator"));
        linha->addWidget(new QLabel(FromUtf8("Tabela de Preço"), tp));
        for (QWidget* w : {static_cast<QWidget*>(tab), static_cast<QWidget*>(edtValorTabela),
                           static_cast<QWidget*>(edtFatorTabela)})
            linha->addWidget(w);
        const auto botao = [tp, linha](const char* nome, const char* texto) {
            auto* b = new QPushButton(QString::fromLatin1(texto), tp);
            b->setObjectName(QString::fromLatin1(nome));
            linha->addWidget(b);
            return b;
        };
        btnNovoTab = botao("btnNovoTabela", "Novo");
        btnEditarTab = botao("btnEditarTabela", "Editar");
        btnGravarTab = botao("btnGravarTabela", "Gravar");
        btnDeleteTab = botao("btnDeleteTabela", "Delete");
        btnCancelarTab = botao("btnCancelarTabela", "Cancelar");
        tl->addLayout(linha);
        // Must be set before atualizarBotoesTab runs below. That method tests only btnNovoTab for
        // null and then uses this combo, both text fields and the other buttons.
        cbTabelaPreco_ = tab;
        connect(btnNovoTab, &QPushButton::clicked, this, [this] { btnNovoTabClick(); });
        connect(btnEditarTab, &QPushButton::clicked, this, [this] { btnEditarTabClick(); });
        connect(btnGravarTab, &QPushButton::clicked, this, [this] { btnGravarTabClick(); });
        connect(btnDeleteTab, &QPushButton::clicked, this, [this] { btnDeleteTabClick(); });
        connect(btnCancelarTab, &QPushButton::clicked, this, [this] { btnCancelarTabClick(); });
        connect(gridTabPreco, &QTableView::doubleClicked, this, [this] { atualizarBotoesTab(); });
        // Whole rows are selected and cells cannot be edited here; changes go through the fields
        // below the grid, so that table, value and factor are stored together.
        gridTabPreco->setSelectionBehavior(QAbstractItemView::SelectRows);
        gridTabPreco->setEditTriggers(QAbstractItemView::NoEditTriggers);
        atualizarBotoesTab();
    }
    PageControl1->addTab(tp, FromUtf8("Tab. Preço"));
    // Price history and the active products sharing the reference: display
    // grids in the register's alternating colours.
    const auto pagina = [this](const char* nome, QTableView*& grid, pdv::ui::GradeDataset*& modelo,
                               std::vector<pdv::ui::ColunaGrade> colunas, const QString& titulo) {
        auto* w = new QWidget(PageControl1);
        auto* l = new QVBoxLayout(w);
        grid = new QTableView(w);
        grid->setObjectName(QString::fromLatin1(nome));
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // The grid and the model are handed back through the caller's reference parameters, which
        // is how gridUltimosPrecos, gUltimos_ and their counterparts get their values.
        // abrirSatelites tests gUltimos_ before filling either list.
        modelo = new pdv::ui::GradeDataset(std::move(colunas), this);
        modelo->setCores(QColor(231, 235, 241), Qt::white);
        grid->setModel(modelo);
        l->addWidget(grid);
        PageControl1->addTab(w, titulo);
    };
    pagina("gridUltimosPrecos", gridUltimosPrecos, gUltimos_,
           {{QStringLiteral("CODIGO"), FromUtf8("COD. ALTERAÇÃO")},
            {QStringLiteral("FKPRODUTO"), QStringLiteral("COD. PRODUTO")},
            {QStringLiteral("ULTIMO_PRECO"), FromUtf8("PREÇO"), 2},
            {QStringLiteral("DT_ULTIMO_PRECO"), FromUtf8("DATA DA ALTERAÇÃO")},
            {QStringLiteral("USUARIO"), QStringLiteral("USUARIO")}},
           FromUtf8("Ultimos Preços"));
    pagina("gridReferencias", gridReferencias, gRefs_,
           {{QStringLiteral("CODIGO"), QStringLiteral("Codigo")},
            {QStringLiteral("DESCRICAO"), FromUtf8("Descrição")},
            {QStringLiteral("COR"), QStringLiteral("Cor")},
            {QStringLiteral("MEDIDAS"), QStringLiteral("Tamanho")},
            {QStringLiteral("PR_CUSTO"), QStringLiteral("Custo"), 2},
            {QStringLiteral("PR_VENDA"), QStringLiteral("Venda"), 2},
            {QStringLiteral("QTD_ATUAL"), QStringLiteral("Saldo"), 3}},
           QStringLiteral("Referencias Iguais"));
    // Combustivel
    auto* cb = new QWidget(PageControl1);
    auto* cbl = new QFormLayout(cb);
    // Percentages with four decimals. cxGravarClick adds GLP, GNN and GNI and accepts a sum of
    // exactly 100 or 0, so the three belong together.
    edtGLP = edit("edtGLP", QStringLiteral("GLP"), Vinculo::Numero, 4);
    edtGNN = edit("edtGNN", QStringLiteral("GNN"), Vinculo::Numero, 4);
    edtGNI = edit("edtGNI", QStringLiteral("GNI"), Vinculo::Numero, 4);
    cbl->addRow(QStringLiteral("GLP"), edtGLP);
    cbl->addRow(QStringLiteral("GNn"), edtGNN);
    cbl->addRow(QStringLiteral("GNi"), edtGNI);
    edtANP = edit("edtANP", QStringLiteral("ANP"), Vinculo::Inteiro);
    edtPesoLiq = edit("edtPesoLiq", QStringLiteral("PESO_LIQ"), Vinculo::Numero, 3);
    edtAdRem = edit("edtAdRem", QStringLiteral("ADREMICMSRET"), Vinculo::Numero, 4);
    cbl->addRow(QStringLiteral("ANP"), edtANP);
    cbl->addRow(QStringLiteral("Valor p/ Kg sem ICMS"), edtPesoLiq);
    auto* adRem = new QHBoxLayout;
    adRem->addWidget(edtAdRem);
    adRem->addWidget(botaoAjuda(QStringLiteral("adrem")));
    cbl->addRow(QStringLiteral("Retido anteriormente"), adRem);
    PageControl1->addTab(cb, QStringLiteral("Combustivel"));
    // Balança
    auto* bal = new QWidget(PageControl1);
    auto* bl = new QFormLayout(bal);
    edtPrefixoBalanca = edit("edtPrefixoBalanca", QStringLiteral("PREFIXO_BALANCA"));
    edtPrefixoBalanca->setMaxLength(7);
    edtPrefixoBalanca->setToolTip(QStringLiteral("Deixe em Branco para gerar Prefixo automatico"));
    chkProdutoPesado = check("chkProdutoPesado", QStringLiteral("Produto Pesado"), QStringLiteral("PRODUTO_PESADO"));
    bl->addRow(QStringLiteral("Prefixo"), edtPrefixoBalanca);
    bl->addRow(chkProdutoPesado);
    edtValidadeBal = edit("edtValidadeBal", QStringLiteral("VALIDADE_BAL"), Vinculo::Inteiro);
    // Limits what can be typed to 0 to 365 days; an empty field is still possible and stores null.
    edtValidadeBal->setValidator(new QIntValidator(0, 365, edtValidadeBal));
    bl->addRow(QStringLiteral("Dias Validade "), edtValidadeBal);
    // Nutrition facts of the scale label (ANVISA RDC 360/03).
    const auto nutri = [this](const char* nome, const char* campo, Vinculo::Tipo tipo) {
        // One helper for every nutrition field, so all share the limit of seven characters
        // whatever their type.
        QLineEdit* e = edit(nome, QString::fromLatin1(campo), tipo);
        e->setMaxLength(7);
        return e;
    };
    edtCalorias = nutri("edtCalorias", "CALORIAS", Vinculo::Inteiro);
    edtProteinas = nutri("edtProteinas", "PROTEINAS", Vinculo::Numero);
    edtCarboidratos = nutri("edtCarboidratos", "CARBOIDRATOS", Vinculo::Numero);
    edtGorduras = nutri("edtGorduras", "GORDURAS", Vinculo::Numero);
    edtSodio = nutri("edtSodio", "SODIO", Vinculo::Numero);
    edtGorduraSat = nutri("edtGorduraSat", "GORDURA_SAT", Vinculo::Numero);
    edtGorduraTrans = nutri("edtGorduraTrans", "GORDURA_TRANS", Vinculo::Numero);
    edtFibras = nutri("edtFibras", "FIBRAS", Vinculo::Numero);
    edtPorcao = nutri("edtPorcao", "PORCAO", Vinculo::Inteiro);
    edtMedidaCaseira = nutri("edtMedidaCaseira", "MEDIDA_CASEIRA", Vinculo::Texto);
    auto* tn = new QHBoxLayout;
    tn->addWidget(new QLabel(FromUtf8("<b>Tabela Nutricional</b>"), bal));
    tn->addWidget(botaoAjuda(QStringLiteral("nutricional")));
    tn->addStretch();
    bl->addRow(tn);
    bl->addRow(QStringLiteral("Calorias"), edtCalorias);
    bl->addRow(FromUtf8("Proteínas"), edtProteinas);
    bl->addRow(QStringLiteral("Carboidratos"), edtCarboidratos);
    bl->addRow(QStringLiteral("Gorduras"), edtGorduras);
    bl->addRow(FromUtf8("Sódio"), edtSodio);
    bl->addRow(QStringLiteral("Gordura Saturada"), edtGorduraSat);
    bl->addRow(QStringLiteral("Gordura Trans"), edtGorduraTrans);
    bl->addRow(QStringLiteral("Fibras"), edtFibras);
    bl->addRow(QStringLiteral("Porção"), edtPorcao);
    bl->addRow(QStringLiteral("Medida Caseira"), edtMedidaCaseira);
    PageControl1->addTab(bal, FromUtf8("Balança"));
    auto* adic = new QWidget(PageControl1);
    auto* al = new QFormLayout(adic);
    edtLocalizacao = edit("edtLocalizacao", QStringLiteral("LOCALIZACAO"));
    edtLocalizacao->setMaxLength(40);
    edtAplicacao = edit("edtAplicacao", QStringLiteral("APLICACAO"));
    edtAplicacao->setMaxLength(255);
    al->addRow(FromUtf8("Localização"), edtLocalizacao);
    al->addRow(FromUtf8("Aplicação/Detalhes"), edtAplicacao);
    grpMedicamento = new QGroupBox(QStringLiteral("Medicamento"), adic);
    grpMedicamento->setObjectName(QStringLiteral("grpMedicamento"));
    {
        auto* ml = new QHBoxLayout(grpMedicamento);
        cbPrincipio = lista("cbPrincipio", "FK_PRINCIPIO_ATIVO");
        // lista() gives the form as parent. The combo and its button are moved into the group so
        // that disabling the group, which paraTela does for products that are not medicine,
        // disables them too.
        cbPrincipio->setParent(grpMedicamento);
        cbPrincipio->setMinimumWidth(260);
        btnPrincipio->setParent(grpMedicamento);
        ml->addWidget(new QLabel(FromUtf8("Princípio Ativo"), grpMedicamento));
        ml->addWidget(cbPrincipio, 1);
        ml->addWidget(btnPrincipio);
    }
    al->addRow(grpMedicamento);
    PageControl1->addTab(adic, QStringLiteral("Adicionais"));
    root->addWidget(PageControl1);

    root->addWidget(new QLabel(FromUtf8("* As opções Grade e Composição estarão disponíveis somente na edição desse item."), this));
    auto* botoes = new QHBoxLayout;
    btnMovimentacao = new QPushButton(FromUtf8("Movimentação"), this);
    btnMovimentacao->setObjectName(QStringLiteral("btnMovimentacao"));
    btnMovManual = new QPushButton(FromUtf8("Mov. Manual"), this);
    btnMovManual->setObjectName(QStringLiteral("btnMovManual"));
    btnEtiquetas = new QPushButton(QStringLiteral("F5 | Etiquetas"), this);
    btnEtiquetas->setObjectName(QStringLiteral("btnEtiquetas"));
    btnGravar = new QPushButton(QStringLiteral("F5 | Salvar"), this);
    btnGravar->setObjectName(QStringLiteral("btnGravar"));
    btnSair = new QPushButton(QStringLiteral("ESC | Sair"), this);
    btnSair->setObjectName(QStringLiteral("btnSair"));
    btnImagem = new QPushButton(QStringLiteral("Imagem"), this);
    btnImagem->setObjectName(QStringLiteral("btnImagem"));
    btnLimparImagem = new QPushButton(QStringLiteral("Limpar Imagem"), this);
    btnLimparImagem->setObjectName(QStringLiteral("btnLimparImagem"));
    btnGoogleImagens = new QPushButton(QStringLiteral("Google Imagens"), this);
    btnGoogleImagens->setObjectName(QStringLiteral("btnGoogleImagens"));
    btnUsarFotoRef = new QPushButton(QStringLiteral("Usar Foto Ref."), this);
    btnUsarFotoRef->setObjectName(QStringLiteral("btnUsarFotoRef"));
    connect(btnUsarFotoRef, &QPushButton::clicked, this, [this] { btnUsarFotoRefClick(); });
    connect(btnImagem, &QPushButton::clicked, this, [this] { ImagemClick(); });
    connect(btnLimparImagem, &QPushButton::clicked, this, [this] { btnLimparImagemClick(); });
    connect(btnGoogleImagens, &QPushButton::clicked, this, [this] { btnGoogleImagensClick(); });
    // Below the page, always in view: the picture with its buttons beside
    // it, and the commands under those (one row of all would not fit a
    // 1024-pixel screen).
    imgFoto = new QLabel(this);
    imgFoto->setObjectName(QStringLiteral("imgFoto"));
    imgFoto->setFixedSize(160, 120);
    imgFoto->setAlignment(Qt::AlignCenter);
    auto* botoesImagem = new QHBoxLayout;
    for (auto* b : {btnImagem, btnLimparImagem, btnGoogleImagens, btnUsarFotoRef}) botoesImagem->addWidget(b);
    botoesImagem->addStretch();
    botoes->addWidget(btnMovimentacao);
    botoes->addWidget(btnMovManual);
    botoes->addWidget(btnEtiquetas);
    botoes->addStretch();
    botoes->addWidget(btnGravar);
    botoes->addWidget(btnSair);
    auto* comandos = new QVBoxLayout;
    comandos->addLayout(botoesImagem);
    comandos->addStretch();
    comandos->addLayout(botoes);
    auto* rodape = new QHBoxLayout;
    rodape->addWidget(imgFoto);
    rodape->addLayout(comandos, 1);
    pdv::ui::rodape(*this)->addLayout(rodape);

    // Field rules run when the operator leaves a field.
    for (auto it = vinculos_.begin(); it != vinculos_.end(); ++it) {
        QWidget* w = it.key();
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // The order matters: daTela stores the text, the rule then reads the row and may
            // change other columns, and paraTela shows the result. A rule run before daTela would
            // calculate with the previous value.
            connect(e, &QLineEdit::editingFinished, this, [this, e] {
                daTela(e);
                if (e == edtPrCusto || e == edtCustoMedio) PrecoCustoExit();
                else if (e == edtMargem) MargemExit();
                else if (e == edtPrVenda) PrecoVendaExit();
                else if (e == edtCodBarra || e == edtPrefixoBalanca) CodBarraExit();
                else if (e == edtCodBarraAtacado) CodBarraAtacadoExit();
                else if (e == edtReferencia) ReferenciaExit();
                else if (e == DBEdit24) EstoqueInicialExit();
                else if (e == edtDescricao) DescricaoExit();
                paraTela();
            });
        } else if (auto* b = qobject_cast<QCheckBox*>(w)) {
            connect(b, &QCheckBox::clicked, this, [this, b] {
                daTela(b);
                // Only ticking the box builds a scale code; unticking leaves the stored one in
                // place.
                if (b == chkProdutoPesado && editando() && b->isChecked()) Gera_prefixo();
                paraTela();
            });
        } else if (auto* cbx = qobject_cast<QComboBox*>(w)) {
            // Choices made by the operator write to the row. paraTela changes the current entry
            // without emitting activated, so the repaint does not come back here.
            connect(cbx, &QComboBox::activated, this, [this, cbx] {
                daTela(cbx);
                paraTela();
            });
        }
    }
    connect(btnGravar, &QPushButton::clicked, this, [this] { cxGravarClick(); });
    connect(btnSair, &QPushButton::clicked, this, [this] { btnSairClick(); });
    connect(btnMovimentacao, &QPushButton::clicked, this, [this] { btnMovimentacaoClick(); });
    connect(btnMovManual, &QPushButton::clicked, this, [this] { btnMovManualClick(); });
    connect(btnEtiquetas, &QPushButton::clicked, this, [this] { btnEtiquetasClick(); });
    connect(btnGrupo, &QPushButton::clicked, this, [this] { btnGrupoClick(); });
    connect(btnMarca, &QPushButton::clicked, this, [this] { btnMarcaClick(); });
    connect(btnUnidade, &QPushButton::clicked, this, [this] { btnUnidadeClick(); });
    connect(btnPrincipio, &QPushButton::clicked, this, [this] { btnPrincipioClick(); });
    connect(btnFornecedor, &QPushButton::clicked, this, [this] { btnFornecedorClick(); });
    connect(btnGerarAutomatico, &QPushButton::clicked, this, [this] { btnGerarAutomaticoClick(); });
    connect(btnNCM, &QPushButton::clicked, this, [this] { btnNCMClick(); });
    connect(btnGTIN, &QPushButton::clicked, this, [this] { btnGTINClick(); });
    // The log and the picture folder are prepared last. The buttons connected above use them only
    // when clicked, so the order causes no early access.
    criarTelaServicos();
}

void TFrmCadProduto::carregarListas()
{
    auto encher = [this](QComboBox* cb, const QString& sql, const QVariantMap& p) {
        // Every list begins with an empty text without a key. Index 0 therefore means nothing
        // chosen, and that is why searches for a key fall back to it through std::max(0, ...).
        QStringList textos{QString()};
        QVariantList chaves{QVariant()};
        pdv::db::Cursor q(dados_.Conexao, sql, p);
        // Columns by position: CODIGO, DESCRICAO.
        while (q.next()) {
            // The first column of the statement is the key and the second the text, whatever their
            // names. A new list only has to select them in that order.
            chaves << q.value(0);
            textos << q.value(1).toString();
        }
        encherLista(cb, std::move(textos), std::move(chaves));
    };
    auto* grupos = static_cast<ListaSobDemanda*>(cbGrupo);
    // Marks the list as unread, so that groups registered in the picker are found at the next
    // focus or popup. Until then paraTela shows the product's own group alone.
    grupos->carregada = false;
    // The helper is captured by copy because this function outlives its own scope: it is kept in
    // the combo and called when the operator reaches the list.
    grupos->carregar = [this, encher] {
        // The combo holds the product's group as its single entry at this point. Its key is saved
        // before the rows are replaced and selected again afterwards.
        const QVariant atual = cbGrupo->currentData();
        encher(cbGrupo, QStringLiteral("select CODIGO, DESCRICAO from GRUPO where EMPRESA = :e order by DESCRICAO"),
               {{QStringLiteral("e"), dados_.idEmpresa}});
        const QSignalBlocker b(cbGrupo);
        cbGrupo->setCurrentIndex(std::max(0, cbGrupo->findData(atual)));
    };
    encher(cbMarca, QStringLiteral("select CODIGO, DESCRICAO from MARCA order by DESCRICAO"), {});
    carregarFornecedores();
    encher(cbEmpresa, QStringLiteral("select CODIGO, FANTASIA from EMPRESA order by CODIGO"), {});
    encher(cbPrincipio, QStringLiteral("select CODIGO, DESCRICAO from PRINCIPIO_ATIVO order by DESCRICAO"), {});
    auto* ncms = static_cast<ListaSobDemanda*>(cbNCM);
    ncms->carregada = false;
    ncms->carregar = [this] {
        // The NCM list of the tax table, for choosing a code by its description.
        QStringList textos{QString()};
        QVariantList chaves{QVariant()};
        // Only codes of eight characters are offered, the same length edtNCM accepts, so other
        // entries of the tax table do not reach the list.
        pdv::db::Cursor q(dados_.Conexao, QStringLiteral("select CODIGO, DESCRICAO from IBPT where char_length(CODIGO) = 8 order by CODIGO"));
        while (q.next()) {
            const QString c = q.value(0).toString();
            // The description is cut to 80 characters to keep the popup to a usable width; the key
            // remains the bare code.
            textos << c + QStringLiteral(" - ") + q.value(1).toString().left(80);
            chaves << c;
        }
        encherLista(cbNCM, std::move(textos), std::move(chaves));
        const QSignalBlocker b(cbNCM);
        // Selected from the row and not from the combo's former entry, because the NCM may have
        // been typed or predicted since the last repaint. A code missing from the table shows the
        // blank entry while the text field keeps it.
        cbNCM->setCurrentIndex(std::max(0, cbNCM->findData(qryProdutos.text(QStringLiteral("NCM")))));
    };
    carregarTabelasPreco();
    encher(cbUnidade, QStringLiteral("select CODIGO, CODIGO || ' - ' || DESCRICAO as DESCRICAO from UNIDADE order by CODIGO"), {});
    // The tax-code lists: the code is the key, the row shows code and text.
    encher(cbCSOSN, QStringLiteral("select trim(CODIGO), trim(CODIGO) || ' - ' || coalesce(DESCRICAO, '') from CSOSN order by CODIGO"), {});
    encher(cbMotivoDesoneracao, QStringLiteral("select CODIGO, CODIGO || ' - ' || coalesce(DESCRICAO, '') from MOTIVO_DESONERACAO "
                                               "order by CODIGO"), {});
    encher(cbCstE, QStringLiteral("select trim(CODIGO), trim(CODIGO) || ' - ' || coalesce(DESCRICAO, '') "
                                  "from CTS_PIS_COFINS order by CODIGO"), {});
    // Entry and exit use the same table, so the rows just read for cbCstE are copied instead of
    // being queried again. The casts hold because encher has already given that combo a
    // ListaChave; this line must stay after it.
    encherLista(cbCstS, static_cast<ListaChave*>(cbCstE->model())->textos(), static_cast<ListaChave*>(cbCstE->model())->chaves());
    encher(cbCstIpi, QStringLiteral("select trim(CODIGO), trim(CODIGO) || ' - ' || coalesce(DESCRICAO, '') from CST_IPI order by CODIGO"), {});
    {
        // One read for the three views of the classification list.
        QStringList codigo{QString()}, nome{QString()}, cst{QString()};
        QVariantList chaves{QVariant()};
        pdv::db::Cursor q(dados_.Conexao, QStringLiteral("select trim(CCLASSTRIB), NOME_CCLASSTRIB, trim(coalesce(CST_IBSCBS, '')) || ' - ' || "
                                                         "coalesce(DESCR_CST_IBSCBS, '') from CCLASSTRIB_OFICIAL order by CCLASSTRIB"));
        while (q.next()) {
            chaves << q.value(0);
            codigo << q.value(0).toString();
            nome << q.value(1).toString();
            cst << q.value(2).toString();
        }
        // The three lists share their row order, so one key list serves all of them. It is copied
        // twice and moved only into the last combo, after which it must not be used.
        encherLista(cbCClassTrib, std::move(codigo), chaves);
        encherLista(cbCClassTribNome, std::move(nome), chaves);
        encherLista(cbCClassTribCst, std::move(cst), std::move(chaves));
    }
}

void TFrmCadProduto::carregarTabelasPreco()
{
    // The chosen table is put back after the reload. When it no longer exists the search fails and
    // the blank entry is selected.
    const QVariant atual = cbTabelaPreco_->currentData();
    QStringList textos{QString()};
    QVariantList chaves{QVariant()};
    pdv::db::Cursor q(dados_.Conexao, QStringLiteral("select CODIGO, DESCRICAO from TABELA_PRECO_PROD_MASTER order by CODIGO"));
    while (q.next()) {
        chaves << q.value(0);
        textos << q.value(1).toString();
    }
    encherLista(cbTabelaPreco_, std::move(textos), std::move(chaves));
    cbTabelaPreco_->setCurrentIndex(std::max(0, cbTabelaPreco_->findData(atual)));
}

void TFrmCadProduto::carregarFornecedores()
{
    QStringList textos{QString()};
    QVariantList chaves{QVariant()};
    pdv::db::Cursor q(dados_.Conexao, QStringLiteral("select CODIGO, RAZAO from PESSOA where FORN = 'S' order by RAZAO"));
    while (q.next()) {
        chaves << q.value(0);
        textos << q.value(1).toString();
    }
    // No entry is selected here. Both callers, FormShow through carregarListas and
    // btnFornecedorClick, repaint afterwards, and that selects the product's supplier again.
    encherLista(cbUltForn, std::move(textos), std::move(chaves));
}

// Repaints the whole screen from the row and writes nothing back. It runs after every field, so
// each control is set under a guard: blocked signals, or a connection that reacts to the operator
// only.
void TFrmCadProduto::paraTela()
{
    if (!qryProdutos.isOpen()) return;
    mostrarFoto();
    // Lists not read yet show the row's own entry.
    if (!static_cast<ListaSobDemanda*>(cbGrupo)->carregada) {
        const QVariant g = qryProdutos.value(QStringLiteral("GRUPO"));
        // The joined description is the one of the group the row was read
        // with; a group chosen since is looked up.
        QString nome;
        // For a stored group the joined description is at hand and costs no query. After a change
        // it would still name the old group, so the new one is read by key and company.
        if (!g.isNull() && !qryProdutos.fieldModified(QStringLiteral("GRUPO"))) nome = qryProdutos.text(QStringLiteral("GRUPO_SL"));
        else if (!g.isNull())
            nome = dados_.Conexao
                       .scalar(QStringLiteral("select DESCRICAO from GRUPO where CODIGO = :g and EMPRESA = :e"),
                               {{QStringLiteral("g"), g}, {QStringLiteral("e"), dados_.idEmpresa}})
                       .toString();
        // A two-entry list is enough to display the product's group: the blank one and its own.
        // The binding loop below then finds the key like in a full list.
        encherLista(cbGrupo, {QString(), nome}, {QVariant(), g});
    }
    if (!static_cast<ListaSobDemanda*>(cbNCM)->carregada) {
        const QString n = qryProdutos.text(QStringLiteral("NCM"));
        encherLista(cbNCM, {QString(), n}, {QVariant(), n});
    }
    for (const Vinculo& v : std::as_const(vinculos_)) {
        const QVariant val = qryProdutos.value(v.campo);
        if (auto* e = qobject_cast<QLineEdit*>(v.w)) {
            // The field being typed in is left alone, so a repaint caused by something else, such
            // as a picture or an answer arriving, does not throw away text not yet stored.
            if (e->hasFocus() && e->isModified()) continue;
            if (v.tipo == Vinculo::Data) e->setText(val.isNull() ? QString() : val.toDate().toString(QStringLiteral("dd/MM/yyyy")));
            else
                e->setText(v.tipo == Vinculo::Numero && !val.isNull()
                               ? QString::fromStdString(pdv::db::toCurrency(val, 4).toBr(v.decimais))
                               : val.toString());
            // Marks the text as equal to the row. daTelaTudo relies on this flag to find the
            // fields whose text still has to be stored.
            e->setModified(false);
        } else if (auto* b = qobject_cast<QCheckBox*>(v.w)) {
            const QSignalBlocker bl(b);
            b->setChecked(val.toString() == S);
        } else if (auto* cb = qobject_cast<QComboBox*>(v.w)) {
            const QSignalBlocker bl(cb);
            // The row may return the key as a number while the list holds text, or the reverse,
            // and findData compares by type. The second search therefore tries the text form
            // before the blank entry is taken.
            int i = cb->findData(val);
            if (i < 0 && !val.isNull()) i = cb->findData(val.toString());
            cb->setCurrentIndex(std::max(0, i));
        }
    }
    {
        const QSignalBlocker b(cbNCM);
        // cbNCM has no binding of its own, so the loop above did not reach it and it is positioned
        // here from the NCM column.
        cbNCM->setCurrentIndex(std::max(0, cbNCM->findData(qryProdutos.text(QStringLiteral("NCM")))));
    }
    for (auto it = listasDeCodigo_.constBegin(); it != listasDeCodigo_.constEnd(); ++it) {
        const QSignalBlocker b(it.key());
        const QVariant val = qryProdutos.value(vinculos_.value(it.value()).campo);
        int i = it.key()->findData(val);
        // Code columns may come back padded with blanks, while the lists were read with trim. The
        // trimmed text finds the entry in that case.
        if (i < 0 && !val.isNull()) i = it.key()->findData(val.toString().trimmed());
        it.key()->setCurrentIndex(std::max(0, i));
    }
    {
        const QSignalBlocker b(chkImportado);
        chkImportado->setChecked(qryProdutos.value(QStringLiteral("FLAG_IMPORTADO")).toInt() == 1);
    }
    {
        const QSignalBlocker b(chkAdicional);
        const QVariant espera = qryProdutos.value(QStringLiteral("TEMPO_ESPERA"));
        // Null would convert to 0 and appear ticked, so it is tested first: only a stored 0 ticks
        // the box.
        chkAdicional->setChecked(!espera.isNull() && espera.toInt() == 0);
    }
    grpMedicamento->setEnabled(qryProdutos.text(QStringLiteral("REMEDIO")) == S);
    lblCodigo->setText(qryProdutos.text(QStringLiteral("CODIGO")));
    const QDate dt = qryProdutos.value(QStringLiteral("DT_CADASTRO")).toDate();
    Dtcadastro->setText(dt.isValid() ? dt.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    // Days in stock count from the last purchase, or from the registration
    // when the product was never bought.
    const QDate ultima = qryProdutos.value(QStringLiteral("DT_ULT_COMP")).toDate();
    // With a last purchase five days ago the label shows "5 dia(s)", however old the registration
    // is. With neither date valid it stays empty.
    const QDate desde = ultima.isValid() ? ultima : dt;
    const QDate agora = hoje ? hoje() : QDate::currentDate();
    lblUltCompra->setText(ultima.isValid() ? ultima.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    lblTempoEstocagem->setText(desde.isValid() ? QStringLiteral("%1 dia(s)").arg(desde.daysTo(agora)) : QString());
    const QVariant antatu = qryProdutos.value(QStringLiteral("ANTATU"));
    // ANTATU already holds the text to be shown. Without it, the product is shown as having had 0
    // before and its present balance now.
    lblEstoqueUltCompra->setText(!antatu.isNull() ? antatu.toString()
                                                  : QStringLiteral("0/") + NumeroSimplesBr(qryProdutos.currency(QStringLiteral("QTD_ATUAL"))));
    // The flags that show or hide pages may have changed in the row, so the tabs are brought in
    // line at every repaint.
    atualizarAbas();
}

void TFrmCadProduto::daTela(QWidget* w)
{
    if (!editando()) return;
    // Widgets without a binding are ignored, so the method can be given any control of the form.
    const auto it = vinculos_.constFind(w);
    if (it == vinculos_.constEnd()) return;
    const Vinculo& v = *it;
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        if (e->isReadOnly()) return;
        if (v.tipo == Vinculo::Numero) {
            const auto n = numero(e->text());
            // Unreadable text is reported and the row keeps its former value; the same holds for
            // the whole numbers and dates below. Blank text is a zero here, not null.
            if (!n) {
                pdv::ui::showMessage(FromUtf8("Valor inválido: %1").arg(e->text()), pdv::ui::MsgKind::Warning, this);
                return;
            }
            qryProdutos.setValue(v.campo, *n);
        } else if (v.tipo == Vinculo::Inteiro) {
            const QString t = e->text().trimmed();
            bool ok = true;
            const int n = t.toInt(&ok);
            // toInt also fails on empty text, so the blank case is separated first: it means null
            // and is no error.
            if (!t.isEmpty() && !ok) {
                pdv::ui::showMessage(FromUtf8("Valor inválido: %1").arg(e->text()), pdv::ui::MsgKind::Warning, this);
                return;
            }
            qryProdutos.setValue(v.campo, t.isEmpty() ? QVariant() : QVariant(n));
        } else if (v.tipo == Vinculo::Data) {
            const QString t = e->text().trimmed();
            // The pattern demands two-digit day and month and a four-digit year, and impossible
            // days give an invalid date. Blank stores null, which removes the date.
            const QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
            if (!t.isEmpty() && !d.isValid()) {
                pdv::ui::showMessage(FromUtf8("Data inválida: %1").arg(e->text()), pdv::ui::MsgKind::Warning, this);
                return;
            }
            qryProdutos.setValue(v.campo, t.isEmpty() ? QVariant() : QVariant(d));
        } else {
            qryProdutos.setValue(v.campo, e->text().trimmed());
        }
    } else if (auto* b = qobject_cast<QCheckBox*>(w)) {
        qryProdutos.setValue(v.campo, b->isChecked() ? S : N);
    } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
        // The key of the chosen entry is stored, not its text. The blank entry has no key and so
        // clears the column.
        qryProdutos.setValue(v.campo, cb->currentData());
    }
}

void TFrmCadProduto::daTelaTudo()
{
    for (auto it = vinculos_.constBegin(); it != vinculos_.constEnd(); ++it) {
        // F5 can save while a field still has the focus and has not yet reported the end of
        // editing. Only text changed since the last repaint is stored, which also preserves digits
        // that the display rounds away. The field rules are not run by this method.
        if (auto* e = qobject_cast<QLineEdit*>(it.key()); e && e->isModified()) daTela(e);
    }
}

void TFrmCadProduto::atualizarAbas()
{
    auto mostra = [this](const QString& titulo, bool v) {
        // Pages are found by their title, so the texts below must equal those given to addTab in
        // criarTela. Hiding a page keeps its widgets and their bindings alive.
        for (int i = 0; i < PageControl1->count(); ++i)
            if (PageControl1->tabText(i) == titulo) PageControl1->setTabVisible(i, v);
    };
    mostra(FromUtf8("Composição"), qryProdutos.text(QStringLiteral("COMPOSICAO")) == S);
    mostra(QStringLiteral("Grade | Lote"), qryProdutos.text(QStringLiteral("GRADE")) == S);
    mostra(QStringLiteral("Combustivel"), qryProdutos.text(QStringLiteral("COMBUSTIVEL")) == S);
    mostra(FromUtf8("Tab. Preço"), qryProdutos.text(QStringLiteral("USA_TAB_PRECO")) == S);
}

// ---- dataset rules ---------------------------------------------------------

void TFrmCadProduto::ligarEventos()
{
    // Runs when a product is appended. The defaults go into the row directly, so paraTela shows
    // them and the operator can change each one before saving.
    qryProdutos.onNewRecord = [this](Dataset& ds) {
        auto& emp = dados_.qryEmpresa;
        auto deEmpresa = [&](const char* col) {
            const QString c = QString::fromLatin1(col);
            // A closed company row or an absent column gives null, so the product starts without
            // that tax value and the append does not fail.
            return emp.isOpen() && emp.hasField(c) ? emp.value(c) : QVariant();
        };
        // This number is for display and for codes built while editing. antesDePostar draws
        // another at saving, and the product keeps that one.
        ds.setValue("CODIGO", dados_.Numerador(QStringLiteral("PRODUTO"), QStringLiteral("CODIGO")));
        ds.setValue("ATIVO", S);
        ds.setValue("TEMPO_ESPERA", 0);
        ds.setValue("REMEDIO", N);
        ds.setValue("PR_VENDA", 0);
        ds.setValue("PR_CUSTO", 0);
        ds.setValue("QTD_MIN", 1);
        ds.setValue("E_MEDIO", 1);
        // The eight zeros count as unknown, so the prediction chain fills them once a description
        // is entered. Any other value here would switch the prediction off for new products.
        ds.setValue("NCM", "00000000");
        ds.setValue("MARGEM", 0);
        ds.setValue("ORIGEM", 0);
        for (const char* f : {"QTD_ATUAL", "QTD_ATACADO", "PR_CUSTO_ANTERIOR", "PR_VENDA_ANTERIOR", "ULT_COMPRA",
                              "ULT_COMPRA_ANTERIOR", "PRECO_ATACADO", "COMISSAO", "DESCONTO"})
            ds.setValue(QString::fromLatin1(f), 0);
        ds.setValue("EMPRESA", dados_.idEmpresa);
        ds.setValue("CFOP", deEmpresa("CFOP"));
        ds.setValue("ALIQ_ICM", deEmpresa("ALIQ_ICMS"));
        ds.setValue("ALIQ_PIS", deEmpresa("ALIQ_PIS"));
        ds.setValue("ALIQ_COF", deEmpresa("ALIQ_COF"));
        ds.setValue("ALIQ_IPI", deEmpresa("ALIQ_IPI"));
        ds.setValue("CSTICMS", deEmpresa("CST_ICMS"));
        ds.setValue("CSTE", deEmpresa("CST_ENTRADA"));
        ds.setValue("CSTS", deEmpresa("CST_SAIDA"));
        ds.setValue("CSTIPI", deEmpresa("CST_IPI"));
        ds.setValue("CSOSN", deEmpresa("CSOSN"));
        ds.setValue("CEST", QString());
        ds.setValue("MEDIDAS", QString());
        ds.setValue("COR", "DIVERSAS");
        ds.setValue("CFOP_EXTERNO", deEmpresa("CFOP_EXTERNO"));
        ds.setValue("CST_EXTERNO", deEmpresa("CST_EXTERNO"));
        ds.setValue("CSOSN_EXTERNO", deEmpresa("CSOSN_EXTERNO"));
        ds.setValue("ALIQ_ICMS_EXTERNO", deEmpresa("ALIQ_ICMS_EXTERNO"));
        // Set explicitly because the tests in this file compare with S: every option starts turned
        // off and its page hidden.
        for (const char* f : {"PAGA_COMISSAO", "GRADE", "CONTROLA_ESTOQUE_GRADE", "USA_TAB_PRECO", "COMBUSTIVEL", "SERVICO",
                              "PRECO_VARIAVEL", "USA_IMEI", "COMPOSICAO"})
            ds.setValue(QString::fromLatin1(f), N);
        ds.setValue("EFISCAL", S);
        ds.setValue("DT_CADASTRO", hoje());
        ds.setValue("TIPO", "00-MERCADORIA PARA REVENDA");
    };
    // A reference may legitimately hold a dot ("AB.12"): only a dot left at
    // its end is dropped when editing starts.
    qryProdutos.afterEdit = [](Dataset& ds) {
        const QString ref = ds.text(QStringLiteral("REFERENCIA"));
        // One dot is removed, so "AB." becomes "AB" and "AB.." becomes "AB.". It happens on
        // entering edit, and the changed reference is stored only if the product is saved.
        if (ref.endsWith(u'.')) ds.setValue("REFERENCIA", ref.left(ref.size() - 1));
    };
    // The hook runs inside post(), and so inside the transaction its caller opened. A failure
    // there, or an exception from the hook, leaves neither the product nor its side records.
    qryProdutos.beforePost = [this](Dataset&) { antesDePostar(); };
    qryProdutos.afterPost = [this](Dataset&) { vOperacao.clear(); };
    // Every opening of the product row refreshes the dependent lists, so callers never have to
    // open them one by one.
    qryProdutos.afterOpen = [this](Dataset&) { abrirSatelites(); };
}

// Prepares the row and writes the records that belong to it. The order is binding: the final code
// comes first, because the default reference, the price history, the stock adjustment and the
// grade removal all use it.
void TFrmCadProduto::antesDePostar()
{
    auto& ds = qryProdutos;
    vOperacao = QStringLiteral("ALTERAR");
    if (ds.inserting()) {
        vOperacao = QStringLiteral("NOVO");
        const int mostrado = ds.value(QStringLiteral("CODIGO")).toInt();
        // Another terminal may have stored a product with the displayed number in the meantime, so
        // a number is drawn again at the moment of writing.
        const int novo = dados_.Numerador(QStringLiteral("PRODUTO"), QStringLiteral("CODIGO"));
        if (novo != mostrado) {
            // Codes built from the number shown while editing are built again
            // from the number the product really gets: "777" + code must
            // always encode this product.
            for (const char* f : {"CODBARRA", "COD_BARRA_ATACADO"}) {
                const QString campo = QString::fromLatin1(f);
                // Only a barcode that equals the one generated for the old number is replaced; one
                // typed by the operator does not match and stays. If 12 was shown and 13 is drawn,
                // 7770000000128 becomes 7770000000135.
                if (mostrado > 0 && ds.text(campo) == GeraEANProduto(mostrado)) ds.setValue(campo, GeraEANProduto(novo));
            }
            const int modelo = dados_.qryConfig.isOpen() && dados_.qryConfig.hasField(QStringLiteral("MODELO_BALANCA"))
                                   ? dados_.qryConfig.asInt(QStringLiteral("MODELO_BALANCA"))
                                   : 0;
            // Follows the same rule for the scale code. A value here proves that the scale model
            // is not 0, so the second call also returns one and can be dereferenced. A number too
            // long for the model throws and stops the save.
            const auto antigo = pdv::backoffice::Gera_prefixo(QString::number(mostrado), modelo);
            if (antigo && ds.text(QStringLiteral("PREFIXO_BALANCA")) == *antigo)
                ds.setValue("PREFIXO_BALANCA", *pdv::backoffice::Gera_prefixo(QString::number(novo), modelo));
            ds.setValue("CODIGO", novo);
        }
        // A new product's balance is its initial stock, and an unfilled one counts as 0. Later
        // saves do not touch the balance here, because sales and purchases have moved it since.
        ds.setValue("QTD_ATUAL", ds.value(QStringLiteral("ESTOQUE_INICIAL")).isNull() ? QVariant(0)
                                                                                      : ds.value(QStringLiteral("ESTOQUE_INICIAL")));
    }
    // Runs after the renumbering, so a generated barcode is never mistaken for a missing one. The
    // placeholder makes the column non-empty for every stored product.
    if (ds.text(QStringLiteral("CODBARRA")).trimmed().isEmpty()) ds.setValue("CODBARRA", kSemGtin);
    // The reference falls back to the product's own code, read from the row after it became final.
    if (ds.text(QStringLiteral("REFERENCIA")).trimmed().isEmpty()) ds.setValue("REFERENCIA", ds.text(QStringLiteral("CODIGO")));
    const int cod = ds.value(QStringLiteral("CODIGO")).toInt();
    // The former price goes to the history only when it differs from the one being stored. For a
    // new product the former price is 0. A failed write of the history is announced but does not
    // stop the save.
    if (ds.currency(QStringLiteral("PR_VENDA")) != rUltimoPreco && !pdv::core::GravaUltimoPreco(dados_, cod, rUltimoPreco))
        aviso(QStringLiteral("ATENÇÃO !"), FromUtf8("Falha ao gravar ultimo preço"));
    // The initial-stock adjustment and the removal of the variant rows are
    // written in the product's own transaction (no row without the other).
    if (vOperacao == QLatin1String("NOVO") && ds.currency(QStringLiteral("ESTOQUE_INICIAL")) > Currency()) {
        const QVariant qtd = ds.value(QStringLiteral("ESTOQUE_INICIAL"));
        const QDate dia = hoje();
        // The row's number is passed to the callback, which inserts with it. Entries without
        // initial stock are not written, since they would record a movement of nothing.
        dados_.InsereNumerado(QStringLiteral("ACERTA_ESTOQUE"), [&](int key) {
            dados_.Conexao.execute(QStringLiteral("insert into ACERTA_ESTOQUE (CODIGO, FKPRODUTO, DATA, QTD_A, QTD_F, E_S) "
                                                  "values (:c, :p, :d, :q, 0, 'E')"),
                                   {{QStringLiteral("c"), key}, {QStringLiteral("p"), cod}, {QStringLiteral("d"), dia},
                                    {QStringLiteral("q"), qtd}});
        });
    }
    // Saving with the grade option unticked deletes every variant of the product. A product that
    // never had any loses nothing, so no check is needed first.
    if (ds.text(QStringLiteral("GRADE")) != S)
        dados_.Conexao.execute(QStringLiteral("delete from PRODUTO_GRADE where FK_PRODUTO = :p"), {{QStringLiteral("p"), cod}});
}

void TFrmCadProduto::postarProduto()
{
    // A new product's code is drawn again at saving; when another terminal
    // saves the same number at the same moment the next one is tried.
    if (!qryProdutos.inserting()) {
        // A stored product keeps its code, so there is no number to compete for and an error goes
        // straight to the caller.
        qryProdutos.post();
        return;
    }
    for (int tentativa = 1;; ++tentativa) {
        // Each attempt has its own savepoint. The beforePost hook may already have written a stock
        // adjustment when the insert fails, and without going back to the savepoint that record
        // would remain for a code that was not stored.
        pdv::db::Savepoint sp(dados_.Conexao, QStringLiteral("PDV_PRODUTO"));
        try {
            qryProdutos.post();
            return;
        } catch (const pdv::db::DbError& e) {
            // Only a uniqueness conflict is worth another try, and only while attempts remain and
            // the row is still being inserted; everything else is passed on. The next post runs
            // beforePost again, which draws a new number.
            if (!e.isUniqueViolation() || tentativa >= pdv::db::kTentativasConflito || !qryProdutos.inserting()) throw;
            sp.rollback();
        }
    }
}

void TFrmCadProduto::aviso(const QString& titulo, const QString& texto)
{
    pdv::core::Tfrmavisa_cx::Avisar(titulo, texto, this);
}

bool TFrmCadProduto::existeOutro(const QString& coluna, const QString& valor, QString* descricao)
{
    // A column name cannot be a query parameter, so it is picked from two fixed names: anything
    // other than DESCRICAO searches by barcode. Caller text never enters the statement.
    pdv::db::Query q(dados_.Conexao, QStringLiteral("select first 1 CODIGO, DESCRICAO from PRODUTO where %1 = :v and CODIGO <> :c")
                                         .arg(coluna == QLatin1String("DESCRICAO") ? QStringLiteral("DESCRICAO")
                                                                                   : QStringLiteral("CODBARRA")));
    q.setParam(QStringLiteral("v"), valor);
    // Leaves out the product being edited, which would otherwise always be found as its own
    // duplicate.
    q.setParam(QStringLiteral("c"), codigo());
    q.open();
    if (q.eof()) return false;
    // Code and description are joined by a dash, and cxGravarClick splits the text at the first
    // one. The code comes first because a description may contain dashes itself.
    if (descricao) *descricao = q.text(QStringLiteral("CODIGO")) + u'-' + q.text(QStringLiteral("DESCRICAO"));
    return true;
}

// ---- save --------------------------------------------------------------------

bool TFrmCadProduto::cxGravarClick()
{
    if (somenteLeitura_) return false;
    daTelaTudo();
    auto& ds = qryProdutos;
    const QString barra = ds.text(QStringLiteral("CODBARRA")).trimmed();
    QString outro;
    if (ds.inserting()) {
        // A new product with a barcode already in use is refused outright. An existing product is
        // only asked about it further down, so that a duplicate already stored does not make it
        // impossible to save.
        if (!barra.isEmpty() && barra != kSemGtin && existeOutro(QStringLiteral("CODBARRA"), barra, &outro)) {
            pdv::ui::showMessage(FromUtf8("Já existe produto cadastrado com este CÓDIGO DE BARRAS!\r\n") + outro,
                                 pdv::ui::MsgKind::Warning, this);
            return false;
        }
        // Equal descriptions are allowed once confirmed, and the question is asked for new
        // products only.
        if (existeOutro(QStringLiteral("DESCRICAO"), ds.text(QStringLiteral("DESCRICAO")), nullptr) &&
            !pdv::ui::confirm(FromUtf8("Já existe produto cadastrado com esta DESCRIÇÃO!\r\nDeseja Continuar ?"), this))
            return false;
    }
    if (!editando()) return false;
    // Stock kept per variant must add up to the product's stock.
    if (dados_.qryEmpresa.isOpen() && dados_.qryEmpresa.text(QStringLiteral("BLOQUEAR_ESTOQUE_NEGATIVO")) == S &&
        ds.text(QStringLiteral("GRADE")) == S && ds.text(QStringLiteral("CONTROLA_ESTOQUE_GRADE")) == S) {
        // Applies only when the company blocks negative stock and the product controls stock by
        // variant. Variants of 3 and 4 against a balance of 8 are refused. The sum comes from the
        // database, since cell edits are written there at once.
        const Currency soma = pdv::db::toCurrency(
            dados_.Conexao.scalar(QStringLiteral("select coalesce(sum(QTD), 0) from PRODUTO_GRADE where FK_PRODUTO = :p"),
                                  {{QStringLiteral("p"), codigo()}}),
            3);
        if (soma != ds.currency(QStringLiteral("QTD_ATUAL"))) {
            pdv::ui::showError(FromUtf8("Quantidade em Grade é Diferente de Estoque Atual!!"), this);
            return false;
        }
    }
    if (!barra.isEmpty() && barra != kSemGtin && existeOutro(QStringLiteral("CODBARRA"), barra, &outro)) {
        const int dash = outro.indexOf(u'-');
        if (!pdv::ui::confirm(FromUtf8("Código de Barras já Cadastrado!\r") + outro.left(dash) + u'-' + outro.mid(dash + 1) +
                                  QStringLiteral("\r Deseja Continuar?"),
                              this)) {
            edtCodBarra->setFocus();
            return false;
        }
    }
    if (ds.text(QStringLiteral("COMBUSTIVEL")) == S) {
        const Currency soma = ds.currency(QStringLiteral("GLP")) + ds.currency(QStringLiteral("GNN")) + ds.currency(QStringLiteral("GNI"));
        // Either the three shares make up exactly 100 or none was filled in, which gives 0. For
        // instance 60 + 30 + 10 passes and 60 + 30 does not.
        if (soma != Currency(100) && soma != Currency()) {
            pdv::ui::showError(FromUtf8("A soma das alíquotas de GLP, GNi e GNn são diferentes de 100% "), this);
            return false;
        }
    }
    const QString cst = ds.text(QStringLiteral("CSTICMS")).trimmed();
    if (!ValidaCSTICMS(cst)) {
        pdv::ui::showMessage(FromUtf8("CST ICMS inválido"), pdv::ui::MsgKind::Warning, this);
        edtCSTICMS->setFocus();
        return false;
    }
    // These NCM chapters are flagged without asking, whatever the box says. The flag is the same
    // column that both chkMaior18 and chkRemedio show.
    for (const char* p : {"2402", "2203", "2204", "2206", "2208"})
        if (ds.text(QStringLiteral("NCM")).startsWith(QLatin1String(p))) ds.setValue("REMEDIO", S);
    if (ds.text(QStringLiteral("DESCRICAO")).trimmed().isEmpty()) {
        aviso(QStringLiteral("Mensagem "), FromUtf8("Digite uma Descrição "));
        edtDescricao->setFocus();
        return false;
    }
    // A group is required, so null is refused along with a negative key. The brand below is
    // optional: null passes and only a negative key is refused.
    if (ds.isNull(QStringLiteral("GRUPO")) || ds.asInt(QStringLiteral("GRUPO")) < 0) {
        aviso(FromUtf8("ATENÇÃO !"), QStringLiteral("Informe um Grupo !"));
        return false;
    }
    if (!ds.isNull(QStringLiteral("FK_MARCA")) && ds.asInt(QStringLiteral("FK_MARCA")) < 0) {
        aviso(FromUtf8("ATENÇÃO !"), QStringLiteral("Informe uma Marca !"));
        return false;
    }
    // A zero price only warns and the save goes on, unlike the checks around it.
    if (ds.currency(QStringLiteral("PR_VENDA")).isZero())
        aviso(FromUtf8("ATENÇÃO !"), FromUtf8("Preço de Venda não informado, pode atrapalhar o desempenho do PDV !"));
    if (ds.text(QStringLiteral("UNIDADE")).trimmed().isEmpty()) {
        aviso(FromUtf8("ATENÇÃO !"), QStringLiteral("Informe uma Unidade de Medida !"));
        cbUnidade->setFocus();
        return false;
    }
    // The first character of the CST is the origin, so "060" gives situation "60", which requires
    // a CEST.
    const QString sit = cst.mid(1, 2);
    if ((sit == QLatin1String("10") || sit == QLatin1String("30") || sit == QLatin1String("60") || sit == QLatin1String("70")) &&
        ds.text(QStringLiteral("CEST")).trimmed().isEmpty()) {
        aviso(FromUtf8("ATENÇÃO !"), FromUtf8("A partir do Convênio 92 e da Nota Técnica 2015/003 da Sefaz,\ro Codigo CEST "
                                                "se tornou um campo obrigatório para produtos com ST !"));
        return false;
    }
    try {
        // Runs outside the transaction because it may show a message; it reports its own failure
        // and the save continues without a scale code. A code the operator typed is kept.
        if (ds.text(QStringLiteral("PREFIXO_BALANCA")).trimmed().isEmpty()) Gera_prefixo();
        // Leaving the block without commit undoes the product together with the history and stock
        // records written by the hook.
        pdv::db::Transaction tx(dados_.Conexao);
        postarProduto();
        tx.commit();
    } catch (const std::exception& e) {
        // Nothing was stored; a row whose write failed is still in edit.
        if (!editando()) ds.edit();
        pdv::ui::showError(FromUtf8(e.what()), this);
        return false;
    }
    codigoGravado_ = codigo();
    // The saved price becomes the base for the next comparison, so a second save with the same
    // price adds nothing to the history.
    rUltimoPreco = ds.currency(QStringLiteral("PR_VENDA"));
    // Has to be set before accept(), because the handler of finished runs inside it and would
    // reset codigoGravado_ to 0.
    salvou_ = true;
    pdv::ui::showMessage(FromUtf8("Gravado com Sucesso !"), pdv::ui::MsgKind::Information, this);
    accept();
    return true;
}

void TFrmCadProduto::btnSairClick()
{
    if (editando()) {
        // Answering no means the changes are wanted, so they are saved. If a check refuses them
        // the register stays open. The discarded edit is cancelled by the handler of finished.
        if (pdv::ui::confirm(FromUtf8("Deseja sair sem gravar as alterações?"), this)) {
            reject();
            return;
        }
        cxGravarClick();
        return;
    }
    reject();
}

void TFrmCadProduto::closeEvent(QCloseEvent* e)
{
    Form::closeEvent(e);
}

void TFrmCadProduto::showEvent(QShowEvent* e)
{
    Form::showEvent(e);
    // The data is prepared when the window is shown and not when it is built, so the caller has
    // time to choose the product first.
    FormShow();
}

void TFrmCadProduto::FormShow()
{
    if (!qryProdutos.isOpen()) qryProdutos.open();
    // Cleared before it is set again, so the price of a product shown earlier cannot end up in
    // another one's history.
    rUltimoPreco = Currency();
    // Lists come before paraTela, which can only select entries that already exist.
    carregarListas();
    // Only a stored product has a former price. A row being inserted keeps 0, which is what
    // antesDePostar compares with.
    if (qryProdutos.currency(QStringLiteral("PR_VENDA")) > Currency() && !qryProdutos.inserting())
        rUltimoPreco = qryProdutos.currency(QStringLiteral("PR_VENDA"));
    // The satellites were opened with the product row (afterOpen).
    AtualizaTotalCusto();
    paraTela();
    PageControl1->setCurrentIndex(0);
    edtDescricao->setFocus();
    somenteLeitura_ = false;
    try {
        somenteLeitura_ = pdv::core::schema::cadastroSomenteLeitura(dados_.Conexao);
    } catch (const std::exception&) {
    }
    // Done last, after the screen is filled and the focus set, so nothing that follows opens the
    // controls again.
    if (somenteLeitura_) bloqueiaEdicao();
}

void TFrmCadProduto::bloqueiaEdicao()
{
    // Cancelling the edit is what really stops changes, because the handlers test editando()
    // before writing. Disabling the controls below only makes it visible.
    if (editando()) qryProdutos.cancel();
    paraTela();
    // Text fields become read-only and are not disabled, so their content can still be selected
    // and copied.
    for (auto* e : findChildren<QLineEdit*>()) e->setReadOnly(true);
    for (auto* c : findChildren<QCheckBox*>()) c->setEnabled(false);
    for (auto* c : findChildren<QComboBox*>()) c->setEnabled(false);
    for (auto* t : findChildren<QTableView*>()) t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // What only reads, or moves the stock out (the manual movement offers
    // its exit kinds only), stays.
    for (auto* b : findChildren<QPushButton*>())
        if (b != btnSair && b != btnMovimentacao && b != btnMovManual) b->setEnabled(false);
    setWindowTitle(windowTitle() + FromUtf8(" (somente consulta)"));
    pdv::ui::showMessage(FromUtf8("Este terminal não tem permissão para incluir ou alterar produtos: o cadastro abre "
                                  "somente para consulta. Para liberar o cadastro neste terminal, peça ao responsável "
                                  "pelo sistema (pdv-banco --cadastro)."),
                         pdv::ui::MsgKind::Warning, this);
}

void TFrmCadProduto::abrirSatelites()
{
    const int cod = codigo();
    for (Dataset* ds : {&qryComposicao, &qryGrade, &qryTabPreco, &qryUltimosPrecos}) {
        // Each list is closed first, because a new parameter takes effect only with the next
        // opening. All four use the parameter name id, which lets one loop serve them.
        ds->close();
        ds->setParam(QStringLiteral("id"), cod);
        ds->open();
    }
    const QString ref = qryProdutos.isOpen() ? qryProdutos.text(QStringLiteral("REFERENCIA")).trimmed() : QString();
    qryReferencias.close();
    // With a blank reference the query would list every product that has none either. Searching
    // for "0" avoids that.
    qryReferencias.setParam(QStringLiteral("ref"), ref.isEmpty() ? QStringLiteral("0") : ref);
    qryReferencias.open();
    // The models are null until the screen is built. gComp_ is tested for all three grids, because
    // criarTela creates them together.
    if (gComp_) {
        // Drops the values kept from cell edits before the new rows are set, as on showing the
        // grade page: the row positions may now belong to other records.
        static_cast<ModeloGrade*>(gGrade_)->limparAlterados();
        // The grids work on copies of the rows, so moving through a dataset, as the label loop
        // does, does not disturb what is displayed.
        gComp_->definir(pdv::ui::CopiarLinhas(qryComposicao));
        gGrade_->definir(pdv::ui::CopiarLinhas(qryGrade));
        gTab_->definir(pdv::ui::CopiarLinhas(qryTabPreco));
        AtualizaTotalGrade();
    }
    if (gUltimos_) {
        gUltimos_->definir(pdv::ui::CopiarLinhas(qryUltimosPrecos));
        gRefs_->definir(pdv::ui::CopiarLinhas(qryReferencias));
    }
    AtualizaTotalCusto();
    // Reopened rows end a pending price-table edit.
    estadoTab_ = EstadoTab::Navegando;
    atualizarBotoesTab();
}

// ---- field rules -------------------------------------------------------------

void TFrmCadProduto::PrecoCustoExit()
{
    // Outside edit nothing is recalculated, so merely tabbing through the fields of a product does
    // not change it.
    if (!editando()) return;
    auto& ds = qryProdutos;
    const Currency custo = ds.currency(QStringLiteral("PR_CUSTO"));
    // A cost of zero leaves price and percentage untouched, so a price typed for a product without
    // cost survives.
    if (custo > Currency()) {
        const Currency c2 = ds.currency(QStringLiteral("PR_CUSTO2"));
        // How far the second cost lies above the first, in percent: 80 against 100 gives 100 * 100
        // / 80 - 100 = 25. A lower second cost is stored as 0.
        Currency perc = (c2.mul(Currency(100)).div(custo) - Currency(100)).round2();
        if (perc < Currency()) perc = Currency();
        ds.setValue("PERC_CUSTO", perc);
        ds.setValue("PR_CUSTO_ANTERIOR", custo);
        // The margin is kept and the price follows: cost 10,00 with 35% gives 13,50. This replaces
        // a price typed earlier.
        ds.setValue("PR_VENDA", maisPercentual(custo, ds.currency(QStringLiteral("MARGEM"))));
    }
}

void TFrmCadProduto::MargemExit()
{
    if (!editando()) return;
    // Uses the stored cost and the margin just typed. Unlike the cost rule it has no test for
    // zero, so with cost 0 the price becomes 0.
    qryProdutos.setValue("PR_VENDA", maisPercentual(qryProdutos.currency(QStringLiteral("PR_CUSTO")),
                                                    qryProdutos.currency(QStringLiteral("MARGEM"))));
}

void TFrmCadProduto::PrecoVendaExit()
{
    if (!editando()) return;
    const Currency custo = qryProdutos.currency(QStringLiteral("PR_CUSTO"));
    if (custo > Currency()) {
        // The reverse calculation: cost 80 and price 100 give a margin of 25. It is left unrounded
        // by this line, so pricing again from the stored margin stays close to the typed price.
        Currency m = qryProdutos.currency(QStringLiteral("PR_VENDA")).mul(Currency(100)).div(custo) - Currency(100);
        // A price below cost is accepted as typed and shows a margin of 0. Zero cost is excluded
        // above, since the division would have no result.
        if (m < Currency()) m = Currency();
        qryProdutos.setValue("MARGEM", m);
    }
}

void TFrmCadProduto::CodBarraExit()
{
    // Only weighed products get a barcode made for them here. Others may stay blank and receive
    // the placeholder when saved.
    if (!editando() || qryProdutos.text(QStringLiteral("PRODUTO_PESADO")) != S) return;
    if (qryProdutos.text(QStringLiteral("CODBARRA")).trimmed().isEmpty()) {
        try {
            // Built from the number currently shown. For a new product antesDePostar recognises
            // this barcode and builds it again if the final number differs.
            qryProdutos.setValue("CODBARRA", GeraEANProduto(codigo()));
        } catch (const std::invalid_argument& e) {
            pdv::ui::showMessage(FromUtf8(e.what()), pdv::ui::MsgKind::Warning, this);
        }
    }
}

void TFrmCadProduto::CodBarraAtacadoExit()
{
    if (!editando()) return;
    // A blank box barcode is generated for every product, not just weighed ones. Clearing the
    // field and leaving it therefore produces a new code.
    if (qryProdutos.text(QStringLiteral("COD_BARRA_ATACADO")).trimmed().isEmpty()) {
        try {
            qryProdutos.setValue("COD_BARRA_ATACADO", GeraEANProduto(codigo()));
        } catch (const std::invalid_argument& e) {
            pdv::ui::showMessage(FromUtf8(e.what()), pdv::ui::MsgKind::Warning, this);
            return;
        }
    }
    // The unit barcode takes over the box barcode when it is missing, typed or generated. An
    // existing unit barcode is not changed.
    if (qryProdutos.text(QStringLiteral("CODBARRA")).trimmed().isEmpty())
        qryProdutos.setValue("CODBARRA", qryProdutos.value(QStringLiteral("COD_BARRA_ATACADO")));
}

void TFrmCadProduto::ReferenciaExit()
{
    if (editando() && qryProdutos.text(QStringLiteral("REFERENCIA")).trimmed().isEmpty())
        qryProdutos.setValue("REFERENCIA", lblCodigo->text());
}

void TFrmCadProduto::EstoqueInicialExit()
{
    // While inserting, the balance follows the initial stock so the screen agrees with what will
    // be stored. For a stored product the field can change without moving the balance.
    if (qryProdutos.inserting()) qryProdutos.setValue("QTD_ATUAL", qryProdutos.value(QStringLiteral("ESTOQUE_INICIAL")));
}

void TFrmCadProduto::ProdutoPesadoClick()
{
    // The same rule as the click connected in criarTela, but decided by the stored flag instead of
    // the box.
    if (editando() && qryProdutos.text(QStringLiteral("PRODUTO_PESADO")) == S) Gera_prefixo();
}

void TFrmCadProduto::Gera_prefixo()
{
    if (!editando()) return;
    // Without the setting the model is 0, for which the free function returns no value and the
    // stored code stays.
    const int modelo = dados_.qryConfig.isOpen() && dados_.qryConfig.hasField(QStringLiteral("MODELO_BALANCA"))
                           ? dados_.qryConfig.asInt(QStringLiteral("MODELO_BALANCA"))
                           : 0;
    try {
        // The full qualification is needed because this member function hides the free function of
        // the same name. A code too long for the scale is reported and the field is left for the
        // operator to fill.
        if (const auto p = pdv::backoffice::Gera_prefixo(qryProdutos.text(QStringLiteral("CODIGO")), modelo))
            qryProdutos.setValue("PREFIXO_BALANCA", *p);
    } catch (const std::invalid_argument& e) {
        pdv::ui::showMessage(FromUtf8(e.what()), pdv::ui::MsgKind::Warning, this);
    }
}

// ---- pickers and other forms ---------------------------------------------------

void TFrmCadProduto::btnGrupoClick()
{
    // The button stays disabled while the picker is open, so it cannot be opened a second time; it
    // is released before the lists are read again.
    btnGrupo->setEnabled(false);
    TfrmGrupo f(dados_, this);
    pdv::ui::execModal(f);
    // The record on which the picker was left is taken as the choice, however it was closed.
    // Outside edit the picker still opens, but its record is not used.
    if (editando() && f.qry.isOpen() && !f.qry.isEmpty()) {
        qryProdutos.setValue("GRUPO", f.qry.value(QStringLiteral("CODIGO")));
        // A group can mark its products as weighed. Only the flag is set here; the scale code
        // follows at saving, when a blank one is generated.
        if (f.qry.text(QStringLiteral("BAL_CHECK")) == S) qryProdutos.setValue("PRODUTO_PESADO", S);
    }
    btnGrupo->setEnabled(true);
    // A group registered in the picker must be in the list before paraTela looks for it. This also
    // rereads the other lists.
    carregarListas();
    paraTela();
    cbGrupo->setFocus();
}

void TFrmCadProduto::btnMarcaClick()
{
    btnMarca->setEnabled(false);
    TfrmMarca f(dados_, this);
    pdv::ui::execModal(f);
    // Works like the group picker, without side effects on other columns.
    if (editando() && f.qry.isOpen() && !f.qry.isEmpty()) qryProdutos.setValue("FK_MARCA", f.qry.value(QStringLiteral("CODIGO")));
    btnMarca->setEnabled(true);
    carregarListas();
    paraTela();
    cbMarca->setFocus();
}

void TFrmCadProduto::btnUnidadeClick()
{
    btnUnidade->setEnabled(false);
    TfrmUnidade f(dados_, this);
    pdv::ui::execModal(f);
    // UNIDADE holds the unit's code itself, the same value that carregarListas uses as the key of
    // cbUnidade.
    if (editando() && f.qry.isOpen() && !f.qry.isEmpty()) qryProdutos.setValue("UNIDADE", f.qry.value(QStringLiteral("CODIGO")));
    btnUnidade->setEnabled(true);
    carregarListas();
    paraTela();
    edtCustoMedio->setFocus();
}

void TFrmCadProduto::btnPrincipioClick()
{
    btnPrincipio->setEnabled(false);
    TfrmPrincipio f(dados_, this);
    pdv::ui::execModal(f);
    if (editando() && f.qry.isOpen() && !f.qry.isEmpty())
        qryProdutos.setValue("FK_PRINCIPIO_ATIVO", f.qry.value(QStringLiteral("CODIGO")));
    btnPrincipio->setEnabled(true);
    // The picker may have registered the ingredient just chosen.
    QStringList textos{QString()};
    QVariantList chaves{QVariant()};
    pdv::db::Cursor q(dados_.Conexao, QStringLiteral("select CODIGO, DESCRICAO from PRINCIPIO_ATIVO order by DESCRICAO"));
    while (q.next()) {
        chaves << q.value(0);
        textos << q.value(1).toString();
    }
    // Only this list is read again, since nothing else can have changed in the picker. paraTela
    // then selects the ingredient.
    encherLista(cbPrincipio, std::move(textos), std::move(chaves));
    paraTela();
}

void TFrmCadProduto::btnFornecedorClick()
{
    // This dataset belongs to the shared data module and not to this form, so it must be returned
    // without a pending record whatever happens below.
    auto& p = dados_.qryPessoas;
    try {
        if (!p.isOpen()) p.open();
        TfrmCadPessoa f(dados_, this, servicos_);
        // The new record is appended after the form is built, and the defaults come after the
        // append so that they override what the append itself fills in.
        p.append();
        auto emp = [&](const char* c) {
            const QString n = QString::fromLatin1(c);
            return dados_.qryEmpresa.isOpen() && dados_.qryEmpresa.hasField(n) ? dados_.qryEmpresa.value(n) : QVariant();
        };
        p.setValue("TIPO", FromUtf8("JURÍDICA"));
        p.setValue("FORN", S);
        p.setValue("REGIME_TRIBUTARIO", "SIMPLES");
        for (const char* c : {"TECNICO", "ATENDENTE"}) p.setValue(QString::fromLatin1(c), N);
        // State and city are proposed from the company, on the assumption that a supplier is often
        // nearby; absent columns give null.
        p.setValue("UF", emp("UF"));
        p.setValue("CODMUN", emp("ID_CIDADE"));
        p.setValue("MUNICIPIO", emp("CIDADE"));
        pdv::ui::execModal(f);
    } catch (const std::exception& e) {
        pdv::ui::showError(FromUtf8(e.what()), this);
    }
    // If the form was left without saving, or an error interrupted it, the shared record would
    // still be in insertion and disturb the next user of the dataset.
    if (p.editingOrInserting()) p.cancel();
    // The new supplier can be chosen at once; the product's own is kept.
    try {
        // Guarded separately, so a failed reload is reported while the register stays open with
        // the list it already had.
        carregarFornecedores();
    } catch (const std::exception& e) {
        pdv::ui::showError(FromUtf8(e.what()), this);
    }
    paraTela();
}

void TFrmCadProduto::btnMovimentacaoClick()
{
    TFrmCardex f(dados_, this, servicos_);
    // The product is handed over through public members before the form runs, since its
    // constructor does not receive it.
    f.iCodProd = codigo();
    f.lblProduto->setText(qryProdutos.text(QStringLiteral("CODBARRA")) + QStringLiteral(" - ") +
                          qryProdutos.text(QStringLiteral("DESCRICAO")));
    pdv::ui::execModal(f);
}

void TFrmCadProduto::btnMovManualClick()
{
    // A manual movement refers to a stored product by its code, and the number shown during
    // insertion is not final yet.
    if (qryProdutos.inserting() || codigo() <= 0) {
        pdv::ui::showMessage(FromUtf8("Grave o produto antes da movimentação manual."), pdv::ui::MsgKind::Warning, this);
        return;
    }
    // Remembered before the dialog opens, because the steps after it depend on whether there were
    // changes to drop.
    const bool editava = editando();
    if (editava && !pdv::ui::confirm(FromUtf8("As alterações não gravadas deste produto serão descartadas. Deseja continuar?"),
                                     this))
        return;
    TFrmMovManual f(dados_, codigo(), this, somenteLeitura_);
    // If the movement is given up, nothing has been discarded: the pending changes are still in
    // the row and editing goes on.
    if (pdv::ui::execModal(f) != QDialog::Accepted) return;
    // The movement changed the stored balance. The old edit is cancelled, the row read again and
    // editing resumed, so a later save does not write the former balance back.
    if (editava) qryProdutos.cancel();
    qryProdutos.refresh();
    if (editava) qryProdutos.edit();
}

void TFrmCadProduto::btnEtiquetasClick()
{
    // The labels are queued first and the layout is chosen afterwards. Giving up in the questions
    // of incluir_etiquetas adds nothing, but the label window still opens with whatever the queue
    // already holds.
    incluir_etiquetas();
    const bool padrao = pdv::ui::confirm(FromUtf8("Usar Etiqueta Padrão Sistema  ?"), this);
    if (padrao) {
        // This form receives the shared queue as a pointer that it does not own; the other form is
        // given only the data module.
        TfrmEtiquetasForts f(dados_, this, servicos_.filaEtiquetas.get());
        pdv::ui::execModal(f);
    } else {
        TfrmEtiquetasFast f(dados_, this);
        pdv::ui::execModal(f);
    }
}

void TFrmCadProduto::btnEtiquetasGradeClick()
{
    if (!pdv::ui::confirm(QStringLiteral("Etiqueta de Grade ?"), this)) {
        pdv::ui::showMessage(QStringLiteral("A etiqueta Individual deve ser emitida Na Lista de produtos"),
                             pdv::ui::MsgKind::Information, this);
        return;
    }
    TfrmEtiquetasForts f(dados_, this, servicos_.filaEtiquetas.get());
    const bool gondola = pdv::ui::confirm(QStringLiteral("Etiqueta de Gondola ?"), this);
    const auto texto = [this](const char* c) { return qryProdutos.text(QString::fromLatin1(c)); };
    // The grade rows are reloaded with the page, so every run walks all of them.
    if (qryGrade.isOpen() && !qryGrade.isEmpty()) {
        // Starts from the first record every time, because the dataset may have been left at its
        // end by an earlier run.
        for (qryGrade.first(); !qryGrade.eof(); qryGrade.next()) {
            // A shelf label is needed once per variant, other labels once per piece: a variant
            // with quantity 3 gives three labels. With a quantity of zero or less the inner loop
            // does not run.
            const qint64 copias = gondola ? 1 : qryGrade.currency(QStringLiteral("QTD")).toUnits();
            for (qint64 n = 0; n < copias; ++n) {
                EtiquetaLayout e;
                e.CODIGO = qryGrade.asInt(QStringLiteral("FK_PRODUTO"));
                e.CODBARRA = gondola ? qryGrade.text(QStringLiteral("CODBARRAS")) : texto("CODBARRA");
                // These cuts bound the texts for the label; description, application, unit, group
                // and brand each have their own length. The stored product is not changed.
                e.DESCRICAO = texto("DESCRICAO").left(100);
                e.PR_VENDA = qryProdutos.currency(QStringLiteral("PR_VENDA"));
                e.PRECO_ATACADO = qryProdutos.currency(QStringLiteral("PRECO_ATACADO"));
                e.REFERENCIA = texto("REFERENCIA");
                e.APLICACAO = texto("APLICACAO").left(50);
                e.UNIDADE = texto("UNIDADE").left(3);
                e.DESC_GRUPO = texto("GRUPO_SL").left(35);
                e.DESC_MARCA = texto("DESC_MARCA").left(35);
                e.Tamanho = texto("MEDIDAS");
                e.Cor = texto("COR");
                f.cdsProduto.push_back(std::move(e));
            }
        }
    }
    pdv::ui::execModal(f);
}

void TFrmCadProduto::btnGerarAutomaticoClick()
{
    // The generator creates rows that refer to the product's code, so that code has to be the
    // final one.
    if (qryProdutos.inserting()) {
        pdv::ui::showMessage(FromUtf8("Grave o produto antes de gerar a grade."), pdv::ui::MsgKind::Warning, this);
        return;
    }
    Tfrmgradeauto f(dados_, *this, this);
    pdv::ui::execModal(f);
    // The generator writes its own rows, so the lists of this form are read again before the
    // repaint.
    abrirSatelites();
    paraTela();
}

void TFrmCadProduto::ImagemClick()
{
    if (!editando()) return;
    const auto arq = escolherImagem(
        QStringLiteral("Imagem do produto"),
        QStringLiteral("All (*.gif *.png *.jpg *.jpeg *.bmp *.ico *.tif *.tiff);;GIF (*.gif);;PNG (*.png);;"
                       "JPEG (*.jpg *.jpeg);;Bitmap (*.bmp);;Ícone (*.ico);;TIFF (*.tif *.tiff)"),
        servicos_.pastaImagens, this);
    // No file chosen: the present picture stays.
    if (!arq) return;
    // Read by its content, whatever the extension says; kept as PNG, the one
    // format the program reads back.
    const QImage img(*arq);
    if (img.isNull()) {
        pdv::ui::showError(FromUtf8("Não foi possível ler a imagem %1.").arg(*arq), this);
        return;
    }
    QByteArray png;
    QBuffer b(&png);
    // The buffer has to be open for writing before the image is saved into it; the bytes land in
    // png without a temporary file.
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    // The picture is only placed in the row. It reaches the database when the product is saved and
    // is dropped if the edit is cancelled.
    qryProdutos.setValue("FOTO", png);
}

void TFrmCadProduto::btnLimparImagemClick()
{
    // Null in FOTO means no picture, and mostrarFoto answers it with the placeholder, the same
    // image shown directly on the next line.
    if (editando()) qryProdutos.setValue("FOTO", QVariant());
    if (imgFoto) mostrarIndisponivel();
}

void TFrmCadProduto::btnUsarFotoRefClick()
{
    if (!editando()) return;
    // The picture is taken from the row as it stands, saved or not. An empty one is also carried
    // over and clears the picture of the listed products.
    const QVariant foto = qryProdutos.value(QStringLiteral("FOTO"));
    if (!pdv::ui::confirm(QStringLiteral("Salvar esta imagem para todos produtos da Referencia ?"), this)) return;
    std::vector<int> codigos;
    if (qryReferencias.isOpen() && !qryReferencias.isEmpty()) {
        const int atual = qryReferencias.recNo();
        // The keys are collected before any write, so a repeated transaction does not depend on
        // the dataset's position. The count of records ends the loop, and the former position is
        // restored afterwards.
        for (qryReferencias.first(); int(codigos.size()) < qryReferencias.recordCount(); qryReferencias.next())
            codigos.push_back(qryReferencias.value(QStringLiteral("CODIGO")).toInt());
        pdv::ui::Posicionar(qryReferencias, atual);
    }
    // Every product of the list in one transaction: all of them get the
    // picture or none does.
    try {
        pdv::db::comRetentativas(dados_.Conexao, [&] {
            // The block can be repeated as a whole after a conflict, so the transaction is opened
            // inside it. Running it twice is harmless because it sets the same picture again.
            pdv::db::Transaction tx(dados_.Conexao);
            for (int c : codigos)
                dados_.Conexao.execute(QStringLiteral("update PRODUTO set FOTO = :foto where CODIGO = :c"),
                                       {{QStringLiteral("foto"), foto.isNull() ? QVariant(QMetaType(QMetaType::QByteArray)) : foto},
                                        {QStringLiteral("c"), c}});
            tx.commit();
        });
    } catch (const std::exception& e) {
        pdv::ui::showError(FromUtf8("Erro ao gravar a imagem: %1").arg(FromUtf8(e.what())), this);
    }
}

void TFrmCadProduto::btnLimpaPromocaoClick()
{
    if (!editando()) return;
    if (!pdv::ui::confirm(FromUtf8("Confirma Limpar Promoção ?"), this)) return;
    const char* const campos[] = {"INICIO_PROMOCAO", "FIM_PROMOCAO", "PRECO_PROMO_ATACADO", "PRECO_PROMO_VAREJO"};
    // The row is cleared as well as the table. Otherwise the next save would write the old
    // promotion back from the pending edit.
    for (const char* c : campos) qryProdutos.setValue(c, QVariant());
    // A stored product loses its promotion at once; a product still being
    // inserted keeps the cleared fields until it is saved with its checks.
    if (!qryProdutos.inserting() && codigo() > 0) {
        try {
            // Only the four promotion columns are written, so other pending changes of the product
            // remain unsaved. A failure is shown, and the cleared fields stay in the row for the
            // normal save.
            pdv::db::comRetentativas(dados_.Conexao, [&] {
                pdv::db::Transaction tx(dados_.Conexao);
                dados_.Conexao.execute(QStringLiteral("update PRODUTO set INICIO_PROMOCAO = null, FIM_PROMOCAO = null, "
                                                      "PRECO_PROMO_ATACADO = null, PRECO_PROMO_VAREJO = null where CODIGO = :c"),
                                       {{QStringLiteral("c"), codigo()}});
                tx.commit();
            });
        } catch (const std::exception& e) {
            pdv::ui::showError(FromUtf8("Erro ao limpar a promoção: %1").arg(FromUtf8(e.what())), this);
        }
    }
    paraTela();
}

void TFrmCadProduto::btnValidadeIndefinidaClick()
{
    if (!editando()) return;
    const QDate hoje = this->hoje ? this->hoje() : QDate::currentDate();
    qryProdutos.setValue("INICIO_PROMOCAO", hoje);
    // Six hundred months are fifty years, which serves as no end at all while the column still
    // holds a real date that can be compared.
    qryProdutos.setValue("FIM_PROMOCAO", hoje.addMonths(600));
    paraTela();
}

const QList<QPair<QString, QString>>& TFrmCadProduto::ajudas()
{
    // Built once, at the first call. Entries are looked up by key, so their order is free, but a
    // key must equal the one given to botaoAjuda in criarTela.
    static const QList<QPair<QString, QString>> a = {
        {QStringLiteral("codigo"),
         FromUtf8("Codigo Interno do Produto. Gerado automaticamente \r\npelo sistema, unico e intransferivel. Toda checagem\r\n"
                  "de compra, venda, devolução, perca é feita atraves\r\ndo codigo interno.")},
        {QStringLiteral("cadastro"),
         FromUtf8("Data em que o produto foi inserido no banco de dados\r\nindependente se ele teve uma compra ou uma movimentação\r\n"
                  "de saida nessa data")},
        {QStringLiteral("ultimacompra"),
         FromUtf8("Data da ultima aquisição da mercadoria\r\nseja por Lançamento da NF-e de compra,\r\nimportação XML, ou entrada manual")},
        {QStringLiteral("estoqueultimacompra"),
         FromUtf8("Estoque anterior e o Estoque atual do Produto\r\nno momento da ultima aquisição")},
        {QStringLiteral("estocagem"),
         FromUtf8("Tempo que a mercadoria esta no estoque da empresa.\r\nEsse tempo pode ser contado a partir do momento em \r\n"
                  "em que foi inserido no banco de dados, ou, se teve\r\nalguma movimentação de compra.")},
        {QStringLiteral("nutricional"),
         FromUtf8("A lei que torna obrigatório a rotulagem nutricional de produtos \r\nno Brasil é a Resolução ANVISA RDC 360/03, "
                  "que estabelece regras\r\npara a rotulagem nutricional de alimentos e bebidas embalados.  \r\n"
                  "Desde 2001, a rotulagem nutricional é obrigatória")},
        {QStringLiteral("adrem"),
         FromUtf8("Essa alíquota é de R$ 1,2571. E é aplicada na cláusula sétima, \r\ninciso II e § único, do Convênio ICMS "
                  "199/2022.\r\nO FCV para as operações realizadas no Estado de São Paulo é de 0,9976.\r\na fórmula é: "
                  "R$ 0,9456 X quantidade (L) X FCV (aplicável para abastecimentos em SP)")},
    };
    return a;
}

void TFrmCadProduto::MostraAjuda(const QString& icone)
{
    for (const auto& [chave, texto] : ajudas()) {
        // An unknown key runs through the loop and shows nothing. Only the text on the rate has a
        // title of its own.
        if (chave != icone) continue;
        const QString titulo = icone == QLatin1String("adrem")
                                   ? FromUtf8("A alíquota Ad Rem do imposto retido anteriormente")
                                   : FromUtf8("Informação");
        pdv::ui::modal().message(pdv::ui::MsgKind::Information, titulo, texto, pdv::ui::Buttons::Ok, this);
        return;
    }
}

void TFrmCadProduto::DescricaoExit()
{
    // The marker is searched anywhere in the text, and upper case suffices because the field
    // converts while typing.
    const bool vale = edtDescricao->text().contains(QLatin1String("*GIFT-CARD*"));
    if (vale)
        pdv::ui::showMessage(FromUtf8("GIFT CARD, ou, Vale presente, gera um voucher que sera utilizado como\r\ndesconto em "
                                      "compras futuras. O voucher é gerado automaticameNte ao\r\nfinalizar uma venda contendo "
                                      "esse produto."),
                             pdv::ui::MsgKind::Information, this);
    // These options do not apply to a gift voucher. They are enabled again as soon as the marker
    // is gone; their stored values are not changed here.
    for (QCheckBox* b : {chkCombustivel, chkUsaTabPreco, chkFabricado, chkMaior18, chkAdicional}) b->setEnabled(!vale);
    // The description may have made a prediction possible. The chain does nothing for a product
    // whose NCM is already known.
    if (editando()) CadeiaNCM();
}

void TFrmCadProduto::btnGoogleImagensClick()
{
    const QString d = qryProdutos.text(QStringLiteral("DESCRICAO")).trimmed();
    if (d.isEmpty()) {
        pdv::ui::showMessage(FromUtf8("Digite a descrição do produto primeiro!\r\nCampo: Descrição"), pdv::ui::MsgKind::Warning,
                             this);
        edtDescricao->setFocus();
        edtDescricao->selectAll();
        return;
    }
    // The search's host is the installation's setting, as every outside
    // service of the register.
    const QString host = servicosProduto().hostBuscaImagens;
    if (host.isEmpty()) {
        pdv::ui::showMessage(FromUtf8("Busca de imagens não configurada: informe HostBuscaImagens na seção [ServicosProduto] "
                                      "do Pdv.ini."),
                             pdv::ui::MsgKind::Warning, this);
        return;
    }
    // The description is a query value: percent-encoded, so "&" or "#" in it
    // cannot change the address.
    if (!servicos_.abrirEndereco) {
        pdv::ui::showMessage(FromUtf8("Navegador não disponível neste terminal."), pdv::ui::MsgKind::Warning, this);
        return;
    }
    // Percent-encoding works on the UTF-8 bytes, so accented letters in the description also
    // arrive intact in the search.
    servicos_.abrirEndereco(QStringLiteral("https://") + host + QStringLiteral("/search?tbm=isch&q=") +
                            QString::fromStdString(pdv::urlEncode(d.toStdString())));
}

void TFrmCadProduto::keyPressEvent(QKeyEvent* e)
{
    // Swallowed before anything else sees it, so the combination can never reach a handler that
    // would delete a record.
    if (e->key() == Qt::Key_Delete && (e->modifiers() & Qt::ControlModifier)) return;
    switch (e->key()) {
    case Qt::Key_F5: cxGravarClick(); return;
    case Qt::Key_F2:
        // F2 opens the picker that belongs to the field with the focus. In any other field it does
        // nothing, yet the key still counts as handled.
        if (edtCSTICMS->hasFocus()) TFrmTabela::Mostrar(this);
        else if (cbGrupo->hasFocus()) btnGrupoClick();
        else if (cbMarca->hasFocus()) btnMarcaClick();
        else if (cbUnidade->hasFocus()) btnUnidadeClick();
        return;
    case Qt::Key_Escape:
        // In the composition grid Escape belongs to the grid and must not offer to close the
        // register.
        if (gridComposicao->hasFocus()) return;
        // This question concerns leaving; btnSairClick then asks separately about unsaved changes,
        // if there are any.
        if (pdv::ui::confirm(QStringLiteral("Sair do cadastro de produtos ?"), this)) btnSairClick();
        return;
    default: break;
    }
    Form::keyPressEvent(e);
}

// ---- satellites ----------------------------------------------------------------

void TFrmCadProduto::ExcluiGrade()
{
    // Removes by the code currently in the row, so it has to be called while the row is still
    // available.
    dados_.Conexao.execute(QStringLiteral("delete from PRODUTO_GRADE where FK_PRODUTO = :p"), {{QStringLiteral("p"), codigo()}});
}

void TFrmCadProduto::AtualizaTotalCusto()
{
    Currency soma;
    if (gComp_) {
        // Reads the copy held by the grid and not the dataset, so the grid must be filled before
        // this is called, as abrirSatelites does. Before the screen is built the total is simply
        // 0.
        const auto& l = gComp_->linhas();
        const int c = l.coluna(QStringLiteral("CUSTO_PRODUTO"));
        for (int i = 0; i < l.size(); ++i) soma += pdv::db::toCurrency(l.valor(i, c), 4);
    }
    totalCusto_ = soma;
    lblTotalCusto->setText(QStringLiteral("Total Custo: R$ ") + QString::fromStdString(soma.toBr(2)));
}

namespace {
// The product's cost becomes the sum of the composition's totals, its price
// follows from the margin; inside the caller's transaction.
void custoPelaComposicao(TFrmCadProduto& f)
{
    // The sum is read through the product's own connection, so inside the caller's transaction it
    // already includes the row just inserted or deleted.
    const Currency tvenda = pdv::db::toCurrency(
        f.qryProdutos.connection().scalar(QStringLiteral("select coalesce(sum(TOTAL), 0) from PRODUTO_COMPOSICAO where FK_PRODUTO = :p"),
                                          {{QStringLiteral("p"), f.codigo()}}),
        2);
    const Currency custo = tvenda > Currency() ? tvenda : Currency();
    // Posting needs a row in edit, and the caller may come with one that is not. When the
    // composition is empty the cost becomes 0 and the price follows it.
    if (!f.qryProdutos.editingOrInserting()) f.qryProdutos.edit();
    f.qryProdutos.setValue("PR_CUSTO", custo);
    f.qryProdutos.setValue("PR_VENDA", maisPercentual(custo, f.qryProdutos.currency(QStringLiteral("MARGEM"))));
    // Stores the whole product row, so other changes pending in it are saved as well, and the
    // beforePost hook runs with its price history. The row leaves edit here; both callers put it
    // back.
    f.qryProdutos.post();
}
}  // namespace

void TFrmCadProduto::IncluiComposicao(int idProduto, Currency quantidade)
{
    if (qryProdutos.inserting()) {
        pdv::ui::showMessage(FromUtf8("Grave o produto antes de incluir a composição."), pdv::ui::MsgKind::Warning, this);
        return;
    }
    try {
        pdv::db::Query comp(dados_.Conexao, QStringLiteral("select PR_VENDA, PR_CUSTO from PRODUTO where CODIGO = :c"));
        comp.setParam(QStringLiteral("c"), idProduto);
        comp.open();
        // Raised as an exception so that an unknown code ends in the same handler as a database
        // error, before anything has been written.
        if (comp.eof()) throw std::runtime_error(FromUtf8("Produto %1 não encontrado.").arg(idProduto).toStdString());
        const Currency preco = comp.currency(QStringLiteral("PR_VENDA")).round2();
        const Currency custo = comp.currency(QStringLiteral("PR_CUSTO")).round2();
        comp.close();
        // The line is valued at the component's sale price: 1,5 units at 3,30 give 4,95. Price and
        // cost are copied into the line, so it keeps the values of this moment.
        const Currency total = quantidade.mul(preco).round2();
        // The component and the product's new cost stand or fall together.
        pdv::db::Transaction tx(dados_.Conexao);
        dados_.InsereNumerado(QStringLiteral("PRODUTO_COMPOSICAO"), [&](int key) {
            dados_.Conexao.execute(QStringLiteral("insert into PRODUTO_COMPOSICAO (CODIGO, FK_PRODUTO, ID_PRODUTO, QUANTIDADE, "
                                                  "PRECO, TOTAL, CUSTO) values (:k, :p, :i, :q, :pr, :t, :cu)"),
                                   {{QStringLiteral("k"), key}, {QStringLiteral("p"), codigo()}, {QStringLiteral("i"), idProduto},
                                    {QStringLiteral("q"), pdv::db::fromCurrency(quantidade.rounded(3, Rounding::HalfAwayFromZero))},
                                    {QStringLiteral("pr"), pdv::db::fromCurrency(preco)},
                                    {QStringLiteral("t"), pdv::db::fromCurrency(total)},
                                    {QStringLiteral("cu"), pdv::db::fromCurrency(custo)}});
        });
        // Has to follow the insert, because it adds up the stored lines. Both happen before
        // commit, so a failed update of the product also removes the new line.
        custoPelaComposicao(*this);
        tx.commit();
    } catch (const std::exception& e) {
        if (!editando()) qryProdutos.edit();
        pdv::ui::showError(FromUtf8(e.what()), this);
    }
    // custoPelaComposicao posted the row, and the register is meant to go on editing. The lists
    // are then read again so the new line and the total appear.
    if (!editando()) qryProdutos.edit();
    abrirSatelites();
    paraTela();
}

void TFrmCadProduto::ExcluiComposicao(int linha)
{
    // The row number comes from the grid and is checked against the copied rows, whose CODIGO then
    // identifies the line to delete.
    if (!gComp_ || linha < 0 || linha >= gComp_->linhas().size()) return;
    try {
        pdv::db::Transaction tx(dados_.Conexao);
        dados_.Conexao.execute(QStringLiteral("delete from PRODUTO_COMPOSICAO where CODIGO = :k"),
                               {{QStringLiteral("k"), gComp_->linhas().valor(linha, QStringLiteral("CODIGO"))}});
        // The remaining lines are added up after the deletion, so cost and price drop with the
        // removed component. Both are undone together if either fails.
        custoPelaComposicao(*this);
        tx.commit();
    } catch (const std::exception& e) {
        if (!editando()) qryProdutos.edit();
        pdv::ui::showError(FromUtf8(e.what()), this);
    }
    if (!editando()) qryProdutos.edit();
    abrirSatelites();
    paraTela();
}

void TFrmCadProduto::IncluiGrade(const QString& descricao, const QString& cor, const QString& tamanho, Currency qtd,
                                 Currency preco, const QString& codBarras)
{
    if (qryProdutos.inserting()) {
        pdv::ui::showMessage(FromUtf8("Grave o produto antes de incluir a grade."), pdv::ui::MsgKind::Warning, this);
        return;
    }
    try {
        dados_.InsereNumerado(QStringLiteral("PRODUTO_GRADE"), [&](int key) {
            // The generated barcode contains the row's own key, which is known only inside this
            // callback. Key 42 gives 7898888000426. A key of more than five digits throws, and the
            // row is not inserted.
            const QString barra = codBarras.trimmed().isEmpty() ? GeraEANGrade(key) : codBarras.trimmed();
            dados_.Conexao.execute(
                QStringLiteral("insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, DESCRICAO, COR, TAMANHO, QTD, PRECO, "
                               "PRECO_ATACADO, CODBARRAS) values (:k, :p, :d, :c, :t, :q, :pr, :pa, :b)"),
                {{QStringLiteral("k"), key}, {QStringLiteral("p"), codigo()}, {QStringLiteral("d"), descricao.left(40)},
                 {QStringLiteral("c"), cor}, {QStringLiteral("t"), tamanho.left(15)},
                 {QStringLiteral("q"), pdv::db::fromCurrency(qtd.rounded(3, Rounding::HalfAwayFromZero))},
                 {QStringLiteral("pr"), pdv::db::fromCurrency(preco.round2())},
                 {QStringLiteral("pa"), pdv::db::fromCurrency(qryProdutos.currency(QStringLiteral("PRECO_ATACADO")).round2())},
                 {QStringLiteral("b"), barra}});
        });
    } catch (const std::exception& e) {
        pdv::ui::showError(FromUtf8(e.what()), this);
    }
    // Read again even after an error, so the grid shows what is really stored.
    abrirSatelites();
}

void TFrmCadProduto::GerarLoteProduto()
{
    const QDate d = hoje();
    IncluiGrade(qryProdutos.text(QStringLiteral("DESCRICAO")), qryProdutos.text(QStringLiteral("COR")),
                QStringLiteral("%1/%2").arg(d.month()).arg(d.year()), Currency(),
                qryProdutos.currency(QStringLiteral("PR_VENDA")));
}

std::optional<QString> TFrmCadProduto::AlteraGrade(int linha, const QString& campo, const QString& texto)
{
    if (!gGrade_ || linha < 0 || linha >= gGrade_->linhas().size()) return std::nullopt;
    // The grid's editable columns and the decimals of the numeric ones.
    static const QHash<QString, int> colunas = {{QStringLiteral("CODBARRAS"), -1}, {QStringLiteral("DESCRICAO"), -1},
                                                {QStringLiteral("COR"), -1},       {QStringLiteral("TAMANHO"), -1},
                                                {QStringLiteral("QTD"), 3},        {QStringLiteral("PRECO"), 2},
                                                {QStringLiteral("PRECO_ATACADO"), 2}};
    // The field name becomes part of the SQL text below, so only the names of this table are let
    // through. A new editable column must be added here, or its edits are refused.
    const auto col = colunas.constFind(campo);
    if (col == colunas.constEnd()) return std::nullopt;
    // The grid position is turned into the record's key through the copied rows; all writing goes
    // by that key.
    const int key = gGrade_->linhas().valor(linha, QStringLiteral("CODIGO")).toInt();
    QVariant valor;
    QString mostrado;
    if (*col >= 0) {
        const auto n = numero(texto);
        if (!n) {
            pdv::ui::showMessage(FromUtf8("Valor inválido: %1").arg(texto), pdv::ui::MsgKind::Warning, this);
            return std::nullopt;
        }
        // Rounded to the column's decimals before storing, so that the cell shows exactly what was
        // written: "1,2345" as a quantity is stored and shown as 1,235. Blank text is a zero.
        const Currency v = n->rounded(*col, Rounding::HalfAwayFromZero);
        valor = pdv::db::fromCurrency(v);
        mostrado = QString::fromStdString(v.toBr(*col));
    } else {
        mostrado = texto.trimmed();
        // Text is cut to the same lengths the editor allows, which also covers values that do not
        // come from an editor. The description is turned to upper case here too.
        if (campo == QLatin1String("DESCRICAO")) mostrado = mostrado.toUpper().left(40);
        else if (campo == QLatin1String("TAMANHO")) mostrado = mostrado.left(15);
        else if (campo == QLatin1String("COR")) mostrado = mostrado.left(70);
        else if (campo == QLatin1String("CODBARRAS")) {
            mostrado = mostrado.left(13);
            try {
                // A cleared barcode is not stored empty: it goes back to the one generated from
                // the row's key.
                if (mostrado.isEmpty()) mostrado = GeraEANGrade(key);
            } catch (const std::exception& e) {
                pdv::ui::showError(FromUtf8(e.what()), this);
                return std::nullopt;
            }
        }
        valor = mostrado;
    }
    try {
        pdv::db::Transaction tx(dados_.Conexao);
        // Only one column changes, so other edits of the same row, already written, are not
        // overwritten. The name comes from the table above and not from the argument.
        dados_.Conexao.execute(QStringLiteral("update PRODUTO_GRADE set %1 = :v where CODIGO = :k").arg(col.key()),
                               {{QStringLiteral("v"), valor}, {QStringLiteral("k"), key}});
        tx.commit();
    } catch (const std::exception& e) {
        pdv::ui::showError(FromUtf8(e.what()), this);
        return std::nullopt;
    }
    // Done after the commit, since the total is read from the database. Other columns do not
    // affect it.
    if (campo == QLatin1String("QTD")) AtualizaTotalGrade();
    return mostrado;
}

void TFrmCadProduto::AtualizaTotalGrade()
{
    const Currency total = pdv::db::toCurrency(
        dados_.Conexao.scalar(QStringLiteral("select coalesce(sum(QTD), 0) from PRODUTO_GRADE where FK_PRODUTO = :p"),
                              {{QStringLiteral("p"), codigo()}}),
        3);
    totalGrade_ = total;
    lblTotalGrade->setText(QStringLiteral("Total: ") + NumeroSimplesBr(total));
}

void TFrmCadProduto::ExcluiGradeLinha(int linha)
{
    if (!gGrade_ || linha < 0 || linha >= gGrade_->linhas().size()) return;
    // The row is validated before the question, so a click that matches no record asks nothing.
    if (!pdv::ui::confirm(QStringLiteral("Tem certeza que Excluir Item ?"), this)) return;
    try {
        pdv::db::Transaction tx(dados_.Conexao);
        // Deletes by the key in the copied rows. The lists are read again below in every case,
        // which also renews the positions used by later clicks.
        dados_.Conexao.execute(QStringLiteral("delete from PRODUTO_GRADE where CODIGO = :k"),
                               {{QStringLiteral("k"), gGrade_->linhas().valor(linha, QStringLiteral("CODIGO"))}});
        tx.commit();
    } catch (const std::exception& e) {
        pdv::ui::showError(FromUtf8(e.what()), this);
    }
    abrirSatelites();
}

TFrmCadProduto::EstadoTab TFrmCadProduto::estadoTab() const
{
    // Closed is derived from the dataset and never stored in estadoTab_, so the field needs to
    // hold only the other states.
    return qryTabPreco.isOpen() ? estadoTab_ : EstadoTab::Fechado;
}

void TFrmCadProduto::atualizarBotoesTab()
{
    // Called once while the screen is still being built; this one test stands for all the controls
    // of the page, since they are created together.
    if (!btnNovoTab) return;
    const EstadoTab st = estadoTab();
    const bool navegando = st == EstadoTab::Navegando;
    const bool editandoTab = st == EstadoTab::Inserindo || st == EstadoTab::Editando;
    // Browsing enables new, edit and delete; inserting or editing enables save, cancel and the
    // three inputs. With the query closed both groups are disabled.
    for (QWidget* w : {static_cast<QWidget*>(btnNovoTab), static_cast<QWidget*>(btnEditarTab),
                       static_cast<QWidget*>(btnDeleteTab)})
        w->setEnabled(navegando);
    for (QWidget* w : {static_cast<QWidget*>(btnGravarTab), static_cast<QWidget*>(btnCancelarTab),
                       static_cast<QWidget*>(edtValorTabela), static_cast<QWidget*>(edtFatorTabela),
                       static_cast<QWidget*>(cbTabelaPreco_)})
        w->setEnabled(editandoTab);
}

void TFrmCadProduto::btnNovoTabClick()
{
    if (estadoTab() == EstadoTab::Fechado) return;
    // Any edit still open is dropped first, so the inputs start from a known state.
    btnCancelarTabClick();
    // The product's code is drawn again when a new product is saved: its
    // values are written once it is stored.
    if (qryProdutos.inserting()) {
        pdv::ui::showMessage(FromUtf8("Grave o produto antes de incluir a tabela de preço."), pdv::ui::MsgKind::Warning, this);
        return;
    }
    // A table registered while the register is open can be chosen.
    carregarTabelasPreco();
    estadoTab_ = EstadoTab::Inserindo;
    // Zero marks that no stored row is being changed; btnGravarTabClick receives the real key from
    // the insert.
    tabEditada_ = 0;
    // The blank entry is selected, so the operator has to choose a table: saving a new row without
    // one is refused.
    cbTabelaPreco_->setCurrentIndex(0);
    edtValorTabela->setText(QString::fromStdString(Currency().toBr(2)));
    edtFatorTabela->setText(QString::fromStdString(Currency().toBr(2)));
    atualizarBotoesTab();
    edtValorTabela->setFocus();
    edtValorTabela->selectAll();
}

void TFrmCadProduto::btnEditarTabClick()
{
    if (estadoTab() == EstadoTab::Fechado) return;
    btnCancelarTabClick();
    const auto& l = gTab_->linhas();
    // Without a selection the first row is edited. The check on the next line covers an empty
    // list, where not even that row exists.
    const int linha = gridTabPreco->currentIndex().isValid() ? gridTabPreco->currentIndex().row() : 0;
    if (linha < 0 || linha >= l.size()) return;
    // The combo must hold every table before the row's own is searched in it. The reload touches
    // only the combo, so the reference to the grid's rows stays valid.
    carregarTabelasPreco();
    estadoTab_ = EstadoTab::Editando;
    // The key is kept separately from the grid, so moving the selection while editing does not
    // change which row gets saved.
    tabEditada_ = l.valor(linha, QStringLiteral("CODIGO")).toInt();
    // The lookup shows the table of the row being edited.
    const QVariant tabela = l.valor(linha, QStringLiteral("FK_TAB_PRECO"));
    int i = cbTabelaPreco_->findData(tabela);
    // Tries again with a whole number when the type read from the row does not match that of the
    // list's keys.
    if (i < 0 && !tabela.isNull()) i = cbTabelaPreco_->findData(tabela.toInt());
    cbTabelaPreco_->setCurrentIndex(std::max(0, i));
    edtValorTabela->setText(QString::fromStdString(pdv::db::toCurrency(l.valor(linha, QStringLiteral("VALOR")), 2).toBr(2)));
    edtFatorTabela->setText(QString::fromStdString(pdv::db::toCurrency(l.valor(linha, QStringLiteral("FATOR")), 2).toBr(2)));
    atualizarBotoesTab();
    edtValorTabela->setFocus();
    edtValorTabela->selectAll();
}

bool TFrmCadProduto::btnGravarTabClick()
{
    const EstadoTab st = estadoTab();
    if (st != EstadoTab::Inserindo && st != EstadoTab::Editando) return false;
    // The blank entry converts to 0. A new row is refused with it, while an edited row keeps its
    // former table.
    const int tabela = cbTabelaPreco_->currentData().toInt();
    if (st == EstadoTab::Inserindo && tabela <= 0) {
        pdv::ui::showMessage(FromUtf8("Selecione uma tabela de preço."), pdv::ui::MsgKind::Warning, this);
        return false;
    }
    // A blank value or factor is stored as 0; only text that cannot be read is refused, with the
    // inputs left open for correction.
    const auto valor = numero(edtValorTabela->text()), fator = numero(edtFatorTabela->text());
    if (!valor || !fator) {
        pdv::ui::showMessage(FromUtf8("Valor inválido."), pdv::ui::MsgKind::Warning, this);
        return false;
    }
    int key = tabEditada_;
    try {
        pdv::db::Transaction tx(dados_.Conexao);
        if (st == EstadoTab::Inserindo) {
            // The insert takes a freshly drawn number and returns it, so both branches end with
            // the key of the stored row in key.
            key = dados_.InsereNumerado(QStringLiteral("TABELA_PRECO_PROD_DETALHE"), [&](int k) {
                dados_.Conexao.execute(QStringLiteral("insert into TABELA_PRECO_PROD_DETALHE (CODIGO, FK_TAB_PRECO, FK_PRODUTO, "
                                                      "VALOR, FATOR) values (:k, :t, :p, :v, :f)"),
                                       {{QStringLiteral("k"), k}, {QStringLiteral("t"), tabela}, {QStringLiteral("p"), codigo()},
                                        {QStringLiteral("v"), pdv::db::fromCurrency(valor->round2())},
                                        {QStringLiteral("f"), pdv::db::fromCurrency(fator->round2())}});
            });
        } else {
            // A table left unchosen keeps the row's own.
            dados_.Conexao.execute(QStringLiteral("update TABELA_PRECO_PROD_DETALHE set FK_TAB_PRECO = coalesce(:t, FK_TAB_PRECO), "
                                                  "VALOR = :v, FATOR = :f where CODIGO = :k"),
                                   {{QStringLiteral("t"), tabela > 0 ? QVariant(tabela) : QVariant()},
                                    {QStringLiteral("v"), pdv::db::fromCurrency(valor->round2())},
                                    {QStringLiteral("f"), pdv::db::fromCurrency(fator->round2())}, {QStringLiteral("k"), key}});
        }
        tx.commit();
    } catch (const std::exception& e) {
        pdv::ui::showError(FromUtf8(e.what()), this);
        return false;
    }
    // Back to browsing before the lists are read, so the buttons are right after the repaint. On
    // an error the method returned earlier, still in its editing state.
    estadoTab_ = EstadoTab::Navegando;
    tabEditada_ = 0;
    abrirSatelites();
    const auto& l = gTab_->linhas();
    for (int i = 0; i < l.size(); ++i)
        if (l.valor(i, QStringLiteral("CODIGO")).toInt() == key) gridTabPreco->setCurrentIndex(gTab_->index(i, 0));
    return true;
}

void TFrmCadProduto::btnDeleteTabClick()
{
    // Deletion is possible only while browsing, so a row cannot disappear while it is being
    // edited.
    if (estadoTab() != EstadoTab::Navegando) return;
    const auto& l = gTab_->linhas();
    const QModelIndex atual = gridTabPreco->currentIndex();
    // The first row stands in when none is selected, the same rule as for editing; an empty list
    // ends at the next line.
    const int linha = atual.isValid() ? atual.row() : 0;
    if (linha < 0 || linha >= l.size()) return;
    try {
        pdv::db::Transaction tx(dados_.Conexao);
        dados_.Conexao.execute(QStringLiteral("delete from TABELA_PRECO_PROD_DETALHE where CODIGO = :k"),
                               {{QStringLiteral("k"), l.valor(linha, QStringLiteral("CODIGO"))}});
        tx.commit();
    } catch (const std::exception& e) {
        pdv::ui::showError(FromUtf8(e.what()), this);
    }
    abrirSatelites();
}

void TFrmCadProduto::btnCancelarTabClick()
{
    // Only an open edit is cleared, and nothing has to be undone in the database, since the inputs
    // are written on saving only. The buttons are set in every case.
    if (estadoTab_ != EstadoTab::Navegando) {
        estadoTab_ = EstadoTab::Navegando;
        tabEditada_ = 0;
        edtValorTabela->clear();
        edtFatorTabela->clear();
    }
    atualizarBotoesTab();
}

bool TFrmCadProduto::GravaTabPreco(int tabela, Currency valor, Currency fator)
{
    // Stores a price without the operator's clicks, through the same steps as the screen. An edit
    // already open is used as it is; otherwise a new row is begun, which is refused for a product
    // not yet saved.
    if (estadoTab() == EstadoTab::Navegando) btnNovoTabClick();
    if (estadoTab() != EstadoTab::Inserindo && estadoTab() != EstadoTab::Editando) return false;
    // An unknown table selects the blank entry, so saving a new row then fails with the usual
    // message instead of storing a wrong reference.
    cbTabelaPreco_->setCurrentIndex(std::max(0, cbTabelaPreco_->findData(tabela)));
    edtValorTabela->setText(QString::fromStdString(valor.toBr(2)));
    edtFatorTabela->setText(QString::fromStdString(fator.toBr(2)));
    return btnGravarTabClick();
}

bool TFrmCadProduto::eventFilter(QObject* o, QEvent* e)
{
    // The situation lists of CSOSN, PIS/COFINS and IPI open as the operator
    // reaches them.
    if (e->type() == QEvent::FocusIn && (o == cbCSOSN || o == cbCstE || o == cbCstS || o == cbCstIpi)) {
        const auto razao = static_cast<QFocusEvent*>(e)->reason();
        // Only focus gained by Tab or by the mouse opens the list. When a popup closes, the focus
        // returns with another reason, and reacting to that would open it again endlessly.
        if (razao == Qt::TabFocusReason || razao == Qt::BacktabFocusReason || razao == Qt::MouseFocusReason) {
            auto* cb = static_cast<QComboBox*>(o);
            // Postponed until the focus change has finished. By then the operator may have moved
            // on, so the focus is checked again; with cb as context the call is dropped if the
            // combo is destroyed.
            QTimer::singleShot(0, cb, [cb] {
                if (cb->hasFocus()) cb->showPopup();
            });
        }
    }
    // The grids keep Enter for themselves: the grade grid moves to the next
    // column (never to the delete icon), the price-table grid too, and from
    // its last column to "Gravar".
    if (e->type() == QEvent::KeyPress && (o == gridGrade || o == gridTabPreco)) {
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
            (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            auto* g = static_cast<QTableView*>(o);
            const QModelIndex i = g->currentIndex();
            if (g == gridGrade) {
                // With no current cell the walk starts at row 0, column 1. At the last cell there
                // is no next one, and the selection stays where it is.
                const QModelIndex seguinte = i.isValid() ? EditorGrade::proxima(i) : gGrade_->index(0, 1);
                if (seguinte.isValid()) g->setCurrentIndex(seguinte);
            } else if (i.isValid() && i.column() + 1 < gTab_->columnCount()) {
                g->setCurrentIndex(gTab_->index(i.row(), i.column() + 1));
            } else {
                btnGravarTab->setFocus();
            }
            // Consumed here, otherwise the form would also move the focus to the next control, as
            // it does with Enter in ordinary fields.
            return true;
        }
    }
    return Form::eventFilter(o, e);
}

void TFrmCadProduto::incluir_etiquetas()
{
    auto& ds = qryProdutos;
    // An appended row may count as empty until it is stored, so it is accepted when the product is
    // being inserted.
    if (!ds.isOpen() || (ds.isEmpty() && !ds.inserting())) {
        pdv::ui::showMessage(QStringLiteral("Selecione um Item para Gerar Etiqueta."), pdv::ui::MsgKind::Information, this);
        return;
    }
    // The number of instalments of payment form 6 is proposed. When it is not registered the
    // question offers 1.
    const QVariant proposta = dados_.Conexao.scalar(QStringLiteral("select PARCELAS from FORMA_PAGAMENTO where CODIGO = 6"));
    const QString resp = pdv::ui::inputText(QStringLiteral("Parcelas Etiqueta"), QStringLiteral("Parcelas Max:"),
                                            proposta.isNull() ? QStringLiteral("1") : proposta.toString(), false, this)
                             .value_or(proposta.toString());
    bool ok = false;
    const int parcelas = resp.trimmed().toInt(&ok);
    // Zero or negative instalments cannot divide the price: refused before
    // any label is queued, like 99 and above.
    if (!ok || parcelas > 99 || parcelas <= 0) {
        pdv::ui::showMessage(QStringLiteral("Parcela Invalida!"), pdv::ui::MsgKind::Warning, this);
        return;
    }
    // One label per piece in stock is proposed, and one label when the stock is zero.
    QString sugestao = QString::number(ds.currency(QStringLiteral("QTD_ATUAL")).toUnits());
    if (ds.currency(QStringLiteral("QTD_ATUAL")).isZero()) {
        sugestao = QStringLiteral("1");
        if (pdv::ui::confirm(QStringLiteral("Atualizar o Saldo do Produto ?"), this)) {
            try {
                pdv::db::Transaction tx(dados_.Conexao);
                const int cod = codigo();
                // Raises the balance by one and records the matching adjustment in one
                // transaction, so stock and its history agree. The open row is not changed here.
                dados_.Conexao.execute(QStringLiteral("update PRODUTO set QTD_ATUAL = coalesce(QTD_ATUAL, 0) + 1 where CODIGO = :c"),
                                       {{QStringLiteral("c"), cod}});
                dados_.InsereNumerado(QStringLiteral("ACERTA_ESTOQUE"), [&](int key) {
                    dados_.Conexao.execute(QStringLiteral("insert into ACERTA_ESTOQUE (CODIGO, DATA, FKPRODUTO, E_S, QTD_A, "
                                                          "TRANSACAO) values (:k, :d, :p, 'E', 1, :t)"),
                                           {{QStringLiteral("k"), key}, {QStringLiteral("d"), hoje()},
                                            {QStringLiteral("p"), cod}, {QStringLiteral("t"), FromUtf8("IMPLANTAÇÃO DE SALDO")}});
                });
                tx.commit();
            } catch (const std::exception& e) {
                pdv::ui::showError(FromUtf8(e.what()), this);
                return;
            }
        }
    }
    const auto qtdTexto = pdv::ui::inputText(ds.text(QStringLiteral("DESCRICAO")), QStringLiteral("Quantidade:"), sugestao, false, this);
    // Cancelling this question counts as accepting the proposal. A quantity of zero or less passes
    // the checks but queues nothing, because the loop below does not run.
    const int qtd = qtdTexto.value_or(sugestao).trimmed().toInt(&ok);
    if (!ok) {
        pdv::ui::showMessage(FromUtf8("Quantidade Invalida !"), pdv::ui::MsgKind::Warning, this);
        return;
    }
    if (qtd > 9999) {
        pdv::ui::showMessage(QStringLiteral("Quantidade Invalida !"), pdv::ui::MsgKind::Warning, this);
        return;
    }
    const Currency venda = ds.currency(QStringLiteral("PR_VENDA"));
    const Currency desconto = valorEmpresa("DESC_AVISTA_ETIQUETAS").abs();
    // The cash price takes off the company's percentage: 100,00 with 5 gives 95,00. The sign of
    // the setting is ignored, so 5 and -5 mean the same discount.
    const Currency vista = desconto.isZero() ? venda : (venda - venda.percent(desconto)).round2();
    // Three decimals are kept: 100,00 in three instalments gives 33,333. The divisor is between 1
    // and 98 after the check above.
    const Currency parcela = venda.div(Currency(parcelas)).rounded(3, Rounding::HalfAwayFromZero);
    // Looked up by the row's present key, because the description joined to the row may belong to
    // a group chosen before. The key needs the company too, since group codes repeat between
    // companies.
    const QString grupo = dados_.Conexao.scalar(QStringLiteral("select DESCRICAO from GRUPO where CODIGO = :g and EMPRESA = :e"),
                                                {{QStringLiteral("g"), ds.value(QStringLiteral("GRUPO"))},
                                                 {QStringLiteral("e"), ds.value(QStringLiteral("EMPRESA"))}})
                              .toString();
    const QString marca = dados_.Conexao.scalar(QStringLiteral("select DESCRICAO from MARCA where CODIGO = :m"),
                                                {{QStringLiteral("m"), ds.value(QStringLiteral("FK_MARCA"))}})
                              .toString();
    for (int i = 0; i < qtd; ++i) {
        // Each copy is a queue entry of its own with the same content. The values come from the
        // row as it stands, including changes not saved yet.
        EtiquetaFila e;
        e.CODIGO = e.fk_produto = codigo();
        e.CODBARRA = ds.text(QStringLiteral("CODBARRA"));
        e.DESCRICAO = ds.text(QStringLiteral("DESCRICAO"));
        e.PR_VENDA = venda;
        e.PRECO_ATACADO = ds.currency(QStringLiteral("PRECO_ATACADO"));
        e.REFERENCIA = ds.text(QStringLiteral("REFERENCIA"));
        e.APLICACAO = ds.text(QStringLiteral("APLICACAO"));
        e.UNIDADE = ds.text(QStringLiteral("UNIDADE"));
        e.DESC_GRUPO = grupo;
        e.DESC_MARCA = marca;
        e.qtd_atacado = int(ds.currency(QStringLiteral("QTD_ATACADO")).toUnits());
        e.tamanho = ds.text(QStringLiteral("MEDIDAS"));
        e.prazo_etiq = parcelas;
        e.preco_vista = vista;
        e.valor_parcela = parcela;
        // The queue is shared with the label forms and must have been supplied with the register's
        // services, since it is used here without a test.
        servicos_.filaEtiquetas->push_back(e);
    }
}

}  // namespace pdv::backoffice
