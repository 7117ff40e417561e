// Prepares the shop's database on a Firebird server for the terminals, as
// the server's administrator:
//
//   pdv-banco SERVIDOR[/PORTA]:CAMINHO                          brings the structure up to date
//   pdv-banco [--demonstracao] SERVIDOR[/PORTA]:CAMINHO LOJA [PASTA [TERMINAIS]]
//                                                               makes the shop and its logins
//
// Before it changes the structure of a database with rows, either form
// takes a backup of it through the server's gbak service, beside the
// database on the server's disk ("<database>.versao-<N>.<date>.fbk"), and
// says where it is; a failed upgrade names it again.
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
//
// A database without a company gets the rows a shop starts on (the company,
// the supervisor ADMIN, the general till; with --demonstracao the whole
// demonstration shop of pdv-demo, products, payment forms and the cashier
// CAIXA besides). The users' passwords come from PDV_BANCO_SENHA_SUPERVISOR
// and PDV_BANCO_SENHA_CAIXA, or are made up and shown once on this console.
// Each terminal gets its row in VENDAS_TERMINAIS, named after its login
// (the checkout started with PDV_TERMINAL=LOJA_01 finds it), and a checkout
// till "CAIXA 01", "CAIXA 02"..., made when missing. The settings every
// terminal of the shop shares (the key of the password cipher and the rest
// of "Pdv.ini") are kept in PASTA/Pdv.ini, made on the first run from the
// "Pdv.ini" beside this program with a new cipher key, and copied (0600)
// into every login's folder that has none.
// The administrator's password is read from PDV_BANCO_SENHA_ADMIN, from
// /etc/pdv/sysdba-senha (written by the installation, root only) or from
// Debian's /etc/firebird/3.0/SYSDBA.password (root only); it is never taken
// from the command line, where other users could read it.
// With --cadastro=N[,N...] the terminals of those numbers (LOJA_0N) are
// also given the role that keeps the product register (PDV_CADASTRO); the
// others only read it. Taken back by hand: REVOKE PDV_CADASTRO FROM LOJA_0N.
// Each terminal's login is tied to its own row, so that it writes that
// terminal's rows only.
#include "core/DadosDemo.h"
#include "core/Instalacao.h"
#include "core/LoginBanco.h"
#include "core/Udados.Acesso.h"
#include "core/Udados.h"
#include "core/schema/Schema.h"
#include "core/schema/TabelasImpressao.h"
#include "platform/db/Database.h"
#include "platform/db/FirebirdEngine.h"
#include "platform/host/Host.h"
#include "platform/host/PrivateFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <cstdio>
#include <optional>

namespace {

QString senhaAdministrador()
{
    QString s = qEnvironmentVariable("PDV_BANCO_SENHA_ADMIN");
    if (!s.isEmpty()) return s;
    QFile f(QStringLiteral("/etc/pdv/sysdba-senha"));
    if (f.open(QIODevice::ReadOnly)) return QString::fromUtf8(f.readAll()).trimmed();
    // The Debian package keeps the server's password there, in a line
    // ISC_PASSWORD="...".
    QFile debian(QStringLiteral("/etc/firebird/3.0/SYSDBA.password"));
    if (debian.open(QIODevice::ReadOnly))
        for (const QByteArray& linha : debian.readAll().split('\n'))
            if (linha.trimmed().startsWith("ISC_PASSWORD=")) {
                QString v = QString::fromUtf8(linha.trimmed().mid(13)).trimmed();
                if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front()) v = v.mid(1, v.size() - 2);
                return v;
            }
    return {};
}

// What the command line asks. An option ("--name") may stand anywhere; the
// rest are the positional arguments, in their order.
struct Argumentos {
    bool demonstracao = false;
    QSet<int> cadastro;  // the terminals that keep the product register
    QStringList posicionais;
};

std::optional<Argumentos> lerArgumentos(const QStringList& args)
{
    Argumentos a;
    for (const QString& arg : args) {
        if (arg == QLatin1String("--demonstracao")) a.demonstracao = true;
        else if (arg.startsWith(QLatin1String("--cadastro="))) {
            for (const QString& n : arg.mid(11).split(u',', Qt::SkipEmptyParts)) {
                bool ok = false;
                const int t = n.trimmed().toInt(&ok);
                if (!ok || t < 1 || t > 99) {
                    std::fprintf(stderr, "Terminal inválido em --cadastro: use números de 1 a 99 separados por vírgula.\n");
                    return std::nullopt;
                }
                a.cadastro.insert(t);
            }
        }
        else if (arg.startsWith(QLatin1String("--"))) {
            std::fprintf(stderr, "Opção desconhecida: %s\n", qPrintable(arg));
            return std::nullopt;
        } else a.posicionais << arg;
    }
    if (a.posicionais.isEmpty() || a.posicionais.size() > 4 || (!a.cadastro.isEmpty() && a.posicionais.size() < 2))
        return std::nullopt;
    return a;
}

