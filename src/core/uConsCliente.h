#pragma once
// Client search of the pre-sale: the active clients of the company, searched
// by the column whose title was clicked. Opened through ConsultaCliente
// (Udados.Consultas.h), which hands back code, name and trade name.

#include "platform/ui/Form.h"

#include <QString>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QTableView;

namespace pdv::db {
class Connection;
}
namespace pdv::ui {
class GradeDataset;
}

namespace pdv::core {

class TDados;

struct LinhaPessoa {
    int codigo = 0;
    QString razao, fantasia, cnpj, ie, endereco, municipio, uf;
};

// Client search of the company by one of its columns (0 Código, 1 Razão,
// 2 Fantasia, 3 CPF/CNPJ, 4 IE, 5 Endereço, 6 Município, 7 UF); an empty
// text lists all; a code that is not a number, or a failed query, leaves the
// list closed (nullopt).
std::optional<std::vector<LinhaPessoa>> FiltraClientes(pdv::db::Connection& db, int empresa, int coluna,
                                                       const QString& texto);

class TfrmConsCliente : public pdv::ui::Form {
public:
    explicit TfrmConsCliente(TDados& dados, QWidget* owner = nullptr);

    int iCodCliente = 0;
    QString sRazao, sFantasia;

    void FormShow();
    void Filtra();
    void edtLocChange();
    // Chooses the search column: empties the text and refreshes the list.
    void DBGrid1TitleClick(int coluna);
    void DBGrid1DblClick();
    int colunaBusca() const { return coluna_; }
    int linhas() const { return int(linhas_.size()); }
    const LinhaPessoa* linhaAtual() const;

    QLabel* lblTitulo;
    QLabel* lblLocalizar;
    QLineEdit* edtLoc;
    QTableView* DBGrid1;

protected:
    bool FormKeyDown(QKeyEvent* k);
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void done(int r) override;  // the current row is taken on closing

private:
    TDados& dados_;
    pdv::ui::GradeDataset* modelo_;
    std::vector<LinhaPessoa> linhas_;
    int coluna_ = -1;
};

}  // namespace pdv::core
