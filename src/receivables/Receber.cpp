/*
 * Keeps the accounts receivable in the database, from a new entry through its receipts to deletion
 * or a dunning message. CRECEBER holds the receivables, CRRECEBIMENTO their receipts and CAIXA the
 * money rows those receipts give rise to. A settlement locks the receivable, inserts the receipt,
 * and then has recalcula derive balance, status and date from the receipts table, so receipts must
 * be written or deleted before that call. The validators return a refusal for a form to show, and
 * the saving functions run them again and throw RecusaReceber. Database writes happen inside a
 * Transaction that is committed as the last step, so an exception on the way leaves nothing
 * committed.
 */
#include "platform/kit/KitQtTexto.h"
#include "receivables/Receber.h"

#include "core/Udados.Consultas.h"
#include "core/Udados.Mensagens.h"
#include "core/Udados.Valores.h"
#include "core/Udados.h"
#include "platform/db/Query.h"
#include "platform/db/Retentativa.h"
#include "platform/db/Transaction.h"

#include <QTime>

#include <algorithm>

namespace pdv::receivables {

using pdv::db::Query;
using pdv::db::Transaction;
using pdv::core::TDados;

namespace {


// Cuts after the second decimal instead of rounding, so 10.019 becomes 10.01. RateiaLote relies on
// this so that shares handed to the earlier rows never add up to more than the total being split.
Currency trunc2(Currency v) { return v.rounded(2, Rounding::Truncate); }
Currency trunc3(Currency v) { return pdv::core::Truncar(v, 3); }
Currency round2(Currency v) { return v.round2(); }
Currency cem() { return Currency(100); }

// Reads a money column at the given number of decimals. Two suit amounts; the percentage rates
// JUROS_DIA and TAXA are read with four, because two would lose part of a small daily rate.
Currency ler(const Query& q, const char* campo, int escala = 2)
{
    return pdv::db::toCurrency(q.value(QString::fromLatin1(campo)), escala);
}
// An invalid QDate becomes a null that still carries the date type, so the column is cleared
// instead of receiving a meaningless date.
QVariant dataOuNulo(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate)); }
// Typed integer null for optional keys such as till, batch or client, which are stored as null and
// not as 0.
QVariant nulo() { return QVariant(QMetaType(QMetaType::Int)); }

// The company settings the receivables read.
struct Empresa {
    // ID_CAIXA_GERAL is the account a new single settlement starts with, and ID_PLANO_TAXA_CARTAO
    // is the plan under which payment fees are posted.
    int CODIGO = 0, ID_CAIXA_GERAL = 0, CARENCIA_JUROS = 0, ID_PLANO_TAXA_CARTAO = 0;
    // A percentage per day of delay: LerMarcadas multiplies it by the days and the rest, then
    // divides by 100.
    Currency JUROS_DIA;
    QString FANTASIA, MENSAGEM_COBRANCA;
};
// Without an EMPRESA row the result carries just the code, with the other settings zero or empty.
// NovaBaixa then proposes account 0, which ValidaBaixa refuses with a message asking for the
// account to be configured.
Empresa lerEmpresa(TDados& d)
{
    Query q(d.Conexao, QStringLiteral("select CODIGO, ID_CAIXA_GERAL, CARENCIA_JUROS, ID_PLANO_TAXA_CARTAO, JUROS_DIA, "
                                      "FANTASIA, MENSAGEM_COBRANCA from EMPRESA where CODIGO = :c"));
    q.setParam(QStringLiteral("c"), d.idEmpresa);
    q.open();
    Empresa e;
    e.CODIGO = d.idEmpresa;
    if (q.eof()) return e;
    e.ID_CAIXA_GERAL = q.asInt(QStringLiteral("ID_CAIXA_GERAL"));
    e.CARENCIA_JUROS = q.asInt(QStringLiteral("CARENCIA_JUROS"));
    e.ID_PLANO_TAXA_CARTAO = q.asInt(QStringLiteral("ID_PLANO_TAXA_CARTAO"));
    e.JUROS_DIA = ler(q, "JUROS_DIA", 4);
    e.FANTASIA = q.text(QStringLiteral("FANTASIA"));
    e.MENSAGEM_COBRANCA = q.text(QStringLiteral("MENSAGEM_COBRANCA"));
    return e;
}

// The fee of a payment form, in percent. An unknown form yields zero, and the callers then write
// no fee row.
Currency taxaForma(TDados& d, int forma)
{
    Query q(d.Conexao, QStringLiteral("select TAXA from FORMA_PAGAMENTO where CODIGO = :c"));
    q.setParam(QStringLiteral("c"), forma);
    q.open();
    return q.eof() ? Currency{} : ler(q, "TAXA", 4);
}

// One cash book row. Both callers put the code of the receipt in FKRECEBER, not that of the
// receivable; LimpaCaixa is called with that same receipt code. Income fills ENTRADA and a fee
// fills SAIDA, with the other side at zero.
struct LinhaCaixa {
    int EMPRESA = 0, FKPLANO = 0, FKCONTA = 0, FPG = 0, FKRECEBER = 0, ID_USUARIO = 0;
    QDate EMISSAO;
    QString DOC, HISTORICO, TIPO_MOVIMENTO;
    Currency ENTRADA, SAIDA;
};
// The code comes from InsereNumerado through the lambda. The creation date and time are those of
// the moment of writing, while EMISSAO is the date the caller chose for the settlement, which may
// be another day.
void insereCaixa(TDados& d, const LinhaCaixa& c, const Sessao& s)
{
    d.InsereNumerado(QStringLiteral("CAIXA"), [&](int codigo) {
        Query q(d.Conexao,
                QStringLiteral("insert into CAIXA (CODIGO, EMPRESA, DT_CADASTRO, EMISSAO, HORA_EMISSAO, DOC, HISTORICO, "
                               "ENTRADA, SAIDA, FKPLANO, FKCONTA, FPG, FKRECEBER, TIPO_MOVIMENTO, ECARTAO, ID_USUARIO, "
                               "TRANSFERENCIA, ID_SUBCAIXA) values (:codigo, :empresa, :hoje, :emissao, :hora, :doc, "
                               ":historico, :entrada, :saida, :plano, :conta, :fpg, :receber, :tipo, 'C', :usuario, 0, "
                               ":subcaixa)"));
        // HISTORICO is cut to 200 characters, so a long client name plus the fee text cannot
        // exceed that length. FPG is an int here but is bound as text. ID_SUBCAIXA is filled only
        // when the session posts to a till.
        q.setParams({{QStringLiteral("codigo"), codigo},
                     {QStringLiteral("empresa"), c.EMPRESA},
                     {QStringLiteral("hoje"), QDate::currentDate()},
                     {QStringLiteral("emissao"), c.EMISSAO},
                     {QStringLiteral("hora"), QTime::currentTime()},
                     {QStringLiteral("doc"), c.DOC},
                     {QStringLiteral("historico"), c.HISTORICO.left(200)},
                     {QStringLiteral("plano"), c.FKPLANO},
                     {QStringLiteral("conta"), c.FKCONTA},
                     {QStringLiteral("fpg"), QString::number(c.FPG)},
                     {QStringLiteral("receber"), c.FKRECEBER},
                     {QStringLiteral("tipo"), c.TIPO_MOVIMENTO},
                     {QStringLiteral("usuario"), s.idUsuario},
                     {QStringLiteral("subcaixa"), s.lancamentoCaixa ? QVariant(s.idLote) : nulo()}});
        q.setParam(QStringLiteral("entrada"), c.ENTRADA);
        q.setParam(QStringLiteral("saida"), c.SAIDA);
        q.execute();
    });
}

// Says what has just happened to the receipts. The amounts are summed the same way in the three
// modes; status, date and the handling of receivables without money differ.
enum class Recalculo { Baixa, Lote, Estorno };

