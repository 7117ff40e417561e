// Cash out, cash in, the till summary and the closing on a real database,
// with a capture file as the terminal's POS printer.
#include "SaleFixture.h"

#include "peripherals/posprinter/udmImpressao.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/host/Host.h"
#include "receivables/Receber.h"
#include "receivables/uConsReceber.h"
#include "receivables/udtmCBR.h"
#include "sale/AberturaCaixa.h"
#include "sale/MovimentoCaixa.h"
#include "sale/ResumoCaixa.h"
#include "sale/uPDV.h"
#include "sale/uResumoCaixa.h"
#include "sale/uSuprimento_Sangria.h"
#include "support/Arquivos.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <map>

using pdv::Currency;
using namespace pdv::sale;

namespace {

Currency c(const char* t) { return *Currency::parse(t); }

// Runs the till's money paths against a real database, with a printer that writes into a capture
// file. venda() and sangria() build up a period, periodoDoExemplo() puts the standard one
// together, and linhas(), valor() and impresso() read back what ended up in the tables and on
// paper.
class CaixaFechamentoTest : public pdv::test::SaleFixture {
protected:
    void SetUp() override
    {
        SaleFixture::SetUp();
        db.execute("insert into PLANO (CODIGO, DESCRICAO, TIPO) values (7, 'ABERTURA DE CAIXA', 'D')");
        db.execute("insert into PLANO (CODIGO, DESCRICAO, TIPO) values (11, 'RETIRADA DE CAIXA', 'D')");
        db.execute("insert into PLANO (CODIGO, DESCRICAO, TIPO) values (2, 'VENDAS', 'C')");
        // GERACR at X together with a destination account makes the closing post the takings in
        // cash to account 1. TakingsPostedOncePerFormAndDestination sets this against a form with
        // R, which is not posted.
        db.execute("update FORMA_PAGAMENTO set GERACR = 'X', FKCONTADESTINO = 1 where CODIGO = 1");
        empresa("ID_PLANO_VENDA = 2, EXIBE_RESUMO_CAIXA = 'S'");
        // Closing type 3 without the half sheet selects the 80 mm roll layout, so a closing goes
        // to the POS printer and can be read back from the capture file. Tests that need another
        // layout overwrite TIPOFECHAMENTO.
        db.execute("update VENDAS_TERMINAIS set TIPOFECHAMENTO = '3', MEIAFOLHA = 'N', COLUNAS = 48");
        dados->vConta = "CAIXA 01";
        captura = pdv::test::scratchDir() + "/captura.prn";
        impressora = std::make_unique<pdv::peripherals::TDMImpressao>();
        // The lambda looks at porta each time the printer asks for its settings, not when it is
        // set up here. That lets porta be filled in a few lines further down, and lets a test
        // break the port and mend it again while a form is open.
        impressora->LerTerminal = [this] {
            pdv::peripherals::TTerminalImpressora t;
            t.TipoImpressora = "2";
            t.Modelo = "EPSON";
            t.Porta = porta.toStdString();
            return t;
        };
        impressora->KitPosPrinter1.PausaAposComandoMs = 0;
        porta = captura;
        QFile::remove(captura);
    }
    void TearDown() override
    {
        impressora.reset();
        SaleFixture::TearDown();
    }
    void abre(const char* valor = "100,00") { AbreCaixa(*dados, 2, valor); }
    // A finished sale of the open period paid with the given cash lines
    // (form, amount, change).
    int venda(const char* total, std::vector<std::tuple<int, const char*, const char*>> linhas, const char* situacao = "F")
    {
        const int v = db.scalar("select coalesce(max(CODIGO), 0) + 1 from VENDAS_MASTER").toInt();
        db.execute("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, DATA_EMISSAO, FK_USUARIO, FK_CAIXA, LOTE, TOTAL, SITUACAO, "
                   "NOME) values (:c, 1, CURRENT_DATE, 1, 2, :l, :t, :s, 'CONSUMIDOR FINAL')",
                   {{"c", v}, {"l", dados->Lote}, {"t", total}, {"s", situacao}});
        // A payment line keeps the amount handed over and the change apart: 60 with 10 of change
        // is 50 of takings. Since the header goes in first with its final status, these lines and
        // the movement below normally arrive on a sale that is already finished.
        for (const auto& [forma, valor, troco] : linhas)
            db.execute("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, TROCO) values ((select "
                       "coalesce(max(CODIGO), 0) + 1 from VENDAS_FPG), :v, :f, (select TIPO from FORMA_PAGAMENTO where "
                       "CODIGO = :f), :valor, :troco)",
                       {{"v", v}, {"f", forma}, {"valor", valor}, {"troco", troco}});
        // The movement ties the sale to the operator and the period, and a sale without one counts
        // in no period. It is written for cancelled and open sales too, so it is the status in
        // VENDAS_MASTER that keeps those out of the takings.
        db.execute("insert into CONTAS_MOVIMENTO (CODIGO, ID_CONTA_CAIXA, ID_USUARIO, HISTORICO, DATA, ENTRADA, SAIDA, FKVENDA, "
                   "LOTE) values ((select coalesce(max(CODIGO), 0) + 1 from CONTAS_MOVIMENTO), 2, 1, 'REF.VENDA', "
                   "CURRENT_TIMESTAMP, :t, 0, :v, :l)",
                   {{"t", total}, {"v", v}, {"l", dados->Lote}});
        return v;
    }
    // Takes cash out through GravaMovimento, so its checks on balance, text, amount and plan apply
    // here as they do in the dialog. With the default destination the money goes to the general
    // till.
    MovimentoGravado sangria(const char* valor, const QString& historico = "PAGTO",
                             DestinoSangria destino = DestinoSangria::CaixaGeral)
    {
        return GravaMovimento(*dados, {QString(kSangria), historico, c(valor), 11, destino});
    }
    // The period: opening 100,00; a sale of 50,00 paid with 60,00
    // cash (10,00 change); a cash out of 30,00 "PAGTO".
    void periodoDoExemplo()
    {
        abre();
        // The customer hands over 60 and gets 10 back, so 50 stay in the drawer. With the opening
        // of 100 and the cash out of 30 the period should hold 100 + 50 - 30 = 120, the figure
        // that the closing tests look for.
        venda("50", {{1, "60", "10"}});
        sangria("30");
    }
    // Returns everything in the capture file so far. A file that does not exist gives an empty
    // text, which is how a test sees that nothing was printed; to read one print alone, the file
    // is removed before it.
    std::string impresso() const
    {
        QFile f(captura);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }
    int linhas(const char* where) { return db.scalar(QString("select count(*) from ") + where).toInt(); }
    Currency valor(const QString& sql) { return pdv::db::toCurrency(db.scalar(sql), 2); }

    // The sale screen printing on the test's printer, as the start-up hands it its own.
    std::unique_ptr<pdv::sale::TFrmPDV> tela()
    {
        // The screen gets a plain pointer to the printer while the fixture keeps ownership, so the
        // screen must be gone before TearDown resets impressora.
        pdv::sale::ServicosTelaVenda s;
        s.receber.impressora = impressora.get();
        return std::make_unique<pdv::sale::TFrmPDV>(*dados, *dm, pdv::sale::AbreFechamento{}, nullptr, s);
    }

    QString captura, porta;
    std::unique_ptr<pdv::peripherals::TDMImpressao> impressora;
};

}  // namespace

TEST_F(CaixaFechamentoTest, PeriodSummaryExpectedAndCountedCash)
{
    periodoDoExemplo();
    venda("20", {{1, "20", "0"}}, "C");  // cancelled: no takings
    TResumo r(*dados, dados->Lote, 1);
    r.ExecutaSql(true);
    r.ExecutaSql(true);  // shown twice: rebuilt, no duplicate
    // The cancelled sale adds no line and nothing to DINHEIRO, which stays at 50: the line shows
    // the takings less change and not the 60 handed over. The order is opening, takings, other
    // movements.
    ASSERT_EQ(r.linhas().size(), 3u);
    const struct {
        const char *historico, *entrada, *saida;
    } esperadas[] = {{"ABERTURA DE CAIXA", "100", "0"}, {"DINHEIRO", "50", "0"}, {"PAGTO", "0", "30"}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(r.linhas()[i].historico, esperadas[i].historico);
        EXPECT_EQ(r.linhas()[i].entrada, c(esperadas[i].entrada)) << esperadas[i].historico;
        EXPECT_EQ(r.linhas()[i].saida, c(esperadas[i].saida)) << esperadas[i].historico;
        EXPECT_EQ(r.linhas()[i].flag, "A");
    }
    EXPECT_EQ(r.esperado(), c("120"));
    EXPECT_EQ(linhas("RESUMO_CAIXA"), 3);

    r.RegistraDinheiro(c("100"));
    r.RegistraDinheiro(c("118"));  // recorded twice: one 'B' line, the latest amount
    EXPECT_EQ(linhas("RESUMO_CAIXA where FLAG = 'B'"), 1);
    EXPECT_EQ(valor("select SAIDA from RESUMO_CAIXA where FLAG = 'B'"), c("118"));
    EXPECT_EQ(db.scalar("select HISTORICO from RESUMO_CAIXA where FLAG = 'B'").toString(), "FECHAMENTO DE CAIXA");
    EXPECT_EQ(r.linhas().back().flag, "B");  // the counted cash comes last
    // The counted cash is stored as an exit in the summary, yet it does not lower the expected
    // amount: esperado() gives 120 before and after.
    EXPECT_EQ(r.esperado(), c("120"));
    // Entries are 100 + 50 = 150 and exits are 30 + 118 = 148. The difference is taken as exits
    // minus entries, so a drawer that is short by 2 shows as -2 and one with too much cash as a
    // positive amount.
    const TotaisResumo t = r.SomaTotaisResumo();
    EXPECT_EQ(t.entradaD, c("150"));
    EXPECT_EQ(t.saidaD, c("148"));
    EXPECT_EQ(t.totalD, c("-2"));  // counted minus expected
    EXPECT_EQ(t.totalT, Currency());
}

TEST_F(CaixaFechamentoTest, CashOutBalance)
{
    abre();
    EXPECT_EQ(SaldoCaixa(db, 1, dados->Lote), c("100"));
    const int movimentos = linhas("CONTAS_MOVIMENTO"), livro = linhas("CAIXA");
    try {
        sangria("100.01");
        ADD_FAILURE() << "a cash out above the balance passed";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Saldo do caixa insuficiente!\rSaldo:100,00");
    }
    EXPECT_EQ(linhas("CONTAS_MOVIMENTO"), movimentos);
    EXPECT_EQ(linhas("CAIXA"), livro);
    sangria("100");  // equal to the balance
    EXPECT_EQ(SaldoCaixa(db, 1, dados->Lote), Currency());
    // Cash kept from sales (less change) and receipts of receivables count.
    venda("50", {{1, "60", "10"}});
    // A receivable of 40 of which 25 were received in cash in this period: the drawer counts the
    // 25 of the receipt and not the 40 of the debt. After the cash out of 100 the balance is 0 +
    // 50 + 25 = 75.
    db.execute("insert into CRECEBER (CODIGO, FKEMPRESA, FKCLIENTE, VALOR) values (1, 1, 1, 40)");
    db.execute("insert into CRRECEBIMENTO (CODIGO, FKRECEBER, FKUSUARIO, ID_SUBCAIXA, VALOR_RECEBIDO, FK_FORMA_PGTO) "
               "values (1, 1, 1, :l, 25, 1)",
               {{"l", dados->Lote}});
    EXPECT_EQ(SaldoCaixa(db, 1, dados->Lote), c("75"));
}

