// Elgin TEF: the JSON helpers, the response read from the library's final
// answer, and operations through the TEF component against the stand-in
// library (tests/support/standins/elgin), which answers from a script and
// writes down every call.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/Arquivos.h"
#include "support/TerminalTef.h"
#include "tef/adapters/elgin/KitTEFElgin.h"

using namespace pdv::tef;
using U = TKitTEFElginUtils;

namespace {

using pdv::testes::LerArquivo;
// The trailing slash is part of the result because callers append a file name directly, as the
// load error test does with E1_Tef01.dll.
std::string Pasta(const char* v) { return std::string(PDV_ELGIN_STANDINS) + "/" + v + "/"; }

TEST(ElginUtils, Ajudantes)
{
    // A dotted path walks nested objects, and a missing step gives an empty string instead of an
    // error. Integers use -1 for missing, which keeps an absent code apart from a real 0.
    EXPECT_EQ(U::getStringValue(U::jsonify(R"({"x":1})"), "tef.sequencial"), "");
    EXPECT_EQ(U::getStringValue(U::jsonify(R"({"tef":{"sequencial":"7"}})"), "tef.sequencial"), "7");
    EXPECT_EQ(U::getIntegerValue(U::jsonify(R"({"x":1})"), "codigo"), -1);
    EXPECT_EQ(U::getIntegerValue(U::jsonify(R"({"codigo":5})"), "codigo"), 5);
    // Text that does not parse comes back as a null value, not as an exception, so the readers
    // above can be applied to whatever the library answers.
    EXPECT_TRUE(U::jsonify("nao e json").is_null());
    // An empty sequence number stays empty and does not start counting at 1.
    EXPECT_EQ(U::incrementarSequencial(""), "");
    EXPECT_EQ(U::incrementarSequencial("41"), "42");
    EXPECT_EQ(U::FormatCPF("12345678909"), "123.456.789-09");
    EXPECT_EQ(U::FormatCNPJ("11222333000181"), "11.222.333/0001-81");
    EXPECT_EQ(U::FormatPhone("11987654321"), "(11) 98765-4321");
    EXPECT_EQ(U::FloatToJsonString(pdv::Currency::cents(1050)), "10.50");
    EXPECT_EQ(U::OperacaoAdminToElgin(TKitTEFOperacao::tefopReimpressao), "3");
    EXPECT_EQ(U::OperacaoAdminToElgin(TKitTEFOperacao::tefopFechamento), "0");
    EXPECT_EQ(U::ExtractTextBetween("a[b]c", "[", "]"), "b");
    EXPECT_TRUE(U::naoContem("DIGITE"));
    EXPECT_FALSE(U::naoContem("TRANSACAO APROVADA"));
    EXPECT_EQ(U::OperacaoAdminToElginInt(TKitTEFOperacao::tefopCancelamento), 1);
    EXPECT_EQ(U::OperacaoAdminToElginInt(TKitTEFOperacao::tefopPagamento), 2);
    EXPECT_EQ(U::OperacaoAdminToElginInt(TKitTEFOperacao::tefopFechamento), 0);
    // Separators go as well as letters, so the position of the decimal comma is lost: 1.234,5x6
    // becomes 123456.
    EXPECT_EQ(U::RemoveNonNumericChars("R$ 1.234,5x6"), "123456");
}

// The masks the PIN-pad collection steps show while digits are typed.
TEST(ElginUtils, MascarasDeDigitacao)
{
    // Each row holds the typed text, the position of the point counted from the right, and what
    // the two helpers return. Non-digits and leading zeros drop out first, so "R$ 1.234,56" counts
    // as 123456 and "0012" as 12. With dotIndex 3, "1234" is 1.234 in MaskValor, while
    // FormatNumber still shows two decimals, 1.23. Empty input differs too: "0.0" against an empty
    // string.
    struct Caso {
        const char* entrada;
        int dotIndex;
        const char* valor;
        const char* numero;
    } casos[] = {
        {"", 2, "0.0", ""},
        {"7", 2, "0.7", "0.07"},
        {"12", 2, ".12", "0.12"},
        {"0012", 2, ".12", "0.12"},
        {"1234", 2, "12.34", "12.34"},
        {"R$ 1.234,56", 2, "1234.56", "1234.56"},
        {"123", 3, "0.123", ".12"},
        {"12", 3, "0.012", "0.12"},
        {"1234", 3, "1.234", "1.23"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(U::MaskValor(c.entrada, c.dotIndex), c.valor) << c.entrada << " " << c.dotIndex;
        EXPECT_EQ(U::FormatNumber(c.entrada, c.dotIndex), c.numero) << c.entrada << " " << c.dotIndex;
    }
    // Up to four digits the date is left bare; the fifth brings in both slashes, 25122 becoming
    // 25/12/2. Text that already has its slashes comes out the same, so the mask can be applied
    // again after each key.
    EXPECT_EQ(U::MaskDate("2512"), "2512");
    EXPECT_EQ(U::MaskDate("25122"), "25/12/2");
    EXPECT_EQ(U::MaskDate("25/12/2026"), "25/12/2026");
    EXPECT_EQ(U::MaskDate("25122026", true), "25/12/2026");

    // Split appends to the list and does not clear it, so "antes" must survive in front. A
    // separator inside quotes belongs to the item, two separators in a row give an empty item, and
    // a doubled quote inside quotes gives a single one.
    std::vector<std::string> l{"antes"};
    U::Split(';', R"(a;"b;c";;"d""e")", l);
    EXPECT_EQ(l, (std::vector<std::string>{"antes", "a", "b;c", "", "d\"e"}));
    // Empty text adds no item at all, not even an empty one, so the count stays at five.
    U::Split(';', "", l);
    EXPECT_EQ(l.size(), 5u);
}

// Builds a response from raw JSON in the two steps it needs: the text is stored under the answer
// line first, because ConteudoToProperty derives the properties from the stored content.
TKitTEFRespElgin Resposta(const std::string& j)
{
    TKitTEFRespElgin r;
    r.Conteudo().GravaInformacao(TKitTEFRespElgin::kLinhaResposta, 0, j);
    r.ConteudoToProperty();
    return r;
}

TEST(ElginResposta, RespostaFinal)
{
    // Success and the need to confirm are separate results. A bare resultadoTransacao of 1
    // succeeds with nothing to confirm, retorno 2 gives neither, and the full answer below with
    // retorno 0 and a sequencial gives both.
    auto r = Resposta(R"({"tef":{"resultadoTransacao":"1"}})");
    EXPECT_TRUE(r.Sucesso);
    EXPECT_FALSE(r.Confirmar);
    r = Resposta(R"({"tef":{"retorno":"2"}})");
    EXPECT_FALSE(r.Sucesso);
    EXPECT_FALSE(r.Confirmar);
    r = Resposta(R"({"tef":{"retorno":"0","valorTotal":"12345","formaPagamento":"Parcelado","tipoFinanciamento":"Estabelecimento",
        "numeroParcelas":"3","dataHoraTransacao":"31/02/2026 10:00:00","panMascarado":"411111******1111","tipoCartao":"Credito",
        "comprovanteDiferenciadoLoja":"LOJA\nLINHA 2","nsuTransacao":"N1","sequencial":"41"}})");
    EXPECT_TRUE(r.Sucesso);
    EXPECT_TRUE(r.Confirmar);
    // The library sends amounts as whole cents in text, so "12345" is 123.45.
    EXPECT_EQ(r.ValorTotal, pdv::Currency::cents(12345));
    EXPECT_EQ(r.TipoOperacao, TKitTEFRespTipoOperacao::opParcelado);
    EXPECT_EQ(r.ParceladoPor, TKitTEFRespParceladoPor::parcLoja);
    EXPECT_EQ(r.QtdParcelas, 3);
    EXPECT_EQ(r.DataHoraTransacaoHost, 0);  // the date does not exist: no date, the answer stays
    EXPECT_EQ(r.NFCeSAT.UltimosQuatroDigitos, "1111");
    // The \n stands inside a raw string, so it reaches the parser as a JSON escape; once decoded
    // it splits the receipt into two lines.
    EXPECT_EQ(r.ImagemComprovante1aVia, (std::vector<std::string>{"LOJA", "LINHA 2"}));
    // The answer's sequencial is kept as Finalizacao; the payment test below shows the same kind
    // of number going out in ConfirmarOperacaoTEF.
    EXPECT_EQ(r.Finalizacao, "41");
    EXPECT_TRUE(r.Credito);
    r = Resposta(R"({"tef":{"retorno":"1","dataHoraTransacao":"10/01/2026 12:30:00"}})");
    // The host's date is read day first: 10/01 is 10 January, not 1 October.
    EXPECT_EQ(r.DataHoraTransacaoHost, pdv::EncodeDateTime(2026, 1, 10, 12, 30, 0));
}

