// The checkout runs as an account of its own; whoever starts it must not
// get his code run as that account. Qt would load a platform plugin from a
// folder named by -platformpluginpath or by QT_PLUGIN_PATH: a plain Qt
// program takes the planted one (so the plant is one Qt loads), the real
// `pdv` takes only the offscreen platform installed with Qt. The plant also
// answers to "offscreen", the name `pdv` keeps: a plugin folder that reached
// Qt would give it the plant under that name.
// The platform's name is the caller's too: `pdv` keeps only those a till
// draws on, so a VNC server of Qt's own (vnc:port=N) never listens.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

struct Rodada {
    QByteArray saida;
    bool terminou = false;
    int codigo = -1;  // the exit code, when it ended by itself
    bool escutou = false;
};

// Some socket of this machine listens on TCP port `porta` (any address).
bool Escuta(int porta)
{
    const QByteArray local = ':' + QByteArray::number(porta, 16).toUpper().rightJustified(4, '0');
    for (const char* tabela : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(tabela);
        if (!f.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& linha : f.readAll().split('\n')) {
            const QList<QByteArray> c = linha.simplified().split(' ');
            if (c.size() > 3 && c[1].endsWith(local) && c[3] == "0A") return true;
        }
    }
    return false;
}

// Qt's plugin log says it loaded this platform library.
bool Carregou(const QByteArray& saida, const char* biblioteca)
{
    for (const QByteArray& linha : saida.split('\n'))
        if (linha.contains(biblioteca) && linha.contains("loaded library")) return true;
    return false;
}

bool CarregouOffscreen(const QByteArray& saida) { return Carregou(saida, "libqoffscreen.so"); }

// Runs `programa` until it exits, or until Qt reports the platform plugin it
// loaded (the program then stops at its first window), at most 60 s; with
// `porta`, also until something listens on it.
Rodada Rodar(const QString& programa, const QStringList& args, const QProcessEnvironment& env, const QString& pasta,
             int porta = 0)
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
            r.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
            break;
        }
        r.saida += p.readAll();
        if (porta && Escuta(porta)) {
            r.escutou = true;
            break;
        }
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

// The program beside a folder of the test's own (anything it writes at its
// start lands there, not beside the build's executable).
QString PdvEm(const QTemporaryDir& local)
{
    const QString pdv = local.filePath("pdv");
    if (::link(PDV_EXE, QFile::encodeName(pdv).constData()) != 0 && !QFile::copy(PDV_EXE, pdv)) return {};
    return pdv;
}

// A TCP port nothing listens on now.
int PortaLivre()
{
    for (int i = 0; i < 100; ++i) {
        const int p = 20000 + int(QRandomGenerator::global()->bounded(20000));
        if (!Escuta(p)) return p;
    }
    return 0;
}

}  // namespace

TEST(PdvPlugins, NenhumPluginDeForaECarregado)
{
    QTemporaryDir local(QDir::currentPath() + "/pdv-plugins-XXXXXX");
    ASSERT_TRUE(local.isValid());
    const QString pdv = PdvEm(local);
    ASSERT_FALSE(pdv.isEmpty());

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

TEST(PdvPlugins, SoAsPlataformasDoCaixa)
{
    QTemporaryDir local(QDir::currentPath() + "/pdv-plataformas-XXXXXX");
    ASSERT_TRUE(local.isValid());
    const QString pdv = PdvEm(local);
    ASSERT_FALSE(pdv.isEmpty());
    struct Caso {
        const char* plataforma;  // %1: a free port
        bool inicia;             // starts on offscreen; else refuses at once
    };
    for (const Caso& c : {Caso{"vnc:port=%1", false}, Caso{"VNC:port=%1;minimal", false},
                          Caso{"vnc:port=%1;offscreen", true}}) {
        const int porta = PortaLivre();
        ASSERT_NE(porta, 0);
        const QString plataforma = QString::fromLatin1(c.plataforma).arg(porta);
        SCOPED_TRACE(plataforma.toStdString());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", plataforma);
        env.insert("QT_DEBUG_PLUGINS", "1");
        const Rodada r = Rodar(pdv, {}, env, local.path(), porta);
        EXPECT_FALSE(r.escutou) << r.saida.toStdString();
        EXPECT_FALSE(Carregou(r.saida, "libqvnc.so")) << r.saida.toStdString();
        if (c.inicia) {
            EXPECT_TRUE(CarregouOffscreen(r.saida)) << r.saida.toStdString();
        } else {
            EXPECT_TRUE(r.terminou && r.codigo == 1) << r.saida.toStdString();
            EXPECT_TRUE(r.saida.contains("o caixa usa só as plataformas xcb, wayland e offscreen")) << r.saida.toStdString();
        }
    }
}
