#include "platform/ui/GradeDataset.h"

#include <QDate>
#include <QDateTime>
#include <QFont>

namespace pdv::ui {

GradeDataset::GradeDataset(pdv::db::Dataset& ds, std::vector<ColunaGrade> colunas, QObject* parent)
    : QAbstractTableModel(parent), ds_(ds), colunas_(std::move(colunas))
{
    recarregar();
}

void GradeDataset::recarregar()
{
    beginResetModel();
    linhas_ = ds_.isOpen() ? ds_.recordCount() : 0;
    endResetModel();
}

void GradeDataset::setTitulo(int coluna, const QString& titulo)
{
    if (coluna < 0 || coluna >= columnCount()) return;
    colunas_[coluna].titulo = titulo;
    emit headerDataChanged(Qt::Horizontal, coluna, coluna);
}

int GradeDataset::rowCount(const QModelIndex& p) const { return p.isValid() ? 0 : linhas_; }

QString GradeDataset::texto(int linha, int coluna) const
{
    if (coluna < 0 || coluna >= columnCount()) return {};
    const ColunaGrade& c = colunas_[coluna];
    const QVariant v = ds_.valueAt(linha, c.campo);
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
