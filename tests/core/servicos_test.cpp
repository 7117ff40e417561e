#include "core/Crypt.h"
#include "core/Instalacao.h"
#include "core/Udados.Mensagens.h"
#include "core/Udados.Precos.h"
#include "core/Udados.h"
#include "core/uDB.h"
#include "core/uDadosWeb.h"
#include "core/uLog.h"
#include "core/uUtil.h"
#include "core/schema/Schema.h"
#include "platform/db/FirebirdEngine.h"
#include "platform/db/Transaction.h"
#include "platform/ui/ModalTesting.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <barrier>
#include <stdexcept>
#include <thread>

using namespace pdv;
using namespace pdv::core;

namespace {

// The text must be an amount that Currency::parse accepts, because the result is dereferenced at
// once.
Currency C(const char* s) { return *Currency::parse(s); }

// Restores the [Servicos] settings a test changed.
struct ServicosDoTeste {
    // The settings live outside the test object, so a change would carry over into later tests.
    // The copy is taken when the guard is declared, which therefore has to come before the first
    // definirServicos; the destructor puts it back even when a failed ASSERT leaves the test
    // early.
    Servicos antes = servicos();
    ~ServicosDoTeste() { definirServicos(antes); }
};

}  // namespace

class ServicosTest : public test::DadosFixture {
protected:
    // Inserts a product with a stock of 10. PR_CUSTO2 and ULT_COMPRA are left out of the insert
    // and read back as empty text until a recalculation fills them, which is how the refused case
    // shows that nothing was written.
    void produto(int codigo, const char* custo, const char* perc, const char* venda, const char* margem,
                 const char* servico = "N")
    {
        db.execute("insert into PRODUTO (CODIGO, DESCRICAO, PR_CUSTO, PERC_CUSTO, PR_VENDA, MARGEM, QTD_ATUAL, SERVICO) "
                   "values (:c, 'ARROZ', :custo, :perc, :venda, :margem, 10, :s)",
                   {{"c", codigo}, {"custo", custo}, {"perc", perc}, {"venda", venda}, {"margem", margem}, {"s", servico}});
    }
    // Reads a column as the database prints it, so the expected values include the scale, as in
    // "11.0000", and a null comes back as empty text. A column name cannot be a bound parameter,
    // so coluna goes straight into the statement and has to be a plain column name.
    QString campo(int codigo, const char* coluna)
    {
        return db.scalar(QStringLiteral("select cast(%1 as varchar(30)) from PRODUTO where CODIGO = :c").arg(coluna),
                         {{"c", codigo}})
            .toString();
    }
};

TEST_F(ServicosTest, QueuedMessageCarriesTheChatIdentifier)
{
    ServicosDoTeste guarda;
    // The identifier is 55, the digits of the phone and the configured suffix. The limit of twelve
    // counts after the punctuation is gone: "(11) 98765-432109876" gives 119876543210, whereas
    // twelve characters of the raw text would end at "(11) 98765-4".
    const struct {
        const char* fone;
        const char* sufixo;
        const char* chat;
    } casos[] = {
        {"(11) 98765-4321", "@c.us", "5511987654321@c.us"},
        {" 11 9 8765 4321 ", "@c.us", "5511987654321@c.us"},
        {"11.98765/4321,", "@c.us", "5511987654321@c.us"},
        {"(11) 98765-432109876", "@c.us", "55119876543210@c.us"},  // past the 12th character: dropped
        {"1", "@c.us", "551@c.us"},
        {"(21) 3333-4444", "@g.us", "552133334444@g.us"},  // the suffix is the setting
    };
    // Doubles as the expected key: the table starts empty and keys count up from 1, so the n-th
    // message queued is the row with CODIGO n.
    int n = 0;
    for (const auto& c : casos) {
        // Starts from the saved settings so that the suffix is the one value that differs between
        // cases.
        Servicos s = guarda.antes;
        s.sufixoContatoZap = c.sufixo;
        definirServicos(s);
        InsereMensagemZap(*dados, "anexo.pdf", c.fone, "Sua parcela venceu", "Modelo {nome}", "FULANO", "LOJA",
                          "PARCELAS EM ATRASO");
        ++n;
        EXPECT_EQ(db.scalar("select FONE from MENSAGEM_ZAP where CODIGO = :c", {{"c", n}}).toString(),
                  c.chat)
            << c.fone;
    }
    EXPECT_EQ(db.scalar("select count(*) from MENSAGEM_ZAP where STATUS = 'PENDENTES' and ORIGEM = 'PARCELAS EM ATRASO' "
                        "and NOME = 'FULANO' and EMPRESA = 'LOJA' and ANEXO = 'anexo.pdf' and DATA = current_date "
                        "and MENSAGEM = 'Sua parcela venceu'")
                  .toInt(),
              n);
    // The template is stored as given: {nome} stays in it although the name FULANO was passed in
    // the same call.
    EXPECT_EQ(db.scalar("select MENSAGEM_PADRAO from MENSAGEM_ZAP where CODIGO = 1").toString(), "Modelo {nome}");
}

