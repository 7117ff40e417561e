// The Aditum adapter through the TEF component, against a scripted Aditum
// service on the tests' loopback HTTPS server (its certificate trusted only
// through the CA file named in Pdv.ini): activation, payments approved and
// declined, the operator giving up, cancellations, reprint, PIN-pad
// requests, a service that is down or untrusted and answers that are wrong.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "support/Arquivos.h"
#include "support/LoopbackHttps.h"
#include "tef/ServicoRoteiro.h"
#include "tef/adapters/aditum/KitTEFAPIAditum.h"
#include "platform/kit/KitStr.h"

using namespace pdv::tef;
using namespace pdv::tef::teste;
using nlohmann::json;

namespace {

// Returns the exception's text, or a fixed phrase when nothing was thrown, so that a missing error
// shows up as a readable mismatch in the comparison.
std::string Erro(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nenhum erro)";
}

// The static local generates the certificates at the first call and keeps them for the rest of the
// process, so the tests here share one set.
const pdv::test::CertificadosTeste& Certs()
{
    static const pdv::test::CertificadosTeste c =
        pdv::test::GerarCertificados(std::string(PDV_TEST_BINARY_DIR) + "/certs-aditum");
    return c;
}

const char* kToken = "TOKEN-SECRETO-123";
// The document is punctuated here while Componente gives the CNPJ as bare digits: activation
// succeeds only if the two are compared without punctuation.
const char* kInit = R"({"success":true,"hostInfo":{"applicationVersion":"2.5.1"},
 "merchantInfo":{"merchantDocument":"11.222.333/0001-81","isActive":true},"availableBrands":["VISA","MASTERCARD"]})";
// The "connected" field matters to the PinPad test, which expects another result from the presence
// check when it is absent.
const char* kStatusOk = R"({"status":"Initialized","terminalInfo":{"serial":"X1"},"connected":true})";

// The extra text lands inside the charge object just before the two closing braces, so it has to
// begin with a comma. The full card number and the expiry date are there on purpose, for the tests
// that look for them in the log and in the kept files.
std::string Cobranca(const std::string& id, bool aprovada = true, const std::string& extra = "")
{
    return R"({"success":true,"charge":{"merchantChargeId":")" + id + R"(","nsu":"000123","acquirerName":"REDE",
 "amount":1050,"authorizationCode":"AUT9","brand":"VISA","cardNumber":"4111111111111111","cardHolderName":"MARIA",
 "expirationDate":"12/29","paymentType":"Credit","installmentType":"Merchant","installmentNumber":3,
 "isApproved":)" + std::string(aprovada ? "true" : "false") + R"(,"isCanceled":false,"isCaptured":true,
 "creationDateTime":"2026-12-16T10:00:00","cardholderReceipt":["VIA CLIENTE","E2E:E1234567890123456789012345678901"],
 "merchantReceipt":["VIA LOJA"],"metadata":{"paymentInstitutionDocument":"01425787000104","sefazBrandCode":"01"})" +
           extra + "}}";
}

// One complete set for a test: the scripted service, a working folder with its Pdv.ini, and the
// TEF component whose callbacks record what it shows, asks and logs. The callbacks capture this,
// so the object has to stay where it was built. Tests change answers through s and read the
// outcome from the recorded requests and vectors.
struct Componente {
    pdv::test::LoopbackHttps https{Certs(), false};
    ServicoRoteiro s;
    QTemporaryDir pasta;
    TKitTEFAPI api;
    std::vector<std::string> log, telas, qr;
    std::vector<int> tempos;
    int finalizadas = 0;
    std::function<void(bool&)> esperar;

