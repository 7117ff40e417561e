// The card payment service on its own, without any window: a typed request
// in, an outcome out, against the stand-in TEF manager process and a real
// Firebird database. What the operator is told goes through the modal layer.
#include <gtest/gtest.h>

#include <QApplication>

#include "core/Udados.h"
#include "platform/ui/ModalTesting.h"
#include "support/TestDb.h"
#include "tef/GerenciadorStandIn.h"
#include "tef/adapters/txt/KitTEFAPITXT.h"
#include "core/TefSeam.h"
#include "tef/front/DespachoCartao.h"
#include "tef/front/ServicoCartao.h"

using namespace pdv::tef;
using namespace pdv::tef::teste;
using pdv::closing::Desfecho;

namespace {

// A screen that only records what it was asked to show.
struct TelaAnotada : TelaCartao {
    QStringList mensagens, avisos;
    int aberturas = 0, abertas = 0;
    void MostrarTela() override { ++aberturas, ++abertas; }
    void EsconderTela() override { --abertas; }
    void MostrarMensagens(const QString* operador, const QString*) override
    {
        if (operador && !operador->trimmed().isEmpty()) mensagens << *operador;
    }
    void Avisar(const QString& texto, pdv::ui::MsgKind) override { avisos << texto; }
    void Erro(const QString& texto) override { avisos << texto; }
};

class ServicoCartaoTest : public pdv::test::DadosFixture {
protected:
    // The run's TEF front end, held as the start-up holds it.
    pdv::core::PortaTef portaTef;
    std::unique_ptr<Gerenciador> g;
    std::unique_ptr<QTemporaryDir> trabalho;
    std::vector<std::string> impressos;
    std::unique_ptr<ServicoCartao> servico;
    void TearDown() override
    {
        servico.reset();
        DadosFixture::TearDown();
    }

    void Iniciar(const QByteArray& roteiro, TelaCartao* tela = nullptr)
    {
        servico.reset();
        g = std::make_unique<Gerenciador>(roteiro);
        // A new working folder: no transaction kept from another case.
        trabalho = std::make_unique<QTemporaryDir>();
        servico = std::make_unique<ServicoCartao>(&dados->Conexao,
                                                  [this](const std::string& t) { impressos.push_back(t); }, tela);
        servico->ConfigurarTEF({});
        servico->KitTEFAPI1.SetDiretorioTrabalho(trabalho->path().toStdString());
        servico->PastaClienteTEF = g->tmp.path().toStdString();
        servico->AtivarTEF(int(TKitTEFAPITipo::tefTXT));
        auto& txt = static_cast<TKitTEFAPIClassTXT&>(servico->KitTEFAPI1.TEF()).TEFTXT();
        txt.Config.SetTempoEsperaLacoVerificacaoArquivo(5);
        txt.Config.SetTempoLimiteEsperaStatus(400);
        // The shop's rows, as the back office leaves them: on a server a
        // terminal's login does not choose the key of a new row.
        auto& c = db;
        c.execute("delete from VENDAS_FPG");
        c.execute("delete from FORMA_PAGAMENTO");
        c.execute("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, USA_TEF) values (1, 'CREDITO', 'C', 'S')");
        c.execute("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, FEZ_TEF) values (7, 1, 1, 'C', 30, 'N')");
    }
    PedidoCartao Pedido()
    {
        PedidoCartao p;
        p.gravar = [this](const AprovacaoCartao& a) { pdv::closing::GravaAprovacaoCartao(dados->Conexao, a); };
        p.venda = 1;
        p.linha = 7;
        p.tipo = TipoCartao::Credito;
        p.valor = pdv::Currency(30);
        p.totalVenda = pdv::Currency(30);
        return p;
    }
    QString Linha()
    {
        return dados->Conexao
            .scalar("select FEZ_TEF || '/' || coalesce(NSU, '') || '/' || coalesce(REDE, '') || '/' || "
                    "coalesce(CODIGOAUTORIZACAO, '') from VENDAS_FPG where CODIGO = 7")
            .toString();
    }
};

}  // namespace

// Each answer of the manager is one outcome of the door; only an approval
// writes the line, and the request carries the sale and the amount asked.
TEST_F(ServicoCartaoTest, CadaRespostaDoAdquirenteEUmDesfecho)
{
    struct Caso {
        const char* nome;
        QByteArray roteiro;
        Desfecho::Estado estado;
        QString motivo;           // the outcome's text starts with it
        QStringList mensagens;    // told through the modal layer
    };
    const std::vector<Caso> casos = {
        {"aprovada", "CRT aprovar VIA 1\n", Desfecho::Estado::Feito, "", {}},
        {"negada", "CRT recusar SALDO INSUFICIENTE\n", Desfecho::Estado::Recusado, "SALDO INSUFICIENTE",
         {"Operação TEF falhou: SALDO INSUFICIENTE"}},
        {"resposta perdida", "CRT silencio\n", Desfecho::Estado::Desconhecido, "Gerenciador Padrão não está respondendo",
         {}},
        {"valor divergente", "CRT alterar 003-000=1\n", Desfecho::Estado::Recusado, "A transação TEF foi desfeita: o valor aprovado",
         {"A transação TEF foi desfeita: o valor aprovado (R$ 0,01) difere do valor do pagamento (R$ 30,00)."}},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        Iniciar(k.roteiro);
        for (const QString& m : k.mensagens) modal->expectMessage(m);
        const Desfecho d = servico->PagarCartao(Pedido());
        EXPECT_EQ(d.estado, k.estado) << d.motivo.toStdString();
        EXPECT_TRUE(k.motivo.isEmpty() ? d.motivo.isEmpty() : d.motivo.startsWith(k.motivo)) << d.motivo.toStdString();
        const QString linha = Linha();
        if (k.estado == Desfecho::Estado::Feito) {
            const QStringList campos = linha.split('/');
            ASSERT_EQ(campos.size(), 4);
            EXPECT_EQ(campos[0], "S");
            EXPECT_FALSE(campos[1].isEmpty());
            EXPECT_EQ(campos[2], "REDE");
            EXPECT_EQ(campos[3], "AUT" + campos[1]);
        } else {
            EXPECT_EQ(linha, "N///");
        }
        EXPECT_TRUE(g->pedidos().size() >= 2u);
        EXPECT_TRUE(g->pedidos().at(1).contains("002-000 = 1 |")) << g->pedidos().at(1).toStdString();
        EXPECT_TRUE(g->pedidos().at(1).contains("003-000 = 3000")) << g->pedidos().at(1).toStdString();
        EXPECT_EQ(QApplication::topLevelWidgets().size(), 0);
    }
}

