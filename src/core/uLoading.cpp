/*
 * Shows a small wait window that stays on top while long work runs. The three free functions share
 * one window through shared(): ExibirLoading creates or reuses it, AtualizarLoading changes its
 * text and FecharLoading destroys it. The work usually occupies the interface thread, so texts are
 * repainted at once instead of waiting for the event loop. The spinner runs on a timer and
 * therefore advances only when events are processed.
 */
#include "core/uLoading.h"

#include "platform/ui/Form.h"

#include <QApplication>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace pdv::core {

namespace {

// Rotating-sector activity indicator: twelve sectors, the lit one moving
// every 50 ms.
class SectorSpinner : public QWidget {
public:
    explicit SectorSpinner(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(36, 36);
        // The timer is a child of the spinner, so it ends with it.
        auto* t = new QTimer(this);
        t->setInterval(50);
        QObject::connect(t, &QTimer::timeout, this, [this] {
            step_ = (step_ + 1) % kSectors;
            update();
        });
        t->start();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The origin moves to the centre so that each sector is the same rectangle, merely
        // rotated.
        p.translate(width() / 2.0, height() / 2.0);
        for (int i = 0; i < kSectors; ++i) {
            // Steps since sector i was lit; adding kSectors keeps the remainder from going
            // negative. With step_ 3, sector 3 has age 0 and alpha 255, sector 2 has age 1 and
            // alpha 239, and sector 4 has age 11 and alpha 72, the faintest.
            int age = (step_ - i + kSectors) % kSectors;
            QColor c(60, 90, 130);
            c.setAlpha(255 - age * 200 / kSectors);
            p.save();
            p.rotate(i * 360.0 / kSectors);
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawRoundedRect(QRectF(-2, -16, 4, 8), 2, 2);
            p.restore();
        }
    }

private:
    static constexpr int kSectors = 12;
    int step_ = 0;
};

QPointer<TFrmLoading>& shared()
{
    // QPointer becomes null by itself if the window is destroyed elsewhere, so the next
    // ExibirLoading builds a new one.
    static QPointer<TFrmLoading> p;
    return p;
}

}  // namespace

TFrmLoading::TFrmLoading(QWidget* AOwner)
    : QWidget(AOwner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FrmLoading"));
    setFixedSize(250, 80);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("background-color: white;"));

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    FPanel = new QFrame(this);
    FPanel->setFrameShape(QFrame::NoFrame);
    FPanel->setStyleSheet(QStringLiteral("QFrame { background-color: rgb(245,245,245); }"));
    auto* shadow = new QGraphicsDropShadowEffect(FPanel);
    shadow->setBlurRadius(12);
    shadow->setOffset(2, 2);
    FPanel->setGraphicsEffect(shadow);
    outer->addWidget(FPanel);

    auto* lay = new QHBoxLayout(FPanel);
    lay->setContentsMargins(10, 10, 10, 10);
    FIndicator = new SectorSpinner(FPanel);
    FLabel = new QLabel(QStringLiteral("Aguarde..."), FPanel);
    FLabel->setAlignment(Qt::AlignCenter);
    FLabel->setWordWrap(true);
    QFont f(QStringLiteral("Segoe UI"), 10);
    f.setBold(true);
    FLabel->setFont(f);
    FLabel->setStyleSheet(QStringLiteral("background: transparent;"));
    lay->addWidget(FIndicator);
    lay->addWidget(FLabel, 1);

    // The position is worked out only at creation; a reused window does not follow a change of
    // active window.
    pdv::ui::centerOn(*this, QApplication::activeWindow());
}

void TFrmLoading::AtualizarMensagem(const QString& Msg)
{
    FLabel->setText(Msg);
    FLabel->repaint();
}

void ExibirLoading(const QString& Msg)
{
    auto& s = shared();
    // A second call while the window exists only replaces its text; calls are not counted, so one
    // FecharLoading is enough.
    if (!s) s = new TFrmLoading(nullptr);
    s->AtualizarMensagem(Msg);
    s->show();
    s->repaint();
}

void AtualizarLoading(const QString& Msg)
{
    auto& s = shared();
    if (!s) return;
    s->AtualizarMensagem(Msg);
    // Lets the spinner move, but also delivers pending input and timers, so other handlers can run
    // inside this call. `s` is not touched afterwards, as one of them may close the window.
    QApplication::processEvents();
}

void FecharLoading()
{
    auto& s = shared();
    if (!s) return;
    TFrmLoading* w = s;
    // Cleared before the window goes, so loadingAtual() already returns nullptr while it is
    // closing.
    s = nullptr;
    w->close();
    delete w;
}

TFrmLoading* loadingAtual() { return shared(); }

}  // namespace pdv::core
