// The NF-e XML path beside libxml2 in the same process, on the same bytes:
// a 500-item NFC-e written from the model, parsed into our tree and read back
// into the model. Each figure is printed with the peer's and the ratio.
//
//   writer  TNFeXmlWriter (build, serialise, free)  vs  xmlTextWriter writing
//           the same elements, attributes and texts into memory; also
//           libxml2's own tree built and saved, and the bare appends of the
//           same bytes (the floor)
//   parse   TKitXmlDocument::LoadFromXml and free   vs  xmlCtxtReadMemory with
//           the same options and xmlFreeDoc; the SAX tokeniser alone (floor)
//   reader  TNFeXmlReader::LerXml (parse, read, free the tree) vs the same peer
//
// The peers write from a flat list of events prepared outside the clock, so
// they pay for writing only. Exit status 1 when a peer's output is not our
// text byte for byte; 2 when a target ratio is missed in the quietest round.
//
// Usage: bench_nfe_xml [runs per round]   (5 rounds; default 301 runs each)

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <libxml/xmlwriter.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "nfe/KitNFe.XmlReader.h"
#include "nfe/KitNFe.XmlWriter.h"
#include "nfe/KitXmlDocument.h"
#include "nfe/NFeTestes.h"
#include "support/BenchSaida.h"
#include "support/BenchStats.h"
#include "support/XmlPar.h"

using namespace pdv::nfe;
using pdv::bench::Med;
using pdv::bench::Medida;
using pdv::bench::Medir;
using pdv::bench::RazaoMaisCalma;

