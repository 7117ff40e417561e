/*
 * Runs the payment window that closes a sale, from customer, prices and payment amounts on the
 * first page to printing or finishing on the second. The sale's data and rules live in the
 * TFechamento held by f_: an edit calls one of its rules, and atualizaTela redraws the boxes from
 * the result. FormShow must open the sale before anything is shown; btnConcluirClick then checks
 * the grid, calls Concluir and either closes the window or turns to the second page. A finished
 * sale ends in fim, which sets the vFinalizou flag that AbreFechamentoVenda returns, while leaving
 * goes through reject.
 */
#include "closing/uFechaVenda.h"

#include "core/Udados.h"
#include "platform/db/Query.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/ui/Modal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QThread>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <optional>

namespace pdv::closing {

namespace {
// Reads a Brazilian-format amount from a box. Text that does not parse counts as zero without any
// message, unlike the payment cells, which are checked by valorDaCelula.
Currency lido(const QLineEdit* e)
{
    auto v = Currency::parseBr(e->text().trimmed().toStdString());
    return v ? *v : Currency{};
}
// Hands back the same pointer with its own type, so a widget can be created, named and stored in
// one expression.
template <class W>
W* nomeado(W* w, const char* nome)
{
    w->setObjectName(QString::fromLatin1(nome));
    return w;
}
// The payment form's letter of a key, in either case (Shift or Caps Lock):
// a key that gives one letter A to Z with no Ctrl, Alt or Meta held.
QChar letraDeAtalho(const QKeyEvent* k)
{
    // Shift is left out of the mask on purpose, since the text is turned to upper case below and
    // both cases must match.
    if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return {};
    const QString t = k->text().toUpper();
    // Accented letters fall outside A to Z and give a null character, as do digits and keys
    // without text; callers test for it with isNull.
    if (t.size() != 1 || t[0] < u'A' || t[0] > u'Z') return {};
    return t[0];
}
}  // namespace

// Builds both pages first, then connects the signals, and calls FormCreate at the end because it
// needs the finished widgets. The sale itself is opened later, in FormShow.
TfrmFechaVenda::TfrmFechaVenda(pdv::core::TDados& dados, int codigoVenda, QWidget* owner, ServicosFechamento servicos)
    : pdv::ui::Form(owner, QStringLiteral("frmFechaVenda")), dados_(dados)
{
    // Created before any widget, since FormCreate and the signal handlers below go through f_
    // without testing it.
    f_ = std::make_unique<TFechamento>(dados, codigoVenda, std::move(servicos));
    f_->janela = this;
    setWindowTitle(FromUtf8("Forma de Pagamento"));
    setEnterAsTab(true);
    auto* raiz = new QVBoxLayout(this);
    paginas = nomeado(new QStackedWidget(this), "PageControl1");
    raiz->addWidget(paginas);

    // Created without a parent; the stacked widget takes ownership when the page is added to it
    // further down.
    TabPrecoNormal = nomeado(new QWidget, "TabPrecoNormal");
    auto* lay = new QVBoxLayout(TabPrecoNormal);
    // Makes one labelled row and returns its layout. The caller gets the row's panel back through
    // parentWidget, so that hiding the panel hides the label and the boxes together.
    auto painel = [&](const char* nome, const char* rotulo) {
        auto* p = nomeado(new QWidget(TabPrecoNormal), nome);
        auto* h = new QHBoxLayout(p);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new QLabel(FromUtf8(rotulo), p));
        lay->addWidget(p);
        return h;
    };
    // The box is created without a parent and gets one when it joins the row's layout, which
    // belongs to a panel.
    auto edit = [&](QHBoxLayout* h, const char* nome, bool soLeitura = false) {
        auto* e = nomeado(new QLineEdit, nome);
        e->setReadOnly(soLeitura);
        h->addWidget(e);
        return e;
    };
    auto* hp = painel("pnPessoa", "F2 | Selecione o Cliente");
    pnPessoa = hp->parentWidget();
    DBEdit27 = edit(hp, "DBEdit27");
    DBGridPes = nomeado(new QListWidget(TabPrecoNormal), "DBGridPes");
    // The list stays hidden until the operator types a customer; pnPessoaExit also uses its
    // visibility to tell whether a search is under way.
    DBGridPes->hide();
    lay->addWidget(DBGridPes);
    auto* ht = painel("pnTabPreco", "F3 | Tabela de Preço:");
    pnTabPreco = ht->parentWidget();
    DBLookupComboBox4 = nomeado(new QComboBox, "DBLookupComboBox4");
    ht->addWidget(DBLookupComboBox4);
    auto* hs = painel("pnSubtotal", "SubTotal:");
    pnSubtotal = hs->parentWidget();
    SUBTOTAL = edit(hs, "SUBTOTAL", true);
    auto* hd = painel("PnDesconto", "F4 | Desconto:");
    PnDesconto = hd->parentWidget();
    edtPercenutal = edit(hd, "PERCENTUAL");
    hd->addWidget(new QLabel(QStringLiteral("%")));
    hd->addWidget(new QLabel(QStringLiteral("R$")));
    edtDesconto = edit(hd, "DESCONTO");
    auto* ha = painel("pnACrescimo", "F5 | Acréscimo:");
    pnACrescimo = ha->parentWidget();
    edtPercentualAcrescimo = edit(ha, "PERCENTUAL_ACRESCIMO");
    ha->addWidget(new QLabel(QStringLiteral("%")));
    ha->addWidget(new QLabel(QStringLiteral("R$")));
    edtAcrescimo = edit(ha, "ACRESCIMO");
    // A payment letter typed in these boxes goes to the payment grid.
    for (auto* e : {edtPercenutal, edtDesconto, edtPercentualAcrescimo, edtAcrescimo}) e->installEventFilter(this);
    auto* hT = painel("PnTotal", "Total à Pagar:");
    PnTotal = hT->parentWidget();
    TOTAL = edit(hT, "TOTAL", true);

