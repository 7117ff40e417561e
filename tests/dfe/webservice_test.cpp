// The SOAP 1.2 template: envelope, answer extraction, retries, time-out,
// certificate expiry and request/answer files, seen through an injected
// transport and clock.
#include <gtest/gtest.h>

#include "dfe/CertificadosTeste.h"

#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>

#include "dfe/KitDFe.h"
#include "dfe/KitDFeWebService.h"

using namespace pdv;
using namespace pdv::dfe;
namespace fs = std::filesystem;

namespace {

// Time stands still unless a test changes agora, so file names and expiry checks have fixed
// results. Esperar only adds up the milliseconds and returns at once, so waits between attempts do
// not slow the tests.
class RelogioFixo : public TDFeRelogio {
public:
    TDateTime agora = EncodeDateTime(2025, 3, 10, 14, 30, 5);
    int esperado = 0;
    TDateTime Agora() override { return agora; }
    void Esperar(int ms) override { esperado += ms; }
};

// Records what would be sent and answers from a script. A step may return an answer or throw to
// play a failed connection; http and interno are the codes the service then reads.
class TransporteFalso : public TDFeTransporteHTTP {
public:
    std::vector<std::string> enviados;
    std::vector<std::function<std::string()>> roteiro;  // one per call; may throw
    int http = 200, interno = 0;
    TDateTime venc = 0;
    std::string Enviar(const std::string& c, const std::string&, const std::string&,
                       const std::string&, const std::string&, bool) override {
        // Recorded before the step runs, so a failed attempt counts as sent, and the count selects
        // the step.
        enviados.push_back(c);
        // The last step repeats once the script is used up: with two steps, calls 1, 2 and 3 take
        // indexes 0, 1 and 1. With an empty script the subtraction wraps round and at() throws, so
        // an unexpected call does not go unnoticed.
        auto f = roteiro.at(std::min(enviados.size(), roteiro.size()) - 1);
        return f();
    }
    int HTTPResultCode() const override { return http; }
    int InternalErrorCode() const override { return interno; }
    TDateTime CertDataVenc() override { return venc; }
};

// Ties the fake clock, transport and log to one component. The settings are returned afresh on
// each call, so a test can change ajustes or pasta between two runs of the same service. Saving is
// off by default.
class Componente : public TKitDFe {
public:
    TDFeAjustesServico ajustes;
    std::string pasta;
    RelogioFixo relogio;
    TransporteFalso transporte;
    std::vector<std::string> log;
    Componente() {
        SetRelogio(&relogio);
        SetTransporte(&transporte);
        OnGerarLog = [this](const std::string& l, bool&) { log.push_back(l); };
        ajustes.ufCodigo = 35;
        ajustes.salvarGeral = false;
    }
    TDFeAjustesServico AjustesServico() override { return ajustes; }
    std::string PathSalvar() override { return pasta; }
    std::string GetNameSpaceURI() override { return "http://www.portalfiscal.inf.br/nfe"; }
};

// A status-like service.
class ServicoTeste : public TDFeWebService {
public:
    using TDFeWebService::TDFeWebService;
    // Nothing connects to this address: a hook, the fake transport or the integrator answers
    // instead. It must still begin with https, since the service refuses other addresses.
    std::string url = "https://127.0.0.1:1/ws/NFeStatusServico4.asmx";
    std::string acao = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF";
    std::string cabecalho;  // empty: layout 4.00
    std::string erroServico;
    bool encerrado = false;
    // Switches the SOAP header on or off; an empty element name leaves it out of the envelope.
    void SemCabecalho(bool sem) { FPHeaderElement = sem ? "" : "nfeCabecMsg"; }

protected:
    const char* NomeClasse() const override { return "ServicoTeste"; }
    void DefinirURL() override { FPURL = url; FPVersaoServico = "4.00"; }
    // Besides the namespace and action, this names the saved files: ped-sta for the request and
    // sta for the answer, each after a time stamp.
    void DefinirServicoEAction() override {
        FPServico = ObterUrlWsdl() + "NFeStatusServico4";
        FPSoapAction = acao;
        FPArqEnv = "ped-sta";
        FPArqResp = "sta";
    }
    void DefinirDadosMsg() override {
        FPDadosMsg = "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                     "<tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>";
    }
    std::string GerarVersaoDadosSoap() override { return "<versaoDados>4.00</versaoDados>"; }
    // The element names are tried in order and the first with content wins. ExigirResposta stops
    // with an exception when none matched, so the fields below are read only from a real answer.
    bool TratarResposta() override {
        FPRetWS = SeparaDadosLista(FPRetornoWS, {"nfeStatusServicoNF2Result",
                                                 "NfeStatusServicoNFResult", "nfeResultMsg"});
        ExigirResposta();
        FPMsg = SeparaDadosElemento(FPRetWS, "xMotivo");
        return SeparaDadosElemento(FPRetWS, "cStat") == "107";
    }
    // This text goes in front of the transport's own message when an exchange fails.
    std::string TextoErroServico(const std::exception&) override { return erroServico; }
    void EncerrarServico() override { encerrado = true; }

public:
    // Lets a test run the signing step by itself, without an exchange. The two names are the
    // document element and the element inside it that is signed.
    void AssinarMensagem(const std::string& xml, const std::string& prefixo) {
        AssinarDadosMsg(xml, "inutNFe", "infInut", prefixo);
    }
};

// The result element here is the third name TratarResposta tries, so the first two must be passed
// over without an error.
const std::string kResposta =
    "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
    "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">"
    "<retConsStatServ versao=\"4.00\"><cStat>107</cStat><xMotivo>Servico em Operacao</xMotivo>"
    "</retConsStatServ></nfeResultMsg></soap:Body></soap:Envelope>";

// The prefix makes the kind of exception visible in the compared text. Exceptions outside the
// component's family are not caught, so a transport error that reached the caller unconverted
// would fail the test.
std::string Erro(const std::function<void()>& f) {
    try {
        f();
    } catch (const EKitDFeExceptionTimeOut& e) {
        return std::string("TIMEOUT:") + e.what();
    } catch (const EKitDFeException& e) {
        return e.what();
    }
    return "(sem erro)";
}

}  // namespace