// Brings the receivable back in line with its receipts.
void recalcula(TDados& d, int receber, Recalculo modo, const QDate& dataBaixa = {})
{
    // The sums are taken afresh from the receipts instead of adding a difference to the stored
    // figures, so running this twice gives the same result. An aggregate without grouping returns
    // one row even with no receipts, and coalesce turns its null sums into zero.
    Query s(d.Conexao, QStringLiteral("select coalesce(sum(JUROS), 0) as J, coalesce(sum(DESCONTO), 0) as D, "
                                      "coalesce(sum(VALOR_RECEBIDO), 0) as V, max(DATA) as ULTIMA from CRRECEBIMENTO "
                                      "where FKRECEBER = :c"));
    s.setParam(QStringLiteral("c"), receber);
    s.open();
    const Currency juros = ler(s, "J"), desconto = ler(s, "D"), recebido = ler(s, "V");
    const QDate ultima = s.value(QStringLiteral("ULTIMA")).toDate();
    s.close();
    // GravaLote passes all rows of the batch, including those the money did not reach. A
    // receivable with nothing received so far keeps its status and date untouched.
    if (modo == Recalculo::Lote && recebido <= Currency{}) return;

    Query r(d.Conexao, QStringLiteral("select VALOR, SITUACAO from CRECEBER where CODIGO = :c"));
    r.setParam(QStringLiteral("c"), receber);
    r.open();
    if (r.eof()) return;
    const Currency valor = ler(r, "VALOR");
    QString situacao = r.text(QStringLiteral("SITUACAO"));
    r.close();
    // VALOR_RECEBIDO includes interest, which does not reduce the debt, while a discount reduces
    // it without money. For a value of 100.00 with 95.00 received, 5.00 interest and 10.00
    // discount, the rest is 100 - (95 - 5 + 10) = 0.
    const Currency resto = valor - (recebido - juros + desconto);
    const Currency centavo = Currency::cents(1);
    QVariant data;
    switch (modo) {
    case Recalculo::Baixa:
        // A rest of up to one cent counts as paid, so 0.01 gives T and 0.02 gives P. The rest
        // itself is still stored below, and the date is that of the receipt just written.
        situacao = round2(resto) <= centavo ? QStringLiteral("T") : QStringLiteral("P");
        data = dataBaixa;
        break;
    case Recalculo::Lote:
        situacao = trunc3(resto) <= centavo ? QStringLiteral("T") : QStringLiteral("P");
        // A batch may include receivables that had earlier receipts, so the date is the latest one
        // found among the receipts.
        data = dataOuNulo(ultima);
        break;
    case Recalculo::Estorno:
        // With no money left the receivable is open again; with a positive rest it is partly paid.
        // If neither holds, the status read from the row stays, for instance T when the remaining
        // receipts still cover the value.
        if (recebido.isZero()) situacao = QStringLiteral("A");
        else if (resto > Currency{}) situacao = QStringLiteral("P");
        // A reversal clears the receipt date, whether or not other receipts remain.
        data = dataOuNulo({});
        break;
    }
    Query u(d.Conexao, QStringLiteral("update CRECEBER set DATA_RECEBIMENTO = :data, DESCONTO = :desconto, JUROS = "
                                      ":juros, VRECEBIDO = :recebido, VL_RESTANTE = :resto, SITUACAO = :situacao "
                                      "where CODIGO = :c"));
    u.setParam(QStringLiteral("data"), data);
    u.setParam(QStringLiteral("desconto"), desconto);
    u.setParam(QStringLiteral("juros"), juros);
    u.setParam(QStringLiteral("recebido"), recebido);
    u.setParam(QStringLiteral("resto"), round2(resto));
    u.setParam(QStringLiteral("situacao"), situacao);
    u.setParam(QStringLiteral("c"), receber);
    u.execute();
}

// Writes one receipt and returns its code, which the callers need for the cash book rows. A client
// or batch of 0 means none: single settlement passes 0 for both, while a batch passes its client
// and its own code.
int insereRecebimento(TDados& d, const Parcela& p, int cliente, const QDate& data, int plano, int conta, int forma,
                      const QString& cheque, int lote, const Sessao& s)
{
    return d.InsereNumerado(QStringLiteral("CRRECEBIMENTO"), [&](int codigo) {
        Query q(d.Conexao,
                QStringLiteral("insert into CRRECEBIMENTO (CODIGO, FKRECEBER, FKCLIENTE, DATA, FKPLANO, FK_FORMA_PGTO, "
                               "FKCONTA, NUMERO_CHEQUE, VALOR_PARCELA, PERC_JUROS, JUROS, PERC_DESCONTO, DESCONTO, "
                               "VALOR_RECEBIDO, FKKEMPRESA, FKUSUARIO, ID_SUBCAIXA, FKLOTE) values (:codigo, :receber, "
                               ":cliente, :data, :plano, :forma, :conta, :cheque, :parcela, :pjuros, :juros, :pdesconto, "
                               ":desconto, :recebido, :empresa, :usuario, :subcaixa, :lote)"));
        // Missing client, cheque, till and batch are stored as null. The user is recorded only for
        // a batch or a till session; a single settlement outside a till leaves FKUSUARIO null.
        q.setParams({{QStringLiteral("codigo"), codigo},
                     {QStringLiteral("receber"), p.FKRECEBER},
                     {QStringLiteral("cliente"), cliente > 0 ? QVariant(cliente) : nulo()},
                     {QStringLiteral("data"), data},
                     {QStringLiteral("plano"), plano},
                     {QStringLiteral("forma"), forma},
                     {QStringLiteral("conta"), conta},
                     {QStringLiteral("cheque"), cheque.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(cheque)},
                     {QStringLiteral("empresa"), s.idEmpresa},
                     {QStringLiteral("usuario"), lote > 0 || s.lancamentoCaixa ? QVariant(s.idUsuario) : nulo()},
                     {QStringLiteral("subcaixa"), s.lancamentoCaixa ? QVariant(s.idLote) : nulo()},
                     {QStringLiteral("lote"), lote > 0 ? QVariant(lote) : nulo()}});
        q.setParam(QStringLiteral("parcela"), p.VALOR_PARCELA);
        q.setParam(QStringLiteral("pjuros"), p.PERC_JUROS);
        q.setParam(QStringLiteral("juros"), p.JUROS);
        q.setParam(QStringLiteral("pdesconto"), p.PERC_DESCONTO);
        q.setParam(QStringLiteral("desconto"), p.DESCONTO);
        q.setParam(QStringLiteral("recebido"), p.VALOR_RECEBIDO);
        q.execute();
    });
}

// Document text that links a cash row to its origin: receivable 15 with receipt 7 gives REC.15/7.
QString docRecibo(int receber, int recibo) { return QStringLiteral("REC.%1/%2").arg(receber).arg(recibo); }

}  // namespace

// ---- the list ------------------------------------------------------------------

namespace {
// Columns are looked up by name, so a query feeding this function must supply them all, including
// RAZAO and VENDEDOR, which are not CRECEBER columns but come from joins in LerUmReceber. A column
// added here has to be added to those queries too.
LinhaReceber linhaDe(const Query& q)
{
    LinhaReceber l;
    l.CODIGO = q.asInt(QStringLiteral("CODIGO"));
    l.FKCLIENTE = q.asInt(QStringLiteral("FKCLIENTE"));
    l.FKEMPRESA = q.asInt(QStringLiteral("FKEMPRESA"));
    l.FK_VENDA = q.asInt(QStringLiteral("FK_VENDA"));
    l.FK_NFE = q.asInt(QStringLiteral("FK_NFE"));
    l.ID_VENDEDOR = q.asInt(QStringLiteral("ID_VENDEDOR"));
    l.FK_USUARIO = q.asInt(QStringLiteral("FK_USUARIO"));
    l.DATA = q.value(QStringLiteral("DATA")).toDate();
    l.DTVENCIMENTO = q.value(QStringLiteral("DTVENCIMENTO")).toDate();
    l.DATA_RECEBIMENTO = q.value(QStringLiteral("DATA_RECEBIMENTO")).toDate();
    l.DOC = q.text(QStringLiteral("DOC"));
    l.HISTORICO = q.text(QStringLiteral("HISTORICO"));
    l.RAZAO = q.text(QStringLiteral("RAZAO"));
    l.VENDEDOR = q.text(QStringLiteral("VENDEDOR"));
    l.SITUACAO = q.text(QStringLiteral("SITUACAO"));
    l.TIPO = q.text(QStringLiteral("TIPO"));
    l.FLAG = q.text(QStringLiteral("FLAG"));
    l.NBOLETO = q.text(QStringLiteral("NBOLETO"));
    l.VALOR = ler(q, "VALOR");
    l.DESCONTO = ler(q, "DESCONTO");
    l.JUROS = ler(q, "JUROS");
    l.VRECEBIDO = ler(q, "VRECEBIDO");
    l.VL_RESTANTE = ler(q, "VL_RESTANTE");
    return l;
}
}  // namespace

// Loads the whole result into memory. The overload with a start and a count fetches one page of
// the same query.
std::vector<LinhaReceber> LerReceber(TDados& d, const ConsultaReceber& c)
{
    std::vector<LinhaReceber> out;
    Query q(d.Conexao, c.sql);
    q.setParams(c.params);
    for (q.open(); !q.eof(); q.next()) out.push_back(linhaDe(q));
    return out;
}

