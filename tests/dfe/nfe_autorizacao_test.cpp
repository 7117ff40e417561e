// The whole road of an NFC-e built by the document model: written, signed,
// given its QR code, validated, sent over HTTPS with the shop's certificate
// to the loopback stand-in, authorised, and turned into an nfeProc that
// validates against the official schema and whose signature xmlsec1 accepts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "nfe_componente/KitNFe.h"
#include "nfe_componente/KitNFeNotasFiscais.h"
#include "nfe_componente/KitNFeWebServices.h"
#include "nfe/NFeTestes.h"
#include "support/SefazStandIn.NFCe.h"
#include "support/SefazStandIn.h"

using namespace pdv;
using namespace pdv::dfe;
using pdv::test::SefazStandIn;
namespace fs = std::filesystem;

namespace {

const std::string& kSchemas = pdv::test::kSchemasNFe;

class NFCeAutorizada : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        certs = pdv::test::GerarCertificados(std::string(PDV_TEST_BINARY_DIR) + "/certs-nfce",
                                             "11222333000181");
    }
    void SetUp() override {
        sefaz = std::make_unique<SefazStandIn>(certs);
        pasta = std::string(PDV_TEST_BINARY_DIR) + "/nfce-autorizada";
        fs::remove_all(pasta);
        fs::create_directories(pasta);
        std::ofstream(pasta + "/servicos.ini")
            << "[NFCe_SP_P]\nNfeAutorizacao_4.00=" << sefaz->Url("/autorizacao") << "\n"
            << "URL-QRCode=https://www.nfce.fazenda.sp.gov.br/qrcode\n"
            << "URL-ConsultaNFCe=https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica\n";
        pdv::test::ConfigurarNFCe(nfe, certs, pasta + "/servicos.ini", pasta);
        nfe.Configuracoes().WebServices().SetTimeOut(3000);
        pdv::test::ResponderAutorizando(*sefaz);
    }
    static pdv::test::CertificadosTeste certs;
    std::unique_ptr<SefazStandIn> sefaz;
    TKitNFe nfe;
    std::string pasta;
};
pdv::test::CertificadosTeste NFCeAutorizada::certs;

}  // namespace

TEST_F(NFCeAutorizada, NfeProcValidatesAndItsSignatureVerifies) {
    auto& n = nfe.NotasFiscais().Add().NFe();
    nfe_testes::NFCeICMS00(n);
    n.infNFeSupl = {};
    ASSERT_TRUE(nfe.Enviar("1", false, true));

    NotaFiscal& nota = nfe.NotasFiscais()[0];
    EXPECT_EQ(nfe.WebServices().Enviar().cStat, 100);
    const std::string proc = nota.XMLOriginal();
    ASSERT_NE(proc.find("<nfeProc"), std::string::npos);
    EXPECT_EQ(nfe_testes::ValidadorSchema::Pacote("PL_010_V1.30", "procNFe_v4.00.xsd").Validar(proc), "");
    EXPECT_NE(n.infNFeSupl.qrCode.find("https://www.nfce.fazenda.sp.gov.br/qrcode?p=" + nota.NumID() + "|2|1|1|"),
              std::string::npos);
    EXPECT_NE(proc.find("<urlChave>https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica</urlChave>"),
              std::string::npos);

    std::ofstream(pasta + "/proc.xml") << proc;
    std::string cmd = "xmlsec1 --verify --trusted-pem " + certs.caPem +
                      " --id-attr:Id http://www.portalfiscal.inf.br/nfe:infNFe " + pasta +
                      "/proc.xml >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_TRUE(nota.VerificarAssinatura()) << nota.ErroValidacao();

    // What went out was the signed NFe with its QR code, in one synchronous batch.
    auto pedidos = sefaz->Pedidos();
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_NE(pedidos[0].corpo.find("<idLote>1</idLote><indSinc>1</indSinc><NFe xmlns="), std::string::npos);
    EXPECT_NE(pedidos[0].corpo.find("<infNFeSupl>"), std::string::npos);
}

