/*
 * Runs a small code-and-name register as one window with two stacked pages, a searchable list and
 * an edit page. A configuration struct chooses the table, titles, rights, field sizes and report,
 * and four short subclasses at the end supply it. The dataset qry holds the rows and the grid
 * shows a copy of them, so a grid row number must mean the same record in both. A title click or
 * typing in the search field leads to edtLocChange, which rebuilds the query from idx and vOrdem
 * and refills the grid. New or edit puts qry in insert or edit state and switches page; saving
 * posts, searches again and selects the saved row. Printing sends the rows in the grid to a
 * listing that must be registered first, which the constructor does.
 */
#include "backoffice/uCadastroSimples.h"

#include "core/Udados.Acesso.h"
#include "core/Udados.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/report/Relatorio.h"
#include "platform/ui/GradeDataset.h"
#include "platform/ui/Modal.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <mutex>

namespace pdv::backoffice {

using pdv::FromUtf8;

namespace {

// A listing: the company's name, the title and one line per row of code and
// description. Registered under each register's template name.
pdv::report::Relatorio listagem(const QString& titulo, const QString& conjunto, const pdv::report::Dados& d)
{
    using namespace pdv::report;
    Relatorio r;
    r.titulo = titulo;
    r.pagina = Pagina::A4({10, 10, 10, 10});
    // Usable page width, from which the columns are laid out. With w = 190, the title takes 0 to
    // 160, the page number 160 to 190, and the description 32 to 190.
    const double w = r.pagina.larguraUtil();
    const QList<QVariantMap> empresa = d.conjunto(QStringLiteral("frxDBEmpresa"));
    // A missing company set gives a blank name instead of reading the first element of an empty
    // list.
    const QString nomeEmpresa = empresa.isEmpty() ? QString() : empresa.first().value(QStringLiteral("FANTASIA")).toString();
    // The bands are drawn after this function has returned, so the lambdas capture by value; [=]
    // also copies the string behind the reference titulo.
    r.cabecalhoPagina = [=](int pagina) {
        Banda b;
        b.altura = 16;
        b.texto({0, 0, w, 6}, nomeEmpresa, Sans(11, true));
        b.texto({0, 6, w - 30, 6}, titulo, Sans(10, true));
        b.texto({w - 30, 6, 30, 6}, FromUtf8("Página %1").arg(pagina), Sans(8), Qt::AlignRight | Qt::AlignTop);
        b.linha({0, 13}, {w, 13});
        return b;
    };
    r.cabecalhoColunas = [=](int) {
        Banda b;
        b.altura = 6;
        b.texto({0, 0, 30, 5}, FromUtf8("Código"), Sans(9, true));
        b.texto({32, 0, w - 32, 5}, FromUtf8("Descrição"), Sans(9, true));
        return b;
    };
    const QList<QVariantMap> linhas = d.conjunto(conjunto);
    Detalhe det;
    det.linhas = int(linhas.size());
    // Called with a row index from 0 to det.linhas - 1. The band height is fixed at 5, so long
    // texts are cut to their box rather than given more room.
    det.banda = [=](int i) {
        Banda b;
        b.altura = 5;
        b.texto({0, 0, 30, 5}, linhas[i].value(QStringLiteral("CODIGO")).toString(), Sans(9), Qt::AlignLeft | Qt::AlignTop,
                Ajuste::Cortar);
        b.texto({32, 0, w - 32, 5}, linhas[i].value(QStringLiteral("DESCRICAO")).toString(), Sans(9),
                Qt::AlignLeft | Qt::AlignTop, Ajuste::Cortar);
        return b;
    };
    r.detalhes.push_back(det);
    return r;
}

// Links each report file name to a title and a data set name. A register's relatorio and conjunto
// settings must repeat one of these pairs, or its listing finds no rows.
void registrarListagens()
{
    // Each register's constructor calls this function, and the flag lets the registration run once
    // per process.
    static std::once_flag once;
    std::call_once(once, [] {
        const struct {
            const char* arquivo;
            const char* titulo;
            const char* conjunto;
        } ls[] = {{"RelGrupo.fr3", "Relação de Grupos", "frxDBGrupo"},
                  {"RelUnidade.fr3", "Relação de Unidades", "frxDBUnidade"},
                  {"RelPrincipio.fr3", "Relação de Princípios Ativos", "frxDBPrincipio"},
                  {"RelMarca.fr3", "Relação de Marcas", "frxDBMarca"}};
        for (const auto& l : ls) {
            // Copied into strings of their own because the registered lambda outlives this loop
            // and the local table.
            const QString t = FromUtf8(l.titulo), c = QString::fromLatin1(l.conjunto);
            pdv::report::RegistrarModelo(QString::fromLatin1(l.arquivo),
                                         [t, c](const pdv::report::Dados& d) { return listagem(t, c, d); });
        }
    });
}

// Turns the grid's rows into one map per row, keyed by field name, which is how listagem looks up
// CODIGO and DESCRICAO.
QList<QVariantMap> linhasDe(const pdv::ui::LinhasDataset& ls)
{
    QList<QVariantMap> out;
    for (int i = 0; i < ls.size(); ++i) {
        QVariantMap m;
        for (int c = 0; c < ls.campos().size(); ++c) m.insert(ls.campos()[c], ls.valor(i, c));
        out << m;
    }
    return out;
}

}  // namespace

// Builds both pages and applies the user's rights. Members are initialised in the order the class
// declares them, so qry must be declared before cfg_: its arguments still read cfg, which the move
// into cfg_ then empties.
TCadastroSimples::TCadastroSimples(pdv::core::TDados& dados, ConfigCadastroSimples cfg, QWidget* parent)
    : Form(parent, cfg.nomeForm),
      qry(dados.Conexao, cfg.tabela, QStringLiteral("select * from %1 /*where*/ /*ordem*/").arg(cfg.tabela),
          cfg.porEmpresa ? QStringList{QStringLiteral("CODIGO"), QStringLiteral("EMPRESA")} : QStringList{QStringLiteral("CODIGO")}),
      dados_(dados),
      cfg_(std::move(cfg))
{
    registrarListagens();
    // From here on the settings must be read from cfg_, since the parameter cfg has been moved
    // from.
    setWindowTitle(cfg_.titulo);
    setEnterAsTab(true);
    resize(640, 460);

    // A new row's code is the table's highest plus one, taken again when it
    // is saved: another terminal may have saved a row in the meantime.
    if (cfg_.numeraCodigo) {
        qry.setRenumberOnConflict(QStringLiteral("CODIGO"));
        qry.beforePost = [this](pdv::db::Dataset& ds) {
            // Limited to inserts, because a new number on an edited row would change the code by
            // which that row is known. For an insert it overrides the number btnNovoClick put on
            // the screen.
            if (ds.inserting()) ds.setValue("CODIGO", dados_.Numerador(cfg_.tabela, QStringLiteral("CODIGO")));
        };
    }

    auto* root = new QVBoxLayout(this);
    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    root->addWidget(PageControl1);

    // Lista
    auto* lista = new QWidget(PageControl1);
    lista->setObjectName(QStringLiteral("Lista"));
    auto* ll = new QVBoxLayout(lista);
    GroupBox1 = new QGroupBox(QStringLiteral("F6 | Localizar "), lista);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* gl = new QHBoxLayout(GroupBox1);
    edtLoc = new QLineEdit(GroupBox1);
    edtLoc->setObjectName(QStringLiteral("edtLoc"));
    edtLoc->setMaxLength(35);
    gl->addWidget(edtLoc);
    ll->addWidget(GroupBox1);
    DBGrid1 = new QTableView(lista);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    // The column order matters: 0 is the code and 1 the description, the same numbers idx uses.
    // The code title starts with the ">>" mark because FormShow starts the search on that column
    // and, with confirmaEsc, doesn't rewrite the titles.
    grade_ = new pdv::ui::GradeDataset({{QStringLiteral("CODIGO"), QStringLiteral(">>") + cfg_.tituloCodigo},
                                             {QStringLiteral("DESCRICAO"), FromUtf8("Descrição")}},
                                       this);
    // Windows colours $F1ECE7 / $FAF8F5 are blue-green-red.
    grade_->setCores(QColor(0xE7, 0xEC, 0xF1), QColor(0xF5, 0xF8, 0xFA));
    DBGrid1->setModel(grade_);
    DBGrid1->setStyleSheet(cfg_.tabela == QLatin1String("UNIDADE")
                               ? QStringLiteral("QTableView::item:selected { color: black; font-weight: bold; background: #C0C0C0; }")
                               : QStringLiteral("QTableView::item:selected { color: white; background: #808080; }"));
    ll->addWidget(DBGrid1);
    auto* bl = new QHBoxLayout;
    btnNovo = new QPushButton(QStringLiteral("F2 | Novo"), lista);
    btnNovo->setObjectName(QStringLiteral("btnNovo"));
    btnAlterar = new QPushButton(QStringLiteral("F3 | Alterar"), lista);
    btnAlterar->setObjectName(QStringLiteral("btnAlterar"));
    btnImprimir = new QPushButton(QStringLiteral("F4 | Imprimir"), lista);
    btnImprimir->setObjectName(QStringLiteral("btnImprimir"));
    btnSair = new QPushButton(cfg_.confirmaEsc ? QStringLiteral("Esc | Sair") : QStringLiteral("ESC | Sair"), lista);
    btnSair->setObjectName(QStringLiteral("btnSair"));
    btnSair->setVisible(cfg_.botaoSair);
    for (auto* b : {btnNovo, btnAlterar, btnImprimir, btnSair}) bl->addWidget(b);
    ll->addLayout(bl);
    if (cfg_.tabela == QLatin1String("UNIDADE"))
        ll->addWidget(new QLabel(FromUtf8("Você pode mudar a pesquisa clicando no título do campo a ser pesquisado."), lista));
    PageControl1->addWidget(lista);

    // Cadastro
    auto* cad = new QWidget(PageControl1);
    cad->setObjectName(QStringLiteral("Cadastro"));
    auto* cl = new QVBoxLayout(cad);
    cl->addWidget(new QLabel(cfg_.tituloCodigo, cad));
    edtCodigo = new QLineEdit(cad);
    edtCodigo->setObjectName(QStringLiteral("edtCodigo"));
    // A numbered code can't be typed over; where the operator supplies the code, the field is open
    // and daTela reads it back.
    edtCodigo->setReadOnly(cfg_.numeraCodigo);
    edtCodigo->setMaxLength(cfg_.tamanhoCodigo);
    cl->addWidget(edtCodigo);
    cl->addWidget(new QLabel(QStringLiteral("Nome"), cad));
    edtNome = new QLineEdit(cad);
    edtNome->setObjectName(QStringLiteral("edtNome"));
    edtNome->setMaxLength(cfg_.tamanhoNome);
    cl->addWidget(edtNome);
    chkAtivo = new QCheckBox(QStringLiteral("Ativo"), cad);
    chkAtivo->setObjectName(QStringLiteral("chkAtivo"));
    chkAtivo->setVisible(cfg_.temAtivo);
    cl->addWidget(chkAtivo);
    auto* bc = new QHBoxLayout;
    btnGravar = new QPushButton(QStringLiteral("F5 | Gravar"), cad);
    btnGravar->setObjectName(QStringLiteral("btnGravar"));
    btnCancelar = new QPushButton(QStringLiteral("Esc | Cancelar"), cad);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    bc->addWidget(btnGravar);
    bc->addWidget(btnCancelar);
    cl->addLayout(bc);
    cl->addStretch();
    PageControl1->addWidget(cad);

    // The search by "starting with" distinguishes upper and lower case, so typing names and search
    // text in capitals keeps the two comparable.
    for (auto* e : {edtLoc, edtCodigo, edtNome}) pdv::ui::maiusculasAoDigitar(e);
    // Lets eventFilter see the keys before the search field does, so that the arrows can move the
    // grid while the focus stays in the field.
    edtLoc->installEventFilter(this);
    connect(edtLoc, &QLineEdit::textChanged, this, [this] { edtLocChange(); });
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { DBGrid1TitleClick(c); });
    connect(DBGrid1, &QTableView::doubleClicked, this, [this] { btnAlterarClick(); });
    // Must come after setModel, which gives the view a new selection model; a connection made
    // earlier would stay on the old one. The handler keeps qry on the highlighted row, and edit()
    // depends on that.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& i) {
        if (i.isValid()) pdv::ui::Posicionar(qry, i.row());
    });
    connect(btnNovo, &QPushButton::clicked, this, [this] { btnNovoClick(); });
    connect(btnAlterar, &QPushButton::clicked, this, [this] { btnAlterarClick(); });
    connect(btnImprimir, &QPushButton::clicked, this, [this] { btnImprimirClick(); });
    connect(btnSair, &QPushButton::clicked, this, [this] { close(); });
    connect(btnGravar, &QPushButton::clicked, this, [this] { btnGravarClick(); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { btnCancelarClick(); });

    // Rights of the logged-in user on this register (every register has its
    // own menu name, so rights given for one never open another).
    const pdv::core::DireitosTela dir = pdv::core::Habilitacoes(dados_, cfg_.menu, cfg_.nomeForm);
    // Hiding the button is also the lock for its shortcut: btnNovoClick and btnAlterarClick test
    // its visibility, so F2, F3 and a double click on the grid obey the same right.
    btnNovo->setVisible(dir.incluir);
    btnAlterar->setVisible(dir.editar);
}