// The start counts from zero, whereas the rows clause counts from one and includes both ends:
// start 50 with a count of 25 asks for rows 51 to 75. The sums are made in 64 bits so that a large
// start cannot overflow an int. Pages are only consistent if the query has a fixed order.
std::vector<LinhaReceber> LerReceber(TDados& d, const ConsultaReceber& c, int primeira, int quantas)
{
    std::vector<LinhaReceber> out;
    // Nothing requested means an empty page, without going to the database.
    if (quantas <= 0) return out;
    // Two numbers of our own, never operator text.
    Query q(d.Conexao, c.sql + QStringLiteral(" rows %1 to %2").arg(qint64(primeira) + 1).arg(qint64(primeira) + quantas));
    q.setParams(c.params);
    for (q.open(); !q.eof(); q.next()) out.push_back(linhaDe(q));
    return out;
}

namespace {

// Binds the same parameters as the list, so totals and rows answer the same filter. The totals
// query must name its columns ARECEBER and RECEBIDO.
TotaisReceber somaTotais(TDados& d, const ConsultaReceber& c)
{
    Query q(d.Conexao, c.totais);
    q.setParams(c.params);
    q.open();
    TotaisReceber t;
    if (!q.eof()) {
        t.aReceber = ler(q, "ARECEBER");
        t.recebido = ler(q, "RECEBIDO");
    }
    return t;
}

}  // namespace

namespace {

// The rows beyond one per key the list's totals let stand before a refresh
// folds them: the sum reads at most about twice the keys plus these, and a
// fold writes a few rows per row it removes.
constexpr int kFolgaTotais = 1000;

// The folding is done by the stored procedure that this select calls, so it writes although it
// looks like a read and needs a transaction that the caller commits. The result is the CHAVES
// value; 0 also stands for a fold given up because of a concurrent one. Other database errors pass
// through.
int dobra(TDados& d, int folga)
{
    try {
        return d.Conexao.scalar(QStringLiteral("select CHAVES from PDV_COMPACTA_TOTAIS_RECEBER(:f)"),
                                {{QStringLiteral("f"), folga}})
            .toInt();
    } catch (const pdv::db::DbError& e) {
        // Another terminal is folding the same rows: its fold stands, this
        // one is undone.
        if (!pdv::db::conflitoConcorrente(e)) throw;
        return 0;
    }
}

}  // namespace

// Folds on request, apart from reading totals, with the slack chosen by the caller. The commit
// also follows a fold that was given up, in which case the result is 0.
int DobraTotais(TDados& d, int folga)
{
    Transaction tx(d.Conexao);
    const int chaves = dobra(d, folga);
    tx.commit();
    return chaves;
}

// Two routes: a query not based on maintained totals is summed directly, and one that is goes
// through the fold and the sum in a single transaction.
TotaisReceber Totais(TDados& d, const ConsultaReceber& c)
{
    if (!c.totaisMantidos) return somaTotais(d, c);
    // A key's total is the sum of its rows: the sum must see all of one
    // moment's (a read-committed read could meet a fold's new rows beside
    // the rows they replace), hence one snapshot transaction, with the fold
    // first when it is due.
    const bool propria = !d.Conexao.inTransaction();
    Transaction tx(d.Conexao);
    // The fold runs only if no transaction was open on entry. That question is asked before tx is
    // created, as afterwards the connection would be in one anyway. Inside a caller's transaction
    // the totals are just read, so the fold's writes do not become part of the caller's work.
    if (propria) dobra(d, kFolgaTotais);
    const TotaisReceber t = somaTotais(d, c);
    tx.commit();
    return t;
}

// The left joins keep a receivable whose client or seller row is missing. An unknown code throws,
// so callers such as ExcluiReceber need not test for an empty result.
LinhaReceber LerUmReceber(TDados& d, int codigo)
{
    Query q(d.Conexao, QStringLiteral("select r.*, p.RAZAO, v.NOME as VENDEDOR from CRECEBER r left join PESSOA p on "
                                      "p.CODIGO = r.FKCLIENTE left join VENDEDORES v on v.CODIGO = r.ID_VENDEDOR "
                                      "where r.CODIGO = :c"));
    q.setParam(QStringLiteral("c"), codigo);
    q.open();
    if (q.eof()) throw RecusaReceber("Não existem contas a serem baixadas");
    return linhaDe(q);
}

// Totals for rows already in memory, without a query. The open amount follows the same arithmetic
// as recalcula: value 100.00 plus interest 5.00 less discount 10.00 less received 60.00 leaves
// 35.00.
TotaisReceber Totais(const std::vector<LinhaReceber>& linhas)
{
    TotaisReceber t;
    for (const auto& l : linhas) {
        t.aReceber += l.VALOR + l.JUROS - l.DESCONTO - l.VRECEBIDO;
        t.recebido += l.VRECEBIDO;
    }
    return t;
}

// ---- marks ---------------------------------------------------------------------

bool AlternaMarca(TDados& d, int codigo)
{
    // Reads the present mark and writes its opposite in one transaction. The result tells whether
    // the mark changed.
    return pdv::db::comRetentativas(d.Conexao, [&] {
        Transaction tx(d.Conexao);
        Query q(d.Conexao, QStringLiteral("select VL_RESTANTE, FLAG, FK_USUARIO from CRECEBER where CODIGO = :c"));
        q.setParam(QStringLiteral("c"), codigo);
        q.open();
        // A missing receivable or one with nothing left to pay cannot be marked or unmarked.
        // Leaving here without a commit is harmless to the data, since nothing has been written
        // yet.
        if (q.eof() || ler(q, "VL_RESTANTE") <= Currency{}) return false;
        const bool marcada = q.text(QStringLiteral("FLAG")) == QLatin1String("S");
        const int usuario = q.asInt(QStringLiteral("FK_USUARIO"));
        q.close();
        Query u(d.Conexao, QStringLiteral("update CRECEBER set FLAG = :f, FK_USUARIO = :u where CODIGO = :c"));
        u.setParam(QStringLiteral("c"), codigo);
        if (marcada) {
            u.setParam(QStringLiteral("f"), QStringLiteral("N"));
            // Unmarking removes the user only if it is the current one; a different user's code is
            // written back as it was.
            u.setParam(QStringLiteral("u"), usuario == d.idUsuario ? nulo() : QVariant(usuario));
        } else {
            u.setParam(QStringLiteral("f"), QStringLiteral("S"));
            u.setParam(QStringLiteral("u"), d.idUsuario);
        }
        u.execute();
        tx.commit();
        return true;
    });
}

// Sets one state on all given codes under a single commit. Unlike AlternaMarca it changes FLAG
// alone: it neither looks at the rest nor touches FK_USUARIO. An unknown code simply updates no
// row.
void MarcaTodos(TDados& d, const std::vector<int>& codigos, bool marcar)
{
    pdv::db::comRetentativas(d.Conexao, [&] {
        Transaction tx(d.Conexao);
        Query u(d.Conexao, QStringLiteral("update CRECEBER set FLAG = :f where CODIGO = :c"));
        for (int c : codigos) {
            u.setParam(QStringLiteral("f"), marcar ? QStringLiteral("S") : QStringLiteral("N"));
            u.setParam(QStringLiteral("c"), c);
            u.execute();
        }
        tx.commit();
    });
}

// ---- entry and monthly copies ------------------------------------------------------

std::vector<QDate> VencimentosCopias(const QDate& vencimento, int repetir)
{
    std::vector<QDate> out;
    if (!vencimento.isValid()) return out;
    // The day is kept from the first due date and shortened per month, not carried from copy to
    // copy. From 31 January the series goes to 28 February and then back to 31 March.
    const int dia = vencimento.day();
    int ano = vencimento.year(), mes = vencimento.month();
    // The original entry counts as the first, so a repeat of 3 yields two dates, and 1 or less
    // yields none.
    for (int i = 1; i < repetir; ++i) {
        if (++mes > 12) {
            mes = 1;
            ++ano;
        }
        // February is held to 28 days in leap years as well, so 30 January 2024 is followed by 28
        // February 2024.
        const int ultimo = mes == 2 ? 28 : QDate(ano, mes, 1).daysInMonth();
        out.push_back(QDate(ano, mes, std::min(dia, ultimo)));
    }
    return out;
}

