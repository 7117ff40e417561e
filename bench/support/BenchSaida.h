#pragma once
// How a benchmark program reports and ends. Its figures go out as each is
// measured (standard output unbuffered: a run read through a pipe and
// stopped half-way keeps every figure it printed), and a failure of its
// work ends the run with the message on standard error and exit status 1,
// never an abort. Every benchmark ends with 0 when its work was done and
// its targets met, 1 when the work failed (its figures are not the work's)
// and 2 when the work was done and a target was missed:
//
//   int main(int argc, char** argv) { return pdv::bench::Executa([&] { ... return 0; }); }

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace pdv::bench {

// A quick run (PDV_BENCH_RAPIDO=1, what CI runs after the tests): the
// smallest size and a few rounds, which proves the benchmark still does its
// work; its figures mean little.
inline bool Rapido() { return qgetenv("PDV_BENCH_RAPIDO") == "1"; }

namespace detail {

inline void escreveFalha(const char* texto)
{
    std::fflush(stdout);
    std::fprintf(stderr, "benchmark interrompido: %s\n", texto);
    std::fflush(stderr);
}

inline void escreveExcecao(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        escreveFalha(x.what());
    } catch (...) {
        escreveFalha("exceção desconhecida");
    }
}

}  // namespace detail

// Unbuffered figures, and an exception no handler takes (one thrown on
// another thread, or out of a destructor) ends the process with its message
// and status 1 instead of the abort's core dump.
inline void SaidaImediata()
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::set_terminate([] {
        if (const std::exception_ptr e = std::current_exception()) detail::escreveExcecao(e);
        else detail::escreveFalha("término anormal");
        _exit(1);
    });
}

// Runs the program's body: its status, or 1 with the message when it throws
// (what it made is destroyed on the way out, its database closed).
template <class Corpo>
int Executa(Corpo&& corpo)
{
    SaidaImediata();
    try {
        return corpo();
    } catch (...) {
        detail::escreveExcecao(std::current_exception());
        return 1;
    }
}

// One target: the figure against its bound, printed with "ok" or "ACIMA";
// true when met. With `ate` the bound itself meets it ("<="), otherwise the
// figure must stay below it ("<"). A benchmark ends with 2 when any of its
// targets was missed:
//
//   bool metas = true;
//   metas &= Meta("item, mediana (ms)", Mediana(itens), 10);
//   ...
//   return metas ? 0 : 2;
inline bool Meta(const char* figura, double valor, double limite, bool ate = false)
{
    const bool ok = ate ? valor <= limite : valor < limite;
    std::printf("meta: %s %.2f %s %.2f %s\n", figura, valor, ate ? "<=" : "<", limite, ok ? "ok" : "ACIMA");
    return ok;
}

// Runs `programa` with its output on this process's and waits at most
// `limiteMs` for it: its exit status, or an error (after the child is
// killed) when it did not start, crashed or took longer.
inline int RodaProcesso(const QString& programa, const QStringList& argumentos, int limiteMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(programa, argumentos);
    if (!p.waitForStarted(30000))
        throw std::runtime_error("processo não iniciou: " + programa.toStdString() + " (" + p.errorString().toStdString() + ")");
    if (!p.waitForFinished(limiteMs)) {
        p.kill();
        p.waitForFinished(5000);
        throw std::runtime_error("processo não terminou em " + std::to_string(limiteMs / 1000) + " s: " +
                                 (programa + u' ' + argumentos.join(u' ')).toStdString());
    }
    if (p.exitStatus() != QProcess::NormalExit)
        throw std::runtime_error("processo terminou por falha: " + (programa + u' ' + argumentos.join(u' ')).toStdString());
    return p.exitCode();
}

}  // namespace pdv::bench
