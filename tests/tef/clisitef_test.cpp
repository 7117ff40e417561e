// CliSiTef: the response's fields, the payment code lists, and operations
// through the TEF component against the stand-in library
// (tests/support/standins/clisitef), which plays the library's command loop
// from a script and writes down every call.
#include <gtest/gtest.h>

#include <fstream>

#include "support/Arquivos.h"
#include "support/TerminalTef.h"
#include "tef/adapters/clisitef/KitTEFAPICliSiTef.h"

using namespace pdv::tef;
using S = TKitTEFStatusTransacao;

namespace {

using pdv::testes::LerArquivo;

std::string Pasta(const char* v) { return std::string(PDV_CLISITEF_STANDINS) + "/" + v + "/"; }

TEST(CliSiTefResposta, CamposDaBiblioteca)
{
    // Repeated fields behave in two ways. Each value of 600 is kept under the next index, so the
    // third date is read at index 3, while a second value of 134 replaces the first at index 0.
    TKitTEFRespCliSiTef r;
    for (const char* v : {"01012026", "02012026", "03012026"}) r.GravaInformacao(600, v);
    r.GravaInformacao(134, "111");
    r.GravaInformacao(134, "222");
    // A line break is stored escaped, as the four characters \x0A, so the value stays on one line
    // of the stored text. ConteudoToProperty turns it back into a real break in Autenticacao.
    r.GravaInformacao(120, "A\nB");
    EXPECT_EQ(r.Conteudo().LeInformacao(600, 3).AsString(), "03012026");
    EXPECT_EQ(r.Conteudo().LeInformacao(134, 0).AsString(), "222");
    EXPECT_EQ(r.Conteudo().LeInformacao(120, 0).AsString(), "A\\x0AB");
    r.ConteudoToProperty();
    EXPECT_EQ(r.NSU, "222");
    EXPECT_EQ(r.Autenticacao, "A\nB");

    // Field 100 carries the modality in pairs of digits. In these cases the first pair gives debit
    // (01) or credit (02), and the second the financing: "0203" is credit in instalments by the
    // administrator, "0201" is credit pre-dated, and "01" alone is debit paid at once.
    struct Caso {
        std::string modalidade;
        bool credito, debito;
        TKitTEFRespParceladoPor por;
        TKitTEFRespTipoOperacao tipo;
    } casos[] = {
        {"0203", true, false, TKitTEFRespParceladoPor::parcADM, TKitTEFRespTipoOperacao::opParcelado},
        {"01", false, true, TKitTEFRespParceladoPor::parcNenhum, TKitTEFRespTipoOperacao::opAvista},
        {"0201", true, false, TKitTEFRespParceladoPor::parcNenhum, TKitTEFRespTipoOperacao::opPreDatado},
    };
    for (const auto& c : casos) {
        TKitTEFRespCliSiTef m;
        m.GravaInformacao(100, c.modalidade);
        m.ConteudoToProperty();
        EXPECT_EQ(m.Credito, c.credito) << c.modalidade;
        EXPECT_EQ(m.Debito, c.debito) << c.modalidade;
        EXPECT_EQ(m.ParceladoPor, c.por) << c.modalidade;
        EXPECT_EQ(m.TipoOperacao, c.tipo) << c.modalidade;
    }

    TKitTEFRespCliSiTef v;
    v.GravaInformacao(130, "1000");
    v.GravaInformacao(4029, "500");
    // Amounts arrive as text in cents. The total adds the withdrawal and takes off the discount:
    // 100.00 + 10.00 - 5.00 = 105.00.
    v.Conteudo().GravaInformacao(899, 103, "10000");
    v.Conteudo().GravaInformacao(899, 110, "130");
    // Text that is not a number must not stop the conversion; IdPagamento becomes 0.
    v.GravaInformacao(161, "abc");
    v.ConteudoToProperty();
    EXPECT_EQ(v.Saque, pdv::Currency(10));
    EXPECT_EQ(v.Desconto, pdv::Currency(5));
    EXPECT_EQ(v.ValorTotal, pdv::Currency(105));
    EXPECT_TRUE(v.Confirmar);
    EXPECT_EQ(v.IdPagamento, 0);

    TKitTEFRespCliSiTef p;
    // Three instalments of 10000 cents do not divide evenly. Each gets 3333 and the last takes the
    // remaining cent: 3333 + 3333 + 3334 = 10000.
    p.Conteudo().GravaInformacao(899, 103, "10000");
    p.GravaInformacao(505, "3");
    p.GravaInformacao(105, "20260110120000");
    p.Conteudo().GravaInformacao(899, 110, "3");
    p.ConteudoToProperty();
    // Neither flag is raised by amounts and instalments alone. The response above had "130" at
    // 899/110 and came out with Confirmar set; this one has "3" there and does not.
    EXPECT_FALSE(p.Confirmar);
    EXPECT_FALSE(p.Sucesso);
    ASSERT_EQ(p.Parcelas.Count(), 3);
    EXPECT_EQ(p.Parcelas.Objects(0).Valor, pdv::Currency::cents(3333));
    EXPECT_EQ(p.Parcelas.Objects(2).Valor, pdv::Currency::cents(3334));
    // The third instalment falls 90 days after the date in field 105, with the time of day kept.
    EXPECT_EQ(p.Parcelas.Objects(2).Vencimento, pdv::EncodeDateTime(2026, 1, 10, 12, 0, 0) + 90);
}

TEST(CliSiTefCodigos, FuncoesListasETextos)
{
    using T = TKitTEFTipoCartao;
    using F = TKitTEFModalidadeFinanciamento;
    using M = TKitTEFModalidadePagamento;
    // A single card type selects its own function, 3 for credit and 2 for debit. When both are
    // allowed the result is 0, the same code for either type.
    EXPECT_EQ(TKitTEFAPIClassCliSiTef::FuncaoPagamento(M::tefmpCartao, {T::teftcCredito}), 3);
    EXPECT_EQ(TKitTEFAPIClassCliSiTef::FuncaoPagamento(M::tefmpCartao, {T::teftcDebito}), 2);
    EXPECT_EQ(TKitTEFAPIClassCliSiTef::FuncaoPagamento(M::tefmpCartao, {T::teftcCredito, T::teftcDebito}), 0);
    EXPECT_EQ(TKitTEFAPIClassCliSiTef::FuncaoPagamento(M::tefmpCarteiraVirtual, {}), 122);
    // The list depends on both the function and the financing. It is compared as whole text, so
    // the order of the codes and the absence of a closing semicolon count too. The approved
    // payment below expects this same list in its call to the library.
    EXPECT_EQ(TKitTEFAPIClassCliSiTef::ListaRestricoes(3, F::tefmfAVista),
              "10;17;18;27;28;35;36;44;45;3004;3049;3052;3053;3480;3988");
    EXPECT_EQ(TKitTEFAPIClassCliSiTef::ListaRestricoes(2, F::tefmfParceladoEmissor),
              "10;16;17;19;24;26;27;34;45;3003;3024;3031;3988");
    // Codes that share a general text show their number in parentheses, as -7 and 5 do. Code -40
    // has a text of its own, without the number.
    EXPECT_EQ(TKitTEFCliSiTefAPI::TraduzirErroTransacao(-7), "Erros detectados internamente pela rotina (-7)");
    EXPECT_EQ(TKitTEFCliSiTefAPI::TraduzirErroTransacao(5), "Negada pelo autorizador (5)");
    EXPECT_EQ(TKitTEFCliSiTefAPI::TraduzirErroTransacao(-40), "Transação negada pelo SiTef");
    // An initialization code with no text of its own gives an empty string, not a general message.
    EXPECT_EQ(TKitTEFCliSiTefAPI::TraduzirErroInicializacao(4), "");
    EXPECT_EQ(TKitTEFCliSiTefAPI::TraduzirErroInicializacao(3), "Código de terminal inválido");
    EXPECT_TRUE(TKitTEFAPIClassCliSiTef::EhTokenRegistro("1234-5678-9012-3456"));
    EXPECT_FALSE(TKitTEFAPIClassCliSiTef::EhTokenRegistro("1234-5678-9012-345a"));
    // The bar separates the two display lines, and each is padded with blanks to 16 characters, 32
    // in all: OLA takes 13 blanks and MUNDO takes 11.
    EXPECT_EQ(TKitTEFAPIClassCliSiTef::FormatarMensagemPinPad("OLA|MUNDO"), "OLA             MUNDO           ");
    // The first six and last four digits stay. The six between become asterisks, so a 16-digit
    // number keeps its length.
    EXPECT_EQ(TKitTEFCliSiTefAPI::MascararDigitos("CARTAO 4111111111111111 OK"), "CARTAO 411111******1111 OK");
}

struct Terminal : pdv::testes::TerminalTef {
    explicit Terminal(const std::string& script, const char* variante = "clisitef")
        : TerminalTef("PDV_CLISITEF", TKitTEFAPITipo::tefApiCliSiTEF, Pasta(variante), script)
    {
    }
    bool Pagar(const char* venda = "V1")
    {
        // A sale of 10.50 on credit, paid at once. Credit alone maps to function 3, so the payment
        // scripts begin with "funcao 3".
        return api->EfetuarPagamento(venda, pdv::Currency::cents(1050), TKitTEFModalidadePagamento::tefmpCartao,
                                     {TKitTEFTipoCartao::teftcCredito}, TKitTEFModalidadeFinanciamento::tefmfAVista);
    }
};

// An approved sale. Commands 21, 30 and 41 ask for an answer, command 0 delivers a field's value,
// and fim gives the final result. In this raw literal the \n of field 121 is a backslash and a
// letter, so the receipt stays on one script line; it reaches the response as two lines.
const char* kAprovada = R"(funcao 3
cmd 4 0 0 0 FORMA DE PAGAMENTO
cmd 21 0 0 0 1:A VISTA;2:PARCELADO;
cmd 30 512 1 8 NUMERO DO PEDIDO
cmd 41 500 4 6 SENHA DO SUPERVISOR
cmd 0 2021 0 0 4111111111111111
cmd 0 1002 0 0 1230
cmd 0 133 0 0 T999
cmd 0 134 0 0 NSU77
cmd 0 156 0 0 REDECARD
cmd 0 100 0 0 0200
cmd 0 121 0 0 VIA CLIENTE\nLINHA 2
cmd 0 122 0 0 VIA LOJA
cmd 3 0 0 0 APROVADA
fim 0
)";

