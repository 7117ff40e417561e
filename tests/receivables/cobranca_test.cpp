// The bank-slip data module and the main data module's slip helpers against
// a real database; slips e-mailed to a loopback SMTP server.
#include "core/Udados.h"
#include "platform/host/Host.h"
#include "platform/host/PrivateFiles.h"
#include "platform/net/LoopbackHttps.h"
#include "platform/ui/ModalTesting.h"
#include "receivables/Udados.Boleto.h"
#include "receivables/udtmCBR.h"
#include "receivables/uConsReceber.h"
#include "support/Arquivos.h"
#include "support/BoletoBancoStandIn.h"
#include "support/SmtpStandIn.h"
#include "support/TestDb.h"

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QComboBox>
#include <QLineEdit>
#include <QPrinter>
#include <QTabBar>
#include <QTest>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>

namespace pdv::test {

using pdv::Currency;
using pdv::boleto::TKitLayoutRemessa;
using pdv::boleto::TKitTipoCobranca;
using namespace pdv::receivables;
using pdvtest::TestPki;

namespace {

// The parse result is dereferenced without a check, so the literal has to be a valid amount such
// as "150.00" or "10".
Currency c(const char* v) { return *Currency::parse(v); }

// Decodes UTF-8 bytes explicitly, so that accented literals and the texts of what() are compared
// as the same characters.
QString u8(const char* t) { return QString::fromUtf8(t); }

}  // namespace

// Common ground of the tests: company 1, customer 2, and a scratch folder named after the running
// test. The bank itself comes from one of two places: config() fills CBR_CONFIG for TdtmCBR,
// iniBoleto() writes the settings file for the helpers that work on a TdmForte.
class CobrancaTest : public DadosFixture {
protected:
    void SetUp() override
    {
        // The base has to run first, since the inserts below need db and the company is then set
        // on dados.
        DadosFixture::SetUp();
        db.execute("insert into EMPRESA (CODIGO, RAZAO, FANTASIA, CNPJ, ENDERECO, NUMERO, COMPLEMENTO, BAIRRO, CIDADE, "
                   "UF, CEP, FONE, EMAIL) values (1, 'LOJA TESTE LTDA', 'LOJA TESTE', '12.345.678/0001-95', 'RUA A', "
                   "'10', 'SALA 2', 'CENTRO', 'CURITIBA', 'PR', '80000-000', '4133334444', 'LOJA@TESTE.COM.BR')");
        // The mail tests change this row with an update, which would silently touch nothing if the
        // row were not there.
        db.execute("insert into VENDAS_PARAMETROS (EMPRESA) values (1)");
        // CNPJ and CEP are stored with their punctuation, so that the tests can see which paths
        // reduce them to digits: 123.456.789-09 becomes 12345678909 on the slips made by
        // IncluiBoleto.
        db.execute("insert into PESSOA (CODIGO, EMPRESA, RAZAO, CNPJ, ENDERECO, NUMERO, COMPLEMENTO, BAIRRO, "
                   "MUNICIPIO, UF, CEP, EMAIL1, CLI, ATIVO) values (2, 1, 'MARIA CLIENTE', '123.456.789-09', "
                   "'RUA B', '20', 'CASA', 'BATEL', 'CURITIBA', 'PR', '80420-090', 'maria@exemplo.com.br', 'S', 'S')");
        // Selects the company whose settings are looked up; a CBR_CONFIG row of company 2 has to
        // be ignored with this value.
        dados->idEmpresa = 1;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The two subfolders are what config() stores in DIRRECEBE and DIRENVIA. They have to
        // exist, because ConfigurarBoleta refuses a folder that does not.
        pasta = scratchDir() + "/" + info->name();
        QDir().mkpath(pasta + "/retorno");
        QDir().mkpath(pasta + "/remessa");
    }

    // The company's collection settings (Banco do Brasil, 7-digit convênio).
    void config(const QString& set = {})
    {
        // AGENCIA and CODCEDENTE carry blanks around the value on purpose: the tests expect "1234"
        // and "998877" after trimming.
        db.execute("insert into CBR_CONFIG (CODIGO, ID_EMPRESA, NUMERO_BOLETO, CNAB, TIPOCOBRANCA, CODBANCO, AGENCIA, "
                   "AGENCIAD, CONTA, CONTADIG, CODCEDENTE, CONVENIO, CARTEIRA, MODALIDADE, ESPECIEDOC, COBMOEDA, "
                   "LOCALPAGTO, INSTRUCAO1, INSTRUCAO2, DIRRECEBE, DIRENVIA) values (1, 1, 100, 'CNAB 240', "
                   "'cobBancoDoBrasil', 1, ' 1234 ', '5', '123456', '7', ' 998877 ', '1234567', '17', '19', 'DM', "
                   "'R$', 'PAGAVEL EM QUALQUER BANCO', 'NAO RECEBER APOS O VENCIMENTO', 'PROTESTAR', :r, :e)",
                   {{"r", pasta + "/retorno"}, {"e", pasta + "/remessa"}});
        // Runs after the insert, so it overrides the defaults above. The text is pasted into the
        // statement as it stands and must be a valid SET list, with its own quotes around strings.
        if (!set.isEmpty()) db.execute("update CBR_CONFIG set " + set + " where CODIGO = 1");
    }

    // Builds the receivable in memory, with nothing stored in CRECEBER. The slip number given here
    // becomes the title's document number and the end of its bank number.
    TReceberBoleto receber(const QString& nboleto = "123")
    {
        TReceberBoleto r;
        r.CODIGO = 1;
        r.NBOLETO = nboleto;
        r.DATA = QDate::currentDate();
        r.DTVENCIMENTO = QDate::currentDate().addDays(30);
        r.VALOR = c("150.00");
        r.RAZAO = "MARIA CLIENTE";
        r.CNPJ = "123.456.789-09";
        r.ENDERECO = "RUA B";
        r.NUMERO = "20";
        r.COMPLEMENTO = "CASA";
        r.BAIRRO = "BATEL";
        r.MUNICIPIO = "CURITIBA";
        r.UF = "PR";
        r.CEP = "80420-090";
        return r;
    }

    // A settings file beside the executable gives the helpers the bank.
    void iniBoleto()
    {
        // The name follows the running program: an executable called abc gives abc_Boleto.ini. The
        // folder is joined without a separator, so executableDir() has to end in one.
        iniPath = pdv::host::executableDir() + QFileInfo(pdv::host::executablePath()).completeBaseName() +
                  "_Boleto.ini";
        QFile f(iniPath);
        // A failed ASSERT leaves just this helper; the calling test goes on with the failure
        // recorded.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file is written from scratch at each call, which lets RegistroBoletoTest::ini append
        // its own section afterwards without piling up old ones. It is closed when f goes out of
        // scope, before anyone reads it.
        f.write("[Banco]\nTipoCobranca=cobBancoDoBrasil\n[Cedente]\nConvenio=1234567\nAgencia=1234\nConta=123456\n");
    }
    void TearDown() override
    {
        // The settings file lies beside the executable, outside the scratch folder, so a file left
        // behind would give the bank to later tests that expect none.
        if (!iniPath.isEmpty()) QFile::remove(iniPath);
        DadosFixture::TearDown();
    }

