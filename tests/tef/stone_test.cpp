// Stone AutoTEF through the TEF component, against a scripted AutoTEF
// service on a loopback HTTP port: activation, card payments, PIX charges
// with the test's own clock, cancellations, PIN-pad requests and a service
// that is down.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "tef/ServicoRoteiro.h"
#include "tef/adapters/stone/KitTEFAPIStoneAutoTEF.h"

using namespace pdv::tef;
using namespace pdv::tef::teste;
using nlohmann::json;

namespace {

// Runs f and returns the text of the std::exception it throws, or a fixed marker when it returns
// normally, so one comparison proves both that a call failed and with which message. Anything
// thrown that does not derive from std::exception passes through and fails the test.
std::string Erro(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nenhum erro)";
}

// The raw string keeps both backslashes, so after JSON decoding the receipts hold a visible
// backslash-r-backslash-n, not control characters; the payment test expects them split into lines
// all the same. The spaces around MARIA and 1 are there to be trimmed, and the expiry date stands
// only in the "card" part, which must not reach the kept answer or the log.
const char* kAprovado = R"({"receipt":{"acquirerTransactionKey":"ATK123","amount":25.5,"brandName":"VISA",
 "cardholderName":" MARIA ","initiatorTransactionKey":"ITK9","installmentType":2,"totalNumberOfPayments":3,
 "maskedPrimaryAccountNumber":"411111******1111","transactionType":2,"authorisationCode":"A1B2",
 "clientVia":"VIA CLIENTE\\r\\nNSU [[NSUPARCEIRO]]","merchantVia":"VIA LOJA\\r\\n[[PDVPARCEIRO]]\\r\\nFIM",
 "productBrandCard":" 1 ","stoneCode":"123456789"},
 "card":{"brandId":"1","brandName":"Visa","expirationDate":"2029-12-31","maskedPrimaryAccountNumber":"411111"}})";

// A component wired to its own loopback service, work folder and clock. The callbacks capture
// this, so the object has to stay where it was built. The service and the folder are declared
// before api and therefore outlive it.
struct Componente {
    ServidorHttpLocal http;
    QTemporaryDir pasta;
    TKitTEFAPI api;
    std::vector<std::string> qr, log;
    // Optional hook run on each wait of an operation; setting its argument to true plays the
    // operator giving up. Left unset, the wait goes on.
    std::function<void(bool&)> esperar;
    // The test's clock in milliseconds. It moves only when the component sleeps, so a wait of a
    // minute costs no real minute.
    int64_t agora = 0;

    // Pass false when the settings must be changed, or the activation itself checked, before
    // Inicializar runs.
    explicit Componente(bool ativar = true)
    {
        api.QuandoFinalizarOperacao = [](TKitTEFResp&) {};
        api.QuandoExibirMensagem = [](const std::string&, TKitTEFAPITela, int32_t) {};
        api.QuandoPerguntarMenu = [](const std::string&, const std::vector<std::string>&, int32_t& i) { i = 0; };
        api.QuandoPerguntarCampo = [](const TKitTEFAPIDefinicaoCampo&, std::string&, bool&, bool&) {};
        api.QuandoExibirQRCode = [this](const std::string& d) { qr.push_back(d); };
        api.QuandoEsperarOperacao = [this](TKitTEFAPIOperacaoAPI, bool& c) { if (esperar) esperar(c); };
        api.QuandoGravarLog = [this](const std::string& l, bool& t) { log.push_back(l); t = true; };
        // The model comes before any use of stone(), which casts the component's current TEF class
        // without a check.
        api.SetModelo(TKitTEFAPITipo::tefStoneAutoTEF);
        api.SetDiretorioTrabalho(pasta.path().toStdString());
        api.DadosTerminal.EnderecoServidor = http.Url("/");
        api.DadosTerminal.CodTerminal = "123456789";
        api.DadosTerminal.PortaPinPad = "COM3";
        api.DadosAutomacao.SetNomeAplicacao("PDV");
        api.DadosAutomacao.SetVersaoAplicacao("1.0");
        // Sleep and clock are replaced together: the pauses are what moves the time the component
        // reads, so with only one of them replaced a time limit would not be reached as scripted.
        stone().Dormir = [this](int ms) { agora += ms; };
        stone().RelogioMs = [this] { return agora; };
        // Scripted before Inicializar, which posts the activation. The health check is needed
        // later as well, since a payment asks for it first.
        s().Responder("POST /api/Activate", {{200, R"({"Started":"2026-12-16T10:00:00","hasBankStone":true,"hasPixKey":true})"}});
        s().Responder("GET /api/Healthcheck", {{200, R"({"connectionName":"COM3"})"}});
        if (ativar) api.Inicializar();
    }
    ServicoRoteiro& s() { return http.servico; }
    TKitTEFAPIClassStoneAutoTEF& stone() { return static_cast<TKitTEFAPIClassStoneAutoTEF&>(api.TEF()); }
    // Sale 77 of 25.50 on credit in three instalments by the shop, the same amount and instalments
    // as in kAprovado. The tests look for the 77 again in the printed receipt.
    bool Pagar(TKitTEFModalidadePagamento m = TKitTEFModalidadePagamento::tefmpCartao)
    {
        return api.EfetuarPagamento("77", pdv::Currency::cents(2550), m, {TKitTEFTipoCartao::teftcCredito},
                                    TKitTEFModalidadeFinanciamento::tefmfParceladoEstabelecimento, 3);
    }
};

}  // namespace

