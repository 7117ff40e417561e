// Users' passwords: salted hashes, the move from the enciphered column, and
// empty passwords.
#include "support/TestDb.h"

#include "core/Crypt.h"
#include "core/SenhaUsuario.h"
#include "core/Udados.h"
#include "platform/db/Transaction.h"
#include "platform/host/Host.h"
#include "platform/ui/ModalTesting.h"

using namespace pdv::core;

namespace {

TEST(RegistroSenha, EqualPasswordsGiveDifferentRecordsThatBothVerify)
{
    const QString a = gerarRegistroSenha("SENHA1", 1000), b = gerarRegistroSenha("SENHA1", 1000);
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.contains("SENHA1"));
    for (const QString& r : {a, b}) {
        EXPECT_TRUE(conferirRegistroSenha("SENHA1", r));
        EXPECT_FALSE(conferirRegistroSenha("SENHA2", r));
        EXPECT_FALSE(conferirRegistroSenha("", r));
    }
    ASSERT_TRUE(lerRegistroSenha(gerarRegistroSenha("X")).has_value());
    EXPECT_EQ(lerRegistroSenha(gerarRegistroSenha("X"))->iteracoes, kIteracoesSenha);
}

TEST(RegistroSenha, MalformedRecordsNeverVerify)
{
    const QString bom = gerarRegistroSenha("ABC", 1000);
    const QStringList p = bom.split('$');
    const QString sal = p[2], chave = p[3];
    const QString casos[] = {
        "",
        "ABC",
        kSenhaSomenteHash,
        "pbkdf2-sha512$1000$" + sal,                                // missing key
        "pbkdf2-sha256$1000$" + sal + "$" + chave,                  // other scheme
        "pbkdf2-sha512$999$" + sal + "$" + chave,                   // too few iterations
        "pbkdf2-sha512$2000000000$" + sal + "$" + chave,            // would stall the login
        "pbkdf2-sha512$-5$" + sal + "$" + chave,
        "pbkdf2-sha512$1000$!!!!$" + chave,                         // not Base64
        "pbkdf2-sha512$1000$QUJD$" + chave,                         // 3-byte salt
        "pbkdf2-sha512$1000$" + sal + "$QUJD",                      // 3-byte key
        "pbkdf2-sha512$1000$" + sal + "$" + chave + "$x",
    };
    for (const QString& c : casos) {
        SCOPED_TRACE(c.toStdString());
        EXPECT_FALSE(lerRegistroSenha(c).has_value());
        EXPECT_FALSE(conferirRegistroSenha("ABC", c));
    }
    EXPECT_TRUE(conferirRegistroSenha("ABC", bom));
}

class SenhaUsuarioTest : public pdv::test::DadosFixture {
protected:
    void SetUp() override
    {
        DadosFixture::SetUp();
        db.execute("insert into CONFIG (CODIGO) values (1)");
    }
    void usuario(int codigo, const QString& login, const QVariant& senha, const QVariant& ecaixa = "C")
    {
        db.execute("insert into USUARIOS (CODIGO, LOGIN, SENHA, ECAIXA, ATIVO, SUPERVISOR) values (:c, :l, :s, :e, 'S', 'N')",
                   {{"c", codigo}, {"l", login}, {"s", senha}, {"e", ecaixa}});
    }
    QString coluna(const char* col, int codigo)
    {
        return db.scalar(QString("select %1 from USUARIOS where CODIGO = :c").arg(col), {{"c", codigo}}).toString();
    }
};

// The old cipher XORs every password with the same key stream: a cashier
// who knows his own password and reads the table recovers the others.
QString recuperarComOProprio(const QString& minhaSenha, const QString& minhaCifra, const QString& outraCifra)
{
    auto par = [](const QString& h, int i) { return h.mid(2 * i, 2).toInt(nullptr, 16); };
    QString out;
    for (int i = 1; i <= minhaSenha.size() && 2 * i < outraCifra.size(); ++i) {
        const int k = par(minhaCifra, i) ^ ((par(minhaCifra, i - 1) + minhaSenha.at(i - 1).unicode()) % 255);
        const int t = par(outraCifra, i) ^ k;
        const int prev = par(outraCifra, i - 1);
        out += QChar(char16_t(prev < t ? t - prev : t - prev + 255));
    }
    return out;
}

