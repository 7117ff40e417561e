/*
 * Drives a small status window that either animates dots after a text or shows a fixed text with a
 * progress bar. ShowStatus picks the mode and hands the text to UpdateMessage, which starts or
 * stops tmrLoading; the ticks and UpdateMessage both end in Redraw. FIsModal is kept from
 * ShowStatus so that CloseStatus can end the window the way it was opened.
 */
#include "core/uStatus.h"

#include "platform/ui/Modal.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace pdv::core {

TfrmStatus::TfrmStatus(QWidget* owner) : Form(owner, QStringLiteral("frmStatus"))
{
    setWindowTitle(QStringLiteral("Status"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(619, 49);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setAlignment(Qt::AlignCenter);
    lblStatus->setStyleSheet(QStringLiteral(
        "QLabel { background-color: black; color: white; border: 2px solid #3a3a3a; font-weight: bold; }"));
    ProgressBarStatus = new QProgressBar(this);
    ProgressBarStatus->setObjectName(QStringLiteral("ProgressBarStatus"));
    ProgressBarStatus->setFixedHeight(7);
    ProgressBarStatus->setTextVisible(false);
    ProgressBarStatus->setVisible(false);
    lay->addWidget(lblStatus, 1);
    lay->addWidget(ProgressBarStatus);

    tmrLoading = new QTimer(this);
    tmrLoading->setObjectName(QStringLiteral("tmrLoading"));
    tmrLoading->setInterval(1000);
    connect(tmrLoading, &QTimer::timeout, this, [this] { tmrLoadingTimer(); });
}

void TfrmStatus::ShowStatus(const QString& AMessage, int AMaxProgress, bool IsModal)
{
    FIsModal = IsModal;
    FLoadingDots = 0;
    ProgressBarStatus->setVisible(AMaxProgress > 0);
    if (AMaxProgress > 0) {
        ProgressBarStatus->setRange(0, AMaxProgress);
        ProgressBarStatus->setValue(0);
    }
    UpdateMessage(AMessage, AMaxProgress == 0);
    pdv::ui::centerOn(*this, parentWidget() ? parentWidget()->window() : nullptr);
    if (IsModal) {
        pdv::ui::execModal(*this);
    } else {
        show();
        // Lets the window appear before the caller goes on with work that may not return to the
        // event loop.
        QApplication::processEvents();
    }
}

void TfrmStatus::UpdateMessage(const QString& AMessage, bool Animate)
{
    FAnimate = Animate;
    // Dots already in the text are cut so that the animation does not add to them: "Aguarde..."
    // becomes "Aguarde" and then cycles through none to three dots.
    QString base = AMessage.trimmed();
    if (base.isEmpty()) base = QStringLiteral("Aguarde");
    while (base.endsWith(QLatin1Char('.'))) base.chop(1);
    FBaseMessage = base;
    if (FAnimate) {
        // Starting a running QTimer restarts its interval, so messages arriving faster than once a
        // second would hold the dots still.
        if (!tmrLoading->isActive()) tmrLoading->start();
    } else {
        tmrLoading->stop();
        FLoadingDots = 0;
    }
    Redraw();
}

void TfrmStatus::Redraw()
{
    lblStatus->setText(FAnimate ? FBaseMessage + QString(FLoadingDots, QLatin1Char('.')) : FBaseMessage);
}

void TfrmStatus::tmrLoadingTimer()
{
    if (!FAnimate) return;
    FLoadingDots = FLoadingDots + 1 > 3 ? 0 : FLoadingDots + 1;
    Redraw();
}

void TfrmStatus::UpdateProgress(int AProgress)
{
    if (!ProgressBarStatus->isHidden()) ProgressBarStatus->setValue(AProgress);
    // Paints at once, since a busy caller may not reach the event loop between two steps.
    repaint();
}

void TfrmStatus::CloseStatus()
{
    tmrLoading->stop();
    FAnimate = false;
    FLoadingDots = 0;
    if (FIsModal)
        done(QDialog::Accepted);
    else
        close();
}

}  // namespace pdv::core
