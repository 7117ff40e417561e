#include "sale/BuscaProduto.h"

#include "platform/db/LeituraContinua.h"
#include "platform/db/Query.h"
#include "sale/Leitura.h"

#include <algorithm>

namespace pdv::sale {

TBuscaProduto::TBuscaProduto(pdv::db::Connection& db, int empresa, bool checaEstoqueFiscal, bool pesquisaPorParte)
    : db_(db), empresa_(empresa), pesquisaPorParte_(pesquisaPorParte)
{
    // MontaSqlProduto: the picture column stays out of the list; the picture
    // is read apart for the one product shown.
    vSql_ = QStringLiteral(
        " SELECT FIRST %1 PRO.CODIGO, PRO.DESCRICAO, PRO.CODBARRA, PRO.PR_VENDA, PRO.PRECO_ATACADO, PRO.QTD_ATACADO, "
        "PRO.QTD_ATUAL, PRO.QTD_FISCAL, PRO.PR_CUSTO, PRO.UNIDADE, PRO.E_MEDIO, PRO.LOCALIZACAO, "
        "PRO.PRECO_PROMO_VAREJO, PRO.PRECO_PROMO_ATACADO, PRO.PRECO_VARIAVEL, PRO.DESCONTO, PRO.INICIO_PROMOCAO, "
        "PRO.FIM_PROMOCAO, PRO.SERVICO, PRO.GRADE, PRO.SERIAL, PRO.PREFIXO_BALANCA, PRO.COMPOSICAO, PRO.PRODUTO_PESADO FROM PRODUTO PRO");
    vSql_ += checaEstoqueFiscal ? QStringLiteral(" WHERE (PRO.EMPRESA=:EMP) AND (PRO.ATIVO='S') /*where*/")
                                : QStringLiteral(" WHERE (PRO.EMPRESA=:EMP) and (PRO.QTD_ATUAL>0) AND (PRO.ATIVO='S') /*where*/");
}

namespace {

// Columns by their place in the product list's statement.
template <class Linha>
Produto produtoDaLinha(const Linha& q)
{
    Produto p;
    p.codigo = q.inteiro(0);
    p.descricao = q.texto(1);
    p.codbarra = q.texto(2);
    p.prVenda = q.numero(3);
    p.precoAtacado = q.numero(4);
    p.qtdAtacado = q.numero(5);
    p.qtdAtual = q.numero(6);
    p.qtdFiscal = q.numero(7);
    p.prCusto = q.numero(8);
    p.unidade = q.texto(9);
    p.eMedio = q.numero(10);
    p.localizacao = q.texto(11);
    p.promoVarejo = q.numero(12);
    p.promoAtacado = q.numero(13);
    p.precoVariavel = q.texto(14) == QLatin1String("S");
    p.desconto = q.numero(15);
    p.inicioPromocao = q.data(16);
    p.fimPromocao = q.data(17);
    p.servico = q.texto(18) == QLatin1String("S");
    p.grade = q.texto(19) == QLatin1String("S");
    p.serial = q.texto(20) == QLatin1String("S");
    p.prefixoBalanca = q.texto(21);
    p.composicao = q.texto(22) == QLatin1String("S");
    p.pesado = q.texto(23) == QLatin1String("S");
    return p;
}

}  // namespace

std::vector<Produto> TBuscaProduto::abrir(const QString& where, const QVariantMap& params, int limite)
{
    QVariantMap todos = params;
    todos.insert(QStringLiteral("EMP"), empresa_);
    const QString sql = pdv::db::applyMarkers(vSql_.arg(limite), where, {});
    std::vector<Produto> r;
    if (continua_) {
        for (const auto& l : continua_->ler(sql, todos)) r.push_back(produtoDaLinha(l));
        return r;
    }
    Leitura q(db_, sql, todos);
    while (q.next()) r.push_back(produtoDaLinha(q));
    return r;
}

std::vector<Produto> TBuscaProduto::BuscaProdutoCodigoBarras(const QString& codigo)
{
    const QString c = codigo.trimmed();
    // "CODIGO + 0": ordered by the primary key itself, FIRST 1 makes the
    // optimizer walk the whole key index (50,000 products: tens of ms); the
    // expression sorts the few rows the barcode index finds instead.
    auto r = abrir(QStringLiteral("AND (PRO.CODBARRA = :BARRA) ORDER BY PRO.CODIGO + 0"), {{QStringLiteral("BARRA"), c.left(20)}}, 1);
    if (!r.empty() || c.size() > 6 || c.isEmpty()) return r;
    return abrir(QStringLiteral("AND (PRO.CODIGO = :CODIGO)"), {{QStringLiteral("CODIGO"), c.toInt()}}, 1);
}

std::vector<Produto> TBuscaProduto::BuscaProdutoBalanca(const QString& codigo)
{
    // Ordered by the bare column, FIRST 1 walks the whole description index;
    // the expression (same order: no collation of its own) sorts the rows the
    // scale-code index finds.
    return abrir(QStringLiteral("AND (PRO.PREFIXO_BALANCA = :PREFIXO) ORDER BY PRO.DESCRICAO || ''"),
                 {{QStringLiteral("PREFIXO"), codigo.trimmed().left(7)}}, 1);
}

namespace {

// What the operator types is text to find: "%" and "_" typed in the product
// field are characters of a description, not LIKE wildcards.
QString textoLiteralLike(const QString& t)
{
    QString r;
    r.reserve(t.size() + 4);
    for (QChar c : t) {
        if (c == u'\\' || c == u'%' || c == u'_') r += u'\\';
        r += c;
    }
    return r;
}

}  // namespace

std::vector<Produto> TBuscaProduto::BuscaProdutoDescricao(const QString& texto, int limite)
{
    // The engine takes each parameter at the column's length (DESCRICAO holds
    // 120 characters) and refuses a longer one with a string truncation; no
    // description is longer, so the text is cut to what fits, pattern and
    // wildcards included.
    constexpr int kTamanhoDescricao = 120;
    QString t = texto.trimmed().toUpper().left(kTamanhoDescricao);
    QString literal = textoLiteralLike(t);
    const int curingas = pesquisaPorParte_ ? 2 : 1;
    while (literal.size() + curingas > kTamanhoDescricao) {
        t.chop(1);
        literal = textoLiteralLike(t);
    }
    if (pesquisaPorParte_)
        return abrir(QStringLiteral("AND (PRO.DESCRICAO LIKE :DESCRICAO ESCAPE '\\') ORDER BY PRO.DESCRICAO"),
                     {{QStringLiteral("DESCRICAO"), u'%' + literal + u'%'}}, limite);
    // A LIKE with a parameter cannot use the description index: in order of
    // DESCRICAO the engine would test every product before the first match.
    // STARTING WITH the text selects the same rows through the index; the
    // LIKE, with the wildcards escaped, still decides.
    return abrir(QStringLiteral("AND (PRO.DESCRICAO STARTING WITH :INICIO) AND (PRO.DESCRICAO LIKE :DESCRICAO ESCAPE '\\') "
                                "ORDER BY PRO.DESCRICAO"),
                 {{QStringLiteral("INICIO"), t}, {QStringLiteral("DESCRICAO"), literal + u'%'}}, limite);
}

}  // namespace pdv::sale