    pngeral = nomeado(new QWidget(TabPrecoNormal), "pngeral");
    auto* lg = new QVBoxLayout(pngeral);
    lg->setContentsMargins(0, 0, 0, 0);
    // The column positions are fixed across the form: 0 is a hidden flag, 1 the form's name, 2 the
    // amount and 3 the shortcut letter. Only column 2 can be edited, and gradeEditada and the
    // cursor moves rely on these numbers.
    JVDBGrid1 = nomeado(new QTableWidget(0, 4, pngeral), "JVDBGrid1");
    JVDBGrid1->setHorizontalHeaderLabels({FromUtf8("Tecla"), FromUtf8("F8 Forma de Pagamento"), FromUtf8("Valor"), FromUtf8("Atalho")});
    JVDBGrid1->setColumnHidden(0, true);
    JVDBGrid1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    JVDBGrid1->verticalHeader()->hide();
    JVDBGrid1->installEventFilter(this);
    lg->addWidget(JVDBGrid1);
    lay->addWidget(pngeral);

    auto* hv = painel("PnDivisao", "Dividir a conta por: ");
    PnDivisao = hv->parentWidget();
    JvSpinEdit1 = nomeado(new QSpinBox, "JvSpinEdit1");
    // The minimum of 1 keeps a count of zero people from reaching ValorPorPessoa.
    JvSpinEdit1->setRange(1, 20);
    hv->addWidget(JvSpinEdit1);
    hv->addWidget(new QLabel(FromUtf8("Valor por Pessoa:")));
    cxMaskEditPorPessoa = edit(hv, "cxMaskEditPorPessoa", true);

