// Several checkout terminals on one Firebird server at once (started by
// scripts/test.sh), logged in with the terminals' login and role: each
// sells the same products and writes the fiscal record of each sale at the
// same moment as the others. Nothing may be refused, no stock movement
// lost, no key or document number given twice.
#include "backoffice/uDMEstoque.h"
#include "closing/LinhasCartao.h"
#include "closing/uRegistroFiscal.h"
#include "core/Udados.h"
#include "core/schema/Schema.h"
#include "core/schema/TabelasImpressao.h"
#include "platform/db/FirebirdEngine.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "sale/BuscaProduto.h"
#include "sale/ConfigVenda.h"
#include "sale/ItensVenda.h"
#include "sale/Venda.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QFile>
#include <atomic>
#include <barrier>
#include <mutex>
#include <random>
#include <thread>

using namespace pdv;

namespace {

struct Servidor {
    QString host, port, password, file;
    pdv::db::ConnectionParams params() const { return {"SYSDBA", password, port, host, file}; }
};

// A new database on the server with the schema applied, or nothing when the
// server test is not configured.
std::optional<Servidor> novoBanco(const char* nome, bool estrutura = true)
{
    const QString server = qEnvironmentVariable("PDV_TEST_FB_SERVER");
    if (server.isEmpty()) return std::nullopt;
    const QString dir = qEnvironmentVariable("PDV_TEST_FB_SERVER_DIR");
    Servidor s{server.section('/', 0, 0), server.section('/', 1, 1), qEnvironmentVariable("PDV_TEST_FB_PASSWORD"),
               dir + QStringLiteral("/%1-%2.fdb").arg(QLatin1String(nome)).arg(QCoreApplication::applicationPid())};
    QFile::remove(s.file);
    // Without forced writes: the commits do not wait for the disk, which
    // keeps the terminals' transactions as short as a shop's server makes them.
    pdv::db::createDatabase(s.host + "/" + s.port + ":" + s.file, "SYSDBA", s.password, false);
    if (!estrutura) return s;
    pdv::db::Connection c;
    c.setParams(s.params());
    c.open();
    core::schema::aplicar(c);
    return s;
}

}  // namespace