    // With ativar false everything is prepared but Inicializar is left to the test, which can
    // first replace an answer or a setting. With comCA false the CA file line is left out of
    // Pdv.ini.
    explicit Componente(bool ativar = true, bool comCA = true)
    {
        s.Ligar(https.Servidor());
        // The stand-in's server does not read the body of a GET (the
        // cancellation sends one): one request per connection, so the
        // unread body cannot spoil the next request.
        https.Servidor().set_keep_alive_max_count(1);
        https.Iniciar();
        api.QuandoFinalizarOperacao = [this](TKitTEFResp&) { ++finalizadas; };
        api.QuandoExibirMensagem = [this](const std::string& m, TKitTEFAPITela, int32_t ms) {
            telas.push_back(m);
            tempos.push_back(ms);
        };
        // The menu always answers index 1 and the field prompt always answers "000123", the NSU
        // used in the scripted charges and paths; the reprint from the administrative menu relies
        // on both.
        api.QuandoPerguntarMenu = [](const std::string&, const std::vector<std::string>&, int32_t& i) { i = 1; };
        api.QuandoPerguntarCampo = [](const TKitTEFAPIDefinicaoCampo&, std::string& r, bool&, bool&) { r = "000123"; };
        api.QuandoExibirQRCode = [this](const std::string& d) { qr.push_back(d); };
        // Does nothing unless a test sets esperar; setting its flag to true is how a test plays
        // the operator giving up.
        api.QuandoEsperarOperacao = [this](TKitTEFAPIOperacaoAPI, bool& c) { if (esperar) esperar(c); };
        api.QuandoGravarLog = [this](const std::string& l, bool& t) { log.push_back(l); t = true; };
        api.SetModelo(TKitTEFAPITipo::tefAditumAPI);
        api.SetDiretorioTrabalho(pasta.filePath("tef").toStdString());
        // The doubled slash is deliberate: the activation test expects the address to end up as
        // "/v2/".
        api.DadosTerminal.EnderecoServidor = https.Url("/v2//");
        api.DadosTerminal.CodTerminal = "ATIV-9876";
        api.DadosTerminal.CodEmpresa = "1";  // the company code; the token comes from Pdv.ini
        api.DadosAutomacao.SetNomeAplicacao("PDV");
        api.DadosAutomacao.SetVersaoAplicacao("1.0");
        api.DadosEstabelecimento.CNPJ = "11222333000181";
        api.DadosEstabelecimento.SetRazaoSocial("LOJA TESTE");
        QFile ini(pasta.filePath("Pdv.ini"));
        ini.open(QIODevice::WriteOnly);
        ini.write(("[TEF]\nTokenAditum=" + std::string(kToken) + "\n").c_str());
        if (comCA) ini.write(("ArquivoCAAditum=" + Certs().caPem + "\n").c_str());
        ini.close();
        // The path has to be set before Inicializar, since the token sent with the requests comes
        // from this file.
        aditum().ArquivoIni = pasta.filePath("Pdv.ini").toStdString();
        // An empty function, so whatever pause the adapter makes through this hook costs the tests
        // no time.
        aditum().Dormir = [](int) {};
        // Default answers for a normal start-up and for the confirmation of NSU 000123. Each is a
        // queue of one and so repeats for as long as it is asked. The empty pending list keeps
        // start-up from confirming any charge, which lets the tests count confirmations from zero.
        s.Responder("GET /v2/abort", {{200, R"({"success":true})"}});
        s.Responder("POST /v2/pinpad/init", {{200, kInit}});
        s.Responder("GET /v2/status", {{200, kStatusOk}});
        s.Responder("GET /v2/charge/pending?currentPage=1&pageSize=100", {{200, R"({"charges":[]})"}});
        s.Responder("GET /v2/charge/confirmation/000123", {{200, R"({"success":true,"confirmed":true})"}});
        if (ativar) api.Inicializar();
    }
    // The cast is unchecked and holds only because SetModelo has already chosen the Aditum
    // adapter.
    TKitTEFAPIClassAditum& aditum() { return static_cast<TKitTEFAPIClassAditum&>(api.TEF()); }
    // The default data names the charge V77, the id an answer must carry to be accepted as the
    // answer to this payment.
    bool Pagar(const std::string& dados = R"({"merchantChargeId":"V77"})",
               TKitTEFModalidadePagamento m = TKitTEFModalidadePagamento::tefmpCartao)
    {
        // Raw 105099 has two digits beyond the cents. The service must receive 1050, as
        // PagamentoAprovado checks: the extra digits are dropped, while rounding would give 1051.
        return api.EfetuarPagamento("77", pdv::Currency::fromRaw(105099), m, {TKitTEFTipoCartao::teftcCredito},
                                    TKitTEFModalidadeFinanciamento::tefmfParceladoEstabelecimento, 3, 0, dados);
    }
    std::string Log() const
    {
        std::string r;
        for (const auto& l : log) r += l + "\n";
        return r;
    }
    // Everything the working folder keeps.
    std::string Arquivos() const { return pdv::testes::LerArquivosDaPasta(pasta.filePath("tef").toStdString()); }
};

}  // namespace