TEST(StoneAutoTEF, CorpoDoPagamento)
{
    using F = TKitTEFModalidadeFinanciamento;
    using C = TKitTEFTipoCartao;
    // The last two fields are the instalment number and type expected in the request, not inputs.
    struct Caso { TKitTEFTiposCartao cartoes; F fin; int parcelas; std::string conta; int numero, tipo; };
    // The financing mode sets the type: 2 by the shop, 3 by the issuer, 1 otherwise. In a single
    // payment the count given is ignored, so 5 becomes 1. Debit sends 0 and 0 even when three
    // instalments are asked, no card type counts as credit, and a voucher goes out as Undefined.
    const std::vector<Caso> casos = {
        {{C::teftcCredito}, F::tefmfParceladoEstabelecimento, 3, "Credit", 3, 2},
        {{C::teftcCredito}, F::tefmfParceladoEmissor, 4, "Credit", 4, 3},
        {{C::teftcCredito}, F::tefmfAVista, 5, "Credit", 1, 1},
        {{}, F::tefmfNaoDefinido, 0, "Credit", 1, 1},
        {{C::teftcDebito}, F::tefmfParceladoEstabelecimento, 3, "Debit", 0, 0},
        {{C::teftcVoucher}, F::tefmfNaoDefinido, 0, "Undefined", 1, 1},
    };
    for (const Caso& c : casos) {
        const json j = TKitTEFAPIClassStoneAutoTEF::CorpoPagamento("", 10.5, c.cartoes, c.fin, uint8_t(c.parcelas));
        EXPECT_EQ(j["accountType"], c.conta);
        EXPECT_EQ(j["installment"]["number"], c.numero) << c.conta;
        EXPECT_EQ(j["installment"]["type"], c.tipo) << c.conta;
        EXPECT_EQ(j["amount"], 10.5);
        EXPECT_EQ(j["hasAlcoholicDrink"], false);
    }
    // Additional data is merged into the body: its hasAlcoholicDrink replaces the default false,
    // and a key the component does not know is kept.
    const json j = TKitTEFAPIClassStoneAutoTEF::CorpoPagamento(R"({"hasAlcoholicDrink":true,"x":1})", 1, {},
                                                               F::tefmfNaoDefinido, 0);
    EXPECT_EQ(j["hasAlcoholicDrink"], true);
    EXPECT_EQ(j["x"], 1);
    // Additional data that cannot be parsed stops the payment with an error instead of being
    // dropped.
    EXPECT_EQ(Erro([] { TKitTEFAPIClassStoneAutoTEF::CorpoPagamento("[1", 1, {}, F::tefmfNaoDefinido, 0); }),
              "Dado informado em DadosAdicionais não é um JSON válido");
}

