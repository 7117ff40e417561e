// The NFC-e of a sale against the loopback tax-authority stand-in: built
// from the fiscal record, authorised (nfeProc valid against the schema, its
// signature accepted by xmlsec1, fiscal stock moved), rejected ('D' with the
// reason) and, with the authority gone, finished in offline contingency
// (emission type 9 in the key, record left in 'O').
#include "closing/uEmissaoNFCe.h"
#include "core/Udados.h"
#include "dfe/KitNFe.h"
#include "dfe/KitNFeNotasFiscais.h"
#include "dfe/KitNFeWebServices.h"
#include "platform/db/Query.h"
#include "platform/ui/ModalTesting.h"
#include "support/SefazStandIn.NFCe.h"
#include "support/SefazStandIn.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

using namespace pdv::closing;
using namespace pdv::dfe;
using pdv::test::SefazStandIn;

namespace {

const std::string& kSchemas = pdv::test::kSchemasNFe;

class EmissaoNFCeTest : public pdv::test::DadosFixture {
protected:
    static void SetUpTestSuite()
    {
        certs = pdv::test::GerarCertificados(std::string(PDV_TEST_BINARY_DIR) + "/certs-emissao", "11222333000181");
    }
    void SetUp() override
    {
        DadosFixture::SetUp();
        dados->nometerminal = "CX01";
        db.execute("insert into EMPRESA (CODIGO, RAZAO, FANTASIA, CNPJ, IE, ENDERECO, NUMERO, BAIRRO, CIDADE, UF, CEP, "
                   "FONE, ID_UF, ID_CIDADE, CRT, EXIBE_ESTOQUE_FISCAL, INFORMAR_GTIN) values (1, 'LOJA TESTE LTDA', "
                   "'LOJA TESTE', '11.222.333/0001-81', '111.222.333.444', 'RUA A', '10', 'CENTRO', 'SAO PAULO', "
                   "'SP', '01001-000', '(11) 3333-4444', 35, 3550308, 1, 'S', 'S')");
        db.execute("insert into VENDAS_PARAMETROS (EMPRESA, AMBIENTE, TIPO_APLICATIVO, CLIENTE_PADRAO) "
                   "values (1, 0, 'N', 1)");
        db.execute("insert into PESSOA (CODIGO, RAZAO) values (1, 'CONSUMIDOR')");
        db.execute("insert into VENDAS_TERMINAIS (NOME, EMPRESA, SERIE, NUMERACAO_INICIAL) values ('CX01', 1, '1', '1')");
        db.execute("insert into IBPT (CODIGO, NACIONALFEDERAL, IMPORTADOSFEDERAL, ESTADUAL, MUNICIPAL) "
                   "values ('19059090', '4.20', '6.10', '18.00', '0.00')");
        db.execute("insert into PRODUTO (CODIGO, DESCRICAO, CODBARRA, UNIDADE, NCM, CFOP, CSTICMS, CSOSN, CSTS, "
                   "ALIQ_ICM, ALIQ_PIS, ALIQ_COF, QTD_FISCAL, QTD_ATUAL) values (10, 'PAO DE FORMA', '7891000315507', "
                   "'UN', '19059090', '5102', '000', '102', '49', 0, 0, 0, 10, 10)");
        db.execute("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO) values (1, 'DINHEIRO', 'D')");

        sefaz = std::make_unique<SefazStandIn>(certs);
        pasta = pdv::test::PastaDoTeste("emissao-");
        pdv::test::ConfigurarNFCe(nfe, certs, pdv::test::EscreverServicosNFCe(*sefaz, pasta), pasta);
        pdv::test::ResponderEmOperacao(*sefaz);
    }

    void venda(int codigo)
    {
        db.execute("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, ID_CLIENTE, SUBTOTAL, DESCONTO, ACRESCIMO, TOTAL, "
                   "DINHEIRO, TROCO, SITUACAO) values (:c, 1, 1, 8.50, 0, 0, 8.50, 10.00, 1.50, 'F')",
                   {{"c", codigo}});
        db.execute("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, VALOR_ITEM, VDESCONTO, "
                   "ACRESCIMO, TOTAL) values (:k, :c, 1, 10, 1, 8.50, 8.50, 0, 0, 8.50)",
                   {{"k", codigo * 10}, {"c", codigo}});
        db.execute("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, VALOR) values (:k, :c, 1, 10.00)",
                   {{"k", codigo * 10}, {"c", codigo}});
    }
    QVariant mestre(int v, const char* col)
    {
        return db.scalar(QString("select %1 from NFCE_MASTER where FK_VENDA = :v").arg(col), {{"v", v}});
    }

    static pdv::test::CertificadosTeste certs;
    std::unique_ptr<SefazStandIn> sefaz;
    TKitNFe nfe;
    std::string pasta;
};
pdv::test::CertificadosTeste EmissaoNFCeTest::certs;

}  // namespace