TCadastroSimples::~TCadastroSimples() = default;

void TCadastroSimples::showEvent(QShowEvent* e)
{
    Form::showEvent(e);
    FormShow();
}

// Runs at each showing of the form and puts it back on the list page with the search on the code
// column. Both branches end in edtLocChange, so the list is loaded either way.
void TCadastroSimples::FormShow()
{
    idx = 0;
    PageControl1->setCurrentIndex(0);
    if (cfg_.confirmaEsc) {
        edtLocChange();  // the active-ingredient register keeps its first titles
    } else {
        DBGrid1TitleClick(0);
    }
    edtLoc->setFocus();
}

// Makes the clicked column the search and sort column, then reloads the list. The old search text
// is dropped because it was typed for the previous column.
void TCadastroSimples::DBGrid1TitleClick(int coluna)
{
    if (coluna < 0 || coluna > 1) return;
    // Without the blocker, clear() would fire textChanged and run a query with the old column and
    // order, just before the explicit call below runs the right one.
    const QSignalBlocker b(edtLoc);
    edtLoc->clear();
    // A new column starts ascending and a repeated click reverses it: with idx 0 and " ASC",
    // clicking 0 gives " DESC", clicking 0 again gives " ASC", and clicking 1 gives " ASC". This
    // must precede the change of idx, which it compares with.
    vOrdem = (coluna != idx || vOrdem != QLatin1String(" ASC")) ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    idx = coluna;
    const QString titulos[2] = {cfg_.tituloCodigo, FromUtf8("Descrição")};
    GroupBox1->setTitle(QStringLiteral("F6 | Localizar <<") + titulos[coluna] + QStringLiteral(">>"));
    for (int i = 0; i < 2; ++i) grade_->setTitulo(i, (i == coluna ? QStringLiteral(">>") : QString()) + titulos[i]);
    grade_->setNegrito(coluna);
    edtLoc->setFocus();
    edtLocChange();
}

