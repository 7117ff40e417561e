/*
 * Keeps a product's price history and recalculates its cost, margin, sale price and stock. The two
 * recalculations follow one path: read the stored row, work out new values in 128-bit integers on
 * the raw four-decimal amounts, and write them with one update. They and the history deletion run
 * through a wrapper that turns an exception into false, so a failed step inside them must throw.
 * The stock update has no such wrapper and lets its errors out.
 */
#include "core/Udados.Precos.h"

#include "core/Udados.h"
#include "platform/db/Query.h"
#include "platform/db/Retentativa.h"
#include "platform/db/Transaction.h"

#include <QDate>
#include <stdexcept>

namespace pdv::core {

namespace {

using pdv::db::Query;

// Runs work() as described in the header: inside the caller's transaction
// behind a savepoint, or in a short transaction of its own with retries.
// False when it failed (its own statements undone).
template <class F>
bool isolado(TDados& d, F&& work)
{
    pdv::db::Connection& c = d.Conexao;
    try {
        if (c.inTransaction()) {
            pdv::db::Savepoint sp(c, QStringLiteral("PDV_PRECO"));
            try {
                work();
            } catch (const std::exception&) {
                sp.rollback();
                return false;
            }
            sp.release();
            return true;
        }
        pdv::db::comRetentativas(c, [&] {
            // Opened inside the retried block so that each try gets a new transaction. work must
            // therefore read what it needs itself, as the adjustments do, and not carry values
            // over from a failed try.
            pdv::db::Transaction tx(c);
            work();
            tx.commit();
        });
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// num / den rounded half away from zero, for a den of either sign; a zero
// den is an error (a margin over a zero cost).
std::int64_t dividir(__int128 num, __int128 den)
{
    if (den == 0) throw std::domain_error("divisão por zero");
    if (den < 0) {
        // Moving the sign to num keeps the quotient and gives divRound a positive divisor: 7 / -2
        // becomes -7 / 2, which rounds to -4.
        num = -num;
        den = -den;
    }
    return divRound(num, den, Rounding::HalfAwayFromZero);
}

constexpr std::int64_t kEscala = Currency::kScale;  // 10^4

// R2(custo + perc% of custo): two decimals, halves away from zero.
Currency custoComPercentual(Currency custo, Currency perc)
{
    // The product carries the scale twice and the factor 100, so dividing by the scale squared
    // leaves cents: 10.00 plus 5.5% is 100000 * 1055000 / 10^8 = 1055, or 10.55. The product is
    // taken in 128 bits because it can pass the 64-bit range.
    return Currency::cents(dividir(__int128(custo.raw()) * (100 * kEscala + perc.raw()), kEscala * kEscala));
}

// venda / custo2 * 100 - 100 at four decimals.
Currency margemSobre(Currency venda, Currency custo2)
{
    // 15.00 over 10.00 gives 1500000 - 1000000 = 500000 raw, a margin of 50.0000. A zero custo2
    // throws in dividir, which the wrapper reports as false.
    return Currency::fromRaw(dividir(__int128(venda.raw()) * 100 * kEscala, custo2.raw()) - 100 * kEscala);
}

struct ProdutoCusto {
    Currency custo, perc, venda, margem;
};

ProdutoCusto lerProduto(TDados& d, int produto)
{
    Query qryAjustaPreco(d.Conexao,
                         QStringLiteral("select PR_CUSTO, PERC_CUSTO, PR_VENDA, MARGEM from PRODUTO where codigo = :cod"));
    qryAjustaPreco.setParam(QStringLiteral("cod"), produto);
    qryAjustaPreco.open();
    // Without this throw, an update that matches no row could still be reported as a success.
    if (qryAjustaPreco.eof()) throw std::runtime_error("produto não encontrado");
    ProdutoCusto p{qryAjustaPreco.currency(QStringLiteral("PR_CUSTO")), qryAjustaPreco.currency(QStringLiteral("PERC_CUSTO")),
                   qryAjustaPreco.currency(QStringLiteral("PR_VENDA")), qryAjustaPreco.currency(QStringLiteral("MARGEM"))};
    qryAjustaPreco.close();
    return p;
}

}  // namespace

bool GravaUltimoPreco(TDados& d, int IdProduto, Currency UltimoPreco)
{
    const auto inserir = [&] {
        d.InsereNumerado(QStringLiteral("PROD_ULTIMOS_PRECOS"), [&](int codigo) {
            // The driver would cut a larger key to 16 bits (32768 becomes
            // -32768) instead of refusing it.
            if (codigo > 32767) throw std::out_of_range("chave do histórico de preços esgotada");
            Query q(d.Conexao, QStringLiteral("insert into PROD_ULTIMOS_PRECOS (CODIGO, FKPRODUTO, ULTIMO_PRECO, "
                                              "DT_ULTIMO_PRECO, USUARIO) values (:codigo, :produto, :preco, :data, :usuario)"));
            q.setParam(QStringLiteral("codigo"), codigo);
            q.setParam(QStringLiteral("produto"), IdProduto);
            q.setParam(QStringLiteral("preco"), UltimoPreco.round2());
            q.setParam(QStringLiteral("data"), QDate::currentDate());
            q.setParam(QStringLiteral("usuario"), d.vUsuario);
            q.execute();
        });
    };
    if (d.Conexao.inTransaction()) return isolado(d, inserir);
    // On its own, the numbering takes a fresh transaction for each try, so
    // it sees the keys other terminals have just committed.
    try {
        inserir();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool DeletarUltimoPreco(TDados& d, int IdProduto)
{
    return isolado(d, [&] {
        Query q(d.Conexao, QStringLiteral("delete from PROD_ULTIMOS_PRECOS where FKPRODUTO = :produto"));
        q.setParam(QStringLiteral("produto"), IdProduto);
        q.execute();
    });
}

bool AjustaPreco(TDados& d, int produto, int compra, Currency preco, Currency venda, bool bAjusteCompra)
{
    return isolado(d, [&] {
        const ProdutoCusto p = lerProduto(d, produto);
        const Currency custo2 = custoComPercentual(preco, p.perc);
        Currency prVenda, margem;
        // With cost 10.00, PERC_CUSTO 10 and MARGEM 30, custo2 is 11.00 and the price 14.30. This
        // price keeps four decimals (10.55 at 33% gives 14.0315), unlike the one rounded below.
        if (!bAjusteCompra && p.margem > Currency(0)) {
            // The stored margin carries the new cost into the price.
            prVenda = Currency::fromRaw(dividir(__int128(custo2.raw()) * (100 * kEscala + p.margem.raw()), 100 * kEscala));
            margem = p.margem;
        } else {
            // Rounded before the margin is taken, so that the stored MARGEM belongs to the stored
            // price: 15.00 over 11.00 gives 36.3636. A price below custo2 gives a negative margin,
            // which sends the next call down this branch too.
            prVenda = venda.round2();
            margem = margemSobre(prVenda, custo2);
        }
        Query q(d.Conexao, QStringLiteral("update PRODUTO set PR_CUSTO = :custo, PR_CUSTO2 = :custo2, PR_VENDA = :venda, "
                                          "MARGEM = :margem, ULT_COMPRA = :compra where CODIGO = :cod"));
        q.setParam(QStringLiteral("custo"), preco);
        q.setParam(QStringLiteral("custo2"), custo2);
        q.setParam(QStringLiteral("venda"), prVenda);
        q.setParam(QStringLiteral("margem"), margem);
        q.setParam(QStringLiteral("compra"), compra);
        q.setParam(QStringLiteral("cod"), produto);
        q.execute();
    });
}

bool AjustaCusto(TDados& d, int produto, Currency compra, Currency custo)
{
    // Here compra is the purchase price, while in AjustaPreco it is the number stored in
    // ULT_COMPRA.
    return isolado(d, [&] {
        const ProdutoCusto p = lerProduto(d, produto);
        Currency custo2 = custo;
        Currency perc = p.perc;
        Currency margem = p.margem;
        if (custo <= Currency(0)) custo2 = custoComPercentual(compra, p.perc);
        if (custo > Currency(0) && compra > Currency(0)) {
            // Counted in hundredths of a percent: custo 11.00 over compra 10.00 gives 11000 -
            // 10000 = 1000, or 10.00%. The test on compra keeps zero from being the divisor.
            perc = Currency::cents(dividir(__int128(custo2.raw()) * 100 * 100, compra.raw()) - 100 * 100);
            if (perc < Currency(0)) perc = Currency(0);
        }
        // custo2 can still round to zero, as with compra 0.004 and no percentage; dividir then
        // throws and the row stays as it was. When compra is not positive, the stored margin is
        // the starting value.
        if (compra > Currency(0)) margem = margemSobre(p.venda, custo2);
        if (margem < Currency(0)) margem = Currency(0);
        Query q(d.Conexao, QStringLiteral("update PRODUTO set PR_CUSTO = :custo, PR_CUSTO2 = :custo2, PERC_CUSTO = :perc, "
                                          "MARGEM = :margem where CODIGO = :cod"));
        q.setParam(QStringLiteral("custo"), compra);
        q.setParam(QStringLiteral("custo2"), custo2);
        q.setParam(QStringLiteral("perc"), perc);
        q.setParam(QStringLiteral("margem"), margem);
        q.setParam(QStringLiteral("cod"), produto);
        q.execute();
    });
}

void AtualizaEstoque(TDados& d, Currency Qtd, int IdProduto)
{
    pdv::db::comRetentativas(d.Conexao, [&] {
        // The database does the sum, so two terminals changing the same product do not overwrite
        // each other's quantity. A negative Qtd takes stock out, and an unknown product changes
        // nothing without an error.
        Query q(d.Conexao, QStringLiteral("update produto\n"
                                          "set qtd_atual = qtd_atual + :qtd\n"
                                          "where\n"
                                          "(codigo=:cod) and ((servico is null) or servico='N')"));
        q.setParam(QStringLiteral("cod"), IdProduto);
        q.setParam(QStringLiteral("qtd"), Qtd);
        q.execute();
    });
}

}  // namespace pdv::core
