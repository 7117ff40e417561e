/*
 * Drives the PIX client against a loopback bank and compares the exact requests it sends, then
 * checks its setters, its base URLs and the check of a paid charge without that bank. Fixture
 * tests configure a TPix, call an operation and take the recorded requests, in the order they were
 * sent. Taking them also empties the record, so a second take shows just what was sent since the
 * first. The canned answers are chosen by method and path, and some by how the txid ends, so a
 * test picks a bad answer through the id it sets.
 */
#include <mutex>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "pix/Pix.h"
#include "pix/api/KitPIXBRCode.h"
#include "support/PixBancoStandIn.h"

#include <optional>
#include <regex>

using namespace pdv;
using namespace pdv::pix;

namespace {

// The expected request body and the canned answers spell this key out again as literals, so a
// change here alone breaks the comparison of the charge body.
const char* kUuid = "123e4567-e12b-12d1-a456-426655440000";
// What SetId("123") gives for the fixture's receiver: the prefix KVMZ, the 14 digits
// 11222333000181, and 123 padded with zeros to eight digits, 00000123.
const char* kTxId = "KVMZ1122233300018100000123";
// Fields follow each other as a two-digit id, a two-digit length and the value: 5913 announces the
// 13 characters of "Fulano de Tal". It is a static payload with a key inside, so a client that
// built its own from the charge's location could not match it by chance.
const char* kPublishedStatic =
    "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR"
    "5913Fulano de Tal6008BRASILIA62070503***63041D3D";

// The shared bank stand-in (mutual TLS, token service) with this file's
// answers: a charge as a bank documents it, its concluded query with a
// refund, a location's payload, received PIX, refunds and webhooks, and the
// ids that answer badly on purpose.
std::optional<pdv::test::RespostaBanco> respostas(const pdv::test::PedidoBanco& q) {
    // The paths matched here come without the query: the target "/pix/v1/?gw-dev-app-key=..." has
    // to equal "/pix/v1/" below. regex_match needs the whole path to fit, so "/cob/X/more" is not
    // taken for a charge. The patterns are static because this function runs once per request and
    // they never change.
    static const std::regex cob(R"(/pix/v1/cob/([A-Za-z0-9]+))");
    static const std::regex devolucao(R"(/pix/v1/pix/([^/]+)/devolucao/([^/]+))");
    static const std::regex webhook(R"(/pix/v1/webhook/(.+))");
    std::smatch m;
    // Echoes the txid asked, but the amount is fixed at 10.50, so it agrees with the request only
    // while configure keeps that value. The loc id 77 is what leads the client to the QR code path
    // answered further down.
    if (q.metodo == "PUT" && std::regex_match(q.caminho, m, cob))
        return pdv::test::RespostaBanco{201, R"({"calendario":{"criacao":"2024-05-10T12:00:00Z","expiracao":3600},
                "txid":")" + m[1].str() + R"(","revisao":0,
                "loc":{"id":77,"location":"qr.banco.example/v2/abc","tipoCob":"cob"},
                "location":"qr.banco.example/v2/abc","status":"ATIVA",
                "valor":{"original":"10.50"},"chave":"123e4567-e12b-12d1-a456-426655440000",
                "solicitacaoPagador":"Venda 123"})"};
    // The special endings are tested before the normal answer. They have eight digits, which SetId
    // does not pad: "99999999" becomes KVMZ1122233300018199999999 and still ends the same way.
    if (q.metodo == "GET" && std::regex_match(q.caminho, m, cob)) {
        const std::string id = m[1].str();
        // The brackets balance, so the text is well-formed JSON sent with status 200, and its
        // depth is the one reason to refuse it.
        if (id.ends_with("88888888"))  // a PSP answer nested 200,000 levels deep
            return pdv::test::RespostaBanco{200, "{\"status\":" + std::string(200000, '[') + std::string(200000, ']') + "}"};
        if (id.ends_with("77777777"))  // an object where the status text goes
            return pdv::test::RespostaBanco{200, R"({"txid":"T1","status":{"a":[1,{"b":2}]}})"};
        if (id.ends_with("99999999")) return pdv::test::RespostaBanco{400, R"({"title":"Cobrança não encontrada"})"};
        // Differs from the creation answer in revisao, status and the pix list, so the test can
        // tell that the client took its values from the query and did not keep those of the PUT.
        return pdv::test::RespostaBanco{200, R"({"calendario":{"criacao":"2024-05-10T12:00:00Z","expiracao":3600},
                "txid":")" + id + R"(","revisao":1,"status":"CONCLUIDA",
                "devedor":{"cpf":"52998224725","nome":"Fulano"},
                "loc":{"id":77,"location":"qr.banco.example/v2/abc","tipoCob":"cob"},
                "location":"qr.banco.example/v2/abc","valor":{"original":"10.50"},
                "chave":"123e4567-e12b-12d1-a456-426655440000","solicitacaoPagador":"Venda 123",
                "pix":[{"endToEndId":"E00000000202405101200abcdefghijk","txid":")" + id +
                              R"(","valor":"10.50","horario":"2024-05-10T12:01:00Z",
                  "devolucoes":[{"id":"D1","rtrId":"D0000000020240510120100000000001","valor":"1.00",
                                 "horario":{"solicitacao":"2024-05-10T12:05:00Z"},"status":"EM_PROCESSAMENTO"}]}]})"};
    }
    if (q.metodo == "GET" && q.caminho == "/pix/v1/loc/77/qrcode")
        return pdv::test::RespostaBanco{200, nlohmann::json{{"qrcode", kPublishedStatic},
                                                            {"imagemQrcode", "data:image/png;base64,AAAA"}}.dump()};
    // The refund id comes from the path, while the amount is fixed at 5.00 whatever the body says;
    // the amount really sent has to be checked in the recorded request.
    if (q.metodo == "PUT" && std::regex_match(q.caminho, m, devolucao))
        return pdv::test::RespostaBanco{201, R"({"id":")" + m[2].str() + R"(","rtrId":"D0000000020240510130000000000002",
                "valor":"5.00","horario":{"solicitacao":"2024-05-10T13:00:00Z"},"status":"EM_PROCESSAMENTO"})"};
    // Two payments, with a key in the second one alone, so a test can see which entry the client
    // holds after reading the list.
    if (q.metodo == "GET" && q.caminho == "/pix/v1/")
        return pdv::test::RespostaBanco{200, R"({"pix":[{"endToEndId":"E1","txid":"T1","valor":"2.00"},
                                     {"endToEndId":"E2","txid":"T2","valor":"3.00","chave":"pix@loja.com.br"}]})"};
    // A 204 has no body, so the client must accept an empty answer here instead of trying to parse
    // it as JSON.
    if (q.metodo == "PUT" && std::regex_match(q.caminho, m, webhook)) return pdv::test::RespostaBanco{204, {}};
    if (q.metodo == "GET" && std::regex_match(q.caminho, m, webhook))
        return pdv::test::RespostaBanco{200, nlohmann::json{{"chave", m[1].str()},
                                                            {"webhookUrl", "https://loja.example/pix"},
                                                            {"criacao", "2024-05-10T12:00:00Z"}}.dump()};
    // An empty optional means these rules have no answer, as for "/oauth/token", or for a path
    // under "/nada", which the failure test expects to end in HTTP 404.
    return std::nullopt;
}