TEST(CliSiTefComponente, PagamentoAprovadoConfirmadoUmaVez)
{
    Terminal t(kAprovada);
    // Menu answers are positions counted from zero, so 1 picks the second option, "2:PARCELADO",
    // and the library receives its code, 2.
    t.menus = {1};
    t.campos = {"123456789012", "SEGR3D"};
    t.api->Inicializar();
    ASSERT_TRUE(t.Pagar());
    const TKitTEFResp& r = t.api->UltimaRespostaTEF();
    EXPECT_TRUE(r.Sucesso);
    EXPECT_EQ(r.NSU, "NSU77");
    EXPECT_EQ(r.ImagemComprovante1aVia, (std::vector<std::string>{"VIA CLIENTE", "LINHA 2"}));
    EXPECT_EQ(r.ValorTotal, pdv::Currency::cents(1050));
    // The test sets no server, store or terminal, so this line also fixes the defaults sent in
    // their place.
    EXPECT_EQ(t.chamadas("Configura"),
              std::vector<std::string>{"Configura localhost 00000000 SE000001 0 "
                                       "[PortaPinPad=AUTO_USB;MultiplosCupons=1;VersaoAutomacaoCielo=KIT  10101]"});
    const auto inicia = t.chamadas("Inicia 3");
    ASSERT_EQ(inicia.size(), 1u);
    // This checks that the call ends with the restriction list: the place where the list is found
    // must equal the call's length minus the list's.
    EXPECT_EQ(inicia[0].rfind(" [10;17;18;27;28;35;36;44;45;3004;3049;3052;3053;3480;3988]"),
              inicia[0].size() - std::string(" [10;17;18;27;28;35;36;44;45;3004;3049;3052;3053;3480;3988]").size());
    EXPECT_EQ(inicia[0].substr(0, 18), "Inicia 3 10,50 V1 ");
    // An answer travels in the call after the one that delivered its command. The first call
    // brings the message and the second brings the menu, so the menu's answer is in the third,
    // cont[2].
    const auto cont = t.chamadas("Continua");
    // The menu's code, the typed answer cut to the field's 8 characters, the password.
    EXPECT_EQ(cont[2], "Continua [2] 0");
    EXPECT_EQ(cont[3], "Continua [12345678] 0");
    EXPECT_EQ(cont[4], "Continua [SEGR3D] 0");
    EXPECT_EQ(t.perguntas[0], "menu:FORMA DE PAGAMENTO|1:A VISTA|2:PARCELADO");
    EXPECT_EQ(t.chamadas("Finaliza").size(), 1u);
    // The 1 marks the confirmation, sent under the same sale identifier given to Pagar.
    EXPECT_EQ(t.chamadas("Finaliza")[0].substr(0, 14), "Finaliza 1 V1 ");
    t.api->DesInicializar();
    // The log and the stored files are searched together. The whole card number, the password and
    // the value of field 1002 must be in neither, while the masked number must be found, which
    // shows that the card field did pass through the masking.
    const std::string tudo = LerArquivo(t.log) + t.guardados();
    for (const char* s : {"4111111111111111", "SEGR3D", "1230"}) EXPECT_EQ(tudo.find(s), std::string::npos) << s;
    EXPECT_NE(tudo.find("411111******1111"), std::string::npos);
}

