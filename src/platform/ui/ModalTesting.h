#pragma once
// Test side of the modal layer: answers every message, confirmation, input
// and modal form from a queue written by the test, and records what was
// asked. Nothing is shown and no nested event loop runs, so a headless test
// can never hang on a dialog. A question the test did not expect (or one
// that does not match what was expected) fails the test and gets a negative
// answer; expectations left unanswered fail it when the ScriptedModal goes.
//
// Only test binaries include this header (it reports through GoogleTest).

#include "platform/ui/Modal.h"

#include <QApplication>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace pdv::ui {

class ScriptedModal final : public ModalHandler {
public:
    enum class Type { Message, Input, Form, File };

    struct Asked {
        Type type;
        MsgKind kind = MsgKind::Information;
        QString title;
        QString text;  // message text, input prompt or the form's objectName
        Buttons buttons = Buttons::Ok;
        bool password = false;
    };

    // Runs instead of exec(); the dialog is shown (so its show handlers run)
    // before the callback, which may fill fields, click buttons or call
    // accept()/reject(). Whatever is still open afterwards is closed as
    // rejected; the dialog's result() is the answer.
    using FormScript = std::function<void(QDialog&)>;

    // Stands in for the handler in force until it goes (scripts nest: an
    // inner ScriptedModal answers while it lives, then the outer one again).
    ScriptedModal() : previous_(installedModalHandler()) { setModalHandler(this); }
    ~ScriptedModal() override
    {
        setModalHandler(previous_);
        for (const auto& e : queue_)
            ADD_FAILURE() << "expected dialog never asked: " << describe(e).toStdString();
    }
    ScriptedModal(const ScriptedModal&) = delete;
    ScriptedModal& operator=(const ScriptedModal&) = delete;

    // A message box; `contains` (when not empty) must be part of its text.
    ScriptedModal& expectMessage(const QString& contains = {}, Answer answer = Answer::Ok)
    {
        queue_.push_back({Type::Message, contains, answer, std::nullopt, {}});
        return *this;
    }
    // A Yes/No confirmation answered Yes (true) or No.
    ScriptedModal& expectConfirm(bool yes, const QString& contains = {})
    {
        return expectMessage(contains, yes ? Answer::Yes : Answer::No);
    }
    // An input box; nullopt answers as Cancel.
    ScriptedModal& expectInput(std::optional<QString> value, const QString& promptContains = {})
    {
        queue_.push_back({Type::Input, promptContains, Answer::Ok, std::move(value), {}});
        return *this;
    }
    // A file dialog answered with a path, or nullopt for Cancel.
    ScriptedModal& expectFile(std::optional<QString> path, const QString& titleContains = {})
    {
        queue_.push_back({Type::File, titleContains, Answer::Ok, std::move(path), {}});
        return *this;
    }
    // A modal form; `objectName` (when not empty) must be the form's name.
    ScriptedModal& expectForm(FormScript script, const QString& objectName = {})
    {
        queue_.push_back({Type::Form, objectName, Answer::Ok, std::nullopt, std::move(script)});
        return *this;
    }

    const std::vector<Asked>& asked() const { return asked_; }
    // Texts of the message boxes asked so far, in order.
    QStringList messages() const
    {
        QStringList out;
        for (const auto& a : asked_)
            if (a.type == Type::Message) out << a.text;
        return out;
    }
    std::size_t pending() const { return queue_.size(); }

    Answer message(MsgKind kind, const QString& title, const QString& text, Buttons buttons,
                   QWidget*) override
    {
        asked_.push_back({Type::Message, kind, title, text, buttons, false});
        auto e = next(Type::Message, text);
        if (!e) return buttons == Buttons::Ok ? Answer::Ok : (buttons == Buttons::YesNo ? Answer::No : Answer::Cancel);
        return e->answer;
    }

    std::optional<QString> input(const QString& title, const QString& prompt, const QString& initial,
                                 bool password, QWidget*) override
    {
        asked_.push_back({Type::Input, MsgKind::Information, title, prompt, Buttons::OkCancel, password});
        auto e = next(Type::Input, prompt);
        if (!e) return std::nullopt;
        return e->value;
    }

    std::optional<QString> openFile(const QString& title, const QString& filter, QWidget*) override
    {
        asked_.push_back({Type::File, MsgKind::Information, title, filter, Buttons::OkCancel, false});
        auto e = next(Type::File, title);
        if (!e) return std::nullopt;
        return e->value;
    }

    int exec(QDialog& dialog) override
    {
        asked_.push_back({Type::Form, MsgKind::Information, dialog.windowTitle(), dialog.objectName(),
                          Buttons::Ok, false});
        auto e = next(Type::Form, dialog.objectName(), /*exactName=*/true);
        dialog.setResult(QDialog::Rejected);
        if (!e) return QDialog::Rejected;
        dialog.show();
        QApplication::processEvents();
        if (e->script) e->script(dialog);
        if (dialog.isVisible()) {
            dialog.hide();
            if (dialog.result() != QDialog::Accepted) dialog.setResult(QDialog::Rejected);
        }
        return dialog.result();
    }

private:
    struct Expect {
        Type type;
        QString match;
        Answer answer;
        std::optional<QString> value;
        FormScript script;
    };

    static QString typeName(Type t)
    {
        switch (t) {
        case Type::Message: return QStringLiteral("message");
        case Type::Input: return QStringLiteral("input");
        case Type::Form: return QStringLiteral("form");
        case Type::File: return QStringLiteral("file");
        }
        return {};
    }
    static QString describe(const Expect& e) { return typeName(e.type) + " \"" + e.match + "\""; }

    std::optional<Expect> next(Type type, const QString& text, bool exactName = false)
    {
        if (queue_.empty()) {
            ADD_FAILURE() << "unexpected " << typeName(type).toStdString() << ": \"" << text.toStdString()
                          << "\"";
            return std::nullopt;
        }
        Expect e = std::move(queue_.front());
        queue_.pop_front();
        bool ok = e.type == type &&
                  (e.match.isEmpty() || (exactName ? text == e.match : text.contains(e.match)));
        if (!ok) {
            ADD_FAILURE() << "asked " << typeName(type).toStdString() << " \"" << text.toStdString()
                          << "\" but expected " << describe(e).toStdString();
            return std::nullopt;
        }
        return e;
    }

    ModalHandler* previous_;
    std::deque<Expect> queue_;
    std::vector<Asked> asked_;
};

}  // namespace pdv::ui
