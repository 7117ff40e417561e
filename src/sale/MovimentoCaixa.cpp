/*
 * Records cash put into or taken out of the till, works out the balance of the drawer and prints
 * the receipt. GravaMovimento refuses bad input first, then in one retried transaction locks the
 * till's account, checks SaldoCaixa for a cash out and writes the movement followed by its ledger
 * line. The MovimentoGravado it returns is the input of ImprimeComprovante, so printing comes
 * after the commit and its result cannot undo a movement. User, period and till are read from the
 * shared TDados, which must hold the current ones before any call.
 */
#include "sale/MovimentoCaixa.h"

#include "core/Udados.h"
#include "peripherals/posprinter/udmImpressao.Dados.h"
#include "peripherals/posprinter/udmImpressao.h"
#include "platform/db/Query.h"
#include "platform/db/Retentativa.h"
#include "platform/db/Transaction.h"
#include "platform/host/Host.h"
#include "platform/host/PrivateFiles.h"

#include <QTime>
#include <memory>
#include <stdexcept>

namespace pdv::sale {

using pdv::Currency;

namespace {

// Reads at four decimals, then rounds to cents, so a sum of 12.3449 becomes 12.34 and the balance
// is compared in whole cents.
Currency dinheiro(const QVariant& v) { return pdv::db::toCurrency(v, 4).round2(); }

// A count still returns a row when nothing matches, so an unknown plan gives 0 rather than null.
int planoExiste(pdv::db::Connection& db, int plano)
{
    return db.scalar(QStringLiteral("select count(*) from PLANO where CODIGO = :c"), {{QStringLiteral("c"), plano}}).toInt();
}

}  // namespace

// Sorted by description, not by key; an empty PLANO gives an empty vector.
std::vector<PlanoConta> planosDeConta(pdv::db::Connection& db)
{
    std::vector<PlanoConta> r;
    pdv::db::Query q(db, QStringLiteral("select CODIGO, DESCRICAO, DC from PLANO order by DESCRICAO"));
    for (q.open(); !q.eof(); q.next())
        r.push_back({q.asInt(QStringLiteral("CODIGO")), q.text(QStringLiteral("DESCRICAO")), q.text(QStringLiteral("DC"))});
    return r;
}

void ContaPeriodo(pdv::db::Connection& db, int usuario, int lote)
{
    // Once per period that was open when the running totals came in, by the
    // database (the totals are written by its triggers and procedures only).
    db.execute(QStringLiteral("execute procedure PDV_CONTA_PERIODO(:l, :u)"),
               {{QStringLiteral("u"), usuario}, {QStringLiteral("l"), lote}});
}

// Adds the period's entries, receipts and cash-form sales and subtracts its cash outs: 100.00 put
// in, 30.00 received, 250.00 sold in cash and 80.00 taken out leave 300.00. The branches are
// joined with "union all" because a plain union would merge two equal rows, such as receipts and
// sales of 50.00 each, and lose one. Every coalesce turns an empty source into zero.
Currency SaldoCaixa(pdv::db::Connection& db, int usuario, int lote)
{
    // Must run before the SELECT, which reads period totals from RESUMO_PERIODO_FORMA. It also
    // means that asking for the balance executes a procedure and is not a pure read.
    ContaPeriodo(db, usuario, lote);
    // The sales part counts what stayed in the drawer from the cash lines of
    // the period's finished sales: VALOR less the change given back.
    static const QString sql = QStringLiteral(
        "select coalesce(sum(E - S), 0) from ("
        " select coalesce(sum(m.ENTRADA), 0) as E, coalesce(sum(m.SAIDA), 0) as S from CONTAS_MOVIMENTO m"
        "  where %1"
        " union all"
        " select coalesce(sum(r.VALOR_RECEBIDO), 0), 0 from CRRECEBIMENTO r where r.FKUSUARIO = :u and r.ID_SUBCAIXA = :l"
        " union all"
        " select coalesce(sum(t.VALOR), 0), 0 from RESUMO_PERIODO_FORMA t join FORMA_PAGAMENTO p on p.CODIGO = t.ID_FORMA"
        "  where t.USUARIO = :u and t.LOTE = :l and p.TIPO = 'D')")
                                  .arg(QString::fromLatin1(kMovimentosDoPeriodo));
    // Only :u and :l are bound, so the condition inserted from kMovimentosDoPeriodo can use no
    // other parameter.
    return dinheiro(db.scalar(sql, {{QStringLiteral("u"), usuario}, {QStringLiteral("l"), lote}}));
}

// Throws std::runtime_error with the operator's message on a refusal; a normal return means both
// rows are committed.
MovimentoGravado GravaMovimento(pdv::core::TDados& dados, const MovimentoCaixa& m)
{
    // Any type other than kSuprimento counts as a cash out, so an unexpected value still meets the
    // balance check.
    const bool sangria = m.vTipo != QLatin1String(kSuprimento);
    // Trimmed before the test, so a text of blanks alone is refused as empty.
    const QString historico = m.historico.trimmed().toUpper();
    if (historico.isEmpty()) throw std::runtime_error("Informe o HISTÓRICO!");
    if (m.plano <= 0) throw std::runtime_error("Selecione Tipo de Conta!");
    // Zero and negative values are refused: the direction comes from the type, not from the sign.
    if (m.valor <= Currency()) throw std::runtime_error("Informe o VALOR!");
    auto& db = dados.Conexao;
    // The plan is checked before anything is written: a movement never
    // stands without its ledger line.
    if (planoExiste(db, m.plano) == 0) throw std::runtime_error("Plano de contas não foi encontrado!");

    pdv::db::Query emp(db, QStringLiteral("select CODIGO, ID_CAIXA_GERAL from EMPRESA where CODIGO = :e"));
    emp.setParam(QStringLiteral("e"), dados.idEmpresa);
    emp.open();
    // Without an EMPRESA row the current company's id is used and the ledger line gets a null
    // FKCONTA.
    const int empresa = emp.eof() ? dados.idEmpresa : emp.asInt(QStringLiteral("CODIGO"));
    const QVariant caixaGeral = emp.eof() ? QVariant() : emp.value(QStringLiteral("ID_CAIXA_GERAL"));
    emp.close();
    // With no cash form registered, min gives null, which reads as 0 and is written further down
    // as a null FPG.
    const int fpg = db.scalar(QStringLiteral("select min(CODIGO) from FORMA_PAGAMENTO where TIPO = 'D'")).toInt();

    // The body may run more than once, so the balance, the keys and both inserts are made anew on
    // each try; only values that do not depend on the till's state are read outside.
    return pdv::db::comRetentativas(db, [&] {
        pdv::db::Transaction tx(db);
        // The till account row stays locked until the commit: a second cash
        // out of this till waits here and then reads the balance this one
        // left.
        db.execute(QStringLiteral("update CONTAS set LOTE = LOTE where CODIGO = :c"), {{QStringLiteral("c"), dados.idCaixa}});
        if (sangria) {
            // Read after the lock, inside the same transaction; read earlier, it could miss
            // another cash out. The test is strict: with 80.00 in the drawer, 80.00 may leave and
            // 80.01 is refused.
            const Currency saldo = SaldoCaixa(db, dados.idUsuario, dados.Lote);
            if (saldo < m.valor)
                // The balance as the screen shows money: decimal comma.
                throw std::runtime_error(("Saldo do caixa insuficiente!\rSaldo:" + saldo.toString(2, ',')));
        }
        MovimentoGravado g;
        g.data = QDate::currentDate();
        // The caller gets the whole text, while both inserts store its first 200 characters.
        g.historico = historico;
        // One side is always zero: a cash out of 50.00 has entrada 0.00 and saida 50.00.
        g.entrada = sangria ? Currency() : m.valor;
        g.saida = sangria ? m.valor : Currency();
        // Taken once so that the movement and its ledger line carry the same time.
        const QTime agora = QTime::currentTime();
        g.codigo = dados.InsereNumerado(QStringLiteral("CONTAS_MOVIMENTO"), [&](int key) {
            db.execute(QStringLiteral("insert into CONTAS_MOVIMENTO (CODIGO, ID_CONTA_CAIXA, FKCONTA, HISTORICO, DATA, HORA, "
                                      "ENTRADA, SAIDA, FKVENDA, LOTE, ID_USUARIO) values (:c, :cx, :cx, :h, :d, :hora, :e, "
                                      ":s, 0, :l, :u)"),
                       {{QStringLiteral("c"), key},
                        {QStringLiteral("cx"), dados.idCaixa},
                        {QStringLiteral("h"), historico.left(200)},
                        {QStringLiteral("d"), QDateTime(g.data, QTime(0, 0))},
                        {QStringLiteral("hora"), agora},
                        {QStringLiteral("e"), pdv::db::fromCurrency(g.entrada)},
                        {QStringLiteral("s"), pdv::db::fromCurrency(g.saida)},
                        {QStringLiteral("l"), dados.Lote},
                        {QStringLiteral("u"), dados.idUsuario}});
        });
        // Needs the movement's key, so the movement has to be inserted first. The ledger's
        // document and amounts come from this result, not from g.
        const LancamentoLivro l = lancamentoDoMovimento(m, g.codigo);
        g.linhaLivro = dados.InsereNumerado(QStringLiteral("CAIXA"), [&](int key) {
            db.execute(QStringLiteral("insert into CAIXA (CODIGO, EMISSAO, DT_CADASTRO, HORA_EMISSAO, EMPRESA, DOC, HISTORICO, "
                                      "ENTRADA, SAIDA, ID_USUARIO, FKPLANO, FKCONTA, TIPO_MOVIMENTO, FKVENDA, TRANSFERENCIA, "
                                      "FPG) values (:c, CURRENT_DATE, CURRENT_DATE, :hora, :emp, :doc, :h, :e, :s, :u, :p, "
                                      ":conta, 'VA', 0, 0, :fpg)"),
                       {{QStringLiteral("c"), key},
                        {QStringLiteral("hora"), agora},
                        {QStringLiteral("emp"), empresa},
                        {QStringLiteral("doc"), l.doc},
                        {QStringLiteral("h"), historico.left(200)},
                        {QStringLiteral("e"), pdv::db::fromCurrency(l.entrada)},
                        {QStringLiteral("s"), pdv::db::fromCurrency(l.saida)},
                        {QStringLiteral("u"), dados.idUsuario},
                        {QStringLiteral("p"), m.plano},
                        {QStringLiteral("conta"), caixaGeral},
                        {QStringLiteral("fpg"), fpg > 0 ? QVariant(fpg) : QVariant()}});
        });
        // Both rows become visible together here, and the lock on the till's account ends.
        tx.commit();
        return g;
    });
}

CabecalhoComprovante cabecalhoComprovante(pdv::core::TDados& dados)
{
    // Fields keep their defaults when the company has no row.
    CabecalhoComprovante c;
    pdv::db::Query e(dados.Conexao, QStringLiteral("select FANTASIA, ENDERECO, NUMERO, BAIRRO, CIDADE, UF, FONE from EMPRESA "
                                                   "where CODIGO = :e"));
    e.setParam(QStringLiteral("e"), dados.idEmpresa);
    e.open();
    if (!e.eof()) {
        c.fantasia = e.text(QStringLiteral("FANTASIA"));
        c.endereco = e.text(QStringLiteral("ENDERECO"));
        c.numero = e.text(QStringLiteral("NUMERO"));
        c.bairro = e.text(QStringLiteral("BAIRRO"));
        c.cidade = e.text(QStringLiteral("CIDADE"));
        c.uf = e.text(QStringLiteral("UF"));
        c.fone = e.text(QStringLiteral("FONE"));
    }
    e.close();
    const int colunas = dados.Conexao.scalar(QStringLiteral("select COLUNAS from VENDAS_TERMINAIS where NOME = :n"),
                                             {{QStringLiteral("n"), dados.Getcomputer()}})
                            .toInt();
    // A terminal that is missing or has a null COLUNAS reads as 0, which leaves the default width
    // in place.
    if (colunas > 0) c.colunas = colunas;
    c.usuario = dados.vUsuario;
    c.conta = dados.vConta;
    // The moment the header is built, not the time stored with the movement.
    c.agora = QDateTime::currentDateTime();
    return c;
}

// True only after the text was handed to the printer. An inactive printer or a standard exception
// gives false instead of an error, even if the logo had already gone out.
bool ImprimeNaBobina(pdv::core::TDados& dados, const QStringList& linhas, pdv::peripherals::TDMImpressao* impressora)
{
    const QString texto = linhas.join(u'\n') + u'\n';
    pdv::peripherals::ImpressoraDaVez dm(dados, impressora);
    bool impresso = false;
    try {
        dm->ConfiguraImpressora();
        if (dm->KitPosPrinter1.Ativo()) {
            dm->ImprimeLogo();
            dm->ImprimeTexto(texto.toStdString());
            impresso = true;
        }
    } catch (const std::exception&) {
        impresso = false;
    }
    return impresso;
}

// The text goes to Suprimento.txt before the printer is tried, so the file is written even when
// the result is false. Both get the same lines.
bool ImprimeComprovante(pdv::core::TDados& dados, const QString& vTipo, const MovimentoGravado& m,
                        pdv::peripherals::TDMImpressao* impressora)
{
    const QStringList linhas = LinhasComprovante(cabecalhoComprovante(dados), vTipo, m);
    pdv::host::writePrivateFile(pdv::host::besideExecutable(QStringLiteral("Suprimento.txt")),
                                (linhas.join(u'\n') + u'\n').toUtf8());
    return ImprimeNaBobina(dados, linhas, impressora);
}

}  // namespace pdv::sale
