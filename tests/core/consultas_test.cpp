/*
 * Checks the query and maintenance functions that work on dados, along with the splash form, the
 * closing of a form and the creation of folders. The database tests insert just the rows a
 * function needs, call it, and compare either its return value or the tables read back through
 * um(). Many cases fix what comes back when nothing is found: zero, empty text, false or an
 * exception, depending on the function. Steps inside a test build on the rows left by the ones
 * before, so their order matters. The splash test scripts the modal form and its file dialog; the
 * last two tests need no database.
 */
#include "support/TestDb.h"

#include "core/Udados.Consultas.h"
#include "core/Udados.h"
#include "core/uSplash.h"
#include "platform/db/Transaction.h"
#include "platform/ui/ModalTesting.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pdv;
using namespace pdv::core;

namespace {

// The parsed value is dereferenced without a check, so the text must be a valid number with a
// decimal point.
Currency C(const char* s) { return *Currency::parse(s); }

// um() returns a single value, so its statements select one column and are written to give one
// row.
class Consultas : public pdv::test::DadosFixture {
protected:
    void sql(const QString& s, const QVariantMap& p = {}) { dados->Conexao.execute(s, p); }
    QVariant um(const QString& s) { return dados->Conexao.scalar(s); }
};

// Forms 3 and 5 share the shortcut D but differ in TIPO, so a lookup that mixed up the two columns
// would return the wrong code.
TEST_F(Consultas, PaymentFormByShortcutAndAmountsByKind)
{
    sql("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATALHO, TAXA, INTERVALO) values (3, 'DINHEIRO', 'D', 'D', null, 0)");
    sql("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATALHO, TAXA, INTERVALO) values (5, 'DEBITO', 'T', 'D', 2.5, 0)");
    sql("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATALHO, TAXA, INTERVALO) values (7, 'CREDIARIO', 'R', 'C', 0, 30)");
    EXPECT_EQ(GetIdFormaForAtalho(*dados, "D"), 3);  // first of two sharing the letter
    EXPECT_EQ(GetIdFormaForAtalho(*dados, "C"), 7);
    EXPECT_EQ(GetIdFormaForAtalho(*dados, "Z"), 0);
    // Goes by TIPO, not by shortcut: T is the kind of form 5, whose shortcut is D.
    EXPECT_EQ(buscafpg(*dados, "T"), 5);
    EXPECT_EQ(buscafpg(*dados, "X"), 0);
    EXPECT_EQ(BuscaIntervalo(*dados, "R"), 30);
    EXPECT_EQ(BuscaTaxaCartao(*dados, 5), C("2.5"));
    // Form 3 has a null rate and form 99 does not exist; both read as zero, so the caller cannot
    // tell them apart.
    EXPECT_EQ(BuscaTaxaCartao(*dados, 3), Currency{});
    EXPECT_EQ(BuscaTaxaCartao(*dados, 99), Currency{});

    sql("insert into VENDAS_MASTER (CODIGO, SITUACAO) values (10, 'F')");
    sql("insert into VENDAS_MASTER (CODIGO, SITUACAO) values (11, 'X')");
    int k = 1;
    for (auto [tipo, valor] : {std::pair{"I", "20.00"}, {"I", "15.50"}, {"I", "-5.00"}, {"D", "30.00"}})
        sql("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, TIPO, VALOR) values (:c, 10, :t, :v)",
            {{"c", k++}, {"t", tipo}, {"v", valor}});
    // 20.00 + 15.50 = 35.50. Adding the -5.00 as well would give 30.50.
    EXPECT_EQ(BuscaValor(*dados, 10, "I"), C("35.50"));  // change given back not counted
    EXPECT_EQ(BuscaValor(*dados, 10, "D"), C("30"));
    // A sale without payments gives zero rather than a null.
    EXPECT_EQ(BuscaValor(*dados, 11, "I"), Currency{});
    EXPECT_TRUE(VerificaCodigoVenda(*dados, 10));
    // Sale 11 exists but has SITUACAO X, and sale 12 does not exist; both give false.
    EXPECT_FALSE(VerificaCodigoVenda(*dados, 11));
    EXPECT_FALSE(VerificaCodigoVenda(*dados, 12));
}

// The table has one column per destination state, so the destination picks a column while the
// origin picks the row.
TEST_F(Consultas, IcmsRateByStateColumnNeverFromText)
{
    // PI and TO are kept in columns P_I and T_O, so the state code must be translated before it
    // can name a column. The columns not listed stay null, which is what the MG case reads as 0.
    sql("insert into TABELA_ICMS (CODIGO, ORIGEM, SP, RJ, P_I, T_O) values (1, 'SP', 18, 12, 7, 7.5)");
    struct Case {
        const char* destino;
        const char* taxa;
    } cases[] = {{"PI", "7"}, {"TO", "7.5"}, {"RJ", "12"}, {"sp", "18"}, {"MG", "0"}};
    for (const auto& c : cases) EXPECT_EQ(BuscaIcms(*dados, "", "SP", c.destino), C(c.taxa)) << c.destino;
    // No row for the origin BA: a valid state without a rate gives zero, not an exception.
    EXPECT_EQ(BuscaIcms(*dados, "", "BA", "SP"), Currency{});
    // A column name cannot be bound as a parameter, so anything but a known state code is refused.
    // That includes P_I, which is a real column but not a state, and the empty text.
    for (const char* bad : {"XX", "P_I", "SP from RDB$DATABASE --", ""})
        EXPECT_THROW(BuscaIcms(*dados, "", "SP", bad), std::invalid_argument) << bad;
}

TEST_F(Consultas, BankSlipNumbering)
{
    sql("insert into CBR_CONFIG (CODIGO, NUMERO_BOLETO) values (1, 500)");
    for (int c : {1, 2, 3}) sql("insert into CRECEBER (CODIGO, VALOR) values (:c, 10)", {{"c", c}});
    // Asking for the number does not use it up: the slip made on the next line still gets 500.
    EXPECT_EQ(RetornoNumeroBoleto(*dados), 500);  // the configured start is the first number
    UpdateTipoBoleto(*dados, 1);
    EXPECT_EQ(um("select NBOLETO from CRECEBER where CODIGO = 1").toString().trimmed(), "500");
    EXPECT_EQ(um("select TIPO from CRECEBER where CODIGO = 1").toString().trimmed(), "B");
    UpdateTipoBoleto(*dados, 2);
    // With 500 already on a slip, the next number is the highest one plus 1, no longer the
    // configured start.
    EXPECT_EQ(um("select NBOLETO from CRECEBER where CODIGO = 2").toString().trimmed(), "501");
    UpdateTipoBoleto(*dados, 1);  // already a slip: unchanged
    EXPECT_EQ(um("select NBOLETO from CRECEBER where CODIGO = 1").toString().trimmed(), "500");
    {
        // Inside a caller's transaction, a row that already is a slip leaves
        // the caller's work standing.
        pdv::db::Transaction tx(dados->Conexao);
        dados->Conexao.execute("update CRECEBER set VALOR = 11 where CODIGO = 3");
        UpdateTipoBoleto(*dados, 1);
        // The call above found nothing to do. Had it rolled back the shared transaction, this
        // commit or the value read below would fail.
        EXPECT_NO_THROW(tx.commit());
    }
    EXPECT_EQ(um("select VALOR from CRECEBER where CODIGO = 3").toInt(), 11);
    // Numbers compare as numbers, not as text.
    sql("update CRECEBER set TIPO = 'B', NBOLETO = '99' where CODIGO = 3");
    // As text '99' sorts after '1000' and the next number would be 100; as numbers the highest is
    // 1000, hence 1001.
    sql("update CRECEBER set NBOLETO = '1000' where CODIGO = 2");
    EXPECT_EQ(RetornoNumeroBoleto(*dados), 1001);
    sql("delete from CRECEBER");
    sql("delete from CBR_CONFIG");
    // With neither slips nor a configured start, numbering begins at 1.
    EXPECT_EQ(RetornoNumeroBoleto(*dados), 1);
}

TEST_F(Consultas, InstalmentsTextAndInterest)
{
    sql("insert into CRECEBER (CODIGO, FK_VENDA, DTVENCIMENTO, VALOR) values (1, 20, '2024-03-10', 50)");
    sql("insert into CRECEBER (CODIGO, FK_VENDA, DTVENCIMENTO, VALOR) values (2, 20, '2024-04-10', 49.99)");
    // Each instalment adds a space, the due date as day/month/year, a space and the amount with a
    // decimal comma, so the text starts with a space. A sale without instalments gives an empty
    // text.
    EXPECT_EQ(GetParcelas(*dados, 20), " 10/03/2024 50,00 10/04/2024 49,99");
    EXPECT_EQ(GetParcelas(*dados, 21), "");

    sql("insert into EMPRESA (CODIGO, FANTASIA, CARENCIA_JUROS, JUROS_DIA) values (9, 'LOJA', 3, 0.5)");
    // The grace days and the daily rate are those of this company, so it must be set before the
    // calls below.
    dados->idEmpresa = 9;
    // Three days late with a grace of 3: still nothing to pay.
    EXPECT_EQ(CalculaJuros(*dados, QDate(2024, 3, 10), QDate(2024, 3, 13)), Currency{});
    // One day past the grace, the days are counted from the due date and not from the end of the
    // grace: 4 x 0.5 = 2. Counting only the day beyond it would give 0.5.
    EXPECT_EQ(CalculaJuros(*dados, QDate(2024, 3, 10), QDate(2024, 3, 14)), C("2"));
}

TEST_F(Consultas, LookupsOfPeopleProductsAndCodes)
{
    sql("insert into PESSOA (CODIGO, RAZAO, EMAIL1, REFERENCIA, CNPJ) values (41, 'JOSÉ DA SILVA', 'jose@exemplo.com.br', 'R-7', '000.000.000-00')");
    sql("insert into PRODUTO (CODIGO, DESCRICAO, CODBARRA, REFERENCIA) values (8, 'ARROZ 5KG', '7891234567895', 'ARZ5')");
    sql("insert into CFOP (CODIGO, DESCRICAO) values (5102, 'VENDA')");
    sql("insert into PLANO (CODIGO, DESCRICAO) values (4, 'VENDAS')");
    // Two series of one company, the second with a higher number, so a search that ignored the
    // series would return 900.
    sql("insert into NFE_MASTER (CODIGO, FKEMPRESA, SERIE, NUMERO) values (1, 1, 1, 120)");
    sql("insert into NFE_MASTER (CODIGO, FKEMPRESA, SERIE, NUMERO) values (2, 1, 2, 900)");
    sql("insert into CIDADE (CODIGO, NOME, UF) values (3550308, 'SÃO PAULO', 'SP')");

    EXPECT_EQ(PegaNomePessoa(*dados, 41), "JOSÉ DA SILVA");
    EXPECT_EQ(PegaNomePessoa(*dados, 42), "");
    EXPECT_EQ(buscaemailPessoa(*dados, 41), "jose@exemplo.com.br");
    EXPECT_EQ(buscacodigoPessoa(*dados, "R-7"), 41);
    EXPECT_EQ(buscacodigoPessoa(*dados, "R-8"), 0);
    EXPECT_EQ(BuscaCodigoIbge(*dados, "SÃO PAULO", "SP"), 3550308);
    // The accent counts: SAO PAULO does not match the stored SÃO PAULO, and an unknown city gives
    // 0.
    EXPECT_EQ(BuscaCodigoIbge(*dados, "SAO PAULO", "SP"), 0);
    EXPECT_EQ(BuscaDescricaoProduto(*dados, 8), "ARROZ 5KG");
    EXPECT_EQ(BuscaDescricaoProdutoBarra(*dados, "7891234567895"), "ARROZ 5KG");
    EXPECT_EQ(buscacodigoProduto(*dados, CampoProduto::CodBarra, "7891234567895"), 8);
    EXPECT_EQ(buscacodigoProduto(*dados, CampoProduto::Referencia, "ARZ5"), 8);
    EXPECT_EQ(buscacodigoProduto(*dados, CampoProduto::Codigo, "8"), 8);
    // An unknown barcode and a code that is not a number end in the same exception, unlike the
    // people lookups above, which return 0 or empty text.
    for (auto [campo, p] : {std::pair{CampoProduto::CodBarra, "000"}, {CampoProduto::Codigo, "abc"}}) {
        // Caught by hand rather than with EXPECT_THROW, because the message text is checked too.
        try {
            buscacodigoProduto(*dados, campo, p);
            ADD_FAILURE() << p;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Produto não encontrado!");
        }
    }
    EXPECT_EQ(BuscarCFOP(*dados, "5102"), "SIM");
    EXPECT_EQ(BuscarCFOP(*dados, "5999"), "NAO");
    // The fourth character pair holds a letter O, not a zero: text that is not a number throws,
    // while a number that is not registered gives "NAO".
    EXPECT_THROW(BuscarCFOP(*dados, "51O2"), std::invalid_argument);
    EXPECT_TRUE(BuscaPlanoConta(*dados, 4));
    EXPECT_FALSE(BuscaPlanoConta(*dados, 5));
    // Returns the number found for the company and series, 120 and not 121, so it has not been
    // advanced yet; a series without invoices gives 0.
    EXPECT_EQ(GeraNumeroNFe(*dados, 1, 1), 120);
    EXPECT_EQ(GeraNumeroNFe(*dados, 1, 3), 0);
    EXPECT_EQ(BuscaEstadoDesc("SP"), "");

    // The sequence name is built from the argument as GEN_<name>_ID, and letter case does not
    // matter: both spellings below advance the same sequence, to 1 and then 2.
    sql("create sequence GEN_PRODUTO_ID");
    EXPECT_EQ(GetCodigoGenerator(*dados, "produto"), 1);
    EXPECT_EQ(GetCodigoGenerator(*dados, "PRODUTO"), 2);
    // The argument becomes part of an identifier, which cannot be bound as a parameter, so text
    // that does not fit a name is refused before any statement runs.
    EXPECT_THROW(GetCodigoGenerator(*dados, "PRODUTO_ID,1) from RDB$DATABASE; --"), std::invalid_argument);

    // Person 41 was stored with a CNPJ of zeros only; the call empties it.
    limpacadrapido(*dados);
    EXPECT_EQ(um("select CNPJ from PESSOA where CODIGO = 41").toString(), "");
}

TEST_F(Consultas, MaintenanceStatements)
{
    sql("insert into CRECEBER (CODIGO, FKCLIENTE, FLAG) values (1, 41, 'S')");
    sql("insert into CRECEBER (CODIGO, FKCLIENTE, FLAG) values (2, 42, 'S')");
    limpaFlagCR(*dados, 41);
    // Both rows were flagged and only client 41's is cleared, so client 42's is the one left.
    EXPECT_EQ(um("select count(*) from CRECEBER where FLAG = 'S'").toInt(), 1);
    sql("insert into CPAGAR (CODIGO, FKFORNECE, FLAG) values (1, 9, 'S')");
    limpaFlagCP(*dados, 9);
    EXPECT_EQ(um("select FLAG from CPAGAR").toString().trimmed(), "N");

    sql("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, TIPO, VALOR, NSU, INDICE, REDE, REDECNPJ, FEZ_TEF) "
        "values (1, 1, 'T', 10, '123456', '01', 'REDE', '01425787000104', 'S')");
    LimpaTEF(*dados, "123456");
    // In SQL a null makes the whole concatenation null, hence the coalesce. The result is a bare N
    // only if NSU and REDE are both empty and FEZ_TEF was set back to N.
    EXPECT_EQ(um("select coalesce(NSU, '') || coalesce(REDE, '') || FEZ_TEF from VENDAS_FPG").toString().trimmed(), "N");

    sql("insert into PRODUTO_SERIAL (CODIGO, FK_PRODUTO, SERIAL, DOC_SAIDA, SITUACAO, DATA_BAIXA) "
        "values (1, 8, 'SN1', '77', 'B', '2024-01-02')");
    estornaserial(*dados, 1);
    // The serial number's row stays; only the three columns that describe its exit go back to
    // null.
    EXPECT_EQ(um("select count(*) from PRODUTO_SERIAL where DOC_SAIDA is null and SITUACAO is null and DATA_BAIXA is null").toInt(), 1);

    sql("insert into PRODUTO (CODIGO, DESCRICAO) values (8, 'ARROZ')");
    // The return value is not the date being stored: a product without a price date gives
    // 30/12/1899, day zero of the TDateTime count, while the column gets today's date.
    EXPECT_EQ(AlteraDataPreco(*dados, 8), QDate(1899, 12, 30));
    EXPECT_EQ(um("select DATA_PRECO from PRODUTO where CODIGO = 8").toDate(), QDate::currentDate());

    InsereCaixa(*dados, 1, 2, 4, 5, 6, "RC", "3", "DOC1", "RECEBIMENTO", "0", "N", C("12.34"));
    InsereCaixa(*dados, 1, 2, 4, 5, 6, "RC", "3", "DOC2", "RECEBIMENTO", "0", "N", C("1"));
    // Ties arguments to columns: the 2 lands in FKRECEBER and the 6 in ID_USUARIO, and the amount
    // goes to ENTRADA with SAIDA at 0.
    EXPECT_EQ(um("select count(*) from CAIXA where FKRECEBER = 2 and ENTRADA = 12.34 and SAIDA = 0 and ID_USUARIO = 6").toInt(), 1);
    // No code is passed in, so InsereCaixa numbers the rows itself, here 1 and 2.
    EXPECT_EQ(um("select max(CODIGO) from CAIXA").toInt(), 2);
    LimpaCaixa(*dados, 2);
    // The 2 given to LimpaCaixa is the receivable, not the row's code: both rows carry FKRECEBER 2
    // and both go. By code, the first would have stayed.
    EXPECT_EQ(um("select count(*) from CAIXA").toInt(), 0);

    // GravarLog gets no user argument and takes it from here.
    dados->idUsuario = 6;
    GravarLog(*dados, "Clientes", "ALTERACAO", "JOSÉ", "41", "Limite alterado");
    GravarLog(*dados, "Clientes", "EXCLUSAO", "MARIA", "42", "Excluída");
    EXPECT_EQ(um("select count(*) from LOG_MASTER where FK_USUARIO = 6").toInt(), 2);
    // Two logs are written so that the join proves the link: the detail of the second must hang on
    // the second master row, not on the first.
    EXPECT_EQ(um("select d.HISTORICO from LOG_DETALHE d join LOG_MASTER m on m.CODIGO = d.LOG_MASTER "
                 "where m.OPERACAO = 'EXCLUSAO'").toString(), "Excluída");
}

TEST_F(Consultas, SplashShowsConfiguredPictureAndLetsItBeChanged)
{
    QTemporaryDir tmp;
    const QString a = tmp.filePath("abertura.png"), b = tmp.filePath("nova.png");
    // One picture is blue and the other green, so a single pixel tells later which one the form
    // shows.
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::darkBlue);
    ASSERT_TRUE(img.save(a));
    img.fill(Qt::darkGreen);
    ASSERT_TRUE(img.save(b));
    // The updates below have no where clause and would change nothing if CONFIG had no row.
    if (um("select count(*) from CONFIG").toInt() == 0) sql("insert into CONFIG (CODIGO) values (1)");
    auto config = [&](const char* col) { return um(QString("select %1 from CONFIG").arg(col)).toString().trimmed(); };