TEST_F(SenhaUsuarioTest, KnowingOnesOwnPasswordRevealsNoOtherStoredValue)
{
    // The attack works on the enciphered column...
    ASSERT_EQ(recuperarComOProprio("CAIXA1", dados->Crypt("C", "CAIXA1"), dados->Crypt("C", "GERENTE")), "GERENT");

    usuario(1, "CAIXA", QVariant());
    usuario(2, "GERENTE", QVariant());
    usuario(3, "OUTRO", QVariant());
    definirSenhaUsuario(*dados, 1, "CAIXA1");
    definirSenhaUsuario(*dados, 2, "GERENTE");
    definirSenhaUsuario(*dados, 3, "GERENTE");
    // ... and finds nothing in what is stored now.
    for (const char* col : {"SENHA", "SENHA_HASH"}) {
        SCOPED_TRACE(col);
        const QString rec = recuperarComOProprio("CAIXA1", coluna(col, 1), coluna(col, 2));
        EXPECT_FALSE(rec.startsWith("GER"));
        EXPECT_FALSE(coluna(col, 2).contains("GERENTE"));
    }
    EXPECT_EQ(coluna("SENHA", 2), kSenhaSomenteHash);
    EXPECT_NE(coluna("SENHA_HASH", 2), coluna("SENHA_HASH", 3));  // equal passwords, different records
    EXPECT_EQ(coluna("ECAIXA", 2), "C");
    EXPECT_EQ(conferirSenhaUsuario(*dados, 2, "GERENTE"), ResultadoSenha::Confere);
    EXPECT_EQ(conferirSenhaUsuario(*dados, 3, "GERENTE"), ResultadoSenha::Confere);
    EXPECT_EQ(conferirSenhaUsuario(*dados, 2, "CAIXA1"), ResultadoSenha::Invalida);
}

// A row with only the old cipher has no login: the check reads no cipher
// and writes nothing. The back office's start gives it its record.
TEST_F(SenhaUsuarioTest, EncipheredRowHasNoLoginUntilItGetsItsRecord)
{
    const QString cifrada = dados->Crypt("C", "1234");
    usuario(1, "CAIXA", cifrada);
    for (const char* digitada : {"1234", "9999"}) {
        SCOPED_TRACE(digitada);
        EXPECT_EQ(conferirSenhaUsuario(*dados, 1, digitada), ResultadoSenha::SemSenha);
    }
    EXPECT_TRUE(coluna("SENHA_HASH", 1).isEmpty());
    EXPECT_EQ(coluna("SENHA", 1), cifrada);
    EXPECT_EQ(coluna("FALHAS_SENHA", 1).toInt(), 0);
    EXPECT_EQ(migrarSenhasCifradas(*dados), 1);
    EXPECT_EQ(conferirSenhaUsuario(*dados, 1, "1234"), ResultadoSenha::Confere);
    EXPECT_EQ(conferirSenhaUsuario(*dados, 1, "12345"), ResultadoSenha::Invalida);
}

// The database compares the key and counts a wrong one in a transaction
// of its own: the caller's rollback keeps the count, and while the user
// waits not even the right key is compared.
TEST_F(SenhaUsuarioTest, TheDatabaseCountsWhatTheCallerRollsBack)
{
    usuario(1, "GERENTE", QVariant());
    definirSenhaUsuario(*dados, 1, "432100");
    const auto confere = [&](int codigo, const QString& chave) {
        pdv::db::Transaction tx(dados->Conexao);
        const QString r =
            dados->Conexao.scalar("select RESULTADO from PDV_CONFERE_SENHA(:c, :k)", {{"c", codigo}, {"k", chave}}).toString();
        tx.commit();
        return r;
    };
    {
        pdv::db::Transaction tx(dados->Conexao);
        EXPECT_EQ(conferirSenhaUsuario(*dados, 1, "000000"), ResultadoSenha::Invalida);
        EXPECT_EQ(dados->Conexao.scalar("select RESULTADO from PDV_CONFERE_SENHA(1, 'AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=')")
                      .toString(),
                  "N");
        EXPECT_EQ(dados->Conexao.scalar("select RESULTADO from PDV_CONFERE_SENHA(1, '')").toString(), "N");
    }  // rolled back
    EXPECT_EQ(coluna("FALHAS_SENHA", 1), "2");
    EXPECT_EQ(conferirSenhaUsuario(*dados, 1, "000001"), ResultadoSenha::Invalida);
    const QString chave = coluna("SENHA_HASH", 1).section('$', 3, 3);
    EXPECT_EQ(confere(1, chave), "A");
    EXPECT_GT(dados->Conexao.scalar("select ESPERA from PDV_SAL_SENHA(1)").toInt(), 0);
    EXPECT_EQ(coluna("FALHAS_SENHA", 1), "3");
    db.execute("update USUARIOS set ULTIMA_FALHA_SENHA = dateadd(-6 second to current_timestamp) where CODIGO = 1");
    EXPECT_EQ(confere(1, chave), "S");
    EXPECT_EQ(coluna("FALHAS_SENHA", 1), "0");
    // Another user's key, or a record of another form, never matches.
    usuario(2, "OUTRO", QVariant());
    definirSenhaUsuario(*dados, 2, "432100");
    EXPECT_EQ(confere(2, chave), "N");
    db.execute("update USUARIOS set SENHA_HASH = :h where CODIGO = 2", {{"h", "x$" + chave}});
    EXPECT_EQ(confere(2, chave), "N");
    EXPECT_FALSE(dados->Conexao.scalar("select ITERACOES from PDV_SAL_SENHA(2)").isValid());
}