// The question has to occur inside the stored REFERENCIA, not the other way round. Lower-case text
// finds an upper-case row and the reverse, so both sides are compared without regard to case.
TEST_F(ServicosTest, StoredAnswersAreFoundByContainmentIgnoringCase)
{
    db.execute("insert into LUMBRA_GPT (REFERENCIA, RESPOSTA) values ('TROCA DO FILTRO D''AGUA', 'A cada seis meses.')");
    db.execute("insert into LUMBRA_GPT (REFERENCIA, RESPOSTA) values ('Horario de funcionamento', 'Das 8h às 18h.')");
    EXPECT_EQ(GptLumbra(*dados, "filtro d'agua"), "A cada seis meses.");
    EXPECT_EQ(GptLumbra(*dados, "HORARIO"), "Das 8h às 18h.");
    // The apostrophes must be searched for as ordinary text. If they became part of the statement,
    // the or-condition would match the stored rows and return one of their answers instead of the
    // fallback sentence.
    EXPECT_EQ(GptLumbra(*dados, "x' or '1'='1"), "Ainda Não Tenho a resposta, mais estou trabalhando nisso.");
    EXPECT_EQ(GptLumbra(*dados, "pix"), "Ainda Não Tenho a resposta, mais estou trabalhando nisso.");
}

TEST_F(ServicosTest, PriceHistoryRecordsAndRefusesWithoutAddingRows)
{
    dados->vUsuario = "CAIXA01";
    // The price is kept with two decimals, rounded half up: 12.345 is stored as 12.35. Keys run
    // through the whole table, not per product, so products 7, 7 and 8 receive 1, 2 and 3.
    EXPECT_TRUE(GravaUltimoPreco(*dados, 7, C("12.345")));
    EXPECT_TRUE(GravaUltimoPreco(*dados, 7, C("13")));
    EXPECT_TRUE(GravaUltimoPreco(*dados, 8, C("1")));
    EXPECT_EQ(db.scalar("select list(CODIGO || ':' || ULTIMO_PRECO || ':' || USUARIO, ' ') from "
                        "(select * from PROD_ULTIMOS_PRECOS where DT_ULTIMO_PRECO = current_date order by CODIGO)")
                  .toString(),
              "1:12.35:CAIXA01 2:13.00:CAIXA01 3:1.00:CAIXA01");

    dados->vUsuario = "CAIXAGERAL1";  // 11 characters
    // A user name of 11 characters makes the insert fail. The failure comes back as false rather
    // than as an exception, and the count below shows that no partial row stays.
    EXPECT_FALSE(GravaUltimoPreco(*dados, 7, C("14")));
    EXPECT_EQ(db.scalar("select count(*) from PROD_ULTIMOS_PRECOS").toInt(), 3);

    // Keys past the SMALLINT range.
    dados->vUsuario = "CAIXA01";
    // 32767 is the largest SMALLINT, so the next key would be 32768 and cannot be stored. The row
    // is deleted again afterwards so that the later count sees just the three recorded prices.
    db.execute("insert into PROD_ULTIMOS_PRECOS (CODIGO, FKPRODUTO) values (32767, 9)");
    EXPECT_FALSE(GravaUltimoPreco(*dados, 7, C("15")));
    db.execute("delete from PROD_ULTIMOS_PRECOS where CODIGO = 32767");

    // Removes the whole history of the product: both rows of product 7 go and the one of product 8
    // remains.
    EXPECT_TRUE(DeletarUltimoPreco(*dados, 7));
    EXPECT_EQ(db.scalar("select count(*) from PROD_ULTIMOS_PRECOS").toInt(), 1);
    EXPECT_TRUE(DeletarUltimoPreco(*dados, 99));  // nothing to delete is no error
    // With the connection closed both functions still answer false instead of letting the database
    // error through.
    dados->Conexao.close();
    EXPECT_FALSE(DeletarUltimoPreco(*dados, 8));
    EXPECT_FALSE(GravaUltimoPreco(*dados, 8, C("1")));
}

