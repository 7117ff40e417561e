// A till's day on the run's Firebird server under the terminals' own logins
// (role PDV_TERMINAL, or PDV_CADASTRO for a terminal the shop lets keep the
// product register): the finishing of an authorised document, what the
// database refuses and how the operator is told, the product register with
// and without the right, and two terminals selling at once as two users and
// as the same user.
#include "backoffice/uCadProduto.h"
#include "backoffice/uDMEstoque.h"
#include "closing/Fechamento.h"
#include "core/Udados.h"
#include "core/schema/Schema.h"
#include "pedidos/Importacao.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/host/Host.h"
#include "platform/ui/ModalTesting.h"
#include "sale/BuscaProduto.h"
#include "sale/ConfigVenda.h"
#include "sale/ItensVenda.h"
#include "sale/Venda.h"
#include "support/TestDb.h"

#include <QDir>
#include <QPushButton>
#include <barrier>
#include <mutex>
#include <thread>

using namespace pdv;

namespace {

// A shop on a new server database: company 1, users 1 and 2, each with an
// open till (11, 12), terminals CX1 and CX2, two products, cash and card.
class DiaNoServidor : public ::testing::Test {
protected:
    void SetUp() override
    {
        srv = test::servidorTeste();
        if (!srv) PDV_SEM_SERVIDOR();
        test::useTestInstallation();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        admin.setParams(srv->novoBanco(QStringLiteral("dia-%1").arg(QString::fromLatin1(info->name()).left(40))));
        admin.open();
        for (const char* s :
             {"insert into EMPRESA (CODIGO, RAZAO, CRT, UF, ID_CAIXA_GERAL) values (1, 'LOJA TESTE LTDA', 1, 'SP', 1)",
              "insert into VENDAS_PARAMETROS (EMPRESA, AMBIENTE, TIPO_APLICATIVO, CLIENTE_PADRAO, VENDEDOR_PADRAO) "
              "values (1, 1, 'N', 1, 1)",
              "insert into USUARIOS (CODIGO, LOGIN, ATIVO) values (1, 'CAIXA1', 'S')",
              "insert into USUARIOS (CODIGO, LOGIN, ATIVO) values (2, 'CAIXA2', 'S')",
              "insert into PESSOA (CODIGO, EMPRESA, RAZAO, CLI, ATIVO) values (1, 1, 'CONSUMIDOR FINAL', 'S', 'S')",
              "insert into GRUPO (CODIGO, EMPRESA, DESCRICAO, ATIVO, BAL_CHECK) values (1, 1, 'GERAL', 'S', 'N')",
              "insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO) values (1, 'DINHEIRO', 'D', 'S')",
              "insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO) values (2, 'CARTAO', 'C', 'S')",
              "insert into CONTAS (CODIGO, EMPRESA, DESCRICAO, TIPO, SITUACAO, ATIVO, ID_USUARIO, LOTE) "
              "values (11, 1, 'CAIXA 1', 'S', 'A', 'S', 1, 1)",
              "insert into CONTAS (CODIGO, EMPRESA, DESCRICAO, TIPO, SITUACAO, ATIVO, ID_USUARIO, LOTE) "
              "values (12, 1, 'CAIXA 2', 'S', 'A', 'S', 2, 2)"})
            admin.execute(QString::fromUtf8(s));
        for (int p = 1; p <= 2; ++p)
            admin.execute("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA, UNIDADE, GRUPO, NCM, CFOP, CSTICMS, "
                          "CSOSN, PR_VENDA, PR_CUSTO, QTD_ATUAL, QTD_FISCAL, ATIVO) values (:c, 1, :d, :b, 'UN', 1, "
                          "'19059090', '5102', '000', '102', 2.50, 1, 1000, 1000, 'S')",
                          {{"c", p}, {"d", QString("PRODUTO %1").arg(p)}, {"b", QString("789000000000%1").arg(p)}});
        for (const char* t : {"CX1", "CX2"})
            admin.execute("insert into VENDAS_TERMINAIS (NOME, EMPRESA, EH_CAIXA, PDV, SERIE, USAR_NUMERO_INICIAL) "
                          "values (:n, 1, 'S', 'S', '1', 'N')",
                          {{"n", QString::fromLatin1(t)}});
    }
    void TearDown() override
    {
        const QString arquivo = admin.params().database;
        admin.close();
        if (!arquivo.isEmpty()) QFile::remove(arquivo);
    }