    // iniPath stays empty until iniBoleto runs, which is how TearDown knows whether there is a
    // file to remove.
    QString pasta, iniPath;
};

TEST_F(CobrancaTest, ConfigurarBoletaSemConfiguracaoDaEmpresa)
{
    TdtmCBR cbr(*dados);
    try {
        cbr.ConfigurarBoleta();
        // Reached when ConfigurarBoleta returns normally; without it a missing exception would
        // pass unnoticed.
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(u8(e.what()), u8("Configuração da cobrança não foi efetuada, favor corrigir."));
    }
    // Another company's row is not this company's configuration.
    config("ID_EMPRESA = 2");
    // config() inserts the row for company 1 and then moves it to company 2, so the table is not
    // empty and the throw has to come from the search by company.
    EXPECT_THROW(cbr.ConfigurarBoleta(), std::runtime_error);
}

TEST_F(CobrancaTest, ConfigurarBoletaLayoutBancoECedente)
{
    config();
    // The 400 layout needs the exact text "CNAB 400". The same text without the blank, and an
    // empty field, fall back to 240 without an error.
    const struct {
        const char* cnab;
        TKitLayoutRemessa layout;
    } casos[] = {{"CNAB 400", TKitLayoutRemessa::c400},
                 {"CNAB400", TKitLayoutRemessa::c240},
                 {"", TKitLayoutRemessa::c240},
                 {"CNAB 240", TKitLayoutRemessa::c240}};
    for (const auto& k : casos) {
        // The update needs no WHERE because config() left a single row. A new TdtmCBR per case
        // keeps the layout of the case before from hiding a missing assignment.
        db.execute("update CBR_CONFIG set CNAB = :c", {{"c", k.cnab}});
        TdtmCBR cbr(*dados);
        cbr.ConfigurarBoleta();
        EXPECT_EQ(cbr.KitBoleto1.LayoutRemessa, k.layout) << k.cnab;
    }
    TdtmCBR cbr(*dados);
    cbr.ConfigurarBoleta();
    EXPECT_EQ(cbr.KitBoleto1.Banco.TipoCobranca, TKitTipoCobranca::cobBancoDoBrasil);
    EXPECT_EQ(cbr.KitBoleto1.Banco.TamanhoMaximoNossoNum, 7);
    const auto& ced = cbr.KitBoleto1.Cedente;
    // This path takes the company's RAZAO as the name on the slip, whereas
    // CarregarParametrosBoleto takes FANTASIA, "LOJA TESTE".
    EXPECT_EQ(ced.NomeCedente, "LOJA TESTE LTDA");
    EXPECT_EQ(ced.CNPJCPF, "12.345.678/0001-95");
    // Street and number are joined with a comma, from ENDERECO 'RUA A' and NUMERO '10'.
    EXPECT_EQ(ced.Logradouro, "RUA A, 10");
    // Stored as ' 1234 ' by config(); the blanks must be gone here, as they must be from the
    // assignor code below.
    EXPECT_EQ(ced.Agencia, "1234");
    EXPECT_EQ(ced.CodigoCedente, "998877");
    EXPECT_EQ(ced.Cidade, "CURITIBA");
    EXPECT_EQ(ced.Telefone, "4133334444");
    EXPECT_EQ(cbr.KitBoleto1.DirArqRetorno, pasta + "/retorno");
    EXPECT_TRUE(cbr.KitBoleto1.DirLogos.endsWith("Boleto/Logos"));

    // A bank name the component does not know selects no bank.
    db.execute("update CBR_CONFIG set TIPOCOBRANCA = 'Banco do Brasil'");
    // The same object is configured a second time on purpose: the bank chosen by the first call
    // must not survive when the new name is unknown.
    cbr.ConfigurarBoleta();
    EXPECT_EQ(cbr.KitBoleto1.Banco.TipoCobranca, TKitTipoCobranca::cobNenhum);
}

TEST_F(CobrancaTest, ConfigurarBoletaPastaInexistenteNaTerceiraLinha)
{
    const QString sumida = pasta + "/nao-existe";
    // The other folder stays valid, so the message can come from the return folder alone.
    config("DIRRECEBE = '" + sumida + "'");
    TdtmCBR cbr(*dados);
    // Gives the lines of the error text, or an empty list when nothing was thrown, so that a
    // missing exception shows up as a wrong size.
    auto mensagem = [&] {
        try {
            cbr.ConfigurarBoleta();
        } catch (const std::runtime_error& e) {
            return u8(e.what()).split('\n');
        }
        return QStringList();
    };
    QStringList linhas = mensagem();
    // Has to stop the test when it fails, since the lines are read by index right after.
    ASSERT_EQ(linhas.size(), 3);
    EXPECT_EQ(linhas[0], u8("Diretório de Retorno não existe, favor verificar!"));
    EXPECT_EQ(linhas[2], sumida);

    // The return folder is put right in the same update, so the complaint can now concern just the
    // remittance folder. An empty path counts as a folder that does not exist.
    db.execute("update CBR_CONFIG set DIRRECEBE = :r, DIRENVIA = ''", {{"r", pasta + "/retorno"}});
    linhas = mensagem();
    ASSERT_EQ(linhas.size(), 3);
    EXPECT_EQ(linhas[0], u8("Diretório de Remessa não existe, favor verificar!"));
}

// Checks how the bank number depends on the bank while the rest of the title does not. For Banco
// do Brasil the result is 17, the CARTEIRA value, followed by slip number 123, hence "17123"; for
// the other two it is the slip number alone.
TEST_F(CobrancaTest, TituloDoReceberNossoNumeroPorBanco)
{
    config();
    const struct {
        const char* banco;
        const char* nossoNumero;
    } casos[] = {{"cobBancoDoBrasil", "17123"}, {"cobBradesco", "123"}, {"cobItau", "123"}};
    for (const auto& k : casos) {
        db.execute("update CBR_CONFIG set TIPOCOBRANCA = :b", {{"b", k.banco}});
        TdtmCBR cbr(*dados);
        // Must come before IncluiTitulo, which builds the title with the bank, wallet and texts
        // loaded here.
        cbr.ConfigurarBoleta();
        const auto& t = cbr.IncluiTitulo(receber());
        EXPECT_EQ(t.NossoNumero, k.nossoNumero) << k.banco;
        EXPECT_EQ(t.NumeroDocumento, "123");
        EXPECT_EQ(t.Carteira, "17");
        EXPECT_EQ(t.EspecieDoc, "DM");
        EXPECT_EQ(t.EspecieMod, "R$");
        EXPECT_FALSE(t.Aceite);
        EXPECT_EQ(t.ValorDocumento, c("150.00"));
        EXPECT_EQ(t.Sacado.Complemento, "CASA");
        EXPECT_EQ(t.LocalPagamento, "PAGAVEL EM QUALQUER BANCO");
        // INSTRUCAO2 holds 'PROTESTAR' in config(), yet the first instruction alone reaches the
        // message, and the title carries no protest date either.
        EXPECT_EQ(t.Mensagem, QStringList{"NAO RECEBER APOS O VENCIMENTO"});
        EXPECT_TRUE(t.ValorMoraJuros.isZero());
        EXPECT_FALSE(t.DataProtesto.isValid());
    }
}

TEST_F(CobrancaTest, EnviarEmalParaClienteOuEmpresa)
{
    // The server speaks STARTTLS with a certificate of the test CA and knows one login, whose user
    // name is in lower case.
    SmtpStandIn::Options o;
    o.mode = SmtpStandIn::Mode::StartTls;
    o.certFile = TestPki::get().serverCert().string();
    o.keyFile = TestPki::get().serverKey().string();
    o.user = "loja@teste.com.br";
    o.password = "S3nh@-do-Email";
    SmtpStandIn smtp(o);
    // The port is known only once the server is up, hence this update. The password is stored as
    // Crypt gives it, and the user in upper case, so a correct login shows that EnviarEmal
    // restores the first and lowers the second.
    db.execute("update VENDAS_PARAMETROS set EMAILHOST = '127.0.0.1', EMAILPORTA = :p, EMAILUSER = 'LOJA@TESTE.COM.BR', "
               "EMAILSENHA = :s, EMAILTLS = 'S', EMAILSSL = 'N' where EMPRESA = 1",
               {{"p", smtp.port()}, {"s", dados->Crypt("C", "S3nh@-do-Email")}});
    config();
    TdtmCBR cbr(*dados);
    // Without the test CA the server's certificate could not be verified and the mail would fail
    // at STARTTLS.
    cbr.DAZaRevo1.CaFile = QString::fromStdString(TestPki::get().ca().string());
    cbr.DAZaRevo1.TimeoutMs = 10000;
    cbr.ConfigurarBoleta();
    // The attachment is made from the list of titles, so one has to be there before the first
    // EnviarEmal.
    cbr.IncluiTitulo(receber());

    // No address given: the slips go to the company's own address.
    cbr.EnviarEmal("", "MARIA CLIENTE");
    // An address given: to it, in lower case.
    cbr.EnviarEmal(" Maria@Exemplo.COM.br ", "MARIA CLIENTE");
    const auto msgs = smtp.messages();
    // Stops the test before the messages are read by index.
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0].rcptTo, std::vector<std::string>{"loja@teste.com.br"});
    EXPECT_EQ(msgs[1].rcptTo, std::vector<std::string>{"maria@exemplo.com.br"});
    const std::string& d = msgs[0].data;
    EXPECT_EQ(msgs[0].mailFrom, "loja@teste.com.br");
    EXPECT_EQ(msgs[0].authUser, "loja@teste.com.br");
    // The session has to be encrypted, as EMAILTLS = 'S' with EMAILSSL = 'N' asks.
    EXPECT_TRUE(msgs[0].tls);
    // Sent in the shop's name; the customer is only named in the subject.
    const QRegularExpression from(R"(\r\nFrom: "LOJA TESTE"\s*<loja@teste\.com\.br>)");
    EXPECT_TRUE(from.match(QString::fromStdString(d)).hasMatch()) << d.substr(0, 600);
    // The counterpart of the check above: the customer's name must not appear as the sender's
    // display name.
    EXPECT_EQ(QString::fromStdString(d).indexOf(QRegularExpression(R"(\r\nFrom: [^<]*MARIA)")), -1);
    EXPECT_NE(d.find("Subject: Boleto -MARIA CLIENTE"), std::string::npos);
    EXPECT_NE(d.find("boleto.pdf"), std::string::npos);
    // The body travels in base64, so the text is searched in its encoded form. 40 characters stand
    // for 30 whole bytes, "SEGUE EM ANEXO BOLETO DE COBRA"; stopping on a full group keeps
    // padding, and whatever follows the phrase, out of the comparison, and is short enough not to
    // meet a line break.
    EXPECT_NE(d.find(u8("SEGUE EM ANEXO BOLETO DE COBRANÇA").toUtf8().toBase64().left(40).toStdString()),
              std::string::npos);
    EXPECT_NE(d.find("Disposition-Notification-To"), std::string::npos);
    EXPECT_EQ(smtp.transcript().find("S3nh@-do-Email"), std::string::npos);  // sent as AUTH payload only

    // A refused login reaches the caller without the password in its text.
    {
        // Same certificate and login as before, so the refusal is the single difference between
        // the two servers.
        auto recusa = o;
        recusa.refuseAuth = true;
        SmtpStandIn outro(recusa);
        // ConfigurarBoleta is not called again, so EnviarEmal has to read the port at the moment
        // of sending; with the old port the mail would reach the first server and nothing would be
        // thrown.
        db.execute("update VENDAS_PARAMETROS set EMAILPORTA = :p where EMPRESA = 1", {{"p", outro.port()}});
        // One attempt is enough to see the refusal and keeps retries from slowing the test.
        cbr.DAZaRevo1.Attempts = 1;
        try {
            cbr.EnviarEmal("", "MARIA CLIENTE");
            ADD_FAILURE() << "sent through a server that refuses the login";
        } catch (const std::exception& e) {
            // The password is looked for in its plain form, the one an error text might quote.
            EXPECT_EQ(std::string(e.what()).find("S3nh@-do-Email"), std::string::npos) << e.what();
        }
        EXPECT_TRUE(outro.messages().empty());
    }

    // A company without an address sends nothing at all.
    db.execute("update EMPRESA set EMAIL = '  ' where CODIGO = 1");
    // Counted beforehand, because the point is that the server is not even contacted, not just
    // that no message arrives. The blank EMAIL counts as no address although a valid recipient is
    // given.
    const int conexoes = smtp.connections();
    cbr.EnviarEmal("maria@exemplo.com.br", "MARIA CLIENTE");
    EXPECT_EQ(smtp.connections(), conexoes);
    EXPECT_EQ(smtp.messages().size(), 2u);
}