// The refused history row must undo its own work and no more. Were the caller's transaction rolled
// back with it, product 50, not yet committed at that point, would be missing from the final
// count.
TEST_F(ServicosTest, FailedHistoryInsideCallersTransactionKeepsItsWork)
{
    pdv::db::Transaction tx(dados->Conexao);
    dados->Conexao.execute("insert into PRODUTO (CODIGO, DESCRICAO) values (50, 'FEIJAO')");
    dados->vUsuario = "CAIXAGERAL1";
    EXPECT_FALSE(GravaUltimoPreco(*dados, 50, C("9.9")));
    dados->vUsuario = "CAIXA";
    EXPECT_TRUE(GravaUltimoPreco(*dados, 50, C("9.9")));
    EXPECT_NO_THROW(tx.commit());
    EXPECT_EQ(db.scalar("select count(*) from PRODUTO where CODIGO = 50").toInt(), 1);
    EXPECT_EQ(db.scalar("select count(*) from PROD_ULTIMOS_PRECOS where FKPRODUTO = 50").toInt(), 1);
}

// The cost with percentage is price * (1 + percentage / 100), and the margin is (sale - that cost)
// / that cost * 100. For "new sale price", 10 with 10% gives 11; 15.557 is first rounded to 15.56,
// and the margin comes from the rounded price: 4.56 / 11 = 41.4545%.
TEST_F(ServicosTest, PurchaseRecalculations)
{
    // With ajusteCompra false an existing margin decides the price: 11 * 1.5 = 16.50 and the 99
    // passed in is ignored; a margin of zero falls back to the new price. In AjustaCusto a given
    // cost yields the percentage: 8 on a purchase of 10 would be -20% and becomes 0, and a sale at
    // 10 on a cost of 12.5 would be a -20% margin and also becomes 0.
    const struct {
        const char* nome;
        bool custo;  // AjustaCusto instead of AjustaPreco
        const char *prCusto, *perc, *prVenda, *margem;  // the product before
        const char *a, *b;                              // preco/venda or compra/custo
        bool ajusteCompra;
        bool ok;
        const char *eCusto, *eCusto2, *ePerc, *eVenda, *eMargem;
    } casos[] = {
        {"new sale price", false, "9", "10", "20", "30", "10", "15.557", true, true, "10.0000", "11.0000", "10.0000", "15.5600", "41.4545"},
        {"margin kept", false, "9", "10", "20", "50", "10", "99", false, true, "10.0000", "11.0000", "10.0000", "16.5000", "50.0000"},
        {"no margin: new price", false, "9", "10", "20", "0", "10", "12.345", false, true, "10.0000", "11.0000", "10.0000", "12.3500", "12.2727"},
        {"zero cost under a new price", false, "9", "0", "20", "30", "0", "15", true, false, "9.0000", "", "0.0000", "20.0000", "30.0000"},
        {"cost from the percentage", true, "9", "10", "22", "5", "10", "0", false, true, "10.0000", "11.0000", "10.0000", "22.0000", "100.0000"},
        {"negative percentage clamped", true, "9", "10", "12", "5", "10", "8", false, true, "10.0000", "8.0000", "0.0000", "12.0000", "50.0000"},
        {"percentage and margin clamped", true, "9", "10", "10", "5", "10", "12.5", false, true, "10.0000", "12.5000", "25.0000", "10.0000", "0.0000"},
    };
    int codigo = 100;
    for (const auto& c : casos) {
        // A product of its own for each case, so no case starts from values an earlier one
        // calculated.
        ++codigo;
        produto(codigo, c.prCusto, c.perc, c.prVenda, c.margem);
        const bool ok = c.custo ? AjustaCusto(*dados, codigo, C(c.a), C(c.b))
                                : AjustaPreco(*dados, codigo, 77, C(c.a), C(c.b), c.ajusteCompra);
        EXPECT_EQ(ok, c.ok) << c.nome;
        EXPECT_EQ(campo(codigo, "PR_CUSTO"), c.eCusto) << c.nome;
        EXPECT_EQ(campo(codigo, "PR_CUSTO2"), c.eCusto2) << c.nome;
        EXPECT_EQ(campo(codigo, "PERC_CUSTO"), c.ePerc) << c.nome;
        EXPECT_EQ(campo(codigo, "PR_VENDA"), c.eVenda) << c.nome;
        EXPECT_EQ(campo(codigo, "MARGEM"), c.eMargem) << c.nome;
        // AjustaPreco stores the purchase number, here 77, when it succeeds and leaves the column
        // empty when it refuses. AjustaCusto receives no purchase number, so its cases are
        // skipped.
        if (!c.custo) { EXPECT_EQ(campo(codigo, "ULT_COMPRA"), c.ok ? "77" : "") << c.nome; }
    }
}

