#pragma once
// Supervisor release: a supervisor chooses his name and types his password
// to allow one guarded operation. The caller sets Dados->vAutorizar to
// false, shows the dialog modally and reads vAutorizar afterwards.

#include "platform/ui/Form.h"

class QLineEdit;
class QPushButton;

namespace pdv::core {

class TDados;
class TSWHDBLookupComboBox;

class TFrmSupervisor : public pdv::ui::Form {
public:
    explicit TFrmSupervisor(TDados& dados, QWidget* owner = nullptr);

    // Creates the dialog, asks and returns vAutorizar.
    static bool Autorizar(TDados& dados, QWidget* owner = nullptr);

    void FormCreate();
    void BitBtn1Click();
    void BitBtn2Click();

    TSWHDBLookupComboBox* cbUsuario;
    QLineEdit* Edit2;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

protected:
    void FormActivate() override;

private:
    TDados& dados_;
};

}  // namespace pdv::core
