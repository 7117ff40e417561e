#include "platform/ui/Form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>

namespace pdv::ui {

namespace {
Form::ActivationHook& hook()
{
    static Form::ActivationHook h;
    return h;
}
}  // namespace

Form::Form(QWidget* parent, const QString& componentName) : QDialog(parent)
{
    if (!componentName.isEmpty()) setObjectName(componentName);
}

void Form::setActivationHook(ActivationHook h) { hook() = std::move(h); }

void Form::activate()
{
    if (hook()) hook()(*this);
    FormActivate();
}

bool Form::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate) activate();
    return QDialog::event(e);
}

void Form::showEvent(QShowEvent* e)
{
    // Children created after construction are covered too: filters are set
    // each time the form is shown (installing twice is harmless).
    if (enterAsTab_) {
        for (auto* w : findChildren<QWidget*>()) w->installEventFilter(this);
    }
    QDialog::showEvent(e);
}

bool Form::eventFilter(QObject* watched, QEvent* e)
{
    auto* w = qobject_cast<QWidget*>(watched);
    // Keys inside a pop-up of a child (a combo box's list) are the pop-up's:
    // Enter there picks the item.
    if (enterAsTab_ && e->type() == QEvent::KeyPress && w && w->window() == this) {
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
            (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (watched == ultimo_ && confirma_) {
                confirma_->click();
            } else if (auto* b = qobject_cast<QAbstractButton*>(watched)) {
                b->click();
            } else {
                focusNextChild();
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void centerOnScreen(QWidget& w)
{
    QScreen* s = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    QRect r = s->availableGeometry();
    QSize sz = w.frameGeometry().size();
    w.move(r.center().x() - sz.width() / 2, r.center().y() - sz.height() / 2);
}

void centerOn(QWidget& w, const QWidget* over)
{
    if (!over || !over->isVisible()) {
        centerOnScreen(w);
        return;
    }
    QRect r = over->frameGeometry();
    QSize sz = w.frameGeometry().size();
    w.move(r.center().x() - sz.width() / 2, r.center().y() - sz.height() / 2);
}

}  // namespace pdv::ui
