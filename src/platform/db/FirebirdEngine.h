#pragma once
// The Firebird engine as this program uses it: always the system's client
// library (libfbclient from the system's library folders, never one from
// the working or executable folder), embedded in SuperClassic mode so that
// the checkout and the back office can open one database file side by side.
//
// Default Super mode locks a file to one process ("Database already opened
// with engine instance, incompatible with current"). SuperClassic lets
// several processes share it through the lock folder, so every cooperating
// process must use the same mode and the same FIREBIRD_LOCK folder. We point
// the client at a private root (FIREBIRD) with its own firebird.conf, and at a
// lock folder that this user owns (the default /tmp/firebird may belong to
// another user).

#include <QString>

namespace pdv::db {

struct EngineSetup {
    QString root;       // FIREBIRD
    QString lockDir;    // FIREBIRD_LOCK
};

// Prepares the private root (links to the system engine's plugins and
// messages, real copies of intl/libfbintl.so and intl/fbintl.conf, a
// firebird.conf with ServerMode = SuperClassic and a security database of
// the root's own, never the machine's) and sets FIREBIRD and
// FIREBIRD_LOCK for this process. Must run before the first attach; later
// calls return the first result. baseDir empty: $PDV_FIREBIRD_DIR, else
// ~/.cache/pdv/firebird. Throws std::runtime_error when the system engine is
// not installed or the folders cannot be made.
EngineSetup prepareEmbeddedEngine(const QString& baseDir = {});

// CREATE DATABASE through the client's C API (Qt's driver cannot create
// one). connection is a plain path (embedded) or "host/port:path".
// pageSize 8192, default character set UTF8. forcedWrites false suits test
// and template databases (much faster; a crash may lose the last commits).
// Throws DbError with the engine's message.
void createDatabase(const QString& connection, const QString& user, const QString& password,
                    bool forcedWrites = true);

}  // namespace pdv::db
