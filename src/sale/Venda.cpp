/*
 * Keeps the checkout's sale header in VENDAS_MASTER through its life: found or created in
 * situation 'X', totalled from its VENDAS_DETALHE rows, then moved on to 'F', 'G' or 'C'. The
 * methods share codigo_, the current sale: VendaExiste, inserevenda and IniciaNovaVenda set it,
 * and most writing methods return at once while it is 0. Updates that must only touch an open sale
 * repeat SITUACAO = 'X' in their where, because another terminal may have moved the row since it
 * was read. Cancelling runs the other way through the same tables: received PIX, cards, postings,
 * items, and the header last.
 */
#include "sale/Venda.h"

#include "core/TefSeam.h"
#include "core/Udados.h"
#include "platform/db/Query.h"
#include "platform/db/Retentativa.h"
#include "platform/db/Transaction.h"
#include "platform/kit/KitQtTexto.h"
#include "sale/ConfigVenda.h"
#include "sale/ItensVenda.h"
#include "sale/Leitura.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace pdv::sale {

TVenda::TVenda(pdv::core::TDados& dados, const ConfigVenda& config) : dados_(dados), config_(config) {}

// The same text is written to TERMINAL_VENDA and compared in the searches. If it changes while a
// sale is open, that sale no longer matches and the terminal starts another one.
QString TVenda::terminal() const
{
    return dados_.nometerminal.isEmpty() ? dados_.Getcomputer() : dados_.nometerminal;
}

// max() over no rows gives null, which toInt() turns into 0, so callers test for a code above 0.
// With open sales 120 and 131 the answer is 131; 120 is only found once 131 has left 'X'.
int TVenda::BuscaVendaAberta() const
{
    return dados_.Conexao
        .scalar(FromUtf8("select max(CODIGO) from VENDAS_MASTER where SITUACAO = 'X' and FKEMPRESA = :emp and TELA = :tela "
                         "and FK_CAIXA = :caixa and (TERMINAL_VENDA = :t or TERMINAL_VENDA is null)"),
                {{FromUtf8("emp"), config_.empresa}, {FromUtf8("tela"), dados_.FTIpoPDV}, {FromUtf8("caixa"), dados_.idCaixa},
                 {FromUtf8("t"), terminal()}})
        .toInt();
}

// Finding the sale and taking it are two steps, and another terminal can act between them. The
// update therefore tests the row again, and the count after it decides whose sale it is.
int TVenda::VendaExiste()
{
    // The code is cleared as well, so that methods guarding on codigo_ do nothing instead of
    // writing to the sale of an earlier till.
    if (dados_.idCaixa <= 0) {
        codigo_ = 0;
        return 0;
    }
    const int aberta = BuscaVendaAberta();
    if (aberta <= 0) return inserevenda();
    // An unmarked sale is taken by the first terminal that resumes it; the
    // other one starts a sale of its own.
    bool nossa = false;
    // A concurrency conflict raised by the update leaves nossa false and the flow goes on to a new
    // sale; any other database error reaches the caller, and codigo_ keeps its old value.
    try {
        pdv::db::Transaction tx(dados_.Conexao);
        // A sale left open yesterday takes today's date and the current till and period here. One
        // that was closed or claimed since the search matches no row and stays as it is.
        dados_.Conexao.execute(FromUtf8("update VENDAS_MASTER set DATA_EMISSAO = :d, DATA_SAIDA = :d, FK_CAIXA = :caixa, "
                                        "LOTE = :lote, TERMINAL_VENDA = :t where CODIGO = :c and SITUACAO = 'X' "
                                        "and (TERMINAL_VENDA = :t or TERMINAL_VENDA is null)"),
                               {{FromUtf8("d"), QDate::currentDate()}, {FromUtf8("caixa"), dados_.idCaixa},
                                {FromUtf8("lote"), dados_.Lote}, {FromUtf8("t"), terminal()}, {FromUtf8("c"), aberta}});
        // Asked inside the same transaction, so the answer includes the update just made: the row
        // counts as ours only if it is still open and now carries this terminal's name.
        nossa = dados_.Conexao
                    .scalar(FromUtf8("select count(*) from VENDAS_MASTER where CODIGO = :c and SITUACAO = 'X' "
                                     "and TERMINAL_VENDA = :t"),
                            {{FromUtf8("c"), aberta}, {FromUtf8("t"), terminal()}})
                    .toInt()
                > 0;
        tx.commit();
    } catch (const pdv::db::DbError& e) {
        if (!pdv::db::conflitoConcorrente(e)) throw;
    }
    if (!nossa) return inserevenda();
    codigo_ = aberta;
    return codigo_;
}

