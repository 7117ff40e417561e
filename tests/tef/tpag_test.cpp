// The TPag adapter and its binding over the stand-in "libDM_SDK.dll" built
// by the tests: return codes, payment parameters and the menu walk as
// tables, and scripted transactions through the TEF API component, with the
// stand-in calling back the binding's callbacks.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>

#include "support/Arquivos.h"
#include "tef/adapters/tpag/KitTEFAPITPag.h"

using namespace pdv::tef;

namespace {

using pdv::testes::LerArquivo;

std::string Erro(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nenhum erro)";
}

struct Terminal {
    // Declared first and so destroyed last: the folder holding the library copy, the script and
    // the diary outlives the component that uses them.
    QTemporaryDir tmp;
    TKitTEFAPI api;
    std::vector<std::string> mensagens, menus;
    // Answers for the menus, taken from the front, one per menu shown. A menu that arrives when
    // the queue is empty fails the test and prints its text.
    std::deque<int32_t> escolhas;
    bool abortar = false;

    std::string raiz() const { return tmp.path().toStdString() + "/"; }
    std::string pastaLib() const { return raiz() + "TPag/"; }
    std::string diario() const { return raiz() + "diario.txt"; }
    // Replaces the whole script. The temporary stream closes at the end of the statement, so the
    // text is on disk before the next library call.
    void Roteiro(const std::string& t) const { std::ofstream(raiz() + "roteiro.txt", std::ios::trunc) << t; }
    // Reads the file afresh on each call, so lines logged since the last look are included.
    std::vector<std::string> Diario() const
    {
        std::vector<std::string> l;
        std::istringstream in(LerArquivo(diario()));
        for (std::string s; std::getline(in, s);) l.push_back(s);
        return l;
    }
    // Matches a whole line exactly. It proves that a call happened with these arguments, not how
    // often or in which order.
    bool NoDiario(const std::string& c) const
    {
        for (const auto& l : Diario())
            if (l == c) return true;
        return false;
    }
    void LimparDiario() const { std::ofstream(diario(), std::ios::trunc); }

    explicit Terminal(const char* biblioteca = PDV_TPAG_STANDIN)
    {
        QDir().mkpath(QString::fromStdString(pastaLib()));
        QFile::copy(QString::fromUtf8(biblioteca), QString::fromStdString(pastaLib() + "libDM_SDK.dll"));
        ::setenv("PDV_TPAG_ROTEIRO", (raiz() + "roteiro.txt").c_str(), 1);
        ::setenv("PDV_TPAG_DIARIO", diario().c_str(), 1);
        // The two variables set above belong to the process, so building another Terminal
        // redirects both paths. Only one Terminal should be in use at a time.
        Roteiro("");
        api.ArqLOG = raiz() + "tef.log";
        api.SetModelo(TKitTEFAPITipo::tefTPag);
        api.SetPathDLL(pastaLib());
        api.SetDiretorioTrabalho(raiz() + "tef/");
        api.DadosEstabelecimento.CNPJ = "12.345.678/0001-95";
        api.QuandoFinalizarOperacao = [](TKitTEFResp&) {};
        api.QuandoExibirMensagem = [this](const std::string& m, TKitTEFAPITela, int32_t) { mensagens.push_back(m); };
        api.QuandoPerguntarMenu = [this](const std::string& t, const std::vector<std::string>& o, int32_t& i) {
            // Title and options are joined with "|" so that a test can compare a whole menu as one
            // string.
            std::string s = t;
            for (const auto& x : o) s += "|" + x;
            menus.push_back(s);
            ASSERT_FALSE(escolhas.empty()) << s;
            i = escolhas.front();
            escolhas.pop_front();
        };
        // Field questions are answered by setting the last flag and giving no text. The approved
        // script's request callback is then logged as "request->0".
        api.QuandoPerguntarCampo = [](const TKitTEFAPIDefinicaoCampo&, std::string&, bool&, bool& c) { c = true; };
        api.QuandoEsperarOperacao = [this](TKitTEFAPIOperacaoAPI o, bool& c) {
            EXPECT_EQ(o, TKitTEFAPIOperacaoAPI::opapiPinPad);
            c = abortar;
        };
    }
    // The library's object lives for the process: leave it unloaded.
    ~Terminal() { TPagAPIInstancia().DesInicializar(); }
    bool Pagar(TKitTEFTiposCartao c, TKitTEFModalidadeFinanciamento f, uint8_t parcelas = 0)
    {
        return api.EfetuarPagamento("V1", pdv::Currency(10), TKitTEFModalidadePagamento::tefmpCartao, c, f, parcelas);
    }
};