TEST(FirebirdServer, TerminaisVendemOMesmoProdutoEGeramORegistroFiscalAoMesmoTempo)
{
    const auto srv = novoBanco("terminais");
    if (!srv) PDV_SEM_SERVIDOR();
    test::useTestInstallation();
    constexpr int kTerminais = 8, kVendas = 3, kItens = 12;
    const char* estoqueInicial = "10000";
    // The terminals log in as a shop's do: their own login, their role.
    pdv::db::Connection admin;
    admin.setParams(srv->params());
    admin.open();
    const test::LoginServidor login(admin, QStringLiteral("PDV_TERM"));
    const pdv::db::ConnectionParams doTerminal = login.params();
    {
        pdv::db::Connection c;
        c.setParams(srv->params());
        c.open();
        pdv::db::Transaction tx(c);
        c.execute("insert into EMPRESA (CODIGO, RAZAO, CRT, UF, CAIXA_RAPIDO) values (1, 'LOJA TESTE LTDA', 1, 'SP', 'S')");
        c.execute("insert into VENDAS_PARAMETROS (EMPRESA, AMBIENTE, TIPO_APLICATIVO, CLIENTE_PADRAO, VENDEDOR_PADRAO) "
                  "values (1, 1, 'N', 1, 1)");
        c.execute("insert into IBPT (CODIGO, NACIONALFEDERAL, IMPORTADOSFEDERAL, ESTADUAL, MUNICIPAL) "
                  "values ('19059090', '4.20', '6.10', '18.00', '0.50')");
        c.execute("insert into USUARIOS (CODIGO, LOGIN, ATIVO) values (1, 'CAIXA', 'S')");
        c.execute("insert into PESSOA (CODIGO, EMPRESA, RAZAO, CLI, ATIVO) values (1, 1, 'CONSUMIDOR FINAL', 'S', 'S')");
        // Product 1 every terminal sells (the stock row all of them move),
        // and one product of each terminal's own.
        for (int p = 1; p <= 1 + kTerminais; ++p)
            c.execute("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA, UNIDADE, NCM, CFOP, CSTICMS, CSOSN, "
                      "PR_VENDA, PR_CUSTO, QTD_ATUAL, QTD_FISCAL, ATIVO) values (:c, 1, :d, :b, 'UN', '19059090', "
                      "'5102', '000', '102', 2.50, 1, :q, :q, 'S')",
                      {{"c", p}, {"d", QString("PRODUTO %1").arg(p)}, {"b", QString("78900000000%1").arg(p, 2, 10, QChar('0'))},
                       {"q", estoqueInicial}});
        // All terminals of one series: their document numbers come from one range.
        for (int t = 1; t <= kTerminais; ++t) {
            c.execute("insert into VENDAS_TERMINAIS (NOME, EMPRESA, EH_CAIXA, PDV, SERIE, USAR_NUMERO_INICIAL) "
                      "values (:n, 1, 'S', 'S', '1', 'N')",
                      {{"n", QString("CX%1").arg(t)}});
            c.execute("insert into CONTAS (CODIGO, EMPRESA, DESCRICAO, TIPO, SITUACAO, ATIVO, ID_USUARIO, LOTE) "
                      "values (:c, 1, :d, 'S', 'A', 'S', 1, 1)",
                      {{"c", 10 + t}, {"d", QString("CAIXA %1").arg(t)}});
        }
        tx.commit();
    }

    std::mutex mx;
    QStringList recusas, falhas;
    std::atomic<int> vendidos{0};
    // Every terminal reaches each step together, as at a busy hour.
    std::barrier juntos(kTerminais);
    auto terminal = [&](int t) {
        try {
            core::TDados d;
            d.Conexao.setParams(doTerminal);
            d.Conexao.open();
            d.idEmpresa = 1;
            d.idUsuario = 1;
            d.idCaixa = 10 + t;
            d.Lote = 1;
            d.FTIpoPDV = "PDV";
            d.TerminalCaixa = true;
            d.nometerminal = QString("CX%1").arg(t);
            const sale::ConfigVenda cfg = sale::ConfigVenda::ler(d.Conexao, 1, d.nometerminal);
            backoffice::TDMEstoque estoque(d.Conexao);
            sale::TVenda venda(d, cfg);
            sale::TItensVenda itens(d, cfg, venda, estoque);
            sale::TBuscaProduto busca(d.Conexao, 1, false, false);
            // 40 to 80 ms between scans: far faster than a cashier, so the
            // stock row of product 1 is changed by several terminals at once.
            std::minstd_rand aleatorio{unsigned(t)};
            std::uniform_int_distribution<int> pausa(40, 80);
            for (int v = 0; v < kVendas; ++v) {
                juntos.arrive_and_wait();
                if (v == 0) venda.VendaExiste();
                for (int i = 0; i < kItens; ++i) {
                    const int produto = i % 3 == 0 ? 1 : 1 + t;
                    const QString codigo = QString("78900000000%1").arg(produto, 2, 10, QChar('0'));
                    const auto achados = busca.BuscaProdutoCodigoBarras(codigo);
                    if (achados.empty()) throw std::runtime_error("produto não encontrado");
                    const sale::ResultadoItem r =
                        itens.InsereItem(achados.front(), codigo, {}, *Currency::parse("2.50"), Currency(1));
                    std::this_thread::sleep_for(std::chrono::milliseconds(pausa(aleatorio)));
                    if (r.gravado) {
                        ++vendidos;
                    } else {
                        std::lock_guard l(mx);
                        recusas << r.mensagem;
                    }
                }
                d.Conexao.execute("update VENDAS_MASTER set SITUACAO = 'F' where CODIGO = :c", {{"c", venda.codigo()}});
                juntos.arrive_and_wait();
                try {
                    closing::GeraRegistroFiscal(d, venda.codigo());
                } catch (const std::exception& e) {
                    std::lock_guard l(mx);
                    falhas << QString::fromUtf8(e.what());
                }
                venda.IniciaNovaVenda();
            }
        } catch (const std::exception& e) {
            std::lock_guard l(mx);
            falhas << QString("terminal %1: %2").arg(t).arg(e.what());
            juntos.arrive_and_drop();
        }
    };
    std::vector<std::thread> ts;
    for (int t = 1; t <= kTerminais; ++t) ts.emplace_back(terminal, t);
    for (auto& th : ts) th.join();

    EXPECT_TRUE(recusas.isEmpty()) << recusas.size() << " itens recusados: " << recusas.value(0).toStdString();
    EXPECT_TRUE(falhas.isEmpty()) << falhas.size() << " falhas: " << falhas.value(0).toStdString();
    pdv::db::Connection c;
    c.setParams(srv->params());
    c.open();
    const int total = kTerminais * kVendas * kItens;
    EXPECT_EQ(vendidos.load(), total);
    EXPECT_EQ(c.scalar("select count(distinct CODIGO) from VENDAS_DETALHE").toInt(), total);
    EXPECT_EQ(c.scalar("select count(distinct CODIGO) from NFCE_DETALHE").toInt(), total);
    EXPECT_EQ(c.scalar("select count(*) from NFCE_DETALHE").toInt(), total);
    EXPECT_EQ(c.scalar("select count(distinct NUMERO) from NFCE_MASTER").toInt(), kTerminais * kVendas);
    // Every sale moved the stock: no movement lost to a concurrent one.
    EXPECT_EQ(pdv::db::toCurrency(c.scalar("select sum(QTD_ATUAL) from PRODUTO")),
              *Currency::parse(estoqueInicial) * Currency(1 + kTerminais) - Currency(total));
}