// Settles seller and type first, then lets InsereNumerado supply the code for the insert. codigo_
// is assigned only when that call returns, so an insert that throws leaves the previous sale
// current.
int TVenda::inserevenda(int mesa, int cliente)
{
    int vendedor = config_.vendedorPadrao;
    const QVariant proprio = dados_.Conexao.scalar(FromUtf8("SELECT FK_VENDEDOR FROM VW_USUARIOS WHERE CODIGO = :id"),
                                                   {{FromUtf8("id"), dados_.idUsuario}});
    // The user's own seller wins over vendedorPadrao; an invalid or null answer keeps the default.
    if (proprio.isValid() && !proprio.isNull()) vendedor = proprio.toInt();
    QString tipo = FromUtf8("V");
    // The mode is tested before the kind of terminal: a delivery terminal that is not a till still
    // writes 'D', and 'P' is left for the other modes.
    if (dados_.FTIpoPDV == QLatin1String("RESTAURANTE")) tipo = FromUtf8("R");
    else if (dados_.FTIpoPDV == QLatin1String("DELIVERY")) tipo = FromUtf8("D");
    else if (!dados_.TerminalCaixa) tipo = FromUtf8("P");
    // One reading of the date feeds all three date columns, so they agree even if the insert runs
    // past midnight.
    const QDate hoje = QDate::currentDate();
    // The insert may be run again with another code when the number is already taken, so it must
    // depend only on the code passed in and on values settled before.
    codigo_ = dados_.InsereNumerado(FromUtf8("VENDAS_MASTER"), [&](int codigo) {
        // The amounts start at 0 rather than null, so the header reads as numbers before the first
        // item. A customer of 0 or less falls back to clientePadrao, and a table of 0 or less is
        // written as a null that keeps its integer type.
        dados_.Conexao.execute(
            FromUtf8("insert into VENDAS_MASTER (CODIGO, TIPO, FKEMPRESA, FK_USUARIO, ID_CLIENTE, FK_VENDEDOR, TELA, FK_TABELA, "
                     "CPF_NOTA, FK_CAIXA, LOTE, DATA_EMISSAO, DATA_SAIDA, DATAEMISSAO, HORA, SUBTOTAL, DESCONTO, PERCENTUAL, "
                     "ACRESCIMO, TOTAL, TROCO, DINHEIRO, TIPO_DESCONTO, SITUACAO, FK_MESA, TERMINAL_VENDA) values (:c, :tipo, "
                     ":emp, :usu, :cli, :vend, :tela, 1, '', :caixa, :lote, :hoje, :hoje, :hoje, :hora, 0, 0, 0, 0, 0, 0, 0, 'D', "
                     "'X', :mesa, :terminal)"),
            {{FromUtf8("c"), codigo},
             {FromUtf8("tipo"), tipo},
             {FromUtf8("emp"), config_.empresa},
             {FromUtf8("usu"), dados_.idUsuario},
             {FromUtf8("cli"), cliente > 0 ? cliente : config_.clientePadrao},
             {FromUtf8("mesa"), mesa > 0 ? QVariant(mesa) : QVariant(QMetaType(QMetaType::Int))},
             {FromUtf8("vend"), vendedor},
             {FromUtf8("tela"), dados_.FTIpoPDV},
             {FromUtf8("caixa"), dados_.idCaixa},
             {FromUtf8("lote"), dados_.Lote},
             {FromUtf8("hoje"), hoje},
             {FromUtf8("hora"), QTime::currentTime()},
             {FromUtf8("terminal"), terminal()}});
    });
    return codigo_;
}

