// The PayKit adapter and its binding over the stand-in "DPOSDRV.dll" built
// by the tests, in a temporary PayKit installation (Bin, Cupons, Interno):
// amounts, option lists and answer copies as tables, "dposlocal.ini", and
// scripted transactions through the TEF API component with the stand-in
// calling back the registered callbacks.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>

#include "support/Arquivos.h"
#include "platform/kit/KitIni.h"
#include "platform/kit/KitStr.h"
#include "tef/adapters/paykit/KitTEFAPIPayKit.h"

using namespace pdv::tef;

namespace {

// Driver files are in Windows-1252 while the expected texts in the tests are UTF-8, so the content
// is converted once here and can then be compared directly.
std::string Ler(const std::string& arq) { return pdv::Windows1252ToUtf8(pdv::testes::LerArquivo(arq)); }

// Turns a thrown std::exception into its text, so a test can compare the exact message. When f
// returns normally the result is "(nenhum erro)", which makes a comparison fail with a readable
// value instead of passing unnoticed.
std::string Erro(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nenhum erro)";
}

// One checkout with its own installation folder, the API under test and an operator who answers
// from queues. The callbacks capture this, so the object must stay where it was built. Members are
// destroyed in reverse order, so api goes before the temporary folder it works in.
struct Terminal {
    QTemporaryDir tmp;
    TKitTEFAPI api;
    std::vector<std::string> mensagens, menus, campos;
    // Zero-based menu indexes, one consumed by each menu. A menu that finds the queue empty fails
    // the test.
    std::deque<int32_t> escolhas;
    std::deque<std::string> respostas;  // "<cancela>" cancels

    std::string raiz() const { return tmp.path().toStdString() + "/"; }
    std::string base() const { return raiz() + "PayKit/"; }
    std::string bin() const { return base() + "Bin/"; }
    std::string diario() const { return raiz() + "diario.txt"; }
    // The driver speaks the system's 8-bit code page.
    void Roteiro(const std::string& t) const
    {
        // Truncation makes each call replace the previous script. The temporary stream closes at
        // the end of the statement, so the text is on disk before the next driver call.
        std::ofstream(raiz() + "roteiro.txt", std::ios::trunc) << pdv::Utf8ToWindows1252(t);
    }
    // Reads the journal from disk on every call, so a check sees what has been written up to that
    // moment.
    std::vector<std::string> Diario() const
    {
        std::vector<std::string> l;
        std::istringstream in(Ler(diario()));
        for (std::string s; std::getline(in, s);) l.push_back(s);
        return l;
    }
    // Compares whole lines, so an expected call must match down to its padding and closing
    // parenthesis.
    int Conta(const std::string& c) const
    {
        int n = 0;
        for (const auto& l : Diario()) n += l == c;
        return n;
    }
    bool NoDiario(const std::string& c) const { return Conta(c) > 0; }
    // Empties the journal so that later checks cannot be satisfied by calls made earlier, for
    // instance during initialization.
    void LimparDiario() const { std::ofstream(diario(), std::ios::trunc); }

