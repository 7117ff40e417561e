// The TEF front end: its rules as tables (payment index, field kind,
// message panels, menus) and card payment lines against the stand-in TEF
// manager process, a real Firebird database and a capturing printer.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "platform/host/Host.h"
#include "platform/ui/ModalTesting.h"
#include "support/TestDb.h"
#include "tef/GerenciadorStandIn.h"
#include "tef/adapters/txt/KitTEFAPITXT.h"
#include "tef/cloud/UfrmSelecaoPOS.h"
#include "tef/front/uTef.h"

using namespace pdv::tef;
using namespace pdv::tef::teste;

// The index is read as a number, so "3" and "03" mean the same payment. An unmapped number and
// text that is no number are both refused through the return value.
TEST(TefFrente, IndiceDoPagamento)
{
    using M = TKitTEFModalidadePagamento;
    struct Caso { std::string indice; bool ok; M m; TKitTEFTiposCartao c; };
    for (const Caso& k : std::vector<Caso>{{"03", true, M::tefmpCartao, {TKitTEFTipoCartao::teftcCredito}},
                                           {"04", true, M::tefmpCartao, {TKitTEFTipoCartao::teftcDebito}},
                                           {"05", true, M::tefmpCarteiraVirtual, {}},
                                           {"3", true, M::tefmpCartao, {TKitTEFTipoCartao::teftcCredito}},
                                           {"06", false, M::tefmpNaoDefinido, {}},
                                           {"xx", false, M::tefmpNaoDefinido, {}}}) {
        M m = M::tefmpNaoDefinido;
        TKitTEFTiposCartao c;
        EXPECT_EQ(ModalidadeDoIndice(k.indice, m, c), k.ok) << k.indice;
        // A refused index promises nothing about the two output parameters, so they are not
        // compared.
        if (!k.ok) continue;
        EXPECT_EQ(m, k.m) << k.indice;
        EXPECT_EQ(c, k.c) << k.indice;
    }
}

TEST(TefFrente, TipoDoCampo)
{
    using E = TKitTEFAPITiposEntrada;
    using T = TTipoCampo;
    // The mask is looked at before the entry type: "@@@@@@,@@" is currency even for alphabetic
    // entry, and the shorter "@@,@@" is decimal. Only with an empty mask does the entry type
    // decide.
    struct Caso { std::string mascara; E entrada; T tipo; bool leitura; };
    for (const Caso& k : std::vector<Caso>{{"@@/@@/@@@@", E::tedNumerico, T::tcoNumeric, false},
                                           {"@@@@@@,@@", E::tedAlfabetico, T::tcoCurrency, false},
                                           {"R$ @@@", E::tedTodos, T::tcoCurrency, false},
                                           {"@@,@@", E::tedNumerico, T::tcoDecimal, false},
                                           {"", E::tedApenasLeitura, T::tcoString, true},
                                           {"", E::tedAlfabetico, T::tcoAlfa, false},
                                           {"", E::tedAlfaNum, T::tcoAlfaNum, false},
                                           {"", E::tedTodos, T::tcoString, false}}) {
        TKitTEFAPIDefinicaoCampo d;
        d.MascaraDeCaptura = k.mascara;
        d.TipoDeEntrada = k.entrada;
        // Reset for every row, so a true left by the read-only case cannot leak into the next one.
        bool leitura = false;
        EXPECT_EQ(TipoCampoDaDefinicao(d, &leitura), k.tipo) << k.mascara;
        EXPECT_EQ(leitura, k.leitura) << k.mascara;
    }
}

