// Prepares the demonstration database beside the checkout program: creates
// "Dados/PDV.FDB" and "Banco.ini" when they are missing, brings the schema up
// to date and fills the demonstration rows on an empty database.
//
//   pdv-demo [folder of the pdv executable]
//
// The passwords of ADMIN (the supervisor) and CAIXA (the cashier) are taken
// from PDV_DEMO_SENHA and PDV_DEMO_SENHA_CAIXA, or made up at random and
// shown once on this console.
#include "core/DadosDemo.h"
#include "core/Instalacao.h"
#include "platform/host/Host.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    pdv::host::disableCoreDumps();  // the users' passwords pass through memory
    QCoreApplication app(argc, argv);
    const QString pasta = argc > 1 ? QDir(QString::fromLocal8Bit(argv[1])).absolutePath() : QCoreApplication::applicationDirPath();
    pdv::core::definirInstalacao(pdv::core::lerInstalacao(pasta + QStringLiteral("/Pdv.ini")));
    bool sorteadaAdmin = false, sorteadaCaixa = false;
    const pdv::core::SenhasDemo senhas{pdv::core::senhaInicial("PDV_DEMO_SENHA", sorteadaAdmin),
                                      pdv::core::senhaInicial("PDV_DEMO_SENHA_CAIXA", sorteadaCaixa)};
    try {
        const pdv::core::BancoDemo r = pdv::core::prepararBancoDemo(pasta, senhas);
        std::printf("Banco: %s\n", qPrintable(r.banco));
        if (r.gravado) {
            std::printf("Dados de demonstração gravados.\n");
            std::printf("Usuário ADMIN (supervisor)");
            if (sorteadaAdmin) std::printf(", senha %s", qPrintable(senhas.administrador));
            std::printf(".\nUsuário CAIXA (operador de caixa)");
            if (sorteadaCaixa) std::printf(", senha %s", qPrintable(senhas.caixa));
            std::printf(".\n");
            if (sorteadaAdmin || sorteadaCaixa) std::printf("Anote as senhas: não serão mostradas de novo.\n");
            std::printf("A impressora de cupons deste terminal grava no arquivo %s (página de código 850:\n"
                        "iconv -f CP850 %s).\n",
                        qPrintable(r.impressora), qPrintable(r.impressora));
        } else {
            std::printf("O banco já tem dados; nada foi alterado.\n");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Falha ao preparar o banco de demonstração: %s\n", e.what());
        return 1;
    }
    return 0;
}