// Reloads the list from the search text, idx and vOrdem. It runs at each change of the text and is
// called directly after a save or a title click, so it must not rely on the text having changed.
void TCadastroSimples::edtLocChange()
{
    // Trimmed of blanks and control characters at both ends.
    QString t = edtLoc->text();
    while (!t.isEmpty() && t.front() <= u' ') t.remove(0, 1);
    while (!t.isEmpty() && t.back() <= u' ') t.chop(1);
    qry.close();
    // Drops the condition of the previous search; with an empty text none replaces it and the
    // table is listed without a filter.
    qry.setWhere({});
    if (!t.isEmpty()) {
        // A numeric code is matched whole: "1" finds code 1 but not 10 or 11. Text that isn't a
        // number, such as pasted letters, or one too large for 64 bits gets a condition that is
        // never true, giving an empty list instead of a conversion error from the database.
        if (idx == 0 && cfg_.codigoNumerico) {
            bool ok = false;
            const qint64 n = t.toLongLong(&ok);
            qry.setWhere(ok ? QStringLiteral("where CODIGO = :valor") : QStringLiteral("where 1 = 0"));
            if (ok) qry.setParam(QStringLiteral("valor"), n);
        } else {
            // Searching inside the name needs the register's setting, the description column and
            // "S" in the company row; otherwise the name must begin with the text. "COLA" finds
            // "REFRIGERANTE COLA" in the first case but not in the second. A closed company
            // dataset or an absent column counts as no.
            const bool parte = idx == 1 && cfg_.pesquisaPorParte &&
                               dados_.qryEmpresa.isOpen() && dados_.qryEmpresa.hasField(QStringLiteral("PESQUISA_POR_PARTE")) &&
                               dados_.qryEmpresa.text(QStringLiteral("PESQUISA_POR_PARTE")) == QLatin1String("S");
            const QString col = idx == 0 ? QStringLiteral("CODIGO") : QStringLiteral("DESCRICAO");
            // Only fixed column names and operators are joined into the SQL; the typed text
            // travels as a parameter.
            qry.setWhere(QStringLiteral("where %1 %2 :valor").arg(col, parte ? QStringLiteral("containing") : QStringLiteral("starting with")));
            qry.setParam(QStringLiteral("valor"), t);
        }
    }
    // Accepts vOrdem with or without its leading blank: " ASC" and "ASC" both give "order by
    // codigo ASC".
    qry.setOrdem(QStringLiteral("order by %1%2").arg(idx == 0 ? QStringLiteral("codigo") : QStringLiteral("descricao"),
                                                     vOrdem.startsWith(u' ') ? vOrdem : u' ' + vOrdem));
    qry.open();
    // The grid receives its copy right after the query opens, so that row i of the grid is record
    // i of qry. Reloading one without the other would make the operator edit a different row from
    // the one highlighted.
    grade_->definir(pdv::ui::CopiarLinhas(qry));
    if (qry.recordCount() > 0) DBGrid1->selectRow(0);
}

