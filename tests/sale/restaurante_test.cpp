// Restaurant tables and comandas, delivery orders and the order tickets, on
// a real database; the tickets' bytes reach their own ports (a capture file
// and a loopback TCP listener).
#include "core/Instalacao.h"
#include "SaleFixture.h"

#include "core/schema/Schema.h"
#include "core/schema/TabelasImpressao.h"
#include "platform/db/Database.h"
#include "platform/db/FirebirdEngine.h"
#include "platform/db/Query.h"
#include "platform/host/Host.h"
#include "sale/BuscaProduto.h"
#include "sale/Delivery.h"
#include "sale/ItensVenda.h"
#include "sale/Mesas.h"
#include "sale/Tickets.h"
#include "sale/Venda.h"
#include "sale/uMesas.h"
#include "sale/uPDV.h"
#include "support/Arquivos.h"

#include <QApplication>
#include <QDialog>
#include <QComboBox>
#include <QRegularExpression>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <barrier>
#include <mutex>
#include <thread>

using pdv::Currency;
using namespace pdv::sale;

namespace {

// Currency::parse's result is dereferenced without a check, so the text must be a number it
// accepts. The callers write a dot as the decimal separator, as in "25.00".
Currency C(const char* t) { return *Currency::parse(t); }

// A file that cannot be opened and an empty file both come back as an empty array. An isEmpty()
// check therefore means "nothing was printed here", whether or not the file exists.
QByteArray lerArquivo(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A kitchen printer on the network: accepts every connection and keeps
// what arrives until it is stopped.
class ImpressoraTcp {
public:
    // The listener is complete before the constructor returns: bind, read the port back, listen,
    // then start the thread. A ticket sent right after construction finds a listening port even if
    // the thread has not reached accept yet.
    ImpressoraTcp()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zero-initialising the address leaves the port at 0, which asks the system for a free
        // one. Tests can so run side by side without agreeing on a number; getsockname below reads
        // back the port that was given.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        porta_ = ntohs(a.sin_port);
        ::listen(fd_, 4);
        // The thread starts in the constructor body, once all the members exist. Started from the
        // initialiser list it could touch mx_ and recebido_ before they were constructed, since
        // both are declared after t_.
        t_ = std::thread([this] {
            for (;;) {
                const int c = ::accept(fd_, nullptr, nullptr);
                // A negative result is how the thread learns that the destructor shut the listener
                // down. The flag covers a connection accepted at that same moment: it is closed
                // unread and the thread ends.
                if (c < 0 || parar_) {
                    if (c >= 0) ::close(c);
                    return;
                }
                char buf[4096];
                ssize_t n;
                // Connections are served one after the other, and each is read until its sender
                // closes it. The bytes of several tickets end up in recebido_ in order of arrival,
                // with nothing marking where one connection stops and the next starts.
                while ((n = ::read(c, buf, sizeof buf)) > 0) {
                    // The lock covers the append and not the blocking read, so recebido() does not
                    // have to wait for a sender that is slow or silent.
                    std::lock_guard l(mx_);
                    recebido_.append(buf, int(n));
                }
                ::close(c);
            }
        });
    }
    // The flag is set first, so that a thread woken by the shutdown already sees it. The join
    // comes last and must not be dropped: destroying a std::thread that is still joinable ends the
    // program. A sender that keeps its connection open holds the join back until it closes.
    ~ImpressoraTcp()
    {
        parar_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        t_.join();
    }
    // The text has the form the tests store as a printer port, like the "FILE:" paths, so it can
    // go straight into terminal().
    QString endereco() const { return QStringLiteral("TCP:127.0.0.1:%1").arg(porta_); }
    // Returns a snapshot taken under the lock. Bytes that arrive later do not show up in it, so a
    // test that waits for a text has to call this again.
    QByteArray recebido()
    {
        std::lock_guard l(mx_);
        return recebido_;
    }

private:
    int fd_ = -1, porta_ = 0;
    std::atomic<bool> parar_{false};
    std::thread t_;
    std::mutex mx_;
    QByteArray recebido_;
};

// Base fixture of the restaurant, ticket, screen and delivery tests that need a database. It gives
// them an open cash register, the free tables 1, 2 and 3, comanda 20 and three products: number 10
// is food, 11 and 12 carry TIPO_ALIMENTO 'B', which is what sends them to the bar ticket. Many
// expected totals are computed from the prices set here.
class RestauranteTest : public pdv::test::SaleFixture {
protected:
    void SetUp() override
    {
        SaleFixture::SetUp();
        abreCaixaDireto();
        dados->FTIpoPDV = "RESTAURANTE";
        db.execute("update EMPRESA set ENDERECO = 'RUA A', NUMERO = '10', BAIRRO = 'CENTRO', CIDADE = 'CAMPINAS', UF = 'SP', "
                   "FONE = '1933334444' where CODIGO = 1");
        // Tables 1, 2, 3 and comanda 20 make four rows. The screen tests count them: four tiles
        // here, and 40 once another test adds 36 more.
        for (int m : {1, 2, 3})
            db.execute("insert into MESAS (CODIGO, DESCRICAO, SITUACAO) values (:c, 'MESA', 'L')", {{"c", m}});
        db.execute("insert into MESAS (CODIGO, DESCRICAO, SITUACAO) values (20, 'COMANDA', 'L')");
        // No stock is given for the dish, so the helper's default applies. The grouping test
        // depends on that default: it sells four and expects 96 to be left.
        produto(10, "PRATO FEITO", "10", "25.00");
        produto(11, "CERVEJA LATA", "11", "7.50", "100", "TIPO_ALIMENTO='B'");
        produto(12, "SUCO", "12", "6.00", "100", "TIPO_ALIMENTO='B'");
        // The objects are built last, after the mode, the company data and the products are in
        // place.
        abre();
    }
    // Reads the settings anew and rebuilds the objects that work with them. A test that changes
    // the company's settings must call it again, as the grouping test does, or it goes on with the
    // old configuration. The sale comes first because the items and the tables are built around
    // that same sale object.
    void abre()
    {
        cfg = config();
        venda = std::make_unique<TVenda>(*dados, cfg);
        itens = std::make_unique<TItensVenda>(*dados, cfg, *venda, *dm);
        mesas = std::make_unique<TMesas>(*dados, cfg, *venda);
    }
    // The lookup goes through the bar code search, which works because the fixture's products
    // repeat their code as the bar code text. An unknown code gives a default Produto instead of a
    // failure, so a mistyped code shows up later, at the insertion.
    Produto achar(int codigo)
    {
        TBuscaProduto b(dados->Conexao, 1, true, false);
        auto r = b.BuscaProdutoCodigoBarras(QString::number(codigo));
        return r.empty() ? Produto{} : r.front();
    }
    // Occupies the table (when free) and enters the items on its sale.
    int comItens(int mesa, std::initializer_list<std::pair<int, const char*>> lista, const QString& obs = {})
    {
        // For a table that is already occupied OcupaMesa returns the sale it has, so a second call
        // with the same table adds to that sale. The grouping test and the bar printer test rely
        // on this.
        const int v = mesas->OcupaMesa(mesa).venda;
        for (const auto& [p, q] : lista) {
            const Produto pr = achar(p);
            EXPECT_TRUE(itens->InsereItem(pr, QString::number(p), obs, pr.prVenda, C(q), 0, mesa).gravado);
        }
        return v;
    }
    QString situacaoMesa(int m) { return db.scalar("select SITUACAO from MESAS where CODIGO = :c", {{"c", m}}).toString(); }
    QString situacaoVenda(int v) { return db.scalar("select SITUACAO from VENDAS_MASTER where CODIGO = :c", {{"c", v}}).toString(); }
    // Counts rows, not quantities: one row with quantity 3 counts as 1.
    int itensDe(int v) { return db.scalar("select count(*) from VENDAS_DETALHE where FKVENDA = :v", {{"v", v}}).toInt(); }
    ConfigVenda cfg;
    // Declared before the items and the tables, which were given a reference to it. Members are
    // destroyed in reverse order, so those two go first and the sale outlives them.
    std::unique_ptr<TVenda> venda;
    std::unique_ptr<TItensVenda> itens;
    std::unique_ptr<TMesas> mesas;
};

TEST_F(RestauranteTest, OccupyingAFreeTableStartsItsSaleOnce)
{
    const ResultadoMesa r = mesas->OcupaMesa(2);
    ASSERT_TRUE(r.erro.isEmpty());
    EXPECT_EQ(situacaoMesa(2), "O");
    // The link is kept on both sides: the table's FK_VENDA names the sale and the sale's FK_MESA
    // names the table. Transfers and freeing a table have to keep the two in step.
    EXPECT_EQ(db.scalar("select FK_VENDA from MESAS where CODIGO = 2").toInt(), r.venda);
    pdv::db::Query q(db, "select FK_MESA, TELA, TIPO, SITUACAO from VENDAS_MASTER where CODIGO = :c");
    q.setParam("c", r.venda);
    q.open();
    EXPECT_EQ(q.asInt("FK_MESA"), 2);
    EXPECT_EQ(q.text("TELA"), "RESTAURANTE");
    EXPECT_EQ(q.text("TIPO"), "R");
    // 'X' is the state of an open sale throughout these tests. A transfer leaves the emptied sale
    // as 'C', and concluding one sets 'F'.
    EXPECT_EQ(q.text("SITUACAO"), "X");
    q.close();
    // Occupied again (another terminal's double click): the same sale.
    EXPECT_EQ(mesas->OcupaMesa(2).venda, r.venda);
    EXPECT_EQ(db.scalar("select count(*) from VENDAS_MASTER where FK_MESA = 2").toInt(), 1);
    // The label takes its word from the table's DESCRICAO and pads the number to three digits: 2
    // becomes "002" and 20 becomes "020".
    EXPECT_EQ(VirtualMesa(*mesas->mesa(2)), "MESA 002");
    EXPECT_EQ(VirtualMesa(*mesas->mesa(20)), "COMANDA 020");
    EXPECT_EQ(VirtualSituacao(*mesas->mesa(2)), "OCUPADA");
}

TEST_F(RestauranteTest, OpeningByNumberRefusesAndChangesNothing)
{
    mesas->OcupaMesa(1);
    // Counted after table 1 was occupied, so its sale is part of the number. The comparison after
    // the loop then shows that none of the refusals left a sale behind.
    const int vendas = db.scalar("select count(*) from VENDAS_MASTER").toInt();
    // Texts that are no number, an empty text and a table that is not registered share one
    // message. The last case has eleven digits and does not fit a 32-bit integer; it must end as
    // an unknown table and not wrap round to some existing number.
    const struct {
        const char* numero;
        const char* erro;
    } casos[] = {{"99", "Mesa não existe!"}, {"abc", "Mesa não existe!"}, {"", "Mesa não existe!"},
                 {"1", "Mesa já está ocupada!"}, {"99999999999", "Mesa não existe!"}};
    for (const auto& c : casos) EXPECT_EQ(mesas->AbrirMesa(c.numero).erro, QString::fromUtf8(c.erro)) << c.numero;
    EXPECT_EQ(db.scalar("select count(*) from VENDAS_MASTER").toInt(), vendas);
    // Blanks around the number are ignored, so " 3 " opens table 3.
    EXPECT_GT(mesas->AbrirMesa(" 3 ").venda, 0);
    EXPECT_EQ(situacaoMesa(3), "O");
}

TEST_F(RestauranteTest, TransfersAsATable)
{
    // Comanda 20 with three items; table 2 occupied with one.
    const int comanda = comItens(20, {{10, "1"}, {11, "2"}, {12, "1"}});
    const int mesa2 = comItens(2, {{10, "2"}});
    const int vendas = db.scalar("select count(*) from VENDAS_MASTER").toInt();
    // The order of the checks shows in these cases. Table 12 is not registered, yet "12" to "12"
    // reports equal tables, so equality is tested before existence. "20" and "020" count as equal
    // because the numbers are compared, not the texts. Table 3 exists but is free, which gives the
    // last message.
    const struct {
        const char *origem, *destino, *erro;
    } recusas[] = {{"", "1", "Informe a Mesa/Comanda de Origem!"},
                   {"20", " ", "Informe a Mesa/Comanda de Destino!"},
                   {"12", "12", "Origem é igual ao Desinto!"},
                   {"20", "020", "Origem é igual ao Desinto!"},
                   {"77", "1", "Mesa de Origem não Cadastrada!"},
                   {"20", "77", "Mesa de Destino não Cadastrada!"},
                   {"3", "1", "Mesa/Comanda de Origem sem venda aberta: nada a transferir!"}};
    for (const auto& r : recusas)
        EXPECT_EQ(mesas->Transfere(r.origem, r.destino), QString::fromUtf8(r.erro)) << r.origem << " -> " << r.destino;
    // A refused transfer must not leave traces: no new sale, the free tables still free and the
    // comanda's sale still open. Occupying the destination before the checks were through would
    // break this.
    EXPECT_EQ(db.scalar("select count(*) from VENDAS_MASTER").toInt(), vendas);
    EXPECT_EQ(situacaoMesa(1), "L");
    EXPECT_EQ(situacaoMesa(3), "L");
    EXPECT_EQ(situacaoVenda(comanda), "X");

    // Comanda to a free table: a new sale takes the three items.
    int destino = 0;
    ASSERT_EQ(mesas->Transfere("20", "1", &destino), "");
    EXPECT_EQ(situacaoMesa(20), "L");
    EXPECT_EQ(situacaoMesa(1), "O");
    // The comanda's sale is not renumbered to the new table. Its items move to a sale of their own
    // and the emptied one is closed as 'C', which is how a terminal that still holds the old
    // number can be told that the sale is gone.
    EXPECT_EQ(situacaoVenda(comanda), "C");
    EXPECT_EQ(itensDe(comanda), 0);
    EXPECT_NE(destino, comanda);
    EXPECT_EQ(itensDe(destino), 3);
    EXPECT_EQ(db.scalar("select FK_MESA from VENDAS_MASTER where CODIGO = :c", {{"c", destino}}).toInt(), 1);
    // 1 x 25.00 + 2 x 7.50 + 1 x 6.00 = 46.00. The new sale's header has to be totalled from the
    // moved items, since it started without any.
    EXPECT_EQ(pdv::db::toCurrency(db.scalar("select TOTAL from VENDAS_MASTER where CODIGO = :c", {{"c", destino}}), 2), C("46.00"));

    // Into an occupied table: merged into its open sale, item numbers unique.
    int merged = 0;
    ASSERT_EQ(mesas->Transfere("1", "2", &merged), "");
    EXPECT_EQ(merged, mesa2);
    EXPECT_EQ(itensDe(mesa2), 4);
    // Table 2's sale already has an item 1, and the three arriving items were numbered in their
    // own sale. Kept as they were, the numbers would collide, so four distinct values show that
    // they were renumbered on the way in.
    EXPECT_EQ(db.scalar("select count(distinct ITEM) from VENDAS_DETALHE where FKVENDA = :v", {{"v", mesa2}}).toInt(), 4);
    // The 46.00 that moved plus the two dishes already there, 2 x 25.00, make 96.00.
    EXPECT_EQ(pdv::db::toCurrency(db.scalar("select TOTAL from VENDAS_MASTER where CODIGO = :c", {{"c", mesa2}}), 2), C("96.00"));
    EXPECT_EQ(situacaoMesa(1), "L");
    EXPECT_EQ(situacaoVenda(destino), "C");
}

// The refusal must rest on the sale's state in the database, not on what the terminal has loaded.
// The insertion reports it with vendaFechada, apart from other failures, and the check on the
// stock shows that nothing was taken for an item that was not stored.
TEST_F(RestauranteTest, AnItemForASaleMovedAwayIsRefused)
{
    const int comanda = comItens(20, {{10, "1"}});
    ASSERT_EQ(mesas->Transfere("20", "3"), "");
    // This terminal still has the comanda's sale loaded.
    venda->carrega(comanda);
    const Produto p = achar(11);
    const Currency antes = estoque(11);
    const ResultadoItem r = itens->InsereItem(p, "11", {}, p.prVenda, C("1"), 0, 20);
    EXPECT_FALSE(r.gravado);
    EXPECT_TRUE(r.vendaFechada);
    EXPECT_EQ(itensDe(comanda), 0);
    EXPECT_EQ(estoque(11), antes);
}

TEST_F(RestauranteTest, GroupingAddsTheQuantityInTheDatabase)
{
    // The setting is changed first and abre() called afterwards, because the configuration is read
    // there.
    empresa("RESTAURANTE_AGRUPAR_ITENS = 'S'");
    abre();
    const int v = comItens(1, {{10, "1"}, {10, "2"}});
    comItens(1, {{10, "1"}}, "SEM CEBOLA");
    // Quantities 1 and 2 of the same product fall into one row. The third entry has the
    // observation "SEM CEBOLA" and gets its own row, as the kitchen has to prepare it differently;
    // that makes two rows.
    EXPECT_EQ(itensDe(v), 2);
    // The coalesce finds the row without an observation whether the column holds null or an empty
    // text. Without it a null would match neither and the scalar would come back empty.
    EXPECT_EQ(pdv::db::toCurrency(db.scalar("select QTD from VENDAS_DETALHE where FKVENDA = :v and coalesce(OBSERVACAO, '') = ''",
                                            {{"v", v}}),
                                  3),
              C("3"));
    // Four dishes in both rows together: 4 x 25.00 = 100.00. The stock below drops by the same
    // four, so grouping must take from the stock the quantity added and not the row's new total.
    EXPECT_EQ(pdv::db::toCurrency(db.scalar("select TOTAL from VENDAS_MASTER where CODIGO = :c", {{"c", v}}), 2), C("100.00"));
    EXPECT_EQ(estoque(10), C("96"));
}

TEST_F(RestauranteTest, FreeingTheTableAfterItsSale)
{
    const int v = comItens(2, {{10, "1"}});
    // The argument is the sale's number, not the table's. The table is found through the sale, and
    // its FK_VENDA must go back to null, or the next opening would come upon the old sale.
    mesas->LiberaMesa(v);
    EXPECT_EQ(situacaoMesa(2), "L");
    EXPECT_TRUE(db.scalar("select FK_VENDA from MESAS where CODIGO = 2").isNull());
}

// ---- tickets ---------------------------------------------------------------

EmpresaTicket empresaTeste()
{
    // The values are positional, in the order name, street, number, district, city, state and
    // phone. The name holds "<n>", which must print as text and not switch bold on, and the
    // district has blanks around it to show that the check trims it.
    return {"LOJA <n>TESTE", "RUA A", "10", " CENTRO ", "CAMPINAS", "SP", "1933334444"};
}

// One food item and one drink, so that both the kitchen and the bar have something to print. The
// header's 1234.50 is deliberately unrelated to the items, which add up to 61.25: the tickets
// print the header's totals as stored and do not add up the rows.
VendaTicket vendaTeste()
{
    VendaTicket v;
    v.codigo = 7;
    v.mesa = 5;
    v.emissao = QDate(2026, 12, 16);
    v.subtotal = C("1234.50");
    v.desconto = C("4.50");
    v.total = C("1230.00");
    v.cliente = "MARIA";
    v.endereco = "RUA B";
    v.numero = "20";
    v.complemento = "AP 3";
    v.bairro = "CENTRO";
    v.celular = "987654321";
    // The description is longer than the widest column the layouts give it, so the cut is visible
    // in each of them. The observation holds "<c>" to go through the same escaping as the
    // company's name.
    v.itens.push_back({1, 10, "PRATO FEITO COM ARROZ FEIJAO E BIFE ACEBOLADO GRANDE", "SEM <c>CEBOLA", "", C("2"), C("25.00"), C("50.00")});
    v.itens.push_back({2, 11, "CERVEJA LATA", "", "B", C("1.5"), C("7.50"), C("11.25")});
    return v;
}

// The clock is fixed, because the tickets print date and time and the expected lines are compared
// character by character.
OpcoesTicket opcoesTeste()
{
    OpcoesTicket op;
    op.colunas = 48;
    op.agora = QDateTime(QDate(2026, 12, 16), QTime(12, 30, 5));
    return op;
}

// Columns as the layouts define them: exactly n characters.
QString L(const QString& t, int n) { return t.leftJustified(n, ' ', true); }
// With the last argument true both helpers also cut, so the result has exactly n characters for
// longer texts too. Even right-justified, a text that is too long keeps its first n characters and
// loses the end.
QString R(const QString& t, int n) { return t.rightJustified(n, ' ', true); }

TEST(Tickets, GoldenTagTextPerLayout)
{
    const EmpresaTicket e = empresaTeste();
    const VendaTicket v = vendaTeste();
    const OpcoesTicket op = opcoesTeste();
    const QString prato = "PRATO FEITO COM ARROZ FEIJAO E BIFE ACEBOLADO GRANDE";
    // In printed data a "<" is wrapped in an ignorar_tags pair, so the printer takes it as a
    // character. The ">" stays as it is, since without its "<" it does not close anything.
    const QString fantasia = "LOJA <ignorar_tags><</ignorar_tags>n>TESTE";
    const QString obs = "SEM <ignorar_tags><</ignorar_tags>c>CEBOLA";
    const QString pedido = "<n>" + QString(16, '*') + "Pedido No. 0007" + QString(17, '*') + "</n>";
    // The kitchen-side layouts have two columns, 36 for the description and 6 for the quantity.
    // These 42 characters fit on the 48 columns used here, so the columns are not narrowed.
    const QString titulos = L("PRODUTO", 36) + L("QTD", 6);
    // Each case holds a layout's whole output, so a line added, dropped or moved in a layout shows
    // up here. Blanks count as well, such as the one after the closing tag of the check's title.
    // That title fills the roll like the others: 12 asterisks, 23 characters and 13 asterisks make
    // 48. Quantities drop trailing zeros ("1,5") while amounts keep two decimals.
    const struct {
        const char* nome;
        QStringList obtido, esperado;
    } casos[] = {
        {"item", LinhasItemCozinha(e, v, v.itens[0], op),
         {"<n>" + fantasia + "</n>", "</linha_simples>", "</ae>Mesa...: 5", "Data/Hora...:16/12/2026 12:30:05",
          "</linha_simples>", titulos, "</linha_simples>", L(prato, 36) + L("2", 6), obs, "</linha_dupla>", "</corte>"}},
        {"bar", LinhasPedidoBar(e, v, op),
         {"<n>" + fantasia + "</n>", "</linha_simples>", pedido, "</linha_simples>", "</ae>Mesa...: 5",
          "Data/Hora...:16/12/2026 12:30:05", "</linha_simples>", titulos, "</linha_simples>",
          L("CERVEJA LATA", 36) + L("1,5", 6), "</linha_simples>", "</corte>"}},
        {"cozinha", LinhasPedidoCozinha(e, v, op),
         {"<n>" + fantasia + "</n>", "</linha_simples>", pedido, "</linha_simples>", "</ae>Mesa...: 5",
          "Data/Hora...:16/12/2026 12:30:05", "</linha_simples>", titulos, "</linha_simples>", L(prato, 36) + L("2", 6), obs,
          "</linha_simples>", "</corte>"}},
        {"conferencia", LinhasConferenciaMesa(e, v, op),
         {"</ce><n>" + fantasia + "</n>", "RUA A,10", "CENTRO - CAMPINAS-SP", "Fone: 1933334444", "</linha_simples>",
          "<n>" + QString(12, '*') + QString::fromUtf8(" CONFERÊNCIA MESA Nº. 5") + QString(13, '*') + "</n> ",
          "</linha_simples>", "Emitido em:16/12/2026", "Hora......:12:30:05", "</linha_simples>",
          "<c>" + L("COD", 5) + L("PRODUTO", 19) + L("QTD", 6) + R("VALOR", 8) + R("TOTAL", 10) + "</c>", "</linha_simples>",
          "<c>" + L("10", 5) + L(prato, 19) + L("2", 6) + R("25,00", 8) + R("50,00", 10) + "</c>",
          "<c>" + L("11", 5) + L("CERVEJA LATA", 19) + L("1,5", 6) + R("7,50", 8) + R("11,25", 10) + "</c>",
          "</linha_simples>", "</ae>SubtTotal..: 1.234,50", "Desconto...: 04,50", "Total......: 1.230,00", "</linha_simples>",
          QString::fromUtf8("</ce>Impressão para conferência da Mesa."), "</linha_simples>",
          "</ce><n>A VENDA AINDA ESTA ABERTA</n></ce>", "</ce>**Digira-se ao Caixa**</ce>", "</linha_dupla>", "</corte>"}},
        {"delivery", LinhasPedidoDelivery(e, v, op),
         {"<n>" + fantasia + "</n>", "</linha_simples>", pedido, "</linha_simples>", "Data:16/12/2026", "Hora......:12:30:05",
          "</linha_simples>", "Cliente..:MARIA", "Endereco.: RUA B,20", "Comp.....:AP 3", "Bairro...: CENTRO",
          "Fone.....: 987654321", "</linha_simples>",
          "<c>" + L("COD", 5) + L("PRODUTO", 19) + L("QTD", 6) + L("VALOR", 8) + R("TOTAL", 10) + "</c>", "</linha_simples>",
          "<c>" + L("10", 5) + L(prato, 19) + R("2", 6) + R("25,00", 8) + R("50,00", 10) + "</c>", "<c>" + obs + "</c>",
          "</linha_simples>", "<c>" + L("11", 5) + L("CERVEJA LATA", 19) + R("1,5", 6) + R("7,50", 8) + R("11,25", 10) + "</c>",
          "</linha_simples>", "</linha_dupla>", "</corte>"}},
    };
    for (const auto& c : casos) {
        // The sizes are compared without stopping the test, and the loop runs to the shorter list.
        // When a line is missing the output still shows the first line that differs, and no index
        // leaves either list.
        EXPECT_EQ(c.obtido.size(), c.esperado.size()) << c.nome;
        for (int i = 0; i < std::min(c.obtido.size(), c.esperado.size()); ++i)
            EXPECT_EQ(c.obtido[i].toStdString(), c.esperado[i].toStdString()) << c.nome << " line " << i;
    }
    // The cuts on 48 columns: 36 on the kitchen side; the check's and the
    // delivery's rows (26 and 24 where the roll is wide enough) narrow to 19
    // so that code, quantity, price and total stay on the roll.
    EXPECT_EQ(L(prato, 36), "PRATO FEITO COM ARROZ FEIJAO E BIFE ");
    EXPECT_EQ(L(prato, 19), "PRATO FEITO COM ARR");
}

// Every line a layout draws keeps to the terminal's columns; where the roll
// is wide enough the columns are the layout's own (26 and 24 characters of
// description), and a roll too narrow for one row puts the description on a
// line of its own.
TEST(Tickets, LinhasCabemNasColunasDoTerminal)
{
    // A company name without tag characters, and below the items without observations. What looks
    // like a tag in the output then belongs to the layout, and the expression that strips tags
    // removes nothing of the data.
    const EmpresaTicket e{"LOJA", "RUA A", "10", "CENTRO", "CAMPINAS", "SP", "1933334444"};
    VendaTicket v = vendaTeste();
    for (auto& i : v.itens) i.observacao.clear();
    const struct {
        // The other columns of a row take 5 + 6 + 8 + 10 = 29 characters and the description gets
        // the rest: 48 - 29 = 19, 42 - 29 = 13, 40 - 29 = 11. On 56 and 64 columns more would be
        // left, so the layout's own 26 or 24 is the limit. On 38 just 9 remain, too few for one
        // line, and the item takes two.
        int colunas, descricaoConferencia, descricaoDelivery, linhasPorItem;
    } casos[] = {{64, 26, 24, 1}, {56, 26, 24, 1}, {48, 19, 19, 1}, {42, 13, 13, 1}, {40, 11, 11, 1}, {38, 0, 0, 2}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.colunas);
        OpcoesTicket op = opcoesTeste();
        op.colunas = c.colunas;
        const struct {
            const char* nome;
            QStringList linhas;
            // -1 marks the kitchen-side layouts, whose description column is not one of the two in
            // the table above. For them just the line lengths are checked.
            int descricao;
        } layouts[] = {{"item", LinhasItemCozinha(e, v, v.itens[0], op), -1},
                       {"cozinha", LinhasPedidoCozinha(e, v, op), -1},
                       {"bar", LinhasPedidoBar(e, v, op), -1},
                       {"conferencia", LinhasConferenciaMesa(e, v, op), c.descricaoConferencia},
                       {"delivery", LinhasPedidoDelivery(e, v, op), c.descricaoDelivery}};
        for (const auto& l : layouts) {
            SCOPED_TRACE(l.nome);
            for (QString linha : l.linhas) {
                // The tags are commands to the printer and take no space on paper, so they are
                // removed before the line is measured. Trimming leaves out the padding at the ends
                // of a column.
                linha.remove(QRegularExpression("</?[a-z_]+>"));
                EXPECT_LE(linha.trimmed().size(), c.colunas) << linha.toStdString();
            }
            if (l.descricao < 0) continue;
            const QString prato = "PRATO FEITO COM ARROZ FEIJAO E BIFE ACEBOLADO GRANDE";
            const QString texto = l.linhas.join('\n');
            if (c.linhasPorItem == 1) {
                EXPECT_TRUE(texto.contains("<c>" + L("10", 5) + L(prato, l.descricao))) << texto.toStdString();
            } else {
                // On the narrow roll the first line holds the code and a description padded or cut
                // to what is left, 38 - 5 = 33 characters. The figures follow on a second line,
                // which ends with the total. Each of the two lines opens and closes its own
                // condensed tag.
                EXPECT_TRUE(texto.contains("<c>" + L("10", 5) + L(prato, c.colunas - 5) + "</c>\n<c>")) << texto.toStdString();
                EXPECT_TRUE(texto.contains("50,00</c>")) << texto.toStdString();
            }
        }
    }
}

