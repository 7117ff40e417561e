// E-mail of a stored, authorised NFC-e: issued against the tax-authority
// stand-in, then sent with the company's account to a loopback SMTP server.
#include "closing/uDmNFe.h"
#include "closing/uEmissaoNFCe.h"
#include "core/Udados.Email.h"
#include "core/Udados.h"
#include "nfe_componente/KitNFe.h"
#include "platform/ui/ModalTesting.h"
#include "support/SefazStandIn.NFCe.h"
#include "support/SefazStandIn.h"
#include "nfe_componente/KitNFeConfiguracoes.h"
#include "nfe_componente/KitNFeNotasFiscais.h"
#include "support/NFeFixtures.h"
#include "support/PdfFerramentas.h"
#include "support/SmtpStandIn.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace pdv::closing;
using namespace pdv::dfe;
using pdv::test::ParsedMail;
using pdv::test::SefazStandIn;
using pdv::test::SmtpStandIn;

namespace {

const char* const kSenhaEmail = "Senha-Do-Email-9";

// The fixture seeds what a sale and its issue read, but no VENDAS_PARAMETROS row. A test has to
// insert that row, directly or through nfceAutorizada, before it calls contaEmail, because
// contaEmail is a plain update and would otherwise change nothing.
class NFCeEmailTest : public pdv::test::DadosFixture {
protected:
    // The certificates are made once and shared by the whole suite. The number passed is the CNPJ
    // of the company row, 11.222.333/0001-81, without its punctuation.
    static void SetUpTestSuite()
    {
        certs = pdv::test::GerarCertificados(std::string(PDV_TEST_BINARY_DIR) + "/certs-email", "11222333000181");
    }
    void SetUp() override
    {
        // The base set-up has to run first, because dados and db are used from the next line on.
        DadosFixture::SetUp();
        dados->idEmpresa = 1;
        dados->nometerminal = "CX01";
        // The accented FANTASIA makes the From header need encoding, and EMAIL is the mailbox that
        // receives the message when no recipient is given.
        db.execute("insert into EMPRESA (CODIGO, RAZAO, FANTASIA, CNPJ, IE, ENDERECO, NUMERO, BAIRRO, CIDADE, UF, CEP, "
                   "FONE, EMAIL, ID_UF, ID_CIDADE, CRT) values (1, 'LOJA TESTE LTDA', 'Padaria São José', "
                   "'11.222.333/0001-81', '111.222.333.444', 'RUA A', '10', 'CENTRO', 'SAO PAULO', 'SP', "
                   "'01001-000', '(11) 3333-4444', 'contato@padaria.com.br', 35, 3550308, 1)");
        db.execute("insert into PESSOA (CODIGO, RAZAO) values (1, 'CONSUMIDOR')");
        db.execute("insert into VENDAS_TERMINAIS (NOME, EMPRESA, SERIE, NUMERACAO_INICIAL) values ('CX01', 1, '1', '1')");
        db.execute("insert into PRODUTO (CODIGO, DESCRICAO, UNIDADE, NCM, CFOP, CSTICMS, CSOSN, CSTS, ALIQ_ICM, "
                   "ALIQ_PIS, ALIQ_COF, QTD_FISCAL, QTD_ATUAL) values (10, 'PAO DE FORMA', 'UN', '19059090', '5102', "
                   "'000', '102', '49', 0, 0, 0, 10, 10)");
        db.execute("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO) values (1, 'DINHEIRO', 'D')");
        db.execute("insert into IBPT (CODIGO, NACIONALFEDERAL, IMPORTADOSFEDERAL, ESTADUAL, MUNICIPAL) "
                   "values ('19059090', '4.20', '6.10', '18.00', '0.00')");
    }
    void TearDown() override
    {
        DadosFixture::TearDown();
    }

    // An NFC-e authorised by the stand-in and stored in NFCE_MASTER; returns
    // the stored XML.
    QString nfceAutorizada()
    {
        db.execute("insert into VENDAS_PARAMETROS (EMPRESA, AMBIENTE, TIPO_APLICATIVO, CLIENTE_PADRAO) "
                   "values (1, 0, 'N', 1)");
        SefazStandIn sefaz(certs);
        const std::string pasta = pdv::test::PastaDoTeste("email-");
        TKitNFe nfe;
        pdv::test::ConfigurarNFCe(nfe, certs, pdv::test::EscreverServicosNFCe(sefaz, pasta), pasta);
        pdv::test::ResponderEmOperacao(sefaz);
        pdv::test::ResponderAutorizando(sefaz);
        // The amounts have to agree with each other: one item of 8.50, 10.00 paid in cash, 1.50 of
        // change.
        db.execute("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, ID_CLIENTE, SUBTOTAL, DESCONTO, ACRESCIMO, TOTAL, "
                   "DINHEIRO, TROCO, SITUACAO) values (1, 1, 1, 8.50, 0, 0, 8.50, 10.00, 1.50, 'F')");
        db.execute("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, VALOR_ITEM, VDESCONTO, "
                   "ACRESCIMO, TOTAL) values (10, 1, 1, 10, 1, 8.50, 8.50, 0, 0, 8.50)");
        db.execute("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, VALOR) values (10, 1, 1, 10.00)");
        // This is an EXPECT because the ASSERT macros need a function that returns void. On a
        // failure the method goes on, so the caller checks the returned XML itself.
        const RetornoNFCe r = EmiteNFCe(*dados, nfe, 1);
        EXPECT_EQ(r.resultado, ResultadoNFCe::Autorizada) << r.motivo.toStdString();
        return db.scalar("select XML from NFCE_MASTER where FK_VENDA = 1").toString();
    }

