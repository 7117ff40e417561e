#pragma once
// Supervisor release: a supervisor chooses his name and types his password
// to allow one guarded operation. The dialog is accepted only on a valid
// supervisor's password; Autorizar answers that.

#include "platform/ui/Form.h"

class QLineEdit;
class QPushButton;

namespace pdv::core {

class TDados;
class TSWHDBLookupComboBox;

class TFrmSupervisor : public pdv::ui::Form {
public:
    explicit TFrmSupervisor(TDados& dados, QWidget* owner = nullptr);

    // Creates the dialog and asks; true when a supervisor released.
    static bool Autorizar(TDados& dados, QWidget* owner = nullptr);

    void FormCreate();
    void BitBtn1Click();
    void BitBtn2Click();

    TSWHDBLookupComboBox* cbUsuario;
    QLineEdit* Edit2;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

private:
    TDados& dados_;
};

}  // namespace pdv::core
