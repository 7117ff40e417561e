/*
 * Appends timestamped lines to one text file per day. Logar takes the time from the clock, makes
 * sure the folder exists, derives the file name from the date, and opens, writes and closes the
 * file within the same call. Failures become exceptions, so a caller that must go on has to catch
 * them.
 */
#include "core/uLog.h"

#include "platform/host/Host.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

namespace pdv::core {

TLog::TLog(QString pasta, Relogio relogio) : pasta_(std::move(pasta)), relogio_(std::move(relogio))
{
    if (pasta_.isEmpty()) pasta_ = pdv::host::besideExecutable(QStringLiteral("Log"));
    if (!relogio_) relogio_ = [] { return QDateTime::currentDateTime(); };
}

QString TLog::NomeArquivo(const QDate& dia)
{
    // Text inside the single quotes is literal; only dd, MM and yyyy are replaced.
    return dia.toString(QStringLiteral("dd' _ 'MM' _ 'yyyy")) + QStringLiteral("_LOG.Txt");
}

void TLog::Logar(const QString& aLog)
{
    // One reading serves both the file name and the line, so an entry at midnight cannot carry one
    // day's time in another day's file.
    const QDateTime agora = relogio_();
    if (!QDir().mkpath(pasta_))
        throw std::runtime_error(("Não foi possível criar a pasta de log " + pasta_ + ".").toStdString());
    const QString caminho = QDir(pasta_).filePath(NomeArquivo(agora.date()));
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        throw std::runtime_error(("Não foi possível abrir o arquivo de log " + caminho + ": " + f.errorString()).toStdString());
    const QByteArray linha =
        (QStringLiteral("#>_ ") + agora.time().toString(QStringLiteral("hh:mm:ss")) + u'|' + aLog + u'\n').toUtf8();
    // The flush brings out write errors that buffering would hide; a short write also counts as
    // failure.
    const bool ok = f.write(linha) == linha.size() && f.flush();
    // Taken before close(), which can reset the error text.
    const QString erro = f.errorString();
    f.close();
    if (!ok) throw std::runtime_error(("Não foi possível gravar o arquivo de log " + caminho + ": " + erro).toStdString());
}

TLog& Log()
{
    static TLog log;
    return log;
}

}  // namespace pdv::core