    struct Case {
        const char* nome;
        QString arquivo;
        bool figura;
    } cases[] = {{"existe", a, true}, {"não existe", tmp.filePath("sumiu.png"), false}, {"vazio", "", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nome);
        sql("update CONFIG set TELA_ABERTURA = :t", {{"t", c.arquivo}});
        // Closed so that the form reads CONFIG afresh; a query left open would still hold the
        // values of the previous case.
        dados->qryParametro.close();
        pdv::ui::ScriptedModal m;
        TfrmSplash s(*dados);
        m.expectForm([&](QDialog&) {
            // A missing file and an empty setting both leave the image blank, and the splash still
            // runs its time.
            EXPECT_EQ(!s.Image1->pixmap().isNull(), c.figura);
            EXPECT_TRUE(s.Timer1->isActive());
            EXPECT_EQ(s.Timer1->interval(), 3000);
            // The timer's handler is called directly, which closes the form without waiting the 3
            // seconds.
            s.Timer1Timer();
            EXPECT_FALSE(s.isVisible());
        }, "frmSplash");
        pdv::ui::execModal(s);
    }

    // Locked: a double click asks nothing and changes nothing.
    sql("update CONFIG set TELA_ABERTURA = :t, BLOQUEAR_PERSONALIZACAO = 'S'", {{"t", a}});
    dados->qryParametro.close();
    {
        pdv::ui::ScriptedModal m;
        TfrmSplash s(*dados);
        // No file answer is queued here, so the double click must not open the file dialog.
        m.expectForm([&](QDialog&) {
            s.Image1DblClick();
            EXPECT_TRUE(s.Timer1->isActive());
        });
        pdv::ui::execModal(s);
        EXPECT_EQ(config("TELA_ABERTURA"), a);
    }

