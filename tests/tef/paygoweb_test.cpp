// PayGo Web: the library's codes, the PayGo network table, the response
// mapping, and payments through the TEF component against the stand-in
// library (tests/support/standins/pgweb), which plays a script and writes
// down every call it receives.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <deque>
#include <fstream>

#include "support/Arquivos.h"
#include "support/TerminalTef.h"
#include "platform/kit/KitStr.h"
#include "tef/adapters/paygoweb/KitTEFAPIPayGoWeb.h"

using namespace pdv::tef;
using S = TKitTEFStatusTransacao;

namespace {

using pdv::testes::LerArquivo;

// The trailing slash matters: BibliotecaAusenteOuIncompleta appends "PGWebLib.dll" straight to
// this result to build the path it expects in the error.
std::string Pasta(const char* variante) { return std::string(PDV_PGWEB_STANDINS) + "/" + variante + "/"; }

// ---- codes --------------------------------------------------------------------

TEST(PayGoWebCodigos, NomesEConversoes)
{
    // A code without a name falls back to the prefix plus the number, sign included, so 5 gives
    // "PWRET_5" and -2476 gives "PWRET_-2476".
    EXPECT_EQ(NomePWRET(-2492), "PWRET_BUFOVFLW");
    EXPECT_EQ(NomePWRET(5), "PWRET_5");
    EXPECT_EQ(NomePWRET(-2476), "PWRET_-2476");
    // Not every name carries the PWRET_ prefix, so a name can't be built from the prefix alone.
    EXPECT_EQ(NomePWRET(-2448), "PWOFF_OFFMAXTABERR");
    // The number in these names does not run in step with the code: 11 is at -2437 and 21 at
    // -2417, twenty codes apart for ten names. One fixed offset would therefore not produce both.
    EXPECT_EQ(NomePWRET(-2437), "PWRET_OFFINTERNAL11");
    EXPECT_EQ(NomePWRET(-2417), "PWRET_OFFINTERNAL21");
    EXPECT_EQ(NomePWINFO(65500), "PWINFO_CONFTRANSIDENT");
    EXPECT_EQ(NomePWINFO(1), "PWINFO_1");
    EXPECT_EQ(NomePWOPER(252), "PWOPER_VERSION");
    EXPECT_EQ(NomePWCNF(274737), "PWCNF_REV_ABORT");
    EXPECT_EQ(NomePWDPIN(14), "PWDPIN_REDIGITE_O_CNPJ");
    EXPECT_EQ(NomePWDPIN(15), "PWDPIN_15");
    EXPECT_EQ(CodigoOperacaoPWOPER(TKitTEFOperacao::tefopTesteComunicacao), 0);
    // No operation still gives a usable code, 32, the same one Administrativas sees when the typed
    // operation is not a number.
    EXPECT_EQ(CodigoOperacaoPWOPER(TKitTEFOperacao::tefopNenhuma), 32);
    EXPECT_EQ(CodigoOperacaoPWOPER(TKitTEFOperacao::tefopCancelamento), 34);
    EXPECT_EQ(CodigoConfirmacaoPWCNF(S::tefstsErroDiverso), 12849u);
    EXPECT_EQ(CodigoConfirmacaoPWCNF(S::tefstsSucessoAutomatico), 289u);
    EXPECT_EQ(CodigoConfirmacaoPWCNF(S::tefstsErroEnergia), 536881u);
    // 986 and 840 have their own codes. A currency outside the mapping comes back as its low byte:
    // 1000 - 3 * 256 = 232.
    EXPECT_EQ(ConverterMoeda(1000), 232);
    EXPECT_EQ(ConverterMoeda(986), 0);
    EXPECT_EQ(ConverterMoeda(840), 1);
    // The data read back after each transaction: every named identifier
    // from 2 to 49040 except PWINFO_PPINFO.
    EXPECT_EQ(InfosLidasAposTransacao().size(), 156u);
}

// The version text of the library says whether the build has its protection.
TEST(PayGoWebCodigos, ProtecaoPelaVersaoDaBiblioteca)
{
    struct Caso {
        const char* versao;
        bool protegida;
    } casos[] = {
        {"4.1.40.0", true}, {"4.1.40.19", false}, {"4.1.40.29", false}, {"4.1.40.91", true},
        {"4.1.40.9", true}, {"", true}, {"49", false},
    };
    for (const auto& c : casos) EXPECT_EQ(TKitTEFPGWebAPI::TemProtecaoNaVersao(c.versao), c.protegida) << c.versao;
}

// ---- network table ---------------------------------------------------------------

TEST(PayGoTabelaRedes, TabelaEmbutida)
{
    // A path that does not exist is accepted by the constructor, which leaves the built-in table
    // in use. SetFileName, by contrast, throws for a missing file.
    TKitTEFPayGoTabelaRedes t("/nao/existe/RedesPayGo.txt");
    // The lookup ignores case and the blank at the end, since the stored name is upper case.
    const TKitTEFPayGoRede* r = t.FindPGWeb("cielo ");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(t.Count(), 96);
    EXPECT_EQ(r->Codigo, 44);
    EXPECT_EQ(r->NomeTrad, "VISANET");
    EXPECT_EQ(r->CodSATCFe, 12);
    EXPECT_EQ(r->CNPJ, "01.027.058/0001-91");
    ASSERT_NE(t.Find(116), nullptr);
    EXPECT_EQ(t.Find(116)->NomePGWeb, "CIELO CONECTA");
    EXPECT_EQ(t.Find(112)->NomePGWeb, "PIX ITAU");
    // 999 is the code of a network without a number of its own here. ArquivoSubstituiATabela gets
    // the same value from a field that is not numeric.
    EXPECT_EQ(t.Find(17)->CodSATCFe, 999);
    // The CNPJ texts are compared exactly as the table holds them, with the blank at the end here
    // and the one before the slash below. Trimming the table would change what is returned.
    EXPECT_EQ(t.Find(90)->CNPJ, "24.734.420/0001-60 ");
    EXPECT_EQ(t.Find(18)->CNPJ, "12.815.827 /0001-32");
    EXPECT_EQ(t.Find(2), nullptr);
}

TEST(PayGoTabelaRedes, ArquivoSubstituiATabela)
{
    QTemporaryDir d;
    const std::string arq = d.path().toStdString() + "/RedesPayGo.txt";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before SetFileName reads it. Of the five lines two survive: the comment, the code "abc" and
    // the row with only three fields are dropped. "0202" is read as 202, and its empty last field
    // does not disqualify it.
    std::ofstream(arq, std::ios::binary) << "#comentario\r\n"
                                            "\"200\"|\"NOVA\"| NOVAREDE |7|11.111.111/0001-11\r\n"
                                            "abc|X|X|1|Y\r\n"
                                            "201|CURTA|CURTA\r\n"
                                            "0202|SEMSAT|SEMSAT|x|\r\n";
    TKitTEFPayGoTabelaRedes t;
    t.SetFileName(arq);
    // The quotes around the fields and the blanks around NOVAREDE are removed on reading;
    // otherwise neither the code 200 nor this name would match.
    EXPECT_EQ(t.FindPGWeb("novarede")->Codigo, 200);
    EXPECT_EQ(t.Count(), 2);
    EXPECT_EQ(t.Find(202)->CodSATCFe, 999);
    // The file replaces the built-in table and is not merged with it, so a network it omits can no
    // longer be found.
    EXPECT_EQ(t.FindPGWeb("CIELO"), nullptr);
    try {
        t.SetFileName(d.path().toStdString() + "/outro.txt");
        ADD_FAILURE();
    } catch (const EKitTEFErro& e) {
        EXPECT_EQ(std::string(e.what()), "Arquivo: " + d.path().toStdString() + "/outro.txt não encontrado");
    }
    // The refused name was not stored: the table still points at the file that loaded.
    EXPECT_EQ(t.FileName(), arq);
}

// ---- response mapping --------------------------------------------------------------

TKitTEFRespPayGoWeb Mapear(std::vector<std::string> linhas, bool reduzida = false)
{
    // Builds the parameters as if the library had returned them. Each line must start with a
    // decimal identifier, because std::stoi throws on anything else.
    TKitTEFParametros p;
    for (const auto& l : linhas) {
        std::string c, v;
        SepararChaveValor(l, c, v);
        p.SetValueInfo(uint16_t(std::stoi(c)), v);
    }
    TKitTEFRespPayGoWeb r;
    // Set before the mapping runs, because the choice between the full and the reduced customer
    // receipt is made while the response is filled.
    r.ViaClienteReduzida = reduzida;
    PreencherRespostaPayGoWeb(p, r);
    return r;
}

TEST(PayGoWebResposta, Comprovantes)
{
    // 84 feeds the customer copy and 83 the store copy, with 82 standing in for a missing one, so
    // 82 alone fills both. An empty 85 does not count as a reduced receipt, and 84 is used even
    // when the reduced one was asked for. With 244=2 the customer copy stays empty. The
    // "\\x0D\\x0A" is literal text, so that receipt remains one list entry.
    struct Caso {
        std::vector<std::string> linhas;
        bool reduzida;
        std::vector<std::string> via1, via2;
    } casos[] = {
        {{"0=0", "244=1", "84=CLIENTE"}, false, {"CLIENTE"}, {}},
        {{"0=0", "244=1", "84=CLIENTE", "83=LOJA"}, false, {"CLIENTE"}, {"LOJA"}},
        {{"0=0", "85=", "84=COMPLETA", "82=TOTAL"}, true, {"COMPLETA"}, {"TOTAL"}},
        {{"0=0", "82=TOTAL"}, true, {"TOTAL"}, {"TOTAL"}},
        {{"0=0", "244=2", "82=A\\x0D\\x0AB"}, false, {}, {"A\\x0D\\x0AB"}},
    };
    for (const auto& c : casos) {
        const auto r = Mapear(c.linhas, c.reduzida);
        EXPECT_EQ(r.ImagemComprovante1aVia, c.via1) << c.linhas.back();
        EXPECT_EQ(r.ImagemComprovante2aVia, c.via2) << c.linhas.back();
    }
}

TEST(PayGoWebResposta, ParcelasERede)
{
    auto r = Mapear({"0=0", "37=10000", "60=3", "49=1503101500", "69=NSU9", "53=cielo", "41=2", "59=4"});
    // ASSERT, because the lines below index the list.
    ASSERT_EQ(r.Parcelas.Count(), 3);
    // 10000 cents in 3 parts: 10000 / 3 = 3333 with 1 left over, and the last instalment takes the
    // remainder, 3334. The sum therefore equals the total.
    EXPECT_EQ(r.Parcelas.Objects(0).Valor, pdv::Currency::cents(3333));
    EXPECT_EQ(r.Parcelas.Objects(1).Valor, pdv::Currency::cents(3333));
    EXPECT_EQ(r.Parcelas.Objects(2).Valor, pdv::Currency::cents(3334));
    // Due dates advance by 30 days, not by calendar month: the first falls at +30 and the third at
    // +90.
    EXPECT_EQ(r.Parcelas.Objects(0).Vencimento, pdv::DateOf(r.DataHoraTransacaoLocal) + 30);
    EXPECT_EQ(r.Parcelas.Objects(2).Vencimento, pdv::DateOf(r.DataHoraTransacaoLocal) + 90);
    EXPECT_EQ(r.Parcelas.Objects(2).NSUParcela, "NSU9");
    EXPECT_EQ(r.NFCeSAT.CNPJCredenciadora, "01.027.058/0001-91");
    // The network's SAT code 12 is padded to three digits.
    EXPECT_EQ(r.NFCeSAT.CodCredenciadora, "012");
    EXPECT_EQ(r.NFCeSAT.Bandeira, "CIELO");
    EXPECT_TRUE(r.Debito);
    EXPECT_EQ(r.ParceladoPor, TKitTEFRespParceladoPor::parcLoja);
    EXPECT_TRUE(r.Sucesso);
    // No 66 or 116 line was given, so a successful transaction gets this default text.
    EXPECT_EQ(r.TextoEspecialOperador, "TRANSACAO FINALIZADA");

    // When 79 and 80 are present they give the first instalment and the following ones, instead of
    // an even split: 4000 + 3000 + 3000 = 10000 cents.
    r = Mapear({"0=0", "37=10000", "60=3", "79=4000", "80=3000", "53=GETNET"});
    EXPECT_EQ(r.Parcelas.Objects(0).Valor, pdv::Currency(40));
    EXPECT_EQ(r.Parcelas.Objects(1).Valor, pdv::Currency(30));
    EXPECT_EQ(r.Parcelas.Objects(2).Valor, pdv::Currency(30));
    EXPECT_EQ(r.NFCeSAT.CodCredenciadora, "999");
    // An instalment count no card plan has is not laid out.
    r = Mapear({"0=0", "37=10000", "60=2000000000"});
    EXPECT_EQ(r.Parcelas.Count(), 0);
}

TEST(PayGoWebResposta, SemLinhaDeRetornoNaoEhSucesso)
{
    EXPECT_FALSE(Mapear({"69=123", "66=APROVADA"}).Sucesso);
    const auto r = Mapear({"0=-2491", "66=X", "116=\\x0DCANCELADA"});
    EXPECT_FALSE(r.Sucesso);
    // With both 66 and 116 present, 116 wins, and its escaped control character is kept as literal
    // text.
    EXPECT_EQ(r.TextoEspecialOperador, "\\x0DCANCELADA");
    // Card data never enters the content whole.
    auto c = Mapear({"0=0", "193=5555666677778884", "194=1230", "3=SENHA", "245=1234"});
    // The first six and last four digits remain, and the six between them become asterisks. The
    // other three identifiers are dropped altogether, which is what -1 from AchaLinha shows.
    EXPECT_EQ(c.Conteudo().LeInformacao(193, 0).AsString(), "555566******8884");
    EXPECT_EQ(c.Conteudo().AchaLinha(194, 0), -1);
    EXPECT_EQ(c.Conteudo().AchaLinha(3, 0), -1);
    EXPECT_EQ(c.Conteudo().AchaLinha(245, 0), -1);
}

TEST(PayGoWebCaptura, ValidacaoDeCampos)
{
    TKitTEFPGWebAPI b;
    // A range of 0 to 0 switches the limits off, so "abc" passes a numeric field there but fails
    // with 1 to 12. The modulo 10 number adds up to 70 and passes; ending in 0 instead of 3 it
    // adds up to 67. The last date pair differs only in the leap year.
    struct Caso {
        uint8_t regra, tipo;
        uint32_t min, max;
        std::string resposta;
        bool valido;
    } casos[] = {
        {pgw::PWVAL_Nenhuma, pgw::PWTYP_Numerico, 1, 12, "13", false},
        {pgw::PWVAL_Nenhuma, pgw::PWTYP_Numerico, 1, 12, "abc", false},
        {pgw::PWVAL_Nenhuma, pgw::PWTYP_Numerico, 1, 12, "12", true},
        {pgw::PWVAL_Nenhuma, pgw::PWTYP_Numerico, 0, 0, "abc", true},
        {pgw::PWVAL_NaoVazio, pgw::PWTYP_AlfaNume, 0, 0, "", false},
        {pgw::PWVAL_Modulo10, 0, 0, 0, "79927398713", true},
        {pgw::PWVAL_Modulo10, 0, 0, 0, "79927398710", false},
        {pgw::PWVAL_CPF_CNPJ, 0, 0, 0, "111.444.777-35", true},
        {pgw::PWVAL_CPF_CNPJ, 0, 0, 0, "11.222.333/0001-81", true},
        {pgw::PWVAL_CPF_CNPJ, 0, 0, 0, "11.222.333/0001-82", false},
        {pgw::PWVAL_MMAA, 0, 0, 0, "12/30", true},
        {pgw::PWVAL_MMAA, 0, 0, 0, "13/30", false},
        {pgw::PWVAL_DDMMAA, 0, 0, 0, "29/02/24", true},
        {pgw::PWVAL_DDMMAA, 0, 0, 0, "29/02/23", false},
    };
    for (auto c : casos) {
        TKitTEFPGWebAPIDefinicaoCampo d;
        d.ValidacaoDado = c.regra;
        d.TiposEntradaPermitidos = c.tipo;
        d.ValorMinimo = c.min;
        d.ValorMaximo = c.max;
        // ValidarRespostaCampo returns the message of the rule that failed and an empty text for a
        // valid answer. The three messages must be filled in, or a rejection would look like an
        // acceptance.
        d.MsgValidacao = "INVALIDO";
        d.MsgDadoMaior = "MAIOR";
        d.MsgDadoMenor = "MENOR";
        std::string r = c.resposta;
        EXPECT_EQ(b.ValidarRespostaCampo(r, d).empty(), c.valido) << c.resposta;
    }
    TKitTEFPGWebAPIDefinicaoCampo d;
    d.TiposEntradaPermitidos = pgw::PWTYP_Numerico;
    d.ValorMinimo = 1;
    d.ValorMaximo = 12;
    d.MsgDadoMaior = "MAIOR";
    d.MsgDadoMenor = "MENOR";
    std::string r = "13";
    EXPECT_EQ(b.ValidarRespostaCampo(r, d), "MAIOR");
    r = "abc";
    // Text that is not a number is reported as below the minimum, not as a format error.
    EXPECT_EQ(b.ValidarRespostaCampo(r, d), "MENOR");
    // The separator is removed only when two decimals follow. Dropping it from "12.3" would give
    // 123, which reads as 1.23 in cents.
    EXPECT_EQ(TKitTEFAPIClassPayGoWeb::AjustarRespostaValor("12.34"), "1234");
    EXPECT_EQ(TKitTEFAPIClassPayGoWeb::AjustarRespostaValor("12.3"), "12.3");
}

TEST(PayGoWebOcioso, IntervaloDoTimer)
{
    // TDateTime counts days, so n / 1440 is n minutes. Twenty minutes is cut to the ceiling of
    // 300000 ms (5 minutes), two minutes passes unchanged as 120000, and a time already past gives
    // -1.
    const pdv::TDateTime agora = pdv::EncodeDateTime(2026, 5, 1, 10, 0, 0);
    EXPECT_EQ(TKitTEFPGWebAPI::IntervaloOcioso(agora, agora + 20.0 / 1440), 300000);
    EXPECT_EQ(TKitTEFPGWebAPI::IntervaloOcioso(agora, agora + 2.0 / 1440), 120000);
    EXPECT_EQ(TKitTEFPGWebAPI::IntervaloOcioso(agora, agora - 1.0 / 1440), -1);
}

// ---- through the component and the stand-in library ---------------------------------

struct Terminal : pdv::testes::TerminalTef {
    explicit Terminal(const std::string& script, const char* variante = "pgweb",
                      TKitTEFTratamentoTransacaoPendente pend = TKitTEFTratamentoTransacaoPendente::tefpenConfirmar)
        : TerminalTef("PDV_PGWEB", TKitTEFAPITipo::tefApiPayGoWeb, Pasta(variante), script)
    {
        // The constructor only configures. Each test calls Inicializar itself, so it can still
        // change settings or queue answers first, as NovaOperacaoConfirmaAsQueEsperam does.
        api->SetTratamentoTransacaoPendente(pend);
        api->DadosEstabelecimento.CNPJ = "11.222.333/0001-81";
        api->DadosAutomacao.SetNomeAplicacao("PDV");
        api->DadosAutomacao.SetVersaoAplicacao("1.0");
        api->DadosAutomacao.SetNomeSoftwareHouse("LOJA SOFTWARE");
        api->DadosTerminal.EnderecoServidor = "10.0.0.5:17502";
        RegistrarQRCode();
        RegistrarPendentes();
    }
    bool Pagar()
    {
        // The amount reaches the library in cents, as 37=1050, and "V1" as 40=V1. Allowing both
        // credit and debit gives 41=3, where debit alone is 2.
        return api->EfetuarPagamento("V1", pdv::Currency::cents(1050), TKitTEFModalidadePagamento::tefmpCartao,
                                     {TKitTEFTipoCartao::teftcCredito, TKitTEFTipoCartao::teftcDebito},
                                     TKitTEFModalidadeFinanciamento::tefmfAVista);
    }
};

// The exec lines are the steps the library asks for, in order, ending with its return code; the
// resultado lines are what it hands back afterwards. The card number, expiry and passwords are
// there so that the log check has something to find if they leak.
const char* kAprovada = R"(transacao
exec menu 59 FORMA DE PAGAMENTO|A VISTA=1|PARCELADO=2
exec card 1 venc
exec typed 245 1 SENHA DO GERENTE
exec pp 6 0
exec fim 0
resultado 0=0
resultado 37=1050
resultado 53=CIELO
resultado 67=1
resultado 68=LOC1
resultado 69=NSU123
resultado 50=77
resultado 70=AUT9
resultado 66=APROVADA
resultado 193=5555666677778884
resultado 194=1230
resultado 3=SENHAPP
resultado 84=VIA CLIENTE
resultado 83=VIA LOJA
)";

