#pragma once
// A read-only table model over a dataset's rows, for the register grids: the
// columns are fields with their titles; money columns are drawn with the
// Brazilian format. Call recarregar() after the dataset was reopened.

#include "platform/db/Dataset.h"

#include <QAbstractTableModel>
#include <QColor>
#include <vector>

namespace pdv::ui {

struct ColunaGrade {
    QString campo;
    QString titulo;
    int decimais = -1;  // >= 0: number shown with these decimals and thousands
};

class GradeDataset : public QAbstractTableModel {
public:
    GradeDataset(pdv::db::Dataset& ds, std::vector<ColunaGrade> colunas, QObject* parent = nullptr);

    void recarregar();
    void setTitulo(int coluna, const QString& titulo);
    void setNegrito(int coluna) { negrito_ = coluna; emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1); }
    // Alternating row colours (odd rows, even rows); invalid: none.
    void setCores(QColor impar, QColor par) { impar_ = impar; par_ = par; }
    const std::vector<ColunaGrade>& colunas() const { return colunas_; }

    int rowCount(const QModelIndex& = {}) const override;
    int columnCount(const QModelIndex& = {}) const override { return int(colunas_.size()); }
    QVariant data(const QModelIndex& i, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    // Text of a cell as the grid shows it.
    QString texto(int linha, int coluna) const;

private:
    pdv::db::Dataset& ds_;
    std::vector<ColunaGrade> colunas_;
    int linhas_ = 0;
    int negrito_ = -1;
    QColor impar_, par_;
};

}  // namespace pdv::ui