    // Prepares files and settings but does not call Inicializar, so a test can still alter the
    // installation, the script or the data before the driver is loaded.
    explicit Terminal(const char* biblioteca = PDV_PAYKIT_STANDIN)
    {
        for (const char* p : {"Bin", "Cupons", "Interno"}) QDir().mkpath(QString::fromStdString(base() + p));
        QFile::copy(QString::fromUtf8(biblioteca), QString::fromStdString(bin() + "DPOSDRV.dll"));
        ::setenv("PDV_PAYKIT_ROTEIRO", (raiz() + "roteiro.txt").c_str(), 1);
        ::setenv("PDV_PAYKIT_DIARIO", diario().c_str(), 1);
        // An empty script exists from the start. The two environment variables above hold for the
        // whole process and are overwritten by the next Terminal, so only one should be alive at a
        // time.
        Roteiro("");
        api.ArqLOG = raiz() + "tef.log";
        // Selects the PayKit adapter. The static_cast of api.TEF() to TKitTEFAPIClassPayKit in the
        // installation test depends on this model.
        api.SetModelo(TKitTEFAPITipo::tefEquals);
        api.SetPathDLL(base());
        api.SetDiretorioTrabalho(raiz() + "tef/");
        // Given with punctuation on purpose: the driver must receive the 14 digits alone.
        api.DadosEstabelecimento.CNPJ = "12.345.678/0001-95";
        api.DadosAutomacao.SetNomeAplicacao("PDV TESTE");
        api.DadosAutomacao.SetVersaoAplicacao("1.0");
        // The codes are given unpadded. The driver receives them with four digits, as 0001, 0002
        // and 0007.
        api.DadosTerminal.CodEmpresa = "1";
        api.DadosTerminal.CodFilial = "2";
        api.DadosTerminal.CodTerminal = "7";
        api.DadosTerminal.EnderecoServidor = "10.0.0.9:5555";
        api.QuandoFinalizarOperacao = [](TKitTEFResp&) {};
        // Recorded as screen|text|milliseconds, for example "2|INSIRA O CARTAO|-1".
        api.QuandoExibirMensagem = [this](const std::string& m, TKitTEFAPITela t, int32_t ms) {
            mensagens.push_back(std::to_string(int(t)) + "|" + m + "|" + std::to_string(ms));
        };
        // The index comes in as the preset and goes out as the choice, so the preset has to be
        // recorded before it is overwritten.
        api.QuandoPerguntarMenu = [this](const std::string& t, const std::vector<std::string>& o, int32_t& i) {
            std::string s = t;
            for (const auto& x : o) s += "|" + x;
            menus.push_back(s + "|preset " + std::to_string(i));
            // The assertion leaves only this lambda: the test is marked as failed and goes on with
            // the preset as the answer.
            ASSERT_FALSE(escolhas.empty()) << s;
            i = escolhas.front();
            escolhas.pop_front();
        };
        api.QuandoPerguntarCampo = [this](const TKitTEFAPIDefinicaoCampo& d, std::string& r, bool&, bool& c) {
            // Title, mask and hidden flag, so an unmasked field with hidden typing gives "CODIGO
            // DE SEGURANCA||1".
            campos.push_back(d.TituloPergunta + "|" + d.MascaraDeCaptura + "|" + std::to_string(d.OcultarDadosDigitados));
            ASSERT_FALSE(respostas.empty()) << d.TituloPergunta;
            // Cancelling sets the flag and leaves the answer untouched; any other text is handed
            // over as typed.
            if (respostas.front() == "<cancela>") c = true;
            else r = respostas.front();
            respostas.pop_front();
        };
        api.QuandoExibirQRCode = [this](const std::string& q) { mensagens.push_back("QR|" + q); };
    }
    // The binding is one shared instance that outlives each Terminal. It is shut down here, while
    // the folder and callbacks still exist, so the next Terminal can start with its own copy of
    // the library.
    ~Terminal() { TKitTEFPayKitAPIInstancia().DesInicializar(); }
};

// Kept on one line because the script is read line by line and this goes after "json=". The amount
// is in cents, so "1000" is the sale of 10.00, and coupon 42 is the document number used in the
// payments.
const char* kJson =
    R"({"LogTransacao":{"NumeroControle":"000123","CodigoResposta":"00","NumeroCartao":"4111111111111111",)"
    R"("VencimentoCartao":"0931","NomePortador":"FULANO","TipoRegistro":"CCR","Hora":"153045","Data":"15022024",)"
    R"("TipoOperacao":"FA","NumeroParcelas":"3","ValorFinal":"1000","NumeroAutorizacaoRede":"AUT55",)"
    R"("NumeroCupom":"42","CodigoBandeira":"00001"}})";