TEST(PayGoWebComponente, PagamentoAprovadoGuardadoConfirmadoUmaVez)
{
    Terminal t(kAprovada);
    // Menu answers are zero-based positions, so 0 picks "A VISTA", whose value is 1. The typed
    // answers below are used in the order the script asks: card, expiry, password. "12/30" must
    // reach the library as 1230.
    t.menus = {0};
    t.campos = {"5555666677778884", "12/30", "SEGREDO1"};
    t.api->Inicializar();
    ASSERT_TRUE(t.Pagar());
    const TKitTEFResp& r = t.api->UltimaRespostaTEF();
    EXPECT_TRUE(r.Sucesso);
    EXPECT_EQ(r.NSU, "NSU123");
    EXPECT_EQ(r.ImagemComprovante1aVia, std::vector<std::string>{"VIA CLIENTE"});
    EXPECT_EQ(r.ImagemComprovante2aVia, std::vector<std::string>{"VIA LOJA"});
    EXPECT_EQ(t.api->RespostasTEF().Count(), 1);
    // What reached the library.
    for (const char* p : {"PW_iNewTransac 33", "PW_iAddParam 37=1050", "PW_iAddParam 39=2", "PW_iAddParam 38=986",
                          "PW_iAddParam 41=3", "PW_iAddParam 59=1", "PW_iAddParam 40=V1", "PW_iAddParam 36=396",
                          "PW_iAddParam 193=5555666677778884", "PW_iAddParam 194=1230", "PW_iAddParam 245=SEGREDO1",
                          "PW_iPPGetPIN 0"})
        EXPECT_TRUE(t.recebeu(p)) << p;
    // After the code 289 come the values of 50, 68 and 69, then an empty field and the network
    // from 53. The double space is that empty field, because the script returns nothing for it.
    // Comparing the whole list also proves a single confirmation.
    EXPECT_EQ(t.chamadas("PW_iConfirmation"), std::vector<std::string>{"PW_iConfirmation 289 77 LOC1 NSU123  CIELO"});
    EXPECT_EQ(t.perguntas, (std::vector<std::string>{"menu:FORMA DE PAGAMENTO|A VISTA|PARCELADO", "campo:DIGITE O CARTAO",
                                                     "campo:VENCIMENTO CARTAO", "campo:SENHA DO GERENTE"}));
    // Nothing secret in the log or the kept files.
    t.api->DesInicializar();
    const std::string log = LerArquivo(t.log) + t.guardados();
    for (const char* segredo : {"5555666677778884", "SEGREDO1", "SENHAPP", "1230"})
        EXPECT_EQ(log.find(segredo), std::string::npos) << segredo;
    // Without this the loop above would also pass on an empty log.
    EXPECT_NE(log.find("555566******8884"), std::string::npos);
}