TEST(Tickets, EdgeCasesOfTheLayouts)
{
    EmpresaTicket e = empresaTeste();
    VendaTicket v = vendaTeste();
    OpcoesTicket op = opcoesTeste();
    // 16 asterisks, 15 characters, 17 asterisks: the odd one on the right.
    const QString titulo = LinhasPedidoDelivery(e, v, op)[2];
    // Three characters of "<n>" and four of "</n>" are taken off, which are the 7 in the length.
    // What remains has to fill the 48 columns exactly.
    EXPECT_EQ(titulo.mid(3, titulo.size() - 7).size(), 48);
    EXPECT_TRUE(titulo.startsWith("<n>" + QString(16, '*') + "Pedido No. 0007" + QString(17, '*')));
    // A pre-sale terminal's check: the total alone.
    op.terminalCaixa = false;
    const QStringList pre = LinhasConferenciaMesa(e, v, op);
    EXPECT_FALSE(pre.join('\n').contains("SubtTotal")) << pre.join('\n').toStdString();
    EXPECT_FALSE(pre.join('\n').contains("Desconto"));
    EXPECT_TRUE(pre.contains("Total......: 1.230,00"));
    // Drinks only: no kitchen ticket. Food only: no bar ticket.
    VendaTicket bebidas = v;
    // The first item is the food and the last one the drink, so erasing the front leaves drinks
    // alone, and the pop_back further down leaves food alone. An empty list is how a layout says
    // that there is nothing to print, not even a header or a cut.
    bebidas.itens.erase(bebidas.itens.begin());
    EXPECT_TRUE(LinhasPedidoCozinha(e, bebidas, op).isEmpty());
    EXPECT_FALSE(LinhasPedidoBar(e, bebidas, op).isEmpty());
    VendaTicket comida = v;
    comida.itens.pop_back();
    EXPECT_TRUE(LinhasPedidoBar(e, comida, op).isEmpty());
    // Notes of the sale close the check and the delivery ticket.
    v.observacoes = "SEM TALHER";
    // The delivery ticket puts a label before the sale's notes, while the check prints them bare
    // on a line of their own. The golden texts do not cover this, as their sale has no notes.
    EXPECT_TRUE(LinhasPedidoDelivery(e, v, op).contains(QString::fromUtf8("Observações:SEM TALHER")));
    EXPECT_TRUE(LinhasConferenciaMesa(e, v, op).contains("SEM TALHER"));
}

