// The CF-e XML path beside libxml2 in the same process, on the same bytes.
//
//   writer  the application XML of a 500-item sale written from the model
//           (what goes to the device at every sale)  vs  xmlTextWriter
//           writing the same elements, attributes and texts into memory
//   reader  the coupon the test device authorised for that sale, read back
//           into the model (TCFe::SetXMLString)  vs  xmlCtxtReadMemory of
//           the same bytes and xmlFreeDoc
//
// Exit status 1 when the work fails (the device refuses the sale, the reader
// misses items, the peer's output is not our text byte for byte); 2 when a
// ratio is above its target in the quietest round (printed as "ACIMA").
//
// Usage: bench_sat_cfe [runs per round]   (5 rounds; default 31 runs each)
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "SatTestes.h"
#include "sat/KitSATClass.h"
#include "sat/KitSATTexto.h"
#include "sat/pcnCFe.h"
#include "sat/pcnCFeRArvore.h"
#include "support/BenchSaida.h"
#include "support/XmlPar.h"

using pdv::bench::Med;
using pdv::bench::Medida;

int principal(int argc, char** argv) {
    using namespace pdv::sat;
    const int vezes = argc > 1 ? std::max(5, std::atoi(argv[1])) : 31;
    constexpr int kRodadas = 5;
    constexpr int kItens = 500;
    constexpr int kOpcoes = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlInitParser();

    cfe::TCFe venda;
    pdv::teste::sat::VendaSimples(venda, kItens);
    const std::string xml = venda.GerarXML(true);

    auto& sat = pdv::teste::sat::DispositivoGlobal();
    TKitSATResposta r;
    r.SetRetornoStr(sat.EnviarDadosVenda(1, "123456789", xml));
    if (r.codigoDeRetorno != 6000 || r.RetornoLst.size() < 7) {
        std::printf("o SAT de teste recusou a venda: %s\n", r.RetornoStr().substr(0, 300).c_str());
        return 1;
    }
    const std::string autorizado = DecodificarBase64Estrito(r.RetornoLst[6]);

    // The peer's events, from our own text; its output must be our text.
    const std::string declaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    if (xml.rfind(declaracao, 0) != 0) {
        std::printf("o XML da aplicação não começa pela declaração UTF-8\n");
        return 1;
    }
    std::vector<pdv::bench::Evento> ev;
    {
        xmlDocPtr d = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8", kOpcoes);
        if (!d) {
            std::printf("o XML da aplicação não é XML\n");
            return 1;
        }
        pdv::bench::Achatar(xmlDocGetRootElement(d), ev, true);
        xmlFreeDoc(d);
    }
    const std::string peloPar = pdv::bench::PeloTextWriter(ev, declaracao, false);
    const bool iguais = peloPar == xml;
    if (!iguais) {
        std::size_t i = 0;
        while (i < xml.size() && i < peloPar.size() && xml[i] == peloPar[i]) ++i;
        std::printf("SAÍDA DIFERENTE: xmlTextWriter (%zu bytes contra %zu), a partir do byte %zu: «%s» / «%s»\n",
                    peloPar.size(), xml.size(), i, peloPar.substr(i, 60).c_str(), xml.substr(i, 60).c_str());
    }
    // Whether the reader takes the coupon from libxml2's tree or hands it to
    // the text reader (a coupon not in the plain form).
    const bool pelaArvore = cfe::TArvoreCFe(TextoDoXML(autorizado)).Plana();
    int itensLidos = 0;
    {
        cfe::TCFe c;
        c.SetXMLString(autorizado);
        itensLidos = c.Det.Count();
    }

    std::size_t sink = 0;
    std::vector<Medida> escrita = {
        {"nosso escritor (XML da aplicação)", [&] { sink += venda.GerarXML(true).size(); }, {}},
        {"xmlTextWriter, mesma saída", [&] { sink += pdv::bench::PeloTextWriter(ev, declaracao, false).size(); }, {}},
    };
    std::vector<Medida> leitura = {
        {"nosso leitor para o modelo (SetXMLString)", [&] {
             cfe::TCFe c;
             c.SetXMLString(autorizado);
             sink += static_cast<std::size_t>(c.Det.Count());
         }, {}},
        {"xmlCtxtReadMemory + xmlFreeDoc", [&] {
             xmlParserCtxtPtr c = xmlNewParserCtxt();
             xmlDocPtr d = xmlCtxtReadMemory(c, autorizado.data(), static_cast<int>(autorizado.size()), nullptr,
                                             "UTF-8", kOpcoes);
             sink += d ? 1 : 0;
             xmlFreeDoc(d);
             xmlFreeParserCtxt(c);
         }, {}},
    };
    pdv::bench::Medir(escrita, kRodadas, vezes);
    pdv::bench::Medir(leitura, kRodadas, vezes);

    std::printf("CF-e de %d itens: XML da aplicação %zu bytes, cupom autorizado %zu bytes; medianas de %d x %d execuções\n",
                kItens, xml.size(), autorizado.size(), kRodadas, vezes);
    for (const auto* g : {&escrita, &leitura})
        for (const auto& m : *g) std::printf("  %-46s %8.3f ms\n", m.nome, Med(m));
    const double wCalma = pdv::bench::RazaoMaisCalma(escrita[0], escrita[1], kRodadas, vezes);
    const double lCalma = pdv::bench::RazaoMaisCalma(leitura[0], leitura[1], kRodadas, vezes);
    const bool w = wCalma <= 1.5, l = lCalma <= 1.5;
    std::printf("escrita: nosso / xmlTextWriter = %.2f, rodada mais calma %.2f (meta <= 1.50) %s\n",
                Med(escrita[0]) / Med(escrita[1]), wCalma, w ? "ok" : "ACIMA");
    std::printf("leitura: nosso leitor / libxml2 = %.2f, rodada mais calma %.2f (meta <= 1.50) %s\n",
                Med(leitura[0]) / Med(leitura[1]), lCalma, l ? "ok" : "ACIMA");
    std::printf("itens lidos: %d de %d (cupom lido da árvore: %s); saída do par igual byte a byte: %s (%zu)\n",
                itensLidos, kItens, pelaArvore ? "sim" : "não", iguais ? "sim" : "NÃO", sink % 2);
    if (!iguais || itensLidos != kItens) return 1;
    return w && l ? 0 : 2;
}

int main(int argc, char** argv) {
    return pdv::bench::Executa([&] { return principal(argc, argv); });
}