TEST_F(CobrancaTest, IncluiBoletoInstrucoesEDetalhamento)
{
    // CarregarParametrosBoleto takes the bank from this file, so it has to be written before that
    // call.
    iniBoleto();
    db.execute("insert into BOLETO_PARAMETROS (CODIGO, FK_EMPRESA, LAYOUT, ESPECIE_DOCTO, ACEITE, CARTEIRA, "
               "MS_LOCAL_PAGAMENTO, IMP_VERSO_FATURA) values (1, 1, 'lFaturaDetal', 'DM', 'SIM', '17', "
               "'ATE O VENCIMENTO', 'S')");
    TdmForte dm;
    CarregarParametrosBoleto(*dados, dm);
    EXPECT_EQ(dm.KitBoletoReport().LayOut, pdv::boleto::TKitBolLayOut::lFaturaDetal);
    EXPECT_EQ(dm.KitBoletoReport().SoftwareHouse, "Pelmara");
    // FANTASIA is used on this path, not RAZAO as in ConfigurarBoleta.
    EXPECT_EQ(dm.KitBoleto.Cedente.NomeCedente, "LOJA TESTE");
    EXPECT_EQ(dm.KitBoleto.Banco.TipoCobranca, TKitTipoCobranca::cobBancoDoBrasil);
    // Starts from an empty list, so that front() is the first case below and the later counts of 3
    // hold.
    ZerarListaBoleto(*dados, dm);

    const struct {
        // An instruction becomes a code of exactly two characters: trimmed, filled with zeros on
        // the right, then cut. So " 7 " gives "70", "123" gives "12", and an empty text gives
        // "00".
        const char *i1, *i2, *esperado1, *esperado2;
    } casos[] = {{"1", " 7 ", "10", "70"}, {"123", "", "12", "00"}, {"06", "4", "06", "40"}};
    const QDate venc = QDate::currentDate().addDays(30);
    for (const auto& k : casos) {
        QString barras;
        // The dates are passed as dd/MM/yyyy text, some of them unreadable on purpose; they must
        // not make the call fail. The bar code comes back through the last argument.
        ASSERT_TRUE(IncluiBoleto(*dados, dm, 2, venc, "456", c("100.00"), c("1.50"), c("2.00"), c("0"), c("2"),
                                 "10/01/2030", "xx/01/2030", "", "31/02/2030", k.i1, k.i2, QDate::currentDate(),
                                 barras));
        // New titles go to the end of the list, so the one just made is the last.
        const auto& t = dm.KitBoleto.ListadeBoletos.back();
        EXPECT_EQ(t.Instrucao1, k.esperado1);
        EXPECT_EQ(t.Instrucao2, k.esperado2);
        // The length of a bank slip's bar code, and the same digits must be kept in the title.
        EXPECT_EQ(barras.size(), 44);
        EXPECT_EQ(barras, t.CodigoBarras);
    }
    // The first case of the loop; "SIM" in ACEITE and 'S' in IMP_VERSO_FATURA turn into the two
    // flags checked next.
    const auto& t = dm.KitBoleto.ListadeBoletos.front();
    EXPECT_TRUE(t.Aceite);
    EXPECT_TRUE(t.Verso);
    // Punctuation is removed on this path: 123.456.789-09 and 80420-090 are stored in PESSOA.
    EXPECT_EQ(t.Sacado.CNPJCPF, "12345678909");
    EXPECT_EQ(t.Sacado.CEP, "80420090");
    EXPECT_EQ(t.Sacado.Cidade, "CURITIBA");
    // "10/01/2030" is read day first, as 10 January. Text that is no date leaves its field unset
    // instead of raising an error.
    EXPECT_EQ(t.DataMoraJuros, QDate(2030, 1, 10));
    EXPECT_FALSE(t.DataDesconto.isValid());
    EXPECT_FALSE(t.DataProtesto.isValid());  // 31/02 is no date
    EXPECT_EQ(t.ValorMoraJuros, c("1.50"));
    EXPECT_DOUBLE_EQ(t.PercentualMulta, 2.0);

    ASSERT_EQ(t.Detalhamento.size(), 9);
    const QString rotulo = u8("Descrição Produto/Serviço 2");
    EXPECT_EQ(t.Detalhamento[2], rotulo + ' ' + QString(52, '.') + " Valor:   " + "R$ 25,00          ");
    // Counted in characters, not bytes: label 27, blank 1, dots 52, " Valor:   " 10, and the
    // amount padded to 18, which makes 108. The accented letters of the label count as one each.
    EXPECT_EQ(t.Detalhamento[2].size(), 108);
    EXPECT_TRUE(t.Detalhamento[4].isEmpty());
    EXPECT_EQ(t.Detalhamento[8], "Desconto ..........................................................................."
                                 " Valor: R$ 0,00");

    // No such customer: nothing added, still true.
    QString barras;
    // True means here that nothing went wrong, not that a slip was added; a caller who needs to
    // know has to look at the list.
    EXPECT_TRUE(IncluiBoleto(*dados, dm, 99, venc, "457", c("10"), {}, {}, {}, {}, "", "", "", "", "", "",
                             QDate::currentDate(), barras));
    EXPECT_EQ(dm.KitBoleto.ListadeBoletos.size(), 3u);

    // A bank the component cannot lay out: message, false, list as it was.
    dm.KitBoleto.Banco.TipoCobranca = TKitTipoCobranca::cobNenhum;
    // The answer has to be announced before the call that opens the message.
    modal->expectMessage(u8("Falha ao incluir Boleto.\r\nFalha: \r\n"));
    EXPECT_FALSE(IncluiBoleto(*dados, dm, 2, venc, "458", c("10"), {}, {}, {}, {}, "", "", "", "", "", "",
                              QDate::currentDate(), barras));
    // Still the three titles of the loop: neither the unknown customer nor the failed layout
    // leaves a half-made entry.
    EXPECT_EQ(dm.KitBoleto.ListadeBoletos.size(), 3u);
}

