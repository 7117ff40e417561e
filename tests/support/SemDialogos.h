#pragma once
// A modal layer for a checkout run as a process of its own by a crash test:
// nobody is at its screen, so every message is answered Ok, every input is
// left empty and no form is shown.

#include "platform/ui/Modal.h"

#include <QString>
#include <optional>

namespace pdv::test {

class SemDialogos : public pdv::ui::ModalHandler {
public:
    pdv::ui::Answer message(pdv::ui::MsgKind, const QString&, const QString&, pdv::ui::Buttons, QWidget*) override
    {
        return pdv::ui::Answer::Ok;
    }
    std::optional<QString> input(const QString&, const QString&, const QString&, bool, QWidget*) override { return {}; }
    int exec(QDialog&) override { return 0; }
};

}  // namespace pdv::test