TEST_F(CaixaFechamentoTest, MovementAndLedgerLine)
{
    abre("500,00");
    // The movement is seen from the till and the ledger line from the general account, so the
    // sides swap: a cash out to the general till leaves the till and enters the ledger, and cash
    // in does the reverse. A withdrawal is an exit on both sides.
    const struct {
        const char* tipo;
        DestinoSangria destino;
        const char *doc, *movEntrada, *movSaida, *livroEntrada, *livroSaida;
    } casos[] = {
        {kSangria, DestinoSangria::CaixaGeral, "RET.", "0", "10", "10", "0"},
        {kSangria, DestinoSangria::Retirada, "RET.", "0", "10", "0", "10"},
        {kSuprimento, DestinoSangria::CaixaGeral, "SUP.", "10", "0", "0", "10"},
    };
    for (const auto& k : casos) {
        const MovimentoGravado g = GravaMovimento(*dados, {QString(k.tipo), " troco ", c("10"), 11, k.destino});
        pdv::db::Query m(db, "select * from CONTAS_MOVIMENTO where CODIGO = :c");
        m.setParam("c", g.codigo);
        m.open();
        EXPECT_EQ(m.text("HISTORICO"), "TROCO");
        EXPECT_EQ(pdv::db::toCurrency(m.value("ENTRADA"), 2), c(k.movEntrada)) << k.doc;
        EXPECT_EQ(pdv::db::toCurrency(m.value("SAIDA"), 2), c(k.movSaida)) << k.doc;
        EXPECT_EQ(m.asInt("LOTE"), dados->Lote);
        // Zero marks a movement that belongs to no sale. The counting of takings looks at FKVENDA
        // > 0 and so passes over it.
        EXPECT_EQ(m.asInt("FKVENDA"), 0);
        pdv::db::Query l(db, "select * from CAIXA where CODIGO = :c");
        l.setParam("c", g.linhaLivro);
        l.open();
        // The document number is built from the movement's key, RET. or SUP. plus the number, and
        // so leads from a ledger line back to its movement.
        EXPECT_EQ(l.text("DOC"), QString(k.doc) + QString::number(g.codigo));
        EXPECT_EQ(pdv::db::toCurrency(l.value("ENTRADA"), 2), c(k.livroEntrada)) << k.doc;
        EXPECT_EQ(pdv::db::toCurrency(l.value("SAIDA"), 2), c(k.livroSaida)) << k.doc;
        EXPECT_EQ(l.asInt("FKCONTA"), 1);
        EXPECT_EQ(l.asInt("FKPLANO"), 11);
        EXPECT_EQ(l.asInt("FPG"), 1);
        EXPECT_EQ(l.text("TIPO_MOVIMENTO"), "VA");
    }
    // Refusals, in the order they are checked; none writes anything.
    const struct {
        const char* tipo;
        const char* historico;
        const char* valor;
        int plano;
        const char* mensagem;
    } recusas[] = {
        {kSangria, "  ", "10", 11, "Informe o HISTÓRICO!"},       {kSangria, "PAGTO", "10", 0, "Selecione Tipo de Conta!"},
        {kSuprimento, "SUPRIMENTO", "10", 0, "Selecione Tipo de Conta!"}, {kSangria, "PAGTO", "0", 11, "Informe o VALOR!"},
        {kSuprimento, "SUPRIMENTO", "0", 11, "Informe o VALOR!"},      {kSangria, "PAGTO", "10", 99, "Plano de contas não foi encontrado!"},
    };
    // Counted after the accepted movements above, so that a row written by one of the refusals
    // stands out. The table has a blank text, a zero amount, no plan and a plan that does not
    // exist.
    const int movimentos = linhas("CONTAS_MOVIMENTO"), livro = linhas("CAIXA");
    for (const auto& r : recusas) {
        try {
            GravaMovimento(*dados, {QString(r.tipo), r.historico, c(r.valor), r.plano, DestinoSangria::CaixaGeral});
            ADD_FAILURE() << r.mensagem;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QString(r.mensagem));
        }
    }
    EXPECT_EQ(linhas("CONTAS_MOVIMENTO"), movimentos);
    EXPECT_EQ(linhas("CAIXA"), livro);
}

TEST_F(CaixaFechamentoTest, ReceiptGoldenText)
{
    // The header is filled by hand, with a fixed date and time, so the printed lines can be
    // compared word for word without a database row or the clock having a say.
    CabecalhoComprovante h;
    // A company name that looks like a printer tag. The expected first line wraps its < in
    // ignorar_tags, so the name is printed as text and does not act as a tag.
    h.fantasia = "LOJA <n>TESTE";
    h.endereco = "RUA A";
    h.numero = "10";
    h.bairro = " CENTRO ";
    h.cidade = "BELEM ";
    h.uf = "PA";
    h.fone = "91 3333-0000 ";
    // Twenty columns set the width of the title line: SANGRIA has 7 letters, which leaves 13
    // asterisks, 6 before and 7 after. SUPRIMENTO has 10 and gets 5 on each side.
    h.colunas = 20;
    h.usuario = "CAIXA";
    h.conta = "CAIXA 01";
    h.agora = QDateTime(QDate(2026, 3, 4), QTime(15, 16, 17));
    MovimentoGravado m;
    m.data = QDate(2026, 3, 4);
    // The reference is cut after 36 characters, so the last three letters of this text are missing
    // from the expected line.
    m.historico = "PAGAMENTO DO FORNECEDOR DE PAES E LEITE";  // 39 characters
    m.saida = c("1234.5");
    const QStringList esperado = {
        "<n>LOJA <ignorar_tags><</ignorar_tags>n>TESTE</n>", "RUA A,10", "CENTRO - BELEM-PA", "Fone: 91 3333-0000", "</linha_simples>",
        "<n>******SANGRIA*******</n>", "</linha_simples>", "Data....:04/03/2026", "Hora....:15:16:17", "Usuario.:CAIXA",
        "Caixa...:CAIXA 01", "</linha_simples>", "<n>Ref.....:PAGAMENTO DO FORNECEDOR DE PAES E LE</n>",
        "Valor R$:1.234,50", "</linha_simples>", "Declaro ter recebido o valor acima, ", "<ce> Assinatura </CE>",
        "</linha_dupla>", "Relatório emitido em 04/03/2026 15:16:17", "</corte>"};
    const QStringList l = LinhasComprovante(h, kSangria, m);
    EXPECT_EQ(l.join("\n").toStdString(), esperado.join("\n").toStdString());
    // The same movement is turned into cash in by moving the amount from saida to entrada. Its
    // text stays, but the receipt prints a fixed phrase in that place, and the amount comes from
    // the entry side.
    m.saida = Currency();
    m.entrada = c("50");
    const QStringList s = LinhasComprovante(h, kSuprimento, m);
    EXPECT_EQ(s[5], "<n>*****SUPRIMENTO*****</n>");
    EXPECT_EQ(s[12], "<n>SUPRIMENTO DE DINHEIRO NO CAIXA</n>");
    EXPECT_EQ(s[13], "Valor R$:50,00");
}

TEST_F(CaixaFechamentoTest, CountedCashRulesAndReportChoice)
{
    // A null falha means the count is accepted. The rule asks whether cash was counted where some
    // is expected: 118 against 120 passes and is left to show as a difference, while 0 against 120
    // and 0.01 against 0 are refused. With a negative expectation of -5 a count of 3 passes.
    const struct {
        const char *esperado, *contado;
        const char* falha;
    } regras[] = {
        {"0", "0", nullptr},
        {"0", "0.01", "Atenção! Total em dinheiro no caixa é zero!!"},
        {"120", "0", "Atenção! Informe o total em dinheiro no caixa!!"},
        {"120", "118", nullptr},
        {"-5", "3", nullptr},
    };
    for (const auto& r : regras) {
        const auto f = ConfereDinheiro(c(r.esperado), c(r.contado));
        EXPECT_EQ(f.value_or(QString()), r.falha ? QString(r.falha) : QString()) << r.esperado << " " << r.contado;
    }
    // In these cases the half sheet flag changes the choice for type 0, where S picks the half
    // page in two copies. Type 2 with S is still one copy of the roll, and type 1 takes an empty
    // flag.
    const struct {
        const char *tipo, *meia, *modelo;
        int copias;
        bool detalhado;
    } escolhas[] = {
        {"0", "N", "RelResumoCaixaPadrao", 1, false}, {"0", "S", "RelResumoCaixa_Meia", 2, false},
        {"1", "", "RelResumoCaixaA4_D", 1, true},     {"2", "S", "RelResumoCaixa80_D", 1, true},
        {"3", "N", "RelResumoCaixa80mm", 1, false},
    };
    for (const auto& e : escolhas) {
        const EscolhaRelatorio r = EscolheRelatorio(e.tipo, e.meia);
        EXPECT_EQ(r.modelo, e.modelo);
        EXPECT_EQ(r.copias, e.copias) << e.modelo;
        EXPECT_EQ(r.detalhado, e.detalhado) << e.modelo;
    }
    // Type 0 needs the flag to be filled in, so an empty one is refused just like an unknown or
    // empty type. The message names the type in each case.
    for (const auto& [tipo, meia] : std::vector<std::pair<const char*, const char*>>{{"0", ""}, {"4", "N"}, {"", "N"}}) {
        try {
            EscolheRelatorio(tipo, meia);
            ADD_FAILURE() << tipo;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QString("Tipo de fechamento inválido: ") + tipo);
        }
    }
}

// The page forms: composed from the same data as the roll, the half sheet
// on half an A4, the detailed form with the sales and products; printed from
// the preview.
TEST_F(CaixaFechamentoTest, PageClosingReportsInThePreview)
{
    periodoDoExemplo();
    produto(901, "PAO DE QUEIJO", "7890000009012", "50");
    // venda() writes no item lines, so the one sale of the period gets its product here; the
    // detailed report needs it for the PRODUTOS part. max(CODIGO) finds that sale.
    db.execute("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, QTD, TOTAL) values (gen_id(GEN_VENDAS_DETALHE_ID, 1), "
               "(select max(CODIGO) from VENDAS_MASTER), 901, 1, 50)");
    TResumo r(*dados, dados->Lote, 1);
    r.ExecutaSql(true);
    r.RegistraDinheiro(c("118"));
    // Collects the texts of a composed document into one string. Elements other than Texto are
    // passed over, so the checks below look at wording and not at layout.
    const auto textos = [](const pdv::report::Documento& d) {
        QStringList l;
        for (const auto& p : d.paginas)
            for (const auto& i : p.itens)
                if (const auto* t = std::get_if<pdv::report::Texto>(&i)) l << t->texto;
        return l.join('\n').toStdString();
    };
    // The heights are in millimetres: 297 for an A4 page and 148.5 for half of it. The last column
    // says whether the sales and products parts have to be there or have to be missing.
    const struct {
        const char *tipo, *meia;
        double altura;
        bool detalhado;
    } casos[] = {{"0", "N", 297, false}, {"0", "S", 148.5, false}, {"1", "", 297, true}};
    for (const auto& k : casos) {
        const EscolhaRelatorio e = EscolheRelatorio(k.tipo, k.meia);
        const auto rel = LayoutPagina(e.modelo, dadosRelatorio(*dados, r, c("118"), e.detalhado));
        ASSERT_TRUE(rel) << e.modelo.toStdString();
        const pdv::report::Documento d = rel->compor();
        ASSERT_EQ(d.quantidadePaginas(), 1) << e.modelo.toStdString();
        EXPECT_DOUBLE_EQ(d.paginas[0].tamanho.height(), k.altura);
        const std::string s = textos(d);
        for (const char* v : {"RESUMO DO CAIXA", "ABERTURA DE CAIXA", "100,00", "PAGTO", "30,00", "120,00", "118,00", "-2,00",
                              "CAIXA 01", "Página 1/1"})
            EXPECT_NE(s.find(v), std::string::npos) << e.modelo.toStdString() << ": " << v;
        EXPECT_EQ(s.find("VENDAS") != std::string::npos, k.detalhado) << e.modelo.toStdString();
        EXPECT_EQ(s.find("PRODUTOS") != std::string::npos, k.detalhado) << e.modelo.toStdString();
        EXPECT_EQ(s.find("PAO DE QUEIJO") != std::string::npos, k.detalhado) << e.modelo.toStdString();
    }
    // The roll layout has no page form, so LayoutPagina gives back an empty result for it. A
    // caller has to test the result before composing.
    EXPECT_FALSE(LayoutPagina("RelResumoCaixa80mm", dadosRelatorio(*dados, r, c("118"), false)));

    // Through the terminal's setting: the preview opens, nothing reaches the roll.
    db.execute("update VENDAS_TERMINAIS set TIPOFECHAMENTO = '1'");
    // The flag shows that the preview really opened; without it a print that silently did nothing
    // would also leave the capture file empty and pass.
    bool visto = false;
    modal->expectForm(
        [&](QDialog& dlg) {
            visto = true;
            dlg.findChild<QPushButton*>("btnFechar")->click();
        },
        "frmVisualizarRelatorio");
    ImprimeResumo(*dados, r, c("118"), impressora.get());
    EXPECT_TRUE(visto);
    EXPECT_EQ(impresso().find("RESUMO DO CAIXA"), std::string::npos);
}