// Static functions only, so no service or component is needed.
TEST(Aditum, TabelasPuras)
{
    // The percent sign is itself encoded, so a URL that is already encoded would be encoded a
    // second time. Colon, slash, question mark and equals sign pass unchanged, and the single byte
    // E7 becomes %E7.
    EXPECT_EQ(TKitTEFAPIClassAditum::CodificarURL("https://h:1/v2/a b\"%<>[\\]^`{|}\x7f\xe7/ok?x=1"),
              "https://h:1/v2/a%20b%22%25%3C%3E%5B%5C%5D%5E%60%7B%7C%7D%7F%E7/ok?x=1");
    // The bar separates two rows of 16 columns: 8 letters get 8 blanks and 12 digits get 4, which
    // makes 32 in all.
    EXPECT_EQ(TKitTEFAPIClassAditum::TextoPinPad("ABCDEFGH|123456789012"),
              "ABCDEFGH        123456789012    ");
    // Text beyond the 32 columns is cut.
    EXPECT_EQ(TKitTEFAPIClassAditum::TextoPinPad(std::string(40, 'X')), std::string(32, 'X'));
    // Padding counts characters, not UTF-8 bytes: 4 letters get 12 blanks although they take 6
    // bytes. A text without a bar fills one row only.
    EXPECT_EQ(TKitTEFAPIClassAditum::TextoPinPad("AÇÃO"), "AÇÃO            ");
    EXPECT_EQ(TKitTEFAPIClassAditum::TraduzirStatus("GETTING_PIN"), "Aguardando inserção de PIN");
    // The lookup is case-sensitive, and a status it does not know gives an empty text.
    EXPECT_EQ(TKitTEFAPIClassAditum::TraduzirStatus("getting_pin"), "");
    EXPECT_EQ(TKitTEFAPIClassAditum::TipoDadoToMessageType(TKitTEFAPIDadoPinPad::dpRedCNPJ), "CNPJ_RETYPE");
    // A data type with no message of its own gives an empty result; the PinPad test shows the
    // error this becomes for the caller.
    EXPECT_FALSE(TKitTEFAPIClassAditum::TipoDadoToMessageType(TKitTEFAPIDadoPinPad::dpDataDDMMAAAA));
}

TEST(Aditum, AtivacaoComTokenDoIniEAutoridadeConfigurada)
{
    Componente k;
    // The component was given "/v2//", so this shows that repeated slashes at the end shrink to
    // one.
    EXPECT_EQ(k.api.DadosTerminal.EnderecoServidor, k.https.Url("/v2/"));
    const auto init = k.s.Pedidos("POST /v2/pinpad/init");
    ASSERT_EQ(init.size(), 1u);
    const json b = json::parse(init[0].corpo);
    EXPECT_EQ(b["activationCode"], "ATIV-9876");
    EXPECT_EQ(b["pinpadMessages"]["mainMessage"], "LOJA TESTE");
    EXPECT_EQ(init[0].autorizacao, kToken);
    // The abort came first; every request carried the token.
    EXPECT_EQ(k.s.Pedidos().front().caminho, "/v2/abort");
    for (const Pedido& p : k.s.Pedidos()) EXPECT_EQ(p.autorizacao, kToken) << p.caminho;
    EXPECT_EQ(k.aditum().HostApplicationVersion(), "2.5.1");
    EXPECT_EQ(k.aditum().AvailableBrands(), (std::vector<std::string>{"VISA", "MASTERCARD"}));
    // Neither the token nor the activation code reach the log.
    EXPECT_EQ(k.Log().find(kToken), std::string::npos);
    EXPECT_EQ(k.Log().find("ATIV-9876"), std::string::npos);
    // The asterisks prove that masked lines did reach the log; with an empty log the two checks
    // above would pass without showing anything.
    EXPECT_NE(k.Log().find("*********"), std::string::npos);
}