// What the tests read of a request.
struct Seen {
    // target is the request line as sent, with query and percent encoding ("D%207"); path is the
    // form that the rules in respostas match. Tests of encoding must therefore read target.
    std::string method, target, path, body, authorization, contentType;
};

class LoopbackBank {
public:
    LoopbackBank()
        : certs_(pdv::test::GerarCertificados(std::string(PDV_TEST_BINARY_DIR) + "/certs-pix-client", "11222333000181")),
          bank_(certs_) {
        bank_.Interceptar = respostas;
    }
    std::string url(const std::string& path) const { return bank_.Url(path); }
    // Reading and clearing are two calls, so take belongs after the client's operation has
    // returned; a request recorded between them would be dropped without being seen.
    std::vector<Seen> take() {
        std::vector<Seen> out;
        for (const auto& p : bank_.Pedidos())
            out.push_back({p.metodo, p.alvo, p.caminho, p.corpo, p.autorizacao, p.tipoConteudo});
        bank_.LimparPedidos();
        return out;
    }
    // The bank outlives a single test, so read this count before and after the step and compare
    // the difference, not the absolute number.
    int tokens() const { return bank_.Tokens(); }
    const pdv::test::CertificadosTeste& certs() const { return certs_; }

private:
    // Members are built in the order of their declaration, and bank_ is constructed from certs_,
    // so certs_ has to stay first.
    pdv::test::CertificadosTeste certs_;
    pdv::test::PixBancoStandIn bank_;
};

class PixClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { bank_ = new LoopbackBank(); }
    static void TearDownTestSuite() { delete bank_; }
    // Drops what an earlier test left behind. The token test, for example, never takes its
    // requests, and without this line they would be counted in the next test's size check.
    void SetUp() override { bank_->take(); }

    // The split-charge form's configuration for Banco do Brasil, pointed at the loopback bank.
    static void configure(TPix& pix) {
        // Some of the steps below depend on earlier ones, so keep their order. A test that needs
        // another setup changes the fields after this call, before its first operation.
        pix.TipoAmbiente = TTipoAmbiente::taHomologacao;
        pix.SetPSP(TPSP::pspBancoDoBrasil);
        pix.SoftwareHouse.SetBasic("dXNlcjpzZWdyZWRv");
        pix.SoftwareHouse.developer_application_key = "DEVKEY-123";
        pix.ForcarParametroDeveloperURL = true;
        // The receiver comes before the id, because SetId builds the txid from it and throws when
        // there is none.
        pix.SetCNPJRecebedor("11222333000181");
        pix.SetId("123");
        // The kind of key comes before the key, because SetChavePIX checks and stores the value
        // according to the kind.
        pix.TipoChavePIX = TTipoChavePIX::tcChaveAleatoria;
        pix.TipoQrCode = TTipoQrCode::tqDinamico;
        pix.SetChavePIX(kUuid);
        // Both URLs are given without their endings: the client adds "/token" to this one and
        // "/pix/v1" to the API host, which is how "/oauth/token" and "/pix/v1/cob/..." appear in
        // the recorded targets.
        pix.BaseURLToken = bank_->url("/oauth");
        pix.SetBaseURLApi(bank_->url(""));
        pix.AutenticarComCertificado = true;
        pix.SoftwareHouse.Certificado = {bank_->certs().clientePem, bank_->certs().clienteKey};
        // The loopback bank's certificate comes from the test's own authority, so the client has
        // to be told to trust it; with caFile cleared the connection fails with "não é confiável".
        pix.HTTP().settings().caFile = bank_->certs().caPem;
        pix.HTTP().settings().timeoutMs = 5000;
        pix.Valor = *Currency::parse("10.5");
        pix.DescricaoPagamento = "Venda 123";
        pix.Devedor.Nome = "Fulano";
        pix.Devedor.Documento = "52998224725";
        pix.Devedor.Cidade = "BRASILIA";
    }

    // Static because SetUpTestSuite and TearDownTestSuite run outside any fixture object, and each
    // test gets a new fixture object that must find the same bank.
    static LoopbackBank* bank_;
};
LoopbackBank* PixClientTest::bank_ = nullptr;