TEST_F(CobrancaTest, GerarBoletoEGravarNoGerenciador)
{
    iniBoleto();
    db.execute("insert into BOLETO_PARAMETROS (CODIGO, FK_EMPRESA, LAYOUT, CARTEIRA) values (1, 1, 'lPadrao', '17')");
    TdmForte dm;
    CarregarParametrosBoleto(*dados, dm);
    // path, erro and barras are filled by the calls below; GerarBoleto reports through erro and
    // has no result that is checked.
    QString path, erro, barras;

    // Nothing in the list: the failure comes back in sErro.
    GerarBoleto(*dados, dm, path, erro, false);
    EXPECT_TRUE(erro.startsWith(u8("Falha ao Gerar Boleto.\r\nFalha: \r\n"))) << erro.toStdString();
    EXPECT_TRUE(path.isEmpty());

    const QDate venc(2031, 3, 15);
    // The 5.00 is the rebate and "20/03/2031" the protest date; both are found again in
    // BOLETO_GERENCIADOR below.
    ASSERT_TRUE(IncluiBoleto(*dados, dm, 2, venc, "789", c("80.00"), {}, {}, c("5.00"), {}, "", "", "",
                             "20/03/2031", "", "", QDate::currentDate(), barras));
    // Cleared by hand so that the check after the next call cannot be misled by the text of the
    // first failure.
    erro.clear();
    // One folder per month of the current date, not of the due date: December 2026 gives 122026.
    const QString pasta = pdv::host::executableDir() + "Boleto/" + QDate::currentDate().toString("MMyyyy");
    // A folder left by an earlier run could have other permissions; removing it makes sure that
    // the mode checked below is the one GerarBoleto sets.
    QDir(pasta).removeRecursively();
    GerarBoleto(*dados, dm, path, erro, false);
    EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
    // The month's folder is made for this user only, and so is the file.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(pasta).constData(), &st), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions: 0700 is full access
    // for the owner and none for others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The name is made of document number, due date as ddMMyyyy and the customer's document in
    // digits, so 15/03/2031 appears as 15032031.
    EXPECT_EQ(path, pasta + "/Boleto_789_15032031_12345678909.pdf");
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(4) == "%PDF");
    pdf.close();

    // 77 ends up in FK_CRECEBER, and the last argument is stored as given in LINHA_DIGITAVEL; the
    // test simply passes the bar code for it.
    GravarNoGerenciadorBoleto(*dados, dm, "VENDA", path, 77, 0, barras);
    pdv::db::Query q(db, "select * from BOLETO_GERENCIADOR");
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.asInt("CODIGO"), 1);
    EXPECT_EQ(q.text("NUMERO_DOCUMENTO"), "789");
    // Equal to the document number: IncluiBoleto does not put the wallet in front for Banco do
    // Brasil, as IncluiTitulo does.
    EXPECT_EQ(q.text("NOSSO_NUMERO"), "789");
    EXPECT_EQ(q.value("VENCIMENTO").toDate(), venc);
    EXPECT_EQ(q.value("DATA_PROTESTO").toDate(), QDate(2031, 3, 20));
    // No discount date was given, and it is stored as null rather than as some default date.
    EXPECT_TRUE(q.isNull("DATA_DESCONTO"));
    EXPECT_EQ(pdv::db::toCurrency(q.value("VALOR_DOCUMENTO"), 2), c("80.00"));
    EXPECT_EQ(pdv::db::toCurrency(q.value("VALOR_ABATIMENTO"), 2), c("5.00"));
    EXPECT_EQ(q.text("SACADO_NOME_SACADO"), "MARIA CLIENTE");
    EXPECT_EQ(q.text("SACADO_CNPJCPF"), "12345678909");
    EXPECT_EQ(q.text("LINHA_DIGITAVEL"), barras);
    EXPECT_EQ(q.text("PATH_PDF_BOLETO"), path);
    EXPECT_EQ(q.asInt("FK_CRECEBER"), 77);
    EXPECT_EQ(q.text("RETORNO_WEB_SERVICE"), "");
    EXPECT_TRUE(q.isNull("STATUS"));
    q.close();
    QFile::remove(path);

    // Document numbers from data never lead the file out of its folder.
    dm.KitBoleto.ListadeBoletos.front().NumeroDocumento = "../../x/1";
    // The dots and slashes of "../../x/1" turn into hyphens one by one: six for "../../", then x,
    // one more, and 1, which gives "------x-1".
    GerarBoleto(*dados, dm, path, erro, false);
    EXPECT_EQ(QFileInfo(path).absolutePath(), pasta);
    EXPECT_EQ(QFileInfo(path).fileName(), "Boleto_------x-1_15032031_12345678909.pdf");
    QFile::remove(path);
}

TEST_F(CobrancaTest, RegistraBoletoSemWebServiceFalhaComMensagem)
{
    // This file has no [WebService] section, so there is no address to register at and
    // RegistraBoleto has to fail.
    iniBoleto();
    db.execute("insert into BOLETO_PARAMETROS (CODIGO, FK_EMPRESA, LAYOUT, WEBSERVICE_CLIENT_ID, "
               "WEBSERVICE_CLIENT_SECRET, WEBSERVICE_KEY_USER, WEBSERVICE_INDICADOR_PIX, CARTEIRA) values (1, 1, 'lPadrao', "
               "'cliente-1', 'segredo-do-banco', 'chave-do-usuario', 'S', '17')");
    TdmForte dm;
    CarregarParametrosBoleto(*dados, dm);
    // 'S' in WEBSERVICE_INDICADOR_PIX is read as true; it goes back to "S" in the request sent to
    // the bank.
    EXPECT_TRUE(dm.WebService.IndicadorPix);
    EXPECT_EQ(dm.WebService.ClientSecret, "segredo-do-banco");
    QString barras;
    ASSERT_TRUE(IncluiBoleto(*dados, dm, 2, QDate(2031, 1, 2), "1", c("10"), {}, {}, {}, {}, "", "", "", "", "", "",
                             QDate::currentDate(), barras));
    modal->expectMessage(u8("Falha ao registrar Boleto.\r\nFalha: \r\n"));
    EXPECT_FALSE(RegistraBoleto(*dados, dm));
    // The credentials were loaded, so they could slip into an error text; the messages shown are
    // searched for both.
    for (const QString& m : modal->messages()) {
        EXPECT_FALSE(m.contains("segredo-do-banco"));
        EXPECT_FALSE(m.contains("chave-do-usuario"));
    }
}

// Registration at a bank's API on the loopback: the settings file names its
// addresses and the test CA, BOLETO_PARAMETROS the company's credentials.
class RegistroBoletoTest : public CobrancaTest {
protected:
    // Prepares a bank that knows the same client, secret and user key as the BOLETO_PARAMETROS row
    // inserted at the end. The two sides must match, or the token request is refused before any
    // title is sent. The base runs first, as its scratch folder and database are used here.
    void SetUp() override
    {
        CobrancaTest::SetUp();
        certs = GerarCertificados(scratchDir().toStdString() + "/pki-boleto");
        banco = std::make_unique<BoletoBancoStandIn>(certs, "cliente-1", "segredo-do-banco", "chave-do-usuario");
        relatorio = pdv::host::besideExecutable("Boleto/RetornoRegistro.txt");
        // The report lies beside the executable, so one from an earlier run would make the checks
        // for its existence meaningless.
        QFile::remove(relatorio);
        // What an earlier test wrote down about its titles is not this one's.
        anotacoes = pdv::host::besideExecutable("Boleto/Logs");
        QDir(anotacoes).removeRecursively();
        db.execute("insert into BOLETO_PARAMETROS (CODIGO, FK_EMPRESA, LAYOUT, WEBSERVICE_CLIENT_ID, "
                   "WEBSERVICE_CLIENT_SECRET, WEBSERVICE_KEY_USER, WEBSERVICE_INDICADOR_PIX, CARTEIRA, ESPECIE_DOCTO) "
                   "values (1, 1, 'lPadrao', 'cliente-1', 'segredo-do-banco', 'chave-do-usuario', 'S', '17', 'DM')");
    }
    // The files beside the executable go first; the settings file is removed by the base class.
    void TearDown() override
    {
        QFile::remove(relatorio);
        QDir(anotacoes).removeRecursively();
        CobrancaTest::TearDown();
    }

