// The manual stock movement on a real database: each kind's stock, costs,
// texts, adjustment row, audit rows and price history; a failure keeps
// nothing; sixteen terminals entering stock of one product at once.
#include "sale/SaleFixture.h"

#include "backoffice/umovmanual.h"
#include "core/Udados.h"
#include "core/schema/Schema.h"
#include "platform/db/FirebirdEngine.h"
#include "platform/db/Query.h"
#include "platform/ui/ModalTesting.h"
#include "support/Valores.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QButtonGroup>
#include <QAbstractButton>
#include <atomic>
#include <barrier>
#include <thread>

using pdv::Currency;
using namespace pdv::backoffice;

namespace {

// Checks GravaMovimentoManual, the TFrmMovManual form and LerInformacoesProduto by writing rows
// first and then reading the tables back, so what counts is the stored result and not just the
// returned value. The fixture supplies the open database, the application data and the scripted
// message boxes; the two helpers here only shorten the reads. Cases go from the bare function,
// through the form that calls it, to the read-only information boxes. The concurrent test at the
// end does not use this fixture: it builds its own server database and gives each thread a
// connection of its own.
class MovimentoManualTest : public pdv::test::SaleFixture {
protected:
    // The column name is pasted into the SQL because a parameter cannot stand for an identifier,
    // so pass only literals. The value is read at three decimals, enough for quantities as well as
    // prices.
    Currency col(const char* coluna, int produto = 30)
    {
        return pdv::db::toCurrency(db.scalar(QString("select %1 from PRODUTO where CODIGO = :c").arg(coluna), {{"c", produto}}), 3);
    }
    // A null result comes back as an empty string, which is how the cases below express "nothing
    // was written".
    QString texto(const QString& sql) { return db.scalar(sql).toString(); }
};

TEST_F(MovimentoManualTest, CadaTipoDeMovimento)
{
    // The expected average weighs the old stock at PR_CUSTO against the entry at the typed cost: 5
    // at 3 plus 5 at 5 is 40 over 10 units, 4.00. Going from -5 to 0 leaves no units to divide by,
    // and the typed cost 7.00 is expected instead. The "preco" case types a quantity of 9 to prove
    // that a pure price change ignores it and stock stays 5.
    const struct {
        const char* nome;
        TipoMovimento tipo;
        const char *estoque, *custo, *venda;  // product before
        const char *q, *n, *v;                // typed
        // A null eMedio means the average cost must keep its starting value, and a null eAntatu
        // that ANTATU must stay empty.
        const char *eEstoque, *eMedio, *eVenda, *eAntatu;
        const char* eAcerta;  // "E|5|TEXT" or nullptr: no row
        bool log;
    } casos[] = {
        {"entrada", TipoMovimento::Entrada, "5", "3", "10", "5", "5", "0", "10", "4.00", "10", "5,00/10,00",
         "E|5.000|ENTRADA MANUAL CAD.PRODUTO", false},
        {"de -5 a 0", TipoMovimento::Entrada, "-5", "3", "10", "5", "7", "0", "0", "7.00", "10", "-5,00/0,00",
         "E|5.000|ENTRADA MANUAL CAD.PRODUTO", false},
        {"dois digitos", TipoMovimento::Entrada, "10", "2", "10", "10", "4", "0", "20", "3.00", "10", "10,00/20,00",
         "E|10.000|ENTRADA MANUAL CAD.PRODUTO", false},
        {"saida", TipoMovimento::Saida, "5", "3", "10", "2", "0", "0", "3", nullptr, "10", nullptr,
         "S|2.000|SAIDA MANUAL CAD.PRODUTO", false},
        {"perdas", TipoMovimento::Perdas, "5", "3", "10", "1", "0", "0", "4", nullptr, "10", nullptr,
         "S|1.000|PERDAS/DISCARTES", false},
        {"preco", TipoMovimento::AtualizarPreco, "5", "3", "10", "9", "0", "12.5", "5", nullptr, "12.5", nullptr, nullptr,
         true},
        {"preco e saldo", TipoMovimento::AtualizarPrecoSaldo, "5", "3", "10", "5", "5", "12", "10", "4.00", "12",
         "5,00/10,00", "E|5.000|PREÇO/SALDO |12,00", true},
    };
    int codigo = 30;
    // Each case gets a new product, 31 onwards, so no cost or price carries over from the one
    // before.
    for (const auto& k : casos) {
        // The reads below take the text of these tables without filtering by product, so they must
        // hold nothing but the current case's rows.
        db.execute("delete from ACERTA_ESTOQUE");
        db.execute("delete from LOG_DETALHE");
        db.execute("delete from LOG_MASTER");
        db.execute("delete from PROD_ULTIMOS_PRECOS");
        produto(++codigo, "PARAFUSO", "", k.venda, k.estoque);
        // CUSTO_MEDIO starts at 1, different from PR_CUSTO, so an untouched average can be told
        // from a recalculated one, and an average weighed from the wrong column would show.
        db.execute("update PRODUTO set PR_CUSTO = :c, CUSTO_MEDIO = 1 where CODIGO = :p",
                   {{"c", pdv::db::fromCurrency(C(k.custo))}, {"p", codigo}});
        MovimentoManual m;
        m.tipo = k.tipo;
        m.quantidade = C(k.q);
        m.custo = C(k.n);
        m.venda = C(k.v);
        m.observacao = ObservacaoDoTipo(k.tipo);
        const ResultadoMovimento r = GravaMovimentoManual(*dados, codigo, m);
        EXPECT_EQ(col("QTD_ATUAL", codigo), C(k.eEstoque)) << k.nome;
        EXPECT_EQ(r.estoque, C(k.eEstoque)) << k.nome;
        EXPECT_EQ(col("CUSTO_MEDIO", codigo), C(k.eMedio ? k.eMedio : "1")) << k.nome;
        EXPECT_EQ(col("PR_VENDA", codigo), C(k.eVenda)) << k.nome;
        EXPECT_EQ(texto(QString("select ANTATU from PRODUTO where CODIGO = %1").arg(codigo)), k.eAntatu ? QString::fromUtf8(k.eAntatu) : QString()) << k.nome;
        // An entry that recalculates the cost also keeps the cost from before it.
        if (k.eAntatu) { EXPECT_EQ(col("PR_CUSTO_ANTERIOR", codigo), C(k.custo)) << k.nome; }
        // In SQL, joining a null with || gives null, so a row with one missing field would also
        // read as empty here; the count that follows tells that apart from no row at all.
        const QString acerta = texto("select E_S || '|' || QTD_A || '|' || TRANSACAO from ACERTA_ESTOQUE");
        EXPECT_EQ(acerta, k.eAcerta ? QString::fromUtf8(k.eAcerta) : QString()) << k.nome;
        EXPECT_EQ(db.scalar("select count(*) from ACERTA_ESTOQUE").toInt(), k.eAcerta ? 1 : 0) << k.nome;
        EXPECT_EQ(db.scalar("select count(*) from LOG_MASTER where TELA = 'REAJUSTE' and OPERACAO = 'REAJUSTE' "
                            "and REGISTRO = :r", {{"r", QString::number(codigo)}}).toInt(), k.log ? 1 : 0) << k.nome;
        if (k.log) {
            // Both the audit text and the price history carry the price being replaced, 10, not
            // the new 12.5 or 12.
            EXPECT_EQ(texto("select HISTORICO from LOG_DETALHE"), "ALTERACAO PRECO R$ 10,00") << k.nome;
            EXPECT_EQ(pdv::db::toCurrency(db.scalar("select ULTIMO_PRECO from PROD_ULTIMOS_PRECOS where FKPRODUTO = :p",
                                                    {{"p", codigo}}), 2),
                      C("10")) << k.nome;
        }
    }
}

TEST_F(MovimentoManualTest, FormularioLeOsCamposEGrava)
{
    produto(40, "PREGO", "", "2.00", "5");
    db.execute("update PRODUTO set PR_CUSTO = 3 where CODIGO = 40");
    TFrmMovManual f(*dados, 40);
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Movimentação de Produtos "));
    EXPECT_EQ(f.edtObservacao->text(), "ENTRADA MANUAL CAD.PRODUTO");
    // The button ids follow the movement kinds: 2 is losses and 0 is entry. Clicking, rather than
    // setting the state, runs the form's own handler, which changes the text and the enabled
    // fields.
    f.RadioGroup1->button(2)->click();
    EXPECT_EQ(f.edtObservacao->text(), "PERDAS/DISCARTES");
    EXPECT_FALSE(f.edtObservacao->isEnabled());
    EXPECT_FALSE(f.edtVenda->isEnabled());
    f.RadioGroup1->button(0)->click();
    f.edtQuantidade->setText("abc");
    // The expected message is registered before the click because the box opens and is answered
    // inside it.
    modal->expectMessage(QString::fromUtf8("'abc' não é um valor válido."));
    f.SpeedButton1->click();
    EXPECT_EQ(col("QTD_ATUAL", 40), C("5"));
    EXPECT_EQ(db.scalar("select count(*) from ACERTA_ESTOQUE").toInt(), 0);
    f.edtQuantidade->setText("5");
    f.edtCusto->setText("5,00");
    // The same form is used again after the refusal, so a failed attempt must leave it usable. The
    // average is (5 x 3 + 5 x 5) / 10 = 4.
    f.SpeedButton1->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(col("QTD_ATUAL", 40), C("10"));
    EXPECT_EQ(col("CUSTO_MEDIO", 40), C("4"));
    EXPECT_EQ(texto("select ANTATU from PRODUTO where CODIGO = 40"), "5,00/10,00");
    // A product that is not there: the error, nothing written.
    TFrmMovManual g(*dados, 999);
    g.edtQuantidade->setText("1");
    modal->expectMessage(QString::fromUtf8("Produto não encontrado."));
    g.SpeedButton1->click();
    // The one row is the earlier successful entry for product 40; the failed movement added none.
    EXPECT_EQ(db.scalar("select count(*) from ACERTA_ESTOQUE").toInt(), 1);
}

// The information boxes: the last finished sale (an open one is not it),
// the last closed purchase, the markup over cost and the days since each.
TEST_F(MovimentoManualTest, CaixasDeInformacao)
{
    produto(30, "ARROZ 5KG", "7890000000030", "25.00", "12");
    db.execute("insert into PESSOA (CODIGO, EMPRESA, RAZAO, FORN, ATIVO) values (7, 1, 'CEREALISTA SUL', 'S', 'S')");
    db.execute("update PRODUTO set ULTFORN = 7, PR_CUSTO = 20, DT_CADASTRO = '2026-01-05', ANTATU = '2,00/12,00' "
               "where CODIGO = 30");
    // The reference day is passed in, so the day counts below do not depend on the clock.
    const QDate hoje(2026, 3, 10);
    db.execute("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, SITUACAO, DATA_EMISSAO) values (501, 1, 'F', '2026-03-01')");
    // The open sale is newer and has a higher code than 501, so picking simply the latest one
    // would show 7 units and 1 day.
    db.execute("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, SITUACAO, DATA_EMISSAO) values (502, 1, 'X', '2026-03-09')");
    db.execute("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, ITEM, QTD) values (9001, 501, 30, 1, 3)");
    db.execute("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, ITEM, QTD) values (9002, 502, 30, 1, 7)");
    // Entry and issue dates differ by a day to show which is used: the entry date, 8 February, is
    // 30 days before 10 March.
    db.execute("insert into COMPRA (ID, EMPRESA, FORNECEDOR, DTENTRADA, DTEMISSAO, NR_NOTA, STATUS) values "
               "(61, 1, 7, '2026-02-08', '2026-02-07', '4455', 'F')");
    db.execute("insert into COMPRA_ITENS (CODIGO, FK_COMPRA, FK_PRODUTO, QTD, VL_UNITARIO) values (71, 61, 30, 10, 19.5)");
    const InformacoesProduto i = LerInformacoesProduto(*dados, 30, hoje);
    EXPECT_EQ(i.dataCadastro, "05/01/2026");
    EXPECT_EQ(i.precoCusto, "20,00");
    // (25 - 20) / 20 = 25%, measured over cost and not over the selling price.
    EXPECT_EQ(i.markup, "25,00%");
    EXPECT_EQ(i.saldoAtual, "12,000");
    EXPECT_EQ(i.vendaNumero + "|" + i.vendaData + "|" + i.vendaQuantidade, "501|01/03/2026|3,000");
    EXPECT_EQ(i.compraNota + "|" + i.compraQuantidade + "|" + i.compraData + "|" + i.compraPreco, "4455|10,000|08/02/2026|19,50");
    EXPECT_EQ(i.tempoEstoque, "30 dias");
    EXPECT_EQ(i.ultimaVenda, "9 dias");
    EXPECT_EQ(i.outras, QString::fromUtf8("Último ajuste: 2,00/12,00\nÚltimo fornecedor: CEREALISTA SUL"));
    // A product never sold nor bought shows those boxes empty; the form fills its boxes.
    produto(31, "FEIJAO", "7890000000031", "8.00", "0");
    db.execute("update PRODUTO set PR_CUSTO = 0 where CODIGO = 31");  // no cost: no markup
    const InformacoesProduto n = LerInformacoesProduto(*dados, 31, hoje);
    EXPECT_TRUE(n.vendaNumero.isEmpty() && n.compraNota.isEmpty() && n.tempoEstoque.isEmpty() && n.markup.isEmpty());
    TFrmMovManual f(*dados, 30);
    EXPECT_EQ(f.lblMarkup->text(), "25,00%");
    EXPECT_EQ(f.lblUltimaCompraNota->text(), "4455");
}

// Sixteen terminals enter stock at the same moment, each of its own product
// twice and of one product they all share once: every entry counted, every
// adjustment and audit key distinct.
TEST(FirebirdServerMovimento, DezesseisTerminaisMovimentamOMesmoProduto)
{
    const QString server = qEnvironmentVariable("PDV_TEST_FB_SERVER");
    if (server.isEmpty()) PDV_SEM_SERVIDOR();
    pdv::test::useTestInstallation();
    // The variable holds server and port separated by a slash. The process id in the file name
    // keeps runs at the same time from sharing a database.
    const pdv::db::ConnectionParams p{"SYSDBA", qEnvironmentVariable("PDV_TEST_FB_PASSWORD"), server.section('/', 1, 1),
                                      server.section('/', 0, 0),
                                      qEnvironmentVariable("PDV_TEST_FB_SERVER_DIR") +
                                          QStringLiteral("/movmanual-%1.fdb").arg(QCoreApplication::applicationPid())};
    QFile::remove(p.database);
    pdv::db::createDatabase(p.server + "/" + p.port + ":" + p.database, "SYSDBA", p.password, false);
    {
        pdv::db::Connection c;
        c.setParams(p);
        c.open();
        pdv::core::schema::aplicar(c);
        // Product 1 is the shared one; 2 to 17 belong to one terminal each.
        for (int produto = 1; produto <= 17; ++produto)
            c.execute("insert into PRODUTO (CODIGO, DESCRICAO, PR_CUSTO, PR_VENDA, QTD_ATUAL) values (:c, 'ARROZ', 10, 20, 10)",
                      {{"c", produto}});
    }
    constexpr int kTerminais = 16, kVezes = 3;
    // Each thread writes only its own element and the vector never grows, so no lock is needed; it
    // is read after the joins.
    std::vector<std::string> erros(kTerminais);
    // Holds the terminals until all sixteen are connected, so that their movements really overlap.
    std::barrier largada(kTerminais);
    std::vector<std::thread> terminais;
    for (int t = 0; t < kTerminais; ++t)
        terminais.emplace_back([&, t] {
            // An exception leaving a thread's function would end the whole process, so its text is
            // kept and reported by the main thread.
            try {
                pdv::core::TDados d;
                d.Conexao.setParams(p);
                d.Conexao.open();
                d.vUsuario = QStringLiteral("CX%1").arg(t);
                d.idUsuario = t + 1;
                largada.arrive_and_wait();
                for (int i = 0; i < kVezes; ++i) {
                    MovimentoManual m;
                    m.tipo = i == 1 ? TipoMovimento::AtualizarPrecoSaldo : TipoMovimento::Entrada;
                    // Cost and price equal what the products already have, so the expected average
                    // stays 10 whatever order the terminals commit in.
                    m.quantidade = Currency(1);
                    m.custo = Currency(10);
                    m.venda = Currency(20);
                    m.observacao = ObservacaoDoTipo(m.tipo);
                    // The middle round goes to product 1, the first and last to the terminal's own
                    // product, 2 + t.
                    GravaMovimentoManual(d, i == 1 ? 1 : 2 + t, m);
                }
            } catch (const std::exception& e) {
                erros[t] = e.what();
            }
        });
    for (auto& th : terminais) th.join();
    for (int t = 0; t < kTerminais; ++t) EXPECT_EQ(erros[t], "") << "terminal " << t;
    pdv::db::Connection c;
    c.setParams(p);
    c.open();
    constexpr int kTotal = kTerminais * kVezes;
    // 10 + 16 = 26; an update lost between two terminals would leave less.
    EXPECT_EQ(c.scalar("select cast(QTD_ATUAL as integer) from PRODUTO where CODIGO = 1").toInt(), 10 + kTerminais);
    EXPECT_EQ(c.scalar("select count(*) from PRODUTO where CODIGO > 1 and QTD_ATUAL = 12").toInt(), kTerminais);
    // 16 terminals times 3 movements give 48 adjustments; a repeated key would lower the distinct
    // count.
    EXPECT_EQ(c.scalar("select count(distinct CODIGO) from ACERTA_ESTOQUE").toInt(), kTotal);
    // Only the price-and-balance round writes an audit record, hence one per terminal and not
    // three.
    EXPECT_EQ(c.scalar("select count(distinct CODIGO) from LOG_MASTER").toInt(), kTerminais);
    EXPECT_EQ(c.scalar("select count(distinct LOG_MASTER) from LOG_DETALHE").toInt(), kTerminais);
    EXPECT_EQ(c.scalar("select cast(CUSTO_MEDIO as integer) from PRODUTO where CODIGO = 1").toInt(), 10);
    c.close();
    QFile::remove(p.database);
}

}  // namespace