// The tx lines fill the transaction and the cb lines trigger callbacks during it. The tests find
// nsuResponse again as Finalizacao and as the cancellation key, nsuAcquirer as NSU and brand as
// Rede.
const char* kAprovada =
    "tx.status=0\ntx.nsuResponse=RESP123\ntx.nsuAcquirer=ACQ9\ntx.authAcquirer=AUT7\ntx.brand=VISA\ntx.type=CREDIT\n"
    "tx.pan=411111******1111\ntx.receipt=LOJA TESTE@VISA CREDITO@R$ 10,00\ntx.date=1700000000000\n"
    "cb=process|1|APROXIME OU INSIRA O CARTAO\n"
    "cb=menu|1|2|CREDITO A VISTA|CREDITO PARCELADO\n"
    "cb=abort\n"
    "cb=request|3|CPF|123|X\n"
    "cb=success|TRANSACAO APROVADA\n";

TEST(TPagBinding, CodigosDeRetorno)
{
    TPagAPI& t = TPagAPIInstancia();
    // The expected results fit a code cut to its low 16 bits: 65536 leaves 0, which is success,
    // and -1 leaves 65535, which has no name and is shown as a number. A library message is
    // trimmed and put before the code's name.
    const struct { int32_t codigo; const char* msgErro; const char* esperado; } casos[] = {
        {0, "", "(nenhum erro)"},          {65536, "", "(nenhum erro)"},
        {-1, "", "ReturnCode: 65535"},     {12, "", "TIMEOUT"},
        {12, " SEM RESPOSTA ", "SEM RESPOSTA\r\nTIMEOUT"}, {1023, "", "MIN_INSTALLMENT"},
        {999, "", "ReturnCode: 999"},
    };
    for (const auto& c : casos) {
        // The object is shared, so a message stored for one row would otherwise show up in the
        // next row's error.
        t.LimparDadosDaTransacao();
        if (*c.msgErro) t.GravarDado("msgError", c.msgErro);
        EXPECT_EQ(Erro([&] { t.TratarErroTPag(c.codigo); }), c.esperado) << c.codigo;
    }
    t.LimparDadosDaTransacao();
}

TEST(TPagBinding, ParametrosEMenus)
{
    using C = TKitTEFTipoCartao;
    using F = TKitTEFModalidadeFinanciamento;
    // Currency counts ten-thousandths: raw 100050 is 10.005, or 1000.5 cents, and 1000 is
    // expected. With several card types allowed, credit wins over debit and debit over voucher; an
    // empty set gives 3.
    const struct { pdv::Currency v; TKitTEFTiposCartao c; F f; uint8_t p; int64_t cents; uint32_t tipo, credito; } casos[] = {
        {pdv::Currency::fromRaw(100050), {C::teftcCredito, C::teftcDebito}, F::tefmfAVista, 0, 1000, 1, 0},
        {pdv::Currency(10), {C::teftcDebito, C::teftcVoucher}, F::tefmfNaoDefinido, 0, 1000, 0, 0},
        {pdv::Currency(10), {}, F::tefmfNaoDefinido, 0, 1000, 3, 0},
        {pdv::Currency(10), {C::teftcVoucher}, F::tefmfNaoDefinido, 0, 1000, 2, 0},
        {pdv::Currency(50), {C::teftcCredito}, F::tefmfParceladoEstabelecimento, 4, 5000, 1, 1},
    };
    for (const auto& c : casos) {
        const TPagTransactionParams p = ParametrosPagamentoTPag(c.v, c.c, c.f, c.p);
        EXPECT_EQ(p.amount, c.cents);
        EXPECT_EQ(p.transactionType, c.tipo);
        EXPECT_EQ(p.creditType, c.credito);
        EXPECT_EQ(p.installment, c.p);
        EXPECT_EQ(p.cardType, 3u);
        EXPECT_EQ(p.isTyped, 0);
    }
    // A null in the first slot ends the list at once, although the count promises two items.
    const char* comNulo[] = {nullptr, "A"};
    EXPECT_TRUE(ItensMenuTPag(comNulo, 2).empty());
    const char* tres[] = {"A", "B", "C", nullptr};
    EXPECT_EQ(ItensMenuTPag(tres, 2), (std::vector<std::string>{"A", "B"}));   // the count bounds the walk
    EXPECT_EQ(ItensMenuTPag(tres, 99), (std::vector<std::string>{"A", "B", "C"}));  // and so does the null
    EXPECT_TRUE(ItensMenuTPag(nullptr, 3).empty());
}

