#include "sale/ItensVenda.h"

#include "backoffice/uDMEstoque.h"
#include "core/Udados.h"
#include "platform/db/Query.h"
#include "platform/db/Retentativa.h"
#include "platform/db/Transaction.h"
#include "platform/kit/KitQtTexto.h"
#include "sale/ConfigVenda.h"
#include "sale/DialogosVenda.h"
#include "sale/ItemEntry.h"
#include "sale/Leitura.h"
#include "sale/Venda.h"

#include <QDate>

namespace pdv::sale {

TItensVenda::TItensVenda(pdv::core::TDados& dados, const ConfigVenda& config, TVenda& venda,
                         pdv::backoffice::TDMEstoque& estoque)
    : dados_(dados), config_(config), venda_(venda), estoque_(estoque)
{
}

QString TItensVenda::ValidaItem(const Produto& p, Currency preco, Currency quantidade, int grade) const
{
    if (config_.bloquearEstoqueNegativo) {
        if (!p.servico && p.qtdAtual.isNegative()) return QStringLiteral("Estoque Negativo!");
        if (!p.servico && p.qtdAtual < quantidade) return QStringLiteral("Estoque insuficiente!");
        if (p.grade) {
            const Currency qg = pdv::db::toCurrency(
                dados_.Conexao.scalar(FromUtf8("select QTD from PRODUTO_GRADE where CODIGO = :cod"), {{FromUtf8("cod"), grade}}), 3);
            if (quantidade > qg) return QStringLiteral("Quantidade Grade Insuficiente");
        }
    }
    const Currency vp = precoVirtual(p, quantidade, QDate::currentDate());
    const auto acimaDoMaximo = [&](Currency base) {
        return p.desconto > Currency(0) && base > Currency(0)
            && Currency(100) - preco.mul(Currency(100)).div(base) > p.desconto;
    };
    const QString maximo = QStringLiteral("Desconto máximo para este produto é de") + NumeroSimplesBr(p.desconto) + u'%';
    if (emPromocao(p, QDate::currentDate())) {
        if (config_.descontoProdPromo) {
            if (acimaDoMaximo(vp)) return maximo;
        } else if (preco < vp) {
            return QStringLiteral("Não é permitido descontos para produtos em promoção!");
        }
    } else if (acimaDoMaximo(p.prVenda)) {
        return maximo;
    }
    return {};
}

int TItensVenda::ProximoItem(int venda) const
{
    return dados_.Conexao.scalar(FromUtf8("select coalesce(max(ITEM), 0) + 1 from VENDAS_DETALHE where FKVENDA = :codigo"),
                                 {{FromUtf8("codigo"), venda}})
        .toInt();
}

bool TItensVenda::vendaRecusaItens(int venda, ResultadoItem& r) const
{
    // The sale's state and the fiscal-record guard's number (what
    // TDados::checanfce tells) in one read.
    QString situacao;
    QVariant nfce;
    {
        Leitura l(dados_.Conexao,
                  FromUtf8("select SITUACAO, (select first 1 NUMERO from NFCE_MASTER where FK_VENDA = :v and SITUACAO "
                           "<> 'G' and SITUACAO <> 'O' and NUMERO > 0) from VENDAS_MASTER where CODIGO = :v"),
                  {{FromUtf8("v"), venda}});
        if (l.next()) {
            situacao = l.texto(0).trimmed();
            nfce = l.valor(1);
        }
    }
    if (situacao.isEmpty() || situacao == QLatin1String("C") || situacao == QLatin1String("F")) {
        r = ResultadoItem{};
        r.mensagem = FromUtf8("A venda %1 não está mais aberta: o item não foi gravado.").arg(venda);
        r.vendaFechada = true;
        return true;
    }
    if (!nfce.isNull() && nfce.toInt() > 0) {
        r = ResultadoItem{};
        r.mensagem = QStringLiteral("Erro ao inserir item no PDV: Operação não permitida! Já existe uma NFC-e gerada para "
                                    "esta venda.\r\nVenda Nº: %1\r\nNFC-e Número: %2").arg(venda).arg(nfce.toString());
        r.limpaEntrada = true;
        return true;
    }
    return false;
}

bool TItensVenda::recusa(const Produto& p, const QString& texto, Currency preco, Currency quantidade, int grade,
                         int venda, const RegraItem& regra, ResultadoItem& r,
                         std::vector<std::pair<int, Currency>>& componentes) const
{
    if (texto.trimmed().isEmpty() || texto.startsWith(u'*') || p.codigo == 0 || venda <= 0) return true;
    if (preco <= Currency(0)) {
        r.mensagem = QStringLiteral("Produto está com o preço inválido");
        return true;
    }
    if (quantidade <= Currency(0) || quantidade > Currency(9999)) {
        r.mensagem = QStringLiteral("Produto está com a quantidade inválida");
        r.limpaEntrada = quantidade > Currency(9999);
        return true;
    }
    if (p.composicao && regra.moveEstoque) {
        // The components are read once: this read is the check (what
        // ValidaComposicao tells), and its moves are the stock step's. A
        // negative component quantity fails the item as the move would.
        try {
            componentes = estoque_.MudancasComposicao(p.codigo, quantidade.rounded(3, Rounding::HalfAwayFromZero), Currency(0));
        } catch (const pdv::db::DbError& e) {
            r.mensagem = QStringLiteral("Erro ao validar composição: ") + QString::fromUtf8(e.what());
            return true;
        }
    }
    if (!regra.valida) return false;
    if (QString motivo = ValidaItem(p, preco, quantidade, grade); !motivo.isEmpty()) {
        r.mensagem = motivo.trimmed();
        r.limpaEntrada = motivo.startsWith(QLatin1String("Estoque"));
        return true;
    }
    return false;
}

ResultadoItem TItensVenda::InsereItem(const Produto& p, const QString& texto, const QString& observacao, Currency preco,
                                      Currency quantidade, int grade, int mesa, int serial, const RegraItem& regra)
{
    const int venda = venda_.codigo();
    if (texto.trimmed().isEmpty() || texto.startsWith(u'*') || p.codigo == 0 || venda <= 0) return {};
    // The checks read inside the item's own transaction, and the item, the
    // wholesale re-price, the header totals and the stock movements stand or
    // fall together: one transaction, hence one commit (one wait for the
    // disk) per item. A caller's open transaction is joined. The stock of a
    // product other terminals sell at the same moment is a shared row: the
    // item starts again when it meets their change.
    return pdv::db::comRetentativas(dados_.Conexao, [&] {
        return gravaItem(p, texto, observacao, preco, quantidade, grade, mesa, venda, serial, regra);
    });
}

ResultadoItem TItensVenda::gravaItem(const Produto& p, const QString& texto, const QString& observacao, Currency preco,
                                     Currency quantidade, int grade, int mesa, int venda, int serial,
                                     const RegraItem& regra)
{
    ResultadoItem r;
    pdv::db::Transaction item(dados_.Conexao);
    // The sale's row is written by this transaction (its totals), as by a
    // table's transfer and by the closing: an item never lands in a sale
    // that was finished or cancelled meanwhile, nor in one with a fiscal
    // record. The new item's INSERT carries both guards; the grouping, which
    // may update an item instead, reads them first. A refusal tells the
    // sale's state before the item's own reason, as the guards come first.
    const bool agrupa = mesa > 0 && config_.restauranteAgrupar;
    if (agrupa && vendaRecusaItens(venda, r)) {
        item.commit();  // nothing written
        return r;
    }
    const auto recusado = [&] {
        if (!agrupa) vendaRecusaItens(venda, r);
        item.commit();  // nothing written
        return r;
    };
    std::vector<std::pair<int, Currency>> componentes;
    if (recusa(p, texto, preco, quantidade, grade, venda, regra, r, componentes)) return recusado();
    const Currency qtd = quantidade.rounded(3, Rounding::HalfAwayFromZero);
    const Currency valor = qtd.mul(preco).abnt();
    if (QString erro = ValidaValorItem(valor); !erro.isEmpty()) {
        r.mensagem = erro;
        return recusado();
    }
    const Currency precoGravado = preco.rounded(2, Rounding::HalfAwayFromZero);
    const QString codBarra = p.codbarra.trimmed().left(14);
    const bool promocao = emPromocao(p, QDate::currentDate());
    // Restaurant grouping: the same product with the same observation adds
    // to the item already entered; the addition happens in the database, so
    // several terminals on one table all count. (The parameter is cast: in
    // COALESCE beside '' the engine would take it for an empty text.)
    if (agrupa) {
        const QVariant existente = dados_.Conexao.scalar(
            FromUtf8("SELECT first 1 CODIGO FROM VENDAS_DETALHE WHERE FKVENDA = :FKVENDA AND ID_PRODUTO = :ID_PRODUTO "
                     "AND COALESCE(OBSERVACAO, '') = COALESCE(CAST(:OBSERVACAO AS VARCHAR(150)), '') AND SITUACAO = 'X' "
                     "order by CODIGO"),
            {{FromUtf8("FKVENDA"), venda}, {FromUtf8("ID_PRODUTO"), p.codigo}, {FromUtf8("OBSERVACAO"), observacao.left(150)}});
        if (existente.isValid() && !existente.isNull()) {
            const int codigo = existente.toInt();
            dados_.Conexao.execute(FromUtf8("UPDATE VENDAS_DETALHE SET QTD = QTD + :NOVA_QTD, VALOR_ITEM = VALOR_ITEM + "
                                            ":VALOR, TOTAL = TOTAL + :VALOR WHERE CODIGO = :CODIGO"),
                                   {{FromUtf8("NOVA_QTD"), pdv::db::fromCurrency(qtd)},
                                    {FromUtf8("VALOR"), pdv::db::fromCurrency(qtd.mul(precoGravado).abnt())},
                                    {FromUtf8("CODIGO"), codigo}});
            // The added quantity moves stock and components like a new item.
            if (p.composicao && regra.moveEstoque) GravaComposicao(dados_.Conexao, codigo, p.codigo, qtd);
            r.totais = venda_.RecalculaTotais(venda);
            moveEstoque(p, grade, qtd, componentes, regra);
            for (const ItemVenda& i : itens())
                if (i.codigo == codigo) r.novo = i;
            item.commit();
            r.gravado = true;
            r.agrupado = true;
            r.limpaEntrada = true;
            return r;
        }
    }
    {
        // Key and item number are taken by the INSERT itself (ITEM: the
        // sale's highest plus one) and handed back by RETURNING. The row
        // comes from the sale's header only while the sale is open and has
        // no fiscal record (the guard of vendaRecusaItens): otherwise nothing
        // is inserted and RETURNING hands back nulls.
        Leitura ins(
            dados_.Conexao,
            FromUtf8("INSERT INTO VENDAS_DETALHE (CODIGO, FKVENDA, FK_MESA, ID_PRODUTO, ITEM, COD_BARRA, QTD, E_MEDIO, PRECO, "
                     "PR_CUSTO, VALOR_ITEM, TOTAL, SITUACAO, UNIDADE, QTD_DEVOLVIDA, OBSERVACAO, FK_GRADE, ID_SERIAL, EMPROMO) "
                     "select 0, :FKVENDA, :FK_MESA, :ID_PRODUTO, "
                     "(select coalesce(max(ITEM), 0) + 1 from VENDAS_DETALHE where FKVENDA = :FKVENDA), :COD_BARRA, :QTD, "
                     ":E_MEDIO, :PRECO, :PR_CUSTO, :VALOR_ITEM, :TOTAL, 'X', :UNIDADE, 0, :OBSERVACAO, :FK_GRADE, :ID_SERIAL, :EMPROMO "
                     "from VENDAS_MASTER m where m.CODIGO = :FKVENDA and trim(m.SITUACAO) not in ('', 'C', 'F') "
                     "and not exists (select 1 from NFCE_MASTER n where n.FK_VENDA = :FKVENDA and n.SITUACAO <> 'G' "
                     "and n.SITUACAO <> 'O' and n.NUMERO > 0) "
                     "RETURNING CODIGO, ITEM"),
            {{FromUtf8("FKVENDA"), venda},
             {FromUtf8("FK_MESA"), mesa > 0 ? QVariant(mesa) : QVariant(QMetaType(QMetaType::Int))},
             {FromUtf8("ID_PRODUTO"), p.codigo},
             {FromUtf8("COD_BARRA"), codBarra},
             {FromUtf8("QTD"), pdv::db::fromCurrency(qtd)},
             {FromUtf8("E_MEDIO"), pdv::db::fromCurrency(p.eMedio.rounded(2, Rounding::HalfAwayFromZero))},
             {FromUtf8("PRECO"), pdv::db::fromCurrency(precoGravado)},
             {FromUtf8("PR_CUSTO"), pdv::db::fromCurrency(p.prCusto.rounded(2, Rounding::HalfAwayFromZero))},
             {FromUtf8("VALOR_ITEM"), pdv::db::fromCurrency(valor)},
             {FromUtf8("TOTAL"), pdv::db::fromCurrency(valor)},
             {FromUtf8("UNIDADE"), p.unidade.left(3)},
             {FromUtf8("OBSERVACAO"), observacao.left(150)},
             {FromUtf8("FK_GRADE"), grade},
             {FromUtf8("ID_SERIAL"), serial},
             {FromUtf8("EMPROMO"), promocao ? 1 : 0}});
        if (!ins.next()) throw pdv::db::DbError(FromUtf8("O item não foi gravado."));
        if (ins.nulo(0)) {
            if (!vendaRecusaItens(venda, r)) throw pdv::db::DbError(FromUtf8("O item não foi gravado."));
            item.commit();  // nothing written
            return r;
        }
        ItemVenda& n = r.novo;
        n.codigo = ins.inteiro(0);
        n.item = ins.inteiro(1);
        n.produto = p.codigo;
        n.descricao = p.descricao + observacao.left(150);
        n.unidade = p.unidade.left(3);
        n.codBarra = codBarra;
        n.observacao = observacao.left(150);
        n.qtd = qtd;
        n.preco = precoGravado;
        n.valorItem = valor;
        n.total = valor;
        n.emPromocao = promocao;
    }
    // The kit's components, with the item and in its transaction.
    if (p.composicao && regra.moveEstoque) GravaComposicao(dados_.Conexao, r.novo.codigo, p.codigo, qtd);
    // The header's totals; for a product with wholesale terms the same pass
    // sums its quantity in the sale, and only when that reaches the
    // wholesale quantity are its items read and re-priced (the totals then
    // summed again over the new prices).
    const bool atacado = p.qtdAtacado > Currency(0) && p.precoAtacado > Currency(0);
    QuantidadeDoProduto doProduto{.produto = p.codigo};
    r.totais = venda_.RecalculaTotais(venda, atacado ? &doProduto : nullptr);
    if (atacado && doProduto.qtdAtacado > Currency(0)
        && doProduto.precoAtacado.rounded(2, Rounding::HalfAwayFromZero) > Currency(0)
        && doProduto.qtd >= doProduto.qtdAtacado) {
        r.reprecificados = AplicaPrecoAtacado(p.codigo, venda);
        if (!r.reprecificados.empty()) r.totais = venda_.RecalculaTotais(venda);
    }
    // The stock last: the product's row is the one other terminals change
    // too, and it stays locked from this UPDATE to the commit.
    moveEstoque(p, grade, qtd, componentes, regra);
    item.commit();
    r.gravado = true;
    r.limpaEntrada = true;
    return r;
}

void TItensVenda::moveEstoque(const Produto& p, int grade, Currency qtd,
                              const std::vector<std::pair<int, Currency>>& componentes, const RegraItem& regra)
{
    if (!regra.moveEstoque) return;
    // The product was read in this transaction: a kit's own row does not
    // move (its components do), any other moves without reading it again.
    if (!p.composicao) estoque_.MoveEstoqueProduto(p.codigo, qtd, FromUtf8("S"), regra.estoque);
    estoque_.AtualizaGrade(p.codigo, grade, qtd, FromUtf8("S"), Currency(0));
    // A product that is no kit has no components to move: no read.
    if (p.composicao) estoque_.MoveComponentes(componentes, FromUtf8("S"), regra.estoque);
}

std::vector<ItemVenda> TItensVenda::AplicaPrecoAtacado(int produto, int venda)
{
    // All items of the product count together: 4 + 6 reach a wholesale
    // quantity of 10. One read gives the sum, the product's wholesale terms
    // and the rows to re-price; a row already at its wholesale values is
    // left as it stands (each further item of the product would otherwise
    // write every earlier one again).
    struct Linha {
        int codigo;
        Currency qtd, desconto, acrescimo, preco, valor, total;
        bool nulo;
    };
    std::vector<Linha> linhas;
    Currency soma, qa, pa;
    {
        Leitura l(dados_.Conexao,
                  FromUtf8("select vd.CODIGO, vd.QTD, vd.VDESCONTO, vd.ACRESCIMO, pro.QTD_ATACADO, pro.PRECO_ATACADO, "
                           "vd.PRECO, vd.VALOR_ITEM, vd.TOTAL, "
                           "iif(vd.PRECO is null or vd.VALOR_ITEM is null or vd.TOTAL is null, 1, 0) "
                           "from VENDAS_DETALHE vd join PRODUTO pro on pro.CODIGO = vd.ID_PRODUTO "
                           "where vd.ID_PRODUTO = :p and vd.FKVENDA = :v"),
                  {{FromUtf8("p"), produto}, {FromUtf8("v"), venda}});
        while (l.next()) {
            linhas.push_back({l.inteiro(0), l.numero(1), l.numero(2), l.numero(3), l.numero(6), l.numero(7), l.numero(8),
                              l.inteiro(9) != 0});
            soma += l.numero(1);
            qa = l.numero(4);
            pa = l.numero(5).rounded(2, Rounding::HalfAwayFromZero);
        }
    }
    std::vector<ItemVenda> alterados;
    if (linhas.empty() || qa <= Currency(0) || pa <= Currency(0) || soma < qa) return alterados;
    pdv::db::Transaction tx(dados_.Conexao);
    for (const Linha& i : linhas) {
        const Currency qtd = i.qtd.rounded(3, Rounding::HalfAwayFromZero);
        const Currency valor = i.qtd.mul(pa).abnt();
        const Currency total = (valor - i.desconto.rounded(2, Rounding::HalfAwayFromZero)
                                + i.acrescimo.rounded(2, Rounding::HalfAwayFromZero)).abnt();
        if (!i.nulo && i.preco == pa && i.valor == valor && i.total == total) continue;
        dados_.Conexao.execute(FromUtf8("update VENDAS_DETALHE set PRECO = :preco, VALOR_ITEM = :valor, TOTAL = :total "
                                        "where CODIGO = :c"),
                               {{FromUtf8("preco"), pdv::db::fromCurrency(pa)}, {FromUtf8("valor"), pdv::db::fromCurrency(valor)},
                                {FromUtf8("total"), pdv::db::fromCurrency(total)}, {FromUtf8("c"), i.codigo}});
        ItemVenda a;
        a.codigo = i.codigo;
        a.produto = produto;
        a.qtd = qtd;
        a.preco = pa;
        a.valorItem = valor;
        a.desconto = i.desconto.rounded(2, Rounding::HalfAwayFromZero);
        a.total = total;
        alterados.push_back(std::move(a));
    }
    tx.commit();
    return alterados;
}

QString TItensVenda::ExcluiItem(int codigoItem, const RegraItem& regra)
{
    // The stock coming back is a row other terminals change too: see InsereItem.
    return pdv::db::comRetentativas(dados_.Conexao, [&]() -> QString {
        // Read, guard, deletion, stock and totals in one transaction.
        pdv::db::Transaction tx(dados_.Conexao);
        int venda = 0, produto = 0, grade = 0;
        Currency qtd;
        bool os = false;
        {
            Leitura q(dados_.Conexao, FromUtf8("select FKVENDA, ID_PRODUTO, FK_GRADE, QTD, OS from VENDAS_DETALHE where CODIGO = :c"),
                      {{FromUtf8("c"), codigoItem}});
            if (!q.next()) {
                tx.commit();
                return {};
            }
            venda = q.inteiro(0);
            produto = q.inteiro(1);
            grade = q.inteiro(2);
            qtd = q.numero(3).rounded(3, Rounding::HalfAwayFromZero);
            os = q.texto(4) == QLatin1String("S");
        }
        const bool guarda = !os && regra.moveEstoque;
        if (guarda && dados_.checanfce(venda)) {
            const QString numero = dados_.Conexao.scalar(FromUtf8("select NUMERO from NFCE_MASTER where FK_VENDA = :v and SITUACAO "
                                                                  "<> 'G' and SITUACAO <> 'O'"), {{FromUtf8("v"), venda}}).toString();
            tx.commit();  // nothing written
            return QStringLiteral("Operação não permitida, Já existe NFC-e gerada para esta venda!\r\nNFC-e número") + numero;
        }
        // The item's composition rows go with it: none may point at an item
        // that is no longer there.
        dados_.Conexao.execute(FromUtf8("delete from VENDAS_COMPOSICAO where FK_VENDA_DETALHE = :c"), {{FromUtf8("c"), codigoItem}});
        dados_.Conexao.execute(FromUtf8("delete from VENDAS_DETALHE where CODIGO = :c"), {{FromUtf8("c"), codigoItem}});
        if (guarda) {
            estoque_.AtualizaEstoque(produto, qtd, Currency(0), FromUtf8("E"), regra.estoque);
            estoque_.AtualizaGrade(produto, grade, qtd, FromUtf8("E"), Currency(0));
            estoque_.AtualizaComposicao(produto, qtd, Currency(0), FromUtf8("E"), regra.estoque);
        }
        venda_.RecalculaTotais(venda);
        tx.commit();
        return {};
    });
}

std::vector<ItemVenda> TItensVenda::itens() const
{
    std::vector<ItemVenda> r;
    Leitura q(dados_.Conexao, FromUtf8("select vd.CODIGO, vd.ITEM, vd.ID_PRODUTO, p.DESCRICAO, vd.UNIDADE, vd.COD_BARRA, "
                                       "vd.OBSERVACAO, vd.QTD, vd.PRECO, vd.VALOR_ITEM, vd.VDESCONTO, vd.TOTAL, vd.EMPROMO "
                                       "from VENDAS_DETALHE vd left join PRODUTO p on p.CODIGO = vd.ID_PRODUTO "
                                       "where vd.FKVENDA = :c order by vd.ITEM"),
              {{FromUtf8("c"), venda_.codigo()}});
    while (q.next()) {
        ItemVenda i;
        i.codigo = q.inteiro(0);
        i.item = q.inteiro(1);
        i.produto = q.inteiro(2);
        i.descricao = q.texto(3) + q.texto(6);
        i.unidade = q.texto(4);
        i.codBarra = q.texto(5);
        i.observacao = q.texto(6);
        i.qtd = q.numero(7).rounded(3, Rounding::HalfAwayFromZero);
        i.preco = q.numero(8).rounded(2, Rounding::HalfAwayFromZero);
        i.valorItem = q.numero(9).rounded(2, Rounding::HalfAwayFromZero);
        i.desconto = q.numero(10).rounded(2, Rounding::HalfAwayFromZero);
        i.total = q.numero(11).rounded(2, Rounding::HalfAwayFromZero);
        i.emPromocao = q.inteiro(12) != 0;
        r.push_back(std::move(i));
    }
    return r;
}

}  // namespace pdv::sale
