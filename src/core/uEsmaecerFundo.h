#pragma once
// Dimmed full-screen background shown behind modal work.

#include "platform/ui/Form.h"

namespace pdv::core {

class Tform_esmaecer_fundo : public pdv::ui::Form {
public:
    explicit Tform_esmaecer_fundo(QWidget* owner = nullptr);
    // Shows it maximised over the screen without taking the keyboard.
    void Exibir();
};

}  // namespace pdv::core
