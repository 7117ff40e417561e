/*
 * Settles several receivables of one customer in a single batch. Mostra loads the marked rows and
 * opens the form only for two or more; the rows stay in linhas_ for the grid, the save and the
 * receipt, while the totals being edited live in l_. As the user leaves an amount field, leCampos
 * reads the screen into l_, a rule of l_ recalculates, and mostraCampos shows the result. Saving
 * passes both l_ and linhas_ to GravaLote and keeps the batch number in lote, which Mostra
 * returns.
 */
#include "platform/kit/KitQtTexto.h"
#include "receivables/uBaixaReceberLote.h"

#include "core/Udados.h"
#include "platform/db/Query.h"
#include "platform/ui/Modal.h"
#include "receivables/RelatoriosReceber.h"
#include "receivables/uReceberComum.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace pdv::receivables {

// Takes linhas by value and moves it into linhas_, so the body must use the member and not the
// emptied parameter. dados is held by reference and must outlive the form.
TfrmBaixaReceberLote::TfrmBaixaReceberLote(pdv::core::TDados& dados, std::vector<LinhaLote> linhas, const Origem& origem,
                                           QWidget* owner)
    : Form(owner, QStringLiteral("frmBaixaReceberLote")), dados_(dados), origem_(origem), linhas_(std::move(linhas))
{
    setWindowTitle(pdv::FromUtf8("Baixar - Contas à Receber em Lote"));
    setEnterAsTab(true);
    edtLote = CampoTexto(this, "edtLote", true);
    edtData = CampoTexto(this, "edtData");
    edtData->setInputMask(QStringLiteral("99/99/9999;_"));
    edtSaldo = CampoTexto(this, "edtSaldo", true);
    edtJurosPerc = CampoTexto(this, "edtJurosPerc");
    edtJurosValor = CampoTexto(this, "edtJurosValor");
    edtTotalCJuros = CampoTexto(this, "edtTotalCJuros", true);
    edtDescontoPerc = CampoTexto(this, "edtDescontoPerc");
    edtDescontoValor = CampoTexto(this, "edtDescontoValor");
    edtTotalFinal = CampoTexto(this, "edtTotalFinal", true);
    edtTotalRecebido = CampoTexto(this, "edtTotalRecebido");
    cbPlano = new QComboBox(this);
    cbPlano->setObjectName(QStringLiteral("cbPlano"));
    cbConta = new QComboBox(this);
    cbConta->setObjectName(QStringLiteral("cbConta"));
    cbFormaPgto = new QComboBox(this);
    cbFormaPgto->setObjectName(QStringLiteral("cbFormaPgto"));
    gridParcelas = new QTableWidget(this);
    gridParcelas->setObjectName(QStringLiteral("gridParcelas"));
    // The rows are for reading only; interest and discount are entered for the batch as a whole in
    // the fields below.
    gridParcelas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGravar = new QPushButton(QStringLiteral("F5 | Salvar"), this);
    cxGravar->setObjectName(QStringLiteral("cxGravar"));
    cxSair = new QPushButton(QStringLiteral("ESC | Sair"), this);
    cxSair->setObjectName(QStringLiteral("cxSair"));

    auto* f = new QFormLayout;
    f->addRow(pdv::FromUtf8("Número do Lote"), edtLote);
    f->addRow(QStringLiteral("Recebido Em"), edtData);
    f->addRow(QStringLiteral("Plano de Contas"), cbPlano);
    f->addRow(QStringLiteral("Contas"), cbConta);
    f->addRow(QStringLiteral("Forma de Pagamento"), cbFormaPgto);
    f->addRow(QStringLiteral("Saldo"), edtSaldo);
    auto* juros = new QHBoxLayout;
    juros->addWidget(edtJurosPerc);
    juros->addWidget(edtJurosValor);
    f->addRow(QStringLiteral("Juros % / R$"), juros);
    f->addRow(QStringLiteral("Saldo com Juros"), edtTotalCJuros);
    auto* desconto = new QHBoxLayout;
    desconto->addWidget(edtDescontoPerc);
    desconto->addWidget(edtDescontoValor);
    f->addRow(QStringLiteral("Desconto % / R$"), desconto);
    f->addRow(pdv::FromUtf8("Total à Receber"), edtTotalFinal);
    f->addRow(QStringLiteral("Total  Recebido"), edtTotalRecebido);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(cxGravar);
    botoes->addWidget(cxSair);
    auto* v = new QVBoxLayout(this);
    v->addWidget(gridParcelas);
    v->addLayout(f);
    v->addLayout(botoes);

    connect(cxGravar, &QPushButton::clicked, this, [this] { cxGravarClick(); });
    connect(cxSair, &QPushButton::clicked, this, [this] { cxSairClick(); });
    connect(edtJurosPerc, &QLineEdit::editingFinished, this, [this] { edtJurosPercExit(); });
    connect(edtJurosValor, &QLineEdit::editingFinished, this, [this] { edtJurosValorExit(); });
    connect(edtDescontoPerc, &QLineEdit::editingFinished, this, [this] { edtDescontoPercExit(); });
    connect(edtDescontoValor, &QLineEdit::editingFinished, this, [this] { edtDescontoValorExit(); });
    connect(edtTotalRecebido, &QLineEdit::editingFinished, this, [this] { edtTotalRecebidoExit(); });

    // l_ must be built before FormShow, whose mostraCampos displays it. Calling FormShow again
    // therefore reloads lists and grid but keeps the totals already entered.
    l_ = NovoLote(linhas_);
    const Currency jurosDia = pdv::db::toCurrency(
        dados_.Conexao.scalar(QStringLiteral("select JUROS_DIA from EMPRESA where CODIGO = :c"), {{QStringLiteral("c"), dados_.idEmpresa}}), 4);
    // A daily rate set for the company locks both interest fields, so the operator cannot override
    // the interest. For example, 0.03 locks them and 0 leaves them open for typing.
    edtJurosPerc->setReadOnly(jurosDia > Currency{});
    edtJurosValor->setReadOnly(jurosDia > Currency{});
    FormShow();
}