// The report's queries: a period with no summary lines, products that
// cannot be summed (the engine's overflow: the query's failure, named).
TEST_F(CaixaFechamentoTest, ClosingReportQueriesSayWhatFailed)
{
    periodoDoExemplo();
    produto(901, "PAO DE QUEIJO", "7890000009012", "50");
    TResumo(*dados, dados->Lote, 1).ExecutaSql(true);  // the period's summary lines
    // A lote of 0 stands for the open period, and prepara and desfaz may be empty functions. They
    // are tested before the call, because calling an empty std::function throws.
    const struct {
        const char* caso;
        int lote;
        std::function<void()> prepara, desfaz;
        const char* mensagem;
    } casos[] = {
        {"periodo vazio", 99, {}, {}, "Não exite dados Para Exibir!!"},
        {"produtos", 0,
         [&] {
             // The inserts run outside the try block and have to succeed; the failure wanted is
             // the one of the report when it adds the two quantities up.
             for (int i = 0; i < 2; ++i)
                 db.execute("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, QTD, TOTAL) values "
                            "(gen_id(GEN_VENDAS_DETALHE_ID, 1), (select max(CODIGO) from VENDAS_MASTER), 901, "
                            "900000000000000, 50)");
         },
         [&] { db.execute("delete from VENDAS_DETALHE"); }, "Erro ao executar fechamento de produtos: Erro ao executar consulta: "},
    };
    for (const auto& k : casos) {
        if (k.prepara) k.prepara();
        TResumo r(*dados, k.lote ? k.lote : dados->Lote, 1);
        try {
            dadosRelatorio(*dados, r, c("118"), true);
            ADD_FAILURE() << k.caso << ": no failure";
        } catch (const std::exception& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QString::fromUtf8(k.mensagem))) << k.caso << ": " << e.what();
        }
        if (k.desfaz) k.desfaz();
    }
    // Sales with no item lines still print the detailed report.
    TResumo r(*dados, dados->Lote, 1);
    EXPECT_TRUE(dadosRelatorio(*dados, r, c("118"), true).produtos.empty());
}

TEST_F(CaixaFechamentoTest, TakingsPostedOncePerFormAndDestination)
{
    // PIX goes to account 3, and VALE, with D in GERACR, is posted to account 1 next to cash.
    // CARTAO has R and no destination and stays out of the ledger at closing.
    db.execute("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, GERACR, FKCONTADESTINO) values "
               "(2, 'PIX', 'I', 'S', 'X', 3)");
    db.execute("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, GERACR, FKCONTADESTINO) values "
               "(3, 'VALE', 'D', 'S', 'D', 1)");
    db.execute("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, GERACR) values (4, 'CARTAO', 'C', 'S', 'R')");
    periodoDoExemplo();
    // Mixed sales, so a form's total has to be gathered over more than one sale: cash is 50 + 20 =
    // 70, PIX 15 and VALE 10, while the 30 by card are not posted.
    venda("35", {{1, "20", "0"}, {2, "15", "0"}});
    venda("40", {{3, "10", "0"}, {4, "30", "0"}});
    TResumo r(*dados, dados->Lote, 1);
    r.ExecutaSql(true);
    const int antes = linhas("CAIXA");
    // True says that this call posted the takings. The count handed over is recorded along with
    // it, as the FLAG B check at the end shows.
    EXPECT_TRUE(r.Finaliza(c("140")));
    pdv::db::Query q(db, "select FPG, FKCONTA, ENTRADA, SAIDA, DOC, FKPLANO, HISTORICO from CAIXA where RESUMO_CAIXA = 'S' "
                         "order by FPG");
    q.open();
    const struct {
        int fpg, conta;
        const char* entrada;
    } esperadas[] = {{1, 1, "70"}, {2, 3, "15"}, {3, 1, "10"}};
    for (const auto& e : esperadas) {
        ASSERT_FALSE(q.eof());
        EXPECT_EQ(q.asInt("FPG"), e.fpg);
        EXPECT_EQ(q.asInt("FKCONTA"), e.conta);
        EXPECT_EQ(pdv::db::toCurrency(q.value("ENTRADA"), 2), c(e.entrada)) << e.fpg;
        EXPECT_EQ(pdv::db::toCurrency(q.value("SAIDA"), 2), Currency());
        EXPECT_EQ(q.text("DOC"), "CX.2");
        EXPECT_EQ(q.asInt("FKPLANO"), 2);
        EXPECT_TRUE(q.text("HISTORICO").startsWith("FECHAMENTO DO CX:CAIXA 01-CAIXA-"));
        q.next();
    }
    EXPECT_TRUE(q.eof()) << "the card and the non-form lines are not posted";
    q.close();
    EXPECT_EQ(linhas("CAIXA"), antes + 3);
    // A second F10 (after a printing failure) posts nothing more.
    EXPECT_FALSE(r.Finaliza(c("141")));
    EXPECT_EQ(linhas("CAIXA"), antes + 3);
    // The second call returns false and adds no ledger lines, but it still replaces the counted
    // cash: 141 takes the place of 140. So the count can be corrected after a failed print.
    EXPECT_EQ(valor("select SAIDA from RESUMO_CAIXA where FLAG = 'B'"), c("141"));
}

TEST_F(CaixaFechamentoTest, ClosingWithAnOpenSale)
{
    abre();
    // Status X stands for a sale still under way here. venda() has given it a movement, and the
    // ledger line is added by hand, so the closing has a trace of the sale to clear in both
    // tables.
    const int aberta = venda("12", {{1, "12", "0"}}, "X");
    db.execute("insert into CAIXA (CODIGO, EMPRESA, DOC, ENTRADA, SAIDA, FKVENDA) values (900, 1, 'V', 12, 0, :v)", {{"v", aberta}});
    FechaContaCaixa(*dados, aberta);
    // One string for three columns. In SQL a null in a concatenation makes the whole result null,
    // hence the coalesce on the user, who may be null or 0 once the till is closed.
    EXPECT_EQ(db.scalar("select SITUACAO || '|' || LOTE || '|' || coalesce(ID_USUARIO, 0) from CONTAS where CODIGO = 2")
                  .toString(),
              "F|0|0");
    EXPECT_EQ(linhas("CAIXA where FKVENDA = " + QByteArray::number(aberta)), 0);
    EXPECT_EQ(linhas("CONTAS_MOVIMENTO where FKVENDA = " + QByteArray::number(aberta)), 0);
    EXPECT_EQ(db.scalar("select SITUACAO from VENDAS_MASTER where CODIGO = :v", {{"v", aberta}}).toString(), "X");
    EXPECT_EQ(linhas("CONTAS_MOVIMENTO where FKVENDA = 0"), 1) << "the period's own movements stay";
    int codigo = 0, lote = 0;
    QString descricao;
    EXPECT_FALSE(CaixaDoUsuarioAberto(*dados, codigo, lote, descricao));
}

TEST_F(CaixaFechamentoTest, SummaryVisibilityAndKeys)
{
    periodoDoExemplo();
    // The first three columns are the form's mode, the company setting and the read-only switch;
    // the rest is what has to be visible. VwResumo takes away the count field and the buttons;
    // EXIBE_RESUMO_CAIXA at N hides the totals and, in the editable form, offers the receipt in
    // place of the full print; Tag 0 has no count field.
    const struct {
        int tag;
        const char* exibe;
        bool vw;
        bool valor, finalizar, totais, imprimir, recibo;
    } casos[] = {
        {1, "S", false, true, true, true, true, false},
        {1, "N", false, true, true, false, false, true},
        {0, "S", false, false, false, true, true, false},
        {1, "S", true, false, false, true, false, false},
        {1, "N", true, false, false, false, false, false},
    };
    for (const auto& k : casos) {
        empresa(QString("EXIBE_RESUMO_CAIXA = '%1'").arg(k.exibe));
        TfrmResumoCaixa f(*dados, nullptr, impressora.get());
        // The period, user and mode are set between construction and show(), because the form
        // works out its fields and grid when it is shown.
        f.FLote = dados->Lote;
        f.FUsuario = 1;
        f.Tag = k.tag;
        f.VwResumo = k.vw;
        f.show();
        const std::string caso = std::to_string(k.tag) + k.exibe + (k.vw ? "vw" : "");
        // isHidden() tells whether the widget itself was hidden, whatever its parents are doing,
        // so the check does not depend on the window being on the screen.
        EXPECT_EQ(!f.edtValor->isHidden(), k.valor) << caso;
        EXPECT_EQ(!f.Label7->isHidden(), k.valor) << caso;
        EXPECT_EQ(!f.btnFinalizar->isHidden(), k.finalizar) << caso;
        EXPECT_EQ(!f.Panel3->isHidden(), k.totais) << caso;
        EXPECT_EQ(!f.btnImprimir->isHidden(), k.imprimir) << caso;
        EXPECT_EQ(!f.btnRecibo->isHidden(), k.recibo) << caso;
        EXPECT_TRUE(f.pnImpressao->isHidden());
        ASSERT_EQ(f.DBGridEh1->rowCount(), 3) << caso;
        EXPECT_EQ(f.DBGridEh1->item(1, 0)->text(), "DINHEIRO");
        // Blind: no amount anywhere on the form, not even hidden.
        EXPECT_EQ(f.DBGridEh1->item(0, 1)->text(), k.totais ? "100,00" : "") << caso;
        EXPECT_EQ(f.Label3->text(), k.totais ? "120,00" : "") << caso;
        f.close();
    }
    // F10 in the read-only summary does nothing.
    empresa("EXIBE_RESUMO_CAIXA = 'S'");
    TfrmResumoCaixa f(*dados, nullptr, impressora.get());
    f.FLote = dados->Lote;
    f.FUsuario = 1;
    f.Tag = 1;
    f.VwResumo = true;
    f.show();
    // Both keys are sent, F10 for closing and F2 for the receipt, since hiding the buttons would
    // not by itself stop the shortcuts. Neither records a count, posts takings or prints.
    QTest::keyClick(&f, Qt::Key_F10);
    QTest::keyClick(&f, Qt::Key_F2);
    EXPECT_FALSE(f.podeFecharCaixa());
    EXPECT_EQ(linhas("RESUMO_CAIXA where FLAG = 'B'"), 0);
    EXPECT_EQ(linhas("CAIXA where RESUMO_CAIXA = 'S'"), 0);
    EXPECT_TRUE(impresso().empty());
    EXPECT_TRUE(f.grab().save(pdv::test::scratchDir() + "/resumo_f8.png"));
}