    auto* totais = new QFormLayout;
    edtVlRestante = nomeado(new QLineEdit, "edtVlRestante");
    edtVlRestante->setReadOnly(true);
    edtTroco = nomeado(new QLineEdit, "edtTroco");
    edtTroco->setReadOnly(true);
    DBEdit5 = nomeado(new QLineEdit, "DBEdit5");
    // Fourteen digits leave room for a CNPJ as well as the eleven of a CPF. The validator refuses
    // punctuation, so only digits are stored.
    DBEdit5->setMaxLength(14);
    DBEdit5->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), DBEdit5));
    totais->addRow(FromUtf8("Valor Restante:"), edtVlRestante);
    totais->addRow(FromUtf8("Troco:"), edtTroco);
    totais->addRow(FromUtf8("F6 - CPF na Nota:"), DBEdit5);
    DBMemo1 = nomeado(new QPlainTextEdit, "DBMemo1");
    DBMemo1->setMaximumHeight(50);
    totais->addRow(FromUtf8("Informações Adicionais"), DBMemo1);
    auto* baixo = new QHBoxLayout;
    baixo->addLayout(totais, 1);
    btnConcluir = nomeado(new QPushButton(FromUtf8("F10\nConcluir")), "btnConcluir");
    btnCancelar = nomeado(new QPushButton(FromUtf8("ESC\nCancelar")), "btnCancelar");
    for (auto* b : {btnConcluir, btnCancelar}) {
        // Without this, Enter in a box of the dialog could press the button.
        b->setAutoDefault(false);
        b->setMinimumHeight(56);
        baixo->addWidget(b);
    }
    lay->addLayout(baixo);
    paginas->addWidget(TabPrecoNormal);

    TabFinaliza = nomeado(new QWidget, "TabFinaliza");
    auto* lf = new QVBoxLayout(TabFinaliza);
    lblTroco = nomeado(new QLabel, "lblTroco");
    lblVenda = nomeado(new QLabel, "lblVenda");
    lf->addWidget(lblTroco);
    lf->addWidget(lblVenda);
    pnEndereco = nomeado(new QWidget(TabFinaliza), "pnEndereco");
    auto* le = new QHBoxLayout(pnEndereco);
    chkEntrega = nomeado(new QCheckBox(FromUtf8("Imprimir Endereço do Cliente")), "chkEntrega");
    le->addWidget(chkEntrega);
    lf->addWidget(pnEndereco);
    auto* obrigado = new QLabel(FromUtf8("Obrigado pela Preferência!  Volte Sempre!"));
    obrigado->setEnabled(false);
    lf->addWidget(obrigado);
    auto* bf = new QHBoxLayout;
    cxFinalizar = nomeado(new QPushButton(FromUtf8("F6 | Finalizar")), "cxFinalizar");
    cxPedido = nomeado(new QPushButton(FromUtf8("F5 | Pedido")), "cxPedido");
    cxTransmitir = nomeado(new QPushButton(FromUtf8("F4 | NFCe Online Transmitir")), "cxTransmitir");
    for (auto* b : {cxFinalizar, cxPedido, cxTransmitir}) {
        b->setAutoDefault(false);
        bf->addWidget(b);
    }
    lf->addLayout(bf);
    ProgressBar1 = nomeado(new QProgressBar(TabFinaliza), "ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->hide();
    lf->addWidget(ProgressBar1);
    paginas->addWidget(TabFinaliza);

    connect(btnConcluir, &QPushButton::clicked, this, [this] { btnConcluirClick(); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { cxButton1Click(); });
    connect(cxFinalizar, &QPushButton::clicked, this, [this] { cxFinalizarClick(); });
    connect(cxPedido, &QPushButton::clicked, this, [this] { cxPedidoClick(); });
    connect(cxTransmitir, &QPushButton::clicked, this, [this] { cxTransmitirClick(); });
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(FromUtf8("Imprimir Pedido"), this, [this] { Pedido1Click(); })->setObjectName(QStringLiteral("Pedido1"));
    PopupMenu1->addAction(FromUtf8("Finalizar Pedido"), this, [this] { FinalizarPedido1Click(); })
        ->setObjectName(QStringLiteral("FinalizarPedido1"));
    TabFinaliza->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu offers the order and finish actions of the second page, and opens only on that
    // page.
    connect(TabFinaliza, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(TabFinaliza->mapToGlobal(p)); });
    // This signal also fires when code fills a cell, which is why carregaGrade raises carregando_
    // and gradeEditada checks it.
    connect(JVDBGrid1, &QTableWidget::cellChanged, this, [this](int l, int c) { gradeEditada(l, c); });
    connect(JvSpinEdit1, &QSpinBox::valueChanged, this,
            [this](int n) { cxMaskEditPorPessoa->setText(pdv::MoedaSimples(f_->ValorPorPessoa(n))); });
    // Each box applies what the operator typed in it; leaving a box the
    // form has just filled (the amount worked out from the percentage, and
    // the other way round) changes nothing, so 10% stays 10%.
    const auto aplica = [this](QLineEdit* e, void (TFechamento::*regra)(Currency)) {
        connect(e, &QLineEdit::editingFinished, this, [this, e, regra] {
            // setText clears the modified flag and typing sets it, so a redraw leaves the boxes
            // untouched in this sense. Without the test, 10% of 33,33 gives 3,33, and leaving the
            // amount box could turn the percentage into 9,99.
            if (!e->isModified()) return;
            (f_.get()->*regra)(lido(e));
            atualizaTela();
        });
    };
    aplica(edtPercenutal, &TFechamento::aplicaPercentualDesconto);
    aplica(edtDesconto, &TFechamento::aplicaValorDesconto);
    aplica(edtPercentualAcrescimo, &TFechamento::aplicaPercentualAcrescimo);
    aplica(edtAcrescimo, &TFechamento::aplicaValorAcrescimo);
    // This signal comes from the operator's choice and not from setCurrentIndex, so showing a
    // table from code does not apply it again.
    connect(DBLookupComboBox4, &QComboBox::activated, this, [this](int i) {
        if (i >= 0) f_->aplicaTabelaPreco(DBLookupComboBox4->itemData(i).toInt());
        atualizaTela();
    });
    // Only typing starts a search; writing the chosen name into the box with setText does not.
    connect(DBEdit27, &QLineEdit::textEdited, this, [this](const QString& t) { buscaClientes(t); });
    connect(DBEdit27, &QLineEdit::editingFinished, this, [this] { pnPessoaExit(); });
    // The document number goes straight to the sale's row as soon as the box is left, without
    // waiting for the sale to be concluded.
    connect(DBEdit5, &QLineEdit::editingFinished, this, [this] {
        f_->venda.cpfNota = DBEdit5->text();
        dados_.Conexao.execute(QStringLiteral("update VENDAS_MASTER set CPF_NOTA = :c where CODIGO = :v"),
                               {{"c", f_->venda.cpfNota}, {"v", f_->venda.codigo}});
    });
    FormCreate();
}

TfrmFechaVenda::~TfrmFechaVenda() = default;

// Runs once, before the sale is opened, so it may depend only on the company's settings and the
// price table list. FormShow can still hide what is made visible here.
void TfrmFechaVenda::FormCreate()
{
    const bool desconto = f_->empresa("HABILITA_DESCONTO_PDV").toString() == u"S";
    pnSubtotal->setVisible(desconto);
    PnDesconto->setVisible(desconto);
    pnACrescimo->setVisible(f_->empresa("HABILITA_ACRESCIMO").toString() == u"S");
    pdv::db::Query q(dados_.Conexao, QStringLiteral("select CODIGO, DESCRICAO from TABELA_PRECO order by DESCRICAO"));
    q.open();
    for (; !q.eof(); q.next()) DBLookupComboBox4->addItem(q.text("DESCRICAO").trimmed(), q.asInt("CODIGO"));
    // Adding the first item to an empty combo selects it; clearing the selection keeps the screen
    // from showing a table that was not applied.
    DBLookupComboBox4->setCurrentIndex(-1);
}

