/*
 * Supplies the PIX forms' settings, file paths and clock: values come from an ini file, a folder
 * or an injected function when given, otherwise from built-in defaults.
 */
#include "pix/AmbientePix.h"

#include "platform/host/Host.h"
#include "platform/host/PdvIni.h"

#include <QDir>
#include <QElapsedTimer>

namespace pdv::pix {

std::int64_t RelogioPix::agora() const
{
    if (agoraMs) return agoraMs();
    // Started by the first call and shared by all instances, so only differences between readings
    // mean anything.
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
    const pdv::host::PdvIni ini(path);
    a.hostProvedor = ini.valor("Pix", "HostProvedor", a.hostProvedor);
    bool ok = false;
    const int tempo = ini.valor("Pix", "TempoProvedorMs").toInt(&ok);
    // Missing or non-numeric text leaves ok false; like zero or a negative, it keeps the default.
    if (ok && tempo > 0) a.tempoProvedorMs = tempo;
    a.emailPagador = ini.valor("Pix", "EmailPagador", a.emailPagador);
    a.certificadoBanco = ini.valor("Pix", "CertificadoBanco");
    a.chaveBanco = ini.valor("Pix", "ChaveBanco");
    return a;
}

}  // namespace pdv::pix