TEST(StoneAutoTEF, LinhasDoPinPad)
{
    using P = std::pair<std::string, std::string>;
    EXPECT_EQ(TKitTEFAPIClassStoneAutoTEF::LinhasPinPad("Passe o cartao|no pinpad"), P("Passe o cartao", "no pinpad"));
    // Without a bar the text breaks at a space so that the first line fits 16 characters: "INSIRA
    // OU PASSE" has 15, and adding " O" would make 17.
    EXPECT_EQ(TKitTEFAPIClassStoneAutoTEF::LinhasPinPad("INSIRA OU PASSE O CARTAO"), P("INSIRA OU PASSE", "O CARTAO"));
    // The pad has two lines, so a third part is dropped.
    EXPECT_EQ(TKitTEFAPIClassStoneAutoTEF::LinhasPinPad("a|b|c"), P("a", "b"));
    // The limit counts characters, not bytes: four times AÇÃO is 16 characters but 24 bytes in
    // UTF-8. With no space to break at, the cut falls right after the 16th.
    EXPECT_EQ(TKitTEFAPIClassStoneAutoTEF::LinhasPinPad("AÇÃOAÇÃOAÇÃOAÇÃOX"), P("AÇÃOAÇÃOAÇÃOAÇÃO", "X"));
}

TEST(StoneAutoTEF, AtivacaoEEndereco)
{
    Componente k(false);
    k.api.DadosTerminal.EnderecoServidor = k.http.Url("/").substr(0, k.http.Url("/").size() - 1);  // no "/"
    k.api.Inicializar();
    // The missing final slash is added and written back to the settings, not just used for the
    // request.
    EXPECT_EQ(k.api.DadosTerminal.EnderecoServidor, k.http.Url("/"));
    EXPECT_TRUE(k.stone().hasPixKey());
    const json corpo = json::parse(k.s().Pedidos("POST /api/Activate").at(0).corpo);
    // Application name and version joined by an asterisk; the same text later replaces
    // [[PDVPARCEIRO]] in the receipts.
    EXPECT_EQ(corpo["PartnerName"], "PDV*1.0");
    EXPECT_EQ(corpo["ConnectionName"], "COM3");

    struct Caso { std::function<void(TKitTEFAPI&)> mudar; std::string erro; };
    // Missing settings and a plain http address on another machine are each refused with their own
    // message. With no answer at all, the error is the body, here nothing, followed by a line
    // break and the status.
    const std::vector<Caso> casos = {
        {[](TKitTEFAPI& a) { a.DadosTerminal.CodTerminal.clear(); },
         "StoneCode deve ser informado em \"DadosTerminal.CodTerminal\""},
        {[](TKitTEFAPI& a) { a.DadosTerminal.PortaPinPad.clear(); },
         "Porta do PinPad deve ser informada em \"DadosTerminal.PortaPinPad\""},
        {[](TKitTEFAPI& a) { a.DadosTerminal.EnderecoServidor = "http://10.1.2.3:8000/"; },
         "Endereço do Stone AutoTEF inválido: http só é aceito neste computador (127.0.0.1), nos demais use https: "
         "http://10.1.2.3:8000/"},
        // The service is not running: no answer, status 0.
        {[](TKitTEFAPI& a) { a.DadosTerminal.EnderecoServidor = "http://127.0.0.1:1/"; }, "\r\nStatusCode: 0"},
    };
    for (const Caso& c : casos) {
        // A new component for each case, so that one broken setting does not reach the next.
        Componente o(false);
        c.mudar(o.api);
        EXPECT_EQ(Erro([&] { o.api.Inicializar(); }), c.erro);
        EXPECT_FALSE(o.api.Inicializado());
    }
}

