#include "platform/host/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <sys/stat.h>

namespace pdv::host {

bool makePrivateDir(const QString& path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    QString current;
    for (const QString& part : clean.split(u'/', Qt::SkipEmptyParts)) {
        current += u'/' + part;
        const QByteArray p = QFile::encodeName(current);
        if (::mkdir(p.constData(), 0700) == 0) continue;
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
        if (error) *error = f.errorString();
        f.cancelWriting();
        return false;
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