void TfrmFechaVenda::showEvent(QShowEvent* e)
{
    pdv::ui::Form::showEvent(e);
    // A window can be shown more than once, for example after being hidden, and FormShow would
    // then open the sale again over the operator's changes.
    if (!mostrou_) {
        mostrou_ = true;
        FormShow();
    }
}

void TfrmFechaVenda::FormShow()
{
    if (vTelaPEDIDO.isEmpty()) vTelaPEDIDO = QStringLiteral("N");
    f_->vTelaPEDIDO = vTelaPEDIDO;
    vFinalizou = false;
    // Loads the sale into f_; the reads of venda, vinculadaDocumento and tabelaDoCliente below
    // depend on it having run.
    f_->AbreVenda();
    const bool tabela = f_->empresa("TABELA_PRECO").toString() == u"S";
    pnTabPreco->setVisible(tabela);
    // With price tables in use, discount and surcharge are hidden even if FormCreate had just
    // shown them.
    if (tabela) {
        PnDesconto->hide();
        pnACrescimo->hide();
    }
    // A sale linked to a document still shows its discount, but the panel cannot be edited.
    PnDesconto->setEnabled(!f_->vinculadaDocumento());
    PnDivisao->setVisible(f_->empresa("MOSTRA_RATEIO").toString() == u"S");
    // Payments can be entered only on a cashier terminal and only while checanfce is false for the
    // sale. On a cashier terminal the grid stays visible but disabled otherwise; on other
    // terminals it is hidden.
    const bool caixa = dados_.TerminalCaixa && !dados_.checanfce(f_->venda.codigo);
    pngeral->setVisible(dados_.TerminalCaixa);
    pngeral->setEnabled(caixa);
    DBEdit27->setText(f_->venda.nome);
    DBEdit5->setText(f_->venda.cpfNota);
    atualizaTela();
    if (caixa) {
        // The focus goes to the first step in use: discount, then surcharge, then price table, and
        // the payment grid when none of them applies.
        if (!tabela && PnDesconto->isVisible())
            edtPercenutal->setFocus();
        else if (!tabela && pnACrescimo->isVisible())
            edtPercentualAcrescimo->setFocus();
        else if (tabela)
            DBLookupComboBox4->setFocus();
        else
            JVDBGrid1->setFocus();
    }
    // Kept last because it shows the table panel and takes the focus, overriding the choices made
    // above.
    if (f_->tabelaDoCliente) mostraTabelaDoCliente();
}

void TfrmFechaVenda::mostraTabelaDoCliente()
{
    // A table missing from the list gives index -1, which leaves the combo without a selection.
    // The panel is shown even when the company does not use price tables in general.
    DBLookupComboBox4->setCurrentIndex(DBLookupComboBox4->findData(f_->tabelaDoCliente));
    pnTabPreco->show();
    atualizaTela();
    if (pngeral->isEnabled()) DBLookupComboBox4->setFocus();
}

void TfrmFechaVenda::carregaGrade()
{
    // Each setItem below raises cellChanged; the flag keeps gradeEditada from taking the refill
    // for typing and calling atualizaTela again without end.
    carregando_ = true;
    const int atual = JVDBGrid1->currentRow();
    JVDBGrid1->setRowCount(int(f_->linhas.size()));
    for (int i = 0; i < int(f_->linhas.size()); ++i) {
        const auto& l = f_->linhas[i];
        auto fixo = [](const QString& t) {
            auto* it = new QTableWidgetItem(t);
            it->setFlags(it->flags() & ~Qt::ItemIsEditable);
            return it;
        };
        JVDBGrid1->setItem(i, 0, fixo(l.flag));
        JVDBGrid1->setItem(i, 1, fixo(l.forma));
        auto* v = new QTableWidgetItem(pdv::MoedaSimples(l.valor));
        // The amount of a line with fezTef set can no longer be changed in the grid.
        if (l.fezTef) v->setFlags(v->flags() & ~Qt::ItemIsEditable);
        JVDBGrid1->setItem(i, 2, v);
        JVDBGrid1->setItem(i, 3, fixo(l.atalho));
    }
    // Keeps the operator on the same line after the refill, within the new size: row 5 of a grid
    // that now has 3 lines becomes row 2, and no row becomes row 0.
    if (!f_->linhas.empty()) JVDBGrid1->setCurrentCell(atual < 0 ? 0 : std::min(atual, int(f_->linhas.size()) - 1), 2);
    carregando_ = false;
}

// Rewrites the screen from f_, so it has to follow any rule that changes the sale. It also
// replaces whatever text is in the payment cells, including an invalid amount, with the stored
// values.
void TfrmFechaVenda::atualizaTela()
{
    const auto& v = f_->venda;
    SUBTOTAL->setText(pdv::MoedaSimples(v.subtotal));
    edtPercenutal->setText(pdv::MoedaSimples(v.percentual));
    edtDesconto->setText(pdv::MoedaSimples(v.desconto));
    edtPercentualAcrescimo->setText(pdv::MoedaSimples(v.percentualAcrescimo));
    edtAcrescimo->setText(pdv::MoedaSimples(v.acrescimo));
    TOTAL->setText(pdv::MoedaSimples(v.total));
    carregaGrade();
    edtVlRestante->setText(pdv::MoedaSimples(f_->Restante()));
    edtTroco->setText(pdv::MoedaSimples(f_->Troco()));
    cxMaskEditPorPessoa->setText(pdv::MoedaSimples(f_->ValorPorPessoa(JvSpinEdit1->value())));
}

