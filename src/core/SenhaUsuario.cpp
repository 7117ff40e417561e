#include "core/SenhaUsuario.h"

#include "core/Udados.h"
#include "core/schema/Schema.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QStringList>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

namespace pdv::core {

namespace {

constexpr char kEsquema[] = "pbkdf2-sha512";
constexpr int kTamanhoSal = 16;     // 128 bits, NIST SP 800-132 asks for at least that
constexpr int kTamanhoChave = 32;
constexpr int kMinIteracoes = 1000;
constexpr int kMaxIteracoes = 10000000;  // a record written by someone else cannot stall a login

QByteArray derivar(const QString& senha, const QByteArray& sal, int iteracoes, int tamanho)
{
    const QByteArray s = senha.toUtf8();
    QByteArray out(tamanho, '\0');
    if (PKCS5_PBKDF2_HMAC(s.constData(), int(s.size()), reinterpret_cast<const unsigned char*>(sal.constData()),
                          int(sal.size()), iteracoes, EVP_sha512(), tamanho,
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        throw std::runtime_error("Falha ao calcular o resumo da senha.");
    return out;
}

bool manterSenhaCifrada(TDados& d)
{
    return d.Conexao.scalar(QStringLiteral("select first 1 MANTER_SENHA_CIFRADA from %1 order by CODIGO").arg(schema::tabelaDeLeitura(d.Conexao, "CONFIG")))
               .toString()
               .trimmed()
           == QLatin1String("S");
}

// The SENHA the setting asks for beside a record.
QString senhaGuardada(TDados& d, const QString& senha)
{
    return manterSenhaCifrada(d) ? d.Crypt(QStringLiteral("C"), senha) : QString::fromLatin1(kSenhaSomenteHash);
}

// Gives a row that has an old password its first record, or writes again
// the SENHA beside the record it has, in a short transaction of its own.
// The database procedure does it, so a terminal's login never replaces
// one record with another; false when the row was not written.
bool gravar(TDados& d, int codigo, const QString& senha, const QString& hash)
{
    const QString guardada = senhaGuardada(d, senha);
    pdv::db::Transaction tx(d.Conexao);
    const int gravado = d.Conexao
                            .scalar(QStringLiteral("select GRAVADO from PDV_GRAVA_SENHA(:codigo, :senha, :hash)"),
                                    {{QStringLiteral("codigo"), codigo},
                                     {QStringLiteral("senha"), guardada},
                                     {QStringLiteral("hash"), hash}})
                            .toInt();
    tx.commit();
    return gravado > 0;
}

}  // namespace

std::optional<RegistroSenha> lerRegistroSenha(const QString& registro)
{
    const QStringList partes = registro.trimmed().split(u'$');
    if (partes.size() != 4 || partes[0] != QLatin1String(kEsquema)) return std::nullopt;
    bool ok = false;
    const int iteracoes = partes[1].toInt(&ok);
    if (!ok || iteracoes < kMinIteracoes || iteracoes > kMaxIteracoes) return std::nullopt;
    const auto b64 = [](const QString& t) {
        return QByteArray::fromBase64Encoding(t.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    };
    const auto sal = b64(partes[2]);
    const auto chave = b64(partes[3]);
    if (!sal || !chave) return std::nullopt;
    const QByteArray& s = *sal;
    const QByteArray& k = *chave;
    if (s.size() < kTamanhoSal || s.size() > 64 || k.size() < 16 || k.size() > 64) return std::nullopt;
    return RegistroSenha{iteracoes, s, k};
}

QString gerarRegistroSenha(const QString& senha, int iteracoes)
{
    QByteArray sal(kTamanhoSal, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(sal.data()), kTamanhoSal) != 1)
        throw std::runtime_error("Falha do gerador de números aleatórios do sistema.");
    const QByteArray chave = derivar(senha, sal, iteracoes, kTamanhoChave);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QLatin1String(kEsquema))
        .arg(iteracoes)
        .arg(QString::fromLatin1(sal.toBase64()), QString::fromLatin1(chave.toBase64()));
}

bool conferirRegistroSenha(const QString& senha, const QString& registro)
{
    const auto r = lerRegistroSenha(registro);
    if (!r) return false;
    const QByteArray calculada = derivar(senha, r->sal, r->iteracoes, int(r->chave.size()));
    return CRYPTO_memcmp(calculada.constData(), r->chave.constData(), size_t(calculada.size())) == 0;
}

int esperaAposFalhas(int falhas)
{
    if (falhas < 3) return 0;
    return falhas - 3 >= 8 ? 900 : std::min(900, 5 << (falhas - 3));
}

ResultadoSenha conferirSenhaUsuario(TDados& d, int codigo, const QString& digitada, ExigenciasUsuario exige)
{
    // The row through the view (the checkouts' login reads no password);
    // the record's salt and rounds, the key of what was typed derived here
    // and compared by the database, which counts the failures: the password
    // never leaves this machine and the record never comes to it.
    QString sql = QStringLiteral("select CODIGO from VW_USUARIOS where CODIGO = :codigo");
    if (exige.ativo) sql += QStringLiteral(" and ATIVO = 'S'");
    if (exige.supervisor) sql += QStringLiteral(" and SUPERVISOR = 'S'");
    if (!d.Conexao.scalar(sql, {{QStringLiteral("codigo"), codigo}}).isValid()) return ResultadoSenha::UsuarioAusente;
    // An empty password never authenticates, on either side.
    if (digitada.isEmpty()) return ResultadoSenha::SemSenha;
    int iteracoes = 0, tamanho = 0, espera = 0;
    QString sal;
    {
        pdv::db::Query q(d.Conexao, QStringLiteral("select ITERACOES, SAL, TAMANHO, ESPERA from PDV_SAL_SENHA(:codigo)"));
        q.setParam(QStringLiteral("codigo"), codigo);
        q.open();
        // No record: only the back office gives this user a password.
        if (q.eof()) return ResultadoSenha::SemSenha;
        iteracoes = q.value(QStringLiteral("ITERACOES")).toInt();
        sal = q.text(QStringLiteral("SAL")).trimmed();
        tamanho = q.value(QStringLiteral("TAMANHO")).toInt();
        espera = q.value(QStringLiteral("ESPERA")).toInt();
    }
    if (espera > 0) return ResultadoSenha::Aguarde;
    const auto lido = QByteArray::fromBase64Encoding(sal.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!lido || iteracoes < kMinIteracoes || iteracoes > kMaxIteracoes || (*lido).size() < kTamanhoSal
        || (*lido).size() > 64 || tamanho < 16 || tamanho > 64)
        return ResultadoSenha::SemSenha;  // a record this program did not write
    const QString chave = QString::fromLatin1(derivar(digitada, *lido, iteracoes, tamanho).toBase64());
    QString resultado;
    {
        pdv::db::Transaction tx(d.Conexao);
        resultado = d.Conexao
                        .scalar(QStringLiteral("select RESULTADO from PDV_CONFERE_SENHA(:codigo, :chave)"),
                                {{QStringLiteral("codigo"), codigo}, {QStringLiteral("chave"), chave}})
                        .toString()
                        .trimmed();
        tx.commit();
    }
    if (resultado == QLatin1String("S")) return ResultadoSenha::Confere;
    if (resultado == QLatin1String("A")) return ResultadoSenha::Aguarde;
    return ResultadoSenha::Invalida;
}

int migrarSenhasCifradas(TDados& d)
{
    std::vector<std::pair<int, QString>> antigas;
    {
        pdv::db::Query q(d.Conexao, QStringLiteral("select CODIGO, SENHA from USUARIOS where coalesce(SENHA_HASH, '') = '' "
                                                   "and coalesce(SENHA, '') not in ('', '%1')")
                                        .arg(QLatin1String(kSenhaSomenteHash)));
        q.open();
        for (; !q.eof(); q.next())
            antigas.emplace_back(q.value(QStringLiteral("CODIGO")).toInt(), q.text(QStringLiteral("SENHA")).trimmed());
    }
    int migradas = 0;
    for (const auto& [codigo, cifrada] : antigas) {
        QString senha;
        try {
            senha = d.Crypt(QStringLiteral("D"), cifrada);
        } catch (const std::invalid_argument&) {
            continue;  // not the cipher: nothing this can verify
        }
        if (senha.isEmpty()) continue;
        try {
            if (gravar(d, codigo, senha, gerarRegistroSenha(senha))) ++migradas;
        } catch (const pdv::db::DbError& e) {
            if (!e.isLockConflict()) throw;
        }
    }
    return migradas;
}

void definirSenhaUsuario(TDados& d, int codigo, const QString& senha)
{
    if (senha.isEmpty()) throw std::invalid_argument(kMsgSemSenha);
    if (senha.size() < kMinSenhaSupervisor
        && d.Conexao.scalar(QStringLiteral("select SUPERVISOR from USUARIOS where CODIGO = :codigo"),
                            {{QStringLiteral("codigo"), codigo}})
                   .toString()
                   .trimmed()
               == QLatin1String("S"))
        throw std::invalid_argument(kMsgSenhaSupervisorCurta);
    // A new password: the back office's login writes the row itself (the
    // terminals' may not).
    const QString hash = gerarRegistroSenha(senha);
    const QString guardada = senhaGuardada(d, senha);
    pdv::db::Transaction tx(d.Conexao);
    d.Conexao.execute(QStringLiteral("update USUARIOS set SENHA = :senha, SENHA_HASH = :hash, ECAIXA = 'C' "
                                     "where CODIGO = :codigo"),
                      {{QStringLiteral("senha"), guardada},
                       {QStringLiteral("hash"), hash},
                       {QStringLiteral("codigo"), codigo}});
    tx.commit();
}

}  // namespace pdv::core
