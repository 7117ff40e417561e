#pragma once
// The sale screen's small modal dialogs. Each one is a form named after its
// component, created when needed, shown through the modal layer and read
// back through its public fields; the searches and rules they run live in
// DialogosVenda.h. The form sees every key before the focused control.
#include "platform/money/currency.h"
#include "platform/ui/Form.h"
#include "sale/DialogosVenda.h"
#include "sale/IndicePesquisa.h"

#include <QAbstractTableModel>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QButtonGroup;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTableWidget;

namespace pdv::db {
class Connection;
}
namespace pdv::core {
class TDados;
class TSWHDBLookupComboBox;
}  // namespace pdv::core

namespace pdv::sale {

class TItensVenda;

// A form whose key handler sees the keys of all its controls first.
class DialogoComTeclas : public pdv::ui::Form {
public:
    using pdv::ui::Form::Form;

protected:
    // True when the key was handled.
    virtual bool FormKeyDown(QKeyEvent* k) = 0;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void FormActivate() override;
};

class TFrmConsVendedor : public DialogoComTeclas {
public:
    TFrmConsVendedor(pdv::core::TDados& dados, QWidget* owner = nullptr);
    int idVendedor = 0;
    QString vNome;
    void FormShow();
    void Filtra();
    void edtLocChange();
    void DBGrid1DblClick();
    QLineEdit* edtLoc;
    QTableWidget* DBGrid1;

protected:
    bool FormKeyDown(QKeyEvent* k) override;
    void done(int r) override;  // FormClose: the current row is taken

private:
    pdv::core::TDados& dados_;
    std::vector<LinhaVendedor> linhas_;
};

class TfrmConsCliForNFe : public DialogoComTeclas {
public:
    TfrmConsCliForNFe(pdv::core::TDados& dados, QWidget* owner = nullptr);
    int iCodigo = 0;
    int Tag = 0;
    void Filtra();
    void RadioGroup1Click();
    void bbAlterarClick();
    void bbSairClick();
    QButtonGroup* RadioGroup1;
    QLineEdit* edtLoc;
    QTableWidget* DBGrid1;
    QPushButton *bbAlterar, *bbSair;

protected:
    bool FormKeyDown(QKeyEvent* k) override;

private:
    pdv::core::TDados& dados_;
    std::vector<LinhaPessoa> linhas_;
};

class TFrmBuscaPreco : public DialogoComTeclas {
public:
    TFrmBuscaPreco(pdv::core::TDados& dados, const QString& prefixoBalanca, QWidget* owner = nullptr);
    void EdtProdutoChange();
    void LimpaResultado();
    QLineEdit* EdtProduto;
    QLabel *lblCodigo, *LblPreco;

protected:
    bool FormKeyDown(QKeyEvent* k) override;

private:
    pdv::core::TDados& dados_;
    QString prefixo_;
};

class TfrmReimprimir : public DialogoComTeclas {
public:
    // imprime: prints the NFC-e record of this key (NFCE_MASTER.CODIGO).
    TfrmReimprimir(pdv::core::TDados& dados, std::function<void(int)> imprime, QWidget* owner = nullptr);
    void btnFiltrarClick();
    void btnPedidoClick();
    void BtnSairClick();
    QLineEdit *edtDataIni, *edtDataFim;
    QTableWidget* DBGrid1;
    QPushButton *btnFiltrar, *btnPedido;

protected:
    bool FormKeyDown(QKeyEvent* k) override;

private:
    pdv::core::TDados& dados_;
    std::function<void(int)> imprime_;
    std::vector<LinhaReimpressao> linhas_;
};

// The inactivity lock. Only the logged-in user or an active supervisor
// unlocks the screen: another operator's password would let him sell under
// the logged-in user's name. The dialog is accepted only on such a
// password: its result is the answer.
class TfrmLoginOperador : public DialogoComTeclas {
public:
    TfrmLoginOperador(pdv::core::TDados& dados, QWidget* owner = nullptr);
    void BitBtn1Click();
    void BitBtn2Click();
    // "Fechar" with the company's inactivity lock on: the program ends.
    bool encerraPrograma = false;
    bool fechou = false;  // "Fechar" was pressed
    pdv::core::TSWHDBLookupComboBox* cbUsuario;
    QLineEdit* Edit2;
    QPushButton *BitBtn1, *BitBtn2;

protected:
    bool FormKeyDown(QKeyEvent* k) override;

private:
    pdv::core::TDados& dados_;
};

class TfrmImportarPDV : public DialogoComTeclas {
public:
    // abre: opens the import form on a page (0 orders, 1 quotes, 2 service
    // orders, 4 pre-sales).
    TfrmImportarPDV(std::function<void(int)> abre, QWidget* owner = nullptr);
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void btnPreVendaClick();
    QPushButton *Button1, *Button2, *Button3, *btnPreVenda;

protected:
    bool FormKeyDown(QKeyEvent* k) override;

private:
    void importa(int pagina);
    std::function<void(int)> abre_;
};

class TFrmGrade : public DialogoComTeclas {
public:
    TFrmGrade(pdv::core::TDados& dados, int produto, QWidget* owner = nullptr);
    int idGrade = 0;
    void DBGrid1DblClick();
    QTableWidget* DBGrid1;

protected:
    bool FormKeyDown(QKeyEvent* k) override;

private:
    std::vector<LinhaGrade> linhas_;
};

class TfrmSerial : public DialogoComTeclas {
public:
    explicit TfrmSerial(QWidget* owner = nullptr);
    QLineEdit* edtSerial;
    QPushButton* btnSerial;

protected:
    bool FormKeyDown(QKeyEvent* k) override;
};

class TFrmRemoveProduto : public DialogoComTeclas {
public:
    TFrmRemoveProduto(TItensVenda& itens, QWidget* owner = nullptr);
    void RemoveItem();
    QLineEdit* EdtProduto;
    int removidos = 0;

protected:
    bool FormKeyDown(QKeyEvent* k) override;

private:
    TItensVenda& FQueryItem;
};

class Tfrmdesconhecido : public DialogoComTeclas {
public:
    explicit Tfrmdesconhecido(QWidget* owner = nullptr);
    Currency preco_atual;
    void FormShow();
    bool edtpercenExit();
    void btnConcluirClick();
    void btnFecharClick();
    QLabel* lblProduto;
    QLineEdit *edtpercen, *edtPreco;
    QPushButton *btnConcluir, *btnFechar;

protected:
    bool FormKeyDown(QKeyEvent* k) override;
    void done(int r) override;  // FormClose: refused until a button closes

private:
    bool fecha = false;
};

// The detailed search's rows, read from the database a page at a time as the
// grid scrolls to them: a keystroke reads only what the grid can show.
//
// A search for a text anywhere in the description takes its candidates from
// the in-memory index (the screen's, kept between openings, or one of its
// own) and reads their rows a page at a time.
class ModeloPesquisa : public QAbstractTableModel {
public:
    ModeloPesquisa(pdv::db::Connection& db, bool checaEstoqueFiscal, bool pesquisaPorParte, QObject* parent = nullptr,
                   IndicePesquisa* indice = nullptr);
    static constexpr int kPagina = 100;
    void filtra(const FiltrosPesquisa& f);
    const LinhaPesquisa* linha(int r) const;
    int rowCount(const QModelIndex& = {}) const override;
    int columnCount(const QModelIndex& = {}) const override { return 5; }
    QVariant data(const QModelIndex& i, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    bool canFetchMore(const QModelIndex& = {}) const override;
    void fetchMore(const QModelIndex& = {}) override;

private:
    pdv::db::Connection& db_;
    bool checa_, parte_;
    FiltrosPesquisa filtros_;
    std::vector<LinhaPesquisa> linhas_;
    bool fim_ = true;
    IndicePesquisa* indice_;
    std::unique_ptr<IndicePesquisa> proprio_;
    bool porIndice_ = false;
    std::vector<int> candidatos_;
    size_t cursor_ = 0;
    std::optional<std::vector<LinhaPesquisa>> paginaDoIndice();
};

class TfrmPesquisa : public DialogoComTeclas {
public:
    TfrmPesquisa(pdv::core::TDados& dados, bool checaEstoqueFiscal, bool pesquisaPorParte, QWidget* owner = nullptr,
                 IndicePesquisa* indice = nullptr);
    QString vDescricao;
    void Filtra();
    void btnFiltrarClick();
    void DBGridEh1DblClick();
    QLineEdit *edtCod, *edtDescricao, *edtReferencia, *edtAplicacao, *edtMarca, *edtBarra;
    QPushButton* btnFiltrar;
    QTableView* DBGridEh1;
    ModeloPesquisa* modelo;

protected:
    bool FormKeyDown(QKeyEvent* k) override;

private:
    pdv::core::TDados& dados_;
};

}  // namespace pdv::sale
