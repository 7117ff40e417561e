#include "platform/host/Host.h"
#include "platform/host/SingleInstance.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>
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