    // Unlocked: cancelling keeps the picture, choosing stores its full path.
    sql("update CONFIG set BLOQUEAR_PERSONALIZACAO = 'N'");
    dados->qryParametro.close();
    {
        pdv::ui::ScriptedModal m;
        TfrmSplash s(*dados);
        m.expectForm([&](QDialog&) {
            s.Image1DblClick();
            // Checked after the cancelled and after the completed choice: the countdown must be
            // running again either way, or the splash would never close by itself.
            EXPECT_TRUE(s.Timer1->isActive());
            s.Image1DblClick();
            EXPECT_TRUE(s.Timer1->isActive());
            EXPECT_EQ(s.Image1->pixmap().toImage().pixelColor(5, 5), QColor(Qt::darkGreen));
        });
        // The answers are used in order: the first double click is cancelled, the second gets the
        // path. The blanks around it must be removed for the green picture to load; config() trims
        // what it reads, so the last check alone would not show that.
        m.expectFile(std::nullopt).expectFile("  " + b + " ");
        pdv::ui::execModal(s);
        EXPECT_EQ(config("TELA_ABERTURA"), b);
    }
}

// Empty names of each document kind come from the registers; names already
// there stay; another kind changes nothing; a refused row says why.
TEST_F(Consultas, NewNameColumnsFilledFromTheRegisters)
{
    sql("insert into PESSOA (CODIGO, RAZAO) values (7, 'FORNECEDOR ALFA')");
    sql("insert into PRODUTO (CODIGO, DESCRICAO) values (9, 'PARAFUSO 3MM')");
    // tela is the kind passed to AjustaCamposNovos, mestre and detalhe insert a document without
    // its names, and conferir joins person and product name into one text. The name columns
    // differ: NOME or CLIENTE in the master, DESCRICAO or DISCRIMINACAO in the detail.
    const struct {
        const char *tela, *mestre, *detalhe, *conferir;
    } casos[] = {
        {"compra", "insert into COMPRA (ID, FORNECEDOR) values (1, 7)",
         "insert into COMPRA_ITENS (CODIGO, FK_COMPRA, FK_PRODUTO) values (1, 1, 9)",
         "select m.NOME || '|' || d.DESCRICAO from COMPRA m join COMPRA_ITENS d on d.FK_COMPRA = m.ID"},
        {"orcamento", "insert into ORCAMENTO (CODIGO, FK_CLIENTE) values (1, 7)",
         "insert into ORCAMENTO_ITEM (CODIGO, FK_ORCAMENTO, FK_PRODUTO) values (1, 1, 9)",
         "select m.CLIENTE || '|' || d.DESCRICAO from ORCAMENTO m join ORCAMENTO_ITEM d on d.FK_ORCAMENTO = m.CODIGO"},
        {"os", "insert into OS_MASTER (CODIGO, FK_CLIENTE) values (1, 7)",
         "insert into OS_DETALHE (CODIGO, FK_OS_MASTER, FK_PRODUTO) values (1, 1, 9)",
         "select m.NOME || '|' || d.DISCRIMINACAO from OS_MASTER m join OS_DETALHE d on d.FK_OS_MASTER = m.CODIGO"},
        {"nfe", "insert into NFE_MASTER (CODIGO, ID_CLIENTE) values (1, 7)",
         "insert into NFE_DETALHE (CODIGO, FKNFE, ID_PRODUTO) values (1, 1, 9)",
         "select m.NOME || '|' || d.DESCRICAO from NFE_MASTER m join NFE_DETALHE d on d.FKNFE = m.CODIGO"},
    };
    for (const auto& c : casos) {
        sql(c.mestre);
        sql(c.detalhe);
        AjustaCamposNovos(*dados, "outra");
        // A null on either side makes the joined text null, so this shows that the two names are
        // not both filled.
        EXPECT_TRUE(um(c.conferir).isNull()) << c.tela;
        AjustaCamposNovos(*dados, c.tela);
        EXPECT_EQ(um(c.conferir).toString(), "FORNECEDOR ALFA|PARAFUSO 3MM") << c.tela;
    }
    // A name already there is kept.
    sql("update COMPRA set NOME = 'DIGITADO'");
    // The register now differs from the document, so a refill would be visible.
    sql("update PESSOA set RAZAO = 'OUTRO NOME'");
    AjustaCamposNovos(*dados, "compra");
    EXPECT_EQ(um("select NOME from COMPRA").toString(), "DIGITADO");
    // The database's refusal comes back with its message.
    sql("update OS_MASTER set NOME = null");
    // The trigger is created after NOME was emptied, since it refuses any update of OS_MASTER,
    // that one included. The empty name gives the function a row to fill and so sets the trigger
    // off.
    sql("create exception E_TESTE_OS 'ordem travada'");
    sql("create trigger T_TESTE_OS for OS_MASTER before update as begin exception E_TESTE_OS; end");
    try {
        AjustaCamposNovos(*dados, "os");
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
        // Only a part of the text is compared, as the database adds its own wording around the
        // exception's message.
        EXPECT_NE(std::string(e.what()).find("ordem travada"), std::string::npos) << e.what();
    }
}

