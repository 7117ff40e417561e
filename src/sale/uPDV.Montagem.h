#pragma once
// Widget builders of the sale screen and its restaurant and delivery tabs:
// every control gets its component name as the object name.

#include <QAbstractItemView>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QStringList>
#include <QTableWidget>
#include <QVBoxLayout>

namespace pdv::sale::montagem {

inline QLineEdit* campo(QWidget* pai, const char* nome, const QString& texto = {})
{
    auto* e = new QLineEdit(texto, pai);
    e->setObjectName(QString::fromLatin1(nome));
    return e;
}

// A group box never narrower than its title. The screen's style sheet draws
// the title 8 px in from the border with 3 px of padding, which the box's own
// minimum leaves out: on a narrow row the layout clipped the titles' last
// letters.
class CaixaTitulada : public QGroupBox {
public:
    using QGroupBox::QGroupBox;
    QSize minimumSizeHint() const override
    {
        const int titulo = fontMetrics().horizontalAdvance(title()) + 2 * (8 + 3) + 2;
        return QGroupBox::minimumSizeHint().expandedTo(QSize(titulo, 0));
    }
};

// A titled frame around one control.
inline QGroupBox* caixa(QWidget* pai, const char* nome, const QString& titulo, QWidget* dentro)
{
    auto* g = new CaixaTitulada(titulo, pai);
    g->setObjectName(QString::fromLatin1(nome));
    auto* l = new QVBoxLayout(g);
    l->setContentsMargins(6, 4, 6, 4);
    l->addWidget(dentro);
    return g;
}

// A read-only grid chosen by whole rows.
inline QTableWidget* grade(QWidget* pai, const char* nome, const QStringList& colunas)
{
    auto* t = new QTableWidget(0, int(colunas.size()), pai);
    t->setObjectName(QString::fromLatin1(nome));
    t->setHorizontalHeaderLabels(colunas);
    t->verticalHeader()->hide();
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setAlternatingRowColors(true);
    return t;
}

}  // namespace pdv::sale::montagem
