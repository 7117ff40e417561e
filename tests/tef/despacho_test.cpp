// The closing's card lines through the TEF front end: against the stand-in
// TEF manager process and a real Firebird database, with the fiscal issue
// played by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "closing/Fechamento.h"
#include "core/Udados.h"
#include "platform/ui/ModalTesting.h"
#include "support/TestDb.h"
#include "tef/GerenciadorStandIn.h"
#include "tef/adapters/txt/KitTEFAPITXT.h"
#include "core/TefSeam.h"
#include "tef/front/DespachoCartao.h"
#include "tef/front/uTef.h"

using namespace pdv::tef;
using namespace pdv::tef::teste;
using pdv::closing::Desfecho;

namespace {

class TefDespacho : public pdv::test::DadosFixture {
protected:
    // The run's TEF front end, held as the start-up holds it.
    pdv::core::PortaTef portaTef;
    std::unique_ptr<Gerenciador> g;
    QTemporaryDir trabalho;
    std::vector<std::string> impressos;
    // The printer throws while this is set (the paper ran out).
    std::optional<std::string> falhaImpressora;
    TFrmTef* tef = nullptr;

    void Iniciar(const QByteArray& roteiro)
    {
        g = std::make_unique<Gerenciador>(roteiro);
        auto f = std::make_unique<TFrmTef>(&dados->Conexao, [this](const std::string& t) {
            if (falhaImpressora) throw std::runtime_error(*falhaImpressora);
            impressos.push_back(t);
        });
        tef = f.get();
        tef->ConfigurarTEF({});
        tef->KitTEFAPI1.SetDiretorioTrabalho(trabalho.path().toStdString());
        tef->PastaClienteTEF = g->tmp.path().toStdString();
        tef->AtivarTEF(int(TKitTEFAPITipo::tefTXT));
        static_cast<TKitTEFAPIClassTXT&>(tef->KitTEFAPI1.TEF()).TEFTXT().Config.SetTempoEsperaLacoVerificacaoArquivo(5);
        portaTef.setFrmTef(std::move(f));
        // The shop's rows, as the back office leaves them: on a server a
        // terminal's login does not choose the key of a new row.
        auto& c = db;
        c.execute("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, USA_TEF) values (1, 'CREDITO', 'C', 'S')");
        c.execute("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, USA_TEF) values (2, 'DEBITO', 'E', 'S')");
        c.execute("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, FEZ_TEF) values (7, 1, 1, 'C', 30, 'N')");
        c.execute("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, FEZ_TEF) values (8, 1, 2, 'E', 20, 'N')");
    }
    void TearDown() override
    {
        portaTef.setFrmTef(nullptr);
        DadosFixture::TearDown();
    }
    // The closing's card step on its own payment lines.
    static Desfecho Cartoes(pdv::closing::ServicosFechamento& s, pdv::core::TDados& d)
    {
        return s.pagamentosCartao(d, 1, pdv::closing::LerLinhasPagamento(d.Conexao, 1));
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
    InstalaCartaoTef(s, portaTef);
    modal->expectMessage("Operação TEF falhou: NEGADA");
    const Desfecho negada = Cartoes(s, *dados);
    EXPECT_EQ(negada.estado, Desfecho::Estado::Recusado);
    // The closing tells the interruption with the acquirer's text.
    EXPECT_EQ(negada.motivo, "A transação TEF falhou. A finalização da venda foi interrompida.\nNEGADA");
    EXPECT_TRUE(FezTef(7).startsWith("S/"));
    EXPECT_EQ(FezTef(8), "N/");
    // F10 again: only the refused line is sent, under the same sale.
    EXPECT_TRUE(Cartoes(s, *dados).concluido());
    EXPECT_TRUE(FezTef(8).startsWith("S/"));
    EXPECT_EQ(g->cabecalhos(), (QStringList{"ATV", "CRT", "ATV", "CRT", "ATV", "CRT"}));
    EXPECT_TRUE(s.emissaoFiscal(*dados, 1).concluido());
    EXPECT_EQ(emitidas, 1);
    // The closing confirms by name after the document.
    EXPECT_TRUE(s.confirmaCartao(*dados, 1).concluido());
    EXPECT_EQ(g->cabecalhos().mid(6), (QStringList{"CNF", "CNF"}));
    EXPECT_EQ(impressos.size(), 4u);
    // A conclusion with every line paid goes on without sending anything.
    EXPECT_TRUE(Cartoes(s, *dados).concluido());
    EXPECT_EQ(g->cabecalhos().size(), 8);
}

TEST_F(TefDespacho, EmissaoComErroDesfazELimpaAsLinhas)
{
    Iniciar("");
    pdv::closing::ServicosFechamento s;
    s.emissaoFiscal = [](pdv::core::TDados&, int) -> Desfecho { throw std::runtime_error("SEFAZ fora do ar"); };
    InstalaCartaoTef(s, portaTef);
    ASSERT_TRUE(Cartoes(s, *dados).concluido());
    EXPECT_THROW(s.emissaoFiscal(*dados, 1), std::runtime_error);
    // The sale left open: the closing undoes its cards by name.
    s.desfazCartao(*dados, 1);
    EXPECT_EQ(g->cabecalhos().mid(4), (QStringList{"NCN", "NCN"}));
    EXPECT_EQ(FezTef(7), "N/");
    EXPECT_EQ(FezTef(8), "N/");
    EXPECT_TRUE(impressos.empty());
}

// The printer fails after the NFC-e: the transactions confirmed stay
// confirmed (nothing undone, the lines paid), the operator is told, and the
// kept vouchers print at the next administrative function.
TEST_F(TefDespacho, ImpressoraFalhaDepoisDaConfirmacaoNaoDesfazOPagamento)
{
    Iniciar("CRT aprovar VIA 1\nCRT aprovar VIA 2\n");
    pdv::closing::ServicosFechamento s;
    InstalaCartaoTef(s, portaTef);
    ASSERT_TRUE(Cartoes(s, *dados).concluido());
    falhaImpressora = "Impressora sem papel";
    const Desfecho c = s.confirmaCartao(*dados, 1);
    EXPECT_EQ(c.estado, Desfecho::Estado::Feito);
    EXPECT_TRUE(c.motivo.startsWith("O comprovante TEF não pôde ser impresso: Impressora sem papel")) << c.motivo.toStdString();
    EXPECT_EQ(g->cabecalhos().mid(4), (QStringList{"CNF", "CNF"}));
    EXPECT_TRUE(FezTef(7).startsWith("S/"));
    EXPECT_TRUE(FezTef(8).startsWith("S/"));
    EXPECT_TRUE(impressos.empty());
    // Leaving afterwards undoes nothing of a finished sale.
    dados->Conexao.execute("insert into VENDAS_MASTER (CODIGO, SITUACAO) values (1, 'F')");
    s.desfazCartao(*dados, 1);
    EXPECT_EQ(g->cabecalhos().size(), 6);
    // The reprint from the stored responses, offered by Ctrl+T.
    falhaImpressora.reset();
    modal->expectConfirm(true, "O comprovante TEF da venda 1 não foi impresso");
    tef->Administrativo();
    auto vias = [&](const char* t) {
        return std::count_if(impressos.begin(), impressos.end(), [&](const std::string& i) { return i.find(t) != std::string::npos; });
    };
    EXPECT_EQ(vias("VIA 1"), 2);
    EXPECT_EQ(vias("VIA 2"), 2);
    EXPECT_FALSE(g->cabecalhos().contains("NCN"));
    EXPECT_FALSE(g->cabecalhos().contains("CNC"));
}

// The manager silent at the confirmation after the NFC-e: nothing is
// undone (the sale stands finished), the closing hears Pendente with the
// reason to tell, and the transaction stays kept for the next start.
TEST_F(TefDespacho, ConfirmacaoSemRespostaFicaPendenteSemDesfazer)
{
    Iniciar("CRT aprovar VIA 1\nCNF silencio\n");
    static_cast<TKitTEFAPIClassTXT&>(tef->KitTEFAPI1.TEF()).TEFTXT().Config.SetTempoLimiteEsperaStatus(300);
    dados->Conexao.execute("delete from VENDAS_FPG where CODIGO = 8");
    pdv::closing::ServicosFechamento s;
    InstalaCartaoTef(s, portaTef);
    ASSERT_TRUE(Cartoes(s, *dados).concluido());
    const Desfecho c = s.confirmaCartao(*dados, 1);
    EXPECT_EQ(c.estado, Desfecho::Estado::Pendente);
    EXPECT_TRUE(c.motivo.startsWith("A confirmação da transação TEF não foi concluída: ")) << c.motivo.toStdString();
    EXPECT_EQ(g->cabecalhos(), (QStringList{"ATV", "CRT", "CNF"}));
    EXPECT_TRUE(FezTef(7).startsWith("S/"));
    EXPECT_EQ(tef->KitTEFAPI1.RespostasTEF().Count(), 1);
    EXPECT_FALSE(tef->KitTEFAPI1.RespostasTEF().Items(0).CNFEnviado());
    EXPECT_TRUE(impressos.empty());
}

// Hostile answers of the manager to a payment of 30,00: each approval that
// cannot stand is undone (NCN), the operator told why in Portuguese, and the
// line stays unpaid.
TEST_F(TefDespacho, AprovacaoQueNaoConfereEDesfeita)
{
    struct Caso {
        const char* nome;
        const char* mudancas;
        const char* mensagem;
    };
    const std::vector<Caso> casos = {
        {"valor de um centavo", "003-000=1",
         "A transação TEF foi desfeita: o valor aprovado (R$ 0,01) difere do valor do pagamento (R$ 30,00)."},
        {"valor negativo", "003-000=-1250", "A transação TEF foi desfeita: o valor aprovado (R$ -12,50) difere"},
        {"valor de 23 dígitos", "003-000=12345678901234567890123",
         "A transação TEF foi desfeita: o valor aprovado (\"12345678901234567890123\") não é um valor válido; o "
         "pagamento é de R$ 30,00."},
        {"linhas de comprovante negativas", "028-000=-1",
         "A transação TEF foi desfeita: a quantidade de linhas do comprovante é inválida (-1)."},
        {"sem NSU", "012-000=", "A transação TEF foi desfeita: a aprovação não traz o NSU da transação."},
        {"NSU maior que a coluna", "012-000=12345678901234567890123456789012345678901",
         "A transação TEF foi desfeita: o NSU da aprovação tem 41 caracteres; o máximo é 40."},
        {"NSU de 10.000 dígitos", "012-000=#10000",
         "A transação TEF foi desfeita: o NSU da aprovação tem 10000 caracteres; o máximo é 40."},
        {"rede maior que a coluna", "010-000=REDE-COM-NOME-LONGO-DEMAIS-PARA-A-COLUNA-DA-LINHA-DE-PAGAMENTO",
         "A transação TEF foi desfeita: a rede da aprovação tem 62 caracteres; o máximo é 60."},
        {"sem status", "009-000=", "Operação TEF falhou: Resposta do TEF sem o status da transação (campo 009-000)"},
        {"status ilegível", "009-000=X",
         "Operação TEF falhou: Resposta do TEF com status da transação ilegível (campo 009-000 = \"X\")"},
        {"status repetido", "+009-000=5",
         "Operação TEF falhou: Resposta do TEF com o status da transação repetido (campo 009-000 = \"0\", \"5\")"},
    };
    QByteArray roteiro;
    for (const Caso& c : casos) roteiro += QByteArray("CRT alterar ") + c.mudancas + "\n";
    Iniciar(roteiro);
    dados->Conexao.execute("delete from VENDAS_FPG where CODIGO = 8");
    pdv::closing::ServicosFechamento s;
    InstalaCartaoTef(s, portaTef);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const int antes = g->cabecalhos().size();
        modal->expectMessage(QString::fromUtf8(c.mensagem));
        const Desfecho d = Cartoes(s, *dados);
        EXPECT_FALSE(d.concluido());
        EXPECT_TRUE(d.motivo.startsWith("A transação TEF falhou. A finalização da venda foi interrompida."))
            << d.motivo.toStdString();
        EXPECT_EQ(g->cabecalhos().mid(antes), (QStringList{"ATV", "CRT", "NCN"}));
        EXPECT_EQ(FezTef(7), "N/");
        // Nothing is left for the closing to confirm.
        EXPECT_TRUE(s.confirmaCartao(*dados, 1).concluido());
        EXPECT_EQ(g->cabecalhos().size(), antes + 3);
    }
    EXPECT_TRUE(impressos.empty());
    // The undo names the approval by its whole NSU, however long.
    const QString longo = "012-000 = " + QString(10000, '7');
    const QStringList pedidos = g->pedidos();
    EXPECT_TRUE(std::any_of(pedidos.begin(), pedidos.end(), [&](const QString& p) {
        return p.section(" | ", 0, 0).mid(10) == "NCN" && (p.contains(longo + " |") || p.endsWith(longo));
    }));
}

// A refusal tells the operator the manager's reason, and says so when the
// manager gave none; nothing is left to confirm or undo.
TEST_F(TefDespacho, RecusaDizOMotivo)
{
    const std::vector<std::pair<const char*, const char*>> casos = {
        {"CRT recusar NEGADA", "Operação TEF falhou: NEGADA"},
        {"CRT alterar 009-000=5;030-000=", "Operação TEF falhou: o gerenciador TEF não informou o motivo."},
    };
    QByteArray roteiro;
    for (const auto& c : casos) roteiro += QByteArray(c.first) + "\n";
    Iniciar(roteiro);
    dados->Conexao.execute("delete from VENDAS_FPG where CODIGO = 8");
    pdv::closing::ServicosFechamento s;
    InstalaCartaoTef(s, portaTef);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.first);
        const int antes = g->cabecalhos().size();
        modal->expectMessage(QString::fromUtf8(c.second));
        // The closing tells the interruption; the outcome carries its text.
        const Desfecho d = Cartoes(s, *dados);
        EXPECT_FALSE(d.concluido());
        EXPECT_TRUE(d.motivo.startsWith("A transação TEF falhou. A finalização da venda foi interrompida.")) << d.motivo.toStdString();
        EXPECT_EQ(g->cabecalhos().mid(antes), (QStringList{"ATV", "CRT"}));
        EXPECT_EQ(FezTef(7), "N/");
    }
}

