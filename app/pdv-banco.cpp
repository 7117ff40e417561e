// Prepares the shop's database on a Firebird server for the terminals, as
// the server's administrator:
//
//   pdv-banco SERVIDOR[/PORTA]:CAMINHO                         brings the structure up to date
//   pdv-banco SERVIDOR[/PORTA]:CAMINHO LOJA [PASTA [TERMINAIS]] also creates the logins
//
// The second form creates the database when it is missing, brings its
// structure up to date and creates the logins that are missing: LOJA_RET,
// the back office's, with the role of the back office, and one login per
// terminal, LOJA_01 up to LOJA_<TERMINAIS> (default 1), with the role of
// the terminals, so that a leaked "Banco.ini" opens one till only and the
// server names the till behind every connection. Each new login's
// "Banco.ini" (0600) goes into a folder of its own under PASTA (default:
// beside this program): "retaguarda/Banco.ini" for the back office's
// computer only, "LOJA_01/Banco.ini" for the first terminal, and so on. A
// login that already exists keeps its password while its folder still holds
// its "Banco.ini"; with the file removed it gets a new one (a terminal whose
// file leaked). The passwords are made up here and written only there.
// With --cadastro=N[,N...] the terminals of those numbers (LOJA_0N) are
// also given the role that keeps the product register (PDV_CADASTRO); the
// others only read it. Taken back by hand: REVOKE PDV_CADASTRO FROM LOJA_0N.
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
#include <QRegularExpression>
#include <QSet>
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
    QStringList args = app.arguments().mid(1);
    // The terminals that keep the product register.
    QSet<int> cadastro;
    for (qsizetype i = args.size() - 1; i >= 0; --i) {
        if (!args[i].startsWith(QLatin1String("--cadastro="))) continue;
        for (const QString& n : args[i].mid(11).split(u',', Qt::SkipEmptyParts)) {
            bool ok = false;
            const int t = n.trimmed().toInt(&ok);
            if (!ok || t < 1 || t > 99) {
                std::fprintf(stderr, "Terminal inválido em --cadastro: use números de 1 a 99 separados por vírgula.\n");
                return 2;
            }
            cadastro.insert(t);
        }
        args.removeAt(i);
    }
    if (args.isEmpty() || args.size() > 4 || (!cadastro.isEmpty() && args.size() < 2)) {
        std::fprintf(stderr, "Uso: pdv-banco SERVIDOR[/PORTA]:CAMINHO [LOJA [PASTA [TERMINAIS]]] [--cadastro=N[,N...]]\n");
        return 2;
    }
    int terminais = 1;
    if (args.size() > 3) {
        bool ok = false;
        terminais = args[3].toInt(&ok);
        if (!ok || terminais < 1 || terminais > 99) {
            std::fprintf(stderr, "Número de terminais inválido: use de 1 a 99.\n");
            return 2;
        }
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
        const QString loja = args[1].trimmed().toUpper();
        // LOJA names the logins and their folders: a plain identifier that
        // leaves room for the "_RET" of the back office's.
        static const QRegularExpression nome(QStringLiteral("^[A-Z][A-Z0-9_]{0,26}$"));
        if (!nome.match(loja).hasMatch()) {
            std::fprintf(stderr, "Nome inválido para a loja: use letras, dígitos e _, começando por uma letra (até 27).\n");
            return 2;
        }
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
        const auto existe = [&](const QString& login) {
            return admin.scalar(QStringLiteral("select count(*) from sec$users where sec$user_name = :u"),
                                {{QStringLiteral("u"), login}})
                       .toInt()
                   > 0;
        };
        // A login is made (or given a new password) when it is missing or
        // its Banco.ini is no longer in its folder.
        const auto prepara = [&](const QString& login, const QString& dir, bool retaguarda) {
            if (existe(login) && QFile::exists(dir + QStringLiteral("/Banco.ini"))) {
                std::printf("Usuário %s já existe; seu Banco.ini continua em %s.\n", qPrintable(login), qPrintable(dir));
                return;
            }
            const QString senha = novaSenha();
            if (retaguarda) pdv::core::schema::prepararUsuarioRetaguarda(admin, login, senha);
            else pdv::core::schema::prepararUsuarioTerminal(admin, login, senha);
            const QString ini = grava(dir, login, senha, retaguarda ? QStringLiteral("PAPEL=RETAGUARDA\n") : QString());
            if (retaguarda)
                std::printf("Usuário %s da retaguarda pronto; Banco.ini gravado em %s (copie-o só para o computador da "
                            "retaguarda).\n",
                            qPrintable(login), qPrintable(ini));
            else
                std::printf("Usuário %s de um terminal pronto; Banco.ini gravado em %s (copie-o só para esse terminal).\n",
                            qPrintable(login), qPrintable(ini));
        };
        // The names go into statements that take no parameters: checked
        // (by prepararUsuario*) before anything is made.
        prepara(loja + QStringLiteral("_RET"), pasta + QStringLiteral("/retaguarda"), true);
        for (int t = 1; t <= terminais; ++t) {
            const QString login = loja + QStringLiteral("_%1").arg(t, 2, 10, QLatin1Char('0'));
            prepara(login, pasta + u'/' + login, false);
            if (cadastro.contains(t)) {
                pdv::core::schema::liberarCadastro(admin, login);
                std::printf("Terminal %s pode incluir e alterar produtos.\n", qPrintable(login));
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Falha ao preparar o banco no servidor: %s\n", e.what());
        return 1;
    }
    return 0;
}
