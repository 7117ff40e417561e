#include "platform/db/Transaction.h"

#include <QSqlError>
#include <QSqlQuery>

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
        QSqlDatabase h = db_.database();
        if (!h.transaction()) throw DbError(QStringLiteral("Não foi possível iniciar a transação: ") + h.lastError().text(),
                                            h.lastError().nativeErrorCode());
        outermost_ = true;
        db_.txFailed_ = false;
    }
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
    done_ = true;
    --db_.txDepth_;
    if (!outermost_) return;
    QSqlDatabase h = db_.database();
    if (db_.txFailed_) {
        h.rollback();
        db_.txFailed_ = false;
        db_.afterCommit_.clear();
        throw DbError(QStringLiteral("A transação foi desfeita porque uma das suas etapas falhou."));
    }
    if (!h.commit()) {
        const QSqlError e = h.lastError();
        h.rollback();
        db_.afterCommit_.clear();
        throw DbError(e.text(), e.nativeErrorCode());
    }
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
        db_.txFailed_ = true;
        return;
    }
    db_.txFailed_ = false;
    db_.afterCommit_.clear();
    db_.database().rollback();
}

Savepoint::Savepoint(Connection& db, const QString& name) : db_(db), name_(name), failedBefore_(db.txFailed_)
{
    QSqlQuery q(db_.database());
    if (!q.exec(QStringLiteral("SAVEPOINT ") + name_)) throw DbError(q.lastError().text(), q.lastError().nativeErrorCode());
}

void Savepoint::rollback()
{
    QSqlQuery q(db_.database());
    if (!q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name_))
        throw DbError(q.lastError().text(), q.lastError().nativeErrorCode());
    db_.txFailed_ = failedBefore_;
}

void Savepoint::release()
{
    QSqlQuery q(db_.database());
    q.exec(QStringLiteral("RELEASE SAVEPOINT ") + name_);
}

}  // namespace pdv::db
