// The checkout runs as an account of its own; whoever starts it must not
// get his code run as that account. Qt would load a platform plugin from a
// folder named by -platformpluginpath or by QT_PLUGIN_PATH: a plain Qt
// program takes the planted one (so the plant is one Qt loads), the real
// `pdv` takes only the offscreen platform installed with Qt.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

struct Rodada {
    QByteArray saida;
    bool terminou = false;
};

// Qt's plugin log says it loaded the offscreen platform library.
bool CarregouOffscreen(const QByteArray& saida)
{
    for (const QByteArray& linha : saida.split('\n'))
        if (linha.contains("libqoffscreen.so") && linha.contains("loaded library")) return true;
    return false;
}

// Runs `programa` until it exits, or until Qt reports the platform plugin it
// loaded (the program then stops at its first window), at most 60 s.
Rodada Rodar(const QString& programa, const QStringList& args, const QProcessEnvironment& env, const QString& pasta)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(pasta);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, args);
    Rodada r;
    if (!p.waitForStarted(10000)) return r;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000) {
        if (p.waitForFinished(100)) {
            r.terminou = true;
            break;
        }
        r.saida += p.readAll();
        if (CarregouOffscreen(r.saida)) break;
    }
    r.saida += p.readAll();
    if (!r.terminou) {
        p.kill();
        p.waitForFinished(10000);
        r.saida += p.readAll();
    }
    return r;
}

}  // namespace

TEST(PdvPlugins, NenhumPluginDeForaECarregado)
{
    // The program beside a folder of the test's own (anything it writes at
    // its start lands there, not beside the build's executable).
    QTemporaryDir local(QDir::currentPath() + "/pdv-plugins-XXXXXX");
    ASSERT_TRUE(local.isValid());
    const QString pdv = local.filePath("pdv");
    if (::link(PDV_EXE, QFile::encodeName(pdv).constData()) != 0) {
        ASSERT_TRUE(QFile::copy(PDV_EXE, pdv));
    }

    struct Caso {
        const char* nome;
        bool opcao, variavel;
    };
    for (const Caso& c : {Caso{"-platformpluginpath", true, false}, Caso{"QT_PLUGIN_PATH", false, true}}) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir planta;
        ASSERT_TRUE(QDir(planta.path()).mkpath("platforms"));
        ASSERT_TRUE(QFile::copy(PDV_PLANTA, planta.filePath("libplanta.so")));
        ASSERT_TRUE(QFile::copy(PDV_PLANTA, planta.filePath("platforms/libplanta.so")));
        const QString marca = planta.filePath("marca");
        // The planted platform is asked for first, Qt's offscreen one after it.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_DEBUG_PLUGINS", "1");
        env.insert("PDV_TESTE_MARCA", marca);
        env.remove("QT_PLUGIN_PATH");
        if (c.variavel) {
            env.insert("QT_PLUGIN_PATH", planta.path());
            env.insert("QT_QPA_PLATFORM_PLUGIN_PATH", planta.path());
            env.insert("QT_QPA_PLATFORM", "planta;offscreen");
        }
        const QStringList args =
            c.opcao ? QStringList{"-platformpluginpath", planta.path(), "-platform", "planta;offscreen"} : QStringList{};

        // A program that passes them on loads the plant.
        const Rodada comum = Rodar(PDV_QT_COMUM, args, env, planta.path());
        ASSERT_TRUE(QFile::exists(marca)) << comum.saida.toStdString();
        ASSERT_TRUE(QFile::remove(marca));

        // The checkout does not; it loads Qt's own offscreen platform.
        const Rodada r = Rodar(pdv, args, env, local.path());
        EXPECT_FALSE(QFile::exists(marca)) << r.saida.toStdString();
        EXPECT_FALSE(r.saida.contains(planta.path().toUtf8() + "/libplanta.so")) << r.saida.toStdString();
        EXPECT_TRUE(CarregouOffscreen(r.saida)) << r.saida.toStdString();
    }
}