// The leftover is looked up in the database and not taken from codigo_, so it need not be the sale
// that was current. One sale is swept per call, the one with the highest code.
int TVenda::IniciaNovaVenda()
{
    const int aberta = BuscaVendaAberta();
    if (aberta > 0) {
        // The leftover goes back to the final consumer, except a delivery
        // order, whose customer is the one found by the phone.
        const bool delivery = dados_.FTIpoPDV == QLatin1String("DELIVERY");
        // Committed before the next sale is created: if inserevenda fails, the leftover is already
        // finished and the call can be repeated.
        pdv::db::Transaction tx(dados_.Conexao);
        // A null :cli makes coalesce keep the customer already on the sale; that is the case for
        // delivery and when no default customer is configured. The cast gives the parameter a type
        // even when it carries null.
        dados_.Conexao.execute(FromUtf8("update VENDAS_MASTER set DATA_EMISSAO = :d, DATA_SAIDA = :d, HORA = :h, "
                                        "SITUACAO = 'F', FK_CAIXA = :caixa, LOTE = :lote, ID_CLIENTE = coalesce(cast(:cli as integer), ID_CLIENTE) "
                                        "where CODIGO = :c and SITUACAO = 'X'"),
                               {{FromUtf8("d"), QDate::currentDate()}, {FromUtf8("h"), QTime::currentTime()},
                                {FromUtf8("caixa"), dados_.idCaixa}, {FromUtf8("lote"), dados_.Lote}, {FromUtf8("c"), aberta},
                                {FromUtf8("cli"), delivery || config_.clientePadrao <= 0 ? QVariant(QMetaType(QMetaType::Int))
                                                                                          : QVariant(config_.clientePadrao)}});
        tx.commit();
    }
    return inserevenda();
}

// Because of the test on 'X', a second call changes nothing. codigo_ still points to the pre-sale
// afterwards, until a new sale is made current.
void TVenda::FecharPrevenda()
{
    if (codigo_ <= 0) return;
    pdv::db::Transaction tx(dados_.Conexao);
    dados_.Conexao.execute(FromUtf8("update VENDAS_MASTER set SITUACAO = 'G', DATA_EMISSAO = :d, DATA_SAIDA = :d, "
                                    "FK_CAIXA = :caixa, LOTE = :lote where CODIGO = :c and SITUACAO = 'X'"),
                           {{FromUtf8("d"), QDate::currentDate()}, {FromUtf8("caixa"), dados_.idCaixa}, {FromUtf8("lote"), dados_.Lote},
                            {FromUtf8("c"), codigo_}});
    tx.commit();
}