    // Writes the complete settings file for a bank at the given addresses. It may be called
    // repeatedly within a test, because iniBoleto starts the file anew before the section is
    // appended. The timeout of 5 seconds limits how long a run waits for a bank that does not
    // answer.
    void ini(const std::string& urlToken, const std::string& urlRegistro)
    {
        iniBoleto();
        QFile f(iniPath);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(("[WebService]\nURLToken=" + urlToken + "\nURLRegistro=" + urlRegistro + "\nArquivoCA=" + certs.caPem +
                 "\nTimeoutMs=5000\n")
                    .c_str());
    }

    // A slip for customer 2 in the list of dm: 150,00 due on 15/03/2031.
    void incluir(TdmForte& dm)
    {
        // Reads the settings file and the credentials at this moment, so changes to either have to
        // be made before incluir.
        CarregarParametrosBoleto(*dados, dm);
        QString barras;
        // Due date and issue date are fixed, so the request and the report can be compared with
        // literal text.
        ASSERT_TRUE(IncluiBoleto(*dados, dm, 2, QDate(2031, 3, 15), "123", c("150"), {}, {}, {}, {}, "", "", "", "",
                                 "", "", QDate(2026, 12, 17), barras));
    }

    QString lerRelatorio()
    {
        QFile f(relatorio);
        // A missing report reads as empty text; tests that care about the difference ask for the
        // file itself.
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll());
    }

    void semSegredos(const QString& t)
    {
        EXPECT_FALSE(t.contains("segredo-do-banco")) << t.toStdString();
        EXPECT_FALSE(t.contains("chave-do-usuario")) << t.toStdString();
        EXPECT_FALSE(t.contains("TOKEN-BOLETO")) << t.toStdString();
    }

    // The record of title 123 (Banco do Brasil, agency 1234, account 123456).
    QString arquivoAnotacao() const { return anotacoes + "/RegistroBoleto_001_1234_123456_123.json"; }
    // The raw content, empty when there is no record; comparing it before and after a run shows
    // whether the record was touched.
    QByteArray bytesAnotacao() const
    {
        QFile f(arquivoAnotacao());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    pdv::boleto::TKitAnotacaoRegistro anotacao() const
    {
        const QByteArray b = bytesAnotacao();
        // The view points into b, which therefore has to live until the record is parsed.
        return pdv::boleto::LerAnotacaoRegistro(std::string_view(b.constData(), std::size_t(b.size())));
    }
    // One run of the registration of title 123 (150,00 due on 15/03/2031);
    // `mensagem`: part of the failure the operator is shown, empty when it
    // succeeds. `ajustar` changes the title before it goes.
    void registrar(const char* mensagem, const std::function<void(pdv::boleto::TKitTitulo&)>& ajustar = {})
    {
        // A new TdmForte per run stands for a restart of the program: what one run knows of the
        // last can come only from the files and the bank.
        TdmForte dm;
        incluir(dm);
        // The title exists only after incluir, so changes to it cannot be made earlier.
        if (ajustar) ajustar(dm.KitBoleto.ListadeBoletos.front());
        pdv::ui::ScriptedModal m;
        if (*mensagem) m.expectMessage(u8(mensagem));
        // An empty text expects success, since its first character is the terminating zero and its
        // negation is true.
        EXPECT_EQ(RegistraBoleto(*dados, dm), !*mensagem);
    }
    // "METHOD path" of the requests from the n-th on.
    std::vector<std::string> pedidosDesde(std::size_t n) const
    {
        std::vector<std::string> v;
        // Copied once, so that the count and the entries belong to the same moment. With n equal
        // to the number of requests so far, the result is empty.
        const auto todos = banco->Pedidos();
        for (std::size_t i = n; i < todos.size(); ++i) v.push_back(todos[i].metodo + " " + todos[i].caminho);
        return v;
    }

    CertificadosTeste certs;
    // Held by pointer so that a test can swap in a bank without history, or stop it with reset()
    // to play a bank that is down.
    std::unique_ptr<BoletoBancoStandIn> banco;
    QString relatorio, anotacoes;
};

using pdv::boleto::TKitSituacaoRegistro;
using Pedidos = std::vector<std::string>;
// Digits 10 to 19 of a slip's bar code are the amount in cents: 0000015000 here, which is the
// 150,00 of title 123.
const char* const kBarras123 = "[ID_BOLETO]\r\nCodigo_Barras=00195000000000150007777777777777777777777777\r\n";

TEST_F(RegistroBoletoTest, RegistradoNoBancoComORelatorioDaResposta)
{
    // Has to precede incluir, which loads the addresses into dm.
    ini(banco->UrlToken(), banco->UrlRegistro());
    TdmForte dm;
    incluir(dm);
    EXPECT_TRUE(RegistraBoleto(*dados, dm));
    // Success is silent; a message here would be an unexpected one.
    EXPECT_TRUE(modal->messages().isEmpty()) << modal->messages().join("|").toStdString();

    // What was asked: the token with the client's credentials, then the
    // title with the bearer token and the user key.
    const auto pedidos = banco->Pedidos();
    // The first request is the one for the token and the second the title, which is read by index
    // below.
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[1].autorizacao, "Bearer TOKEN-BOLETO-1");
    EXPECT_EQ(pedidos[1].chaveUsuario, "chave-do-usuario");
    EXPECT_EQ(pedidos[1].tipoConteudo, "application/json");
    ASSERT_EQ(banco->Registrados().size(), 1u);
    const auto corpo = nlohmann::json::parse(banco->Registrados()[0]);
    EXPECT_EQ(corpo["nosso_numero"], "123");
    EXPECT_EQ(corpo["numero_documento"], "123");
    // The request uses a decimal point and ISO dates, while the report further down shows the same
    // values as R$ 150,00 and 15/03/2031.
    EXPECT_EQ(corpo["valor"], "150.00");
    EXPECT_EQ(corpo["data_vencimento"], "2031-03-15");
    EXPECT_EQ(corpo["data_emissao"], "2026-12-17");
    EXPECT_EQ(corpo["especie"], "DM");
    EXPECT_EQ(corpo["carteira"], "17");
    EXPECT_EQ(corpo["indicador_pix"], "S");
    EXPECT_EQ(corpo["pagador"]["documento"], "12345678909");
    EXPECT_EQ(corpo["pagador"]["cep"], "80420090");
    // The company's 12.345.678/0001-95 without punctuation; the customer's document and CEP are
    // reduced in the same way.
    EXPECT_EQ(corpo["beneficiario"]["documento"], "12345678000195");

    const QString r = lerRelatorio();
    // Fragments of several lines also fix the order of those lines and that nothing stands between
    // them.
    for (const char* linha :
         {"Cod_Retorno=0\r\n", "Msg_Retorno=TITULO REGISTRADO\r\n", "Ori_Retorno=SIGCB\r\n", "HTTP_Result=201\r\n",
          "[HEADER]\r\nVersao=3.0\r\nAutenticacao=HASH-DA-OPERACAO\r\nUsuario_Servico=SGCBS02P\r\nUsuario=LOJA\r\n"
          "Operacao=INCLUI_BOLETO\r\nIndice=0\r\nSistema_Origem=SIGCB\r\nAgencia=1234\r\nID_Origem=PDV\r\n"
          "Data_Hora=17/12/2026 08:30:15\r\nID_Processo=998877\r\n",
          "[DADOS]\r\nExcessao=\r\n", "[CONTROLE_NEGOCIAL]\r\nOrigem_Retorno=SIGCB\r\nNSU=NSU-1\r\n",
          "[COMPROVANTE]\r\nData=17/12/2026\r\nHora=08:30:15\r\n",
          "[ID_BOLETO]\r\nCodigo_Barras=00195000000000150007777777777777777777777777\r\n",
          "Nosso_Numero=000123\r\nURL=https://boletos.banco.example/b/123\r\n",
          "[CONSULTA_BOLETO]\r\nNumero_Documento=123\r\nData_Vencimento=15/03/2031\r\nValor=R$ 150,00\r\n",
          "[TITULO_RETORNO]\r\nvencimento_titulo=15/03/2031\r\ntipo_carteira_titulo=17\r\nnosso_numero=123\r\n",
          "data_emissao=17/12/2026\r\n", "valor_titulo=R$ 150,00\r\nvalor_desconto=R$ 0,00\r\n",
          "valor_total_cobrado=R$ 150,00\r\ntexto_informacao_cliente_beneficiario=OBRIGADO\r\n"})
        EXPECT_TRUE(r.contains(u8(linha))) << linha << "\n--- relatório:\n" << r.toStdString();
    // The pattern allows no line break inside the braces, so the bank's answer has to stand on a
    // single line of the report.
    EXPECT_TRUE(r.contains(QRegularExpression("\r\nJSON=\\{[^\r\n]*\"nosso_numero\":\"000123\"[^\r\n]*\\}\r\n")));
    // The bracket is left open to match a rejection section with whatever number, such as
    // [Rejeicao0].
    EXPECT_FALSE(r.contains("[Rejeicao"));
    semSegredos(r);
    EXPECT_TRUE(pdv::testes::SoDoUsuario(relatorio.toStdString()));
}