    // The company's account in its parameters row, the password enciphered
    // as the program stores it.
    void contaEmail(const SmtpStandIn& smtp)
    {
        db.execute("update VENDAS_PARAMETROS set EMAILHOST = 'localhost', EMAILPORTA = :p, "
                   "EMAILUSER = 'Envio@Padaria.com.br', EMAILSENHA = :s, EMAILSSL = 'N', EMAILTLS = 'S' where EMPRESA = 1",
                   {{"p", smtp.port()}, {"s", dados->Crypt("C", kSenhaEmail)}});
    }
    // The options are returned by value so that a test can alter its copy, for example the
    // password, before it builds the server.
    static SmtpStandIn::Options servidor()
    {
        SmtpStandIn::Options o;
        o.mode = SmtpStandIn::Mode::StartTls;
        o.certFile = certs.servidorPem;
        o.keyFile = certs.servidorKey;
        o.user = "Envio@Padaria.com.br";
        o.password = kSenhaEmail;
        return o;
    }
    void prepara(TdmNFe& dm)
    {
        dm.DAZaRevo1.CaFile = QString::fromStdString(certs.caPem);
        dm.DAZaRevo1.TimeoutMs = 10000;
    }

    static pdv::test::CertificadosTeste certs;
};
// A static data member that is not inline needs this one definition outside the class.
// SetUpTestSuite fills it.
pdv::test::CertificadosTeste NFCeEmailTest::certs;

}  // namespace

// Follows one NFC-e from its issue to the received message, then sends it again without a
// recipient. The order matters: nfceAutorizada inserts the parameters row that contaEmail updates.
TEST_F(NFCeEmailTest, StoredNFCeGoesWithItsXmlAndReceiptInTheCompanysName)
{
    const QString xml = nfceAutorizada();
    ASSERT_TRUE(xml.contains("<nfeProc"));
    SmtpStandIn smtp(servidor());
    contaEmail(smtp);
    TdmNFe dm(*dados);
    prepara(dm);
    ASSERT_NO_THROW(dm.EnviarEmal("cliente@exemplo.com.br", "1", QString::fromUtf8("João Cliente"), xml));

    const auto msgs = smtp.messages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_TRUE(msgs[0].tls);
    EXPECT_EQ(msgs[0].authUser, "Envio@Padaria.com.br");
    // This is the recipient of the SMTP envelope, which decides the delivery, and not a header of
    // the message.
    EXPECT_EQ(msgs[0].rcptTo, std::vector<std::string>{"cliente@exemplo.com.br"});
    const ParsedMail p = ParsedMail::parse(msgs[0].data);
    // The shop is the sender; the customer only names the subject.
    EXPECT_EQ(p.decoded("From"), "Padaria São José <envio@padaria.com.br>");
    EXPECT_EQ(p.decoded("From").find("João"), std::string::npos);
    EXPECT_EQ(p.decoded("Subject"), "NFE-João Cliente");
    // The read receipt is asked for at the sending account, not at the contact address of the
    // EMPRESA row.
    EXPECT_NE(p.decoded("Disposition-Notification-To").find("envio@padaria.com.br"), std::string::npos);
    EXPECT_NE(p.textType.find("text/plain"), std::string::npos);
    // The number in the text is the second argument of EnviarEmal, here "1".
    EXPECT_EQ(p.text, "SEGUE EM ANEXO XML e DANFE NFE nº 1\r\n");
    ASSERT_EQ(p.attachments.size(), 2u);
    // The access key is read back from the stored row, since the issue generated it and the test
    // can't know it beforehand.
    const std::string chave = db.scalar("select CHAVE from NFCE_MASTER where FK_VENDA = 1").toString().toStdString();
    EXPECT_EQ(p.attachments[0].name, chave + "-nfe.xml");
    // The attachment must equal the stored XML byte for byte, as any change to the text could
    // break its signature.
    EXPECT_EQ(p.attachments[0].data, xml.toStdString());
    // rfind with position 0 can match at the start alone, so a result of 0 means "begins with".
    // This accepts parameters after the content type.
    EXPECT_EQ(p.attachments[1].contentType.rfind("application/pdf", 0), 0u);
    EXPECT_EQ(p.attachments[1].data.rfind("%PDF", 0), 0u);

    // No address given: the company's own mailbox gets it.
    ASSERT_NO_THROW(dm.EnviarEmal("", "1", "X", xml));
    ASSERT_EQ(smtp.messages().size(), 2u);
    EXPECT_EQ(smtp.messages()[1].rcptTo, std::vector<std::string>{"contato@padaria.com.br"});
}

