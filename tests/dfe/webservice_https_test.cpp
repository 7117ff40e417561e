// The SOAP template over real HTTPS against the loopback tax-authority
// stand-in: client certificate, keep-alive, HTTP 500, silence past the
// time-out and a connection closed mid-answer.
#include <gtest/gtest.h>

#include <chrono>

#include "dfe/KitDFe.h"
#include "dfe/KitDFeWebService.h"
#include "support/SefazStandIn.h"

using namespace pdv;
using namespace pdv::dfe;
using pdv::test::SefazStandIn;

namespace {

// Status code 107 is what TratarResposta below takes as success.
const std::string kResultado =
    "<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
    "<cStat>107</cStat><xMotivo>Servico em Operacao</xMotivo></retConsStatServ>";

// Saving is off, so the exchanges write no files. The certificate is declared as configured, which
// makes the service check its expiry before sending.
class Componente : public TKitDFe {
public:
    TDFeAjustesServico AjustesServico() override {
        TDFeAjustesServico a;
        a.salvarGeral = false;
        a.ufCodigo = 35;
        a.certificadoConfigurado = true;
        return a;
    }
    std::string GetNameSpaceURI() override { return "http://www.portalfiscal.inf.br/nfe"; }
};

class Status : public TDFeWebService {
public:
    Status(TKitDFe* c, std::string url) : TDFeWebService(c), url_(std::move(url)) {
        // An empty header element leaves the SOAP header out of the envelope, as layout 4.00
        // wants.
        FPHeaderElement.clear();
    }

protected:
    const char* NomeClasse() const override { return "Status"; }
    void DefinirURL() override { FPURL = url_; FPVersaoServico = "4.00"; }
    void DefinirServicoEAction() override {
        // The action is built from the service name, so FPServico must be set first.
        FPServico = ObterUrlWsdl() + "NFeStatusServico4";
        FPSoapAction = FPServico + "/nfeStatusServicoNF";
    }
    void DefinirDadosMsg() override { FPDadosMsg = "<consStatServ/>"; }
    bool TratarResposta() override {
        // FPRetWS has to be filled before ExigirResposta, which throws when no answer was
        // extracted. The returned bool becomes the result of Executar.
        FPRetWS = SeparaDadosLista(FPRetornoWS, {"nfeResultMsg"});
        ExigirResposta();
        return SeparaDadosElemento(FPRetWS, "cStat") == "107";
    }
    std::string url_;
};

class WebServiceHttps : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        certs = pdv::test::GerarCertificados(std::string(PDV_TEST_BINARY_DIR) + "/certs-ws");
    }
    void SetUp() override {
        sefaz = std::make_unique<SefazStandIn>(certs);
        sefaz->Responder("/ws/status", SefazStandIn::Envelope("NFeStatusServico4", kResultado));
        transporte.DefinirCertificado(certs.clienteP12, certs.senhaP12);
        transporte.DefinirCA(certs.caPem);
        transporte.DefinirTimeOut(800);
        componente.SetTransporte(&transporte);
    }
    static pdv::test::CertificadosTeste certs;
    std::unique_ptr<SefazStandIn> sefaz;
    // Declared before componente, so it is destroyed after it and outlives the component that uses
    // it.
    TDFeTransporteHttpClient transporte;
    Componente componente;
};
pdv::test::CertificadosTeste WebServiceHttps::certs;

// Returns the message of a component exception, or a fixed text when nothing was thrown. The
// time-out handler comes first because the first matching handler wins. The flag is only ever set
// to true, so the caller must start it at false; exceptions of other kinds escape and fail the
// test.
std::string Erro(const std::function<void()>& f, bool* timeout = nullptr) {
    try {
        f();
    } catch (const EKitDFeExceptionTimeOut& e) {
        if (timeout) *timeout = true;
        return e.what();
    } catch (const EKitDFeException& e) {
        return e.what();
    }
    return "(sem erro)";
}

}  // namespace

TEST_F(WebServiceHttps, ExchangeWithClientCertificateAndKeepAlive) {
    Status s(&componente, sefaz->Url("/ws/status"));
    EXPECT_TRUE(s.Executar());
    EXPECT_TRUE(s.Executar());
    auto pedidos = sefaz->Pedidos();
    // An assertion that stops the test, since the lines below index into the list.
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_NE(pedidos[0].certificadoCliente.find("12345678000195"), std::string::npos);
    EXPECT_EQ(pedidos[0].soapAction,
              "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF");
    EXPECT_EQ(pedidos[0].contentType.rfind("application/soap+xml; charset=utf-8", 0), 0u);
    // The body sent is the envelope with an XML declaration in front; EnvelopeSoap returns it
    // without one.
    EXPECT_EQ(pedidos[0].corpo, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + s.EnvelopeSoap());
    EXPECT_EQ(transporte.HTTPResultCode(), 200);
    EXPECT_GT(transporte.CertDataVenc(), Now());
}

TEST_F(WebServiceHttps, FailuresOfThePeer) {
    Status s(&componente, sefaz->Url("/ws/status"));
    // One Status object goes through all the failures in turn, so each step also shows that the
    // one before left it usable.
    sefaz->DefinirModo(SefazStandIn::Modo::Erro500);
    EXPECT_EQ(Erro([&] { s.Executar(); }), "O servidor respondeu com o status HTTP 500.");
    EXPECT_EQ(transporte.HTTPResultCode(), 500);

    sefaz->DefinirModo(SefazStandIn::Modo::Silencio, 3000);
    bool timeout = false;
    auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(Erro([&] { s.Executar(); }, &timeout), "Connection Time Out");
    EXPECT_TRUE(timeout);
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(2500));

    sefaz->DefinirModo(SefazStandIn::Modo::FecharConexao);
    std::string e = Erro([&] { s.Executar(); });
    EXPECT_NE(e, "(sem erro)");
    // A broken connection must leave an internal error code, which a caller can tell from an HTTP
    // status.
    EXPECT_NE(transporte.InternalErrorCode(), 0);

    // The next exchange opens a fresh connection and works.
    sefaz->DefinirModo(SefazStandIn::Modo::Normal);
    EXPECT_TRUE(s.Executar());

}

TEST_F(WebServiceHttps, ServerRefusesAClientWithoutCertificate) {
    TDFeTransporteHttpClient semCertificado;
    semCertificado.DefinirCA(certs.caPem);
    semCertificado.DefinirTimeOut(2000);
    // Replaces the fixture's transport by one that trusts the same CA but presents no client
    // certificate.
    componente.SetTransporte(&semCertificado);
    Status s(&componente, sefaz->Url("/ws/status"));
    EXPECT_NE(Erro([&] { s.Executar(); }), "(sem erro)");
    EXPECT_TRUE(sefaz->Pedidos().empty());
}