namespace {
// The amount typed in a payment line's cell (an empty cell pays nothing);
// nothing when it is not an amount of zero or more.
std::optional<Currency> valorDaCelula(const QTableWidgetItem* item)
{
    const QString texto = item ? item->text().trimmed() : QString();
    if (texto.isEmpty()) return Currency{};
    auto v = Currency::parseBr(texto.toStdString());
    // A negative amount is refused in the same way as text; zero is accepted, since it marks a
    // line that pays nothing.
    if (!v || *v < Currency{}) return std::nullopt;
    return v;
}
QString valorInvalido(const QTableWidgetItem* item)
{
    return FromUtf8("Valor inválido: \"%1\".\nDigite o valor do pagamento em reais, por exemplo 10,50.")
        .arg(item ? item->text().trimmed() : QString());
}
}  // namespace

void TfrmFechaVenda::gradeEditada(int linha, int coluna)
{
    // Only an edit of the amount column counts, and not while carregaGrade is filling the cells.
    if (carregando_ || coluna != 2) return;
    const std::optional<Currency> v = valorDaCelula(JVDBGrid1->item(linha, 2));
    if (!v) {
        // The cell keeps what was typed and the line its value, until the
        // operator corrects it. The message waits for the cell's editor to
        // close: a dialog opened inside its commit would close it under it.
        if (avisoValorPendente_) return;
        // Stays set until the queued message is about to open. Further edits then queue no second
        // warning, and btnConcluirClick knows the operator is already being told.
        avisoValorPendente_ = true;
        QMetaObject::invokeMethod(
            this,
            [this, texto = valorInvalido(JVDBGrid1->item(linha, 2))] {
                // Cleared before the dialog opens, so that an invalid edit made after it can warn
                // again.
                avisoValorPendente_ = false;
                pdv::ui::showMessage(texto, pdv::ui::MsgKind::Warning, this);
            },
            Qt::QueuedConnection);
        return;
    }
    // The redraw that follows brings the remainder and the change up to date with the new amount.
    f_->setValor(linha, *v);
    atualizaTela();
}

void TfrmFechaVenda::buscaClientes(const QString& texto)
{
    // vPessoa is the last name accepted. Typing back to it does not open a closed list, although
    // the search below still refreshes its contents.
    if (texto != vPessoa) {
        DBGridPes->show();
    }
    const bool parte = f_->empresa("PESQUISA_POR_PARTE").toString() == u"S";
    pdv::db::Query q(dados_.Conexao,
                     QStringLiteral("select first 50 CODIGO, RAZAO, CNPJ from PESSOA where (CLI = 'S' or PARC = 'S') and "
                                    "coalesce(CCF, 'N') <> 'S' and (upper(RAZAO) like :r or CNPJ like :c) order by RAZAO"));
    // With the search by part enabled, "sil" becomes "%SIL%" and matches anywhere in the name;
    // otherwise it becomes "SIL%" and matches only the start.
    q.setParam("r", (parte ? QStringLiteral("%") : QString()) + texto.toUpper() + u'%');
    // The text is cut to the 14 digits of a CNPJ before the wildcard is added, so a long name does
    // not exceed what the column can match.
    q.setParam("c", texto.left(14) + u'%');
    try {
        q.open();
    } catch (const pdv::db::DbError&) {
        // Databases without the partner flag: customers only.
        q.setSQL(QStringLiteral("select first 50 CODIGO, RAZAO, CNPJ from PESSOA where CLI = 'S' and coalesce(CCF, 'N') "
                                "<> 'S' and (upper(RAZAO) like :r or CNPJ like :c) order by RAZAO"));
        q.open();
    }
    // Cleared only once a query has opened, so a search that fails leaves the previous list in
    // place.
    DBGridPes->clear();
    for (; !q.eof(); q.next()) {
        auto* it = new QListWidgetItem(q.text("RAZAO").trimmed() + QStringLiteral("  ") + q.text("CNPJ").trimmed());
        // The visible text joins name and CNPJ, so the code and the plain name are kept apart in
        // the item's data for pnPessoaExit to read.
        it->setData(Qt::UserRole, q.asInt("CODIGO"));
        it->setData(Qt::UserRole + 1, q.text("RAZAO").trimmed());
        DBGridPes->addItem(it);
    }
    // The first match is preselected, so leaving the box without picking a row takes that
    // customer.
    if (DBGridPes->count() > 0) DBGridPes->setCurrentRow(0);
}