// Adds real output to the restaurant fixture. The printer ports are files in a scratch folder, and
// the tickets' text files are written beside the program, where they would outlive a test; both
// kinds are removed before each one.
class TicketsImpressos : public RestauranteTest {
protected:
    void SetUp() override
    {
        RestauranteTest::SetUp();
        pdv::core::schema::ensureColunasImpressora(db);
        // The terminal's row in VENDAS_TERMINAIS is found by this computer's name. Setting the
        // name here makes the printing code read the same row that terminal() updates.
        dados->nometerminal = dados->Getcomputer();
        pasta = pdv::test::scratchDir() + "/tickets";
        QDir().mkpath(pasta);
        // Leftovers of an earlier test would make a contains() check pass without anything being
        // printed, and would break the checks that a file is empty or does not exist.
        for (const char* f : {"own.prn", "bar.prn"}) QFile::remove(pasta + "/" + f);
        for (const char* f : {"caixa.txt", "Restaurante.txt", "delivery.txt"}) QFile::remove(pdv::host::besideExecutable(f));
    }
    // Stores the terminal's own port and those of the bar and the kitchen, with the roll's width.
    // An empty text means that no port is set. It can be called again within a test to change the
    // printers between two tickets.
    void terminal(const QString& porta, const QString& bar, const QString& cozinha, int colunas = 48)
    {
        db.execute("update VENDAS_TERMINAIS set TIPOIMPRESSORA = '2', MODELO = 'EPSON', PORTA = :p, CAMINHO_BAR = :b, "
                   "CAMINHO_COZINHA = :c, COLUNAS = :n where NOME = :t",
                   {{"p", porta}, {"b", bar}, {"c", cozinha}, {"n", colunas}, {"t", dados->Getcomputer()}});
        // An open query would keep the row it had read before the update. Closed, it has to be
        // opened again and brings the new ports.
        dados->qryTerminal.close();
    }
    QString pasta;
};

