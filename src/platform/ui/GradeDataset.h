#pragma once
// Read-only grids of the registers: the rows of a dataset (or of a query)
// copied once as values, and a table model over them whose columns are
// fields with their titles; money columns are drawn with the Brazilian
// format.

#include "platform/db/Dataset.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>
#include <functional>
#include <vector>

namespace pdv::db {
class Connection;
}

namespace pdv::ui {

// Rows as values, by field name (upper case).
class LinhasDataset {
public:
    LinhasDataset() = default;
    LinhasDataset(QStringList campos, std::vector<QVariantList> linhas);
    int size() const { return int(linhas_.size()); }
    bool isEmpty() const { return linhas_.empty(); }
    int recordCount() const { return size(); }
    // -1 when the field is not there.
    int coluna(const QString& campo) const { return campos_.indexOf(campo.toUpper()); }
    QVariant valor(int linha, int coluna) const;
    QVariant valor(int linha, const QString& campo) const { return valor(linha, coluna(campo)); }
    const QStringList& campos() const { return campos_; }
    // Rows of the same fields read later (the next page).
    void acrescentar(LinhasDataset mais);

private:
    QStringList campos_;
    std::vector<QVariantList> linhas_;
};

// The rows of an open dataset in browse state (the current row is kept);
// empty when it is closed, editing or inserting.
LinhasDataset CopiarLinhas(pdv::db::Dataset& ds);
// Moves an open dataset in browse state to a row.
void Posicionar(pdv::db::Dataset& ds, int linha);
// A read-only SELECT straight into rows (parameters by :name).
LinhasDataset LerConsulta(pdv::db::Connection& db, const QString& sql, const QVariantMap& params = {});

struct ColunaGrade {
    QString campo;
    QString titulo;
    int decimais = -1;  // >= 0: number shown with these decimals and thousands
};

class GradeDataset : public QAbstractTableModel {
public:
    explicit GradeDataset(std::vector<ColunaGrade> colunas, QObject* parent = nullptr);

    void definir(LinhasDataset linhas);
    // The first page; the grid asks `proxima` for the next one as it scrolls
    // to the end, until a page comes back empty.
    void definirPaginado(LinhasDataset primeira, std::function<LinhasDataset()> proxima);
    const LinhasDataset& linhas() const { return linhas_; }
    bool canFetchMore(const QModelIndex& pai = {}) const override;
    void fetchMore(const QModelIndex& pai = {}) override;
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
    std::vector<ColunaGrade> colunas_;
    std::vector<int> indices_;
    LinhasDataset linhas_;
    std::function<LinhasDataset()> proxima_;
    int negrito_ = -1;
    QColor impar_, par_;
};

}  // namespace pdv::ui
