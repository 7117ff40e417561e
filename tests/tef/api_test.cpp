// The TEF API component around the scripted adapter: the life of a payment,
// the pending transactions of an earlier run, settings, errors and the
// PIN-pad operations.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "tef/AdaptadorRoteiro.h"

#include <sys/inotify.h>
#include <unistd.h>

using namespace pdv::tef;
using namespace pdv::tef::teste;
using S = TKitTEFStatusTransacao;

namespace {

// One simulated till: a temporary folder with the response files under tef/ and the log beside it.
// Components made by Novo on the same Terminal share that disk state, so a second Novo stands for
// the next start of the program. guardadas and linhasLog read the disk and not the component,
// which lets a test tell what would survive a kill from what is merely in memory.
struct Terminal {
    QTemporaryDir tmp;
    std::string pasta() const { return tmp.path().toStdString() + "/tef/"; }
    std::string log() const { return tmp.path().toStdString() + "/tef.log"; }

    // A component as a fresh run of the program makes it.
    std::unique_ptr<TKitTEFAPITeste> Novo(bool autoConfirmar = true) const
    {
        auto api = std::make_unique<TKitTEFAPITeste>();
        // The log path is set before the model because SetModelo already writes a line; the tests
        // that compare the whole log expect it first.
        api->ArqLOG = log();
        api->SetModelo(TKitTEFAPITipo::tefTXT);
        api->SetDiretorioTrabalho(pasta());
        // Inicializar is left to the caller: the treatments of pending transactions and the
        // working folder cannot be changed once it has run.
        api->ConfirmarTransacaoAutomaticamente = autoConfirmar;
        return api;
    }
    QStringList arquivos() const { return QDir(QString::fromStdString(pasta())).entryList({"Kit_*"}, QDir::Files, QDir::Name); }
    TKitTEFAPIRespostas guardadas() const
    {
        // The list is built anew from the files at each call, so a result kept in a variable does
        // not follow later writes.
        TKitTEFAPIRespostas s(&CriarRespostaTEF<TRespostaRoteiro>, pasta(), false, false);
        s.CarregarRespostasDoDiretorioTrabalho();
        return s;
    }
    // The messages of the log file, without their time stamps.
    QStringList linhasLog() const
    {
        QFile f(QString::fromStdString(log()));
        // A log that cannot be opened reads as no lines, so a comparison fails instead of the
        // helper stopping the test.
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QByteArray b = f.readAll();
        QStringList out;
        // Captures what follows the stamp: "05/03/24 14:07:09:123 - Inicializar" gives
        // "Inicializar". Leading blanks of the message are kept, since they show the nesting of
        // calls.
        static const QRegularExpression re(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d\\d\\d - (.*)$"));
        for (const QByteArray& l : b.split('\n')) {
            if (l.isEmpty()) continue;
            // Splitting at LF leaves the CR on each line, which is checked here and cut below. A
            // message with line breaks of its own fails the stamp check, so a log holding one has
            // to be compared as raw bytes.
            EXPECT_TRUE(l.endsWith('\r')) << l.toStdString();
            const auto m = re.match(QString::fromLatin1(l.chopped(1)));
            EXPECT_TRUE(m.hasMatch()) << l.toStdString();
            out << m.captured(1);
        }
        return out;
    }
};

// Pays 10,00 by credit card at sight. With nothing queued in the script the first answer is an
// approval with NSU 1 and finalisation F1. The result tells that the operation ran to its end, not
// that it was approved: a refusal also returns true.
bool Pagar(TKitTEFAPI& api, const std::string& venda = "V1")
{
    return api.EfetuarPagamento(venda, pdv::Currency(10), TKitTEFModalidadePagamento::tefmpCartao,
                                {TKitTEFTipoCartao::teftcCredito}, TKitTEFModalidadeFinanciamento::tefmfAVista);
}

// Returns the text of the component's own error. Exceptions of an unrelated type pass through and
// fail the test, and a call that raises nothing gives a marker text, so the comparison fails with
// a readable message.
std::string Erro(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EKitTEFAPIErro& e) {
        return e.what();
    }
    return "(nenhum erro)";
}

TEST(TefApi, PagamentoAprovadoConfirmadoUmaVez)
{
    Terminal t;
    auto api = t.Novo();
    int operacoes = 0, transacoes = 0;
    api->QuandoFinalizarOperacao = [&](TKitTEFResp& r) {
        ++operacoes;
        EXPECT_EQ(r.Header(), "CRT");
    };
    api->QuandoFinalizarTransacao = [&](TKitTEFResp& r, S s) {
        ++transacoes;
        EXPECT_EQ(s, S::tefstsSucessoAutomatico);
        // Durable before the application hears of it.
        EXPECT_TRUE(t.guardadas().Items(0).CNFEnviado());
    };
    api->Inicializar();
    // Confirmed at once: the response reaches the disk already marked as
    // about to be confirmed, then once more with the confirmation: two
    // durable writes of its file, the first one before the acquirer is asked.
    bool marcadaAntes = false;
    // Non-blocking, because contar reads until the queue is empty: a blocking descriptor would
    // hang in the last read.
    const int vigia = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The temporary files are watched too: events alike in a row would be merged.
    ASSERT_GE(::inotify_add_watch(vigia, t.pasta().c_str(), IN_CREATE | IN_MOVED_TO), 0);
    // The -1 stands until the hook has run, so the later check for 1 cannot pass if the
    // confirmation point was never reached.
    int escritas = 0, escritasAntes = -1;
    // Read as they come: equal events left unread would be merged into one.
    const auto contar = [&] {
        alignas(inotify_event) char buf[4096];
        // One read may return several events of different sizes, so the inner loop steps by the
        // header plus the length of the name that follows it.
        for (ssize_t n; (n = ::read(vigia, buf, sizeof buf)) > 0;)
            for (ssize_t i = 0; i < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + i);
                // Only a rename onto the final name counts as a write. The creation of the
                // temporary file is reported too, but with another mask, and is left out.
                if ((e->mask & IN_MOVED_TO) && e->len > 0 && std::string(e->name) == "Kit_000.tef") ++escritas;
                i += ssize_t(sizeof(inotify_event) + e->len);
            }
    };
    // Runs inside Pagar, after the first write and before the confirmation is sent. Reading the
    // folder here shows what a program killed at this point would leave: a file already marked as
    // asked to confirm.
    api->Roteiro().ponto = [&](const std::string& onde) {
        if (onde != "antes_confirmar") return;
        marcadaAntes = t.guardadas().Items(0).ConfirmacaoPedida();
        contar();
        escritasAntes = escritas;
    };
    ASSERT_TRUE(Pagar(*api));
    contar();
    ::close(vigia);
    // The hook reads from vigia, which is closed by now; left in place, it would use a dead
    // descriptor at the next confirmation.
    api->Roteiro().ponto = nullptr;
    EXPECT_TRUE(marcadaAntes);
    EXPECT_EQ(escritasAntes, 1);
    EXPECT_EQ(escritas, 2);
    EXPECT_TRUE(api->UltimaRespostaTEF().TransacaoAprovada());
    EXPECT_EQ(api->UltimaRespostaTEF().Conteudo().LeInformacao(899, 100).AsString(), "CRT");
    // The same transaction answered again is neither stored nor confirmed again.
    api->Roteiro().roteiro.push_back({.nsu = "1", .finalizacao = "F1"});
    ASSERT_TRUE(Pagar(*api));
    // A diary entry reads operation, network, NSU, finalisation and status. Two payments answered
    // with the same NSU and finalisation leave a single CNF, while QuandoFinalizarOperacao still
    // ran for both calls.
    EXPECT_EQ(api->Roteiro().diario, (std::vector<std::string>{"CNF|REDE|1|F1|tefstsSucessoAutomatico"}));
    EXPECT_EQ(operacoes, 2);
    EXPECT_EQ(transacoes, 1);
    EXPECT_EQ(t.arquivos(), QStringList{"Kit_000.tef"});
    auto g = t.guardadas();
    EXPECT_TRUE(g.Items(0).CNFEnviado());
    EXPECT_EQ(g.Items(0).Header(), "CRT");
    EXPECT_EQ(g.Items(0).ValorTotal, pdv::Currency(10));
    // On disk the card number keeps its first six and last four digits, and identification 741 is
    // left out altogether, hence the -1.
    EXPECT_EQ(g.Items(0).Conteudo().LeInformacao(740, 0).AsString(), "411111******1111");
    EXPECT_EQ(g.Items(0).Conteudo().AchaLinha(741, 0), -1);
    // The indentation is part of the expected text: two more blanks for each call made inside
    // another. The second payment has no FinalizarTransacao below it, which shows in the log that
    // the repeated answer was not confirmed again.
    EXPECT_EQ(t.linhasLog().join("\n").toStdString(), QStringList({
                                 "SetModelo( tefTXT )", "Inicializar", "VerificarTransacoesPendentes",
                                 "EfetuarPagamento( V1, 10,00, tefmpCartao, tefmfAVista, [ teftcCredito ] )",
                                 "  FinalizarTransacao( tefstsSucessoAutomatico )",
                                 "    FinalizarTransacao( REDE, 1, F1, tefstsSucessoAutomatico )",
                                 "      QuandoFinalizarTransacao", "  QuandoFinalizarOperacao",
                                 "EfetuarPagamento( V1, 10,00, tefmpCartao, tefmfAVista, [ teftcCredito ] )",
                                 "  QuandoFinalizarOperacao"}).join("\n").toStdString());
}