TEST(Aditum, ServicoForaNaoConfiavelOuRecusando)
{
    {
        // Without the CA file the loopback certificate is not trusted: no request goes out.
        Componente k(false, false);
        const std::string e = Erro([&] { k.api.Inicializar(); });
        // Finding the text at position 0 means "starts with": the rest of the message is left
        // open. Error 0 stands where an HTTP status would be, as no answer arrived.
        EXPECT_EQ(e.rfind("Falha na comunicação. Erro: 0, URL: " + k.https.Url("/v2/abort"), 0), 0u) << e;
        // The connection fails in the TLS handshake, before any HTTP request can reach the script.
        EXPECT_TRUE(k.s.Pedidos().empty());
        EXPECT_FALSE(k.api.Inicializado());
    }
    {
        Componente k(false);
        // Nothing is expected to listen on port 1, so the connection fails. The address has no
        // final slash, and the expected message shows that one is added before "abort".
        k.api.DadosTerminal.EnderecoServidor = "https://127.0.0.1:1/v2";
        EXPECT_EQ(Erro([&] { k.api.Inicializar(); }).rfind("Falha na comunicação. Erro: 0, URL: https://127.0.0.1:1/v2/abort", 0),
                  0u);
    }
    struct Caso { std::string init; std::string erro; };
    // The cases cover an error list, another shop's document, an inactive shop and a body that is
    // not JSON, which becomes the error text itself. In the first case the message is the word
    // "null" and is left out of the expected text.
    const std::vector<Caso> casos = {
        {R"({"success":false,"errors":[{"errorCode":-1001,"description":"Código de ativação inválido","message":"null"}]})",
         "-1001 - Código de ativação inválido"},
        {R"({"success":true,"merchantInfo":{"merchantDocument":"99888777000100","isActive":true}})",
         "CNPJ informado em \"DadosEstabelecimento.CNPJ\": 11222333000181\r\né diferente do retornado pelo TEF Aditum: 99888777000100"},
        {R"({"success":true,"merchantInfo":{"merchantDocument":"11222333000181","isActive":false}})",
         "Estabelecimento 11222333000181 não está Ativo"},
        {"<html>erro</html>", "<html>erro</html>"},
    };
    for (const Caso& c : casos) {
        Componente k(false);
        // Replaces the good answer queued by the constructor, which is why the component was built
        // without activating.
        k.s.Responder("POST /v2/pinpad/init", {{200, c.init}});
        EXPECT_EQ(Erro([&] { k.api.Inicializar(); }), c.erro);
    }
    Componente k(false);
    k.api.DadosTerminal.CodTerminal = "";
    EXPECT_EQ(Erro([&] { k.api.Inicializar(); }), "\"Activation Code\" deve ser informado em \"DadosTerminal.CodTerminal\"");
}

