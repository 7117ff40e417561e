#pragma once
// Benchmarks run on machines without a display (CI, a server): Qt's offscreen
// platform is used unless the caller chose a platform (QT_QPA_PLATFORM) or
// asks for the real display with PDV_BENCH_DISPLAY=1. Call before the
// application object is made; child processes inherit the choice.

#include <QByteArray>
#include <QtGlobal>

namespace pdv::bench {

inline void PlataformaSemTela()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qgetenv("PDV_BENCH_DISPLAY") != "1")
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

}  // namespace pdv::bench
