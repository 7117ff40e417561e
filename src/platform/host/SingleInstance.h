#pragma once
// One running copy per executable name on this machine. The lock is named
// "Mutex_" followed by the executable's file name (without its folder), so
// the same program started from two folders is refused while a copy renamed
// to another file name may run beside it.
//
// Realised as an exclusive flock() on a file in a per-user lock folder: the
// system drops it when the process ends, also on a crash. The folder is
// $XDG_RUNTIME_DIR/pdv, or ~/.cache/pdv/locks without it, never a shared
// temporary folder where another local user could create it first.

#include <QString>

namespace pdv::host {

class SingleInstance {
public:
    // lockDir empty: defaultLockDir().
    explicit SingleInstance(const QString& executableFileName, const QString& lockDir = {});
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False when another copy holds the lock (error() empty) or the lock
    // cannot be taken (error() says why, in Portuguese).
    bool acquire();
    const QString& error() const { return error_; }
    bool held() const { return fd_ >= 0; }
    void release();

    const QString& name() const { return name_; }  // "Mutex_pdv"
    static QString mutexName(const QString& executablePath);
    static QString defaultLockDir();
    const QString& lockDir() const { return dir_; }

private:
    QString name_;
    QString dir_;
    QString error_;
    int fd_ = -1;
};

}  // namespace pdv::host
