#include "core/PastasTerminal.h"

#include <QDir>
#include <QSettings>

#include "platform/host/Host.h"

namespace pdv::core {

QString pastaDoPdvIni(const QString& secao, const QString& chave, const QString& ini)
{
    QSettings s(ini.isEmpty() ? pdv::host::besideExecutable(QStringLiteral("Pdv.ini")) : ini, QSettings::IniFormat);
    const QString pasta = s.value(secao + u'/' + chave).toString().trimmed();
    const QDir exe(pdv::host::executableDir());
    return QDir::cleanPath(pasta.isEmpty() ? exe.absolutePath() : exe.absoluteFilePath(pasta));
}

QString arquivoNaPasta(const QString& pasta, const QString& valorDoBanco)
{
    QString nome = valorDoBanco.trimmed();
    // Rows written on Windows terminals use backslashes.
    const qsizetype barra = std::max(nome.lastIndexOf(u'/'), nome.lastIndexOf(u'\\'));
    if (barra >= 0) nome = nome.mid(barra + 1);
    if (nome.isEmpty() || nome == QLatin1String(".") || nome == QLatin1String("..") || nome.contains(QChar(0)))
        return {};
    return pasta + u'/' + nome;
}

QString bibliotecaSatDoTerminal(const QString& valorDoBanco, const QString& ini)
{
    return arquivoNaPasta(pastaDoPdvIni(QStringLiteral("SAT"), QStringLiteral("PastaDLL"), ini), valorDoBanco);
}

QString logTefDoTerminal(const QString& valorDoBanco, const QString& ini)
{
    return arquivoNaPasta(pastaDoPdvIni(QStringLiteral("TEF"), QStringLiteral("PastaLog"), ini), valorDoBanco);
}

}  // namespace pdv::core