TEST_F(RegistroBoletoTest, RecusaDivergenciaEBancoForaDoAr)
{
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
        const char* mensagem;  // part of the operator's message
        bool relatorio;        // the bank's answer reported
        std::vector<const char*> noRelatorio;
    };
    // A refusal that the bank explains is reported to the file. An answer that contradicts the
    // title, cannot be read or does not come at all gives the operator a message and leaves no
    // report. The bar code case holds 0000001500 in digits 10 to 19, so 15,00 instead of 150,00,
    // while the separate amount field is right.
    const std::vector<Caso> casos{
        {"recusado pelo banco",
         [this] { banco->Recusar("nosso_numero", "47", "NOSSO NUMERO JA REGISTRADO"); },
         "O banco recusou o registro do boleto: NOSSO NUMERO JA REGISTRADO", true,
         {"Cod_Retorno=1\r\n", "HTTP_Result=422\r\n",
          "[Rejeicao0]\r\nCampo=nosso_numero\r\nCodigo=47\r\nVersao=1\r\nMensagem=NOSSO NUMERO JA REGISTRADO\r\n"
          "Ocorrencia=REJEITADO\r\nValor=123\r\n"}},
        {"outro nosso número", [this] { banco->Divergir("nosso_numero", "999"); },
         "não corresponde ao boleto 123 (nosso número)", false, {}},
        {"outro valor", [this] { banco->Divergir("valor", "15.00"); },
         "não corresponde ao boleto 123 (valor)", false, {}},
        {"outro vencimento", [this] { banco->Divergir("data_vencimento", "2031-03-16"); },
         "não corresponde ao boleto 123 (vencimento)", false, {}},
        {"código de barras de outro valor",
         [this] { banco->Divergir("codigo_barras", "00195000000000015007777777777777777777777777"); },
         "não corresponde ao boleto 123 (valor no código de barras)", false, {}},
        {"valor ilegível", [this] { banco->Divergir("valor", "cento e cinquenta"); },
         "valor ilegível", false, {}},
        {"resposta que não é JSON",
         [this] {
             banco->Interceptar = [](const PedidoRegistro& p) -> std::optional<std::pair<int, std::string>> {
                 if (p.caminho == "/boletos") return std::make_pair(502, std::string("<html>Bad Gateway</html>"));
                 return std::nullopt;
             };
         },
         "respondeu com o status HTTP 502", false, {}},
        {"credenciais recusadas",
         [this] {
             // Changes the company's side while the bank keeps the old secret; the loop puts the
             // right one back before the next case.
             db.execute("update BOLETO_PARAMETROS set WEBSERVICE_CLIENT_SECRET = 'segredo-do-banco-velho'");
         },
         "O banco não forneceu o acesso ao registro de boletos (status HTTP 401)", false, {}},
        {"banco fora do ar",
         [this] {
             // The addresses are copied before the bank goes away, and the settings then still
             // name a place where nobody listens.
             const std::string token = banco->UrlToken(), registro = banco->UrlRegistro();
             banco.reset();
             ini(token, registro);
         },
         "Não foi possível falar com o serviço de registro de boletos", false, {}},
        {"sem endereço do banco", [this] { iniBoleto(); },
         "Endereço do serviço de registro de boletos não configurado", false, {}},
    };
    // The common state is restored first and preparar runs last, so a case can undo part of it,
    // such as the settings file or the bank. incluir comes after that, because it reads what the
    // case has changed.
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        QFile::remove(relatorio);
        db.execute("update BOLETO_PARAMETROS set WEBSERVICE_CLIENT_SECRET = 'segredo-do-banco'");
        banco = std::make_unique<BoletoBancoStandIn>(certs, "cliente-1", "segredo-do-banco", "chave-do-usuario");
        ini(banco->UrlToken(), banco->UrlRegistro());
        caso.preparar();
        TdmForte dm;
        incluir(dm);
        {
            // A script of its own for the case, so messages of one case are not mixed with those
            // of another.
            pdv::ui::ScriptedModal m;
            m.expectMessage(u8(caso.mensagem));
            EXPECT_FALSE(RegistraBoleto(*dados, dm));
            for (const QString& t : m.messages()) {
                // The fixed beginning comes before the specific reason in the messages shown to
                // the operator.
                EXPECT_TRUE(t.startsWith(u8("Falha ao registrar Boleto.\r\nFalha: \r\n")));
                semSegredos(t);
            }
        }
        const QString r = lerRelatorio();
        EXPECT_EQ(QFileInfo::exists(relatorio), caso.relatorio) << r.toStdString();
        for (const char* l : caso.noRelatorio) EXPECT_TRUE(r.contains(u8(l))) << l << "\n" << r.toStdString();
        semSegredos(r);
    }
}

// A later title that fails keeps the answers of the ones the bank already
// registered in the report.
TEST_F(RegistroBoletoTest, TitulosJaRegistradosFicamNoRelatorioQuandoOSeguinteFalha)
{
    ini(banco->UrlToken(), banco->UrlRegistro());
    TdmForte dm;
    incluir(dm);
    QString barras;
    ASSERT_TRUE(IncluiBoleto(*dados, dm, 2, QDate(2031, 4, 15), "124", c("150"), {}, {}, {}, {}, "", "", "", "", "", "",
                             QDate(2026, 12, 17), barras));
    // The interceptor holds a reference to n, so n has to outlive the requests made below.
    int n = 0;
    banco->Interceptar = [&n](const PedidoRegistro& p) -> std::optional<std::pair<int, std::string>> {
        // The path is tested first, so the token request is not counted. The first title makes n 1
        // and passes through; the second makes it 2 and gets the 503.
        if (p.caminho == "/boletos" && ++n == 2) return std::make_pair(503, std::string());
        return std::nullopt;
    };
    modal->expectMessage(u8("respondeu com o status HTTP 503"));
    EXPECT_FALSE(RegistraBoleto(*dados, dm));
    const QString r = lerRelatorio();
    EXPECT_TRUE(r.contains("Nosso_Numero=000123\r\n")) << r.toStdString();
    EXPECT_FALSE(r.contains("124"));
}