// Stops at the first problem and names the column it concerns beside the message. No value means
// that the entry may be saved.
std::optional<Recusa> ValidaLancamento(const LancamentoReceber& l)
{
    if (l.FKCLIENTE <= 0) return Recusa{QStringLiteral("Digite o Cliente!"), QStringLiteral("FKCLIENTE")};
    if (l.DOC.trimmed().isEmpty()) return Recusa{QStringLiteral("Digite o Documento!"), QStringLiteral("DOC")};
    if (!l.DTVENCIMENTO.isValid())
        return Recusa{QStringLiteral("Digite a data de vencimento!"), QStringLiteral("DTVENCIMENTO")};
    if (l.VALOR <= Currency{}) return Recusa{QStringLiteral("Digite o Valor!"), QStringLiteral("VALOR")};
    return std::nullopt;
}

// An early check on a row already loaded. GravaLancamento tests the status again on the locked
// row, because a receipt may have arrived since the row was read.
void PodeAlterar(const LinhaReceber& r)
{
    if (r.SITUACAO == QLatin1String("P") || r.SITUACAO == QLatin1String("T"))
        throw RecusaReceber("Não é permitido alterar contas baixadas Parcialmente ou Totalmente!");
}

// A CODIGO of 0 inserts a new entry with its monthly copies; another value updates that entry. The
// result is the code of the entry itself, not of a copy.
int GravaLancamento(TDados& d, const LancamentoReceber& l)
{
    if (auto r = ValidaLancamento(l)) throw RecusaReceber(r->mensagem.toStdString());
    // Bounds the series: zero or a negative number behaves like a single entry, and at most 999
    // copies are created.
    const int repetir = std::clamp(l.repetir, 1, 1000);
    return pdv::db::comRetentativas(d.Conexao, [&] {
        Transaction tx(d.Conexao);
        const QString tipo = l.TIPO.trimmed().toUpper();
        const bool boleto = tipo == QLatin1String("B");
        int codigo = l.CODIGO;
        if (codigo == 0) {
            // A number is drawn only for type B, so other types do not use one up.
            const QString nboleto = boleto ? QString::number(pdv::core::RetornoNumeroBoleto(d)) : QString();
            codigo = d.InsereNumerado(QStringLiteral("CRECEBER"), [&](int c) {
                Query q(d.Conexao,
                        QStringLiteral("insert into CRECEBER (CODIGO, DATA, FKEMPRESA, REMESSA, REMESSA_REENVIAR, "
                                       "FKCONTA, VALOR, DESCONTO, JUROS, VRECEBIDO, VL_RESTANTE, SITUACAO, DOC, "
                                       "HISTORICO, FKCLIENTE, DTVENCIMENTO, TIPO, NBOLETO) values (:c, :data, :empresa, "
                                       "'N', 'S', 0, :valor, 0, 0, 0, :valor, 'A', :doc, :historico, :cliente, :venc, "
                                       ":tipo, :nboleto)"));
                q.setParams({{QStringLiteral("c"), c},
                             {QStringLiteral("data"), l.DATA.isValid() ? l.DATA : QDate::currentDate()},
                             {QStringLiteral("empresa"), d.idEmpresa},
                             {QStringLiteral("doc"), l.DOC.trimmed().toUpper()},
                             {QStringLiteral("historico"), l.HISTORICO.trimmed().toUpper()},
                             {QStringLiteral("cliente"), l.FKCLIENTE},
                             {QStringLiteral("venc"), l.DTVENCIMENTO},
                             {QStringLiteral("tipo"), tipo.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(tipo)},
                             {QStringLiteral("nboleto"), boleto ? QVariant(nboleto) : QVariant(QMetaType(QMetaType::QString))}});
                // The statement uses this parameter twice, for VALOR and for VL_RESTANTE, so a new
                // entry starts with its full value open.
                q.setParam(QStringLiteral("valor"), l.VALOR.round2());
                q.execute();
            });
        } else {
            // Another terminal may be settling it: the row is taken first.
            Query q(d.Conexao, QStringLiteral("select SITUACAO, FK_VENDA, FK_NFE, VALOR, FKCLIENTE, VRECEBIDO, NBOLETO "
                                              "from CRECEBER where CODIGO = :c with lock"));
            q.setParam(QStringLiteral("c"), codigo);
            q.open();
            if (q.eof()) throw RecusaReceber("Não existem contas a serem baixadas");
            const QString sit = q.text(QStringLiteral("SITUACAO"));
            if (sit == QLatin1String("P") || sit == QLatin1String("T"))
                throw RecusaReceber("Não é permitido alterar contas baixadas Parcialmente ou Totalmente!");
            // An entry linked to a sale or an NFE keeps its stored value and client whatever the
            // form sends. Its other fields, such as due date, document and type, can still be
            // edited.
            const bool origem = q.asInt(QStringLiteral("FK_VENDA")) > 0 || q.asInt(QStringLiteral("FK_NFE")) > 0;
            const Currency valor = origem ? ler(q, "VALOR") : l.VALOR.round2();
            const int cliente = origem ? q.asInt(QStringLiteral("FKCLIENTE")) : l.FKCLIENTE;
            const Currency recebido = ler(q, "VRECEBIDO");
            // Remembered before the query is closed, because the decision to draw a number falls
            // only after the main update.
            const bool semNumero = q.isNull(QStringLiteral("NBOLETO"));
            q.close();
            Query u(d.Conexao, QStringLiteral("update CRECEBER set DATA = :data, DOC = :doc, HISTORICO = :historico, "
                                              "VALOR = :valor, FKCLIENTE = :cliente, DTVENCIMENTO = :venc, TIPO = :tipo, "
                                              "VL_RESTANTE = :resto where CODIGO = :c"));
            u.setParams({{QStringLiteral("c"), codigo},
                         {QStringLiteral("data"), l.DATA},
                         {QStringLiteral("doc"), l.DOC.trimmed().toUpper()},
                         {QStringLiteral("historico"), l.HISTORICO.trimmed().toUpper()},
                         {QStringLiteral("cliente"), cliente},
                         {QStringLiteral("venc"), l.DTVENCIMENTO},
                         {QStringLiteral("tipo"), tipo.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(tipo)}});
            u.setParam(QStringLiteral("valor"), valor);
            // The rest is derived from the value about to be stored and the amount already
            // received, so changing the value moves the rest with it: 120.00 with nothing received
            // leaves 120.00 open.
            u.setParam(QStringLiteral("resto"), valor - recebido);
            u.execute();
            // An entry changed to type B gets a number only when it has none; an existing one is
            // kept. The remittance columns are reset together with the new number.
            if (boleto && semNumero) {
                Query b(d.Conexao, QStringLiteral("update CRECEBER set NBOLETO = :n, ID_CBR_REMESSA_UUID = null, "
                                                  "REMESSA_REENVIAR = 'S', REMESSA = 'N' where CODIGO = :c"));
                b.setParam(QStringLiteral("n"), QString::number(pdv::core::RetornoNumeroBoleto(d)));
                b.setParam(QStringLiteral("c"), codigo);
                b.execute();
            }
        }
        // The saved entry becomes a bank slip when it has no number yet.
        pdv::core::UpdateTipoBoleto(d, codigo);

        // Copies are made only for a new entry, so editing one does not produce its series again.
        // They share the commit with the entry, which means the series is saved as a whole.
        if (l.CODIGO == 0) {
            for (const QDate& venc : VencimentosCopias(l.DTVENCIMENTO, repetir)) {
                d.InsereNumerado(QStringLiteral("CRECEBER"), [&](int c) {
                    Query q(d.Conexao,
                            QStringLiteral("insert into CRECEBER (CODIGO, DATA, FKEMPRESA, VALOR, TIPO, DOC, FKCLIENTE, "
                                           "HISTORICO, REMESSA, REMESSA_REENVIAR, DESCONTO, JUROS, VRECEBIDO, VL_RESTANTE, "
                                           "SITUACAO, DTVENCIMENTO) values (:c, :hoje, :empresa, :valor, :tipo, :doc, "
                                           ":cliente, :historico, 'N', 'S', 0, 0, 0, :valor, 'A', :venc)"));
                    // A copy takes today as its DATA, even if the entry carries another date, and
                    // differs in its due date. It starts open with the full value, and NBOLETO is
                    // not among its columns.
                    q.setParams({{QStringLiteral("c"), c},
                                 {QStringLiteral("hoje"), QDate::currentDate()},
                                 {QStringLiteral("empresa"), d.idEmpresa},
                                 {QStringLiteral("tipo"), tipo.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(tipo)},
                                 {QStringLiteral("doc"), l.DOC.trimmed().toUpper()},
                                 {QStringLiteral("cliente"), l.FKCLIENTE},
                                 {QStringLiteral("historico"), l.HISTORICO.trimmed().toUpper()},
                                 {QStringLiteral("venc"), venc}});
                    q.setParam(QStringLiteral("valor"), l.VALOR.round2());
                    q.execute();
                });
            }
        }
        tx.commit();
        return codigo;
    });
}