    // A terminal started as a shop's is: its Banco.ini with its login; the
    // data module chooses the role.
    std::unique_ptr<core::TDados> terminal(const test::LoginServidor& login, const QString& nome, int usuario = 1)
    {
        const pdv::db::ConnectionParams p = login.params();
        const QString pasta = test::scratchDir() + u'/' + login.nome + u'-' + nome;
        const QString ini = test::writeBancoIni(pasta, p.database, p.server, p.port, p.user, p.password);
        ui::ScriptedModal sem;
        if (!pdv::host::isConnectedToInternet()) sem.expectMessage(QStringLiteral("Internet"));
        auto d = std::make_unique<core::TDados>();
        d->pedirTermino = [] { ADD_FAILURE() << "the data module asked to terminate"; };
        d->DataModuleCreate(ini);
        d->nometerminal = nome;
        d->idEmpresa = 1;
        d->idUsuario = usuario;
        d->idCaixa = 10 + usuario;
        d->Lote = usuario;
        d->FTIpoPDV = QStringLiteral("PDV");
        d->TerminalCaixa = true;
        return d;
    }

    int vendaAberta(int caixa, const QString& terminal = {})
    {
        return admin.scalar("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, FK_USUARIO, ID_CLIENTE, FK_CAIXA, LOTE, TELA, "
                            "SITUACAO, SUBTOTAL, DESCONTO, ACRESCIMO, TOTAL, TROCO, DINHEIRO, DATA_EMISSAO, TERMINAL_VENDA) "
                            "values (gen_id(GEN_VENDAS_MASTER_ID, 1), 1, 1, 1, :cx, 1, 'PDV', 'X', 5, 0, 0, 5, 0, 0, "
                            "CURRENT_DATE, :t) returning CODIGO",
                            {{"cx", caixa}, {"t", terminal.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : terminal}})
            .toInt();
    }
    int conta(const QString& sql, const QVariantMap& p = {}) { return admin.scalar(sql, p).toInt(); }

    std::optional<test::ServidorTeste> srv;
    pdv::db::Connection admin;
};

// The finishing of a document the authority authorised, in the issue's
// transaction, under both checkout roles: the sale with an empty payment
// line (the card form left at zero) is finished, the empty line goes, the
// paid one stays. The finished sale's lines are the database's to keep:
// deleting one afterwards is refused, in Portuguese, and nothing changes.
TEST_F(DiaNoServidor, DocumentoAutorizadoFinalizaAVendaComLinhaVaziaSobOLoginDoTerminal)
{
    for (const bool cadastro : {false, true}) {
        SCOPED_TRACE(cadastro ? "PDV_CADASTRO" : "PDV_TERMINAL");
        const test::LoginServidor login(admin, cadastro ? QStringLiteral("CAD") : QStringLiteral("TERM"));
        if (cadastro) core::schema::liberarCadastro(admin, login.nome);
        auto d = terminal(login, QStringLiteral("CX1"));
        ASSERT_TRUE(core::schema::papelTerminal(d->Conexao));
        EXPECT_EQ(core::schema::cadastroSomenteLeitura(d->Conexao), !cadastro);
        const int venda = vendaAberta(11, QStringLiteral("CX1"));
        admin.execute("insert into VENDAS_FPG (VENDAS_MASTER, ID_FORMA, TIPO, VALOR, TROCO) values (:v, 1, 'D', 5, 0)",
                      {{"v", venda}});
        admin.execute("insert into VENDAS_FPG (VENDAS_MASTER, ID_FORMA, TIPO, VALOR, TROCO) values (:v, 2, 'C', 0, 0)",
                      {{"v", venda}});
        {
            pdv::db::Transaction tx(d->Conexao);
            closing::TFechamento::FinalizaVendaEmitida(*d, venda);
            tx.commit();
        }
        EXPECT_EQ(admin.scalar("select SITUACAO from VENDAS_MASTER where CODIGO = :v", {{"v", venda}}).toString(), "F");
        EXPECT_EQ(conta("select count(*) from VENDAS_FPG where VENDAS_MASTER = :v and VALOR = 0", {{"v", venda}}), 0);
        EXPECT_EQ(conta("select count(*) from VENDAS_FPG where VENDAS_MASTER = :v and VALOR = 5", {{"v", venda}}), 1);
        try {
            d->Conexao.execute("delete from VENDAS_FPG where VENDAS_MASTER = :v", {{"v", venda}});
            ADD_FAILURE() << "a finished sale's payment was deleted";
        } catch (const pdv::db::DbError& e) {
            EXPECT_TRUE(e.isRefusal());
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      "O banco de dados recusou a operação: Os pagamentos de uma venda finalizada não podem ser alterados.");
        }
        EXPECT_EQ(conta("select count(*) from VENDAS_FPG where VENDAS_MASTER = :v", {{"v", venda}}), 1);
    }
}

