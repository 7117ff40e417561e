#pragma once
// Base of the program's forms: a QDialog whose objectName is the form's
// component name, with the two habits most forms share: the Enter key moving
// to the next control as Tab does, and an activation handler that runs every
// time the window becomes the active one.

#include <QDialog>
#include <QLineEdit>
#include <functional>

class QAbstractButton;
class QEvent;
class QObject;

namespace pdv::ui {

class Form : public QDialog {
public:
    explicit Form(QWidget* parent = nullptr, const QString& componentName = {});

    // Enter/Return moves the focus to the next control; on a push button it
    // presses the button.
    void setEnterAsTab(bool on) { enterAsTab_ = on; }
    bool enterAsTab() const { return enterAsTab_; }
    // With Enter as Tab: Enter in `ultimo` (a password, the last thing
    // typed) presses `confirma` at once instead of moving to it first.
    void setEnterConfirma(QWidget* ultimo, QAbstractButton* confirma)
    {
        ultimo_ = ultimo;
        confirma_ = confirma;
    }

    // Runs the activation handler as the window system would when the form
    // becomes the active window (tests on the offscreen platform call it).
    void activate();

protected:
    virtual void FormActivate() {}
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    bool enterAsTab_ = false;
    QWidget* ultimo_ = nullptr;
    QAbstractButton* confirma_ = nullptr;
};

// Width a window needs for the window manager's bar to show its whole title
// ("Lançamento de Contas à Receber — PDV") beside the bar's icon and buttons.
int larguraDoTitulo(const QWidget& janela);

// Height of a capital "H" in the widget's font: the step of one more line
// of text in a box that grows with its message.
int alturaDaLetraH(const QWidget& w);

// Text typed in the box comes out in upper case, the cursor where it was.
void maiusculasAoDigitar(QLineEdit* e);

// Centres a window on the screen it is on (or the primary screen).
void centerOnScreen(QWidget& w);
// Centres a window on another one (the main form), or on the screen without it.
void centerOn(QWidget& w, const QWidget* over);

}  // namespace pdv::ui