TEST(CliSiTefComponente, RecusadaOuCanceladaNaoEhAprovada)
{
    struct Caso {
        // A receipt delivered before the end does not make a sale approved: the first case ends
        // with -40 and fails. The other two queue no answers, so the question or menu is cancelled
        // and the library is called with an empty answer and -1.
        std::string roteiro;
        std::string texto, continuaCancelada;
    } casos[] = {
        {"funcao 3\ncmd 0 133 0 0 T1\ncmd 0 121 0 0 COMPROVANTE\nfim -40\n", "Transação negada pelo SiTef", ""},
        {"funcao 3\ncmd 30 512 1 8 PEDIDO\nfim -2\n", "Operação cancelada pelo operador", "Continua [] -1"},
        {"funcao 3\ncmd 21 0 0 0 1:A;2:B\nfim -2\n", "Operação cancelada pelo operador", "Continua [] -1"},
    };
    for (const auto& c : casos) {
        Terminal t(c.roteiro);
        t.api->Inicializar();
        EXPECT_FALSE(t.Pagar());
        EXPECT_FALSE(t.api->UltimaRespostaTEF().Sucesso);
        EXPECT_EQ(t.api->UltimaRespostaTEF().TextoEspecialOperador, c.texto);
        // A failed payment leaves nothing in the list of responses and finalizes nothing, so no
        // later confirmation can pick it up.
        EXPECT_EQ(t.api->RespostasTEF().Count(), 0);
        EXPECT_TRUE(t.chamadas("Finaliza").empty());
        if (!c.continuaCancelada.empty()) { EXPECT_EQ(t.chamadas("Continua").back(), c.continuaCancelada); }
    }
}