TEST(PayGoWebComponente, RecusadaECanceladaPeloOperador)
{
    // The two cancellations differ in the menu answer: -1 is the operator giving up, and 1 lies
    // outside a menu whose only position is 0. Both must end the same way.
    struct Caso {
        const char* roteiro;
        std::deque<int> menus;
        std::string texto;
    } casos[] = {
        {"transacao\nexec fim -2596\nresultado 66=TRANSACAO NEGADA\n", {}, "TRANSACAO NEGADA"},
        {"transacao\nexec menu 59 FORMA|A VISTA=1\nresultado 116=OPERACAO CANCELADA\n", {-1}, "OPERACAO CANCELADA"},
        {"transacao\nexec menu 59 FORMA|A VISTA=1\nresultado 116=OPERACAO CANCELADA\n", {1}, "OPERACAO CANCELADA"},
    };
    for (auto& c : casos) {
        Terminal t(c.roteiro);
        t.menus = c.menus;
        t.api->Inicializar();
        EXPECT_FALSE(t.Pagar());
        EXPECT_FALSE(t.api->UltimaRespostaTEF().Sucesso);
        EXPECT_EQ(t.api->UltimaRespostaTEF().TextoEspecialOperador, c.texto);
        EXPECT_EQ(t.api->RespostasTEF().Count(), 0);
        EXPECT_TRUE(t.chamadas("PW_iConfirmation").empty());
        // Messages are recorded as text, a bar and the display time, here 5000.
        EXPECT_NE(std::find(t.mensagens.begin(), t.mensagens.end(), c.texto + "|5000"), t.mensagens.end()) << c.texto;
    }
}

