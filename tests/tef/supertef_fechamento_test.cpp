// A sale whose credit line goes to the cloud POS, through the closing form:
// F10 opens the payment window, the terminal is chosen, the payment is
// created, polled and approved, the line is recorded and the NFC-e is
// issued at the authority stand-in; a refused payment leaves the line
// unpaid and issues nothing.
#include "ClosingFixture.h"

#include <QLabel>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>
#include <set>

#include "closing/uEmissaoNFCe.h"
#include "closing/uFechaVenda.h"
#include "core/schema/TabelasImpressao.h"
#include "nfe_componente/KitNFe.h"
#include "platform/db/Query.h"
#include "support/LojaNFCe.h"
#include "support/SefazStandIn.NFCe.h"
#include "support/SefazStandIn.h"
#include "tef/SuperTEFStandIn.h"
#include "tef/cloud/DespachoNuvem.h"
#include "tef/cloud/UfrmSelecaoPOS.h"
#include "tef/cloud/uFrmSuperTEF.h"
#include "core/TefSeam.h"
#include "tef/front/DespachoCartao.h"

namespace pdv::test {
namespace {

using pdv::closing::Desfecho;
using namespace pdv::tef::cloud;
using pdv::tef::teste::ListaPagamentos;
using pdv::tef::teste::PagamentoDoPedido;
using pdv::tef::teste::PagamentoSuperTEF;
using pdv::tef::teste::PosSuperTEF;
using pdv::tef::teste::Resposta;
using pdv::tef::teste::SuperTEFStandIn;

class SuperTEFFechamento : public ClosingFixture {
protected:
    // The run's TEF front end, held as the start-up holds it.
    pdv::core::PortaTef portaTef;
    static void SetUpTestSuite()
    {
        certs = GerarCertificados(std::string(PDV_TEST_BINARY_DIR) + "/certs-supertef-nfce", "11222333000181");
    }
    void SetUp() override
    {
        ClosingFixture::SetUp();
        pdv::core::schema::ensureColunasImpressora(db);
        ASSERT_TRUE(pasta.isValid());
        dados->nometerminal = dados->Getcomputer();
        servico = std::make_unique<SuperTEFStandIn>(certs);
        LojaEmissoraNFCe(db, dados->nometerminal);
        empresa(QString("SUPER_TEF_ATIVO = 1, SUPER_TEF_BASEURL = '%1', SUPER_TEF_TOKEN = 'tok-secreto', "
                        "SUPER_TEF_CLIENTKEY = 'CHAVE 1'")
                    .arg(QString::fromStdString(servico->BaseURL())));
        terminal(QString("TIPOIMPRESSORA = '2', MODELO = 'EPSON', PORTA = 'FILE:%1', COLUNAS = 40, FLAG = 'N'")
                     .arg(pasta.filePath("impressora.prn")));
        // A card on the POS posts nothing to the receivables here.
        db.execute("update FORMA_PAGAMENTO set USA_SUPERTEF = 'S', GERACR = '' where CODIGO = 2");
        // The module of the run, read from the company row.
        auto dm = std::make_unique<TDMSuperTEF>();
        dm->DataModuleCreate(*dados);
        dm->Servico().Configuracao().caFile = certs.caPem;
        dm->Dormir = [](int) {};
        nuvem = std::make_shared<ModuloNuvem>();
        nuvem->dm = std::move(dm);
        nuvem->prepararJanela = [this](TfrmSuperTEF& j) {
            j.Dormir = [this](int ms) { agora += ms; };
            j.RelogioMs = [this] { return agora; };
            janelas.push_back(&j);
            mensagens = &j;
        };
        sefaz = std::make_unique<SefazStandIn>(certs);
        const std::string pastaNfe = PastaDoTeste("supertef-nfce-");
        ConfigurarNFCe(nfe, certs, EscreverServicosNFCe(*sefaz, pastaNfe), pastaNfe);
        ResponderEmOperacao(*sefaz);
        ResponderAutorizando(*sefaz);
        sv.emissaoFiscal = [this](pdv::core::TDados& d, int venda) {
            const auto r = pdv::closing::EmiteNFCe(d, nfe, venda);
            return r.resultado == pdv::closing::ResultadoNFCe::Autorizada ? Desfecho::feito()
                                                                           : Desfecho::recusado(r.motivo);
        };
        pdv::tef::InstalaCartaoTef(sv, portaTef, nuvem);
    }
    void TearDown() override
    {
        nuvem.reset();
        servico.reset();
        sefaz.reset();
        ClosingFixture::TearDown();
    }
    int autorizacoes() const
    {
        int n = 0;
        for (const auto& p : sefaz->Pedidos()) n += p.caminho.find("autorizacao") != std::string::npos;
        return n;
    }
    // F10 on a sale of one credit line of the whole amount. The service
    // lists no payment of the sale unless the test said otherwise.
    bool F10(int v)
    {
        if (!listas.count(v)) servico->Lista(v, {{200, ListaPagamentos({})}});
        pdv::closing::TfrmFechaVenda form(*dados, v, nullptr, sv);
        form.show();
        QApplication::processEvents();
        auto* grade = form.findChild<QTableWidget*>("JVDBGrid1");
        grade->setFocus();
        QTest::keyClick(grade, Qt::Key_C);  // the credit form's shortcut: the whole amount
        QTest::keyClick(&form, Qt::Key_F10);
        return form.vFinalizou;
    }
    void lista(int v, std::vector<Resposta> rs)
    {
        listas.insert(v);
        servico->Lista(v, std::move(rs));
    }
    static std::string pedido(int v) { return "Venda Cod. [" + std::to_string(v) + "]"; }
    size_t criados() const { return servico->servico.Pedidos("POST /api/pagamentos").size(); }
    QString linha(int v, const char* coluna)
    {
        return db.scalar(QString("select %1 from VENDAS_FPG where VENDAS_MASTER = %2 and TIPO = 'C'").arg(coluna).arg(v))
            .toString();
    }

