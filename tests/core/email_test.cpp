// The company's e-mail account read from its parameters row.
#include "core/Udados.Email.h"
#include "core/Udados.h"
#include "platform/ui/ModalTesting.h"
#include "support/TestDb.h"

#include "platform/host/Host.h"

#include <gtest/gtest.h>

using pdv::core::TEmail;

namespace {

class EmailTest : public pdv::test::DadosFixture {
protected:
    void SetUp() override
    {
        DadosFixture::SetUp();
        dados->idEmpresa = 1;
    }
    void parametros(int empresa, const char* ssl, const char* tls)
    {
        db.execute("insert into VENDAS_PARAMETROS (EMPRESA, EMAILHOST, EMAILPORTA, EMAILUSER, EMAILSENHA, EMAILSSL, "
                   "EMAILTLS) values (:e, 'smtp.loja.com.br', 587, 'loja@loja.com.br', :s, :ssl, :tls)",
                   {{"e", empresa}, {"s", dados->Crypt("C", QString::fromUtf8("Senh@-ção"))}, {"ssl", ssl}, {"tls", tls}});
    }
};

}  // namespace

TEST_F(EmailTest, ReadsTheSessionCompanysRowWithThePasswordDeciphered)
{
    parametros(1, "S", "N");
    parametros(2, "N", "S");
    TEmail e;
    e.GetEmail(*dados);
    EXPECT_EQ(e.usuario, "loja@loja.com.br");
    EXPECT_EQ(e.Senha, QString::fromUtf8("Senh@-ção"));
    EXPECT_EQ(e.servidor, "smtp.loja.com.br");
    EXPECT_EQ(e.porta, "587");  // passed on as stored
    EXPECT_TRUE(e.SSL);
    EXPECT_FALSE(e.TLS);
    // Read on its own: the shared dataset is not left open on a company.
    EXPECT_FALSE(dados->qryConfig.isOpen());

    // A screen holding the shared dataset open on a company is read as is.
    dados->qryConfig.setParam("ID", 2);
    dados->qryConfig.open();
    TEmail f;
    f.GetEmail(*dados);
    EXPECT_TRUE(f.TLS);
    EXPECT_FALSE(f.SSL);
}

TEST_F(EmailTest, FlagsOnceOnStayOnAndAMissingRowGivesEmptyTexts)
{
    parametros(1, "S", "S");
    TEmail e;
    e.GetEmail(*dados);
    db.execute("update VENDAS_PARAMETROS set EMAILSSL = 'N', EMAILTLS = null, EMAILHOST = 'smtp2.loja.com.br'");
    e.GetEmail(*dados);
    EXPECT_TRUE(e.SSL);
    EXPECT_TRUE(e.TLS);
    EXPECT_EQ(e.servidor, "smtp2.loja.com.br");

    dados->idEmpresa = 9;  // no parameters row
    e.GetEmail(*dados);
    EXPECT_TRUE(e.usuario.isEmpty());
    EXPECT_TRUE(e.Senha.isEmpty());
    EXPECT_TRUE(e.servidor.isEmpty());
    EXPECT_TRUE(e.porta.isEmpty());
    EXPECT_TRUE(e.SSL);
    EXPECT_TRUE(e.TLS);
}

TEST_F(EmailTest, StartUpFillsTheDataModulesRecord)
{
    parametros(1, "N", "S");
    pdv::core::TDados outro;
    outro.pedirTermino = [] { ADD_FAILURE() << "terminate"; };
    outro.idEmpresa = 1;
    if (!pdv::host::isConnectedToInternet()) modal->expectMessage(QStringLiteral("Internet"));
    outro.DataModuleCreate(bancoIni);
    EXPECT_EQ(outro.Email.servidor, "smtp.loja.com.br");
    EXPECT_EQ(outro.Email.Senha, QString::fromUtf8("Senh@-ção"));
    EXPECT_TRUE(outro.Email.TLS);
    EXPECT_FALSE(outro.Email.SSL);

    // A password that does not decipher reaches the caller.
    db.execute("update VENDAS_PARAMETROS set EMAILSENHA = 'XYZ'");
    TEmail e;
    EXPECT_THROW(e.GetEmail(*dados), std::exception);
}
