// The text-file TEF exchange and its adapter: field files, encodings, the
// response dictionary, settings, the status/response handshake (against the
// stand-in TEF manager process, and with a clock of the test's own for the
// time limits) and the adapter's commands.
#include <gtest/gtest.h>

#include <functional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include "tef/GerenciadorStandIn.h"
#include "tef/adapters/txt/KitTEFAPITXT.h"

using namespace pdv::tef;
using namespace pdv::tef::teste;

namespace {

// Checks the text-file exchange from the bottom up: field files, settings and response conversion
// on their own, then whole operations. The exchange tests use either the bare exchange object with
// an injected clock, or a Componente whose requests are answered by a Gerenciador. The Gerenciador
// must exist first, because the component takes its folders from it. Requests are then checked
// through the headers and lines the manager received, and results through the last response and
// the list of kept responses. Expected failures are compared as text, and only the TEF error type
// is caught, so another exception fails the test.
std::string Erro(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EKitTEFErro& e) {
        return e.what();
    }
    return "(nenhum erro)";
}

// The component as the checkout sets it up, on the manager's folders.
struct Componente {
    TKitTEFAPI api;
    std::vector<std::string> mensagens;
    // Read at each wait and not at construction, so a test can set it after building the
    // component. Left empty, the wait simply goes on.
    std::function<void(bool&)> esperar;
    // Passing the same working folder to a second Componente acts as a restart of the checkout: it
    // finds what the first one kept.
    Componente(const Gerenciador& g, const std::string& trabalho)
    {
        api.QuandoFinalizarOperacao = [](TKitTEFResp&) {};
        api.QuandoExibirMensagem = [this](const std::string& m, TKitTEFAPITela, int32_t) { mensagens.push_back(m); };
        api.QuandoPerguntarMenu = [](const std::string&, const std::vector<std::string>&, int32_t& i) { i = 0; };
        api.QuandoPerguntarCampo = [](const TKitTEFAPIDefinicaoCampo&, std::string&, bool&, bool&) {};
        api.QuandoEsperarOperacao = [this](TKitTEFAPIOperacaoAPI, bool& c) { if (esperar) esperar(c); };
        api.SetModelo(TKitTEFAPITipo::tefTXT);
        api.SetDiretorioTrabalho(trabalho);
        // With automatic confirmation off, an approved payment stays pending, and a test can watch
        // the confirmation as a separate request.
        api.ConfirmarTransacaoAutomaticamente = false;
        // The model has to be chosen before this point, because txt() casts the current adapter to
        // the text-file class without checking it.
        txt().Config.SetDirReq(g.req());
        txt().Config.SetDirResp(g.resp());
        txt().Config.SetTempoEsperaLacoVerificacaoArquivo(5);
    }
    TKitTEFTXTGerenciadorPadrao& txt() { return static_cast<TKitTEFAPIClassTXT&>(api.TEF()).TEFTXT(); }
    // The default amount of 10 appears in the request as "003-000 = 1000", in cents.
    bool Pagar(const char* venda = "V1", pdv::Currency v = pdv::Currency(10),
               TKitTEFModalidadePagamento m = TKitTEFModalidadePagamento::tefmpCartao)
    {
        return api.EfetuarPagamento(venda, v, m);
    }
};

}  // namespace

TEST(TefTxtArquivo, LeituraDeLinhas)
{
    struct Caso { QByteArray bytes; std::string erro; std::vector<std::string> linhas; };
    // Lines come back ordered by field number, not in file order: 999-999 is read first and listed
    // last. Values lose their outer blanks. One malformed line refuses the whole file, even a
    // blank line between valid ones, and "000--1" is not accepted as a negative number.
    const std::vector<Caso> casos = {
        {"999-999 = 0\r\n000-000 = CRT\r\n001-000 =  42 \r\n", "", {"000-000 = CRT", "001-000 = 42", "999-999 = 0"}},
        {"000-000 = CRT\n030-000 =\n", "", {"000-000 = CRT"}},  // empty value skipped
        {"029-001 = \"CAF\xc9\"\r\n", "", {"029-001 = \"CAFÉ\""}},  // Windows-1252
        {"000-000 = CRT\r\n\r\n999-999 = 0\r\n", "Linha inválida para Arquivo TEF", {}},
        {"000 = CRT\r\n", "Linha inválida para Arquivo TEF", {}},
        {"0a0-000 = CRT\r\n", "Linha inválida para Arquivo TEF", {}},
        {"000--1 = CRT\r\n", "Linha inválida para Arquivo TEF", {}},
    };
    for (const Caso& c : casos) {
        TKitTEFTXTArquivo a;
        // The bytes are passed with their length and unconverted, since the 0xC9 in the
        // Windows-1252 case is not valid UTF-8 on its own.
        const std::string e = Erro([&] { a.LerBytes(std::string(c.bytes.constData(), size_t(c.bytes.size()))); });
        EXPECT_EQ(e, c.erro.empty() ? "(nenhum erro)" : c.erro) << c.bytes.toStdString();
        if (c.erro.empty()) { EXPECT_EQ(a.Linhas(), c.linhas) << c.bytes.toStdString(); }
    }
    TKitTEFTXTArquivo a;
    EXPECT_EQ(Erro([&] { a.LerArquivo("/nao/existe/IntPos.001"); }), "Arquivo /nao/existe/IntPos.001 não existe");
}

