/*
 * Shows everything that moved one product's stock, one tab per source of movement, and turns the
 * same lists into an HTML page or a printable report. secoes() describes each section by its
 * query, columns and quantity field, and the constructor, the loader and both reports are driven
 * by that table. AbrirQuerys() must run before anything is totalled or printed: it fills qry, the
 * grids and the totals. Sales at the till take their own path, since there may be very many: a
 * summary per closed sale is read first, then item rows in pages as the grid scrolls. Reports get
 * their rows through linhasDaSecao(), which reads the full sales list when the grid holds only
 * part of it.
 */
#include "backoffice/uProdutoCardex.h"

#include "core/Udados.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/host/PrivateFiles.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/kit/KitStr.h"
#include "platform/ui/GradeDataset.h"
#include "platform/ui/Modal.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSqlError>
#include "platform/db/Cursor.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QTabWidget>
#include <QTableView>
#include <QTime>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <stdexcept>

namespace pdv::backoffice {

using pdv::FromUtf8;

namespace {

// One column of a section. campo must be a name the section's select returns, because cells are
// found by that name. decimais is used only by the screen grid; the HTML page and the printed
// report format cells through celula() and ignore it.
struct ColunaCardex {
    const char* campo;
    const char* titulo;
    int decimais = -1;
};

// One section of the history. tela lists the columns of the grid and html those of both the HTML
// page and the printed report, so a change to html alters two outputs. campoQtd names the column
// that soma() adds up for the section totals of those reports.
struct DefSecao {
    const char* aba;
    const char* tituloHtml;
    const char* sql;
    std::vector<ColunaCardex> tela;
    std::vector<ColunaCardex> html;
    const char* campoQtd;
};

// The sections are addressed by position: entry i goes with qry[i], grades_[i], grids_[i] and
// lblTitulo[i], and the constants Compras, EntradaManual, Vendas and so on index the same list.
// Moving or inserting an entry therefore means changing those constants and kSecoes along with it.
// The table is built on the first call and the same object is returned afterwards.
const std::vector<DefSecao>& secoes()
{
    static const std::vector<ColunaCardex> manualTela = {{"CODIGO", "Código"}, {"DATA", "Data"}, {"QTD_A", "Estoque", 3},
                                                {"QTD_F", "Contábil", 3}, {"TRANSACAO", "Observação"}};
    static const std::vector<ColunaCardex> manualHtml = {{"CODIGO", "Código"}, {"DATA", "Data"}, {"QTD_A", "Qtd"},
                                                {"TRANSACAO", "Transação"}};
    // Shared by the NF-e and NFC-e sections, so both selects must return every one of these names.
    // That is why the NFC-e query reads CLIENTE_RAZAO although its grid does not show it.
    static const std::vector<ColunaCardex> docHtml = {{"CODIGO", "Código"}, {"DATA_EMISSAO", "Data Emissão"},
                                             {"CLIENTE_RAZAO", "Cliente"}, {"QTD", "Qtd"}, {"PRECO", "Preço"},
                                             {"TOTAL", "Total"}, {"NUMERO", "Número"}, {"HORA_EMISSAO", "Hora Emissão"},
                                             {"SITUACAO", "Situação"}};
    static const std::vector<DefSecao> s = {
        {"Entrada XML", "Entrada por XML",
         "select c.ID COD_COMPRA, p.DESCRICAO VIRUAL_PRODUTO, c.DTENTRADA, c.FORNECEDOR, f.RAZAO FORNECEDOR_RAZAO, i.QTD, "
         "i.VL_UNITARIO, i.TOTAL, c.DTEMISSAO, c.NR_NOTA, c.EHFISCAL, "
         "cast(case c.STATUS when 'F' then 'Fechada' when 'A' then 'Aberta' when 'C' then 'Cancelada' else 'Desconhecido' end as varchar(20)) STATUS "
         "from COMPRA_ITENS i join COMPRA c on i.FK_COMPRA = c.ID left join PESSOA f on f.CODIGO = c.FORNECEDOR "
         "left join PRODUTO p on p.CODIGO = i.FK_PRODUTO where i.FK_PRODUTO = :p order by c.DTENTRADA, c.ID",
         {{"COD_COMPRA", "Compra"}, {"DTENTRADA", "Dt. Entrada"}, {"DTEMISSAO", "Dt.Emissão"}, {"NR_NOTA", "Nota Nº"},
          {"FORNECEDOR_RAZAO", "Fornecedor"}, {"QTD", "Qtde", 3}, {"VL_UNITARIO", "Valor", 2}, {"TOTAL", "Total", 2},
          {"EHFISCAL", "Xml"}, {"STATUS", "Status"}},
         {{"COD_COMPRA", "Cód Compra"}, {"VIRUAL_PRODUTO", "Virtual Produto"}, {"DTENTRADA", "Dt Entrada"},
          {"FORNECEDOR", "Fornecedor"}, {"FORNECEDOR_RAZAO", "Fornecedor Razão"}, {"QTD", "Qtd"},
          {"VL_UNITARIO", "Vl Unitário"}, {"TOTAL", "Total"}, {"DTEMISSAO", "Dt Emissão"}, {"NR_NOTA", "Nr Nota"},
          {"STATUS", "Status"}},
         "QTD"},
        {"Entrada Manual", "Entrada Manual",
         "select CODIGO, DATA, QTD_A, QTD_F, TRANSACAO from ACERTA_ESTOQUE where FKPRODUTO = :p and E_S = 'E' "
         "order by DATA, CODIGO",
         manualTela, manualHtml, "QTD_A"},
        // Read by lerResumoVendas() and lerItensVendas(); this is the list
        // they give.
        {"Saidas PDV", "Vendas PDV",
         "select v.CODIGO, v.DATA_EMISSAO, c.RAZAO CLIENTE_RAZAO, d.QTD, d.VALOR_ITEM, d.TOTAL from VENDAS_DETALHE d "
         "join VENDAS_MASTER v on d.FKVENDA = v.CODIGO left join PESSOA c on c.CODIGO = v.ID_CLIENTE "
         "where v.SITUACAO = 'F' and d.ID_PRODUTO = :p order by d.CODIGO",
         {{"CODIGO", "Venda"}, {"DATA_EMISSAO", "Dt. Emissão"}, {"CLIENTE_RAZAO", "Cliente"}, {"QTD", "Qtde", 3},
          {"VALOR_ITEM", "Valor", 2}, {"TOTAL", "Total", 2}},
         {{"CODIGO", "Código"}, {"DATA_EMISSAO", "Data Emissão"}, {"CLIENTE_RAZAO", "Cliente"}, {"QTD", "Qtd"},
          {"VALOR_ITEM", "Valor Item"}, {"TOTAL", "Total"}},
         "QTD"},
        {"Saidas NF-e", "Saídas NFE",
         "select n.CODIGO, n.NUMERO, n.FKVENDA, n.DATA_EMISSAO, n.HORA_EMISSAO, c.RAZAO CLIENTE_RAZAO, d.QTD, d.PRECO, "
         "d.TOTAL, cast(case trim(n.SITUACAO) when '1' then 'Aberta' when '2' then 'Transmitida' when '3' then 'Cancelada' "
         "when '4' then 'Duplicidade' when '5' then 'Inutilizada' when '6' then 'Denegada' when '7' then 'Contingência' "
         "else '' end as varchar(20)) SITUACAO from NFE_DETALHE d join NFE_MASTER n on d.FKNFE = n.CODIGO "
         "left join PESSOA c on c.CODIGO = n.ID_CLIENTE where d.ID_PRODUTO = :p order by n.DATA_EMISSAO, n.CODIGO",
         {{"CODIGO", "NFe"}, {"NUMERO", "Número"}, {"FKVENDA", "Venda"}, {"DATA_EMISSAO", "Dt. Emissão"},
          {"HORA_EMISSAO", "Hrs. Emissão"}, {"CLIENTE_RAZAO", "Cliente"}, {"QTD", "Qtde", 3}, {"PRECO", "Valor", 2},
          {"TOTAL", "Total", 2}, {"SITUACAO", "Situação"}},
         docHtml, "QTD"},
        {"Saida NFC-e", "Emissão NFC-e",
         "select m.CODIGO, m.NUMERO, m.FK_VENDA, m.DATA_EMISSAO, m.HORA_EMISSAO, c.RAZAO CLIENTE_RAZAO, d.QTD, d.PRECO, "
         "d.TOTAL, cast(case m.SITUACAO when 'T' then 'Transmitida' when 'D' then 'Duplicidade' when 'I' then 'Inutilizada' "
         "when 'G' then 'Gravada' when 'O' then 'Contingência' when 'C' then 'Cancelada' when 'X' then 'Denegada' "
         "else '' end as varchar(20)) SITUACAO from NFCE_DETALHE d join NFCE_MASTER m on d.FKVENDA = m.CODIGO "
         "left join PESSOA c on c.CODIGO = m.ID_CLIENTE where d.ID_PRODUTO = :p order by m.DATA_EMISSAO, m.CODIGO",
         {{"CODIGO", "NFCe"}, {"NUMERO", "Número"}, {"FK_VENDA", "Venda"}, {"DATA_EMISSAO", "Dt. Emissão"},
          {"HORA_EMISSAO", "Hrs. Emissão"}, {"QTD", "Qtde", 3}, {"PRECO", "Valor", 2}, {"TOTAL", "Total", 2},
          {"SITUACAO", "Situação"}},
         docHtml, "QTD"},
        // Every exit that is not a loss is listed here, so no movement is
        // missing from the history (a text with "perdas" further on is an
        // ordinary exit).
        {"Saida Manual", "Saídas Manual",
         "select CODIGO, DATA, QTD_A, QTD_F, TRANSACAO from ACERTA_ESTOQUE where FKPRODUTO = :p and E_S = 'S' "
         "and coalesce(TRANSACAO, '') not starting with 'PERDAS' order by DATA, CODIGO",
         manualTela, manualHtml, "QTD_A"},
        {"Perdas/Discartes", "Perdas e Danos",
         "select CODIGO, DATA, QTD_A, QTD_F, TRANSACAO from ACERTA_ESTOQUE where FKPRODUTO = :p "
         "and TRANSACAO starting with 'PERDAS' order by DATA, CODIGO",
         manualTela, manualHtml, "QTD_A"},
    };
    return s;
}

// A product's sales at the till, in item-key order. A product may have sold
// hundreds of thousands of times, mostly in a few thousand sales: the
// engine sums the items per sale and joins only those sums to the closed
// sales (one row per sale), and the item rows are read a page at a time
// through the index on product and key, joined here to those sales.
constexpr int kPaginaVendas = 200;

// Gives the figures for all closed sales of the product without loading its item rows, plus a
// lookup of those sales by code. lerItensVendas() uses the lookup to add date and customer to each
// item and to drop items whose sale is not in it.
ResumoVendas lerResumoVendas(pdv::db::Connection& db, int produto)
{
    ResumoVendas r;
    // The money sum travels as text and is parsed into Currency, so it never passes through a
    // floating-point value. Quantities are truncated row by row before being added: two items of
    // 1.9 count as 2 units, not as the 3 that truncating 3.8 would give.
    const QString sql = QStringLiteral(
        "select v.CODIGO, v.DATA_EMISSAO, c.RAZAO, x.N, x.T, x.Q from (select d.FKVENDA, count(*) N, "
        "cast(sum(d.TOTAL) as varchar(40)) T, sum(cast(trunc(d.QTD) as bigint)) Q from VENDAS_DETALHE d "
        "where d.ID_PRODUTO = :p group by d.FKVENDA) x join VENDAS_MASTER v on v.CODIGO = x.FKVENDA "
        "left join PESSOA c on c.CODIGO = v.ID_CLIENTE where v.SITUACAO = 'F'");
    pdv::db::Cursor q(db, sql, QVariantMap{{QStringLiteral("p"), produto}});
    while (q.next()) {
        r.fechadas.insert(q.value(0).toInt(), {q.value(0), q.value(1), q.value(2)});
        r.itens += q.value(3).toLongLong();
        // Text that does not parse as an amount adds zero instead of stopping the load.
        r.total += Currency::parse(q.value(4).toString().trimmed().toStdString()).value_or(Currency());
        // Whole units of each row (cut toward zero), as the headings count.
        r.unidades += q.value(5).toLongLong();
    }
    return r;
}

// Item rows from `primeiro` on (all of them with quantos < 0), as the
// section's query lists them; `lidas` gets how many item rows were read
// (rows of sales that are not closed are read and left out).
pdv::ui::LinhasDataset lerItensVendas(pdv::db::Connection& db, int produto, const ResumoVendas& r, int primeiro,
                                      int quantos, int& lidas)
{
    // FIRST/SKIP are numbers of the program.
    const QString pagina = quantos >= 0 ? QStringLiteral("first %1 skip %2 ").arg(quantos).arg(primeiro) : QString();
    // With quantos 200 and primeiro 400 the statement starts "select first 200 skip 400
    // d.FKVENDA"; with a negative quantos there is no limit and primeiro has no effect. The
    // ordering must stay the same from page to page, otherwise rows could be repeated or lost
    // between two pages.
    const QString sql = QStringLiteral("select %1d.FKVENDA, d.QTD, d.VALOR_ITEM, d.TOTAL from VENDAS_DETALHE d "
                                       "where d.ID_PRODUTO = :p order by d.ID_PRODUTO, d.CODIGO")
                            .arg(pagina);
    pdv::db::Cursor q(db, sql, QVariantMap{{QStringLiteral("p"), produto}});
    std::vector<QVariantList> linhas;
    lidas = 0;
    while (q.next()) {
        // Counted before the closed-sale test, because the caller uses this number as the next
        // skip and to detect the end. If 200 rows are read and 150 kept, the next page has to skip
        // 200; skipping 150 would show 50 positions again.
        ++lidas;
        const auto v = r.fechadas.constFind(q.value(0).toInt());
        if (v == r.fechadas.constEnd()) continue;  // open or cancelled sale
        linhas.push_back({v->codigo, v->emissao, v->cliente, q.value(1), q.value(2), q.value(3)});
    }
    return pdv::ui::LinhasDataset({QStringLiteral("CODIGO"), QStringLiteral("DATA_EMISSAO"), QStringLiteral("CLIENTE_RAZAO"),
                                   QStringLiteral("QTD"), QStringLiteral("VALOR_ITEM"), QStringLiteral("TOTAL")},
                                  std::move(linhas));
}

// Adds one column over all loaded rows, as decimal amounts. An empty dataset gives zero. It sees
// only the rows in ds, so a partly loaded sales list must go through linhasDaSecao() first.
Currency soma(const pdv::ui::LinhasDataset& ds, const QString& campo)
{
    Currency s;
    const int c = ds.coluna(campo);
    for (int i = 0; i < ds.size(); ++i) s += pdv::db::toCurrency(ds.valor(i, c), 4);
    return s;
}

// Adds the whole units of each row, optionally only for rows whose SITUACAO contains the given
// text; contingencia also lets the contingency rows in. Take 2.5 "Transmitida", 1.9 "Contingência"
// and 3 "Cancelada": asking for "Transmitida" gives 2, and with contingencia set 2 + 1 = 3. The
// situation column is read only when a filter is given, so sections without it can be summed with
// the defaults.
qint64 somaInteira(const pdv::ui::LinhasDataset& ds, const QString& campo, const QString& situacao = {},
                   bool contingencia = false)
{
    qint64 n = 0;
    const int c = ds.coluna(campo), sit = ds.coluna(QStringLiteral("SITUACAO"));
    const QString cont = FromUtf8("Contingência");
    for (int i = 0; i < ds.size(); ++i) {
        if (!situacao.isEmpty()) {
            const QString s = ds.valor(i, sit).toString();
            if (!s.contains(situacao) && !(contingencia && s.contains(cont))) continue;
        }
        n += pdv::db::toCurrency(ds.valor(i, c), 4).toUnits();
    }
    return n;
}


// Makes text fit for HTML content. The scan first looks for the five characters that need
// replacing, so ordinary cells are returned as they are and skip the conversion to a standard
// string and back.
QString escapar(const QString& s)
{
    // Most cells (numbers, dates) hold nothing to escape.
    const bool precisa = std::any_of(s.begin(), s.end(), [](QChar c) {
        return c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\'';
    });
    return precisa ? QString::fromStdString(pdv::XmlEscape(s.toStdString())) : s;
}

// Turns a database value into the text both reports print, choosing the format by the value's type
// rather than by its column. Null becomes an empty cell, dates are day first, and floating-point
// values go through Currency before being formatted. Other types, such as integers and strings,
// use Qt's own text form. The result is not escaped; the HTML page does that afterwards.
QString celula(const QVariant& v)
{
    if (v.isNull()) return {};
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    case QMetaType::Double:
    case QMetaType::Float: return NumeroSimplesBr(pdv::db::toCurrency(v, 4));
    default: return v.toString();
    }
}

}  // namespace

