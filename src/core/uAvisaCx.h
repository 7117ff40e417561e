#pragma once
// The program's large notice box: a title bar, a message and "Entendi".

#include "platform/ui/Form.h"

class QLabel;
class QPushButton;

namespace pdv::core {

class Tfrmavisa_cx : public pdv::ui::Form {
public:
    explicit Tfrmavisa_cx(QWidget* owner = nullptr);

    // Creates the box, sets both labels and shows it modally.
    static void Avisar(const QString& titulo, const QString& mensagem, QWidget* owner = nullptr);

    QLabel* lblTitulo;
    QLabel* lblMensagem;
    QPushButton* btnSim;
};

}  // namespace pdv::core
