// Prepares the demonstration database beside the checkout program: creates
// "Dados/PDV.FDB" and "Banco.ini" when they are missing, brings the schema up
// to date and fills the demonstration rows on an empty database.
//
//   pdv-demo [folder of the pdv executable]
//
// The administrator's password is taken from PDV_DEMO_SENHA, or made up at
// random and shown once on this console.
#include "core/DadosDemo.h"
#include "core/Instalacao.h"
#include "platform/host/Host.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    pdv::host::disableCoreDumps();  // the administrator's password passes through memory
    QCoreApplication app(argc, argv);
    const QString pasta = argc > 1 ? QDir(QString::fromLocal8Bit(argv[1])).absolutePath() : QCoreApplication::applicationDirPath();
    pdv::core::definirInstalacao(pdv::core::lerInstalacao(pasta + QStringLiteral("/Pdv.ini")));
    QString senha = qEnvironmentVariable("PDV_DEMO_SENHA");
    const bool sorteada = senha.isEmpty();
    if (sorteada) {
        const QString letras = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
        for (int i = 0; i < 8; ++i) senha += letras.at(QRandomGenerator::system()->bounded(int(letras.size())));
    }
    try {
        const pdv::core::BancoDemo r = pdv::core::prepararBancoDemo(pasta, senha);
        std::printf("Banco: %s\n", qPrintable(r.banco));
        if (r.gravado) {
            std::printf("Dados de demonstração gravados. Usuário ADMIN");
            if (sorteada) std::printf(", senha %s (anote: não será mostrada de novo)", qPrintable(senha));
            std::printf(".\nA impressora de cupons deste terminal grava no arquivo %s.\n", qPrintable(r.impressora));
        } else {
            std::printf("O banco já tem dados; nada foi alterado.\n");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Falha ao preparar o banco de demonstração: %s\n", e.what());
        return 1;
    }
    return 0;
}