TEST_F(CaixaFechamentoTest, BlindClosingRecordsAndPrintsTheReceiptOnly)
{
    periodoDoExemplo();
    empresa("EXIBE_RESUMO_CAIXA = 'N'");
    TfrmResumoCaixa f(*dados, nullptr, impressora.get());
    f.FLote = dados->Lote;
    f.FUsuario = 1;
    f.Tag = 1;
    f.show();
    f.edtValor->setText("118,00");
    // F2 stores the count of 118 as the FLAG B line and prints the receipt; no takings are posted
    // at this point, as the check on CAIXA shows.
    QTest::keyClick(&f, Qt::Key_F2);
    EXPECT_EQ(valor("select SAIDA from RESUMO_CAIXA where FLAG = 'B'"), c("118"));
    const std::string recibo = impresso();
    EXPECT_NE(recibo.find("RECIBO DE FECHAMENTO"), std::string::npos);
    EXPECT_NE(recibo.find("118,00"), std::string::npos);
    EXPECT_EQ(recibo.find("120,00"), std::string::npos) << "the expected cash stays hidden";
    EXPECT_EQ(linhas("CAIXA where RESUMO_CAIXA = 'S'"), 0);
    EXPECT_TRUE(f.grab().save(pdv::test::scratchDir() + "/resumo_cego.png"));
    QFile::remove(captura);
    // F10 posts the takings and prints the full summary even for a blind closing;
    // podeFecharCaixa() then tells the caller that the till may be closed.
    QTest::keyClick(&f, Qt::Key_F10);
    EXPECT_TRUE(f.podeFecharCaixa());
    EXPECT_EQ(linhas("CAIXA where RESUMO_CAIXA = 'S'"), 1);
    EXPECT_NE(impresso().find("RESUMO DO CAIXA"), std::string::npos);
}

TEST_F(CaixaFechamentoTest, PrintingFailureThenF10AgainPostsNothingMore)
{
    periodoDoExemplo();
    // Type 2 is the detailed layout on the roll, so the print goes through the port that this test
    // breaks, and the VENDAS and PRODUTOS parts can be looked for at the end.
    db.execute("update VENDAS_TERMINAIS set TIPOFECHAMENTO = '2'");
    TfrmResumoCaixa f(*dados, nullptr, impressora.get());
    f.FLote = dados->Lote;
    f.FUsuario = 1;
    f.Tag = 1;
    f.show();
    // R2 first: nothing counted while cash is expected.
    f.edtValor->setText("0");
    modal->expectMessage("Atenção! Informe o total em dinheiro no caixa!!");
    QTest::keyClick(&f, Qt::Key_F10);
    EXPECT_FALSE(f.podeFecharCaixa());
    EXPECT_EQ(linhas("RESUMO_CAIXA where FLAG = 'B'"), 0);

    porta = "/nonexistent-folder/captura.prn";
    f.edtValor->setText("118,00");
    modal->expectMessage("Erro ao imprimir!");
    QTest::keyClick(&f, Qt::Key_F10);
    EXPECT_TRUE(f.podeFecharCaixa()) << "posted: leaving the form closes the till";
    EXPECT_TRUE(f.isVisible());
    // The takings are posted before the print is tried, so a printer failure does not undo them.
    // The form stays open for another try.
    const int postadas = linhas("CAIXA where RESUMO_CAIXA = 'S'");
    EXPECT_EQ(postadas, 1);

    porta = captura;
    // The second F10 finds the takings posted, prints, and closes the form. The row count against
    // postadas shows that the repeat did not add a second posting.
    QTest::keyClick(&f, Qt::Key_F10);
    EXPECT_EQ(linhas("CAIXA where RESUMO_CAIXA = 'S'"), postadas);
    EXPECT_FALSE(f.isVisible());
    const std::string r = impresso();
    for (const char* v : {"RESUMO DO CAIXA", "ABERTURA DE CAIXA", "100,00", "PAGTO", "30,00", "120,00", "118,00", "-2,00", "VENDAS",
                          "PRODUTOS", "CAIXA 01"})
        EXPECT_NE(r.find(v), std::string::npos) << v;
}

TEST_F(CaixaFechamentoTest, CashOutDialogByKeys)
{
    abre();
    TFrmSuprimento_Sangria d(*dados, nullptr, impressora.get());
    // vTipo has to be set before show(): the title, the destination box and the text offered
    // depend on it.
    d.vTipo = kSangria;
    d.show();
    EXPECT_EQ(d.windowTitle(), "SANGRIA");
    EXPECT_FALSE(d.cbTipo->isHidden());
    QTest::keyClicks(d.DBEditEh2, "pagto");
    EXPECT_EQ(d.DBEditEh2->text(), "PAGTO");
    d.DBEditEh1->setText("130,00");
    d.DBLookupCombobox1->setCurrentIndex(d.DBLookupCombobox1->findData(11));
    // The second destination is the withdrawal: the ledger line checked below has its 30 as an
    // exit, where a cash out to the general till would show an entry.
    d.cbTipo->setCurrentIndex(1);
    modal->expectMessage("Saldo do caixa insuficiente!");
    QTest::keyClick(&d, Qt::Key_F10);
    // gravado keeps its zero key while nothing is stored, and the dialog stays open so the amount
    // can be corrected and F10 pressed again.
    EXPECT_EQ(d.gravado.codigo, 0);
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.grab().save(pdv::test::scratchDir() + "/sangria.png"));
    d.DBEditEh1->setText("30,00");
    modal->expectConfirm(true, "Deseja imprimir comprovante?");
    QTest::keyClick(&d, Qt::Key_F10);
    ASSERT_GT(d.gravado.codigo, 0);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(valor("select SAIDA from CAIXA where DOC = 'RET." + QString::number(d.gravado.codigo) + "'"), c("30"));
    const std::string r = impresso();
    EXPECT_NE(r.find("Ref.....:PAGTO"), std::string::npos);
    EXPECT_NE(r.find("Valor R$:30,00"), std::string::npos);
    QFile salvo(pdv::host::besideExecutable("Suprimento.txt"));
    EXPECT_TRUE(pdv::testes::SoDoUsuario(salvo.fileName().toStdString()));
    ASSERT_TRUE(salvo.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(salvo.readAll()).contains("<n>Ref.....:PAGTO</n>"));

    TFrmSuprimento_Sangria s(*dados, nullptr, impressora.get());
    s.vTipo = kSuprimento;
    s.show();
    EXPECT_EQ(s.windowTitle(), "SUPRIMENTO");
    EXPECT_TRUE(s.cbTipo->isHidden());
    EXPECT_EQ(s.DBEditEh2->text(), "SUPRIMENTO DE CAIXA");
    s.DBEditEh1->setText("25");
    s.DBLookupCombobox1->setCurrentIndex(0);
    // Refusing the receipt does not undo the movement: the key is set and the balance becomes 100
    // - 30 + 25 = 95.
    modal->expectConfirm(false, "Deseja imprimir comprovante?");
    QTest::keyClick(&s, Qt::Key_F10);
    EXPECT_GT(s.gravado.codigo, 0);
    EXPECT_EQ(SaldoCaixa(db, 1, dados->Lote), c("95"));
}


TEST_F(CaixaFechamentoTest, SaleScreenCashOutSummaryAndClosing)
{
    abre();
    venda("50", {{1, "60", "10"}});
    auto tela = this->tela();
    tela->resize(1280, 800);
    tela->show();
    ASSERT_EQ(tela->lbl_StatusCaixa->text(), "CAIXA ABERTO");
    EXPECT_TRUE(tela->acaoSuprimento->isVisible());

    // F9: a cash out of 30,00 "PAGTO" with its receipt.
    modal->expectForm(
        [](QDialog& d) {
            // The cast is unchecked and rests on the form name given with the expectation, so the
            // name and the class have to be changed together.
            auto& f = static_cast<TFrmSuprimento_Sangria&>(d);
            EXPECT_EQ(f.vTipo, kSangria);
            QTest::keyClicks(f.DBEditEh2, "PAGTO");
            f.DBEditEh1->setText("30,00");
            f.DBLookupCombobox1->setCurrentIndex(f.DBLookupCombobox1->findData(11));
            QTest::keyClick(&f, Qt::Key_F10);
        },
        "FrmSuprimento_Sangria");
    // The question about the receipt comes up while the F9 key press is still being handled, so
    // its answer is queued before the key is sent.
    modal->expectConfirm(true, "Deseja imprimir comprovante?");
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_F9);
    EXPECT_NE(impresso().find("Ref.....:PAGTO"), std::string::npos);

    // The menu's "Suprimento" opens the same dialog in its other mode.
    modal->expectForm([](QDialog& d) { EXPECT_EQ(static_cast<TFrmSuprimento_Sangria&>(d).vTipo, kSuprimento); },
                      "FrmSuprimento_Sangria");
    // No answer is given to this form beyond the check on vTipo, so the menu entry is tested
    // without a movement being stored; the summary opened next still has three lines.
    tela->acaoSuprimento->trigger();

    // F8: the summary, read-only.
    modal->expectForm(
        [](QDialog& d) {
            auto& f = static_cast<TfrmResumoCaixa&>(d);
            EXPECT_TRUE(f.windowTitle().startsWith("Resumo Caixa - Usuário:CAIXA"));
            EXPECT_TRUE(f.edtValor->isHidden());
            EXPECT_TRUE(f.btnFinalizar->isHidden());
            ASSERT_EQ(f.DBGridEh1->rowCount(), 3);
            EXPECT_EQ(f.DBGridEh1->item(2, 0)->text(), "PAGTO");
            EXPECT_EQ(f.DBGridEh1->item(2, 2)->text(), "30,00");
            EXPECT_EQ(f.Label3->text(), "120,00");
        },
        "frmResumoCaixa");
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_F8);

    // F2 with the till open: the closing.
    modal->expectConfirm(true, "Tem certeza de que deseja Fechar Caixa?");
    // Answers are queued in the order in which the dialogs appear: the confirmation, the closing
    // form with its F10, and the notice that the program ends.
    modal->expectForm(
        [](QDialog& d) {
            auto& f = static_cast<TfrmResumoCaixa&>(d);
            f.edtValor->setText("118,00");
            QTest::keyClick(&f, Qt::Key_F10);
        },
        "frmResumoCaixa");
    modal->expectMessage(QString::fromUtf8("O programa será encerrado"));
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_F2);
    EXPECT_FALSE(tela->isVisible()) << "the sale screen ends";
    EXPECT_EQ(db.scalar("select SITUACAO from CONTAS where CODIGO = 2").toString(), "F");
    EXPECT_EQ(valor("select sum(ENTRADA) from CAIXA where RESUMO_CAIXA = 'S'"), c("50"));
    EXPECT_NE(impresso().find("RESUMO DO CAIXA"), std::string::npos);
    tela.reset();

    // The next start finds the till closed.
    auto outra = this->tela();
    outra->show();
    EXPECT_EQ(outra->lbl_StatusCaixa->text(), "CAIXA FECHADO");
    EXPECT_FALSE(outra->acaoSuprimento->isVisible());
    // Leaving the screen asks the operator, as ever.
    modal->expectForm([](QDialog& d) { d.reject(); }, "form_msg_confirmacao");
    outra->close();
    EXPECT_TRUE(outra->isVisible());
}

#include "core/schema/Schema.h"
#include "platform/db/FirebirdEngine.h"

#include <QCoreApplication>
#include <barrier>
#include <mutex>
#include <thread>

