// The sale screen with TEF: the front end starts when the screen shows on a
// terminal with USA_TEF "S" (settling what an interrupted run left in the
// manager's response folder), and Ctrl+T runs the administrative function
// with its receipts printed at its end. Against the stand-in manager process.
#include "sale/SaleFixture.h"

#include "closing/uFechaVenda.h"
#include "sale/uPDV.h"
#include "core/TefSeam.h"
#include "tef/front/DespachoCartao.h"
#include "tef/GerenciadorStandIn.h"
#include "tef/adapters/txt/KitTEFAPITXT.h"
#include "tef/front/uTef.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

using namespace pdv::tef;

namespace pdv::test {

class TefTelaTest : public SaleFixture {
protected:
    // The run's TEF front end, held as the start-up holds it.
    pdv::core::PortaTef portaTef;
    void SetUp() override
    {
        SaleFixture::SetUp();
        db.execute(QString("update VENDAS_TERMINAIS set USA_TEF = 'S', TEF_GERENCIADOR = %1, TEF_VIA_CLIENTE = '0', "
                           "TEF_TRANSACAO_PENDENTE = '0', TEF_PENDENCIA_INICIALIZACAO = '1', TEF_CONFIRMA_TRANS_AUTO = 'N'")
                       .arg(int(TKitTEFAPITipo::tefTXT)));
        dados->ChecaPDV();
        portaTef.setFabricaTef([this](pdv::core::TDados&) -> std::unique_ptr<pdv::core::TefFrontEnd> {
            auto t = std::make_unique<TFrmTef>(&dados->Conexao, [this](const std::string& s) { impressos.push_back(s); });
            t->PastaClienteTEF = g->tmp.path().toStdString();
            t->KitTEFAPI1.SetDiretorioTrabalho(trabalho.path().toStdString());
            return t;
        });
    }
    void TearDown() override
    {
        tela.reset();
        portaTef.setFrmTef(nullptr);
        SaleFixture::TearDown();
    }
    void Mostrar()
    {
        tela = std::make_unique<pdv::sale::TFrmPDV>(*dados, *dm, pdv::sale::AbreFechamento{}, nullptr, ServicosTela());
        tela->resize(1280, 800);
        tela->show();
    }
    TFrmTef* Tef() { return dynamic_cast<TFrmTef*>(portaTef.FrmTef()); }
    // What the start-up hands the screen: this run's TEF front end.
    pdv::sale::ServicosTelaVenda ServicosTela()
    {
        pdv::sale::ServicosTelaVenda s;
        s.tef = &portaTef;
        return s;
    }

    QTemporaryDir trabalho;
    std::unique_ptr<teste::Gerenciador> g;
    std::unique_ptr<pdv::sale::TFrmPDV> tela;
    std::vector<std::string> impressos;
};

TEST_F(TefTelaTest, CtrlTRodaOAdministrativoEImprimeAoFim)
{
    g = std::make_unique<teste::Gerenciador>("ADM aprovar RELATORIO GERENCIAL|TOTAL DO DIA\n");
    Mostrar();
    ASSERT_NE(Tef(), nullptr);
    EXPECT_TRUE(Tef()->GetIniciado());
    EXPECT_FALSE(tela->btnTef->isHidden());
    EXPECT_EQ(tela->btnTef->text(), "Ctrl + T Administrativo TEF");
    static_cast<TKitTEFAPIClassTXT&>(Tef()->KitTEFAPI1.TEF()).TEFTXT().Config.SetTempoEsperaLacoVerificacaoArquivo(5);
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(g->cabecalhos(), (QStringList{"ATV", "ADM", "CNF"}));
    ASSERT_EQ(impressos.size(), 2u);  // the two copies, once the function ended
    EXPECT_NE(impressos[0].find("RELATORIO GERENCIAL"), std::string::npos);
    EXPECT_EQ(Tef()->StatusVenda, TStatusVenda::stsFinalizada);
    EXPECT_FALSE(Tef()->isVisible());
}

// The administrative function ending by an error (the manager does not
// answer): the operator is told that error, and the screen goes on.
TEST_F(TefTelaTest, CtrlTComErroDizOMotivo)
{
    g = std::make_unique<teste::Gerenciador>("ADM silencio\n");
    Mostrar();
    ASSERT_TRUE(Tef() && Tef()->GetIniciado());
    auto& txt = static_cast<TKitTEFAPIClassTXT&>(Tef()->KitTEFAPI1.TEF()).TEFTXT();
    txt.Config.SetTempoEsperaLacoVerificacaoArquivo(5);
    txt.Config.SetTempoLimiteEsperaStatus(400);
    modal->expectMessage(QString::fromUtf8("Gerenciador Padrão não está respondendo"));
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(g->cabecalhos(), (QStringList{"ATV", "ADM"}));
    EXPECT_TRUE(impressos.empty());
    EXPECT_FALSE(Tef()->isVisible());
}

// Without USA_TEF the button stays hidden and Ctrl+T does nothing.
TEST_F(TefTelaTest, SemUsaTefNadaComeca)
{
    db.execute("update VENDAS_TERMINAIS set USA_TEF = 'N'");
    dados->ChecaPDV();
    g = std::make_unique<teste::Gerenciador>();
    Mostrar();
    EXPECT_TRUE(tela->btnTef->isHidden());
    EXPECT_EQ(portaTef.FrmTef(), nullptr);
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(g->pedidos().isEmpty());
}

// A payment answer the manager wrote after the checkout had stopped is
// found when the screen shows; no payment line holds its NSU, so it is
// undone, never confirmed.
TEST_F(TefTelaTest, RespostaDeixadaPorExecucaoInterrompidaDesfeitaAoMostrar)
{
    g = std::make_unique<teste::Gerenciador>();
    teste::Escrever(QString::fromStdString(g->resp()) + "IntPos.001",
                    "000-000 = CRT\r\n001-000 = 5\r\n002-000 = 41\r\n003-000 = 3000\r\n009-000 = 0\r\n"
                    "010-000 = REDE\r\n012-000 = 123456\r\n013-000 = AUT1\r\n027-000 = FIN1\r\n028-000 = 1\r\n"
                    "029-001 = \"COMPROVANTE\"\r\n999-999 = 0\r\n");
    Mostrar();
    ASSERT_TRUE(Tef() && Tef()->GetIniciado());
    EXPECT_EQ(g->cabecalhos(), QStringList{"NCN"}) << Tef()->mLog->toPlainText().toStdString();
    EXPECT_TRUE(g->pedidos().value(0).contains("012-000 = 123456")) << g->pedidos().value(0).toStdString();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(g->resp()) + "IntPos.001"));
    EXPECT_TRUE(impressos.empty());
}