// The manager's folder is shared: what stands under the answer's name is
// read only when it is a regular file of a sane size, never through a link,
// and a FIFO planted there is refused at once instead of hanging the till.
TEST(TefTxtArquivo, SoArquivoComumELido)
{
    QTemporaryDir tmp;
    const std::string pasta = tmp.path().toStdString() + "/";
    // The link's target and the oversized file carry this same valid content, so those two are
    // refused for their kind or size and not for what they say.
    const QByteArray valido = "000-000 = CRT\r\n001-000 = 7\r\n999-999 = 0\r\n";
    Escrever(QString::fromStdString(pasta + "alvo"), valido);
    struct Caso {
        const char* nome;
        std::function<void(const std::string&)> plantar;
        bool lido;
    };
    const std::vector<Caso> casos = {
        {"arquivo comum", [&](const std::string& n) { Escrever(QString::fromStdString(n), valido); }, true},
        {"link para um arquivo", [&](const std::string& n) { ASSERT_EQ(::symlink((pasta + "alvo").c_str(), n.c_str()), 0); },
         false},
        {"FIFO", [](const std::string& n) { ASSERT_EQ(::mkfifo(n.c_str(), 0600), 0); }, false},
        {"pasta", [](const std::string& n) { ASSERT_TRUE(QDir().mkpath(QString::fromStdString(n))); }, false},
        {"grande demais",
         [&](const std::string& n) { Escrever(QString::fromStdString(n), valido + QByteArray(int(kMaxArquivoTroca), ' ')); },
         false},
    };
    int i = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new name for each case, because what the previous case planted is still in the folder.
        const std::string nome = pasta + "IntPos." + std::to_string(++i);
        c.plantar(nome);
        TKitTEFTXTArquivo a;
        const std::string e = Erro([&] { a.LerArquivo(nome); });
        if (c.lido) {
            EXPECT_EQ(e, "(nenhum erro)");
            EXPECT_EQ(a.Valor(1, 0), "7");
        } else {
            EXPECT_EQ(e, "Arquivo " + nome + " recusado: não é um arquivo comum ou passa de 1 MB");
            // A refusal leaves no fields behind, so a caller that catches the error cannot pick up
            // half an answer.
            EXPECT_EQ(a.Campos.Count(), 0);
        }
    }
}