// Two terminals of one till at the same moment on the Firebird server: two
// cash outs of 60,00 against a balance of 100,00; one passes.
TEST(CaixaServidor, TwoCashOutsRaceOnOneBalance)
{
    // Needs a Firebird server, named in the environment as host and port with a slash between
    // them; without it the test leaves through PDV_SEM_SERVIDOR().
    const QString server = qEnvironmentVariable("PDV_TEST_FB_SERVER");
    if (server.isEmpty()) PDV_SEM_SERVIDOR();
    pdv::db::ConnectionParams p{"SYSDBA", qEnvironmentVariable("PDV_TEST_FB_PASSWORD"), server.section('/', 1, 1),
                                server.section('/', 0, 0),
                                qEnvironmentVariable("PDV_TEST_FB_SERVER_DIR") +
                                    QString("/sangria-%1.fdb").arg(QCoreApplication::applicationPid())};
    QFile::remove(p.database);
    pdv::db::createDatabase(p.server + "/" + p.port + ":" + p.database, "SYSDBA", p.password, false);
    pdv::test::useTestInstallation();
    // The terminals log in with their own login and role.
    pdv::db::Connection admin;
    admin.setParams(p);
    admin.open();
    // The login is made through admin and used by both terminals. As locals are destroyed in
    // reverse order, it goes away while admin is still there.
    const pdv::test::LoginServidor login(admin, QStringLiteral("PDV_SANGRIA"));
    {
        // The set-up has its own block, so its connection is gone before the terminals start. The
        // rows are the company with its general till, the cash form, a plan for the cash outs and
        // an open till with 100 of opening.
        pdv::db::Connection c;
        c.setParams(p);
        c.open();
        pdv::core::schema::aplicar(c);
        c.execute("insert into EMPRESA (CODIGO, RAZAO, ID_CAIXA_GERAL) values (1, 'LOJA', 1)");
        c.execute("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO) values (1, 'DINHEIRO', 'D', 'S')");
        c.execute("insert into PLANO (CODIGO, DESCRICAO, TIPO) values (11, 'RETIRADA', 'D')");
        c.execute("insert into CONTAS (CODIGO, EMPRESA, DESCRICAO, TIPO, SITUACAO, ATIVO, ID_USUARIO, LOTE) values "
                  "(2, 1, 'CAIXA 01', 'S', 'A', 'S', 1, 1)");
        c.execute("insert into CONTAS_MOVIMENTO (CODIGO, ID_CONTA_CAIXA, ID_USUARIO, HISTORICO, DATA, ENTRADA, SAIDA, "
                  "FKVENDA, LOTE) values (1, 2, 1, 'ABERTURA DE CAIXA', CURRENT_TIMESTAMP, 100, 0, 0, 1)");
    }
    constexpr int kTerminais = 2;
    std::barrier juntos(kTerminais);
    std::mutex mx;
    QStringList recusas, falhas;
    int gravadas = 0;
    // The two try blocks sort the outcomes: a refusal by GravaMovimento is an expected result and
    // goes to recusas, while a failure to connect goes to falhas and fails the test.
    auto terminal = [&](int t) {
        try {
            pdv::core::TDados d;
            d.Conexao.setParams(login.params());
            d.Conexao.open();
            d.idEmpresa = 1;
            d.idUsuario = 1;
            d.idCaixa = 2;
            d.Lote = 1;
            // Both terminals are connected and logged in before either goes on, so the two cash
            // outs start together and not one after the connection work of the other.
            juntos.arrive_and_wait();
            try {
                GravaMovimento(d, {QString(kSangria), QString("PAGTO %1").arg(t), *Currency::parse("60"), 11,
                                   DestinoSangria::Retirada});
                std::lock_guard l(mx);
                ++gravadas;
            } catch (const std::runtime_error& e) {
                std::lock_guard l(mx);
                recusas << QString::fromUtf8(e.what());
            }
        } catch (const std::exception& e) {
            std::lock_guard l(mx);
            falhas << QString::fromUtf8(e.what());
        }
    };
    std::vector<std::thread> ts;
    for (int t = 1; t <= kTerminais; ++t) ts.emplace_back(terminal, t);
    for (auto& th : ts) th.join();
    EXPECT_TRUE(falhas.isEmpty()) << falhas.value(0).toStdString();
    EXPECT_EQ(gravadas, 1);
    ASSERT_EQ(recusas.size(), 1);
    // The balance in the message is 40,00: the refused terminal saw the other's 60 already taken
    // from the 100. A check against the old balance would have let both through and left the till
    // at -20.
    EXPECT_EQ(recusas[0], "Saldo do caixa insuficiente!\rSaldo:40,00");
    pdv::db::Connection c;
    c.setParams(p);
    c.open();
    EXPECT_EQ(c.scalar("select count(*) from CONTAS_MOVIMENTO where SAIDA > 0").toInt(), 1);
    // The opening was written to CONTAS_MOVIMENTO alone, so the one ledger line is the cash out
    // that passed, and as a withdrawal it is an exit.
    EXPECT_EQ(c.scalar("select count(*) from CAIXA").toInt(), 1);
    EXPECT_EQ(pdv::db::toCurrency(c.scalar("select SAIDA from CAIXA"), 2), *Currency::parse("60"));
}

TEST_F(CaixaFechamentoTest, CashOutAndCashInNeedTheSupervisorWhereTheCompanyAsks)
{
    abre();
    empresa("EXCLUI_PDV = 'S'");
    // The logged-in user must not be a supervisor here, otherwise the release form would not come
    // up, as the end of the test shows.
    dados->eSupervisor = false;
    auto tela = this->tela();
    tela->show();
    // Release refused: neither dialog opens, nothing is written.
    modal->expectForm([](QDialog& d) { d.reject(); }, "FrmSupervisor");
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_F9);
    modal->expectForm([](QDialog& d) { d.reject(); }, "FrmSupervisor");
    tela->acaoSuprimento->trigger();
    EXPECT_EQ(linhas("CONTAS_MOVIMENTO"), 1);
    // A supervisor at the till is released without the dialog.
    dados->eSupervisor = true;
    modal->expectForm([](QDialog& d) { d.reject(); }, "FrmSuprimento_Sangria");
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_F9);
}

namespace {

using Formas = std::map<int, Currency>;

// The period's takings per payment form counted from its sales, as the
// summary counted them before it kept running totals.
Formas contadoDasVendas(pdv::db::Connection& db, int lote, int usuario)
{
    Formas r;
    // Starts from the movements, because they say which operator and period a sale belongs to. Two
    // movements of a sale in one period make the join return its payments twice, and the running
    // totals are held to that same figure. Lines with no form or an amount of zero or less are
    // left out.
    pdv::db::Query q(db, "select f.ID_FORMA, sum(f.VALOR - coalesce(f.TROCO, 0)) as V from CONTAS_MOVIMENTO m "
                         "join VENDAS_MASTER v on v.CODIGO = m.FKVENDA join VENDAS_FPG f on f.VENDAS_MASTER = v.CODIGO "
                         "where m.ID_USUARIO = :u and m.LOTE = :l and m.FKVENDA > 0 and v.SITUACAO = 'F' and f.VALOR > 0 "
                         "and f.ID_FORMA is not null group by f.ID_FORMA");
    q.setParams({{"u", usuario}, {"l", lote}});
    for (q.open(); !q.eof(); q.next()) {
        const Currency v = pdv::db::toCurrency(q.value("V"), 4);
        // A form that adds up to zero is dropped here and in totaisCorrentes(), so a total that
        // went back to zero and a form that was never used compare as equal.
        if (!v.isZero()) r[q.asInt("ID_FORMA")] = v;
    }
    return r;
}

Formas totaisCorrentes(pdv::db::Connection& db, int lote, int usuario)
{
    Formas r;
    // The rows with form -1 are marks that the period is being kept, not takings, and are left
    // out.
    pdv::db::Query q(db, "select ID_FORMA, VALOR from RESUMO_PERIODO_FORMA where LOTE = :l and USUARIO = :u and "
                         "ID_FORMA <> -1");
    q.setParams({{"u", usuario}, {"l", lote}});
    for (q.open(); !q.eof(); q.next()) {
        const Currency v = pdv::db::toCurrency(q.value("VALOR"), 4);
        if (!v.isZero()) r[q.asInt("ID_FORMA")] = v;
    }
    return r;
}

// Turns the totals into a line such as 1=56.00 3=20.00, in order of form number, so a failed
// comparison shows the figures. Amounts are compared at two decimals.
std::string descreve(const Formas& f)
{
    std::string s;
    for (const auto& [forma, v] : f) s += std::to_string(forma) + "=" + v.toString(2) + " ";
    return s;
}

}  // namespace

// Whatever writes a sale's header, payment lines or movements, in whatever
// order, the period's running totals are what its sales add up to.
TEST_F(CaixaFechamentoTest, RunningTotalsFollowEveryWriteOfASale)
{
    abre();
    db.execute("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO) values (2, 'PIX', 'I', 'S')");
    db.execute("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO) values (3, 'CARTAO', 'C', 'S')");
    const int l = dados->Lote;
    // The movement's own amount is a fixed 1, since the totals are built from the payment lines
    // and not from ENTRADA.
    const auto mov = [&](int codigo, int venda, int usuario, int lote) {
        db.execute("insert into CONTAS_MOVIMENTO (CODIGO, ID_CONTA_CAIXA, ID_USUARIO, HISTORICO, DATA, ENTRADA, SAIDA, "
                   "FKVENDA, LOTE) values (:c, 2, :u, 'REF.VENDA', CURRENT_TIMESTAMP, 1, 0, :v, :l)",
                   {{"c", codigo}, {"u", usuario}, {"v", venda}, {"l", lote}});
    };
    const auto fpg = [&](int codigo, int venda, QVariant forma, const char* valor, const char* troco) {
        db.execute("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, VALOR, TROCO) values (:c, :v, :f, :valor, "
                   ":troco)",
                   {{"c", codigo}, {"v", venda}, {"f", forma}, {"valor", valor}, {"troco", troco}});
    };
    const auto venda = [&](int codigo, const char* situacao) {
        db.execute("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, FK_USUARIO, FK_CAIXA, LOTE, TOTAL, SITUACAO) values "
                   "(:c, 1, 1, 2, :l, 0, :s)",
                   {{"c", codigo}, {"l", l}, {"s", situacao}});
    };
    // The steps build on each other, so their order matters. After the sale is finished its cash
    // is 50 - 5 = 45 and PIX 20; the changed payment makes cash 60 - 4 = 56, and the changed form
    // moves the 20 from PIX to card. Sale 11 then adds 12 - 2 = 10 in cash, counted twice while it
    // has two movements in the period.
    const std::vector<std::pair<const char*, std::function<void()>>> passos{
        {"venda aberta com pagamentos e movimento", [&] { venda(10, "A"); fpg(100, 10, 1, "50", "5"); fpg(101, 10, 2, "20", "0"); mov(900, 10, 1, l); }},
        {"venda finalizada", [&] { db.execute("update VENDAS_MASTER set SITUACAO = 'F' where CODIGO = 10"); }},
        {"cabeçalho regravado sem mudar a situação", [&] { db.execute("update VENDAS_MASTER set TOTAL = 65 where CODIGO = 10"); }},
        {"pagamento a mais na venda finalizada", [&] { fpg(102, 10, 3, "30", "0"); }},
        {"valor e troco de um pagamento mudam", [&] { db.execute("update VENDAS_FPG set VALOR = 60, TROCO = 4 where CODIGO = 100"); }},
        {"forma de um pagamento muda", [&] { db.execute("update VENDAS_FPG set ID_FORMA = 3 where CODIGO = 101"); }},
        {"pagamentos de valor zero, negativo e sem forma", [&] { fpg(103, 10, 1, "0", "0"); fpg(104, 10, 1, "-5", "0"); fpg(105, 10, QVariant(), "7", "0"); }},
        {"movimento antes da venda, venda gravada já finalizada", [&] { mov(901, 11, 1, l); fpg(106, 11, 1, "12", "2"); venda(11, "F"); }},
        {"segundo movimento da mesma venda no período", [&] { mov(902, 11, 1, l); }},
        {"movimento de outro operador", [&] { mov(903, 11, 9, l); }},
        {"movimento passa para outro período", [&] { db.execute("update CONTAS_MOVIMENTO set LOTE = :o where CODIGO = 902", {{"o", l + 1}}); }},
        {"pagamento muda de venda", [&] { db.execute("update VENDAS_FPG set VENDAS_MASTER = 11 where CODIGO = 102"); }},
        {"pagamento apagado", [&] { db.execute("delete from VENDAS_FPG where CODIGO = 106"); }},
        {"venda cancelada", [&] { db.execute("update VENDAS_MASTER set SITUACAO = 'C' where CODIGO = 10"); }},
        {"venda cancelada volta a finalizada", [&] { db.execute("update VENDAS_MASTER set SITUACAO = 'F' where CODIGO = 10"); }},
        {"cabeçalho de venda apagado", [&] { db.execute("delete from VENDAS_MASTER where CODIGO = 11"); }},
        {"movimento apagado", [&] { db.execute("delete from CONTAS_MOVIMENTO where CODIGO = 900"); }},
        {"movimento volta", [&] { mov(904, 10, 1, l); }},
    };
    for (const auto& [nome, passo] : passos) {
        SCOPED_TRACE(nome);
        passo();
        // Each step is checked in three periods: the operator's own, that of user 9 and the next
        // lote, so a step that adds to one place and forgets to take from another is caught.
        for (const auto& [lote, usuario] : {std::pair{l, 1}, std::pair{l, 9}, std::pair{l + 1, 1}}) {
            // ContaPeriodo takes the user before the lote, the two helpers the other way round. It
            // is called first so that a period without a mark is counted from its sales before the
            // comparison.
            ContaPeriodo(db, usuario, lote);
            EXPECT_EQ(descreve(totaisCorrentes(db, lote, usuario)), descreve(contadoDasVendas(db, lote, usuario)))
                << "período " << lote << "/" << usuario;
        }
    }
    // Sale 10 is left with 60,00 less 4,00 change in cash and 20,00 by
    // card, one movement in the period; sale 11 lost its header.
    EXPECT_EQ(descreve(totaisCorrentes(db, l, 1)), "1=56.00 3=20.00 ");
    // The summary and the drawer read the same figures.
    EXPECT_EQ(SaldoCaixa(db, 1, l), c("100") + contadoDasVendas(db, l, 1)[1]);
    TResumo r(*dados, l, 1);
    r.ExecutaSql(true);
    // The summary has to show the same card figure. cartao starts at zero, so a summary without a
    // CARTAO line fails against the 20 expected.
    Currency cartao;
    for (const auto& linha : r.linhas())
        if (linha.historico == "CARTAO") cartao = linha.entrada;
    EXPECT_EQ(cartao, contadoDasVendas(db, l, 1)[3]);
}