TEST(TefFrente, PaineisDeMensagemEMenus)
{
    pdv::ui::ScriptedModal modal;
    TFrmTef f(nullptr, [](const std::string&) {});
    f.show();
    using T = TKitTEFAPITela;
    struct Caso { std::string msg; T tela; QString op, cl; bool aguarde; };
    // Fills both panels before the table starts. The rows share this form and must run in order,
    // since each expects the text that the previous ones left in the panel it does not touch.
    f.KitTEFAPI1QuandoExibirMensagem("INSIRA O CARTAO", T::telaTodas, -1);
    // Here op and cl are the expected texts of the operator and customer panels. An empty message
    // leaves a single space in the panel it addresses; the message area gives way to "Aguarde ..."
    // only in the last row, where both panels are blank.
    for (const Caso& k : std::vector<Caso>{{"DIGITE A SENHA", T::telaCliente, "INSIRA O CARTAO", "DIGITE A SENHA", false},
                                           {"", T::telaOperador, " ", "DIGITE A SENHA", false},
                                           {"AGUARDE", T::telaOperador, "AGUARDE", "DIGITE A SENHA", false},
                                           {"", T::telaTodas, " ", " ", true}}) {
        f.KitTEFAPI1QuandoExibirMensagem(k.msg, k.tela, -1);
        EXPECT_EQ(f.pMensagemOperador->text(), k.op) << k.msg;
        EXPECT_EQ(f.pMensagemCliente->text(), k.cl) << k.msg;
        EXPECT_EQ(f.pMensagem->isVisible(), !k.aguarde) << k.msg;
        EXPECT_EQ(f.PMain->text() == "Aguarde ...", k.aguarde) << k.msg;
    }
    // A time of 0 or more: the message dialog, modal.
    modal.expectForm([](QDialog& d) { d.accept(); }, "FormExibeMensagem");
    f.KitTEFAPI1QuandoExibirMensagem("CARTAO REMOVIDO", T::telaTodas, 0);

    // Starts at 3 to prove the handler writes the -1 itself when there are no options to show.
    int32_t item = 3;
    f.KitTEFAPI1QuandoPerguntarMenu("VAZIO", {}, item);
    EXPECT_EQ(item, -1);
    // Options that carry their own numbers, 1 and 2, turn the shortcut keys on. In the second list
    // the 1 sits on the second option and the first has none, so they stay off.
    for (auto [opcoes, atalho] : std::vector<std::pair<std::vector<std::string>, bool>>{
             {{"1 - CREDITO", "2 - DEBITO"}, true}, {{"CREDITO", "1 - DEBITO"}, false}}) {
        bool visto = false;
        // atalho comes from a structured binding, which C++17 does not let a lambda capture by
        // name; the initialiser copies it into a plain variable. visto proves that the dialog
        // really opened.
        modal.expectForm([&, atalho = atalho](QDialog& d) {
            visto = true;
            EXPECT_EQ(static_cast<TFormMenuTEF&>(d).UsaTeclasDeAtalho, atalho);
            static_cast<TFormMenuTEF&>(d).SetItemSelecionado(1);
            d.done(mrOk);
        });
        // Set back to 0 so the 1 checked afterwards can only come from the selection made in the
        // dialog; positions count from zero.
        item = 0;
        f.KitTEFAPI1QuandoPerguntarMenu("TIPO", opcoes, item);
        EXPECT_TRUE(visto);
        EXPECT_EQ(item, 1);
    }
    // The log memo is emptied once it holds more than 1000 lines.
    f.actLimparLogExecute();
    // The limit is tested before a line is added. The 1001st call still finds 1000 lines and
    // appends; the next one finds 1001, empties the memo and leaves only its own line.
    for (int i = 0; i < 1001; ++i) f.AdicionarLog("x");
    EXPECT_EQ(f.mLog->blockCount(), 1001);
    f.AdicionarLog("depois");
    EXPECT_EQ(f.mLog->blockCount(), 1);
}

namespace {

class TefFrenteVenda : public pdv::test::DbFixture {
protected:
    // Only a shortcut to the object dono owns; it changes whenever Iniciar runs again.
    Gerenciador* g = nullptr;
    std::unique_ptr<Gerenciador> dono;
    std::unique_ptr<TFrmTef> tef;
    std::vector<std::string> impressos;
    QTemporaryDir trabalho;
    void TearDown() override
    {
        // The form was given the fixture's connection, so it has to go before the base class takes
        // the database down.
        tef.reset();
        DbFixture::TearDown();
    }

