// The cloud POS: the service client's requests, the answers' readers, the
// payment window's flow against the loopback HTTPS stand-in (with the
// test's own clock) and the approved payment written into a real Firebird
// payment line.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <set>

#include "core/Udados.h"
#include "platform/db/Query.h"
#include "platform/ui/ModalTesting.h"
#include "support/TestDb.h"
#include "tef/SuperTEFStandIn.h"
#include "tef/cloud/DTSuperTEF.h"
#include "tef/cloud/UfrmSelecaoPOS.h"
#include "tef/cloud/uDMSuperTEF.h"
#include "tef/cloud/uFrmSuperTEF.h"

using namespace pdv::tef::cloud;
using namespace pdv::tef::teste;
using pdv::TDateTime;

namespace {

pdv::test::CertificadosTeste& Certs()
{
    static pdv::test::CertificadosTeste c =
        pdv::test::GerarCertificados(std::string(PDV_TEST_BINARY_DIR) + "/certs-supertef");
    return c;
}

}  // namespace

TEST(SuperTEFCliente, Requisicoes)
{
    auto r = TDTSuperTEF::ReqCriarPagamento("K", 0, "2", 1, 1, 150.75, "Venda Cod. [9]", "VENDA ÇÃO");
    EXPECT_EQ(r.Metodo, "POST");
    EXPECT_EQ(r.Recurso, "pagamentos");
    EXPECT_EQ(r.Corpo->dump(-1, ' ', true),
              R"({"cliente_chave":"K","pos_id":null,"transaction_type":"2","installment_count":1,"installment_type":1,)"
              R"("amount":150.75,"order_id":"Venda Cod. [9]","description":"VENDA \u00c7\u00c3O"})");
    EXPECT_EQ((*TDTSuperTEF::ReqCriarPagamento("K", 17, "1", 1, 1, 1, "", "").Corpo)["pos_id"], 17);

    // An empty key, an empty order and zero dates drop their parameter altogether, but pos_id and
    // page stay in the query with nothing after the equals sign when they are 0. Reserved
    // characters in values are percent-encoded, so "a&b=c" cannot split into two parameters.
    struct Caso { std::string chave; int pos; std::string pedido; int pagina; TDateTime de, ate; std::string esperado; };
    const std::vector<Caso> casos = {
        {"AB CD", 0, "", 2, 0, 0, "pagamentos?cliente_chave=AB%20CD&pos_id=&page=2"},
        {"", 0, "", 0, 0, 0, "pagamentos?pos_id=&page="},
        {"K", 5, "Venda Cod. [1]", 1, pdv::EncodeDateTime(2025, 3, 1), pdv::EncodeDateTime(2025, 3, 31),
         "pagamentos?cliente_chave=K&pos_id=5&order_id=Venda%20Cod.%20%5B1%5D&page=1&data_inicial=2025-03-01&"
         "data_final=2025-03-31"},
        {"a&b=c", 0, "", 0, 0, 0, "pagamentos?cliente_chave=a%26b%3Dc&pos_id=&page="},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(TDTSuperTEF::ConsultaListarPagamentos(c.chave, c.pos, c.pedido, c.pagina, c.de, c.ate), c.esperado);
}

TEST(SuperTEFCliente, LeituraDasRespostas)
{
    // Only the text "true" is shown to count as a true status here; the number 1 reads as false.
    EXPECT_TRUE(LerCliente(Json::parse(R"({"status":"true"})")).Status);
    EXPECT_FALSE(LerCliente(Json::parse(R"({"status":1})")).Status);
    // Numbers may arrive quoted: "3" is read as 3, and the odd text in "ativo" does not stop the
    // reading.
    EXPECT_EQ(LerCliente(Json::parse(R"({"ativo":"x","limite_pos":"3"})")).LimitePOS, 3);
    const TPagamento p = LerPagamento(Json::parse(R"({"payment_uniqueid":5,"payment_order":{"amount":"12.5"}})"));
    EXPECT_EQ(p.PaymentUniqueid, 5);
    EXPECT_DOUBLE_EQ(p.PaymentOrder.Amount, 12.5);
    // An answer with no payment_data still gives a readable record, with its texts empty.
    // SalvarDadosTEF is stricter and writes nothing from such an answer.
    EXPECT_EQ(p.PaymentData.NSU, "");
    struct Caso { std::string texto; TDateTime esperado; };
    // The fraction and the Z are dropped without shifting the hour, so 14:05:09.123456Z stays
    // 14:05:09. Text that is no date, and impossible dates such as month 13, give 0 instead of an
    // exception or a date rolled over into the next year.
    const std::vector<Caso> datas = {
        {"2025-03-10T14:05:09.123456Z", pdv::EncodeDateTime(2025, 3, 10, 14, 5, 9)},
        {"2025-03-10 14:05:09", pdv::EncodeDateTime(2025, 3, 10, 14, 5, 9)},
        {"2025-03-10", pdv::EncodeDateTime(2025, 3, 10)},
        {"10/03/2025", pdv::EncodeDateTime(2025, 3, 10)},
        {"", 0},
        {"amanhã", 0},
        {"2025-13-40T99:00:00Z", 0},
    };
    for (const Caso& c : datas) EXPECT_DOUBLE_EQ(DataHoraServico(c.texto), c.esperado) << c.texto;
}

namespace {

// The amount of payment line 7 of the fixture.
const pdv::Currency kValorLinha = *pdv::Currency::parse("150.75");

class SuperTEF : public pdv::test::DadosFixture {
protected:
    std::unique_ptr<SuperTEFStandIn> servico;
    TDMSuperTEF dm;
    // Milliseconds of the test's clock. It moves only when the window sleeps, so a wait of 90
    // seconds takes no real time.
    int64_t agora = 0;
    // The customer message left on the window by each run of Executar. It is kept here because the
    // window itself is gone when Executar returns.
    std::vector<std::string> finais;

    void SetUp() override
    {
        // The base fixture goes first because it provides the database that the inserts below
        // need.
        DadosFixture::SetUp();
        servico = std::make_unique<SuperTEFStandIn>(Certs());
        // The client has to be given the test's CA before its first request, or it would refuse
        // the loopback server's certificate.
        dm.Servico().Configuracao().caFile = Certs().caPem;
        dm.Dormir = [](int) {};
        dm.SetBaseURL(servico->BaseURL());
        dm.SetToken("tok-secreto");
        // The space is deliberate input: it must appear as %20 in the request paths checked by the
        // tests.
        dm.SetKeyClient("CHAVE 1");
        // The shop's rows, as the back office leaves them: on a server a
        // terminal's login does not choose the key of a new row.
        auto& c = db;
        c.execute("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, USA_SUPERTEF) values (1, 'CREDITO POS', 'C', 'S')");
        // The amount has to equal kValorLinha, and FEZ_TEF starts at 'N' so that a write by
        // SalvarDadosTEF can be seen.
        c.execute("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, FEZ_TEF) values (7, 1, 1, 'C', 150.75, 'N')");
    }
    void TearDown() override
    {
        servico.reset();
        DadosFixture::TearDown();
    }
    // Runs one payment of R$ 150,75 in a fresh window with a limit of 90 seconds and returns its
    // result code, with the service's payment number left in id. The type and amount labels are
    // checked on every run, even one that ends before a payment is created.
    int Executar(TClienteTEF cliente, int& id, int tipo = 2)
    {
        TfrmSuperTEF j(dm);
        // Sleeping advances the same counter that RelogioMs reads. If only one of the two were
        // replaced, the time-out would not follow the test's clock.
        j.Dormir = [this](int ms) { agora += ms; };
        j.RelogioMs = [this] { return agora; };
        const int r = j.ExecutarTransacao(cliente, "CONSUMIDOR - [3]", 90, "VENDA GERADA NO PDV-PDV", "Venda Cod. [1]", id,
                                          1, 1, tipo, pdv::Currency::cents(15075));
        finais.push_back(j.lblMsgCliente->text().toStdString());
        EXPECT_EQ(j.lblTipo->text(), tipo == 2 ? "CRÉDITO" : tipo == 1 ? "DÉBITO" : "PIX");
        EXPECT_EQ(j.lblValor->text(), "R$ 150,75");
        return r;
    }
    TClienteTEF Carregar()
    {
        TClienteTEF c;
        dm.LoadClientTEF(c);
        return c;
    }
};

}  // namespace

TEST_F(SuperTEF, ContaETerminais)
{
    const TClienteTEF c = Carregar();
    EXPECT_EQ(c.NomeEmpresa, "LOJA TESTE");
    EXPECT_DOUBLE_EQ(c.CreatedAt, pdv::EncodeDateTime(2025, 3, 10));
    ASSERT_EQ(c.POS.size(), 1u);
    EXPECT_EQ(c.POS[0].Nome, "CAIXA 1");
    EXPECT_DOUBLE_EQ(c.POS[0].DataAtivacao, pdv::EncodeDateTime(2025, 3, 10, 10));
    for (const Pedido& p : servico->servico.Pedidos()) EXPECT_EQ(p.autorizacao, "Bearer tok-secreto");
    // A setting missing: nothing is asked and the record is left alone.
    TClienteTEF antes;
    // The name is filled in beforehand so that a load which clears or half fills the record would
    // show.
    antes.NomeEmpresa = "ANTES";
    dm.SetToken("");
    dm.LoadClientTEF(antes);
    EXPECT_EQ(antes.NomeEmpresa, "ANTES");
    // A required key missing is an error, and the record stays as it was.
    dm.SetToken("tok-secreto");
    // The path is given as it travels, with the key already encoded.
    servico->servico.Responder("GET /api/clientes/CHAVE%201", {{200, R"({"id":3})"}});
    EXPECT_THROW(dm.LoadClientTEF(antes), std::runtime_error);
    EXPECT_EQ(antes.NomeEmpresa, "ANTES");
}

TEST_F(SuperTEF, SequenciasDeStatus)
{
    const std::string pago = PagamentoSuperTEF(4);
    const std::string naoEncontrado = R"({"errors":[["Pagamento nao encontrado"]]})";
    struct Caso { std::vector<Resposta> status; int resultado; std::string final; bool rejeitado; };
    // A 200 that carries "errors" ends the wait with 999, whereas a 500 or 502 counts only as a
    // question without an answer and the polling goes on. Result 5 comes with the time-out, and
    // that is when the payment must also be cancelled at the service.
    const std::vector<Caso> casos = {
        {{{200, R"({"payment_status":1})"}, {200, R"({"payment_status":1})"}, {200, pago}}, 4, "PAGAMENTO APROVADO", false},
        {{{200, naoEncontrado}}, 999, "PAGAMENTO RECUSADO", false},
        {{{200, R"({"payment_status":2})"}}, 2, "PAGAMENTO RECUSADO", false},
        // never leaves "Solicitado": rejected at the service at the time-out
        {{{200, R"({"payment_status":1})"}}, 5, "TEMPO ESGOTADO", true},
        // one request without an answer, then paid
        {{{500, "<html>erro</html>"}, {200, pago}}, 4, "PAGAMENTO APROVADO", false},
        // the service never answering usefully: the wait goes on to the time-out
        {{{502, ""}}, 5, "TEMPO ESGOTADO", true},
    };
    const TClienteTEF c = Carregar();
    for (const Caso& k : casos) {
        servico->Status(k.status);
        // Clears the recorded requests but not the answers just queued by Status, so the
        // cancellation count below belongs to this case alone.
        servico->servico.Limpar();
        agora = 0;
        int id = 0;
        EXPECT_EQ(Executar(c, id), k.resultado) << k.final;
        // The payment number is handed back even when the payment is refused or times out, so the
        // caller can still refer to it.
        EXPECT_EQ(id, 77);
        EXPECT_EQ(finais.back(), k.final);
        EXPECT_EQ(servico->servico.Pedidos("PUT /api/pagamentos/cancelar/77").size(), k.rejeitado ? 1u : 0u) << k.final;
        if (k.rejeitado) {
            // The limit passed by Executar is 90 seconds, that is 90000 on this clock, which
            // started the case at 0.
            EXPECT_GT(agora, 90000);
        }
    }
    // These are the requests of the last case only, since each round cleared the ones before.
    const Json corpo = Json::parse(servico->servico.Pedidos("POST /api/pagamentos").at(0).corpo);
    // With a single terminal in the account, number 11 is taken without opening the selection
    // window.
    EXPECT_EQ(corpo["pos_id"], 11);
    EXPECT_EQ(corpo["transaction_type"], "2");
    EXPECT_EQ(corpo["amount"], 150.75);
    EXPECT_EQ(corpo["description"], "VENDA GERADA NO PDV-PDV");
    EXPECT_EQ(corpo["order_id"], "Venda Cod. [1]");
    EXPECT_EQ(corpo["cliente_chave"], "CHAVE 1");
    // Paid while the checkout gave up: the last question finds it paid.
    servico->Status({{200, R"({"payment_status":1})"}});
    agora = 0;
    TfrmSuperTEF j(dm);
    j.RelogioMs = [this] { return agora; };
    // The answer stays at status 1 until the clock passes 90000 and turns to 4 only then. Result 4
    // is therefore possible only if the window asks once more after its time is up.
    j.Dormir = [this](int ms) {
        agora += ms;
        if (agora > 90000) servico->Status({{200, PagamentoSuperTEF(4)}});
    };
    int id = 0;
    EXPECT_EQ(j.ExecutarTransacao(c, "", 90, "D", "O", id, 1, 1, 2, pdv::Currency(1)), 4);
    EXPECT_EQ(j.lblMsgOperador->text(), "PAGAMENTO APROVADO");
}

TEST_F(SuperTEF, EscolhaDoTerminal)
{
    int id = 0;
    servico->Terminais({});
    EXPECT_EQ(Executar(Carregar(), id), 5);
    EXPECT_EQ(finais.back(), "NENHUM POS DISPONÍVEL");
    // id went in as 0, so the -1 was written by the window to say that no payment exists.
    EXPECT_EQ(id, -1);

    // Two terminals are enough to open the selection window, even though one of them is inactive.
    servico->Terminais({PosSuperTEF(11, "CAIXA 1"), PosSuperTEF(12, "BALCAO", 0)});
    const TClienteTEF c = Carregar();
    modal->expectForm([](QDialog&) {}, "frmSelecaoPOS");  // closed without a choice
    // Giving up returns 5, the same code as the time-out and as having no terminal; only the
    // message tells them apart.
    EXPECT_EQ(Executar(c, id), 5);
    EXPECT_EQ(finais.back(), "OPERAÇÃO CANCELADA");
    EXPECT_TRUE(servico->servico.Pedidos("POST /api/pagamentos").empty());

    servico->Status({{200, PagamentoSuperTEF(4)}});
    // Forms and messages have to be announced before Executar, because the window opens them
    // inside that call.
    modal->expectForm(
        [](QDialog& d) {
            auto& f = dynamic_cast<TfrmSelecaoPOS&>(d);
            EXPECT_EQ(f.lblEmpresa->text(), "[ LOJA TESTE ]");
            EXPECT_EQ(f.lblValor->text(), "R$ 150,75");
            EXPECT_EQ(f.lvPOS->count(), 2);
            EXPECT_TRUE(f.lvPOS->item(1)->icon().isNull());  // inactive: no picture
            EXPECT_FALSE(f.btnConfirmar->isEnabled());
            // The button is still disabled and a click on it would do nothing, so its handler is
            // called directly to reach the warning.
            f.btnConfirmarClick();  // nothing chosen: asked to choose
            EXPECT_TRUE(f.isVisible());
            // The inactive terminal can be chosen all the same, and the request must carry its
            // number, 12.
            f.lvPOS->item(1)->setSelected(true);
            f.btnConfirmar->click();
        },
        "frmSelecaoPOS");
    // This message appears while the form handler above is running, at the confirmation with
    // nothing chosen.
    modal->expectMessage("Por favor, selecione um terminal (POS).");
    EXPECT_EQ(Executar(c, id, 1), 4);
    EXPECT_EQ(Json::parse(servico->servico.Pedidos("POST /api/pagamentos").at(0).corpo)["pos_id"], 12);
}

TEST_F(SuperTEF, PagamentoGravadoNaLinha)
{
    // Texts longer than their columns are cut: the payment was taken.
    std::string p = PagamentoSuperTEF(4);
    p.replace(p.find("MARIA DA SILVA"), 14, std::string(130, 'M'));
    servico->Status({{200, p}});
    ASSERT_TRUE(dm.SalvarDadosTEF(dados->Conexao, 77, 1, 7, kValorLinha));
    pdv::db::Query q(dados->Conexao, "select * from VENDAS_FPG where CODIGO = 7");
    q.open();
    EXPECT_EQ(q.text("NSU"), "000123");
    EXPECT_EQ(q.text("REDE"), "MASTERCARD");
    EXPECT_EQ(q.text("BANDEIRA"), "MASTERCARD");
    EXPECT_EQ(q.text("CODIGOAUTORIZACAO"), "AUT456");
    EXPECT_EQ(q.text("DONOCARTAO"), QString(100, 'M'));
    EXPECT_EQ(q.asInt("PARCELAS"), 1);
    EXPECT_EQ(q.text("TIPO_TEF"), "2");
    EXPECT_EQ(q.text("CODIGOPAGAMENTO"), "77");
    EXPECT_EQ(q.text("TEF_STATUS"), "APROVADO");
    EXPECT_EQ(q.text("FEZ_TEF"), "S");
    // The authorisation time and DT_TEF come from different times in the answer, 14:05:09 and
    // 14:04:00; swapping them would fail here.
    EXPECT_EQ(q.value("DT_TEF_AUTORIZADO").toDateTime(), QDateTime(QDate(2025, 3, 10), QTime(14, 5, 9)));
    EXPECT_EQ(q.value("DT_TEF").toDateTime(), QDateTime(QDate(2025, 3, 10), QTime(14, 4, 0)));
    EXPECT_NEAR(q.value("VALORPAGAMENTO").toDouble(), 150.75, 1e-9);
    q.close();
    // Committed: another connection sees it.
    EXPECT_EQ(db.scalar("select FEZ_TEF from VENDAS_FPG where CODIGO = 7").toString(), "S");

    servico->Status({{200, PagamentoSuperTEF(4, "null")}});
    // Saving the same payment on the same line again is accepted, and a null authorisation date
    // replaces the one stored before.
    ASSERT_TRUE(dm.SalvarDadosTEF(dados->Conexao, 77, 1, 7, kValorLinha));
    EXPECT_TRUE(dados->Conexao.scalar("select DT_TEF_AUTORIZADO from VENDAS_FPG where CODIGO = 7").isNull());
    // Without payment_data nothing is written; a key missing inside is an error.
    dados->Conexao.execute("update VENDAS_FPG set FEZ_TEF = 'N', NSU = null where CODIGO = 7");
    servico->Status({{200, R"({"payment_uniqueid":77,"payment_order":{}})"}});
    EXPECT_FALSE(dm.SalvarDadosTEF(dados->Conexao, 77, 1, 7, kValorLinha));
    servico->Status({{200, R"({"payment_uniqueid":77,"payment_message":"x","payment_order":{"amount":1},"payment_data":{}})"}});
    EXPECT_THROW(dm.SalvarDadosTEF(dados->Conexao, 77, 1, 7, kValorLinha), std::runtime_error);
    // The line was put back to 'N' before these two answers, so a write made ahead of the
    // exception would be seen.
    EXPECT_EQ(dados->Conexao.scalar("select FEZ_TEF from VENDAS_FPG where CODIGO = 7").toString(), "N");
    // A line that is not there: nothing updated.
    servico->Status({{200, PagamentoSuperTEF(4)}});
    EXPECT_FALSE(dm.SalvarDadosTEF(dados->Conexao, 77, 1, 99, kValorLinha));
    // Another amount or another payment than the one asked: nothing written.
    std::string outro = PagamentoSuperTEF(4);
    const std::string id77 = "\"payment_uniqueid\":77";
    outro.replace(outro.find(id77), id77.size(), "\"payment_uniqueid\":78");
    // One cent is enough to refuse: 150.75 approved against 150.74 asked. The second case approves
    // 1.00 for the line's 150.75, and the third has the right amount but answers for payment 78.
    const struct {
        std::string resposta;
        pdv::Currency pedido;
        const char* motivo;
    } naoConfere[] = {
        {PagamentoSuperTEF(4), *pdv::Currency::parse("150.74"),
         "o valor aprovado no POS (R$ 150,75) difere do valor do pagamento (R$ 150,74)."},
        {PagamentoSuperTEF(4, R"("2025-03-10T14:05:09.123456Z")", "1.00"), kValorLinha,
         "o valor aprovado no POS (R$ 1,00) difere do valor do pagamento (R$ 150,75)."},
        {outro, kValorLinha, "o POS em nuvem respondeu pelo pagamento 78, não pelo 77."},
    };
    for (const auto& k : naoConfere) {
        SCOPED_TRACE(k.motivo);
        servico->Status({{200, k.resposta}});
        try {
            dm.SalvarDadosTEF(dados->Conexao, 77, 1, 7, k.pedido);
            // Reached only if SalvarDadosTEF returns, whether true or false: a mismatch must be an
            // exception with its reason, not a quiet refusal.
            ADD_FAILURE() << "gravado";
        } catch (const PagamentoNuvemNaoConfere& e) {
            EXPECT_STREQ(e.what(), k.motivo);
        }
        EXPECT_EQ(dados->Conexao.scalar("select FEZ_TEF from VENDAS_FPG where CODIGO = 7").toString(), "N");
        EXPECT_TRUE(dados->Conexao.scalar("select NSU from VENDAS_FPG where CODIGO = 7").isNull());
    }
}

TEST_F(SuperTEF, ListaDeTerminais)
{
    servico->Terminais({PosSuperTEF(11, "CAIXA 1"), PosSuperTEF(12, "BALCAO")});
    modal->expectForm(
        [](QDialog& d) {
            auto& f = dynamic_cast<TfrmSelecaoPOS&>(d);
            EXPECT_EQ(f.lblEmpresa->text(), "[ LOJA TESTE ]");
            // A failed ASSERT leaves only this lambda, but that is enough to keep item(1) from
            // being used on a shorter list.
            ASSERT_EQ(f.lvPOS->count(), 2);
            f.lvPOS->item(1)->setSelected(true);
            f.btnConfirmar->click();
        },
        "frmSelecaoPOS");
    modal->expectMessage("POS selecionado: BALCAO (ID: 12)");
    dm.ListPOS();
    // ListPOS asks for the terminals itself, once, with no account loaded beforehand.
    EXPECT_EQ(servico->servico.Pedidos("GET /api/pos?cliente_chave=CHAVE%201").size(), 1u);
    modal->expectForm([](QDialog&) {}, "frmSelecaoPOS");  // closed without a choice
    modal->expectMessage("Operação cancelada.");
    dm.ListPOS();
    EXPECT_TRUE(servico->servico.Pedidos("POST /api/pagamentos").empty());
}

// The payment of a line found at the service before a new one is created:
// only one of the same order and amount, paid before waiting, and never one
// already written on a line.
TEST(SuperTEFCliente, PagamentoAnteriorDaVenda)
{
    const std::string pedido = "Venda Cod. [5]";
    auto pagamento = [](int id, int status, const std::string& ordem, double valor) {
        TPagamento p;
        p.PaymentUniqueid = id;
        p.PaymentStatus = status;
        p.PaymentOrder.OrderId = ordem;
        p.PaymentOrder.Amount = valor;
        return p;
    };
    // An id of -1 with status 0 means that nothing was found and a new payment may be created.
    struct Caso { const char* nome; std::vector<TPagamento> lista; std::set<int> gravados; int id, status; };
    // The order must match exactly, so "[50]" and the lower-case text are passed over. Amounts are
    // compared as money: 10.000000001 counts as 10.00, but 10.01 and 9.99 do not. A paid payment
    // wins over a waiting one listed before it, and with 7 already written on a line the second
    // line of equal value gets 8.
    const std::vector<Caso> casos = {
        {"nenhum", {}, {}, -1, 0},
        {"pago", {pagamento(7, 4, pedido, 10)}, {}, 7, 4},
        {"aguardando", {pagamento(7, 1, pedido, 10)}, {}, 7, 1},
        {"pago antes do aguardando", {pagamento(6, 1, pedido, 10), pagamento(7, 4, pedido, 10)}, {}, 7, 4},
        {"pago já gravado", {pagamento(7, 4, pedido, 10)}, {7}, -1, 0},
        {"outro pedido", {pagamento(7, 4, "Venda Cod. [50]", 10), pagamento(8, 1, "venda cod. [5]", 10)}, {}, -1, 0},
        {"outro valor", {pagamento(7, 4, pedido, 10.01), pagamento(8, 1, pedido, 9.99)}, {}, -1, 0},
        {"valor com resto de ponto flutuante", {pagamento(7, 4, pedido, 10.000000001)}, {}, 7, 4},
        {"cancelado ou recusado", {pagamento(7, 5, pedido, 10), pagamento(8, 2, pedido, 10)}, {}, -1, 0},
        {"sem id", {pagamento(0, 4, pedido, 10), pagamento(-3, 1, pedido, 10)}, {}, -1, 0},
        {"segunda linha do mesmo valor", {pagamento(7, 4, pedido, 10), pagamento(8, 4, pedido, 10)}, {7}, 8, 4},
    };
    for (const Caso& k : casos) {
        const PagamentoAnterior r = EscolherPagamentoAnterior(k.lista, pedido, pdv::Currency::cents(1000), k.gravados);
        EXPECT_EQ(r.UniqueId, k.id) << k.nome;
        EXPECT_EQ(r.Status, k.status) << k.nome;
    }
    // A page is an object with a "data" list.
    EXPECT_FALSE(LerPaginaPagamentos(Json::parse(R"([])")));
    EXPECT_FALSE(LerPaginaPagamentos(Json::parse(R"({"total":0})")));
    EXPECT_FALSE(LerPaginaPagamentos(Json::parse(R"({"data":null})")));
    const auto p = LerPaginaPagamentos(Json::parse(R"({"last_page":2,"data":[{"payment_uniqueid":"9"}]})"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->LastPage, 2);
    ASSERT_EQ(p->Data.size(), 1u);
    EXPECT_EQ(p->Data[0].PaymentUniqueid, 9);
}

// The list of an order's payments read over every page; a page missing, or
// a list without end, is no list.
TEST_F(SuperTEF, PagamentosDoPedidoEmPaginas)
{
    Carregar();
    servico->Lista(5, {{200, ListaPagamentos({PagamentoDoPedido(70, 5, "Venda Cod. [5]", "1.00")}, 1, 2)}}, 1);
    servico->Lista(5, {{200, ListaPagamentos({PagamentoDoPedido(71, 4, "Venda Cod. [5]", "2.00")}, 2, 2)}}, 2);
    const auto lista = dm.PagamentosDoPedido("Venda Cod. [5]");
    ASSERT_EQ(lista.size(), 2u);
    // The second element comes from page 2, so the pages are joined in order. Payment 70, with
    // status 5, is kept too: choosing among them is left to EscolherPagamentoAnterior.
    EXPECT_EQ(lista[1].PaymentUniqueid, 71);
    EXPECT_EQ(lista[1].PaymentOrder.OrderId, "Venda Cod. [5]");
    EXPECT_DOUBLE_EQ(lista[1].PaymentOrder.Amount, 2.0);

    // Page 1 still answers, but its payments must not be returned alone: a paid one on the lost
    // page would go unnoticed and the customer could be charged twice.
    servico->Lista(5, {{404, ""}}, 2);
    EXPECT_THROW(dm.PagamentosDoPedido("Venda Cod. [5]"), std::runtime_error);
    // Every page says there is one more.
    servico->servico.Limpar();
    // Page 21 is served as well, so that the stop after 20 requests comes from the reader's own
    // limit and not from a page that fails.
    for (int pagina = 1; pagina <= 21; ++pagina)
        servico->Lista(5, {{200, ListaPagamentos({PagamentoDoPedido(70, 5, "Venda Cod. [5]", "1.00")}, pagina, 99)}}, pagina);
    EXPECT_THROW(dm.PagamentosDoPedido("Venda Cod. [5]"), std::runtime_error);
    EXPECT_EQ(servico->servico.Pedidos().size(), 20u);
    // The service out of reach.
    dm.SetBaseURL("https://127.0.0.1:1/api/");
    // A failed connection must throw as well; an empty list would read as an order with no
    // payments.
    EXPECT_THROW(dm.PagamentosDoPedido("Venda Cod. [5]"), std::runtime_error);
}
