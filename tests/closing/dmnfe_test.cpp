// The NF-e data module: the component's configuration from the parameters
// row, and the NFC-e issue installed as the closing's fiscal seam, sent on a
// worker thread against the loopback stand-in.
#include "closing/Fechamento.h"
#include "closing/uDmNFe.h"
#include "core/Udados.h"
#include "core/schema/TabelasImpressao.h"
#include "nfe_componente/KitNFeConfiguracoes.h"
#include "nfe_componente/KitNFeWebServices.h"
#include "platform/db/Query.h"
#include "platform/ui/ModalTesting.h"
#include "support/SefazStandIn.NFCe.h"
#include "support/SefazStandIn.h"
#include "support/TestDb.h"

#include "support/PdfFerramentas.h"

#include <gtest/gtest.h>

#include <QPrinter>

#include <QApplication>
#include <QFile>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

using namespace pdv::closing;
using namespace pdv::dfe;
using pdv::test::SefazStandIn;

namespace {

// The seam answers the outcome and the text the closing shows.
void ExpectDesfecho(const Desfecho& d, Desfecho::Estado estado, const char* texto)
{
    // On a mismatch the outcome's reason is printed, which tells why an issue failed. The text is
    // matched as a part of the reason, so callers give only the words that matter to them.
    EXPECT_EQ(d.estado, estado) << d.motivo.toStdString();
    EXPECT_TRUE(d.motivo.contains(QString::fromUtf8(texto))) << d.motivo.toStdString();
}

// Company 1 and terminal CX01 are the keys that the rows inserted by the tests must carry for the
// module to find its parameters and its printer.
class DmNFeTest : public pdv::test::DadosFixture {
protected:
    void SetUp() override
    {
        DadosFixture::SetUp();
        dados->idEmpresa = 1;
        dados->nometerminal = "CX01";
    }
    // Inserts and does not replace, so a test that changes the settings deletes the old row first.
    // The two times go into the SQL unquoted and must be plain numbers; the fixed 3 between them
    // is TENTATIVAS.
    void parametros(const char* aguardar, const char* intervalo, int ambiente)
    {
        db.execute(QString("insert into VENDAS_PARAMETROS (EMPRESA, AMBIENTE, UF, VERSAONFE, VERSAOQRCODE, VERSAODF, "
                           "IDTOKEN, TOKEN, SENHACERTIFICADO, AGUARDAR, TENTATIVAS, INTERVALO, TIPO_APLICATIVO) "
                           "values (1, %1, 'SP', 3, 2, 4, '000001', 'CSC-SECRETO', 'senha-secreta', %2, 3, %3, 'N')")
                       .arg(ambiente)
                       .arg(aguardar)
                       .arg(intervalo));
    }
};

}  // namespace

TEST_F(DmNFeTest, ConfiguraAPartirDosParametros)
{
    // No parameters row exists yet, which is the state that must give the message below.
    TdmNFe dm(*dados);
    EXPECT_THROW(
        {
            try {
                dm.ConfiguraNFe("NFCe");
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Configure os parâmetros para emissão do NFe/NFCe!");
                // The inner catch is there to compare the text, and the rethrow lets EXPECT_THROW
                // still see the exception. If nothing were thrown, the text check would be skipped
                // and the outer macro would fail.
                throw;
            }
        },
        std::runtime_error);

    struct Caso {
        const char* aguardar;
        const char* intervalo;
        int ambiente;
        unsigned esperaMs, intervaloMs;
        TKitTipoAmbiente tpAmb;
    };
    // Times below 1000 are taken as seconds and times from 1000 up as milliseconds: 5 becomes 5000
    // and 999 becomes 999000, while 1500 and 1000 stay as they are. AMBIENTE 0 is production and 1
    // is homologation.
    const Caso casos[] = {{"5", "999", 0, 5000, 999000, taProducao}, {"1500", "1000", 1, 1500, 1000, taHomologacao}};
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.aguardar);
        db.execute("delete from VENDAS_PARAMETROS");
        parametros(k.aguardar, k.intervalo, k.ambiente);
        // A new module for each case, so no setting can be left over from the previous row.
        TdmNFe m(*dados);
        m.ConfiguraNFe("NFCe");
        // A reference to the live configuration, so the checks after the second ConfiguraNFe below
        // see its effect without fetching it again.
        auto& c = m.KitNFe.Configuracoes();
        EXPECT_EQ(c.WebServices().AguardarConsultaRet, k.esperaMs);
        EXPECT_EQ(c.WebServices().IntervaloTentativas(), k.intervaloMs);
        EXPECT_EQ(c.WebServices().Ambiente, k.tpAmb);
        EXPECT_EQ(c.Geral().ModeloDF(), pdv::nfe::moNFCe);
        EXPECT_EQ(c.Geral().IdCSC(), "000001");
        EXPECT_EQ(c.Geral().CSC(), "CSC-SECRETO");
        EXPECT_EQ(c.Certificados().Senha(), "senha-secreta");

        // NF-e keeps the CSC settings as they were.
        m.KitNFe.Configuracoes().Geral().SetIdCSC("9");
        m.ConfiguraNFe("NFe");
        EXPECT_EQ(c.Geral().ModeloDF(), pdv::nfe::moNFe);
        // The setter pads the identifier to six digits, so "9" reads back as "000009". Had the
        // NF-e configuration applied the row's CSC again, this would be "000001".
        EXPECT_EQ(c.Geral().IdCSC(), "000009");
    }
    // An unknown name gives -1 here; falling back to page 860 for the receipt is not this
    // function's work.
    EXPECT_EQ(TdmNFe::StrToPaginaCodigo("pc860"), 4);
    EXPECT_EQ(TdmNFe::StrToPaginaCodigo("pc999"), -1);
    EXPECT_EQ(TdmNFe::TextoStatus(pdv::nfe::stNFeRecepcao), "Enviando dados da NFe...");
    EXPECT_TRUE(TdmNFe::TextoStatus(pdv::nfe::stIdle).isEmpty());
}

