// The checkout killed (SIGKILL) during a card payment and started again:
// a payment whose approval never reached its payment line is undone, never
// confirmed; one whose line was written follows TEF_TRANSACAO_PENDENTE and a
// line whose transaction was undone is cleared. Real processes: the small
// checkout caixa_tef, the stand-in manager and a real Firebird database.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include "support/TestDb.h"
#include "tef/GerenciadorStandIn.h"

using namespace pdv::tef::teste;

namespace {

class TefReinicio : public pdv::test::DbFixture {
protected:
    struct Execucao {
        int codigo;
        bool morto;
    };
    Execucao Caixa(const QStringList& args, Gerenciador& g, const std::function<void(QProcess&)>& durante = {})
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(PDV_TEF_CAIXA),
                QStringList{args[0], banco, g.tmp.path(), trabalho.path()} + args.mid(1));
        EXPECT_TRUE(p.waitForStarted());
        if (durante) durante(p);
        EXPECT_TRUE(p.waitForFinished(30000));
        return {p.exitCode(), p.exitStatus() == QProcess::CrashExit};
    }
    QString Linha()
    {
        return db.scalar("select FEZ_TEF || '/' || coalesce(NSU, '') from VENDAS_FPG where CODIGO = 7").toString();
    }
    void SetUp() override
    {
        DbFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        banco = dbPath;
        if (loginTerminal) {
            // On the server the checkouts enter as a terminal does.
            const pdv::db::ConnectionParams p = loginTerminal->params();
            banco = pdv::test::writeBancoIni(pdv::test::scratchDir() + QStringLiteral("/reinicio"), dbPath, p.server, p.port, p.user,
                                             p.password);
            QFile f(banco);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write("PAPEL=" + p.role.toUtf8() + '\n');
        }
        db.execute("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, USA_TEF) values (1, 'CREDITO', 'C', 'S')");
        db.execute("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, FEZ_TEF) values (7, 41, 1, 'C', 30, 'N')");
        db.execute("insert into VENDAS_MASTER (CODIGO, SITUACAO) values (41, 'X')");
        db.close();  // the checkout processes open the file themselves
    }
    QTemporaryDir trabalho;
    QString banco;  // what the checkout processes open
};

bool Aguardar(const std::function<bool()>& cond, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > ms) return false;
        QThread::msleep(5);
    }
    return true;
}

}  // namespace

TEST_F(TefReinicio, PendenteSoEConfirmadaComALinhaGravada)
{
    struct Caso {
        const char* nome;
        const char* ponto;
        const char* pendente;  // TEF_TRANSACAO_PENDENTE: 0 confirm, 1 undo
        const char* fim;       // the request the next start sends
        bool linhaPaga;
    };
    for (const Caso& c : std::vector<Caso>{{"morto antes de gravar a linha", "aprovado", "0", "NCN", false},
                                           {"linha gravada, confirmar", "gravado", "0", "CNF", true},
                                           {"linha gravada, estornar", "gravado", "1", "NCN", false}}) {
        SCOPED_TRACE(c.nome);
        db.open();
        db.execute("update VENDAS_FPG set FEZ_TEF = 'N', NSU = null where CODIGO = 7");
        db.close();
        Gerenciador g;
        const Execucao primeira = Caixa({"pagar", "41", "7", c.ponto}, g);
        EXPECT_TRUE(primeira.morto);
        EXPECT_EQ(g.cabecalhos(), (QStringList{"ATV", "CRT"}));
        const Execucao segunda = Caixa({"iniciar", c.pendente}, g);
        EXPECT_FALSE(segunda.morto);
        EXPECT_EQ(segunda.codigo, 0);
        EXPECT_EQ(g.cabecalhos().mid(2).filter(QRegularExpression("^(CNF|NCN)$")), QStringList{c.fim});
        db.open();
        EXPECT_EQ(Linha().startsWith("S/1"), c.linhaPaga) << Linha().toStdString();
        if (!c.linhaPaga) {
            EXPECT_EQ(Linha(), "N/");
        }
        db.close();
        // A third start finds nothing left to settle.
        const int antes = g.cabecalhos().size();
        Caixa({"iniciar", "0"}, g);
        EXPECT_TRUE(g.cabecalhos().mid(antes).filter(QRegularExpression("^(CNF|NCN)$")).isEmpty());
    }
}

