#pragma once
// "Cadastro de Cliente": a delivery client registered or corrected in one
// small dialog, with the address filled from the postal code. The caller
// opens it on a client code, in edit or insert.
#include "platform/ui/Form.h"

#include <QDate>
#include <QVariantMap>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace pdv::core {
class TDados;
}

namespace pdv::net {
class ConsultaCep;
}

namespace pdv::sale {

class TfrmCadPessoaRapido : public pdv::ui::Form {
public:
    TfrmCadPessoaRapido(pdv::core::TDados& dados, pdv::net::ConsultaCep* cep, QWidget* owner = nullptr);

    // The caller's opening: the client's row in edit, or a new one.
    void Abre(int codigo);
    void Insere();
    bool inserindo() const { return estado_ == Estado::Insere; }
    bool editando() const { return estado_ != Estado::Fechado; }

    void FormShow();
    void cxGravarClick();
    void cxSairClick();
    void btnCEPClick();
    void DBEdit22Exit();
    void qryPessoasNewRecord();
    int codigoGravado = 0;

    QLineEdit *DBEdit1, *DBEdit2, *DBEdit22, *DBEdit5, *DBEdit7, *DBEdit4, *DBEdit9, *DBEdit6, *DBEdit8, *DBEdit3;
    QComboBox *DBLookupComboboxEh1, *DBComboBoxEh1;
    QPushButton *btnCEP, *cxGravar, *cxSair;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    enum class Estado { Fechado, Edita, Insere };
    void carregaCidades();
    QVariantMap valores() const;
    pdv::core::TDados& dados_;
    pdv::net::ConsultaCep* cep_;
    Estado estado_ = Estado::Fechado;
    QVariantMap novos_;  // defaults of a new row not on the form
};

}  // namespace pdv::sale
