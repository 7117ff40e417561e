/*
 * Places a form's content in a scroll area and, the first time the form is shown, grows the window
 * towards the size of that content within the screen. paginaRolavel builds the structure and
 * returns the inner layout for the controls; rodape gives the outer layout, where widgets stay
 * fixed below the scrolling part. A helper object owned by the scroll area does the sizing and
 * scrolls to the control that gains focus.
 */
#include "platform/ui/Rolagem.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

namespace pdv::ui {

namespace {

// Room kept for a window manager's title bar when the window is sized to
// the screen.
constexpr int kBarraTitulo = 40;

// With 1080 pixels available from the top, this leaves 1040 starting at 40. The empty rectangle
// returned without a screen means "no limit" to cabeNaTela and "do not resize" to ajusta.
QRect areaUtil(const QWidget& janela)
{
    const QScreen* s = janela.screen() ? janela.screen() : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry().adjusted(0, kBarraTitulo, 0, 0) : QRect();
}

// Sizes the window to its page on the first show and keeps the focused
// control in view.
class Acompanha : public QObject {
public:
    Acompanha(QWidget& form, QScrollArea& area) : QObject(&area), form_(form), area_(area)
    {
        form.installEventFilter(this);
        // The signal covers the whole application, so focus outside this page is filtered out by
        // the ancestor test.
        QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* agora) {
            if (agora && area_.widget() && area_.widget()->isAncestorOf(agora)) area_.ensureWidgetVisible(agora, 8, 8);
        });
    }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == &form_ && e->type() == QEvent::Show && !ajustado_) {
            // Later shows leave the window at whatever size it has by then.
            ajustado_ = true;
            ajusta();
        }
        return false;
    }

private:
    void ajusta()
    {
        const QRect tela = areaUtil(form_);
        if (tela.isEmpty() || !area_.widget() || form_.isMaximized() || form_.isFullScreen()) return;
        // What the page lacks in the viewport, the window grows by, up to
        // the screen.
        const QSize falta = area_.widget()->sizeHint() - area_.viewport()->size();
        QSize novo = form_.size();
        if (falta.height() > 0) novo.rheight() += falta.height();
        // The scroll bar's width is added because the bar takes room from the viewport if the
        // height is still cut by the screen. A page 20 wider than the viewport grows the window by
        // 20 plus the bar.
        if (falta.width() > 0) novo.rwidth() += falta.width() + area_.verticalScrollBar()->sizeHint().width();
        // The window's side borders lie on the screen too.
        const QMargins moldura = form_.windowHandle() ? form_.windowHandle()->frameMargins() : QMargins();
        // The minimum size is applied last, so it wins even over the screen limit.
        novo = novo.boundedTo(tela.size() - QSize(moldura.left() + moldura.right(), 0)).expandedTo(form_.minimumSize());
        if (novo == form_.size()) return;
        const QPoint centro = form_.geometry().center();
        form_.resize(novo);
        QRect g(QPoint(0, 0), novo);
        g.moveCenter(centro);
        // Bottom and right are corrected before top and left, so a window larger than the area
        // keeps its top left corner in view.
        if (g.bottom() > tela.bottom()) g.moveBottom(tela.bottom());
        if (g.right() > tela.right()) g.moveRight(tela.right());
        if (g.top() < tela.top()) g.moveTop(tela.top());
        if (g.left() < tela.left()) g.moveLeft(tela.left());
        form_.move(g.topLeft());
    }

    QWidget& form_;
    QScrollArea& area_;
    bool ajustado_ = false;
};

}  // namespace

QVBoxLayout* paginaRolavel(QWidget& form)
{
    // The form must not have a layout yet, since Qt accepts only one per widget.
    auto* externo = new QVBoxLayout(&form);
    auto* area = new QScrollArea(&form);
    area->setObjectName(QStringLiteral("paginaRolavel"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* pagina = new QWidget(area);
    pagina->setObjectName(QStringLiteral("pagina"));
    auto* raiz = new QVBoxLayout(pagina);
    raiz->setContentsMargins(0, 0, 0, 0);
    area->setWidget(pagina);
    // The stretch gives spare height to the area, not to what is added below it.
    externo->addWidget(area, 1);
    new Acompanha(form, *area);
    return raiz;
}

// Null until the form has a vertical layout, so paginaRolavel comes first.
QVBoxLayout* rodape(QWidget& form) { return qobject_cast<QVBoxLayout*>(form.layout()); }

QSize cabeNaTela(const QWidget& janela, QSize tamanho)
{
    const QRect tela = areaUtil(janela);
    return tela.isEmpty() ? tamanho : tamanho.boundedTo(tela.size());
}

}  // namespace pdv::ui