TEST_F(PixClientTest, CreatesAChargeWithTokenThenReadsItsStatus) {
    TPix pix;
    configure(pix);
    pix.CriarCobranca();
    auto seen = bank_->take();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].target, "/oauth/token");
    EXPECT_EQ(seen[0].authorization, "Basic dXNlcjpzZWdyZWRv");
    EXPECT_EQ(seen[0].contentType, "application/x-www-form-urlencoded; charset=UTF-8");
    // Form encoding: the slash becomes %2F and the spaces between scopes become "+". Path segments
    // follow another rule and write a space as %20.
    EXPECT_EQ(seen[0].body, "Content-Type=application%2Fx-www-form-urlencoded&grant_type=client_credentials"
                            "&scope=cob.read+cob.write+pix.read+pix.write");
    EXPECT_EQ(seen[1].method, "PUT");
    EXPECT_EQ(seen[1].target, std::string("/pix/v1/cob/") + kTxId + "?gw-dev-app-key=DEVKEY-123");
    EXPECT_EQ(seen[1].authorization, "Bearer TOKEN-1");
    EXPECT_EQ(seen[1].contentType, "application/json");
    // Compared as text, so the order of the keys counts as well as their values. The 11-digit
    // document goes out as "cpf", and 10.5 is written with two decimals.
    EXPECT_EQ(seen[1].body,
              R"({"calendario":{"expiracao":3600},"devedor":{"cpf":"52998224725","nome":"Fulano"},)"
              R"("valor":{"original":"10.50"},"chave":"123e4567-e12b-12d1-a456-426655440000",)"
              R"("solicitacaoPagador":"Venda 123"})");
    EXPECT_EQ(pix.Status(), "ATIVA");
    EXPECT_EQ(pix.Location, "qr.banco.example/v2/abc");
    EXPECT_EQ(pix.Loc.Id, 77);
    EXPECT_EQ(pix.Calendario.Expiracao, 3600);
    EXPECT_EQ(nlohmann::json::parse(pix.Retorno())["txid"], kTxId);
    const std::string payload = pix.QrCode.PayLoad();
    // Field 25 with length 23, the number of characters in "qr.banco.example/v2/abc". The next
    // check looks for field 01 with length 02 and value 12, which marks a dynamic code.
    EXPECT_NE(payload.find("2523qr.banco.example/v2/abc"), std::string::npos) << payload;
    EXPECT_NE(payload.find("010212"), std::string::npos);
    // A round trip: the payload is parsed and written again, and must come back identical, so no
    // field may be lost or reordered on the way.
    TKitPIXQRCodeDinamico parsed;
    parsed.SetAsString(payload);
    EXPECT_EQ(parsed.URL(), "qr.banco.example/v2/abc");
    EXPECT_EQ(parsed.AsString(), payload);

    std::string concluded;
    // Set after the creation, so only the query can fill it. The lambda writes to a local variable
    // that is read right after ConsultarCobranca, so the event has to fire before that call
    // returns.
    pix.OnStatusCobConcluida = [&](const std::string& txid, const std::string& status) {
        concluded = txid + " " + status;
    };
    pix.ConsultarCobranca();
    seen = bank_->take();
    ASSERT_EQ(seen.size(), 1u);  // the token is reused
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].target, std::string("/pix/v1/cob/") + kTxId + "?gw-dev-app-key=DEVKEY-123");
    EXPECT_EQ(seen[0].contentType, "application/json; charset=UTF-8");
    EXPECT_EQ(pix.Status(), "CONCLUIDA");
    EXPECT_EQ(concluded, std::string(kTxId) + " CONCLUIDA");
    EXPECT_EQ(pix.Revisao(), 1);
    EXPECT_EQ(pix.EndToEndId, "E00000000202405101200abcdefghijk");
    EXPECT_EQ(pix.Valor, *Currency::parse("10.50"));
    // These come from the first refund inside the first payment of the answer, two lists deep, and
    // not from a refund the client asked for.
    EXPECT_EQ(pix.Devolucao.Id, "D1");
    EXPECT_EQ(pix.Devolucao.Valor, *Currency::parse("1.00"));
    EXPECT_EQ(pix.Devolucao.Horario.Solicitacao, "2024-05-10T12:05:00Z");
    EXPECT_EQ(pix.Devolucao.Status, "EM_PROCESSAMENTO");
}

TEST_F(PixClientTest, PayloadFromTheBankLocationAndOtherOperations) {
    TPix pix;
    configure(pix);
    // Adds a third request to the creation: the client takes loc id 77 from the charge's answer
    // and fetches the payload from that location. This target carries no gw-dev-app-key, unlike
    // the one for the charge.
    pix.QrCode.QrCodeFromAPI = true;
    pix.CriarCobranca();
    auto seen = bank_->take();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].target, "/pix/v1/loc/77/qrcode");
    EXPECT_EQ(pix.QrCode.StoredPayLoad(), kPublishedStatic);

    // Dates without a time mean midnight, so fim is the start of 10 May and not its end. Both ends
    // go out with the offset -03:00, its colon encoded as %3A.
    pix.ConsultarPIXRecebidos(EncodeDateTime(2024, 5, 1), EncodeDateTime(2024, 5, 10));
    // 5.009 must leave as "5.00": digits past the cents are cut, not rounded to 5.01. The space in
    // "D 7" is there to test the encoding of the path.
    pix.DevolucaoPIX("E2", "D 7", *Currency::parse("5.009"));
    pix.ConfigurarWebHook("pix@loja.com.br", "https://loja.example/pix");
    pix.ConsultarWebHook("pix@loja.com.br");
    seen = bank_->take();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].target, "/pix/v1/?gw-dev-app-key=DEVKEY-123&inicio=2024-05-01T00%3A00%3A00.00-03%3A00"
                              "&fim=2024-05-10T00%3A00%3A00.00-03%3A00");
    // After a list the client holds the last entry read, T2 with E2 and its key, replacing the id
    // and key that configure had set.
    EXPECT_EQ(pix.Id(), "T2");
    EXPECT_EQ(pix.EndToEndId, "E2");
    EXPECT_EQ(pix.ChavePIX(), "pix@loja.com.br");
    EXPECT_EQ(seen[1].target, "/pix/v1/pix/E2/devolucao/D%207");  // path segment encoded
    EXPECT_EQ(seen[1].body, R"({"valor":"5.00"})");
    EXPECT_EQ(pix.Devolucao.Id, "D 7");
    EXPECT_EQ(pix.Devolucao.RtrId, "D0000000020240510130000000000002");
    // The "@" is encoded as %40 in the path, but the key read back through WebHook().Chave is the
    // plain one.
    EXPECT_EQ(seen[2].target, "/pix/v1/webhook/pix%40loja.com.br?gw-dev-app-key=DEVKEY-123");
    EXPECT_EQ(seen[2].body, R"({"webhookUrl":"https://loja.example/pix"})");
    EXPECT_EQ(pix.WebHook().WebHookUrl, "https://loja.example/pix");
    EXPECT_EQ(pix.WebHook().Chave, "pix@loja.com.br");
}