// Builds the tabs, totals and buttons but reads no data; the rows arrive with showEvent(). The
// product code is not a parameter here: iCodProd has to be set before the dialog is shown.
TFrmCardex::TFrmCardex(pdv::core::TDados& dados, QWidget* parent, ServicosRetaguarda servicos)
    : Form(parent, QStringLiteral("FrmCardex")), dados_(dados), servicos_(std::move(servicos))
{
    setWindowTitle(FromUtf8("Histórico de Movimentação"));
    pastaRelatorio = QCoreApplication::applicationDirPath();
    resize(1000, 600);
    auto* root = new QVBoxLayout(this);
    lblProduto = new QLabel(this);
    lblProduto->setObjectName(QStringLiteral("lblProduto"));
    root->addWidget(lblProduto);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    const auto& defs = secoes();
    for (int i = 0; i < kSecoes; ++i) {
        const DefSecao& d = defs[i];
        std::vector<pdv::ui::ColunaGrade> cols;
        for (const ColunaCardex& c : d.tela) cols.push_back({QString::fromLatin1(c.campo), FromUtf8(c.titulo), c.decimais});
        grades_[i] = new pdv::ui::GradeDataset(cols, this);
        auto* pg = new QWidget(PageControl1);
        auto* l = new QVBoxLayout(pg);
        // This label starts as the plain section name, and AbrirQuerys() rewrites it with
        // quantities for several sections. The losses heading differs from the text of its tab,
        // hence the special case.
        lblTitulo[i] = new QLabel(i == Perdas ? QStringLiteral("Perdas e Discartes") : FromUtf8(d.aba), pg);
        l->addWidget(lblTitulo[i]);
        grids_[i] = new QTableView(pg);
        grids_[i]->setObjectName(QStringLiteral("DBGrid%1").arg(i + 1));
        grids_[i]->setModel(grades_[i]);
        grids_[i]->setSelectionBehavior(QAbstractItemView::SelectRows);
        grids_[i]->setEditTriggers(QAbstractItemView::NoEditTriggers);
        l->addWidget(grids_[i]);
        if (i == Compras) {
            btnDanfe = new QPushButton(QStringLiteral("Visualizar DANFE"), pg);
            btnDanfe->setObjectName(QStringLiteral("btnDanfe"));
            l->addWidget(btnDanfe);
            connect(btnDanfe, &QPushButton::clicked, this, [this] {
                // Errors are caught inside the handler because Qt does not support exceptions
                // passing out of a slot into its event loop. The print button below follows the
                // same rule.
                try {
                    btnDanfeClick();
                } catch (const std::exception& e) {
                    pdv::ui::showError(FromUtf8(e.what()), this);
                }
            });
        }
        PageControl1->addTab(pg, FromUtf8(d.aba));
    }
    root->addWidget(PageControl1);
    auto* tot = new QHBoxLayout;
    tot->addWidget(new QLabel(QStringLiteral("Totais Gerais"), this));
    // Adds a caption and its value label to the totals row and returns the value label, which
    // AbrirQuerys() later fills.
    auto lab = [&](const char* nome, const char* rot) {
        tot->addWidget(new QLabel(FromUtf8(rot), this));
        auto* l = new QLabel(QStringLiteral("0,00"), this);
        l->setObjectName(QString::fromLatin1(nome));
        tot->addWidget(l);
        return l;
    };
    lblTotalCompras = lab("lblTotalCompras", "Total Compras:");
    lblVendas = lab("lblVendas", "Vendas:");
    lblNFe = lab("lblNFe", "NFe:");
    lblNFCe = lab("lblNFCe", "NFCe:");
    lblTotalGeral = lab("lblTotalGeral", "Total Geral Vendas:");
    lblPerdas = lab("lblPerdas", "Perdas:");
    root->addLayout(tot);
    auto* bl = new QHBoxLayout;
    btnImprimir = new QPushButton(QStringLiteral("Imprimir"), this);
    btnImprimir->setObjectName(QStringLiteral("btnImprimir"));
    btnSair = new QPushButton(QStringLiteral("Sair"), this);
    btnSair->setObjectName(QStringLiteral("btnSair"));
    bl->addStretch();
    bl->addWidget(btnImprimir);
    bl->addWidget(btnSair);
    root->addLayout(bl);
    connect(btnImprimir, &QPushButton::clicked, this, [this] {
        try {
            btnImprimirClick();
        } catch (const std::exception& e) {
            pdv::ui::showError(FromUtf8(e.what()), this);
        }
    });
    connect(btnSair, &QPushButton::clicked, this, [this] { reject(); });
}