// Prepares a component on the Elgin adapter but leaves Inicializar to each test, so that a test
// can fill in menu choices and typed fields first, or catch the error of a library that does not
// load.
struct Terminal : pdv::testes::TerminalTef {
    explicit Terminal(const std::string& script, const char* variante = "elgin")
        : TerminalTef("PDV_ELGIN", TKitTEFAPITipo::tefApiElgin, Pasta(variante), script)
    {
        api->DadosTerminal.EnderecoServidor = "127.0.0.1";
        api->DadosTerminal.PortaPinPad = "COM1";
        // These two handlers leave the "qr:" and "espera" entries in eventos that the Pix test
        // looks for.
        RegistrarQRCode();
        RegistrarEspera();
    }
};

// Four answers, used in order: a menu, a hidden field, the approval, and the reply to the
// confirmation. The first three match the three RealizarPagamentoTEF calls the test counts.
const char* kAprovada =
    R"(resposta {"tef":{"automacao_coleta_retorno":"0","automacao_coleta_sequencial":"1","mensagemResultado":"ESCOLHA","automacao_coleta_tipo":"X","automacao_coleta_opcao":"Credito;Debito"}}
resposta {"tef":{"automacao_coleta_retorno":"0","automacao_coleta_sequencial":"2","mensagemResultado":"SENHA","automacao_coleta_tipo":"*"}}
resposta {"tef":{"retorno":"0","sequencial":"41","nsuTransacao":"NSU5","valorTotal":"2550","comprovanteDiferenciadoPortador":"CLIENTE","comprovanteDiferenciadoLoja":"LOJA","nomeProvedor":"REDE","panMascarado":"411111******1111"}}
resposta {"tef":{"retorno":"1"}}
)";