TEST_F(PixClientTest, TokenIsRenewedAfterItsWholeSeconds) {
    TPix pix;
    configure(pix);
    // Milliseconds of a clock the test controls. The lambda captures now by reference, so raising
    // the variable moves the client's time without waiting.
    std::int64_t now = 1'000'000;
    pix.TickCount = [&] { return now; };
    const int before = bank_->tokens();
    pix.ConsultarCobranca();
    // One millisecond short of 3,600,000, an hour after the token was fetched: it is still reused.
    // The next step reaches exactly 3,600,000 and must fetch a new one, so the limit itself counts
    // as expired. The query made here must not extend the token's life, or the third would not
    // renew it.
    now += 3'599'999;
    pix.ConsultarCobranca();
    EXPECT_EQ(bank_->tokens(), before + 1);
    now += 1;
    pix.ConsultarCobranca();
    EXPECT_EQ(bank_->tokens(), before + 2);
}

TEST_F(PixClientTest, FailuresCarryTheirMessages) {
    {
        TPix pix;  // the charge the bank does not know: dialog text, then a silent stop
        configure(pix);
        pix.SetId("99999999");
        std::string shown;
        // The text reaches the user through OnErro, and the EAbort that follows only stops the
        // operation. The bank's own title, "Cobrança não encontrada", is not part of the text
        // shown.
        pix.OnErro = [&](const std::string& m) { shown = m; };
        EXPECT_THROW(pix.ConsultarCobranca(), EAbort);
        EXPECT_EQ(shown, "Não há informações para os dados informados.\rO servidor respondeu com o status HTTP 400.");
    }
    // Runs one step on a freshly configured client and expects an exception whose text contains
    // the message. It also checks that neither the developer key nor the Basic credential shows up
    // in that text, since error messages end up on screens and in logs.
    auto expectMessage = [](const std::function<void(TPix&)>& step, const std::string& message) {
        TPix pix;
        configure(pix);
        try {
            step(pix);
            ADD_FAILURE() << "no failure: " << message;
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find("DEVKEY"), std::string::npos);
            EXPECT_EQ(std::string(e.what()).find("dXNlcjpzZWdyZWRv"), std::string::npos);
        }
    };
    // Three ways for the TLS setup to fail, each with its own message: certificate authentication
    // on without credentials, authentication off towards a bank that asks for a client
    // certificate, and no authority file to vouch for the bank.
    expectMessage([](TPix& p) { p.SoftwareHouse.Certificado = {}; p.CriarCobranca(); },
                  "Para autenticação com certicado informar as credenciais.");
    expectMessage([](TPix& p) { p.AutenticarComCertificado = false; p.CriarCobranca(); },
                  "certificado do cliente");
    expectMessage([](TPix& p) { p.HTTP().settings().caFile.clear(); p.CriarCobranca(); }, "não é confiável");
    expectMessage([](TPix& p) { p.SoftwareHouse.developer_application_key.clear(); p.CriarCobranca(); },
                  "Não foi informada a chave de aplicação do Desenvolvedor.\r\"developer_application_key\"");
    expectMessage([](TPix& p) { p.BaseURLToken = p.BaseURLApi().substr(0, p.BaseURLApi().find("/pix")) + "/nada";
                                p.CriarCobranca(); },
                  "status HTTP 404");
    // Santander has no known production host for the API either, yet the message is about the
    // token URL: that one is needed first.
    expectMessage([](TPix& p) { p.SetPSP(TPSP::pspSantander); p.TipoAmbiente = TTipoAmbiente::taProducao;
                                p.BaseURLToken.clear(); p.SetBaseURLApi(""); p.CriarCobranca(); },
                  "URL do Token deve ser informada.");
    expectMessage([](TPix& p) { p.SetPSP(TPSP::pspSantander); p.ConsultarPIX("E1"); },
                  "EndPoint não disponivel para o Banco Santander na API v1.1");
    expectMessage([](TPix& p) { p.GerarQRCodeLocation("0"); }, "Location Id não definido para gerar o QR Code.");
    expectMessage([](TPix& p) { p.ConfigurarWebHook(std::string(78, 'a'), "https://x"); },
                  "inválida para configuração de WebHook.");
    expectMessage([](TPix& p) { p.TipoQrCode = TTipoQrCode::tqEstatico; p.Valor = Currency(); p.CriarCobranca(); },
                  "Valor inválido para PIX.");
}