TEST(PayGoWebComponente, FalhaAntesDaTransacaoNaoRepeteAAnterior)
{
    // The second block makes PW_iNewTransac itself fail, before there are any results to read.
    Terminal t(std::string(kAprovada) + "transacao\nnewtransac -2498\n");
    t.menus = {0};
    t.campos = {"5555666677778884", "12/30", "SEGREDO1"};
    t.api->Inicializar();
    ASSERT_TRUE(t.Pagar());
    EXPECT_THROW(t.Pagar(), EKitTEFErro);
    // The last response must be cleared on failure, or the caller would see the first payment's
    // approval again. That first payment does stay in the list of responses.
    EXPECT_FALSE(t.api->UltimaRespostaTEF().Sucesso);
    EXPECT_EQ(t.api->RespostasTEF().Count(), 1);
}

// The transaction ends with -2599 and describes the one left pending under identifiers of its own,
// 32517 to 32521, apart from the ones an approval uses.
const char* kPendente = R"(transacao
exec fim -2599
resultado 32519=55
resultado 32520=LOCP
resultado 32521=NSUP
resultado 32518=LOJA1
resultado 32517=REDE
)";

TEST(PayGoWebComponente, PendenteNoProvedor)
{
    {
        Terminal t(kPendente, "pgweb", TKitTEFTratamentoTransacaoPendente::tefpenPerguntar);
        t.api->Inicializar();
        EXPECT_FALSE(t.api->EfetuarAdministrativa(TKitTEFOperacao::tefopAdministrativo));
        EXPECT_EQ(t.pendentes, std::vector<std::string>{"Transação Pendente.\r\nRede: REDE\r\nNSU: NSUP"});
        // In the asking mode nothing is sent until ResolverTransacaoPendente gives the decision.
        EXPECT_TRUE(t.chamadas("PW_iConfirmation").empty());
        t.api->ResolverTransacaoPendente(S::tefstsErroDiverso);
        EXPECT_EQ(t.chamadas("PW_iConfirmation"), std::vector<std::string>{"PW_iConfirmation 12849 55 LOCP NSUP LOJA1 REDE"});
    }
    {
        Terminal t(kPendente);
        t.api->Inicializar();
        t.api->EfetuarAdministrativa(TKitTEFOperacao::tefopAdministrativo);
        // Confirming a pending transaction sends 12833, not the 289 of a normal payment, and it
        // happens without any question.
        EXPECT_EQ(t.chamadas("PW_iConfirmation"), std::vector<std::string>{"PW_iConfirmation 12833 55 LOCP NSUP LOJA1 REDE"});
    }
    {
        Terminal t(kPendente, "pgweb", TKitTEFTratamentoTransacaoPendente::tefpenEstornar);
        t.api->Inicializar();
        t.api->EfetuarAdministrativa(TKitTEFOperacao::tefopAdministrativo);
        // Reversal by configuration sends the same 12849 as answering the question with
        // tefstsErroDiverso.
        EXPECT_EQ(t.chamadas("PW_iConfirmation"), std::vector<std::string>{"PW_iConfirmation 12849 55 LOCP NSUP LOJA1 REDE"});
    }
}

