#pragma once
// Large confirmation dialog ("Confirmar" / "Cancelar") used by the sale
// screen and the back office; the answer is in bResposta.

#include "platform/ui/Form.h"


class QLabel;
class QPushButton;

namespace pdv::core {

class Tform_msg_confirmacao : public pdv::ui::Form {
public:
    explicit Tform_msg_confirmacao(QWidget* owner = nullptr);

    // Creates the dialog on owner, asks and returns bResposta.
    static bool Perguntar(QWidget* owner, const QString& pergunta, const QString& texto);

    bool bResposta = false;

    QLabel* lbl_titulo;
    QLabel* img_logo;
    QLabel* img_confirmacao;
    QLabel* lbl_pergunta;
    QLabel* lbl_texto;
    QPushButton* btn_confirma;
    QPushButton* btn_cancela;

protected:
    void showEvent(QShowEvent* e) override;
};

}  // namespace pdv::core
