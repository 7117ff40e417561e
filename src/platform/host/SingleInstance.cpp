#include "platform/host/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pdv::host {

QString SingleInstance::mutexName(const QString& executablePath)
{
    return QStringLiteral("Mutex_") + QFileInfo(executablePath).fileName();
}

SingleInstance::SingleInstance(const QString& executableFileName, const QString& lockDir)
    : name_(mutexName(executableFileName)), dir_(lockDir)
{
    if (dir_.isEmpty()) dir_ = QDir::tempPath() + QStringLiteral("/pdv-locks-") + QString::number(getuid());
}

SingleInstance::~SingleInstance()
{
    release();
}

bool SingleInstance::acquire()
{
    if (fd_ >= 0) return true;
    const QByteArray dir = QFile::encodeName(dir_);
    if (::mkdir(dir.constData(), 0700) != 0 && errno != EEXIST) return false;
    // A folder another user planted would let that user hold our lock.
    struct stat st {};
    if (::stat(dir.constData(), &st) != 0 || st.st_uid != getuid() || !S_ISDIR(st.st_mode)) return false;
    const QByteArray path = QFile::encodeName(dir_ + u'/' + name_);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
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
