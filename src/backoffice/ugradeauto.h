#pragma once
// Tfrmgradeauto: the variant generator ("Gera Grade Automatico"). Creates in
// one step a variant for every size number of a range of the product open in
// the product register, each with the same colour and opening stock: rows of
// PRODUTO_GRADE ("Agrupado") or separate products copied from the open one
// ("Individual", each with its internal barcode). Every variant's opening
// stock is recorded as a stock adjustment.
//
// The whole generation is one transaction: a row that fails (a barcode
// already in use, a code that does not fit its barcode) leaves nothing.

#include "platform/ui/Form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace pdv::core {
class TDados;
}

namespace pdv::backoffice {

class TFrmCadProduto;

class Tfrmgradeauto : public pdv::ui::Form {
public:
    Tfrmgradeauto(pdv::core::TDados& dados, TFrmCadProduto& produto, QWidget* parent = nullptr);

    QSpinBox *JvSpinEdit1, *JvSpinEdit2, *JvSpinEdit3;
    QLineEdit* Edit1;
    QComboBox *RadioGroup1, *RadioGroup2;  // "SIM"/"NAO"; "Agrupado"/"Individual"
    QCheckBox* RadioButton1;               // ask the size per item
    QLabel* lproduto;
    QPushButton *btnGerar, *btnSair;

    // "Gerar Grade"; true when the variants were written.
    bool btnGerarClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    pdv::core::TDados& dados_;
    TFrmCadProduto& produto_;
};

}  // namespace pdv::backoffice