TEST(Aditum, PagamentoAprovado)
{
    Componente k;
    // The first two answers carry no charge, so the adapter has to post again until the third. The
    // extra text there closes the charge early, puts operatorMessage at the top level of the
    // answer and opens "y", whose brace is closed by the ones Cobranca appends.
    k.s.Responder("POST /v2/charge/authorization",
                  {{200, R"({"status":"PROCESSING_ONLINE"})"}, {200, R"({"status":"X","operatorMessage":"Retire o cartão"})"},
                   {200, Cobranca("V77", true, R"(,"x":0},"operatorMessage":"APROVADO","y":{)")}});
    EXPECT_TRUE(k.Pagar());
    const auto p = k.s.Pedidos("POST /v2/charge/authorization");
    ASSERT_EQ(p.size(), 3u);
    const json b = json::parse(p[0].corpo);
    EXPECT_EQ(b["amount"], 1050);
    EXPECT_EQ(b["paymentType"], "Credit");
    EXPECT_EQ(b["installmentType"], "Merchant");
    EXPECT_EQ(b["installmentNumber"], 3);
    EXPECT_EQ(b["origin"], "Kit");
    // The known status is shown as its translated text. Status "X" has no translation, so the
    // operator message appears instead. The last, empty message clears the screen.
    EXPECT_EQ(k.telas, (std::vector<std::string>{"Enviando transação ao gateway Aditum", "Retire o cartão", "APROVADO", ""}));
    // Only the closing "APROVADO" has a display time, 3000 ms; the messages during the flow and
    // the clearing one have -1.
    EXPECT_EQ(k.tempos, (std::vector<int>{-1, -1, 3000, -1}));
    // Confirmed once at the end of the operation.
    EXPECT_EQ(k.s.Pedidos("GET /v2/charge/confirmation/000123").size(), 1u);
    TKitTEFResp& r = k.api.UltimaRespostaTEF();
    EXPECT_TRUE(r.Sucesso);
    EXPECT_EQ(r.NSU, "000123");
    EXPECT_EQ(r.Rede, "REDE");
    EXPECT_EQ(r.ValorTotal, pdv::Currency::cents(1050));
    EXPECT_EQ(r.QtdParcelas, 3);
    // The type follows from the 3 instalments, and "Merchant" makes the shop the one that finances
    // them.
    EXPECT_EQ(r.TipoOperacao, TKitTEFRespTipoOperacao::opParcelado);
    EXPECT_EQ(r.ParceladoPor, TKitTEFRespParceladoPor::parcLoja);
    // No field of the charge holds this id: it is taken from the customer receipt line that starts
    // with "E2E:".
    EXPECT_EQ(r.EndToEndID, "E1234567890123456789012345678901");
    // This is the sefazBrandCode of the charge's metadata, not its brand "VISA".
    EXPECT_EQ(r.NFCeSAT.Bandeira, "01");
    EXPECT_EQ(r.NFCeSAT.UltimosQuatroDigitos, "1111");
    EXPECT_EQ(k.api.RespostasTEF().Count(), 1);
    EXPECT_EQ(k.finalizadas, 1);
    // The kept file and the log have the card as first six and last four, no expiry.
    for (const std::string& t : {k.Arquivos(), k.Log()}) {
        EXPECT_EQ(t.find("4111111111111111"), std::string::npos);
        EXPECT_EQ(t.find("12/29"), std::string::npos);
        EXPECT_EQ(t.find(kToken), std::string::npos);
    }
    // Without this check the searches above would also pass if the card had never been written at
    // all.
    EXPECT_NE(k.Arquivos().find("411111******1111"), std::string::npos);
}

TEST(Aditum, PagamentoNegadoCanceladoOuComRespostaErrada)
{
    // An empty erro marks a case whose expected text contains the server's URL and so can only be
    // built inside the loop, once the component exists.
    struct Caso { std::string nome; std::vector<Resposta> respostas; std::string erro; };
    const std::vector<Caso> casos = {
        {"negado",
         {{200, R"({"errors":[{"errorCode":-1200,"description":"Transação negada","message":"Saldo insuficiente"}]})"}},
         "-1200 - Transação negada\r\nSaldo insuficiente"},
        {"recusado sem corpo", {{503, ""}}, ""},
        {"resposta que não é JSON", {{200, "garbage"}}, ""},
        {"negada sem erro", {{200, R"({"success":false,"charge":{"merchantChargeId":"V77","isApproved":false}})"}},
         R"({"success":false,"charge":{"merchantChargeId":"V77","isApproved":false}})"},
    };
    for (const Caso& c : casos) {
        Componente k;
        k.s.Responder("POST /v2/charge/authorization", c.respostas);
        const std::string e = Erro([&] { k.Pagar(); });
        if (c.nome == "recusado sem corpo")
            EXPECT_EQ(e, "Falha na comunicação. Erro: 503, URL: " + k.https.Url("/v2/charge/authorization"));
        else if (c.nome == "resposta que não é JSON")
            EXPECT_EQ(e, "Resposta inválida do TEF Aditum: " + k.https.Url("/v2/charge/authorization"));
        else if (c.nome == "negada sem erro")
            EXPECT_EQ(json::parse(e), json::parse(c.erro));
        else
            EXPECT_EQ(e, c.erro) << c.nome;
        // A failed payment leaves no successful answer, keeps nothing in the list and confirms
        // nothing at the service, yet the end-of-operation callback still runs exactly once.
        EXPECT_FALSE(k.api.UltimaRespostaTEF().Sucesso) << c.nome;
        EXPECT_EQ(k.api.RespostasTEF().Count(), 0) << c.nome;
        EXPECT_TRUE(k.s.Pedidos("GET /v2/charge/confirmation/000123").empty()) << c.nome;
        EXPECT_EQ(k.finalizadas, 1) << c.nome;
    }
    // The operator gives up while the card is awaited: the flow is aborted
    // at the service, whose answer ends the request.
    Componente k;
    // Gives up at the first wait, which comes after the CHECK_CARD_EVENT answer.
    k.esperar = [](bool& c) { c = true; };
    // Activation already sent one abort; clearing the record makes the count below cover only the
    // abort caused by the operator.
    k.s.Limpar();
    k.s.Responder("POST /v2/charge/authorization",
                  {{200, R"({"status":"CHECK_CARD_EVENT"})"},
                   {200, R"({"errors":[{"errorCode":-1399,"description":"Operação cancelada","message":"null"}]})"}});
    EXPECT_EQ(Erro([&] { k.Pagar(); }), "-1399 - Operação cancelada");
    EXPECT_EQ(k.s.Pedidos("GET /v2/abort").size(), 1u);
    EXPECT_EQ(k.api.RespostasTEF().Count(), 0);
}