TEST_F(DmNFeTest, SeamDoFechamentoEmiteNaThreadDeEnvio)
{
    // The certificate is made for the same CNPJ as the EMPRESA row inserted below.
    const auto certs = pdv::test::GerarCertificados(std::string(PDV_TEST_BINARY_DIR) + "/certs-dmnfe", "11222333000181");
    // Held by pointer so that the test can shut the server down halfway and make the authority
    // unreachable for the second sale.
    auto sefazPtr = std::make_unique<SefazStandIn>(certs);
    SefazStandIn& sefaz = *sefazPtr;
    sefaz.Responder("/status", SefazStandIn::Envelope("NFeStatusServico4", SefazStandIn::RetConsStatServ()));
    // The answer is built from the request's own body, since the document's key is not known
    // before the module generates it.
    sefaz.Responder("/autorizacao", [](const pdv::test::PedidoRecebido& p) {
        return SefazStandIn::Envelope("NFeAutorizacao4", SefazStandIn::RetEnviNFeSincrono(p.corpo));
    });
    const std::string pasta = std::string(PDV_TEST_BINARY_DIR) + "/dmnfe";
    std::filesystem::create_directories(pasta);
    std::ofstream(pasta + "/servicos.ini") << "[NFCe_SP_P]\nNfeStatusServico_4.00=" << sefaz.Url("/status") << "\n"
                                           << "NfeAutorizacao_4.00=" << sefaz.Url("/autorizacao") << "\n"
                                           << "URL-QRCode=https://www.nfce.fazenda.sp.gov.br/qrcode\n"
                                           << "URL-ConsultaNFCe=https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica\n";

    db.execute("insert into EMPRESA (CODIGO, RAZAO, CNPJ, IE, ENDERECO, NUMERO, BAIRRO, CIDADE, UF, CEP, ID_UF, "
               "ID_CIDADE, CRT, EXIBE_ESTOQUE_FISCAL) values (1, 'LOJA TESTE LTDA', '11222333000181', '111222330446', "
               "'RUA A', '10', 'CENTRO', 'SAO PAULO', 'SP', '01001000', 35, 3550308, 1, 'N')");
    // By the rule for small numbers, "1" is one second for both the wait and the interval, which
    // keeps the retries short. The environment is production, but the addresses used are those of
    // the file written above.
    parametros("1", "1", 0);
    // There is a single parameters row, so no where clause is needed. The password set by
    // parametros is replaced by the one of the generated certificate.
    db.execute(QString("update VENDAS_PARAMETROS set CAMINHO_CERTIFICADO = '%1', SENHACERTIFICADO = '%2', "
                       "PATHSCHEMAS = '%3', CLIENTE_PADRAO = 1")
                   .arg(QString::fromStdString(certs.clienteP12), QString::fromStdString(certs.senhaP12),
                        QString(PDV_SHARED_DIR) + "/schemas/nfe/PL_010_V1.30"));
    pdv::core::schema::ensureColunasImpressora(db);
    const QString cupom = QString::fromStdString(pasta) + "/cupom.prn";
    // The folder has a fixed name under the build directory, so a receipt from an earlier run may
    // still be there.
    QFile::remove(cupom);
    db.execute("insert into VENDAS_TERMINAIS (NOME, EMPRESA, SERIE, NUMERACAO_INICIAL, MODELO, PORTA, TIPOIMPRESSORA, "
               "USAGAVETA, IMPRIME) values ('CX01', 1, '1', '1', 'EPSON', :p, '2', 'S', 'N')",
               {{"p", "FILE:" + cupom}});
    // Keyed by the product's NCM. The issue needs this row: the last test of the seam changes the
    // NCM to one without it and expects an error.
    db.execute("insert into IBPT (CODIGO, NACIONALFEDERAL, IMPORTADOSFEDERAL, ESTADUAL, MUNICIPAL) "
               "values ('19059090', '4.20', '6.10', '18.00', '0.00')");
    db.execute("insert into PRODUTO (CODIGO, DESCRICAO, CODBARRA, UNIDADE, NCM, CFOP, CSTICMS, CSOSN, CSTS) values "
               "(10, 'PAO', 'SEM GTIN', 'UN', '19059090', '5102', '000', '102', '49')");
    // The amounts must agree across the three tables: one unit at 5 makes a line, a total and a
    // payment of 5, with no change. The sale is already 'F', as the seam is called for a sale
    // being finished.
    db.execute("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, ID_CLIENTE, SUBTOTAL, DESCONTO, ACRESCIMO, TOTAL, "
               "DINHEIRO, TROCO, SITUACAO) values (1, 1, 1, 5, 0, 0, 5, 5, 0, 'F')");
    db.execute("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, VALOR_ITEM, VDESCONTO, "
               "ACRESCIMO, TOTAL) values (1, 1, 1, 10, 1, 5, 5, 0, 0, 5)");
    db.execute("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO) values (1, 'PIX', 'I')");
    db.execute("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, VALOR) values (1, 1, 1, 5)");

    TdmNFe dm(*dados);
    dm.ajustes = pdv::test::AjustesStandIn(certs, pasta + "/servicos.ini", pasta);
    // Declared after dm and therefore destroyed before it, together with the function that
    // RegistraEmissaoNFCe installs.
    ServicosFechamento servicos;
    RegistraEmissaoNFCe(servicos, dm);
    // Calling an empty std::function throws, so the test stops here if nothing was installed.
    ASSERT_TRUE(servicos.emissaoFiscal);
    EXPECT_EQ(servicos.emissaoFiscal(*dados, 1).estado, Desfecho::Estado::Feito);
    EXPECT_EQ(db.scalar("select SITUACAO from NFCE_MASTER where FK_VENDA = 1").toString(), "T");
    // Opens the file again on each call, because the receipt is deleted and printed a second time
    // further down.
    auto lido = [&] {
        QFile f(cupom);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    const QByteArray bytes = lido();
    // ESC p is the ESC/POS pulse that opens the cash drawer, expected here because the terminal
    // has USAGAVETA = 'S'.
    EXPECT_TRUE(bytes.contains("\x1bp")) << "drawer not opened";
    EXPECT_TRUE(bytes.contains("Consulte pela Chave de Acesso") || bytes.contains("CHAVE") || bytes.contains("Chave"));
    EXPECT_FALSE(bytes.contains("CONTING"));

    // The CSC of the row travels only as the QR code's hash.
    for (const auto& p : sefaz.Pedidos()) EXPECT_EQ(p.corpo.find("CSC-SECRETO"), std::string::npos);

    // The authority goes away: the next sale is finished in contingency and
    // its receipt says so.
    sefazPtr.reset();
    db.execute("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, ID_CLIENTE, SUBTOTAL, DESCONTO, ACRESCIMO, TOTAL, "
               "DINHEIRO, TROCO, SITUACAO) values (2, 1, 1, 5, 0, 0, 5, 5, 0, 'F')");
    db.execute("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, VALOR_ITEM, VDESCONTO, "
               "ACRESCIMO, TOTAL) values (2, 2, 1, 10, 1, 5, 5, 0, 0, 5)");
    db.execute("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, VALOR) values (2, 2, 1, 5)");
    QFile::remove(cupom);
    // Contingency still counts as Feito, so the sale can finish; only the reason text and the
    // document's 'O', where an authorised one has 'T', tell the two apart.
    ExpectDesfecho(servicos.emissaoFiscal(*dados, 2), Desfecho::Estado::Feito, "contingência");
    EXPECT_EQ(db.scalar("select SITUACAO from NFCE_MASTER where FK_VENDA = 2").toString(), "O");
    // The access key has 34 digits before the emission type: 2 for the state, 4 for year and
    // month, 14 for the CNPJ, 2 for the model, 3 for the series and 9 for the number. Index 34 is
    // therefore that type, and 9 means offline NFC-e.
    EXPECT_EQ(db.scalar("select CHAVE from NFCE_MASTER where FK_VENDA = 2").toString().mid(34, 1), "9");
    EXPECT_TRUE(lido().contains("CONTING")) << lido().left(400).toStdString();
}

namespace {

// A shop in SP issuing against the loopback authority through the closing's
// fiscal seam, one product and one cash sale per `venda` call.
class EmissaoSeamTest : public DmNFeTest {
protected:
    void SetUp() override
    {
        DmNFeTest::SetUp();
        certs = pdv::test::GerarCertificados(std::string(PDV_TEST_BINARY_DIR) + "/certs-dmnfe", "11222333000181");
        sefaz = std::make_unique<SefazStandIn>(certs);
        pdv::test::ResponderEmOperacao(*sefaz);
        pdv::test::ResponderAutorizando(*sefaz);
        pasta = pdv::test::PastaDoTeste("dmnfe-");
        const std::string ini = pdv::test::EscreverServicosNFCe(*sefaz, pasta);
        db.execute("insert into EMPRESA (CODIGO, RAZAO, CNPJ, IE, ENDERECO, NUMERO, BAIRRO, CIDADE, UF, CEP, ID_UF, "
                   "ID_CIDADE, CRT, EXIBE_ESTOQUE_FISCAL) values (1, 'LOJA TESTE LTDA', '11222333000181', "
                   "'111222330446', 'RUA A', '10', 'CENTRO', 'SAO PAULO', 'SP', '01001000', 35, 3550308, 1, 'N')");
        parametros("1", "1", 0);
        db.execute(QString("update VENDAS_PARAMETROS set CAMINHO_CERTIFICADO = '%1', SENHACERTIFICADO = '%2', "
                           "PATHSCHEMAS = '%3', CLIENTE_PADRAO = 1")
                       .arg(QString::fromStdString(certs.clienteP12), QString::fromStdString(certs.senhaP12),
                            QString::fromStdString(pdv::test::kSchemasNFe)));
        pdv::core::schema::ensureColunasImpressora(db);
        cupom = QString::fromStdString(pasta) + "/cupom.prn";
        db.execute("insert into VENDAS_TERMINAIS (NOME, EMPRESA, SERIE, NUMERACAO_INICIAL, MODELO, PORTA, "
                   "TIPOIMPRESSORA, USAGAVETA, IMPRIME) values ('CX01', 1, '1', '1', 'EPSON', :p, '2', 'S', 'N')",
                   {{"p", "FILE:" + cupom}});
        db.execute("insert into IBPT (CODIGO, NACIONALFEDERAL, IMPORTADOSFEDERAL, ESTADUAL, MUNICIPAL) "
                   "values ('19059090', '4.20', '6.10', '18.00', '0.00')");
        db.execute("insert into PRODUTO (CODIGO, DESCRICAO, CODBARRA, UNIDADE, NCM, CFOP, CSTICMS, CSOSN, CSTS) values "
                   "(10, 'PAO', 'SEM GTIN', 'UN', '19059090', '5102', '000', '102', '49')");
        db.execute("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO) values (1, 'DINHEIRO', 'D')");
        dm = std::make_unique<TdmNFe>(*dados);
        dm->ajustes = pdv::test::AjustesStandIn(certs, ini, pasta);
        // Installed once, while the terminal's row and dm's hooks are looked at when the seam is
        // called. That is why tests can still change the printer kind, the code page or the
        // printer hook after this set-up.
        RegistraEmissaoNFCe(servicos, *dm);
    }
    // One number serves as the code of the sale, its line and its payment, so it must be new
    // within the test.
    void venda(int codigo)
    {
        db.execute("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, ID_CLIENTE, SUBTOTAL, DESCONTO, ACRESCIMO, TOTAL, "
                   "DINHEIRO, TROCO, SITUACAO) values (:c, 1, 1, 5, 0, 0, 5, 5, 0, 'F')",
                   {{"c", codigo}});
        db.execute("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, VALOR_ITEM, VDESCONTO, "
                   "ACRESCIMO, TOTAL) values (:c, :c, 1, 10, 1, 5, 5, 0, 0, 5)",
                   {{"c", codigo}});
        db.execute("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, VALOR) values (:c, :c, 1, 5)", {{"c", codigo}});
    }
    QString situacao(int v)
    {
        return db.scalar("select SITUACAO from NFCE_MASTER where FK_VENDA = :v", {{"v", v}}).toString();
    }
    QByteArray impresso()
    {
        QFile f(cupom);
        // A receipt that was not printed reads as empty bytes. A check that some text is absent
        // therefore also passes when there is no file at all.
        if (!f.open(QIODevice::ReadOnly)) return {};
        return f.readAll();
    }

    pdv::test::CertificadosTeste certs;
    std::unique_ptr<SefazStandIn> sefaz;
    std::string pasta;
    QString cupom;
    // Created in SetUp and not as a plain member, because its constructor takes dados, which is
    // ready only after the base set-up.
    std::unique_ptr<TdmNFe> dm;
    ServicosFechamento servicos;
};

}  // namespace

TEST_F(EmissaoSeamTest, ImpressoraGraficaImprimeAPaginaENadaNaBobina)
{
    db.execute("update VENDAS_TERMINAIS set TIPOIMPRESSORA = '3'");
    const QString spool = QString::fromStdString(pasta) + "/spool.pdf";
    // Captures spool by reference, which holds because the seam is called before this test's
    // locals go out of scope.
    dm->OnConfigurarImpressora = [&](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(spool);
    };
    venda(1);
    const Desfecho d = servicos.emissaoFiscal(*dados, 1);
    ExpectDesfecho(d, Desfecho::Estado::Feito, "");
    // Feito speaks for the document and not for the paper, so the reason is searched for the
    // notice of a failed print as well.
    EXPECT_FALSE(d.motivo.contains(QString::fromUtf8("não foi impressa"))) << d.motivo.toStdString();
    EXPECT_EQ(situacao(1), "T");
    // The terminal still has a roll port and USAGAVETA = 'S', so the missing file shows that the
    // graphic kind skips the drawer pulse too.
    EXPECT_FALSE(QFile::exists(cupom)) << "nothing may reach the roll port (receipt or drawer)";
    const QString t = pdv::test::TextoDoPdf(spool);
    EXPECT_TRUE(t.contains("PAO")) << t.toStdString();
    EXPECT_TRUE(t.contains("LOJA TESTE LTDA"));
}

// The terminal's code page reaches the receipt's bytes: the printer's
// selection (ESC t, none for pcNone and pcUTF8) and the items' header
// "Descrição" in that page; a name that is no code page gives 860.
TEST_F(EmissaoSeamTest, PaginaDeCodigoDoTerminalNosBytesDoCupom)
{
    const struct {
        const char* nome;
        int selecao;  // -1: no ESC t
        // Some literals in the table are split after \x87 because the next letter, a, is also a
        // hex digit and would be read as part of the escape.
        QByteArray descricao;
    } casos[] = {
        {"pc437", 0x00, "Descri\x87" "ao"},
        {"pc850", 0x02, "Descri\x87\xC6o"},
        {"pc852", 0x12, "Descri\x87" "ao"},
        {"pc860", 0x03, "Descri\x87\x84o"},
        {"pc1252", 0x10, "Descri\xE7\xE3o"},
        {"pcUTF8", -1, "Descri\xC3\xA7\xC3\xA3o"},
        {"pcNone", -1, "Descricao"},
        {"cp860", 0x03, "Descri\x87\x84o"},
    };
    int v = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        db.execute("update VENDAS_TERMINAIS set PAGINA_CODIGO = :p", {{"p", QString::fromLatin1(c.nome)}});
        // A receipt left from the previous case would still hold its ESC t and make the cases that
        // expect none fail.
        QFile::remove(cupom);
        venda(++v);
        ExpectDesfecho(servicos.emissaoFiscal(*dados, v), Desfecho::Estado::Feito, "");
        const QByteArray b = impresso();
        // The selection byte of pc437 is 0. QByteArray carries it as an ordinary byte, so the
        // whole sequence is compared, where a C string would end before it.
        if (c.selecao < 0) EXPECT_FALSE(b.contains("\x1bt")) << b.left(200).toStdString();
        else EXPECT_TRUE(b.contains(QByteArray("\x1bt") + char(c.selecao))) << b.left(200).toStdString();
        // Pages 437 and 852 have ç at 0x87 but no ã, so a plain a follows. Page 850 has ã at 0xC6
        // and page 860 at 0x84. pcNone drops both accents.
        EXPECT_TRUE(b.contains(c.descricao)) << b.left(600).toStdString();
    }
}

