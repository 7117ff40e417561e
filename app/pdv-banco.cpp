// Prepares the shop's database on a Firebird server for the terminals, as
// the server's administrator:
//
//   pdv-banco SERVIDOR[/PORTA]:CAMINHO                brings the structure up to date
//   pdv-banco SERVIDOR[/PORTA]:CAMINHO USUARIO [PASTA] also creates the logins
//
// The second form creates the database when it is missing, brings its
// structure up to date and creates (or gives a new password to) two logins:
// USUARIO, the terminals', with the role of the terminals, and USUARIO_RET,
// the back office's, with the role of the back office. It writes
// "Banco.ini" (0600) with the terminals' login into PASTA (default: beside
// this program), to be copied to every terminal, and "retaguarda/Banco.ini"
// with the back office's login, for the back office's computer only. The
// passwords are made up here and written only there.
// The administrator's password is read from PDV_BANCO_SENHA_ADMIN, or from
// /etc/pdv/sysdba-senha (written by the installation, root only); it is
// never taken from the command line, where other users could read it.
#include "core/LoginBanco.h"
#include "core/schema/Schema.h"
#include "core/schema/TabelasImpressao.h"
#include "platform/db/Database.h"
#include "platform/db/FirebirdEngine.h"
#include "platform/host/Host.h"
#include "platform/host/PrivateFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cstdio>

namespace {

QString senhaAdministrador()
{
    QString s = qEnvironmentVariable("PDV_BANCO_SENHA_ADMIN");
    if (!s.isEmpty()) return s;
    QFile f(QStringLiteral("/etc/pdv/sysdba-senha"));
    if (f.open(QIODevice::ReadOnly)) return QString::fromUtf8(f.readAll()).trimmed();
    return {};
}

}  // namespace

int main(int argc, char** argv)
{
    pdv::host::disableCoreDumps();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.size() > 3) {
        std::fprintf(stderr, "Uso: pdv-banco SERVIDOR[/PORTA]:CAMINHO [USUARIO [PASTA]]\n");
        return 2;
    }
    // "servidor/porta:caminho"; the path may itself hold a drive colon.
    const QString endereco = args[0];
    const qsizetype dois = endereco.indexOf(u':');
    pdv::db::ConnectionParams p;
    p.user = QStringLiteral("SYSDBA");
    p.password = senhaAdministrador();
    if (dois <= 0 || dois + 1 >= endereco.size()) {
        std::fprintf(stderr, "Endereço do banco inválido: use SERVIDOR[/PORTA]:CAMINHO\n");
        return 2;
    }
    p.server = endereco.left(dois).section(u'/', 0, 0);
    if (endereco.left(dois).contains(u'/')) p.port = endereco.left(dois).section(u'/', 1, 1);
    p.database = endereco.mid(dois + 1);
    if (p.password.isEmpty()) {
        std::fprintf(stderr, "Senha do administrador do servidor não encontrada (PDV_BANCO_SENHA_ADMIN ou /etc/pdv/sysdba-senha).\n");
        return 2;
    }
    try {
        pdv::db::Connection admin;
        admin.setParams(p);
        try {
            admin.open();
        } catch (const pdv::db::DbError&) {
            if (args.size() < 2) throw;
            pdv::db::createDatabase(p.connectionString(), p.user, p.password);
            std::printf("Banco criado: %s\n", qPrintable(p.connectionString()));
            admin.open();
        }
        // A server whose administrator still answers to a well-known
        // password is open to the whole network: nothing is prepared on it.
        if (const auto recusa = pdv::core::RecusaAdministradorConhecido(p)) {
            std::fprintf(stderr, "%s\n", qPrintable(*recusa));
            return 1;
        }
        if (args.size() < 2) {
            pdv::core::schema::ensureColunasImpressora(admin);
            std::printf("Estrutura do banco atualizada (versão %d).\n", pdv::core::schema::programVersion());
            return 0;
        }
        const auto novaSenha = [] {
            const QString letras = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789");
            QString senha;
            for (int i = 0; i < 24; ++i) senha += letras.at(QRandomGenerator::system()->bounded(int(letras.size())));
            return senha;
        };
        const QString usuario = args[1].trimmed().toUpper();
        const QString usuarioRetaguarda = usuario + QStringLiteral("_RET");
        const QString senha = novaSenha();
        const QString senhaRetaguarda = novaSenha();
        pdv::core::schema::prepararUsuarioTerminal(admin, usuario, senha);
        pdv::core::schema::prepararUsuarioRetaguarda(admin, usuarioRetaguarda, senhaRetaguarda);
        const QString pasta = args.size() > 2 ? QDir(args[2]).absolutePath() : QCoreApplication::applicationDirPath();
        const auto grava = [&](const QString& dir, const QString& login, const QString& senhaLogin, const QString& extra) {
            const QString ini = dir + QStringLiteral("/Banco.ini");
            const QString texto = QStringLiteral("[BD]\nUSER=%1\nPASS=%2\nPORT=%3\nIP=%4\nPath=%5\n%6")
                                      .arg(login, senhaLogin, p.port, p.server, p.database, extra);
            QString erro;
            if (!pdv::host::makePrivateDir(dir) || !pdv::host::writePrivateFile(ini, texto.toUtf8(), &erro))
                throw std::runtime_error("Não foi possível gravar " + ini.toStdString() + ": " + erro.toStdString());
            return ini;
        };
        const QString ini = grava(pasta, usuario, senha, {});
        const QString iniRetaguarda =
            grava(pasta + QStringLiteral("/retaguarda"), usuarioRetaguarda, senhaRetaguarda, QStringLiteral("PAPEL=RETAGUARDA\n"));
        std::printf("Usuário %s dos terminais pronto; Banco.ini gravado em %s (copie-o para cada terminal).\n",
                    qPrintable(usuario), qPrintable(ini));
        std::printf("Usuário %s da retaguarda pronto; Banco.ini gravado em %s (copie-o só para o computador da "
                    "retaguarda).\n",
                    qPrintable(usuarioRetaguarda), qPrintable(iniRetaguarda));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Falha ao preparar o banco no servidor: %s\n", e.what());
        return 1;
    }
    return 0;
}