int TCadastroSimples::linhasGrade() const { return grade_->rowCount(); }
QString TCadastroSimples::textoGrade(int linha, int coluna) const { return grade_->texto(linha, coluna); }
QString TCadastroSimples::tituloGrade(int coluna) const
{
    return grade_->headerData(coluna, Qt::Horizontal, Qt::DisplayRole).toString();
}

// Moves the grid and the dataset together. The explicit positioning is needed because
// currentRowChanged isn't emitted when the row was already the current one.
void TCadastroSimples::selecionar(int linha)
{
    DBGrid1->selectRow(linha);
    pdv::ui::Posicionar(qry, linha);
}

void TCadastroSimples::paraTela()
{
    edtCodigo->setText(qry.text(QStringLiteral("CODIGO")));
    edtNome->setText(qry.text(QStringLiteral("DESCRICAO")));
    // The setting is tested first, so a table without ATIVO is never asked for it. Anything but
    // "S", including null, shows as unticked.
    chkAtivo->setChecked(cfg_.temAtivo && qry.text(QStringLiteral("ATIVO")) == QLatin1String("S"));
}

// Copies the edit page into the row, which must already be in edit or insert state. A numbered
// code is left alone, as it belongs to btnNovoClick and the beforePost hook.
void TCadastroSimples::daTela()
{
    if (!cfg_.numeraCodigo) qry.setValue(QStringLiteral("CODIGO"), edtCodigo->text().trimmed());
    qry.setValue(QStringLiteral("DESCRICAO"), edtNome->text().trimmed());
    if (cfg_.temAtivo) qry.setValue(QStringLiteral("ATIVO"), chkAtivo->isChecked() ? QStringLiteral("S") : QStringLiteral("N"));
}