TEST_F(TicketsImpressos, CtrlSPrintsTheCheckTheBarAndTheKitchenEachOnItsPort)
{
    // Declared before the ticket object and alive until the end of the test, because the port
    // number in the terminal's row belongs to this listener.
    ImpressoraTcp cozinha;
    terminal("FILE:" + pasta + "/own.prn", "FILE:" + pasta + "/bar.prn", cozinha.endereco());
    const int v = comItens(2, {{10, "2"}, {11, "1"}});
    {
        // The block destroys the printing object before the files are read, so whatever it still
        // held open or buffered has been let go by then.
        TImpressaoTickets t(*dados);
        t.ImprimePedidoMesa(v);
    }
    const QByteArray proprio = lerArquivo(pasta + "/own.prn"), bar = lerArquivo(pasta + "/bar.prn");
    EXPECT_TRUE(proprio.contains("A VENDA AINDA ESTA ABERTA")) << proprio.toStdString();
    // "Pedido No." is the title of the bar and kitchen tickets and the check does not have it. Its
    // absence shows that neither of them went to the terminal's own printer.
    EXPECT_FALSE(proprio.contains("Pedido No."));
    EXPECT_TRUE(bar.contains("CERVEJA LATA"));
    EXPECT_FALSE(bar.contains("PRATO FEITO"));
    QByteArray k;
    // The kitchen's bytes come in on the listener's thread some time after the print call
    // returned, so they are polled for: up to 100 rounds of 20 ms, two seconds at most. The loop
    // ends as soon as the dish is there.
    for (int i = 0; i < 100 && !k.contains("PRATO FEITO"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        k = cozinha.recebido();
    }
    EXPECT_TRUE(k.contains("PRATO FEITO"));
    EXPECT_FALSE(k.contains("CERVEJA"));
    // The files beside the program: the check and the last kitchen-side ticket.
    EXPECT_TRUE(lerArquivo(pdv::host::besideExecutable("caixa.txt")).contains("CONFER"));
    EXPECT_TRUE(lerArquivo(pdv::host::besideExecutable("Restaurante.txt")).contains("PRATO FEITO"));
    for (const char* f : {"caixa.txt", "Restaurante.txt"})
        EXPECT_TRUE(pdv::testes::SoDoUsuario(pdv::host::besideExecutable(f).toStdString())) << f;
}

TEST_F(TicketsImpressos, EqualBarAndKitchenPortsPrintTheCheckAlone)
{
    // The bar and the kitchen share one port here, and in that case Ctrl+S prints neither ticket.
    // The sale has a dish and a drink on purpose, so the missing tickets are due to the ports and
    // not to a lack of items.
    terminal("FILE:" + pasta + "/own.prn", "FILE:" + pasta + "/bar.prn", "FILE:" + pasta + "/bar.prn");
    const int v = comItens(2, {{10, "1"}, {11, "1"}});
    TImpressaoTickets(*dados).ImprimePedidoMesa(v);
    EXPECT_TRUE(lerArquivo(pasta + "/own.prn").contains("CONFER"));
    EXPECT_TRUE(lerArquivo(pasta + "/bar.prn").isEmpty());
    // The file is written when a bar or kitchen ticket is produced. That it does not exist shows
    // that the tickets were not even drawn up, rather than lost on the way to the port.
    EXPECT_FALSE(QFile::exists(pdv::host::besideExecutable("Restaurante.txt")));
}

TEST_F(TicketsImpressos, APrinterThatIsOffSaysSoAndKeepsTheFile)
{
    // A folder that does not exist stands in for a printer that is switched off: opening the port
    // fails at once and needs no timeout.
    terminal("FILE:/nonexistent-folder/own.prn", "", "");
    const int v = comItens(2, {{10, "1"}});
    // Expected dialogs are queued before the call that opens them. They are modal, so they come up
    // and have to be answered while that call is still running, and a later line of the test could
    // not reach them.
    modal->expectMessage("Erro ao imprimir!");
    TImpressaoTickets(*dados).ImprimeConferenciaMesa(v);
    EXPECT_TRUE(lerArquivo(pdv::host::besideExecutable("caixa.txt")).contains("PRATO FEITO"));
    // A bar printer that is off stops Ctrl+S before the kitchen ticket.
    terminal("FILE:" + pasta + "/own.prn", "FILE:/nonexistent-folder/bar.prn", "FILE:" + pasta + "/bar.prn");
    // The sale had a dish alone until now, and without a drink the bar ticket is empty and nothing
    // is sent. The beer, added to the same open sale, makes the bar routine reach its port.
    comItens(2, {{11, "1"}});
    TImpressaoTickets t(*dados);
    // The check reports a failed printer with a message and returns, whereas the bar ticket
    // throws. That exception is what keeps a caller that prints several tickets in a row from
    // going on to the next one.
    EXPECT_THROW(t.ImprimePedidoBar(v), std::runtime_error);
}

// ---- the screen, as a waiter and a delivery clerk use it ------------------

class TelaMesasTest : public TicketsImpressos {
protected:
    // The terminal's flags are written before the window is built, and they decide which tab it
    // opens on. The update has no condition and so covers all terminals. The caller owns the
    // window, which must not outlive the fixture's data objects.
    std::unique_ptr<TFrmPDV> tela(const char* restaurante, const char* delivery)
    {
        db.execute("update VENDAS_TERMINAIS set PDV = 'N', RESTAURANTE = :r, DELIVERY = :d", {{"r", restaurante}, {"d", delivery}});
        db.execute("update CONTAS set SITUACAO = 'A', ID_USUARIO = 1, LOTE = 1 where CODIGO = 2");
        auto t = std::make_unique<TFrmPDV>(*dados, *dm);
        t->resize(1280, 800);
        t->show();
        // The tests send keys and move the focus, which needs a shown and active window.
        // Processing the events lets the window finish showing before the first key.
        t->activateWindow();
        QApplication::processEvents();
        return t;
    }
    // Replaces the field's text and presses Enter. Without a text the field is emptied first, so
    // this must not be used to accept a value that the screen has filled in; the tests send a
    // plain Return key for that. The text is set directly and not typed, so tests of the behaviour
    // while typing send real keys instead.
    void enter(QWidget* w, const QString& texto = {})
    {
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(texto);
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Return);
    }
    void clicaDuplo(TFrmPDV& t, int mesa)
    {
        auto* tile = t.DBCtrlGrid1->findChild<QFrame*>(QString("tileMesa%1").arg(mesa));
        // A failed ASSERT leaves this helper but not the test that called it. That is why the
        // callers check afterwards that the panel was enabled or that a sale was loaded.
        ASSERT_NE(tile, nullptr);
        QTest::mouseDClick(tile, Qt::LeftButton);
    }
};

