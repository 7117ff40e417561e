#pragma once
// One running copy per executable name on this machine. The lock is named
// "Mutex_" followed by the executable's file name (without its folder), so
// the same program started from two folders is refused while a copy renamed
// to another file name may run beside it.
//
// Realised as an exclusive flock() on a file in a per-user lock folder: the
// system drops it when the process ends, also on a crash.

#include <QString>

namespace pdv::host {

class SingleInstance {
public:
    // lockDir empty: a folder under the system's temporary directory that
    // only this user owns.
    explicit SingleInstance(const QString& executableFileName, const QString& lockDir = {});
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False when another copy holds the lock or it cannot be created.
    bool acquire();
    bool held() const { return fd_ >= 0; }
    void release();

    const QString& name() const { return name_; }  // "Mutex_pdv"
    static QString mutexName(const QString& executablePath);

private:
    QString name_;
    QString dir_;
    int fd_ = -1;
};

}  // namespace pdv::host