TEST(CliSiTefComponente, DuasVendasDeUmCupomFinalizadasUmaVez)
{
    // Each payment plays one "funcao" block, so the script is repeated and the answers are queued
    // for both.
    Terminal t(std::string(kAprovada) + kAprovada);
    t.menus = {0, 0};
    t.campos = {"1", "S", "2", "S"};
    // With automatic confirmation off, both approvals wait. They share the identifier V1, and the
    // library finalizes by sale and not by card, so one Finaliza covers the two.
    t.api->ConfirmarTransacaoAutomaticamente = false;
    t.api->Inicializar();
    ASSERT_TRUE(t.Pagar());
    ASSERT_TRUE(t.Pagar());
    EXPECT_TRUE(t.chamadas("Finaliza").empty());
    t.api->ConfirmarTransacoesPendentes();
    EXPECT_EQ(t.chamadas("Finaliza").size(), 1u);
}

TEST(CliSiTefComponente, PendenteNaBibliotecaAoIniciar)
{
    // Initialization itself runs function 130 to ask for pending transactions. Fields 160, 163 and
    // 164 bring the document, date and time, and these same values must go back in the Finaliza
    // call, without any payment made by this run.
    Terminal t("funcao 130\ncmd 0 210 0 0 1\ncmd 0 160 0 0 DOC9\ncmd 0 161 0 0 3\ncmd 0 163 0 0 20260101\n"
               "cmd 0 164 0 0 101010\ncmd 0 1319 0 0 5000\nfim 0\n");
    t.api->Inicializar();
    EXPECT_EQ(t.chamadas("Finaliza"), std::vector<std::string>{"Finaliza 1 DOC9 20260101 101010 "});
}

TEST(CliSiTefComponente, BibliotecaAusenteOuIncompleta)
{
    // The error names the first function that could not be loaded. With "nenhuma" that is already
    // the configuration function; with the second variant loading gets as far as
    // ContinuaFuncaoSiTefInterativo.
    struct Caso {
        const char* variante;
        std::string erro;
    } casos[] = {
        {"nenhuma", "Erro ao carregar a função: ConfiguraIntSiTefInterativoEx de: " + Pasta("nenhuma") + "CliSiTef32I.dll"},
        {"clisitef_sem_continua",
         "Erro ao carregar a função: ContinuaFuncaoSiTefInterativo de: " + Pasta("clisitef_sem_continua") + "CliSiTef32I.dll"},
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
        // A failed load must leave the component uninitialized as well as raise the error.
        EXPECT_FALSE(t.api->Inicializado());
    }
}