// Works on the code passed in, not on codigo_, so it can total a sale that is not the current one.
// It writes the header and returns what was written, which spares the caller a second read.
TotaisVenda TVenda::RecalculaTotais(int codigo, QuantidadeDoProduto* produto)
{
    // The header's sums, written and handed back by one statement that
    // passes over the sale's items once (the item at the till runs it in its
    // own transaction). The sums of two-decimal columns are exact in the
    // engine as in Currency. The transaction is a snapshot: when another
    // terminal changed the header since it began (an item of its own on the
    // same table), this update meets that change and the caller's retry
    // starts the item again, so the sums written always hold every item.
    // The discount percentage keeps Currency's rounding: with no discount or
    // no subtotal it is 0 there too; otherwise it is written by a second
    // statement.
    pdv::db::Transaction tx(dados_.Conexao);
    TotaisVenda t;
    bool achou = false;
    // Without a product the same statement runs with code 0, and the extra columns it returns are
    // not read.
    const int p = produto ? produto->produto : 0;
    {
        // The inner select has no group by, so it gives one row even for a sale without items, and
        // the header then gets zeros. Its case has no else: other products give null, which sum()
        // skips. With quantities 2 and 3 of product 7 and 4 of product 9, asking for 7 returns 5.
        // ACRESCIMO is read from the header and added to the total, never summed from items. The
        // reader lives in its own block, so it is gone before the next statement and the commit.
        Leitura q(dados_.Conexao,
                  FromUtf8("MERGE INTO VENDAS_MASTER m USING (select coalesce(sum(VALOR_ITEM), 0) as SUBTOTAL, "
                           "coalesce(sum(VDESCONTO), 0) as DESCONTO, coalesce(sum(TOTAL), 0) as TOTAL, count(*) as ITENS, "
                           "coalesce(sum(case when ID_PRODUTO = :p then QTD end), 0) as QTD_PRODUTO "
                           "from VENDAS_DETALHE where FKVENDA = :c) s ON m.CODIGO = :c "
                           "WHEN MATCHED THEN UPDATE SET SUBTOTAL = s.SUBTOTAL, DESCONTO = s.DESCONTO, "
                           "TOTAL = s.TOTAL + coalesce(m.ACRESCIMO, 0), PERCENTUAL = 0 "
                           "RETURNING m.SUBTOTAL, m.DESCONTO, m.ACRESCIMO, m.TOTAL, s.ITENS, s.QTD_PRODUTO, "
                           "(select QTD_ATACADO from PRODUTO where CODIGO = :p), "
                           "(select PRECO_ATACADO from PRODUTO where CODIGO = :p)"),
                  {{FromUtf8("c"), codigo}, {FromUtf8("p"), p}});
        // No row updated: the engine hands back one row of nulls (the
        // subtotal it writes is never null).
        if (q.next() && !q.valor(0).isNull()) {
            achou = true;
            // The indexes follow the RETURNING list; a column added in the middle shifts every one
            // after it.
            t.subtotal = q.numero(0).rounded(2, Rounding::HalfAwayFromZero);
            t.desconto = q.numero(1).rounded(2, Rounding::HalfAwayFromZero);
            t.acrescimo = q.numero(2).rounded(2, Rounding::HalfAwayFromZero);
            t.total = q.numero(3).rounded(2, Rounding::HalfAwayFromZero);
            t.itens = q.inteiro(4);
            // These are handed over as read, without the rounding to two decimals that the totals
            // get. When the header does not exist they keep what the caller put there.
            if (produto) {
                produto->qtd = q.numero(5);
                produto->qtdAtacado = q.numero(6);
                produto->precoAtacado = q.numero(7);
            }
        }
    }
    if (!achou) {
        // No such sale: the items' sums only, nothing written.
        Leitura q(dados_.Conexao, FromUtf8("select coalesce(sum(VALOR_ITEM), 0), coalesce(sum(VDESCONTO), 0), "
                                           "coalesce(sum(TOTAL), 0), count(*) from VENDAS_DETALHE where FKVENDA = :c"),
                  {{FromUtf8("c"), codigo}});
        // An aggregate without group by always has a row, so the result of next() needs no test.
        // The surcharge keeps its initial value, since it lives in the header that was not found.
        q.next();
        t.subtotal = q.numero(0).rounded(2, Rounding::HalfAwayFromZero);
        t.desconto = q.numero(1).rounded(2, Rounding::HalfAwayFromZero);
        t.total = q.numero(2).rounded(2, Rounding::HalfAwayFromZero);
        t.itens = q.inteiro(3);
    }
    // With a subtotal of 30.00 and a discount of 1.50 this is 1.50 * 100 / 30.00 = 5.00. The test
    // on the subtotal keeps an empty sale from dividing by zero.
    const Currency perc = t.subtotal > Currency(0) ? t.desconto.mul(Currency(100)).div(t.subtotal) : Currency(0);
    // The rounded value is compared, not the raw one: 0.01 off 1000.00 is 0.001 percent, which
    // rounds to 0.00, so the 0 already written by the merge stands and no second update is sent.
    if (achou && perc.rounded(2, Rounding::HalfAwayFromZero) != Currency(0))
        dados_.Conexao.execute(FromUtf8("UPDATE VENDAS_MASTER SET PERCENTUAL = :PERCENTUAL WHERE CODIGO = :CODIGO"),
                               {{FromUtf8("PERCENTUAL"), pdv::db::fromCurrency(perc.rounded(2, Rounding::HalfAwayFromZero))},
                                {FromUtf8("CODIGO"), codigo}});
    tx.commit();
    return t;
}

