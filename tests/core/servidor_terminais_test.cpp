// Several checkout terminals on one Firebird server at once (started by
// scripts/test.sh), logged in with the terminals' login and role: each
// sells the same products and writes the fiscal record of each sale at the
// same moment as the others. Nothing may be refused, no stock movement
// lost, no key or document number given twice.
#include "backoffice/uDMEstoque.h"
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