TEST(TPagResposta, StatusEComprovantes)
{
    // Status 2 succeeds only with a receipt, while 0 and 7 succeed without one and 1 and 6 fail
    // even with one. "A@B" splits at "@" into two lines, and a heading makes three. A reprint gets
    // neither a heading nor a second copy.
    const struct { const char* status; const char* recibo; bool sucesso; size_t vias2; } casos[] = {
        {"0", "", true, 0},          {"7", "", true, 0},          {"2", "", false, 0},
        {"2", "A@B", true, 3},       {"6", "A@B", false, 3},      {"1", "A@B", false, 3},
        {"0", "REIMPRESSAO@X", true, 0},
    };
    for (const auto& c : casos) {
        TKitTEFRespTPag r;
        r.SetStrings({{"transactionStatus", c.status}, {"transactionReceipt", c.recibo}, {"amount", "1234"},
                      {"msgError", "ERRO"}, {"msgSuccess", "OK"}, {"date", "20240215153045"}});
        EXPECT_EQ(r.Sucesso, c.sucesso) << c.status << " " << c.recibo;
        EXPECT_EQ(r.ImagemComprovante2aVia.size(), c.vias2) << c.status << " " << c.recibo;
        // The amount arrives in cents: "1234" is 12.34, or 123400 in raw units.
        EXPECT_EQ(r.ValorTotal, pdv::Currency::fromRaw(123400));
        EXPECT_EQ(r.TextoEspecialOperador, "OK");  // msgSuccess comes after msgError
        if (std::string(c.recibo) == "A@B") {
            EXPECT_EQ(r.ImagemComprovante1aVia, (std::vector<std::string>{"VIA CLIENTE", "A", "B"}));
        }
        if (std::string(c.recibo).rfind("REIMPRESSAO", 0) == 0) {
            EXPECT_EQ(r.ImagemComprovante1aVia, (std::vector<std::string>{"REIMPRESSAO", "X"}));
        }
    }
}

TEST(TPagCarga, BibliotecaOuFuncaoAusente)
{
    {
        // Each case has its own block, so the shared library object is shut down before the next
        // Terminal starts it.
        Terminal t;
        QFile::remove(QString::fromStdString(t.pastaLib() + "libDM_SDK.dll"));
        EXPECT_EQ(Erro([&] { t.api.Inicializar(); }),
                  "Erro ao carregar a função: configuration de: " + t.pastaLib() + "libDM_SDK.dll");
        EXPECT_FALSE(t.api.Inicializado());
    }
    {
        Terminal t(PDV_TPAG_STANDIN_SEM_RESET);
        EXPECT_EQ(Erro([&] { t.api.Inicializar(); }),
                  "Erro ao carregar a função: resetTerminal de: " + t.pastaLib() + "libDM_SDK.dll");
    }
    {
        Terminal t;
        t.api.DadosEstabelecimento.CNPJ = "";
        EXPECT_EQ(Erro([&] { t.api.Inicializar(); }), "CNPJEmpresa não informado");
    }
    {
        Terminal t;
        // The library loads here, but its initialization returns 1014, and the start reports that
        // code by name.
        t.Roteiro("init=1014\n");
        EXPECT_EQ(Erro([&] { t.api.Inicializar(); }), "LOGON_NOT_PERFORMED");
    }
}