TEST(StoneAutoTEF, PagamentoAprovadoGuardadoSemConfirmacao)
{
    Componente k;
    k.s().Responder("POST /api/Pay", {{200, kAprovado}});
    ASSERT_TRUE(k.Pagar());
    const json corpo = json::parse(k.s().Pedidos("POST /api/Pay").at(0).corpo);
    EXPECT_EQ(corpo["installment"], json({{"number", 3}, {"type", 2}}));
    ASSERT_EQ(k.api.RespostasTEF().Count(), 1);
    TKitTEFResp& r = k.api.RespostasTEF().Items(0);
    EXPECT_TRUE(r.Sucesso);
    // The answer is stored as already confirmed, with no confirmation left to do.
    EXPECT_TRUE(r.CNFEnviado());
    EXPECT_FALSE(r.Confirmar);
    EXPECT_EQ(r.NSU, "ATK123");
    EXPECT_EQ(r.ValorTotal, pdv::Currency::cents(2550));
    // Rede and Finalizacao hold what a later cancellation needs: the Cancelamentos test passes
    // these same two values, and they go out as transactionType and panMask.
    EXPECT_EQ(r.Rede, "Credit");
    EXPECT_EQ(r.Finalizacao, "411111");
    EXPECT_EQ(r.ParceladoPor, TKitTEFRespParceladoPor::parcLoja);
    EXPECT_EQ(r.TipoOperacao, TKitTEFRespTipoOperacao::opParcelado);
    EXPECT_EQ(r.NFCeSAT.DonoCartao, "MARIA");
    EXPECT_EQ(r.NFCeSAT.CNPJCredenciadora, "16.501.555/0001-57");
    EXPECT_EQ(r.CodigoBandeiraPadrao, "1");
    // [[NSUPARCEIRO]] was replaced by the sale's 77, given as the first argument of the payment.
    EXPECT_EQ(r.ImagemComprovante1aVia, (std::vector<std::string>{"VIA CLIENTE", "NSU 77"}));
    EXPECT_EQ(r.ImagemComprovante2aVia, (std::vector<std::string>{"VIA LOJA", "PDV*1.0", "FIM"}));
    // The shop's copy has three lines, the customer's two.
    EXPECT_EQ(r.QtdLinhasComprovante, 3);
    // The kept answer holds no expiry date.
    const std::string guardado = r.LeInformacao(899, 200).AsString();
    // Looking for the year alone also catches the expiry date written in another layout. The
    // masked number, in contrast, has to survive.
    EXPECT_EQ(guardado.find("2029"), std::string::npos);
    EXPECT_NE(guardado.find("411111******1111"), std::string::npos);
    for (const std::string& l : k.log) EXPECT_EQ(l.find("2029-12-31"), std::string::npos) << l;
    // The service confirms by itself: nothing else is sent.
    EXPECT_EQ(k.s().Pedidos().back().caminho, "/api/Pay");
}

TEST(StoneAutoTEF, RecusadoCanceladoEFalhas)
{
    struct Caso { Resposta resp; std::string texto, erro; };
    // A 400 with a responseCode, or a 200 with wasSuccessfull false, is a refusal: its text goes
    // to the operator and nothing is thrown. A 500 raises an error, built from the title when the
    // body is readable JSON and from the raw body otherwise. The N404 text names the configured
    // port.
    const std::vector<Caso> casos = {
        {{400, R"({"responseCode":"N013","responseReason":"Cancelada"})"}, "Operação Cancelada pelo Operador", ""},
        {{400, R"({"responseCode":"N404"})"},
         "Verifique se o Pinpad está bem conectado e se a porta indicada está correta (COM3).", ""},
        {{200, R"({"wasSuccessfull":false,"displayMessage":"TRANSACAO NEGADA","code":"51"})"}, "TRANSACAO NEGADA", ""},
        {{500, R"({"title":"Erro interno","Status":500})"}, "", "Erro interno, StatusCode: 500"},
        {{500, "quebrado"}, "", "quebrado\r\nStatusCode: 500"},
    };
    for (const Caso& c : casos) {
        Componente k;
        std::string texto;
        // A refused answer is not kept in RespostasTEF, so its text has to be taken inside this
        // callback.
        k.api.QuandoFinalizarOperacao = [&](TKitTEFResp& r) { texto = r.TextoEspecialOperador; };
        k.s().Responder("POST /api/Pay", {c.resp});
        // Keeps its true when Pagar throws; it is read only in the cases that expect no error.
        bool ok = true;
        EXPECT_EQ(Erro([&] { ok = k.Pagar(); }), c.erro.empty() ? "(nenhum erro)" : c.erro) << c.resp.corpo;
        if (c.erro.empty()) {
            EXPECT_FALSE(ok && k.api.RespostasTEF().Count() > 0) << c.resp.corpo;
            EXPECT_EQ(texto, c.texto);
        }
        EXPECT_EQ(k.api.RespostasTEF().Count(), 0) << c.resp.corpo;
    }
    Componente k;
    EXPECT_EQ(Erro([&] { k.Pagar(TKitTEFModalidadePagamento::tefmpCheque); }),
              "tefmpCheque não suportada em Stone AutoTEF Slim");
    // Replaces the healthy answer from the constructor. The payment fails with the health check's
    // message, which shows that the check comes before the charge.
    k.s().Responder("GET /api/Healthcheck", {{503, R"({"Message":"PinPad desconectado"})"}});
    EXPECT_EQ(Erro([&] { k.Pagar(); }), "PinPad desconectado, StatusCode: 503");
}