TEST(PayGoWebComponente, NovaOperacaoConfirmaAsQueEsperam)
{
    Terminal t(std::string(kAprovada) + "transacao\nexec fim 0\nresultado 0=0\n");
    t.menus = {0};
    t.campos = {"5555666677778884", "12/30", "SEGREDO1"};
    // With this off the approved payment waits unconfirmed, which is what the next operation has
    // to settle.
    t.api->ConfirmarTransacaoAutomaticamente = false;
    t.api->Inicializar();
    ASSERT_TRUE(t.Pagar());
    EXPECT_TRUE(t.chamadas("PW_iConfirmation").empty());
    // "300" does not fit in a byte and must not wrap to 44; the library receives 32 instead.
    t.api->EfetuarAdministrativa(std::string("300"), "V1");
    const auto c = t.chamadas("PW_i");
    const auto conf = std::find(c.begin(), c.end(), "PW_iConfirmation 289 77 LOC1 NSU123  CIELO");
    const auto adm = std::find(c.begin(), c.end(), "PW_iNewTransac 32");
    ASSERT_NE(conf, c.end());
    ASSERT_NE(adm, c.end());
    // Both iterators point into the same list, kept in call order, so this compares when the calls
    // happened. The waiting payment must be confirmed before the new transaction opens.
    EXPECT_LT(conf, adm);
    EXPECT_EQ(t.chamadas("PW_iConfirmation").size(), 1u);
}