// The bank registers the title and the connection drops before its answer
// arrives: the title stays written down as sent, the next run asks the bank
// and takes its first answer, and no run registers it a second time.
TEST_F(RegistroBoletoTest, QuedaDepoisDoRegistroConsultaOBancoNaProximaVez)
{
    ini(banco->UrlToken(), banco->UrlRegistro());
    banco->CairAposRegistrar();
    registrar("Não foi possível falar com o serviço de registro de boletos");
    // The bank has the title although the run failed; posting it again would make this count 2.
    ASSERT_EQ(banco->Registrados().size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(relatorio));
    // Written down before the bank was asked: our number, amount, due date.
    auto a = anotacao();
    // The state remains "sending", since without an answer the program cannot know whether the
    // title was registered.
    EXPECT_EQ(a.Situacao, TKitSituacaoRegistro::srEnviando);
    EXPECT_EQ(a.NossoNumero, "123");
    EXPECT_EQ(a.Valor.toCents(), 15000);
    EXPECT_EQ(a.Vencimento, QDate(2031, 3, 15));
    EXPECT_FALSE(pdv::host::readableByOthers(arquivoAnotacao()));

    std::size_t n = banco->Pedidos().size();
    registrar("");
    // With the title recorded as sent, the run looks it up by its bank number and sends no POST.
    EXPECT_EQ(pedidosDesde(n), (Pedidos{"POST /oauth/token", "GET /boletos/123"}));
    EXPECT_EQ(banco->Registrados().size(), 1u);
    const QString r = lerRelatorio();
    EXPECT_TRUE(r.contains(u8(kBarras123))) << r.toStdString();
    EXPECT_TRUE(r.contains("[CONTROLE_NEGOCIAL]\r\nOrigem_Retorno=SIGCB\r\nNSU=NSU-1\r\n")) << r.toStdString();
    EXPECT_TRUE(r.contains("Nosso_Numero=000123\r\n"));
    semSegredos(r);
    a = anotacao();
    // The answer to the query completes the record, with bar code and typed line, so that later
    // runs can do without the bank.
    EXPECT_EQ(a.Situacao, TKitSituacaoRegistro::srRegistrado);
    EXPECT_EQ(a.CodigoBarras, "00195000000000150007777777777777777777777777");
    EXPECT_EQ(a.LinhaDigitavel, "00190.00009 01234.567890 12345.678901 1 00000000015000");
    semSegredos(QString::fromUtf8(bytesAnotacao()));

    // Registered and written down: the bank is not asked again, and the
    // report carries the recorded answer.
    QFile::remove(relatorio);
    // Taken again after the second run, so the next comparison covers the third run alone. It
    // expects no request, not even one for a token.
    n = banco->Pedidos().size();
    registrar("");
    EXPECT_EQ(pedidosDesde(n), Pedidos{});
    EXPECT_EQ(banco->Registrados().size(), 1u);
    const QString r2 = lerRelatorio();
    EXPECT_TRUE(r2.contains(u8(kBarras123))) << r2.toStdString();
    EXPECT_TRUE(r2.contains("NSU=NSU-1\r\n"));
}

// Written down as sent, but the bank never got it (its gateway answered 503
// without passing the title on): the next run asks, hears that the bank does
// not know it, and registers it once.
TEST_F(RegistroBoletoTest, AnotadoComoEnviadoQueOBancoNaoRecebeuERegistradoUmaVez)
{
    ini(banco->UrlToken(), banco->UrlRegistro());
    banco->Interceptar = [](const PedidoRegistro& p) -> std::optional<std::pair<int, std::string>> {
        // The comparison is with the whole path, so a query to /boletos/123 would not be caught by
        // it.
        if (p.caminho == "/boletos") return std::make_pair(503, std::string());
        return std::nullopt;
    };
    registrar("respondeu com o status HTTP 503");
    EXPECT_TRUE(banco->Registrados().empty());
    // A 503 from a gateway does not tell whether the title got through, so the record must not say
    // that it was refused.
    EXPECT_EQ(anotacao().Situacao, TKitSituacaoRegistro::srEnviando);

    banco->Interceptar = nullptr;
    const std::size_t n = banco->Pedidos().size();
    registrar("");
    // The query comes before the registration; the POST follows because the bank reported the
    // title as unknown.
    EXPECT_EQ(pedidosDesde(n), (Pedidos{"POST /oauth/token", "GET /boletos/123", "POST /boletos"}));
    EXPECT_EQ(banco->Registrados().size(), 1u);
    EXPECT_TRUE(lerRelatorio().contains("HTTP_Result=201\r\n"));
    EXPECT_EQ(anotacao().Situacao, TKitSituacaoRegistro::srRegistrado);

    // A refusal is written down as one, and the title may then go again.
    banco = std::make_unique<BoletoBancoStandIn>(certs, "cliente-1", "segredo-do-banco", "chave-do-usuario");
    ini(banco->UrlToken(), banco->UrlRegistro());
    // The record still says registered, and a run would be answered from it without asking the
    // bank.
    QDir(anotacoes).removeRecursively();
    banco->Recusar("valor", "12", "VALOR INVALIDO");
    registrar("VALOR INVALIDO");
    EXPECT_EQ(anotacao().Situacao, TKitSituacaoRegistro::srRecusado);
    EXPECT_EQ(anotacao().HTTP_Result, 422);
}

// A record or an answer that cannot be taken stops the title before anything
// is posted, with the reason, and the record stays as it was.
TEST_F(RegistroBoletoTest, AnotacaoOuConsultaQueNaoServemNaoEnviamNemApagam)
{
    // Leaves a record in the state "sending" and a title that the bank does hold, so the next run
    // has to query.
    const auto enviado = [this] {
        banco->CairAposRegistrar();
        registrar("Não foi possível falar com o serviço de registro de boletos");
    };
    const auto consulta = [this](int status, std::string corpo) {
        // Status and body are captured by value, because the interceptor is used after this lambda
        // has returned.
        banco->Interceptar = [status, corpo](const PedidoRegistro& p) -> std::optional<std::pair<int, std::string>> {
            if (p.metodo == "GET") return std::make_pair(status, corpo);
            return std::nullopt;
        };
    };
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
        std::function<void(pdv::boleto::TKitTitulo&)> ajustar;
        const char* mensagem;
    };
    const std::vector<Caso> casos{
        {"anotação ilegível",
         [this] {
             QDir().mkpath(anotacoes);
             // A record cut off in the middle of the text. The folder has to be made first, since
             // the loop removes it before each case.
             ASSERT_TRUE(pdv::host::writePrivateFile(arquivoAnotacao(), "{\"situacao\":\"registr"));
         },
         {}, "Anotação de registro de boleto ilegível"},
        {"registrado com outro valor", [this] { registrar(""); },
         [](pdv::boleto::TKitTitulo& t) { t.ValorDocumento = c("151"); },
         "O boleto 123 já foi registrado no banco com outros dados (valor)"},
        {"consulta com outro vencimento", enviado,
         [](pdv::boleto::TKitTitulo& t) { t.Vencimento = QDate(2031, 3, 16); },
         "A resposta do banco não corresponde ao boleto 123 (vencimento)"},
        {"consulta de outro nosso número",
         [&] {
             enviado();
             // Amount and due date are those of the title, which leaves the number 124 as the one
             // possible reason for the refusal.
             consulta(200, R"({"id_boleto":{"nosso_numero":"124"},"consulta_boleto":{"valor":"150.00",)"
                           R"("data_vencimento":"2031-03-15"}})");
         },
         {}, "não corresponde ao boleto 123 (nosso número)"},
        {"404 que não é do serviço",
         [&] {
             enviado();
             // A 404 counts as "title unknown" only when the service itself says so. Taking this
             // page for that answer would post a title which the bank already holds.
             consulta(404, "<html>Not Found</html>");
         },
         {}, "status HTTP 404 sem resposta do serviço"},
        {"banco sem resposta à consulta",
         [&] {
             enviado();
             // The bank answers, but says nothing about the title, so it may be neither taken as
             // registered nor sent again.
             consulta(500, R"({"mensagem_retorno":"SISTEMA INDISPONIVEL"})");
         },
         {}, "O banco não respondeu à consulta do boleto: SISTEMA INDISPONIVEL"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Records, bank and settings are renewed for each case, since here the outcome depends on
        // what an earlier run wrote down.
        QDir(anotacoes).removeRecursively();
        banco = std::make_unique<BoletoBancoStandIn>(certs, "cliente-1", "segredo-do-banco", "chave-do-usuario");
        ini(banco->UrlToken(), banco->UrlRegistro());
        caso.preparar();
        // The snapshots are taken after preparar, whose own run may register the title and write
        // the record; the checks below concern the second run.
        const QByteArray antes = bytesAnotacao();
        const std::size_t registrados = banco->Registrados().size(), n = banco->Pedidos().size();
        // The preparation with a successful registration has written a report, which would spoil
        // the last check.
        QFile::remove(relatorio);
        registrar(caso.mensagem, caso.ajustar);
        EXPECT_EQ(banco->Registrados().size(), registrados);
        for (const auto& p : pedidosDesde(n)) EXPECT_NE(p, "POST /boletos") << "posted again";
        // Compared byte for byte, because the unreadable record has to be kept as well and cannot
        // be compared in parsed form.
        EXPECT_EQ(bytesAnotacao(), antes);
        EXPECT_FALSE(QFileInfo::exists(relatorio));
    }
}

