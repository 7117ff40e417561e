#pragma once
// A modal layer for a program nobody sits at: a checkout run as a process of
// its own by a crash test, or a benchmark. Every message gets the same answer
// (Ok unless told otherwise), every input is left empty and no form is shown.
// What it was asked stays countable, and may be echoed so that a run's output
// shows it.

#include "platform/ui/Modal.h"

#include <QString>
#include <cstdio>
#include <optional>
#include <stdexcept>

namespace pdv::test {

class SemDialogos : public pdv::ui::ModalHandler {
public:
    // Where a message's text is written as it comes.
    enum class Eco {
        Nenhum,
        Erro,   // "mensagem: <text>" on stderr
        Saida,  // "  (mensagem: <text>)" on stdout
    };

    // `resposta` empty: a message is a failure of the run (it raises).
    explicit SemDialogos(std::optional<pdv::ui::Answer> resposta = pdv::ui::Answer::Ok, Eco eco = Eco::Nenhum)
        : resposta_(resposta), eco_(eco)
    {
    }

    QString ultima;        // the text of the last message
    int mensagens = 0;     // messages answered
    int formularios = 0;   // forms that were not shown

    pdv::ui::Answer message(pdv::ui::MsgKind, const QString&, const QString& texto, pdv::ui::Buttons,
                            QWidget*) override
    {
        if (!resposta_) throw std::runtime_error("mensagem inesperada: " + texto.toStdString());
        ++mensagens;
        ultima = texto;
        if (eco_ == Eco::Erro) std::fprintf(stderr, "mensagem: %s\n", qPrintable(texto));
        if (eco_ == Eco::Saida) std::printf("  (mensagem: %s)\n", texto.toUtf8().constData());
        return *resposta_;
    }
    std::optional<QString> input(const QString&, const QString&, const QString&, bool, QWidget*) override { return {}; }
    int exec(QDialog&) override
    {
        ++formularios;
        return 0;
    }

private:
    std::optional<pdv::ui::Answer> resposta_;
    Eco eco_;
};

}  // namespace pdv::test
