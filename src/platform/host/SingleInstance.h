#pragma once
// One running copy per executable name on this machine. The lock is named
// "Mutex_" followed by the executable's file name (without its folder), so
// the same program started from two folders is refused while a copy renamed
// to another file name may run beside it.
//
// A machine may run several terminals, each started with PDV_TERMINAL from
// a folder with its own "Banco.ini": a terminal other than the machine's own
// takes a lock of its own name, "Mutex_pdv@LOJA_02", so that two copies of
// one terminal are still refused while different terminals run side by side.
// The lock of the executable's folder (forFolder) keeps to one copy per
// folder whatever terminal it runs as: the folder's "Banco.ini" is one
// terminal's login, and an embedded database opens in one process only.
//
// Realised as an exclusive flock() on a file in a per-user lock folder: the
// system drops it when the process ends, also on a crash. The folder is
// $XDG_RUNTIME_DIR/pdv, or ~/.cache/pdv/locks without it, never a shared
// temporary folder where another local user could create it first.

#include <QString>

namespace pdv::host {

class SingleInstance {
public:
    // lockDir empty: defaultLockDir(). terminal empty: the machine's own.
    explicit SingleInstance(const QString& executableFileName, const QString& lockDir = {}, const QString& terminal = {});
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
    // "Mutex_pdv", or "Mutex_pdv@<terminal>" with the terminal's name
    // percent-encoded (it becomes a file name).
    static QString mutexName(const QString& executablePath, const QString& terminal = {});
    // "Mutex_pdv#" and the executable's folder, percent-encoded.
    static QString folderMutexName(const QString& executablePath);
    static SingleInstance forFolder(const QString& executablePath, const QString& lockDir = {});
    static QString defaultLockDir();
    const QString& lockDir() const { return dir_; }

private:
    struct Nome {};
    SingleInstance(Nome, const QString& name, const QString& lockDir);
    QString name_;
    QString dir_;
    QString error_;
    int fd_ = -1;
};

}  // namespace pdv::host