TEST(TPagTransacao, RoteirosDePagamento)
{
    using C = TKitTEFTipoCartao;
    using F = TKitTEFModalidadeFinanciamento;
    const struct {
        const char* nome;
        std::string roteiro;
        bool abortar;
        bool aprovado;
        const char* chamada;
    } casos[] = {
        {"aprovado", kAprovada, false, true, "transaction(1000, 1, 3, 1, 3, 0)"},
        {"negado", "ret=1005\ncb=error|1005|CARTAO RECUSADO\n", false, false, "transaction(1000, 1, 3, 1, 3, 0)"},
        {"abortado pelo operador", std::string(kAprovada), true, false, "abort->1"},
    };
    for (const auto& c : casos) {
        Terminal t;
        t.Roteiro(c.roteiro);
        t.abortar = c.abortar;
        // The approved row uses both answers, one in the payment and one when the sale is undone.
        t.escolhas = {1, 1};  // the payment's menu, and the cancellation's
        t.api.Inicializar();
        // The CNPJ set with punctuation reaches the library as digits only.
        EXPECT_TRUE(t.NoDiario("initialization(12345678000195)")) << c.nome;
        EXPECT_EQ(t.Pagar({C::teftcCredito}, F::tefmfParceladoEmissor, 3), c.aprovado) << c.nome;
        EXPECT_TRUE(t.NoDiario(c.chamada)) << c.nome;
        TKitTEFResp& r = t.api.UltimaRespostaTEF();
        EXPECT_EQ(r.Sucesso, c.aprovado) << c.nome;
        if (c.aprovado) {
            // Options are numbered from 1 on screen, but the answer is a zero-based index: choice
            // 1 is "2 - CREDITO PARCELADO" and is logged as "menu->1".
            EXPECT_EQ(t.menus.front(), "MENU_OPTIONS_PRODUCTS|1 - CREDITO A VISTA|2 - CREDITO PARCELADO");
            EXPECT_TRUE(t.NoDiario("menu->1"));
            EXPECT_TRUE(t.NoDiario("request->0"));
            EXPECT_EQ(t.mensagens.front(), "APROXIME OU INSIRA O CARTAO");
            EXPECT_EQ(r.NSU, "ACQ9");
            EXPECT_EQ(r.Finalizacao, "RESP123");
            EXPECT_EQ(r.Rede, "VISA");
            EXPECT_TRUE(r.Credito);
            EXPECT_EQ(r.ImagemComprovante2aVia.front(), "VIA ESTABELECIMENTO");
            // Final when reported: kept as confirmed, so undoing the sale cancels it.
            ASSERT_EQ(t.api.RespostasTEF().Count(), 1);
            EXPECT_TRUE(t.api.RespostasTEF().Items(0).CNFEnviado());
            // Cleared so that the cancellation found next can only come from undoing the sale.
            t.LimparDiario();
            t.api.CancelarOuEstornarTransacoesDiretorioTrabalho();
            EXPECT_TRUE(t.NoDiario("cancellation(RESP123, 3)")) << c.nome;
            EXPECT_TRUE(t.NoDiario("lastTransactionStore(1)"));
        } else if (std::string(c.nome) == "negado") {
            EXPECT_EQ(r.TextoEspecialOperador, "CARTAO RECUSADO");
            EXPECT_EQ(t.api.RespostasTEF().Count(), 0);
        }
    }
}

TEST(TPagTransacao, CancelamentoEAdministrativas)
{
    Terminal t;
    t.Roteiro(kAprovada);
    t.escolhas = {0};
    t.api.Inicializar();
    ASSERT_TRUE(t.Pagar({TKitTEFTipoCartao::teftcDebito}, TKitTEFModalidadeFinanciamento::tefmfAVista));
    // By NSU: the key comes from the library's stored transactions.
    t.escolhas = {0};
    t.LimparDiario();
    // The caller gives the acquirer's NSU, ACQ9. The adapter lists the stored transactions,
    // cancels by the RESP123 found there and then frees the list.
    ASSERT_TRUE(t.api.CancelarTransacao("ACQ9", "AUT7", 0, pdv::Currency(10)));
    EXPECT_TRUE(t.NoDiario("listTransactionsStore(0, 0, 8, 8)"));
    EXPECT_TRUE(t.NoDiario("cancellation(RESP123, 3)"));
    EXPECT_TRUE(t.NoDiario("freeTransactionPartialList(1)"));
    EXPECT_EQ(Erro([&] { t.api.CancelarTransacao("", "", 0, pdv::Currency(10)); }), "NSU não informado");

    // Choice -1 stands for a menu closed without an answer: the operation returns false and the
    // library receives no call.
    const struct { int32_t escolha; const char* chamada; bool ok; } adm[] = {
        {0, "lastReceipt(1, 0, 1)", true}, {1, "updateTable()", true}, {3, "resetTerminal()", true}, {-1, "", false}};
    for (const auto& a : adm) {
        t.Roteiro("recibo=REIMPRESSAO@LINHA 1\n");
        t.LimparDiario();
        t.escolhas = {a.escolha};
        EXPECT_EQ(t.api.EfetuarAdministrativa(TKitTEFOperacao::tefopAdministrativo), a.ok) << a.escolha;
        if (*a.chamada) {
            EXPECT_TRUE(t.NoDiario(a.chamada)) << a.chamada;
        } else {
            EXPECT_TRUE(t.Diario().empty());
        }
    }
    EXPECT_EQ(t.menus.back(), "Menu Administrativo|Reimpressão|Atualizar Tabelas|Cancelar última Transação|Manutenção (Reset)");
    // After a reset the link is opened again.
    t.Roteiro("");
    t.LimparDiario();
    t.escolhas = {3};
    ASSERT_TRUE(t.api.EfetuarAdministrativa(TKitTEFOperacao::tefopAdministrativo));
    EXPECT_TRUE(t.NoDiario("initialization(12345678000195)"));
    // Only part of the message is compared, so its other wording may change without breaking the
    // test.
    EXPECT_NE(Erro([&] { t.api.EfetuarAdministrativa(TKitTEFOperacao::tefopVersao); }).find("não suportada por: TKitTEFAPIClassTPag"),
              std::string::npos);
}

}  // namespace