// Killed on the card road of a sale whose fiscal document was issued (the
// sale finished): at the voucher's printing and right after the
// confirmation the card stays confirmed, once, and nothing is undone at the
// restart; killed between the document and the confirmation, the restart
// confirms it whatever the setting says (undo here), because the finished
// sale stands on it. No finished sale is left with a card unconfirmed.
TEST_F(TefReinicio, VendaFinalizadaNuncaFicaSemOCartaoConfirmado)
{
    struct Caso {
        const char* nome;
        const char* ponto;
        QStringList primeira;  // what the killed run sent
        QStringList segunda;   // CNF/NCN the next start sends
    };
    for (const Caso& c : std::vector<Caso>{{"morto imprimindo o comprovante", "imprimindo", {"ATV", "CRT", "CNF"}, {}},
                                           {"morto logo depois da confirmação", "confirmado", {"ATV", "CRT", "CNF"}, {}},
                                           {"morto antes da confirmação", "gravado", {"ATV", "CRT"}, {"CNF"}}}) {
        SCOPED_TRACE(c.nome);
        db.open();
        // A line no card was ever written on: the card columns of a
        // finished sale, once written, are not written again.
        db.execute("update VENDAS_FPG set FEZ_TEF = 'N', NSU = null, INDICE = null, REDE = null, REDECNPJ = null, "
                   "CODIGOAUTORIZACAO = null where CODIGO = 7");
        // "gravado" stops before the finishing: the document was issued.
        db.execute(QString("update VENDAS_MASTER set SITUACAO = '%1' where CODIGO = 41")
                       .arg(QString(c.ponto) == "gravado" ? "F" : "X"));
        db.close();
        Gerenciador g;
        const Execucao primeira = Caixa({"pagar", "41", "7", c.ponto}, g);
        EXPECT_TRUE(primeira.morto);
        EXPECT_EQ(g.cabecalhos(), c.primeira);
        const Execucao segunda = Caixa({"iniciar", "1"}, g);
        EXPECT_EQ(segunda.codigo, 0);
        EXPECT_EQ(g.cabecalhos().mid(c.primeira.size()).filter(QRegularExpression("^(CNF|NCN|CNC)$")), c.segunda);
        db.open();
        EXPECT_TRUE(Linha().startsWith("S/1")) << Linha().toStdString();
        EXPECT_EQ(db.scalar("select SITUACAO from VENDAS_MASTER where CODIGO = 41").toString(), "F");
        db.close();
    }
}

// Killed with the confirmation asked and not yet answered, the sale still
// open (the order key confirms before it finishes the sale): the manager may
// hold the payment confirmed, so the next start asks for the confirmation
// again, whatever the setting says, and the payment line stays paid; an
// undo there would clear the line and the next F10 would charge again.
TEST_F(TefReinicio, ConfirmacaoPedidaEPedidaDeNovoNuncaDesfeita)
{
    for (const char* pendente : {"0", "1"}) {
        SCOPED_TRACE(pendente);
        db.open();
        db.execute("update VENDAS_FPG set FEZ_TEF = 'N', NSU = null where CODIGO = 7");
        db.close();
        QStringList segunda;
        {
            Gerenciador g("CNF silencio\n");
            const Execucao primeira = Caixa({"pagar", "41", "7", "confirmando"}, g, [&](QProcess& p) {
                ASSERT_TRUE(Aguardar([&] { return g.cabecalhos().contains("CNF"); }));
                p.kill();
            });
            EXPECT_TRUE(primeira.morto);
            EXPECT_EQ(g.cabecalhos(), (QStringList{"ATV", "CRT", "CNF"}));
            const Execucao depois = Caixa({"iniciar", pendente}, g);
            EXPECT_EQ(depois.codigo, 0);
            segunda = g.cabecalhos().mid(3).filter(QRegularExpression("^(CNF|NCN|CNC)$"));
        }
        EXPECT_EQ(segunda, QStringList{"CNF"});
        db.open();
        EXPECT_TRUE(Linha().startsWith("S/1")) << Linha().toStdString();
        db.close();
    }
}

// A confirmation the manager left unanswered, and the sale's cards then
// undone (the operator leaves the closing): the payment may stand confirmed
// at the acquirer, so it is confirmed again and cancelled, never undone with
// an NCN that would leave the charge standing; its line is cleared.
TEST_F(TefReinicio, ConfirmacaoSemRespostaDesfeitaECancelada)
{
    Gerenciador g("CNF silencio\n");
    const Execucao e = Caixa({"pagar", "41", "7", "desfeito"}, g);
    EXPECT_FALSE(e.morto);
    EXPECT_EQ(e.codigo, 0);
    // The second CNF asks again; the last one confirms the cancellation.
    EXPECT_EQ(g.cabecalhos().filter(QRegularExpression("^(CRT|CNF|NCN|CNC)$")),
              (QStringList{"CRT", "CNF", "CNF", "CNC", "CNF"}));
    db.open();
    EXPECT_EQ(Linha(), "N/");
    db.close();
    // The next start finds nothing left to settle.
    const int antes = g.cabecalhos().size();
    Caixa({"iniciar", "0"}, g);
    EXPECT_TRUE(g.cabecalhos().mid(antes).filter(QRegularExpression("^(CNF|NCN|CNC)$")).isEmpty());
}

// Killed while the manager was still working: its answer lands in the
// response folder after the checkout is gone and is found at the next start.
TEST_F(TefReinicio, RespostaDeixadaNaPastaDoGerenciador)
{
    Gerenciador g("CRT atraso 400\n");
    const Execucao primeira = Caixa({"pagar", "41", "7", "nenhum"}, g, [&](QProcess& p) {
        ASSERT_TRUE(Aguardar([&] { return g.cabecalhos().contains("CRT"); }));
        p.kill();
    });
    EXPECT_TRUE(primeira.morto);
    ASSERT_TRUE(Aguardar([&] { return QFile::exists(QString::fromStdString(g.resp()) + "IntPos.001"); }));
    const Execucao segunda = Caixa({"iniciar", "0"}, g);
    EXPECT_EQ(segunda.codigo, 0);
    EXPECT_EQ(g.cabecalhos().mid(2).filter(QRegularExpression("^(CNF|NCN)$")), QStringList{"NCN"});
    db.open();
    EXPECT_EQ(Linha(), "N/");
}