TEST(PayKitBinding, ValoresOpcoesECopias)
{
    // Raw units are ten-thousandths, and the driver takes cents in twelve digits. Halves go to the
    // even cent: 1250 is 12.5 cents and gives 12, 1350 is 13.5 and gives 14. A raw value of 1
    // rounds to zero.
    const struct { pdv::Currency v; const char* t; } valores[] = {
        {pdv::Currency::fromRaw(1250), "000000000012"}, {pdv::Currency::fromRaw(1350), "000000000014"},
        {pdv::Currency(10), "000000001000"}, {pdv::Currency::fromRaw(1), "000000000000"}};
    for (auto c : valores) EXPECT_EQ(ValorPayKit(c.v), c.t) << c.v.toString(4);

    // Each braced entry holds a number and a text, with '#' between entries. A text that already
    // starts with its number is not numbered again, so "2 Débito" stays as it is.
    EXPECT_EQ(OpcoesPayKit("{1,\"Crédito\"}"), (std::vector<std::string>{"1-Crédito"}));
    EXPECT_EQ(OpcoesPayKit("{1,\"Crédito\"}#{2,\"2 Débito\"}#{\"Voucher\"}"),
              (std::vector<std::string>{"1-Crédito", "2 Débito", "2-Voucher"}));

    char buf[300];
    // The limit counts characters without the terminator: five fit in 5, six are refused rather
    // than cut. A limit of 0 means none was given, and then only the buffer size of 255 characters
    // plus terminator applies.
    const struct { const char* resposta; int32_t max; bool ok; } copias[] = {
        {"12345", 5, true}, {"123456", 5, false}, {"", 0, true}, {"", 5, true}};
    for (auto c : copias) {
        // Filling with 'X' leaves no zero byte behind, so the end of the string must come from the
        // copy itself, also for an empty answer.
        std::memset(buf, 'X', sizeof buf);
        EXPECT_EQ(CopiarRespostaPayKit(buf, c.resposta, c.max), c.ok) << c.resposta;
        if (c.ok) {
            EXPECT_STREQ(buf, c.resposta);
        }
    }
    EXPECT_TRUE(CopiarRespostaPayKit(buf, std::string(255, '9'), 0));
    EXPECT_FALSE(CopiarRespostaPayKit(buf, std::string(256, '9'), 0));  // the driver's buffer ends there

    // Surrounding spaces are dropped before the digits fill the mask. An answer too short to reach
    // the separator is returned without it.
    EXPECT_EQ(AplicarMascaraPayKit("@@/@@", " 1230 "), "12/30");
    EXPECT_EQ(AplicarMascaraPayKit("@@/@@", "1"), "1");
    // The card number keeps its first six and last four digits, while the expiry disappears
    // altogether. On receipts only the card number changes; the amount beside it stays.
    const std::string mascarado = MascararLogPayKit(kJson);
    EXPECT_EQ(mascarado.find("4111111111111111"), std::string::npos);
    EXPECT_NE(mascarado.find("411111******1111"), std::string::npos);
    EXPECT_EQ(mascarado.find("0931"), std::string::npos);
    EXPECT_EQ(MascararComprovantePayKit("CARTAO 5555444433332222 VALOR 1000"), "CARTAO 555544******2222 VALOR 1000");
}

