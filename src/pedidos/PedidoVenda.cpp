/*
 * Keeps the order being typed as a row of VENDAS_MASTER in status X and writes each change
 * straight to the database. The member codigo_ names that order for nearly every method, so
 * VendaExiste or ProximoPedido must have set it before lines or header are touched. A change to a
 * line goes through one transaction that writes the line, moves the stock and recomputes the
 * header by CalculaTotais, and is tried again when another terminal interferes. Closing runs
 * through preparaFinalizacao, which checks and completes the order, while Grava, ProximoPedido and
 * DescartaSeVazio decide what becomes of the row.
 */
#include "pedidos/PedidoVenda.h"

#include "backoffice/uDMEstoque.h"
#include "core/Udados.Consultas.h"
#include "core/Udados.h"
#include "platform/db/Query.h"
#include "platform/db/Retentativa.h"
#include "platform/db/Transaction.h"
#include "platform/kit/KitQtTexto.h"
#include "sale/BuscaProduto.h"
#include "sale/ItemEntry.h"
#include "sale/Leitura.h"

#include <QTime>

#include <algorithm>

namespace pdv::pedidos {

using pdv::sale::Leitura;
using pdv::sale::Produto;

namespace {


// "%" and "_" typed are characters of the text, not LIKE wildcards.
QString literalLike(const QString& t)
{
    QString r;
    for (QChar ch : t) {
        // The backslash is escaped too, being the escape character itself: 50%_A becomes 50\%\_A.
        // A query using the result must therefore declare ESCAPE '\', or the added backslashes
        // would be searched for as text.
        if (ch == u'\\' || ch == u'%' || ch == u'_') r += u'\\';
        r += ch;
    }
    return r;
}

}  // namespace

// Members are built in the order the class declares them, not in the order of this list, so
// config_ must stay declared ahead of venda_ and itensVenda_, which receive it.
TPedidoVenda::TPedidoVenda(pdv::core::TDados& dados, pdv::backoffice::TDMEstoque& estoque)
    : dados_(dados),
      estoque_(estoque),
      config_(pdv::sale::ConfigVenda::ler(dados.Conexao, dados.idEmpresa, dados.Getcomputer())),
      venda_(dados, config_),
      itensVenda_(dados, config_, venda_, estoque),
      leitura_(dados.Conexao.params())
{
    busca_ = std::make_unique<pdv::sale::TBuscaProduto>(dados.Conexao, config_.empresa, config_.checaEstoqueFiscal,
                                                       config_.pesquisaPorParte);
    // Hands over the address of a member: leitura_ has to exist for as long as the lookups use it.
    busca_->lerPor(&leitura_);
}

// Defined here, where BuscaProduto.h is included, because the unique_ptr needs the complete type
// to delete it.
TPedidoVenda::~TPedidoVenda() = default;

// The lookup object receives its settings when it is built, so new settings need a new object, and
// that one must be given leitura_ again. The open order is not touched.
void TPedidoVenda::recarregaConfig()
{
    config_ = pdv::sale::ConfigVenda::ler(dados_.Conexao, dados_.idEmpresa, dados_.Getcomputer());
    busca_ = std::make_unique<pdv::sale::TBuscaProduto>(dados_.Conexao, config_.empresa, config_.checaEstoqueFiscal,
                                                       config_.pesquisaPorParte);
    busca_->lerPor(&leitura_);
}

QString TPedidoVenda::terminal() const
{
    // One cashier on two terminals keeps an order on each.
    return dados_.nometerminal.isEmpty() ? dados_.Getcomputer() : dados_.nometerminal;
}

// The newest open order of this user, company and terminal, or 0 when there is none, since max
// over no rows is null. TELA keeps out the counter's own open sales, and rows that name no
// terminal are accepted from any.
int TPedidoVenda::buscaAberta() const
{
    return dados_.Conexao
        .scalar(FromUtf8("select max(CODIGO) from VENDAS_MASTER where SITUACAO = 'X' and FK_USUARIO = :u "
                         "and FKEMPRESA = :e and TELA = 'PVENDA' and (TERMINAL_VENDA = :t or TERMINAL_VENDA is null)"),
                {{FromUtf8("u"), dados_.idUsuario}, {FromUtf8("e"), config_.empresa}, {FromUtf8("t"), terminal()}})
        .toInt();
}

// Moves an order to today and to the present till session, and changes its status only when one is
// given: an empty situacao is bound as null and coalesce keeps the stored value.
void TPedidoVenda::carimba(int codigo, const QString& situacao)
{
    pdv::db::Transaction tx(dados_.Conexao);
    dados_.Conexao.execute(FromUtf8("update VENDAS_MASTER set DATA_EMISSAO = :d, DATA_SAIDA = :d, HORA = :h, FK_CAIXA = :caixa, "
                                    "LOTE = :lote, SITUACAO = coalesce(:s, SITUACAO) where CODIGO = :c"),
                           {{FromUtf8("d"), QDate::currentDate()}, {FromUtf8("h"), QTime::currentTime()},
                            {FromUtf8("caixa"), dados_.idCaixa}, {FromUtf8("lote"), dados_.Lote},
                            {FromUtf8("s"), situacao.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(situacao)},
                            {FromUtf8("c"), codigo}});
    tx.commit();
}

// Resumes the order left open, or starts one. An order resumed on a later day takes that day's
// date and the current session, so it is counted where it is finished.
int TPedidoVenda::VendaExiste()
{
    const int aberta = buscaAberta();
    if (aberta <= 0) return inserevenda();
    carimba(aberta, {});
    codigo_ = aberta;
    return codigo_;
}

// Inserts an empty order in status X with zeroed amounts, under the default customer. TIPO is V on
// a cashier terminal and null elsewhere.
int TPedidoVenda::inserevenda()
{
    int vendedor = config_.vendedorPadrao;
    const QVariant proprio = dados_.Conexao.scalar(FromUtf8("select FK_VENDEDOR from VW_USUARIOS where CODIGO = :id"),
                                                   {{FromUtf8("id"), dados_.idUsuario}});
    // The seller tied to the user wins over the configured default; null, 0 or no row keeps the
    // default.
    if (proprio.isValid() && !proprio.isNull() && proprio.toInt() > 0) vendedor = proprio.toInt();
    // Taken once, so the three date columns agree even when midnight passes during the insert.
    const QDate hoje = QDate::currentDate();
    // The lambda is given the code to insert under. If the insert throws, codigo_ keeps its former
    // value.
    codigo_ = dados_.InsereNumerado(FromUtf8("VENDAS_MASTER"), [&](int codigo) {
        dados_.Conexao.execute(
            FromUtf8("insert into VENDAS_MASTER (CODIGO, DATA_EMISSAO, DATA_SAIDA, DATAEMISSAO, HORA, ID_CLIENTE, FK_USUARIO, "
                     "FK_CAIXA, LOTE, FK_VENDEDOR, CPF_NOTA, SUBTOTAL, DESCONTO, PERCENTUAL, ACRESCIMO, TOTAL, TROCO, DINHEIRO, "
                     "TIPO_DESCONTO, SITUACAO, FKEMPRESA, TIPO, FK_TABELA, TELA, TERMINAL_VENDA) values (:c, :hoje, :hoje, "
                     ":hoje, :hora, :cli, :usu, :caixa, :lote, :vend, '', 0, 0, 0, 0, 0, 0, 0, 'D', 'X', :emp, :tipo, 1, 'PVENDA', "
                     ":t)"),
            {{FromUtf8("c"), codigo},
             {FromUtf8("hoje"), hoje},
             {FromUtf8("hora"), QTime::currentTime()},
             {FromUtf8("cli"), config_.clientePadrao},
             {FromUtf8("usu"), dados_.idUsuario},
             {FromUtf8("caixa"), dados_.idCaixa},
             {FromUtf8("lote"), dados_.Lote},
             {FromUtf8("vend"), vendedor},
             {FromUtf8("emp"), config_.empresa},
             {FromUtf8("tipo"), dados_.TerminalCaixa ? QVariant(FromUtf8("V")) : QVariant(QMetaType(QMetaType::QString))},
             {FromUtf8("t"), terminal()}});
    });
    return codigo_;
}

// Reads the header as stored, without recomputing it. If the order is not found, all the amounts
// are zero and vinculado is false.
CabecalhoPedido TPedidoVenda::cabecalho() const
{
    CabecalhoPedido c;
    Leitura l(dados_.Conexao, FromUtf8("select SUBTOTAL, PERCENTUAL, DESCONTO, PERCENTUAL_ACRESCIMO, ACRESCIMO, TOTAL, FK_OS, "
                                       "FKORCAMENTO from VENDAS_MASTER where CODIGO = :c"),
              {{FromUtf8("c"), codigo_}});
    if (!l.next()) return c;
    c.subtotal = l.numero(0).round2();
    c.percentual = l.numero(1).round2();
    c.desconto = l.numero(2).round2();
    c.percAcrescimo = l.numero(3).round2();
    c.acrescimo = l.numero(4).round2();
    c.total = l.numero(5).round2();
    // Either link is enough: FK_OS for a service order, FKORCAMENTO for a budget.
    c.vinculado = l.inteiro(6) != 0 || l.inteiro(7) != 0;
    return c;
}

// Saves what the operator edited. The amounts are what counts: CalculaTotais runs in the same
// transaction, reads back DESCONTO and ACRESCIMO, and derives both percentages and TOTAL again
// from the lines, overwriting those sent here.
void TPedidoVenda::GravaCabecalho(const CabecalhoPedido& c)
{
    pdv::db::Transaction tx(dados_.Conexao);
    dados_.Conexao.execute(FromUtf8("update VENDAS_MASTER set PERCENTUAL = :p, DESCONTO = :d, PERCENTUAL_ACRESCIMO = :pa, "
                                    "ACRESCIMO = :a, TOTAL = :t where CODIGO = :c"),
                           {{FromUtf8("p"), pdv::db::fromCurrency(c.percentual.round2())},
                            {FromUtf8("d"), pdv::db::fromCurrency(c.desconto.round2())},
                            {FromUtf8("pa"), pdv::db::fromCurrency(c.percAcrescimo.round2())},
                            {FromUtf8("a"), pdv::db::fromCurrency(c.acrescimo.round2())},
                            {FromUtf8("t"), pdv::db::fromCurrency(c.total.round2())},
                            {FromUtf8("c"), codigo_}});
    CalculaTotais();
    tx.commit();
}

// Rebuilds the header from the lines and must run after every change to them. Discount and
// surcharge are kept as amounts and the percentages follow, so adding a line leaves the discount
// as it was and lowers its percentage. Line changes call it with their own transaction open.
CabecalhoPedido TPedidoVenda::CalculaTotais()
{
    pdv::db::Transaction tx(dados_.Conexao);
    // The header and the sum of its lines in one read.
    CabecalhoPedido c;
    Currency soma;
    {
        Leitura l(dados_.Conexao, FromUtf8("select v.DESCONTO, v.ACRESCIMO, v.FK_OS, v.FKORCAMENTO, v.PERCENTUAL, "
                                           "(select coalesce(sum(d.TOTAL), 0) from VENDAS_DETALHE d where d.FKVENDA = v.CODIGO) "
                                           "from VENDAS_MASTER v where v.CODIGO = :c"),
                  {{FromUtf8("c"), codigo_}});
        if (l.next()) {
            c.desconto = l.numero(0).round2();
            c.acrescimo = l.numero(1).round2();
            c.vinculado = l.inteiro(2) != 0 || l.inteiro(3) != 0;
            c.percentual = l.numero(4).round2();
            soma = l.numero(5).round2();
        }
    }
    if (!soma.isZero()) {
        c.subtotal = soma;
        // Lines summing 100.00 with a discount of 10.00 and a surcharge of 5.00 give 95.00.
        c.total = soma - c.desconto + c.acrescimo;
        c.percentual = PercentualDe(c.desconto, soma).round2();
        c.percAcrescimo = PercentualDe(c.acrescimo, soma).round2();
    } else {
        c.subtotal = c.total = c.acrescimo = c.percAcrescimo = Currency(0);
        // An ordinary order that has lost its lines starts again without a discount. One tied to a
        // service order or budget keeps it, so it applies again as soon as a line is entered.
        if (!c.vinculado) c.desconto = c.percentual = Currency(0);
    }
    dados_.Conexao.execute(FromUtf8("update VENDAS_MASTER set SUBTOTAL = :s, TOTAL = :t, PERCENTUAL = :p, DESCONTO = :d, "
                                    "PERCENTUAL_ACRESCIMO = :pa, ACRESCIMO = :a where CODIGO = :c"),
                           {{FromUtf8("s"), pdv::db::fromCurrency(c.subtotal)},
                            {FromUtf8("t"), pdv::db::fromCurrency(c.total)},
                            {FromUtf8("p"), pdv::db::fromCurrency(c.percentual)},
                            {FromUtf8("d"), pdv::db::fromCurrency(c.desconto)},
                            {FromUtf8("pa"), pdv::db::fromCurrency(c.percAcrescimo)},
                            {FromUtf8("a"), pdv::db::fromCurrency(c.acrescimo)},
                            {FromUtf8("c"), codigo_}});
    tx.commit();
    ultimo_ = c;
    return c;
}

std::vector<Produto> TPedidoVenda::BuscaDescricao(const QString& texto)
{
    // Description (prefix, or anywhere with PESQUISA_POR_PARTE) or reference
    // prefix, in description order, 20 rows. Two reads, each walking its own
    // index in that order, give the same first 20 as one read with an OR,
    // which the engine could only answer by testing every product. Both go
    // through the lookups' open read transaction: no transaction per
    // keystroke.
    std::vector<Produto> r = busca_->BuscaProdutoDescricao(texto, 20);
    // The same 19 characters BuscaCodigo compares a reference by.
    const QString ref = texto.trimmed().left(19);
    // Blank text is not searched by reference, since an empty prefix would match every one.
    if (!ref.isEmpty()) {
        const auto porReferencia = busca_->abrir(FromUtf8("AND (PRO.REFERENCIA STARTING WITH :INICIO) AND (PRO.REFERENCIA LIKE "
                                                          ":REF ESCAPE '\\') ORDER BY PRO.DESCRICAO"),
                                                 {{FromUtf8("INICIO"), ref}, {FromUtf8("REF"), literalLike(ref) + u'%'}}, 20);
        // A product found both by description and by reference is listed once, told apart by its
        // code.
        for (const Produto& p : porReferencia)
            if (std::none_of(r.begin(), r.end(), [&](const Produto& x) { return x.codigo == p.codigo; })) r.push_back(p);
        // The reference hits were added at the end, so the joined list is sorted again; equal
        // descriptions keep the description hits first. Up to 40 rows can meet here, hence the cut
        // back to 20.
        std::stable_sort(r.begin(), r.end(), [](const Produto& x, const Produto& y) { return x.descricao < y.descricao; });
        if (r.size() > 20) r.resize(20);
    }
    return r;
}

// Finds at most one product by exact barcode, reference or code. When the text fits several
// products, the first in barcode order is returned.
std::vector<Produto> TPedidoVenda::BuscaCodigo(const QString& texto)
{
    const QString t = texto.trimmed();
    bool ok = false;
    // Text whose first six characters are not a number is looked up with code -1, leaving barcode
    // and reference to decide.
    const int codigo = t.left(6).toInt(&ok);
    // Sorted as an expression: FIRST 1 in the order of the bare column would
    // walk the whole barcode index instead of sorting the few rows found.
    return busca_->abrir(FromUtf8("AND ((PRO.CODBARRA = :BARRA) OR (PRO.REFERENCIA = :REF) OR (PRO.CODIGO = :COD)) "
                                  "ORDER BY PRO.CODBARRA || ''"),
                         {{FromUtf8("BARRA"), t.left(14)}, {FromUtf8("REF"), t.left(19)}, {FromUtf8("COD"), ok ? codigo : -1}}, 1);
}

// Checks the entry, writes the line, applies wholesale prices, recomputes the header and takes the
// stock, all in one transaction. gravado is true only after the commit; otherwise mensagem says
// why, and the order is as it was.
pdv::sale::ResultadoItem TPedidoVenda::InsereItem(const Produto& p, Currency quantidade, Currency preco,
                                                  const QString& observacao)
{
    pdv::sale::ResultadoItem r;
    // Without an open order or a product the default result is returned, with no message to show.
    if (codigo_ <= 0 || p.codigo == 0) return r;
    if (preco <= Currency(0)) {
        r.mensagem = FromUtf8("Produto está com o preço inválido");
        return r;
    }
    // Quantities above 0 and up to 9999 are accepted, 9999 included; EditaItem keeps the same
    // limits.
    if (quantidade <= Currency(0) || quantidade > Currency(9999)) {
        r.mensagem = FromUtf8("Produto está com a quantidade inválida");
        return r;
    }
    // Rounded once, before the first try, so that the check, the line and the stock all work with
    // the same figure: 1.2345 becomes 1.235.
    const Currency qtd = quantidade.rounded(3, Rounding::HalfAwayFromZero);
    const Currency precoGravado = preco.round2();
    // Conflicts are dealt with inside comRetentativas; what still gets out of it is turned into a
    // message here, so a failed write does not reach the screen as an exception.
    try {
        return pdv::db::comRetentativas(dados_.Conexao, [&] {
            pdv::sale::ResultadoItem ri;
            pdv::db::Transaction tx(dados_.Conexao);
            // The check reads the stock inside the line's own transaction.
            Produto atual = p;
            // Only the stock is refreshed, on a copy. Price, promotion and the rest are those of
            // the product as the caller looked it up.
            atual.qtdAtual = pdv::db::toCurrency(dados_.Conexao.scalar(FromUtf8("select QTD_ATUAL from PRODUTO where CODIGO = :c"),
                                                                       {{FromUtf8("c"), p.codigo}}),
                                                 3);
            if (QString erro = ValidaEntradaPedido(atual, qtd, precoGravado, config_.bloquearEstoqueNegativo,
                                                   config_.descontoProdPromo, QDate::currentDate());
                !erro.isEmpty()) {
                tx.commit();
                ri.mensagem = erro;
                // Depends on the wording: a refusal that begins with Estoque clears the entry, any
                // other leaves it for correction. Rewording the stock message in
                // ValidaEntradaPedido would change this.
                ri.limpaEntrada = erro.startsWith(FromUtf8("Estoque"));
                return ri;
            }
            // A new line has no discount, so the one value fills VALOR_ITEM and TOTAL: 2.5 at 4.00
            // gives 10.00 in both.
            const Currency valor = qtd.mul(precoGravado).abnt();
            Leitura ins(dados_.Conexao,
                        FromUtf8("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, ITEM, COD_BARRA, QTD, E_MEDIO, PRECO, "
                                 "VALOR_ITEM, VDESCONTO, TOTAL, UNIDADE, QTD_DEVOLVIDA, OBSERVACAO) values (0, "
                                 ":v, :p, (select coalesce(max(ITEM), 0) + 1 from VENDAS_DETALHE "
                                 "where FKVENDA = :v), :barra, :q, :em, :preco, :valor, 0, :valor, :un, 0, :obs) "
                                 "returning CODIGO, ITEM"),
                        {{FromUtf8("v"), codigo_},
                         {FromUtf8("p"), p.codigo},
                         {FromUtf8("barra"), p.codbarra.trimmed().left(14)},
                         {FromUtf8("q"), pdv::db::fromCurrency(qtd)},
                         {FromUtf8("em"), pdv::db::fromCurrency(p.eMedio.round2())},
                         {FromUtf8("preco"), pdv::db::fromCurrency(precoGravado)},
                         {FromUtf8("valor"), pdv::db::fromCurrency(valor)},
                         {FromUtf8("un"), p.unidade.left(3)},
                         {FromUtf8("obs"), observacao.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(observacao.left(150))}});
            if (!ins.next()) throw pdv::db::DbError(FromUtf8("O item não foi gravado."));
            // The key and the line number are given by the database, the number being the highest
            // of the order plus one, so they are read back from the insert.
            ri.novo.codigo = ins.inteiro(0);
            ri.novo.item = ins.inteiro(1);
            ri.novo.produto = p.codigo;
            // Joined in the same way as in itens(), so the new row looks the same before and after
            // the list is read again.
            ri.novo.descricao = observacao.isEmpty() ? p.descricao : p.descricao + u' ' + observacao.left(150);
            ri.novo.unidade = p.unidade.left(3);
            ri.novo.codBarra = p.codbarra.trimmed().left(14);
            ri.novo.observacao = observacao.left(150);
            ri.novo.qtd = qtd;
            ri.novo.preco = precoGravado;
            ri.novo.valorItem = ri.novo.total = valor;
            // Wholesale needs both a minimum quantity and a price. It is applied after the insert,
            // so the new line is already in the order, and before the totals, which have to see
            // the prices it changes.
            if (p.qtdAtacado > Currency(0) && p.precoAtacado > Currency(0))
                ri.reprecificados = itensVenda_.AplicaPrecoAtacado(p.codigo, codigo_);
            const CabecalhoPedido c = CalculaTotais();
            ri.totais = {c.subtotal, c.desconto, c.acrescimo, c.total};
            // The stock last: the product's row stays locked until the commit.
            estoque_.AtualizaEstoque(p.codigo, qtd, Currency(0), FromUtf8("S"), FromUtf8("R"));
            if (p.composicao) estoque_.AtualizaComposicao(p.codigo, qtd, Currency(0), FromUtf8("S"), FromUtf8("R"));
            tx.commit();
            // Set after the commit; a commit that fails leaves this try's result behind and the
            // next try starts a new one.
            ri.gravado = true;
            ri.limpaEntrada = true;
            return ri;
        });
    } catch (const std::exception& e) {
        r.mensagem = QString::fromUtf8(e.what()) + FromUtf8("\r\nEntre em contato com o suporte!");
        return r;
    }
}

// Changes quantity and price of a line and moves the difference in stock. An empty return means
// success; linha, when given, receives the new figures.
QString TPedidoVenda::EditaItem(int codigoItem, Currency quantidade, Currency preco, pdv::sale::ItemVenda* linha,
                                const pdv::sale::RegraItem& regra)
{
    if (quantidade <= Currency(0) || quantidade > Currency(9999)) return FromUtf8("Produto está com a quantidade inválida");
    if (preco <= Currency(0)) return FromUtf8("Produto está com o preço inválido");
    const Currency qtd = quantidade.rounded(3, Rounding::HalfAwayFromZero);
    const Currency pr = preco.round2();
    return pdv::db::comRetentativas(dados_.Conexao, [&]() -> QString {
        pdv::db::Transaction tx(dados_.Conexao);
        int produto = 0, grade = 0;
        Currency antes, desconto, acrescimo;
        bool os = false;
        {
            // Looked up by line and order together, so a key belonging to another order is
            // answered as not found and is not changed.
            Leitura l(dados_.Conexao, FromUtf8("select ID_PRODUTO, FK_GRADE, QTD, VDESCONTO, ACRESCIMO, OS from VENDAS_DETALHE "
                                               "where CODIGO = :c and FKVENDA = :v"),
                      {{FromUtf8("c"), codigoItem}, {FromUtf8("v"), codigo_}});
            if (!l.next()) {
                tx.commit();
                return FromUtf8("Item não encontrado.");
            }
            produto = l.inteiro(0);
            grade = l.inteiro(1);
            // Brought to the three decimals of the new quantity, so that the comparison below sees
            // only a real change.
            antes = l.numero(2).rounded(3, Rounding::HalfAwayFromZero);
            desconto = l.numero(3).round2();
            acrescimo = l.numero(4).round2();
            os = l.texto(5) == u"S";
        }
        // The line's own discount and surcharge are kept as amounts: 3 at 10.00 with 2.00 off and
        // 1.00 added totals 29.00.
        const Currency valor = qtd.mul(pr).abnt();
        dados_.Conexao.execute(FromUtf8("update VENDAS_DETALHE set QTD = :q, PRECO = :p, VALOR_ITEM = :valor, TOTAL = :t "
                                        "where CODIGO = :c"),
                               {{FromUtf8("q"), pdv::db::fromCurrency(qtd)}, {FromUtf8("p"), pdv::db::fromCurrency(pr)},
                                {FromUtf8("valor"), pdv::db::fromCurrency(valor)},
                                {FromUtf8("t"), pdv::db::fromCurrency(valor - desconto + acrescimo)},
                                {FromUtf8("c"), codigoItem}});
        if (!os && regra.moveEstoque && qtd != antes) {
            // Only the change moves: out for an increase, in for a decrease.
            const bool sai = qtd > antes;
            // The difference is positive in both directions and mov carries the sense: from 3 to 5
            // moves 2 with S, from 5 to 3 moves 2 with E. A line marked OS moves nothing, nor does
            // a change of price alone.
            const Currency dif = sai ? qtd - antes : antes - qtd;
            const QString mov = sai ? FromUtf8("S") : FromUtf8("E");
            estoque_.AtualizaEstoque(produto, dif, Currency(0), mov, regra.estoque);
            estoque_.AtualizaGrade(produto, grade, dif, mov, Currency(0));
            estoque_.AtualizaComposicao(produto, dif, Currency(0), mov, regra.estoque);
        }
        CalculaTotais();
        tx.commit();
        // Filled only after the commit, so a try that was rolled back does not alter the caller's
        // row. Description, unit and the other fields stay as the caller had them.
        if (linha) {
            linha->codigo = codigoItem;
            linha->produto = produto;
            linha->qtd = qtd;
            linha->preco = pr;
            linha->valorItem = valor;
            linha->desconto = desconto;
            linha->total = valor - desconto + acrescimo;
        }
        return {};
    });
}

// Removes a line and gives its quantity back to stock. A line that is no longer there returns
// empty, the same as success, because the result wanted already holds; EditaItem reports that case
// instead.
QString TPedidoVenda::ExcluiItem(int codigoItem, const pdv::sale::RegraItem& regra)
{
    return pdv::db::comRetentativas(dados_.Conexao, [&]() -> QString {
        pdv::db::Transaction tx(dados_.Conexao);
        // Product, variant and quantity are read before the delete, since the stock return needs
        // them and the row will be gone.
        int produto = 0, grade = 0;
        Currency qtd;
        bool os = false;
        {
            Leitura l(dados_.Conexao, FromUtf8("select ID_PRODUTO, FK_GRADE, QTD, OS from VENDAS_DETALHE where CODIGO = :c "
                                               "and FKVENDA = :v"),
                      {{FromUtf8("c"), codigoItem}, {FromUtf8("v"), codigo_}});
            if (!l.next()) {
                tx.commit();
                return {};
            }
            produto = l.inteiro(0);
            grade = l.inteiro(1);
            qtd = l.numero(2).rounded(3, Rounding::HalfAwayFromZero);
            os = l.texto(3) == u"S";
        }
        // The component rows refer to the line by its key, so they go first and none is left
        // pointing at a deleted line.
        dados_.Conexao.execute(FromUtf8("delete from VENDAS_COMPOSICAO where FK_VENDA_DETALHE = :c"), {{FromUtf8("c"), codigoItem}});
        dados_.Conexao.execute(FromUtf8("delete from VENDAS_DETALHE where CODIGO = :c"), {{FromUtf8("c"), codigoItem}});
        // The line's quantity comes back as at the counter.
        if (!os && regra.moveEstoque) {
            estoque_.AtualizaEstoque(produto, qtd, Currency(0), FromUtf8("E"), regra.estoque);
            estoque_.AtualizaGrade(produto, grade, qtd, FromUtf8("E"), Currency(0));
            estoque_.AtualizaComposicao(produto, qtd, Currency(0), FromUtf8("E"), regra.estoque);
        }
        // When the last line goes the sum is zero, and the header falls back to zero by the rules
        // of CalculaTotais.
        CalculaTotais();
        tx.commit();
        return {};
    });
}

// Lists the newest line first. The left join keeps a line whose product record is missing, only
// without its description.
std::vector<pdv::sale::ItemVenda> TPedidoVenda::itens() const
{
    std::vector<pdv::sale::ItemVenda> r;
    Leitura q(dados_.Conexao, FromUtf8("select vd.CODIGO, vd.ITEM, vd.ID_PRODUTO, p.DESCRICAO, vd.UNIDADE, vd.COD_BARRA, "
                                       "vd.OBSERVACAO, vd.QTD, vd.PRECO, vd.VALOR_ITEM, vd.VDESCONTO, vd.TOTAL "
                                       "from VENDAS_DETALHE vd left join PRODUTO p on p.CODIGO = vd.ID_PRODUTO "
                                       "where vd.FKVENDA = :c order by vd.ITEM desc"),
              {{FromUtf8("c"), codigo_}});
    while (q.next()) {
        pdv::sale::ItemVenda i;
        i.codigo = q.inteiro(0);
        i.item = q.inteiro(1);
        i.produto = q.inteiro(2);
        i.descricao = q.texto(3) + (q.texto(6).isEmpty() ? QString() : u' ' + q.texto(6));
        i.unidade = q.texto(4);
        i.codBarra = q.texto(5);
        i.observacao = q.texto(6);
        i.qtd = q.numero(7).rounded(3, Rounding::HalfAwayFromZero);
        i.preco = q.numero(8).round2();
        i.valorItem = q.numero(9).round2();
        i.desconto = q.numero(10).round2();
        i.total = q.numero(11).round2();
        r.push_back(std::move(i));
    }
    return r;
}

// Counts in the database, so preparaFinalizacao and DescartaSeVazio decide on what is stored and
// not on what the screen shows.
int TPedidoVenda::numeroDeItens() const
{
    return dados_.Conexao.scalar(FromUtf8("select count(*) from VENDAS_DETALHE where FKVENDA = :c"), {{FromUtf8("c"), codigo_}})
        .toInt();
}

pdv::ui::LinhasDataset TPedidoVenda::BuscaClientes(const QString& texto) const
{
    // Upper case because it is compared with upper(RAZAO). For SILVA the pattern is SILVA%, or
    // %SILVA% when searching by part; the document is always matched from its start. Blank text
    // lists the first 50 customers by name.
    const QString lit = literalLike(texto.trimmed().toUpper());
    return pdv::ui::LerConsulta(dados_.Conexao,
                                FromUtf8("select first 50 CODIGO, RAZAO, CNPJ from PESSOA where CLI = 'S' and "
                                         "(upper(RAZAO) like :nome escape '\\' or CNPJ like :doc escape '\\') order by RAZAO"),
                                {{FromUtf8("nome"), config_.pesquisaPorParte ? u'%' + lit + u'%' : lit + u'%'},
                                 {FromUtf8("doc"), literalLike(texto.trimmed().left(14)) + u'%'}});
}

// The name is stored on the order beside the customer's code, so it can differ from the one in the
// customer's record.
void TPedidoVenda::GravaCliente(int cliente, const QString& nome)
{
    pdv::db::Transaction tx(dados_.Conexao);
    dados_.Conexao.execute(FromUtf8("update VENDAS_MASTER set ID_CLIENTE = :cli, NOME = :n where CODIGO = :c"),
                           {{FromUtf8("cli"), cliente}, {FromUtf8("n"), nome.left(100)}, {FromUtf8("c"), codigo_}});
    tx.commit();
}

void TPedidoVenda::GravaVendedor(int vendedor)
{
    pdv::db::Transaction tx(dados_.Conexao);
    dados_.Conexao.execute(FromUtf8("update VENDAS_MASTER set FK_VENDEDOR = :v where CODIGO = :c"),
                           {{FromUtf8("v"), vendedor}, {FromUtf8("c"), codigo_}});
    tx.commit();
}

// Gathers the texts shown around the order. The name comes from the order itself, the document and
// address from the customer's record; the left joins let any of the related records be missing.
TPedidoVenda::Exibicao TPedidoVenda::exibicao() const
{
    Exibicao e;
    Leitura l(dados_.Conexao,
              FromUtf8("select v.NOME, p.CNPJ, p.ENDERECO, p.NUMERO, p.BAIRRO, p.MUNICIPIO, p.UF, p.CEP, p.FONE1, emp.FANTASIA, "
                       "t.DESCRICAO, en.NOME, v.FK_VENDEDOR, v.ID_CLIENTE from VENDAS_MASTER v "
                       "left join PESSOA p on p.CODIGO = v.ID_CLIENTE left join EMPRESA emp on emp.CODIGO = v.FKEMPRESA "
                       "left join TABELA_PRECO t on t.CODIGO = v.FK_TABELA left join ENTREGADOR en on en.CODIGO = v.FK_ENTREGADOR "
                       "where v.CODIGO = :c"),
              {{FromUtf8("c"), codigo_}});
    if (!l.next()) return e;
    // These do not depend on the customer, so they are filled before the test that ends early.
    e.vendedor = l.inteiro(12);
    e.empresa = l.texto(9).trimmed();
    e.tabela = l.texto(10).trimmed();
    e.entregador = l.texto(11).trimmed();
    // An order without a customer shows none.
    if (l.inteiro(13) == 0) return e;
    e.nome = l.texto(0);
    e.documento = l.texto(1).trimmed();
    QStringList rua;
    // Street, number and district are joined only where present, so an address without a number
    // reads Rua A, Centro and has no empty place between commas.
    for (int c : {2, 3, 4})
        if (!l.texto(c).trimmed().isEmpty()) rua << l.texto(c).trimmed();
    e.endereco = rua.join(FromUtf8(", "));
    e.cidade = l.texto(5).trimmed();
    e.uf = l.texto(6).trimmed();
    e.cep = l.texto(7).trimmed();
    e.fone = l.texto(8).trimmed();
    return e;
}

QString TPedidoVenda::nome() const
{
    return dados_.Conexao.scalar(FromUtf8("select NOME from VENDAS_MASTER where CODIGO = :c"), {{FromUtf8("c"), codigo_}}).toString();
}

// Under status G buscaAberta no longer finds the order, so the next ProximoPedido starts a new
// one. Until then codigo_ still names the saved order.
void TPedidoVenda::Grava() { carimba(codigo_, FromUtf8("G")); }

// Returns nothing when closing may go on, otherwise the message to show. The tests come first, and
// only an order that passes them is written to.
std::optional<QString> TPedidoVenda::preparaFinalizacao()
{
    if (pdv::core::VerificaCodigoVenda(dados_, codigo_)) {
        // Moves codigo_ to an order that is still open before the message is returned, so that the
        // screen does not go on typing into the finished one.
        VendaExiste();
        return FromUtf8("Venda foi finalizada em outra instância do sistema!\r\nEvite abrir o PDV com o mesmo usuário em mais "
                        "de uma instância do Sistema!");
    }
    if (config_.clientePadrao <= 0) return FromUtf8("Vá em configurações e informe o código do cliente Consumidor Final!");
    if (numeroDeItens() == 0)
        return dados_.TerminalCaixa ? FromUtf8("OPS!, NAO TEM ITENS PRA FECHAR VENDA") : FromUtf8("Digite os itens!");
    pdv::db::Transaction tx(dados_.Conexao);
    // Fills the name from the customer's record only when it is blank, so a name set by
    // GravaCliente is kept.
    dados_.Conexao.execute(FromUtf8("update VENDAS_MASTER v set NOME = (select p.RAZAO from PESSOA p where p.CODIGO = v.ID_CLIENTE) "
                                    "where v.CODIGO = :c and coalesce(v.NOME, '') = ''"),
                           {{FromUtf8("c"), codigo_}});
    // On a cashier terminal the payment rows with FEZ_TEF = N go back to zero before payment
    // begins; rows with any other mark keep their value.
    if (dados_.TerminalCaixa)
        dados_.Conexao.execute(FromUtf8("update VENDAS_FPG set VALOR = 0 where VENDAS_MASTER = :c and FEZ_TEF = 'N'"),
                               {{FromUtf8("c"), codigo_}});
    tx.commit();
    return std::nullopt;
}

// Decides which order comes next. On a cashier terminal the open order is stamped F and a new one
// is inserted; on other terminals the open order is stamped with the current date and session and
// kept. When none is open, a new one is inserted in both cases.
int TPedidoVenda::ProximoPedido()
{
    const int aberta = buscaAberta();
    if (aberta <= 0) return inserevenda();
    carimba(aberta, dados_.TerminalCaixa ? FromUtf8("F") : QString());
    if (dados_.TerminalCaixa) return inserevenda();
    codigo_ = aberta;
    return codigo_;
}

// Leaves no empty order behind when the screen is done with it. An order with lines is kept, and
// with no current order there is nothing to do.
void TPedidoVenda::DescartaSeVazio()
{
    if (codigo_ <= 0 || numeroDeItens() > 0) return;
    pdv::db::Transaction tx(dados_.Conexao);
    // The payment rows name the order, so they are removed before it, in the same transaction.
    dados_.Conexao.execute(FromUtf8("delete from VENDAS_FPG where VENDAS_MASTER = :c"), {{FromUtf8("c"), codigo_}});
    dados_.Conexao.execute(FromUtf8("delete from VENDAS_MASTER where CODIGO = :c and SITUACAO = 'X'"), {{FromUtf8("c"), codigo_}});
    tx.commit();
    // With 0 InsereItem refuses to write, until VendaExiste or ProximoPedido gives an order again.
    codigo_ = 0;
}

}  // namespace pdv::pedidos