void TCadastroSimples::btnNovoClick()
{
    // F2 reaches this method without the button, so the user's right is tested here again; the
    // page test stops a second append while a row is being edited.
    if (!btnNovo->isVisibleTo(this) || PageControl1->currentIndex() != 0) return;
    PageControl1->setCurrentIndex(1);
    if (!qry.isOpen()) qry.open();
    qry.append();
    // A provisional number, for display: if the highest code is 41 the screen shows 42, but should
    // another terminal save 42 first, the hook in the constructor takes 43 when this row is
    // posted.
    if (cfg_.numeraCodigo) qry.setValue(QStringLiteral("CODIGO"), dados_.Numerador(cfg_.tabela, QStringLiteral("CODIGO")));
    if (cfg_.temAtivo) qry.setValue(QStringLiteral("ATIVO"), QStringLiteral("S"));
    if (cfg_.porEmpresa) qry.setValue(QStringLiteral("EMPRESA"), dados_.idEmpresa);
    paraTela();
    (cfg_.numeraCodigo ? edtNome : edtCodigo)->setFocus();
}

// Edits the record qry stands on, which the grid's selection handler has kept equal to the
// highlighted row. An empty list has nothing to edit and is ignored.
void TCadastroSimples::btnAlterarClick()
{
    if (!btnAlterar->isVisibleTo(this) || PageControl1->currentIndex() != 0 || !qry.isOpen() || qry.isEmpty()) return;
    PageControl1->setCurrentIndex(1);
    qry.edit();
    paraTela();
    (cfg_.numeraCodigo ? edtNome : edtCodigo)->setFocus();
}

