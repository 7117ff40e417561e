#pragma once
// Transaction guard: rolls back unless committed.
//
//   Transaction tx(db);
//   ... statements ...
//   tx.commit();
//
// A guard opened while another is active on the same connection joins it:
// its commit() only marks its part done, and the outermost guard commits.
// An inner guard left without commit() (an exception went through it)
// dooms the outer one, whose commit() then rolls back and throws.
//
// Isolation: Qt's Firebird driver starts every transaction with the
// engine's default parameters (concurrency/snapshot, read-write, wait on
// lock conflicts). A statement that meets a row another terminal changed
// and has not committed waits for it; a unique key another terminal
// committed after our snapshot is still seen by the index check.

#include "platform/db/Database.h"

namespace pdv::db {

class Transaction {
public:
    explicit Transaction(Connection& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    void rollback();
    bool outermost() const { return outermost_; }

private:
    Connection& db_;
    bool outermost_ = false;
    bool done_ = false;
};

// Savepoint inside the current transaction: statements after it can be
// undone without losing the earlier ones. Rolling back to it also forgives
// the inner guards that failed after it was set.
class Savepoint {
public:
    Savepoint(Connection& db, const QString& name);
    void rollback();
    void release();

private:
    Connection& db_;
    QString name_;
    bool failedBefore_ = false;
};

}  // namespace pdv::db