TEST(WebService, EnvelopeOfLayout400HasNoHeaderAndGoesOutAsUtf8) {
    Componente c;
    ServicoTeste s(&c);
    s.SemCabecalho(true);
    std::string dados, url, acao;
    // With this hook set, the service hands it the message and takes the answer from its reference
    // parameters instead of calling the transport. The fake transport has no script here and would
    // throw if it were used.
    c.OnTransmit = [&](const std::string& d, const std::string& u, const std::string& a,
                       const std::string&, std::string& resp, int& http, int&) {
        dados = d, url = u, acao = a;
        resp = kResposta;
        http = 200;
    };
    EXPECT_TRUE(s.Executar());
    EXPECT_EQ(dados,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
              "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
              "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
              "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
              "<nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">"
              "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
              "<tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>"
              "</nfeDadosMsg></soap12:Body></soap12:Envelope>");
    EXPECT_EQ(url, s.url);
    EXPECT_EQ(acao, s.acao);
    EXPECT_EQ(s.Msg(), "Servico em Operacao");
    // EncerrarServico must also run after a successful exchange.
    EXPECT_TRUE(s.encerrado);
    // Checked with an assertion because front() on an empty log would be undefined.
    ASSERT_FALSE(c.log.empty());
    EXPECT_EQ(c.log.front(), "Inicio ServicoTeste");
}

TEST(WebService, HeaderCarriesStateAndVersionAndStarActionIsEmpty) {
    Componente c;
    ServicoTeste s(&c);
    s.SemCabecalho(false);
    // "*" stands for a service called without an action and has to reach the transport as an empty
    // string.
    s.acao = "*";
    // Starts as "x" so that the final comparison with an empty string proves the hook received
    // one.
    std::string dados, acao = "x";
    c.OnTransmit = [&](const std::string& d, const std::string&, const std::string& a,
                       const std::string&, std::string& resp, int&, int&) {
        dados = d, acao = a, resp = kResposta;
    };
    s.Executar();
    // The state code comes from ajustes.ufCodigo and the version from GerarVersaoDadosSoap; both
    // sit in the namespace of the service, before the body.
    EXPECT_NE(dados.find("<soap12:Header><nfeCabecMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/"
                         "NFeStatusServico4\"><cUF>35</cUF><versaoDados>4.00</versaoDados>"
                         "</nfeCabecMsg></soap12:Header><soap12:Body>"),
              std::string::npos);
    EXPECT_EQ(acao, "");
}