TEST(Aditum, ReenviosLimitados)
{
    {
        // -1000: authenticate again and repeat, three sends at most.
        Componente k;
        // The number comes under "code" here and under "errorCode" in the other tests; both have
        // to be understood.
        const char* perdida = R"({"errors":[{"code":-1000,"description":"Sessão expirada"}]})";
        // A single queued answer repeats, so the status request fails each time and only the
        // adapter's own limit ends the loop.
        k.s.Responder("GET /v2/status", {{401, perdida}});
        EXPECT_EQ(Erro([&] { k.Pagar(); }), "-1000 - Sessão expirada");
        EXPECT_EQ(k.s.Pedidos("GET /v2/status").size(), 3u);
        // One activation from the constructor plus one after each of the first two failures; the
        // third failure is reported without activating again.
        EXPECT_EQ(k.s.Pedidos("POST /v2/pinpad/init").size(), 3u);
    }
    {
        // Answers about another charge: the same body three times, then a failure.
        Componente k;
        k.s.Responder("POST /v2/charge/authorization", {{200, Cobranca("OUTRA")}});
        EXPECT_EQ(Erro([&] { k.Pagar(); }), "O TEF Aditum respondeu por outra cobrança (OUTRA) em vez de V77");
        const auto p = k.s.Pedidos("POST /v2/charge/authorization");
        ASSERT_EQ(p.size(), 3u);
        // The repeats must ask for the same charge, so nothing in the body may change from one
        // send to the next.
        EXPECT_EQ(p[0].corpo, p[2].corpo);
        EXPECT_EQ(k.api.RespostasTEF().Count(), 0);
        // The foreign answer is approved and has the usual NSU, but confirming it would settle a
        // charge that is not this sale's.
        EXPECT_TRUE(k.s.Pedidos("GET /v2/charge/confirmation/000123").empty());
    }
    {
        Componente k;
        // One foreign answer is tolerated: the second post gets the right charge and the payment
        // succeeds.
        k.s.Responder("POST /v2/charge/authorization", {{200, Cobranca("OUTRA")}, {200, Cobranca("V77")}});
        EXPECT_TRUE(k.Pagar());
        EXPECT_EQ(k.s.Pedidos("POST /v2/charge/authorization").size(), 2u);
    }
}