TEST(StoneAutoTEF, Cancelamentos)
{
    Componente k;
    k.s().Responder("POST /api/cancel", {{200, R"({"wasSuccessfull":true,"transactionId":"C1"})"}});
    EXPECT_TRUE(k.api.CancelarTransacao("ATK123", "A1", 0, pdv::Currency(25), "411111", "Credit"));
    const json c = json::parse(k.s().Pedidos("POST /api/cancel").at(0).corpo);
    // The whole object is compared, so an extra field would fail: the authorisation code A1 is
    // accepted by the call but not sent.
    EXPECT_EQ(c, json({{"acquirerTransactionKey", "ATK123"}, {"amount", 25.0}, {"transactionType", "Credit"},
                       {"panMask", "411111"}}));
    // The form of the id chooses the route: this 36-character one goes to the PIX cancellation,
    // while the short ids ATK123 and X go to the card one.
    const std::string pix(36, 'a');
    k.s().Responder("POST /api/Pix/Cancel", {{200, R"({"wasSuccessfull":true})"}});
    EXPECT_TRUE(k.api.CancelarTransacao(pix, "", 0, pdv::Currency(25), "", ""));
    EXPECT_EQ(json::parse(k.s().Pedidos("POST /api/Pix/Cancel").at(0).corpo)["transactionId"], pix);
    k.s().Responder("POST /api/cancel", {{404, R"({"Message":"Transação não encontrada"})"}});
    EXPECT_EQ(Erro([&] { k.api.CancelarTransacao("X", "", 0, pdv::Currency(1), "", ""); }),
              "Transação não encontrada, StatusCode: 404");
}

TEST(StoneAutoTEF, Pix)
{
    const std::string cobranca = R"({"transactionId":"TX-0123456789012345678901234567","qrCodeContent":"000201PIX","amount":25.5})";
    struct Caso {
        std::vector<Resposta> status;
        bool operadorCancela;
        bool pago;
        // Whether the cancellation is requested at the service, which does not settle the outcome:
        // in the last case it is requested and the payment still counts, because the status read
        // after it says paid.
        bool cancelaNoServico;
    };
    const std::vector<Caso> casos = {
        // waiting, no answer, paid
        {{{200, R"({"statusPaymentPix":0})"}, {0, "", 0}, {200, R"({"statusPaymentPix":1})"}}, false, true, false},
        // the operator gives up; the charge is cancelled and read once more
        {{{200, R"({"statusPaymentPix":0})"}}, true, false, true},
        // expired at the service
        {{{200, R"({"statusPaymentPix":0,"isExpired":true})"}}, false, false, true},
        // the operator gives up, but the payment had arrived meanwhile
        {{{200, R"({"statusPaymentPix":0})"}, {200, R"({"statusPaymentPix":1})"}}, true, true, true},
    };
    for (const Caso& c : casos) {
        Componente k;
        k.s().Responder("POST /api/Pix/Pay", {{200, cobranca}});
        std::vector<Resposta> st = c.status;
        // A 0 status scripts a request that gets no answer in time.
        for (Resposta& r : st)
            if (r.status == 0) r = {200, R"({"statusPaymentPix":0})", 400};
        // A single scripted answer also serves the polls that follow it.
        k.s().Responder("POST /api/Pix/Status", st);
        k.s().Responder("POST /api/Pix/Cancel", {{200, "{}"}});
        // Shorter than the 400 delay given above, so that answer arrives too late. The test looks
        // at c.status because the 0 in st has already been replaced.
        if (c.status.size() > 1 && c.status[1].status == 0) k.stone().TimeOut = 200;
        if (c.operadorCancela) k.esperar = [](bool& cancelar) { cancelar = true; };
        EXPECT_EQ(k.Pagar(TKitTEFModalidadePagamento::tefmpCarteiraVirtual), c.pago);
        // The callback runs exactly twice, paid or not, with the charge's content first.
        EXPECT_EQ(k.qr, (std::vector<std::string>{"000201PIX", ""}));
        EXPECT_EQ(k.s().Pedidos("POST /api/Pix/Cancel").size(), c.cancelaNoServico ? 1u : 0u);
        EXPECT_EQ(k.api.RespostasTEF().Count(), c.pago ? 1 : 0);
        if (c.pago) {
            EXPECT_EQ(k.api.RespostasTEF().Items(0).NSU, "TX-0123456789012345678901234567");
        }
    }
    // The charge's own validity ends a wait whose queries get no answer.
    Componente k;
    // Each status answer is delayed by 300 against a time-out of 100, so no query is answered in
    // time and only the charge's validity can end the loop.
    k.stone().TimeOut = 100;
    k.stone().ExpiracaoPIX = 60;
    k.s().Responder("POST /api/Pix/Pay", {{200, cobranca}});
    k.s().Responder("POST /api/Pix/Status", {{200, "{}", 300}});
    // The cancellation does answer, so the error expected below comes from the status query made
    // after it.
    k.s().Responder("POST /api/Pix/Cancel", {{200, "{}"}});
    // Unpaid, and the last question got no answer either: reported as such.
    EXPECT_EQ(Erro([&] { k.Pagar(TKitTEFModalidadePagamento::tefmpCarteiraVirtual); }), "\r\nStatusCode: 0");
    EXPECT_EQ(k.api.RespostasTEF().Count(), 0);
    // ExpiracaoPIX is in seconds: 60 means at least 60000 on the test's clock, which moves only by
    // the pauses between queries.
    EXPECT_GE(k.agora, 60000);
    EXPECT_EQ(k.s().Pedidos("POST /api/Pix/Cancel").size(), 1u);
}

