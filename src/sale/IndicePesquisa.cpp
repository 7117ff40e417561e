#include "sale/IndicePesquisa.h"

#include "sale/Leitura.h"

#include <algorithm>

namespace pdv::sale {

namespace {
// Stamps of up to this many changes before the first read are looked at
// again while no older sample of the counter exists.
constexpr qint64 kFolgaInicial = 100;
}  // namespace

IndicePesquisa::IndicePesquisa(pdv::db::Connection& db) : db_(db) { relogio_.start(); }

bool PesquisaPorIndice(const QString& t) { return !t.isEmpty() && !t.contains(u'%') && !t.contains(u'_'); }

void IndicePesquisa::le()
{
    // The counter first: whatever is stamped after this value is seen by
    // the next look.
    Leitura g(db_, QStringLiteral("select gen_id(GEN_PRODUTO_PESQUISA, 0) from rdb$database"));
    const qint64 contador = g.next() ? g.valor(0).toLongLong() : 0;
    std::vector<Item> itens;
    QHash<int, qint64> selos;
    // The order of the search itself; read through the table and sorted, not
    // through the index, whose order would fetch the rows all over the file.
    Leitura q(db_, QStringLiteral("select CODIGO, DESCRICAO, ATIVO, ALTERACAO_PESQUISA from PRODUTO "
                                  "plan sort (PRODUTO natural) order by DESCRICAO, CODIGO"));
    itens.reserve(size_t(itens_.size()) + 64);
    while (q.next()) {
        const int c = q.inteiro(0);
        selos.insert(c, q.valor(3).toLongLong());
        if (q.texto(2) == u"S") itens.push_back({c, q.texto(1)});
    }
    itens_ = std::move(itens);
    selos_ = std::move(selos);
    amostras_.clear();
    amostras_.emplace_back(relogio_.elapsed(), contador);
    marcaInicial_ = std::max<qint64>(0, contador - kFolgaInicial);
    idade_.start();
    lido_ = true;
    ++leituras_;
}

void IndicePesquisa::atualiza()
{
    if (!lido_ || idade_.elapsed() > kValidadeMs) {
        le();
        return;
    }
    const qint64 agora = relogio_.elapsed();
    // The newest sample old enough; older ones are no longer needed.
    while (amostras_.size() > 1 && agora - amostras_[1].first >= kAtrasoMs) amostras_.pop_front();
    const qint64 marca = agora - amostras_.front().first >= kAtrasoMs ? amostras_.front().second : marcaInicial_;
    // Row -1 carries the counter; the others are the products stamped after
    // the watermark (an index range).
    Leitura q(db_, QStringLiteral("select -1, gen_id(GEN_PRODUTO_PESQUISA, 0) from rdb$database union all "
                                  "select CODIGO, ALTERACAO_PESQUISA from PRODUTO where ALTERACAO_PESQUISA > :m"),
              {{QStringLiteral("m"), marca}});
    bool mudou = false;
    qint64 contador = -1;
    while (q.next()) {
        const int c = q.inteiro(0);
        const qint64 s = q.valor(1).toLongLong();
        if (c == -1) {
            contador = s;
            continue;
        }
        const auto it = selos_.constFind(c);
        if (it == selos_.constEnd() || *it != s) mudou = true;
    }
    if (mudou) {
        le();
        return;
    }
    if (contador >= 0 && contador != amostras_.back().second) amostras_.emplace_back(agora, contador);
}

std::vector<int> IndicePesquisa::candidatos(const QString& texto) const
{
    std::vector<int> r;
    for (const Item& i : itens_)
        if (i.descricao.contains(texto, Qt::CaseSensitive)) r.push_back(i.codigo);
    return r;
}

}  // namespace pdv::sale
