#include "sale/BuscaProduto.h"

#include "platform/db/Query.h"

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
        "PRO.FIM_PROMOCAO, PRO.SERVICO, PRO.GRADE, PRO.SERIAL, PRO.PREFIXO_BALANCA, PRO.COMPOSICAO FROM PRODUTO PRO");
    vSql_ += checaEstoqueFiscal ? QStringLiteral(" WHERE (PRO.EMPRESA=:EMP) AND (PRO.ATIVO='S') /*where*/")
                                : QStringLiteral(" WHERE (PRO.EMPRESA=:EMP) and (PRO.QTD_ATUAL>0) AND (PRO.ATIVO='S') /*where*/");
}

std::vector<Produto> TBuscaProduto::abrir(const QString& where, const QVariantMap& params, int limite)
{
    pdv::db::Query q(db_, vSql_.arg(limite));
    q.setWhere(where);
    q.setParams(params);
    q.setParam(QStringLiteral("EMP"), empresa_);
    std::vector<Produto> r;
    for (q.open(); !q.eof(); q.next()) {
        Produto p;
        p.codigo = q.asInt(QStringLiteral("CODIGO"));
        p.descricao = q.text(QStringLiteral("DESCRICAO"));
        p.codbarra = q.text(QStringLiteral("CODBARRA"));
        p.unidade = q.text(QStringLiteral("UNIDADE"));
        p.localizacao = q.text(QStringLiteral("LOCALIZACAO"));
        p.prefixoBalanca = q.text(QStringLiteral("PREFIXO_BALANCA"));
        p.prVenda = q.currency(QStringLiteral("PR_VENDA"));
        p.prCusto = q.currency(QStringLiteral("PR_CUSTO"));
        p.eMedio = q.currency(QStringLiteral("E_MEDIO"));
        p.precoAtacado = q.currency(QStringLiteral("PRECO_ATACADO"));
        p.qtdAtacado = q.currency(QStringLiteral("QTD_ATACADO"));
        p.qtdAtual = q.currency(QStringLiteral("QTD_ATUAL"));
        p.qtdFiscal = q.currency(QStringLiteral("QTD_FISCAL"));
        p.promoVarejo = q.currency(QStringLiteral("PRECO_PROMO_VAREJO"));
        p.promoAtacado = q.currency(QStringLiteral("PRECO_PROMO_ATACADO"));
        p.desconto = q.currency(QStringLiteral("DESCONTO"));
        p.inicioPromocao = q.value(QStringLiteral("INICIO_PROMOCAO")).toDate();
        p.fimPromocao = q.value(QStringLiteral("FIM_PROMOCAO")).toDate();
        p.precoVariavel = q.text(QStringLiteral("PRECO_VARIAVEL")) == QLatin1String("S");
        p.servico = q.text(QStringLiteral("SERVICO")) == QLatin1String("S");
        p.grade = q.text(QStringLiteral("GRADE")) == QLatin1String("S");
        p.serial = q.text(QStringLiteral("SERIAL")) == QLatin1String("S");
        p.composicao = q.text(QStringLiteral("COMPOSICAO")) == QLatin1String("S");
        r.push_back(std::move(p));
    }
    return r;
}

std::vector<Produto> TBuscaProduto::BuscaProdutoCodigoBarras(const QString& codigo)
{
    const QString c = codigo.trimmed();
    auto r = abrir(QStringLiteral("AND (PRO.CODBARRA = :BARRA) ORDER BY PRO.CODIGO"), {{QStringLiteral("BARRA"), c.left(20)}}, 1);
    if (!r.empty() || c.size() > 6 || c.isEmpty()) return r;
    return abrir(QStringLiteral("AND (PRO.CODIGO = :CODIGO)"), {{QStringLiteral("CODIGO"), c.toInt()}}, 1);
}

std::vector<Produto> TBuscaProduto::BuscaProdutoBalanca(const QString& codigo)
{
    return abrir(QStringLiteral("AND (PRO.PREFIXO_BALANCA = :PREFIXO) ORDER BY PRO.DESCRICAO"),
                 {{QStringLiteral("PREFIXO"), codigo.trimmed().left(7)}}, 1);
}

std::vector<Produto> TBuscaProduto::BuscaProdutoDescricao(const QString& texto, int limite)
{
    const QString t = texto.trimmed().toUpper();
    const QString padrao = pesquisaPorParte_ ? u'%' + t + u'%' : t + u'%';
    return abrir(QStringLiteral("AND (PRO.DESCRICAO LIKE :DESCRICAO) ORDER BY PRO.DESCRICAO"),
                 {{QStringLiteral("DESCRICAO"), padrao}}, limite);
}

}  // namespace pdv::sale