TEST(ElginComponente, PagamentoParceladoAprovadoConfirmadoUmaVez)
{
    Terminal t(kAprovada);
    // Choice 0 picks "Credito" from the menu, and 8642 is typed at the SENHA prompt.
    t.menus = {0};
    t.campos = {"8642"};
    t.api->Inicializar();
    ASSERT_TRUE(t.api->EfetuarPagamento("V1", pdv::Currency::cents(2550), TKitTEFModalidadePagamento::tefmpCartao,
                                        {TKitTEFTipoCartao::teftcCredito}, TKitTEFModalidadeFinanciamento::tefmfParceladoEmissor,
                                        3));
    EXPECT_EQ(t.chamadas("SetClientTCP"), std::vector<std::string>{"SetClientTCP 127.0.0.1 60906"});
    const auto pag = t.chamadas("RealizarPagamentoTEF");
    ASSERT_EQ(pag.size(), 3u);
    // The opening call carries 1 as its first and last argument and the whole sale as JSON: 25.50
    // as 2550, and issuer financing as "Administradora". The calls that continue the collection
    // carry 0 in both places.
    EXPECT_EQ(pag[0], R"(RealizarPagamentoTEF 1 {"sequencial":"41","valorTotal":"2550","tipoCartao":"Credito",)"
                      R"("formaPagamento":"Parcelado","tipoFinanciamento":"Administradora","numeroParcelas":"3"} 1)");
    // The reply repeats the sequence number of the prompt and sends the text of the chosen option,
    // not its index.
    EXPECT_EQ(pag[1], R"(RealizarPagamentoTEF 0 {"automacao_coleta_retorno":"0","automacao_coleta_sequencial":"1",)"
                      R"("automacao_coleta_informacao":"Credito"} 0)");
    EXPECT_EQ(t.chamadas("ConfirmarOperacaoTEF"), std::vector<std::string>{"ConfirmarOperacaoTEF 41 1"});
    const TKitTEFResp& r = t.api->UltimaRespostaTEF();
    EXPECT_TRUE(r.Sucesso);
    EXPECT_EQ(r.NSU, "NSU5");
    // The answer brings both receipts, and the shop's one must land in the first copy.
    EXPECT_EQ(r.ImagemComprovante1aVia, std::vector<std::string>{"LOJA"});
    EXPECT_EQ(t.api->RespostasTEF().Count(), 1);
    EXPECT_EQ(LerArquivo(t.log).find("8642"), std::string::npos);  // the hidden answer
}

TEST(ElginComponente, RecusadaECanceladaNoMenu)
{
    {
        // The block ends this terminal before the next one is built, so the two are never alive
        // together.
        Terminal t(R"(resposta {"tef":{"retorno":"2","mensagemResultado":"TRANSACAO NEGADA"}})");
        t.api->Inicializar();
        EXPECT_FALSE(t.api->EfetuarPagamento("V1", pdv::Currency(10), TKitTEFModalidadePagamento::tefmpCartao));
        EXPECT_EQ(t.api->UltimaRespostaTEF().TextoEspecialOperador, "TRANSACAO NEGADA");
        // A refused payment must not join the list of responses, since a later confirmation of the
        // sale works on approved ones.
        EXPECT_EQ(t.api->RespostasTEF().Count(), 0);
        EXPECT_TRUE(t.chamadas("ConfirmarOperacaoTEF").empty());
    }
    Terminal t(
        R"(resposta {"tef":{"automacao_coleta_retorno":"0","automacao_coleta_sequencial":"1","mensagemResultado":"ESCOLHA","automacao_coleta_tipo":"X","automacao_coleta_opcao":"A;B"}}
resposta {"tef":{"retorno":"9","mensagemResultado":"CANCELADA"}})");
    t.api->Inicializar();
    EXPECT_FALSE(t.api->EfetuarPagamento("V1", pdv::Currency(10), TKitTEFModalidadePagamento::tefmpCartao));
    // No menu choice was scripted, which counts as the operator cancelling. The library is still
    // told, with retorno 9 and empty information, so that it can close the operation with its own
    // final answer.
    EXPECT_EQ(t.chamadas("RealizarPagamentoTEF")[1],
              R"(RealizarPagamentoTEF 0 {"automacao_coleta_retorno":"9","automacao_coleta_sequencial":"1","automacao_coleta_informacao":""} 0)");
}