// Copies the screen into the row, checks it, posts it and returns to the list. Any refusal returns
// early with the edit page still open and the row still pending.
void TCadastroSimples::btnGravarClick()
{
    if (!qry.editingOrInserting()) {
        mostrarLista();
        return;
    }
    // Must come before the checks, which read the row and not the edit fields.
    daTela();
    if (cfg_.exigeCodigo && qry.text(QStringLiteral("CODIGO")).trimmed().isEmpty()) {
        pdv::ui::showMessage(QStringLiteral("Digite a Sigla !"), pdv::ui::MsgKind::Warning, this);
        edtCodigo->setFocus();
        return;
    }
    if (qry.text(QStringLiteral("DESCRICAO")).trimmed().isEmpty()) {
        pdv::ui::showMessage(FromUtf8("Digite o Descrição!"), pdv::ui::MsgKind::Warning, this);
        edtNome->setFocus();
        return;
    }
    try {
        qry.post();
    } catch (const std::exception& e) {
        // The row stays in edit so the operator can correct it or cancel; a
        // code another row already has is told in words, not the engine's.
        const auto* db = dynamic_cast<const pdv::db::DbError*>(&e);
        if (db && db->isUniqueViolation()) {
            pdv::ui::showMessage(FromUtf8("Já existe um cadastro com %1 \"%2\"!")
                                     .arg(cfg_.tituloCodigo.toLower(), qry.text(QStringLiteral("CODIGO")).trimmed()),
                                 pdv::ui::MsgKind::Warning, this);
            edtCodigo->setFocus();
        } else {
            pdv::ui::showError(FromUtf8(e.what()), this);
        }
        return;
    }
    // Read before edtLocChange closes and reopens the dataset, when the current record is lost.
    // For a new row it is the code actually stored, which may differ from the one first shown.
    const QVariant chave = qry.value(QStringLiteral("CODIGO"));
    mostrarLista();
    edtLocChange();
    // The search text still applies after a save, so the row may be absent: with "A" in the field,
    // a row renamed "BEBIDAS" isn't listed. The first row then stays selected.
    for (int i = 0; i < qry.recordCount(); ++i)
        if (grade_->linhas().valor(i, QStringLiteral("CODIGO")) == chave) selecionar(i);
}

