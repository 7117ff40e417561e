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
#include "tef/front/DespachoCartao.h"

namespace pdv::test {
namespace {

using pdv::closing::Desfecho;
using namespace pdv::tef::cloud;
using pdv::tef::teste::PagamentoSuperTEF;
using pdv::tef::teste::PosSuperTEF;
using pdv::tef::teste::Resposta;
using pdv::tef::teste::SuperTEFStandIn;

class SuperTEFFechamento : public ClosingFixture {
protected:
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
        pdv::tef::InstalaCartaoTef(sv, nuvem);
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
    // F10 on a sale of one credit line of the whole amount.
    bool F10(int v)
    {
        pdv::closing::TfrmFechaVenda form(*dados, v, nullptr, sv);
        form.show();
        QApplication::processEvents();
        auto* grade = form.findChild<QTableWidget*>("JVDBGrid1");
        grade->setFocus();
        QTest::keyClick(grade, Qt::Key_C);  // the credit form's shortcut: the whole amount
        QTest::keyClick(&form, Qt::Key_F10);
        return form.vFinalizou;
    }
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

}  // namespace pdv::test
