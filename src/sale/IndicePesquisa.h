#pragma once
// The product descriptions of the detailed search held in memory, so a
// search for a text anywhere in the description ('%text%', which no index
// of the engine can serve) scans memory instead of every product row.
//
// Each product row carries ALTERACAO_PESQUISA, stamped by the schema's
// trigger from a counter whenever its description or activity changes. A
// look at the index reads, in one statement, the rows stamped after a
// watermark and the counter itself; a row whose stamp the index does not
// hold makes it read the descriptions again. The counter moves before the
// writer commits, so the watermark trails the counter by kAtrasoMs: a change
// committed within that time of being made is still seen.
//
// The index only narrows the rows: the search reads the candidates' rows
// again with every condition, so a product removed or changed a moment ago
// is never shown wrongly.
#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <deque>
#include <vector>

namespace pdv::db {
class Connection;
}

namespace pdv::sale {

class IndicePesquisa {
public:
    explicit IndicePesquisa(pdv::db::Connection& db);

    static constexpr qint64 kAtrasoMs = 120000;
    // After this the descriptions are read again whatever the stamps say.
    static constexpr qint64 kValidadeMs = 600000;

    // Brings the index up to date: one statement when nothing changed.
    // Throws pdv::db::DbError.
    void atualiza();
    // Codes of the active products whose description holds `texto` as it
    // stands (case and accents count, as the engine's LIKE on the column's
    // collation), in the order of the search (description, then code).
    std::vector<int> candidatos(const QString& texto) const;
    int leituras() const { return leituras_; }  // full reads so far

private:
    void le();

    struct Item {
        int codigo;
        QString descricao;
    };
    pdv::db::Connection& db_;
    std::vector<Item> itens_;       // active products, in the search's order
    QHash<int, qint64> selos_;      // every product's stamp (0: none yet)
    std::deque<std::pair<qint64, qint64>> amostras_;  // (ms, counter) seen
    qint64 marcaInicial_ = 0;
    QElapsedTimer relogio_, idade_;
    bool lido_ = false;
    int leituras_ = 0;
};

// A pattern the index answers: typed text with no LIKE wildcard in it.
bool PesquisaPorIndice(const QString& textoAparado);

}  // namespace pdv::sale