// A PSP answer is outside input: a value nested far too deep, or a structure
// where text is expected, is a bad answer with a message, never a crash, and
// leaves the charge as it was.
TEST_F(PixClientTest, NestedOrStructuredAnswersAreRefused) {
    struct Caso { const char* id; const char* mensagem; };
    // SetId keeps these eight digits at the end of the txid, and they select the matching bad
    // answer in respostas.
    for (const Caso& c : {Caso{"88888888", "Resposta do PSP não é um JSON válido."},
                          Caso{"77777777", "Resposta do PSP com o campo \"status\" inválido."}}) {
        TPix pix;
        configure(pix);
        pix.SetId(c.id);
        try {
            pix.ConsultarCobranca();
            ADD_FAILURE() << c.id << " read";
        } catch (const EPixException& e) {
            EXPECT_EQ(std::string(e.what()), c.mensagem) << c.id;
        }
        // Still empty as in a new TPix: a refused answer must not leave part of its fields in the
        // charge.
        EXPECT_EQ(pix.Status(), "") << c.id;
    }
    TPix pix;  // nesting within the limit is read as usual
    // Sixty arrays inside one object make 61 levels. The text goes straight to the reader, without
    // a request, and the unknown field "x" is ignored.
    pix.LerCobranca(R"({"status":"ATIVA","x":)" + std::string(60, '[') + std::string(60, ']') + "}", false);
    EXPECT_EQ(pix.Status(), "ATIVA");
}