// Each show event reloads the history with the iCodProd of that moment, so the same dialog object
// can be shown again for another product.
void TFrmCardex::showEvent(QShowEvent* e)
{
    Form::showEvent(e);
    AbrirQuerys(iCodProd);
}

void TFrmCardex::keyPressEvent(QKeyEvent* e)
{
    // No register deletes rows through a grid shortcut.
    if (e->key() == Qt::Key_Delete && (e->modifiers() & Qt::ControlModifier)) return;
    if (e->key() == Qt::Key_F5) {
        AbrirQuerys(iCodProd);
        return;
    }
    Form::keyPressEvent(e);
}

// Loads all sections for iCod and then recomputes totals and labels. The datasets have to be in
// place first, because the totals are taken from qry, except those of the till sales, which come
// from the summary since qry[Vendas] may hold just the first page.
void TFrmCardex::AbrirQuerys(int iCod)
{
    const auto& defs = secoes();
    for (int i = 0; i < kSecoes; ++i) {
        if (i == Vendas) continue;
        qry[i] = pdv::ui::LerConsulta(dados_.Conexao, QString::fromUtf8(defs[i].sql), {{QStringLiteral("p"), iCod}});
        grades_[i]->definir(qry[i]);
    }
    // The sales: the sums and the first page now, the rest as the grid
    // scrolls (and all of them for the page).
    codVendas_ = iCod;
    // Held by shared pointer because the grid's page loader keeps its own reference. A reload puts
    // a new summary here without changing the one an earlier loader still uses.
    resumoVendas_ = std::make_shared<ResumoVendas>(lerResumoVendas(dados_.Conexao, iCod));
    int lidas = 0;
    qry[Vendas] = lerItensVendas(dados_.Conexao, iCod, *resumoVendas_, 0, kPaginaVendas, lidas);
    // Fewer rows than a page means the end was reached. With exactly 200 items the list still
    // counts as incomplete, and the next read, which returns nothing, settles it.
    vendasCompletas_ = lidas < kPaginaVendas;
    if (vendasCompletas_) {
        grades_[Vendas]->definir(qry[Vendas]);
    } else {
        // The position lives outside the lambda so that it moves on from call to call and is
        // shared by copies of the loader. It starts at the rows already read, not at the rows
        // shown.
        auto proximo = std::make_shared<int>(lidas);
        grades_[Vendas]->definirPaginado(qry[Vendas], [this, iCod, proximo, resumo = resumoVendas_] {
            pdv::ui::LinhasDataset p;
            // Starts at a full page so the loop runs at least once. It ends when a page yields
            // something to show or when a short page marks the end of the table, so an empty
            // result means there are no more sales to list.
            int n = kPaginaVendas;
            // A page of items of open sales only shows nothing: read on.
            while (p.isEmpty() && n == kPaginaVendas) {
                p = lerItensVendas(dados_.Conexao, iCod, *resumo, *proximo, kPaginaVendas, n);
                *proximo += n;
            }
            return p;
        });
    }
    // Cleared before the blocks below, since each of them writes only when its section has rows.
    // Without this a reload would keep the amounts of the product shown before.
    totais = {};
    for (QLabel* l : {lblTotalCompras, lblVendas, lblNFe, lblNFCe, lblTotalGeral, lblPerdas}) l->setText(QStringLiteral("0,00"));
    const QString qtd = QStringLiteral("QTD");
    if (!qry[Compras].isEmpty()) {
        totais.compras = soma(qry[Compras], QStringLiteral("TOTAL"));
        totais.qtdCompras = somaInteira(qry[Compras], qtd);
        lblTotalCompras->setText(pdv::MoedaBr(totais.compras));
        lblTitulo[Compras]->setText(QStringLiteral("Compras [Qtd: %1]").arg(totais.qtdCompras));
    }
    // Tests the summary and not qry[Vendas]: the first page can be empty when its 200 items all
    // belong to sales that are not closed, while later pages do hold closed ones.
    if (resumoVendas_->itens > 0) {
        totais.vendas = resumoVendas_->total;
        totais.qtdVendas = resumoVendas_->unidades;
        lblVendas->setText(pdv::MoedaBr(totais.vendas));
        lblTitulo[Vendas]->setText(QStringLiteral("Vendas [Qtd: %1]").arg(totais.qtdVendas));
    }
    if (!qry[NFe].isEmpty()) {
        totais.nfe = soma(qry[NFe], QStringLiteral("TOTAL"));
        totais.qtdNFe = somaInteira(qry[NFe], qtd);
        // For NF-e, notes in contingency count as transmitted; the NFC-e block below leaves the
        // flag off and counts only those marked "Transmitida".
        totais.transmitidasNFe = somaInteira(qry[NFe], qtd, QStringLiteral("Transmitida"), true);
        lblNFe->setText(pdv::MoedaBr(totais.nfe));
        lblTitulo[NFe]->setText(QStringLiteral("NFe [Qtd: %1] [Transmitida: %2]").arg(totais.qtdNFe).arg(totais.transmitidasNFe));
    }
    if (!qry[NFCe].isEmpty()) {
        totais.nfce = soma(qry[NFCe], QStringLiteral("TOTAL"));
        totais.qtdNFCe = somaInteira(qry[NFCe], qtd);
        totais.transmitidasNFCe = somaInteira(qry[NFCe], qtd, QStringLiteral("Transmitida"));
        lblNFCe->setText(pdv::MoedaBr(totais.nfce));
        lblTitulo[NFCe]->setText(QStringLiteral("NFCe [Qtd: %1] [Transmitida: %2]").arg(totais.qtdNFCe).arg(totais.transmitidasNFCe));
    }
    // Sections without rows add zero here, thanks to the reset above. Purchases and manual
    // movements are not part of this sum.
    lblTotalGeral->setText(pdv::MoedaBr(totais.vendas + totais.nfe + totais.nfce));
    if (!qry[EntradaManual].isEmpty()) {
        totais.estManual = somaInteira(qry[EntradaManual], QStringLiteral("QTD_A"));
        totais.contManual = somaInteira(qry[EntradaManual], QStringLiteral("QTD_F"));
        lblTitulo[EntradaManual]->setText(
            QStringLiteral("Entrada Manual  [Est: %1] [Cont: %2]").arg(totais.estManual).arg(totais.contManual));
    }
    if (!qry[Perdas].isEmpty()) {
        // A quantity, not money, so it keeps its fraction and is written as a plain number instead
        // of with MoedaBr.
        totais.perdas = soma(qry[Perdas], QStringLiteral("QTD_A"));
        lblPerdas->setText(NumeroSimplesBr(totais.perdas));
    }
}