// A period open when the running totals came in (its movements have no
// mark) is counted once from its sales by the first summary or cash out.
TEST_F(CaixaFechamentoTest, PeriodFromBeforeTheRunningTotalsIsCountedOnce)
{
    periodoDoExemplo();
    // 25 less 5 of change adds 20 to the 50 of the example, so the period has 70 in cash before
    // its totals are wiped.
    venda("20", {{1, "25", "5"}});
    // As a database upgraded in the middle of the period leaves it.
    db.execute("delete from RESUMO_PERIODO_FORMA");
    venda("10", {{1, "10", "0"}});  // counted by the triggers, unmarked
    EXPECT_EQ(SaldoCaixa(db, 1, dados->Lote), c("150"));
    // SaldoCaixa has counted the period and left its mark, the row with form -1. The balance is
    // 100 + 50 + 20 + 10 - 30 = 150.
    EXPECT_EQ(linhas("RESUMO_PERIODO_FORMA where ID_FORMA = -1"), 1);
    // The count replaces what the triggers had written: 50 + 20 + 10 = 80. Added on top of the 10
    // already there it would have been 90.
    EXPECT_EQ(valor(QString("select VALOR from RESUMO_PERIODO_FORMA where ID_FORMA = 1 and LOTE = %1").arg(dados->Lote)),
              c("80"));
    sangria("50");
    // A sale after the count goes in through the triggers. The expected cash is 100 + 85 - 30 - 50
    // = 105, and the mark is still a single row, so the period was not counted a second time.
    venda("5", {{1, "5", "0"}});
    TResumo r(*dados, dados->Lote, 1);
    r.ExecutaSql(true);
    EXPECT_EQ(r.esperado(), c("105"));
    EXPECT_EQ(linhas("RESUMO_PERIODO_FORMA where ID_FORMA = -1"), 1);
}

namespace {

// A fresh database on the test run's Firebird server with the program's
// schema, one company whose general till is account 1, cash and PIX, and
// `terminais` tills open, till t in period 50 + t of user t with 100,00 of
// opening. The opening movements carry keys written by hand (keys 1..16, as
// a terminal of an older version left them): the terminals' own keys skip
// them.
std::optional<pdv::db::ConnectionParams> servidorComCaixas(const char* nome, int terminais)
{
    const QString server = qEnvironmentVariable("PDV_TEST_FB_SERVER");
    if (server.isEmpty()) return std::nullopt;
    pdv::db::ConnectionParams p{"SYSDBA", qEnvironmentVariable("PDV_TEST_FB_PASSWORD"), server.section('/', 1, 1),
                                server.section('/', 0, 0),
                                qEnvironmentVariable("PDV_TEST_FB_SERVER_DIR") +
                                    QString("/%1-%2.fdb").arg(nome).arg(QCoreApplication::applicationPid())};
    QFile::remove(p.database);
    pdv::db::createDatabase(p.server + "/" + p.port + ":" + p.database, "SYSDBA", p.password, false);
    pdv::test::useTestInstallation();
    pdv::db::Connection c;
    c.setParams(p);
    c.open();
    pdv::core::schema::aplicar(c);
    c.execute("insert into EMPRESA (CODIGO, RAZAO, ID_CAIXA_GERAL) values (1, 'LOJA', 1)");
    c.execute("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO) values (1, 'DINHEIRO', 'D', 'S')");
    c.execute("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO) values (2, 'PIX', 'I', 'S')");
    c.execute("insert into PLANO (CODIGO, DESCRICAO, TIPO) values (11, 'RETIRADA', 'D')");
    c.execute("insert into PLANO (CODIGO, DESCRICAO, TIPO) values (12, 'RECEBIMENTO', 'C')");
    // Till t has account 100 + t, user t and period 50 + t; for till 3 that is 103, 3 and 53.
    // emTerminais() sets its threads up with the same arithmetic, so the two have to be changed
    // together.
    for (int t = 1; t <= terminais; ++t) {
        c.execute("insert into CONTAS (CODIGO, EMPRESA, DESCRICAO, TIPO, SITUACAO, ATIVO, ID_USUARIO, LOTE) values "
                  "(:c, 1, 'CAIXA', 'S', 'A', 'S', :u, :l)",
                  {{"c", 100 + t}, {"u", t}, {"l", 50 + t}});
        c.execute("insert into CONTAS_MOVIMENTO (CODIGO, ID_CONTA_CAIXA, ID_USUARIO, HISTORICO, DATA, ENTRADA, SAIDA, "
                  "FKVENDA, LOTE) values (:m, :c, :u, 'ABERTURA DE CAIXA', CURRENT_TIMESTAMP, 100, 0, 0, :l)",
                  {{"m", t}, {"c", 100 + t}, {"u", t}, {"l", 50 + t}});
    }
    return p;
}

// The keys of a table: how many rows, how many distinct keys, the lowest.
struct Chaves {
    int linhas = 0, distintas = 0, menor = 0;
};
// Shows duplicates as fewer distinct keys than rows. Null keys would show the same way, since SQL
// leaves nulls out of count(distinct). An empty table gives 0 as the lowest key, so the check for
// a positive key fails there too.
Chaves chaves(pdv::db::Connection& c, const QString& tabela)
{
    pdv::db::Query q(c, "select count(*) as N, count(distinct CODIGO) as D, coalesce(min(CODIGO), 0) as M from " + tabela);
    q.open();
    return {q.asInt("N"), q.asInt("D"), q.asInt("M")};
}

// Runs terminal(t, juntos) on `terminais` threads, each with its own
// connection as till t; the barrier lets them start each round together.
// The messages of the terminals that failed.
QStringList emTerminais(const pdv::db::ConnectionParams& p, int terminais,
                        const std::function<void(pdv::core::TDados&, int, std::barrier<>&)>& terminal)
{
    std::barrier juntos(terminais);
    std::mutex mx;
    QStringList falhas;
    // Each thread opens its own TDados and connection and works as its own till. An exception is
    // turned into a message here, because one that left the thread function would end the whole
    // program.
    auto corre = [&](int t) {
        try {
            pdv::core::TDados d;
            d.Conexao.setParams(p);
            d.Conexao.open();
            d.idEmpresa = 1;
            d.idUsuario = t;
            d.idCaixa = 100 + t;
            d.Lote = 50 + t;
            // One callable runs on all threads at once, so a caller that gathers results in it
            // needs a lock of its own, as both server tests do with mx.
            terminal(d, t, juntos);
        } catch (const std::exception& e) {
            std::lock_guard l(mx);
            falhas << QString("terminal %1: %2").arg(t).arg(QString::fromUtf8(e.what()));
        }
        // Done, or stopped early: the others no longer wait for this one.
        juntos.arrive_and_drop();
    };
    std::vector<std::thread> ts;
    for (int t = 1; t <= terminais; ++t) ts.emplace_back(corre, t);
    // The joins come before the return, as the threads still use juntos, mx and falhas of this
    // call by reference.
    for (auto& th : ts) th.join();
    return falhas;
}

}  // namespace

