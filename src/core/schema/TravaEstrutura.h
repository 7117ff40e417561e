#pragma once
// The lock of the structure step. Terminals starting together on a database
// whose structure is behind would each run the same definitions and trip
// over one another's (two ALTER TABLE ... ADD of one column: a duplicate row
// of the catalogue). Whoever changes the structure holds this lock until its
// definitions are committed; another that needs it waits for it, then reads
// the structure again (as a rule finding nothing left to do).
//
// The lock is the one row of TRAVA_ESTRUTURA, updated by a transaction of a
// connection of its own (same database, same login) and rolled back to
// release it. The table and its row are made at the first need; two
// programs making them at once both go on.

#include "platform/db/Database.h"

#include <memory>

namespace pdv::db {
class Transaction;
}

namespace pdv::core::schema {

class TravaEstrutura {
public:
    // Waits while another connection holds the lock. Throws DbError when the
    // table cannot be made or the row not updated (a login without the
    // right to change the structure).
    explicit TravaEstrutura(pdv::db::Connection& db);
    ~TravaEstrutura();
    TravaEstrutura(const TravaEstrutura&) = delete;
    TravaEstrutura& operator=(const TravaEstrutura&) = delete;

private:
    pdv::db::Connection conexao_;
    std::unique_ptr<pdv::db::Transaction> tx_;
};

}  // namespace pdv::core::schema