TEST_F(EmissaoSeamTest, ContingenciaPerguntaRegrasSeguramEErrosTemPrefixo)
{
    sefaz.reset();  // offline from here on
    // With IMPRIME = 'S' the operator is asked before the contingency receipt is printed; with
    // 'N', as in the first seam test, it prints without a question.
    db.execute("update VENDAS_TERMINAIS set IMPRIME = 'S'");
    venda(1);
    // The answer is no. That holds back only the paper: the outcome stays Feito and the document
    // stays recorded as 'O'.
    modal->expectConfirm(false, "Deseja Imprimir Contingência?");
    ExpectDesfecho(servicos.emissaoFiscal(*dados, 1), Desfecho::Estado::Feito, "NFCe será emitido em contingência!");
    EXPECT_EQ(situacao(1), "O");
    EXPECT_FALSE(impresso().contains("CONTING"));

    // An offline document that breaks a rule finishes nothing.
    db.execute("update EMPRESA set IE = '111222333445'");
    venda(2);
    // The changed IE is the only difference from the first sale. The document is stored as 'O' as
    // before, but the outcome is Pendente, so the state of the row alone does not say that the
    // sale may finish. No second print question is scripted.
    ExpectDesfecho(servicos.emissaoFiscal(*dados, 2), Desfecho::Estado::Pendente, "Erros encontrados");
    EXPECT_EQ(situacao(2), "O");

    // An error of the issue reaches the closing with the prefix.
    db.execute("update PRODUTO set NCM = '22021000'");  // no IBPT row
    venda(3);
    // A try block instead of EXPECT_THROW, because the message has to be read. ADD_FAILURE covers
    // the case where the call returns normally.
    try {
        servicos.emissaoFiscal(*dados, 3);
        ADD_FAILURE() << "no error";
    } catch (const ErroFechamento& e) {
        EXPECT_TRUE(e.mensagem().startsWith("Erro ao transmitir venda: ")) << e.mensagem().toStdString();
    }
}