    // Starts the manager with the script, configures and activates the form on the text-file TEF,
    // and inserts payment rows 7 and 8. The via argument is the rule for the customer copy: 0
    // prints it, 1 asks, 2 leaves it out.
    void Iniciar(const QByteArray& roteiro, bool autoConfirmar = false, int via = 0)
    {
        dono = std::make_unique<Gerenciador>(roteiro);
        g = dono.get();
        tef = std::make_unique<TFrmTef>(&conexaoDoCaixa(), [this](const std::string& t) { impressos.push_back(t); });
        pdv::core::TefConfiguracao c;
        c.FConfirmarAutomaticamente = autoConfirmar;
        c.FImprimeViaItemIndex = via;
        c.FTratamentoInicializacaoItemIndex = 1;
        tef->ConfigurarTEF(c);
        // Work folder and client folder are set before activation, so the adapter starts out on
        // this test's temporary folders and not on shared ones.
        tef->KitTEFAPI1.SetDiretorioTrabalho(trabalho.path().toStdString());
        tef->PastaClienteTEF = g->tmp.path().toStdString();
        tef->AtivarTEF(int(TKitTEFAPITipo::tefTXT));
        // The cast holds only after AtivarTEF has selected tefTXT; any other adapter would make it
        // undefined behaviour. The short pause between file checks keeps the tests quick.
        static_cast<TKitTEFAPIClassTXT&>(tef->KitTEFAPI1.TEF()).TEFTXT().Config.SetTempoEsperaLacoVerificacaoArquivo(5);
        // A fatal assertion leaves only this function, not the test that called it, so after a
        // failure here the test goes on with a form that was not started and more errors may
        // follow.
        ASSERT_TRUE(tef->GetIniciado());
        db.execute("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, TIPO, VALOR) values (7, 1, 'C', 12.345)");
        db.execute("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, TIPO, VALOR) values (8, 1, 'E', 5)");
    }
    // Reads the row back from the database, not from the form, so the tests judge what was really
    // stored.
    QVariantMap Linha(int codigo)
    {
        QVariantMap m;
        for (const char* c : {"NSU", "INDICE", "REDE", "REDECNPJ", "CODIGOAUTORIZACAO", "FEZ_TEF"})
            m[c] = db.scalar(QString("select %1 from VENDAS_FPG where CODIGO = %2").arg(c).arg(codigo));
        return m;
    }
};

}  // namespace

TEST_F(TefFrenteVenda, CartaoAprovadoGravadoConfirmadoEImpressoNoFim)
{
    pdv::ui::ScriptedModal modal;
    Iniciar("CRT aprovar VIA LOJA\nCRT aprovar VIA DOIS\n");
    tef->IdentificadorVenda = 1;
    // Raw currency has four decimals, so 123450 is 12.345, the value stored in row 7. The sale
    // total follows it, and the last argument says which row receives the result.
    ASSERT_TRUE(tef->AdicionarPagamento("03", pdv::Currency::fromRaw(123450), pdv::Currency(20), {}, 7));
    EXPECT_FALSE(tef->isVisible());
    EXPECT_EQ(tef->StatusVenda, TStatusVenda::stsEmPagamento);
    // The NSU is made up during the run, so the stored values are compared with the response. This
    // is read before the second payment, which becomes the last response in its turn.
    const TKitTEFResp& u = tef->KitTEFAPI1.UltimaRespostaTEF();
    QVariantMap l = Linha(7);
    EXPECT_EQ(l["NSU"].toString().toStdString(), u.NSU);
    EXPECT_EQ(l["INDICE"].toString(), "03");
    EXPECT_EQ(l["REDE"].toString(), "REDE");
    EXPECT_EQ(l["REDECNPJ"].toString(), "");
    EXPECT_EQ(l["CODIGOAUTORIZACAO"].toString().toStdString(), "AUT" + u.NSU);
    EXPECT_EQ(l["FEZ_TEF"].toString(), "S");
    EXPECT_TRUE(g->pedidos().last().contains("002-000 = 1 | 003-000 = 1235"));  // 12.345 to cents, half up
    // The second line of the same sale keeps the first one's response.
    ASSERT_TRUE(tef->AdicionarPagamento("04", pdv::Currency(5), pdv::Currency(20), pdv::Currency::fromRaw(123450), 8));
    EXPECT_EQ(tef->KitTEFAPI1.RespostasTEF().Count(), 2);
    // Each payment first asks whether the manager is active. No CNF may appear yet and nothing may
    // be printed: both wait for the end of the sale, while it can still be undone.
    EXPECT_EQ(g->cabecalhos(), (QStringList{"ATV", "CRT", "ATV", "CRT"}));
    EXPECT_TRUE(impressos.empty());

    tef->FinalizarVenda();
    // Both payments are confirmed together here, one CNF each.
    EXPECT_EQ(g->cabecalhos(), (QStringList{"ATV", "CRT", "ATV", "CRT", "CNF", "CNF"}));
    ASSERT_EQ(impressos.size(), 4u);  // each sale copy, then its customer copy
    EXPECT_EQ(impressos[0], "</zera>VIA LOJA</lf></corte_total>");
    EXPECT_EQ(impressos[2], "</zera>VIA DOIS</lf></corte_total>");
    EXPECT_EQ(tef->StatusVenda, TStatusVenda::stsFinalizada);
}

