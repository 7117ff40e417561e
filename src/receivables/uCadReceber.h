#pragma once
// Entry and edit of a receivable by hand, with monthly copies of a new one.
#include "platform/ui/Form.h"
#include "receivables/Receber.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace pdv::receivables {

class TfrmCadReceber : public pdv::ui::Form {
public:
    // codigo 0: a new receivable.
    TfrmCadReceber(pdv::core::TDados& dados, int codigo, QWidget* owner = nullptr);

    // New entry (F2 of the browser); true when saved.
    static bool Novo(pdv::core::TDados& dados, QWidget* owner = nullptr);
    // Edit (F3): refused for a received one; the supervisor authorises
    // unless the user is one.
    static bool Alterar(pdv::core::TDados& dados, const LinhaReceber& conta, QWidget* owner = nullptr);

    void cxGravarClick();
    void cxSairClick();

    QLineEdit *edtCodigo, *edtEmissao, *edtDocumento, *edtHistorico, *edtValor, *edtVencimento, *edtEmpresa;
    QComboBox *cbCliente, *cbTipo;
    QSpinBox* edtRepetir;
    QPushButton *cxGravar, *cxSair;
    int codigo = 0;
    bool gravou = false;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    pdv::core::TDados& dados_;
};

}  // namespace pdv::receivables