namespace {

// Counts the status windows shown on the UI thread.
class JanelasDeStatus : public QObject {
public:
    int mostradas = 0;
    // Installed on the application, the filter sees the events of the objects on the UI thread, so
    // the window is recognised by its object name. Returning false lets the event go on to its
    // receiver.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && o->objectName() == QLatin1String("frmStatus")) ++mostradas;
        return false;
    }
};

}  // namespace

// A quick exchange shows no window; a slow one shows it while it runs and
// comes back when it ends; what the exchange throws reaches the caller.
TEST(ExecutaComStatusTest, JanelaSoEnquantoATrocaDemora)
{
    JanelasDeStatus janelas;
    qApp->installEventFilter(&janelas);
    bool rodou = false;
    // The work writes to a local by reference and the flag is read right after, which is valid
    // only because the call does not return before the work has ended.
    ExecutaComStatus(QStringLiteral("Enviando..."), [&] { rodou = true; });
    EXPECT_TRUE(rodou);
    EXPECT_EQ(janelas.mostradas, 0);

    // The sleeps of 400 and 300 ms must stay longer than the delay before the window appears, or
    // the counts below no longer hold.
    ExecutaComStatus(QStringLiteral("Enviando..."), [] { std::this_thread::sleep_for(std::chrono::milliseconds(400)); });
    EXPECT_EQ(janelas.mostradas, 1);

    EXPECT_THROW(ExecutaComStatus(QStringLiteral("Enviando..."), [] {
                     std::this_thread::sleep_for(std::chrono::milliseconds(300));
                     throw std::runtime_error("sem resposta");
                 }),
                 std::runtime_error);
    // The count is cumulative: 0 after the quick exchange, 1 after the slow one, 2 after the slow
    // one that throws, and still 2 after the one that throws at once.
    EXPECT_EQ(janelas.mostradas, 2);
    EXPECT_THROW(ExecutaComStatus(QStringLiteral("Enviando..."), [] { throw std::runtime_error("recusado"); }), std::runtime_error);
    EXPECT_EQ(janelas.mostradas, 2);
    qApp->removeEventFilter(&janelas);
}