// Signing the text GerarXML has just written gives the document that
// Assinar, writing it again, gives: same bytes, same signature in the model.
TEST_F(NFCeAutorizada, SigningTheWrittenXmlIsSigningItWrittenAgain) {
    auto& n = nfe.NotasFiscais().Add().NFe();
    nfe_testes::NFCeICMS00(n);
    n.infNFeSupl = {};
    NotaFiscal& nota = nfe.NotasFiscais()[0];
    auto comoNovo = [&] {
        n.signature = {};
        n.infNFeSupl = {};
    };
    comoNovo();
    nota.Assinar();
    const std::string reescrito = nota.XMLAssinado();
    const auto assinatura = n.signature;
    ASSERT_NE(reescrito.find("<infNFeSupl>"), std::string::npos);

    comoNovo();
    nota.GerarXML();
    nota.AssinarXMLGerado();
    EXPECT_EQ(nota.XMLAssinado(), reescrito);
    EXPECT_EQ(nota.XMLOriginal(), reescrito);
    EXPECT_EQ(n.signature.DigestValue, assinatura.DigestValue);
    EXPECT_EQ(n.signature.SignatureValue, assinatura.SignatureValue);

    // The current text is the signed one, not the model's: written first.
    comoNovo();
    nota.AssinarXMLGerado();
    EXPECT_EQ(nota.XMLAssinado(), reescrito);

    // A numeric code of 0 asked for (-2) is drawn afresh at every write, so
    // the text is written again, as Assinar does.
    comoNovo();
    n.Ide.cNF = -2;
    nota.GerarXML();
    ASSERT_EQ(nota.NumID().substr(35, 8), "00000000");
    nota.AssinarXMLGerado();
    EXPECT_NE(nota.NumID().substr(35, 8), "00000000");
    EXPECT_NE(nota.XMLAssinado().find("Id=\"NFe" + nota.NumID() + "\""), std::string::npos);
    EXPECT_TRUE(nota.VerificarAssinatura()) << nota.ErroValidacao();
}

TEST_F(NFCeAutorizada, SchemaErrorsStopTheSend) {
    auto& n = nfe.NotasFiscais().Add().NFe();
    nfe_testes::NFCeICMS00(n);
    n.infNFeSupl = {};
    n.Det.Clear();  // an NF-e needs at least one item
    try {
        nfe.Enviar("1", false, true);
        ADD_FAILURE() << "sent a document the schema refuses";
    } catch (const EKitDFeException& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Falha na validação dos dados da nota: 1234\r\n", 0), 0u)
            << e.what();
    }
    EXPECT_TRUE(sefaz->Pedidos().empty());
}

// Needs the NF-e reader's unit.
#if __has_include("nfe/KitNFe.XmlReader.h")
TEST_F(NFCeAutorizada, StoredNfeProcIsLoadedBackForAReprint) {
    auto& n = nfe.NotasFiscais().Add().NFe();
    nfe_testes::NFCeICMS00(n);
    n.infNFeSupl = {};
    ASSERT_TRUE(nfe.Enviar("1", false, true));
    const std::string proc = nfe.NotasFiscais()[0].XMLOriginal();
    const std::string chave = nfe.NotasFiscais()[0].NumID();

    TKitNFe outro;
    outro.Configuracoes().Geral().SetModeloDF(pdv::nfe::moNFCe);
    outro.Configuracoes().Geral().SetSSLCryptLib(cryOpenSSL);
    outro.Configuracoes().Geral().SetSSLXmlSignLib(xsLibXml2);
    ASSERT_TRUE(outro.NotasFiscais().LoadFromString(proc + proc, true));
    ASSERT_EQ(outro.NotasFiscais().Count(), 2);
    NotaFiscal& lida = outro.NotasFiscais()[0];
    EXPECT_EQ(lida.NumID(), chave);
    EXPECT_EQ(lida.NFe().procNFe.nProt, "135250000000001");
    EXPECT_EQ(lida.cStat(), 100);
    // Regenerated from the model with its signature kept.
    EXPECT_NE(lida.XMLOriginal().find("<Signature"), std::string::npos);
    EXPECT_TRUE(lida.VerificarAssinatura()) << lida.ErroValidacao();
}
#endif