TEST(StoneAutoTEF, OperacoesDoPinPad)
{
    Componente k;
    k.s().Responder("POST /api/Pinpad/message", {{200, "{}"}});
    k.api.ExibirMensagemPinPad("Passe o cartao|no pinpad");
    EXPECT_EQ(json::parse(k.s().Pedidos("POST /api/Pinpad/message").at(0).corpo),
              json({{"Message", "Passe o cartao"}, {"SecondMessage", "no pinpad"}, {"FormatMessage", "Center"}}));
    k.s().Responder("GET /api/Pinpad/GetCardHolderData/7", {{200, R"({"cardHolderData":" 12345678909 "})"}});
    EXPECT_EQ(k.api.ObterDadoPinPad(TKitTEFAPIDadoPinPad::dpCPF), "12345678909");
    // A 400 here means no data and gives an empty result instead of an error, whereas a kind of
    // data the model does not support raises one.
    k.s().Responder("GET /api/Pinpad/GetCardHolderData/7", {{400, "{}"}});
    EXPECT_EQ(k.api.ObterDadoPinPad(TKitTEFAPIDadoPinPad::dpCPF), "");
    EXPECT_EQ(Erro([&] { k.api.ObterDadoPinPad(TKitTEFAPIDadoPinPad::dpCodSeguranca); }),
              "dpCodSeguranca não suportada em Stone AutoTEF Slim");
    k.s().Responder("POST /api/Pinpad/selection", {{200, R"({"selectedItemNumber":"1"})"}});
    // The service sends the chosen item as text, and the result is one higher: "1" gives 2, the
    // position of "2x" counted from one.
    EXPECT_EQ(k.api.MenuPinPad("Parcelas", {"1x", "2x"}), 2);
    EXPECT_EQ(json::parse(k.s().Pedidos("POST /api/Pinpad/selection").at(0).corpo),
              json({{"Header", "Parcelas"}, {"Options", {"1x", "2x"}}}));
    // The number in COM3, which is both the configured port and the connectionName of the scripted
    // health check.
    EXPECT_EQ(k.api.VerificarPresencaPinPad(), 3);
    EXPECT_TRUE(k.api.EfetuarAdministrativa(TKitTEFOperacao::tefopAdministrativo, "1"));
    // The error names both the method and the operation asked for, unlike the payment and PIN-pad
    // errors, which name only the value.
    EXPECT_EQ(Erro([&] { k.api.EfetuarAdministrativa(TKitTEFOperacao::tefopReimpressao, "1"); }),
              "EfetuarAdministrativa( tefopReimpressao ) não suportada em Stone AutoTEF Slim");
}
