#include "platform/host/Host.h"
#include "platform/host/PrivateFiles.h"
#include "platform/host/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using pdv::host::SingleInstance;

TEST(SingleInstance, SameNameRefusedOtherNameAllowed)
{
    const QString dir = QDir::tempPath() + QStringLiteral("/pdv-host-test-%1").arg(getpid());
    QDir(dir).removeRecursively();
    EXPECT_EQ(SingleInstance::mutexName("/opt/loja/pdv"), "Mutex_pdv");
    EXPECT_EQ(SingleInstance::mutexName("C:/Loja/PDV.exe"), "Mutex_PDV.exe");

    SingleInstance first("/opt/loja/pdv", dir);
    ASSERT_TRUE(first.acquire());
    // The same file name from another folder is the same program.
    SingleInstance sameName("/home/caixa/outra/pdv", dir);
    EXPECT_FALSE(sameName.acquire());
    // A copy under another file name may run beside it.
    SingleInstance otherName("/opt/loja/pdv-retaguarda", dir);
    EXPECT_TRUE(otherName.acquire());
    // Once the first ends, the name is free again.
    first.release();
    EXPECT_TRUE(sameName.acquire());
    QDir(dir).removeRecursively();
}

TEST(SingleInstance, OneLockPerTerminal)
{
    const QString dir = QDir::tempPath() + QStringLiteral("/pdv-host-terminal-%1").arg(getpid());
    QDir(dir).removeRecursively();
    EXPECT_EQ(SingleInstance::mutexName("/opt/loja/pdv", "LOJA_02"), "Mutex_pdv@LOJA_02");
    // The name becomes a file name: no folder can be reached through it.
    EXPECT_EQ(SingleInstance::mutexName("/opt/loja/pdv", "../x/y"), "Mutex_pdv@..%2Fx%2Fy");

    SingleInstance proprio("/opt/loja/pdv", dir);
    ASSERT_TRUE(proprio.acquire());
    // Another terminal of this machine, from another folder, runs beside it.
    SingleInstance segundo("/root/caixas/LOJA_02/pdv", dir, "LOJA_02");
    EXPECT_TRUE(segundo.acquire());
    // The same terminal twice is refused, from any folder.
    SingleInstance deNovo("/root/outra/pdv", dir, "LOJA_02");
    EXPECT_FALSE(deNovo.acquire());
    EXPECT_TRUE(deNovo.error().isEmpty());

    // One copy per folder, whatever terminal it runs as.
    EXPECT_EQ(SingleInstance::folderMutexName("/root/caixas/LOJA_02/pdv"), "Mutex_pdv#%2Froot%2Fcaixas%2FLOJA_02");
    SingleInstance pasta = SingleInstance::forFolder("/root/caixas/LOJA_02/pdv", dir);
    ASSERT_TRUE(pasta.acquire());
    SingleInstance mesmaPasta = SingleInstance::forFolder("/root/caixas/LOJA_02/pdv", dir);
    EXPECT_FALSE(mesmaPasta.acquire());
    SingleInstance outraPasta = SingleInstance::forFolder("/root/caixas/LOJA_03/pdv", dir);
    EXPECT_TRUE(outraPasta.acquire());
    QDir(dir).removeRecursively();
}

TEST(SingleInstance, LockFolderIsPrivateToTheUser)
{
    const QString base = QDir::tempPath() + QStringLiteral("/pdv-host-lock-%1").arg(getpid());
    QDir(base).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(base + "/run"));
    ::chmod(QFile::encodeName(base + "/run").constData(), 0700);

    // With a runtime folder of the user's own, the lock lives there.
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(base + "/run"));
    EXPECT_EQ(SingleInstance::defaultLockDir(), base + "/run/pdv");
    {
        SingleInstance lock("/opt/loja/pdv");
        ASSERT_TRUE(lock.acquire()) << lock.error().toStdString();
        EXPECT_TRUE(QFileInfo::exists(base + "/run/pdv/Mutex_pdv"));
    }
    // A runtime folder others can write is not used.
    ::chmod(QFile::encodeName(base + "/run").constData(), 0777);
    EXPECT_FALSE(SingleInstance::defaultLockDir().startsWith(base));
    qputenv("XDG_RUNTIME_DIR", saved);

    // A lock folder planted by someone else (writable by others; as root
    // also owned by another user) is refused with the reason.
    struct Caso {
        const char* nome;
        mode_t mode;
        bool outroDono;
    };
    for (const Caso& c : {Caso{"aberta", 0777, false}, Caso{"grupo", 0770, false}, Caso{"alheia", 0700, true}}) {
        const QString dir = base + "/" + c.nome;
        ASSERT_TRUE(QDir().mkpath(dir));
        ::chmod(QFile::encodeName(dir).constData(), c.mode);
        if (c.outroDono && (getuid() != 0 || ::chown(QFile::encodeName(dir).constData(), 65534, 65534) != 0)) continue;
        SingleInstance lock("/opt/loja/pdv", dir);
        EXPECT_FALSE(lock.acquire()) << c.nome;
        EXPECT_TRUE(lock.error().contains(QString::fromUtf8("não é uma pasta só deste usuário"))) << c.nome;
        EXPECT_TRUE(lock.error().contains(dir)) << c.nome;
        EXPECT_FALSE(QFileInfo::exists(dir + "/Mutex_pdv")) << c.nome;
    }
    // A folder that cannot be made says so too.
    SingleInstance semPasta("/opt/loja/pdv", "/proc/pdv-trava");
    EXPECT_FALSE(semPasta.acquire());
    EXPECT_TRUE(semPasta.error().startsWith(QString::fromUtf8("Não foi possível criar a pasta da trava"))) << semPasta.error().toStdString();
    QDir(base).removeRecursively();
}