TEST(PixSetters, IdKeyAndReceiver) {
    TPix pix;
    EXPECT_THROW(pix.SetId("1"), EPixException);  // no receiver yet
    EXPECT_THROW(pix.SetCNPJRecebedor(""), EPixException);
    // The last check digit is changed from 1 to 2, so the length is right and only the check
    // digits can refuse it.
    EXPECT_THROW(pix.SetCNPJRecebedor("11222333000182"), EPixException);
    pix.SetCNPJRecebedor("11.222.333/0001-81");
    pix.SetId("123");
    EXPECT_EQ(pix.Id(), kTxId);
    // 4 letters, 14 digits of the receiver and 8 of the id make 26, the shortest txid a dynamic
    // charge may have. Padding short ids keeps that minimum; a nine-digit id is not cut and gives
    // 27.
    EXPECT_EQ(pix.Id().size(), 26u);
    pix.SetId("123456789");
    EXPECT_EQ(pix.Id(), "KVMZ11222333000181123456789");
    // Digits followed by a letter get a different message from text without digits, and the empty
    // id falls in the second group.
    struct { const char* v; const char* msg; } bad[] = {
        {"12a", "Formato de númeração inválida para o campo \"Id\"."},
        {"abc", "Campo \"Id\" deve conter somente dígitos."},
        {"", "Campo \"Id\" deve conter somente dígitos."},
    };
    for (auto& b : bad) {
        try {
            pix.SetId(b.v);
            ADD_FAILURE() << b.v;
        } catch (const EPixException& e) {
            EXPECT_STREQ(e.what(), b.msg);
        }
    }

    // A row has either a stored value or a message. For tcCPF_CNPJ the length picks the check: 11
    // digits are read as a CPF, 14 as a CNPJ, and other lengths such as "123" get the message that
    // names both. An 11-digit phone is stored with +55 in front, while one with 10 digits is
    // refused.
    struct { TTipoChavePIX kind; const char* v; const char* stored; const char* msg; } keys[] = {
        {TTipoChavePIX::tcCPF_CNPJ, "52998224725", "52998224725", nullptr},
        {TTipoChavePIX::tcCPF_CNPJ, "52998224724", nullptr, "Chave Pix CPF inválida."},
        {TTipoChavePIX::tcCPF_CNPJ, "11222333000182", nullptr, "Chave Pix CNPJ inválida."},
        {TTipoChavePIX::tcCPF_CNPJ, "123", nullptr, "Chave Pix CPF ou CNPJ inválida."},
        {TTipoChavePIX::tcEmail, "pix@loja.com.br", "pix@loja.com.br", nullptr},
        {TTipoChavePIX::tcEmail, "pix@x.b", nullptr, "Chave Pix e-mail inválida."},
        {TTipoChavePIX::tcTelefone, "11999998888", "+5511999998888", nullptr},
        {TTipoChavePIX::tcTelefone, "1199999888", nullptr, "Chave Pix Telefone inválida."},
        {TTipoChavePIX::tcChaveAleatoria, kUuid, kUuid, nullptr},
    };
    // Both directions are checked: a key that is accepted must have no message in its row, and one
    // that is refused must have one. A new TPix per row keeps a stored key from reaching the next.
    for (auto& k : keys) {
        TPix p;
        p.TipoChavePIX = k.kind;
        try {
            p.SetChavePIX(k.v);
            EXPECT_EQ(k.msg, nullptr) << k.v;
            if (k.stored) { EXPECT_EQ(p.ChavePIX(), k.stored); }
        } catch (const EPixException& e) {
            ASSERT_NE(k.msg, nullptr) << k.v << ": " << e.what();
            EXPECT_STREQ(e.what(), k.msg);
        }
    }
    EXPECT_EQ(TPix::ValorTexto(*Currency::parse("10")), "10.00");
    EXPECT_EQ(TPix::ValorTexto(*Currency::parse("10.5")), "10.50");
    // Cut to cents, where rounding would give 10.13.
    EXPECT_EQ(TPix::ValorTexto(*Currency::parse("10.129")), "10.12");
    TSoftwareHouse sh;
    sh.SetBasic("abc");
    EXPECT_EQ(sh.Basic(), "Basic abc");
    // A value that already starts with "Basic " is kept, so the prefix is never doubled.
    sh.SetBasic("Basic xyz");
    EXPECT_EQ(sh.Basic(), "Basic xyz");
}

TEST(PixSetters, BaseUrlOfEachBank) {
    // Each bank adds its own path to the host. Sicoob's host may already end in "/cooperado",
    // which must not appear twice, and an empty host falls back to the known address of that bank
    // and environment.
    struct { TPSP psp; TTipoAmbiente env; const char* host; const char* base; } rows[] = {
        {TPSP::pspBancoDoBrasil, TTipoAmbiente::taProducao, "https://h", "https://h/pix/v1"},
        {TPSP::pspGerenciaNet, TTipoAmbiente::taProducao, "https://h", "https://h/v2"},
        {TPSP::pspSantander, TTipoAmbiente::taHomologacao, "https://h", "https://h/api/v1/sandbox"},
        {TPSP::pspSicoob, TTipoAmbiente::taProducao, "https://h", "https://h/cooperado/pix/api/v2"},
        {TPSP::pspSicoob, TTipoAmbiente::taProducao, "https://h/cooperado", "https://h/cooperado/pix/api/v2"},
        {TPSP::pspBradesco, TTipoAmbiente::taProducao, "https://h", "https://h/pix/v2"},
        {TPSP::pspBancoDoBrasil, TTipoAmbiente::taHomologacao, "", "https://api.hm.bb.com.br/pix/v1"},
    };
    for (auto& r : rows) {
        TPix p;
        p.TipoAmbiente = r.env;
        p.SetPSP(r.psp);
        p.SetBaseURLApi(r.host);
        EXPECT_EQ(p.BaseURLApi(), r.base);
    }
    TPix santander;
    santander.SetPSP(TPSP::pspSantander);
    // The failure comes from reading the URL, not from choosing the bank: SetPSP above has to
    // succeed.
    EXPECT_THROW(santander.BaseURLApi(), EPixException);  // no production host known
}

}  // namespace