TEST(TefApi, RecusadoNaoFicaGuardado)
{
    Terminal t;
    auto api = t.Novo();
    int operacoes = 0;
    api->QuandoFinalizarOperacao = [&](TKitTEFResp& r) { ++operacoes; EXPECT_FALSE(r.Sucesso); };
    api->Inicializar();
    api->Roteiro().roteiro.push_back({.aprovada = false, .textoOperador = "TRANSACAO NEGADA"});
    // A refusal is a finished operation, so the call returns true and only TransacaoAprovada tells
    // the outcome.
    EXPECT_TRUE(Pagar(*api));
    EXPECT_FALSE(api->UltimaRespostaTEF().TransacaoAprovada());
    EXPECT_EQ(api->UltimaRespostaTEF().TextoEspecialOperador, "TRANSACAO NEGADA");
    EXPECT_EQ(operacoes, 1);
    // The refused answer stays readable in UltimaRespostaTEF but enters neither the list nor the
    // folder, as there is nothing to confirm or undo later.
    EXPECT_EQ(api->RespostasTEF().Count(), 0);
    EXPECT_TRUE(t.arquivos().isEmpty());
    EXPECT_TRUE(api->Roteiro().diario.empty());
}

TEST(TefApi, IdentificadorDaVenda)
{
    Terminal t;
    auto api = t.Novo();
    api->Inicializar();
    Pagar(*api, "V1");
    Pagar(*api, "V1");
    EXPECT_EQ(api->RespostasTEF().Count(), 2);
    EXPECT_EQ(t.arquivos().size(), 2);
    // A new sale identifier drops the responses of the one before, in memory and on disk, and the
    // file numbers start again: two responses for V1 become one for V2 in Kit_000.tef. The earlier
    // payments were confirmed automatically, so none is still open when it is dropped.
    Pagar(*api, "V2");
    EXPECT_EQ(api->RespostasTEF().Count(), 1);
    EXPECT_EQ(t.arquivos(), QStringList{"Kit_000.tef"});
    EXPECT_EQ(t.guardadas().Items(0).DocumentoVinculado, "V2");
}

