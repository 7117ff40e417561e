#pragma once
// "Abertura do Caixa": chooses a closed till account and the opening amount.
// F10 opens (when the opener asked for an opening), Esc asks before leaving.
#include "platform/ui/Form.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace pdv::core {
class TDados;
}

namespace pdv::sale {

// What the opener wants of F10: the till opened, or the dialog shown with
// the button doing nothing.
enum class ModoAbertura { Abre, SemAbertura };

class TfrmAbreCaixa : public pdv::ui::Form {
public:
    TfrmAbreCaixa(pdv::core::TDados& dados, ModoAbertura modo, QWidget* owner = nullptr);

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
    ModoAbertura modo_;
};

}  // namespace pdv::sale