TEST(TefTxtArquivo, GravacaoOrdenadaEmWindows1252)
{
    QTemporaryDir tmp;
    TKitTEFTXTArquivo a;
    // Fields are set out of order on purpose: the file must come out sorted by number, with the
    // trailer 999-999 last.
    a.SetValor(999, 999, "0");
    a.SetValor(3, 0, "1000");
    a.SetValor(0, 0, "CRT");
    // CR and LF each become a blank, which gives the two blanks expected below. Without that, the
    // text would add a forged 010-000 field to the request.
    a.SetValor(30, 0, "OPERAÇÃO\r\n010-000 = X");  // one line, whatever the text holds
    // An empty value produces no line: 004-000 is missing from the file.
    a.SetValor(4, 0, "");
    a.Campos.AdicionarCampo(3, 0, "Nil");  // the no-value marker keeps the value
    const std::string nome = tmp.path().toStdString() + "/IntPos.001";
    a.SalvarArquivo(nome);
    EXPECT_EQ(Ler(QString::fromStdString(nome)),
              QByteArray("000-000 = CRT\r\n003-000 = 1000\r\n030-000 = OPERA\xc7\xc3O  010-000 = X\r\n999-999 = 0\r\n"));
    // The request must not be readable by the group or by other users.
    EXPECT_EQ(QFile(QString::fromStdString(nome)).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

    // A link under the name (to a file or to nothing yet) is replaced, its
    // target left as it was: the request never lands elsewhere.
    const std::string isca = tmp.path().toStdString() + "/isca";
    for (const bool alvoExiste : {true, false}) {
        QFile::remove(QString::fromStdString(isca));
        if (alvoExiste) {
            QFile f(QString::fromStdString(isca));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        // The file saved before must go first, since symlink fails when the name is already taken.
        QFile::remove(QString::fromStdString(nome));
        ASSERT_EQ(::symlink(isca.c_str(), nome.c_str()), 0);
        a.SalvarArquivo(nome);
        EXPECT_FALSE(QFileInfo(QString::fromStdString(nome)).isSymLink()) << alvoExiste;
        EXPECT_TRUE(Ler(QString::fromStdString(nome)).startsWith("000-000 = CRT\r\n")) << alvoExiste;
        // In the second round the link points to nothing, and saving must not create the target
        // through it.
        EXPECT_EQ(QFile::exists(QString::fromStdString(isca)), alvoExiste);
        if (alvoExiste) {
            EXPECT_TRUE(Ler(QString::fromStdString(isca)).isEmpty());
        }
    }
}

TEST(TefTxtConfig, PastasNomesELimites)
{
    TKitTEFTXTConfig c;
    EXPECT_EQ(c.DirReq(), "Client/Req/");
    struct Caso { std::string valor, pasta; };
    // A last part that looks like a file name is dropped, a missing final slash is added and
    // backslashes are turned. A bare "IntPos.001" therefore leaves no folder at all and is refused
    // below.
    for (const Caso& k : std::vector<Caso>{{"/tef/Req", "/tef/Req/"}, {"/tef/Req/", "/tef/Req/"},
                                           {"/tef/Req/IntPos.001", "/tef/Req/"}, {"C:\\Client\\Resp\\", "C:/Client/Resp/"}}) {
        c.SetDirResp(k.valor);
        EXPECT_EQ(c.DirResp(), k.pasta) << k.valor;
    }
    EXPECT_EQ(Erro([&] { c.SetDirReq("IntPos.001"); }), "Diretório de DirReq não pode ser vazio");
    EXPECT_EQ(Erro([&] { c.SetDirResp(""); }), "Diretório de DirResp não pode ser vazio");
    // The reverse holds for the file name: any folder in front of it is cut off, so the request
    // stays in the configured folder.
    c.SetArqReq("/outra/pasta/IntPos.002");
    EXPECT_EQ(c.ArqReq(), "IntPos.002");
    // The limit is held between 1000 and 60000 ms: 10 is raised to 1000, 600000 is lowered to
    // 60000 and 7000 is kept.
    for (auto [dado, fica] : std::vector<std::pair<int, int>>{{10, 1000}, {7000, 7000}, {600000, 60000}}) {
        c.SetTempoLimiteEsperaStatus(dado);
        EXPECT_EQ(c.TempoLimiteEsperaStatus(), fica);
    }
    c.NivelLog = 3;
    TKitTEFTXTConfig d;
    d.Assign(c);
    EXPECT_EQ(d.DirResp(), c.DirResp());
    // The folder carries over, but the log level does not arrive as the 3 set in c.
    EXPECT_EQ(d.NivelLog, 2);
    c.Clear();
    EXPECT_EQ(c.ArqReq(), "IntPos.001");
    // The loop above left 60000 here, so 7000 shows that Clear restores the default.
    EXPECT_EQ(c.TempoLimiteEsperaStatus(), 7000);
}

TEST(TefTxtResposta, Dicionario)
{
    // Builds a response from raw lines. The typed fields are filled only by ConteudoToProperty, so
    // it has to run after the last line is added.
    auto resposta = [](const std::vector<std::string>& linhas) {
        TKitTEFRespTXTGerenciadorPadrao r;
        for (const std::string& l : linhas) r.Conteudo().AdicionarLinha(l);
        r.ConteudoToProperty();
        return r;
    };
    // Amounts are in cents (1250 is 12.50), 022-000 is day, month and two-digit year, and 023-000
    // is the time. The receipt lines lose their quotes but keep leading blanks, which carry the
    // layout. With 028-000 = 2 the second copy repeats the first.
    auto r = resposta({"000-000 = CRT", "001-000 = 77", "003-000 = 1250", "009-000 = 0", "010-000 = REDE",
                       "012-000 = 123", "013-000 = AUT1", "022-000 = 311225", "023-000 = 101112",
                       "027-000 = FIN", "028-000 = 2", "029-001 = \"  LINHA 1\"", "029-002 = \"LINHA 2\"",
                       "040-000 = VISA", "999-999 = 0"});
    EXPECT_EQ(r.Header(), "CRT");
    EXPECT_EQ(r.ID(), 77);
    EXPECT_EQ(r.ValorTotal, pdv::Currency::cents(1250));
    EXPECT_TRUE(r.Sucesso);
    EXPECT_TRUE(r.Confirmar);
    EXPECT_EQ(r.ImagemComprovante1aVia, (std::vector<std::string>{"  LINHA 1", "LINHA 2"}));
    EXPECT_EQ(r.ImagemComprovante2aVia, r.ImagemComprovante1aVia);
    EXPECT_EQ(r.NomeAdministradora, "VISA");
    EXPECT_EQ(pdv::FormatBrDateTime(r.DataHoraTransacaoComprovante), "31/12/2025 10:11:12");
    EXPECT_EQ(r.Trailer, "0");

    // A status other than 0 is a refusal, and without a receipt there is nothing to confirm.
    auto semComprovante = resposta({"009-000 = 5", "030-000 = NEGADA"});
    EXPECT_FALSE(semComprovante.Sucesso);
    EXPECT_FALSE(semComprovante.Confirmar);
    EXPECT_TRUE(semComprovante.ImagemComprovante1aVia.empty());
    // A missing status must not be taken for 0: an empty answer is not an approval.
    EXPECT_FALSE(resposta({}).Sucesso);

    using P = TKitTEFRespParceladoPor;
    using O = TKitTEFRespTipoOperacao;
    struct Caso { int tipoTransacao, tipoParcelamento; P parc; O op; bool debito, credito; };
    // Type 40 is paid by instalments through the administrator even though its 017-000 is 0, a
    // value that gives the shop for type 10. Type 99 counts as neither debit nor credit.
    for (const Caso& c : std::vector<Caso>{{10, 0, P::parcLoja, O::opAvista, false, true},
                                           {11, 1, P::parcADM, O::opParcelado, false, true},
                                           {21, 2, P::parcNenhum, O::opPreDatado, true, false},
                                           {40, 0, P::parcADM, O::opParcelado, true, false},
                                           {99, 2, P::parcNenhum, O::opOutras, false, false}}) {
        auto x = resposta({"011-000 = " + std::to_string(c.tipoTransacao), "017-000 = " + std::to_string(c.tipoParcelamento)});
        EXPECT_EQ(x.ParceladoPor, c.parc) << c.tipoTransacao;
        EXPECT_EQ(x.TipoOperacao, c.op) << c.tipoTransacao;
        EXPECT_EQ(x.Debito, c.debito) << c.tipoTransacao;
        EXPECT_EQ(x.Credito, c.credito) << c.tipoTransacao;
    }
    // An amount without a comma is in cents, so "500" is 5.00, while "0,07" is read as a decimal
    // and gives 7 cents. The second instalment has no 021-002, and its absence does not stop the
    // reading.
    auto parc = resposta({"018-000 = 2", "019-001 = 10012026", "020-001 = 500", "021-001 = N1", "019-002 = 10022026",
                          "020-002 = 0,07"});
    ASSERT_EQ(parc.Parcelas.Count(), 2);
    EXPECT_EQ(parc.Parcelas.Objects(0).Valor, pdv::Currency(5));
    EXPECT_EQ(parc.Parcelas.Objects(0).NSUParcela, "N1");
    EXPECT_EQ(parc.Parcelas.Objects(1).Valor, pdv::Currency::cents(7));
}

// The time limits, on a clock the test advances.
TEST(TefTxtTroca, StatusQueNaoChega)
{
    QTemporaryDir tmp;
    TKitTEFTXTGerenciadorPadrao t;
    t.Config.SetDirReq(tmp.path().toStdString() + "/Req/");
    t.Config.SetDirResp(tmp.path().toStdString() + "/Resp/");
    int64_t agora = 0;
    t.RelogioMs = [&] { return agora; };
    // Sleeping only moves the test's clock, so the seven-second limit passes without any real
    // waiting.
    t.Dormir = [&](int ms) { agora += ms; };
    std::vector<double> restantes;
    t.QuandoAguardarArquivo = [&](const std::string&, double s, bool&) { restantes.push_back(s); };
    EXPECT_EQ(Erro([&] { t.ATV(); }), "Gerenciador Padrão não está respondendo");
    EXPECT_EQ(agora, 7000);
    // A timeout must release the exchange, or the next request would find it busy.
    EXPECT_EQ(t.Status(), TKitTEFTXTStatus::tefstLivre);
    ASSERT_FALSE(restantes.empty());
    // The first notice comes when 250 ms of the 7 seconds have already gone, and reports the
    // seconds left: 7 - 0.25 = 6.75.
    EXPECT_DOUBLE_EQ(restantes.front(), 6.75);
    // The request stays where it is; the next request deletes it.
    EXPECT_TRUE(QFile::exists(tmp.path() + "/Req/IntPos.001"));
}

// An exchange folder other users may write to is refused before any
// request is written: anyone there could plant the manager's answer.
TEST(TefTxtTroca, PastaQueOutrosAlteramRecusada)
{
    struct Caso { const char* pasta; QFile::Permissions modo; const char* quem; };
    const QFile::Permissions dono = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // One case opens the answer folder to everyone and the other opens the request folder to the
    // group, so both folders and both kinds of access are covered, each with its own wording.
    for (const Caso& k : std::vector<Caso>{
             {"Resp", dono | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther, "qualquer usuário"},
             {"Req", dono | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup, "outros usuários do seu grupo"}}) {
        SCOPED_TRACE(k.pasta);
        QTemporaryDir tmp;
        ASSERT_TRUE(QDir(tmp.path()).mkpath("Req") && QDir(tmp.path()).mkpath("Resp"));
        const QString alvo = tmp.path() + "/" + k.pasta;
        // Set explicitly, because the mode of a newly made folder depends on the process umask.
        ASSERT_TRUE(QFile::setPermissions(alvo, k.modo));
        TKitTEFTXTGerenciadorPadrao t;
        t.Config.SetDirReq(tmp.path().toStdString() + "/Req/");
        t.Config.SetDirResp(tmp.path().toStdString() + "/Resp/");
        int64_t agora = 0;
        t.RelogioMs = [&] { return agora; };
        t.Dormir = [&](int ms) { agora += ms; };
        EXPECT_EQ(Erro([&] { t.ATV(); }), std::string("A pasta de troca com o gerenciador TEF pode ser alterada por ") +
                                              k.quem + ": " + alvo.toStdString() + "/. Restrinja as permissões da pasta.");
        EXPECT_EQ(t.Status(), TKitTEFTXTStatus::tefstLivre);
        // The check comes before the exchange starts: no request was written, and the clock at 0
        // shows that nothing was waited for.
        EXPECT_TRUE(QDir(tmp.path() + "/Req").isEmpty());
        EXPECT_EQ(agora, 0);
    }
}

TEST(TefTxtTroca, PagamentoAprovadoConfirmadoNoFimDaVenda)
{
    // In the manager's script "|" separates the receipt lines, so this one gives two.
    Gerenciador g("CRT aprovar VIA UNICA|VALOR 10,00\n");
    QTemporaryDir trab;
    Componente c(g, trab.path().toStdString());
    c.api.Inicializar();
    ASSERT_TRUE(c.Pagar());
    TKitTEFResp& u = c.api.UltimaRespostaTEF();
    EXPECT_TRUE(u.Sucesso);
    EXPECT_EQ(u.Header(), "CRT");
    EXPECT_EQ(u.Rede, "REDE");
    EXPECT_FALSE(u.NSU.empty());
    EXPECT_EQ(u.CodigoAutorizacaoTransacao, "AUT" + u.NSU);
    EXPECT_EQ(u.ImagemComprovante1aVia, (std::vector<std::string>{"VIA UNICA", "VALOR 10,00"}));
    EXPECT_EQ(c.api.RespostasTEF().Count(), 1);
    // The start sends nothing by itself: the payment first asks whether the manager is alive with
    // ATV and then sends CRT.
    EXPECT_EQ(g.cabecalhos(), (QStringList{"ATV", "CRT"}));
    const QStringList p = g.pedidos();
    // "001-000 = " is ten characters long, so mid(10) leaves the identifier. The next request must
    // carry that number plus one, which is how an answer is matched to its request.
    const int idAtv = p[0].section(" | ", 1, 1).mid(10).toInt();
    EXPECT_EQ(p[1], QString("000-000 = CRT | 001-000 = %1 | 002-000 = V1 | 003-000 = 1000 | 999-999 = 0").arg(idAtv + 1));
    EXPECT_NE(std::find(c.mensagens.begin(), c.mensagens.end(), "Aguardando Resposta"), c.mensagens.end());
    EXPECT_EQ(c.mensagens.back(), "");  // the screens cleared at the end

    c.api.ConfirmarTransacoesPendentes();
    ASSERT_EQ(g.cabecalhos(), (QStringList{"ATV", "CRT", "CNF"}));
    // The confirmation repeats the network, the NSU and the finalization code of the answer, which
    // tell the manager which transaction is meant.
    EXPECT_TRUE(g.pedidos()[2].contains("010-000 = REDE | 012-000 = " + QString::fromStdString(u.NSU) +
                                        " | 027-000 = FIN" + QString::fromStdString(u.NSU)));
    EXPECT_TRUE(c.api.RespostasTEF().Items(0).CNFEnviado());
}

// Managers that write the identifier with the field's full 10 digits
// (leading zeros) are answering the same request.
TEST(TefTxtTroca, IdentificadorComDezDigitos)
{
    Gerenciador g("ATV id_zeros 10\nCRT id_zeros 10\n");
    QTemporaryDir trab;
    Componente c(g, trab.path().toStdString());
    c.api.Inicializar();
    ASSERT_TRUE(c.Pagar());
    EXPECT_TRUE(c.api.UltimaRespostaTEF().Sucesso);
    EXPECT_EQ(g.cabecalhos(), (QStringList{"ATV", "CRT"}));
}

TEST(TefTxtTroca, RecusaNaoFicaGuardada)
{
    Gerenciador g("CRT recusar SALDO INSUFICIENTE\n");
    QTemporaryDir trab;
    Componente c(g, trab.path().toStdString());
    c.api.Inicializar();
    // A refusal is a normal result: the payment returns false and does not throw, and the reason
    // is left in the response.
    EXPECT_FALSE(c.Pagar());
    EXPECT_FALSE(c.api.UltimaRespostaTEF().Sucesso);
    EXPECT_EQ(c.api.UltimaRespostaTEF().TextoEspecialOperador, "SALDO INSUFICIENTE");
    // Nothing is kept, so a later start finds no refused payment to settle.
    EXPECT_EQ(c.api.RespostasTEF().Count(), 0);
}

TEST(TefTxtTroca, RespostasInvalidas)
{
    struct Caso { const char* roteiro; std::string erro; };
    // The ATV row shows that the status answer is checked as strictly as the final one: a wrong
    // identifier there already stops the operation.
    for (const Caso& k : std::vector<Caso>{{"ADM id_errado\n", "Resposta do Gerenciador Padrão, inválida"},
                                           {"ADM sem_trailer\n", "Resposta do Gerenciador Padrão, inválida"},
                                           {"ADM linha_branca\n", "Linha inválida para Arquivo TEF"},
                                           {"ATV id_errado\n", "Resposta do Gerenciador Padrão, inválida"},
                                           // 001-000 holds at most 10 digits.
                                           {"ADM id_zeros 11\n", "Resposta do Gerenciador Padrão, inválida"}}) {
        Gerenciador g(k.roteiro);
        QTemporaryDir trab;
        Componente c(g, trab.path().toStdString());
        c.api.Inicializar();
        EXPECT_EQ(Erro([&] { c.api.EfetuarAdministrativa(TKitTEFOperacao::tefopAdministrativo); }), k.erro) << k.roteiro;
        // After an invalid answer both the exchange and the component must be free again, ready
        // for another operation.
        EXPECT_EQ(c.txt().Status(), TKitTEFTXTStatus::tefstLivre);
        EXPECT_FALSE(c.api.EmTransacao());
    }
}

TEST(TefTxtTroca, EsperaDaRespostaAbandonada)
{
    Gerenciador g("CRT sem_resposta\n");
    QTemporaryDir trab;
    Componente c(g, trab.path().toStdString());
    int chamadas = 0;
    // True only on the third call, so the wait survives two rounds and ends on the third. The
    // count of exactly 3 shows that it does not ask again after being cancelled.
    c.esperar = [&](bool& cancelar) { cancelar = ++chamadas == 3; };
    c.api.Inicializar();
    EXPECT_EQ(Erro([&] { c.Pagar(); }), "Espera de Resposta interrompida pelo usuário");
    EXPECT_EQ(chamadas, 3);
    EXPECT_EQ(c.txt().Status(), TKitTEFTXTStatus::tefstLivre);
    // Abort through the component works the same way.
    Gerenciador g2("CRT sem_resposta\n");
    // A working folder of its own keeps this component apart from anything the first one left.
    Componente c2(g2, trab.path().toStdString() + "/b");
    // The abort is called from inside the wait's own callback, leaving the cancel flag untouched,
    // so the wait must notice it by itself.
    c2.esperar = [&](bool&) { c2.api.AbortarTransacaoEmAndamento(); };
    c2.api.Inicializar();
    EXPECT_EQ(Erro([&] { c2.Pagar(); }), "Espera de Resposta interrompida pelo usuário");
}

TEST(TefTxtTroca, ComandosDoAdaptador)
{
    // Only CRT goes unanswered. ATV, CHQ and the confirmations are still served, and the dollar
    // payment below depends on this silence.
    Gerenciador g("CRT silencio\n");
    QTemporaryDir trab;
    Componente c(g, trab.path().toStdString());
    c.api.Inicializar();
    // Communication test: one ATV, success whatever a transaction would get.
    EXPECT_TRUE(c.api.EfetuarAdministrativa(TKitTEFOperacao::tefopTesteComunicacao));
    EXPECT_EQ(g.cabecalhos(), QStringList{"ATV"});
    // Cheque: CHQ with the person type and no bank fields.
    EXPECT_TRUE(c.Pagar("V2", pdv::Currency(5), TKitTEFModalidadePagamento::tefmpCheque));
    // Matching the end of the request shows that the trailer directly follows the person type,
    // with no bank fields between them.
    EXPECT_TRUE(g.pedidos().last().endsWith("002-000 = V2 | 003-000 = 500 | 006-000 = F | 999-999 = 0"));
    // Dollars.
    c.api.DadosAutomacao.MoedaISO4217 = 840;
    // Lowered to the minimum the setting accepts, because the payment below waits out the whole
    // limit on the real clock.
    c.txt().Config.SetTempoLimiteEsperaStatus(1000);
    EXPECT_EQ(Erro([&] { c.Pagar("V3"); }), "Gerenciador Padrão não está respondendo");
    // Currency code 840 is sent as 1 in 004-000. The earlier cheque request, made before it was
    // set, has no such field.
    EXPECT_TRUE(g.pedidos().last().contains("003-000 = 1000 | 004-000 = 1 | 999-999 = 0"));
    // Confirmation or undoing by the status.
    struct Caso { TKitTEFStatusTransacao s; const char* cab; };
    for (const Caso& k : std::vector<Caso>{{TKitTEFStatusTransacao::tefstsSucessoManual, "CNF"},
                                           {TKitTEFStatusTransacao::tefstsSucessoAutomatico, "CNF"},
                                           {TKitTEFStatusTransacao::tefstsErroDiverso, "NCN"},
                                           {TKitTEFStatusTransacao::tefstsErroImpressao, "NCN"}}) {
        // Called on the adapter directly with made-up keys: no stored payment is needed, since the
        // request is built from the arguments alone.
        c.api.TEF().FinalizarTransacao("REDE", "9", "F9", k.s);
        EXPECT_EQ(g.cabecalhos().last(), k.cab);
        EXPECT_TRUE(g.pedidos().last().contains("010-000 = REDE | 012-000 = 9 | 027-000 = F9"));
    }
    EXPECT_EQ(c.api.VersaoAPI(), "Versão 2.5 - 03/2010");
}

TEST(TefTxtTroca, RespostaDeixadaPorExecucaoInterrompida)
{
    Gerenciador g;
    QTemporaryDir trab;
    // An approved answer written before the component exists, as if the checkout had stopped
    // between the manager's answer and reading it.
    Escrever(QString::fromStdString(g.resp()) + "IntPos.001",
             "000-000 = CRT\r\n001-000 = 5\r\n003-000 = 2000\r\n009-000 = 0\r\n010-000 = REDE\r\n012-000 = 555\r\n"
             "027-000 = FIN555\r\n028-000 = 1\r\n029-001 = \"X\"\r\n999-999 = 0\r\n");
    Componente c(g, trab.path().toStdString());
    // With pending handling switched off, this start only takes the answer in. The default
    // treatment would settle it at once and hide that step.
    c.api.SetTratamentoTransacaoInicializacao(TKitTEFTratamentoTransacaoInicializacao::tefopiNenhum);
    c.api.Inicializar();
    ASSERT_EQ(c.api.RespostasTEF().Count(), 1);
    EXPECT_EQ(c.api.RespostasTEF().Items(0).NSU, "555");
    EXPECT_FALSE(c.api.RespostasTEF().Items(0).CNFEnviado());
    // Kept in the working folder: a new request may now clear the manager's folder.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(g.resp()) + "IntPos.001"));
    EXPECT_EQ(QDir(trab.path()).entryList({"Kit_*"}, QDir::Files).size(), 1);
    // The pending handling of the next start confirms it once.
    Componente c2(g, trab.path().toStdString());
    c2.api.Inicializar();
    EXPECT_EQ(g.cabecalhos(), QStringList{"CNF"});
    EXPECT_TRUE(g.pedidos()[0].contains("012-000 = 555 | 027-000 = FIN555"));
    // A third start sends nothing more, which shows that the confirmation was recorded on disk and
    // not only in memory.
    Componente c3(g, trab.path().toStdString());
    c3.api.Inicializar();
    EXPECT_EQ(g.cabecalhos(), QStringList{"CNF"});
}

// What stands under the answer's name at the start is read as the answer
// is: a FIFO or a link there stops the start with a clear error (instead
// of hanging on the FIFO or reading another file), and a folder others may
// write to is refused.
TEST(TefTxtTroca, RespostaDeixadaQueNaoEArquivoComum)
{
    // The erro text is only a part of the message, because the full one contains a temporary path.
    // The second argument of plantar is a bait path outside the answer folder.
    struct Caso { const char* nome; std::function<void(const std::string&, const std::string&)> plantar; std::string erro; };
    const std::vector<Caso> casos = {
        {"FIFO", [](const std::string& resp, const std::string&) { ASSERT_EQ(::mkfifo((resp + "IntPos.001").c_str(), 0600), 0); },
         "recusado: não é um arquivo comum ou passa de 1 MB"},
        {"link", [](const std::string& resp, const std::string& isca) {
             Escrever(QString::fromStdString(isca), "000-000 = CRT\r\n001-000 = 5\r\n999-999 = 0\r\n");
             ASSERT_EQ(::symlink(isca.c_str(), (resp + "IntPos.001").c_str()), 0);
         },
         "recusado: não é um arquivo comum ou passa de 1 MB"},
        {"pasta aberta", [](const std::string& resp, const std::string&) {
             Escrever(QString::fromStdString(resp) + "IntPos.001", "000-000 = CRT\r\n001-000 = 5\r\n999-999 = 0\r\n");
             // Qt keeps one hexadecimal digit of permissions per class, so 0x7777 gives read,
             // write and execute to everyone. The answer itself is valid here, and only the
             // folder's mode causes the refusal.
             ASSERT_TRUE(QFile::setPermissions(QString::fromStdString(resp), QFile::Permissions(0x7777)));
         },
         "pode ser alterada por qualquer usuário"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        Gerenciador g;
        QTemporaryDir trab;
        // Planted before the component starts, since the start itself looks for a leftover answer.
        k.plantar(g.resp(), trab.path().toStdString() + "/isca");
        Componente c(g, trab.path().toStdString());
        c.api.SetTratamentoTransacaoInicializacao(TKitTEFTratamentoTransacaoInicializacao::tefopiNenhum);
        const std::string e = Erro([&] { c.api.Inicializar(); });
        EXPECT_NE(e.find(k.erro), std::string::npos) << e;
        // The refused content must appear neither in memory nor as a file in the working folder,
        // where a later start would treat it as a real payment.
        EXPECT_EQ(c.api.RespostasTEF().Count(), 0);
        EXPECT_TRUE(QDir(trab.path()).entryList({"Kit_*"}, QDir::Files).isEmpty());
    }
}