// Ring up, F7, the credit card's letter, F10 on a terminal finishing
// without a fiscal document: the card is paid, the sale's document issued
// all the same, the card confirmed and its vouchers printed, and the next
// sale opens.
TEST_F(TefTelaTest, VendaNoCartaoDoRegistroAProximaVenda)
{
    db.execute("update VENDAS_TERMINAIS set FLAG = 'F'");
    db.execute("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, ATALHO, USA_TEF) values "
               "(2, 'CARTAO CREDITO', 'C', 'S', 'C', 'S')");
    db.execute("insert into VENDEDORES (CODIGO, NOME, ATIVO) values (1, 'VENDEDOR UM', 'S')");
    produto(1, "AGUA MINERAL 500ML", "7891234567895", "2.50");
    dados->ChecaPDV();
    abreCaixaDireto();
    g = std::make_unique<teste::Gerenciador>("CRT aprovar VIA DO CARTAO\n");
    pdv::closing::ServicosFechamento sv;
    int emissoes = 0;
    sv.emissaoFiscal = [&emissoes](pdv::core::TDados&, int) {
        ++emissoes;
        return pdv::closing::Desfecho::feito();
    };
    InstalaCartaoTef(sv, portaTef);
    tela = std::make_unique<pdv::sale::TFrmPDV>(
        *dados, *dm,
        [sv](pdv::core::TDados& d, int venda, QWidget* parent) { return pdv::closing::AbreFechamentoVenda(d, venda, parent, sv); },
        nullptr, ServicosTela());
    tela->resize(1280, 800);
    tela->show();
    ASSERT_TRUE(Tef() && Tef()->GetIniciado());
    static_cast<TKitTEFAPIClassTXT&>(Tef()->KitTEFAPI1.TEF()).TEFTXT().Config.SetTempoEsperaLacoVerificacaoArquivo(5);
    tela->EdtProdutoP->setFocus();
    QTest::keyClicks(tela->EdtProdutoP, "7891234567895");
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_Return);
    ASSERT_EQ(tela->DBGridP->rowCount(), 1);
    const int venda = tela->venda().codigo();
    bool fechou = false;
    modal->expectForm(
        [&](QDialog& d) {
            auto* grade = d.findChild<QTableWidget*>("JVDBGrid1");
            ASSERT_TRUE(grade);
            grade->setFocus();
            QTest::keyClick(grade, Qt::Key_C);
            QTest::keyClick(&d, Qt::Key_F10);
            fechou = static_cast<pdv::closing::TfrmFechaVenda&>(d).vFinalizou;
        },
        "frmFechaVenda");
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_F7);
    EXPECT_TRUE(fechou);
    EXPECT_EQ(emissoes, 1);
    EXPECT_EQ(g->cabecalhos(), (QStringList{"ATV", "CRT", "CNF"}));
    EXPECT_EQ(impressos.size(), 2u);
    EXPECT_EQ(db.scalar("select SITUACAO from VENDAS_MASTER where CODIGO = :c", {{"c", venda}}).toString(), "F");
    EXPECT_EQ(db.scalar("select FEZ_TEF from VENDAS_FPG where VENDAS_MASTER = :c and ID_FORMA = 2", {{"c", venda}}).toString(),
              "S");
    EXPECT_EQ(tela->DBGridP->rowCount(), 0);  // the next sale
}

}  // namespace pdv::test