// A purchase entry calls the recalculation in the middle of its own transaction. Two refusals, an
// unknown product and a zero cost, must leave that transaction usable: the supplier row inserted
// before them and the successful change after them are committed together.
TEST_F(ServicosTest, FailingRecalculationLeavesCallersUncommittedRow)
{
    produto(1, "9", "10", "20", "30");
    {
        pdv::db::Transaction tx(dados->Conexao);
        dados->Conexao.execute("insert into PESSOA (CODIGO, RAZAO) values (5, 'FORNECEDOR DA COMPRA')");
        EXPECT_FALSE(AjustaPreco(*dados, 999, 1, C("10"), C("15"), true));  // no such product
        EXPECT_FALSE(AjustaPreco(*dados, 1, 1, C("0"), C("15"), true));     // zero cost
        EXPECT_TRUE(AjustaPreco(*dados, 1, 1, C("10"), C("15"), true));
        tx.commit();
    }
    EXPECT_EQ(db.scalar("select RAZAO from PESSOA where CODIGO = 5").toString(), "FORNECEDOR DA COMPRA");
    EXPECT_EQ(campo(1, "PR_VENDA"), "15.0000");
}

// Goods move by the signed quantity and services (S) stay put. Product 3 is inserted without
// SERVICO and counts as goods; its stock goes from 1 to -3, so a shortage is not refused.
TEST_F(ServicosTest, StockMovesForGoodsOnly)
{
    produto(1, "1", "0", "1", "0", "N");
    produto(2, "1", "0", "1", "0", "S");
    db.execute("insert into PRODUTO (CODIGO, DESCRICAO, QTD_ATUAL) values (3, 'SEM TIPO', 1)");
    AtualizaEstoque(*dados, C("2.5"), 1);
    AtualizaEstoque(*dados, C("2.5"), 2);
    AtualizaEstoque(*dados, C("-4"), 3);
    EXPECT_EQ(campo(1, "QTD_ATUAL"), "12.5000");
    EXPECT_EQ(campo(2, "QTD_ATUAL"), "10.0000");
    EXPECT_EQ(campo(3, "QTD_ATUAL"), "-3.0000");
}

// GetMaximo returns the highest key plus one, or 1 when no row matches. Table and column names are
// accepted with surrounding blanks and in either case.
TEST_F(ServicosTest, MaximumKeyTakesSchemaNamesAndBoundConditions)
{
    TDB tdb(dados.get());
    EXPECT_EQ(tdb.GetMaximo("PROD_ULTIMOS_PRECOS", "CODIGO"), 1);
    db.execute("insert into PROD_ULTIMOS_PRECOS (CODIGO, FKPRODUTO) values (3, 5)");
    db.execute("insert into PROD_ULTIMOS_PRECOS (CODIGO, FKPRODUTO) values (7, 6)");
    EXPECT_EQ(tdb.GetMaximo(" prod_ultimos_precos ", "codigo"), 8);
    // The filter narrows the rows before the maximum is taken: product 5 has key 3, so the answer
    // is 4 although the table already holds 7.
    EXPECT_EQ(tdb.GetMaximo("PROD_ULTIMOS_PRECOS", "CODIGO", {{"FKPRODUTO", 5}}), 4);
    EXPECT_EQ(tdb.GetMaximo("PROD_ULTIMOS_PRECOS", "CODIGO", {{"FKPRODUTO", 42}}), 1);
    // The value is bound, so it matches no product and gives 1. As part of the statement text it
    // would match both rows and give 8.
    EXPECT_EQ(tdb.GetMaximo("PROD_ULTIMOS_PRECOS", "CODIGO", {{"FKPRODUTO", "5 or 1=1"}}), 1);
    // Names cannot be bound, so they are held to those the schema knows. Blank names, unknown ones
    // and ones carrying SQL must be refused with the same message; an empty filtro stands for no
    // condition.
    for (auto [tabela, coluna, filtro] :
         {std::tuple{"", "CODIGO", ""}, {"PRODUTO", " ", ""}, {"PRODUTO; delete from PRODUTO", "CODIGO", ""},
          {"PRODUTO", "CODIGO) from RDB$DATABASE --", ""}, {"PRODUTO", "CODIGO", "1=1 or CODIGO"},
          {"PRODUTO", "CODIGO", "FKPRODUTO"}, {"TABELA_QUE_NAO_EXISTE", "CODIGO", ""}}) {
        TDB::Condicao cond;
        if (*filtro) cond.push_back({filtro, 1});
        try {
            tdb.GetMaximo(tabela, coluna, cond);
            ADD_FAILURE() << tabela << "." << coluna << " accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Erro com a função Máximo, paramentros informados.");
        }
    }
    // A failure of the statement itself (a text key compared with a number).
    try {
        tdb.GetMaximo("VENDAS_TERMINAIS", "EMPRESA", {{"NOME", QVariant::fromValue(QDate(2026, 1, 1))}});
    } catch (const std::runtime_error& e) {
        // rfind with position 0 tests for a prefix, so the database's own text may follow the
        // fixed wording. A refused name throws invalid_argument, which is not a runtime_error, and
        // so could not pass for a failed statement here.
        EXPECT_EQ(std::string(e.what()).rfind("Erro com a função Máximo, erro na execução :\r\n", 0), 0u) << e.what();
    }
    // The shared query must be closed after the failures too, or the next user of it would find it
    // open.
    EXPECT_FALSE(dados->qryConsulta.isOpen());
}