// A charge the bank reports paid stands only for the charge asked: its
// txid, its amount and what its PIX payments add up to.
TEST(PixCobrancaPaga, ConferidaComACobrancaPedida) {
    const std::string t = kTxId;
    const Currency valor = *Currency::parse("10.50");
    // An empty argument leaves its field out, which is how the rows without txid or amount are
    // made: cob("", "10.50", "") gives a status and a valor and nothing else.
    const auto cob = [&](const std::string& txid, const std::string& original, const std::string& pix) {
        std::string s = R"({"status":"CONCLUIDA")";
        if (!txid.empty()) s += R"(,"txid":")" + txid + '"';
        if (!original.empty()) s += R"(,"valor":{"original":")" + original + R"("})";
        if (!pix.empty()) s += R"(,"pix":)" + pix;
        return s + "}";
    };
    const auto pix = [&](const std::string& txid, const std::string& v) {
        return R"({"endToEndId":"E1","txid":")" + txid + R"(","valor":")" + v + R"("})";
    };
    struct Caso {
        std::string nome, corpo;
        const char* motivo;  // null: stands
    };
    // Without a pix list the charge's own amount is enough; with one, its payments must add up to
    // the amount charged, as 10.00 + 0.50 do. Each payment must also be above zero: 50.00 - 39.50
    // gives exactly 10.50 and is still refused. Two payments of 900000000000000.00 can each be
    // read, but their sum passes the limit, so it has to be checked while adding and must not wrap
    // around.
    const std::vector<Caso> casos = {
        {"pago", cob(t, "10.50", "[" + pix(t, "10.50") + "]"), nullptr},
        {"sem lista de PIX", cob(t, "10.50", ""), nullptr},
        {"em duas partes", cob(t, "10.50", "[" + pix(t, "10.00") + "," + pix(t, "0.50") + "]"), nullptr},
        {"outro valor da cobrança", cob(t, "1.50", "[" + pix(t, "1.50") + "]"),
         "valor da cobrança no banco (R$ 1,50) difere do valor cobrado (R$ 10,50)"},
        {"recebido a menos", cob(t, "10.50", "[" + pix(t, "0.01") + "]"),
         "valor recebido no banco (R$ 0,01) difere do valor cobrado (R$ 10,50)"},
        {"recebido a mais", cob(t, "10.50", "[" + pix(t, "10.50") + "," + pix(t, "10.50") + "]"), "R$ 21,00"},
        {"recebido negativo completando o valor",
         cob(t, "10.50", "[" + pix(t, "50.00") + "," + pix(t, "-39.50") + "]"), "PIX recebido de R$ -39,50"},
        {"recebido zero", cob(t, "10.50", "[" + pix(t, "10.50") + "," + pix(t, "0.00") + "]"), "PIX recebido de R$ 0,00"},
        {"soma que passa do limite",
         cob(t, "10.50", "[" + pix(t, "900000000000000.00") + "," + pix(t, "900000000000000.00") + "]"),
         "passam do limite"},
        {"outra cobrança", cob("KVMZ1122233300018100000999", "10.50", ""), "pela cobrança KVMZ1122233300018100000999"},
        {"PIX de outra cobrança", cob(t, "10.50", "[" + pix("KVMZ1122233300018100000999", "10.50") + "]"),
         "PIX da cobrança KVMZ1122233300018100000999"},
        {"sem txid", cob("", "10.50", ""), "não traz o txid"},
        {"sem valor", cob(t, "", ""), "não traz o valor"},
        {"PIX sem valor", cob(t, "10.50", R"([{"txid":")" + t + R"("}])"), "não traz o valor"},
        {"valor ilegível", cob(t, "dez", ""), "ilegível"},
        {"lista que não é lista", cob(t, "10.50", R"({"valor":"10.50"})"), "inválida"},
        {"não é JSON", "<html>", "ilegível"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::optional<std::string> m = MotivoCobrancaPagaInvalida(c.corpo, t, valor);
        if (!c.motivo) {
            // The text after << is evaluated only when the check fails, that is, when m holds a
            // reason, so *m is never read from an empty optional.
            EXPECT_FALSE(m) << *m;
            continue;
        }
        // ASSERT and not EXPECT, because the next line reads *m; a missing reason ends the whole
        // test here.
        ASSERT_TRUE(m);
        EXPECT_NE(m->find(c.motivo), std::string::npos) << *m;
    }
}
