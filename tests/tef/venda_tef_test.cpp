// A sale paid by card through the forms, headless, as an operator does it:
// the closing form (F10), the TEF front end started as the sale screen
// starts it, the stand-in TEF manager process, the loopback tax authority
// and the receipt printer writing into a capture file.
#include "closing/ClosingFixture.h"

#include "closing/uEmissaoNFCe.h"
#include "closing/uFechaVenda.h"
#include "core/schema/TabelasImpressao.h"
#include "dfe/KitNFe.h"
#include "peripherals/posprinter/udmImpressao.Dados.h"
#include "support/SefazStandIn.NFCe.h"
#include "support/SefazStandIn.h"
#include "tef/GerenciadorStandIn.h"
#include "tef/adapters/txt/KitTEFAPITXT.h"
#include "tef/front/DespachoCartao.h"
#include "tef/front/uTef.h"

#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using pdv::closing::Desfecho;
using namespace pdv::tef;

namespace pdv::test {

class TefVendaTest : public ClosingFixture {
protected:
    static void SetUpTestSuite() { certs = GerarCertificados(std::string(PDV_TEST_BINARY_DIR) + "/certs-tef", "11222333000181"); }

    void SetUp() override
    {
        ClosingFixture::SetUp();
        pdv::core::schema::ensureColunasImpressora(db);
        captura = trabalho.filePath("impressora.prn");
        dados->nometerminal = dados->Getcomputer();
        empresa("CNPJ = '11.222.333/0001-81', IE = '111.222.330.446', ENDERECO = 'RUA A', NUMERO = '10', "
                "BAIRRO = 'CENTRO', CIDADE = 'SAO PAULO', UF = 'SP', CEP = '01001-000', FONE = '(11) 3333-4444', "
                "ID_UF = 35, ID_CIDADE = 3550308, CRT = 1");
        terminal(QString("TIPOIMPRESSORA = '2', MODELO = 'EPSON', PORTA = 'FILE:%1', COLUNAS = 40, SERIE = '1', "
                         "NUMERACAO_INICIAL = '1', FLAG = 'N', USA_TEF = 'S', TEF_GERENCIADOR = %2, "
                         "TEF_CONFIRMA_TRANS_AUTO = 'N', TEF_VIA_CLIENTE = '0', TEF_TRANSACAO_PENDENTE = '0', "
                         "TEF_PENDENCIA_INICIALIZACAO = '1', TEF_APLICACAO = 'PDV', TEF_VERSAO = '1.0'")
                     .arg(captura)
                     .arg(int(TKitTEFAPITipo::tefTXT)));
        db.execute("update FORMA_PAGAMENTO set USA_TEF = 'S', GERACR = null where CODIGO in (2, 3)");
        db.execute("insert into IBPT (CODIGO, NACIONALFEDERAL, IMPORTADOSFEDERAL, ESTADUAL, MUNICIPAL) "
                   "values ('19059090', '4.20', '6.10', '18.00', '0.00')");
        db.execute("insert into PRODUTO (CODIGO, DESCRICAO, CODBARRA, UNIDADE, NCM, CFOP, CSTICMS, CSOSN, CSTS, ALIQ_ICM, "
                   "ALIQ_PIS, ALIQ_COF, QTD_FISCAL, QTD_ATUAL) values (1, 'PAO DE FORMA', '7891000315507', 'UN', "
                   "'19059090', '5102', '000', '102', '49', 0, 0, 0, 10, 10)");
        db.execute("update VENDAS_PARAMETROS set AMBIENTE = 0, TIPO_APLICATIVO = 'N' where EMPRESA = 1");
        dados->ChecaPDV();
        pdv::peripherals::LigarAoBanco(impressora, *dados);
        pdv::peripherals::DMImpressao = &impressora;
        dados->fabricaTef = [this]() -> std::unique_ptr<pdv::core::TefFrontEnd> {
            auto t = std::make_unique<TFrmTef>(&dados->Conexao);
            t->PastaClienteTEF = g->tmp.path().toStdString();
            t->KitTEFAPI1.SetDiretorioTrabalho(trabalho.filePath("tef").toStdString());
            return t;
        };
    }
    void TearDown() override
    {
        pdv::core::setFrmTef(nullptr);
        pdv::peripherals::DMImpressao = nullptr;
        ClosingFixture::TearDown();
    }
    // The TEF started as the sale screen starts it (USA_TEF "S").
    TFrmTef& IniciarTef(const QByteArray& roteiro)
    {
        g = std::make_unique<teste::Gerenciador>(roteiro);
        EXPECT_TRUE(dados->InicializaTef());
        auto* tef = dynamic_cast<TFrmTef*>(pdv::core::FrmTef());
        static_cast<TKitTEFAPIClassTXT&>(tef->KitTEFAPI1.TEF()).TEFTXT().Config.SetTempoEsperaLacoVerificacaoArquivo(5);
        return *tef;
    }
    pdv::closing::ServicosFechamento Servicos(pdv::dfe::TKitNFe& nfe)
    {
        pdv::closing::ServicosFechamento sv;
        sv.emissaoFiscal = [&nfe](pdv::core::TDados& d, int venda) {
            const auto r = pdv::closing::EmiteNFCe(d, nfe, venda);
            return r.resultado == pdv::closing::ResultadoNFCe::Autorizada ? Desfecho::feito() : Desfecho::recusado(r.motivo);
        };
        InstalaCartaoTef(sv);
        return sv;
    }
    // The payment grid: the form's shortcut letter takes what remains; then
    // `valor` typed on that form's line when given.
    static void Paga(pdv::closing::TfrmFechaVenda& form, Qt::Key letra, const char* valor = nullptr)
    {
        auto* grade = form.findChild<QTableWidget*>("JVDBGrid1");
        grade->setFocus();
        QTest::keyClick(grade, letra);
        if (!valor) return;
        for (int r = 0; r < grade->rowCount(); ++r)
            if (grade->item(r, 1) && grade->item(r, 1)->text() == "CARTAO CREDITO") grade->item(r, 2)->setText(valor);
    }
    QString Linha(int venda, int forma, const char* colunas)
    {
        return db.scalar(QString("select %1 from VENDAS_FPG where VENDAS_MASTER = :v and ID_FORMA = :f").arg(colunas),
                         {{"v", venda}, {"f", forma}})
            .toString();
    }
    QByteArray Capturado() { return teste::Ler(captura); }