// The shop's shared settings, PASTA/Pdv.ini: made from the file beside this
// program (the shipped one) with a cipher key of its own, which a copy of
// another installation's file must not carry over; kept once made.
pdv::core::Instalacao garantirPdvIni(const QString& arquivo)
{
    if (QFile::exists(arquivo)) return pdv::core::garantirChaveCifra(arquivo);
    QByteArray modelo;
    QFile f(QCoreApplication::applicationDirPath() + QStringLiteral("/Pdv.ini"));
    if (f.open(QIODevice::ReadOnly)) modelo = f.readAll();
    const QString novo = arquivo + QStringLiteral(".novo");
    QString erro;
    if (!pdv::host::writePrivateFile(novo, modelo, &erro))
        throw std::runtime_error("Não foi possível gravar " + novo.toStdString() + ": " + erro.toStdString());
    pdv::core::Instalacao s = pdv::core::lerInstalacao(novo);
    pdv::core::gerarChaveCifra(s);
    pdv::core::gravarChaveCifra(novo, s);
    if (!QFile::rename(novo, arquivo)) throw std::runtime_error("Não foi possível gravar " + arquivo.toStdString());
    return pdv::core::lerInstalacao(arquivo);
}

// A backup of the database through the server's own gbak service, written
// by the server beside the database: the server reads it at its disk's
// speed, and its files stay where its user may write. The password goes
// in the environment (ISC_PASSWORD, read by the client library), never on
// the command line. The backup's path, or nothing with `erro` set.
std::optional<QString> copiaDeSeguranca(const pdv::db::ConnectionParams& p, int versao, QString& erro)
{
    const QString gbak = QStandardPaths::findExecutable(QStringLiteral("gbak"));
    if (gbak.isEmpty()) {
        erro = QStringLiteral("o gbak do Firebird (pacote firebird3.0-utils) não está instalado neste computador");
        return std::nullopt;
    }
    QString base = p.database;
    if (base.endsWith(QLatin1String(".fdb"), Qt::CaseInsensitive)) base.chop(4);
    const QString copia = QStringLiteral("%1.versao-%2.%3.fbk")
                              .arg(base)
                              .arg(versao)
                              .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QProcess g;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), p.user);
    env.insert(QStringLiteral("ISC_PASSWORD"), p.password);
    g.setProcessEnvironment(env);
    g.setProcessChannelMode(QProcess::MergedChannels);
    g.start(gbak, {QStringLiteral("-b"), QStringLiteral("-se"), p.server + u'/' + p.port + QStringLiteral(":service_mgr"),
                   p.database, copia});
    if (!g.waitForStarted() || !g.waitForFinished(-1) || g.exitStatus() != QProcess::NormalExit || g.exitCode() != 0) {
        erro = QStringLiteral("gbak: ") + QString::fromLocal8Bit(g.readAll()).trimmed();
        if (erro == QLatin1String("gbak: ")) erro += g.errorString();
        return std::nullopt;
    }
    return copia;
}