TEST_F(TefFrenteVenda, RecusaDeixaALinhaComoEstava)
{
    pdv::ui::ScriptedModal modal;
    Iniciar("CRT recusar SALDO INSUFICIENTE\n");
    // The message has to be announced before the call, because the dialog opens and is answered
    // while AdicionarPagamento is still running.
    modal.expectMessage("Operação TEF falhou: SALDO INSUFICIENTE");
    EXPECT_FALSE(tef->AdicionarPagamento("03", pdv::Currency(10), pdv::Currency(10), {}, 7));
    const QVariantMap l = Linha(7);
    // Null and empty both count as untouched; what matters is that no transaction number was
    // stored for a refused card.
    EXPECT_TRUE(l["NSU"].isNull() || l["NSU"].toString().isEmpty());
    EXPECT_TRUE(l["FEZ_TEF"].isNull() || l["FEZ_TEF"].toString() != "S");
    EXPECT_EQ(tef->KitTEFAPI1.RespostasTEF().Count(), 0);
}

TEST_F(TefFrenteVenda, ConfirmacaoAutomaticaDepoisDaLinhaGravada)
{
    pdv::ui::ScriptedModal modal;
    // An empty script still approves the card. The second argument turns automatic confirmation
    // on, so the CNF follows the CRT directly and does not wait for FinalizarVenda.
    Iniciar("", true, 2);
    ASSERT_TRUE(tef->AdicionarPagamento("03", pdv::Currency(10), pdv::Currency(10), {}, 7));
    EXPECT_EQ(g->cabecalhos(), (QStringList{"ATV", "CRT", "CNF"}));
    EXPECT_EQ(Linha(7)["FEZ_TEF"].toString(), "S");
    tef->FinalizarVenda();
    EXPECT_EQ(g->cabecalhos().size(), 3);  // nothing confirmed twice
    EXPECT_EQ(impressos.size(), 1u);        // rule 2: no customer copy
}

TEST_F(TefFrenteVenda, VendaDesfeitaEFuncaoAdministrativa)
{
    pdv::ui::ScriptedModal modal;
    Iniciar("ADM aprovar RELATORIO\n", false, 1);
    ASSERT_TRUE(tef->AdicionarPagamento("03", pdv::Currency(10), pdv::Currency(10), {}, 7));
    tef->CancelarVenda();
    // The approved payment was still unconfirmed, so cancelling the sale undoes it with NCN.
    EXPECT_EQ(g->cabecalhos().last(), "NCN");
    EXPECT_EQ(tef->StatusVenda, TStatusVenda::stsCancelada);
    // The administrative function confirms and prints at its end; rule 1 asks.
    modal.expectConfirm(false, "Imprimir via do cliente?");
    tef->Administrativo();
    // Only the last three headers are compared, which leaves out the traffic of the cancelled
    // sale.
    EXPECT_EQ(g->cabecalhos().mid(g->cabecalhos().size() - 3), (QStringList{"ATV", "ADM", "CNF"}));
    // The question was answered with no, so the report comes out once, without a customer copy.
    ASSERT_EQ(impressos.size(), 1u);
    EXPECT_EQ(impressos[0], "</zera>RELATORIO</lf></corte_total>");
    EXPECT_EQ(tef->StatusVenda, TStatusVenda::stsFinalizada);
}

// Esc while the manager has not answered abandons the wait: the error
// reaches the caller (and only it tells the operator), the line stays as it
// was and the window goes away.
TEST_F(TefFrenteVenda, EscAbandonaAEsperaDaResposta)
{
    pdv::ui::ScriptedModal modal;
    Iniciar("CRT sem_resposta\n");
    // Must be set up before the call, which does not return until the wait ends; the key is
    // delivered by events handled during that wait. With the form as context, the timer is dropped
    // if the form is destroyed first.
    QTimer::singleShot(100, tef.get(), [this] { QTest::keyClick(tef.get(), Qt::Key_Escape); });
    try {
        tef->AdicionarPagamento("03", pdv::Currency(10), pdv::Currency(10), {}, 7);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Espera de Resposta interrompida pelo usuário");
    }
    EXPECT_FALSE(tef->isVisible());
    EXPECT_EQ(tef->StatusVenda, TStatusVenda::stsEmPagamento);
    EXPECT_NE(Linha(7)["FEZ_TEF"].toString(), "S");
    EXPECT_FALSE(g->cabecalhos().contains("CNF"));
}