TEST(PrivateFiles, OwnerOnlyWhateverTheUmask)
{
    const QString base = QDir::tempPath() + QStringLiteral("/pdv-host-privado-%1").arg(getpid());
    QDir(base).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(base));
    ::chmod(QFile::encodeName(base).constData(), 0755);
    const mode_t antes = ::umask(0);  // the worst a session may have
    auto modo = [](const QString& p) {
        struct stat st {};
        return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? st.st_mode & 0777 : 01000u;
    };
    // New folders 0700, an existing one keeps its mode.
    EXPECT_TRUE(pdv::host::makePrivateDir(base + "/a/b"));
    EXPECT_EQ(modo(base), 0755u);
    EXPECT_EQ(modo(base + "/a"), 0700u);
    EXPECT_EQ(modo(base + "/a/b"), 0700u);
    EXPECT_TRUE(pdv::host::makePrivateDir(base + "/a/b"));
    // A new file and one that replaces a file others could read: both 0600.
    const QString arquivo = base + "/a/b/Banco.ini";
    EXPECT_TRUE(pdv::host::writePrivateFile(arquivo, "[BD]\n"));
    EXPECT_EQ(modo(arquivo), 0600u);
    EXPECT_FALSE(pdv::host::readableByOthers(arquivo));
    ::chmod(QFile::encodeName(arquivo).constData(), 0644);
    EXPECT_TRUE(pdv::host::readableByOthers(arquivo));
    EXPECT_TRUE(pdv::host::writePrivateFile(arquivo, "[BD]\nPath=x\n"));
    EXPECT_EQ(modo(arquivo), 0600u);
    EXPECT_FALSE(pdv::host::readableByOthers(base + "/nao-existe"));
    QString erro;
    EXPECT_FALSE(pdv::host::writePrivateFile(base + "/nao/existe/x", "x", &erro));
    EXPECT_FALSE(erro.isEmpty());
    // The durable form: same mode, the content replaced whole, no temporary left.
    ::chmod(QFile::encodeName(arquivo).constData(), 0644);
    EXPECT_TRUE(pdv::host::writePrivateFileDurable(arquivo, "[BD]\nPath=y\n"));
    EXPECT_EQ(modo(arquivo), 0600u);
    QFile lido(arquivo);
    ASSERT_TRUE(lido.open(QIODevice::ReadOnly));
    EXPECT_EQ(lido.readAll(), QByteArray("[BD]\nPath=y\n"));
    EXPECT_EQ(QDir(base + "/a/b").entryList(QDir::Files), QStringList{"Banco.ini"});
    erro.clear();
    EXPECT_FALSE(pdv::host::writePrivateFileDurable(base + "/nao/existe/x", "x", &erro));
    EXPECT_FALSE(erro.isEmpty());
    // Logs: appended, 0600 also for an older file others could read, and a
    // link planted under the log's name is not followed.
    const QString log = base + "/a/b/log.txt", alheio = base + "/alheio.txt";
    EXPECT_TRUE(pdv::host::appendPrivateFile(log, "1\n"));
    EXPECT_EQ(modo(log), 0600u);
    ::chmod(QFile::encodeName(log).constData(), 0644);
    EXPECT_TRUE(pdv::host::appendPrivateFile(log, "2\n"));
    EXPECT_EQ(modo(log), 0600u);
    QFile l(log);
    ASSERT_TRUE(l.open(QIODevice::ReadOnly));
    EXPECT_EQ(l.readAll(), QByteArray("1\n2\n"));
    ASSERT_TRUE(pdv::host::writePrivateFile(alheio, "original\n"));
    ASSERT_TRUE(QFile::link(alheio, base + "/a/b/ligacao.txt"));
    EXPECT_FALSE(pdv::host::appendPrivateFile(base + "/a/b/ligacao.txt", "x\n"));
    QFile a(alheio);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), QByteArray("original\n"));
    ::umask(antes);
    QDir(base).removeRecursively();
}

TEST(Host, MachineFacts)
{
    const QString name = pdv::host::computerName();
    EXPECT_FALSE(name.isEmpty());
    EXPECT_LE(name.size(), 15);
    EXPECT_TRUE(pdv::host::executableDir().endsWith('/'));
    try {
        const QString mac = pdv::host::macAddress();
        EXPECT_TRUE(QRegularExpression("^([0-9A-F]{2}-){5}[0-9A-F]{2}$").match(mac).hasMatch()) << mac.toStdString();
        EXPECT_TRUE(pdv::host::isConnectedToInternet());
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Nenhuma conexão ativa encontrada!");
        EXPECT_FALSE(pdv::host::isConnectedToInternet());
    }
}

TEST(Host, CoreDumpsOffInTheProcessThatAsks)
{
    // In a child, so the test runner itself stays dumpable.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (!pdv::host::disableCoreDumps()) ::_exit(2);
        rlimit r{};
        ::getrlimit(RLIMIT_CORE, &r);
        ::_exit(r.rlim_cur == 0 && r.rlim_max == 0 && ::prctl(PR_GET_DUMPABLE) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