TEST(ElginComponente, PixComQRCode)
{
    // The QR code arrives as an ordinary message that starts with "QRCODE;", and the handler
    // receives the whole text, prefix included. The adapter then calls RealizarPixTEF again to get
    // the final answer.
    Terminal t(
        R"(resposta {"tef":{"automacao_coleta_retorno":"0","automacao_coleta_sequencial":"1","mensagemResultado":"QRCODE;00020126"}}
resposta {"tef":{"retorno":"1","sequencial":"42"}})");
    t.api->Inicializar();
    EXPECT_TRUE(t.api->EfetuarPagamento("V1", pdv::Currency(10), TKitTEFModalidadePagamento::tefmpCarteiraVirtual));
    EXPECT_EQ(t.chamadas("RealizarPixTEF").size(), 2u);
    EXPECT_NE(t.chamadas("RealizarPixTEF")[0].find("\"valorTotal\":\"1000\""), std::string::npos);
    EXPECT_EQ(t.chamadas("RealizarPixTEF")[0].find("tipoCartao"), std::string::npos);
    EXPECT_TRUE(t.chamadas("RealizarPagamentoTEF").empty());
    EXPECT_NE(std::find(t.eventos.begin(), t.eventos.end(), "qr:QRCODE;00020126"), t.eventos.end());
    EXPECT_NE(std::find(t.eventos.begin(), t.eventos.end(), "espera"), t.eventos.end());
}

TEST(ElginComponente, BibliotecaAusenteOuIncompleta)
{
    // The message names the first function that could not be resolved. With no library that is
    // SetClientTCP; with a library lacking only the PIN-pad collection it is RealizarColetaPinPad.
    struct Caso {
        const char* variante;
        std::string erro;
    } casos[] = {
        {"nenhuma", "Erro ao carregar a função: SetClientTCP de: " + Pasta("nenhuma") + "E1_Tef01.dll"},
        {"elgin_sem_coleta", "Erro ao carregar a função: RealizarColetaPinPad de: " + Pasta("elgin_sem_coleta") + "E1_Tef01.dll"},
    };
    for (const auto& c : casos) {
        Terminal t("", c.variante);
        std::string erro;
        // Caught by hand so the text can be compared; if nothing is thrown, erro stays empty and
        // the comparison fails.
        try {
            t.api->Inicializar();
        } catch (const std::exception& e) {
            erro = e.what();
        }
        EXPECT_EQ(erro, c.erro);
        EXPECT_FALSE(t.api->Inicializado());
    }
}

TEST(ElginComponente, CPFNoPinPad)
{
    // Two answers are needed because the capture takes two calls: the first returns the digits,
    // the second shows them masked for the customer to confirm. The caller gets the bare digits
    // back.
    Terminal t(R"(resposta {"tef":{"retorno":"1","resultadoCapturaPinPad":"12345678909"}}
resposta {"tef":{"retorno":"1","resultadoCapturaPinPad":"12345678909"}})");
    t.api->Inicializar();
    EXPECT_EQ(t.api->ObterDadoPinPad(TKitTEFAPIDadoPinPad::dpCPF), "12345678909");
    EXPECT_EQ(t.chamadas("RealizarColetaPinPad"), std::vector<std::string>{"RealizarColetaPinPad 2 0"});
    EXPECT_EQ(t.chamadas("ConfirmarCapturaPinPad"), std::vector<std::string>{"ConfirmarCapturaPinPad 2 123.456.789-09"});
    EXPECT_EQ(LerArquivo(t.log).find("12345678909"), std::string::npos);
    // A kind of data this adapter does not collect raises an error instead of returning an empty
    // string, which could pass for a customer who typed nothing.
    EXPECT_THROW(t.api->ObterDadoPinPad(TKitTEFAPIDadoPinPad::dpToken), EKitTEFErro);
}

}  // namespace
