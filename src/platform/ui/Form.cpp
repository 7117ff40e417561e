#include "platform/ui/Form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>

namespace pdv::ui {

Form::Form(QWidget* parent, const QString& componentName) : QDialog(parent)
{
    if (!componentName.isEmpty()) setObjectName(componentName);
}

void Form::activate() { FormActivate(); }

bool Form::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate) activate();
    return QDialog::event(e);
}

namespace {
// Room the window manager's bar takes beside the title: its icon, its three
// buttons and their margins.
constexpr int kMolduraDoTitulo = 160;
}  // namespace

int alturaDaLetraH(const QWidget& w) { return QFontMetrics(w.font()).boundingRect(QChar(u'H')).height(); }

void maiusculasAoDigitar(QLineEdit* e)
{
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
        const QString up = t.toUpper();
        if (up == t) return;
        const int pos = e->cursorPosition();
        e->setText(up);
        e->setCursorPosition(pos);
    });
}

int larguraDoTitulo(const QWidget& janela)
{
    QString titulo = janela.windowTitle();
    const QString programa = QApplication::applicationDisplayName();
    if (!programa.isEmpty() && titulo != programa) titulo += QStringLiteral(" — ") + programa;
    QFont negrito = janela.font();
    negrito.setBold(true);
    return QFontMetrics(negrito).horizontalAdvance(titulo) + kMolduraDoTitulo;
}

void Form::showEvent(QShowEvent* e)
{
    // A form of a few fields would be narrower than its title, which the bar
    // then cuts ("Lançamento... eber — PDV"): it is kept as wide as the title
    // needs, within the screen.
    if (!(windowFlags() & Qt::FramelessWindowHint) && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
        const int precisa = std::min(larguraDoTitulo(*this), s ? s->availableGeometry().width() : 1024);
        if (width() < precisa) {
            setMinimumWidth(std::max(minimumWidth(), precisa));
            resize(precisa, height());
        }
    }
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
