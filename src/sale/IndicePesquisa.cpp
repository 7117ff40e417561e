#include "sale/IndicePesquisa.h"

#include "platform/db/Database.h"
#include "sale/Leitura.h"

#include <QSet>
#include <algorithm>

namespace pdv::sale {

namespace {
// Stamps of up to this many changes before the first read are looked at
// again while no older sample of the counter exists.
constexpr qint64 kFolgaInicial = 100;

// UTF-16 units in code point order: the surrogates (code points above
// U+FFFF) after U+E000..U+FFFF.
inline char32_t ordem(char16_t u)
{
    if (u >= 0xD800 && u <= 0xDFFF) return char32_t(u) + 0x2000;
    if (u >= 0xE000) return char32_t(u) - 0x800;
    return u;
}

// <0, 0, >0 as the engine orders two texts of the column: trailing spaces
// do not count, a text that begins another comes first.
int comparaTexto(QStringView a, QStringView b)
{
    while (a.endsWith(u' ')) a.chop(1);
    while (b.endsWith(u' ')) b.chop(1);
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        if (a[i] != b[i]) return ordem(a[i].unicode()) < ordem(b[i].unicode()) ? -1 : 1;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}
}  // namespace

bool IndicePesquisa::ordena(const Item& a, const Item& b)
{
    return antes(a.descricao, a.nula, a.codigo, b.descricao, b.nula, b.codigo);
}

IndicePesquisa::IndicePesquisa(pdv::db::Connection& db) : db_(db), parar_(std::make_shared<std::atomic<bool>>(false))
{
    relogio_.start();
}

IndicePesquisa::~IndicePesquisa()
{
    parar_->store(true);
    if (carga_.valid()) carga_.wait();
}

bool PesquisaPorIndice(const QString& t) { return !t.isEmpty() && !t.contains(u'%') && !t.contains(u'_'); }

bool IndicePesquisa::antes(const QString& a, bool aNula, int ca, const QString& b, bool bNula, int cb)
{
    if (aNula != bNula) return aNula;
    const int c = aNula ? 0 : comparaTexto(a, b);
    return c != 0 ? c < 0 : ca < cb;
}

IndicePesquisa::Carga IndicePesquisa::le(pdv::db::Connection& db, const QElapsedTimer& relogio,
                                         const std::atomic<bool>* parar)
{
    Carga r;
    // The counter first: whatever is stamped after this value is seen by
    // the next look.
    r.quando = relogio.elapsed();
    Leitura g(db, QStringLiteral("select gen_id(GEN_PRODUTO_PESQUISA, 0) from rdb$database"));
    r.contador = g.next() ? g.valor(0).toLongLong() : 0;
    // The order of the search itself; read through the table and sorted, not
    // through the index, whose order would fetch the rows all over the file.
    Leitura q(db, QStringLiteral("select CODIGO, DESCRICAO, ATIVO, ALTERACAO_PESQUISA from PRODUTO "
                                 "plan sort (PRODUTO natural) order by DESCRICAO, CODIGO"));
    r.itens.reserve(4096);
    int n = 0;
    while (q.next()) {
        if (parar && (++n & 1023) == 0 && parar->load()) return {};
        const int c = q.inteiro(0);
        r.selos.insert(c, q.valor(3).toLongLong());
        if (q.texto(2) == u"S") r.itens.push_back({c, q.texto(1), q.nulo(1)});
    }
    // The engine's sort pads with spaces, its index (which the search walks)
    // drops trailing spaces: they differ for a character below the space, a
    // tab say. The list keeps the search's order.
    if (!std::is_sorted(r.itens.begin(), r.itens.end(), ordena)) std::sort(r.itens.begin(), r.itens.end(), ordena);
    return r;
}

void IndicePesquisa::adota(Carga&& c)
{
    itens_ = std::move(c.itens);
    selos_ = std::move(c.selos);
    // A read again keeps the samples it had: the next look goes back from
    // before the read as far as a look after any other read would.
    if (!lido_) {
        amostras_.clear();
        marcaInicial_ = std::max<qint64>(0, c.contador - kFolgaInicial);
    }
    // (Looks made while a read again ran have later samples already.)
    if (amostras_.empty() || (c.quando >= amostras_.back().first && c.contador != amostras_.back().second))
        amostras_.emplace_back(c.quando, c.contador);
    ultimaVista_ = c.quando;
    idade_.start();
    lido_ = true;
    ++leituras_;
    ++completas_;
}

void IndicePesquisa::recolheCarga(bool esperar)
{
    if (!carga_.valid()) return;
    if (!esperar && carga_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    try {
        adota(carga_.get());
    } catch (const std::exception&) {
        // The thread could not read (no connection): the first look reads
        // the list itself, a read again waits for the next turn.
        if (lido_) idade_.start();
    }
}

void IndicePesquisa::carregaEmSegundoPlano()
{
    if (carga_.valid() || (lido_ && idade_.elapsed() <= kValidadeMs)) return;
    const pdv::db::ConnectionParams params = db_.params();
    const std::shared_ptr<std::atomic<bool>> parar = parar_;
    carga_ = std::async(std::launch::async, [params, parar, this] {
        // A connection of the thread's own: one connection serves one thread.
        pdv::db::Connection c;
        c.setParams(params);
        c.open();
        return le(c, relogio_, parar.get());
    });
}

bool IndicePesquisa::atualizaSePronto()
{
    recolheCarga(false);
    if (!lido_ && carga_.valid()) return false;
    atualiza();
    return true;
}

void IndicePesquisa::atualiza()
{
    recolheCarga(!lido_);
    if (!lido_) {
        adota(le(db_, relogio_, nullptr));
        return;
    }
    // Deleted products leave no stamp: the whole list is read again now
    // and then, on a thread, while this one goes on answering.
    if (idade_.elapsed() > kValidadeMs) carregaEmSegundoPlano();
    confere();
}

void IndicePesquisa::confere()
{
    const qint64 agora = relogio_.elapsed();
    // What was committed before the previous look is in the index; a change
    // committed since was stamped at most kAtrasoMs before its commit, so
    // its stamp is above the counter as it stood kAtrasoMs before that look.
    const qint64 limite = ultimaVista_ - kAtrasoMs;
    while (amostras_.size() > 1 && amostras_[1].first <= limite) amostras_.pop_front();
    const qint64 marca = amostras_.front().first <= limite ? amostras_.front().second : marcaInicial_;
    // Row -1 carries the counter; the others are the products stamped after
    // the watermark (an index range) with what the list needs of them.
    Leitura q(db_, QStringLiteral("select -1, gen_id(GEN_PRODUTO_PESQUISA, 0), cast(null as varchar(120)), "
                                  "cast(null as varchar(1)) from rdb$database union all "
                                  "select CODIGO, ALTERACAO_PESQUISA, DESCRICAO, ATIVO from PRODUTO "
                                  "where ALTERACAO_PESQUISA > :m"),
              {{QStringLiteral("m"), marca}});
    qint64 contador = -1;
    QSet<int> mudados;
    std::vector<Item> novos;
    while (q.next()) {
        const int c = q.inteiro(0);
        const qint64 s = q.valor(1).toLongLong();
        if (c == -1) {
            contador = s;
            continue;
        }
        const auto it = selos_.find(c);
        if (it != selos_.end() && *it == s) continue;
        selos_.insert(c, s);
        mudados.insert(c);
        if (q.texto(3) == u"S") novos.push_back({c, q.texto(2), q.nulo(2)});
    }
    ultimaVista_ = agora;
    if (contador >= 0 && contador != amostras_.back().second) amostras_.emplace_back(agora, contador);
    if (mudados.isEmpty()) return;
    // The changed rows leave their places and come back, in order, where
    // they now belong: one pass over the list.
    std::sort(novos.begin(), novos.end(), ordena);
    std::vector<Item> r;
    r.reserve(itens_.size() + novos.size());
    auto n = novos.begin();
    for (Item& i : itens_) {
        if (mudados.contains(i.codigo)) continue;
        for (; n != novos.end() && ordena(*n, i); ++n) r.push_back(std::move(*n));
        r.push_back(std::move(i));
    }
    for (; n != novos.end(); ++n) r.push_back(std::move(*n));
    itens_ = std::move(r);
    ++leituras_;
}

std::vector<int> IndicePesquisa::candidatos(const QString& texto) const
{
    std::vector<int> r;
    for (const Item& i : itens_)
        if (i.descricao.contains(texto, Qt::CaseSensitive)) r.push_back(i.codigo);
    return r;
}

}  // namespace pdv::sale