// The products' rows at a till: a terminal without the register's right is
// refused by the database with a Portuguese message naming the table, and
// its register opens read-only saying so; one the shop let keep the
// register saves a product from the form.
TEST_F(DiaNoServidor, CadastroDeProdutoNoCaixaComESemOPapelDeCadastro)
{
    const test::LoginServidor so(admin, QStringLiteral("LEITURA"));
    const test::LoginServidor cad(admin, QStringLiteral("CADASTRO"));
    core::schema::liberarCadastro(admin, cad.nome);
    for (const bool pode : {false, true}) {
        SCOPED_TRACE(pode ? "com o papel de cadastro" : "sem ele");
        auto d = terminal(pode ? cad : so, QStringLiteral("CX1"));
        EXPECT_EQ(d->Conexao.scalar("select current_role from rdb$database").toString().trimmed(),
                  pode ? "PDV_CADASTRO" : "PDV_TERMINAL");
        const int antes = conta("select count(*) from PRODUTO");
        if (!pode) {
            try {
                d->Conexao.execute("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO) values (99, 1, 'X')");
                ADD_FAILURE() << "a product was inserted";
            } catch (const pdv::db::DbError& e) {
                const QString m = QString::fromUtf8(e.what());
                EXPECT_TRUE(m.startsWith("O banco de dados recusou a operação: este login do banco não tem permissão "
                                         "para incluir (tabela PRODUTO)"))
                    << m.toStdString();
                EXPECT_EQ(e.engineText().contains("no permission"), true);
            }
        }
        ui::ScriptedModal modal;
        if (!pode) modal.expectMessage(QStringLiteral("somente para consulta"));
        backoffice::TFrmCadProduto f(*d);
        f.qryProdutos.close();
        f.qryProdutos.setParam("id", -1);
        f.qryProdutos.open();
        f.qryProdutos.append();
        f.FormShow();
        EXPECT_EQ(f.somenteLeitura(), !pode);
        EXPECT_EQ(f.btnGravar->isEnabled(), pode);
        EXPECT_EQ(f.btnLimpaPromocao->isEnabled(), pode);
        EXPECT_EQ(f.btnUsarFotoRef->isEnabled(), pode);
        if (pode) {
            auto& p = f.qryProdutos;
            p.setValue("DESCRICAO", QStringLiteral("CAFE 500G"));
            p.setValue("GRUPO", 1);
            p.setValue("UNIDADE", "UN");
            p.setValue("CSTICMS", "000");
            p.setValue("PR_VENDA", *Currency::parse("10"));
            modal.expectMessage(QStringLiteral("Gravado com Sucesso"));
        }
        EXPECT_EQ(f.cxGravarClick(), pode);
        EXPECT_EQ(conta("select count(*) from PRODUTO"), antes + (pode ? 1 : 0));
    }
}