// Reads the totals as stored, without summing anything; they are as fresh as the last write to the
// header. The item count stays 0 here. With no current sale or no row, the initial totals come
// back.
TotaisVenda TVenda::totais() const
{
    TotaisVenda t;
    if (codigo_ <= 0) return t;
    Leitura q(dados_.Conexao, FromUtf8("select SUBTOTAL, DESCONTO, ACRESCIMO, TOTAL from VENDAS_MASTER where CODIGO = :c"),
              {{FromUtf8("c"), codigo_}});
    if (!q.next()) return t;
    t.subtotal = q.numero(0).rounded(2, Rounding::HalfAwayFromZero);
    t.desconto = q.numero(1).rounded(2, Rounding::HalfAwayFromZero);
    t.acrescimo = q.numero(2).rounded(2, Rounding::HalfAwayFromZero);
    t.total = q.numero(3).rounded(2, Rounding::HalfAwayFromZero);
    return t;
}

// A null or invalid answer converts to 0, so 0 means no customer known.
int TVenda::clienteId() const
{
    return dados_.Conexao.scalar(FromUtf8("select ID_CLIENTE from VENDAS_MASTER where CODIGO = :c"), {{FromUtf8("c"), codigo_}}).toInt();
}

// Code 1 is answered without a query, so its name is the same whatever PESSOA holds for it.
QString TVenda::NomeCliente(int cliente) const
{
    if (cliente == 1) return FromUtf8("Consumidor Final");
    return dados_.Conexao.scalar(FromUtf8("select RAZAO from PESSOA where CODIGO = :c"), {{FromUtf8("c"), cliente}}).toString();
}

int TVenda::vendedorId() const
{
    return dados_.Conexao.scalar(FromUtf8("select FK_VENDEDOR from VENDAS_MASTER where CODIGO = :c"), {{FromUtf8("c"), codigo_}}).toInt();
}

QString TVenda::NomeVendedor(int vendedor) const
{
    return dados_.Conexao.scalar(FromUtf8("select NOME from VENDEDORES where CODIGO = :c"), {{FromUtf8("c"), vendedor}}).toString();
}

// A sale that has left 'X' keeps its seller; the update then matches no row and the caller is not
// told.
void TVenda::GravaVendedor(int vendedor)
{
    if (codigo_ <= 0) return;
    pdv::db::Transaction tx(dados_.Conexao);
    dados_.Conexao.execute(FromUtf8("update VENDAS_MASTER set FK_VENDEDOR = :v where CODIGO = :c and SITUACAO = 'X'"),
                           {{FromUtf8("v"), vendedor}, {FromUtf8("c"), codigo_}});
    tx.commit();
}

void TVenda::GravaCliente(int cliente)
{
    if (codigo_ <= 0 || cliente <= 0) return;
    pdv::db::Transaction tx(dados_.Conexao);
    // The name is copied onto the sale, cut to 100 characters, so a later change of the person's
    // record does not alter it.
    dados_.Conexao.execute(FromUtf8("update VENDAS_MASTER set ID_CLIENTE = :cli, NOME = :nome where CODIGO = :c"),
                           {{FromUtf8("cli"), cliente}, {FromUtf8("nome"), NomeCliente(cliente).left(100)},
                            {FromUtf8("c"), codigo_}});
    tx.commit();
}