TEST_F(TelaMesasTest, AWaiterServesATableFromItsTile)
{
    terminal("FILE:" + pasta + "/own.prn", "FILE:" + pasta + "/bar.prn", "FILE:" + pasta + "/kit.prn");
    auto t = tela("S", "N");
    ASSERT_EQ(t->PageControl2->currentWidget(), t->tabRestaurante);
    // Until a table is opened there is no sale to enter items on, so the entry panel stays
    // disabled. It is disabled again at the end, after F7.
    EXPECT_FALSE(t->PanelRestaurante->isEnabled());
    EXPECT_EQ(t->DBCtrlGrid1->findChildren<QFrame*>(QRegularExpression("^tileMesa")).size(), 4);
    clicaDuplo(*t, 2);
    EXPECT_EQ(situacaoMesa(2), "O");
    ASSERT_TRUE(t->PanelRestaurante->isEnabled());
    EXPECT_EQ(t->lblMesa->text(), "MESA 002");
    // Code, quantity, observation: the item and its kitchen ticket.
    enter(t->edtProdutoR, "10");
    enter(t->edtQtdR, "2");
    enter(t->edtOBSR, "SEM SAL");
    enter(t->edtProdutoR, "11");
    enter(t->edtQtdR, "1");
    enter(t->edtOBSR);
    // The sale is read from the table's row and not from the screen, so the checks that follow
    // also show that the screen wrote into the sale the table points to.
    const int v = db.scalar("select FK_VENDA from MESAS where CODIGO = 2").toInt();
    EXPECT_EQ(itensDe(v), 2);
    EXPECT_EQ(t->DBGridR->rowCount(), 2);
    // The ticket printed for a single item goes to the terminal's own printer, for the drink as
    // well as the dish. The bar's and the kitchen's ports come into play with Ctrl+S.
    const QByteArray proprio = lerArquivo(pasta + "/own.prn");
    EXPECT_TRUE(proprio.contains("SEM SAL"));
    EXPECT_TRUE(proprio.contains("CERVEJA LATA"));
    // Ctrl+S: the check here, the bar and the kitchen on their ports.
    modal->expectConfirm(true, "Deseja Imprimir Pedido?");
    QTest::keyClick(t->edtProdutoR, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(lerArquivo(pasta + "/own.prn").contains("A VENDA AINDA ESTA ABERTA"));
    EXPECT_TRUE(lerArquivo(pasta + "/bar.prn").contains("CERVEJA LATA"));
    EXPECT_TRUE(lerArquivo(pasta + "/kit.prn").contains("PRATO FEITO"));
    // Ctrl+N on the occupied table: refused; on an unknown one too.
    modal->expectInput(QString("2"), "Número:").expectMessage(QString::fromUtf8("Mesa já está ocupada!"));
    QTest::keyClick(t->edtProdutoR, Qt::Key_N, Qt::ControlModifier);
    // "abc" reaches the same refusal as a number that is not registered. After both refusals the
    // screen still works, since the next Ctrl+N opens comanda 20 from the same field.
    modal->expectInput(QString("abc"), "Número:").expectMessage(QString::fromUtf8("Mesa não existe!"));
    QTest::keyClick(t->edtProdutoR, Qt::Key_N, Qt::ControlModifier);
    // Ctrl+B: comanda 20 onto this table.
    modal->expectInput(QString("20"), "Número:");
    // The comanda is free, so this opens it and the entry moves from table 2 to it. The juice
    // entered next belongs to the comanda's sale, which gives the transfer something to move.
    QTest::keyClick(t->edtProdutoR, Qt::Key_N, Qt::ControlModifier);
    enter(t->edtProdutoR, "12");
    enter(t->edtQtdR, "1");
    enter(t->edtOBSR);
    modal->expectForm(
              [](QDialog& d) {
                  auto& f = static_cast<TfrmTransfComanda&>(d);
                  f.edtOrigem->setText("20");
                  f.edtDestino->setText("2");
                  f.btnGravar->click();
              },
              "frmTransfComanda")
        .expectMessage(QString::fromUtf8("Transferência de MESA/COMANDA realizada com sucesso!"));
    QTest::keyClick(t->edtProdutoR, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(situacaoMesa(20), "L");
    // The two items of table 2 and the juice from the comanda. The screen was on the comanda when
    // Ctrl+B was pressed and must follow the items to the destination, or the waiter would go on
    // entering on a sale that has been closed.
    EXPECT_EQ(itensDe(v), 3);
    EXPECT_EQ(t->mesaAtual(), 2);
    EXPECT_EQ(t->DBGridR->rowCount(), 3);
    if (!qEnvironmentVariable("PDV_SCREENSHOTS").isEmpty()) t->grab().save(qEnvironmentVariable("PDV_SCREENSHOTS") + "/mesas.png");
    // F7: concluded, the table is free and nothing stays loaded.
    t->abreFechamento = [&](pdv::core::TDados&, int venda, QWidget*) {
        EXPECT_EQ(venda, v);
        db.execute("update VENDAS_MASTER set SITUACAO = 'F' where CODIGO = :v", {{"v", venda}});
        return true;
    };
    QTest::keyClick(t->edtProdutoR, Qt::Key_F7);
    EXPECT_EQ(situacaoMesa(2), "L");
    EXPECT_EQ(t->venda().codigo(), 0);
    EXPECT_FALSE(t->PanelRestaurante->isEnabled());
    // Counts over all sales, so it also covers the comanda's: the transfer must have closed it,
    // not left it open and empty.
    EXPECT_EQ(db.scalar("select count(*) from VENDAS_MASTER where SITUACAO = 'X'").toInt(), 0);
}

// A table's entry as the counter's: "3*code" and "2*description" sell that
// quantity, a quantity that cannot be sold is refused and stores nothing,
// and Del deletes the item selected in the table's grid (from the grid, or
// from the empty product field).
TEST_F(TelaMesasTest, TheTablesTabTakesTheQuantityPrefixAndDeletesTheSelectedItem)
{
    terminal("FILE:" + pasta + "/own.prn", "", "");
    auto t = tela("S", "N");
    clicaDuplo(*t, 2);
    ASSERT_TRUE(t->PanelRestaurante->isEnabled());
    const int v = t->venda().codigo();
    // Sums over the rows, so the check holds whether the entries are grouped into one row or not.
    // It returns text because the database's scale decides how many decimals it has; the
    // comparison is made on numbers.
    const auto quantidade = [&](int produto) {
        return db.scalar("select sum(QTD) from VENDAS_DETALHE where FKVENDA = :v and ID_PRODUTO = :p", {{"v", v}, {"p", produto}})
            .toString();
    };
    const auto linhasDe = [&](int produto) {
        return db.scalar("select count(*) from VENDAS_DETALHE where FKVENDA = :v and ID_PRODUTO = :p", {{"v", v}, {"p", produto}})
            .toInt();
    };
    // The part before the asterisk is the quantity and the rest is a code or the start of a
    // description. The quantity uses the comma, and the field shows a whole number plain ("3") but
    // a fraction with three decimals ("1,500"). The last column is the stored value, with a dot.
    const struct {
        const char *entrada, *qtd, *descricao;
        int produto;
        const char* vendida;
    } casos[] = {{"3*11", "3", "CERVEJA LATA", 11, "3"}, {"2*PRATO", "2", "PRATO FEITO", 10, "2"}, {"1,5*12", "1,500", "SUCO", 12, "1.5"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.entrada);
        t->edtProdutoR->setFocus();
        t->edtProdutoR->selectAll();
        QTest::keyClick(t->edtProdutoR, Qt::Key_Backspace);
        QTest::keyClicks(t->edtProdutoR, c.entrada);
        QTest::keyClick(t->edtProdutoR, Qt::Key_Return);
        EXPECT_EQ(t->edtProdutoR->text(), c.descricao);
        EXPECT_EQ(t->edtQtdR->text(), c.qtd);
        // A plain Return accepts the quantity taken from the prefix. The enter() helper would
        // blank the field first and lose it.
        QTest::keyClick(t->edtQtdR, Qt::Key_Return);
        enter(t->edtOBSR);
        EXPECT_EQ(quantidade(c.produto).toDouble(), QString(c.vendida).toDouble());
    }
    ASSERT_EQ(itensDe(v), 3);
    // A prefix that is no number is refused at once; a zero reaches the
    // quantity field and the insertion refuses it.
    modal->expectMessage(QString::fromUtf8("Produto está com a quantidade inválida"));
    enter(t->edtProdutoR, "abc*11");
    // The refusal happens in the product field: it is emptied and the quantity goes back to 1, so
    // the bad prefix cannot carry over to the next product.
    EXPECT_TRUE(t->edtProdutoR->text().isEmpty());
    EXPECT_EQ(t->edtQtdR->text(), "1");
    enter(t->edtProdutoR, "0*11");
    EXPECT_EQ(t->edtQtdR->text(), "0");
    // The zero passes the quantity field without a message, and the refusal comes when the
    // observation is confirmed. This is the reason the message is queued after this key and not
    // before it.
    QTest::keyClick(t->edtQtdR, Qt::Key_Return);
    modal->expectMessage(QString::fromUtf8("Produto está com a quantidade inválida"));
    enter(t->edtOBSR);
    EXPECT_EQ(itensDe(v), 3);
    // An expected dialog that did not appear would still be waiting here. The check thus proves
    // that both refusals were shown, not merely that nothing was stored.
    EXPECT_EQ(modal->pending(), 0u);
    // Del in the grid deletes its selected row; Del in the empty product
    // field the last one, which the grid selects.
    ASSERT_EQ(t->DBGridR->rowCount(), 3);
    // The rows follow the order of entry, 11, 10 and 12, so row 0 is the beer. Deleting a row from
    // the front shows that the selection counts and not simply the last item.
    t->DBGridR->selectRow(0);
    t->DBGridR->setFocus();
    modal->expectConfirm(true, "Deseja Excluir Item?");
    QTest::keyClick(t->DBGridR, Qt::Key_Delete);
    EXPECT_EQ(itensDe(v), 2);
    EXPECT_EQ(linhasDe(11), 0);
    EXPECT_EQ(linhasDe(10), 1);
    // The field must be empty, since in a field with text Del belongs to the text. The dish and
    // the juice are left at this point, and the juice is the last one.
    t->edtProdutoR->clear();
    t->edtProdutoR->setFocus();
    modal->expectConfirm(true, "Deseja Excluir Item?");
    QTest::keyClick(t->edtProdutoR, Qt::Key_Delete);
    EXPECT_EQ(itensDe(v), 1);
    EXPECT_EQ(linhasDe(12), 0);
    EXPECT_EQ(t->DBGridR->rowCount(), 1);
    EXPECT_EQ(modal->pending(), 0u);
}

TEST_F(TelaMesasTest, ADeliveryClerkTypesTheMobileNumber)
{
    terminal("FILE:" + pasta + "/own.prn", "", "");
    // The stored number has the area code and eleven digits, while the clerk types the nine of the
    // mobile. The customer is found because the typed digits occur inside the stored ones.
    db.execute("insert into PESSOA (CODIGO, EMPRESA, RAZAO, FANTASIA, CELULAR1, ENDERECO, NUMERO, BAIRRO, CLI, ATIVO) values "
               "(50, 1, 'MARIA SILVA', 'MARIA', '19987654321', 'RUA DAS FLORES', '12', 'JARDIM', 'S', 'S')");
    db.execute("insert into ENTREGADOR (CODIGO, NOME) values (1, 'JOAO MOTO')");
    auto t = tela("N", "S");
    ASSERT_EQ(t->PageControl2->currentWidget(), t->tabDelivery);
    // No customer yet: the items wait for one.
    t->edtProdutoD->setFocus();
    // Without a sale there is nowhere to put an item, so the entry is refused with a message
    // before an order exists.
    modal->expectMessage("Informe o Cliente!");
    enter(t->edtProdutoD, "10");
    // A known number: a new order for her.
    QTest::keyClicks(t->edtFone, "98765");
    EXPECT_TRUE(t->DBGridClie->isVisibleTo(t.get()));
    // Five digits are enough to narrow the list to one customer, but the order is opened by Enter
    // and not by the list having a single row.
    EXPECT_EQ(t->DBGridClie->rowCount(), 1);
    QTest::keyClicks(t->edtFone, "4321");
    QTest::keyClick(t->edtFone, Qt::Key_Return);
    const int v = t->venda().codigo();
    ASSERT_GT(v, 0);
    EXPECT_EQ(db.scalar("select ID_CLIENTE from VENDAS_MASTER where CODIGO = :v", {{"v", v}}).toInt(), 50);
    EXPECT_TRUE(t->edtCliente->text().startsWith("MARIA"));
    enter(t->edtProdutoD, "10");
    enter(t->EdtQtdD, "1");
    enter(t->edtObsD, "CAPRICHA");
    EXPECT_EQ(itensDe(v), 1);
    // The courier, from the options menu.
    modal->expectForm(
        [](QDialog& d) {
            // The callback runs while the dialog is open. It loads the couriers without a filter,
            // and as there is one courier, taking the current row selects him.
            auto& f = static_cast<TFrmConsEntregador&>(d);
            f.FiltraEntregadores();
            f.toma();
        },
        "FrmConsEntregador");
    t->acaoEntregador->trigger();
    // The courier is written into the order at once, not when it is printed or closed, so another
    // terminal sees him as well.
    EXPECT_EQ(db.scalar("select FK_ENTREGADOR from VENDAS_MASTER where CODIGO = :v", {{"v", v}}).toInt(), 1);
    EXPECT_TRUE(t->lblEntregador->text().contains("JOAO MOTO"));
    // Ctrl+S: the delivery ticket.
    modal->expectConfirm(true, "Deseja Imprimir Pedido?");
    QTest::keyClick(t->edtProdutoD, Qt::Key_S, Qt::ControlModifier);
    const QByteArray d = lerArquivo(pdv::host::besideExecutable("delivery.txt"));
    EXPECT_TRUE(d.contains("Endereco.: RUA DAS FLORES,12"));
    EXPECT_TRUE(pdv::testes::SoDoUsuario(pdv::host::besideExecutable("delivery.txt").toStdString()));
    EXPECT_TRUE(lerArquivo(pasta + "/own.prn").contains("CAPRICHA"));
    // The same number again resumes the order.
    if (!qEnvironmentVariable("PDV_SCREENSHOTS").isEmpty())
        t->grab().save(qEnvironmentVariable("PDV_SCREENSHOTS") + "/delivery.png");
    t->edtFone->clear();
    QTest::keyClicks(t->edtFone, "987654321");
    QTest::keyClick(t->edtFone, Qt::Key_Return);
    // The clerk gets the same sale number back. Opening a second order for a customer who calls
    // again would split her items over two tickets.
    EXPECT_EQ(t->venda().codigo(), v);
    // An unknown complete number opens the quick registration; an
    // incomplete one is refused.
    t->edtFone->clear();
    // Nine digits are a complete number, so the search may end in a registration. It is cancelled
    // here and must not leave an order behind, which the count at the end of the test confirms.
    QTest::keyClicks(t->edtFone, "911112222");
    modal->expectForm([](QDialog& f) { f.reject(); }, "frmCadPessoaRapido");
    QTest::keyClick(t->edtFone, Qt::Key_Return);
    t->edtFone->clear();
    QTest::keyClicks(t->edtFone, "9111");
    modal->expectMessage(QString::fromUtf8("Número de Telefone Inválido!"));
    QTest::keyClick(t->edtFone, Qt::Key_Return);
    EXPECT_EQ(db.scalar("select count(*) from VENDAS_MASTER where TELA = 'DELIVERY'").toInt(), 1);
}

// F6 asks after the tab: a table, a delivery order. Answered No, the
// table's or the order's sale stays open.
TEST_F(TelaMesasTest, CancellingAsksAfterTheTab)
{
    terminal("", "", "");
    db.execute("insert into PESSOA (CODIGO, EMPRESA, RAZAO, CELULAR1, CLI, ATIVO) values "
               "(50, 1, 'MARIA SILVA', '19987654321', 'S', 'S')");
    const struct {
        const char *restaurante, *delivery, *pergunta;
    } casos[] = {{"S", "N", "Deseja Cancelar Mesa?"}, {"N", "S", "Deseja Cancelar Pedido?"}};
    // Each round builds its own window, and the one before is destroyed at the end of its round.
    // The flags written by tela() pick the tab, and the loop tells the two cases apart by the tab
    // that came up.
    for (const auto& c : casos) {
        auto t = tela(c.restaurante, c.delivery);
        if (t->PageControl2->currentWidget() == t->tabRestaurante) {
            clicaDuplo(*t, 2);
        } else {
            t->edtFone->clear();
            QTest::keyClicks(t->edtFone, "987654321");
            QTest::keyClick(t->edtFone, Qt::Key_Return);
        }
        const int v = t->venda().codigo();
        ASSERT_GT(v, 0) << c.pergunta;
        // The question is answered No. The sale number is taken before the key is pressed, because
        // the check has to find the sale in the database whatever the window does with it.
        modal->expectConfirm(false, QString::fromUtf8(c.pergunta));
        QTest::keyClick(t->PageControl2->currentWidget() == t->tabRestaurante ? t->edtProdutoR : t->edtProdutoD, Qt::Key_F6);
        EXPECT_EQ(db.scalar("select SITUACAO from VENDAS_MASTER where CODIGO = :v", {{"v", v}}).toString(), "X") << c.pergunta;
    }
}

// The tables tab asks what the counter asks: the grade (with its own
// price) and the serial; the item total shows before the item is stored;
// 40 tables take two pages of 4 by 8 tiles.
TEST_F(TelaMesasTest, TheTablesTabAsksGradeAndSerialAndPagesTheTiles)
{
    terminal("FILE:" + pasta + "/own.prn", "", "");
    // The pizza costs 50.00, but its one grade has a price of 45. The amounts further down can
    // come out right just when the grade's price replaces the product's.
    produto(30, "PIZZA", "30", "50.00", "100", "GRADE='S'");
    db.execute("insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, DESCRICAO, QTD, PRECO) values (1, 30, 'GRANDE', 10, 45)");
    produto(31, "TABLET", "31", "900.00", "10", "SERIAL='S'");
    db.execute("insert into PRODUTO_SERIAL (CODIGO, FK_PRODUTO, ID_PRODUTO, NUMERO_SERIE) values (8, 31, 31, 'SN-001')");
    // Inserts tables 100 to 135, which are 36. With the fixture's four there are 40 tiles: 32 on
    // the first page and 8 on the second.
    db.execute("execute block as declare i integer = 100; begin while (i < 136) do begin "
               "insert into MESAS (CODIGO, DESCRICAO, SITUACAO) values (:i, 'MESA', 'L'); i = i + 1; end end");
    auto t = tela("S", "N");
    // The tiles are counted as they exist in the grid, so a page change has to remove the old
    // ones. Tiles that were merely hidden would still be counted.
    const auto tiles = [&] { return t->DBCtrlGrid1->findChildren<QFrame*>(QRegularExpression("^tileMesa")).size(); };
    EXPECT_EQ(tiles(), 32);
    EXPECT_EQ(t->lblPaginaMesas->text(), "1/2");
    t->btnProximaPaginaMesas->click();
    EXPECT_EQ(tiles(), 8);
    EXPECT_EQ(t->lblPaginaMesas->text(), "2/2");
    EXPECT_FALSE(t->btnProximaPaginaMesas->isEnabled());
    t->btnPaginaAnteriorMesas->click();
    EXPECT_EQ(tiles(), 32);
    clicaDuplo(*t, 2);
    ASSERT_TRUE(t->PanelRestaurante->isEnabled());
    modal->expectForm(
        [](QDialog& d) {
            auto* g = d.findChild<QTableWidget*>("DBGrid1");
            ASSERT_EQ(g->rowCount(), 1);
            g->selectRow(0);
            QTest::keyClick(g, Qt::Key_Return);
        },
        "FrmGrade");
    enter(t->edtProdutoR, "30");
    // The grade's price is taken over as soon as the dialog closes, and with the quantity at 1 the
    // total shows the same 45,00. Two pizzas then show 90,00 before anything is stored, and
    // storing the item sets the display back to zero.
    EXPECT_EQ(t->edtPrecoR->text(), "45,00");
    EXPECT_EQ(t->lblTotalR->text(), "45,00");
    enter(t->edtQtdR, "2");
    EXPECT_EQ(t->edtPrecoR->text(), "45,00");
    EXPECT_EQ(t->lblTotalR->text(), "90,00");
    enter(t->edtOBSR);
    EXPECT_EQ(t->lblTotalR->text(), "0,00");
    // An unknown serial stops the entry; a known one goes into the item.
    modal->expectForm([](QDialog& d) { d.findChild<QLineEdit*>("edtSerial")->setText("SN-999"); }, "frmSerial")
        .expectMessage(QString::fromUtf8("Serial não foi encontrado!"));
    enter(t->edtProdutoR, "31");
    // After the unknown serial the product field is empty and no item is pending, so the product
    // has to be entered again. The serial is asked once more on that second entry.
    EXPECT_TRUE(t->edtProdutoR->text().isEmpty());
    modal->expectForm([](QDialog& d) { d.findChild<QLineEdit*>("edtSerial")->setText("SN-001"); }, "frmSerial");
    enter(t->edtProdutoR, "31");
    enter(t->edtQtdR, "1");
    enter(t->edtOBSR);
    const int v = db.scalar("select FK_VENDA from MESAS where CODIGO = 2").toInt();
    // Ordered by ITEM, the pizza comes first and the tablet second. The final eof check makes sure
    // that the refused serial did not leave a third row.
    pdv::db::Query q(db, "select ID_PRODUTO, FK_GRADE, ID_SERIAL, TOTAL from VENDAS_DETALHE where FKVENDA = :v order by ITEM");
    q.setParam("v", v);
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.asInt("ID_PRODUTO"), 30);
    EXPECT_EQ(q.asInt("FK_GRADE"), 1);
    EXPECT_EQ(q.currency("TOTAL"), *pdv::Currency::parse("90.00"));
    q.next();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.asInt("ID_PRODUTO"), 31);
    EXPECT_EQ(q.asInt("ID_SERIAL"), 8);
    // The pizza's grade was chosen just before. A zero here shows that it was not carried over to
    // the next product.
    EXPECT_EQ(q.asInt("FK_GRADE"), 0);
    q.next();
    EXPECT_TRUE(q.eof());
}

