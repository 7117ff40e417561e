/*
 * Sends message boxes, input boxes, file choosers and modal forms through one replaceable handler.
 * The free functions at the end call modal(), which picks the installed handler or, when there is
 * none, the one that opens real Qt dialogs. The installed handler is a plain global pointer that
 * is not owned here: whoever installs it keeps it alive and takes it out before it is destroyed.
 */
#include "platform/ui/Modal.h"

#include "platform/ui/Form.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace pdv::ui {

namespace {

// A short question makes a narrow box, whose bar would cut the title
// ("Confirma...o — PDV"): the box is kept as wide as its whole title needs.
void larguraParaOTitulo(QMessageBox& box)
{
    // The title must already be set, as it is what gets measured. The spacer goes in a new row
    // below the others, across all columns and with no height, so it only forces a minimum width.
    // A layout that is not a grid is left as it is.
    const int largura = larguraDoTitulo(box);
    // The box sizes itself to its layout when shown.
    if (auto* grade = qobject_cast<QGridLayout*>(box.layout()))
        grade->addItem(new QSpacerItem(largura, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grade->rowCount(), 0, 1,
                       grade->columnCount());
}

// Shows real Qt dialogs: the handler of the running program.
class QtModalHandler final : public ModalHandler {
public:
    Answer message(MsgKind kind, const QString& title, const QString& text, Buttons buttons,
                   QWidget* parent) override
    {
        // Without a parent given, the active window takes that place, which keeps the box above
        // the window in use.
        QMessageBox box(parent ? parent : QApplication::activeWindow());
        switch (kind) {
        case MsgKind::Information: box.setIcon(QMessageBox::Information); break;
        case MsgKind::Warning: box.setIcon(QMessageBox::Warning); break;
        case MsgKind::Error: box.setIcon(QMessageBox::Critical); break;
        case MsgKind::Confirmation: box.setIcon(QMessageBox::Question); break;
        }
        box.setWindowTitle(title.isEmpty() ? QApplication::applicationDisplayName() : title);
        box.setText(text);
        QMessageBox::StandardButtons std;
        switch (buttons) {
        case Buttons::Ok: std = QMessageBox::Ok; break;
        case Buttons::OkCancel: std = QMessageBox::Ok | QMessageBox::Cancel; break;
        case Buttons::YesNo: std = QMessageBox::Yes | QMessageBox::No; break;
        case Buttons::YesNoCancel: std = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
        }
        box.setStandardButtons(std);
        // button() returns null for a button the box does not have, hence the tests. Only the
        // caption changes; exec() still reports the standard code that the switch below relies on.
        if (auto* b = box.button(QMessageBox::Yes)) b->setText(QStringLiteral("Sim"));
        if (auto* b = box.button(QMessageBox::No)) b->setText(QStringLiteral("Não"));
        if (auto* b = box.button(QMessageBox::Cancel)) b->setText(QStringLiteral("Cancelar"));
        // Comes after the title is set and before exec(), which lays the box out.
        larguraParaOTitulo(box);
        // The default branch takes Cancel and any other result, so closing the box is never read
        // as a Yes.
        switch (box.exec()) {
        case QMessageBox::Ok: return Answer::Ok;
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        default:
            // Escape on a Yes/No box means "No".
            return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
        }
    }

    std::optional<QString> input(const QString& title, const QString& prompt, const QString& initial,
                                 bool password, QWidget* parent) override
    {
        QInputDialog dlg(parent ? parent : QApplication::activeWindow());
        dlg.setWindowTitle(title);
        dlg.setLabelText(prompt);
        dlg.setTextValue(initial);
        dlg.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
        dlg.setOkButtonText(QStringLiteral("OK"));
        dlg.setCancelButtonText(QStringLiteral("Cancelar"));
        // A short question's box shows its whole title too ("Parcelas", not
        // "Parcel..."). The box takes its layout's size: the text field holds
        // the width, less the box's margins.
        if (auto* campo = dlg.findChild<QLineEdit*>()) campo->setMinimumWidth(larguraDoTitulo(dlg) - 24);
        // Cancelling gives nullopt, while accepting an empty field gives an empty string; callers
        // can tell the two apart.
        if (dlg.exec() != QDialog::Accepted) return std::nullopt;
        return dlg.textValue();
    }

    int exec(QDialog& dialog) override { return dialog.exec(); }

    std::optional<QString> openFile(const QString& title, const QString& filter, QWidget* parent) override
    {
        const QString f = QFileDialog::getOpenFileName(parent ? parent : QApplication::activeWindow(), title, {}, filter);
        // Qt reports a cancelled choice as an empty name, turned here into nullopt as the
        // interface promises.
        if (f.isEmpty()) return std::nullopt;
        return f;
    }
};

QtModalHandler& qtHandler()
{
    // Built on first use and kept until the program ends, so the reference handed out by modal()
    // stays good between calls.
    static QtModalHandler h;
    return h;
}

// Null means that the real dialogs are in force.
ModalHandler* g_handler = nullptr;

}  // namespace

ModalHandler& modal() { return g_handler ? *g_handler : qtHandler(); }

// The earlier handler is not remembered. To nest handlers, read installedModalHandler() first and
// put that value back afterwards, as ScriptedModal does.
void setModalHandler(ModalHandler* handler) { g_handler = handler; }

// Unlike modal(), this may return null, so that saving and restoring it also brings back the
// default state.
ModalHandler* installedModalHandler() { return g_handler; }

// The title follows from the kind alone. The answer is dropped because the box offers only Ok.
void showMessage(const QString& text, MsgKind kind, QWidget* parent)
{
    QString title;
    switch (kind) {
    case MsgKind::Information: title = QStringLiteral("Informação"); break;
    case MsgKind::Warning: title = QStringLiteral("Aviso"); break;
    case MsgKind::Error: title = QStringLiteral("Erro"); break;
    case MsgKind::Confirmation: title = QStringLiteral("Confirmação"); break;
    }
    modal().message(kind, title, text, Buttons::Ok, parent);
}

void showError(const QString& text, QWidget* parent) { showMessage(text, MsgKind::Error, parent); }

// True only for an explicit Yes; No, Escape and any other answer a handler may give count as
// false.
bool confirm(const QString& text, QWidget* parent)
{
    return modal().message(MsgKind::Confirmation, QStringLiteral("Confirmação"), text, Buttons::YesNo,
                           parent) == Answer::Yes;
}

std::optional<QString> inputText(const QString& title, const QString& prompt, const QString& initial,
                                 bool password, QWidget* parent)
{
    return modal().input(title, prompt, initial, password, parent);
}

// Forms should be run through here rather than by their own exec(), otherwise an installed handler
// never sees them.
int execModal(QDialog& dialog) { return modal().exec(dialog); }

std::optional<QString> chooseFileToOpen(const QString& title, const QString& filter, QWidget* parent)
{
    return modal().openFile(title, filter, parent);
}

}  // namespace pdv::ui
