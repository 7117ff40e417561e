// The order key's printouts besides the DAV receipt: the payment summary,
// one product ticket per unit, and the order reports on a page or graphic
// roll printer (to PDF through the report layer's printer hook); and one
// sale concluded once when two terminals press F7 on it.
#include "ClosingFixture.h"

#include "closing/uFechaVenda.h"
#include "core/schema/Schema.h"
#include "core/schema/TabelasImpressao.h"
#include "platform/host/Host.h"
#include "support/Arquivos.h"
#include "support/PdfFerramentas.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFile>
#include <QPageLayout>
#include <QPrinter>
#include <QTemporaryDir>

namespace pdv::test {

namespace {

// Tests of what reaches paper, run against a terminal whose roll printer is a file in a temporary
// directory. Payment lines go straight into VENDAS_FPG, without a closing form, because the
// functions under test take just the sale's code and work from the stored rows.
class PedidoImpressoTest : public ClosingFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first, since db and dados are used from here on, and the printer
        // columns are ensured before the terminal row is given values for them.
        ClosingFixture::SetUp();
        pdv::core::schema::ensureColunasImpressora(db);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test prints to a
        // path in a directory that was not created.
        ASSERT_TRUE(dir.isValid());
        rolo = dir.path() + "/rolo.prn";
        dados->nometerminal = dados->Getcomputer();
        // The FILE: port sends the roll's bytes to this path, which the tests open afterwards to
        // count what was printed. COLUNAS = 48 is also the width behind the ticket title checked
        // below.
        terminal(QString("MODELO = 'EPSON', PORTA = 'FILE:%1', COLUNAS = 48, TIPOIMPRESSORA = '2'").arg(rolo));
        db.execute("update EMPRESA set FANTASIA = 'LOJA TESTE' where CODIGO = 1");
        db.execute("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, UNIDADE, PR_VENDA, ATIVO) values "
                   "(1, 1, 'PRODUTO', 'UN', 10, 'S')");
    }
    // Adds one stored payment line, with the amount written with a decimal point. Zero is
    // accepted, and tests use it to plant lines that the summary and the main form must pass over.
    void pagamento(int v, int forma, const char* valor)
    {
        db.execute("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, VALOR, FEZ_TEF) values (:c, :v, :f, :x, 'N')",
                   {{"c", dados->Numerador("VENDAS_FPG", "CODIGO")}, {"v", v}, {"f", forma}, {"x", pdv::db::fromCurrency(c(valor))}});
    }
    // The report's printer as a PDF file of this test.
    pdv::closing::OpcoesDAV paraPdf(const QString& pdf)
    {
        pdv::closing::OpcoesDAV op;
        // The path is captured by copy because the hook runs later, inside the report, when this
        // function has already returned.
        op.configurarImpressora = [pdf](QPrinter& p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
        };
        return op;
    }
    // Removed with its contents when the fixture is destroyed, so no printout survives into
    // another test.
    QTemporaryDir dir;
    QString rolo;
};

TEST_F(PedidoImpressoTest, ResumoPagamentosListsTheLinesAboveZero)
{
    const int v = venda({"15.50"});
    pagamento(v, Dinheiro, "10.00");
    pagamento(v, Credito, "0");
    pagamento(v, Debito, "5.50");
    db.execute("update FORMA_PAGAMENTO set DESCRICAO = 'DEBITO' where CODIGO = 3");
    // The last argument is the decimal separator. The text opens with a bar and each line adds its
    // own closing bar, so the zero credit line leaves no trace, and the sale without payments
    // below gives a single bar.
    EXPECT_EQ(pdv::closing::ResumoPagamentos(*dados, v, '.'), "|DINHEIRO:10.00|DEBITO:5.50|");
    EXPECT_EQ(pdv::closing::ResumoPagamentos(*dados, venda({"1.00"})), "|");
}

// The sale's FORMA_PAGAMENTO column is an integer: it keeps the code of the
// largest payment line (the first on a tie), none without payments.
TEST_F(PedidoImpressoTest, TheOrderReportStoresTheMainPaymentFormCode)
{
    // Returns the raw value rather than an int, because the test must tell a null column from a
    // stored 0.
    const auto gravada = [&](int v) {
        return db.scalar("select FORMA_PAGAMENTO from VENDAS_MASTER where CODIGO = :v", {{"v", v}});
    };
    const int v = venda({"20.00"});
    pagamento(v, Dinheiro, "5.00");
    pagamento(v, Debito, "7.50");
    pagamento(v, Credito, "7.50");
    pagamento(v, Credito, "0");
    // Of 5.00, 7.50, 7.50 and 0, debit and credit tie for the largest; debit was inserted first,
    // so its code is the one kept.
    EXPECT_EQ(pdv::closing::GravaFormaPagamento(*dados, v), Debito);
    EXPECT_EQ(gravada(v).toInt(), Debito);
    const int semPagamento = venda({"1.00"});
    // An old code is planted first, so the null read below proves that the call clears the column
    // and did not merely leave it untouched. The function itself returns 0 in that case.
    db.execute("update VENDAS_MASTER set FORMA_PAGAMENTO = 9 where CODIGO = :v", {{"v", semPagamento}});
    EXPECT_EQ(pdv::closing::GravaFormaPagamento(*dados, semPagamento), 0);
    EXPECT_TRUE(gravada(semPagamento).isNull());
    // The order key of a report terminal stores it before the report (here
    // a graphic roll without a printer named).
    terminal("TIPOIMPRESSORA = '3', IMPRIME_PREVIEW = 'N', IMPRESSORA_FORTESREPORT = '  '");
    modal->expectMessage("Nenhuma impressora configurada. Verifique as configurações do terminal.");
    const int pedido = venda({"3.00"});
    pagamento(pedido, Credito, "3.00");
    pdv::closing::ImprimePedido(*dados, pedido);
    // The code is stored even though the report stopped at the missing printer, so storing does
    // not depend on a successful print.
    EXPECT_EQ(gravada(pedido).toInt(), Credito);
}

