#include "sale/ItensVenda.h"

#include "backoffice/uDMEstoque.h"
#include "core/Udados.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "sale/ConfigVenda.h"
#include "sale/ItemEntry.h"
#include "sale/Venda.h"

#include <QDate>

namespace pdv::sale {

namespace {

QString s(const char* t) { return QString::fromLatin1(t); }

// Item keys come from GEN_VENDAS_DETALHE_ID (the import of stored documents
// draws from it too); a database that lacks it gets it, started above the
// keys already used.
int proximaChaveItem(pdv::db::Connection& db)
{
    static QString conferida;
    if (conferida != db.name()) {
        const bool existe = db.scalar(s("select count(*) from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_VENDAS_DETALHE_ID'"))
                                .toInt() > 0;
        if (!existe) {
            const int maior = db.scalar(s("select coalesce(max(CODIGO), 0) from VENDAS_DETALHE")).toInt();
            db.execute(s("CREATE SEQUENCE GEN_VENDAS_DETALHE_ID"));
            db.execute(s("ALTER SEQUENCE GEN_VENDAS_DETALHE_ID RESTART WITH %1").arg(maior));
        }
        conferida = db.name();
    }
    return db.scalar(s("select next value for GEN_VENDAS_DETALHE_ID from RDB$DATABASE")).toInt();
}

}  // namespace

TItensVenda::TItensVenda(pdv::core::TDados& dados, const ConfigVenda& config, TVenda& venda,
                         pdv::backoffice::TDMEstoque& estoque)
    : dados_(dados), config_(config), venda_(venda), estoque_(estoque)
{
}

QString TItensVenda::ValidaItem(const Produto& p, Currency preco, Currency quantidade, int grade) const
{
    if (dados_.tela != QLatin1String("PDV")) return s(" ");
    if (config_.bloquearEstoqueNegativo) {
        if (!p.servico && p.qtdAtual.isNegative()) return QStringLiteral("Estoque Negativo!");
        if (!p.servico && p.qtdAtual < quantidade) return QStringLiteral("Estoque insuficiente!");
        if (p.grade) {
            const Currency qg = pdv::db::toCurrency(
                dados_.Conexao.scalar(s("select QTD from PRODUTO_GRADE where CODIGO = :cod"), {{s("cod"), grade}}), 3);
            if (quantidade > qg) return QStringLiteral("Quantidade Grade Insuficiente");
        }
    }
    const Currency vp = precoVirtual(p, quantidade, QDate::currentDate());
    const auto acimaDoMaximo = [&](Currency base) {
        return p.desconto > Currency(0) && base > Currency(0)
            && Currency(100) - preco.mul(Currency(100)).div(base) > p.desconto;
    };
    const QString maximo = QStringLiteral("Desconto máximo para este produto é de") + formataValor(p.desconto) + u'%';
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
    return dados_.Conexao.scalar(s("select coalesce(max(ITEM), 0) + 1 from VENDAS_DETALHE where FKVENDA = :codigo"),
                                 {{s("codigo"), venda}})
        .toInt();
}

ResultadoItem TItensVenda::InsereItem(const Produto& p, const QString& texto, const QString& observacao, Currency preco,
                                      Currency quantidade, int grade, int mesa)
{
    ResultadoItem r;
    const int venda = venda_.codigo();
    if (texto.trimmed().isEmpty() || texto.startsWith(u'*') || p.codigo == 0 || venda <= 0) return r;
    if (dados_.checanfce(venda)) {
        const QString numero = dados_.Conexao.scalar(s("select NUMERO from NFCE_MASTER where FK_VENDA = :v and SITUACAO "
                                                       "<> 'G' and SITUACAO <> 'O'"), {{s("v"), venda}}).toString();
        r.mensagem = QStringLiteral("Erro ao inserir item no PDV: Operação não permitida! Já existe uma NFC-e gerada para "
                                    "esta venda.\r\nVenda Nº: %1\r\nNFC-e Número: %2").arg(venda).arg(numero);
        r.limpaEntrada = true;
        return r;
    }
    if (preco <= Currency(0)) {
        r.mensagem = QStringLiteral("Produto está com o preço inválido");
        return r;
    }
    if (quantidade <= Currency(0) || quantidade > Currency(9999)) {
        r.mensagem = QStringLiteral("Produto está com a quantidade inválida");
        r.limpaEntrada = quantidade > Currency(9999);
        return r;
    }
    if (QString recusa = ValidaItem(p, preco, quantidade, grade); !recusa.isEmpty()) {
        r.mensagem = recusa.trimmed();
        r.limpaEntrada = recusa.startsWith(QLatin1String("Estoque"));
        return r;
    }
    const Currency qtd = quantidade.rounded(3, Rounding::HalfAwayFromZero);
    const Currency valor = qtd.mul(preco).abnt();
    // The item, the wholesale re-price, the header totals and the stock
    // movements stand or fall together: one commit per item.
    pdv::db::Transaction item(dados_.Conexao);
    {
        pdv::db::Transaction tx(dados_.Conexao);
        dados_.Conexao.execute(
            s("INSERT INTO VENDAS_DETALHE (CODIGO, FKVENDA, FK_MESA, ID_PRODUTO, ITEM, COD_BARRA, QTD, E_MEDIO, PRECO, "
              "PR_CUSTO, VALOR_ITEM, TOTAL, SITUACAO, UNIDADE, QTD_DEVOLVIDA, OBSERVACAO, FK_GRADE, ID_SERIAL, EMPROMO) "
              "values (:CODIGO, :FKVENDA, :FK_MESA, :ID_PRODUTO, :ITEM, :COD_BARRA, :QTD, :E_MEDIO, :PRECO, :PR_CUSTO, "
              ":VALOR_ITEM, :TOTAL, 'X', :UNIDADE, 0, :OBSERVACAO, :FK_GRADE, 0, :EMPROMO)"),
            {{s("CODIGO"), proximaChaveItem(dados_.Conexao)},
             {s("FKVENDA"), venda},
             {s("FK_MESA"), mesa > 0 ? QVariant(mesa) : QVariant(QMetaType(QMetaType::Int))},
             {s("ID_PRODUTO"), p.codigo},
             {s("ITEM"), ProximoItem(venda)},
             {s("COD_BARRA"), p.codbarra.trimmed().left(14)},
             {s("QTD"), pdv::db::fromCurrency(qtd)},
             {s("E_MEDIO"), pdv::db::fromCurrency(p.eMedio.rounded(2, Rounding::HalfAwayFromZero))},
             {s("PRECO"), pdv::db::fromCurrency(preco.rounded(2, Rounding::HalfAwayFromZero))},
             {s("PR_CUSTO"), pdv::db::fromCurrency(p.prCusto.rounded(2, Rounding::HalfAwayFromZero))},
             {s("VALOR_ITEM"), pdv::db::fromCurrency(valor)},
             {s("TOTAL"), pdv::db::fromCurrency(valor)},
             {s("UNIDADE"), p.unidade.left(3)},
             {s("OBSERVACAO"), observacao.left(150)},
             {s("FK_GRADE"), grade},
             {s("EMPROMO"), emPromocao(p, QDate::currentDate()) ? 1 : 0}});
        tx.commit();
    }
    if (p.qtdAtacado > Currency(0) && p.precoAtacado > Currency(0)) AplicaPrecoAtacado(p.codigo, venda);
    venda_.RecalculaTotais(venda);
    if (dados_.tela != QLatin1String("FPG")) {
        estoque_.AtualizaEstoque(p.codigo, qtd, Currency(0), s("S"), s("R"));
        estoque_.AtualizaGrade(p.codigo, grade, qtd, s("S"), Currency(0));
        estoque_.AtualizaComposicao(p.codigo, qtd, Currency(0), s("S"), s("R"));
    }
    item.commit();
    r.gravado = true;
    r.limpaEntrada = true;
    return r;
}

void TItensVenda::AplicaPrecoAtacado(int produto, int venda)
{
    // All items of the product count together: 4 + 6 reach a wholesale
    // quantity of 10.
    pdv::db::Query q(dados_.Conexao, s("select sum(vd.QTD) Q, max(pro.QTD_ATACADO) QA, max(pro.PRECO_ATACADO) PA "
                                       "from VENDAS_DETALHE vd join PRODUTO pro on pro.CODIGO = vd.ID_PRODUTO "
                                       "where vd.ID_PRODUTO = :p and vd.FKVENDA = :v"));
    q.setParams({{s("p"), produto}, {s("v"), venda}});
    q.open();
    if (q.eof()) return;
    const Currency soma = q.currency(s("Q")), qa = q.currency(s("QA")), pa = q.currency(s("PA")).rounded(2, Rounding::HalfAwayFromZero);
    q.close();
    if (qa <= Currency(0) || pa <= Currency(0) || soma < qa) return;
    struct Linha {
        int codigo;
        Currency qtd, desconto, acrescimo;
    };
    std::vector<Linha> linhas;
    pdv::db::Query l(dados_.Conexao, s("select CODIGO, QTD, VDESCONTO, ACRESCIMO from VENDAS_DETALHE where ID_PRODUTO = :p "
                                       "and FKVENDA = :v"));
    l.setParams({{s("p"), produto}, {s("v"), venda}});
    for (l.open(); !l.eof(); l.next())
        linhas.push_back({l.asInt(s("CODIGO")), l.currency(s("QTD")), l.currency(s("VDESCONTO")), l.currency(s("ACRESCIMO"))});
    l.close();
    pdv::db::Transaction tx(dados_.Conexao);
    for (const Linha& i : linhas) {
        const Currency valor = i.qtd.mul(pa).abnt();
        const Currency total = (valor - i.desconto.rounded(2, Rounding::HalfAwayFromZero)
                                + i.acrescimo.rounded(2, Rounding::HalfAwayFromZero)).abnt();
        dados_.Conexao.execute(s("update VENDAS_DETALHE set PRECO = :preco, VALOR_ITEM = :valor, TOTAL = :total "
                                 "where CODIGO = :c"),
                               {{s("preco"), pdv::db::fromCurrency(pa)}, {s("valor"), pdv::db::fromCurrency(valor)},
                                {s("total"), pdv::db::fromCurrency(total)}, {s("c"), i.codigo}});
    }
    tx.commit();
}

QString TItensVenda::ExcluiItem(int codigoItem)
{
    pdv::db::Query q(dados_.Conexao, s("select FKVENDA, ID_PRODUTO, FK_GRADE, QTD, OS from VENDAS_DETALHE where CODIGO = :c"));
    q.setParam(s("c"), codigoItem);
    q.open();
    if (q.eof()) return {};
    const int venda = q.asInt(s("FKVENDA")), produto = q.asInt(s("ID_PRODUTO")), grade = q.asInt(s("FK_GRADE"));
    const Currency qtd = q.currency(s("QTD")).rounded(3, Rounding::HalfAwayFromZero);
    const bool os = q.text(s("OS")) == QLatin1String("S");
    q.close();
    const bool guarda = !os && dados_.tela != QLatin1String("FPG");
    if (guarda && dados_.checanfce(venda)) {
        const QString numero = dados_.Conexao.scalar(s("select NUMERO from NFCE_MASTER where FK_VENDA = :v and SITUACAO "
                                                       "<> 'G' and SITUACAO <> 'O'"), {{s("v"), venda}}).toString();
        return QStringLiteral("Operação não permitida, Já existe NFC-e gerada para esta venda!\r\nNFC-e número") + numero;
    }
    pdv::db::Transaction tx(dados_.Conexao);
    dados_.Conexao.execute(s("delete from VENDAS_DETALHE where CODIGO = :c"), {{s("c"), codigoItem}});
    if (guarda) {
        estoque_.AtualizaEstoque(produto, qtd, Currency(0), s("E"), s("R"));
        estoque_.AtualizaGrade(produto, grade, qtd, s("E"), Currency(0));
        estoque_.AtualizaComposicao(produto, qtd, Currency(0), s("E"), s("R"));
    }
    venda_.RecalculaTotais(venda);
    tx.commit();
    return {};
}

std::vector<ItemVenda> TItensVenda::itens() const
{
    std::vector<ItemVenda> r;
    pdv::db::Query q(dados_.Conexao, s("select vd.CODIGO, vd.ITEM, vd.ID_PRODUTO, p.DESCRICAO, vd.UNIDADE, vd.COD_BARRA, "
                                       "vd.OBSERVACAO, vd.QTD, vd.PRECO, vd.VALOR_ITEM, vd.VDESCONTO, vd.TOTAL, vd.EMPROMO "
                                       "from VENDAS_DETALHE vd left join PRODUTO p on p.CODIGO = vd.ID_PRODUTO "
                                       "where vd.FKVENDA = :c order by vd.ITEM"));
    q.setParam(s("c"), venda_.codigo());
    for (q.open(); !q.eof(); q.next()) {
        ItemVenda i;
        i.codigo = q.asInt(s("CODIGO"));
        i.item = q.asInt(s("ITEM"));
        i.produto = q.asInt(s("ID_PRODUTO"));
        i.descricao = q.text(s("DESCRICAO")) + q.text(s("OBSERVACAO"));
        i.unidade = q.text(s("UNIDADE"));
        i.codBarra = q.text(s("COD_BARRA"));
        i.observacao = q.text(s("OBSERVACAO"));
        i.qtd = q.currency(s("QTD")).rounded(3, Rounding::HalfAwayFromZero);
        i.preco = q.currency(s("PRECO")).rounded(2, Rounding::HalfAwayFromZero);
        i.valorItem = q.currency(s("VALOR_ITEM")).rounded(2, Rounding::HalfAwayFromZero);
        i.desconto = q.currency(s("VDESCONTO")).rounded(2, Rounding::HalfAwayFromZero);
        i.total = q.currency(s("TOTAL")).rounded(2, Rounding::HalfAwayFromZero);
        i.emPromocao = q.asInt(s("EMPROMO")) != 0;
        r.push_back(std::move(i));
    }
    return r;
}

}  // namespace pdv::sale