TEST(PayGoWebComponente, Administrativas)
{
    Terminal t("transacao\nexec fim 0\nresultado 0=0\ntransacao\nexec fim 0\nresultado 0=0\ntransacao\nexec fim 0\nresultado 0=0\n");
    t.api->Inicializar();
    EXPECT_TRUE(t.api->EfetuarAdministrativa(std::string("abc")));
    EXPECT_TRUE(t.api->EfetuarAdministrativa(std::string("0")));
    EXPECT_TRUE(t.api->EfetuarAdministrativa(TKitTEFOperacao::tefopReimpressao));
    // The leading 252 is the version query, outside the three operations and their three script
    // blocks. "abc" falls back to 32, while "0" is a valid number and is sent as 0.
    EXPECT_EQ(t.chamadas("PW_iNewTransac"),
              (std::vector<std::string>{"PW_iNewTransac 252", "PW_iNewTransac 32", "PW_iNewTransac 0", "PW_iNewTransac 16"}));
}

TEST(PayGoWebComponente, BibliotecaAusenteOuIncompleta)
{
    // An empty error text marks the variant that must load. A missing required function stops
    // initialization with its name in the message; for the folder with no usable library that is
    // PW_iInit. The minimal variant lacks only what is optional.
    struct Caso {
        const char* variante;
        std::string erro;
    } casos[] = {
        {"nenhuma", "Erro ao carregar a função: PW_iInit de: " + Pasta("nenhuma") + "PGWebLib.dll"},
        {"pgweb_sem_exec", "Erro ao carregar a função: PW_iExecTransac de: " + Pasta("pgweb_sem_exec") + "PGWebLib.dll"},
        {"pgweb_minima", ""},
    };
    for (const auto& c : casos) {
        Terminal t("", c.variante);
        std::string erro;
        try {
            t.api->Inicializar();
        } catch (const std::exception& e) {
            erro = e.what();
        }
        EXPECT_EQ(erro, c.erro);
        EXPECT_EQ(t.api->Inicializado(), c.erro.empty());
    }
}