TEST(PayKitInstalacao, IniECarga)
{
    {
        Terminal t;
        t.api.Inicializar();
        pdv::TKitIniArquivo ini;
        ASSERT_TRUE(ini.Carregar(t.bin() + "dposlocal.ini"));
        // The base folder is written without a trailing slash, unlike the path returned by bin().
        EXPECT_EQ(ini.Ler("CONFIG", "DIRETORIOBASE"), t.base() + "Bin");
        EXPECT_EQ(ini.Ler("CONFIG", "QTDIRETORIOBASE"), t.bin() + "QtApplication");
        EXPECT_EQ(ini.Ler("CONFIG", "NIVELDEBUG"), "10");
        EXPECT_EQ(ini.Ler("DIRETORIOS", "CUPONS"), t.base() + "Cupons");
        EXPECT_EQ(ini.Ler("DIRETORIOS", "INTERNO"), t.base() + "Interno");
        EXPECT_EQ(ini.Ler("PIN", "ProcurarPinpad"), "1");
        EXPECT_EQ(ini.Ler("DIVERSOS", "OtimizacaoMensagemTela"), "0");
        EXPECT_TRUE(t.NoDiario("ConfiguraCNPJEstabelecimento(12345678000195)"));
        EXPECT_TRUE(t.NoDiario("ConfiguraEmpresaLojaPDV(0001, 0002, 0007)"));
        EXPECT_TRUE(t.NoDiario("ConfiguraComunicacaoDTEF(10.0.0.9:5555:1)"));
        // Name and version are each filled with spaces to 20 characters.
        EXPECT_TRUE(t.NoDiario("IdentificacaoAutomacaoComercial(PDV TESTE           , 1.0                 , 256)"));
        // No built-in certificate host: nothing is fetched without the setting.
        for (const auto& l : t.Diario()) EXPECT_NE(l.rfind("BuscaCertificado", 0), 0u) << l;
    }
    {
        // The certificate service's address is Pdv.ini's [TEF] URLCertificado.
        Terminal t;
        const std::string ini = t.raiz() + "Pdv.ini";
        std::ofstream(ini) << "[TEF]\nURLCertificado=https://certificados.exemplo/dpos\n";
        // The setting must be in place before Inicializar, because the certificate is fetched
        // during initialization.
        static_cast<TKitTEFAPIClassPayKit&>(t.api.TEF()).ArquivoIni = ini;
        t.api.Inicializar();
        EXPECT_EQ(TKitTEFPayKitAPIInstancia().URLCertificado(), "https://certificados.exemplo/dpos");
        EXPECT_EQ(t.Conta("BuscaCertificado(https://certificados.exemplo/dpos, " + t.base() + "Bin)"), 1);
        // The Terminal destructor calls this again at the end of the block, so shutting down twice
        // has to be harmless.
        TKitTEFPayKitAPIInstancia().DesInicializar();
        TKitTEFPayKitAPIInstancia().SetURLCertificado("");  // the binding outlives the terminal
    }
    {
        // An existing file keeps its keys; the port is written when given.
        Terminal t;
        // Written before Inicializar, so the adapter meets an existing configuration: PORTA
        // changes from 3 to COM5, while the other keys, including the unknown section, survive.
        std::ofstream(t.bin() + "dposlocal.ini") << "[PIN]\r\nPORTA=3\r\nAtivo=0\r\n[OUTRA]\r\nX=1\r\n";
        t.api.DadosTerminal.PortaPinPad = "COM5";
        t.api.Inicializar();
        pdv::TKitIniArquivo ini;
        ini.Carregar(t.bin() + "dposlocal.ini");
        EXPECT_EQ(ini.Ler("PIN", "PORTA"), "COM5");
        EXPECT_EQ(ini.Ler("PIN", "Ativo"), "0");
        EXPECT_EQ(ini.Ler("OUTRA", "X"), "1");
        // Defaults are written only when the file is created; an existing one does not gain the
        // keys it lacks.
        EXPECT_FALSE(ini.ExisteChave("CONFIG", "NIVELDEBUG"));
    }
    {
        Terminal t;
        QFile::remove(QString::fromStdString(t.bin() + "DPOSDRV.dll"));
        EXPECT_EQ(Erro([&] { t.api.Inicializar(); }), "Arquivo do PayKit: \"DPOSDRV.dll\", não encontrado em: " + t.bin());
    }
    {
        // This library loads but does not export RegPDVComandos. Initialization must stop with the
        // function's name and leave the API uninitialized.
        Terminal t(PDV_PAYKIT_STANDIN_SEM_COMANDOS);
        EXPECT_EQ(Erro([&] { t.api.Inicializar(); }),
                  "Erro ao carregar a função: RegPDVComandos de: " + t.bin() + "DPOSDRV.dll");
        EXPECT_FALSE(t.api.Inicializado());
    }
    {
        Terminal t;
        // With no company code, company and store both come from the driver, here 0033 and 0044,
        // even though a store code is set. The terminal number is still the configured one.
        t.api.DadosTerminal.CodEmpresa = "";
        t.Roteiro("empresa=0033\nloja=0044\n");
        t.api.Inicializar();
        EXPECT_TRUE(t.NoDiario("ConfiguraEmpresaLojaPDV(0033, 0044, 0007)"));
    }
    {
        Terminal t;
        QDir(QString::fromStdString(t.base() + "Bin")).removeRecursively();
        // Searching backwards from position 0 is a prefix test; the rest of the message is a path
        // that changes with each run.
        EXPECT_EQ(Erro([&] { t.api.Inicializar(); }).rfind("Subdiretório \"Bin\" do PayKit, não encontrado na Pasta:", 0), 0u);
    }
}

