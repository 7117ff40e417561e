#include "core/uArredondar.h"

#include <QPainterPath>
#include <QPolygon>
#include <QRegion>
#include <QWidget>

namespace pdv::core {

namespace {
void arredondar(QWidget* w, int corner)
{
    if (!w) return;
    // Rounded rectangle from (0, 0) to (width + 1, height + 1) whose corner
    // ellipse is corner x corner pixels.
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, w->width() + 1, w->height() + 1), corner / 2.0, corner / 2.0);
    w->setMask(QRegion(path.toFillPolygon().toPolygon()));
    w->update();
}
}  // namespace

void ArredondarPanel(QWidget* panel, int corner) { arredondar(panel, corner); }
void ArredondarForm(QWidget* form, int corner) { arredondar(form, corner); }

}  // namespace pdv::core
