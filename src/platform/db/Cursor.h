#pragma once
// One statement run on a Connection through the Firebird client library,
// its rows read by position.
//
// The statement is prepared once per connection and kept (see Database.h);
// values are always bound: `:name` markers take them from the map; a list
// binds the markers (`?` or named) in order. Inside the connection's transaction the
// statement runs there; outside one a SELECT runs in the connection's
// read-only transaction and anything else in a read-write transaction of its
// own, committed when the cursor is done.
//
// Values come as Qt's Firebird driver gives them (NUMERIC with a scale as a
// double, CHAR with the padding the engine sends, BLOBs as bytes, typed
// nulls), so every caller sees what it saw before.

#include "platform/db/Database.h"

#include <QSqlRecord>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <vector>

namespace pdv::db {

class Cursor {
public:
    // Prepares (or takes the kept statement), binds, runs it and reads the
    // first row; throws DbError.
    Cursor(Connection& db, const QString& sql, const QVariantMap& params = {});
    Cursor(Connection& db, const QString& sql, const QVariantList& positional);
    // The text goes to the engine as it stands, with no markers (DDL, whose
    // procedure bodies use ":name" for their own variables).
    struct SemMarcadores {};
    Cursor(Connection& db, const QString& sql, SemMarcadores);
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // Moves to the next row (the first on the first call); false past the end.
    bool next();
    int columns() const;
    // The current row's value (invalid before the first next() and past the end).
    QVariant value(int column) const;
    // Names, scales (as precision()) and types of the columns, without values.
    const QSqlRecord& record() const;
    // INSERT / UPDATE / DELETE: rows changed; SELECT: -1.
    int rowsAffected() const { return rowsAffected_; }
    // Ends the cursor now (returns the statement, commits its own transaction).
    void close();

    struct Estado;

private:
    void run(Connection& db, const QString& sql, const QVariantMap* named, const QVariantList* positional,
             bool marcadores = true);
    std::unique_ptr<Estado> e_;
    int rowsAffected_ = -1;
};

}  // namespace pdv::db