TEST(PayKitTransacao, RoteirosDePagamento)
{
    using C = TKitTEFTipoCartao;
    using F = TKitTEFModalidadeFinanciamento;
    // Callbacks the driver makes during the sale, in this order. Three of them ask for typed
    // fields and two open menus, so the queued answers must follow the same sequence.
    const std::string campos =
        "cb=Mensagem|INSIRA O CARTAO\ncb=EntraCartao|NUMERO DO CARTAO\ncb=EntraDataValidade|VALIDADE\n"
        "cb=EntraCodigoSeguranca|CODIGO DE SEGURANCA|4\ncb=SelecionaOpcao|PRODUTO|{1,\"Crédito\"}#{2,\"Débito\"}|5\n"
        "cb=SolicitaConfirmacao|CONFIRMA O VALOR?\ncb=Comandos|001000005QRDAT\ncb=OperacaoCancelada\n";
    const struct {
        const char* nome;
        std::string roteiro;
        TKitTEFTiposCartao cartoes;
        F fin;
        std::deque<std::string> respostas;
        bool aprovado;
        // The expected driver call: amount in cents, coupon in six digits, then the kind of sale
        // and the instalments. Three instalments by the card administrator give "FA " and 03; with
        // no card type or financing the call is credit with "AV " and 01.
        const char* chamada;
        const char* texto;  // the operator's text of a refusal ("" not checked)
    } casos[] = {
        {"credito parcelado pela administradora", campos + "nc=000123\njson=" + kJson + "\n", {C::teftcCredito},
         F::tefmfParceladoEmissor, {"4111111111111111", "0931", "8642"}, true,
         "TransacaoCartaoCreditoCompleta(000000001000, 000042, FA , 03, 000000000000, 000000000000, N, 148)", ""},
        {"debito pre-datado", "nc=000124\njson=" + std::string(kJson) + "\n", {C::teftcDebito}, F::tefmfPredatado, {},
         false, "TransacaoCartaoDebitoCompleta(000000001000, 000042, PD , 01, 01, 00000000, 000000000000, 000000000000, N, 148)",
         ""},
        {"negado", "ret=5\n", {}, F::tefmfNaoDefinido, {}, false,
         "TransacaoCartaoCreditoCompleta(000000001000, 000042, AV , 01, 000000000000, 000000000000, N, 148)",
         "Erro retornado: 5"},
        {"negado com o motivo na tela", "cb=DisplayErro|CARTAO BLOQUEADO\nret=5\n", {}, F::tefmfNaoDefinido, {}, false,
         "TransacaoCartaoCreditoCompleta(000000001000, 000042, AV , 01, 000000000000, 000000000000, N, 148)",
         "CARTAO BLOQUEADO"},
        {"cancelado pelo operador", campos, {C::teftcCredito}, F::tefmfAVista, {"<cancela>"}, false,
         "cb EntraCartao->-1|", ""},
    };
    for (const auto& c : casos) {
        Terminal t;
        t.Roteiro(c.roteiro);
        // The name joins the control number and the terminal number. The text holds a full card
        // number so that the masking of stored receipts is tested as well.
        std::ofstream(t.base() + "Cupons/000123.007") << "LOJA TESTE\r\nCARTAO 4111111111111111\r\nR$ 10,00\r\n";
        t.respostas = c.respostas;
        // Index 1 picks the second product and index 0 answers SIM to the confirmation.
        t.escolhas = {1, 0};
        t.api.Inicializar();
        t.LimparDiario();
        const bool ok = t.api.EfetuarPagamento("42", pdv::Currency(10), TKitTEFModalidadePagamento::tefmpNaoDefinido,
                                               c.cartoes, c.fin, c.fin == F::tefmfParceladoEmissor ? 3 : 0);
        EXPECT_TRUE(t.NoDiario(c.chamada)) << c.nome;
        TKitTEFResp& r = t.api.UltimaRespostaTEF();
        // Handled apart because the call returns true while the response is not successful, which
        // the shared comparisons with a single expected value cannot express.
        if (std::string(c.nome) == "debito pre-datado") {
            // The driver's log names another control number: ignored, nothing to confirm.
            EXPECT_TRUE(ok);
            EXPECT_FALSE(r.Sucesso);
            EXPECT_EQ(t.Conta("ConfirmaCartao(000124)"), 0);
            continue;
        }
        EXPECT_EQ(ok, c.aprovado) << c.nome;
        EXPECT_EQ(r.Sucesso, c.aprovado) << c.nome;
        if (c.texto[0]) {
            EXPECT_EQ(r.TextoEspecialOperador, c.texto) << c.nome;
        }
        if (!c.aprovado) continue;
        EXPECT_EQ(t.Conta("ConfirmaCartao(000123)"), 1);
        EXPECT_TRUE(t.NoDiario("DefineParametroTransacao(1029, Kit, 3)"));
        // The journal shows what each callback returned and the answer it gave: 0 continues, and
        // -1 in the cancelled case stops the operation.
        EXPECT_TRUE(t.NoDiario("cb EntraCartao->0|4111111111111111"));
        EXPECT_TRUE(t.NoDiario("cb EntraDataValidade->0|0931"));
        // The driver gets the option's own number, not the menu index: index 1 is answered as 2.
        EXPECT_TRUE(t.NoDiario("cb SelecionaOpcao->0|2"));
        EXPECT_TRUE(t.NoDiario("cb SolicitaConfirmacao->0|"));
        EXPECT_TRUE(t.NoDiario("cb OperacaoCancelada->0"));
        EXPECT_EQ(t.menus[0], "PRODUTO|1-Crédito|2-Débito|preset 1");
        EXPECT_EQ(t.menus[1], "CONFIRMA O VALOR?|1-SIM|2-NAO|preset 0");
        // The mask serves only the operator's screen; the driver receives 0931 without the slash.
        EXPECT_EQ(t.campos[1], "VALIDADE|@@/@@|0");
        EXPECT_EQ(t.campos[2], "CODIGO DE SEGURANCA||1");
        EXPECT_NE(std::find(t.mensagens.begin(), t.mensagens.end(), "QR|QRDAT"), t.mensagens.end());
        EXPECT_NE(std::find(t.mensagens.begin(), t.mensagens.end(), "2|INSIRA O CARTAO|-1"), t.mensagens.end());
        EXPECT_EQ(r.Finalizacao, "000123");
        // The NSU comes from the network authorization, while the control number goes to
        // Finalizacao.
        EXPECT_EQ(r.NSU, "AUT55");
        EXPECT_EQ(r.ValorTotal, pdv::Currency(10));
        EXPECT_EQ(r.QtdParcelas, 3);
        EXPECT_EQ(r.ParceladoPor, TKitTEFRespParceladoPor::parcADM);
        EXPECT_EQ(r.TipoOperacao, TKitTEFRespTipoOperacao::opParcelado);
        EXPECT_TRUE(r.Credito);
        EXPECT_EQ(r.BIN, "411111");
        EXPECT_EQ(r.ImagemComprovante1aVia.front(), "LOJA TESTE");
        // Neither the log nor the kept files hold the card number, expiry or security code.
        std::string tudo = Ler(t.raiz() + "tef.log");
        for (const auto& f : QDir(QString::fromStdString(t.raiz() + "tef/")).entryList({"Kit_*"}, QDir::Files))
            tudo += Ler(t.raiz() + "tef/" + f.toStdString());
        EXPECT_EQ(tudo.find("4111111111111111"), std::string::npos);
        EXPECT_EQ(tudo.find("0931"), std::string::npos);
        EXPECT_EQ(tudo.find("8642"), std::string::npos);
        // Finding the masked number proves that the collected text does hold card data, so the
        // three absences above are not due to empty files.
        EXPECT_NE(tudo.find("411111******1111"), std::string::npos);
    }
}

