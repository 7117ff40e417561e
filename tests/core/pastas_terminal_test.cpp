// A terminal's row names the SAT library and the TEF log; the folder is the
// machine's own setting in Pdv.ini.
#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include "core/PastasTerminal.h"
#include "platform/host/Host.h"

using namespace pdv::core;

TEST(PastasTerminal, TheRowNamesOnlyAFileInsideTheMachinesFolder)
{
    QTemporaryDir tmp;
    const QString ini = tmp.filePath("Pdv.ini");
    {
        QSettings s(ini, QSettings::IniFormat);
        s.setValue("SAT/PastaDLL", "/opt/sat/");
        s.setValue("TEF/PastaLog", "logs");
    }
    const QString exe = QDir::cleanPath(pdv::host::executableDir());
    const struct {
        const char* valor;
        QString sat, log;
    } casos[] = {
        {"libsat.so", "/opt/sat/libsat.so", exe + "/logs/libsat.so"},
        {"/tmp/planta/libsat.so", "/opt/sat/libsat.so", exe + "/logs/libsat.so"},
        {"C:\\SAT\\SAT.DLL", "/opt/sat/SAT.DLL", exe + "/logs/SAT.DLL"},
        {"  tef.log ", "/opt/sat/tef.log", exe + "/logs/tef.log"},
        {"../../etc/passwd", "/opt/sat/passwd", exe + "/logs/passwd"},
        {"/tmp/..", "", ""},
        {"pasta/", "", ""},
        {"", "", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        EXPECT_EQ(bibliotecaSatDoTerminal(c.valor, ini), c.sat);
        EXPECT_EQ(logTefDoTerminal(c.valor, ini), c.log);
    }
    // Without the keys, the folder beside the executable.
    EXPECT_EQ(bibliotecaSatDoTerminal("/x/libsat.so", tmp.filePath("ausente.ini")), exe + "/libsat.so");
}
