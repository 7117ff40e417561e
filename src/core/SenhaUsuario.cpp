#include "core/SenhaUsuario.h"

#include "core/Udados.h"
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
    return d.Conexao.scalar(QStringLiteral("select first 1 MANTER_SENHA_CIFRADA from CONFIG order by CODIGO"))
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

namespace {

// The failure is recorded in a short transaction of its own (kept whatever
// the caller does next); a row another terminal is writing at that moment
// is left as it is.
void registrarTentativa(TDados& d, int codigo, bool certa)
{
    try {
        pdv::db::Transaction tx(d.Conexao);
        d.Conexao.scalar(QStringLiteral("select GRAVADO from PDV_TENTATIVA_SENHA(:codigo, :certa)"),
                         {{QStringLiteral("codigo"), codigo}, {QStringLiteral("certa"), certa ? 1 : 0}});
        tx.commit();
    } catch (const pdv::db::DbError& e) {
        if (!e.isLockConflict()) throw;
    }
}

ResultadoSenha conferir(TDados& d, int codigo, const QString& digitada, const QString& cifrada, const QString& hash);

}  // namespace

ResultadoSenha conferirSenhaUsuario(TDados& d, int codigo, const QString& digitada, ExigenciasUsuario exige)
{
    QString sql = QStringLiteral("select SENHA, SENHA_HASH, coalesce(FALHAS_SENHA, 0) FALHAS, "
                                 "datediff(second from coalesce(ULTIMA_FALHA_SENHA, current_timestamp) to "
                                 "current_timestamp) DESDE from USUARIOS where CODIGO = :codigo");
    if (exige.ativo) sql += QStringLiteral(" and ATIVO = 'S'");
    if (exige.supervisor) sql += QStringLiteral(" and SUPERVISOR = 'S'");
    QString cifrada, hash;
    int falhas = 0;
    qint64 desde = 0;
    {
        pdv::db::Query q(d.Conexao, sql);
        q.setParam(QStringLiteral("codigo"), codigo);
        q.open();
        if (q.eof()) return ResultadoSenha::UsuarioAusente;
        cifrada = q.text(QStringLiteral("SENHA")).trimmed();
        hash = q.text(QStringLiteral("SENHA_HASH")).trimmed();
        falhas = q.value(QStringLiteral("FALHAS")).toInt();
        desde = q.value(QStringLiteral("DESDE")).toLongLong();
    }
    // An empty password never authenticates, on either side.
    if (digitada.isEmpty()) return ResultadoSenha::SemSenha;
    if (desde < esperaAposFalhas(falhas)) return ResultadoSenha::Aguarde;
    const ResultadoSenha r = conferir(d, codigo, digitada, cifrada, hash);
    if (r == ResultadoSenha::Invalida) registrarTentativa(d, codigo, false);
    else if (r == ResultadoSenha::Confere && falhas > 0) registrarTentativa(d, codigo, true);
    return r;
}

namespace {

ResultadoSenha conferir(TDados& d, int codigo, const QString& digitada, const QString& cifrada, const QString& hash)
{
    if (!hash.isEmpty()) {
        if (!conferirRegistroSenha(digitada, hash)) return ResultadoSenha::Invalida;
        // The setting may have changed since the hash was written.
        const bool manter = manterSenhaCifrada(d);
        const bool emDia = manter ? cifrada == d.Crypt(QStringLiteral("C"), digitada)
                                  : cifrada == QLatin1String(kSenhaSomenteHash);
        if (!emDia) {
            try {
                gravar(d, codigo, digitada, hash);
            } catch (const pdv::db::DbError& e) {
                if (!e.isLockConflict()) throw;
            }
        }
        return ResultadoSenha::Confere;
    }

    if (cifrada.isEmpty() || cifrada == QLatin1String(kSenhaSomenteHash)) return ResultadoSenha::SemSenha;
    if (d.Crypt(QStringLiteral("C"), digitada) != cifrada) return ResultadoSenha::Invalida;
    try {
        gravar(d, codigo, digitada, gerarRegistroSenha(digitada));
    } catch (const pdv::db::DbError& e) {
        // Another terminal is writing this row (the same user logging in
        // there): the hash is filled at the next check.
        if (!e.isLockConflict()) throw;
    }
    return ResultadoSenha::Confere;
}

}  // namespace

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