// ---- settlement of one receivable ---------------------------------------------------

Currency Baixa::SALDO_C_JUROS() const { return round2(VALOR_PARCELA + JUROS); }
// The most that may be received now: a parcel of 100.00 with 5.00 interest and 10.00 discount
// gives 95.00. ValidaBaixa and GravaBaixa both compare the received amount with this.
Currency Baixa::TSALDO() const { return round2(SALDO_C_JUROS() - DESCONTO); }
void Baixa::SaiPercJuros() { JUROS = round2(PERC_JUROS.mul(VALOR_PARCELA).div(cem())); }
void Baixa::SaiJuros()
{
    // A parcel of zero would mean a division by zero, so the percentage is then zero.
    PERC_JUROS = VALOR_PARCELA.isZero() ? Currency{} : round2(JUROS.mul(cem()).div(VALOR_PARCELA));
}
void Baixa::SaiPercDesconto() { DESCONTO = round2(PERC_DESCONTO.mul(VALOR_PARCELA).div(cem())); }
void Baixa::SaiDesconto()
{
    // The percentage is worked out on the balance including interest: a discount of 10.50 on
    // 105.00 gives 10.00 percent. A zero balance gives zero instead of a division by zero.
    const Currency base = SALDO_C_JUROS();
    PERC_DESCONTO = base.isZero() ? Currency{} : round2(DESCONTO.mul(cem()).div(base));
}

// Prepares the settlement form and saves nothing. It proposes the whole rest, the company's
// account and payment form 1. The plan is not set here, and ValidaBaixa refuses the settlement
// until one is given.
Baixa NovaBaixa(TDados& d, const LinhaReceber& r, const QDate& hoje)
{
    const Empresa e = lerEmpresa(d);
    Baixa b;
    b.FKRECEBER = r.CODIGO;
    b.DATA = hoje;
    b.FKCONTA = e.ID_CAIXA_GERAL;
    b.FK_FORMA_PGTO = 1;
    b.VALOR_PARCELA = r.VL_RESTANTE;
    b.diasAtraso = pdv::core::DiasAtraso(r.DTVENCIMENTO, hoje, e.CARENCIA_JUROS);
    b.PERC_JUROS = round2(pdv::core::CalculaJuros(d, r.DTVENCIMENTO, hoje));
    // Has to follow the two assignments it depends on, VALOR_PARCELA and PERC_JUROS, since it
    // computes the interest money from them.
    b.SaiPercJuros();
    return b;
}

// Checks the figures as the form holds them. GravaBaixa calls it first and later repeats the
// amount check with the rest read from the database.
std::optional<Recusa> ValidaBaixa(const Baixa& b)
{
    if (b.FKPLANO <= 0) return Recusa{QStringLiteral("Digite PLANO DE CONTAS!"), QStringLiteral("FKPLANO")};
    if (b.FKCONTA <= 0)
        return Recusa{pdv::FromUtf8("Configure a conta caixa no cadastro de empresa!"), QStringLiteral("FK_FORMA_PGTO")};
    if (!b.DATA.isValid()) return Recusa{QStringLiteral("Digite DATA DE  PAGAMENTO!"), QStringLiteral("DATA")};
    if (round2(b.VALOR_RECEBIDO) > b.TSALDO())
        return Recusa{pdv::FromUtf8("VALOR RECEBIDO não pode ser maior que valor da conta!"), QStringLiteral("VALOR_RECEBIDO")};
    // Receiving nothing is accepted only when nothing is due, as when a discount of 100.00 cancels
    // a parcel of 100.00.
    if (b.TSALDO() > Currency{} && b.VALOR_RECEBIDO <= Currency{})
        return Recusa{QStringLiteral("Digite o valor Recebido!"), QStringLiteral("VALOR_RECEBIDO")};
    return std::nullopt;
}

// Joins the origin of the operation with the user and company of the connection. When
// lancamentoCaixa is set, idLote is what ends up in ID_SUBCAIXA and what PodeEstornar compares
// later.
Sessao SessaoDe(const TDados& d, const Origem& origem)
{
    return {.lancamentoCaixa = origem.caixa, .idLote = origem.lote, .idUsuario = d.idUsuario, .idEmpresa = d.idEmpresa};
}

// Settles one receivable wholly or in part and returns the receipt code. The order is lock, check,
// receipt, cash rows, recalculation, commit.
int GravaBaixa(TDados& d, const Baixa& entrada, const Sessao& s)
{
    if (auto r = ValidaBaixa(entrada)) throw RecusaReceber(r->mensagem.toStdString());
    return pdv::db::comRetentativas(d.Conexao, [&] {
        // Copied inside the block, so that a repeated run starts from the caller's figures and not
        // from ones altered by an earlier run.
        Baixa b = entrada;
        Transaction tx(d.Conexao);
        // Two terminals settling one receivable take turns on its row; the
        // amount is checked again against the rest as it stands now.
        Query q(d.Conexao, QStringLiteral("select VL_RESTANTE, SITUACAO, FKEMPRESA, FKCLIENTE from CRECEBER where "
                                          "CODIGO = :c with lock"));
        q.setParam(QStringLiteral("c"), b.FKRECEBER);
        q.open();
        if (q.eof()) throw RecusaReceber("Não existem contas a serem baixadas");
        if (q.text(QStringLiteral("SITUACAO")) == QLatin1String("T")) throw RecusaReceber("Conta já baixada!");
        // The stored rest replaces the one shown in the form, while interest and discount stay as
        // entered. If the form showed 100.00 and 40.00 was paid meanwhile, the parcel is now
        // 60.00, and without interest a receipt of 100.00 is refused below.
        b.VALOR_PARCELA = ler(q, "VL_RESTANTE");
        const int empresaConta = q.asInt(QStringLiteral("FKEMPRESA"));
        const QString razao = pdv::core::PegaNomePessoa(d, q.asInt(QStringLiteral("FKCLIENTE")));
        q.close();
        if (round2(b.VALOR_RECEBIDO) > b.TSALDO())
            throw RecusaReceber("VALOR RECEBIDO não pode ser maior que valor da conta!");

        Parcela p{.FKRECEBER = b.FKRECEBER,
                  .VALOR_PARCELA = b.VALOR_PARCELA,
                  .PERC_JUROS = b.PERC_JUROS,
                  .JUROS = b.JUROS,
                  .PERC_DESCONTO = b.PERC_DESCONTO,
                  .DESCONTO = b.DESCONTO,
                  .VALOR_RECEBIDO = round2(b.VALOR_RECEBIDO)};
        const int recibo =
            insereRecebimento(d, p, 0, b.DATA, b.FKPLANO, b.FKCONTA, b.FK_FORMA_PGTO, b.NUMERO_CHEQUE, 0, s);

        // A settlement made purely by discount has a receipt but no money, and so gets no cash
        // book row.
        if (b.VALOR_RECEBIDO > Currency{}) {
            // The form's rate is a percentage of the money received: 200.00 at 2.5 percent costs
            // 5.00.
            const Currency taxa = b.VALOR_RECEBIDO.mul(taxaForma(d, b.FK_FORMA_PGTO)).div(cem());
            // Clears the cash book for this receipt code before its rows go in. It must stay ahead
            // of insereCaixa, or it would act on the rows just written.
            pdv::core::LimpaCaixa(d, recibo);
            LinhaCaixa c{.EMPRESA = empresaConta,
                         .FKPLANO = b.FKPLANO,
                         .FKCONTA = b.FKCONTA,
                         .FPG = b.FK_FORMA_PGTO,
                         .FKRECEBER = recibo,
                         .ID_USUARIO = s.idUsuario,
                         .EMISSAO = b.DATA,
                         .DOC = docRecibo(b.FKRECEBER, recibo),
                         .HISTORICO = razao,
                         .TIPO_MOVIMENTO = QStringLiteral("RE"),
                         .ENTRADA = round2(b.VALOR_RECEBIDO),
                         .SAIDA = {}};
            insereCaixa(d, c, s);
            // A fee that rounds to zero cents is not posted. Otherwise the same struct is reused:
            // account, form, date and document stay, while company, plan, text and the money side
            // change. The income belongs to the receivable's company, the fee to the current one.
            if (round2(taxa) > Currency{}) {
                const Empresa e = lerEmpresa(d);
                c.EMPRESA = e.CODIGO;
                c.FKPLANO = e.ID_PLANO_TAXA_CARTAO;
                c.HISTORICO = razao + pdv::FromUtf8(" - TAXA CARTÃO");
                c.ENTRADA = Currency{};
                c.SAIDA = round2(taxa);
                insereCaixa(d, c, s);
            }
        }
        // Comes after the receipt has been inserted, because the new balance is summed from the
        // receipts table.
        recalcula(d, b.FKRECEBER, Recalculo::Baixa, b.DATA);
        tx.commit();
        return recibo;
    });
}