TEST(WebService, AnswerElementExtraction) {
    struct Caso { std::string texto; std::vector<std::string> nomes; std::string esperado; };
    // In order: a plain match; another letter case with attributes and spaces to trim; a longer
    // name that merely begins alike, which must not match; a namespace prefix; a first name that
    // is missing; and a first name that is present but empty, which also passes on to the second.
    const Caso casos[] = {
        {"<a><nfeResultMsg>x</nfeResultMsg></a>", {"nfeResultMsg"}, "x"},
        {"<a><NFERESULTMSG xmlns=\"n\"> y </NFERESULTMSG></a>", {"nfeResultMsg"}, "y"},
        {"<nfeResultMsgZip>z</nfeResultMsgZip>", {"nfeResultMsg"}, ""},
        {"<s:Body><ns2:nfeResultMsg>p</ns2:nfeResultMsg></s:Body>", {"nfeResultMsg"}, "p"},
        {"<b><second>2</second></b>", {"first", "second"}, "2"},
        {"<b><first></first><second>2</second></b>", {"first", "second"}, "2"},
    };
    for (const auto& c : casos) EXPECT_EQ(SeparaDadosLista(c.texto, c.nomes), c.esperado) << c.texto;
}

TEST(WebService, AnswerWithoutResultElementIsRefused) {
    Componente c;
    ServicoTeste s(&c);
    // Captured by reference, so the same hook gives whatever was assigned last.
    std::string resposta;
    c.OnTransmit = [&](const std::string&, const std::string&, const std::string&,
                       const std::string&, std::string& resp, int&, int&) { resp = resposta; };
    // An answer that lacks the result element is quoted after the message, which lets the user see
    // a proxy's or server's error page. An empty answer gives the message alone, without a
    // trailing line break.
    resposta = "<html>erro</html>";
    EXPECT_EQ(Erro([&] { s.Executar(); }),
              "Erro ao obter resposta do webservice.\r\n<html>erro</html>");
    resposta = "";
    EXPECT_EQ(Erro([&] { s.Executar(); }), "Erro ao obter resposta do webservice.");
    EXPECT_EQ(s.RetornoWS(), "");  // readable after the failure
}

TEST(WebService, TransportFailuresRetriesAndTimeOut) {
    Componente c;
    ServicoTeste s(&c);
    s.erroServico = "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.";
    // Throws a standard exception to show that the service converts it into its own kind. The
    // return type must be written out: a lambda that only throws would be deduced as void and
    // would not fit the script.
    auto falha = [] () -> std::string { throw std::runtime_error("HTTP 500"); };
    auto ok = [] { return kResposta; };

    // Retry asked once: the same envelope goes out again.
    int chamadas = 0;
    c.OnTransmitError = [&](int, int, const std::string&, const std::string&,
                            const std::string&, bool& retentar, bool&) {
        // True for the first failure only. The count goes on into the next part, where the second
        // failure makes it 2 and no retry is asked.
        retentar = ++chamadas == 1;
    };
    c.transporte.roteiro = {falha, ok};
    EXPECT_TRUE(s.Executar());
    ASSERT_EQ(c.transporte.enviados.size(), 2u);
    EXPECT_EQ(c.transporte.enviados[0], c.transporte.enviados[1]);

    // Not retried: the component's exception with the service's text first.
    c.transporte.enviados.clear();
    c.transporte.roteiro = {falha};
    EXPECT_EQ(Erro([&] { s.Executar(); }),
              "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente."
              "\r\nHTTP 500");

    // Time-out: always the time-out kind, whatever the hook says.
    c.OnTransmitError = [](int, int, const std::string&, const std::string&, const std::string&,
                           bool& retentar, bool&) { retentar = true; };
    // The internal error code is what marks the failure as a time-out; the exception's own text,
    // HTTP 500, does not appear in the result.
    c.transporte.interno = kErroTimeOut;
    c.transporte.roteiro = {falha};
    EXPECT_EQ(Erro([&] { s.Executar(); }), "TIMEOUT:Connection Time Out");

    // Handled without retry: empty answer, refused later.
    c.transporte.interno = 0;
    // Marking the error as handled suppresses the exception, and the exchange goes on with an
    // empty answer. ExigirResposta then refuses it, so the message is the one for a missing
    // answer, without the service's error text.
    c.OnTransmitError = [](int, int, const std::string&, const std::string&, const std::string&,
                           bool&, bool& tratado) { tratado = true; };
    EXPECT_EQ(Erro([&] { s.Executar(); }), "Erro ao obter resposta do webservice.");
}

