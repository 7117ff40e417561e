#pragma once
// The stand-in TEF manager process (gerenciador_standin.cpp) on the two
// exchange folders of a temporary directory, started and killed by a test.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace pdv::tef::teste {

inline void Escrever(const QString& nome, const QByteArray& b)
{
    QFile f(nome);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(b);
}

inline QByteArray Ler(const QString& nome)
{
    QFile f(nome);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The stand-in manager process on two folders of a temporary directory.
struct Gerenciador {
    QTemporaryDir tmp;
    QProcess proc;
    std::string req() const { return tmp.path().toStdString() + "/Req/"; }
    std::string resp() const { return tmp.path().toStdString() + "/Resp/"; }
    QString registro() const { return tmp.path() + "/registro.txt"; }

    explicit Gerenciador(const QByteArray& roteiro = {})
    {
        QDir(tmp.path()).mkpath("Req");
        QDir(tmp.path()).mkpath("Resp");
        Escrever(tmp.path() + "/roteiro.txt", roteiro);
        proc.start(PDV_TEF_GERENCIADOR, {QString::fromStdString(req()), QString::fromStdString(resp()),
                                         tmp.path() + "/roteiro.txt", registro()});
        EXPECT_TRUE(proc.waitForStarted());
    }
    ~Gerenciador()
    {
        proc.kill();
        proc.waitForFinished();
    }
    // The requests received, one line each.
    QStringList pedidos() const { return QString::fromLatin1(Ler(registro())).split('\n', Qt::SkipEmptyParts); }
    QStringList cabecalhos() const
    {
        QStringList out;
        for (const QString& p : pedidos()) out << p.section(" | ", 0, 0).mid(10);
        return out;
    }
};

}  // namespace pdv::tef::teste
