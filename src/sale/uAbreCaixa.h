#pragma once
// "Abertura do Caixa": chooses a closed till account and the opening amount.
// F10 opens, Esc asks before leaving.
#include "platform/ui/Form.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace pdv::core {
class TDados;
}

namespace pdv::sale {

class TfrmAbreCaixa : public pdv::ui::Form {
public:
    explicit TfrmAbreCaixa(pdv::core::TDados& dados, QWidget* owner = nullptr);

    void btnAbrirClick();
    void btnCancelarClick();
    bool aberto = false;

    QComboBox* cbCaixa;
    QLineEdit* edtValor;
    QPushButton* btnAbrir;
    QPushButton* btnCancelar;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    pdv::core::TDados& dados_;
};

}  // namespace pdv::sale