// A supervisor's password releases what the cashiers may not do: at
// least 6 characters; a cashier's may be a PIN.
TEST_F(SenhaUsuarioTest, ASupervisorsPasswordHasSixCharacters)
{
    usuario(1, "GERENTE", QVariant());
    usuario(2, "CAIXA", QVariant());
    db.execute("update USUARIOS set SUPERVISOR = 'S' where CODIGO = 1");
    for (const char* curta : {"1", "12345"}) {
        SCOPED_TRACE(curta);
        try {
            definirSenhaUsuario(*dados, 1, curta);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), kMsgSenhaSupervisorCurta);
        }
    }
    EXPECT_TRUE(coluna("SENHA_HASH", 1).isEmpty());
    EXPECT_NO_THROW(definirSenhaUsuario(*dados, 1, "123456"));
    EXPECT_NO_THROW(definirSenhaUsuario(*dados, 2, "1234"));
    EXPECT_EQ(conferirSenhaUsuario(*dados, 1, "123456", {.ativo = true, .supervisor = true}), ResultadoSenha::Confere);
    EXPECT_EQ(conferirSenhaUsuario(*dados, 2, "1234", {.ativo = true}), ResultadoSenha::Confere);
}

// Rows written before the hash existed: at the upgrade every one gets its
// record, and nothing the installation key deciphers stays (unless the shop
// keeps the cipher on purpose); rows that are not the cipher are left alone.
TEST_F(SenhaUsuarioTest, OldEncipheredRowsAreMigratedWithoutALogin)
{
    const struct {
        const char* manter;
        bool cifraFica;
    } casos[] = {{nullptr, false}, {"S", true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.manter ? c.manter : "null");
        db.execute("delete from USUARIOS");
        db.execute("update CONFIG set MANTER_SENHA_CIFRADA = :m", {{"m", c.manter ? QVariant(c.manter) : QVariant()}});
        usuario(1, "CAIXA", dados->Crypt("C", "1234"));
        usuario(2, "GERENTE", dados->Crypt("C", "GERENTE9"));
        usuario(3, "SEM", QVariant());
        usuario(4, "ESTRANHA", "nao e cifra");
        definirSenhaUsuario(*dados, 3, "ja-migrada");  // a row already migrated keeps its record
        const QString registro3 = coluna("SENHA_HASH", 3);
        EXPECT_EQ(migrarSenhasCifradas(*dados), 2);
        EXPECT_TRUE(conferirRegistroSenha("1234", coluna("SENHA_HASH", 1)));
        EXPECT_TRUE(conferirRegistroSenha("GERENTE9", coluna("SENHA_HASH", 2)));
        for (int codigo : {1, 2})
            EXPECT_EQ(coluna("SENHA", codigo) == kSenhaSomenteHash, !c.cifraFica) << codigo;
        EXPECT_EQ(coluna("SENHA_HASH", 3), registro3);
        EXPECT_EQ(coluna("SENHA", 4), "nao e cifra");
        EXPECT_TRUE(coluna("SENHA_HASH", 4).isEmpty());
        EXPECT_EQ(conferirSenhaUsuario(*dados, 2, "GERENTE9"), ResultadoSenha::Confere);
        EXPECT_EQ(migrarSenhasCifradas(*dados), 0);  // nothing left to do
    }
}

