#pragma once
// The product descriptions of the detailed search held in memory, so a
// search for a text anywhere in the description ('%text%', which no index
// of the engine can serve) scans memory instead of every product row.
//
// Each product row carries ALTERACAO_PESQUISA, stamped by the schema's
// trigger from a counter whenever its description or activity changes. A
// look at the index reads, in one statement, the counter itself and the rows
// stamped after a watermark with their description and activity; a row
// whose stamp the index does not hold is put in its place (or taken out),
// the other entries stay as they are. The counter moves before the writer
// commits, so the watermark trails by kAtrasoMs the previous look: a change
// committed within that time of being made is still seen.
//
// The whole list is read once (on a thread of its own when asked, so the
// screen and the first keystroke do not wait for it) and again every
// kValidadeMs, in the background, for the rows deleted meanwhile.
//
// The index only narrows the rows: the search reads the candidates' rows
// again with every condition, so a product removed or changed a moment ago
// is never shown wrongly.
#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <atomic>
#include <deque>
#include <future>
#include <memory>
#include <vector>

namespace pdv::db {
class Connection;
}

namespace pdv::sale {

class IndicePesquisa {
public:
    explicit IndicePesquisa(pdv::db::Connection& db);
    // Waits for a read still running on its thread (told to stop first).
    ~IndicePesquisa();
    IndicePesquisa(const IndicePesquisa&) = delete;
    IndicePesquisa& operator=(const IndicePesquisa&) = delete;

    static constexpr qint64 kAtrasoMs = 120000;
    // After this the descriptions are read again whatever the stamps say.
    static constexpr qint64 kValidadeMs = 600000;

    // Brings the index up to date: one statement (a read of the whole list
    // the first time, waiting for one that runs in the background).
    // Throws pdv::db::DbError.
    void atualiza();
    // Starts reading the whole list on a thread with a connection of its
    // own, unless the list is read or being read already.
    void carregaEmSegundoPlano();
    // atualiza() once the list has been read; false, at once, while its
    // first read still runs (the caller searches without the index).
    bool atualizaSePronto();
    // A read of the whole list started on its thread and not taken in yet.
    bool lendoEmSegundoPlano() const { return carga_.valid(); }
    // Codes of the active products whose description holds `texto` as it
    // stands (case and accents count, as the engine's LIKE on the column's
    // collation), in the order of the search (description, then code).
    std::vector<int> candidatos(const QString& texto) const;
    // Reads that took changes in: of the whole list, or of the changed rows.
    int leituras() const { return leituras_; }
    int leiturasCompletas() const { return completas_; }  // of the whole list

    // The engine's order of the list: descriptions by Unicode code point
    // (the database's UTF8 collation) without their trailing spaces, a text
    // before the longer ones it begins, a missing description first; equal
    // descriptions by code.
    static bool antes(const QString& a, bool aNula, int ca, const QString& b, bool bNula, int cb);

    struct Item {
        int codigo;
        QString descricao;
        bool nula = false;
    };
    static bool ordena(const Item& a, const Item& b);

private:
    struct Carga {
        qint64 quando = 0, contador = 0;
        std::vector<Item> itens;
        QHash<int, qint64> selos;
    };
    static Carga le(pdv::db::Connection& db, const QElapsedTimer& relogio, const std::atomic<bool>* parar);
    void adota(Carga&& c);
    void recolheCarga(bool esperar);
    void confere();

    pdv::db::Connection& db_;
    std::vector<Item> itens_;       // active products, in the search's order
    QHash<int, qint64> selos_;      // every product's stamp (0: none yet)
    std::deque<std::pair<qint64, qint64>> amostras_;  // (ms, counter) seen
    qint64 marcaInicial_ = 0;
    qint64 ultimaVista_ = 0;        // ms of the last look or read
    QElapsedTimer relogio_, idade_;
    bool lido_ = false;
    int leituras_ = 0, completas_ = 0;
    std::future<Carga> carga_;
    std::shared_ptr<std::atomic<bool>> parar_;
};

// A pattern the index answers: typed text with no LIKE wildcard in it.
bool PesquisaPorIndice(const QString& textoAparado);

}  // namespace pdv::sale
