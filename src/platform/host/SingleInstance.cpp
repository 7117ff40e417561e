#include "platform/host/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pdv::host {

namespace {

// A folder only this user can change: owned by us, no write bit for group
// or others. Anything else may be a folder another local user made first
// to hold our lock (and keep the checkout from starting).
bool privateFolder(const QByteArray& path, struct stat& st)
{
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid()
        && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

}  // namespace

QString SingleInstance::defaultLockDir()
{
    // $XDG_RUNTIME_DIR is made by the login manager for this user alone
    // (0700, on a tmpfs); without it, the user's cache folder beside the
    // database engine's private root.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    struct stat st {};
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && privateFolder(QFile::encodeName(runtime), st))
        return runtime + QStringLiteral("/pdv");
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/pdv/locks");
}

QString SingleInstance::mutexName(const QString& executablePath, const QString& terminal)
{
    QString name = QStringLiteral("Mutex_") + QFileInfo(executablePath).fileName();
    if (!terminal.isEmpty()) name += u'@' + QString::fromLatin1(QUrl::toPercentEncoding(terminal));
    return name;
}

SingleInstance::SingleInstance(const QString& executableFileName, const QString& lockDir, const QString& terminal)
    : name_(mutexName(executableFileName, terminal)), dir_(lockDir.isEmpty() ? defaultLockDir() : lockDir)
{
}

QString SingleInstance::folderMutexName(const QString& executablePath)
{
    return QStringLiteral("Mutex_") + QFileInfo(executablePath).fileName() + u'#'
        + QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(executablePath).absolutePath()));
}

SingleInstance::SingleInstance(Nome, const QString& name, const QString& lockDir)
    : name_(name), dir_(lockDir.isEmpty() ? defaultLockDir() : lockDir)
{
}

SingleInstance SingleInstance::forFolder(const QString& executablePath, const QString& lockDir)
{
    return SingleInstance(Nome{}, folderMutexName(executablePath), lockDir);
}

SingleInstance::~SingleInstance()
{
    release();
}

bool SingleInstance::acquire()
{
    if (fd_ >= 0) return true;
    error_.clear();
    const QByteArray dir = QFile::encodeName(dir_);
    // The parents (~/.cache, ~/.cache/pdv) may be missing on a new account.
    const QString parent = QFileInfo(dir_).absolutePath();
    if (!QFileInfo(parent).isDir()) QDir().mkpath(parent);
    if (::mkdir(dir.constData(), 0700) != 0 && errno != EEXIST) {
        error_ = QStringLiteral("Não foi possível criar a pasta da trava de execução única \"%1\": %2.").arg(dir_, systemError());
        return false;
    }
    struct stat st {};
    if (!privateFolder(dir, st)) {
        error_ = QStringLiteral("A pasta da trava de execução única \"%1\" não é uma pasta só deste usuário "
                                "(pertence a outro usuário ou outros podem alterá-la); o sistema não usa uma trava "
                                "que outro usuário controla. Apague a pasta ou corrija o dono e as permissões (700).")
                     .arg(dir_);
        return false;
    }
    const QByteArray path = QFile::encodeName(dir_ + u'/' + name_);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error_ = QStringLiteral("Não foi possível abrir a trava de execução única \"%1/%2\": %3.").arg(dir_, name_, systemError());
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Another copy holds it: the caller says so; error() stays empty.
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void SingleInstance::release()
{
    if (fd_ < 0) return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

}  // namespace pdv::host
