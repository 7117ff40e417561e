#pragma once
// Files the program writes that carry a customer's or the shop's data
// (receipts and slips in PDF, the database location with its password) are
// readable only by the user who runs the checkout: files 0600, and the
// folders the program creates for them 0700. A folder that already exists
// (a shared folder the shop configured, the executable's folder) keeps its
// mode.

#include <QByteArray>
#include <QString>

class QSaveFile;

namespace pdv::host {

// Creates `path` and its missing parents, each new one 0700. True when the
// folder exists afterwards.
bool makePrivateDir(const QString& path);

// Opens `file` for writing with the mode 0600 on the file it will replace
// the target with. False (with file.errorString()) when it cannot be opened.
bool openPrivate(QSaveFile& file);

// Writes `data` to `path` (0600, through a temporary file renamed over the
// target, so a failure keeps an earlier file). False with `error` set.
bool writePrivateFile(const QString& path, const QByteArray& data, QString* error = nullptr);

// As writePrivateFile, and durable once it returns true: the temporary file
// is flushed to disk before the rename and the folder after it, so a power
// loss leaves either the earlier file or the new one whole, never a part.
bool writePrivateFileDurable(const QString& path, const QByteArray& data, QString* error = nullptr);

// Appends `data` to the log `path`, created 0600 (an older file is made
// 0600 too). A link planted under the name is not followed. False when the
// file cannot be opened or written.
bool appendPrivateFile(const QString& path, const QByteArray& data);

// The file exists and its mode lets the group or other users read it.
bool readableByOthers(const QString& path);

}  // namespace pdv::host