// Here the XML comes straight from the kit, with no sale and no authority, so the test inserts the
// parameters row itself. The second attachment must then be the DANFE of an NF-e.
TEST_F(NFCeEmailTest, StoredNFeGoesWithItsA4Danfe)
{
    pdv::dfe::TKitNFe kit;
    kit.Configuracoes().Geral().SetModeloDF(pdv::nfe::moNFe);
    kit.NotasFiscais().Add().NFe().Assign(pdv::test::NFeTeste(3));
    const QString xml = QString::fromStdString(kit.NotasFiscais().Items(0).GerarXML());
    db.execute("insert into VENDAS_PARAMETROS (EMPRESA, AMBIENTE, TIPO_APLICATIVO) values (1, 0, 'N')");
    SmtpStandIn smtp(servidor());
    contaEmail(smtp);
    TdmNFe dm(*dados);
    prepara(dm);
    ASSERT_NO_THROW(dm.EnviarEmal("cliente@exemplo.com.br", "123", "Cliente", xml));
    ASSERT_EQ(smtp.messages().size(), 1u);
    const ParsedMail p = ParsedMail::parse(smtp.messages()[0].data);
    ASSERT_EQ(p.attachments.size(), 2u);
    EXPECT_EQ(p.attachments[1].contentType.rfind("application/pdf", 0), 0u);
    const QString arq = QString(PDV_TEST_BINARY_DIR) + "/email-nfe-danfe.pdf";
    QFile f(arq);
    // The attachment goes through a file because TextoDoPdf takes a path. It is closed before the
    // text is read, so that buffered bytes are on disk.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(p.attachments[1].data));
    f.close();
    const QString t = pdv::test::TextoDoPdf(arq);
    EXPECT_TRUE(t.contains("DANFE")) << t.left(500).toStdString();
    EXPECT_TRUE(t.contains("CLIENTE DESTINO S.A."));
}

// Covers three outcomes: a company without an address returns quietly, a refused login throws, and
// bad input throws before any login.
TEST_F(NFCeEmailTest, CompanyWithoutAddressSendsNothingAndErrorsHideThePassword)
{
    const QString xml = nfceAutorizada();
    auto o = servidor();
    // The server now expects another password than the one contaEmail stores, so each login that
    // is tried gets refused.
    o.password = "a-senha-certa";
    SmtpStandIn smtp(o);
    contaEmail(smtp);
    TdmNFe dm(*dados);
    prepara(dm);

    // Two blanks must count as no address. The zero connections show that the check comes before
    // the server is contacted.
    db.execute("update EMPRESA set EMAIL = '  ' where CODIGO = 1");
    EXPECT_NO_THROW(dm.EnviarEmal("cliente@exemplo.com.br", "1", "Cliente", xml));
    EXPECT_EQ(smtp.connections(), 0);

    db.execute("update EMPRESA set EMAIL = 'contato@padaria.com.br' where CODIGO = 1");
    try {
        dm.EnviarEmal("cliente@exemplo.com.br", "1", "Cliente", xml);
        // Reached when EnviarEmal returns normally, which would mean the refusal was swallowed.
        ADD_FAILURE() << "a refused login was reported as sent";
    } catch (const pdv::net::MailError& e) {
        const std::string msg = e.what();
        EXPECT_NE(msg.find("recusou o usuário ou a senha"), std::string::npos) << msg;
        EXPECT_EQ(msg.find(kSenhaEmail), std::string::npos) << msg;
    }
    EXPECT_TRUE(smtp.messages().empty());

    // An address that would add SMTP commands, and an XML that is no NF-e,
    // are refused before anything is sent.
    EXPECT_THROW(dm.EnviarEmal("a@b.com\r\nRCPT TO:<x@y.com>", "1", "Cliente", xml), pdv::net::MailError);
    EXPECT_THROW(dm.EnviarEmal("cliente@exemplo.com.br", "1", "Cliente", "<nada/>"), std::runtime_error);
    // The single attempt is the refused login above. The two calls after it must have failed
    // before authentication, or the count would be higher.
    EXPECT_EQ(smtp.authAttempts(), 1);
}
