#pragma once
// Short transactions on rows several terminals change at once (a product's
// stock, a till account, a restaurant table) run again when they meet
// another terminal's change.
//
// With the engine's default transactions (snapshot, wait on locks) an
// UPDATE of a row another terminal changed waits for that terminal; once it
// commits, the waiting statement fails with "update conflicts with
// concurrent update" (a deadlock is reported the same way). Trying the same
// statement again in the same transaction fails again, because the snapshot
// still predates that commit: the whole transaction must start afresh. So
// the work is run again from the start, a few times, after a short random
// pause that keeps two terminals from meeting again at the same instant.
//
//   const ResultadoItem r = pdv::db::comRetentativas(db, [&] {
//       pdv::db::Transaction tx(db);
//       ... reads and writes ...
//       tx.commit();
//       return resultado;
//   });
//
// Inside a transaction a caller already opened the work runs once and the
// conflict goes up: only the outermost transaction can start afresh, so the
// caller that opened it is the one that repeats (with comRetentativas too).

#include "platform/db/Database.h"

#include <QString>
#include <chrono>
#include <random>
#include <thread>

namespace pdv::db {

// Most conflicts clear at the first repetition: the other terminal has just
// committed. A product every terminal sells at a busy hour can take a few
// more; twenty tries with pauses of at most 20 ms keep the pauses of the
// worst case near a third of a second.
inline constexpr int kTentativasConflito = 20;

// The operator's message once the tries ran out (the engine's own text
// never reaches the screen).
QString mensagemConflito();

// A failure that a fresh transaction may not meet: update or lock conflict,
// deadlock.
bool conflitoConcorrente(const DbError& e);
// The failure comRetentativas reports once the tries ran out (not itself
// worth another round of tries).
bool conflitoPersistente(const DbError& e);

namespace detail {
void pausaAntesDeRepetir(int tentativa);
}

// Runs work() (which opens and commits its own Transaction) and runs it again
// when it fails on a conflict with another terminal, up to
// kTentativasConflito times. Any other failure reaches the caller at once.
// When the tries run out: DbError(mensagemConflito()), see conflitoPersistente().
template <class F>
auto comRetentativas(Connection& db, F&& work) -> decltype(work())
{
    if (db.inTransaction()) return work();
    for (int tentativa = 1;; ++tentativa) {
        try {
            return work();
        } catch (const DbError& e) {
            if (!conflitoConcorrente(e)) throw;
            if (tentativa >= kTentativasConflito) throw DbError(mensagemConflito(), {}, e.sql());
        }
        detail::pausaAntesDeRepetir(tentativa);
    }
}

}  // namespace pdv::db