// ---- batch settlement ---------------------------------------------------------

std::vector<LinhaLote> LerMarcadas(TDados& d, int cliente, const QDate& hoje)
{
    // Read once for the whole list, as it supplies both the grace days and the daily rate used on
    // the rows below.
    const Empresa e = lerEmpresa(d);
    std::vector<LinhaLote> out;
    // Key order: a partial payment reaches the oldest entries first.
    Query q(d.Conexao, QStringLiteral("select CODIGO, FKCLIENTE, DATA, DOC, VL_RESTANTE, DTVENCIMENTO from CRECEBER "
                                      "where FLAG = 'S' and FKCLIENTE = :c order by CODIGO"));
    q.setParam(QStringLiteral("c"), cliente);
    for (q.open(); !q.eof(); q.next()) {
        LinhaLote l;
        l.CODIGO = q.asInt(QStringLiteral("CODIGO"));
        l.FKCLIENTE = q.asInt(QStringLiteral("FKCLIENTE"));
        l.DATA = q.value(QStringLiteral("DATA")).toDate();
        l.DOC = q.text(QStringLiteral("DOC"));
        l.VL_RESTANTE = ler(q, "VL_RESTANTE");
        l.DTVENCIMENTO = q.value(QStringLiteral("DTVENCIMENTO")).toDate();
        l.diasAtraso = pdv::core::DiasAtraso(l.DTVENCIMENTO, hoje, e.CARENCIA_JUROS);
        // Simple interest on the open rest: 0.1 percent a day for 10 days on 200.00 gives 2.00.
        // Three decimals are kept here, and NovoLote rounds to cents after adding the rows up.
        l.juros = trunc3(e.JUROS_DIA.mul(l.diasAtraso).mul(l.VL_RESTANTE).div(cem()));
        l.restoComJuros = trunc3(l.juros + l.VL_RESTANTE);
        out.push_back(l);
    }
    return out;
}

namespace {
// Refreshes the two dependent totals. The four field handlers below finish with it, so the totals
// agree with whichever of interest or discount was edited.
void totaisLote(Lote& l)
{
    l.TOTAL_C_JUROS = l.SALDO + l.JUROS_VALOR;
    l.TOTAL_FINAL = l.TOTAL_C_JUROS - l.DESCONTO_VALOR;
}
}  // namespace

void Lote::SaiJurosPerc()
{
    // The percentage applies to the balance of the whole batch: 1.5 percent of 150.00 gives 2.25.
    // The amount is cut to three decimals before being rounded to cents.
    JUROS_VALOR = round2(trunc3(JUROS_PERC.mul(SALDO).div(cem())));
    totaisLote(*this);
}
void Lote::SaiJurosValor()
{
    // An empty balance gives zero percent instead of a division by zero, and a negative amount
    // does not produce a negative percentage.
    JUROS_PERC = SALDO.isZero() ? Currency{} : std::max(Currency{}, trunc3(JUROS_VALOR.mul(cem()).div(SALDO)));
    totaisLote(*this);
}
void Lote::SaiDescontoPerc()
{
    DESCONTO_VALOR = round2(trunc3(DESCONTO_PERC.mul(SALDO).div(cem())));
    totaisLote(*this);
}
void Lote::SaiDescontoValor()
{
    // The inverse of SaiDescontoPerc on the same base, the balance without interest: 30.00 on
    // 1200.00 is 2.5 percent. The quotient is not rounded to cents here.
    DESCONTO_PERC = SALDO.isZero() ? Currency{} : DESCONTO_VALOR.mul(cem()).div(SALDO);
    totaisLote(*this);
}

// Builds the batch totals from the marked rows. One row alone is refused, since it belongs to
// GravaBaixa; GravaLote repeats this test when saving.
Lote NovoLote(const std::vector<LinhaLote>& linhas)
{
    if (linhas.size() < 2)
        throw RecusaReceber("Não é possivel fazer baixa em lote para apenas um registro!\nFaça a baixa individual!");
    // The rows are added with their three decimals and rounded once at the end. Two interests of
    // 0.335 give 0.67, whereas rounding each first would give 0.68.
    Currency resto, juros, comJuros;
    for (const auto& l : linhas) {
        resto += l.VL_RESTANTE;
        juros += l.juros;
        comJuros += l.restoComJuros;
    }
    Lote l;
    l.SALDO = round2(resto);
    l.JUROS_VALOR = round2(juros);
    l.TOTAL_C_JUROS = round2(comJuros);
    // The percentage is derived from the rounded amounts that the form shows, and it is zero when
    // there is no open balance to divide by.
    l.JUROS_PERC = resto > Currency{} ? std::max(Currency{}, round2(l.JUROS_VALOR.mul(cem()).div(l.SALDO)))
                                      : Currency{};
    l.TOTAL_FINAL = round2(l.TOTAL_C_JUROS - l.DESCONTO_VALOR);
    return l;
}

// Keeps the received amount within what RateiaLote can distribute: above the interest and no
// higher than the final total. With a total of 105.00, of which 5.00 is interest, 5.00 is refused
// and 5.01 is accepted.
std::optional<Recusa> ValidaLote(const Lote& l)
{
    if (l.FK_PLANO <= 0) return Recusa{QStringLiteral("Preencha Plano de Contas"), QStringLiteral("FK_PLANO")};
    if (l.FK_CONTA <= 0) return Recusa{QStringLiteral("Preencha Contas"), QStringLiteral("FK_CONTA")};
    if (l.FK_FPG <= 0) return Recusa{QStringLiteral("Preencha Forma de Pagamento"), QStringLiteral("FK_FPG")};
    if (l.TOTAL_RECEBIDO > l.TOTAL_FINAL)
        return Recusa{pdv::FromUtf8("Valor Recebido não pode ser maior que Valor à Receber!"), QStringLiteral("TOTAL_RECEBIDO")};
    // An amount that only covers the interest would pay no instalment, and
    // the money would reach no receipt.
    if (l.JUROS_VALOR > l.TOTAL_RECEBIDO || (l.JUROS_VALOR > Currency{} && l.JUROS_VALOR == l.TOTAL_RECEBIDO))
        return Recusa{pdv::FromUtf8("Valor Recebido não pode ser menor que o Juros!"), QStringLiteral("TOTAL_RECEBIDO")};
    if (l.TOTAL_RECEBIDO <= Currency{}) return Recusa{QStringLiteral("Informe o valor Pago!"), QStringLiteral("TOTAL_RECEBIDO")};
    return std::nullopt;
}

