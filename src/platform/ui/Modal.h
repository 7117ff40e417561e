#pragma once
// The one modal layer of the program. Every message box, confirmation, input
// box and modal form goes through here, so that tests answer them without a
// window and nothing ever blocks a headless run.
//
// In the program the default handler shows real Qt dialogs. Tests install a
// ScriptedModal (see ModalTesting.h) that answers from a queue and records
// what was asked.

#include <QString>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace pdv::ui {

enum class MsgKind { Information, Warning, Error, Confirmation };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

class ModalHandler {
public:
    virtual ~ModalHandler() = default;
    virtual Answer message(MsgKind kind, const QString& title, const QString& text, Buttons buttons,
                           QWidget* parent) = 0;
    // nullopt when the operator cancels.
    virtual std::optional<QString> input(const QString& title, const QString& prompt,
                                         const QString& initial, bool password, QWidget* parent) = 0;
    // Runs a modal form; returns QDialog::Accepted or QDialog::Rejected.
    virtual int exec(QDialog& dialog) = 0;
    // A file chosen to open (filter as in "Imagens (*.png *.jpg)"); nullopt
    // when the operator cancels.
    virtual std::optional<QString> openFile(const QString& title, const QString& filter, QWidget* parent)
    {
        return std::nullopt;
    }
};

// The handler in force (never null: a real-dialog handler by default).
ModalHandler& modal();
// Installs a handler (tests); nullptr restores the real-dialog handler.
void setModalHandler(ModalHandler* handler);
// The handler installed by setModalHandler, or nullptr for the real dialogs.
ModalHandler* installedModalHandler();

// Shorthands used across the program.
void showMessage(const QString& text, MsgKind kind = MsgKind::Information, QWidget* parent = nullptr);
void showError(const QString& text, QWidget* parent = nullptr);
// Yes/No question titled "Confirmação"; true on Yes.
bool confirm(const QString& text, QWidget* parent = nullptr);
std::optional<QString> inputText(const QString& title, const QString& prompt,
                                 const QString& initial = {}, bool password = false,
                                 QWidget* parent = nullptr);
int execModal(QDialog& dialog);
std::optional<QString> chooseFileToOpen(const QString& title, const QString& filter, QWidget* parent = nullptr);

}  // namespace pdv::ui