// Sixteen terminals of a newer program started at the same moment on a
// database whose structure is behind: the structure step of the start-up
// (the main data module's, then the receipt printer's columns of the
// terminal row) runs once, and every terminal goes on to the sale screen.
TEST(FirebirdServer, DezesseisTerminaisAtualizamAEstruturaUmaVezEPartemTodos)
{
    struct Caso {
        const char* nome;
        bool estrutura;  // false: a new, empty database
    };
    for (const Caso& caso : {Caso{"partida-sem-impressora", true}, Caso{"partida-banco-novo", false}}) {
        SCOPED_TRACE(caso.nome);
        const auto srv = novoBanco(caso.nome, caso.estrutura);
        if (!srv) PDV_SEM_SERVIDOR();
        constexpr int kTerminais = 16;
        std::mutex mx;
        QStringList falhas;
        std::atomic<int> prontos{0};
        std::barrier juntos(kTerminais);
        auto terminal = [&](int t) {
            try {
                core::TDados d;
                d.Conexao.setParams(srv->params());
                // As the start-up opens it: the structure before the rest.
                d.Conexao.afterConnect = nullptr;
                juntos.arrive_and_wait();
                d.Conexao.open();
                core::schema::aplicar(d.Conexao);
                core::schema::ensureColunasImpressora(d.Conexao);
                // What the sale screen reads first of its terminal.
                d.Conexao.scalar("select count(*) from VENDAS_TERMINAIS where NOME = :n", {{"n", QString("CX%1").arg(t)}});
                ++prontos;
            } catch (const std::exception& e) {
                std::lock_guard lk(mx);
                falhas << QString("CX%1: %2").arg(t).arg(QString::fromUtf8(e.what()));
            }
        };
        std::vector<std::thread> ts;
        for (int t = 1; t <= kTerminais; ++t) ts.emplace_back(terminal, t);
        for (auto& th : ts) th.join();
        EXPECT_EQ(prontos.load(), kTerminais) << falhas.join('\n').toStdString();

        pdv::db::Connection c;
        c.setParams(srv->params());
        c.open();
        EXPECT_EQ(core::schema::databaseVersion(c), core::schema::programVersion());
        // The printer's columns, and nothing left for the next terminal.
        EXPECT_GT(c.scalar("select count(*) from rdb$relation_fields where rdb$relation_name = 'VENDAS_TERMINAIS' "
                           "and trim(rdb$field_name) = 'L1'")
                      .toInt(),
                  0);
        EXPECT_NO_THROW(core::schema::ensureColunasImpressora(c));
        c.close();
        QFile::remove(srv->file);
    }
}