// Loads the lists first so that mostraCampos can find the codes of l_ in them, then builds one
// grid row for each entry of linhas_, in the same order.
void TfrmBaixaReceberLote::FormShow()
{
    CarregaLista(cbConta, dados_,
                 QStringLiteral("select CODIGO, DESCRICAO from CONTAS where coalesce(TIPO, '') <> 'S' order by DESCRICAO"));
    CarregaLista(cbPlano, dados_, QStringLiteral("select CODIGO, DESCRICAO from PLANO where DC = 'C' order by DESCRICAO"));
    CarregaLista(cbFormaPgto, dados_,
                 QStringLiteral("select CODIGO, DESCRICAO from FORMA_PAGAMENTO where coalesce(TIPO, '') not in ('F', 'N') "
                                "order by DESCRICAO"));
    gridParcelas->setColumnCount(5);
    gridParcelas->setHorizontalHeaderLabels({pdv::FromUtf8("Número"), QStringLiteral("Doc."), QStringLiteral("Vencimento"),
                                             QStringLiteral("Saldo"), QStringLiteral("Juros")});
    // The rows must exist before setItem is called, because the table does not take an item for a
    // position outside its size. It owns the items it accepts, so nothing here deletes them.
    gridParcelas->setRowCount(static_cast<int>(linhas_.size()));
    for (int i = 0; i < gridParcelas->rowCount(); ++i) {
        const auto& l = linhas_[i];
        gridParcelas->setItem(i, 0, new QTableWidgetItem(QString::number(l.CODIGO)));
        gridParcelas->setItem(i, 1, new QTableWidgetItem(l.DOC));
        // An invalid date turns into an empty text, which leaves the cell blank.
        gridParcelas->setItem(i, 2, new QTableWidgetItem(l.DTVENCIMENTO.toString(QStringLiteral("dd/MM/yyyy"))));
        gridParcelas->setItem(i, 3, new QTableWidgetItem(pdv::MoedaBr(l.VL_RESTANTE)));
        gridParcelas->setItem(i, 4, new QTableWidgetItem(pdv::MoedaBr(l.juros)));
    }
    // The grid is measured from its contents, so this has to follow the filling of the cells.
    ajustaGrade();
    mostraCampos();
}