// An answer the checkout cannot read (over 1 MiB, a name that is not a plain
// file): the operator is told why, and only that; the lost answer is undone
// by the closing.
TEST_F(TefDespacho, RespostaIlegivelDizSoOMotivo)
{
    Iniciar("CRT alterar 030-000=#1100000\n");
    dados->Conexao.execute("delete from VENDAS_FPG where CODIGO = 8");
    pdv::closing::ServicosFechamento s;
    InstalaCartaoTef(s, portaTef);
    const Desfecho d = Cartoes(s, *dados);
    EXPECT_EQ(d.estado, Desfecho::Estado::Desconhecido);
    EXPECT_TRUE(d.motivo.startsWith("Ocorreu um erro inesperado no processo de pagamento: ")) << d.motivo.toStdString();
    EXPECT_TRUE(d.motivo.contains("passa de 1 MB")) << d.motivo.toStdString();
    EXPECT_FALSE(d.motivo.contains(QString::fromUtf8("não informou o motivo"))) << d.motivo.toStdString();
    EXPECT_EQ(FezTef(7), "N/");
}

// The amount an acquirer approved against the line's, for an acquirer that
// always reports it (the standard manager) and for one that reports it only
// sometimes (a library): an amount absent is a mismatch only for the first.
TEST(TefConferencia, ValorAprovadoContraOPedido)
{
    struct Caso {
        const char* nome;
        bool valorObrigatorio;
        const char* aprovado;  // nullptr: not reported
        bool aceita;
    };
    for (const Caso& c : std::vector<Caso>{{"igual", true, "30.00", true},
                                           {"igual, biblioteca", false, "30.00", true},
                                           {"ausente, gerenciador", true, nullptr, false},
                                           {"ausente, biblioteca", false, nullptr, true},
                                           {"um centavo a menos, biblioteca", false, "29.99", false},
                                           {"negativo, biblioteca", false, "-30.00", false},
                                           {"a mais", true, "30.01", false}}) {
        SCOPED_TRACE(c.nome);
        pdv::tef::TKitTEFResp r;
        r.NSU = "123456";
        if (c.aprovado) r.ValorTotal = *pdv::Currency::parse(c.aprovado);
        const auto motivo = MotivoAprovacaoInvalida(r, pdv::Currency(30), c.valorObrigatorio);
        EXPECT_EQ(!motivo.has_value(), c.aceita) << (motivo ? motivo->toStdString() : "");
        if (motivo) {
            EXPECT_TRUE(motivo->startsWith("o valor aprovado (R$ ")) << motivo->toStdString();
        }
    }
}