// Two terminals ringing at the same time, as two users (two tills) and as
// the same user logged in on both (one till account): each terminal keeps a
// sale of its own, and every item lands in the sale of the terminal that
// scanned it. A sale left open from before the terminal was recorded is
// taken by the first terminal that resumes it only.
TEST_F(DiaNoServidor, DoisTerminaisVendemAoMesmoTempoCadaUmNaSuaVenda)
{
    struct Caso {
        const char* nome;
        int usuario2;  // the second terminal's user
    };
    const test::LoginServidor login1(admin, QStringLiteral("CX1")), login2(admin, QStringLiteral("CX2"));
    for (const Caso& caso : {Caso{"dois usuarios", 2}, Caso{"o mesmo usuario", 1}}) {
        SCOPED_TRACE(caso.nome);
        admin.execute("delete from VENDAS_DETALHE");
        admin.execute("delete from VENDAS_MASTER");
        const int antiga = vendaAberta(11);
        std::unique_ptr<core::TDados> d[2] = {terminal(login1, QStringLiteral("CX1"), 1),
                                              terminal(login2, QStringLiteral("CX2"), caso.usuario2)};
        constexpr int kItens = 6;
        std::barrier juntos(2);
        std::mutex mx;
        QStringList falhas;
        int vendas[2] = {0, 0};
        auto corre = [&](int t) {
            try {
                core::TDados& dd = *d[t];
                const sale::ConfigVenda cfg = sale::ConfigVenda::ler(dd.Conexao, 1, dd.nometerminal);
                backoffice::TDMEstoque estoque(dd.Conexao);
                sale::TVenda venda(dd, cfg);
                sale::TItensVenda itens(dd, cfg, venda, estoque);
                sale::TBuscaProduto busca(dd.Conexao, 1, false, false);
                juntos.arrive_and_wait();
                vendas[t] = venda.VendaExiste();
                juntos.arrive_and_wait();
                const QString codigo = QString("789000000000%1").arg(t + 1);
                for (int i = 0; i < kItens; ++i) {
                    const auto achados = busca.BuscaProdutoCodigoBarras(codigo);
                    if (achados.empty()) throw std::runtime_error("produto não encontrado");
                    itens.InsereItem(achados.front(), codigo, {}, *Currency::parse("2.50"), Currency(1));
                }
            } catch (const std::exception& e) {
                std::lock_guard l(mx);
                falhas << QString("terminal %1: %2").arg(t + 1).arg(QString::fromUtf8(e.what()));
                juntos.arrive_and_drop();
            }
        };
        std::thread a(corre, 0), b(corre, 1);
        a.join();
        b.join();
        EXPECT_TRUE(falhas.isEmpty()) << falhas.join("\n").toStdString();
        ASSERT_GT(vendas[0], 0);
        ASSERT_GT(vendas[1], 0);
        EXPECT_NE(vendas[0], vendas[1]);
        // The old open sale of till 11 went to one terminal of that till.
        EXPECT_TRUE(vendas[0] == antiga || (caso.usuario2 == 1 && vendas[1] == antiga));
        for (int t = 0; t < 2; ++t) {
            EXPECT_EQ(admin.scalar("select TERMINAL_VENDA from VENDAS_MASTER where CODIGO = :v", {{"v", vendas[t]}})
                          .toString()
                          .trimmed(),
                      t == 0 ? "CX1" : "CX2");
            EXPECT_EQ(conta("select count(*) from VENDAS_DETALHE where FKVENDA = :v and ID_PRODUTO = :p",
                            {{"v", vendas[t]}, {"p", t + 1}}),
                      kItens);
            EXPECT_EQ(conta("select count(*) from VENDAS_DETALHE where FKVENDA = :v and ID_PRODUTO <> :p",
                            {{"v", vendas[t]}, {"p", t + 1}}),
                      0);
        }
        // Each terminal started again finds its own sale.
        for (int t = 0; t < 2; ++t) {
            const sale::ConfigVenda cfg = sale::ConfigVenda::ler(d[t]->Conexao, 1, d[t]->nometerminal);
            sale::TVenda venda(*d[t], cfg);
            EXPECT_EQ(venda.VendaExiste(), vendas[t]);
        }
    }
}

// The import at a till re-opens an open or ordered sale; under a terminal's
// login a finished one stays finished (its postings are the database's), so
// the import says where it is re-opened before anything is written.
TEST_F(DiaNoServidor, ImportacaoNaoReabreVendaFinalizadaNoTerminal)
{
    const test::LoginServidor login(admin, QStringLiteral("CX1"));
    const int venda = vendaAberta(11, QStringLiteral("CX1"));
    admin.execute("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, FEZ_TEF) values (0, :v, 1, 'D', 5, 'N')",
                  {{"v", venda}});
    admin.execute("insert into CONTAS_MOVIMENTO (CODIGO, FKCONTA, LOTE, ID_USUARIO, FKVENDA, DATA, HISTORICO, ENTRADA, SAIDA) "
                  "values (0, 11, 1, 1, :v, current_date, 'VENDA', 5, 0)",
                  {{"v", venda}});
    admin.execute("update VENDAS_MASTER set SITUACAO = 'F' where CODIGO = :v", {{"v", venda}});
    auto d = terminal(login, QStringLiteral("CX1"));
    const sale::ConfigVenda cfg = sale::ConfigVenda::ler(d->Conexao, 1, d->nometerminal);
    backoffice::TDMEstoque estoque(d->Conexao);
    sale::TVenda atual(*d, cfg);
    pedidos::TImportacao importacao(*d, estoque, atual);
    const auto r = importacao.ImportaPedido(venda);
    EXPECT_TRUE(r.erro);
    EXPECT_EQ(r.mensagem.toStdString(), "Esta venda já foi finalizada: neste terminal ela não pode ser reaberta. Reabra-a na "
                                        "retaguarda.");
    EXPECT_EQ(admin.scalar("select SITUACAO from VENDAS_MASTER where CODIGO = :v", {{"v", venda}}).toString(), "F");
    EXPECT_EQ(conta("select count(*) from CONTAS_MOVIMENTO where FKVENDA = :v", {{"v", venda}}), 1);
}

}  // namespace
