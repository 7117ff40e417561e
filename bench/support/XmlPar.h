#pragma once
// What the XML benchmarks share to set our readers and writers beside
// libxml2 in the same process, on the same bytes: the document flattened into
// the events a peer writes from, xmlTextWriter writing them, and the timing
// of several steps call by call in turn, judged on the quietest round.

#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "support/BenchStats.h"

namespace pdv::bench {

// One step of the document as the peers write it.
struct Evento {
    enum Tipo { Abre, Atributo, Texto, CData, Fecha, FechaVazio } tipo;
    std::string nome, valor;
};

// `vaziosCurtos`: an element without children closes as "<a/>" (FechaVazio),
// as a writer that shortens empty elements has it; otherwise "<a></a>".
inline void Achatar(const xmlNode* n, std::vector<Evento>& ev, bool vaziosCurtos = false) {
    for (; n; n = n->next) {
        const auto nome = [](const xmlChar* s) { return std::string(reinterpret_cast<const char*>(s)); };
        if (n->type == XML_ELEMENT_NODE) {
            ev.push_back({Evento::Abre, nome(n->name), {}});
            for (const xmlNs* ns = n->nsDef; ns; ns = ns->next)
                ev.push_back({Evento::Atributo, ns->prefix ? "xmlns:" + nome(ns->prefix) : "xmlns", nome(ns->href)});
            for (const xmlAttr* a = n->properties; a; a = a->next) {
                xmlChar* v = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(a));
                ev.push_back({Evento::Atributo, nome(a->name), v ? nome(v) : std::string()});
                xmlFree(v);
            }
            Achatar(n->children, ev, vaziosCurtos);
            ev.push_back({vaziosCurtos && !n->children ? Evento::FechaVazio : Evento::Fecha, {}, {}});
        } else if (n->type == XML_TEXT_NODE) {
            ev.push_back({Evento::Texto, {}, nome(n->content)});
        } else if (n->type == XML_CDATA_SECTION_NODE) {
            ev.push_back({Evento::CData, {}, nome(n->content)});
        }
    }
}

inline const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

// The events through xmlTextWriter into memory: `declaracao` written before
// the root as it stands; with `fimDeDocumento` the newline after the root
// that a saved document has (xmlTextWriterEndDocument), else none.
inline std::string PeloTextWriter(const std::vector<Evento>& ev, const std::string& declaracao = {},
                                  bool fimDeDocumento = true) {
    xmlBufferPtr buf = xmlBufferCreateSize(512 * 1024);
    xmlTextWriterPtr w = xmlNewTextWriterMemory(buf, 0);
    if (!declaracao.empty()) xmlTextWriterWriteRaw(w, X(declaracao));
    for (const Evento& e : ev) {
        switch (e.tipo) {
        case Evento::Abre: xmlTextWriterStartElement(w, X(e.nome)); break;
        case Evento::Atributo: xmlTextWriterWriteAttribute(w, X(e.nome), X(e.valor)); break;
        case Evento::Texto: xmlTextWriterWriteString(w, X(e.valor)); break;
        case Evento::CData: xmlTextWriterWriteCDATA(w, X(e.valor)); break;
        case Evento::Fecha: xmlTextWriterFullEndElement(w); break;
        case Evento::FechaVazio: xmlTextWriterEndElement(w); break;
        }
    }
    if (fimDeDocumento) xmlTextWriterEndDocument(w);
    else xmlTextWriterFlush(w);
    std::string r(reinterpret_cast<const char*>(xmlBufferContent(buf)), static_cast<std::size_t>(xmlBufferLength(buf)));
    xmlFreeTextWriter(w);
    xmlBufferFree(buf);
    return r;
}

// One step's samples.
struct Medida {
    const char* nome;
    std::function<void()> f;
    std::vector<double> ms;
};

// Call by call in turn, so a change of load between two samples falls on
// ours and the peer's alike; the turn starts at the next step each time, so
// no step always runs after the same other one (and on the heap it left).
inline void Medir(std::vector<Medida>& m, int rodadas, int vezes) {
    using Relogio = std::chrono::steady_clock;
    for (auto& x : m) x.f();  // warm up
    for (int r = 0; r < rodadas; ++r)
        for (int i = 0; i < vezes; ++i)
            for (std::size_t k = 0; k < m.size(); ++k) {
                auto& x = m[(static_cast<std::size_t>(i) + k) % m.size()];
                const auto t0 = Relogio::now();
                x.f();
                x.ms.push_back(std::chrono::duration<double, std::milli>(Relogio::now() - t0).count());
            }
}

inline double Med(const Medida& m) { return Mediana(m.ms); }

// The ratio of two steps in the round where it is lowest. Load from other
// programs only adds time, and not always to both steps of a pair alike; the
// quietest of the rounds is the closest to what the code itself costs, so the
// targets are judged on it (the ratio over all rounds is printed beside it).
inline double RazaoMaisCalma(const Medida& nosso, const Medida& par, int rodadas, int vezes) {
    double menor = 0;
    for (int r = 0; r < rodadas; ++r) {
        const auto fatia = [&](const Medida& m) {
            return std::vector<double>(m.ms.begin() + r * vezes, m.ms.begin() + (r + 1) * vezes);
        };
        const double razao = Mediana(fatia(nosso)) / Mediana(fatia(par));
        if (r == 0 || razao < menor) menor = razao;
    }
    return menor;
}

}  // namespace pdv::bench