// The communication test of a started TEF asks the manager (ATV) and says how
// it went; a manager that does not answer is an error shown to the operator.
TEST_F(TefFrenteVenda, TesteDeComunicacaoComOGerenciador)
{
    struct Caso {
        const char* nome;
        QByteArray roteiro;
        bool ok;
        QStringList mensagens;
        const char* registro;
    } casos[] = {
        {"respondido", "", true, {"Comunicação com o TEF realizada com sucesso!"}, "Teste de comunicação OK."},
        // Only the error that ended the operation is told.
        {"mudo", "ATV silencio\n", false,
         {"Ocorreu um erro ao testar a comunicação: Gerenciador Padrão não está respondendo"},
         "ERRO no teste de comunicação: Gerenciador Padrão não está respondendo"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        pdv::ui::ScriptedModal modal;
        Iniciar(c.roteiro);
        auto& txt = static_cast<TKitTEFAPIClassTXT&>(tef->KitTEFAPI1.TEF()).TEFTXT();
        // Cuts the wait for the status answer, so the silent case ends soon in its error.
        txt.Config.SetTempoLimiteEsperaStatus(1000);
        for (const QString& m : c.mensagens) modal.expectMessage(m);
        // Headers are counted first so that only those sent by the communication test itself are
        // compared.
        const int antes = static_cast<int>(g->cabecalhos().size());
        EXPECT_EQ(tef->TestarComunicacao(), c.ok);
        EXPECT_FALSE(tef->isVisible());
        EXPECT_EQ(g->cabecalhos().mid(antes), QStringList{"ATV"});
        const QString log = tef->mLog->toPlainText();
        EXPECT_TRUE(log.contains("- Testando comunicação TEF...")) << log.toStdString();
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.registro))) << log.toStdString();
        // The form goes before the next Iniciar replaces the manager it talks to. The rows are
        // deleted because Iniciar inserts codes 7 and 8 again.
        tef.reset();
        db.execute("delete from VENDAS_FPG");
    }
}

TEST_F(TefFrenteVenda, JanelaTituloEAltura)
{
    Iniciar("");
    EXPECT_EQ(tef->windowTitle(), QString("TEF Digital - %1").arg(int(TKitTEFAPITipo::tefTXT)));
    EXPECT_EQ(tef->height(), 182);
    EXPECT_TRUE(tef->pQRCode->isHidden());
}

namespace {
// Decodes the image with the zbarimg command and returns the bytes it prints, less the line end it
// adds. If the tool is absent or finds no code, the result is empty and the caller's comparison
// fails.
std::string Zbar(const QString& png)
{
    const std::string cmd = "zbarimg --nodbus -q --raw '" + png.toStdString() + "' 2>/dev/null";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}
}  // namespace

