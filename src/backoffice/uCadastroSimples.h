#pragma once
// The small registers a product points to (groups, units, active
// ingredients, brands) share one form: a searchable list of code and
// description and an edit page for one row, driven by the function keys
// (F2 new, F3 edit, F4 print, F5 save, F6 search, Esc cancel). Each register
// is a member of this family with its own table and a few differences of
// behaviour (see the configuration).
//
// The product register opens a register modally and, when it closes, reads
// the row left selected (qry's current row) as the choice.

#include "platform/db/Dataset.h"
#include "platform/ui/Form.h"

#include <QString>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace pdv::ui {
class GradeDataset;
}
namespace pdv::core {
class TDados;
}

namespace pdv::backoffice {

struct ConfigCadastroSimples {
    QString nomeForm;       // component name of the form
    QString titulo;         // caption
    QString tabela;         // GRUPO, UNIDADE, ...
    QString tituloCodigo;   // "Código" or "Sigla"
    QString menu;           // menu name the rights are read under
    QString relatorio;      // listing template ("RelGrupo.fr3")
    QString conjunto;       // data set name of the listing ("frxDBGrupo")
    int tamanhoNome = 35;
    int tamanhoCodigo = 10;
    bool numeraCodigo = true;     // a new row gets the next CODIGO
    bool codigoNumerico = true;   // search by code: equals the number; otherwise starts with
    bool temAtivo = false;        // "Ativo" check box
    bool pesquisaPorParte = false;  // honours EMPRESA.PESQUISA_POR_PARTE
    bool porEmpresa = false;      // EMPRESA of a new row = current company
    bool botaoSair = false;
    bool confirmaEsc = false;     // Esc on the edit page asks first
    bool exigeCodigo = false;     // "Digite a Sigla !"
};

class TCadastroSimples : public pdv::ui::Form {
public:
    TCadastroSimples(pdv::core::TDados& dados, ConfigCadastroSimples cfg, QWidget* parent = nullptr);
    ~TCadastroSimples() override;

    // The register's rows; its current row is the operator's choice.
    pdv::db::Dataset qry;

    QStackedWidget* PageControl1;  // pages Lista (0) and Cadastro (1)
    QGroupBox* GroupBox1;
    QLineEdit* edtLoc;
    QTableView* DBGrid1;
    QPushButton *btnNovo, *btnAlterar, *btnImprimir, *btnSair, *btnGravar, *btnCancelar;
    QLineEdit *edtCodigo, *edtNome;
    QCheckBox* chkAtivo;

    int idx = 0;                  // search column: 0 code, 1 description
    QString vOrdem = QStringLiteral("asc");

    const ConfigCadastroSimples& config() const { return cfg_; }

    // Handlers (also the keys' commands).
    void FormShow();
    void DBGrid1TitleClick(int coluna);
    void edtLocChange();
    void btnNovoClick();
    void btnAlterarClick();
    void btnGravarClick();
    void btnCancelarClick();
    void btnImprimirClick();
    // Rows of the grid and the text of one cell, as shown.
    int linhasGrade() const;
    QString textoGrade(int linha, int coluna) const;
    QString tituloGrade(int coluna) const;
    // Moves the selection (the choice) to a row of the list.
    void selecionar(int linha);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void paraTela();
    void daTela();
    void mostrarLista();
    pdv::core::TDados& dados_;
    ConfigCadastroSimples cfg_;
    pdv::ui::GradeDataset* grade_ = nullptr;
};

// Groups of products ("Grupos").
class TfrmGrupo : public TCadastroSimples {
public:
    explicit TfrmGrupo(pdv::core::TDados& dados, QWidget* parent = nullptr);
};
// Units of measure ("Unidade"); the operator types the abbreviation.
class TfrmUnidade : public TCadastroSimples {
public:
    explicit TfrmUnidade(pdv::core::TDados& dados, QWidget* parent = nullptr);
};
// Active ingredients of medicines.
class TfrmPrincipio : public TCadastroSimples {
public:
    explicit TfrmPrincipio(pdv::core::TDados& dados, QWidget* parent = nullptr);
};
// Brands ("Marcas").
class TfrmMarca : public TCadastroSimples {
public:
    explicit TfrmMarca(pdv::core::TDados& dados, QWidget* parent = nullptr);
};

}  // namespace pdv::backoffice
