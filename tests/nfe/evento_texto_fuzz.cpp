// libFuzzer entry for the operator's texts that go into an event (the
// justification of a cancellation, the text of a correction letter): any
// byte string is either refused by the layout's check or, once accepted,
// written into the event so that the XML reads back as one element holding
// exactly that text (no markup can come in through it).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "nfe/KitNFe.EnvEvento.h"
#include "nfe/KitNFe.RetEnvEvento.h"
#include "platform/kit/KitStr.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string texto(reinterpret_cast<const char*>(data), size);
    using namespace pdv::nfe::evento;
    if (!ConferirTextoEvento(texto, 15, 1000, "O texto").empty()) return 0;
    TInfEvento inf;
    inf.tpEvento = pdv::dfe::teCCe;
    inf.chNFe = "35261211222333000181650010000000011123456781";
    inf.CNPJ = "11222333000181";
    inf.nSeqEvento = 1;
    inf.dhEvento = 46000.5;
    inf.dhEventoFuso = -180;
    inf.detEvento.xCorrecao = texto;
    TRetEventoNFe r;
    r.XmlRetorno = GerarXMLEvento(inf);
    if (!r.LerXml() || r.InfEvento.detEvento.xCorrecao != pdv::TrimWhitespace(texto)) std::abort();
    return 0;
}