void TfrmFechaVenda::pnPessoaExit()
{
    // A choice is made only when a search is open and the text differs from the accepted name; in
    // the other cases leaving the box just closes the list.
    if (DBGridPes->isVisible() && DBEdit27->text() != vPessoa) {
        // SelecionaCliente
        auto* it = DBGridPes->currentItem();
        if (!it) {
            // Hidden before the message, because the dialog takes the focus and the box can report
            // its end of editing again; with the list closed, that second call does nothing.
            DBGridPes->hide();
            pdv::ui::showError(FromUtf8("Pessoa não foi encontrada!"), this);
            return;
        }
        f_->venda.idCliente = it->data(Qt::UserRole).toInt();
        f_->venda.nome = it->data(Qt::UserRole + 1).toString();
        DBEdit27->setText(f_->venda.nome);
        // Updated together with the box, so leaving it again does not select and save the same
        // customer twice.
        vPessoa = f_->venda.nome;
        f_->gravaVenda();
        // The CPF box is refilled after the save, so it shows the number held by the sale and not
        // the one typed for the previous customer.
        DBEdit5->setText(f_->venda.cpfNota);
        // DBEdit27Exit: the chosen customer's own price table.
        if (f_->AplicaTabelaDoCliente()) mostraTabelaDoCliente();
        else atualizaTela();
    }
    DBGridPes->hide();
}

// Moves to the next line, or stays on the last one, and jumps to the CPF box once the payments
// cover the total. With a total of 50, entering 20 moves down one line; 30 on the next reaches 50
// and leaves the grid.
void TfrmFechaVenda::enterNaGrade()
{
    const int r = JVDBGrid1->currentRow();
    if (r >= 0 && r < JVDBGrid1->rowCount() - 1) JVDBGrid1->setCurrentCell(r + 1, 2);
    if (f_->TTOTAL() >= f_->venda.total) DBEdit5->setFocus();
}

void TfrmFechaVenda::teclaDeAtalho(QChar letra)
{
    int linha = f_->linhaDoAtalho(letra);
    // Moving to column 1 first closes the amount being typed, so that it counts before the
    // remainder is worked out.
    if (linha >= 0) JVDBGrid1->setCurrentCell(linha, 1);
    // Read again because a letter that matches no form leaves the cursor where it was, and the
    // current line is then the one filled.
    linha = JVDBGrid1->currentRow();
    if (linha >= 0) f_->PreencheRestante(linha);
    atualizaTela();
    // Ends on the amount column, so the operator can type over the value just filled in.
    JVDBGrid1->setCurrentCell(linha, 2);
}

bool TfrmFechaVenda::eventFilter(QObject* o, QEvent* e)
{
    // Only key presses are examined; returning true below means the key is used up and does not
    // reach the widget.
    if (e->type() != QEvent::KeyPress) return pdv::ui::Form::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    if (o == JVDBGrid1 || o == JVDBGrid1->viewport()) {
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Enter in the value being typed reaches the grid (its viewport
            // first) after the cell's editor has queued its own commit and
            // close: the move waits for them, so the editor closes once, by
            // its own hand, and the focus does not move on as Tab would.
            QWidget* foco = focusWidget();
            // The focus on a child of the grid means that a cell editor is open. With no editor
            // there is nothing to wait for, and the move happens at once.
            if (foco && foco != JVDBGrid1 && JVDBGrid1->isAncestorOf(foco))
                QMetaObject::invokeMethod(this, [this] { enterNaGrade(); }, Qt::QueuedConnection);
            else
                enterNaGrade();
            return true;
        }
        // A letter counts only when the grid itself gets it, not its viewport, and is used up even
        // if no form has it, which keeps it from opening the cell for editing.
        if (const QChar letra = letraDeAtalho(k); o == JVDBGrid1 && !letra.isNull()) {
            teclaDeAtalho(letra);
            return true;
        }
    } else if (o == edtPercenutal || o == edtDesconto || o == edtPercentualAcrescimo || o == edtAcrescimo) {
        // These boxes take numbers only: a payment form's letter typed there
        // (the form opens on the discount) goes on to the grid, the box's
        // value applied as on leaving it.
        const QChar letra = letraDeAtalho(k);
        // When the payments are hidden or disabled, the letter falls through to the base form as
        // any other key.
        if (!letra.isNull() && pngeral->isVisible() && pngeral->isEnabled()) {
            if (f_->linhaDoAtalho(letra) >= 0) {
                // The focus must move first: leaving the box fires its end of editing, which
                // applies the discount or surcharge, and the remainder filled next is then taken
                // from the new total.
                JVDBGrid1->setFocus();
                teclaDeAtalho(letra);
            }
            return true;
        }
    }
    return pdv::ui::Form::eventFilter(o, e);
}

