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
#include "core/Udados.Acesso.h"
#include "core/Udados.h"
#include "core/schema/Schema.h"
#include "platform/db/FirebirdEngine.h"
#include "platform/ui/Modal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString pasta = argc > 1 ? QDir(QString::fromLocal8Bit(argv[1])).absolutePath() : QCoreApplication::applicationDirPath();
    const QString banco = pasta + QStringLiteral("/Dados/PDV.FDB");
    const QString ini = pasta + QStringLiteral("/Banco.ini");
    pdv::core::definirInstalacao(pdv::core::lerInstalacao(pasta + QStringLiteral("/Pdv.ini")));
    try {
        pdv::db::prepareEmbeddedEngine();
        QDir().mkpath(pasta + QStringLiteral("/Dados"));
        if (!QFile::exists(banco)) {
            pdv::db::createDatabase(banco, QStringLiteral("SYSDBA"), QString());
            std::printf("Banco criado: %s\n", qPrintable(banco));
        }
        if (!QFile::exists(ini)) {
            QFile f(ini);
            if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("Não foi possível gravar " + ini.toStdString());
            f.write(("[BD]\nUSER=SYSDBA\nPORT=3050\nIP=\nPath=" + banco + "\n").toUtf8());
        }
        pdv::core::TDados dados;
        pdv::db::ConnectionParams p;
        p.database = banco;
        dados.Conexao.setParams(p);
        // The user table may not exist yet: migrate after the schema.
        dados.Conexao.afterConnect = nullptr;
        dados.Conexao.open();
        pdv::core::schema::aplicar(dados.Conexao);
        dados.ConexaoAfterConnect();
        QString senha = qEnvironmentVariable("PDV_DEMO_SENHA");
        const bool sorteada = senha.isEmpty();
        if (sorteada) {
            const QString letras = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
            for (int i = 0; i < 8; ++i) senha += letras.at(QRandomGenerator::system()->bounded(int(letras.size())));
        }
        const QString impressora = pasta + QStringLiteral("/impressora.txt");
        if (pdv::core::criarDadosDemo(dados, senha, impressora)) {
            // The demonstration users may work at the checkout.
            pdv::core::garantirTelaPDV(dados);
            pdv::core::AjustaPermissoes(dados);
            std::printf("Dados de demonstração gravados. Usuário ADMIN");
            if (sorteada) std::printf(", senha %s (anote: não será mostrada de novo)", qPrintable(senha));
            std::printf(".\nA impressora de cupons deste terminal grava no arquivo %s.\n", qPrintable(impressora));
        } else {
            std::printf("O banco já tem dados; nada foi alterado.\n");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Falha ao preparar o banco de demonstração: %s\n", e.what());
        return 1;
    }
    return 0;
}