TEST_F(ServicosTest, WebDatabaseSettingsFromConfig)
{
    const QString usuario = core::Crypt("C", "WEBUSER"), senha = core::Crypt("C", "S3nh@Web");
    // Blanks and tabs around a value are trimmed before it is decrypted, and an empty or null
    // column adds no entry. The server is stored in plain text and read first; in the last case
    // reading stops at the database name, so the server is kept while the user and password after
    // it are not loaded.
    const struct {
        const char* nome;
        QVariant servidor, database, usuario, senha;
        QMap<QString, QString> esperado;
        bool erro;
    } casos[] = {
        {"all, with blanks", "  web.loja.com.br ", " " + core::Crypt("C", "APP") + " ", usuario + "  ", "\t" + senha,
         {{"Server", "web.loja.com.br"}, {"Database", "APP"}, {"User_Name", "WEBUSER"}, {"Password", "S3nh@Web"}}, false},
        {"empty and null columns", "", QVariant(), "   ", senha, {{"Password", "S3nh@Web"}}, false},
        {"unreadable cipher", "web", "XYZ", usuario, senha, {{"Server", "web"}}, true},
    };
    for (const auto& c : casos) {
        db.execute("delete from CONFIG");
        db.execute("insert into CONFIG (CODIGO, SERVIDOR_APP, DATABASE_APP, USUARIO_APP, SENHA_APP) values (1, :s, :d, :u, :p)",
                   {{"s", c.servidor}, {"d", c.database}, {"u", c.usuario}, {"p", c.senha}});
        // Reopened so that it fetches the row just inserted for this case.
        dados->qryParametro.close();
        dados->qryParametro.open();
        if (c.erro) modal->expectMessage("Erro ao carregar os dados de conexão: ");
        TDadosWeb web;
        web.DataModuleCreate(*dados);
        EXPECT_EQ(web.ConexaoAPP.Params, c.esperado) << c.nome;
        // Creating the module fills in the connection's parameters but does not connect.
        EXPECT_FALSE(web.ConexaoAPP.Connected);
        EXPECT_EQ(web.ConexaoAPP.DriverID, "MySQL");
    }
    // The error shown to the user must not reveal the decrypted login or password.
    for (const auto& a : modal->asked()) EXPECT_FALSE(a.text.contains("S3nh@Web") || a.text.contains("WEBUSER"));
}