std::vector<Parcela> RateiaLote(const Lote& l, const std::vector<LinhaLote>& linhas)
{
    std::vector<Parcela> out;
    // Interest is set aside first: P is the money that pays debt, and M below is the part of it
    // not yet used.
    const Currency P = l.TOTAL_RECEBIDO - l.JUROS_VALOR;
    const Currency DV = std::max(Currency{}, l.DESCONTO_VALOR);
    Currency M = P, somaJuros, somaDesc;
    // Rows left when the money has run out produce no parcel and so get no receipt.
    for (std::size_t i = 0; i < linhas.size() && M > Currency{}; ++i) {
        const Currency R = linhas[i].VL_RESTANTE;
        if (R <= Currency{}) continue;
        // The discount a fully paid row takes at the batch's rate.
        const Currency dCheio = l.SALDO > Currency{} ? trunc2(R.mul(DV).div(l.SALDO, Rounding::Truncate)) : Currency{};
        // The money needed to clear the row once its share of the discount is taken off: 100.00
        // less 10.00 is 90.00.
        const Currency custo = R - dCheio;
        Currency principal, desconto;
        bool ultima = false;
        if (M >= custo) {
            if (i + 1 == linhas.size()) {
                // The last row takes whatever money is left; the rounding of
                // the earlier rows' discounts ends here.
                principal = M;
                desconto = std::max(Currency{}, R - M);
                ultima = true;
            } else {
                principal = custo;
                desconto = dCheio;
                // If the money ends exactly here, no later row follows, so this one has to be
                // treated as the last and take the remaining interest.
                ultima = M == custo;
            }
        } else {
            // The money runs out on this row: it settles the debt the money
            // pays for at the batch's rate.
            const Currency liquido = l.SALDO - DV;
            // The money is scaled up to the debt it settles under the discount. With a balance of
            // 300.00 and a discount of 30.00, 45.00 settles 45 * 300 / 270 = 50.00, of which 5.00
            // is discount. The cap on the next line keeps it from exceeding the row's rest.
            Currency q = liquido > Currency{} ? trunc2(M.mul(l.SALDO).div(liquido, Rounding::Truncate)) : R;
            q = std::min(q, R);
            principal = M;
            // Also limited to the discount not yet given, so the parcels together do not pass the
            // batch's discount.
            desconto = std::min(std::max(Currency{}, q - M), DV - somaDesc);
            ultima = true;
        }
        M -= principal;
        Parcela p;
        p.FKRECEBER = linhas[i].CODIGO;
        p.DESCONTO = desconto;
        p.VALOR_PARCELA = principal + desconto;
        // Interest follows the share of the debt money and is cut to cents; the last parcel takes
        // the remainder, so the parts add up to JUROS_VALOR. For 10.00 over three equal rows the
        // parts are 3.33, 3.33 and 3.34.
        p.JUROS = ultima ? l.JUROS_VALOR - somaJuros
                         : (P > Currency{} ? trunc2(l.JUROS_VALOR.mul(principal).div(P, Rounding::Truncate)) : Currency{});
        p.PERC_JUROS = p.VALOR_PARCELA > Currency{} ? std::max(Currency{}, round2(p.JUROS.mul(cem()).div(p.VALOR_PARCELA)))
                                                    : Currency{};
        p.PERC_DESCONTO = l.DESCONTO_PERC;
        // Holds the equation recalcula depends on: received less interest plus discount equals
        // VALOR_PARCELA, the part of the debt this receipt settles.
        p.VALOR_RECEBIDO = principal + p.JUROS;
        somaJuros += p.JUROS;
        somaDesc += desconto;
        out.push_back(p);
        if (ultima) break;
    }
    return out;
}

// Saves the batch, one receipt for each parcel RateiaLote yields, and their cash rows, and returns
// the batch code. The client is taken from the first row for all receipts, so the rows must belong
// to one client, as those from LerMarcadas do.
int GravaLote(TDados& d, Lote l, const std::vector<LinhaLote>& linhas, const Sessao& s)
{
    if (auto r = ValidaLote(l)) throw RecusaReceber(r->mensagem.toStdString());
    if (linhas.size() < 2)
        throw RecusaReceber("Não é possivel fazer baixa em lote para apenas um registro!\nFaça a baixa individual!");
    const int cliente = linhas.front().FKCLIENTE;
    return pdv::db::comRetentativas(d.Conexao, [&] {
        Transaction tx(d.Conexao);
        // The amounts were worked out on these rests: the rows are taken and
        // checked, so that another terminal's receipt meanwhile is not
        // settled twice.
        for (const auto& li : linhas) {
            // The lock holds the row until the transaction ends, so the rest compared below cannot
            // change between this check and the receipts.
            Query q(d.Conexao, QStringLiteral("select VL_RESTANTE, FLAG from CRECEBER where CODIGO = :c with lock"));
            q.setParam(QStringLiteral("c"), li.CODIGO);
            q.open();
            // One missing, unmarked or changed row refuses the whole batch, because the shares
            // were computed from the total of all rows.
            if (q.eof() || ler(q, "VL_RESTANTE") != li.VL_RESTANTE || q.text(QStringLiteral("FLAG")) != QLatin1String("S"))
                throw RecusaReceber("As parcelas marcadas mudaram em outro terminal. Atualize a lista e refaça a baixa.");
        }
        // The batch row comes first because the receipts store its code in FKLOTE.
        const int lote = d.InsereNumerado(QStringLiteral("CRRECEBIMENTO_LOTE"), [&](int c) {
            Query q(d.Conexao,
                    QStringLiteral("insert into CRRECEBIMENTO_LOTE (CODIGO, DATA, FK_PLANO, FK_CONTA, FK_FPG, SALDO, "
                                   "JUROS_PERC, JUROS_VALOR, TOTAL_C_JUROS, DESCONTO_PERC, DESCONTO_VALOR, TOTAL_FINAL, "
                                   "TOTAL_RECEBIDO, FK_EMPRESA, FK_USUARIO) values (:c, :data, :plano, :conta, :fpg, "
                                   ":saldo, :jp, :jv, :tcj, :dp, :dv, :tf, :tr, :empresa, :usuario)"));
            q.setParams({{QStringLiteral("c"), c},
                         {QStringLiteral("data"), l.DATA},
                         {QStringLiteral("plano"), l.FK_PLANO},
                         {QStringLiteral("conta"), l.FK_CONTA},
                         {QStringLiteral("fpg"), l.FK_FPG},
                         {QStringLiteral("empresa"), s.idEmpresa},
                         {QStringLiteral("usuario"), s.idUsuario}});
            q.setParam(QStringLiteral("saldo"), l.SALDO);
            q.setParam(QStringLiteral("jp"), l.JUROS_PERC);
            q.setParam(QStringLiteral("jv"), l.JUROS_VALOR);
            q.setParam(QStringLiteral("tcj"), l.TOTAL_C_JUROS);
            q.setParam(QStringLiteral("dp"), l.DESCONTO_PERC);
            q.setParam(QStringLiteral("dv"), l.DESCONTO_VALOR);
            q.setParam(QStringLiteral("tf"), l.TOTAL_FINAL);
            q.setParam(QStringLiteral("tr"), l.TOTAL_RECEBIDO);
            q.execute();
        });
        const Currency taxa = taxaForma(d, l.FK_FPG);
        const Empresa e = lerEmpresa(d);
        const QString razao = pdv::core::PegaNomePessoa(d, cliente);
        // Keeps what the cash book step needs from each receipt, as that step runs only after the
        // receipts are in and the receivables are recalculated.
        struct Escrito {
            int recibo, receber;
            Currency valor;
        };
        std::vector<Escrito> escritos;
        for (const Parcela& p : RateiaLote(l, linhas)) {
            const int recibo = insereRecebimento(d, p, cliente, l.DATA, l.FK_PLANO, l.FK_CONTA, l.FK_FPG, {}, lote, s);
            escritos.push_back({recibo, p.FKRECEBER, p.VALOR_RECEBIDO});
        }
        // Goes over all rows of the batch, not just those with a receipt; recalcula leaves alone
        // the ones without any money received.
        for (const auto& li : linhas) recalcula(d, li.CODIGO, Recalculo::Lote);
        Query emp(d.Conexao, QStringLiteral("select FKEMPRESA from CRECEBER where CODIGO = :c"));
        for (const auto& w : escritos) {
            const Currency valor = round2(w.valor);
            if (valor <= Currency{}) continue;
            // The fee is worked out and rounded per receipt, so that each income row has its own
            // matching fee row.
            const Currency tarifa = round2(taxa.mul(valor).div(cem()));
            pdv::core::LimpaCaixa(d, w.recibo);
            emp.setParam(QStringLiteral("c"), w.receber);
            emp.open();
            const int empresaConta = emp.asInt(QStringLiteral("FKEMPRESA"));
            emp.close();
            LinhaCaixa c{.EMPRESA = empresaConta,
                         .FKPLANO = l.FK_PLANO,
                         .FKCONTA = l.FK_CONTA,
                         .FPG = l.FK_FPG,
                         .FKRECEBER = w.recibo,
                         .ID_USUARIO = s.idUsuario,
                         .EMISSAO = l.DATA,
                         .DOC = docRecibo(w.receber, w.recibo),
                         .HISTORICO = razao,
                         .TIPO_MOVIMENTO = QStringLiteral("RE"),
                         .ENTRADA = valor,
                         .SAIDA = {}};
            insereCaixa(d, c, s);
            if (tarifa > Currency{}) {
                c.EMPRESA = e.CODIGO;
                c.FKPLANO = e.ID_PLANO_TAXA_CARTAO;
                c.HISTORICO = pdv::FromUtf8("TX CARTÃO-") + razao;
                // In a batch the fee row has its own movement type TC, while GravaBaixa leaves RE
                // on the fee of a single settlement.
                c.TIPO_MOVIMENTO = QStringLiteral("TC");
                c.ENTRADA = Currency{};
                c.SAIDA = tarifa;
                insereCaixa(d, c, s);
            }
        }
        // Called before the commit, so that it belongs to the same transaction as the receipts.
        pdv::core::limpaFlagCR(d, cliente);
        tx.commit();
        return lote;
    });
}

// ---- reversal and deletion ---------------------------------------------------------

