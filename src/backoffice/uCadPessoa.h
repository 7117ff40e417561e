#pragma once
// TfrmCadPessoa: the people register ("Sistema ERP - Cadastro de Pessoas"):
// one row of PESSOA (customer, supplier, employee, card administrator...)
// edited in the main data module's person dataset (qryPessoas), with its
// contact log (PESSOA_CONTATO) and special sizes (TAM_ESPECIAL). Address
// data come from the CNPJ lookup, the CEP lookup and the tax authority's
// taxpayer registry; nothing is saved until the data an NF-e recipient needs
// are complete.
//
// The opener puts qryPessoas in insert (or edit) and shows the form
// modally; the person is stored when the form closes after a save.

#include "platform/ui/Form.h"

#include <QDate>
#include <QString>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace pdv::core {
class TDados;
class TDMRotinas;
}
namespace pdv::net {
class ConsultaCep;
}
#include "backoffice/ServicosRetaguarda.h"

namespace pdv::ui {
class GradeDataset;
}

namespace pdv::backoffice {

class TfrmCadPessoa : public pdv::ui::Form {
public:
    // servicos: the IE query and the history reports it offers.
    explicit TfrmCadPessoa(pdv::core::TDados& dados, QWidget* parent = nullptr, ServicosRetaguarda servicos = {});
    ~TfrmCadPessoa() override;

    QLineEdit *edtCodigo, *edtRazao, *edtFantasia, *edtCNPJ, *edtIE, *edtEndereco, *edtNumero, *edtComplemento,
        *edtBairro, *edtCEP, *edtFone1, *edtFone2, *edtCelular1, *edtCelular2, *edtWhatsapp, *edtEmail, *edtLimite;
    QComboBox *cbTipo, *cbIsento, *cbRegime, *cbCidade, *cbUF, *cbServidorCep;
    QCheckBox *chkCli, *chkFun, *chkForn, *chkAtivo, *chkCCF, *chkAdm, *chkParc, *chkAtendente, *chkTecnico,
        *chkGovernamental;
    QLabel* lblNascimento;
    QPushButton *btnSalvar, *btnCompras, *btnSair, *btnPesquisarCep, *btnPesquisarCnpj, *btnFoto, *btnLimparImagem;
    // Tab "Contatos": the person's contacts, newest first, a new one, and
    // the one chosen in the grid changed ("Gravar Contato").
    QTableView* gridContatos;
    QLineEdit *edtTituloContato, *edtRetornoContato;
    QPlainTextEdit* edtMotivoContato;
    QPushButton *btnIncluirContato, *btnGravarContato;
    // Tab "Especial": the special sizes ("Cadastrados", by size).
    QTableView* gridTamanhos;
    QComboBox *cbTamanho, *cbCorPref, *cbModeloPref;
    QLineEdit* edtObsTamanho;
    QPushButton *btnIncluirTamanho, *btnExcluirTamanho;
    // Tab "Adicionais": parents, birth (or opening) date, the employee's
    // data (shown for a private person only), notes, the way the person
    // pays ("Tipo de Recebimento") and the person's price table.
    QLineEdit *edtPai, *edtMae, *edtDtNasc, *edtSalario, *edtDtAdmissao, *edtDtDemissao;
    QComboBox *cbECivil, *cbSexo, *cbTipoRecebimento, *cbTabelaPreco;
    QPlainTextEdit* edtObs;
    QWidget* pnFuncionario;  // salary, admission, dismissal, marital status, sex
    // Tab "Autorizados": who may buy on the customer's account.
    QLineEdit *edtAutoriz1, *edtAutoriz2, *edtAutoriz3;
    // "Perguntar a IA do Lumbra": the stored answers on the tax regime and
    // on the contributor type shown.
    QPushButton *btnIARegime, *btnIAContribuinte;
    void btnIARegimeClick();
    void btnIAContribuinteClick();
    // Rereads both grids for the person of the row.
    void AtualizaGrades();

    // Handlers.
    void FormShow();
    // Runs the save checks in order; true when the person was stored.
    bool btnSalvarClick();
    void btnSairClick();
    void PesquisaCEP();
    void PesquisaCNPJ();
    void IEExit();
    void TipoExit();
    void FantasiaExit();
    void CidadeExit();
    void btnFotoClick();
    void btnLimparImagemClick();
    // A contact of the person (posts the person first when it is new).
    void IncluiContato(const QString& titulo, const QString& motivo, const QDate& retorno);
    // Title, reason and return date of one of the person's contacts; its
    // creation time, user and company stay. False when nothing was changed.
    bool AlteraContato(int codigo, const QString& titulo, const QString& motivo, const QDate& retorno);
    // The contact of a grid row into the fields; 0: none chosen.
    void ContatoEscolhido(int linha);
    int contatoAtual() const { return contatoAtual_; }
    // A special size of the person.
    void IncluiTamanho(const QString& tamanho, const QString& cor, const QString& modelo, const QString& obs);
    // Deletes a special size after the confirmation and the supervisor's release.
    void ExcluiTamanho(const QString& tamanho);

    // The postal-code service, set up from the settings (tests point it at a stand-in).
    pdv::net::ConsultaCep& cep() { return *cep_; }

    // Text of CPF/CNPJ with its mask when it has the length of one.
    static QString FormataDocumento(const QString& tipo, const QString& documento);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void paraTela();
    void daTela();
    void aviso(const QString& texto, QWidget* foco = nullptr);
    void carregarCidades();
    void carregarTabelasPreco();
    // Dates and salary of the tab "Adicionais" that cannot be read: the
    // message and the field, before anything is stored.
    bool adicionaisValidos();
    // The kind of person from a document of 11 (CPF) or 14 (CNPJ) digits,
    // when none is chosen.
    void deduzTipo();
    void postarPessoa();
    pdv::core::TDados& dados_;
    ServicosRetaguarda servicos_;
    std::unique_ptr<pdv::net::ConsultaCep> cep_;
    pdv::ui::GradeDataset *gContatos_ = nullptr, *gTamanhos_ = nullptr;
    bool fechando_ = false;
    int contatoAtual_ = 0;
    bool dataRetorno(QDate& retorno);
};

}  // namespace pdv::backoffice