TEST(TefApi, ErroDoProvedorAindaEncerraAOperacao)
{
    Terminal t;
    auto api = t.Novo();
    int operacoes = 0;
    api->QuandoFinalizarOperacao = [&](TKitTEFResp&) { ++operacoes; };
    api->Inicializar();
    api->Roteiro().roteiro.push_back({.lancar = true});
    // The provider's error reaches the caller, yet the operation is closed on the way out: the
    // event runs once and the component no longer counts as being in a transaction.
    EXPECT_THROW(Pagar(*api), EKitTEFErro);
    EXPECT_EQ(operacoes, 1);
    EXPECT_FALSE(api->EmTransacao());
}

// What the next start does with a payment approved while automatic
// confirmation was off, after the program was killed.
TEST(TefApi, PendenteDeUmaExecucaoAnterior)
{
    using P = TKitTEFTratamentoTransacaoPendente;
    using I = TKitTEFTratamentoTransacaoInicializacao;
    // inicializacao decides whether the start deals with stored transactions at all, and pendente
    // decides how. The remaining fields are what must be seen after Inicializar.
    struct Caso {
        const char* nome;
        P pendente;
        I inicializacao;
        std::vector<std::string> diario;
        int arquivos;     // response files left
        int perguntas;    // QuandoDetectarTransacaoPendente
    };
    // The same open payment, NSU 1, starts each row. A confirmation made at the start carries
    // tefstsSucessoManual and an undoing tefstsErroEnergia. With tefopiNenhum nothing is sent
    // although pendente says confirm, and tefopiCancelarOuEstornar undoes the payment in spite of
    // the same setting and removes its file.
    const std::vector<Caso> casos = {
        {"confirmar", P::tefpenConfirmar, I::tefopiProcessarPendentes, {"CNF|REDE|1|F1|tefstsSucessoManual"}, 1, 0},
        {"estornar", P::tefpenEstornar, I::tefopiProcessarPendentes, {"EST|REDE|1|F1|tefstsErroEnergia"}, 1, 0},
        {"perguntar", P::tefpenPerguntar, I::tefopiProcessarPendentes, {}, 1, 1},
        {"so carregar", P::tefpenConfirmar, I::tefopiNenhum, {}, 1, 0},
        {"desfazer tudo", P::tefpenConfirmar, I::tefopiCancelarOuEstornar, {"EST|REDE|1|F1|tefstsErroEnergia"}, 0, 0},
    };
    for (const Caso& c : casos) {
        Terminal t;
        {
            auto antes = t.Novo(false);
            antes->Inicializar();
            ASSERT_TRUE(Pagar(*antes));
            // The empty diary proves that the payment is still open, the state which all the rows
            // rely on.
            ASSERT_TRUE(antes->Roteiro().diario.empty());
        }  // the run ends without a word: nothing confirmed
        auto api = t.Novo();
        // Both settings come before Inicializar, which acts on them at once and afterwards refuses
        // a different value.
        api->SetTratamentoTransacaoPendente(c.pendente);
        api->SetTratamentoTransacaoInicializacao(c.inicializacao);
        int perguntas = 0;
        api->QuandoDetectarTransacaoPendente = [&](TKitTEFResp& r, const std::string& msg) {
            ++perguntas;
            EXPECT_EQ(msg, "Transação Pendente.\r\nRede: REDE\r\nNSU: 1");
            EXPECT_EQ(r.NSU, "1");
        };
        api->Inicializar();
        EXPECT_EQ(api->Roteiro().diario, c.diario) << c.nome;
        EXPECT_EQ(t.arquivos().size(), c.arquivos) << c.nome;
        EXPECT_EQ(perguntas, c.perguntas) << c.nome;
        if (c.inicializacao == I::tefopiNenhum) { EXPECT_EQ(api->RespostasTEF().Count(), 1) << c.nome; }
        // Settled once: finishing the sale in this run sends nothing again.
        const size_t n = api->Roteiro().diario.size();
        // Three rows take part in no second round: after the question the payment is still open,
        // because the handler settles nothing; tefopiNenhum only loaded it; and
        // tefopiCancelarOuEstornar left no file for Items(0) to read.
        if (c.pendente != P::tefpenPerguntar && c.inicializacao == I::tefopiProcessarPendentes) {
            api->FinalizarTransacoesPendentes(S::tefstsSucessoAutomatico);
            EXPECT_EQ(api->Roteiro().diario.size(), n) << c.nome;
            // The flag is also set in the estornar row, so on a stored response it means settled,
            // whichever way, and not necessarily confirmed.
            EXPECT_TRUE(t.guardadas().Items(0).CNFEnviado()) << c.nome;
        }
    }
}