// A database whose structure is behind, met by a login that may not take
// the structure's lock: a terminal's own is told to run pdv-banco with the
// database's address; any other failure to take the lock stops the step
// (an upgrade without the lock would not wait for another one). Neither
// changes the structure.
TEST(FirebirdServer, ATravaDaEstruturaSoDispensaQuemNaoPodeMudarEla)
{
    const auto srv = novoBanco("trava");
    if (!srv) PDV_SEM_SERVIDOR();
    pdv::db::Connection admin;
    admin.setParams(srv->params());
    admin.open();
    const test::LoginServidor caixa(admin, QStringLiteral("PDV_TRAVA"));
    const auto atrasa = [&] {
        admin.execute("delete from VERSAO_ESQUEMA");
        admin.execute("insert into VERSAO_ESQUEMA (VERSAO) values (27)");
    };
    const struct Caso {
        const char* nome;
        bool terminal;
        std::vector<const char*> preparo;  // run by the administrator before
        const char* mensagem;
    } casos[] = {
        {"a lock table the step cannot update", false,
         {"drop table TRAVA_ESTRUTURA", "create table TRAVA_ESTRUTURA (ID integer not null primary key)",
          "insert into TRAVA_ESTRUTURA (ID) values (1)"},
         "Falha ao travar a estrutura do banco para atualizá-la"},
        {"the terminal's login", true, {}, "No servidor, atualize-o como administrador com: pdv-banco "},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        atrasa();
        if (!c.preparo.empty()) {
            // An attachment that used the lock's table holds it in use.
            admin.close();
            pdv::db::Connection outra;
            outra.setParams(srv->params());
            outra.open();
            for (const char* sql : c.preparo) outra.execute(sql);
            outra.close();
            admin.open();
        }
        pdv::db::Connection db;
        db.setParams(c.terminal ? caixa.params() : srv->params());
        db.open();
        try {
            core::schema::aplicar(db);
            ADD_FAILURE() << "applied";
        } catch (const std::exception& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.mensagem))) << e.what();
            if (c.terminal)
                EXPECT_TRUE(QString::fromUtf8(e.what()).contains(srv->host + '/' + srv->port + ':' + srv->file)) << e.what();
        }
        db.close();
        EXPECT_EQ(core::schema::databaseVersion(admin), 27);
    }
    admin.close();
    QFile::remove(srv->file);
}