// Only SUBTOTAL and DESCONTO are written; TOTAL and PERCENTUAL keep their values until
// RecalculaTotais runs.
void TVenda::AtualizaSubtotalAposExclusao()
{
    if (codigo_ <= 0) return;
    // The whole transaction is what gets repeated on a conflict. That is harmless because the
    // subtotal is summed afresh from the rows each time, not adjusted by a difference.
    pdv::db::comRetentativas(dados_.Conexao, [&] {
        pdv::db::Transaction tx(dados_.Conexao);
        // Null links count as 0. With FK_OS 15 a discount of 3.00 stays; with both links null or 0
        // it becomes 0.
        dados_.Conexao.execute(
            FromUtf8("update VENDAS_MASTER set SUBTOTAL = (select coalesce(sum(vd.VALOR_ITEM), 0) from VENDAS_DETALHE vd "
                     "where vd.FKVENDA = :c), DESCONTO = case when coalesce(FK_OS, 0) = 0 and coalesce(FKORCAMENTO, 0) = 0 "
                     "then 0 else DESCONTO end where CODIGO = :c"),
            {{FromUtf8("c"), codigo_}});
        tx.commit();
    });
}

// Counts rows, not quantities: one line with quantity 5 counts as 1.
int TVenda::numeroDeItens() const
{
    return dados_.Conexao.scalar(FromUtf8("select count(*) from VENDAS_DETALHE where FKVENDA = :c"), {{FromUtf8("c"), codigo_}}).toInt();
}

// The checks that need no writing come first. The stamps are committed before the items are
// counted, so a sale refused for having none has already been restamped.
std::optional<QString> TVenda::preparaFinalizacao()
{
    if (config_.clientePadrao <= 0)
        return QStringLiteral("Vá é em configurações e informe o código do cliente Consumidor Final!");
    if (codigo_ <= 0) return QStringLiteral("Digite os itens!");
    const int cliente = clienteId();
    {
        pdv::db::Transaction tx(dados_.Conexao);
        // A name already on the sale is kept. Only a null or empty NOME takes the customer's
        // registered name.
        dados_.Conexao.execute(FromUtf8("update VENDAS_MASTER set DATA_EMISSAO = :d, DATA_SAIDA = :d, HORA = :h, "
                                        "NOME = coalesce(nullif(NOME, ''), :nome) where CODIGO = :c"),
                               {{FromUtf8("d"), QDate::currentDate()}, {FromUtf8("h"), QTime::currentTime()},
                                {FromUtf8("nome"), NomeCliente(cliente)}, {FromUtf8("c"), codigo_}});
        tx.commit();
    }
    if (numeroDeItens() == 0) return QStringLiteral("Digite os itens!");
    pdv::db::Transaction tx(dados_.Conexao);
    // Lines marked 'S' hold an approved card transaction and keep their amount; the 'N' lines
    // start again from 0 each time the closing is opened.
    dados_.Conexao.execute(FromUtf8("update VENDAS_FPG set VALOR = 0 where VENDAS_MASTER = :codigo and FEZ_TEF = 'N'"),
                           {{FromUtf8("codigo"), codigo_}});
    tx.commit();
    return std::nullopt;
}

