#include "platform/db/Retentativa.h"

namespace pdv::db {

QString mensagemConflito()
{
    return QStringLiteral("Outro terminal estava alterando os mesmos dados e a operação não foi concluída. "
                          "Tente novamente.");
}

bool conflitoConcorrente(const DbError& e) { return e.isLockConflict(); }

bool conflitoPersistente(const DbError& e) { return e.nativeCode().isEmpty() && e.message() == mensagemConflito(); }

namespace detail {

void pausaAntesDeRepetir(int tentativa)
{
    // Random pause of up to 2, 4, 8, 16, then 20 ms: two terminals that met
    // once start again at different moments.
    thread_local std::minstd_rand aleatorio{std::random_device{}()};
    const int teto = std::min(20, 1 << std::min(tentativa, 5));
    std::uniform_int_distribution<int> micro(0, teto * 1000);
    std::this_thread::sleep_for(std::chrono::microseconds(micro(aleatorio)));
}

}  // namespace detail

}  // namespace pdv::db