namespace {

using pdv::bench::Evento;
using pdv::bench::X;

int Salvar(void* ctx, const char* data, int len) {
    static_cast<std::string*>(ctx)->append(data, static_cast<std::size_t>(len));
    return len;
}

std::string PelaArvoreLibxml2(const std::vector<Evento>& ev) {
    xmlDocPtr doc = xmlNewDoc(X("1.0"));
    xmlNodePtr atual = nullptr;
    for (const Evento& e : ev) {
        switch (e.tipo) {
        case Evento::Abre: {
            xmlNodePtr n = xmlNewDocNode(doc, nullptr, X(e.nome), nullptr);
            if (atual) xmlAddChild(atual, n); else xmlDocSetRootElement(doc, n);
            atual = n;
            break;
        }
        case Evento::Atributo:
            if (e.nome == "xmlns") xmlSetNs(atual, xmlNewNs(atual, X(e.valor), nullptr));
            else xmlSetProp(atual, X(e.nome), X(e.valor));
            break;
        case Evento::Texto: xmlNodeAddContentLen(atual, X(e.valor), static_cast<int>(e.valor.size())); break;
        case Evento::CData: xmlAddChild(atual, xmlNewCDataBlock(doc, X(e.valor), static_cast<int>(e.valor.size()))); break;
        case Evento::Fecha:
        case Evento::FechaVazio:
            atual = atual->parent && atual->parent->type == XML_ELEMENT_NODE ? atual->parent : nullptr;
            break;
        }
    }
    std::string out;
    out.reserve(1024 * 1024);
    xmlSaveCtxtPtr s = xmlSaveToIO(Salvar, nullptr, &out, "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_NO_EMPTY);
    xmlSaveDoc(s, doc);
    xmlSaveClose(s);
    xmlFreeDoc(doc);
    return out;
}

}  // namespace

int principal(int argc, char** argv) {
    const int vezes = argc > 1 ? std::max(5, std::atoi(argv[1])) : 301;
    constexpr int kRodadas = 5;
    KitXmlInit();

    TNFe nfe;
    nfe_testes::NFCeMisto(nfe, 500);
    nfe_testes::AssinaturaFicticia(nfe);
    std::string nosso;
    {
        TNFeXmlWriter w(nfe);
        w.GerarXml();
        nosso = w.Xml();
    }

    // The peers' events, from our own text.
    std::vector<Evento> ev;
    {
        xmlDocPtr d = xmlReadMemory(nosso.data(), static_cast<int>(nosso.size()), nullptr, "UTF-8", KitXmlParseOptions());
        if (!d) { std::printf("o texto gerado não é XML\n"); return 1; }
        pdv::bench::Achatar(xmlDocGetRootElement(d), ev);
        xmlFreeDoc(d);
    }
    // The floor: the same bytes appended piece by piece.
    std::vector<std::string> pedacos;
    {
        std::size_t p = 0;
        while (p < nosso.size()) {
            const std::size_t q = nosso.find('<', p + 1);
            pedacos.push_back(nosso.substr(p, (q == std::string::npos ? nosso.size() : q) - p));
            p = q == std::string::npos ? nosso.size() : q;
        }
    }

    bool iguais = true;
    const auto conferir = [&](const char* quem, const std::string& texto) {
        if (texto == nosso) return;
        std::printf("SAÍDA DIFERENTE: %s (%zu bytes contra %zu)\n", quem, texto.size(), nosso.size());
        iguais = false;
    };
    conferir("xmlTextWriter", pdv::bench::PeloTextWriter(ev));
    conferir("árvore do libxml2", PelaArvoreLibxml2(ev));
    {
        TKitXmlDocument d;
        d.SetSaveOptions(xmlsoNoDeclaration | xmlsoNoEmptyTags);
        d.LoadFromXml(nosso);
        conferir("nossa árvore lida e salva", d.Xml());
        TNFe lida;
        TNFeXmlReader r(lida);
        r.Arquivo = nosso;
        r.LerXml();
        TNFeXmlWriter w(lida);
        w.GerarXml();
        conferir("modelo lido e escrito de novo", w.Xml());
    }

    std::size_t sink = 0;
    std::vector<Medida> escrita = {
        {"nosso escritor (montar, serializar, liberar)", [&] {
             TNFeXmlWriter w(nfe);
             w.GerarXml();
             sink += w.Xml().size();
         }, {}},
        {"xmlTextWriter, mesma saída", [&] { sink += pdv::bench::PeloTextWriter(ev).size(); }, {}},
        {"árvore do libxml2 montada e salva", [&] { sink += PelaArvoreLibxml2(ev).size(); }, {}},
        {"piso: os mesmos bytes acrescentados", [&] {
             std::string s;
             for (const auto& p : pedacos) s += p;
             sink += s.size();
         }, {}},
    };
    xmlSAXHandler vazio{};
    vazio.initialized = XML_SAX2_MAGIC;
    std::vector<Medida> leitura = {
        {"nossa árvore (LoadFromXml, liberar)", [&] {
             TKitXmlDocument d;
             d.LoadFromXml(nosso);
             sink += d.Root() ? 1 : 0;
         }, {}},
        {"xmlCtxtReadMemory + xmlFreeDoc", [&] {
             xmlParserCtxtPtr c = xmlNewParserCtxt();
             xmlDocPtr d = xmlCtxtReadMemory(c, nosso.data(), static_cast<int>(nosso.size()), nullptr, "UTF-8",
                                             KitXmlParseOptions());
             sink += d ? 1 : 0;
             xmlFreeDoc(d);
             xmlFreeParserCtxt(c);
         }, {}},
        {"piso: só o analisador léxico (SAX vazio)", [&] {
             sink += static_cast<std::size_t>(
                 xmlSAXUserParseMemory(&vazio, nullptr, nosso.data(), static_cast<int>(nosso.size())) == 0);
         }, {}},
        {"nosso leitor para o modelo (TNFeXmlReader)", [&] {
             TNFe lida;
             TNFeXmlReader r(lida);
             r.Arquivo = nosso;
             sink += r.LerXml() ? 1 : 0;
         }, {}},
    };
    Medir(escrita, kRodadas, vezes);
    Medir(leitura, kRodadas, vezes);

    const double wNosso = Med(escrita[0]), wPar = Med(escrita[1]);
    const double pNosso = Med(leitura[0]), pPar = Med(leitura[1]);
    const double lNosso = Med(leitura[3]);
    std::printf("NFC-e de 500 itens, %zu bytes; medianas de %d x %d execuções\n", nosso.size(), kRodadas, vezes);
    for (const auto* g : {&escrita, &leitura})
        for (const auto& m : *g) std::printf("  %-46s %8.3f ms\n", m.nome, Med(m));
    const double wCalma = RazaoMaisCalma(escrita[0], escrita[1], kRodadas, vezes);
    const double pCalma = RazaoMaisCalma(leitura[0], leitura[1], kRodadas, vezes);
    const double lCalma = RazaoMaisCalma(leitura[3], leitura[1], kRodadas, vezes);
    const bool w = wCalma <= 1.25, p = pCalma <= 1.2, l = lCalma <= 1.5;
    std::printf("escrita: nosso / xmlTextWriter = %.2f, rodada mais calma %.2f (meta <= 1.25) %s\n", wNosso / wPar, wCalma,
                w ? "ok" : "ACIMA");
    std::printf("análise: nossa árvore / libxml2 = %.2f, rodada mais calma %.2f (meta <= 1.20) %s\n", pNosso / pPar, pCalma,
                p ? "ok" : "ACIMA");
    std::printf("leitura: nosso leitor / libxml2 = %.2f, rodada mais calma %.2f (meta <= 1.50) %s\n", lNosso / pPar, lCalma,
                l ? "ok" : "ACIMA");
    std::printf("saídas iguais byte a byte: %s (%zu)\n", iguais ? "sim" : "NÃO", sink % 2);
    if (!iguais) return 1;
    return w && p && l ? 0 : 2;
}

int main(int argc, char** argv) {
    return pdv::bench::Executa([&] { return principal(argc, argv); });
}