    static CertificadosTeste certs;
    QTemporaryDir pasta;
    std::unique_ptr<SuperTEFStandIn> servico;
    std::shared_ptr<ModuloNuvem> nuvem;
    std::unique_ptr<SefazStandIn> sefaz;
    pdv::dfe::TKitNFe nfe;
    pdv::closing::ServicosFechamento sv;
    int64_t agora = 0;
    std::vector<TfrmSuperTEF*> janelas;
    TfrmSuperTEF* mensagens = nullptr;
    std::set<int> listas;
};

CertificadosTeste SuperTEFFechamento::certs;

}  // namespace

TEST_F(SuperTEFFechamento, F10NoPOSAteANFCe)
{
    servico->Terminais({PosSuperTEF(11, "CAIXA 1"), PosSuperTEF(12, "BALCAO")});
    servico->Status({{200, R"({"payment_status":1})"}, {200, R"({"payment_status":1})"}, {200, PagamentoSuperTEF(4)}});
    const int v = venda({"150.75"});
    modal->expectForm(
        [](QDialog& d) {
            auto& f = dynamic_cast<TfrmSelecaoPOS&>(d);
            EXPECT_EQ(f.lblTipoPagamento->text(), "Crédito");
            f.lvPOS->item(1)->setSelected(true);
            f.btnConfirmarClick();
        },
        "frmSelecaoPOS");
    EXPECT_TRUE(F10(v));
    const auto pedidos = servico->servico.Pedidos("POST /api/pagamentos");
    ASSERT_EQ(pedidos.size(), 1u);
    const Json corpo = Json::parse(pedidos[0].corpo);
    EXPECT_EQ(corpo["pos_id"], 12);
    EXPECT_EQ(corpo["transaction_type"], "2");
    EXPECT_EQ(corpo["amount"], 150.75);
    EXPECT_EQ(corpo["order_id"], QString("Venda Cod. [%1]").arg(v).toStdString());
    EXPECT_EQ(corpo["description"].get<std::string>().rfind("VENDA GERADA NO PDV-", 0), 0u);
    EXPECT_EQ(servico->servico.Pedidos("GET /api/pagamentos/by-uniqueid/77").size(), 4u);  // 3 polls, then the data
    EXPECT_EQ(linha(v, "FEZ_TEF"), "S");
    EXPECT_EQ(linha(v, "NSU"), "000123");
    EXPECT_EQ(linha(v, "BANDEIRA"), "MASTERCARD");
    EXPECT_EQ(linha(v, "CODIGOPAGAMENTO"), "77");
    EXPECT_EQ(autorizacoes(), 1);
    EXPECT_EQ(situacao(v), "F");
}

// Approved on the POS, but for another amount than the line's: nothing is
// written on the line, no fiscal document is asked, the sale stays open and
// the operator is given the payment's id.
TEST_F(SuperTEFFechamento, AprovadoComOutroValorNaoPagaALinha)
{
    servico->Status({{200, R"({"payment_status":1})"}, {200, PagamentoSuperTEF(4)}});
    const int v = venda({"20.00"});
    modal->expectMessage(
        QString::fromUtf8("ATENÇÃO: O pagamento 77 foi APROVADO no POS, mas não confere com a venda: o valor aprovado no "
                          "POS (R$ 150,75) difere do valor do pagamento (R$ 20,00). Ele não foi lançado na venda; anote o "
                          "ID do pagamento e confira-o no POS."));
    EXPECT_FALSE(F10(v));
    EXPECT_EQ(linha(v, "FEZ_TEF"), "N");
    EXPECT_EQ(linha(v, "NSU"), "");
    EXPECT_EQ(autorizacoes(), 0);
    EXPECT_NE(situacao(v), "F");
}

TEST_F(SuperTEFFechamento, RecusadoNaoEncontradoETempoDeixamALinhaEmAberto)
{
    struct Caso { std::vector<Resposta> status; QString mensagem; };
    const std::vector<Caso> casos = {
        {{{200, R"({"payment_status":5})"}}, {}},
        {{{200, R"({"errors":[["Pagamento nao encontrado"]]})"}}, "Erro: O pagamento não foi encontrado após a criação."},
        {{{200, R"({"payment_status":1})"}}, {}},
    };
    for (const Caso& c : casos) {
        servico->Status(c.status);
        agora = 0;
        const int v = venda({"20.00"});
        if (!c.mensagem.isEmpty()) modal->expectMessage(c.mensagem);
        EXPECT_FALSE(F10(v));
        EXPECT_EQ(linha(v, "FEZ_TEF"), "N");
        EXPECT_EQ(linha(v, "NSU"), "");
        EXPECT_EQ(autorizacoes(), 0);
        EXPECT_NE(situacao(v), "F");
    }
    // Without the account's settings the closing stops with its message.
    nuvem->dm.reset();
    db.execute("update EMPRESA set SUPER_TEF_TOKEN = null");
    const int v = venda({"20.00"});
    modal->expectMessage("Erro: Não foi possível carregar a configuração RuzuzIvaRUZ.");
    EXPECT_FALSE(F10(v));
    EXPECT_TRUE(servico->servico.Pedidos("POST /api/pagamentos").size() == 3u);
}

// The program stopped after the POS approved the payment but before the
// line was written: the next F10 finds the payment at the service, checks
// it and writes it on the line, and no second payment is created.
TEST_F(SuperTEFFechamento, ParadaDepoisDaAprovacaoNaoCobraDeNovo)
{
    const int v = venda({"150.75"});
    lista(v, {{200, ListaPagamentos({})}, {200, ListaPagamentos({PagamentoDoPedido(77, 4, pedido(v), "150.75")})}});
    servico->Status({{200, R"({"payment_status":1})"}, {200, PagamentoSuperTEF(4)}});
    // The stop: the run ends at the pause after the approval, before the line.
    nuvem->prepararJanela = [this](TfrmSuperTEF& j) {
        j.RelogioMs = [this] { return agora; };
        j.Dormir = [this, &j](int ms) {
            agora += ms;
            if (j.lblMsgOperador->text() == "PAGAMENTO APROVADO") throw std::runtime_error("programa parado");
        };
    };
    modal->expectMessage("Ocorreu um erro inesperado no processo de pagamento: programa parado");
    EXPECT_FALSE(F10(v));
    EXPECT_EQ(criados(), 1u);
    EXPECT_EQ(linha(v, "FEZ_TEF"), "N");
    EXPECT_EQ(autorizacoes(), 0);

    // Started again: a new module, and F10 once more.
    auto dm = std::make_unique<TDMSuperTEF>();
    dm->DataModuleCreate(*dados);
    dm->Servico().Configuracao().caFile = certs.caPem;
    dm->Dormir = [](int) {};
    nuvem->dm = std::move(dm);
    nuvem->prepararJanela = [](TfrmSuperTEF&) { ADD_FAILURE() << "no window for a payment already approved"; };
    servico->servico.Limpar();
    EXPECT_TRUE(F10(v));
    EXPECT_EQ(criados(), 0u);
    ASSERT_EQ(servico->servico.Pedidos(SuperTEFStandIn::CaminhoLista(v)).size(), 1u);
    EXPECT_EQ(servico->servico.Pedidos(SuperTEFStandIn::CaminhoLista(v))[0].autorizacao, "Bearer tok-secreto");
    EXPECT_EQ(linha(v, "FEZ_TEF"), "S");
    EXPECT_EQ(linha(v, "CODIGOPAGAMENTO"), "77");
    EXPECT_EQ(linha(v, "NSU"), "000123");
    EXPECT_EQ(db.scalar(QString("select count(*) from VENDAS_FPG where VENDAS_MASTER = %1 and TIPO = 'C'").arg(v)).toInt(),
              1);
    EXPECT_EQ(autorizacoes(), 1);
    EXPECT_EQ(situacao(v), "F");
}

// The program stopped while the customer paid at the POS: the payment still
// waiting there is followed, with the same time-out rules, not created again.
TEST_F(SuperTEFFechamento, PagamentoAindaNoPOSESeguido)
{
    const int v = venda({"150.75"});
    lista(v, {{200, ListaPagamentos({PagamentoDoPedido(77, 1, pedido(v), "150.75")})}});
    servico->Status({{200, R"({"payment_status":1})"}, {200, PagamentoSuperTEF(4)}});
    EXPECT_TRUE(F10(v));
    EXPECT_EQ(criados(), 0u);
    EXPECT_EQ(servico->servico.Pedidos("GET /api/pagamentos/by-uniqueid/77").size(), 3u);  // 2 polls, then the data
    EXPECT_EQ(linha(v, "FEZ_TEF"), "S");
    EXPECT_EQ(linha(v, "CODIGOPAGAMENTO"), "77");
    EXPECT_EQ(situacao(v), "F");

    // Never leaves the POS: rejected at the time-out, the line stays open.
    const int w = venda({"150.75"});
    lista(w, {{200, ListaPagamentos({PagamentoDoPedido(77, 1, pedido(w), "150.75")})}});
    servico->Status({{200, R"({"payment_status":1})"}});
    agora = 0;
    EXPECT_FALSE(F10(w));
    EXPECT_EQ(criados(), 0u);
    EXPECT_EQ(servico->servico.Pedidos("PUT /api/pagamentos/cancelar/77").size(), 1u);
    EXPECT_GT(agora, 90000);
    EXPECT_EQ(linha(w, "FEZ_TEF"), "N");
}

// Without the sale's payments at the service nothing is created: a stop is
// better than a possible second charge.
TEST_F(SuperTEFFechamento, SemAListaNadaECriado)
{
    const QString inicio =
        QString::fromUtf8("Erro: Não foi possível consultar os pagamentos desta venda no POS em nuvem (");
    const QString fim = QString::fromUtf8("). Nenhum pagamento foi criado; confira a conexão e tente de novo.");
    const QString ilegivel = QString::fromUtf8("resposta do POS em nuvem ilegível ao listar os pagamentos");
    struct Caso { std::vector<Resposta> pagina1, pagina2; QString motivo; };
    const std::vector<Caso> casos = {
        {{{500, "<html>erro</html>"}}, {}, ilegivel},
        {{{200, R"({"message":"Unauthenticated."})"}}, {}, ilegivel},
        {{{200, R"({"data":{}})"}}, {}, ilegivel},
        // the first page read, the second not
        {{{200, ListaPagamentos({}, 1, 2)}}, {{502, ""}}, ilegivel},
    };
    for (const Caso& c : casos) {
        const int v = venda({"20.00"});
        lista(v, c.pagina1);
        if (!c.pagina2.empty()) servico->Lista(v, c.pagina2, 2);
        modal->expectMessage(inicio + c.motivo + fim);
        EXPECT_FALSE(F10(v));
        EXPECT_EQ(criados(), 0u);
        EXPECT_EQ(linha(v, "FEZ_TEF"), "N");
        EXPECT_EQ(autorizacoes(), 0);
        EXPECT_NE(situacao(v), "F");
    }
}

// Payments listed that are not this line's (another order, another amount,
// another status, already on a line) leave the line to a payment of its own;
// two card lines of the same amount get one payment each.
TEST_F(SuperTEFFechamento, CadaLinhaTemSeuPagamento)
{
    const int v = venda({"20.00"});
    db.execute(QString("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, FEZ_TEF) values "
                       "(9001, %1, 2, 'C', 10, 'N')").arg(v));
    db.execute(QString("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, FEZ_TEF) values "
                       "(9002, %1, 2, 'C', 10, 'N')").arg(v));
    const std::vector<std::string> alheios = {
        PagamentoDoPedido(60, 4, "Venda Cod. [999999]", "10.00"),
        PagamentoDoPedido(61, 4, pedido(v), "10.01"),
        PagamentoDoPedido(62, 5, pedido(v), "10.00"),
        PagamentoDoPedido(0, 4, pedido(v), "10.00"),
    };
    std::vector<std::string> depois = alheios;
    depois.push_back(PagamentoDoPedido(77, 4, pedido(v), "10.00"));
    lista(v, {{200, ListaPagamentos(alheios)}, {200, ListaPagamentos(depois)}});
    servico->servico.Responder("POST /api/pagamentos", {{200, R"({"payment_uniqueid":77,"payment_status":1})"},
                                                        {200, R"({"payment_uniqueid":78,"payment_status":1})"}});
    servico->Status({{200, PagamentoDoPedido(77, 4, pedido(v), "10.00")}});
    servico->StatusDe(78, {{200, PagamentoDoPedido(78, 4, pedido(v), "10.00")}});
    for (int codigo : {9001, 9002}) {
        pdv::tef::PedidoCartao p;
        p.venda = v;
        p.linha = codigo;
        p.valor = c("10.00");
        EXPECT_TRUE(PagarLinhaSuperTEF(*dados, p, *nuvem).concluido()) << codigo;
    }
    EXPECT_EQ(criados(), 2u);
    EXPECT_EQ(db.scalar("select CODIGOPAGAMENTO from VENDAS_FPG where CODIGO = 9001").toString(), "77");
    EXPECT_EQ(db.scalar("select CODIGOPAGAMENTO from VENDAS_FPG where CODIGO = 9002").toString(), "78");
    EXPECT_EQ(db.scalar("select FEZ_TEF from VENDAS_FPG where CODIGO = 9002").toString(), "S");
}

}  // namespace pdv::test