    static CertificadosTeste certs;
    QTemporaryDir trabalho;
    QString captura;
    pdv::peripherals::TDMImpressao impressora;
    std::unique_ptr<teste::Gerenciador> g;
};
CertificadosTeste TefVendaTest::certs;

// Ring up, F7 (the closing form), the credit card's line, F10: ATV and CRT
// reach the manager, the line is written, the NFC-e is authorised, then CNF
// and both vouchers in the capture file; the sale is finished.
TEST_F(TefVendaTest, CartaoDeCreditoPeloF10AteANFCe)
{
    IniciarTef("CRT aprovar VIA DO CLIENTE CARTAO|VISA CREDITO R$ 25,90\n");
    SefazStandIn sefaz(certs);
    const std::string pastaNfe = PastaDoTeste("tef-nfce-");
    pdv::dfe::TKitNFe nfe;
    ConfigurarNFCe(nfe, certs, EscreverServicosNFCe(sefaz, pastaNfe), pastaNfe);
    ResponderEmOperacao(sefaz);
    ResponderAutorizando(sefaz);
    const int v = venda({"25.90"});
    pdv::closing::TfrmFechaVenda form(*dados, v, nullptr, Servicos(nfe));
    form.show();
    QApplication::processEvents();
    Paga(form, Qt::Key_C);
    QTest::keyClick(&form, Qt::Key_F10);
    EXPECT_TRUE(form.vFinalizou);
    EXPECT_EQ(situacao(v), "F");
    EXPECT_EQ(g->cabecalhos(), (QStringList{"ATV", "CRT", "CNF"}));
    EXPECT_TRUE(g->pedidos()[1].contains("003-000 = 2590")) << g->pedidos()[1].toStdString();
    EXPECT_EQ(Linha(v, 2, "FEZ_TEF || '/' || INDICE || '/' || REDE || '/' || coalesce(REDECNPJ, '') || '/' || CODIGOAUTORIZACAO"),
              "S/03/REDE//AUT" + Linha(v, 2, "NSU"));
    EXPECT_FALSE(Linha(v, 2, "NSU").isEmpty());
    int autorizacoes = 0;
    for (const auto& p : sefaz.Pedidos()) autorizacoes += p.caminho.find("autorizacao") != std::string::npos;
    EXPECT_EQ(autorizacoes, 1);
    // Both copies of the voucher (customer copy rule 0) in the capture file.
    const QByteArray impresso = Capturado();
    EXPECT_EQ(impresso.count("VISA CREDITO R$ 25,90"), 2) << impresso.toStdString();
}

// A declined card: the two messages, the line untouched, nothing fiscal,
// the sale still open.
TEST_F(TefVendaTest, CartaoRecusadoDeixaAVendaAberta)
{
    IniciarTef("CRT recusar SALDO INSUFICIENTE\n");
    int emissoes = 0;
    pdv::closing::ServicosFechamento sv;
    sv.emissaoFiscal = [&](pdv::core::TDados&, int) {
        ++emissoes;
        return Desfecho::feito();
    };
    InstalaCartaoTef(sv);
    const int v = venda({"25.90"});
    pdv::closing::TfrmFechaVenda form(*dados, v, nullptr, sv);
    form.show();
    Paga(form, Qt::Key_C);
    modal->expectMessage("Operação TEF falhou: SALDO INSUFICIENTE");
    modal->expectMessage("A transação TEF falhou. A finalização da venda foi interrompida.");
    QTest::keyClick(&form, Qt::Key_F10);
    EXPECT_FALSE(form.vFinalizou);
    EXPECT_EQ(emissoes, 0);
    EXPECT_NE(situacao(v), "F");
    EXPECT_EQ(Linha(v, 2, "FEZ_TEF || '/' || coalesce(NSU, '')"), "N/");
    EXPECT_FALSE(g->cabecalhos().contains("CNF"));
}

// Two card lines, the second declined, then the form left with Esc: the
// approved one is undone (NCN) and its line cleared.
TEST_F(TefVendaTest, SairSemConcluirDesfazOCartaoAprovado)
{
    IniciarTef("CRT aprovar VIA 1\nCRT recusar NEGADA\n");
    pdv::closing::ServicosFechamento sv;
    sv.emissaoFiscal = [](pdv::core::TDados&, int) { return Desfecho::feito(); };
    InstalaCartaoTef(sv);
    const int v = venda({"30.00"});
    pdv::closing::TfrmFechaVenda form(*dados, v, nullptr, sv);
    form.show();
    Paga(form, Qt::Key_C, "10,00");
    Paga(form, Qt::Key_E);
    modal->expectMessage("Operação TEF falhou: NEGADA");
    modal->expectMessage("A transação TEF falhou. A finalização da venda foi interrompida.");
    QTest::keyClick(&form, Qt::Key_F10);
    ASSERT_FALSE(form.vFinalizou);
    ASSERT_EQ(Linha(v, 2, "FEZ_TEF"), "S");
    modal->expectConfirm(true, "Tem certeza de que deseja sair da tela de forma de pagamento?");
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(g->cabecalhos(), (QStringList{"ATV", "CRT", "ATV", "CRT", "NCN"}));
    EXPECT_EQ(Linha(v, 2, "FEZ_TEF || '/' || coalesce(NSU, '')"), "N/");
    EXPECT_TRUE(Capturado().isEmpty());
}

// A terminal finishing without a fiscal document (FLAG "F"): the card
// transaction is confirmed and its vouchers printed before the sale is
// marked finished; left unconfirmed, the manager would undo it at the next
// transaction while the sale stood as paid.
TEST_F(TefVendaTest, SemDocumentoFiscalConfirmaAntesDeFinalizar)
{
    terminal("FLAG = 'F'");
    dados->ChecaPDV();
    IniciarTef("CRT aprovar COMPROVANTE SEM NOTA\n");
    pdv::closing::ServicosFechamento sv;
    InstalaCartaoTef(sv);
    const int v = venda({"25.90"});
    pdv::closing::TfrmFechaVenda form(*dados, v, nullptr, sv);
    form.show();
    Paga(form, Qt::Key_C);
    QTest::keyClick(&form, Qt::Key_F10);
    if (!form.vFinalizou) {
        EXPECT_EQ(g->cabecalhos(), (QStringList{"ATV", "CRT"}));
        form.cxFinalizar->click();
    }
    EXPECT_TRUE(form.vFinalizou);
    EXPECT_EQ(situacao(v), "F");
    EXPECT_EQ(g->cabecalhos(), (QStringList{"ATV", "CRT", "CNF"}));
    EXPECT_EQ(Capturado().count("COMPROVANTE SEM NOTA"), 2);
    EXPECT_EQ(Linha(v, 2, "FEZ_TEF"), "S");
}

}  // namespace pdv::test