// F4, F5 and F6 change meaning with the page: discount, surcharge and CPF on the first; transmit,
// order and finish on the second. A function key handled here is used up even when its target is
// hidden, so it does not reach the base form.
void TfrmFechaVenda::keyPressEvent(QKeyEvent* e)
{
    const bool pagamento = paginas->currentWidget() == TabPrecoNormal;
    switch (e->key()) {
    case Qt::Key_F2:
        if (pagamento) DBEdit27->setFocus();
        return;
    case Qt::Key_F3:
        if (pagamento && pnTabPreco->isVisible()) DBLookupComboBox4->setFocus();
        return;
    case Qt::Key_F4:
        if (pagamento && PnDesconto->isVisible()) edtPercenutal->setFocus();
        else if (!pagamento && cxTransmitir->isEnabled() && cxTransmitir->isVisible()) cxTransmitir->click();
        return;
    case Qt::Key_F5:
        if (pagamento && pnACrescimo->isVisible()) edtPercentualAcrescimo->setFocus();
        else if (!pagamento && cxPedido->isEnabled() && cxPedido->isVisible()) cxPedido->click();
        return;
    case Qt::Key_F6:
        if (pagamento) DBEdit5->setFocus();
        else if (cxFinalizar->isEnabled() && cxFinalizar->isVisible()) cxFinalizar->click();
        return;
    case Qt::Key_F8:
        if (pagamento && JVDBGrid1->rowCount() > 0) {
            JVDBGrid1->setCurrentCell(0, 2);
            JVDBGrid1->setFocus();
        }
        return;
    case Qt::Key_F10:
        if (pagamento) btnConcluir->click();
        return;
    case Qt::Key_Escape: cxButton1Click(); return;
    default: pdv::ui::Form::keyPressEvent(e);
    }
}

// Validates the grid, concludes the sale and acts on one of three outcomes: stopped stays on this
// page, finished closes the window, and the rest turn to the second page.
void TfrmFechaVenda::btnConcluirClick()
{
    // Moving the cursor commits a value being typed in the grid.
    if (JVDBGrid1->currentRow() >= 0) JVDBGrid1->setCurrentCell(JVDBGrid1->currentRow(), 1);
    // A cell still showing what is not an amount: the sale is not finished
    // on a value the screen does not show.
    for (int i = 0; i < JVDBGrid1->rowCount(); ++i)
        if (!valorDaCelula(JVDBGrid1->item(i, 2))) {
            // The message is skipped when one from gradeEditada is already queued, but the
            // conclusion stops in both cases and the cursor goes to the faulty cell.
            if (!avisoValorPendente_)
                pdv::ui::showMessage(valorInvalido(JVDBGrid1->item(i, 2)), pdv::ui::MsgKind::Warning, this);
            JVDBGrid1->setCurrentCell(i, 2);
            JVDBGrid1->setFocus();
            return;
        }
    // While Concluir runs, a second click or F10 finds the button disabled and does nothing. Both
    // ways out, normal and by exception, enable it again.
    btnConcluir->setEnabled(false);
    TFechamento::Resultado r = TFechamento::Resultado::Parado;
    try {
        // F10 can arrive with the cursor still in the CPF box, before its end of editing has
        // stored the number, so it is read from the box here.
        f_->venda.cpfNota = DBEdit5->text();
        r = f_->Concluir();
    } catch (...) {
        btnConcluir->setEnabled(true);
        throw;
    }
    btnConcluir->setEnabled(true);
    atualizaTela();
    if (r == TFechamento::Resultado::Parado) {
        JVDBGrid1->setFocus();
        return;
    }
    // No printing choice is left in this case, so the second page is not shown.
    if (r == TFechamento::Resultado::Finalizado) return fim();
    pnEndereco->show();
    // In delivery mode the address is always printed: the box is checked and locked. In the other
    // modes the operator decides.
    chkEntrega->setEnabled(dados_.FTIpoPDV != u"DELIVERY");
    if (dados_.FTIpoPDV == u"DELIVERY") chkEntrega->setChecked(true);
    cxTransmitir->setVisible(f_->exibeTransmitir);
    // Outside a cashier terminal the order and finish buttons are shown whatever the flags from
    // Concluir say, since they are the way to complete a pre-sale.
    cxPedido->setVisible(f_->exibePedido || !dados_.TerminalCaixa);
    cxFinalizar->setVisible(f_->exibeFinalizar || !dados_.TerminalCaixa);
    // The sale is loaded again before its change and number are shown, so the labels reflect what
    // is stored after Concluir.
    f_->carregaVenda();
    lblTroco->setText(FromUtf8("Troco: ") + pdv::MoedaSimples(f_->venda.troco));
    lblVenda->setText(FromUtf8("Nº da Venda: ") + QString::number(f_->venda.codigo));
    paginas->setCurrentWidget(TabFinaliza);
    if (dados_.TerminalCaixa) setWindowTitle(FromUtf8("Tipo de Impressão"));
}

// The flag is set before the dialog closes, because AbreFechamentoVenda reads it as soon as the
// modal loop returns.
void TfrmFechaVenda::fim()
{
    vFinalizou = true;
    accept();
}

// Shows a step of the finishing work and, when asked, holds it on screen for a moment. The pause
// blocks the window's thread, so it suits short steps only.
void TfrmFechaVenda::progresso(int valor, bool pausa)
{
    ProgressBar1->show();
    ProgressBar1->setValue(valor);
    // Painted at once, since the work runs on the window's own thread and an ordinary update would
    // wait until it is over.
    ProgressBar1->repaint();
    // The operator sees each step go by, as the finishing always showed.
    if (pausa && pausaProgressoMs > 0) QThread::msleep(static_cast<unsigned long>(pausaProgressoMs));
}