// The QR panel: shown over the window (378 pixels high, log panel hidden)
// with exactly the text's bytes, no byte-order mark; hidden again by an
// empty text (182 pixels) and at the start of the next operation.
TEST(TefFrente, PainelDoQRCode)
{
    pdv::ui::ScriptedModal modal;
    TFrmTef f(nullptr, [](const std::string&) {});
    f.show();
    const std::string pix = "00020101021226830014br.gov.bcb.pix2561qrcodespix.exemplo.com.br/v2/9d36b84fc70b478fb95c"
                            "5204000053039865802BR5925LOJA DE PAES6009SAO PAULO62070503***6304ABCD";
    f.KitTEFAPI1QuandoExibirQRCode(pix);
    EXPECT_TRUE(f.pQRCode->isVisible());
    EXPECT_EQ(f.pQRCode->y(), 20);
    EXPECT_EQ(f.height(), 378);
    EXPECT_FALSE(f.pLogs->isVisible());
    // The form keeps the generated image in a property of the widget, at one pixel per module.
    // That is why the checks below can address modules directly: two white ones as margin, then
    // the first black one at (2, 2).
    const QImage img = f.imgQRCode->property("imagem").value<QImage>();
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.pixel(0, 0), qRgb(255, 255, 255));  // quiet zone
    EXPECT_EQ(img.pixel(1, 1), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(2, 2), qRgb(0, 0, 0));  // the finder pattern's corner
    QTemporaryDir d;
    const QString png = d.filePath("qr.png");
    // Read back with a wider white margin around it, as a phone sees it on
    // the window's white background.
    QImage folga(img.width() + 8, img.height() + 8, QImage::Format_RGB32);
    // Eight more pixels each way put four on every side; with the image's own two that makes six
    // white modules, above the four a QR reader expects.
    folga.fill(Qt::white);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) folga.setPixel(x + 4, y + 4, img.pixel(x, y));
    // The default scaling does not smooth, so each module becomes a sharp 4 by 4 square that the
    // reader can tell apart.
    ASSERT_TRUE(folga.scaled(folga.width() * 4, folga.height() * 4).save(png));
    EXPECT_EQ(Zbar(png), pix);  // a byte-order mark would show as three leading bytes
    f.KitTEFAPI1QuandoExibirQRCode("");
    EXPECT_TRUE(f.pQRCode->isHidden());
    EXPECT_EQ(f.height(), 182);
    EXPECT_TRUE(f.pLogs->isVisible());
    // Shown once more, since the panel was just hidden and the next check would otherwise pass
    // without IniciarOperacao doing anything.
    f.KitTEFAPI1QuandoExibirQRCode(pix);
    f.IniciarOperacao();
    EXPECT_TRUE(f.pQRCode->isHidden());
}

TEST(TefFrente, SemTefIniciadoNaoPedeCPF)
{
    pdv::ui::ScriptedModal modal;
    TFrmTef f(nullptr, [](const std::string&) {});
    modal.expectMessage("O TEF precisa ser inicializado primeiro.");
    // The refusal comes back as an empty CPF after the message, with no exception, and the window
    // is not left open.
    EXPECT_EQ(f.SolicitaCPF(), "");
    EXPECT_FALSE(f.isVisible());
}

// The wait's log line names the operation the adapter waits on.
TEST(TefFrente, EsperaRegistraAOperacao)
{
    TFrmTef f(nullptr, [](const std::string&) {});
    for (auto [op, nome] : std::vector<std::pair<TKitTEFAPIOperacaoAPI, QString>>{
             {TKitTEFAPIOperacaoAPI::opapiFluxoAPI, "opapiFluxoAPI"},
             {TKitTEFAPIOperacaoAPI::opapiPinPadLerCartao, "opapiPinPadLerCartao"},
             {TKitTEFAPIOperacaoAPI::opapiLeituraQRCode, "opapiLeituraQRCode"}}) {
        // The handler may set this to stop the wait; with no Esc pressed it must leave it false.
        bool cancelar = false;
        f.KitTEFAPI1QuandoEsperarOperacao(op, cancelar);
        EXPECT_FALSE(cancelar);
        // Only the end of the last line is compared, because what stands before the bracket
        // changes from run to run.
        EXPECT_TRUE(f.mLog->toPlainText().split('\n').last().endsWith("] QuandoEsperarOperacao: " + nome))
            << f.mLog->toPlainText().toStdString();
    }
    EXPECT_EQ(f.StatusVenda, TStatusVenda::stsAguardandoTEF);
}

// The communication test of a TEF that was never started says so and fails.
TEST(TefFrente, TesteDeComunicacaoSemTefIniciado)
{
    pdv::ui::ScriptedModal modal;
    TFrmTef f(nullptr, [](const std::string&) {});
    modal.expectMessage("O TEF não está iniciado. É preciso configurar e ativar primeiro.");
    EXPECT_FALSE(f.TestarComunicacao());
    EXPECT_FALSE(f.isVisible());
    // The start of the test is logged even though it is given up at once, so the log shows both
    // the attempt and its reason.
    const QString log = f.mLog->toPlainText();
    EXPECT_TRUE(log.contains("- Testando comunicação TEF...")) << log.toStdString();
    EXPECT_TRUE(log.contains("TEF não está iniciado. Teste abortado.")) << log.toStdString();
}

