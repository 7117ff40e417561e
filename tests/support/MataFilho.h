#pragma once
// The kill drills' one way to stop a checkout child at once.

#include <QProcess>
#include <csignal>
#include <sys/types.h>

namespace pdv::testes {

// SIGKILL to the child while it still runs; true when it was sent. A child
// that already ended has no pid (0), and kill(0) would take this test's
// whole process group with it: the test runner and every test beside it.
inline bool MataFilho(QProcess& p)
{
    const qint64 pid = p.processId();
    if (p.state() == QProcess::NotRunning || pid <= 0) return false;
    return ::kill(pid_t(pid), SIGKILL) == 0;
}

}  // namespace pdv::testes