// The instalments are read whole: each column as wide as its title and its
// texts, the grid as wide as its columns and as tall as a few rows (a longer
// batch scrolls down).
void TfrmBaixaReceberLote::ajustaGrade()
{
    // The form is not on screen yet, so the style and fonts are applied now; otherwise the sizes
    // below could be measured with the wrong ones.
    gridParcelas->ensurePolished();
    gridParcelas->horizontalHeader()->ensurePolished();
    gridParcelas->resizeColumnsToContents();
    gridParcelas->resizeRowsToContents();
    const int moldura = 2 * gridParcelas->frameWidth();
    // Room for the vertical scroll bar is counted even when it is hidden, so that it does not
    // cover part of the last column once a long batch needs it.
    int largura = moldura + gridParcelas->verticalHeader()->sizeHint().width()
                  + gridParcelas->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < gridParcelas->columnCount(); ++c) largura += gridParcelas->columnWidth(c);
    gridParcelas->setMinimumWidth(largura);
    // With no rows there is no first row to measure, so the header's default height stands in.
    const int linha = gridParcelas->rowCount() > 0 ? gridParcelas->rowHeight(0) : gridParcelas->verticalHeader()->defaultSectionSize();
    // Bounds the height to between two and five rows: 1 row gives room for 2, 3 rows give 3, and
    // 12 rows give 5 with the rest reached by scrolling.
    const int visiveis = std::clamp(gridParcelas->rowCount(), 2, 5);
    gridParcelas->setMinimumHeight(moldura + gridParcelas->horizontalHeader()->sizeHint().height() + visiveis * linha);
    // The minimum width already fits all columns, and a horizontal bar would take height away from
    // the rows counted above.
    gridParcelas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void TfrmBaixaReceberLote::mostraCampos()
{
    // lote is 0 until GravaLote succeeds, so the number field stays empty while the batch is being
    // edited.
    edtLote->setText(lote > 0 ? QString::number(lote) : QString());
    MostraData(edtData, l_.DATA);
    EscolheLista(cbPlano, l_.FK_PLANO);
    EscolheLista(cbConta, l_.FK_CONTA);
    EscolheLista(cbFormaPgto, l_.FK_FPG);
    MostraValor(edtSaldo, l_.SALDO);
    MostraValor(edtJurosPerc, l_.JUROS_PERC);
    MostraValor(edtJurosValor, l_.JUROS_VALOR);
    MostraValor(edtTotalCJuros, l_.TOTAL_C_JUROS);
    MostraValor(edtDescontoPerc, l_.DESCONTO_PERC);
    MostraValor(edtDescontoValor, l_.DESCONTO_VALOR);
    MostraValor(edtTotalFinal, l_.TOTAL_FINAL);
    MostraValor(edtTotalRecebido, l_.TOTAL_RECEBIDO);
}

// The opening balance and the two totals are not read back, since they are results held in l_ and
// not entries. The combo boxes, which have no handler, reach l_ only through here.
void TfrmBaixaReceberLote::leCampos()
{
    l_.DATA = LeCampoData(edtData);
    l_.FK_PLANO = CodigoLista(cbPlano);
    l_.FK_CONTA = CodigoLista(cbConta);
    l_.FK_FPG = CodigoLista(cbFormaPgto);
    l_.JUROS_PERC = LeCampoValor(edtJurosPerc);
    l_.JUROS_VALOR = LeCampoValor(edtJurosValor);
    // The typed rate keeps its four decimals (a discount value typed as an
    // amount gives one that the field shows with two).
    const Currency perc = LeCampoValor(edtDescontoPerc);
    // Compares the texts as displayed. With 3.3333 stored the field shows 3,33 and reads back as
    // 3.33; both format alike, so 3.3333 is kept. Typing 5 gives 5,00, which differs, and replaces
    // it. Without this test each pass through leCampos would cut the rate to two decimals and
    // shift the discount worked out from it.
    if (pdv::MoedaBr(perc) != pdv::MoedaBr(l_.DESCONTO_PERC)) l_.DESCONTO_PERC = perc;
    l_.DESCONTO_VALOR = LeCampoValor(edtDescontoValor);
    l_.TOTAL_RECEBIDO = LeCampoValor(edtTotalRecebido);
}