// Brings the structure up to this program's. A database with rows whose
// structure is behind is backed up first; a step that fails says where
// that backup is.
bool atualizarEstrutura(pdv::db::Connection& admin, const pdv::db::ConnectionParams& p)
{
    const int versao = pdv::core::schema::databaseVersion(admin);
    if (versao == 0 || pdv::core::schema::estruturaCompletaEmDia(admin)) {
        pdv::core::schema::ensureColunasImpressora(admin);
        return true;
    }
    QString erro;
    const auto copia = copiaDeSeguranca(p, versao, erro);
    if (!copia) {
        std::fprintf(stderr,
                     "Não foi possível copiar o banco antes de atualizar sua estrutura (%s). A estrutura não foi "
                     "alterada.\n",
                     qPrintable(erro));
        return false;
    }
    std::printf("Cópia do banco (estrutura %d) gravada no servidor em %s antes da atualização.\n", versao, qPrintable(*copia));
    try {
        pdv::core::schema::ensureColunasImpressora(admin);
    } catch (const std::exception& e) {
        std::fprintf(stderr,
                     "A atualização da estrutura do banco falhou: %s\nOs dados estão intactos: a cópia feita antes da "
                     "atualização está no servidor em %s (restaure-a com gbak -c se o banco não abrir).\n",
                     e.what(), qPrintable(*copia));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    pdv::host::disableCoreDumps();
    QCoreApplication app(argc, argv);
    const auto argumentos = lerArgumentos(app.arguments().mid(1));
    if (!argumentos) {
        std::fprintf(stderr, "Uso: pdv-banco [--demonstracao] [--cadastro=N[,N...]] SERVIDOR[/PORTA]:CAMINHO [LOJA [PASTA [TERMINAIS]]]\n");
        return 2;
    }
    const QStringList& args = argumentos->posicionais;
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
        if (!atualizarEstrutura(admin, p)) return 1;
        if (args.size() < 2) {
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
        // leaves room for the "_01" of a terminal's, which also names its
        // row (a terminal's name has at most 15 characters).
        static const QRegularExpression nome(QStringLiteral("^[A-Z][A-Z0-9_]{0,11}$"));
        if (!nome.match(loja).hasMatch()) {
            std::fprintf(stderr, "Nome inválido para a loja: use letras, dígitos e _, começando por uma letra (até 12).\n");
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
        const auto terminal = [&](int t) { return loja + QStringLiteral("_%1").arg(t, 2, 10, QLatin1Char('0')); };
        prepara(loja + QStringLiteral("_RET"), pasta + QStringLiteral("/retaguarda"), true);
        for (int t = 1; t <= terminais; ++t) prepara(terminal(t), pasta + u'/' + terminal(t), false);

        // The settings all of them share, beside each login.
        const QString pdvIni = pasta + QStringLiteral("/Pdv.ini");
        pdv::core::definirInstalacao(garantirPdvIni(pdvIni));
        QFile mestre(pdvIni);
        if (!mestre.open(QIODevice::ReadOnly)) throw std::runtime_error("Não foi possível ler " + pdvIni.toStdString());
        const QByteArray comum = mestre.readAll();
        QStringList pastas{pasta + QStringLiteral("/retaguarda")};
        for (int t = 1; t <= terminais; ++t) pastas << pasta + u'/' + terminal(t);
        for (const QString& dir : pastas) {
            const QString ini = dir + QStringLiteral("/Pdv.ini");
            if (QFile::exists(ini)) continue;
            QString erro;
            if (!pdv::host::writePrivateFile(ini, comum, &erro))
                throw std::runtime_error("Não foi possível gravar " + ini.toStdString() + ": " + erro.toStdString());
        }
        std::printf("Configurações comuns aos terminais (chave de cifra) em %s, copiadas para a pasta de cada usuário.\n",
                    qPrintable(pdvIni));

        // The shop's rows, through the main data module's datasets (as
        // pdv-demo writes them), as the administrator.
        pdv::core::TDados dados;
        dados.Conexao.setParams(p);
        dados.Conexao.afterConnect = nullptr;
        dados.Conexao.open();
        bool sorteadaSupervisor = false, sorteadaCaixa = false;
        const QString supervisor = pdv::core::senhaInicial("PDV_BANCO_SENHA_SUPERVISOR", sorteadaSupervisor);
        // The receipt printer of a new terminal writes to this file in the
        // folder the checkout starts in.
        const QString impressora = QStringLiteral("impressora.txt");
        bool feita = false;
        if (argumentos->demonstracao) {
            const pdv::core::SenhasDemo senhas{supervisor, pdv::core::senhaInicial("PDV_BANCO_SENHA_CAIXA", sorteadaCaixa)};
            feita = pdv::core::criarDadosDemo(dados, senhas, impressora);
            if (feita) {
                std::printf("Loja de demonstração gravada.\nUsuário ADMIN (supervisor)");
                if (sorteadaSupervisor) std::printf(", senha %s", qPrintable(senhas.administrador));
                std::printf(".\nUsuário CAIXA (operador de caixa)");
                if (sorteadaCaixa) std::printf(", senha %s", qPrintable(senhas.caixa));
                std::printf(".\n");
            }
        } else {
            feita = pdv::core::criarLoja(dados, supervisor);
            if (feita) {
                std::printf("Empresa gravada (complete seus dados na retaguarda).\nUsuário ADMIN (supervisor)");
                if (sorteadaSupervisor) std::printf(", senha %s", qPrintable(supervisor));
                std::printf(".\n");
            }
        }
        if (feita) {
            if (sorteadaSupervisor || sorteadaCaixa) std::printf("Anote as senhas: não serão mostradas de novo.\n");
            // The shop's first users may work at the checkout.
            pdv::core::garantirTelaPDV(dados);
            pdv::core::AjustaPermissoes(dados);
        } else {
            std::printf("O banco já tem uma empresa: empresa e usuários não foram alterados.\n");
        }
        for (int t = 1; t <= terminais; ++t) {
            const QString conta = QStringLiteral("CAIXA %1").arg(t, 2, 10, QLatin1Char('0'));
            const auto feito = pdv::core::garantirTerminal(dados, terminal(t), conta, impressora);
            std::printf("Terminal %s (PDV_TERMINAL=%s) %s; caixa %s %s.\n", qPrintable(terminal(t)), qPrintable(terminal(t)),
                        feito.terminal ? "cadastrado" : "já cadastrado", qPrintable(conta),
                        feito.conta ? "cadastrado" : "já cadastrado");
            pdv::core::schema::vincularLoginTerminal(admin, terminal(t), terminal(t));
            if (argumentos->cadastro.contains(t)) {
                pdv::core::schema::liberarCadastro(admin, terminal(t));
                std::printf("Terminal %s pode incluir e alterar produtos.\n", qPrintable(terminal(t)));
            }
        }
        dados.Conexao.close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Falha ao preparar o banco no servidor: %s\n", e.what());
        return 1;
    }
    return 0;
}
