#pragma once
// Opening picture of the program: shows the picture named in the CONFIG row
// for three seconds; a double click on it lets the shop choose another one
// unless customising is locked.

#include "platform/ui/Form.h"

class QLabel;
class QTimer;

namespace pdv::core {

class TDados;

class TfrmSplash : public pdv::ui::Form {
public:
    explicit TfrmSplash(TDados& dados, QWidget* owner = nullptr);

    void FormShow();
    void Timer1Timer();
    void Image1DblClick();

    QLabel* Image1;
    QTimer* Timer1;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void carregar(const QString& arquivo);
    TDados& dados_;
};

}  // namespace pdv::core