// A database of the version before, in the middle of a period: its
// triggers keep the totals by themselves and it has no procedure. The
// upgrade makes the procedure, the triggers that call it and the roles'
// rights to it; the totals already kept stay and the payments after it add
// up as before.
TEST_F(CaixaFechamentoTest, UpgradedDatabaseKeepsThePeriodTotalsThroughTheProcedure)
{
    struct Gatilho {
        const char *nome, *tabela, *definicao;
    };
    // The triggers as the version before made them.
    const Gatilho anteriores[] = {
        {"TG_CONTAS_MOVIMENTO_PERIODO", "CONTAS_MOVIMENTO",
         "AFTER INSERT OR UPDATE OR DELETE POSITION 10 AS "
         "DECLARE F INTEGER; DECLARE D NUMERIC(18, 4); "
         "BEGIN "
         "IF (UPDATING AND NEW.FKVENDA IS NOT DISTINCT FROM OLD.FKVENDA "
         "AND NEW.LOTE IS NOT DISTINCT FROM OLD.LOTE "
         "AND NEW.ID_USUARIO IS NOT DISTINCT FROM OLD.ID_USUARIO) THEN EXIT; "
         "IF (NOT INSERTING AND OLD.FKVENDA > 0 AND OLD.LOTE IS NOT NULL "
         "AND OLD.ID_USUARIO IS NOT NULL) THEN "
         "FOR SELECT F.ID_FORMA, SUM(F.VALOR - COALESCE(F.TROCO, 0)) FROM VENDAS_FPG F "
         "JOIN VENDAS_MASTER V ON V.CODIGO = F.VENDAS_MASTER WHERE F.VENDAS_MASTER = OLD.FKVENDA "
         "AND V.SITUACAO = 'F' AND F.VALOR > 0 AND F.ID_FORMA IS NOT NULL GROUP BY F.ID_FORMA "
         "INTO :F, :D DO BEGIN "
         "UPDATE RESUMO_PERIODO_FORMA SET VALOR = VALOR - :D WHERE LOTE = OLD.LOTE "
         "AND USUARIO = OLD.ID_USUARIO AND ID_FORMA = :F; "
         "IF (ROW_COUNT = 0) THEN INSERT INTO RESUMO_PERIODO_FORMA (LOTE, USUARIO, ID_FORMA, "
         "VALOR) VALUES (OLD.LOTE, OLD.ID_USUARIO, :F, -:D); END "
         "IF (NOT DELETING AND NEW.LOTE IS NOT NULL AND NEW.ID_USUARIO IS NOT NULL) THEN BEGIN "
         "IF (INSERTING AND NOT EXISTS (SELECT 1 FROM RESUMO_PERIODO_FORMA WHERE "
         "LOTE = NEW.LOTE AND USUARIO = NEW.ID_USUARIO AND ID_FORMA = -1) AND NOT EXISTS "
         "(SELECT 1 FROM CONTAS_MOVIMENTO WHERE ID_USUARIO = NEW.ID_USUARIO AND "
         "LOTE = NEW.LOTE AND CODIGO <> NEW.CODIGO)) THEN "
         "INSERT INTO RESUMO_PERIODO_FORMA (LOTE, USUARIO, ID_FORMA, VALOR) "
         "VALUES (NEW.LOTE, NEW.ID_USUARIO, -1, 0); "
         "IF (NEW.FKVENDA > 0) THEN "
         "FOR SELECT F.ID_FORMA, SUM(F.VALOR - COALESCE(F.TROCO, 0)) FROM VENDAS_FPG F "
         "JOIN VENDAS_MASTER V ON V.CODIGO = F.VENDAS_MASTER WHERE F.VENDAS_MASTER = NEW.FKVENDA "
         "AND V.SITUACAO = 'F' AND F.VALOR > 0 AND F.ID_FORMA IS NOT NULL GROUP BY F.ID_FORMA "
         "INTO :F, :D DO BEGIN "
         "UPDATE RESUMO_PERIODO_FORMA SET VALOR = VALOR + :D WHERE LOTE = NEW.LOTE "
         "AND USUARIO = NEW.ID_USUARIO AND ID_FORMA = :F; "
         "IF (ROW_COUNT = 0) THEN INSERT INTO RESUMO_PERIODO_FORMA (LOTE, USUARIO, ID_FORMA, "
         "VALOR) VALUES (NEW.LOTE, NEW.ID_USUARIO, :F, :D); END "
         "END "
         "END"
        },
        {"TG_VENDAS_MASTER_PERIODO", "VENDAS_MASTER",
         "AFTER INSERT OR UPDATE OR DELETE POSITION 10 AS "
         "DECLARE ANTES BOOLEAN; DECLARE AGORA BOOLEAN; DECLARE SINAL INTEGER; DECLARE C INTEGER; "
         "DECLARE L INTEGER; DECLARE U INTEGER; DECLARE F INTEGER; DECLARE D NUMERIC(18, 4); "
         "BEGIN "
         "ANTES = NOT INSERTING AND COALESCE(OLD.SITUACAO, '') = 'F'; "
         "AGORA = NOT DELETING AND COALESCE(NEW.SITUACAO, '') = 'F'; "
         "IF (ANTES = AGORA) THEN EXIT; "
         "SINAL = IIF(AGORA, 1, -1); "
         "C = IIF(DELETING, OLD.CODIGO, NEW.CODIGO); "
         "FOR SELECT M.LOTE, M.ID_USUARIO FROM CONTAS_MOVIMENTO M WHERE M.FKVENDA = :C "
         "AND :C > 0 AND M.LOTE IS NOT NULL AND M.ID_USUARIO IS NOT NULL INTO :L, :U DO "
         "FOR SELECT F.ID_FORMA, SUM(F.VALOR - COALESCE(F.TROCO, 0)) FROM VENDAS_FPG F "
         "WHERE F.VENDAS_MASTER = :C AND F.VALOR > 0 AND F.ID_FORMA IS NOT NULL "
         "GROUP BY F.ID_FORMA INTO :F, :D DO BEGIN "
         "UPDATE RESUMO_PERIODO_FORMA SET VALOR = VALOR + :SINAL * :D WHERE LOTE = :L "
         "AND USUARIO = :U AND ID_FORMA = :F; "
         "IF (ROW_COUNT = 0) THEN INSERT INTO RESUMO_PERIODO_FORMA (LOTE, USUARIO, ID_FORMA, "
         "VALOR) VALUES (:L, :U, :F, :SINAL * :D); END "
         "END"
        },
        {"TG_VENDAS_FPG_PERIODO", "VENDAS_FPG",
         "AFTER INSERT OR UPDATE OR DELETE POSITION 10 AS "
         "DECLARE L INTEGER; DECLARE U INTEGER; "
         "BEGIN "
         "IF (UPDATING AND NEW.VALOR IS NOT DISTINCT FROM OLD.VALOR "
         "AND NEW.TROCO IS NOT DISTINCT FROM OLD.TROCO "
         "AND NEW.ID_FORMA IS NOT DISTINCT FROM OLD.ID_FORMA "
         "AND NEW.VENDAS_MASTER IS NOT DISTINCT FROM OLD.VENDAS_MASTER) THEN EXIT; "
         "IF (NOT INSERTING AND OLD.VALOR > 0 AND OLD.ID_FORMA IS NOT NULL AND EXISTS "
         "(SELECT 1 FROM VENDAS_MASTER V WHERE V.CODIGO = OLD.VENDAS_MASTER AND V.SITUACAO = 'F')) THEN "
         "FOR SELECT M.LOTE, M.ID_USUARIO FROM CONTAS_MOVIMENTO M WHERE M.FKVENDA = OLD.VENDAS_MASTER "
         "AND OLD.VENDAS_MASTER > 0 AND M.LOTE IS NOT NULL AND M.ID_USUARIO IS NOT NULL "
         "INTO :L, :U DO BEGIN "
         "UPDATE RESUMO_PERIODO_FORMA SET VALOR = VALOR - (OLD.VALOR - COALESCE(OLD.TROCO, 0)) "
         "WHERE LOTE = :L AND USUARIO = :U AND ID_FORMA = OLD.ID_FORMA; "
         "IF (ROW_COUNT = 0) THEN INSERT INTO RESUMO_PERIODO_FORMA (LOTE, USUARIO, ID_FORMA, "
         "VALOR) VALUES (:L, :U, OLD.ID_FORMA, -(OLD.VALOR - COALESCE(OLD.TROCO, 0))); END "
         "IF (NOT DELETING AND NEW.VALOR > 0 AND NEW.ID_FORMA IS NOT NULL AND EXISTS "
         "(SELECT 1 FROM VENDAS_MASTER V WHERE V.CODIGO = NEW.VENDAS_MASTER AND V.SITUACAO = 'F')) THEN "
         "FOR SELECT M.LOTE, M.ID_USUARIO FROM CONTAS_MOVIMENTO M WHERE M.FKVENDA = NEW.VENDAS_MASTER "
         "AND NEW.VENDAS_MASTER > 0 AND M.LOTE IS NOT NULL AND M.ID_USUARIO IS NOT NULL "
         "INTO :L, :U DO BEGIN "
         "UPDATE RESUMO_PERIODO_FORMA SET VALOR = VALOR + (NEW.VALOR - COALESCE(NEW.TROCO, 0)) "
         "WHERE LOTE = :L AND USUARIO = :U AND ID_FORMA = NEW.ID_FORMA; "
         "IF (ROW_COUNT = 0) THEN INSERT INTO RESUMO_PERIODO_FORMA (LOTE, USUARIO, ID_FORMA, "
         "VALOR) VALUES (:L, :U, NEW.ID_FORMA, NEW.VALOR - COALESCE(NEW.TROCO, 0)); END "
         "END"
        },
    };
    for (const Gatilho& g : anteriores)
        db.execute(QString("create or alter trigger %1 for %2 active %3").arg(g.nome, g.tabela, g.definicao));
    // The procedure can be dropped once the triggers above no longer call it; Firebird refuses to
    // drop one that something still depends on.
    db.execute("drop procedure PDV_SOMA_PERIODO_FORMA");
    db.execute("delete from VERSAO_ESQUEMA");
    // The stored version is set back, so aplicar() takes this for an older database and runs the
    // upgrade.
    db.execute("insert into VERSAO_ESQUEMA (VERSAO) values (:v)", {{"v", 25}});
    db.execute("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO) values (2, 'PIX', 'I', 'S')");
    db.execute("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO) values (3, 'CARTAO', 'C', 'S')");
    // Opened with the old triggers already in place, so the period's mark and its first totals
    // come from them and not from the new ones.
    abre();
    const int l = dados->Lote;
    venda("50", {{1, "60", "10"}});
    const int pix = venda("30", {{2, "20", "0"}, {1, "10", "0"}});
    ASSERT_EQ(descreve(totaisCorrentes(db, l, 1)), "1=60.00 2=20.00 ");

    pdv::core::schema::aplicar(db);
    EXPECT_EQ(pdv::core::schema::databaseVersion(db), pdv::core::schema::programVersion());
    EXPECT_EQ(linhas("rdb$procedures where rdb$procedure_name = 'PDV_SOMA_PERIODO_FORMA'"), 1);
    for (const Gatilho& g : anteriores)
        EXPECT_TRUE(db.scalar("select rdb$trigger_source from rdb$triggers where rdb$trigger_name = :n", {{"n", g.nome}})
                        .toString()
                        .contains("EXECUTE PROCEDURE PDV_SOMA_PERIODO_FORMA"))
            << g.nome;
    // Run by the triggers only: no role may add to a total.
    const auto executa = [&](const QString& quem) {
        return db.scalar("select count(*) from rdb$user_privileges where rdb$relation_name = 'PDV_SOMA_PERIODO_FORMA' "
                         "and rdb$user = :p and rdb$privilege = 'X'",
                         {{"p", quem}})
            .toInt();
    };
    for (const char* papel : {pdv::core::schema::kPapelTerminal, pdv::core::schema::kPapelRetaguarda})
        EXPECT_EQ(executa(papel), 0) << papel;
    for (const Gatilho& g : anteriores) EXPECT_EQ(executa(g.nome), 1) << g.nome;
    // What it does on the table is granted to the procedure itself.
    for (const char* direito : {"S", "I", "U"})
        EXPECT_GE(db.scalar("select count(*) from rdb$user_privileges where rdb$user = 'PDV_SOMA_PERIODO_FORMA' and "
                            "rdb$relation_name = 'RESUMO_PERIODO_FORMA' and rdb$privilege = :d",
                            {{"d", direito}})
                      .toInt(),
                  1)
            << direito;

    venda("25", {{1, "30", "5"}});                    // adds to a form the period has
    venda("40", {{3, "40", "0"}});                    // a form it has not
    // Cancelling the mixed sale takes off its 10 in cash and 20 in PIX: cash is 60 + 25 - 10 = 75,
    // PIX falls to zero and drops out of the text, and card stands at 40.
    db.execute("update VENDAS_MASTER set SITUACAO = 'C' where CODIGO = :v", {{"v", pix}});  // taken off
    EXPECT_EQ(descreve(totaisCorrentes(db, l, 1)), descreve(contadoDasVendas(db, l, 1)));
    EXPECT_EQ(descreve(totaisCorrentes(db, l, 1)), "1=75.00 3=40.00 ");
    // Counted from its first movement on: never counted again from the sales.
    EXPECT_EQ(linhas(QString("RESUMO_PERIODO_FORMA where ID_FORMA = -1 and LOTE = %1").arg(l).toUtf8().constData()), 1);
    EXPECT_EQ(SaldoCaixa(db, 1, l), c("175"));
}

