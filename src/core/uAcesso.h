#pragma once
// Login of the checkout: company, user and password; checks the checkout
// right and that this computer is a registered terminal, and fills the
// logged-in user and company of the main data module.

#include "platform/ui/Form.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QFrame;

namespace pdv::core {

class TDados;
class TSWHDBLookupComboBox;

class TfrmAcesso : public pdv::ui::Form {
public:
    explicit TfrmAcesso(TDados& dados, QWidget* owner = nullptr);

    // Shows the login modally; when it asked the program to end (cancelled,
    // no checkout right, terminal not registered) the data module's
    // termination is requested once the form has closed. True when the
    // operator may work.
    // A database without a company or without an active user (one left
    // half made by an interrupted preparation) gets no login: the operator
    // is told what is missing and the program ends.
    static bool ChamaLogin(TDados& dados, QWidget* owner = nullptr);
    // What the database lacks for a login, in Portuguese; empty when it has
    // a company and an active user.
    static QString FaltaParaLogin(TDados& dados);

    // The form may close (set by a finished login or by "Cancelar").
    bool fechar = false;
    // The program must end after the form closes.
    bool terminar = false;

    void FormCreate();
    void cxButtonConfirmaClick();
    void cxButtonCancelarClick();

    TSWHDBLookupComboBox* CbEmpresa;
    TSWHDBLookupComboBox* CbUsuario;
    QLineEdit* edtsenha;
    QPushButton* cxButtonConfirma;
    QPushButton* cxButtonCancelar;
    QFrame* pnl_principal;

    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void FormShow();
    void FormResize();
    TDados& dados_;
};

}  // namespace pdv::core
