// The closing's card lines through the TEF front end: against the stand-in
// TEF manager process and a real Firebird database, with the fiscal issue
// played by the test.
#include <gtest/gtest.h>

#include "core/Udados.h"
#include "platform/ui/ModalTesting.h"
#include "support/TestDb.h"
#include "tef/GerenciadorStandIn.h"
#include "tef/adapters/txt/KitTEFAPITXT.h"
#include "tef/front/DespachoCartao.h"
#include "tef/front/uTef.h"

using namespace pdv::tef;
using namespace pdv::tef::teste;
using pdv::closing::Desfecho;

namespace {

class TefDespacho : public pdv::test::DadosFixture {
protected:
    std::unique_ptr<Gerenciador> g;
    QTemporaryDir trabalho;
    std::vector<std::string> impressos;
    TFrmTef* tef = nullptr;

    void Iniciar(const QByteArray& roteiro)
    {
        g = std::make_unique<Gerenciador>(roteiro);
        auto f = std::make_unique<TFrmTef>(&dados->Conexao, [this](const std::string& t) { impressos.push_back(t); });
        tef = f.get();
        tef->ConfigurarTEF({});
        tef->KitTEFAPI1.SetDiretorioTrabalho(trabalho.path().toStdString());
        tef->PastaClienteTEF = g->tmp.path().toStdString();
        tef->AtivarTEF(int(TKitTEFAPITipo::tefTXT));
        static_cast<TKitTEFAPIClassTXT&>(tef->KitTEFAPI1.TEF()).TEFTXT().Config.SetTempoEsperaLacoVerificacaoArquivo(5);
        pdv::core::setFrmTef(std::move(f));
        auto& c = dados->Conexao;
        c.execute("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, USA_TEF) values (1, 'CREDITO', 'C', 'S')");
        c.execute("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, USA_TEF) values (2, 'DEBITO', 'E', 'S')");
        c.execute("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, FEZ_TEF) values (7, 1, 1, 'C', 30, 'N')");
        c.execute("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, FEZ_TEF) values (8, 1, 2, 'E', 20, 'N')");
    }
    void TearDown() override
    {
        pdv::core::setFrmTef(nullptr);
        DadosFixture::TearDown();
    }
    QString FezTef(int codigo)
    {
        return dados->Conexao.scalar(QString("select FEZ_TEF || '/' || coalesce(NSU, '') from VENDAS_FPG where CODIGO = %1").arg(codigo)).toString();
    }
};

}  // namespace

TEST_F(TefDespacho, SegundaLinhaRecusadaDepoisPagaEConfirmadaComAPrimeira)
{
    Iniciar("CRT aprovar VIA 1\nCRT recusar NEGADA\nCRT aprovar VIA 2\n");
    pdv::closing::ServicosFechamento s;
    int emitidas = 0;
    s.emissaoFiscal = [&](pdv::core::TDados&, int) {
        ++emitidas;
        EXPECT_FALSE(g->cabecalhos().contains("CNF"));  // the document before any confirmation
        return Desfecho::feito();
    };
    InstalaCartaoTef(s);
    modal->expectMessage("Operação TEF falhou: NEGADA");
    modal->expectMessage("A transação TEF falhou. A finalização da venda foi interrompida.");
    EXPECT_FALSE(s.pagamentosCartao(*dados, 1).concluido());
    EXPECT_TRUE(FezTef(7).startsWith("S/"));
    EXPECT_EQ(FezTef(8), "N/");
    // F10 again: only the refused line is sent, under the same sale.
    EXPECT_TRUE(s.pagamentosCartao(*dados, 1).concluido());
    EXPECT_TRUE(FezTef(8).startsWith("S/"));
    EXPECT_EQ(g->cabecalhos(), (QStringList{"ATV", "CRT", "ATV", "CRT", "ATV", "CRT"}));
    EXPECT_TRUE(s.emissaoFiscal(*dados, 1).concluido());
    EXPECT_EQ(emitidas, 1);
    EXPECT_EQ(g->cabecalhos().mid(6), (QStringList{"CNF", "CNF"}));
    EXPECT_EQ(impressos.size(), 4u);
    // A conclusion with every line paid goes on without sending anything.
    EXPECT_TRUE(s.pagamentosCartao(*dados, 1).concluido());
    EXPECT_EQ(g->cabecalhos().size(), 8);
}

TEST_F(TefDespacho, EmissaoComErroDesfazELimpaAsLinhas)
{
    Iniciar("");
    pdv::closing::ServicosFechamento s;
    s.emissaoFiscal = [](pdv::core::TDados&, int) -> Desfecho { throw std::runtime_error("SEFAZ fora do ar"); };
    InstalaCartaoTef(s);
    ASSERT_TRUE(s.pagamentosCartao(*dados, 1).concluido());
    EXPECT_THROW(s.emissaoFiscal(*dados, 1), std::runtime_error);
    EXPECT_EQ(g->cabecalhos().mid(4), (QStringList{"NCN", "NCN"}));
    EXPECT_EQ(FezTef(7), "N/");
    EXPECT_EQ(FezTef(8), "N/");
    EXPECT_TRUE(impressos.empty());
}
