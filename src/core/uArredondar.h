#pragma once
// Rounded corners for windows and panels: the shape is cut from the size the
// widget has at the call and is not recomputed on a later resize.

class QWidget;

namespace pdv::core {

void ArredondarPanel(QWidget* panel, int corner);
void ArredondarForm(QWidget* form, int corner);

}  // namespace pdv::core
