#pragma once
// "Sangria / Retirada": one cash out (vTipo '1') or cash in (vTipo '2') of
// the open till. F10 saves, Esc leaves without writing.
#include "platform/ui/Form.h"
#include "sale/MovimentoCaixa.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pdv::core {
class TDados;
}

namespace pdv::sale {

class TFrmSuprimento_Sangria : public pdv::ui::Form {
public:
    // impressora: the start-up's receipt printer (null: one of this terminal's row).
    explicit TFrmSuprimento_Sangria(pdv::core::TDados& dados, QWidget* owner = nullptr,
                                    pdv::peripherals::TDMImpressao* impressora = nullptr);

    QString vTipo = QString::fromLatin1(kSangria);

    void FormShow();
    void btnGravarClick();
    void btnCancelarClick();

    // The movement saved (codigo 0 while none).
    MovimentoGravado gravado;

    QLineEdit* DBEditEh2;  // Histórico
    QLineEdit* DBEditEh1;  // Valor
    QComboBox* DBLookupCombobox1;
    QLabel* Label3;
    QComboBox* cbTipo;
    QPushButton* btnGravar;
    QPushButton* btnCancelar;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    pdv::core::TDados& dados_;
    pdv::peripherals::TDMImpressao* impressora_;
};

}  // namespace pdv::sale