TEST(WebService, CertificateExpiryAndPlainHttpAreRefusedBeforeSending) {
    Componente c;
    ServicoTeste s(&c);
    c.ajustes.certificadoConfigurado = true;
    c.transporte.roteiro = {[] { return kResposta; }};
    // A TDateTime counts days, so 1/86400 is one second: the certificate ended at 14:30:04 and the
    // clock says 14:30:05. Expiry must therefore compare the time as well, although the message
    // shows only the date.
    c.transporte.venc = c.relogio.agora - 1.0 / 86400;
    EXPECT_EQ(Erro([&] { s.Executar(); }),
              "Data de Validade do Certificado já expirou: 10/03/2025");
    EXPECT_TRUE(c.transporte.enviados.empty());
    // The same day at 23:00 is still ahead of the clock, so the exchange goes through.
    c.transporte.venc = EncodeDateTime(2025, 3, 10, 23, 0, 0);
    EXPECT_TRUE(s.Executar());

    // The scheme is checked even though a valid certificate is in place, and the message quotes
    // the refused address.
    s.url = "http://nfe.example/ws";
    EXPECT_EQ(Erro([&] { s.Executar(); }), "Endereço do serviço não usa https: http://nfe.example/ws");
    s.url = "";
    EXPECT_EQ(Erro([&] { s.Executar(); }), "URL não definida para: ServicoTeste");
}

