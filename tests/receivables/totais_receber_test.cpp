// The list's "TOTAL À RECEBER" and "TOTAL RECEBIDO" kept by the database
// (CRECEBER_TOTAIS): under every filter they answer they equal the sum of
// the listed rows, after every kind of write of an instalment, folded or
// not, on a database counted at its upgrade, and with terminals writing and
// folding at the same time.
#include "core/Udados.h"
#include "core/schema/Schema.h"
#include "platform/db/Cursor.h"
#include "platform/db/FirebirdEngine.h"
#include "platform/db/Transaction.h"
#include "receivables/Receber.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QFile>
#include <barrier>
#include <mutex>
#include <thread>

namespace pdv::test {

using pdv::Currency;
using namespace pdv::receivables;

namespace {

Currency moeda(const QString& v) { return *Currency::parse(v.toStdString()); }

// Every filter the running totals answer, for one company: each situation
// tab with each kind tab, with no search, with a due-date period and with
// the due-date column chosen and no period.
std::vector<FiltroReceber> filtrosDosTotais(int empresa)
{
    const QDate hoje = QDate::currentDate();
    std::vector<FiltroReceber> out;
    for (int s = 0; s < 4; ++s)
        for (int t = 0; t < 5; ++t)
            for (int busca = 0; busca < 3; ++busca) {
                FiltroReceber f;
                f.empresa = empresa;
                f.situacao = static_cast<AbaSituacao>(s);
                f.tipo = static_cast<AbaTipo>(t);
                f.coluna = busca == 0 ? 1 : 6;
                f.informarPeriodo = busca == 1;
                f.inicio = hoje.addDays(-10);
                f.fim = hoje.addDays(3);
                out.push_back(f);
            }
    return out;
}

QString nomeDoFiltro(const FiltroReceber& f)
{
    return QStringLiteral("empresa %1, %2, %3, coluna %4%5")
        .arg(f.empresa)
        .arg(TituloSituacao(f.situacao), TituloTipo(f.tipo))
        .arg(f.coluna)
        .arg(f.informarPeriodo ? QStringLiteral(" com periodo") : QString());
}

// Each filter's totals as the browser reads them, against the sum of its
// rows: inside a transaction of the caller's and on their own, then again
// once their rows are folded.
void confereTotais(pdv::core::TDados& d, const QString& etapa, const std::vector<FiltroReceber>& filtros)
{
    for (const char* quando : {"", " (dobrados)"}) {
        if (*quando) DobraTotais(d, 0);
        for (const FiltroReceber& f : filtros) {
            const ConsultaReceber c = MontaConsultaReceber(f);
            ASSERT_TRUE(c.totaisMantidos) << nomeDoFiltro(f).toStdString();
            const TotaisReceber esperado = Totais(LerReceber(d, c));
            TotaisReceber noDoChamador;
            {
                pdv::db::Transaction tx(d.Conexao);
                noDoChamador = Totais(d, c);
                tx.commit();
            }
            const TotaisReceber proprios = Totais(d, c);
            const std::string nome = (etapa + quando + QStringLiteral(": ") + nomeDoFiltro(f)).toStdString();
            EXPECT_EQ(noDoChamador.aReceber.toString(4), esperado.aReceber.toString(4)) << nome;
            EXPECT_EQ(noDoChamador.recebido.toString(4), esperado.recebido.toString(4)) << nome;
            EXPECT_EQ(proprios.aReceber.toString(4), esperado.aReceber.toString(4)) << nome;
            EXPECT_EQ(proprios.recebido.toString(4), esperado.recebido.toString(4)) << nome;
        }
    }
}

std::vector<FiltroReceber> filtrosDasEmpresas()
{
    std::vector<FiltroReceber> fs = filtrosDosTotais(1);
    for (const FiltroReceber& f : filtrosDosTotais(2)) fs.push_back(f);
    return fs;
}

void preparaLoja(pdv::db::Connection& db)
{
    db.execute("insert into EMPRESA (CODIGO, RAZAO, FANTASIA, ID_CAIXA_GERAL, CARENCIA_JUROS, JUROS_DIA) values (1, "
               "'LOJA', 'LOJA', 1, 5, 0)");
    db.execute("insert into EMPRESA (CODIGO, RAZAO, FANTASIA) values (2, 'FILIAL', 'FILIAL')");
    db.execute("insert into CONTAS (CODIGO, EMPRESA, DESCRICAO, TIPO) values (1, 1, 'CAIXA GERAL', 'C')");
    db.execute("insert into PLANO (CODIGO, DESCRICAO, DC) values (3, 'RECEBIMENTOS', 'C')");
    db.execute("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, TAXA) values (1, 'DINHEIRO', 'D', 0)");
}

int contar(pdv::db::Connection& db, const QString& sql) { return db.scalar(sql).toInt(); }

// Keys with more than one row, or summing to nothing.
int chavesPorDobrar(pdv::db::Connection& db)
{
    return contar(db, "select count(*) from (select 1 as UM from CRECEBER_TOTAIS group by FKEMPRESA, TIPO, QUITADA, "
                      "DTVENCIMENTO having count(*) > 1 or (sum(ARECEBER) = 0 and sum(RECEBIDO) = 0))");
}

// What one terminal does to its own customer's instalments, `vezes` times:
// an entry with two monthly copies, a partial settlement of the first, a
// full one of the second, the list's totals read (which folds), a batch of
// the first's rest and the third, the second's receipt reversed, and an
// entry made and deleted.
void movimentaCliente(pdv::core::TDados& d, int cliente, int vezes)
{
    const QDate hoje = QDate::currentDate();
    FiltroReceber abertura;
    abertura.empresa = d.idEmpresa;
    const Sessao sessao = SessaoDe(d, {});
    for (int i = 0; i < vezes; ++i) {
        LancamentoReceber l;
        l.DOC = QStringLiteral("T%1-%2").arg(cliente).arg(i);
        l.HISTORICO = QStringLiteral("PARCELA");
        l.TIPO = i % 2 ? QStringLiteral("B") : QStringLiteral("T");
        l.VALOR = moeda(QStringLiteral("%1.%2").arg(10 + cliente).arg((cliente * 7 + i * 13) % 100, 2, 10, QLatin1Char('0')));
        l.FKCLIENTE = cliente;
        l.DTVENCIMENTO = hoje.addDays(i * 3 - 4);
        l.repetir = 3;
        GravaLancamento(d, l);
        std::vector<int> codigos;
        {
            pdv::db::Cursor q(d.Conexao, QStringLiteral("select CODIGO from CRECEBER where FKCLIENTE = :c and DOC = :d "
                                                        "order by DTVENCIMENTO"),
                              QVariantMap{{QStringLiteral("c"), cliente}, {QStringLiteral("d"), l.DOC}});
            while (q.next()) codigos.push_back(q.value(0).toInt());
        }
        if (codigos.size() != 3) throw std::runtime_error("copias nao gravadas");
        Baixa parcial = NovaBaixa(d, LerUmReceber(d, codigos[0]));
        parcial.FKPLANO = 3;
        parcial.VALOR_RECEBIDO = moeda(QStringLiteral("4.%1").arg(cliente % 90 + 10));
        GravaBaixa(d, parcial, sessao);
        Baixa total = NovaBaixa(d, LerUmReceber(d, codigos[1]));
        total.FKPLANO = 3;
        total.VALOR_RECEBIDO = total.TSALDO();
        GravaBaixa(d, total, sessao);
        Totais(d, MontaConsultaReceber(abertura));
        DobraTotais(d, 0);
        AlternaMarca(d, codigos[0]);
        AlternaMarca(d, codigos[2]);
        const auto linhas = LerMarcadas(d, cliente);
        Lote lote = NovoLote(linhas);
        lote.FK_PLANO = 3;
        lote.FK_CONTA = 1;
        lote.FK_FPG = 1;
        lote.TOTAL_RECEBIDO = lote.TOTAL_FINAL - moeda(QStringLiteral("1.00"));
        GravaLote(d, lote, linhas, sessao);
        const auto recebimentos = LerRecebimentos(d, codigos[1]);
        if (recebimentos.empty()) throw std::runtime_error("recebimento nao gravado");
        EstornaRecebimento(d, recebimentos.front(), sessao);
        LancamentoReceber avulso = l;
        avulso.DOC = QStringLiteral("X%1-%2").arg(cliente).arg(i);
        avulso.repetir = 1;
        ExcluiReceber(d, GravaLancamento(d, avulso));
    }
}

// Sixteen terminals at once on their own customers, each reading (and
// folding) the totals between its writes; then every filter's totals
// against the rows.
void dezesseisTerminais(const pdv::db::ConnectionParams& terminal, pdv::core::TDados& conferente)
{
    constexpr int kTerminais = 16, kVezes = 3;
    std::barrier largada(kTerminais);
    std::mutex mx;
    QStringList falhas;
    std::vector<std::thread> ts;
    for (int t = 0; t < kTerminais; ++t)
        ts.emplace_back([&, t] {
            try {
                pdv::core::TDados d;
                d.Conexao.setParams(terminal);
                d.Conexao.open();
                d.idEmpresa = 1;
                d.idUsuario = t + 1;
                largada.arrive_and_wait();
                movimentaCliente(d, 100 + t, kVezes);
                d.Conexao.close();
            } catch (const std::exception& e) {
                std::lock_guard l(mx);
                falhas << QStringLiteral("terminal %1: %2").arg(t).arg(QString::fromUtf8(e.what()));
            }
        });
    for (auto& th : ts) th.join();
    EXPECT_TRUE(falhas.isEmpty()) << falhas.join('\n').toStdString();
    EXPECT_EQ(contar(conferente.Conexao, "select count(*) from CRECEBER where DOC starting with 'T'"), kTerminais * kVezes * 3);
    EXPECT_GT(contar(conferente.Conexao, "select count(*) from CRRECEBIMENTO"), kTerminais * kVezes * 2);
    confereTotais(conferente, QStringLiteral("terminais"), filtrosDasEmpresas());
    // The terminals' last folds ran as their rows stood (a fold waits for
    // more extra rows than keys); with no writer left, a fold whatever the
    // extra rows leaves one row per key and none that sums to zero.
    DobraTotais(conferente, -contar(conferente.Conexao, "select count(*) from CRECEBER_TOTAIS") - 1);
    confereTotais(conferente, QStringLiteral("terminais, dobrados"), filtrosDasEmpresas());
    EXPECT_EQ(chavesPorDobrar(conferente.Conexao), 0);
}

void clientes(pdv::db::Connection& db, int de, int ate)
{
    db.execute(QStringLiteral("execute block as declare i integer = %1; begin while (i <= %2) do begin "
                              "insert into PESSOA (CODIGO, EMPRESA, RAZAO, CNPJ, CLI, ATIVO) values (:i, 1, 'CLIENTE ' || :i, "
                              ":i, 'S', 'S'); i = i + 1; end end")
                   .arg(de)
                   .arg(ate));
}

}  // namespace

class TotaisReceberTest : public DadosFixture {
protected:
    void SetUp() override
    {
        DadosFixture::SetUp();
        preparaLoja(db);
        clientes(db, 2, 4);
        dados->idEmpresa = 1;
        dados->idUsuario = 5;
    }
    void conta(int codigo, int cliente, const char* valor, const QDate& venc, const QString& extra = {})
    {
        db.execute("insert into CRECEBER (CODIGO, FKEMPRESA, DATA, FKCLIENTE, DOC, HISTORICO, VALOR, DTVENCIMENTO, "
                   "DESCONTO, JUROS, VRECEBIDO, VL_RESTANTE, SITUACAO, TIPO, FLAG) values (:c, 1, current_date, :cli, "
                   "'DOC', 'PARCELA', :v, :venc, 0, 0, 0, :v, 'A', 'T', 'N')",
                   {{"c", codigo}, {"cli", cliente}, {"v", QString::fromLatin1(valor)}, {"venc", venc}});
        if (!extra.isEmpty()) db.execute("update CRECEBER set " + extra + " where CODIGO = :c", {{"c", codigo}});
    }
    Baixa baixa(int codigo, const char* recebido)
    {
        Baixa b = NovaBaixa(*dados, LerUmReceber(*dados, codigo));
        b.FKPLANO = 3;
        b.VALOR_RECEBIDO = moeda(QString::fromLatin1(recebido));
        return b;
    }
    int linhasDeTotais() { return contar(db, "select count(*) from CRECEBER_TOTAIS"); }
};

// Which filters read the running totals: the opening, the tabs and a
// due-date period; a customer, a search or another period reads the rows.
TEST(ConsultaReceberTotais, SoOsFiltrosQueOsTotaisRespondem)
{
    const struct {
        const char* nome;
        std::function<void(FiltroReceber&)> ajusta;
        bool mantidos;
    } casos[] = {
        {"abertura", [](FiltroReceber&) {}, true},
        {"atrasadas de cheques", [](FiltroReceber& f) { f.situacao = AbaSituacao::Atrasadas; f.tipo = AbaTipo::Cheques; }, true},
        {"vencimento no periodo", [](FiltroReceber& f) { f.coluna = 6; }, true},
        {"vencimento sem periodo", [](FiltroReceber& f) { f.coluna = 6; f.informarPeriodo = false; }, true},
        {"emissao sem periodo", [](FiltroReceber& f) { f.coluna = 2; f.informarPeriodo = false; }, true},
        {"coluna da marca com texto", [](FiltroReceber& f) { f.coluna = 0; f.texto = "X"; }, true},
        {"historico sem texto", [](FiltroReceber& f) { f.coluna = 3; f.texto = "  "; }, true},
        {"emissao no periodo", [](FiltroReceber& f) { f.coluna = 2; }, false},
        {"recebimento no periodo", [](FiltroReceber& f) { f.coluna = 11; }, false},
        {"cliente escolhido", [](FiltroReceber& f) { f.cliente = 3; }, false},
        {"numero", [](FiltroReceber& f) { f.coluna = 1; f.texto = "12"; }, false},
        {"numero invalido", [](FiltroReceber& f) { f.coluna = 1; f.texto = "x"; }, false},
        {"historico", [](FiltroReceber& f) { f.coluna = 3; f.texto = "PAR"; }, false},
        {"documento", [](FiltroReceber& f) { f.coluna = 4; f.texto = "D1"; }, false},
        {"nome do cliente", [](FiltroReceber& f) { f.coluna = 5; f.texto = "MARIA"; }, false},
        {"valor minimo", [](FiltroReceber& f) { f.coluna = 7; f.texto = "10,5"; }, false},
        {"valor invalido", [](FiltroReceber& f) { f.coluna = 12; f.texto = "abc"; }, false},
    };
    for (const auto& k : casos) {
        FiltroReceber f;
        f.empresa = 1;
        k.ajusta(f);
        const ConsultaReceber c = MontaConsultaReceber(f);
        EXPECT_EQ(c.totaisMantidos, k.mantidos) << k.nome;
        EXPECT_EQ(c.totais.contains("CRECEBER_TOTAIS"), k.mantidos) << k.nome;
    }
}

// Every kind of write of an instalment, by the screens' rules and by hand,
// moves the totals as the rows move: kinds and situations the tabs know and
// others, no due date, another company, none, a key of 0 or less.
TEST_F(TotaisReceberTest, ConferemComASomaDasLinhasAposCadaOperacao)
{
    const QDate hoje = QDate::currentDate();
    const auto fs = filtrosDasEmpresas();
    conta(1, 2, "100.00", hoje.addDays(-3));
    conta(2, 2, "50.25", hoje.addDays(-3), "TIPO = 'C'");
    conta(3, 3, "70.10", hoje.addDays(4), "TIPO = 'R', JUROS = 1.5");
    conta(4, 3, "33.33", hoje, "TIPO = 'B', SITUACAO = null");
    conta(5, 4, "12.00", hoje.addDays(-40), "TIPO = null");
    conta(6, 4, "9.99", hoje.addDays(-1), "TIPO = 'X'");
    conta(7, 2, "80.00", hoje, "DTVENCIMENTO = null");
    conta(8, 2, "44.00", hoje.addDays(2), "FKEMPRESA = 2");
    conta(9, 2, "11.00", hoje.addDays(2), "FKEMPRESA = null");
    conta(10, 3, "25.00", hoje.addDays(-5), "SITUACAO = 'T', VRECEBIDO = 25, VL_RESTANTE = 0");
    conta(11, 3, "0", hoje.addDays(-5), "SITUACAO = 'P', DESCONTO = 0.01");
    confereTotais(*dados, "carga", fs);

    LancamentoReceber l;
    l.DOC = "CONTRATO";
    l.HISTORICO = "MENSALIDADE";
    l.TIPO = "B";
    l.VALOR = moeda("19.90");
    l.FKCLIENTE = 3;
    l.DTVENCIMENTO = hoje.addDays(-60);
    l.repetir = 4;
    const int primeiro = GravaLancamento(*dados, l);
    LancamentoReceber e = l;
    e.CODIGO = primeiro;
    e.VALOR = moeda("21.00");
    e.DTVENCIMENTO = hoje.addDays(1);
    e.TIPO = "T";
    e.repetir = 1;
    GravaLancamento(*dados, e);
    confereTotais(*dados, "lancamento, copias e alteracao", fs);

    GravaBaixa(*dados, baixa(1, "40.00"), SessaoDe(*dados, {}));
    GravaBaixa(*dados, baixa(2, "50.25"), SessaoDe(*dados, {}));
    Baixa comJuros = baixa(3, "71.60");
    comJuros.JUROS = moeda("2.50");
    comJuros.DESCONTO = moeda("1.00");
    GravaBaixa(*dados, comJuros, SessaoDe(*dados, {}));
    confereTotais(*dados, "baixas", fs);

    AlternaMarca(*dados, 5);
    AlternaMarca(*dados, 6);
    const auto linhas = LerMarcadas(*dados, 4);
    ASSERT_EQ(linhas.size(), 2u);
    Lote lote = NovoLote(linhas);
    lote.FK_PLANO = 3;
    lote.FK_CONTA = 1;
    lote.FK_FPG = 1;
    lote.TOTAL_RECEBIDO = moeda("15.00");
    GravaLote(*dados, lote, linhas, SessaoDe(*dados, {}));
    for (const Recebimento& r : LerRecebimentos(*dados, 1)) EstornaRecebimento(*dados, r, SessaoDe(*dados, {}));
    ExcluiReceber(*dados, 4);
    confereTotais(*dados, "lote, estorno e exclusao", fs);

    // By hand, as another tool might.
    db.execute("update CRECEBER set CODIGO = -CODIGO where CODIGO = 6");
    db.execute("update CRECEBER set FKEMPRESA = 2 where CODIGO = 3");
    db.execute("update CRECEBER set FKEMPRESA = null where CODIGO = 8");
    db.execute("update CRECEBER set FKEMPRESA = 1, TIPO = 'R' where CODIGO = 9");
    db.execute("update CRECEBER set DTVENCIMENTO = null, VALOR = null where CODIGO = 10");
    db.execute("update CRECEBER set SITUACAO = 'T', TIPO = 'C', DTVENCIMENTO = :d where CODIGO = 7", {{"d", hoje.addDays(-2)}});
    db.execute("update CRECEBER set VRECEBIDO = VRECEBIDO + 0.01 where CODIGO = 2");
    db.execute("delete from CRECEBER where CODIGO = 5");
    confereTotais(*dados, "escritas diretas", fs);
    EXPECT_EQ(chavesPorDobrar(db), 0);

    // A mark changes no amount: no row is written.
    const int antes = linhasDeTotais();
    MarcaTodos(*dados, {1, 2, 7, primeiro}, true);
    AlternaMarca(*dados, 1);
    EXPECT_EQ(linhasDeTotais(), antes);
}

// Folding leaves one row per key with a total and changes no total; it
// waits until there is enough to fold, and does nothing where it could
// not tell what it summed from what it deletes.
TEST_F(TotaisReceberTest, DobrarNaoMudaOsTotaisEPodeRepetir)
{
    const QDate hoje = QDate::currentDate();
    for (int i = 1; i <= 30; ++i) conta(i, 2 + i % 3, "10.01", hoje.addDays(i % 4 - 2), i % 5 ? QString() : "TIPO = 'B'");
    for (int i = 1; i <= 30; i += 3) db.execute("update CRECEBER set VALOR = VALOR + 1 where CODIGO = :c", {{"c", i}});
    const int linhas = linhasDeTotais();  // 30 entries, 6 changes of kind (2 rows each), 10 of value
    EXPECT_EQ(linhas, 52);
    EXPECT_GT(chavesPorDobrar(db), 0);
    // Not while the rows beyond one per key (44) are not more than the keys
    // (8) and the slack.
    EXPECT_EQ(DobraTotais(*dados, 36), 0);
    EXPECT_EQ(linhasDeTotais(), linhas);
    confereTotais(*dados, "por dobrar", filtrosDosTotais(1));  // folds at its end
    EXPECT_EQ(linhasDeTotais(), 8);  // 4 due dates, 2 kinds
    EXPECT_EQ(chavesPorDobrar(db), 0);
    EXPECT_EQ(DobraTotais(*dados, 0), 0);  // nothing beyond one per key
    // A key that comes to sum to nothing leaves no row.
    db.execute("update CRECEBER set VALOR = 0 where TIPO = 'B' and DTVENCIMENTO = :d", {{"d", hoje.addDays(-2)}});
    for (int i = 0; i < 9; ++i) db.execute("update CRECEBER set VALOR = VALOR + 1 where CODIGO = 1");
    EXPECT_EQ(DobraTotais(*dados, 0), 7);
    EXPECT_EQ(linhasDeTotais(), 7);
    // Under read committed the delete could meet rows it did not sum: it
    // does nothing (a read outside a transaction is read committed).
    for (int i = 0; i < 20; ++i) db.execute("update CRECEBER set VALOR = VALOR + 1 where CODIGO = 2");
    EXPECT_EQ(db.scalar("select CHAVES from PDV_COMPACTA_TOTAIS_RECEBER(0)").toInt(), 0);
    EXPECT_EQ(linhasDeTotais(), 27);
    confereTotais(*dados, "redobrados", filtrosDosTotais(1));
}

// A database of the version before has instalments and no totals: its
// next start makes the table, the trigger and the folding and counts the
// instalments once; the start after counts nothing again.
TEST_F(TotaisReceberTest, AtualizacaoContaAsParcelasExistentes)
{
    const QDate hoje = QDate::currentDate();
    db.execute("drop trigger TG_CRECEBER_TOTAIS");
    db.execute("drop procedure PDV_SOMA_TOTAIS_RECEBER");
    db.execute("drop procedure PDV_COMPACTA_TOTAIS_RECEBER");
    db.execute("drop table CRECEBER_TOTAIS");
    db.execute("delete from VERSAO_ESQUEMA");
    db.execute("insert into VERSAO_ESQUEMA (VERSAO) values (27)");
    for (int i = 1; i <= 40; ++i)
        conta(i, 2 + i % 3, "7.77", hoje.addDays(i % 9 - 4),
              i % 4 == 0 ? "SITUACAO = 'T', VRECEBIDO = 7.77, VL_RESTANTE = 0" : (i % 7 ? QString() : "TIPO = 'C'"));
    conta(41, 2, "5.00", hoje, "FKEMPRESA = 2, DTVENCIMENTO = null");
    pdv::core::schema::aplicar(db);
    EXPECT_EQ(pdv::core::schema::databaseVersion(db), pdv::core::schema::programVersion());
    EXPECT_EQ(chavesPorDobrar(db), 0);
    confereTotais(*dados, "atualizado", filtrosDasEmpresas());
    // Kept from here on by the trigger.
    GravaBaixa(*dados, baixa(1, "3.00"), SessaoDe(*dados, {}));
    const int linhas = linhasDeTotais();
    pdv::core::schema::aplicar(db);
    EXPECT_EQ(linhasDeTotais(), linhas);
    confereTotais(*dados, "depois da atualizacao", filtrosDasEmpresas());
}

// Several connections of this process writing and folding at once on the
// embedded database.
TEST_F(TotaisReceberTest, ConexoesAoMesmoTempo)
{
    clientes(db, 100, 115);
    conta(1, 2, "100.00", QDate::currentDate().addDays(-3));
    dezesseisTerminais(db.params(), *dados);
}

// Sixteen terminals on one server, with the terminals' login and role: the
// trigger and the folding write what the role itself may not.
TEST(TotaisReceberServidor, DezesseisTerminaisComOPapelDosTerminais)
{
    const QString server = qEnvironmentVariable("PDV_TEST_FB_SERVER");
    if (server.isEmpty()) PDV_SEM_SERVIDOR();
    useTestInstallation();
    const pdv::db::ConnectionParams p{"SYSDBA", qEnvironmentVariable("PDV_TEST_FB_PASSWORD"), server.section('/', 1, 1),
                                      server.section('/', 0, 0),
                                      qEnvironmentVariable("PDV_TEST_FB_SERVER_DIR") +
                                          QStringLiteral("/totais-receber-%1.fdb").arg(QCoreApplication::applicationPid())};
    QFile::remove(p.database);
    pdv::db::createDatabase(p.server + "/" + p.port + ":" + p.database, "SYSDBA", p.password, false);
    pdv::db::Connection admin;
    admin.setParams(p);
    admin.open();
    pdv::core::schema::aplicar(admin);
    {
        const LoginServidor login(admin, QStringLiteral("PDV_TOTAIS"));
        preparaLoja(admin);
        clientes(admin, 100, 115);
        pdv::core::TDados conferente;
        conferente.Conexao.setParams(p);
        conferente.Conexao.open();
        conferente.idEmpresa = 1;
        dezesseisTerminais(login.params(), conferente);
        conferente.Conexao.close();
        pdv::db::Connection terminal;
        terminal.setParams(login.params());
        terminal.open();
        for (const char* sql : {"insert into CRECEBER_TOTAIS (TRANSACAO, FKEMPRESA, TIPO, QUITADA, ARECEBER, RECEBIDO) "
                                "values (1, 1, 'T', 'N', 1, 0)",
                                "delete from CRECEBER_TOTAIS", "update CRECEBER_TOTAIS set ARECEBER = 0",
                                "execute procedure PDV_SOMA_TOTAIS_RECEBER (1, 'T', 'N', null, 1, 0)"})
            EXPECT_THROW(terminal.execute(sql), pdv::db::DbError) << sql;
        terminal.close();
    }
    admin.close();
    QFile::remove(p.database);
}

}  // namespace pdv::test