TEST_F(PedidoImpressoTest, OneTicketPerUnitOfTicketProducts)
{
    db.execute("update PRODUTO set IMPRIME_TICKET = 'S', DESCRICAO = 'FICHA ALMOCO' where CODIGO = 1");
    // The number of tickets is the whole part of the quantity, with a minimum of one: 2.5 gives 2,
    // and 0.5, whose whole part is 0, still gives 1.
    const struct {
        const char* qtd;
        size_t tickets;
    } casos[] = {{"3", 3}, {"2.5", 2}, {"0.5", 1}, {"1", 1}};
    for (const auto& k : casos) {
        const int v = venda({"10.00"});
        db.execute("update VENDAS_DETALHE set QTD = :q where FKVENDA = :v", {{"q", pdv::db::fromCurrency(c(k.qtd))}, {"v", v}});
        // Without the removal, the count of names in the file could include tickets printed for an
        // earlier case.
        QFile::remove(rolo);
        const auto t = pdv::closing::ImprimeTickets(*dados, v);
        // This has to be an ASSERT: front() on an empty vector is undefined, so the test must stop
        // here if no ticket came back.
        ASSERT_EQ(t.size(), k.tickets) << k.qtd;
        EXPECT_TRUE(t.front().contains("<n>FICHA ALMOCO</n>"));
        const QString item = QString::number(db.scalar("select CODIGO from VENDAS_DETALHE where FKVENDA = :v", {{"v", v}}).toInt())
                                 .rightJustified(4, '0');
        const QString titulo = "TICKET No. " + item;
        // The title is centred in the 48 columns: "TICKET No. " and a four-digit code take 15,
        // which leaves 33 asterisks, 16 before and 17 after, the odd one going to the right.
        EXPECT_EQ(t.front()[2], "<n>" + QString(16, '*') + titulo + QString(17, '*') + "</n>");
        QFile f(rolo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(size_t(f.readAll().count("FICHA ALMOCO")), k.tickets) << k.qtd;
    }
    QFile ticket(pdv::host::besideExecutable("ticket.txt"));
    ASSERT_TRUE(ticket.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ticket.readAll().contains("FICHA ALMOCO"));
    EXPECT_TRUE(pdv::testes::SoDoUsuario(ticket.fileName().toStdString()));
    // Products without tickets print none.
    db.execute("update PRODUTO set IMPRIME_TICKET = 'N' where CODIGO = 1");
    EXPECT_TRUE(pdv::closing::ImprimeTickets(*dados, venda({"5.00"})).empty());
}

TEST_F(PedidoImpressoTest, TheRollTerminalPrintsTheDavAndTheTickets)
{
    db.execute("update PRODUTO set IMPRIME_TICKET = 'S', DESCRICAO = 'FICHA ALMOCO' where CODIGO = 1");
    terminal("TIPOIMPRESSORA = '2', NVIAS = 2");
    const int v = venda({"10.00", "4.00"});
    // NVIAS = 2 repeats the DAV and not the tickets. The sale's two lines give one ticket each, so
    // the file holds two; repeating them for each copy would give four.
    EXPECT_EQ(pdv::closing::ImprimePedido(*dados, v), 2);
    QFile f(rolo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(bytes.count(QString("DAV No. %1").arg(v).toUtf8()), 2);
    EXPECT_EQ(bytes.count("TICKET No."), 2);
}

TEST_F(PedidoImpressoTest, OrderReportsAsPdf)
{
    db.execute("update PRODUTO set DESCRICAO = 'PIZZA GRANDE' where CODIGO = 1");
    const int semParcelas = venda({"30.00"});
    pagamento(semParcelas, Dinheiro, "30.00");
    const int comParcelas = venda({"100.00"}, 2);
    pagamento(comParcelas, Crediario, "100.00");
    // The instalment is planted directly, and its due date and value are what the report must show
    // after "Parc:". The sale without such a row must not show that label.
    db.execute("insert into CRECEBER (CODIGO, FK_VENDA, FKCLIENTE, DTVENCIMENTO, VALOR) values (901, :v, 2, '2027-01-15', 100)",
               {{"v", comParcelas}});
    struct Caso {
        const char* nome;
        const char *tipo, *preview, *impressora;
        bool entrega;
        int venda;
        std::vector<QString> contem, naoContem;
        double larguraMm;  // 0: A4
    };
    const std::vector<Caso> casos = {
        {"A4", "1", "N", "", false, semParcelas, {"PIZZA GRANDE", "TOTAL:30,00", "DINHEIRO:30,00"}, {"Parc:"}, 0},
        {"A4 parcelas", "1", "N", "", false, comParcelas, {"CREDIARIO:100,00 Parc: 15/01/2027 100,00"}, {}, 0},
        {"A4 entrega", "1", "N", "", true, comParcelas, {"Endereço de entrega", "MARIA CLIENTE"}, {}, 0},
        {"80mm preview", "3", "s", "", false, semParcelas, {"PIZZA GRANDE", "TOTAL:30,00"}, {}, 78.5},
        {"80mm entrega", "3", "S", "", true, comParcelas, {"Endereço", "Parc:"}, {}, 78.5},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        terminal(QString("TIPOIMPRESSORA = '%1', IMPRIME_PREVIEW = '%2', IMPRESSORA_FORTESREPORT = '%3'")
                     .arg(k.tipo, k.preview, k.impressora));
        // Each case has a PDF of its own, so the text checked cannot come from the case before.
        const QString pdf = dir.path() + "/" + QString(k.nome).replace(' ', '_') + ".pdf";
        pdv::closing::OpcoesDAV op = paraPdf(pdf);
        op.entrega = k.entrega;
        // Both kinds show the preview here; its print button writes the PDF.
        modal->expectForm(
            [](QDialog& d) {
                auto* b = d.findChild<QAbstractButton*>("btnImprimir");
                ASSERT_NE(b, nullptr);
                b->click();
            },
            "frmVisualizarRelatorio");
        pdv::closing::ImprimePedido(*dados, k.venda, op);
        // Runs of spaces and line breaks are collapsed on both sides, so the match does not depend
        // on how the PDF tool splits the report's columns.
        const QString texto = TextoDoPdf(pdf).simplified();
        for (const QString& t : k.contem) EXPECT_TRUE(texto.contains(t.simplified())) << t.toStdString() << "\n" << texto.toStdString();
        for (const QString& t : k.naoContem) EXPECT_FALSE(texto.contains(t)) << t.toStdString();
        const QString info = Executar("pdfinfo", {pdf});
        // The width only selects the branch, and the points are written out below: 78.5 / 25.4 *
        // 72 = 222.52, and for A4 210 / 25.4 * 72 = 595.28. A third paper width would need its own
        // numbers.
        if (k.larguraMm > 0) {
            // 78.5 mm = 222.5 points.
            EXPECT_TRUE(info.contains("222.5") || info.contains("222.52") || info.contains("223")) << info.toStdString();
        } else {
            EXPECT_TRUE(info.contains("595")) << info.toStdString();
        }
    }
}

TEST_F(PedidoImpressoTest, TheGraphicRollWithoutAPrinterNamedSaysSo)
{
    // With the preview off the report has to go straight to a named printer, and a name made of
    // blanks counts as none.
    terminal("TIPOIMPRESSORA = '3', IMPRIME_PREVIEW = 'N', IMPRESSORA_FORTESREPORT = '  '");
    modal->expectMessage("Nenhuma impressora configurada. Verifique as configurações do terminal.");
    pdv::closing::ImprimePedido(*dados, venda({"5.00"}));
}

// F7 on one table's sale from two terminals: the second is told and posts
// nothing.
TEST_F(PedidoImpressoTest, ASaleIsConcludedOnce)
{
    const int v = venda({"20.00"});
    // Another terminal is concluding it.
    db.execute("update VENDAS_MASTER set FECHAMENTO_TERMINAL = 'CAIXA-07' where CODIGO = :v", {{"v", v}});
    {
        // The closing opens and takes the payment although another terminal holds the sale; the
        // refusal comes at Concluir. The block destroys this closing before the sale's state is
        // changed for the second half.
        auto f = fecha(v);
        paga(*f, Dinheiro, "20.00");
        modal->expectMessage("Esta venda está sendo finalizada no terminal CAIXA-07!");
        EXPECT_EQ(f->Concluir(), pdv::closing::TFechamento::Resultado::Parado);
    }
    EXPECT_EQ(postagens(v), 0);
    // The other terminal finished it.
    db.execute("update VENDAS_MASTER set FECHAMENTO_TERMINAL = null, SITUACAO = 'F' where CODIGO = :v", {{"v", v}});
    {
        // The terminal's name was cleared together with setting 'F', so this refusal can only come
        // from the sale's status, not from the holder checked above.
        auto f = fecha(v);
        paga(*f, Dinheiro, "20.00");
        modal->expectMessage("Esta venda já foi finalizada ou cancelada em outro terminal!");
        EXPECT_EQ(f->Concluir(), pdv::closing::TFechamento::Resultado::Parado);
    }
    EXPECT_EQ(postagens(v), 0);
}

}  // namespace

}  // namespace pdv::test