TEST(LogTest, DailyFileAcrossMidnight)
{
    const QString pasta = test::scratchDir() + "/log-meia-noite/Log";
    // Entries are appended, so files left by an earlier run would add lines to the expected text.
    QDir(pasta).removeRecursively();
    QDateTime agora(QDate(2026, 12, 14), QTime(23, 59, 58));
    // The clock captures agora by reference, so moving the variable moves the log's time. The file
    // is chosen at each entry: one second and then three more take 23:59:58 to 00:00:02, and the
    // third line goes to the next day's file.
    TLog log(pasta, [&] { return agora; });
    log.Logar("primeira");
    agora = agora.addSecs(1);
    log.Logar("segunda | com barra");
    agora = agora.addSecs(3);  // 00:00:02 of the next day
    log.Logar("nova data");
    // A missing file yields a marker text, which sets it apart from an empty one in the failure
    // output.
    const auto ler = [&](const char* nome) {
        QFile f(pasta + "/" + nome);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString("(sem arquivo)");
    };
    EXPECT_EQ(ler("14 _ 12 _ 2026_LOG.Txt"), "#>_ 23:59:58|primeira\n#>_ 23:59:59|segunda | com barra\n");
    EXPECT_EQ(ler("15 _ 12 _ 2026_LOG.Txt"), "#>_ 00:00:02|nova data\n");

    // A folder that cannot be made (a file stands in its place).
    const QString arquivo = test::scratchDir() + "/log-arquivo";
    QFile(arquivo).open(QIODevice::WriteOnly);
    EXPECT_THROW(TLog(arquivo + "/Log").Logar("x"), std::runtime_error);
}

TEST(UtilTest, GuidsAreNewEachTime)
{
    const QUuid a = Util().GetGUID(), b = Util().GetGUID();
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.isNull());
    // 32 hexadecimal digits, 4 hyphens and 2 braces.
    EXPECT_EQ(a.toString(QUuid::WithBraces).size(), 38);
}