// What a terminal's own login (tied to its terminal row as pdv-banco ties
// it) may no longer do to a finished sale, its fiscal record, its payments,
// the PIX charges, another terminal's rows and the secrets, each statement
// refused; and the same login's day at the till beside it, not refused.
// The database is brought up from an older version first, as pdv-banco
// with the address alone does.
TEST(FirebirdServer, OTerminalNaoReescreveAVendaFinalizadaNemOsDadosDeOutroTerminal)
{
    const auto srv = novoBanco("congelada");
    if (!srv) PDV_SEM_SERVIDOR();
    pdv::db::Connection admin;
    admin.setParams(srv->params());
    admin.open();
    {
        // As a database of the previous version: the rules it did not have
        // are missing; the upgrade brings them.
        pdv::db::Transaction tx(admin);
        admin.execute("delete from VERSAO_ESQUEMA where VERSAO >= 30");
        tx.commit();
        pdv::db::Transaction td(admin);
        for (const char* g : {"TP_VENDAS_DETALHE_FINALIZADA", "TP_CONTAS_MOVIMENTO_FINALIZADA", "TP_PIX_COBRANCA_PROPRIA"})
            admin.execute(QString("DROP TRIGGER %1").arg(g));
        td.commit();
    }
    core::schema::ensureColunasImpressora(admin);
    EXPECT_EQ(core::schema::databaseVersion(admin), core::schema::programVersion());
    const test::LoginServidor caixa(admin, QStringLiteral("PDV_CX1")), livre(admin, QStringLiteral("PDV_LIVRE"));
    const char* kChave = "35260100000000000000650010000000011000000011";
    {
        pdv::db::Transaction tx(admin);
        admin.execute("insert into EMPRESA (CODIGO, RAZAO) values (1, 'LOJA')");
        admin.execute("insert into CONFIG (CODIGO, EMPRESA, SENHA_APP) values (1, 'LOJA', 'SEGREDO-APP')");
        admin.execute("insert into BOLETO_PARAMETROS (CODIGO, FK_EMPRESA, WEBSERVICE_CLIENT_ID, WEBSERVICE_CLIENT_SECRET) "
                      "values (1, 1, 'ID', 'SEGREDO-BOLETO')");
        admin.execute("insert into PRODUTO (CODIGO, DESCRICAO, PR_VENDA) values (1, 'ARROZ', 25.90)");
        for (const char* t : {"CX1", "CX2", "CX3"})
            admin.execute("insert into VENDAS_TERMINAIS (NOME, EMPRESA, SERIE) values (:n, 1, '1')", {{"n", t}});
        // Sales: 100 finished (card and PIX), 101 cancelled, 102 open,
        // 103 open and being closed at CX2, 104 open for F6.
        for (auto [v, s] : {std::pair{100, "F"}, {101, "C"}, {102, "X"}, {103, "X"}, {104, "X"}})
            admin.execute("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, SITUACAO, LOTE, TOTAL, FK_CAIXA, FK_USUARIO) "
                          "values (:v, 1, :s, 7, 25.90, 2, 1)",
                          {{"v", v}, {"s", QString::fromLatin1(s)}});
        admin.execute("update VENDAS_MASTER set FECHAMENTO_TERMINAL = 'CX2' where CODIGO = 103");
        for (int v : {100, 102, 104})
            admin.execute("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, TOTAL) "
                          "values (:c, :v, 1, 1, 1, 25.90, 25.90)",
                          {{"c", v}, {"v", v}});
        admin.execute("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, NSU, CODIGOAUTORIZACAO, "
                      "BANDEIRA, REDE, PARCELAS, FEZ_TEF) values (100, 100, 3, 'C', 25.90, '123456', 'AUT1', 'VISA', "
                      "'REDE', 2, 'S')");
        admin.execute("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, FEZ_TEF) "
                      "values (102, 102, 3, 'C', 25.90, 'N')");
        admin.execute("insert into CONTAS_MOVIMENTO (CODIGO, FKVENDA, LOTE, ID_USUARIO, ENTRADA, SAIDA) "
                      "values (100, 100, 7, 1, 25.90, 0)");
        admin.execute("insert into CONTAS_MOVIMENTO (CODIGO, FKVENDA, LOTE, ID_USUARIO, ENTRADA, SAIDA) "
                      "values (104, 104, 7, 1, 25.90, 0)");
        admin.execute("insert into NFCE_MASTER (CODIGO, FK_VENDA, FKEMPRESA, NUMERO, SERIE, MODELO, SITUACAO, CHAVE, "
                      "PROTOCOLO, XML, TOTAL, FLAG) values (100, 100, 1, 1, '1', '65', 'T', :k, '135260000000001', "
                      "'<nfeProc/>', 25.90, 'N')",
                      {{"k", kChave}});
        admin.execute("insert into NFCE_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, TOTAL) "
                      "values (100, 100, 1, 1, 1, 25.90)");
        admin.execute("insert into PIX_COBRANCA (CODIGO, FK_VENDA, CAMINHO, TXID, VALOR, SITUACAO, TERMINAL) "
                      "values (1, 100, 0, 'TXPAGO', 25.90, 'R', 'CX1')");
        admin.execute("insert into PIX (CODIGO, FK_VENDA, ID_PIX, VALOR) values (1, 100, 'TXPAGO', 25.90)");
        admin.execute("insert into PIX_COBRANCA (CODIGO, FK_VENDA, CAMINHO, TXID, VALOR, SITUACAO, TERMINAL) "
                      "values (2, 102, 0, 'TXOUTRO', 5, 'P', 'CX2')");
        tx.commit();
    }
    core::schema::vincularLoginTerminal(admin, caixa.nome, QStringLiteral("CX1"));
    core::schema::vincularLoginTerminal(admin, QStringLiteral("OUTRO_TERMINAL"), QStringLiteral("CX2"));

    pdv::db::Connection db;
    db.setParams(caixa.params());
    db.open();
    ASSERT_TRUE(core::schema::papelTerminal(db));
    struct Caso {
        const char* sql;
    };
    const Caso recusados[] = {
        // The finished sale's items.
        {"delete from VENDAS_DETALHE where FKVENDA = 100"},
        {"insert into VENDAS_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, QTD, TOTAL) values (0, 100, 1, 1, 1)"},
        {"update VENDAS_DETALHE set QTD = 0, TOTAL = 0 where FKVENDA = 100"},
        {"update VENDAS_DETALHE set FKVENDA = 100 where FKVENDA = 102"},
        // Its posting, and the till period's cash with it.
        {"update CONTAS_MOVIMENTO set LOTE = LOTE + 1 where FKVENDA = 100"},
        {"update CONTAS_MOVIMENTO set ENTRADA = 0 where FKVENDA = 100"},
        {"update CONTAS_MOVIMENTO set FKVENDA = 102 where FKVENDA = 100"},
        {"delete from CONTAS_MOVIMENTO where FKVENDA = 100"},
        {"insert into CONTAS_MOVIMENTO (CODIGO, FKVENDA, LOTE, ID_USUARIO, ENTRADA) values (0, 100, 7, 1, 25.90)"},
        // A cancellation of the finished sale, and the cancelled sale's deletion.
        {"update VENDAS_MASTER set SITUACAO = 'C' where CODIGO = 100"},
        {"delete from VENDAS_MASTER where CODIGO = 101"},
        {"update VENDAS_MASTER set SITUACAO = 'X' where CODIGO = 101"},
        // The issued NFC-e: state, XML, protocol, total, items.
        {"update NFCE_MASTER set SITUACAO = 'O' where CODIGO = 100"},
        {"update NFCE_MASTER set SITUACAO = 'X' where CODIGO = 100"},
        {"update NFCE_MASTER set XML = '<outro/>' where CODIGO = 100"},
        {"update NFCE_MASTER set PROTOCOLO = '999' where CODIGO = 100"},
        {"update NFCE_MASTER set TOTAL = 0.01 where CODIGO = 100"},
        {"update NFCE_DETALHE set QTD = 9 where FKVENDA = 100"},
        {"insert into NFCE_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, QTD, TOTAL) values (0, 100, 1, 1, 1)"},
        {"delete from NFCE_DETALHE where FKVENDA = 100"},
        // A number far ahead of the series stops every till's numbering.
        {"insert into NFCE_MASTER (CODIGO, FK_VENDA, FKEMPRESA, NUMERO, SERIE, SITUACAO) "
         "values (0, 102, 1, 2147483647, '1', 'O')"},
        {"insert into NFCE_MASTER (CODIGO, FK_VENDA, FKEMPRESA, NUMERO, SERIE, SITUACAO) values (0, 102, 1, 500, '1', 'O')"},
        // The finished card line's columns, read back at the settlement after a stop.
        {"update VENDAS_FPG set NSU = null where CODIGO = 100"},
        {"update VENDAS_FPG set CODIGOAUTORIZACAO = 'OUTRA' where CODIGO = 100"},
        {"update VENDAS_FPG set BANDEIRA = null where CODIGO = 100"},
        {"update VENDAS_FPG set REDE = 'OUTRA' where CODIGO = 100"},
        {"update VENDAS_FPG set PARCELAS = 1 where CODIGO = 100"},
        {"update VENDAS_FPG set FEZ_TEF = 'N' where CODIGO = 100"},
        // Another terminal's rows: its switches, its PIX charge, the sale it is closing.
        {"update VENDAS_TERMINAIS set USAR_NUMERO_INICIAL = 'S' where NOME = 'CX2'"},
        {"update VENDAS_TERMINAIS set IP = '10.0.0.9' where NOME = 'CX3'"},
        {"update PIX_COBRANCA set SITUACAO = 'X' where CODIGO = 2"},
        {"delete from PIX_COBRANCA where CODIGO = 2"},
        {"insert into PIX_COBRANCA (CODIGO, FK_VENDA, CAMINHO, TXID, VALOR, SITUACAO, TERMINAL) "
         "values (2000000005, 102, 0, 'TXCX2', 5, 'A', 'CX2')"},
        {"update VENDAS_MASTER set DESCONTO = 25 where CODIGO = 103"},
        {"update VENDAS_MASTER set FECHAMENTO_TERMINAL = 'CX2' where CODIGO = 102"},
        // A PIX recorded without the bank: no charge, another sale's txid,
        // a charge planted with it, a charge received without its PIX.
        {"insert into PIX (CODIGO, FK_VENDA, ID_PIX, VALOR) values (0, 102, 'FALSO', 25.90)"},
        {"insert into PIX (CODIGO, FK_VENDA, ID_PIX, VALOR) values (0, 102, 'TXPAGO', 25.90)"},
        {"insert into PIX_COBRANCA (CODIGO, FK_VENDA, CAMINHO, TXID, VALOR, SITUACAO, TERMINAL) "
         "values (2000000001, 102, 0, 'TXPAGO', 25.90, 'A', 'CX1')"},
        {"insert into PIX_COBRANCA (CODIGO, FK_VENDA, CAMINHO, TXID, VALOR, SITUACAO, TERMINAL) "
         "values (2000000002, 102, 0, 'TXNOVO2', 25.90, 'R', 'CX1')"},
        {"update PIX_COBRANCA set SITUACAO = 'P' where CODIGO = 1"},
        {"update PIX_COBRANCA set FK_VENDA = 102 where CODIGO = 1"},
        // The secrets a till never reads.
        {"select SENHA_APP from CONFIG"},
        {"select * from CONFIG"},
        {"select SENHA_APP from VW_CONFIG"},
        {"select WEBSERVICE_CLIENT_SECRET from BOLETO_PARAMETROS"},
        {"select * from BOLETO_PARAMETROS"},
        {"select WEBSERVICE_CLIENT_SECRET from VW_BOLETO_PARAMETROS"},
    };
    for (const Caso& c : recusados) {
        SCOPED_TRACE(c.sql);
        pdv::db::Transaction tx(db);
        EXPECT_THROW({ pdv::db::Cursor q(db, QString::fromLatin1(c.sql)); }, pdv::db::DbError);
    }

    // The same login's legitimate work, none refused.
    const auto faz = [&](const char* sql, const QVariantMap& p = {}) {
        SCOPED_TRACE(sql);
        pdv::db::Transaction tx(db);
        EXPECT_NO_THROW(db.execute(QString::fromLatin1(sql), p));
        tx.commit();
    };
    // Its own switches, the open sale's items and payments.
    faz("update VENDAS_TERMINAIS set USAR_NUMERO_INICIAL = 'N', IP = '10.0.0.1' where NOME = 'CX1'");
    faz("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, TOTAL) values (0, 102, 2, 1, 1, 1, 1)");
    faz("update VENDAS_DETALHE set QTD = 2, TOTAL = 2 where FKVENDA = 102 and ITEM = 2");
    faz("delete from VENDAS_DETALHE where FKVENDA = 102 and ITEM = 2");
    faz("update VENDAS_FPG set VALOR = 25.90 where CODIGO = 102");
    // The card approval on the open sale's line, and its undo.
    {
        pdv::db::Transaction tx(db);
        EXPECT_NO_THROW(closing::GravaAprovacaoCartao(db, {102, "654321", "1", "REDE", "", "AUT2"}));
        EXPECT_NO_THROW(closing::LimpaCartoesDesfeitos(db, 102, {QStringLiteral("654321")}));
        EXPECT_NO_THROW(closing::GravaAprovacaoCartao(db, {102, "654322", "1", "REDE", "", "AUT3"}));
        tx.commit();
    }
    // A finished line's status and a card column never written.
    faz("update VENDAS_FPG set TEF_STATUS = 'CONFIRMADA', DT_TEF_AUTORIZADO = current_timestamp where CODIGO = 100");
    faz("update VENDAS_FPG set DONOCARTAO = 'CLIENTE' where CODIGO = 100");
    // The reversal of an earlier closing attempt and F6 of an open sale.
    faz("delete from CONTAS_MOVIMENTO where FKVENDA = 104");
    faz("delete from VENDAS_DETALHE where FKVENDA = 104");
    faz("update VENDAS_MASTER set SITUACAO = 'C', DESCONTO = 0, SUBTOTAL = 0 where CODIGO = 104");
    // The fiscal cancellation event of the authorised NFC-e.
    faz("update NFCE_MASTER set CHAVE = :k, PROTOCOLO = '135260000000099', XML = '<nfeProc/>', SITUACAO = 'C', "
        "FLAG = 'N' where CODIGO = 100",
        {{"k", kChave}});
    // A charge of its own received with the bank's PIX.
    faz("insert into PIX_COBRANCA (CODIGO, FK_VENDA, CAMINHO, TXID, VALOR, SITUACAO, TERMINAL) "
        "values (2000000003, 102, 0, '', 5, 'A', 'CX1')");
    faz("update PIX_COBRANCA set SITUACAO = 'P', TXID = 'TXNOVO', PAYLOAD = 'QR' where CODIGO = 2000000003");
    faz("insert into PIX (CODIGO, FK_VENDA, ID_PIX, VALOR) values (0, 102, 'TXNOVO', 5)");
    faz("update PIX_COBRANCA set SITUACAO = 'R' where CODIGO = 2000000003");
    // The sale's fiscal record takes the next number, its key from the
    // statement whatever it gives; the closing finishes the sale and posts it.
    faz("insert into NFCE_MASTER (CODIGO, FK_VENDA, FKEMPRESA, NUMERO, SERIE, MODELO, SITUACAO) "
        "values (2147483647, 102, 1, 2, '1', '65', 'O')");
    EXPECT_LT(db.scalar("select CODIGO from NFCE_MASTER where FK_VENDA = 102").toLongLong(), 2147483647LL);
    faz("update VENDAS_MASTER set SITUACAO = 'F', TIPO = 'V' where CODIGO = 102");
    faz("insert into CONTAS_MOVIMENTO (CODIGO, FKVENDA, LOTE, ID_USUARIO, ENTRADA, SAIDA) values (0, 102, 7, 1, 25.90, 0)");
    // What the till reads of the settings: the views, without the secrets.
    EXPECT_EQ(core::schema::tabelaDeLeitura(db, "CONFIG"), QStringLiteral("VW_CONFIG"));
    EXPECT_EQ(db.scalar(QString("select EMPRESA from %1").arg(core::schema::tabelaDeLeitura(db, "CONFIG"))).toString(),
              "LOJA");
    EXPECT_EQ(db.scalar(QString("select WEBSERVICE_CLIENT_ID from %1")
                            .arg(core::schema::tabelaDeLeitura(db, "BOLETO_PARAMETROS")))
                  .toString(),
              "ID");
    EXPECT_EQ(core::schema::tabelaDeLeitura(admin, "CONFIG"), QStringLiteral("CONFIG"));

    // A login tied to no row works as before on rows tied to none.
    pdv::db::Connection outro;
    outro.setParams(livre.params());
    outro.open();
    {
        pdv::db::Transaction tx(outro);
        EXPECT_NO_THROW(outro.execute("update VENDAS_TERMINAIS set IP = '10.0.0.3' where NOME = 'CX3'"));
        tx.commit();
    }
    {
        pdv::db::Transaction tx(outro);
        EXPECT_THROW(outro.execute("update VENDAS_TERMINAIS set IP = '10.0.0.3' where NOME = 'CX1'"), pdv::db::DbError);
    }
    outro.close();
    db.close();
    // Nothing of the finished sale moved.
    EXPECT_EQ(admin.scalar("select count(*) from VENDAS_DETALHE where FKVENDA = 100").toInt(), 1);
    EXPECT_EQ(admin.scalar("select LOTE from CONTAS_MOVIMENTO where FKVENDA = 100").toInt(), 7);
    EXPECT_EQ(admin.scalar("select NSU from VENDAS_FPG where CODIGO = 100").toString(), "123456");
    EXPECT_EQ(admin.scalar("select SITUACAO from VENDAS_MASTER where CODIGO = 101").toString(), "C");
    admin.close();
    QFile::remove(srv->file);
}