namespace {

// A PIX received for the sale: its money is with the shop, and only a refund
// to the payer gives it back.
std::optional<QString> PixRecebido(pdv::db::Connection& db, int venda)
{
    // Only the received PIX with the lowest code is named in the message, even when the sale has
    // several.
    Leitura l(db, FromUtf8("select first 1 VALOR, ID_PIX from PIX where FK_VENDA = :v and VALOR > 0 order by CODIGO"),
              {{FromUtf8("v"), venda}});
    if (!l.next()) return std::nullopt;
    return FromUtf8("Esta venda tem um PIX recebido de R$ %1 (identificador %2).\nDevolva o PIX ao cliente antes de "
                    "cancelar a venda. A venda não foi cancelada.")
        .arg(pdv::MoedaBr(l.numero(0)), l.texto(1).trimmed());
}

// The sale's lines paid through the TEF, as they keep the transaction;
// `local` is false for a line paid on a cloud POS (no index of the local
// TEF), which the checkout's TEF cannot cancel.
struct LinhaCartao {
    // Handed to CancelarCartao as it stands, so it must identify the transaction completely.
    pdv::core::CartaoDaLinha cartao;
    bool local = true;
    // TEF_STATUS as it was before this cancellation. It is put back when the acquirer refuses, and
    // it reveals an earlier request that got no answer.
    QString situacao;
};

// The lines are collected into a vector, so the reader is closed before the caller starts updating
// the same rows. Cancelled lines are set to FEZ_TEF = 'N', so a repeated cancellation finds only
// the cards still to be reversed.
std::vector<LinhaCartao> LinhasCartao(pdv::db::Connection& db, int venda)
{
    std::vector<LinhaCartao> r;
    // The sale is joined in for its date and time, columns 8 and 9, which stand in when DT_TEF is
    // null.
    Leitura l(db, FromUtf8("select f.CODIGO, f.NSU, f.REDE, f.CODIGOAUTORIZACAO, f.VALOR, f.DT_TEF, f.INDICE, "
                           "f.TEF_STATUS, m.DATA_EMISSAO, m.HORA from VENDAS_FPG f join VENDAS_MASTER m on "
                           "m.CODIGO = f.VENDAS_MASTER where f.VENDAS_MASTER = :v and f.FEZ_TEF = 'S' order by f.CODIGO"),
              {{FromUtf8("v"), venda}});
    while (l.next()) {
        LinhaCartao c;
        c.cartao.venda = venda;
        c.cartao.linha = l.inteiro(0);
        c.cartao.nsu = l.texto(1).trimmed();
        c.cartao.rede = l.texto(2).trimmed();
        c.cartao.autorizacao = l.texto(3).trimmed();
        c.cartao.valor = l.numero(4).rounded(2, Rounding::HalfAwayFromZero);
        // Lines approved before the approval's time was kept: the sale's.
        c.cartao.data = l.nulo(5) ? QDateTime(l.valor(8).toDate(), l.valor(9).toTime()) : l.valor(5).toDateTime();
        c.local = !l.texto(6).trimmed().isEmpty();
        c.situacao = l.texto(7);
        r.push_back(c);
    }
    return r;
}

// Commits on its own so that the mark survives whatever happens in the TEF call that follows. The
// status is a QVariant because a refusal may have to write null back.
void MarcaCartao(pdv::db::Connection& db, int linha, const QVariant& situacao)
{
    pdv::db::Transaction tx(db);
    db.execute(FromUtf8("update VENDAS_FPG set TEF_STATUS = :s where CODIGO = :l"), {{FromUtf8("s"), situacao}, {FromUtf8("l"), linha}});
    tx.commit();
}

}  // namespace

