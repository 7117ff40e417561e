#pragma once
// Status window: a waiting text with animated dots, or a fixed text over a
// progress bar, shown while the program works.

#include "platform/ui/Form.h"

class QLabel;
class QProgressBar;
class QTimer;

namespace pdv::core {

class TfrmStatus : public pdv::ui::Form {
public:
    explicit TfrmStatus(QWidget* owner = nullptr);

    // Animated when AMaxProgress is 0; a bar from 0 to AMaxProgress otherwise.
    // A modal status window runs its modal loop until CloseStatus.
    void ShowStatus(const QString& AMessage, int AMaxProgress = 0, bool IsModal = false);
    void UpdateProgress(int AProgress);
    void UpdateMessage(const QString& AMessage, bool Animate);
    void CloseStatus();

    // One tick of the dots timer (once a second).
    void tmrLoadingTimer();

    QLabel* lblStatus;
    QProgressBar* ProgressBarStatus;
    QTimer* tmrLoading;

private:
    void Redraw();

    int FLoadingDots = 0;
    bool FIsModal = false;
    QString FBaseMessage;
    bool FAnimate = false;
};

}  // namespace pdv::core