TEST(HelpersTest, TimeDifferenceAndVersion)
{
    // The cases fit a tolerance of two minutes: the difference must reach tempo - 2, whichever
    // time comes first. For 10, a gap of 8 minutes is enough and 7:59 is not; for 2, no gap at all
    // is enough, while 3 still needs one minute.
    const struct {
        QTime inicio, fim;
        int tempo;
        bool esperado;
    } casos[] = {
        {QTime(10, 0), QTime(10, 8), 10, true},  {QTime(10, 0), QTime(10, 7), 10, false},
        {QTime(10, 8), QTime(10, 0), 10, true},  {QTime(10, 0), QTime(10, 7, 59), 10, false},
        {QTime(10, 0), QTime(10, 0), 2, true},   {QTime(10, 0), QTime(10, 0), 3, false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(VerificarDiferencaTempo(c.inicio, c.fim, c.tempo), c.esperado)
            << c.inicio.toString().toStdString() << "-" << c.fim.toString().toStdString();

    // A program without a readable version and a missing file give the same default.
    EXPECT_EQ(GetBuildInfo("/bin/sh"), "1.0.0");
    EXPECT_EQ(GetBuildInfo("/nao/existe"), "1.0.0");
    // For the running program the version is the application's own, with ".0" added as a fourth
    // part. It is emptied again below, which also shows the return to the default.
    QCoreApplication::setApplicationVersion("2.3.4");
    EXPECT_EQ(GetBuildInfo(QCoreApplication::applicationFilePath()), "2.3.4.0");
    QCoreApplication::setApplicationVersion({});
    EXPECT_EQ(GetBuildInfo(QCoreApplication::applicationFilePath()), "1.0.0");
    {
        // No desktop, nothing to close (and the test's own desktop is left alone).
        const QByteArray display = qgetenv("DISPLAY");
        qunsetenv("DISPLAY");
        EXPECT_EQ(JanelasX11(), nullptr);
        EXPECT_FALSE(FecharNavegador());
        if (!display.isEmpty()) qputenv("DISPLAY", display);
    }
    // The host is the expected one here; the plain http scheme alone is enough for a refusal, as
    // is a local file.
    EXPECT_FALSE(AbrirWhatsweb("5511987654321", "oi", "http://web.whatsapp.com/send?phone=5511987654321"));
    EXPECT_FALSE(AbrirWhatsweb("5511987654321", "oi", "file:///etc/passwd"));
}

namespace {

// A desktop of titled windows that records the close requests posted.
struct TelaDeTeste : JanelasDaTela {
    // A window's number is its index in titulos, and aceitam is read with the same index, so both
    // lists need the same length.
    std::vector<QString> titulos;
    std::vector<bool> aceitam;
    std::vector<std::uint32_t> fechadas;
    std::vector<std::uint32_t> Janelas() override
    {
        std::vector<std::uint32_t> r;
        for (std::uint32_t i = 0; i < titulos.size(); ++i) r.push_back(i);
        return r;
    }
    QString Titulo(std::uint32_t j) override { return titulos[j]; }
    // Only accepted requests are recorded, so fechadas shows which windows would really close.
    bool PedeFechamento(std::uint32_t j) override
    {
        if (!aceitam[j]) return false;
        fechadas.push_back(j);
        return true;
    }
};

}  // namespace

TEST(HelpersTest, TheWindowTitledWhatsAppIsAskedToClose)
{
    // The title has to match exactly: other letter case, a leading blank or a longer title leaves
    // the window open. The result tells whether the request was accepted, not merely whether such
    // a window was found.
    const struct {
        std::vector<QString> titulos;
        std::vector<bool> aceitam;
        bool fechou;
        std::vector<std::uint32_t> fechadas;
    } casos[] = {
        {{"Terminal", "WhatsApp"}, {true, true}, true, {1}},
        {{"WhatsApp", "WhatsApp"}, {true, true}, true, {0}},  // the first one only
        {{"WhatsApp - Chromium", "whatsapp", " WhatsApp"}, {true, true, true}, false, {}},
        {{"WhatsApp"}, {false}, false, {}},  // it takes no close request
        {{}, {}, false, {}},
    };
    for (const auto& c : casos) {
        TelaDeTeste tela;
        tela.titulos = c.titulos;
        tela.aceitam = c.aceitam;
        EXPECT_EQ(FecharJanela(tela, "WhatsApp"), c.fechou) << c.titulos.size();
        EXPECT_EQ(tela.fechadas, c.fechadas) << c.titulos.size();
    }
}

TEST(HelpersTest, ProgramsStartWithoutAShell)
{
    const QString pasta = test::scratchDir() + "/programas";
    QDir(pasta).removeRecursively();
    QDir().mkpath(pasta);
    // Blanks, a semicolon and $(...) reach the program as one argument.
    const QString nome = pasta + "/a b;touch injetado $(id) `id`";
    ExecuteAndWaitEx("/usr/bin/touch \"" + nome + "\"");
    EXPECT_TRUE(QFileInfo::exists(nome));
    // One file in the folder shows that the quoted argument was not split at its blanks.
    EXPECT_EQ(QDir(pasta).entryList(QDir::Files).size(), 1);
    EXPECT_THROW(ExecuteAndWaitEx(pasta + "/nao-existe"), std::runtime_error);
    EXPECT_THROW(ExecuteAndWaitEx("   "), std::runtime_error);
}

TEST_F(ServicosTest, CompanionProgramOnlyInsideTheProgramFolder)
{
    ServicosDoTeste guarda;
    const QString pasta = test::scratchDir() + "/sispath";
    QDir(pasta).removeRecursively();
    QDir().mkpath(pasta + "/Pesquisa");
    // The script leaves the file rodou behind as the proof that it ran.
    const QString script = pasta + "/Pesquisa/pesquisa";
    {
        // The inner block closes the file before it is run: the text is then on disk, and Linux
        // refuses to execute a file still open for writing.
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("#!/bin/sh\ntouch '" + pasta + "/rodou'\n").toUtf8());
    }
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    dados->Sispath = pasta;
    Servicos s = guarda.antes;
    s.programaPesquisa = "Pesquisa/pesquisa";
    definirServicos(s);
    // The configured name is relative to Sispath. The check comes straight after the call, so it
    // relies on the call waiting for the script to end.
    ExecutarPython(*dados);
    EXPECT_TRUE(QFileInfo::exists(pasta + "/rodou"));

    // Three refusals with one message: a path that climbs out of the folder, an absolute path to a
    // program that does exist, and a path inside the folder with no file there.
    for (const char* fora : {"../programas/x", "/bin/true", "Pesquisa/nao-existe"}) {
        s.programaPesquisa = fora;
        definirServicos(s);
        modal->expectMessage("Falha ao executar o Python.");
        ExecutarPython(*dados);
    }
}

// Sixteen terminals on one Firebird server queue messages, record prices,
// move the stock of one product and enter purchases at once: no key given
// twice, nothing refused, no stock movement lost.
TEST(FirebirdServer, DezesseisTerminaisUsamOsServicosAoMesmoTempo)
{
    // Has the form host/port. Without it the test is skipped, since it needs a running server.
    const QString server = qEnvironmentVariable("PDV_TEST_FB_SERVER");
    if (server.isEmpty()) PDV_SEM_SERVIDOR();
    test::useTestInstallation();
    // The port comes before the host in this structure, hence section 1 ahead of section 0.
    const pdv::db::ConnectionParams p{"SYSDBA", qEnvironmentVariable("PDV_TEST_FB_PASSWORD"), server.section('/', 1, 1),
                                      server.section('/', 0, 0),
                                      qEnvironmentVariable("PDV_TEST_FB_SERVER_DIR") +
                                          QStringLiteral("/servicos-%1.fdb").arg(QCoreApplication::applicationPid())};
    // The process number keeps parallel runs apart, but numbers are reused, so a leftover file is
    // removed first. This deletes through the local file system, so the server's folder must be
    // reachable from the test under the same path.
    QFile::remove(p.database);
    pdv::db::createDatabase(p.server + "/" + p.port + ":" + p.database, "SYSDBA", p.password, false);
    {
        pdv::db::Connection c;
        c.setParams(p);
        c.open();
        core::schema::aplicar(c);
        // Product 1 every terminal sells; one product of each terminal's own
        // purchase entry.
        for (int produto = 1; produto <= 17; ++produto)
            c.execute("insert into PRODUTO (CODIGO, DESCRICAO, PR_CUSTO, PERC_CUSTO, PR_VENDA, MARGEM, QTD_ATUAL, SERVICO) "
                      "values (:c, 'ARROZ', 9, 10, 20, 50, 10, 'N')", {{"c", produto}});
    }
    constexpr int kTerminais = 16, kVezes = 3;
    std::atomic<int> recusas{0};
    // Each thread writes its own slot and the slots are read after the joins, so no lock is
    // needed; recusas is shared and therefore atomic.
    std::vector<std::string> erros(kTerminais);
    std::barrier largada(kTerminais);
    std::vector<std::thread> terminais;
    for (int t = 0; t < kTerminais; ++t)
        terminais.emplace_back([&, t] {
            // An exception that leaves a thread function ends the whole process, so it is caught
            // here and reported after the joins.
            try {
                TDados d;
                d.Conexao.setParams(p);
                d.Conexao.open();
                d.vUsuario = QStringLiteral("CX%1").arg(t);
                // Holds each terminal until all of them are connected, so that the calls below
                // overlap instead of running one after another.
                largada.arrive_and_wait();
                for (int i = 0; i < kVezes; ++i) {
                    InsereMensagemZap(d, {}, "(11) 98765-4321", QStringLiteral("T%1 M%2").arg(t).arg(i), {}, "FULANO",
                                      "LOJA", "PARCELAS EM ATRASO");
                    if (!GravaUltimoPreco(d, 1, Currency(20 + i))) ++recusas;
                    AtualizaEstoque(d, Currency(1), 1);
                    // Terminal t enters purchase t for product 2 + t, a row no other terminal
                    // recalculates. The shared rows are product 1's stock and the tables whose
                    // keys are being handed out.
                    if (!AjustaPreco(d, 2 + t, t, Currency(10), Currency(0), false)) ++recusas;
                }
            } catch (const std::exception& e) {
                erros[t] = e.what();
            }
        });
    for (auto& th : terminais) th.join();
    for (int t = 0; t < kTerminais; ++t) EXPECT_EQ(erros[t], "") << "terminal " << t;
    EXPECT_EQ(recusas.load(), 0);
    pdv::db::Connection c;
    c.setParams(p);
    c.open();
    constexpr int kTotal = kTerminais * kVezes;
    // 16 terminals times 3 rounds give 48 rows; a key given twice would lower the distinct count.
    EXPECT_EQ(c.scalar("select count(distinct CODIGO) from MENSAGEM_ZAP").toInt(), kTotal);
    EXPECT_EQ(c.scalar("select count(distinct CODIGO) from PROD_ULTIMOS_PRECOS").toInt(), kTotal);
    // 10 at the start plus 48 single units is 58. A lost update would leave less.
    EXPECT_EQ(c.scalar("select cast(QTD_ATUAL as integer) from PRODUTO where CODIGO = 1").toInt(), 10 + kTotal);
    // 10 with 10% is 11, and the kept margin of 50% makes 16.50, the same in each round. The
    // purchase number is the terminal's, two below its product's code, which shows that no
    // terminal wrote to another's product.
    EXPECT_EQ(c.scalar("select count(*) from PRODUTO where PR_VENDA = 16.5 and ULT_COMPRA = CODIGO - 2").toInt(), kTerminais);
    c.close();
    QFile::remove(p.database);
}