TEST(PayKitTransacao, PendenteEDesfazimento)
{
    {
        // The driver announces a pending transaction: undone from inside the
        // callback; the driver's refusal is settled by the status query (86).
        Terminal t;
        t.api.SetTratamentoTransacaoPendente(TKitTEFTratamentoTransacaoPendente::tefpenEstornar);
        // The status answer has 102 characters, and the two at zero-based position 20 carry the
        // state that decides the outcome.
        std::string consulta(102, '0');
        consulta.replace(20, 2, "86");
        // The alert carries the control number to undo. desfaz=7 makes the driver refuse the undo,
        // which leads to the status query, and ret=5 then refuses the sale itself.
        t.Roteiro("cb=MensagemAlerta|Transacao pendente!!! NC: 000099 \ncb=Mensagem|CONTINUANDO\nret=5\ndesfaz=7\n"
                  "consulta=" + consulta + "\n");
        t.api.Inicializar();
        t.LimparDiario();
        EXPECT_FALSE(t.api.EfetuarPagamento("42", pdv::Currency(10), TKitTEFModalidadePagamento::tefmpCartao));
        EXPECT_TRUE(t.NoDiario("DesfazCartao(000099)"));
        // The transaction is identified by today's date as yyyymmdd followed by its control
        // number.
        EXPECT_TRUE(t.NoDiario("ConsultaTransacao(0001, 0002, 0007, " + pdv::FormatDateTimeStrftime(pdv::Today(), "%Y%m%d") + "000099)"));
        // The outer call still reaches the operator after the nested undo.
        EXPECT_NE(std::find(t.mensagens.begin(), t.mensagens.end(), "2|CONTINUANDO|-1"), t.mensagens.end());
        // A status other than 86 is an error.
        consulta.replace(20, 2, "00");
        t.Roteiro("desfaz=7\nconsulta=" + consulta + "\n");
        // Finishing with an error status asks for the undo directly, with no sale around it, so
        // the failure reaches the caller as an exception.
        EXPECT_EQ(Erro([&] { t.api.FinalizarTransacao("", "", "000099", TKitTEFStatusTransacao::tefstsErroDiverso); }),
                  "Erro ao desfazer a Transação");
    }
    {
        // An abandoned sale undoes its approved payment.
        Terminal t;
        // Without automatic confirmation the approved payment stays pending, and that is what the
        // cancellation below must find and undo.
        t.api.ConfirmarTransacaoAutomaticamente = false;
        t.Roteiro(std::string("nc=000123\njson=") + kJson + "\n");
        std::ofstream(t.base() + "Cupons/000123.007") << "LOJA\r\n";
        t.api.Inicializar();
        ASSERT_TRUE(t.api.EfetuarPagamento("42", pdv::Currency(10), TKitTEFModalidadePagamento::tefmpCartao));
        t.LimparDiario();
        t.api.CancelarOuEstornarTransacoesDiretorioTrabalho();
        EXPECT_TRUE(t.NoDiario("DesfazCartao(000123)"));
        EXPECT_EQ(t.Conta("ConfirmaCartao(000123)"), 0);
        // A confirmed one is cancelled by its control number.
        t.LimparDiario();
        // Authorization and amount are passed too, but the driver call takes the control number
        // alone.
        EXPECT_TRUE(t.api.CancelarTransacao("AUT55", "", 0, pdv::Currency(10), "000123"));
        EXPECT_TRUE(t.NoDiario("TransacaoCancelamentoPagamento(000123)"));
    }
}