// Gives a report all rows of section s. The result refers either to qry[s] or to the caller's
// todas, so todas must stay alive as long as the reference is used, and a later AbrirQuerys()
// changes what a reference to qry[s] shows. If no summary has been loaded, todas comes back as it
// was passed.
const pdv::ui::LinhasDataset& TFrmCardex::linhasDaSecao(int s, pdv::ui::LinhasDataset& todas)
{
    if (s != Vendas || vendasCompletas_) return qry[s];
    if (resumoVendas_) {
        int lidas = 0;
        // Uses codVendas_, the product that was actually loaded, even if iCodProd has been changed
        // since. The item rows are read afresh but matched with the summary of the last load, so a
        // sale closed in the meantime stays out until F5 reloads both.
        todas = lerItensVendas(dados_.Conexao, codVendas_, *resumoVendas_, 0, -1, lidas);
    }
    return todas;
}

// Builds the page in memory, writes it as relatorio.html in pastaRelatorio, opens it if the host
// supplied a way to do so, and returns the same text. AbrirQuerys() must have run, as the sections
// print what it loaded.
QString TFrmCardex::GerarRelatorioHTML()
{
    QString h;
    // Room for about a million characters up front, so a long history does not make the string
    // grow and copy itself again and again.
    h.reserve(1 << 20);
    auto linha = [&h](const QString& s) {
        h += s;
        h += QStringLiteral("\r\n");
    };
    for (const char* l : {"<!DOCTYPE html>", "<html lang=\"pt-BR\">", "<head>", "<meta charset=\"utf-8\">",
                          "<title>Relatório</title>", "<style>", "body{font-family:Arial;margin:20px}",
                          "#printBtn{padding:8px 12px;background:#0078d7;color:#fff;border:none;border-radius:4px;cursor:pointer;margin-bottom:20px}",
                          "#printBtn:hover{background:#005a9e}", ".grid{display:flex;gap:16px;flex-wrap:wrap}",
                          ".col{flex:1 1 33%;min-width:280px;box-sizing:border-box;padding:8px}",
                          "table{width:100%;border-collapse:collapse;font-size:13px}", "th,td{border:1px solid #ddd;padding:6px}",
                          "thead th{background:#efefef}", "tfoot .total{font-weight:bold;text-align:right}",
                          "@media (max-width:1200px){.col{flex:1 1 50%}}", "@media (max-width:700px){.col{flex:1 1 100%}}",
                          "@media print{#printBtn{display:none}}", "</style>",
                          "<script>function imprimir(){window.print();}</script>", "</head><body>",
                          "<button id=\"printBtn\" onclick=\"imprimir()\">🖨️ Imprimir</button>"})
        linha(FromUtf8(l));
    const auto& emp = dados_.qryEmpresa;
    // The company query may not be open; the heading is then printed with blank name and CNPJ
    // instead of reading from a closed query.
    const QString nome = emp.isOpen() ? emp.text(QStringLiteral("RAZAO")) : QString();
    const QString cnpj = emp.isOpen() ? emp.text(QStringLiteral("CNPJ")) : QString();
    linha(QStringLiteral("<h1>%1</h1>").arg(escapar(nome)));
    linha(QStringLiteral("<div>CNPJ: %1</div>").arg(escapar(cnpj)));
    linha(QStringLiteral("<div class=\"grid\">"));
    const std::array<int, kSecoes> ordem = {Compras, EntradaManual, Vendas, NFe, NFCe, SaidaManual, Perdas};
    Currency geral;
    const auto& defs = secoes();
    for (int s : ordem) {
        const DefSecao& d = defs[s];
        // Declared inside the loop and before ds, which may refer to it. A full sales list is thus
        // released as soon as its section is written.
        pdv::ui::LinhasDataset todas;
        const pdv::ui::LinhasDataset& ds = linhasDaSecao(s, todas);
        linha(QStringLiteral("<div class=\"col\">"));
        linha(QStringLiteral("<h3>%1</h3>").arg(FromUtf8(d.tituloHtml)));
        linha(QStringLiteral("<table>"));
        QString cab = QStringLiteral("<thead><tr>");
        for (const ColunaCardex& c : d.html) cab += QStringLiteral("<th>%1</th>").arg(FromUtf8(c.titulo));
        linha(cab + QStringLiteral("</tr></thead>"));
        linha(QStringLiteral("<tbody>"));
        QString tr;
        std::vector<int> cols;
        // Column positions are looked up once per section, so the row loop below works with
        // indexes instead of searching by name for each cell.
        for (const ColunaCardex& c : d.html) cols.push_back(ds.coluna(QString::fromLatin1(c.campo)));
        for (int r = 0; r < ds.size(); ++r) {
            tr = QStringLiteral("<tr>");
            for (int c : cols) {
                tr += QStringLiteral("<td>");
                tr += escapar(celula(ds.valor(r, c)));
                tr += QStringLiteral("</td>");
            }
            linha(tr + QStringLiteral("</tr>"));
        }
        linha(QStringLiteral("</tbody>"));
        const Currency total = soma(ds, QString::fromLatin1(d.campoQtd));
        // Section totals are added without a sign for entry or exit: 10 bought and 4 sold give 14.
        // The figure is a sum of quantities moved, not a stock balance.
        geral += total;
        linha(QStringLiteral("<tfoot><tr><td colspan=\"%1\" class=\"total\">Total seção: %2</td></tr></tfoot>")
                  .arg(d.html.size())
                  .arg(QString::fromStdString(total.toString(3, ','))));
        linha(QStringLiteral("</table>"));
        linha(QStringLiteral("</div>"));
    }
    linha(QStringLiteral("</div>"));
    linha(QStringLiteral("<h2>Total geral de quantidades: %1</h2>").arg(QString::fromStdString(geral.toString(3, ','))));
    linha(QStringLiteral("</body></html>"));

    const QString arquivo = QDir(pastaRelatorio).filePath(QStringLiteral("relatorio.html"));
    // Customers and suppliers by name beside the quantities: readable by
    // this user only (the browser opening it runs as the same user).
    QSaveFile f(arquivo);
    const QByteArray bytes = h.toUtf8();
    // The steps run in this order and stop at the first failure. QSaveFile writes to a temporary
    // file and replaces the target only on commit, so a failed write leaves an earlier
    // relatorio.html as it was. The exception carries the path and the system's reason to the
    // message shown by the button handler.
    if (!pdv::host::openPrivate(f) || f.write(bytes) != bytes.size() || !f.commit())
        throw std::runtime_error(FromUtf8("Não foi possível gravar %1: %2").arg(arquivo, f.errorString()).toStdString());
    if (servicos_.abrirArquivo) servicos_.abrirArquivo(arquivo);
    return h;
}

