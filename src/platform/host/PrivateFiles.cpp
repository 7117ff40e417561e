/*
 * Creates folders and writes files with owner-only modes, in three ways: replacement through
 * QSaveFile, replacement through system calls with flushes to disk, and appending in place. Both
 * replacing ways fill a temporary file first and rename it over the target last, so a reader of
 * the target never meets a half-written file. Failures come back as false, with a text where the
 * caller gave a place for it.
 */
#include "platform/host/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pdv::host {

bool makePrivateDir(const QString& path)
{
    // Made absolute and cleaned first, so that no "." or ".." part reaches mkdir() below.
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    QString current;
    for (const QString& part : clean.split(u'/', Qt::SkipEmptyParts)) {
        current += u'/' + part;
        const QByteArray p = QFile::encodeName(current);
        if (::mkdir(p.constData(), 0700) == 0) continue;
        // EEXIST is also what a plain file of that name gives, which is why the finished path is
        // checked to be a folder at the end.
        if (errno != EEXIST) return false;
    }
    struct stat st {};
    return ::stat(QFile::encodeName(clean).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool openPrivate(QSaveFile& file)
{
    if (!file.open(QIODevice::WriteOnly)) return false;
    // Applied to the temporary file before any byte is written, and kept by
    // the rename over the target.
    if (!file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    return true;
}

bool writePrivateFile(const QString& path, const QByteArray& data, QString* error)
{
    QSaveFile f(path);
    if (!openPrivate(f) || f.write(data) != data.size() || !f.commit()) {
        // The text is fetched before cancelWriting(), while it still describes the step that
        // failed.
        if (error) *error = f.errorString();
        f.cancelWriting();
        return false;
    }
    return true;
}

bool appendPrivateFile(const QString& path, const QByteArray& data)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    // The mode given to open() counts only for a file it creates, so an existing one is changed
    // here, before new data goes in.
    bool ok = ::fchmod(fd, 0600) == 0;
    qsizetype feito = 0;
    while (ok && feito < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + feito, size_t(data.size() - feito));
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing counts as a failure; otherwise the loop could spin without
        // end.
        if (n <= 0) ok = false;
        else feito += n;
    }
    ::close(fd);
    return ok;
}

bool writePrivateFileDurable(const QString& path, const QByteArray& data, QString* error)
{
    const QByteArray alvo = QFile::encodeName(path);
    const QByteArray pasta = QFile::encodeName(QFileInfo(path).absolutePath());
    // Builds its message from errno, so a caller that cleans up first must put the failed step's
    // errno back before calling it.
    auto falha = [&](const char* passo) {
        if (error) *error = QStringLiteral("%1: %2").arg(QString::fromUtf8(passo), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    };
    QByteArray tmp;
    int fd = -1;
    // O_EXCL refuses a name already in use, such as a leftover from an earlier process with the
    // same id. Process 4321 tries ".tmp4321_0", then ".tmp4321_1" and so on; an error other than
    // EEXIST ends the search at once.
    for (int n = 0; n < 100 && fd < 0; ++n) {
        tmp = alvo + ".tmp" + QByteArray::number(::getpid()) + "_" + QByteArray::number(n);
        fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) return falha("open");
    }
    if (fd < 0) return falha("open");
    const char* p = data.constData();
    qsizetype falta = data.size();
    while (falta > 0) {
        const ssize_t w = ::write(fd, p, size_t(falta));
        if (w < 0) {
            if (errno == EINTR) continue;
            // close() and unlink() may overwrite errno, so it is kept across them.
            const int e = errno;
            ::close(fd);
            ::unlink(tmp.constData());
            errno = e;
            return falha("write");
        }
        p += w;
        falta -= w;
    }
    if (::fsync(fd) != 0) {
        const int e = errno;
        ::close(fd);
        ::unlink(tmp.constData());
        errno = e;
        return falha("fsync");
    }
    ::close(fd);
    if (::rename(tmp.constData(), alvo.constData()) != 0) {
        const int e = errno;
        ::unlink(tmp.constData());
        errno = e;
        return falha("rename");
    }
    const int dfd = ::open(pasta.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        const int r = ::fsync(dfd);
        ::close(dfd);
        if (r != 0) return falha("fsync");
    }
    return true;
}

bool readableByOthers(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
    return (st.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

}  // namespace pdv::host