TEST(WebService, RequestAndAnswerFilesInAnOwnerOnlyFolder) {
    Componente c;
    c.pasta = std::string(PDV_TEST_BINARY_DIR) + "/ws-arquivos/sub";
    // Files left by an earlier run would spoil the check that nothing is written, and would hide
    // whether the service creates the nested folder itself.
    fs::remove_all(std::string(PDV_TEST_BINARY_DIR) + "/ws-arquivos");
    ServicoTeste s(&c);
    c.transporte.roteiro = {[] { return kResposta; }};
    s.Executar();
    EXPECT_FALSE(fs::exists(c.pasta));  // both switches off: nothing written

    c.ajustes.salvarGeral = true;
    c.ajustes.salvarWebServices = true;
    s.Executar();
    // The stamp is the fixed clock, 2025-03-10 14:30:05, written as 20250310143005. Each direction
    // is saved twice, as bare content and as the SOAP message.
    for (const char* nome : {"20250310143005-ped-sta.xml", "20250310143005-ped-sta-soap.xml",
                             "20250310143005-sta.xml", "20250310143005-sta-soap.xml"})
        EXPECT_TRUE(fs::exists(c.pasta + "/" + nome)) << nome;
    std::ifstream f(c.pasta + "/20250310143005-sta.xml");
    std::stringstream t;
    t << f.rdbuf();
    // The plain answer file begins with the extracted document after an XML declaration, not with
    // the envelope around it.
    EXPECT_EQ(t.str().rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><retConsStatServ", 0), 0u);
    // The mask keeps the nine access bits; equality with owner_all means that group and others
    // have no rights at all on the folder.
    EXPECT_EQ(fs::status(c.pasta).permissions() & fs::perms::all, fs::perms::owner_all);
}

namespace {

// Stands in for the integrator by keeping the parameters by name and returning prepared answers.
// Clear empties the map, so after a run it shows the parameters set since the last Clear; sending
// does nothing.
class IntegradorFalso : public TKitIntegrador {
public:
    std::map<std::string, std::string> parametros;
    std::vector<std::string> respostas;
    void Clear() override { parametros.clear(); }
    void SetParametro(const std::string& n, const std::string& v) override { parametros[n] = v; }
    void SetNomeMetodo(const std::string&, bool) override {}
    void SetNomeComponente(const std::string&) override {}
    void Enviar(bool, std::string&) override {}
    const std::vector<std::string>& Respostas() const override { return respostas; }
};

}  // namespace

TEST(WebService, MfeIntegratorCarriesTheEnvelope) {
    Componente c;
    IntegradorFalso integrador;
    c.SetIntegrador(&integrador);
    ServicoTeste s(&c);
    // The service's answer is the sixth entry, in Base64; the five before it are fillers that must
    // not be taken for it.
    integrador.respostas = {"a", "b", "c", "d", "e", CodificarBase64(kResposta)};
    EXPECT_TRUE(s.Executar());
    EXPECT_EQ(DecodificarBase64(integrador.parametros["dados"]),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + s.EnvelopeSoap());
    EXPECT_EQ(integrador.parametros["versaoDados"], "4.00");
    EXPECT_EQ(integrador.parametros["cUF"], "35");
    // With an integrator set, the message must not go out through the transport as well.
    EXPECT_TRUE(c.transporte.enviados.empty());
    integrador.respostas = {"a", "b", "c", "d", "e", kResposta};  // not Base64: used as it is
    EXPECT_TRUE(s.Executar());
    // Neither this list nor the next reaches the sixth entry. When there is a second entry it
    // becomes the error text; a single entry gives the fixed message about an invalid answer.
    integrador.respostas = {"0", "Integrador sem comunicação", "x"};
    EXPECT_EQ(Erro([&] { s.Executar(); }), "Integrador sem comunicação");
    integrador.respostas = {"0"};
    EXPECT_EQ(Erro([&] { s.Executar(); }), "Resposta do Integrador inválida");
}

// A request signed for the service becomes its data message; a signing that
// fails reaches the caller after the service's own prefix.
TEST(WebService, SignedDataMessage) {
    // The Id is split over two literals but is one value; the signature's reference must repeat it
    // after a "#".
    const std::string inut =
        "<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut Id=\"ID3526123456780001956500"
        "1000000001000000001\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ></infInut></inutNFe>";
    Componente c;
    ServicoTeste s(&c);
    // No certificate or signing library has been set yet, so signing fails. Only the start of the
    // message is compared, because the rest comes from the signing code.
    EXPECT_EQ(Erro([&] { s.AssinarMensagem(inut, "Falha ao assinar a inutilização"); })
                  .rfind("Falha ao assinar a inutilização\r\n", 0),
              0u);
    // A failed signing leaves the data message empty, so no unsigned request is left in its place.
    EXPECT_EQ(s.DadosMsg(), "");

    // The libraries, the certificate file and its password are set before the second attempt,
    // which uses the same service object.
    c.SSL().SetSSLCryptLib(cryOpenSSL);
    c.SSL().SetSSLXmlSignLib(xsLibXml2);
    c.SSL().SetArquivoPFX(pdvtest::Certificados::get().p12("loja").string());
    c.SSL().SetSenha(pdvtest::Certificados::get().senha);
    EXPECT_EQ(Erro([&] { s.AssinarMensagem(inut, ""); }), "(sem erro)");
    // The signature has to follow infInut directly, as its sibling inside inutNFe and not inside
    // the signed element.
    EXPECT_NE(s.DadosMsg().find("</infInut><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"), std::string::npos)
        << s.DadosMsg();
    // The reference must name the Id of the signed element, which ties the signature to infInut.
    EXPECT_NE(s.DadosMsg().find("<Reference URI=\"#ID35261234567800019565001000000001000000001\">"),
              std::string::npos);
}
