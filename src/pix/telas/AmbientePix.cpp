/*
 * Supplies the PIX windows with a clock, file locations and settings. A clock or folder set in the
 * struct takes precedence; without one, a process timer and the executable's folder serve.
 */
#include "pix/telas/AmbientePix.h"

#include "platform/host/Host.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSettings>

namespace pdv::pix {

std::int64_t RelogioPix::agora() const
{
    if (agoraMs) return agoraMs();
    // The timer starts on the first call that gets here and is shared by every RelogioPix, so its
    // milliseconds only mean something as differences.
    static QElapsedTimer relogio = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return relogio.elapsed();
}

QString AmbientePix::arquivo(const QString& nome) const
{
    if (pasta.isEmpty()) return pdv::host::besideExecutable(nome);
    return QDir(pasta).filePath(nome);
}

AmbientePix lerAmbientePix(const QString& path)
{
    AmbientePix a;
    QSettings ini(path.isEmpty() ? pdv::host::besideExecutable(QStringLiteral("Pdv.ini")) : path,
                  QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Pix"));
    a.hostProvedor = ini.value(QStringLiteral("HostProvedor"), a.hostProvedor).toString().trimmed();
    bool ok = false;
    const int tempo = ini.value(QStringLiteral("TempoProvedorMs")).toInt(&ok);
    // A missing, non-numeric, zero or negative time keeps the struct's default.
    if (ok && tempo > 0) a.tempoProvedorMs = tempo;
    a.emailPagador = ini.value(QStringLiteral("EmailPagador"), a.emailPagador).toString().trimmed();
    a.certificadoBanco = ini.value(QStringLiteral("CertificadoBanco")).toString();
    a.chaveBanco = ini.value(QStringLiteral("ChaveBanco")).toString();
    ini.endGroup();
    return a;
}

}  // namespace pdv::pix