// The cloud POS windows have their rounded corners.
TEST(TefFrente, JanelasDoPosNaNuvemArredondadas)
{
    pdv::tef::cloud::TfrmSelecaoPOS selecao;
    // Checked first because a window without a mask has an empty region, which contains no point
    // and would pass the corner check below.
    EXPECT_FALSE(selecao.mask().isEmpty());
    EXPECT_FALSE(selecao.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(selecao.mask().contains(QPoint(selecao.width() / 2, selecao.height() / 2)));
}

TEST(TefFrente, ResumosDaVendaEDoPagamento)
{
    TFrmTef f(nullptr, [](const std::string&) {});
    // Raw 259000 is 25.90. With 20 paid the sale is not covered, so the change is 0 and not a
    // negative 5.90. The column count is kept as text.
    f.TVenda(41, pdv::Currency::fromRaw(259000), pdv::Currency(20), 48);
    EXPECT_EQ(f.FVenda.FNUMERACAO, 41);
    EXPECT_EQ(f.FVenda.FCOLUNAS, "48");
    EXPECT_DOUBLE_EQ(f.FVenda.FVALORVENDA, 25.9);
    EXPECT_DOUBLE_EQ(f.FVenda.FVALORINICIAL, 25.9);
    EXPECT_DOUBLE_EQ(f.FVenda.FVALORPAGO, 20);
    EXPECT_DOUBLE_EQ(f.FVenda.FVALORTROCO, 0);
    EXPECT_TRUE(f.FVenda.FDHINICIO.isValid());
    f.TPagamento(41, "CREDITO", QString(60, 'X'), 25.9, "REDE", 48);
    EXPECT_EQ(f.FItens.FVENDA, 41);
    // The description is cut to 50 characters; the 60 given here show the limit.
    EXPECT_EQ(f.FItens.DESCRICAOPAGAMENTO.size(), 50);
    EXPECT_EQ(f.FItens.REDE, "REDE");
    // A new summary replaces the row.
    f.TPagamento(42, "DEBITO", "D", 1, "", 40);
    EXPECT_EQ(f.FItens.FVENDA, 42);
    EXPECT_EQ(f.FItens.TIPOPAGAMENTO, "DEBITO");
}

// The TEF client folder from Pdv.ini ([TEF] PastaClienteTEF).
TEST(TefFrente, PastaDoClienteNoPdvIni)
{
    QTemporaryDir d;
    const QString ini = d.filePath("Pdv.ini");
    const QString exe = pdv::host::executableDir();
    struct Caso { QString valor; std::string esperado; };
    // An absolute folder is kept, a relative one is resolved from the program's folder and not
    // from the current one. Surrounding spaces and the final slash are removed, and no setting
    // gives an empty string.
    for (const Caso& c : std::vector<Caso>{{"", ""},
                                           {"/srv/tef/cliente", "/srv/tef/cliente"},
                                           {"tef/Client", QDir::cleanPath(exe + "/tef/Client").toStdString()},
                                           {"  /srv/x/  ", "/srv/x"}}) {
        {
            // The inner block matters: QSettings writes the file at the latest when it is
            // destroyed, so it must be gone before the function reads the same file. Clearing it
            // first makes the empty row mean a missing key.
            QSettings s(ini, QSettings::IniFormat);
            s.clear();
            if (!c.valor.isEmpty()) s.setValue("TEF/PastaClienteTEF", c.valor);
        }
        EXPECT_EQ(LerPastaClienteTEF(ini), c.esperado) << c.valor.toStdString();
    }
}

// The acquirer library's folder from Pdv.ini ([TEF] PathDLL), always with
// its separator: the bindings keep the folder part of what they are given.
TEST(TefFrente, PastaDaBibliotecaNoPdvIni)
{
    QTemporaryDir d;
    const QString ini = d.filePath("Pdv.ini");
    const QString exe = pdv::host::executableDir();
    struct Caso { QString valor; std::string esperado; };
    // Both forms end in exactly one slash, whether or not the setting had it. An empty setting
    // stays empty: a lone slash would point at the root folder.
    for (const Caso& c : std::vector<Caso>{{"", ""},
                                           {"/opt/PayKit", "/opt/PayKit/"},
                                           {"tef/PGWeb/", QDir::cleanPath(exe + "/tef/PGWeb").toStdString() + "/"}}) {
        {
            QSettings s(ini, QSettings::IniFormat);
            s.clear();
            if (!c.valor.isEmpty()) s.setValue("TEF/PathDLL", c.valor);
        }
        EXPECT_EQ(LerPathDLLTEF(ini), c.esperado) << c.valor.toStdString();
    }
}
