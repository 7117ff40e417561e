#pragma once
// Lookup combo box (list of texts keyed by a code) that turns a highlight
// colour while it has the keyboard focus.

#include <QColor>
#include <QComboBox>
#include <QVariant>
#include <utility>
#include <vector>

namespace pdv::core {

class TSWHDBLookupComboBox : public QComboBox {
public:
    static inline const QColor kMudarColorPadrao{254, 244, 214};  // pale yellow

    explicit TSWHDBLookupComboBox(QWidget* owner = nullptr);

    // Background while the control has the focus.
    QColor MudarColor = kMudarColorPadrao;
    // The list drops down when the control is entered from the keyboard.
    bool abrirAoEntrar = false;

    // The list: key and shown text of each row, in order.
    void setLista(const std::vector<std::pair<QVariant, QString>>& rows);
    // Key of the chosen row; an invalid QVariant when none is chosen.
    QVariant keyValue() const;
    // Chooses the row with this key; false (and nothing chosen) when absent.
    bool setKeyValue(const QVariant& key);

    // The background colour in force.
    QColor corFundo() const { return fundo_; }

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void pintar(const QColor& c);
    QColor fundo_;
};

}  // namespace pdv::core