TEST_F(CobrancaTest, ChavesDeRemessaTitulosERetornos)
{
    // No collection settings exist yet: the keys can be asked for without them, whereas
    // NovaRemessa needs them.
    TdtmCBR cbr(*dados);
    // On an empty table the first key is 1.
    EXPECT_EQ(cbr.CbrTIT.GetNewID(), 1);
    EXPECT_EQ(cbr.CbrREMESSA.GetNewID(), 1);
    EXPECT_EQ(cbr.CbrRETORNO.GetNewIDCBR_RETORNO(), 1);
    EXPECT_EQ(cbr.CbrRETORNO.GetNewIDCBR_RETORNO_TITULOS(5), 1);
    // A key column holding only negative keys cannot give the next one.
    db.execute("insert into CBR_TITULOS (ID_CBR_TITULOS) values (-7)");
    // The highest key is -7, so there is no valid next one and GetNewID has to throw rather than
    // return a number.
    try {
        cbr.CbrTIT.GetNewID();
        ADD_FAILURE() << "negative key accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(u8(e.what()), u8("Erro na geração do identificador dos Titulos!"));
    }
    db.execute("insert into CBR_TITULOS (ID_CBR_TITULOS) values (41)");
    db.execute("insert into CBR_RETORNO (ID_CBR_RETORNO) values (5)");
    db.execute("insert into CBR_RETORNO_TITULOS (ID_CBR_RETORNO, ID_CBR_RETORNO_TITULOS) values (5, 3)");
    db.execute("insert into CBR_RETORNO_TITULOS (ID_CBR_RETORNO, ID_CBR_RETORNO_TITULOS) values (6, 9)");
    // The highest key counts, so 41 leads to 42, and the row with -7 no longer matters.
    EXPECT_EQ(cbr.CbrTIT.GetNewID(), 42);
    EXPECT_EQ(cbr.CbrRETORNO.GetNewIDCBR_RETORNO(), 6);
    // Numbered within the return: return 5 has title 3 and goes on with 4, the 9 belongs to return
    // 6, and return 7 starts at 1.
    EXPECT_EQ(cbr.CbrRETORNO.GetNewIDCBR_RETORNO_TITULOS(5), 4);
    EXPECT_EQ(cbr.CbrRETORNO.GetNewIDCBR_RETORNO_TITULOS(7), 1);

    // A remittance takes the settings' defaults and the next key.
    try {
        // config() has not run yet in this test, so there are no settings to copy into a
        // remittance.
        cbr.NovaRemessa();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(u8(e.what()).startsWith(u8("Erro, não foi localizado registro de configuração")));
    }
    config();
    const QString id = cbr.NovaRemessa();
    // Braces around 36 characters, hexadecimal digits in upper case and hyphens.
    EXPECT_TRUE(QRegularExpression(R"(^\{[0-9A-F-]{36}\}$)").match(id).hasMatch()) << id.toStdString();
    pdv::db::Query q(db, "select * from CBR_REMESSA where ID_CBR_REMESSA_UUID = :id");
    q.setParam("id", id);
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.asInt("ID_EMPRESA"), 1);
    // The failed call above has left no row behind and used up no key.
    EXPECT_EQ(q.asInt64("ID_CBR_REMESSA"), 1);
    EXPECT_EQ(q.asInt("IDBANCO"), 1);
    // Copied from the settings without the blanks around ' 1234 '; the assignor code likewise.
    EXPECT_EQ(q.text("AGENCIA"), "1234");
    EXPECT_EQ(q.text("CODIGO_CEDENTE"), "998877");
    EXPECT_EQ(q.text("CANCELADA"), "N");
    q.close();
    // Shows that NovaRemessa has stored its row, as the key is derived from the table.
    EXPECT_EQ(cbr.CbrREMESSA.GetNewID(), 2);
}

TEST_F(CobrancaTest, BoletosDasParcelasMarcadasPeloNavegador)
{
    SmtpStandIn::Options o;
    o.mode = SmtpStandIn::Mode::StartTls;
    o.certFile = TestPki::get().serverCert().string();
    o.keyFile = TestPki::get().serverKey().string();
    o.user = "loja@teste.com.br";
    o.password = "S3nh@-do-Email";
    SmtpStandIn smtp(o);
    db.execute("update VENDAS_PARAMETROS set EMAILHOST = '127.0.0.1', EMAILPORTA = :p, EMAILUSER = 'LOJA@TESTE.COM.BR', "
               "EMAILSENHA = :s, EMAILTLS = 'S', EMAILSSL = 'N' where EMPRESA = 1",
               {{"p", smtp.port()}, {"s", dados->Crypt("C", "S3nh@-do-Email")}});
    config();
    // The counter in the settings gives the number of the first slip made here.
    db.execute("update CBR_CONFIG set NUMERO_BOLETO = 700");
    // Three open instalments of the same customer, due 11, 12 and 13 days from today, so that
    // marking the first and the last leaves one untouched in between.
    for (int codigo : {11, 12, 13})
        db.execute("insert into CRECEBER (CODIGO, FKEMPRESA, DATA, FKCLIENTE, DOC, VALOR, DTVENCIMENTO, DESCONTO, JUROS, "
                   "VRECEBIDO, VL_RESTANTE, SITUACAO, TIPO, FLAG) values (:c, 1, :d, 2, 'DOC', 80, :v, 0, 0, 0, 80, 'A', "
                   "'T', 'N')",
                   {{"c", codigo}, {"d", QDate::currentDate()}, {"v", QDate::currentDate().addDays(codigo)}});
    TdtmCBR cbr(*dados);
    cbr.DAZaRevo1.CaFile = QString::fromStdString(TestPki::get().ca().string());
    cbr.DAZaRevo1.TimeoutMs = 10000;
    const QString pdf = pasta + "/boletos.pdf";
    // Sends the printing to a PDF file, so the test needs no printer and can check what came out.
    cbr.KitBoleto1.OnConfigurarImpressora = [&](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
    };
    {
        // The form keeps a pointer to cbr, so it lives in an inner block and is gone before cbr.
        TfrmConsReceber f(*dados, nullptr, {}, ServicosReceber{.cobranca = &cbr});
        f.show();
        // The list has to be loaded before the form is used further; the same wait follows the
        // changes of filter below, or the clicks could hit rows of the previous list.
        ASSERT_TRUE(f.AguardaLista());
        f.tabSituacao->setCurrentIndex(1);
        ASSERT_TRUE(f.AguardaLista());
        f.cbCliente->setCurrentIndex(f.cbCliente->findData(2));
        f.cbClienteChange();
        ASSERT_TRUE(f.AguardaLista());
        // Marks the rows at index 0 and 2, which are instalments 11 and 13 as the checks below
        // show.
        f.DBGrid1CellClick(0);
        f.DBGrid1CellClick(2);
        // The answers are prepared in the order in which the form asks: make the slips, mail them,
        // and to which address.
        modal->expectConfirm(true, "Tem certeza que deseja gerar boleto?");
        modal->expectConfirm(true, "Deseja enviar boleto(s) para o email do cliente?");
        modal->expectInput(QStringLiteral("maria@exemplo.com.br"), "Email:");
        QTest::keyClick(f.edtLocalizar, Qt::Key_F7);
        ASSERT_TRUE(f.AguardaLista());
    }
    // The two marked rows became slips numbered one after the other.
    EXPECT_EQ(db.scalar("select NBOLETO from CRECEBER where CODIGO = 11").toString(), "700");
    EXPECT_EQ(db.scalar("select NBOLETO from CRECEBER where CODIGO = 13").toString(), "701");
    // The unmarked instalment gets no number, and it leaves no gap between 700 and 701 either.
    EXPECT_TRUE(db.scalar("select NBOLETO from CRECEBER where CODIGO = 12").isNull());
    ASSERT_EQ(cbr.KitBoleto1.ListadeBoletos.size(), 2u);
    EXPECT_EQ(cbr.KitBoleto1.ListadeBoletos[0].NumeroDocumento, "700");
    EXPECT_EQ(cbr.KitBoleto1.ListadeBoletos[1].NumeroDocumento, "701");
    EXPECT_TRUE(QFileInfo(pdf).size() > 0);
    const auto msgs = smtp.messages();
    // Both slips go out in a single message, not in one per instalment.
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].rcptTo, std::vector<std::string>{"maria@exemplo.com.br"});
    EXPECT_NE(msgs[0].data.find("Subject: Boleto -MARIA CLIENTE"), std::string::npos);
}

}  // namespace pdv::test