TEST(CliSiTefComponente, ProducaoETokenDeRegistro)
{
    {
        // A registration token with the homologation environment, and no store or terminal code,
        // is refused by an exception. The inner block destroys this terminal before the next one
        // is created.
        Terminal t("");
        t.api->DadosTerminal.ParamComunicacao = "1234-5678-9012-3456";
        t.api->DadosTerminal.Ambiente = TKitTEFAPIAmbiente::ambHomologacao;
        EXPECT_THROW(t.api->Inicializar(), EKitTEFErro);
    }
    Terminal t("");
    t.api->DadosTerminal.ParamComunicacao = "1234-5678-9012-3456";
    t.api->DadosTerminal.CodEmpresa = "LOJA0001";
    t.api->DadosTerminal.CodTerminal = "PDV00001";
    t.api->DadosTerminal.EnderecoServidor = "gw.exemplo";
    t.api->Inicializar();
    const auto c = t.chamadas("Configura");
    ASSERT_EQ(c.size(), 1u);
    // The token must reach the library in the parameters, together with the TLS communication
    // type, yet never appear in the log.
    EXPECT_NE(c[0].find("TokenRegistro=1234-5678-9012-3456;TipoComunicacaoExterna=TLSGWP"), std::string::npos);
    EXPECT_EQ(LerArquivo(t.log).find("1234-5678-9012-3456"), std::string::npos);
}

// The production gateway's host is a setting of Pdv.ini [TEF]: a terminal
// pointed at it runs in production, and an empty server address takes it.
TEST(CliSiTefComponente, EnderecoDeProducaoDoArquivoDeConfiguracao)
{
    // The server address and the environment decide together. Pointing at the production host
    // means production even when homologation is chosen, and production with an empty server takes
    // the host from the file.
    struct Caso {
        const char* nome;
        const char* servidor;
        TKitTEFAPIAmbiente ambiente;
        bool producao;
    } casos[] = {
        {"servidor é o de produção", "gw.producao", TKitTEFAPIAmbiente::ambHomologacao, true},
        {"produção sem servidor", "", TKitTEFAPIAmbiente::ambProducao, true},
        {"homologação em outro servidor", "gw.testes", TKitTEFAPIAmbiente::ambHomologacao, false},
    };
    for (const auto& c : casos) {
        Terminal t("");
        const std::string ini = t.tmp.path().toStdString() + "/Pdv.ini";
        std::ofstream(ini) << "[TEF]\nEnderecoIPProducao=gw.producao\n";
        auto& cli = static_cast<TKitTEFAPIClassCliSiTef&>(t.api->TEF());
        // The path is set before Inicializar, after which EnderecoIPProducao holds the file's
        // value.
        cli.ArquivoIni = ini;
        t.api->DadosTerminal.CodEmpresa = "LOJA0001";
        t.api->DadosTerminal.CodTerminal = "PDV00001";
        t.api->DadosTerminal.EnderecoServidor = c.servidor;
        t.api->DadosTerminal.Ambiente = c.ambiente;
        t.api->Inicializar();
        EXPECT_EQ(cli.EnderecoIPProducao, "gw.producao") << c.nome;
        const auto conf = t.chamadas("Configura");
        ASSERT_EQ(conf.size(), 1u) << c.nome;
        EXPECT_NE(conf[0].find(c.producao ? "gw.producao" : "gw.testes"), std::string::npos) << c.nome << ": " << conf[0];
        // Two truth values are compared: the log line about adjusting store and terminal for
        // homologation must be absent in production and present otherwise.
        EXPECT_EQ(LerArquivo(t.log).find("Ajustando Loja e Terminal para ambiente de homologacao") == std::string::npos,
                  c.producao)
            << c.nome;
    }
}