// The HTML page is used only when the host can open files; otherwise the same history goes to the
// built-in preview.
void TFrmCardex::btnImprimirClick()
{
    if (servicos_.abrirArquivo) {
        GerarRelatorioHTML();
        return;
    }
    pdv::report::Impressao i;
    i.nomeTrabalho = FromUtf8("Histórico de Movimentação");
    pdv::report::Visualizar(RelatorioMovimentacao(), i);
}

// Lays out the same sections, columns and totals as the HTML page, but as bands on A4. The band
// functions capture by value because they are still needed after the loop that creates them has
// ended and its local data is gone.
pdv::report::Documento TFrmCardex::RelatorioMovimentacao()
{
    using namespace pdv::report;
    Relatorio r;
    r.titulo = FromUtf8("Histórico de Movimentação");
    r.pagina = Pagina::A4({8, 8, 8, 8});
    const double w = r.pagina.larguraUtil();
    const auto& emp = dados_.qryEmpresa;
    const QString nome = emp.isOpen() ? emp.text(QStringLiteral("RAZAO")) : QString();
    const QString cnpj = emp.isOpen() ? emp.text(QStringLiteral("CNPJ")) : QString();
    const QString cabecalho = r.titulo + QStringLiteral(" - ") + lblProduto->text();
    // Drawn for every page. The company name gets the width left over by the 25 reserved for the
    // page number, and long texts are cut rather than wrapped so the header keeps its fixed height
    // of 19.
    r.cabecalhoPagina = [=](int pagina) {
        Banda b;
        b.altura = 19;
        b.texto({0, 0, w - 25, 6}, nome, Sans(11, true), Qt::AlignLeft | Qt::AlignTop, Ajuste::Cortar);
        b.texto({w - 25, 0, 25, 5}, FromUtf8("Página %1").arg(pagina), Sans(8), Qt::AlignRight | Qt::AlignTop);
        b.texto({0, 6, w, 5}, QStringLiteral("CNPJ: ") + cnpj, Sans(8));
        b.texto({0, 11, w, 5}, cabecalho, Sans(9, true), Qt::AlignLeft | Qt::AlignTop, Ajuste::Cortar);
        b.linha({0, 17}, {w, 17});
        return b;
    };
    // Each section: its title and headings, one band per row, its total;
    // names take a wider column than codes, dates and numbers.
    const auto& defs = secoes();
    const std::array<int, kSecoes> ordem = {Compras, EntradaManual, Vendas, NFe, NFCe, SaidaManual, Perdas};
    const Fonte fonte = Sans(6.5), negrito = Sans(6.5, true);
    Currency geral;
    for (int s : ordem) {
        const DefSecao& d = defs[s];
        pdv::ui::LinhasDataset todas;
        const pdv::ui::LinhasDataset& ds = linhasDaSecao(s, todas);
        // Holds the formatted cells of the section, because ds may refer to todas, which ends with
        // this pass of the loop. The shared pointer lets the band function be copied without
        // copying the rows.
        auto textos = std::make_shared<std::vector<QStringList>>();
        std::vector<int> cols;
        QStringList titulos;
        std::vector<double> x, larg;
        double pesos = 0;
        for (const ColunaCardex& c : d.html) {
            const QString campo = QString::fromLatin1(c.campo);
            cols.push_back(ds.coluna(campo));
            titulos << FromUtf8(c.titulo);
            const bool nomeLongo = campo.endsWith(QLatin1String("_RAZAO")) || campo == u"VIRUAL_PRODUTO" || campo == u"TRANSACAO";
            larg.push_back(nomeLongo ? 2.5 : 1);
            pesos += larg.back();
        }
        // Turns weights into widths and left edges; until it is divided, l still holds the weight.
        // The till sales have six columns weighing 1, 1, 2.5, 1, 1, 1, in all 7.5. If w is 194, a
        // plain column gets about 25.9 and the customer 64.7, with left edges at 0, 25.9, 51.7,
        // 116.4 and so on, filling the width exactly.
        for (double pos = 0; double& l : larg) {
            l = l * w / pesos;
            x.push_back(pos);
            pos += l;
        }
        for (int i = 0; i < ds.size(); ++i) {
            QStringList t;
            for (int c : cols) t << celula(ds.valor(i, c));
            textos->push_back(t);
        }
        const Currency total = soma(ds, QString::fromLatin1(d.campoQtd));
        geral += total;
        const QString titulo = FromUtf8(d.tituloHtml);
        const QString rodape = QStringLiteral("Total seção: ") + QString::fromStdString(total.toString(3, ','));
        // One line of cells, used for both headings and rows so they line up. Each cell is 0.5
        // narrower than its column to keep neighbouring texts apart, and what does not fit is cut.
        const auto linha = [=](const QStringList& t, const Fonte& f) {
            Banda b;
            b.altura = 4;
            for (int c = 0; c < t.size(); ++c)
                b.texto({x[c], 0, larg[c] - 0.5, 4}, t[c], f, Qt::AlignLeft | Qt::AlignTop, Ajuste::Cortar);
            return b;
        };
        Detalhe det;
        // Two bands more than there are rows: band 0 is the title with headings, the last one the
        // total. Three rows give bands 0 to 4, with rows in 1 to 3; an empty section still prints
        // its headings and a zero total.
        det.linhas = ds.size() + 2;
        det.banda = [=](int i) {
            if (i == 0) {
                Banda b = linha(titulos, negrito);
                // Moves the headings down to make room for the title. This has to come before the
                // title and the rule are added: they would be shifted too, and std::get<Texto>
                // throws on an item that is not a text.
                for (auto& it : b.itens) std::get<Texto>(it).r.translate(0, 7);
                b.texto({0, 1, w, 5}, titulo, Sans(9, true));
                b.linha({0, 11}, {w, 11}, 0.1);
                b.altura = 12;
                return b;
            }
            // Band 1 shows row 0, hence the minus one; the first index past the rows falls through
            // to the total band.
            if (i <= int(textos->size())) return linha((*textos)[i - 1], fonte);
            Banda b;
            b.altura = 7;
            b.linha({0, 0.5}, {w, 0.5}, 0.1);
            b.texto({0, 1, w, 5}, rodape, Sans(7.5, true), Qt::AlignRight | Qt::AlignTop);
            return b;
        };
        r.detalhes.push_back(det);
    }
    Banda s;
    s.altura = 9;
    s.linha({0, 1}, {w, 1});
    s.texto({0, 2, w, 6}, QStringLiteral("Total geral de quantidades: ") + QString::fromStdString(geral.toString(3, ',')),
            Sans(10, true));
    r.sumario.push_back(s);
    return r.compor();
}