// Goes through the cards in line order and stops at the first that fails. Those before it stay
// cancelled with their lines cleared, so calling again carries on from the one that stopped.
std::optional<QString> TVenda::cancelaCartoes(pdv::core::TefFrontEnd* tef)
{
    for (const LinhaCartao& c : LinhasCartao(dados_.Conexao, codigo_)) {
        const QString qual = FromUtf8("O cartão de R$ %1 (NSU %2) não foi estornado: ").arg(pdv::MoedaBr(c.cartao.valor), c.cartao.nsu);
        const QString fim = FromUtf8("\nA venda não foi cancelada.");
        if (!c.local || !tef)
            return qual + FromUtf8("cancele-o primeiro pela função administrativa do TEF (Ctrl+T).") + fim;
        // What is about to be asked is on the line first: a run stopped
        // before the answer leaves the line saying so.
        MarcaCartao(dados_.Conexao, c.cartao.linha, FromUtf8("CANCELANDO"));
        std::optional<QString> motivo;
        // Two kinds of failure are kept apart. An exception means the outcome is unknown, so the
        // line stays at CANCELANDO; a returned text is a refusal, so the old status can be
        // restored. An empty optional means the card was cancelled.
        try {
            motivo = tef->CancelarCartao(c.cartao);
        } catch (const std::exception& e) {
            // What the acquirer did is not known: the line keeps saying that
            // its cancellation was asked.
            return qual + QString::fromUtf8(e.what()) +
                   FromUtf8("\nConfira o cartão pela função administrativa do TEF (Ctrl+T).") + fim;
        }
        if (motivo) {
            // An empty earlier status goes back as null, not as an empty text.
            MarcaCartao(dados_.Conexao, c.cartao.linha,
                        c.situacao.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(c.situacao));
            // An earlier ask whose answer never came may have cancelled it.
            const QString antes = c.situacao == u"CANCELANDO"
                                      ? FromUtf8("\nO cancelamento deste cartão já tinha sido pedido sem resposta: confira-o "
                                                 "pela função administrativa do TEF (Ctrl+T).")
                                      : QString();
            return qual + *motivo + antes + fim;
        }
        // Cancelled at the acquirer: the line is paid by nothing from now on,
        // whatever happens to the rest of the cancellation.
        pdv::db::comRetentativas(dados_.Conexao, [&] {
            // Only the database write is repeated on a conflict. The call to the acquirer stays
            // outside, or a retry would ask for the same cancellation twice.
            pdv::db::Transaction tx(dados_.Conexao);
            dados_.Conexao.execute(FromUtf8("update VENDAS_FPG set NSU = null, INDICE = null, REDE = null, REDECNPJ = null, "
                                            "FEZ_TEF = 'N', TEF_STATUS = 'CANCELADO' where CODIGO = :l"),
                                   {{FromUtf8("l"), c.cartao.linha}});
            tx.commit();
        });
    }
    return std::nullopt;
}

// Returns an empty text on success, and also when there is no current sale. The order matters: the
// PIX check changes nothing, and the cards come before the postings and items because they depend
// on an outside answer that can still stop everything.
QString TVenda::cancela(TItensVenda& itens, pdv::core::TefFrontEnd* tef)
{
    if (codigo_ <= 0) return {};
    if (std::optional<QString> pix = PixRecebido(dados_.Conexao, codigo_)) return *pix;
    // A sale whose items its fiscal record keeps is refused below before
    // anything changes; its cards stay as they are.
    if (!(numeroDeItens() > 0 && dados_.checanfce(codigo_)))
        if (std::optional<QString> cartao = cancelaCartoes(tef)) return *cartao;
    // Reached only when no PIX and no card stands in the way, so a refused card leaves the
    // financial postings untouched.
    dados_.EstornaFinanceiro(codigo_);
    // A message from ExcluiItem ends the cancellation here, so 'C' is written only after each
    // listed item was accepted for deletion.
    for (const ItemVenda& i : itens.itens())
        if (QString erro = itens.ExcluiItem(i.codigo); !erro.isEmpty()) return erro;
    pdv::db::Transaction tx(dados_.Conexao);
    // The subtotal is summed again from the rows that remain, which gives 0 when none do. codigo_
    // still holds the cancelled sale afterwards.
    dados_.Conexao.execute(FromUtf8("update VENDAS_MASTER set SITUACAO = 'C', DESCONTO = 0, SUBTOTAL = (select "
                                    "coalesce(sum(VALOR_ITEM), 0) from VENDAS_DETALHE where FKVENDA = :c) where CODIGO = :c"),
                           {{FromUtf8("c"), codigo_}});
    tx.commit();
    return {};
}

}  // namespace pdv::sale