// The order's notes on "Observações": written when the page is left and on
// Ctrl+S, printed on the delivery ticket, shown again when the order is
// resumed, and never written into an order that was finished meanwhile.
TEST_F(TelaMesasTest, TheDeliveryOrderKeepsItsNotes)
{
    terminal("FILE:" + pasta + "/own.prn", "", "");
    db.execute("insert into PESSOA (CODIGO, EMPRESA, RAZAO, FANTASIA, CELULAR1, CLI, ATIVO) values "
               "(50, 1, 'MARIA SILVA', 'MARIA', '19987654321', 'S', 'S')");
    auto t = tela("N", "S");
    // Types the customer's number and confirms it. The first call opens the order; the second,
    // later in the test, has to find that same order again.
    const auto numero = [&] {
        t->edtFone->clear();
        QTest::keyClicks(t->edtFone, "987654321");
        QTest::keyClick(t->edtFone, Qt::Key_Return);
    };
    const auto notas = [&](int v) {
        return db.scalar("select OBSERVACOES from VENDAS_MASTER where CODIGO = :v", {{"v", v}}).toString();
    };
    numero();
    const int v = t->venda().codigo();
    ASSERT_GT(v, 0);
    enter(t->edtProdutoD, "12");
    EXPECT_EQ(t->lblTotalD->text(), "6,00");
    enter(t->EdtQtdD, "3");
    EXPECT_EQ(t->lblTotalD->text(), "18,00");
    enter(t->edtObsD);
    // Page 1 holds the notes. Going back to page 0 is the event that writes them, without a button
    // and without printing.
    t->pgDelivery->setCurrentIndex(1);
    t->memoObservacoes->setPlainText(QString::fromUtf8("PORTÃO AZUL"));
    t->pgDelivery->setCurrentIndex(0);
    EXPECT_EQ(notas(v), QString::fromUtf8("PORTÃO AZUL"));
    // Changed while the notes page is not the current one, so no page change will write this text.
    // Ctrl+S has to store the notes before it draws the ticket, or the ticket would still show the
    // old ones.
    t->memoObservacoes->setPlainText("TROCO PARA 50");
    modal->expectConfirm(true, "Deseja Imprimir Pedido?");
    QTest::keyClick(t->edtProdutoD, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(notas(v), "TROCO PARA 50");
    EXPECT_TRUE(lerArquivo(pdv::host::besideExecutable("delivery.txt")).contains(QString::fromUtf8("Observações:TROCO PARA 50").toUtf8()));
    // Resumed by the number: the notes come back.
    numero();
    EXPECT_EQ(t->venda().codigo(), v);
    EXPECT_EQ(t->memoObservacoes->toPlainText(), "TROCO PARA 50");
    // Finished on another terminal: the change is refused and said.
    db.execute("update VENDAS_MASTER set SITUACAO = 'F' where CODIGO = :v", {{"v", v}});
    // The window still has the order loaded and takes it for open. Writing must check the state in
    // the database, so the text stored before remains and the clerk is told.
    t->memoObservacoes->setPlainText("OUTRA");
    modal->expectMessage(QString::fromUtf8("O pedido já foi encerrado: as observações não foram gravadas."));
    t->GravaObservacoes();
    EXPECT_EQ(notas(v), "TROCO PARA 50");
}

// The quick registration opened by the delivery tab looks postal codes up
// with the service of the settings (here a closed loopback port).
TEST_F(TelaMesasTest, TheQuickRegistrationHasThePostalCodeService)
{
    pdv::core::Servicos s = pdv::core::servicos();
    // The services are settings of the whole process, not of this window. The copy is put back in
    // the last line, so that the tests running afterwards do not use the closed port.
    const pdv::core::Servicos antes = s;
    // On a port where nobody listens the connection is refused at once. The test so needs no
    // network, and the error message proves that the configured address was used.
    s.hostConsultaCep = "127.0.0.1:1";
    pdv::core::definirServicos(s);
    auto t = tela("N", "S");
    QTest::keyClicks(t->edtFone, "911112222");
    modal->expectForm(
        [](QDialog& f) {
            f.findChild<QLineEdit*>("DBEdit5")->setText("20040002");
            f.findChild<QPushButton*>("btnCEP")->click();
            f.reject();
        },
        "frmCadPessoaRapido");
    modal->expectMessage(QString::fromUtf8("Erro ao consultar o CEP"));
    QTest::keyClick(t->edtFone, Qt::Key_Return);
    pdv::core::definirServicos(antes);
}

// An unknown mobile of nine digits: the quick registration shows them as
// the number (the area code left blank), and once the customer is saved the
// panel shows him with his new order, without another Enter.
TEST_F(TelaMesasTest, TheQuickRegistrationTakesTheMobileAndOpensTheOrder)
{
    auto t = tela("N", "S");
    QTest::keyClicks(t->edtFone, "991234567");
    modal->expectForm(
        [](QDialog& f) {
            auto* celular = f.findChild<QLineEdit*>("DBEdit8");
            // The nine typed digits go into the number part of the mask and the area code shows as
            // blanks. Filled in from the left, the first two digits would be taken for the area
            // code.
            EXPECT_EQ(celular->displayText(), "(__)9 9123-4567");
            QTest::keyClicks(celular, "19");  // the cursor waits on the area code
            EXPECT_EQ(celular->displayText(), "(19)9 9123-4567");
            const struct {
                const char *campo, *texto;
            } campos[] = {{"DBEdit2", "JOANA CLIENTE"}, {"DBEdit5", "13010000"}, {"DBEdit3", "RUA NOVA"},
                          {"DBEdit7", "5"},             {"DBEdit4", "CENTRO"},   {"DBEdit6", "CAMPINAS"}};
            for (const auto& c : campos) f.findChild<QLineEdit*>(c.campo)->setText(c.texto);
            auto* uf = f.findChild<QComboBox*>("DBComboBoxEh1");
            uf->setCurrentIndex(uf->findText("SP"));
            QTest::keyClick(&f, Qt::Key_F5);
            // The dialog hides itself once the customer is stored, so if it is still visible the
            // saving was refused, for instance because a required field is empty.
            EXPECT_FALSE(f.isVisible()) << "not saved";
        },
        "frmCadPessoaRapido");
    QTest::keyClick(t->edtFone, Qt::Key_Return);
    // The number is stored as digits alone, without the mask's brackets, blank and hyphen. The
    // phone search compares digits, and it could not match a number like this one reliably across
    // the mask's characters.
    EXPECT_EQ(db.scalar("select CELULAR1 from PESSOA where RAZAO = 'JOANA CLIENTE'").toString(), "19991234567");
    EXPECT_TRUE(t->edtCliente->text().contains("JOANA")) << t->edtCliente->text().toStdString();
    // Saving leads straight to an open order. No second Enter is sent in between, so the window
    // itself has to look the new customer up and open it.
    EXPECT_GT(t->venda().codigo(), 0);
}

// ---- delivery --------------------------------------------------------------

TEST(Delivery, LimpaFoneAndValidaFone)
{
    // A number is valid when exactly nine characters are left after cleaning, so eleven digits
    // with the area code are refused. An underscore is the mask's blank and is dropped, which
    // makes "9 8765-432_" one short. A letter is not dropped and counts as a character: "9
    // 8765-4321x" comes to ten.
    const struct {
        const char *entrada, *limpo;
        bool valido;
    } casos[] = {{"(19) 98765-4321", "19987654321", false}, {"9 8765-4321", "987654321", true},
                 {"9 8765-432_", "98765432", false},        {"98765.4321/", "987654321", true},
                 {"", "", false},                           {"9 8765-4321x", "987654321x", false},
                 {"9,8765_4321", "987654321", true}};
    for (const auto& c : casos) {
        EXPECT_EQ(LimpaFone(c.entrada), c.limpo) << c.entrada;
        // ValidaFone returns the error message, so an empty text means that the number is valid.
        EXPECT_EQ(ValidaFone(c.entrada).isEmpty(), c.valido) << c.entrada;
    }
    EXPECT_EQ(ValidaFone("123"), QString::fromUtf8("Número de Telefone Inválido!"));
}

// The tabs' product grid while typing: a description shows the matching
// products under the field (from its start, or anywhere with the company's
// "search by part"), Up and Down move it, Enter in the field or in the grid
// chooses, Esc closes it, a code typed with digits does not search.
TEST_F(TelaMesasTest, TheTabsShowTheProductGridWhileTyping)
{
    terminal("FILE:" + pasta + "/own.prn", "", "");
    produto(13, "CERVEJA GARRAFA", "13", "12.00", "100", "TIPO_ALIMENTO='B'");
    produto(14, "CALDO DE CERVEJA", "14", "9.00");
    produto(15, "CERVEJA INATIVA", "15", "5.00");
    db.execute("update PRODUTO set ATIVO = 'N' where CODIGO = 15");
    // Reads column 1, the description, in the order shown. The comparisons therefore check the
    // sorting together with the products found.
    const auto descricoes = [](QTableWidget* g) {
        QStringList l;
        for (int r = 0; r < g->rowCount(); ++r) l << g->item(r, 1)->text();
        return l;
    };
    // Types with real keys, because the search has to react to each one. Backspace on the selected
    // text clears the field as a user would.
    const auto digita = [](QLineEdit* e, const QString& texto) {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, texto);
    };
    // The item with the highest CODIGO is the one stored last. Reading it back shows which product
    // was really sold, not just which description the field displayed.
    const auto ultimoItem = [&](int v) {
        return db.scalar("select first 1 ID_PRODUTO from VENDAS_DETALHE where FKVENDA = :v order by CODIGO desc", {{"v", v}}).toInt();
    };
    {
        // The window lives in its own block and is gone before the delivery part begins. The
        // company's setting changes in between, and the second window has to start with the new
        // one.
        auto t = tela("S", "N");
        clicaDuplo(*t, 2);
        ASSERT_TRUE(t->PanelRestaurante->isEnabled());
        const int v = t->venda().codigo();
        // From the start of the description only.
        digita(t->edtProdutoR, "CERV");
        ASSERT_TRUE(t->DBGridBuscaR->isVisibleTo(t.get()));
        // "CALDO DE CERVEJA" is missing because the text is not at its start, and "CERVEJA
        // INATIVA" because the product is not active. The other two come in alphabetical order.
        EXPECT_EQ(descricoes(t->DBGridBuscaR), (QStringList{"CERVEJA GARRAFA", "CERVEJA LATA"}));
        // The price shown belongs to the grid's current row, which is the first one after a
        // search. Moving with the arrows has to update it, as the 7,50 after Down shows.
        EXPECT_EQ(t->edtPrecoR->text(), "12,00");
        QTest::keyClick(t->edtProdutoR, Qt::Key_Down);
        EXPECT_EQ(t->DBGridBuscaR->currentRow(), 1);
        EXPECT_EQ(t->edtPrecoR->text(), "7,50");
        QTest::keyClick(t->edtProdutoR, Qt::Key_Return);
        EXPECT_FALSE(t->DBGridBuscaR->isVisibleTo(t.get()));
        EXPECT_EQ(t->edtProdutoR->text(), "CERVEJA LATA");
        enter(t->edtQtdR, "2");
        enter(t->edtOBSR);
        EXPECT_EQ(ultimoItem(v), 11);
        // Enter in the grid writes the description; Enter in the field then takes that row.
        digita(t->edtProdutoR, "CER");
        t->DBGridBuscaR->setFocus();
        QTest::keyClick(t->DBGridBuscaR, Qt::Key_Return);
        EXPECT_FALSE(t->DBGridBuscaR->isVisibleTo(t.get()));
        EXPECT_EQ(t->edtProdutoR->text(), "CERVEJA GARRAFA");
        EXPECT_TRUE(t->edtProdutoR->hasFocus());
        QTest::keyClick(t->edtProdutoR, Qt::Key_Return);
        enter(t->edtQtdR, "1");
        enter(t->edtOBSR);
        EXPECT_EQ(ultimoItem(v), 13);
        // Esc closes the grid and nothing else (no leaving question).
        digita(t->edtProdutoR, "SU");
        ASSERT_TRUE(t->DBGridBuscaR->isVisibleTo(t.get()));
        QTest::keyClick(t->edtProdutoR, Qt::Key_Escape);
        EXPECT_FALSE(t->DBGridBuscaR->isVisibleTo(t.get()));
        // Digits are a code: no grid, Enter finds it by code.
        digita(t->edtProdutoR, "12");
        EXPECT_FALSE(t->DBGridBuscaR->isVisibleTo(t.get()));
        QTest::keyClick(t->edtProdutoR, Qt::Key_Return);
        EXPECT_EQ(t->edtProdutoR->text(), "SUCO");
        enter(t->edtQtdR, "1");
        enter(t->edtOBSR);
        EXPECT_EQ(ultimoItem(v), 12);
        EXPECT_EQ(itensDe(v), 3);
        // Nothing found: an empty grid; Enter says so and stores nothing.
        digita(t->edtProdutoR, "XYZ");
        // The grid stays without rows, so there is no current row for Enter to take. The entry
        // must end with the message and not fall back on the product found by an earlier search.
        EXPECT_EQ(t->DBGridBuscaR->rowCount(), 0);
        modal->expectMessage(QString::fromUtf8("PRODUTO NÃO ENCONTRADO"));
        QTest::keyClick(t->edtProdutoR, Qt::Key_Return);
        EXPECT_EQ(itensDe(v), 3);
        digita(t->edtProdutoR, "PRA");
        QApplication::processEvents();
        if (!qEnvironmentVariable("PDV_SCREENSHOTS").isEmpty())
            t->grab().save(qEnvironmentVariable("PDV_SCREENSHOTS") + "/mesas_busca.png");
    }
    // Delivery with "search by part": anywhere in the description, through
    // the detailed search's index; an inactive product never shows.
    empresa("PESQUISA_POR_PARTE = 'S'");
    db.execute("insert into PESSOA (CODIGO, EMPRESA, RAZAO, FANTASIA, CELULAR1, ENDERECO, NUMERO, BAIRRO, CLI, ATIVO) values "
               "(50, 1, 'MARIA SILVA', 'MARIA', '19987654321', 'RUA DAS FLORES', '12', 'JARDIM', 'S', 'S')");
    auto t = tela("N", "S");
    QTest::keyClicks(t->edtFone, "987654321");
    QTest::keyClick(t->edtFone, Qt::Key_Return);
    const int v = t->venda().codigo();
    ASSERT_GT(v, 0);
    digita(t->edtProdutoD, "CERVEJA");
    ASSERT_TRUE(t->DBGridBuscaD->isVisibleTo(t.get()));
    EXPECT_FALSE(t->DBGridClie->isVisibleTo(t.get()));
    // With the search by part the broth comes in too, and it comes first because the list is
    // sorted by description and not by where the match lies.
    EXPECT_EQ(descricoes(t->DBGridBuscaD), (QStringList{"CALDO DE CERVEJA", "CERVEJA GARRAFA", "CERVEJA LATA"}));
    // Shows that the search index was read at least once, so the answer did not come from the
    // plain search alone.
    EXPECT_GE(t->indicePesquisa().leituras(), 1);
    // A row clicked is the current one too.
    QTest::mouseClick(t->DBGridBuscaD->viewport(), Qt::LeftButton, {},
                      t->DBGridBuscaD->visualItemRect(t->DBGridBuscaD->item(2, 1)).center());
    EXPECT_EQ(t->EdtPrecoD->text(), "7,50");
    t->edtProdutoD->setFocus();
    // The click left the grid on row 2, the last one. Three times Down must stay there, and one Up
    // then leads to row 1, the bottle at 12,00. If the movement wrapped round or ran past the end,
    // the price would be a different one.
    QTest::keyClick(t->edtProdutoD, Qt::Key_Down);
    QTest::keyClick(t->edtProdutoD, Qt::Key_Down);
    QTest::keyClick(t->edtProdutoD, Qt::Key_Down);  // stays on the last row
    QTest::keyClick(t->edtProdutoD, Qt::Key_Up);
    EXPECT_EQ(t->EdtPrecoD->text(), "12,00");
    QTest::keyClick(t->edtProdutoD, Qt::Key_Return);
    EXPECT_EQ(t->edtProdutoD->text(), "CERVEJA GARRAFA");
    enter(t->EdtQtdD, "1");
    enter(t->edtObsD);
    EXPECT_EQ(ultimoItem(v), 13);
    // A wildcard typed is a character of the description (the plain search answers).
    digita(t->edtProdutoD, "CER%");
    // No description contains the characters "CER%". Passed on as a wildcard, the percent sign
    // would have found the beers.
    EXPECT_EQ(t->DBGridBuscaD->rowCount(), 0);
    // The match may begin inside the description and run across the blank between two words.
    digita(t->edtProdutoD, "DE CER");
    EXPECT_EQ(descricoes(t->DBGridBuscaD), (QStringList{"CALDO DE CERVEJA"}));
    QApplication::processEvents();
    if (!qEnvironmentVariable("PDV_SCREENSHOTS").isEmpty())
        t->grab().save(qEnvironmentVariable("PDV_SCREENSHOTS") + "/delivery_busca.png");
    QTest::keyClick(t->edtProdutoD, Qt::Key_Escape);
    EXPECT_FALSE(t->DBGridBuscaD->isVisibleTo(t.get()));
}

