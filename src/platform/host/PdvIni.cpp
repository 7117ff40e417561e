/*
 * Looks up settings in an ini file that the constructor loads once, so later edits to the file
 * need a new object to be seen.
 */
#include "platform/host/PdvIni.h"

#include <QDir>
#include <QFile>

#include "platform/host/Host.h"

namespace pdv::host {

PdvIni::PdvIni(const QString& arquivo)
    : arquivo_(arquivo.isEmpty() ? besideExecutable(QStringLiteral("Pdv.ini")) : arquivo)
{
    ini_.Carregar(QFile::encodeName(arquivo_).toStdString());
}

QString PdvIni::valor(const char* secao, const char* chave, const QString& padrao) const
{
    // A key that is present but empty gives an empty text, not `padrao`; pasta() treats both cases
    // alike.
    if (!ini_.ExisteChave(secao, chave)) return padrao;
    QString v = QString::fromStdString(ini_.Ler(secao, chave)).trimmed();
    // A value written in quotes (as Qt's settings write one with outer
    // blanks) is what stands between them.
    if (v.size() >= 2 && v.front() == u'"' && v.back() == u'"') v = v.mid(1, v.size() - 2).trimmed();
    return v;
}

bool PdvIni::tem(const char* secao, const char* chave) const { return ini_.ExisteChave(secao, chave); }

QString PdvIni::pasta(const char* secao, const char* chave, const QString& padrao) const
{
    QString p = valor(secao, chave);
    if (p.isEmpty()) p = padrao;
    const QDir exe(executableDir());
    // An absolute path is kept, while "../libs" with the executable in /opt/pdv becomes /opt/libs.
    return QDir::cleanPath(p.isEmpty() ? exe.absolutePath() : exe.absoluteFilePath(p));
}

}  // namespace pdv::host
