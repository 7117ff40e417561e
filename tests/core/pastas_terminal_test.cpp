// A terminal's row names the SAT library and the TEF log; the folder is the
// machine's own setting in Pdv.ini.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
        {"libsat.so", "/opt/sat/libsat.so", ""},  // no log's name
        {"/tmp/planta/libsat.so", "/opt/sat/libsat.so", ""},
        {"C:\\SAT\\SAT.DLL", "/opt/sat/SAT.DLL", ""},
        {"  tef.log ", "/opt/sat/tef.log", exe + "/logs/tef.log"},
        {"C:\\TEF\\TEF.LOG", "/opt/sat/TEF.LOG", exe + "/logs/TEF.LOG"},
        {"/tmp/outra/tef.txt", "/opt/sat/tef.txt", exe + "/logs/tef.txt"},
        {"../../etc/passwd", "/opt/sat/passwd", ""},
        {"../../etc/tef.log", "/opt/sat/tef.log", exe + "/logs/tef.log"},
        // Files the program reads (or writes whole and prints) are no log.
        {"Pdv.ini", "/opt/sat/Pdv.ini", ""},
        {"Banco.ini", "/opt/sat/Banco.ini", ""},
        {"redespaygo.TXT", "/opt/sat/redespaygo.TXT", ""},
        {"caixa.txt", "/opt/sat/caixa.txt", ""},
        {".log", "/opt/sat/.log", ""},
        {"/tmp/..", "", ""},
        {"pasta/", "", ""},
        {"", "", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        EXPECT_EQ(bibliotecaSatDoTerminal(c.valor, ini), c.sat);
        EXPECT_EQ(logTefDoTerminal(c.valor, ini), c.log);
    }
    // Without the keys: the library beside the executable, the log in a
    // "logs" folder of its own there (made for it, readable by this user
    // only), never a file the program reads.
    const QString semChaves = tmp.filePath("ausente.ini");
    EXPECT_EQ(bibliotecaSatDoTerminal("/x/libsat.so", semChaves), exe + "/libsat.so");
    EXPECT_EQ(logTefDoTerminal("tef.log", semChaves), exe + "/logs/tef.log");
    EXPECT_TRUE(QFileInfo(exe + "/logs").isDir());
    EXPECT_EQ(logTefDoTerminal("Pdv.ini", semChaves), "");
    // A folder that is missing is made, readable by this user only.
    const QString outroIni = tmp.filePath("outro.ini");
    const QString nova = tmp.filePath("novos/logs");
    QSettings(outroIni, QSettings::IniFormat).setValue("TEF/PastaLog", nova);
    EXPECT_EQ(logTefDoTerminal("tef.log", outroIni), nova + "/tef.log");
    EXPECT_TRUE(QFileInfo(nova).isDir());
    EXPECT_EQ(QFile::permissions(nova) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);
}

// Pictures at a till come from the "Imagens" folder beside the executable;
// the back office's login keeps the desktop's dialog.
TEST(PastasTerminal, ImagensDoCaixa)
{
    const QString exe = QDir::cleanPath(pdv::host::executableDir());
    EXPECT_EQ(pastaDeImagensDoCaixa("PDV_TERMINAL"), exe + "/Imagens");
    EXPECT_EQ(pastaDeImagensDoCaixa(""), exe + "/Imagens");  // the embedded database: a till
    EXPECT_EQ(pastaDeImagensDoCaixa("PDV_RETAGUARDA"), "");
    EXPECT_EQ(pastaDeImagensDoCaixa("pdv_retaguarda"), "");
}