class DeliveryTest : public RestauranteTest {
protected:
    void SetUp() override
    {
        RestauranteTest::SetUp();
        // The mode is read when an order is opened and not when the objects are built. A test can
        // thus switch it between two calls, as the one with the counter sale does.
        dados->FTIpoPDV = "DELIVERY";
        db.execute("insert into PESSOA (CODIGO, EMPRESA, RAZAO, FANTASIA, CELULAR1, CLI, ATIVO) values "
                   "(50, 1, 'MARIA SILVA', 'MARIA', '19987654321', 'S', 'S')");
        db.execute("insert into PESSOA (CODIGO, EMPRESA, RAZAO, FANTASIA, CELULAR1, CLI, ATIVO) values "
                   "(51, 1, 'ANA SOUZA', 'ANA', '19912345678', 'S', 'S')");
        delivery = std::make_unique<TDelivery>(*dados, cfg, *venda);
    }
    // Declared in the derived fixture, so it is destroyed before the base's sale object, which it
    // was given a reference to.
    std::unique_ptr<TDelivery> delivery;
};

TEST_F(DeliveryTest, AKnownNumberResumesTheOpenOrderOrStartsOne)
{
    // The grid narrows as the number grows.
    EXPECT_EQ(delivery->PesquisaFone("9").size(), 2u);
    EXPECT_EQ(delivery->PesquisaFone("9 8765").size(), 1u);
    // An empty number finds nobody, although an empty text is contained in every number. Without
    // this rule the customer grid would open before the first digit is typed.
    EXPECT_TRUE(delivery->PesquisaFone("").empty());
    // A counter sale of the customer on another screen is not the order.
    db.execute("update VENDAS_MASTER set SITUACAO = 'F'");
    dados->FTIpoPDV = "PDV";
    // This sale belongs to the same customer and is open as well, but it was started in the
    // counter's mode. Resuming has to look at the screen and not at the customer alone, or
    // delivery items would land on a counter sale.
    const int balcao = venda->inserevenda(0, 50);
    dados->FTIpoPDV = "DELIVERY";
    const auto maria = delivery->PesquisaFone("9 8765-4321");
    ASSERT_EQ(maria.size(), 1u);
    const int novo = delivery->AbrePedidoCliente(maria);
    EXPECT_NE(novo, balcao);
    pdv::db::Query q(db, "select ID_CLIENTE, TELA, TIPO, SITUACAO from VENDAS_MASTER where CODIGO = :c");
    q.setParam("c", novo);
    q.open();
    EXPECT_EQ(q.asInt("ID_CLIENTE"), 50);
    EXPECT_EQ(q.text("TELA"), "DELIVERY");
    EXPECT_EQ(q.text("TIPO"), "D");
    q.close();
    // The same number again: the same order, no new sale.
    venda->carrega(0);
    EXPECT_EQ(delivery->AbrePedidoCliente(delivery->PesquisaFone("987654321")), novo);
    EXPECT_EQ(venda->codigo(), novo);
    // An unknown number matches nobody: no order.
    EXPECT_TRUE(delivery->PesquisaFone("911112222").empty());
    EXPECT_EQ(delivery->AbrePedidoCliente({}), 0);
}