// Prints the DANFE of the purchase selected in the grid, or of the first one when no row is
// current. With no purchases the click does nothing.
void TFrmCardex::btnDanfeClick()
{
    const auto& ds = qry[Compras];
    const int linha = grids_[Compras]->currentIndex().isValid() ? grids_[Compras]->currentIndex().row() : 0;
    if (ds.isEmpty()) return;
    const QVariant compra = ds.valor(linha, QStringLiteral("COD_COMPRA"));
    // The XML is read only now, for the one purchase needed, and is not part of the section's
    // query. The lookup uses the company as well as the purchase code.
    const QString xml = dados_.Conexao
                            .scalar(QStringLiteral("select XML from COMPRA where EMPRESA = :e and ID = :id"),
                                    {{QStringLiteral("e"), dados_.idEmpresa}, {QStringLiteral("id"), compra}})
                            .toString();
    // A missing, null or blank XML is reported before the printing service is checked, so the user
    // learns about the note first even on a terminal that cannot print it.
    if (xml.trimmed().isEmpty()) throw std::runtime_error(FromUtf8("Essa nota não possui arquivo XML vinculado!").toStdString());
    if (!servicos_.imprimirNFe) throw std::runtime_error(FromUtf8("Impressão do DANFE não disponível neste terminal.").toStdString());
    servicos_.imprimirNFe(xml);
}

}  // namespace pdv::backoffice