// Sixteen terminals sell at once on the server, each in its own period,
// and every fifth sale all sixteen take a cash out at the same moment: the
// sales, their payment lines and movements and the cash outs all take
// their keys as the program does; none fails, every key is distinct and
// positive, and every period adds up.
TEST(CaixaServidor, SixteenTerminalsKeepTheirPeriodTotals)
{
    constexpr int kTerminais = 16, kVendas = 15, kSangrias = kVendas / 5;
    const auto p = servidorComCaixas("periodos", kTerminais);
    if (!p) PDV_SEM_SERVIDOR();
    std::mutex mx;
    QSet<int> movimentos, linhasLivro;
    const QStringList falhas = emTerminais(*p, kTerminais, [&](pdv::core::TDados& d, int t, std::barrier<>& juntos) {
        auto& db = d.Conexao;
        juntos.arrive_and_wait();
        for (int i = 1; i <= kVendas; ++i) {
            // A sale is written as one transaction: header, payments, movement and the change to
            // finished. It is committed before the barrier, so no terminal waits for the others
            // with its sale still uncommitted.
            pdv::db::Transaction tx(db);
            const int v = d.InsereNumerado("VENDAS_MASTER", [&](int k) {
                db.execute("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, FK_USUARIO, FK_CAIXA, LOTE, TOTAL, SITUACAO) "
                           "values (:v, 1, :u, :c, :l, 30, 'A')",
                           {{"v", k}, {"u", t}, {"c", 100 + t}, {"l", 50 + t}});
            });
            for (auto [forma, valor, troco] : {std::tuple{1, 22, 2}, {2, 10, 0}})
                d.InsereNumerado("VENDAS_FPG", [&](int k) {
                    db.execute("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, VALOR, TROCO) values (:f, :v, "
                               ":forma, :valor, :troco)",
                               {{"f", k}, {"v", v}, {"forma", forma}, {"valor", valor}, {"troco", troco}});
                });
            d.InsereNumerado("CONTAS_MOVIMENTO", [&](int k) {
                db.execute("insert into CONTAS_MOVIMENTO (CODIGO, ID_CONTA_CAIXA, ID_USUARIO, HISTORICO, DATA, "
                           "ENTRADA, SAIDA, FKVENDA, LOTE) values (:m, :c, :u, 'REF.VENDA', CURRENT_TIMESTAMP, 30, 0, "
                           ":v, :l)",
                           {{"m", k}, {"c", 100 + t}, {"u", t}, {"v", v}, {"l", 50 + t}});
            });
            // The sale goes in as A and is finished last, so its payments reach the period's
            // totals with this update, when the payment lines and the movement are already there.
            db.execute("update VENDAS_MASTER set SITUACAO = 'F' where CODIGO = :v", {{"v", v}});
            tx.commit();
            if (i % 5 == 0) {
                juntos.arrive_and_wait();  // all sixteen cash outs at once
                const MovimentoGravado g = GravaMovimento(
                    d, {QString(kSangria), QString("PAGTO"), *Currency::parse("10"), 11, DestinoSangria::Retirada});
                std::lock_guard l(mx);
                movimentos.insert(g.codigo);
                linhasLivro.insert(g.linhaLivro);
            }
        }
    });
    EXPECT_TRUE(falhas.isEmpty()) << falhas.join('\n').toStdString();
    pdv::db::Connection c;
    c.setParams(*p);
    c.open();
    EXPECT_EQ(movimentos.size(), kTerminais * kSangrias);
    EXPECT_EQ(linhasLivro.size(), kTerminais * kSangrias);
    // For 16 terminals that is 240 sales, 480 payment lines, 16 x (1 opening + 15 sales + 3 cash
    // outs) = 304 movements and 48 ledger lines. The openings were keyed by hand and are part of
    // the count of distinct keys.
    const std::vector<std::pair<QString, int>> esperadas{
        {"VENDAS_MASTER", kTerminais * kVendas},
        {"VENDAS_FPG", kTerminais * kVendas * 2},
        {"CONTAS_MOVIMENTO", kTerminais * (1 + kVendas + kSangrias)},
        {"CAIXA", kTerminais * kSangrias},
    };
    for (const auto& [tabela, linhas] : esperadas) {
        SCOPED_TRACE(tabela.toStdString());
        const Chaves k = chaves(c, tabela);
        EXPECT_EQ(k.linhas, linhas);
        EXPECT_EQ(k.distintas, linhas);
        EXPECT_GT(k.menor, 0);
    }
    for (int t = 1; t <= kTerminais; ++t) {
        SCOPED_TRACE(t);
        // Checked against the sales and against fixed figures, 15 x 20 = 300 and 15 x 10 = 150, so
        // an error shared by both ways of counting would still show.
        EXPECT_EQ(descreve(totaisCorrentes(c, 50 + t, t)), descreve(contadoDasVendas(c, 50 + t, t)));
        EXPECT_EQ(descreve(totaisCorrentes(c, 50 + t, t)), "1=300.00 2=150.00 ");
        // 100 opening + 15 x 20 cash kept - 3 cash outs of 10.
        EXPECT_EQ(SaldoCaixa(c, t, 50 + t), *Currency::parse("370"));
        EXPECT_EQ(c.scalar("select count(*) from CAIXA where ID_USUARIO = :u", {{"u", t}}).toInt(), kSangrias);
    }
}

// Sixteen tills take receipts of their customers' receivables at the same
// moment: every receipt and its ledger line are stored with keys of their
// own, every receivable shows what it received and every drawer holds it.
TEST(CaixaServidor, SixteenTillsTakeReceiptsAtOnce)
{
    constexpr int kTerminais = 16, kContas = 4;
    const auto p = servidorComCaixas("recebimentos", kTerminais);
    if (!p) PDV_SEM_SERVIDOR();
    {
        pdv::db::Connection c;
        c.setParams(*p);
        c.open();
        pdv::db::Transaction tx(c);
        for (int t = 1; t <= kTerminais; ++t) {
            c.execute("insert into PESSOA (CODIGO, RAZAO) values (:c, :r)", {{"c", t}, {"r", QString("CLIENTE %1").arg(t)}});
            // Each customer gets four open receivables of 50, keyed t x 100 + k: the second one of
            // till 3 is 302. The receipt loop below works the key out again in the same way.
            for (int k = 1; k <= kContas; ++k)
                c.execute("insert into CRECEBER (CODIGO, FKEMPRESA, DATA, FKCLIENTE, DOC, VALOR, DTVENCIMENTO, VL_RESTANTE, "
                          "VRECEBIDO, JUROS, DESCONTO, SITUACAO) values (:c, 1, CURRENT_DATE, :cli, :doc, 50, "
                          "CURRENT_DATE + 30, 50, 0, 0, 0, 'A')",
                          {{"c", t * 100 + k}, {"cli", t}, {"doc", QString("%1/%2").arg(t).arg(k)}});
        }
        tx.commit();
    }
    std::mutex mx;
    QSet<int> recibos;
    const QStringList falhas = emTerminais(*p, kTerminais, [&](pdv::core::TDados& d, int t, std::barrier<>& juntos) {
        // The session is tied to the till's period, so the receipts go into the drawer, as the
        // balances at the end confirm.
        const pdv::receivables::Sessao s = pdv::receivables::SessaoDe(d, {.caixa = true, .lote = d.Lote});
        for (int k = 1; k <= kContas; ++k) {
            pdv::receivables::Baixa b = pdv::receivables::NovaBaixa(d, pdv::receivables::LerUmReceber(d, t * 100 + k));
            b.FKPLANO = 12;
            // A part payment: 20 of 50 leaves 30 and the status P, which is what the count over
            // CRECEBER looks for.
            b.VALOR_RECEBIDO = *Currency::parse("20");
            // The tills meet again before each receipt, not just once, which gives four rounds of
            // sixteen at a time. The lock taken below ends with the loop body and is not held at
            // the next barrier.
            juntos.arrive_and_wait();  // the sixteen receipts at once
            const int recibo = pdv::receivables::GravaBaixa(d, b, s);
            std::lock_guard l(mx);
            recibos.insert(recibo);
        }
    });
    EXPECT_TRUE(falhas.isEmpty()) << falhas.join('\n').toStdString();
    pdv::db::Connection c;
    c.setParams(*p);
    c.open();
    EXPECT_EQ(recibos.size(), kTerminais * kContas);
    for (const QString tabela : {"CRRECEBIMENTO", "CAIXA"}) {
        SCOPED_TRACE(tabela.toStdString());
        const Chaves k = chaves(c, tabela);
        EXPECT_EQ(k.linhas, kTerminais * kContas);
        EXPECT_EQ(k.distintas, kTerminais * kContas);
        EXPECT_GT(k.menor, 0);
    }
    // Each ledger line belongs to its own receipt.
    EXPECT_EQ(c.scalar("select count(distinct FKRECEBER) from CAIXA where TIPO_MOVIMENTO = 'RE'").toInt(),
              kTerminais * kContas);
    EXPECT_EQ(c.scalar("select count(*) from CRECEBER where VL_RESTANTE = 30 and VRECEBIDO = 20 and SITUACAO = 'P'").toInt(),
              kTerminais * kContas);
    for (int t = 1; t <= kTerminais; ++t) {
        SCOPED_TRACE(t);
        // 100 opening + 4 receipts of 20.
        EXPECT_EQ(SaldoCaixa(c, t, 50 + t), *Currency::parse("180"));
    }
}

// The receivables browser the sale screen opens (Ctrl+R at the till, and the
// back office's entry of the options menu) gets the start-up's printer and
// collection module the screen was handed, for its carnês, orders and slips,
// instead of making its own on the terminal's port.
TEST_F(CaixaFechamentoTest, ContasAReceberDaTelaComOsServicosDaPartida)
{
    // The screen gets pointers to both services and owns neither. cobranca is declared before the
    // screen and so outlives it.
    pdv::receivables::TdtmCBR cobranca(*dados);
    ServicosTelaVenda s;
    s.receber = {impressora.get(), &cobranca};
    TFrmPDV tela(*dados, *dm, AbreFechamento{}, nullptr, s);
    // The back office's entry for a user with the right to it.
    db.execute("insert into TELAS (CODIGO, TELA, NOME, GRUPO) values (90, 'MnReceber', 'Contas a Receber', 'frmConsReceber')");
    db.execute("insert into PEMISSOES (FKUSUARIO, FKTELA, VISUALIZAR, EDITAR, INCLUIR, EXCLUIR, VISIVEL) "
               "values (:u, 90, 'S', 'S', 'S', 'S', 'S')",
               {{"u", dados->idUsuario}});
    // The two entries are looked up in different ways: the till's by its visible text, the back
    // office's by its object name. A changed caption leaves caixa null and fails the ASSERT in the
    // loop.
    QAction* caixa = nullptr;
    for (auto* a : tela.PopupMenu_opcoes->actions())
        if (a->text() == "Ctrl + R | Receber") caixa = a;
    QAction* retaguarda = nullptr;
    for (auto* a : tela.PopupMenu_opcoes->actions())
        if (a->objectName() == "acaoContasReceber") retaguarda = a;
    for (QAction* a : {caixa, retaguarda}) {
        ASSERT_TRUE(a);
        SCOPED_TRACE(a->text().toStdString());
        modal->expectForm(
            [&](QDialog& d) {
                const auto& f = static_cast<pdv::receivables::TfrmConsReceber&>(d);
                EXPECT_EQ(f.servicos().impressora, impressora.get());
                EXPECT_EQ(f.servicos().cobranca, &cobranca);
                d.reject();
            },
            "frmConsReceber");
        a->trigger();
    }
}
