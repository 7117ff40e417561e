#pragma once
// TLog: a daily text log. Each call of Logar appends one line
// "#>_ hh:mm:ss|text" to "Log/dd _ MM _ yyyy_LOG.Txt" beside the executable
// (the folder is created when missing), so a day's lines stay in one file
// and a new day starts a new one. Never give it a password or a key.

#include <QDateTime>
#include <QString>
#include <functional>

namespace pdv::core {

class TLog {
public:
    using Relogio = std::function<QDateTime()>;
    // `pasta` empty: "Log" in the executable's folder; `relogio` empty: the
    // system clock.
    explicit TLog(QString pasta = {}, Relogio relogio = {});

    // Throws std::runtime_error with a Portuguese message when the folder
    // or the file cannot be created or written.
    void Logar(const QString& aLog);

    // The day's file name, "14 _ 12 _ 2026_LOG.Txt".
    static QString NomeArquivo(const QDate& dia);

private:
    QString pasta_;
    Relogio relogio_;
};

// The program's one log writer.
TLog& Log();

}  // namespace pdv::core
