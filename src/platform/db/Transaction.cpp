/*
 * Implements nested transactions and savepoints on a Connection's single native transaction. The
 * outermost Transaction starts and ends it, while inner ones just move txDepth_ and, on rollback,
 * set txFailed_ so that the outer commit is refused. Actions queued with afterCommit run once the
 * outermost commit succeeds and are dropped otherwise.
 */
#include "platform/db/Transaction.h"

#include "platform/db/ConexaoNativa.h"
#include "platform/db/Cursor.h"

namespace pdv::db {

void Connection::afterCommit(std::function<void()> action)
{
    if (txDepth_ == 0) {
        action();
        return;
    }
    afterCommit_.push_back(std::move(action));
}

Transaction::Transaction(Connection& db) : db_(db)
{
    if (db_.txDepth_ == 0) {
        // No parameter block: the engine's defaults (concurrency/snapshot,
        // read-write, wait on lock conflicts), as Qt's driver started them.
        Connection::Nativo& n = *db_.n_;
        ISC_STATUS_ARRAY st{};
        if (!n.db) throw DbError(QStringLiteral("Não foi possível iniciar a transação: o banco de dados não está conectado."));
        // At depth zero no Transaction owns this handle, so a leftover one is rolled back before a
        // new start.
        if (n.tr) {
            ISC_STATUS_ARRAY s2{};
            isc_rollback_transaction(s2, &n.tr);
            n.tr = 0;
        }
        if (isc_start_transaction(st, &n.tr, 1, &n.db, 0, nullptr)) {
            n.tr = 0;
            try {
                fb::falha(st, "Could not start transaction", {});
            } catch (const DbError& e) {
                throw DbError(QStringLiteral("Não foi possível iniciar a transação: ") + e.message(), e.nativeCode());
            }
        }
        outermost_ = true;
        db_.txFailed_ = false;
    }
    // Counted last, so a constructor that throws leaves the depth unchanged; its destructor will
    // not run to lower it.
    ++db_.txDepth_;
}

Transaction::~Transaction()
{
    if (!done_) {
        try {
            rollback();
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    if (done_) return;
    // Set before anything can throw, so the destructor does not lower the depth a second time.
    done_ = true;
    --db_.txDepth_;
    if (!outermost_) return;
    if (db_.txFailed_) {
        db_.n_->desfazer();
        db_.txFailed_ = false;
        db_.afterCommit_.clear();
        throw DbError(QStringLiteral("A transação foi desfeita porque uma das suas etapas falhou."));
    }
    try {
        db_.n_->confirmar();
    } catch (const DbError&) {
        db_.n_->desfazer();
        db_.afterCommit_.clear();
        throw;
    }
    // Moved out first because an action may open its own Transaction and queue more, which must
    // not alter the list being walked.
    auto actions = std::move(db_.afterCommit_);
    db_.afterCommit_.clear();
    for (auto& a : actions) {
        try {
            a();
        } catch (...) {
            // The rows are committed; a follow-up that fails cannot undo them.
        }
    }
}

void Transaction::rollback()
{
    if (done_) return;
    done_ = true;
    --db_.txDepth_;
    if (!outermost_) {
        // The inner work cannot be undone alone. At depth 2 this leaves depth 1 with the flag set,
        // and the outer commit then undoes everything and throws.
        db_.txFailed_ = true;
        return;
    }
    db_.txFailed_ = false;
    db_.afterCommit_.clear();
    db_.n_->desfazer();
}

Savepoint::Savepoint(Connection& db, const QString& name) : db_(db), name_(name), failedBefore_(db.txFailed_)
{
    Cursor c(db_, QStringLiteral("SAVEPOINT ") + name_);
}

void Savepoint::rollback()
{
    Cursor c(db_, QStringLiteral("ROLLBACK TO SAVEPOINT ") + name_);
    // Inner rollbacks since the savepoint are undone with it, so their failure mark goes too; an
    // earlier one stays.
    db_.txFailed_ = failedBefore_;
}

void Savepoint::release()
{
    try {
        // A DbError here is ignored: an unreleased savepoint ends with its transaction.
        Cursor c(db_, QStringLiteral("RELEASE SAVEPOINT ") + name_);
    } catch (const DbError&) {
    }
}

}  // namespace pdv::db