TEST(PayKitTransacao, Administrativas)
{
    Terminal t;
    t.api.Inicializar();
    std::ofstream(t.base() + "Cupons/ULTIMO.PRN") << "REIMPRESSAO\r\nLOJA\r\n";
    // The choice is the zero-based position in the menu, one less than the number shown. A single
    // Terminal serves all rows, so what one operation leaves behind is seen by the next.
    const struct { int32_t escolha; const char* chamada; } casos[] = {
        {0, "TransacaoReimpressaoCupom()"}, {1, "TransacaoFuncoesAdministrativas(000000000000, 000000, 128)"},
        {2, "TransacaoResumoVendas()"},     {5, "InicializaDPOS()"},
        {3, "FinalizaDPOS()"},              {6, "ForcaAtualizacaoTabelasPinpad()"}};
    for (const auto& c : casos) {
        t.LimparDiario();
        t.escolhas = {c.escolha};
        EXPECT_TRUE(t.api.EfetuarAdministrativa(TKitTEFOperacao::tefopAdministrativo)) << c.chamada;
        EXPECT_TRUE(t.NoDiario(c.chamada)) << c.chamada;
        if (c.escolha == 0) {
            const TKitTEFResp& r = t.api.UltimaRespostaTEF();
            EXPECT_TRUE(r.Sucesso);
            // A reprint brings a receipt but no new transaction, so there is nothing to confirm.
            EXPECT_FALSE(r.Confirmar);
            EXPECT_EQ(r.ImagemComprovante1aVia.front(), "REIMPRESSAO");
        }
    }
    // The preset of -1 means that no entry is selected when the menu opens.
    EXPECT_EQ(t.menus.back(), "Menu Administrativo|1-Reimpressão|2-Administrativo|3-Resumo de Vendas|4-Finalizar Dia|"
                              "5-Versão|6-Teste Comunicação|7-Atualiza Tabelas Pinpad|preset -1");
    // The day's opening is called once a day.
    t.LimparDiario();
    t.escolhas = {5};
    EXPECT_TRUE(t.api.EfetuarAdministrativa(TKitTEFOperacao::tefopAdministrativo));
    EXPECT_FALSE(t.NoDiario("InicializaDPOS()"));
    t.escolhas = {4};
    t.mensagens.clear();
    EXPECT_TRUE(t.api.EfetuarAdministrativa(TKitTEFOperacao::tefopAdministrativo));
    // The version is only shown to the operator, on screen 1 and with time 0.
    EXPECT_EQ(t.mensagens.back(), "1|DPOS 8.0|0");
    // An index of -1 is the operator leaving the menu, reported as false and not as an exception.
    t.escolhas = {-1};
    EXPECT_FALSE(t.api.EfetuarAdministrativa(TKitTEFOperacao::tefopAdministrativo));
}

}  // namespace