TEST(Aditum, PixComEsquemaDoLojistaEQRCode)
{
    Componente k;
    // The adapter has to skip the Credit entry and find "pix" in lower case, although it sends
    // "Pix" itself, so the types are compared without regard to case.
    k.s.Responder("GET /v2/merchant/settings",
                  {{200, R"({"merchant":{"paymentScheme":[{"paymentType":"Credit","scheme":"C"},{"paymentType":"pix","scheme":"PX1"}]}})"}});
    k.s.Responder("POST /v2/charge/authorization",
                  {{200, R"({"status":"X","qrCodeGenerated":"00020126PIX"})"}, {200, Cobranca("V77")}});
    EXPECT_TRUE(k.api.EfetuarPagamento("77", pdv::Currency::cents(1), TKitTEFModalidadePagamento::tefmpCarteiraVirtual, {},
                                       TKitTEFModalidadeFinanciamento::tefmfNaoDefinido, 0, 0, R"({"merchantChargeId":"V77"})"));
    const json b = json::parse(k.s.Pedidos("POST /v2/charge/authorization")[0].corpo);
    EXPECT_EQ(b["paymentType"], "Pix");
    EXPECT_EQ(b["scheme"], "PX1");
    EXPECT_EQ(b["amount"], 1);
    // The empty text after the code tells the screen to take the QR code down.
    EXPECT_EQ(k.qr, (std::vector<std::string>{"00020126PIX", ""}));
    Componente s;
    s.s.Responder("GET /v2/merchant/settings", {{200, R"({"merchant":{}})"}});
    // The payment type in the extra data wins over the card modality that Pagar passes. The
    // settings have no paymentScheme, so the sale stops with this error.
    EXPECT_EQ(Erro([&] { s.Pagar(R"({"merchantChargeId":"V77","paymentType":"Pix"})"); }),
              "Erro ao solicitar dados do pix: Dados do paymentScheme não encontrado.");
}

TEST(Aditum, CancelamentoEReimpressao)
{
    {
        Componente k;
        // With error -1941 the adapter falls back from cancellation to reversal, so one request to
        // each path is expected below.
        k.s.Responder("GET /v2/charge/cancelation/by-nsu/000123",
                      {{200, R"({"errors":[{"errorCode":-1941,"description":"Cancelamento indisponível"}]})"}});
        k.s.Responder("GET /v2/charge/reversal/by-nsu/000123", {{200, R"({"canceled":true,"charge":{"nsu":"000123"}})"}});
        // The blanks around the NSU are trimmed before it goes into the path.
        EXPECT_TRUE(k.api.CancelarTransacao(" 000123 ", "", 0, pdv::Currency::cents(1050)));
        const auto c = k.s.Pedidos("GET /v2/charge/cancelation/by-nsu/000123");
        ASSERT_EQ(c.size(), 1u);
        // The body of this GET is looked for in the log because the server does not read it, so
        // the recorded request cannot show it.
        EXPECT_NE(k.Log().find("/v2/charge/cancelation/by-nsu/000123, {\"requireCard\":true} )"), std::string::npos);
        EXPECT_EQ(k.s.Pedidos("GET /v2/charge/reversal/by-nsu/000123").size(), 1u);
        // An NSU goes into the path only as letters and digits.
        k.s.Limpar();
        EXPECT_EQ(Erro([&] { k.api.CancelarTransacao("12/../abort", "", 0, {}); }), "NSU inválido: 12/../abort");
        // Blanks alone are trimmed to nothing and count as a missing NSU, not as an invalid one.
        EXPECT_EQ(Erro([&] { k.api.CancelarTransacao("  ", "", 0, {}); }), "NSU não informado");
        EXPECT_TRUE(k.s.Pedidos().empty());
    }
    {
        // Reprint from the administrative menu: the receipt is handed over once.
        Componente k;
        k.s.Responder("GET /v2/charge/by-nsu/000123", {{200, Cobranca("V77")}});
        EXPECT_TRUE(k.api.EfetuarAdministrativa(TKitTEFOperacao::tefopAdministrativo));
        EXPECT_EQ(k.finalizadas, 1);
        EXPECT_EQ(k.api.UltimaRespostaTEF().ImagemComprovante1aVia.front(), "VIA CLIENTE");
        // The same NSU now comes back as not approved, and a reprint of such a charge must be
        // refused.
        k.s.Responder("GET /v2/charge/by-nsu/000123", {{200, Cobranca("V77", false)}});
        EXPECT_EQ(Erro([&] { k.api.EfetuarAdministrativa(TKitTEFOperacao::tefopReimpressao); }),
                  "Transação 000123 não aprovada");
    }
}