std::vector<Recebimento> LerRecebimentos(TDados& d, int receber)
{
    std::vector<Recebimento> out;
    // Ordered by receipt code. An empty result means the receivable has no receipts.
    Query q(d.Conexao, QStringLiteral("select CODIGO, FKRECEBER, ID_SUBCAIXA, FKLOTE, DATA, NUMERO_CHEQUE, VALOR_PARCELA, "
                                      "JUROS, DESCONTO, VALOR_RECEBIDO from CRRECEBIMENTO where FKRECEBER = :c order by "
                                      "CODIGO"));
    q.setParam(QStringLiteral("c"), receber);
    for (q.open(); !q.eof(); q.next()) {
        Recebimento r;
        r.CODIGO = q.asInt(QStringLiteral("CODIGO"));
        r.FKRECEBER = q.asInt(QStringLiteral("FKRECEBER"));
        r.ID_SUBCAIXA = q.asInt(QStringLiteral("ID_SUBCAIXA"));
        r.FKLOTE = q.asInt(QStringLiteral("FKLOTE"));
        r.DATA = q.value(QStringLiteral("DATA")).toDate();
        r.NUMERO_CHEQUE = q.text(QStringLiteral("NUMERO_CHEQUE"));
        r.VALOR_PARCELA = ler(q, "VALOR_PARCELA");
        r.JUROS = ler(q, "JUROS");
        r.DESCONTO = ler(q, "DESCONTO");
        r.VALOR_RECEBIDO = ler(q, "VALOR_RECEBIDO");
        out.push_back(r);
    }
    return out;
}

// A till session may reverse only receipts that carry its own ID_SUBCAIXA. Sessions that do not
// post to a till are not restricted here.
void PodeEstornar(const Recebimento& r, const Sessao& s)
{
    if (s.lancamentoCaixa && r.ID_SUBCAIXA != s.idLote)
        throw RecusaReceber("Recebimento não foi feita por este caixa!");
}

// Undoes one receipt: it goes first, then its cash rows, and the receivable is recalculated from
// the receipts that remain.
void EstornaRecebimento(TDados& d, const Recebimento& r, const Sessao& s)
{
    PodeEstornar(r, s);
    pdv::db::comRetentativas(d.Conexao, [&] {
        Transaction tx(d.Conexao);
        // The row is selected only for its lock; its content is not used. Settlements lock the
        // same row, so a receipt and a reversal on one receivable take turns.
        Query l(d.Conexao, QStringLiteral("select CODIGO from CRECEBER where CODIGO = :c with lock"));
        l.setParam(QStringLiteral("c"), r.FKRECEBER);
        l.open();
        l.close();
        Query del(d.Conexao, QStringLiteral("delete from CRRECEBIMENTO where CODIGO = :c"));
        del.setParam(QStringLiteral("c"), r.CODIGO);
        del.execute();
        // The money of a reversed receipt leaves the cash book with it.
        pdv::core::LimpaCaixa(d, r.CODIGO);
        // Has to follow the delete, otherwise the reversed receipt would still be in the sums.
        recalcula(d, r.FKRECEBER, Recalculo::Estorno);
        tx.commit();
    });
}

void PodeExcluir(TDados& d, const LinhaReceber& r)
{
    // Looks at the receipts themselves and not at the status. A receivable whose receipts were all
    // reversed passes this test again.
    const int recebimentos =
        d.Conexao.scalar(QStringLiteral("select count(*) from CRRECEBIMENTO where FKRECEBER = :c"), {{QStringLiteral("c"), r.CODIGO}})
            .toInt();
    if (recebimentos > 0) throw RecusaReceber("Não é possivel excluir conta baixada!");
    if (r.FK_VENDA > 1)
        throw RecusaReceber("Lançamento do Contas a Receber foi feito pela Venda!\nNão pode ser excluido por aqui!");
}

void ExcluiReceber(TDados& d, int codigo)
{
    pdv::db::comRetentativas(d.Conexao, [&] {
        Transaction tx(d.Conexao);
        // The receivable is read again and checked within the transaction that deletes it, so a
        // row loaded earlier by a list is not relied upon. An unknown code ends here with the
        // exception from LerUmReceber.
        PodeExcluir(d, LerUmReceber(d, codigo));
        d.Conexao.execute(QStringLiteral("delete from CRECEBER where CODIGO = :c"), {{QStringLiteral("c"), codigo}});
        tx.commit();
    });
}

// ---- dunning queue --------------------------------------------------------------


QString TextoCobranca(const std::vector<std::pair<QDate, Currency>>& parcelas)
{
    // One entry per instalment, with the due date, R$ and the amount. The separator stands only
    // between entries, so a single instalment has none and an empty list gives an empty text.
    QStringList entradas;
    for (const auto& [venc, valor] : parcelas)
        entradas << venc.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("  R$ ") + pdv::MoedaBr(valor);
    // The outside sender turns the two characters \n into line breaks.
    return entradas.join(QStringLiteral("\\n"));
}

// Tests only the length after trimming, which must be 11 characters. A number written with
// brackets, spaces or a dash is too long and is rejected.
bool WhatsappValido(const QString& whatsapp) { return whatsapp.trimmed().size() == 11; }

// Queues one message per client with marked overdue instalments and returns how many were queued.
// A client code of 0 means all clients. The result can be 0 when clients were found but none has a
// usable number.
int FilaCobranca(TDados& d, int cliente, const QDate& hoje)
{
    return pdv::db::comRetentativas(d.Conexao, [&] {
        Transaction tx(d.Conexao);
        const Empresa e = lerEmpresa(d);
        // Shared by both queries, so the instalments listed in a message meet the same condition
        // that selected the client; both must therefore name CRECEBER as r. The coalesce keeps
        // rows with a null status, which a plain comparison with T would drop. An instalment due
        // today is not yet overdue.
        const QString vencidas = QStringLiteral("r.DTVENCIMENTO < :hoje and coalesce(r.SITUACAO, '') <> 'T' and "
                                                "r.VL_RESTANTE > 0 and r.FLAG = 'S'");
        Query q(d.Conexao, QStringLiteral("select distinct r.FKCLIENTE, p.FANTASIA, p.WHATSAPP from CRECEBER r join "
                                          "PESSOA p on p.CODIGO = r.FKCLIENTE where ") +
                               vencidas +
                               (cliente != 0 ? QStringLiteral(" and r.FKCLIENTE = :cliente")
                                             : QStringLiteral(" and r.FKCLIENTE >= 1")) +
                               QStringLiteral(" order by r.FKCLIENTE"));
        q.setParam(QStringLiteral("hoje"), hoje);
        // The placeholder exists in the statement only for a single client, so it is bound only
        // then.
        if (cliente != 0) q.setParam(QStringLiteral("cliente"), cliente);
        struct Devedor {
            int codigo;
            QString fantasia, whatsapp;
        };
        std::vector<Devedor> devedores;
        // The clients are collected first and the query closed, before the instalments are read
        // and the messages written in the loop below.
        for (q.open(); !q.eof(); q.next())
            devedores.push_back({q.asInt(QStringLiteral("FKCLIENTE")), q.text(QStringLiteral("FANTASIA")),
                                 q.text(QStringLiteral("WHATSAPP")).trimmed()});
        q.close();
        // Nothing marked and overdue is treated as a missing selection by the operator, unlike an
        // unusable number, which is skipped in silence.
        if (devedores.empty()) throw RecusaReceber("Selecione as parcelas!");
        int enviadas = 0;
        Query p(d.Conexao, QStringLiteral("select r.DTVENCIMENTO, r.VL_RESTANTE from CRECEBER r where ") + vencidas +
                               QStringLiteral(" and r.FKCLIENTE = :cliente order by r.DTVENCIMENTO, r.CODIGO"));
        // The instalment query is prepared once and reused, with its parameters set and the query
        // closed for each client in turn.
        for (const auto& dev : devedores) {
            if (!WhatsappValido(dev.whatsapp)) continue;
            std::vector<std::pair<QDate, Currency>> parcelas;
            p.setParam(QStringLiteral("hoje"), hoje);
            p.setParam(QStringLiteral("cliente"), dev.codigo);
            for (p.open(); !p.eof(); p.next())
                parcelas.emplace_back(p.value(QStringLiteral("DTVENCIMENTO")).toDate(), ler(p, "VL_RESTANTE"));
            p.close();
            pdv::core::InsereMensagemZap(d, QString(), dev.whatsapp, TextoCobranca(parcelas), e.MENSAGEM_COBRANCA,
                                         dev.fantasia, e.FANTASIA, QStringLiteral("PARCELAS EM ATRASO"));
            ++enviadas;
        }
        tx.commit();
        return enviadas;
    });
}

}  // namespace pdv::receivables