TEST(TefApi, PendenteForaDaInicializacao)
{
    Terminal t;
    auto api = t.Novo(false);
    api->SetTratamentoTransacaoPendente(TKitTEFTratamentoTransacaoPendente::tefpenEstornar);
    api->Inicializar();
    Pagar(*api);
    // Called during the run instead of at the start, the same undoing carries tefstsErroDiverso
    // and not tefstsErroEnergia. The explicit EstornarTransacoesPendentes further down finds it
    // settled and sends nothing.
    api->VerificarTransacoesPendentes();
    EXPECT_EQ(api->Roteiro().diario, (std::vector<std::string>{"EST|REDE|1|F1|tefstsErroDiverso"}));
    api->EstornarTransacoesPendentes();
    EXPECT_EQ(api->Roteiro().diario.size(), 1u);
    // The log is in the Windows code page, lines ended by CR LF.
    QFile f(QString::fromStdString(t.log()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray log = f.readAll();
    // The message brings its own CR LF pairs, so one log entry covers three lines and only the
    // first is stamped. The accented letters are single bytes here, E7 and E3, though the program
    // holds its text in UTF-8.
    EXPECT_TRUE(log.contains("ProcessarTransacaoPendente( Transa\xE7\xE3o Pendente.\r\nRede: REDE\r\nNSU: 1 )\r\n"));
    EXPECT_TRUE(log.contains(" - ResolverOperacaoPendente( tefstsErroDiverso )\r\n"));
}

TEST(TefApi, DesfazerConfirmaCancelamentoPendenteAntesDeCancelarPagamento)
{
    Terminal t;
    {
        auto antes = t.Novo();
        antes->Inicializar();
        Pagar(*antes);  // confirmed payment NSU 1
        // From here on approvals stay open, so the folder ends up with one confirmed payment and
        // one cancellation that still awaits its confirmation.
        antes->ConfirmarTransacaoAutomaticamente = false;
        antes->Roteiro().roteiro.push_back({.nsu = "50"});
        ASSERT_TRUE(antes->CancelarTransacao("7", "AUT", 0, pdv::Currency(5), "", "REDE"));  // pending cancellation
        ASSERT_EQ(t.arquivos().size(), 2);
    }
    auto api = t.Novo();
    api->SetTratamentoTransacaoInicializacao(TKitTEFTratamentoTransacaoInicializacao::tefopiCancelarOuEstornar);
    // This answer is queued before Inicializar because the start itself makes the cancellation
    // that consumes it.
    api->Roteiro().roteiro.push_back({.nsu = "60"});
    api->Inicializar();
    // The order matters. The open cancellation, NSU 50, is confirmed first; the payment, NSU 1,
    // was already confirmed and so has to be cancelled by a CNC of its own; the approval of that
    // one, NSU 60, is then confirmed automatically.
    EXPECT_EQ(api->Roteiro().diario, (std::vector<std::string>{"CNF|REDE|50|F50|tefstsSucessoManual", "CNC|REDE|1",
                                                                 "CNF|REDE|60|F60|tefstsSucessoAutomatico"}));
    auto g = t.guardadas();
    // Neither the old payment nor the old cancellation may remain. An empty folder passes as well,
    // since only leftovers of another NSU would be wrong.
    for (int i = 0; i < g.Count(); ++i) EXPECT_EQ(g.Items(i).NSU, "60");
}

TEST(TefApi, CancelamentoRecusadoNaoApagaOPagamento)
{
    Terminal t;
    {
        auto antes = t.Novo();
        antes->Inicializar();
        Pagar(*antes);
    }
    auto api = t.Novo();
    api->SetTratamentoTransacaoInicializacao(TKitTEFTratamentoTransacaoInicializacao::tefopiCancelarOuEstornar);
    // The start tries to cancel the confirmed payment and is refused. The payment is then still
    // valid at the acquirer, so its file must stay; deleting it would lose the only stored record
    // of it.
    api->Roteiro().roteiro.push_back({.aprovada = false});
    api->Inicializar();
    ASSERT_EQ(t.arquivos().size(), 1);
    EXPECT_EQ(t.guardadas().Items(0).Header(), "CRT");
}

TEST(TefApi, CancelamentoLevaCabecalhoCNC)
{
    Terminal t;
    auto api = t.Novo();
    api->Inicializar();
    api->CancelarTransacao("1", "A", 0, pdv::Currency(1), "", "REDE");
    EXPECT_EQ(api->UltimaRespostaTEF().Header(), "CNC");
    EXPECT_EQ(api->UltimaRespostaTEF().Conteudo().LeInformacao(899, 100).AsString(), "CNC");
    api->EfetuarAdministrativa(TKitTEFOperacao::tefopReimpressao, "V1");
    EXPECT_EQ(api->UltimaRespostaTEF().Header(), "ADM");
}

TEST(TefApi, FinalizarTransacaoDesconhecida)
{
    Terminal t;
    auto api = t.Novo();
    int eventos = 0;
    api->QuandoFinalizarTransacao = [&](TKitTEFResp&, S) { ++eventos; };
    api->Inicializar();
    // No stored response matches NSU 999. The request is sent all the same, with the finalisation
    // empty as given, hence the two bars in a row; the event stays silent because there is no
    // response to hand to it.
    api->FinalizarTransacao("REDE", "999", "", S::tefstsSucessoManual);
    EXPECT_EQ(api->Roteiro().diario, (std::vector<std::string>{"CNF|REDE|999||tefstsSucessoManual"}));
    EXPECT_EQ(eventos, 0);
}

TEST(TefApi, Mensagens)
{
    Terminal t;
    struct Caso { const char* nome; std::function<void(TKitTEFAPITeste&)> f; std::string msg; };
    // Each row gets a fresh component from Novo and breaks one condition in it; the text must
    // match to the letter, accents included. The rows that call a setter after Inicializar pass a
    // value different from the current one, since an equal one is accepted.
    const std::vector<Caso> casos = {
        {"sem QuandoFinalizarOperacao", [](TKitTEFAPITeste& a) { a.QuandoFinalizarOperacao = nullptr; a.Inicializar(); },
         "Evento QuandoFinalizarOperacao não foi implementado na sua aplicação"},
        {"perguntar sem evento", [](TKitTEFAPITeste& a) {
             // The missing event is reported at the start even though the folder holds no pending
             // transaction to ask about.
             a.SetTratamentoTransacaoPendente(TKitTEFTratamentoTransacaoPendente::tefpenPerguntar);
             a.Inicializar(); },
         "Evento QuandoDetectarTransacaoPendente não foi implementado na sua aplicação"},
        {"sem QuandoPerguntarMenu", [](TKitTEFAPITeste& a) { a.QuandoPerguntarMenu = nullptr; a.Inicializar(); },
         "Evento QuandoPerguntarMenu não foi implementado na sua aplicação"},
        {"nao inicializado", [](TKitTEFAPITeste& a) { Pagar(a); }, "Componente não está inicializado"},
        {"DiretorioTrabalho", [](TKitTEFAPITeste& a) { a.Inicializar(); a.SetDiretorioTrabalho("/tmp/outro"); },
         "DiretorioTrabalho não pode ser modificado após TEF Inicializado"},
        {"GravarRespostas", [](TKitTEFAPITeste& a) { a.Inicializar(); a.SetGravarRespostas(false); },
         "GravarRespostas não pode ser modificado após TEF Inicializado"},
        {"Limpar", [](TKitTEFAPITeste& a) { a.Inicializar(); a.SetLimparRespostasQuandoNovoIdentificador(false); },
         "LimparRespostasQuandoNovoIdentificador não pode ser modificado após TEF Inicializado"},
        {"Pendente", [](TKitTEFAPITeste& a) { a.Inicializar(); a.SetTratamentoTransacaoPendente(TKitTEFTratamentoTransacaoPendente::tefpenEstornar); },
         "TratamentoTransacaoPendente não pode ser modificado após TEF Inicializado"},
        {"Inicializacao", [](TKitTEFAPITeste& a) { a.Inicializar(); a.SetTratamentoTransacaoInicializacao(TKitTEFTratamentoTransacaoInicializacao::tefopiNenhum); },
         "TratamentoTransacaoInicalizacao não pode ser modificado após TEF Inicializado"},
        {"Modelo", [](TKitTEFAPITeste& a) { a.Inicializar(); a.SetModelo(TKitTEFAPITipo::tefApiElgin); },
         "Modelo não pode ser modificado após TEF Inicializado"},
        {"pasta impossivel", [&](TKitTEFAPITeste& a) {
             // A plain file stands where the folder should be, so the folder cannot be created
             // whatever rights the test runs with. The expected text ends in a slash that the
             // component adds to the path.
             QFile(t.tmp.filePath("arquivo")).open(QIODevice::WriteOnly);
             a.SetDiretorioTrabalho(t.tmp.filePath("arquivo").toStdString());
             a.Inicializar(); },
         "Diretorio " + t.tmp.filePath("arquivo").toStdString() + "/ não existe"},
    };
    for (const Caso& c : casos) {
        auto api = t.Novo();
        EXPECT_EQ(Erro([&] { c.f(*api); }), c.msg) << c.nome;
        // The error is logged with its class name as well as raised, including errors found before
        // Inicializar has finished.
        EXPECT_TRUE(t.linhasLog().contains(QString::fromStdString("EKitTEFAPIErro: " + c.msg))) << c.nome;
    }
    // The same value is always allowed; the missing menu event is raised after the adapter initialised.
    auto api = t.Novo();
    api->QuandoPerguntarMenu = nullptr;
    EXPECT_THROW(api->Inicializar(), EKitTEFAPIErro);
    EXPECT_TRUE(api->Inicializado());
    api->SetTratamentoTransacaoPendente(TKitTEFTratamentoTransacaoPendente::tefpenConfirmar);
    api->SetModelo(TKitTEFAPITipo::tefTXT);
    // A text of blanks only raises nothing; an exception here would fail the test.
    api->DoException("  ");
}

TEST(TefApi, LogTratadoPelaAplicacao)
{
    Terminal t;
    auto api = t.Novo();
    std::vector<std::string> linhas;
    // Setting tratado keeps a line out of the file, but the handler still receives it. The
    // SetModelo line was written inside Novo, before the handler existed, which is why the file
    // has it.
    api->QuandoGravarLog = [&](const std::string& l, bool& tratado) { linhas.push_back(l); tratado = l == "Inicializar"; };
    api->Inicializar();
    EXPECT_EQ(linhas.back(), "VerificarTransacoesPendentes");
    EXPECT_EQ(t.linhasLog().join("\n").toStdString(), "SetModelo( tefTXT )\nVerificarTransacoesPendentes");
}

// The log's name comes from a database row every terminal shares: a link
// planted under that name is not followed to the file it points at.
TEST(TefApi, LogNaoSegueLigacaoSimbolica)
{
    Terminal t;
    const QString alvo = t.tmp.filePath("alheio.txt");
    {
        QFile f(alvo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("original\n");
    }
    // The link has to exist before Novo, because the first log line is written there.
    ASSERT_TRUE(QFile::link(alvo, QString::fromStdString(t.log())));
    auto api = t.Novo();
    api->Inicializar();
    QFile f(alvo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("original\n"));
}

TEST(TefApi, AdaptadoresBase)
{
    // The base component's own adapter implements nothing: no response, no event.
    TKitTEFAPIComum comum;
    int eventos = 0;
    comum.QuandoFinalizarOperacao = [&](TKitTEFResp&) { ++eventos; };
    QTemporaryDir tmp;
    comum.SetDiretorioTrabalho(tmp.path().toStdString());
    comum.Inicializar();
    // Without a response there is nothing to report, so the call returns false and
    // QuandoFinalizarOperacao does not run.
    EXPECT_FALSE(comum.EfetuarPagamento("V", pdv::Currency(1)));
    EXPECT_EQ(eventos, 0);
    EXPECT_EQ(comum.RespostasTEF().Count(), 0);
    EXPECT_EQ(Erro([&] { comum.FinalizarTransacao("R", "1", "", S::tefstsSucessoManual); }),
              "Método: FecharOperacao \r\nnão implementado para o TEF: TKitTEFAPIComumClass");

    // The TEF API's base adapter (no model, or a model past the table).
    TKitTEFAPI api;
    api.QuandoFinalizarOperacao = [&](TKitTEFResp&) { ++eventos; };
    api.QuandoExibirMensagem = [](const std::string&, TKitTEFAPITela, int32_t) {};
    api.QuandoPerguntarMenu = [](const std::string&, const std::vector<std::string>&, int32_t&) {};
    api.QuandoPerguntarCampo = [](const TKitTEFAPIDefinicaoCampo&, std::string&, bool&, bool&) {};
    // The value lies past the table of models, and the component falls back to TKitTEFAPIClass,
    // the class named in the errors below.
    api.SetModelo(static_cast<TKitTEFAPITipo>(12));
    api.SetDiretorioTrabalho(tmp.path().toStdString());
    api.Inicializar();
    EXPECT_EQ(api.ExibicaoQRCode, TKitTEFAPIExibicaoQRCode::qrapiExibirPinPad);
    // Unlike the base component, this one does build a response and raises the event, although the
    // payment returns false. The counter is shared with the first half, which left it at 0.
    EXPECT_FALSE(api.EfetuarPagamento("V", pdv::Currency(1)));
    EXPECT_EQ(eventos, 1);
    EXPECT_EQ(api.UltimaRespostaTEF().TextoEspecialOperador, "TKitTEFAPI.InterpretarDadosDaTransacao não implementado.");
    EXPECT_EQ(Erro([&] { api.ExibirMensagemPinPad("x"); }),
              "Método: ExibirMensagemPinPad \r\nnão implementado para o TEF: TKitTEFAPIClass");
    EXPECT_EQ(Erro([&] { api.VersaoAPI(); }), "Método: VersaoAPI \r\nnão implementado para o TEF: TKitTEFAPIClass");
    uint16_t w = 0, h = 0;
    // The display size has a default of 150 by 150 where the other PIN-pad operations raise an
    // error.
    api.ObterDimensoesVisorPinPad(w, h);
    EXPECT_EQ(w, 150);
    EXPECT_EQ(h, 150);
}

TEST(TefApi, PinPad)
{
    struct Nome { const char* entrada; const char* saida; };
    // Names become eight upper-case characters: "logo-1" loses its dash, giving LOGO1, and is
    // filled with zeros to LOGO1000, while longer names are cut. Names alike in their first eight
    // letters therefore end up the same.
    for (const Nome& n : {Nome{"logo-1", "LOGO1000"}, Nome{"abcdefghij12345", "ABCDEFGH"}, Nome{"", "00000000"}})
        EXPECT_EQ(TKitTEFAPI::NormalizarNomeImagemPinPad(n.entrada), n.saida);
    struct Tamanho { TKitTEFAPIDadoPinPad t; int16_t min, max; };
    for (const Tamanho& c : {Tamanho{TKitTEFAPIDadoPinPad::dpCPF, 11, 11}, Tamanho{TKitTEFAPIDadoPinPad::dpFone, 8, 9},
                             Tamanho{TKitTEFAPIDadoPinPad::dpNumeroParcelas, 1, 3},
                             Tamanho{TKitTEFAPIDadoPinPad::dpDataDDMMAA, 6, 6}, Tamanho{TKitTEFAPIDadoPinPad::dpToken, 0, 0}}) {
        int16_t mi = 0, ma = 0;
        TKitTEFAPIClass::ObterMinMaxDadoPinPad(c.t, mi, ma);
        EXPECT_EQ(mi, c.min);
        EXPECT_EQ(ma, c.max);
    }
    Terminal t;
    auto api = t.Novo();
    api->Inicializar();
    api->ExibirQRCodePinPad("00020126580014br.gov.bcb.pix0136chave", "pix");
    ASSERT_EQ(api->Roteiro().imagens.size(), 1u);
    EXPECT_EQ(api->Roteiro().imagens[0].nome, "PIX00000");
    EXPECT_EQ(api->Roteiro().imagens[0].tipo, TKitTEFAPIImagemPinPad::imgPNG);
    QImage img;
    // The picture is decoded and measured, as the bytes of a PNG may differ between encoders for
    // the same image.
    ASSERT_TRUE(img.loadFromData(QByteArray::fromStdString(api->Roteiro().imagens[0].dados), "PNG"));
    EXPECT_EQ(img.size(), QSize(130, 130));
    EXPECT_EQ(api->Roteiro().exibidas, std::vector<std::string>{"PIX00000"});
    // Image files: the kind follows the extension.
    for (const char* arq : {"a.PNG", "b.jpeg"}) QFile(t.tmp.filePath(arq)).open(QIODevice::WriteOnly);
    // The QR code took index 0, so these two are 1 and 2. Both files are empty: the kind comes
    // from the extension alone, in either case, and .jpeg counts as JPG.
    api->CarregarImagemPinPadArquivo("x", t.tmp.filePath("a.PNG").toStdString());
    api->CarregarImagemPinPadArquivo("x", t.tmp.filePath("b.jpeg").toStdString());
    EXPECT_EQ(api->Roteiro().imagens[1].tipo, TKitTEFAPIImagemPinPad::imgPNG);
    EXPECT_EQ(api->Roteiro().imagens[2].tipo, TKitTEFAPIImagemPinPad::imgJPG);
    EXPECT_EQ(Erro([&] { api->CarregarImagemPinPadArquivo("x", "/nao/existe.png"); }), "Arquivo /nao/existe.png não Encontrado");
    // A card number typed on the PIN pad never reaches the log.
    EXPECT_EQ(api->ObterDadoPinPad(TKitTEFAPIDadoPinPad::dpNumeroCartao, 1000, 0, 0), "4111111111111111");
    const QStringList log = t.linhasLog();
    EXPECT_TRUE(log.contains("ObterDadoPinPad( dpNumeroCartao, 1000, 0, 0 )"));
    // The caller gets the number in full, while the log shows asterisks in its place, so it still
    // records that an answer came.
    EXPECT_TRUE(log.contains("   ****************"));
    EXPECT_FALSE(log.join("\n").contains("4111111111111111"));
}

}  // namespace