// The acquirer denies without a text (a status, no operator text): still a
// denial, nothing written, nothing to undo.
TEST_F(ServicoCartaoTest, NegadaSemTextoContinuaNegada)
{
    TelaAnotada tela;
    Iniciar("CRT recusar\n", &tela);
    const Desfecho d = servico->PagarCartao(Pedido());
    EXPECT_EQ(d.estado, Desfecho::Estado::Recusado);
    EXPECT_TRUE(d.motivo.isEmpty()) << d.motivo.toStdString();
    EXPECT_EQ(Linha(), "N///");
    EXPECT_EQ(tela.aberturas, 1);
    EXPECT_EQ(tela.abertas, 0);
    EXPECT_EQ(g->cabecalhos(), (QStringList{"ATV", "CRT"}));
}

// After the fiscal document: confirmed and printed; a confirmation the
// manager never answers is pending (not undone); an open sale's card undone
// with its line cleared.
TEST_F(ServicoCartaoTest, ConfirmaOuDesfazDepoisDoDocumento)
{
    struct Caso {
        const char* nome;
        QByteArray roteiro;
        bool confirmar;
        Desfecho::Estado estado;
        QString cabecalho, linha;
    };
    for (const Caso& k : std::vector<Caso>{{"confirmada", "CRT aprovar VIA 1\n", true, Desfecho::Estado::Feito, "CNF", "S"},
                                           {"sem resposta", "CRT aprovar VIA 1\nCNF silencio\n", true,
                                            Desfecho::Estado::Pendente, "CNF", "S"},
                                           {"desfeita", "CRT aprovar VIA 1\n", false, Desfecho::Estado::Feito, "NCN", "N"}}) {
        SCOPED_TRACE(k.nome);
        impressos.clear();
        TelaAnotada tela;
        Iniciar(k.roteiro, &tela);
        ASSERT_TRUE(servico->PagarCartao(Pedido()).concluido());
        Desfecho d = Desfecho::feito();
        if (k.confirmar) d = servico->ConfirmarCartoes(1);
        else pdv::closing::LimpaCartoesDesfeitos(dados->Conexao, 1, servico->DesfazerCartoes(1));
        EXPECT_EQ(d.estado, k.estado) << d.motivo.toStdString();
        EXPECT_EQ(g->cabecalhos().mid(2), QStringList{k.cabecalho});
        EXPECT_EQ(Linha().left(1), k.linha);
        EXPECT_EQ(impressos.size(), k.estado == Desfecho::Estado::Feito && k.confirmar ? 2u : 0u);
        // Another sale's confirmation touches nothing of this one.
        EXPECT_TRUE(servico->ConfirmarCartoes(2).concluido());
        EXPECT_EQ(g->cabecalhos().size(), 3);
    }
}

// An approval whose payment line is gone when it is to be written (the sale
// changed meanwhile) is no payment: not Feito, and the dispatch undoes it
// at the manager.
TEST_F(ServicoCartaoTest, AprovacaoSemLinhaNaoEFeitaEEDesfeita)
{
    Iniciar("CRT aprovar VIA 1\n");
    dados->Conexao.execute("delete from VENDAS_FPG where CODIGO = 7");
    const Desfecho d = servico->PagarCartao(Pedido());
    EXPECT_EQ(d.estado, Desfecho::Estado::Desconhecido) << d.motivo.toStdString();
    EXPECT_TRUE(d.motivo.contains(QString::fromUtf8("Linha de pagamento 7 não encontrada"))) << d.motivo.toStdString();
    servico->DesfazerCartoes(1);
    EXPECT_EQ(g->cabecalhos().mid(2), QStringList{"NCN"});
    EXPECT_EQ(dados->Conexao.scalar("select count(*) from VENDAS_FPG where FEZ_TEF = 'S'").toInt(), 0);
}

// The closing's card step on the service as the shared front end: a lost
// answer comes back with the text the closing tells (the closing undoes).
TEST_F(ServicoCartaoTest, RespostaPerdidaPeloDespachoDesfazETemAviso)
{
    Iniciar("CRT silencio\n");
    portaTef.setFrmTef(std::move(servico));
    pdv::closing::ServicosFechamento s;
    InstalaCartaoTef(s, portaTef);
    const Desfecho d = s.pagamentosCartao(*dados, 1, pdv::closing::LerLinhasPagamento(dados->Conexao, 1));
    portaTef.setFrmTef(nullptr);
    EXPECT_EQ(d.estado, Desfecho::Estado::Desconhecido);
    EXPECT_EQ(d.motivo, QString::fromUtf8("Ocorreu um erro inesperado no processo de pagamento: Gerenciador Padrão não "
                                          "está respondendo"));
    EXPECT_EQ(Linha(), "N///");
}