// The search answers what a plain "contains" over the whole register
// answers: the first 50 by name, whether the digits are frequent (found
// among the first names) or rare (found through the number's suffixes),
// with formatted numbers and matches at any place.
TEST_F(DeliveryTest, PhoneSearchAnswersThePlainContainsSearch)
{
    // 2,100 customers: more than the names looked at first. Numbers in
    // several forms; "55555" only on 75 customers whose names come last.
    db.execute("execute block as declare i integer = 100; declare raro smallint; begin while (i < 2200) do begin "
               "raro = iif(mod(:i, 4) = 2 and :i >= 1900, 1, 0); "
               "insert into PESSOA (CODIGO, EMPRESA, RAZAO, FANTASIA, CELULAR1, CLI, ATIVO) values (:i, 1, 'C', "
               "iif(:raro = 1, 'ZZ ' || :i, iif(mod(:i, 7) = 0, null, 'CLIENTE ' || lpad(mod(:i * 37, 2100), 4, '0'))), "
               "decode(mod(:i, 4), 0, '(19) 9' || lpad(:i, 4, '0') || '-' || lpad(mod(:i * 13, 10000), 4, '0'), "
               "1, '9' || lpad(:i * 3, 8, '0'), 2, '5511' || iif(:raro = 1, '955555' || :i, '9' || lpad(:i, 8, '0')), "
               "null), 'S', 'S'); i = i + 1; end end");
    // The reference answer is computed with a plain query over the whole table, with the same
    // limit of 50. The CODIGO in the ordering decides between equal or missing names, and without
    // it the two lists could differ in order though both were right.
    const auto esperado = [&](const QString& digitos) {
        std::vector<int> r;
        pdv::db::Query q(db, "select first 50 CODIGO from PESSOA where position(cast(:f as varchar(20)) in CELULAR1) > 0 "
                             "order by FANTASIA, CODIGO");
        q.setParam("f", digitos);
        for (q.open(); !q.eof(); q.next()) r.push_back(q.asInt("CODIGO"));
        return r;
    };
    // The texts cover frequent digits, rare ones, texts with separators and ones that lie in the
    // middle of a number. The reference gets the cleaned digits, since a bracket or hyphen typed
    // by the user is not meant to be searched for.
    for (const char* typed : {"9", "19", "0", "9 0", "555", "55555", "9 5555-5", "-0001", "2198", "99999", "8765-4321", "(19)"}) {
        std::vector<int> achados;
        for (const ClienteFone& c : delivery->PesquisaFone(typed)) achados.push_back(c.codigo);
        EXPECT_EQ(achados, esperado(LimpaFone(typed))) << typed;
    }
    // The rare digits lie beyond the first names: the first 50 of them come
    // back, in name order.
    const auto raros = delivery->PesquisaFone("55555");
    // 75 customers have these digits: the codes 1902, 1906 and so on up to 2198. The limit of 50
    // has to cut the list after sorting, so the first one is the lowest, 1902.
    ASSERT_EQ(raros.size(), 50u);
    EXPECT_EQ(raros.front().fantasia, "ZZ 1902");
    // The rare numbers end in "955555" and the customer's code. "955555195" therefore fits the
    // codes from 1950 to 1959, of which 1950, 1954 and 1958 belong to the rare group.
    EXPECT_EQ(delivery->PesquisaFone("955555195").size(), 3u);
}

TEST_F(DeliveryTest, TheCourierOfTheOrder)
{
    db.execute("insert into ENTREGADOR (CODIGO, NOME) values (1, 'JOAO MOTO')");
    db.execute("insert into ENTREGADOR (CODIGO, NOME) values (2, 'JOSE BIKE')");
    db.execute("insert into ENTREGADOR (CODIGO, NOME) values (3, 'PEDRO')");
    // "JO" finds JOAO and JOSE but not PEDRO. An empty text lists all three couriers, unlike the
    // phone search, where it finds nobody.
    EXPECT_EQ(delivery->FiltraEntregadores("JO").size(), 2u);
    EXPECT_EQ(delivery->FiltraEntregadores("").size(), 3u);
    EXPECT_EQ(delivery->FiltraEntregadores("%").size(), 3u);  // a wildcard typed is no harm: parameters only
    const int v = delivery->AbrePedidoCliente(delivery->PesquisaFone("987654321"));
    delivery->GravaEntregador(v, 2);
    EXPECT_EQ(delivery->EntregadorDaVenda(v), 2);
}

// Sixteen terminals on one Firebird server open the same table at once;
// four of them enter items on it at once, and one moves the table while the
// other three go on entering.
TEST(RestauranteServidor, SixteenTerminalsOnOneTable)
{
    const QString server = qEnvironmentVariable("PDV_TEST_FB_SERVER");
    if (server.isEmpty()) PDV_SEM_SERVIDOR();
    // The variable holds the host and the port separated by a slash; the port is passed before the
    // host here. The process number in the file's name keeps two runs on the same server apart.
    pdv::db::ConnectionParams p{"SYSDBA", qEnvironmentVariable("PDV_TEST_FB_PASSWORD"), server.section('/', 1, 1),
                                server.section('/', 0, 0),
                                qEnvironmentVariable("PDV_TEST_FB_SERVER_DIR") +
                                    QString("/mesas-%1.fdb").arg(QCoreApplication::applicationPid())};
    QFile::remove(p.database);
    pdv::db::createDatabase(p.server + "/" + p.port + ":" + p.database, "SYSDBA", p.password, false);
    pdv::test::useTestInstallation();
    // The terminals log in with their own login and role.
    pdv::db::Connection admin;
    admin.setParams(p);
    admin.open();
    const pdv::test::LoginServidor login(admin, QStringLiteral("PDV_MESAS"));
    {
        pdv::db::Connection c;
        c.setParams(p);
        c.open();
        pdv::core::schema::aplicar(c);
        c.execute("insert into EMPRESA (CODIGO, RAZAO, FANTASIA) values (1, 'LOJA', 'LOJA')");
        c.execute("insert into PESSOA (CODIGO, EMPRESA, RAZAO, CLI, ATIVO) values (1, 1, 'CONSUMIDOR FINAL', 'S', 'S')");
        for (int m : {1, 2}) c.execute("insert into MESAS (CODIGO, DESCRICAO, SITUACAO) values (:c, 'MESA', 'L')", {{"c", m}});
        c.execute("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA, UNIDADE, PR_VENDA, PR_CUSTO, QTD_ATUAL, "
                  "QTD_FISCAL, ATIVO) values (10, 1, 'PRATO', '10', 'UN', 20, 1, 1000, 1000, 'S')");
    }
    // Sixteen terminals open the table, and the first four go on to enter five items each.
    // Terminal 0 later does the transfer, which leaves three entering during it.
    constexpr int kTerminais = 16, kGarcons = 4, kItens = 5;
    // The threads meet at this barrier three times: before opening the table, after opening it,
    // and before the transfer. Each of them has to pass all three points, also the ones with
    // nothing to do in a phase, or the rest would wait for ever.
    std::barrier juntos(kTerminais);
    std::mutex mx;
    QStringList falhas;
    // Sized beforehand so that each thread writes an element of its own. No lock is needed for
    // that, as long as the vector does not grow.
    std::vector<int> vendas(kTerminais);
    std::atomic<int> gravadosAntes{0}, gravadosDurante{0}, recusados{0};
    // A successful transfer returns an empty text. Starting with another value makes the test fail
    // also when the transfer was never reached.
    QString transferencia = "nao rodou";
    auto terminal = [&](int t) {
        try {
            // Each terminal has its own data object, connection and sale, as separate computers
            // would. The threads share just the counters and the texts that mx_ guards, so any
            // conflict between them takes place in the database.
            pdv::core::TDados d;
            d.Conexao.setParams(login.params());
            d.Conexao.open();
            d.idEmpresa = 1;
            d.idUsuario = 1;
            d.idCaixa = 2;
            d.Lote = 1;
            d.FTIpoPDV = "RESTAURANTE";
            ConfigVenda cfg;
            cfg.empresa = 1;
            cfg.clientePadrao = 1;
            cfg.vendedorPadrao = 1;
            pdv::backoffice::TDMEstoque est(d.Conexao);
            TVenda venda(d, cfg);
            TItensVenda itens(d, cfg, venda, est);
            TMesas mesas(d, cfg, venda);
            TBuscaProduto busca(d.Conexao, 1, false, false);
            const Produto prato = busca.BuscaProdutoCodigoBarras("10").front();
            juntos.arrive_and_wait();
            vendas[size_t(t)] = mesas.OcupaMesa(1).venda;
            juntos.arrive_and_wait();
            // Items and the transfer: the waiters of a busy table (four
            // terminals entering on the same sale row and stock row).
            if (t < kGarcons)
                for (int i = 0; i < kItens; ++i)
                    if (itens.InsereItem(prato, "10", {}, prato.prVenda, *Currency::parse("1"), 0, 1).gravado) ++gravadosAntes;
            // All twenty items of the first phase are settled when the threads pass here. The
            // transfer then surely has items to move, and the counts before and during it stay
            // apart.
            juntos.arrive_and_wait();
            if (t >= kGarcons) {
            } else if (t == 0) {
                const QString r = mesas.Transfere("1", "2");
                std::lock_guard l(mx);
                transferencia = r;
            } else {
                for (int i = 0; i < kItens; ++i) {
                    const ResultadoItem r = itens.InsereItem(prato, "10", {}, prato.prVenda, *Currency::parse("1"), 0, 1);
                    // There are three outcomes: stored, refused because the sale was closed
                    // meanwhile, or anything else. The first two are right whichever side wins the
                    // race, so they are counted; the third is an error and is kept with its
                    // message.
                    if (r.gravado) ++gravadosDurante;
                    else if (r.vendaFechada) ++recusados;
                    else {
                        std::lock_guard l(mx);
                        falhas << r.mensagem;
                    }
                }
            }
        } catch (const std::exception& e) {
            {
                // The inner block gives the lock back before the barrier is touched, so a thread
                // that stops does not keep the others from reporting theirs. Catching the
                // exception is necessary as such: one that leaves a thread's function ends the
                // whole program.
                std::lock_guard l(mx);
                falhas << QString::fromUtf8(e.what());
            }
            // The others do not wait for a terminal that stopped.
            juntos.arrive_and_drop();
        }
    };
    std::vector<std::thread> ts;
    for (int t = 0; t < kTerminais; ++t) ts.emplace_back(terminal, t);
    for (auto& th : ts) th.join();
    // A failure recorded by a terminal stops the test here, because the counts below mean nothing
    // when one of them did not finish. value(0) gives an empty text for an empty list.
    ASSERT_TRUE(falhas.isEmpty()) << falhas.value(0).toStdString();
    EXPECT_EQ(transferencia, "");
    pdv::db::Connection c;
    c.setParams(p);
    c.open();
    // One sale for the table, the one every terminal loaded.
    for (int v : vendas) EXPECT_EQ(v, vendas[0]);
    // The transferred sale keeps its table number after it is cancelled, so this still counts it.
    // A second sale opened by one of the sixteen at the same moment would make it 2.
    EXPECT_EQ(c.scalar("select count(*) from VENDAS_MASTER where FK_MESA = 1").toInt(), 1);
    // 4 x 5 = 20. Nothing may be refused in this phase, however hard the terminals compete for the
    // same sale and stock rows.
    EXPECT_EQ(gravadosAntes.load(), kGarcons * kItens);
    // Every item is in the destination's sale or was refused; none stayed in
    // the cancelled sale, and stock moved for exactly the items kept.
    EXPECT_EQ(gravadosDurante + recusados, (kGarcons - 1) * kItens);
    // The old sale ends cancelled and without rows. An item stored after the transfer had passed
    // would show up here, on a sale that nobody will ever close.
    EXPECT_EQ(c.scalar("select SITUACAO from VENDAS_MASTER where CODIGO = :v", {{"v", vendas[0]}}).toString(), "C");
    EXPECT_EQ(c.scalar("select count(*) from VENDAS_DETALHE where FKVENDA = :v", {{"v", vendas[0]}}).toInt(), 0);
    const int destino = c.scalar("select FK_VENDA from MESAS where CODIGO = 2").toInt();
    EXPECT_EQ(c.scalar("select count(*) from VENDAS_DETALHE where FKVENDA = :v", {{"v", destino}}).toInt(),
              gravadosAntes + gravadosDurante);
    // The header holds every item the terminals entered at once.
    EXPECT_EQ(pdv::db::toCurrency(c.scalar("select SUBTOTAL from VENDAS_MASTER where CODIGO = :v", {{"v", destino}}), 2),
              pdv::db::toCurrency(c.scalar("select sum(VALOR_ITEM) from VENDAS_DETALHE where FKVENDA = :v", {{"v", destino}}), 2));
    EXPECT_EQ(pdv::db::toCurrency(c.scalar("select TOTAL from VENDAS_MASTER where CODIGO = :v", {{"v", destino}}), 2),
              pdv::db::toCurrency(c.scalar("select sum(TOTAL) from VENDAS_DETALHE where FKVENDA = :v", {{"v", destino}}), 2));
    EXPECT_EQ(c.scalar("select SITUACAO from MESAS where CODIGO = 1").toString(), "L");
    // Starts from 1000 and loses one for each item stored before or during the transfer. The
    // refused ones must not appear in it, and neither may the moved ones count twice.
    EXPECT_EQ(pdv::db::toCurrency(c.scalar("select QTD_ATUAL from PRODUTO where CODIGO = 10"), 3),
              Currency(1000) - Currency(gravadosAntes + gravadosDurante));
    // The connection is closed first, so that the file is no longer in use by this test when it is
    // removed.
    c.close();
    QFile::remove(p.database);
}

}  // namespace
