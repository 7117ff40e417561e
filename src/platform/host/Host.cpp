/*
 * Answers questions about the machine and the running program through Qt, and turns off memory
 * dumps through Linux calls. The adapter functions ask for a new list on each call, so a cable
 * plugged in later is noticed, and they skip loopback and adapters that are down. The path
 * functions build on one another, from the executable's path to its folder to a file in it.
 */
#include "platform/host/Host.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QSysInfo>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace pdv::host {

QString machineName()
{
    QString name = QSysInfo::machineHostName();
    // Drop the domain part a Linux host name may carry.
    const qsizetype dot = name.indexOf(u'.');
    // "caixa1.loja.lan" becomes "caixa1"; a dot at position 0 is left alone, since cutting there
    // would empty the name.
    if (dot > 0) name.truncate(dot);
    return name.left(15);
}

QString computerName()
{
    // A machine that runs more than one terminal (a counter and the
    // restaurant tables, say) starts each with the name of its row.
    const QString name = qEnvironmentVariable("PDV_TERMINAL").trimmed();
    // The value is trimmed first, so one made of blanks counts as unset and the host name is used.
    if (!name.isEmpty()) return name.left(15);
    return machineName();
}

QString macAddress()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& nic : interfaces) {
        const auto flags = nic.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)) continue;
        if (flags & QNetworkInterface::IsLoopBack) continue;
        QString hw = nic.hardwareAddress();
        if (hw.isEmpty() || hw == QLatin1String("00:00:00:00:00:00")) continue;
        return hw.replace(u':', u'-').toUpper();
    }
    throw std::runtime_error("Nenhuma conexão ativa encontrada!");
}

QString localIp()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& nic : interfaces) {
        const auto flags = nic.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)) continue;
        if (flags & QNetworkInterface::IsLoopBack) continue;
        for (const QNetworkAddressEntry& e : nic.addressEntries()) {
            const QHostAddress ip = e.ip();
            // IPv6 addresses are passed over, and the search goes on to the next adapter when this
            // one has no IPv4 address.
            if (ip.protocol() == QAbstractSocket::IPv4Protocol && !ip.isLoopback()) return ip.toString().trimmed();
        }
    }
    return {};
}

// Judged from adapter flags alone: nothing is sent, so true means a link is up, not that a remote
// host answers.
bool isConnectedToInternet()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& nic : interfaces) {
        const auto flags = nic.flags();
        if ((flags & QNetworkInterface::IsUp) && (flags & QNetworkInterface::IsRunning)
            && !(flags & QNetworkInterface::IsLoopBack))
            return true;
    }
    return false;
}

QString executablePath()
{
    // Qt knows the path only once the application object exists; before that, the kernel's link to
    // the running program is resolved instead.
    if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString executableDir()
{
    QString dir = QFileInfo(executablePath()).absolutePath();
    if (!dir.endsWith(u'/')) dir += u'/';
    return dir;
}

QString besideExecutable(const QString& fileName)
{
    return executableDir() + fileName;
}

bool disableCoreDumps()
{
    const rlimit none{0, 0};
    // The hard limit is zero as well, so an unprivileged process cannot raise it again later.
    const bool noCore = ::setrlimit(RLIMIT_CORE, &none) == 0;
    // Not dumpable also covers a core handler that ignores RLIMIT_CORE
    // (a pipe in /proc/sys/kernel/core_pattern) and ptrace by the same user.
    const bool notDumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return noCore && notDumpable;
}

}  // namespace pdv::host
