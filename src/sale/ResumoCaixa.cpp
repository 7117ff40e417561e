/*
 * Builds a till period's summary, records the counted cash, posts the takings to the ledger,
 * gathers and prints the closing report, and marks the till account closed. The period's
 * movements, receipts and sales totals are condensed into RESUMO_CAIXA; the cash totals, the
 * ledger lines and the report's summary are then read from that table, not from the source rows.
 * So ExecutaSql(true) has to run before Finaliza and the printing, or they work on an older or
 * empty set. TResumo holds the period's keys and a copy of the lines and expected cash, as fresh
 * as the last read.
 */
#include "sale/ResumoCaixa.h"

#include "core/Udados.h"
#include "platform/db/Query.h"
#include "platform/db/Retentativa.h"
#include "platform/db/Transaction.h"
#include "sale/MovimentoCaixa.h"

#include <QTime>
#include <stdexcept>

namespace pdv::sale {

using pdv::Currency;

namespace {

// Read at four decimals, the scale of the summary query's casts, then rounded to cents.
Currency valorDe(const QVariant& v) { return pdv::db::toCurrency(v, 4).round2(); }
// Both arguments are ints, so a swapped call still compiles: the period number goes first, the
// user second.
QVariantMap periodo(int lote, int usuario) { return {{QStringLiteral("l"), lote}, {QStringLiteral("u"), usuario}}; }

// The five parts of the period's summary. The sales part counts the
// finished sales of the period (amount less change of each payment line),
// read from the period's running totals per payment form (ContaPeriodo
// first).
const QString& sqlResumo()
{
    // The opening and cash-in parts have no group by, so each yields a row even for a period
    // without movements; the outer filter drops such zero rows. It also drops the groups of the
    // cash-out part whose SAIDA sums to 0, such as plain cash-ins. Histories alike in their first
    // 100 characters after trimming merge into one line. arg() fills all three %1 marks with the
    // one condition.
    static const QString sql = QStringLiteral(
        "select HISTORICO, TIPO, ENTRADA, SAIDA from ("
        " select cast('ABERTURA DE CAIXA' as varchar(100)) as HISTORICO, cast('D' as varchar(1)) as TIPO,"
        "  cast(coalesce(sum(m.ENTRADA), 0) as numeric(18, 4)) as ENTRADA, cast(0 as numeric(18, 4)) as SAIDA"
        "  from CONTAS_MOVIMENTO m where %1"
        "  and trim(m.HISTORICO) = 'ABERTURA DE CAIXA'"
        " union all"
        " select 'SUPRIMENTO DE CAIXA', 'D', coalesce(sum(m.ENTRADA), 0), 0"
        "  from CONTAS_MOVIMENTO m where %1"
        "  and trim(coalesce(m.HISTORICO, '')) <> 'ABERTURA DE CAIXA'"
        " union all"
        " select cast(substring(trim(m.HISTORICO) from 1 for 100) as varchar(100)), 'D', 0, coalesce(sum(m.SAIDA), 0)"
        "  from CONTAS_MOVIMENTO m where %1"
        "  group by 1"
        " union all"
        " select cast(substring('REC.' || coalesce(p.RAZAO, '') from 1 for 100) as varchar(100)), fp.TIPO,"
        "  coalesce(sum(r.VALOR_RECEBIDO), 0), 0"
        "  from CRRECEBIMENTO r join CRECEBER c on c.CODIGO = r.FKRECEBER left join PESSOA p on p.CODIGO = c.FKCLIENTE"
        "  left join FORMA_PAGAMENTO fp on fp.CODIGO = r.FK_FORMA_PGTO"
        "  where r.FKUSUARIO = :u and r.ID_SUBCAIXA = :l group by 1, 2"
        " union all"
        " select cast(substring(fp.DESCRICAO from 1 for 100) as varchar(100)), fp.TIPO, coalesce(sum(t.VALOR), 0), 0"
        "  from RESUMO_PERIODO_FORMA t join FORMA_PAGAMENTO fp on fp.CODIGO = t.ID_FORMA"
        "  where t.USUARIO = :u and t.LOTE = :l"
        "  group by 1, 2"
        ") where ENTRADA > 0 or SAIDA > 0")
                                  .arg(QString::fromLatin1(kMovimentosDoPeriodo));
    return sql;
}

}  // namespace

// Keeps a reference to dados, which must outlive this object. The period keys are copied, so they
// survive FechaContaCaixa setting the account's LOTE to 0.
TResumo::TResumo(pdv::core::TDados& dados, int lote, int usuario) : dados_(dados), lote_(lote), usuario_(usuario) {}

// Leaves linhas_ alone, so the caller has to read the table again. An empty tipo is stored as
// null, which Dinheiro ignores and SomaTotaisResumo counts with the non-cash types.
void TResumo::insereLinha(const LinhaResumo& l, int fpg)
{
    dados_.Conexao.execute(
        QStringLiteral("insert into RESUMO_CAIXA (CODIGO, LOTE, USUARIO, CAIXA, FKEMPRESA, DATA_HORA, FLAG, TIPO, HISTORICO, "
                       "FPG, ENTRADA, SAIDA) values (0, :l, :u, :cx, :emp, "
                       "CURRENT_TIMESTAMP, :f, :t, :h, :fpg, :e, :s)"),
        {{QStringLiteral("l"), lote_},
         {QStringLiteral("u"), usuario_},
         {QStringLiteral("cx"), dados_.idCaixa},
         {QStringLiteral("emp"), dados_.idEmpresa},
         {QStringLiteral("f"), l.flag},
         {QStringLiteral("t"), l.tipo.isEmpty() ? QVariant() : QVariant(l.tipo)},
         {QStringLiteral("h"), l.historico.left(100)},
         {QStringLiteral("fpg"), fpg},
         {QStringLiteral("e"), pdv::db::fromCurrency(l.entrada)},
         {QStringLiteral("s"), pdv::db::fromCurrency(l.saida)}});
}

// Both modes end by refreshing linhas_ and esperado_. Without grava the stored lines are taken as
// they are, even if movements have come in since.
void TResumo::ExecutaSql(bool grava)
{
    auto& db = dados_.Conexao;
    // Rebuilt in one transaction: another look at the summary sees the old
    // set or the new one, never half of it or both.
    pdv::db::comRetentativas(db, [&] {
        pdv::db::Transaction tx(db);
        if (grava) {
            // Has to precede the insert: the sales part of sqlResumo reads RESUMO_PERIODO_FORMA,
            // and sales not yet counted there would be missing.
            ContaPeriodo(db, usuario_, lote_);
            // There is no FLAG condition, so the counted-cash 'B' line goes too: after a rebuild,
            // RegistraDinheiro must run again before the count shows in the totals.
            db.execute(QStringLiteral("delete from RESUMO_CAIXA where LOTE = :l and USUARIO = :u"), periodo(lote_, usuario_));
            // The 'A' lines straight from the summary query: one statement
            // however many forms, customers and cash-out histories.
            QVariantMap p = periodo(lote_, usuario_);
            p.insert(QStringLiteral("cx"), dados_.idCaixa);
            p.insert(QStringLiteral("emp"), dados_.idEmpresa);
            db.execute(QStringLiteral("insert into RESUMO_CAIXA (CODIGO, LOTE, USUARIO, CAIXA, FKEMPRESA, DATA_HORA, FLAG, TIPO, "
                                      "HISTORICO, FPG, ENTRADA, SAIDA) select 0, :l, :u, "
                                      ":cx, :emp, CURRENT_TIMESTAMP, 'A', TIPO, HISTORICO, 0, ENTRADA, SAIDA from (") +
                           sqlResumo() + QStringLiteral(")"),
                       p);
        }
        OpenTabela();
        Dinheiro();
        tx.commit();
    });
}

void TResumo::OpenTabela()
{
    // Cleared first, so that a repeated read, or a second run of the body under comRetentativas,
    // does not double the lines.
    linhas_.clear();
    pdv::db::Query q(dados_.Conexao, QStringLiteral("select FLAG, TIPO, HISTORICO, ENTRADA, SAIDA from RESUMO_CAIXA where "
                                                    "LOTE = :l and USUARIO = :u order by FLAG, HISTORICO"));
    q.setParams(periodo(lote_, usuario_));
    for (q.open(); !q.eof(); q.next())
        linhas_.push_back({q.text(QStringLiteral("FLAG")).trimmed(), q.text(QStringLiteral("TIPO")).trimmed(),
                           q.text(QStringLiteral("HISTORICO")), valorDe(q.value(QStringLiteral("ENTRADA"))),
                           valorDe(q.value(QStringLiteral("SAIDA")))});
}

// Summed in the database from the stored lines, not from linhas_. An opening of 100,00, cash sales
// of 250,00 and a withdrawal of 80,00 give 270,00. Without the FLAG condition the counted cash,
// stored as SAIDA, would be subtracted too, and an exact count would bring the result to zero. A
// period without lines gives 0.
Currency TResumo::Dinheiro()
{
    esperado_ = valorDe(dados_.Conexao.scalar(
        QStringLiteral("select coalesce(sum(ENTRADA - SAIDA), 0) from RESUMO_CAIXA where LOTE = :l and USUARIO = :u and "
                       "TIPO = 'D' and FLAG = 'A'"),
        periodo(lote_, usuario_)));
    return esperado_;
}

// Adds over linhas_ as last read: all payment types and both flags, unlike Dinheiro. Zero before
// the first OpenTabela.
Currency TResumo::TENTRADA() const
{
    Currency t;
    for (const auto& l : linhas_) t += l.entrada;
    return t;
}

Currency TResumo::TSAIDA() const
{
    Currency t;
    for (const auto& l : linhas_) t += l.saida;
    return t;
}

void TResumo::RegistraDinheiro(Currency contado)
{
    auto& db = dados_.Conexao;
    pdv::db::comRetentativas(db, [&] {
        pdv::db::Transaction tx(db);
        db.execute(QStringLiteral("delete from RESUMO_CAIXA where LOTE = :l and USUARIO = :u and FLAG = 'B'"),
                   periodo(lote_, usuario_));
        // The lowest-numbered cash form; with none registered, min() is null and toInt() gives 0.
        const int fpg = db.scalar(QStringLiteral("select min(CODIGO) from FORMA_PAGAMENTO where TIPO = 'D'")).toInt();
        // The count goes into SAIDA so that it offsets the cash entries in SomaTotaisResumo.
        insereLinha({QStringLiteral("B"), QStringLiteral("D"), QStringLiteral("FECHAMENTO DE CAIXA"), Currency(),
                     contado.round2()},
                    fpg);
        // Expected cash does not change with the new line, since Dinheiro reads 'A' only; the list
        // does and has to be read again.
        Dinheiro();
        OpenTabela();
        tx.commit();
    });
}

// Looks for the mark GeraCaixa leaves: a ledger line with RESUMO_CAIXA 'S' and this period's
// ID_SUBCAIXA and ID_USUARIO. If the insert there changes these columns, this test must change
// with it, or takings could be posted twice.
bool TResumo::caixaLancado()
{
    return dados_.Conexao
               .scalar(QStringLiteral("select count(*) from CAIXA where RESUMO_CAIXA = 'S' and ID_SUBCAIXA = :l and "
                                      "ID_USUARIO = :u"),
                       periodo(lote_, usuario_))
               .toInt() > 0;
}

// Does not look for earlier lines itself; Finaliza makes that check while holding the account row,
// so call it from there.
void TResumo::GeraCaixa()
{
    auto& db = dados_.Conexao;
    pdv::db::Query emp(db, QStringLiteral("select CODIGO, ID_PLANO_VENDA from EMPRESA where CODIGO = :e"));
    emp.setParam(QStringLiteral("e"), dados_.idEmpresa);
    emp.open();
    // Without a company row, the id from dados_ still goes into the ledger, with a null plan.
    const int empresa = emp.eof() ? dados_.idEmpresa : emp.asInt(QStringLiteral("CODIGO"));
    const QVariant plano = emp.eof() ? QVariant() : emp.value(QStringLiteral("ID_PLANO_VENDA"));
    emp.close();
    struct Grupo {
        int fpg;
        QVariant conta;
        Currency entrada, saida;
    };
    std::vector<Grupo> grupos;
    // One ledger line per payment form and destination account.
    pdv::db::Query q(db, QStringLiteral("select fp.CODIGO as FPG, fp.FKCONTADESTINO, sum(r.ENTRADA) as ENTRADA, sum(r.SAIDA) "
                                        "as SAIDA from RESUMO_CAIXA r join FORMA_PAGAMENTO fp on fp.DESCRICAO = r.HISTORICO "
                                        "where r.LOTE = :l and r.USUARIO = :u and r.FLAG = 'A' and fp.GERACR in ('X', 'D') "
                                        "group by fp.CODIGO, fp.FKCONTADESTINO order by fp.CODIGO"));
    // The 'A' lines carry FPG 0, so the query finds the form by its description, the text
    // sqlResumo put in HISTORICO. A line whose history matches no form's description posts
    // nothing.
    q.setParams(periodo(lote_, usuario_));
    for (q.open(); !q.eof(); q.next())
        grupos.push_back({q.asInt(QStringLiteral("FPG")), q.value(QStringLiteral("FKCONTADESTINO")),
                          valorDe(q.value(QStringLiteral("ENTRADA"))), valorDe(q.value(QStringLiteral("SAIDA")))});
    q.close();
    const QString historico = (QStringLiteral("FECHAMENTO DO CX:") + dados_.vConta + QStringLiteral("-") + dados_.vUsuario +
                               QStringLiteral("-") + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")))
                                  .left(200);
    const QTime agora = QTime::currentTime();
    for (const Grupo& g : grupos)
        dados_.InsereNumerado(QStringLiteral("CAIXA"), [&](int key) {
            // ID_SUBCAIXA carries the period: the mark that its takings are posted.
            db.execute(QStringLiteral("insert into CAIXA (CODIGO, EMISSAO, DT_CADASTRO, HORA_EMISSAO, EMPRESA, TIPO_MOVIMENTO, "
                                      "DOC, HISTORICO, ENTRADA, SAIDA, ID_USUARIO, FKPLANO, FKCONTA, RESUMO_CAIXA, "
                                      "TRANSFERENCIA, FPG, ID_SUBCAIXA, FKVENDA) values (:c, CURRENT_DATE, CURRENT_DATE, "
                                      ":hora, :emp, 'VA', :doc, :h, :e, :s, :u, :p, :conta, 'S', 0, :fpg, :l, 0)"),
                       {{QStringLiteral("c"), key},
                        {QStringLiteral("hora"), agora},
                        {QStringLiteral("emp"), empresa},
                        {QStringLiteral("doc"), QStringLiteral("CX.") + QString::number(dados_.idCaixa)},
                        {QStringLiteral("h"), historico},
                        {QStringLiteral("e"), pdv::db::fromCurrency(g.entrada)},
                        {QStringLiteral("s"), pdv::db::fromCurrency(g.saida)},
                        {QStringLiteral("u"), usuario_},
                        {QStringLiteral("p"), plano},
                        {QStringLiteral("conta"), g.conta},
                        {QStringLiteral("fpg"), g.fpg},
                        {QStringLiteral("l"), lote_}});
        });
}

bool TResumo::Finaliza(Currency contado)
{
    auto& db = dados_.Conexao;
    return pdv::db::comRetentativas(db, [&] {
        pdv::db::Transaction tx(db);
        // The till account row is held until the commit, so one period's
        // takings are posted once even if two closings meet.
        db.execute(QStringLiteral("update CONTAS set LOTE = LOTE where CODIGO = :c"), {{QStringLiteral("c"), dados_.idCaixa}});
        // Runs ahead of the test and on both paths, so a recount is kept even when the takings are
        // already posted.
        RegistraDinheiro(contado);
        // Tested only after the row update above: tested earlier, two closings could both find
        // nothing posted and both post.
        const bool lancar = !caixaLancado();
        if (lancar) GeraCaixa();
        tx.commit();
        return lancar;
    });
}

// Sums both flags, so the cash side sets the count against the expectation. With cash entries of
// 350,00, a withdrawal of 80,00 and 265,00 counted, saidaD is 345,00 and totalD is -5,00: five
// short. Before the count is recorded, totalD is minus the expected cash.
TotaisResumo TResumo::SomaTotaisResumo()
{
    TotaisResumo t;
    auto& db = dados_.Conexao;
    pdv::db::Query q(db, QStringLiteral("select coalesce(sum(ENTRADA), 0) as E, coalesce(sum(SAIDA), 0) as S from "
                                        "RESUMO_CAIXA where LOTE = :l and USUARIO = :u and TIPO = 'D'"));
    q.setParams(periodo(lote_, usuario_));
    q.open();
    t.entradaD = valorDe(q.value(QStringLiteral("E")));
    t.saidaD = valorDe(q.value(QStringLiteral("S")));
    t.totalD = t.saidaD - t.entradaD;
    q.close();
    // coalesce brings lines with a null TIPO in here, such as receipts whose payment form was not
    // found; a plain <> would leave them out of both sums.
    pdv::db::Query o(db, QStringLiteral("select coalesce(sum(ENTRADA), 0) as E, coalesce(sum(SAIDA), 0) as S from "
                                        "RESUMO_CAIXA where LOTE = :l and USUARIO = :u and coalesce(TIPO, '') <> 'D'"));
    o.setParams(periodo(lote_, usuario_));
    o.open();
    t.entradaT = valorDe(o.value(QStringLiteral("E")));
    t.saidaT = valorDe(o.value(QStringLiteral("S")));
    t.totalT = t.entradaT - t.saidaT;
    return t;
}

namespace {

// A report query that fails, or a summary that finds nothing, stops the
// report with its reason (MontaConsultaResumo's answers). The products of
// a detailed report may be none (a period of cash-ins and receivables
// only): the report still prints, with its products band empty.
template <class Ler>
void MontaConsultaResumo(Ler&& ler, bool vazioPermitido = false)
{
    bool temLinhas = false;
    try {
        temLinhas = ler();
    } catch (const std::exception& e) {
        throw std::runtime_error(QStringLiteral("Erro ao executar consulta: ").toStdString() + e.what());
    }
    // Stands outside the try, so this message does not get the query error's prefix.
    if (!temLinhas && !vazioPermitido) throw std::runtime_error(QStringLiteral("Não exite dados Para Exibir!!").toStdString());
}

}  // namespace

// Reads the summary as stored, without rebuilding it. contado is printed as given and not compared
// with the 'B' line.
DadosRelatorio dadosRelatorio(pdv::core::TDados& dados, TResumo& resumo, Currency contado, bool detalhado)
{
    DadosRelatorio d;
    const CabecalhoComprovante c = cabecalhoComprovante(dados);
    d.fantasia = c.fantasia;
    d.endereco = c.endereco;
    d.numero = c.numero;
    d.bairro = c.bairro;
    d.cidade = c.cidade;
    d.uf = c.uf;
    d.fone = c.fone;
    d.colunas = c.colunas;
    d.agora = c.agora;
    d.caixa = dados.vConta;
    d.usuario = dados.vUsuario;
    d.valor = contado;
    d.parametros = QStringLiteral("DATA: ") + d.agora.date().toString(QStringLiteral("dd/MM/yyyy")) +
                   QStringLiteral(" | USUÁRIO: ") + dados.vUsuario + QStringLiteral(" | CAIXA: ") +
                   QString::number(dados.idCaixa);
    MontaConsultaResumo([&] {
        resumo.OpenTabela();
        return !resumo.linhas().empty();
    });
    d.esperado = resumo.Dinheiro();
    d.linhas = resumo.linhas();
    d.totais = resumo.SomaTotaisResumo();
    if (detalhado) {
        // Takings only: cancelled and still open sales are left out.
        pdv::db::Query v(dados.Conexao,
                         QStringLiteral("select vm.CODIGO, vm.DATA_EMISSAO, vm.DESCONTO, vm.ACRESCIMO, vm.NOME, vm.TOTAL, "
                                        "count(vd.CODIGO) as ITENS from VENDAS_MASTER vm left join VENDAS_DETALHE vd on "
                                        "vd.FKVENDA = vm.CODIGO where vm.LOTE = :l and vm.FK_USUARIO = :u and vm.SITUACAO = "
                                        "'F' group by vm.CODIGO, vm.DATA_EMISSAO, vm.DESCONTO, vm.ACRESCIMO, vm.NOME, "
                                        "vm.TOTAL order by vm.DATA_EMISSAO, vm.CODIGO"));
        v.setParams(periodo(resumo.lote(), resumo.usuario()));
        // ITENS counts detail lines, not units: three of one product on one line count as 1. The
        // left join keeps a sale without lines, with 0 items.
        for (v.open(); !v.eof(); v.next())
            d.vendas.push_back({v.asInt(QStringLiteral("CODIGO")), v.value(QStringLiteral("DATA_EMISSAO")).toDate(),
                                v.text(QStringLiteral("NOME")), v.asInt(QStringLiteral("ITENS")),
                                valorDe(v.value(QStringLiteral("DESCONTO"))), valorDe(v.value(QStringLiteral("ACRESCIMO"))),
                                valorDe(v.value(QStringLiteral("TOTAL")))});
        v.close();
        // A failing products query gets two prefixes, "Erro ao executar fechamento de produtos: "
        // and then "Erro ao executar consulta: ", before the reason.
        try {
            MontaConsultaResumo([&] {
                pdv::db::Query p(dados.Conexao,
                                 QStringLiteral("select p.CODIGO, p.DESCRICAO, p.UNIDADE, sum(vd.QTD) as QTD, sum(vd.TOTAL) as TOTAL "
                                                "from VENDAS_MASTER vm join VENDAS_DETALHE vd on vd.FKVENDA = vm.CODIGO left join "
                                                "PRODUTO p on p.CODIGO = vd.ID_PRODUTO where vm.LOTE = :l and vm.FK_USUARIO = :u and "
                                                "vm.SITUACAO = 'F' group by p.CODIGO, p.DESCRICAO, p.UNIDADE order by p.DESCRICAO"));
                p.setParams(periodo(resumo.lote(), resumo.usuario()));
                // Quantities keep three decimals: 1,275 stays as it is, where valorDe would round
                // it to cents.
                for (p.open(); !p.eof(); p.next())
                    d.produtos.push_back({p.asInt(QStringLiteral("CODIGO")), p.text(QStringLiteral("DESCRICAO")),
                                          p.text(QStringLiteral("UNIDADE")), pdv::db::toCurrency(p.value(QStringLiteral("QTD")), 3),
                                          valorDe(p.value(QStringLiteral("TOTAL")))});
                return !d.produtos.empty();
            }, true);
        } catch (const std::exception& e) {
            throw std::runtime_error(QStringLiteral("Erro ao executar fechamento de produtos: ").toStdString() + e.what());
        }
    }
    return d;
}

void ImprimeRelatorio(pdv::core::TDados& dados, const QString& modelo, const DadosRelatorio& d, int copias,
                      pdv::peripherals::TDMImpressao* impressora)
{
    // Roll layouts are tried first, so a name known to both kinds would go to the POS printer.
    const auto linhas = LayoutBobina(modelo, d);
    if (!linhas) {
        const auto pagina = LayoutPagina(modelo, d);
        if (!pagina) throw std::runtime_error(QStringLiteral("Relatório não encontrado: %1").arg(modelo).toStdString());
        pdv::report::Impressao i;
        i.copias = copias;
        i.nomeTrabalho = pagina->titulo;
        pdv::report::Visualizar(pagina->compor(), i);
        return;
    }
    // Each copy is a separate print, stopped at the first failure: if the second of three fails,
    // the first is already out and the exception is still thrown.
    for (int i = 0; i < copias; ++i)
        if (!ImprimeNaBobina(dados, *linhas, impressora)) throw std::runtime_error("Erro ao imprimir!");
}

void ImprimeResumo(pdv::core::TDados& dados, TResumo& resumo, Currency contado,
                   pdv::peripherals::TDMImpressao* impressora)
{
    // The settings row is found by this computer's name. Without one, both settings reach
    // EscolheRelatorio empty.
    const QString nome = dados.Getcomputer();
    pdv::db::Query t(dados.Conexao, QStringLiteral("select TIPOFECHAMENTO, MEIAFOLHA from VENDAS_TERMINAIS where NOME = :n"));
    t.setParam(QStringLiteral("n"), nome);
    t.open();
    const QString tipo = t.eof() ? QString() : t.text(QStringLiteral("TIPOFECHAMENTO"));
    const QString meia = t.eof() ? QString() : t.text(QStringLiteral("MEIAFOLHA"));
    t.close();
    // Chosen before the data is gathered, so an invalid closing type is refused without running
    // the report queries.
    const EscolhaRelatorio e = EscolheRelatorio(tipo, meia);
    ImprimeRelatorio(dados, e.modelo, dadosRelatorio(dados, resumo, contado, e.detalhado), e.copias, impressora);
}

// Only releases the account; posting the takings is Finaliza's work. A vendaAberta of 0 or less
// means no open sale, and then just the account row changes.
void FechaContaCaixa(pdv::core::TDados& dados, int vendaAberta)
{
    auto& db = dados.Conexao;
    pdv::db::comRetentativas(db, [&] {
        pdv::db::Transaction tx(db);
        // Runs while the sale's CONTAS_MOVIMENTO rows still exist; they are deleted further down,
        // in the same transaction.
        if (vendaAberta > 0) dados.EstornaFinanceiro(vendaAberta);
        db.execute(QStringLiteral("update CONTAS set ID_USUARIO = null, DATA_ABERTURA = null, SITUACAO = 'F', LOTE = 0 where "
                                  "CODIGO = :c"),
                   {{QStringLiteral("c"), dados.idCaixa}});
        // The guard matters: kMovimentosDoPeriodo shows that openings, cash-ins and cash-outs can
        // carry FKVENDA 0, so a delete with 0 would remove them, and not just for this till.
        if (vendaAberta > 0)
            db.execute(QStringLiteral("delete from CONTAS_MOVIMENTO where FKVENDA = :v"), {{QStringLiteral("v"), vendaAberta}});
        tx.commit();
    });
}

}  // namespace pdv::sale