TEST(PayGoWebComponente, OperacoesDoPinPad)
{
    Terminal t("pinpad 12345678909\nmenupinpad 1\n");
    t.api->Inicializar();
    EXPECT_EQ(t.api->ObterDadoPinPad(TKitTEFAPIDadoPinPad::dpCPF, 30000), "12345678909");
    // The CPF's fixed length is both minimum and maximum, 11, and the 30000 ms timeout becomes 30
    // seconds.
    EXPECT_TRUE(t.recebeu("PW_iPPGetUserData 7 11 11 30"));
    EXPECT_EQ(LerArquivo(t.log).find("12345678909"), std::string::npos);
    EXPECT_THROW(t.api->ObterDadoPinPad(TKitTEFAPIDadoPinPad::dpDataDDMMAA), EKitTEFErro);
    EXPECT_EQ(t.api->MenuPinPad("ESCOLHA", {"UM", "DOIS"}, 1500), 1);
    // The timeout is in whole seconds, so 1500 ms is cut to 1.
    EXPECT_TRUE(t.recebeu("PW_iPPStartMenu ESCOLHA 1"));
    EXPECT_EQ(t.chamadas("PW_iPPAddMenuOption").size(), 2u);
    EXPECT_TRUE(t.recebeu("PW_iPPEndMenu"));
    // A menu without options returns -1, the same value as no choice.
    EXPECT_EQ(t.api->MenuPinPad("VAZIO", {}, 1500), -1);
    t.api->ExibirMensagemPinPad("OLA|MUNDO");
    // The bar separates display lines for the caller and becomes a carriage return for the
    // library.
    EXPECT_TRUE(t.recebeu("PW_iPPDisplay OLA\rMUNDO"));
    EXPECT_EQ(t.api->VerificarPresencaPinPad(), 1);
    std::vector<std::string> imagens;
    t.api->ObterListaImagensPinPad(imagens);
    EXPECT_EQ(imagens, (std::vector<std::string>{"IMAGEM01", "LOGOLOJA"}));
    t.api->CarregarImagemPinPad("LOGO", std::string(300, 'x'), TKitTEFAPIImagemPinPad::imgPNG);
    // The image name is padded with zeros to eight characters. ExibirImagemPinPad must pad in the
    // same way, or it would ask for an image that was never loaded.
    EXPECT_TRUE(t.recebeu("PW_iPPLoadImage LOGO0000 300"));
    EXPECT_FALSE(QFile::exists(t.tmp.path() + "/tef/PGWeb/LOGO0000.png"));
    t.api->ExibirImagemPinPad("LOGO");
    EXPECT_TRUE(t.recebeu("PW_iPPDisplayLoadedImage LOGO0000 0 0"));
    EXPECT_EQ(t.api->VersaoAPI(), "0004.0000.0090.0000");
    // The idle text: software house and application on two 16-character lines.
    EXPECT_TRUE(t.recebeu("PW_iPPSetIdleImage LOJA SOFTWARE   PDV 1.0|"));
}