TEST(Aditum, PinPad)
{
    Componente k;
    // Each blank is written as three spaces and later turned into %20: 7 characters plus 9 blanks
    // and 2 plus 14 fill the two rows of 16. The ampersand and the hash must be encoded or they
    // would cut the query short, and Ç travels as its single Windows-1252 byte C7.
    const std::string msg = "/v2/pinpad/display?message=ABC%26D%23E" + std::string(9 * 3, ' ') + "P%C7" + std::string(14 * 3, ' ');
    k.s.Responder("GET " + pdv::ReplaceAll(msg, "   ", "%20"), {{200, R"({"success":true})"}});
    k.api.ExibirMensagemPinPad("ABC&D#E|PÇ");
    EXPECT_EQ(k.s.Pedidos().back().caminho, pdv::ReplaceAll(msg, "   ", "%20"));
    k.s.Responder("POST /v2/pinpad/input/getcleardata", {{200, R"({"success":true,"output":"12345678909"})"}});
    EXPECT_EQ(k.api.ObterDadoPinPad(TKitTEFAPIDadoPinPad::dpCPF, 30000), "12345678909");
    const json b = json::parse(k.s.Pedidos("POST /v2/pinpad/input/getcleardata")[0].corpo);
    // A CPF has a fixed length, so both sizes are 11, and the timeout of 30000 ms goes out as 30
    // seconds.
    EXPECT_EQ(b, json::parse(R"({"input":{"minSize":11,"maxSize":11,"messageType":"CPF"},"timeout":30})"));
    EXPECT_EQ(k.Log().find("12345678909"), std::string::npos);  // typed data never logged
    EXPECT_EQ(Erro([&] { k.api.ObterDadoPinPad(TKitTEFAPIDadoPinPad::dpDataDDMMAAAA); }),
              "Captura Tipo: dpDataDDMMAAAA não suportada por: TKitTEFAPIClassAditum");
    k.s.Responder("POST /v2/pinpad/input/datapicker", {{200, R"({"success":true,"selected":"2"})"}});
    // The service returns the selection as text, and the caller gets it as a number.
    EXPECT_EQ(k.api.MenuPinPad("Parcelas", {"1x", "2x", "3x"}), 2);
    // The default status answer has "connected":true and gives 99; the next answer lacks the field
    // and gives 0.
    EXPECT_EQ(k.api.VerificarPresencaPinPad(), 99);
    k.s.Responder("GET /v2/status", {{200, R"({"status":"Initialized"})"}});
    EXPECT_EQ(k.api.VerificarPresencaPinPad(), 0);
    // The version is the applicationVersion received in the activation answer.
    EXPECT_EQ(k.api.VersaoAPI(), "2.5.1");
    // Replaces the earlier selection. With an empty body there is no error list to quote, so the
    // message is built from the HTTP status and the URL.
    k.s.Responder("POST /v2/pinpad/input/datapicker", {{404, ""}});
    EXPECT_EQ(Erro([&] { k.api.MenuPinPad("T", {"a"}); }),
              "Falha na comunicação. Erro: 404, URL: " + k.https.Url("/v2/pinpad/input/datapicker"));
}

TEST(Aditum, PendentesDoServico)
{
    // Built without activating because the pending list is read during Inicializar, so it has to
    // be queued first.
    Componente k(false);
    k.s.Responder("GET /v2/charge/pending?currentPage=1&pageSize=100", {{200, R"({"charges":[{"nsu":"000123",
      "acquirerName":"REDE","isApproved":true,"isCanceled":false,"amount":500,"cardNumber":"5555444433332222"}]})"}});
    k.api.Inicializar();
    // The approved charge the service kept pending is confirmed at start-up.
    EXPECT_EQ(k.s.Pedidos("GET /v2/charge/confirmation/000123").size(), 1u);
    // The card number of a charge recovered at start-up must stay out of the kept files too.
    EXPECT_EQ(k.Arquivos().find("5555444433332222"), std::string::npos);
}