void TCadastroSimples::btnCancelarClick()
{
    if (qry.editingOrInserting()) qry.cancel();
    mostrarLista();
}

// Refills the grid from qry without running the query again, so after a cancel the list shows the
// rows as the dataset now holds them.
void TCadastroSimples::mostrarLista()
{
    PageControl1->setCurrentIndex(0);
    grade_->definir(pdv::ui::CopiarLinhas(qry));
    edtLoc->setFocus();
}

// Prints what the grid holds, so the current search and order also shape the listing.
void TCadastroSimples::btnImprimirClick()
{
    if (!qry.isOpen() || qry.isEmpty()) {
        pdv::ui::showMessage(FromUtf8("Informações não encontradas!"), pdv::ui::MsgKind::Information, this);
        return;
    }
    // Keeps a second click from starting another listing while this one is being composed and
    // shown. The catch below lets control reach the line that enables the button again after an
    // error.
    btnImprimir->setEnabled(false);
    try {
        pdv::report::Dados d;
        QVariantMap empresa;
        if (dados_.qryEmpresa.isOpen())
            for (const QString& c : dados_.qryEmpresa.fieldNames()) empresa.insert(c, dados_.qryEmpresa.value(c));
        // With the company dataset closed this is one empty map, and listagem prints a blank
        // company name.
        d.conjuntos.insert(QStringLiteral("frxDBEmpresa"), {empresa});
        d.conjuntos.insert(cfg_.conjunto, linhasDe(grade_->linhas()));
        const QString arquivo = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Relatorio/") + cfg_.relatorio);
        pdv::report::Visualizar(pdv::report::CarregarModelo(arquivo, d).compor(), {});
    } catch (const std::exception& e) {
        pdv::ui::showError(FromUtf8(e.what()), this);
    }
    btnImprimir->setEnabled(true);
}

bool TCadastroSimples::eventFilter(QObject* o, QEvent* e)
{
    if (o == edtLoc && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) {
            if (qry.isOpen() && !qry.isEmpty()) {
                // Keeps the move inside the list: with 5 rows, Down on row 4 asks for 5 and stays
                // on 4, and Up on row 0 stays on 0. The emptiness test above is required, since
                // clamp is undefined when its upper bound is below the lower one.
                const int r = std::clamp(qry.recNo() + (k->key() == Qt::Key_Up ? -1 : 1), 0, qry.recordCount() - 1);
                selecionar(r);
            }
            // The arrows are swallowed even when the list is empty, so they never reach the edit
            // field.
            return true;
        }
        // Searching by a numeric code takes digits only.
        if (idx == 0 && cfg_.codigoNumerico && !k->text().isEmpty() && !(k->modifiers() & Qt::ControlModifier)) {
            const QChar c = k->text().front();
            // Keys without text, such as Home or the function keys, don't get this far, and Ctrl
            // combinations are let through so that pasting works. Pasted letters are therefore
            // handled in edtLocChange. Enter, Tab and Esc must pass because the form itself acts
            // on them.
            const bool passa = c.isDigit() || k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Tab ||
                               k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Escape;
            if (!passa) return true;
        }
    }
    return Form::eventFilter(o, e);
}

void TCadastroSimples::keyPressEvent(QKeyEvent* e)
{
    // No register deletes rows: the grid's delete shortcut is discarded.
    if (e->key() == Qt::Key_Delete && (e->modifiers() & Qt::ControlModifier)) return;
    // Each shortcut works on one page only, F5 on the edit page and the others on the list. On the
    // wrong page the key is still consumed and does nothing.
    const bool lista = PageControl1->currentIndex() == 0;
    switch (e->key()) {
    case Qt::Key_F2: if (lista) btnNovoClick(); return;
    case Qt::Key_F3: if (lista) btnAlterarClick(); return;
    case Qt::Key_F4: if (lista) btnImprimirClick(); return;
    case Qt::Key_F6: if (lista) edtLoc->setFocus(); return;
    case Qt::Key_F5: if (!lista) btnGravarClick(); return;
    case Qt::Key_Escape:
        // On the edit page Esc cancels the edit rather than closing the form. The question belongs
        // to the key alone: the cancel button calls btnCancelarClick directly and doesn't ask.
        if (!lista) {
            if (cfg_.confirmaEsc && !pdv::ui::confirm(FromUtf8("Tem Certeza de que deseja sair do cadastro de Princípio?"), this))
                return;
            btnCancelarClick();
        } else {
            // Every register leaves with Esc from its list.
            close();
        }
        return;
    default: break;
    }
    Form::keyPressEvent(e);
}