// Like the other exit handlers, reads all fields before applying its rule, because mostraCampos
// then rewrites all of them and would discard any entry not yet in l_.
void TfrmBaixaReceberLote::edtJurosPercExit()
{
    leCampos();
    l_.SaiJurosPerc();
    mostraCampos();
}
void TfrmBaixaReceberLote::edtJurosValorExit()
{
    leCampos();
    l_.SaiJurosValor();
    mostraCampos();
}
void TfrmBaixaReceberLote::edtDescontoPercExit()
{
    leCampos();
    l_.SaiDescontoPerc();
    mostraCampos();
}
void TfrmBaixaReceberLote::edtDescontoValorExit()
{
    leCampos();
    l_.SaiDescontoValor();
    mostraCampos();
}
void TfrmBaixaReceberLote::edtTotalRecebidoExit()
{
    leCampos();
    // The received total has no rule of its own; the discount rate's rule runs again over the
    // values just read, with the new received total among them.
    l_.SaiDescontoPerc();
    mostraCampos();
}

void TfrmBaixaReceberLote::cxGravarClick()
{
    // The date field has no exit handler, so it is a neutral place for the focus. An amount still
    // being edited loses it and is recalculated before leCampos reads the final values.
    edtData->setFocus();
    leCampos();
    if (auto r = ValidaLote(l_)) {
        pdv::ui::showMessage(r->mensagem, pdv::ui::MsgKind::Warning, this);
        return;
    }
    cxGravar->setEnabled(false);
    // Enables the button again however the function ends, so the operator can correct the data and
    // retry after a refusal or an error.
    struct Reabilita {
        QPushButton* b;
        ~Reabilita() { b->setEnabled(true); }
    } reabilita{cxGravar};
    try {
        // lote is assigned only when GravaLote returns; after an exception it keeps its earlier
        // value, and closing the form then reports 0 to the caller.
        lote = GravaLote(dados_, l_, linhas_, SessaoDe(dados_, origem_));
    } catch (const RecusaReceber& e) {
        pdv::ui::showMessage(e.mensagem(), pdv::ui::MsgKind::Warning, this);
        return;
    } catch (const std::exception& e) {
        // Nothing of the batch stays: the operator sees why.
        pdv::ui::showError(pdv::FromUtf8("Erro ao Baixar parcelas em lote!\r") + QString::fromUtf8(e.what()), this);
        return;
    }
    // Shows the form once more now that lote is set, so the batch number is visible behind the
    // question about the receipt.
    mostraCampos();
    QApplication::processEvents();
    if (pdv::ui::modal().message(pdv::ui::MsgKind::Confirmation, pdv::FromUtf8("Confirmação"),
                                 pdv::FromUtf8("Baixa de título efetuada com sucesso!\nDeseja Imprimir Comprovante?"),
                                 pdv::ui::Buttons::YesNo, this) == pdv::ui::Answer::Yes) {
        try {
            // front() needs at least one row, which Mostra guarantees by refusing fewer than two.
            // Mostra also loads the rows for a single customer, so the first row's FKCLIENTE
            // serves for the whole batch.
            MostraRelatorio(QStringLiteral("RelReciboBobinaLote.fr3"),
                            DadosReciboLote(dados_, lote, linhas_.front().FKCLIENTE));
        } catch (const std::exception& e) {
            pdv::ui::showError(QString::fromUtf8(e.what()), this);
        }
    }
    accept();
}

void TfrmBaixaReceberLote::cxSairClick() { reject(); }

// Escape closes this form without asking, the same as the cxSair button. Keys other than F5 and
// Escape go on to the base class.
void TfrmBaixaReceberLote::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F5) {
        cxGravarClick();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    Form::keyPressEvent(e);
}

// The count is checked before the form is built, so with no marked row or just one the user sees
// only the message and the result is 0.
int TfrmBaixaReceberLote::Mostra(pdv::core::TDados& dados, int cliente, const Origem& origem, QWidget* owner)
{
    auto linhas = LerMarcadas(dados, cliente);
    if (linhas.size() < 2) {
        pdv::ui::showMessage(pdv::FromUtf8("Não é possivel fazer baixa em lote para apenas um registro!\nFaça a baixa individual!"),
                             pdv::ui::MsgKind::Warning, owner);
        return 0;
    }
    TfrmBaixaReceberLote f(dados, std::move(linhas), origem, owner);
    pdv::ui::execModal(f);
    return f.lote;
}

}  // namespace pdv::receivables
