/*
 * Takes rows out of a dataset or query as plain values and serves them to a Qt view as a flat,
 * read-only table. Each new set of rows goes through definir, which resets the model and looks up
 * every grid column's field position once; texto and data then read cells by that position. With
 * paging, a stored callback supplies further rows through fetchMore until it returns none.
 */
#include "platform/ui/GradeDataset.h"

#include "platform/db/Cursor.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QSqlRecord>

namespace pdv::ui {

LinhasDataset::LinhasDataset(QStringList campos, std::vector<QVariantList> linhas)
    : campos_(std::move(campos)), linhas_(std::move(linhas))
{
    // Names are kept in upper case because coluna() upper-cases what it is asked for; a mixed-case
    // name left here would not be found.
    for (QString& c : campos_) c = c.toUpper();
}

QVariant LinhasDataset::valor(int linha, int coluna) const
{
    // The -1 that coluna() gives for a missing field is caught here too, so it reads as a null
    // value. The width is checked per row, since rows may differ in length.
    if (linha < 0 || linha >= size() || coluna < 0 || coluna >= linhas_[linha].size()) return {};
    return linhas_[linha][coluna];
}

void LinhasDataset::acrescentar(LinhasDataset mais)
{
    // Without fields yet, the incoming rows are taken whole, names included. Otherwise the
    // incoming names are dropped and rows are joined by position, so both sides must list their
    // fields in the same order.
    if (campos_.isEmpty()) {
        *this = std::move(mais);
        return;
    }
    linhas_.insert(linhas_.end(), std::make_move_iterator(mais.linhas_.begin()), std::make_move_iterator(mais.linhas_.end()));
}

LinhasDataset CopiarLinhas(pdv::db::Dataset& ds)
{
    if (!ds.isOpen() || ds.editingOrInserting()) return {};
    const QStringList campos = ds.fieldNames();
    std::vector<QVariantList> linhas;
    linhas.reserve(ds.recordCount());
    // The walk below moves the dataset's own cursor, so the row is noted first and given back to
    // Posicionar at the end.
    const int atual = ds.recNo();
    for (ds.first(); !ds.isEmpty() && int(linhas.size()) < ds.recordCount(); ds.next()) {
        QVariantList l;
        l.reserve(campos.size());
        for (const QString& c : campos) l << ds.value(c);
        linhas.push_back(std::move(l));
    }
    Posicionar(ds, atual);
    return LinhasDataset(campos, std::move(linhas));
}

void Posicionar(pdv::db::Dataset& ds, int linha)
{
    if (!ds.isOpen() || ds.editingOrInserting() || ds.isEmpty()) return;
    ds.first();
    // Counts steps from the first row and stops at the last: with 5 records, asking for row 9
    // makes four steps and ends on row 4. A negative row stays on the first.
    for (int i = 0; i < linha && i + 1 < ds.recordCount(); ++i) ds.next();
}

LinhasDataset LerConsulta(pdv::db::Connection& db, const QString& sql, const QVariantMap& params)
{
    pdv::db::Cursor q(db, sql, params);
    const QSqlRecord& rec = q.record();
    QStringList campos;
    // Names come from the record, not from a fetched row, so a query that finds nothing still
    // yields its columns.
    for (int i = 0; i < rec.count(); ++i) campos << rec.fieldName(i);
    std::vector<QVariantList> linhas;
    const int n = int(campos.size());
    while (q.next()) {
        QVariantList l;
        l.reserve(n);
        for (int i = 0; i < n; ++i) l << q.value(i);
        linhas.push_back(std::move(l));
    }
    return LinhasDataset(campos, std::move(linhas));
}

GradeDataset::GradeDataset(std::vector<ColunaGrade> colunas, QObject* parent)
    : QAbstractTableModel(parent), colunas_(std::move(colunas))
{
    // Until definir runs, each column points at no field and its cells read as blank.
    indices_.assign(colunas_.size(), -1);
}

void GradeDataset::definirPaginado(LinhasDataset primeira, std::function<LinhasDataset()> proxima)
{
    definir(std::move(primeira));
    // Has to follow definir, which clears the callback left by an earlier paged set.
    proxima_ = std::move(proxima);
}

bool GradeDataset::canFetchMore(const QModelIndex& pai) const { return !pai.isValid() && bool(proxima_); }

void GradeDataset::fetchMore(const QModelIndex& pai)
{
    if (!canFetchMore(pai)) return;
    LinhasDataset mais = proxima_();
    // Only an empty page ends the paging; a short one does not. Dropping the callback makes
    // canFetchMore answer false from then on.
    if (mais.isEmpty()) {
        proxima_ = nullptr;
        return;
    }
    const int de = linhas_.size();
    // The last index is inclusive: 50 rows held and 20 arriving announce 50 to 69. The page is
    // read beforehand because its size must be known here.
    beginInsertRows({}, de, de + mais.size() - 1);
    linhas_.acrescentar(std::move(mais));
    endInsertRows();
}

void GradeDataset::definir(LinhasDataset linhas)
{
    beginResetModel();
    proxima_ = nullptr;
    linhas_ = std::move(linhas);
    // Looked up again for each set, since the new rows may order their fields differently. A field
    // that is absent gives -1 and a blank column.
    for (std::size_t i = 0; i < colunas_.size(); ++i) indices_[i] = linhas_.coluna(colunas_[i].campo);
    endResetModel();
}

void GradeDataset::setTitulo(int coluna, const QString& titulo)
{
    if (coluna < 0 || coluna >= columnCount()) return;
    colunas_[coluna].titulo = titulo;
    emit headerDataChanged(Qt::Horizontal, coluna, coluna);
}

int GradeDataset::rowCount(const QModelIndex& p) const { return p.isValid() ? 0 : linhas_.size(); }

QString GradeDataset::texto(int linha, int coluna) const
{
    if (coluna < 0 || coluna >= columnCount()) return {};
    const ColunaGrade& c = colunas_[coluna];
    const QVariant v = linhas_.valor(linha, indices_[coluna]);
    // Null is shown blank, even in a number column, rather than as zero.
    if (v.isNull()) return {};
    if (c.decimais >= 0) return QString::fromStdString(pdv::db::toCurrency(v, 4).toBr(c.decimais));
    if (v.typeId() == QMetaType::QDate) return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    return v.toString();
}

QVariant GradeDataset::data(const QModelIndex& i, int role) const
{
    if (!i.isValid()) return {};
    if (role == Qt::DisplayRole) return texto(i.row(), i.column());
    if (role == Qt::TextAlignmentRole && colunas_[i.column()].decimais >= 0)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    // Rows count from zero, so the first takes par_ and the second impar_. The validity of impar_
    // alone switches the colouring on.
    if (role == Qt::BackgroundRole && impar_.isValid()) return (i.row() % 2) ? impar_ : par_;
    return {};
}

QVariant GradeDataset::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole) return colunas_[section].titulo;
    if (role == Qt::FontRole) {
        QFont f;
        f.setBold(section == negrito_);
        return f;
    }
    return {};
}

}  // namespace pdv::ui
