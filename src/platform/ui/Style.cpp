/*
 * Turns a style name into a Qt style sheet held as a constant and installs it on the whole
 * application. applyVisualStyle asks styleSheet for the text and takes an empty answer to mean an
 * unknown name, which it reports through showError. No state is kept here: the outcome lives in
 * the application object, so a QApplication must exist before a style is applied.
 */
#include "platform/ui/Style.h"

#include "platform/ui/Modal.h"

#include <QApplication>

namespace pdv::ui {

namespace {

// Slate grey surfaces, light text fields and steel-blue highlights; flat
// controls with thin borders, close to the classic desktop look operators
// know from the back office.
const char* kSlateClassico = R"QSS(
QWidget {
    background-color: #e6e8eb;
    color: #1f2933;
    font-family: "DejaVu Sans", "Segoe UI", sans-serif;
    font-size: 10pt;
}
QDialog, QMainWindow { background-color: #dfe2e6; }
QLabel { background: transparent; }
QLineEdit, QComboBox, QSpinBox, QDoubleSpinBox, QDateEdit, QTextEdit, QPlainTextEdit {
    background-color: #ffffff;
    border: 1px solid #8a96a3;
    border-radius: 2px;
    padding: 3px 5px;
    selection-background-color: #4a6c8f;
    selection-color: #ffffff;
}
QLineEdit:focus, QComboBox:focus, QSpinBox:focus, QDoubleSpinBox:focus, QDateEdit:focus,
QTextEdit:focus, QPlainTextEdit:focus {
    border: 1px solid #3b5b7d;
}
QLineEdit:disabled, QComboBox:disabled { background-color: #eef0f2; color: #8a96a3; }
QComboBox QAbstractItemView {
    background-color: #ffffff;
    selection-background-color: #4a6c8f;
    selection-color: #ffffff;
}
QPushButton {
    background-color: #5b6f84;
    color: #ffffff;
    border: 1px solid #3f4f60;
    border-radius: 3px;
    padding: 6px 14px;
    min-height: 18px;
}
QPushButton:hover { background-color: #6a8098; }
QPushButton:pressed { background-color: #3f4f60; }
QPushButton:focus { border: 1px solid #1c2a38; }
QPushButton:default { border: 2px solid #2f4a66; }
QPushButton:disabled { background-color: #b5bec8; color: #eef0f2; border-color: #a0aab5; }
QGroupBox { border: 1px solid #a9b3bd; border-radius: 3px; margin-top: 10px; padding-top: 6px; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }
QTabWidget::pane { border: 1px solid #a9b3bd; }
QTabBar::tab { background: #cfd5db; padding: 6px 14px; border: 1px solid #a9b3bd; }
QTabBar::tab:selected { background: #e6e8eb; }
QHeaderView::section { background-color: #5b6f84; color: #ffffff; padding: 4px; border: 0; }
QTableView, QTreeView, QListView {
    background-color: #ffffff;
    alternate-background-color: #f2f4f6;
    gridline-color: #c9d0d7;
    selection-background-color: #4a6c8f;
    selection-color: #ffffff;
}
QProgressBar { border: 1px solid #8a96a3; background: #ffffff; text-align: center; }
QProgressBar::chunk { background-color: #4a6c8f; }
QToolTip { background-color: #fffbe6; color: #1f2933; border: 1px solid #8a96a3; }
)QSS";

}  // namespace

// Each name listed must also be matched, letter for letter, in styleSheet; one listed only here
// would be offered and then reported as not found.
QStringList availableStyles() { return {QStringLiteral("Slate Classico")}; }

QString styleSheet(const QString& name)
{
    // The comparison is exact and case-sensitive: "slate classico" or a trailing space yields the
    // empty result.
    if (name == QLatin1String("Slate Classico")) return QString::fromUtf8(kSlateClassico);
    return {};
}

bool applyVisualStyle(const QString& name)
{
    QString css = styleSheet(name);
    // Tested before the application is touched, so an unknown name keeps whatever look is in
    // force.
    if (css.isEmpty()) {
        showError(QStringLiteral("Estilo visual \"%1\" não encontrado.").arg(name));
        return false;
    }
    // Fusion is drawn by Qt itself on each platform, so the parts of a control the sheet leaves
    // alone do not vary with the desktop theme.
    qApp->setStyle(QStringLiteral("Fusion"));
    qApp->setStyleSheet(css);
    return true;
}

}  // namespace pdv::ui