TEST(PayGoWebComponente, VersaoAbaixoDaMinima)
{
    // One step below the minimum, 0002 against 0003 in the last group, so the comparison has to
    // reach that group.
    Terminal t("versao 0004.0000.0082.0002\n");
    try {
        t.api->Inicializar();
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("inferior a 0004.0000.0082.0003"), std::string::npos);
    }
}

// The operations the library offers, read into the caller's 11 records.
TEST(PayGoWebComponente, OperacoesDaBiblioteca)
{
    Terminal t("operacao 33|VENDA|CIELO|0|1\noperacao 34|CANCELAMENTO|REDE|0|0\n");
    t.api->Inicializar();
    // The cast holds because Terminal creates its component with tefApiPayGoWeb.
    auto& b = static_cast<TKitTEFAPIClassPayGoWeb&>(t.api->TEF()).TEFPayGoAPI();
    // Zeroed so that the check on ops[2] can show that records past the two scripted operations
    // hold nothing.
    TArrPW_OperationsEx ops{};
    b.ObterOperacoes(1, ops);
    EXPECT_TRUE(t.recebeu("PW_iGetOperationsEx 1 11 65"));
    EXPECT_EQ(ops[0].bOperType, 33);
    EXPECT_STREQ(ops[0].szOperName, "VENDA");
    EXPECT_STREQ(ops[0].szAuthSyst, "CIELO");
    EXPECT_EQ(ops[0].fAuthPreferential, 1);
    EXPECT_STREQ(ops[1].szOperName, "CANCELAMENTO");
    EXPECT_EQ(ops[2].bOperType, 0);
    {
        Terminal n("operacoesret -2498\n");
        n.api->Inicializar();
        auto& c = static_cast<TKitTEFAPIClassPayGoWeb&>(n.api->TEF()).TEFPayGoAPI();
        try {
            c.ObterOperacoes(1, ops);
            ADD_FAILURE();
        } catch (const EKitTEFErro& e) {
            // The library's -2498 reaches the caller as an instruction to install, not as a
            // number.
            EXPECT_STREQ(e.what(), "É necessário efetuar uma transação de Instalação");
        }
    }
    // Without the optional entry point nothing is asked.
    Terminal m("", "pgweb_minima");
    m.api->Inicializar();
    static_cast<TKitTEFAPIClassPayGoWeb&>(m.api->TEF()).TEFPayGoAPI().ObterOperacoes(1, ops);
    EXPECT_TRUE(m.chamadas("PW_iGetOperationsEx").empty());
}

// IsDebug moves "PathPGWebLib" between the library's folder and its DEBUG
// folder; a DEBUG library that is not there is refused and nothing changes.
TEST(PayGoWebAmbiente, IsDebugTrocaAPastaDaBiblioteca)
{
    QTemporaryDir d;
    const std::string normal = d.path().toStdString() + "/PGWebLib/PGWebLib.dll";
    const std::string debug = d.path().toStdString() + "/PGWebLib/DEBUG/PGWebLib.dll";
    QDir().mkpath(d.path() + "/PGWebLib/DEBUG");
    // Only the file's existence matters here, as its content is not a loadable library. The DEBUG
    // folder exists but its file does not yet.
    std::ofstream(normal) << "x";
    TKitTEFPGWebAPI b;
    // getenv returns null for an unset variable, which must not be turned into a string; that case
    // reads as empty.
    const auto variavel = [] { return pdv::Trim(std::getenv("PathPGWebLib") ? std::getenv("PathPGWebLib") : ""); };
    ::setenv("PathPGWebLib", normal.c_str(), 1);
    try {
        b.SetIsDebug(true);
        ADD_FAILURE();
    } catch (const EKitTEFErro& e) {
        EXPECT_EQ(std::string(e.what()), "Biblioteca não encontrada: " + debug);
    }
    // The refusal comes before any change: both the flag and the variable keep their former
    // values.
    EXPECT_FALSE(b.IsDebug());
    EXPECT_EQ(variavel(), normal);
    std::ofstream(debug) << "x";
    b.SetIsDebug(true);
    EXPECT_TRUE(b.IsDebug());
    EXPECT_EQ(variavel(), debug);
    b.SetIsDebug(false);
    EXPECT_FALSE(b.IsDebug());
    EXPECT_EQ(variavel(), normal);
    // A variable naming no file: nothing changes.
    ::setenv("PathPGWebLib", (d.path().toStdString() + "/nada/PGWebLib.dll").c_str(), 1);
    // No exception this time: if the current path names no file, the switch is ignored and the
    // flag stays off. The variable belongs to the whole process, so it is removed afterwards to
    // keep it from later tests.
    b.SetIsDebug(true);
    EXPECT_FALSE(b.IsDebug());
    ::unsetenv("PathPGWebLib");
}

}  // namespace