TEST(CliSiTefComponente, DadoDoPinPad)
{
    // The library asks for the type of data and the time limit, and the component answers both
    // itself. CPF is sent as 7 and 30000 milliseconds as 30 seconds. The empty perguntas below
    // confirms that the operator was asked nothing.
    Terminal t("funcao 789\ncmd 30 2967 1 2 TIPO\ncmd 30 2970 1 3 TEMPO\ncmd 0 2971 0 0 12345678909\nfim 0\n");
    t.api->Inicializar();
    EXPECT_EQ(t.api->ObterDadoPinPad(TKitTEFAPIDadoPinPad::dpCPF, 30000), "12345678909");
    const auto c = t.chamadas("Continua");
    EXPECT_EQ(c[1], "Continua [7] 0");
    EXPECT_EQ(c[2], "Continua [30] 0");
    EXPECT_TRUE(t.perguntas.empty());
    // The card number is not a kind of data that can be requested this way, so the call raises an
    // error.
    EXPECT_THROW(t.api->ObterDadoPinPad(TKitTEFAPIDadoPinPad::dpNumeroCartao), EKitTEFErro);
    t.api->ExibirMensagemPinPad("OLA|MUNDO");
    EXPECT_EQ(t.chamadas("Mensagem"), std::vector<std::string>{"Mensagem OLA             MUNDO           "});
    EXPECT_EQ(t.api->VerificarPresencaPinPad(), 1);
    EXPECT_EQ(t.api->VersaoAPI(), "7.0.117.1");
}

// The library's direct calls: the PIN-pad digit and yes/no, the bar-code
// check and a message straight to the SiTef server.
TEST(CliSiTefComponente, ChamadasDiretasDaBiblioteca)
{
    Terminal t("digito 0 4321\nsimnao 0\ncodigobarras 0 2\ndireto 9 5 RESPOSTA OK\n");
    t.api->Inicializar();
    auto& b = static_cast<TKitTEFAPIClassCliSiTef&>(t.api->TEF()).TEFCliSiTefAPI();
    EXPECT_EQ(b.LeDigitoPinPad("DIGITE"), "4321");
    EXPECT_EQ(t.chamadas("LeDigito"), std::vector<std::string>{"LeDigito DIGITE"});
    EXPECT_EQ(b.LeSimNaoPinPad("CONFIRMA?"), 0);
    EXPECT_EQ(t.chamadas("LeSimNao"), std::vector<std::string>{"LeSimNao CONFIRMA?"});
    // The type goes in and comes out through the same variable: the recorded call shows the 1 that
    // was sent, and the script's 2 replaces it.
    int16_t tipo = 1;
    EXPECT_EQ(b.ValidaCampoCodigoEmBarras("836200000005", tipo), 0);
    EXPECT_EQ(tipo, 2);
    EXPECT_EQ(t.chamadas("CodigoBarras"), std::vector<std::string>{"CodigoBarras 836200000005 1"});
    // The old text proves that the buffer is replaced and not appended to.
    std::string rx = "velho";
    int16_t codigo = 0;
    // A positive result is the number of bytes received. Nine bytes of "RESPOSTA OK" are
    // "RESPOSTA" and a blank, and the blank is then trimmed.
    EXPECT_EQ(b.EnviaRecebeSiTefDireto(3, 240, 0, "DADOS", rx, codigo, 30, "C1", true, "OP"), 9);
    // The first 9 bytes the library counted, trailing blank removed.
    EXPECT_EQ(rx, "RESPOSTA");
    EXPECT_EQ(codigo, 5);
    // Date "YYYYMMDD" and time "HHNNSS" of the moment; 20001 bytes to receive.
    EXPECT_EQ(t.chamadas("Direto"), std::vector<std::string>{"Direto 3 240 0 [DADOS] 6 20001 30 C1 8 6 OP 1"});
    // Nothing of the exchange in the log.
    EXPECT_EQ(LerArquivo(t.log).find("RESPOSTA"), std::string::npos);
}

TEST(CliSiTefComponente, ChamadasDiretasRecusadas)
{
    // Both calls fail while the library still delivers data. The digits are dropped because the
    // status is 5, not 0. The direct exchange returns its negative result and empties the old text
    // in rx, but still passes on the response code 7.
    Terminal t("digito 5 99\ndireto -3 7 LIXO\n");
    t.api->Inicializar();
    auto& b = static_cast<TKitTEFAPIClassCliSiTef&>(t.api->TEF()).TEFCliSiTefAPI();
    EXPECT_EQ(b.LeDigitoPinPad("DIGITE"), "");
    std::string rx = "velho";
    int16_t codigo = 0;
    EXPECT_EQ(b.EnviaRecebeSiTefDireto(3, 240, 0, "X", rx, codigo, 30, "C1", false, "OP"), -3);
    EXPECT_EQ(rx, "");
    EXPECT_EQ(codigo, 7);
}

}  // namespace
