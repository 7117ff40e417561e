/*
 * Finds the items of a sale that sell more than their product has in fiscal stock, shows them in a
 * modal grid and writes one product key into ID_PRODUTO_SIMILAR of each.
 * MostraEstoqueFiscalInsuficiente builds the form, AbreItens loads qryItem and the grid, and the
 * button or F5 sends each loaded item through the free TrocaProdutoFiscal. The outcome travels
 * back in substituiu, read once the modal loop has ended. Each item is written in a transaction of
 * its own, so a failure half-way leaves the earlier items changed.
 */
#include "closing/uEstoque_FI_Insuficiente.h"

#include "core/Udados.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/ui/Modal.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <stdexcept>

namespace pdv::closing {

using pdv::db::Query;

namespace {

// The condition of both the list and the count: fiscal stock below the
// item's quantity, a product without fiscal stock set counting as none.
const char* kFalta = "coalesce(p.QTD_FISCAL, 0) < d.QTD";

// Trims the four decimals to those that matter: "2,5000" becomes "2,5" and "10,0000" becomes "10".
// The comma stops the loop before it reaches the zeros of the integer part, so the text must carry
// its decimals here.
QString quantidade(pdv::Currency c)
{
    QString t = QString::fromStdString(c.toString(4, ','));
    while (t.endsWith(u'0')) t.chop(1);
    if (t.endsWith(u',')) t.chop(1);
    return t;
}

}  // namespace

std::vector<ItemSemEstoqueFiscal> ItensSemEstoqueFiscal(pdv::core::TDados& d, int venda)
{
    // kFalta names the aliases p and d, so a query that uses it must keep them. The inner join
    // leaves out an item with no PRODUTO row, and a null QTD makes the comparison unknown, which
    // leaves that item out as well.
    Query q(d.Conexao, QStringLiteral("select d.CODIGO, d.ITEM, d.ID_PRODUTO, p.DESCRICAO, d.QTD, p.QTD_FISCAL, d.PRECO, "
                                      "d.TOTAL from VENDAS_DETALHE d join PRODUTO p on p.CODIGO = d.ID_PRODUTO "
                                      "where d.FKVENDA = :v and ") +
                           QLatin1String(kFalta) + QStringLiteral(" order by d.ITEM, d.CODIGO"));
    q.setParam(QStringLiteral("v"), venda);
    q.open();
    std::vector<ItemSemEstoqueFiscal> r;
    for (; !q.eof(); q.next()) {
        ItemSemEstoqueFiscal i;
        i.CODIGO = q.asInt(QStringLiteral("CODIGO"));
        i.ITEM = q.asInt(QStringLiteral("ITEM"));
        i.ID_PRODUTO = q.asInt(QStringLiteral("ID_PRODUTO"));
        i.DESCRICAO = q.text(QStringLiteral("DESCRICAO"));
        i.QTD = q.currency(QStringLiteral("QTD"));
        i.QTD_FISCAL = q.currency(QStringLiteral("QTD_FISCAL"));
        i.PRECO = q.currency(QStringLiteral("PRECO"));
        i.TOTAL = q.currency(QStringLiteral("TOTAL"));
        r.push_back(std::move(i));
    }
    return r;
}

bool TemEstoqueFiscalInsuficiente(pdv::core::TDados& d, int venda)
{
    // Same join and condition as the list, so the two agree on whether anything is lacking; a sale
    // without items counts 0 and gives false.
    return d.Conexao
               .scalar(QStringLiteral("select count(*) from VENDAS_DETALHE d join PRODUTO p on p.CODIGO = d.ID_PRODUTO "
                                      "where d.FKVENDA = :v and ") +
                           QLatin1String(kFalta),
                       {{QStringLiteral("v"), venda}})
               .toInt() > 0;
}

std::vector<int> ProdutosComEstoqueFiscal(pdv::core::TDados& d)
{
    // Strictly above 1: a stock of exactly 1 does not qualify, nor does a null one. The order by
    // makes the first key, and so the substitute chosen, predictable.
    Query q(d.Conexao, QStringLiteral("select CODIGO from PRODUTO where QTD_FISCAL > 1 order by CODIGO"));
    q.open();
    std::vector<int> r;
    for (; !q.eof(); q.next()) r.push_back(q.asInt(QStringLiteral("CODIGO")));
    return r;
}

void TrocaProdutoFiscal(pdv::core::TDados& d, int codigoItem)
{
    try {
        // Read and checked before the transaction opens, so an empty list raises its error with
        // nothing written. With keys 12 and 40 the item gets 12.
        const std::vector<int> produtos = ProdutosComEstoqueFiscal(d);
        if (produtos.empty()) throw std::runtime_error("Não existem produtos com Estoque Fiscal!");
        pdv::db::Transaction tx(d.Conexao);
        d.Conexao.execute(QStringLiteral("update VENDAS_DETALHE set ID_PRODUTO_SIMILAR = :p where CODIGO = :c"),
                          {{QStringLiteral("p"), produtos.front()}, {QStringLiteral("c"), codigoItem}});
        tx.commit();
    } catch (const std::exception& e) {
        // Callers get a plain runtime_error carrying only the text, whatever type the failure had.
        throw std::runtime_error(e.what());
    }
}

void CorrigeProdutosFiscais(pdv::core::TDados& d, const std::vector<ItemSemEstoqueFiscal>& itens)
{
    // Only the CODIGO of each entry is used, and an empty list does nothing. The dialog runs its
    // own loop over qryItem.
    for (const auto& i : itens) TrocaProdutoFiscal(d, i.CODIGO);
}

TfrmEstoque_FI_Insuficiente::TfrmEstoque_FI_Insuficiente(pdv::core::TDados& dados, QWidget* owner)
    : pdv::ui::Form(owner, QStringLiteral("frmEstoque_FI_Insuficiente")), dados_(dados)
{
    setWindowTitle(FromUtf8("Lista de Produtos com Estoque Fiscal Insuficiente"));
    auto* lay = new QVBoxLayout(this);
    DBGrid1 = new QTableWidget(0, 7, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // The labels follow the column numbers 0 to 6 that AbreItens fills; a new column changes both
    // places and the count given to the table. Column 2, the description, takes the spare width.
    DBGrid1->setHorizontalHeaderLabels(
        {FromUtf8("Item"), FromUtf8("Código"), FromUtf8("Descrição"), FromUtf8("Qtd"), FromUtf8("Qtd.Fiscal"), FromUtf8("Preço"), FromUtf8("Total")});
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    lay->addWidget(DBGrid1);
    btnCorrigir = new QPushButton(FromUtf8("F5  Corrigir Produtos"), this);
    btnCorrigir->setObjectName(QStringLiteral("btnCorrigir"));
    // Keeps Enter from pressing the button by itself, since a press writes to the sale's items.
    btnCorrigir->setAutoDefault(false);
    lay->addWidget(btnCorrigir);
    connect(btnCorrigir, &QPushButton::clicked, this, [this] { btnCorrigirClick(); });
    resize(760, 360);
}

bool TfrmEstoque_FI_Insuficiente::AbreItens(int venda)
{
    qryItem = ItensSemEstoqueFiscal(dados_, venda);
    DBGrid1->setRowCount(int(qryItem.size()));
    // The table takes ownership of each cell passed to setItem and deletes the one it replaces, so
    // nothing is freed here.
    auto celula = [&](int l, int c, const QString& t, bool numero) {
        auto* it = new QTableWidgetItem(t);
        if (numero) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        DBGrid1->setItem(l, c, it);
    };
    auto dinheiro = [](pdv::Currency c) { return QString::fromStdString(c.round2().toBr(2)); };
    for (int l = 0; l < int(qryItem.size()); ++l) {
        const auto& i = qryItem[std::size_t(l)];
        celula(l, 0, QString::number(i.ITEM), true);
        celula(l, 1, QString::number(i.ID_PRODUTO), true);
        celula(l, 2, i.DESCRICAO, false);
        celula(l, 3, quantidade(i.QTD), true);
        celula(l, 4, quantidade(i.QTD_FISCAL), true);
        celula(l, 5, dinheiro(i.PRECO), true);
        celula(l, 6, dinheiro(i.TOTAL), true);
    }
    return !qryItem.empty();
}

// The qualified name is needed: inside the class the plain name finds this method, which would
// call itself without end.
void TfrmEstoque_FI_Insuficiente::TrocaProdutoFiscal(int codigoItem) { pdv::closing::TrocaProdutoFiscal(dados_, codigoItem); }

void TfrmEstoque_FI_Insuficiente::btnCorrigirClick()
{
    // F5 looks at this state too, so a second run cannot start from the keyboard while this one is
    // going on.
    btnCorrigir->setEnabled(false);
    try {
        for (const auto& i : qryItem) TrocaProdutoFiscal(i.CODIGO);
    } catch (const std::exception& e) {
        // The dialog stays open with the button enabled, and another try goes through the whole
        // list from its first item, including those already changed.
        substituiu = false;
        btnCorrigir->setEnabled(true);
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
        return;
    }
    // Set before accept, because the caller reads it as soon as the modal loop returns.
    substituiu = true;
    btnCorrigir->setEnabled(true);
    pdv::ui::showMessage(FromUtf8("Produtos alterados com sucesso!"), pdv::ui::MsgKind::Information, this);
    accept();
}

void TfrmEstoque_FI_Insuficiente::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F5:
        // With the button disabled the key is still consumed and not passed on to the base form.
        if (btnCorrigir->isEnabled()) btnCorrigirClick();
        return;
    case Qt::Key_Escape: reject(); return;
    default: pdv::ui::Form::keyPressEvent(e);
    }
}

bool MostraEstoqueFiscalInsuficiente(pdv::core::TDados& dados, int venda, QWidget* parent)
{
    TfrmEstoque_FI_Insuficiente frm(dados, parent);
    // False covers both a sale with nothing lacking, where no dialog appears, and a dialog closed
    // without substitutes; a caller that must tell them apart checks TemEstoqueFiscalInsuficiente.
    if (!frm.AbreItens(venda)) return false;
    pdv::ui::execModal(frm);
    return frm.substituiu;
}

}  // namespace pdv::closing