// This computer's terminal row: created with the installation's defaults
// (and the company's parameters row), or its address and back-office
// program refreshed.
TEST_F(Consultas, TerminalRowCreatedOrRefreshed)
{
    sql("insert into EMPRESA (CODIGO, RAZAO, UF) values (1, 'LOJA', 'SP')");
    // Both tables are emptied so that the first call has to create the two rows, whatever the
    // fixture's database brought along.
    sql("delete from VENDAS_TERMINAIS");
    sql("delete from VENDAS_PARAMETROS");
    dados->idEmpresa = 1;
    // Reopened so that the query holds the company just inserted and chosen.
    dados->qryEmpresa.close();
    dados->qryEmpresa.open();
    CriaTerminal(*dados);
    const QVariantMap nome{{"n", dados->Getcomputer()}};
    // The columns run together in the order selected: P, S, N, 1, 1, 42, then 1, the model, COM2,
    // 115200 and S. One null among them would make the whole text null, so the check also shows
    // that they are all filled.
    EXPECT_EQ(dados->Conexao
                  .scalar("select FLAG || IMPRIME || USAGAVETA || SERIE || NVIAS || COLUNAS || TIPOIMPRESSORA || MODELO || "
                          "PORTA || VELOCIDADE || EH_CAIXA from VENDAS_TERMINAIS where NOME = :n",
                          nome)
                  .toString(),
            "PSN1142" "1ELGINCOM2115200S");
    EXPECT_FALSE(dados->Conexao.scalar("select DATA_VERSAO from VENDAS_TERMINAIS where NOME = :n", nome).isNull());
    EXPECT_EQ(um("select count(*) from VENDAS_PARAMETROS where EMPRESA = 1").toInt(), 1);
    // Again: the row is kept and refreshed, nothing is added.
    sql("update VENDAS_TERMINAIS set IP = 'X', RETAGUARDA = null, FLAG = 'F'");
    CriaTerminal(*dados);
    EXPECT_EQ(um("select count(*) from VENDAS_TERMINAIS").toInt(), 1);
    EXPECT_EQ(um("select count(*) from VENDAS_PARAMETROS").toInt(), 1);
    // FLAG was changed by hand and must survive: the refresh touches the address and the program,
    // not the settings of the terminal.
    EXPECT_EQ(dados->Conexao.scalar("select FLAG from VENDAS_TERMINAIS where NOME = :n", nome).toString(), "F");
    // The address depends on the machine and may even be empty, so the check is only that the old
    // X is gone.
    EXPECT_NE(dados->Conexao.scalar("select coalesce(IP, '') from VENDAS_TERMINAIS where NOME = :n", nome).toString(), "X");
    EXPECT_FALSE(dados->Conexao.scalar("select coalesce(RETAGUARDA, '') from VENDAS_TERMINAIS where NOME = :n", nome)
                     .toString()
                     .isEmpty());
}

TEST(FecharFormulario, ReleasesTheFormOnce)
{
    QWidget* f = new QWidget;
    QPointer<QWidget> vigia(f);
    // The pointer is passed by reference and set to null. The watcher is already null on return
    // with no event loop run in between, so the form is deleted at once and not through
    // deleteLater.
    FecharFormulario(f);
    EXPECT_EQ(f, nullptr);
    EXPECT_TRUE(vigia.isNull());
    FecharFormulario(f);  // none: nothing happens
}

TEST(CriaPastas, CreatesEachFolderOnItsOwn)
{
    QTemporaryDir tmp;
    CriaPastas(tmp.path());
    QDir d(tmp.path());
    // A sample from several folder trees, mostly nested ones, which need their parent folder to be
    // made first.
    for (const char* p : {"Temp", "CTe/Inutilizacao", "MDFe/PDF", "CFe/Schemas", "MFe/Saida"}) EXPECT_TRUE(d.exists(p)) << p;
    EXPECT_FALSE(d.exists("NFe"));  // its parent is not in the list
    CriaPastas(tmp.path());          // second run: nothing fails
}

}  // namespace