void TfrmFechaVenda::cxFinalizarClick()
{
    // The question is asked only when vImprime is set; a No leaves the sale open and the operator
    // on this page.
    if (f_->vImprime && !pdv::ui::confirm(FromUtf8("Deseja Finalizar Venda?"), this)) {
        vFinalizou = false;
        return;
    }
    cxFinalizar->setEnabled(false);
    try {
        // The steps pause only when the finish was not started by the order button, whose own
        // steps have already paused.
        if (dados_.TerminalCaixa) f_->FinalizaSemNota([this](int v) { progresso(v, !ClicouPedido); });
        else f_->vFinalizou = true;  // the sale screen closes the pre-sale itself
    } catch (const ErroFechamento& e) {
        // Not finished (a card transaction could not be confirmed): the
        // operator sees why and stays on the page.
        cxFinalizar->setEnabled(true);
        pdv::ui::showError(e.mensagem(), this);
        return;
    } catch (...) {
        // Other exceptions go on to the caller, with the button usable again in case the window
        // stays open.
        cxFinalizar->setEnabled(true);
        throw;
    }
    cxFinalizar->setEnabled(true);
    fim();
}

void TfrmFechaVenda::cxPedidoClick()
{
    // The order is printed and finished without a fiscal document; on a
    // pre-sale terminal the sale screen closes the pre-sale itself.
    ClicouPedido = true;
    // Disabled so that another F5 during the printing does not start a second order; each path
    // below enables it again.
    cxPedido->setEnabled(false);
    const auto passo = [this](int v) { progresso(v); };
    try {
        // Printing comes before finishing, so an exception here leaves the sale open and the
        // operator can try again.
        f_->ImprimePedidoDoFechamento(chkEntrega->isChecked(), this, passo);
        progresso(75);
        progresso(100);
        if (dados_.TerminalCaixa) f_->FinalizaSemNota([this](int v) { progresso(v, false); });
        else f_->vFinalizou = true;
    } catch (const std::exception& e) {
        // Not finished: the operator sees why and stays on the page.
        ClicouPedido = false;
        cxPedido->setEnabled(true);
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
        return;
    }
    ClicouPedido = false;
    cxPedido->setEnabled(true);
    fim();
}

void TfrmFechaVenda::Pedido1Click()
{
    // This may already have finished the sale and accepted the dialog by the time the question
    // appears. The form still exists then, since AbreFechamentoVenda holds it until the modal loop
    // returns.
    if (cxPedido->isEnabled()) cxPedidoClick();
    // The order key finishes the sale itself; the question is asked all the
    // same, and a Yes finishes only what is still open.
    if (pdv::ui::confirm(FromUtf8("Deseja Finalizar Pedido?"), this) && !vFinalizou) cxFinalizarClick();
}

void TfrmFechaVenda::FinalizarPedido1Click() { cxFinalizarClick(); }

void TfrmFechaVenda::cxTransmitirClick()
{
    try {
        f_->cxTransmitir();
    } catch (const ErroFechamento& e) {
        pdv::ui::showError(e.mensagem(), this);
    }
    // Tested after an error too: the window closes whenever the sale was marked as finished, and
    // otherwise stays on the page for another choice.
    if (f_->vFinalizou) fim();
}

void TfrmFechaVenda::cxButton1Click() { reject(); }

// The single way out for the Cancel button and Esc. It steps back from the second page to the
// first, and from the first asks before leaving.
void TfrmFechaVenda::reject()
{
    // A finished sale cannot be cancelled by closing the window, so the request becomes an accept
    // and the caller is told that it was finished.
    if (vFinalizou || f_->vFinalizou) {
        vFinalizou = true;
        return pdv::ui::Form::accept();
    }
    // Runs on both pages and ahead of the question below, so it has already been called when the
    // operator answers No and stays.
    f_->Estorna();
    if (paginas->currentWidget() != TabPrecoNormal) {
        paginas->setCurrentWidget(TabPrecoNormal);
        setWindowTitle(FromUtf8("Forma de Pagamento"));
        return;
    }
    if (!pdv::ui::confirm(FromUtf8("Tem certeza de que deseja sair da tela de forma de pagamento?"), this)) return;
    // The card undo is an optional service, tested before use, and is called only once the
    // operator has confirmed leaving.
    if (f_->servicos().desfazCartao) {
        try {
            f_->servicos().desfazCartao(dados_, f_->venda.codigo);
        } catch (const std::exception& e) {
            // A failed undo is shown but does not hold the operator in the window.
            pdv::ui::showError(QString::fromUtf8(e.what()), this);
        }
    }
    // The base version is named explicitly, as a plain call would enter this method again.
    pdv::ui::Form::reject();
}

// Opens the window as a modal dialog and returns true only when the sale was finished in it.
bool AbreFechamentoVenda(pdv::core::TDados& dados, int codigoVenda, QWidget* parent,
                         const ServicosFechamento& servicos)
{
    TfrmFechaVenda f(dados, codigoVenda, parent, servicos);
    // Marks the sale's present customer as already accepted, so that passing through the customer
    // box does not start a new selection.
    f.vPessoa = f.fechamento().venda.nome;
    pdv::ui::execModal(f);
    return f.vFinalizou;
}

}  // namespace pdv::closing