TEST_F(EmissaoNFCeTest, AutorizadaGravaNfeProcEMoveEstoqueFiscal)
{
    sefaz->Responder("/autorizacao", [](const pdv::test::PedidoRecebido& p) {
        return SefazStandIn::Envelope("NFeAutorizacao4", SefazStandIn::RetEnviNFeSincrono(p.corpo));
    });
    venda(1);
    const RetornoNFCe r = EmiteNFCe(*dados, nfe, 1);
    EXPECT_EQ(r.resultado, ResultadoNFCe::Autorizada) << r.motivo.toStdString();
    EXPECT_EQ(mestre(1, "SITUACAO").toString(), "T");
    EXPECT_EQ(mestre(1, "PROTOCOLO").toString(), "135250000000001");
    const QString chave = mestre(1, "CHAVE").toString();
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(chave.mid(34, 1), "1");  // tpEmis normal
    const std::string proc = mestre(1, "XML").toString().toStdString();
    ASSERT_NE(proc.find("<nfeProc"), std::string::npos);
    EXPECT_NE(proc.find("<cEAN>7891000315507</cEAN>"), std::string::npos);
    EXPECT_NE(proc.find("<tPag>01</tPag><vPag>10.00</vPag>"), std::string::npos);
    EXPECT_NE(proc.find("<vTroco>1.50</vTroco>"), std::string::npos);
    std::ofstream(pasta + "/proc.xml") << proc;
    const std::string xsd = "xmllint --noout --schema " + kSchemas + "/procNFe_v4.00.xsd " + pasta + "/proc.xml >/dev/null 2>&1";
    EXPECT_EQ(std::system(xsd.c_str()), 0);
    const std::string cmd = "xmlsec1 --verify --trusted-pem " + certs.caPem +
                            " --id-attr:Id http://www.portalfiscal.inf.br/nfe:infNFe " + pasta + "/proc.xml >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(pdv::db::toCurrency(db.scalar("select QTD_FISCAL from PRODUTO where CODIGO = 10"), 3), pdv::Currency(9));

    // A second issue of the same sale rebuilds but sends nothing.
    sefaz->LimparPedidos();
    EXPECT_EQ(EmiteNFCe(*dados, nfe, 1).resultado, ResultadoNFCe::JaEmitida);
    for (const auto& p : sefaz->Pedidos()) EXPECT_EQ(p.caminho.find("autorizacao"), std::string::npos);
}

TEST_F(EmissaoNFCeTest, RejeitadaGravaDComOMotivo)
{
    sefaz->Responder("/autorizacao", [](const pdv::test::PedidoRecebido& p) {
        return SefazStandIn::Envelope("NFeAutorizacao4",
                                      SefazStandIn::RetEnviNFeSincrono(p.corpo, 225, "Rejeicao: Falha no Schema XML"));
    });
    venda(2);
    const RetornoNFCe r = EmiteNFCe(*dados, nfe, 2);
    EXPECT_EQ(r.resultado, ResultadoNFCe::Rejeitada);
    EXPECT_EQ(mestre(2, "SITUACAO").toString(), "D");
    EXPECT_NE(mestre(2, "MOTIVO").toString().indexOf("225"), -1) << mestre(2, "MOTIVO").toString().toStdString();
    EXPECT_EQ(mestre(2, "CHAVE").toString().mid(34, 1), "1");
    EXPECT_EQ(pdv::db::toCurrency(db.scalar("select QTD_FISCAL from PRODUTO where CODIGO = 10"), 3), pdv::Currency(10));
}

TEST_F(EmissaoNFCeTest, SemAutoridadeVaiParaContingenciaOffline)
{
    sefaz.reset();  // the authority is gone
    venda(3);
    const auto t0 = std::chrono::steady_clock::now();
    const RetornoNFCe r = EmiteNFCe(*dados, nfe, 3);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(r.resultado, ResultadoNFCe::Contingencia);
    EXPECT_NE(r.motivo.indexOf("contingência"), -1);
    EXPECT_EQ(mestre(3, "SITUACAO").toString(), "O");
    const QString chave = mestre(3, "CHAVE").toString();
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(chave.mid(34, 1), "9");
    const std::string xml = mestre(3, "XML").toString().toStdString();
    EXPECT_NE(xml.find("<tpEmis>9</tpEmis>"), std::string::npos);
    EXPECT_NE(xml.find("<xJust>Problema com conex"), std::string::npos);
    EXPECT_NE(xml.find("<Signature"), std::string::npos);
    EXPECT_LT(ms, 1500 + 1000);
    EXPECT_EQ(pdv::db::toCurrency(db.scalar("select QTD_FISCAL from PRODUTO where CODIGO = 10"), 3), pdv::Currency(10));
}

TEST_F(EmissaoNFCeTest, EnvioSemRespostaReconstroiParaEmissaoOffline)
{
    sefaz->Responder("/autorizacao", [](const pdv::test::PedidoRecebido&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        return std::string();
    });
    venda(4);
    const RetornoNFCe r = EmiteNFCe(*dados, nfe, 4);
    EXPECT_EQ(r.resultado, ResultadoNFCe::Contingencia) << r.motivo.toStdString();
    EXPECT_EQ(mestre(4, "SITUACAO").toString(), "O");
    EXPECT_EQ(mestre(4, "CHAVE").toString().mid(34, 1), "9");
    EXPECT_NE(mestre(4, "XML").toString().indexOf("<dhCont>"), -1);
}

TEST(FalhaDeConexao, SoFalhasDeRede)
{
    EXPECT_TRUE(FalhaDeConexao("Erro 12007 ao conectar", 0));
    EXPECT_TRUE(FalhaDeConexao("operation TIMED OUT", 0));
    EXPECT_TRUE(FalhaDeConexao("", 108));
    EXPECT_FALSE(FalhaDeConexao("Rejeicao: Falha no Schema XML", 225));
    EXPECT_FALSE(FalhaDeConexao("Falha na validação dos dados da nota", 0));
}