// From the third wrong password in a row the user waits, longer each time,
// before any password of his is checked; the count is on his row, so a new
// start of the program (a fresh data module) still knows it.
TEST_F(SenhaUsuarioTest, WrongPasswordsMakeTheUserWaitAcrossRestarts)
{
    EXPECT_EQ(esperaAposFalhas(2), 0);
    EXPECT_EQ(esperaAposFalhas(3), 5);
    EXPECT_EQ(esperaAposFalhas(4), 10);
    EXPECT_EQ(esperaAposFalhas(8), 160);
    EXPECT_EQ(esperaAposFalhas(40), 900);
    usuario(1, "GERENTE", QVariant());
    usuario(2, "OUTRO", QVariant());
    definirSenhaUsuario(*dados, 1, "4321");
    definirSenhaUsuario(*dados, 2, "1111");
    for (const char* errada : {"0000", "0001", "0002"})
        EXPECT_EQ(conferirSenhaUsuario(*dados, 1, errada), ResultadoSenha::Invalida);
    EXPECT_EQ(coluna("FALHAS_SENHA", 1), "3");
    EXPECT_FALSE(coluna("ULTIMA_FALHA_SENHA", 1).isEmpty());
    // Even the right password waits now; another user does not.
    EXPECT_EQ(conferirSenhaUsuario(*dados, 1, "4321"), ResultadoSenha::Aguarde);
    EXPECT_EQ(conferirSenhaUsuario(*dados, 2, "1111"), ResultadoSenha::Confere);
    EXPECT_EQ(coluna("FALHAS_SENHA", 1), "3");  // a refused try is not counted
    // A new start of the program (after a longer run of failures, so the
    // wait outlasts a slow start): still waiting.
    db.execute("update USUARIOS set FALHAS_SENHA = 8 where CODIGO = 1");
    dados.reset();
    if (!pdv::host::isConnectedToInternet()) modal->expectMessage(QStringLiteral("Internet"));
    dados = std::make_unique<TDados>();
    dados->pedirTermino = [] { ADD_FAILURE() << "the data module asked to terminate"; };
    dados->DataModuleCreate(bancoIni);
    EXPECT_EQ(conferirSenhaUsuario(*dados, 1, "4321"), ResultadoSenha::Aguarde);
    // The wait over, the right password is checked and clears the count.
    db.execute("update USUARIOS set ULTIMA_FALHA_SENHA = dateadd(-161 second to current_timestamp) where CODIGO = 1");
    EXPECT_EQ(conferirSenhaUsuario(*dados, 1, "4321"), ResultadoSenha::Confere);
    EXPECT_EQ(coluna("FALHAS_SENHA", 1), "0");
    EXPECT_EQ(conferirSenhaUsuario(*dados, 1, "0000"), ResultadoSenha::Invalida);
    EXPECT_EQ(conferirSenhaUsuario(*dados, 1, "4321"), ResultadoSenha::Confere);
}

TEST_F(SenhaUsuarioTest, EmptyPasswordsNeverAuthenticate)
{
    usuario(1, "NULA", QVariant());                       // null, marked by an older migration
    usuario(2, "VAZIA", "");                              // empty enciphered text
    usuario(3, "CERTA", dados->Crypt("C", "1234"));
    usuario(4, "INATIVO", dados->Crypt("C", "1234"));
    db.execute("update USUARIOS set ATIVO = 'N' where CODIGO = 4");
    const struct {
        int codigo;
        const char* digitada;
        ExigenciasUsuario exige;
        ResultadoSenha esperado;
    } casos[] = {
        {1, "", {}, ResultadoSenha::SemSenha},       {1, "X", {}, ResultadoSenha::SemSenha},
        {2, "", {}, ResultadoSenha::SemSenha},       {2, "X", {}, ResultadoSenha::SemSenha},
        {3, "", {}, ResultadoSenha::SemSenha},       {3, "1234", {.ativo = true, .supervisor = true}, ResultadoSenha::UsuarioAusente},
        {4, "1234", {.ativo = true}, ResultadoSenha::UsuarioAusente},
        {9, "1234", {}, ResultadoSenha::UsuarioAusente},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.codigo << " '" << c.digitada << "'");
        EXPECT_EQ(conferirSenhaUsuario(*dados, c.codigo, c.digitada, c.exige), c.esperado);
    }
    EXPECT_TRUE(coluna("SENHA_HASH", 1).isEmpty());
    EXPECT_THROW(definirSenhaUsuario(*dados, 3, ""), std::invalid_argument);
    EXPECT_EQ(conferirSenhaUsuario(*dados, 3, "1234"), ResultadoSenha::SemSenha);  // the cipher alone: no login
    EXPECT_EQ(migrarSenhasCifradas(*dados), 2);
    EXPECT_EQ(conferirSenhaUsuario(*dados, 3, "1234"), ResultadoSenha::Confere);
}

}  // namespace
