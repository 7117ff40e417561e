#include "core/SWHDBLookupComboBox.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPalette>
#include <QTimer>

namespace pdv::core {

namespace {
QColor corJanela() { return QApplication::palette().color(QPalette::Base); }
}  // namespace

TSWHDBLookupComboBox::TSWHDBLookupComboBox(QWidget* owner) : QComboBox(owner), fundo_(corJanela()) {}

void TSWHDBLookupComboBox::setLista(const std::vector<std::pair<QVariant, QString>>& rows)
{
    clear();
    for (const auto& [key, text] : rows) addItem(text, key);
}

QVariant TSWHDBLookupComboBox::keyValue() const { return currentIndex() < 0 ? QVariant() : currentData(); }

bool TSWHDBLookupComboBox::setKeyValue(const QVariant& key)
{
    int i = findData(key);
    setCurrentIndex(i);
    return i >= 0;
}

void TSWHDBLookupComboBox::focusInEvent(QFocusEvent* e)
{
    QComboBox::focusInEvent(e);
    pintar(MudarColor);
    if (abrirAoEntrar && (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason ||
                          e->reason() == Qt::OtherFocusReason))
        QTimer::singleShot(0, this, [this] {
            if (hasFocus() && isVisible() && count() > 0) showPopup();
        });
}

void TSWHDBLookupComboBox::focusOutEvent(QFocusEvent* e)
{
    QComboBox::focusOutEvent(e);
    // The list popping up takes the focus for a moment: keep the highlight.
    if (e->reason() == Qt::PopupFocusReason) return;
    pintar(corJanela());
}

void TSWHDBLookupComboBox::pintar(const QColor& c)
{
    fundo_ = c;
    // A style sheet of the application would win over the palette, so the
    // colour goes in the control's own sheet.
    setStyleSheet(QStringLiteral("QComboBox { background-color: %1; }").arg(c.name()));
}

}  // namespace pdv::core