// Designated initialisers must follow the order in which the struct declares its fields, and
// settings not named here take the struct's defaults. porEmpresa makes btnNovoClick stamp new rows
// with the current company.
TfrmGrupo::TfrmGrupo(pdv::core::TDados& dados, QWidget* parent)
    : TCadastroSimples(dados,
                       {.nomeForm = QStringLiteral("frmGrupo"), .titulo = QStringLiteral("Grupos"), .tabela = QStringLiteral("GRUPO"),
                        .tituloCodigo = FromUtf8("Código"), .menu = QStringLiteral("MnGrupo"),
                        .relatorio = QStringLiteral("RelGrupo.fr3"), .conjunto = QStringLiteral("frxDBGrupo"),
                        .tamanhoNome = 35, .temAtivo = true, .pesquisaPorParte = true, .porEmpresa = true},
                       parent)
{
}

// The operator types the code here, so no number is generated and the renumbering hook isn't
// installed. A repeated code is instead refused at posting, with the duplicate message in
// btnGravarClick. The code is text, so the search matches its beginning: "C" finds "CX".
TfrmUnidade::TfrmUnidade(pdv::core::TDados& dados, QWidget* parent)
    : TCadastroSimples(dados,
                       {.nomeForm = QStringLiteral("frmUnidade"), .titulo = QStringLiteral("Unidade"), .tabela = QStringLiteral("UNIDADE"),
                        .tituloCodigo = QStringLiteral("Sigla"), .menu = QStringLiteral("MnUnidade"),
                        .relatorio = QStringLiteral("RelUnidade.fr3"), .conjunto = QStringLiteral("frxDBUnidade"),
                        .tamanhoNome = 30, .tamanhoCodigo = 10, .numeraCodigo = false, .codigoNumerico = false,
                        .botaoSair = true, .exigeCodigo = true},
                       parent)
{
}

// confirmaEsc does more than add the question on Esc: it also makes FormShow skip the title click
// and changes the caption of the exit button. The question's text names this register, so another
// one can't turn the setting on without changing that text.
TfrmPrincipio::TfrmPrincipio(pdv::core::TDados& dados, QWidget* parent)
    : TCadastroSimples(dados,
                       {.nomeForm = QStringLiteral("frmPrincipio"), .titulo = FromUtf8("Cadastro de Princípios Ativo"),
                        .tabela = QStringLiteral("PRINCIPIO_ATIVO"), .tituloCodigo = FromUtf8("Código"),
                        .menu = QStringLiteral("MnPrincipio"), .relatorio = QStringLiteral("RelPrincipio.fr3"),
                        .conjunto = QStringLiteral("frxDBPrincipio"), .tamanhoNome = 50, .botaoSair = true,
                        .confirmaEsc = true},
                       parent)
{
}

// Unlike the groups, porEmpresa isn't set, so EMPRESA is neither part of the column list given to
// qry nor written to new rows.
TfrmMarca::TfrmMarca(pdv::core::TDados& dados, QWidget* parent)
    : TCadastroSimples(dados,
                       {.nomeForm = QStringLiteral("frmMarca"), .titulo = QStringLiteral("Marcas"), .tabela = QStringLiteral("MARCA"),
                        .tituloCodigo = FromUtf8("Código"), .menu = QStringLiteral("MnMarca"),
                        .relatorio = QStringLiteral("RelMarca.fr3"), .conjunto = QStringLiteral("frxDBMarca"),
                        .tamanhoNome = 35, .temAtivo = true, .pesquisaPorParte = true},
                       parent)
{
}

}  // namespace pdv::backoffice
